#pragma once
/*
  zoxMorvaneGame: the game module's global functions that many parts call:
  axis conversion of the data files, the difficulty tables, music tracks,
  shockwave damage, messages at the top of a player's HUD, kill messages,
  the checks that pick a player start, the players' simulation in network
  games, team names and colours, the bounty and skin achievements and rich
  presence; and the way to the level, the demo service, the profile and the
  definition lookups. Only constant tables, no state of its own.

  Start checks: a multiplayer start is taken only when IsStartPosVacant,
  IsStartPosVacantVisibleGroup, CheckForMines and CheckForGravwells are all
  false (each answers true when something is in the way).

  Threads: game thread (the matrix is built once, thread-safe).
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"

#include <cstddef>
#include <cstdint>

class zoxDict;
class zoxGameObject;
class zoxMatrix;
class zoxMorvaneDemo;
class zoxMorvaneLevel;
class zoxMorvaneProfile;
class zoxPlayer;
class zoxVec3;
struct mapInfo_t;
struct playerSkinInfo_s;
struct splashInfo_s;

class zoxMorvaneGame {
public:
	static constexpr int32_t MAX_TEAMS = 4;
	static constexpr float START_CLEARANCE = 1536.0f;
	// Shockwaves reach this much beyond their radius.
	static constexpr float SHOCKWAVE_REACH = 75.0f;
	// Damage in data units to the game's damage units (71/60 in single precision).
	static constexpr float DAMAGE_SCALE = 1.1833333f;
	static constexpr int32_t TOP_MESSAGE_TIME = 300;

	static const float fDifficultyTab[4];
	static const float fDamageModifierTab[4];
	static const float fHealthModifierTab[4];
	static const char* const teamNames[MAX_TEAMS];
	static const zoxColor g_cTeamColors[MAX_TEAMS];

	// The loaded level; the level is made and dropped through this.
	static zoxMorvaneLevel*& GetLevel();
	static zoxMorvaneDemo* Demo();
	static zoxMorvaneProfile* Profile();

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

	static void AddTopMessage(zoxPlayer* player, const char* key, const zoxColor& colour, int time);
	static void AddTopMessage(zoxPlayer* player, int message, const zoxColor& colour, int time);
	static void AddTopMessage(int player, const char* key, const zoxColor& colour, int time);
	static void AddTopMessage(int player, int message, const zoxColor& colour, int time);
	static void AddTopMessage(const char* key, const zoxColor& colour, int time);
	static void AddTopMessage(int message, const zoxColor& colour, int time);
	static void AddObituary(zoxPlayer* killer, zoxPlayer* victim);

	static bool IsStartPosVacantVisibleGroup(zoxPlayer* player, size_t start);
	static bool IsStartPosVacant(zoxPlayer* player, size_t start);
	static bool CheckForMines(zoxVec3& point);
	static bool CheckForGravwells(zoxVec3& point);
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
	static bool NearestFiltering();

	// Definition lookups (null or nothing without a match).
	static splashInfo_s* GetSplashInfo(const char* name);
	static playerSkinInfo_s* GetPlayerSkin(const char* name);
	static void GetPlayerSkinList(zoxArray<zoxStr>& out);
	static void GetPrimaryWeaponNames(zoxArray<zoxStr>& out);
	static void GetSecondaryWeaponNames(zoxArray<zoxStr>& out);
	static void GetMultiPlayerLevelList(zoxArray<mapInfo_t*>& out);

	// Warns and sets the social manager's achievements-disabled flag, once.
	static void DisableAchievements();
	// Game mode 0, one local player, the level "levels/<name>/<name>" pending
	// and a level change requested.
	static void StartSinglePlayerLevel(const char* levelName);
	static void StartLevel(const char* levelName, int32_t gameMode, int32_t localPlayers);
};

// The path of the level that the change-level state loads ("levels/%s/%s").
extern zoxStr g_strPendingLevel;
