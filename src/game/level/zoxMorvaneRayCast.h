#pragma once
/*
  zoxMorvaneRayCast: rays through the loaded level. The least form until the
  collision tree exists: a ray hits when it meets one of the level's solid
  boxes; objects do not stop it yet. No level, no hit.

  Threads: game thread.
*/
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneObject;
struct weaponCollisionInfo_s;

class zoxMorvaneRayCast {
public:
	bool Trace(const zoxVec3& start, const zoxVec3& end, uint32_t group, const zoxMorvaneObject* ignore, uint32_t flags,
		weaponCollisionInfo_s* info);
};
