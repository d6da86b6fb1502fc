// The particle manager: the file cache and typeID table, the spawn rules,
// the pool and the network announcements.
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxMorvaneWiring.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "core/zoxStatManager.h"
#include "game/framework/zoxGameMode.h"
#include "game/effects/particles/zoxMorvaneSecondaryWeaponCamera.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObjectHelper.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxSpriteManager.h"

#include <cstring>



// Turns spawn requests into live particles and keeps the state they depend on. Both full
// SpawnParticle overloads lead to Spawn, which fetches the file through Load, runs each entry past
// a chain of skip tests, then takes, sets up, tints and counts the particles, announcing the
// networked ones. On a client, SpawnNetParticleClient repeats the set-up from an announcement,
// without the random tests. Particles keep pointers into the cached files, so the cache, the live
// list, the tick order and the pool have to be cleared in a fitting order. Spawning by typeID
// works only for files already parsed, which is why OnGameStart loads them.
zoxStack<zoxParticle*> g_cParticlePool(128);

namespace {

zoxParticleManager s_particleManager;

// Game states during which nothing spawns: a level change or a load waits.
constexpr int32_t GAMESTATE_CHANGE_LEVEL = 3;
constexpr int32_t GAMESTATE_LOAD_GAME = 4;
// Spawn flags the manager reads.
constexpr uint16_t SPAWN_BLOOD_ALLOWED = 0x0020;
constexpr uint16_t SPAWN_NO_PROPAGATION = 0x0200;
// Cameras within this squared distance count as near (256 units).
constexpr float NEAR_CAMERA_SQUARED = 65536.0f;
// The alignment code that skips entries following the caller.
constexpr int32_t ALIGN_SKIP = -9;

// Claimed typeIDs since the last Reset; a second claim shows the dialog.
zoxArray<bool>& UsedTypeIDs() {
	static zoxArray<bool> used(64);
	return used;
}

struct particleStats_s {
	zoxStatSimpleCounter poolSize;
	zoxStatSimpleCounter freeInPool;

	explicit particleStats_s(zoxStatGroup& group)
		: poolSize("Particle Pool Size", group), freeInPool("Free Particles In Pool", group) {}
};

particleStats_s& Stats() {
	// Created on first use and not destroyed here, so the counters stay usable while other static
	// objects are being torn down.
	static particleStats_s* stats = new particleStats_s(*zoxStatManager::GetProgramGroup("morvane"));
	return *stats;
}

void ListParticlesCommand() {
	const zoxArray<zoxStr>& table = s_particleManager.TypeIDTable();
	for (uint32_t id = 0; id < table.Length(); ++id) {
		if (zoxPlatform::cApp) {
			zoxPlatform::cApp->CPrintf(zoxColor::green, "%s (typeID: %i)\n", table[id].c_str(), static_cast<int>(id));
		}
	}
}

zoxCommandItem s_listParticles("listparticles", &ListParticlesCommand);

bool NetworkEntries() {
	// Without a game or a game mode the answer is false, and EntryOf then takes the plain entries.
	zoxGameMode* mode = zoxGame::cLocal ? zoxGame::cLocal->GetGameModeObject() : nullptr;
	return mode != nullptr && mode->NetworkParticles();
}

const particleFx_s& EntryOf(const prtFile_s& file, uint32_t i) {
	// The index is not checked: callers keep it below file.count. The same index picks a different
	// entry when the mode uses network particles.
	return NetworkEntries() ? file.netParticle[i] : file.particle[i];
}

// Squared distances from the position to each local camera: near when any
// is at most 256 units away, and whether any is nearer than that.
void CameraDistances(const zoxVec3& position, bool& anyWithin, bool& anyNearer) {
	// The two flags differ only at exactly 256 units: the squared distance is then 65536, so
	// anyWithin is true and anyNearer is false. With no game or no views both stay false, so a
	// bNoSpawnFar entry is skipped and a bNoSpawnNear entry is not.
	anyWithin = false;
	anyNearer = false;
	if (zoxGame::cLocal == nullptr) {
		return;
	}
	const zoxRenderView* views[MAX_LOCALPLAYERS];
	const int32_t count = zoxGame::cLocal->GetLocalViews(views);
	for (int32_t i = 0; i < count; ++i) {
		const zoxVec3 d = views[i]->m_vOrigin - position;
		const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
		anyWithin = anyWithin || squared <= NEAR_CAMERA_SQUARED;
		anyNearer = anyNearer || squared < NEAR_CAMERA_SQUARED;
	}
}

// base + k, k from 0 to twin (from twin to 0 when it is not above 0).
int32_t RandomCount(int32_t base, int32_t twin) {
	if (twin > 0) {
		return base + zoxRand::Max(twin + 1);
	}
	// A negative twin takes away instead: base 5 with twin -2 draws from Max(3) and gives 3 to 5.
	// The result can fall to zero or below, as with base 1 and twin -3, and Spawn then makes
	// nothing for the entry.
	if (twin < 0) {
		return base - zoxRand::Max(1 - twin);
	}
	return base;
}

// Takes the particle at the end of the pool, or creates one when the pool is empty. For a pooled
// particle only the object id and the list link are renewed here; the caller sets everything else.
zoxParticle* TakeParticle() {
	if (g_cParticlePool.Length() > 0) {
		const uint32_t last = g_cParticlePool.Length() - 1;
		zoxParticle* particle = g_cParticlePool[last];
		g_cParticlePool.SetLength(last);
		// A fresh object id: a loaded save may have handed the old one to a
		// restored object, and saved references name objects by id.
		particle->m_iObjectId = zoxGameObject::NextId();
		zoxLinklist<zoxGameObject>& head = zoxGameObjectHelper::Get()->GameObjects();
		// A pooled particle is in no list, so it has to rejoin the game's object list before it is
		// used again.
		particle->m_link.AddToList(*head.PrevNode());
		return particle;
	}
	return static_cast<zoxParticle*>(zoxParticle::Create());
}

void ApplyTint(zoxParticle& particle, const zoxColor& tint) {
	// The colours are multiplied in place, so a second call with a tint other than white would
	// darken them again. A channel of 51 scales its colour by 0.2 and one of 255 leaves it alone.
	particle.m_tint = tint;
	if (tint == zoxColor::white) {
		return;
	}
	const float r = tint.r / 255.0f, g = tint.g / 255.0f, b = tint.b / 255.0f, a = tint.a / 255.0f;
	for (zoxVec4* colour : {&particle.m_whiteColor, &particle.m_blackColor}) {
		colour->x *= r;
		colour->y *= g;
		colour->z *= b;
		colour->w *= a;
	}
}

}

