/*
 * Turns the match's scores into HUD text for one player: a rank line and a list of team scores.
 * Both widgets walk the player slots through zoxMorvaneHudPlayerView::Rider and count only riders
 * that are present, while team scores come from the game session. The rank widget builds its
 * string in Update, and its Draw shows whatever the last Update left; the team widget does all its
 * work in Draw. Restart and the style event place them by copying the base or the alternative
 * coordinates into m_x and m_y.
 */
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"

#include "framework/zoxAssert.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/framework/zoxTranslation.h"
#include "renderer/zoxFont.h"

#include <algorithm>
#include <cstdio>

namespace {

// HUD styles 3 and 4 take the alternative position.
constexpr uint32_t ALT_STYLE_MASK = 24;
constexpr float LABEL_GAP = 4.0f;

// Tests the style's bit in the mask: 24 is binary 11000, so styles 3 and 4 answer true. The
// remainder keeps the shift below 32, as a wider one is undefined; style 35 therefore counts as 3.
bool UsesAltPosition(int32_t style) {
	return ((ALT_STYLE_MASK >> (static_cast<uint32_t>(style) % 32)) & 1) != 0;
}

// Only the exact pair (-1, -1) means no alternative; (-1, 20) is a real position.
bool HasAlt(float x, float y) {
	return !(x == -1.0f && y == -1.0f);
}

}

// Score rank ------------------------------------------------------------------

zoxMorvaneHudScoreRankStatus::zoxMorvaneHudScoreRankStatus(zoxMorvaneHudRider* player, labelType_e type,
	labelPosition_e position, float x, float y, float labelWidth, float altX, float altY)
	: m_font(zoxFont::Alloc("hudfont")), m_labelType(type), m_labelPosition(position), m_x(x), m_y(y), m_baseX(x),
	  m_baseY(y), m_labelWidth(labelWidth), m_pPlayer(player), m_bHasAltPosition(HasAlt(altX, altY)), m_altX(altX),
	  m_altY(altY),
	  m_styleDelegate(&zoxGameLocal::Delegate(), zoxGameEvents::OnHudStyleChange, this,
		  &zoxMorvaneHudScoreRankStatus::OnHudStyleChange) {
	zoxAssert(m_pPlayer);
}

// Reuses the widget for another player or layout. The font and the style delegate stay as the
// constructor made them; the text is cleared so that the former player's rank isn't drawn before
// the next Update.
bool zoxMorvaneHudScoreRankStatus::Restart(zoxMorvaneHudRider* player, labelType_e type, labelPosition_e position,
	float x, float y, float labelWidth, float altX, float altY) {
	m_labelType = type;
	m_labelPosition = position;
	m_x = m_baseX = x;
	m_y = m_baseY = y;
	m_labelWidth = labelWidth;
	m_pPlayer = player;
	m_bHasAltPosition = HasAlt(altX, altY);
	m_altX = altX;
	m_altY = altY;
	m_text.Clear();
	zoxAssert(m_pPlayer);
	return true;
}

void zoxMorvaneHudScoreRankStatus::OnHudStyleChange(int32_t& style) {
	if (!m_bHasAltPosition) {
		return;
	}
	const bool alt = UsesAltPosition(style);
	m_x = alt ? m_altX : m_baseX;
	m_y = alt ? m_altY : m_baseY;
}

void zoxMorvaneHudScoreRankStatus::Update() {
	zoxGameLocal* game = zoxGame::cLocal;
	const bool teams = m_labelType != LABEL_PLAYERS;
	int32_t count = 0;
	for (int32_t id = 0; game && id < MAX_PLAYERS; ++id) {
		const zoxMorvaneHudRider* player = zoxMorvaneHudPlayerView::Rider(id);
		if (!player || !player->HudPresent()) {
			continue;
		}
		if (!teams) {
			m_entries[count++] = {static_cast<uint32_t>(player->HudPlayerId()), player->HudKills()};
			continue;
		}
		if (player->HudTeam() < 0 || player->HudTeam() >= gameSession_s::TEAMS) {
			continue;
		}
		const uint32_t team = static_cast<uint32_t>(player->HudTeam());
		// Several riders can share a team, so it is entered at its first rider only; its score is
		// the session's, not a sum of kills.
		const bool listed = std::any_of(m_entries, m_entries + count, [team](const hudScore_t& e) { return e.id == team; });
		if (!listed) {
			m_entries[count++] = {team, zoxGame::Session().teamScores[team]};
		}
	}
	if (count == 0) {
		m_text = "-- / -- : ---";
		return;
	}
	std::sort(m_entries, m_entries + count, [](const hudScore_t& a, const hudScore_t& b) { return a.score > b.score; });
	const uint32_t own = static_cast<uint32_t>(teams ? m_pPlayer->HudTeam() : m_pPlayer->HudPlayerId());
	// A team of -1 casts to 4294967295, which matches no entry, so rank keeps this starting value,
	// the last place.
	int32_t rank = count;
	for (int32_t i = 0; i < count; ++i) {
		if (m_entries[i].id == own) {
			rank = i + 1;
			break;
		}
	}
	// With scores 12, 9 and 5 the leader is measured against 9 and shows +3, the second against 12
	// and shows -3. A lone competitor is measured against itself and shows +0.
	const int32_t reference = (rank == 1 && count >= 2) ? m_entries[1].score : m_entries[0].score;
	char text[64];
	std::snprintf(text, sizeof(text), "%2d / %2d : %+2d", rank, count, m_entries[rank - 1].score - reference);
	m_text = text;
}

