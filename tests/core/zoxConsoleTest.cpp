/*
 * Drives a zoxConsole through its public methods and checks its output ring, line editing,
 * completion, history, key repeat and drawing layout. Events go in through ProcessInput and time
 * passes through Tick, while ConsoleEnvironment supplies keyboard state, clock, clipboard and user
 * folder; the getters then show the result. Text is taken only while the console is shown, so
 * input tests open it first. BuildDrawFrame yields texts and positions as data, which lets layout
 * be compared as numbers. Settings, draw hooks and zox::cConsole outlive a test, so tests change
 * them through a scoped object or put them back.
 */
#include "core/zoxConsole.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"
#include "zoxConsoleTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Settings and a command for completion, with a prefix nothing else uses:
// variables complete before commands, each in registration order.
zoxCvar zqtab_alpha("zqtab_alpha", CVF_INT, "0", "completion probe");
zoxCvar zqtab_beta("zqtab_beta", CVF_INT, "0", "completion probe");

// The arguments of each run of zqtab_gamma. The fixture does not empty it, so a test that reads it
// clears it first.
std::vector<std::vector<std::string>> g_probeRuns;
void Probe() {
	std::vector<std::string> args;
	for (int32_t i = 0; i < zox::cCommands->GetArgc(); ++i) {
		args.emplace_back(zox::cCommands->GetArgv(i));
	}
	g_probeRuns.push_back(args);
}
zoxCommandItem zqtab_gamma("zqtab_gamma", &Probe);

// Fills in the type and the first data value, the two fields these tests vary.
inputEvent_s Event(int32_t type, int32_t data1) {
	inputEvent_s event;
	event.type = type;
	event.data1 = data1;
	return event;
}
inputEvent_s Down(int32_t key) {
	return Event(inputEvent_s::KEY_DOWN, key);
}
inputEvent_s Up(int32_t key) {
	return Event(inputEvent_s::KEY_UP, key);
}
inputEvent_s TextEvent(char c) {
	return Event(inputEvent_s::TEXT_CHARACTER, c);
}
inputEvent_s Mouse(int32_t button) {
	return Event(inputEvent_s::MOUSE_DOWN, button);
}

std::string RepeatConsole(char c, size_t count) {
	return std::string(count, c);
}


class ConsoleTest : public ::testing::Test {
protected:
	ConsoleEnvironment env;
	// Refers to the console that env owns, so env must stay declared before it.
	zoxConsole& console = *env.console;

	// Shows the console the way a player does, leaving no text state behind.
	void Show() {
		// Both halves of the key stroke are sent, because the console ties the character that
		// comes with the opening press to that press.
		const inputEvent_s press = Down('`'), release = Up('`');
		console.ProcessInput(&press);
		console.ProcessInput(&release);
	}
	// Returns whether the console took the event; false means it is left for others.
	bool Send(const inputEvent_s& event) { return console.ProcessInput(&event); }
	// Sends text events without key presses, so no key counts as held afterwards.
	void Type(const std::string& text) {
		for (char c : text) {
			Send(TextEvent(c));
		}
	}
};

// ---------------------------------------------------------------------------
// Output ring

struct ringCase_s {
	// One print, or a series of them, and the state of the ring it must leave behind.
	const char* name;
	std::function<void(zoxConsole&)> print;
	uint32_t lineCount;
	// The index after the newest line. An exactly full ring leaves it at 1024, and the next line
	// starts over at entry 0, so 1030 prints end at 6.
	uint32_t head;
	// Lines are named by their place in the ring, not by age: after 1030 prints entry 6 is the
	// oldest and entry 5 the newest.
	std::vector<std::pair<uint32_t, std::string>> lines;  // ring index, text
};

TEST_F(ConsoleTest, OutputRingStoresEachPieceOfAPrintAsOneLine) {
	// A stored line holds at most 511 characters. Print carries the rest over, 600 becoming 511
	// and 89, while OutputTextLine drops it. A break right after 511 characters ends that line and
	// must not add an empty one.
	const ringCase_s cases[] = {
		{"EmptyTextAddsNothing", [](zoxConsole& c) { c.Print(zoxColor::white, ""); }, 0, 0, {}},
		{"TrailingBreakAddsNoExtraLine", [](zoxConsole& c) { c.Print(zoxColor::white, "a\nb\n"); }, 2, 2,
			{{0, "a"}, {1, "b"}}},
		{"LoneBreakAddsOneEmptyLine", [](zoxConsole& c) { c.Print(zoxColor::white, "\n"); }, 1, 1, {{0, ""}}},
		{"ThreeShortLinesInOrder", [](zoxConsole& c) { c.Print(zoxColor::white, "x\nyy\nzzz"); }, 3, 3,
			{{0, "x"}, {1, "yy"}, {2, "zzz"}}},
		{"EmptyLinesBetweenBreaksKept", [](zoxConsole& c) { c.Print(zoxColor::white, "a\n\nb"); }, 3, 3,
			{{0, "a"}, {1, ""}, {2, "b"}}},
		{"LongLineSplitsAt511", [](zoxConsole& c) { c.Print(zoxColor::white, RepeatConsole('q', 600).c_str()); }, 2, 2,
			{{0, RepeatConsole('q', 511)}, {1, RepeatConsole('q', 89)}}},
		{"Exactly511ThenBreakIsOneLine",
			[](zoxConsole& c) { c.Print(zoxColor::white, (RepeatConsole('r', 511) + "\nend").c_str()); }, 2, 2,
			{{0, RepeatConsole('r', 511)}, {1, "end"}}},
		{"OutputTextLineCutsAt511", [](zoxConsole& c) { c.OutputTextLine(zoxColor::white, RepeatConsole('s', 700).c_str()); },
			1, 1, {{0, RepeatConsole('s', 511)}}},
		{"RingOverwritesOldestAfter1030Prints",
			[](zoxConsole& c) {
				for (int i = 0; i < 1030; ++i) {
					c.Print(zoxColor::white, ("line " + std::to_string(i) + "\n").c_str());
				}
			},
			1024, 6, {{0, "line 1024"}, {5, "line 1029"}, {6, "line 6"}, {1023, "line 1023"}}},
		{"ExactlyFullRingKeepsHeadAtEnd",
			[](zoxConsole& c) {
				for (int i = 0; i < 1024; ++i) {
					// Printed without a line break: the end of a print closes its line too, so
					// each call still stores one.
					c.Print(zoxColor::white, std::to_string(i).c_str());
				}
			},
			1024, 1024, {{0, "0"}, {1023, "1023"}}},
	};
	for (const ringCase_s& test : cases) {
		SCOPED_TRACE(test.name);
		// One console serves all the cases. Without this the expected counts and indices would be
		// shifted by what the earlier cases printed.
		console.ClearOutput();
		test.print(console);
		EXPECT_EQ(console.GetLineCount(), test.lineCount);
		EXPECT_EQ(console.GetHead(), test.head);
		for (const auto& [index, text] : test.lines) {
			EXPECT_EQ(std::string(console.GetLine(index).c_str()), text) << "ring entry " << index;
		}
	}
}

