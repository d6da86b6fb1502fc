// The pickup's game tick against the movement it is built on.
//
// 64 pickups drift through the chain of three rooms, each pushed its own
// way when made, and are ticked as the game ticks them: spin, drift through
// MoveObject with the push decaying, bounds and group links, the phase. The
// reference moves the same number of plain objects with MoveObject alone,
// which is most of a drifting pickup's work. A warmed-up pickup tick must
// allocate nothing (reported as an error otherwise).
#include "support/ScopedGameLevel.h"
#include "BenchHelpers.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickupKinds.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "support/CollisionLevels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace PickupTickBench {

namespace {

constexpr int kPickups = 64;

struct fixture_s {
	zoxMorvaneLevel level;
	pickupInfo_s info;
	std::string error;
};

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (!fixture) {
		fixture.reset(new fixture_s());
		fixture->error = CollisionLevels::Build(fixture->level, CollisionLevels::ChainOfThreeRooms());
		fixture->info.className = "zoxMorvaneNitroPickup";
	}
	return *fixture;
}

float Next(uint32_t& seed) {
	seed = seed * 1664525u + 1013904223u;
	return static_cast<float>(seed >> 8) / 16777216.0f;
}

struct start_s {
	zoxVec3 position;
	uint32_t group;
	zoxVec3 direction;
	float speed;
};

std::vector<start_s> Starts() {
	std::vector<start_s> starts;
	uint32_t seed = 4711;
	for (int i = 0; i < kPickups; ++i) {
		const uint32_t room = static_cast<uint32_t>(i % 3);
		const zoxVec3 position(1024.0f * static_cast<float>(room) + 150.0f + Next(seed) * 724.0f,
			150.0f + Next(seed) * 724.0f, 150.0f + Next(seed) * 212.0f);
		zoxVec3 direction(Next(seed) - 0.5f, Next(seed) - 0.5f, Next(seed) - 0.5f);
		direction.Normalize();
		starts.push_back({position, room, direction, 5.0f + Next(seed) * 25.0f});
	}
	return starts;
}

void BM_PickupTick(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	std::vector<zoxRefCountPtr<zoxMorvanePickup>> pickups;
	for (const start_s& start : Starts()) {
		pickups.emplace_back(zoxMorvanePickup::SpawnPickup(&zoxMorvaneNitroPickup::info, &fixture.info, start.position,
			start.group, start.direction, start.speed, false, -1.0f, nullptr));
	}
	auto pass = [&] {
		for (zoxRefCountPtr<zoxMorvanePickup>& pickup : pickups) {
			pickup->Tick();
		}
	};
	for (int warm = 0; warm < 8; ++warm) {
		pass();
	}
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, pass);
	const int64_t allocations = zoxBenchAllocationsEnd();
	for (zoxRefCountPtr<zoxMorvanePickup>& pickup : pickups) {
		pickup->Remove();
		pickup = nullptr;
	}
	if (begun >= 0 && allocations > 0) {
		state.SkipWithError("the pickup tick allocates");
		return;
	}
	state.counters["ns_per_tick"] = seconds * 1e9 / kPickups;
}
BENCHMARK(BM_PickupTick);

void BM_PickupTickReference(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	const std::vector<start_s> starts = Starts();
	zoxRefCountPtr<zoxMorvaneObject> object(new zoxMorvaneObject());
	collisionResult_s result;
	const double seconds = TimePasses(state, [&] {
		for (const start_s& start : starts) {
			object->m_vOrigin = start.position;
			object->m_dwGroup = start.group;
			object->m_vVelocity = start.direction * start.speed;
			object->m_vPush = start.direction * start.speed;
			benchmark::DoNotOptimize(zoxMorvaneGame::MoveObject(result, object.Get(), 75.0f, 1.2f, false));
		}
	});
	object->Remove();
	object = nullptr;
	state.counters["ns_per_tick"] = seconds * 1e9 / kPickups;
}
BENCHMARK(BM_PickupTickReference);

}

} // namespace PickupTickBench