void zoxMorvaneHudScoreRankStatus::Draw() {
	if (!m_font) {
		return;
	}
	float x = 0.0f;
	if (m_labelPosition == LABEL_AT_X) {
		x = m_x;
	} else if (m_labelPosition == LABEL_AFTER_LABEL) {
		x = m_x + m_labelWidth + LABEL_GAP;
	}
	zoxHudCanvas::Current().Text(m_font, m_text.c_str(), x, m_y, 1.0f, false, zoxColor::green, zoxColor::green);
}

// Team scores -----------------------------------------------------------------

zoxMorvaneHudTeamScoreStatus::zoxMorvaneHudTeamScoreStatus(zoxMorvaneHudRider* player, labelPosition_e position,
	float x, float y, float labelWidth, float altX, float altY)
	: m_font(zoxFont::Alloc("hudfont")), m_labelPosition(position), m_x(x), m_y(y), m_baseX(x), m_baseY(y),
	  m_altX(altX), m_altY(altY), m_labelWidth(labelWidth), m_pPlayer(player), m_bHasAltPosition(HasAlt(altX, altY)),
	  m_styleDelegate(&zoxGameLocal::Delegate(), zoxGameEvents::OnHudStyleChange, this,
		  &zoxMorvaneHudTeamScoreStatus::OnHudStyleChange) {
	zoxAssert(m_pPlayer);
}

// Leaves the cached names alone: Draw compares the language and the team again, so a new player on
// another team gets them remade.
bool zoxMorvaneHudTeamScoreStatus::Restart(zoxMorvaneHudRider* player, labelPosition_e position, float x, float y,
	float labelWidth, float altX, float altY) {
	m_labelPosition = position;
	m_x = m_baseX = x;
	m_y = m_baseY = y;
	m_altX = altX;
	m_altY = altY;
	m_labelWidth = labelWidth;
	m_pPlayer = player;
	m_bHasAltPosition = HasAlt(altX, altY);
	zoxAssert(m_pPlayer);
	return true;
}

void zoxMorvaneHudTeamScoreStatus::OnHudStyleChange(int32_t& style) {
	if (!m_bHasAltPosition) {
		return;
	}
	const bool alt = UsesAltPosition(style);
	m_x = alt ? m_altX : m_baseX;
	m_y = alt ? m_altY : m_baseY;
}

void zoxMorvaneHudTeamScoreStatus::Draw() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game) {
		return;
	}
	const int32_t language = zoxTranslation::GetLanguage();
	// The names of all teams are remade together, since a team change moves the "> " mark from one
	// line to another.
	if (language != m_language || m_pPlayer->HudTeam() != m_namedTeam) {
		m_language = language;
		m_namedTeam = m_pPlayer->HudTeam();
		for (int32_t team = 0; team < gameSession_s::TEAMS; ++team) {
			const zoxStr name = zoxGame::cTranslation
				? zoxGame::cTranslation->TranslateStringFromUTF8(zoxMorvaneGame::GetTeamName(team))
				: zoxStr(zoxMorvaneGame::GetTeamName(team));
			m_lines[team].name = team == m_namedTeam ? zoxStr(zoxStr::Format("> %s", name.c_str())) : name;
			m_lines[team].color = zoxMorvaneGame::GetTeamColor(team);
		}
	}
	// A first pass marks the teams in play, so that the lines below come out in team order, not
	// player order, and each team once.
	bool inUse[gameSession_s::TEAMS] = {};
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxMorvaneHudRider* player = zoxMorvaneHudPlayerView::Rider(id);
		if (player && player->HudPresent() && player->HudTeam() >= 0 && player->HudTeam() < gameSession_s::TEAMS) {
			inUse[player->HudTeam()] = true;
		}
	}
	float nameX = 0.0f;
	float scoreX = 0.0f;
	if (m_labelPosition == NAME_FIRST) {
		nameX = m_x;
		scoreX = m_x + m_labelWidth + LABEL_GAP;
	} else if (m_labelPosition == SCORE_FIRST) {
		scoreX = m_x;
		nameX = m_x + m_labelWidth + LABEL_GAP;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	int32_t line = 0;
	for (int32_t team = 0; team < gameSession_s::TEAMS; ++team) {
		if (!inUse[team]) {
			continue;
		}
		// line grows only for teams drawn, so the list has no gaps: with teams 0 and 2 in use,
		// they stand at m_y and m_y + 8.
		const float y = m_y + LINE_STEP * static_cast<float>(line++);
		char score[16];
		std::snprintf(score, sizeof(score), "%2d", zoxGame::Session().teamScores[team]);
		hudTeams_t& entry = m_lines[team];
		entry.score = score;
		canvas.Text(m_font, entry.name.c_str(), nameX, y, 1.0f, false, entry.color, entry.color);
		canvas.Text(m_font, entry.score.c_str(), scoreX, y, 1.0f, false, zoxColor::red, zoxColor::red);
	}
}
