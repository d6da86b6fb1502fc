// The developer's pilot (pilottoend) over three rooms in an L the level tool
// builds, played through the play loop: its commands fly the bike by its own
// controls around the corner to the end node, whose area ends the level; it
// shoots an enemy ahead in sight and holds fire at one behind walls; and the
// command's refusals.
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/gameState/zoxMorvanePathRide.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "zoxLevelBuilder.h"
#include "zoxLevelHarness.h"
#include "zoxRoomFixtures.h"

namespace {

// r0 and r1 in a row along x, r2 north of r1 (1 unit = 256): the start in
// r0 faces +x; the nodes lead through both openings, the last standing in
// r2 inside the area that sets LEVEL_END.
const char* const kRooms = "room r0 0 0 0 4 4 2\n"
						   "room r1 4 0 0 8 4 2\n"
						   "room r2 4 4 0 8 8 2\n"
						   "opening r0 r1 y=1.5..2.5 z=0..1.5\n"
						   "opening r1 r2 x=5.5..6.5 z=0..1.5\n";
const char* const kSidecar = "level pilotrooms\ntitle \"Pilot\"\ndesc \"Three rooms in an L.\"\n"
							 "start pos=2,2,1 fwd=1,0,0 up=0,0,1\n"
							 "node n0 pos=2,2,1\n"
							 "node n1 pos=4.6,2,0.75\n"
							 "node n2 pos=6,2,0.75\n"
							 "node n3 pos=6,4.6,0.75\n"
							 "node n4 pos=6,6.5,1\n"
							 "link n0 n1 n2 n3 n4\n"
							 "var LEVEL_END 0\n"
							 "mod done LEVEL_END = 1\n"
							 "area exit sphere pos=6,6.5,1 r=0.5 enter=done\n"
							 "texture floor.png checker size=64 cell=8 color=90,160,90\n"
							 "texture wall.png grid size=64 cell=16 color=170,150,120\n"
							 "texture ceil.png stripes size=64 cell=8 color=120,130,200\n";

// An enemy that stands still where it is put, open to the bikes' aim.
class StandingEnemy : public zoxMorvaneEnemy {
public:
	void Tick() override {}
};

class PilotTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_root = NewTestFolder("zoxpilot");
		app.folder = m_root.string() + "/";
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		developer.Force("1");
		zoxGame::cProfile->Load();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		const levelbuild::roomFixture_s fixture = {"pilotrooms", kRooms, kSidecar};
		levelbuild::diagnostics_s diagnostics;
		const std::filesystem::path sources = std::filesystem::path(harness.Folder()) / "sources" / "pilotrooms";
		ASSERT_TRUE(levelbuild::WriteRoomFixtureSources(fixture, sources.string(), diagnostics)) << diagnostics.Text();
		levelbuild::levelBuildRequest_s request;
		request.obj = (sources / "pilotrooms.obj").string();
		request.sidecar = (sources / "pilotrooms.lvl").string();
		request.out = (std::filesystem::path(harness.Folder()) / "levels" / "pilotrooms").string();
		ASSERT_EQ(levelbuild::BuildLevel(request, diagnostics), 0) << diagnostics.Text();
	}

	void TearDown() override {
		zoxMorvanePathRide::Stop();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		developer.Force("0");
		zoxPlatform::cApp = m_previousApp;
		RemoveTestFolder(m_root);
	}

	// Into the play loop as a new single-player game, past the ticks that
	// only count.
	void Enter() {
		zoxMorvaneGame::StartSinglePlayerLevel("pilotrooms");
		game.Tick();
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_PLAYLOOP) << app.printed;
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		ASSERT_NE(Bike(), nullptr);
		TickPastCountingTicks(game);
	}

	zoxPuppet* Bike() { return game.GetClientPlayer(0)->m_pActor.Get(); }
	zoxPlayerCmd& Command() { return game.GetClientPlayer(0)->m_cmd; }
	void Run(const char* command) { zox::cCommands->Execute(command); }

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	UserFolderApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	ScopedBikeSkins skins;
	RecordingAudioDevice device;

private:
	std::filesystem::path m_root;
	zoxPlatformApp* m_previousApp = nullptr;
};

