/*
 * Runs the shared life of a placed object: spawning, ticking, copying, saving and loading.
 * Deserialize marks the actor as restored, a Spawn that follows sees the mark and leaves the
 * loaded state alone, and the first Tick removes it. References to actors are saved as object ids
 * and, on loading, handed to a lookup instead of being set at once.
 */
#include "game/framework/zoxActor.h"

#include "core/zoxArchive.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxSavedReferences.h"
#include "platform/zoxPlatformApp.h"

ZOX_IMPLEMENT_CLASS(zoxActor, zoxGameObject)

void zoxActor::Tick() {
	if (m_bRemove) {
		return;
	}
	m_dwFlags &= ~FLAG_RESTORED;
	// The actor is already back within the radius when OnOutOfBounds runs.
	if (m_vOrigin.Clamp(WORLD_RADIUS)) {
		OnOutOfBounds();
	}
	m_iTickCounter += 1;
}

void zoxActor::Spawn() {
	// A restored actor carries on where the save left it.
	if (m_dwFlags & FLAG_RESTORED) {
		return;
	}
	zoxGameObject::Spawn();
	m_iTickCounter = 0;
	bool hidden = false;
	// Without a dictionary the hidden bit keeps its present value.
	if (m_pSpawnDict && m_pSpawnDict->GetBool("flags.hidden", hidden, false)) {
		m_dwFlags = hidden ? (m_dwFlags | FLAG_HIDDEN) : (m_dwFlags & ~FLAG_HIDDEN);
	}
	InitTransientData();
}

void zoxActor::Copy(const zoxActor* other) {
	m_pSpawnDict = other->m_pSpawnDict;
	m_vOrigin = other->m_vOrigin;
	m_vScale = other->m_vScale;
	m_fYaw = other->m_fYaw;
	m_fPitch = other->m_fPitch;
	m_fRoll = other->m_fRoll;
	SetTarget(other->GetTarget());
}

void zoxActor::Serialize(zoxArchive& archive) {
	zoxGameObject::Serialize(archive);
	archive.AddValue(m_iTickCounter);
	archive.AddValue(m_dwFlags);
}

void zoxActor::Deserialize(zoxArchive& archive) {
	zoxGameObject::Deserialize(archive);
	int32_t ticks = 0;
	// Both of 4 bytes: where the count cannot be read neither can the flags,
	// so any value read means the count was.
	if (archive.NextValues(ticks, m_dwFlags) > 0) {
		if (ticks < 0 || ticks > ARCHIVE_MAX_COUNTER) {
			zoxPlatform::Warn("zoxActor::Deserialize: tick counter %i out of range, refused\n", ticks);
			ticks = 0;
		}
		m_iTickCounter = ticks;
	}
	// Set after the read, which overwrites the whole flag word.
	m_dwFlags |= FLAG_RESTORED;
}

// References ---------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxActor>& reference) {
	archive.AddValue(zoxSavedObjectId(reference.Get()));
	return archive;
}

zoxArchive& operator<<=(zoxArchive& archive, const zoxArray<zoxRefCountPtr<zoxActor>>& references) {
	return zoxAddSavedReferences(archive, references);
}

bool operator>>=(zoxRefCountPtr<zoxActor>& reference, zoxArchive& archive) {
	int32_t objectId = 0;
	if (!archive.NextValue(objectId)) {
		return false;
	}
	// Id 0 stands for no object: the reference is left as it was and the read still succeeds.
	if (objectId != 0) {
		// The lookup is given the reference's address, so the reference must stay in place until
		// it is resolved.
		zoxSaveManager::GetObjectRefLookup<zoxActor>().Add(&reference, static_cast<uint32_t>(objectId));
	}
	return true;
}

bool operator>>=(zoxArray<zoxRefCountPtr<zoxActor>>& references, zoxArchive& archive) {
	return zoxReadSavedReferences(references, archive);
}
