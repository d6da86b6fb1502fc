#pragma once
/*
  zoxUISplitscreenSelectInstance: the join screen of local split-screen
  players. Eight rows, one per local player slot: slot 0 is player 1's,
  the others invite a press to join. A keyboard player joins with the
  space bar, taking the first free slot ("Player N (keyboard)"), once;
  the local player count (g_desiredlocalplayers) follows, and starts at
  one again whenever the window is made. One entry goes on to the
  multiplayer screen; the back keys close it.

  Opened by class name through the menu manager: from the multiplayer
  screen's "Split screen" entry.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"

#include <vector>

struct ag_zox_label;

struct splitscreenSelectInfo_t {
	zoxStr text;
	bool joined = false;
};

class zoxUISplitscreenSelectInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUISplitscreenSelectInstance)

public:
	static constexpr int32_t SLOTS = 8;
	static constexpr const char* JOIN_TEXT = "Press A or Space to Join";

	void CreateWindow() override;
	bool OnKeyDown(int agarKey, int key) override;

	const zoxArray<splitscreenSelectInfo_t>& Slots() const { return m_slots; }

	// The one entry, going on to the multiplayer screen. The level select
	// has a start table of the same name: each screen keeps its own.
	static const menuNavigator_t g_StartNavigator[1];  // NOLINT(readability-identifier-naming)

private:
	zoxArray<splitscreenSelectInfo_t> m_slots{64};
	std::vector<ag_zox_label*> m_labels;
	bool m_bKeyboardJoined = false;
};
