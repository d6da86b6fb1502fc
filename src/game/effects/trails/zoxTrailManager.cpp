// The trail manager: definitions, spawning on owners, the per-tick
// update, the pools and their statistics, and saving and restoring trails.
#include "game/effects/trails/zoxTrailManager.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxParser.h"
#include "core/zoxStatManager.h"
#include "game/effects/trails/zoxTrail.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObjectHelper.h"
#include "game/framework/zoxSaveManager.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"

// Runs trails from spawn to save. The list m_liveTrails ties the parts together: SpawnOnOwner
// appends to it, UpdateTrails walks it, and Serialize writes its ids in order. Definitions are
// shared, as trails point at the cached record that Load returns. Restoring has an order: objects
// must be findable by id and the id lists collected before Deserialize rebuilds the list and
// RestoreTrailLinksToOwner hangs trails on their owners.
zoxCvar cl_traildetail("cl_traildetail", CVF_FLOAT | CVF_CONFIG, "10", 0.0f, 10.0f, "Trail detail level");

// Pools grow by this many slots at a time.
constexpr uint32_t TRAIL_POOL_STACK_SIZE = 128;

trailObjectPool_t g_cTrailPool(TRAIL_POOL_STACK_SIZE);
trailEdgeObjectPool_t g_cTrailEdgePool(TRAIL_POOL_STACK_SIZE);
zoxTMap<particleTrailList_s<zoxTrailOwner>, unsigned long, unsigned long> g_ownerTrailListMap;
zoxTMap<particleTrailList_s<zoxTrail>, unsigned long, unsigned long> g_trailEdgeListMap;
zoxTMap<particleTrailList_s<zoxTrail>, unsigned long, unsigned long> g_globalTrailListMap;

zoxCvar& zoxTrailManager::cvarTrailDetail = cl_traildetail;

namespace {

zoxTrailManager trailManagerLocal;

zoxStatGroup& PlayLoopGroup() {
	return *zoxStatManager::GetProgramGroup("morvane");
}

// Loads the texture a definition names, as a repeating, filtered image.
class zoxTrailLoadListener final : public trailFileListener {
public:
	void Texture(const char* path, int32_t, trailInfo_s& info) override {
		if (zoxRender::cTextureManager == nullptr) {
			return;
		}
		info.texture = zoxRender::cTextureManager->LoadTextureFromFile(zoxStr(path), RTCM_REPEAT, RTFM_LINEAR);
	}
};

zoxTrail* TakeTrail() {
	if (g_cTrailPool.Length() > 0) {
		const uint32_t last = g_cTrailPool.Length() - 1;
		zoxTrail* trail = g_cTrailPool[last];
		g_cTrailPool.SetLength(last);
		// A fresh id: saved references name objects by id.
		trail->m_iObjectId = zoxGameObject::NextId();
		// The list is a ring, so the node before its head is the tail, and the reused trail
		// rejoins the game objects at the end.
		zoxLinklist<zoxGameObject>& head = zoxGameObjectHelper::Get()->GameObjects();
		trail->zoxGameObject::m_link.AddToList(*head.PrevNode());
		return trail;
	}
	return static_cast<zoxTrail*>(zoxTrail::Create());
}

int32_t ObjectIdOf(zoxTrail* trail) {
	return trail->ObjectId();
}

// An owner is only an interface, so its id is that of the game object behind it; the two overloads
// let FillList serve both kinds.
int32_t ObjectIdOf(zoxTrailOwner* owner) {
	return owner->TrailObject().ObjectId();
}

// A null owner or an archive without blocks adds no entry. Reading goes on until NextValue fails,
// so the archive must hold nothing but ids from its current position on.
template <typename T>
void FillList(zoxTMap<particleTrailList_s<T>, unsigned long, unsigned long>& map, T* owner, zoxArchive& archive) {
	if (owner == nullptr || archive.GetBlockCount() <= 0) {
		return;
	}
	particleTrailList_s<T>& entry = map.FindAdd(static_cast<unsigned long>(ObjectIdOf(owner)));
	entry.owner = owner;
	entry.ids.Empty();
	int32_t id = 0;
	while (archive.NextValue(id)) {
		entry.ids.Add(static_cast<uint32_t>(id));
	}
}

// Null when the id is unknown or belongs to an object of another class. The class test must come
// before the static_cast, which checks nothing itself.
template <typename T>
T* LoadedObject(uint32_t id) {
	zoxGameObject* object = zoxSaveManager::FindObject(static_cast<int32_t>(id));
	return object != nullptr && object->InstanceOf(&T::info) ? static_cast<T*>(object) : nullptr;
}

}

zoxTrailManager* zoxGame::cTrailManager = &trailManagerLocal;

// Statistics -------------------------------------------------------------------------

zoxStatSimpleCounter& StatTrailPoolSize() {
	static zoxStatSimpleCounter* counter = new zoxStatSimpleCounter("Trail Pool Size", PlayLoopGroup());
	return *counter;
}

