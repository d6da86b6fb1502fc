#include "platform/sdl/zoxPlatformAppSDL.h"

#include "framework/zoxArray.h"
#include "platform/zoxPlatformImports.h"
#include "platform/zoxPlatformRegister.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxStartingTerminal.h"
#include "platform/zoxPlatformThread.h"
#include "platform/zoxPlatformVideo.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <new>
#include <pthread.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

zoxPlatformAppSDL g_cSDLApp;

namespace {

// A software rasteriser (llvmpipe) allocates and frees scratch memory of tens
// to hundreds of kilobytes for every draw. With the C library's defaults each
// free gives the top of the heap back to the kernel and the next draw faults
// every page in again, which cost more than the drawing. Freed memory up to
// this size stays with the process instead. Large blocks are still mapped on
// their own: a large zeroed block the driver touches only in part costs less
// as fresh pages than cleared from the heap.
void KeepDriverScratchMemory() {
#ifdef __GLIBC__
	static bool kept = false;
	if (!kept) {
		kept = true;
		mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
	}
#endif
}

// Xlib ends the process from inside whatever call found the display gone, with
// the game thread still running. Noted instead, and on the main thread the
// game is ended in order from the handler; swaps stop meanwhile.
std::atomic<Display*> s_watchedDisplay{nullptr};
std::atomic<XErrorHandler> s_previousErrorHandler{nullptr};
// Set once the main thread ends from the handler: the end itself may meet the
// dead connection again.
std::atomic<bool> s_endingWithoutDisplay{false};

bool DisplayReachable();

// The graphics library reports requests on a dead connection as protocol
// errors, which Xlib's default answer turns into an exit: those mean the
// display is gone, not that the program asked for something wrong.
int OnDisplayError(Display* display, XErrorEvent* error) {
	if (zoxPlatformApp::IsDisplayLost() || !DisplayReachable()) {
		zoxPlatformApp::SetDisplayLost();
		return 0;
	}
	const XErrorHandler previous = s_previousErrorHandler.load();
	return previous ? previous(display, error) : 0;
}

// The thread that finds the display gone must not carry on inside the
// graphics library: Mesa's software path takes the window's size from a
// request the dead connection never answers and sizes its buffers from
// whatever was on the stack. The main thread ends the game in order from
// here instead; while still starting, the end waits for the first frame.
int OnDisplayIOError(Display* display) {
	zoxPlatformApp::SetDisplayLost();
	const bool mainThread = zoxPlatform::cThread && zoxPlatform::cThread->IsInMainThread();
	if (mainThread && !s_endingWithoutDisplay.exchange(true)) {
		if (zoxPlatform::cInput) {
			// Says why and asks the engine to quit; does not return once the
			// frame loop runs.
			zoxPlatform::cInput->PollInput();
		} else {
			zoxPlatform::Warn("The display went away; ending the game\n");
			if (const auto shutdown = zoxPlatform::Imports().engine.shutdown) {
				shutdown();
			}
		}
	}
	if (display == s_watchedDisplay.load()) {
		// Its exit handler lets the program carry on and end at the next poll.
		return 0;
	}
	// SDL's other connections have no exit handler: returning would end the
	// process here. Any other thread waits for the main thread to end the
	// program.
	if (!mainThread) {
		for (;;) {
			pause();
		}
	}
	// Still starting: nothing of the session to save yet.
	g_cSDLApp.EndWithoutDisplay();
}

void OnDisplayIOErrorExit(Display*, void*) {
	zoxPlatformApp::SetDisplayLost();
}

// Whether the local X display named by DISPLAY still takes connections; true
// when that cannot be told (no DISPLAY, or a display on another machine).
bool DisplayReachable() {
	const char* name = std::getenv("DISPLAY");
	const char* colon = name ? std::strrchr(name, ':') : nullptr;
	if (!colon) {
		return true;
	}
	const std::string host(name, colon);
	if (!host.empty() && host != "unix") {
		return true;
	}
	const std::string path = "/tmp/.X11-unix/X" + std::to_string(std::atoi(colon + 1));
	// The server listens on the abstract name and on the file; either will do.
	for (const size_t offset : {size_t(1), size_t(0)}) {
		const int socketHandle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (socketHandle < 0) {
			return true;
		}
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		std::memcpy(address.sun_path + offset, path.c_str(), path.size());
		const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
		const bool connected = connect(socketHandle, reinterpret_cast<sockaddr*>(&address), length) == 0;
		close(socketHandle);
		if (connected) {
			return true;
		}
	}
	return false;
}

// The process ids of this process's children (SDL shows a box in a child).
std::set<pid_t> ChildProcesses() {
	std::set<pid_t> children;
	const pid_t self = getpid();
	DIR* folder = opendir("/proc");
	if (!folder) {
		return children;
	}
	while (const dirent* entry = readdir(folder)) {
		const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
		if (pid <= 0) {
			continue;
		}
		std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
		std::string line;
		std::getline(stat, line);
		// "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
		const size_t nameEnd = line.rfind(')');
		if (nameEnd == std::string::npos || nameEnd + 4 >= line.size()) {
			continue;
		}
		const pid_t parent = static_cast<pid_t>(std::atoi(line.c_str() + nameEnd + 4));
		if (parent == self) {
			children.insert(pid);
		}
	}
	closedir(folder);
	return children;
}

// Watches a box while it is up: a termination request or the display going
// away ends the box's process, so that the waiting call returns (SDL's box
// ignores both and, once its display is gone, never returns). The
// termination signals are blocked in the waiting thread and in the watch,
// which takes them itself: the waiting thread sits in SDL and may never get
// to run a handler.
class boxWatch_t {
public:
	boxWatch_t() : m_before(ChildProcesses()) {
		sigemptyset(&m_ending);
		for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
			sigaddset(&m_ending, signal);
		}
		pthread_sigmask(SIG_BLOCK, &m_ending, &m_previousMask);
		// The watch starts with the same mask.
		m_thread = std::thread([this] { Watch(); });
	}
	~boxWatch_t() {
		m_bDone.store(true);
		m_thread.join();
		// A signal that came meanwhile reaches the handler now.
		pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
	}
	bool Ended() const { return m_bEnded.load(); }

private:
	void Watch() {
		while (!m_bDone.load()) {
			const timespec pause = {0, 100 * 1000 * 1000};
			const int signal = sigtimedwait(&m_ending, nullptr, &pause);
			if (signal > 0) {
				zoxPlatformApp::NoteTerminationSignal(signal);
			}
			const bool lost = !DisplayReachable();
			if (lost) {
				zoxPlatformApp::SetDisplayLost();
			}
			if (m_bDone.load() || (!lost && !zoxPlatformApp::IsEndRequested())) {
				continue;
			}
			bool boxProcess = false;
			for (const pid_t child : ChildProcesses()) {
				if (!m_before.count(child)) {
					kill(child, SIGKILL);
					boxProcess = true;
				}
			}
			m_bEnded.store(true);
			if (!boxProcess) {
				EndIfStillWaiting(lost);
			}
			return;
		}
	}

