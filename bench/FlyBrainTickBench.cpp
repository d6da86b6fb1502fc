// A flying enemy's tick against a bike's tick in the same rooms: both end in
// the collision move (MoveObject), so the brain's modes, steering, damping
// and shoves on top of it are compared with the bike's controls, springs and
// areas on top of it (the goal is 1.5 times, read from the report). 16 flyers dog-fight a bike parked in the
// middle room (no weapons: the firing is the projectiles' cost, not the
// brain's), while 16 bikes fly the rooms holding forward and turning. The two
// run in turn within each iteration and each side's fastest pass per object
// is compared. A warmed-up flyer tick allocates nothing, and the flyers keep
// their dog fight and finite numbers; a failure of these is reported as an
// error.
#include "support/ScopedGameLevel.h"
#include "BenchHelpers.h"
#include "BikeRooms.h"

#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/enemy/zoxMorvaneAIBrainFly.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace FlyBrainTickBench {

namespace {

constexpr int kFlyers = 16;
constexpr int kBikes = 16;
constexpr int kWarmPasses = 64;
constexpr double kMaxRatio = 1.5;
const zoxVec3 kParked(1536, 512, 192);

struct fixture_s : BikeRooms::rooms_s {
	enemyInfo_s info;
};

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (!fixture) {
		fixture.reset(new fixture_s());
		enemyInfo_s& info = fixture->info;
		info.brainClass = "zoxMorvaneAIBrainFly";
		info.radius = 40.0f;
		info.shield = 100;
		info.viewCone = 60.0f;
		info.aiThinkRange = 8000.0f;
		info.aiThinkTime = 10.0f;
		info.maxSpeedMove = 8.0f;
		info.accelerationMove = 0.25f;
		info.deaccelerationMove = 0.1f;
		info.maxSpeedTurn = 6.0f;
		info.accelerationTurn = 0.5f;
		info.deaccelerationTurn = 0.2f;
		info.minRange = 200.0f;
		info.maxRange = 400.0f;
		info.moveRestrictClearTime = 20.0f;
	}
	return *fixture;
}


// The flyers around the parked bike of player 1 and the flying bikes of
// player 0, ticked pass by pass.
class Rooms {
public:
	explicit Rooms(fixture_s& fixture)
		: m_flyer(zoxGame::cLocal->GetPlayer(0)), m_parker(zoxGame::cLocal->GetPlayer(1)) {
		m_flyer->m_cmd = zoxPlayerCmd();
		m_flyer->m_cmd.m_buttons = static_cast<uint16_t>(1u << zoxPlayerCmd::ACTION_FORWARD);
		for (int i = 0; i < kBikes; ++i) {
			zoxPuppet* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
			bike->m_pOwner = m_flyer;
			bike->m_pSkin = &fixture.skin;
			bike->m_pBikeMod = &fixture.block;
			const float room = static_cast<float>(i % 3);
			bike->m_vOrigin = zoxVec3(1024.0f * room + 300.0f + 30.0f * static_cast<float>(i),
				200.0f + 40.0f * static_cast<float>(i), 150.0f + 10.0f * static_cast<float>(i));
			bike->SetAndLinkGroup(static_cast<uint32_t>(i % 3));
			bike->Rotate(0.4f * static_cast<float>(i), 0.0f, 0.0f);
			bike->m_positionBackup.Reset(bike);
			m_bikes.emplace_back(bike);
		}
		m_saved = {m_parker->m_state, m_parker->m_bInGame};
		m_parked = new zoxPuppet();
		m_parked->m_pOwner = m_parker;
		m_parked->m_vOrigin = kParked;
		m_parked->m_bAlive = true;
		m_parked->UpdateBoundingBox();
		m_parked->SetAndLinkGroup(1);
		m_parker->m_pActor = m_parked.Get();
		m_parker->m_state = zoxPlayer::STATE_ACTIVE;
		m_parker->m_bInGame = true;
		for (int e = 0; e < kFlyers; ++e) {
			const float angle = 0.3926991f * static_cast<float>(e);
			const zoxVec3 at = kParked + zoxVec3(300.0f * std::cos(angle), 300.0f * std::sin(angle), 0.0f);
			zoxVec3 facing = kParked - at;
			facing *= 1.0f / std::sqrt(facing.UnitSq());
			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			enemy->m_pEnemyInfo = &fixture.info;
			enemy->m_levelInfo.index = static_cast<uint32_t>(e);
			enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
			enemy->m_bAlive = true;
			enemy->m_fShield = 100.0f;
			enemy->m_fRadius = fixture.info.radius;
			enemy->m_fViewConeCos = std::cos(fixture.info.viewCone * 0.017453292f);
			enemy->m_vOrigin = at;
			enemy->SetRotation(facing.ToRotationFromUpVector(zoxVec3(0, 0, 1)));
			enemy->UpdateBoundingBox();
			enemy->SetAndLinkGroup(static_cast<uint32_t>(at.x / 1024.0f));
			enemy->m_pBrain.Reset(zoxMorvaneAIBrain::CreateOfClass("zoxMorvaneAIBrainFly"));
			enemy->m_pBrain->SetOwner(enemy);
			enemy->m_pBrain->Init();
			enemy->SetTarget(m_parked.Get());
			enemy->m_pBrain->SetMode("MODE_DogFight");
			m_enemies.emplace_back(enemy);
		}
	}
	~Rooms() {
		for (zoxRefCountPtr<zoxPuppet>& bike : m_bikes) {
			bike->m_pOwner = nullptr;
			bike->Remove();
		}
		m_bikes.clear();
		for (zoxRefCountPtr<zoxMorvaneEnemy>& enemy : m_enemies) {
			enemy->Remove();
		}
		m_enemies.clear();
		m_flyer->m_pActor = nullptr;
		m_flyer->m_cmd = zoxPlayerCmd();
		m_parker->m_pActor = nullptr;
		m_parker->m_state = m_saved.state;
		m_parker->m_bInGame = m_saved.inGame;
		m_parked->Remove();
		m_parked = nullptr;
		zoxGame::cLocal->UpdateGameObjects();
	}
	Rooms(const Rooms&) = delete;
	Rooms& operator=(const Rooms&) = delete;

