#include "platform/generic/zoxPlatformThreadGeneric.h"

#include "framework/zoxAssert.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>

struct zoxPlatformThread::mutexHandle_s {
	std::recursive_mutex mutex;
};

struct zoxPlatformThread::conditionHandle_s {
	// Works with the recursive mutexes above as condition_variable_any does:
	// a waiter takes the inner lock before it lets the caller's mutex go, and
	// every notify passes through the inner lock first, so a waiter between
	// its check and its wait is not missed. The notify itself comes after
	// the inner lock is let go (condition_variable_any keeps it through the
	// notify): a woken waiter then takes it at once instead of going back to
	// sleep on it while the notifying thread is still inside the wake.
	std::mutex inner;
	std::condition_variable condition;
};

namespace {
// Constant-initialised, so static constructors elsewhere may already use it,
// and never destroyed, so static destructors elsewhere (a frame list letting
// its resources go at exit) may still ask which thread they run on.
union immortalThread_u {
	constexpr immortalThread_u() : thread() {}
	~immortalThread_u() {}
	zoxPlatformThreadGeneric thread;
};
constinit immortalThread_u g_cThreadGeneric;

// The thread that runs static initialisation is the main thread until the
// engine says otherwise. Read from any thread.
std::atomic<std::thread::id> s_mainThread{std::this_thread::get_id()};
}

zoxPlatformThread* zoxPlatform::cThread = &g_cThreadGeneric.thread;

void zoxPlatformThreadGeneric::NameCurrentThread(const char* name) {
#if defined(__linux__)
	// Profilers and `top -H` show the system's name of a thread, which holds
	// at most 15 bytes.
	if (name == nullptr || name[0] == '\0') {
		return;
	}
	char shortName[16];
	std::snprintf(shortName, sizeof(shortName), "%s", name);
	pthread_setname_np(pthread_self(), shortName);
#else
	(void)name;
#endif
}

void zoxPlatformThreadGeneric::SetCurrentThreadAsMainThread() {
	s_mainThread.store(std::this_thread::get_id());
}

bool zoxPlatformThreadGeneric::IsInMainThread() {
	return s_mainThread.load() == std::this_thread::get_id();
}

bool zoxPlatformThreadGeneric::IsCurrentThread(threadHandle_t thread) {
	zoxAssert(thread);
	if (!thread) {
		return false;
	}
	return thread->nativeId == std::this_thread::get_id();
}

zoxPlatformThread::threadHandle_t zoxPlatformThreadGeneric::CreateThread(const char* name, void* data,
	threadFunction_t function) {
	localThread_s* record = new (std::nothrow) localThread_s;
	if (!record) {
		return nullptr;
	}
	record->name = name ? name : "";
	record->data = data;
	record->function = function;
	try {
		// The handle is stored before anyone else can see it: a detach, the only
		// way the new thread touches its own thread object, needs the handle.
		record->thread = std::thread(&zoxPlatformThreadGeneric::RunThread, record);
		record->nativeId = record->thread.get_id();
	} catch (...) {
		delete record;
		return nullptr;
	}
	return record;
}

void zoxPlatformThreadGeneric::RunThread(localThread_s* record) {
	NameCurrentThread(record->name.c_str());
	record->result = record->function ? record->function(record->data) : 0;

	int32_t expected = THREAD_RUNNING;
	if (record->state.compare_exchange_strong(expected, THREAD_FINISHED)) {
		// The owner reclaims the record with WaitThread.
		return;
	}
	expected = THREAD_DETACHED;
	if (record->state.compare_exchange_strong(expected, THREAD_FINISHED_DETACHED)) {
		try {
			record->thread.detach();
		} catch (const std::system_error&) {
			// Nothing waits for this thread; it ends either way.
		}
		delete record;
	}
}

const char* zoxPlatformThreadGeneric::GetThreadName(threadHandle_t thread) {
	return thread ? thread->name.c_str() : nullptr;
}

void zoxPlatformThreadGeneric::SetThreadPriority(threadHandle_t, threadPriority_t) {}

void zoxPlatformThreadGeneric::WaitThread(threadHandle_t thread, int* result) {
	if (!thread) {
		return;
	}
	if (thread->thread.joinable()) {
		try {
			thread->thread.join();
		} catch (const std::system_error&) {
			// A thread that cannot be joined has nothing more to report.
		}
	}
	if (result) {
		*result = thread->result;
	}
	delete thread;
}

bool zoxPlatformThreadGeneric::DetatchThread(threadHandle_t thread) {
	if (!thread) {
		return false;
	}
	int32_t expected = THREAD_RUNNING;
	return thread->state.compare_exchange_strong(expected, THREAD_DETACHED);
}

zoxPlatformThread::mutexHandle_t zoxPlatformThreadGeneric::AllocMutex() {
	return new (std::nothrow) mutexHandle_s;
}

int zoxPlatformThreadGeneric::LockMutex(mutexHandle_t mutex, bool tryOnly) {
	if (!mutex) {
		return -1;
	}
	try {
		if (tryOnly) {
			return mutex->mutex.try_lock() ? 0 : 1;
		}
		mutex->mutex.lock();
		return 0;
	} catch (const std::system_error&) {
		return -1;
	}
}

int zoxPlatformThreadGeneric::UnlockMutex(mutexHandle_t mutex) {
	if (!mutex) {
		return -1;
	}
	mutex->mutex.unlock();
	return 0;
}

void zoxPlatformThreadGeneric::DestroyMutex(mutexHandle_t mutex) {
	delete mutex;
}

zoxPlatformThread::conditionHandle_t zoxPlatformThreadGeneric::AllocCondition() {
	try {
		return new conditionHandle_s;
	} catch (...) {
		return nullptr;
	}
}

void zoxPlatformThreadGeneric::ConditionDestroy(conditionHandle_t condition) {
	delete condition;
}

int zoxPlatformThreadGeneric::ConditionSignal(conditionHandle_t condition) {
	if (!condition) {
		return -1;
	}
	{
		std::lock_guard<std::mutex> pass(condition->inner);
	}
	condition->condition.notify_one();
	return 0;
}

int zoxPlatformThreadGeneric::ConditionBroadcast(conditionHandle_t condition) {
	if (!condition) {
		return -1;
	}
	{
		std::lock_guard<std::mutex> pass(condition->inner);
	}
	condition->condition.notify_all();
	return 0;
}

int zoxPlatformThreadGeneric::ConditionWait(conditionHandle_t condition, mutexHandle_t mutex, unsigned milliseconds,
	bool infinite) {
	if (!condition || !mutex) {
		return -1;
	}
	// The caller already holds the mutex and holds it again on return, taken
	// after the inner lock is let go: a notify made under the caller's mutex
	// takes the two in that order too.
	std::unique_lock<std::mutex> inner(condition->inner, std::defer_lock);
	try {
		inner.lock();
	} catch (const std::system_error&) {
		return -1;
	}
	mutex->mutex.unlock();
	int answer = 0;
	try {
		if (infinite || milliseconds == WAIT_INFINITE) {
			condition->condition.wait(inner);
		} else {
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
			answer = condition->condition.wait_until(inner, deadline) == std::cv_status::timeout ? 1 : 0;
		}
	} catch (const std::system_error&) {
		answer = -1;
	}
	inner.unlock();
	mutex->mutex.lock();
	return answer;
}
