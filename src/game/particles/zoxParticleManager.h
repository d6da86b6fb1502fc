#pragma once
/*
  zoxParticleManager: spawns the particles of a particle file by its name
  or by its index in the loaded list, reached through
  zoxGame::cParticleManager (never null).

  Until particle files load, no definition exists: every spawn creates
  nothing and returns null. Each call can still be recorded (BeginRecord)
  with every argument, so the level's effects can be checked against what
  they asked for; recording is off unless asked, and the record keeps its
  memory between runs so a warmed-up tick allocates nothing.

  Arguments: link -1 means none; the net type says whether the spawn is
  networked (0: as the definition says, 1: always, 2: never); flags are the
  particle's first flag bits.

  Setting: cl_traildetail (float, default 10): how dense repeated effects
  and trails are.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>
#include <vector>

class zoxActor;
class zoxCvar;
class zoxParticle;

enum prtNetSpawnType_e : int32_t {
	PRT_NETSPAWN_BY_DEFINITION = 0,
	PRT_NETSPAWN_ALWAYS = 1,
	PRT_NETSPAWN_NEVER = 2,
};

// One recorded spawn. index is -1 when the call named the file.
struct particleSpawnRecord_s {
	zoxStr name;
	int32_t index = -1;
	zoxActor* owner = nullptr;
	zoxVec3 velocity;
	zoxVec3 origin;
	zoxQuat rotation;
	uint16_t group = 0;
	zoxParticle* parent = nullptr;
	int32_t link = -1;
	uint16_t flags = 0;
	zoxColor colour;
	prtNetSpawnType_e netType = PRT_NETSPAWN_BY_DEFINITION;
};

class zoxParticleManager {
public:
	zoxParticle* SpawnParticle(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
		const zoxColor& colour, prtNetSpawnType_e netType);
	zoxParticle* SpawnParticle(int index, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
		const zoxColor& colour, prtNetSpawnType_e netType);

	// Takes the particle out of play (marks it for removal); the missile
	// camera lets it go when it followed it.
	void RemoveParticle(zoxParticle* particle);

	// Number of loaded particle files; spawns by index outside it do nothing.
	int32_t DefinitionCount() const { return 0; }

	// Test and tool support: every spawn call from BeginRecord on is kept.
	void BeginRecord();
	void EndRecord();
	const std::vector<particleSpawnRecord_s>& Record() const { return m_record; }
	void ClearRecord() { m_record.clear(); }

private:
	void Note(const zoxStr* name, int index, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
		const zoxColor& colour, prtNetSpawnType_e netType);

	bool m_bRecording = false;
	std::vector<particleSpawnRecord_s> m_record;
};

namespace zoxGame {
extern zoxParticleManager* cParticleManager;
}

extern zoxCvar cl_traildetail;
