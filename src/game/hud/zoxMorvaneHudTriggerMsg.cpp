/*
 * Holds a single text and a countdown: SetMessage stores the text and starts the count, Update
 * runs it down, and Draw shows the text until it reaches zero. The text stays stored afterwards,
 * so the count alone decides whether it is seen.
 */
#include "game/hud/zoxMorvaneHudTriggerMsg.h"

#include "framework/zoxAssert.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/hud/zoxMorvaneHudRider.h"
#include "renderer/zoxFont.h"

zoxMorvaneHudTriggerMsg::zoxMorvaneHudTriggerMsg(zoxMorvaneHudRider* player)
	: m_pPlayer(player), m_font(zoxFont::Alloc("hudfont")) {
	zoxAssert(m_pPlayer);
}

bool zoxMorvaneHudTriggerMsg::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	zoxAssert(m_pPlayer);
	m_message.Clear();
	m_ticksLeft = 0;
	return true;
}

zoxMorvaneHudTriggerMsg::~zoxMorvaneHudTriggerMsg() {
	if (m_pPlayer) {
		m_pPlayer->HudForget(this);
	}
}

void zoxMorvaneHudTriggerMsg::SetMessage(const char* text) {
	m_message = text ? text : "";
	m_ticksLeft = SHOW_TICKS;
	if (m_font && m_font->loaded) {
		m_font->FitTextToRect(m_message, 10.0f, 360.0f, 630.0f, 480.0f, 1.0f);
	}
}

void zoxMorvaneHudTriggerMsg::Update() {
	// The count is unsigned: taking 1 from zero would wrap to 4294967295 and bring the old text
	// back.
	if (m_ticksLeft > 0) {
		m_ticksLeft -= 1;
	}
}

void zoxMorvaneHudTriggerMsg::Draw() {
	if (m_ticksLeft == 0) {
		return;
	}
	// Ringed in black to read on pale floors.
	zoxHudCanvas::Current().OutlinedText(m_font, m_message.c_str(), 320.0f, 360.0f, 1.0f, true, zoxColor::cyan);
}
