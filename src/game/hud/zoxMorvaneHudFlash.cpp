/*
 * Runs a colour through fade in, hold and fade out by counting ticks. AddFlash stores the colour
 * and the phase lengths and skips leading phases of zero length, Update moves the alpha and
 * changes phase, and Draw hands the colour to the canvas unless idle.
 */
#include "game/hud/zoxMorvaneHudFlash.h"

#include "framework/zoxAssert.h"
#include "game/hud/zoxHudCanvas.h"

#include <algorithm>

zoxMorvaneHudFlash::zoxMorvaneHudFlash(zoxMorvaneHudRider* player) : m_pPlayer(player) {
	zoxAssert(m_pPlayer);
}

bool zoxMorvaneHudFlash::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	zoxAssert(m_pPlayer);
	m_color = zoxColor(0, 0, 0, 255);
	m_fadeInTicks = 0;
	m_holdTicks = 0;
	m_fadeOutTicks = 0;
	m_time = 0.0f;
	m_state = STATE_IDLE;
	m_maxAlpha = 0;
	return true;
}

void zoxMorvaneHudFlash::AddFlash(const zoxColor& color, uint8_t fadeIn, uint8_t hold, uint8_t fadeOut) {
	m_color = zoxColor(color.r, color.g, color.b, 0);
	m_maxAlpha = color.a;
	m_fadeInTicks = fadeIn;
	m_holdTicks = hold;
	m_fadeOutTicks = fadeOut;
	m_time = 0.0f;
	m_state = STATE_FADING_IN;
	if (fadeIn == 0) {
		m_state = STATE_HOLDING;
		if (hold == 0) {
			m_state = STATE_FADING_OUT;
			// Already full here, so a draw before the next Update shows the tint.
			m_color.a = m_maxAlpha;
		}
	}
}

void zoxMorvaneHudFlash::Update() {
	const float t = m_time;
	const float maxAlpha = static_cast<float>(m_maxAlpha);
	switch (m_state) {
	case STATE_FADING_IN:
		if (t >= static_cast<float>(m_fadeInTicks)) {
			m_state = STATE_HOLDING;
			m_time = 0.0f;
		} else {
			// With 4 ticks and a maximum of 200, t of 1, 2 and 3 gives 50, 100 and 150.
			m_color.a = static_cast<uint8_t>(static_cast<int32_t>(t / std::max<float>(m_fadeInTicks, 1) * maxAlpha));
		}
		break;
	case STATE_HOLDING:
		if (t >= static_cast<float>(m_holdTicks)) {
			m_state = STATE_FADING_OUT;
			m_time = 0.0f;
		} else {
			m_color.a = m_maxAlpha;
		}
		break;
	case STATE_FADING_OUT:
		if (t >= static_cast<float>(m_fadeOutTicks)) {
			m_state = STATE_IDLE;
			m_time = 0.0f;
		} else {
			m_color.a = static_cast<uint8_t>(m_maxAlpha -
				static_cast<int32_t>(t / std::max<float>(m_fadeOutTicks, 1) * maxAlpha));
		}
		break;
	default:
		break;
	}
	// Runs after a phase change has zeroed the time, so the next phase sees 1 on its first tick.
	m_time += 1.0f;
}

void zoxMorvaneHudFlash::Draw() {
	if (m_state == STATE_IDLE) {
		return;
	}
	zoxHudCanvas::Current().Flash(m_color);
}