TEST_F(ConsoleTest, LinesKeepTheirColourAndClearingMakesThemWhite) {
	const zoxColor blue{0, 0, 255, 255};
	console.Print(blue, "one\ntwo");
	EXPECT_EQ(console.GetLineColour(0), blue);
	EXPECT_EQ(console.GetLineColour(1), blue);

	// Input and scroll get values first, so that leaving them alone can be told apart from
	// resetting them.
	Show();
	Type("typed");
	console.LineScroll(true);
	console.ClearOutput();
	EXPECT_EQ(console.GetLineColour(0), zoxColor::white);
	EXPECT_EQ(std::string(console.GetLine(0).c_str()), "");
	EXPECT_EQ(console.GetLineCount(), 0u);
	EXPECT_EQ(console.GetScroll(), 1u) << "ClearOutput leaves the scroll alone";
	EXPECT_EQ(std::string(console.GetInputLine().c_str()), "typed") << "ClearOutput leaves the input alone";

	console.Print(blue, "again");
	// Unlike ClearOutput, Clear also resets the scroll, the cursor and the input line.
	console.Clear();
	EXPECT_EQ(console.GetLineCount(), 0u);
	EXPECT_EQ(console.GetHead(), 0u);
	EXPECT_EQ(console.GetScroll(), 0u);
	EXPECT_EQ(console.GetCursor(), 0);
	EXPECT_TRUE(console.GetInputLine().IsEmpty());
}

TEST_F(ConsoleTest, StoredLinesAreEchoedWithADateStampOnlyWhenTheStdoutConsoleIsValidAndNotNative) {
	env.stdoutConsole.native = false;
	console.Print(zoxColor::white, "hello\nworld");
	// The time differs on each run, so only the stamp's shape is matched. regex_match has to cover
	// the whole text, so a surplus line or a missing stamp fails.
	const std::regex stamped(R"(\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] hello\n\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\] world\n)");
	EXPECT_TRUE(std::regex_match(env.stdoutConsole.written, stamped)) << env.stdoutConsole.written;

	env.stdoutConsole.written.clear();
	env.stdoutConsole.valid = false;
	console.Print(zoxColor::white, "quiet");
	EXPECT_EQ(env.stdoutConsole.written, "");
	// Entries 0 and 1 hold the two lines of the first print.
	EXPECT_EQ(std::string(console.GetLine(2).c_str()), "quiet") << "the line is stored all the same";
}

TEST_F(ConsoleTest, OnANativeConsoleAPrintedLineReachesStandardOutputOnceInUTF8) {
	env.app.Printf("before\n");
	// Dropped so that the comparison below sees the next line alone.
	env.app.printed.clear();
	// French as the fonts hold it: "Gu\xEApe" is Windows-1252.
	env.app.Printf("Gu\xEApe \x80 caf\xC3\xA9\n");
	EXPECT_EQ(env.stdoutConsole.written, "") << "no stamped echo beside the application's own log line";
	// Both encodings meet in one text: the single bytes \xEA and \x80 are converted from
	// Windows-1252 to UTF-8, while \xC3\xA9 is UTF-8 already and passes unchanged.
	EXPECT_EQ(env.app.printed, "Gu\xC3\xAApe \xE2\x82\xAC caf\xC3\xA9\n") << "once, as UTF-8";
	// The print family's console import is the program's console.
	const uint32_t head = zox::cConsole->GetHead();
	// The head is unsigned, so head - 1 would wrap round to a huge index if nothing had been
	// stored.
	ASSERT_GT(head, 0u);
	EXPECT_EQ(std::string(zox::cConsole->GetLine(head - 1).c_str()), "Gu\xEApe \x80 caf\xC3\xA9")
		<< "the console keeps the fonts' bytes";
}

TEST_F(ConsoleTest, PlatformPrintsReachTheProgramsConsole) {
	// The print family's console import is the program's console.
	const uint32_t before = zox::cConsole->GetHead();
	env.app.Printf("through %s\n", "printf");
	const uint32_t head = zox::cConsole->GetHead();
	// Compared with the earlier head and not with a fixed number, because other tests print to
	// this console as well.
	ASSERT_NE(head, before);
	EXPECT_EQ(std::string(zox::cConsole->GetLine(head - 1).c_str()), "through printf");
	EXPECT_EQ(zox::cConsole->GetLineColour(head - 1), zoxColor::white);
}

// ---------------------------------------------------------------------------
// Input

struct inputStep_s {
	inputEvent_s event;
	// What ProcessInput must return for the event. In the cases below a release is never taken,
	// even where its press was.
	bool consumed;
};

struct inputCase_s {
	const char* name;
	// With native text, characters arrive as text events and key presses insert nothing. Without
	// it the console makes the characters from the key presses.
	bool nativeText;
	std::vector<inputStep_s> steps;
	bool shown;
	std::string line;
	int32_t cursor;
};

TEST_F(ConsoleTest, KeysAndTextEditTheInputLineWhileShown) {
	// CursorEditing as an example: after "abc" the cursor is at 3, left moves it to 2, and
	// backspace removes the b before it, which leaves "ac" with the cursor at 1. Editing keys are
	// taken even where they change nothing, as at either end of the line, and so is key 200, which
	// has no character.
	const inputCase_s cases[] = {
		{"HiddenConsoleTakesNothing", true, {{TextEvent('a'), false}, {Down('a'), false}, {Mouse(4), false}}, false, "", 0},
		{"BackquoteShowsAndItsTextIsNotInserted", true,
			{{Down('`'), true}, {TextEvent('`'), false}, {Up('`'), false}, {TextEvent('a'), true}}, true, "a", 1},
		{"BackquoteWhileShownHides", true, {{Down('`'), true}, {Up('`'), false}, {Down('`'), true}}, false, "", 0},
		{"MouseMotionAndButtonUpPassThrough", true,
			{{Down('`'), true}, {Event(inputEvent_s::MOUSE_MOTION, 3), false}, {Event(inputEvent_s::MOUSE_UP, 1), false},
				{Mouse(1), false}},
			true, "", 0},
		{"CursorEditing", true,
			{{Down('`'), true}, {Up('`'), false}, {TextEvent('a'), true}, {TextEvent('b'), true}, {TextEvent('c'), true},
				{Down(zoxConsole::KEY_LEFT), true}, {Down(zoxConsole::KEY_BACKSPACE), true}},
			true, "ac", 1},
		{"DeleteAtCursorAndHomeEnd", true,
			{{Down('`'), true}, {Up('`'), false}, {TextEvent('x'), true}, {TextEvent('y'), true}, {Down(zoxConsole::KEY_HOME), true},
				{Down(zoxConsole::KEY_DELETE), true}, {Down(zoxConsole::KEY_END), true}, {TextEvent('z'), true}},
			true, "yz", 2},
		{"CursorStopsAtBothEnds", true,
			{{Down('`'), true}, {Up('`'), false}, {TextEvent('q'), true}, {Down(zoxConsole::KEY_RIGHT), true},
				{Down(zoxConsole::KEY_LEFT), true}, {Down(zoxConsole::KEY_LEFT), true},
				{Down(zoxConsole::KEY_BACKSPACE), true}, {Down(zoxConsole::KEY_DELETE), true}},
			true, "", 0},
		{"InsertInTheMiddle", true,
			{{Down('`'), true}, {Up('`'), false}, {TextEvent('a'), true}, {TextEvent('c'), true}, {Down(zoxConsole::KEY_LEFT), true},
				{TextEvent('b'), true}},
			true, "abc", 2},
		{"ZeroByteTextIsNotInserted", true, {{Down('`'), true}, {Up('`'), false}, {TextEvent('\0'), false}}, true, "", 0},
		{"TypedKeysWithoutNativeText", false,
			{{Down('`'), true}, {Up('`'), false}, {Down('h'), true}, {Down('1'), true}, {Down(200), true}}, true, "h1",
			2},
		{"TypedKeysIgnoredWithNativeText", true, {{Down('`'), true}, {Up('`'), false}, {Down('h'), true}}, true, "", 0},
		// Typed on at once, the opening key still held: only its own character goes.
		{"TypingOnBeforeTheOpeningKeyIsLetGo", true,
			{{Down('`'), true}, {TextEvent('`'), false}, {Down('m'), true}, {TextEvent('m'), true}, {Down('a'), true},
				{TextEvent('a'), true}, {Up('`'), false}},
			true, "ma", 2},
		{"ALayoutWhoseOpeningKeyGivesNoText", true,
			{{Down('`'), true}, {Down('m'), true}, {TextEvent('m'), true}, {Up('m'), false}}, true, "m", 1},
	};
	for (const inputCase_s& test : cases) {
		SCOPED_TRACE(test.name);
		// A new console for each case, since the cases begin with it hidden.
		ConsoleEnvironment fresh;
		fresh.input.nativeText = test.nativeText;
		zoxConsole& c = *fresh.console;
		for (size_t i = 0; i < test.steps.size(); ++i) {
			EXPECT_EQ(c.ProcessInput(&test.steps[i].event), test.steps[i].consumed) << "step " << i;
		}
		EXPECT_EQ(c.IsShown(), test.shown);
		EXPECT_EQ(std::string(c.GetInputLine().c_str()), test.line);
		EXPECT_EQ(c.GetCursor(), test.cursor);
	}
}

