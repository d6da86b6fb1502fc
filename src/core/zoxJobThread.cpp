#include "core/zoxJobThread.h"

#include "framework/zoxAssert.h"
#include "framework/zoxAtomic.h"

#include <sched.h>

namespace {
// jobs_prioritize copies itself here; workers read it before every step.
volatile int32_t s_iPrioritize = 1;
}

void zoxJobThread::SetPrioritize(bool prioritize) {
	zoxAtomic::Exchange(&s_iPrioritize, prioritize ? 1 : 0);
}

bool zoxJobThread::GetPrioritize() {
	return __atomic_load_n(&s_iPrioritize, __ATOMIC_SEQ_CST) != 0;
}

bool zoxJobThread::NothingQueued(const void* runner) {
	const zoxJobThread* thread = static_cast<const zoxJobThread*>(runner);
	return __atomic_load_n(&thread->m_firstJobList, __ATOMIC_ACQUIRE) ==
		__atomic_load_n(&thread->m_lastJobList, __ATOMIC_ACQUIRE);
}

zoxJobThread::zoxJobThread() {
	for (jobListEntry_t& entry : m_jobLists) {
		entry.jobList = nullptr;
		entry.version = 0;
	}
}

zoxJobThread::~zoxJobThread() {
	// The derived Run must be gone from the thread before this object is.
	StopAndWait();
	if (m_pJobMutex) {
		zoxPlatform::cThread->DestroyMutex(m_pJobMutex);
		m_pJobMutex = nullptr;
	}
}

void zoxJobThread::Init(uint32_t threadNum) {
	m_threadNum = threadNum;
	if (!m_pJobMutex) {
		m_pJobMutex = zoxPlatform::cThread->AllocMutex();
	}
	zoxAssert(m_pJobMutex);
}

void zoxJobThread::StopAndWait() {
	zoxAtomic::Exchange(&m_iStopRequested, 1);
	Stop(true);
}

void zoxJobThread::AddJobList(zoxParallelJobListThreads* jobList) {
	zoxAssert(m_pJobMutex);
	if (!m_pJobMutex) {
		return;
	}
	zoxPlatform::cThread->LockMutex(m_pJobMutex, false);
	const uint32_t last = m_lastJobList;
	const int32_t version = jobList->GetVersion();
	if (last != __atomic_load_n(&m_firstJobList, __ATOMIC_ACQUIRE)) {
		// The newest slot is not taken yet: when it holds an earlier run of
		// this list, renew it (unless the thread takes it meanwhile).
		jobListEntry_t& newest = m_jobLists[(last - 1) % MAX_JOBLISTS];
		int32_t queued = __atomic_load_n(&newest.version, __ATOMIC_RELAXED);
		if (newest.jobList == jobList && queued != TAKEN &&
			__atomic_compare_exchange_n(&newest.version, &queued, version, false, __ATOMIC_ACQ_REL,
				__ATOMIC_RELAXED)) {
			zoxPlatform::cThread->UnlockMutex(m_pJobMutex);
			return;
		}
	}
	// A full queue empties as the thread takes lists; wait for a slot.
	while (last - __atomic_load_n(&m_firstJobList, __ATOMIC_ACQUIRE) >= MAX_JOBLISTS) {
		sched_yield();
	}
	jobListEntry_t& entry = m_jobLists[last % MAX_JOBLISTS];
	entry.jobList = jobList;
	__atomic_store_n(&entry.version, version, __ATOMIC_RELAXED);
	// Published after the slot is written: the thread reads the slot only
	// once it sees the counter.
	__atomic_store_n(&m_lastJobList, last + 1, __ATOMIC_RELEASE);
	zoxPlatform::cThread->UnlockMutex(m_pJobMutex);
}

int zoxJobThread::Run() {
	threadJobListState_t states[MAX_JOBLISTS];
	uint32_t numStates = 0;
	int32_t lastStalled = -1;

	while (__atomic_load_n(&m_iStopRequested, __ATOMIC_SEQ_CST) == 0) {
		if (numStates < MAX_JOBLISTS) {
			const uint32_t first = m_firstJobList;
			if (first != __atomic_load_n(&m_lastJobList, __ATOMIC_ACQUIRE)) {
				jobListEntry_t& entry = m_jobLists[first % MAX_JOBLISTS];
				threadJobListState_t& state = states[numStates++];
				state.jobList = entry.jobList;
				// Taken for good: a writer may renew the slot only before this.
				state.version = __atomic_exchange_n(&entry.version, TAKEN, __ATOMIC_ACQ_REL);
				state.signalIndex = 0;
				state.lastJobIndex = 0;
				state.nextJobIndex = -1;
				__atomic_store_n(&m_firstJobList, first + 1, __ATOMIC_RELEASE);
			}
		}
		if (numStates == 0) {
			break;
		}

		int32_t current = -1;
		if (lastStalled < 0) {
			jobListPriority_t best = JOB_PRIORITY_NONE;
			for (uint32_t i = 0; i < numStates; i++) {
				const zoxParallelJobListThreads* list = states[i].jobList;
				if ((current < 0 || list->GetPriority() > best) && !list->WaitForOtherJobList()) {
					current = static_cast<int32_t>(i);
					best = list->GetPriority();
				}
			}
			if (current < 0) {
				current = 0;
			}
		} else {
			// Hide the stall behind another list that is at least as urgent.
			current = lastStalled;
			jobListPriority_t bar = states[lastStalled].jobList->GetPriority();
			for (uint32_t i = 0; i < numStates; i++) {
				const zoxParallelJobListThreads* list = states[i].jobList;
				if (static_cast<int32_t>(i) != lastStalled && list->GetPriority() >= bar &&
					!list->WaitForOtherJobList()) {
					current = static_cast<int32_t>(i);
					bar = list->GetPriority();
				}
			}
		}

		threadJobListState_t& state = states[current];
		const bool singleJob = GetPrioritize() && state.jobList->GetPriority() != JOB_PRIORITY_HIGH;
		// Holding one list and no other queued, the turn may run on past
		// one job: there is nothing to prefer to it.
		const int32_t result =
			state.jobList->RunJobs(m_threadNum, state, singleJob, numStates == 1 ? &NothingQueued : nullptr, this);

		if ((result & zoxParallelJobListThreads::RUN_DONE) != 0) {
			for (uint32_t i = static_cast<uint32_t>(current) + 1; i < numStates; i++) {
				states[i - 1] = states[i];
			}
			numStates--;
			lastStalled = -1;
		} else if ((result & zoxParallelJobListThreads::RUN_STALLED) != 0) {
			// Meeting the same stall again: give the threads that must clear
			// it the processor instead of spinning.
			if (current == lastStalled) {
				sched_yield();
			}
			lastStalled = current;
		} else {
			lastStalled = -1;
		}
	}
	return 0;
}
