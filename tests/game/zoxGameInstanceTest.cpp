// The game instance as far as the game exists: its input actions, how it
// takes input events per local player, and its problem-report line.
#include "core/zoxInputAction.h"
#include "game/zoxGameInstance.h"
#include "platform/zoxPlatformInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The action table is shared and may already hold entries, so the test measures from the count
// before the event. A wrong total ends the test before the loop reads entries that may not exist.
TEST(GameInstance, GameInitDeclaresTheFifteenActionsInTheirNumberOrder) {
	ASSERT_NE(zox::cGame, nullptr) << "the instance installs itself";
	auto* game = static_cast<zoxGameInstance*>(zox::cGame);
	const int32_t before = zox::cActions->ActionCount();
	game->m_events.Exec("OnGameInit");
	ASSERT_EQ(zox::cActions->ActionCount(), before + zoxMorvaneGameInit::ACTION_COUNT);
	const char* const expected[] = {"fireprimary", "firesecondary", "forward", "backward", "strafeleft",
		"straferight", "moveup", "movedown", "nitro", "rollleft", "rollright", "headlights", "primaryselect",
		"secondaryselect", "rearview"};
	// An action's own number starts at 0 whatever its place in the table: with 4 entries already
	// there, "forward" sits at index 6 but must carry number 2.
	for (int32_t number = 0; number < zoxMorvaneGameInit::ACTION_COUNT; ++number) {
		const keyaction_s& action = zox::cActions->Action(before + number);
		EXPECT_EQ(action.number, number) << expected[number];
		EXPECT_STREQ(action.name.c_str(), expected[number]);
	}
}

TEST(GameInstance, MotionAndSticksAreKeptForTheEventsLocalPlayer) {
	struct case_s {
		const char* what;
		inputEvent_s event;
		int32_t player;
	};
	const case_s cases[] = {
		{"mouse motion belongs to player 0", {inputEvent_s::MOUSE_MOTION, 5, -7, 100, 200, -1}, 0},
		{"a controller's sticks belong to its slot", {inputEvent_s::STICK_AXES, 11, 12, 13, 14, 3}, 3},
		{"a slot past the last player counts as player 0", {inputEvent_s::STICK_AXES, 21, 22, 23, 24, 9}, 0},
	};
	for (const case_s& c : cases) {
		// A new instance for each case keeps values stored by an earlier one from satisfying the
		// checks.
		zoxGameInstance game;
		// ProcessInput takes a non-const pointer, so it gets a copy and the expected values in the
		// case stay untouched.
		inputEvent_s event = c.event;
		// The result must be false even though the motion or stick values are stored.
		EXPECT_FALSE(game.ProcessInput(&event)) << c.what;
		if (c.event.type == inputEvent_s::MOUSE_MOTION) {
			EXPECT_EQ(game.m_mouseMotion[c.player].dx, c.event.data1) << c.what;
			EXPECT_EQ(game.m_mouseMotion[c.player].dy, c.event.data2) << c.what;
		} else {
			// The four values differ within a case, so swapped axes would show: in the second case
			// look is 11, turn 12, y 13 and strafe 14.
			EXPECT_EQ(game.m_stickAxes[c.player].look, c.event.data1) << c.what;
			EXPECT_EQ(game.m_stickAxes[c.player].turn, c.event.data2) << c.what;
			EXPECT_EQ(game.m_stickAxes[c.player].y, c.event.data3) << c.what;
			EXPECT_EQ(game.m_stickAxes[c.player].strafe, c.event.data4) << c.what;
		}
	}
}

class eventListener_t {
public:
	void OnProcessInput(inputEvent_s& event) { seen = event.data1; }
	// Starts at a value other than the 65 sent, so a listener that is not reached fails the check.
	int32_t seen = 0;
};

TEST(GameInstance, EveryEventIsRaisedToTheGamesListeners) {
	zoxGameInstance game;
	eventListener_t listener;
	game.m_events.Register("OnProcessInput", &listener, &eventListener_t::OnProcessInput);
	inputEvent_s event = {inputEvent_s::TEXT_CHARACTER, 65, 0, 0, 0, -1};
	game.ProcessInput(&event);
	EXPECT_EQ(listener.seen, 65);
	// The listener is destroyed before the game, being declared after it, so it is unregistered
	// while both still exist.
	game.m_events.UnregisterDelegate("OnProcessInput", &listener);
}

TEST(GameInstance, AProblemReportSaysThereIsNoPlayerBody) {
	zoxGameInstance game;
	char text[128] = {};
	std::FILE* file = fmemopen(text, sizeof(text), "w");
	ASSERT_NE(file, nullptr);
	game.PrintInfo(file);
	// The stream is buffered, so the text is sure to be in the array only after closing.
	std::fclose(file);
	EXPECT_STREQ(text, "Error: player has no body!\n");
}

}
