/*
 * Checks console variables from storing to shutdown: conversion and clamping, typed reads, command
 * line, console commands, network rules, configuration text and concurrent readers. The variables
 * are globals shared by the tests, so the fixture's SetUp restores their defaults before each
 * test, and many table tests call it again for each row. Values go in through zox::cCvars, console
 * commands or the variables' own setters. Results come back from the variables, the fake
 * application's printed text, a console recorder or the logs kept by the callbacks.
 */
#include "core/zoxCvar.h"

#include "core/zoxCommand.h"
#include "core/zoxCvarManager.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "platform/zoxPlatformFile.h"
#include "support/AssertRecorder.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Raised only through test_engineFPS and test_engineHZ, the two variables defined with
// CountChange. An expected count of 0 for any other variable therefore says nothing about whether
// it was stored.
int g_changes = 0;
void CountChange(zoxCvar&) {
	++g_changes;
}

// The value of test_virtual lives here.
char g_virtualText[64] = "7";
// Texts handed to SetVirtual, in order. Tests that write g_virtualText directly leave no entry
// here, which tells a write through the callback from a change behind the variable's back.
std::vector<std::string> g_virtualSets;
// Hands out the live buffer, so text copied into g_virtualText shows at the next read without any
// call on the variable.
const char* GetVirtual(const zoxCvar&) {
	return g_virtualText;
}
// Copies at most 63 characters. The last byte of the static buffer is never written here and stays
// zero, so longer text is cut but still terminated, while g_virtualSets keeps it in full.
void SetVirtual(zoxCvar&, const char* text) {
	std::strncpy(g_virtualText, text, sizeof(g_virtualText) - 1);
	g_virtualSets.emplace_back(text);
}

}

// Registration order is definition order: the writers and completion follow it.
zoxCvar test_engineFPS("test_engineFPS", CVF_INT | CVF_CONFIG, "60", 10, 1920, "Frames per second the renderer runs at",
	&CountChange);
// The default equals the maximum, so a request for 100 ends at "60" just as an untouched variable
// does. Without CVF_CONFIG it is also absent from the written configuration.
zoxCvar test_engineHZ("test_engineHZ", CVF_INT | CVF_NETLOCKED, "60", 10, 60,
	"Frames per second to run the game logic at", &CountChange);
zoxCvar test_engineNoSleep("test_engineNoSleep", CVF_BOOL | CVF_CONFIG, "0", "Don't sleep if the game is running too fast");
zoxCvar test_maxlatetics("test_maxlatetics", CVF_INT | CVF_CONFIG, "16", 1, 60, "Maximum number of late gametics to run");
// The default text "1.0" is kept as spelled until a converting set replaces it. The writer test
// expects "1.0", while setting 2 by name gives the clamped "1.000000".
zoxCvar test_volume("test_volume", CVF_FLOAT | CVF_CONFIG, "1.0", 0, 1, "Volume");
zoxCvar test_scale("test_scale", CVF_FLOAT, "2.5", "Unbounded float");
zoxCvar test_loose("test_loose", CVF_INT | CVF_NOCLAMP, "5", 0, 10, "Range recorded, never applied");
zoxCvar test_name("test_name", CVF_STRING | CVF_CONFIG, "player", "Player name");
zoxCvar test_hidden("test_hidden", CVF_INT | CVF_CONFIG | CVF_HIDDEN, "3", "Hidden setting");
zoxCvar test_server("test_server", CVF_INT | CVF_SERVER, "0", 0, 100, "Server-owned count");
// Has no default text of its own, since the value lives behind the callbacks. That is why its
// console description shows empty parentheses.
zoxCvar test_virtual("test_virtual", CVF_INT | CVF_CONFIG, &GetVirtual, &SetVirtual, "Virtual setting");

namespace {

// Variables that SetUp can restore with Force. test_virtual is left out because Force on it goes
// through SetVirtual and would add to g_virtualSets; its buffer is restored directly instead.
zoxCvar* const kResettable[] = {&test_engineFPS, &test_engineHZ, &test_engineNoSleep, &test_maxlatetics, &test_volume,
	&test_scale, &test_loose, &test_name, &test_hidden, &test_server};

// A file handle that keeps what is written.
class RecordingFile : public zoxFileHandle {
public:
	std::string written;

