// Trail owners: finding one behind a game object, and their saved references.
#include "game/effects/trails/zoxTrailOwner.h"

#include "core/zoxArchive.h"
#include "game/framework/zoxSaveManager.h"

// Owners are game objects of whatever classes implement the interface: the
// fix-up list asks the object itself, and its queued references are owner
// pointers. Only this file reads owner references, so only it instantiates
// the list.
template <>
struct zoxSavedClassOf<zoxTrailOwner> {
	using reference_t = zoxTrailOwnerPtr;
	static zoxTrailOwner* Find(zoxGameObject* object) { return zoxTrailOwner::Of(object); }
	static const char* Name() { return "zoxTrailOwner"; }
};

zoxTrailOwner* zoxTrailOwner::Of(zoxGameObject* object) {
	return dynamic_cast<zoxTrailOwner*>(object);
}

zoxArchive& operator<<=(zoxArchive& archive, const zoxTrailOwnerPtr& reference) {
	zoxTrailOwner* owner = reference.Get();
	archive.AddValue(zoxSavedObjectId(owner != nullptr ? &owner->TrailObject() : nullptr));
	return archive;
}

bool operator>>=(zoxTrailOwnerPtr& reference, zoxArchive& archive) {
	int32_t objectId = 0;
	if (!archive.NextValue(objectId)) {
		return false;
	}
	if (objectId != 0) {
		zoxSaveManager::GetObjectRefLookup<zoxTrailOwner>().Add(&reference, static_cast<uint32_t>(objectId));
	}
	return true;
}
