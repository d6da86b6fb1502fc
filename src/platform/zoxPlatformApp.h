#pragma once
/*
  zoxPlatformApp: the application service, the program's boundary to the
  operating system's windowing: command line, window, message boxes, the
  print family that every report of the program goes through, and the
  redirection of the standard streams. One static object implements it per
  back end and is reached through zoxPlatform::cApp.

  Until the back end is installed the pointer is null. Code that may report
  that early (static start-up, tools, tests) reports through zoxPlatform::Print,
  Warn and Fatal below, which reach standard error until the application
  exists; the foundation reaches this layer only through its own imports
  (zoxFoundationImports).

  Printing: Printf, CPrintf, Warning, WarningVA and DPrintf format into one
  shared 4096-byte buffer (longer texts are cut to 4095 characters), hand it
  to the in-game console with a colour and log it to standard output. The
  formatting, the hand-over and the log form one critical section, so texts of
  different threads never mix. The in-game console sits above this layer: it
  is reached through the imports' console.print, and DPrintf asks their
  console.developer whether the developer setting is on; until they are
  installed nothing reaches a console and DPrintf prints nothing. Error and
  MessageYesNo share a second buffer under their own lock.

  Threads: the print family, Error, MessageYesNo and ShowMessageBox may be
  called from any thread; window operations belong to the main thread.
  m_bShuttingDown is read from any thread; it changes once, false to true.

  Window side: Main runs the program (console, redirected standard error,
  splash, the engine's start-up, then the frame loop, which never returns);
  Init makes the window and its OpenGL context from the v_* settings and the
  command line; Restart asks for a video restart that the frame loop carries
  out at its next pass (CheckVideoRestart); Shutdown ends the process. The
  bodies here are those of a platform without a window; the SDL back end
  overrides the window operations.

  User files: the user folder is the platform's preference folder of
  "Quorrin Studios" / "Morvaneth" (the base directory when there is none).
  Configuration files are scripts of console commands; ReadConfigFile runs the
  first of the user folder's copy, the base folder's copy and the virtual file
  system's copy that opens (scripts that exec one another nest at most
  MAX_CONFIG_NESTING deep; a line holding a NUL byte is skipped; a name
  that leads outside the folders, or a file over MAX_CONFIG_SIZE, is refused
  with a warning),
  WriteConfigFile writes the key bindings and the configured settings into
  the user folder (else the base folder, said once), replacing the old file
  whole or not at all (zoxPlatformFile::OpenReplace).

  The services above this layer are reached without linking them, through
  the program's imports (zoxPlatformImports): the engine's start-up, frame
  loop and shutdown, the settings, script execution, data files and the
  video restart's graphics work.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class zoxFileHandle;

class zoxPlatformApp {
public:
	// SDL's message-box kinds and button defaults, kept as plain numbers so that
	// nothing above the back end needs SDL's headers.
	static constexpr uint32_t MSGBOX_ERROR = 0x10;
	static constexpr uint32_t MSGBOX_WARNING = 0x20;
	static constexpr uint32_t MSGBOX_INFORMATION = 0x40;
	static constexpr uint32_t MSGBOX_BUTTON_RETURNKEY_DEFAULT = 0x1;
	static constexpr uint32_t MSGBOX_BUTTON_ESCAPEKEY_DEFAULT = 0x2;

	// Platform types are single bits; callers test these masks.
	static constexpr int PLATFORM_TYPE_PC = 4;
	static constexpr int PLATFORM_TYPE_DESKTOP_MASK = 0x7;
	static constexpr int PLATFORM_TYPE_CONSOLE_MASK = 0x38;

	// Answers of MessageYesNo.
	static constexpr int MSGBOX_ID_YES = 0;
	static constexpr int MSGBOX_ID_NO = 1;
	// Answers of every box: closed without a choice, and no box shown at all.
	static constexpr int MSGBOX_ID_CLOSED = -1;
	static constexpr int MSGBOX_ID_NOT_SHOWN = -2;

	// Exit status of a fatal error: a plain failure, never an abort's core.
	static constexpr int ERROR_EXIT_STATUS = 42;

	static constexpr size_t PRINT_BUFFER_SIZE = 4096;
	static constexpr size_t LOG_BUFFER_SIZE = 3584;

	struct msgBoxButton_s {
		uint32_t flags;
		int32_t id;
		const char* text;
	};

	struct msgBoxData_s {
		uint32_t flags;
		const char* title;
		const char* message;
		int32_t buttonCount;
		const msgBoxButton_s* buttons;
	};

	// Pure: text with every line longer than columns broken at its last
	// blank within them (a word longer than a line is cut), so that a box
	// sized to its longest line fits the screen; line breaks of its own stay.
	static zoxStr WrapMessageText(const char* text, int32_t columns);

	struct videoDisplayInfo_s {
		int32_t width;
		int32_t height;
		int32_t refresh; // Hz
		float aspect;    // width / height
	};

	// The local time as the C library gives it.
	struct dateAndTime_s {
		int32_t seconds;
		int32_t minutes;
		int32_t hours;
		int32_t dayOfMonth;
		int32_t month;          // 0-11
		int32_t yearsSince1900;
		zoxStr text;            // asctime's form, with its line break
	};

	// The in-game console's line store (zoxPlatformImports::console).
	using consolePrint_t = void (*)(const zoxColor& colour, const char* text);
	// Answers whether the developer setting is on.
	using developerQuery_t = bool (*)();

	virtual ~zoxPlatformApp() = default;

	// Every virtual operation is defined here, in the class, so that the class
	// has no key function: code below this layer that only calls through
	// zoxPlatform::cApp then finds the type's run-time information in its own
	// object files and never needs this layer's library to link.

	// Index (1 ... argc - 1) of the first argument equal to name ignoring case;
	// 0 when absent.
	virtual int CheckParam(const char* name) { return FindArgument(name); }
	virtual const char* GetPlatformString() { return "Standard PC Platform"; }
	virtual int GetPlatformType() { return PLATFORM_TYPE_PC; }

	// Writes text to standard output unchanged.
	virtual void LowLevelPrint(const char* text) { WriteToStandardOutput(text); }
	// Callers pass already formatted text. With a native platform console it is
	// printed unchanged; otherwise it is formatted and stamped with the time.
	virtual void Log(const char* text, ...) {
		va_list args;
		va_start(args, text);
		LogVA(text, args);
		va_end(args);
	}
	virtual void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
		va_list args;
		va_start(args, fmt);
		PrintVA(zoxColor::white, fmt, args);
		va_end(args);
	}
	virtual void CPrintf(const zoxColor& colour, const char* fmt, ...) __attribute__((format(printf, 3, 4))) {
		va_list args;
		va_start(args, fmt);
		PrintVA(colour, fmt, args);
		va_end(args);
	}
	virtual void Warning(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
		va_list args;
		va_start(args, fmt);
		WarningVA(fmt, args);
		va_end(args);
	}
	virtual void WarningVA(const char* fmt, va_list args) { PrintVA(zoxColor::yellow, fmt, args); }
	// Prints only while the developer setting is on; otherwise the shared
	// buffer is not touched.
	virtual void DPrintf(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
		if (!DeveloperEnabled()) {
			return;
		}
		va_list args;
		va_start(args, fmt);
		PrintVA(DEVELOPER_COLOUR, fmt, args);
		va_end(args);
	}
	// Reports and ends the program; nothing is saved. Without a back end the
	// report goes to standard error and the process ends with status 42.
	[[noreturn]] virtual void Error(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
		va_list args;
		va_start(args, fmt);
		ExitWithErrorVA(fmt, args);
	}
	// MSGBOX_ID_YES, MSGBOX_ID_NO or MSGBOX_ID_CLOSED (-2 when no box could be
	// shown): the question goes to standard error and the log, then to the box
	// of ShowYesNoBox.
	virtual int MessageYesNo(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
		va_list args;
		va_start(args, fmt);
		const int answer = AskYesNoVA(fmt, args);
		va_end(args);
		return answer;
	}
	// Chosen button id; -1 when closed without a choice, -2 when no box can be shown.
	virtual int ShowMessageBox(const msgBoxData_s& box) { return MSGBOX_ID_NOT_SHOWN; }
	// The box of MessageYesNo; the base form is ShowMessageBox.
	virtual int ShowYesNoBox(const msgBoxData_s& box) { return ShowMessageBox(box); }

	// Fills the record from the local time and returns its text.
	virtual const char* GetDateAndTime(dateAndTime_s* now) { return ReadLocalTime(now); }
	virtual void TriggerBreakPoint() {}
	virtual int GetLogicalCPUCores() { return HardwareThreadCount(); }
	virtual const char* GetSystemLanguage() { return "en-US"; }
	virtual void* GetNativeWindowHandle() { return nullptr; }
	virtual void SetWindowPtr(void* window) {}
	// Ends the process at once with the fatal error's status.
	[[noreturn]] virtual void Terminate() { std::_Exit(ERROR_EXIT_STATUS); }
	// Stops the process with a processor trap.
	[[noreturn]] virtual void RaiseException(int code) { __builtin_trap(); }
	// The back end's window handle; null while there is no window.
	virtual void* Window() { return nullptr; }
	virtual bool IsSuspended() { return false; }
	virtual void Suspend() {}
	virtual void Resume() {}
	// Reopen standard output and standard error onto "stdout.txt" and
	// "stderr.txt" in the working folder; false when the file cannot be opened.
	virtual bool InitSTDOutFile() { return ReopenStream(stdout, "stdout.txt", &m_pStdOutFile); }
	virtual bool InitSTDErrFile() { return ReopenStream(stderr, "stderr.txt", &m_pStdErrFile); }

	// -----------------------------------------------------------------------
	// Window, video and program life (main thread)

	// Deletes the GL context, then destroys the window.
	virtual void DestroyWindow() {}
	// Asks for a video restart at the next pass of the frame loop.
	virtual void Restart() {}
	// Carries out a pending video restart; called once per frame-loop pass.
	virtual void CheckVideoRestart() {}
	// -1 adaptive, 0 off, 1 on; other values count as 0.
	virtual void SetVSync(int interval) {}
	// The modes of the display in use, smallest first, the window's size in
	// force (at the configured refresh rate) merged in at its place.
	virtual void GetAvailableDisplayModes(zoxArray<videoDisplayInfo_s>& modes) {}
	// Null for an index outside the displays found at the last Init.
	virtual const char* GetDisplayName(int index) { return nullptr; }
	// Copies the mode chosen in the video options (v_displayrestart) into the
	// v_width, v_height and v_refresh settings.
	virtual void SaveUpdatedVideoDisplay() { CopyChosenDisplayMode(); }
	// The program: start-up, then the frame loop. Returns only if the engine's
	// frame loop does.
	virtual void Main(int argc, const char* const* argv) { RunMain(argc, argv); }
	// Shuts the engine down and ends the process with status 0.
	virtual void Shutdown() { ShutdownSubSystemsAndExit(); }
	// Makes the window and its GL context.
	virtual void Init() {}
	// Presents the window's back buffer.
	virtual void SwapBuffers() {}

	// User folders and configuration files.
	virtual bool UserConfigExists(const char* name) { return FindUserConfig(name); }
	// True when a copy was found and its text executed.
	virtual bool ReadConfigFile(const char* name) { return ExecuteConfigFile(name); }
	virtual void WriteConfigFile(const char* name) { WriteUserConfig(name); }

	// The window's flags in SDL's numbering (0 without a window).
	virtual uint32_t GetWindowFlags() { return 0; }
	virtual const char* GetWindowTitle() { return ""; }
	virtual void SetWindowTitle(const char* title) {}
	// Confines the pointer to the window; nothing without a window.
	virtual void SetWindowGrab(bool grab) {}
	// The folder of the program's data, cached for the process; null when the
	// platform has none.
	virtual const char* GetBaseDirectory() { return nullptr; }

	// The system clipboard as UTF-8 text.
	virtual zoxStr GetClipboardText() { return zoxStr(); }
	virtual void SetClipboardText(const char* text) {}

	// Shared libraries and the graphics library's entry points.
	virtual void* LoadObject(const char* path) { return nullptr; }
	virtual void* LoadObjectFunction(void* handle, const char* name) { return nullptr; }
	virtual void* GetGraphicsProcAddress(const char* name) { return nullptr; }
	virtual void UnloadObject(void* handle) {}

	// The per-user folder of the organisation and application, ending with a
	// path separator.
	virtual zoxStr GetUserAppDirectory(const char* organisation, const char* application) { return zoxStr("./"); }
	virtual void CreateAppIcon() {}

	// Organisation and application of every user folder.
	static constexpr const char* USER_ORGANISATION = "Quorrin Studios";
	static constexpr const char* USER_APPLICATION = "Morvaneth";
	static constexpr const char* USER_CONFIG = "zoxengine.cfg";
	// How deep configuration scripts may exec one another.
	static constexpr int MAX_CONFIG_NESTING = 16;
	// A configuration file on disk larger than this is not run: the game's
	// own are a few kilobytes, and a runaway file would hold up the start.
	static constexpr uint64_t MAX_CONFIG_SIZE = 1048576;

	// The print family's lock (recursive), for the console's line store: lines
	// added or read outside a print take it too, so every writer is serialised.
	static void LockPrint();
	static void UnlockPrint();
	// LockPrint for a scope.
	class printLock_t {
	public:
		printLock_t() { LockPrint(); }
		~printLock_t() { UnlockPrint(); }
		printLock_t(const printLock_t&) = delete;
		printLock_t& operator=(const printLock_t&) = delete;
	};

	// Ends asked for from outside the game: a termination signal (SIGTERM,
	// SIGINT, SIGHUP) or the display going away. Main installs the signal
	// handler; the back end reports a lost display. The input service hands
	// either on as the window's close request at its next poll, so the program
	// ends in order (during start-up the engine holds that until its first
	// frame); a message box that is up is closed at once, and a fatal one ends
	// the program there. Any thread may ask; the handler only stores. SIGPIPE
	// is ignored, so a write to a display that has gone fails instead of
	// ending the program before it saves.
	static void InstallTerminationHandler();
	// The signal that asked the program to end; 0 when none did.
	static int TerminationSignal();
	// For whoever takes a termination signal itself instead of the handler.
	static void NoteTerminationSignal(int signal);
	static void SetDisplayLost();
	static bool IsDisplayLost();
	// Either of the two.
	static bool IsEndRequested() { return TerminationSignal() != 0 || IsDisplayLost(); }
	// Forgets both (tests).
	static void ClearEndRequest();

	// The window's settings as the console variables hold them (the defaults
	// are theirs); openGL: the graphics family asks for an OpenGL context.
	struct videoSettings_s {
		int32_t width = 1024;
		int32_t height = 768;
		bool windowed = false;
		bool borderless = false;
		int32_t refresh = 60;
		int32_t vsync = 1;
		int32_t displayMonitor = 0;
		int32_t displayRestart = -1;
		bool openGL = true;
	};

	// The imports' configuration.openDataFile answer for a file that is there
	// but cannot be read.
	static constexpr int64_t DATA_FILE_UNREADABLE = -2;
	// The settings from the imports' video.readSettings, or the defaults.
	static videoSettings_s ReadVideoSettings();
	// Stores through the imports' video.storeSettings; nothing without it.
	static void StoreVideoSettings(const videoSettings_s& settings);

	int32_t m_iWidth = 0;
	int32_t m_iHeight = 0;
	int32_t m_iDisplayCount = 0;
	int32_t m_iDisplayIndex = 0;
	float m_fAspect = 0.0f;
	float m_fInvPixelCount = 0.0f;
	bool m_bWindowed = false;
	// The window values the command line gave ("-window", "-fullscreen",
	// "-width" / "-height") that video restarts keep: the player's choice of
	// that value in the options drops it (main thread).
	bool m_bCommandLineWindowed = false;
	bool m_bCommandLineSize = false;
	std::atomic<bool> m_bShuttingDown{false};
	std::FILE* m_pStdOutFile = nullptr;
	std::FILE* m_pStdErrFile = nullptr;
	int32_t m_iArgc = 0;
	const char* const* m_ppArgv = nullptr;

protected:
	// The user configuration has been written to the base folder instead of
	// the user folder, and the user was told.
	bool m_bWarnedConfigElsewhere = false;

	static constexpr zoxColor DEVELOPER_COLOUR{224, 224, 224, 255};

	// Formats into the shared print buffer and prints in colour, under the print lock.
	void PrintVA(const zoxColor& colour, const char* fmt, va_list args);
	void LogVA(const char* fmt, va_list args);
	// Log of a finished text: never read as a format, whatever it holds.
	void LogText(const char* text);
	// Formats into the shared error buffer; the caller holds LockError().
	static const char* FormatErrorVA(const char* fmt, va_list args);
	static void LockError();
	static void UnlockError();
	static bool DeveloperEnabled();

	// The bodies of the base operations.
	int FindArgument(const char* name) const;
	static void WriteToStandardOutput(const char* text);
	// LowLevelPrint of the text as UTF-8 (zoxStr::TerminalText).
	void LowLevelPrintUTF8(const char* text);
	[[noreturn]] void ExitWithErrorVA(const char* fmt, va_list args);
	int AskYesNoVA(const char* fmt, va_list args);
	static const char* ReadLocalTime(dateAndTime_s* now);
	static int HardwareThreadCount();
	static bool ReopenStream(std::FILE* stream, const char* fileName, std::FILE** kept);

	// The bodies of the window-side base operations.
	void RunMain(int argc, const char* const* argv);
	// What Shutdown does on every platform before the back end tears itself
	// down: mark, then the engine's services.
	void BeginShutdown();
	[[noreturn]] void ShutdownSubSystemsAndExit();
	void CopyChosenDisplayMode();
	// Closes the reopened standard streams (flushing standard output first,
	// since the process ends without exit handlers).
	void CloseRedirectedStreams();
	// The user folder's full path of a file.
	zoxStr UserFilePath(const char* name);
	bool FindUserConfig(const char* name);
	bool ExecuteConfigFile(const char* name);
	void WriteUserConfig(const char* name);
};



namespace zoxPlatform {
inline zoxPlatformApp* cApp = nullptr;

// The one way to report from code that may run before the application exists
// (static start-up, tools, tests): through cApp's Printf and Warning when it
// is set, else to standard error. Texts are cut as the print family cuts them.
void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Never returns: the application's Error when there is one, else stderr and abort.
[[noreturn]] void Fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
}
