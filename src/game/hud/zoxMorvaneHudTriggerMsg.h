#pragma once
/*
  zoxMorvaneHudTriggerMsg: a player's lower message box, where the level's
  text messages show for 480 ticks, centred at (320, 360) in cyan, fitted
  into the box (10, 360)-(630, 480). A new message restarts the count. Font
  "hudfont".

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/hud/zoxHud.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneHudRider;

class zoxMorvaneHudTriggerMsg : public zoxHudWidget {
public:
	static constexpr uint32_t SHOW_TICKS = 480;

	explicit zoxMorvaneHudTriggerMsg(zoxMorvaneHudRider* player);
	~zoxMorvaneHudTriggerMsg() override;
	// Empty again, as the constructor leaves it (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;
	// The text is already in the fonts' character set with its "$" keys filled in.
	void SetMessage(const char* text);

	const zoxStr& Message() const { return m_message; }
	uint32_t TicksLeft() const { return m_ticksLeft; }

	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxStr m_message;
	uint32_t m_ticksLeft = 0;
	zoxFont* m_font = nullptr;
};
