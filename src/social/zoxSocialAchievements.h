#pragma once
/*
  zoxSocialAchievements: achievements and statistics of the signed-in users,
  reached through zoxSocial::cAchievements, which is never null: until an
  online service exists it holds a stand-in that keeps nothing
  (zoxSocialAchievementsNull). Init runs once at the end of the game's
  initialisation.

  Threads: game thread (Init on the main thread at start-up).
*/
#include <cstdint>

class zoxSocialAchievements {
public:
	virtual ~zoxSocialAchievements() = default;

	virtual void Init() = 0;
	// The service is going away: nothing is stored after this.
	virtual void Shutdown() {}
	virtual void Unlock(const char* name) = 0;
	virtual bool IsUnlocked(const char* name) = 0;
	// add: the value is added to the statistic; otherwise it replaces it.
	virtual void SetStat(int32_t user, const char* name, int64_t value, bool add) = 0;
};

namespace zoxSocial {
extern zoxSocialAchievements* cAchievements;
}
