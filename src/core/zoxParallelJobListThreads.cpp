#include "core/zoxParallelJobListThreads.h"

#include "core/zoxCvar.h"
#include "core/zoxParallelJobManagerLocal.h"
#include "framework/zoxAssert.h"
#include "framework/zoxAtomic.h"
#include "platform/zoxPlatformTimer.h"

#include <algorithm>
#include <sched.h>

// The checks name their conditions in the words of the list's own fields, so
// a report reads the same whatever the code around it looks like.
#define zoxJobAssert(condition, text) \
	do { \
		if (!(condition)) { \
			::zoxAssertion::Assert(text, __FILE__, __LINE__); \
		} \
	} while (0)

int32_t zoxParallelJobListThreads::JOB_SIGNAL = 0;
int32_t zoxParallelJobListThreads::JOB_SYNCHRONIZE = 0;
int32_t zoxParallelJobListThreads::JOB_LIST_DONE = 0;

namespace {

void Nop(void*) {}

// A guided claim takes this share of the jobs left, and no more than the
// limit when the runner would otherwise go back to its lists after each job.
constexpr int32_t GUIDED_SHARE = 16;
constexpr int32_t GUIDED_TURN_LIMIT = 8;

// A sequentially consistent load: as ordered as the compare-exchange of 0
// with 0 it replaces, without taking the counter's cache line from the
// threads that change it.
int32_t Read(const volatile int32_t* counter) {
	return __atomic_load_n(counter, __ATOMIC_SEQ_CST);
}

}

zoxParallelJobListThreads::zoxParallelJobListThreads(jobListType_t type, jobListPriority_t priority,
	uint32_t maxJobs, uint32_t maxSyncs, zoxParallelJobManagerLocal* manager)
	: m_type(type), m_listPriority(priority), m_maxJobs(maxJobs), m_maxSyncs(maxSyncs), m_pManager(manager) {
	zoxJobAssert(m_listPriority != JOB_PRIORITY_NONE, "m_listPriority != JOB_PRIORITY_NONE");
}

zoxParallelJobListThreads::~zoxParallelJobListThreads() {
	if (!m_bDone) {
		Wait();
	}
}

void zoxParallelJobListThreads::WakeWaiter() {
	if (m_iWaiting.load() == 0) {
		return;
	}
	// Taken so that the owner is either still before its look at the counter
	// or already asleep, never in between; the owner is woken once it is
	// free, so it does not go back to sleep on the mutex. The caller is still
	// counted as executing, so the list outlives the call.
	{
		std::lock_guard<std::mutex> lock(m_waitMutex);
	}
	m_waitCondition.notify_one();
}

uint64_t zoxParallelJobListThreads::Now() const {
	return zoxPlatform::cTimer->GetMilliseconds();
}

int32_t zoxParallelJobListThreads::GetVersion() const {
	return Read(&m_version);
}

bool zoxParallelJobListThreads::WaitForOtherJobList() const {
	volatile int32_t* guard = __atomic_load_n(&m_pWaitForGuard, __ATOMIC_ACQUIRE);
	return guard != nullptr && Read(guard) > 0;
}

volatile int32_t* zoxParallelJobListThreads::LastSignalCounter() {
	return &m_signalJobCount[m_signalJobCount.Length() - 1];
}

zoxParallelJobListThreads::job_t* zoxParallelJobListThreads::AddJob(jobRun_t function, void* data) {
	zoxJobAssert(m_bDone, "m_bDone");
	if (!m_bDone) {
		// Growing the records now could move them under the workers' feet.
		return nullptr;
	}
	job_t* job = m_jobList.Get();
	job->function = function;
	job->data = data;
	job->executed = 0;
	return job;
}

void zoxParallelJobListThreads::InsertSyncPoint(jobSyncType_t type) {
	zoxJobAssert(m_bDone, "m_bDone");
	if (!m_bDone) {
		return;
	}
	switch (type) {
	case SYNC_SIGNAL: {
		zoxJobAssert(!m_bHasSignal, "!m_bHasSignal");
		const int32_t entries = static_cast<int32_t>(m_jobList.Length());
		if (entries > 0) {
			m_signalJobCount.Set(entries - m_lastSignalJob);
			m_lastSignalJob = entries;
			job_t* job = m_jobList.Get();
			job->function = Nop;
			job->data = &JOB_SIGNAL;
			job->executed = 0;
			m_bHasSignal = true;
		}
		break;
	}
	case SYNC_SYNCHRONIZE:
		if (m_bHasSignal) {
			job_t* job = m_jobList.Get();
			job->function = Nop;
			job->data = &JOB_SYNCHRONIZE;
			job->executed = 0;
			m_bHasSignal = false;
			m_nSyncs++;
		}
		break;
	default:
		zoxJobAssert(false, "type == SYNC_SIGNAL || type == SYNC_SYNCHRONIZE");
		break;
	}
}

