#pragma once
/*
  zoxMorvaneHudScoreboard: the multiplayer table of players, scores and
  pings, one per local player, created by every multiplayer rule set when a
  match starts. The player calls it up with the console command
  `scoreboard` (Toggle); it shows by itself while the player's bike is not
  alive or when the round has ended, which also clears the player's own
  request. It starts fully shown, so a match opens on the table, and fades
  in and out by a sixtieth a tick.

  Drawn in the 640 x 480 HUD space over the whole width of the view, also
  while the player is dead and after every other widget: a header with the
  rule set, the point limit (named as the rule set scores), the time limit
  and the level's display name, then either one
  list of every present player, or one column per team that has players
  (the columns share the width equally). Lists are sorted by kills, highest
  first; players with equal kills keep no particular order. Rows that would
  not fit in 480 units are left out.

  Threads: game thread (Update in the tick, Draw in the game's Draw).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/hud/zoxHud.h"
#include "math/zoxColor.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneHudRider;

class zoxMorvaneHudScoreboard : public zoxHudWidget {
public:
	static constexpr int32_t TEAMS = 4;
	static constexpr float TEXT_SCALE = 0.4f;
	static constexpr float FONT_SIZE = 24.0f;
	static constexpr const char* FONT_FILE = "fonts/FreeUniversal-Regular.ttf";
	// Opacity change per tick.
	static constexpr float FADE_STEP = 1.0f / 60.0f;
	// Rule-set names of the header, by game-mode index.
	static const char* const g_szGamemodes[7];
	// The text key of the point limit's name under a rule set 0-6, as it
	// scores: frags (free for all, team deathmatch), captures (the flag
	// games) or points (the bounty games and anything else).
	static const char* LimitKey(int32_t mode);

	struct playerScoreInfo_t {
		zoxMorvaneHudRider* player = nullptr;
		int32_t score = 0;
		// Kept beside the row colour; the rows draw in color.
		zoxColor dimColor;
		zoxColor color;
	};

	explicit zoxMorvaneHudScoreboard(zoxMorvaneHudRider* player);
	// As the constructor leaves it (zoxHud::Make); the font stays.
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;

	void Toggle() { m_bToggled = !m_bToggled; }
	// Highest score first; 0 for equal scores.
	static int Sort_Players(const playerScoreInfo_t* a, const playerScoreInfo_t* b);

	zoxFont* m_font = nullptr;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	float m_opacity = 1.0f;
	bool m_bToggled = false;
	uint8_t m_alpha = 255;
	float m_rowHeight = 0.0f;
	float m_textScale = TEXT_SCALE;
	zoxArray<playerScoreInfo_t> m_scores[TEAMS];

private:
	void DrawHeader(float y);
	void DrawList(float y, int32_t rows);
	void DrawTeams(float y, int32_t rows);
	void DrawRow(const playerScoreInfo_t& entry, float y, float nameX, float scoreX, float pingX);
	// Where the ping column stands: at pingX, or a space past the score
	// column's header when that is wider than the gap (a team column's is
	// narrow: "FRG" ran into "PNG").
	float PingX(float scoreX, float pingX) const;
	// A space in the board's text.
	float Space() const;
	void Label(const char* text, float x, float y, bool centre, const zoxColor& colour);
	// The translated texts, made again only when the language changes, so a
	// shown table's frames allocate nothing.
	void Translate();

	int32_t m_language = -1;
	zoxStr m_modeNames[7];
	// Each rule set's name of its point limit.
	zoxStr m_limitNames[7];
	zoxStr m_timeLimit;
	zoxStr m_map;
	zoxStr m_teamNames[TEAMS];
	// The level's name as the font draws it, and the name it was made from.
	zoxStr m_levelName;
	zoxStr m_levelSource;
	bool m_bLevelNamed = false;
};
