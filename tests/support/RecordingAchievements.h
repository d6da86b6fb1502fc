#pragma once
// An achievements service that keeps what the game unlocks and every
// statistic it sets, in order, for the tests to read back.
#include "social/zoxSocialAchievements.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingAchievements final : public zoxSocialAchievements {
public:
	void Init() override {}
	bool Unlock(const char* name) override {
		unlocked.push_back(name);
		return true;
	}
	bool IsUnlocked(const char* name) override {
		for (const std::string& done : unlocked) {
			if (done == name) {
				return true;
			}
		}
		return false;
	}
	// "name=value", with " added" when the value was added to the statistic.
	bool SetStat(int32_t, const char* name, int64_t value, bool add) override {
		stats.push_back(std::string(name) + "=" + std::to_string(value) + (add ? " added" : ""));
		return true;
	}
	std::vector<std::string> unlocked;
	std::vector<std::string> stats;
};
