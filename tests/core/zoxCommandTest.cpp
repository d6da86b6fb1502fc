/*
 * Feeds text to zox::cCommands and checks how it is split, which handler or variable it reaches,
 * and how commands are added, completed and listed. The global command items are known to the
 * registry before the tests run; their handlers read the arguments back and append them to g_runs
 * and g_owners, which the tests compare. Reset empties this shared state between tests and between
 * the cases of a table. Commands added while a test runs are not taken out again here, so their
 * names stay taken for the rest of the program.
 */
#include "core/zoxCommand.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxInputAction.h"
#include "framework/zoxArray.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using runs_t = std::vector<std::vector<std::string>>;

// One entry for each recorded run, the command's name first. The order is that of the appends:
// nest adds its entry after the text it executes, so the inner run stands before it.
runs_t g_runs;
// Filled by Record alone. A run of nest leaves no owner, which is why the owner test expects three
// owners beside four runs.
std::vector<int32_t> g_owners;

// Keeps the arguments of each run, as handlers read them back.
void Record() {
	// Copies are kept because the argument slots are overwritten by the next command.
	std::vector<std::string> args;
	for (int32_t i = 0; i < zox::cCommands->GetArgc(); ++i) {
		args.emplace_back(zox::cCommands->GetArgv(i));
	}
	g_runs.push_back(args);
	g_owners.push_back(zox::cCommands->GetOwner());
}

// Executes more text from inside a handler, as configuration scripts do; its
// argument is read first, before the slots are reused.
void Nest() {
	const std::string argument = zox::cCommands->GetArgv(1);
	// No owner is passed, so the inner run sees owner 0 even when nest itself runs for owner 3.
	zox::cCommands->Execute("rec inner");
	g_runs.push_back({"nest", argument});
}

// Runs its argument as commands, handing the slot itself to Execute.
void Relay() {
	// The text handed over lies in the very slots that the new commands will fill, so Execute must
	// have taken it before it writes there.
	zox::cCommands->Execute(zox::cCommands->GetArgv(1));
}

int g_added = 0;
void Added() {
	++g_added;
}

// Knows a single action, enough to make one name clash in Add.
bool IsAction(const char* name) {
	return std::strcmp(name, "fireprimary") == 0;
}

// The names carry meaning for the tests: the tcmd_ items serve completion, where the capital keeps
// Tcmd_gamma out of the matches for "tcmd_", and tcmd_alpha has no handler, to show that running
// it does nothing.
zoxCommandItem rec("rec", &Record);
zoxCommandItem nest("nest", &Nest);
zoxCommandItem relay("relay", &Relay);
zoxCommandItem tcmd_alpha("tcmd_alpha", nullptr);
zoxCommandItem tcmd_beta("tcmd_beta", &Record);
zoxCommandItem Tcmd_gamma("Tcmd_gamma", &Record);

std::string Repeat(const std::string& chunk, int count) {
	std::string text;
	for (int i = 0; i < count; ++i) {
		text += chunk;
	}
	return text;
}

// Builds an expected run. The name counts as an argument, so Args("rec", "a", 63) has the full 64
// entries.
std::vector<std::string> Args(const char* first, const std::string& chunk, int count) {
	std::vector<std::string> args = {first};
	for (int i = 0; i < count; ++i) {
		args.push_back(chunk);
	}
	return args;
}

class zoxCommandTest : public ::testing::Test {
protected:
	void SetUp() override { Reset(); }

	void Reset() {
		g_runs.clear();
		g_owners.clear();
		g_added = 0;
		m_scope.app.printed.clear();
		// developer is a real setting that some cases change; they expect to start from 0.
		developer.Force("0");
	}

	ScopedFakePlatformApp m_scope;
};

