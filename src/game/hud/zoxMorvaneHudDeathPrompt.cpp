/*
 * Picks one of two centred messages from the rider's life state on each draw, and draws nothing in
 * other states. Translated text is kept between frames and rebuilt only when the language, or for
 * the waiting message the input kind, differs from the one it was made for. Restart swaps the
 * rider and leaves the font and the texts as they are.
 */
#include "game/hud/zoxMorvaneHudDeathPrompt.h"

#include "framework/zoxAssert.h"
#include "framework/zoxDict.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxTranslation.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"

zoxMorvaneHudDeathPrompt::zoxMorvaneHudDeathPrompt(zoxMorvaneHudRider* player)
	: m_pPlayer(player), m_font(zoxFont::Alloc("hudfont")) {
	zoxAssert(m_pPlayer);
	m_bDrawWhenDead = true;
}

bool zoxMorvaneHudDeathPrompt::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	zoxAssert(m_pPlayer);
	m_bDrawWhenDead = true;
	return true;
}

void zoxMorvaneHudDeathPrompt::Draw() {
	const int32_t state = zoxMorvaneHudPlayerView::LifeState(m_pPlayer);
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	const int32_t language = zoxTranslation::GetLanguage();
	if (state == LIFE_WAITING) {
		const int32_t controller = zoxPlatform::cInput && zoxPlatform::cInput->JoystickActive(-1) ? 1 : 0;
		// m_promptController starts at -1, which neither 0 nor 1 equals, so the first waiting
		// frame builds the text; a later switch between key and button rebuilds it once.
		if (language != m_promptLanguage || controller != m_promptController) {
			m_promptLanguage = language;
			m_promptController = controller;
			zoxDict arguments;
			arguments.SetAddAll("$key$", zoxGame::cTranslation->TranslateString(controller ? "$word_button" : "$word_key"));
			const zoxStr prompt = zoxGame::cTranslation->TranslateStringWithArgs("$PRESS_ANY_KEY2", arguments);
			m_prompt = zoxStr::UTF8CharToString(prompt.c_str());
		}
		canvas.Text(m_font, m_prompt.c_str(), 320.0f, 360.0f, 1.0f, true, zoxColor::cyan, zoxColor::cyan);
	} else if (state == LIFE_NO_LIVES) {
		// Both texts share one language key, so they have to be made together.
		if (language != m_gameOverLanguage) {
			m_gameOverLanguage = language;
			m_gameOver = zoxGame::cTranslation->TranslateStringFromUTF8("$phrase_gameover");
			m_noLives = zoxGame::cTranslation->TranslateStringFromUTF8("$NO_LIVES_LEFT");
		}
		canvas.Text(m_font, m_gameOver.c_str(), 320.0f, 240.0f, 1.0f, true, zoxColor::green, zoxColor::green);
		canvas.Text(m_font, m_noLives.c_str(), 320.0f, 360.0f, 1.0f, true, zoxColor::cyan, zoxColor::cyan);
	}
}
