// The level's scenery objects: made from the records of the level's scenery
// file, animated by its logic and met by its casts, for the level below
// through its imports.
#include "game/scenery/zoxMorvaneBGObject.h"

#include "framework/zoxAssert.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneCollisionImports.h"
#include "game/level/zoxMorvaneLevel.h"

namespace {

void PlaceLevelScenery(zoxMorvaneLevel& level) {
	for (uint32_t i = 0; i < level.m_bgObjectInfos.Length(); ++i) {
		bgObjectInfo_t& info = level.m_bgObjectInfos[i];
		zoxMorvaneBGObjectTypeBase* type = zoxMorvaneGame::GetBGObjectType(info.type);
		zoxAssert(type && "pBGOType");
		zoxObject* made = type && type->m_pClassInfo ? type->m_pClassInfo->Factory()() : nullptr;
		auto* object = made && made->InstanceOf(zoxMorvaneBGObject::info) ? static_cast<zoxMorvaneBGObject*>(made) : nullptr;
		if (!object) {
			delete made;
			continue;
		}
		const uint32_t slot = static_cast<uint32_t>(info.index);
		zoxAssert(slot < level.m_pBGObjectActors.Length() && "index < m_dwLength");
		level.m_pBGObjectActors[slot] = object;
		object->m_pBGOInfo = &info;
		object->Spawn();
	}
}

void AnimateLevelScenery(zoxMorvaneBGObject& object, bool start) {
	if (start) {
		object.StartAnim();
	} else {
		object.StopAnim();
	}
}

// The segment against the object's model zones. zone: the hit struck a zone
// that neither the zone's nor the side's flag exempts.
bool SceneryHit(zoxMorvaneObject& object, const zoxVec3& start, const zoxVec3& end, zoxVec3& point,
	zoxVec3& normal, bool& zone) {
	zoxMorvaneComponentedObject::cobTraceResult_t trace;
	if (!static_cast<zoxMorvaneBGObject&>(object).m_cCOB.Raytrace(start, end, 0.0f, trace)) {
		return false;
	}
	point = trace.hitPoint;
	normal = trace.normal;
	zone = trace.zone && !trace.zone->flag && !(trace.side && trace.side->flag);
	return true;
}

const bool SCENERY_IMPORTS_FILLED = [] {
	zoxMorvaneLevel::s_objectImports.placeScenery = &PlaceLevelScenery;
	zoxMorvaneLevel::s_objectImports.animateScenery = &AnimateLevelScenery;
	zoxMorvaneCollision::g_imports.sceneryClass = &zoxMorvaneBGObject::info;
	zoxMorvaneCollision::g_imports.sceneryHit = &SceneryHit;
	return true;
}();

}
