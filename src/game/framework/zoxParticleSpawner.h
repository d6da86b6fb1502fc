#pragma once
/*
  zoxParticleSpawner: the simplest ask of the particle service
  (zoxParticleManager, game/effects/particles, reached through
  zoxGame::cParticleManager): to start the effect of a particle file named
  by path or typeID, with no parent particle and no alignment, as the
  models' spot effects, the pickups, the goals and the framework's
  particle shortcuts do.

  The net type says whether the spawn is networked (0: as the file's entry
  says, 1: always, 2: never); flags are the particle's first flag bits.

  Threads: game thread.
*/
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxActor;
class zoxStr;

enum prtNetSpawnType_e : int32_t {
	PRT_NETSPAWN_BY_DEFINITION = 0,
	PRT_NETSPAWN_ALWAYS = 1,
	PRT_NETSPAWN_NEVER = 2,
};

class zoxParticleSpawner {
public:
	virtual void StartEffect(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, uint16_t flags, const zoxColor& colour,
		prtNetSpawnType_e netType) = 0;
	virtual void StartEffect(int32_t typeID, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, uint16_t flags, const zoxColor& colour,
		prtNetSpawnType_e netType) = 0;

protected:
	~zoxParticleSpawner() = default;
};
