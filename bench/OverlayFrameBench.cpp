// A frame with the console open over a full page of output and the
// statistics group "engine" shown, against a blank frame (start, clear, end,
// present), both on a real OpenGL device in a 640 x 480 window. The blank
// frame runs first; every other frame reports time_vs_blank, its time per
// frame over the blank frame's in the same run, and all report their draw
// calls, heap allocations and main-thread waits per frame. Beside the
// console frame: the same with the engine's timers running (their values
// change every frame, as in the program), and the console's bare panel drawn
// straight, the least a frame with the console open can cost. Needs a
// display (make bench under xvfb-run); without one the benchmarks are
// skipped.
#include "BenchDevice.h"
#include "core/zoxConsole.h"
#include "core/zoxStatManager.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/checkbox.h"
#include "ui/toolkit/core.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIDriver.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <semaphore>
#include <string>
#include <sys/resource.h>
#include <thread>

// Every heap allocation of the program through operator new is counted, so
// that a frame's allocations show.
namespace {
std::atomic<uint64_t> s_allocations{0};
}

// The counting pair below replaces the global one: gcc takes their free()
// for a release of memory from new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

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

namespace OverlayFrameBench {

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// Why the console could not be set up with a full page of output on the
// shared device, or empty once it is (set up once).
const std::string& ConsoleFailure() {
	static const std::string failure = []() -> std::string {
		benchDevice_t& device = benchDevice_t::Open(WIDTH, HEIGHT);
		if (!device.ReadyAt(WIDTH, HEIGHT)) {
			return "no display with an OpenGL 3.2 core context at 640 x 480";
		}
		device.AddFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts/FreeUniversal-Regular.ttf");
		zox::cConsole->Init();
		// Without its font the console draws its panel alone.
		if (zox::cConsole->GetFont() == nullptr || !zox::cConsole->GetFont()->loaded) {
			return "the console's font did not load from the device's folder";
		}
		for (int line = 0; line < 64; ++line) {
			char text[96];
			std::snprintf(text, sizeof(text), "line %d: loaded defs/enemies%d.txt (%d definitions)", line, line,
				line * 7 % 50);
			zox::cConsole->Print(line % 3 == 0 ? zoxColor::yellow : zoxColor::white, text);
		}
		return {};
	}();
	return failure;
}

// The console open and the statistics group "engine" shown for one
// benchmark; both put back as they were at its end. Left open, every later
// frame of the engine in this process draws them, the idle frame loop's too,
// whose render state has no device to draw them with.
class consoleAndStatsShown_t {
public:
	consoleAndStatsShown_t() : m_pEngineGroup(zoxStatManager::FindStatGroup("engine")) {
		m_bConsoleWasShown = zox::cConsole->IsShown();
		if (!m_bConsoleWasShown) {
			ToggleConsole();
		}
		m_bStatsWereShown = m_pEngineGroup != nullptr && m_pEngineGroup->m_bEnabled;
		if (m_pEngineGroup != nullptr && !m_bStatsWereShown) {
			zoxStatManager::StatCommand(2, "engine");
		}
	}
	~consoleAndStatsShown_t() {
		if (m_pEngineGroup != nullptr && m_pEngineGroup->m_bEnabled != m_bStatsWereShown) {
			zoxStatManager::StatCommand(2, "engine");
		}
		if (zox::cConsole->IsShown() != m_bConsoleWasShown) {
			ToggleConsole();
		}
	}
	consoleAndStatsShown_t(const consoleAndStatsShown_t&) = delete;
	consoleAndStatsShown_t& operator=(const consoleAndStatsShown_t&) = delete;

	bool Shown() const { return zox::cConsole->IsShown() && m_pEngineGroup != nullptr && m_pEngineGroup->m_bEnabled; }

private:
	static void ToggleConsole() {
		inputEvent_s key{};
		key.type = inputEvent_s::KEY_DOWN;
		key.data1 = zoxConsole::KEY_BACKQUOTE;
		zox::cConsole->ProcessInput(&key);
	}

