#pragma once
/*
  zoxPlatformImports: everything the platform layer asks of the layers above
  it, on one page. The platform may not include the console, the console
  variables, the virtual file system, the engine object or the graphics
  device, so the program hands it one record of functions, grouped by topic,
  with one call: engine/zoxEngineImports.cpp installs the program's
  record in the engine's registration call (zoxEngineLoop::Register), and a test
  checks that none of its fields is empty. Tests install records of their own and put the previous one back.

  Until a record is installed, and for a field a test leaves empty, the
  platform goes on as the comments below say.

  Threads: installed before the threads that read it start (start-up's
  registration calls, or a test's set-up); read from any thread, since the print family uses it.
  An installed record is never changed and outlives its installation.
*/
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"

#include <cstdint>

class zoxColor;
class zoxFileHandle;

struct zoxPlatformImports {
	// The print family (empty: nothing reaches a console, DPrintf prints nothing).
	struct console_s {
		// The in-game console's line store.
		zoxPlatformApp::consolePrint_t print;
		// Whether the developer setting is on.
		zoxPlatformApp::developerQuery_t developer;
	} console;

	// The window (empty: default settings that are not stored; a video restart
	// re-creates only the window).
	struct video_s {
		// Fills the settings / stores the fields that differ from the settings.
		void (*readSettings)(zoxPlatformApp::videoSettings_s& settings);
		void (*storeSettings)(const zoxPlatformApp::videoSettings_s& settings);
		// A video restart: the graphics work before the window goes, and the
		// device and renderer made again after the new window exists.
		void (*releaseGraphics)();
		void (*restartGraphics)();
	} video;

	// Configuration files (empty: no script is run, no data file exists,
	// nothing is written into a configuration file).
	struct configuration_s {
		// Runs a configuration script's text as console commands.
		void (*executeScript)(const char* text);
		// A file of the virtual file system: its size and a buffer (null and
		// -1 when missing, zoxPlatformApp::DATA_FILE_UNREADABLE when it exists
		// but cannot be read), handed back through releaseDataFile.
		int64_t (*openDataFile)(const char* name, uint8_t** buffer);
		void (*releaseDataFile)(uint8_t* buffer);
		// Writes the user configuration's lines: key bindings, then settings.
		void (*writeConfiguration)(zoxFileHandle* file);
	} configuration;

	// The input service (empty: default settings, no controller name, no
	// mapping file).
	struct input_s {
		// Fills the settings; asked at Init and before every stick read.
		zoxPlatformInput::settingsQuery_t settings;
		// The controller name setting of local player 1 ("-" keeps slot 0
		// empty; the answer is copied at once), and its store.
		zoxPlatformInput::gamepadQuery_t gamepad;
		zoxPlatformInput::gamepadStore_t storeGamepad;
		// Reads the controller mapping file whole: its size and a buffer (null
		// and -1 when missing), handed back through releaseFile.
		zoxPlatformInput::fileOpen_t openFile;
		zoxPlatformInput::fileRelease_t releaseFile;
	} input;

	// The engine object (empty: the close request is ignored, no cursor; Main
	// without start-up or run ends with an error, nothing is shut down).
	struct engine_s {
		// The window's close button or the system asked the program to end
		// (also a termination signal or a lost display, at the next poll).
		zoxPlatformInput::quitRequest_t quit;
		// Whether the engine draws its cursor now.
		zoxPlatformInput::cursorQuery_t cursorShown;
		// Main's steps: every service started in order, then the frame loop,
		// which does not return.
		void (*initSubSystems)();
		void (*runGame)();
		// The application's shutdown: every service stopped in order.
		void (*shutdownSubSystems)();
		// The orderly end (game thread, game, then the application's
		// shutdown); does not return once the frame loop runs.
		void (*shutdown)();
	} engine;

	// The graphics side told about the window (empty: nothing is told).
	struct display_s {
		// The graphics context: true when a fullscreen window lost the focus,
		// false while it has it.
		zoxPlatformInput::windowedNotify_t setWindowed;
		// The render state: the window was minimised (suspend) or restored.
		zoxPlatformInput::renderNotify_t suspend;
		zoxPlatformInput::renderNotify_t resume;
	} display;
};

namespace zoxPlatform {

// Installs the record (null: none) and answers the one it replaces.
const zoxPlatformImports* SetImports(const zoxPlatformImports* imports);
// The installed record; every field empty while none is.
const zoxPlatformImports& Imports();
// The name of the record's first empty field ("display.suspend"); null when
// every field is set.
const char* FirstMissingImport(const zoxPlatformImports& imports);

}
