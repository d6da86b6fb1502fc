// Stands in for the HUD until it exists: no widget, so nothing to set up and
// no input to take.
#include "game/zoxHud.h"

namespace {

class zoxHudNull final : public zoxHud {
public:
	constexpr zoxHudNull() = default;
	void Init() override {}
	bool ProcessInput(inputEvent_s*) override { return false; }
};

constinit zoxHudNull s_hudNull;

}

zoxHud* zoxGame::cHud = &s_hudNull;
