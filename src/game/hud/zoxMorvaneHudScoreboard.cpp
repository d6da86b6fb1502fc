/*
 * Shows the players' scores on a fading panel, as one list or as a column per team. Update moves
 * the opacity and rebuilds the sorted lists each tick; Draw sizes the panel and hands the rows to
 * DrawList or DrawTeams. The row colours already carry the alpha Update worked out, so the fade
 * must be settled before the lists are filled. Translated texts and the level's name are cached
 * and taken again only when the language or the level changes.
 */
#include "game/hud/zoxMorvaneHudScoreboard.h"

#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxGameMode.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/framework/zoxTranslation.h"
#include "network/zoxNetwork.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

extern zoxCvar sv_pointlimit;
extern zoxCvar sv_timelimit;

// Indexed by the game mode's number, the same numbers LimitKey switches on, so the order must not
// change. Translate walks all seven.
const char* const zoxMorvaneHudScoreboard::g_szGamemodes[7] = {"Singleplayer", "$LT_MENU_NEW_CreateGame9",
	"$LT_MENU_NEW_CreateGame12", "$LT_MENU_NEW_CreateGame13", "$LT_MENU_NEW_CreateGame14",
	"$LT_MENU_NEW_CreateGame10", "$LT_MENU_NEW_CreateGame11"};

namespace {

constexpr int32_t MIN_ROWS = 4;
// The extra rows cover the header, the column titles and one spare row at the bottom: the list
// starts 3 rows down and spends one on titles. Teams need one more for the team's name.
constexpr int32_t LIST_EXTRA_ROWS = 5;
constexpr int32_t TEAM_EXTRA_ROWS = 6;
constexpr float BACKGROUND_ALPHA = 192.0f;

// Columns of the single list.
constexpr float LIST_NAME_X = 93.0f;
constexpr float LIST_SCORE_X = 508.0f;
constexpr float LIST_PING_X = 556.0f;
// Offsets from a team column's centre.
constexpr float TEAM_NAME_DX = -70.0f;
// The offsets hold for any number of columns; the line spans 80 units to each side of the centre.
constexpr float TEAM_SCORE_DX = 30.0f;
constexpr float TEAM_PING_DX = 50.0f;
constexpr float TEAM_LINE_DX = -80.0f;
constexpr float TEAM_LINE_WIDTH = 160.0f;

struct rowColours_s {
	zoxColor color;
	zoxColor dim;
};
const rowColours_s OWN_ROW = {zoxColor(128, 255, 128, 255), zoxColor(92, 192, 92, 255)};
const rowColours_s TEAM_ROWS[zoxMorvaneHudScoreboard::TEAMS] = {
	{zoxColor(255, 40, 40, 255), zoxColor(128, 20, 20, 255)},
	{zoxColor(40, 255, 40, 255), zoxColor(20, 128, 20, 255)},
	{zoxColor(40, 40, 255, 255), zoxColor(20, 20, 128, 255)},
	{zoxColor(255, 255, 40, 255), zoxColor(128, 128, 20, 255)},
};
const rowColours_s OTHER_ROW = {zoxColor(255, 255, 255, 255), zoxColor(128, 128, 128, 255)};

// The colour comes in by value, so the constant tables keep their own alpha.
zoxColor WithAlpha(zoxColor colour, uint8_t alpha) {
	colour.a = alpha;
	return colour;
}

// Scale is the alpha at full opacity: 0.5 with 192 gives 96. The clamp keeps the cast within a
// byte for scales up to 255.
uint8_t Alpha(float opacity, float scale) {
	const float value = opacity * scale;
	return static_cast<uint8_t>(std::clamp(value, 0.0f, scale));
}

bool TeamGame() {
	zoxGameLocal* game = zoxGame::cLocal;
	zoxGameMode* mode = game ? game->GetGameModeObject() : nullptr;
	return mode && mode->TeamGame();
}

}

zoxMorvaneHudScoreboard::zoxMorvaneHudScoreboard(zoxMorvaneHudRider* player)
	: m_font(zoxFont::AllocTrueType(FONT_FILE, FONT_SIZE, true, RTFM_FONT_LINEAR)), m_pPlayer(player) {
	zoxAssert(m_pPlayer);
	m_bDrawWhenDead = true;
	m_bDrawLast = true;
	m_bHidden = false;
	if (m_font) {
		// Rows are set at 80 percent of the font's height, rounded up to a whole unit: a height of
		// 12 gives 9.6 and so 10.
		m_rowHeight = std::ceil(m_font->StringHeight("abcdefghijklmnopqrstuvwxyz", m_textScale, 0) * 0.8f);
	}
}

