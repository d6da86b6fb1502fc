// The level's water: its file read into the groups and made into volumes,
// and the walks over a group's volumes.
#include "game/entities/zoxMorvaneWater.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxTextureManager.h"

bool zoxMorvaneWater::LoadLevelWater(zoxMorvaneLevel& level, const zoxStr& path, bool reloadOnly) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	waterFile_s file;
	zoxStr error;
	const waterFileResult_e result =
		zoxMorvaneWaterFile::Read(data, static_cast<size_t>(size), path.c_str(), reloadOnly, file, error);
	zoxFree(data);
	if (result == WATER_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadWAT - Incompatible WAT file %s\n", path.c_str());
		return false;
	}
	if (result != WATER_OK) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadWAT - %s\n", error.c_str());
		return false;
	}
	// Outside every room an object belongs to no group, and past the world's
	// radius the object update removes it at its first tick.
	for (uint32_t i = 0; i < file.waters.Length(); ++i) {
		const zoxVec3& origin = file.waters[i].origin;
		if (!level.PlacementInside(origin)) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadWAT - %s: water %u of %u: origin (%g, %g, %g) lies outside every "
							  "room\n",
				path.c_str(), i, file.waters.Length(), static_cast<double>(origin.x), static_cast<double>(origin.y),
				static_cast<double>(origin.z));
			return false;
		}
	}
	const uint32_t groups = std::min(file.groups.Length(), level.GroupCount());
	for (uint32_t g = 0; g < groups; ++g) {
		levelGroup_s& group = level.Group(g);
		group.waterType = file.groups[g].waterType;
		group.waterColor = file.groups[g].color;
		group.waterDamage = 0.0f;
	}
	if (file.groups.Length() > level.GroupCount()) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadWAT - %s: %u group records beyond the level's %u groups ignored\n",
			path.c_str(), file.groups.Length() - level.GroupCount(), level.GroupCount());
	}
	if (reloadOnly) {
		return true;
	}
	for (uint32_t i = 0; i < file.waters.Length(); ++i) {
		if (static_cast<uint32_t>(file.waters[i].group) >= level.GroupCount()) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadWAT - %s: water %u of %u: group %d is not one of the level's %u "
							  "groups\n",
				path.c_str(), i, file.waters.Length(), file.waters[i].group, level.GroupCount());
			return false;
		}
	}
	// Checked once there is water to link into the level's groups.
	zoxAssert(zoxMorvaneGame::GetLevel().IsValid());
	// The folder keeps its separator.
	const int32_t slash = path.FindLastOf("/\\");
	const zoxStr folder = slash >= 0 ? zoxStr(path.c_str(), static_cast<size_t>(slash + 1)) : zoxStr();
	const zoxStr texturePath = folder + "textures/" + file.textureName;
	zoxTexturePtr texture = zoxRender::cTextureManager->LoadTextureFromFile(texturePath, RTCM_CLAMP_TO_EDGE,
		RTFM_FONT_LINEAR);
	level.m_pWaterObjectActors.Empty();
	for (uint32_t i = 0; i < file.waters.Length(); ++i) {
		level.m_pWaterObjectActors.Add(nullptr);
	}
	for (uint32_t i = 0; i < file.waters.Length(); ++i) {
		auto* water = static_cast<zoxMorvaneWater*>(zoxObject::Create("zoxMorvaneWater"));
		water->m_pTexture = texture;
		water->ReadFromFile(file.waters[i], texturePath);
		water->Spawn();
		water->m_index = i;
		level.m_pWaterObjectActors[i] = water;
	}
	return true;
}

namespace {

// The water test of a walk over a group's objects: the class records are
// asked once for each run of objects of one class (a room's bikes), not for
// every object.
struct waterClass_s {
	const zoxRTTI* info = nullptr;
	bool water = false;

	bool Of(const zoxMorvaneObject& object) {
		const zoxRTTI* objectInfo = object.GetInfo();
		if (objectInfo != info) {
			info = objectInfo;
			water = objectInfo->DerivesFrom(&zoxMorvaneWater::info);
		}
		return water;
	}
};

}

bool zoxMorvaneWater::CollideGroupWater(zoxLinklist<zoxMorvaneObject>& head, const zoxVec3& start, const zoxVec3& delta,
	zoxVec3& hitPoint, float speed) {
	waterClass_s isWater;
	for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxMorvaneObject* object = node->Owner();
		if (object && isWater.Of(*object) &&
			static_cast<zoxMorvaneWater*>(object)->Collide(start, delta, hitPoint, speed)) {
			return true;
		}
	}
	return false;
}

bool zoxMorvaneWater::GroupInWater(const zoxLinklist<zoxMorvaneObject>& head, const zoxVec3& point, float* damage) {
	waterClass_s isWater;
	for (const zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		const zoxMorvaneObject* object = node->Owner();
		if (!object || !isWater.Of(*object)) {
			continue;
		}
		// Only the height counts, not the rectangle.
		const auto* water = static_cast<const zoxMorvaneWater*>(object);
		if (water->SurfaceHeight() > point.z) {
			if (damage) {
				*damage += water->m_fDamage;
			}
			return true;
		}
	}
	return false;
}