zoxParticleManager* zoxGame::cParticleManager = &s_particleManager;

namespace {


}

void zoxParticlePoolStats() {
	static particleStats_s& stats = Stats();
	// The size shown is the pool's capacity, the slots it has room for, not the number of
	// particles in existence.
	stats.poolSize.Set(static_cast<int32_t>(g_cParticlePool.Capacity()));
	stats.freeInPool.Set(static_cast<int32_t>(g_cParticlePool.Length()));
}

void zoxParticleManager::RemoveParticle(zoxParticle* particle) {
	if (!particle) {
		return;
	}
	ParticlesSession().missileCamera.ParticleRemoved(particle);
	particle->Remove();
}

// Loading ----------------------------------------------------------------------------

// Resolves what a file names through the game's managers.
class zoxParticleManagerLoadListener final : public prtFileListener {
public:
	zoxParticleManagerLoadListener() = default;

	void Warning(int32_t, const char* text) override {
		if (zoxPlatform::cApp) {
			// The text goes through "%s" because it may quote the file, and a percent sign in it
			// must not be read as a format.
			zoxPlatform::cApp->Warning("%s", text);
		}
	}
	// Kept until the whole copy is read: a copy refused half-way claims nothing.
	void ClaimTypeID(int32_t typeID, int32_t) override { m_claims.Add(typeID); }
	const zoxArray<int32_t>& Claims() const { return m_claims; }
	void Named(nameKind_e kind, const char* name, int32_t, particleFx_s* entry) override {
		if (entry == nullptr) {
			return;
		}
		switch (kind) {
		case NAME_SPRITE:
		case NAME_LASER: {
			// Without a sprite manager the entry's sheet is set to null rather than left as it
			// was.
			const sprite_s* sheet =
				zoxRender::cSpriteManager ? zoxRender::cSpriteManager->Get(zoxStr(name)).Get() : nullptr;
			(kind == NAME_SPRITE ? entry->sprite : entry->laser) = sheet;
			break;
		}
		case NAME_MODEL: {
			// Each model name read makes its own resource; entries naming the same model do not
			// share one through this listener.
			zoxMorvaneMXRenderResourcePtr model(new zoxMorvaneMXRenderResource(name));
			model->GameThreadInit();
			entry->model = model;
			break;
		}
		case NAME_LENSFLARE:
			// A name that matches no definition leaves the entry without a flare.
			entry->lensflare = zoxMorvaneGame::GetLensFlare(zoxStr(name));
			break;
		default:
			break;
		}
	}

private:
	zoxArray<int32_t> m_claims{4};
};

