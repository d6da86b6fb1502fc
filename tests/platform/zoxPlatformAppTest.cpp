/*
 * Exercises the application object's printing, message boxes, fatal errors, argument lookup, clock
 * and stream reopening. Printed text is formatted, then handed with its colour to a console hook
 * and, as text alone, to LowLevelPrint; both ends record it, so the two records can be compared
 * entry by entry. The print fixture clears the shared console record and the developer flag and
 * installs the hooks before each test. Message boxes end in a subclass that returns a preset
 * answer instead of opening a window, and code that ends the process or takes over its streams
 * runs in the child process of a death test.
 */
#include "platform/zoxPlatformApp.h"

#include "math/zoxColor.h"
#include "platform/sdl/zoxPlatformAppSDL.h"
#include "platform/zoxPlatformConsole.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Everything LowLevelPrint receives. The print family calls it under its lock.
class RecordingApp : public zoxPlatformApp {
public:
	void LowLevelPrint(const char* text) override { logged.emplace_back(text); }
	std::vector<std::string> logged;
};

struct consoleLine_s {
	zoxColor colour;
	std::string text;
};

// The in-game console's place: what the print family hands over.
std::vector<consoleLine_s> g_consoleLines;
// Read through the hook when it is asked, so a test can change it after the hooks are installed.
bool g_developer = false;

void RecordConsole(const zoxColor& colour, const char* text) {
	g_consoleLines.push_back({colour, text});
}

bool DeveloperSetting() {
	return g_developer;
}

// The application here is not made the global one; tests call it directly, and the one that needs
// the global pointer sets it and puts it back itself.
class PrintTest : public testing::Test {
protected:
	void SetUp() override {
		g_consoleLines.clear();
		g_developer = false;
		m_imports.imports.console = {&RecordConsole, &DeveloperSetting};
		m_imports.Install();
	}

	ScopedPlatformImports m_imports;
	RecordingApp m_app;
};

// WarningVA takes a started argument list, which has to come from a function with variable
// arguments such as this one.
void WarningThroughVA(zoxPlatformApp& app, const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	app.WarningVA(fmt, args);
	va_end(args);
}

// With printed false, neither the console nor the log may receive anything, and the colour and
// text of the row are not looked at.
struct printCase_s {
	const char* name;
	std::function<void(zoxPlatformApp&)> print;
	bool developer;
	bool printed;
	zoxColor colour;
	const char* text;
};

// The test library finds this by its name and argument type and uses it to show the row by name in
// its output.
void PrintTo(const printCase_s& c, std::ostream* os) {
	*os << c.name;
}

// In the last row the argument itself contains "%d" and "%s". If the finished text were used as a
// format again, it would ask for values nobody passed.
const printCase_s kPrintCases[] = {
	{"PrintfInWhite", [](zoxPlatformApp& a) { a.Printf("a %d %s\n", 1, "x"); }, false, true, zoxColor::white,
		"a 1 x\n"},
	{"CPrintfInCallersColour", [](zoxPlatformApp& a) { a.CPrintf(zoxColor::cyan, "%ix%i (%i)\n", 800, 600, 60); },
		false, true, zoxColor::cyan, "800x600 (60)\n"},
	{"WarningInYellow", [](zoxPlatformApp& a) { a.Warning("Warning: %s not found\n", "a.cfg"); }, false, true,
		zoxColor::yellow, "Warning: a.cfg not found\n"},
	{"WarningVAInYellow", [](zoxPlatformApp& a) { WarningThroughVA(a, "w%c", '!'); }, false, true, zoxColor::yellow,
		"w!"},
	{"DPrintfWithDeveloperInLightGrey", [](zoxPlatformApp& a) { a.DPrintf("dev %d", 2); }, true, true,
		zoxColor(224, 224, 224, 255), "dev 2"},
	{"DPrintfWithoutDeveloperPrintsNothing", [](zoxPlatformApp& a) { a.DPrintf("dev %d", 2); }, false, false,
		zoxColor::white, ""},
	{"PercentInArgumentsIsNotFormattedAgain", [](zoxPlatformApp& a) { a.Printf("%s", "100% %d %s"); }, false, true,
		zoxColor::white, "100% %d %s"},
};

