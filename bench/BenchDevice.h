#pragma once
// The window, the OpenGL device and the renderer the frame benchmarks draw
// with. A process has one window and one device, so the first benchmark
// that asks opens them at the size it asks for and the others share them
// (a benchmark asking for another size gets the window resized); they are
// taken down, and the program's application and file system put
// back, when the program ends. The renderer reads its data from a folder of
// the temporary folder (the device's programs, and what a benchmark copies
// in) that goes with the device. Without a display with an OpenGL 3.2 core
// context the device is not ready, and the benchmarks skip.
#include "ScopedFolder.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "platform/sdl/zoxPlatformAppSDL.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "support/PinGraphicsLibraries.h"
#include "support/ScopedPlatformImports.h"

#include <SDL.h>

#include <cstdlib>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

class benchDevice_t {
public:
	// The device, opened at width x height when none is open yet.
	// The device, opened at width x height when none is open yet, or its
	// window brought to that size when an earlier benchmark opened it at
	// another (the device, and what benchmarks made on it, stay).
	static benchDevice_t& Open(int width, int height) {
		std::unique_ptr<benchDevice_t>& device = Held();
		if (!device) {
			device.reset(new benchDevice_t(width, height));
			// Taken down before the statics the device made on the way (the
			// OpenGL state among them): exit runs this before their
			// destructors, as it was registered after they were built.
			std::atexit([] { Held().reset(); });
		} else if (device->m_bReady && !device->ReadyAt(width, height)) {
			device->Resize(width, height);
		}
		return *device;
	}

	~benchDevice_t() {
		if (m_bReady) {
			zoxRender::Shutdown();
			if (zoxRHI::cShaders) {
				zoxRHI::cShaders->Shutdown();
			}
		}
		if (m_app.GLContext()) {
			m_app.DestroyWindow();
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		}
		if (m_bFiles) {
			zox::cPakFiles = m_pPreviousFiles;
			m_files.Shutdown();
		}
		if (m_pPreviousApp) {
			zoxPlatform::cApp = m_pPreviousApp;
		}
	}

	benchDevice_t(const benchDevice_t&) = delete;
	benchDevice_t& operator=(const benchDevice_t&) = delete;

	bool Ready() const { return m_bReady; }
	// Ready, with the window at this size (it was opened at another when an
	// earlier benchmark asked first).
	bool ReadyAt(int width, int height) const {
		return m_bReady && m_app.m_iWidth == width && m_app.m_iHeight == height;
	}
	// The data folder, where benchmarks put the files they need.
	const std::filesystem::path& Folder() const { return m_folder.Path(); }
	// Copies a file of the system into the data folder as name.
	void AddFile(const std::filesystem::path& from, const std::filesystem::path& name) const {
		std::error_code ignored;
		std::filesystem::create_directories((Folder() / name).parent_path(), ignored);
		std::filesystem::copy_file(from, Folder() / name, std::filesystem::copy_options::overwrite_existing, ignored);
	}

private:
	// The window at the new size once the display has drawable pixels for
	// it; the device's own size follows the application's.
	void Resize(int width, int height) {
		SDL_Window* window = static_cast<SDL_Window*>(m_app.Window());
		if (!window) {
			return;
		}
		SDL_SetWindowSize(window, width, height);
		for (int tries = 0; tries < 200; ++tries) {
			SDL_PumpEvents();
			int w = 0;
			int h = 0;
			SDL_GL_GetDrawableSize(window, &w, &h);
			if (w == width && h == height) {
				s_width = width;
				s_height = height;
				m_app.m_iWidth = width;
				m_app.m_iHeight = height;
				zoxRHI::cState->UnBindRenderTarget();
				return;
			}
			SDL_Delay(5);
		}
	}

	static std::unique_ptr<benchDevice_t>& Held() {
		static std::unique_ptr<benchDevice_t> device;
		return device;
	}

	class app_t : public zoxPlatformAppSDL {
	public:
		void LowLevelPrint(const char*) override {}
		int ShowMessageBox(const msgBoxData_s&) override { return 1; }
		bool UserConfigExists(const char*) override { return true; }
		bool ReadConfigFile(const char*) override { return true; }
		void Init() override {
			zoxPlatformAppSDL::Init();
			PinGraphicsLibraries();
		}
	};

	// The window's settings: the size asked for, windowed, no vertical sync.
	static inline int s_width = 0;
	static inline int s_height = 0;
	static void WindowSettings(zoxPlatformApp::videoSettings_s& settings) {
		settings = {};
		settings.width = s_width;
		settings.height = s_height;
		settings.windowed = true;
		settings.vsync = 0;
	}

	benchDevice_t(int width, int height)
		: m_folder(std::filesystem::temp_directory_path() / ("zoxBenchDevice_" + std::to_string(::getpid()))) {
		s_width = width;
		s_height = height;
		zoxPlatform::cThread->SetCurrentThreadAsMainThread();
		// Without a display the device draws off screen, asked for outright:
		// the application refuses the off-screen driver SDL falls back to unasked.
		if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
		}
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			return;
		}
		std::error_code ignored;
		std::filesystem::copy(std::filesystem::path(ZOX_DATA_DIR) / "progs", Folder() / "progs",
			std::filesystem::copy_options::recursive, ignored);
		m_imports.imports.video.readSettings = &WindowSettings;
		m_imports.imports.video.storeSettings = nullptr;
		m_imports.Install();
		m_pPreviousApp = zoxPlatform::cApp;
		m_pPreviousFiles = zox::cPakFiles;
		zoxPlatform::cApp = &m_app;
		m_app.Init();
		if (!m_app.GLContext()) {
			return;
		}
		m_files.Init();
		m_bFiles = true;
		zf_basepath.Force(Folder().string().c_str());
		developer.Force("1");
		zox::cPakFiles = &m_files;
		zoxRHI::Initialize();
		zoxRender::Init();
		m_bReady = true;
	}

	// Declared first, so the folder goes last.
	scopedFolder_t m_folder;
	// The program's record with this window's settings; the program's comes back last.
	ScopedPlatformImports m_imports;
	app_t m_app;
	zoxPakFileLocal m_files;
	bool m_bReady = false;
	bool m_bFiles = false;
	zoxPlatformApp* m_pPreviousApp = nullptr;
	zoxPakFile* m_pPreviousFiles = nullptr;
};
