#pragma once
/*
  zoxMorvaneHudDigitalClock: a seven-segment clock of minutes, seconds and
  hundredths ("mm:ss:cc") built from the segments of the sprite sheet
  "sprites/NUM2", read through a pointer to a time in ticks that its owner
  keeps up to date. Nothing while the time is 0 or less. Over its last 600
  ticks the clock grows from half to double size and slides 320 units left.
  Additive blending; one drawing step for the whole clock.

  Threads: game thread.
*/
#include "framework/zoxSharedPtr.h"
#include "game/hud/zoxHud.h"
#include "math/zoxColor.h"

#include <cstdint>

struct sprite_s;
struct spriteInfo_t;

class zoxMorvaneHudDigitalClock : public zoxHudWidget {
public:
	static constexpr int32_t SEGMENTS = 7;
	static constexpr int32_t COLON_FRAME = 7;
	// Digits then colons: at most every segment of eight digits and four dots.
	static constexpr int32_t MAX_QUADS = 8 * SEGMENTS + 4;

	zoxMorvaneHudDigitalClock(zoxMorvaneHudRider* player, float x, float y, const zoxColor& colour, const float& time);
	// As the constructor leaves it (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player, float x, float y, const zoxColor& colour, const float& time);
	// The time is the game mode's.
	void OnParked() override { m_pTime = nullptr; }

	void Draw() override;

	// Scale and leftward shift for a time in ticks.
	static void ScaleFor(float time, float& scale, float& shift);
	// The eight digits shown for a time, left to right (colons not counted).
	static void DigitsFor(float time, int32_t (&digits)[8]);

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxSharedPtr<sprite_s> m_sprite;
	float m_x = 0.0f;
	float m_y = 0.0f;
	const float* m_pTime = nullptr;
	zoxColor m_color;

private:
	const spriteInfo_t* Frame(int32_t index) const;
};
