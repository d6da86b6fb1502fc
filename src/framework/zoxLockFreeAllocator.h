#pragma once
/*
  Block allocators for things that cross threads: fixed-size blocks come from
  malloc the first time and afterwards cycle through a lock-free free list (a
  moodycamel ConcurrentQueue of block pointers), so that once warmed up,
  allocating and freeing take no lock and never reach the system allocator.

  zoxLockFreeFixedSizeAllocator<N> hands out raw N-byte blocks;
  zoxLockFreeTypeAllocator<T> is the same over sizeof(T) and adds typed
  construction and destruction in its blocks.

  Rules:
  - m_nUsed counts blocks handed out, m_nFree blocks waiting in the free list;
    both change only atomically.
  - Blocks go back to the system only in Clear(), which expects nothing to be
    handed out ("m_nUsed.Get() == 0") and frees every waiting block. The
    destructor clears; a failure there ends the process, nothing is thrown.

  Threads: Allocate and Free are safe from any thread at once; a block may be
  freed on another thread than the one that took it. Clear and destruction
  need every other user gone.
*/
#include "framework/zoxAssert.h"
#include "framework/zoxAtomic.h"

#include <concurrentqueue/concurrentqueue.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

// A signed 32-bit count changed and read only through zoxAtomic.
class zoxThreadSafeCounter {
public:
	zoxThreadSafeCounter() : m_iValue(0) {}
	zoxThreadSafeCounter(const zoxThreadSafeCounter&) = delete;
	zoxThreadSafeCounter& operator=(const zoxThreadSafeCounter&) = delete;

	int32_t Increment() { return zoxAtomic::Increment(&m_iValue); }
	int32_t Decrement() { return zoxAtomic::Decrement(&m_iValue); }
	// A compare-exchange of the value with itself reads it atomically.
	int32_t Get() const { return zoxAtomic::CompareExchange(&m_iValue, 0, 0); }

private:
	mutable volatile int32_t m_iValue;
};

template <size_t N>
class zoxLockFreeFixedSizeAllocator {
public:
	static constexpr size_t kDefaultCapacity = 192;

	explicit zoxLockFreeFixedSizeAllocator(size_t initialCapacity = kDefaultCapacity) : m_freeList(initialCapacity) {}
	zoxLockFreeFixedSizeAllocator(const zoxLockFreeFixedSizeAllocator&) = delete;
	zoxLockFreeFixedSizeAllocator& operator=(const zoxLockFreeFixedSizeAllocator&) = delete;

	~zoxLockFreeFixedSizeAllocator() { Clear(); }

	// Any thread. A block of N bytes, aligned for any fundamental type.
	void* Allocate() {
		m_nUsed.Increment();
		void* block = nullptr;
		if (m_freeList.try_dequeue(block)) {
			m_nFree.Decrement();
			return block;
		}
		return std::malloc(N);
	}

	// Any thread. Freeing null does nothing.
	void Free(void* block) {
		if (!block) {
			return;
		}
		m_nUsed.Decrement();
		// Count the block as free before it becomes visible in the list, so
		// that a concurrent Allocate never drives m_nFree below 0.
		m_nFree.Increment();
		if (!m_freeList.enqueue(block)) {
			// The list could not grow: give the block back to the system
			// rather than lose it.
			m_nFree.Decrement();
			std::free(block);
		}
	}

	// Gives every waiting block back to the system. Nothing may be handed out.
	void Clear() {
		zoxAssert(m_nUsed.Get() == 0);
		void* block = nullptr;
		while (m_freeList.try_dequeue(block)) {
			std::free(block);
			m_nFree.Decrement();
		}
		zoxAssert(m_nFree.Get() == 0);
	}

	int32_t GetUsedCount() const { return m_nUsed.Get(); }
	int32_t GetFreeCount() const { return m_nFree.Get(); }

private:
	moodycamel::ConcurrentQueue<void*> m_freeList;
	zoxThreadSafeCounter m_nUsed;
	zoxThreadSafeCounter m_nFree;
};

template <typename T>
class zoxLockFreeTypeAllocator : public zoxLockFreeFixedSizeAllocator<sizeof(T)> {
	static_assert(alignof(T) <= alignof(std::max_align_t), "malloc'd blocks are not aligned enough for this type");
	using base_t = zoxLockFreeFixedSizeAllocator<sizeof(T)>;

public:
	explicit zoxLockFreeTypeAllocator(size_t initialCapacity = base_t::kDefaultCapacity) : base_t(initialCapacity) {}

	// Raw storage for one T; the caller constructs it.
	T* Allocate() { return static_cast<T*>(base_t::Allocate()); }
	// Takes the storage back; the caller has destroyed the T.
	void Free(T* block) { base_t::Free(block); }

	template <typename... Args>
	T* New(Args&&... args) {
		return new (base_t::Allocate()) T(std::forward<Args>(args)...);
	}

	void Delete(T* object) {
		if (object) {
			object->~T();
			base_t::Free(object);
		}
	}
};
