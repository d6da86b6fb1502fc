/*
 * Keeps a fixed pool of job threads and the array of job lists allocated from it, and spreads each
 * submitted list over the first few threads of the pool. Init starts the threads and settles how
 * many a default submission gets; Submit then turns the requested parallelism into a worker count
 * and either queues the list on that many threads or runs it on the spot. The manager owns a list
 * from AllocateJobList until FreeJobList or its own destructor deletes it, so lists outlive
 * Shutdown, which stops only the threads.
 */
#include "core/zoxParallelJobManagerLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxJobThread.h"
#include "framework/zoxAssert.h"
#include "platform/generic/zoxPlatformCpus.h"
#include "platform/zoxPlatformApp.h"

#include <cstdio>

namespace {

void PrioritizeChanged(zoxCvar& variable) {
	zoxJobThread::SetPrioritize(variable.GetBool());
}

zoxParallelJobManagerLocal g_jobManagerLocal;

}

zoxCvar jobs_enable("jobs_enable", CVF_BOOL | CVF_CONFIG, "1",
	"Enables tasks to be distributed into job threads for performance");
zoxCvar jobs_prioritize("jobs_prioritize", CVF_BOOL | CVF_CONFIG, "1", "Prioritizes job lists", PrioritizeChanged);
zoxCvar jobs_concurrentThreads("jobs_concurrentThreads", CVF_INT | CVF_CONFIG, "-1",
	"Specifies number of concurrent threads to process jobs. if none specified then all jobs are executed "
	"immediately. (Requires restart)");

// The address of a static object is a constant, so this pointer is set before any static
// constructor runs.
zoxParallelJobManager* zox::cJobManager = &g_jobManagerLocal;

zoxParallelJobManagerLocal::~zoxParallelJobManagerLocal() {
	// The threads go first, so that none of them still works on a list deleted below. After a
	// Shutdown the thread count is 0 and this stops nothing more.
	StopThreads();
	for (zoxParallelJobList* list : m_pJobLists) {
		delete list;
	}
	m_pJobLists.Empty();
}

uint32_t zoxParallelJobManagerLocal::HardwareConcurrency() const {
	return zoxPlatformCpus::ForThisProcess();
}

uint32_t zoxParallelJobManagerLocal::MaxWorkersFor(uint32_t jobThreads, int32_t concurrentThreads) {
	// With 8 job threads, -1 gives 4, 0 gives 0 and 12 is cut to 8. A single job thread with -1
	// gives 1 / 2 = 0, so default submissions run inline.
	const uint32_t wanted = concurrentThreads >= 0 ? static_cast<uint32_t>(concurrentThreads) : jobThreads / 2;
	return wanted < jobThreads ? wanted : jobThreads;
}

uint32_t zoxParallelJobManagerLocal::WorkersFor(int32_t parallelism, uint32_t jobThreads, uint32_t maxWorkers) {
	if (parallelism == zoxParallelJobList::PARALLELISM_ALL_THREADS) {
		return jobThreads;
	}
	if (parallelism == zoxParallelJobList::PARALLELISM_DEFAULT) {
		return maxWorkers;
	}
	// Any other negative number would name no worker and leave the list
	// unrun for ever; it runs on the calling thread instead.
	if (parallelism < 0) {
		return 0;
	}
	// An explicit count is held to the threads that exist, not to maxWorkers: with 8 threads and a
	// maximum of 4, asking for 6 gets 6 and asking for 20 gets 8. Zero stays 0 and means inline.
	return static_cast<uint32_t>(parallelism) < jobThreads ? static_cast<uint32_t>(parallelism) : jobThreads;
}

void zoxParallelJobManagerLocal::Init() {
	if (m_bIsInit) {
		return;
	}
	uint32_t hardwareThreads = HardwareConcurrency();
	if (hardwareThreads < 1) {
		hardwareThreads = 1;
	}
	// Thread numbers index the lists' per-thread statistics.
	if (hardwareThreads > MAX_THREADS) {
		hardwareThreads = MAX_THREADS;
	}

	m_numThreads = 0;
	for (uint32_t i = 0; i < hardwareThreads; i++) {
		zoxJobThread* thread = new zoxJobThread();
		thread->Init(i);
		char name[16];
		std::snprintf(name, sizeof(name), "zthread_job_%d", static_cast<int>(i));
		if (!thread->Start(name, zoxPlatformThread::THREAD_PRIORITY_NORMAL)) {
			// A list handed to a thread that never ran would never finish:
			// the pool ends at the first thread that cannot start.
			delete thread;
			break;
		}
		// Since the loop ends at the first failure, the used slots have no gaps and a thread's
		// slot equals the number given to its Init.
		m_threads[m_numThreads++] = thread;
	}

	// Counts the threads that really started, not the CPUs; if none did, the maximum is 0 and
	// lists run on their submitter.
	m_maxThreadCount = MaxWorkersFor(m_numThreads, jobs_concurrentThreads.GetInt());
	zoxPlatformApp* app = zoxPlatform::cApp;
	m_numLogicalCpuCores = app ? app->GetLogicalCPUCores() : static_cast<int32_t>(hardwareThreads);
	m_bIsInit = true;

	zoxPlatform::Print("Max Worker Threads: %i\n", static_cast<int>(m_maxThreadCount));
	zoxPlatform::Print("Max Logical CPU Cores: %i\n", static_cast<int>(m_numLogicalCpuCores));
	zoxPlatform::Print("Parallel Job Manager Initialized\n");
}

