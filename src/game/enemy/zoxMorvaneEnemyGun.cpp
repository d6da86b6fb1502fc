#include "game/enemy/zoxMorvaneEnemyGun.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxSaveManager.h"

void zoxMorvaneEnemyGun::Init(zoxMorvaneEnemy* owner, int32_t index) {
	m_pOwner = owner;
	m_iIndex = index;
}

void zoxMorvaneEnemyGun::Update() {
	m_fReloadTime = m_fReloadTime - 1.0f > 0.0f ? m_fReloadTime - 1.0f : 0.0f;
	m_fBurstTime = m_fBurstTime - 1.0f > 0.0f ? m_fBurstTime - 1.0f : 0.0f;
}

zoxArchive& operator<<=(zoxArchive& archive, const zoxMorvaneEnemyGun& gun) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(zoxSavedObjectId(gun.m_pOwner.Get()));
	nested.AddValue(gun.m_iIndex);
	const float values[] = {gun.m_fAimYaw, gun.m_fAimPitch, gun.m_fYawAngle, gun.m_fPitchAngle, gun.m_fReloadTime,
		gun.m_fBurstTime};
	nested.AddValue(values);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneEnemyGun& gun, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	int32_t ownerId = 0;
	float values[6] = {};
	if (!nested.NextValue(ownerId) || !nested.NextValue(gun.m_iIndex) || !nested.NextValue(values)) {
		return false;
	}
	if (ownerId != 0) {
		zoxSaveManager::GetObjectRefLookup<zoxMorvaneEnemy>().Add(&gun.m_pOwner, ownerId);
	}
	gun.m_fAimYaw = values[0];
	gun.m_fAimPitch = values[1];
	gun.m_fYawAngle = values[2];
	gun.m_fPitchAngle = values[3];
	gun.m_fReloadTime = values[4];
	gun.m_fBurstTime = values[5];
	return true;
}
