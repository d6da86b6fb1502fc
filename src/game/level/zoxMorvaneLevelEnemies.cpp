// The level's enemies: the enemy file's placements made into enemies at
// load, their leaders linked once all are there, and the two events of the
// level's logic that reach an enemy by its record number.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "platform/zoxPlatformApp.h"

#include <utility>

levelEnemyImports_s zoxMorvaneLevel::s_enemyImports;

namespace {

// The logic's two events that name an enemy by its record number.
constexpr int32_t EVENT_ENEMY_GENERATE = 1;
constexpr int32_t EVENT_ENEMY_ANIMATION = 27;

// An event naming an enemy the level's enemy file does not place does
// nothing when it runs: said once at the load rather than never. Without an
// enemy file (a tool checking the level's other files) nothing is told.
void WarnOfEventsWithoutTheirEnemy(
	const zoxMorvaneTriggerMgr& logic, const zoxStr& path, const zoxArray<enemyFileRecord_s>& placed) {
	for (uint32_t e = 0; e < logic.m_events.Length(); ++e) {
		const zoxMorvaneTriggerMgr::event_t& event = logic.m_events[e];
		if (event.type != EVENT_ENEMY_GENERATE && event.type != EVENT_ENEMY_ANIMATION) {
			continue;
		}
		const uint32_t named = static_cast<uint32_t>(event.data[0] | (event.data[1] << 8));
		bool found = false;
		for (const enemyFileRecord_s& record : placed) {
			found |= record.index == named;
		}
		if (!found) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - the logic's event %u names enemy %u, which %s does not "
							  "place; the event does nothing\n",
				e, named, path.c_str());
		}
	}
}

}

bool zoxMorvaneLevel::LoadEnemies(const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	// The enemies find their rooms through the game's level; a level loaded
	// beside it (a tool's check) has no enemy file to spawn.
	zoxAssert(zoxMorvaneGame::GetLevel().IsValid() && "zoxMorvaneGame::GetLevel().IsValid()");
	zoxArray<enemyFileRecord_s> records;
	zoxArray<enemyFileWarning_s> warnings;
	zoxStr error;
	const enemyFileResult_e result = zoxMorvaneEnemyFile::Read(data, static_cast<size_t>(size), path.c_str(),
		GroupCount(), records, warnings, error);
	zoxFree(data);
	if (result == ENEMYFILE_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - Incompatible NME file %s\n", path.c_str());
		return false;
	}
	if (result != ENEMYFILE_OK) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s; no enemies\n", error.c_str());
		return false;
	}
	for (const enemyFileWarning_s& warning : warnings) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s%s\n", warning.text.c_str(),
			warning.record < 0 || warning.why == ENEMYREFUSED_LEADER_DROPPED || warning.why == ENEMYREFUSED_NODE_MASK
				? ""
				: "; the enemy is left out");
	}
	KeepPlaceableEnemies(path, records);
	WarnOfEventsWithoutTheirEnemy(m_cTriggerMgr, path, records);
	if (s_enemyImports.spawn) {
		s_enemyImports.spawn(records);
	}
	return true;
}

void zoxMorvaneLevel::KeepPlaceableEnemies(const zoxStr& path, zoxArray<enemyFileRecord_s>& records) {
	// What the file alone cannot tell: the rooms' shapes, the logic's mods
	// and the pickups' definitions. A follower of an enemy left out goes
	// without a leader, as the reader's own do.
	const uint32_t mods = static_cast<uint32_t>(m_cTriggerMgr.m_triggerMods.Length());
	// Without any pickup definition (the level checked on its own) no drop
	// can be told from a wrong one.
	const zoxPickupInfoDefinition* pickups = zoxMorvaneGame::GetPickupInfoHashMap();
	const bool pickupsKnown = pickups && pickups->m_highestNumber >= 0;
	zoxArray<uint32_t> leftOut;
	zoxArray<enemyFileRecord_s> kept(records.Length() + 1);
	for (enemyFileRecord_s& record : records) {
		const zoxVec3& p = record.position;
		if (!PlacementInside(p)) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s: enemy %u: position (%g, %g, %g) lies outside every "
							  "room; the enemy is left out\n",
				path.c_str(), record.index, static_cast<double>(p.x), static_cast<double>(p.y),
				static_cast<double>(p.z));
			leftOut.Add(record.index);
			continue;
		}
		if (record.triggerMod >= 0 && static_cast<uint32_t>(record.triggerMod) >= mods) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s: enemy %u: trigger mod %d is not one of the level's "
							  "%u; it goes without one\n",
				path.c_str(), record.index, record.triggerMod, mods);
			record.triggerMod = -1;
		}
		if (pickupsKnown && record.pickup >= 0 && !zoxMorvaneGame::GetPickupInfo(record.pickup)) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s: enemy %u: pickup %d has no pickup definition; it "
							  "drops none\n",
				path.c_str(), record.index, record.pickup);
			record.pickup = -1;
		}
		kept.Add(record);
	}
	for (enemyFileRecord_s& record : kept) {
		for (uint32_t gone : leftOut) {
			if (record.leader >= 0 && static_cast<uint32_t>(record.leader) == gone) {
				zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s: enemy %u: leader %d was left out; it goes "
								  "without one\n",
					path.c_str(), record.index, record.leader);
				record.leader = -1;
			}
		}
	}
	records = std::move(kept);
}

void zoxMorvaneLevel::EnableEnemy(unsigned index) {
	if (s_enemyImports.enable) {
		s_enemyImports.enable(index);
	}
}

void zoxMorvaneLevel::SetEnemyAnimSeq(unsigned index, unsigned sequence, float rate) {
	if (s_enemyImports.setAnimSeq) {
		s_enemyImports.setAnimSeq(index, sequence, rate);
	}
}
