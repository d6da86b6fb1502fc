// The automap: which groups it shows, its command and the games it serves,
// the camera's zoom, pan and look, and the play loop standing still under it.
#include "game/hud/zoxMorvaneAutomap.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxInputAction.h"
#include "game/framework/zoxGameSession.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/hud/zoxHud.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/LevelLayout.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

extern zoxCvar g_desiredlocalplayers;

// Counts its ticks: the world's objects run or stand still.
class AutomapTickCounter : public zoxGameObject {
	ZOX_DECLARE_CLASS(AutomapTickCounter)

public:
	void Tick() override { ticks += 1; }
	int32_t ticks = 0;
};
ZOX_IMPLEMENT_CLASS(AutomapTickCounter, zoxGameObject)

namespace {

// Which groups show ---------------------------------------------------------------------------

TEST(AutomapGroups, ANeverVisitedGroupShowsOnlyWhenLinkedToTheBikesGroupOrAVisitedOne) {
	// Four groups in a row; 1 links to 0, 2 links to 3, 3 links to nothing.
	zoxMorvaneLevel level;
	LevelLayout::BuildRow(level, 4);
	level.Group(1).connectedGroups.Init(1);
	level.Group(1).connectedGroups[0] = 0;
	level.Group(2).connectedGroups.Init(1);
	level.Group(2).connectedGroups[0] = 3;
	struct row_s {
		const char* name;
		uint32_t bikeGroup;
		int visited;
		bool reveal;
		bool shown[4];
	} rows[] = {
		{"nothing visited, bike in 0", 0, -1, false, {false, true, false, false}},
		{"bike in 3", 3, -1, false, {false, false, true, false}},
		{"3 visited, bike in 0", 0, 3, false, {false, true, true, true}},
		{"0 visited, bike in 2", 2, 0, false, {true, true, false, false}},
		{"the pickup or the cheat reveals all", 0, -1, true, {true, true, true, true}},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		for (uint32_t g = 0; g < 4; ++g) {
			level.Group(g).visited = static_cast<int>(g) == row.visited;
		}
		for (uint32_t g = 0; g < 4; ++g) {
			EXPECT_EQ(zoxMorvaneAutomapLocal::GroupIsShown(level, g, row.bikeGroup, row.reveal), row.shown[g])
				<< "group " << g;
		}
	}
	EXPECT_FALSE(zoxMorvaneAutomapLocal::GroupIsShown(level, 9, 0, true)) << "a group the level lacks";
}

// A level in play ------------------------------------------------------------------------------

class AutomapInPlay : public ::testing::Test {
protected:
	void SetUp() override {
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		if (!zox::cActions->ActionExists("forward")) {
			for (int32_t action = 0; action < zoxMorvaneGameInit::ACTION_COUNT; ++action) {
				zox::cActions->AddAction(static_cast<unsigned char>(action), zoxMorvaneGameInit::actionNames[action]);
			}
		}
		skins.emplace();
		ASSERT_TRUE(levels.WriteTwoRoomLevel("alpha"));
		g_desiredlocalplayers.Force("1");
		game.SetGameMode(0);
		game.SetCheatFlags(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		ReleaseAll();
		for (zoxPlayerCmd& cmd : zoxGame::Session().commands) {
			cmd.m_mouseX = 0;
			cmd.m_mouseY = 0;
		}
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		EXPECT_FALSE(g_cAutomap.m_bOpen) << "leaving the play loop closes the map";
		// The HUD the level left parked goes with it.
		zoxGame::cHud->Reset();
		g_desiredlocalplayers.Force("1");
		game.SetCheatFlags(0);
		// Later tests start from the map's first values.
		g_cAutomap.m_distance = 1024.0f;
		g_cAutomap.m_maxDistance = 8192.0f;
		g_cAutomap.m_yaw = 0.0f;
		g_cAutomap.m_pitch = 0.0f;
		g_cAutomap.m_yawTarget = 0.0f;
		g_cAutomap.m_pitchTarget = 0.0f;
		g_cAutomap.m_yawSign = 1.0f;
		g_cAutomap.m_zoomRate = 0.0f;
		g_cAutomap.m_yawRate = 0.0f;
		g_cAutomap.m_pitchRate = 0.0f;
	}

	// In play: past the play loop's counting ticks, the next tick updates.
	zoxPuppet* EnterLevel() {
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		game.Tick();
		game.Tick();
		TickPastCountingTicks(game);
		return game.GetPlayer(0)->m_pActor.Get();
	}

	// Holds or lets go of an action of local player 0, as a bound key does.
	static constexpr int32_t KEY_SLOTS[] = {120, 121, 122, 123, 124, 125};
	void Hold(const char* action, bool held) {
		const int32_t slot = KEY_SLOTS[zox::cActions->FindAction(action) % 6];
		if (zox::cActions->BindingCount(slot) == 0) {
			zox::cActions->BindCommand(slot, action);
		}
		zox::cActions->ExecuteCommand(slot, !held, held ? 0 : 1, 0);
	}
	void ReleaseAll() {
		for (const char* action : {"forward", "backward", "strafeleft", "straferight"}) {
			if (zox::cActions->ActionExists(action)) {
				Hold(action, false);
			}
		}
		for (int32_t slot : KEY_SLOTS) {
			zox::cActions->UnBindCommand(slot, "forward");
			zox::cActions->UnBindCommand(slot, "backward");
			zox::cActions->UnBindCommand(slot, "strafeleft");
			zox::cActions->UnBindCommand(slot, "straferight");
		}
	}

	void Run(const char* line) { zox::cCommands->Execute(line, 0); }

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness levels;
	ScopedFakeNetwork network;
	std::optional<ScopedBikeSkins> skins;
};

TEST_F(AutomapInPlay, TheCommandOpensAndClosesTheMapOnlyForOneLocalPlayerInSinglePlayer) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	EXPECT_EQ(zoxMorvaneGame::Automap(), static_cast<zoxMorvaneAutomap*>(&g_cAutomap));
	Run("automap");
	EXPECT_TRUE(g_cAutomap.m_bOpen);
	EXPECT_EQ(g_cAutomap.m_origin, bike->m_vOrigin) << "centred on the bike";
	Run("automap");
	EXPECT_FALSE(g_cAutomap.m_bOpen);

