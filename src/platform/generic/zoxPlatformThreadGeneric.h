#pragma once
/*
  zoxPlatformThreadGeneric: the thread service over the standard thread
  library (threads, recursive mutexes, condition variables that work with any
  lock, the steady clock). One static object, reached through
  zoxPlatform::cThread.

  A thread record's state word is the only field two threads change, and only
  by compare-exchange: 0 running -> 2 finished (the owner releases it in
  WaitThread), or 0 running -> 1 detached -> 3 finished after detaching (the
  thread releases it itself). Exactly one side therefore frees the record.
*/
#include "platform/zoxPlatformThread.h"

#include "framework/zoxStr.h"

#include <atomic>
#include <thread>

// Thread record, in order: native id; owned thread object; result (-1 until
// the function returns); state; name (empty when none was given); user data;
// function.
struct zoxPlatformThread::threadHandle_s {
	std::thread::id nativeId;
	std::thread thread;
	int32_t result = -1;
	std::atomic<int32_t> state{0};
	zoxStr name;
	void* data = nullptr;
	threadFunction_t function = nullptr;
};

class zoxPlatformThreadGeneric : public zoxPlatformThread {
public:
	enum threadState_e : int32_t {
		THREAD_RUNNING = 0,
		THREAD_DETACHED = 1,
		THREAD_FINISHED = 2,
		THREAD_FINISHED_DETACHED = 3,
	};

	// The thread record is the opaque thread handle itself.
	using localThread_s = threadHandle_s;

	// Constant: the service works before any dynamic initialisation has run.
	constexpr zoxPlatformThreadGeneric() = default;

	void SetCurrentThreadAsMainThread() override;
	bool IsInMainThread() override;
	bool IsCurrentThread(threadHandle_t thread) override;

	threadHandle_t CreateThread(const char* name, void* data, threadFunction_t function) override;
	const char* GetThreadName(threadHandle_t thread) override;
	void SetThreadPriority(threadHandle_t thread, threadPriority_t priority) override;
	void WaitThread(threadHandle_t thread, int* result) override;
	bool DetatchThread(threadHandle_t thread) override;

	mutexHandle_t AllocMutex() override;
	int LockMutex(mutexHandle_t mutex, bool tryOnly) override;
	int UnlockMutex(mutexHandle_t mutex) override;
	void DestroyMutex(mutexHandle_t mutex) override;

	conditionHandle_t AllocCondition() override;
	void ConditionDestroy(conditionHandle_t condition) override;
	int ConditionSignal(conditionHandle_t condition) override;
	int ConditionBroadcast(conditionHandle_t condition) override;
	int ConditionWait(conditionHandle_t condition, mutexHandle_t mutex, unsigned milliseconds, bool infinite) override;

	// Gives the calling thread the name at the system level (cut to what the
	// system keeps); CreateThread's threads take their own name this way.
	static void NameCurrentThread(const char* name);

private:
	static void RunThread(localThread_s* record);
};
