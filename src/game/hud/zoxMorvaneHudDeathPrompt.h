#pragma once
/*
  zoxMorvaneHudDeathPrompt: tells a dead player to press a key to go on
  ("$PRESS_ANY_KEY2" with "$key$" the word for a button while a game
  controller is in use, else for a key), or that the game is over when no
  lives are left. Drawn also while the player is dead; nothing while the
  player has no bike. Font "hudfont".

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/hud/zoxHud.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneHudRider;

class zoxMorvaneHudDeathPrompt : public zoxHudWidget {
public:
	// The bike's life states this widget speaks for.
	static constexpr int32_t LIFE_WAITING = 3;
	static constexpr int32_t LIFE_NO_LIVES = 5;

	explicit zoxMorvaneHudDeathPrompt(zoxMorvaneHudRider* player);
	// As the constructor leaves the prompt (zoxHud::Make); the texts made
	// for a language stay.
	bool Restart(zoxMorvaneHudRider* player);

	void Draw() override;

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxFont* m_font = nullptr;

private:
	// The prompt as last made, for the language and input kind it was made
	// with, so a waiting player's frames allocate nothing.
	zoxStr m_prompt;
	int32_t m_promptLanguage = -1;
	int32_t m_promptController = -1;
	zoxStr m_gameOver;
	zoxStr m_noLives;
	int32_t m_gameOverLanguage = -1;
};
