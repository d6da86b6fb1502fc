#pragma once
/*
  zoxPlatformApp: the application service, the program's boundary to the
  operating system's windowing, printing and message boxes. One static object
  implements it per back end and is reached through zoxPlatform::cApp.

  Until the back end is started the pointer is null; foundation code that may
  run that early (assertions, string file helpers) checks it and falls back to
  the C library's streams.

  Threads: the print family and ShowMessageBox may be called from any thread;
  window operations belong to the main thread.
*/
#include <cstdarg>
#include <cstdint>

class zoxPlatformApp {
public:
	// SDL's message-box kinds and button defaults, kept as plain numbers so that
	// nothing above the back end needs SDL's headers.
	static constexpr uint32_t MSGBOX_ERROR = 0x10;
	static constexpr uint32_t MSGBOX_WARNING = 0x20;
	static constexpr uint32_t MSGBOX_INFORMATION = 0x40;
	static constexpr uint32_t MSGBOX_BUTTON_RETURNKEY_DEFAULT = 0x1;
	static constexpr uint32_t MSGBOX_BUTTON_ESCAPEKEY_DEFAULT = 0x2;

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

	virtual ~zoxPlatformApp() = default;

	// Writes text to standard output unchanged.
	virtual void LowLevelPrint(const char* text);
	// Callers pass already formatted text: it is printed unchanged.
	virtual void Log(const char* text, ...);
	virtual void Printf(const char* fmt, ...);
	virtual void Warning(const char* fmt, ...);
	virtual void WarningVA(const char* fmt, va_list args);

	// Chosen button id; -1 when closed without a choice, -2 when no box can be shown.
	virtual int ShowMessageBox(const msgBoxData_s& box);

	// Ends the process at once (abort).
	[[noreturn]] virtual void Terminate();
};

namespace zoxPlatform {
inline zoxPlatformApp* cApp = nullptr;
}
