// Stands in for the level lists, the pickup table, the trigger files and the
// mission texts until they exist: no single-player level, no crystal pickup,
// no secret.
#include "game/zoxMorvaneLevelData.h"

namespace {

class zoxMorvaneLevelDataLeast final : public zoxMorvaneLevelData {
public:
	constexpr zoxMorvaneLevelDataLeast() = default;
	int32_t HighestSinglePlayerLevel() override { return -1; }
	const mapInfo_t* SinglePlayerLevel(int32_t) override { return nullptr; }
	bool IsCrystalPickup(int32_t) override { return false; }
	int32_t CountSecrets(const char*) override { return 0; }
	zoxStr MissionName(const mapInfo_t* level) override { return level ? level->fileName : zoxStr(); }
};

constinit zoxMorvaneLevelDataLeast s_levelData;

}

zoxMorvaneLevelData* zoxGame::cLevelData = &s_levelData;
