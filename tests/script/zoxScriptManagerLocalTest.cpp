// The script manager: how script text reaches the compiler, how compiler
// messages and script exceptions end or continue the program, the core
// module's main, the console commands and the level scripts.
#include "core/zoxCommand.h"
#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxDelegate.h"
#include "script/zoxScriptTestUtil.h"

#include <angelscript.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Named, so that the directive ends with this file when a batch of test
// sources compiles as one unit.
namespace scriptManagerLocalTest {

using namespace AngelScript;

namespace {

// Drives the one global script manager from outside and judges it by what scripts leave behind:
// module globals, recorded prints, warnings and exit codes. Core tests Boot a main text and then
// call functions by declaration or through console commands. LevelScripts adds a level module on
// top of a booted core and advances it with UpdateLevelScripts. Cases that end the program run
// inside EXPECT_EXIT, in a child process with its own app. Since the manager is shared state,
// limits, delegates and hooks have to be set before the call they affect.
class ScriptManager : public ScriptTest {};

// The text the compiler would get for source, and whether it had content.
std::string Rewrite(const char* source, bool* content = nullptr) {
	zoxParserAutoRelease parser;
	const size_t size = std::strlen(source);
	// memcpy copies only size bytes, so the extra zeroed byte stays behind as the terminator. The
	// block is handed to OpenBuffer and is not freed here.
	uint8_t* text = static_cast<uint8_t*>(zoxCalloc(size + 1, hb_static));
	std::memcpy(text, source, size);
	zoxLexer* lexer = parser->OpenBuffer("test.txt", text, size);
	zoxStr out;
	// The result tells whether the source held anything besides comments and white space. The out
	// text is filled either way: a source of blanks still answers its blanks.
	const bool had = g_cScriptManagerLocal.ProcessTokens(lexer, parser.Get(), out);
	parser->Close();
	if (content) {
		*content = had;
	}
	// The return value is a std::string built from the characters, so it outlives the local
	// zoxStr.
	return out.c_str();
}

TEST_F(ScriptManager, DirectivesAreRewrittenAndEverythingElsePassesWithItsSpacing) {
	struct case_s {
		const char* source;
		const char* expected;
		bool content;
	};
	const case_s cases[] = {
		{"$script 3\n{\n}\n", "void mapscript_3_root(zActor @instigator)\n{\n}\n", true},
		{"$script 3 {\n\t$restart;\n}", "void mapscript_3_root(zActor @instigator) {\n\tGame.CallDelayedMapScript("
			"\"mapscript_3_root\", instigator, 0);\n}", true},
		{"$script 12 { $restart ; }", "void mapscript_12_root(zActor @instigator) { Game.CallDelayedMapScript("
			"\"mapscript_12_root\", instigator, 0); }", true},
		{"int  a =\t1; /* gone */\nint b;", "int  a =\t1; \nint b;", true},
		{"App.Print(\"a  b\");", "App.Print(\"a  b\");", true},
		{"/* only a comment */\n  \n\t\n", "\n  \n\t\n", false},
	};
	for (const case_s& c : cases) {
		bool content = false;
		EXPECT_EQ(Rewrite(c.source, &content), c.expected) << c.source;
		EXPECT_EQ(content, c.content) << c.source;
	}
}

TEST_F(ScriptManager, RestartUsesTheNumberOfTheLastScriptDirective) {
	// $restart stands after the closing brace here, which shows that the number is simply
	// remembered from the last $script and is not tied to its block.
	EXPECT_EQ(Rewrite("$script 5 {} $restart;"),
		"void mapscript_5_root(zActor @instigator) {} Game.CallDelayedMapScript(\"mapscript_5_root\", instigator, 0);");
	EXPECT_EQ(g_cScriptManagerLocal.CurrentMapScript(), 5);
}

TEST_F(ScriptManager, BadDirectivesAreParseErrors) {
	ScopedGameThreadEngine engine;
	struct case_s {
		const char* source;
		const char* message;
	};
	// One row for each way to fail: an unknown word after the dollar sign, a script number that is
	// not a number, and a $restart followed by a brace where its semicolon has to be.
	const case_s cases[] = {
		{"$loop;", "unknown script directive: loop"},
		{"$script x {}", "x is not a number"},
		{"$script 1 { $restart }", "Expected"},
	};
	for (const case_s& c : cases) {
		try {
			Rewrite(c.source);
			// Reached only if Rewrite returns normally. Without it, a directive that was wrongly
			// accepted would pass the test unnoticed.
			ADD_FAILURE() << c.source << " was accepted";
		} catch (const zoxException& error) {
			EXPECT_NE(std::string(error.GetMessage()).find(c.message), std::string::npos) << error.GetMessage();
		}
	}
}

TEST_F(ScriptManager, MainRunsOnceAtStartAndDelayThereHasNoEffect) {
	// The print comes after delay(1.0f), so seeing it without any update shows that main was not
	// suspended. The counter starts at 0 and must end at exactly 1, which rules out a second run.
	Boot("int runs = 0;\nvoid main(void)\n{\n\truns++;\n\tdelay(1.0f);\n\tApp.Print(\"main done\");\n}\n");
	ASSERT_NE(Global<int>("runs"), nullptr);
	EXPECT_EQ(*Global<int>("runs"), 1);
	const std::string printed = Printed();
	const size_t done = printed.find("main done\n");
	ASSERT_NE(done, std::string::npos) << printed;
	// The search starts at the position of main's own line, so it succeeds only if the
	// initialisation message was printed after main had finished.
	EXPECT_NE(printed.find("Script System Initialized\n", done), std::string::npos) << printed;
	EXPECT_EQ(m_app.boxes.size(), 0u);
}

TEST_F(ScriptManager, AMainFileWithoutCodeStartsWithoutMain) {
	Boot("// nothing to run yet\n");
	ASSERT_NE(g_cScriptManagerLocal.CoreModule(), nullptr);
	// The module exists but is empty, so start-up must cope with finding no main and still reach
	// its final message.
	EXPECT_EQ(g_cScriptManagerLocal.CoreModule()->GetFunctionCount(), 0u);
	EXPECT_NE(Printed().find("Script System Initialized\n"), std::string::npos);
}

// "uint u = -1" makes the compiler warn that the sign changed.
const char* const kWarningScript = "void main(void)\n{\n\tuint u = -1;\n}\n";

TEST_F(ScriptManager, WarningsAreErrorsThatEndTheProgramOutsideDeveloperMode) {
	// EXPECT_EXIT runs the block in a child process and matches the pattern against that process's
	// stderr. Pointing cApp at a local app and forcing developer therefore leave this process
	// untouched, and nothing needs restoring.
	EXPECT_EXIT(
		{
			ScriptExitApp app;
			zoxPlatform::cApp = &app;
			developer.Force("0");
			Boot(kWarningScript);
		},
		::testing::ExitedWithCode(42), "Warnings are treated as errors");
}

TEST_F(ScriptManager, DeveloperModeOffersARebuildThatReadsTheFileAgain) {
	struct case_s {
		const char* what;
		int answer;
	};
	// Closing the box must count as a refusal. Both answers end with exit code 3, unlike the 42
	// expected where an error itself ends the program.
	const case_s cases[] = {
		{"No quits", zoxPlatformApp::MSGBOX_ID_NO},
		{"closing the box quits", zoxPlatformApp::MSGBOX_ID_CLOSED},
	};
	for (const case_s& c : cases) {
		EXPECT_EXIT(
			{
				ScriptExitApp app;
				app.onBox = [&](const zoxPlatformApp::msgBoxData_s&) { return c.answer; };
				zoxPlatform::cApp = &app;
				developer.Force("1");
				Boot(kWarningScript);
			},
			::testing::ExitedWithCode(3), "Recompile\\?")
			<< c.what;
	}

	ScriptExitApp app;
	zoxPlatform::cApp = &app;
	developer.Force("1");
	std::vector<std::string> messages;
	// The box is answered with yes every time, so the loop of build and question ends only because
	// the newly mounted text compiles without a warning. That mount has to win over the text Boot
	// was given for the same path.
	app.onBox = [&](const zoxPlatformApp::msgBoxData_s& box) {
		messages.emplace_back(box.message ? box.message : "");
		// The user fixes the file before answering.
		Mount("fixed.zpf", {{"scripts/main.txt", "void main(void)\n{\n\tApp.Print(\"fixed\");\n}\n"}});
		return zoxPlatformApp::MSGBOX_ID_YES;
	};
	Boot(kWarningScript);
	// Put back before the ASSERT below, which returns early on failure and would leave cApp
	// pointing at a local app that is gone.
	zoxPlatform::cApp = &m_app;
	// Exactly one box means that the second build read the fixed file; building the old text again
	// would have warned and asked once more.
	ASSERT_EQ(messages.size(), 1u);
	// Section name, then line: the offending declaration is the third line of kWarningScript.
	EXPECT_NE(messages[0].find("main (3, "), std::string::npos) << messages[0];
	EXPECT_NE(messages[0].find("\n\nRecompile?"), std::string::npos) << messages[0];
	EXPECT_NE(Printed().find("fixed\n"), std::string::npos) << "the rebuilt module's main ran";
}

TEST_F(ScriptManager, ACompileErrorOutsideDeveloperModeEndsTheProgramWithTheMessage) {
	EXPECT_EXIT(
		{
			ScriptExitApp app;
			zoxPlatform::cApp = &app;
			Boot("void main(void)\n{\n\tundeclared = 1;\n}\n");
		},
		::testing::ExitedWithCode(42), "main \\(3, [0-9]+\\) : .*undeclared");
}

TEST_F(ScriptManager, AScriptExceptionEndsTheProgramWithTheComposedText) {
	EXPECT_EXIT(
		{
			ScriptExitApp app;
			zoxPlatform::cApp = &app;
			Boot("void main(void)\n{\n\tint zero = 0;\n\tint bad = 10 / zero;\n}\n");
		},
		::testing::ExitedWithCode(42),
		"Script exception has occured:\nException: Divide by zero\nFunction: main\nLine: 4\nColumn: [0-9]+\n"
		"Section: main");
}

TEST_F(ScriptManager, RunawayCoreScriptsEndTheProgramWithAScriptException) {
	struct case_s {
		const char* what;
		const char* main;
		const char* message;
		// The recursion must end on the stack bound, however slow a loaded
		// machine makes it, so its time limit is out of reach.
		double timeLimit;
	};
	// Each row ends on one bound only. The loops hit the quarter-second limit, and the report
	// names the function that was running: spin, not the main that called it. The recursion gets
	// 60 seconds, so that the stack bound is what stops it.
	const case_s cases[] = {
		{"a loop that never ends", "void main(void)\n{\n\twhile (true) {}\n}\n",
			"Script exception has occured:\nException: Script call did not return within 0.25 seconds\n"
			"Function: main\nLine: 3\nColumn: [0-9]+\nSection: main",
			0.25},
		{"a loop through a second function", "void spin(void)\n{\n\tfor (;;) {}\n}\nvoid main(void)\n{\n\tspin();\n}\n",
			"did not return within 0.25 seconds\nFunction: spin\nLine: 3", 0.25},
		{"recursion without end", "int depth = 0;\nvoid main(void)\n{\n\tdepth++;\n\tmain();\n}\n",
			"Script exception has occured:\nException: Stack overflow\nFunction: main", 60.0},
	};
	for (const case_s& c : cases) {
		EXPECT_EXIT(
			{
				ScriptExitApp app;
				zoxPlatform::cApp = &app;
				g_cScriptManagerLocal.SetCallTimeLimit(c.timeLimit);
				Boot(c.main);
			},
			::testing::ExitedWithCode(42), c.message)
			<< c.what;
	}
}

TEST_F(ScriptManager, CallsWithinTheLimitRunToTheirEnd) {
	// Nested calls and deep but bounded recursion are ordinary scripts.
	g_cScriptManagerLocal.SetCallTimeLimit(5.0);
	// Down(n) adds 1 per level and answers n, so Down(500) gives 500. With the 100000 passes of
	// the loop the total is 100500; a call cut short would leave less.
	Boot("int total = 0;\nint Down(int n) { return n == 0 ? 0 : 1 + Down(n - 1); }\n"
		 "void main(void)\n{\n\tfor (int i = 0; i < 100000; i++) { total += 1; }\n\ttotal += Down(500);\n}\n");
	ASSERT_NE(Global<int>("total"), nullptr);
	EXPECT_EQ(*Global<int>("total"), 100500);
}

TEST_F(ScriptManager, CallFileDuringStartUpIsHeldUntilTheScriptSystemRuns) {
	WriteOutside("game/extra.txt", "void hello(void) { App.Print(\"hello from file\"); }\n");
	// As a start-up script would, before the game starts the script system.
	ASSERT_EQ(g_cScriptManagerLocal.Engine(), nullptr);
	// With no engine yet the command can neither compile nor run the file. It must say so, run
	// nothing and leave exactly one held call.
	zox::cCommands->Execute("callfile extra.txt hello");
	EXPECT_NE(Printed().find("callfile extra.txt: held until the script system has started\n"), std::string::npos)
		<< Printed();
	EXPECT_EQ(Printed().find("hello from file"), std::string::npos);
	EXPECT_EQ(g_cScriptManagerLocal.HeldCallCount(), 1u);

	Boot("void main(void) { App.Print(\"main ran\"); }\n");
	const std::string printed = Printed();
	// Both texts are looked for in order: the held call's line must come after main's, so the held
	// function can rely on what main has set up.
	const size_t main = printed.find("main ran\n");
	ASSERT_NE(main, std::string::npos) << printed;
	EXPECT_NE(printed.find("hello from file\n", main), std::string::npos) << "held calls run after main";
	EXPECT_EQ(g_cScriptManagerLocal.HeldCallCount(), 0u);

	// Clearing the record lets the next check compare the whole output, which proves that no
	// "held" message is printed once the engine runs.
	m_prints.clear();
	zox::cCommands->Execute("callfile extra.txt hello");
	EXPECT_EQ(Printed(), "hello from file\n") << "once running, callfile runs at once";
}

TEST_F(ScriptManager, CallRunsACoreFunctionAndIgnoresMissingOnes) {
	Boot("int calls = 0;\nvoid bump(void) { calls++; }\n");
	struct case_s {
		const char* command;
		int calls;
		const char* printed;
	};
	// The counts add up from row to row. A missing function and a call without a name leave the
	// count at 1, and the last row, two commands joined by a semicolon, adds two to reach 3.
	const case_s cases[] = {
		{"call bump", 1, ""},
		{"call missing", 1, ""},
		{"call", 1, "Usage: call <\"function name\">\n"},
		{"call bump; call bump", 3, ""},
	};
	for (const case_s& c : cases) {
		m_prints.clear();
		zox::cCommands->Execute(c.command);
		EXPECT_EQ(*Global<int>("calls"), c.calls) << c.command;
		EXPECT_EQ(Printed(), c.printed) << c.command;
	}
}

// Calls by declaration in any order each reach the function they name, a
// missing one reaches none, and a module built again is asked afresh.
TEST_F(ScriptManager, CallsByDeclarationReachTheFunctionTheyNameInAnyOrder) {
	Boot("int bumps = 0;\nint twos = 0;\nvoid bump(void) { bumps++; }\nvoid two(void) { twos += 2; }\n");
	struct case_s {
		const char* declaration;
		bool found;
		int bumps;
		int twos;
	};
	// The totals are cumulative, and the same declarations return after others have been called.
	// If a remembered function were handed out for the wrong declaration, the wrong counter would
	// move: the last row must raise twos from 2 to 4 and leave bumps at 3.
	const case_s cases[] = {
		{"void bump(void)", true, 1, 0},
		{"void bump(void)", true, 2, 0},
		{"void two(void)", true, 2, 2},
		{"void missing(void)", false, 2, 2},
		{"void bump(void)", true, 3, 2},
		{"void two(void)", true, 3, 4},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(Run(c.declaration), c.found) << c.declaration;
		EXPECT_EQ(*Global<int>("bumps"), c.bumps) << c.declaration;
		EXPECT_EQ(*Global<int>("twos"), c.twos) << c.declaration;
	}
	// The new module declares bump again with a different body. A function kept from the old
	// module could not give 10, and two must no longer be found at all.
	g_cScriptManagerLocal.Shutdown();
	Boot("int bumps = 0;\nvoid bump(void) { bumps += 10; }\n");
	EXPECT_TRUE(Run("void bump(void)"));
	EXPECT_EQ(*Global<int>("bumps"), 10) << "the new module's function ran";
	EXPECT_FALSE(Run("void two(void)")) << "gone with the old module";
}

TEST_F(ScriptManager, CallFileRunsFilesOfTheBaseFolderOnly) {
	Boot("void main(void) {}\n");
	// The base folder is "game", so extra.txt is named without it in the commands, while
	// outside.txt lies one level above and is reachable only through "../".
	WriteOutside("game/extra.txt", "void hello(void) { App.Print(\"hello from file\"); }\n");
	WriteOutside("game/broken.txt", "void hello(void) { nothing = 2; }\n");
	WriteOutside("outside.txt", "void hello(void) { App.Print(\"outside ran\"); }\n");
	WriteOutside("game/spin.txt", "void spin(void) { while (true) {} }\n");
	g_cScriptManagerLocal.SetCallTimeLimit(0.25);
	// This names an existing file inside the base folder. It must be refused all the same, because
	// the path is absolute.
	const std::string absolute = (m_base / "extra.txt").string();
	struct case_s {
		std::string command;
		const char* printed;
		const char* warning;
	};
	// A null printed skips the comparison of the plain output, and an empty warning matches any
	// text, because find of an empty string answers 0. Both refused paths lead to files that
	// exist, so the refusal is about the path and not about a missing file.
	const case_s cases[] = {
		{"callfile extra.txt hello", "hello from file\n", ""},
		{"callfile missing.txt hello", "", "No file named missing.txt\n"},
		{"callfile extra.txt nothing", "", "No function declared as void nothing(void)\n"},
		{"callfile ../outside.txt hello", "", "inside the base folder: ../outside.txt\n"},
		{"callfile " + absolute + " hello", "", "inside the base folder"},
		// The compiler's information lines are printed as they come.
		{"callfile broken.txt hello", nullptr, "nothing"},
		{"callfile extra.txt", "Usage: callfile <\"file name\"> <\"function name\">\n", ""},
		// A console command must not hang the program either.
		{"callfile spin.txt spin", nullptr, "Script call did not return within 0.25 seconds\nFunction: spin"},
	};
	for (const case_s& c : cases) {
		m_prints.clear();
		zox::cCommands->Execute(c.command.c_str());
		std::string plain;
		// Yellow lines are left out of the comparison; the warning a row expects is looked for
		// separately in Warnings().
		for (const ConsolePrintRecorder::line_s& line : m_prints.lines()) {
			if (!(line.colour == zoxColor::yellow)) {
				plain += line.text;
			}
		}
		if (c.printed) {
			EXPECT_EQ(plain, c.printed) << c.command;
		}
		EXPECT_NE(Warnings().find(c.warning), std::string::npos) << c.command << ": " << Warnings();
		EXPECT_EQ(Printed().find("outside ran"), std::string::npos) << c.command;
	}
}

TEST(ScriptCommands, ScriptMemPrintsTheHeapInWholeKilobytes) {
	ConsolePrintRecorder prints;
	// The test uses no fixture, so that no engine adds to the script heap. Usage reports the
	// requested 5000 bytes, without any overhead.
	void* block = zoxMalloc(5000, hb_script);
	ASSERT_EQ(zoxTaggedMemory::Usage(hb_script), 5000u) << "the heap holds only the test's block";
	zox::cCommands->Execute("scriptmem");
	zoxFree(block);
	ASSERT_EQ(prints.lines().size(), 2u);
	EXPECT_EQ(prints.lines()[0].text, "Script Memory Usage:\n");
	EXPECT_TRUE(prints.lines()[0].colour == zoxColor::cyan);
	// 5000 / 1024 is 4.88, and the fraction is dropped, not rounded.
	EXPECT_EQ(prints.lines()[1].text, "4kb\n");
	EXPECT_TRUE(prints.lines()[1].colour == zoxColor::yellow);
}

// At file scope because the hook is a plain function pointer, which cannot carry a capture.
std::vector<std::string> s_statLines;
void RecordStat(const char* text) { s_statLines.emplace_back(text); }

TEST_F(ScriptManager, StatScriptsTogglesTheFiveCollectorLines) {
	Boot("void main(void) {}\n");
	zoxScriptManagerLocal::s_pfnStatText = RecordStat;
	s_statLines.clear();
	g_cScriptManagerLocal.DrawGCStats();
	EXPECT_TRUE(s_statLines.empty()) << "off until statscripts";
	zox::cCommands->Execute("statscripts");
	g_cScriptManagerLocal.DrawGCStats();
	const char* const labels[] = {"CurrentSize:: ", "Total Destroyed:: ", "Total Detected:: ", "New Objects:: ",
		"Total New Destroyed:: "};
	ASSERT_EQ(s_statLines.size(), 5u);
	for (int i = 0; i < 5; ++i) {
		// rfind with position 0 looks at the start of the line only, so this is a prefix test. The
		// labels are compared by index, which fixes their order too.
		EXPECT_EQ(s_statLines[i].rfind(labels[i], 0), 0u) << s_statLines[i];
	}
	zox::cCommands->Execute("statscripts");
	s_statLines.clear();
	g_cScriptManagerLocal.DrawGCStats();
	EXPECT_TRUE(s_statLines.empty());
	// The hook is static and would otherwise go on recording in later tests.
	zoxScriptManagerLocal::s_pfnStatText = nullptr;
}

// Level scripts name zActor and Game, which the game registers through
// "OnScriptObjectInit"; the test stands in for it.
class levelGame_t {
public:
	// The target of the call that $restart is rewritten to: Game.CallDelayedMapScript with the
	// function's name, the instigator and 0. It only forwards to the manager, which queues the
	// record.
	void CallDelayedMapScript(const zoxStr& name, zoxActor* instigator, float delay) {
		g_cScriptManagerLocal.CallDelayedMapScript(name.c_str(), instigator, delay);
	}
	void OnScriptObjectInit() {
		asIScriptEngine* engine = g_cScriptManagerLocal.Engine();
		// zActor has to be known before the method below, whose declaration names it. Both types
		// are registered without reference counting, so scripts never decide how long these
		// objects live.
		ASSERT_GE(engine->RegisterObjectType("zActor", 0, asOBJ_REF | asOBJ_NOCOUNT), 0);
		ASSERT_GE(engine->RegisterObjectType("zLevelGame", 0, asOBJ_REF | asOBJ_NOCOUNT), 0);
		ASSERT_GE(g_cScriptManagerLocal.RegisterMethod("zLevelGame",
			"void CallDelayedMapScript(const zStr &in, zActor @, float)",
			asMETHOD(levelGame_t, CallDelayedMapScript)), 0);
		// The engine keeps this address as Game, so the object must stay in place while scripts
		// can run. It is a member of the fixture for that reason.
		ASSERT_GE(engine->RegisterGlobalProperty("zLevelGame Game", this), 0);
	}
};

// Runs each test with a level module loaded over an empty main. The scripts share one global,
// stage, whose value tells which of them ran and how far: 1 sets it before and after a delay, 2
// counts it up to 3 by restarting, 3 fails before assigning, 4 sets 40 and then never ends, and 11
// leaves it alone.
class LevelScripts : public ScriptTest {
protected:
	void SetUp() override {
		ScriptTest::SetUp();
		// Registered before Boot, since the engine is created there and the level text compiles
		// only if zActor and Game are already known to it.
		zoxScriptManager::Delegate().Register(zoxScriptEvents::OnScriptObjectInit, &m_game, &levelGame_t::OnScriptObjectInit);
		Boot("void main(void) {}\n");
		Mount("level.zpf", {{"levels/one.txt",
			"int stage = 0;\n"
			"$script 1\n{\n\tstage = 1;\n\tdelay(1.0f);\n\tstage = 2;\n}\n"
			"$script 11\n{\n\tdelay(5.0f);\n}\n"
			"$script 2\n{\n\tstage++;\n\tif (stage < 3) {\n\t\t$restart;\n\t}\n}\n"
			"$script 3\n{\n\tint zero = 0;\n\tstage = 10 / zero;\n}\n"
			"$script 4\n{\n\tstage = 40;\n\twhile (true) {}\n}\n"}});
		ASSERT_TRUE(g_cScriptManagerLocal.LoadLevelScript("levels/one.txt"));
	}
	void TearDown() override {
		// The level module goes first, while the engine it belongs to still exists. The delegate
		// is removed before m_game is destroyed with the fixture.
		g_cScriptManagerLocal.DestroyLevelScripts();
		zoxScriptManager::Delegate().UnregisterDelegate(zoxScriptEvents::OnScriptObjectInit, &m_game);
		ScriptTest::TearDown();
	}
	// Looks the variable up anew on each call, because loading a level script again replaces the
	// module. Needs a loaded level module.
	int Stage() {
		asIScriptModule* module = g_cScriptManagerLocal.LevelModule();
		return *static_cast<int*>(module->GetAddressOfGlobalVar(module->GetGlobalVarIndexByName("stage")));
	}
	// Walks the manager's list until a next node has no owner, which marks the end. Finished
	// records count as well, until an update removes them.
	int Records() {
		int count = 0;
		for (auto* record = g_cScriptManagerLocal.FirstMapScript(); record; record = record->node.NextNode()->Owner()) {
			++count;
		}
		return count;
	}

