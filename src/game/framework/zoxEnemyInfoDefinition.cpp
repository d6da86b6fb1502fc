/*
 * Fills the enemy records from numbered definition blocks and hands them out by number. At game
 * start the blocks are gathered, and each number's blocks are applied in turn onto one record,
 * with the limits checked after every block and the time units converted once at the end. A later
 * pass over the finished table empties gun and animation-set names that their own tables don't
 * hold, so it has to run after those tables are filled. The limit check has to come before the
 * conversion, because its limits and defaults are in the files' units. Lookups go through the game
 * object and read the one global table.
 */
#include "game/framework/zoxEnemyInfoDefinition.h"

#include "core/zoxIndexedDefManager.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>

// Pairs each key with one bit; no bit occurs twice, so the order of the rows does not change the
// resulting mask. The array size is fixed by AI_FLAG_COUNT: with fewer rows than that, the rest
// would have a null key, which ReadBlock would pass to GetBool.
const zoxEnemyInfoDefinition::aiFlagKey_s zoxEnemyInfoDefinition::aiFlagKeys[AI_FLAG_COUNT] = {
	{"ai.bAttackOnSite", ENEMY_AI_ATTACK_ON_SITE},
	{"ai.bAttackProvoke", ENEMY_AI_ATTACK_PROVOKE},
	{"ai.bAttackFind", ENEMY_AI_ATTACK_FIND},
	{"ai.bAnticipateMove", ENEMY_AI_ANTICIPATE_MOVE},
	{"ai.bNetworkRange", ENEMY_AI_NETWORK_RANGE},
	{"ai.bLeaveNetwork", ENEMY_AI_LEAVE_NETWORK},
	{"ai.bNoFriendlyFire", ENEMY_AI_NO_FRIENDLY_FIRE},
	{"ai.bWeaponKnowledge", ENEMY_AI_WEAPON_KNOWLEDGE},
	{"ai.bAttackMines", ENEMY_AI_ATTACK_MINES},
	{"ai.bAvoidMines", ENEMY_AI_AVOID_MINES},
	{"ai.bAvoidPrimary", ENEMY_AI_AVOID_PRIMARY},
	{"ai.bAvoidSecondary", ENEMY_AI_AVOID_SECONDARY},
	{"ai.bRawMines", ENEMY_AI_RAW_MINES},
	{"ai.bRetreat", ENEMY_AI_RETREAT},
	{"ai.bCannotPitch", ENEMY_AI_CANNOT_PITCH},
	{"ai.bCannotYaw", ENEMY_AI_CANNOT_YAW},
	{"ai.bDontStopAndTurn", ENEMY_AI_DONT_STOP_AND_TURN},
	{"ai.bPreciseControl", ENEMY_AI_PRECISE_CONTROL},
	{"ai.bCloak", ENEMY_AI_CLOAK},
	{"ai.bNoBob", ENEMY_AI_NO_BOB},
	{"ai.bNoTurn", ENEMY_AI_NO_TURN},
	{"ai.bRandomizeSecondaryFirePosition", ENEMY_AI_RANDOMIZE_SECONDARY_FIRE_POSITION},
	{"ai.bDropMines", ENEMY_AI_DROP_MINES},
	{"ai.bFireWhenNotAnimating", ENEMY_AI_FIRE_WHEN_NOT_ANIMATING},
	{"ai.bAlwaysAnimating", ENEMY_AI_ALWAYS_ANIMATING},
	{"ai.bNoTrackBSP", ENEMY_AI_NO_TRACK_BSP},
	{"ai.bNoTrackBGObjects", ENEMY_AI_NO_TRACK_BG_OBJECTS},
	{"ai.bCrawlFollowTarget", ENEMY_AI_CRAWL_FOLLOW_TARGET},
};