struct shiftCase_s {
	int32_t key;
	bool shift;
	bool caps;
	char typed;
};

TEST_F(ConsoleTest, TypedKeysGoThroughTheShiftTableWhenCapsAndShiftDisagree) {
	// Caps reverses shift for letters only: a with both stays a, while 1 with caps alone stays 1
	// and does not become an exclamation mark.
	const shiftCase_s cases[] = {
		{'a', false, false, 'a'}, {'a', true, false, 'A'}, {'a', false, true, 'A'}, {'a', true, true, 'a'},
		{'1', true, false, '!'}, {'1', false, true, '1'}, {'\'', true, false, '"'},
		{'/', true, false, '?'}, {'\\', true, false, '|'}, {'z', true, false, 'Z'}, {'=', true, false, '+'},
	};
	// Switched off so that the key presses below produce the characters.
	env.input.nativeText = false;
	Show();
	for (const shiftCase_s& test : cases) {
		SCOPED_TRACE(std::string("key ") + static_cast<char>(test.key));
		// Empties the line of the case before; the console stays shown and goes on taking keys.
		console.Clear();
		env.input.shift = test.shift;
		env.input.caps = test.caps;
		Send(Down(test.key));
		EXPECT_EQ(std::string(console.GetInputLine().c_str()), std::string(1, test.typed));
	}
	// The backquote toggles the console, so its shifted form is only in the table.
	EXPECT_EQ(console.ShiftedKey('`'), '~');
	// Keys without a shifted form shift to a space.
	EXPECT_EQ(console.ShiftedKey('w'), 'W');
	EXPECT_EQ(console.ShiftedKey(' '), ' ');
	EXPECT_EQ(console.ShiftedKey('Q'), ' ');
}

TEST_F(ConsoleTest, TypingStopsBeyondPosition510ButPasteInsertsInFull) {
	Show();
	// Typing is accepted up to cursor position 510, so the 511th character still goes in and
	// leaves the cursor at 511, where the next one is refused.
	Type(RepeatConsole('t', 511));
	EXPECT_EQ(console.GetCursor(), 511);
	EXPECT_FALSE(Send(TextEvent('u'))) << "the 512th character is refused";
	EXPECT_EQ(console.GetInputLine().Length(), 511);

	// The same limit has to hold for characters made from key presses.
	env.input.nativeText = false;
	Send(Down('k'));
	EXPECT_EQ(console.GetInputLine().Length(), 511);

	env.app.clipboard = "pasted";
	env.input.ctrl = true;
	Send(Down(zoxConsole::KEY_PASTE));
	// 511 typed characters and 6 pasted ones.
	EXPECT_EQ(console.GetInputLine().Length(), 517);
	EXPECT_EQ(console.GetCursor(), 517);
}

TEST_F(ConsoleTest, CtrlVPastesAtTheCursorAndMovesItToTheEnd) {
	Show();
	Type("ab");
	Send(Down(zoxConsole::KEY_LEFT));
	env.input.ctrl = true;
	EXPECT_FALSE(Send(TextEvent('v'))) << "text typed with Ctrl down is not inserted";
	env.app.clipboard = "XY";
	Send(Down(zoxConsole::KEY_PASTE));
	EXPECT_EQ(std::string(console.GetInputLine().c_str()), "aXYb");
	// Pasting at position 1 puts XY between a and b. The cursor then goes to the end of the line,
	// 4, and not to 3 behind the pasted text.
	EXPECT_EQ(console.GetCursor(), 4);

	env.app.clipboard.clear();
	// An empty clipboard must leave the line as it is.
	Send(Down(zoxConsole::KEY_PASTE));
	EXPECT_EQ(std::string(console.GetInputLine().c_str()), "aXYb");
}

TEST_F(ConsoleTest, EnterEchoesExecutesAndRemembersTheLine) {
	g_probeRuns.clear();
	Show();
	Type("zqtab_gamma 7");
	EXPECT_TRUE(Send(Down(zoxConsole::KEY_ENTER)));
	ASSERT_EQ(g_probeRuns.size(), 1u);
	EXPECT_EQ(g_probeRuns[0], (std::vector<std::string>{"zqtab_gamma", "7"}));
	EXPECT_EQ(std::string(console.GetLine(0).c_str()), "zqtab_gamma 7");
	EXPECT_EQ(console.GetLineColour(0), (zoxColor{192, 192, 192, 255}));
	EXPECT_EQ(console.GetHistoryCount(), 1);
	EXPECT_STREQ(console.GetHistoryLine(0), "zqtab_gamma 7");
	EXPECT_TRUE(console.GetInputLine().IsEmpty());
	EXPECT_EQ(console.GetCursor(), 0);
	// Position 0 after Enter does not mean that the oldest entry is selected: the next press of
	// the up key wraps from here to the newest.
	EXPECT_EQ(console.GetHistoryPosition(), 0);
}

