// The level's collision trees as the level uses them: a compiled fixture
// loaded through LoadLevel, the group queries over its trees and group
// records, and the inspection commands run in the play loop, writing their
// files into the working folder (the exported model read back as a model).
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxCommand.h"
#include "core/zoxModelObj.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"
#include "zoxBSPRoomPolygons.h"
#include "zoxLevelHarness.h"
#include "zoxMXVFixtures.h"
#include "zoxMXVWriter.h"
#include "zoxMorvaneBSPCompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class zoxMorvaneLevelQueriesTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		previous = std::filesystem::current_path();
		std::filesystem::current_path(harness.Folder());
	}
	void TearDown() override {
		std::filesystem::current_path(previous);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxMorvaneGame::GetLevel().Reset();
	}

	// Four box rooms in a row along x, each 512 wide, joined by openings,
	// their trees compiled from the same boxes. neighboursOnly: each room
	// sees itself and the rooms beside it, not every room.
	void WriteFourRooms(bool neighboursOnly = false) {
		std::vector<levelbuild::boxRoom> rooms;
		zoxArray<zoxBound> boxes;
		for (int i = 0; i < 4; ++i) {
			const float x = 512.0f * static_cast<float>(i);
			rooms.push_back({x, 0, 0, x + 512, 512, 256, 0});
			boxes.Add(zoxBound(x, 0, 0, x + 512, 512, 256));
		}
		levelbuild::mxvFile file = levelbuild::BoxRooms(rooms, {"a.png"});
		if (neighboursOnly) {
			for (size_t g = 0; g < file.groups.size(); ++g) {
				std::vector<uint16_t>& visible = file.groups[g].visible;
				visible.clear();
				for (size_t h = g == 0 ? 0 : g - 1; h <= g + 1 && h < file.groups.size(); ++h) {
					visible.push_back(static_cast<uint16_t>(h));
				}
			}
		}
		ASSERT_TRUE(harness.WriteFile("levels/four/four.mxv", levelbuild::WriteMXV(file).bytes));
		ASSERT_TRUE(zoxBSPRoomPolygons::WriteBoxRowTrees(boxes, 256.0f, 128.0f,
			(harness.Folder() + "/levels/four/four.bsp").c_str(), (harness.Folder() + "/levels/four/four.PBS").c_str()));
		ASSERT_TRUE(harness.WriteTexture("levels/four/textures/a.png", 16, 16, 200, 200, 200));
	}

	// Runs a console command; what it printed.
	std::string Run(const char* command) {
		printed.clear();
		app.app.printed.clear();
		zox::cCommands->Execute(command);
		return app.app.printed;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
	std::filesystem::path previous;
};

TEST_F(zoxMorvaneLevelQueriesTest, ACompiledFixtureLoadsItsTreesThroughLoadLevel) {
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/two/two")));
	ASSERT_TRUE(level.m_bspHeader.loaded);
	ASSERT_TRUE(level.m_portalHeader.loaded);
	ASSERT_EQ(level.m_bspHeader.trees.Length(), 2u);
	ASSERT_EQ(level.m_portalHeader.groups.Length(), 2u);
	for (uint32_t g = 0; g < 2; ++g) {
		const bspPortalGroup_s& portals = level.m_portalHeader.groups[g];
		// The opening's rectangle: two triangles, each leading to the other room.
		ASSERT_EQ(portals.portals.Length(), 2u);
		for (const bspPortal_t& portal : portals.portals) {
			EXPECT_EQ(portal.destination, 1u - g);
			EXPECT_EQ(portal.tree.nodes.Length(), 3u);
		}
	}
	// The first room's tree stops a sweep at the wall beyond the opening's
	// height and lets one through the opening reach the shared wall's plane
	// (the portal closes the room).
	bspTreeTraceResult_s result;
	EXPECT_TRUE(level.m_bspHeader.trees[0].Trace(result, {256, 256, 200}, {768, 256, 200}, 0.0f));
	EXPECT_NEAR(result.hitPoint.x, 512.0f, 0.01f);
}

struct queryPointCase_s {
	const char* name;
	zoxVec3 point;
	// The group PointInGroup answers.
	uint32_t group;
};

