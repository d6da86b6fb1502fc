#pragma once
/*
  zoxPlatformAppSDL: the application service over SDL2. One static object
  (g_cSDLApp), installed as zoxPlatform::cApp when the program is
  initialised statically.

  It carries the fatal error, the warnings (also copied to standard error as
  "Warning - <text>", beside "Error - " and "Info - ", so that a run's
  warnings can be found apart from its prints), the message boxes and the processor count, and
  the window side: the one window with its OpenGL 3.2 core context (Init,
  DestroyWindow), display modes, vertical sync, the video restart (Restart
  asks, CheckVideoRestart carries it out at the next frame-loop pass: the
  render commands are flushed and dropped, the renderer's device objects
  released, the window and context made again, then the graphics device and
  the renderer), the clipboard, shared libraries and the folders (the base
  directory is the folder holding the program). While no window exists
  m_pWindow is null and ShowMessageBox answers -2.

  Ends from outside: SDL's own signal handlers are off (the application's
  handler notes termination signals). A display that goes away is noted
  (zoxPlatformApp::SetDisplayLost) instead of letting Xlib end the process
  under the running game thread; the main thread ends the game in order from
  the handler and no frame is swapped after. A box that is
  up gives way to a termination request or a lost display: its process is
  ended and the box answers "closed" (a fatal box ends the program).

  Threads: the print family, Error, MessageYesNo and ShowMessageBox from any
  thread; everything touching the window, the context or SDL's video from
  the main thread.
*/
#include "platform/zoxPlatformApp.h"

#include <mutex>

struct SDL_Window;

class zoxPlatformAppSDL : public zoxPlatformApp {
public:
	zoxPlatformAppSDL() = default;

	[[noreturn]] void Error(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
	void WarningVA(const char* fmt, va_list args) override;
	int ShowMessageBox(const msgBoxData_s& box) override;
	// Shown whether or not a window exists.
	int ShowYesNoBox(const msgBoxData_s& box) override;
	int GetLogicalCPUCores() override;
	[[noreturn]] void Terminate() override;
	void* Window() override { return m_pWindow; }

	void DestroyWindow() override;
	void Restart() override;
	void CheckVideoRestart() override;
	void SetVSync(int interval) override;
	void GetAvailableDisplayModes(zoxArray<videoDisplayInfo_s>& modes) override;
	const char* GetDisplayName(int index) override;
	void Shutdown() override;
	void Init() override;
	void SwapBuffers() override;
	uint32_t GetWindowFlags() override;
	const char* GetWindowTitle() override;
	void SetWindowTitle(const char* title) override;
	void SetWindowGrab(bool grab) override;
	const char* GetBaseDirectory() override;
	zoxStr GetClipboardText() override;
	void SetClipboardText(const char* text) override;
	void* LoadObject(const char* path) override;
	void* LoadObjectFunction(void* handle, const char* name) override;
	void* GetGraphicsProcAddress(const char* name) override;
	void UnloadObject(void* handle) override;
	zoxStr GetUserAppDirectory(const char* organisation, const char* application) override;
	void CreateAppIcon() override;

	bool IsRestartPending() const { return m_bRestartPending; }
	// The display went away while the services were still starting: ends the
	// process (status 1) with the standard streams flushed.
	[[noreturn]] void EndWithoutDisplay();
	void* GLContext() const { return m_pGLContext; }

protected:
	// Shows one modal box and answers the chosen id (-1 when closed without a
	// choice, -2 when SDL could not show it). The one place a box reaches SDL,
	// so that tests can answer in its place.
	virtual int ShowNativeMessageBox(const msgBoxData_s& box, SDL_Window* parent);
	// The shortest line a box's text is broken to, and what a letter of the
	// box's font takes across.
	static constexpr int32_t MIN_BOX_COLUMNS = 40;
	static constexpr int32_t BOX_LETTER_PIXELS = 8;
	// The window takes the desktop mode of display 0 when there is no user
	// configuration yet.
	void SetupFirstTimeResolutionSetting();
	// A display that goes away is reported (SetDisplayLost) instead of ending
	// the process from inside Xlib.
	void WatchDisplay();

	// Null while no window exists.
	SDL_Window* m_pWindow = nullptr;
	// SDL's GL context; null while none exists.
	void* m_pGLContext = nullptr;
	bool m_bRestartPending = false;
	// Set once the first window was made: the command line has been read.
	bool m_bWindowOptionsRead = false;

private:
	std::once_flag m_baseDirectoryOnce;
	zoxStr m_baseDirectory;
	bool m_bHasBaseDirectory = false;
};

extern zoxPlatformAppSDL g_cSDLApp;
