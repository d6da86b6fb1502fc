// The engine's frame loop with nothing to do: the real engine object, its
// game thread and render-command lists, a game that does nothing and a render
// state without a device, run for two seconds' worth of frames at a frame-rate cap. Reports
// the frames per second against the cap (1.0 is the cap met exactly) and the
// processor time the process used, as a fraction of one core: the main
// thread's pacing and the game thread's hand-over, with no device work.
#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "engine/zoxEngineLocal.h"
#include "core/zoxGameLoop.h"
#include "core/zoxStatManager.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "support/NullRenderState.h"
#include "ui/zoxUI.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace FrameLoopBench {

namespace {

class quietApp_t : public zoxPlatformApp {
public:
	void LowLevelPrint(const char* text) override {}
	bool UserConfigExists(const char* name) override { return true; }
};

class idleInput_t : public zoxPlatformInput {
public:
	void PollInput() override {}
};

class idleGame_t : public zoxGameLoop {
public:
	void Init() override {}
	void Start() override {}
	void Stop() override {}
	void Draw() override {}
	void Tick() override {}
	void PrintInfo(std::FILE*) override {}
	bool ProcessInput(inputEvent_s*) override { return false; }
};

// The engine with its services' start-up and shutdown left out.
class idleEngine_t : public zoxEngineLocal {
protected:
	void RunStartupStep(startupStep_e) override {}
	void RunShutdownStep(shutdownStep_e) override {}
};

double ProcessCpuSeconds() {
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
		static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// What an earlier benchmark of the process left for the engine's frame to
// draw, or null. The idle frame has nothing to draw: the console, statistics
// or a GUI window left up would be drawn every frame, on a render state
// without a device, and counted in its figures.
const char* LeftToDraw() {
	if (zox::cConsole->IsShown()) {
		return "an earlier benchmark left the console open";
	}
	for (auto& node : zoxStatManager::GetStatGroups()) {
		if (node.m_value->m_bEnabled) {
			return "an earlier benchmark left a statistics group shown";
		}
	}
	if (zoxUI::Active()) {
		return "an earlier benchmark left a GUI window up";
	}
	return nullptr;
}

// The services a frame pass reaches, quiet stand-ins for one benchmark's
// length; the machine's are put back, and the frame cap reset, as it ends.
class engineServices_t {
public:
	explicit engineServices_t(zoxGameLoop& game) {
		// A device an earlier benchmark opened leaves its shader manager
		// behind; it takes the render state for its own device's and would
		// write past the null one.
		zoxRHI::cShaders = nullptr;
		zoxPlatform::cApp = &m_app;
		zoxPlatform::cInput = &m_input;
		zox::cGame = &game;
		zoxRHI::cState = &m_renderState;
		zoxRender::cCommands->Init();
	}
	~engineServices_t() {
		cl_engineFPS.Force(cl_engineFPS.GetDefault());
		zoxPlatform::cApp = m_previousApp;
		zoxPlatform::cInput = m_previousInput;
		zox::cGame = m_previousGame;
		zox::cEngine = m_previousEngine;
		zoxRHI::cState = m_previousState;
		zoxRHI::cShaders = m_previousShaders;
	}
	engineServices_t(const engineServices_t&) = delete;
	engineServices_t& operator=(const engineServices_t&) = delete;

private:
	quietApp_t m_app;
	idleInput_t m_input;
	NullRenderState m_renderState;
	zoxPlatformApp* m_previousApp = zoxPlatform::cApp;
	zoxPlatformInput* m_previousInput = zoxPlatform::cInput;
	zoxGameLoop* m_previousGame = zox::cGame;
	zoxEngine* m_previousEngine = zox::cEngine;
	zoxRHIState* m_previousState = zoxRHI::cState;
	zoxRHIShaderManager* m_previousShaders = zoxRHI::cShaders;
};

// Arg: the frame-rate cap (cl_engineFPS).
void BM_IdleFrameLoop(benchmark::State& state) {
	const int64_t cap = state.range(0);
	if (const char* leftover = LeftToDraw()) {
		state.SkipWithError(leftover);
		return;
	}
	idleGame_t game;
	engineServices_t services(game);
	cl_engineFPS.Force(std::to_string(cap).c_str());
	cl_engineNoSleep.Force("0");

	double framesPerSecond = 0.0;
	double coreFraction = 0.0;
	{
		idleEngine_t engine;
		zox::cEngine = &engine;
		engine.BeginRunGame();
		// A few frames first, so that the loop runs in its steady state.
		while (engine.m_iFrameCount < 5) {
			engine.RunFramePass();
		}
		for (auto _ : state) {
			// From one frame to the frame two seconds' worth later: a window of
			// fixed length would count up to a frame short at its end.
			const int32_t frames = static_cast<int32_t>(cap * 2);
			const int32_t firstFrame = engine.m_iFrameCount;
			const double cpuStart = ProcessCpuSeconds();
			const auto start = std::chrono::steady_clock::now();
			while (engine.m_iFrameCount - firstFrame < frames) {
				engine.RunFramePass();
			}
			const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			framesPerSecond = static_cast<double>(frames) / wall;
			coreFraction = (ProcessCpuSeconds() - cpuStart) / wall;
		}
		engine.GameThread()->StopGameThread(true);
		zoxRender::cCommands->ClearCommands();
	}
	state.counters["frames_per_second"] = framesPerSecond;
	state.counters["fps_vs_cap"] = framesPerSecond / static_cast<double>(cap);
	state.counters["cpu_of_one_core"] = coreFraction;

}
BENCHMARK(BM_IdleFrameLoop)->Arg(60)->Arg(144)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A game whose frames take long to draw (software rendering on a small
// share of the machine): its ticks count, its drawing waits.
class slowGame_t : public idleGame_t {
public:
	explicit slowGame_t(int64_t drawMs) : m_drawMs(drawMs) {}
	void Draw() override { std::this_thread::sleep_for(std::chrono::milliseconds(m_drawMs)); }
	void Tick() override { ++ticks; }
	int64_t ticks = 0;

private:
	int64_t m_drawMs;
};

// Arg: the milliseconds each frame takes to draw. The game's time keeps up
// with the clock as long as a frame's ticks (at most cl_maxlatetics, 16 by
// default: 267 ms at 60 Hz) cover it; past that the ticks cut are dropped,
// so 400 ms frames run 40 ticks a second. ticks_vs_rate is the game ticks
// run per second of wall time against cl_engineHZ, 1.0 when the game keeps
// real time.
void BM_SlowFrameLoop(benchmark::State& state) {
	const int64_t drawMs = state.range(0);
	if (const char* leftover = LeftToDraw()) {
		state.SkipWithError(leftover);
		return;
	}
	slowGame_t game(drawMs);
	engineServices_t services(game);
	cl_engineFPS.Force("30");
	cl_engineNoSleep.Force("0");

	double ticksPerSecond = 0.0;
	double framesPerSecond = 0.0;
	{
		idleEngine_t engine;
		zox::cEngine = &engine;
		engine.BeginRunGame();
		while (engine.m_iFrameCount < 3) {
			engine.RunFramePass();
		}
		for (auto _ : state) {
			const int32_t firstFrame = engine.m_iFrameCount;
			const int64_t firstTick = game.ticks;
			const auto start = std::chrono::steady_clock::now();
			double wall = 0.0;
			while (wall < 2.0) {
				engine.RunFramePass();
				wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			}
			ticksPerSecond = static_cast<double>(game.ticks - firstTick) / wall;
			framesPerSecond = static_cast<double>(engine.m_iFrameCount - firstFrame) / wall;
		}
		engine.GameThread()->StopGameThread(true);
		zoxRender::cCommands->ClearCommands();
	}
	state.counters["frames_per_second"] = framesPerSecond;
	state.counters["ticks_per_second"] = ticksPerSecond;
	state.counters["ticks_vs_rate"] = ticksPerSecond / static_cast<double>(zoxEngineLocal::EngineHz());

}
BENCHMARK(BM_SlowFrameLoop)->Arg(20)->Arg(80)->Arg(200)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}

} // namespace FrameLoopBench
