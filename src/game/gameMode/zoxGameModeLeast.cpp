// Stands in for the rule sets until they exist: a single-player mode that
// allows cheats and has no rules of its own, so a game can start and run.
#include "game/gameMode/zoxGameModeSP.h"
#include "game/zoxGameLocal.h"
#include "game/hudWidgets/zoxMorvaneCommonHudWidgets.h"
#include "game/zoxHud.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeSP, zoxGameMode)

intermissionInfo_s zoxGameModeSP::g_cIntermissionInfo;

namespace {

struct registerMode_t {
	registerMode_t() { zoxGameLocal::gameModeObjects[0] = &zoxGameModeSP::info; }
} s_registerMode;

}

void zoxGameModeSP::PlayerEnteredLevel(int32_t player, int32_t) {
	if (player != 0) {
		return;
	}
	zoxPlayer* first = zoxGame::cLocal->GetClientPlayer(0);
	first->m_checkpointStatus.SetCurrentCheckpoint(0);
	first->m_checkpointStatus.SendPlayerToCheckpoint(first);
}

void zoxGameModeSP::NewGame() {
	// A new life for the player: the default weapons.
	zoxGame::cLocal->GetClientPlayer(0)->Reborn();
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		zoxGame::cHud->SetPlayer(local);
	}
}

void zoxGameModeSP::SetupPlayerHudWidgets() {
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		zoxGame::cHud->SetPlayer(local);
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		zoxPlayer* player = game->GetClientPlayer(local);
		auto add = [local](zoxHudWidget* widget) { return zoxHud::AddWidget(local, zoxHudWidgetPtr(widget)); };
		auto* triggerMsg = new zoxMorvaneHudTriggerMsg(player);
		add(triggerMsg);
		player->m_pTriggerMsg = triggerMsg;
		add(new zoxMorvaneHudDigitalClock(player, 448.0f, 320.0f, zoxColor::red, m_fCountdown));
		add(new zoxMorvaneHudThermo(player, 448.0f, 320.0f, m_fTemperature));
		add(new zoxMorvaneHudNMETracker(player));
		add(new zoxMorvaneHudDefendObjTracker(player));
		player->m_bossBar = add(new zoxMorvaneHudQelBossBar(0));
		player->m_bossBar2 = add(new zoxMorvaneHudQelBossBar(1));
	}
}

void zoxGameModeSP::PlayerExitedLevel(int32_t player, int32_t) {
	if (zoxPlayer* leaving = zoxGame::cLocal->GetPlayer(player)) {
		leaving->m_checkpointStatus.Reset();
	}
}

void zoxGameModeSP::Tick() {
	// Client player 0's tick: its HUD numbers, weapon wheels and, last, the
	// respawn check.
	zoxGame::cLocal->GetClientPlayer(0)->Tick();
}

void zoxGameModeSP::CheckRespawn(int32_t index) {
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(index);
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike || bike->m_deathState != 0 || (bike->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
		return;
	}
	player->m_checkpointStatus.UpdateCheckpoint(player, bike->m_vOrigin, bike->m_dwGroup);
}
