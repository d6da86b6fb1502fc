/*
 * Pauses the game and draws a centred message box when a gamepad is required but one of the
 * players in use has none connected. The tick handler looks for the first such slot and raises the
 * prompt, the input handler ties the pad that answers to that slot, and a later tick that finds
 * every needed pad connected resumes play. The handlers share the missing slot and the shown and
 * assigned flags, while drawing only reads the flags and the box measured on the first required
 * tick.
 */
#include "game/hud/zoxMorvaneControllerPrompt.h"

#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxTranslation.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>

zoxMorvaneControllerPrompt g_cControllerPrompt;

namespace {

constexpr float SCREEN_WIDTH = 640.0f;
constexpr float SCREEN_HEIGHT = 480.0f;
constexpr float BOX_MARGIN_WIDTH = 100.0f;
constexpr float BOX_MARGIN_HEIGHT = 40.0f;
constexpr float TEXT_TOP = 5.0f;

// Also the null check for the input service: the handlers call it first and then use the pointer
// unchecked.
bool Required() {
	return zoxPlatform::cInput && zoxPlatform::cInput->GamepadsRequired();
}

}

zoxMorvaneControllerPrompt::zoxMorvaneControllerPrompt() = default;

void zoxMorvaneControllerPrompt::Subscribe() {
	zoxDelegate& events = zoxGameLocal::Delegate();
	// Unregistering first keeps a repeated call from leaving a handler registered twice.
	events.UnregisterDelegate(zoxGameEvents::OnTick, this);
	events.UnregisterDelegate(zoxGameEvents::OnDraw, this);
	events.UnregisterDelegate(zoxGameEvents::OnGameStart, this);
	events.UnregisterDelegate(zoxGameEvents::OnProcessInput, this);
	events.Register(zoxGameEvents::OnTick, this, &zoxMorvaneControllerPrompt::OnTick);
	events.Register(zoxGameEvents::OnDraw, this, &zoxMorvaneControllerPrompt::OnDraw);
	events.Register(zoxGameEvents::OnGameStart, this, &zoxMorvaneControllerPrompt::OnGameStart);
	events.Register(zoxGameEvents::OnProcessInput, this, &zoxMorvaneControllerPrompt::OnProcessInput);
}

void zoxMorvane::RegisterControllerPrompt() {
	g_cControllerPrompt.Subscribe();
}

zoxMorvaneControllerPrompt::~zoxMorvaneControllerPrompt() {
	zoxDelegate& events = zoxGameLocal::Delegate();
	events.UnregisterDelegate(zoxGameEvents::OnTick, this);
	events.UnregisterDelegate(zoxGameEvents::OnDraw, this);
	events.UnregisterDelegate(zoxGameEvents::OnGameStart, this);
	events.UnregisterDelegate(zoxGameEvents::OnProcessInput, this);
}

void zoxMorvaneControllerPrompt::OnGameStart() {
	m_font = zoxFont::AllocTrueType(FONT_FILE, FONT_SIZE, false, RTFM_FONT_LINEAR);
}

// Measures the text once and keeps the result, so the font has to be loaded by the first required
// tick; without it every line measures 0. The widest line sets the box's width: at 300 units the
// box is 400 wide and starts at x = (640 - 400) / 2 = 120.
void zoxMorvaneControllerPrompt::FirstTimeInit() {
	if (m_bInitialised) {
		return;
	}
	m_bInitialised = true;
	const zoxStr text =
		zoxGame::cTranslation ? zoxGame::cTranslation->TranslateStringFromUTF8("$ui_controller") : zoxStr();
	float widest = 0.0f;
	float total = 0.0f;
	if (!text.IsEmpty()) {
		text.Split(m_lines, '\n');
	}
	for (uint32_t i = 0; i < m_lines.Length(); ++i) {
		const float width = m_font ? m_font->StringWidth(m_lines[i].c_str(), TEXT_SCALE, 0) : 0.0f;
		const float height = m_font ? m_font->StringHeight(m_lines[i].c_str(), TEXT_SCALE, 0) : 0.0f;
		m_lineWidths.Add(width);
		widest = std::max(widest, width);
		total += height;
		// The tallest line becomes the common step between lines when drawing.
		m_lineHeight = std::max(m_lineHeight, height);
	}
	m_box.width = widest + BOX_MARGIN_WIDTH;
	m_box.height = total + BOX_MARGIN_HEIGHT;
	m_box.x = (SCREEN_WIDTH - m_box.width) / 2.0f;
	m_box.y = (SCREEN_HEIGHT - m_box.height) / 2.0f;
}

void zoxMorvaneControllerPrompt::OnTick() {
	if (!Required()) {
		return;
	}
	FirstTimeInit();
	m_bAllPresent = true;
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game || game->GetPendingGameState() != 0) {
		return;
	}
	zoxSocialSignIn* signIn = zoxSocial::cSignIn;
	for (int32_t slot = 0; slot < LOCAL_SLOTS; ++slot) {
		// Slot 0 is needed even with nobody signed in; the others count only with a valid user.
		const bool needed = slot == 0 || (signIn && signIn->IsUserValid(slot));
		if (needed && !zoxPlatform::cInput->IsGamepadConnected(slot)) {
			m_bAllPresent = false;
			m_bShown = true;
			m_missingSlot = slot;
			game->SetPaused(true);
			// Stops at the first gap, so several missing pads are handled one at a time, lowest
			// slot first.
			return;
		}
	}
	// A pad that merely reconnects does not resume the game: the prompt stays up until a press has
	// set this flag.
	if (m_bAssigned) {
		game->SetPaused(false);
		m_bAssigned = false;
		m_bShown = false;
		m_missingSlot = -1;
	}
}

void zoxMorvaneControllerPrompt::OnProcessInput(inputEvent_s* event) {
	if (!Required() || !event || !m_bShown || m_bAssigned) {
		return;
	}
	if (event->type == inputEvent_s::CONTROLLER_DOWN && event->data1 == 0) {
		m_bAssigned = true;
		// The pause is left alone here; the next ticks lift it once the slot reports a connected
		// pad.
		zoxPlatform::cInput->SetController(m_missingSlot, event->slot);
	}
}

void zoxMorvaneControllerPrompt::OnDraw() {
	if (!Required() || !m_bShown || m_missingSlot < 0 || m_missingSlot >= LOCAL_SLOTS) {
		return;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.SetOrtho();
	canvas.Texture(zoxRender::g_cWhiteTexture.Get(), m_box.x, m_box.y, m_box.width, m_box.height,
		zoxColor(0, 64, 0, 192));
	// The profile name is fetched only when the missing slot changes, not on each draw.
	if (m_titleSlot != m_missingSlot) {
		m_titleSlot = m_missingSlot;
		m_title = zoxSocial::cSignIn ? zoxSocial::cSignIn->ProfileName(m_missingSlot) : zoxStr();
	}
	const float centre = m_box.x + m_box.width / 2.0f;
	float y = m_box.y + TEXT_TOP;
	canvas.ShadowedText(m_font, m_title.c_str(), centre, y, TEXT_SCALE, true, 1.0f, 1.0f, zoxColor::white,
		zoxColor::white);
	y += 2.0f * m_lineHeight;
	for (uint32_t i = 0; i < m_lines.Length(); ++i) {
		if (m_lines[i].IsEmpty()) {
			continue;
		}
		canvas.ShadowedText(m_font, m_lines[i].c_str(), centre, y, TEXT_SCALE, true, 1.0f, 1.0f, zoxColor::white,
			zoxColor::white);
		y += m_lineHeight;
	}
}
