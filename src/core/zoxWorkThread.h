#pragma once
/*
  zoxWorkThread: a long-lived thread that sleeps until it is handed work, runs
  Run, reports that it is idle again, and can be stopped and started again.
  The game thread and the job system's worker threads derive from it.

  Hand-over rules:
  - SignalWork clears the done signal under the thread's mutex before it
    raises the work signal, and the thread raises done only under that mutex
    after finding no work pending; so Wait after SignalWork cannot return
    before the thread has taken the work and finished Run.
  - Work pending is a flag, not a count: several SignalWork calls before the
    thread wakes give one call of Run.
  - The running and stopping flags change only under the mutex; running falls
    before done is raised at the end of the loop, so a Start right after
    Stop(true) succeeds.

  A derived class must stop its thread (Stop(true)) in its own destructor:
  by the time this base destructor runs, the derived Run no longer exists.

  Threads: Run executes on the work thread only; everything else may be
  called from any thread, normally the one that owns the work thread.
*/
#include "core/zoxSignal.h"
#include "platform/zoxPlatformThread.h"

#include <cstdint>

class zoxWorkThread {
public:
	zoxWorkThread() = default;
	virtual ~zoxWorkThread();

	zoxWorkThread(const zoxWorkThread&) = delete;
	zoxWorkThread& operator=(const zoxWorkThread&) = delete;

	// The work; overridden by subclasses. Its result of the last call becomes
	// the thread's result.
	virtual int Run() { return 0; }

	// False when already running or when the thread could not be started. The
	// priority is accepted and not applied. Returns once the thread is idle.
	bool Start(const char* name, zoxPlatformThread::threadPriority_t priority);
	// One more call of Run.
	void SignalWork();
	// Blocks until the thread is idle (or has left its loop).
	void Wait();
	// True when the thread is idle, without blocking.
	bool WorkDone();
	// Asks the thread to end; with wait, blocks until it has left its loop.
	void Stop(bool wait);

	bool IsRunning();

	// What the platform thread runs, given the work-thread object.
	static int ThreadProc(void* thread);

protected:
	// On the work thread, each time it has raised done after its work and
	// before it sleeps again (not when it leaves its loop): lets a derived
	// thread wake whoever waits for it on something other than Wait.
	virtual void OnWorkDone() {}

private:
	void Lock();
	void Unlock();

	zoxPlatformThread::threadHandle_t m_pThread = nullptr;
	zoxPlatformThread::mutexHandle_t m_pMutex = nullptr;
	zoxSignal m_doneSignal;
	zoxSignal m_workSignal;
	bool m_bRunning = false;
	bool m_bStopping = false;
	bool m_bWorkPending = false;
};
