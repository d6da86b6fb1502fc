#include "core/zoxSignal.h"

#include "framework/zoxAssert.h"

#include <chrono>

void zoxSignal::Init(bool manualReset) {
	m_pCondition = zoxPlatform::cThread->AllocCondition();
	m_pMutex = zoxPlatform::cThread->AllocMutex();
	m_iWaiting = 0;
	m_bManualReset = manualReset;
	m_bSignalled = false;
}

void zoxSignal::Raise() {
	zoxAssert(m_pMutex);
	zoxPlatformThread* threads = zoxPlatform::cThread;
	threads->LockMutex(m_pMutex, false);
	// The raised state is what a waiter tests, so a raise is never lost: not
	// to a waiter whose time ran out just now, nor to a spurious wake-up.
	m_bSignalled = true;
	// A thread that starts waiting after the unlock finds the signal raised.
	const bool waiters = m_iWaiting > 0;
	threads->UnlockMutex(m_pMutex);
	// Woken after the unlock, a waiter takes the mutex at once instead of
	// going back to sleep on it until this thread lets go; every user keeps
	// the signal alive until its raising thread is done with it.
	if (!waiters) {
		return;
	}
	if (m_bManualReset) {
		threads->ConditionBroadcast(m_pCondition);
	} else {
		threads->ConditionSignal(m_pCondition);
	}
}

void zoxSignal::Clear() {
	zoxAssert(m_pMutex);
	zoxPlatformThread* threads = zoxPlatform::cThread;
	threads->LockMutex(m_pMutex, false);
	m_bSignalled = false;
	threads->UnlockMutex(m_pMutex);
}

bool zoxSignal::Wait(int32_t milliseconds) {
	zoxAssert(m_pMutex);
	zoxPlatformThread* threads = zoxPlatform::cThread;
	threads->LockMutex(m_pMutex, false);

	const bool infinite = milliseconds < 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);
	bool seen = false;
	for (;;) {
		if (m_bSignalled) {
			if (!m_bManualReset) {
				m_bSignalled = false;
			}
			seen = true;
			break;
		}
		unsigned remaining = 0;
		if (!infinite) {
			// Rounded up, so a wait never ends before its deadline.
			const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
			if (left.count() <= 0) {
				break;
			}
			remaining = static_cast<unsigned>(left.count());
		}
		++m_iWaiting;
		const int woken = threads->ConditionWait(m_pCondition, m_pMutex, remaining, infinite);
		--m_iWaiting;
		if (woken < 0) {
			// A broken condition variable cannot be waited on; report no signal
			// rather than spin.
			break;
		}
	}
	threads->UnlockMutex(m_pMutex);
	return seen;
}

void zoxSignal::Destroy() {
	m_bSignalled = false;
	m_iWaiting = 0;
	if (m_pCondition) {
		zoxPlatform::cThread->ConditionDestroy(m_pCondition);
		m_pCondition = nullptr;
	}
	if (m_pMutex) {
		zoxPlatform::cThread->DestroyMutex(m_pMutex);
		m_pMutex = nullptr;
	}
}
