// The crawler's control tick against the bike's game tick. 16 crawlers walk a
// loop of four linked path nodes in each of the chain of three rooms, held
// off the floor, turning at the corners and bumping into one another; 16
// bikes fly the same rooms holding forward on the stock handling block. The
// two run in turn within each iteration, and the crawlers' fastest pass is
// compared with the bikes' fastest (the goal is 1.5 times, read from the
// report). A warmed-up crawler tick allocates nothing (the bike's own
// benchmark holds the bike to that); a failure is reported as an error.
#include "support/ScopedGameLevel.h"
#include "BenchHelpers.h"
#include "BikeRooms.h"

#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/enemy/zoxMorvaneAIBrain.h"
#include "game/enemy/zoxMorvaneAIBrainCrawl.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace CrawlerTickBench {

namespace {

constexpr int COUNT = 16;
constexpr double MAX_RATIO = 1.5;
constexpr int WARM_PASSES = 64;

struct fixture_s : BikeRooms::rooms_s {
	enemyInfo_s info;
};

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (!fixture) {
		fixture.reset(new fixture_s());
		for (uint32_t g = 0; g < fixture->level.GroupCount(); ++g) {
			fixture->level.Group(g).upVector = zoxVec3(0, 0, 1);
		}
		// The mite's handling.
		enemyInfo_s& info = fixture->info;
		info.brainClass = "zoxMorvaneAIBrainCrawl";
		info.radius = 40.0f;
		info.shield = 20;
		info.maxSpeedMove = 12.0f;
		info.accelerationMove = 0.1f;
		info.deaccelerationMove = 0.1f;
		info.maxSpeedTurn = 2.5f;
		info.accelerationTurn = 0.2f;
		info.deaccelerationTurn = 0.2f;
		info.aiFlags = ENEMY_AI_DONT_STOP_AND_TURN;
		info.aiThinkRange = 100000.0f;
		info.aiThinkTime = 10.0f;
		// A square loop of four nodes in each room, each linked to the next.
		zoxMorvaneNodeManager& nodes = fixture->level.m_cNodeManager;
		nodes.InitGraph(12);
		const float corners[4][2] = {{250, 250}, {774, 250}, {774, 774}, {250, 774}};
		for (uint32_t n = 0; n < 12; ++n) {
			zoxMorvaneNode& node = nodes.Node(n);
			const uint32_t room = n / 4;
			node.group = room;
			node.origin = zoxVec3(1024.0f * static_cast<float>(room) + corners[n % 4][0], corners[n % 4][1], 75.0f);
			node.floorOrigin = node.origin;
			node.networkMask = 1;
			node.links.Add(&nodes.Node(room * 4 + (n + 1) % 4));
			node.groupLink.AddToList(fixture->level.Group(room).nodeList);
		}
		nodes.loaded = true;
	}
	return *fixture;
}


// Sixteen bikes in flight and sixteen crawlers on their loops.
class Rooms {
public:
	explicit Rooms(fixture_s& fixture) : m_player(zoxGame::cLocal->GetPlayer(0)) {
		m_player->m_cmd = zoxPlayerCmd();
		m_player->m_cmd.m_buttons = static_cast<uint16_t>(1u << zoxPlayerCmd::ACTION_FORWARD);
		zoxMorvaneNodeManager& nodes = fixture.level.m_cNodeManager;
		for (int i = 0; i < COUNT; ++i) {
			const uint32_t room = static_cast<uint32_t>(i % 3);
			const float x = 1024.0f * static_cast<float>(room);
			zoxPuppet* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
			bike->m_pOwner = m_player;
			bike->m_pSkin = &fixture.skin;
			bike->m_pBikeMod = &fixture.block;
			bike->m_vOrigin = zoxVec3(x + 300.0f + 30.0f * static_cast<float>(i), 200.0f + 40.0f * static_cast<float>(i),
				150.0f + 10.0f * static_cast<float>(i));
			bike->SetAndLinkGroup(room);
			bike->Rotate(0.4f * static_cast<float>(i), 0.0f, 0.0f);
			bike->m_positionBackup.Reset(bike);
			m_bikes.emplace_back(bike);

			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			enemy->m_pEnemyInfo = &fixture.info;
			enemy->m_levelInfo.index = static_cast<uint32_t>(i);
			enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
			enemy->m_bAlive = true;
			enemy->m_fRadius = fixture.info.radius;
			enemy->m_fShield = 20.0f;
			enemy->m_dwNodeMask = 1;
			// Spread along the loop, some walking into others.
			const uint32_t corner = static_cast<uint32_t>(i / 3) % 4;
			enemy->m_vOrigin = nodes.Node(room * 4 + corner).origin + zoxVec3(0, 0, 50);
			enemy->UpdateBoundingBox();
			enemy->SetAndLinkGroup(room);
			enemy->m_pNearestNode = &nodes.Node(room * 4 + (corner + 1) % 4);
			zoxMorvaneAIBrain* brain = zoxMorvaneAIBrain::CreateOfClass("zoxMorvaneAIBrainCrawl");
			enemy->m_pBrain.Reset(brain);
			brain->SetOwner(enemy);
			brain->Init();
			brain->SetMode("MODE_FollowPath");
			m_crawlers.emplace_back(enemy);
		}
	}
	~Rooms() {
		for (zoxRefCountPtr<zoxPuppet>& bike : m_bikes) {
			bike->m_pOwner = nullptr;
			bike->Remove();
			bike = nullptr;
		}
		for (zoxRefCountPtr<zoxMorvaneEnemy>& enemy : m_crawlers) {
			enemy->Remove();
			enemy = nullptr;
		}
		m_player->m_pActor = nullptr;
		m_player->m_cmd = zoxPlayerCmd();
		zoxGame::cLocal->UpdateGameObjects();
	}
	Rooms(const Rooms&) = delete;
	Rooms& operator=(const Rooms&) = delete;