class PrintFamilyTest : public PrintTest, public testing::WithParamInterface<printCase_s> {};

TEST_P(PrintFamilyTest, HandsTheTextToTheConsoleInItsColourAndLogsIt) {
	const printCase_s& c = GetParam();
	g_developer = c.developer;
	c.print(m_app);
	// Both records are checked, since text held back from the console could still have reached the
	// log.
	if (!c.printed) {
		EXPECT_TRUE(g_consoleLines.empty());
		EXPECT_TRUE(m_app.logged.empty());
		return;
	}
	ASSERT_EQ(g_consoleLines.size(), 1u);
	EXPECT_EQ(g_consoleLines[0].text, c.text);
	EXPECT_TRUE(g_consoleLines[0].colour == c.colour)
		<< "colour " << int(g_consoleLines[0].colour.r) << "," << int(g_consoleLines[0].colour.g) << ","
		<< int(g_consoleLines[0].colour.b) << "," << int(g_consoleLines[0].colour.a);
	EXPECT_EQ(m_app.logged, std::vector<std::string>{c.text});
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PrintFamilyTest, testing::ValuesIn(kPrintCases),
	[](const testing::TestParamInfo<printCase_s>& info) { return std::string(info.param.name); });

// A box is as wide as its longest line: a long error is broken at blanks to
// fit the screen, a word longer than a line cut, the text's own breaks kept.
TEST(MessageText, LongLinesAreBrokenAtBlanksToTheColumns) {
	// The blank at a break is replaced by the line end. With 9 columns "one two" is 7 wide and
	// adding " three" would make 13, so it breaks; "three four" would be 10 and breaks too.
	// "second line" is exactly 11 and still fits in 11. Zero columns means no limit.
	const struct {
		const char* text;
		int32_t columns;
		const char* wrapped;
	} cases[] = {
		{"short", 10, "short"},
		{"one two three four", 9, "one two\nthree\nfour"},
		{"exactly10!", 10, "exactly10!"},
		{"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
		{"first line\nsecond line here", 11, "first line\nsecond line\nhere"},
		{"trailing\n", 20, "trailing\n"},
		{"", 10, ""},
		{"no limit at all", 0, "no limit at all"},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(zoxPlatformApp::WrapMessageText(c.text, c.columns).c_str(), c.wrapped) << c.text;
	}
	// A null text is accepted and gives an empty one.
	EXPECT_STREQ(zoxPlatformApp::WrapMessageText(nullptr, 10).c_str(), "");
}

// A missing developer hook counts as developer mode being off, so DPrintf stays silent instead of
// calling through null.
TEST_F(PrintTest, DPrintfWithoutDeveloperQueryPrintsNothing) {
	m_imports.imports.console.developer = nullptr;
	m_imports.Install();
	m_app.DPrintf("hidden");
	EXPECT_TRUE(m_app.logged.empty());
	EXPECT_TRUE(g_consoleLines.empty());
}

TEST_F(PrintTest, WithoutConsoleTheTextIsStillLogged) {
	m_imports.imports.console.print = nullptr;
	m_imports.Install();
	m_app.Printf("plain %d\n", 3);
	EXPECT_EQ(m_app.logged, std::vector<std::string>{"plain 3\n"});
}

// The cut is made before the text is handed on, so console and log receive the same 4095
// characters.
TEST_F(PrintTest, LongTextIsCutTo4095Characters) {
	const std::string text(5000, 'x');
	m_app.Printf("%s", text.c_str());
	ASSERT_EQ(m_app.logged.size(), 1u);
	EXPECT_EQ(m_app.logged[0], text.substr(0, 4095));
	ASSERT_EQ(g_consoleLines.size(), 1u);
	EXPECT_EQ(g_consoleLines[0].text.size(), 4095u);
}

// No arguments follow the text, so treating it as a format would read values that were not passed.
TEST_F(PrintTest, LogPrintsTextContainingPercentUnchanged) {
	m_app.Log("100% %d %s\n");
	EXPECT_EQ(m_app.logged, std::vector<std::string>{"100% %d %s\n"});
	EXPECT_TRUE(g_consoleLines.empty()) << "Log does not reach the console";
}

// The threads may interleave in any way; what must hold is that each entry is one thread's whole
// line, that a thread's lines keep their order, and that console and log list them in the same
// order. The recording vectors have no lock of their own and rely on the one the print family
// holds.
TEST_F(PrintTest, TwoThreadsPrintWholeLinesInTheirOwnOrder) {
	constexpr int kLines = 3000;
	auto printer = [this](char letter) {
		const std::string body(300, letter);
		for (int i = 0; i < kLines; ++i) {
			// Odd lines go through Printf and even ones through Warning, so two entry points
			// compete for the lock and the colour of a line follows from its number.
			if (i % 2) {
				m_app.Printf("%s %d\n", body.c_str(), i);
			} else {
				m_app.Warning("%s %d\n", body.c_str(), i);
			}
		}
	};
	std::thread a(printer, 'a');
	std::thread b(printer, 'b');
	a.join();
	b.join();

	ASSERT_EQ(m_app.logged.size(), 2u * kLines);
	ASSERT_EQ(g_consoleLines.size(), 2u * kLines);
	int next[2] = {0, 0};
	for (size_t i = 0; i < m_app.logged.size(); ++i) {
		const std::string& line = m_app.logged[i];
		ASSERT_FALSE(line.empty());
		const int writer = line[0] == 'a' ? 0 : 1;
		const std::string expected = std::string(300, line[0]) + " " + std::to_string(next[writer]) + "\n";
		ASSERT_EQ(line, expected) << "log entry " << i << " is not a whole line of one thread";
		// Equal positions in both records show that handing text to the console and to the log
		// happens as one step, with no other thread's line in between.
		ASSERT_EQ(g_consoleLines[i].text, line) << "console and log disagree at entry " << i;
		ASSERT_TRUE(g_consoleLines[i].colour == (next[writer] % 2 ? zoxColor::white : zoxColor::yellow));
		++next[writer];
	}
}

// A platform console that cannot print natively: Log stamps its texts.
class StampingConsole : public zoxPlatformConsole {
public:
	void Init() override {}
	bool IsValid() override { return true; }
	bool Check() override { return true; }
	bool IsNative() override { return false; }
	void Write(const char*, size_t) override {}
	zoxStr GetInput() override { return zoxStr(); }
};

// Adds a platform console to the print fixture, whose hooks are set up first. The pointer is
// global and the console is a member, so TearDown must restore it before the member goes away.
class StampedLogTest : public PrintTest {
protected:
	void SetUp() override {
		PrintTest::SetUp();
		m_previous = zoxPlatform::cConsole;
		zoxPlatform::cConsole = &m_console;
	}
	void TearDown() override {
		zoxPlatform::cConsole = m_previous;
		PrintTest::TearDown();
	}

	// The stamp takes ten characters, as in "12:34:56: ". Digits stand at 0, 1, 3, 4, 6 and 7, and
	// joining positions 2, 5 and 8 to 9 gives three colons and a blank; the text begins at
	// position 10. The length is asserted first because the positions are indexed directly.
	static void ExpectStamped(const std::string& logged, const std::string& text) {
		// "hh:mm:ss: "
		ASSERT_GE(logged.size(), 10u);
		for (size_t i : {0, 1, 3, 4, 6, 7}) {
			EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(logged[i]))) << logged.substr(0, 40);
		}
		EXPECT_EQ(logged.substr(2, 1) + logged.substr(5, 1) + logged.substr(8, 2), "::: ") << logged.substr(0, 40);
		EXPECT_EQ(logged.substr(10), text);
	}

	StampingConsole m_console;
	zoxPlatformConsole* m_previous = nullptr;
};

