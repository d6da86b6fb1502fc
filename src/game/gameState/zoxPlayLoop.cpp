/*
 * Runs a level as a game state, from entry to exit. Start enters a fresh level and PostLoad a
 * loaded one, and both pass through InitCommon, which resets the views, rebuilds the HUD and turns
 * the picture black. Tick then advances the world and the fade, Draw builds one scene view per
 * local player plus extra ones, and Stop tears everything down. Matrices of the last frame live in
 * the game session by player slot, so each frame's view can be set against the one before. Changes
 * of state are only requested as a pending state, and Stop reads that request to decide about the
 * music.
 */
#include "game/gameState/zoxPlayLoop.h"

#include "audio/zoxMusic.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "core/zoxInterpolantManager.h"
#include "core/zoxStatManager.h"
#include "framework/zoxAssert.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxSaveManager.h"
#include "game/hud/zoxHud.h"
#include "game/gameState/zoxMorvaneFrontEnd.h"
#include "game/gameState/zoxMorvanePathRide.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/hud/zoxMorvaneAutomap.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/menu/zoxUIMenuManager.h"
#include "renderer/zoxRenderKeptPicture.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/scene/zoxMorvaneCameraSubView.h"
#include "game/scene/zoxMorvaneScene.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderLoading.h"
#include "renderer/zoxResolutionScale.h"
#include "script/zoxScriptManager.h"
#include "social/zoxSocialManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZOX_IMPLEMENT_CLASS(zoxPlayLoop, zoxGameState)

namespace {

zoxCvar g_showRearViewMirror("g_showRearViewMirror", CVF_BOOL | CVF_CONFIG, "1", "Displays the rear view mirror");

void ShowRearMirrorCommand() {
	g_showRearViewMirror.Set(g_showRearViewMirror.GetBool() ? 0 : 1);
}

// Only a request is made here, and without a local game the command does nothing.
void ReturnToTitleCommand() {
	if (zoxGame::cLocal) {
		zoxGame::cLocal->SetPendingGameState(GAMESTATE_TITLESCREEN);
	}
}

zoxCommandItem s_playLoopCommands[] = {
	{"showrearmirror", &ShowRearMirrorCommand},
	{"returntotitle", &ReturnToTitleCommand},
};

// The mirror and the level's camera views look with this field of view.
constexpr float EXTRA_VIEW_FOV = 74.0f;
// A splash demo's fixed camera sees this far.
constexpr float SPLASH_VIEW_FAR = 50000.0f;

// value moved by step towards target, landing on it once within rounding of
// it: sixty steps of 1/60 add up to a little more or less than one.
float StepTowards(float value, float step, float target) {
	constexpr float ROUNDING = 1.0e-3f;
	const float moved = value + step;
	// The sign of step picks the side to test, and an overshoot lands on target too. With value
	// 0.017, step -1/60 and target 0, moved is about 0.0003, which is within ROUNDING, so 0 comes
	// back. TickRoundEnd relies on this exact landing when it compares the fade with 1 and 0.
	if (step > 0.0f ? moved >= target - ROUNDING : moved <= target + ROUNDING) {
		return target;
	}
	return moved;
}

// The mode may be null, so callers test it before use; the local game itself must exist.
zoxGameMode* Mode() {
	return zoxGame::cLocal->GetGameModeObject();
}

// Calls visit for the actors among the game objects. The list is a ring whose head carries no
// object, so the walk ends on coming back to the head. The next node is fetched before the visit,
// so a visit may unlink its own object but must leave the following one in place.
template <typename Visit>
void ForEachActor(Visit visit) {
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head;) {
		// The visit may remove the object from the list.
		zoxLinklist<zoxGameObject>* next = node->NextNode();
		zoxGameObject* object = node->Owner();
		// The class test has to come before the cast, since the list also holds objects that are
		// not actors.
		if (object && object->InstanceOf(&zoxActor::info)) {
			visit(*static_cast<zoxActor*>(object));
		}
		node = next;
	}
}

// Without a platform app the window counts as 640 by 480, here and in WindowHeight.
int32_t WindowWidth() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 640;
}

int32_t WindowHeight() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 480;
}

// Black of that opacity over the whole window.
void DrawOverlay(float opacity) {
	const int32_t width = WindowWidth();
	const int32_t height = WindowHeight();
	// The overlay opens and closes a canvas view of its own, so DrawLevel can lay two of them over
	// one another in a frame.
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.BeginView(0, 0, width, height, height);
	zoxMorvaneFrontEnd::Overlay(opacity);
	canvas.EndViews(width, height);
}

