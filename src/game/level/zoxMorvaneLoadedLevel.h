#pragma once
/*
  zoxMorvaneLoadedLevel: what the framework asks of the loaded level
  without taking the level's own header: its file and mission names, and
  the end of a level its logic is told of (a demo's end).

  Threads: game thread.
*/

namespace zoxMorvaneLoadedLevel {

// The loaded level's file name; null without a level.
const char* FileName();
// The loaded level's mission name ("" when it has none, or without a level).
const char* MissionName();
// The loaded level's triggers are told the level ends; nothing without a level.
void End();

}
