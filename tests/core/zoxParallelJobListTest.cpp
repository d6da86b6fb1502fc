/*
 * Drives a parallel job list through its cycle of AddJob and InsertSyncPoint, then Submit, then
 * Wait or TryWait, and checks what the jobs themselves recorded in atomic counters, logs and
 * thread ids. Lists come from the program's job manager, from a private test manager or straight
 * from the constructor; without a manager the jobs run on the submitting thread, which makes order
 * and timing predictable. Where a test must look at a list in mid-run, a gate job holds a worker
 * until the test opens it. Job data lives in the test body and has to outlast the Wait.
 */
#include "support/FileEnvironment.h"
#include "core/zoxParallelJobList.h"

#include "core/zoxJobTestUtil.h"
#include "support/AssertRecorder.h"
#include "support/CountingJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The variable exists for its initialiser: being at namespace scope, the registration runs without
// any test having to call it.
const ::testing::Environment* const g_parallelJobListEnvironment =
	AddFileEnvironment(__FILE__, new JobSystemEnvironment());

// The caller has to hand the list back to the same manager, so most tests wrap it in ListPtr. With
// the default of 0 syncs the list has no room for a signal and synchronise pair; tests that insert
// sync points pass a limit.
zoxParallelJobList* AllocateParallelJobList(uint32_t maxSyncs = 0) {
	return zox::cJobManager->AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM,
		zoxParallelJobList::UNLIMITED_JOBS, maxSyncs);
}

// Fits lists of the program's manager only. A list from a TestJobManager or from plain new must
// not go into a ListPtr, because it would be returned to the wrong owner.
struct ListDeleter {
	void operator()(zoxParallelJobList* list) const { zox::cJobManager->FreeJobList(list); }
};
using ListPtr = std::unique_ptr<zoxParallelJobList, ListDeleter>;

// --- every job exactly once ------------------------------------------------

struct parallelismCase_s {
	const char* name;
	int32_t parallelism;
};

class EveryJobOnceTest : public ::testing::TestWithParam<parallelismCase_s> {};

TEST_P(EveryJobOnceTest, EveryJobRunsExactlyOnceOverManySubmitWaitCycles) {
	constexpr int kCycles = 200;
	// 257 is prime, so two or more threads, up to 256, can't split the jobs into equal shares.
	constexpr int kJobs = 257;
	ListPtr list(AllocateParallelJobList());
	// Atomics can be neither copied nor moved, so the vector gets its full size here and can't
	// grow later. That also keeps the addresses given to the jobs valid.
	std::vector<std::atomic<int>> runs(kJobs);
	for (int cycle = 0; cycle < kCycles; cycle++) {
		// Resetting is sound here because the Wait of the previous cycle has returned and no job
		// still touches the counters.
		for (std::atomic<int>& count : runs) {
			count.store(0);
		}
		for (std::atomic<int>& count : runs) {
			ASSERT_NE(list->AddJob(&CountJob, &count), nullptr);
		}
		// The first argument is a list to run after; nullptr means there is none.
		list->Submit(nullptr, GetParam().parallelism);
		list->Wait();
		ASSERT_FALSE(list->IsSubmitted());
		for (int job = 0; job < kJobs; job++) {
			ASSERT_EQ(runs[job].load(), 1) << "job " << job << " in cycle " << cycle;
		}
		ASSERT_EQ(list->GetNumExecutedJobs(), static_cast<uint32_t>(kJobs));
	}
}

INSTANTIATE_TEST_SUITE_P(Parallelism, EveryJobOnceTest,
	::testing::Values(parallelismCase_s{"Default", zoxParallelJobList::PARALLELISM_DEFAULT},
		parallelismCase_s{"AllThreads", zoxParallelJobList::PARALLELISM_ALL_THREADS},
		parallelismCase_s{"OneThread", 1}, parallelismCase_s{"ThreeThreads", 3},
		parallelismCase_s{"Inline", 0}),
	[](const ::testing::TestParamInfo<parallelismCase_s>& info) { return std::string(info.param.name); });

