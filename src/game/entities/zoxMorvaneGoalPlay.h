#pragma once
/*
  What the goals (game/level/zoxMorvaneGoal.h) do with the particles,
  pickups and players: a goal's sparkles, a team's flag made at its home
  goal, and the flag games' tick (zoxMorvaneGoal.cpp in this folder).

  Threads: game thread.
*/
class zoxColor;
class zoxMorvaneGoalArray;
class zoxMorvaneGoal;

namespace zoxMorvaneGoalPlay {
// The sparkle particles of an active goal, in the team's color.
void Sparkle(zoxMorvaneGoal& goal, const zoxColor& color);
// Spawns team's flag at its goal (simulating side); true when one was made.
bool GenerateFlagAtHome(zoxMorvaneGoalArray& goals, int team);
// The flag games' tick: team goals assigned and shown active, flags kept in
// play (capture the flag).
void Process(zoxMorvaneGoalArray& goals);
}
