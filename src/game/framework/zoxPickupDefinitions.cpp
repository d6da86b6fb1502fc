/*
 * Turns definition blocks into the pickup, spot-effect, door-sound and splash-demo records and
 * answers the game's lookups in them. Each OnGameStart loads its blocks and folds all blocks of
 * one number or name into a single record, and the getters at the end return pointers into those
 * tables, or null for an unknown key. Pickup records also point at the block lists held by their
 * manager, so records and manager have to be reloaded and cleared together. A reload finds and
 * updates existing records; only Clear removes them.
 */
#include "game/framework/zoxPickupDefinitions.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxDefinitionRanges.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxMorvanePlayers.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
#include <cstring>

// The position of a key here is the index of its path in phases, so the order must not change
// without changing the readers of phases too.
const char* const doorSfxType_s::phaseKeys[PHASES] = {
	"startOpening", "opening", "startOpen", "open", "startClosing", "closing", "startClosed", "closed",
};

namespace {

// Reads one block over the record. OnGameStart runs the blocks of a number through here in their
// stored order, so where two blocks give the same key the later value stands.
void ReadPickupBlock(const zoxDict& block, pickupInfo_s& info) {
	block.GetString("model", info.model);
	block.GetString("class", info.className);
	block.GetBool("bSpawnLight", info.bSpawnLight, false);
	block.GetFloat("lightRadius", info.lightRadius, 0.0f);
	block.GetColor("lightColor", info.lightColor);
	block.GetString("message", info.message);
	block.GetString("rejectMessage", info.rejectMessage);
	block.GetInt("messageSfx", info.messageSfx, -1);
	block.GetInt("triggerSfx", info.triggerSfx, -1);
	block.GetInt("rejectSfx", info.rejectSfx, -1);
	block.GetInt("generalSfx", info.generalSfx, -1);
	block.GetString("messageCompPrefix", info.messageCompPrefix);
	block.GetString("rejectCompPrefix", info.rejectCompPrefix);
	block.GetBool("bSpeech", info.bSpeech, true);
	block.GetBool("bShowTextAnyway", info.bShowTextAnyway, false);
	block.GetString("weaponDef", info.weaponDef);
	block.GetString("ammoDef", info.ammoDef);
	block.GetInt("giveAmount", info.giveAmount, 1);
	block.GetBool("bFilterBounty", info.bFilterBounty, false);
	block.GetBool("bFilterFlag", info.bFilterFlag, false);
	block.GetString("svCvar", info.svCvar);
	block.GetInt("spawnIfHave", info.spawnIfHave, -1);
	block.GetBool("bGeneralAmmo", info.bGeneralAmmo, false);
}

// The first pickup of the class, in bucket order, any of whose blocks
// gives the weapon.
pickupInfo_s* FindWeaponPickup(const char* className, const zoxStr& weapon) {
	for (auto& node : g_cPickupInfo.m_pickups) {
		pickupInfo_s& info = node.m_value;
		// Entries is null for a record left from an earlier load whose number no longer has
		// blocks; such a pickup is passed over.
		if (std::strcmp(info.className.c_str(), className) != 0 || !info.entries) {
			continue;
		}
		// The record keeps a single weaponDef, while several blocks of the number may each name
		// one, so the blocks themselves are asked. The comparison is exact, upper and lower case
		// included.
		for (const indexedDefEntry_s& entry : *info.entries) {
			zoxStr given;
			if (entry.dict.IsValid() && entry.dict->GetString("weaponDef", given) &&
				std::strcmp(given.c_str(), weapon.c_str()) == 0) {
				return &info;
			}
		}
	}
	return nullptr;
}

}

// ---------------------------------------------------------------------------
// Pickups

zoxPickupInfoDefinition::zoxPickupInfoDefinition() = default;

// The records go first, since their entries point into the manager's definitions emptied on the
// next line.
void zoxPickupInfoDefinition::Clear() {
	m_pickups.Empty();
	m_manager.definitions.Empty();
	m_highestNumber = -1;
}