	// A multiplayer rule set: the command does nothing.
	game.SetGameMode(1);
	Run("automap");
	EXPECT_FALSE(g_cAutomap.m_bOpen);
	game.SetGameMode(0);

	// A dying bike: the command only closes.
	bike->m_deathState = 1;
	Run("automap");
	EXPECT_FALSE(g_cAutomap.m_bOpen);
	g_cAutomap.Toggle(true);
	Run("automap");
	EXPECT_FALSE(g_cAutomap.m_bOpen);
	// And the tick closes a map left open.
	g_cAutomap.Toggle(true);
	game.Tick();
	EXPECT_FALSE(g_cAutomap.m_bOpen);
	bike->m_deathState = 0;
}

TEST_F(AutomapInPlay, WithTwoLocalPlayersTheCommandDoesNothing) {
	ASSERT_NE(EnterLevel(), nullptr);
	// A second local player joins with a bike of its own.
	game.SetLocalPlayerActive(1, true);
	zoxPuppet* second = static_cast<zoxPuppet*>(zoxPuppet::Create());
	second->SetOwner(game.GetClientPlayerID(1));
	second->Spawn();
	ASSERT_EQ(game.GetNumActiveLocalClients(), 2);
	Run("automap");
	EXPECT_FALSE(g_cAutomap.m_bOpen);
	game.SetLocalPlayerActive(1, false);
}

TEST_F(AutomapInPlay, ReopeningKeepsAnglesAndDistanceAndRecentresOnTheBike) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	Run("automap");
	g_cAutomap.m_yawTarget = 1.0f;
	g_cAutomap.m_pitchTarget = -0.5f;
	Hold("forward", true);
	game.Tick();
	Hold("forward", false);
	EXPECT_EQ(g_cAutomap.m_distance, 1024.0f - 50.0f);
	Run("automap");
	bike->m_vOrigin = bike->m_vOrigin + zoxVec3(10.0f, 20.0f, 0.0f);
	g_cAutomap.m_origin = zoxVec3(999.0f, 0.0f, 0.0f);
	Run("automap");
	ASSERT_TRUE(g_cAutomap.m_bOpen);
	EXPECT_EQ(g_cAutomap.m_origin, bike->m_vOrigin);
	EXPECT_EQ(static_cast<float>(g_cAutomap.m_yaw), 1.0f);
	EXPECT_EQ(static_cast<float>(g_cAutomap.m_pitch), -0.5f);
	EXPECT_EQ(g_cAutomap.m_distance, 974.0f);
}