// The first local view's scene targets are made by the loading frames, at
// the size the first frame will ask for.
void QueueSceneWarmUp() {
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t active = game->GetNumActiveLocalClients();
	for (int32_t local = 0; local < MAX_LOCALPLAYERS && active > 0; ++local) {
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		zoxPlayer* player = game->GetClientPlayer(local);
		// The viewport is brought up to date first, because its size is read right below; a size
		// of zero falls back to the window's.
		player->UpdateViewport();
		float width = static_cast<float>(player->m_viewWidth > 0 ? player->m_viewWidth : WindowWidth());
		float height = static_cast<float>(player->m_viewHeight > 0 ? player->m_viewHeight : WindowHeight());
		if (const zoxResolutionScale* scale = zoxRender::cResolutionScale) {
			// A 1280 by 720 view with both fractions at 0.5 is warmed at 640 by 360. Without this
			// the targets would be made at a size the scaled view does not use.
			width *= scale->m_fWidthFraction;
			height *= scale->m_fHeightFraction;
		}
		zoxMorvaneScene::WarmViewSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
		zoxRender::cLoading->QueueStep(&zoxMorvaneScene::WarmViewTargets);
		// One active player is enough: the loop ends at the first one found.
		return;
	}
}

// Every view's widgets leave play, kept for the next HUD; no player
// reaches them any more.
void ParkHuds() {
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t view = 0; view < zoxHud::VIEW_COUNT; ++view) {
		const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(view).m_widgets;
		// Each player is asked to forget the widgets of every view, not just of their own, and
		// this happens while the view's list still names them, before ParkAll. A view without
		// widgets skips the loop.
		for (int32_t id = 0; !widgets.IsEmpty() && id < MAX_PLAYERS; ++id) {
			if (zoxPlayer* player = game->GetPlayer(id)) {
				player->ForgetHudWidgets(widgets);
			}
		}
	}
	zoxGame::cHud->ParkAll();
}

// Where the game goes once a round's fade has reached black.
void LeaveEndedLevel() {
	zoxGameLocal* game = zoxGame::cLocal;
	zoxMorvaneDemo* demo = zoxMorvaneGame::Demo();
	const splashInfo_s* splash = demo->SplashDemoActive() ? demo->GetActiveSplashDemoInfo() : nullptr;
	// The jump to the credits is tested first, so a splash demo that has both the jump and a
	// follow-up never stores the follow-up.
	if (splash && splash->bJumpToCredits) {
		game->SetPendingGameState(GAMESTATE_CREDITS);
		return;
	}
	if (splash && !splash->nextSplashDemo.IsEmpty()) {
		// Started once this level has stopped: the stop ends the demo running.
		zoxGame::Session().nextSplashDemo = splash->nextSplashDemo;
		game->SetPendingGameState(GAMESTATE_CHANGELEVEL);
		return;
	}
	if (zoxNetwork::cNet->IsServer()) {
		zoxNetworkMessages::cMessages->SetGameState(GAMESTATE_TITLESCREEN);
	}
	game->SetPendingGameState(GAMESTATE_TITLESCREEN);
}

// The level's music: its definition is found by the last folder of
// "levels/<name>/<name>".
void PlayLevelMusic() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		return;
	}
	// The level name may itself hold folders, which changes what is found. For "foo" the path is
	// "levels/foo/foo" and the name "foo"; for "ep1/foo" it is "levels/ep1/foo/ep1/foo" and the
	// name "ep1", the folder just before the last slash.
	const zoxStr path(zoxStr::Format("levels/%s/%s", level->m_levelName.c_str(), level->m_levelName.c_str()));
	const char* text = path.c_str();
	const char* last = std::strrchr(text, '/');
	const char* folder = text;
	// Walks back from the last slash to the one before it; folder then points just behind that
	// earlier slash. The format string puts slashes in the path, so last is not null.
	for (const char* at = last; at > text; --at) {
		if (at[-1] == '/') {
			folder = at;
			break;
		}
	}
	const zoxStr name(folder, static_cast<size_t>(last - folder));
	// A level without a definition leaves the music as it is.
	if (const mapInfo_t* info = zoxMorvaneGame::GetLevelInfo(name.c_str())) {
		zoxMorvaneGame::PlayMusicTrack(info->musictrack);
	}
}

}

// The timer is made on the first call and kept for the rest of the program, so later levels go on
// using the same one.
zoxStatPerformanceTimer& zoxPlayLoop::StatTimerGameObjects() {
	static zoxStatPerformanceTimer* timer =
		new zoxStatPerformanceTimer("Game Object Time", *zoxStatManager::GetProgramGroup("morvane"));
	return *timer;
}

