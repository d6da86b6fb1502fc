// The shared multiplayer calls, until the whole multiplayer rules exist.
#include "game/gameMode/zoxGameModeMultiplayer.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformApp.h"

// Sets just the name and the flags; the clock members keep the values the class declaration gives
// them.
void zoxGameModeMultiplayer::InitMultiplayer(const char* name) {
	m_szName = name;
	m_byFlags &= static_cast<uint8_t>(~(FLAG_PAUSABLE | FLAG_CHEATS_ALLOWED));
}

void zoxGameModeMultiplayer::NewGame() {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->DPrintf("-----%s::NewGame: Initializing a new game-----\n", ClassName());
	}
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
		zoxPlayer* player = game->GetPlayer(index);
		// Everyone is reborn, in the game or not. Hiding comes second, so an absent player's bike
		// ends up hidden.
		player->Reborn();
		if (!player->m_bPresent) {
			player->HidePuppet();
		}
	}
}

zoxPuppet* zoxGameModeMultiplayer::FindPlayerStart(int32_t player) {
	// Reached from a level start: without a level there is nowhere to put a bike.
	if (!zoxMorvaneGame::GetLevel().IsValid()) {
		zoxPlatform::Warn("%s::FindPlayerStart: no level is loaded, player %i gets no bike\n", ClassName(), player);
		return nullptr;
	}
	if (player < 0 || player >= MAX_PLAYERS) {
		zoxPlatform::Warn("%s::FindPlayerStart: there is no player %i\n", ClassName(), player);
		return nullptr;
	}
	// The number has passed the range check, so it fits into 16 bits. Start and owner are set
	// before Spawn, so the bike enters the level with them.
	auto* bike = static_cast<zoxPuppet*>(zoxPuppet::info.Factory()());
	bike->SetPlayerStart(static_cast<int16_t>(player));
	bike->SetOwner(player);
	bike->Spawn();
	return bike;
}

void zoxGameModeMultiplayer::PlayerExitedLevel(int32_t player, int32_t) {
	// A number without a player is passed over. For a real one its checkpoint progress is dropped,
	// so it does not carry over into the next level.
	if (zoxPlayer* leaving = zoxGame::cLocal->GetPlayer(player)) {
		leaving->m_checkpointStatus.Reset();
	}
}
