#pragma once
/*
  zoxTrailManager: the trails left behind their owners (zoxTrailOwner.h;
  particles in the game), one static object reached through
  zoxGame::cTrailManager. It caches the trail definitions (zoxTrailFile.h)
  by the name the particle entry writes, hangs trails on owners (continuing
  a shared trail for forward-propagating entries), ages every live trail
  once per game tick after the game mode, and saves and restores them.

  Pools: trails and edges are never deleted during play; the game's removal
  pass puts them into g_cTrailPool and g_cTrailEdgePool, and the next spawn
  takes the last one pushed. Statistics (the play loop's group "morvane"):
  "Trail Pool Size", "Free Trails In Pool", "Trail Edge Pool Size", "Free
  Trail Edges In Pool".

  Saving: Serialize appends one chunk, a nested archive of one object id per
  live trail; each trail saves its edges' ids, each owner its trails' ids.
  Loading collects those lists in two maps keyed by the owner's object id;
  Deserialize relinks edges to trails, and RestoreTrailLinksToOwner (from
  the particle manager's late-link pass) trails to their owners. Both
  maps are emptied when each load begins, so the entries of an earlier load
  never meet the objects of a later one that happen to carry the same ids.

  A missing definition file gives a definition with the defaults and no
  templates, cached like any other: its trails draw nothing.

  Setting: cl_traildetail (float, archived, 0..10, default 10): read by the
  spot effects, not by the trails.

  Threads: game thread; Shutdown on the main thread after the game thread
  ended.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStack.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "game/effects/trails/zoxTrailFile.h"

#include <cstdint>

class zoxArchive;
class zoxCvar;
class zoxStatSimpleCounter;
class zoxTrail;
class zoxTrailEdge;
class zoxTrailOwner;

// The saved ids hung on one owner until the load relinks them.
template <typename T>
struct particleTrailList_s {
	T* owner = nullptr;
	zoxArray<uint32_t> ids{64};
};

class zoxTrailManager {
public:
	zoxTrailManager();
	virtual ~zoxTrailManager();
	zoxTrailManager(const zoxTrailManager&) = delete;
	zoxTrailManager& operator=(const zoxTrailManager&) = delete;

	virtual void Serialize(zoxArchive& archive);
	virtual void Deserialize(zoxArchive& archive);

	// The cached definition of that name, loaded first if needed; never null.
	trailInfo_s* Load(const zoxStr& name);
	// Null when the owner is null or marked for removal.
	zoxTrail* SpawnOnOwner(const zoxStr& name, zoxTrailOwner* owner);
	void UpdateTrails();
	// Destroys every cached definition; live trails and the pools stay.
	void Shutdown();

	void AddOwnerTrailListForDeserialization(zoxTrailOwner* owner, zoxArchive& archive);
	void AddEdgeTrailListForDeserialization(zoxTrail* trail, zoxArchive& archive);
	void RestoreTrailLinksToOwner(zoxTrailOwner* owner);
	void ClearTrailListHashMaps();

	zoxLinklist<zoxTrail>& LiveTrails() { return m_liveTrails; }
	uint32_t LiveCount() const;

	static zoxCvar& cvarTrailDetail;

private:
	zoxLinklist<zoxTrail> m_liveTrails;
	zoxTMap<trailInfo_s, zoxStr, zoxStr> m_trailInfos;
};

using trailObjectPool_t = zoxStack<zoxTrail*>;
using trailEdgeObjectPool_t = zoxStack<zoxTrailEdge*>;
extern trailObjectPool_t g_cTrailPool;
extern trailEdgeObjectPool_t g_cTrailEdgePool;
extern zoxTMap<particleTrailList_s<zoxTrailOwner>, unsigned long, unsigned long> g_ownerTrailListMap;
extern zoxTMap<particleTrailList_s<zoxTrail>, unsigned long, unsigned long> g_trailEdgeListMap;
extern zoxTMap<particleTrailList_s<zoxTrail>, unsigned long, unsigned long> g_globalTrailListMap;

// The pools' statistics, each made on first use.
zoxStatSimpleCounter& StatTrailPoolSize();
zoxStatSimpleCounter& StatTrailPoolFree();
zoxStatSimpleCounter& StatTrailEdgePoolSize();
zoxStatSimpleCounter& StatTrailEdgePoolFree();
// Sets the two statistics of each pool from its figures.
void zoxTrailPoolStats();

namespace zoxGame {
extern zoxTrailManager* cTrailManager;
}
