#pragma once
/*
  zoxPlatformAppSDL: the application service over SDL2. One static object
  (g_cSDLApp), installed as zoxPlatform::cApp when the program is
  initialised statically.

  So far it carries the fatal error, the yes/no question, the general message
  boxes and the processor count; the window and its OpenGL context come with
  the window side of the service. While no window exists m_pWindow is null
  and ShowMessageBox answers -2.

  Threads: the print family, Error, MessageYesNo and ShowMessageBox from any
  thread; everything touching the window from the main thread.
*/
#include "platform/zoxPlatformApp.h"

struct SDL_Window;

class zoxPlatformAppSDL : public zoxPlatformApp {
public:
	zoxPlatformAppSDL() = default;

	[[noreturn]] void Error(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
	int MessageYesNo(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
	int ShowMessageBox(const msgBoxData_s& box) override;
	int GetLogicalCPUCores() override;
	[[noreturn]] void Terminate() override;
	void* Window() override { return m_pWindow; }

protected:
	// Shows one modal box and answers the chosen id (-1 when closed without a
	// choice, -2 when SDL could not show it). The one place a box reaches SDL,
	// so that tests can answer in its place.
	virtual int ShowNativeMessageBox(const msgBoxData_s& box, SDL_Window* parent);

	// Null until the window side of the service creates it.
	SDL_Window* m_pWindow = nullptr;
};

extern zoxPlatformAppSDL g_cSDLApp;
