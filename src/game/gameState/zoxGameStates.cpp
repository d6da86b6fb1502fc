// Stands in for the game's states until they exist: each registers under its
// number and does the least the framework relies on.
// - Title screen, sign-in and credits: nothing runs; sign-in and credits
//   hand over to the title screen.
// - Play loop: gives every local player a bike on the level's first start and its HUD (reset when
//   it stops; updated each tick after the level, drawn after the scene), starts the level's actors,
//   tells the rules of every player entering a new game (and leaving when it
//   stops), hands the random seed to the demo service, runs every game
//   object and then the rules' tick, and
//   updates the level each tick (after a saved game, first checks that its
//   object slots are filled), draws each frame one player sub-view per
//   active local player (the bike's own camera, in the player's cell or
//   the window split into equal rows), gathers the scene into
//   them and records their rendering, and
//   while the automap is open ticks, draws and feeds it instead of the world,
//   the scene and the HUD (and closes it when it stops), and
//   leaves the level once its level-end variable is set: four seconds
//   later, "level complete" showing with the level's exit message and the
//   last second fading to black, or at once while a demo plays back (for a
//   splash demo: to the credits, the next splash demo or the title screen;
//   otherwise to the title screen). Stopping it stops any demo, runs what was recorded
//   and drops the frame's sub-views.
// - Change level: drops the objects of the old level and the level, makes an
//   empty level, loads it from the pending level path and starts a new game
//   in the play loop (a level that fails to load is a game error of its
//   geometry reader).
// - Title screen: drops the level.
// - Load game: reads the requested save into the game, whose saved state
//   takes over (a restored play loop builds the local players' HUD once the
//   save is read); without a save it says so and returns to the title screen.
#include "game/framework/zoxGameMode.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxActor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/hud/zoxMorvaneAutomap.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderLoading.h"
#include "renderer/zoxResolutionScale.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>

namespace {

void DropLevel() {
	zoxMorvaneGame::GetLevel().Reset();
}

// Every active local client's player flies a bike of its own.
void GiveLocalPlayersBikes() {
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		zoxPlayer* player = game->GetClientPlayer(local);
		if (player->m_pActor.IsValid()) {
			continue;
		}
		zoxPuppet* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bike->SetOwner(game->GetClientPlayerID(local));
		bike->Spawn();
		bike->SetPlayerStart(0);
		game->SetPlayerActiveInGame(player->m_playerID);
	}
}

// Every view's widgets leave play, kept for the next HUD; no player
// reaches them any more.
void ParkHuds() {
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t view = 0; view < zoxHud::VIEW_COUNT; ++view) {
		const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(view).m_widgets;
		for (int32_t id = 0; !widgets.IsEmpty() && id < MAX_PLAYERS; ++id) {
			if (zoxPlayer* player = game->GetPlayer(id)) {
				player->ForgetHudWidgets(widgets);
			}
		}
	}
	zoxGame::cHud->ParkAll();
}

// Every active local player's HUD for the level: the widgets of the HUD
// before it taken up again where they fit, the others made anew.
void SetupLocalHuds() {
	zoxGameLocal* game = zoxGame::cLocal;
	ParkHuds();
	zoxGame::cHud->BeginRebuild();
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		// A player restored without a bike has nothing for a HUD to show.
		if (game->GetLocalPlayerActive(local) && game->GetClientPlayer(local)->m_pActor) {
			game->GetClientPlayer(local)->SetupCommonHudWidgets();
		}
	}
	if (zoxGameMode* mode = game->GetGameModeObject()) {
		mode->SetupPlayerHudWidgets();
	}
	zoxGame::cHud->EndRebuild();
}

// Where the game goes once the level has ended.
void LeaveEndedLevel() {
	zoxGameLocal* game = zoxGame::cLocal;
	zoxMorvaneDemo* demo = zoxMorvaneGame::Demo();
	const splashInfo_s* splash = demo->SplashDemoActive() ? demo->GetActiveSplashDemoInfo() : nullptr;
	if (splash && splash->bJumpToCredits) {
		game->SetPendingGameState(GAMESTATE_CREDITS);
		return;
	}
	if (splash && !splash->nextSplashDemo.IsEmpty()) {
		// Started once the play loop has stopped, since stopping it stops any demo.
		zoxGame::Session().nextSplashDemo = splash->nextSplashDemo;
		game->SetPendingGameState(GAMESTATE_CHANGELEVEL);
		return;
	}
	game->SetPendingGameState(GAMESTATE_TITLESCREEN);
}

