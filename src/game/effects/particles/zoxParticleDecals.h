#pragma once
/*
  zoxParticleDecals: what a particle's impact asks of the blood decals
  (zoxMorvaneBloodDecals, game/effects, which sit above the particles): to
  lay one where blood meets a wall. The decals install their own in
  zoxGame::cParticleDecals before main; never null after.

  Threads: game thread.
*/
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

class zoxParticleDecals {
public:
	// A decal projected along orientation's forward from position, turned
	// by rotation (radians) on the surface, of that size and depth.
	virtual void AddBloodDecal(const zoxVec3& position, const zoxQuat& orientation, float rotation, float width,
		float height, float depth) = 0;

protected:
	~zoxParticleDecals() = default;
};

namespace zoxGame {
extern zoxParticleDecals* cParticleDecals;
}