// Places the mirror in the upper right of a view, with its right edge at 95% of the width and a
// 4:3 shape. Each product is cut to whole pixels: a 1366 by 768 view gives x 1024, y 102, width
// 1297 - 1024 = 273 and height 204. A very narrow view can give a width of 0, which
// AddRearViewMirror checks.
insetRect_s zoxPlayLoop::RearViewRect(int32_t width, int32_t height) {
	insetRect_s rect;
	rect.x = static_cast<int32_t>(static_cast<float>(width) * 0.75f);
	rect.y = static_cast<int32_t>(static_cast<float>(height) * 0.13333334f);
	rect.width = static_cast<int32_t>(static_cast<float>(width) * 0.95f) - rect.x;
	rect.height = static_cast<int32_t>(static_cast<float>(rect.width) / 1.3333334f);
	return rect;
}

// Entering and leaving --------------------------------------------------------

void zoxPlayLoop::Start() {
	zoxGameLocal* game = zoxGame::cLocal;
	zoxGameMode* mode = Mode();
	// Both counters are reset together, because Tick derives the whole number from the float
	// total; resetting only the former would bring the old count back after one tick.
	m_iTickCount = 0;
	m_fTickTotal = 0.0f;
	// Called for its side effect alone: the timer exists before the first tick wants to measure
	// with it.
	StatTimerGameObjects();
	// Nowhere to put a bike: the level cannot be played (the error ends this
	// state and the title screen follows). Rules that enter a level at its
	// restart points need no player start.
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const bool restartPointStart = mode && mode->StartsAtRestartPoints() && level && level->m_restartPoints.Length() > 0;
	if (level && level->m_startPositions.Length() == 0 && !restartPointStart) {
		game->Error("zoxPlayLoop::Start: level %s has no player start\n", level->m_levelName.c_str());
		return;
	}
	if (mode) {
		for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot) {
			// The bike found at a player start takes the slot number as its network id, before any
			// actor hears that the level begins.
			if (zoxPuppet* bike = mode->FindPlayerStart(slot)) {
				zoxNetworkObjectPool::AssignNetIDForce(bike, static_cast<int16_t>(slot));
			}
		}
	}
	// The order of the next steps matters: all actors begin, then the players enter, then all
	// actors get their second call. In OnPostBeginLevel an actor can therefore count on the others
	// having begun and on the players having been entered.
	ForEachActor([](zoxActor& actor) { actor.OnBeginLevel(); });
	if (mode) {
		for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot) {
			const zoxPuppet* bike = game->GetPlayer(slot)->m_pActor.Get();
			// A bike restored from elsewhere is not entered a second time; InitCommon only gives
			// it its owner again. A slot without a bike is still reported to the mode.
			if (!bike || (bike->m_dwFlags & zoxActor::FLAG_RESTORED) == 0) {
				mode->PlayerEnteredLevel(slot, 0);
			}
		}
	}
	if (game->IsNewGame()) {
		if (mode) {
			mode->NewGame();
		}
		// Cleared at once, so that the next level of the same game does not run NewGame again.
		game->SetNewGame(false);
	}
	ForEachActor([](zoxActor& actor) {
		actor.OnPostBeginLevel();
		actor.m_events.Exec(zoxActorEvents::OnPostBeginLevel);
	});
	if (mode) {
		mode->GameStarted();
	}
	// This comes after the players have entered, because the HUD is set up only for local players
	// who already have a bike.
	InitCommon();
	zoxMorvaneGame::Demo()->ProcessRandomSeed();
	zoxMorvaneGame::SetPresence();
	QueueSceneWarmUp();
}

// The part of entering a level that a fresh start and a loaded game share. It expects the players'
// bikes to be in place already.
void zoxPlayLoop::InitCommon() {
	zoxGameLocal* game = zoxGame::cLocal;
	gameSession_s& session = zoxGame::Session();
	// A level started or a save loaded opens the pause menu on its first
	// row, not on the row the last game's player left it at.
	zoxGame::cMenuManager->State().screens.RemoveValue(IN_GAME_MENU);
	for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot) {
		zoxPlayer* player = game->GetPlayer(slot);
		if (game->IsClientPlayer(player)) {
			session.playerViews[slot] = zoxRenderView();
			session.playerViews[slot].FitToScreen();
			// With the flags cleared, the first frame takes its own matrices as the previous ones
			// instead of those from the level before.
			session.playerViewStarted[slot] = false;
			session.rearViewPrevious[slot] = viewMatrices_t();
			session.rearViewStarted[slot] = false;
			player->m_pRenderView = &session.playerViews[slot];
		}
		zoxPuppet* bike = player->m_pActor.Get();
		if (bike && (bike->m_dwFlags & zoxActor::FLAG_RESTORED) != 0) {
			bike->SetOwner(slot);
		}
	}
	if (zoxPlatform::cInput) {
		// The main thread's input pump applies it.
		zoxPlatform::cInput->m_bWantGrab = true;
	}
	if (zox::cEngine) {
		zox::cEngine->m_bShowCursor = false;
	}
	// The widgets of the HUD before are taken up again where they fit.
	ParkHuds();
	zoxGame::cHud->BeginRebuild();
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		// A player restored without a bike has nothing for a HUD to show.
		if (game->GetLocalPlayerActive(local) && game->GetClientPlayer(local)->m_pActor) {
			game->GetClientPlayer(local)->SetupCommonHudWidgets();
		}
	}
	if (zoxGameMode* mode = Mode()) {
		mode->SetupPlayerHudWidgets();
	}
	zoxGame::cHud->EndRebuild();
	if (zox::cEngine) {
		zox::cEngine->m_bOneTick = true;
	}
	// The level starts fully black. TickRoundEnd brings the fade down, and Tick does not call it
	// before FIRST_UPDATE_TICK, so the picture stays black through the held ticks.
	m_fFade = 1.0f;
	m_bFadedIn = false;
	m_bRoundEndSaid = false;
	PlayLevelMusic();
}

