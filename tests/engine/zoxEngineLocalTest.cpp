// The engine object: tick counting, the frame loop with its game thread and
// one-frame render-command lag, the exception path, the start-up and
// shutdown orders and the saved clock. The services around the engine are
// recording fakes installed behind their global pointers; the engine's own
// start-up and shutdown steps are recorded instead of run, so the test
// process keeps its real services.
#include "support/NullRenderState.h"
#include "audio/zoxAudio.h"
#include "support/NullAudioDevice.h"
#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "engine/zoxEngineLocal.h"
#include "core/zoxGameLoop.h"
#include "core/zoxPlatformAppCvars.h"
#include "core/zoxStatHooks.h"
#include "framework/zoxDict.h"
#include "framework/zoxException.h"
#include "platform/zoxPlatformImports.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformThread.h"
#include "platform/zoxPlatformTimer.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIState.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One ordered record of what the engine asked of everything around it.
class callLog_t {
public:
	// The lock is needed because entries may come from the game thread as well as from the thread
	// running the test.
	void Add(const std::string& entry) {
		std::lock_guard<std::mutex> guard(m_lock);
		m_entries.push_back(entry);
	}
	// Returns a copy made under the lock, so a test can compare or index it while further entries
	// are being added.
	std::vector<std::string> Entries() {
		std::lock_guard<std::mutex> guard(m_lock);
		return m_entries;
	}
	void Clear() {
		std::lock_guard<std::mutex> guard(m_lock);
		m_entries.clear();
	}

private:
	std::mutex m_lock;
	std::vector<std::string> m_entries;
};

// The base class turns a fatal error into a thrown fakeFatal_t, which is how a test can observe
// the end of the program. Calls whose order matters go into the shared log.
class EngineTestApp : public ThrowingFakeApp {
public:
	explicit EngineTestApp(callLog_t& log) : m_log(log) {}

	void LowLevelPrint(const char* text) override { m_log.Add(std::string("print ") + text); }
	void Shutdown() override {
		m_log.Add("app Shutdown");
		BeginShutdown();
	}
	bool UserConfigExists(const char* name) override { return userConfig; }
	int GetPlatformType() override { return platformType; }
	void SwapBuffers() override { m_log.Add("app SwapBuffers"); }

	// True by default, so the engine treats the run as having a user configuration unless a test
	// changes it.
	bool userConfig = true;
	int platformType = PLATFORM_TYPE_PC;

private:
	callLog_t& m_log;
};

// The clock moves only when a test adds to now, and a sleep is written down and returns at once.
// Frame timing therefore follows from the numbers in the test and not from the machine's speed.
class FakeTimer : public zoxPlatformTimer {
public:
	double GetSeconds() override { return now; }
	void Sleep(unsigned milliseconds) override { sleeps.push_back(milliseconds); }
	void SleepMicroseconds(uint64_t microseconds) override { microsecondSleeps.push_back(microseconds); }

	double now = 100.0;
	// Kept apart from the microsecond list so that a test can show which of the two sleeps the
	// engine used.
	std::vector<unsigned> sleeps;
	std::vector<uint64_t> microsecondSleeps;
};

class FakeInput : public zoxPlatformInput {
public:
	void PollInput() override { polls += 1; }
	int polls = 0;
};

class RecordingState : public NullRenderState {
public:
	void SwapBuffers() override { swaps += 1; }
	void ClearBuffer(unsigned char bits) override { clears.push_back(bits); }
	void StartFrame() override { starts += 1; }
	void EndFrame() override { ends += 1; }
	// Returns a reference to the member, so a test can fill debugInfo before drawing and the
	// engine sees those values.
	const zoxDict& GetDebugInfo() override { return debugInfo; }

	zoxDict debugInfo;
	int swaps = 0;
	int starts = 0;
	int ends = 0;
	std::vector<unsigned char> clears;
};

class RecordingGame : public zoxGameLoop {
public:
	explicit RecordingGame(callLog_t& log) : m_log(log) {}

	void Init() override { m_log.Add("game Init"); }
	void Start() override { m_log.Add("game Start"); }
	// Reads the thread's state at the moment of the call and puts it in the text. A single log
	// entry thus proves that the game thread had been told to stop and had finished its work.
	void Stop() override {
		zoxGameThread* thread = zox::cEngine->GameThread();
		m_log.Add(thread->IsStopping() && thread->WorkDone() ? "game Stop after the game thread" : "game Stop");
	}
	void Draw() override { draws += 1; }
	// Notes which thread ran the tick, then calls the hook. The thread fields are plain variables,
	// so tests read them after the pass has returned and the tick is over.
	void Tick() override {
		ticks += 1;
		tickThread = std::this_thread::get_id();
		tickInGameThread = zox::cEngine->InGameThread();
		if (onTick) {
			onTick();
		}
	}
	void PrintInfo(std::FILE*) override {}
	// Copies the event, since the pointer belongs to the caller, and answers false, meaning that
	// the game did not consume it.
	bool ProcessInput(inputEvent_s* event) override {
		events.push_back(*event);
		return false;
	}

	std::atomic<int> ticks{0};
	std::atomic<int> draws{0};
	std::thread::id tickThread;
	bool tickInGameThread = false;
	// A plain function pointer, so hooks can't capture. Those that must report back do so through
	// variables at namespace scope.
	void (*onTick)() = nullptr;
	std::vector<inputEvent_s> events;

private:
	callLog_t& m_log;
};

// The engine with its start-up and shutdown steps recorded instead of run.
class RecordingEngine : public zoxEngineLocal {
public:
	explicit RecordingEngine(callLog_t& log) : m_log(log) {}

protected:
	// The override doesn't call the base version, so the order of the steps is tested while none
	// of them touches the real services of the process.
	void RunStartupStep(startupStep_e step) override { m_log.Add("start " + std::to_string(step)); }
	void RunShutdownStep(shutdownStep_e step) override { m_log.Add("stop " + std::to_string(step)); }

private:
	callLog_t& m_log;
};

