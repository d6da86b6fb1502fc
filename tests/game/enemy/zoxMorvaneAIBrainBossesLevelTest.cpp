// The two bosses in their fixture level (tests/game/enemy/bosses, built and
// packed on its own by the level tool), entered as the game enters a level:
// the pack's definitions, the change-level state, the play loop and the
// rider's own bike. The pop-up boss's keep holds its three places (the
// first of the three fights, the others lend their places); the lunging
// boss stands in the hangar beside it. The bike keeps still where a test
// puts it, in god mode so the bosses' fire cannot end the ride.
#include "game/enemy/zoxMorvaneAIBrainBosses.h"

#include "core/zoxPakFileLocal.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxRand.h"
#include "renderer/zoxRenderResource.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t POP_UP_BOSS = 9;
constexpr int32_t LUNGING_BOSS = 10;
constexpr const char* LEVEL = "levels/bosses/bosses";
constexpr uint64_t PLACE_DRAWS_SEED = 0x5eed;

class BossesInTheirLevel : public ::testing::Test {
protected:
	void SetUp() override {
		m_root = NewTestFolder("zoxbosses");
		app.folder = m_root.string() + "/";
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		const fs::path pack(ZOX_PACK_FILE);
		m_folder = pack.parent_path().string();
		m_arguments = {"morvaneth", "-basepath", m_folder.c_str()};
		app.m_iArgc = 3;
		app.m_ppArgv = m_arguments.data();
		m_previousFiles = zox::cPakFiles;
		zox::cPakFiles = &files;
		files.Init();
		files.LoadZipFile(pack.filename().string().c_str(), true);
		// The fixture level over the shipped data.
		files.LoadZipFile(ZOX_BOSSES_PACK_FILE, false);
		m_savedEnemies = g_cEnemyInfos.m_enemies;
		g_cEnemyInfos.OnGameStart();
		g_cAnimSeqs.OnGameStart();
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		g_cPickupInfo.OnGameStart();
		g_cBikeMods.OnGameStart();
		g_cSkins.OnGameStart();
		zoxSaveManagerLocal::Get().InitSaveFolder();
		m_savedSeed = zoxRand::seed;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		g_cSkins.Clear();
		g_cBikeMods.Clear();
		g_cPickupInfo.Clear();
		g_cSecondaryWeaponInfo.Clear();
		g_cPrimWeaponInfo.Clear();
		g_cAnimSeqs.Clear();
		g_cEnemyInfos.m_enemies = m_savedEnemies;
		files.Shutdown();
		zox::cPakFiles = m_previousFiles;
		zoxPlatform::cApp = m_previousApp;
		RemoveTestFolder(m_root);
		zoxRand::seed = m_savedSeed;
	}

	// Without a device nothing reads the models, and an enemy whose model
	// never reads leaves at its first tick: read them as the renderer would.
	static void ReadModels() {
		zoxRenderResource::ForEach([](zoxRenderResource& resource) {
			auto* model = dynamic_cast<zoxMorvaneMXRenderResource*>(&resource);
			if (model && model->IsInitialised() && !model->m_bLoaded) {
				model->OnRHIInit();
			}
		});
	}

	// The change-level state loads the level and the play loop starts: the
	// next tick updates the level and its enemies.
	void EnterLevel() {
		zoxGame::Session().pendingLevel = LEVEL;
		game.SetPendingGameState(GAMESTATE_CHANGELEVEL);
		game.Tick();
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << app.printed;
		ASSERT_TRUE(zoxMorvaneGame::GetLevel().IsValid());
		ReadModels();
		TickPastCountingTicks(game);
		ASSERT_NE(Bike(), nullptr) << "the rider's bike is in the level";
		Bike()->m_stateFlags |= zoxPuppet::STATE_GOD;
		// Each state seeds the draws from the clock: one seed from here on,
		// so the places the boss draws are the same on every run.
		zoxRand::seed = PLACE_DRAWS_SEED;
	}

	zoxPuppet* Bike() {
		zoxPlayer* player = game.GetClientPlayer(0);
		return player ? player->m_pActor.Get() : nullptr;
	}
	// The bike stands still at spot for the next tick.
	void Hold(const zoxVec3& spot) {
		zoxPuppet* bike = Bike();
		ASSERT_NE(bike, nullptr);
		const zoxMorvaneLevel& level = *zoxMorvaneGame::GetLevel();
		bike->m_vOrigin = spot;
		bike->m_vVelocity = zoxVec3();
		bike->m_vAxisSpeeds = zoxVec3();
		bike->m_vMovement = zoxVec3();
		bike->UpdateBoundingBox();
		bike->SetAndLinkGroup(level.PointInGroup(spot));
	}

