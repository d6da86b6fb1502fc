/*
 * Checks how a job manager turns a thread count and the jobs_concurrentThreads setting into a pool
 * of job threads, and how the job lists it hands out behave from Init to Shutdown. The two
 * arithmetic rules are called directly first, and the same numbers are then read back from
 * managers that have been started. Scripted threads and recorders for prints and asserts take the
 * platform's place, so names and messages can be compared exactly. The platform app and the cvars
 * are globals shared by the whole test process, so a test that changes one puts it back at its
 * end.
 */
#include "core/zoxParallelJobManagerLocal.h"

#include "core/zoxJobTestUtil.h"
#include "core/zoxJobThread.h"
#include "support/AssertRecorder.h"
#include "support/ConsolePrintRecorder.h"
#include "support/CountingJob.h"
#include "support/FakePlatformApp.h"
#include "support/ScriptedPlatformThread.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- the worker-count rules ---------------------------------------------------

struct maxWorkersCase_s {
	uint32_t jobThreads;
	// Signed, unlike the fields around it, because a negative setting selects the default.
	int32_t concurrentThreads;
	uint32_t expected;
};

// The sign of the setting picks the path. A negative one gives jobThreads / 2 in integer division,
// so -5 on 4 threads gives 2 just as -1 would. Zero or more gives the smaller of the setting and
// the thread count.
TEST(ParallelJobManagerTest, MaximumWorkersPerSubmissionFollowsTheSettingAndTheThreads) {
	const maxWorkersCase_s cases[] = {
		{8, -1, 4},    // the default: half of them
		{7, -1, 3},    // rounded down
		{2, -1, 1},
		{1, -1, 0},    // half of one is none: everything runs inline
		{8, 0, 0},     // none asked for
		{8, 3, 3},
		{8, 8, 8},
		{8, 20, 8},    // never more than there are
		{4, -5, 2},    // any negative setting means the default
	};
	for (const maxWorkersCase_s& c : cases) {
		EXPECT_EQ(zoxParallelJobManagerLocal::MaxWorkersFor(c.jobThreads, c.concurrentThreads), c.expected)
			<< c.jobThreads << " job threads, jobs_concurrentThreads " << c.concurrentThreads;
	}
}

struct submissionCase_s {
	int32_t parallelism;
	uint32_t jobThreads;
	// The result of the rule above, given here as an input: one job thread with the default
	// setting yields the maximum 0 used in the third row.
	uint32_t maxWorkers;
	uint32_t expected;
};

// The two named constants are looked at first: all threads ignores the maximum, the default
// answers with it. Another number is held between 0 and jobThreads and does not look at the
// maximum, so 6 stays 6 under a maximum of 4, while 12 becomes 8.
TEST(ParallelJobManagerTest, WorkersOfOneSubmissionFollowItsParallelism) {
	const submissionCase_s cases[] = {
		{zoxParallelJobList::PARALLELISM_ALL_THREADS, 8, 4, 8},
		{zoxParallelJobList::PARALLELISM_DEFAULT, 8, 4, 4},
		{zoxParallelJobList::PARALLELISM_DEFAULT, 1, 0, 0},
		{3, 8, 4, 3},
		{6, 8, 4, 6},     // above the default maximum but within the threads
		{12, 8, 4, 8},
		{0, 8, 4, 0},
		{-3, 8, 4, 0},    // no such request: run on the calling thread
	};
	for (const submissionCase_s& c : cases) {
		EXPECT_EQ(zoxParallelJobManagerLocal::WorkersFor(c.parallelism, c.jobThreads, c.maxWorkers), c.expected)
			<< "parallelism " << c.parallelism << " with " << c.jobThreads << " threads, maximum " << c.maxWorkers;
	}
}

// --- start-up on machines of several sizes --------------------------------------

class CoreCountingApp : public FakePlatformApp {
public:
	// Six appears as no thread count or maximum in the machine rows, so a 6 that is returned or
	// printed can only be this core count.
	int GetLogicalCPUCores() override { return 6; }
};

struct machineCase_s {
	const char* name;
	uint32_t hardwareThreads;
	// Text, because it is assigned to the cvar as a string.
	const char* concurrentThreads;
	// Differs from hardwareThreads in two rows: 0 is raised to 1, and 40 is cut to 32. The default
	// maximum is taken from the count after the cut, so the last row expects 32 / 2 = 16 and not
	// 20.
	uint32_t expectedThreads;
	int32_t expectedMaximum;
};

class MachineTest : public ::testing::TestWithParam<machineCase_s> {};