	levelGame_t m_game;
};

TEST_F(LevelScripts, ADelayOfOneSecondResumesOnTheSixtyFirstTick) {
	// The call runs the script up to its delay before it returns, so stage is 1 without any
	// update. After that, each UpdateLevelScripts is one tick.
	g_cScriptManagerLocal.CallMapScript(1, nullptr);
	EXPECT_EQ(Stage(), 1);
	for (int tick = 1; tick <= 60; ++tick) {
		g_cScriptManagerLocal.UpdateLevelScripts();
	}
	EXPECT_EQ(Stage(), 1) << "float steps of 1/60 leave the delay just above 0 after 60 ticks";
	g_cScriptManagerLocal.UpdateLevelScripts();
	EXPECT_EQ(Stage(), 2);
	EXPECT_EQ(Records(), 1) << "the finished record waits for the next update";
	g_cScriptManagerLocal.UpdateLevelScripts();
	EXPECT_EQ(Records(), 0);
}

TEST_F(LevelScripts, RestartQueuesTheScriptAgain) {
	// The first run makes stage 1 and queues itself again; the next update makes it 2 and queues
	// once more. At 3 the condition fails and nothing is queued, so further updates leave the
	// value alone.
	g_cScriptManagerLocal.CallMapScript(2, nullptr);
	EXPECT_EQ(Stage(), 1);
	g_cScriptManagerLocal.UpdateLevelScripts();
	EXPECT_EQ(Stage(), 2);
	g_cScriptManagerLocal.UpdateLevelScripts();
	g_cScriptManagerLocal.UpdateLevelScripts();
	EXPECT_EQ(Stage(), 3);
}

TEST_F(LevelScripts, HaltStopsTheNumberedScriptButNotOnesThatStartWithTheSameDigits) {
	// New records go to the front of the list, so 11, queued first, is the older one below. The
	// delays keep both from starting before the halt.
	g_cScriptManagerLocal.CallDelayedMapScript(11, nullptr, 0.5f);
	g_cScriptManagerLocal.CallDelayedMapScript(1, nullptr, 0.5f);
	g_cScriptManagerLocal.HaltMapScript(1);
	auto* newest = g_cScriptManagerLocal.FirstMapScript();
	ASSERT_NE(newest, nullptr);
	auto* older = newest->node.NextNode()->Owner();
	ASSERT_NE(older, nullptr);
	EXPECT_EQ(newest->name, "mapscript_1_root");
	// Halting only marks the record and leaves it in the list. Matching on the leading digit alone
	// would have marked 11 as well.
	EXPECT_TRUE(newest->finished);
	EXPECT_EQ(older->name, "mapscript_11_root");
	EXPECT_FALSE(older->finished);
}

TEST_F(LevelScripts, LoadingWritesTheProcessedTextOnlyWhenAsked) {
	const std::filesystem::path dump = m_base / "scriptout.txt";
	struct case_s {
		const char* setting;
		bool written;
	};
	const case_s cases[] = {{"0", false}, {"1", true}};
	for (const case_s& c : cases) {
		// A file left by an earlier pass would make the check meaningless. The row that writes
		// comes last, so that its file is still there to be read below.
		std::filesystem::remove(dump);
		g_dumpmapscripts.Force(c.setting);
		ASSERT_TRUE(g_cScriptManagerLocal.LoadLevelScript("levels/one.txt"));
		EXPECT_EQ(std::filesystem::exists(dump), c.written) << c.setting;
	}
	g_dumpmapscripts.Force("0");
	std::FILE* file = std::fopen(dump.string().c_str(), "rb");
	ASSERT_NE(file, nullptr);
	// Zeroed and read one byte short of its size, so the text is always terminated.
	char text[4096] = {};
	std::fread(text, 1, sizeof(text) - 1, file);
	std::fclose(file);
	EXPECT_NE(std::string(text).find("void mapscript_11_root(zActor @instigator)"), std::string::npos) << text;
	EXPECT_FALSE(g_cScriptManagerLocal.LoadLevelScript("levels/missing.txt"));
	EXPECT_FALSE(g_cScriptManagerLocal.LoadLevelScript(""));
}

TEST_F(LevelScripts, AFailingMapScriptIsAWarningAndFinishesIt) {
	g_cScriptManagerLocal.SetCallTimeLimit(0.25);
	struct case_s {
		int number;
		const char* warning;
	};
	// Script 3 fails in the division, before its assignment takes effect; script 4 is stopped by
	// the time limit after it has set stage to 40. In a level script either is a warning, where in
	// main it would end the program.
	const case_s cases[] = {
		{3, "Divide by zero"},
		{4, "Script call did not return within 0.25 seconds\nFunction: mapscript_4_root\nLine: "},
	};
	for (const case_s& c : cases) {
		g_cScriptManagerLocal.CallMapScript(c.number, nullptr);
		EXPECT_NE(Warnings().find(c.warning), std::string::npos) << c.number << ": " << Warnings();
		ASSERT_NE(g_cScriptManagerLocal.FirstMapScript(), nullptr);
		EXPECT_TRUE(g_cScriptManagerLocal.FirstMapScript()->finished) << c.number;
		g_cScriptManagerLocal.UpdateLevelScripts();
		EXPECT_EQ(Records(), 0) << c.number;
	}
	EXPECT_EQ(Stage(), 40);
	g_cScriptManagerLocal.CallMapScript(2, nullptr);
	// Script 2 raises 40 to 41, which is not below 3, so it does not restart.
	EXPECT_EQ(Stage(), 41) << "the level's other scripts still run";
}

TEST_F(LevelScripts, PukeDoesNothingOutsideThePlayLoop) {
	zox::cCommands->Execute("puke 1");
	// Neither a queued record nor a changed stage: the command must not have run the script at
	// once either.
	EXPECT_EQ(Records(), 0);
	EXPECT_EQ(Stage(), 0);
}

TEST_F(LevelScripts, DestroyRemovesEveryRecordAndTheModule) {
	// One record is suspended in the middle of its delay and the other has not started yet;
	// destroying has to remove both kinds.
	g_cScriptManagerLocal.CallMapScript(1, nullptr);
	g_cScriptManagerLocal.CallDelayedMapScript(11, nullptr, 3.0f);
	g_cScriptManagerLocal.DestroyLevelScripts();
	EXPECT_EQ(g_cScriptManagerLocal.FirstMapScript(), nullptr);
	EXPECT_EQ(g_cScriptManagerLocal.LevelModule(), nullptr);
	g_cScriptManagerLocal.CallMapScript(1, nullptr);
	EXPECT_EQ(g_cScriptManagerLocal.FirstMapScript(), nullptr) << "nothing queues without a level module";
}

}  // namespace

}  // namespace scriptManagerLocalTest