TEST_F(StampedLogTest, LogFormatsAndStampsItsText) {
	m_app.Log("value %d\n", 5);
	ASSERT_EQ(m_app.logged.size(), 1u);
	ExpectStamped(m_app.logged[0], "value 5\n");
}

TEST_F(StampedLogTest, PrintedTextIsStampedButNotFormattedAgain) {
	m_app.Printf("%s", "50% %d %s done\n");
	ASSERT_EQ(m_app.logged.size(), 1u);
	ExpectStamped(m_app.logged[0], "50% %d %s done\n");
}

// The limit applies to the text without its stamp: 3583 characters remain of 4000, and the whole
// entry is 3593 long.
TEST_F(StampedLogTest, StampedTextKeeps3583Characters) {
	const std::string text(4000, 'y');
	m_app.Log("%s", text.c_str());
	ASSERT_EQ(m_app.logged.size(), 1u);
	ExpectStamped(m_app.logged[0], text.substr(0, 3583));
}

// ---------------------------------------------------------------------------
// Fatal errors and message boxes

// The SDL application with the native box answered by the test: the box is
// described on standard error (visible to death tests) and recorded.
class ScriptedSDLApp : public zoxPlatformAppSDL {
public:
	// Holds copies of the strings, so the record does not depend on how long the caller keeps the
	// box it passed.
	struct shown_s {
		uint32_t flags;
		std::string title;
		std::string message;
		bool hasParent;
		std::vector<std::string> buttons; // "text/id/flags"
	};