namespace {

// What the enemy's movement, sight and aim compute with: a value that is no
// number, that is negative or that no level could use is refused, and the
// field keeps its default. Lengths and ranges are world units (a level lies
// within 40000 of the middle on each axis); times are the files' own units.
struct enemyValueRule_s {
	const char* key;
	// A pointer to member lets a single loop check every listed field, whichever record it is
	// given.
	float enemyInfo_s::*field;
	float lowest;
	float highest;
	// Has to equal the default ReadBlock gives the same key, so that a refused value and a missing
	// one end alike.
	float fallback;
};

// Wider than any level: with 80000 units on each axis the longest diagonal is about 138564.
constexpr float FARTHEST = 200000.0f;
constexpr float FASTEST = 100000.0f;
// Works out to 8640000, which a float holds exactly. It bounds times before ConvertTimes divides
// them.
constexpr float LONGEST = 86400.0f * 100.0f;

const enemyValueRule_s kEnemyValueRules[] = {
	{"maxSpeed.move", &enemyInfo_s::maxSpeedMove, 0.0f, FASTEST, 1.0f},
	{"acceleration.move", &enemyInfo_s::accelerationMove, 0.0f, FASTEST, 1.0f},
	{"deacceleration.move", &enemyInfo_s::deaccelerationMove, 0.0f, FASTEST, 1.0f},
	{"maxSpeed.turn", &enemyInfo_s::maxSpeedTurn, 0.0f, FASTEST, 1.0f},
	{"acceleration.turn", &enemyInfo_s::accelerationTurn, 0.0f, FASTEST, 1.0f},
	{"deacceleration.turn", &enemyInfo_s::deaccelerationTurn, 0.0f, FASTEST, 1.0f},
	{"viewCone", &enemyInfo_s::viewCone, 0.0f, 360.0f, 0.0f},
	{"minRange", &enemyInfo_s::minRange, 0.0f, FARTHEST, 0.0f},
	{"maxRange", &enemyInfo_s::maxRange, 0.0f, FARTHEST, 0.0f},
	{"radius", &enemyInfo_s::radius, 0.0f, FARTHEST, 0.0f},
	{"moveRestrictClearTime", &enemyInfo_s::moveRestrictClearTime, 0.0f, LONGEST, 0.0f},
	{"primaryFireRate", &enemyInfo_s::primaryFireRate, 0.0f, LONGEST, 0.0f},
	{"secondaryFireRate", &enemyInfo_s::secondaryFireRate, 0.0f, LONGEST, 0.0f},
	{"ai.networkRange", &enemyInfo_s::aiNetworkRange, 0.0f, FARTHEST, 0.0f},
	{"ai.idleTime", &enemyInfo_s::aiIdleTime, 0.0f, LONGEST, 0.0f},
	{"ai.scanTime", &enemyInfo_s::aiScanTime, 0.0f, LONGEST, 0.0f},
	{"ai.thinkTime", &enemyInfo_s::aiThinkTime, 0.0f, LONGEST, 0.0f},
	{"ai.thinkRange", &enemyInfo_s::aiThinkRange, 0.0f, FARTHEST, 0.0f},
	{"ai.hearRange", &enemyInfo_s::aiHearRange, 0.0f, FARTHEST, 0.0f},
	{"ai.blindSearchTime", &enemyInfo_s::aiBlindSearchTime, 0.0f, LONGEST, 0.0f},
	{"ai.retreatTime", &enemyInfo_s::aiRetreatTime, 0.0f, LONGEST, 0.0f},
};

// After each block: the values it gave that no enemy can run with go back
// to their defaults, each named with the file, the enemy and the value.
void RefuseWrongValues(const char* file, int32_t number, enemyInfo_s& info) {
	// Runs over the whole record, including fields whose key the block did not name; those hold
	// their defaults by now and pass.
	for (const enemyValueRule_s& rule : kEnemyValueRules) {
		float& value = info.*rule.field;
		// Both ends are allowed: a viewCone of 360 stays, 361 goes back to 0. NaN and the
		// infinities are refused whatever the limits.
		if (std::isfinite(value) && value >= rule.lowest && value <= rule.highest) {
			continue;
		}
		zoxPlatform::Warn("%s: Enemy %d: %s %g is not within %g to %g; the default %g is used\n", file, number,
			rule.key, static_cast<double>(value), static_cast<double>(rule.lowest),
			static_cast<double>(rule.highest), static_cast<double>(rule.fallback));
		value = rule.fallback;
	}
	// An integer can't be NaN or infinite, so only the sign is tested; 0 passes and there is no
	// upper limit.
	if (info.shield < 0) {
		zoxPlatform::Warn("%s: Enemy %d: shield %d is negative; the default 0 is used\n", file, number, info.shield);
		info.shield = 0;
	}
}

}

zoxEnemyInfoDefinition::zoxEnemyInfoDefinition() = default;

void zoxEnemyInfoDefinition::OnGameStart() {
	zoxIndexedDefManager manager;
	manager.LoadDefinitions("Enemy", zoxDefinitions::FOLDER);
	Load(manager);
}

