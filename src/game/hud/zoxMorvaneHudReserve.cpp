/*
 * Draws the held weapons afresh on each call, asking the player view slot by slot and passing
 * every hit to one local row function that prints it and moves down. The running height and row
 * counter are shared by all three groups, so a row's place depends on the rows and gaps before it.
 */
#include "game/hud/zoxMorvaneHudReserve.h"

#include "framework/zoxAssert.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxMorvaneGame.h"
#include "renderer/zoxFont.h"

#include <cstdio>

zoxMorvaneHudReserve::zoxMorvaneHudReserve(zoxMorvaneHudRider* player, float x, float y, float ammoColumn,
	uint32_t styleMask)
	: zoxMorvaneHudInterchangeable(styleMask), m_pPlayer(player), m_x(x), m_y(y), m_ammoColumn(ammoColumn),
	  m_font(zoxFont::Alloc("hudfont")) {
	zoxAssert(m_pPlayer && "m_pPlayer");
}

bool zoxMorvaneHudReserve::Restart(zoxMorvaneHudRider* player, float x, float y, float ammoColumn, uint32_t styleMask) {
	m_dwStyleMask = styleMask;
	m_pPlayer = player;
	m_x = x;
	m_y = y;
	m_ammoColumn = ammoColumn;
	zoxAssert(m_pPlayer && "m_pPlayer");
	return true;
}

void zoxMorvaneHudReserve::Draw() {
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	float y = m_y;
	uint32_t rows = 0;
	auto row = [&](const zoxMorvaneHudPlayerView::weapon_s& weapon) {
		char ammo[16];
		std::snprintf(ammo, sizeof(ammo), "%i", weapon.ammo);
		// Each row keeps its own translation: the list seldom changes.
		if (rows == m_rowNames.Length()) {
			// Names are kept by row position, not by weapon, and the array grows by one entry when
			// a row is first reached.
			m_rowNames.Add(zoxMorvaneHudTranslated());
		}
		const char* name = m_rowNames[rows++].Get(weapon.displayName);
		// Ringed in black to read on pale floors.
		canvas.OutlinedText(m_font, name, m_x, y, 1.0f, false, zoxColor::yellow);
		canvas.OutlinedText(m_font, ammo, m_x + m_ammoColumn, y, 1.0f, false, zoxColor::yellow);
		y += ROW_HEIGHT;
	};
	zoxMorvaneHudPlayerView::weapon_s weapon;
	const int32_t primaries = zoxMorvaneGame::GetTotalPrimaryWeaponSlots();
	for (int32_t slot = 0; slot < primaries; ++slot) {
		if (zoxMorvaneHudPlayerView::PrimarySlot(m_pPlayer, slot, weapon)) {
			row(weapon);
		}
	}
	const int32_t secondaries = zoxMorvaneGame::GetTotalSecondaryWeaponSlots();
	for (int32_t weaponClass = 0; weaponClass < 2; ++weaponClass) {
		// The gap is added even when the class holds nothing: with three primaries from y 100,
		// class 0 starts at 140, and class 1 at 150 if class 0 is empty.
		y += ROW_HEIGHT;
		for (int32_t slot = 0; slot < secondaries; ++slot) {
			if (zoxMorvaneHudPlayerView::SecondarySlot(m_pPlayer, slot, weapon) && weapon.weaponClass == weaponClass) {
				row(weapon);
			}
		}
	}
}
