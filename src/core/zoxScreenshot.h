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
  - `screenshotonprint <words>` (developer mode) asks for one screenshot as
    soon as a printed line holds the text: the picture shows the frame in
    which the game said it, however late someone watching the output could
    press a key. The words are taken as one text, a space between each.
    TakeShotOnPrint runs on whichever thread printed.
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

// Waits for the next printed line that holds text (cut to 255 bytes);
// false, and nothing armed, for empty text.
bool ArmShotOnPrint(const char* text);
// True, once, when the armed text is in this printed line; the trigger is
// then disarmed.
bool TakeShotOnPrint(const char* printed);

}
