#pragma once
/*
  How the game's libraries reach the ones above them. Inside a library the
  folders call each other directly; the few slots a lower library keeps
  for a higher one (the game-state and rule-set tables, what the level asks
  of its enemies, the network session's game, the engine's game loop) are
  filled by one explicit call per library, made in order from start-up:
  zoxMorvane::RegisterGame (game/gameState) calls zoxMorvane::RegisterWorld,
  zoxMorvane::RegisterRules and zoxMorvane::RegisterMenus, then fills its own.
  Nothing is filled before main. Start-up then asks zoxMorvane::EmptySlot and
  stops, naming the slot, when a call was left out.

  Threads: main thread, before the engine starts.
*/

namespace zoxMorvane {

// The world's own part: the engine's game loop, the local game instance and
// the base game state, then the parts below.
void RegisterWorld();

// The world's parts, each beside what it installs: the subscriptions to the
// game's events of the incoming-fire beep, the lag icon, the automap, the
// controller prompt, the lens flares, the BSP debugger, the lasers, the
// translation tables, the profile, the particles, the sound shaders and the
// scene's debug caches, in that order (the order their callbacks of one
// event run in); the bike computer's announcer on them, and the scene's
// statistics rows (so that `stat subview` lists them from the start).
void RegisterIncomingBeep();
void RegisterLagIcon();
void RegisterAutomap();
void RegisterControllerPrompt();
void RegisterLensFlares();
void RegisterBSPDebugger();
void RegisterLasers();
void RegisterTranslation();
void RegisterProfile();
void RegisterParticles();
void RegisterSounds();
void RegisterSceneCaches();
void RegisterBikeComputer();
void RegisterSceneStats();

// The first slot a started game needs that start-up left empty, named for
// the message that stops the program ("the game-state table's title
// screen"); null when every one is filled.
const char* EmptySlot();

}