void zoxParallelJobManagerLocal::StopThreads() {
	for (uint32_t i = 0; i < m_numThreads; i++) {
		// Each thread must have ended before its object is deleted.
		m_threads[i]->StopAndWait();
		delete m_threads[i];
		m_threads[i] = nullptr;
	}
	m_numThreads = 0;
	// Submissions from now on run on the calling thread.
	m_maxThreadCount = 0;
	m_bIsInit = false;
}

void zoxParallelJobManagerLocal::Shutdown() {
	if (zoxPlatformApp* app = zoxPlatform::cApp) {
		app->Printf("Shutting down job manager system\n");
	}
	StopThreads();
}

zoxParallelJobList* zoxParallelJobManagerLocal::AllocateJobList(jobListType_t type, jobListPriority_t priority,
	uint32_t maxJobs, uint32_t maxSyncs) {
	zoxAssert(m_bIsInit);
	zoxParallelJobList* list = new zoxParallelJobList(type, priority, maxJobs, maxSyncs, this);
	m_pJobLists.Add(list);
	return list;
}

void zoxParallelJobManagerLocal::FreeJobList(zoxParallelJobList* pJobList) {
	zoxAssert(m_bIsInit);
	if (pJobList == nullptr) {
		return;
	}
	// Every job thread, not only those of a default submission: a list
	// submitted to all of them may still sit in any thread's states.
	for (uint32_t i = 0; i < m_numThreads; i++) {
		m_threads[i]->Wait();
	}
	// Stays -1 when the address is not found, which the test after the assert turns into a plain
	// return.
	int32_t index = -1;
	for (uint32_t i = 0; i < m_pJobLists.Length(); i++) {
		if (m_pJobLists[i] == pJobList) {
			index = static_cast<int32_t>(i);
			break;
		}
	}
	zoxAssert(index >= 0 && m_pJobLists[index] == pJobList);
	if (index < 0) {
		// Not one of ours: whoever made it frees it.
		return;
	}
	// The list may still be submitted although the threads are idle, so its run is closed before
	// the memory goes.
	if (pJobList->IsSubmitted()) {
		pJobList->Wait();
	}
	delete pJobList;
	m_pJobLists.RemoveAt(static_cast<uint32_t>(index), 1);
}

int32_t zoxParallelJobManagerLocal::GetNumJobLists() const {
	return static_cast<int32_t>(m_pJobLists.Length());
}

int32_t zoxParallelJobManagerLocal::GetNumFreeJobLists() const {
	// Signed arithmetic: 18 lists would read as -1, not as a huge number.
	return static_cast<int32_t>(MAX_JOBLISTS) - static_cast<int32_t>(m_pJobLists.Length());
}

zoxParallelJobList* zoxParallelJobManagerLocal::GetJobList(int32_t index) {
	zoxAssert(index >= 0 && index < static_cast<int32_t>(m_pJobLists.Length()));
	if (index < 0 || index >= static_cast<int32_t>(m_pJobLists.Length())) {
		return nullptr;
	}
	return m_pJobLists[static_cast<uint32_t>(index)];
}

int32_t zoxParallelJobManagerLocal::GetNumProcessingUnits() {
	return static_cast<int32_t>(m_maxThreadCount);
}

void zoxParallelJobManagerLocal::WaitForAllJobLists() {
	zoxAssert(m_bIsInit);
	for (zoxParallelJobList* list : m_pJobLists) {
		list->Wait();
	}
}

void zoxParallelJobManagerLocal::Submit(zoxParallelJobListThreads* jobList, int32_t parallelism) {
	zoxAssert(m_bIsInit);
	const uint32_t workers = WorkersFor(parallelism, m_numThreads, m_maxThreadCount);
	if (workers == 0) {
		jobList->RunInline();
		return;
	}
	for (uint32_t i = 0; i < workers; i++) {
		// The list is queued before the signal, so a woken thread finds it. Workers are taken from
		// slot 0 upwards, so two default submissions share the same threads. Nothing here waits
		// for the jobs: the list must stay alive until its owner has waited for it.
		m_threads[i]->AddJobList(jobList);
		m_threads[i]->SignalWork();
	}
}