	// The level's enemies of a kind, in the order of the level's file.
	std::vector<zoxMorvaneEnemy*> Enemies(int32_t type) {
		std::vector<zoxMorvaneEnemy*> enemies;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object->InstanceOf(&zoxMorvaneEnemy::info) && !object->RemoveRequested() &&
				static_cast<zoxMorvaneEnemy*>(object)->m_levelInfo.type == static_cast<uint32_t>(type)) {
				enemies.push_back(static_cast<zoxMorvaneEnemy*>(object));
			}
		}
		std::sort(enemies.begin(), enemies.end(),
			[](const zoxMorvaneEnemy* a, const zoxMorvaneEnemy* b) { return a->m_levelInfo.index < b->m_levelInfo.index; });
		return enemies;
	}
	static zoxMorvaneAIBrainVorerede& PopUp(zoxMorvaneEnemy* enemy) {
		return *static_cast<zoxMorvaneAIBrainVorerede*>(enemy->m_pBrain.Get());
	}
	static zoxMorvaneAIBrainZaderezazi& Lunger(zoxMorvaneEnemy* enemy) {
		return *static_cast<zoxMorvaneAIBrainZaderezazi*>(enemy->m_pBrain.Get());
	}

	// The index of the place within a unit of position; -1 for none.
	static int32_t PlaceAt(const std::vector<zoxVec3>& places, const zoxVec3& position) {
		for (size_t i = 0; i < places.size(); ++i) {
			if ((places[i] - position).Unit() < 1.0f) {
				return static_cast<int32_t>(i);
			}
		}
		return -1;
	}

	// A spot beside the place, within reach of a boss emerging there.
	static zoxVec3 Beside(const zoxVec3& place) { return place + zoxVec3(180.0f, 0.0f, -100.0f); }

	struct emergence_s {
		int32_t place;
		zoxVec3 bike;
	};
	// Ticks the game, the bike held beside the place nearby(cycle), until the
	// boss has emerged cycles times (or the ticks run out); each emergence
	// with the bike's spot. The modes the boss went through go to modesSeen.
	std::vector<emergence_s> Emergences(zoxMorvaneEnemy* boss, const std::vector<zoxVec3>& places, int32_t cycles,
		const std::function<int32_t(int32_t)>& nearby) {
		std::vector<emergence_s> seen;
		std::string previous = PopUp(boss).CurrentModeName();
		for (int32_t tick = 0; tick < cycles * 1000 && static_cast<int32_t>(seen.size()) < cycles; ++tick) {
			const zoxVec3 spot = Beside(places[static_cast<size_t>(nearby(static_cast<int32_t>(seen.size())))]);
			Hold(spot);
			game.Tick();
			const std::string mode = PopUp(boss).CurrentModeName();
			modesSeen.insert(mode);
			if (previous == "MODE_Idle" && mode == "MODE_MoveDown") {
				seen.push_back({PlaceAt(places, boss->m_vOrigin), spot});
			}
			previous = mode;
		}
		return seen;
	}

	// Each emergence is at one of the places, and never within 225 units of
	// the bike while another place is farther.
	static void ExpectEmergedWell(const std::vector<emergence_s>& seen, const std::vector<zoxVec3>& places) {
		const float nearest = zoxMorvaneAIBrainVorerede::NEAREST_PLACE;
		for (size_t i = 0; i < seen.size(); ++i) {
			ASSERT_GE(seen[i].place, 0) << "emergence " << i << " is at none of the places";
			const float distance = (places[static_cast<size_t>(seen[i].place)] - seen[i].bike).Unit();
			if (distance < nearest) {
				for (size_t other = 0; other < places.size(); ++other) {
					EXPECT_LT((places[other] - seen[i].bike).Unit(), nearest)
						<< "emergence " << i << " at place " << seen[i].place << ", " << distance
						<< " from the bike, while place " << other << " is farther";
				}
			}
		}
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	std::set<std::string> modesSeen;
	UserFolderApp app;
	zoxPakFileLocal files;
	ScopedFakeNetwork network;
	ScopedLevelChunkHooks hooks;

private:
	fs::path m_root;
	zoxPlatformApp* m_previousApp = nullptr;
	std::string m_folder;
	std::vector<const char*> m_arguments;
	zoxPakFile* m_previousFiles = nullptr;
	zoxTMap<enemyInfo_s, int32_t> m_savedEnemies;
	decltype(zoxRand::seed) m_savedSeed = 0;
};

