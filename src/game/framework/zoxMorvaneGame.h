#pragma once
/*
  zoxMorvaneGame: the game module's static services, the one place game code
  reaches module-wide state and the definition tables from:
  - NearestFiltering: the copy of `r_nearestFiltering` the module's
    start-up object hands over, as the listeners of "OnFilterChange" left it;
  - GetLevel: the session's slot of the loaded level (empty when none);
  - SFX: the sound shaders and their player;
  - the services of the folders above the framework: SFX, BikeComp,
    IncomingBeep, GetLensFlare, SpawnLaser, GetBGObjectType,
    ShockwaveDamage and the top messages are defined in the folder that
    holds the service (each declaration names it);
  - the definition lookups: each answers a record that stays at its address
    for the whole run, or null when the table has no such entry. They print
    nothing; the caller decides what a missing entry means;
  - the helpers many parts call: axis conversion of the data files, the
    difficulty tables, music tracks, shockwave damage, messages at the top
    of a player's HUD, kill messages, the checks that pick a player start,
    the players' simulation in network games, team names and colours, the
    bounty and skin achievements and rich presence, and the demo service.
    Besides the constant tables they keep only the copy of
    `r_nearestFiltering`; the level and what else changes with a game are
    the session's (zoxGame::Session).

  Start checks: a multiplayer start is taken only when IsStartPosVacant,
  IsStartPosVacantVisibleGroup, CheckForMines and CheckForGravwells are all
  false (each answers true when something is in the way).

  Threads: game thread, and menu code on the main thread while the game
  thread is idle.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxUniquePtr.h"
#include "game/framework/zoxGameSession.h"
#include "math/zoxColor.h"

#include <cstddef>
#include <cstdint>

class zoxActor;
class zoxBikeComputerDefinition;
class zoxEnemyInfoDefinition;
class zoxIndexedDefManager;
class zoxDict;
class zoxGameObject;
class zoxMapInfoDefinition;
class zoxMatrix;
class zoxMorvaneBikeComp;
class zoxMorvaneBGObjectTypeBase;
class zoxMorvaneDemo;
class zoxMorvaneAutomap;
class zoxMorvaneIncomingBeep;
class zoxParticle;
struct sprite_s;
struct zoxMorvaneLaser;
class zoxMorvaneLevel;
class zoxMorvaneLensFlare;
class zoxParticle;
class zoxMorvaneSFX;
class zoxPickupInfoDefinition;
class zoxPlayer;
class zoxQuat;
class zoxVec3;
struct animSeq_s;
struct collisionResult_s;
class zoxMorvaneObject;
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

	static constexpr int32_t MAX_TEAMS = 4;
	static constexpr float START_CLEARANCE = 1536.0f;
	// Shockwaves reach this much beyond their radius.
	static constexpr float SHOCKWAVE_REACH = 75.0f;
	// Damage in data units to the game's damage units (71/60 in single precision).
	static constexpr float DAMAGE_SCALE = 1.1833333f;
	static constexpr int32_t TOP_MESSAGE_TIME = 300;
	// The level objects a save restores by slot (lights, water, spot
	// effects): a damaged save could name any slot; no level file holds this many.
	static constexpr uint32_t MAX_RESTORED_SLOT = 65536;

	static const float fDifficultyTab[4];
	static const float fDamageModifierTab[4];
	static const float fHealthModifierTab[4];
	static const char* const teamNames[MAX_TEAMS];
	static const zoxColor g_cTeamColors[MAX_TEAMS];

	static bool NearestFiltering() { return s_nearestFiltering; }
	// The filter setting's callback, once the listeners had their say.
	static void SetNearestFiltering(bool nearest) { s_nearestFiltering = nearest; }
	// The session's level slot (gameSession_s::level).
	static levelSlot_t& GetLevel() { return zoxGame::Session().level; }
	// The loaded level, null when none.
	static zoxMorvaneLevel* CurrentLevel() { return GetLevel().Get(); }
	// The lens-flare definition of that path, or null (zoxMorvaneLensFlare.h).
	static zoxMorvaneLensFlare* GetLensFlare(const zoxStr& name);
	// The sound shaders and their player (zoxMorvaneSFXLocal.h).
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
	// The scenery kinds' readers (zoxMorvaneBGObjectKinds.cpp): the six
	// kinds fill the registry on its first use;
	// Register appends another reader.
	// Get answers the first reader of the kind, null outside 0..5 or none.
	static void RegisterBGObjectType(zoxMorvaneBGObjectTypeBase* type);
	static zoxMorvaneBGObjectTypeBase* GetBGObjectType(int kind);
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

	static zoxMorvaneDemo* Demo();
	// The automap (zoxMorvaneAutomap.h).
	static zoxMorvaneAutomap* Automap();

	// The incoming-missile warning (zoxMorvaneIncomingBeepLocal.h).
	static zoxMorvaneIncomingBeep* IncomingBeep();
	// Laser beams (zoxMorvaneLaserManagerLocal.h): a beam from the object's
	// muzzle along its forward axis for as long as the particle and the
	// object live; null without any of the three.
	static zoxMorvaneLaser* SpawnLaser(zoxMorvaneObject* object, zoxParticle* particle, const sprite_s* sprite);

	// Particle shortcuts: each spawns one particle definition of the loaded
	// list, by its fixed index, through the particle service
	// (zoxParticleManager.h), at the point, owned by the actor, in the group,
	// at rest, tinted.
	static void CreateMushroomExplosion(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateVaporTrail(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateEnemyTrail(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateBurning(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateBigExplosion(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateSteam(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateGravitySparks(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateCommonSparks(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateShrapnel(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);
	static void CreateElectricBeams(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
		const zoxColor& colour, uint16_t group);

	static const zoxMatrix& ConvertToZoxMatrix();
	static void ConvertHalfSizeToZox(zoxVec3& halfSize);

	static int GetDifficulty();
	static float GetDifficultyScale();
	static float GetEnemyDamageModifier();
	static float GetEnemyHealthScaleModifier();

	static void PlayMusicTrack(unsigned track);
	static void PlayMusicTrackHash(const zoxStr& name);
	// The file of the listing that each picks; empty when none.
	static zoxStr FindMusicTrack(const zoxArray<zoxStr>& files, unsigned track);
	static zoxStr FindMusicTrackHash(const zoxArray<zoxStr>& files, const zoxStr& name);

	struct shockwaveHit_s {
		float damage;
		// Added to the object's speed along the direction from the point.
		float push;
	};
	// What a shockwave does at a distance from its centre; reach is
	// radius + SHOCKWAVE_REACH. The damage is in data units (not yet scaled).
	static shockwaveHit_s ShockwaveAt(float distance, float reach, float damage, bool bike, bool flatPush);
	static void ShockwaveDamage(const zoxVec3& point, float radius, zoxGameObject* source, float damage, unsigned group,
		unsigned char unused, bool ignoreSource, bool flatPush);

	// Movement against the level (zoxMorvaneCollision.h, game thread). MoveObject
	// shortens the object's move at the nearest contact and turns its velocity
	// into a slide; true when the object does not move or a contact shortened
	// the move. It never changes the object's position.
	static bool MoveObject(collisionResult_s& result, zoxMorvaneObject* object, float radius, float pushFactor,
		bool collideWithActors);
	// The group reached moving from..to out of group through one portal (the
	// first that qualifies, in file order).
	static uint16_t MoveGroup(const zoxVec3& from, const zoxVec3& to, uint16_t group);
	// The hit point and the object lie in connected groups.
	static bool ValidGroupCollision(const zoxVec3& start, uint32_t startGroup, const zoxVec3& hitPoint,
		const zoxVec3& objectPosition, uint32_t objectGroup);

	// Messages, kill messages, start checks, the network players' ticks and
	// shockwaves walk the players (game/player/zoxMorvaneGamePlayers.cpp).
	static void AddTopMessage(zoxPlayer* player, const char* key, const zoxColor& colour, int time);
	static void AddTopMessage(zoxPlayer* player, int message, const zoxColor& colour, int time);
	static void AddTopMessage(int player, const char* key, const zoxColor& colour, int time);
	static void AddTopMessage(int player, int message, const zoxColor& colour, int time);
	static void AddTopMessage(const char* key, const zoxColor& colour, int time);
	static void AddTopMessage(int message, const zoxColor& colour, int time);
	static void AddObituary(zoxPlayer* killer, zoxPlayer* victim);

	static bool IsStartPosVacantVisibleGroup(zoxPlayer* player, size_t start);
	static bool IsStartPosVacant(zoxPlayer* player, size_t start);
	// True when a live mine (a particle) lies within MINE_CLEAR_RANGE of
	// the point.
	static bool CheckForMines(zoxVec3& point);
	static bool CheckForGravwells(zoxVec3& point);
	static constexpr float MINE_CLEAR_RANGE = 1536.0f;
	// Each tick: a player of this machine (or every player off the server)
	// ticks once, bike too in a network game; on the server a remote player
	// replays up to three of its queued commands instead, one tick each.
	static void RunNetworkPlayers();

	static const char* GetTeamName(int team);
	static const zoxColor& GetTeamColor(int team);

	static void UnlockBountyAchievement(unsigned enemyType);
	// The achievement of the enemy type, null for a type without one.
	static const char* BountyAchievement(unsigned enemyType);
	static void CheckAllSkinsUnlocked();
	// Fills presence as published; SetPresence raises it.
	static void BuildPresence(zoxDict& presence);
	static void SetPresence();

	// Warns and sets the social manager's achievements-disabled flag, once.
	static void DisableAchievements();
	// A level a console command started, as it starts: a single-player game
	// (mode 0) on a campaign level the profile has not unlocked walks round
	// the campaign's locks, and counts as a cheat; the player is told why.
	// Any other level change is a plain way to play.
	static void JudgeLevelCommand(const char* command, const char* levelName, int32_t gameMode);
	// Game mode 0, one local player, the level "levels/<name>/<name>" pending
	// and a level change requested.
	static void StartSinglePlayerLevel(const char* levelName);
	static void StartLevel(const char* levelName, int32_t gameMode, int32_t localPlayers);

private:
	static inline bool s_nearestFiltering = false;
};

