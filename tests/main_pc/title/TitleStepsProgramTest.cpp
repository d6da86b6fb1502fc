// The title's screens and discs stepped through by keys as a player presses
// them, each held for a moment: Escape on a screen opened from a disc menu
// (or over another screen) goes back one step, to the disc menu or screen
// it was opened from. With developer 1 the discs and screens say what they
// do; each step waits on that.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class TitleStepsProgram : public ProgramFolderTest {
protected:
	// The discs' choices so far, in order.
	std::vector<std::string> Chosen() {
		std::vector<std::string> labels;
		const std::string text = Output();
		const std::string marker = "Title disc chosen at tick ";
		for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
			const size_t label = text.find(": ", at) + 2;
			labels.push_back(text.substr(label, text.find('\n', label) - label));
		}
		return labels;
	}
	// Taps each key (held as a hand holds it), then waits for the output to
	// say text once more.
	bool Keys(const std::vector<const char*>& keys, const std::string& text) {
		const size_t before = TimesSaid(folder, text);
		for (const char* key : keys) {
			if (!TapKey(display.name, key)) {
				return false;
			}
		}
		return WaitUntilSaidMore(folder, text, before);
	}
};

// Keys typed while the camera flies act once it has arrived: arrows typed
// right after the sign-in move the lit disc, and Escape typed on the way to
// a screen turns the camera back before the screen opens.
TEST_F(TitleStepsProgram, KeysTypedAfterTheSignInAndEscapeOnTheWayToAScreenAreKept) {
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys);
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "+developer", "1"}, display.name);
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", 120)) << Output();
	ASSERT_TRUE(SignIn(folder, display.name)) << Output();
	ASSERT_TRUE(TapKey(display.name, "Down"));
	ASSERT_TRUE(TapKey(display.name, "Down"));
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Title disc lit: $wheel_main_extras\n", 0)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", 120)) << Output();

	// Up to options, chosen, and Escape while the camera flies there.
	const std::string discsTakeKeys = "Title discs take keys at tick ";
	ASSERT_TRUE(Keys({"Up"}, "Title disc lit: $wheel_main_options\n")) << Output();
	const size_t rests = TimesSaid(folder, discsTakeKeys);
	ASSERT_TRUE(Keys({"Return", "Escape"}, "Title camera arrived at tick ")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, discsTakeKeys, rests)) << "the camera came back to the discs\n" << Output();
	EXPECT_EQ(TimesSaid(folder, "Menu opened: zoxUIOption"), 0u) << Output();
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	EXPECT_EQ(TimesSaid(folder, "Menu opened: zoxUIOption"), 0u) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
}

TEST_F(TitleStepsProgram, EscapeOnAScreenOpenedFromASubMenuStepsBackOnce) {
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys);
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "+developer", "1"}, display.name);
	ASSERT_TRUE(SignIn(folder, display.name)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", 120)) << Output();

	// A level's briefing over the level select: Escape leaves the level
	// select open, and Enter shows the briefing again.
	const std::string briefing = "zoxUILevelDescriptionInstance";
	const std::string levels = "zoxUILevelSelectInstance";
	ASSERT_TRUE(Keys({"Return", "Return", "Return"}, "Menu opened: " + levels)) << Output();
	ASSERT_TRUE(Keys({"Return"}, "Menu opened: " + briefing)) << Output();
	ASSERT_TRUE(Keys({"Escape"}, "Menu closed: " + briefing)) << Output();
	ASSERT_TRUE(Keys({"Return"}, "Menu opened: " + briefing)) << Output();
	EXPECT_EQ(TimesSaid(folder, "Menu closed: " + levels), 0u) << "the level select stays under the briefing";
	// Out of both screens: the difficulty's discs. Escape there is one
	// step back too: Enter then chooses single player again.
	const size_t normalLit = TimesSaid(folder, "disc lit: $wheel_skill_normal\n");
	ASSERT_TRUE(Keys({"Escape"}, "Menu closed: " + briefing)) << Output();
	ASSERT_TRUE(Keys({"Escape"}, "Menu closed: " + levels)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "disc lit: $wheel_skill_normal\n", normalLit)) << LastLines(Output());
	ASSERT_TRUE(Keys({"Escape"}, "disc lit: $wheel_start_singleplayer\n")) << LastLines(Output());
	ASSERT_TRUE(Keys({"Return"}, "disc lit: $wheel_skill_normal\n")) << LastLines(Output());
	ASSERT_TRUE(Keys({"Escape", "Escape"}, "disc lit: $wheel_main_startgame\n")) << LastLines(Output());

	// Each screen of the extras, closed by Escape: Enter opens it again from
	// the extras' discs, not the main discs' entry lit below them.
	ASSERT_TRUE(Keys({"Down", "Down", "Return"}, "disc lit: $wheel_extras_unlockables\n")) << Output();
	const struct {
		std::vector<const char*> toIt;
		const char* screen;
	} screens[] = {
		{{"Return"}, "zoxUIUnlockablesInstance"},
		{{"Down", "Return"}, "zoxUIGalleryInstance"},
		{{"Down", "Return"}, "zoxUIOptionEnterCheatMenuInstance"},
	};
	for (const auto& screen : screens) {
		SCOPED_TRACE(screen.screen);
		const std::string opened = std::string("Menu opened: ") + screen.screen;
		const std::string closed = std::string("Menu closed: ") + screen.screen;
		ASSERT_TRUE(Keys(screen.toIt, opened)) << Output();
		ASSERT_TRUE(Keys({"Escape"}, closed)) << Output();
		ASSERT_TRUE(Keys({"Return"}, opened)) << LastLines(Output());
		ASSERT_TRUE(Keys({"Escape"}, closed)) << Output();
	}
	EXPECT_EQ(Chosen(), (std::vector<std::string>{"$wheel_main_startgame", "$wheel_start_singleplayer",
							"$wheel_skill_normal", "$wheel_start_singleplayer", "$wheel_main_extras", "$wheel_extras_unlockables",
							"$wheel_extras_unlockables", "$wheel_extras_gallery", "$wheel_extras_gallery",
							"$wheel_extras_cheats", "$wheel_extras_cheats"}));

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
}

}