void zoxPickupInfoDefinition::OnGameStart() {
	// Records of an earlier load must not keep pointers into blocks that go.
	for (auto& node : m_pickups) {
		// The record itself stays with its old values. If its number is not loaded again it can
		// still be found by number or class, but not by weapon.
		node.m_value.entries = nullptr;
	}
	m_manager.definitions.Empty();
	m_manager.LoadDefinitions("Pickup", zoxDefinitions::FOLDER);
	for (const auto& node : m_manager.definitions) {
		// 4095 is still accepted and 4096 is not. The warning is given once for each block, so
		// every file that uses the number is named.
		if (node.m_key > MAX_NUMBER) {
			for (const indexedDefEntry_s& entry : node.m_value) {
				zoxPlatform::Warn("%s: Pickup %i refused: number out of range (at most %i)\n", entry.file.c_str(),
					node.m_key, MAX_NUMBER);
			}
			continue;
		}
		pickupInfo_s& info = m_pickups.FindAdd(node.m_key);
		// Points into the manager's own map, not at a copy, so the definitions must stay untouched
		// until the next load or Clear.
		info.entries = &node.m_value;
		info.number = node.m_key;
		for (const indexedDefEntry_s& entry : node.m_value) {
			if (entry.dict.IsValid()) {
				ReadPickupBlock(*entry.dict, info);
			}
		}
		// The highest number only rises here; Clear alone sets it back to -1, so a reload with
		// fewer pickups does not shrink the counters.
		if (node.m_key > m_highestNumber) {
			m_highestNumber = node.m_key;
		}
	}
	// Without pickups or without a local game there are no counters to size. Otherwise a highest
	// number of 12 asks for 13 counters, 0 to 12.
	if (m_pickups.Count() == 0 || !zoxGame::cLocal) {
		return;
	}
	// A negative number is never counted: the counters start at 0.
	zoxMorvanePlayers::ResizePickupCounters(m_highestNumber + 1);
}

// ---------------------------------------------------------------------------
// Spot effects

zoxMorvaneSpotFXInfoDefinition::zoxMorvaneSpotFXInfoDefinition() = default;

void zoxMorvaneSpotFXInfoDefinition::OnGameStart() {
	// The records take their values out of the blocks and keep no pointer to them, so this manager
	// may end with the function.
	zoxIndexedDefManager manager;
	manager.LoadDefinitions("SpotFX", zoxDefinitions::FOLDER);
	for (const auto& node : manager.definitions) {
		spotFXInfo_s& info = m_effects.FindAdd(node.m_key);
		info.number = node.m_key;
		for (const indexedDefEntry_s& entry : node.m_value) {
			if (!entry.dict.IsValid()) {
				continue;
			}
			const zoxDict& block = *entry.dict;
			block.GetInt("loopingSfx", info.loopingSfx, -1);
			block.GetBool("bDoneOnce", info.bDoneOnce, false);
			block.GetBool("bDoneOnceSFXOnly", info.bDoneOnceSFXOnly, false);
			block.GetBool("bTickIfVisible", info.bTickIfVisible, false);
			block.GetBool("bTickAlways", info.bTickAlways, false);
			block.GetBool("bVisibleToAnyPlayer", info.bVisibleToAnyPlayer, false);
			block.GetBool("bAfterBurner", info.bAfterBurner, false);
			block.GetString("particle", info.particle);
			block.GetString("afterBurnerFx", info.afterBurnerFx);
			block.GetFloat("loopSfxVolume", info.loopSfxVolume, 1.0f);
			block.GetFloat("loopSfxPitch", info.loopSfxPitch, -1.0f);
		}
	}
}

// ---------------------------------------------------------------------------
// Door sounds

zoxDoorSfxInfoDefinition::zoxDoorSfxInfoDefinition() = default;

void zoxDoorSfxInfoDefinition::Clear() {
	m_doors.Empty();
	m_manager.definitions.Empty();
}

