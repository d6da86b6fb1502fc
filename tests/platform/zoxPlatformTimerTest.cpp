/*
 * Checks the timer service's two elapsed-time clocks and its performance counter against real
 * sleeps. Waits are tested only for their lower bound, because a busy machine may sleep longer
 * than asked. The start of the clocks can be seen once per process, so that test runs in a child
 * process.
 */
#include "platform/zoxPlatformTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

zoxPlatformTimer& Timer() {
	return *zoxPlatform::cTimer;
}

TEST(PlatformTimerTest, FirstGetSecondsAnswersZeroAfterGetMilliseconds) {
	// Each clock starts at its own first call; run in a fresh process so that
	// no earlier test has started either.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child reports through its exit code: 0 only if the first GetSeconds is exactly 0.0
	// although the millisecond clock has already reached 20.
	EXPECT_EXIT(
		{
			Timer().GetMilliseconds();
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			const double first = Timer().GetSeconds();
			std::exit(first == 0.0 && Timer().GetMilliseconds() >= 20 ? 0 : 1);
		},
		testing::ExitedWithCode(0), "");
}

TEST(PlatformTimerTest, SleepAdvancesBothClocks) {
	const uint64_t milliseconds = Timer().GetMilliseconds();
	const double seconds = Timer().GetSeconds();
	Timer().Sleep(30);
	EXPECT_GE(Timer().GetMilliseconds() - milliseconds, 30u);
	EXPECT_GE(Timer().GetSeconds() - seconds, 0.030);
}

TEST(PlatformTimerTest, ClocksNeverRunBackwardsOnAnyThread) {
	std::vector<std::thread> threads;
	std::atomic<int> backwards{0};
	for (int t = 0; t < 4; ++t) {
		threads.emplace_back([&] {
			uint64_t lastMs = Timer().GetMilliseconds();
			double lastS = Timer().GetSeconds();
			for (int i = 0; i < 20000; ++i) {
				const uint64_t ms = Timer().GetMilliseconds();
				const double s = Timer().GetSeconds();
				// Equal readings are allowed, as many calls fall within one millisecond. Each
				// thread compares only with its own earlier readings.
				if (ms < lastMs || s < lastS) {
					++backwards;
				}
				lastMs = ms;
				lastS = s;
			}
		});
	}
	for (auto& thread : threads) {
		thread.join();
	}
	EXPECT_EQ(backwards.load(), 0);
}

TEST(PlatformTimerTest, MeasurePerformanceOfOneSecondOfTicksIsOneThousandMilliseconds) {
	const uint64_t frequency = Timer().GetPerformanceFrequency();
	ASSERT_GT(frequency, 0u);
	EXPECT_DOUBLE_EQ(Timer().MeasurePerformance(frequency), 1000.0);
	// The halved frequency is an integer, so an odd one loses half a tick: 5 ticks per second
	// gives 2 ticks and 400 ms, not 500. The expected value repeats that division.
	EXPECT_DOUBLE_EQ(Timer().MeasurePerformance(frequency / 2), 1000.0 * static_cast<double>(frequency / 2) /
		static_cast<double>(frequency));
	EXPECT_DOUBLE_EQ(Timer().MeasurePerformance(0), 0.0);
}

TEST(PlatformTimerTest, PerformanceCounterAdvances) {
	const uint64_t before = Timer().GetPerformanceCounter();
	Timer().Sleep(5);
	EXPECT_GT(Timer().GetPerformanceCounter(), before);
}

}
