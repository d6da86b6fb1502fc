// A particle spawn from a warm pool against two references: a bare pool pop
// that fills the same fields and links the particle into two lists, and the
// same pop with the work any spawn of a definition with random spreads must
// do (the sixteen draws a projectile entry makes and its launch frame), so
// that the ratio to the second shows what the manager adds. Each pass
// spawns a batch of 256; putting the batch back into the pool is not timed
// on either side. The spawn allocates nothing once the pool is warm. A
// fourth run takes the spawn and the drawn fill batch by batch in turns, so
// that a busy machine weighs on both alike.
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

// A plain pool of BATCH particles and the two lists they are linked into.
class ReferencePool {
public:
	ReferencePool() : m_storage(BATCH) {
		m_pool.reserve(BATCH);
		Refill();
	}
	// Pops a batch, links each particle into the two lists and hands it to
	// fill between the links; the processor seconds it took.
	template <typename Fill>
	double Batch(Fill fill) {
		const double start = ThreadSeconds();
		for (int i = 0; i < BATCH; ++i) {
			referenceParticle_s* particle = m_pool.back();
			m_pool.pop_back();
			particle->gameLink.AddToList(*m_gameList.PrevNode());
			fill(*particle, i);
			particle->liveLink.AddToList(m_liveList);
			benchmark::DoNotOptimize(particle);
		}
		return ThreadSeconds() - start;
	}
	// Every particle back in the pool (not timed).
	void Refill() {
		m_pool.clear();
		for (referenceParticle_s& particle : m_storage) {
			particle.gameLink.Remove();
			particle.liveLink.Remove();
			m_pool.push_back(&particle);
		}
	}

private:
	std::vector<referenceParticle_s> m_storage;
	std::vector<referenceParticle_s*> m_pool;
	zoxLinklist<referenceParticle_s> m_gameList;
	zoxLinklist<referenceParticle_s> m_liveList;
};

// Pops a batch from a plain pool per pass; the pool is refilled untimed.
template <typename Fill>
void RunReferencePool(benchmark::State& state, Fill fill) {
	ReferencePool pool;
	double seconds = 0.0;
	for (auto _ : state) {
		seconds += pool.Batch(fill);
		state.PauseTiming();
		pool.Refill();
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
void DrawnFill(referenceParticle_s& particle, int i) {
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
}

void BM_ReferencePoolPopAndDrawnFill(benchmark::State& state) {
	RunReferencePool(state, DrawnFill);
}

// The spawn and the drawn fill batch by batch in one loop, taking turns at
// going first, so that both meet the same load on the machine: spawn_vs_drawn
// is the ratio of their summed times.
void BM_ParticleSpawnInterleavedWithDrawnFill(benchmark::State& state) {
	MemoryPakFiles files;
	files.Set("particles/bench.prt", kFile);
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	const zoxStr name("particles/bench.prt");
	const zoxQuat rotation(0, 0, 0, 1);
	auto spawnBatch = [&]() {
		const double start = ThreadSeconds();
		for (int i = 0; i < BATCH; ++i) {
			benchmark::DoNotOptimize(manager.SpawnParticle(name, nullptr, zoxVec3(), zoxVec3(float(i), 0, 0), rotation,
				1, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER));
		}
		return ThreadSeconds() - start;
	};
	spawnBatch();
	Recycle();
	if (manager.LiveCount() != 0 || g_cParticlePool.Length() < BATCH) {
		state.SkipWithError("the pool did not take the particles back");
		return;
	}
	ReferencePool pool;
	double spawnSeconds = 0.0;
	double drawnSeconds = 0.0;
	bool spawnFirst = true;
	for (auto _ : state) {
		for (int turn = 0; turn < 2; ++turn) {
			if ((turn == 0) == spawnFirst) {
				spawnSeconds += spawnBatch();
				state.PauseTiming();
				const bool refused = manager.LiveCount() != BATCH;
				Recycle();
				state.ResumeTiming();
				if (refused) {
					state.SkipWithError("a spawn was refused");
					return;
				}
			} else {
				drawnSeconds += pool.Batch(DrawnFill);
				state.PauseTiming();
				pool.Refill();
				state.ResumeTiming();
			}
		}
		spawnFirst = !spawnFirst;
	}
	const double spawns = double(state.iterations()) * BATCH;
	state.counters["spawn_ns"] = spawnSeconds * 1e9 / spawns;
	state.counters["drawn_ns"] = drawnSeconds * 1e9 / spawns;
	state.counters["spawn_vs_drawn"] = drawnSeconds > 0.0 ? spawnSeconds / drawnSeconds : 0.0;
}

}

BENCHMARK(BM_ParticleSpawnWarmPool);
BENCHMARK(BM_ReferencePoolPopAndFill);
BENCHMARK(BM_ReferencePoolPopAndDrawnFill);
BENCHMARK(BM_ParticleSpawnInterleavedWithDrawnFill);

} // namespace ParticleSpawnBench
