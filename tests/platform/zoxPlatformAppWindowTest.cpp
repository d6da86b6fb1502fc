// The SDL application's window side on a real (virtual) display: a 640x480
// window with an OpenGL 3.2 core context, presenting, the video restart and
// the first start's settings. Runs under Xvfb (the Makefile provides one);
// without any display the tests are skipped.
#include "framework/zoxArray.h"
#include "platform/sdl/zoxPlatformAppSDL.h"
#include "support/ScopedPlatformImports.h"

#include <gtest/gtest.h>

#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the one global application object, g_cSDLApp, against a live SDL video subsystem. The
// fixture hands it four plain functions as its video imports: settings are read from and stored
// into s_windowSettings, and the two graphics callbacks append what they saw to s_restartSteps, so
// a test judges the application by these two globals as well as by its own queries. SetUp has to
// fill the settings and install the imports before a test calls Init. TearDown destroys the window
// first and then leaves the video subsystem.
zoxPlatformApp::videoSettings_s s_windowSettings;
std::vector<std::string> s_restartSteps;

void ReadWindowSettings(zoxPlatformApp::videoSettings_s& settings) {
	settings = s_windowSettings;
}

void StoreWindowSettings(const zoxPlatformApp::videoSettings_s& settings) {
	s_windowSettings = settings;
}

// Asks the application at the moment of the call, so a string recorded inside a callback shows
// whether the window and context were there while that callback ran.
std::string WindowState() {
	const bool window = g_cSDLApp.Window() != nullptr;
	const bool context = g_cSDLApp.GLContext() != nullptr;
	return std::string(window ? "window" : "no window") + (context ? " with context" : "");
}

void ReleaseGraphics() {
	s_restartSteps.push_back("release: " + WindowState());
}

void RestartGraphics() {
	s_restartSteps.push_back("restart: " + WindowState());
}

// The cast checks nothing: Function must be the pointer type that belongs to the name, and a
// context must be current when the result is called.
template <typename Function>
Function GL(const char* name) {
	return reinterpret_cast<Function>(g_cSDLApp.GetGraphicsProcAddress(name));
}

// Clears the back buffer to a colour and reads the middle pixel back.
std::vector<unsigned char> ClearAndRead(float red, float green, float blue) {
	GL<PFNGLCLEARCOLORPROC>("glClearColor")(red, green, blue, 1.0f);
	GL<PFNGLCLEARPROC>("glClear")(GL_COLOR_BUFFER_BIT);
	std::vector<unsigned char> pixel(4, 0);
	// Column 320 and row 240 are the middle at 640x480. The read has to come before SwapBuffers,
	// because a swap leaves the back buffer's content undefined.
	GL<PFNGLREADPIXELSPROC>("glReadPixels")(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
	return pixel;
}

class PlatformAppWindow : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxAppWindowXXXXXX";
		// mkdtemp writes the real name over the six X in place, so the pattern must be a writable
		// array and is read back afterwards.
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		// Moves the user's data folder under the temporary root; userFolder below is the path the
		// application is expected to build from it.
		setenv("XDG_DATA_HOME", root.c_str(), 1);
		userFolder = root / "Quorrin Studios" / "Morvaneth";
		fs::create_directories(userFolder);
		// A later start: the settings below are the user's.
		std::ofstream(userFolder / "zoxengine.cfg") << "\n";

		// These globals outlive a test, so both are reset here; otherwise one test's stored
		// settings or restart steps would show up in the next.
		s_windowSettings = {};
		s_windowSettings.width = 640;
		s_windowSettings.height = 480;
		s_windowSettings.windowed = true;
		s_restartSteps.clear();
		// Positional: read, store, release, restart, in the order of the struct's members.
		m_imports.imports.video = {&ReadWindowSettings, &StoreWindowSettings, &ReleaseGraphics, &RestartGraphics};
		m_imports.Install();
		// Without a display the window is drawn off screen, asked for outright:
		// the application refuses the off-screen driver SDL falls back to unasked.
		if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
			// The last argument 0 keeps a driver that the caller has already chosen in the
			// environment.
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
		}
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			// A skip in SetUp leaves out the test's body, but TearDown still runs, so the cleanup
			// must cope with a window that was not made.
			GTEST_SKIP() << "no display: " << SDL_GetError();
		}
	}

	void TearDown() override {
		// g_cSDLApp is shared by the tests, so the window must go here, while SDL's video side is
		// still up.
		g_cSDLApp.DestroyWindow();
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}

	fs::path root;
	fs::path userFolder;
	ScopedPlatformImports m_imports;
};

