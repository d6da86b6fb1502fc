// Stands in for the trail manager until trails exist: none is ever made, so
// there is nothing to release, and a save holds an empty list of them.
#include "game/Trails/zoxTrailManager.h"

#include "core/zoxArchive.h"

namespace {

class zoxTrailManagerLeast final : public zoxTrailManager {
public:
	constexpr zoxTrailManagerLeast() = default;
	void Shutdown() override {}
	void Serialize(zoxArchive& archive) override {
		zoxArchive trails;
		trails.Init();
		archive.AddArchive(trails);
	}
	void Deserialize(zoxArchive& archive) override {
		zoxArchive trails;
		archive.OpenNextChunk(trails);
	}
};

constinit zoxTrailManagerLeast s_trailManager;

}

zoxTrailManager* zoxGame::cTrailManager = &s_trailManager;
