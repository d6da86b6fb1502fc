#include "core/zoxJobThread.h"

#include "core/zoxJobTestUtil.h"
#include "support/CountingJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

zoxParallelJobList* Allocate(zoxParallelJobManagerLocal& manager, jobListPriority_t priority, uint32_t maxSyncs = 0) {
	return manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, priority, 100, maxSyncs);
}

void AddLogged(zoxParallelJobList* list, JobOrderLog& log, const std::vector<std::string>& names) {
	for (const std::string& name : names) {
		list->AddJob(&JobOrderLog::Job, log.Entry(name));
	}
}

// One job thread, held inside the first job of a gated list while the test
// queues more lists behind it; every list goes to that one thread.
class SingleWorkerTest : public ::testing::Test {
protected:
	SingleWorkerTest() : m_manager(1) { m_manager.Init(); }

	TestJobManager m_manager;
	JobOrderLog m_log;
	JobGate m_gate;
};

// --- prioritising ----------------------------------------------------------------

struct prioritiseCase_s {
	const char* name;
	const char* prioritize;
	const char* expectedOrder;
};

class PrioritiseTest : public SingleWorkerTest, public ::testing::WithParamInterface<prioritiseCase_s> {};

TEST_P(PrioritiseTest, UrgentListSubmittedMeanwhileIsServedFirstOnlyWhilePrioritising) {
	const prioritiseCase_s& c = GetParam();
	ScopedCvarValue prioritize(jobs_prioritize, c.prioritize);

	zoxParallelJobList* medium = Allocate(m_manager, JOB_PRIORITY_MEDIUM);
	medium->AddJob(&JobGate::Job, &m_gate);
	AddLogged(medium, m_log, {"A1", "A2", "A3"});
	medium->Submit(nullptr, 1);
	m_gate.WaitUntilEntered();

	zoxParallelJobList* urgent = Allocate(m_manager, JOB_PRIORITY_HIGH);
	AddLogged(urgent, m_log, {"C0", "C1", "C2"});
	urgent->Submit(nullptr, 1);

	m_gate.Open();
	medium->Wait();
	urgent->Wait();
	EXPECT_EQ(m_log.Order(), c.expectedOrder);
}

INSTANTIATE_TEST_SUITE_P(Settings, PrioritiseTest,
	::testing::Values(prioritiseCase_s{"Prioritising", "1", "C0 C1 C2 A1 A2 A3"},
		prioritiseCase_s{"NotPrioritising", "0", "A1 A2 A3 C0 C1 C2"}),
	[](const ::testing::TestParamInfo<prioritiseCase_s>& info) { return std::string(info.param.name); });

// --- lists told to wait for another ------------------------------------------------

struct waitForCase_s {
	const char* name;
	bool waitForRunningList;
	const char* expectedOrder;
};

class WaitForTest : public SingleWorkerTest, public ::testing::WithParamInterface<waitForCase_s> {};

TEST_P(WaitForTest, ListWhoseGuardIsRaisedIsPassedOverWhileAnotherQualifies) {
	const waitForCase_s& c = GetParam();
	// The list waited for runs on a pool of its own, held at its first job, so
	// its done guard stays raised for the whole test.
	TestJobManager otherPool(1);
	otherPool.Init();
	JobGate otherGate;
	zoxParallelJobList* running = Allocate(otherPool, JOB_PRIORITY_MEDIUM);
	running->AddJob(&JobGate::Job, &otherGate);
	running->Submit(nullptr, 1);
	otherGate.WaitUntilEntered();

	zoxParallelJobList* first = Allocate(m_manager, JOB_PRIORITY_LOW);
	first->AddJob(&JobGate::Job, &m_gate);
	AddLogged(first, m_log, {"X1", "X2"});
	first->Submit(nullptr, 1);
	m_gate.WaitUntilEntered();

	zoxParallelJobList* waiting = Allocate(m_manager, JOB_PRIORITY_HIGH);
	AddLogged(waiting, m_log, {"W0", "W1"});
	waiting->Submit(c.waitForRunningList ? running : nullptr, 1);
	zoxParallelJobList* low = Allocate(m_manager, JOB_PRIORITY_LOW);
	AddLogged(low, m_log, {"Q0", "Q1"});
	low->Submit(nullptr, 1);

	m_gate.Open();
	first->Wait();
	low->Wait();
	waiting->Wait();
	EXPECT_EQ(m_log.Order(), c.expectedOrder);

	otherGate.Open();
	running->Wait();
}

INSTANTIATE_TEST_SUITE_P(Guards, WaitForTest,
	::testing::Values(
		// Highest priority wins as soon as it is taken from the queue.
		waitForCase_s{"NoGuard", false, "W0 W1 X1 X2 Q0 Q1"},
		// Passed over for every list that qualifies, run once it is the only one.
		waitForCase_s{"GuardRaised", true, "X1 X2 Q0 Q1 W0 W1"}),
	[](const ::testing::TestParamInfo<waitForCase_s>& info) { return std::string(info.param.name); });

TEST_F(SingleWorkerTest, ListWaitingForAFinishedListIsNotPassedOver) {
	zoxParallelJobList* finished = Allocate(m_manager, JOB_PRIORITY_MEDIUM);
	std::atomic<int> runs{0};
	finished->AddJob(&CountJob, &runs);
	finished->Submit(nullptr, 1);
	finished->Wait();

	zoxParallelJobList* first = Allocate(m_manager, JOB_PRIORITY_LOW);
	first->AddJob(&JobGate::Job, &m_gate);
	AddLogged(first, m_log, {"X1", "X2"});
	first->Submit(nullptr, 1);
	m_gate.WaitUntilEntered();
	zoxParallelJobList* waiting = Allocate(m_manager, JOB_PRIORITY_HIGH);
	AddLogged(waiting, m_log, {"W0"});
	waiting->Submit(finished, 1);
	m_gate.Open();
	first->Wait();
	waiting->Wait();
	EXPECT_EQ(m_log.Order(), "W0 X1 X2") << "the run waited for had ended, so its guard is down";
}

