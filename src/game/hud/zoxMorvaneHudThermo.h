#pragma once
/*
  zoxMorvaneHudThermo: the temperature gauge of levels whose trigger logic
  has the variable "Decreasetemperature": one frame of the sprite sheet
  "sprites/thermo" chosen by a value 0..100 read through a pointer (0 the
  first frame, 100 the last), drawn four times mirrored around the top
  centre (m_x, m_y) at 1.25 times its size, additively. Nothing in other
  levels or without the sheet.

  Threads: game thread.
*/
#include "framework/zoxSharedPtr.h"
#include "game/hud/zoxHud.h"

#include <cstdint>

struct sprite_s;

class zoxMorvaneHudThermo : public zoxHudWidget {
public:
	zoxMorvaneHudThermo(zoxMorvaneHudRider* player, float x, float y, const float& value);
	// As the constructor leaves it (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player, float x, float y, const float& value);
	// The value is the game mode's.
	void OnParked() override { m_pValue = nullptr; }

	void Draw() override;

	// The frame of n shown for a value.
	static int32_t FrameFor(float value, int32_t frames);

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxSharedPtr<sprite_s> m_sprite;
	float m_x = 0.0f;
	float m_y = 0.0f;
	const float* m_pValue = nullptr;
};
