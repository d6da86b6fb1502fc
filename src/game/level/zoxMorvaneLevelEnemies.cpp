// The level's enemies: the enemy file's placements made into enemies at
// load, their leaders linked once all are there, and the two events of the
// level's logic that reach an enemy by its record number.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneEnemyFile.h"
#include "platform/zoxPlatformApp.h"

namespace {

// The first enemy in the game's object list with that record number that
// is still in the level.
zoxMorvaneEnemy* FindEnemy(unsigned index) {
	if (!zoxGame::cLocal) {
		return nullptr;
	}
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object->InstanceOf(&zoxMorvaneEnemy::info)) {
			continue;
		}
		auto* enemy = static_cast<zoxMorvaneEnemy*>(object);
		if (enemy->m_levelInfo.index == index && !enemy->RemoveRequested()) {
			return enemy;
		}
	}
	return nullptr;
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
			warning.why == ENEMYREFUSED_LEADER_DROPPED || warning.why == ENEMYREFUSED_MISSING_RECORDS
				? ""
				: "; the enemy is left out");
	}
	// Each enemy spawns before the next record is made, as the file orders
	// them, so a leader later in the file does not exist at its follower's
	// spawn: leaders are linked once all are there. table[i] is record i's
	// enemy, none for a record left out.
	zoxArray<zoxRefCountPtr<zoxMorvaneEnemy>> table;
	const uint32_t slots = records.Length() ? records[records.Length() - 1].index + 1 : 0;
	for (uint32_t i = 0; i < slots; ++i) {
		table.Add(zoxRefCountPtr<zoxMorvaneEnemy>());
	}
	for (const enemyFileRecord_s& record : records) {
		zoxRefCountPtr<zoxMorvaneEnemy> enemy(static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create()));
		enemyLevelInfo_s& info = enemy->m_levelInfo;
		info.group = record.group;
		info.type = record.type;
		info.generateType = record.generateType;
		info.position = record.position;
		info.direction = record.direction;
		info.up = record.up;
		info.triggerMod = record.triggerMod;
		info.nodeMask = record.nodeMask;
		info.pickup = record.pickup;
		info.leader = record.leader;
		info.generateDelay = record.generateDelay;
		info.index = record.index;
		table[record.index] = enemy;
		enemy->Spawn();
	}
	for (const enemyFileRecord_s& record : records) {
		if (record.leader >= 0) {
			table[record.index]->m_pLeader = table[static_cast<uint32_t>(record.leader)];
		}
	}
	return true;
}

void zoxMorvaneLevel::EnableEnemy(unsigned index) {
	if (zoxMorvaneEnemy* enemy = FindEnemy(index)) {
		enemy->Enable();
	}
}

void zoxMorvaneLevel::SetEnemyAnimSeq(unsigned index, unsigned sequence, float rate) {
	zoxMorvaneEnemy* enemy = FindEnemy(index);
	if (!enemy) {
		return;
	}
	// SetAnimSeq starts only a sequence of the enemy's table; the rate
	// changes whatever runs.
	if (sequence <= 0x7fffffffu) {
		enemy->SetAnimSeq(static_cast<int32_t>(sequence));
	}
	enemy->m_fAnimRate = rate;
}