// The pool size comes from the hardware threads alone. The setting changes only the maximum, so a
// row with the setting "0" still expects eight running threads and a maximum of 0.
TEST_P(MachineTest, InitStartsOneJobThreadPerHardwareThreadAndSetsTheMaximum) {
	const machineCase_s& c = GetParam();
	ScriptedPlatformThread threads;
	CoreCountingApp app;
	zoxPlatformApp* previousApp = zoxPlatform::cApp;
	// Must be in place before Init, which prints the number of logical cores.
	zoxPlatform::cApp = &app;
	ConsolePrintRecorder prints;
	{
		// Declared before the manager, so the setting is in force when Init runs. Locals are
		// destroyed in reverse order, so it also outlasts the manager.
		ScopedCvarValue setting(jobs_concurrentThreads, c.concurrentThreads);
		TestJobManager manager(c.hardwareThreads);
		manager.Init();
		EXPECT_TRUE(manager.IsInitialized());
		EXPECT_EQ(manager.GetNumJobThreads(), c.expectedThreads);
		EXPECT_EQ(manager.GetNumProcessingUnits(), c.expectedMaximum);
		EXPECT_EQ(manager.GetNumLogicalCpuCores(), 6);

		std::vector<std::string> expectedNames;
		for (uint32_t i = 0; i < c.expectedThreads; i++) {
			expectedNames.push_back("zthread_job_" + std::to_string(i));
			// Stops the test here on null, because the next two lines call through the pointer.
			ASSERT_NE(manager.GetJobThread(i), nullptr);
			EXPECT_EQ(manager.GetJobThread(i)->GetThreadNum(), i);
			EXPECT_TRUE(manager.GetJobThread(i)->IsRunning()) << "every job thread runs, also beyond the maximum";
		}
		// Comparing the whole list fixes both the number of threads and the order they are created
		// in: four threads must be zthread_job_0 to zthread_job_3.
		EXPECT_EQ(threads.CreatedNames(), expectedNames);

		std::string printed;
		// The recorded lines are joined, so the check does not depend on how the text is divided
		// over print calls.
		for (const ConsolePrintRecorder::line_s& line : prints.lines()) {
			printed += line.text;
		}
		EXPECT_EQ(printed, "Max Worker Threads: " + std::to_string(c.expectedMaximum) +
				"\nMax Logical CPU Cores: 6\nParallel Job Manager Initialized\n");

		// Forgets what Init printed, so the single line expected below is Shutdown's own.
		prints.clear();
		manager.Shutdown();
		ASSERT_EQ(prints.lines().size(), 1u);
		EXPECT_EQ(prints.lines()[0].text, "Shutting down job manager system\n");
		EXPECT_FALSE(manager.IsInitialized());
		EXPECT_EQ(manager.GetNumJobThreads(), 0u);
	}
	// The app is a local of this function, so the global must stop pointing at it before it is
	// destroyed.
	zoxPlatform::cApp = previousApp;
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Machines, MachineTest,
	::testing::Values(machineCase_s{"EightThreadsDefault", 8, "-1", 8, 4},
		machineCase_s{"OneThreadDefault", 1, "-1", 1, 0},
		machineCase_s{"EightThreadsNoneConcurrent", 8, "0", 8, 0},
		machineCase_s{"EightThreadsThreeConcurrent", 8, "3", 8, 3},
		machineCase_s{"FourThreadsTooManyConcurrent", 4, "16", 4, 4},
		machineCase_s{"NoThreadReportedCountsAsOne", 0, "-1", 1, 0},
		machineCase_s{"MoreThreadsThanStatisticsSlots", 40, "-1", 32, 16}),
	[](const ::testing::TestParamInfo<machineCase_s>& info) { return std::string(info.param.name); });

// On a share of a machine (taskset, a container's cpuset) the pool is sized
// for the CPUs the process may use, not for every CPU the machine has.
TEST(ParallelJobManagerTest, APoolStartedOnTwoCpusOfALargerMachineStartsTwoJobThreads) {
	cpu_set_t original;
	// Process id 0 means the calling thread. Threads created later inherit its mask, which is why
	// the original is kept and given back.
	ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
	// The loop below ends only once it has taken two CPUs, so a smaller mask has to leave before
	// it.
	if (CPU_COUNT(&original) < 2) {
		GTEST_SKIP() << "needs two CPUs to pin to";
	}
	cpu_set_t two;
	CPU_ZERO(&two);
	// Takes the first two CPUs of the original mask, which need not be 0 and 1: a mask of 2, 5 and
	// 7 gives 2 and 5. Pinning to a CPU outside the allowed set could fail.
	for (int cpu = 0, taken = 0; taken < 2; cpu++) {
		if (CPU_ISSET(cpu, &original)) {
			CPU_SET(cpu, &two);
			taken++;
		}
	}
	ScriptedPlatformThread threads;
	CoreCountingApp app;
	zoxPlatformApp* previousApp = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	ConsolePrintRecorder prints;
	ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
	{
		ScopedCvarValue setting(jobs_concurrentThreads, "-1");
		// The plain manager and not TestJobManager, which is told its thread count. This one has
		// to find the number of usable CPUs itself.
		zoxParallelJobManagerLocal manager;
		manager.Init();
		// The narrow mask is needed only while Init counts, so this thread gets its own back
		// before the checks.
		sched_setaffinity(0, sizeof(original), &original);
		EXPECT_EQ(manager.GetNumJobThreads(), 2u);
		// The default on two job threads: 2 / 2 = 1.
		EXPECT_EQ(manager.GetNumProcessingUnits(), 1);
		manager.Shutdown();
	}
	sched_setaffinity(0, sizeof(original), &original);
	zoxPlatform::cApp = previousApp;
}

