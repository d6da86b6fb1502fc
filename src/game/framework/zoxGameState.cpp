#include "game/framework/zoxGameState.h"

#include "game/framework/zoxGameLocal.h"

ZOX_IMPLEMENT_CLASS(zoxGameState, zoxObject)

namespace {

struct registerBaseState_t {
	registerBaseState_t() { zoxGameLocal::gameStateObjects[GAMESTATE_NONE] = &zoxGameState::info; }
} s_registerBaseState;

}
