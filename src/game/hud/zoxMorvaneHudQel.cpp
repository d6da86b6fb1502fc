/*
 * Draws the bars, counters and weapon names of one family of HUD styles. Update reads the rider,
 * the session or the tracked enemy and moves the shown values a step towards the real ones; Draw
 * only turns those shown values into lengths and text, so the speed of the animation depends on
 * how often Update runs. The bar widgets share a base that holds the bar textures, the stepping
 * and the drawing of a bar over its backing. Each Restart clears the shown state but keeps fonts
 * and textures, so a reused bar fills up from empty again. A boss bar needs Activate before it
 * shows anything.
 */
#include "game/hud/zoxMorvaneHudQel.h"

#include "framework/zoxAssert.h"
#include "game/framework/zoxGameSession.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxTranslation.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderScreen.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t BIKE_INVULNERABLE = 0x100;
constexpr uint32_t BIKE_GOLDEN_POWER_CELL = 0x4000;
// Serves both as the level shown while the golden power cell flag is set and as the value that
// fills the bar's whole length.
constexpr float NITRO_FULL = 100.0f;

zoxTexturePtr Load(const char* name) {
	return zoxTexturePtr(zoxRender::cTextureManager->LoadTextureFromFile(name, static_cast<rhiTexClampMode_t>(1),
		static_cast<rhiTexFilterMode_t>(1)));
}

// Draws the frame at the texture's own size, one texel to one canvas unit, and nothing when the
// texture is invalid.
void FrameAt(const zoxTexturePtr& frame, float x, float y) {
	if (frame.IsValid()) {
		zoxHudCanvas::Current().Texture(frame.Get(), x, y, static_cast<float>(frame->GetWidth()),
			static_cast<float>(frame->GetHeight()), zoxColor::white);
	}
}

// Returns the mode only when it keeps lives, so the result is both the test for single player and
// the object to ask for the lives.
zoxGameMode* SinglePlayerMode() {
	zoxGameMode* mode = zoxGame::cLocal ? zoxGame::cLocal->GetGameModeObject() : nullptr;
	return mode && mode->KeepsLives() ? mode : nullptr;
}

// The level's enemy-count record is not loaded yet (its loader reads
// nothing), so no level counts its enemies on this widget.
bool LevelCountsEnemies() {
	return false;
}

}

// Shared bars -------------------------------------------------------------------

zoxMorvaneHudQelBarWidget::zoxMorvaneHudQelBarWidget() : zoxMorvaneHudInterchangeable(STYLE_MASK) {
	m_hullBar = Load("gfx/hud_qel_hull_bar.png");
	m_shieldBar = Load("gfx/hud_qel_shield_bar.png");
	m_nitroBar = Load("gfx/hud_qel_nitro_bar.png");
	m_barBack = Load("gfx/hud_qel_tlback.png");
}

// Moves shown towards target by 1/256 of full, but by at least 1. With full 512 the step is 2 and
// an empty bar needs 256 calls to fill; with full 100 the step is 1 and it needs 100. The min and
// max stop it exactly on the target: from 99.5 towards 100 it lands on 100 and does not swing
// around it.
void zoxMorvaneHudQelBarWidget::UpdateBarPos(float& shown, float target, float full) {
	const float step = std::max(full / 256.0f, 1.0f);
	if (shown < target) {
		shown = std::min(shown + step, target);
	} else if (shown > target) {
		shown = std::max(shown - step, target);
	}
}

// fill is a length in canvas units, not a fraction, and is expected to be no more than width,
// since it is not clamped here. The whole bar texture is squeezed into that length.
void zoxMorvaneHudQelBarWidget::DrawBar(barType_e type, float x, float y, float fill, float height, float width) {
	const zoxTexturePtr& bar = type == BAR_SHIELD ? m_shieldBar : type == BAR_HULL ? m_hullBar : m_nitroBar;
	// Keeps a sliver visible while anything is left: a fill of 0.3 is drawn 1 unit wide, and only
	// 0 or less leaves the bar empty.
	if (fill > 0.0f && fill < 1.0f) {
		fill = 1.0f;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
	// The backing reaches 1 unit past the bar on each side and must come first, as the bar is
	// painted over it.
	canvas.Texture(m_barBack.Get(), x - 1.0f, y - 1.0f, width + 2.0f, height + 2.0f, zoxColor(255, 255, 255, 128));
	if (fill > 0.0f) {
		canvas.Texture(bar.Get(), x, y, fill, height, zoxColor::white);
	}
}

// Player bars -------------------------------------------------------------------

zoxMorvaneHudQelPlayerBars::zoxMorvaneHudQelPlayerBars(zoxMorvaneHudRider* player)
	: m_font(zoxFont::Alloc("hudfont")), m_numberFont(zoxFont::Alloc("qelnums")),
	  m_frame(Load("gfx/hud_qel_player_barframe.png")), m_pPlayer(player) {}

// Clearing the label makes the next SetLabel store its text again, and the zeroed shield and hull
// make both bars grow from empty.
bool zoxMorvaneHudQelPlayerBars::Restart(zoxMorvaneHudRider* player) {
	m_dwStyleMask = STYLE_MASK;
	m_mode = MODE_SP;
	m_pPlayer = player;
	m_count = 0;
	m_number = 0;
	m_shieldShown = 0.0f;
	m_hullShown = 0.0f;
	m_label.Clear();
	return true;
}

// Walks the whole object list on each call; foes that are still listed but no longer alive are
// left out.
uint32_t zoxMorvaneHudQelPlayerBars::CountEnemies() {
	if (!zoxGame::cLocal) {
		return 0;
	}
	uint32_t count = 0;
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object->InstanceOf(&zoxMorvaneFoe::info) && static_cast<zoxMorvaneFoe*>(object)->m_bAlive) {
			++count;
		}
	}
	return count;
}

