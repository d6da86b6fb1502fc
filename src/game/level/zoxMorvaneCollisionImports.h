#pragma once
/*
  What the level's casts (zoxMorvaneCollision.cpp) ask of the scenery and
  particle objects, whose folders lie above the level: each fills its part
  at start-up. An object of a kind whose part is empty is passed over like
  any object the casts do not test.

  Threads: filled during start-up, read on the game thread.
*/
#include "math/zoxVec3.h"

class zoxMorvaneObject;
class zoxRTTI;

struct collisionImports_s {
	// The scenery objects' class, and the segment start..end against one's
	// model zones: point and normal of the hit, zone when the struck zone
	// is one that neither its own nor its side's flag exempts.
	const zoxRTTI* sceneryClass = nullptr;
	bool (*sceneryHit)(zoxMorvaneObject& object, const zoxVec3& start, const zoxVec3& end, zoxVec3& point,
		zoxVec3& normal, bool& zone) = nullptr;
	// The particle objects' class (mines and the like), and whether one lets
	// a shot of shooter pass: the shooter's own, unless of the weapon class
	// that meets its owner's shots.
	const zoxRTTI* particleClass = nullptr;
	bool (*particlePasses)(const zoxMorvaneObject& object, const zoxMorvaneObject& shooter) = nullptr;
};

namespace zoxMorvaneCollision {
extern collisionImports_s g_imports;
}