// Over twenty cycles, the bike beside the first place for ten and beside the
// second for ten, the boss emerges only at its three places, never beside
// the bike, and at every place the bike leaves it.
TEST_F(BossesInTheirLevel, ThePopUpBossEmergesOnlyAtItsPlacesAndAwayFromTheBike) {
	EnterLevel();
	const std::vector<zoxMorvaneEnemy*> towers = Enemies(POP_UP_BOSS);
	ASSERT_EQ(towers.size(), 3u) << app.printed;
	std::vector<zoxVec3> places;
	for (zoxMorvaneEnemy* tower : towers) {
		places.push_back(tower->m_levelInfo.position);
	}
	zoxMorvaneEnemy* boss = towers[0];
	EXPECT_EQ(boss->m_state, zoxMorvaneEnemy::STATE_ACTIVE) << "the first of the level's file fights";
	for (size_t i = 1; i < towers.size(); ++i) {
		EXPECT_EQ(towers[i]->m_state, zoxMorvaneEnemy::STATE_WAITING) << "tower " << i << " only lends its place";
		EXPECT_NE(towers[i]->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u) << "tower " << i;
	}
	zoxVec3 gathered[4];
	ASSERT_EQ(PopUp(boss).Places(gathered, 4), 3u);
	for (size_t i = 0; i < places.size(); ++i) {
		EXPECT_EQ(gathered[i], places[i]) << "place " << i << " in the level's order";
	}

	const std::vector<emergence_s> seen = Emergences(boss, places, 20, [](int32_t cycle) { return cycle < 10 ? 0 : 1; });
	ASSERT_EQ(seen.size(), 20u) << "emerged " << seen.size() << " times; now " << PopUp(boss).CurrentModeName()
								<< "\n" << app.printed;
	ExpectEmergedWell(seen, places);
	// The bike in sight, it went through its whole attack at least once.
	for (const char* mode : {"MODE_Scan", "MODE_Fire", "MODE_Sweep", "MODE_MoveUp"}) {
		EXPECT_EQ(modesSeen.count(mode), 1u) << mode;
	}
	std::vector<int32_t> used[2];
	for (size_t i = 0; i < seen.size(); ++i) {
		used[i < 10 ? 0 : 1].push_back(seen[i].place);
	}
	for (int32_t half = 0; half < 2; ++half) {
		for (int32_t place = 0; place < 3; ++place) {
			const bool emerged = std::count(used[half].begin(), used[half].end(), place) > 0;
			EXPECT_EQ(emerged, place != half) << "place " << place << " with the bike beside place " << half;
		}
	}
	EXPECT_EQ(boss->m_state, zoxMorvaneEnemy::STATE_ACTIVE);
	EXPECT_FALSE(boss->RemoveRequested());
}

// A quick save made while the boss fires, loaded back through the load-game
// state: the fighting boss resumes where it was, its partners stay dormant
// at their places, the places are the same three, and it goes on emerging
// only there. The lunging boss keeps its home.
TEST_F(BossesInTheirLevel, ThePopUpBossSurvivesAQuickSaveAndQuickLoad) {
	EnterLevel();
	std::vector<zoxMorvaneEnemy*> towers = Enemies(POP_UP_BOSS);
	ASSERT_EQ(towers.size(), 3u) << app.printed;
	std::vector<zoxVec3> places;
	for (zoxMorvaneEnemy* tower : towers) {
		places.push_back(tower->m_levelInfo.position);
	}
	// Beside the third place, until the boss winds up to fire at the bike.
	const zoxVec3 spot = Beside(places[2]);
	for (int32_t tick = 0; tick < 3000 && std::string(PopUp(towers[0]).CurrentModeName()) != "MODE_Fire"; ++tick) {
		Hold(spot);
		game.Tick();
	}
	ASSERT_STREQ(PopUp(towers[0]).CurrentModeName(), "MODE_Fire") << app.printed;
	const zoxVec3 firingAt = towers[0]->m_vOrigin;
	const float windUpLeft = PopUp(towers[0]).m_fModeTime;
	const std::vector<zoxMorvaneEnemy*> rams = Enemies(LUNGING_BOSS);
	ASSERT_EQ(rams.size(), 1u);
	const zoxVec3 home = Lunger(rams[0]).m_vHome;

	ASSERT_TRUE(zoxSaveManagerLocal::Get().QuickSave()) << app.printed;
	zoxSaveManagerLocal::Get().QuickLoad();
	bool loading = false;
	for (int32_t tick = 0; tick < 20 && !(loading && game.GetCurrentGameState() == GAMESTATE_PLAYLOOP); ++tick) {
		game.Tick();
		loading |= game.GetCurrentGameState() == GAMESTATE_LOADGAME || app.printed.find("Loaded the saved game") !=
			std::string::npos;
	}
	ASSERT_TRUE(loading) << app.printed;
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << app.printed;
	ReadModels();
	ASSERT_NE(Bike(), nullptr);
	Bike()->m_stateFlags |= zoxPuppet::STATE_GOD;

	towers = Enemies(POP_UP_BOSS);
	ASSERT_EQ(towers.size(), 3u) << app.printed;
	zoxMorvaneEnemy* boss = towers[0];
	EXPECT_STREQ(PopUp(boss).CurrentModeName(), "MODE_Fire");
	EXPECT_EQ(boss->m_vOrigin, firingAt);
	EXPECT_EQ(PopUp(boss).m_fModeTime, windUpLeft);
	EXPECT_EQ(boss->m_state, zoxMorvaneEnemy::STATE_ACTIVE);
	for (size_t i = 1; i < towers.size(); ++i) {
		EXPECT_EQ(towers[i]->m_state, zoxMorvaneEnemy::STATE_WAITING) << "tower " << i;
		EXPECT_EQ(towers[i]->m_vOrigin, places[i]) << "tower " << i;
	}
	zoxVec3 gathered[4];
	ASSERT_EQ(PopUp(boss).Places(gathered, 4), 3u);
	for (size_t i = 0; i < places.size(); ++i) {
		EXPECT_EQ(gathered[i], places[i]) << "place " << i;
	}
	ASSERT_EQ(Enemies(LUNGING_BOSS).size(), 1u);
	EXPECT_EQ(Lunger(Enemies(LUNGING_BOSS)[0]).m_vHome, home);

	const std::vector<emergence_s> seen = Emergences(boss, places, 4, [](int32_t) { return 2; });
	ASSERT_EQ(seen.size(), 4u) << PopUp(boss).CurrentModeName() << "\n" << app.printed;
	ExpectEmergedWell(seen, places);
	for (const emergence_s& emergence : seen) {
		EXPECT_NE(emergence.place, 2) << "the bike is beside the third place";
	}
}

