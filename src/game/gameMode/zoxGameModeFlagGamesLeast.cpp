// Stands in for the flag rule sets until their rules exist: enough for the
// level's goals to run in a flag game.
#include "game/gameMode/zoxGameModeFlagGames.h"
#include "game/entities/zoxMorvaneGoal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeCTF, zoxGameMode)
ZOX_IMPLEMENT_CLASS(zoxGameModeFlagChase, zoxGameMode)

namespace {

struct registerModes_t {
	registerModes_t() {
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_FLAG_CHASE] = &zoxGameModeFlagChase::info;
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_CAPTURE_THE_FLAG] = &zoxGameModeCTF::info;
	}
} s_registerModes;

}

void zoxGameModeFlagGame::Tick() {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->m_goals.Process();
	}
}