	zoxStatGroup* m_pEngineGroup;
	bool m_bConsoleWasShown = false;
	bool m_bStatsWereShown = false;
};

uint64_t s_drawCalls = 0;

// Times the main thread gave up the processor of its own accord: each is a
// wait, mostly on the driver's rasterising threads.
uint64_t MainThreadWaits() {
	rusage usage{};
	getrusage(RUSAGE_THREAD, &usage);
	return static_cast<uint64_t>(usage.ru_nvcsw);
}

enum class frame_t {
	// Start, clear, end, present.
	BLANK,
	// The console's bare panel (its three quads) drawn straight, without a
	// text: what one blended draw of the panel's size costs on the device,
	// the least any console frame can cost.
	PANEL,
	// The console and the statistics as the engine draws them.
	CONSOLE_AND_STATS,
	// The same with the engine's timers measuring every frame, so that their
	// values change from frame to frame as in the running program.
	CONSOLE_AND_LIVE_STATS,
};

// The engine group's timers measure a short section, a little longer each
// frame, so each shows a new value every frame.
void RunEngineTimers() {
	static uint32_t spin = 0;
	zoxStatGroup* group = zoxStatManager::FindStatGroup("engine");
	if (group == nullptr) {
		return;
	}
	spin = (spin + 1) % 64;
	for (uint32_t i = 0; i < group->m_items.Length(); ++i) {
		if (auto* timer = dynamic_cast<zoxStatPerformanceTimer*>(group->m_items[i])) {
			timer->StartTimer();
			volatile uint32_t sink = 0;
			for (uint32_t step = 0; step < 100 + spin; ++step) {
				sink = sink + step;
			}
			timer->EndTimer();
		}
	}
}

void DrawPanel() {
	zoxRHIState* state = zoxRHI::cState;
	zoxRenderUtils::SetOrtho();
	state->SetDepth(false);
	state->SetBlend(true);
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	zoxRHI::cShaders->SetDefaultShaders();
	state->SetActiveTexture(0);
	zoxRender::g_cWhiteTexture.Get()->Bind();
	zoxConsole::panelVertex_s vertices[zoxConsole::PANEL_VERTEX_COUNT];
	uint16_t indices[zoxConsole::PANEL_INDEX_COUNT];
	zoxConsole::BuildPanel(WIDTH, HEIGHT, vertices, indices);
	for (int quad = 0; quad < zoxConsole::PANEL_VERTEX_COUNT / 4; ++quad) {
		const zoxConsole::panelVertex_s& topRight = vertices[quad * 4];
		const zoxConsole::panelVertex_s& bottomLeft = vertices[quad * 4 + 3];
		zoxRender::cVertexBatch->AddQuad(0.0f, topRight.y, WIDTH, bottomLeft.y - topRight.y, topRight.colour);
	}
	zoxRender::cVertexBatch->DrawElements();
}

// One frame as the engine's frame passes draw it, then presented.
void Frame(frame_t kind) {
	zoxRHIState* state = zoxRHI::cState;
	state->StartFrame();
	state->ClearBuffer(zoxRHIState::BUFFER_ALL);
	zoxRenderUtils::ClearStatTexts();
	if (kind == frame_t::PANEL) {
		DrawPanel();
	} else if (kind != frame_t::BLANK) {
		if (kind == frame_t::CONSOLE_AND_LIVE_STATS) {
			RunEngineTimers();
		}
		zoxRenderUtils::DrawConsoleAndStats();
	}
	zoxRenderUtils::ProcessStatsText();
	state->EndFrame();
	s_drawCalls += static_cast<uint64_t>(static_cast<zoxRHIStateGL*>(state)->DrawCallsThisFrame());
	zoxRender::FinishFrameAndSwapBuffers();
}

double s_blankSeconds = 0.0;

void RunFrames(benchmark::State& state, frame_t kind) {
	if (const std::string& failure = ConsoleFailure(); !failure.empty()) {
		state.SkipWithError(failure.c_str());
		return;
	}
	const consoleAndStatsShown_t shown;
	if (!shown.Shown()) {
		state.SkipWithError("the console or the engine's statistics did not show");
		return;
	}
	// Warm: fonts rasterised, buffers and texts grown to what a frame needs,
	// the cached pictures drawn and the changing values settled.
	for (int i = 0; i < 60; ++i) {
		Frame(kind);
	}
	const uint64_t drawsBefore = s_drawCalls;
	const uint64_t allocationsBefore = s_allocations.load();
	const uint64_t waitsBefore = MainThreadWaits();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		Frame(kind);
	}
	// Read before the counters are set: each new counter is an allocation.
	const uint64_t allocations = s_allocations.load() - allocationsBefore;
	const double frames = static_cast<double>(state.iterations());
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
	state.counters["draws_per_frame"] = static_cast<double>(s_drawCalls - drawsBefore) / frames;
	state.counters["waits_per_frame"] = static_cast<double>(MainThreadWaits() - waitsBefore) / frames;
	state.counters["allocations_per_frame"] = static_cast<double>(allocations) / frames;
	state.counters["frames_per_second"] = 1.0 / seconds;
	if (kind == frame_t::BLANK) {
		s_blankSeconds = seconds;
	} else if (s_blankSeconds > 0.0) {
		state.counters["time_vs_blank"] = seconds / s_blankSeconds;
	}
}