// --- synchronise points ------------------------------------------------------

// Jobs of group g note whether every job of group g - 1 had finished when they started.
struct groupState_s {
	// Expected number of jobs for each group, with the same index as finished. The early counter
	// is not reset between cycles; the test asserts that it is zero after each one, so a failure
	// names the first bad cycle.
	std::vector<int> sizes;
	std::vector<std::atomic<int>> finished;
	std::atomic<int> early{0};
};

struct groupJob_s {
	groupState_s* state;
	int group;
};

// With sizes {16, 16}, a job of group 1 has to read 16 in finished[0]; reading 15 means it started
// too soon and raises early. Group 0 has no predecessor and skips the check. Looking one group
// back is enough, since that group checked the one before it.
void GroupJob(void* data) {
	const groupJob_s* job = static_cast<const groupJob_s*>(data);
	groupState_s& state = *job->state;
	if (job->group > 0 && state.finished[job->group - 1].load() != state.sizes[job->group - 1]) {
		state.early.fetch_add(1);
	}
	// Long enough for other threads to reach the next group while this one runs.
	for (int spin = 0; spin < 200; spin++) {
		// An empty assembly statement that claims to touch memory, so the compiler can't drop the
		// otherwise useless loop.
		asm volatile("" ::: "memory");
	}
	// Has to stay the last step. Counted before the loop, a job would look finished while still
	// running, and a job of the next group that started early would go unnoticed.
	state.finished[job->group].fetch_add(1);
}

struct syncCase_s {
	const char* name;
	std::vector<int> sizes;
	int32_t parallelism;
};

class SyncPointTest : public ::testing::TestWithParam<syncCase_s> {};

TEST_P(SyncPointTest, JobsAfterASyncPointNeverStartBeforeTheGroupBeforeItEnds) {
	const syncCase_s& c = GetParam();
	constexpr int kCycles = 150;
	// One more than needed: n groups have n - 1 sync points between them.
	ListPtr list(AllocateParallelJobList(static_cast<uint32_t>(c.sizes.size())));
	groupState_s state;
	state.sizes = c.sizes;
	state.finished = std::vector<std::atomic<int>>(c.sizes.size());
	// Filled completely before any element's address is passed to AddJob. A later push_back could
	// move the elements and leave the list with dangling pointers.
	std::vector<groupJob_s> jobs;
	for (size_t group = 0; group < c.sizes.size(); group++) {
		for (int i = 0; i < c.sizes[group]; i++) {
			jobs.push_back({&state, static_cast<int>(group)});
		}
	}
	for (int cycle = 0; cycle < kCycles; cycle++) {
		for (std::atomic<int>& finished : state.finished) {
			finished.store(0);
		}
		// Runs on across the groups in the order in which jobs was filled. With sizes {8, 24, 3,
		// 40}, group 2 takes elements 32 to 34.
		size_t next = 0;
		for (size_t group = 0; group < c.sizes.size(); group++) {
			if (group > 0) {
				// The two calls together make one sync point: the signal closes the group before
				// it, and the synchronise holds back what is added after it. GetNumSyncPoints
				// counts such pairs, so four groups give 3.
				list->InsertSyncPoint(SYNC_SIGNAL);
				list->InsertSyncPoint(SYNC_SYNCHRONIZE);
			}
			for (int i = 0; i < c.sizes[group]; i++) {
				list->AddJob(&GroupJob, &jobs[next++]);
			}
		}
		list->Submit(nullptr, c.parallelism);
		list->Wait();
		for (size_t group = 0; group < c.sizes.size(); group++) {
			ASSERT_EQ(state.finished[group].load(), c.sizes[group]) << "group " << group << " cycle " << cycle;
		}
		ASSERT_EQ(state.early.load(), 0) << "a job started before the group before its sync point ended, cycle "
										 << cycle;
		// The counts of a run stay readable after Wait, until the list is used again.
		EXPECT_EQ(list->GetNumSyncPoints(), static_cast<uint32_t>(c.sizes.size() - 1));
		EXPECT_EQ(list->GetNumExecutedJobs(), static_cast<uint32_t>(jobs.size()));
	}
}

