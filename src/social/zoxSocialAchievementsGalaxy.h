#pragma once
/*
  zoxSocialAchievementsGalaxy: achievements and statistics over the online
  service (zoxOnline::cApi), the one implementation, installed as
  zoxSocial::cAchievements (socialAchievementsLocal).

  "achievements.txt" (a definition file of named blocks, read through the
  virtual file system) maps the game's achievement names to the service's
  keys: one block per achievement, named as the game names it, whose
  `galaxyID` is the service's key. ReadDefinitions reads the parsed file
  (the game, the data lint and the fuzzer share it).

  What was sent is remembered for the run: a key asked for is in the
  requested set until the service confirms it, then in the unlocked set, and
  is never sent again, however often the game unlocks it. Nothing is
  unlocked nor any statistic raised while the achievements-disabled flag is
  set (cheats), nor unlocked while a mod's archive is mounted. Statistics
  only rise: a value is sent only when it is above the last one known.

  Every call of the service is guarded (zoxGalaxyUtils::Guarded): its error
  is logged to "zoxGalaxy.log" and the operation answers the neutral value.

  Threads: game thread; the listeners' callbacks on the main thread inside
  the manager's Update, while the game thread is idle (no lock).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "social/zoxSocialAchievements.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class zoxDefManager;
class zoxGalaxyStatsListener;

class zoxSocialAchievementsGalaxy final : public zoxSocialAchievements {
public:
	static constexpr const char* FILE_NAME = "achievements.txt";
	static constexpr const char* KEY_FIELD = "galaxyID";

	// The names the game unlocks and raises.
	static constexpr const char* GAME_ACHIEVEMENTS[] = {"ACH_AVATAR", "ACH_BONUSLEVELS", "ACH_BOUNTY_1", "ACH_BOUNTY_2",
		"ACH_BOUNTY_3", "ACH_BOUNTY_4", "ACH_BOUNTY_5", "ACH_BOUNTY_6", "ACH_BOUNTY_7", "ACH_BOUNTY_8", "ACH_BOUNTY_9",
		"ACH_BOUNTY_10", "ACH_BOUNTY_11", "ACH_BOUNTY_12", "ACH_BOUNTY_13", "ACH_BOUNTY_14", "ACH_BOUNTY_15",
		"ACH_BOUNTY_16", "ACH_BOUNTY_17", "ACH_CRYSTALS", "ACH_EXO", "ACH_FISHYNODEATH", "ACH_ZADEREZAZI",
		"ACH_MALDROID", "ACH_ORBITALS", "ACH_RAMQAN", "ACH_SECRETS", "ACH_UNLOCKALLCHARS"};
	static constexpr const char* GAME_STATISTICS[] = {"EnemyKills", "gold"};

	struct gogAchievementInfo_s {
		zoxStr galaxyID;
	};
	struct gogStatInfo_t {
		int32_t value = 0;
	};
	// One block of the file: the game's name and the service's key (empty
	// when the block has none).
	struct definition_s {
		zoxStr name;
		zoxStr galaxyID;
	};
	// The blocks in file order. Problems, one text each, for a block without
	// a key, a key given to two names or a name the game does not use.
	static void ReadDefinitions(zoxDefManager& defs, zoxArray<definition_s>& out, zoxArray<zoxStr>* problems);

	zoxSocialAchievementsGalaxy();
	~zoxSocialAchievementsGalaxy() override;

	// Reads "achievements.txt", then as below.
	void Init() override;
	// Takes the parsed file's blocks and registers the listeners.
	void Init(zoxDefManager& defs);
	void Shutdown() override;
	bool Unlock(const char* name) override;
	bool Clear(const char* name) override;
	bool SetProgress(const char* name, int32_t current, int32_t target) override;
	bool IsUnlocked(const char* name) override;
	const char* GetTitle(const char* name) override;
	bool SetStat(int32_t user, const char* name, int64_t value, bool add) override;
	bool HasAchievements() override { return m_bHasAchievements; }

	// The listeners' steps, also run by tests.
	void OnAchievementUnlocked(const char* key);
	bool Requested(const char* key) const { return m_requested.count(key) != 0; }
	bool Unlocked(const char* key) const { return m_unlocked.count(key) != 0; }
	// Forgets the file, the sets and the cache (tests; the next Init reads again).
	void Reset();

private:
	void UnlockStep(const char* name);
	const gogAchievementInfo_s* Find(const char* name) const;
	bool Refused() const;

	bool m_bHasAchievements = false;
	zoxTMap<gogAchievementInfo_s, zoxStr> m_achievements;
	zoxTMap<gogStatInfo_t, zoxStr> m_stats;
	std::set<std::string> m_requested;
	std::set<std::string> m_unlocked;
	zoxStr m_title;
	std::unique_ptr<zoxGalaxyStatsListener> m_pListener;
};