// Doors already in the table are kept and written over, phase by phase.
void zoxDoorSfxInfoDefinition::OnGameStart() {
	m_manager.definitions.Empty();
	m_manager.LoadDefinitions("DoorSfx", zoxDefinitions::FOLDER);
	for (const auto& node : m_manager.definitions) {
		doorSfxType_s& door = m_doors.FindAdd(node.m_key);
		for (const indexedDefEntry_s& entry : node.m_value) {
			if (!entry.dict.IsValid()) {
				continue;
			}
			for (int32_t phase = 0; phase < doorSfxType_s::PHASES; ++phase) {
				zoxStr shader;
				// Only a phase the block names is written, so a second block can replace one sound
				// and leave the other seven. The value "gate" becomes "sounds/shaders/gate.zsnd".
				if (entry.dict->GetString(doorSfxType_s::phaseKeys[phase], shader)) {
					door.phases[phase] = zoxStr("sounds/shaders/") + shader + ".zsnd";
				}
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Splash demos

zoxSplashInfoDefinition::zoxSplashInfoDefinition() = default;

// Blocks are keyed by name, so a second block of the same name writes into the record of the
// first.
void zoxSplashInfoDefinition::OnGameStart() {
	zoxDefinitions::ReadNamedBlocks("defs/splashInfo.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/splashInfo.txt", name, block);
		splashInfo_s& splash = m_splashes.FindAdd(name.c_str());
		splash.name = name;
		checked.GetVector("fixedPosition", splash.fixedPosition);
		checked.GetQuaternion("fixedRotation", splash.fixedRotation);
		block.GetString("demoFile", splash.demoFile);
		block.GetBool("bJumpToCredits", splash.bJumpToCredits, false);
		block.GetString("nextSplashDemo", splash.nextSplashDemo);
		zoxQuat& q = splash.fixedRotation;
		const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
		// Scales the rotation to length 1: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1). An
		// all-zero rotation is left as it is, because dividing by its length would give NaN.
		if (length != 0.0f) {
			q.x /= length;
			q.y /= length;
			q.z /= length;
			q.w /= length;
		}
	});
	// The chain of demos is checked once every block is read.
	if (developer.GetBool()) {
		// A block may name a demo defined further down, which is why this cannot be tested while
		// reading. An empty name means no next demo and is passed over; a missing one is reported
		// but the record stays unchanged.
		for (const auto& node : m_splashes) {
			const zoxStr& next = node.m_value.nextSplashDemo;
			if (!next.IsEmpty() && !m_splashes.Find(next.c_str())) {
				zoxPlatform::Warn("defs/splashInfo.txt: %s: nextSplashDemo names '%s', which no definition has\n",
					node.m_value.name.c_str(), next.c_str());
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Lookups

pickupInfo_s* zoxMorvaneGame::GetPickupInfo(int32_t number) {
	// The pointer leads into the table itself, so it must not be kept past a Clear.
	return g_cPickupInfo.m_pickups.Find(number);
}

zoxPickupInfoDefinition* zoxMorvaneGame::GetPickupInfoHashMap() {
	return &g_cPickupInfo;
}

// Several pickups may share a class; the first in bucket order is returned, which need not be the
// lowest number.
pickupInfo_s* zoxMorvaneGame::GetPickupInfoZoxClassName(const zoxStr& className) {
	for (auto& node : g_cPickupInfo.m_pickups) {
		if (std::strcmp(node.m_value.className.c_str(), className.c_str()) == 0) {
			return &node.m_value;
		}
	}
	return nullptr;
}

// The class name keeps this search to primary weapon pickups; the secondary search below differs
// in that name alone.
pickupInfo_s* zoxMorvaneGame::GetPickupInfoFromPrimaryDef(const zoxStr& weapon) {
	return FindWeaponPickup("zoxMorvanePrimaryWeaponPickup", weapon);
}

pickupInfo_s* zoxMorvaneGame::GetPickupInfoFromSecondaryDef(const zoxStr& weapon) {
	return FindWeaponPickup("zoxMorvaneSecondaryWeaponPickup", weapon);
}

spotFXInfo_s* zoxMorvaneGame::GetSpotFXInfo(int32_t number) {
	return g_cSpotFXInfos.m_effects.Find(number);
}

doorSfxType_s* zoxMorvaneGame::GetDoorSfx(int32_t number) {
	return g_cDoorSfxInfo.m_doors.Find(number);
}

// A null name is answered here, before it can reach the string-keyed table.
splashInfo_s* zoxMorvaneGame::GetSplashInfo(const char* name) {
	return name ? g_cSplashDefs.m_splashes.Find(name) : nullptr;
}
