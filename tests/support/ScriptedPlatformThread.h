#pragma once
// A thread service for tests: forwards to the real one, but can make condition
// waits wake spuriously (woken at once, nothing signalled), refuse to start
// threads, and records the names threads were created with. Installed as
// zoxPlatform::cThread for the scope's lifetime; install it before any thread
// that uses the service starts. Going out of scope waits until every thread it
// started has returned from its function (detached ones too), so nothing
// still running can reach the service afterwards.
#include "platform/zoxPlatformThread.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedPlatformThread : public zoxPlatformThread {
public:
	ScriptedPlatformThread() : m_real(zoxPlatform::cThread) { zoxPlatform::cThread = this; }
	~ScriptedPlatformThread() override {
		while (m_running.load() > 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		zoxPlatform::cThread = m_real;
	}

	// Every ConditionWait gives the mutex up briefly and reports a wake that
	// nobody sent.
	std::atomic<bool> spuriousWakeups{false};
	std::atomic<bool> refuseThreads{false};
	std::atomic<int> spuriousCount{0};

	std::vector<std::string> CreatedNames() {
		std::lock_guard<std::mutex> guard(m_namesLock);
		return m_names;
	}

	void SetCurrentThreadAsMainThread() override { m_real->SetCurrentThreadAsMainThread(); }
	bool IsInMainThread() override { return m_real->IsInMainThread(); }
	bool IsCurrentThread(threadHandle_t thread) override { return m_real->IsCurrentThread(thread); }
	threadHandle_t CreateThread(const char* name, void* data, threadFunction_t function) override {
		{
			std::lock_guard<std::mutex> guard(m_namesLock);
			m_names.emplace_back(name ? name : "");
		}
		if (refuseThreads) {
			return nullptr;
		}
		auto* start = new start_s{this, function, data};
		++m_running;
		threadHandle_t thread = m_real->CreateThread(name, start, &Trampoline);
		if (!thread) {
			--m_running;
			delete start;
		}
		return thread;
	}
	const char* GetThreadName(threadHandle_t thread) override { return m_real->GetThreadName(thread); }
	void SetThreadPriority(threadHandle_t thread, threadPriority_t priority) override {
		m_real->SetThreadPriority(thread, priority);
	}
	void WaitThread(threadHandle_t thread, int* result) override { m_real->WaitThread(thread, result); }
	bool DetatchThread(threadHandle_t thread) override { return m_real->DetatchThread(thread); }
	mutexHandle_t AllocMutex() override { return m_real->AllocMutex(); }
	int LockMutex(mutexHandle_t mutex, bool tryOnly) override { return m_real->LockMutex(mutex, tryOnly); }
	int UnlockMutex(mutexHandle_t mutex) override { return m_real->UnlockMutex(mutex); }
	void DestroyMutex(mutexHandle_t mutex) override { m_real->DestroyMutex(mutex); }
	conditionHandle_t AllocCondition() override { return m_real->AllocCondition(); }
	void ConditionDestroy(conditionHandle_t condition) override { m_real->ConditionDestroy(condition); }
	int ConditionSignal(conditionHandle_t condition) override { return m_real->ConditionSignal(condition); }
	int ConditionBroadcast(conditionHandle_t condition) override { return m_real->ConditionBroadcast(condition); }
	int ConditionWait(conditionHandle_t condition, mutexHandle_t mutex, unsigned milliseconds, bool infinite) override {
		if (!spuriousWakeups) {
			return m_real->ConditionWait(condition, mutex, milliseconds, infinite);
		}
		++spuriousCount;
		m_real->UnlockMutex(mutex);
		std::this_thread::sleep_for(std::chrono::microseconds(200));
		m_real->LockMutex(mutex, false);
		return 0;
	}

private:
	struct start_s {
		ScriptedPlatformThread* self;
		threadFunction_t function;
		void* data;
	};

	static int Trampoline(void* data) {
		const start_s start = *static_cast<start_s*>(data);
		delete static_cast<start_s*>(data);
		const int result = start.function(start.data);
		// The last thing this thread does with the service.
		--start.self->m_running;
		return result;
	}

	zoxPlatformThread* m_real;
	std::atomic<int> m_running{0};
	std::mutex m_namesLock;
	std::vector<std::string> m_names;
};
