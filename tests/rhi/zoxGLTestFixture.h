#pragma once
// A real window with an OpenGL 3.2 core context for the device's tests (run
// under Xvfb; skipped without a display). The virtual file system reads loose
// files from a temporary base folder holding a copy of the data's "progs/",
// so the shader manager finds its default program, and tests may add or
// rewrite shader files there (WriteDataFile, LoadTestProgram). The application records what is
// printed, answers every assertion box with "Continue" (keeping the
// condition) and fakes the user configuration: whether it exists and which
// configuration scripts were run.
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "platform/sdl/zoxPlatformAppSDL.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "support/PinGraphicsLibraries.h"
#include "support/ScopedPlatformImports.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/zoxRHI.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <unistd.h>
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
	void Init() override {
		zoxPlatformAppSDL::Init();
		PinGraphicsLibraries();
	}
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
		SetUpDataFolder();
		s_pApp = new GLTestApp();
		s_pImports = new ScopedPlatformImports();
		s_pImports->imports.video.readSettings = &GLTestWindowSettings;
		s_pImports->imports.video.storeSettings = nullptr;
		s_pImports->Install();
		s_pPrevious = zoxPlatform::cApp;
		s_previousDevice = {zoxRHI::cCtx, zoxRHI::cState, zoxRHI::cShaders};
		zoxPlatform::cApp = s_pApp;
		s_pApp->Init();
	}

	static void TearDownTestSuite() {
		if (!s_pApp) {
			TearDownDataFolder();
			return;
		}
		// The programs' GL objects go while their context is still current.
		if (zoxRHI::cShaders && s_pApp->GLContext()) {
			zoxRHI::cShaders->Shutdown();
		}
		// The suites after this one run on the device they had before, never
		// on this window's, which is gone.
		zoxRHI::cCtx = s_previousDevice.context;
		zoxRHI::cState = s_previousDevice.state;
		zoxRHI::cShaders = s_previousDevice.shaders;
		s_pApp->DestroyWindow();
		zoxPlatform::cApp = s_pPrevious;
		delete s_pImports;
		s_pImports = nullptr;
		delete s_pApp;
		s_pApp = nullptr;
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		TearDownDataFolder();
	}

	// The data folder: progs/ copied from the project's data, loose files on.
	static void SetUpDataFolder() {
		s_dataFolder = std::filesystem::temp_directory_path() / ("zoxGLTest_" + std::to_string(::getpid()));
		std::error_code ignored;
		std::filesystem::remove_all(s_dataFolder, ignored);
		std::filesystem::create_directories(s_dataFolder);
		std::filesystem::copy(std::filesystem::path(ZOX_DATA_DIR) / "progs", s_dataFolder / "progs",
			std::filesystem::copy_options::recursive);
		s_pPreviousFiles = zox::cPakFiles;
		s_pFiles = &s_files;
		s_pFiles->Init();
		zf_basepath.Set(s_dataFolder.string().c_str(), false);
		developer.Force("1");
		zox::cPakFiles = s_pFiles;
	}

	static void TearDownDataFolder() {
		zox::cPakFiles = s_pPreviousFiles;
		if (s_pFiles) {
			s_pFiles->Shutdown();
			s_pFiles = nullptr;
		}
		developer.Force("0");
		std::error_code ignored;
		std::filesystem::remove_all(s_dataFolder, ignored);
	}

	// Writes (or rewrites) a file of the data folder.
	static void WriteDataFile(const std::string& name, const std::string& text) {
		const std::filesystem::path path = s_dataFolder / name;
		std::filesystem::create_directories(path.parent_path());
		std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
	}

	// A program of the shader manager from text in the shader-file
	// conventions (both stages, attrib0..15, outFragment0..3), bound.
	static zoxRHIShader* LoadTestProgram(const std::string& name, const std::string& text) {
		WriteDataFile(name + ".shader", text);
		zoxRHIShader* program = zoxRHI::cShaders->LoadShaderProgram(name.c_str());
		if (program) {
			program->Bind();
		}
		return program;
	}

	void SetUp() override {
		if (!s_pApp || !s_pApp->GLContext()) {
			GTEST_SKIP() << "no display with an OpenGL 3.2 core context";
		}
		app().userConfigExists = true;
		// As at a video restart: the programs of the previous test go first.
		if (zoxRHI::cShaders && zoxRHI::cCtx && zoxRHI::cCtx->IsInitialized()) {
			zoxRHI::cShaders->Shutdown();
		}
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
	static inline zoxPakFileLocal s_files;
	static inline zoxPakFileLocal* s_pFiles = nullptr;
	static inline zoxPakFile* s_pPreviousFiles = nullptr;
	static inline std::filesystem::path s_dataFolder;
	static inline zoxPlatformApp* s_pPrevious = nullptr;
	static inline ScopedPlatformImports* s_pImports = nullptr;
	struct device_s {
		zoxRHIContext* context;
		zoxRHIState* state;
		zoxRHIShaderManager* shaders;
	};
	static inline device_s s_previousDevice = {nullptr, nullptr, nullptr};
};
