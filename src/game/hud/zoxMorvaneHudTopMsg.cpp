/*
 * Keeps a ring of message slots, each with its own small state machine. AddMessage and SetMessage
 * fill a slot, Update moves its opacity and scale one step a tick, and Draw stacks the slots that
 * are not empty. Draw fits a text only while bFitted is false, so code that changes a slot's text
 * must clear that flag.
 */
#include "game/hud/zoxMorvaneHudTopMsg.h"

#include "framework/zoxAssert.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/hud/zoxMorvaneHudRider.h"
#include "game/framework/zoxTranslation.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderScreen.h"

#include <cmath>
#include <cstdio>

zoxMorvaneHudTopMsg::zoxMorvaneHudTopMsg(zoxMorvaneHudRider* player)
	: m_font(zoxFont::Alloc("hudfont")), m_pPlayer(player) {
	zoxAssert(m_pPlayer);
	m_bDrawWhenDead = true;
	m_bDrawUnderMenus = true;
}

bool zoxMorvaneHudTopMsg::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	zoxAssert(m_pPlayer);
	m_bDrawWhenDead = true;
	m_bDrawUnderMenus = true;
	for (message_s& message : m_messages) {
		message.source.Clear();
		message.text.Clear();
		message.holdTime = 0;
		message.state = STATE_EMPTY;
		message.scale = 1.0f;
		message.alpha = 0.0f;
		message.bFitted = false;
		message.height = 0.0f;
		message.color = zoxColor(0, 0, 0, 255);
	}
	m_dwCurrentMsg = 0;
	m_dwGiven = 0;
	return true;
}

zoxMorvaneHudTopMsg::~zoxMorvaneHudTopMsg() {
	// The player's plain pointer to its widget must not outlive it.
	if (m_pPlayer) {
		m_pPlayer->HudForget(this);
	}
}

void zoxMorvaneHudTopMsg::AddMessage(const char* text, const zoxColor& color, int32_t holdTime) {
	if (!text || !*text) {
		return;
	}
	++m_dwGiven;
	// The same message while its line still shows renews that line: the
	// game may say one thing twice in quick succession (a restart point
	// taken again after a teleporter), and two equal lines read as a fault.
	for (message_s& shown : m_messages) {
		// The state is tested because a finished line keeps its source: without it, a repeat would
		// renew an invisible slot and never show. The untranslated source is compared, so a key
		// matches the same key.
		if (shown.state == STATE_EMPTY || shown.source != text) {
			continue;
		}
		shown.holdTime = holdTime;
		shown.color = color;
		// A line still appearing or holding goes on from where it is; only a vanishing one jumps
		// back to full size and opacity, without popping in again.
		if (shown.state == STATE_VANISHING) {
			shown.state = STATE_HOLDING;
			shown.alpha = 255.0f;
			shown.scale = 1.0f;
		}
		return;
	}
	zoxAssert(m_dwCurrentMsg < MAXMESSAGES);
	message_s& message = m_messages[m_dwCurrentMsg % MAXMESSAGES];
	message.source = text;
	message.text = zoxGame::cTranslation->TranslateStringFromUTF8(text);
	message.holdTime = holdTime;
	message.state = STATE_APPEARING;
	message.alpha = 0.0f;
	message.scale = 1.0f;
	message.bFitted = false;
	message.color = color;
	m_dwCurrentMsg = (m_dwCurrentMsg + 1) % MAXMESSAGES;
}

void zoxMorvaneHudTopMsg::AddMessage(int32_t stringId, const zoxColor& color, int32_t holdTime) {
	// "$str_<n>" is the string table's key of an id; a missing entry shows the key.
	char key[32];
	// Id 12 becomes "$str_12". The longest 32-bit id makes 16 characters, well within the buffer.
	std::snprintf(key, sizeof(key), "$str_%d", stringId);
	AddMessage(key, color, holdTime);
}

void zoxMorvaneHudTopMsg::SetMessage(const char* text, uint32_t slot, const zoxColor&, int32_t holdTime) {
	if (slot >= MAXMESSAGES || m_messages[slot].state == STATE_APPEARING) {
		return;
	}
	++m_dwGiven;
	message_s& message = m_messages[slot];
	message.text = text ? text : "";
	// Kept as the source too, so that AddMessage with the same text renews this line.
	message.source = message.text;
	message.holdTime = holdTime;
	message.bFitted = false;
	if (message.state != STATE_HOLDING) {
		message.state = STATE_APPEARING;
		message.scale = 1.0f;
		message.alpha = 0.0f;
	}
	// The next AddMessage takes the slot after this one; after slot 3 that is slot 0.
	m_dwCurrentMsg = (slot + 1) % MAXMESSAGES;
}

void zoxMorvaneHudTopMsg::Update() {
	for (message_s& message : m_messages) {
		switch (message.state) {
		case STATE_APPEARING:
			// Nine steps of 31 reach 279, which is cut to 255. The scale is taken before the cut
			// and ends at sin(1.674), about 0.995, so the step to 1 on the next tick is not seen.
			message.alpha += 31.0f;
			message.scale = std::sin(message.alpha * 0.006f);
			if (message.alpha >= 255.0f) {
				message.alpha = 255.0f;
				message.state = STATE_HOLDING;
			}
			break;
		case STATE_HOLDING:
			message.scale = 1.0f;
			// A hold time of 3 counts 3, 2, 1 and so lasts three ticks; zero or a negative one
			// still gets one tick.
			if (message.holdTime <= 1) {
				message.holdTime = 0;
				message.state = STATE_VANISHING;
			} else {
				message.holdTime -= 1;
			}
			break;
		case STATE_VANISHING:
			// The step shrinks with the opacity: about 0.041 on the first tick, less on each later
			// one, so a line that starts at 1 is still near 0.76 when its opacity runs out.
			message.scale += std::sin(-message.alpha / 255.0f * 0.1232f) / 3.0f;
			if (message.scale < 0.02f) {
				message.scale = 0.02f;
			}
			message.alpha -= 24.0f;
			if (message.alpha <= 0.0f) {
				message.alpha = 0.0f;
				message.state = STATE_EMPTY;
			}
			break;
		default:
			break;
		}
	}
}

void zoxMorvaneHudTopMsg::Draw() {
	if (!m_font || !m_font->loaded) {
		return;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	constexpr float right = static_cast<float>(zoxRenderScreen::SCREEN_WIDTH) - 10.0f;
	constexpr float bottom = static_cast<float>(zoxRenderScreen::SCREEN_HEIGHT);
	float y = 16.0f;
	for (message_s& message : m_messages) {
		if (message.state == STATE_EMPTY) {
			continue;
		}
		if (!message.bFitted) {
			m_font->FitTextToRect(message.text, 10.0f, 16.0f, right, bottom, 1.0f);
			// Measured at scale 1 rather than the animated scale, so the lines below stay still
			// while this one grows or shrinks.
			message.height = m_font->StringHeight(message.text.c_str(), 1.0f, 0);
			message.bFitted = true;
		}
		const zoxColor colour(message.color.r, message.color.g, message.color.b,
			static_cast<uint8_t>(static_cast<int32_t>(message.alpha)));
		// Ringed in black (fading with the text) to read on pale floors.
		canvas.OutlinedText(m_font, message.text.c_str(), 320.0f, y, message.scale, true, colour);
		y += message.height;
	}
}
