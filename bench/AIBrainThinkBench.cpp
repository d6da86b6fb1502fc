// The enemies' thinking: 64 awake enemies in the chain of three rooms, each
// facing one of two bikes and holding it as its target, think in full
// (forced) once per pass. Against it the reference makes the same line of
// sight rays alone, one per enemy from the enemy to its bike, as the think
// casts them. The two run in turn within each iteration, and the think's
// fastest pass is compared with the reference's fastest (the goal is 1.5
// times, read from the report). The think, its reference and the
// awareness-only think, which casts no ray at all, allocate nothing; a
// failure of these is reported as an error. Argument 1 of the full think
// also checks friendly fire (measured, without a goal).
#include "BenchHelpers.h"

#include "game/enemy/zoxMorvaneAIBrain.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/CollisionLevels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace AIBrainThinkBench {

namespace {

constexpr int ENEMIES = 64;
constexpr double MAX_RATIO = 1.5;
const zoxVec3 BIKES[2] = {zoxVec3(512, 512, 256), zoxVec3(2560, 512, 256)};

struct fixture_s {
	CollisionLevels::layout_s layout = CollisionLevels::ChainOfThreeRooms();
	zoxMorvaneLevel level;
	std::string error;
	enemyInfo_s info;
};

fixture_s& Rooms() {
	static fixture_s* rooms = [] {
		fixture_s* fixture = new fixture_s();
		fixture->error = CollisionLevels::Build(fixture->level, fixture->layout);
		fixture->info.brainClass = "zoxMorvaneAIBrain";
		fixture->info.radius = 40.0f;
		fixture->info.viewCone = 60.0f;
		fixture->info.aiThinkRange = 8000.0f;
		fixture->info.aiHearRange = 400.0f;
		fixture->info.aiThinkTime = 10.0f;
		return fixture;
	}();
	return *rooms;
}

// The rooms installed with two players' bikes and the enemies; everything
// given back when the run ends, for the benchmarks after.
class fixtureRun_s {
public:
	explicit fixtureRun_s(bool friendlyFire) : m_fixture(Rooms()) {
		if (!m_fixture.error.empty()) {
			return;
		}
		m_fixture.info.aiFlags = friendlyFire ? ENEMY_AI_NO_FRIENDLY_FIRE : 0u;
		zoxMorvaneGame::GetLevel().Reset(&m_fixture.level);
		m_bInstalled = true;
		for (int b = 0; b < 2; ++b) {
			zoxPlayer* player = zoxGame::cLocal->GetPlayer(b);
			m_saved[b] = {player->m_state, player->m_bInGame};
			zoxPuppet* bike = new zoxPuppet();
			bike->m_pOwner = player;
			bike->m_vOrigin = BIKES[b];
			bike->m_bAlive = true;
			bike->UpdateBoundingBox();
			bike->SetAndLinkGroup(static_cast<uint32_t>(BIKES[b].x / 1024.0f));
			player->m_pActor = bike;
			player->m_state = zoxPlayer::STATE_ACTIVE;
			player->m_bInGame = true;
			bikes.emplace_back(bike);
		}
		std::mt19937 random(96);
		std::uniform_real_distribution<float> across(100.0f, 924.0f);
		for (int e = 0; e < ENEMIES; ++e) {
			const uint32_t room = static_cast<uint32_t>(e % 3);
			const zoxVec3 at(1024.0f * static_cast<float>(room) + across(random), across(random), 256.0f);
			// Rooms 0 and 2 hold a bike each; the middle room's enemies
			// look both ways.
			zoxPuppet* target = bikes[room == 0 ? 0 : room == 2 ? 1 : static_cast<size_t>(e % 2)].Get();
			zoxVec3 facing = target->m_vOrigin - at;
			facing *= 1.0f / std::sqrt(facing.UnitSq());
			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			enemy->m_pEnemyInfo = &m_fixture.info;
			enemy->m_levelInfo.index = static_cast<uint32_t>(e);
			enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
			enemy->m_bAlive = true;
			enemy->m_fRadius = m_fixture.info.radius;
			enemy->m_fViewConeCos = std::cos(m_fixture.info.viewCone * 0.017453292f);
			enemy->m_vOrigin = at;
			enemy->SetRotation(facing.ToRotationFromUpVector(zoxVec3(0, 0, 1)));
			enemy->UpdateBoundingBox();
			enemy->SetAndLinkGroup(room);
			enemy->m_pBrain.Reset(new zoxMorvaneAIBrain());
			enemy->m_pBrain->SetOwner(enemy);
			enemy->SetTarget(target);
			enemies.emplace_back(enemy);
		}
	}
	~fixtureRun_s() {
		if (!m_bInstalled) {
			return;
		}
		for (const auto& enemy : enemies) {
			enemy->Remove();
		}
		enemies.clear();
		for (int b = 0; b < 2; ++b) {
			zoxPlayer* player = zoxGame::cLocal->GetPlayer(b);
			player->m_pActor = nullptr;
			player->m_state = m_saved[b].state;
			player->m_bInGame = m_saved[b].inGame;
			bikes[static_cast<size_t>(b)]->Remove();
		}
		bikes.clear();
		zoxGame::cLocal->UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
	}
	fixtureRun_s(const fixtureRun_s&) = delete;
	fixtureRun_s& operator=(const fixtureRun_s&) = delete;

	const std::string& Error() const { return m_fixture.error; }

