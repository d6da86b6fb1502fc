// A frame with the console open over a full page of output and the
// statistics group "engine" shown, against a blank frame (start, clear, end,
// present), both on a real OpenGL device in a 640 x 480 window. The blank
// frame runs first; the console frame reports time_vs_blank, its time per
// frame over the blank frame's in the same run, and both report their draw
// calls and heap allocations per frame. Needs a display (make bench under
// xvfb-run); without one the benchmarks are skipped.
#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxStatManager.h"
#include "platform/sdl/zoxPlatformAppSDL.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "support/PinGraphicsLibraries.h"
#include "support/ScopedPlatformImports.h"

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

// Every heap allocation of the program through operator new is counted, so
// that a frame's allocations show.
namespace {
std::atomic<uint64_t> s_allocations{0};
}

void* operator new(std::size_t size) {
	s_allocations.fetch_add(1, std::memory_order_relaxed);
	if (void* block = std::malloc(size != 0 ? size : 1)) {
		return block;
	}
	throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
	std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
	std::free(block);
}

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

class benchApp_t : public zoxPlatformAppSDL {
public:
	void LowLevelPrint(const char* text) override {}
	int ShowMessageBox(const msgBoxData_s& box) override { return 1; }
	bool UserConfigExists(const char* name) override { return true; }
	bool ReadConfigFile(const char* name) override { return true; }
	void Init() override {
		zoxPlatformAppSDL::Init();
		PinGraphicsLibraries();
	}
};

void WindowSettings(zoxPlatformApp::videoSettings_s& settings) {
	settings = {};
	settings.width = WIDTH;
	settings.height = HEIGHT;
	settings.windowed = true;
	settings.vsync = 0;
}

// The window, the device and the renderer over a data folder of the
// temporary folder (the device's programs and the console's font), made once
// and taken down when the program ends.
class device_t {
public:
	device_t() {
		zoxPlatform::cThread->SetCurrentThreadAsMainThread();
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
			return;
		}
		m_folder = std::filesystem::temp_directory_path() / ("zoxOverlayFrameBench_" + std::to_string(::getpid()));
		std::error_code ignored;
		std::filesystem::create_directories(m_folder / "fonts", ignored);
		std::filesystem::copy(std::filesystem::path(ZOX_DATA_DIR) / "progs", m_folder / "progs",
			std::filesystem::copy_options::recursive, ignored);
		std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
			m_folder / "fonts" / "FreeUniversal-Regular.ttf", ignored);

		m_imports.imports.video.readSettings = &WindowSettings;
		m_imports.imports.video.storeSettings = nullptr;
		m_imports.Install();
		m_pPreviousApp = zoxPlatform::cApp;
		m_pPreviousFiles = zox::cPakFiles;
		zoxPlatform::cApp = &m_app;
		m_app.Init();
		if (!m_app.GLContext() || m_app.m_iWidth != WIDTH || m_app.m_iHeight != HEIGHT) {
			return;
		}
		m_files.Init();
		m_bFiles = true;
		zf_basepath.Force(m_folder.string().c_str());
		developer.Force("1");
		zox::cPakFiles = &m_files;
		zoxRHI::Initialize();
		zoxRender::Init();

		// The console open over a full page of output, and the engine's statistics.
		zox::cConsole->Init();
		inputEvent_s open{};
		open.type = inputEvent_s::KEY_DOWN;
		open.data1 = zoxConsole::KEY_BACKQUOTE;
		zox::cConsole->ProcessInput(&open);
		for (int line = 0; line < 64; ++line) {
			char text[96];
			std::snprintf(text, sizeof(text), "line %d: loaded defs/enemies%d.txt (%d definitions)", line, line,
				line * 7 % 50);
			zox::cConsole->Print(line % 3 == 0 ? zoxColor::yellow : zoxColor::white, text);
		}
		zoxStatManager::StatCommand(2, "engine");
		m_bReady = zox::cConsole->IsShown();
	}

	~device_t() {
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
		std::error_code ignored;
		std::filesystem::remove_all(m_folder, ignored);
	}

	bool Ready() const { return m_bReady; }

private:
	// The program's record with this window's settings; the program's comes back last.
	ScopedPlatformImports m_imports;
	benchApp_t m_app;
	zoxPakFileLocal m_files;
	std::filesystem::path m_folder;
	bool m_bReady = false;
	bool m_bFiles = false;
	zoxPlatformApp* m_pPreviousApp = nullptr;
	zoxPakFile* m_pPreviousFiles = nullptr;
};