void zoxParticleManager::ClaimTypeID(int32_t typeID, const zoxStr& path) {
	// The reader refuses these; the table grows only as far as a file may claim.
	if (typeID < 0 || typeID > PRT_MAX_TYPE_ID) {
		return;
	}
	// Slots below the claimed typeID are filled with empty paths: a first claim of 5 on an empty
	// table makes six slots, 0 to 5, and DefinitionCount becomes 6.
	while (m_typeIDs.Length() <= static_cast<uint32_t>(typeID)) {
		m_typeIDs.Add(zoxStr());
	}
	zoxArray<bool>& used = UsedTypeIDs();
	while (used.Length() <= static_cast<uint32_t>(typeID)) {
		used.Add(false);
	}
	// The conflict is reported before the slot is overwritten, because the dialog shows the path
	// that held it. If the user continues, the newcomer takes the typeID, so the file loaded last
	// wins.
	if (used[static_cast<uint32_t>(typeID)]) {
		ConflictWarning(typeID, path, m_typeIDs[static_cast<uint32_t>(typeID)]);
	}
	used[static_cast<uint32_t>(typeID)] = true;
	m_typeIDs[static_cast<uint32_t>(typeID)] = path;
}

void zoxParticleManager::ConflictWarning(int typeID, const zoxStr& path, zoxStr& previous) {
	if (zoxPlatform::cApp == nullptr) {
		return;
	}
	constexpr int32_t EXIT_ID = 0;
	constexpr int32_t CONTINUE_ID = 1;
	const zoxPlatformApp::msgBoxButton_s buttons[] = {
		{zoxPlatformApp::MSGBOX_BUTTON_RETURNKEY_DEFAULT | zoxPlatformApp::MSGBOX_BUTTON_ESCAPEKEY_DEFAULT, EXIT_ID,
			"Exit"},
		{0, CONTINUE_ID, "Continue"},
	};
	const zoxStr text = zoxStr::Format("Particle ID conflict.\n\nTypeID: %d\nName: %s\nPrevious entry: %s", typeID,
		path.c_str(), previous.c_str());
	// The Continue button is offered only when developer is exactly 1; otherwise the count of 1
	// leaves just Exit. Any answer other than Continue shuts the application down.
	const zoxPlatformApp::msgBoxData_s box = {zoxPlatformApp::MSGBOX_ERROR, "Particle Manager Load", text.c_str(),
		developer.GetInt() == 1 ? 2 : 1, buttons};
	if (zoxPlatform::cApp->ShowMessageBox(box) != CONTINUE_ID) {
		zoxPlatform::cApp->Shutdown();
	}
}

prtFile_s* zoxParticleManager::LoadUncached(const zoxStr& path) {
	// Keys are lower case: a path already in lower case finds its file
	// without the copy.
	prtFile_s* cached = m_files.Find(path);
	if (cached == nullptr) {
		zoxStr key(path);
		key.ToLower();
		cached = m_files.Find(key);
	}
	if (cached != nullptr) {
		// Only a cache hit is remembered, so a file just parsed reaches Load's shortcut on its
		// second request. It is remembered in the spelling asked for, so a path in mixed case also
		// skips the lower-casing next time.
		RememberLast(path, cached);
		return cached;
	}
	zoxStr key(path);
	key.ToLower();
	// The cache entry is made before anything is read. A path with no acceptable copy therefore
	// keeps its entry and is not searched for again until Reset.
	prtFile_s& file = m_files.Add(key, prtFile_s())->m_value;
	file.name = key;
	file.bLoaded = false;
	// A mod's file the reader refuses is named in a warning and the copy
	// beneath it (the pack's) read instead: a broken mod never stops the game.
	zoxArray<int32_t> claims;
	zoxParser::ReadFirstAcceptedCopy(key.c_str(), nullptr, [&](zoxLexer& lexer) {
		// Each copy is parsed into a local, and moved into the cache only once the parse has
		// finished. The name is set on the local too, since the move replaces the whole entry.
		prtFile_s read;
		read.name = key;
		zoxParticleManagerLoadListener listener;
		ParseParticleFile(lexer, read, listener);
		file = std::move(read);
		claims = listener.Claims();
	});
	// The path recorded for a typeID is the lower-case key, so a later spawn by typeID finds its
	// file at the first lookup.
	for (int32_t typeID : claims) {
		ClaimTypeID(typeID, file.name);
	}
	return &file;
}

