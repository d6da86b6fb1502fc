// The tick of 256 active enemies whose brains sit in the common brain's
// do-nothing modes, in the sample level "alpha" as the game plays it, against
// the tick of 256 plain objects (the object class the enemy builds on) in
// the same room: what the enemy's own tick (state machine, timers, guns'
// countdowns, brain call, animation) adds per object. The enemies are the
// pack's wasp definition flown by the common brain, generated at the level's
// start; the plain objects stand where the enemies stand. The two sides take
// turns, batch by batch and each first in its turn. enemy_vs_plain is the
// ratio of the times per object (meant to stay within 2); allocs/tick, by
// the allocation counter of GameTickBench.cpp, is given for the enemies
// (none once warmed up, as every game tick).
#include "AlphaInPlay.h"
#include "BenchHelpers.h"

#include "game/enemy/zoxMorvaneAIBrainCommon.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMorvaneObject.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace EnemyTickBench {

namespace {

constexpr int COUNT = 256;
// Ticks per timed batch.
constexpr int BATCH = 8;
// The pack's wasp, and the number the benchmark gives its copy.
constexpr int32_t WASP = 1;
constexpr int32_t BENCH_TYPE = 990;

// The object class the enemy builds on, with nothing of its own.
class plainObject_t : public zoxMorvaneObject {};

// COUNT places in a grid around the bike, in its room.
zoxVec3 Place(const zoxVec3& centre, int i) {
	const int column = i % 16;
	const int row = i / 16;
	return centre + zoxVec3(float(column - 8) * 24.0f, 120.0f + float(row) * 12.0f, 40.0f);
}

void BM_EnemyTickAlpha(benchmark::State& state) {
	AlphaInPlay::alphaLevel_t alpha;
	if (!alpha.m_error.empty()) {
		state.SkipWithError(alpha.m_error.c_str());
		return;
	}
	const enemyInfo_s* wasp = g_cEnemyInfos.Find(WASP);
	if (!wasp) {
		state.SkipWithError("the pack has no enemy 1");
		return;
	}
	enemyInfo_s common = *wasp;
	common.brainClass = "zoxMorvaneAIBrainCommon";
	common.initialMode = "MODE_Idle";
	g_cEnemyInfos.m_enemies.Add(BENCH_TYPE, common);

	zoxPuppet* bike = alpha.m_game.GetClientPlayer(0)->m_pActor.Get();
	std::vector<zoxMorvaneEnemy*> enemies;
	std::vector<plainObject_t*> plain;
	for (int i = 0; i < COUNT; ++i) {
		auto* enemy = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
		enemyLevelInfo_s& record = enemy->m_levelInfo;
		record.type = BENCH_TYPE;
		record.group = bike->m_dwGroup;
		record.position = Place(bike->m_vOrigin, i);
		record.direction = zoxVec3(0.0f, 1.0f, 0.0f);
		record.up = zoxVec3(0.0f, 0.0f, 1.0f);
		record.generateType = enemyLevelInfo_s::GENERATE_AT_START;
		record.index = uint32_t(i);
		enemy->Spawn();
		enemies.push_back(enemy);
		auto* object = new plainObject_t();
		object->m_vOrigin = record.position;
		object->m_dwGroup = bike->m_dwGroup;
		object->m_fShield = 1.0f;
		object->Spawn();
		plain.push_back(object);
	}
	AlphaInPlay::ReadModels();
	// Past the first uses of both sides.
	for (int i = 0; i < 60; ++i) {
		for (zoxMorvaneEnemy* enemy : enemies) {
			enemy->Tick();
		}
		for (plainObject_t* object : plain) {
			object->Tick();
		}
	}
	for (zoxMorvaneEnemy* enemy : enemies) {
		if (enemy->RemoveRequested() || enemy->m_state != zoxMorvaneEnemy::STATE_ACTIVE || !enemy->m_pBrain ||
			std::string(enemy->m_pBrain->CurrentModeName()) != "MODE_Idle") {
			state.SkipWithError(("an enemy is not active in MODE_Idle: " + std::string(alpha.m_app.Printed())).c_str());
			return;
		}
	}

	AlphaInPlay::side_s sides[2];
	auto batch = [&](int index) {
		AlphaInPlay::side_s& side = sides[index];
		const int64_t begun = zoxBenchAllocationsBegin();
		const double start = ThreadSeconds();
		for (int t = 0; t < BATCH; ++t) {
			if (index == 0) {
				for (zoxMorvaneEnemy* enemy : enemies) {
					enemy->Tick();
				}
			} else {
				for (plainObject_t* object : plain) {
					object->Tick();
				}
			}
		}
		side.seconds += ThreadSeconds() - start;
		const int64_t allocations = zoxBenchAllocationsEnd();
		side.allocations = begun < 0 || side.allocations < 0 ? -1 : side.allocations + allocations;
		side.ticks += BATCH;
	};
	int first = 0;
	for (auto _ : state) {
		batch(first);
		batch(1 - first);
		first = 1 - first;
	}
	if (sides[0].allocations < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	auto perObject = [&](int index) { return sides[index].seconds * 1e9 / double(sides[index].ticks * COUNT); };
	state.counters["enemy_ns"] = perObject(0);
	state.counters["plain_ns"] = perObject(1);
	state.counters["enemy_vs_plain"] = sides[0].seconds / sides[1].seconds;
	state.counters["enemy_allocs/tick"] = double(sides[0].allocations) / double(sides[0].ticks);
	state.counters["plain_allocs/tick"] = double(sides[1].allocations) / double(sides[1].ticks);

	for (zoxMorvaneEnemy* enemy : enemies) {
		enemy->Remove();
	}
	for (plainObject_t* object : plain) {
		object->Remove();
	}
	// The objects go with the level, the copied definition with the tables,
	// when the level in play ends.
}
BENCHMARK(BM_EnemyTickAlpha);

}

} // namespace EnemyTickBench