// Must build the same text as RunStartupStep above, because the expected lists are compared with
// the log as strings.
std::string Start(zoxEngineLocal::startupStep_e step) {
	return "start " + std::to_string(step);
}

std::string Stop(zoxEngineLocal::shutdownStep_e step) {
	return "stop " + std::to_string(step);
}

class EngineTest : public ::testing::Test {
protected:
	// Swaps the global services for the fakes and remembers what was there. The command list is
	// initialised last, when the fakes it may meet are already in place.
	void SetUp() override {
		m_previousApp = zoxPlatform::cApp;
		m_previousTimer = zoxPlatform::cTimer;
		m_previousInput = zoxPlatform::cInput;
		m_previousGame = zox::cGame;
		m_previousEngine = zox::cEngine;
		m_previousState = zoxRHI::cState;
		zoxPlatform::cApp = &app;
		zoxPlatform::cTimer = &timer;
		zoxPlatform::cInput = &input;
		zox::cGame = &game;
		zox::cEngine = &engine;
		zoxRHI::cState = &state;
		zoxRender::cCommands->Init();
	}

	void TearDown() override {
		// The game thread goes first, because it may still use the game, the app and the command
		// list that the following lines clear or replace.
		engine.GameThread()->StopGameThread(true);
		zoxRender::cCommands->ClearCommands();
		// Tests force these variables to odd values, and they outlive the fixture, so each returns
		// to its default here.
		for (zoxCvar* variable : {&cl_engineFPS, &cl_engineHZ, &cl_maxlatetics, &cl_engineNoSleep, &cl_timedemo, &v_refresh}) {
			variable->Force(variable->GetDefault());
		}
		RecordCommands(true);
		zoxPlatform::cApp = m_previousApp;
		zoxPlatform::cTimer = m_previousTimer;
		zoxPlatform::cInput = m_previousInput;
		zox::cGame = m_previousGame;
		zox::cEngine = m_previousEngine;
		zoxRHI::cState = m_previousState;
	}

	static void RecordCommands(bool on) {
		zox::cCvars->Get("r_gameThreadRenderCommands")->Set(on ? "1" : "0");
	}

	// A frame loop already past RunGame's preparation.
	void BeginLoop() {
		// BeginRunGame logs "game Start"; clearing the log afterwards lets tests compare what
		// follows from its first entry.
		engine.BeginRunGame();
		log.Clear();
	}
	// Time passes, then one pass of the loop runs.
	void Pass(double seconds) {
		// The time must advance before the pass, since the pass measures what has gone by since
		// the last one.
		timer.now += seconds;
		engine.RunFramePass();
	}

	// The log is declared first because the app, the game and the engine hold references to it.
	// Members are destroyed in reverse order, so it goes after them.
	callLog_t log;
	EngineTestApp app{log};
	FakeTimer timer;
	FakeInput input;
	RecordingGame game{log};
	RecordingState state;
	RecordingEngine engine{log};

private:
	zoxPlatformApp* m_previousApp = nullptr;
	zoxPlatformTimer* m_previousTimer = nullptr;
	zoxPlatformInput* m_previousInput = nullptr;
	zoxGameLoop* m_previousGame = nullptr;
	zoxEngine* m_previousEngine = nullptr;
	zoxRHIState* m_previousState = nullptr;
};

}

// ---------------------------------------------------------------------------
// Counting ticks

TEST(EngineTickCount, TicksAreWholeStepsOfACarriedRemainderClampedToTheLateLimit) {
	const double tick60 = 1000.0 / 60.0;
	struct case_s {
		const char* what;
		double leftOver;
		double deltaSeconds;
		double tickLength;
		int32_t maxLateTics;
		int32_t ticks;
		// A negative value means that no exact remainder is expected and only its range is
		// checked.
		double leftOverAfter;
	};
	// In the fourth row 110 ms hold six ticks of 16.67 ms and 10 ms more. The limit allows one
	// tick, the other five are dropped and the 10 ms stay. One second divides into 60 ticks with
	// nothing over, so rounding may leave about zero or almost a whole tick, hence the -1.
	const case_s cases[] = {
		{"a 10 ms frame at 60 Hz runs no tick and keeps its time", 0.0, 0.010, tick60, 16, 0, 10.0},
		{"the next 10 ms frame runs one tick and keeps the rest", 10.0, 0.010, tick60, 16, 1, 20.0 - tick60},
		{"a whole second at 60 Hz is cut to the late limit", 0.0, 1.0, tick60, 16, 16, -1.0},
		{"a limit of one tick drops the rest", 0.0, 0.110, tick60, 1, 1, 110.0 - 6 * tick60},
		{"10 Hz: 250 ms are two ticks and 50 ms over", 0.0, 0.250, 100.0, 16, 2, 50.0},
		{"a remainder alone can make a tick", 90.0, 0.0, 100.0, 16, 0, 90.0},
		{"a remainder plus a short frame", 95.0, 0.010, 100.0, 16, 1, 5.0},
	};
	for (const case_s& c : cases) {
		// CountTicks updates its first argument in place, so it gets a copy and the table row
		// stays constant.
		double leftOver = c.leftOver;
		const int32_t ticks = zoxEngineLocal::CountTicks(leftOver, c.deltaSeconds, c.tickLength, c.maxLateTics);
		EXPECT_EQ(ticks, c.ticks) << c.what;
		if (c.leftOverAfter >= 0.0) {
			EXPECT_NEAR(leftOver, c.leftOverAfter, 1e-9) << c.what;
		} else {
			EXPECT_GE(leftOver, 0.0) << c.what;
			EXPECT_LT(leftOver, c.tickLength) << c.what;
		}
	}
}