	int answer = 0;
	std::vector<shown_s> shown;

protected:
	int ShowNativeMessageBox(const msgBoxData_s& box, SDL_Window* parent) override {
		shown_s record{box.flags, box.title, box.message, parent != nullptr, {}};
		std::string described;
		for (int32_t i = 0; i < box.buttonCount; ++i) {
			record.buttons.push_back(std::string(box.buttons[i].text) + "/" + std::to_string(box.buttons[i].id) + "/" +
				std::to_string(box.buttons[i].flags));
			described += (i ? "," : "") + record.buttons.back();
		}
		// A death test runs in a child process, where the recorded list is lost when it ends. This
		// line on standard error is what the parent can still match.
		std::fprintf(stderr, "box[%u|%s|%s|%s]\n", box.flags, box.title, box.message, described.c_str());
		shown.push_back(record);
		return answer;
	}
};

// Tests that swap the global pointer have to restore it, or this one would depend on the order
// they run in.
TEST(PlatformAppTest, SDLBackEndInstallsItselfAsTheApplication) {
	EXPECT_EQ(zoxPlatform::cApp, &g_cSDLApp);
}

// The pattern also fixes the order: the text goes to standard error first, then the box is shown.
// The box has flags 16, the title "Error" and a single OK button with id 0 and flags 1.
TEST(PlatformAppDeathTest, SDLErrorReportsOnStandardErrorShowsTheBoxAndExitsWithTheErrorStatus) {
	EXPECT_EXIT(
		{
			ScriptedSDLApp app;
			app.Error("boom %d", 3);
		},
		testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS), "Error - boom 3\n.*box\\[16\\|Error\\|boom 3\\|OK/0/1\\]");
}

// The status is written out as a number, so a change of the value is noticed by whatever waits for
// it.
TEST(PlatformAppDeathTest, BaseErrorEndsWithStatus42) {
	EXPECT_EXIT(
		{
			RecordingApp app;
			app.Error("no back end %s", "here");
		},
		testing::ExitedWithCode(42), "Error - no back end here");
}

// The answer is a button id, with -1 for a box closed without choosing one.
struct yesNoCase_s {
	const char* name;
	int answer;
};

void PrintTo(const yesNoCase_s& c, std::ostream* os) {
	*os << c.name;
}

class MessageYesNoTest : public testing::TestWithParam<yesNoCase_s> {};

