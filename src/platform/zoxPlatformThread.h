#pragma once
/*
  zoxPlatformThread: named threads, recursive mutexes and condition variables
  with timed waits, behind opaque handles. One static object implements it and
  is reached through zoxPlatform::cThread; the pointer is set before any
  static constructor runs, so registrations made at start-up may already lock.

  Rules:
  - A thread handle is released exactly once: by WaitThread of its owner, or,
    after a successful DetatchThread, by the thread itself when its function
    returns. Nobody may touch a handle after detaching it.
  - Mutexes are recursive: the owner may lock again and must unlock as often.
    ConditionWait releases one level only, so a caller waits while holding the
    mutex exactly once.
  - ConditionWait does not filter spurious wake-ups; callers wait in a loop on
    their own state.

  Threads: every operation may be called from any thread.
*/
#include <cstdint>

class zoxPlatformThread {
public:
	struct threadHandle_s;
	struct mutexHandle_s;
	struct conditionHandle_s;
	using threadHandle_t = threadHandle_s*;
	using mutexHandle_t = mutexHandle_s*;
	using conditionHandle_t = conditionHandle_s*;
	using threadFunction_t = int (*)(void* data);

	// Accepted for the sake of callers; this platform does not apply it.
	enum threadPriority_t {
		THREAD_PRIORITY_LOW = 0,
		THREAD_PRIORITY_NORMAL = 1,
		THREAD_PRIORITY_HIGH = 2,
	};

	// A wait of this many milliseconds has no limit.
	static constexpr unsigned WAIT_INFINITE = 0xFFFFFFFFu;

	virtual ~zoxPlatformThread() = default;

	virtual void SetCurrentThreadAsMainThread() = 0;
	virtual bool IsInMainThread() = 0;
	virtual bool IsCurrentThread(threadHandle_t thread) = 0;

	// Null when the thread could not be started. The name stays with the handle.
	virtual threadHandle_t CreateThread(const char* name, void* data, threadFunction_t function) = 0;
	virtual const char* GetThreadName(threadHandle_t thread) = 0;
	virtual void SetThreadPriority(threadHandle_t thread, threadPriority_t priority) = 0;
	// Joins, stores the function's result when asked, and releases the handle.
	virtual void WaitThread(threadHandle_t thread, int* result) = 0;
	// False when the thread already finished: the owner must still WaitThread.
	virtual bool DetatchThread(threadHandle_t thread) = 0;

	virtual mutexHandle_t AllocMutex() = 0;
	// 0 locked; 1 busy (tryOnly); -1 null handle or system error.
	virtual int LockMutex(mutexHandle_t mutex, bool tryOnly) = 0;
	virtual int UnlockMutex(mutexHandle_t mutex) = 0;
	virtual void DestroyMutex(mutexHandle_t mutex) = 0;

	virtual conditionHandle_t AllocCondition() = 0;
	virtual void ConditionDestroy(conditionHandle_t condition) = 0;
	virtual int ConditionSignal(conditionHandle_t condition) = 0;
	virtual int ConditionBroadcast(conditionHandle_t condition) = 0;
	// The caller holds mutex. 0 woken, 1 timed out, -1 null handle or system error.
	virtual int ConditionWait(conditionHandle_t condition, mutexHandle_t mutex, unsigned milliseconds,
		bool infinite) = 0;
};

namespace zoxPlatform {
extern zoxPlatformThread* cThread;
}