zoxStatSimpleCounter& StatTrailPoolFree() {
	static zoxStatSimpleCounter* counter = new zoxStatSimpleCounter("Free Trails In Pool", PlayLoopGroup());
	return *counter;
}

zoxStatSimpleCounter& StatTrailEdgePoolSize() {
	static zoxStatSimpleCounter* counter = new zoxStatSimpleCounter("Trail Edge Pool Size", PlayLoopGroup());
	return *counter;
}

zoxStatSimpleCounter& StatTrailEdgePoolFree() {
	static zoxStatSimpleCounter* counter = new zoxStatSimpleCounter("Free Trail Edges In Pool", PlayLoopGroup());
	return *counter;
}

// Capacity is the room in the stack and Length the objects waiting for reuse. The figures are a
// snapshot, so a change to a pool shows only after the next call.
void zoxTrailPoolStats() {
	StatTrailPoolSize().Set(static_cast<int32_t>(g_cTrailPool.Capacity()));
	StatTrailPoolFree().Set(static_cast<int32_t>(g_cTrailPool.Length()));
	StatTrailEdgePoolSize().Set(static_cast<int32_t>(g_cTrailEdgePool.Capacity()));
	StatTrailEdgePoolFree().Set(static_cast<int32_t>(g_cTrailEdgePool.Length()));
}

// The manager ------------------------------------------------------------------------

zoxTrailManager::zoxTrailManager() : m_liveTrails(nullptr) {}

zoxTrailManager::~zoxTrailManager() {
	m_liveTrails.Remove();
}

uint32_t zoxTrailManager::LiveCount() const {
	uint32_t count = 0;
	for (const zoxLinklist<zoxTrail>* node = m_liveTrails.NextNode(); node != &m_liveTrails; node = node->NextNode()) {
		++count;
	}
	return count;
}

trailInfo_s* zoxTrailManager::Load(const zoxStr& name) {
	if (trailInfo_s* cached = m_trailInfos.Find(name)) {
		return cached;
	}
	// Added before the file is opened, so a name that cannot be opened is found in the cache next
	// time and not tried again at each spawn.
	trailInfo_s& info = m_trailInfos.Add(name, trailInfo_s())->m_value;
	info.name = name;
	info.loaded = false;
	info.edges.Empty();
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->Open(name.c_str(), nullptr);
	if (lexer == nullptr) {
		return &info;
	}
	zoxTrailLoadListener listener;
	ParseTrailFile(*lexer, info, listener);
	parser->Close();
	return &info;
}

void zoxTrailManager::Shutdown() {
	// Trails hold pointers to these records in m_pInfo, so none may be updated or drawn after
	// this.
	m_trailInfos.Empty();
}

zoxTrail* zoxTrailManager::SpawnOnOwner(const zoxStr& name, zoxTrailOwner* owner) {
	if (owner == nullptr || owner->TrailObject().RemoveRequested()) {
		return nullptr;
	}
	trailInfo_s* info = Load(name);
	const uint8_t kind = owner->TrailFlags();
	const bool forward = (kind & zoxTrail::FLAG_FORWARD_PROPAGATING) != 0;
	zoxTrail* trail = nullptr;
	if (forward) {
		// Projectiles of one shooter fired in quick succession share a ribbon.
		for (zoxLinklist<zoxTrail>* node = m_liveTrails.NextNode(); node != &m_liveTrails; node = node->NextNode()) {
			zoxTrail* candidate = node->Owner();
			// The null test on held must come before its kind and shooter are read. Definitions
			// compare by address, which works because Load keeps one record per name. New trails
			// go to the tail, so the first match is the one longest in the list.
			const zoxTrailOwner* held = candidate->m_pOwner.Get();
			if (candidate->RemoveRequested() || held == nullptr || candidate->m_idleTicks > zoxTrail::JOIN_IDLE_TICKS ||
				candidate->m_pInfo != info || held->TrailKind() != owner->TrailKind() ||
				held->TrailShooterId() != owner->TrailShooterId()) {
				continue;
			}
			trail = candidate;
			break;
		}
	}
	if (trail == nullptr) {
		trail = TakeTrail();
		zoxTrailPoolStats();
		// A pooled trail may still carry the values of its last use, so these are set afresh
		// before Spawn.
		trail->m_vOrigin = owner->TrailObject().m_vOrigin;
		trail->m_pInfo = info;
		trail->m_life = info->totalTime;
		trail->m_edgeTimer = 0.0f;
		trail->m_totalLength = 0.0f;
		trail->m_texAccum = 0.0f;
		trail->m_idleTicks = 0.0f;
		trail->m_flags = static_cast<uint8_t>(kind & (zoxTrail::FLAG_FORWARD_PROPAGATING | zoxTrail::FLAG_SCREEN_ALIGNED));
		trail->Spawn();
		trail->m_ownerLink.AddToList(*owner->Trails().PrevNode());
		trail->m_managerLink.AddToList(*m_liveTrails.PrevNode());
		trail->m_pOwner = owner;
	}
	const zoxMatrix matrix = (trail->m_flags & zoxTrail::FLAG_FORWARD_PROPAGATING) != 0
		? zoxMatrix()
		: trail->GetOrientationMatrixFromOwner(false);
	// Joining leaves the trail's m_pOwner and owner link alone; the new edge is what targets the
	// new owner. With two shots on one ribbon, the trail can still belong to the first while this
	// edge follows the second.
	if (zoxTrailEdge* edge = trail->AddEdge(matrix)) {
		edge->SetTarget(&owner->TrailObject());
		edge->Update();
	}
	trail->Update();
	return trail;
}