// --- the queue of a job thread -----------------------------------------------------

TEST_F(SingleWorkerTest, ListsSubmittedBackToBackBeforeTheWorkerWakesAreAllRun) {
	zoxParallelJobList* held = Allocate(m_manager, JOB_PRIORITY_MEDIUM);
	held->AddJob(&JobGate::Job, &m_gate);
	held->Submit(nullptr, 1);
	m_gate.WaitUntilEntered();

	// The whole queue: each list waits in a slot of its own.
	constexpr int kLists = zoxJobThread::MAX_JOBLISTS;
	constexpr int kJobs = 30;
	std::vector<std::vector<std::atomic<int>>> runs(kLists);
	std::vector<zoxParallelJobList*> lists;
	for (int l = 0; l < kLists; l++) {
		runs[l] = std::vector<std::atomic<int>>(kJobs);
		zoxParallelJobList* list = Allocate(m_manager, l % 2 ? JOB_PRIORITY_LOW : JOB_PRIORITY_MEDIUM);
		for (std::atomic<int>& count : runs[l]) {
			list->AddJob(&CountJob, &count);
		}
		list->Submit(nullptr, 1);
		lists.push_back(list);
	}
	m_gate.Open();
	held->Wait();
	for (int l = 0; l < kLists; l++) {
		lists[l]->Wait();
		for (int j = 0; j < kJobs; j++) {
			EXPECT_EQ(runs[l][j].load(), 1) << "list " << l << " job " << j;
		}
	}
}

// A list submitted and waited for over and over while one of its two
// threads is held elsewhere: the other thread runs every job, and the held
// thread's queue must not fill up with runs that have ended, or the owner's
// next Submit would wait for the held thread to take them.
TEST(JobThreadTest, RunsOfOneListQueuedOnAHeldThreadNeverHoldUpTheOwner) {
	TestJobManager manager(2);
	manager.Init();
	zoxParallelJobList* holding = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 1, 0);
	JobGate gate;
	holding->AddJob(&JobGate::Job, &gate);
	holding->Submit(nullptr, 1);
	gate.WaitUntilEntered();

	constexpr int kRuns = 3 * static_cast<int>(zoxJobThread::MAX_JOBLISTS);
	zoxParallelJobList* repeated = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 1, 0);
	std::atomic<int> runs{0};
	std::future<void> owner = std::async(std::launch::async, [&] {
		for (int i = 0; i < kRuns; i++) {
			repeated->AddJob(&CountJob, &runs);
			repeated->Submit(nullptr, 2);
			repeated->Wait();
		}
	});
	// Generous for a loaded machine; the runs take far less.
	const bool finishedWhileHeld = owner.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
	gate.Open();
	owner.get();
	holding->Wait();
	EXPECT_TRUE(finishedWhileHeld) << "the owner waited for the held thread's queue";
	EXPECT_EQ(runs.load(), kRuns);
}

// --- stopping ------------------------------------------------------------------------

void NoteThreadJob(void* data) {
	*static_cast<std::thread::id*>(data) = std::this_thread::get_id();
}

// Records which thread entered, then holds it like JobGate.
struct notingGate_s {
	std::thread::id entered;
	JobGate gate;
};

void NotingGateJob(void* data) {
	notingGate_s* noting = static_cast<notingGate_s*>(data);
	noting->entered = std::this_thread::get_id();
	JobGate::Job(&noting->gate);
}

TEST(JobThreadTest, StopEndsAWorkerSpinningOnAStalledList) {
	TestJobManager manager(2);
	manager.Init();

	// Which system thread is job thread 0: a one-thread submission goes there.
	std::thread::id firstWorker;
	zoxParallelJobList* probe = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 1, 0);
	probe->AddJob(&NoteThreadJob, &firstWorker);
	probe->Submit(nullptr, 1);
	probe->Wait();

	zoxParallelJobList* list = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 100, 1);
	notingGate_s held;
	std::atomic<int> runs{0};
	list->AddJob(&NotingGateJob, &held);
	list->InsertSyncPoint(SYNC_SIGNAL);
	list->InsertSyncPoint(SYNC_SYNCHRONIZE);
	for (int i = 0; i < 10; i++) {
		list->AddJob(&CountJob, &runs);
	}
	list->Submit(nullptr, zoxParallelJobList::PARALLELISM_ALL_THREADS);
	held.gate.WaitUntilEntered();

	// The other thread can only stall at the sync point, over and over.
	zoxJobThread* stalled = manager.GetJobThread(held.entered == firstWorker ? 1 : 0);
	std::atomic<bool> stopped{false};
	std::thread stopper([&] {
		stalled->StopAndWait();
		stopped = true;
	});
	for (int i = 0; i < 2000 && !stopped; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	const bool stoppedWhileStalled = stopped;
	EXPECT_EQ(runs.load(), 0) << "a job after the sync point ran while the group before it was running";

	held.gate.Open();
	list->Wait();
	stopper.join();
	EXPECT_TRUE(stoppedWhileStalled) << "stopping a worker spinning on a stalled list did not return";
	EXPECT_EQ(runs.load(), 10) << "the held thread finishes the list alone";
}

}