// Kept apart from the gathering, so the table can also be filled from blocks that did not come
// from the definition folder.
void zoxEnemyInfoDefinition::Load(const zoxIndexedDefManager& manager) {
	for (const auto& node : manager.definitions) {
		// Taken once per number, before its blocks, so all of them build up the same record.
		enemyInfo_s& info = m_enemies.FindAdd(node.m_key);
		for (const indexedDefEntry_s& entry : node.m_value) {
			if (entry.dict.IsValid()) {
				ReadBlock(*entry.dict, info);
				// Checked per block, not once at the end: the next block overwrites the numbers,
				// and the warning could then no longer name the file that gave the wrong value.
				RefuseWrongValues(entry.file.c_str(), node.m_key, info);
				// Each block overwrites this, so the last one read remains for the warnings of
				// CheckNames.
				info.file = entry.file;
			}
		}
		// Outside the block loop, since the division must happen once on the final values.
		ConvertTimes(info);
	}
}

void zoxEnemyInfoDefinition::CheckNames() {
	// The records are not const here because refused names are emptied in place.
	for (auto& node : m_enemies) {
		RefuseUnknownNames(node.m_key, node.m_value, g_cEnemyGuns.m_guns, g_cAnimSeqs.m_sets);
	}
}

// Takes both tables as parameters rather than reading the globals, so it can be run against any
// pair of them. An unknown name that stands twice in the gun list is warned about and counted
// twice.
uint32_t zoxEnemyInfoDefinition::RefuseUnknownNames(int32_t number, enemyInfo_s& info,
	const zoxTMap<enemyGunInfo_s, zoxStr, const char*>& guns,
	const zoxTMap<animSeqSet_t, zoxStr, const char*>& sequences) {
	uint32_t refused = 0;
	for (uint32_t i = 0; i < info.gun.Length(); ++i) {
		zoxStr& gun = info.gun[i];
		// An empty name already means no gun, so it is passed over; a second run therefore does
		// not warn again about names emptied by the first.
		if (!gun.IsEmpty() && !guns.Find(gun.c_str())) {
			zoxPlatform::Warn("%s: Enemy %d: gun_%u names '%s', which no enemy gun has; the gun fires nothing\n",
				info.file.c_str(), number, i + 1, gun.c_str());
			// The element is emptied, not removed, because guns are matched to this list by
			// position. With guns A, X, B and X unknown, B must remain the third.
			gun = "";
			++refused;
		}
	}
	if (!info.animSeqDefinition.IsEmpty() && !sequences.Find(info.animSeqDefinition.c_str())) {
		zoxPlatform::Warn("%s: Enemy %d: animSeqDefinition names '%s', which no animation set has; the enemy does "
						  "not animate\n",
			info.file.c_str(), number, info.animSeqDefinition.c_str());
		info.animSeqDefinition = "";
		++refused;
	}
	return refused;
}

