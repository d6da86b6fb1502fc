// Stands in for the flag rule sets until their rules exist: enough for the
// level's goals to run in a flag game.
#include "game/gameMode/zoxGameModeFlagGames.h"
#include "game/entities/zoxMorvaneGoal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeFlagGame, zoxGameMode)
ZOX_IMPLEMENT_CLASS(zoxGameModeCTF, zoxGameModeFlagGame)
ZOX_IMPLEMENT_CLASS(zoxGameModeFlagChase, zoxGameModeFlagGame)

namespace {

struct registerModes_t {
	registerModes_t() {
		zoxGameLocal::gameModeObjects[zoxMorvaneGoalArray::GAMEMODE_FLAG_CHASE] = &zoxGameModeFlagChase::info;
		zoxGameLocal::gameModeObjects[zoxMorvaneGoalArray::GAMEMODE_CAPTURE_THE_FLAG] = &zoxGameModeCTF::info;
	}
} s_registerModes;

}

void zoxGameModeFlagGame::PlayerExitedLevel(int32_t player, int32_t) {
	if (zoxPlayer* leaving = zoxGame::cLocal->GetPlayer(player)) {
		leaving->m_checkpointStatus.Reset();
	}
}

void zoxGameModeFlagGame::Tick() {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->m_goals.Process();
	}
}