TEST_F(ConsoleTest, EnterWithTheCursorAtZeroRunsNothing) {
	g_probeRuns.clear();
	Show();
	Type("zqtab_gamma");
	// Enter goes by the cursor, not by the length of the line: with the cursor at 0 the text is
	// neither echoed, run nor remembered, and it stays in the input.
	Send(Down(zoxConsole::KEY_HOME));
	Send(Down(zoxConsole::KEY_ENTER));
	EXPECT_TRUE(g_probeRuns.empty());
	EXPECT_EQ(console.GetHistoryCount(), 0);
	EXPECT_EQ(console.GetLineCount(), 0u);
	EXPECT_EQ(std::string(console.GetInputLine().c_str()), "zqtab_gamma");
}

TEST_F(ConsoleTest, ACommandThatEmptiesTheInputStillLeavesItsLineInTheHistory) {
	// "clear" runs on the program's console; point the global at this one.
	zoxConsole* previous = zox::cConsole;
	zox::cConsole = &console;
	Show();
	console.Print(zoxColor::white, "old output");
	Type("clear");
	Send(Down(zoxConsole::KEY_ENTER));
	// Put back while this console still exists; otherwise the global would point to a destroyed
	// object once the test is over.
	zox::cConsole = previous;
	// The command's own echo is stored before the command runs, so it is cleared along with the
	// old output.
	EXPECT_EQ(console.GetLineCount(), 0u);
	EXPECT_STREQ(console.GetHistoryLine(0), "clear");
}

TEST_F(ConsoleTest, WheelAndPageKeysScrollWithinTheStoredLines) {
	for (int i = 0; i < 3; ++i) {
		console.Print(zoxColor::white, "x");
	}
	EXPECT_FALSE(Send(Mouse(zoxConsole::MOUSE_WHEEL_UP))) << "hidden: the wheel is not taken";
	Show();
	// The wheel and the page keys both move by one line. With three lines stored the scroll stays
	// between 0 and 3, so the fourth step up changes nothing.
	const struct {
		inputEvent_s event;
		uint32_t scroll;
	} steps[] = {
		{Mouse(zoxConsole::MOUSE_WHEEL_UP), 1}, {Down(zoxConsole::KEY_PAGEUP), 2}, {Mouse(zoxConsole::MOUSE_WHEEL_UP), 3},
		{Mouse(zoxConsole::MOUSE_WHEEL_UP), 3}, {Down(zoxConsole::KEY_PAGEDOWN), 2},
		{Mouse(zoxConsole::MOUSE_WHEEL_DOWN), 1}, {Mouse(zoxConsole::MOUSE_WHEEL_DOWN), 0},
		{Mouse(zoxConsole::MOUSE_WHEEL_DOWN), 0},
	};
	for (size_t i = 0; i < std::size(steps); ++i) {
		// The event is taken at either end too, where the scroll cannot move further.
		EXPECT_TRUE(Send(steps[i].event));
		EXPECT_EQ(console.GetScroll(), steps[i].scroll) << "step " << i;
	}
}

TEST_F(ConsoleTest, ArrowKeysWalkTheHistoryAndWrap) {
	Show();
	// These become history entries 0, 1 and 2, the oldest first.
	for (const char* line : {"a", "b", "c"}) {
		Type(line);
		Send(Down(zoxConsole::KEY_ENTER));
	}
	ASSERT_EQ(console.GetHistoryPosition(), 0);
	// Up counts down and wraps from 0 to the last entry, so the first press gives "c" at position
	// 2. Down counts up and wraps from 2 to 0, which gives "a".
	const struct {
		int32_t key;
		const char* line;
		int32_t position;
	} steps[] = {
		{zoxConsole::KEY_UP, "c", 2},   {zoxConsole::KEY_UP, "b", 1},   {zoxConsole::KEY_DOWN, "c", 2},
		{zoxConsole::KEY_DOWN, "a", 0}, {zoxConsole::KEY_UP, "c", 2},   {zoxConsole::KEY_UP, "b", 1},
		{zoxConsole::KEY_UP, "a", 0},   {zoxConsole::KEY_DOWN, "b", 1},
	};
	for (size_t i = 0; i < std::size(steps); ++i) {
		SCOPED_TRACE("step " + std::to_string(i));
		Send(Down(steps[i].key));
		EXPECT_EQ(std::string(console.GetInputLine().c_str()), steps[i].line);
		EXPECT_EQ(console.GetHistoryPosition(), steps[i].position);
		// A recalled line is ready to be typed on: the cursor stands at its end.
		EXPECT_EQ(console.GetCursor(), console.GetInputLine().Length());
	}
}

TEST_F(ConsoleTest, ArrowKeysWithoutHistoryGiveAnEmptyLine) {
	Show();
	Type("draft");
	Send(Down(zoxConsole::KEY_UP));
	// The typed draft is replaced even though there is no entry to show, and the position has
	// nothing to wrap round to.
	EXPECT_TRUE(console.GetInputLine().IsEmpty());
	EXPECT_EQ(console.GetHistoryPosition(), 0);
	Send(Down(zoxConsole::KEY_DOWN));
	EXPECT_EQ(console.GetHistoryPosition(), 0);
}

struct completionCase_s {
	const char* name;
	const char* typed;
	// The line after the first press of Tab, the second and so on. The lists run past the last
	// match to show that the cycle starts again.
	std::vector<std::string> afterEachTab;
};

TEST_F(ConsoleTest, TabCompletesVariablesThenCommandsAndCyclesThroughMatches) {
	// Repeated presses keep matching what was typed, not the completed line: after "zqtab_alpha"
	// the next Tab still searches for "zqtab_" and finds "zqtab_beta".
	const completionCase_s cases[] = {
		{"VariablesBeforeCommandsAndWrap", "zqtab_", {"zqtab_alpha", "zqtab_beta", "zqtab_gamma", "zqtab_alpha"}},
		{"ConsoleSettings", "con_s", {"con_showfps", "con_stickySpeed", "con_showfps"}},
		{"SingleMatchStays", "zqtab_g", {"zqtab_gamma", "zqtab_gamma"}},
		{"NoMatchLeavesTheLine", "zqnomatch", {"zqnomatch", "zqnomatch"}},
	};
	for (const completionCase_s& test : cases) {
		SCOPED_TRACE(test.name);
		ConsoleEnvironment fresh;
		zoxConsole& c = *fresh.console;
		const inputEvent_s show = Down('`'), release = Up('`'), tab = Down(zoxConsole::KEY_TAB);
		c.ProcessInput(&show);
		c.ProcessInput(&release);
		for (const char* p = test.typed; *p; ++p) {
			const inputEvent_s text = TextEvent(*p);
			c.ProcessInput(&text);
		}
		for (size_t i = 0; i < test.afterEachTab.size(); ++i) {
			EXPECT_TRUE(c.ProcessInput(&tab));
			EXPECT_EQ(std::string(c.GetInputLine().c_str()), test.afterEachTab[i]) << "tab " << i + 1;
			EXPECT_EQ(c.GetCursor(), c.GetInputLine().Length());
		}
	}
}

