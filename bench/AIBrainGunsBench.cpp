// The brains' turret guns: 64 enemies, one gun each, track a bike that
// circles among them; each pass every brain aims its gun (the lead for the
// gun's weapon, the angles and turn bits). Against it the reference works
// the bare angles, yaw and pitch from each gun to the bike, on the same gun
// records. The two run in turn within each iteration; the guns' fastest
// pass is compared with the reference's fastest (the goal is 3 times, read
// from the report), and neither allocates. The guns hold fire, so no shot is
// made. An allocation, or a gun that does not end up aimed near the
// reference's angles, is reported as an error.
#include "BenchHelpers.h"

#include "game/enemy/zoxMorvaneAIBrain.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace AIBrainGunsBench {

namespace {

constexpr int ENEMIES = 64;
constexpr double MAX_RATIO = 3.0;
constexpr float RADIANS_TO_DEGREES = 57.295776f;

struct fixture_s {
	enemyInfo_s info;
	enemyGunInfo_s gun;
	primaryWeaponInfo_s weapon;
	zoxStaticArray<firePosition_s, 16> muzzles;
};

fixture_s& Definitions() {
	static fixture_s* definitions = [] {
		fixture_s* fixture = new fixture_s();
		fixture->info.brainClass = "zoxMorvaneAIBrain";
		fixture->info.aiAnticipateMove = 0.5f;
		fixture->info.gunAimPositions.Add(zoxVec3(0.0f, 10.0f, 20.0f));
		fixture->weapon.lookSpeed[0] = 40.0f;
		fixture->gun.name = "benchGun";
		fixture->gun.reloadTime = 10.0f;
		fixture->gun.burstAngle = 4.0f;
		fixture->gun.primaryWeapon = &fixture->weapon;
		fixture->gun.bResolved = true;
		fixture->muzzles.Init(1);
		fixture->muzzles[0] = firePosition_s{zoxVec3(0.0f, 30.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f)};
		return fixture;
	}();
	return *definitions;
}

class fixtureRun_s {
public:
	fixtureRun_s() {
		fixture_s& definitions = Definitions();
		zoxPlayer* player = zoxGame::cLocal->GetPlayer(0);
		m_savedState = player->m_state;
		m_bSavedInGame = player->m_bInGame;
		bike = new zoxPuppet();
		bike->m_pOwner = player;
		bike->m_bAlive = true;
		bike->m_vAxisSpeeds = zoxVec3(4.0f, 12.0f, 0.0f);
		player->m_pActor = bike.Get();
		player->m_state = zoxPlayer::STATE_ACTIVE;
		player->m_bInGame = true;
		MoveBike(0);
		std::mt19937 random(133);
		std::uniform_real_distribution<float> across(-900.0f, 900.0f);
		for (int e = 0; e < ENEMIES; ++e) {
			const zoxVec3 at(across(random), across(random), 100.0f + 0.1f * across(random));
			zoxVec3 facing(across(random), across(random), 0.0f);
			facing *= 1.0f / std::sqrt(facing.UnitSq());
			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			enemy->m_pEnemyInfo = &definitions.info;
			enemy->m_levelInfo.index = static_cast<uint32_t>(e);
			enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
			enemy->m_bAlive = true;
			enemy->m_vOrigin = at;
			enemy->SetRotation(facing.ToRotationFromUpVector(zoxVec3(0, 0, 1)));
			enemy->m_dwShipFlags |= zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE;
			enemy->m_pBrain.Reset(new zoxMorvaneAIBrain());
			enemy->m_pBrain->SetOwner(enemy);
			enemy->m_pBrain->m_flags |= zoxMorvaneAIBrain::FLAG_SEES_TARGET;
			enemy->SetTarget(bike.Get());
			enemy->m_guns.Add(zoxMorvaneEnemyGun());
			zoxMorvaneEnemyGun& gun = enemy->m_guns[0];
			gun.m_pOwner = enemy;
			gun.m_iOwnerIndex = e;
			gun.m_pGunInfo = &definitions.gun;
			gun.m_pFirePositions = &definitions.muzzles;
			gun.Update();
			enemies.emplace_back(enemy);
		}
	}
	~fixtureRun_s() {
		for (const auto& enemy : enemies) {
			enemy->Remove();
		}
		enemies.clear();
		zoxPlayer* player = zoxGame::cLocal->GetPlayer(0);
		player->m_pActor = nullptr;
		player->m_state = m_savedState;
		player->m_bInGame = m_bSavedInGame;
		bike->Remove();
		bike = nullptr;
		zoxGame::cLocal->UpdateGameObjects();
	}
	fixtureRun_s(const fixtureRun_s&) = delete;
	fixtureRun_s& operator=(const fixtureRun_s&) = delete;

