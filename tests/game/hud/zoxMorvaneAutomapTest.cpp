// The automap: which groups it shows, its command and the games it serves,
// the camera's zoom, pan and look, and the play loop standing still under it.
#include "game/hud/zoxMorvaneAutomap.h"

#include "core/zoxCommand.h"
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
#include "game/framework/zoxTranslationLocal.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "RecordingHudCanvas.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/LevelLayout.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedSetting.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>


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

// The marks over the map ------------------------------------------------------------------------

// The map's camera at 1024 map units from a centre, in a 640 x 480 view.
zoxRenderView MapView(const zoxVec3& centre, float yaw, float pitch) {
	zoxRenderView view;
	zoxMorvaneAutomapLocal::MapView(view, centre, yaw, pitch, 1024.0f, 8192.0f, 640.0f, 480.0f);
	return view;
}

// The arrow points the way the bike faces as the map's camera sees it, for
// any way the camera looks; with no way on the screen (the bike faces the
// camera or away) it points up.
TEST(AutomapMarks, TheBikesArrowPointsOnTheScreenTheWayTheBikeFacesInTheMap) {
	const float down = 1.0f;
	const float quarter = zoxAngle::PI * 0.5f;
	const zoxVec3 centre(400.0f, 800.0f, 64.0f);
	struct row_s {
		const char* name;
		float yaw;
		float pitch;
		zoxVec3 forward;
		float directionX;
		float directionY;
	} rows[] = {
		{"level camera, the bike facing its right", 0.0f, 0.0f, {1.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
		{"level camera, the bike facing its left", 0.0f, 0.0f, {-1.0f, 0.0f, 0.0f}, -1.0f, 0.0f},
		{"level camera, the bike climbing", 0.0f, 0.0f, {0.0f, 0.0f, 1.0f}, 0.0f, -1.0f},
		{"level camera, the bike diving", 0.0f, 0.0f, {0.0f, 0.0f, -1.0f}, 0.0f, 1.0f},
		{"level camera, the bike facing away: no way on the screen", 0.0f, 0.0f, {0.0f, 1.0f, 0.0f}, 0.0f, -1.0f},
		{"looking down, the bike facing the camera's heading", 0.0f, down, {0.0f, 1.0f, 0.0f}, 0.0f, -1.0f},
		{"looking down, the bike coming back", 0.0f, down, {0.0f, -1.0f, 0.0f}, 0.0f, 1.0f},
		{"looking down, the bike facing the right", 0.0f, down, {1.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
		{"turned a quarter, the bike facing -y: the right", quarter, 0.0f, {0.0f, -1.0f, 0.0f}, 1.0f, 0.0f},
		{"turned a quarter and looking down, the bike facing +x", quarter, down, {1.0f, 0.0f, 0.0f}, 0.0f, -1.0f},
		{"looking down, the bike facing half right and ahead", 0.0f, down, {0.70710678f, 0.70710678f, 0.0f}, 0.0f, 0.0f},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		const zoxRenderView view = MapView(centre, row.yaw, row.pitch);
		const zoxMorvaneAutomapLocal::mapMark_s mark = zoxMorvaneAutomapLocal::FacingMark(view, centre, row.forward);
		ASSERT_TRUE(mark.shown);
		EXPECT_NEAR(mark.x, 320.0f, 0.01f) << "the bike at the map's centre is at the view's";
		EXPECT_NEAR(mark.y, 240.0f, 0.01f);
		EXPECT_NEAR(mark.directionX * mark.directionX + mark.directionY * mark.directionY, 1.0f, 1e-4f);
		if (row.directionX == 0.0f && row.directionY == 0.0f) {
			// Half right and ahead, seen from above and behind: up the
			// screen and to the right.
			EXPECT_GT(mark.directionX, 0.3f);
			EXPECT_LT(mark.directionY, -0.3f);
			continue;
		}
		EXPECT_NEAR(mark.directionX, row.directionX, 1e-3f);
		EXPECT_NEAR(mark.directionY, row.directionY, 1e-3f);
	}
}

// A point lands where the map's projection puts it; behind the camera it
// is not marked.
TEST(AutomapMarks, APointIsMarkedWhereTheMapShowsItAndNotBehindTheCamera) {
	const zoxVec3 centre(400.0f, 800.0f, 64.0f);
	const zoxRenderView level = MapView(centre, 0.0f, 0.0f);
	struct row_s {
		const char* name;
		zoxVec3 point;
		bool shown;
		int side;   // -1 left of the middle, 0 on it, 1 right
		int height; // -1 above the middle, 0 on it, 1 below
	} rows[] = {
		{"the centre", centre, true, 0, 0},
		{"to the right", centre + zoxVec3(800.0f, 0.0f, 0.0f), true, 1, 0},
		{"to the left", centre + zoxVec3(-800.0f, 0.0f, 0.0f), true, -1, 0},
		{"above", centre + zoxVec3(0.0f, 0.0f, 800.0f), true, 0, -1},
		{"below and right", centre + zoxVec3(800.0f, 0.0f, -800.0f), true, 1, 1},
		{"farther along the camera's heading", centre + zoxVec3(0.0f, 4000.0f, 0.0f), true, 0, 0},
		// The camera is 1024 map units (4096 world units) back from the centre.
		{"behind the camera", centre + zoxVec3(0.0f, -8000.0f, 0.0f), false, 0, 0},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		const zoxMorvaneAutomapLocal::mapMark_s mark = zoxMorvaneAutomapLocal::PointMark(level, row.point);
		ASSERT_EQ(mark.shown, row.shown);
		if (!row.shown) {
			continue;
		}
		const auto side = [](float value, float middle) {
			return value > middle + 1.0f ? 1 : value < middle - 1.0f ? -1 : 0;
		};
		EXPECT_EQ(side(mark.x, 320.0f), row.side) << mark.x;
		EXPECT_EQ(side(mark.y, 240.0f), row.height) << mark.y;
	}
	// The map is drawn at a quarter of world scale: a point 800 units right
	// lands where the projection puts one 200 map units right.
	zoxVec4 device;
	level.ProjectPoint(centre * zoxMorvaneAutomapLocal::MAP_SCALE + zoxVec3(200.0f, 0.0f, 0.0f), &device);
	const zoxMorvaneAutomapLocal::mapMark_s right =
		zoxMorvaneAutomapLocal::PointMark(level, centre + zoxVec3(800.0f, 0.0f, 0.0f));
	EXPECT_NEAR(right.x, (device.x * 0.5f + 0.5f) * 640.0f, 0.01f);
}

// The arrow's head points along its direction, its shaft behind it, both
// centred on the mark; the diamond reaches the same each way.
TEST(AutomapMarks, TheArrowsTipLeadsAlongItsDirectionAndTheDiamondIsCentred) {
	struct row_s {
		float directionX;
		float directionY;
	} rows[] = {{0.0f, -1.0f}, {1.0f, 0.0f}, {-0.6f, 0.8f}};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << row.directionX << ", " << row.directionY);
		zoxHudCanvas::vertex_s arrow[8];
		zoxMorvaneAutomapLocal::ArrowQuads(100.0f, 50.0f, row.directionX, row.directionY, 40.0f,
			zoxMorvaneAutomapLocal::BIKE_MARK_COLOUR, arrow);
		const auto along = [&](const zoxHudCanvas::vertex_s& v) {
			return (v.x - 100.0f) * row.directionX + (v.y - 50.0f) * row.directionY;
		};
		float front = -1e9f, back = 1e9f;
		int tip = -1;
		for (int i = 0; i < 8; ++i) {
			EXPECT_EQ(arrow[i].colour, zoxMorvaneAutomapLocal::BIKE_MARK_COLOUR);
			if (along(arrow[i]) > front) {
				front = along(arrow[i]);
				tip = i;
			}
			back = std::min(back, along(arrow[i]));
		}
		EXPECT_NEAR(front, 20.0f, 1e-3f) << "the tip half the length ahead";
		EXPECT_NEAR(back, -20.0f, 1e-3f) << "the shaft's end half the length behind";
		EXPECT_LT(tip, 4) << "the tip is the head's";
		// The tip lies on the arrow's line.
		EXPECT_NEAR((arrow[tip].x - 100.0f) * row.directionY - (arrow[tip].y - 50.0f) * row.directionX, 0.0f, 1e-3f);
	}
	zoxHudCanvas::vertex_s diamond[4];
	zoxMorvaneAutomapLocal::DiamondQuad(10.0f, 20.0f, 5.0f, zoxMorvaneAutomapLocal::EXIT_MARK_COLOUR, diamond);
	float sumX = 0.0f, sumY = 0.0f;
	for (const zoxHudCanvas::vertex_s& v : diamond) {
		EXPECT_NEAR(std::fabs(v.x - 10.0f) + std::fabs(v.y - 20.0f), 5.0f, 1e-4f);
		sumX += v.x;
		sumY += v.y;
	}
	EXPECT_FLOAT_EQ(sumX / 4.0f, 10.0f);
	EXPECT_FLOAT_EQ(sumY / 4.0f, 20.0f);
}

// The exit is the centre of the first area whose rider mods set LEVEL_END,
// also through a chain of mods; areas that set other variables, only on an
// enemy's or a shot's way, or name no mod are not it.
TEST(AutomapMarks, TheExitIsTheFirstAreaWhoseRiderModsEndTheLevel) {
	constexpr uint16_t NONE = zoxMorvaneTriggerArea::NO_MOD;
	// Mods: 0 sets the door, 1 ends the level, 2 sets the door then ends the
	// level, 3 and 4 set the door and chain into each other.
	struct row_s {
		const char* name;
		bool levelEnd;
		uint16_t mods[2][4];  // per area: rider inside, rider enter, enemy inside, rider shot
		bool found;
		uint32_t area;
	} rows[] = {
		{"no area ends the level", true, {{0, NONE, NONE, NONE}, {NONE, 0, 1, 1}}, false, 0},
		{"an area the rider enters", true, {{0, NONE, NONE, NONE}, {NONE, 1, NONE, NONE}}, true, 1},
		{"an area the rider is inside", true, {{1, NONE, NONE, NONE}, {NONE, 1, NONE, NONE}}, true, 0},
		{"a chain that ends the level", true, {{NONE, 0, NONE, NONE}, {2, NONE, NONE, NONE}}, true, 1},
		{"a chain that goes round", true, {{3, NONE, NONE, NONE}, {NONE, NONE, NONE, NONE}}, false, 0},
		{"a mod past the last", true, {{40, NONE, NONE, NONE}, {NONE, 7, NONE, NONE}}, false, 0},
		{"a level without LEVEL_END", false, {{1, NONE, NONE, NONE}, {NONE, 1, NONE, NONE}}, false, 0},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		zoxMorvaneLevel level;
		LevelLayout::BuildRow(level, 2);
		zoxMorvaneTriggerMgr& logic = level.m_cTriggerMgr;
		logic.m_triggerVars.Init(2);
		logic.m_triggerMods.Init(5);
		zoxMorvaneTriggerMgr::triggervar_t* door = &logic.m_triggerVars[0];
		zoxMorvaneTriggerMgr::triggervar_t* end = &logic.m_triggerVars[1];
		logic.m_pLevelEndVar = row.levelEnd ? end : nullptr;
		logic.m_triggerMods[0].var = door;
		logic.m_triggerMods[1].var = end;
		logic.m_triggerMods[2].var = door;
		logic.m_triggerMods[2].next = &logic.m_triggerMods[1];
		logic.m_triggerMods[3].var = door;
		logic.m_triggerMods[3].next = &logic.m_triggerMods[4];
		logic.m_triggerMods[4].var = door;
		logic.m_triggerMods[4].next = &logic.m_triggerMods[3];
		level.m_triggerAreas.Init(2);
		for (uint32_t a = 0; a < 2; ++a) {
			zoxMorvaneTriggerArea& area = level.m_triggerAreas[a];
			area.center = zoxVec3(100.0f * static_cast<float>(a + 1), 20.0f, 30.0f);
			area.group = a;
			area.playerInsideMod = row.mods[a][0];
			area.playerEnterMod = row.mods[a][1];
			area.enemyInsideMod = row.mods[a][2];
			area.playerShootMod = row.mods[a][3];
			area.playerLeaveMod = NONE;
			area.enemyEnterMod = NONE;
			area.enemyLeaveMod = NONE;
			area.enemyShootMod = NONE;
		}
		zoxVec3 point(-1.0f, -1.0f, -1.0f);
		uint32_t group = 99;
		ASSERT_EQ(zoxMorvaneAutomapLocal::ExitPoint(level, point, group), row.found);
		if (row.found) {
			EXPECT_EQ(point, level.m_triggerAreas[row.area].center);
			EXPECT_EQ(group, row.area);
		}
	}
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

	ScopedSetting players{"g_desiredlocalplayers", "1"};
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

namespace {

// The legend names each mark and group colour beside a swatch of it, in the
// language of the moment; the bike's arrow is drawn where the bike is, and
// no exit mark in a level without an exit.
TEST_F(AutomapInPlay, TheLegendNamesTheMarksAndTheGroupColoursBesideTheirSwatches) {
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	{
		MemoryPakFiles files;
		files.Set("localization/loc_english.txt",
			"automap_legend_you = \"You\"\nautomap_legend_exit = \"Exit\"\nautomap_legend_current = \"Your room\"\n"
			"automap_legend_visited = \"Visited\"\nautomap_legend_other = \"Not visited\"\n");
		files.Set("localization/loc_french.txt",
			"automap_legend_you = \"Vous\"\nautomap_legend_exit = \"Sortie\"\nautomap_legend_current = \"Votre salle\"\n"
			"automap_legend_visited = \"Visit\xC3\xA9\"\nautomap_legend_other = \"Pas visit\xC3\xA9\"\n");
		translation.Clear();
		translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
		translation.ParseLocalizationFile("loc_french.txt", LANGUAGE_FRENCH);
	}
	ASSERT_NE(EnterLevel(), nullptr);
	Run("automap");
	ASSERT_TRUE(g_cAutomap.m_bOpen);
	const zoxColor swatchColours[] = {zoxMorvaneAutomapLocal::BIKE_MARK_COLOUR,
		zoxMorvaneAutomapLocal::EXIT_MARK_COLOUR, zoxColor(64, 255, 64, 255), zoxColor(224, 56, 0, 255),
		zoxColor(56, 112, 168, 255)};
	struct language_s {
		int32_t value;
		std::vector<std::string> texts;
	} languages[] = {
		// The map's texts are translated again when the language changes:
		// French first, away from whatever the tests before left.
		{LANGUAGE_FRENCH, {"Vous", "Sortie", "Votre salle", "Visit\xE9", "Pas visit\xE9"}},
		{LANGUAGE_ENGLISH, {"You", "Exit", "Your room", "Visited", "Not visited"}},
	};
	ScopedSetting language("g_language", ScopedSetting::store_e::SET);
	for (const language_s& shown : languages) {
		SCOPED_TRACE(shown.value);
		language.Store(shown.value);
		RecordingHudCanvas canvas;
		g_cAutomap.Draw();
		const std::vector<RecordingHudCanvas::step_s> texts = canvas.Of("shadowed");
		const std::vector<RecordingHudCanvas::step_s> swatches = canvas.Of("quads");
		ASSERT_EQ(swatches.size(), 1u) << "the swatches in one step";
		std::vector<RecordingHudCanvas::step_s> legend;
		for (const RecordingHudCanvas::step_s& text : texts) {
			if (std::find(shown.texts.begin(), shown.texts.end(), text.text) != shown.texts.end()) {
				legend.push_back(text);
			}
		}
		std::string drawn;
		for (const RecordingHudCanvas::step_s& text : texts) {
			drawn += "[" + text.text + "]";
		}
		ASSERT_EQ(legend.size(), shown.texts.size()) << "drawn: " << drawn;
		for (size_t row = 0; row < legend.size(); ++row) {
			EXPECT_EQ(legend[row].text, shown.texts[row]) << "in order";
			if (row > 0) {
				EXPECT_GT(legend[row].y, legend[row - 1].y) << "one under the other";
			}
			// A swatch of the row's colour at the text's left, on its line.
			bool beside = false;
			for (const zoxHudCanvas::vertex_s& v : swatches[0].vertices) {
				beside = beside || (v.colour == swatchColours[row] && v.x < legend[row].x &&
									   std::fabs(v.y - legend[row].y) < 14.0f);
			}
			EXPECT_TRUE(beside) << shown.texts[row];
		}
	}
	translation.Clear();

	// The bike's arrow, where the map's view puts the bike, and no exit.
	RecordingHudCanvas canvas;
	g_cAutomap.Draw();
	const std::vector<RecordingHudCanvas::step_s> marks = canvas.Of("viewportquads");
	ASSERT_EQ(marks.size(), 1u) << "the arrow alone: this level has no exit";
	ASSERT_EQ(marks[0].vertices.size(), 8u);
	ASSERT_TRUE(g_cAutomap.m_bikeMark.shown);
	float sumX = 0.0f, sumY = 0.0f;
	for (const zoxHudCanvas::vertex_s& v : marks[0].vertices) {
		EXPECT_EQ(v.colour, zoxMorvaneAutomapLocal::BIKE_MARK_COLOUR);
	}
	// The tip and the shaft's far end straddle the bike's point.
	sumX = marks[0].vertices[0].x + (marks[0].vertices[6].x + marks[0].vertices[7].x) * 0.5f;
	sumY = marks[0].vertices[0].y + (marks[0].vertices[6].y + marks[0].vertices[7].y) * 0.5f;
	EXPECT_NEAR(sumX * 0.5f, g_cAutomap.m_bikeMark.x, 0.01f);
	EXPECT_NEAR(sumY * 0.5f, g_cAutomap.m_bikeMark.y, 0.01f);
	Run("automap");
}

}
