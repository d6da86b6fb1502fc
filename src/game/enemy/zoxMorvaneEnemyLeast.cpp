// The least form of the enemy until the enemies and their AI exist.
#include "game/enemy/zoxMorvaneEnemy.h"

#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/level/zoxMorvaneCollision.h"
#include "geometry/zoxSphere.h"

ZOX_IMPLEMENT_CLASS(zoxMorvaneEnemy, zoxMorvaneObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrain, zoxObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainZaderezazi, zoxMorvaneAIBrain)

void zoxMorvaneEnemy::Tick() {
	zoxMorvaneObject::Tick();
	// Waiting and materialising enemies keep quiet; active and dying ones talk.
	if (!RemoveRequested() && (m_iState & STATE_TARGETABLE) != 0) {
		UpdateTaunt();
	}
}

bool zoxMorvaneEnemy::CanTaunt() const {
	return m_pEnemyInfo != nullptr && !m_pEnemyInfo->voicePrefix.IsEmpty();
}

void zoxMorvaneEnemy::UpdateTaunt() {
	if (!CanTaunt()) {
		return;
	}
	m_fTauntTime -= 1.0f;
	if (m_fTauntTime < 0.0f) {
		m_fTauntTime = TAUNT_INTERVAL;
		m_voice.PlayTaunt(this, m_pEnemyInfo->voicePrefix.c_str());
	}
}

bool zoxMorvaneEnemy::Raytrace(const zoxVec3& start, const zoxVec3& end, zoxVec3* point, zoxVec3* normal,
	bool* zoneReport, weaponCollisionInfo_s* weapon) {
	if (!(m_dwCollisionFlags & COLLISION_ENABLED)) {
		return false;
	}
	if (zoneReport) {
		*zoneReport = true;
	}
	// No model yet: the enemy is its sphere, as the shot sees it.
	const float radius = weapon ? weapon->GetCollisionRadius(m_vOrigin, start, m_fRadius) : m_fRadius;
	float fraction = 1.0f;
	return zoxSphere(radius, m_vOrigin).Intersect(start, end, fraction, normal, point);
}

void zoxMorvaneEnemy::ReactToMine(zoxParticle* mine, float distanceSq) {
	m_pWarningMine = mine;
	m_fMineDistanceSq = distanceSq;
}

void zoxMorvaneEnemy::SpawnGeneralAmmo() {
	m_iAmmoDrops += 1;
	m_vLastAmmoDrop = m_vOrigin;
	m_dwLastAmmoGroup = m_dwGroup;
}