device_t* Device() {
	static std::unique_ptr<device_t> device = std::make_unique<device_t>();
	return device.get();
}

uint64_t s_drawCalls = 0;

// Times the main thread gave up the processor of its own accord: each is a
// wait, mostly on the driver's rasterising threads.
uint64_t MainThreadWaits() {
	rusage usage{};
	getrusage(RUSAGE_THREAD, &usage);
	return static_cast<uint64_t>(usage.ru_nvcsw);
}

// One frame as the engine's frame passes draw it, then presented.
void Frame(bool consoleAndStats) {
	zoxRHIState* state = zoxRHI::cState;
	state->StartFrame();
	state->ClearBuffer(zoxRHIState::BUFFER_ALL);
	zoxRenderUtils::ClearStatTexts();
	if (consoleAndStats) {
		zox::cConsole->Draw();
		zoxStatManager::DrawAllStats();
	}
	zoxRenderUtils::ProcessStatsText();
	state->EndFrame();
	s_drawCalls += static_cast<uint64_t>(static_cast<zoxRHIStateGL*>(state)->DrawCallsThisFrame());
	zoxRender::FinishFrameAndSwapBuffers();
}

double s_blankSeconds = 0.0;

void RunFrames(benchmark::State& state, bool consoleAndStats) {
	if (!Device()->Ready()) {
		state.SkipWithError("no display with an OpenGL 3.2 core context");
		return;
	}
	// Warm: fonts rasterised, buffers and texts grown to what a frame needs.
	for (int i = 0; i < 20; ++i) {
		Frame(consoleAndStats);
	}
	const uint64_t drawsBefore = s_drawCalls;
	const uint64_t allocationsBefore = s_allocations.load();
	const uint64_t waitsBefore = MainThreadWaits();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		Frame(consoleAndStats);
	}
	const double frames = static_cast<double>(state.iterations());
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
	state.counters["draws_per_frame"] = static_cast<double>(s_drawCalls - drawsBefore) / frames;
	state.counters["waits_per_frame"] = static_cast<double>(MainThreadWaits() - waitsBefore) / frames;
	state.counters["allocations_per_frame"] = static_cast<double>(s_allocations.load() - allocationsBefore) / frames;
	state.counters["frames_per_second"] = 1.0 / seconds;
	if (!consoleAndStats) {
		s_blankSeconds = seconds;
	} else if (s_blankSeconds > 0.0) {
		state.counters["time_vs_blank"] = seconds / s_blankSeconds;
	}
}

void BM_Frame_Blank(benchmark::State& state) {
	RunFrames(state, false);
}
BENCHMARK(BM_Frame_Blank)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_Frame_ConsoleAndStats(benchmark::State& state) {
	RunFrames(state, true);
}
BENCHMARK(BM_Frame_ConsoleAndStats)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}

// The GUI: a window of 50 checkboxes drawn by the UI layer through its
// driver, against the same number of filled rectangles appended to the
// batched vertices and drawn at once. The GUI frame runs three ways: drawn
// at once on the main thread, and the engine's way (recorded on a game
// thread, run by the main thread) with the driver's batching off and on.
// Each reports its draw calls per frame and time_vs_direct.
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderCommandList.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/checkbox.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIDriver.h"

#include <functional>
#include <semaphore>
#include <thread>

