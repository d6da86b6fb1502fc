#include "platform/sdl/zoxPlatformAppSDL.h"

#include "framework/zoxArray.h"
#include "platform/zoxPlatformImports.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformVideo.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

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

int zoxPlatformAppSDL::ShowYesNoBox(const msgBoxData_s& box) {
	return ShowNativeMessageBox(box, nullptr);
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

// ---------------------------------------------------------------------------
// Window and video

namespace {

// The compiler's date form ("Aug 10 2018") of this build.
const char* const kBuildDate = __DATE__;

}

void zoxPlatformAppSDL::DestroyWindow() {
	if (m_pGLContext) {
		SDL_GL_DeleteContext(m_pGLContext);
		m_pGLContext = nullptr;
	}
	if (m_pWindow) {
		SDL_DestroyWindow(m_pWindow);
		m_pWindow = nullptr;
	}
}

void zoxPlatformAppSDL::Restart() {
	Printf("zoxPlatformAppSDL::Restart: Requesting video restart...\n");
	m_bRestartPending = true;
}

void zoxPlatformAppSDL::CheckVideoRestart() {
	if (!m_bRestartPending) {
		return;
	}
	const zoxPlatformImports::video_s& hooks = zoxPlatform::Imports().video;
	// Commands flushed and dropped, the device synchronised and presented,
	// every render resource released.
	if (hooks.releaseGraphics) {
		hooks.releaseGraphics();
	}
	Printf("-----------RESTARTING VIDEO-----------\n");
	DestroyWindow();
	Init();
	// Shader manager and context shut down, the device started again on the
	// new context, the renderer restarted.
	if (hooks.restartGraphics) {
		hooks.restartGraphics();
	}
}

void zoxPlatformAppSDL::SetVSync(int interval) {
	if (!m_pGLContext) {
		return;
	}
	bool outOfRange = false;
	const int32_t wanted = zoxPlatformVideo::SwapInterval(interval, outOfRange);
	bool resetSetting = outOfRange;
	if (SDL_GL_SetSwapInterval(wanted) < 0 && wanted != 0) {
		// Adaptive sync (or sync at all) is not available here.
		SDL_GL_SetSwapInterval(0);
		resetSetting = true;
	}
	if (resetSetting) {
		videoSettings_s settings = ReadVideoSettings();
		settings.vsync = 0;
		StoreVideoSettings(settings);
	}
}

void zoxPlatformAppSDL::GetAvailableDisplayModes(zoxArray<videoDisplayInfo_s>& modes) {
	const int count = SDL_GetNumDisplayModes(m_iDisplayIndex);
	zoxArray<videoDisplayInfo_s> listed;
	for (int i = 0; i < count; ++i) {
		SDL_DisplayMode mode;
		if (SDL_GetDisplayMode(m_iDisplayIndex, i, &mode) != 0) {
			continue;
		}
		listed.Add({mode.w, mode.h, mode.refresh_rate, 0.0f});
	}
	const videoSettings_s settings = ReadVideoSettings();
	const videoDisplayInfo_s configured = {settings.width, settings.height, settings.refresh, 0.0f};
	zoxPlatformVideo::MergeDisplayModes(listed.Length() ? &listed[0] : nullptr, static_cast<int32_t>(listed.Length()),
		configured, modes);
}

const char* zoxPlatformAppSDL::GetDisplayName(int index) {
	if (index < 0 || index >= m_iDisplayCount) {
		return nullptr;
	}
	return SDL_GetDisplayName(index);
}

void zoxPlatformAppSDL::SetupFirstTimeResolutionSetting() {
	if (UserConfigExists(USER_CONFIG)) {
		return;
	}
	videoSettings_s settings = ReadVideoSettings();
	settings.displayMonitor = 0;
	SDL_DisplayMode mode;
	if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
		StoreVideoSettings(settings);
		Warning("zoxSystemSDL::SetupFirstTimeResolutionSetting: %s\n", SDL_GetError());
		return;
	}
	settings.width = mode.w;
	settings.height = mode.h;
	// A display that reports no rate (a virtual one) keeps the configured rate.
	if (mode.refresh_rate > 0) {
		settings.refresh = mode.refresh_rate;
	}
	if (m_iDisplayCount >= 2) {
		settings.windowed = true;
		settings.borderless = true;
	}
	StoreVideoSettings(settings);
}