// Enters a loaded game without the begin-level calls, the mode's player entries or the counter
// reset that Start makes. The fade does start over from black, through InitCommon.
void zoxPlayLoop::PostLoad() {
	InitCommon();
	if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
		level->VerifyPointers();
		level->m_cTextMgr.RemindOpening();
	}
}

void zoxPlayLoop::Stop() {
	zoxMorvanePathRide::Stop();
	zoxGameLocal* game = zoxGame::cLocal;
	gameSession_s& session = zoxGame::Session();
	zoxGame::cMenuManager->Clear();
	zoxRender::KeptPicture().Drop();
	// Recorded commands are flushed before the sub views go, since those commands may still draw
	// from them.
	zoxRender::cCommands->FlushCommands();
	SceneSession().subViews.DestroyHead(zoxRender::cCommands->GetCurrentIndex());
	zoxMorvaneScene::ClearBloodDecals();
	zoxMorvaneGame::Automap()->Toggle(false);
	// Kept for the next level's or the loaded game's HUD.
	ParkHuds();
	// From here the teardown goes from users to what they use: players exit while their bikes
	// exist, actors end while the level exists, and only then do scripts, objects and finally the
	// level itself go.
	zoxGameMode* mode = Mode();
	if (mode) {
		for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot) {
			mode->PlayerExitedLevel(slot, 0);
		}
	}
	const int32_t pending = game->GetPendingGameState();
	// Music plays on across a restart, a level change or a load; any other pending state, such as
	// the title screen, stops it.
	if (pending != GAMESTATE_PLAYLOOP && pending != GAMESTATE_CHANGELEVEL && pending != GAMESTATE_LOADGAME) {
		zox::cMusic->Stop();
	}
	ForEachActor([](zoxActor& actor) { actor.OnEndLevel(); });
	game->StopSounds();
	if (mode) {
		mode->LevelEnded();
	}
	zoxGame::cScriptManager->DestroyLevelScripts();
	game->RemoveAllGameObjects();
	zoxMorvaneDemo* demo = zoxMorvaneGame::Demo();
	demo->StopDemo();
	zoxMorvaneGame::GetLevel().Reset();
	for (int32_t slot = 0; slot < MAX_PLAYERS; ++slot) {
		zoxPlayer* player = game->GetPlayer(slot);
		// Only a pointer into the session's own array is cleared; a view set from elsewhere is
		// left alone.
		if (player->m_pRenderView == &session.playerViews[slot]) {
			player->m_pRenderView = nullptr;
		}
		session.playerViewStarted[slot] = false;
		session.rearViewStarted[slot] = false;
	}
	if (zox::cEngine) {
		zox::cEngine->m_bOneTick = true;
	}
	if (!session.nextSplashDemo.IsEmpty()) {
		// The name is copied before the field is emptied, so it stays valid for the call below,
		// and the emptied field keeps the next Stop from starting the same demo again.
		const zoxStr next = session.nextSplashDemo;
		session.nextSplashDemo = zoxStr();
		demo->StartSplashDemo(next.c_str());
		// If no demo runs after the attempt, the title screen replaces whatever state was pending.
		if (!demo->SplashDemoActive()) {
			game->SetPendingGameState(GAMESTATE_TITLESCREEN);
		}
	}
}

// Ticks --------------------------------------------------------------------------

