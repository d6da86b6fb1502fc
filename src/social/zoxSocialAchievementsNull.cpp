// Stands in for achievements until an online service exists: nothing is
// unlocked or counted.
#include "social/zoxSocialAchievements.h"

namespace {

class zoxSocialAchievementsNull final : public zoxSocialAchievements {
public:
	constexpr zoxSocialAchievementsNull() = default;

	void Init() override {}
	void Unlock(const char*) override {}
	bool IsUnlocked(const char*) override { return false; }
	void SetStat(int32_t, const char*, int64_t, bool) override {}
};

constinit zoxSocialAchievementsNull g_cAchievementsNull;

}

zoxSocialAchievements* zoxSocial::cAchievements = &g_cAchievementsNull;
