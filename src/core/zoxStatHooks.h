#pragma once
/*
  zoxStatHooks: statistics declared by services that sit below the statistics
  overlay. The overlay (groups, rows, drawing, the `stat` command) needs the
  renderer, while the services that feed it (the engine's frame timing, the
  job system, interpolation, tagged heaps) must not; so an owner declares its
  rows here and the overlay adopts them when it starts.

  - Every hook is a static object of its owner, named by the group's console
    name ("engine") and the row's name ("Total Interpolants"). Declaring one
    links it into a single list in declaration order; the overlay walks the
    list from First() and makes one row per hook.
  - zoxStatTimerHook: a performance timer row. The owner brackets the measured
    section with StartTimer and EndTimer; both do nothing until the overlay
    attaches its timer, so nothing is measured while no overlay exists.
  - zoxStatCounterHook: a whole-number counter row (plain, memory or
    bit-stream). The value lives in the hook: owners change it atomically,
    the overlay reads it with Get.

  Threads: hooks are declared by static constructors (one thread). Counters
  may be changed and read from any thread. A timer is started and ended on the
  thread that runs the measured section; Attach may run on any thread, the
  timer seen by StartTimer is the one EndTimer uses only if Attach does not
  run in between, so the overlay attaches before it enables the row.
*/
#include <cstdint>

class zoxStatHook {
public:
	// The overlay's row kinds a hook can stand for. The counter kinds share
	// one storage and differ only in how the overlay shows the number.
	enum kind_e : int32_t {
		KIND_PERFORMANCE_TIMER = 0,
		KIND_SIMPLE_COUNTER = 1,
		KIND_MEMORY_COUNTER = 2,      // a byte count
		KIND_BITSTREAM_COUNTER = 3,   // bytes of transferred data
	};

	zoxStatHook(const zoxStatHook&) = delete;
	zoxStatHook& operator=(const zoxStatHook&) = delete;

	const char* GetGroup() const { return m_pGroup; }
	const char* GetName() const { return m_pName; }
	kind_e GetKind() const { return m_eKind; }
	// The next hook in declaration order; null after the last.
	zoxStatHook* GetNext() const { return m_pNext; }

	// The first hook declared; null when there is none.
	static zoxStatHook* First();

protected:
	zoxStatHook(const char* group, const char* name, kind_e kind);
	// Unlinks the hook, so a hook with a shorter life than the program (a
	// test's) leaves nothing dangling behind.
	~zoxStatHook();

private:
	const char* m_pGroup;
	const char* m_pName;
	kind_e m_eKind;
	zoxStatHook* m_pNext = nullptr;
};

// What the overlay attaches to a timer hook: its performance timer row.
class zoxStatTimerSink {
public:
	virtual void StartTimer() = 0;
	virtual void EndTimer() = 0;

protected:
	~zoxStatTimerSink() = default;
};

class zoxStatTimerHook : public zoxStatHook {
public:
	zoxStatTimerHook(const char* group, const char* name) : zoxStatHook(group, name, KIND_PERFORMANCE_TIMER) {}

	void StartTimer() {
		if (zoxStatTimerSink* timer = GetTimer()) {
			timer->StartTimer();
		}
	}
	void EndTimer() {
		if (zoxStatTimerSink* timer = GetTimer()) {
			timer->EndTimer();
		}
	}

	// Null detaches.
	void Attach(zoxStatTimerSink* timer) { __atomic_store_n(&m_pTimer, timer, __ATOMIC_RELEASE); }
	zoxStatTimerSink* GetTimer() const { return __atomic_load_n(&m_pTimer, __ATOMIC_ACQUIRE); }

private:
	zoxStatTimerSink* m_pTimer = nullptr;
};

class zoxStatCounterHook : public zoxStatHook {
public:
	// kind: KIND_SIMPLE_COUNTER, KIND_MEMORY_COUNTER or KIND_BITSTREAM_COUNTER.
	zoxStatCounterHook(const char* group, const char* name, kind_e kind = KIND_SIMPLE_COUNTER)
		: zoxStatHook(group, name, kind) {}

	void Set(int32_t value);
	// Returns the new value.
	int32_t Increment();
	int32_t Get() const;

private:
	mutable volatile int32_t m_iValue = 0;
};
