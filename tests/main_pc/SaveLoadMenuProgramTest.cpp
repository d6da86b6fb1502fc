// The pause menu's save and load screens in the running program, driven by
// the keys a player presses in alpha. With developer 1 the menu stack prints
// every screen it opens with what the screen shows (each entry's text with
// its cell) and where the cursor starts, and every move of the cursor; each
// key waits on those lines or on the files written.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <regex>
#include <thread>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

// The date a save made at that second is shown with: the stored date and
// time on one line.
std::string ShownDate(std::time_t second) {
	std::tm local{};
	localtime_r(&second, &local);
	char text[64] = {};
	asctime_r(&local, text);
	std::string shown(text);
	while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) {
		shown.pop_back();
	}
	return shown;
}

// A slot's entry names its save: one of the dates, the level's name and the
// time played in it.
bool NamesTheSave(const std::string& entry, const std::set<std::string>& dates, const std::string& level) {
	static const std::regex played(R"( - \d\d:\d\d:\d\d$)");
	for (const std::string& date : dates) {
		if (entry.rfind(date + " - " + level, 0) == 0 && std::regex_search(entry, played)) {
			return true;
		}
	}
	return false;
}

// The English text of a translation key, from the data the pack is built of.
std::string EnglishText(const std::string& key) {
	const std::string table = ReadFile(fs::path(ZOX_DATA_DIR) / "localization" / "loc_english.txt");
	const std::string start = "\n" + key + " = \"";
	const size_t at = table.find(start);
	if (at == std::string::npos) {
		return "";
	}
	const size_t from = at + start.size();
	return table.substr(from, table.find('"', from) - from);
}

class SaveLoadMenuProgram : public ProgramFolderTest {
protected:
	void TearDown() override {
		std::error_code ignored;
		fs::permissions(userFolder / "saves", fs::perms::owner_all, fs::perm_options::add, ignored);
		ProgramFolderTest::TearDown();
	}