TEST_F(AutomapInPlay, ZoomStopsAt100AndBackwardAtHalfTheFarDistance) {
	ASSERT_NE(EnterLevel(), nullptr);
	Run("automap");
	struct row_s {
		const char* name;
		const char* action;
		float zoomRate;
		float start;
		int ticks;
		float expected;
	} rows[] = {
		{"forward stops at 100", "forward", 0.0f, 300.0f, 10, 100.0f},
		{"backward stops at half the far distance", "backward", 0.0f, 3900.0f, 10, 4096.0f},
		{"backward pulls a larger distance back", "backward", 0.0f, 6000.0f, 1, 4096.0f},
		{"the stick zooms in no nearer than 100", nullptr, 80.0f, 200.0f, 3, 100.0f},
		{"the stick zooms out without a limit", nullptr, -1000.0f, 4000.0f, 3, 7000.0f},
		{"inside the dead zone the stick does nothing", nullptr, 0.000005f, 500.0f, 3, 500.0f},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		g_cAutomap.m_maxDistance = 8192.0f;
		g_cAutomap.m_distance = row.start;
		g_cAutomap.m_zoomRate = row.zoomRate;
		if (row.action) {
			Hold(row.action, true);
		}
		for (int t = 0; t < row.ticks; ++t) {
			game.Tick();
		}
		if (row.action) {
			Hold(row.action, false);
		}
		g_cAutomap.m_zoomRate = 0.0f;
		EXPECT_FLOAT_EQ(g_cAutomap.m_distance, row.expected);
	}
}

TEST_F(AutomapInPlay, PanningStaysInsideTheFarSphereAndTurnsOverWhenUpsideDown) {
	ASSERT_NE(EnterLevel(), nullptr);
	Run("automap");
	struct row_s {
		const char* name;
		float pitch;
		float expectedX;
	} rows[] = {
		{"upright: strafing right moves the centre right", 0.0f, 50.0f},
		// The view turns over too (its up is -z): the reversed step keeps
		// the centre moving to the screen's right.
		{"past straight down: the step is reversed", 2.0f, 50.0f},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		g_cAutomap.m_origin = zoxVec3();
		g_cAutomap.m_yawTarget = 0.0f;
		g_cAutomap.m_pitchTarget = row.pitch;
		Hold("straferight", true);
		game.Tick();
		Hold("straferight", false);
		EXPECT_NEAR(g_cAutomap.m_origin.x, row.expectedX, 1e-3f);
	}
	g_cAutomap.m_pitchTarget = 0.0f;
	g_cAutomap.m_maxDistance = 60.0f;
	g_cAutomap.m_origin = zoxVec3(40.0f, 0.0f, 0.0f);
	Hold("straferight", true);
	game.Tick();
	Hold("straferight", false);
	EXPECT_NEAR(std::sqrt(g_cAutomap.m_origin.Dot(g_cAutomap.m_origin)), 60.0f, 0.1f) << "clamped to the far sphere";
}

