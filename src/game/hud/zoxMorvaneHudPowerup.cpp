/*
 * Shows the time left of one power-up beside its icon. The widget keeps no clock: Draw reads the
 * tick count through a borrowed pointer on each call, so whoever owns that count must outlive the
 * widget's use of it, and parking drops the pointer. OnHudStyleChange only chooses the side on
 * which Draw places both parts.
 */
#include "game/hud/zoxMorvaneHudPowerup.h"

#include "framework/zoxAssert.h"
#include "game/hud/zoxHudCanvas.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"

#include <cstdio>

zoxMorvaneHudPowerup::zoxMorvaneHudPowerup(zoxMorvaneHudRider* player, const char* icon, float y, const float* timeLeft)
	: zoxMorvaneHudInterchangeable(0), m_pPlayer(player), m_pTimeLeft(timeLeft), m_y(y),
	  m_font(zoxFont::Alloc("smallnum")), m_iconFile(icon ? icon : "") {
	zoxAssert(m_pPlayer && "m_pPlayer");
	m_icon = zoxTexturePtr(zoxRender::cTextureManager->LoadTextureFromFile(icon, static_cast<rhiTexClampMode_t>(1),
		static_cast<rhiTexFilterMode_t>(1)));
}

bool zoxMorvaneHudPowerup::Restart(zoxMorvaneHudRider* player, const char* icon, float y, const float* timeLeft) {
	// The icon is loaded only in the constructor, so another file is refused here, before any
	// field has changed.
	if (m_iconFile != (icon ? icon : "")) {
		return false;
	}
	m_dwStyleMask = 0;
	m_pPlayer = player;
	m_pTimeLeft = timeLeft;
	m_y = y;
	m_bClassicLayout = false;
	zoxAssert(m_pPlayer && "m_pPlayer");
	return true;
}

void zoxMorvaneHudPowerup::OnHudStyleChange(int& style) {
	m_bClassicLayout = style == 1 || style == 2;
}

void zoxMorvaneHudPowerup::Draw() {
	// A null pointer, as parking leaves it, counts as no time left.
	const float left = m_pTimeLeft ? *m_pTimeLeft : 0.0f;
	if (left <= 0.0f) {
		return;
	}
	char text[32];
	// Sixty ticks make a second, so 90 ticks show as "1.5".
	std::snprintf(text, sizeof(text), "%0.1lf", static_cast<double>(left / 60.0f));
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.ShadowedText(m_font, text, m_bClassicLayout ? 64.0f : 576.0f, m_y, 1.0f, false, 1.0f, 1.0f,
		zoxColor(255, 255, 0, 255), zoxColor(128, 128, 0, 255));
	canvas.Texture(m_icon.Get(), m_bClassicLayout ? 32.0f : 544.0f, m_y - 4.0f, 16.0f, 16.0f, zoxColor::white);
}
