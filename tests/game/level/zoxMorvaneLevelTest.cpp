// The level object over files the level writer made, loaded through the
// headless level harness: the loading sequence, repeated loads, the group
// queries, texture animations, the mission commands and the game error of
// a geometry file that cannot be used.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxCommand.h"
#include "framework/zoxException.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "framework/zoxDelegate.h"
#include "support/AssertRecorder.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "zoxLevelHarness.h"
#include "zoxMXVFixtures.h"
#include "zoxMXVWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Writes small level files into a harness folder, loads them through zoxMorvaneLevel and compares
// the groups, textures, animations and error texts that come out. The fixture puts the game on the
// title screen before and after a test, because some tests go on into the play loop through the
// shared game object. Tests needing the game's own level place one in zoxMorvaneGame::GetLevel();
// the others use a local object and call LoadMXV on it. Two further tests build a bare level by
// hand, without files, to check its empty slots and its trigger-area countdown.
class zoxMorvaneLevelTest : public ::testing::Test {
protected:
	// SetPendingGameState only requests the state, so the Tick after it is needed before a test
	// may rely on the title screen.
	void SetUp() override {
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	// Runs before the members are destroyed, so a level still in play is left while the fake
	// platform, the network and the level files exist.
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}

	// What the error of loading path says.
	std::string LoadError(zoxMorvaneLevel& level, const char* path) {
		// A load that throws nothing gives "", which begins with none of the expected messages, so
		// an unexpected success fails the caller's check too.
		try {
			level.LoadMXV(zoxStr(path), zoxStr("two"));
		} catch (const zoxException& error) {
			return error.GetMessage();
		}
		return "";
	}

	// Declared first, so it is in force before the fakes and the harness are built and is
	// destroyed after them.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
};

TEST_F(zoxMorvaneLevelTest, LoadsTheGeometryTexturesAndTreesOfAFixture) {
	// The tree reader fills the loaded level's headers.
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	zoxMorvaneLevel& level = *zoxMorvaneGame::GetLevel();
	// LoadLevel takes the path without an extension and finds the level's files from it, while
	// LoadMXV takes the full name of one file.
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/two/two")));
	EXPECT_STREQ(level.m_levelName.c_str(), "two");
	ASSERT_EQ(level.GroupCount(), 2u);
	EXPECT_TRUE(level.m_bspHeader.loaded);
	EXPECT_TRUE(level.m_portalHeader.loaded);
	// The two rooms carry textures of different sizes, 64 wide against 32 x 16, so groups given
	// each other's texture would fail below.
	const groupSection_s& first = level.Group(0).texGroupList[0].sections[0];
	const groupSection_s& second = level.Group(1).texGroupList[0].sections[0];
	ASSERT_TRUE(first.texture.IsValid());
	ASSERT_TRUE(second.texture.IsValid());
	EXPECT_EQ(first.texture->GetWidth(), 64) << "the texture's size is kept without a device";
	EXPECT_EQ(second.texture->GetWidth(), 32);
	EXPECT_EQ(second.texture->GetHeight(), 16);
	// 36 indices are 12 triangles, two for each of a box's six faces.
	EXPECT_EQ(first.indexCount, 36u);
	EXPECT_TRUE(level.Group(0).renderResource->HandedOver());
	EXPECT_TRUE(level.GroupsAreVisible(0, 1));
	EXPECT_EQ(level.GetSoundDistance(0, 0), 0.0f);
	EXPECT_EQ(level.GetSoundDistance(0, 1), 512.0f);
	EXPECT_EQ(level.m_startPositions.Length(), 1u);
}

TEST_F(zoxMorvaneLevelTest, LoadingTwiceAppendsTheTextureNamesAgainAndReplacesTheGroups) {
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadMXV(zoxStr("levels/two/two.mxv"), zoxStr("two")));
	// Kept for the address comparison alone; it must not be read through after the second load,
	// which replaces the groups.
	const levelGroup_s* firstGroups = &level.Group(0);
	ASSERT_TRUE(level.LoadMXV(zoxStr("levels/two/two.mxv"), zoxStr("two")));
	// Two names from the first read and two from the second; entries 2 and 3 are the second
	// read's.
	ASSERT_EQ(level.m_textureNames.Length(), 4u);
	EXPECT_STREQ(level.m_textureNames[2].c_str(), "a.png");
	EXPECT_STREQ(level.m_textureNames[3].c_str(), "b.png");
	EXPECT_EQ(level.GroupCount(), 2u);
	EXPECT_NE(&level.Group(0), firstGroups) << "the second read replaced the groups";
}

