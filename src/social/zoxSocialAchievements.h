#pragma once
/*
  zoxSocialAchievements: achievements and statistics of the signed-in user,
  reached through zoxSocial::cAchievements, which is never null. The game
  unlocks achievements and raises statistics by its own names
  ("ACH_ORBITALS", "EnemyKills"); the implementation maps them to the online
  service's keys (zoxSocialAchievementsGalaxy). Init runs once at the end of
  the game's initialisation.

  Threads: game thread (Init on the main thread at start-up); the service's
  callbacks on the main thread while the game thread is idle.
*/
#include <cstdint>

class zoxSocialAchievements {
public:
	virtual ~zoxSocialAchievements() = default;

	virtual void Init() = 0;
	// The service is going away: nothing is stored after this.
	virtual void Shutdown() {}
	// False when nothing may be unlocked now (cheats, a modded pack, no
	// achievements).
	virtual bool Unlock(const char* name) = 0;
	virtual bool Clear(const char* name) { return true; }
	// Unlocks once current reaches target.
	virtual bool SetProgress(const char* name, int32_t current, int32_t target) { return false; }
	// Unlocked, or asked for in this run and not yet confirmed.
	virtual bool IsUnlocked(const char* name) = 0;
	// The service's display name; the name itself when it is unknown; null
	// without achievements.
	virtual const char* GetTitle(const char* name) { return nullptr; }
	// add: the value is added to the statistic; otherwise it replaces it.
	// Statistics only rise.
	virtual bool SetStat(int32_t user, const char* name, int64_t value, bool add) = 0;
	virtual int64_t GetStat(int32_t user, const char* name, bool global) { return 0; }
	virtual bool HasGlobalStats() { return false; }
	virtual bool HasAchievements() { return false; }
};

namespace zoxSocial {
extern zoxSocialAchievements* cAchievements;
}