TEST_F(zoxCommandTest, TokeniserSplitsCommandsAndArguments) {
	// "rec" takes 3 of the 1023 characters that fit, so 1020 more fill the store exactly and one
	// further x goes over. Spread over ten arguments the sum is the same, 3 + 10 * 102 = 1023, so
	// separators do not count.
	const std::string x1020(1020, 'x');
	struct {
		const char* name;
		// A std::string, so that one case can hold a NUL byte in its middle. Where a literal is
		// split after \x01, the split keeps the following b from being read as another hex digit.
		std::string text;
		// Passed on to Execute: 0 reads up to the NUL byte, a positive number stops after that
		// many characters, and a negative one runs nothing.
		int32_t length;
		runs_t runs;
		// The whole printed text, so an empty string means that nothing may be printed. In the
		// case with two warnings each of the two lines leaves a quote open: the second line's only
		// quote stands at its end and opens a new one.
		const char* warning;
	} const cases[] = {
		{"arguments split at spaces", "rec a b c", 0, {{"rec", "a", "b", "c"}}, ""},
		{"commands split at ;", "rec a;rec b", 0, {{"rec", "a"}, {"rec", "b"}}, ""},
		{"commands split at line breaks", "rec a\nrec b\n", 0, {{"rec", "a"}, {"rec", "b"}}, ""},
		{"carriage returns are dropped", "rec a\r\nrec b", 0, {{"rec", "a"}, {"rec", "b"}}, ""},
		{"quotes group", "rec \"a b\" c", 0, {{"rec", "a b", "c"}}, ""},
		{"a bound command text keeps its ;", "rec \"MOUSE1\" \"+fire; say hi\"", 0, {{"rec", "MOUSE1", "+fire; say hi"}},
			""},
		{"empty quotes add no argument", "rec \"\" a", 0, {{"rec", "a"}}, ""},
		{"quotes inside an argument join it", "rec ab\"cd ef\"gh", 0, {{"rec", "abcd efgh"}}, ""},
		{"leading spaces inside quotes are kept", "rec \" a\"", 0, {{"rec", " a"}}, ""},
		{"extra and trailing spaces", "   rec   a   ", 0, {{"rec", "a"}}, ""},
		{"empty commands do nothing", ";; ;\n rec;", 0, {{"rec"}}, ""},
		{"tabs are dropped, not separators", "rec a\tb", 0, {{"rec", "ab"}}, ""},
		{"bytes of 128 and above vanish", "rec caf\xC3\xA9 na\xEFve", 0, {{"rec", "caf", "nave"}}, ""},
		{"control bytes vanish inside quotes", "rec \"a\x01" "b\"", 0, {{"rec", "ab"}}, ""},
		{"command names ignore case", "REC x", 0, {{"REC", "x"}}, ""},
		{"a length cuts the text", "rec abcdef", 6, {{"rec", "ab"}}, ""},
		{"a NUL byte ends the text", std::string("rec a\0rec b", 11), 11, {{"rec", "a"}}, ""},
		{"a negative length runs nothing", "rec a", -1, {}, ""},
		{"an unterminated quote abandons the rest", "rec a;rec \"b;rec c", 0, {{"rec", "a"}},
			"Command contains incomplete quote\n"},
		{"a quote open at a line break costs that line", "rec \"b\nrec c\"", 0, {},
			"Command contains incomplete quote\nCommand contains incomplete quote\n"},
		{"the lines after an unclosed quote still run", "rec a\nseta x \"broken\nrec c;rec d\n", 0,
			{{"rec", "a"}, {"rec", "c"}, {"rec", "d"}}, "Command contains incomplete quote\n"},
		{"64 arguments are kept", "rec" + Repeat(" a", 63), 0, {Args("rec", "a", 63)}, ""},
		{"arguments past 64 are dropped", "rec" + Repeat(" a", 63) + Repeat(" b", 6) + ";rec after", 0,
			{Args("rec", "a", 63), {"rec", "after"}}, ""},
		{"1023 stored characters are accepted", "rec " + x1020, 0, {{"rec", x1020}}, ""},
		{"1023 characters spread over arguments", "rec" + Repeat(" " + std::string(102, 'y'), 10), 0,
			{Args("rec", std::string(102, 'y'), 10)}, ""},
		{"the 1024th character abandons the rest of its line", "rec b;rec " + x1020 + "x;rec c", 0, {{"rec", "b"}},
			"Command string is too long (1024 limit)\n"},
		{"the lines after an overlong one still run", "rec b\nrec " + x1020 + "x \"q;rec c\nrec d\nrec e", 0,
			{{"rec", "b"}, {"rec", "d"}, {"rec", "e"}}, "Command string is too long (1024 limit)\n"},
		{"an overlong last line", "rec b\nrec " + x1020 + "xyz", 0, {{"rec", "b"}},
			"Command string is too long (1024 limit)\n"},
	};
	for (const auto& c : cases) {
		Reset();
		zox::cCommands->Execute(c.text.c_str(), 0, c.length);
		EXPECT_EQ(g_runs, c.runs) << c.name;
		EXPECT_EQ(m_scope.app.printed, c.warning) << c.name;
		// No arguments may linger once Execute has returned.
		EXPECT_EQ(zox::cCommands->GetArgc(), 0) << c.name;
	}
}

