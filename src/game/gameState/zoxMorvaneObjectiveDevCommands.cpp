// Developer commands for trying the team and objective rules without riders
// at the keys: a player's team, a flag or the bounty put on its bike, and the
// bike put in its team's goal. Refused outside developer mode, outside a
// level in play and off the simulating side; none is a cheat, so the rules
// that forbid cheats allow them. Each says what it did and in which tick of
// the play loop, so a test can count ticks from there.
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The things a bike can carry, by the name the command takes.
struct carried_s {
	const char* name;
	uint32_t bit;
};

const carried_s kCarried[] = {
	{"bounty", zoxPuppet::OBJFLAG_BOUNTY},
	{"flag", zoxPuppet::OBJFLAG_CHASE_FLAG},
	{"red", zoxPuppet::OBJFLAG_TEAM_FLAG_0},
	{"green", zoxPuppet::OBJFLAG_TEAM_FLAG_0 << 1},
	{"blue", zoxPuppet::OBJFLAG_TEAM_FLAG_0 << 2},
	{"yellow", zoxPuppet::OBJFLAG_TEAM_FLAG_0 << 3},
};

// The play loop's tick, for the commands' answers.
int32_t PlayTick() {
	zoxGameState* state = zoxGame::cLocal->GetGameStateObject();
	return state && state->InstanceOf(&zoxPlayLoop::info) ? static_cast<zoxPlayLoop*>(state)->TickCount() : -1;
}

// Whether the command may run here with argc words, or up to maxArgc where
// the last are optional (said why when not).
bool Allowed(const char* name, int32_t argc, const char* usage, int32_t maxArgc = 0) {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("%s needs developer mode\n", name);
		return false;
	}
	const int32_t given = zox::cCommands->GetArgc();
	if (given < argc || given > std::max(argc, maxArgc)) {
		zoxPlatform::cApp->Printf("%s\n", usage);
		return false;
	}
	if (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		zoxPlatform::cApp->Warning("%s: no level is in play\n", name);
		return false;
	}
	if (!zoxNetwork::SimulatesHere()) {
		zoxPlatform::cApp->Warning("%s: the server decides that\n", name);
		return false;
	}
	return true;
}

// A whole number from min to max, or -1 (said why).
int32_t Number(const char* name, const char* text, int32_t min, int32_t max) {
	char* end = nullptr;
	const long value = std::strtol(text, &end, 10);
	if (end == text || *end != '\0' || value < min || value > max) {
		zoxPlatform::cApp->Warning("%s: '%s' is not a number from %d to %d\n", name, text, min, max);
		return -1;
	}
	return static_cast<int32_t>(value);
}

// The bike of the player the argument names, or null (said why).
zoxPuppet* Bike(const char* name, const char* text, zoxPlayer*& player) {
	const int32_t id = Number(name, text, 0, MAX_PLAYERS - 1);
	player = id >= 0 ? zoxGame::cLocal->GetPlayer(id) : nullptr;
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (player && !bike) {
		zoxPlatform::cApp->Warning("%s: player %d has no bike\n", name, id);
	}
	return bike;
}

// setteam <player> <team>: the player joins team 0-3, told to the peers.
void SetTeamCommand() {
	if (!Allowed("setteam", 3, "setteam <player> <team 0-3>")) {
		return;
	}
	const int32_t id = Number("setteam", zox::cCommands->GetArgv(1), 0, MAX_PLAYERS - 1);
	const int32_t team = Number("setteam", zox::cCommands->GetArgv(2), 0, zoxPlayer::TEAMS - 1);
	if (id < 0 || team < 0) {
		return;
	}
	zoxGame::cLocal->GetPlayer(id)->SetTeam(team, false);
	zoxPlatform::cApp->Printf("setteam: player %d is on team %d in tick %d\n", id, team, PlayTick());
}

// carry <player> <bounty|flag|red|green|blue|yellow>: the bike carries it.
void CarryCommand() {
	if (!Allowed("carry", 3, "carry <player> <bounty|flag|red|green|blue|yellow>")) {
		return;
	}
	zoxPlayer* player = nullptr;
	zoxPuppet* bike = Bike("carry", zox::cCommands->GetArgv(1), player);
	if (!bike) {
		return;
	}
	const char* what = zox::cCommands->GetArgv(2);
	for (const carried_s& carried : kCarried) {
		if (std::strcmp(what, carried.name) == 0) {
			bike->m_dwShipFlags |= carried.bit;
			zoxPlatform::cApp->Printf("carry: player %d carries the %s from tick %d\n", player->m_playerID, what,
				PlayTick());
			return;
		}
	}
	zoxPlatform::cApp->Warning("carry: a bike cannot carry '%s'\n", what);
}

// gotogoal <player> [run-up]: the bike to the middle of its team's goal,
// where its next tick's goal check finds it. With a run-up (in world units)
// the bike is put that far short of the goal instead, on the level line from
// where it is, at rest and facing the goal: a flight straight ahead scores,
// as a rider's would, through the world's collisions and the goal's check.
void GoToGoalCommand() {
	if (!Allowed("gotogoal", 2, "gotogoal <player> [run-up]", 3)) {
		return;
	}
	float runUp = 0.0f;
	if (zox::cCommands->GetArgc() == 3) {
		const int32_t units = Number("gotogoal", zox::cCommands->GetArgv(2), 0, 4096);
		if (units < 0) {
			return;
		}
		runUp = static_cast<float>(units);
	}
	zoxPlayer* player = nullptr;
	zoxPuppet* bike = Bike("gotogoal", zox::cCommands->GetArgv(1), player);
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!bike || !level) {
		return;
	}
	const zoxMorvaneGoal* goal = level->m_goals.GetTeamGoal(player->m_team);
	if (!goal) {
		zoxPlatform::cApp->Warning("gotogoal: team %d of player %d has no goal\n", player->m_team, player->m_playerID);
		return;
	}
	if (runUp <= 0.0f) {
		bike->m_vOrigin = goal->origin;
		bike->m_vVelocity = zoxVec3();
		bike->SetAndLinkGroup(goal->group);
		player->m_cmdBuffer.NewPlacement(bike->m_vOrigin);
		zoxPlatform::cApp->Printf("gotogoal: player %d is at the goal of team %d in tick %d\n", player->m_playerID,
			player->m_team, PlayTick());
		return;
	}
	zoxVec3 toGoal = goal->origin - bike->m_vOrigin;
	toGoal.z = 0.0f;
	if (toGoal.UnitSq() < 1.0f) {
		toGoal = bike->Forward();
		toGoal.z = 0.0f;
	}
	toGoal.Normalize();
	const zoxVec3 place = goal->origin - toGoal * runUp;
	const uint32_t group = level->PointInGroup(place);
	if (!level->InsideBSP(place, static_cast<int>(group))) {
		zoxPlatform::cApp->Warning("gotogoal: %d units short of the goal of team %d is outside the level\n",
			static_cast<int32_t>(runUp), player->m_team);
		return;
	}
	bike->SetRotation(toGoal.ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f)));
	bike->PutAtRest(place, group);
	player->m_cmdBuffer.NewPlacement(bike->m_vOrigin);
	zoxPlatform::cApp->Printf("gotogoal: player %d is %d units short of the goal of team %d in tick %d\n",
		player->m_playerID, static_cast<int32_t>(runUp), player->m_team, PlayTick());
}

zoxCommandItem s_setTeam("setteam", &SetTeamCommand);
zoxCommandItem s_carry("carry", &CarryCommand);
zoxCommandItem s_goToGoal("gotogoal", &GoToGoalCommand);

}
