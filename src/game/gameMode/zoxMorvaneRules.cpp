/*
 * Fills the table of rule sets, indexed by game-mode number, with the address of each class's type
 * info, then lets the enemy class do its own registration with the level.
 */
#include "game/gameMode/zoxMorvaneRules.h"

#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxGameLocal.h"
#include "game/gameMode/zoxGameModeBounty.h"
#include "game/gameMode/zoxGameModeDM.h"
#include "game/gameMode/zoxGameModeFlagGames.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/gameMode/zoxGameModeTeamDM.h"

void zoxMorvane::RegisterRules() {
	// Only addresses are stored, so no rule set is created here, and a second call would write the
	// same entries again.
	zoxGameLocal::gameModeObjects[zoxGameMode::MODE_SINGLE_PLAYER] = &zoxGameModeSP::info;
	zoxGameLocal::gameModeObjects[zoxGameMode::MODE_FREE_FOR_ALL] = &zoxGameModeDM::info;
	zoxGameLocal::gameModeObjects[zoxGameMode::MODE_TEAM_DEATHMATCH] = &zoxGameModeTeamDM::info;
	zoxGameLocal::gameModeObjects[zoxGameMode::MODE_FLAG_CHASE] = &zoxGameModeFlagChase::info;
	zoxGameLocal::gameModeObjects[zoxGameMode::MODE_CAPTURE_THE_FLAG] = &zoxGameModeCTF::info;
	zoxGameLocal::gameModeObjects[zoxGameMode::MODE_BOUNTY] = &zoxGameModeBounty::info;
	zoxGameLocal::gameModeObjects[zoxGameMode::MODE_TEAM_BOUNTY] = &zoxGameModeTeamBounty::info;
	zoxMorvaneEnemy::RegisterWithLevel();
}
