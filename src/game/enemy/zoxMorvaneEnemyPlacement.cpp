// The level's enemies as the enemy file places them: made and spawned at the
// level's load, their leaders linked once all are there, and the level's two
// events that reach an enemy by its record number. The level lies below the
// enemies and calls these through its imports, filled here at start-up.
#include "core/zoxTaggedMemory.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/framework/zoxGameLocal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>
#include <vector>

namespace {

// The first enemy in the game's object list with that record number that
// is still in the level.
zoxMorvaneEnemy* FindPlacedEnemy(unsigned index) {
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

void SpawnPlacements(const zoxArray<enemyFileRecord_s>& records) {
	// Each enemy spawns before the next record is made, as the file orders
	// them, so a leader later in the file does not exist at its follower's
	// spawn: leaders are linked once all are there. table[i] is record i's
	// enemy, none for a record left out.
	zoxArray<zoxRefCountPtr<zoxMorvaneEnemy>> table;
	const uint32_t slots = records.Length() ? records[records.Length() - 1].index + 1 : 0;
	for (uint32_t i = 0; i < slots; ++i) {
		table.Add(zoxRefCountPtr<zoxMorvaneEnemy>());
	}
	// Every enemy's own memory in one allocation from the system rather than
	// one each: a level's load makes hundreds. Each block is zero-filled just
	// before its enemy is built in it; blocks left unused are given back.
	const int32_t count = static_cast<int32_t>(records.Length());
	std::vector<size_t> sizes(records.Length(), zoxMorvaneEnemy::info.Size());
	std::vector<void*> blocks(records.Length(), nullptr);
	zoxTaggedMemory::MallocRun(sizes.data(), count, blocks.data(), hb_object, __FILE__, __LINE__);
	size_t made = 0;
	for (const enemyFileRecord_s& record : records) {
		// Making an enemy reads its models: a program asked to end stops
		// here rather than after every one (the level is not played then).
		if (zoxPlatformApp::IsEndRequested()) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - the program is ending; enemies %u on are not made\n",
				record.index);
			break;
		}
		void* memory = blocks[made];
		blocks[made++] = nullptr;
		std::memset(memory, 0, sizes[0]);
		zoxRefCountPtr<zoxMorvaneEnemy> enemy(static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::CreateIn(memory)));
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
	for (; made < blocks.size(); ++made) {
		zoxFree(blocks[made]);
	}
	for (const enemyFileRecord_s& record : records) {
		if (record.leader >= 0 && table[record.index].IsValid()) {
			table[record.index]->m_pLeader = table[static_cast<uint32_t>(record.leader)];
		}
	}
}

void EnablePlaced(unsigned index) {
	if (zoxMorvaneEnemy* enemy = FindPlacedEnemy(index)) {
		enemy->Enable();
	}
}

void SetPlacedAnimSeq(unsigned index, unsigned sequence, float rate) {
	zoxMorvaneEnemy* enemy = FindPlacedEnemy(index);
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

} // namespace

void zoxMorvaneEnemy::RegisterWithLevel() {
	zoxMorvaneLevel::s_enemyImports.spawn = &SpawnPlacements;
	zoxMorvaneLevel::s_enemyImports.enable = &EnablePlaced;
	zoxMorvaneLevel::s_enemyImports.setAnimSeq = &SetPlacedAnimSeq;
	// The AI row exists from the start, so the statistics list it at once.
	AITimer();
}