TEST_F(zoxMorvaneLevelTest, ALevelWithoutItsTreesIsRefusedNamingTheMissingFile) {
	// Without them it would play without its logic, pickups, doors and lights.
	const struct {
		// Serves as both folder and file name. Each case has a level of its own, so the file
		// removed for one is not missing in the other.
		const char* level;
		const char* removed;
		// The whole text with its closing newline, because the thrown message is compared for
		// equality.
		const char* message;
	} cases[] = {
		{"nobsp", "nobsp.bsp",
			"zoxMorvaneLevel::LoadLevel - LoadBSP - levels/nobsp/nobsp.bsp is missing: the level has no collision "
			"trees\n"},
		{"nopbs", "nopbs.PBS",
			"zoxMorvaneLevel::LoadLevel - LoadPortals - levels/nopbs/nopbs.PBS is missing: the level has no "
			"portals\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.level);
		ASSERT_TRUE(harness.WriteTwoRoomLevel(c.level));
		// remove answers false when there was no such file, so this also proves that the harness
		// had written it and that the error comes from its absence.
		ASSERT_TRUE(std::filesystem::remove(harness.Folder() + "/levels/" + c.level + "/" + c.removed));
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		zoxMorvaneLevel& level = *zoxMorvaneGame::GetLevel();
		// Stays empty when nothing is thrown, and the comparison then fails.
		std::string error;
		try {
			level.LoadLevel(zoxStr::Format("levels/%s/%s", c.level, c.level));
		} catch (const zoxException& exception) {
			error = exception.GetMessage();
		}
		EXPECT_EQ(error, c.message) << "loading the level is a game error";
		EXPECT_EQ(level.m_cTriggerMgr.m_triggerVars.Length(), 0u) << "the load stopped before the logic";
		// Ends the life of the object that level refers to, so level must not be used below. The
		// same load is now tried through the game.
		zoxMorvaneGame::GetLevel().Reset();

		// Drops what the direct load printed; the message looked for below can then come only from
		// the game's own attempt.
		printed.clear();
		zoxMorvaneGame::StartSinglePlayerLevel(c.level);
		// Two ticks are what a complete level needs to reach the play loop in the mission command
		// test, so staying on the title screen here is a refusal and not a wait.
		game.Tick();
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN) << "the level is not played";
		bool told = false;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			told = told || line.text.find(c.message) != std::string::npos;
		}
		EXPECT_TRUE(told) << "the player is told which file is missing";
	}
}

TEST_F(zoxMorvaneLevelTest, UnusableGeometryFilesAreGameErrorsNamingTheFile) {
	std::vector<uint8_t> wrongVersion =
		levelbuild::WriteMXV(levelbuild::BoxRooms({{0, 0, 0, 512, 512, 256, 0}}, {"a.png"})).bytes;
	// Byte 4 holds the version: the reader refuses 4 and gets past 3.
	wrongVersion[4] = 4;
	ASSERT_TRUE(harness.WriteFile("levels/two/old.mxv", wrongVersion));
	std::vector<uint8_t> cut = wrongVersion;
	// The copy still has the refused version, so 3 goes back first; otherwise the load would stop
	// at the version and not reach the cut. Forty bytes end inside the vertices of the first
	// texture group.
	cut[4] = 3;
	cut.resize(40);
	ASSERT_TRUE(harness.WriteFile("levels/two/cut.mxv", cut));
	const struct {
		const char* path;
		const char* message;
	} cases[] = {
		{"levels/two/none.mxv", "zoxMorvaneLevel::LoadLevel - Unable to open two"},
		{"levels/two/old.mxv", "zoxMorvaneLevel::LoadLevel - Incompatible MXV file levels/two/old.mxv"},
		{"levels/two/cut.mxv", "zoxMorvaneLevel::LoadLevel - levels/two/cut.mxv: group 0, texture group 0: vertices: "
							   "the file ends early"},
	};
	for (const auto& c : cases) {
		zoxMorvaneLevel level;
		// rfind from position 0 yields 0 only when the error begins with the message, so text
		// after it is free to change.
		EXPECT_EQ(LoadError(level, c.path).rfind(c.message, 0), 0u) << c.path;
		EXPECT_EQ(level.GroupCount(), 0u) << "the groups are left alone: " << c.path;
	}
}