void zoxParticleManager::RememberLast(const zoxStr& path, prtFile_s* file) {
	const uint32_t length = static_cast<uint32_t>(path.Length());
	// A path of 128 characters or more does not fit the buffer. Clearing the pointer is enough to
	// turn the shortcut off, since Load tests it before comparing.
	if (length >= sizeof(m_lastPath)) {
		m_pLastFile = nullptr;
		return;
	}
	// No terminator is copied: Load compares lengths first and then just that many bytes.
	std::memcpy(m_lastPath, path.c_str(), length);
	m_lastPathLength = length;
	m_pLastFile = file;
}

void zoxParticleManager::OnGameStart() {
	zoxArray<zoxStr> files;
	if (zox::cPakFiles) {
		zox::cPakFiles->GetFilesInDirectory(files, "particles/");
	}
	// Parsing is what fills the typeID table, so until this loop has run a spawn by typeID may
	// find no slot for its file.
	for (const zoxStr& file : files) {
		Load(file);
	}
	// This Remove belongs to the list node, not to the particle: it unlinks the first node, which
	// is what ends the loop. The particles themselves are not asked to go, as KillAll does through
	// Owner().
	while (!m_live.IsListEmpty()) {
		m_live.NextNode()->Remove();
	}
	ForgetTickOrder();
	// Pooled particles are in no list and held by nobody.
	for (zoxParticle* particle : g_cParticlePool) {
		delete particle;
	}
	// Drops the pointers just deleted, so that TakeParticle cannot hand one out; the counters are
	// refreshed after it.
	g_cParticlePool.Reset();
	zoxParticlePoolStats();
}

void zoxParticleManager::EnterTickOrder(zoxParticle& particle) {
	// A particle that still has a slot gives it up first, so it moves to the end instead of
	// standing in the order twice.
	if (particle.m_tickSlot != zoxParticle::NO_TICK_SLOT) {
		LeaveTickOrder(particle);
	}
	particle.m_tickSlot = static_cast<uint32_t>(m_tickOrder.size());
	m_tickOrder.push_back(&particle);
}

void zoxParticleManager::LeaveTickOrder(zoxParticle& particle) {
	const uint32_t slot = particle.m_tickSlot;
	particle.m_tickSlot = zoxParticle::NO_TICK_SLOT;
	// A slot that lies outside the order or holds another particle is not this one's to clear. The
	// particle's own mark has been reset by then either way.
	if (slot >= m_tickOrder.size() || m_tickOrder[slot] != &particle) {
		return;
	}
	m_tickOrder[slot] = nullptr;
	m_tickOrderHoles += 1;
	// Holes at the end are dropped at once, so the last slot is never a hole. If C leaves the
	// order A, B, hole, C, both end slots go, leaving A, B and no holes.
	while (!m_tickOrder.empty() && m_tickOrder.back() == nullptr) {
		m_tickOrder.pop_back();
		m_tickOrderHoles -= 1;
	}
	// Closed up once half of it is holes: each move is paid for by a departure.
	constexpr uint32_t FEWEST_HOLES = 64;
	// Both tests must pass before closing up: 64 holes in 128 slots are closed, 64 in 200 are
	// left, and so are 40 in 60.
	if (m_tickOrderHoles < FEWEST_HOLES || size_t(m_tickOrderHoles) * 2 < m_tickOrder.size()) {
		return;
	}
	// The order is kept, and kept never runs ahead of the slot being read, so moving in place
	// overwrites no entry still to be visited. Each particle's slot number is updated with its
	// move, or LeaveTickOrder would no longer find it.
	uint32_t kept = 0;
	for (zoxParticle* entry : m_tickOrder) {
		if (entry != nullptr) {
			entry->m_tickSlot = kept;
			m_tickOrder[kept++] = entry;
		}
	}
	m_tickOrder.resize(kept);
	m_tickOrderHoles = 0;
}

void zoxParticleManager::ForgetTickOrder() {
	// This writes to each particle still in the order, so it must run before any of them is
	// deleted; OnGameStart calls it before it empties the pool.
	for (zoxParticle* entry : m_tickOrder) {
		if (entry != nullptr) {
			entry->m_tickSlot = zoxParticle::NO_TICK_SLOT;
		}
	}
	m_tickOrder.clear();
	m_tickOrderHoles = 0;
}