	void BikePass() {
		for (int i = 0; i < COUNT; ++i) {
			m_player->m_cmd.m_yaw = ((m_tick / 50 + i) % 3 - 1) * 0.01f;
			m_bikes[static_cast<size_t>(i)]->Tick();
		}
		++m_tick;
	}
	void CrawlerPass() {
		for (zoxRefCountPtr<zoxMorvaneEnemy>& enemy : m_crawlers) {
			enemy->m_pBrain->m_fAlertTime = 100000.0f;
			enemy->m_pBrain->ProcessControl();
		}
	}
	// Nodes passed by all the crawlers so far: they must be walking.
	int Passed() const {
		int passed = 0;
		for (const zoxRefCountPtr<zoxMorvaneEnemy>& enemy : m_crawlers) {
			passed += static_cast<const zoxMorvaneAIBrainCrawl*>(enemy->m_pBrain.Get())->m_pPrevNode ? 1 : 0;
		}
		return passed;
	}

private:
	zoxPlayer* m_player;
	std::vector<zoxRefCountPtr<zoxPuppet>> m_bikes;
	std::vector<zoxRefCountPtr<zoxMorvaneEnemy>> m_crawlers;
	int32_t m_tick = 0;
};

void BM_CrawlerTickAgainstBikeTick(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	std::unique_ptr<Rooms> rooms(new Rooms(fixture));
	for (int warm = 0; warm < WARM_PASSES * 4; ++warm) {
		rooms->BikePass();
		rooms->CrawlerPass();
	}
	if (rooms->Passed() == 0) {
		state.SkipWithError("no crawler reached a node");
		return;
	}
	// Each side's fastest pass: what it costs with nothing else in its way.
	double fastestBikes = 1e30;
	double fastestCrawlers = 1e30;
	double crawlerSeconds = 0.0;
	double bikeSeconds = 0.0;
	for (auto _ : state) {
		const double start = ThreadSeconds();
		rooms->BikePass();
		const double between = ThreadSeconds();
		rooms->CrawlerPass();
		const double end = ThreadSeconds();
		bikeSeconds += between - start;
		crawlerSeconds += end - between;
		fastestBikes = std::min(fastestBikes, between - start);
		fastestCrawlers = std::min(fastestCrawlers, end - between);
	}
	// The crawlers alone, for their allocations.
	const int64_t begun = zoxBenchAllocationsBegin();
	for (int pass = 0; pass < WARM_PASSES; ++pass) {
		rooms->CrawlerPass();
	}
	const int64_t allocations = zoxBenchAllocationsEnd();
	rooms.reset();
	if (begun >= 0 && allocations > 0) {
		state.SkipWithError("a crawler tick allocates");
		return;
	}
	const double passes = static_cast<double>(state.iterations());
	const double ratio = FastestRatio(fastestCrawlers, fastestBikes, crawlerSeconds, bikeSeconds);
	if (!(ratio >= 0.0)) {
		state.SkipWithError("the passes were too short to time");
		return;
	}
	state.counters["crawler_ns_per_tick"] = crawlerSeconds * 1e9 / (passes * COUNT);
	state.counters["bike_ns_per_tick"] = bikeSeconds * 1e9 / (passes * COUNT);
	state.counters["x_bike"] = ratio;
	// The goal is read from the report: a speed ratio is never a test's
	// verdict, since a loaded machine moves it.
	state.counters["goal_x"] = MAX_RATIO;
	state.SetItemsProcessed(state.iterations() * COUNT);
}

}

BENCHMARK(BM_CrawlerTickAgainstBikeTick)->MinTime(0.3);

} // namespace CrawlerTickBench
