// A menu screen keeps a lit row whatever the pointer does off its rows: the
// pointer moved onto nothing (or left where the program put it) takes the
// light from no row, and Enter goes on acting on the lit one.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

using namespace programRun;

class ScreensPointerProgram : public ProgramFolderTest {
protected:
	// Waits until the program has taken what was sent before: a line of the
	// console's history (its key comes before the screens') answers in the
	// output; the game's own keys do not reach it under a screen.
	bool Settle() {
		const size_t before = TimesSaid(folder, "v_width: ");
		PressKeys(display.name, {"grave", "Up", "Return"});
		const bool answered = WaitUntilSaidMore(folder, "v_width: ", before);
		PressKeys(display.name, {"grave"});
		return answered;
	}
};

TEST_F(ScreensPointerProgram, ThePointerOnNothingLeavesTheLitRowToTheKeys) {
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\nbind f5 \"menu_push zoxUIOptionMenuInstance\"\n");
	WriteFile(userFolder / "consoleHistory.txt", "v_width\r\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();

	// The options' second entry (key bindings) lit by a key.
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu opened: zoxUIOptionInputMenuInstance\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: 0, ", 0)) << Output();
	const size_t moved = TimesSaid(folder, "Menu cursor: 0, 1\n");
	ASSERT_TRUE(TapKey(display.name, "Down"));
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: 0, 1\n", moved)) << Output();

	// The pointer moved by the player to the window's corner, off every row,
	// and about there: Enter still opens what the lit row names.
	for (const int at : {4, 8, 2}) {
		ASSERT_TRUE(FakePointer(display.name, at, at, false));
		ASSERT_TRUE(Settle()) << Output();
	}
	ASSERT_TRUE(TapKey(display.name, "Return"));
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUIOptionBindingMenuInstance\n", 0, 60))
		<< LastLines(Output());

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
}

}
