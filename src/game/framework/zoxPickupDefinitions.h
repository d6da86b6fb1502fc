#pragma once
/*
  Pickup, spot-effect, door-sound and splash-demo definitions:
  - zoxPickupInfoDefinition (g_cPickupInfo): "Pickup <number>" blocks of
    "defs/": the pickup kinds, created by class name. The table keeps its
    block manager, because the weapon-pickup searches ask every block of a
    number for its "weaponDef", not just the record. Loading sizes every
    player's pickup counters to the highest number + 1.
  - zoxMorvaneSpotFXInfoDefinition (g_cSpotFXInfos): "SpotFX <number>"
    blocks: effects attached to models and level spots.
  - zoxDoorSfxInfoDefinition (g_cDoorSfxInfo): "DoorSfx <number>" blocks:
    the eight sound shaders of a door's phases; a key v is kept as the path
    "sounds/shaders/" + v + ".zsnd", a phase a block does not name keeps its
    path.
  - zoxSplashInfoDefinition (g_cSplashDefs): "defs/splashInfo.txt", the
    attract-mode demos and their fixed cameras (rotation normalised).

  Threads: see zoxDefinitionTable.h.
*/
#include "core/zoxIndexedDefManager.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

struct pickupInfo_s {
	zoxStr model;                 // "model"
	zoxStr className;             // "class": run-time class of the pickup object
	int32_t number = 0;           // the block number
	bool bSpawnLight = false;     // "bSpawnLight"
	float lightRadius = 0.0f;     // "lightRadius"
	zoxColor lightColor;          // "lightColor" (red green blue)
	zoxStr message;               // "message": shown when taken
	zoxStr rejectMessage;         // "rejectMessage": shown when refused
	int32_t messageSfx = 0;       // "messageSfx", default -1
	int32_t triggerSfx = 0;       // "triggerSfx", default -1
	int32_t rejectSfx = 0;        // "rejectSfx", default -1
	int32_t generalSfx = 0;       // "generalSfx", default -1 (the default sound)
	zoxStr messageCompPrefix;     // "messageCompPrefix": announcer line when taken
	zoxStr rejectCompPrefix;      // "rejectCompPrefix": announcer line when refused
	bool bSpeech = false;         // "bSpeech", default true
	bool bShowTextAnyway = false; // "bShowTextAnyway"
	zoxStr weaponDef;             // "weaponDef": weapon given
	zoxStr ammoDef;               // "ammoDef": ammunition pool given
	int32_t giveAmount = 0;       // "giveAmount", default 1
	bool bFilterBounty = false;   // "bFilterBounty": bounty rule sets only
	bool bFilterFlag = false;     // "bFilterFlag": flag chase only
	zoxStr svCvar;                // "svCvar": not placed while that setting is false
	int32_t spawnIfHave = 0;      // "spawnIfHave", default -1
	bool bGeneralAmmo = false;    // "bGeneralAmmo": one of the drops of a player running low
	// Every block of this number, as the manager read them.
	const zoxArray<indexedDefEntry_s>* entries = nullptr;
};

struct spotFXInfo_s {
	zoxStr particle;                  // "particle"
	zoxStr afterBurnerFx;             // "afterBurnerFx"
	int32_t loopingSfx = -1;          // "loopingSfx"
	bool bDoneOnce = false;           // "bDoneOnce"
	bool bTickIfVisible = false;      // "bTickIfVisible"
	bool bTickAlways = false;         // "bTickAlways"
	bool bVisibleToAnyPlayer = false; // "bVisibleToAnyPlayer"
	bool bDoneOnceSFXOnly = false;    // "bDoneOnceSFXOnly"
	float loopSfxVolume = 1.0f;       // "loopSfxVolume"
	float loopSfxPitch = -1.0f;       // "loopSfxPitch": -1 keeps the sound's own pitch
	int32_t number = 0;
	bool bAfterBurner = false;        // "bAfterBurner"
};

struct doorSfxType_s {
	static constexpr int32_t PHASES = 8;
	// The keys, in phase order.
	static const char* const phaseKeys[PHASES];
	zoxStr phases[PHASES];
};

struct splashInfo_s {
	zoxStr name;
	zoxVec3 fixedPosition;      // "fixedPosition"
	zoxQuat fixedRotation;      // "fixedRotation" (x y z w), normalised
	zoxStr demoFile;            // "demoFile"
	zoxStr nextSplashDemo;      // "nextSplashDemo"
	bool bJumpToCredits = false; // "bJumpToCredits"
};

class zoxPickupInfoDefinition {
public:
	zoxPickupInfoDefinition();
	zoxPickupInfoDefinition(const zoxPickupInfoDefinition&) = delete;
	zoxPickupInfoDefinition& operator=(const zoxPickupInfoDefinition&) = delete;

	// Every player holds a counter per number up to the highest, so a
	// number above this is refused with a warning naming its file.
	static constexpr int32_t MAX_NUMBER = 4095;

	void OnGameStart();
	void Clear();

	zoxTMap<pickupInfo_s, int32_t> m_pickups;
	zoxIndexedDefManager m_manager;
	// Highest pickup number read; -1 while there is none.
	int32_t m_highestNumber = -1;
};

class zoxMorvaneSpotFXInfoDefinition {
public:
	zoxMorvaneSpotFXInfoDefinition();
	zoxMorvaneSpotFXInfoDefinition(const zoxMorvaneSpotFXInfoDefinition&) = delete;
	zoxMorvaneSpotFXInfoDefinition& operator=(const zoxMorvaneSpotFXInfoDefinition&) = delete;

	void OnGameStart();
	void Clear() { m_effects.Empty(); }

	zoxTMap<spotFXInfo_s, int32_t> m_effects;
};

class zoxDoorSfxInfoDefinition {
public:
	zoxDoorSfxInfoDefinition();
	zoxDoorSfxInfoDefinition(const zoxDoorSfxInfoDefinition&) = delete;
	zoxDoorSfxInfoDefinition& operator=(const zoxDoorSfxInfoDefinition&) = delete;

	void OnGameStart();
	void Clear();

	zoxTMap<doorSfxType_s, int32_t> m_doors;
	zoxIndexedDefManager m_manager;
};

class zoxSplashInfoDefinition {
public:
	zoxSplashInfoDefinition();
	zoxSplashInfoDefinition(const zoxSplashInfoDefinition&) = delete;
	zoxSplashInfoDefinition& operator=(const zoxSplashInfoDefinition&) = delete;

	void OnGameStart();
	void Clear() { m_splashes.Empty(); }

	zoxTMap<splashInfo_s, zoxStr, const char*> m_splashes;
};

extern zoxPickupInfoDefinition g_cPickupInfo;
extern zoxMorvaneSpotFXInfoDefinition g_cSpotFXInfos;
extern zoxDoorSfxInfoDefinition g_cDoorSfxInfo;
extern zoxSplashInfoDefinition g_cSplashDefs;