TEST_F(zoxMorvaneLevelQueriesTest, PointInGroupAnswersTheFirstGroupWhoseTreeHoldsThePoint) {
	WriteFourRooms();
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/four/four")));
	const queryPointCase_s cases[] = {
		{"first room", {256, 256, 128}, 0},
		{"second room", {768, 256, 128}, 1},
		{"last room", {1800, 256, 128}, 3},
		{"in no room: the same answer as the first", {256, 900, 128}, 0},
		{"below every floor", {768, 256, -50}, 0},
		// Every room's floor and ceiling lie in the same planes: a point on
		// them belongs to the room it is in, not to the first room.
		{"on the second room's floor", {768, 256, 0}, 1},
		{"on the last room's ceiling", {1800, 256, 256}, 3},
		{"on the third room's back wall", {1200, 512, 128}, 2},
	};
	for (const queryPointCase_s& c : cases) {
		EXPECT_EQ(level.PointInGroup(c.point), c.group) << c.name;
	}
	// Group 5 of four trees is tree 1.
	EXPECT_TRUE(level.InsideBSP({768, 256, 128}, 5));
	EXPECT_FALSE(level.InsideBSP({256, 256, 128}, 5));
	EXPECT_TRUE(level.InsideBSP({256, 256, 128}, 4));
}

TEST_F(zoxMorvaneLevelQueriesTest, WithoutTreesInsideBSPIsTheGroupBoxGrownBy25) {
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/two/two")));
	// Beside the first room, 20 units beyond its wall: outside its tree, in
	// its grown box.
	const zoxVec3 beside(-20, 256, 128);
	const zoxVec3 further(-30, 256, 128);
	EXPECT_FALSE(level.InsideBSP(beside, 0));
	EXPECT_TRUE(level.InsideGroup(beside, 0));
	EXPECT_FALSE(level.InsideGroup(further, 0));
	level.m_bspHeader.loaded = false;
	EXPECT_TRUE(level.InsideBSP(beside, 0));
	EXPECT_FALSE(level.InsideBSP(further, 0));
	// The fixture's rooms see each other; sound distances are its table's.
	EXPECT_TRUE(level.GroupsAreVisible(1, 0));
	EXPECT_EQ(level.GetSoundDistance(1, 0), 512.0f);
	EXPECT_EQ(level.GetSoundDistance(1, 1), 0.0f);
	// Nobody is in the game: no group is seen by a player.
	EXPECT_FALSE(level.GroupVisibleToAnyPlayer(0));
	EXPECT_FALSE(level.GroupVisibleToAnyLocalPlayer(1));
}

