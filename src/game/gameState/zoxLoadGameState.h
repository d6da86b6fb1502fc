#pragma once
/*
  zoxLoadGameState: the game state that reads a saved game (state 4). The
  game instance's LoadGame(slot) remembers the slot (-1 the quick save, 0 to
  15 the numbered ones) and asks for it. Start stops the music and has the
  save manager read the slot: the save brings its own level, objects and
  play loop, which replaces this state at once (its PostLoad sets the
  views, HUD and music up again).

  A slot without a save, or one the save manager cannot read, leaves this
  state in place: the game says so and goes back to the title screen.

  Threads: game thread.
*/
#include "game/framework/zoxGameState.h"

class zoxLoadGameState : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxLoadGameState)

public:
	void Start() override;
};
