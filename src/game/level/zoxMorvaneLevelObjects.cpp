// The level's placed objects (spot effects, water volumes, lights): their
// files, the logic's switches and the water tests go to the objects' own
// folders through the object imports, which those fill at start-up.
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelEntities.h"

levelObjectImports_s zoxMorvaneLevel::s_objectImports;

bool zoxMorvaneLevel::LoadSpotFX(const zoxStr& path) {
	return s_objectImports.loadSpotFX && s_objectImports.loadSpotFX(*this, path);
}

void zoxMorvaneLevel::EnableSpotFX(unsigned long index) {
	if (index < m_pSpotFXActors.Length() && m_pSpotFXActors[static_cast<uint32_t>(index)] &&
		s_objectImports.switchSpotFX) {
		s_objectImports.switchSpotFX(*m_pSpotFXActors[static_cast<uint32_t>(index)], true);
	}
}

void zoxMorvaneLevel::DisableSpotFX(unsigned long index) {
	if (index < m_pSpotFXActors.Length() && m_pSpotFXActors[static_cast<uint32_t>(index)] &&
		s_objectImports.switchSpotFX) {
		s_objectImports.switchSpotFX(*m_pSpotFXActors[static_cast<uint32_t>(index)], false);
	}
}

bool zoxMorvaneLevel::LoadRTLights(const zoxStr& path) {
	return s_objectImports.loadLights && s_objectImports.loadLights(*this, path);
}

void zoxMorvaneLevel::EnableRTLight(uint32_t index) {
	if (index < m_cRTLights.Length() && m_cRTLights[index] && s_objectImports.switchLight) {
		s_objectImports.switchLight(*m_cRTLights[index], true);
	}
}

void zoxMorvaneLevel::DisableRTLight(uint32_t index) {
	if (index < m_cRTLights.Length() && m_cRTLights[index] && s_objectImports.switchLight) {
		s_objectImports.switchLight(*m_cRTLights[index], false);
	}
}

bool zoxMorvaneLevel::LoadWater(const zoxStr& path, bool reloadOnly) {
	return s_objectImports.loadWater && s_objectImports.loadWater(*this, path, reloadOnly);
}

void zoxMorvaneLevelReaders::LoadWater(zoxMorvaneLevel& level, const zoxStr& path, bool restoring) {
	// The answer is not needed: a level without its water still runs.
	level.LoadWater(path, restoring);
}

void zoxMorvaneLevel::TriggerWaterFill(uint32_t index) {
	if (index < m_pWaterObjectActors.Length() && m_pWaterObjectActors[index] && s_objectImports.fillWater) {
		s_objectImports.fillWater(*m_pWaterObjectActors[index], true);
	}
}

void zoxMorvaneLevel::TriggerWaterDrain(uint32_t index) {
	if (index < m_pWaterObjectActors.Length() && m_pWaterObjectActors[index] && s_objectImports.fillWater) {
		s_objectImports.fillWater(*m_pWaterObjectActors[index], false);
	}
}

bool zoxMorvaneLevel::CollideWater(const zoxVec3& start, const zoxVec3& delta, uint32_t group, zoxVec3& hitPoint,
	float speed) {
	if (group >= GroupCount() || !s_objectImports.collideWater) {
		return false;
	}
	return s_objectImports.collideWater(Group(group).objects, start, delta, hitPoint, speed);
}

bool zoxMorvaneLevel::InWater(const zoxVec3& point, uint32_t group, float* damage) {
	if (group >= GroupCount()) {
		return false;
	}
	const levelGroup_s& record = Group(group);
	if (record.waterType == 2) {
		if (damage) {
			*damage += record.waterDamage;
		}
		return true;
	}
	return s_objectImports.inWater && s_objectImports.inWater(record.objects, point, damage);
}