	// With no process of its own the box is drawn by this one (SDL could
	// not fork): the main thread waits inside Xlib for an event that no
	// ending brings. Given a moment to come back, it is not waited for: the
	// program ends from here, as it would on its return.
	void EndIfStillWaiting(bool lost) {
		for (int waited = 0; waited < IN_PROCESS_GRACE_STEPS && !m_bDone.load(); ++waited) {
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		if (m_bDone.load()) {
			return;
		}
		const int signal = zoxPlatformApp::TerminationSignal();
		std::fflush(nullptr);
		std::_Exit(signal != 0 ? 128 + signal : (lost ? zoxPlatformApp::ERROR_EXIT_STATUS : 128 + SIGTERM));
	}
	static constexpr int IN_PROCESS_GRACE_STEPS = 20;

	const std::set<pid_t> m_before;
	sigset_t m_ending;
	sigset_t m_previousMask;
	std::atomic<bool> m_bDone{false};
	std::atomic<bool> m_bEnded{false};
	std::thread m_thread;
};

}

void zoxPlatformAppSDL::WarningVA(const char* fmt, va_list args) {
	va_list copy;
	va_copy(copy, args);
	zoxPlatformApp::WarningVA(fmt, args);
	char text[PRINT_BUFFER_SIZE];
	zoxStr::VSNPrintf(text, sizeof(text), fmt ? fmt : "", copy);
	va_end(copy);
	const size_t length = std::strlen(text);
	std::fprintf(stderr, "Warning - %s%s", text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
	std::fflush(stderr);
}

void zoxPlatformAppSDL::Error(const char* fmt, ...) {
	// Held until the process ends: a second fatal error waits behind the box.
	LockError();
	va_list args;
	va_start(args, fmt);
	const char* text = FormatErrorVA(fmt, args);
	va_end(args);

	const size_t length = std::strlen(text);
	const char* const ending = length > 0 && text[length - 1] == '\n' ? "" : "\n";
	std::fprintf(stderr, "Error - %s%s", text, ending);
	std::fflush(stderr);
	// The player who started the program from a terminal reads why it ended
	// on that terminal's standard error, not only in stderr.txt.
	if (m_pStdErrFile) {
		zoxPlatform::TellStartingTerminal("Error - ");
		zoxPlatform::TellStartingTerminal(text);
		zoxPlatform::TellStartingTerminal(ending);
	}
	LogText(text);
	std::fflush(stdout);

	if (m_pWindow) {
		SDL_SetWindowGrab(m_pWindow, SDL_FALSE);
	}
	const msgBoxButton_s ok = {MSGBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"};
	const msgBoxData_s box = {MSGBOX_ERROR, "Error", text, 1, &ok};
	ShowNativeMessageBox(box, m_pWindow);
	// Asked to end while the box was up: end now, as asked, without the
	// abort's core.
	if (const int signal = TerminationSignal()) {
		CloseRedirectedStreams();
		std::_Exit(128 + signal);
	}
	Terminate();
	// An override of Terminate that returns must not let Error return.
	std::_Exit(ERROR_EXIT_STATUS);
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
	// The box is as wide as its longest line: a long error would run off the
	// screen, its end unread. Lines are broken to three quarters of the
	// desktop's width, at the box font's some 8 pixels a letter.
	SDL_DisplayMode desktop;
	const int32_t desktopWidth = SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 ? desktop.w : 1024;
	const int32_t columns = std::max(MIN_BOX_COLUMNS, desktopWidth * 3 / 4 / BOX_LETTER_PIXELS);
	const zoxStr message = WrapMessageText(box.message, columns);
	SDL_MessageBoxData data = {};
	data.flags = box.flags;
	data.window = parent;
	data.title = box.title ? box.title : "";
	data.message = message.c_str();
	data.numbuttons = count;
	data.buttons = buttons.get();
	data.colorScheme = nullptr;

	// A box nobody can see or answer any more is not waited on.
	if (IsEndRequested()) {
		return MSGBOX_ID_CLOSED;
	}
	// With no desktop named SDL forks a copy of this threaded program (or a
	// dialog tool) that has nowhere to show the box, and the copy can hang
	// on a lock another thread held at the fork.
	if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
		return MSGBOX_ID_NOT_SHOWN;
	}
	int chosen = MSGBOX_ID_CLOSED;
	boxWatch_t watch;
	const int shown = SDL_ShowMessageBox(&data, &chosen);
	if (watch.Ended()) {
		return MSGBOX_ID_CLOSED;
	}
	if (shown < 0) {
		return MSGBOX_ID_NOT_SHOWN;
	}
	return chosen;
}

int zoxPlatformAppSDL::GetLogicalCPUCores() {
	return SDL_GetCPUCount();
}

void zoxPlatformAppSDL::Terminate() {
	// A fatal error is a failure, not a crash: no core, a status scripts can test.
	CloseRedirectedStreams();
	std::_Exit(ERROR_EXIT_STATUS);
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
	// The size in force, which the command line may have given.
	const videoDisplayInfo_s configured = {m_iWidth > 0 ? m_iWidth : settings.width,
		m_iHeight > 0 ? m_iHeight : settings.height, settings.refresh, 0.0f};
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
	Printf("SDL Initialized\n");
	const char* driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
	// A display that is named but did not answer (a busy X server turns a
	// connection away now and then) gets a few more tries before SDL's
	// off-screen fallback is taken for the absence of one.
	const char* display = std::getenv("DISPLAY");
	bool up = true;
	for (int attempt = 0; attempt < 4 && display && *display &&
		 (!up || zoxPlatformVideo::UnaskedInvisibleDriver(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER)));
		 ++attempt) {
		if (up) {
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
		SDL_Delay(250u << attempt);
		// A retry that fails is no verdict yet: the next may get through.
		up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
		driver = up && SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
	}
	if (!up && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		Error("Failed to initialize SDL Video: %s", SDL_GetError());
	}
	driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
	SDL_ShowCursor(SDL_DISABLE);
	Printf("Video driver: %s\n", driver);
	// SDL falls back to drawing off screen when no display answers: the
	// player would see nothing and wonder, so the start ends here, unless
	// off-screen drawing was asked for.
	if (zoxPlatformVideo::UnaskedInvisibleDriver(driver, SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
		Error("No display to show the game on: SDL found none and could only draw off screen (its \"%s\" video "
			  "driver), where nobody would see the game. Start it on a desktop, or set SDL_VIDEODRIVER=%s to run "
			  "it off screen on purpose.\n",
			driver, driver);
	}
	if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
		Printf("Drawing off screen, as SDL_VIDEODRIVER asks: no window is shown\n");
	}

	const int displays = SDL_GetNumVideoDisplays();
	m_iDisplayCount = displays > 0 ? displays : 0;
	m_bRestartPending = false;

	SetupFirstTimeResolutionSetting();

	videoSettings_s settings = ReadVideoSettings();
	const zoxPlatformVideo::windowOptions_s configured = {settings.windowed, settings.width, settings.height};
	m_iDisplayIndex = zoxPlatformVideo::ClampDisplayIndex(settings.displayMonitor, m_iDisplayCount);
	const zoxPlatformVideo::windowOptions_s commandLine =
		zoxPlatformVideo::ApplyWindowOptions(configured, m_iArgc, m_ppArgv);
	// The command line is read at the start; a restart keeps what it gave
	// unless the player has chosen that value since.
	if (!m_bWindowOptionsRead) {
		m_bWindowOptionsRead = true;
		const zoxPlatformVideo::windowHolds_s holds = zoxPlatformVideo::CommandLineHolds(configured, commandLine);
		m_bCommandLineWindowed = holds.windowed;
		m_bCommandLineSize = holds.size;
	}
	const zoxPlatformVideo::windowOptions_s options = zoxPlatformVideo::HeldWindowOptions(
		configured, commandLine, zoxPlatformVideo::windowHolds_s{m_bCommandLineWindowed, m_bCommandLineSize});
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
	WatchDisplay();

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
		KeepDriverScratchMemory();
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

void zoxPlatformAppSDL::WatchDisplay() {
	if (std::strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") != 0) {
		return;
	}
	// Once: a video restart comes back here and must not wrap its own handler.
	const XErrorHandler previous = XSetErrorHandler(&OnDisplayError);
	if (previous != &OnDisplayError) {
		s_previousErrorHandler.store(previous);
	}
	XSetIOErrorHandler(&OnDisplayIOError);
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (SDL_GetWindowWMInfo(m_pWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
		s_watchedDisplay.store(info.info.x11.display);
		XSetIOErrorExitHandler(info.info.x11.display, &OnDisplayIOErrorExit, nullptr);
	} else {
		Warning("zoxPlatformAppSDL: no handle of the window's display (%s)\n", SDL_GetError());
	}
}

void zoxPlatformAppSDL::EndWithoutDisplay() {
	CloseRedirectedStreams();
	std::_Exit(1);
}

void zoxPlatformAppSDL::Shutdown() {
	BeginShutdown();
	SDL_QuitSubSystem(SDL_INIT_TIMER);
	// Without a display there is no window left to take down.
	if (!IsDisplayLost()) {
		DestroyWindow();
	}
	Printf("Shutting down SDL\n");
	if (!IsDisplayLost()) {
		SDL_Quit();
	}
	CloseRedirectedStreams();
	std::_Exit(0);
}

void zoxPlatformAppSDL::SwapBuffers() {
	// Nothing to show on a display that has gone, and the swap would ask the
	// dead connection about the window again.
	if (m_pWindow && !IsDisplayLost()) {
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

void zoxPlatform::Register() {
	zoxPlatform::RegisterFoundation();
	zoxPlatform::cApp = &g_cSDLApp;
	// Termination signals are the application's (Main installs its handler):
	// SDL's own would turn them into an event that nobody reads during
	// start-up or while a box is up.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}