TEST_F(AutomapInPlay, TheMouseTurnsTheTargetsAndTheStickSetsTheRates) {
	ASSERT_NE(EnterLevel(), nullptr);
	inputEvent_s key;
	key.type = inputEvent_s::KEY_UP;
	key.data1 = 'a';
	EXPECT_FALSE(zoxMorvaneGame::Automap()->ProcessInput(&key)) << "closed: nothing is taken";
	Run("automap");
	EXPECT_FALSE(zoxMorvaneGame::Automap()->ProcessInput(&key)) << "a key without mouse motion";
	zoxGame::Session().commands[0].m_mouseX = 100;
	zoxGame::Session().commands[0].m_mouseY = -40;
	EXPECT_TRUE(zoxMorvaneGame::Automap()->ProcessInput(&key)) << "any event while the mouse moved";
	EXPECT_FLOAT_EQ(g_cAutomap.m_yawTarget, 0.5f);
	EXPECT_FLOAT_EQ(g_cAutomap.m_pitchTarget, -0.2f);
	zoxGame::Session().commands[0].m_mouseX = 0;
	zoxGame::Session().commands[0].m_mouseY = 0;

	inputEvent_s stick;
	stick.type = inputEvent_s::STICK_AXES;
	stick.slot = 0;
	stick.data1 = 262144;
	stick.data2 = -262144;
	stick.data3 = 1024;
	EXPECT_TRUE(zoxMorvaneGame::Automap()->ProcessInput(&stick));
	EXPECT_FLOAT_EQ(g_cAutomap.m_pitchRate, 0.5f) << "times cl_joylooksensitivity_y";
	EXPECT_FLOAT_EQ(g_cAutomap.m_yawRate, -0.5f);
	EXPECT_FLOAT_EQ(g_cAutomap.m_zoomRate, 1.0f) << "times cl_joymovesensitivity";
}

TEST_F(AutomapInPlay, UpsideDownTheMouseTurnsTheOtherWayOnceTheYawHasSettled) {
	ASSERT_NE(EnterLevel(), nullptr);
	Run("automap");
	g_cAutomap.m_yawInterp.Reset();
	struct row_s {
		const char* name;
		float pitchTarget;
		int mouseX;
		bool settle;
		float yawSign;
		float yawTarget;
	} rows[] = {
		{"pitched past straight down, yaw settled: reversed", 2.0f, 0, false, -1.0f, 0.0f},
		{"the mouse then turns the other way", 2.0f, 100, false, -1.0f, -0.5f},
		{"upright again while the yaw still moves: the sign stays", 0.0f, 0, false, -1.0f, -0.5f},
		{"once the shown yaw has caught up: upright again", 0.0f, 0, true, 1.0f, -0.5f},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		g_cAutomap.m_pitchTarget = row.pitchTarget;
		zoxGame::Session().commands[0].m_mouseX = row.mouseX;
		inputEvent_s motion;
		motion.type = inputEvent_s::MOUSE_MOTION;
		zoxMorvaneGame::Automap()->ProcessInput(&motion);
		zoxGame::Session().commands[0].m_mouseX = 0;
		if (row.settle) {
			// What the display blend reaches between ticks.
			g_cAutomap.m_yawInterp.Reset();
		}
		game.Tick();
		EXPECT_EQ(g_cAutomap.m_yawSign, row.yawSign);
		EXPECT_FLOAT_EQ(g_cAutomap.m_yawTarget, row.yawTarget);
	}
}