INSTANTIATE_TEST_SUITE_P(Groups, SyncPointTest,
	::testing::Values(syncCase_s{"EvenPair", {16, 16}, zoxParallelJobList::PARALLELISM_ALL_THREADS},
		syncCase_s{"OneThenMany", {1, 64}, zoxParallelJobList::PARALLELISM_ALL_THREADS},
		syncCase_s{"ManyThenOne", {64, 1}, zoxParallelJobList::PARALLELISM_ALL_THREADS},
		syncCase_s{"FourGroups", {8, 24, 3, 40}, zoxParallelJobList::PARALLELISM_ALL_THREADS},
		syncCase_s{"DefaultWorkers", {32, 32, 32}, zoxParallelJobList::PARALLELISM_DEFAULT},
		syncCase_s{"Inline", {5, 5, 5}, 0}),
	[](const ::testing::TestParamInfo<syncCase_s>& info) { return std::string(info.param.name); });

// The signal alone does not divide the 40 jobs into groups, so the test makes no claim about the
// order of the two halves, only that each job runs once.
TEST(ParallelJobListTest, SignalWithoutSynchronisePointLetsLaterJobsRunButAllFinish) {
	ListPtr list(AllocateParallelJobList(1));
	std::vector<std::atomic<int>> runs(40);
	for (int i = 0; i < 20; i++) {
		list->AddJob(&CountJob, &runs[i]);
	}
	list->InsertSyncPoint(SYNC_SIGNAL);
	for (int i = 20; i < 40; i++) {
		list->AddJob(&CountJob, &runs[i]);
	}
	list->Submit(nullptr, zoxParallelJobList::PARALLELISM_ALL_THREADS);
	list->Wait();
	for (int i = 0; i < 40; i++) {
		EXPECT_EQ(runs[i].load(), 1) << "job " << i;
	}
	EXPECT_EQ(list->GetNumExecutedJobs(), 40u) << "the signal is not a job";
	EXPECT_EQ(list->GetNumSyncPoints(), 0u);
}

// --- inline modes --------------------------------------------------------------

struct callingThreadJob_s {
	std::thread::id thread;
	std::atomic<int> runs{0};
};

// The id is stored before the atomic increment, so a thread that reads 1 from runs also sees the
// id.
void RecordThreadJob(void* data) {
	callingThreadJob_s* job = static_cast<callingThreadJob_s*>(data);
	job->thread = std::this_thread::get_id();
	job->runs.fetch_add(1);
}

// Says who creates the list, and so also who has to release it in ~InlineSetup.
enum listSource_e {
	FROM_PROGRAM_MANAGER,
	FROM_TEST_MANAGER,
	WITHOUT_MANAGER,
};

// One way of ending up with an inline run. The two fields about threads matter only for
// FROM_TEST_MANAGER; the other cases fill them with 0 and "-1".
struct inlineCase_s {
	const char* name;
	const char* jobsEnable;
	listSource_e source;
	uint32_t hardwareThreads;         // of the test manager
	const char* concurrentThreads;    // read by the test manager's Init
	int32_t parallelism;
};

