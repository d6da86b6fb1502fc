#pragma once
/*
  zoxMorvaneHudTopMsg: up to four short lines at the top of a player's view
  (pickups, kills, game events). Each line pops in over 9 ticks, holds for
  its hold time (at least one tick), then shrinks away over 11 ticks. New
  messages take the slots in turn, overwriting whatever the slot holds, so
  the fifth replaces the first; a message given again while its line still
  shows renews that line's hold (and brings back one vanishing) instead of
  taking a slot. Lines are drawn in slot order, each below
  the previous one's fitted height, centred on x 320, from y 16. Drawn also
  while the player is dead, and under menus (a save made from the pause
  menu says so there). Font "hudfont"; nothing without it.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/hud/zoxHud.h"
#include "math/zoxColor.h"

#include <cstdint>

class zoxFont;
class zoxMorvaneHudRider;

class zoxMorvaneHudTopMsg : public zoxHudWidget {
public:
	static constexpr uint32_t MAXMESSAGES = 4;

	enum state_e : int32_t {
		STATE_EMPTY = 0,
		STATE_APPEARING = 1,
		STATE_HOLDING = 2,
		STATE_VANISHING = 3,
	};

	struct message_s {
		// As given (a "$" key or text), and as shown.
		zoxStr source;
		zoxStr text;
		int32_t holdTime = 0;
		int32_t state = STATE_EMPTY;
		float scale = 1.0f;
		float alpha = 0.0f;
		bool bFitted = false;
		float height = 0.0f;
		zoxColor color = zoxColor(0, 0, 0, 255);
	};

	explicit zoxMorvaneHudTopMsg(zoxMorvaneHudRider* player);
	~zoxMorvaneHudTopMsg() override;
	// Empty again, as the constructor leaves it (zoxHud::Make).
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;

	// Translated from UTF-8 ("$" keys become their text); null or empty does
	// nothing; a message still showing is renewed, not repeated.
	void AddMessage(const char* text, const zoxColor& color, int32_t holdTime);
	// The string-table text of that id.
	void AddMessage(int32_t stringId, const zoxColor& color, int32_t holdTime);
	// Rewrites one slot with untranslated text; a slot above 3 or one still
	// appearing is left alone; a holding slot keeps holding.
	void SetMessage(const char* text, uint32_t slot, const zoxColor& color, int32_t holdTime);

	const message_s& Message(uint32_t slot) const { return m_messages[slot]; }
	uint32_t CurrentSlot() const { return m_dwCurrentMsg; }
	// Messages given so far, a renewed line's included: what a renewal
	// hides from the slots.
	uint32_t GivenCount() const { return m_dwGiven; }

	zoxFont* m_font = nullptr;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	message_s m_messages[MAXMESSAGES];
	uint32_t m_dwCurrentMsg = 0;
	uint32_t m_dwGiven = 0;
};