void zoxParallelJobListThreads::Submit(zoxParallelJobListThreads* waitFor, int32_t parallelism) {
	zoxJobAssert(m_bDone, "m_bDone");
	if (!m_bDone) {
		// Starting the run again would hand its jobs out a second time.
		return;
	}
	zoxJobAssert(static_cast<uint32_t>(m_nSyncs) <= m_maxSyncs, "m_nSyncs <= m_maxSyncs");
	zoxJobAssert(static_cast<uint64_t>(m_jobList.Length()) <= static_cast<uint64_t>(m_maxJobs) + m_nSyncs * 2u,
		"(uint)m_jobList.CurrentLength() <= m_maxJobs + m_nSyncs * 2");
	zoxJobAssert(Read(&m_fetchLock) == 0, "m_fetchLock.Get() == 0");

	m_bDone = false;
	zoxAtomic::Exchange(&m_currentJob, 0);

	const int32_t entries = static_cast<int32_t>(m_jobList.Length());
	m_threadStats = parallelJobStats_t{};
	// A signal still waiting for its synchronise point is no job either.
	m_threadStats.numExecutedJobs = static_cast<uint32_t>(entries - m_nSyncs * 2 - (m_bHasSignal ? 1 : 0));
	m_threadStats.numSyncs = static_cast<uint32_t>(m_nSyncs);
	if (m_bIsTimeMeasure) {
		m_threadStats.submitTime = Now();
	}

	if (entries == 0) {
		return;
	}

	volatile int32_t* guard = waitFor ? &waitFor->m_doneGuards[waitFor->m_currentDoneGuard] : nullptr;
	__atomic_store_n(&m_pWaitForGuard, guard, __ATOMIC_RELEASE);

	m_currentDoneGuard = (m_currentDoneGuard + 1) & 3;
	zoxAtomic::Exchange(&m_doneGuards[m_currentDoneGuard], 1);

	m_signalJobCount.Set(entries - m_lastSignalJob);
	job_t* done = m_jobList.Get();
	done->function = Nop;
	done->data = &JOB_LIST_DONE;
	done->executed = 0;

	if (m_pManager != nullptr && jobs_enable.GetBool()) {
		m_pManager->Submit(this, parallelism);
	} else {
		RunInline();
	}
}

void zoxParallelJobListThreads::RunInline() {
	threadJobListState_t state;
	state.jobList = this;
	state.version = GetVersion();
	RunJobs(0, state, false);
}

int32_t zoxParallelJobListThreads::RunJobs(uint32_t threadNum, threadJobListState_t& state, bool singleJob,
	jobTurnAlone_t alone, const void* runner) {
	zoxAtomic::Increment(&m_numThreadsExecuting);
	int32_t result = RUN_DONE;
	// A state of an earlier run must not touch the list at all: its owner may
	// be building the next run. Once counted as executing with the present
	// version, the owner's Wait cannot finish before this thread leaves.
	if (state.version == GetVersion()) {
		const bool measure = m_bIsTimeMeasure;
		const uint64_t start = measure ? Now() : 0;
		result = RunJobsInternal(threadNum, state, singleJob, alone, runner);
		// Added before leaving: once the count falls, Wait may copy and clear
		// the statistics.
		if (measure && threadNum < MAX_THREADS) {
			m_threadStats.threadTotalTime[threadNum] += Now() - start;
		}
	}
	zoxAtomic::Decrement(&m_numThreadsExecuting);
	return result;
}

