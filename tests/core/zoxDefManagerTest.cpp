/*
 * Checks how named and numbered definition blocks are read from text into dictionaries, first from
 * memory buffers and then from mounted archives and loose folders. Tests load a manager, then
 * flatten what it holds into sorted "key=value" strings so that a whole block compares in one
 * expectation. The file tests take their expected order from the file system's own listing, since
 * blocks are kept in the order their files are read. Refused text shows up as an exception in the
 * buffer tests and as a recorded warning in the file tests.
 */
#include "core/zoxDefManager.h"

#include "core/zoxIndexedDefManager.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "zoxParserTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the text with its terminating zero into memory from the tagged allocator. Callers pass
// text.size() beside the buffer, so the zero lies just past the size they state, and no test frees
// the buffer after handing it over.
uint8_t* TaggedText(const std::string& text) {
	uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text.size() + 1, hb_static));
	std::memcpy(buffer, text.c_str(), text.size() + 1);
	return buffer;
}

// "key=value" of every pair, in iteration order, sorted for comparison.
std::vector<std::string> Pairs(const zoxDict* dict) {
	std::vector<std::string> pairs;
	// A missing block must not look like an empty one, which gives an empty list, so null gets a
	// marker of its own.
	if (!dict) {
		return {"<no block>"};
	}
	for (const zoxHashKey& entry : *dict) {
		pairs.push_back(std::string(entry.Key().c_str()) + "=" + entry.Value().c_str());
	}
	// Expected lists have to be written in this byte order: "$==" comes before "-5=(" and that
	// before ";=:".
	std::sort(pairs.begin(), pairs.end());
	return pairs;
}

std::vector<std::string> NamesDefManager(const zoxDefManager& manager) {
	std::vector<std::string> names;
	for (const zoxStr& name : manager.names) {
		names.emplace_back(name.c_str());
	}
	return names;
}

struct blockCase_s {
	const char* name;
	std::string text;
	const char* block;
	std::vector<std::string> pairs;
};

class zoxDefManagerBlocks : public ::testing::TestWithParam<blockCase_s> {};

TEST_P(zoxDefManagerBlocks, ReadsEachBlocksPairs) {
	const blockCase_s& c = GetParam();
	zoxDefManager manager;
	manager.LoadBuffer("defs/test.txt", TaggedText(c.text), c.text.size());
	EXPECT_EQ(Pairs(manager.GetEntry(c.block)), c.pairs) << c.name;
}

// Tokens inside a block are taken two at a time, whatever their kind. In anyTokenKind, ; pairs
// with :, $ with = and -5 with (, while the ) left before the closing brace has no value and gives
// no pair. Outside a block, tokens are passed over until a name appears. A number run into
// letters, such as 12abc, drops its own pair and reading goes on with the next key.
INSTANTIATE_TEST_SUITE_P(Cases, zoxDefManagerBlocks, ::testing::Values(
	blockCase_s{"identifierName", "Bike { maxSpeed 12.5 model \"bikes/a.mx\" }", "Bike",
		{"maxSpeed=12.5", "model=bikes/a.mx"}},
	blockCase_s{"stringName", "\"Big Bike\" { pos \"1 2 3\" }", "Big Bike", {"pos=1 2 3"}},
	blockCase_s{"anyTokenKind", "B { ; : $ = -5 ( ) }", "B", {"$==", "-5=(", ";=:"}},
	blockCase_s{"missingValueBeforeBrace", "B { a 1 b }", "B", {"a=1"}},
	blockCase_s{"unterminatedBlock", "B { a 1 b 2 c", "B", {"a=1", "b=2"}},
	blockCase_s{"braceInsideAString", "B { a \"}\" b 2 }", "B", {"a=}", "b=2"}},
	blockCase_s{"tokensBetweenBlocksSkipped", "12 ; { } B { a 1 } 7", "B", {"a=1"}},
	blockCase_s{"caseSensitive", "Foo { a 1 }", "foo", {"<no block>"}},
	blockCase_s{"exponentsReadWhole", "W { a 1e9 b 2.5e+7 c -5e2 }", "W", {"a=1e9", "b=2.5e+7", "c=-5e2"}},
	blockCase_s{"numberRunIntoLettersLeftOut", "W { fireDelay_level1 12abc after 3 }", "W", {"after=3"}}),
	[](const ::testing::TestParamInfo<blockCase_s>& info) { return std::string(info.param.name); });

