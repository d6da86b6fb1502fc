#include "core/zoxWorkThread.h"

zoxWorkThread::~zoxWorkThread() {
	if (m_pMutex) {
		Lock();
		const bool stop = m_bRunning && !m_bStopping;
		Unlock();
		if (stop) {
			Stop(true);
		}
	}
	if (m_pThread) {
		zoxPlatform::cThread->WaitThread(m_pThread, nullptr);
		m_pThread = nullptr;
	}
	if (m_pMutex) {
		zoxPlatform::cThread->DestroyMutex(m_pMutex);
		m_pMutex = nullptr;
	}
	m_doneSignal.Destroy();
	m_workSignal.Destroy();
}

void zoxWorkThread::Lock() {
	zoxPlatform::cThread->LockMutex(m_pMutex, false);
}

void zoxWorkThread::Unlock() {
	zoxPlatform::cThread->UnlockMutex(m_pMutex);
}

bool zoxWorkThread::IsRunning() {
	if (!m_pMutex) {
		return false;
	}
	Lock();
	const bool running = m_bRunning;
	Unlock();
	return running;
}

bool zoxWorkThread::Start(const char* name, zoxPlatformThread::threadPriority_t priority) {
	if (IsRunning()) {
		return false;
	}
	zoxPlatformThread* threads = zoxPlatform::cThread;
	if (m_pThread) {
		// The earlier run has left its loop; collect the thread.
		threads->WaitThread(m_pThread, nullptr);
		m_pThread = nullptr;
	}
	if (!m_pMutex) {
		m_pMutex = threads->AllocMutex();
	}
	m_doneSignal.Destroy();
	m_workSignal.Destroy();
	m_doneSignal.Init(true);
	m_workSignal.Init(false);

	// Set before the thread exists: its loop reads them at once.
	m_bRunning = true;
	m_bStopping = false;
	m_bWorkPending = false;
	m_pThread = threads->CreateThread(name, this, &zoxWorkThread::ThreadProc);
	if (!m_pThread) {
		m_bRunning = false;
		return false;
	}
	threads->SetThreadPriority(m_pThread, priority);
	// The new thread raises done as soon as it finds no work.
	m_doneSignal.Wait(zoxSignal::WAIT_INFINITE);
	return true;
}

int zoxWorkThread::ThreadProc(void* thread) {
	zoxWorkThread* self = static_cast<zoxWorkThread*>(thread);
	int result = 0;
	bool worked = false;
	for (;;) {
		self->Lock();
		if (self->m_bWorkPending) {
			self->m_bWorkPending = false;
			self->m_workSignal.Clear();
			const bool stopping = self->m_bStopping;
			self->Unlock();
			if (stopping) {
				break;
			}
			result = self->Run();
			worked = true;
			// Look for more work before reporting idle.
			continue;
		}
		self->m_doneSignal.Raise();
		self->Unlock();
		// The object outlives this call: Stop(true) waits for the end of the
		// loop, which lies past the next sleep.
		if (worked) {
			worked = false;
			self->OnWorkDone();
		}
		self->m_workSignal.Wait(zoxSignal::WAIT_INFINITE);
	}
	self->Lock();
	self->m_bRunning = false;
	self->m_doneSignal.Raise();
	self->Unlock();
	return result;
}

void zoxWorkThread::SignalWork() {
	if (!m_pMutex) {
		return;
	}
	Lock();
	m_bWorkPending = true;
	m_doneSignal.Clear();
	Unlock();
	// Raised once the mutex is free, so the woken thread finds it so: the
	// flag it tests is already set, and done is already cleared.
	m_workSignal.Raise();
}

void zoxWorkThread::Wait() {
	if (!m_pMutex) {
		return;
	}
	m_doneSignal.Wait(zoxSignal::WAIT_INFINITE);
}

bool zoxWorkThread::WorkDone() {
	if (!m_pMutex) {
		return true;
	}
	return m_doneSignal.Wait(0);
}

void zoxWorkThread::Stop(bool wait) {
	if (!m_pMutex) {
		return;
	}
	Lock();
	if (!m_bRunning || m_bStopping) {
		Unlock();
		return;
	}
	m_bWorkPending = true;
	m_doneSignal.Clear();
	m_bStopping = true;
	m_workSignal.Raise();
	Unlock();
	if (wait) {
		m_doneSignal.Wait(zoxSignal::WAIT_INFINITE);
	}
}
