/*
 * Drives the toolkit's timers from a hand-moved clock and compares when callbacks ran with an
 * expected timeline. A callback's return value is its next interval, and 0 stops the timer. The
 * callbacks reach the test through the object they are armed on, whose pushes pointer leads back
 * to the fixture's vector. The timers live inside that object, so destroying it must also cancel
 * them.
 */
#include "agToolkitFixture.h"

#include <vector>

namespace {

using agtest::Counters;
using agtest::ToolkitTest;

// A widget with the two repeat timers an engine button keeps.
struct repeater_t {
	// Has to stay the first member, because the toolkit treats the start of the block as an
	// ag_object.
	ag_object obj;
	ag_timer delay;
	ag_timer repeat;
	// A pointer, since the toolkit allocates the block by its byte size and no C++ constructor
	// runs for a vector held here.
	std::vector<uint32_t>* pushes;
};

ag_object_class g_repeaterClass = {"Agar(Repeater)", sizeof(repeater_t), {0, 0}, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, {}};

class TimerTest : public ToolkitTest {
protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		ASSERT_EQ(AG_RegisterClass(&g_repeaterClass), 0) << AG_GetError();
		r = static_cast<repeater_t*>(AG_ObjectNew(nullptr, "button", &g_repeaterClass));
		AG_InitTimer(&r->delay, "delay", 0);
		AG_InitTimer(&r->repeat, "repeat", 0);
		r->pushes = &pushes;
	}
	void TearDown() override {
		// Null once a case has destroyed the object itself. Otherwise it has to go before the base
		// teardown shuts the core down and counts live blocks.
		if (r) {
			AG_ObjectDestroy(r);
		}
		ToolkitTest::TearDown();
	}
	repeater_t* r = nullptr;
	std::vector<uint32_t> pushes;
};

uint32_t Repeat(ag_timer* timer, AG_Event* event) {
	repeater_t* self = static_cast<repeater_t*>(AG_SELF());
	self->pushes->push_back(Counters().now);
	// Returning its own interval keeps the timer going at the same pace; an interval of 0 makes it
	// run once.
	return timer->ival;
}

// Mouse: the delay starts the repeat timer, which pushes at each expiry.
uint32_t MouseDelay(ag_timer*, AG_Event* event) {
	repeater_t* self = static_cast<repeater_t*>(AG_SELF());
	AG_AddTimer(self, &self->repeat, static_cast<uint32_t>(agMouseSpinIval), Repeat, nullptr);
	return 0;
}

// Keys: the delay's expiry pushes and re-arms at the repeat interval.
uint32_t KeyDelay(ag_timer*, AG_Event* event) {
	repeater_t* self = static_cast<repeater_t*>(AG_SELF());
	self->pushes->push_back(Counters().now);
	return static_cast<uint32_t>(agKbdRepeat);
}

TEST_F(TimerTest, RepeatTimelinesFollowTheDelayAndInterval) {
	struct row_t {
		const char* what;
		uint32_t delay;
		AG_TimerFn fn;
		uint32_t runFor;
		std::vector<uint32_t> expected;
	};
	// The mouse delay pushes nothing itself, so the first push comes one interval after it: 250 +
	// 50 = 300, then 350. The key delay pushes at its own expiry, 250, and then 35 later at 285.
	const row_t rows[] = {
		{"button repeat", static_cast<uint32_t>(agMouseSpinDelay), MouseDelay, 360, {0, 300, 350}},
		{"key repeat", static_cast<uint32_t>(agKbdDelay), KeyDelay, 300, {0, 250, 285}},
	};
	for (const row_t& row : rows) {
		// No timer is running at this point, so the clock can go back to 0 and each row's times
		// count from its own press.
		Counters().now = 0;
		pushes.assign(1, 0); // the press itself
		ASSERT_EQ(AG_AddTimer(r, &r->delay, row.delay, row.fn, nullptr), 0);
		Advance(row.runFor);
		EXPECT_EQ(pushes, row.expected) << row.what;
		AG_DelTimer(r, &r->delay);
		// One of the two is already stopped here, so deleting an idle timer has to be harmless.
		AG_DelTimer(r, &r->repeat);
		EXPECT_FALSE(AG_TimersRunning()) << row.what;
	}
}

uint32_t StopsAtOnce(ag_timer*, AG_Event*) {
	return 0;
}
uint32_t DeletesItself(ag_timer* timer, AG_Event* event) {
	AG_DelTimer(AG_SELF(), timer);
	return 10; // ignored: it was stopped
}
// The timer's memory goes with the object, so the returned 10 must not be used to arm it again.
uint32_t DestroysItsObject(ag_timer*, AG_Event* event) {
	AG_ObjectDestroy(AG_SELF());
	return 10;
}