TEST(ParallelJobManagerTest, JobThreadsThatCannotStartLeaveListsRunningOnTheCaller) {
	ScriptedPlatformThread threads;
	// Set before Init, so that each of the four thread starts is refused.
	threads.refuseThreads = true;
	TestJobManager manager(4);
	manager.Init();
	EXPECT_EQ(manager.GetNumJobThreads(), 0u);
	EXPECT_EQ(manager.GetNumProcessingUnits(), 0);

	zoxParallelJobList* list = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	std::atomic<int> runs{0};
	list->AddJob(&CountJob, &runs);
	list->Submit(nullptr, zoxParallelJobList::PARALLELISM_ALL_THREADS);
	// Read before Wait on purpose: with no job thread, Submit itself has to run the job before it
	// returns.
	EXPECT_EQ(runs.load(), 1);
	list->Wait();
	manager.FreeJobList(list);
}

// --- the lists of a manager -----------------------------------------------------

TEST(ParallelJobManagerTest, AllocatedListsAreCountedFoundAndFreed) {
	TestJobManager manager(2);
	manager.Init();
	EXPECT_EQ(manager.GetNumJobLists(), 0);
	EXPECT_EQ(manager.GetNumFreeJobLists(), 17);

	zoxParallelJobList* lists[3];
	for (int i = 0; i < 3; i++) {
		lists[i] = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	}
	EXPECT_EQ(manager.GetNumJobLists(), 3);
	// The two counts move against each other: 17 free lists less the three allocated leave 14.
	EXPECT_EQ(manager.GetNumFreeJobLists(), 14);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(manager.GetJobList(i), lists[i]);
	}

	// Freeing index 1 moves lists[2] from index 2 to index 1, so an index must not be kept across
	// a free.
	manager.FreeJobList(lists[1]);
	EXPECT_EQ(manager.GetNumJobLists(), 2);
	EXPECT_EQ(manager.GetJobList(0), lists[0]);
	EXPECT_EQ(manager.GetJobList(1), lists[2]) << "the later list moves down, keeping the order";

	// Null is accepted and leaves the count at 2.
	manager.FreeJobList(nullptr);
	EXPECT_EQ(manager.GetNumJobLists(), 2);
	manager.FreeJobList(lists[0]);
	manager.FreeJobList(lists[2]);
	EXPECT_EQ(manager.GetNumJobLists(), 0);
}

TEST(ParallelJobManagerTest, ListIndexOutsideTheAllocatedListsIsReportedAndAnswersNull) {
	AssertRecorder asserts;
	TestJobManager manager(1);
	manager.Init();
	// With no list allocated, index 0 is as far outside as -1. Each call records one failed
	// condition and still returns null.
	EXPECT_EQ(manager.GetJobList(0), nullptr);
	EXPECT_EQ(manager.GetJobList(-1), nullptr);
	EXPECT_EQ(asserts.Conditions().size(), 2u);
}

// The first job blocks on a gate, so the list cannot be finished when FreeJobList is called.
// Reading 20 runs straight after the call shows that it waited. The list pointer must not be used
// after that.
TEST(ParallelJobManagerTest, FreeingASubmittedListWaitsForItsJobs) {
	TestJobManager manager(2);
	manager.Init();
	zoxParallelJobList* list = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 100, 0);
	JobGate gate;
	std::atomic<int> runs{0};
	list->AddJob(&JobGate::Job, &gate);
	for (int i = 0; i < 20; i++) {
		list->AddJob(&CountJob, &runs);
	}
	list->Submit(nullptr, zoxParallelJobList::PARALLELISM_ALL_THREADS);
	// Makes sure a job thread is inside the gate job, so the free below meets a list in progress.
	gate.WaitUntilEntered();
	// The gate has to be opened from another thread, because this one is blocked inside
	// FreeJobList. The delay makes it likely that the wait has begun, but the expected result does
	// not depend on it.
	std::thread opener([&gate] {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		gate.Open();
	});
	manager.FreeJobList(list);
	EXPECT_EQ(runs.load(), 20) << "the list was destroyed before its jobs had run";
	EXPECT_EQ(manager.GetNumJobLists(), 0);
	// A std::thread that is still joinable when destroyed ends the program, and this one also
	// refers to the local gate.
	opener.join();
}