void zoxPlatformAppSDL::Init() {
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		Error("Failed to initialize SDL Video: %s", SDL_GetError());
	}
	SDL_ShowCursor(SDL_DISABLE);
	Printf("SDL Initialized\n");

	const int displays = SDL_GetNumVideoDisplays();
	m_iDisplayCount = displays > 0 ? displays : 0;
	m_bRestartPending = false;

	SetupFirstTimeResolutionSetting();

	videoSettings_s settings = ReadVideoSettings();
	zoxPlatformVideo::windowOptions_s options = {settings.windowed, settings.width, settings.height};
	m_iDisplayIndex = zoxPlatformVideo::ClampDisplayIndex(settings.displayMonitor, m_iDisplayCount);
	options = zoxPlatformVideo::ApplyWindowOptions(options, m_iArgc, m_ppArgv);
	m_bWindowed = options.windowed;
	m_iWidth = options.width;
	m_iHeight = options.height;

	const bool openGL = settings.openGL;
	if (openGL) {
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
		SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 32);
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
		SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
	}

	uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS;
	if (openGL) {
		flags |= SDL_WINDOW_OPENGL;
	}
	if (!m_bWindowed) {
		flags |= SDL_WINDOW_FULLSCREEN;
	}
	if (settings.borderless) {
		flags |= SDL_WINDOW_BORDERLESS;
	}

	SDL_DisplayMode current = {};
	if (SDL_GetCurrentDisplayMode(m_iDisplayIndex, &current) != 0) {
		current = {};
	}

	char title[128];
	zoxStr::SNPrintf(title, sizeof(title), "%s - Version Date: %s", "Morvaneth", kBuildDate);
	const int position = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(m_iDisplayIndex));
	m_pWindow = SDL_CreateWindow(title, position, position, m_iWidth, m_iHeight, flags);
	if (!m_pWindow && (flags & SDL_WINDOW_FULLSCREEN)) {
		Warning("zoxPlatformApp::InitVideo: Unable to set fullscreen (%s); trying windowed mode...\n", SDL_GetError());
		settings.windowed = true;
		StoreVideoSettings(settings);
		zoxPlatformVideo::FallbackWindowSize(current.h, m_iWidth, m_iHeight);
		m_bWindowed = true;
		flags &= ~static_cast<uint32_t>(SDL_WINDOW_FULLSCREEN);
		m_pWindow = SDL_CreateWindow(title, position, position, m_iWidth, m_iHeight, flags);
	}
	if (!m_pWindow) {
		Error("zoxPlatformApp::InitVideo: Failed to create window (%s)", SDL_GetError());
	}

	CreateAppIcon();

	if (!m_bWindowed) {
		SDL_DisplayMode wanted = {};
		wanted.w = m_iWidth;
		wanted.h = m_iHeight;
		wanted.refresh_rate = settings.refresh;
		SDL_DisplayMode closest = {};
		if (!SDL_GetClosestDisplayMode(m_iDisplayIndex, &wanted, &closest) ||
			SDL_SetWindowDisplayMode(m_pWindow, &closest) != 0) {
			Error("zoxPlatformApp::InitVideo: Failed to set display mode (%s)", SDL_GetError());
		}
	}

	Printf("Available video displays: %i\n", m_iDisplayCount);
	const char* displayName = GetDisplayName(m_iDisplayIndex);
	Printf("Display monitor: %s\n", displayName ? displayName : "");

	if (openGL) {
		m_pGLContext = SDL_GL_CreateContext(m_pWindow);
		if (!m_pGLContext) {
			Error("zoxPlatformApp::InitVideo: Failed to create opengl context (%s)",
				zoxPlatformVideo::ContextErrorText(SDL_GetError()));
		}
		SDL_GL_MakeCurrent(m_pWindow, m_pGLContext);
		SetVSync(settings.vsync);
	}

	SDL_DisableScreenSaver();
	m_fAspect = static_cast<float>(m_iWidth) / static_cast<float>(m_iHeight);
	m_fInvPixelCount = 1.0f / (static_cast<float>(m_iWidth) * static_cast<float>(m_iHeight));

	if (zoxPlatform::cInput) {
		zoxPlatform::cInput->UpdateGrab();
		zoxPlatform::cInput->UpdateFocus();
	}
	Printf("Video Initialized\n");
}

