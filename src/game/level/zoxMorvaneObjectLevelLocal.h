#pragma once
/*
  The loaded level as the objects' base sees it (zoxMorvaneObjectLevel.h),
  on zoxMorvaneGame::CurrentLevel(): Loaded() is false without a level.

  Threads: game thread.
*/

class zoxMorvaneObjectLevel;

namespace zoxMorvane {

// The one object level of the game.
zoxMorvaneObjectLevel& LevelForObjects();

}