// The list of one case with whatever it needs, released in reverse.
class InlineSetup {
public:
	explicit InlineSetup(const inlineCase_s& c) : m_enable(jobs_enable, c.jobsEnable) {
		switch (c.source) {
		case FROM_PROGRAM_MANAGER:
			m_pList = AllocateParallelJobList();
			break;
		case FROM_TEST_MANAGER: {
			// Lives until the end of this case block, which covers Init, where the value is read.
			// It need not last as long as the list.
			ScopedCvarValue threads(jobs_concurrentThreads, c.concurrentThreads);
			m_pManager = std::make_unique<TestJobManager>(c.hardwareThreads);
			m_pManager->Init();
			m_pList = m_pManager->AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 100, 0);
			break;
		}
		case WITHOUT_MANAGER:
			m_pList = new zoxParallelJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 100, 0);
			m_bOwned = true;
			break;
		}
	}
	// The body runs before the members are destroyed, so a test manager is still alive to take its
	// list back. m_pManager is set for FROM_TEST_MANAGER only and m_bOwned for WITHOUT_MANAGER
	// only; what remains belongs to the program's manager.
	~InlineSetup() {
		if (m_pManager) {
			m_pManager->FreeJobList(m_pList);
		} else if (m_bOwned) {
			delete m_pList;
		} else {
			zox::cJobManager->FreeJobList(m_pList);
		}
	}
	zoxParallelJobList* List() { return m_pList; }

private:
	// Declared first so that it is constructed before the list is made and destroyed after the
	// list and the test manager are gone.
	ScopedCvarValue m_enable;
	std::unique_ptr<TestJobManager> m_pManager;
	zoxParallelJobList* m_pList = nullptr;
	bool m_bOwned = false;
};

class InlineModeTest : public ::testing::TestWithParam<inlineCase_s> {};

TEST_P(InlineModeTest, EveryJobRunsOnTheSubmittingThreadBeforeSubmitReturns) {
	const inlineCase_s& c = GetParam();
	InlineSetup setup(c);
	zoxParallelJobList* list = setup.List();
	ASSERT_NE(list, nullptr);

	std::vector<callingThreadJob_s> jobs(12);
	for (callingThreadJob_s& job : jobs) {
		list->AddJob(&RecordThreadJob, &job);
	}
	list->Submit(nullptr, c.parallelism);
	// Read before Wait: the jobs must already have run, here.
	for (size_t i = 0; i < jobs.size(); i++) {
		EXPECT_EQ(jobs[i].runs.load(), 1) << "job " << i << " had not run when Submit returned";
		EXPECT_EQ(jobs[i].thread, std::this_thread::get_id()) << "job " << i << " ran on another thread";
	}
	// Finishing the jobs does not end the submitted state; a Wait or a successful TryWait does.
	// That holds for an inline run too.
	EXPECT_TRUE(list->IsSubmitted());
	EXPECT_TRUE(list->TryWait()) << "Wait finds nothing left";
	EXPECT_FALSE(list->IsSubmitted());
	EXPECT_EQ(list->GetNumExecutedJobs(), 12u);
}

// Each row has a single cause for running inline. In JobsDisabled the cvar wins over a request for
// all threads; NoConcurrentThreads has 8 hardware threads but a setting of 0; OneHardwareThread
// leaves the setting at "-1". A parallelism of -7 has to behave like 0.
INSTANTIATE_TEST_SUITE_P(Modes, InlineModeTest,
	::testing::Values(
		inlineCase_s{"JobsDisabled", "0", FROM_PROGRAM_MANAGER, 0, "-1", zoxParallelJobList::PARALLELISM_ALL_THREADS},
		inlineCase_s{"NoConcurrentThreads", "1", FROM_TEST_MANAGER, 8, "0", zoxParallelJobList::PARALLELISM_DEFAULT},
		inlineCase_s{"OneHardwareThread", "1", FROM_TEST_MANAGER, 1, "-1", zoxParallelJobList::PARALLELISM_DEFAULT},
		inlineCase_s{"ParallelismZero", "1", FROM_PROGRAM_MANAGER, 0, "-1", 0},
		inlineCase_s{"NegativeParallelismBelowAllThreads", "1", FROM_PROGRAM_MANAGER, 0, "-1", -7},
		inlineCase_s{"NoManager", "1", WITHOUT_MANAGER, 0, "-1", zoxParallelJobList::PARALLELISM_DEFAULT}),
	[](const ::testing::TestParamInfo<inlineCase_s>& info) { return std::string(info.param.name); });