void zoxParticleManager::Reset() {
	while (!m_live.IsListEmpty()) {
		m_live.NextNode()->Remove();
	}
	ForgetTickOrder();
	// Load's shortcut points into m_files. If it outlived the files, the next request for the same
	// path would get a dangling pointer.
	m_pLastFile = nullptr;
	m_files.Empty();
	m_typeIDs.Empty();
	// The claims go with the files: reading one of them again is no conflict.
	UsedTypeIDs().Empty();
	m_lateLink.Empty();
}

int32_t zoxParticleManager::LiveCount() const {
	// The list is a ring that ends at its head, so this costs a full walk. Particles asked to go
	// are counted for as long as they stay linked.
	int32_t count = 0;
	for (const zoxLinklist<zoxParticle>* node = m_live.NextNode(); node != &m_live; node = node->NextNode()) {
		++count;
	}
	return count;
}

bool zoxParticleManager::LiveMineWithin(const zoxVec3& point, float range) const {
	// Squares are compared to avoid a root. A mine exactly at the range counts, and a negative
	// range acts like its positive value.
	const float rangeSq = range * range;
	for (const zoxLinklist<zoxParticle>* node = m_live.NextNode(); node != &m_live; node = node->NextNode()) {
		const zoxParticle* particle = node->Owner();
		// A particle already asked to go can still be in the live list, so it has to be passed
		// over here.
		if (particle == nullptr || particle->RemoveRequested() || particle->m_pSecondaryWeapon == nullptr ||
			particle->m_pSecondaryWeapon->weaponClass != 1) {
			continue;
		}
		if (particle->m_vOrigin.DistanceSq(point) <= rangeSq) {
			return true;
		}
	}
	return false;
}

void zoxParticleManager::ProcessLateLinkList() {
	for (zoxParticle* particle : m_lateLink) {
		// Every step reads the entry: a particle whose file or entry no
		// longer loads cannot live on, and goes.
		if (particle->m_pInfo == nullptr) {
			if (zoxPlatform::cApp) {
				zoxPlatform::cApp->Warning("zoxParticleManager::ProcessLateLinkList: %s no longer has the saved "
										   "particle's entry, the particle is dropped\n",
					particle->m_pFile ? particle->m_pFile->name.c_str() : "");
			}
			particle->Remove();
			continue;
		}
		particle->RegisterInterpolants();
		particle->SpawnSpecialEffects();
		particle->LinkToWorld();
		zoxGame::cTrailManager->RestoreTrailLinksToOwner(particle);
	}
	// Emptied so that each restored particle is linked once; a second call finds nothing to do.
	m_lateLink.Empty();
}

void zoxParticleManager::RemoveFromLateLinkList(zoxParticle* particle) {
	// Walking from the end means RemoveAt shifts only entries already looked at, so repeated
	// entries of the particle are all found.
	for (uint32_t i = m_lateLink.Length(); i > 0; --i) {
		if (m_lateLink[i - 1] == particle) {
			m_lateLink.RemoveAt(i - 1, 1);
		}
	}
}

void zoxParticleManager::KillAll() {
	// The node is still read after Remove, for its owner and its next node. This relies on Remove
	// only marking the particle and leaving it linked.
	for (zoxLinklist<zoxParticle>* node = m_live.NextNode(); node != &m_live; node = node->NextNode()) {
		node->Owner()->Remove();
		node->Owner()->RemoveTrails();
	}
}

// The spawn rules --------------------------------------------------------------------

bool zoxParticleManager::CheckForBlood(const particleFx_s& entry, bool bloodAllowed, bool& bloodSeen,
	bool& bloodUsed) {
	// The two flags carry the rule across one file's entries and must start as seen false, used
	// true. With blood allowed, a blood entry passes and the plain entries after it are skipped.
	// With blood refused, the blood entry is skipped and the plain ones after it stand in for it.
	// Plain entries ahead of the first blood entry pass either way.
	if (entry.bBlood) {
		bloodSeen = true;
		if (!bloodAllowed) {
			bloodUsed = false;
			return false;
		}
		return true;
	}
	return !(bloodSeen && bloodUsed);
}

