// Ticking 1,000, 10,000 and 100,000 live particles that fly without collision
// against a bare loop over plain records doing the same float updates (delay,
// active countdown, spin, growth with its limits, drag and gravity, the move,
// the life and its end test). The particles are taken from a pool that play
// has churned, so the live list's order is not their order in memory. Each
// row gives its cost per particle against the 1,000 row of the same side
// (x_1k): the tick stays linear when that holds near 1. The particle tick
// allocates nothing.
#include "BenchHelpers.h"

#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "support/MemoryPakFiles.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ParticleTickBench {

namespace {

constexpr int SMALLEST = 1000;

// The cost per particle of each side's 1,000 row, which the larger rows are read against.
std::map<std::string, double>& SmallestCost() {
	static std::map<std::string, double> costs;
	return costs;
}

void ReportCost(benchmark::State& state, const char* side, int count, double nsPerParticle) {
	state.counters["ns/particle"] = nsPerParticle;
	double& smallest = SmallestCost()[side];
	if (count == SMALLEST) {
		smallest = nsPerParticle;
	}
	if (smallest > 0.0) {
		state.counters["x_1k"] = nsPerParticle / smallest;
	}
}

// Projectiles (no cap on live ones) that live for the whole run.
const char* const kFile = "fx [ 1 ] = { typeID = 13\n"
						  "{ probability = 100 instances = 1 bProjectile = 1 frames = 100000000 velocity = 2\n"
						  "  direction = { 0 1 0 } directionRandom = { 1 0 1 } airFriction = 0.99 gravity = -0.05\n"
						  "  scale = { 1 1 1 } scaleInc = { 1.001 1.001 1 } rotationInc = { 0.01 0.02 0.03 } }\n"
						  "}\n";

// As the play loop does: every game object of the game's list (here only
// the particles) gets its pre-tick and its tick.
void TickLive(zoxParticleManager&) {
	zoxGame::cLocal->UpdateGameObjects();
}

void SpawnAll(zoxParticleManager& manager, const zoxStr& name, int count) {
	for (int i = 0; i < count; ++i) {
		manager.SpawnParticle(name, nullptr, zoxVec3(), zoxVec3(float(i % 100), float(i / 100), 0), zoxQuat(0, 0, 0, 1),
			0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	}
}

void BM_ParticleTick(benchmark::State& state) {
	const int COUNT = static_cast<int>(state.range(0));
	MemoryPakFiles files;
	files.Set("particles/benchtick.prt", kFile);
	zoxMorvaneGame::GetLevel().Reset();
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	const zoxStr name("particles/benchtick.prt");
	// A pool after a while of play: particles made once, ended and handed out
	// again in whatever order they ended.
	SpawnAll(manager, name, COUNT);
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	std::shuffle(g_cParticlePool.begin(), g_cParticlePool.end(), std::mt19937(1234));
	SpawnAll(manager, name, COUNT);
	if (manager.LiveCount() != COUNT) {
		state.SkipWithError("the particles did not spawn");
		return;
	}
	TickLive(manager);
	// Falling at their terminal speed they would leave the world, which ends
	// them, after some 10,000 ticks, and their sideways speeds would decay into
	// denormals: a long run puts them back off the clock, as the reference does.
	std::vector<std::pair<zoxVec3, zoxVec3>> starts;
	for (auto* node = manager.LiveList().NextNode(); node != &manager.LiveList(); node = node->NextNode()) {
		starts.emplace_back(node->Owner()->m_vOrigin, node->Owner()->m_velocity);
	}
	double seconds = 0.0;
	int64_t allocations = 0;
	int64_t ticked = 0;
	for (auto _ : state) {
		if (zoxBenchAllocationsBegin() < 0) {
			state.SkipWithError("the allocation counter does not see this program's allocations");
			return;
		}
		const double start = ThreadSeconds();
		TickLive(manager);
		seconds += ThreadSeconds() - start;
		allocations += zoxBenchAllocationsEnd();
		if (++ticked % 2048 == 0) {
			size_t i = 0;
			for (auto* node = manager.LiveList().NextNode(); node != &manager.LiveList() && i < starts.size();
				 node = node->NextNode()) {
				node->Owner()->m_vOrigin = starts[i].first;
				node->Owner()->m_velocity = starts[i++].second;
			}
		}
	}
	const bool alive = manager.LiveCount() == COUNT;
	manager.KillAll();
	zoxGame::cLocal->UpdateGameObjects();
	if (!alive) {
		state.SkipWithError("a particle ended during the run");
		return;
	}
	const double ticks = double(state.iterations()) * COUNT;
	ReportCost(state, "particle", COUNT, seconds * 1e9 / ticks);
	state.counters["allocs/tick"] = double(allocations) / double(state.iterations());
}

// The same float updates over plain records.
struct bareParticle_s {
	zoxVec3 origin;
	zoxVec3 velocity;
	zoxVec3 scale;
	zoxVec3 scaleInc;
	zoxVec3 rotation;
	zoxVec3 rotationInc;
	float delay = 0.0f;
	float active = 0.0f;
	float tickAccum = 1.0f;
	float life = 100000000.0f;
	float friction = 0.99f;
	float gravity = -0.05f;
	bool removed = false;
};

void BM_ReferenceBareTick(benchmark::State& state) {
	const int COUNT = static_cast<int>(state.range(0));
	std::vector<bareParticle_s> particles(COUNT);
	for (int i = 0; i < COUNT; ++i) {
		bareParticle_s& p = particles[size_t(i)];
		p.origin = zoxVec3(float(i % 100), float(i / 100), 0);
		p.velocity = zoxVec3(0, 2, 0);
		p.scale = zoxVec3(1, 1, 1);
		p.scaleInc = zoxVec3(1.001f, 1.001f, 1);
		p.rotationInc = zoxVec3(0.01f, 0.02f, 0.03f);
	}
	const std::vector<bareParticle_s> starts = particles;
	double seconds = 0.0;
	int64_t ticked = 0;
	for (auto _ : state) {
		if (++ticked % 2048 == 0) {
			for (size_t i = 0; i < particles.size(); ++i) {
				particles[i].origin = starts[i].origin;
				particles[i].velocity = starts[i].velocity;
			}
		}
		const double start = ThreadSeconds();
		for (bareParticle_s& p : particles) {
			if (p.removed) {
				continue;
			}
			p.delay -= 1.0f;
			if (p.delay > 0.0f) {
				continue;
			}
			if (p.tickAccum >= 1.0f) {
				p.tickAccum -= 1.0f;
				p.active = p.active > 0.0f ? std::max(p.active - 1.0f, 0.0f) : 0.0f;
			}
			p.rotation += p.rotationInc;
			p.scale.x = std::min(p.scale.x * p.scaleInc.x, 4096.0f);
			p.scale.y = std::min(p.scale.y * p.scaleInc.y, 4096.0f);
			p.scale.z = std::min(p.scale.z * p.scaleInc.z, 400.0f);
			p.velocity.x *= p.friction;
			p.velocity.y *= p.friction;
			p.velocity.z = p.velocity.z * p.friction + p.gravity;
			p.origin += p.velocity;
			p.life -= 1.0f;
			if (p.scale.x < 0.0f || p.scale.y < 0.0f || p.life < 0.0f) {
				p.removed = true;
			}
			p.tickAccum += 1.0f;
		}
		seconds += ThreadSeconds() - start;
		benchmark::DoNotOptimize(particles.data());
	}
	ReportCost(state, "bare", COUNT, seconds * 1e9 / (double(state.iterations()) * COUNT));
}

}

BENCHMARK(BM_ParticleTick)->Arg(SMALLEST)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ReferenceBareTick)->Arg(SMALLEST)->Arg(10000)->Arg(100000);

} // namespace ParticleTickBench
