#pragma once
/*
  zoxUISplitscreenSelectInstance: the join screen of local split-screen
  players. Eight rows, one per local player slot: slot 0 is player 1's,
  the others invite a press to join. One entry goes on to the multiplayer
  screen; the back keys close it. The rows are set when the window is
  made and stay as they are while it shows (how controllers join is the
  local player count's business, g_desiredlocalplayers).

  Opened by class name through the menu manager only.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"

struct splitscreenSelectInfo_t {
	zoxStr text;
	bool joined = false;
};

class zoxUISplitscreenSelectInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUISplitscreenSelectInstance)

public:
	static constexpr int32_t SLOTS = 8;

	void CreateWindow() override;

	const zoxArray<splitscreenSelectInfo_t>& Slots() const { return m_slots; }

private:
	zoxArray<splitscreenSelectInfo_t> m_slots{64};
};

// The menus reach this table by this name.
extern const menuNavigator_t g_StartNavigator[1];  // NOLINT(readability-identifier-naming)