bool zoxParallelJobListThreads::CatchUp(threadJobListState_t& state, int32_t limit, bool lowerDoneGuard) {
	const int32_t groups = static_cast<int32_t>(m_signalJobCount.Length());
	for (; state.lastJobIndex < limit; state.lastJobIndex++) {
		const void* marker = m_jobList[static_cast<uint32_t>(state.lastJobIndex)].data;
		if (marker == &JOB_SIGNAL) {
			state.signalIndex++;
			zoxJobAssert(state.signalIndex < groups, "state.signalIndex < (int)m_signalJobCount.CurrentLength()");
		} else if (marker == &JOB_SYNCHRONIZE) {
			zoxJobAssert(state.signalIndex > 0, "state.signalIndex > 0");
			if (state.signalIndex > 0 && Read(&m_signalJobCount[static_cast<uint32_t>(state.signalIndex - 1)]) > 0) {
				return false;
			}
		} else if (marker == &JOB_LIST_DONE) {
			if (Read(LastSignalCounter()) > 0) {
				return false;
			}
			if (lowerDoneGuard) {
				// Set rather than counted down: every thread that passes the
				// end lowers it, and it must not sink below 0.
				zoxAtomic::Exchange(&m_doneGuards[m_currentDoneGuard], 0);
			}
		}
	}
	return true;
}

int32_t zoxParallelJobListThreads::RunJobsInternal(uint32_t threadNum, threadJobListState_t& state,
	bool singleJob, jobTurnAlone_t alone, const void* runner) {
	if (state.version != GetVersion()) {
		return RUN_DONE;
	}
	zoxJobAssert(threadNum < MAX_THREADS, "threadNum < MAX_THREADS");
	const bool measure = m_bIsTimeMeasure && threadNum < MAX_THREADS;
	if (m_bIsTimeMeasure) {
		uint64_t unset = 0;
		const uint64_t now = Now();
		__atomic_compare_exchange_n(&m_threadStats.startTime, &unset, now, false, __ATOMIC_SEQ_CST,
			__ATOMIC_SEQ_CST);
	}

	const int32_t entries = static_cast<int32_t>(m_jobList.Length());
	const int32_t lastGroup = static_cast<int32_t>(m_signalJobCount.Length()) - 1;
	int32_t result = RUN_OK;
	if (lastGroup == 0) {
		return RunOneGroup(threadNum, entries, singleJob, measure, alone, runner);
	}
	for (;;) {
		// Everything up to the jobs already handed out, without the lock.
		int32_t handedOut = Read(&m_currentJob);
		if (handedOut > entries) {
			handedOut = entries;
		}
		if (!CatchUp(state, handedOut, false)) {
			return result | RUN_STALLED;
		}

		if (zoxAtomic::Increment(&m_fetchLock) != 1) {
			zoxAtomic::Decrement(&m_fetchLock);
			return result | RUN_STALLED;
		}
		state.nextJobIndex = zoxAtomic::Increment(&m_currentJob) - 1;
		int32_t through = state.nextJobIndex + 1;
		if (through > entries) {
			through = entries;
		}
		if (!CatchUp(state, through, true)) {
			// Hand the entry back: it is fetched again once the stall clears.
			zoxAtomic::Decrement(&m_currentJob);
			zoxAtomic::Decrement(&m_fetchLock);
			return result | RUN_STALLED;
		}
		zoxAtomic::Decrement(&m_fetchLock);

		// The closing entry belongs to no group: reaching it is the end.
		if (state.nextJobIndex >= entries - 1) {
			return result | RUN_DONE;
		}

		job_t& job = m_jobList[static_cast<uint32_t>(state.nextJobIndex)];
		const uint64_t jobStart = measure ? Now() : 0;
		job.function(job.data);
		job.executed = 1;
		if (measure) {
			m_threadStats.threadExecTime[threadNum] += Now() - jobStart;
		}

		if (zoxAtomic::Decrement(&m_signalJobCount[static_cast<uint32_t>(state.signalIndex)]) == 0 &&
			state.signalIndex == lastGroup) {
			// The run has ended for everyone: a list told to wait for this
			// one may go now, whether or not a thread ever reaches the end entry.
			zoxAtomic::Exchange(&m_doneGuards[m_currentDoneGuard], 0);
			if (m_bIsTimeMeasure) {
				m_threadStats.endTime = Now();
			}
			WakeWaiter();
			return result | RUN_PROGRESS | RUN_DONE;
		}
		result |= RUN_PROGRESS;
		if (singleJob && !(alone && alone(runner))) {
			return result;
		}
	}
}

