#pragma once
/*
  zoxRenderResource: every renderer object that owns graphics-device objects
  (textures, buffers, uniform blocks, shader programs). The device exists
  only on the main thread, comes up after the program's static objects and
  can be torn down and rebuilt while the program runs, so each resource has
  one life cycle for all of that:

  - Registering (OnStaticInit for static objects, OnInit elsewhere) links the
    resource at the FRONT of one global list and creates its device objects
    (OnRHIInit) when the device is up; a resource made before the device
    exists gets them when the renderer starts, which calls OnRHIInit on the
    whole list.
  - OnRelease / OnStaticRelease drop the device objects (OnRHIRelease) and
    clear the initialised flag; the resource stays listed.
  - ReleaseAll (before the device goes) and OnReload (after it is back) drop
    and re-create the device objects of the listed resources without changing
    their state or the list. Every walk starts at the front: newest first.
  - The destructor unlinks. It does not call OnRHIRelease: subclasses drop
    their own device objects in their destructors.
  - A resource is in the list at most once: registering a released resource
    again would link it twice, so nobody does.

  The device is up while zoxRHI::cCtx exists and reports itself initialised.

  zoxRenderResourceRefCounted<Base> adds an atomic reference count (0 at
  construction) held through zoxRefCountPtr with zoxRenderResourceRefAdaptor.
  The last release does not delete at once: it goes to the main thread as a
  render command, which deletes only if the count is still 0 when it runs
  (the game thread may have taken the resource again meanwhile). A resource
  whose count reaches 0 while it is not initialised is left alone.

  zoxGlobalRenderResource<T> is a static, self-registering T: its constructor
  registers (OnStaticInit, where the OnRHIInit called is T's, as the object is
  not yet of its final class) and its destructor releases. A counted global
  keeps one reference to itself, so it is never deleted through its count.

  Threads: device objects are created and released on the main thread only:
  OnInit, OnRelease, OnReload and ReleaseAll run there and assert that they
  are not on the game thread. The game thread registers through
  GameThreadInit and drops references through the adaptor, both of which
  become render commands. The list is changed only on the main thread and
  during static construction and destruction; it is not locked.
*/
#include "framework/zoxAtomic.h"
#include "framework/zoxLinklist.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class zoxRenderResource {
public:
	using list_t = zoxLinklist<zoxRenderResource>;

	zoxRenderResource();
	virtual ~zoxRenderResource();

	zoxRenderResource(const zoxRenderResource&) = delete;
	zoxRenderResource& operator=(const zoxRenderResource&) = delete;

	// Creates the device objects; nothing in the base.
	virtual void OnRHIInit() {}
	// On the game thread (while commands are recorded) registration becomes a
	// command that runs OnInit on the main thread; elsewhere OnInit runs now.
	virtual void GameThreadInit();
	// Drops the device objects; nothing in the base.
	virtual void OnRHIRelease() {}

	// Static objects: registers, creating the device objects when the device is up.
	void OnStaticInit();
	// OnStaticInit for the main thread; asserts that it is not the game thread.
	void OnInit();
	// Drops the device objects while the device is up; stays listed.
	void OnRelease();
	void OnStaticRelease();
	// After a device restart: OnRHIInit again when initialised.
	void OnReload();

	bool IsInitialised() const { return m_bInitialised.load(std::memory_order_acquire); }
	bool IsListed() const { return m_resourceNode.InList(); }

	// The list's sentinel; walks go from its next node (the newest resource).
	static list_t& GetResourceList();
	// OnRHIRelease of every listed resource, front to back; flags and list unchanged.
	static void ReleaseAll();
	// OnReload of every listed resource, front to back.
	static void ReloadAll();
	// OnRHIInit of every listed resource, front to back (renderer start-up).
	static void InitAll();
	static bool DeviceIsUp();

	// Visits every listed resource front to back. The visit must not unlink.
	template <typename Visit>
	static void ForEach(Visit&& visit) {
		list_t& head = GetResourceList();
		for (list_t* node = head.NextNode(); node != &head;) {
			list_t* next = node->NextNode();
			visit(*node->Owner());
			node = next;
		}
	}

private:
	void Register();

	// Written on the main thread, read by the adaptor on the game thread.
	std::atomic<bool> m_bInitialised{false};
	list_t m_resourceNode;
};

// The counted form of a resource class. The count changes only atomically,
// through the adaptor.
template <typename Base>
class zoxRenderResourceRefCounted : public Base {
public:
	using Base::Base;

	int32_t GetRefCount() const { return zoxAtomic::CompareExchange(const_cast<volatile int32_t*>(&m_iRefCount), 0, 0); }

	// For the adaptor only.
	volatile int32_t m_iRefCount = 0;
	// Set while a release command is on its way to the main thread, so a
	// count that falls to 0 twice before it runs records only one (two would
	// delete twice).
	bool m_bReleasePending = false;
};

namespace zoxRenderResourceRelease {
// The last-release protocol shared by every counted resource: Drop runs
// under one lock with the command's check, so a count that rises and falls
// again on the game thread while the command waits is seen consistently.
// Drop answers true when the caller must send the release command.
bool Drop(volatile int32_t* count, bool* pending, bool initialised);
// In the command: true when the resource is to be released and deleted now.
bool Claim(volatile int32_t* count, bool* pending);
// Whether a release command is on its way (read under the protocol's lock).
bool IsPending(const bool* pending);
// AddCommand of a closure that runs release on the main thread.
void Send(void (*release)(void*), void* resource);
}

// Reference adaptor of zoxRefCountPtr for counted render resources.
template <typename T>
struct zoxRenderResourceRefAdaptor {
	static void AddRef(T* resource) { zoxAtomic::Increment(&resource->m_iRefCount); }

	static void RemoveRef(T* resource) {
		if (zoxRenderResourceRelease::Drop(&resource->m_iRefCount, &resource->m_bReleasePending,
				resource->IsInitialised())) {
			zoxRenderResourceRelease::Send(&Release, resource);
		}
	}

private:
	static void Release(void* object) {
		T* resource = static_cast<T*>(object);
		// A kind that can be found by name (textures) holds its table's lock
		// from the check to the delete, so a lookup never hands out a
		// resource that is being deleted.
		if constexpr (requires { T::ReleaseLock(); }) {
			std::lock_guard<std::recursive_mutex> guard(T::ReleaseLock());
			ReleaseIfUnused(resource);
		} else {
			ReleaseIfUnused(resource);
		}
	}

	static void ReleaseIfUnused(T* resource) {
		if (zoxRenderResourceRelease::Claim(&resource->m_iRefCount, &resource->m_bReleasePending)) {
			resource->OnRelease();
			delete resource;
		}
	}
};

// A static, self-registering T.
template <typename T>
class zoxGlobalRenderResource : public T {
public:
	template <typename... Args>
	explicit zoxGlobalRenderResource(Args&&... args) : T(static_cast<Args&&>(args)...) {
		// A counted global holds itself: whoever finds it by name and drops
		// the last outside reference must not delete a static object.
		if constexpr (requires(T& resource) { resource.m_iRefCount; }) {
			zoxAtomic::Increment(&this->m_iRefCount);
		}
		this->OnStaticInit();
	}
	~zoxGlobalRenderResource() override { this->OnStaticRelease(); }
};