// One player sub-view per active local player with a bike in play.
void CreatePlayerSubViews() {
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t active = game->GetNumActiveLocalClients();
	if (active <= 0) {
		return;
	}
	const int32_t windowWidth = zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 640;
	const int32_t windowHeight = zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 480;
	const int32_t rowHeight = windowHeight / active;
	// Each local player's camera, kept across frames for its previous matrices.
	gameSession_s& session = zoxGame::Session();
	int32_t row = 0;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		const int32_t rowIndex = row++;
		zoxPlayer* player = game->GetClientPlayer(local);
		zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
		if (!bike) {
			continue;
		}
		// The player's own split-screen cell once it has one; a row until then.
		const bool cell = player->m_viewWidth > 0 && player->m_viewHeight > 0;
		const int32_t x = cell ? player->m_viewX : 0;
		const int32_t y = cell ? player->m_viewY : rowIndex * rowHeight;
		const int32_t width = cell ? player->m_viewWidth : windowWidth;
		const int32_t height = cell ? player->m_viewHeight : rowHeight;
		zoxRenderView& view = session.playerViews[local];
		if (session.playerViewStarted[local]) {
			view.m_previous = view.m_current;
		}
		view.SetWidthHeight(static_cast<float>(width), static_cast<float>(height));
		bike->SetupView(view);
		if (!session.playerViewStarted[local]) {
			view.m_previous = view.m_current;
		}
		session.playerViewStarted[local] = true;
		player->m_pRenderView = &view;

		zoxMorvaneScene::subView_s* subView =
			zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, bike->GetViewingGroup());
		subView->x = x;
		subView->y = y;
		// The scene draws at the view's (possibly reduced) size and stretches
		// the picture over the player's cell.
		subView->width = static_cast<int32_t>(view.m_fWidth);
		subView->height = static_cast<int32_t>(view.m_fHeight);
		subView->resolutionScaleX = view.m_fWidth > 0.0f ? static_cast<float>(width) / view.m_fWidth : 1.0f;
		subView->resolutionScaleY = view.m_fHeight > 0.0f ? static_cast<float>(height) / view.m_fHeight : 1.0f;
		subView->cellWidth = width;
		subView->cellHeight = height;
		subView->renderView = view;
		subView->viewerPlayer = player->m_playerID;
	}
}

// The first local view's scene targets are made by the loading frames, the
// size worked out as CreatePlayerSubViews and the bike's view do.
void QueueSceneWarmUp() {
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t active = game->GetNumActiveLocalClients();
	for (int32_t local = 0; local < MAX_LOCALPLAYERS && active > 0; ++local) {
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		const zoxPlayer* player = game->GetClientPlayer(local);
		const bool cell = player && player->m_viewWidth > 0 && player->m_viewHeight > 0;
		float width = static_cast<float>(
			cell ? player->m_viewWidth : (zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 640));
		float height = static_cast<float>(
			cell ? player->m_viewHeight : (zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 480) / active);
		if (const zoxResolutionScale* scale = zoxRender::cResolutionScale) {
			width *= scale->m_fWidthFraction;
			height *= scale->m_fHeightFraction;
		}
		zoxMorvaneScene::WarmViewSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
		zoxRender::cLoading->QueueStep(&zoxMorvaneScene::WarmViewTargets);
		return;
	}
}

template <typename Visit>
void ForEachActor(Visit visit) {
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object->InstanceOf(&zoxActor::info)) {
			visit(*static_cast<zoxActor*>(object));
		}
	}
}

}

class zoxGameStateTitleScreen : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateTitleScreen)

public:
	void Start() override {
		zoxGame::cLocal->RemoveAllGameObjects();
		DropLevel();
	}
};

class zoxGameStatePlayLoop : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStatePlayLoop)