TEST_F(zoxMorvaneLevelQueriesTest, AGroupIsVisibleToAPlayerWhoseBikeIsInGameInAGroupThatSeesIt) {
	WriteFourRooms(true);
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/four/four")));
	ASSERT_FALSE(level.GroupsAreVisible(0, 2)) << "the fixture's rooms see their neighbours only";

	struct bike_s {
		int32_t player;
		uint32_t group;
		int32_t state;
	};
	constexpr int32_t active = zoxPlayer::STATE_ACTIVE;
	const struct {
		const char* name;
		std::vector<int32_t> clients; // the local clients' players; the other slots are off
		std::vector<bike_s> bikes;
		uint32_t group;
		bool toAnyPlayer;
		bool toAnyLocalPlayer;
	} cases[] = {
		{"own room", {0}, {{0, 0, active}}, 0, true, true},
		{"the room beside", {0}, {{0, 0, active}}, 1, true, true},
		{"two rooms on", {0}, {{0, 0, active}}, 2, false, false},
		{"from the far end", {0}, {{0, 3, active}}, 2, true, true},
		{"a group beyond the level's", {0}, {{0, 3, active}}, 40, false, false},
		{"a player not in the game", {0}, {{0, 1, zoxPlayer::STATE_LOCAL}}, 1, false, false},
		// The local client's view is not the question: its bike two rooms on
		// does not hide what another player's bike sees.
		{"another player's bike", {0}, {{0, 0, active}, {5, 3, active}}, 3, true, false},
		{"the second local client's bike", {0, 6}, {{0, 0, active}, {6, 3, active}}, 3, true, true},
		{"a local slot left off points at a player of another machine", {0}, {{0, 0, active}, {1, 2, active}}, 2, true,
			false},
		{"a bike in a group the level does not have", {0, 2}, {{0, 9, active}, {2, 1, active}}, 1, true, true},
		{"nobody", {0}, {}, 1, false, false},
	};
	for (const auto& c : cases) {
		// Every slot once had a player of its own, as after a game of eight.
		for (int32_t slot = 0; slot < MAX_LOCALPLAYERS; ++slot) {
			game.SetClientPlayer(slot, slot);
			game.SetLocalPlayerActive(slot, false);
		}
		for (size_t slot = 0; slot < c.clients.size(); ++slot) {
			game.SetClientPlayer(static_cast<int32_t>(slot), c.clients[slot]);
			game.SetLocalPlayerActive(static_cast<int32_t>(slot), true);
		}
		std::vector<zoxRefCountPtr<zoxPuppet>> bikes;
		std::vector<int32_t> states;
		for (const bike_s& b : c.bikes) {
			bikes.emplace_back(new zoxPuppet());
			bikes.back()->m_dwGroup = b.group;
			zoxPlayer* player = game.GetPlayer(b.player);
			player->m_pActor = bikes.back();
			states.push_back(player->m_state);
			player->m_state = b.state;
		}
		EXPECT_EQ(level.GroupVisibleToAnyPlayer(c.group), c.toAnyPlayer) << c.name;
		EXPECT_EQ(level.GroupVisibleToAnyLocalPlayer(c.group), c.toAnyLocalPlayer) << c.name;
		for (size_t i = c.bikes.size(); i-- > 0;) {
			zoxPlayer* player = game.GetPlayer(c.bikes[i].player);
			player->m_pActor = nullptr;
			player->m_state = states[i];
		}
		for (zoxRefCountPtr<zoxPuppet>& bike : bikes) {
			bike->Remove();
		}
		bikes.clear();
		game.UpdateGameObjects();
	}
	game.SetClientPlayer(0, 0);
	game.SetLocalPlayerActive(0, true);
}

