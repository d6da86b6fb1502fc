// A projectile's swept move with collision against the bare ray cast it is
// built on: 2,000 particles each take one DoCollision step over the same
// segments that the reference hands straight to zoxMorvaneRayCast::Trace with
// the same weapon shape, in the chain of three rooms. About a third of the
// segments end in a wall. The particles react to walls by passing on (code
// 7), so every one lives through the run; the step allocates nothing. The
// goal is at most 1.5 times the reference.
#include "support/ScopedGameLevel.h"
#include "BenchHelpers.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

int64_t zoxBenchAllocationsBegin();
int64_t zoxBenchAllocationsEnd();

namespace ParticleCollisionBench {

namespace {

constexpr int COUNT = 2000;
// A fast projectile's step, long enough that some steps meet a wall.
constexpr float STEP = 120.0f;

const char* const kFile = "fx [ 1 ] = { typeID = 12\n"
						  "{ probability = 100 instances = 1 bProjectile = 1 frames = 100000000 velocity = 1\n"
						  "  direction = { 0 1 0 } airFriction = 1 onCollideWall = 7 onCollideFloor = 7\n"
						  "  onCollideActor = 7 }\n"
						  "}\n";

struct segment_s {
	zoxVec3 start;
	zoxVec3 move;
	uint32_t group;
};

struct fixture_s {
	zoxMorvaneLevel level;
	std::vector<segment_s> segments;
	std::string error;
};

float Next(uint32_t& seed) {
	seed = seed * 1664525u + 1013904223u;
	return static_cast<float>(seed >> 8) / 16777216.0f;
}

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (fixture) {
		return *fixture;
	}
	fixture.reset(new fixture_s());
	const CollisionLevels::layout_s layout = CollisionLevels::ChainOfThreeRooms();
	fixture->error = CollisionLevels::Build(fixture->level, layout);
	uint32_t seed = 71;
	while (fixture->segments.size() < COUNT) {
		const uint32_t g = static_cast<uint32_t>(Next(seed) * 3.0f) % 3;
		const zoxBound& box = layout.rooms[g].box;
		const float margin = 8.0f;
		const zoxVec3 start(box.m_vMin.x + margin + Next(seed) * (box.m_vMax.x - box.m_vMin.x - 2 * margin),
			box.m_vMin.y + margin + Next(seed) * (box.m_vMax.y - box.m_vMin.y - 2 * margin),
			box.m_vMin.z + margin + Next(seed) * (box.m_vMax.z - box.m_vMin.z - 2 * margin));
		zoxVec3 direction(Next(seed) - 0.5f, Next(seed) - 0.5f, (Next(seed) - 0.5f) * 0.5f);
		direction.Normalize();
		fixture->segments.push_back({start, direction * STEP, g});
	}
	return *fixture;
}

void BM_ParticleDoCollision(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	MemoryPakFiles files;
	files.Set("particles/benchshot.prt", kFile);
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	std::vector<zoxParticle*> particles;
	for (const segment_s& segment : fixture.segments) {
		particles.push_back(manager.SpawnParticle(zoxStr("particles/benchshot.prt"), nullptr, zoxVec3(), segment.start,
			zoxQuat(0, 0, 0, 1), static_cast<uint16_t>(segment.group), nullptr, -1, 0, zoxColor::white,
			PRT_NETSPAWN_NEVER));
		if (particles.back() == nullptr) {
			state.SkipWithError("a particle did not spawn");
			return;
		}
	}
	double seconds = 0.0;
	int64_t allocations = 0;
	for (auto _ : state) {
		for (size_t i = 0; i < particles.size(); ++i) {
			particles[i]->m_vOrigin = fixture.segments[i].start;
			particles[i]->m_group = fixture.segments[i].group;
		}
		if (zoxBenchAllocationsBegin() < 0) {
			state.SkipWithError("the allocation counter does not see this program's allocations");
			return;
		}
		const double start = ThreadSeconds();
		for (size_t i = 0; i < particles.size(); ++i) {
			particles[i]->DoCollision(fixture.segments[i].move);
		}
		seconds += ThreadSeconds() - start;
		allocations += zoxBenchAllocationsEnd();
	}
	bool alive = true;
	for (zoxParticle* particle : particles) {
		alive = alive && !particle->RemoveRequested();
	}
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	if (!alive) {
		state.SkipWithError("a particle ended during the run");
		return;
	}
	if (allocations != 0) {
		state.SkipWithError("DoCollision allocated");
		return;
	}
	state.counters["ns/step"] = seconds * 1e9 / (double(state.iterations()) * COUNT);
}

void BM_ReferenceBareTrace(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	// The shape a particle without a weapon casts with.
	weaponCollisionInfo_s shape;
	shape.type = weaponCollisionInfo_s::TYPE_NONE;
	shape.extra = 1.0f;
	double seconds = 0.0;
	int hits = 0;
	for (auto _ : state) {
		hits = 0;
		const double start = ThreadSeconds();
		for (const segment_s& segment : fixture.segments) {
			zoxMorvaneRayCast ray;
			shape.axis = segment.move;
			hits += ray.Trace(segment.start, segment.start + segment.move, segment.group, nullptr, 0, &shape) ? 1 : 0;
			benchmark::DoNotOptimize(ray.hitPoint);
		}
		seconds += ThreadSeconds() - start;
	}
	state.counters["ns/step"] = seconds * 1e9 / (double(state.iterations()) * COUNT);
	state.counters["hit share"] = double(hits) / COUNT;
}

}

BENCHMARK(BM_ParticleDoCollision);
BENCHMARK(BM_ReferenceBareTrace);

} // namespace ParticleCollisionBench
