// Stands in for the particle system until particle files load: there are no
// definitions, so nothing spawns; the calls are recorded when asked.
#include "game/particles/zoxParticleManager.h"

#include "core/zoxCvar.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/particles/zoxMorvaneParticleObject.h"
#include "game/particles/zoxParticle.h"

ZOX_IMPLEMENT_CLASS(zoxParticle, zoxGameObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneParticleObject, zoxMorvaneObject)

zoxCvar cl_traildetail("cl_traildetail", CVF_FLOAT | CVF_CONFIG, "10", "Density of repeated effects and trails");

namespace {
zoxParticleManager s_particleManager;
}

// The address of a static object is a constant, so this pointer is set before the constructors of
// other globals run, and code that starts early does not find it null.
zoxParticleManager* zoxGame::cParticleManager = &s_particleManager;

zoxParticle* zoxParticleManager::SpawnParticle(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity,
	const zoxVec3& origin, const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
	const zoxColor& colour, prtNetSpawnType_e netType) {
	Note(&name, -1, owner, velocity, origin, rotation, group, parent, link, flags, colour, netType);
	return nullptr;
}

zoxParticle* zoxParticleManager::SpawnParticle(int index, zoxActor* owner, const zoxVec3& velocity,
	const zoxVec3& origin, const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
	const zoxColor& colour, prtNetSpawnType_e netType) {
	// A null name marks a spawn by index. The index is recorded unchecked: a call with 500 is kept
	// as 500 although no definition exists.
	Note(nullptr, index, owner, velocity, origin, rotation, group, parent, link, flags, colour, netType);
	return nullptr;
}

void zoxParticleManager::RemoveParticle(zoxParticle* particle) {
	if (!particle) {
		return;
	}
	// The camera is told before Remove marks the particle, so it can let go of what it follows
	// first.
	g_cSecondaryProjectileCamera.ParticleRemoved(particle);
	particle->Remove();
}

void zoxParticleManager::BeginRecord() {
	// Starts from an empty record so that two runs do not mix; EndRecord leaves the entries in
	// place to be read.
	m_record.clear();
	m_bRecording = true;
}

void zoxParticleManager::EndRecord() {
	m_bRecording = false;
}

void zoxParticleManager::Note(const zoxStr* name, int index, zoxActor* owner, const zoxVec3& velocity,
	const zoxVec3& origin, const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
	const zoxColor& colour, prtNetSpawnType_e netType) {
	if (!m_bRecording) {
		return;
	}
	particleSpawnRecord_s& entry = m_record.emplace_back();
	if (name != nullptr) {
		entry.name = *name;
	}
	entry.index = index;
	// Owner and parent are kept as plain pointers, which do not keep the objects alive. Compare
	// them with known objects, but do not follow them once the level may have removed those.
	entry.owner = owner;
	entry.velocity = velocity;
	entry.origin = origin;
	entry.rotation = rotation;
	entry.group = group;
	entry.parent = parent;
	entry.link = link;
	entry.flags = flags;
	entry.colour = colour;
	entry.netType = netType;
}
