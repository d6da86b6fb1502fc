#pragma once
/*
  zoxMorvaneGame: the game module's static services, the one place game code
  reaches module-wide state and the definition tables from:
  - NearestFiltering: the module's copy of `r_nearestFiltering`, as the
    listeners of "OnFilterChange" left it;
  - GetLevel: the pointer of the loaded level (empty when none);
  - SFX: the sound shaders and their player;
  - the definition lookups: each answers a record that stays at its address
    for the whole run, or null when the table has no such entry. They print
    nothing; the caller decides what a missing entry means.

  Threads: game thread, and menu code on the main thread while the game
  thread is idle.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxUniquePtr.h"

#include <cstdint>

class zoxBikeComputerDefinition;
class zoxEnemyInfoDefinition;
class zoxIndexedDefManager;
class zoxMapInfoDefinition;
class zoxMorvaneBikeComp;
class zoxMorvaneLevel;
class zoxMorvaneSFX;
class zoxPickupInfoDefinition;
class zoxStr;
struct animSeq_s;
struct bikeCompInfo_s;
struct bikeMod_t;
struct doorSfxType_s;
struct enemyGunInfo_s;
struct enemyInfo_s;
struct firePosition_s;
struct mapInfo_t;
struct pickupInfo_s;
struct playerSkinInfo_s;
struct primaryAmmoInfo_s;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;
struct splashInfo_s;
struct spotFXInfo_s;

class zoxMorvaneGame {
public:
	// What a rider says; the game's sound ids 149..157 stand for these.
	enum bikerSpeechFX_e {
		BIKER_SPEECH_GP = 0,
		BIKER_SPEECH_VP,
		BIKER_SPEECH_LP,
		BIKER_SPEECH_BW,
		BIKER_SPEECH_LE,
		BIKER_SPEECH_TAUNT,
		BIKER_SPEECH_PN,
		BIKER_SPEECH_DEATH,  // cuts in over any line
		BIKER_SPEECH_EX,
		BIKER_SPEECH_COUNT
	};

	static bool NearestFiltering();
	static zoxUniquePtr<zoxMorvaneLevel>& GetLevel();
	static zoxMorvaneSFX& SFX();
	// The bike computer's announcer (zoxMorvaneBikeComp.h).
	static zoxMorvaneBikeComp& BikeComp();

	// The enemy kind of that number (the level's enemy type), or null.
	static const enemyInfo_s* GetEnemyInfo(int32_t type);
	// The whole enemy table, for walks over every kind.
	static zoxEnemyInfoDefinition* GetEnemyInfoDefs();

	// Weapons (zoxWeaponDefinitions.h). Searches walk the table in bucket
	// order; a negative id finds nothing.
	static primaryWeaponInfo_s* GetPrimaryWeapon(const char* name);
	static primaryAmmoInfo_s* GetPrimaryAmmo(const char* name);
	static void GetPrimaryAmmoInfo(zoxArray<primaryAmmoInfo_s*>& out);
	static primaryWeaponInfo_s* GetDefaultPrimaryWeapon();
	static void GetPrimaryWeaponNames(zoxArray<zoxStr>& out);
	static primaryWeaponInfo_s* FindPrimaryWeaponFromID(int32_t id);
	static primaryWeaponInfo_s* GetPrimaryWeaponFromSlot(signed char slot);
	// The highest slot used plus one; 1 when no weapon has a slot.
	static signed char GetTotalPrimaryWeaponSlots();
	static secondaryWeaponInfo_s* GetSecondaryWeapon(const char* name);
	static secondaryWeaponInfo_s* GetDefaultSecondaryWeapon();
	static void GetSecondaryWeaponNames(zoxArray<zoxStr>& out);
	static secondaryWeaponInfo_s* FindSecondaryWeaponFromID(int32_t id);
	static secondaryWeaponInfo_s* GetSecondaryWeaponFromSlot(signed char slot);
	static signed char GetTotalSecondaryWeaponSlots();
	// Finds the gun's weapons by name on its first lookup.
	static enemyGunInfo_s* GetEnemyGun(const char* name);
	static zoxStaticArray<firePosition_s, 16>* GetFirePosition(const char* name);

	// Pickups, spot effects, door sounds, splash demos (zoxPickupDefinitions.h).
	static pickupInfo_s* GetPickupInfo(int32_t number);
	static zoxPickupInfoDefinition* GetPickupInfoHashMap();
	static pickupInfo_s* GetPickupInfoZoxClassName(const zoxStr& className);
	// The first weapon pickup any of whose blocks gives that weapon.
	static pickupInfo_s* GetPickupInfoFromPrimaryDef(const zoxStr& weapon);
	static pickupInfo_s* GetPickupInfoFromSecondaryDef(const zoxStr& weapon);
	static spotFXInfo_s* GetSpotFXInfo(int32_t number);
	static doorSfxType_s* GetDoorSfx(int32_t number);
	static splashInfo_s* GetSplashInfo(const char* name);

	// Levels (zoxMapInfoDefinition.h): single player from 0, multiplayer from
	// 200, one map; names compare ignoring case.
	static zoxMapInfoDefinition* GetSPMapDefs();
	static zoxIndexedDefManager* GetMPMapDefs();
	static mapInfo_t* GetSinglePlayerLevelInfo(int32_t number);
	static mapInfo_t* GetMultiPlayerLevelInfo(int32_t number);
	static mapInfo_t* GetSinglePlayerLevelInfo(const char* name);
	static mapInfo_t* GetMultiPlayerLevelInfo(const char* name);
	static mapInfo_t* GetLevelInfo(const char* name);
	static void GetSinglePlayerLevelList(zoxArray<mapInfo_t*>& out);
	static void GetMultiPlayerLevelList(zoxArray<mapInfo_t*>& out);

	// Skins, bike handling, announcer voices, animation sequences
	// (zoxBikeDefinitions.h).
	static bikeMod_t* GetBikeMod(const char* name);
	// Finds the skin's handling models by name on its first lookup.
	static playerSkinInfo_s* GetPlayerSkin(const char* name);
	static void GetPlayerSkinList(zoxArray<zoxStr>& out);
	static bikeCompInfo_s* GetBikeComputerInfo(const char* name);
	static bikeCompInfo_s* GetBikeComputerInfoForPrefix(const char* prefix);
	static zoxBikeComputerDefinition* GetBikeComputerDefs();
	static zoxStaticArray<animSeq_s, 16>* GetAnimSeqs(const char* name);
};