bool zoxMorvaneHudScoreboard::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	zoxAssert(m_pPlayer);
	m_bDrawWhenDead = true;
	m_bDrawLast = true;
	// The board starts fully visible, with the matching alpha, and fades out over the next updates
	// unless something holds it open.
	m_opacity = 1.0f;
	m_bToggled = false;
	m_alpha = 255;
	return true;
}

// Negative puts a first, so higher scores lead. Equal scores return 0, which the sort below reads
// as not before; their order among themselves is not fixed.
int zoxMorvaneHudScoreboard::Sort_Players(const playerScoreInfo_t* a, const playerScoreInfo_t* b) {
	if (a->score == b->score) {
		return 0;
	}
	return a->score > b->score ? -1 : 1;
}

void zoxMorvaneHudScoreboard::Update() {
	zoxGameLocal* game = zoxGame::cLocal;
	zoxGameMode* mode = game ? game->GetGameModeObject() : nullptr;
	const zoxMorvaneBike* bike = m_pPlayer->HudBike();
	// A player without a bike does not force the board open; only a bike that is not alive or an
	// ended round does.
	const bool forced = (bike && !bike->m_bAlive) || (mode && mode->RoundEnded());
	if (forced) {
		// Dropping the toggle lets the board fade away once the bike lives again or the next round
		// runs, instead of staying open from an earlier press.
		m_bToggled = false;
	}
	if (forced || m_bToggled) {
		m_opacity = std::min(m_opacity + FADE_STEP, 1.0f);
	} else if (m_opacity > 0.0f) {
		m_opacity = std::max(m_opacity - FADE_STEP, 0.0f);
	}
	m_alpha = Alpha(m_opacity, 255.0f);

	for (zoxArray<playerScoreInfo_t>& list : m_scores) {
		// Emptied by removal, which keeps the storage for the next tick.
		if (!list.IsEmpty()) {
			list.RemoveAt(0, list.Length());
		}
	}
	// Left only after the lists are emptied, so without a game no entry keeps pointing at a
	// player.
	if (!game) {
		return;
	}
	const bool teams = mode && mode->TeamGame();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxMorvaneHudRider* player = zoxMorvaneHudPlayerView::Rider(id);
		if (!player || !player->HudPresent()) {
			continue;
		}
		// The team number is not range-tested by the player, so it is checked here before it
		// indexes the colours and lists. Everyone who fails the test goes to list 0, which is also
		// the single list of a game without teams.
		const bool onTeam = teams && player->HudTeam() >= 0 && player->HudTeam() < TEAMS;
		playerScoreInfo_t entry;
		entry.player = player;
		entry.score = player->HudKills();
		rowColours_s colours = OTHER_ROW;
		// The viewer's own row keeps its own colour in team games too, so this test comes before
		// the team's.
		if (player == m_pPlayer) {
			colours = OWN_ROW;
		} else if (onTeam) {
			colours = TEAM_ROWS[player->HudTeam()];
		}
		entry.color = WithAlpha(colours.color, m_alpha);
		entry.dimColor = WithAlpha(colours.dim, m_alpha);
		m_scores[onTeam ? player->HudTeam() : 0].Add(entry);
	}
	for (zoxArray<playerScoreInfo_t>& list : m_scores) {
		// Fewer than two entries need no sorting, and an empty list has no first element to take
		// the address of.
		if (list.Length() > 1) {
			std::sort(&list[0], &list[0] + list.Length(),
				[](const playerScoreInfo_t& a, const playerScoreInfo_t& b) { return Sort_Players(&a, &b) < 0; });
		}
	}
}

const char* zoxMorvaneHudScoreboard::LimitKey(int32_t mode) {
	switch (mode) {
	case 1:
	case 5:
		return "$mp_lobby_fraglimit";
	case 2:
	case 6:
		return "$mp_lobby_capturelimit";
	default:
		return "$mp_lobby_pointlimit";
	}
}

void zoxMorvaneHudScoreboard::Translate() {
	const int32_t language = zoxTranslation::GetLanguage();
	// Without a translation object the language is not noted, so the next draw tries again.
	if (language == m_language || !zoxGame::cTranslation) {
		return;
	}
	m_language = language;
	zoxTranslation* translation = zoxGame::cTranslation;
	for (int32_t mode = 0; mode < 7; ++mode) {
		m_modeNames[mode] = translation->TranslateStringFromUTF8(g_szGamemodes[mode]);
	}
	for (int32_t mode = 0; mode < 7; ++mode) {
		m_limitNames[mode] = translation->TranslateStringFromUTF8(LimitKey(mode));
	}
	m_timeLimit = translation->TranslateStringFromUTF8("$mp_lobby_timelimit");
	m_map = translation->TranslateStringFromUTF8("$mp_lobby_map");
	for (int32_t team = 0; team < TEAMS; ++team) {
		m_teamNames[team] = translation->TranslateStringFromUTF8(zoxMorvaneGame::GetTeamName(team));
	}
}

