// The level's placed objects (spot effects, water volumes, lights): their
// files are read by the objects' own folders, and the logic's switches and
// the water tests go straight to the objects.
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelEntities.h"
#include "game/effects/zoxMorvaneSpotFX.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/entities/zoxMorvaneWater.h"

bool zoxMorvaneLevel::LoadSpotFX(const zoxStr& path) {
	return zoxMorvaneSpotFX::LoadLevelSpotFX(*this, path);
}

// The index is compared at its full width before it is narrowed. Where unsigned long has 64 bits,
// 4294967296 would otherwise become 0 and switch the first effect. An index past the end or a null
// entry is ignored.
void zoxMorvaneLevel::EnableSpotFX(unsigned long index) {
	if (index < m_pSpotFXActors.Length() && m_pSpotFXActors[static_cast<uint32_t>(index)]) {
		m_pSpotFXActors[static_cast<uint32_t>(index)]->Enable();
	}
}

void zoxMorvaneLevel::DisableSpotFX(unsigned long index) {
	if (index < m_pSpotFXActors.Length() && m_pSpotFXActors[static_cast<uint32_t>(index)]) {
		m_pSpotFXActors[static_cast<uint32_t>(index)]->Disable();
	}
}

bool zoxMorvaneLevel::LoadRTLights(const zoxStr& path) {
	return zoxMorvaneRealTimeLight::LoadLevelLights(*this, path);
}

void zoxMorvaneLevel::EnableRTLight(uint32_t index) {
	if (index < m_cRTLights.Length() && m_cRTLights[index]) {
		m_cRTLights[index]->Enable();
	}
}

void zoxMorvaneLevel::DisableRTLight(uint32_t index) {
	if (index < m_cRTLights.Length() && m_cRTLights[index]) {
		m_cRTLights[index]->Disable();
	}
}

bool zoxMorvaneLevel::LoadWater(const zoxStr& path, bool reloadOnly) {
	return zoxMorvaneWater::LoadLevelWater(*this, path, reloadOnly);
}

void zoxMorvaneLevelReaders::LoadWater(zoxMorvaneLevel& level, const zoxStr& path, bool restoring) {
	// The answer is not needed: a level without its water still runs.
	level.LoadWater(path, restoring);
}

// An index with no water object behind it does nothing, so a switch from the logic is harmless in
// a level whose water did not load.
void zoxMorvaneLevel::TriggerWaterFill(uint32_t index) {
	if (index < m_pWaterObjectActors.Length() && m_pWaterObjectActors[index]) {
		m_pWaterObjectActors[index]->Fill();
	}
}

void zoxMorvaneLevel::TriggerWaterDrain(uint32_t index) {
	if (index < m_pWaterObjectActors.Length() && m_pWaterObjectActors[index]) {
		m_pWaterObjectActors[index]->Drain();
	}
}

// Looks only at the objects linked into the given group; water that is linked into another group
// alone is not found. With a group number out of range, hitPoint stays untouched.
bool zoxMorvaneLevel::CollideWater(const zoxVec3& start, const zoxVec3& delta, uint32_t group, zoxVec3& hitPoint,
	float speed) {
	if (group >= GroupCount()) {
		return false;
	}
	return zoxMorvaneWater::CollideGroupWater(Group(group).objects, start, delta, hitPoint, speed);
}

// Damage is added to what the caller already has, so *damage must hold a value before the call:
// 1.5 with a waterDamage of 2 becomes 3.5. Null asks for the answer alone.
bool zoxMorvaneLevel::InWater(const zoxVec3& point, uint32_t group, float* damage) {
	if (group >= GroupCount()) {
		return false;
	}
	const levelGroup_s& record = Group(group);
	// Water type 2 counts the whole group as water: the point is not looked at, nor are the
	// group's objects.
	if (record.waterType == 2) {
		if (damage) {
			*damage += record.waterDamage;
		}
		return true;
	}
	return zoxMorvaneWater::GroupInWater(record.objects, point, damage);
}