void zoxPlayLoop::Tick() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game->HasError()) {
		return;
	}
	const int32_t menuWords = game->AllMenuWords();
	if (m_iTickCount >= FIRST_UPDATE_TICK) {
		// Quick saves and loads are left out of network games. If both are asked for in one tick,
		// the save wins and the load is dropped.
		if (!zoxNetwork::cNet->IsNetgame()) {
			if (menuWords & zoxGameLocal::MENU_QUICKSAVE) {
				QuickSave();
			} else if (menuWords & zoxGameLocal::MENU_QUICKLOAD) {
				QuickLoad();
			}
		}
		zoxMorvaneAutomap* automap = zoxMorvaneGame::Automap();
		// An open automap stops the objects, the level and the HUD, but not TickRoundEnd below, so
		// a fade goes on behind it.
		if (automap->IsOpen()) {
			automap->Update();
		} else {
			{
				zoxStatPerformanceTimer& timer = StatTimerGameObjects();
				timer.StartTimer();
				// The pilot's command before the bike reads (and a demo records) it.
				zoxMorvanePathRide::Steer();
				// Objects move first, so the mode, the path ride and the trails work from this
				// tick's positions and not from the last one's.
				game->UpdateGameObjects();
				if (zoxGameMode* mode = Mode()) {
					mode->Tick();
				}
				zoxMorvanePathRide::Tick();
				zoxGame::cTrailManager->UpdateTrails();
				timer.EndTimer();
			}
			if (zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel()) {
				level->Update();
			}
			zoxGame::cHud->Update();
		}
		TickRoundEnd();
	}
	const bool menuOpen = zoxGame::cMenuManager->IsMenuOpen();
	// The press that closed a menu may still be among the menu words and would open it again at
	// once. If the last tick saw a menu and this one does not, opening is skipped for this tick
	// only; the flag is false by the next one.
	const bool closedByThisPress = m_bMenuOpenLastTick;
	m_bMenuOpenLastTick = menuOpen;
	if (!menuOpen && !closedByThisPress) {
		const bool wanted = (menuWords & zoxGameLocal::MENU_ACTIVATE) != 0 || zoxSocial::cManager->InOverlay();
		if (wanted && CanUseMenu()) {
			zoxGame::cMenuManager->PushMenu(IN_GAME_MENU);
			// Without a GUI no menu opens, and nothing would be there to unpause.
			const bool opened = zoxGame::cMenuManager->IsMenuOpen();
			// The flag was stored above while the menu was still closed, so it is stored again now
			// that one may have opened.
			m_bMenuOpenLastTick = opened;
			zoxGameMode* mode = Mode();
			// Where the mode cannot be paused, or there is none, the menu opens over a level that
			// keeps running with its sound.
			if (opened && mode && mode->Pausable()) {
				if (zox::cInterpolantManager) {
					zox::cInterpolantManager->SavePreviousValues();
				}
				game->SetPaused(true);
				game->StopSounds();
				zox::cMusic->Pause();
			}
		}
	}
	m_fTickTotal += 1.0f;
	m_iTickCount = static_cast<int32_t>(m_fTickTotal);
}

// True under the same two conditions in which Tick leaves the objects alone; a change to those
// conditions there has to be made here as well.
bool zoxPlayLoop::HoldsWorld() const {
	return m_iTickCount < FIRST_UPDATE_TICK || zoxMorvaneGame::Automap()->IsOpen();
}

// Moves the fade once per tick: up to black while the mode says the round has ended, otherwise
// down to the resting level.
void zoxPlayLoop::TickRoundEnd() {
	zoxGameLocal* game = zoxGame::cLocal;
	const bool multiplayer = game->GetGameMode() != 0;
	// Outside game mode 0 the fade comes to rest at MULTIPLAYER_FADE_HOLD instead of 0. If that is
	// above 0, the faded-in message below is not reached.
	const float hold = multiplayer ? MULTIPLAYER_FADE_HOLD : 0.0f;
	zoxGameMode* mode = Mode();
	if (mode && mode->RoundEnded()) {
		if (zoxNetwork::cNet->IsServer()) {
			zoxNetworkMessages::cMessages->EndLevel();
		}
		if (!m_bRoundEndSaid) {
			m_bRoundEndSaid = true;
			zoxPlatform::cApp->DPrintf("zoxPlayLoop: the round ended in tick %d\n", m_iTickCount);
		}
		// The step starts from the present fade, so a round that ends during the fade-in turns
		// round from there without a jump.
		m_fFade = StepTowards(m_fFade, multiplayer ? MULTIPLAYER_FADE_OUT_STEP : FADE_STEP, 1.0f);
		// Asked once: a state change already pending (a menu's, a load's) wins.
		if (m_fFade >= 1.0f && game->GetPendingGameState() == GAMESTATE_NONE) {
			zoxPlatform::cApp->DPrintf("zoxPlayLoop: the round's end faded out in tick %d\n", m_iTickCount);
			LeaveEndedLevel();
		}
		return;
	}
	if (m_fFade > hold) {
		m_fFade = StepTowards(m_fFade, -FADE_STEP, hold);
	}
	if (!m_bFadedIn && m_fFade <= 0.0f) {
		// Said for whoever waits on a clear picture of the level.
		m_bFadedIn = true;
		zoxPlatform::cApp->DPrintf("zoxPlayLoop: the level has faded in\n");
	}
}

