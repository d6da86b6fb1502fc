#pragma once
/*
  zoxParallelJobList: a list of small independent jobs (a function and a data
  pointer each) that the job threads run in parallel while the submitting
  thread waits for the whole list. Callers allocate lists from the job manager
  (zox::cJobManager) and hold this handle; it owns the list's state
  (zoxParallelJobListThreads) and forwards every operation to it.

  Use: AddJob any number of times, optionally close groups of jobs with
  InsertSyncPoint(SYNC_SIGNAL) and make the jobs after it wait for the group
  with InsertSyncPoint(SYNC_SYNCHRONIZE); Submit; Wait. Wait empties the list
  for the next round; the records and counters keep their memory.

  Rules:
  - A list is built only while it is not submitted: AddJob and
    InsertSyncPoint on a submitted list report "m_bDone" and add nothing.
  - Priority must be above JOB_PRIORITY_NONE; workers prefer larger numbers,
    and a list of JOB_PRIORITY_HIGH is run to the end in one go.
  - Submit's parallelism: PARALLELISM_ALL_THREADS (every job thread),
    PARALLELISM_DEFAULT (the manager's maximum per submission, the usual
    value) or a number of job threads; 0 runs the list on the calling thread.
  - With jobs_enable 0, or when the manager has no worker to give, Submit runs
    every job on the calling thread before it returns.
  - Times of the statistics are whole milliseconds of the platform timer,
    0 unless ToggleTimeMeasure(true); the accessors keep MicroSec in their
    names for their callers.

  Threads: one thread (the owner) builds, submits and waits; job functions run
  on the job threads (or on the owner's thread when run inline).
*/
#include "core/zoxParallelJobListThreads.h"

#include <cstdint>

class zoxParallelJobList {
public:
	static constexpr int32_t PARALLELISM_ALL_THREADS = -2;
	static constexpr int32_t PARALLELISM_DEFAULT = -1;
	// The jobs of a list whose caller sets no limit.
	static constexpr uint32_t UNLIMITED_JOBS = 2147483647u;

	// manager: the job manager whose threads run the list; null runs it on
	// the submitting thread (the job manager always passes itself).
	zoxParallelJobList(jobListType_t type, jobListPriority_t priority, uint32_t maxJobs, uint32_t maxSyncs,
		zoxParallelJobManagerLocal* manager = nullptr);
	// Waits for the list first when it is submitted.
	~zoxParallelJobList();

	zoxParallelJobList(const zoxParallelJobList&) = delete;
	zoxParallelJobList& operator=(const zoxParallelJobList&) = delete;

	// The record stays valid until the next AddJob or InsertSyncPoint.
	zoxParallelJobListThreads::job_t* AddJob(jobRun_t function, void* data);
	void InsertSyncPoint(jobSyncType_t type);
	// waitFor: a list whose current run must end before this one starts, or null.
	void Submit(zoxParallelJobList* waitFor = nullptr, int32_t parallelism = PARALLELISM_DEFAULT);
	void Wait();
	// False while jobs of the last group remain; otherwise waits and answers true.
	bool TryWait();

	bool IsSubmitted() const;
	jobListType_t GetType() const;
	jobListPriority_t GetPriority() const;
	void ToggleTimeMeasure(bool on);

	// Statistics of the run last waited for.
	uint32_t GetNumExecutedJobs() const;
	uint32_t GetNumSyncPoints() const;
	uint64_t GetSubmitTimeMicroSec() const;
	uint64_t GetStartTimeMicroSec() const;
	uint64_t GetFinishTimeMicroSec() const;
	uint64_t GetWaitTimeMicroSec() const;
	uint64_t GetTotalProcessingTimeMicroSec() const;
	uint64_t GetTotalWastedTimeMicroSec() const;
	// 0 for a thread number outside 0 ... MAX_THREADS - 1.
	uint64_t GetUnitProcessingTimeMicroSec(int32_t thread) const;
	uint64_t GetUnitWastedTimeMicroSec(int32_t thread) const;

	zoxParallelJobListThreads* GetThreadsList() const { return m_pJobListThreads; }

private:
	zoxParallelJobListThreads* m_pJobListThreads;
};
