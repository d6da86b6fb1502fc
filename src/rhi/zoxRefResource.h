#pragma once
/*
  zoxRefCountObject and zoxRefResource: the reference-counted base of every
  GPU resource of the render hardware interface (buffers, textures, render
  targets, queries).

  - An allocation answers the object with a count of 0; callers hold it
    through zoxRefCountPtr with zoxRefCountAdaptor, and the last reference
    dropped deletes it. Destroying an object that is still referenced is an
    engine fault ("m_refCount == 0").
  - A zoxRefResource links itself into one of the render state's resource
    lists while it exists, so the state can count what is alive (its debug
    figures) and reach every resource of a kind.

  Threads: the count changes atomically, but resources are made, used and
  released on the main thread only.
*/
#include "framework/zoxAssert.h"
#include "framework/zoxAtomic.h"
#include "framework/zoxLinklist.h"

#include <cstdint>

class zoxRefCountObject {
public:
	zoxRefCountObject() = default;
	zoxRefCountObject(const zoxRefCountObject&) = delete;
	zoxRefCountObject& operator=(const zoxRefCountObject&) = delete;
	virtual ~zoxRefCountObject() { zoxAssert(m_refCount == 0); }

	void AddRef() { zoxAtomic::Increment(&m_refCount); }
	void RemoveRef() {
		if (zoxAtomic::Decrement(&m_refCount) == 0) {
			delete this;
		}
	}
	int32_t GetRefCount() const { return m_refCount; }

protected:
	volatile int32_t m_refCount = 0;
};

class zoxRefResource : public zoxRefCountObject {
public:
	using list_t = zoxLinklist<zoxRefResource>;

	zoxRefResource() : m_resourceNode(this) {}

	// Links at the front of a resource list; the node's destructor unlinks.
	void LinkInto(list_t& list) { m_resourceNode.AddToList(list); }
	void Unlink() { m_resourceNode.Remove(); }

	// Number of resources linked into a list head.
	static int32_t CountList(const list_t& list) {
		int32_t count = 0;
		for (const list_t* node = list.NextNode(); node != &list; node = node->NextNode()) {
			count += 1;
		}
		return count;
	}

private:
	list_t m_resourceNode;
};
