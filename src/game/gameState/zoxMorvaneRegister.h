#pragma once
/*
  The game's start-up wiring, one explicit call: the start-up object's
  subscriptions (first of each event), the world's, the rule sets' and
  the menus' parts in that order, then the game states and the network
  game of this library (game/framework/zoxMorvaneWiring.h). Called
  once from the program's main (and each test program's), before the
  engine starts; never before main.
*/
namespace zoxMorvane {

void RegisterGame();

// The title screen's slot in the game-state table.
void RegisterTitleScreen();

}
