#pragma once
/*
  zoxMorvaneHudInterchangeable: the base of the widgets that belong to some
  HUD styles only (g_hudType: 0 "$LT_BREL", 1 "$LT_CLASSIC", 2
  "$LT_ARRANGED", 3 "$LT_Qel", 4 "$LT_Qel_XHAIR"). Bit n of the style mask
  is style n; mask 0 belongs to every style.

  Each instance listens to the game's "OnHudStyleChange" event from its
  construction to its destruction; the base rule hides the widget when its
  mask is not 0 and lacks the bit of the style (style mod 32). Adding the
  widget to a view applies the current g_hudType at once (nothing when the
  variable does not exist). Overrides replace the rule.

  Threads: game thread.
*/
#include "game/hud/zoxHud.h"

#include <cstdint>

class zoxMorvaneHudInterchangeable : public zoxHudWidget {
public:
	explicit zoxMorvaneHudInterchangeable(uint32_t styleMask);
	~zoxMorvaneHudInterchangeable() override;
	zoxMorvaneHudInterchangeable(const zoxMorvaneHudInterchangeable&) = delete;
	zoxMorvaneHudInterchangeable& operator=(const zoxMorvaneHudInterchangeable&) = delete;

	void OnAddedToHud() override;
	virtual void OnHudStyleChange(int& style);

	// Hidden in style for mask.
	static bool HiddenInStyle(uint32_t mask, int32_t style) {
		return mask != 0 && ((mask >> (static_cast<uint32_t>(style) % 32u)) & 1u) == 0;
	}

	uint32_t m_dwStyleMask = 0;
};
