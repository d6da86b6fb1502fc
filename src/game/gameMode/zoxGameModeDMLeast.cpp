// Stands in for team deathmatch until its rules exist.
#include "game/gameMode/zoxGameModeDM.h"
#include "game/framework/zoxGameLocal.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeTeamDM, zoxGameMode)

namespace {

struct registerTeamDeathmatch_t {
	registerTeamDeathmatch_t() {
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_TEAM_DEATHMATCH] = &zoxGameModeTeamDM::info;
	}
} s_registerTeamDeathmatch;

}