	// The bike a little further round its circle.
	void MoveBike(int step) {
		const float turn = 0.01f * static_cast<float>(step % 628);
		bike->m_vOrigin = zoxVec3(600.0f * std::cos(turn), 600.0f * std::sin(turn), 150.0f);
		bike->SetRotation(zoxVec3(-std::sin(turn), std::cos(turn), 0.0f).ToRotationFromUpVector(zoxVec3(0, 0, 1)));
	}

	std::vector<zoxRefCountPtr<zoxMorvaneEnemy>> enemies;
	zoxRefCountPtr<zoxPuppet> bike;
	// The reference's angles, one pair per gun.
	std::vector<float> yaws = std::vector<float>(ENEMIES);
	std::vector<float> pitches = std::vector<float>(ENEMIES);

private:
	uint32_t m_savedState = 0;
	bool m_bSavedInGame = false;
};

// The bare angles from each gun to the bike, in the gun's frame.
void ReferencePass(fixtureRun_s& fixture) {
	const zoxVec3 target = fixture.bike->m_vOrigin;
	for (size_t e = 0; e < fixture.enemies.size(); ++e) {
		const zoxMorvaneEnemyGun& gun = fixture.enemies[e]->m_guns[0];
		const zoxVec3 v = gun.m_worldToLocal.TransformVector(target - gun.m_vOrigin);
		fixture.yaws[e] = std::atan2(v.x, v.y) * RADIANS_TO_DEGREES;
		fixture.pitches[e] = v.ToPitch() * RADIANS_TO_DEGREES;
	}
	benchmark::DoNotOptimize(fixture.yaws.data());
	benchmark::DoNotOptimize(fixture.pitches.data());
	benchmark::ClobberMemory();
}

void GunsPass(fixtureRun_s& fixture) {
	for (const auto& enemy : fixture.enemies) {
		enemy->m_pBrain->UpdateGuns();
	}
	benchmark::ClobberMemory();
}

void BM_TurretGunsTracking(benchmark::State& state) {
	fixtureRun_s fixture;
	GunsPass(fixture);
	ReferencePass(fixture);
	// Every gun ends up aimed near the bare angles (the lead moves it a little).
	for (size_t e = 0; e < fixture.enemies.size(); ++e) {
		const zoxMorvaneEnemyGun& gun = fixture.enemies[e]->m_guns[0];
		float off = std::fabs(gun.m_fAimYaw - fixture.yaws[e]);
		off = std::min(off, 360.0f - off);
		if (!(off < 15.0f) || !(std::fabs(gun.m_fAimPitch - fixture.pitches[e]) < 15.0f)) {
			state.SkipWithError(("gun " + std::to_string(e) + " is not aimed at the bike").c_str());
			return;
		}
	}
	const int64_t begun = zoxBenchAllocationsBegin();
	double seconds = 0.0;
	double referenceSeconds = 0.0;
	double fastest = 1e30;
	double fastestReference = 1e30;
	int step = 0;
	for (auto _ : state) {
		fixture.MoveBike(++step);
		const double start = ThreadSeconds();
		ReferencePass(fixture);
		const double between = ThreadSeconds();
		GunsPass(fixture);
		const double end = ThreadSeconds();
		seconds += end - between;
		referenceSeconds += between - start;
		fastest = std::min(fastest, end - between);
		fastestReference = std::min(fastestReference, between - start);
	}
	const int64_t allocations = zoxBenchAllocationsEnd();
	const double passes = static_cast<double>(state.iterations());
	if (begun < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	if (allocations != 0) {
		state.SkipWithError("aiming the guns allocates");
		return;
	}
	const double ratio = FastestRatio(fastest, fastestReference, seconds, referenceSeconds);
	if (!(ratio >= 0.0)) {
		state.SkipWithError("the passes were too short to time");
		return;
	}
	state.counters["us/pass"] = seconds / passes * 1e6;
	state.counters["reference_us/pass"] = referenceSeconds / passes * 1e6;
	state.counters["x_reference"] = ratio;
	// The goal is read from the report: a speed ratio is never a test's
	// verdict, since a loaded machine moves it.
	state.counters["goal_x"] = MAX_RATIO;
	state.SetItemsProcessed(state.iterations() * ENEMIES);
}

}

// Long enough for each side's fastest pass to be found.
BENCHMARK(BM_TurretGunsTracking)->MinTime(0.3);

} // namespace AIBrainGunsBench
