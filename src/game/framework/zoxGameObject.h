#pragma once
/*
  zoxGameObject: the root of everything that lives in the game world and is
  updated by the game tick (bikes, enemies, pickups, scenery, particles,
  lights). Each object has a place in the game instance's object list, a
  position, scale and three angles (radians), an optional counted target, a
  16-bit network id, a unique object id for saving and an atomic reference
  count.

  Removal takes two steps. The owner (or the object itself) calls Remove;
  the game instance keeps ticking the object while anyone still holds a
  reference, and only once the count is 0 does it call OnRemove (unlink,
  drop the target), then OnCleanup, destroying the object when that answers
  true. A class that answers false keeps its memory (pooled objects). Spawn
  takes a pending removal back.

  Object ids count up from 1 over the run and are never reused; 0 names no
  object. A constructed object appends itself at the end of the list, so the
  list is in construction order; destruction does not unlink (OnRemove does).

  References: a zoxRefCountPtr<T> (default adaptor) holds one reference; so
  does a target. Releasing more than was taken clamps the count at 0.

  Threads: objects are created, ticked and removed on the game thread. The
  reference count is atomic because render commands running on the main
  thread take and release references while the game thread runs; nothing
  locks the object list.
*/
#include "core/zoxObject.h"
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxRefCountPtr.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;

class zoxGameObject : public zoxObject {
	ZOX_DECLARE_CLASS(zoxGameObject)

public:
	zoxGameObject();
	// Drops the target reference; does not unlink.
	~zoxGameObject() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;

	// Virtual slots after zoxObject's, in this order.
	virtual void Tick() = 0;
	virtual void PreTick() {}
	// Unlinks, drops the target reference and empties the target.
	virtual void OnRemove();
	virtual void Remove() { m_bRemove = true; }
	// True: the game instance destroys the object.
	virtual bool OnCleanup() { return true; }
	virtual void Spawn() { m_bRemove = false; }
	// True when network messages drive the object: the game instance leaves it alone.
	virtual bool NetworkControlled() { return false; }

	void AddRef();
	// The same for an object a load has just made, which no other thread can
	// know yet: a plain add instead of a locked one.
	void AddRefOfLoad() { __atomic_store_n(&m_iRefCount, m_iRefCount + 1, __ATOMIC_RELAXED); }
	// The count after the release, never below 0; never destroys.
	int32_t RemoveRef();
	int32_t GetRefCount() const;
	// Removal requested and no reference left.
	bool Removing() const { return m_bRemove && GetRefCount() <= 0; }
	bool RemoveRequested() const { return m_bRemove; }

	void SetTarget(zoxGameObject* object);
	zoxGameObject* GetTarget() const { return m_pTarget.Get(); }

	zoxQuat GetRotation() const;
	zoxVec3 LocalVectorToWorldSpace(const zoxVec3& vector) const;
	// Unit facing direction from yaw and pitch.
	zoxVec3 GetRotatedDirection() const;
	// Signed horizontal turn (radians) that faces the point.
	float GetDeltaFromPoint(const zoxVec3& point) const;

	int32_t ObjectId() const { return m_iObjectId; }

	// A fresh object id from the session's running counter (the last id
	// given out, gameSession_s::lastObjectId).
	static int32_t NextId();

	zoxLinklist<zoxGameObject> m_link;
	zoxVec3 m_vOrigin;
	zoxVec3 m_vScale;
	float m_fYaw = 0.0f;
	float m_fPitch = 0.0f;
	float m_fRoll = 0.0f;
	// Counted: holds one reference on the target.
	zoxRefCountPtr<zoxGameObject> m_pTarget;
	int32_t m_iSpawnTick = 0;
	int16_t m_sNetworkId = -1;
	volatile int32_t m_iRefCount = 0;
	int32_t m_iObjectId = 0;
	bool m_bRemove = false;
};

using zoxGameObjectPtr = zoxRefCountPtr<zoxGameObject>;

/*
  Archived references: one 4-byte chunk with the object id, 0 for an empty
  reference or one whose removal was requested. Reading queues {reference,
  id} on the type's fix-up list; the reference itself changes only when the
  loader resolves the list. Arrays nest one such chunk per element in one
  chunk of their own.
*/
zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxGameObject>& reference);
zoxArchive& operator<<=(zoxArchive& archive, const zoxArray<zoxRefCountPtr<zoxGameObject>>& references);
bool operator>>=(zoxRefCountPtr<zoxGameObject>& reference, zoxArchive& archive);
bool operator>>=(zoxArray<zoxRefCountPtr<zoxGameObject>>& references, zoxArchive& archive);

// The id a saved reference carries.
int32_t zoxSavedObjectId(const zoxGameObject* object);
