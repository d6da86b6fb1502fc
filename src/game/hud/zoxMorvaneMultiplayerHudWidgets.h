#pragma once
/*
  The multiplayer HUD widgets, which the multiplayer rule sets add to each
  local player's view when a match starts: the scoreboard, the objective
  marker of the flag and bounty games, and the two small score lines below.

  zoxMorvaneHudScoreRankStatus: the player's (label type 0) or the player's
  team's (any other type) rank among the present competitors, their number
  and the lead over the next one ("%2d / %2d : %+2d"); a leader shows its
  lead over the second, everyone else the distance to the leader. A player
  whose team is none in a team ranking takes the last rank. Equal scores
  keep no particular order.

  zoxMorvaneHudTeamScoreStatus: one line per team that has present players,
  8 units apart, the team's name in its colour ("> " before the player's own
  team) and its score in red.

  Both move to their alternative position in the HUD styles 3 and 4, told
  by the game's "OnHudStyleChange" (a position of (-1, -1) never moves);
  until the event comes they sit at their base position.

  Threads: game thread.
*/
#include "framework/zoxDelegate.h"
#include "framework/zoxStr.h"
#include "game/hud/zoxMorvaneHudObjectiveMarker.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/hud/zoxHud.h"
#include "math/zoxColor.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneHudRider;

// One ranking entry: a player index or a team number, and its score.
struct hudScore_t {
	uint32_t id = 0;
	int32_t score = 0;
};

// One team line.
struct hudTeams_t {
	zoxStr name;
	zoxColor color;
	zoxStr score;
};

class zoxMorvaneHudScoreRankStatus : public zoxHudWidget {
public:
	enum labelType_e : int32_t { LABEL_PLAYERS = 0, LABEL_TEAMS = 1 };
	enum labelPosition_e : int32_t { LABEL_AT_X = 0, LABEL_AFTER_LABEL = 1, LABEL_AT_ZERO = 2 };

	zoxMorvaneHudScoreRankStatus(zoxMorvaneHudRider* player, labelType_e type, labelPosition_e position, float x,
		float y, float labelWidth, float altX, float altY);
	// As the constructor leaves it (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player, labelType_e type, labelPosition_e position, float x, float y,
		float labelWidth, float altX, float altY);

	void Update() override;
	void Draw() override;
	void OnHudStyleChange(int32_t& style);

	zoxFont* m_font = nullptr;
	labelType_e m_labelType = LABEL_PLAYERS;
	labelPosition_e m_labelPosition = LABEL_AT_X;
	float m_x = 0.0f;
	float m_y = 0.0f;
	float m_baseX = 0.0f;
	float m_baseY = 0.0f;
	float m_labelWidth = 0.0f;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxStr m_text;
	bool m_bHasAltPosition = false;
	float m_altX = 0.0f;
	float m_altY = 0.0f;
	zoxSelfRegisteringDelegate<zoxMorvaneHudScoreRankStatus, int32_t&> m_styleDelegate;

private:
	// The ranking of this tick, kept so the ticks allocate nothing.
	hudScore_t m_entries[16];
};

class zoxMorvaneHudTeamScoreStatus : public zoxHudWidget {
public:
	enum labelPosition_e : int32_t { NAME_FIRST = 0, SCORE_FIRST = 1, BOTH_AT_ZERO = 2 };
	static constexpr float LINE_STEP = 8.0f;

	zoxMorvaneHudTeamScoreStatus(zoxMorvaneHudRider* player, labelPosition_e position, float x, float y,
		float labelWidth, float altX, float altY);
	// As the constructor leaves it (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player, labelPosition_e position, float x, float y, float labelWidth, float altX,
		float altY);

	void Draw() override;
	void OnHudStyleChange(int32_t& style);

	zoxFont* m_font = nullptr;
	labelPosition_e m_labelPosition = NAME_FIRST;
	float m_x = 0.0f;
	float m_y = 0.0f;
	float m_baseX = 0.0f;
	float m_baseY = 0.0f;
	float m_altX = 0.0f;
	float m_altY = 0.0f;
	float m_labelWidth = 0.0f;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	bool m_bHasAltPosition = false;
	zoxSelfRegisteringDelegate<zoxMorvaneHudTeamScoreStatus, int32_t&> m_styleDelegate;

private:
	// The team names as drawn (own team marked), made again only when the
	// language or the player's team changes.
	hudTeams_t m_lines[4];
	int32_t m_language = -1;
	int32_t m_namedTeam = -2;
};
