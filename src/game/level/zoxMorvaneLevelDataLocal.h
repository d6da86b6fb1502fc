#pragma once
/*
  The level data the player profile and the saves read
  (zoxMorvaneLevelData.h): the single-player list of the level
  definitions, crystals and gold from the pickup definitions, secrets
  counted from the trigger files, names from the mission texts.

  Threads: game thread.
*/

class zoxMorvaneLevelData;

namespace zoxMorvane {

// The game's one level data.
zoxMorvaneLevelData& Levels();

}
