// A particle spawn from a warm pool against two references: a bare pool pop
// that fills the same fields and links the particle into two lists, and the
// same pop with the work any spawn of a definition with random spreads must
// do (the sixteen draws a projectile entry makes and its launch frame), so
// that the ratio to the second shows what the manager adds. Each pass
// spawns a batch of 256; putting the batch back into the pool is not timed
// on either side. The spawn allocates nothing once the pool is warm.
#include "BenchHelpers.h"

#include "framework/zoxLinklist.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"
#include "support/MemoryPakFiles.h"

#include <vector>

namespace ParticleSpawnBench {

namespace {

constexpr int BATCH = 256;

// One projectile entry: every rule is asked, none refuses.
const char* const kFile = "fx [ 1 ] = { typeID = 0\n"
						  "{ probability = 100 instances = 1 bProjectile = 1 alignment = 5 }\n"
						  "}\n";

// The particle the reference fills: the fields a spawn sets.
struct referenceParticle_s {
	referenceParticle_s() : gameLink(this), liveLink(this) {}
	zoxLinklist<referenceParticle_s> gameLink;
	zoxLinklist<referenceParticle_s> liveLink;
	zoxVec3 origin;
	zoxQuat orientation;
	int32_t alignment = 0;
	uint16_t flags = 0;
	const void* file = nullptr;
	const void* info = nullptr;
	void* owner = nullptr;
	void* parent = nullptr;
	uint32_t group = 0;
	bool removed = true;
	zoxColor tint;
	// What the drawn fill sets besides.
	zoxVec3 scale, scaleInc, direction, oldOrigin;
	float speed = 0, rotation = 0, rotationInc = 0, gravity = 0, life = 0, delay = 0;
	int32_t bounces = 0;
	zoxVec2 sinePhase, sineAmplitude;
	zoxMatrix frame;
};

float Drawn(float k, float random) {
	return k + zoxRand::Float() * random;
}

// Recycles what the last pass spawned into the pool (not timed).
void Recycle() {
	zoxGame::cParticleManager->KillAll();
	zoxGame::cLocal->UpdateGameObjects();
}

void BM_ParticleSpawnWarmPool(benchmark::State& state) {
	MemoryPakFiles files;
	files.Set("particles/bench.prt", kFile);
	// Loaded once per program: the cache keeps the file across the runs the
	// library makes of this function (loading it again would claim its typeID twice).
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	const zoxStr name("particles/bench.prt");
	const zoxQuat rotation(0, 0, 0, 1);
	auto batch = [&]() {
		for (int i = 0; i < BATCH; ++i) {
			benchmark::DoNotOptimize(manager.SpawnParticle(name, nullptr, zoxVec3(), zoxVec3(float(i), 0, 0), rotation,
				1, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER));
		}
	};
	// Warm-up: the file, the pool and the object list's first use.
	batch();
	Recycle();
	if (manager.LiveCount() != 0 || g_cParticlePool.Length() < BATCH) {
		state.SkipWithError("the pool did not take the particles back");
		return;
	}
	double seconds = 0.0;
	int64_t allocations = 0;
	for (auto _ : state) {
		if (zoxBenchAllocationsBegin() < 0) {
			state.SkipWithError("the allocation counter does not see this program's allocations");
			return;
		}
		const double start = ThreadSeconds();
		batch();
		seconds += ThreadSeconds() - start;
		allocations += zoxBenchAllocationsEnd();
		state.PauseTiming();
		if (manager.LiveCount() != BATCH) {
			state.SkipWithError("a spawn was refused");
			return;
		}
		Recycle();
		state.ResumeTiming();
	}
	const double spawns = double(state.iterations()) * BATCH;
	state.counters["ns/spawn"] = seconds * 1e9 / spawns;
	state.counters["allocs/spawn"] = double(allocations) / spawns;
}

// Pops a batch from a plain pool, links each particle into two lists and
// hands it to fill between the links; the pool is refilled untimed.
template <typename Fill>
void RunReferencePool(benchmark::State& state, Fill fill) {
	std::vector<referenceParticle_s> storage(BATCH);
	std::vector<referenceParticle_s*> pool;
	pool.reserve(BATCH);
	for (referenceParticle_s& particle : storage) {
		pool.push_back(&particle);
	}
	zoxLinklist<referenceParticle_s> gameList;
	zoxLinklist<referenceParticle_s> liveList;
	double seconds = 0.0;
	for (auto _ : state) {
		const double start = ThreadSeconds();
		for (int i = 0; i < BATCH; ++i) {
			referenceParticle_s* particle = pool.back();
			pool.pop_back();
			particle->gameLink.AddToList(*gameList.PrevNode());
			fill(*particle, i);
			particle->liveLink.AddToList(liveList);
			benchmark::DoNotOptimize(particle);
		}
		seconds += ThreadSeconds() - start;
		state.PauseTiming();
		for (referenceParticle_s& particle : storage) {
			particle.gameLink.Remove();
			particle.liveLink.Remove();
			pool.push_back(&particle);
		}
		state.ResumeTiming();
	}
	state.counters["ns/spawn"] = seconds * 1e9 / (double(state.iterations()) * BATCH);
}

int s_info = 0;

void FillFields(referenceParticle_s& particle, int i) {
	particle.origin = zoxVec3(float(i), 0, 0);
	particle.orientation = zoxQuat(0, 0, 0, 1);
	particle.alignment = -5;
	particle.flags = 0;
	particle.file = &s_info;
	particle.info = &s_info;
	particle.owner = nullptr;
	particle.parent = nullptr;
	particle.group = 1;
	particle.removed = false;
	particle.tint = zoxColor::white;
}

void BM_ReferencePoolPopAndFill(benchmark::State& state) {
	RunReferencePool(state, FillFields);
}

// The fill above plus the draws and the frame: fourteen spread values, two
// whole-number draws and a frame aimed along the rotated forward axis, with
// the origin put through it.
void BM_ReferencePoolPopAndDrawnFill(benchmark::State& state) {
	RunReferencePool(state, [](referenceParticle_s& particle, int i) {
		FillFields(particle, i);
		particle.delay = float(zoxRand::Int() % 1);
		particle.life = float(60 + zoxRand::Int() % 1);
		particle.scale = zoxVec3(Drawn(1, 0), Drawn(1, 0), Drawn(1, 0));
		particle.scaleInc = zoxVec3(Drawn(0, 0), Drawn(0, 0), Drawn(0, 0));
		particle.speed = Drawn(0, 0);
		particle.rotation = Drawn(0, 0);
		particle.rotationInc = Drawn(0, 0);
		particle.gravity = Drawn(0, 0);
		particle.sineAmplitude = zoxVec2(Drawn(0, 0), Drawn(0, 0));
		particle.direction = zoxVec3(Drawn(0, 0), Drawn(0, 0), Drawn(0, 0));
		particle.bounces = 0;
		particle.sinePhase = zoxVec2();
		particle.frame = zoxMatrix(zoxVec3::vecForward * particle.orientation, zoxVec3::vecUp);
		particle.origin = particle.frame.TransformPoint(particle.origin);
		particle.oldOrigin = particle.origin;
	});
}

}

BENCHMARK(BM_ParticleSpawnWarmPool);
BENCHMARK(BM_ReferencePoolPopAndFill);
BENCHMARK(BM_ReferencePoolPopAndDrawnFill);

} // namespace ParticleSpawnBench
