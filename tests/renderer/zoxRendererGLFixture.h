#pragma once
// The renderer on a real OpenGL device, once per test program: a window,
// the render hardware interface, a virtual file system over a temporary base
// folder (loose files, developer mode) and the renderer started with its
// built-in textures. Tests run as the main thread; OnGameThread runs code as
// the game thread, and NextFrame runs on the main thread what it recorded.
// Skipped without a display.
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxGLTestFixture.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "zoxRenderResourceTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using rgba_t = std::array<unsigned char, 4>;

inline const rgba_t kBlack = {0, 0, 0, 255};
inline const rgba_t kRed = {255, 0, 0, 255};
inline const rgba_t kGreen = {0, 255, 0, 255};
inline const rgba_t kBlue = {0, 0, 255, 255};
inline const rgba_t kWhite = {255, 255, 255, 255};

// The test window at width x height, the rest as GLTestWindowSettings has it.
template <int Width, int Height>
void GLTestWindowOfSize(zoxPlatformApp::videoSettings_s& settings) {
	GLTestWindowSettings(settings);
	settings.width = Width;
	settings.height = Height;
}

// The pixel at (x, y) counted from the top-left corner of an area of that
// height at the window's bottom-left corner (the window itself, or a viewport).
inline rgba_t ReadPixelTopDown(int x, int y, int height) {
	rgba_t pixel = {0, 0, 0, 0};
	zoxGL::gl.ReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
	return pixel;
}

// "r,g,b", so that a wrong pixel reads plainly in a failure.
inline std::string PixelText(const rgba_t& p) {
	return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// What the drawing tests start from, whatever the test before left: drawing
// to the window, no scissor, blending, depth test or culling, the default
// program and texture unit 0.
inline void ResetRendererGLState() {
	zoxRHIState* state = zoxRHI::cState;
	state->UnBindRenderTarget();
	state->ResetViewPort();
	state->SetScissorRectState(false);
	state->SetBlend(false);
	state->SetDepth(false);
	state->SetCull(false);
	zoxRHI::cShaders->SetDefaultShaders();
	state->SetActiveTexture(0);
}

// The colour buffer cleared to opaque black.
inline void ClearToBlack() {
	zoxRHI::cState->SetClearColor(0, 0, 0, 1);
	zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_COLOR);
}

class RendererGLEnvironment : public ::testing::Environment {
public:
	using windowSettings_t = void (*)(zoxPlatformApp::videoSettings_s&);

	// The window the tests draw in; the renderer starts only when the window
	// came out at the size asked for.
	explicit RendererGLEnvironment(windowSettings_t settings = &GLTestWindowSettings) : m_settings(settings) {}

	void SetUp() override {
		zoxPlatform::cThread->SetCurrentThreadAsMainThread();
		// Mesa writes newly built programs to its disk cache on a thread of
		// its own; a short test program can end while that thread still
		// runs, and the leak checker then crashes stopping it. The renderer
		// builds every program at start-up, so the cache gains nothing here.
		::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			return;
		}
		m_pPreviousApp = zoxPlatform::cApp;
		app = new GLTestApp();
		m_imports.imports.video.readSettings = m_settings;
		m_imports.imports.video.storeSettings = nullptr;
		m_imports.Install();
		zoxPlatform::cApp = app;
		app->Init();
		zoxPlatformApp::videoSettings_s wanted;
		m_settings(wanted);
		if (!app->GLContext() || app->m_iWidth != wanted.width || app->m_iHeight != wanted.height) {
			return;
		}
		base = std::filesystem::temp_directory_path() / ("zoxRendererGL_" + std::to_string(::getpid()));
		std::error_code ignored;
		std::filesystem::remove_all(base, ignored);
		std::filesystem::create_directories(base / "gfx");
		// The device's default program comes from the project's data.
		std::filesystem::copy(std::filesystem::path(ZOX_DATA_DIR) / "progs", base / "progs",
			std::filesystem::copy_options::recursive);
		files.Init();
		zf_basepath.Force(base.string().c_str());
		developer.Force("1");
		zox::cPakFiles = &files;

		zox::cEngine = &engine;
		zoxRender::cCommands->SetGameThreadQuery(&game);
		m_previousDevice = {zoxRHI::cCtx, zoxRHI::cState, zoxRHI::cShaders};
		// The renderer's shutdown empties the built-in list for good, as it
		// does once at the game's exit; a later file's renderer needs it back.
		m_pBuiltIns = zoxGlobalTexturePtrBase::g_textureList;
		// Fonts asked for by an earlier file's tests were loaded from that
		// file's folder and device: this file's fonts load anew.
		zoxFont::ClearFonts();
		zoxRHI::Initialize();
		zoxRender::Init();
		ready = true;
	}

	void TearDown() override {
		if (ready && !shutDown) {
			zoxFont::ClearFonts();
			zoxRender::Shutdown();
		}
		if (ready) {
			zoxGlobalTexturePtrBase::g_textureList = m_pBuiltIns;
		}
		zoxRender::cCommands->SetGameThreadQuery(nullptr);
		// The programs' GL objects go while their context is still current.
		if (ready && zoxRHI::cShaders) {
			zoxRHI::cShaders->Shutdown();
		}
		// The device goes with its window: the next file's tests run without
		// one (or start their own), never on a context that is gone.
		if (ready) {
			zoxRHI::cCtx = m_previousDevice.context;
			zoxRHI::cState = m_previousDevice.state;
			zoxRHI::cShaders = m_previousDevice.shaders;
		}
		if (app) {
			app->DestroyWindow();
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			// The program's own application answers again for later files' tests.
			zoxPlatform::cApp = m_pPreviousApp;
			delete app;
			app = nullptr;
		}
		std::error_code ignored;
		std::filesystem::remove_all(base, ignored);
		// The next file's environment starts from nothing.
		ready = false;
		shutDown = false;
	}

	static inline GLTestApp* app = nullptr;
	static inline bool ready = false;
	static inline bool shutDown = false;