TEST(EngineRates, ClockSpeedAndTargetedTimeFollowTheRatesWithinTheirRanges) {
	struct case_s {
		const char* hz;
		const char* fps;
		double clockSpeed;
		double targetedTime;
	};
	// A "+" argument stores text without the range: the rate is read within it.
	const case_s cases[] = {
		{"50", "120", 20.0, 1.0 / 120.0},
		{"60", "60", 1000.0 / 60.0, 1.0 / 60.0},
		{"1000", "30", 1000.0 / 60.0, 1.0 / 30.0},
		{"2", "60", 100.0, 1.0 / 60.0},
		{"0", "0", 1000.0 / 60.0, 1.0 / 60.0},
	};
	zoxEngineLocal engine;
	for (const case_s& c : cases) {
		cl_engineHZ.Force(c.hz);
		cl_engineFPS.Force(c.fps);
		EXPECT_DOUBLE_EQ(engine.GetClockSpeed(), c.clockSpeed) << "cl_engineHZ " << c.hz;
		EXPECT_DOUBLE_EQ(engine.GetTargetedTime(), c.targetedTime) << "cl_engineFPS " << c.fps;
	}
	// No fixture restores the variables here. The checks above don't end the test when they fail,
	// so these lines are still reached.
	cl_engineHZ.Force(cl_engineHZ.GetDefault());
	cl_engineFPS.Force(cl_engineFPS.GetDefault());
}

// ---------------------------------------------------------------------------
// Frame loop

TEST_F(EngineTest, APassShorterThanAFrameSleepsTillItIsDueAndCarriesItsTime) {
	BeginLoop();
	Pass(0.010);
	EXPECT_EQ(state.swaps, 0) << "no frame is due before 1/60 s";
	EXPECT_TRUE(timer.sleeps.empty());
	// A frame lasts 16.667 ms and 10 ms have passed, which leaves 6666.7 microseconds. Rounding
	// down would wake the loop just before the frame is due.
	EXPECT_EQ(timer.microsecondSleeps, std::vector<uint64_t>{6667u}) << "6.67 ms are left, rounded up";
	EXPECT_EQ(game.draws.load(), 0);

	cl_engineNoSleep.Set(1);
	// Now 14 ms have gathered, still less than a frame. No second sleep is recorded, which shows
	// that the variable has taken effect.
	Pass(0.004);
	EXPECT_TRUE(timer.sleeps.empty()) << "cl_engineNoSleep spins instead of sleeping";
	EXPECT_EQ(timer.microsecondSleeps.size(), 1u);

	Pass(0.004);
	EXPECT_EQ(state.swaps, 1) << "the carried 10 + 4 + 4 ms make a frame";
	EXPECT_EQ(engine.m_iTimeMs, 18);
	EXPECT_NEAR(engine.m_dDeltaTime, 0.018, 1e-9);
	EXPECT_EQ(game.draws.load(), 1);
}

// A demo's ticks are the same at any speed: with cl_timedemo every pass is a
// frame of exactly one tick, however little or much time the clock shows.
TEST_F(EngineTest, WithTimedemoEveryPassRunsOneTickAndNeverWaits) {
	cl_timedemo.Set(1);
	BeginLoop();
	// The passes range from no time at all to two seconds, with one of exactly a frame. On the
	// clock these would give anything from no tick to the late limit.
	const double passes[] = {0.0, 0.001, 0.010, 1.0 / 60.0, 0.050, 2.0, 0.0};
	int frame = 0;
	for (const double seconds : passes) {
		Pass(seconds);
		frame += 1;
		// Waits until the game thread has finished its ticks, so the count below is final.
		engine.GameThread()->WaitAndFlushCommands();
		EXPECT_EQ(game.ticks.load(), frame) << "after a pass of " << seconds << " s";
		EXPECT_EQ(state.swaps, frame);
		EXPECT_NEAR(engine.m_dDeltaTime, 1.0 / 60.0, 1e-9) << "one tick's length, not the clock's";
	}
	EXPECT_TRUE(timer.sleeps.empty());
	EXPECT_TRUE(timer.microsecondSleeps.empty());

	// Back to the clock: a pass shorter than a frame waits again.
	cl_timedemo.Set(0);
	Pass(0.001);
	EXPECT_EQ(state.swaps, frame);
	EXPECT_EQ(timer.microsecondSleeps.size(), 1u);
}

TEST_F(EngineTest, FramesAreDueOnAFixedScheduleSoALateWakeUpShortensTheNextWait) {
	struct case_s {
		const char* what;
		std::vector<double> passes;
		// The frames drawn after each pass.
		std::vector<int> swaps;
	};
	const double frame = 1.0 / 60.0;
	// In the third row the clock stands at 3.5 frames, so frames 1, 2 and 3 are due and run in
	// consecutive passes; frame 4 comes when the clock has passed 4. In the last row the clock
	// jumps to 6.5, so the next frame is due at 7.5: 7.0 draws nothing and 7.6 does.
	const case_s cases[] = {
		{"a frame 2 ms late leaves the next one due 2 ms sooner", {frame + 0.002, frame - 0.0015}, {1, 2}},
		{"on time after a late frame, not a frame length after it", {frame + 0.004, frame - 0.005, 0.0015}, {1, 1, 2}},
		{"a short stall is caught up: frames run at once until the schedule is met",
			{3.5 * frame, 0.001, 0.001, 0.001, 0.5 * frame}, {1, 2, 3, 3, 4}},
		{"after a long stall the schedule starts again from the late frame", {6.5 * frame, 0.5 * frame, 0.6 * frame},
			{1, 1, 2}},
	};
	for (const case_s& c : cases) {
		BeginLoop();
		// The render state keeps counting through all cases, so each case measures from its own
		// start.
		const int first = state.swaps;
		for (size_t i = 0; i < c.passes.size(); ++i) {
			Pass(c.passes[i]);
			EXPECT_EQ(state.swaps - first, c.swaps[i]) << c.what << ", pass " << i;
		}
		// Ends this case's game thread, so that the next BeginLoop starts from a stopped one.
		engine.GameThread()->StopGameThread(true);
	}
}

