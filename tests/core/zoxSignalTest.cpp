/*
 * Checks the two kinds of signal: a manual-reset one stays raised until Clear and lets every wait
 * through, while an auto-reset one is used up by the wait that sees it. A table covers waits on a
 * single thread, further tests cover wake-ups and hand-overs between threads, and a scripted
 * platform layer produces wake-ups that nobody sent. Init picks the kind and comes before any
 * other call on the signal.
 */
#include "core/zoxSignal.h"

#include "support/ScriptedPlatformThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

int64_t ElapsedMs(clock_type::time_point start) {
	return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
}

struct waitCase_s {
	const char* name;
	bool manualReset;
	bool raisedBefore;
	int32_t milliseconds;
	bool expectSeen;
	bool expectStillRaised;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const waitCase_s& c, std::ostream* os) {
	*os << c.name;
}

const waitCase_s kWaitCases[] = {
	{"UnraisedLooksOnly", false, false, 0, false, false},
	{"UnraisedManualLooksOnly", true, false, 0, false, false},
	{"AutoResetIsConsumed", false, true, 0, true, false},
	{"ManualResetStaysRaised", true, true, 0, true, true},
	{"AutoResetSeenWithLimit", false, true, 500, true, false},
	{"UnraisedTimesOut", false, false, 30, false, false},
};

class SignalWaitTest : public testing::TestWithParam<waitCase_s> {};

TEST_P(SignalWaitTest, WaitSeesRaisedStateAndAutoResetConsumesIt) {
	const waitCase_s& c = GetParam();
	zoxSignal signal;
	signal.Init(c.manualReset);
	if (c.raisedBefore) {
		signal.Raise();
	}
	const auto start = clock_type::now();
	EXPECT_EQ(signal.Wait(c.milliseconds), c.expectSeen);
	if (!c.expectSeen) {
		EXPECT_GE(ElapsedMs(start), c.milliseconds) << "a timed wait ended before its limit";
	}
	// A look without waiting reveals what the first wait left behind: still raised for manual
	// reset, lowered for auto reset.
	EXPECT_EQ(signal.Wait(0), c.expectStillRaised) << "state after the first wait";
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalWaitTest, testing::ValuesIn(kWaitCases),
	[](const testing::TestParamInfo<waitCase_s>& info) { return std::string(info.param.name); });

TEST(SignalTest, ManualResetReleasesEveryWaitUntilCleared) {
	zoxSignal signal;
	signal.Init(true);
	signal.Raise();
	for (int i = 0; i < 5; ++i) {
		EXPECT_TRUE(signal.Wait(0)) << "wait " << i;
	}
	signal.Clear();
	EXPECT_FALSE(signal.Wait(0));
}

TEST(SignalTest, ManualRaiseWakesEveryWaitingThread) {
	zoxSignal signal;
	signal.Init(true);
	std::atomic<int> released{0};
	std::thread waiters[4];
	for (auto& waiter : waiters) {
		waiter = std::thread([&] {
			// The limit makes a missed wake-up fail the count instead of hanging the test.
			if (signal.Wait(5000)) {
				++released;
			}
		});
	}
	// Gives the threads time to reach their wait. A late one does not spoil the result, because
	// the signal stays raised.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	signal.Raise();
	for (auto& waiter : waiters) {
		waiter.join();
	}
	EXPECT_EQ(released.load(), 4);
}

TEST(SignalTest, AutoResetRaisesAreNeverLostInPingPong) {
	// Two threads hand a turn back and forth; a lost raise would leave one of
	// them waiting until its limit.
	zoxSignal ping;
	zoxSignal pong;
	ping.Init(false);
	pong.Init(false);
	constexpr int kRounds = 5000;
	std::atomic<int> missed{0};
	std::thread other([&] {
		for (int i = 0; i < kRounds; ++i) {
			if (!ping.Wait(5000)) {
				++missed;
			}
			// Raised even after a missed turn, so both loops run through all rounds and join
			// returns.
			pong.Raise();
		}
	});
	for (int i = 0; i < kRounds; ++i) {
		ping.Raise();
		if (!pong.Wait(5000)) {
			++missed;
		}
	}
	other.join();
	EXPECT_EQ(missed.load(), 0);
}

TEST(SignalTest, SpuriousWakeupIsNotTakenForTheSignal) {
	ScriptedPlatformThread threads;
	threads.spuriousWakeups = true;
	zoxSignal signal;
	signal.Init(false);

	const auto start = clock_type::now();
	EXPECT_FALSE(signal.Wait(40)) << "a wake-up nobody sent counted as the signal";
	EXPECT_GE(ElapsedMs(start), 40);
	// Without at least one such wake-up the checks above would prove nothing.
	EXPECT_GT(threads.spuriousCount.load(), 0) << "the scripted platform never woke the wait";

	std::thread raiser([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		signal.Raise();
	});
	// With no limit set, returning true here must come from the raise 20 ms later.
	EXPECT_TRUE(signal.Wait(zoxSignal::WAIT_INFINITE));
	raiser.join();
	signal.Destroy();
}

}
