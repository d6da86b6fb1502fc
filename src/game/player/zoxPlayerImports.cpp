// What the framework asks of the players: the players' records, their
// pickup counters and local client 0's skin (zoxMorvanePlayers.h).
#include "game/player/zoxMorvanePlayers.h"

#include "game/framework/zoxGameLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"

void zoxMorvanePlayers::ResizePickupCounters(int32_t count) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxGame::cLocal->GetPlayer(id)->ResizePickupCounters(count);
	}
}

const char* zoxMorvanePlayers::ClientSkin() {
	return zoxGame::cLocal->GetClientPlayer(0)->m_skin.c_str();
}

zoxMorvaneRider* zoxMorvanePlayers::MakeRider() {
	return new zoxPlayer();
}
