// Stands in for the deathmatch rule sets until their rules exist.
#include "game/gameMode/zoxGameModeDM.h"
#include "game/framework/zoxGameLocal.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeDM, zoxGameMode)

namespace {

struct registerDeathmatchModes_t {
	registerDeathmatchModes_t() {
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_FREE_FOR_ALL] = &zoxGameModeDM::info;
	}
} s_registerDeathmatchModes;

}