int32_t zoxParallelJobListThreads::RunOneGroup(uint32_t threadNum, int32_t entries, bool singleJob, bool measure,
	jobTurnAlone_t alone, const void* runner) {
	// Without signals the only special entry is the closing one, so there is
	// nothing to examine: a job is claimed by raising the index alone, and a
	// thread that finds no job left is done with the list at once instead of
	// waiting at the end for the others' last jobs. The jobs a turn has run
	// are counted down together when it leaves (one locked operation per job
	// instead of two): the count still reaches zero only after the last job
	// of all has run, and the thread that brings it there lowers the done
	// guard and wakes the owner.
	int32_t result = RUN_OK;
	int32_t finished = 0;
	bool ranOut = false;
	for (;;) {
		// A turn that may go on claims a share of the jobs left (guided
		// scheduling): the threads meet on the shared index some dozens of
		// times a run instead of once a job, and the last jobs still go out
		// one by one, so no thread is left holding a long tail.
		int32_t take = 1;
		if (!singleJob) {
			take = std::max(1, (entries - 1 - Read(&m_currentJob)) / GUIDED_SHARE);
		} else if (alone && alone(runner)) {
			// A list queued meanwhile waits for the claim's jobs at most.
			take = std::clamp((entries - 1 - Read(&m_currentJob)) / GUIDED_SHARE, 1, GUIDED_TURN_LIMIT);
		}
		const int32_t first = zoxAtomic::Add(&m_currentJob, take) - take;
		if (first >= entries - 1) {
			ranOut = true;
			break;
		}
		const int32_t end = std::min(first + take, entries - 1);
		for (int32_t index = first; index < end; ++index) {
			job_t& job = m_jobList[static_cast<uint32_t>(index)];
			const uint64_t jobStart = measure ? Now() : 0;
			job.function(job.data);
			job.executed = 1;
			if (measure) {
				m_threadStats.threadExecTime[threadNum] += Now() - jobStart;
			}
		}
		finished += end - first;
		result |= RUN_PROGRESS;
		// Returning to the runner after each claim only lets it choose among
		// its lists; with no other list there, the turn goes on.
		if (singleJob && !(alone && alone(runner))) {
			break;
		}
	}
	if (finished > 0 && zoxAtomic::Add(&m_signalJobCount[0], -finished) == 0) {
		zoxAtomic::Exchange(&m_doneGuards[m_currentDoneGuard], 0);
		if (m_bIsTimeMeasure) {
			m_threadStats.endTime = Now();
		}
		WakeWaiter();
		return result | RUN_DONE;
	}
	return ranOut ? result | RUN_DONE : result;
}

void zoxParallelJobListThreads::Wait() {
	if (m_jobList.Length() > 0) {
		if (m_bDone || m_signalJobCount.Length() == 0) {
			zoxJobAssert(false, "!m_bDone && m_signalJobCount.CurrentLength() > 0");
			return;
		}
		const uint64_t waitStart = m_bIsTimeMeasure ? Now() : 0;
		bool yielded = false;
		// The waiting thread runs no jobs itself; it sleeps until the thread
		// that finishes the last group wakes it. The flag is raised before
		// the counter is looked at, and the finishing thread lowers the
		// counter before it looks at the flag, so one of the two always sees
		// the other.
		if (Read(LastSignalCounter()) > 0) {
			yielded = true;
			std::unique_lock<std::mutex> lock(m_waitMutex);
			m_iWaiting.store(1);
			while (Read(LastSignalCounter()) > 0) {
				m_waitCondition.wait(lock);
			}
			m_iWaiting.store(0);
		}
		// States of this run become stale, so no worker can start on the next one.
		zoxAtomic::Increment(&m_version);
		while (Read(&m_numThreadsExecuting) > 0) {
			yielded = true;
			sched_yield();
		}
		m_jobList.Reset();
		m_signalJobCount.Reset();
		m_nSyncs = 0;
		m_lastSignalJob = 0;
		// A signal left without its synchronise point must not carry over
		// into the next run, where it would pair with a sync of no group.
		m_bHasSignal = false;
		m_threadStats.waitTime = (m_bIsTimeMeasure && yielded) ? Now() - waitStart : 0;
	}
	m_deferredThreadStats = m_threadStats;
	m_bDone = true;
}

bool zoxParallelJobListThreads::TryWait() {
	if (!m_bDone && m_jobList.Length() > 0 && m_signalJobCount.Length() > 0 && Read(LastSignalCounter()) > 0) {
		return false;
	}
	Wait();
	return true;
}