TEST(EnginePacing, SleepsRoundUpToTheDueTimeAndLastAtMostASecond) {
	const struct {
		double secondsLeft;
		// Any fraction goes up, so 0.1 microseconds becomes 1. Time already past gives 0 and not a
		// huge unsigned number, and 5 s is cut to the limit of one second.
		uint64_t microseconds;
	} cases[] = {{0.0, 0}, {-0.001, 0}, {0.0000001, 1}, {0.0066666, 6667}, {0.25, 250000}, {5.0, 1000000}};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxEngineLocal::PacingSleepMicroseconds(c.secondsLeft), c.microseconds) << c.secondsLeft << " s left";
	}
}

TEST_F(EngineTest, FramesRunTheTicksThatAreDue) {
	struct case_s {
		const char* what;
		const char* fps;
		const char* hz;
		const char* maxLate;
		std::vector<double> frames;
		std::vector<int> ticks;
	};
	// In the first row the gathered time is 10, 20, 13.3 and 23.3 ms against a tick of 16.7 ms,
	// which gives 0, 1, 0, 1. At 30 Hz a tick is 33.3 ms: 110 ms give three and leave 10, and 30
	// ms more make 40, enough for one.
	const case_s cases[] = {
		{"10 ms frames at 60 Hz alternate", "100", "60", "16", {0.010, 0.010, 0.010, 0.010}, {0, 1, 0, 1}},
		{"a 3 s frame counts one second, cut to the late limit", "60", "60", "16", {3.0}, {16}},
		{"the late limit cuts a 100 ms frame", "60", "60", "4", {0.100}, {4}},
		{"30 Hz", "60", "30", "16", {0.110, 0.030}, {3, 1}},
	};
	for (const case_s& c : cases) {
		cl_engineFPS.Force(c.fps);
		cl_engineHZ.Force(c.hz);
		cl_maxlatetics.Force(c.maxLate);
		// One engine object serves all cases, so the remainder of the previous case would
		// otherwise shift the tick counts of this one.
		engine.leftOverTime = 0.0;
		BeginLoop();
		for (size_t i = 0; i < c.frames.size(); ++i) {
			const int before = game.ticks.load();
			Pass(c.frames[i]);
			EXPECT_EQ(game.ticks.load() - before, c.ticks[i]) << c.what << ", frame " << i;
		}
		engine.GameThread()->StopGameThread(true);
	}
}

TEST_F(EngineTest, ALongFrameAddsItsWholeTimeToTheClock) {
	BeginLoop();
	Pass(3.0);
	// The running clock takes the full 3000 ms while the frame's delta is limited to one second,
	// so the frame rate reads 1. The ticks are cut further, to 16.
	EXPECT_EQ(engine.m_iTimeMs, 3000);
	EXPECT_DOUBLE_EQ(engine.m_dDeltaTime, 1.0);
	EXPECT_EQ(engine.m_iFrameRate, 1);
	EXPECT_EQ(engine.m_iGameTick, 16);
}

TEST_F(EngineTest, TheOneTickFlagCapsTheNextFrameOnly) {
	BeginLoop();
	engine.m_bOneTick = true;
	Pass(0.110);
	EXPECT_EQ(game.ticks.load(), 1) << "six were due";
	EXPECT_FALSE(engine.m_bOneTick);
	Pass(0.110);
	// 10 ms were left from the capped frame, so 120 ms are available and hold seven ticks of 16.67
	// ms. Had the five skipped ticks been kept, the count would be higher.
	EXPECT_EQ(game.ticks.load(), 1 + 7) << "the capped ticks' time was spent; 10 ms carried";
}

TEST_F(EngineTest, TheGameThreadHoldsOneTickUntilItsFirstHandOver) {
	EXPECT_EQ(engine.GameThread()->m_iTicks, 1);
	BeginLoop();
	Pass(0.010);
	EXPECT_EQ(engine.GameThread()->m_iTicks, 1) << "a pass without a frame hands nothing over";
	Pass(0.020);
	// 30 ms have gathered, so this pass draws a frame and hands over its ticks. They have been run
	// by the time the pass returns, which leaves none.
	EXPECT_EQ(engine.GameThread()->m_iTicks, 0);
}

TEST_F(EngineTest, EachFrameIsClearedByTheNextPassAndShownByTheOneAfter) {
	BeginLoop();
	for (int frame = 1; frame <= 3; ++frame) {
		Pass(0.020);
		EXPECT_EQ(state.swaps, frame) << "every due pass presents";
		// The first pass presents although no recorded command has run yet, so the clears trail
		// the swaps by one: 0, 1 and 2 after passes 1, 2 and 3.
		EXPECT_EQ(state.clears.size(), static_cast<size_t>(frame - 1))
			<< "the commands recorded in one pass run in the next";
		EXPECT_EQ(state.starts, frame - 1);
		EXPECT_EQ(state.ends, frame - 1);
		EXPECT_EQ(engine.m_iFrameCount, frame);
	}
	for (unsigned char bits : state.clears) {
		EXPECT_EQ(bits, zoxRHIState::BUFFER_ALL) << "colour, depth and stencil";
	}
}

TEST_F(EngineTest, TheGameTicksAndDrawsOnTheGameThreadWhileCommandsAreRecorded) {
	BeginLoop();
	Pass(0.020);
	EXPECT_EQ(game.ticks.load(), 1);
	EXPECT_NE(game.tickThread, std::this_thread::get_id());
	EXPECT_TRUE(game.tickInGameThread);
	EXPECT_FALSE(engine.InGameThread()) << "the main thread is not the game thread";
}

TEST_F(EngineTest, WithoutRecordingTheGameRunsOnTheMainThreadAndDrawsAtOnce) {
	RecordCommands(false);
	BeginLoop();
	Pass(0.020);
	EXPECT_EQ(game.tickThread, std::this_thread::get_id());
	EXPECT_FALSE(game.tickInGameThread);
	// The same single pass with recording on would leave this list empty, since its commands would
	// wait for the next pass.
	EXPECT_EQ(state.clears.size(), 1u) << "the frame's passes run at once";
	EXPECT_EQ(state.starts, 1);
	EXPECT_EQ(state.ends, 1);
}