TEST(ParallelJobManagerTest, WaitForAllJobListsWaitsForEverySubmittedList) {
	TestJobManager manager(4);
	manager.Init();
	std::atomic<int> runs{0};
	zoxParallelJobList* lists[4];
	// Taken by reference, so the loop fills the array that is read again after the wait.
	for (zoxParallelJobList*& list : lists) {
		list = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 100, 0);
		for (int i = 0; i < 50; i++) {
			list->AddJob(&CountJob, &runs);
		}
		list->Submit(nullptr, zoxParallelJobList::PARALLELISM_ALL_THREADS);
	}
	manager.WaitForAllJobLists();
	// Four lists of 50 jobs each.
	EXPECT_EQ(runs.load(), 200);
	for (zoxParallelJobList* list : lists) {
		// The counter shows only that the jobs ran. This shows that the wait also took each list
		// out of its submitted state.
		EXPECT_FALSE(list->IsSubmitted());
	}
}

TEST(ParallelJobManagerTest, AfterShutdownListsStillRunOnTheSubmittingThread) {
	AssertRecorder asserts;
	TestJobManager manager(2);
	manager.Init();
	zoxParallelJobList* list = manager.AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM, 10, 0);
	manager.Shutdown();
	std::atomic<int> runs{0};
	list->AddJob(&CountJob, &runs);
	list->Submit(nullptr, zoxParallelJobList::PARALLELISM_ALL_THREADS);
	EXPECT_EQ(runs.load(), 1) << "no job thread is left to run it";
	list->Wait();
	// Using the list after Shutdown is reported exactly once over the whole sequence, and the job
	// runs regardless.
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"m_bIsInit"});
}

TEST(ParallelJobManagerTest, InitTwiceKeepsTheFirstPool) {
	ScriptedPlatformThread threads;
	TestJobManager manager(3);
	manager.Init();
	manager.Init();
	EXPECT_EQ(manager.GetNumJobThreads(), 3u);
	// Counts the threads ever created, so a second pool that was started and dropped would show up
	// as 6.
	EXPECT_EQ(threads.CreatedNames().size(), 3u);
}

// --- settings -------------------------------------------------------------------

TEST(ParallelJobManagerTest, SettingsAreRegisteredWithTheirFlagsDefaultsAndTexts) {
	struct setting_s {
		zoxCvar* variable;
		const char* name;
		uint32_t flags;
		const char* defaultValue;
		const char* description;
	};
	const setting_s settings[] = {
		{&jobs_enable, "jobs_enable", CVF_BOOL | CVF_CONFIG, "1",
			"Enables tasks to be distributed into job threads for performance"},
		{&jobs_prioritize, "jobs_prioritize", CVF_BOOL | CVF_CONFIG, "1", "Prioritizes job lists"},
		{&jobs_concurrentThreads, "jobs_concurrentThreads", CVF_INT | CVF_CONFIG, "-1",
			"Specifies number of concurrent threads to process jobs. if none specified then all jobs are executed "
			"immediately. (Requires restart)"},
	};
	for (const setting_s& s : settings) {
		EXPECT_STREQ(s.variable->GetName(), s.name);
		// Compared for equality, so an extra flag fails as well as a missing one.
		EXPECT_EQ(s.variable->GetFlags(), s.flags) << s.name;
		EXPECT_STREQ(s.variable->GetDefault(), s.defaultValue) << s.name;
		EXPECT_STREQ(s.variable->GetDescription(), s.description) << s.name;
	}
}

TEST(ParallelJobManagerTest, PrioritizeSettingReachesTheWorkers) {
	ASSERT_TRUE(zoxJobThread::GetPrioritize()) << "workers prioritise from the start";
	// Starting from true, each row flips the state, so a setting that failed to reach the workers
	// would be noticed in every row. The last row shows that 5 counts as true like 1.
	const struct {
		const char* text;
		bool expected;
	} cases[] = {{"0", false}, {"1", true}, {"0", false}, {"5", true}};
	for (const auto& c : cases) {
		jobs_prioritize.Set(c.text);
		EXPECT_EQ(zoxJobThread::GetPrioritize(), c.expected) << "jobs_prioritize " << c.text;
	}
	// The cvar keeps its value after the test, and the first check above relies on finding it on.
	jobs_prioritize.Set("1");
}

}