	void BikePass() {
		for (int i = 0; i < kBikes; ++i) {
			m_flyer->m_cmd.m_yaw = ((m_tick / 50 + i) % 3 - 1) * 0.01f;
			m_bikes[static_cast<size_t>(i)]->Tick();
		}
		++m_tick;
	}
	void FlyerPass() {
		for (zoxRefCountPtr<zoxMorvaneEnemy>& enemy : m_enemies) {
			enemy->m_pBrain->Tick();
		}
	}
	// Every flyer still dog-fights and is where a number can say.
	bool Sound() const {
		for (const zoxRefCountPtr<zoxMorvaneEnemy>& enemy : m_enemies) {
			const zoxVec3& at = enemy->m_vOrigin;
			const char* mode = enemy->m_pBrain->CurrentModeName();
			if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z) || enemy->RemoveRequested() ||
				!mode || std::string(mode) != "MODE_DogFight") {
				return false;
			}
		}
		return true;
	}

private:
	struct saved_s {
		uint32_t state;
		bool inGame;
	};
	zoxPlayer* m_flyer;
	zoxPlayer* m_parker;
	saved_s m_saved = {};
	zoxRefCountPtr<zoxPuppet> m_parked;
	std::vector<zoxRefCountPtr<zoxPuppet>> m_bikes;
	std::vector<zoxRefCountPtr<zoxMorvaneEnemy>> m_enemies;
	int32_t m_tick = 0;
};

void BM_FlyBrainTickAgainstBikeTick(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	std::unique_ptr<Rooms> rooms(new Rooms(fixture));
	for (int warm = 0; warm < kWarmPasses; ++warm) {
		rooms->BikePass();
		rooms->FlyerPass();
	}
	int64_t begun = 0;
	int64_t flyerAllocations = 0;
	double fastestFlyer = 1e30;
	double fastestBike = 1e30;
	double flyerSeconds = 0.0;
	double bikeSeconds = 0.0;
	for (auto _ : state) {
		const double start = ThreadSeconds();
		rooms->BikePass();
		const double between = ThreadSeconds();
		begun = std::min(begun, zoxBenchAllocationsBegin());
		rooms->FlyerPass();
		flyerAllocations += zoxBenchAllocationsEnd();
		const double end = ThreadSeconds();
		flyerSeconds += end - between;
		bikeSeconds += between - start;
		fastestBike = std::min(fastestBike, (between - start) / kBikes);
		fastestFlyer = std::min(fastestFlyer, (end - between) / kFlyers);
	}
	const bool sound = rooms->Sound();
	rooms.reset();
	if (begun < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	if (flyerAllocations != 0) {
		state.SkipWithError("the flyer tick allocates");
		return;
	}
	if (!sound) {
		state.SkipWithError("a flyer left its dog fight or the numbers");
		return;
	}
	const double ratio = FastestRatio(fastestFlyer, fastestBike, flyerSeconds / kFlyers, bikeSeconds / kBikes);
	if (!(ratio >= 0.0)) {
		state.SkipWithError("the passes were too short to time");
		return;
	}
	state.counters["ns_per_flyer_tick"] = flyerSeconds * 1e9 / (static_cast<double>(state.iterations()) * kFlyers);
	state.counters["x_bike_tick"] = ratio;
	// The goal is read from the report: a speed ratio is never a test's
	// verdict, since a loaded machine moves it.
	state.counters["goal_x"] = kMaxRatio;
}

}

// Long enough for each side's fastest pass to be found.
BENCHMARK(BM_FlyBrainTickAgainstBikeTick)->MinTime(0.3);

} // namespace FlyBrainTickBench
