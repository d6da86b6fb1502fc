/*
 * Forwards a ray query to the current level, whose SegmentBlocked alone decides; without a level
 * the answer is false.
 */
#include "game/level/zoxMorvaneRayCast.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"

bool zoxMorvaneRayCast::Trace(const zoxVec3& start, const zoxVec3& end, uint32_t, const zoxMorvaneObject*, uint32_t,
	weaponCollisionInfo_s*) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel();
	return level && level->SegmentBlocked(start, end);
}
