/*
 * Turns calls on the handle into calls on the state object it owns, and works out processing and
 * wasted times from that object's statistics. A round is AddJob and InsertSyncPoint, Submit, then
 * Wait or a TryWait that answers true. Until that last step the getters still show the round
 * before.
 */
#include "core/zoxParallelJobList.h"

#include "framework/zoxAssert.h"

namespace {

// Both times are whole milliseconds taken separately; never let the
// difference wrap below 0.
uint64_t Wasted(const parallelJobStats_t& stats, uint32_t thread) {
	const uint64_t total = stats.threadTotalTime[thread];
	const uint64_t executing = stats.threadExecTime[thread];
	// A total of 7 with 5 executing gives 2; a total of 5 with 6 executing gives 0.
	return total > executing ? total - executing : 0;
}

}

zoxParallelJobList::zoxParallelJobList(jobListType_t type, jobListPriority_t priority, uint32_t maxJobs,
	uint32_t maxSyncs, zoxParallelJobManagerLocal* manager) {
	zoxAssert(priority > JOB_PRIORITY_NONE);
	m_pJobListThreads = new zoxParallelJobListThreads(type, priority, maxJobs, maxSyncs, manager);
}

zoxParallelJobList::~zoxParallelJobList() {
	// The state's destructor waits for a submitted run, so a job must not delete its own list: the
	// counter waited on could never reach zero.
	delete m_pJobListThreads;
}

zoxParallelJobListThreads::job_t* zoxParallelJobList::AddJob(jobRun_t function, void* data) {
	return m_pJobListThreads->AddJob(function, data);
}

void zoxParallelJobList::InsertSyncPoint(jobSyncType_t type) {
	m_pJobListThreads->InsertSyncPoint(type);
}

void zoxParallelJobList::Submit(zoxParallelJobList* pWaitJob, int32_t parallelism) {
	zoxAssert(pWaitJob != this);
	// pWaitJob has to be submitted first: its current done guard is picked here, and that of a run
	// already waited for is lowered and holds nothing back.
	m_pJobListThreads->Submit(pWaitJob ? pWaitJob->m_pJobListThreads : nullptr, parallelism);
}

void zoxParallelJobList::Wait() {
	// Needed after submitting an empty list too: Submit clears m_bDone, and AddJob refuses until
	// Wait sets it again.
	m_pJobListThreads->Wait();
}

bool zoxParallelJobList::TryWait() {
	return m_pJobListThreads->TryWait();
}

bool zoxParallelJobList::IsSubmitted() const {
	return m_pJobListThreads->IsSubmitted();
}

jobListType_t zoxParallelJobList::GetType() const {
	return m_pJobListThreads->GetType();
}

jobListPriority_t zoxParallelJobList::GetPriority() const {
	return m_pJobListThreads->GetPriority();
}

void zoxParallelJobList::ToggleTimeMeasure(bool on) {
	m_pJobListThreads->ToggleTimeMeasure(on);
}

uint32_t zoxParallelJobList::GetNumExecutedJobs() const {
	// Worked out at Submit from the entries: 10 jobs and one signal and synchronise pair make 12,
	// less 2 gives 10.
	return m_pJobListThreads->GetLastStats().numExecutedJobs;
}

uint32_t zoxParallelJobList::GetNumSyncPoints() const {
	return m_pJobListThreads->GetLastStats().numSyncs;
}

uint64_t zoxParallelJobList::GetSubmitTimeMicroSec() const {
	return m_pJobListThreads->GetLastStats().submitTime;
}

uint64_t zoxParallelJobList::GetStartTimeMicroSec() const {
	return m_pJobListThreads->GetLastStats().startTime;
}

uint64_t zoxParallelJobList::GetFinishTimeMicroSec() const {
	return m_pJobListThreads->GetLastStats().endTime;
}

uint64_t zoxParallelJobList::GetWaitTimeMicroSec() const {
	return m_pJobListThreads->GetLastStats().waitTime;
}

uint64_t zoxParallelJobList::GetTotalProcessingTimeMicroSec() const {
	const parallelJobStats_t& stats = m_pJobListThreads->GetLastStats();
	uint64_t total = 0;
	for (uint32_t i = 0; i < parallelJobStats_t::MAX_THREADS; i++) {
		// Summed over threads, so it can exceed the elapsed time: four threads busy for 10 ms give
		// 40.
		total += stats.threadExecTime[i];
	}
	return total;
}

uint64_t zoxParallelJobList::GetTotalWastedTimeMicroSec() const {
	const parallelJobStats_t& stats = m_pJobListThreads->GetLastStats();
	uint64_t total = 0;
	for (uint32_t i = 0; i < parallelJobStats_t::MAX_THREADS; i++) {
		total += Wasted(stats, i);
	}
	return total;
}

uint64_t zoxParallelJobList::GetUnitProcessingTimeMicroSec(int32_t thread) const {
	if (thread < 0 || thread >= static_cast<int32_t>(parallelJobStats_t::MAX_THREADS)) {
		return 0;
	}
	return m_pJobListThreads->GetLastStats().threadExecTime[thread];
}

uint64_t zoxParallelJobList::GetUnitWastedTimeMicroSec(int32_t thread) const {
	if (thread < 0 || thread >= static_cast<int32_t>(parallelJobStats_t::MAX_THREADS)) {
		return 0;
	}
	// The range check comes before the cast, which would turn -1 into index 4294967295.
	return Wasted(m_pJobListThreads->GetLastStats(), static_cast<uint32_t>(thread));
}