TEST_F(AutomapInPlay, WhileOpenTheWorldStandsStillAndTheFarPlaneFollowsWhatIsShown) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	ASSERT_EQ(level->GroupCount(), 2u);
	// The level's objects stand still while the map is open; the level
	// takes them away when it goes.
	AutomapTickCounter* counter = new AutomapTickCounter();
	game.Tick();
	ASSERT_EQ(counter->ticks, 1);
	Run("automap");
	for (int t = 0; t < 5; ++t) {
		game.Tick();
	}
	EXPECT_EQ(counter->ticks, 1) << "no object ticks under the map";
	Run("automap");
	game.Tick();
	EXPECT_EQ(counter->ticks, 2) << "closed, the world runs again";
	Run("automap");

	// Only the bike's room: the far plane spans it; revealed, both rooms.
	for (uint32_t g = 0; g < 2; ++g) {
		level->Group(g).visited = g == bike->m_dwGroup;
		level->Group(g).connectedGroups.Init(0);
	}
	const auto far = [&] {
		g_cAutomap.Draw();
		return g_cAutomap.m_maxDistance;
	};
	const auto radius = [&](const zoxBound& box) {
		zoxBound scaled(box.m_vMin * 0.25f, box.m_vMax * 0.25f);
		return scaled.Radius() * 4.0f;
	};
	zoxBound both = level->Group(0).bounds;
	both.AddPoint(level->Group(1).bounds.m_vMin);
	both.AddPoint(level->Group(1).bounds.m_vMax);
	EXPECT_FLOAT_EQ(far(), radius(level->Group(bike->m_dwGroup).bounds)) << "the bike's group alone";
	bike->m_stateFlags |= zoxPuppet::STATE_AUTOMAP;
	EXPECT_FLOAT_EQ(far(), radius(both)) << "the pickup reveals all";
	bike->m_stateFlags &= ~zoxPuppet::STATE_AUTOMAP;
	game.SetCheatFlags(zoxMorvaneAutomapLocal::CHEAT_ALLMAP);
	EXPECT_FLOAT_EQ(far(), radius(both)) << "so does the cheat";
}

}

namespace {

// The hint names the keys bound at the opening, so a player who moved the
// flight keys reads their own; an action without a key shows a question mark.
TEST_F(AutomapInPlay, TheHintNamesTheFlightKeysBoundWhenTheMapOpens) {
	struct bind_s {
		int32_t slot;
		const char* action;
	};
	const bind_s kBinds[] = {{'i', "forward"}, {'k', "backward"}, {'j', "strafeleft"}, {'l', "straferight"},
		{'u', "moveup"}};
	for (const bind_s& b : kBinds) {
		zox::cActions->BindCommand(b.slot, b.action);
	}
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	app.app.printed.clear();
	Run("automap");
	ASSERT_TRUE(g_cAutomap.m_bOpen);
	const std::string hint = zoxMorvaneAutomapLocal::Hint().c_str();
	for (const bind_s& b : kBinds) {
		zox::cActions->UnBindCommand(b.slot, b.action);
	}
	EXPECT_NE(hint.find("I/K"), std::string::npos) << hint;
	EXPECT_NE(hint.find("J/L U/?"), std::string::npos) << hint;
	EXPECT_STREQ(g_cAutomap.m_hint.c_str(), hint.c_str()) << "made at the opening, drawn as made";
	EXPECT_NE(app.app.printed.find("Automap opened: " + hint + "\n"), std::string::npos) << app.app.printed;
	Run("automap");
}

}

namespace {

// The map outlives every level and so every emptying of the font table: the
// title's font is asked for on the first drawing, kept while the table
// stands, and asked for again once it was emptied (the pack has no title
// font here, so each asking says so).
TEST_F(AutomapInPlay, TheTitleFontIsTakenAgainAfterTheFontsWereCleared) {
	ASSERT_NE(EnterLevel(), nullptr);
	Run("automap");
	ASSERT_TRUE(g_cAutomap.m_bOpen);
	const auto askings = [&] {
		size_t count = 0;
		const std::string asked = "Unable to load fonts/Infinium Guardian.ttf";
		for (size_t at = app.app.printed.find(asked); at != std::string::npos; at = app.app.printed.find(asked, at + 1)) {
			++count;
		}
		return count;
	};
	struct step_s {
		const char* what;
		bool clear;
		size_t askings;
	};
	const step_s steps[] = {
		{"the first drawing", false, 1},
		{"the next drawing keeps it", false, 1},
		{"after the fonts were cleared", true, 2},
		{"and keeps the new one", false, 2},
	};
	zoxFont::ClearFonts();
	app.app.printed.clear();
	for (const step_s& step : steps) {
		if (step.clear) {
			zoxFont::ClearFonts();
		}
		g_cAutomap.Draw();
		EXPECT_EQ(askings(), step.askings) << step.what;
	}
	Run("automap");
}

}
