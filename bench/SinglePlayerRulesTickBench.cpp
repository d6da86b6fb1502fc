// The single-player rules' tick while the level's enemy countdown runs, over
// a room of 1,000 game objects of which 200 are enemies, against one walk of
// the same object list with a class test per object (what the recount of the
// enemies cannot do without). The rules' tick also runs player 0's tick and
// its checks of heat, time and the object to defend; it should stay within a
// fifth of the bare walk, and neither side allocates. The two sides take
// turns, batch by batch, so that both meet the same load on the machine.
#include "BenchHelpers.h"

#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPuppet.h"
#include "support/CollisionLevels.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace SinglePlayerRulesTickBench {

namespace {

constexpr int OBJECTS = 1000;
constexpr int ENEMIES = 200;
// Ticks per timed batch of either side.
constexpr int BATCH = 64;

struct fixture_s {
	zoxMorvaneLevel level;
	std::string error;
};

fixture_s* Room() {
	static fixture_s* room = [] {
		fixture_s* fixture = new fixture_s();
		fixture->error = CollisionLevels::Build(fixture->level, CollisionLevels::BoxWithPillar());
		return fixture;
	}();
	return room;
}

// The room installed and filled for one run; the objects go when it ends.
class fixtureRun_s {
public:
	fixtureRun_s() : m_fixture(Room()) {
		if (!m_fixture->error.empty()) {
			return;
		}
		zoxMorvaneGame::GetLevel().Reset(&m_fixture->level);
		for (int i = 0; i < OBJECTS; ++i) {
			// Every fifth object an enemy, spread through the list.
			zoxMorvaneObject* object = nullptr;
			if (i % (OBJECTS / ENEMIES) == 0) {
				object = new zoxMorvaneEnemy();
			} else {
				object = new zoxPuppet();
			}
			const float across = static_cast<float>(i % 30);
			const float along = static_cast<float>(i / 30);
			object->m_vOrigin = zoxVec3(100.0f + across * 40.0f, 100.0f + along * 30.0f, 100.0f);
			object->UpdateBoundingBox();
			object->SetAndLinkGroup(0);
			m_objects.emplace_back(object);
		}
		m_rules.Init();
		// As the level's enemy count starts it (without the HUD's counter).
		m_rules.m_bEnemyCountdownActive = true;
		m_rules.m_dwEnemyCount = ENEMIES;
	}
	~fixtureRun_s() {
		for (const auto& object : m_objects) {
			object->Remove();
		}
		m_objects.clear();
		if (zoxGame::cLocal) {
			zoxGame::cLocal->UpdateGameObjects();
		}
		if (m_fixture->error.empty()) {
			zoxMorvaneGame::GetLevel().Release();
		}
	}
	fixtureRun_s(const fixtureRun_s&) = delete;
	fixtureRun_s& operator=(const fixtureRun_s&) = delete;

	const std::string& Error() const { return m_fixture->error; }
	zoxGameModeSP& Rules() { return m_rules; }

private:
	fixture_s* m_fixture;
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> m_objects;
	zoxGameModeSP m_rules;
};

// The reference: one walk of the object list, one class test per object.
uint32_t WalkWithClassTest() {
	uint32_t count = 0;
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		count += node->Owner()->InstanceOf(&zoxMorvaneEnemy::info) ? 1u : 0u;
	}
	return count;
}

void BM_SinglePlayerRulesTickWithEnemyCountdown(benchmark::State& state) {
	fixtureRun_s fixture;
	if (!fixture.Error().empty()) {
		state.SkipWithError(fixture.Error().c_str());
		return;
	}
	zoxGameModeSP& rules = fixture.Rules();
	// Warmed up: every first use behind.
	for (int i = 0; i < BATCH; ++i) {
		rules.Tick();
		benchmark::DoNotOptimize(WalkWithClassTest());
	}
	double rulesSeconds = 0.0;
	double walkSeconds = 0.0;
	int64_t allocations = 0;
	bool counted = true;
	uint32_t walked = 0;
	for (auto _ : state) {
		if (zoxBenchAllocationsBegin() < 0) {
			counted = false;
		}
		double start = ThreadSeconds();
		for (int i = 0; i < BATCH; ++i) {
			rules.Tick();
		}
		rulesSeconds += ThreadSeconds() - start;
		start = ThreadSeconds();
		for (int i = 0; i < BATCH; ++i) {
			walked += WalkWithClassTest();
			benchmark::ClobberMemory();
		}
		walkSeconds += ThreadSeconds() - start;
		allocations += zoxBenchAllocationsEnd();
	}
	benchmark::DoNotOptimize(walked);
	if (!counted) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	if (rules.m_dwEnemyCount != ENEMIES) {
		state.SkipWithError("the rules counted another number of enemies");
		return;
	}
	if (allocations != 0) {
		state.SkipWithError("the rules' tick allocated");
	}
	const double ticks = double(state.iterations()) * BATCH;
	state.counters["rules_us/tick"] = rulesSeconds * 1e6 / ticks;
	state.counters["walk_us/tick"] = walkSeconds * 1e6 / ticks;
	state.counters["rules_vs_walk"] = walkSeconds > 0.0 ? rulesSeconds / walkSeconds : 0.0;
	state.counters["allocs/tick"] = double(allocations) / ticks;
}

BENCHMARK(BM_SinglePlayerRulesTickWithEnemyCountdown);

}

}