TEST_F(zoxCommandTest, VariableNamesPrintOrSetTheVariable) {
	// value is what developer holds afterwards. 5 ends up as 1, a second argument is ignored, and
	// empty quotes add no argument, so that text counts as the bare name and prints.
	struct {
		const char* text;
		const char* value;
		const char* printed;
	} const cases[] = {
		{"developer", "0", "developer: 0 (0) - Developer mode\n"},
		{"developer 1", "1", ""},
		{"developer 1 2", "1", ""},
		{"DEVELOPER 1", "1", ""},
		{"developer 5", "1", ""},
		{"developer \"\"", "0", "developer: 0 (0) - Developer mode\n"},
	};
	for (const auto& c : cases) {
		Reset();
		zox::cCommands->Execute(c.text);
		EXPECT_STREQ(developer.GetValue(), c.value) << c.text;
		EXPECT_EQ(m_scope.app.printed, c.printed) << c.text;
	}
}

TEST_F(zoxCommandTest, UnknownNamesWarnAndTheTextGoesOn) {
	zox::cCommands->Execute("nosuch a; rec b; tcmd_alpha");
	EXPECT_EQ(m_scope.app.printed, "Unknown command: nosuch\n");
	EXPECT_EQ(g_runs, (runs_t{{"rec", "b"}})) << "a command without a handler does nothing, silently";
}

TEST_F(zoxCommandTest, HandlersSeeTheirOwnerAndMayExecuteMoreText) {
	zox::cCommands->Execute("rec; nest arg; rec", 3);
	EXPECT_EQ(g_runs, (runs_t{{"rec"}, {"rec", "inner"}, {"nest", "arg"}, {"rec"}}));
	EXPECT_EQ(g_owners, (std::vector<int32_t>{3, 0, 3})) << "the rest of the text keeps its owner";
	EXPECT_EQ(zox::cCommands->GetArgc(), 0);
	// Slots that are unused or out of range read as an empty text: 63 is the last slot, while 64
	// and -1 lie outside.
	EXPECT_STREQ(zox::cCommands->GetArgv(0), "");
	EXPECT_STREQ(zox::cCommands->GetArgv(63), "");
	EXPECT_STREQ(zox::cCommands->GetArgv(64), "");
	EXPECT_STREQ(zox::cCommands->GetArgv(-1), "");

	Reset();
	zox::cCommands->Execute("relay \"rec a; rec b c\"; rec d");
	EXPECT_EQ(g_runs, (runs_t{{"rec", "a"}, {"rec", "b", "c"}, {"rec", "d"}}))
		<< "an argument handed straight to Execute is read before the slots are reused";
}