TEST(zoxDefManager, ANameReadTwiceKeepsBothAndAnswersTheLater) {
	zoxDefManager manager;
	const std::string text = "A { v 1 } B { v 2 } A { v 3 v 4 }";
	manager.LoadBuffer("defs/t.txt", TaggedText(text), text.size());
	EXPECT_EQ(NamesDefManager(manager), (std::vector<std::string>{"A", "B", "A"}));
	// Repeats count too: three blocks give 3 although they carry two different names.
	EXPECT_EQ(manager.EntryCount(), 3u);
	int value = 0;
	ASSERT_NE(manager.GetEntry(zoxStr("A")), nullptr);
	manager.GetEntry(zoxStr("A"))->GetInt("v", value, 0);
	EXPECT_EQ(value, 4) << "the later block, and in it the later pair";
}

TEST(zoxDefManager, DictionariesOutliveTheManager) {
	// Declared outside the inner scope, so it still holds the dictionary after the manager is
	// destroyed; a manager that freed its blocks outright would leave it dangling.
	zoxSharedPtr<zoxDict> kept;
	{
		zoxDefManager manager;
		const std::string text = "Keep { a 1 }";
		manager.LoadBuffer("defs/t.txt", TaggedText(text), text.size());
		kept = *manager.entries.Find(zoxStr("Keep"));
	}
	ASSERT_TRUE(kept.IsValid());
	EXPECT_EQ(Pairs(kept.Get()), std::vector<std::string>{"a=1"});
}

// A value mistyped as a number run into letters is said with its file, line
// and text; the pairs and blocks after it are read.
TEST(zoxDefManager, ANumberRunIntoLettersIsSaidAndTheRestRead) {
	const std::string text = "W {\n fireDelay_level1 12abc\n damage_level1 -3.5e2x\n ok 1 }\nNext { v 2 }";
	zoxDefManager manager;
	manager.LoadBuffer("defs/w.txt", TaggedText(text), text.size());
	std::vector<std::string> problems;
	for (const zoxStr& problem : manager.problems) {
		problems.emplace_back(problem.c_str());
	}
	EXPECT_EQ(problems, (std::vector<std::string>{
		"defs/w.txt:2: fireDelay_level1 12abc: a number runs into letters, so it is not read; fireDelay_level1 keeps its default",
		"defs/w.txt:3: damage_level1 -3.5e2x: a number runs into letters, so it is not read; damage_level1 keeps its default"}));
	EXPECT_EQ(Pairs(manager.GetEntry("W")), std::vector<std::string>{"ok=1"});
	EXPECT_EQ(Pairs(manager.GetEntry("Next")), std::vector<std::string>{"v=2"});

	// The numbered manager must report the same problem in the same words, here reading from a
	// lexer the test opened.
	zoxIndexedDefManager numbered;
	const std::string enemy = "Enemy 4 {\n speed 3x\n hull 5 }";
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->OpenBuffer("defs/e.txt", TaggedText(enemy), enemy.size());
	ASSERT_NE(lexer, nullptr);
	numbered.ParseDefinitions(lexer, "Enemy", "defs/e.txt");
	parser->Close();
	ASSERT_EQ(numbered.problems.Length(), 1u);
	EXPECT_STREQ(numbered.problems[0].c_str(),
		"defs/e.txt:2: speed 3x: a number runs into letters, so it is not read; speed keeps its default");
}

