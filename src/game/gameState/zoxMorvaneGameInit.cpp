#include "game/gameState/zoxMorvaneGameInit.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxInputAction.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/framework/zoxGameSession.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxMorvaneSecondaryWeaponCamera.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/menu/zoxUIMultiplayerMenus.h"
#include "game/menu/zoxUINotifyMenu.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxSaveManager.h"
#include "game/player/zoxPlayerCommandBuffer.h"
#include "game/scene/zoxMorvaneScene.h"
#include "network/zoxNetwork.h"
#include "renderer/zoxMoviePlayer.h"
#include "renderer/zoxRender.h"
#include "social/zoxSocialSignIn.h"

// The module's settings, in registration order; the module object comes
// after the first four and before the filter setting, whose callback
// tells the game's services. The settings the world and the rule sets
// read are theirs (game/framework/zoxMorvaneSettings.cpp).
zoxCvar g_showintromovie("g_showintromovie", CVF_BOOL | CVF_CONFIG, "1", "Play intro movies on startup");
zoxCvar g_difficulty("g_difficulty", CVF_INT | CVF_CONFIG, "1", 0.0f, 3.0f, "Game difficulty");
zoxCvar sv_gamemode("sv_gamemode", CVF_INT | CVF_SERVER, "1", 0.0f, 6.0f, "Multiplayer game mode");
zoxCvar sv_map("sv_map", CVF_STRING | CVF_SERVER, "levels/alpha/alpha", "Map used when starting a multiplayer game");

zoxMorvaneGameInit g_cMorvaneGameLocal;

zoxCvar r_nearestFiltering("r_nearestFiltering", CVF_BOOL | CVF_CONFIG, "0", "Sets texture filtering to nearest",
	&zoxMorvaneGameInit::NearestFilteringChanged);

const char* const zoxMorvaneGameInit::actionNames[ACTION_COUNT] = {
	"fireprimary",
	"firesecondary",
	"forward",
	"backward",
	"strafeleft",
	"straferight",
	"moveup",
	"movedown",
	"nitro",
	"rollleft",
	"rollright",
	"headlights",
	"primaryselect",
	"secondaryselect",
	"rearview",
	"turnleft",
	"turnright",
	"pitchup",
	"pitchdown",
};

namespace {

// The rule sets played in teams: flag chase, team bounty, team deathmatch,
// capture the flag.
bool TeamGameMode(int32_t mode) {
	return mode == 2 || mode == 4 || mode == 5 || mode == 6;
}

void CancelConnection() {
	zoxNetwork::cNet->Shutdown(false);
}

// Whether this instance was a connected client at the last tick.
bool s_bWasClient = false;

// The notice without an entry that a connect opens ("Connecting...") waits
// for the connection: it closes on the tick the instance becomes a connected
// client, or it would hold the menus (and every key) until the server's
// messages move the game on.
void CloseConnectingNotice() {
	const bool client = zoxNetwork::cNet->IsClient();
	const bool connected = client && !s_bWasClient;
	s_bWasClient = client;
	if (!connected) {
		return;
	}
	zoxUIMenuInstance* active = zoxGame::cMenuManager->GetActiveMenu();
	if (active != nullptr && active->InstanceOf(zoxUINotifyMenuInstance::info) &&
		static_cast<zoxUINotifyMenuInstance*>(active)->m_type == UI_MENU_NOTIFY_NONE) {
		zoxGame::cMenuManager->PopMenu();
	}
}

}

zoxMorvaneGameInit::zoxMorvaneGameInit() = default;

void zoxMorvaneGameInit::Subscribe() {
	zoxDelegate& game = zoxGameLocal::Delegate();
	game.UnregisterDelegate(zoxGameEvents::OnGameStart, this);
	game.UnregisterDelegate(zoxGameEvents::OnGameInit, this);
	game.UnregisterDelegate(zoxGameEvents::OnShutdown, this);
	game.UnregisterDelegate(zoxGameEvents::OnTick, this);
	game.Register(zoxGameEvents::OnGameStart, this, &zoxMorvaneGameInit::OnGameStart);
	game.Register(zoxGameEvents::OnGameInit, this, &zoxMorvaneGameInit::OnGameInit);
	game.Register(zoxGameEvents::OnShutdown, this, &zoxMorvaneGameInit::OnShutdown);
	game.Register(zoxGameEvents::OnTick, this, &zoxMorvaneGameInit::OnTick);
}

