/*
 * Drives the thread service through its public calls: starting, naming, waiting for and detaching
 * threads, the main-thread mark, mutexes and conditions. A thread's record is given up in one of
 * two ways, by WaitThread or by a DetatchThread that answers true, and the tests use a handle
 * accordingly. Lock and wait calls answer 0 for success, 1 for busy or timed out and -1 for a null
 * handle. Condition tests share a fixture that makes a new mutex and condition for each test.
 */
#include "platform/zoxPlatformThread.h"

#include "platform/generic/zoxPlatformThreadGeneric.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>
#include <vector>

namespace {

zoxPlatformThread& Threads() {
	return *zoxPlatform::cThread;
}

// The data pointer carries a number rather than an address, going through intptr_t both ways: 1234
// packed into the pointer comes back as the result 1234.
int ReturnsItsData(void* data) {
	return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

TEST(PlatformThreadTest, WaitThreadYieldsTheFunctionsResult) {
	auto* thread = Threads().CreateThread("worker", reinterpret_cast<void*>(intptr_t{1234}), &ReturnsItsData);
	ASSERT_NE(thread, nullptr);
	EXPECT_STREQ(Threads().GetThreadName(thread), "worker");
	int result = 0;
	Threads().WaitThread(thread, &result);
	EXPECT_EQ(result, 1234);
}

TEST(PlatformThreadTest, ThreadWithoutNameHasEmptyName) {
	auto* thread = Threads().CreateThread(nullptr, nullptr, &ReturnsItsData);
	ASSERT_NE(thread, nullptr);
	EXPECT_STREQ(Threads().GetThreadName(thread), "");
	Threads().WaitThread(thread, nullptr);
}

// What the system calls the thread while it runs: the name, cut to the 15
// bytes a system thread name holds; an unnamed thread keeps what it inherits.
int ReportsItsSystemName(void* data) {
	// The size of 16 is the 15 name bytes plus the terminating zero.
	pthread_getname_np(pthread_self(), static_cast<char*>(data), 16);
	return 0;
}

TEST(PlatformThreadTest, ThreadsCarryTheirNameAtSystemLevel) {
	struct Case {
		const char* name;
		const char* seen;
	};
	const Case cases[] = {
		{"game_thread", "game_thread"},
		{"zthread_job_3", "zthread_job_3"},
		{"a_very_long_thread_name", "a_very_long_thr"},
	};
	for (const Case& c : cases) {
		// The thread writes into this local buffer, so WaitThread has to come before both the
		// comparison and the end of the loop body.
		char seen[16] = {};
		auto* thread = Threads().CreateThread(c.name, seen, &ReportsItsSystemName);
		ASSERT_NE(thread, nullptr);
		Threads().WaitThread(thread, nullptr);
		EXPECT_STREQ(seen, c.seen) << c.name;
	}
}

TEST(PlatformThreadTest, DetachAfterTheFunctionReturnedFailsAndWaitStillWorks) {
	auto* thread = Threads().CreateThread("finisher", nullptr, [](void*) { return 77; });
	ASSERT_NE(thread, nullptr);
	// Wait until the thread has recorded that its function returned.
	while (thread->state.load() != zoxPlatformThreadGeneric::THREAD_FINISHED) {
		std::this_thread::yield();
	}
	// A refused detach leaves the record with the caller, who still has to call WaitThread to get
	// the result and release it.
	EXPECT_FALSE(Threads().DetatchThread(thread));
	int result = 0;
	Threads().WaitThread(thread, &result);
	EXPECT_EQ(result, 77);
}

// Each round races a detach against the function's return; whichever way it
// falls, the record must be released exactly once (the sanitizers watch).
TEST(PlatformThreadTest, DetachAndFinishRacesReleaseEveryRecordOnce) {
	constexpr int kRounds = 3000;
	std::atomic<int> finished{0};
	int waitedResults = 0;
	int detached = 0;
	for (int round = 0; round < kRounds; ++round) {
		auto* thread = Threads().CreateThread("racer", &finished, [](void* d) {
			static_cast<std::atomic<int>*>(d)->fetch_add(1);
			return 5;
		});
		ASSERT_NE(thread, nullptr);
		// Yielding in every third round gives the new thread a chance to finish first, so that
		// both outcomes of the race are likely to occur.
		if (round % 3 == 1) {
			std::this_thread::yield();
		}
		// After true the record may already be gone, so the handle is not touched again. After
		// false the caller still owns it, and WaitThread both fetches the 5 and releases it.
		if (Threads().DetatchThread(thread)) {
			++detached;
		} else {
			int result = 0;
			Threads().WaitThread(thread, &result);
			ASSERT_EQ(result, 5);
			++waitedResults;
		}
	}
	// Nothing joins the detached threads, yet they add to this function's local counter. The test
	// must not return before all 3000 additions have happened.
	while (finished.load() < kRounds) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_EQ(detached + waitedResults, kRounds);
	// Let the last detached threads free their records before the process ends.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The test and one thread exchange data here: the test stores the handle, the thread answers with
// the two flags. It writes detached last, so a reader that sees it true also sees the final
// wasCurrent.
struct selfDetach_s {
	std::atomic<zoxPlatformThread::threadHandle_t> handle{nullptr};
	std::atomic<bool> detached{false};
	std::atomic<bool> wasCurrent{false};
};

TEST(PlatformThreadTest, ThreadThatDetachesItselfFreesItsRecord) {
	constexpr int kThreads = 200;
	selfDetach_s data[kThreads];
	for (auto& d : data) {
		auto* thread = Threads().CreateThread("self", &d, [](void* p) {
			auto* self = static_cast<selfDetach_s*>(p);
			zoxPlatformThread::threadHandle_t handle;
			// CreateThread can start the function before the test has stored the returned handle,
			// so the thread spins until it appears.
			while ((handle = self->handle.load()) == nullptr) {
				std::this_thread::yield();
			}
			self->wasCurrent = zoxPlatform::cThread->IsCurrentThread(handle);
			self->detached = zoxPlatform::cThread->DetatchThread(handle);
			return 0;
		});
		ASSERT_NE(thread, nullptr);
		// This check has to precede storing the handle: once the thread sees it, it may detach
		// itself and free the record.
		EXPECT_FALSE(Threads().IsCurrentThread(thread));
		d.handle = thread;
	}
	for (auto& d : data) {
		// The array lives on this stack, so the test waits for each thread's last write to it.
		// Only a successful detach ends the loop.
		while (!d.detached.load()) {
			std::this_thread::yield();
		}
		EXPECT_TRUE(d.wasCurrent.load());
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(PlatformThreadTest, MainThreadIsTheOneThatStartedTheProgram) {
	EXPECT_TRUE(Threads().IsInMainThread());
	bool otherIsMain = true;
	std::thread other([&] { otherIsMain = Threads().IsInMainThread(); });
	other.join();
	EXPECT_FALSE(otherIsMain);

	bool movedIsMain = false;
	std::thread mover([&] {
		Threads().SetCurrentThreadAsMainThread();
		movedIsMain = Threads().IsInMainThread();
	});
	mover.join();
	EXPECT_TRUE(movedIsMain);
	EXPECT_FALSE(Threads().IsInMainThread());
	// The mark was moved to a thread that has ended; taking it back keeps later tests in this
	// process from seeing no main thread.
	Threads().SetCurrentThreadAsMainThread();
	EXPECT_TRUE(Threads().IsInMainThread());
}

TEST(PlatformThreadTest, MutexIsRecursiveForItsOwnerAndBusyForOthers) {
	auto* mutex = Threads().AllocMutex();
	ASSERT_NE(mutex, nullptr);
	ASSERT_EQ(Threads().LockMutex(mutex, false), 0);
	// Passing true only tries the lock instead of blocking. The owner now holds two levels, which
	// take two unlocks.
	EXPECT_EQ(Threads().LockMutex(mutex, true), 0) << "the owner may lock again";

	// The lock calls here answer 0, 1 or -1, so -5 left in place would show that the other thread
	// never stored an answer.
	int otherTry = -5;
	// The attempt needs a second thread, since the owner itself would succeed again.
	std::thread other([&] { otherTry = Threads().LockMutex(mutex, true); });
	other.join();
	EXPECT_EQ(otherTry, 1);

	EXPECT_EQ(Threads().UnlockMutex(mutex), 0);
	std::thread stillHeld([&] { otherTry = Threads().LockMutex(mutex, true); });
	stillHeld.join();
	EXPECT_EQ(otherTry, 1) << "one unlock of two must keep the mutex held";
	EXPECT_EQ(Threads().UnlockMutex(mutex), 0);

	std::thread free([&] {
		otherTry = Threads().LockMutex(mutex, true);
		// The thread that got the lock has to release it before it ends, or the mutex would be
		// destroyed while held.
		if (otherTry == 0) {
			Threads().UnlockMutex(mutex);
		}
	});
	free.join();
	EXPECT_EQ(otherTry, 0);
	Threads().DestroyMutex(mutex);
}

TEST(PlatformThreadTest, NullHandlesAreRefused) {
	EXPECT_EQ(Threads().LockMutex(nullptr, false), -1);
	EXPECT_EQ(Threads().LockMutex(nullptr, true), -1);
	EXPECT_EQ(Threads().UnlockMutex(nullptr), -1);
	EXPECT_EQ(Threads().ConditionSignal(nullptr), -1);
	EXPECT_EQ(Threads().ConditionBroadcast(nullptr), -1);
	auto* mutex = Threads().AllocMutex();
	// Uses a real mutex, so the -1 can only come from the null condition.
	EXPECT_EQ(Threads().ConditionWait(nullptr, mutex, 0, false), -1);
	Threads().DestroyMutex(mutex);
	EXPECT_EQ(Threads().GetThreadName(nullptr), nullptr);
	EXPECT_FALSE(Threads().DetatchThread(nullptr));
	Threads().WaitThread(nullptr, nullptr);
}

class ConditionTest : public testing::Test {
protected:
	void SetUp() override {
		m_mutex = Threads().AllocMutex();
		m_condition = Threads().AllocCondition();
		ASSERT_NE(m_mutex, nullptr);
		ASSERT_NE(m_condition, nullptr);
	}
	void TearDown() override {
		Threads().ConditionDestroy(m_condition);
		Threads().DestroyMutex(m_mutex);
	}

	zoxPlatformThread::mutexHandle_t m_mutex = nullptr;
	zoxPlatformThread::conditionHandle_t m_condition = nullptr;
};

TEST_F(ConditionTest, ZeroMillisecondWaitTimesOutAtOnce) {
	Threads().LockMutex(m_mutex, false);
	const auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(Threads().ConditionWait(m_condition, m_mutex, 0, false), 1);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
	// The caller holds the mutex again: another thread finds it busy.
	int otherTry = -5;
	std::thread other([&] { otherTry = Threads().LockMutex(m_mutex, true); });
	other.join();
	EXPECT_EQ(otherTry, 1);
	Threads().UnlockMutex(m_mutex);
}

TEST_F(ConditionTest, TimedWaitLastsAtLeastItsLimit) {
	Threads().LockMutex(m_mutex, false);
	const auto start = std::chrono::steady_clock::now();
	int answer = 0;
	// A spurious wake-up may answer 0 early; the limit counts only for timeouts.
	while ((answer = Threads().ConditionWait(m_condition, m_mutex, 30, false)) == 0) {
	}
	EXPECT_EQ(answer, 1);
	// Each early wake-up starts a new full wait of 30 ms, so the total can exceed the limit but
	// not fall short of it.
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
	Threads().UnlockMutex(m_mutex);
}

// One way of waking: a broadcast or one signal per waiter, the number of waiting threads, and
// whether they wait without limit or with a timeout.
struct wakeCase_s {
	const char* name;
	bool broadcast;
	int waiters;
	bool infinite;
};

// GoogleTest finds this overload by its argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const wakeCase_s& c, std::ostream* os) {
	*os << c.name;
}

class ConditionWakeTest : public ConditionTest, public testing::WithParamInterface<wakeCase_s> {};

TEST_P(ConditionWakeTest, SignalledWaitersAnswerWoken) {
	const wakeCase_s& c = GetParam();
	// These three need no atomics because they are read and written under m_mutex, or after the
	// waiters are joined. The answers are counted in an atomic.
	int ready = 0;
	int released = 0;
	bool go = false;
	std::atomic<int> wokenAnswers{0};
	std::vector<std::thread> waiters;
	for (int i = 0; i < c.waiters; ++i) {
		waiters.emplace_back([&] {
			Threads().LockMutex(m_mutex, false);
			++ready;
			// Testing go again after each return covers early wake-ups and timeouts, and a thread
			// leaves only once the test has released it.
			while (!go) {
				if (Threads().ConditionWait(m_condition, m_mutex, c.infinite ? 0 : 10000, c.infinite) == 0) {
					++wokenAnswers;
				}
			}
			++released;
			Threads().UnlockMutex(m_mutex);
		});
	}
	for (;;) {
		Threads().LockMutex(m_mutex, false);
		// A waiter raises ready while holding the mutex and gives the mutex up only inside
		// ConditionWait. Seeing the full count under the lock therefore means that each waiter has
		// begun waiting, and no wake can come too early for it.
		const bool allReady = ready == c.waiters;
		if (allReady) {
			go = true;
			if (c.broadcast) {
				Threads().ConditionBroadcast(m_condition);
			} else {
				for (int i = 0; i < c.waiters; ++i) {
					Threads().ConditionSignal(m_condition);
				}
			}
		}
		Threads().UnlockMutex(m_mutex);
		if (allReady) {
			break;
		}
		std::this_thread::yield();
	}
	for (auto& waiter : waiters) {
		waiter.join();
	}
	EXPECT_EQ(released, c.waiters);
	// The count may exceed the number of waiters, since a spurious wake-up also answers 0.
	EXPECT_GE(wokenAnswers.load(), c.waiters) << "a wake must answer 0, not a timeout";
}

const wakeCase_s kWakeCases[] = {
	{"SignalOneInfinite", false, 1, true},
	{"SignalOneTimed", false, 1, false},
	{"BroadcastFourInfinite", true, 4, true},
	{"BroadcastFourTimed", true, 4, false},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ConditionWakeTest, testing::ValuesIn(kWakeCases),
	[](const testing::TestParamInfo<wakeCase_s>& info) { return std::string(info.param.name); });

}