int zoxParticleManager::GetAlignmentForParticle(const particleFx_s& entry, int alignment) {
	// Only the default case returns the caller's code, so -9 reaches Spawn as a skip just for
	// those entries. Alignment 2 keeps -4 when the caller asks for it and otherwise gives -2, even
	// for a caller's -9.
	switch (entry.alignment) {
	case 0:
		return -3;
	case 1:
		return -4;
	case 2:
		return alignment == -4 ? -4 : -2;
	case 5:
		return -5;
	case 6:
		return -7;
	case 7:
		return -6;
	default:
		return alignment;
	}
}

zoxParticle* zoxParticleManager::SpawnParticle(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity,
	const zoxVec3& origin, const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
	const zoxColor& colour, prtNetSpawnType_e netType) {
	// Tested here: the call would hand over twelve arguments for nothing.
	if (m_bRecording) {
		Note(&name, -1, owner, velocity, origin, rotation, group, parent, link, flags, colour, netType);
	}
	return Spawn(name, owner, velocity, origin, rotation, group, parent, link, flags, colour, netType);
}

zoxParticle* zoxParticleManager::SpawnParticle(int index, zoxActor* owner, const zoxVec3& velocity,
	const zoxVec3& origin, const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
	const zoxColor& colour, prtNetSpawnType_e netType) {
	if (m_bRecording) {
		Note(nullptr, index, owner, velocity, origin, rotation, group, parent, link, flags, colour, netType);
	}
	if (index < 0 || index >= DefinitionCount()) {
		return nullptr;
	}
	return Spawn(m_typeIDs[static_cast<uint32_t>(index)], owner, velocity, origin, rotation, group, parent, link,
		flags, colour, netType);
}

zoxParticle* zoxParticleManager::SpawnParticle(const zoxStr& name, zoxActor* owner, const zoxQuat& rotation,
	const zoxVec3& velocity, uint16_t group) {
	const zoxVec3 origin = owner ? owner->m_vOrigin : zoxVec3(0.0f, 0.0f, 0.0f);
	return SpawnParticle(name, owner, velocity, origin, rotation, group, nullptr, -1, 0, zoxColor::white,
		PRT_NETSPAWN_BY_DEFINITION);
}

zoxParticle* zoxParticleManager::SpawnParticle(int typeID, zoxActor* owner, const zoxQuat& rotation,
	const zoxVec3& velocity, uint16_t group) {
	const zoxVec3 origin = owner ? owner->m_vOrigin : zoxVec3(0.0f, 0.0f, 0.0f);
	return SpawnParticle(typeID, owner, velocity, origin, rotation, group, nullptr, -1, 0, zoxColor::white,
		PRT_NETSPAWN_BY_DEFINITION);
}

zoxParticle* zoxParticleManager::SpawnParticle(int typeID, zoxActor* owner, const zoxVec3& position,
	const zoxQuat& rotation, const zoxVec3& velocity, uint16_t group) {
	return SpawnParticle(typeID, owner, velocity, position, rotation, group, nullptr, -1, 0, zoxColor::white,
		PRT_NETSPAWN_BY_DEFINITION);
}