TEST_F(ConsoleTest, TypingAfterATabStartsANewCompletion) {
	Show();
	Type("zqtab_");
	Send(Down(zoxConsole::KEY_TAB));
	Send(Down(zoxConsole::KEY_TAB));
	ASSERT_EQ(std::string(console.GetInputLine().c_str()), "zqtab_beta");
	// Four characters off "zqtab_beta" leave "zqtab_". With the g typed below, the new prefix is
	// "zqtab_g", which matches the command alone; going on with the old cycle would also have to
	// pass through it, but from "zqtab_" and not from the edited line.
	Send(Down(zoxConsole::KEY_BACKSPACE));
	Send(Down(zoxConsole::KEY_BACKSPACE));
	Send(Down(zoxConsole::KEY_BACKSPACE));
	Send(Down(zoxConsole::KEY_BACKSPACE));
	Type("g");
	Send(Down(zoxConsole::KEY_TAB));
	EXPECT_EQ(std::string(console.GetInputLine().c_str()), "zqtab_gamma");
}

// ---------------------------------------------------------------------------
// Held keys

struct repeatCase_s {
	const char* name;
	// The value for con_stickySpeed, the milliseconds a key must be held before it repeats.
	const char* speed;
	// Whether shift is down during the press itself; it is let go before the first tick.
	bool shift;
	std::vector<std::pair<uint64_t, int32_t>> ticks;  // clock at the tick, cursor after it
};

TEST_F(ConsoleTest, AHeldKeyRepeatsOncePerTickAfterTheStickyDelay) {
	// The press comes at 1000. With a delay of 500 the tick at 1500 does nothing yet, as more than
	// the delay must have passed; the one at 1516 moves the cursor. After that each tick moves it
	// by one, whatever time lies between. A delay of -20 acts as 0, so the tick at 1001 already
	// repeats.
	const repeatCase_s cases[] = {
		{"DefaultDelay", "500", false, {{1499, 10}, {1500, 10}, {1516, 9}, {1533, 8}}},
		{"NegativeDelayCountsAsZero", "-20", false, {{1000, 10}, {1001, 9}, {1002, 8}}},
		{"ShiftHeldKeyDoesNotRepeat", "500", true, {{1500, 10}, {3000, 10}, {3016, 10}}},
	};
	for (const repeatCase_s& test : cases) {
		SCOPED_TRACE(test.name);
		ScopedSetting speed(con_stickySpeed, test.speed, ScopedSetting::store_e::SET);
		ConsoleEnvironment fresh;
		zoxConsole& c = *fresh.console;
		const inputEvent_s show = Down('`'), release = Up('`');
		c.ProcessInput(&show);
		c.ProcessInput(&release);
		for (int i = 0; i < 10; ++i) {
			const inputEvent_s text = TextEvent('k');
			c.ProcessInput(&text);
		}
		// Set before the key goes down, because the delay is measured from the press.
		fresh.timer.now = 1000;
		fresh.input.shift = test.shift;
		const inputEvent_s left = Down(zoxConsole::KEY_LEFT);
		c.ProcessInput(&left);
		// With shift up again during the ticks, a missing repeat can only come from how the press
		// was taken.
		fresh.input.shift = false;
		// The press itself moved the cursor once.
		const int32_t pressed = c.GetCursor();
		EXPECT_EQ(pressed, 9);
		for (const auto& [now, cursor] : test.ticks) {
			fresh.timer.now = now;
			c.Tick();
			// The table counts as if the press had not moved the cursor, so one is taken off: an
			// entry of 9 means that the console's cursor is at 8.
			EXPECT_EQ(c.GetCursor(), cursor - 1) << "tick at " << now;
		}
		const int32_t held = c.GetCursor();
		const inputEvent_s letGo = Up(zoxConsole::KEY_LEFT);
		c.ProcessInput(&letGo);
		// The clock still stands past the delay, so a key that counted as held would move the
		// cursor in these ticks.
		c.Tick();
		c.Tick();
		EXPECT_EQ(c.GetCursor(), held) << "the release stops the repeat";
	}
}

TEST_F(ConsoleTest, AReleaseWithShiftDownStillEndsTheRepeat) {
	ScopedSetting speed(con_stickySpeed, "0", ScopedSetting::store_e::SET);
	Show();
	Type("abcdef");
	Send(Down(zoxConsole::KEY_LEFT));
	console.Tick();
	console.Tick();
	const int32_t cursor = console.GetCursor();
	// Six characters and one press leave the cursor at 5. Anything below proves that the repeat
	// was running before its end is tested.
	ASSERT_LT(cursor, 5);
	env.input.shift = true;
	Send(Up(zoxConsole::KEY_LEFT));
	console.Tick();
	EXPECT_EQ(console.GetCursor(), cursor);
}

TEST_F(ConsoleTest, StickEventsDoNotBecomeTheRepeatedKey) {
	ScopedSetting speed(con_stickySpeed, "0", ScopedSetting::store_e::SET);
	env.input.nativeText = false;
	Show();
	// Home is the held key when the stick event arrives. Repeating it keeps the cursor at 0 and
	// types nothing.
	Send(Down(zoxConsole::KEY_HOME));
	// The value is a letter on purpose: taken for a key, it would put an x into the line on the
	// ticks, since native text is off.
	Send(Event(inputEvent_s::STICK_AXES, 'x'));
	console.Tick();
	console.Tick();
	EXPECT_TRUE(console.GetInputLine().IsEmpty()) << console.GetInputLine().c_str();
}

TEST_F(ConsoleTest, TickDoesNothingWhileHidden) {
	ScopedSetting speed(con_stickySpeed, "0", ScopedSetting::store_e::SET);
	Show();
	Type("ab");
	Send(Down(zoxConsole::KEY_LEFT));
	// Hides the console while the left key is still down; its release is never sent.
	Send(Down('`'));
	console.Tick();
	console.Tick();
	// Two characters and the press itself give 1; the ticks must not move it further.
	EXPECT_EQ(console.GetCursor(), 1);
}

TEST_F(ConsoleTest, TheCursorBlinksEvery350MillisecondsOfGameTicks) {
	Show();
	// The blink clock is 20 ms a game tick.
	const struct {
		int32_t gameTick;
		bool visible;
	} ticks[] = {{0, true}, {1, false}, {18, false}, {19, true}, {36, true}, {37, false}};
	for (const auto& tick : ticks) {
		env.engine.m_iGameTick = tick.gameTick;
		console.Tick();
		EXPECT_EQ(console.IsCursorVisible(), tick.visible) << "game tick " << tick.gameTick;
	}
}

// ---------------------------------------------------------------------------
// History file

TEST_F(ConsoleTest, HistorySavesTheLast16LinesWithCrLfAndLoadsThemBack) {
	Show();
	// One line more than the history holds, so "cmd1" drops out and "cmd2" becomes entry 0.
	for (int i = 1; i <= 17; ++i) {
		Type("cmd" + std::to_string(i));
		Send(Down(zoxConsole::KEY_ENTER));
	}
	EXPECT_EQ(console.GetHistoryCount(), 16);
	EXPECT_STREQ(console.GetHistoryLine(0), "cmd2") << "the oldest entry was pushed out";
	console.SaveHistoryBufferToFile();

	std::string expected;
	for (int i = 2; i <= 17; ++i) {
		expected += "cmd" + std::to_string(i) + "\r\n";
	}
	EXPECT_EQ(ReadFileText(env.folder / "consoleHistory.txt"), expected);

	// A second console, so that its entries can only come from the file.
	const auto loaded = std::make_unique<zoxConsole>();
	loaded->LoadConsoleHistoryFile();
	ASSERT_EQ(loaded->GetHistoryCount(), 16);
	for (int i = 0; i < 16; ++i) {
		EXPECT_EQ(std::string(loaded->GetHistoryLine(i)), "cmd" + std::to_string(i + 2));
	}
	EXPECT_TRUE(loaded->GetInputLine().IsEmpty());
}