// Built without a manager, so the jobs run one after another on this thread and the log has a
// single correct order. Both of the 2 allowed sync points are used.
TEST(ParallelJobListTest, InlineRunKeepsTheOrderOfGroups) {
	JobOrderLog log;
	zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 2);
	list.AddJob(&JobOrderLog::Job, log.Entry("a"));
	list.AddJob(&JobOrderLog::Job, log.Entry("b"));
	list.InsertSyncPoint(SYNC_SIGNAL);
	list.InsertSyncPoint(SYNC_SYNCHRONIZE);
	list.AddJob(&JobOrderLog::Job, log.Entry("c"));
	list.InsertSyncPoint(SYNC_SIGNAL);
	list.InsertSyncPoint(SYNC_SYNCHRONIZE);
	list.AddJob(&JobOrderLog::Job, log.Entry("d"));
	list.Submit();
	list.Wait();
	EXPECT_EQ(log.Order(), "a b c d");
	EXPECT_EQ(list.GetNumExecutedJobs(), 4u);
	EXPECT_EQ(list.GetNumSyncPoints(), 2u);
}

// Submitting nothing still needs a Wait before the list can be filled again, just like a normal
// run.
TEST(ParallelJobListTest, EmptyListSubmitAndWaitMarksItDoneWithoutRunningAnything) {
	ListPtr list(AllocateParallelJobList());
	list->Submit();
	EXPECT_TRUE(list->IsSubmitted()) << "an empty list counts as submitted until waited for";
	list->Wait();
	EXPECT_FALSE(list->IsSubmitted());
	EXPECT_EQ(list->GetNumExecutedJobs(), 0u);
	// And it builds and runs normally afterwards.
	std::atomic<int> runs{0};
	list->AddJob(&CountJob, &runs);
	list->Submit();
	list->Wait();
	EXPECT_EQ(runs.load(), 1);
}

// The first signal has no job before it to wait for, so it is dropped, and the synchronise after
// it finds no signal. The synchronise between the jobs has none either. The limit of 4 syncs rules
// out a full list as the reason for the count of 0.
TEST(ParallelJobListTest, SynchronisePointWithoutSignalIsIgnoredAndSignalOnEmptyListToo) {
	zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 4);
	std::atomic<int> runs{0};
	list.InsertSyncPoint(SYNC_SIGNAL);
	list.InsertSyncPoint(SYNC_SYNCHRONIZE);
	list.AddJob(&CountJob, &runs);
	list.InsertSyncPoint(SYNC_SYNCHRONIZE);
	list.AddJob(&CountJob, &runs);
	list.Submit();
	list.Wait();
	EXPECT_EQ(runs.load(), 2);
	EXPECT_EQ(list.GetNumSyncPoints(), 0u);
	EXPECT_EQ(list.GetNumExecutedJobs(), 2u);
}

TEST(ParallelJobListTest, SignalLeftOpenAtWaitDoesNotCarryIntoTheNextRun) {
	AssertRecorder asserts;
	zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 4);
	std::atomic<int> runs{0};
	list.AddJob(&CountJob, &runs);
	list.InsertSyncPoint(SYNC_SIGNAL);
	list.Submit();
	list.Wait();
	// Next run: a synchronise point here has no signal before it in this run.
	list.AddJob(&CountJob, &runs);
	// If the signal from the first run were still open, this call would pair with it and the count
	// below would be 2 instead of 1.
	list.InsertSyncPoint(SYNC_SYNCHRONIZE);
	list.AddJob(&CountJob, &runs);
	list.InsertSyncPoint(SYNC_SIGNAL);
	list.InsertSyncPoint(SYNC_SYNCHRONIZE);
	list.AddJob(&CountJob, &runs);
	list.Submit();
	list.Wait();
	EXPECT_EQ(runs.load(), 4);
	EXPECT_EQ(list.GetNumSyncPoints(), 1u);
	// front() is evaluated only when the check fails, and then the vector has at least one
	// element.
	EXPECT_TRUE(asserts.Conditions().empty()) << asserts.Conditions().front();
}

