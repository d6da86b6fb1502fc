#pragma once
/*
  zoxPlayLoop: the game state that runs a level (state 2). The change-level
  state has loaded the level before Start; a loaded save brings its own play
  loop, which runs PostLoad instead of Start.

  - Start: the rule set finds every player's bike (each gets its player's
    network id), the actors begin the level, players without a bike restored
    from a save enter it, a new game starts when one was asked for, the
    actors' post-begin hooks and the rule set's GameStarted run, then the
    views, mouse, HUD, fade-in and music (InitCommon, which also puts the
    pause menu's cursor back on its first row).
  - Tick: the first five ticks only count. From the sixth: quick save or
    quick load when asked (never in a network game), then the game objects,
    the rule set, the trails (timed together as "Game Object Time"), the
    level and the HUD, or only the automap while it is open. Once the rule
    set reports the round ended the screen fades to black (1 second in single
    player; in multiplayer 8 seconds' hold, then 4 seconds) and the game goes
    to the title screen, the credits or the next splash demo. menu_activate
    (or the online overlay) opens the in-game menu; a pausable rule set then
    pauses the game.
  - Draw: a sub-view per active local player (the window split among them),
    with one local player the rear-view mirror and the level's camera inset,
    or a splash demo's fixed camera; the HUD or the automap; the fade; a
    half darkening while a menu is open or the game is paused, with only
    the HUD's message lines over it; the rule set's PostDraw. A paused
    level under the pause menu is drawn once and its picture kept
    (zoxRenderKeptPicture) until it closes. Every other menu screen (and a
    question asked over one) stands on black: nothing of the level shows
    through its rows.
  - ProcessInput: any button of a local player whose bike waits to respawn
    respawns it; otherwise the automap may take the event.
  - Stop: menus, sub-views, decals, automap and HUD cleared; every player
    leaves the level; the music stops unless another level or a save
    follows; actors end the level, sounds stop, the rule set's LevelEnded
    runs, level scripts, game objects, the demo and the level go.

  Settings and commands: g_showRearViewMirror (saved, default on),
  showrearmirror (toggles it), returntotitle (asks for the title screen).

  Threads: game thread (ProcessInput on the main thread while the game
  thread is idle).
*/
#include "game/framework/zoxGameState.h"

#include <cstdint>

class zoxPlayer;
class zoxStatPerformanceTimer;
struct insetRect_s;

class zoxPlayLoop : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxPlayLoop)

public:
	// Fade steps per tick: in and out of a level, and the slow multiplayer
	// fade after a round's end.
	static constexpr float FADE_STEP = 1.0f / 60.0f;
	static constexpr float MULTIPLAYER_FADE_OUT_STEP = 1.0f / 240.0f;
	// Where fade rests while a level plays: in multiplayer below zero, so a
	// round's end shows 8 seconds of play before the fade starts.
	static constexpr float MULTIPLAYER_FADE_HOLD = -2.0f;
	// Ticks that only count after Start.
	static constexpr int32_t FIRST_UPDATE_TICK = 5;
	static constexpr const char* IN_GAME_MENU = "zoxUIInGameMenuInstance";

	void Start() override;
	void Stop() override;
	void Tick() override;
	void PausedTick() override;
	void Draw() override;
	bool ProcessInput(inputEvent_s* event) override;
	void PostLoad() override;
	// The counting ticks and an open automap move nothing of the level.
	bool HoldsWorld() const override;

	// The set-up Start and PostLoad share.
	void InitCommon();
	// Whether the in-game menu may open now.
	bool CanUseMenu();
	// A press of a local player whose bike waits to respawn asks for the
	// respawn (the player's fire button this tick).
	bool CheckRespawn(inputEvent_s* event);
	void QuickSave();
	void QuickLoad();

	int32_t TickCount() const { return m_iTickCount; }
	float Fade() const { return m_fFade; }

	// The mirror's rectangle in a viewport of width by height pixels.
	static insetRect_s RearViewRect(int32_t width, int32_t height);

	// The "Game Object Time" timer of the "morvane" statistics group.
	static zoxStatPerformanceTimer& StatTimerGameObjects();

private:
	void TickRoundEnd();
	void BuildSplashView();
	void BuildPlayerViews(int32_t activeClients);
	void AddRearViewMirror(zoxPlayer& player, uint32_t group, int32_t slot);
	// Whether the menu screen shown stands on black rather than over the
	// darkened level (every screen but the pause menu and its questions).
	bool ScreenStandsOnBlack();
	// The scene, its fade and the darkening under menus.
	void DrawLevel(bool underMenus, bool keep);

	int32_t m_iTickCount = 0;
	float m_fTickTotal = 0.0f;
	// A menu was open at the end of the last tick: the pause key that closed
	// it since also reached the game's bindings, and must not reopen it.
	bool m_bMenuOpenLastTick = false;
	float m_fFade = 0.0f;
	// The fade-in has cleared the picture since the last InitCommon.
	bool m_bFadedIn = false;
	// The round's end was said (developer print), once per level.
	bool m_bRoundEndSaid = false;
	// The last screen other than a question stood on black: a question
	// over it does too.
	bool m_bScreenOnBlack = false;
};
