// What the framework below asks of the players, filled in before main: the
// framework reaches the player records only through these.
#include "game/framework/zoxGameImports.h"
#include "game/framework/zoxGameLocal.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "game/player/zoxPlayer.h"

namespace {

void ResizePickupCounters(int32_t count) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxGame::cLocal->GetPlayer(id)->ResizePickupCounters(count);
	}
}

const char* ClientPlayerSkin() {
	return zoxGame::cLocal->GetClientPlayer(0)->m_skin.c_str();
}

zoxMorvaneRider* MakeRider() {
	return new zoxPlayer();
}

[[maybe_unused]] bool s_playerImportsInstalled = (zoxGame::g_imports.makeRider = &MakeRider,
	zoxGame::g_imports.playStaticVoice = &zoxMorvaneBikerVoice::PlayStaticVoice,
	zoxGame::g_imports.resizePickupCounters = &ResizePickupCounters, zoxGame::g_imports.clientSkin = &ClientPlayerSkin,
	true);

}
