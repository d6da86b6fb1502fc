#pragma once
/*
  zoxParallelJobListThreads: the state of one job list and the step that runs
  its jobs, shared by every thread working on it. Callers use the handle
  zoxParallelJobList; the job threads (zoxJobThread) and the inline path call
  RunJobs.

  The list is one array of entries: the jobs, and special entries whose
  function does nothing and whose data is the address of one of three static
  markers (JOB_SIGNAL, JOB_SYNCHRONIZE, JOB_LIST_DONE); only the address marks
  them. A signal closes a group of jobs; its group counter holds the entries of
  the group not yet run. Signal and synchronise entries count in the group
  that follows them; the closing JOB_LIST_DONE entry counts in no group.

  How threads share a run:
  - Jobs are claimed exactly once through the current job index. Advancing it
    takes the fetch lock (an atomic counter: whoever raised it to 1 holds it;
    others report a stall instead of waiting) so that one thread at a time
    examines the special entries up to the job it claims.
  - Each thread keeps its own state (threadJobListState_t): its group, the
    last entry it has examined and the job it fetched. A synchronise entry
    stalls a thread until the previous group's counter is 0; JOB_LIST_DONE
    until the last group's is.
  - The version rises with every Wait; a state handed out for an earlier run
    finds the version changed and drops the list without touching it, so a
    finished run never leaks into the next.
  - Wait sleeps on the list's condition variable until the last group is
    done: the thread whose job brings the last group's counter to 0 wakes
    it (that thread is still counted as executing, so the list is alive).
    It then yields until no thread is inside RunJobs any more (threads only
    leave the step by then), and empties the list.
  - A done guard of the current run is 1 until a thread passes JOB_LIST_DONE;
    another list told to wait for this one is passed over by the workers
    while that guard is above 0.

  - A run without signals (one group) needs none of the examining: a job
    is claimed by raising the index alone, without the fetch lock, and a
    thread that finds no job left leaves at once.

  Every counter changes through the atomic operations of zoxAtomic and is
  read through a sequentially consistent load. The counters every thread
  changes sit on cache lines of their own.

  Threads: the owner (one thread) builds, submits, waits and reads the
  statistics; RunJobs runs on job threads or inline on the owner's thread.
*/
#include "framework/zoxStack.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class zoxParallelJobListThreads;
class zoxParallelJobManagerLocal;

// Kept for the caller; the job system does not use it.
using jobListType_t = int32_t;
enum : jobListType_t {
	JOB_LIST_TYPE_INTERPOLATION = 0,
	JOB_LIST_TYPE_LIGHTING = 1,
};

enum jobListPriority_t : int32_t {
	JOB_PRIORITY_NONE = 0,
	JOB_PRIORITY_LOW = 1,
	JOB_PRIORITY_MEDIUM = 2,
	// Lists of this level are run to the end in one go, even while prioritising.
	JOB_PRIORITY_HIGH = 3,
};

enum jobSyncType_t : int32_t {
	SYNC_NONE = 0,
	// Closes the group of jobs added since the last signal.
	SYNC_SIGNAL = 1,
	// The jobs after it start only once the group closed by the preceding signal has run.
	SYNC_SYNCHRONIZE = 2,
};

using jobRun_t = void (*)(void* data);
// Asked after each job of a single-job turn: true while the thread running
// the turn (runner) has no other list to turn to, so the turn may go on.
using jobTurnAlone_t = bool (*)(const void* runner);

// One thread's progress through one run of one list.
struct threadJobListState_t {
	zoxParallelJobListThreads* jobList = nullptr;
	int32_t version = 0;
	int32_t signalIndex = 0;
	int32_t lastJobIndex = 0;
	int32_t nextJobIndex = -1;
};

// Times in whole milliseconds of the platform timer; 0 unless measuring.
struct parallelJobStats_t {
	static constexpr uint32_t MAX_THREADS = 32;

	uint32_t numExecutedJobs;
	uint32_t numSyncs;
	uint64_t submitTime;
	uint64_t startTime;
	uint64_t endTime;
	uint64_t waitTime;
	uint64_t threadExecTime[MAX_THREADS];
	uint64_t threadTotalTime[MAX_THREADS];
};

class zoxParallelJobListThreads {
public:
	// Thread numbers run from 0 to MAX_THREADS - 1.
	static constexpr uint32_t MAX_THREADS = parallelJobStats_t::MAX_THREADS;

