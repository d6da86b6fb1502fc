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

  - pilottoend <player> (the same checks and route): flies the bike over
    the route by its own controls instead. Steer fills the player's command
    each tick before the bike reads it (the play loop calls it before the
    game objects), so a demo being recorded keeps exactly what the bike
    flew: turns towards the next node in the bike's own frame, thrust while
    roughly facing it, strafes and lifts against drift across the way, and
    turns on a live enemy ahead in reach to shoot it while its line is
    clear. Doors, pickups and areas meet the bike as they meet a rider's.
    Only the game's state decides (no clock, no random stream). Says when
    the bike comes within reach of the end node, or the level has ended
    (its end's area may take the bike short of the node).

  EndNode and StartNode are the lookups both commands use, for tests.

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
// A node closer than this to the bike is passed; the end node must come
// within END_REACH.
inline constexpr float REACH = 96.0f;
inline constexpr float END_REACH = 40.0f;
// An enemy nearer than this, in the bike's view cone, is fought.
inline constexpr float FIGHT_RANGE = 1400.0f;

// One step of the ride under way, if any.
void Tick();
// Starts the pilot of the player's bike in the level from the node nearest
// the bike towards the end node; false (with a warning) when no route.
bool StartPilot(int32_t player, zoxMorvaneLevel& level);
// Fills the piloted player's command for this tick, if a pilot flies.
void Steer();
bool Piloting();
// Ends the ride or the flight under way (a level change does so too).
void Stop();
}