namespace {

constexpr int GUI_WIDGETS = 50;

bool GuiReady() {
	static bool ready = [] {
		if (!Device()->Ready()) {
			return false;
		}
		std::error_code ignored;
		const std::filesystem::path base(zf_basepath.GetString().c_str());
		std::filesystem::copy_file("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf", base / "fonts" / "Vera.ttf",
			ignored);
		if (!zoxUI::Init()) {
			return false;
		}
		ag_window* win = AG_WindowNew(0);
		ag_box* box = AG_BoxNewVert(win, AG_BOX_EXPAND);
		for (int i = 0; i < GUI_WIDGETS; ++i) {
			AG_CheckboxNewS(box, 0, "Option");
		}
		AG_WindowSetGeometryRect(win, AG_Rect{0, 0, WIDTH, HEIGHT}, 1);
		AG_WindowShow(win);
		zoxUI::Tick();
		return true;
	}();
	return ready;
}

// The game thread of the engine's frame: runs one piece of recording at a
// time while the main thread waits.
class recordingThread_t {
public:
	recordingThread_t() : m_thread([this] { Loop(); }) {}
	~recordingThread_t() {
		m_work = nullptr;
		m_go.release();
		m_thread.join();
	}
	void Run(const std::function<void()>& work) {
		m_work = &work;
		m_go.release();
		m_done.acquire();
	}

private:
	void Loop() {
		for (;;) {
			m_go.acquire();
			if (m_work == nullptr) {
				return;
			}
			(*m_work)();
			m_done.release();
		}
	}
	const std::function<void()>* m_work = nullptr;
	std::binary_semaphore m_go{0};
	std::binary_semaphore m_done{0};
	std::thread m_thread;
};

recordingThread_t& GameThread() {
	static recordingThread_t thread;
	return thread;
}

enum guiWay_e { GUI_DIRECT, GUI_AT_ONCE, GUI_RECORDED_UNBATCHED, GUI_RECORDED };

double s_directSeconds = 0.0;

void GuiFrame(guiWay_e way) {
	zoxRHIState* state = zoxRHI::cState;
	if (way == GUI_RECORDED || way == GUI_RECORDED_UNBATCHED) {
		// Recorded in this pass, run by the main thread in the next, as the
		// engine's frame loop does.
		static const std::function<void()> record = [] {
			zoxUI::Tick();
			zoxUI::Draw();
		};
		GameThread().Run(record);
		zoxRender::FinishFrameAndSwapBuffers();
		state->StartFrame();
		state->ClearBuffer(zoxRHIState::BUFFER_ALL);
		zoxRender::cCommands->Process();
		state->EndFrame();
		s_drawCalls += static_cast<uint64_t>(static_cast<zoxRHIStateGL*>(state)->DrawCallsThisFrame());
		return;
	}
	state->StartFrame();
	state->ClearBuffer(zoxRHIState::BUFFER_ALL);
	if (way == GUI_AT_ONCE) {
		zoxUI::Tick();
		zoxUI::Draw();
	} else {
		zoxRHI::cShaders->SetDefaultShaders();
		zoxRenderUtils::SetOrtho();
		zoxRender::g_cWhiteTexture.Get()->Bind();
		for (int i = 0; i < GUI_WIDGETS; ++i) {
			zoxRender::cVertexBatch->AddQuad(4.0f, 4.0f + i * 9.0f, 12.0f, 8.0f, zoxColor(200, 200, 200, 255));
		}
		zoxRender::cVertexBatch->DrawElements();
	}
	state->EndFrame();
	s_drawCalls += static_cast<uint64_t>(static_cast<zoxRHIStateGL*>(state)->DrawCallsThisFrame());
	zoxRender::FinishFrameAndSwapBuffers();
}

void RunGuiFrames(benchmark::State& state, guiWay_e way) {
	if (!GuiReady()) {
		state.SkipWithError("no display with an OpenGL 3.2 core context, or the GUI did not start");
		return;
	}
	zoxUIDriver::SetBatching(way != GUI_RECORDED_UNBATCHED);
	for (int i = 0; i < 20; ++i) {
		GuiFrame(way);
	}
	const uint64_t drawsBefore = s_drawCalls;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		GuiFrame(way);
	}
	const double frames = static_cast<double>(state.iterations());
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
	state.counters["draws_per_frame"] = static_cast<double>(s_drawCalls - drawsBefore) / frames;
	if (way == GUI_DIRECT) {
		s_directSeconds = seconds;
	} else if (s_directSeconds > 0.0) {
		state.counters["time_vs_direct"] = seconds / s_directSeconds;
	}
	zoxUIDriver::SetBatching(true);
}

void BM_Gui_DirectRectangles(benchmark::State& state) {
	RunGuiFrames(state, GUI_DIRECT);
}
BENCHMARK(BM_Gui_DirectRectangles)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_Gui_Window50Widgets_AtOnce(benchmark::State& state) {
	RunGuiFrames(state, GUI_AT_ONCE);
}
BENCHMARK(BM_Gui_Window50Widgets_AtOnce)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_Gui_Window50Widgets_RecordedUnbatched(benchmark::State& state) {
	RunGuiFrames(state, GUI_RECORDED_UNBATCHED);
}
BENCHMARK(BM_Gui_Window50Widgets_RecordedUnbatched)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_Gui_Window50Widgets(benchmark::State& state) {
	RunGuiFrames(state, GUI_RECORDED);
}
BENCHMARK(BM_Gui_Window50Widgets)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}