// Strings are read without a default, numbers and switches with one. If a first block gives model
// and shield 50 and a second gives only radius 5, the record ends with the first block's model,
// shield 0 and radius 5.
void zoxEnemyInfoDefinition::ReadBlock(const zoxDict& block, enemyInfo_s& info) {
	block.GetString("model", info.model);
	block.GetBool("bStealth", info.bStealth, false);
	block.GetBool("bComponentCollision", info.bComponentCollision, false);
	block.GetString("animSeqDefinition", info.animSeqDefinition);
	block.GetString("brainClass", info.brainClass);
	block.GetString("initialMode", info.initialMode);
	// Lists append across blocks: two blocks with two guns each leave four entries.
	block.GetStringList("gun", info.gun);
	block.GetStringList("gunPositionDef", info.gunPositionDef);
	block.GetString("firePositionDef", info.firePositionDef);
	block.GetString("altFirePositionDefLeft", info.altFirePositionDefLeft);
	block.GetString("altFirePositionDefRight", info.altFirePositionDefRight);
	block.GetString("deathExplosionParticle", info.deathExplosionParticle);
	block.GetVec3List("gunAimPositions", info.gunAimPositions);
	// The defaults from here on are repeated in kEnemyValueRules for the keys listed there; change
	// both together.
	block.GetFloat("maxSpeed.move", info.maxSpeedMove, 1.0f);
	block.GetFloat("acceleration.move", info.accelerationMove, 1.0f);
	block.GetFloat("deacceleration.move", info.deaccelerationMove, 1.0f);
	block.GetFloat("maxSpeed.turn", info.maxSpeedTurn, 1.0f);
	block.GetFloat("acceleration.turn", info.accelerationTurn, 1.0f);
	block.GetFloat("deacceleration.turn", info.deaccelerationTurn, 1.0f);
	block.GetFloat("viewCone", info.viewCone, 0.0f);
	block.GetFloat("minRange", info.minRange, 0.0f);
	block.GetFloat("maxRange", info.maxRange, 0.0f);
	block.GetInt("shield", info.shield, 0);
	block.GetFloat("moveRestrictClearTime", info.moveRestrictClearTime, 0.0f);
	block.GetFloat("radius", info.radius, 0.0f);
	block.GetFloat("primaryFireRate", info.primaryFireRate, 0.0f);
	block.GetFloat("secondaryFireRate", info.secondaryFireRate, 0.0f);
	block.GetInt("powerLevel", info.powerLevel, 0);
	block.GetInt32List("turretBaseComponent", info.turretBaseComponent);
	block.GetInt32List("turretGunComponent", info.turretGunComponent);
	block.GetString("primaryWeaponDef", info.primaryWeaponDef);
	block.GetString("secondaryWeaponDef", info.secondaryWeaponDef);
	block.GetString("altSecondaryWeaponDef", info.altSecondaryWeaponDef);
	block.GetString("voicePrefix", info.voicePrefix);
	block.GetBool("bVictoryVoice", info.bVictoryVoice, false);
	// -1 stands for none, so that 0 remains usable as a number.
	block.GetInt("statID", info.statID, -1);
	block.GetInt("galleryID", info.galleryID, -1);
	block.GetFloat("galleryScale", info.galleryScale, 1.0f);
	block.GetString("displayName", info.displayName);
	block.GetBool("bNoFreeze", info.bNoFreeze, false);

	// Only this block's flag keys count.
	info.aiFlags = 0;
	// With the mask cleared first, a bit set by an earlier block does not survive. A block that
	// turns on only ai.bLeaveNetwork and ai.bAvoidPrimary gives 1 | 4 = 5.
	for (const aiFlagKey_s& flag : aiFlagKeys) {
		bool on = false;
		// False for a missing key, which leaves its bit at 0.
		if (block.GetBool(flag.key, on, false)) {
			info.aiFlags = on ? (info.aiFlags | flag.bit) : (info.aiFlags & ~flag.bit);
		}
	}

	// A separate number from the switch "ai.bAnticipateMove"; reading one does not touch the
	// other.
	block.GetFloat("ai.anticipateMove", info.aiAnticipateMove, 0.0f);
	block.GetFloat("ai.networkRange", info.aiNetworkRange, 0.0f);
	block.GetFloat("ai.avoidPrimary", info.aiAvoidPrimary, 0.0f);
	block.GetFloat("ai.avoidSecondary", info.aiAvoidSecondary, 0.0f);
	block.GetFloat("ai.avoidMines", info.aiAvoidMines, 0.0f);
	block.GetFloat("ai.idleTime", info.aiIdleTime, 0.0f);
	block.GetFloat("ai.scanTime", info.aiScanTime, 0.0f);
	block.GetFloat("ai.thinkTime", info.aiThinkTime, 0.0f);
	block.GetFloat("ai.thinkRange", info.aiThinkRange, 0.0f);
	block.GetFloat("ai.hearRange", info.aiHearRange, 0.0f);
	block.GetFloat("ai.blindSearchTime", info.aiBlindSearchTime, 0.0f);
	block.GetFloat("ai.retreatTime", info.aiRetreatTime, 0.0f);
}

// Changes the record in place, so a second call on the same values would divide them again. A fire
// rate of 7.1 becomes about 6. moveRestrictClearTime is not converted and stays in the file's
// unit.
void zoxEnemyInfoDefinition::ConvertTimes(enemyInfo_s& info) {
	const float divisor = zoxDefinitions::TIME_DIVISOR;
	info.primaryFireRate /= divisor;
	info.secondaryFireRate /= divisor;
	info.aiIdleTime /= divisor;
	info.aiScanTime /= divisor;
	info.aiThinkTime /= divisor;
	info.aiBlindSearchTime /= divisor;
	info.aiRetreatTime /= divisor;
}

// Null when no record has that number, so callers have to test the result.
const enemyInfo_s* zoxMorvaneGame::GetEnemyInfo(int32_t type) {
	return g_cEnemyInfos.Find(type);
}

// Hands out the global table itself, for callers that walk all records; changes made through the
// pointer are seen by every later lookup.
zoxEnemyInfoDefinition* zoxMorvaneGame::GetEnemyInfoDefs() {
	return &g_cEnemyInfos;
}
