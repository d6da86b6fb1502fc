// The level tool's build: the room fixtures made by the rooms generator,
// built into level folders and loaded back through the game's readers.
#include "zoxLevelBuilder.h"
#include "zoxLevelHarness.h"
#include "zoxRoomFixtures.h"

#include "core/zoxCvar.h"
#include "core/zoxTaggedMemory.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxGameInstance.h"
#include "game/zoxMorvaneGame.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <string>

extern zoxCvar g_desiredlocalplayers;

namespace {

class zoxLevelBuilderTest : public ::testing::Test {
protected:
	void SetUp() override {
		g_desiredlocalplayers.Force("1");
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxMorvaneGame::GetLevel().Reset();
	}

	// Builds a fixture into the harness's folder; what went wrong, if anything.
	std::string Build(const char* name) {
		levelbuild::diagnostics_s diagnostics;
		const int status = levelbuild::BuildRoomFixture(name, harness.Folder(), diagnostics);
		return status == 0 ? std::string() : "status " + std::to_string(status) + "\n" + diagnostics.Text() + app.app.printed;
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
};

TEST_F(zoxLevelBuilderTest, EveryRoomFixtureBuildsAndLoadsThroughLoadLevel) {
	for (const levelbuild::roomFixture_s& fixture : levelbuild::RoomFixtures()) {
		SCOPED_TRACE(fixture.name);
		ASSERT_EQ(Build(fixture.name), "");
		zoxMorvaneLevel level;
		ASSERT_TRUE(level.LoadLevel(zoxStr::Format("levels/%s/%s", fixture.name, fixture.name)));
		EXPECT_TRUE(level.m_bspHeader.loaded);
		EXPECT_TRUE(level.m_portalHeader.loaded);
		EXPECT_EQ(app.app.printed, "");
	}
}

}
