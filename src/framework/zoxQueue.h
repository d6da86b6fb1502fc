#pragma once
/*
  zoxQueue: a lock-free queue for many producers and one consumer, the way
  work and events cross threads in the engine (input events, movie frames).

  Shape: a singly linked chain from tail (a stub node before the oldest
  unread element, owned by the consumer) to head (the newest node, swapped by
  producers). Inserting is one atomic exchange of head plus one link write, no
  loop; between the two the consumer sees the chain end early and just finds
  nothing new until the link lands. Each producer's elements therefore come
  out in the order it inserted them.

  Nodes come from a lock-free type allocator and are recycled, so after
  warm-up neither side allocates.

  Threads: Insert from any thread; Release only from the one consumer thread.
  Construction and destruction need every producer and the consumer gone.
  T must be default-constructible (the stub holds a default value) and
  movable.
*/
#include "framework/zoxAtomic.h"
#include "framework/zoxLockFreeAllocator.h"

#include <new>
#include <utility>

template <typename T>
class zoxQueue {
public:
	zoxQueue() : m_allocator(kAllocatorCapacity) {
		node_s* stub = NewNode(T());
		m_pHead = stub;
		m_pTail = stub;
	}

	zoxQueue(const zoxQueue&) = delete;
	zoxQueue& operator=(const zoxQueue&) = delete;

	~zoxQueue() {
		// Unread elements die with their nodes.
		node_s* node = m_pTail;
		while (node) {
			node_s* next = LoadNext(node);
			node->~node_s();
			m_allocator.Free(node);
			node = next;
		}
		m_pTail = nullptr;
		m_pHead = nullptr;
		m_allocator.Clear();
	}

	// Any thread. Always succeeds.
	bool Insert(const T& value) {
		node_s* node = NewNode(value);
		node_s* prev = static_cast<node_s*>(zoxAtomic::ExchangePointer(&m_pHead, node));
		zoxAtomic::ExchangePointer(&prev->next, node);
		return true;
	}

	bool Insert(T&& value) {
		node_s* node = NewNode(std::move(value));
		node_s* prev = static_cast<node_s*>(zoxAtomic::ExchangePointer(&m_pHead, node));
		zoxAtomic::ExchangePointer(&prev->next, node);
		return true;
	}

	// Consumer thread only. Moves the oldest element into out; false when
	// nothing (yet) is linked in.
	bool Release(T& out) {
		node_s* next = LoadNext(m_pTail);
		if (!next) {
			return false;
		}
		out = std::move(next->value);
		// The node becomes the new stub; its value must not keep anything alive.
		next->value = T();
		node_s* old = m_pTail;
		m_pTail = next;
		old->~node_s();
		m_allocator.Free(old);
		return true;
	}

	// Consumer thread only. True when Release would find nothing right now.
	bool IsEmpty() const { return LoadNext(m_pTail) == nullptr; }

private:
	static constexpr size_t kAllocatorCapacity = 192;

	struct node_s {
		template <typename V>
		explicit node_s(V&& initial) : next(nullptr), value(std::forward<V>(initial)) {}
		// Written by one producer, read by the consumer: atomics only.
		void* volatile next;
		T value;
	};

	template <typename V>
	node_s* NewNode(V&& value) {
		return m_allocator.New(std::forward<V>(value));
	}

	// An atomic read of a link (a compare-exchange of null with null changes
	// nothing whatever the link holds).
	static node_s* LoadNext(const node_s* node) {
		return static_cast<node_s*>(zoxAtomic::CompareExchangePointer(const_cast<void* volatile*>(&node->next), nullptr, nullptr));
	}

	// Producers swap it; holds a node_s*.
	void* volatile m_pHead;
	// Consumer only.
	node_s* m_pTail;
	zoxLockFreeTypeAllocator<node_s> m_allocator;
};