TEST_F(TimerTest, CallbacksStopTheirTimer) {
	struct row_t {
		const char* what;
		AG_TimerFn fn;
	};
	const row_t rows[] = {{"returns 0", StopsAtOnce}, {"deletes itself", DeletesItself}};
	for (const row_t& row : rows) {
		AG_AddTimer(r, &r->delay, 10, row.fn, nullptr);
		Advance(10);
		EXPECT_FALSE(AG_TimerIsRunning(&r->delay)) << row.what;
		EXPECT_FALSE(AG_TimersRunning()) << row.what;
	}
	AG_AddTimer(r, &r->delay, 10, DestroysItsObject, nullptr);
	r = nullptr; // the callback frees it
	Advance(10);
	EXPECT_FALSE(AG_TimersRunning());
}

// Pushes 1 as a marker, then arms the second timer with interval 0, so that it is due at the very
// time of the current pass.
uint32_t AddsAnother(ag_timer*, AG_Event* event) {
	repeater_t* self = static_cast<repeater_t*>(AG_SELF());
	self->pushes->push_back(1);
	AG_AddTimer(self, &self->repeat, 0, Repeat, nullptr);
	return 0;
}

TEST_F(TimerTest, TimersArmedDuringARunWaitForTheNext) {
	Counters().now = 0;
	AG_AddTimer(r, &r->delay, 10, AddsAnother, nullptr);
	Counters().now = 10;
	// Called directly instead of through Advance, so that each call is exactly one pass at time
	// 10.
	AG_ProcessTimeouts(10);
	EXPECT_EQ(pushes, std::vector<uint32_t>{1}) << "the new timer, due at once, did not run in the same pass";
	AG_ProcessTimeouts(10);
	EXPECT_EQ(pushes, (std::vector<uint32_t>{1, 10}));
}

TEST_F(TimerTest, ALateTickFiresOnceAndKeepsTheRhythmInTheFuture) {
	Counters().now = 0;
	AG_AddTimer(r, &r->repeat, 10, Repeat, nullptr);
	// Jumps over the expiries from 10 to 90 in one go, where Advance would have visited them in
	// steps. The next expiry must then fall after 101 and no later than 111.
	Counters().now = 100;
	AG_ProcessTimeouts(100);
	EXPECT_EQ(pushes.size(), 1u) << "no burst of the missed expiries";
	Counters().now = 101;
	AG_ProcessTimeouts(101);
	EXPECT_EQ(pushes.size(), 1u) << "the next expiry is counted on, not due at once";
	Counters().now = 111;
	AG_ProcessTimeouts(111);
	EXPECT_EQ(pushes.size(), 2u);
}

TEST_F(TimerTest, DestroyingTheObjectCancelsItsTimers) {
	AG_AddTimer(r, &r->delay, 10, KeyDelay, nullptr);
	AG_AddTimer(r, &r->repeat, 20, Repeat, nullptr);
	EXPECT_TRUE(AG_TimersRunning());
	AG_ObjectDestroy(r);
	r = nullptr;
	EXPECT_FALSE(AG_TimersRunning());
	Advance(50); // nothing may touch the freed object
}

constexpr ag_event_def<int> kPushed{"button-pushed"};

void CountPush(AG_Event* event) {
	static_cast<repeater_t*>(AG_SELF())->pushes->push_back(static_cast<uint32_t>(AG_INT(1)));
}
int Level(AG_Event* event) {
	return AG_INT(1);
}

TEST_F(TimerTest, TicksAllocateNothingOnceWarm) {
	int value = 0;
	AG_BindInt(r, "value", &value);
	AG_RedrawOnChange(r, 10, "value");
	AG_SetIntFn(r, "level", Level, "%i", 4);
	AG_SetEvent(r, kPushed, CountPush, nullptr);
	AG_AddTimer(r, &r->repeat, 5, Repeat, "%s", "bound text");
	// Lets the timer and the 10 ms poll run before the count is taken, so first-use allocations
	// stay out of it. The growth of pushes is not counted, as the vector does not use the
	// toolkit's hooks.
	Advance(20);
	const long before = Counters().allocs;
	for (int tick = 0; tick < 50; ++tick) {
		++value;
		Advance(5);
		AG_PostEvent(nullptr, r, kPushed, tick);
		EXPECT_EQ(AG_GetInt(r, "level"), 4);
	}
	EXPECT_EQ(Counters().allocs, before) << "timers, polling, posting and reading allocate nothing";
	EXPECT_GT(pushes.size(), 50u);
}

}
