#include "platform/sdl/zoxPlatformAppSDL.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <new>

zoxPlatformAppSDL g_cSDLApp;

namespace {
// The back end becomes the application as soon as it is linked in; foundation
// code running before this sees a null pointer and uses the C streams.
const bool s_installed = (zoxPlatform::cApp = &g_cSDLApp, true);
}

void zoxPlatformAppSDL::Error(const char* fmt, ...) {
	// Held until the process ends: a second fatal error waits behind the box.
	LockError();
	va_list args;
	va_start(args, fmt);
	const char* text = FormatErrorVA(fmt, args);
	va_end(args);

	std::fprintf(stderr, "Error - %s\n", text);
	std::fflush(stderr);
	LogText(text);
	std::fflush(stdout);

	if (m_pWindow) {
		SDL_SetWindowGrab(m_pWindow, SDL_FALSE);
	}
	const msgBoxButton_s ok = {MSGBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"};
	const msgBoxData_s box = {MSGBOX_ERROR, "Error", text, 1, &ok};
	ShowNativeMessageBox(box, m_pWindow);
	Terminate();
	// An override of Terminate that returns must not let Error return.
	std::abort();
}

int zoxPlatformAppSDL::MessageYesNo(const char* fmt, ...) {
	LockError();
	va_list args;
	va_start(args, fmt);
	const char* text = FormatErrorVA(fmt, args);
	va_end(args);

	std::fprintf(stderr, "Info - %s\n", text);
	std::fflush(stderr);
	LogText(text);

	const msgBoxButton_s buttons[] = {
		{0, MSGBOX_ID_NO, "No"},
		{MSGBOX_BUTTON_RETURNKEY_DEFAULT, MSGBOX_ID_YES, "Yes"},
	};
	const msgBoxData_s box = {MSGBOX_INFORMATION, "Info", text, 2, buttons};
	const int answer = ShowNativeMessageBox(box, nullptr);
	UnlockError();
	return answer;
}

int zoxPlatformAppSDL::ShowMessageBox(const msgBoxData_s& box) {
	// Without a window, or with standard error still on the terminal, nobody
	// would see the box or its record.
	if (!m_pWindow || !m_pStdErrFile) {
		return MSGBOX_ID_NOT_SHOWN;
	}
	const char* message = box.message ? box.message : "";
	std::fprintf(stderr, "ShowMessageBox - %s\n", message);
	std::fflush(stderr);
	LogText(message);
	return ShowNativeMessageBox(box, nullptr);
}

int zoxPlatformAppSDL::ShowNativeMessageBox(const msgBoxData_s& box, SDL_Window* parent) {
	const int32_t count = box.buttons && box.buttonCount > 0 ? box.buttonCount : 0;
	std::unique_ptr<SDL_MessageBoxButtonData[]> buttons(new (std::nothrow) SDL_MessageBoxButtonData[count > 0 ? count : 1]);
	if (!buttons) {
		return MSGBOX_ID_NOT_SHOWN;
	}
	for (int32_t i = 0; i < count; ++i) {
		buttons[i].flags = box.buttons[i].flags;
		buttons[i].buttonid = box.buttons[i].id;
		buttons[i].text = box.buttons[i].text ? box.buttons[i].text : "";
	}
	SDL_MessageBoxData data = {};
	data.flags = box.flags;
	data.window = parent;
	data.title = box.title ? box.title : "";
	data.message = box.message ? box.message : "";
	data.numbuttons = count;
	data.buttons = buttons.get();
	data.colorScheme = nullptr;

	int chosen = MSGBOX_ID_CLOSED;
	if (SDL_ShowMessageBox(&data, &chosen) < 0) {
		return MSGBOX_ID_NOT_SHOWN;
	}
	return chosen;
}

int zoxPlatformAppSDL::GetLogicalCPUCores() {
	return SDL_GetCPUCount();
}

void zoxPlatformAppSDL::Terminate() {
	std::abort();
}
