#pragma once
/*
  zoxEnemyInfoDefinition: the enemy kinds. Every "Enemy <number>" block of
  the files under "defs/" describes the kind of that number (the enemy type
  a level's enemy file gives); its record (enemyInfo_s) holds the model, the
  AI brain and its tuning, guns and fire positions, movement limits, weapons,
  voice and gallery data. The enemy code keeps the record pointer; the
  gallery walks the whole table.

  Reading (see zoxDefinitionTable.h for the numbered-block rules): keys
  missing from a block take their defaults (below), strings keep their text,
  lists ("gun_1", "gun_2" ... to the first gap) append. The AI flags are
  rebuilt from each block: only the flag keys of the last block count. Seven
  times ("primaryFireRate", "secondaryFireRate" and the five "ai." times)
  are divided by 71/60 once per number, after all its blocks. Names in the
  record (weapons, guns, fire positions, particles, animations) are not
  looked up here; the enemy code does that when an enemy spawns. Once every
  table is read, CheckNames refuses the gun and animation-set names no
  definition has: each is named with its file and enemy, and emptied (no
  gun, no animation), which is what the enemy code makes of a name it does
  not find.

  Threads: see zoxDefinitionTable.h.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxDict;
class zoxIndexedDefManager;

// Behaviour switches of the AI brain, one bit per "ai.b..." key. Bit 4 and
// bits 29-31 are never set.
enum enemyAIFlags_e : uint32_t {
	ENEMY_AI_LEAVE_NETWORK = 1u << 0,
	ENEMY_AI_NO_FRIENDLY_FIRE = 1u << 1,
	ENEMY_AI_AVOID_PRIMARY = 1u << 2,
	ENEMY_AI_AVOID_SECONDARY = 1u << 3,
	ENEMY_AI_ANTICIPATE_MOVE = 1u << 5,
	ENEMY_AI_ATTACK_ON_SITE = 1u << 6,
	ENEMY_AI_ATTACK_PROVOKE = 1u << 7,
	ENEMY_AI_ATTACK_FIND = 1u << 8,
	ENEMY_AI_NETWORK_RANGE = 1u << 9,
	ENEMY_AI_WEAPON_KNOWLEDGE = 1u << 10,
	ENEMY_AI_CANNOT_PITCH = 1u << 11,
	ENEMY_AI_CANNOT_YAW = 1u << 12,
	ENEMY_AI_ATTACK_MINES = 1u << 13,
	ENEMY_AI_AVOID_MINES = 1u << 14,
	ENEMY_AI_DROP_MINES = 1u << 15,
	ENEMY_AI_RAW_MINES = 1u << 16,
	ENEMY_AI_RETREAT = 1u << 17,
	ENEMY_AI_DONT_STOP_AND_TURN = 1u << 18,
	ENEMY_AI_PRECISE_CONTROL = 1u << 19,
	ENEMY_AI_CLOAK = 1u << 20,
	ENEMY_AI_NO_BOB = 1u << 21,
	ENEMY_AI_NO_TURN = 1u << 22,
	ENEMY_AI_RANDOMIZE_SECONDARY_FIRE_POSITION = 1u << 23,
	ENEMY_AI_FIRE_WHEN_NOT_ANIMATING = 1u << 24,
	ENEMY_AI_ALWAYS_ANIMATING = 1u << 25,
	ENEMY_AI_NO_TRACK_BSP = 1u << 26,
	ENEMY_AI_NO_TRACK_BG_OBJECTS = 1u << 27,
	ENEMY_AI_CRAWL_FOLLOW_TARGET = 1u << 28,
};

// One enemy kind. A new record is all zero and empty; the comments give the
// key and, where it is not 0 or empty, the default a block without the key
// gets.
struct enemyInfo_s {
	zoxStr model;                      // "model": ".cob" componented, ".mx"/".mxa" MX
	bool bStealth = false;             // "bStealth"
	bool bComponentCollision = false;  // "bComponentCollision"
	zoxStr brainClass;                 // "brainClass": run-time class of the AI brain
	zoxStr initialMode;                // "initialMode": the brain's first behaviour mode
	zoxStr animSeqDefinition;          // "animSeqDefinition"
	zoxArray<zoxStr> gun;              // "gun_<i>": gun i uses element i, the last beyond the list
	zoxArray<zoxStr> gunPositionDef;   // "gunPositionDef_<i>": fire-position sets of the guns
	zoxStr firePositionDef;            // "firePositionDef"
	zoxStr altFirePositionDefLeft;     // "altFirePositionDefLeft"
	zoxStr altFirePositionDefRight;    // "altFirePositionDefRight"
	zoxStr deathExplosionParticle;     // "deathExplosionParticle"
	zoxArray<zoxVec3> gunAimPositions; // "gunAimPositions_<i>"
	float maxSpeedMove = 0.0f;         // "maxSpeed.move", default 1
	float accelerationMove = 0.0f;     // "acceleration.move", default 1
	float deaccelerationMove = 0.0f;   // "deacceleration.move", default 1
	float maxSpeedTurn = 0.0f;         // "maxSpeed.turn", default 1
	float accelerationTurn = 0.0f;     // "acceleration.turn", default 1
	float deaccelerationTurn = 0.0f;   // "deacceleration.turn", default 1
	float viewCone = 0.0f;             // "viewCone", degrees
	float minRange = 0.0f;             // "minRange"
	float maxRange = 0.0f;             // "maxRange"
	int32_t shield = 0;                // "shield", scaled by difficulty at spawn
	float moveRestrictClearTime = 0.0f; // "moveRestrictClearTime"
	float radius = 0.0f;               // "radius"
	float primaryFireRate = 0.0f;      // "primaryFireRate", divided by 71/60
	float secondaryFireRate = 0.0f;    // "secondaryFireRate", divided by 71/60
	int32_t powerLevel = 0;            // "powerLevel"
	zoxArray<int32_t> turretBaseComponent; // "turretBaseComponent_<i>"
	zoxArray<int32_t> turretGunComponent;  // "turretGunComponent_<i>"
	zoxStr primaryWeaponDef;           // "primaryWeaponDef"
	zoxStr secondaryWeaponDef;         // "secondaryWeaponDef"
	zoxStr altSecondaryWeaponDef;      // "altSecondaryWeaponDef"
	zoxStr voicePrefix;                // "voicePrefix": taunts; with it a boss bar is possible
	bool bVictoryVoice = false;        // "bVictoryVoice"
	int32_t statID = 0;                // "statID", default -1 (none)
	int32_t galleryID = 0;             // "galleryID", default -1 (none)
	float galleryScale = 0.0f;         // "galleryScale", default 1
	zoxStr displayName;                // "displayName": a "$" key
	bool bNoFreeze = false;            // "bNoFreeze"
	uint32_t aiFlags = 0;              // enemyAIFlags_e, from the "ai.b..." keys
	float aiAnticipateMove = 0.0f;     // "ai.anticipateMove"
	float aiNetworkRange = 0.0f;       // "ai.networkRange"
	float aiAvoidPrimary = 0.0f;       // "ai.avoidPrimary"
	float aiAvoidSecondary = 0.0f;     // "ai.avoidSecondary"
	float aiAvoidMines = 0.0f;         // "ai.avoidMines"
	float aiIdleTime = 0.0f;           // "ai.idleTime", divided by 71/60
	float aiScanTime = 0.0f;           // "ai.scanTime", divided by 71/60
	float aiThinkTime = 0.0f;          // "ai.thinkTime", divided by 71/60
	float aiThinkRange = 0.0f;         // "ai.thinkRange"
	float aiHearRange = 0.0f;          // "ai.hearRange"
	float aiBlindSearchTime = 0.0f;    // "ai.blindSearchTime", divided by 71/60
	float aiRetreatTime = 0.0f;        // "ai.retreatTime", divided by 71/60
	zoxStr file;                       // the file of its last block, for warnings
};

class zoxEnemyInfoDefinition {
public:
	// One "ai.b..." key and its bit, in reading order.
	struct aiFlagKey_s {
		const char* key;
		uint32_t bit;
	};
	static constexpr int32_t AI_FLAG_COUNT = 28;
	static const aiFlagKey_s aiFlagKeys[AI_FLAG_COUNT];

	zoxEnemyInfoDefinition();
	~zoxEnemyInfoDefinition() = default;
	zoxEnemyInfoDefinition(const zoxEnemyInfoDefinition&) = delete;
	zoxEnemyInfoDefinition& operator=(const zoxEnemyInfoDefinition&) = delete;

	// Reads every "Enemy" block of "defs/".
	void OnGameStart();
	// Fills the table from blocks already gathered.
	void Load(const zoxIndexedDefManager& manager);
	// After the guns and animation sets are read (the game's start runs it
	// after every table): RefuseUnknownNames over each enemy.
	void CheckNames();
	// Empties the gun and animation-set names of info that name nothing,
	// warning once for each; answers how many.
	static uint32_t RefuseUnknownNames(int32_t number, enemyInfo_s& info,
		const zoxTMap<enemyGunInfo_s, zoxStr, const char*>& guns,
		const zoxTMap<animSeqSet_t, zoxStr, const char*>& sequences);
	// The record of that number, or null.
	const enemyInfo_s* Find(int32_t type) const { return m_enemies.Find(type); }
	// Empties the table (tests that load their own blocks).
	void Clear() { m_enemies.Empty(); }

	// One block applied onto a record.
	static void ReadBlock(const zoxDict& block, enemyInfo_s& info);
	// The time conversions, once per number after its last block.
	static void ConvertTimes(enemyInfo_s& info);

	// Number -> record; walked in bucket order by callers of every record.
	zoxTMap<enemyInfo_s, int32_t> m_enemies;
};

extern zoxEnemyInfoDefinition g_cEnemyInfos;
