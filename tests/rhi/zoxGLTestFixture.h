#pragma once
// A real window with an OpenGL 3.2 core context for the device's tests (run
// under Xvfb; skipped without a display). The application records what is
// printed, answers every assertion box with "Continue" (keeping the
// condition) and fakes the user configuration: whether it exists and which
// configuration scripts were run.
#include "platform/sdl/zoxPlatformAppSDL.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/zoxRHI.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

class GLTestApp : public zoxPlatformAppSDL {
public:
	std::string printed;
	std::vector<std::string> assertions;
	std::vector<std::string> configsRead;
	bool userConfigExists = true;

	void LowLevelPrint(const char* text) override { printed += text; }
	int ShowMessageBox(const msgBoxData_s& box) override {
		const std::string message = box.message ? box.message : "";
		const std::string marker = "Condition: ";
		const size_t start = message.find(marker);
		if (start != std::string::npos) {
			const size_t begin = start + marker.size();
			assertions.push_back(message.substr(begin, message.find('\n', begin) - begin));
		}
		return 1; // "Continue"
	}
	bool UserConfigExists(const char* name) override { return userConfigExists; }
	bool ReadConfigFile(const char* name) override {
		configsRead.emplace_back(name);
		return true;
	}
};

inline void GLTestWindowSettings(zoxPlatformApp::videoSettings_s& settings) {
	settings = {};
	settings.width = 128;
	settings.height = 128;
	settings.windowed = true;
	settings.vsync = 0;
}

// Opens the window once for the test program and starts the device before
// each test (a reset device for every test).
class GLTest : public ::testing::Test {
protected:
	static constexpr int WIDTH = 128;
	static constexpr int HEIGHT = 128;

	static void SetUpTestSuite() {
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			return;
		}
		s_pApp = new GLTestApp();
		zoxPlatformApp::SetVideoSettingsHooks(&GLTestWindowSettings, nullptr);
		s_pPrevious = zoxPlatform::cApp;
		zoxPlatform::cApp = s_pApp;
		s_pApp->Init();
	}

	static void TearDownTestSuite() {
		if (!s_pApp) {
			return;
		}
		s_pApp->DestroyWindow();
		zoxPlatform::cApp = s_pPrevious;
		zoxPlatformApp::SetVideoSettingsHooks(nullptr, nullptr);
		delete s_pApp;
		s_pApp = nullptr;
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}

	void SetUp() override {
		if (!s_pApp || !s_pApp->GLContext()) {
			GTEST_SKIP() << "no display with an OpenGL 3.2 core context";
		}
		app().userConfigExists = true;
		zoxRHI::Initialize();
		app().printed.clear();
		app().assertions.clear();
		app().configsRead.clear();
		ASSERT_NE(zoxRHI::cState, nullptr);
	}

	static GLTestApp& app() { return *s_pApp; }
	static zoxRHIStateGL& state() { return *static_cast<zoxRHIStateGL*>(zoxRHI::cState); }
	static const zoxGLFunctions_s& gl() { return zoxGL::gl; }

	static int DebugFigure(const char* name) {
		int value = -1;
		state().GetDebugInfo().GetInt(name, value, -1);
		return value;
	}

	static GLint Integer(GLenum name) {
		GLint value = 0;
		gl().GetIntegerv(name, &value);
		return value;
	}

	static std::array<unsigned char, 4> Pixel(int x, int y) {
		std::array<unsigned char, 4> pixel = {0, 0, 0, 0};
		gl().ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
		return pixel;
	}

	static inline GLTestApp* s_pApp = nullptr;
	static inline zoxPlatformApp* s_pPrevious = nullptr;
};
