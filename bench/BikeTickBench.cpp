// The bike's game tick against the collision move the bike's tick is built
// on.
//
// 16 bikes fly through the chain of three rooms on the stock handling block,
// each holding forward and turning its own way, so that they meet the walls
// and slide along them: controls, timers, springs, rotation, limits, the
// collision move, water, group, bounds and links, the position ring and the
// level's areas. The references move a plain object with MoveObject alone in
// the same rooms: from the bikes' starting points (open space, no wall met),
// and over the bikes' own flights (the places, groups and headings the bikes
// had tick by tick, at top speed), which meet the walls as the bikes do. A
// warmed-up bike tick must allocate nothing (reported as an error otherwise).
#include "support/ScopedGameLevel.h"
#include "BenchHelpers.h"
#include "BikeRooms.h"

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

using fixture_s = BikeRooms::rooms_s;

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (!fixture) {
		fixture.reset(new fixture_s());
	}
	return *fixture;
}


zoxVec3 StartOf(int i) {
	const float room = static_cast<float>(i % 3);
	return zoxVec3(1024.0f * room + 300.0f + 30.0f * static_cast<float>(i), 200.0f + 40.0f * static_cast<float>(i),
		150.0f + 10.0f * static_cast<float>(i));
}

// The benchmark's sixteen bikes in flight, ticked pass by pass.
class BikeFlight {
public:
	explicit BikeFlight(fixture_s& fixture) : m_player(zoxGame::cLocal->GetPlayer(0)) {
		m_player->m_cmd = zoxPlayerCmd();
		m_player->m_cmd.m_buttons = static_cast<uint16_t>(1u << zoxPlayerCmd::ACTION_FORWARD);
		for (int i = 0; i < kBikes; ++i) {
			zoxPuppet* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
			bike->m_pOwner = m_player;
			bike->m_pSkin = &fixture.skin;
			bike->m_pBikeMod = &fixture.block;
			bike->m_vOrigin = StartOf(i);
			bike->SetAndLinkGroup(static_cast<uint32_t>(i % 3));
			bike->Rotate(0.4f * static_cast<float>(i), 0.0f, 0.0f);
			bike->m_positionBackup.Reset(bike);
			m_bikes.emplace_back(bike);
		}
	}
	~BikeFlight() {
		for (zoxRefCountPtr<zoxPuppet>& bike : m_bikes) {
			bike->m_pOwner = nullptr;
			bike->Remove();
			bike = nullptr;
		}
		m_player->m_pActor = nullptr;
		m_player->m_cmd = zoxPlayerCmd();
	}
	BikeFlight(const BikeFlight&) = delete;
	BikeFlight& operator=(const BikeFlight&) = delete;

	void Pass() {
		for (int i = 0; i < kBikes; ++i) {
			// Each bike turns its own way, changing every so often.
			m_player->m_cmd.m_yaw = ((m_tick / 50 + i) % 3 - 1) * 0.01f;
			m_bikes[static_cast<size_t>(i)]->Tick();
		}
		++m_tick;
	}
	const zoxPuppet& Bike(int i) const { return *m_bikes[static_cast<size_t>(i)]; }

private:
	zoxPlayer* m_player;
	std::vector<zoxRefCountPtr<zoxPuppet>> m_bikes;
	int32_t m_tick = 0;
};

constexpr int kWarmPasses = 64;

void BM_BikeTick(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	std::unique_ptr<BikeFlight> flight(new BikeFlight(fixture));
	for (int warm = 0; warm < kWarmPasses; ++warm) {
		flight->Pass();
	}
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, [&] { flight->Pass(); });
	const int64_t allocations = zoxBenchAllocationsEnd();
	flight.reset();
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
	ScopedGameLevel installed(fixture.level);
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

namespace {

// Where a bike was before one tick and where it was heading.
struct recordedMove_s {
	zoxVec3 origin;
	zoxVec3 velocity;
	uint32_t group = 0;
};

// The collision move alone over the bikes' own flights: the same bikes fly
// untimed first, each tick's place, group and heading kept; the plain
// object then makes each of those moves at the bike's top speed, so it
// presses into the walls where the bikes did.
void BM_BikeTickReferenceMoveObjectOnBikePaths(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	constexpr int kRecordedPasses = 256;
	std::vector<recordedMove_s> moves;
	moves.reserve(static_cast<size_t>(kRecordedPasses * kBikes));
	{
		BikeFlight flight(fixture);
		for (int pass = 0; pass < kWarmPasses + kRecordedPasses; ++pass) {
			if (pass >= kWarmPasses) {
				for (int i = 0; i < kBikes; ++i) {
					const zoxPuppet& bike = flight.Bike(i);
					recordedMove_s move;
					move.origin = bike.m_vOrigin;
					move.velocity = bike.Forward() * 14.16f;
					move.group = bike.m_dwGroup;
					moves.push_back(move);
				}
			}
			flight.Pass();
		}
	}
	zoxRefCountPtr<zoxMorvaneObject> object(new zoxMorvaneObject());
	collisionResult_s result;
	size_t next = 0;
	const double seconds = TimePasses(state, [&] {
		for (int i = 0; i < kBikes; ++i) {
			const recordedMove_s& move = moves[next + static_cast<size_t>(i)];
			object->m_vOrigin = move.origin;
			object->m_dwGroup = move.group;
			object->m_vVelocity = move.velocity;
			benchmark::DoNotOptimize(zoxMorvaneGame::MoveObject(result, object.Get(), 75.0f, 3.46f, true));
		}
		next = next + kBikes == moves.size() ? 0 : next + kBikes;
	});
	object->Remove();
	object = nullptr;
	state.counters["ns_per_tick"] = seconds * 1e9 / kBikes;
}
BENCHMARK(BM_BikeTickReferenceMoveObjectOnBikePaths);

}

} // namespace BikeTickBench