struct malformedCase_s {
	const char* name;
	std::string text;
	const char* message;
};

class zoxDefManagerMalformed : public ::testing::TestWithParam<malformedCase_s> {};

TEST_P(zoxDefManagerMalformed, ReportsTheLexersError) {
	const malformedCase_s& c = GetParam();
	ScopedGameThreadEngine engine;
	zoxDefManager manager;
	try {
		manager.LoadBuffer("defs/bad.txt", TaggedText(c.text), c.text.size());
		// Reached when the load returns without throwing, which would otherwise let the case pass
		// unnoticed.
		ADD_FAILURE() << c.name << ": no error";
	} catch (const zoxException& error) {
		EXPECT_STREQ(error.GetMessage(), c.message) << c.name;
	}
}

// In these cases pos is the column just past the token complained about, counted from 1: "Bike
// maxSpeed" takes 13 characters, so the first case reports 14. The out-of-range values lie one
// step outside 32 bits: 4294967296 is one above the largest unsigned value, -2147483649 one below
// the smallest signed value.
INSTANTIATE_TEST_SUITE_P(Cases, zoxDefManagerMalformed, ::testing::Values(
	malformedCase_s{"noBrace", "Bike maxSpeed 3 }", "defs/bad.txt : Expected {, but found: maxSpeed (18 : 11)\n(line = 1, pos = 14)"},
	malformedCase_s{"endAfterName", "Bike", "defs/bad.txt : Expected {, but found:  (26 : 11)\n(line = 1, pos = 5)"},
	malformedCase_s{"unknownSymbol", "Bike { a ` }", "defs/bad.txt : Unknown symbol: `\n(line = 1, pos = 11)"},
	malformedCase_s{"wholeNumberBeyond32Bits", "Bike {\n ammo 4294967296 }",
		"defs/bad.txt : ammo: 4294967296 is out of range\n(line = 2, pos = 17)"},
	malformedCase_s{"negativeBeyond32Bits", "Bike { ammo -2147483649 }",
		"defs/bad.txt : ammo: -2147483649 is out of range\n(line = 1, pos = 24)"}),
	[](const ::testing::TestParamInfo<malformedCase_s>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Files, folders and archives

class zoxDefManagerFiles : public ParserFileSystemTest {
protected:
	// The order in which the file system lists folder: the order blocks are read in.
	std::vector<std::string> Listing(const char* folder) {
		zoxArray<zoxStr> files;
		m_files.GetFilesInDirectory(files, folder);
		std::vector<std::string> names;
		for (const zoxStr& file : files) {
			names.emplace_back(file.c_str());
		}
		return names;
	}
};

// The second argument picks the route: false goes through the mounted file system with #include
// and #define handled, true opens an operating-system path.
TEST_F(zoxDefManagerFiles, LoadFileIsPreprocessedOrRawAndFalseWhenMissing) {
	Mount("Morvaneth.zpf", {
		{"defs/bikeMods.txt", "#include \"speeds.txt\"\nFast { maxSpeed SPEED }\n"},
		{"defs/speeds.txt", "#define SPEED 40\n"},
	});
	const std::string raw = WriteOutside("user/profile.zdict", "profile { kills \"3\" }\n");
	zoxDefManager manager;
	EXPECT_TRUE(manager.LoadFile("defs/bikeMods.txt", false));
	EXPECT_EQ(Pairs(manager.GetEntry("Fast")), std::vector<std::string>{"maxSpeed=40"});
	EXPECT_FALSE(manager.LoadFile(zoxStr("defs/none.txt"), false));
	EXPECT_FALSE(manager.LoadFile(raw.c_str(), false)) << "an operating-system path is no name of the file system";
	EXPECT_TRUE(manager.LoadFile(raw.c_str(), true));
	EXPECT_EQ(Pairs(manager.GetEntry("profile")), std::vector<std::string>{"kills=3"});
	// The two failed loads add no name, and the later successful load adds to the earlier one
	// instead of replacing it.
	EXPECT_EQ(NamesDefManager(manager), (std::vector<std::string>{"Fast", "profile"}));
}

TEST_F(zoxDefManagerFiles, BlocksAcrossFilesAndArchivesLaterWinsBothListed) {
	Mount("Morvaneth.zpf", {
		{"defs/bikes.txt", "Bike { speed 1 }\nOnlyBase { a 1 }\n"},
		{"defs/notes.dat", "Bike { speed 99 }\n"},
	});
	Mount("mods/mod.zpf", {{"defs/modBikes.txt", "Bike { speed 2 }\n"}});
	// Expectations are built from this listing, because whichever Bike file is listed last decides
	// the speed found by name: 2 if that is modBikes.txt, otherwise 1.
	const std::vector<std::string> listing = Listing("defs/");
	ASSERT_EQ(listing.size(), 3u);

	zoxDefManager manager;
	// A null filter takes the .txt files here, so speed 99 from notes.dat must not show up.
	manager.LoadFilesInDirectory("defs/", nullptr, false);
	std::vector<std::string> expectedNames;
	std::string lastSpeed;
	for (const std::string& file : listing) {
		if (file == "defs/bikes.txt") {
			expectedNames.insert(expectedNames.end(), {"Bike", "OnlyBase"});
			lastSpeed = "speed=1";
		} else if (file == "defs/modBikes.txt") {
			expectedNames.push_back("Bike");
			lastSpeed = "speed=2";
		}
	}
	EXPECT_EQ(NamesDefManager(manager), expectedNames) << "in listing order, the .dat file left out";
	EXPECT_EQ(Pairs(manager.GetEntry("Bike")), std::vector<std::string>{lastSpeed});

	zoxDefManager dat;
	dat.LoadFilesInDirectory(zoxStr("defs/"), zoxStr(".dat"), false);
	EXPECT_EQ(Pairs(dat.GetEntry("Bike")), std::vector<std::string>{"speed=99"});
}

// Both archives list the path, so the file is loaded once for each listing and Skin is named
// twice. The block found by name carries the model of the archive mounted last.
TEST_F(zoxDefManagerFiles, AFileInTwoArchivesIsReadTwiceFromTheNewestCopy) {
	Mount("Morvaneth.zpf", {{"defs/skins.txt", "Skin { model old }\n"}});
	Mount("mods/mod.zpf", {{"defs/skins.txt", "Skin { model new }\n"}});
	zoxDefManager manager;
	manager.LoadFilesInDirectory("defs/", ".txt", false);
	EXPECT_EQ(NamesDefManager(manager), (std::vector<std::string>{"Skin", "Skin"}));
	EXPECT_EQ(Pairs(manager.GetEntry("Skin")), std::vector<std::string>{"model=new"});
}

TEST_F(zoxDefManagerFiles, LooseListingReadsTheBaseFoldersFiles) {
	WriteOutside("game/defs/loose.txt", "Loose { a 1 }\n");
	WriteOutside("game/defs/other.cfg", "Other { a 1 }\n");
	developer.Force("1");  // loose files are read through the file system in developer mode
	zoxDefManager manager;
	manager.LoadFilesInDirectory("defs/", ".txt", true);
	EXPECT_EQ(NamesDefManager(manager), std::vector<std::string>{"Loose"});
}

// ---------------------------------------------------------------------------
// Numbered blocks

std::vector<std::string> Entries(const zoxIndexedDefManager& manager, int32_t number) {
	std::vector<std::string> out;
	const zoxArray<indexedDefEntry_s>* blocks = manager.definitions.Find(number);
	// A number without blocks gives an empty list, so tests compare against an empty vector to say
	// that nothing was kept under it.
	if (!blocks) {
		return out;
	}
	for (const indexedDefEntry_s& entry : *blocks) {
		std::string text = std::string(entry.file.c_str()) + ":";
		for (const std::string& pair : Pairs(entry.dict.Get())) {
			text += " " + pair;
		}
		out.push_back(text);
	}
	return out;
}

// Number 3 occurs in two text files and keeps a block from each, in listing order, unlike a lookup
// by name, which gives one block. Pickup 3 is of another kind and the .dat file is not read, so
// neither adds an entry.
TEST_F(zoxDefManagerFiles, NumberedBlocksOfOneKindGatheredFromEveryTextFile) {
	Mount("Morvaneth.zpf", {
		{"defs/enemies.txt",
			"Pickup 3 { model p }\n"
			"Enemy 3 { health 10 }\n"
			"Enemy 4 { health 20 }\n"
			"junk ; 17\n"},
		{"defs/more.txt", "Enemy 3 { health 30 } enemy 5 { health 1 } Enemy 6 { health 40 }\n"},
		{"defs/enemies.dat", "Enemy 3 { health 99 }\n"},
	});
	zoxIndexedDefManager manager;
	manager.LoadDefinitions("Enemy", "defs/");
	std::vector<std::string> three;
	for (const std::string& file : Listing("defs/")) {
		if (file == "defs/enemies.txt") {
			three.push_back("defs/enemies.txt: health=10");
		} else if (file == "defs/more.txt") {
			three.push_back("defs/more.txt: health=30");
		}
	}
	EXPECT_EQ(Entries(manager, 3), three);
	EXPECT_EQ(Entries(manager, 4), std::vector<std::string>{"defs/enemies.txt: health=20"});
	EXPECT_EQ(Entries(manager, 5), std::vector<std::string>{}) << "kinds compare case-sensitively";
	EXPECT_EQ(Entries(manager, 6), std::vector<std::string>{"defs/more.txt: health=40"})
		<< "a skipped block ends at its first }";
	// Numbers 3, 4 and 6; skipping enemy 5 must not leave an empty entry for 5 behind.
	EXPECT_EQ(manager.definitions.Count(), 3u);
}

// The path is listed once per archive and each reading gets the mod's copy, so the mod's block
// appears twice and the base one does not.
TEST_F(zoxDefManagerFiles, NumberedBlocksInTwoArchivesAreBothKept) {
	Mount("Morvaneth.zpf", {{"defs/levels.txt", "SP_Level 1 { name base }\n"}});
	Mount("mods/mod.zpf", {{"defs/levels.txt", "SP_Level 1 { name mod }\n"}});
	zoxIndexedDefManager manager;
	manager.LoadDefinitions("SP_Level", "defs/");
	EXPECT_EQ(Entries(manager, 1), (std::vector<std::string>{"defs/levels.txt: name=mod", "defs/levels.txt: name=mod"}));
}

TEST_F(zoxDefManagerFiles, ANumberedBlockWithoutANumberRefusesItsFileWithTheLexersError) {
	Mount("Morvaneth.zpf", {{"defs/bad.txt", "Enemy 2 { health 2 }\nEnemy three { health 1 }\n"},
							   {"defs/good.txt", "Enemy 1 { health 1 }\n"}});
	ScopedGameThreadEngine engine;
	zoxIndexedDefManager manager;
	manager.LoadDefinitions("Enemy", "defs/");
	EXPECT_NE(Warnings().find("defs/bad.txt refused: defs/bad.txt : three is not a number\n(line = 2, pos = 12)"),
		std::string::npos) << Warnings();
	EXPECT_EQ(Entries(manager, 2), std::vector<std::string>{}) << "a refused file adds no block";
	EXPECT_EQ(Entries(manager, 1), std::vector<std::string>{"defs/good.txt: health=1"});
}

// A mod's copy the parser refuses: named, then warned about, and none of its
// blocks is kept; the pack's copy beneath it is read in its place.
struct refusedCopyCase_s {
	const char* name;
	// The mod's defs/bikes.txt (named blocks) and defs/levels.txt (numbered).
	std::string named;
	std::string numbered;
	// A piece of the expected warning, looked for with find(), so it need not spell out the whole
	// line.
	const char* namedReason;
	const char* numberedReason;
};

// The fixture already brings in the test base class, so the parameters come from
// WithParamInterface; TestWithParam would bring in that base a second time.
class zoxDefManagerRefusedCopy : public zoxDefManagerFiles, public ::testing::WithParamInterface<refusedCopyCase_s> {};

// Each mod file starts with a well-formed block and breaks after it. If blocks were kept as they
// were read, that first block would survive next to the pack's and the checks on names and entries
// would fail.
TEST_P(zoxDefManagerRefusedCopy, LeavesNoBlockAndThePacksCopyIsRead) {
	const refusedCopyCase_s& c = GetParam();
	Mount("Morvaneth.zpf", {{"defs/bikes.txt", "Bike { speed 1 }\nOnlyBase { a 1 }\n"},
							   {"defs/levels.txt", "SP_Level 1 { name base }\n"}});
	Mount("mods/mod.zpf", {{"defs/bikes.txt", c.named}, {"defs/levels.txt", c.numbered}});

	zoxDefManager named;
	EXPECT_TRUE(named.LoadFile("defs/bikes.txt", false));
	EXPECT_EQ(NamesDefManager(named), (std::vector<std::string>{"Bike", "OnlyBase"}));
	EXPECT_EQ(Pairs(named.GetEntry("Bike")), std::vector<std::string>{"speed=1"});
	EXPECT_EQ(named.unclosedBlocks, 0);
	zoxDefManager folder;
	// The filter is a part of the file name here, not an extension, and it keeps levels.txt out.
	folder.LoadFilesInDirectory("defs/", "bikes", false);
	EXPECT_EQ(NamesDefManager(folder), (std::vector<std::string>{"Bike", "OnlyBase", "Bike", "OnlyBase"}))
		<< "each listing of the file reads the pack's copy";

	zoxIndexedDefManager numbered;
	numbered.LoadDefinitions("SP_Level", "defs/");
	EXPECT_EQ(Entries(numbered, 1), (std::vector<std::string>{"defs/levels.txt: name=base", "defs/levels.txt: name=base"}));
	EXPECT_EQ(Entries(numbered, 2), std::vector<std::string>{});

	const std::string warnings = Warnings();
	for (const char* reason : {c.namedReason, c.numberedReason}) {
		EXPECT_NE(warnings.find(reason), std::string::npos) << reason << " in:\n" << warnings;
	}
	EXPECT_NE(warnings.find("defs/bikes.txt refused: "), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("defs/levels.txt refused: "), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("The copy beneath it is read instead."), std::string::npos) << warnings;
}

INSTANTIATE_TEST_SUITE_P(Cases, zoxDefManagerRefusedCopy, ::testing::Values(
	refusedCopyCase_s{"aZeroByte", std::string("Bike { speed 2 }\nNew { a\0 1 }\n", 30),
		std::string("SP_Level 1 { name mod }\nSP_Level 2 {\0 }\n", 39), "defs/bikes.txt: line 2: zero byte",
		"defs/levels.txt: line 2: zero byte"},
	refusedCopyCase_s{"cutShortAfterAName", "Bike { speed 2 }\nNew", "SP_Level 1 { name mod }\nSP_Level",
		"Expected {, but found:  (0 : 11)\n(line = 3", "defs/levels.txt :  is not a number\n(line = 3"},
	refusedCopyCase_s{"aWordForANumber", "Bike { speed 2 }\nNew maxSpeed 3 }", "SP_Level 1 { name mod }\nSP_Level two { }",
		"Expected {, but found: maxSpeed", "two is not a number"}),
	[](const ::testing::TestParamInfo<refusedCopyCase_s>& info) { return std::string(info.param.name); });

}