zoxParticle* zoxParticleManager::Spawn(const zoxStr& name, zoxActor* owner, const zoxVec3& velocity,
	const zoxVec3& origin, const zoxQuat& rotation, uint16_t group, zoxParticle* parent, int link, uint16_t flags,
	const zoxColor& colour, prtNetSpawnType_e netType) {
	if (zoxGame::cLocal != nullptr) {
		const int32_t pending = zoxGame::cLocal->GetPendingGameState();
		if (pending == GAMESTATE_CHANGE_LEVEL || pending == GAMESTATE_LOAD_GAME) {
			return nullptr;
		}
	}
	prtFile_s* file = Load(name);
	if (file->count == 0) {
		return nullptr;
	}
	const bool simulating = zoxNetwork::SimulatesHere();
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxParticle* result = nullptr;
	bool bloodSeen = false;
	bool bloodUsed = true;
	zoxParticle* chainSource = nullptr;
	for (uint32_t i = 0; i < file->count; ++i) {
		const particleFx_s& entry = EntryOf(*file, i);
		// PRT_NETSPAWN_NEVER overrides the entry's own flags. By definition, an entry is networked
		// through its own flags or because its parent's entry is latched.
		const bool networked = netType == PRT_NETSPAWN_ALWAYS ||
			(netType != PRT_NETSPAWN_NEVER &&
				(entry.bNetSpawned || entry.bNetLatched ||
					(parent != nullptr && parent->m_pInfo != nullptr && parent->m_pInfo->bNetLatched)));
		// A side that does not simulate makes no networked particle of its own; it gets one
		// through SpawnNetParticleClient, and making it here too would show it twice.
		if (networked && !simulating) {
			continue;
		}
		if (entry.bCullInNonVisibleGroup && level != nullptr && !level->GroupVisibleToAnyPlayer(group)) {
			continue;
		}
		// This stands before the alignment and chance tests, so a blood entry they drop still
		// suppresses the plain entries after it. Entries skipped above do not touch the blood
		// flags.
		if (!CheckForBlood(entry, (flags & SPAWN_BLOOD_ALLOWED) != 0, bloodSeen, bloodUsed)) {
			continue;
		}
		const int alignment = GetAlignmentForParticle(entry, link);
		if (alignment == ALIGN_SKIP) {
			continue;
		}
		// The probability is in percent against a draw of 0 to 999: 25 passes for draws below 250.
		// An entry at 100 draws no random number.
		if (entry.probability != 100 && zoxRand::Max(1000) >= entry.probability * 10) {
			continue;
		}
		if (entry.bNoSpawnNear || entry.bNoSpawnFar) {
			bool within = false, nearer = false;
			CameraDistances(origin, within, nearer);
			if ((entry.bNoSpawnNear && within) || (entry.bNoSpawnFar && !nearer)) {
				continue;
			}
		}
		const int32_t count = RandomCount(entry.instances, entry.instancesRandom);
		if (count <= 0) {
			continue;
		}
		// One running particle of this entry on the owner stops the whole entry, whatever its
		// count. Comparing m_pInfo by address works because particles point at the cached entry
		// itself. The test comes before the instance loop, so an entry with several instances
		// still makes them all the first time.
		if (entry.bActorInstance && owner != nullptr) {
			zoxParticle* running = nullptr;
			for (zoxLinklist<zoxParticle>* node = m_live.NextNode(); node != &m_live; node = node->NextNode()) {
				zoxParticle* live = node->Owner();
				if (live->m_owner.Get() == owner && !live->RemoveRequested() && live->m_pInfo == &entry) {
					running = live;
					break;
				}
			}
			if (running != nullptr) {
				if (!entry.bNoForcedRestart) {
					running->m_bRestart = true;
				}
				continue;
			}
		}
		for (int32_t j = 0; j < count; ++j) {
			// Tested for each instance, since the count rises within the loop: with 380 live and
			// 10 wanted, four are made and six skipped. Projectiles ignore the cap but still add
			// to the count.
			if (entry.liveCount >= PRT_MAX_LIVE_PER_ENTRY && !entry.bProjectile) {
				continue;
			}
			if (owner == nullptr && entry.bUseSourceOrientation) {
				continue;
			}
			zoxParticle* particle = TakeParticle();
			if (particle == nullptr) {
				result = nullptr;
				continue;
			}
			zoxParticlePoolStats();
			// TakeParticle leaves these fields as they were on a pooled particle, so each is
			// assigned before Spawn() runs.
			particle->m_vOrigin = origin;
			particle->m_orientation = rotation;
			particle->m_alignment = static_cast<int8_t>(alignment);
			particle->m_flags = flags;
			particle->m_pFile = file;
			particle->m_pInfo = &entry;
			particle->m_owner = owner;
			particle->m_parent = parent;
			particle->m_propagationSource = chainSource;
			particle->m_group = group;
			particle->Spawn();
			// The first instance of a propagating entry becomes the source for the particles made
			// after it in this call, its own further instances included, until another such entry
			// replaces it. It has no source itself.
			if (j == 0 && (flags & SPAWN_NO_PROPAGATION) == 0 && entry.bPropagateChildren) {
				particle->m_propagationSource = nullptr;
				chainSource = particle;
			}
			// Added after Spawn(), on top of the velocity the particle has by then, and before the
			// announcement, which sends the sum.
			if (entry.bAddVelocity) {
				particle->m_velocity += velocity;
			}
			ApplyTint(*particle, colour);
			entry.liveCount += 1;
			if (networked && simulating) {
				// Only a latched entry gets a network id. The others send -1, for which the client
				// assigns none.
				const int16_t netID = entry.bNetLatched ? zoxNetworkObjectPool::AssignNetID(particle) : -1;
				zoxNetworkMessages::cMessages->SpawnParticle(particle, netID, file->typeID, static_cast<uint8_t>(i),
					owner, particle->m_charge, particle->m_velocity, particle->m_vOrigin, particle->m_orientation,
					group, parent, alignment, flags, zoxColor::white);
			}
			// The caller gets the last particle made; earlier ones can be reached only through the
			// live list.
			result = particle;
		}
	}
	return result;
}

