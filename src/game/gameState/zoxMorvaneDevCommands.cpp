// Developer commands for trying the multiplayer rules without a second
// rider at the keys: a death dealt by one player's bike to another's, and
// the scores as this machine holds them. Refused outside developer mode;
// neither is a cheat, so the rules that forbid cheats allow them.
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/framework/zoxGameLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxVec3.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <cstdlib>

namespace {

// More than any shield or hull holds.
constexpr float KILL_DAMAGE = 100000.0f;
// A shield, then the hull: a hit that is not refused kills in two.
constexpr int32_t KILL_HITS = 2;

bool DeveloperOnly(const char* name) {
	if (zoxEngineCvars::DeveloperMode()) {
		return true;
	}
	zoxPlatform::cApp->Warning("%s needs developer mode\n", name);
	return false;
}

// The bike of player `text` names in the play loop, or null (said why).
zoxPuppet* PlayerBike(const char* text) {
	char* end = nullptr;
	const long id = std::strtol(text, &end, 10);
	zoxGameLocal* game = zoxGame::cLocal;
	if (end == text || *end != '\0' || id < 0 || id >= MAX_PLAYERS) {
		zoxPlatform::cApp->Warning("killplayer: there is no player %s\n", text);
		return nullptr;
	}
	zoxPuppet* bike = game->GetPlayer(static_cast<int32_t>(id))->m_pActor.Get();
	if (!bike) {
		zoxPlatform::cApp->Warning("killplayer: player %ld has no bike\n", id);
	}
	return bike;
}

// killplayer <victim> [killer]: the killer's bike hits the victim's until
// it dies, through the same damage as a shot (a team mate's hit stays
// refused); without a killer the death is the level's own.
void KillPlayerCommand() {
	if (!DeveloperOnly("killplayer")) {
		return;
	}
	zoxCommand* commands = zox::cCommands;
	const int32_t argc = commands->GetArgc();
	if (argc != 2 && argc != 3) {
		zoxPlatform::cApp->Printf("killplayer <victim> [killer]\n");
		return;
	}
	if (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		zoxPlatform::cApp->Warning("killplayer: no level is in play\n");
		return;
	}
	if (!zoxNetwork::SimulatesHere()) {
		zoxPlatform::cApp->Warning("killplayer: deaths are decided by the server\n");
		return;
	}
	zoxPuppet* victim = PlayerBike(commands->GetArgv(1));
	zoxPuppet* killer = argc == 3 ? PlayerBike(commands->GetArgv(2)) : nullptr;
	if (!victim || (argc == 3 && !killer)) {
		return;
	}
	for (int32_t hit = 0; hit < KILL_HITS && (victim->m_stateFlags & zoxPuppet::STATE_DEAD) == 0; ++hit) {
		victim->OnDamage(killer, KILL_DAMAGE, victim->m_vOrigin, zoxVec3(), 0.0f);
	}
}

// listscores: each present player's kills, then the four team scores.
void ListScoresCommand() {
	if (!DeveloperOnly("listscores")) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = game->GetPlayer(id);
		if (player->m_bPresent) {
			zoxPlatform::cApp->Printf("player %d: %d kills\n", id, player->m_kills);
		}
	}
	const zoxPlayer::teamScores_t& teams = zoxPlayer::TeamScores();
	zoxPlatform::cApp->Printf("team scores: %d %d %d %d\n", teams[0], teams[1], teams[2], teams[3]);
}

zoxCommandItem s_killPlayer("killplayer", &KillPlayerCommand);
zoxCommandItem s_listScores("listscores", &ListScoresCommand);

}