	struct job_t {
		jobRun_t function;
		void* data;
		int32_t executed;   // 0 when added, 1 after the job ran
	};

	// Bits answered by RunJobs.
	enum runResult_e : int32_t {
		RUN_OK = 0,
		RUN_PROGRESS = 1,
		RUN_DONE = 2,
		RUN_STALLED = 4,
	};

	// Markers of the special entries: only their addresses matter.
	static int32_t JOB_SIGNAL;
	static int32_t JOB_SYNCHRONIZE;
	static int32_t JOB_LIST_DONE;

	zoxParallelJobListThreads(jobListType_t type, jobListPriority_t priority, uint32_t maxJobs, uint32_t maxSyncs,
		zoxParallelJobManagerLocal* manager);
	// Waits for the list first when it is submitted.
	~zoxParallelJobListThreads();

	zoxParallelJobListThreads(const zoxParallelJobListThreads&) = delete;
	zoxParallelJobListThreads& operator=(const zoxParallelJobListThreads&) = delete;

	// Null, adding nothing, while the list is submitted.
	job_t* AddJob(jobRun_t function, void* data);
	void InsertSyncPoint(jobSyncType_t type);
	void Submit(zoxParallelJobListThreads* waitFor, int32_t parallelism);
	void Wait();
	bool TryWait();

	bool IsSubmitted() const { return !m_bDone; }
	jobListType_t GetType() const { return m_type; }
	jobListPriority_t GetPriority() const { return m_listPriority; }
	void ToggleTimeMeasure(bool on) { m_bIsTimeMeasure = on; }
	// The version a state for the present run must carry.
	int32_t GetVersion() const;
	// True while the list this one was told to wait for has not finished.
	bool WaitForOtherJobList() const;

	// One thread's turn on the list: counts the thread as executing, runs
	// jobs (one at most with singleJob, unless alone says that the runner
	// has nothing else to run), adds the time to the thread's total.
	int32_t RunJobs(uint32_t threadNum, threadJobListState_t& state, bool singleJob, jobTurnAlone_t alone = nullptr,
		const void* runner = nullptr);
	// The whole list on the calling thread, as thread 0.
	void RunInline();

	const parallelJobStats_t& GetLastStats() const { return m_deferredThreadStats; }

private:
	int32_t RunJobsInternal(uint32_t threadNum, threadJobListState_t& state, bool singleJob, jobTurnAlone_t alone,
		const void* runner);
	// RunJobsInternal for a run of one group (no signal entries).
	int32_t RunOneGroup(uint32_t threadNum, int32_t entries, bool singleJob, bool measure, jobTurnAlone_t alone,
		const void* runner);
	// Examines entries from the state's last index while it is below limit;
	// false on a stall. Passing JOB_LIST_DONE lowers the done guard when
	// lowerDoneGuard (only under the fetch lock).
	bool CatchUp(threadJobListState_t& state, int32_t limit, bool lowerDoneGuard);
	volatile int32_t* LastSignalCounter();
	uint64_t Now() const;
	// The last group's counter has reached 0: wakes a Wait that sleeps.
	void WakeWaiter();

	bool m_bDone = true;
	bool m_bHasSignal = false;
	jobListType_t m_type;
	jobListPriority_t m_listPriority;
	uint32_t m_maxJobs;
	uint32_t m_maxSyncs;
	int32_t m_nSyncs = 0;
	int32_t m_lastSignalJob = 0;
	volatile int32_t* m_pWaitForGuard = nullptr;
	volatile int32_t m_doneGuards[4] = {0, 0, 0, 0};
	int32_t m_currentDoneGuard = 0;
	volatile int32_t m_version = 0;
	zoxStack<job_t> m_jobList{128};
	zoxStack<int32_t> m_signalJobCount{128};
	alignas(64) volatile int32_t m_currentJob = 0;
	alignas(64) volatile int32_t m_fetchLock = 0;
	alignas(64) volatile int32_t m_numThreadsExecuting = 0;
	parallelJobStats_t m_threadStats{};
	parallelJobStats_t m_deferredThreadStats{};
	bool m_bIsTimeMeasure = false;
	// Wait's sleep: the flag says that the owner sleeps (or is about to), so
	// only then does the finishing thread take the lock to wake it.
	std::mutex m_waitMutex;
	std::condition_variable m_waitCondition;
	std::atomic<int32_t> m_iWaiting{0};
	// Where Submit hands the list; null runs it inline.
	zoxParallelJobManagerLocal* m_pManager;
};
