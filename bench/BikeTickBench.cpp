// The bike's game tick against the collision move the bike's tick is built
// on.
//
// 16 bikes fly through the chain of three rooms on the stock handling block,
// each holding forward and turning its own way, so that they meet the walls
// and slide along them: controls, timers, springs, rotation, limits, the
// collision move, water, group, bounds and links, the position ring and the
// level's areas. The reference moves a plain object with MoveObject alone in
// the same rooms, from the bikes' starting points. A warmed-up bike tick must
// allocate nothing (reported as an error otherwise).
#include "BenchHelpers.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace BikeTickBench {

namespace {

constexpr int kBikes = 16;

struct fixture_s {
	zoxMorvaneLevel level;
	bikeMod_t block;
	playerSkinInfo_s skin;
	std::string error;
};

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (!fixture) {
		fixture.reset(new fixture_s());
		fixture->error = CollisionLevels::Build(fixture->level, CollisionLevels::ChainOfThreeRooms());
		// The stock block: every key at its default of 1.
		for (int32_t i = 0; i < bikeMod_t::FACTORS; ++i) {
			fixture->block.value[i] = bikeMod_t::factors[i].scale;
		}
		fixture->block.name = "standard";
		fixture->skin.bikeModPtr = &fixture->block;
		fixture->skin.bikeModInWaterPtr = &fixture->block;
		fixture->skin.bResolved = true;
		// The bike's sounds, as the pack has them: a hard contact is heard,
		// not reported as a missing sound.
		MemoryPakFiles files;
		for (int type : {48, 73, 75, 76, 81, 88, 98}) {
			files.Set("sounds/shaders/s" + std::to_string(type) + ".zsnd",
				"sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
					" weight = 1 { wavefile = \"s.wav\" latentVolume = 1 } }\n");
		}
		zoxMorvaneSFXLocal::Instance().OnGameStart();
	}
	return *fixture;
}

// The fixture's level is the game's while it lives.
class ScopedLevel {
public:
	explicit ScopedLevel(fixture_s& fixture) { zoxMorvaneGame::GetLevel().Reset(&fixture.level); }
	~ScopedLevel() { zoxMorvaneGame::GetLevel().Release(); }
};

zoxVec3 StartOf(int i) {
	const float room = static_cast<float>(i % 3);
	return zoxVec3(1024.0f * room + 300.0f + 30.0f * static_cast<float>(i), 200.0f + 40.0f * static_cast<float>(i),
		150.0f + 10.0f * static_cast<float>(i));
}

void BM_BikeTick(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedLevel installed(fixture);
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(0);
	player->m_cmd = zoxPlayerCmd();
	player->m_cmd.m_buttons = static_cast<uint16_t>(1u << zoxPlayerCmd::ACTION_FORWARD);
	std::vector<zoxRefCountPtr<zoxPuppet>> bikes;
	for (int i = 0; i < kBikes; ++i) {
		zoxPuppet* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bike->m_pOwner = player;
		bike->m_pSkin = &fixture.skin;
		bike->m_pBikeMod = &fixture.block;
		bike->m_vOrigin = StartOf(i);
		bike->SetAndLinkGroup(static_cast<uint32_t>(i % 3));
		bike->Rotate(0.4f * static_cast<float>(i), 0.0f, 0.0f);
		bike->m_positionBackup.Reset(bike);
		bikes.emplace_back(bike);
	}
	int32_t tick = 0;
	auto pass = [&] {
		for (int i = 0; i < kBikes; ++i) {
			// Each bike turns its own way, changing every so often.
			player->m_cmd.m_yaw = ((tick / 50 + i) % 3 - 1) * 0.01f;
			bikes[static_cast<size_t>(i)]->Tick();
		}
		++tick;
	};
	for (int warm = 0; warm < 64; ++warm) {
		pass();
	}
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, pass);
	const int64_t allocations = zoxBenchAllocationsEnd();
	for (zoxRefCountPtr<zoxPuppet>& bike : bikes) {
		bike->m_pOwner = nullptr;
		bike->Remove();
		bike = nullptr;
	}
	player->m_pActor = nullptr;
	player->m_cmd = zoxPlayerCmd();
	if (begun >= 0 && allocations > 0) {
		state.SkipWithError("the bike tick allocates");
		return;
	}
	state.counters["ns_per_tick"] = seconds * 1e9 / kBikes;
}
BENCHMARK(BM_BikeTick);

// The collision move alone, at the bike's top speed in the same directions.
void BM_BikeTickReferenceMoveObject(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedLevel installed(fixture);
	zoxRefCountPtr<zoxMorvaneObject> object(new zoxMorvaneObject());
	collisionResult_s result;
	const double seconds = TimePasses(state, [&] {
		for (int i = 0; i < kBikes; ++i) {
			object->m_vOrigin = StartOf(i);
			object->m_dwGroup = static_cast<uint32_t>(i % 3);
			object->m_vVelocity = zoxVec3(std::cos(0.4f * i), std::sin(0.4f * i), 0.0f) * 14.16f;
			benchmark::DoNotOptimize(zoxMorvaneGame::MoveObject(result, object.Get(), 75.0f, 3.46f, true));
		}
	});
	object->Remove();
	object = nullptr;
	state.counters["ns_per_tick"] = seconds * 1e9 / kBikes;
}
BENCHMARK(BM_BikeTickReferenceMoveObject);

}

} // namespace BikeTickBench