void zoxMorvaneHudScoreboard::Label(const char* text, float x, float y, bool centre, const zoxColor& colour) {
	zoxHudCanvas::Current().Text(m_font, text, x, y, m_textScale, centre, colour, colour);
}

void zoxMorvaneHudScoreboard::Draw() {
	if (m_opacity <= 0.0f) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game) {
		return;
	}
	Translate();
	const bool teams = TeamGame();
	int32_t rows = 0;
	int32_t extra = LIST_EXTRA_ROWS;
	if (teams) {
		int32_t counts[TEAMS] = {};
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			const zoxMorvaneHudRider* player = zoxMorvaneHudPlayerView::Rider(id);
			if (player && player->HudPresent() && player->HudTeam() >= 0 && player->HudTeam() < TEAMS) {
				counts[player->HudTeam()] += 1;
			}
		}
		// Team columns stand side by side, so the fullest team decides the height. Players without
		// a valid team are not counted.
		rows = *std::max_element(counts, counts + TEAMS);
		extra = TEAM_EXTRA_ROWS;
	} else {
		rows = game->PlayerCount();
	}
	rows = std::max(rows, MIN_ROWS);
	float height = static_cast<float>(rows + extra) * m_rowHeight;
	// Rows are dropped until the panel fits. On a 480-unit canvas with 20-unit rows, 30 listed
	// players need 35 rows and end up with 19. As the lists are sorted, the lowest scores are the
	// ones left out.
	while (height > zoxHudCanvas::HEIGHT && rows > 0) {
		rows -= 1;
		height -= m_rowHeight;
	}
	const float top = (zoxHudCanvas::HEIGHT - height) / 2.0f;
	zoxHudCanvas::Current().Texture(zoxRender::g_cWhiteTexture.Get(), 0.0f, top, zoxHudCanvas::WIDTH, height,
		zoxColor(0, 0, 0, Alpha(m_opacity, BACKGROUND_ALPHA)));
	DrawHeader(top + m_rowHeight / 2.0f);
	const float listTop = top + 3.0f * m_rowHeight;
	if (teams) {
		DrawTeams(listTop, rows);
	} else {
		DrawList(listTop, rows);
	}
}

void zoxMorvaneHudScoreboard::DrawHeader(float y) {
	// Not tested for null here: Draw returns before this call when there is no game.
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t mode = game->GetGameMode();
	// A mode outside 0 to 6 falls back to entry 0, here and for the limit's name below.
	const zoxStr& modeName = m_modeNames[mode >= 0 && mode < 7 ? mode : 0];
	Label(modeName.c_str(), zoxHudCanvas::WIDTH / 2.0f, y, true, zoxColor(255, 215, 0, m_alpha));

	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	const char* source = level ? level->m_levelName.c_str() : "(NULL)";
	// The display name is looked up only when the level's own name changes. The flag forces the
	// first lookup, whatever the stored name holds then.
	if (!m_bLevelNamed || std::strcmp(m_levelSource.c_str(), source) != 0) {
		m_bLevelNamed = true;
		m_levelSource = source;
		m_levelName = level ? zoxStr::UTF8CharToString(zoxMorvaneMissionTextMgr::cMgr.DisplayName(source).c_str())
							: zoxStr::UTF8CharToString(source);
	}
	const int32_t seconds = sv_timelimit.GetInt();
	char line[512];
	// The time limit is kept in seconds and split for display: 90 shows as 01:30.
	std::snprintf(line, sizeof(line), "%s: %d    %s: %02d:%02d    %s: %s",
		m_limitNames[mode >= 0 && mode < 7 ? mode : 0].c_str(), sv_pointlimit.GetInt(),
		m_timeLimit.c_str(), seconds / 60, seconds % 60, m_map.c_str(), m_levelName.c_str());
	Label(line, zoxHudCanvas::WIDTH / 2.0f, y + m_rowHeight, true, zoxColor(20, 215, 20, m_alpha));
	// The line lies two and a half rows below the panel's top, half a row above where the lists
	// start.
	zoxHudCanvas::Current().Texture(zoxRender::g_cWhiteTexture.Get(), 20.0f, y + 2.0f * m_rowHeight, 600.0f, 2.0f,
		zoxColor(128, 128, 128, m_alpha));
}

float zoxMorvaneHudScoreboard::Space() const {
	return m_font ? m_font->StringWidth(" ", m_textScale, 1) : 0.0f;
}