public:
	void Start() override {
		GiveLocalPlayersBikes();
		ForEachActor([](zoxActor& actor) { actor.OnBeginLevel(); });
		zoxGameLocal* game = zoxGame::cLocal;
		zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		if (!game->IsNewGame() && level) {
			// A saved game's objects have put themselves back into their slots.
			level->VerifyPointers();
		}
		if (game->IsNewGame()) {
			game->SetNewGame(false);
			if (zoxGameMode* mode = game->GetGameModeObject()) {
				mode->NewGame();
				// A restored game keeps its bikes where the save left them.
				for (int32_t player = 0; player < MAX_PLAYERS; ++player) {
					mode->PlayerEnteredLevel(player, 0);
				}
			}
		}
		ForEachActor([](zoxActor& actor) {
			actor.OnPostBeginLevel();
			actor.m_events.Exec(zoxActorEvents::OnPostBeginLevel);
		});
		zoxMorvaneGame::Demo()->ProcessRandomSeed();
		SetupLocalHuds();
		QueueSceneWarmUp();
	}
	// A play loop read from a save starts without Start: the HUD the loop
	// before it dropped when it stopped is built for the restored players.
	void PostLoad() override { SetupLocalHuds(); }
	void Stop() override {
		zoxMorvaneGame::Automap()->Toggle(false);
		zoxRender::cCommands->FlushCommands();
		SceneSession().subViews.DestroyHead(zoxRender::cCommands->GetCurrentIndex());
		zoxMorvaneScene::ClearBloodDecals();
		gameSession_s& session = zoxGame::Session();
		for (bool& started : session.playerViewStarted) {
			started = false;
		}
		// Kept for the next level's or the loaded game's HUD.
		ParkHuds();
		if (zoxGameMode* mode = zoxGame::cLocal->GetGameModeObject()) {
			for (int32_t player = 0; player < MAX_PLAYERS; ++player) {
				mode->PlayerExitedLevel(player, 0);
			}
		}
		zoxMorvaneDemo* demo = zoxMorvaneGame::Demo();
		demo->StopDemo();
		if (!session.nextSplashDemo.IsEmpty()) {
			const zoxStr next = session.nextSplashDemo;
			session.nextSplashDemo = zoxStr();
			demo->StartSplashDemo(next.c_str());
			if (!demo->SplashDemoActive()) {
				zoxGame::cLocal->SetPendingGameState(GAMESTATE_TITLESCREEN);
			}
		}
	}
	void Tick() override {
		// The open map stands the world still.
		if (g_cAutomap.m_bOpen) {
			g_cAutomap.Update();
			return;
		}
		zoxGame::cLocal->UpdateGameObjects();
		if (zoxGameMode* mode = zoxGame::cLocal->GetGameModeObject()) {
			mode->Tick();
		}
		zoxGame::cTrailManager->UpdateTrails();
		zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		if (level) {
			level->Update();
		}
		zoxGame::cHud->Update();
		if (level && level->HasLevelEnded() && zoxGame::cLocal->GetPendingGameState() == GAMESTATE_NONE) {
			// The ended level stays a while, its exit message and "level
			// complete" on screen, and fades to black before it is left; a
			// demo played back (the title's attract loop) moves on at once.
			if (zoxMorvaneGame::Demo()->IsPlayingBack()) {
				LeaveEndedLevel();
			} else if (m_exitTicksLeft < 0) {
				m_exitTicksLeft = EXIT_TICKS;
				zoxMorvaneGame::AddTopMessage("$LEVEL_COMPLETE", zoxColor::green, EXIT_TICKS);
			} else if (--m_exitTicksLeft <= 0) {
				LeaveEndedLevel();
			}
		}
	}
	// A bike waiting to be respawned: any key, mouse or controller button of
	// its slot asks for the respawn through the slot's fire action (its held
	// counter keeps following the real action).
	bool ProcessInput(inputEvent_s* event) override {
		if (event->type != inputEvent_s::KEY_DOWN && event->type != inputEvent_s::MOUSE_DOWN &&
			event->type != inputEvent_s::CONTROLLER_DOWN) {
			return zoxMorvaneGame::Automap()->ProcessInput(event);
		}
		const int32_t slot = event->slot >= 0 && event->slot < MAX_LOCALPLAYERS ? event->slot : 0;
		zoxGameLocal* game = zoxGame::cLocal;
		if (!game->GetLocalPlayerActive(slot)) {
			return zoxMorvaneGame::Automap()->ProcessInput(event);
		}
		const zoxPuppet* bike = game->GetClientPlayer(slot)->m_pActor.Get();
		if (!bike || bike->m_deathState != DEATH_STATE_WAITING) {
			return zoxMorvaneGame::Automap()->ProcessInput(event);
		}
		zoxGame::Session().commands[slot].m_buttons =
			static_cast<uint16_t>(zoxGame::Session().commands[slot].m_buttons | (1u << zoxPlayerCmd::ACTION_FIREPRIMARY));
		return true;
	}
	// The bike's death state while it waits to be respawned.
	static constexpr int32_t DEATH_STATE_WAITING = 3;

	void Draw() override {
		// Each local view's rectangle and HUD style, before anything draws.
		zoxGameLocal* game = zoxGame::cLocal;
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			if (game->GetLocalPlayerActive(local)) {
				zoxPlayer* player = game->GetClientPlayer(local);
				player->UpdateViewport();
				player->UpdateHudStyle();
			}
		}
		if (!zoxMorvaneGame::GetLevel().Get()) {
			return;
		}
		// The open map replaces the scene's views and the HUD.
		if (!g_cAutomap.m_bOpen) {
			CreatePlayerSubViews();
		}
		zoxMorvaneScene::ProcessSceneForSubViews();
		zoxMorvaneScene::RecordRenderSubViews();
		if (g_cAutomap.m_bOpen) {
			g_cAutomap.Draw();
		} else {
			zoxGame::cHud->Display();
		}
		if (m_exitTicksLeft >= 0 && m_exitTicksLeft < EXIT_FADE_TICKS) {
			DrawExitFade(1.0f - static_cast<float>(m_exitTicksLeft) / static_cast<float>(EXIT_FADE_TICKS));
		}
	}

	// How long an ended level stays, in ticks, and the last of them, which
	// fade it to black.
	static constexpr int32_t EXIT_TICKS = 240;
	static constexpr int32_t EXIT_FADE_TICKS = 60;