TEST_F(zoxMorvaneLevelQueriesTest, InspectionCommandsWriteTheirFilesInThePlayLoop) {
	// Without a level every command warns and writes nothing.
	for (const char* command : {"printbsp 0", "printvistree 0", "exportleveltoobj", "dumpgroupsounddistance",
			 "dumpdirectvisibility"}) {
		EXPECT_NE(Run(command).find("No level is loaded\n"), std::string::npos) << command;
	}
	EXPECT_EQ(Run("printbsp"), "printbsp group ID\n");
	EXPECT_EQ(Run("printvistree"), "printvistree group ID\n");

	zoxMorvaneGame::StartSinglePlayerLevel("two");
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	const std::filesystem::path folder = harness.Folder();

	for (const char* command : {"printbsp 2", "printbsp -1", "printvistree 2", "printvistree -1"}) {
		EXPECT_NE(Run(command).find("Group ID out of range\n"), std::string::npos) << command;
	}

	EXPECT_NE(Run("printbsp 1").find("Wrote \"bspoutput.txt\"\n"), std::string::npos);
	const std::string bsp = ReadFileText(folder / "bspoutput.txt");
	// The second room's tree (ids running on from the first tree's), then
	// its two portal triangles facing back into it (-x).
	const uint32_t firstId = static_cast<uint32_t>(level->m_bspHeader.trees[0].nodes.Length());
	EXPECT_EQ(bsp.rfind(std::to_string(firstId) + ": ", 0), 0u) << bsp;
	EXPECT_NE(bsp.find("\nPortal plane: 1.000000 0.000000 0.000000 -512.000000\nBSP:\n"), std::string::npos) << bsp;

	EXPECT_EQ(Run("dumpgroupsounddistance"), "Wrote \"two_sounddistance.txt\"\n");
	EXPECT_EQ(ReadFileText(folder / "two_sounddistance.txt"),
		"Group 00\n----------------------------------------\n    00: 0.000000\n    01: 512.000000\n\n"
		"Group 01\n----------------------------------------\n    00: 512.000000\n    01: 0.000000\n\n");
	EXPECT_EQ(Run("dumpdirectvisibility"), "Wrote \"two_directvisibility.txt\"\n");
	EXPECT_EQ(ReadFileText(folder / "two_directvisibility.txt"),
		"Group 00\n----------------------------------------\n    00\n    01\n\n"
		"Group 01\n----------------------------------------\n    00\n    01\n\n");
	EXPECT_EQ(Run("printvistree 0"), "Wrote \"vistreeoutput.txt\"\n");
	// The fixture's geometry file gives its rooms no portals: nothing to list.
	EXPECT_TRUE(std::filesystem::exists(folder / "vistreeoutput.txt"));
	EXPECT_EQ(ReadFileText(folder / "vistreeoutput.txt"), "");

	// The exact text on trees small enough to read: one wall, one portal
	// triangle, read into the running level's headers.
	{
		zoxMorvaneBSPCompiler compiler(1);
		zoxPolygon* wall = new zoxPolygon();
		for (const zoxVec3& p : {zoxVec3(0, 0, 1), zoxVec3(4, 0, 1), zoxVec3(0, 4, 1)}) {
			wall->AddPoint(zoxVec5(p));
		}
		compiler.AddPolygonToTree(0, zoxSharedPtr<zoxPolygon>(wall));
		zoxPolygon* portal = new zoxPolygon();
		for (const zoxVec3& p : {zoxVec3(0, 0, 0), zoxVec3(8, 0, 0), zoxVec3(0, 8, 0)}) {
			portal->AddPoint(zoxVec5(p));
		}
		compiler.AddPortalPolygonToTree(0, zoxSharedPtr<zoxPolygon>(portal));
		compiler.BuildBSP();
		ASSERT_TRUE(compiler.WriteBSPFile("small.bsp"));
		ASSERT_TRUE(compiler.WritePBSFile("small.PBS"));
		zoxMorvaneLevel* running = zoxMorvaneGame::GetLevel().Get();
		zoxStr error;
		ASSERT_TRUE(running->m_bspHeader.Load("small.bsp", running->m_portalHeader, error)) << error.c_str();
		EXPECT_EQ(Run("printbsp 0"), "Wrote \"bspoutput.txt\"\n");
		EXPECT_EQ(ReadFileText(folder / "bspoutput.txt"),
			"0: 0.000000 0.000000 1.000000 -1.000000\n"
			"\nPortal plane: 0.000000 0.000000 1.000000 -0.000000\n"
			"BSP:\n"
			"1: 0.000000 1.000000 0.000000 -0.000000\n"
			" 2: -0.707107 -0.707107 0.000000 5.656854\n"
			"  3: 1.000000 0.000000 -0.000000 -0.000000\n");
		running->m_bspHeader.loaded = false;
		EXPECT_NE(Run("printbsp 0").find("No BSP is loaded\n"), std::string::npos);
	}

	EXPECT_EQ(Run("exportleveltoobj"), "");
	EXPECT_EQ(ReadFileText(folder / "two.mtl").rfind("newmtl a\n", 0), 0u);
	// Read back as a model: per room its triangles, at the fixture's corners.
	zoxModelObj model("two.obj");
	ASSERT_TRUE(model.IsValid());
	ASSERT_EQ(model.m_objectList.Length(), 2u);
	for (uint32_t g = 0; g < 2; ++g) {
		const zoxModelObj::object_s& object = *model.m_objectList[g];
		EXPECT_STREQ(object.name.c_str(), level->Group(g).name.c_str());
		uint32_t triangles = 0;
		for (const zoxModelObj::section_s* section : object.sections) {
			for (const zoxSharedPtr<zoxPolygon>& polygon : section->polygons) {
				ASSERT_EQ(polygon->NumPoints(), 3u);
				++triangles;
				for (uint32_t i = 0; i < 3; ++i) {
					const zoxVec3 corner = (*polygon)[i].ToVec3();
					// Every corner is a corner of the room's box.
					const zoxBound& box = level->Group(g).bounds;
					EXPECT_TRUE(std::fabs(corner.x - box.m_vMin.x) < 0.1f || std::fabs(corner.x - box.m_vMax.x) < 0.1f);
					EXPECT_TRUE(std::fabs(corner.y - box.m_vMin.y) < 0.1f || std::fabs(corner.y - box.m_vMax.y) < 0.1f);
					EXPECT_TRUE(std::fabs(corner.z - box.m_vMin.z) < 0.1f || std::fabs(corner.z - box.m_vMax.z) < 0.1f);
				}
			}
		}
		// Six walls of two triangles each.
		EXPECT_EQ(triangles, 12u);
	}
}

}
