// The command line's check: what it lets pass, and the one warning each
// argument nothing will act on gets.
#include "core/zoxCommandLine.h"

#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// A setting, a hidden setting and a command, by name ignoring case as the
// registries answer.
zoxCommandLine::name_e Names(const char* name) {
	// Number settings are kept apart from other settings because their values are checked:
	// "+developer abc" gets a warning, while "+g_playername abc" passes.
	if (strcasecmp(name, "developer") == 0 || strcasecmp(name, "r_vsync") == 0) {
		return zoxCommandLine::NAME_NUMBER_SETTING;
	}
	if (strcasecmp(name, "g_playername") == 0) {
		return zoxCommandLine::NAME_SETTING;
	}
	if (strcasecmp(name, "sessionkey") == 0) {
		return zoxCommandLine::NAME_HIDDEN_SETTING;
	}
	if (strcasecmp(name, "map") == 0 || strcasecmp(name, "newGame") == 0) {
		return zoxCommandLine::NAME_COMMAND;
	}
	// This answer leads to the "names no setting" warning, as for "+nosuchcvar".
	return zoxCommandLine::NAME_NONE;
}

// Runs Check on the arguments and copies the warnings into std::string, so that a whole list can
// be compared at once. A program name goes in front, as in a real argv, and the folder passed in
// is the one the warnings about "autoexec.cfg" quote.
std::vector<std::string> Warnings(const std::vector<const char*>& arguments) {
	std::vector<const char*> argv = {"Morvaneth"};
	argv.insert(argv.end(), arguments.begin(), arguments.end());
	zoxArray<zoxStr> warnings;
	zoxCommandLine::Check(static_cast<int32_t>(argv.size()), argv.data(), &Names, "/home/u/Morvaneth/", warnings);
	std::vector<std::string> out;
	for (const zoxStr& warning : warnings) {
		out.emplace_back(warning.c_str());
	}
	return out;
}

TEST(zoxCommandLine, WhatTheProgramActsOnPassesWithoutAWord) {
	// These lines pin forms that are easy to break: options and names in other capitals, "-1" as a
	// value although it starts like an option, several archives after "-file", and pairs after
	// "-setvar" up to the next option. g_language passes there although Names does not know it.
	const std::vector<std::vector<const char*>> lines = {
		{},
		{"-window", "+developer", "1"},
		{"-WINDOW", "-fullscreen", "-width", "800", "-height", "600"},
		{"-basepath", "/games/morvaneth", "+DEVELOPER", "1"},
		{"+r_vsync", "-1"},
		{"+developer", "0.5", "+g_playername", "abc"},
		{"-file", "a.zpf", "b.ZPF", "-window"},
		{"mods/extra.zpf", "-window"},
		{"-setvar", "developer", "1", "g_language", "2", "-window"},
		{"-connect", "127.0.0.1:5029", "-window"},
		{"+connect_lobby", "81985529216486895", "-window"},
	};
	for (const std::vector<const char*>& line : lines) {
		// Joined for the failure message alone; Check gets the separate arguments.
		std::string text;
		for (const char* argument : line) {
			text += std::string(argument) + " ";
		}
		EXPECT_EQ(Warnings(line), std::vector<std::string>{}) << text;
	}
}

TEST(zoxCommandLine, EachArgumentNothingActsOnIsWarnedAboutOnce) {
	// An argument list and the exact warnings it must give, in order and with their closing line
	// breaks.
	struct case_s {
		std::vector<const char*> arguments;
		std::vector<std::string> warnings;
	};
	const std::string start = "Command line: ";
	// A value belongs to the argument before it: "+map alpha" gives one warning and alpha is not
	// reported again as a stray word, and "+developer -window" takes "-window" as its value. A
	// size option with a bad or missing number is reported alone, without a second warning that
	// its partner has no effect.
	const case_s cases[] = {
		{{"+map", "alpha", "-window"},
			{start + "\"+map alpha\" is not run: map is a command, and the command line only sets settings "
					 "(\"+name value\"); commands go in \"autoexec.cfg\" in /home/u/Morvaneth/, or in the console\n"}},
		{{"+newGame"},
			{start + "\"+newGame\" is not run: newGame is a command, and the command line only sets settings "
					 "(\"+name value\"); commands go in \"autoexec.cfg\" in /home/u/Morvaneth/, or in the console\n"}},
		{{"+nosuchcvar", "1", "-window"}, {start + "\"+nosuchcvar\" names no setting; ignored\n"}},
		{{"+sessionkey", "x"}, {start + "\"+sessionkey\" cannot be set from the command line; ignored\n"}},
		{{"-window", "+developer"}, {start + "\"+developer\" has no value; ignored\n"}},
		{{"+developer", "1", "+developer", "0"}, {start + "\"+developer 0\" is given again; the first one counts\n"}},
		{{"+developer", "abc"}, {start + "\"+developer abc\": developer holds a number, and \"abc\" is none\n"}},
		{{"+developer", "-window"}, {start + "\"+developer -window\": developer holds a number, and \"-window\" is none\n"}},
		{{"--bogus-option", "-window"}, {start + "unknown option \"--bogus-option\"; ignored\n"}},
		{{"-width", "abc", "-height", "600"},
			{start + "\"-width abc\": the width must be a whole number of pixels above 0; ignored\n"}},
		{{"-width", "800", "-height", "-600"},
			{start + "\"-height -600\": the height must be a whole number of pixels above 0; ignored\n"}},
		{{"-height", "600", "-width"}, {start + "\"-width\" needs the width, a whole number of pixels; ignored\n"}},
		{{"-width", "800"}, {start + "\"-width 800\" takes effect only with \"-height\" too; ignored\n"}},
		{{"-basepath"}, {start + "\"-basepath\" needs a folder; ignored\n"}},
		{{"-file", "-window"}, {start + "\"-file\" names no archive; ignored\n"}},
		{{"-file", "a.zpf", "-window", "b.zpf"},
			{start + "\"b.zpf\" is not mounted: with \"-file\" only the archives after it are\n"}},
		{{"alpha"}, {start + "\"alpha\" is neither an option, a setting nor a data pack; ignored\n"}},
		// Each on its own line, in the order given.
		{{"--bogus-option", "+nosuchcvar", "1", "-width", "abc", "-height", "600", "+map", "alpha"},
			{start + "unknown option \"--bogus-option\"; ignored\n", start + "\"+nosuchcvar\" names no setting; ignored\n",
				start + "\"-width abc\": the width must be a whole number of pixels above 0; ignored\n",
				start + "\"+map alpha\" is not run: map is a command, and the command line only sets settings "
						"(\"+name value\"); commands go in \"autoexec.cfg\" in /home/u/Morvaneth/, or in the console\n"}},
	};
	for (const case_s& c : cases) {
		std::string text;
		for (const char* argument : c.arguments) {
			text += std::string(argument) + " ";
		}
		// Comparing whole lists makes a surplus warning fail just as a missing one does.
		EXPECT_EQ(Warnings(c.arguments), c.warnings) << text;
	}
}