	std::vector<zoxRefCountPtr<zoxMorvaneEnemy>> enemies;
	std::vector<zoxRefCountPtr<zoxPuppet>> bikes;

private:
	struct saved_s {
		uint32_t state;
		bool inGame;
	};
	fixture_s& m_fixture;
	saved_s m_saved[2] = {};
	bool m_bInstalled = false;
};

// The think's rays alone: each enemy's line of sight to its bike.
void ReferencePass(const fixtureRun_s& fixture) {
	for (const auto& enemy : fixture.enemies) {
		const zoxMorvaneObject* target = static_cast<const zoxMorvaneObject*>(enemy->GetTarget());
		zoxMorvaneRayCast ray;
		benchmark::DoNotOptimize(ray.Trace(enemy->m_vOrigin, target->m_vOrigin, enemy->m_dwGroup, enemy.Get(),
			zoxMorvaneRayCast::FLAG_SCENERY_ONLY, nullptr));
		benchmark::DoNotOptimize(ray.hitPoint);
	}
}

void BM_AIBrainReferenceTraces(benchmark::State& state) {
	fixtureRun_s fixture(false);
	if (!fixture.Error().empty()) {
		state.SkipWithError(fixture.Error().c_str());
		return;
	}
	const auto pass = [&] { ReferencePass(fixture); };
	pass();
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, pass);
	const int64_t allocations = zoxBenchAllocationsEnd();
	if (begun >= 0 && allocations != 0) {
		state.SkipWithError("the reference's rays allocate");
		return;
	}
	state.counters["us/pass"] = seconds * 1e6;
	state.SetItemsProcessed(state.iterations() * ENEMIES);
}

void BM_AIBrainThinkForced(benchmark::State& state) {
	const bool friendlyFire = state.range(0) != 0;
	fixtureRun_s fixture(friendlyFire);
	if (!fixture.Error().empty()) {
		state.SkipWithError(fixture.Error().c_str());
		return;
	}
	const auto pass = [&] {
		for (const auto& enemy : fixture.enemies) {
			enemy->m_pBrain->Think(true, false);
		}
	};
	pass();
	ReferencePass(fixture);
	// Every enemy wakes and looks at its bike through one ray, as the
	// reference casts it.
	int awake = 0;
	for (const auto& enemy : fixture.enemies) {
		awake += (enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_AWAKE) ? 1 : 0;
	}
	if (awake != ENEMIES) {
		state.SkipWithError("an enemy did not wake");
		return;
	}
	// The ratio reported is that of each side's fastest pass: what a pass
	// costs when nothing else on the machine gets in its way, which a load
	// on the other processors (a parallel test run) does not move.
	const uint64_t tracesBefore = zoxMorvaneAIBrain::s_losTraces;
	const int64_t begun = zoxBenchAllocationsBegin();
	double seconds = 0.0;
	double referenceSeconds = 0.0;
	double fastest = 1e30;
	double fastestReference = 1e30;
	for (auto _ : state) {
		const double start = ThreadSeconds();
		ReferencePass(fixture);
		const double between = ThreadSeconds();
		pass();
		const double end = ThreadSeconds();
		seconds += end - between;
		referenceSeconds += between - start;
		fastest = std::min(fastest, end - between);
		fastestReference = std::min(fastestReference, between - start);
	}
	const int64_t allocations = zoxBenchAllocationsEnd();
	const double passes = static_cast<double>(state.iterations());
	seconds /= passes;
	referenceSeconds /= passes;
	const double tracesPerPass = static_cast<double>(zoxMorvaneAIBrain::s_losTraces - tracesBefore) / passes;
	if (begun < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	if (allocations != 0) {
		state.SkipWithError("a think allocates");
		return;
	}
	if (tracesPerPass != ENEMIES) {
		state.SkipWithError("the think did not cast one ray per enemy");
		return;
	}
	const double ratio = FastestRatio(fastest, fastestReference, seconds, referenceSeconds);
	if (!(ratio >= 0.0)) {
		state.SkipWithError("the passes were too short to time");
		return;
	}
	state.counters["us/pass"] = seconds * 1e6;
	state.counters["reference_us/pass"] = referenceSeconds * 1e6;
	state.counters["x_reference"] = ratio;
	state.counters["allocs/think"] = static_cast<double>(allocations) / (passes * ENEMIES);
	// The goal is read from the report: a speed ratio is never a test's
	// verdict, since a loaded machine moves it.
	state.counters["goal_x"] = friendlyFire ? 0.0 : MAX_RATIO;
	state.SetItemsProcessed(state.iterations() * ENEMIES);
}

void BM_AIBrainThinkAwarenessOnly(benchmark::State& state) {
	fixtureRun_s fixture(false);
	if (!fixture.Error().empty()) {
		state.SkipWithError(fixture.Error().c_str());
		return;
	}
	const auto pass = [&] {
		for (const auto& enemy : fixture.enemies) {
			enemy->m_pBrain->Think(false, true);
		}
	};
	pass();
	const uint64_t tracesBefore = zoxMorvaneAIBrain::s_losTraces;
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, pass);
	const int64_t allocations = zoxBenchAllocationsEnd();
	if (zoxMorvaneAIBrain::s_losTraces != tracesBefore) {
		state.SkipWithError("the awareness-only think cast a ray");
		return;
	}
	if (begun >= 0 && allocations != 0) {
		state.SkipWithError("the awareness-only think allocates");
		return;
	}
	state.counters["us/pass"] = seconds * 1e6;
	state.SetItemsProcessed(state.iterations() * ENEMIES);
}

}

BENCHMARK(BM_AIBrainReferenceTraces);
// Long enough for each side's fastest pass to be found, however briefly the
// other benchmarks are asked to run.
BENCHMARK(BM_AIBrainThinkForced)->Arg(0)->Arg(1)->MinTime(0.3);
BENCHMARK(BM_AIBrainThinkAwarenessOnly);

} // namespace AIBrainThinkBench
