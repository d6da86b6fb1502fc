#include "game/gameState/zoxMorvaneRegister.h"

#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/gameMode/zoxMorvaneRules.h"
#include "game/gameState/zoxChangeMorvaneLevel.h"
#include "game/gameState/zoxLoadGameState.h"
#include "game/gameState/zoxMorvaneCredits.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/gameState/zoxMorvaneSignIn.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/menu/zoxMorvaneMenus.h"
#include "game/net/zoxMorvaneNetGame.h"

void zoxMorvane::RegisterGame() {
	// The start-up object's callbacks come first of each event: its game
	// start makes the session parts and plays the studio's movies before the
	// world loads its files.
	g_cMorvaneGameLocal.Subscribe();
	zoxMorvane::RegisterWorld();
	zoxMorvane::RegisterRules();
	zoxMorvane::RegisterMenus();
	zoxMorvane::RegisterTitleScreen();
	zoxGameLocal::gameStateObjects[GAMESTATE_PLAYLOOP] = &zoxPlayLoop::info;
	zoxGameLocal::gameStateObjects[GAMESTATE_CHANGELEVEL] = &zoxChangeMorvaneLevel::info;
	zoxGameLocal::gameStateObjects[GAMESTATE_LOADGAME] = &zoxLoadGameState::info;
	zoxGameLocal::gameStateObjects[GAMESTATE_SIGNIN] = &zoxMorvaneSignIn::info;
	zoxGameLocal::gameStateObjects[GAMESTATE_CREDITS] = &zoxMorvaneCredits::info;
	zoxMorvaneNetGame::Register();
}
