#pragma once
/*
  zoxMorvanePathRide: a developer's autopilot that rides one player's bike
  over the level's path nodes, from the node nearest its start to a node
  inside an area whose rider mods end the level, so that a level's way to
  its end can be tried without a rider at the keys.

  - ridetoend <player> (developer mode, a level in play, simulated here):
    picks the two nodes and the route, and says them with the play tick.
  - Tick (the play loop's, after the game objects): moves the bike a step
    towards the next node of its route, through walls as noclip does, and
    runs the level's rider-area checks on the way, as the bike's own move
    does. Says when the bike stands on the last node.

  EndNode and StartNode are the lookups the command uses, for tests.

  Threads: game thread.
*/
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneLevel;

namespace zoxMorvanePathRide {
// Distance the bike moves each tick.
inline constexpr float STEP = 24.0f;

// A valid node inside an area whose rider mods set LEVEL_END; -1 when none.
int32_t EndNode(zoxMorvaneLevel& level);
// The nearest valid node a wall-only cast from point reaches; -1 when none.
int32_t StartNode(const zoxMorvaneLevel& level, const zoxVec3& point, uint32_t group);
// One step of the ride under way, if any.
void Tick();
// Ends the ride under way (a level change does so too).
void Stop();
}
