#pragma once
/*
  zoxParallelJobManagerLocal: the job system over the engine's own job
  threads; the one static object behind zox::cJobManager.

  Console variables (defined with it):
  - jobs_enable: 0 runs every list on the submitting thread;
  - jobs_prioritize: copied into the workers' prioritise flag when it changes;
  - jobs_concurrentThreads: the job threads one submission uses (-1: half of
    them); read by Init only.

  Threads: see zoxParallelJobManager. Submit runs on the thread that submits
  the list.
*/
#include "core/zoxParallelJobManager.h"
#include "framework/zoxArray.h"

#include <cstdint>

class zoxCvar;
class zoxJobThread;

extern zoxCvar jobs_enable;
extern zoxCvar jobs_prioritize;
extern zoxCvar jobs_concurrentThreads;

class zoxParallelJobManagerLocal : public zoxParallelJobManager {
public:
	static constexpr uint32_t MAX_JOBLISTS = 17;
	static constexpr uint32_t MAX_THREADS = zoxParallelJobListThreads::MAX_THREADS;

	zoxParallelJobManagerLocal() = default;
	// Stops the job threads when Shutdown never ran and frees the lists.
	~zoxParallelJobManagerLocal() override;

	zoxParallelJobManagerLocal(const zoxParallelJobManagerLocal&) = delete;
	zoxParallelJobManagerLocal& operator=(const zoxParallelJobManagerLocal&) = delete;

	void Init() override;
	void Shutdown() override;
	zoxParallelJobList* AllocateJobList(jobListType_t type, jobListPriority_t priority, uint32_t maxJobs,
		uint32_t maxSyncs) override;
	void FreeJobList(zoxParallelJobList* jobList) override;
	int32_t GetNumJobLists() const override;
	int32_t GetNumFreeJobLists() const override;
	zoxParallelJobList* GetJobList(int32_t index) override;
	int32_t GetNumProcessingUnits() override;
	void WaitForAllJobLists() override;

	// Hands a submitted list to the workers that parallelism asks for, or
	// runs it on the calling thread when that is none.
	void Submit(zoxParallelJobListThreads* jobList, int32_t parallelism);

	// The job threads one submission uses, for jobThreads threads and the
	// value of jobs_concurrentThreads.
	static uint32_t MaxWorkersFor(uint32_t jobThreads, int32_t concurrentThreads);
	// The workers a submission with this parallelism gets: every job thread
	// for PARALLELISM_ALL_THREADS, the maximum for PARALLELISM_DEFAULT, else at
	// most the job threads; other negative numbers get none.
	static uint32_t WorkersFor(int32_t parallelism, uint32_t jobThreads, uint32_t maxWorkers);

	uint32_t GetNumJobThreads() const { return m_numThreads; }
	zoxJobThread* GetJobThread(uint32_t index) const { return index < m_numThreads ? m_threads[index] : nullptr; }
	int32_t GetNumLogicalCpuCores() const { return m_numLogicalCpuCores; }
	bool IsInitialized() const { return m_bIsInit; }

protected:
	// The CPUs the process may run on (its affinity and cgroup quota, not the
	// whole machine); a seam for tests of other machines.
	virtual uint32_t HardwareConcurrency() const;

private:
	void StopThreads();

	zoxJobThread* m_threads[MAX_THREADS] = {};
	uint32_t m_maxThreadCount = 0;
	uint32_t m_numThreads = 0;
	int32_t m_numLogicalCpuCores = 0;
	zoxArray<zoxParallelJobList*> m_pJobLists{64};
	bool m_bIsInit = false;
};