void BM_Frame_Blank(benchmark::State& state) {
	RunFrames(state, frame_t::BLANK);
}
BENCHMARK(BM_Frame_Blank)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_Frame_PanelOnly(benchmark::State& state) {
	RunFrames(state, frame_t::PANEL);
}
BENCHMARK(BM_Frame_PanelOnly)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_Frame_ConsoleAndStats(benchmark::State& state) {
	RunFrames(state, frame_t::CONSOLE_AND_STATS);
}
BENCHMARK(BM_Frame_ConsoleAndStats)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_Frame_ConsoleAndLiveStats(benchmark::State& state) {
	RunFrames(state, frame_t::CONSOLE_AND_LIVE_STATS);
}
BENCHMARK(BM_Frame_ConsoleAndLiveStats)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}

// The GUI: a window of 50 checkboxes drawn by the UI layer through its
// driver, against the same number of filled rectangles appended to the
// batched vertices and drawn at once. The GUI frame runs three ways: drawn
// at once on the main thread, and the engine's way (recorded on a game
// thread, run by the main thread) with the driver's batching off and on.
// Each reports its draw calls per frame and time_vs_direct.
namespace {

constexpr int GUI_WIDGETS = 50;

// Why the UI layer did not start on the shared device, or empty once it has
// (it is started once, as the engine starts it once for the program).
const std::string& GuiFailure() {
	static const std::string failure = []() -> std::string {
		benchDevice_t& device = benchDevice_t::Open(WIDTH, HEIGHT);
		if (!device.ReadyAt(WIDTH, HEIGHT)) {
			return "no display with an OpenGL 3.2 core context at 640 x 480";
		}
		device.AddFile("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf", "fonts/Vera.ttf");
		if (!zoxUI::Init()) {
			return std::string("the GUI did not start: ") + AG_GetError();
		}
		return {};
	}();
	return failure;
}

// A window of GUI_WIDGETS checkboxes over the whole frame for one benchmark,
// taken away at its end: a window left up makes the UI layer active for
// every later engine frame of the process (its cursor shown, its windows
// drawn).
class guiWindow_t {
public:
	guiWindow_t() : m_pWindow(AG_WindowNew(0)) {
		ag_box* box = AG_BoxNewVert(m_pWindow, AG_BOX_EXPAND);
		for (int i = 0; i < GUI_WIDGETS; ++i) {
			AG_CheckboxNewS(box, 0, "Option");
		}
		AG_WindowSetGeometryRect(m_pWindow, AG_Rect{0, 0, WIDTH, HEIGHT}, 1);
		AG_WindowShow(m_pWindow);
		zoxUI::Tick();
	}
	~guiWindow_t() {
		AG_WindowDetach(m_pWindow);
		AG_WindowProcessDetachQueue();
	}
	guiWindow_t(const guiWindow_t&) = delete;
	guiWindow_t& operator=(const guiWindow_t&) = delete;

private:
	ag_window* m_pWindow;
};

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
	if (const std::string& failure = GuiFailure(); !failure.empty()) {
		state.SkipWithError(failure.c_str());
		return;
	}
	const guiWindow_t window;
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

} // namespace OverlayFrameBench
