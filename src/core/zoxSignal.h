#pragma once
/*
  zoxSignal: an event over a platform mutex and condition variable, with
  manual or automatic reset and an optional time limit on waiting.

  - Manual reset: a raised signal stays raised, releasing every waiter, until
    Clear.
  - Automatic reset: a raise releases exactly one Wait (a waiting thread, or
    the next caller when nobody waits) and the signal falls back.
  - Wait returns true only when it has seen the signal raised, and false only
    when its time limit passed: a spurious wake-up of the condition variable
    never counts as the signal. Callers hand work over on the strength of it.

  Threads: every operation from any thread, once Init has run and until
  Destroy. The state changes only under the signal's own mutex.
*/
#include "platform/zoxPlatformThread.h"

#include <cstdint>

class zoxSignal {
public:
	// No time limit for Wait.
	static constexpr int32_t WAIT_INFINITE = -1;

	zoxSignal() = default;
	~zoxSignal() { Destroy(); }

	zoxSignal(const zoxSignal&) = delete;
	zoxSignal& operator=(const zoxSignal&) = delete;

	void Init(bool manualReset);
	void Raise();
	void Clear();
	// True when the signal was seen; false when milliseconds passed first. -1
	// waits without limit; 0 only looks.
	bool Wait(int32_t milliseconds);
	void Destroy();

private:
	zoxPlatformThread::mutexHandle_t m_pMutex = nullptr;
	zoxPlatformThread::conditionHandle_t m_pCondition = nullptr;
	int32_t m_iWaiting = 0;
	bool m_bManualReset = false;
	bool m_bSignalled = false;
};
