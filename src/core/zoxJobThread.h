#pragma once
/*
  zoxJobThread: one worker of the job system ("zthread_job_%d"), a work thread
  that runs the jobs of every job list handed to it.

  Hand-over: AddJobList puts a list and its present version into a queue of
  MAX_JOBLISTS slots (writers serialise on the job mutex and spin, yielding,
  while the queue is full); the owner then wakes the thread with SignalWork.
  When the newest slot not yet taken holds the same list, it is given the
  present version instead of a slot of its own: the run it names has been
  waited for (a list is submitted again only after its Wait), so the thread
  would drop it unrun, and a thread kept off the processor for many runs of
  one list would otherwise fill its queue with such runs and hold up the
  owner's next Submit until it woke. The thread takes a slot's version with
  an exchange, so a slot is either renewed before it is taken or left alone.
  Run, the worker loop, takes lists from the queue into states of its own
  (up to MAX_JOBLISTS), each time chooses one list and runs a step of it:
  - the list of highest priority whose wait-for guard is down wins, the first
    of equal priority; when none qualifies, the first list held;
  - after a stall it tries to hide the stall behind another list of at least
    the stalled list's priority, the last such list winning;
  - while prioritising (jobs_prioritize) it runs one job of a list below
    JOB_PRIORITY_HIGH and chooses again, so a more urgent list submitted
    meanwhile is served first; otherwise it runs a list until it is done or
    stalls.
  Run returns, and the thread goes idle, once it holds no list.

  Threads: AddJobList and RequestStop from any thread; Run on the job thread,
  which alone reads the queue (its counters without the mutex).
*/
#include "core/zoxParallelJobListThreads.h"
#include "core/zoxWorkThread.h"

#include <cstdint>

class zoxJobThread : public zoxWorkThread {
public:
	static constexpr uint32_t MAX_JOBLISTS = 17;

	zoxJobThread();
	~zoxJobThread() override;

	// Gives the thread its number and its job mutex; before Start.
	void Init(uint32_t threadNum);
	// Queues a list for this thread; the caller wakes the thread afterwards.
	void AddJobList(zoxParallelJobListThreads* jobList);
	// Makes the worker loop leave at its next choice, then stops the thread
	// and waits for it: a loop still spinning on a stalled list would
	// otherwise never return to the work thread's stop check.
	void StopAndWait();

	uint32_t GetThreadNum() const { return m_threadNum; }
	// Whether workers return to the choice after every job; set through
	// jobs_prioritize, true at start.
	static void SetPrioritize(bool prioritize);
	static bool GetPrioritize();
	// True while no list waits in the queue of the thread (runner).
	static bool NothingQueued(const void* runner);

	int Run() override;

private:
	struct jobListEntry_t {
		zoxParallelJobListThreads* jobList;
		// TAKEN once the thread has taken the slot; renewed and taken atomically.
		int32_t version;
	};
	static constexpr int32_t TAKEN = -1;

	jobListEntry_t m_jobLists[MAX_JOBLISTS];
	uint32_t m_firstJobList = 0;   // taken by the thread
	uint32_t m_lastJobList = 0;    // written under the job mutex
	zoxPlatformThread::mutexHandle_t m_pJobMutex = nullptr;
	uint32_t m_threadNum = 0;
	volatile int32_t m_iStopRequested = 0;
};