void zoxMorvaneHudQelPlayerBars::SetLabel(const zoxStr& key, const char* separator, uint32_t count) {
	// Built only when the count or the language changes: the tick allocates nothing.
	char text[128];
	// Text past 127 characters is cut off, so a long translation can lose its number.
	std::snprintf(text, sizeof(text), "%s%s%u", m_labelKey.Get(key), separator, count);
	// The text is put together on the stack; m_label is assigned only when it differs.
	if (m_label != text) {
		m_label = text;
	}
}

void zoxMorvaneHudQelPlayerBars::Update() {
	static const zoxStr ENEMIES("$ENEMIES");
	static const zoxStr KILLS("$extras_gallery_kills");
	static const zoxStr POINTS("$POINTS");
	static const zoxStr FRAGS("FRAGS");
	// A mode that keeps lives decides the display before the player's team or kills are looked at.
	if (zoxGameMode* sp = SinglePlayerMode()) {
		m_mode = LevelCountsEnemies() ? MODE_SP_ENEMIES : MODE_SP;
		if (m_mode == MODE_SP_ENEMIES) {
			m_count = CountEnemies();
			SetLabel(ENEMIES, " ", m_count);
		} else {
			m_count = static_cast<uint32_t>(zoxGame::Session().intermission.kills);
			SetLabel(KILLS, "", m_count);
		}
		m_number = sp->Lives();
	} else if (m_pPlayer) {
		zoxGameMode* mode = zoxGame::cLocal ? zoxGame::cLocal->GetGameModeObject() : nullptr;
		// The team number indexes teamScores, so its range is checked first. Team 1 in a team game
		// shows teamScores[1]; a player with team -1, or one in a game without teams, shows his
		// own kills.
		if (m_pPlayer->HudTeam() >= 0 && m_pPlayer->HudTeam() < gameSession_s::TEAMS && mode && mode->TeamGame()) {
			m_mode = MODE_TEAM_POINTS;
			m_count = static_cast<uint32_t>(zoxGame::Session().teamScores[m_pPlayer->HudTeam()]);
			SetLabel(POINTS, " ", m_count);
		} else {
			m_mode = MODE_KILLS;
			m_count = static_cast<uint32_t>(m_pPlayer->HudKills());
			SetLabel(FRAGS, " ", m_count);
		}
	}
	zoxMorvaneBike* bike = m_pPlayer ? m_pPlayer->HudBike() : nullptr;
	// Without a bike the bars keep their last shown values, and Draw hides the widget until there
	// is one again.
	if (!bike) {
		return;
	}
	const bool invulnerable = (bike->m_dwShipFlags & BIKE_INVULNERABLE) != 0;
	const float maxShield = bike->MaxShield();
	const float maxHull = bike->MaxHull();
	// Invulnerability only changes the target: the bars climb to full step by step and sink back
	// to the real values once the flag goes.
	UpdateBarPos(m_shieldShown, invulnerable ? maxShield : bike->m_fShield, maxShield);
	UpdateBarPos(m_hullShown, invulnerable ? maxHull : bike->m_fHull, maxHull);
}

