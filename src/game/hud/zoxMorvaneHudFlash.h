#pragma once
/*
  zoxMorvaneHudFlash: tints the edges of a player's whole view for a moment
  (the bike was hit): fade in, hold, fade out, each a number of ticks, up to
  the colour's alpha; the centre stays clear. A new flash restarts from its
  first phase.

  Threads: game thread.
*/
#include "game/hud/zoxHud.h"
#include "math/zoxColor.h"

#include <cstdint>

class zoxMorvaneHudRider;

class zoxMorvaneHudFlash : public zoxHudWidget {
public:
	enum state_e : int32_t {
		STATE_IDLE = 0,
		STATE_FADING_IN = 1,
		STATE_HOLDING = 2,
		STATE_FADING_OUT = 3,
	};

	explicit zoxMorvaneHudFlash(zoxMorvaneHudRider* player);
	// Idle again, as the constructor leaves it (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;
	void AddFlash(const zoxColor& color, uint8_t fadeIn, uint8_t hold, uint8_t fadeOut);

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxColor m_color = zoxColor(0, 0, 0, 255);
	uint8_t m_fadeInTicks = 0;
	uint8_t m_holdTicks = 0;
	uint8_t m_fadeOutTicks = 0;
	float m_time = 0.0f;
	int32_t m_state = STATE_IDLE;
	uint8_t m_maxAlpha = 0;
};