TEST_F(PlatformAppWindow, Opens640x480WindowWithACoreContextAndPresents) {
	g_cSDLApp.Init();
	SDL_Window* window = static_cast<SDL_Window*>(g_cSDLApp.Window());
	ASSERT_NE(window, nullptr);
	int width = 0;
	int height = 0;
	SDL_GetWindowSize(window, &width, &height);
	EXPECT_EQ(width, 640);
	EXPECT_EQ(height, 480);
	const uint32_t flags = g_cSDLApp.GetWindowFlags();
	EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
	EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
	EXPECT_FLOAT_EQ(g_cSDLApp.m_fAspect, 640.0f / 480.0f);
	// One divided by 307200 pixels.
	EXPECT_FLOAT_EQ(g_cSDLApp.m_fInvPixelCount, 1.0f / (640.0f * 480.0f));
	// rfind from position 0 can match at the very start alone, so 0 means the title begins with
	// this text; the date after it is left open.
	EXPECT_EQ(std::string(g_cSDLApp.GetWindowTitle()).rfind("Morvaneth - Version Date: ", 0), 0u);

	ASSERT_NE(g_cSDLApp.GLContext(), nullptr);
	GLint major = 0;
	GLint minor = 0;
	GLint profile = 0;
	GL<PFNGLGETINTEGERVPROC>("glGetIntegerv")(GL_MAJOR_VERSION, &major);
	GL<PFNGLGETINTEGERVPROC>("glGetIntegerv")(GL_MINOR_VERSION, &minor);
	GL<PFNGLGETINTEGERVPROC>("glGetIntegerv")(GL_CONTEXT_PROFILE_MASK, &profile);
	// Puts the version into one number, so 3.2 gives 32 and 4.6 gives 46; a driver may answer with
	// a newer version than the one asked for.
	EXPECT_GE(major * 10 + minor, 32) << major << "." << minor;
	EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

	EXPECT_EQ(ClearAndRead(1.0f, 0.0f, 0.0f), (std::vector<unsigned char>{255, 0, 0, 255}));
	g_cSDLApp.SwapBuffers();

	EXPECT_NE(g_cSDLApp.GetDisplayName(0), nullptr);
	// Valid indices run from 0 to the count less one; the count itself and -1 must both give null.
	EXPECT_EQ(g_cSDLApp.GetDisplayName(g_cSDLApp.m_iDisplayCount), nullptr);
	EXPECT_EQ(g_cSDLApp.GetDisplayName(-1), nullptr);

	zoxArray<zoxPlatformApp::videoDisplayInfo_s> modes;
	g_cSDLApp.GetAvailableDisplayModes(modes);
	bool configuredListed = false;
	for (uint32_t i = 0; i < modes.Length(); ++i) {
		configuredListed |= modes[i].width == 640 && modes[i].height == 480 && modes[i].refresh == 60;
	}
	EXPECT_TRUE(configuredListed) << "the configured mode is merged into the list";
}

TEST_F(PlatformAppWindow, ASwapIntervalOutOfRangeTurnsVSyncOff) {
	g_cSDLApp.Init();
	// The setting starts at 2 as well, so the 0 expected below can come only from the application
	// storing it through StoreWindowSettings.
	s_windowSettings.vsync = 2;
	g_cSDLApp.SetVSync(2);
	EXPECT_EQ(s_windowSettings.vsync, 0);
	EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
}

TEST_F(PlatformAppWindow, AVideoRestartMakesTheWindowAndContextAgainAtTheNextCheck) {
	g_cSDLApp.Init();
	g_cSDLApp.CheckVideoRestart();
	EXPECT_TRUE(s_restartSteps.empty()) << "nothing happens without a request";

	g_cSDLApp.Restart();
	EXPECT_TRUE(g_cSDLApp.IsRestartPending());
	EXPECT_TRUE(s_restartSteps.empty()) << "the request waits for the frame loop";
	g_cSDLApp.CheckVideoRestart();
	EXPECT_FALSE(g_cSDLApp.IsRestartPending());
	// Both steps see a window with a context: the release runs before the old pair is destroyed,
	// the restart after the new pair is made.
	EXPECT_EQ(s_restartSteps,
		(std::vector<std::string>{"release: window with context", "restart: window with context"}));

	SDL_Window* window = static_cast<SDL_Window*>(g_cSDLApp.Window());
	ASSERT_NE(window, nullptr);
	int width = 0;
	int height = 0;
	SDL_GetWindowSize(window, &width, &height);
	EXPECT_EQ(width, 640);
	EXPECT_EQ(height, 480);
	EXPECT_EQ(ClearAndRead(0.0f, 1.0f, 0.0f), (std::vector<unsigned char>{0, 255, 0, 255}))
		<< "the new context draws";
	g_cSDLApp.SwapBuffers();

	// TearDown calls this once more, so destroying must also work when nothing is left.
	g_cSDLApp.DestroyWindow();
	EXPECT_EQ(g_cSDLApp.Window(), nullptr);
	EXPECT_EQ(g_cSDLApp.GLContext(), nullptr);
}

TEST_F(PlatformAppWindow, AFirstStartTakesTheDesktopModeOfTheFirstDisplay) {
	// Without this file the application takes the start for the first one.
	fs::remove(userFolder / "zoxengine.cfg");
	// Any value but 0 will do, so that the 0 checked below must have been written by Init.
	s_windowSettings.displayMonitor = 3;
	SDL_DisplayMode desktop;
	ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
	g_cSDLApp.Init();
	EXPECT_EQ(s_windowSettings.width, desktop.w);
	EXPECT_EQ(s_windowSettings.height, desktop.h);
	EXPECT_EQ(s_windowSettings.refresh, desktop.refresh_rate > 0 ? desktop.refresh_rate : 60)
		<< "a display without a known rate keeps 60";
	EXPECT_EQ(s_windowSettings.displayMonitor, 0);
	if (SDL_GetNumVideoDisplays() >= 2) {
		EXPECT_TRUE(s_windowSettings.windowed) << "two displays: windowed and borderless";
		EXPECT_TRUE(s_windowSettings.borderless);
	} else {
		EXPECT_FALSE(s_windowSettings.borderless) << "one display leaves the border";
	}
}

TEST_F(PlatformAppWindow, TheBaseDirectoryIsTheProgramsFolder) {
	const fs::path program = fs::read_symlink("/proc/self/exe");
	const char* base = g_cSDLApp.GetBaseDirectory();
	ASSERT_NE(base, nullptr);
	// Joining an empty name adds the closing slash: /a/b/prog becomes /a/b/, the form in which the
	// base directory is given.
	EXPECT_EQ(fs::path(base).lexically_normal(), (program.parent_path() / "").lexically_normal());
	EXPECT_EQ(std::string(g_cSDLApp.GetUserAppDirectory("Quorrin Studios", "Morvaneth").c_str()),
		userFolder.string() + "/");
}

}
