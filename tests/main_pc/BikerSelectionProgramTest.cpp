// The biker selection in the running program: opened from the title screen,
// it shows the bike turning on the holopad. Two pictures taken a second of
// game ticks apart (before and after the rider's voice, which waits 60 ticks)
// differ inside the bike's viewport and nowhere else; cycling the rider sets
// g_playerSkin and the ratings shown. Each step waits on what the screen
// says with developer 1. With ZOX_TEST_SHOTS set, the pictures are kept.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

const std::string kShown = "Biker selection: ";
const std::string kSpeaks = " speaks; the bike turns at ";
const std::string kSaved = "Saved Screenshot ";
// Said with each rider shown.
const std::string kRatings = " (move ";

class BikerSelectionProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxBikerXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		userFolder = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
	}
	void TearDown() override {
		if (program > 0 && waitpid(program, nullptr, WNOHANG) == 0) {
			kill(-program, SIGKILL);
			waitpid(program, nullptr, 0);
		}
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}
	std::string Output() { return ReadFile(folder / "stdout.capture"); }
	// The console's one history line (the rider's setting and a picture),
	// run while the screen is open: bound keys wait for it to close. The
	// position of the picture's line in the output.
	size_t Shot() {
		const size_t saved = TimesSaid(folder, kSaved);
		// The console closes in the same frame, before the picture is taken.
		PressKeys(display.name, {"grave", "Up", "Return", "grave"});
		EXPECT_TRUE(WaitUntilSaidMore(folder, kSaved, saved)) << Output();
		return Output().rfind(kSaved);
	}
	std::vector<unsigned char> Picture(const std::string& name, int& width, int& height) {
		const fs::path path = base / name;
		if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
			std::error_code ignored;
			fs::copy_file(path, fs::path(keep) / ("biker-" + name), fs::copy_options::overwrite_existing, ignored);
		}
		return ReadPngPixels(path, width, height);
	}

	fs::path folder;
	fs::path userFolder;
	fs::path base;
	privateDisplay_t display;
	pid_t program = -1;
};

// The output's line from at to its end.
std::string LineAt(const std::string& output, size_t at) {
	return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

// The text of the last line holding marker, from the marker on.
std::string LastLine(const std::string& output, const std::string& marker) {
	return LineAt(output, output.rfind(marker));
}

TEST_F(BikerSelectionProgram, TheBikeTurnsInsideItsViewportAndCyclingTheRiderChangesTheSetting) {
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys +
		"developer 1\n"
		"g_playerSkin kestrel\n"
		"bind f5 \"menu_push zoxUIOptionSkinSelectionMenuInstance\"\n");
	WriteFile(userFolder / "consoleHistory.txt", "g_playerSkin; screenshot\r\n");
	base = BaseFolderWithPack(folder / "base");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", kShown + "kestrel" + kRatings)) << Output();

	// The first picture before the rider speaks, the second after: a second
	// of ticks apart. A first picture that came too late is taken again on
	// the screen opened anew.
	const auto spokeBefore = [&](size_t at) {
		const std::string out = Output().substr(0, at);
		return out.find(kSpeaks, out.rfind(kRatings)) != std::string::npos;
	};
	size_t first = Shot();
	for (int attempt = 0; attempt < 3 && spokeBefore(first); ++attempt) {
		const size_t opened = TimesSaid(folder, kRatings);
		PressKeys(display.name, {"Escape"});
		ASSERT_TRUE(PressUntil(folder, display.name, "F5", kRatings, opened + 1)) << Output();
		first = Shot();
	}
	ASSERT_FALSE(spokeBefore(first)) << Output();
	const std::string firstName = LineAt(Output(), first).substr(kSaved.size());
	const std::string untilFirst = Output().substr(0, first);
	size_t spokenBefore = 0;
	for (size_t at = untilFirst.find(kSpeaks); at != std::string::npos; at = untilFirst.find(kSpeaks, at + 1)) {
		++spokenBefore;
	}
	ASSERT_TRUE(WaitUntilSaidMore(folder, kSpeaks, spokenBefore)) << Output();
	Shot();
	const std::string secondName = LastLine(Output(), kSaved).substr(kSaved.size());

	int x = 0, y = 0, w = 0, h = 0;
	const std::string where = LastLine(Output(), kSpeaks).substr(kSpeaks.size());
	ASSERT_EQ(std::sscanf(where.c_str(), "%d,%d %dx%d", &x, &y, &w, &h), 4) << where;
	ASSERT_GT(w, 50) << where;
	ASSERT_GT(h, 50) << where;
	int width = 0, height = 0, width2 = 0, height2 = 0;
	const std::vector<unsigned char> before = Picture(fs::path(firstName).filename(), width, height);
	const std::vector<unsigned char> after = Picture(fs::path(secondName).filename(), width2, height2);
	ASSERT_FALSE(before.empty());
	ASSERT_EQ(before.size(), after.size());
	size_t inside = 0, outside = 0;
	for (int row = 0; row < height; ++row) {
		for (int column = 0; column < width; ++column) {
			const size_t i = (static_cast<size_t>(row) * width + column) * 4;
			const bool differs = std::memcmp(&before[i], &after[i], 3) != 0;
			const bool in = column >= x && column < x + w && row >= y && row < y + h;
			(in ? inside : outside) += differs ? 1 : 0;
		}
	}
	EXPECT_GT(inside, 200u) << "the bike and the glow turned";
	EXPECT_EQ(outside, 0u) << "nothing else moved";

	// Cycling the rider: select edits the row, right steps it.
	const size_t shown = TimesSaid(folder, kRatings);
	PressKeys(display.name, {"Return", "Right"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, kRatings, shown)) << Output();
	PressKeys(display.name, {"Escape"});
	const std::string output = Output();
	const size_t lastShown = output.rfind(kRatings);
	const size_t nextStart = output.rfind(kShown, lastShown);
	const size_t previousStart = output.rfind(kShown, output.rfind(kRatings, lastShown - 1));
	const std::string kestrel = LineAt(output, previousStart);
	const std::string next = LineAt(output, nextStart);
	EXPECT_EQ(kestrel, kShown + "kestrel (move 100, turn 100, shield 100, hull 100)");
	EXPECT_NE(next.find("(move "), std::string::npos) << next;
	const std::string rider = next.substr(kShown.size(), next.find(" (") - kShown.size());
	EXPECT_NE(rider, "kestrel");
	Shot();
	EXPECT_NE(Output().find("g_playerSkin: " + rider), std::string::npos) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
}

}