void zoxMorvaneHudQelPlayerBars::Draw() {
	zoxMorvaneBike* bike = m_pPlayer ? m_pPlayer->HudBike() : nullptr;
	if (!bike) {
		return;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	FrameAt(m_frame, 24.0f, 24.0f);
	// The number is the count of lives, which only the modes with lives fill in.
	if (m_mode == MODE_SP || m_mode == MODE_SP_ENEMIES) {
		char number[16];
		std::snprintf(number, sizeof(number), "%u", m_number);
		const zoxColor grey(148, 148, 148, 255);
		canvas.Text(m_numberFont, number, 118.0f, 27.0f, 0.28f, false, grey, grey);
	}
	// The HUD's texts over the level are ringed in black to read on pale floors.
	canvas.OutlinedText(m_font, m_label.c_str(), 24.0f, 51.0f, 1.0f, false, zoxColor::green);
	const float maxShield = bike->MaxShield();
	const float maxHull = bike->MaxHull();
	// A maximum of 0 gives an empty bar and avoids a division by zero. Otherwise the shown share
	// scales the length: 50 of 200 fills a quarter of BAR_LENGTH.
	DrawBar(BAR_SHIELD, 28.0f, 27.0f, maxShield > 0.0f ? m_shieldShown / maxShield * BAR_LENGTH : 0.0f, BAR_HEIGHT,
		BAR_LENGTH);
	DrawBar(BAR_HULL, 28.0f, 40.0f, maxHull > 0.0f ? m_hullShown / maxHull * BAR_LENGTH : 0.0f, BAR_HEIGHT,
		BAR_LENGTH);
}

// Nitro -------------------------------------------------------------------------

zoxMorvaneHudQelNitroBar::zoxMorvaneHudQelNitroBar(zoxMorvaneHudRider* player)
	: m_font(zoxFont::Alloc("hudfont")), m_frame(Load("gfx/hud_qel_boss_barframe.png")), m_pPlayer(player) {}

bool zoxMorvaneHudQelNitroBar::Restart(zoxMorvaneHudRider* player) {
	m_dwStyleMask = STYLE_MASK;
	m_pPlayer = player;
	m_nitroShown = 0.0f;
	return true;
}

void zoxMorvaneHudQelNitroBar::Update() {
	zoxMorvaneBike* bike = m_pPlayer ? m_pPlayer->HudBike() : nullptr;
	if (!bike) {
		return;
	}
	// The golden power cell shows a full bar whatever the rider's nitro is.
	const float target = (bike->m_dwShipFlags & BIKE_GOLDEN_POWER_CELL) ? NITRO_FULL : m_pPlayer->HudNitro();
	// Steps by 1 per update, the pace UpdateBarPos would give for a full value of 100, so filling
	// from empty takes 100 updates.
	if (m_nitroShown < target) {
		m_nitroShown = std::min(m_nitroShown + 1.0f, target);
	} else if (m_nitroShown > target) {
		m_nitroShown = std::max(m_nitroShown - 1.0f, target);
	}
}

void zoxMorvaneHudQelNitroBar::Draw() {
	// The test is on the shown value, so after the nitro runs out the bar first shrinks to nothing
	// and then disappears with its label and frame.
	if (m_nitroShown <= 0.0f || !m_pPlayer || !m_pPlayer->HudBike()) {
		return;
	}
	const float x = zoxHudCanvas::WIDTH - 113.0f;
	const float y = zoxHudCanvas::HEIGHT - 37.0f;
	zoxHudCanvas::Current().OutlinedText(m_font, "NITRO", x + 44.5f, y - 14.0f, 1.0f, true, zoxColor::white);
	FrameAt(m_frame, x, y);
	DrawBar(BAR_NITRO, x + 4.0f, y + 3.0f, m_nitroShown / NITRO_FULL * BAR_LENGTH, BAR_HEIGHT, BAR_LENGTH);
}

// Weapon names ------------------------------------------------------------------

zoxMorvaneHudQelWeapons::zoxMorvaneHudQelWeapons(zoxMorvaneHudRider* player)
	: zoxMorvaneHudInterchangeable(zoxMorvaneHudQelBarWidget::STYLE_MASK), m_pPlayer(player),
	  m_font(zoxFont::Alloc("hudfont")) {}

bool zoxMorvaneHudQelWeapons::Restart(zoxMorvaneHudRider* player) {
	m_dwStyleMask = zoxMorvaneHudQelBarWidget::STYLE_MASK;
	m_pPlayer = player;
	m_primaryName.Clear();
	m_secondaryName.Clear();
	m_primaryWidth = 0.0f;
	m_secondaryWidth = 0.0f;
	return true;
}

void zoxMorvaneHudQelWeapons::Update() {
	if (!m_pPlayer) {
		return;
	}
	// Brings one shown name and its width up to date. Without a weapon both are cleared, so the
	// old name does not stay on screen.
	auto take = [this](bool has, const char* name, zoxStr& shown, float& width) {
		if (!has) {
			shown.Clear();
			width = 0.0f;
			return;
		}
		if (shown != name) {
			shown = name;
		}
		// Measured on every update, not just when the name changes, so the width is also right for
		// a font that is loaded only after the name was set. Until then it is 0.
		width = m_font && m_font->loaded ? m_font->StringWidth(shown.c_str(), m_font->scale, -1) : 0.0f;
	};
	zoxMorvaneHudPlayerView::weapon_s weapon;
	bool has = zoxMorvaneHudPlayerView::CurrentPrimary(m_pPlayer, weapon);
	// weapon is read only when the query succeeded. The primary's name is stored before the second
	// query reuses the same record.
	take(has, has ? m_primaryText.Get(weapon.displayName) : "", m_primaryName, m_primaryWidth);
	has = zoxMorvaneHudPlayerView::CurrentSecondary(m_pPlayer, weapon);
	take(has, has ? m_secondaryText.Get(weapon.displayName) : "", m_secondaryName, m_secondaryWidth);
}

void zoxMorvaneHudQelWeapons::Draw() {
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	// Subtracting the width aligns the name to the right: one 100 units wide starts at WIDTH - 124
	// and ends 24 units from the edge.
	canvas.OutlinedText(m_font, m_primaryName.c_str(), zoxHudCanvas::WIDTH - 24.0f - m_primaryWidth, 24.0f, 1.0f, false,
		zoxColor::green);
	canvas.OutlinedText(m_font, m_secondaryName.c_str(), zoxHudCanvas::WIDTH - 24.0f - m_secondaryWidth, 36.0f, 1.0f, false,
		zoxColor::green);
}

// Boss bars ---------------------------------------------------------------------

zoxMorvaneHudQelBossBar::zoxMorvaneHudQelBossBar(int32_t index)
	: m_frame(Load("gfx/hud_qel_boss_barframe.png")), m_font(zoxFont::Alloc("hudfont")), m_index(index) {}

bool zoxMorvaneHudQelBossBar::Restart(int32_t index) {
	m_dwStyleMask = STYLE_MASK;
	m_pEnemy = nullptr;
	m_bActive = false;
	m_shieldShown = 0.0f;
	m_maxShield = 0.0f;
	m_name.Clear();
	m_index = index;
	return true;
}

// The maximum is read once here and stays the scale for the whole fight, while the shown shield
// starts at 0 so that the bar fills up on appearing. Without an enemy or a display name the label
// falls back to the "$ENEMY" key.
void zoxMorvaneHudQelBossBar::Activate(zoxMorvaneFoe* enemy) {
	m_pEnemy = enemy;
	m_bActive = true;
	m_maxShield = enemy ? enemy->MaxShield() : 0.0f;
	m_shieldShown = 0.0f;
	if (const char* name = enemy ? enemy->DisplayName() : nullptr) {
		m_name = zoxGame::cTranslation ? zoxGame::cTranslation->TranslateStringFromUTF8(name) : zoxStr(name);
	} else {
		m_name = zoxGame::cTranslation ? zoxGame::cTranslation->TranslateStringFromUTF8("$ENEMY") : zoxStr("$ENEMY");
	}
}

void zoxMorvaneHudQelBossBar::Release() {
	m_pEnemy = nullptr;
	m_bActive = false;
}

void zoxMorvaneHudQelBossBar::Update() {
	// The enemy can be gone between updates, so the reference is checked before its shield is
	// read.
	if (!m_pEnemy.IsValid()) {
		return;
	}
	UpdateBarPos(m_shieldShown, m_pEnemy->m_fShield, m_maxShield);
	// Tested after the step, because a new bar starts at 0: an enemy with 300 shield has already
	// moved it above 0 here. It is released only when the shown value has sunk to 0, so the bar of
	// a beaten enemy drains before it goes.
	if (m_shieldShown <= 0.0f) {
		Release();
	}
}

void zoxMorvaneHudQelBossBar::Draw() {
	if (!m_bActive) {
		return;
	}
	// The index shifts the whole group sideways: bar 0 has its frame at 24, bar 1 at BAR_SPACING +
	// 24.
	const float x0 = static_cast<float>(m_index) * BAR_SPACING;
	const float y = zoxHudCanvas::HEIGHT - 37.0f;
	zoxHudCanvas::Current().OutlinedText(m_font, m_name.c_str(), x0 + 68.5f, y - 14.0f, 1.0f, true, zoxColor::white);
	FrameAt(m_frame, x0 + 24.0f, y);
	// The length follows the enemy's shield, though it is painted with the hull texture.
	DrawBar(BAR_HULL, x0 + 28.0f, y + 3.0f, m_maxShield > 0.0f ? m_shieldShown / m_maxShield * BAR_LENGTH : 0.0f,
		BAR_HEIGHT, BAR_LENGTH);
}
