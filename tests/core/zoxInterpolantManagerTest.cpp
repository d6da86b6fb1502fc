/*
 * Tests the service that blends displayed values between game ticks: how it times a tick, turns
 * the present moment into a fraction, and visits its interpolants to save and blend them. A clock
 * set by hand replaces the platform timer, so a timing case sets the rate, calls SaveMilliseconds
 * at the tick's start, moves the clock and then asks for the fraction or a blend. Where a manager
 * is needed the cases build a local one, except the last, which uses the program's own. The
 * statistics hooks and cl_interpolation are shared by the process.
 */
#include "support/FileEnvironment.h"
#include "core/zoxInterpolantManagerLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxJobTestUtil.h"
#include "core/zoxParallelJobManager.h"
#include "core/zoxStatHooks.h"
#include "platform/zoxPlatformTimer.h"
#include "support/CountingTimerSink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A clock the test sets by hand, installed as the platform timer for the scope.
class FakeClock : public zoxPlatformTimer {
public:
	// Installs itself and remembers the timer it replaces, which the destructor puts back. Nested
	// clocks therefore have to end in the reverse order of their creation, as locals do.
	FakeClock() : m_previous(zoxPlatform::cTimer) { zoxPlatform::cTimer = this; }
	~FakeClock() override { zoxPlatform::cTimer = m_previous; }
	uint64_t GetMilliseconds() override { return now; }

	uint64_t now = 0;

private:
	zoxPlatformTimer* m_previous;
};

// Initialised with the other globals of the file, so the environment is registered before the
// tests start running.
const ::testing::Environment* const g_environment =
	AddFileEnvironment(__FILE__, new JobSystemEnvironment());

// Walks the chain of hooks from First() and returns the first whose group and name both match, or
// null when none does.
zoxStatHook* FindStat(const char* group, const char* name) {
	for (zoxStatHook* hook = zoxStatHook::First(); hook; hook = hook->GetNext()) {
		if (std::strcmp(hook->GetGroup(), group) == 0 && std::strcmp(hook->GetName(), name) == 0) {
			return hook;
		}
	}
	return nullptr;
}

zoxStatCounterHook& TotalInterpolants() {
	zoxStatHook* hook = FindStat("engine", "Total Interpolants");
	EXPECT_NE(hook, nullptr);
	// The static_cast below checks nothing at run time; the kind is what tells that the hook
	// really is a counter.
	EXPECT_EQ(hook->GetKind(), zoxStatHook::KIND_SIMPLE_COUNTER);
	return *static_cast<zoxStatCounterHook*>(hook);
}

// --- timing ---------------------------------------------------------------------

TEST(InterpolantManagerTest, RateIsTicksPerMillisecond) {
	// The rate is ticks per second divided by 1000, so 60 gives 0.06. Zero gives a rate of 0,
	// which a later test uses as the state before a rate is known.
	zoxInterpolantManagerLocal manager;
	const struct {
		int32_t ticksPerSecond;
		float expected;
	} cases[] = {{60, 0.06f}, {30, 0.03f}, {10, 0.01f}, {0, 0.0f}};
	for (const auto& c : cases) {
		manager.UpdateRate(c.ticksPerSecond);
		EXPECT_FLOAT_EQ(manager.GetRate(), c.expected) << c.ticksPerSecond << " ticks per second";
	}
}

TEST(InterpolantManagerTest, TickLengthIsTheWholeMillisecondsToTheNextTick) {
	const struct {
		int32_t ticksPerSecond;
		uint64_t now;
		uint64_t expectedLength;
	} cases[] = {
		{60, 0, 16},      // 16.67 ms truncated
		{60, 1000, 16},
		{30, 1000, 33},
		{10, 5000, 100},
	};
	FakeClock clock;
	zoxInterpolantManagerLocal manager;
	// One manager serves all the cases, which also shows that a new rate takes effect at the next
	// SaveMilliseconds. At 30 Hz from 1000 ms, the 33.33 ms are cut to 33 and the next tick is at
	// 1033.
	for (const auto& c : cases) {
		manager.UpdateRate(c.ticksPerSecond);
		clock.now = c.now;
		manager.SaveMilliseconds();
		EXPECT_EQ(manager.GetTickStart(), c.now);
		EXPECT_EQ(manager.GetTickLength(), c.expectedLength) << c.ticksPerSecond << " Hz at " << c.now << " ms";
		EXPECT_EQ(manager.GetNextTick(), c.now + c.expectedLength);
	}
}