// --- the list's own checks ----------------------------------------------------

struct listAssertCase_s {
	const char* name;
	// Builds its list locally, so the list is also destroyed before the recorder is read, and an
	// assertion raised by its destructor would be compared as well.
	std::function<void()> action;
	std::vector<std::string> conditions;
};

class ListAssertionTest : public ::testing::TestWithParam<listAssertCase_s> {};

TEST_P(ListAssertionTest, ReportsTheBrokenRule) {
	AssertRecorder asserts;
	GetParam().action();
	// Compares whole vectors: an additional assertion, a repeated one or a different order fails
	// just as a missing one does.
	EXPECT_EQ(asserts.Conditions(), GetParam().conditions);
}

INSTANTIATE_TEST_SUITE_P(Checks, ListAssertionTest,
	::testing::Values(
		listAssertCase_s{"PriorityNone",
			[] { zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_NONE, 10, 0); },
			{"priority > JOB_PRIORITY_NONE", "m_listPriority != JOB_PRIORITY_NONE"}},
		listAssertCase_s{"SecondSignalWithoutSynchronise",
			[] {
				zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_LOW, 10, 2);
				// The signal needs a job before it, since on an empty list it would be ignored.
				// The list is never submitted, so the null data is not expected to be used.
				list.AddJob(&CountJob, nullptr);
				list.InsertSyncPoint(SYNC_SIGNAL);
				list.InsertSyncPoint(SYNC_SIGNAL);
			},
			{"!m_bHasSignal"}},
		listAssertCase_s{"MoreJobsThanAllowed",
			[] {
				std::atomic<int> runs{0};
				zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_LOW, 2, 0);
				// Three jobs against a limit of 2 without sync points: 3 <= 2 + 0 * 2 is false.
				// Every sync point would add two to the allowance, for its signal and its
				// synchronise entry.
				for (int i = 0; i < 3; i++) {
					list.AddJob(&CountJob, &runs);
				}
				list.Submit();
				list.Wait();
			},
			{"(uint)m_jobList.CurrentLength() <= m_maxJobs + m_nSyncs * 2"}},
		listAssertCase_s{"MoreSyncPointsThanAllowed",
			[] {
				std::atomic<int> runs{0};
				zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_LOW, 10, 0);
				list.AddJob(&CountJob, &runs);
				list.InsertSyncPoint(SYNC_SIGNAL);
				// Completes the first sync point, and 1 <= 0 is false. The job limit of 10 leaves
				// room, so the length check stays quiet and one condition is reported.
				list.InsertSyncPoint(SYNC_SYNCHRONIZE);
				list.AddJob(&CountJob, &runs);
				list.Submit();
				list.Wait();
			},
			{"m_nSyncs <= m_maxSyncs"}},
		listAssertCase_s{"WaitForListNeverSubmitted",
			[] {
				zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_LOW, 10, 0);
				list.AddJob(&CountJob, nullptr);
				list.Wait();
			},
			{"!m_bDone && m_signalJobCount.CurrentLength() > 0"}},
		listAssertCase_s{"ListWaitsForItself",
			[] {
				zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_LOW, 10, 0);
				list.Submit(&list);
				list.Wait();
			},
			{"pWaitJob != this"}},
		listAssertCase_s{"SubmittedTwice",
			[] {
				std::atomic<int> runs{0};
				zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_LOW, 10, 0);
				list.AddJob(&CountJob, &runs);
				list.Submit();
				// The list is still in its submitted state, although the inline run has already
				// finished the job; no Wait has come in between.
				list.Submit();
				list.Wait();
				EXPECT_EQ(runs.load(), 1) << "the second Submit must not hand the jobs out again";
			},
			{"m_bDone"}}),
	[](const ::testing::TestParamInfo<listAssertCase_s>& info) { return std::string(info.param.name); });