TEST_F(PilotTest, ThePilotsCommandsFlyTheBikeAroundTheCornerToTheEndWhereTheLevelEnds) {
	Enter();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	ASSERT_NE(level, nullptr);
	Run("pilottoend 0");
	ASSERT_NE(app.printed.find("pilottoend: player 0 flies from node 0 to node 4 from tick "), std::string::npos)
		<< app.printed;
	const zoxVec3 end = level->m_cNodeManager.Node(4).origin;
	bool turned = false;
	int32_t ticks = 0;
	for (; ticks < 1800 && !level->HasLevelEnded(); ++ticks) {
		game.Tick();
		const zoxPuppet* bike = Bike();
		ASSERT_NE(bike, nullptr);
		ASSERT_TRUE(level->InsideBSP(bike->m_vOrigin, static_cast<int>(bike->m_dwGroup))) << "tick " << ticks;
		ASSERT_EQ(bike->m_stateFlags & zoxPuppet::STATE_NOCLIP, 0u) << "the bike flies, it is not carried";
		// The command the bike read this tick is the pilot's.
		turned = turned || Command().m_yaw != 0.0f;
	}
	EXPECT_TRUE(level->HasLevelEnded()) << "after " << ticks << " ticks the bike is at " << Bike()->m_vOrigin.x << " "
										<< Bike()->m_vOrigin.y << " " << Bike()->m_vOrigin.z;
	EXPECT_TRUE(turned);
	// The way over the nodes is about 2200 units, some 155 ticks at the top
	// speed: a pilot that turns the wrong way spins for hundreds more.
	EXPECT_LT(ticks, 400);
	EXPECT_LT(Bike()->m_vOrigin.Distance(end), 0.5f * 256.0f + Bike()->m_fRadius) << "in the end's area";
	EXPECT_EQ(Bike()->m_dwGroup, level->PointInGroup(end)) << "in the last room";
	game.Tick();
	EXPECT_NE(app.printed.find("pilottoend: player 0 reached node 4 in tick "), std::string::npos) << app.printed;
	EXPECT_FALSE(zoxMorvanePathRide::Piloting()) << "the flight is over";
}

TEST_F(PilotTest, AnEnemyAheadInSightDrawsFireAndOneBehindTheWallsDoesNot) {
	const struct {
		const char* what;
		zoxVec3 at;
		bool fired;
	} cases[] = {
		{"ahead in the first room", zoxVec3(900.0f, 540.0f, 280.0f), true},
		{"in the last room, behind the walls", zoxVec3(1536.0f, 1700.0f, 256.0f), false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		Enter();
		zoxRefCountPtr<StandingEnemy> enemy(new StandingEnemy());
		enemy->m_vOrigin = c.at;
		enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
		enemy->SetAndLinkGroup(zoxMorvaneGame::CurrentLevel()->PointInGroup(c.at));
		Run("pilottoend 0");
		ASSERT_TRUE(zoxMorvanePathRide::Piloting());
		bool fired = false;
		for (int32_t tick = 0; tick < 90 && !fired; ++tick) {
			game.Tick();
			fired = Command().ButtonDown(zoxPlayerCmd::ACTION_FIREPRIMARY);
		}
		EXPECT_EQ(fired, c.fired);
		enemy->Remove();
		// Leaving the level deletes the enemy: no reference may outlive it.
		enemy = nullptr;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

TEST_F(PilotTest, TheCommandSaysWhyItCannotFly) {
	const struct {
		const char* what;
		bool inLevel;
		bool developerMode;
		const char* command;
		const char* said;
	} cases[] = {
		{"without developer mode", true, false, "pilottoend 0", "pilottoend needs developer mode"},
		{"without a player", true, true, "pilottoend", "pilottoend <player>"},
		{"a player that is no number", true, true, "pilottoend one", "pilottoend: player one has no bike"},
		{"a player without a bike", true, true, "pilottoend 3", "pilottoend: player 3 has no bike"},
		{"outside a level", false, true, "pilottoend 0", "pilottoend: no level is in play"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		if (c.inLevel) {
			Enter();
		}
		developer.Force(c.developerMode ? "1" : "0");
		app.printed.clear();
		Run(c.command);
		EXPECT_NE(app.printed.find(c.said), std::string::npos) << app.printed;
		EXPECT_FALSE(zoxMorvanePathRide::Piloting());
		developer.Force("1");
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

}
