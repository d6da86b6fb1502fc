#pragma once
/*
  zoxScreenshot: where screenshots and problem reports go, and the console
  commands that ask the engine for them. The engine object writes the files
  (zoxEngineLocal::ScreenShot and DoBugReport, beside the renderer); what is
  decided here needs no graphics device.

  - Screenshots are "shot000" to "shot999" plus ".png" or ".jpg" in the base
    folder; the next one takes the first number whose full name (with its
    extension) is not there yet, so PNG and JPEG screenshots count apart.
  - A problem report is "<title>.txt" and "<title>.jpg" in the base folder.
    The title comes from the console, so it must be a plain name: empty
    titles and titles holding "/", "\" or ".." are refused, never written
    outside the base folder.
  - `screenshot` (no arguments) and `bugit <title>` (exactly one argument;
    quotes make a title of several words one argument) run on the thread
    that executes console commands: the main thread during event dispatch.
*/
#include "framework/zoxStr.h"

namespace zoxScreenshot {

// The first free screenshot path for that extension (".png", ".jpg"); false
// when all thousand names are taken.
bool NextScreenshotPath(const char* extension, zoxStr& path);

// True when title may name the report files.
bool IsPlainReportTitle(const char* title);

// "<title><extension>" under the base folder.
zoxStr ReportPath(const char* title, const char* extension);

}