void zoxParticleManager::SpawnNetParticleServer(zoxParticle* particle, int typeID, int entryIndex, zoxActor* owner,
	const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation, uint16_t group, zoxParticle* parent,
	int alignment, uint16_t flags, const zoxColor& tint) {
	if (particle == nullptr) {
		return;
	}
	// Apart from the charge, which is read from the particle, the message carries the caller's
	// values. Which side is running is not tested here.
	const bool latched = particle->m_pInfo != nullptr && particle->m_pInfo->bNetLatched;
	const int16_t netID = latched ? zoxNetworkObjectPool::AssignNetID(particle) : -1;
	zoxNetworkMessages::cMessages->SpawnParticle(particle, netID, typeID, static_cast<uint8_t>(entryIndex), owner,
		particle->m_charge, velocity, position, rotation, group, parent, alignment, flags, tint);
}

zoxParticle* zoxParticleManager::SpawnNetParticleClient(int netID, int typeID, int entryIndex, zoxActor* owner,
	const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation, uint16_t group, zoxParticle* parent,
	int alignment, uint16_t flags, const zoxColor& tint, float charge) {
	if (typeID < 0 || typeID >= DefinitionCount()) {
		return nullptr;
	}
	prtFile_s* file = Load(m_typeIDs[static_cast<uint32_t>(typeID)]);
	if (entryIndex < 0 || static_cast<uint32_t>(entryIndex) >= file->count) {
		return nullptr;
	}
	const particleFx_s& entry = EntryOf(*file, static_cast<uint32_t>(entryIndex));
	// Only the cap and the missing-owner test are repeated. Blood, chance and camera distance were
	// settled on the server, and the alignment arrives already mapped.
	if ((entry.liveCount >= PRT_MAX_LIVE_PER_ENTRY && !entry.bProjectile) ||
		(owner == nullptr && entry.bUseSourceOrientation)) {
		return nullptr;
	}
	zoxParticle* particle = TakeParticle();
	if (particle == nullptr) {
		return nullptr;
	}
	particle->m_vOrigin = position;
	particle->m_orientation = rotation;
	particle->m_alignment = static_cast<int8_t>(alignment);
	particle->m_flags = flags;
	particle->m_pFile = file;
	particle->m_pInfo = &entry;
	particle->m_owner = owner;
	particle->m_parent = parent;
	particle->m_propagationSource = nullptr;
	particle->m_group = group;
	particle->Spawn();
	// Written again after Spawn() so that the server's values stand whatever the set-up did. The
	// velocity is assigned rather than added, since the announced one already includes the
	// caller's share.
	particle->m_vOrigin = position;
	particle->m_orientation = rotation;
	particle->m_velocity = velocity;
	ApplyTint(*particle, tint);
	entry.liveCount += 1;
	particle->m_charge = charge;
	// With a charge of zero the scale and spin from Spawn() are kept.
	if (charge != 0.0f) {
		// The server's charge, not the set-up's: the scale and the spin are
		// drawn again and rescaled by it.
		particle->m_vScale = zoxVec3(entry.scale.x + zoxRand::Float() * entry.scaleRandom.x,
			entry.scale.y + zoxRand::Float() * entry.scaleRandom.y,
			entry.scale.z + zoxRand::Float() * entry.scaleRandom.z);
		particle->m_rotationInc = zoxVec3(entry.rotationInc.x + zoxRand::Float() * entry.rotationIncRandom.x,
			entry.rotationInc.y + zoxRand::Float() * entry.rotationIncRandom.y,
			entry.rotationInc.z + zoxRand::Float() * entry.rotationIncRandom.z);
		particle->SetupChargeScale();
	}
	// The server's id is forced on the particle so that both sides know it by the same number; a
	// negative id means it has none.
	if (netID >= 0) {
		zoxNetworkObjectPool::AssignNetIDForce(particle, static_cast<int16_t>(netID));
	}
	return particle;
}

// Recording --------------------------------------------------------------------------

void zoxParticleManager::BeginRecord() {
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
	// Owner and parent are kept as bare pointers and may outlive their objects, so a reader of the
	// record should compare them, not follow them.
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

void zoxMorvane::RegisterParticles() {
	// Until this registration runs, the game-start event does not reach the manager, and files are
	// parsed only when a path is first asked for.
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnGameStart, &s_particleManager, &zoxParticleManager::OnGameStart);
}
