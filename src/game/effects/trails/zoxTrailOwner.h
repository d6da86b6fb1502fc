#pragma once
/*
  zoxTrailOwner: what a trail follows (in the game, a particle). The owner
  holds the trails hanging on it in a list of its own, each through its
  m_ownerLink, and tells them where it is, where it heads and what kind of
  ribbon it lays. A trail holds a counted reference to the owner's game
  object (zoxTrailOwnerPtr) and saves it as that object's id, read back
  through the save manager's fix-up list of trail owners.

  Threads: game thread only.
*/
#include "framework/zoxLinklist.h"
#include "framework/zoxRefCountPtr.h"
#include "game/framework/zoxGameObject.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxTrail;

class zoxTrailOwner {
public:
	// The game object the owner is: its place, scale, removal and id.
	virtual zoxGameObject& TrailObject() = 0;
	// The unit heading the ribbon's cross-sections are laid across.
	virtual zoxVec3 TrailDirection() const = 0;
	// Where drawing shows the owner between ticks.
	virtual zoxVec3 TrailDrawOrigin() const = 0;
	// The trails hanging on the owner.
	virtual zoxLinklist<zoxTrail>& Trails() = 0;
	// zoxTrail::FLAG_SCREEN_ALIGNED and FLAG_FORWARD_PROPAGATING for the
	// trails the owner lays.
	virtual uint8_t TrailFlags() const = 0;
	// Owners of one kind fired by one shooter continue each other's
	// forward-propagating trail.
	virtual const void* TrailKind() const = 0;
	virtual uint32_t TrailShooterId() const = 0;

	// The owner a game object is, or null.
	static zoxTrailOwner* Of(zoxGameObject* object);

protected:
	~zoxTrailOwner() = default;
};

// A counted reference to an owner counts on its game object.
struct zoxTrailOwnerRefs {
	static void AddRef(zoxTrailOwner* owner) { owner->TrailObject().AddRef(); }
	static void RemoveRef(zoxTrailOwner* owner) { owner->TrailObject().RemoveRef(); }
};
using zoxTrailOwnerPtr = zoxRefCountPtr<zoxTrailOwner, zoxTrailOwnerRefs>;

// Saved owner references: the game object's id, queued for the fix-up on
// reading.
zoxArchive& operator<<=(zoxArchive& archive, const zoxTrailOwnerPtr& reference);
bool operator>>=(zoxTrailOwnerPtr& reference, zoxArchive& archive);
