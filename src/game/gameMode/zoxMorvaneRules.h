#pragma once
/*
  The enemies' and rule sets' part of the game's wiring: the rule set class
  of each game-mode number and what the level asks of its enemies, which
  the world below reaches only through the slots this fills. Called once,
  from start-up (zoxMorvane::RegisterGame), never before main.
*/
namespace zoxMorvane {

void RegisterRules();

}