void zoxTrailManager::UpdateTrails() {
	if (zoxGame::cLocal != nullptr && zoxGame::cLocal->GameFrozen()) {
		return;
	}
	// The next node is read after the trail's update, so a trail must stay linked in this list
	// while it updates.
	for (zoxLinklist<zoxTrail>* node = m_liveTrails.NextNode(); node != &m_liveTrails; node = node->NextNode()) {
		zoxTrail* trail = node->Owner();
		if (!trail->NetworkControlled()) {
			trail->Update();
		}
		for (zoxLinklist<zoxTrailEdge>* at = trail->m_edges.NextNode(); at != &trail->m_edges;) {
			zoxTrailEdge* edge = at->Owner();
			// Taken before the update, so an edge may unlink itself there without breaking the
			// walk.
			at = at->NextNode();
			if (!edge->NetworkControlled()) {
				edge->Update();
			}
		}
	}
}

// Saving -----------------------------------------------------------------------------

void zoxTrailManager::Serialize(zoxArchive& archive) {
	zoxArchive trails;
	trails.Init();
	for (zoxLinklist<zoxTrail>* node = m_liveTrails.NextNode(); node != &m_liveTrails; node = node->NextNode()) {
		trails.AddValue(node->Owner()->ObjectId());
	}
	// Added even with no live trails, so that Deserialize has a chunk to open.
	archive.AddArchive(trails);
}

void zoxTrailManager::Deserialize(zoxArchive& archive) {
	while (!m_liveTrails.IsListEmpty()) {
		m_liveTrails.NextNode()->Remove();
	}
	zoxArchive trails;
	if (archive.OpenNextChunk(trails) != ARCHIVE_OK) {
		return;
	}
	int32_t id = 0;
	while (trails.NextValue(id)) {
		zoxTrail* trail = LoadedObject<zoxTrail>(static_cast<uint32_t>(id));
		if (trail == nullptr) {
			continue;
		}
		trail->m_managerLink.AddToList(*m_liveTrails.PrevNode());
		// FindAdd gives an empty entry for a trail whose edge list was not collected, and the loop
		// below then does nothing. Appending at the tail keeps the saved edge order.
		particleTrailList_s<zoxTrail>& entry = g_trailEdgeListMap.FindAdd(static_cast<unsigned long>(id));
		for (uint32_t edgeId : entry.ids) {
			if (zoxTrailEdge* edge = LoadedObject<zoxTrailEdge>(edgeId)) {
				edge->m_link.AddToList(*trail->m_edges.PrevNode());
				// Spent edges must still take their length off the trail.
				edge->m_pTrail = trail;
			}
		}
	}
}

void zoxTrailManager::AddOwnerTrailListForDeserialization(zoxTrailOwner* owner, zoxArchive& archive) {
	FillList(g_ownerTrailListMap, owner, archive);
}

void zoxTrailManager::AddEdgeTrailListForDeserialization(zoxTrail* trail, zoxArchive& archive) {
	FillList(g_trailEdgeListMap, trail, archive);
}

void zoxTrailManager::RestoreTrailLinksToOwner(zoxTrailOwner* owner) {
	if (owner == nullptr) {
		return;
	}
	particleTrailList_s<zoxTrailOwner>* entry = g_ownerTrailListMap.Find(static_cast<unsigned long>(ObjectIdOf(owner)));
	if (entry == nullptr) {
		return;
	}
	// The entry is filed by object id, so comparing pointers shows whether the object that read
	// the list is the one asking now. If not, the listed trails are removed rather than hung on
	// the wrong owner.
	const bool matches = entry->owner == owner;
	if (!matches && zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->Printf(
			"zoxTrailManager::RestoreTrailLinksToOwner: (objectID %i) does not have a matching owner\n",
			entry->owner != nullptr ? ObjectIdOf(entry->owner) : 0);
	}
	for (uint32_t id : entry->ids) {
		zoxTrail* trail = LoadedObject<zoxTrail>(id);
		if (trail == nullptr) {
			continue;
		}
		if (matches) {
			trail->m_ownerLink.AddToList(*owner->Trails().PrevNode());
		} else {
			trail->Remove();
		}
	}
}

void zoxTrailManager::ClearTrailListHashMaps() {
	// Must not come between collecting the lists and relinking, as the saved ids would be lost.
	g_ownerTrailListMap.Empty();
	g_trailEdgeListMap.Empty();
	g_globalTrailListMap.Empty();
}