TEST(zoxCommandLine, ArchivesAreNamedByTheirExtensionInEitherCase) {
	EXPECT_TRUE(zoxCommandLine::NamesArchive("mods/a.zpf"));
	EXPECT_TRUE(zoxCommandLine::NamesArchive("A.ZPF"));
	EXPECT_FALSE(zoxCommandLine::NamesArchive("a.zip"));
	// A null name must be answered with false, not read.
	EXPECT_FALSE(zoxCommandLine::NamesArchive(nullptr));
}

}

namespace {

TEST(zoxCommandLine, HelpIsAskedForByItsUsualSpellingsOnly) {
	// asks is the answer AsksForHelp must give for the arguments, which do not include the program
	// name.
	struct case_s {
		std::vector<const char*> arguments;
		bool asks;
	};
	// "-HELP" in second place shows that capitals and position do not matter. "--helpful" shows
	// that the whole word has to match, and "+help" that the form for settings does not ask for
	// help.
	const case_s kCases[] = {
		{{"--help"}, true},
		{{"-window", "-HELP"}, true},
		{{"-h"}, true},
		{{"-?"}, true},
		{{}, false},
		{{"-window", "+developer", "1"}, false},
		{{"--helpful"}, false},
		{{"+help", "1"}, false},
	};
	for (const case_s& c : kCases) {
		std::vector<const char*> argv = {"Morvaneth"};
		argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
		// The name check in front of the arguments matters here too: the count passed is one more
		// than the case lists, so the empty case still has an argv of one entry.
		EXPECT_EQ(zoxCommandLine::AsksForHelp(static_cast<int32_t>(argv.size()), argv.data()), c.asks)
			<< (c.arguments.empty() ? "(none)" : c.arguments.back());
	}
	// With a count of 0 the null array must not be touched.
	EXPECT_FALSE(zoxCommandLine::AsksForHelp(0, nullptr));
}

// Each line of the help's option list names one the check lets pass, with
// the value the line shows; the form of a setting is spelled out.
TEST(zoxCommandLine, TheHelpListsWhatTheCheckLetsPass) {
	const std::string help = zoxCommandLine::HelpText();
	// shown is the beginning of an option's entry as the help prints it; line is the same option
	// with a sample value, ready for Check.
	struct option_s {
		const char* shown;
		std::vector<const char*> line;
	};
	// The spaces belong to the search text: the two in front tie it to the indented entry, and the
	// one behind most names keeps a longer name from matching.
	const option_s kOptions[] = {
		{"  -window ", {"-window"}},
		{"  -fullscreen ", {"-fullscreen"}},
		{"  -width <pixels> -height <pixels>", {"-width", "800", "-height", "600"}},
		{"  -basepath <folder> ", {"-basepath", "/games"}},
		{"  -file <archive>... ", {"-file", "a.zpf"}},
		{"  -setvar <name> <value>...", {"-setvar", "developer", "1"}},
		{"  -connect <host[:port]> ", {"-connect", "127.0.0.1:5029"}},
		{"  +connect_lobby <lobby> ", {"+connect_lobby", "42"}},
		{"  +name value ", {"+developer", "1"}},
	};
	for (const option_s& option : kOptions) {
		EXPECT_NE(help.find(option.shown), std::string::npos) << option.shown << "\n" << help;
		// This half ties the help to the check: an option that is still listed but no longer
		// accepted gives a warning here and fails.
		EXPECT_EQ(Warnings(option.line), std::vector<std::string>{}) << option.shown;
	}
	EXPECT_NE(help.find("\n  --help, -h "), std::string::npos) << help;
	// Where a player puts a mod, and which copy of a file wins.
	EXPECT_NE(help.find("every .zpf under mods/ beside the program"), std::string::npos) << help;
	// This text and the one before it cover the two places for mods, beside the program and in the
	// user folder; the next one covers which copy counts when both hold the same file.
	EXPECT_NE(help.find("mods/ in the user folder"), std::string::npos) << help;
	EXPECT_NE(help.find("later wins"), std::string::npos) << help;
	EXPECT_EQ(help.back(), '\n');
}

}
