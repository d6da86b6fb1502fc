/*
 * Checks the start-up slots in a fixed order and answers with text for the first empty one, so
 * each call reports one gap at most. The slots are only read.
 */
#include "game/framework/zoxMorvaneWiring.h"

#include "core/zoxGameLoop.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/level/zoxMorvaneLevel.h"

#include <cstdio>

namespace {

// Indexed by game state, so the order must match the enum. EmptySlot skips the null entry's state,
// filled or not.
constexpr const char* STATE_NAMES[GAMESTATE_COUNT] = {"the base game state", "the title screen", "the play loop",
	"the level change", "the saved-game load", nullptr, "the sign-in screen", "the credits"};
constexpr const char* MODE_NAMES[GAMEMODE_COUNT] = {"single player", "free for all", "flag chase", "bounty",
	"team bounty", "team deathmatch", "capture the flag"};

}

const char* zoxMorvane::EmptySlot() {
	if (!zox::cGame || !zoxGame::cLocal) {
		return "the engine's game loop (zoxMorvane::RegisterWorld)";
	}
	// Static so the text outlives the call; a later call that finds a table gap overwrites it.
	static char name[96];
	for (int32_t state = 0; state < GAMESTATE_COUNT; ++state) {
		if (STATE_NAMES[state] && !zoxGameLocal::gameStateObjects[state]) {
			std::snprintf(name, sizeof(name), "the game-state table's %s", STATE_NAMES[state]);
			return name;
		}
	}
	for (int32_t mode = 0; mode < GAMEMODE_COUNT; ++mode) {
		if (!zoxGameLocal::gameModeObjects[mode]) {
			std::snprintf(name, sizeof(name), "the rule-set table's %s (zoxMorvane::RegisterRules)", MODE_NAMES[mode]);
			return name;
		}
	}
	const levelEnemyImports_s& enemies = zoxMorvaneLevel::s_enemyImports;
	if (!enemies.spawn || !enemies.enable || !enemies.setAnimSeq) {
		return "what the level asks of its enemies (zoxMorvane::RegisterRules)";
	}
	// The pointer starts at the silent default, so a null test would not show that nothing was
	// installed.
	if (zoxNetworkMessages::cMessages == zoxNetworkMessages::None()) {
		return "the network game (zoxMorvane::RegisterGame)";
	}
	return nullptr;
}