	// Writes only append, so the position is always the number of bytes kept so far.
	int64_t Tell() override { return static_cast<int64_t>(written.size()); }
	bool Seek(int64_t) override { return false; }
	bool SeekFromEnd(int64_t) override { return false; }
	bool Read(void*, int64_t) override { return false; }
	// Keeps the bytes exactly as passed, with no newline translation, so a test can see the
	// carriage returns the writer emits.
	bool Write(const void* buffer, int64_t length) override {
		written.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
		return true;
	}
	bool IsValid() const override { return true; }
};

// The lines of a configuration text that mention this test's variables.
std::vector<std::string> TestLines(const std::string& text) {
	std::vector<std::string> lines;
	std::istringstream stream(text);
	std::string line;
	while (std::getline(stream, line)) {
		// The leading space matches a name that follows "seta", which drops the lines of variables
		// belonging to the rest of the program.
		if (line.find(" test_") != std::string::npos) {
			// getline removes the "\n", so it is put back for comparison. A "\r" before it is not
			// removed and stays in the line.
			lines.push_back(line + "\n");
		}
	}
	return lines;
}

// Converts to standard strings so that gtest can compare whole lists and print them when they
// differ.
std::vector<std::string> NamesCvar(const zoxArray<zoxStr>& names) {
	std::vector<std::string> out;
	for (const zoxStr& name : names) {
		out.emplace_back(name.c_str());
	}
	return out;
}

// The network game as the console variables ask it, for one scope: whether a
// game runs and whether this instance simulates are set by the test, and
// every value handed over for the clients is kept.
class ScopedCvarNetwork {
public:
	struct net_s {
		bool netgame = false;
		bool localSim = true;
		std::vector<std::pair<std::string, std::string>> forwarded;
	} net;

	// s_current is set before the query is installed, because the query's functions dereference it
	// as soon as a variable asks. Only one instance may live at a time: a second would take over
	// s_current, and its destructor would leave it null for the first.
	ScopedCvarNetwork() {
		s_current = &net;
		m_previous = zoxCvar::SetNetworkQuery(&kQuery);
	}
	~ScopedCvarNetwork() {
		// The former query goes back first; clearing s_current before that would leave installed
		// functions with a null pointer to follow.
		zoxCvar::SetNetworkQuery(m_previous);
		s_current = nullptr;
	}
	// A copy would put the former query back a second time and clear s_current while the original
	// was still in use.
	ScopedCvarNetwork(const ScopedCvarNetwork&) = delete;
	ScopedCvarNetwork& operator=(const ScopedCvarNetwork&) = delete;

private:
	static inline net_s* s_current = nullptr;
	// The lambdas capture nothing so that they can be constant plain functions. They reach the
	// test's state through s_current, and changes to net therefore take effect at the next
	// question without installing anything again.
	static constexpr zoxCvar::networkQuery_s kQuery = {
		[] { return s_current->netgame; },
		[] { return s_current->localSim; },
		[](const char* name, const char* value) { s_current->forwarded.emplace_back(name, value); },
	};
	const zoxCvar::networkQuery_s* m_previous = nullptr;
};

// Gives each test a fake application and a network that starts with no game running. m_network is
// declared after m_scope and so is destroyed first, while the fake application still exists.
class zoxCvarTest : public ::testing::Test {
protected:
	// Also called by hand between table rows. It restores values, the callback logs and the
	// printed text, but neither the network state nor the command line, which a row must set
	// itself. The counters and the output are cleared last so that nothing the restoring does is
	// charged to the test.
	void SetUp() override {
		for (zoxCvar* variable : kResettable) {
			variable->Force(variable->GetDefault());
		}
		std::strcpy(g_virtualText, "7");
		g_virtualSets.clear();
		g_changes = 0;
		m_scope.app.printed.clear();
	}

	void SetCommandLine(const std::vector<const char*>& args) {
		// The application keeps only a pointer into this vector, so the arguments are copied into
		// a member that outlives the call. The strings themselves are not copied and must outlive
		// their use, as literals do.
		m_args = args;
		m_scope.app.m_iArgc = static_cast<int32_t>(m_args.size());
		m_scope.app.m_ppArgv = m_args.data();
	}

