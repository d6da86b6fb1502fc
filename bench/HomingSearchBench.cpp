// The searches of homing missiles and mines: 200 projectiles (100 missiles a
// bike fired, 100 mines) each look through the 500 objects of a room with a
// pillar (bikes, active and waiting enemies, some hidden or ignored by
// shots) once per tick, against a bare walk of the same object list that
// only finds the nearest object. The cheap tests decide first: ray casts are
// counted, and only candidates that would win (or that could set a mine off)
// pay for one. Neither side allocates.
#include "BenchHelpers.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <memory>
#include <random>
#include <vector>

namespace HomingSearchBench {

namespace {

constexpr int OBJECTS = 500;
constexpr int PROJECTILES = 200;

const char* const kMissile = "fx [ 1 ] = { typeID = 11\n"
							 "{ probability = 100 instances = 1 bProjectile = 1 frames = 100000000 velocity = 0\n"
							 "  direction = { 0 1 0 } airFriction = 1 maxAngleChangePerFrame = 3 }\n"
							 "}\n";

struct fixture_s {
	CollisionLevels::layout_s layout = CollisionLevels::BoxWithPillar();
	zoxMorvaneLevel level;
	std::string error;
	secondaryWeaponInfo_s missile;
	secondaryWeaponInfo_s mine;
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> objects;
	std::vector<zoxRefCountPtr<zoxParticle>> missiles;
	std::vector<zoxRefCountPtr<zoxParticle>> mines;
};

bool InPillar(const fixture_s& fixture, const zoxVec3& p) {
	for (const zoxBound& pillar : fixture.layout.rooms[0].pillars) {
		if (p.x > pillar.m_vMin.x - 40.0f && p.x < pillar.m_vMax.x + 40.0f && p.y > pillar.m_vMin.y - 40.0f &&
			p.y < pillar.m_vMax.y + 40.0f) {
			return true;
		}
	}
	return false;
}

zoxVec3 RandomPoint(const fixture_s& fixture, std::mt19937& random) {
	std::uniform_real_distribution<float> across(40.0f, 1496.0f);
	std::uniform_real_distribution<float> up(40.0f, 472.0f);
	for (;;) {
		const zoxVec3 p(across(random), across(random), up(random));
		if (!InPillar(fixture, p)) {
			return p;
		}
	}
}

// The room's objects and its projectiles, made in the installed level.
void Populate(fixture_s* fixture) {
	std::mt19937 random(77);
	for (int i = 0; i < OBJECTS; ++i) {
		zoxMorvaneObject* object = nullptr;
		if (i % 2 == 0) {
			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			// One in four waits to appear: no missile's target.
			enemy->m_state = i % 8 == 0 ? 0 : zoxMorvaneEnemy::STATE_TARGETABLE;
			object = enemy;
		} else {
			object = new zoxPuppet();
		}
		object->m_vOrigin = RandomPoint(*fixture, random);
		object->m_bAlive = true;
		if (i % 25 == 0) {
			object->m_dwFlags |= zoxActor::FLAG_HIDDEN;
		} else if (i % 37 == 0) {
			object->m_dwShipFlags |= zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B;
		}
		object->UpdateBoundingBox();
		object->SetAndLinkGroup(0);
		fixture->objects.emplace_back(object);
	}
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	const zoxStr name("particles/benchhoming.prt");
	std::uniform_real_distribution<float> turn(-3.14159f, 3.14159f);
	for (int i = 0; i < PROJECTILES; ++i) {
		const bool isMine = i % 2 == 1;
		// Missiles are the bikes' (odd objects), mines anyone's.
		zoxActor* owner = fixture->objects[size_t(2 * (i % (OBJECTS / 2)) + 1)].Get();
		zoxParticle* p = manager.SpawnParticle(name, owner, zoxVec3(), RandomPoint(*fixture, random),
			zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
		if (p == nullptr) {
			fixture->error = "a projectile did not spawn";
			return;
		}
		const float angle = turn(random);
		p->m_direction = zoxVec3(std::sin(angle), std::cos(angle), 0.0f);
		p->m_pSecondaryWeapon = isMine ? &fixture->mine : &fixture->missile;
		(isMine ? fixture->mines : fixture->missiles).emplace_back(p);
	}
}

// The room built once; its objects and projectiles made for each run and
// given back when it ends, so that the particle pool and the game's object
// list are as the run found them for the benchmarks after.
class fixtureRun_s {
public:
	fixtureRun_s() : m_fixture(Room()) {
		m_files.Set("particles/benchhoming.prt", kMissile);
		if (!m_fixture->error.empty()) {
			return;
		}
		zoxMorvaneGame::GetLevel().Reset(&m_fixture->level);
		m_bInstalled = true;
		Populate(m_fixture);
	}
	~fixtureRun_s() {
		if (!m_bInstalled) {
			return;
		}
		for (auto* list : {&m_fixture->missiles, &m_fixture->mines}) {
			for (const zoxRefCountPtr<zoxParticle>& p : *list) {
				p->Remove();
			}
			list->clear();
		}
		// Dropping the references alone leaves them in the game's list.
		for (const auto& object : m_fixture->objects) {
			object->Remove();
		}
		m_fixture->objects.clear();
		zoxGame::cLocal->UpdateGameObjects();
		m_fixture->error.clear();
		zoxMorvaneGame::GetLevel().Release();
	}
	fixtureRun_s(const fixtureRun_s&) = delete;
	fixtureRun_s& operator=(const fixtureRun_s&) = delete;

	fixture_s* operator->() const { return m_fixture; }

private:
	static fixture_s* Room() {
		static fixture_s* room = [] {
			fixture_s* fixture = new fixture_s();
			fixture->error = CollisionLevels::Build(fixture->level, fixture->layout);
			fixture->missile.viewCone = 60;
			fixture->mine.weaponClass = 1;
			return fixture;
		}();
		return room;
	}

	// The projectiles' file, for this run only: the program's own file system
	// comes back for the benchmarks after.
	MemoryPakFiles m_files;
	fixture_s* m_fixture;
	bool m_bInstalled = false;
};

void BM_HomingAndMineSearches(benchmark::State& state) {
	fixtureRun_s fixture;
	if (!fixture->error.empty()) {
		state.SkipWithError(fixture->error.c_str());
		return;
	}
	int64_t found = 0;
	const auto search = [&]() {
		for (const zoxRefCountPtr<zoxParticle>& missile : fixture->missiles) {
			found += missile->FindHomingTarget() != nullptr ? 1 : 0;
		}
		for (const zoxRefCountPtr<zoxParticle>& mine : fixture->mines) {
			mine->m_life = 1000.0f;
			mine->ProcessMine();
			found += mine->m_life < 0.0f ? 1 : 0;
		}
	};
	search();
	zoxParticle::s_searchRayCasts = 0;
	double seconds = 0.0;
	int64_t allocations = 0;
	for (auto _ : state) {
		if (zoxBenchAllocationsBegin() < 0) {
			state.SkipWithError("the allocation counter does not see this program's allocations");
			return;
		}
		const double start = ThreadSeconds();
		search();
		seconds += ThreadSeconds() - start;
		allocations += zoxBenchAllocationsEnd();
	}
	benchmark::DoNotOptimize(found);
	if (allocations != 0) {
		state.SkipWithError("the searches allocated");
		return;
	}
	const double passes = double(state.iterations());
	state.counters["us/tick"] = seconds * 1e6 / passes;
	state.counters["casts/search"] = double(zoxParticle::s_searchRayCasts) / (passes * PROJECTILES);
	state.counters["found/search"] = double(found) / ((passes + 1.0) * PROJECTILES);
	state.counters["allocs/tick"] = double(allocations) / passes;
}

// The floor: each projectile walks the same object list and keeps the
// nearest object, with no test and no ray cast.
void BM_ReferenceBareObjectWalk(benchmark::State& state) {
	fixtureRun_s fixture;
	if (!fixture->error.empty()) {
		state.SkipWithError(fixture->error.c_str());
		return;
	}
	std::vector<zoxVec3> origins;
	for (const zoxRefCountPtr<zoxParticle>& p : fixture->missiles) {
		origins.push_back(p->m_vOrigin);
	}
	for (const zoxRefCountPtr<zoxParticle>& p : fixture->mines) {
		origins.push_back(p->m_vOrigin);
	}
	zoxLinklist<zoxMorvaneObject>& head = fixture->level.Group(0).objects;
	double seconds = 0.0;
	for (auto _ : state) {
		const double start = ThreadSeconds();
		for (const zoxVec3& from : origins) {
			const zoxMorvaneObject* nearest = nullptr;
			float best = 1e30f;
			for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
				const zoxMorvaneObject* object = node->Owner();
				const float distanceSq = (object->m_vOrigin - from).UnitSq();
				if (distanceSq < best) {
					best = distanceSq;
					nearest = object;
				}
			}
			benchmark::DoNotOptimize(nearest);
		}
		seconds += ThreadSeconds() - start;
	}
	state.counters["us/tick"] = seconds * 1e6 / double(state.iterations());
}

}

BENCHMARK(BM_HomingAndMineSearches);
BENCHMARK(BM_ReferenceBareObjectWalk);

} // namespace HomingSearchBench
