// Stands in for the rule sets until they exist: a single-player mode that
// allows cheats and has no rules of its own, so a game can start and run.
#include "game/gameMode/zoxGameModeSP.h"
#include "framework/zoxAssert.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/hud/zoxHud.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformApp.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeSP, zoxGameMode)

namespace {

// s_registerMode is built during static initialization, so slot 0 of gameModeObjects holds this
// class's record before main runs. The constructor takes only the address of info, so it does not
// matter whether info itself has been constructed by then.
struct registerMode_t {
	registerMode_t() { zoxGameLocal::gameModeObjects[0] = &zoxGameModeSP::info; }
} s_registerMode;

}

// Gives player 0 a bike on start 0 and any other number null without a warning; a missing level or
// start is reported as well. Start, owner and the owner's local view are set before Spawn, so the
// bike already has them when it enters the level.
zoxPuppet* zoxGameModeSP::FindPlayerStart(int32_t player) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		zoxPlatform::Warn("zoxGameModeSP::FindPlayerStart: no level is loaded, so no bike starts\n");
		return nullptr;
	}
	if (player != 0) {
		return nullptr;
	}
	// RespawnPlayer falls back on m_startPositions[0] when no restart point is current and asserts
	// that it exists, so a level without a start is turned away here, before there is a bike to
	// respawn.
	if (level->m_startPositions.Length() == 0) {
		zoxPlatform::Warn("zoxGameModeSP::FindPlayerStart: level %s has no player start\n", level->m_levelName.c_str());
		return nullptr;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	auto* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
	bike->SetPlayerStart(0);
	bike->SetOwner(0);
	zoxPlayer* owner = game->GetPlayer(0);
	const int32_t local = game->GetLocalClientIDFromPlayer(owner);
	// An owner that is no local client has a negative number; view 0 is used for it instead.
	owner->UpdatePlayer(local >= 0 ? local : 0);
	bike->Spawn();
	return bike;
}

void zoxGameModeSP::PlayerEnteredLevel(int32_t player, int32_t) {
	if (player != 0) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	zoxPlayer* first = game->GetClientPlayer(0);
	first->m_state = zoxPlayer::STATE_OUT_OF_LEVEL;
	game->SetPlayerActiveInGame(first->m_playerID);
	// Checkpoint 0 becomes the current one before the player is sent, so a checkpoint left from
	// earlier play does not decide where the level begins.
	first->m_checkpointStatus.SetCurrentCheckpoint(0);
	first->m_checkpointStatus.SendPlayerToCheckpoint(first);
}

bool zoxGameModeSP::RoundEnded() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	return level && level->HasLevelEnded();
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
		// The HUD's player is set for each local view, in play or not; the test below only keeps
		// widgets off the inactive ones.
		zoxGame::cHud->SetPlayer(local);
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		zoxPlayer* player = game->GetClientPlayer(local);
		auto add = [local](const zoxHudWidgetPtr& widget) { return zoxHud::AddWidget(local, widget); };
		// The message widget is kept in a local so that one and the same widget goes to the HUD
		// and to the player's m_pTriggerMsg.
		const zoxHudWidgetPtr triggerMsg = zoxHud::Make<zoxMorvaneHudTriggerMsg>(local, player);
		add(triggerMsg);
		player->m_pTriggerMsg = static_cast<zoxMorvaneHudTriggerMsg*>(triggerMsg.Get());
		add(zoxHud::Make<zoxMorvaneHudDigitalClock>(local, player, 448.0f, 320.0f, zoxColor::red, m_fCountdown));
		add(zoxHud::Make<zoxMorvaneHudThermo>(local, player, 448.0f, 320.0f, m_fTemperature));
		add(zoxHud::Make<zoxMorvaneHudNMETracker>(local, player));
		add(zoxHud::Make<zoxMorvaneHudDefendObjTracker>(local, player));
		player->m_bossBar = add(zoxHud::Make<zoxMorvaneHudQelBossBar>(local, 0));
		player->m_bossBar2 = add(zoxHud::Make<zoxMorvaneHudQelBossBar>(local, 1));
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
	if (zoxPlayer* first = zoxGame::cLocal->GetClientPlayer(0)) {
		first->Tick();
	}
}

void zoxGameModeSP::CheckRespawn(int32_t index) {
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(index);
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike) {
		return;
	}
	// The life goes first, then the bike comes back. TakeLife stops at 0 and RespawnPlayer does
	// not look at the count, so a player with no lives left still returns. The return keeps the
	// checkpoint from being updated on the tick of a respawn.
	if (index == 0 && bike->m_deathState == zoxPuppet::DEATH_RESPAWN) {
		TakeLife();
		RespawnPlayer();
		return;
	}
	// A dying or hidden bike must not move the checkpoint on, or the player would come back at a
	// place reached only after the death.
	if (bike->m_deathState != zoxPuppet::DEATH_ALIVE || (bike->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
		return;
	}
	player->m_checkpointStatus.UpdateCheckpoint(player, bike->m_vOrigin, bike->m_dwGroup);
}

void zoxGameModeSP::PlayerDied(zoxPlayer* player, zoxGameObject*) {
	const int32_t view = player ? zoxGame::cLocal->GetLocalClientIDFromPlayer(player) : -1;
	// GetViewHud is called only with a number from 0 to VIEW_COUNT - 1; a null player or one
	// without a local view shows nothing. RespawnPlayer clears the flag again.
	if (view >= 0 && view < zoxHud::VIEW_COUNT) {
		zoxGame::cHud->GetViewHud(view).m_bPlayerDied = true;
	}
}

void zoxGameModeSP::TakeLife() {
	if (m_iLives > 0) {
		m_iLives -= 1;
	}
}

void zoxGameModeSP::RespawnPlayer() {
	zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0);
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike) {
		return;
	}
	zoxGame::cHud->GetViewHud(0).m_bPlayerDied = false;
	// The checkpoint's restart point wins over the level's start. Either way the place, the
	// rotation and the group are set together, so the bike is never linked to the group of the
	// place where it died, and Reborn follows only when it stands there.
	if (const zoxMorvaneRestartPoint* point = player->m_checkpointStatus.current) {
		bike->m_vOrigin = point->origin;
		bike->SetRotation(point->forward.ToRotationFromUpVector(point->up));
		bike->SetAndLinkGroup(point->group);
	} else {
		zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		zoxAssert(level != nullptr && "upLevel.IsValid()");
		zoxAssert(level->m_startPositions.Length() > 0 && "upLevel->PlayerStarts().Length() > 0");
		const levelStartPos_s& start = level->m_startPositions[0];
		bike->m_vOrigin = start.origin;
		bike->SetRotation(start.forward.ToRotationFromUpVector(start.up));
		bike->SetAndLinkGroup(start.group);
	}
	player->m_voice.PlayVoice(bike, zoxMorvaneGame::BIKER_SPEECH_GP);
	player->Reborn();
}