struct historyFileCase_s {
	const char* name;
	// Written in binary mode, so that the line ends reach the file exactly as given here.
	std::string bytes;
	std::vector<std::string> entries;
};

TEST_F(ConsoleTest, HistoryFileSplitsAtEveryLineEndAndSkipsEmptyPieces) {
	// Carriage return, line feed and byte 127 each end a piece. The empty piece between the two
	// bytes of a CR LF is skipped like other empty ones. A line of 600 characters is cut to 511
	// and its rest does not become a second entry, and of twenty lines the first four fall away.
	const historyFileCase_s cases[] = {
		{"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
		{"BareCrAndLf", "a\rb\nc", {"a", "b", "c"}},
		{"Byte127Separates", std::string("x") + char(127) + "y", {"x", "y"}},
		{"EmptyPiecesSkipped", "\r\n\r\nz\n\n", {"z"}},
		{"EmptyFile", "", {}},
		{"LongLineCut", RepeatConsole('w', 600) + "\n", {RepeatConsole('w', 511)}},
		{"OnlyLast16Kept",
			[] {
				std::string text;
				for (int i = 0; i < 20; ++i) {
					text += "h" + std::to_string(i) + "\n";
				}
				return text;
			}(),
			{"h4", "h5", "h6", "h7", "h8", "h9", "h10", "h11", "h12", "h13", "h14", "h15", "h16", "h17", "h18", "h19"}},
	};
	for (const historyFileCase_s& test : cases) {
		SCOPED_TRACE(test.name);
		ConsoleEnvironment fresh;
		std::ofstream(fresh.folder / "consoleHistory.txt", std::ios::binary) << test.bytes;
		fresh.console->LoadConsoleHistoryFile();
		ASSERT_EQ(fresh.console->GetHistoryCount(), static_cast<int32_t>(test.entries.size()));
		for (size_t i = 0; i < test.entries.size(); ++i) {
			EXPECT_EQ(std::string(fresh.console->GetHistoryLine(static_cast<int32_t>(i))), test.entries[i]);
		}
		EXPECT_EQ(fresh.app.printed, "") << "a readable file warns nothing";
	}
}

TEST_F(ConsoleTest, OnlyTheLastLinesOfAHugeHistoryFileAreRead) {
	// 64 GiB, sparse: read whole it could not even be held in memory.
	const std::filesystem::path path = env.folder / "consoleHistory.txt";
	std::ofstream(path, std::ios::binary) << "first\n";
	// Growing the file fills the gap with zero bytes that need not be stored on disk.
	std::filesystem::resize_file(path, 64ull << 30);
	{
		// Opened for appending, so the tail goes behind the gap and the long file is not cut back.
		std::ofstream tail(path, std::ios::binary | std::ios::app);
		// The first break ends the run of zero bytes. The 700 characters make a line longer than
		// an entry can hold, right before the seventeen short ones, of which "last0" is one too
		// many.
		tail << "\n" << RepeatConsole('p', 700) << "\n";
		for (int i = 0; i < 17; ++i) {
			tail << "last" << i << "\r\n";
		}
	}
	console.LoadConsoleHistoryFile();
	// Removed before the assertion, which would leave the test early with the huge file still
	// there.
	std::filesystem::remove(path);
	ASSERT_EQ(console.GetHistoryCount(), 16) << env.app.printed;
	EXPECT_STREQ(console.GetHistoryLine(0), "last1");
	EXPECT_STREQ(console.GetHistoryLine(15), "last16");
}

TEST(ConsoleHistoryText, ALineWhoseStartWasNotReadIsDropped) {
	zoxArray<zoxStr> lines;
	const std::string text = "tail of a line\nwhole\r\nnext";
	// The third argument says that the data may begin in the middle of a line, so everything up to
	// the first line end is skipped. The last piece counts without a line end.
	zoxConsole::ParseHistoryText(text.data(), text.size(), true, lines);
	ASSERT_EQ(lines.Length(), 2u);
	EXPECT_STREQ(lines[0].c_str(), "whole");
	EXPECT_STREQ(lines[1].c_str(), "next");
	zoxConsole::ParseHistoryText(text.data(), text.size(), false, lines);
	// The same array is passed again: 3 entries and not 5 show that it is emptied before it is
	// filled.
	EXPECT_EQ(lines.Length(), 3u) << "read from its start, the first line counts";
}

TEST_F(ConsoleTest, AMissingHistoryIsAFirstStartAnUnreadableOrUnwritableOneWarnsWithTheFullPath) {
	const std::string path = (env.folder / "consoleHistory.txt").string();
	console.LoadConsoleHistoryFile();
	EXPECT_EQ(env.app.printed, "") << "no history yet is no fault";
	EXPECT_EQ(console.GetHistoryCount(), 0);

	// Found missing at the start, then unwritable (a folder made since).
	std::filesystem::create_directory(path);
	// A folder in the file's place makes the save fail. The load before found nothing there, so
	// saving is still allowed and the failure is reported.
	console.SaveHistoryBufferToFile();
	EXPECT_EQ(env.app.printed, "zoxConsole::SaveHistoryBufferToFile: Unable to save " + path + "\n");
	std::filesystem::remove(path);

	// There at the start but not to be read: the player's, never saved over.
	const struct {
		const char* what;
		bool folder; // else a link to itself
	} cases[] = {{"a folder", true}, {"a link that leads round in a circle", false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// Takes away what the case before left; for a link this removes the link itself.
		std::filesystem::remove(path);
		if (c.folder) {
			std::filesystem::create_directory(path);
		} else {
			// The target is relative to the folder the link lies in, so the link leads to itself
			// and cannot be opened.
			std::filesystem::create_symlink("consoleHistory.txt", path);
		}
		// The failed load decides whether the same console saves later, so each case needs its
		// own.
		zoxConsole fresh;
		env.app.printed.clear();
		fresh.LoadConsoleHistoryFile();
		EXPECT_EQ(env.app.printed,
			"zoxConsole::LoadConsoleHistoryFile: Unable to load " + path + "; it is not saved over\n");
		env.app.printed.clear();
		fresh.SaveHistoryBufferToFile();
		// The save is skipped without a word, since the load has already said that it would be.
		EXPECT_EQ(env.app.printed, "");
		// symlink_status looks at the link itself; following it would go round in the circle and
		// never reach a file.
		const std::filesystem::file_status left = std::filesystem::symlink_status(path);
		EXPECT_EQ(std::filesystem::is_directory(left), c.folder);
		EXPECT_EQ(std::filesystem::is_symlink(left), !c.folder) << "left as it was";
	}
}

TEST_F(ConsoleTest, InitLoadsTheHistoryFromTheUserFolder) {
	std::ofstream(env.folder / "consoleHistory.txt", std::ios::binary) << "first\r\nsecond\r\n";
	// The file has to be there before this call, which loads the history itself.
	console.Init();
	EXPECT_EQ(console.GetHistoryCount(), 2);
	EXPECT_STREQ(console.GetHistoryLine(1), "second");
}

// ---------------------------------------------------------------------------
// Drawing layout

TEST(ConsolePanel, PanelQuadsCoverTheTopElevenSixteenthsWithTwoEdges) {
	zoxConsole::panelVertex_s vertices[zoxConsole::PANEL_VERTEX_COUNT];
	uint16_t indices[zoxConsole::PANEL_INDEX_COUNT];
	zoxConsole::BuildPanel(800.0f, 600.0f, vertices, indices);
	const float p = 412.5f;  // 600 * 11 / 16
	const zoxColor panel{4, 16, 16, 192}, edge{64, 255, 255, 255};
	// Four corners to a quad, right before left and top before bottom. The first quad is the panel
	// down to p + 4; the other two are edges one pixel high, at p - 17 above the input row and at
	// p + 4 under the panel.
	const struct {
		float x, y, u;
		zoxColor colour;
	} expected[12] = {
		{800, 0, 1, panel}, {0, 0, 0, panel}, {800, p + 4, 1, panel}, {0, p + 4, 0, panel},
		{800, p - 17, 1, edge}, {0, p - 17, 0, edge}, {800, p - 16, 1, edge}, {0, p - 16, 0, edge},
		{800, p + 4, 1, edge}, {0, p + 4, 0, edge}, {800, p + 5, 1, edge}, {0, p + 5, 0, edge},
	};
	for (int i = 0; i < 12; ++i) {
		SCOPED_TRACE("vertex " + std::to_string(i));
		EXPECT_FLOAT_EQ(vertices[i].x, expected[i].x);
		EXPECT_FLOAT_EQ(vertices[i].y, expected[i].y);
		EXPECT_FLOAT_EQ(vertices[i].z, 0.0f);
		EXPECT_FLOAT_EQ(vertices[i].u, expected[i].u);
		EXPECT_FLOAT_EQ(vertices[i].v, 0.0f);
		EXPECT_EQ(vertices[i].colour, expected[i].colour);
	}
	// Two triangles to a quad that share the diagonal between its second and third corner; each
	// further quad adds 4 to the numbers.
	const uint16_t expectedIndices[18] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11};
	for (int i = 0; i < 18; ++i) {
		EXPECT_EQ(indices[i], expectedIndices[i]) << "index " << i;
	}
}

// Every character is 8 pixels wide in these tests.
float FixedWidth(const zoxFont*, const char* text, int32_t count) {
	// A count from 1 up to the text's length measures that many characters. A count of 0 measures
	// the whole text, so a caller that wants the width of nothing must not ask with 0.
	const int32_t length = static_cast<int32_t>(std::strlen(text));
	return 8.0f * static_cast<float>(count > 0 && count < length ? count : length);
}

// Measures text with FixedWidth, so that the expected positions can be worked out by hand.
class ConsoleDrawTest : public ConsoleTest {
protected:
	void SetUp() override {
		// The hooks belong to the class and not to one console, so the earlier ones are kept here
		// and set again in TearDown.
		m_saved = zoxConsole::DrawHooks();
		zoxConsole::SetDrawHooks({nullptr, &FixedWidth, nullptr});
	}
	void TearDown() override { zoxConsole::SetDrawHooks(m_saved); }

	// Turns a frame into plain pairs of text and position, so that content, place and order are
	// compared at once. Colours are left out and checked separately.
	std::vector<std::pair<std::string, std::pair<float, float>>> Texts(const zoxConsole::drawFrame_s& frame) {
		std::vector<std::pair<std::string, std::pair<float, float>>> texts;
		for (const zoxConsole::drawText_s& text : frame.texts) {
			texts.push_back({text.text.c_str(), {text.x, text.y}});
		}
		return texts;
	}

private:
	zoxConsole::drawHooks_s m_saved{};
};

TEST_F(ConsoleDrawTest, ShownConsoleLaysOutVersionsPromptCursorInputAndRows) {
	console.Print(zoxColor::green, "older\nnewest");
	Show();
	Type("abc");
	Send(Down(zoxConsole::KEY_LEFT));
	zoxConsole::drawFrame_s frame;
	console.BuildDrawFrame(1000.0f, 800.0f, frame);
	// 800 * 11 / 16, the line that the rows of the console are measured from.
	const float p = 550.0f;
	EXPECT_TRUE(frame.drawPanel);
	EXPECT_EQ(frame.textsBeforePanel, 0u);
	using text_t = std::pair<std::string, std::pair<float, float>>;
	// The version lines end 8 pixels before the right edge: 22 characters take 176, so the first
	// starts at 816. The input begins at 16, behind the two characters of the prompt, and the
	// cursor stands two characters further, at 32. Output rows go upwards from p - 37 in steps of
	// 16, the newest lowest.
	const std::vector<text_t> expected = {
		{"Zox Engine 3.6 (Ombra)", {1000 - 22 * 8 - 8, p - 53}},
		{"Morvaneth 1.4.1", {1000 - 15 * 8 - 8, p - 36}},
		{"> ", {0, p - 15}},
		{"_", {16 + 2 * 8, p - 15}},
		{"abc", {16, p - 15}},
		{"newest", {0, p - 37}},
		{"older", {0, p - 53}},
	};
	EXPECT_EQ(Texts(frame), expected);
	EXPECT_EQ(frame.cursorText, 3) << "the blinking cursor is named, so the renderer can draw it apart";
	EXPECT_EQ(frame.texts[0].colour, zoxColor::red);
	EXPECT_EQ(frame.texts[1].colour, zoxColor::yellow);
	EXPECT_EQ(frame.texts[5].colour, zoxColor::green);
}

TEST_F(ConsoleDrawTest, HiddenConsoleDrawsOnlyRowsWhenAlwaysShownAndFpsWhenAsked) {
	console.Print(zoxColor::white, "row");
	env.engine.m_iFrameRate = 12;
	const struct {
		const char* name;
		const char* always;
		const char* fps;
		std::vector<std::string> texts;
		// The height of the first text. 0.6875 is 11/16, so the row stands at 330 - 37 = 293, the
		// same place it has with the panel open.
		float firstRowY;
	} cases[] = {
		{"NothingByDefault", "0", "0", {}, 0},
		{"AlwaysShowDrawsRowsOnly", "1", "0", {"row"}, 0.6875f * 480 - 37},
		{"FpsAlone", "0", "1", {"fps: 12"}, 32},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		ScopedSetting always(con_alwaysShowConsole, test.always, ScopedSetting::store_e::SET);
		ScopedSetting fps(con_showfps, test.fps, ScopedSetting::store_e::SET);
		zoxConsole::drawFrame_s frame;
		console.BuildDrawFrame(640.0f, 480.0f, frame);
		EXPECT_FALSE(frame.drawPanel);
		std::vector<std::string> texts;
		for (const zoxConsole::drawText_s& text : frame.texts) {
			texts.push_back(text.text.c_str());
		}
		EXPECT_EQ(texts, test.texts);
		EXPECT_EQ(frame.cursorText, -1) << "no cursor without the panel";
		// The case without texts has no first row to look at.
		if (!frame.texts.IsEmpty()) {
			EXPECT_FLOAT_EQ(frame.texts[0].y, test.firstRowY);
		}
	}
}

TEST_F(ConsoleDrawTest, FrameRateComesBeforeThePanelAtTheTopRight) {
	ScopedSetting fps(con_showfps, "1", ScopedSetting::store_e::SET);
	env.engine.m_iFrameRate = 57;
	Show();
	zoxConsole::drawFrame_s frame;
	console.BuildDrawFrame(640.0f, 480.0f, frame);
	ASSERT_FALSE(frame.texts.IsEmpty());
	// Counts the texts at the front of the list that belong under the panel, here the frame rate
	// alone.
	EXPECT_EQ(frame.textsBeforePanel, 1u);
	EXPECT_EQ(std::string(frame.texts[0].text.c_str()), "fps: 57");
	// Seven characters take 56 pixels, and 16 more stay free at the right edge.
	EXPECT_FLOAT_EQ(frame.texts[0].x, 640.0f - 72.0f);
	EXPECT_FLOAT_EQ(frame.texts[0].y, 32.0f);
	EXPECT_EQ(frame.texts[0].colour, zoxColor::white);
	EXPECT_TRUE(frame.drawPanel);
}

TEST_F(ConsoleDrawTest, CursorAtZeroSitsAtTheInputStart) {
	Show();
	Type("abc");
	Send(Down(zoxConsole::KEY_HOME));
	zoxConsole::drawFrame_s frame;
	console.BuildDrawFrame(640.0f, 480.0f, frame);
	ASSERT_GE(frame.texts.Length(), 4u);
	EXPECT_EQ(std::string(frame.texts[3].text.c_str()), "_");
	// FixedWidth answers a count of 0 with the whole 24 pixels, which would put the cursor at 40
	// and not at 16.
	EXPECT_FLOAT_EQ(frame.texts[3].x, 16.0f) << "a count of 0 must not measure the whole line";
}

TEST_F(ConsoleDrawTest, RowsScrolledPastTheWrapContinueFromTheRingsEnd) {
	// Six lines more than the ring holds, so the newest ones lie in entries 0 to 5 and going back
	// crosses from entry 0 to 1023.
	for (int i = 0; i < 1030; ++i) {
		console.Print(zoxColor::white, ("line " + std::to_string(i)).c_str());
	}
	Show();
	for (int i = 0; i < 10; ++i) {
		console.LineScroll(true);
	}
	zoxConsole::drawFrame_s frame;
	// At this height the rows start from 4800 * 11 / 16 = 3300, tall enough for some two hundred
	// of them.
	console.BuildDrawFrame(640.0f, 4800.0f, frame);
	std::vector<std::string> rows;
	// After the two version lines, the prompt and the cursor (the input is empty).
	for (uint32_t i = 4; i < frame.texts.Length(); ++i) {
		rows.push_back(frame.texts[i].text.c_str());
	}
	// Head 6, scrolled back 10: the newest row shown is entry 1019 ("line 1019").
	ASSERT_GE(rows.size(), 3u);
	EXPECT_EQ(rows[0], "line 1019");
	EXPECT_EQ(rows[1], "line 1018");
	// Rows stop at the top of the window: (3300 - 37) / 16 + 1 rows fit.
	EXPECT_EQ(rows.size(), 204u);
}

TEST_F(ConsoleDrawTest, AScrollLeftBeyondTheLinesAfterClearingDrawsNoRows) {
	console.Print(zoxColor::white, "a\nb\nc");
	Show();
	console.LineScroll(true);
	console.LineScroll(true);
	// Leaves the scroll at 2, while the print below stores just one line. Going back two from
	// there leads past the stored lines, so even "d" is not drawn.
	console.ClearOutput();
	console.Print(zoxColor::white, "d");
	zoxConsole::drawFrame_s frame;
	console.BuildDrawFrame(640.0f, 480.0f, frame);
	EXPECT_EQ(frame.texts.Length(), 4u) << "versions, prompt and cursor only";
}


// A frame built again refills the texts it holds: after a frame with more
// texts, with fewer, and with as many, it holds exactly what a fresh frame
// would, and texts it reuses keep their buffers.
TEST_F(ConsoleDrawTest, AFrameBuiltAgainHoldsWhatAFreshFrameWouldAndReusesItsTexts) {
	console.Print(zoxColor::white, "one\ntwo\nthree");
	Show();
	zoxConsole::drawFrame_s reused;
	console.BuildDrawFrame(640.0f, 480.0f, reused);
	// Kept for its address alone, which is compared at the end; the characters behind it are not
	// read through this pointer.
	const char* firstBuffer = reused.texts[0].text.c_str();

	console.ClearOutput();
	console.Print(zoxColor::green, "four");
	// The first pass goes from three output rows down to one; the second finds as many texts as it
	// needs.
	for (int pass = 0; pass < 2; ++pass) {
		console.BuildDrawFrame(640.0f, 480.0f, reused);
		zoxConsole::drawFrame_s fresh;
		console.BuildDrawFrame(640.0f, 480.0f, fresh);
		EXPECT_EQ(Texts(reused), Texts(fresh)) << "pass " << pass;
		// Checked before the loop, which reads both frames at the same index.
		ASSERT_EQ(reused.texts.Length(), fresh.texts.Length());
		for (uint32_t i = 0; i < fresh.texts.Length(); ++i) {
			EXPECT_EQ(reused.texts[i].colour, fresh.texts[i].colour) << "text " << i;
		}
		EXPECT_EQ(reused.textsBeforePanel, fresh.textsBeforePanel);
		EXPECT_EQ(reused.drawPanel, fresh.drawPanel);
	}
	EXPECT_EQ(reused.texts[0].text.c_str(), firstBuffer) << "the first text kept its buffer";
}

}

// The console's help and the options screens show a setting's description:
// one that says nothing, or says it is still to be written, tells the player
// nothing about what the setting changes.
TEST(ConsoleSettings, EverySettingTheCoreRegistersSaysWhatItDoes) {
	uint32_t settings = 0;
	for (zoxCvar* variable = zox::cCvars->First(); variable; variable = variable->GetNext()) {
		const char* description = variable->GetDescription();
		// A std::string must not be built from a null pointer, so a missing description is treated
		// like an empty one.
		const std::string text = description ? description : "";
		EXPECT_FALSE(text.empty()) << variable->GetName();
		EXPECT_EQ(text.find("TODO"), std::string::npos) << variable->GetName() << ": \"" << text << "\"";
		++settings;
	}
	// The loop would pass without checking a thing if the list were empty, so a minimum number is
	// asked for.
	EXPECT_GT(settings, 20u) << "the core's settings are registered";
	EXPECT_NE(zox::cCvars->Get("con_stickySpeed"), nullptr);
	EXPECT_NE(zox::cCvars->Get("con_alwaysShowConsole"), nullptr);
}
