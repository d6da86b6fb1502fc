#pragma once
/*
  The HUD widgets the multiplayer rule sets put on a local player's view,
  each mode picking them in its own order:
  - AddObjectiveMarker: brackets round the pickup of a class (a flag, the
    bounty) or round its carrier; showGoal points at the own team's goal
    while the player carries it.
  - AddFrame: the trigger messages and the scoreboard (both kept on the
    player), the round's clock, the rank line (by kills or by team score)
    and the player's points under the label.
  - AddTeamScores: the four teams' scores.
  A player who is not one of this machine's local views gets nothing.

  Threads: game thread.
*/
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"

#include <cstdint>

class zoxColor;
class zoxPlayer;

namespace zoxGameModeWidgets {

// The local view (0-7) a player is seen in, -1 for none.
int32_t ViewOf(zoxPlayer* player);

void AddObjectiveMarker(zoxPlayer* player, const char* pickupClass, bool showGoal, uint32_t carrierBit,
	const zoxColor& colour);
void AddFrame(zoxPlayer* player, const float& countdown, zoxMorvaneHudScoreRankStatus::labelType_e rankBy,
	const char* pointsLabel);
void AddTeamScores(zoxPlayer* player);

}