void zoxPlatformAppSDL::Shutdown() {
	BeginShutdown();
	SDL_QuitSubSystem(SDL_INIT_TIMER);
	DestroyWindow();
	Printf("Shutting down SDL\n");
	SDL_Quit();
	CloseRedirectedStreams();
	std::_Exit(0);
}

void zoxPlatformAppSDL::SwapBuffers() {
	if (m_pWindow) {
		SDL_GL_SwapWindow(m_pWindow);
	}
}

uint32_t zoxPlatformAppSDL::GetWindowFlags() {
	return m_pWindow ? SDL_GetWindowFlags(m_pWindow) : 0;
}

const char* zoxPlatformAppSDL::GetWindowTitle() {
	return m_pWindow ? SDL_GetWindowTitle(m_pWindow) : "";
}

void zoxPlatformAppSDL::SetWindowTitle(const char* title) {
	if (m_pWindow) {
		SDL_SetWindowTitle(m_pWindow, title ? title : "");
	}
}

void zoxPlatformAppSDL::SetWindowGrab(bool grab) {
	if (m_pWindow) {
		SDL_SetWindowGrab(m_pWindow, grab ? SDL_TRUE : SDL_FALSE);
	}
}

const char* zoxPlatformAppSDL::GetBaseDirectory() {
	// The folder holding the program (its data pack sits beside it).
	std::call_once(m_baseDirectoryOnce, [this] {
		if (char* path = SDL_GetBasePath()) {
			m_baseDirectory = path;
			m_bHasBaseDirectory = true;
			SDL_free(path);
		}
	});
	return m_bHasBaseDirectory ? m_baseDirectory.c_str() : nullptr;
}

zoxStr zoxPlatformAppSDL::GetClipboardText() {
	zoxStr text;
	if (char* clipboard = SDL_GetClipboardText()) {
		text = clipboard;
		SDL_free(clipboard);
	}
	return text;
}

void zoxPlatformAppSDL::SetClipboardText(const char* text) {
	SDL_SetClipboardText(text ? text : "");
}

void* zoxPlatformAppSDL::LoadObject(const char* path) {
	return SDL_LoadObject(path);
}

void* zoxPlatformAppSDL::LoadObjectFunction(void* handle, const char* name) {
	return SDL_LoadFunction(handle, name);
}

void* zoxPlatformAppSDL::GetGraphicsProcAddress(const char* name) {
	return SDL_GL_GetProcAddress(name);
}

void zoxPlatformAppSDL::UnloadObject(void* handle) {
	SDL_UnloadObject(handle);
}

zoxStr zoxPlatformAppSDL::GetUserAppDirectory(const char* organisation, const char* application) {
	if (char* path = SDL_GetPrefPath(organisation, application)) {
		zoxStr folder(path);
		SDL_free(path);
		return folder;
	}
	const char* base = GetBaseDirectory();
	return zoxStr(base ? base : "./");
}

void zoxPlatformAppSDL::CreateAppIcon() {
	char workingFolder[32] = {};
	if (getcwd(workingFolder, sizeof(workingFolder)) && std::strcmp(workingFolder, "/") == 0) {
		return;
	}
	const char* base = GetBaseDirectory();
	if (!base || !m_pWindow) {
		return;
	}
	char path[4096];
	zoxStr::SNPrintf(path, sizeof(path), "%s/icon.bmp", base);
	if (SDL_Surface* icon = SDL_LoadBMP(path)) {
		SDL_SetWindowIcon(m_pWindow, icon);
		SDL_FreeSurface(icon);
	}
}
