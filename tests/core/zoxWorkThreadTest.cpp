/*
 * Checks the hand-over between a caller and a work thread: Start, SignalWork, Wait, WorkDone and
 * Stop, in normal and awkward orders. The worker counts its runs in a plain integer, so a Wait
 * that returns too early shows up as a wrong count. A gate inside Run lets a test hold the worker
 * at a known point, which makes the cases about pending signals and stopping independent of
 * timing.
 */
#include "core/zoxWorkThread.h"

#include "support/ScriptedPlatformThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Counts its runs; a run may be held at a gate until the test opens it.
class CountingWorkThread : public zoxWorkThread {
public:
	// Stops and waits here, while the gate, its lock and the overridden Run still exist; in the
	// base destructor they would already be gone.
	~CountingWorkThread() override { Stop(true); }

	int Run() override {
		{
			std::unique_lock<std::mutex> lock(m_gateLock);
			// Announced under the lock before waiting at the gate, and the wait releases that
			// lock, so the test can see the entry and open the gate.
			m_entered = true;
			m_entry.notify_all();
			m_gate.wait(lock, [this] { return m_open; });
		}
		// Plain, unsynchronised on purpose: only the hand-over orders it with
		// the test thread's reads.
		++runs;
		return runs;
	}

	// Call it before SignalWork. It also forgets an earlier entry, so WaitUntilInsideRun cannot
	// answer for a past run.
	void CloseGate() {
		std::lock_guard<std::mutex> guard(m_gateLock);
		m_open = false;
		m_entered = false;
	}
	void OpenGate() {
		std::lock_guard<std::mutex> guard(m_gateLock);
		m_open = true;
		m_gate.notify_all();
	}
	void WaitUntilInsideRun() {
		std::unique_lock<std::mutex> lock(m_gateLock);
		m_entry.wait(lock, [this] { return m_entered; });
	}

	// Read it only after Wait or a waiting Stop has returned, as nothing else orders the access.
	int runs = 0;

private:
	std::mutex m_gateLock;
	std::condition_variable m_gate;
	std::condition_variable m_entry;
	// Open from the start, so tests that do not use the gate never block in Run.
	bool m_open = true;
	bool m_entered = false;
};

TEST(WorkThreadTest, StartLeavesThreadRunningAndIdle) {
	CountingWorkThread thread;
	ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	EXPECT_TRUE(thread.IsRunning());
	EXPECT_TRUE(thread.WorkDone());
	// Wait on an idle thread returns at once.
	thread.Wait();
	EXPECT_EQ(thread.runs, 0);
}

TEST(WorkThreadTest, StartOnRunningThreadFailsAndChangesNothing) {
	CountingWorkThread thread;
	ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	// The refused start must leave the first worker usable, which the signal and the single run
	// below show.
	EXPECT_FALSE(thread.Start("second", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	thread.SignalWork();
	thread.Wait();
	EXPECT_EQ(thread.runs, 1);
}

// Needs a thread that has not run yet: after round 0 the count must be 1, after round 1 it must be
// 2, and so on.
void ExpectWaitNeverReturnsEarly(CountingWorkThread& thread, int rounds) {
	for (int round = 0; round < rounds; ++round) {
		thread.SignalWork();
		thread.Wait();
		ASSERT_EQ(thread.runs, round + 1) << "Wait returned before the work of round " << round << " had run";
	}
}

TEST(WorkThreadTest, WaitAfterSignalWorkNeverReturnsBeforeTheWorkRan) {
	CountingWorkThread thread;
	ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	ExpectWaitNeverReturnsEarly(thread, 20000);
}

TEST(WorkThreadTest, WaitHoldsThroughSpuriousWakeups) {
	ScriptedPlatformThread threads;
	threads.spuriousWakeups = true;
	{
		// The inner scope ends the worker before the scripted platform it runs on.
		CountingWorkThread thread;
		ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
		ExpectWaitNeverReturnsEarly(thread, 2000);
		thread.Stop(true);
	}
	// Without a single spurious wakeup the rounds above would have proved nothing.
	EXPECT_GT(threads.spuriousCount.load(), 0) << "the scripted platform never woke a wait";
}

TEST(WorkThreadTest, WorkDoneIsFalseUntilRunHasFinished) {
	CountingWorkThread thread;
	ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	thread.CloseGate();
	thread.SignalWork();
	// Must be false from the signal on, whether or not the worker has already entered Run.
	EXPECT_FALSE(thread.WorkDone());
	thread.WaitUntilInsideRun();
	EXPECT_FALSE(thread.WorkDone());
	thread.OpenGate();
	thread.Wait();
	EXPECT_TRUE(thread.WorkDone());
	EXPECT_EQ(thread.runs, 1);
}

TEST(WorkThreadTest, SeveralSignalsBeforeTheThreadWakesGiveOneMoreRun) {
	CountingWorkThread thread;
	ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	thread.CloseGate();
	thread.SignalWork();
	// Makes sure the first signal has been taken up; otherwise all four could merge into one run.
	// The three that follow become one more, so 1 + 1 = 2.
	thread.WaitUntilInsideRun();
	thread.SignalWork();
	thread.SignalWork();
	thread.SignalWork();
	thread.OpenGate();
	thread.Wait();
	EXPECT_EQ(thread.runs, 2) << "pending work is a flag, not a count";
}

TEST(WorkThreadTest, StopWithoutWaitReturnsAtOnceAndWaitFollowsTheLoopsEnd) {
	CountingWorkThread thread;
	ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	thread.CloseGate();
	thread.SignalWork();
	thread.WaitUntilInsideRun();
	// Run is held at the gate: a stop that waited would never come back.
	thread.Stop(false);
	// The stop is only requested so far: the thread counts as running until its loop has ended.
	EXPECT_TRUE(thread.IsRunning());
	thread.OpenGate();
	thread.Wait();
	EXPECT_FALSE(thread.IsRunning());
	EXPECT_EQ(thread.runs, 1);
}

TEST(WorkThreadTest, StopWhenNotRunningOrAlreadyStoppingDoesNothing) {
	CountingWorkThread thread;
	thread.Stop(true);
	EXPECT_FALSE(thread.IsRunning());
	ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL));
	thread.Stop(true);
	EXPECT_FALSE(thread.IsRunning());
	thread.Stop(true);
	thread.Stop(false);
	EXPECT_FALSE(thread.IsRunning());
	EXPECT_EQ(thread.runs, 0) << "stopping must not run the work";
}

TEST(WorkThreadTest, StoppedThreadStartsAgainRightAway) {
	CountingWorkThread thread;
	for (int cycle = 0; cycle < 200; ++cycle) {
		// Starts the same object again directly after Stop(true), without a pause, and the count
		// goes on across the restarts up to 200.
		ASSERT_TRUE(thread.Start("test_work", zoxPlatformThread::THREAD_PRIORITY_NORMAL)) << "cycle " << cycle;
		thread.SignalWork();
		thread.Wait();
		thread.Stop(true);
		ASSERT_FALSE(thread.IsRunning()) << "cycle " << cycle;
	}
	EXPECT_EQ(thread.runs, 200);
}

TEST(WorkThreadTest, UnstartedThreadAnswersIdle) {
	CountingWorkThread thread;
	EXPECT_TRUE(thread.WorkDone());
	// Must return although there is no thread that could ever wake it.
	thread.Wait();
	EXPECT_FALSE(thread.IsRunning());
}

}
