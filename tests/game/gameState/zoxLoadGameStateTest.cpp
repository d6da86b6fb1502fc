// Loading a saved game from a user folder of its own: a slot without a save
// and a damaged save stop the music, say so and go back to the title screen.
#include "game/gameState/zoxLoadGameState.h"

#include "audio/zoxMusic.h"
#include "game/framework/zoxGameInstance.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/RecordingMusic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(LoadGameState, ASlotWithoutAReadableSaveSaysSoAndGoesBackToTheTitleScreen) {
	char pattern[] = "/tmp/zoxLoadGameXXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
	const std::filesystem::path folder(pattern);
	std::filesystem::create_directories(folder / "saves");
	UserFolderApp app;
	app.folder = folder.string() + "/";
	zoxPlatformApp* previousApp = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	RecordingMusic music;
	zoxMusic* previousMusic = zox::cMusic;
	zox::cMusic = &music;
	ScopedFakeNetwork network;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();

	// Slots are named as the player counts the menu's rows, from 1.
	const struct {
		const char* name;
		int32_t slot;
		const char* file; // written into saves/ first; null for none
		const char* said;
	} cases[] = {
		{"no save", 2, nullptr, "No saved game in slot 3\n"},
		{"damaged save", 2, "ZSAV and nothing a save holds", "The saved game in slot 3 could not be read\n"},
		{"no quick save", -1, nullptr, "No saved game in the quick-save slot\n"},
	};
	for (const auto& c : cases) {
		if (c.file) {
			std::ofstream(folder / "saves" / "save_02.sav", std::ios::binary) << c.file;
		}
		app.printed.clear();
		const int32_t stops = music.stops;
		game.LoadGame(c.slot);
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_LOADGAME) << c.name;
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << c.name;
		EXPECT_NE(app.printed.find(c.said), std::string::npos) << c.name << ":\n" << app.printed;
		EXPECT_GT(music.stops, stops) << c.name;
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN) << c.name;
	}

	zox::cMusic = previousMusic;
	zoxPlatform::cApp = previousApp;
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}

}