// Pushes the ping column right when the score title would run into it. A team column leaves 20
// units between the two: a 24-unit title and a 4-unit space move the ping to 28 past the score.
// Without a font the widths are 0 and the ping stays put.
float zoxMorvaneHudScoreboard::PingX(float scoreX, float pingX) const {
	const float header = m_font ? m_font->StringWidth("FRG", m_textScale, 3) : 0.0f;
	return std::max(pingX, scoreX + header + Space());
}

void zoxMorvaneHudScoreboard::DrawRow(const playerScoreInfo_t& entry, float y, float nameX, float scoreX, float pingX) {
	char number[16];
	// A long name is cut to its column, a space short of the score.
	char name[128];
	const char* shown = entry.player->HudName().c_str();
	if (m_font) {
		// In the single list the name has 508 - 93 = 415 units less a space, in a team column 100
		// less a space. The cut text goes to the local buffer, so the player's name is untouched.
		m_font->Fit(shown, m_textScale, scoreX - nameX - Space(), name, static_cast<int32_t>(sizeof(name)));
		shown = name;
	}
	Label(shown, nameX, y, false, entry.color);
	std::snprintf(number, sizeof(number), "%d", entry.score);
	Label(number, scoreX, y, false, entry.color);
	const uint16_t ping = zoxNetwork::cNet ? zoxNetwork::cNet->GetPlayerPing(entry.player->HudPlayerId()) : 0;
	std::snprintf(number, sizeof(number), "%d", static_cast<int32_t>(ping));
	Label(number, pingX, y, false, entry.color);
}

void zoxMorvaneHudScoreboard::DrawList(float y, int32_t rows) {
	const zoxColor grey(128, 128, 128, m_alpha);
	const float pingX = PingX(LIST_SCORE_X, LIST_PING_X);
	Label("FRG", LIST_SCORE_X, y, false, grey);
	Label("PNG", pingX, y, false, grey);
	const zoxArray<playerScoreInfo_t>& list = m_scores[0];
	// Rows may exceed the entries, since Draw raises it to at least four, so the list's length
	// limits it too. It is never negative here, which the unsigned cast relies on.
	const uint32_t shown = std::min(static_cast<uint32_t>(rows), list.Length());
	for (uint32_t i = 0; i < shown; ++i) {
		DrawRow(list[i], y + static_cast<float>(i + 1) * m_rowHeight, LIST_NAME_X, LIST_SCORE_X, pingX);
	}
}

void zoxMorvaneHudScoreboard::DrawTeams(float y, int32_t rows) {
	int32_t columns = 0;
	for (const zoxArray<playerScoreInfo_t>& list : m_scores) {
		columns += list.IsEmpty() ? 0 : 1;
	}
	// Leaves before the division below when every list is empty.
	if (columns == 0) {
		return;
	}
	// Only teams with entries get a column: on a 640-unit canvas two of them are 320 wide with
	// centres at 160 and 480, whichever team numbers they have.
	const float width = zoxHudCanvas::WIDTH / static_cast<float>(columns);
	const zoxColor grey(128, 128, 128, m_alpha);
	int32_t column = 0;
	for (int32_t team = 0; team < TEAMS; ++team) {
		const zoxArray<playerScoreInfo_t>& list = m_scores[team];
		if (list.IsEmpty()) {
			continue;
		}
		column += 1;
		const float centre = static_cast<float>(column) * width - width / 2.0f;
		const zoxColor teamColour = WithAlpha(zoxMorvaneGame::GetTeamColor(team), m_alpha);
		Label(m_teamNames[team].c_str(), centre + TEAM_NAME_DX, y, false, teamColour);
		char number[16];
		// The team's score comes from the session and is not the sum of the rows shown.
		std::snprintf(number, sizeof(number), "%d", zoxGame::Session().teamScores[team]);
		Label(number, centre + TEAM_SCORE_DX, y, false, teamColour);
		zoxHudCanvas::Current().Texture(zoxRender::g_cWhiteTexture.Get(), centre + TEAM_LINE_DX, y + m_rowHeight,
			TEAM_LINE_WIDTH, 2.0f, teamColour);
		const float pingX = PingX(centre + TEAM_SCORE_DX, centre + TEAM_PING_DX);
		Label("FRG", centre + TEAM_SCORE_DX, y + m_rowHeight, false, grey);
		Label("PNG", pingX, y + m_rowHeight, false, grey);
		const uint32_t shown = std::min(static_cast<uint32_t>(rows), list.Length());
		for (uint32_t i = 0; i < shown; ++i) {
			// Entries start two rows down, below the team's name and the column titles.
			DrawRow(list[i], y + static_cast<float>(i + 2) * m_rowHeight, centre + TEAM_NAME_DX,
				centre + TEAM_SCORE_DX, pingX);
		}
	}
}
