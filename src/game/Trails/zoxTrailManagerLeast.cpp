// Stands in for the trail manager until trails exist: none is ever made, so
// there is nothing to release.
#include "game/Trails/zoxTrailManager.h"

namespace {

class zoxTrailManagerLeast final : public zoxTrailManager {
public:
	constexpr zoxTrailManagerLeast() = default;
	void Shutdown() override {}
};

constinit zoxTrailManagerLeast s_trailManager;

}

zoxTrailManager* zoxGame::cTrailManager = &s_trailManager;
