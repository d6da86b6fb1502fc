#pragma once
/*
  zoxMorvaneWeaponDisplay: the name of the player's current weapon (of the
  kind its getter answers: primary or secondary) in green, its definition's
  display name translated, centred on m_x or starting there; when asked,
  its ammunition labelled ("$HUD_AMMO" and the count) m_ammoOffset further
  right and m_ammoDrop lower, centred or not as the name is. Nothing while
  the player has no such weapon. Font "hudfont".

  Threads: game thread.
*/
#include "framework/zoxAssert.h"
#include "game/hud/zoxMorvaneHudInterchangeable.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/hud/zoxMorvaneHudText.h"
#include "game/hud/zoxHudCanvas.h"
#include "renderer/zoxFont.h"

#include <cstdio>

template <typename W, bool (*CurrentWeapon)(const zoxMorvaneHudRider*, W&)>
class zoxMorvaneWeaponDisplay : public zoxMorvaneHudInterchangeable {
public:
	zoxMorvaneWeaponDisplay(zoxMorvaneHudRider* player, float x, float y, bool showAmmo, float ammoOffset, bool centred,
		uint32_t styleMask, float ammoDrop = 0.0f)
		: zoxMorvaneHudInterchangeable(styleMask), m_pFont(zoxFont::Alloc("hudfont")), m_x(x), m_y(y),
		  m_pPlayer(player), m_bShowAmmo(showAmmo), m_ammoOffset(ammoOffset), m_ammoDrop(ammoDrop),
		  m_bCentred(centred) {
		zoxAssert(m_pPlayer);
	}
	// As the constructor leaves it (zoxHud::Make); the translations stay.
	bool Restart(zoxMorvaneHudRider* player, float x, float y, bool showAmmo, float ammoOffset, bool centred,
		uint32_t styleMask, float ammoDrop = 0.0f) {
		m_dwStyleMask = styleMask;
		m_x = x;
		m_y = y;
		m_pPlayer = player;
		m_bShowAmmo = showAmmo;
		m_ammoOffset = ammoOffset;
		m_ammoDrop = ammoDrop;
		m_bCentred = centred;
		zoxAssert(m_pPlayer);
		return true;
	}

	void Draw() override {
		W weapon;
		if (!CurrentWeapon(m_pPlayer, weapon)) {
			return;
		}
		zoxHudCanvas& canvas = zoxHudCanvas::Current();
		// Ringed in black, as every HUD text over the level, to read on pale floors.
		canvas.OutlinedText(m_pFont, m_nameText.Get(weapon.displayName), m_x, m_y, 1.0f, m_bCentred, zoxColor::green);
		if (m_bShowAmmo) {
			char text[64];
			std::snprintf(text, sizeof(text), "%s %i", m_ammoLabel.Get("$HUD_AMMO"), weapon.ammo);
			canvas.OutlinedText(m_pFont, text, m_x + m_ammoOffset, m_y + m_ammoDrop, 1.0f, m_bCentred, zoxColor::green);
		}
	}

	zoxFont* m_pFont = nullptr;
	float m_x = 0.0f;
	float m_y = 0.0f;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	bool m_bShowAmmo = false;
	float m_ammoOffset = 0.0f;
	float m_ammoDrop = 0.0f;
	bool m_bCentred = false;
	zoxMorvaneHudTranslated m_nameText;
	zoxMorvaneHudTranslated m_ammoLabel;
};

using zoxMorvanePrimaryWeaponDisplay =
	zoxMorvaneWeaponDisplay<zoxMorvaneHudPlayerView::weapon_s, &zoxMorvaneHudPlayerView::CurrentPrimary>;
using zoxMorvaneSecondaryWeaponDisplay =
	zoxMorvaneWeaponDisplay<zoxMorvaneHudPlayerView::weapon_s, &zoxMorvaneHudPlayerView::CurrentSecondary>;
