#pragma once
/*
  The HUD widgets the multiplayer rule sets put on a local view (0-7, as
  zoxGameModeMultiplayer::HudView gives it; nothing for a negative one),
  each mode picking them in its own order. All are made through
  zoxHud::Make, so a HUD rebuild takes up the view's parked ones.
  - AddObjectiveMarker: brackets round the pickup of a class (a flag, the
    bounty) or round its carrier; showGoal points at the own team's goal
    while the player carries it.
  - AddFrame: the trigger messages and the scoreboard (both kept on the
    player), the round's clock, the rank line (by kills or by team score)
    and the player's points under the label.
  - AddTeamScores: the four teams' scores.

  Threads: game thread.
*/
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"

#include <cstdint>

class zoxColor;
class zoxPlayer;

namespace zoxGameModeWidgets {

void AddObjectiveMarker(int32_t view, zoxPlayer* player, const char* pickupClass, bool showGoal, uint32_t carrierBit,
	const zoxColor& colour);
void AddFrame(int32_t view, zoxPlayer* player, const float& countdown, zoxMorvaneHudScoreRankStatus::labelType_e rankBy,
	const char* pointsLabel);
void AddTeamScores(int32_t view, zoxPlayer* player);

}