TEST_P(MessageYesNoTest, AsksWithNoThenYesAndAnswersTheChosenId) {
	const int answer = GetParam().answer;
	// Yes has id 0 and No has id 1, so the answer must be compared with the ids and not used as a
	// truth value. Flags of 1 on Yes make it the button for the return key.
	const std::vector<std::string> buttons = {"No/1/0", "Yes/0/1"};

	ScriptedSDLApp sdl;
	sdl.answer = answer;
	testing::internal::CaptureStderr();
	EXPECT_EQ(sdl.MessageYesNo("Overwrite %s?", "save 3"), answer);
	const std::string err = testing::internal::GetCapturedStderr();
	// Searching backwards from position 0 can match only at the start, so this checks that the
	// question is printed before anything else.
	EXPECT_EQ(err.rfind("Info - Overwrite save 3?\n", 0), 0u) << err;
	ASSERT_EQ(sdl.shown.size(), 1u);
	EXPECT_EQ(sdl.shown[0].flags, zoxPlatformApp::MSGBOX_INFORMATION);
	EXPECT_EQ(sdl.shown[0].title, "Info");
	EXPECT_EQ(sdl.shown[0].message, "Overwrite save 3?");
	EXPECT_FALSE(sdl.shown[0].hasParent);
	EXPECT_EQ(sdl.shown[0].buttons, buttons);

	// The base form asks through ShowMessageBox, which the fake answers.
	FakePlatformApp fake;
	fake.nextAnswer = answer;
	testing::internal::CaptureStderr();
	EXPECT_EQ(fake.MessageYesNo("Overwrite %s?", "save 3"), answer);
	// The output is not checked here, but a capture that was started has to be ended before the
	// next one.
	testing::internal::GetCapturedStderr();
	ASSERT_EQ(fake.boxes.size(), 1u);
	EXPECT_EQ(fake.boxes[0].title, "Info");
	EXPECT_EQ(fake.boxes[0].buttonTexts, (std::vector<std::string>{"No", "Yes"}));
	EXPECT_EQ(fake.boxes[0].buttons[1].id, zoxPlatformApp::MSGBOX_ID_YES);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageYesNoTest,
	testing::Values(yesNoCase_s{"Yes", 0}, yesNoCase_s{"No", 1}, yesNoCase_s{"Closed", -1}),
	[](const testing::TestParamInfo<yesNoCase_s>& info) { return std::string(info.param.name); });

// Reports from code that may run before the application exists: standard
// error until then, the print family (with the warning colour) after, whole up
// to the print family's own length.
TEST_F(PrintTest, ReportsReachStandardErrorBeforeTheApplicationAndItsConsoleAfter) {
	struct case_s {
		const char* name;
		// Print and Warn take variable arguments and do not fit this pointer type; the lambdas,
		// which capture nothing, do.
		void (*report)(const char* text);
		zoxColor colour;
	};
	const case_s cases[] = {
		{"Print", [](const char* text) { zoxPlatform::Print("%s", text); }, zoxColor::white},
		{"Warn", [](const char* text) { zoxPlatform::Warn("%s", text); }, zoxColor::yellow},
	};
	// Well below the 4095 characters the print family keeps, so it must arrive uncut.
	const std::string longText(3000, 'x');
	zoxPlatformApp* previous = zoxPlatform::cApp;
	for (const case_s& c : cases) {
		zoxPlatform::cApp = nullptr;
		testing::internal::CaptureStderr();
		c.report("early\n");
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "early\n") << c.name;
		EXPECT_TRUE(g_consoleLines.empty()) << c.name;

		zoxPlatform::cApp = &m_app;
		c.report(longText.c_str());
		// Restored before the assertions, since a failed one leaves the test at once and the
		// pointer would be left on a destroyed application.
		zoxPlatform::cApp = previous;
		ASSERT_EQ(g_consoleLines.size(), 1u) << c.name;
		EXPECT_EQ(g_consoleLines[0].text, longText) << c.name << ": cut shorter than the print family cuts";
		EXPECT_TRUE(g_consoleLines[0].colour == c.colour) << c.name;
		// Each round expects exactly one console line.
		g_consoleLines.clear();
		m_app.logged.clear();
	}
}

