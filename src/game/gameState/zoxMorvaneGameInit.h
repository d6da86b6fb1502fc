#pragma once
/*
  zoxMorvaneGameInit: the game module's start-up object, the static
  g_cMorvaneGameLocal. It plugs the game's own behaviour into the game's
  named events, subscribed by zoxMorvane::RegisterGame before any other
  part of the game, so that its callbacks run first of each event:
  - "OnGameInit" (before any configuration is read): declares the fifteen
    input actions in action-number order, so that bindings find them;
  - "OnGameStart": starts the network layer and, unless a connection was
    asked for at start or `g_showintromovie` is off, plays the studio movie
    and the intro (each call returns when its movie ends); the first state is
    sign-in in every case, which hands over to what the start-up scripts
    asked for, and waits for no press when they asked for something or a
    connection or a server was asked for;
  - "OnTick" (before the instance applies a state change): automatic teams
    on the title screen in team rule sets, the connection notice, and the
    return to sign-in when the online service lost its users;
  - "OnShutdown": nothing of its own;
  - "OnSave" / "OnLoad" of the save manager, subscribed at "OnGameInit":
    the level as chunk 10 of a save. Loading deletes the level, makes an
    empty one the game's level and reads it from the chunk.
  Its source file also registers the module's own g_ and sv_ settings and
  `r_nearestFiltering`, whose value (after the listeners of the renderer's
  "OnFilterChange" had their say) it hands to
  zoxMorvaneGame::SetNearestFiltering.

  Threads: "OnGameInit" and "OnGameStart" on the main thread during start-up;
  the others on the game thread; the filter setting's callback wherever the
  setting is changed.
*/
#include <cstdint>

class zoxArchive;
class zoxCvar;

class zoxMorvaneGameInit {
public:
	// The command's fifteen buttons, then its four turning keys.
	static constexpr int32_t ACTION_COUNT = 19;
	// In action-number order.
	static const char* const actionNames[ACTION_COUNT];
	// The studio movie, then the intro.
	static constexpr const char* STUDIO_MOVIE = "movies/Quorrin.avi";
	static constexpr const char* INTRO_MOVIE = "movies/intro.avi";
	// Notice shown while a connection is under way.
	static constexpr const char* CONNECTING_NOTICE = "$mp_lobby_connectingelps";

	zoxMorvaneGameInit();
	zoxMorvaneGameInit(const zoxMorvaneGameInit&) = delete;
	zoxMorvaneGameInit& operator=(const zoxMorvaneGameInit&) = delete;
	// Subscribes to the game's events (once however often called): the program's start-up object
	// (the four events above) by its library's registration call, an instance of a test's own by
	// the test.
	void Subscribe();

	void OnGameStart();
	void OnGameInit();
	void OnShutdown() {}
	void OnTick();
	void OnSave(zoxArchive* archive);
	void OnLoad(zoxArchive* archive);

	// Change callback of r_nearestFiltering.
	static void NearestFilteringChanged(zoxCvar& variable);
};

extern zoxMorvaneGameInit g_cMorvaneGameLocal;
