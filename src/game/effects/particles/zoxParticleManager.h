#pragma once
/*
  zoxParticleManager: the one service that creates particles, reached
  through zoxGame::cParticleManager (never null). It loads the particle
  files (zoxParticleFile.h) into a cache keyed by the lower-case path and
  keeps the table from typeID to path; OnGameStart (the game's
  "OnGameStart" event) loads every file under "particles/". A spawn names
  the file by path or typeID and decides, entry by entry, whether and how
  many particles to create (pending level change, network side, group
  visibility, blood, alignment, probability, camera distance, instances,
  one per owner, the cap of 384 live particles per entry), takes each from
  g_cParticlePool or makes one, and announces network particles.

  Each spawn call can be recorded (BeginRecord) with every argument,
  whatever came of it, so the callers' effects can be checked against what
  they asked for; recording is off unless asked, and the record keeps its
  memory between runs so a warmed-up tick allocates nothing.

  Arguments: link is the alignment code the caller asks for (-1 none, -9
  skips entries that follow the caller); the net type says whether the
  spawn is networked (0: as the entry says, 1: always, 2: never); flags are
  the particle's first flag bits, of which the manager reads 0x0020 (blood
  allowed) and 0x0200 (never a propagation source).

  Statistics (the play loop's group "morvane"): "Particle Pool Size" and "Free Particles
  In Pool". Console command: listparticles.

  Setting: cl_traildetail (float, default 10): how dense repeated effects
  and trails are.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStack.h"
#include "framework/zoxTMap.h"
#include "game/effects/particles/zoxParticleFile.h"

#include <cstdint>
#include <cstring>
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
	// The effect of a file named by path or typeID: SpawnParticle without
	// parent or alignment (the models' spot effects, the pickups, the goals
	// and the framework's particle shortcuts).
	void StartEffect(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, uint16_t flags, const zoxColor& colour,
		prtNetSpawnType_e netType) {
		SpawnParticle(name, owner, velocity, origin, rotation, group, nullptr, -1, flags, colour, netType);
	}
	void StartEffect(int32_t typeID, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, uint16_t flags, const zoxColor& colour,
		prtNetSpawnType_e netType) {
		SpawnParticle(typeID, owner, velocity, origin, rotation, group, nullptr, -1, flags, colour, netType);
	}

	zoxParticle* SpawnParticle(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
		const zoxColor& colour, prtNetSpawnType_e netType);
	zoxParticle* SpawnParticle(int index, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
		const zoxColor& colour, prtNetSpawnType_e netType);

	// Takes the particle out of play (marks it for removal); the missile
	// camera lets it go when it followed it.
	void RemoveParticle(zoxParticle* particle);

	// The short forms: no parent, alignment -1, flags 0, white, as the entry
	// says; at the owner's origin (the world origin without owner) unless given.
	zoxParticle* SpawnParticle(const zoxStr& name, zoxActor* owner, const zoxQuat& rotation,
		const zoxVec3& velocity, uint16_t group);
	zoxParticle* SpawnParticle(int typeID, zoxActor* owner, const zoxQuat& rotation, const zoxVec3& velocity,
		uint16_t group);
	zoxParticle* SpawnParticle(int typeID, zoxActor* owner, const zoxVec3& position, const zoxQuat& rotation,
		const zoxVec3& velocity, uint16_t group);

	// Tells the clients about a particle made here.
	void SpawnNetParticleServer(zoxParticle* particle, int typeID, int entryIndex, zoxActor* owner,
		const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation, uint16_t group,
		zoxParticle* parent, int alignment, uint16_t flags, const zoxColor& tint);
	// Makes on a client the particle the server announced; null when refused.
	zoxParticle* SpawnNetParticleClient(int netID, int typeID, int entryIndex, zoxActor* owner,
		const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation, uint16_t group,
		zoxParticle* parent, int alignment, uint16_t flags, const zoxColor& tint, float charge);

	// The file of that path, parsed on first use; never null. Effects spawn
	// the same file over and over (a trail, an exhaust): the last path asked
	// for is answered here, without a call or a hash.
	prtFile_s* Load(const zoxStr& path) {
		const uint32_t length = static_cast<uint32_t>(path.Length());
		if (m_pLastFile != nullptr && length == m_lastPathLength &&
			std::memcmp(path.c_str(), m_lastPath, length) == 0) {
			return m_pLastFile;
		}
		return LoadUncached(path);
	}
	// Loads every file under "particles/" and empties the live list and the pool.
	void OnGameStart();
	// Links particles restored from a saved game; one whose file or entry no
	// longer loads is dropped with a warning naming the file.
	void ProcessLateLinkList();
	void AddToLateLinkList(zoxParticle* particle) { m_lateLink.Add(particle); }
	// A restored particle removed before the list was processed.
	void RemoveFromLateLinkList(zoxParticle* particle);
	// Asks every live particle to go.
	void KillAll();

	// The blood rule: false when the entry is skipped.
	static bool CheckForBlood(const particleFx_s& entry, bool bloodAllowed, bool& bloodSeen, bool& bloodUsed);
	// The alignment code an entry gives; -9 back means the entry is skipped.
	static int GetAlignmentForParticle(const particleFx_s& entry, int alignment);
	// The duplicate-typeID dialog; shuts the application down unless continued.
	static void ConflictWarning(int typeID, const zoxStr& path, zoxStr& previous);

	// typeID to lower-case path (empty where no file claimed it).
	const zoxArray<zoxStr>& TypeIDTable() const { return m_typeIDs; }
	// Number of typeID slots; spawns by typeID outside it do nothing.
	int32_t DefinitionCount() const { return static_cast<int32_t>(m_typeIDs.Length()); }
	// Head of the live list (walk from NextNode).
	zoxLinklist<zoxParticle>& LiveList() { return m_live; }

	// The particles in the world in the order they joined it, which is the
	// order the game's list ticks them in: a tick finds the particle some
	// places after its own here, without walking the list to it (pooled
	// particles lie anywhere in memory, and a walk waits on each one). The
	// order only guides fetching ahead: a slot may be empty or stale.
	void EnterTickOrder(zoxParticle& particle);
	void LeaveTickOrder(zoxParticle& particle);
	const zoxParticle* TickOrderAhead(uint32_t slot, uint32_t places) const {
		const size_t ahead = static_cast<size_t>(slot) + places;
		return ahead < m_tickOrder.size() ? m_tickOrder[ahead] : nullptr;
	}
	size_t TickOrderLength() const { return m_tickOrder.size(); }
	int32_t LiveCount() const;
	// True when a live particle of a mine-laying weapon lies within range.
	bool LiveMineWithin(const zoxVec3& point, float range) const;
	// Forgets every cached file, the typeID table and its claims (tests, a new pack).
	void Reset();

	// Test and tool support: every spawn call from BeginRecord on is kept.
	void BeginRecord();
	void EndRecord();
	const std::vector<particleSpawnRecord_s>& Record() const { return m_record; }
	void ClearRecord() { m_record.clear(); }

private:
	void Note(const zoxStr* name, int index, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
		const zoxColor& colour, prtNetSpawnType_e netType);

	zoxParticle* Spawn(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity, const zoxVec3& origin,
		const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
		const zoxColor& colour, prtNetSpawnType_e netType);
	void ClaimTypeID(int32_t typeID, const zoxStr& path);
	void RememberLast(const zoxStr& path, prtFile_s* file);
	// Load past the last path: the cache, else the file parsed.
	prtFile_s* LoadUncached(const zoxStr& path);

	zoxLinklist<zoxParticle> m_live;
	zoxArray<zoxStr> m_typeIDs{64};
	zoxArray<zoxParticle*> m_lateLink{64};
	zoxTMap<prtFile_s, zoxStr> m_files;
	// The last path Load answered from the cache, as asked (no allocation).
	char m_lastPath[128] = {};
	uint32_t m_lastPathLength = 0;
	prtFile_s* m_pLastFile = nullptr;

	// Keeps its room: a warmed-up tick adds to it without allocating.
	std::vector<zoxParticle*> m_tickOrder;
	uint32_t m_tickOrderHoles = 0;
	void ForgetTickOrder();

	bool m_bRecording = false;
	std::vector<particleSpawnRecord_s> m_record;

	friend class zoxParticleManagerLoadListener;
};

namespace zoxGame {
extern zoxParticleManager* cParticleManager;
}

// Removed particles waiting for reuse.
extern zoxStack<zoxParticle*> g_cParticlePool;
// Sets the two pool counters from the pool.
void zoxParticlePoolStats();

extern zoxCvar cl_traildetail;
