// Stands in for the bounty rule sets until their rules exist.
#include "game/gameMode/zoxGameModeBounty.h"
#include "game/framework/zoxGameLocal.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeBounty, zoxGameMode)
ZOX_IMPLEMENT_CLASS(zoxGameModeTeamBounty, zoxGameMode)

namespace {

struct registerBountyModes_t {
	registerBountyModes_t() {
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_BOUNTY] = &zoxGameModeBounty::info;
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_TEAM_BOUNTY] = &zoxGameModeTeamBounty::info;
	}
} s_registerBountyModes;

}