TEST_F(zoxCommandTest, AddChecksVariablesCommandsAndActions) {
	// The key-binding service asks again however the test ends, as it does
	// from its start: later tests of the program add commands beside its
	// actions.
	struct actionQuery_s {
		actionQuery_s() { zoxCommand::SetActionQuery(&IsAction); }
		~actionQuery_s() { zoxCommand::SetActionQuery(&ServiceAction); }
		static bool ServiceAction(const char* name) { return zox::cActions->ActionExists(name); }
	} const query;
	// Variables clash in any capitals, commands only in the same spelling. So "DEVELOPER" is
	// refused, while "REC" is added beside "rec".
	struct {
		const char* name;
		bool added;
		const char* warning;
	} const cases[] = {
		{"developer", false, "Cmd_AddCommand: developer already defined as a var\n"},
		{"DEVELOPER", false, "Cmd_AddCommand: DEVELOPER already defined as a var\n"},
		{"rec", false, "Cmd_AddCommand: rec already defined\n"},
		{"fireprimary", false, "fireprimary is already added as an action\n"},
		{"REC", true, ""},
		{"runtime_added", true, ""},
	};
	for (const auto& c : cases) {
		Reset();
		EXPECT_EQ(zox::cCommands->Add(c.name, &Added), c.added) << c.name;
		EXPECT_EQ(m_scope.app.printed, c.warning) << c.name;
	}

	Reset();
	zox::cCommands->Execute("runtime_added; REC z");
	EXPECT_EQ(g_added, 1);
	// Both "rec" and "REC" match the typed name now. The entry in g_runs, with g_added still at 1,
	// shows that Record ran and not the new handler.
	EXPECT_EQ(g_runs, (runs_t{{"REC", "z"}})) << "the earlier item wins over one differing in capitals";

	Reset();
	EXPECT_TRUE(zox::cCommands->Verify("fireprimary")) << "Verify does not ask for actions";
	EXPECT_FALSE(zox::cCommands->Verify("runtime_added"));
	EXPECT_EQ(m_scope.app.printed, "Cmd_AddCommand: runtime_added already defined\n");
}

TEST_F(zoxCommandTest, CompletionMatchesCaseSensitivePrefixes) {
	struct {
		const char* partial;
		bool matched;
		// The matches in the order the items are declared above. An empty partial name matches
		// nothing instead of everything.
		std::vector<std::string> names;
	} const cases[] = {
		{"tcmd_", true, {"tcmd_alpha", "tcmd_beta"}},
		{"Tcmd", true, {"Tcmd_gamma"}},
		{"zzz", false, {}},
		{"", false, {}},
	};
	for (const auto& c : cases) {
		zoxArray<zoxStr> names;
		EXPECT_EQ(zox::cCommands->AutoComplete(c.partial, names), c.matched) << c.partial;
		std::vector<std::string> found;
		for (const zoxStr& name : names) {
			found.emplace_back(name.c_str());
		}
		EXPECT_EQ(found, c.names) << c.partial;
	}

	// Created after the loop, so that the output of the cases above is not among its lines.
	ConsolePrintRecorder recorder;
	zoxArray<zoxStr> names;
	zox::cCommands->AutoComplete("tcmd_", names);
	ASSERT_EQ(recorder.lines().size(), 3u);
	EXPECT_EQ(recorder.lines()[0].colour, zoxColor::cyan);
	EXPECT_EQ(recorder.lines()[0].text, "\nCommands:\n");
	EXPECT_EQ(recorder.lines()[1].colour, zoxColor::green);
	EXPECT_EQ(recorder.lines()[1].text, "tcmd_alpha\n");
	EXPECT_EQ(recorder.lines()[2].text, "tcmd_beta\n");
}

TEST_F(zoxCommandTest, ListcmdsPrintsEveryCommandAndTheCount) {
	int32_t count = 0;
	// Counted from the live list, because commands of the engine and of other tests are in it too.
	// The listing adds a heading and a closing count, hence the 2 more lines expected below.
	for (zoxCommandItem* item = zox::cCommands->GetFunctions(); item; item = item->m_pNext) {
		++count;
	}
	ConsolePrintRecorder recorder;
	zox::cCommands->Execute("listcmds");
	ASSERT_EQ(recorder.lines().size(), static_cast<size_t>(count) + 2);
	EXPECT_EQ(recorder.lines().front().colour, zoxColor::green);
	EXPECT_EQ(recorder.lines().front().text, "Available commands:\n");
	EXPECT_EQ(recorder.lines()[1].colour, zoxColor::cyan);
	EXPECT_EQ(recorder.lines().back().colour, zoxColor::green);
	EXPECT_EQ(recorder.lines().back().text, std::to_string(count) + " commands\n");
	bool listedRec = false;
	for (const auto& line : recorder.lines()) {
		// The place of "rec" in the list depends on what else is registered, so it is searched for
		// and not expected at an index.
		listedRec = listedRec || line.text == "rec\n";
	}
	EXPECT_TRUE(listedRec);
}

}