// A context that reports fixed memory figures.
class MemoryContext final : public zoxRHIContext {
public:
	void Init() override {}
	void Shutdown() override {}
	void GetGPUInfo(rhiGPUInfo_t& info) override { info = gpu; }
	rhiGPUInfo_t gpu;
};

TEST_F(EngineTest, StatRHIQueuesTheDevicesFiguresAndMemoryWithEveryFrame) {
	MemoryContext context;
	// Shifted to whole MiB: the bytes below one MiB are dropped.
	context.gpu = {(3ull << 30) + 12345, 8ull << 30, (1536ull << 20) + (1 << 19)};
	// The context is a local object, so the global pointer has to be put back before the test
	// returns.
	zoxRHIContext* previousContext = zoxRHI::cCtx;
	zoxRHI::cCtx = &context;
	state.debugInfo.SetAdd("Draw Calls", "12");
	// With recording off DrawFrame does its work on this thread at once, so the queued lines can
	// be read as soon as it returns.
	RecordCommands(false);
	// Flattens the queue to one string per line, with a marker for the spacing rows, so that a
	// single comparison covers text, order and separators.
	const auto queued = [] {
		std::vector<std::string> lines;
		for (uint32_t i = 0; i < zoxRenderUtils::QueuedStatsCount(); ++i) {
			const queuedStatsText_t& line = zoxRenderUtils::QueuedStats(i);
			lines.push_back(line.spacing ? "<spacing>" : std::string(line.label.c_str()) + "=" + line.value.c_str());
		}
		return lines;
	};

	engine.DrawFrame();
	EXPECT_TRUE(queued().empty()) << "nothing while statrhi is off";

	zox::cCommands->Execute("statrhi");
	engine.DrawFrame();
	// 3 GiB plus 12345 bytes shows as 3072 and 1536 MiB plus half a MiB as 1536. The middle figure
	// of 8 GiB appears in no line.
	EXPECT_EQ(queued(), (std::vector<std::string>{"Draw Calls=12", "<spacing>", "Dedicated Memory=3072mb",
		"Available Memory=1536mb", "<spacing>"}));
	engine.DrawFrame();
	// Still five lines and not ten, so what the previous frame queued is gone before the new ones
	// are added.
	EXPECT_EQ(queued().size(), 5u) << "each frame queues the lines afresh";

	// A driver that keeps a figure to itself (Mesa: both) is not taken to have none.
	context.gpu = {zoxRHIContext::rhiGPUInfo_t::UNKNOWN, 8ull << 30, zoxRHIContext::rhiGPUInfo_t::UNKNOWN};
	engine.DrawFrame();
	EXPECT_EQ(queued(), (std::vector<std::string>{"Draw Calls=12", "<spacing>", "Dedicated Memory=unknown",
		"Available Memory=unknown", "<spacing>"}));

	zox::cCommands->Execute("statrhi");
	engine.DrawFrame();
	EXPECT_TRUE(queued().empty()) << "statrhi toggles the lines off again";
	zoxRHI::cCtx = previousContext;
}

TEST(EngineStatistics, EachEngineRowHasTheKindItIsDrawnAs) {
	struct case_s {
		const char* name;
		zoxStatHook::kind_e kind;
	};
	const case_s cases[] = {
		{"Game Thread Time", zoxStatHook::KIND_PERFORMANCE_TIMER},
		{"Game Thread Stall Time", zoxStatHook::KIND_PERFORMANCE_TIMER},
		{"Game Draw Time", zoxStatHook::KIND_PERFORMANCE_TIMER},
		{"Game Idle Time", zoxStatHook::KIND_PERFORMANCE_TIMER},
		{"Render Command Time", zoxStatHook::KIND_PERFORMANCE_TIMER},
		// Bytes of the recorded command arena: drawn as a size, not a bare number.
		{"Render Command Memory", zoxStatHook::KIND_MEMORY_COUNTER},
	};
	for (const case_s& c : cases) {
		// The hooks form a linked list that is searched by group and name, since their order is
		// not part of the check.
		const zoxStatHook* found = nullptr;
		for (const zoxStatHook* hook = zoxStatHook::First(); hook; hook = hook->GetNext()) {
			if (std::strcmp(hook->GetGroup(), "engine") == 0 && std::strcmp(hook->GetName(), c.name) == 0) {
				found = hook;
			}
		}
		// Must end the test when the row is missing, because the next line uses the pointer.
		ASSERT_NE(found, nullptr) << c.name;
		EXPECT_EQ(found->GetKind(), c.kind) << c.name;
	}
}

TEST_F(EngineTest, InputIsPolledAndDispatchedOnlyInFramesWithTicks) {
	// At 100 frames and 60 ticks a second, the first 10 ms pass is a frame without a tick. That
	// separates polling per frame from polling per tick.
	cl_engineFPS.Force("100");
	BeginLoop();
	input.PostEvent({inputEvent_s::KEY_DOWN, 97, 0, 0, 0, -1});
	input.PostEvent({inputEvent_s::STICK_AXES, 1, 2, 3, 4, 5});
	Pass(0.010);
	EXPECT_EQ(input.polls, 0) << "no tick was due";
	EXPECT_TRUE(game.events.empty());

	// The gathered 20 ms give the first tick. The events posted before the idle frame were kept in
	// the queue and arrive now, in their order.
	Pass(0.010);
	EXPECT_EQ(input.polls, 1);
	ASSERT_EQ(game.events.size(), 2u) << "neither the console nor the UI layer takes events yet";
	EXPECT_EQ(game.events[0].type, inputEvent_s::KEY_DOWN);
	EXPECT_EQ(game.events[0].data1, 97);
	EXPECT_EQ(game.events[1].type, inputEvent_s::STICK_AXES);
	EXPECT_EQ(game.events[1].data4, 4);
	EXPECT_EQ(game.events[1].slot, 5);
	inputEvent_s left;
	EXPECT_FALSE(input.FetchEvent(left)) << "dispatch empties the queue";
}