	// Presses the key and waits for the screen to open once more; what it
	// shows, up to its cursor line, or empty on time-out.
	std::string Open(const char* key, const std::string& screen) {
		const std::string opened = "Menu opened: " + screen + "\n";
		const size_t before = TimesSaid(folder, opened);
		PressKeys(display.name, {key});
		return WaitUntilSaidMore(folder, opened, before) ? Shown(screen) : "";
	}
	// What the last opening of the screen printed, once its cursor line is there.
	std::string Shown(const std::string& screen) {
		const std::string opened = "Menu opened: " + screen + "\n";
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		while (std::chrono::steady_clock::now() < deadline) {
			const std::string output = Output();
			const size_t at = output.rfind(opened);
			const size_t cursor = at == std::string::npos ? at : output.find("Menu cursor: ", at);
			const size_t end = cursor == std::string::npos ? cursor : output.find('\n', cursor);
			if (end != std::string::npos) {
				return output.substr(at, end + 1 - at);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return "";
	}
	// The cursor's row in what a screen showed; -1 when there is none.
	static int Row(const std::string& shown) {
		const size_t at = shown.rfind("Menu cursor: 0, ");
		return at == std::string::npos ? -1 : std::atoi(shown.c_str() + at + std::strlen("Menu cursor: 0, "));
	}
	// The line of an entry in what a screen showed, without its line break.
	static std::string Entry(const std::string& shown, int row) {
		const std::string start = "  entry 0, " + std::to_string(row) + ": ";
		const size_t at = shown.find(start);
		return at == std::string::npos ? "" : shown.substr(at + start.size(), shown.find('\n', at) - at - start.size());
	}
	// Moves the cursor from the row shown to the row wanted, a key at a time,
	// each waited for; false on time-out.
	bool MoveTo(const std::string& shown, int row) {
		for (int at = Row(shown); at != row;) {
			if (at < 0) {
				return false;
			}
			const int next = at < row ? at + 1 : at - 1;
			const std::string moved = "Menu cursor: 0, " + std::to_string(next) + "\n";
			const size_t before = TimesSaid(folder, moved);
			PressKeys(display.name, {at < row ? "Down" : "Up"});
			if (!WaitUntilSaidMore(folder, moved, before)) {
				return false;
			}
			at = next;
		}
		return true;
	}
};

TEST_F(SaveLoadMenuProgram, ASaveInSlotThreeShowsItsDateLevelAndTimeLoadsBackDeletesAndFailsInAReadOnlyFolder) {
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\nbind f5 g_missionname\nmap alpha\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	// Root would pass over the read-only folder below.
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name, true);
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << Output();
	const std::string pause = "zoxUIInGameMenuInstance";
	const std::string saveScreen = "zoxUISaveMenuInstance";
	const std::string loadScreen = "zoxUILoadMenuInstance";
	const fs::path save = userFolder / "saves" / "save_03.sav";

	// Saved from the pause menu (Escape in play) into slot 3: back to the pause menu.
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	std::string shown = Open("Escape", pause);
	ASSERT_TRUE(MoveTo(shown, 2)) << Output();
	shown = Open("Return", saveScreen);
	ASSERT_TRUE(MoveTo(shown, 3)) << Output();
	const std::time_t before = std::time(nullptr);
	shown = Open("Return", pause);
	const std::time_t after = std::time(nullptr);
	ASSERT_TRUE(fs::exists(save)) << Output();

	// The load menu shows its date on row 3 and the slots around it empty.
	ASSERT_TRUE(MoveTo(shown, 1)) << Output();
	shown = Open("Return", loadScreen);
	std::set<std::string> dates;
	for (std::time_t second = before; second <= after; ++second) {
		dates.insert(ShownDate(second));
	}
	EXPECT_TRUE(NamesTheSave(Entry(shown, 3), dates, "Test Site Alpha")) << shown;
	EXPECT_NE(Output().find("Game saved in slot 4\n"), std::string::npos) << "the player is told";
	EXPECT_EQ(Entry(shown, 2), "Empty Slot") << shown;
	EXPECT_EQ(Entry(shown, 4), "Empty Slot") << shown;
	EXPECT_EQ(Entry(shown, 16), "Quicksave - Empty Slot") << shown;

	// Loaded: the menus close and alpha plays again; a key bound to a
	// command runs only while no menu is open.
	const size_t fadedIn = TimesSaid(folder, kFadedIn);
	const size_t opened = TimesSaid(folder, "Menu opened: ");
	// The level's opening message, shown at its start, is shown again after
	// the load.
	const std::string opening = "Test site alpha. Fly to the door ahead.\n";
	const size_t openings = TimesSaid(folder, opening);
	ASSERT_TRUE(MoveTo(shown, 3)) << Output();
	PressKeys(display.name, {"Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Loaded the saved game of slot 4\n", 0)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, fadedIn)) << Output();
	EXPECT_TRUE(WaitUntilSaidMore(folder, opening, openings)) << Output();
	EXPECT_TRUE(PressOnce(folder, display.name, "F5", "Test Site Alpha\n")) << Output();
	EXPECT_EQ(TimesSaid(folder, "Menu opened: "), opened) << Output();
	ExpectInOrder(Output(), {"Menu closed: zoxUILoadMenuInstance\n", "Loaded the saved game of slot 4\n"}, "loaded");
	EXPECT_EQ(ReadFile(folder / "stderr.txt").find("Loaded the saved game"), std::string::npos)
		<< "a load is news, not a warning:\n" << ReadFile(folder / "stderr.txt");

	// Deleted from the load menu with Yes (the question starts on No).
	shown = Open("Escape", pause);
	ASSERT_TRUE(MoveTo(shown, 1)) << Output();
	shown = Open("Return", loadScreen);
	EXPECT_TRUE(NamesTheSave(Entry(shown, 3), dates, "Test Site Alpha")) << "the loaded save is still there:\n" << shown;
	ASSERT_TRUE(MoveTo(shown, 3)) << Output();
	shown = Open("Delete", "zoxUIConfirmMenuInstance");
	EXPECT_EQ(Row(shown), 1) << shown;
	EXPECT_NE(shown.find("  label: " + EnglishText("saveload_delete") + "\n"), std::string::npos) << shown;
	ASSERT_TRUE(MoveTo(shown, 0)) << Output();
	// The screen comes back before the answer runs; its entry then changes.
	EXPECT_FALSE(Open("Return", loadScreen).empty()) << Output();
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Menu entry 0, 3: Empty Slot\n", 0)) << Output();
	EXPECT_FALSE(fs::exists(save));

	// A save into a read-only folder tells so and keeps the save screen.
	fs::permissions(userFolder / "saves", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
		fs::perm_options::remove);
	shown = Open("Escape", pause);
	ASSERT_TRUE(MoveTo(shown, 2)) << Output();
	shown = Open("Return", saveScreen);
	ASSERT_TRUE(MoveTo(shown, 3)) << Output();
	shown = Open("Return", "zoxUINotifyMenuInstance");
	const std::string error = EnglishText("saveload_error");
	ASSERT_FALSE(error.empty());
	EXPECT_NE(shown.find("  label: " + error + "\n"), std::string::npos) << shown;
	EXPECT_FALSE(fs::exists(save));
	EXPECT_FALSE(Open("Return", saveScreen).empty()) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

}