TEST_F(zoxMorvaneLevelTest, TextureAnimationsStartAndStopThroughTheirTable) {
	levelbuild::mxvFile file = levelbuild::BoxRooms({{0, 0, 0, 512, 512, 256, 0}}, {"a.png"});
	file.sequences = {{1}};
	levelbuild::mxvPolyAnim anim;
	// The coordinates number frames x vertices x 2, here 1 x 1 x 2.
	anim.frames = 1;
	anim.vertices = {0};
	anim.coords = {0.5f, 0.5f};
	file.groups[0].textureGroups[0].animations = {anim};
	file.hasAssignments = true;
	// The fourth value is 0 and the animation is stopped after loading. The next test writes 1
	// there and its animation plays without a start call.
	file.assignments = {levelbuild::mxvAssignment{0, 0, 0, 0, -1}};
	ASSERT_TRUE(harness.WriteFile("levels/anim/anim.mxv", levelbuild::WriteMXV(file).bytes));
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadMXV(zoxStr("levels/anim/anim.mxv"), zoxStr("anim")));
	const zoxMorvanePolyAnim& polyAnim = level.Group(0).texGroupList[0].polyAnims[0];
	// The animation points into the level's own sequences, so it may not be used after the level
	// is gone.
	EXPECT_EQ(polyAnim.m_pAnimSequences, &level.m_textureAnimSequences);
	EXPECT_EQ(polyAnim.m_dwState, 0u);
	level.StartTextureAnimation(0);
	EXPECT_EQ(polyAnim.m_dwState, 1u);
	level.StopTextureAnimation(0);
	EXPECT_EQ(polyAnim.m_dwState, 0u);
	// The table has one entry, so 1 is the first index beyond it; entry 0 must not start in its
	// place.
	level.StartTextureAnimation(1);
	EXPECT_EQ(polyAnim.m_dwState, 0u) << "an index beyond the table is ignored";
}

TEST_F(zoxMorvaneLevelTest, TextureAnimationsPlayOnTheGameTickAndTheSceneCopiesTheirFrameIntoTheVertices) {
	levelbuild::mxvFile file = levelbuild::BoxRooms({{0, 0, 0, 512, 512, 256, 0}}, {"a.png"});
	// Frame 1, then 0 and 1 in turn every 6 ticks for ever.
	file.sequences = {{0x8001, 100, 0x8003, 0, 0xFFFF, 1, 0, 0x8004, 0, 5}};
	levelbuild::mxvPolyAnim anim;
	anim.frames = 2;
	anim.vertices = {1, 2};
	// Stored frame by frame: frame 0 gives vertex 1 (0.1, 0.2) and vertex 2 (0.3, 0.4), frame 1
	// gives them (0.5, 0.6) and (0.7, 0.8).
	anim.coords = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
	file.groups[0].textureGroups[0].animations = {anim};
	file.hasAssignments = true;
	file.assignments = {levelbuild::mxvAssignment{0, 0, 0, 1, -1}};
	ASSERT_TRUE(harness.WriteFile("levels/anim/anim.mxv", levelbuild::WriteMXV(file).bytes));
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadMXV(zoxStr("levels/anim/anim.mxv"), zoxStr("anim")));
	const zoxMorvanePolyAnim& polyAnim = level.Group(0).texGroupList[0].polyAnims[0];
	const zoxMorvaneLevelRenderResource& resource = *level.Group(0).renderResource;
	// Fires the tick event directly, so the animations advance without a whole game tick or a
	// change of game state.
	const auto tick = [](int ticks) {
		for (int i = 0; i < ticks; ++i) {
			zoxGameLocal::Delegate().Exec(zoxGameEvents::OnTick);
		}
	};
	// Returns copies, so a value taken before the animation runs can be compared with the vertices
	// afterwards.
	const auto uv = [&resource](uint32_t vertex) {
		return std::vector<float>{resource.vertices[vertex].u, resource.vertices[vertex].v};
	};
	const std::vector<float> untouched = uv(0);
	tick(1);
	ASSERT_EQ(polyAnim.m_dwFrame, 1u);
	// The tick picks the frame number; this call brings that frame's coordinates into the
	// vertices.
	zoxMorvaneScene::UpdateTextureAnimations(level);
	EXPECT_EQ(uv(1), (std::vector<float>{0.5f, 0.6f}));
	EXPECT_EQ(uv(2), (std::vector<float>{0.7f, 0.8f}));
	EXPECT_EQ(uv(0), untouched) << "only the animated vertices";
	level.StopTextureAnimation(0);
	tick(30);
	EXPECT_EQ(polyAnim.m_dwFrame, 1u) << "stopped: the frame stays";
	level.StartTextureAnimation(0);
	// The thirty stopped ticks do not count: six more leave frame 1 in place and the seventh turns
	// it to 0. A timer that had run on would turn it sooner.
	tick(6);
	EXPECT_EQ(polyAnim.m_dwFrame, 1u);
	tick(1);
	EXPECT_EQ(polyAnim.m_dwFrame, 0u) << "resumed with the timer it had";
	zoxMorvaneScene::UpdateTextureAnimations(level);
	EXPECT_EQ(uv(1), (std::vector<float>{0.1f, 0.2f}));
	EXPECT_EQ(uv(2), (std::vector<float>{0.3f, 0.4f}));
}

