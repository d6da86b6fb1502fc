#pragma once
/*
  Atomic operations on 32-bit integers and pointers for reference counts,
  lock-free queues, job lists and signals. Every operation is a full barrier.

  Argument order of the compare-exchanges is (target, new value, expected
  value); they return the expected value exactly when they stored, otherwise
  the value the failed attempt saw. A second read after the failure could
  already be back at the expected value (A-B-A) and would report a failed
  exchange as a success, so it is never taken.
*/
#include <cstdint>

namespace zoxAtomic {

// Returns the new value.
inline int32_t Increment(volatile int32_t* target) {
	return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

// Returns the new value.
inline int32_t Decrement(volatile int32_t* target) {
	return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

// Returns the new value (old + amount).
inline int32_t Add(volatile int32_t* target, int32_t amount) {
	return __atomic_add_fetch(target, amount, __ATOMIC_SEQ_CST);
}

// Returns the old value.
inline int32_t Exchange(volatile int32_t* target, int32_t value) {
	return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

inline int32_t CompareExchange(volatile int32_t* target, int32_t exchange, int32_t comparand) {
	int32_t seen = comparand;
	__atomic_compare_exchange_n(target, &seen, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
	return seen;
}

// Returns the old pointer.
inline void* ExchangePointer(void* volatile* target, void* value) {
	return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

inline void* CompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
	void* seen = comparand;
	__atomic_compare_exchange_n(target, &seen, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
	return seen;
}

}