// The general box is not shown without a window and says so by its return value. MessageYesNo
// differs: it shows its box in the same situation, without a parent.
TEST(PlatformAppTest, ShowMessageBoxWithoutWindowShowsNothing) {
	ScriptedSDLApp app;
	const zoxPlatformApp::msgBoxButton_s ok = {zoxPlatformApp::MSGBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"};
	const zoxPlatformApp::msgBoxData_s box = {zoxPlatformApp::MSGBOX_WARNING, "Title", "text", 1, &ok};
	testing::internal::CaptureStderr();
	EXPECT_EQ(app.ShowMessageBox(box), zoxPlatformApp::MSGBOX_ID_NOT_SHOWN);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_TRUE(app.shown.empty());
}

// ---------------------------------------------------------------------------
// Command line, time and streams

TEST(PlatformAppTest, CheckParamFindsArgumentsIgnoringCase) {
	const char* argv[] = {"morvaneth", "-window", "-WIDTH", "800", "+connect_lobby"};
	RecordingApp app;
	app.m_iArgc = 5;
	app.m_ppArgv = argv;
	// The result is the argument's index, with 0 for not found. The program's own name at index 0
	// therefore also gives 0, and "-win" does not match "-window", because the whole argument is
	// compared.
	const std::pair<const char*, int> cases[] = {
		{"-window", 1}, {"-Window", 1}, {"-width", 2}, {"800", 3}, {"+CONNECT_LOBBY", 4},
		{"-height", 0}, {"morvaneth", 0}, {"-win", 0},
	};
	for (const auto& [name, index] : cases) {
		EXPECT_EQ(app.CheckParam(name), index) << name;
	}
}

TEST(PlatformAppTest, IdentifiesAsADesktopPlatform) {
	RecordingApp app;
	EXPECT_STREQ(app.GetPlatformString(), "Standard PC Platform");
	// The number is checked as well as the masks: 4 must be a bit of the desktop mask and of no
	// console type.
	EXPECT_EQ(app.GetPlatformType(), 4);
	EXPECT_NE(app.GetPlatformType() & zoxPlatformApp::PLATFORM_TYPE_DESKTOP_MASK, 0);
	EXPECT_EQ(app.GetPlatformType() & zoxPlatformApp::PLATFORM_TYPE_CONSOLE_MASK, 0);
	EXPECT_STREQ(app.GetSystemLanguage(), "en-US");
	EXPECT_GE(g_cSDLApp.GetLogicalCPUCores(), 1);
}

TEST(PlatformAppTest, DateAndTimeComeFromTheLocalClock) {
	RecordingApp app;
	zoxPlatformApp::dateAndTime_s now;
	const std::time_t before = std::time(nullptr);
	const char* text = app.GetDateAndTime(&now);
	// Converted into storage of its own, so a conversion made inside GetDateAndTime cannot
	// overwrite it.
	std::tm local{};
	localtime_r(&before, &local);
	EXPECT_EQ(now.yearsSince1900, local.tm_year);
	EXPECT_EQ(now.month, local.tm_mon);
	EXPECT_GE(now.month, 0);
	EXPECT_LE(now.month, 11);
	char expected[64];
	asctime_r(&local, expected);
	// The minute may turn between the two reads; the date part may not.
	EXPECT_EQ(std::string(text).substr(0, 10), std::string(expected).substr(0, 10));
	EXPECT_EQ(std::string(text).back(), '\n');
	EXPECT_STREQ(text, now.text.c_str());
}

TEST(PlatformAppDeathTest, StandardStreamsAreReopenedIntoFilesInTheWorkingFolder) {
	namespace fs = std::filesystem;
	std::string folder = (fs::temp_directory_path() / "zoxstreamsXXXXXX").string();
	ASSERT_NE(mkdtemp(folder.data()), nullptr);
	// Runs in a child process because reopening the streams would take away the test program's own
	// output. Status 3 means the folder could not be entered and 1 that a stream was not reopened.
	// The streams are flushed explicitly, since _Exit does not do it and the files would stay
	// empty.
	EXPECT_EXIT(
		{
			if (chdir(folder.c_str()) != 0) {
				std::_Exit(3);
			}
			RecordingApp app;
			const bool reopened = app.InitSTDErrFile() && app.InitSTDOutFile();
			std::fputs("to stderr", stderr);
			std::fputs("to stdout", stdout);
			std::fflush(nullptr);
			std::_Exit(reopened && app.m_pStdErrFile && app.m_pStdOutFile ? 0 : 1);
		},
		testing::ExitedWithCode(0), "");
	// The child has ended by now, so the files hold whatever it wrote.
	auto read = [&](const char* name) {
		std::ifstream in(folder + "/" + name);
		return std::string(std::istreambuf_iterator<char>(in), {});
	};
	EXPECT_EQ(read("stderr.txt"), "to stderr");
	EXPECT_EQ(read("stdout.txt"), "to stdout");
	fs::remove_all(folder);
}

}
