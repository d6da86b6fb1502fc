#pragma once
/*
  Asynchronous calls: zoxAsync runs a function on a short-lived thread named
  "async_anonymous" and hands its result over through a zoxFuture.

  - zoxFutureState holds the hand-over: a manual-reset zoxSignal, the
    complete flag and the value. zoxPromiseBase (the writing side) and
    zoxFutureBase (the reading side) share one state through a zoxSharedPtr,
    so whichever side lets go last frees it.
  - A promise completes once: a second completion is asserted
    ("!IsComplete()").
  - A future's Get waits, without time limit, until the state is complete and
    returns the stored value. zoxFuture is moved, never copied.
  - The thread detaches itself as its last act, once it knows its own handle
    (handed to it through a second promise), so nobody has to wait for it.
  - When no thread can be started the function runs at once on the caller's
    thread: the future is complete on return instead of never.

  Threads: a promise completes on one thread while the future is read on
  another; IsComplete and Get may be called from any one thread at a time.
*/
#include "core/zoxSignal.h"
#include "framework/zoxAssert.h"
#include "framework/zoxSharedPtr.h"
#include "platform/zoxPlatformThread.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace zoxAsyncInternals {
// What a future of void stores: nothing, but something to store.
struct nothing_s {};

template <typename T>
using stored_t = std::conditional_t<std::is_void_v<T>, nothing_s, T>;
}

template <typename T>
class zoxFutureState {
public:
	using value_t = zoxAsyncInternals::stored_t<T>;

	zoxFutureState() : m_value() { m_signal.Init(true); }

	zoxFutureState(const zoxFutureState&) = delete;
	zoxFutureState& operator=(const zoxFutureState&) = delete;

	zoxSignal m_signal;
	// Set after the value is stored; a reader that sees it sees the value.
	std::atomic<bool> m_bComplete{false};
	value_t m_value;
};

template <typename T>
class zoxPromiseBase {
public:
	using value_t = typename zoxFutureState<T>::value_t;

	zoxPromiseBase() : m_pState(new zoxFutureState<T>()) {}

	bool IsComplete() const { return m_pState.IsValid() && m_pState->m_bComplete.load(std::memory_order_acquire); }

	void SetValue(value_t value) {
		zoxAssert(m_pState.IsValid());
		if (!m_pState.IsValid()) {
			return;
		}
		zoxAssert(!IsComplete());
		if (IsComplete()) {
			// After "Continue" the first value stands: a reader may hold it already.
			return;
		}
		m_pState->m_value = std::move(value);
		m_pState->m_bComplete.store(true, std::memory_order_release);
		m_pState->m_signal.Raise();
	}

	zoxSharedPtr<zoxFutureState<T>> m_pState;
};

template <typename T>
class zoxFutureBase {
public:
	zoxFutureBase() = default;
	explicit zoxFutureBase(const zoxSharedPtr<zoxFutureState<T>>& state) : m_pState(state) {
		zoxAssert(m_pState.IsValid());
	}

	bool IsValid() const { return m_pState.IsValid(); }
	bool IsComplete() const { return m_pState.IsValid() && m_pState->m_bComplete.load(std::memory_order_acquire); }

	// Blocks until the value is there.
	void WaitComplete() const {
		zoxAssert(m_pState.IsValid());
		if (!m_pState.IsValid()) {
			return;
		}
		while (!IsComplete()) {
			m_pState->m_signal.Wait(zoxSignal::WAIT_INFINITE);
		}
	}

	zoxSharedPtr<zoxFutureState<T>> m_pState;
};

template <typename T>
class zoxFuture : public zoxFutureBase<T> {
public:
	zoxFuture() = default;
	explicit zoxFuture(const zoxPromiseBase<T>& promise) : zoxFutureBase<T>(promise.m_pState) {}

	zoxFuture(zoxFuture&& other) noexcept : zoxFutureBase<T>() { this->m_pState = std::move(other.m_pState); }
	zoxFuture& operator=(zoxFuture&& other) noexcept {
		if (this != &other) {
			this->m_pState = std::move(other.m_pState);
		}
		return *this;
	}
	zoxFuture(const zoxFuture&) = delete;
	zoxFuture& operator=(const zoxFuture&) = delete;

	// Waits until the value is there and returns it (nothing for void).
	decltype(auto) Get() const {
		this->WaitComplete();
		if constexpr (std::is_void_v<T>) {
			return;
		} else {
			return static_cast<const T&>(this->m_pState->m_value);
		}
	}
};

namespace zoxAsyncInternals {

template <typename F, typename R>
struct closure_s {
	F function;
	zoxPromiseBase<R> result;
	zoxFuture<zoxPlatformThread::threadHandle_t> handle;
};

template <typename F, typename R>
void RunAndComplete(F& function, zoxPromiseBase<R>& result) {
	if constexpr (std::is_void_v<R>) {
		function();
		result.SetValue(nothing_s{});
	} else {
		result.SetValue(function());
	}
}

template <typename F, typename R>
int ThreadFunction(void* data) {
	zoxAssert(data);
	if (!data) {
		return 0;
	}
	closure_s<F, R>* closure = static_cast<closure_s<F, R>*>(data);
	RunAndComplete(closure->function, closure->result);
	// The handle arrives once the starting thread has it; only then can this
	// thread let go of itself.
	zoxPlatformThread::threadHandle_t self = closure->handle.Get();
	zoxPlatform::cThread->DetatchThread(self);
	delete closure;
	return 0;
}

}

template <typename F>
auto zoxAsync(F function) -> zoxFuture<std::invoke_result_t<F&>> {
	using R = std::invoke_result_t<F&>;
	using closure_t = zoxAsyncInternals::closure_s<F, R>;

	zoxPromiseBase<R> result;
	zoxFuture<R> future(result);
	zoxPromiseBase<zoxPlatformThread::threadHandle_t> handlePromise;
	zoxFuture<zoxPlatformThread::threadHandle_t> handleFuture(handlePromise);

	closure_t* closure = new closure_t{std::move(function), result, std::move(handleFuture)};
	zoxPlatformThread::threadHandle_t thread =
		zoxPlatform::cThread->CreateThread("async_anonymous", closure, &zoxAsyncInternals::ThreadFunction<F, R>);
	if (!thread) {
		// No thread to run it on: run it here so that the future still completes.
		zoxAsyncInternals::RunAndComplete(closure->function, closure->result);
		delete closure;
		return future;
	}
	handlePromise.SetValue(thread);
	return future;
}
