// Stands in for the title screen until it exists: it registers under its
// number and does the least the framework relies on, dropping the level's
// objects and the level. (The other states have their own files.)
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxGameMode.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialSignIn.h"

namespace {

void DropLevel() {
	zoxMorvaneGame::GetLevel().Reset();
}

}

class zoxGameStateTitleScreen : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateTitleScreen)

public:
	void Start() override {
		zoxGame::cLocal->RemoveAllGameObjects();
		DropLevel();
	}
};

ZOX_IMPLEMENT_CLASS(zoxGameStateTitleScreen, zoxGameState)

namespace {

struct registerStates_t {
	registerStates_t() {
		zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &zoxGameStateTitleScreen::info;
	}
} s_registerStates;

}