// Once it sees the bike down the hangar, the lunging boss advances, stops to
// shoot, backs off, pauses at home and advances again: 16 + 15 + 16 + 5
// seconds, about 2,637 ticks, each step in its turn.
TEST_F(BossesInTheirLevel, TheLungingBossCompletesItsCycle) {
	EnterLevel();
	const std::vector<zoxMorvaneEnemy*> rams = Enemies(LUNGING_BOSS);
	ASSERT_EQ(rams.size(), 1u) << app.printed;
	zoxMorvaneEnemy* ram = rams[0];
	zoxMorvaneAIBrainZaderezazi& brain = Lunger(ram);
	const zoxVec3 home = brain.m_vHome;
	EXPECT_EQ(home, ram->m_levelInfo.position);
	const zoxVec3 facing = ram->Forward();
	// Far down the hangar ahead of it, past its longest lunge.
	const zoxVec3 spot = home + facing * 3600.0f + zoxVec3(0.0f, 0.0f, -200.0f);

	const char* const steps[] = {"MODE_MoveForward", "MODE_StopForward", "MODE_MoveBackward", "MODE_StopBackward",
		"MODE_MoveForward"};
	std::vector<int32_t> began;
	float farthest = 0.0f;
	std::string previous = brain.CurrentModeName();
	for (int32_t tick = 0; tick < 8000 && began.size() < std::size(steps); ++tick) {
		Hold(spot);
		game.Tick();
		const std::string mode = brain.CurrentModeName();
		if (mode != previous) {
			ASSERT_FALSE(began.empty() && mode != steps[0]) << "from " << previous << " to " << mode;
			if (!began.empty() || mode == steps[0]) {
				ASSERT_EQ(mode, steps[began.size()]) << "after " << previous;
				began.push_back(tick);
				if (began.size() == std::size(steps)) {
					EXPECT_EQ(ram->m_vOrigin, home) << "back home when it starts again";
				}
			}
		}
		if (!began.empty()) {
			farthest = std::max(farthest, (ram->m_vOrigin - home).Dot(facing));
		}
		previous = mode;
	}
	ASSERT_EQ(began.size(), std::size(steps)) << "now " << brain.CurrentModeName() << "\n" << app.printed;
	// Each step counts its whole ticks down and gives way on the next one;
	// the retreat ends once its moving sequence has played out.
	const animSeqSet_t* sequences = zoxMorvaneGame::GetAnimSeqs(ram->EnemyInfo()->animSeqDefinition.c_str());
	ASSERT_NE(sequences, nullptr);
	ASSERT_GE(sequences->Length(), 3u);
	const float moving = (*sequences)[1].endTime - (*sequences)[1].startTime;
	const float cycle = zoxMorvaneAIBrainZaderezazi::LUNGE_TICKS * 2.0f + zoxMorvaneAIBrainZaderezazi::SHOOT_TICKS +
		zoxMorvaneAIBrainZaderezazi::PAUSE_TICKS;
	const int32_t took = began.back() - began.front();
	EXPECT_GE(static_cast<float>(took), cycle) << took << " ticks";
	EXPECT_LE(static_cast<float>(took), cycle + 4.0f + moving + 1.0f) << took << " ticks";
	EXPECT_GT(farthest, 1000.0f) << "it lunged along its facing";
	EXPECT_FALSE(ram->RemoveRequested());
}

} // namespace
