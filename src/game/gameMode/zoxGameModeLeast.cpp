// Stands in for the rule sets until they exist: a single-player mode that
// allows cheats and has no rules of its own, so a game can start and run.
#include "game/gameMode/zoxGameModeSP.h"
#include "game/zoxGameLocal.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeSP, zoxGameMode)

intermissionInfo_s zoxGameModeSP::g_cIntermissionInfo;

namespace {

struct registerMode_t {
	registerMode_t() { zoxGameLocal::gameModeObjects[0] = &zoxGameModeSP::info; }
} s_registerMode;

}