private:
	windowSettings_t m_settings;
	ScopedPlatformImports m_imports;
	struct device_s {
		zoxRHIContext* context = nullptr;
		zoxRHIState* state = nullptr;
		zoxRHIShaderManager* shaders = nullptr;
	} m_previousDevice;
	zoxGlobalTexturePtrBase* m_pBuiltIns = nullptr;
	zoxPlatformApp* m_pPreviousApp = nullptr;

public:
	static inline std::filesystem::path base;
	static inline zoxPakFileLocal files;
	static inline FakeGameThread game;
	static inline FakeEngine engine{game};
};

class RendererGLTest : public ::testing::Test {
protected:
	void SetUp() override {
		if (!RendererGLEnvironment::ready) {
			GTEST_SKIP() << "no display with an OpenGL 3.2 core context";
		}
		RendererGLEnvironment::app->printed.clear();
		RendererGLEnvironment::app->assertions.clear();
	}

	static GLTestApp& app() { return *RendererGLEnvironment::app; }

	// An uncompressed 32-bit TGA under the base folder; pixels RGBA, top row
	// first (TGA stores the bottom row first).
	static void WriteTGA(const std::string& name, int width, int height, const std::vector<rgba_t>& pixels) {
		std::vector<unsigned char> bytes(18, 0);
		bytes[2] = 2;
		bytes[12] = static_cast<unsigned char>(width & 0xff);
		bytes[13] = static_cast<unsigned char>(width >> 8);
		bytes[14] = static_cast<unsigned char>(height & 0xff);
		bytes[15] = static_cast<unsigned char>(height >> 8);
		bytes[16] = 32;
		for (int row = height - 1; row >= 0; --row) {
			for (int column = 0; column < width; ++column) {
				const rgba_t& p = pixels[row * width + column];
				bytes.insert(bytes.end(), {p[2], p[1], p[0], p[3]});
			}
		}
		const std::filesystem::path path = RendererGLEnvironment::base / name;
		std::filesystem::create_directories(path.parent_path());
		std::FILE* file = std::fopen(path.string().c_str(), "wb");
		ASSERT_NE(file, nullptr);
		std::fwrite(bytes.data(), 1, bytes.size(), file);
		std::fclose(file);
	}

	// A font file of the system copied into the base folder's "fonts/" under
	// the name the engine looks for.
	static void InstallFont(const char* systemPath, const char* name) {
		const std::filesystem::path fonts = RendererGLEnvironment::base / "fonts";
		std::filesystem::create_directories(fonts);
		std::filesystem::copy_file(systemPath, fonts / name, std::filesystem::copy_options::overwrite_existing);
	}

	static std::vector<rgba_t> Solid(int count, rgba_t colour) { return std::vector<rgba_t>(count, colour); }

	// What the device holds for the texture Bind chooses, row 0 first, at
	// that texture's own size. Empty when nothing is bound.
	static std::vector<rgba_t> BoundTexels(zoxTextureRenderResource& texture) {
		zoxRHI::cState->SetActiveTexture(0);
		zoxRHI::cState->ClearTextureState();
		texture.Bind();
		zoxRHITexture* device = texture.GetRHITexture();
		if (!device && zoxRender::g_cDefaultTexture.Get()) {
			device = zoxRender::g_cDefaultTexture.Get()->GetRHITexture();
		}
		GLint bound = 0;
		zoxGL::gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
		if (bound == 0 || !device || !device->Get2DTexture()) {
			return {};
		}
		const int width = device->Get2DTexture()->Width();
		const int height = device->Get2DTexture()->Height();
		std::vector<rgba_t> texels(static_cast<size_t>(width) * height);
		zoxGL::gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
		return texels;
	}

	// The checkerboard as the documentation draws it: 32 x 32 quadrants,
	// cyan at the top left and bottom right, white elsewhere.
	static std::vector<rgba_t> Checkerboard() {
		std::vector<rgba_t> texels;
		for (int row = 0; row < 64; ++row) {
			for (int column = 0; column < 64; ++column) {
				const bool top = row < 32;
				const bool left = column < 32;
				texels.push_back(top == left ? rgba_t{0, 255, 255, 255} : rgba_t{255, 255, 255, 255});
			}
		}
		return texels;
	}

	template <typename Body>
	static void OnGameThread(Body&& body) {
		std::thread thread([&] {
			RendererGLEnvironment::game.Enter();
			body();
			RendererGLEnvironment::game.Leave();
		});
		thread.join();
	}

	static void NextFrame() {
		zoxRender::FinishFrameAndSwapBuffers();
		zoxRender::cCommands->Process();
	}

	// The application's video restart around the same window.
	static void VideoRestart() {
		zoxRender::cCommands->FlushCommands();
		zoxRender::cCommands->ClearCommands();
		zoxRHI::cState->ForcePipelineSync();
		zoxRHI::cState->Flush();
		zoxRHI::cState->SwapBuffers();
		zoxRenderResource::ReleaseAll();
		if (zoxRHI::cShaders) {
			zoxRHI::cShaders->Shutdown();
		}
		zoxRHI::cCtx->Shutdown();
		zoxRHI::Initialize();
		zoxRender::Restart();
	}
};

// The drawing tests' fixture: each test starts from the reset device state
// (ResetRendererGLState); PrepareDrawing adds what a program's tests share.
class RendererGLDrawingTest : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		ResetRendererGLState();
		PrepareDrawing();
	}

	virtual void PrepareDrawing() {}
};