TEST(ParallelJobListTest, AddJobWhileSubmittedFailsTheDoneCheckAndAddsNothing) {
	AssertRecorder asserts;
	ListPtr list(AllocateParallelJobList());
	JobGate gate;
	std::atomic<int> runs{0};
	list->AddJob(&JobGate::Job, &gate);
	list->AddJob(&CountJob, &runs);
	// A parallelism of 1 still uses a job thread. An inline run would block inside Submit, because
	// the gate is opened further down by this same thread.
	list->Submit(nullptr, 1);
	gate.WaitUntilEntered();
	EXPECT_EQ(list->AddJob(&CountJob, &runs), nullptr);
	EXPECT_FALSE(list->TryWait()) << "the gated job is still running";
	// Has to come before Wait, which would otherwise never return.
	gate.Open();
	list->Wait();
	EXPECT_EQ(runs.load(), 1);
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"m_bDone"});
}

TEST(ParallelJobListTest, TryWaitAnswersFalseUntilTheLastGroupHasRun) {
	ListPtr list(AllocateParallelJobList());
	JobGate gate;
	list->AddJob(&JobGate::Job, &gate);
	list->Submit(nullptr, 1);
	gate.WaitUntilEntered();
	// A TryWait that answers false must leave the list as it was, so repeating it changes nothing.
	for (int i = 0; i < 5; i++) {
		EXPECT_FALSE(list->TryWait());
		EXPECT_TRUE(list->IsSubmitted());
	}
	gate.Open();
	// Open only lets the job go on; it may still be running at the next call, so the answer can
	// stay false for a while.
	while (!list->TryWait()) {
		std::this_thread::yield();
	}
	EXPECT_FALSE(list->IsSubmitted());
}

// Submitting a list behind another is a preference and not a strict barrier. The gate opens only
// after second->Wait, so if the second list really had to wait for the first, this test would
// hang.
TEST(ParallelJobListTest, ListWaitingForAnotherStillRunsWhenItIsTheOnlyOneHeld) {
	TestJobManager manager(2);
	manager.Init();
	zoxParallelJobList* first = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	zoxParallelJobList* second = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	JobGate gate;
	std::atomic<int> runs{0};
	first->AddJob(&JobGate::Job, &gate);
	second->AddJob(&CountJob, &runs);
	first->Submit(nullptr, 1);
	gate.WaitUntilEntered();
	second->Submit(first, 2);
	// The second job thread holds only the waiting list: it runs it anyway.
	second->Wait();
	EXPECT_EQ(runs.load(), 1);
	gate.Open();
	first->Wait();
}

// --- statistics ----------------------------------------------------------------

void SleepJob(void* data) {
	std::this_thread::sleep_for(std::chrono::milliseconds(*static_cast<int*>(data)));
}

// Without a manager all work is booked on thread 0, which is why the totals have to equal the
// values of unit 0. The bound of 9 is three jobs at 3 each.
TEST(ParallelJobListTest, TimeMeasurementFillsTheStatisticsOfTheWaitedRun) {
	zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	int milliseconds = 4;
	// Measuring is off by default, so it has to be switched on before the run.
	list.ToggleTimeMeasure(true);
	for (int i = 0; i < 3; i++) {
		list.AddJob(&SleepJob, &milliseconds);
	}
	list.Submit();
	list.Wait();
	// Whole milliseconds from separate readings: each 4 ms sleep counts at least 3.
	EXPECT_GE(list.GetUnitProcessingTimeMicroSec(0), 9u);
	EXPECT_EQ(list.GetTotalProcessingTimeMicroSec(), list.GetUnitProcessingTimeMicroSec(0));
	EXPECT_EQ(list.GetTotalWastedTimeMicroSec(), list.GetUnitWastedTimeMicroSec(0));
	EXPECT_LE(list.GetSubmitTimeMicroSec(), list.GetStartTimeMicroSec());
	EXPECT_LE(list.GetStartTimeMicroSec(), list.GetFinishTimeMicroSec());
	EXPECT_GE(list.GetFinishTimeMicroSec() - list.GetStartTimeMicroSec(), 9u);
	EXPECT_EQ(list.GetWaitTimeMicroSec(), 0u) << "an inline run leaves nothing to wait for";
}

