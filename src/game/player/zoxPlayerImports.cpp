// What the framework asks of the players: the saves' part, filled in before
// main, and the players' records, their pickup counters and local client
// 0's skin (zoxMorvanePlayers.h).
#include "game/player/zoxMorvanePlayers.h"

#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"

namespace {

// Saves: local client 0's player.

bool ClientPlayerAlive() {
	const zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0);
	return player != nullptr && player->m_pActor.IsValid() && player->m_pActor->m_deathState == 0;
}

void SaveClientPlayer(zoxArchive& chunk) {
	if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0)) {
		player->Serialize(chunk);
	}
}

void LoadClientPlayer(zoxArchive& chunk) {
	if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0)) {
		player->Deserialize(chunk);
	}
}

void DropClientPlayerBike() {
	if (zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0)) {
		player->m_pActor = nullptr;
	}
}

[[maybe_unused]] bool s_playerSavesInstalled = (zoxSaveManagerLocal::s_imports.playerAlive = &ClientPlayerAlive,
	zoxSaveManagerLocal::s_imports.savePlayer = &SaveClientPlayer,
	zoxSaveManagerLocal::s_imports.loadPlayer = &LoadClientPlayer,
	zoxSaveManagerLocal::s_imports.dropPlayerBike = &DropClientPlayerBike, true);

}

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