struct fractionCase_s {
	const char* name;
	uint64_t sinceTick;          // ms from the tick's start to the frame
	uint64_t lastDisplay;        // ms the last display took
	float expected;
};

class FractionTest : public ::testing::TestWithParam<fractionCase_s> {};

// The fraction is the time since the tick plus the length of the last display, divided by the tick
// length and capped at 1. With 4 ms since the tick and 4 ms of display, 8 / 16 gives 0.5; with 40
// and 10, 50 / 16 is above 3 and becomes 1.
TEST_P(FractionTest, FractionAimsAtTheMomentTheFrameIsShown) {
	const fractionCase_s& c = GetParam();
	FakeClock clock;
	zoxInterpolantManagerLocal manager;
	manager.UpdateRate(60);
	// The previous frame's display.
	clock.now = 900;
	// The display is timed by the clock's difference between the two calls, so the clock has to be
	// moved in between. It ends at 916 at the latest, before the tick at 1000.
	manager.StartDisplay();
	clock.now = 900 + c.lastDisplay;
	manager.EndDisplay();
	ASSERT_EQ(manager.GetLastDisplayDuration(), c.lastDisplay);
	// The tick: 16 ms long at 60 Hz.
	clock.now = 1000;
	manager.SaveMilliseconds();
	// The expected fractions are all sixteenths, so another tick length would make every later
	// comparison meaningless.
	ASSERT_EQ(manager.GetTickLength(), 16u);

	clock.now = 1000 + c.sinceTick;
	EXPECT_FLOAT_EQ(manager.GetInterpolationFraction(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Moments, FractionTest,
	::testing::Values(fractionCase_s{"AtTheTickShowsThePreviousValues", 0, 0, 0.0f},
		fractionCase_s{"QuarterTick", 4, 0, 0.25f},
		fractionCase_s{"HalfTick", 8, 0, 0.5f},
		fractionCase_s{"QuarterTickPlusQuarterTickOfDisplay", 4, 4, 0.5f},
		fractionCase_s{"ThreeQuarters", 12, 0, 0.75f},
		fractionCase_s{"FullTickShowsTheLiveValues", 16, 0, 1.0f},
		fractionCase_s{"DisplayTimeAloneReachesTheNextTick", 0, 16, 1.0f},
		fractionCase_s{"LongAfterIsLoweredToOne", 40, 10, 1.0f}),
	[](const ::testing::TestParamInfo<fractionCase_s>& info) { return std::string(info.param.name); });

TEST(InterpolantManagerTest, WithoutATickLengthTheLiveValuesAreShown) {
	FakeClock clock;
	const struct {
		const char* name;
		int32_t ticksPerSecond;
		// Near 2^40 neighbouring single precision values lie 131072 apart, so 2^40 + 1000 rounds
		// down to 2^40 and the 1000 ms are lost.
		uint64_t now;
	} cases[] = {
		{"no rate yet", 0, 1000},
		// So far on that single precision rounds now to a value whose next
		// tick lies before the real now.
		{"next tick before now", 60, (1ull << 40) + 1000},
	};
	for (const auto& c : cases) {
		// A new manager for each case, so no tick length is left over from the one before.
		zoxInterpolantManagerLocal manager;
		manager.UpdateRate(c.ticksPerSecond);
		clock.now = c.now;
		manager.SaveMilliseconds();
		EXPECT_EQ(manager.GetTickLength(), 0u) << c.name;
		// With a length of 0 there is nothing to divide by, and the answer is 1, the fraction that
		// shows live values.
		EXPECT_FLOAT_EQ(manager.GetInterpolationFraction(), 1.0f) << c.name;
	}
}

// --- saving and blending ------------------------------------------------------------

// Logs its calls to a shared record, to check the order the service keeps.
class RecordingInterpolant : public zoxInterpolantImpl<float> {
public:
	// The log is held by reference and has to outlive the interpolant, so the tests declare it
	// first.
	RecordingInterpolant(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
	// Left empty because the cases using this class save values but do not blend them.
	void Interpolate(float fraction) override {}
	void SaveValue() override {
		m_log.push_back(m_name);
		// The base still does the real saving; without it the checks on GetPreviousValue would see
		// the values from registration.
		zoxInterpolantImpl<float>::SaveValue();
	}

private:
	std::string m_name;
	std::vector<std::string>& m_log;
};

TEST(InterpolantManagerTest, SavePreviousValuesVisitsEveryInterpolantInRegistrationOrder) {
	zoxInterpolantManagerLocal manager;
	std::vector<std::string> log;
	float values[3] = {1.0f, 2.0f, 3.0f};
	RecordingInterpolant a("a", log);
	RecordingInterpolant b("b", log);
	RecordingInterpolant c("c", log);
	a.Register(&values[0], &manager);
	b.Register(&values[1], &manager);
	c.Register(&values[2], &manager);
	// Registration stored 1, 2 and 3 as previous values. Changing the first and third afterwards
	// shows that saving reads the live values again, while the second stays at 2.
	values[0] = 10.0f;
	values[2] = 30.0f;
	manager.SavePreviousValues();
	EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_FLOAT_EQ(a.GetPreviousValue(), 10.0f);
	EXPECT_FLOAT_EQ(b.GetPreviousValue(), 2.0f);
	EXPECT_FLOAT_EQ(c.GetPreviousValue(), 30.0f);
}

// Several added in one go land at the end in the order given, as one
// registration after another would put them, also when some were in the
// list already (the newest of them last of all) and when it held none.
TEST(InterpolantManagerTest, InterpolantsAddedTogetherAreAppendedInTheirOrder) {
	struct addCase_s {
		const char* name;
		std::vector<int> registeredFirst;  // one by one, before
		std::vector<int> addedTogether;
		std::vector<std::string> order;
	};
	// Numbers 0 to 3 stand for a to d. In AgainWhileListed the list a, b, c, d gives up its first
	// three and takes them back at the end, which leaves d, a, b, c.
	const addCase_s cases[] = {
		{"IntoAnEmptyList", {}, {0, 1, 2}, {"a", "b", "c"}},
		{"AfterOthers", {3}, {0, 1, 2}, {"d", "a", "b", "c"}},
		{"AgainWhileListed", {0, 1, 2, 3}, {0, 1, 2}, {"d", "a", "b", "c"}},
		{"AgainWhileLastInTheList", {3, 0, 1, 2}, {0, 1, 2}, {"d", "a", "b", "c"}},
	};
	for (const addCase_s& c : cases) {
		zoxInterpolantManagerLocal manager;
		std::vector<std::string> log;
		float values[4] = {1.0f, 2.0f, 3.0f, 4.0f};
		// Declared after the manager and the log, so the interpolants are destroyed while both
		// still exist.
		RecordingInterpolant all[4] = {{"a", log}, {"b", log}, {"c", log}, {"d", log}};
		for (int i : c.registeredFirst) {
			all[i].Register(&values[i], &manager);
		}
		std::vector<zoxInterpolantBase*> together;
		for (int i : c.addedTogether) {
			// Each one needs its live value before it joins the list, since saving without one
			// raises an assertion.
			all[i].Bind(&values[i]);
			together.push_back(&all[i]);
		}
		manager.AddInterpolants(together.data(), static_cast<uint32_t>(together.size()));
		// An interpolant listed twice would show up here as too high a count.
		EXPECT_EQ(manager.GetNumInterpolants(), c.order.size()) << c.name;
		manager.SavePreviousValues();
		EXPECT_EQ(log, c.order) << c.name;
	}
}

struct blendCase_s {
	const char* name;
	const char* interpolation;
	float expectedShare;         // of the live value shown
	bool counted;
};

class BlendTest : public ::testing::TestWithParam<blendCase_s> {};

TEST_P(BlendTest, InterpolateShowsEveryInterpolantAtTheFrameFraction) {
	const blendCase_s& c = GetParam();
	ScopedCvarValue interpolation(cl_interpolation, c.interpolation);
	FakeClock clock;
	zoxInterpolantManagerLocal manager;
	manager.UpdateRate(60);

	constexpr int kCount = 1000;
	// Sized once and not grown later, because each interpolant keeps a pointer to its element and
	// a reallocation would move them.
	std::vector<float> live(kCount, 0.0f);
	// Interpolants are linked to one another by address, so they live on the heap; when this
	// vector grows, just the owning pointers move.
	std::vector<std::unique_ptr<zoxInterpolant<float>>> interpolants;
	for (int i = 0; i < kCount; i++) {
		interpolants.push_back(std::make_unique<zoxInterpolant<float>>());
		interpolants.back()->Register(&live[i], &manager);
	}
	// A tick moves every value from 0 to i; the frame falls half way into it.
	clock.now = 2000;
	manager.SaveMilliseconds();
	// Has to come before the live values change: this stores 0 as the previous value of each one.
	manager.SavePreviousValues();
	for (int i = 0; i < kCount; i++) {
		live[i] = static_cast<float>(i);
	}
	// 8 ms into a 16 ms tick, with no display timed yet, gives 0.5. Interpolant 10 then shows 5,
	// or its live 10 when the setting is off.
	clock.now = 2008;
	manager.Interpolate();
	for (int i = 0; i < kCount; i++) {
		ASSERT_FLOAT_EQ(interpolants[i]->GetValue(), static_cast<float>(i) * c.expectedShare) << "interpolant " << i;
	}
	EXPECT_EQ(TotalInterpolants().Get(), c.counted ? kCount : 0);

	// The next frame reuses the same job list.
	clock.now = 2012;
	// At 12 ms the fraction is 0.75, but the point here is the counter: it has to read 1000 again,
	// not 2000.
	manager.Interpolate();
	EXPECT_EQ(TotalInterpolants().Get(), c.counted ? kCount : 0) << "the count restarts every frame";
}

INSTANTIATE_TEST_SUITE_P(Settings, BlendTest,
	::testing::Values(blendCase_s{"InterpolationOn", "1", 0.5f, true},
		blendCase_s{"InterpolationOffShowsLiveValues", "0", 1.0f, false}),
	[](const ::testing::TestParamInfo<blendCase_s>& info) { return std::string(info.param.name); });

TEST(InterpolantManagerTest, InterpolantRegisteredDuringATickDoesNotBlendFromAStaleValue) {
	FakeClock clock;
	zoxInterpolantManagerLocal manager;
	manager.UpdateRate(60);
	clock.now = 3000;
	manager.SaveMilliseconds();
	manager.SavePreviousValues();
	// Born in the middle of the tick at 7.
	float live = 7.0f;
	zoxInterpolant<float> interpolant;
	// Registering takes 7 as the previous value too, so the blend runs from 7 to 7. Starting from
	// 0 instead, a quarter of the tick would show 1.75.
	interpolant.Register(&live, &manager);
	clock.now = 3004;
	manager.Interpolate();
	EXPECT_FLOAT_EQ(interpolant.GetValue(), 7.0f);
}

// --- statistics --------------------------------------------------------------------

TEST(InterpolantManagerTest, InterpolateIsMeasuredByTheEngineGroupsTimer) {
	zoxStatHook* hook = FindStat("engine", "Interpolate Time");
	ASSERT_NE(hook, nullptr);
	ASSERT_EQ(hook->GetKind(), zoxStatHook::KIND_PERFORMANCE_TIMER);
	zoxStatTimerHook& timer = *static_cast<zoxStatTimerHook*>(hook);
	CountingTimer counting;
	timer.Attach(&counting);
	zoxInterpolantManagerLocal manager;
	manager.Interpolate();
	manager.Interpolate();
	// Detached before counting goes out of scope, because the hook outlives this test and would
	// keep a pointer to it.
	timer.Attach(nullptr);
	// Each call is timed once from start to end, even though the manager holds no interpolants.
	EXPECT_EQ(counting.starts, 2);
	EXPECT_EQ(counting.ends, 2);
}

TEST(InterpolantManagerTest, SettingIsRegisteredWithItsFlagsDefaultAndText) {
	EXPECT_STREQ(cl_interpolation.GetName(), "cl_interpolation");
	EXPECT_EQ(cl_interpolation.GetFlags(), static_cast<uint32_t>(CVF_BOOL | CVF_CONFIG));
	EXPECT_STREQ(cl_interpolation.GetDefault(), "1");
	EXPECT_STREQ(cl_interpolation.GetDescription(), "Enables interpolation (for high FPS and 144hz users)");
}

TEST(InterpolantManagerTest, ProgramServiceIsTheOneBehindTheGlobalPointer) {
	EXPECT_EQ(static_cast<zoxInterpolantManager*>(&zoxInterpolantManagerLocal::Program()), zox::cInterpolantManager);
	float live = 1.0f;
	zoxInterpolant<float> interpolant;
	// Compared with the count beforehand, as other code in the process may have interpolants in
	// this list.
	const uint32_t before = zoxInterpolantManagerLocal::Program().GetNumInterpolants();
	// With no manager given, registration goes to the program's service. The interpolant takes
	// itself off that list when it is destroyed at the end of the test.
	interpolant.Register(&live);
	EXPECT_EQ(zoxInterpolantManagerLocal::Program().GetNumInterpolants(), before + 1);
}

}