private:
	// Black of that opacity over the whole window.
	static void DrawExitFade(float opacity) {
		const int32_t width = zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 640;
		const int32_t height = zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 480;
		const zoxColor black(0, 0, 0, static_cast<uint8_t>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
		// Well past the 640 x 480 HUD space, whatever the window's aspect.
		const zoxHudCanvas::vertex_s corners[4] = {
			{-4096.0f, -4096.0f, 0.0f, 0.0f, black},
			{4096.0f, -4096.0f, 1.0f, 0.0f, black},
			{-4096.0f, 4096.0f, 0.0f, 1.0f, black},
			{4096.0f, 4096.0f, 1.0f, 1.0f, black},
		};
		static constexpr uint32_t TRIANGLES[6] = {0, 2, 1, 1, 2, 3};
		zoxHudCanvas& canvas = zoxHudCanvas::Current();
		canvas.BeginView(0, 0, width, height, height);
		canvas.Mesh(nullptr, corners, 4, TRIANGLES, 6);
		canvas.EndViews(width, height);
	}

	// Ticks left before the ended level is left; -1 while it has not ended.
	int32_t m_exitTicksLeft = -1;
};

class zoxGameStateChangeLevel : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateChangeLevel)

public:
	void Start() override {
		zoxGame::cLocal->RemoveAllGameObjects();
		DropLevel();
		zoxMorvaneLevel* level = new zoxMorvaneLevel();
		zoxMorvaneGame::GetLevel().Reset(level);
		// A level that cannot be played stops this state with a game error.
		level->LoadLevel(zoxGame::Session().pendingLevel);
		zoxGame::cLocal->SetNewGame(true);
		zoxGame::cLocal->SetPendingGameState(GAMESTATE_PLAYLOOP);
	}
};

class zoxGameStateLoadGame : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateLoadGame)

public:
	void Start() override {
		zoxGameLocal* game = zoxGame::cLocal;
		const int32_t slot = game->PendingSaveSlot();
		if (zoxGame::cSaveManager->SaveSlotExists(slot) != 1) {
			game->Print("No saved game in slot %i\n", slot);
			game->SetPendingGameState(GAMESTATE_TITLESCREEN);
			return;
		}
		// The saved game replaces the level's objects, and this state with
		// its own (detached, so this object outlives the call).
		game->RemoveAllGameObjects();
		zoxGame::cSaveManager->Load(slot);
		if (game->GetGameStateObject() == this) {
			game->Print("The saved game in slot %i could not be read\n", slot);
			game->SetPendingGameState(GAMESTATE_TITLESCREEN);
			return;
		}
		game->Print("Loaded the saved game of slot %i\n", slot);
	}
};

class zoxGameStateSignIn : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateSignIn)

public:
	void Start() override {
		// A signed-in player's profile is read, and from then on written.
		if (zoxSocial::cSignIn->IsUserValid(0)) {
			zoxGame::cProfile->Load();
		}
		gameSession_s& session = zoxGame::Session();
		zoxGame::cLocal->SetPendingGameState(session.stateAfterSignIn);
		// A later sign-in (a user change) leads to the title screen.
		session.stateAfterSignIn = GAMESTATE_TITLESCREEN;
	}
};

class zoxGameStateCredits : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateCredits)

public:
	void Start() override { zoxGame::cLocal->SetPendingGameState(GAMESTATE_TITLESCREEN); }
};

ZOX_IMPLEMENT_CLASS(zoxGameStateTitleScreen, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStatePlayLoop, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateChangeLevel, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateLoadGame, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateSignIn, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateCredits, zoxGameState)

namespace {

struct registerStates_t {
	registerStates_t() {
		zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &zoxGameStateTitleScreen::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_PLAYLOOP] = &zoxGameStatePlayLoop::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_CHANGELEVEL] = &zoxGameStateChangeLevel::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_LOADGAME] = &zoxGameStateLoadGame::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_SIGNIN] = &zoxGameStateSignIn::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_CREDITS] = &zoxGameStateCredits::info;
	}
} s_registerStates;

}