namespace {

// At namespace scope because the hook and the command can't capture, and atomic because the game
// thread and the main thread both use them.
std::atomic<bool> s_flushedCommandRan{false};
std::atomic<bool> s_ranBeforeFlushReturned{false};

// This clock counts processor time of the calling thread alone and stands still while it sleeps,
// which is how a sleeping wait is told from a spinning one.
double ThreadCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}

// The main thread's wait for the game thread sleeps: through a tick that
// takes a third of a second it uses next to no processor time, yet it wakes
// to run a flush the game thread asks for in the middle, and wakes again
// when the work is done.
TEST_F(EngineTest, WhileTheGameThreadWorksTheMainThreadSleepsAndServesItsFlushes) {
	// The flags keep their values for the life of the process, so they are cleared in case the
	// test is run more than once.
	s_flushedCommandRan.store(false);
	s_ranBeforeFlushReturned.store(false);
	game.onTick = [] {
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
		zoxRender::cCommands->AddCommand([] { s_flushedCommandRan.store(true); });
		zoxRender::cCommands->FlushCommands();
		// Copies the flag right after the flush returns. It is true only if the main thread ran
		// the command while the game thread was still inside FlushCommands.
		s_ranBeforeFlushReturned.store(s_flushedCommandRan.load());
		std::this_thread::sleep_for(std::chrono::milliseconds(150));
	};
	BeginLoop();
	const double cpuBefore = ThreadCpuSeconds();
	Pass(0.020);
	const double cpuUsed = ThreadCpuSeconds() - cpuBefore;
	EXPECT_EQ(game.ticks.load(), 1);
	EXPECT_TRUE(engine.GameThread()->WorkDone()) << "the pass ends once the game thread is done";
	EXPECT_TRUE(s_ranBeforeFlushReturned.load()) << "the flushed command ran while the game thread waited";
	// The tick sleeps for 300 ms in all, so a spinning wait would use about 0.3 s. The limit of
	// 0.1 s leaves room for the ordinary work of a pass.
	EXPECT_LT(cpuUsed, 0.1) << "the main thread spun for " << cpuUsed << " s of processor time";
}

TEST_F(EngineTest, AnExceptionOnTheGameThreadEndsTheProgramInTheSamePass) {
	// The error is thrown on the game thread but must surface on this one, as the app's fatal
	// error raised from within Pass, which is where it is caught.
	game.onTick = [] { zox::cEngine->GameThreadError("bad %s %d", "thing", 7); };
	BeginLoop();
	try {
		Pass(0.020);
		FAIL() << "the pass went on after the game thread failed";
	} catch (const fakeFatal_t& error) {
		EXPECT_STREQ(error.what(), "Game thread exception - bad thing 7\n");
	}
	EXPECT_TRUE(engine.GameThread()->IsStopping());
	EXPECT_TRUE(engine.GameThread()->m_bError);
}

TEST_F(EngineTest, GameThreadErrorCutsItsMessageToTheExceptionsSize) {
	const std::string longText(5000, 'x');
	try {
		engine.GameThreadError("%s", longText.c_str());
		FAIL() << "GameThreadError returned";
	} catch (const zoxException& exception) {
		// One byte of the buffer is the terminator, so the longest message is one less than its
		// size.
		EXPECT_EQ(std::strlen(exception.GetMessage()), zoxException::MESSAGE_SIZE - 1);
	}
}