TEST_F(zoxMorvaneLevelTest, MissionCommandsAnswerOnlyInThePlayLoop) {
	// Clearing first keeps earlier output out of the answer, and taking the green lines alone
	// leaves out whatever is printed in other colours.
	const auto run = [this](const char* command) {
		printed.clear();
		zox::cCommands->Execute(command);
		std::string text;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			if (line.colour == zoxColor::green) {
				text += line.text;
			}
		}
		return text;
	};
	EXPECT_EQ(run("g_missionname"), "") << "the title screen answers nothing";
	zoxMorvaneGame::StartSinglePlayerLevel("two");
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	ASSERT_EQ(level->GroupCount(), 2u) << "the play loop runs in the loaded level";
	// The newline keeps this check meaningful for a level with an empty name: the answer is then
	// "\n", still different from the "" of the title screen.
	EXPECT_EQ(run("g_missionname"), std::string(level->m_missionName.c_str()) + "\n");
	EXPECT_EQ(run("g_missiondesc"), std::string(level->m_missionDescription.c_str()) + "\n");
}

TEST(zoxMorvaneLevelSlots, VerifyPointersWarnsNamingEachEmptySlotAndAssertsNothing) {
	const struct {
		const char* name;
		// A plain function pointer is enough because the lambdas capture nothing; each gets the
		// level it is to fill.
		void (*empty)(zoxMorvaneLevel& level);
		// Everything printed, in order and as one string: slots are told by rising index, and spot
		// effects come before lights.
		const char* warnings;
	} cases[] = {
		{"no slots", [](zoxMorvaneLevel&) {}, ""},
		{"two empty spot effects and a light",
			[](zoxMorvaneLevel& level) {
				level.m_pSpotFXActors.Add(nullptr);
				level.m_pSpotFXActors.Add(nullptr);
				level.m_cRTLights.Add(nullptr);
			},
			"zoxMorvaneLevel::VerifyPointers - spot effect slot m_pSpotFXActors[0] is empty, the level goes on without it\n"
			"zoxMorvaneLevel::VerifyPointers - spot effect slot m_pSpotFXActors[1] is empty, the level goes on without it\n"
			"zoxMorvaneLevel::VerifyPointers - light slot m_cRTLights[0] is empty, the level goes on without it\n"},
		{"empty scenery and water",
			[](zoxMorvaneLevel& level) {
				level.m_pBGObjectActors.Add(nullptr);
				level.m_pWaterObjectActors.Add(nullptr);
			},
			"zoxMorvaneLevel::VerifyPointers - scenery slot m_pBGObjectActors[0] is empty, the level goes on without it\n"
			"zoxMorvaneLevel::VerifyPointers - water slot m_pWaterObjectActors[0] is empty, the level goes on without it\n"},
	};
	for (const auto& c : cases) {
		// New for each case, so the printed text starts empty and holds the warnings of this level
		// alone.
		ScopedFakePlatformApp app;
		AssertRecorder asserts;
		zoxMorvaneLevel level;
		c.empty(level);
		level.VerifyPointers();
		EXPECT_EQ(app.app.printed, c.warnings) << c.name;
		EXPECT_TRUE(asserts.Conditions().empty()) << c.name << ": an empty slot is no engine fault";
	}
}

TEST(zoxMorvaneLevelSlots, ADisabledAreaWithADelayIsEnabledAgainWhenTheDelayRunsOut) {
	zoxMorvaneLevel level;
	level.m_triggerAreas.Init(3);
	const struct {
		uint32_t mode;
		// One unit goes per update: 2.5 becomes 1.5, then 0.5, and the third update uses it up and
		// enables the area.
		float delay;
		uint32_t enabledAfter[3];
	} areas[] = {
		{1, 2.5f, {0, 0, 1}},
		{0, 2.5f, {0, 0, 0}},  // enabled only by an event
		{1, 0.0f, {0, 0, 0}},  // no delay left to count
	};
	for (uint32_t i = 0; i < 3; ++i) {
		// Mode and delay are written after the disable, so the countdown starts from exactly the
		// values in the table.
		level.DisableTriggerArea(i);
		level.m_triggerAreas[i].enableMode = areas[i].mode;
		level.m_triggerAreas[i].enableDelay = areas[i].delay;
	}
	for (int tick = 0; tick < 3; ++tick) {
		level.Update();
		for (uint32_t i = 0; i < 3; ++i) {
			EXPECT_EQ(level.m_triggerAreas[i].bEnabled, areas[i].enabledAfter[tick]) << "area " << i << " tick " << tick;
		}
	}
	// Index 3 is one past the three areas and has to be ignored. Area 1 has mode 0, which the
	// updates left disabled, so it shows that the call enables an area without a delay.
	level.EnableTriggerArea(3);
	level.EnableTriggerArea(1);
	EXPECT_EQ(level.m_triggerAreas[1].bEnabled, 1u);
}

}
