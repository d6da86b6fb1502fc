#pragma once
/*
  zoxParallelJobManager: the job system. It owns the job threads
  ("zthread_job_%d", one per CPU the process may run on) and the job lists that callers
  allocate from it; a submitted list is handed to a number of job threads
  that share its jobs (see zoxParallelJobList for building and waiting).

  Sizes:
  - every CPU the process may run on (its affinity mask and cgroup quota,
    not the whole machine) gets a job thread (at least one, at most
    zoxParallelJobListThreads::MAX_THREADS);
  - one submission uses at most GetNumProcessingUnits() of them: the value of
    jobs_concurrentThreads when it is 0 or more, else half the job threads
    rounded down, never more than there are; read at Init only;
  - with that number at 0 (jobs_concurrentThreads 0, or one CPU),
    or with jobs_enable 0, lists run on the submitting thread.

  Implemented by zoxParallelJobManagerLocal, reached through zox::cJobManager;
  it lives from Init (engine start-up) to Shutdown.

  Threads: Init and Shutdown on the main thread while no list is submitted;
  lists are allocated, freed and waited for by their owners (main or game
  thread), one thread at a time.
*/
#include "core/zoxParallelJobList.h"

#include <cstdint>

class zoxParallelJobManager {
public:
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual zoxParallelJobList* AllocateJobList(jobListType_t type, jobListPriority_t priority, uint32_t maxJobs,
		uint32_t maxSyncs) = 0;
	// Waits for the list and destroys it; nothing for null.
	virtual void FreeJobList(zoxParallelJobList* jobList) = 0;
	virtual int32_t GetNumJobLists() const = 0;
	// MAX_JOBLISTS minus the lists allocated.
	virtual int32_t GetNumFreeJobLists() const = 0;
	// Null for an index outside the allocated lists.
	virtual zoxParallelJobList* GetJobList(int32_t index) = 0;
	// The maximum number of job threads one submission uses.
	virtual int32_t GetNumProcessingUnits() = 0;
	virtual void WaitForAllJobLists() = 0;
	virtual ~zoxParallelJobManager() = default;
};

namespace zox {
extern zoxParallelJobManager* cJobManager;
}