void zoxMorvaneGameInit::OnGameInit() {
	// The level's chunk joins the saves of the running game only: tools and
	// tests that save without a game keep their own layout.
	zoxDelegate& saves = zoxSaveManager::Delegate();
	saves.UnregisterDelegate(zoxSaveEvents::OnSave, this);
	saves.UnregisterDelegate(zoxSaveEvents::OnLoad, this);
	saves.Register(zoxSaveEvents::OnSave, this, &zoxMorvaneGameInit::OnSave);
	saves.Register(zoxSaveEvents::OnLoad, this, &zoxMorvaneGameInit::OnLoad);
	for (int32_t action = 0; action < ACTION_COUNT; ++action) {
		zox::cActions->AddAction(static_cast<unsigned char>(action), actionNames[action]);
	}
}

void zoxMorvaneGameInit::OnGameStart() {
	// The session's parts of the layers above the framework are made here,
	// on the main thread, before the game thread and the renderer's
	// commands first reach them.
	SceneSession();
	EffectsSession();
	ParticlesSession();
	PlayerSession();
	const bool connecting = zoxNetwork::cNet->Init();
	if (!connecting && g_showintromovie.GetBool() && zox::cMoviePlayer) {
		zox::cMoviePlayer->StartVideoStream(STUDIO_MOVIE);
		zox::cMoviePlayer->StartVideoStream(INTRO_MOVIE);
	}
	// A level the start-up scripts already asked for (`map`, a demo
	// recording or playback) follows the sign-in instead of the title
	// screen: the player's profile is read first, and written at the end.
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t asked = game->GetPendingGameState();
	gameSession_s& session = zoxGame::Session();
	session.stateAfterSignIn = asked != GAMESTATE_NONE ? asked : GAMESTATE_TITLESCREEN;
	// So does a connection or a server asked for at start: a player signed
	// in from the start is not kept waiting for a press then.
	session.signInPrompt = asked == GAMESTATE_NONE && !connecting && !zoxNetwork::cNet->IsNetgame();
	game->SetPendingGameState(GAMESTATE_SIGNIN);
}

void zoxMorvaneGameInit::OnTick() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game->GetPendingGameState() != GAMESTATE_NONE) {
		return;
	}
	const int32_t state = game->GetCurrentGameState();
	if (state == GAMESTATE_TITLESCREEN && !zoxNetwork::cNet->IsClient() && TeamGameMode(sv_gamemode.GetInt())) {
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxPlayer* player = game->GetPlayer(id);
			if (!player->m_bPresent || (player->m_team >= 0 && player->m_team <= 3)) {
				continue;
			}
			const int32_t team = player->FindBestTeam();
			if (team >= 0) {
				player->SetTeam(team, false);
			}
		}
	}
	CloseConnectingNotice();
	zoxUIMultiplayerInstance::WatchHosting();
	if ((state == GAMESTATE_TITLESCREEN || state == GAMESTATE_PLAYLOOP) && zoxNetwork::cNet->CheckConnects()) {
		zoxGame::cMenuManager->Notify(CONNECTING_NOTICE, UI_MENU_NOTIFY_NONE, &CancelConnection);
	}
	zoxSocialSignIn* signIn = zoxSocial::cSignIn;
	if (state != GAMESTATE_SIGNIN && !signIn->StaticUsers() && signIn->NeedUserReset()) {
		zoxGame::cMenuManager->Clear();
		zoxNetwork::cNet->Shutdown(false);
		signIn->ResetUsers();
		game->SetPendingGameState(GAMESTATE_SIGNIN);
	}
}

void zoxMorvaneGameInit::OnSave(zoxArchive* archive) {
	levelSlot_t& level = zoxMorvaneGame::GetLevel();
	if (!level.IsValid()) {
		// A save outside a level keeps the chunk count: an empty level.
		zoxMorvaneLevel none;
		*archive <<= none;
		return;
	}
	*archive <<= *level;
}

void zoxMorvaneGameInit::OnLoad(zoxArchive* archive) {
	levelSlot_t& level = zoxMorvaneGame::GetLevel();
	level.Reset();
	// The level is the game's before it reads: its records link into its groups.
	level.Reset(new zoxMorvaneLevel());
	*level >>= *archive;
	zoxAssert(zoxMorvaneGame::GetLevel().IsValid() && "zoxMorvaneGame::GetLevel().IsValid()");
}

void zoxMorvaneGameInit::NearestFilteringChanged(zoxCvar& variable) {
	bool nearest = variable.GetBool();
	zoxRender::Delegate().Exec(zoxRenderEvents::OnFilterChange, nearest);
	zoxMorvaneGame::SetNearestFiltering(nearest);
}