TEST(ParallelJobListTest, WithoutTimeMeasurementEveryTimeIsZero) {
	zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	int milliseconds = 2;
	list.AddJob(&SleepJob, &milliseconds);
	list.Submit();
	list.Wait();
	EXPECT_EQ(list.GetUnitProcessingTimeMicroSec(0), 0u);
	EXPECT_EQ(list.GetSubmitTimeMicroSec(), 0u);
	EXPECT_EQ(list.GetStartTimeMicroSec(), 0u);
	EXPECT_EQ(list.GetFinishTimeMicroSec(), 0u);
	EXPECT_EQ(list.GetTotalProcessingTimeMicroSec(), 0u);
}

TEST(ParallelJobListTest, UnitTimesOutsideTheThreadRangeAreZero) {
	zoxParallelJobList list(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	int milliseconds = 2;
	list.ToggleTimeMeasure(true);
	list.AddJob(&SleepJob, &milliseconds);
	list.Submit();
	list.Wait();
	// Proves that the run was measured, so the zeros below come from the index being out of range
	// and not from missing data.
	ASSERT_GT(list.GetUnitProcessingTimeMicroSec(0), 0u) << "thread 0 measured something";
	for (int32_t thread : {-1, 32, 1000}) {
		EXPECT_EQ(list.GetUnitProcessingTimeMicroSec(thread), 0u) << "thread " << thread;
		EXPECT_EQ(list.GetUnitWastedTimeMicroSec(thread), 0u) << "thread " << thread;
	}
}

TEST(ParallelJobListTest, TypeAndPriorityAreKeptForTheCaller) {
	zoxParallelJobList lighting(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_HIGH, 1, 0);
	zoxParallelJobList interpolation(JOB_LIST_TYPE_INTERPOLATION, JOB_PRIORITY_LOW, 1, 0);
	EXPECT_EQ(lighting.GetType(), JOB_LIST_TYPE_LIGHTING);
	EXPECT_EQ(lighting.GetPriority(), JOB_PRIORITY_HIGH);
	EXPECT_EQ(interpolation.GetType(), JOB_LIST_TYPE_INTERPOLATION);
	EXPECT_EQ(interpolation.GetPriority(), JOB_PRIORITY_LOW);
}

}

namespace {

// This clock counts processor time of the calling thread only, and time spent asleep adds nothing.
// Both readings therefore have to be taken on the thread that waits. 1 s and 500,000,000 ns give
// 1.5.
double ThreadCpuSeconds() {
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}

// Wait sleeps while the jobs run instead of spinning: through a job held for
// a third of a second, the waiting thread uses next to no processor time,
// and Wait returns once the job is let go.
TEST(ParallelJobListTest, WaitSleepsWhileTheJobsRun) {
	ListPtr list(AllocateParallelJobList());
	JobGate gate;
	list->AddJob(&JobGate::Job, &gate);
	list->Submit(nullptr, 1);
	gate.WaitUntilEntered();
	// A second thread has to open the gate, because this one is blocked in Wait. It holds a
	// reference to the gate, so it must be joined before the gate goes out of scope.
	std::thread opener([&gate] {
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		gate.Open();
	});
	// Read after the thread has been started, so the cost of creating it is not counted against
	// Wait.
	const double cpuBefore = ThreadCpuSeconds();
	list->Wait();
	const double cpuUsed = ThreadCpuSeconds() - cpuBefore;
	// Joined ahead of the checks; destroying a std::thread that is still joinable would end the
	// program.
	opener.join();
	EXPECT_FALSE(list->IsSubmitted());
	// Spinning through the 300 ms would cost about 0.3 s of processor time, six times this limit,
	// while a sleeping wait stays well below it.
	EXPECT_LT(cpuUsed, 0.05) << "the waiting thread spun for " << cpuUsed << " s of processor time";
}