	ScopedFakePlatformApp m_scope;
	ScopedCvarNetwork m_network;
	std::vector<const char*> m_args;
};

// Text is converted to the variable's type first and clamped second. For test_engineHZ, with range
// 10 to 60, "abc" reads as 0 and is raised to "10", "45.9" is cut to "45", and "99999999999" ends
// at the maximum, "60". test_loose skips the clamp and keeps "50" although its range ends at 10.
TEST_F(zoxCvarTest, SetByNameConvertsToTheTypeAndClampsToTheRange) {
	struct {
		const char* name;
		const char* text;
		zoxCvar* variable;
		const char* stored;
	} const cases[] = {
		{"test_engineHZ", "100", &test_engineHZ, "60"},
		{"test_engineHZ", "abc", &test_engineHZ, "10"},
		{"test_engineHZ", "30", &test_engineHZ, "30"},
		{"test_engineHZ", "45.9", &test_engineHZ, "45"},
		{"test_engineHZ", "-5", &test_engineHZ, "10"},
		{"test_engineHZ", "99999999999", &test_engineHZ, "60"},
		{"TEST_ENGINEhz", "20", &test_engineHZ, "20"},
		{"test_engineFPS", "5000", &test_engineFPS, "1920"},
		{"test_engineNoSleep", "5", &test_engineNoSleep, "1"},
		{"test_engineNoSleep", "-3", &test_engineNoSleep, "0"},
		{"test_engineNoSleep", "abc", &test_engineNoSleep, "0"},
		{"test_volume", "0.5", &test_volume, "0.500000"},
		{"test_volume", "2", &test_volume, "1.000000"},
		{"test_volume", "-inf", &test_volume, "0.000000"},
		{"test_volume", "nan", &test_volume, "0.000000"},
		{"test_scale", "1e3", &test_scale, "1000.000000"},
		{"test_scale", "nan", &test_scale, "0.000000"},
		{"test_loose", "50", &test_loose, "50"},
		{"test_name", "Some Name", &test_name, "Some Name"},
		{"test_name", "", &test_name, ""},
		{"test_hidden", "7", &test_hidden, "7"},
	};
	for (const auto& c : cases) {
		// Starts each row from the defaults, so a set that did nothing cannot pass on the value
		// left by the row before.
		SetUp();
		zox::cCvars->Set(c.name, c.text);
		EXPECT_STREQ(c.variable->GetValue(), c.stored) << c.name << " set to \"" << c.text << "\"";
	}
	// The last row's SetUp left this variable at its default "0", so the true read below must come
	// from the new store.
	EXPECT_FALSE(test_engineNoSleep.GetBool());
	zox::cCvars->Set("test_engineNoSleep", "5");
	EXPECT_TRUE(test_engineNoSleep.GetBool());

	SetUp();
	// The int and float overloads format the number themselves: 0.25f becomes "0.250000". Only
	// test_engineHZ has the callback, which is why two sets count as one change.
	zox::cCvars->Set("test_engineHZ", 30);
	zox::cCvars->Set("test_volume", 0.25f);
	EXPECT_STREQ(test_engineHZ.GetValue(), "30");
	EXPECT_STREQ(test_volume.GetValue(), "0.250000");
	EXPECT_EQ(g_changes, 1) << "the change callback runs once per set by name";
}

// A setting that cannot change anything says so the first time it holds a
// value other than its default (by its type: "1" is the float 1.0), once.
TEST_F(zoxCvarTest, ASettingWithoutEffectSaysWhyOnceWhenSetAwayFromItsDefault) {
	const struct {
		zoxCvar* variable;
		const char* value;
		const char* said;
	} cases[] = {
		{&test_volume, "1", ""},
		{&test_volume, "0.5", "test_volume has no effect: nothing reads it\n"},
		{&test_engineNoSleep, "0", ""},
		{&test_engineNoSleep, "1", "test_engineNoSleep has no effect: nothing reads it\n"},
		{&test_name, "player", ""},
		{&test_name, "other", "test_name has no effect: nothing reads it\n"},
	};
	for (const auto& c : cases) {
		// The caller owns the flag that makes the message appear once. It is fresh for each row,
		// and it must stay false when the value equals the default, so that a later real change
		// can still be reported.
		bool said = false;
		c.variable->Force(c.variable->GetDefault());
		m_scope.app.printed.clear();
		c.variable->Set(c.value);
		c.variable->SayNoEffectOnce(said, "nothing reads it");
		EXPECT_EQ(m_scope.app.printed, c.said) << c.variable->GetName() << " " << c.value;
		EXPECT_EQ(said, c.said[0] != '\0') << c.variable->GetName() << " " << c.value;
		m_scope.app.printed.clear();
		// The second call passes the same flag. Rows that printed nothing the first time are not
		// checked, as there was no message to repeat.
		c.variable->SayNoEffectOnce(said, "nothing reads it");
		if (said) {
			EXPECT_EQ(m_scope.app.printed, "") << c.variable->GetName() << ": once";
		}
		c.variable->Force(c.variable->GetDefault());
	}
}

// Uses a string variable because its text is stored without conversion or range, so the reads do
// all the parsing. "-3" is false as a bool and 4294967293 (2^32 - 3) as unsigned. "99999999999"
// stops at the limit of each integer type, while the float read gives 1e11.
TEST_F(zoxCvarTest, TypedReadsParseTheValueTextOneCachedTypeAtATime) {
	struct {
		const char* text;
		bool asBool;
		int32_t asInt;
		uint32_t asUint;
		float asFloat;
	} const cases[] = {
		{"42", true, 42, 42u, 42.0f},
		{"-3", false, -3, 4294967293u, -3.0f},
		{"abc", false, 0, 0u, 0.0f},
		{"3.75", true, 3, 3u, 3.75f},
		{" 7x", true, 7, 7u, 7.0f},
		{"99999999999", true, INT32_MAX, UINT32_MAX, 1e11f},
		{"nan", false, 0, 0u, 0.0f},
		{"", false, 0, 0u, 0.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.text);
		test_name.Force(c.text);
		// Alternating types: each read must parse for its own type.
		EXPECT_EQ(test_name.GetInt(), c.asInt);
		EXPECT_FLOAT_EQ(test_name.GetFloat(), c.asFloat);
		EXPECT_EQ(test_name.GetInt(), c.asInt);
		EXPECT_EQ(test_name.GetBool(), c.asBool);
		EXPECT_EQ(test_name.GetUint(), c.asUint);
		EXPECT_FLOAT_EQ(test_name.GetFloat(), c.asFloat);
	}
}

// Each store follows a read, so there is a parsed value that could have gone stale. After
// Force("7") the float is read first, because the last float read gave 20; an old cache entry
// would show at once.
TEST_F(zoxCvarTest, AStoreRefreshesTheCachedValue) {
	EXPECT_EQ(test_maxlatetics.GetInt(), 16);
	zox::cCvars->Set("test_maxlatetics", "20");
	EXPECT_EQ(test_maxlatetics.GetInt(), 20);
	EXPECT_FLOAT_EQ(test_maxlatetics.GetFloat(), 20.0f);
	test_maxlatetics.Force("7");
	EXPECT_FLOAT_EQ(test_maxlatetics.GetFloat(), 7.0f);
	EXPECT_EQ(test_maxlatetics.GetInt(), 7);
}

// Numeric Set clamps, Set with text stores it unchanged, and Force does neither clamping nor
// callbacks. Set(5.5f) on test_engineHZ is raised to 10 and stored as "10.000000", since the float
// overload decides the format even for an int variable.
TEST_F(zoxCvarTest, SettersFollowTheVariablesOwnRules) {
	struct {
		const char* name;
		std::function<void()> set;
		zoxCvar* variable;
		const char* stored;
		int changes;
	} const cases[] = {
		{"Set(int) lowers to the maximum", [] { test_engineHZ.Set(100); }, &test_engineHZ, "60", 1},
		{"Set(int) raises to the minimum", [] { test_engineHZ.Set(3); }, &test_engineHZ, "10", 1},
		{"Set(float) clamps and formats with %f", [] { test_engineHZ.Set(5.5f); }, &test_engineHZ, "10.000000", 1},
		{"Set(float) of a float", [] { test_volume.Set(0.25f); }, &test_volume, "0.250000", 0},
		{"Set(float) of NaN", [] { test_volume.Set(std::nanf("")); }, &test_volume, "0.000000", 0},
		{"Set(text) stores the text unchanged", [] { test_engineHZ.Set("100"); }, &test_engineHZ, "100", 1},
		{"Force(int) neither clamps nor calls back", [] { test_engineHZ.Force(100); }, &test_engineHZ, "100", 0},
		{"Force(float)", [] { test_engineHZ.Force(2.5f); }, &test_engineHZ, "2.500000", 0},
		{"Force(text)", [] { test_engineHZ.Force("abc"); }, &test_engineHZ, "abc", 0},
		{"no clamp", [] { test_loose.Set(50); }, &test_loose, "50", 0},
		{"a variable set to its own text",
			[] {
				test_name.Force("itself");
				// The source may be the very text being replaced, so the setter has to take its
				// copy before letting go of the old value.
				test_name.Set(test_name.GetValue());
			},
			&test_name, "itself", 0},
	};
	for (const auto& c : cases) {
		SetUp();
		c.set();
		EXPECT_STREQ(c.variable->GetValue(), c.stored) << c.name;
		EXPECT_EQ(g_changes, c.changes) << c.name;
	}
}

// Force bypasses the minimum of 10, so zero, negative and unparsable text can be stored. Both
// reads then fall back to the default, 60, as they do for "inf", which is positive but not finite.
TEST_F(zoxCvarTest, RatesReadPositiveWhateverWasStored) {
	struct {
		const char* stored;
		int32_t rate;
		float floatRate;
	} const cases[] = {
		{"144", 144, 144.0f},
		{"0", 60, 60.0f},
		{"-5", 60, 60.0f},
		{"abc", 60, 60.0f},
		{"inf", 60, 60.0f},
	};
	for (const auto& c : cases) {
		test_engineFPS.Force(c.stored);
		EXPECT_EQ(test_engineFPS.GetPositiveInt(), c.rate) << c.stored;
		EXPECT_FLOAT_EQ(test_engineFPS.GetPositiveFloat(), c.floatRate) << c.stored;
	}
}

// Case is ignored but the whole name must match: "test_nam" finds nothing although it begins
// test_name. Empty and null names give a null result.
TEST_F(zoxCvarTest, LookupsIgnoreCaseAndUnknownNamesWarn) {
	EXPECT_EQ(zox::cCvars->Get("TEST_NAME"), &test_name);
	EXPECT_EQ(zox::cCvars->Get("Test_EngineFps"), &test_engineFPS);
	EXPECT_EQ(zox::cCvars->Get("test_nam"), nullptr);
	EXPECT_EQ(zox::cCvars->Get(""), nullptr);
	EXPECT_EQ(zox::cCvars->Get(nullptr), nullptr);

	// An unknown name is reported and not created, so a mistyped setting cannot add a variable.
	zox::cCvars->Set("test_nosuch", "1");
	EXPECT_EQ(m_scope.app.printed, "Cvar_Set: variable test_nosuch not found\n");
	EXPECT_EQ(zox::cCvars->Get("test_nosuch"), nullptr);
}

// Names and values are taken in pairs until an argument begins with '-' or a value is missing.
// Pairs read before that point still count: with a trailing test_maxlatetics, test_engineNoSleep
// becomes "1" while test_maxlatetics stays at "16". A negative number cannot be given this way, as
// "-4" ends the list.
TEST_F(zoxCvarTest, SetvarPairsStopAtTheFirstOptionOrAMissingValue) {
	struct {
		const char* name;
		std::vector<const char*> args;
		const char* noSleep;
		const char* lateTics;
	} const cases[] = {
		{"two pairs then an option",
			{"game", "-setvar", "test_engineNoSleep", "1", "test_maxlatetics", "4", "-window"}, "1", "4"},
		{"a name without a value", {"game", "-setvar", "test_engineNoSleep"}, "0", "16"},
		{"a trailing name without a value", {"game", "-setvar", "test_engineNoSleep", "1", "test_maxlatetics"}, "1",
			"16"},
		{"values are converted and clamped", {"game", "-setvar", "test_maxlatetics", "99"}, "0", "60"},
		{"the option ignores case", {"game", "-SETVAR", "test_maxlatetics", "7"}, "0", "7"},
		{"a value beginning with - is an option", {"game", "-setvar", "test_maxlatetics", "-4"}, "0", "16"},
		{"after other options", {"game", "-window", "-setvar", "test_maxlatetics", "8"}, "0", "8"},
		{"no -setvar", {"game", "test_maxlatetics", "8"}, "0", "16"},
	};
	for (const auto& c : cases) {
		SetUp();
		// The command line must be in place before Init, which reads the pairs from it.
		SetCommandLine(c.args);
		zox::cCvars->Init();
		EXPECT_STREQ(test_engineNoSleep.GetValue(), c.noSleep) << c.name;
		EXPECT_STREQ(test_maxlatetics.GetValue(), c.lateTics) << c.name;
		EXPECT_NE(m_scope.app.printed.find("Cvar System Initialized\n"), std::string::npos) << c.name;
	}
}

// Unlike -setvar, these arguments are neither converted nor clamped: "+test_engineFPS 5000" stays
// "5000" past the maximum of 1920, and the change callback still runs. A name without a value is
// ignored, and so is a hidden variable, though it can be set by name elsewhere.
TEST_F(zoxCvarTest, PlusArgumentsStoreTheTextAsGiven) {
	struct {
		const char* name;
		std::vector<const char*> args;
		zoxCvar* variable;
		const char* stored;
		int changes;
	} const cases[] = {
		{"beyond the range", {"game", "+test_engineFPS", "5000"}, &test_engineFPS, "5000", 1},
		{"zero", {"game", "+test_engineFPS", "0"}, &test_engineFPS, "0", 1},
		{"negative", {"game", "+test_engineFPS", "-5"}, &test_engineFPS, "-5", 1},
		{"not a number", {"game", "+test_volume", "abc"}, &test_volume, "abc", 0},
		{"the last argument", {"game", "+test_engineNoSleep"}, &test_engineNoSleep, "0", 0},
		{"a hidden variable", {"game", "+test_hidden", "9"}, &test_hidden, "3", 0},
		{"the name ignores case", {"game", "+TEST_MAXLATETICS", "8"}, &test_maxlatetics, "8", 0},
	};
	for (const auto& c : cases) {
		SetUp();
		SetCommandLine(c.args);
		zox::cCvars->InitParams();
		EXPECT_STREQ(c.variable->GetValue(), c.stored) << c.name;
		EXPECT_EQ(g_changes, c.changes) << c.name;
	}
	// Rates read from such text never reach a division as 0 or below.
	SetUp();
	SetCommandLine({"game", "+test_engineFPS", "0", "+test_volume", "-1"});
	zox::cCvars->InitParams();
	// The stored texts "0" and "-1" remain as they are; the positive reads answer with the
	// defaults, 60 and 1.0.
	EXPECT_EQ(test_engineFPS.GetPositiveInt(), 60);
	EXPECT_FLOAT_EQ(test_volume.GetPositiveFloat(), 1.0f);
}

// A locked variable refuses changes on both sides, even from the server. A server-owned one
// refuses only a client's own change. The second argument of Set marks a value as coming from the
// server; with it, text is converted and clamped, so "250" becomes "100" and "42.9" becomes "42",
// where plain Set would keep the text.
TEST_F(zoxCvarTest, NetworkGamesLockAndServersOwnTheirVariables) {
	using forwarded_t = std::vector<std::pair<std::string, std::string>>;
	struct {
		const char* name;
		bool netgame;
		bool localSim;
		std::function<void()> set;
		zoxCvar* variable;
		const char* stored;
		const char* printed;
		forwarded_t forwarded;
	} const cases[] = {
		{"a network game locks test_engineHZ on the server", true, true,
			[] { zox::cCvars->Set("test_engineHZ", "30"); }, &test_engineHZ, "60",
			"Cannot change cvar test_engineHZ, locked in network games", {}},
		{"and on a client", true, false, [] { zox::cCvars->Set("test_engineHZ", "30"); }, &test_engineHZ, "60",
			"Cannot change cvar test_engineHZ, locked in network games", {}},
		{"even a value from the server", true, false, [] { test_engineHZ.Set("30", true); }, &test_engineHZ, "60",
			"Cannot change cvar test_engineHZ, locked in network games", {}},
		{"without a network game it changes", false, true, [] { zox::cCvars->Set("test_engineHZ", "30"); },
			&test_engineHZ, "30", "", {}},
		{"a client keeps the server's variable", true, false, [] { zox::cCvars->Set("test_server", "5"); },
			&test_server, "0", "Cannot change cvar test_server, locked by server", {}},
		{"the server stores and forwards", true, true, [] { zox::cCvars->Set("test_server", "5"); }, &test_server,
			"5", "", {{"test_server", "5"}}},
		{"the server forwards the converted text", true, true, [] { zox::cCvars->Set("test_server", "250"); },
			&test_server, "100", "", {{"test_server", "100"}}},
		{"a client converts and clamps the server's value", true, false, [] { test_server.Set("250", true); },
			&test_server, "100", "", {}},
		{"unparsable text from the server reads 0", true, false, [] { test_server.Set("abc", true); }, &test_server,
			"0", "", {}},
		{"from the server a float text is truncated", true, false, [] { test_server.Set("42.9", true); },
			&test_server, "42", "", {}},
	};
	for (const auto& c : cases) {
		// The previous row's game is ended before SetUp so that defaults are restored with no
		// network rule in force. The row's own state is applied last, just before its set.
		m_network.net.netgame = false;
		m_network.net.localSim = true;
		SetUp();
		// SetUp does not clear this list, so values from an earlier row would otherwise count
		// towards this one.
		m_network.net.forwarded.clear();
		m_network.net.netgame = c.netgame;
		m_network.net.localSim = c.localSim;
		c.set();
		EXPECT_STREQ(c.variable->GetValue(), c.stored) << c.name;
		EXPECT_EQ(m_scope.app.printed, c.printed) << c.name;
		EXPECT_EQ(m_network.net.forwarded, c.forwarded) << c.name;
	}
}

// A plain TEST, so the fixture installs no query here. It leaves test_engineHZ at "30" and
// test_server at "7"; a later fixture test starts with SetUp, which restores both.
TEST(zoxCvarWithoutNetwork, WithoutANetworkQueryEveryVariableChanges) {
	// No network layer in this program: no game runs and this instance simulates.
	ScopedFakePlatformApp scope;
	zox::cCvars->Set("test_engineHZ", "30");
	zox::cCvars->Set("test_server", "7");
	EXPECT_STREQ(test_engineHZ.GetValue(), "30");
	EXPECT_STREQ(test_server.GetValue(), "7");
	EXPECT_EQ(scope.app.printed, "");
}

TEST_F(zoxCvarTest, HiddenVariablesAreSettableButNeverShown) {
	ConsolePrintRecorder recorder;
	zox::cCommands->Execute("listvars");
	zoxArray<zoxStr> completed;
	zox::cCvars->AutoComplete("test_h", completed);
	zoxStr written;
	zox::cCvars->WriteToString(written);

	std::string listed;
	// Joins the printed pieces first, so a name is found however the command splits its output
	// into prints.
	for (const auto& line : recorder.lines()) {
		listed += line.text;
	}
	// A visible variable must appear, or the absence of test_hidden below could just mean that
	// nothing was listed.
	EXPECT_NE(listed.find("test_name\n"), std::string::npos);
	EXPECT_EQ(listed.find("test_hidden"), std::string::npos);
	EXPECT_EQ(completed.Length(), 0u);
	EXPECT_EQ(std::string(written.c_str()).find("test_hidden"), std::string::npos);

	zox::cCommands->Execute("test_hidden 7");
	EXPECT_STREQ(test_hidden.GetValue(), "7");
}

TEST_F(zoxCvarTest, WritersEmitSetaLinesOfConfiguredVariablesInOrder) {
	// The quotes and the line break would end the value early when the text is read back. Both are
	// dropped without a replacement, so the value becomes "Say hithere".
	test_name.Force("Say \"hi\"\nthere");
	test_engineFPS.Force("144");
	std::strcpy(g_virtualText, "12");

	zoxStr text;
	zox::cCvars->WriteToString(text);
	const std::vector<std::string> expected = {
		"seta test_engineFPS \"144\"\n",
		"seta test_engineNoSleep \"0\"\n",
		"seta test_maxlatetics \"16\"\n",
		"seta test_volume \"1.0\"\n",
		"seta test_name \"Say hithere\"\n",
		"seta test_virtual \"12\"\n",
	};
	EXPECT_EQ(TestLines(text.c_str()), expected)
		<< "configured, not hidden, virtual ones through their get callback; quotes and line breaks left out";

	RecordingFile file;
	zox::cCvars->WriteToFile(&file);
	std::vector<std::string> withCarriageReturns;
	for (const std::string& line : expected) {
		// Takes the "\n" off and adds "\r\n": the file writer ends lines that way, while
		// WriteToString uses a bare newline.
		withCarriageReturns.push_back(line.substr(0, line.size() - 1) + "\r\n");
	}
	EXPECT_EQ(TestLines(file.written), withCarriageReturns);

	// What was written reads back as the same settings.
	zox::cCommands->Execute(text.c_str());
	// A quote kept inside a value would upset the pairing, so the commands must run without this
	// complaint.
	EXPECT_EQ(m_scope.app.printed.find("incomplete quote"), std::string::npos);
	EXPECT_STREQ(test_name.GetValue(), "Say hithere");
	EXPECT_STREQ(test_engineFPS.GetValue(), "144");
}

// Only test_engineFPS is both configured and given CountChange, so exactly one callback is
// expected. The empty g_virtualSets shows that test_virtual was not even written with its own
// value.
TEST_F(zoxCvarTest, ResetToDefaultsRestoresConfiguredVariablesOnly) {
	test_engineFPS.Force("100");
	test_name.Force("someone");
	test_scale.Force("9");
	std::strcpy(g_virtualText, "9");
	zox::cCvars->ResetToDefaults();
	EXPECT_STREQ(test_engineFPS.GetValue(), "60");
	EXPECT_STREQ(test_name.GetValue(), "player");
	EXPECT_STREQ(test_scale.GetValue(), "9") << "not configured";
	EXPECT_STREQ(test_virtual.GetValue(), "9") << "virtual variables are left alone";
	EXPECT_TRUE(g_virtualSets.empty());
	EXPECT_EQ(g_changes, 1) << "change callbacks run";
}

// Only the typed text is lowered, not the names. "TEST_ENGINE" therefore matches test_engineFPS,
// but "test_enginef" does not, because the name has a capital F there. An empty text completes to
// nothing rather than to everything.
TEST_F(zoxCvarTest, CompletionMatchesLowerCasedPrefixes) {
	struct {
		const char* partial;
		std::vector<std::string> names;
	} const cases[] = {
		{"test_engine", {"test_engineFPS", "test_engineHZ", "test_engineNoSleep"}},
		{"TEST_ENGINE", {"test_engineFPS", "test_engineHZ", "test_engineNoSleep"}},
		{"test_enginef", {}},
		{"test_h", {}},
		{"", {}},
	};
	for (const auto& c : cases) {
		zoxArray<zoxStr> names;
		zox::cCvars->AutoComplete(c.partial, names);
		EXPECT_EQ(NamesCvar(names), c.names) << c.partial;
	}

	// Created after the table so that it holds the output of a single completion: a heading and
	// one match.
	ConsolePrintRecorder recorder;
	zoxArray<zoxStr> names;
	zox::cCvars->AutoComplete("test_vol", names);
	ASSERT_EQ(recorder.lines().size(), 2u);
	EXPECT_EQ(recorder.lines()[0].colour, zoxColor::cyan);
	EXPECT_EQ(recorder.lines()[0].text, "\nCvars:");
	EXPECT_EQ(recorder.lines()[1].colour, zoxColor::green);
	EXPECT_EQ(recorder.lines()[1].text, "test_volume - Volume\n");
}

TEST_F(zoxCvarTest, ListvarsAndSetaCommands) {
	ConsolePrintRecorder recorder;
	zox::cCommands->Execute("listvars");
	ASSERT_FALSE(recorder.lines().empty());
	EXPECT_EQ(recorder.lines()[0].colour, zoxColor::green);
	EXPECT_EQ(recorder.lines()[0].text, "Available cvars:\n");
	for (size_t i = 1; i < recorder.lines().size(); ++i) {
		EXPECT_EQ(recorder.lines()[i].colour, zoxColor::cyan) << recorder.lines()[i].text;
	}

	// seta converts and clamps like a set by name, so 99 becomes "60". A missing value stores
	// empty text, words after the value are ignored, and seta alone changes nothing.
	struct {
		const char* command;
		zoxCvar* variable;
		const char* stored;
	} const cases[] = {
		{"seta test_maxlatetics 5", &test_maxlatetics, "5"},
		{"seta test_maxlatetics 99", &test_maxlatetics, "60"},
		{"seta test_name", &test_name, ""},
		{"seta test_name \"two words\" extra", &test_name, "two words"},
		{"seta", &test_name, "player"},
	};
	for (const auto& c : cases) {
		SetUp();
		zox::cCommands->Execute(c.command);
		EXPECT_STREQ(c.variable->GetValue(), c.stored) << c.command;
		EXPECT_EQ(m_scope.app.printed, "") << c.command;
	}
}

// Each read asks the getter again, so a direct change of the buffer from "12" to "13" is seen at
// once.
TEST_F(zoxCvarTest, VirtualVariablesReadAndWriteThroughTheirCallbacks) {
	std::strcpy(g_virtualText, "12");
	EXPECT_EQ(test_virtual.GetInt(), 12);
	EXPECT_STREQ(test_virtual.GetValue(), "12");
	std::strcpy(g_virtualText, "13");
	EXPECT_EQ(test_virtual.GetInt(), 13) << "never cached";
	EXPECT_EQ(zoxStr(test_virtual.GetString()), "13");

	zox::cCvars->Set("test_virtual", "42.7");
	test_virtual.Force("5");
	test_virtual.FreeStringValue();
	// "42.7" was converted to the int text "42" before the setter saw it. Force passed "5" on, and
	// FreeStringValue added no call.
	EXPECT_EQ(g_virtualSets, (std::vector<std::string>{"42", "5"}));
	EXPECT_EQ(g_changes, 0);

	zox::cCommands->Execute("test_virtual");
	EXPECT_EQ(m_scope.app.printed, "test_virtual: 5 () - Virtual setting\n");
}

// Both conditions are recorded instead of stopping the program, so the test can go on and see that
// GetValue still gives an empty string rather than null. The first can fail only if CVF_VIRTUAL is
// set, and the caller does not pass it: the callback constructor adds it.
TEST_F(zoxCvarTest, AVirtualVariableWithoutCallbacksIsAnEngineFault) {
	AssertRecorder recorder;
	// Not deleted here: CVF_ALLOCATED leaves that to the variable system's Shutdown. CVF_HIDDEN
	// keeps it out of listings and written configurations meanwhile.
	zoxCvar* broken = new zoxCvar("test_brokenVirtual", CVF_INT | CVF_HIDDEN | CVF_ALLOCATED,
		static_cast<zoxCvar::getCallback_t>(nullptr), static_cast<zoxCvar::setCallback_t>(nullptr), "Broken");
	broken->Set("1");
	EXPECT_STREQ(broken->GetValue(), "");
	EXPECT_EQ(recorder.Conditions(),
		(std::vector<std::string>{"!(flags & CVF_VIRTUAL) || (get && set)", "setValue != nullptr"}));
}

TEST_F(zoxCvarTest, ShutdownDeletesAllocatedVariablesAndReturnsValueText) {
	ASSERT_EQ(zox::cCvars->Get("test_name"), &test_name) << "builds the table first";
	// Created after the lookup table was built, so finding it shows that late registrations reach
	// the table. Shutdown deletes it, and the pointer must not be used after that.
	zoxCvar* temporary = new zoxCvar("test_temporary", CVF_INT | CVF_ALLOCATED, "1", "Made at run time");
	EXPECT_EQ(zox::cCvars->Get("TEST_TEMPORARY"), temporary) << "a late variable is found too";
	test_name.Force("changed");
	int32_t kept = 0;
	// Counts what should survive instead of assuming a number, since the list also holds the
	// program's other variables and allocated ones left by other tests.
	for (zoxCvar* variable = zox::cCvars->First(); variable; variable = variable->GetNext()) {
		kept += (variable->GetFlags() & CVF_ALLOCATED) ? 0 : 1;
	}
	const uint64_t before = zoxTaggedMemory::Usage(hb_static);

	zox::cCvars->Shutdown();
	EXPECT_EQ(m_scope.app.printed, "Shutting down cvar system\n");
	EXPECT_EQ(zox::cCvars->Get("test_temporary"), nullptr);
	EXPECT_EQ(zox::cCvars->Count(), kept);
	EXPECT_EQ(zox::cCvars->Get("TEST_NAME"), &test_name) << "lookups go on without the table";
	EXPECT_STREQ(test_name.GetValue(), "player");
	EXPECT_LT(zoxTaggedMemory::Usage(hb_static), before);

	// Nothing of the variables is left in "static", so purging it is safe.
	zoxTaggedMemory::Purge(hb_static, __FILE__, __LINE__);
	// Read after the purge, so neither the text nor the parsed value may still rest on memory from
	// that tag.
	EXPECT_STREQ(test_maxlatetics.GetValue(), "16");
	EXPECT_EQ(test_maxlatetics.GetInt(), 16);
}

// Readers run against a writer that keeps replacing both texts, so a half-written value or one
// already released would show up as something never stored.
TEST_F(zoxCvarTest, ConcurrentReadersSeeOnlyStoredValues) {
	constexpr int kStores = 4000;
	std::atomic<bool> done{false};
	std::thread writer([&] {
		for (int i = 0; i < kStores; ++i) {
			zox::cCvars->Set("test_maxlatetics", i % 2 ? "5" : "50");
			test_name.Force(i % 2 ? "odd value" : "even value");
		}
		done.store(true);
	});
	std::vector<std::thread> readers;
	// Readers only count bad values, and the main thread makes the one assertion after joining
	// them.
	std::atomic<int> wrong{0};
	for (int r = 0; r < 3; ++r) {
		readers.emplace_back([&] {
			while (!done.load()) {
				const int32_t tics = test_maxlatetics.GetInt();
				const float ticsAsFloat = test_maxlatetics.GetFloat();
				const zoxStr name = test_name.GetString();
				// The int and float reads are separate and a store may fall between them, so each
				// is checked against the full set and not against the other. 16 and "player" are
				// the defaults, seen before the first store.
				if ((tics != 5 && tics != 50 && tics != 16) || (ticsAsFloat != 5.0f && ticsAsFloat != 50.0f &&
					ticsAsFloat != 16.0f) || (name != "odd value" && name != "even value" && name != "player")) {
					++wrong;
				}
			}
		});
	}
	// The writer sets done as its last act, so once it has joined, the readers' loops are bound to
	// end.
	writer.join();
	for (std::thread& reader : readers) {
		reader.join();
	}
	EXPECT_EQ(wrong.load(), 0);
	// The last index, 3999, is odd, so the final store was "5".
	EXPECT_EQ(test_maxlatetics.GetInt(), 5);
}

}