TEST_F(EngineTest, ForceFrameRunsOneWholeFrameOnTheCallingThread) {
	// Called without BeginRunGame, so no game thread is running; the tick, the drawing and the
	// clear all have to happen on this thread.
	engine.ForceFrame();
	EXPECT_EQ(input.polls, 1);
	EXPECT_EQ(game.ticks.load(), 1);
	EXPECT_EQ(game.tickThread, std::this_thread::get_id());
	EXPECT_EQ(engine.m_iGameTick, 1);
	EXPECT_EQ(game.draws.load(), 1);
	EXPECT_EQ(state.clears.size(), 1u) << "drawn at once, not recorded";
	EXPECT_EQ(state.swaps, 0) << "nothing is presented";
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

TEST_F(EngineTest, ServicesStartInTheirFixedOrder) {
	engine.InitSubSystems();
	using e = zoxEngineLocal;
	// The expected log includes the print between the window and RHI steps, so moving that message
	// would fail the test just as moving a step would.
	const std::vector<std::string> expected = {
		Start(e::STARTUP_TIMER), Start(e::STARTUP_CVARS), Start(e::STARTUP_CLASSES), Start(e::STARTUP_FILE_SYSTEM),
		Start(e::STARTUP_GAME), Start(e::STARTUP_INPUT), Start(e::STARTUP_JOBS), Start(e::STARTUP_AUDIO),
		Start(e::STARTUP_MUSIC), Start(e::STARTUP_WINDOW), "print Initializing RHI and renderer\n",
		Start(e::STARTUP_RHI), Start(e::STARTUP_RENDERER), Start(e::STARTUP_CONSOLE), Start(e::STARTUP_UI),
	};
	EXPECT_EQ(log.Entries(), expected);
}

TEST_F(EngineTest, RunGameStartsTheGameBeforeItsThread) {
	engine.BeginRunGame();
	EXPECT_EQ(log.Entries(), std::vector<std::string>{"game Start"});
	EXPECT_TRUE(engine.m_bShowCursor);
	EXPECT_TRUE(engine.GameThread()->IsRunning());
}

TEST_F(EngineTest, ShutdownStopsTheGameThreadThenTheGameThenHandsOverInItsOrder) {
	struct case_s {
		const char* what;
		int platformType;
		bool audioDevice;
	};
	// The two rows differ in two ways at once: the second leaves out the console history and video
	// display steps, and the audio step as well.
	const case_s cases[] = {
		{"a desktop with a sound device", zoxPlatformApp::PLATFORM_TYPE_PC, true},
		{"a console platform without a sound device", 8, false},
	};
	class FakeAudio : public NullAudioDevice {
	public:
		void Update() override {}
		void Shutdown() override {}
	} audio;
	zoxAudio* previousAudio = zox::cAudio;
	for (const case_s& c : cases) {
		app.platformType = c.platformType;
		// A null audio pointer stands for a machine without a sound device, for which the audio
		// shutdown step has to be left out.
		zox::cAudio = c.audioDevice ? &audio : nullptr;
		BeginLoop();
		engine.Shutdown();
		using e = zoxEngineLocal;
		std::vector<std::string> expected = {"game Stop after the game thread", "app Shutdown", Stop(e::SHUTDOWN_MOVIE)};
		if (c.platformType & zoxPlatformApp::PLATFORM_TYPE_DESKTOP_MASK) {
			expected.push_back(Stop(e::SHUTDOWN_CONSOLE_HISTORY));
			expected.push_back(Stop(e::SHUTDOWN_VIDEO_DISPLAY));
		}
		expected.push_back(Stop(e::SHUTDOWN_JOBS));
		expected.push_back(Stop(e::SHUTDOWN_MUSIC));
		if (c.audioDevice) {
			expected.push_back(Stop(e::SHUTDOWN_AUDIO));
		}
		for (e::shutdownStep_e step : {e::SHUTDOWN_RENDERER, e::SHUTDOWN_FILE_SYSTEM, e::SHUTDOWN_CVARS,
				 e::SHUTDOWN_INPUT, e::SHUTDOWN_CLASSES, e::SHUTDOWN_STATIC_HEAP, e::SHUTDOWN_OBJECT_HEAP,
				 e::SHUTDOWN_SOCIAL, e::SHUTDOWN_SHADERS, e::SHUTDOWN_CONTEXT}) {
			expected.push_back(Stop(step));
		}
		EXPECT_EQ(log.Entries(), expected) << c.what;
		EXPECT_TRUE(app.m_bShuttingDown.load()) << c.what;
		// Both rows share one app object, so the flag is reset. Otherwise the second row would
		// find it already set and prove nothing.
		app.m_bShuttingDown.store(false);
	}
	// The fake device is a local object, so the global must stop pointing at it before the
	// function ends.
	zox::cAudio = previousAudio;
}

TEST_F(EngineTest, AQuitDuringStartUpWaitsForTheFirstFrame) {
	// As a configuration script run by the game's Init would.
	zox::cCommands->Execute("quit");
	EXPECT_TRUE(log.Entries().empty()) << "nothing shuts down while the services start";
	EXPECT_FALSE(engine.CloseRequested()) << "a script's quit lets the start-up movies play";
	engine.BeginRunGame();
	// 5 ms is less than a frame, so nothing is drawn and the pending quit has to stay pending.
	Pass(0.005);
	EXPECT_EQ(log.Entries(), std::vector<std::string>{"game Start"}) << "a pass without a frame changes nothing";
	Pass(0.020);
	// The frame's recorded commands run a pass later; the quit follows them.
	int passes = 1;
	// Stops as soon as four entries are logged; the bound keeps a quit that never comes from
	// looping for ever. The count starts at 1 for the pass above, so at most one more pass is
	// accepted.
	for (; passes < 4 && log.Entries().size() < 4; ++passes) {
		Pass(0.020);
	}
	const std::vector<std::string> entries = log.Entries();
	// The checks below index up to entry 3, so a shorter log has to end the test here.
	ASSERT_GE(entries.size(), 4u);
	EXPECT_LE(passes, 2) << "the quit waits for one drawn frame, no longer";
	EXPECT_GE(game.draws.load(), 1) << "the first frame ran";
	EXPECT_EQ(entries[1], "game Stop after the game thread");
	EXPECT_EQ(entries[2], "app Shutdown");
	EXPECT_EQ(entries[3], Stop(zoxEngineLocal::SHUTDOWN_MOVIE));
}

// Closed during the start-up movies (the game's Start), the window's request
// is kept for the first frame and tells the movies to end.
TEST_F(EngineTest, TheWindowClosedDuringStartUpEndsTheMoviesThenQuitsAtTheFirstFrame) {
	// The platform's quit callback, unlike the quit command in the test above, also makes
	// CloseRequested answer true at once.
	zoxPlatform::Imports().engine.quit();
	EXPECT_TRUE(log.Entries().empty());
	EXPECT_TRUE(engine.CloseRequested());
	engine.BeginRunGame();
	for (int pass = 0; pass < 4 && log.Entries().size() < 3; ++pass) {
		Pass(0.020);
	}
	const std::vector<std::string> entries = log.Entries();
	ASSERT_GE(entries.size(), 3u);
	EXPECT_EQ(entries[1], "game Stop after the game thread");
	EXPECT_EQ(entries[2], "app Shutdown");
	EXPECT_FALSE(engine.CloseRequested()) << "carried out";
}

TEST_F(EngineTest, TheWindowsCloseRequestShutsDown) {
	BeginLoop();
	// Once the loop is running the request is carried out within the call itself: no pass follows
	// before the log is read.
	zoxPlatform::Imports().engine.quit();
	const std::vector<std::string> entries = log.Entries();
	ASSERT_GE(entries.size(), 2u);
	EXPECT_EQ(entries[0], "game Stop after the game thread");
	EXPECT_EQ(entries[1], "app Shutdown");
}

TEST_F(EngineTest, TheFirstStartFollowsTheDisplaysRefreshRate) {
	struct case_s {
		bool userConfig;
		const char* refresh;
		std::vector<const char*> arguments; // the command line after the program's name
		int32_t fps;
	};
	// The rate follows the display only without a user configuration and without a rate on the
	// command line. Names match in any case, a name needs a value to count, and an argument
	// beginning with '-' ends the pairs of -setvar.
	const case_s cases[] = {
		{true, "144", {}, 60}, // a user configuration keeps its own rate
		{false, "144", {}, 144},
		{false, "3000", {}, 1920}, // clamped to the range
		{false, "0", {}, 60},      // a display without a known rate changes nothing
		// A rate given on the command line is the player's, on a first start too.
		{false, "144", {"-window", "+cl_engineFPS", "60"}, 60},
		{false, "144", {"+CL_ENGINEFPS", "60"}, 60},
		{false, "144", {"-setvar", "developer", "1", "cl_engineFPS", "60"}, 60},
		// Named but not given, or after the end of -setvar's pairs.
		{false, "144", {"-window", "+cl_engineFPS"}, 144},
		{false, "144", {"-setvar", "developer", "-window", "cl_engineFPS", "60"}, 144},
	};
	const char* const* const savedArgv = app.m_ppArgv;
	const int32_t savedArgc = app.m_iArgc;
	for (const case_s& c : cases) {
		// The first element takes the place of the program's name, and the row's arguments follow
		// from index 1.
		std::vector<const char*> argv = {"Morvaneth"};
		argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
		// The app gets a pointer into a vector that lasts for one round of the loop, so the saved
		// pointer and count are put back after it.
		app.m_ppArgv = argv.data();
		app.m_iArgc = static_cast<int32_t>(argv.size());
		// Set again for each row, because the previous one may have changed the rate and a row
		// expecting 60 would then fail.
		cl_engineFPS.Force("60");
		app.userConfig = c.userConfig;
		v_refresh.Force(c.refresh);
		engine.InitEngineRate();
		EXPECT_EQ(cl_engineFPS.GetInt(), c.fps) << "refresh " << c.refresh << ", user configuration " << c.userConfig
												<< ", " << c.arguments.size() << " arguments";
	}
	app.m_ppArgv = savedArgv;
	app.m_iArgc = savedArgc;
}

// ---------------------------------------------------------------------------
// Saved clock

TEST(EngineClock, TheClockRoundTripsThroughASaveInLittleEndianChunks) {
	zoxEngineLocal saved;
	// Four different bytes, so that the checks on the stored chunk show their order: the lowest,
	// 0x04, comes first.
	saved.m_iTimeMs = 0x01020304;
	saved.m_iReserved1 = -2;
	saved.m_dDeltaTime = 0.0123;
	saved.m_iGameTick = 77;
	// The largest 32-bit value is accepted for the frame count, whereas the next test has it
	// refused for the time and the tick.
	saved.m_iFrameCount = 0x7fffffff;
	saved.m_iReserved2 = 5;
	saved.m_iReserved3 = -6;
	zoxArchive save;
	save.Init();
	saved.Serialize(save);
	// The clock goes in as a single nested archive, which holds seven chunks, one for each field
	// set above.
	ASSERT_EQ(save.GetBlockCount(), 1);

	zoxArchive clock;
	ASSERT_EQ(save.OpenChunk(0, clock), ARCHIVE_OK);
	ASSERT_EQ(clock.GetBlockCount(), 7);
	int size = 0;
	const unsigned char* time = clock.GetChunk(0, &size);
	ASSERT_GE(size, 4);
	EXPECT_EQ(time[0], 0x04);
	EXPECT_EQ(time[1], 0x03);
	EXPECT_EQ(time[2], 0x02);
	EXPECT_EQ(time[3], 0x01);

	// The loader hands the nested archive over freshly opened.
	zoxArchive opened;
	ASSERT_EQ(save.OpenChunk(0, opened), ARCHIVE_OK);
	zoxEngineLocal restored;
	EXPECT_TRUE(restored.Deserialize(opened));
	EXPECT_EQ(restored.m_iTimeMs, saved.m_iTimeMs);
	EXPECT_EQ(restored.m_iReserved1, saved.m_iReserved1);
	// Compared exactly: 0.0123 has no exact binary form, so a value stored with less precision
	// would not match.
	EXPECT_EQ(restored.m_dDeltaTime, saved.m_dDeltaTime);
	EXPECT_EQ(restored.m_iGameTick, saved.m_iGameTick);
	EXPECT_EQ(restored.m_iFrameCount, saved.m_iFrameCount);
	EXPECT_EQ(restored.m_iReserved2, saved.m_iReserved2);
	EXPECT_EQ(restored.m_iReserved3, saved.m_iReserved3);
}

TEST(EngineClock, ASavedClockNearTheEdgeOfItsRangeIsRefusedAndChangesNothing) {
	const struct {
		const char* name;
		int32_t timeMs;
		int32_t gameTick;
	} cases[] = {
		{"largest time", INT32_MAX, 10},
		{"negative time", -1, 10},
		{"time past half the range", ARCHIVE_MAX_COUNTER + 1, 10},
		{"largest tick", 1000, INT32_MAX},
		{"negative tick", 1000, INT32_MIN},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxEngineLocal saved;
		saved.m_iTimeMs = c.timeMs;
		saved.m_iGameTick = c.gameTick;
		zoxArchive save;
		save.Init();
		saved.Serialize(save);
		zoxArchive opened;
		ASSERT_EQ(save.OpenChunk(0, opened), ARCHIVE_OK);
		zoxEngineLocal restored;
		// Values that occur in no row, so any write to the object would show. In the tick rows the
		// time of 1000 is acceptable, yet it must not be stored either: the fields have to be
		// checked before the first is assigned.
		restored.m_iTimeMs = 55;
		restored.m_iGameTick = 7;
		EXPECT_FALSE(restored.Deserialize(opened));
		EXPECT_EQ(restored.m_iTimeMs, 55);
		EXPECT_EQ(restored.m_iGameTick, 7);
	}
}

TEST(EngineClock, AShortSavedClockChangesNothing) {
	zoxArchive clock;
	clock.Init();
	// Three values where seven are needed. The first would be a valid time, so loading field by
	// field without looking at the count first would overwrite the 55.
	const int32_t values[3] = {1000, 0, 0};
	for (int32_t value : values) {
		clock.AddValue(value);
	}
	zoxEngineLocal restored;
	restored.m_iTimeMs = 55;
	EXPECT_FALSE(restored.Deserialize(clock));
	EXPECT_EQ(restored.m_iTimeMs, 55);
}