void zoxPlayLoop::PausedTick() {
	if (zoxGameMode* mode = Mode()) {
		mode->PausedTick();
	}
}

// A lone player whose bike waits for its respawn, or is in the reborn state, cannot open the menu,
// because CheckRespawn takes a press during the wait as the wish to return. With several local
// players, or without a bike, the menu is always allowed.
bool zoxPlayLoop::CanUseMenu() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game->GetNumActiveLocalClients() > 1) {
		return true;
	}
	zoxPlayer* player = game->GetClientPlayer(0);
	const zoxPuppet* bike = player && player->m_bPresent ? player->m_pActor.Get() : nullptr;
	if (!bike) {
		return true;
	}
	return bike->m_deathState != zoxPuppet::DEATH_WAITING && (bike->m_stateFlags & zoxPuppet::STATE_REBORN) == 0;
}

void zoxPlayLoop::QuickSave() {
	zoxGame::cSaveManager->QuickSave();
}

void zoxPlayLoop::QuickLoad() {
	// Slot -1 stands for the quick save here, and any answer other than 1 means nothing is loaded.
	if (zoxGame::cSaveManager->SaveSlotExists(-1) == 1) {
		zoxGame::cSaveManager->QuickLoad();
	}
}

// Input ------------------------------------------------------------------------------

bool zoxPlayLoop::CheckRespawn(inputEvent_s* event) {
	if (event->type != inputEvent_s::KEY_DOWN && event->type != inputEvent_s::MOUSE_DOWN &&
		event->type != inputEvent_s::CONTROLLER_DOWN) {
		return false;
	}
	const int32_t slot = event->slot;
	// The slot comes from the event and indexes the commands below, so its range is checked before
	// anything else uses it.
	if (slot < 0 || slot >= MAX_LOCALPLAYERS) {
		return false;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game->GetLocalPlayerActive(slot)) {
		return false;
	}
	const zoxPlayer* player = game->GetClientPlayer(slot);
	const zoxPuppet* bike = player && player->m_bPresent ? player->m_pActor.Get() : nullptr;
	if (!bike || bike->m_deathState != zoxPuppet::DEATH_WAITING) {
		return false;
	}
	// The slot's fire action; its held counter keeps following the real one.
	zoxPlayerCmd& command = zoxGame::Session().commands[slot];
	command.m_buttons = static_cast<uint16_t>(command.m_buttons | (1u << zoxPlayerCmd::ACTION_FIREPRIMARY));
	return true;
}

bool zoxPlayLoop::ProcessInput(inputEvent_s* event) {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!event || game->HasError() || game->GetPendingGameState() == GAMESTATE_CHANGELEVEL) {
		return false;
	}
	// The respawn is asked first, so a waiting player's press does not reach the automap.
	if (CheckRespawn(event)) {
		return true;
	}
	return zoxMorvaneGame::Automap()->ProcessInput(event);
}

// Drawing --------------------------------------------------------------------------

void zoxPlayLoop::BuildSplashView() {
	zoxGameLocal* game = zoxGame::cLocal;
	gameSession_s& session = zoxGame::Session();
	if (zoxPlayer* first = game->GetClientPlayer(0)) {
		first->UpdateViewport();
	}
	const splashInfo_s* splash = zoxMorvaneGame::Demo()->GetActiveSplashDemoInfo();
	zoxAssert(splash != nullptr && "pInfo != nullptr");
	if (!splash) {
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const uint32_t group = level ? level->PointInGroup(splash->fixedPosition) : 0;
	zoxMorvaneScene::subView_s* subView = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, group);
	zoxRenderView& view = subView->renderView;
	view.m_vOrigin = splash->fixedPosition;
	view.m_qRotation = splash->fixedRotation;
	view.SetWidthHeight(static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()));
	view.m_fZFar = SPLASH_VIEW_FAR;
	view.SetFOV(EXTRA_VIEW_FOV);
	view.SetupMatrices();
	view.MakeClipPlanes();
	// The fixed camera borrows slot 0's mirror history, which is free because DrawLevel builds
	// either this view or the players' views with their mirrors. In the first frame current and
	// previous are the same, so no movement shows.
	view.m_previous = session.rearViewStarted[0] ? session.rearViewPrevious[0] : view.m_current;
	session.rearViewPrevious[0] = view.m_current;
	session.rearViewStarted[0] = true;
	subView->x = 0;
	subView->y = 0;
	subView->width = WindowWidth();
	subView->height = WindowHeight();
	// No player looks through this view, hence -1.
	subView->viewerPlayer = -1;
	session.playerViews[0] = view;
}

