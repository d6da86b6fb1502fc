// The level lists the profile reads: the single-player levels are those of
// the "SP_Level" definitions (g_cMapInfo), counted up to the first missing
// number.
// Secrets are counted from the level's trigger file; a pickup type is a
// crystal when its definition makes the crystal kind; names come from the
// mission texts.
#include "game/level/zoxMorvaneLevelDataLocal.h"

#include "game/framework/zoxMorvaneLevelData.h"

#include "core/zoxPakFile.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"

#include <cstring>

namespace {

class zoxMorvaneLevelDataLocal final : public zoxMorvaneLevelData {
public:
	constexpr zoxMorvaneLevelDataLocal() = default;
	int32_t HighestSinglePlayerLevel() override {
		int32_t number = zoxMapInfoDefinition::FIRST_SINGLE_PLAYER;
		while (number < zoxMapInfoDefinition::FIRST_MULTI_PLAYER && zoxMorvaneGame::GetSinglePlayerLevelInfo(number)) {
			++number;
		}
		return number - 1;
	}
	const mapInfo_t* SinglePlayerLevel(int32_t number) override {
		if (number < zoxMapInfoDefinition::FIRST_SINGLE_PLAYER || number > HighestSinglePlayerLevel()) {
			return nullptr;
		}
		return zoxMorvaneGame::GetSinglePlayerLevelInfo(number);
	}
	bool IsCrystalPickup(int32_t pickupType) override {
		const pickupInfo_s* info = zoxMorvaneGame::GetPickupInfo(pickupType);
		return info && std::strcmp(info->className.c_str(), "zoxMorvaneCrystalPickup") == 0;
	}
	bool IsGoldPickup(int32_t pickupType) override {
		const pickupInfo_s* info = zoxMorvaneGame::GetPickupInfo(pickupType);
		return info && std::strcmp(info->className.c_str(), "zoxMorvaneGoldBarPickup") == 0;
	}
	int32_t CountSecrets(const char* levelName) override {
		// A level the definitions name may not be in the pack yet: it has no
		// secrets to count, and its absence is no trigger file's fault.
		const zoxStr path = zoxStr::Format("levels/%s/%s.trg", levelName, levelName);
		if (!zox::cPakFiles || !zox::cPakFiles->FileExists(path.c_str())) {
			return 0;
		}
		zoxMorvaneTriggerMgr triggers;
		triggers.LoadTriggers(path);
		int total = 0;
		int found = 0;
		triggers.HowManySecrets(total, found);
		return total;
	}
	zoxStr MissionName(const mapInfo_t* level) override {
		if (!level) {
			return zoxStr();
		}
		const char* file = level->filename.c_str();
		return zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(zoxFilePath(zoxStr::Format("levels/%s/%s.mis", file, file)))
			->name;
	}
};

constinit zoxMorvaneLevelDataLocal s_levelData;

}

zoxMorvaneLevelData& zoxMorvane::Levels() {
	return s_levelData;
}