// Builds the main view of each active local player who has a bike. The local number picks the
// player, while the session's views are indexed by that player's slot, and the two may differ.
void zoxPlayLoop::BuildPlayerViews(int32_t activeClients) {
	zoxGameLocal* game = zoxGame::cLocal;
	gameSession_s& session = zoxGame::Session();
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		const int32_t slot = game->GetClientPlayerID(local);
		zoxPlayer* player = game->GetPlayer(slot);
		player->UpdateViewport();
		player->UpdateHudStyle();
		zoxPuppet* bike = player->m_pActor.Get();
		if (!bike) {
			continue;
		}
		const uint32_t group = bike->GetViewingGroup();
		zoxRenderView& view = session.playerViews[slot];
		// The old matrices must be saved before SetupView overwrites them. In frame 1 nothing is
		// saved and previous is set to the new current afterwards; in frame 2 previous becomes
		// frame 1's matrices.
		if (session.playerViewStarted[slot]) {
			view.m_previous = view.m_current;
		}
		bike->SetupView(view);
		if (!session.playerViewStarted[slot]) {
			view.m_previous = view.m_current;
		}
		session.playerViewStarted[slot] = true;
		player->m_pRenderView = &view;

		zoxMorvaneScene::subView_s* subView = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, group);
		subView->renderView = view;
		subView->x = player->m_viewX;
		subView->y = player->m_viewY;
		// The scene draws at the view's (possibly reduced) size and stretches
		// the picture over the player's cell.
		subView->width = static_cast<int32_t>(view.m_fWidth);
		subView->height = static_cast<int32_t>(view.m_fHeight);
		// For a cell 1280 wide and a view 960 wide the factor is 1.333; an empty view gets 1
		// instead of a division by zero.
		subView->resolutionScaleX =
			view.m_fWidth > 0.0f ? static_cast<float>(player->m_viewWidth) / view.m_fWidth : 1.0f;
		subView->resolutionScaleY =
			view.m_fHeight > 0.0f ? static_cast<float>(player->m_viewHeight) / view.m_fHeight : 1.0f;
		subView->cellWidth = player->m_viewWidth;
		subView->cellHeight = player->m_viewHeight;
		subView->viewerPlayer = player->m_playerID;
		subView->visibility.seeAll = (bike->m_stateFlags & zoxPuppet::STATE_NOCLIP) != 0;

		// The local number is checked against VIEW_COUNT before it indexes the HUD's views.
		const bool deathView = local < zoxHud::VIEW_COUNT && zoxGame::cHud->GetViewHud(local).m_bPlayerDied;
		if (activeClients <= 1 && g_showRearViewMirror.GetBool() && !deathView) {
			AddRearViewMirror(*player, group, slot);
		}
	}
}

void zoxPlayLoop::AddRearViewMirror(zoxPlayer& player, uint32_t group, int32_t slot) {
	gameSession_s& session = zoxGame::Session();
	const insetRect_s rect = RearViewRect(player.m_viewWidth, player.m_viewHeight);
	if (rect.width <= 0 || rect.height <= 0) {
		return;
	}
	zoxMorvaneScene::subView_s* mirror = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, group);
	zoxRenderView& view = mirror->renderView;
	// The mirror starts as a copy of the player's finished view and then changes size, angle and
	// direction, so that view has to be set up first. Size, field of view and rotation must all be
	// in place before SetupMatrices.
	view = session.playerViews[slot];
	mirror->x = player.m_viewX + rect.x;
	mirror->y = player.m_viewY + rect.y;
	mirror->width = rect.width;
	mirror->height = rect.height;
	mirror->viewerPlayer = player.m_playerID;
	view.SetWidthHeight(static_cast<float>(rect.width), static_cast<float>(rect.height));
	view.SetFOV(EXTRA_VIEW_FOV);
	// Half a turn about the up axis: (0, 0, 1, cos 90°) times the view's turn.
	const float c = std::cos(1.5707964f);
	const zoxQuat q = view.m_qRotation;
	// Since c is almost 0, the result is close to (-y, x, w, -z). An unturned view (0, 0, 0, 1)
	// becomes (0, 0, 1, 0), half a turn about z.
	view.m_qRotation = zoxQuat(c * q.x - q.y, q.x + c * q.y, q.w + c * q.z, c * q.w - q.z);
	view.SetupMatrices();
	view.MakeClipPlanes();
	// The copied view brought the forward view's previous matrices along; they are replaced by the
	// mirror's own history.
	view.m_previous = session.rearViewStarted[slot] ? session.rearViewPrevious[slot] : view.m_current;
	session.rearViewPrevious[slot] = view.m_current;
	session.rearViewStarted[slot] = true;
}

// Tells whether the open menu hides the level completely, and remembers the answer for questions
// asked over it. The pause menu gives false, and so does a confirm menu over it; any other screen
// gives true, and a confirm menu over that stays true.
bool zoxPlayLoop::ScreenStandsOnBlack() {
	const char* shown = zoxGame::cMenuManager->OpenMenuClass();
	if (!shown || !*shown) {
		m_bScreenOnBlack = false;
		return false;
	}
	// A question or a notice takes the place of the screen it was asked
	// over, and stands where that one stood.
	static constexpr const char* kQuestions[] = {
		"zoxUIConfirmMenuInstance", "zoxUINotifyMenuInstance", "zoxUIBindPromptMenuInstance"};
	for (const char* question : kQuestions) {
		if (std::strcmp(shown, question) == 0) {
			return m_bScreenOnBlack;
		}
	}
	m_bScreenOnBlack = std::strcmp(shown, IN_GAME_MENU) != 0;
	return m_bScreenOnBlack;
}

// Draws the level and what lies on it: the scene, the HUD or automap, the fade, then the darkening
// for a menu. With keep set, the finished picture is stored for Draw to reuse.
void zoxPlayLoop::DrawLevel(bool underMenus, bool keep) {
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t activeClients = game->GetNumActiveLocalClients();
	const bool splash = zoxMorvaneGame::Demo()->SplashDemoActive();
	zoxMorvaneAutomap* automap = zoxMorvaneGame::Automap();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// An open automap gets no new views.
	if (!automap->IsOpen() && level) {
		if (splash) {
			BuildSplashView();
		} else {
			BuildPlayerViews(activeClients);
		}
		const bool deathView = zoxGame::cHud->GetViewHud(0).m_bPlayerDied;
		if (activeClients <= 1 && level->m_pActiveRemoteCamera && !deathView) {
			CreateCameraSubView(*level->m_pActiveRemoteCamera);
		}
	}
	if (level) {
		zoxMorvaneScene::ProcessSceneForSubViews();
		zoxMorvaneScene::RecordRenderSubViews();
	}
	if (automap->IsOpen()) {
		automap->Draw();
	} else if (!splash && !underMenus) {
		zoxGame::cHud->Display();
	}
	if (m_fFade > 0.0f) {
		DrawOverlay(m_fFade);
	}
	if (underMenus) {
		// This comes on top of the fade: with a fade of 0.5 as well, a quarter of the picture's
		// light is left.
		DrawOverlay(0.5f);
	}
	if (keep) {
		// Kept after both overlays, so the stored picture already holds the darkening and must not
		// be darkened again.
		zoxRender::KeptPicture().Keep();
	}
}

void zoxPlayLoop::Draw() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game->HasError()) {
		return;
	}
	zoxAssert(game->GetCurrentGameState() == GAMESTATE_PLAYLOOP && "zoxGame::cLocal->GameState() == GS_LEVEL");
	const bool splash = zoxMorvaneGame::Demo()->SplashDemoActive();
	zoxMorvaneAutomap* automap = zoxMorvaneGame::Automap();
	// Under a menu the HUD keeps only its message lines, drawn over the
	// darkening: the crosshair and the ammunition pictures at the middle
	// of the view would show through the menu's texts.
	const bool underMenus = zoxGame::cMenuManager->IsMenuOpen() || game->IsPaused();
	// A screen other than the pause menu stands on black: the level, its
	// mirror and the HUD's lines would read through its rows.
	const bool onBlack = zoxGame::cMenuManager->IsMenuOpen() && ScreenStandsOnBlack();
	// A paused level under the pause menu stands still: its picture, drawn
	// once with the darkening, is drawn again instead of the scene.
	const bool still = underMenus && !onBlack && game->IsPaused() && !automap->IsOpen() && !splash;
	zoxRenderKeptPicture& kept = zoxRender::KeptPicture();
	// Once the level moves again or is hidden, the stored picture is out of date and goes, so the
	// next pause draws a new one.
	if (!still) {
		kept.Drop();
	}
	// In the first still frame kept.Draw() finds no picture and returns false, so DrawLevel draws
	// and keeps one; in later frames it returns true and the scene is skipped. Under a screen on
	// black neither is drawn.
	if (!onBlack && !(still && kept.Draw())) {
		DrawLevel(underMenus, still);
	}
	// These lines are not part of the kept picture, so they are drawn anew in each frame.
	if (underMenus && !onBlack && !automap->IsOpen() && !splash) {
		zoxGame::cHud->DisplayUnderMenus();
	}
	if (zoxGameMode* mode = Mode()) {
		mode->PostDraw();
	}
}
