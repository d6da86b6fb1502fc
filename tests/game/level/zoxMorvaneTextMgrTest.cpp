// The level's texts: mission names and descriptions in the current language
// with their cache, the text message files, showing messages to the local
// players' message boxes and the console, the key placeholders, browsing
// the messages shown so far, and a fixture level whose texts load with it.
// Files are made by the level tool's writers and read through an in-memory
// pack or the level harness.
#include "game/level/zoxMorvaneTextMgr.h"

#include "core/zoxCommand.h"
#include "core/zoxInputAction.h"
#include "framework/zoxFilePath.h"
#include "game/hud/zoxMorvaneHudTriggerMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/BikeSkins.h"
#include "support/BytesText.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/MemoryPakFile.h"
#include "support/ScopedSetting.h"
#include "zoxLevelHarness.h"
#include "zoxMISWriter.h"
#include "zoxMSGWriter.h"
#include "zoxRTLWriter.h"
#include "zoxTXTWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Holds g_language and empties the mission text cache around a test.
class LanguageScope {
public:
	// The manager is one static object shared by all tests, and the cases reuse the path
	// levels/a/a.mis with different contents. A record left in the cache would be handed out in
	// place of the next case's file.
	LanguageScope() { zoxMorvaneMissionTextMgr::cMgr.m_texts.Empty(); }
	~LanguageScope() { zoxMorvaneMissionTextMgr::cMgr.m_texts.Empty(); }

	ScopedSetting language{"g_language"};
};

// Mission texts ---------------------------------------------------------------------

struct missionCase_s {
	const char* label;
	// Path in the pack to file contents. An empty map stands for a level without a mission file.
	std::map<std::string, std::string> files;
	// Stored in g_language before the load. In these cases 2 selects the de folder, 1 finds no
	// copy of its own and 7 lies beyond the known folders.
	int32_t language;
	const char* name;
	const char* description;
	// The path the record came from, which is also its key.
	const char* path;
};

// The lengths are given because a string made from the bare literal would stop at its first zero
// byte. They count that zero too: 4 + 2 + 5 + 1 + 6 + 1 + 6 = 25 here, and 2 + 1 + 2 + 2 + 8 = 15
// below.
const std::string ZERO_INSIDE("Name\r\nFirst~Second\0hidden", 25);
const std::string ZERO_IN_NAME("Na\0me\r\nNot read", 15);

// The name runs to the first line break and the description starts two bytes after that point,
// whatever the second byte is; this is why "Name\nXdescription" loses its X. A "~" in the
// description becomes a line break. Without a description the text is the key $no_desc_available.
// The table has to stand below the two strings it copies, as they are initialised in file order.
const missionCase_s missionCases[] = {
	{"NameThenDescriptionWithBreaks", {{"levels/a/a.mis", Text(levelbuild::WriteMIS("Ship One", {"First line", "second line"}))}},
		0, "Ship One", "First line\nsecond line", "levels/a/a.mis"},
	{"OneLineIsAllName", {{"levels/a/a.mis", "Only a name"}}, 0, "Only a name", "$no_desc_available",
		"levels/a/a.mis"},
	{"GermanCopyIsReadUnderItsOwnPath",
		{{"levels/a/a.mis", "English\r\nIn English"}, {"levels/a/de/a.mis", "Deutsch\r\nAuf Deutsch"}}, 2, "Deutsch",
		"Auf Deutsch", "levels/a/de/a.mis"},
	{"NoGermanCopyReadsTheUntranslatedFile", {{"levels/a/a.mis", "English\r\nIn English"}}, 2, "English",
		"In English", "levels/a/a.mis"},
	{"AnotherLanguagesCopyIsNotTaken",
		{{"levels/a/a.mis", "English\r\nIn English"}, {"levels/a/de/a.mis", "Deutsch\r\nAuf Deutsch"}}, 1, "English",
		"In English", "levels/a/a.mis"},
	{"LanguageBeyondTheFoldersUsesNone",
		{{"levels/a/a.mis", "English\r\nIn English"}, {"levels/a/de/a.mis", "Deutsch\r\nAuf Deutsch"}}, 7, "English",
		"In English", "levels/a/a.mis"},
	{"AZeroByteEndsTheText", {{"levels/a/a.mis", ZERO_INSIDE}}, 0, "Name", "First\nSecond", "levels/a/a.mis"},
	{"AZeroByteInTheNameLeavesNoDescription", {{"levels/a/a.mis", ZERO_IN_NAME}}, 0, "Na", "$no_desc_available",
		"levels/a/a.mis"},
	{"ALineFeedAloneStepsOverTwo", {{"levels/a/a.mis", "Name\nXdescription"}}, 0, "Name", "description",
		"levels/a/a.mis"},
	{"AnEmptyFileHasAnEmptyName", {{"levels/a/a.mis", ""}}, 0, "", "$no_desc_available", "levels/a/a.mis"},
	{"AMissingFileIsNamedAfterItself", {}, 0, "a", "$no_desc_available", "levels/a/a.mis"},
};

class MissionText : public ::testing::TestWithParam<missionCase_s> {};

TEST_P(MissionText, NameAndDescriptionComeFromTheChosenFile) {
	const missionCase_s& c = GetParam();
	LanguageScope scope;
	MemoryPakFile pak;
	pak.files = c.files;
	scope.language.Store(c.language);
	// The untranslated path is passed in whatever the language; the manager looks for the
	// translated copy itself. The record's path and cache key then tell which of the two files was
	// read.
	const zoxMorvaneMissionText* text = zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(zoxFilePath("levels/a/a.mis"));
	ASSERT_NE(text, nullptr);
	EXPECT_EQ(std::string(text->name.c_str()), c.name);
	EXPECT_EQ(std::string(text->description.c_str()), c.description);
	EXPECT_STREQ(text->path.GetFullPath().c_str(), c.path);
	EXPECT_NE(zoxMorvaneMissionTextMgr::cMgr.m_texts.Find(zoxStr(c.path)), nullptr) << "cached under " << c.path;
}

// The label becomes part of the test's name, so labels must be unique and made of letters, digits
// and underscores only. The same holds for the other tables below.
INSTANTIATE_TEST_SUITE_P(Files, MissionText, ::testing::ValuesIn(missionCases),
	[](const ::testing::TestParamInfo<missionCase_s>& info) { return std::string(info.param.label); });

// Compares record addresses to tell a cached answer from a new read. The pointers are kept across
// later loads, so records must not move or change when the cache grows.
TEST(MissionTextCache, ARecordIsReadOnceAndALanguageChangeReadsOnlyTranslatedCopies) {
	LanguageScope scope;
	MemoryPakFile pak;
	pak.files["levels/a/a.mis"] = "Alpha\r\nFirst";
	pak.files["levels/b/b.mis"] = "Beta\r\nFirst";
	pak.files["levels/b/de/b.mis"] = "Beta DE\r\nErste";
	scope.language.Store(0);
	zoxMorvaneMissionTextMgr& manager = zoxMorvaneMissionTextMgr::cMgr;
	const zoxMorvaneMissionText* alpha = manager.LoadMissionText(zoxFilePath("levels/a/a.mis"));
	const zoxMorvaneMissionText* beta = manager.LoadMissionText(zoxFilePath("levels/b/b.mis"));
	// Changes the file behind the cached record: a second read would now give "Changed".
	pak.files["levels/a/a.mis"] = "Changed\r\nSince";
	EXPECT_EQ(manager.LoadMissionText(zoxFilePath("levels/a/a.mis")), alpha) << "the same record";
	EXPECT_STREQ(alpha->name.c_str(), "Alpha") << "not read again";

	scope.language.Store(2);
	EXPECT_EQ(manager.LoadMissionText(zoxFilePath("levels/a/a.mis")), alpha) << "no copy: the English record";
	const zoxMorvaneMissionText* german = manager.LoadMissionText(zoxFilePath("levels/b/b.mis"));
	EXPECT_NE(german, beta);
	EXPECT_STREQ(german->name.c_str(), "Beta DE");
	EXPECT_STREQ(beta->name.c_str(), "Beta") << "the English record stays as it was";
	// One record each for a.mis, b.mis and de/b.mis. Asking for a.mis in German added none,
	// because the fallback is found under the untranslated path.
	EXPECT_EQ(manager.m_texts.Count(), 3u);
}

// Text message files ------------------------------------------------------------------

struct linesCase_s {
	const char* label;
	std::string text;
	std::vector<std::string> lines;
};

// Only the line feed separates messages, and empty lines take no number: in "one\n\ntwo\n" the
// text "two" is message 1, not 2. The numbers must match the order of the MSG records, so a blank
// line in a text file shifts nothing.
const linesCase_s linesCases[] = {
	{"OneMessagePerLine", "one\ntwo\nthree\n", {"one", "two", "three"}},
	{"AnEmptyLineMakesNoMessage", "one\n\ntwo\n", {"one", "two"}},
	{"ACarriageReturnStaysInItsMessage", "one\r\ntwo\r\n", {"one\r", "two\r"}},
	{"TheLastLineNeedsNoBreak", "one\ntwo", {"one", "two"}},
	{"OnlyBreaksMakeNoMessage", "\n\n\n", {}},
	{"NothingMakesNoMessage", "", {}},
};

class TextLines : public ::testing::TestWithParam<linesCase_s> {};

TEST_P(TextLines, SplitIntoMessagesNumberedFromZero) {
	const linesCase_s& c = GetParam();
	// SplitLines gets a writable buffer, so the constant case text is copied. The zero added
	// behind it is not part of the size passed on; it gives a last line without a break, such as
	// "two" in "one\ntwo", its end as a C string.
	std::vector<char> buffer(c.text.begin(), c.text.end());
	buffer.push_back(0);
	zoxArray<const char*> lines;
	zoxMorvaneTextMgr::SplitLines(buffer.data(), c.text.size(), lines);
	std::vector<std::string> got;
	for (const char* line : lines) {
		got.emplace_back(line);
	}
	EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Files, TextLines, ::testing::ValuesIn(linesCases),
	[](const ::testing::TestParamInfo<linesCase_s>& info) { return std::string(info.param.label); });

// Fills in the flags alone; magic and version keep the writer's defaults, which the reader
// accepts.
levelbuild::msgFile Flags(std::vector<int16_t> flags) {
	levelbuild::msgFile file;
	file.showOnce = std::move(flags);
	return file;
}

// Makes a file with a wrong header or count over two real flags. The magic must have at least four
// characters, as exactly four are copied without a terminator. With hasCount set, count is written
// instead of the true number of flags.
levelbuild::msgFile OddTextMgr(const char* magic, uint32_t version, bool hasCount, uint16_t count) {
	levelbuild::msgFile file = Flags({1, 0});
	std::copy(magic, magic + 4, file.magic);
	file.version = version;
	file.hasCount = hasCount;
	file.count = count;
	return file;
}

struct msgCase_s {
	const char* label;
	std::vector<uint8_t> bytes;
	msgFileResult_e result;
	// Stays empty for an incompatible file as well: the result alone tells that case, and
	// LoadMsgInfo words the warning.
	const char* error;
	std::vector<int32_t> showOnce;
};

// Magic and version take 8 bytes, the count 2 and each flag 2. A cut at 6 therefore breaks the
// header, one at 9 leaves half a count, and one at 13 takes the last byte of two flags (8 + 2 + 4
// = 14). The first is incompatible, the others are damaged. A count of 60000 would need 120000
// bytes of flags and is turned down in the same way as a cut file.
const msgCase_s msgCases[] = {
	{"FlagsInOrder", levelbuild::WriteMSG(Flags({1, 0, -2})), MSGFILE_OK, "", {1, 0, -2}},
	{"NoMessages", levelbuild::WriteMSG(Flags({})), MSGFILE_OK, "", {}},
	{"AnotherMagic", levelbuild::WriteMSG(OddTextMgr("QMLE", 1, false, 0)), MSGFILE_INCOMPATIBLE, "", {}},
	{"VersionTwo", levelbuild::WriteMSG(OddTextMgr("QMLD", 2, false, 0)), MSGFILE_INCOMPATIBLE, "", {}},
	{"ShorterThanTheHeader", Head(levelbuild::WriteMSG(Flags({})), 6), MSGFILE_INCOMPATIBLE, "", {}},
	{"CountCut", Head(levelbuild::WriteMSG(Flags({})), 9), MSGFILE_DAMAGED,
		"levels/t/t.msg: message count: the file ends early", {}},
	{"FlagsCut", Head(levelbuild::WriteMSG(Flags({1, 0})), 13), MSGFILE_DAMAGED,
		"levels/t/t.msg: show-once flags: the file ends early", {}},
	{"ACountBeyondTheFlags", levelbuild::WriteMSG(OddTextMgr("QMLD", 1, true, 60000)), MSGFILE_DAMAGED,
		"levels/t/t.msg: show-once flags: the file ends early", {}},
};

class MsgFile : public ::testing::TestWithParam<msgCase_s> {};

TEST_P(MsgFile, GivesOneRecordPerMessageOrSaysWhatIsWrong) {
	const msgCase_s& c = GetParam();
	zoxArray<textMsgInfo_t> records;
	zoxStr error;
	EXPECT_EQ(zoxMorvaneTextMgr::ReadMsgInfo(c.bytes.data(), c.bytes.size(), "levels/t/t.msg", records, error), c.result);
	EXPECT_STREQ(error.c_str(), c.error);
	// Must stop the test on a mismatch, since the loop indexes showOnce by the number of records.
	// A damaged file gives no records at all, even when its first flag was whole.
	ASSERT_EQ(records.Length(), c.showOnce.size());
	for (uint32_t i = 0; i < records.Length(); ++i) {
		// The -2 in the first case checks that the 16-bit flag keeps its sign when widened to 32
		// bits.
		EXPECT_EQ(records[i].showOnce, c.showOnce[i]);
		EXPECT_EQ(records[i].index, static_cast<int32_t>(i));
		// A shownOrder of -1 means the message has no place in the browsing order yet; 0 is the
		// first real place.
		EXPECT_EQ(records[i].shownOrder, -1);
		EXPECT_FALSE(records[i].bShown);
	}
}

INSTANTIATE_TEST_SUITE_P(Files, MsgFile, ::testing::ValuesIn(msgCases),
	[](const ::testing::TestParamInfo<msgCase_s>& info) { return std::string(info.param.label); });

struct msgLoadCase_s {
	const char* label;
	// Tells a missing file from an empty one, which the bytes alone could not do.
	bool present;
	std::vector<uint8_t> bytes;
	bool loaded;
	const char* warning;
	uint32_t records;
};

const msgLoadCase_s msgLoadCases[] = {
	{"Whole", true, levelbuild::WriteMSG(Flags({0, 1})), true, "", 2},
	{"Missing", false, {}, false, "LoadMsgInfo: No message info for map 'levels/t/t.msg'\n", 0},
	{"Incompatible", true, levelbuild::WriteMSG(OddTextMgr("QMLD", 2, false, 0)), false,
		"LoadMsgInfo: Incompatible msg file levels/t/t.msg\n", 0},
	{"Cut", true, Head(levelbuild::WriteMSG(Flags({1, 0})), 12), false,
		"LoadMsgInfo: levels/t/t.msg: show-once flags: the file ends early, no messages\n", 0},
};

class MsgLoad : public ::testing::TestWithParam<msgLoadCase_s> {};

TEST_P(MsgLoad, ReplacesTheRecordsOrWarnsAndLeavesNone) {
	const msgLoadCase_s& c = GetParam();
	ScopedFakePlatformApp app;
	MemoryPakFile pak;
	if (c.present) {
		pak.files["levels/t/t.msg"] = Text(c.bytes);
	}
	zoxMorvaneTextMgr manager;
	// The manager starts with a stale record, shown count and browse index. This proves that a
	// failed load clears them too and does not leave the state of an earlier level.
	manager.m_msgInfo.Add(textMsgInfo_t());
	manager.m_numShown = 3;
	manager.m_browseIndex = 2;
	// Whatever was printed before the load is dropped, so that the comparison covers the warning
	// alone.
	app.app.printed.clear();
	EXPECT_EQ(manager.LoadMsgInfo("levels/t/t.msg"), c.loaded);
	EXPECT_EQ(app.app.printed, c.warning);
	EXPECT_EQ(manager.m_msgInfo.Length(), c.records);
	EXPECT_EQ(manager.m_numShown, 0);
	EXPECT_EQ(manager.m_browseIndex, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MsgLoad, ::testing::ValuesIn(msgLoadCases),
	[](const ::testing::TestParamInfo<msgLoadCase_s>& info) { return std::string(info.param.label); });

// One LoadText call reads the text of every language, here 0 for the plain file, 1 for fr and 4
// for es. A missing file and an empty one differ: the first keeps the lines already loaded, the
// second leaves none.
TEST(TextLoad, ASecondLoadReplacesALanguagesLinesAndKeepsTheOthers) {
	MemoryPakFile pak;
	pak.files["levels/t/t.txt"] = "one\ntwo\n";
	pak.files["levels/t/fr/t.txt"] = "un\n";
	zoxMorvaneTextMgr manager;
	EXPECT_TRUE(manager.LoadText(zoxFilePath("levels/t/t.txt")));
	pak.files["levels/t/t.txt"] = "three\n";
	pak.files.erase("levels/t/fr/t.txt");
	pak.files["levels/t/es/t.txt"] = "";
	EXPECT_TRUE(manager.LoadText(zoxFilePath("levels/t/t.txt")));
	ASSERT_EQ(manager.m_languages[0].lines.Length(), 1u);
	EXPECT_STREQ(manager.m_languages[0].lines[0], "three");
	ASSERT_EQ(manager.m_languages[1].lines.Length(), 1u) << "a missing file leaves the language as it was";
	EXPECT_STREQ(manager.m_languages[1].lines[0], "un");
	EXPECT_EQ(manager.m_languages[4].lines.Length(), 0u) << "an empty file gives no lines";
}

// Showing messages ---------------------------------------------------------------------

// Two local players with bikes in play, each with its message box; the
// console and the sound requests recorded.
class TextMessages : public ::testing::Test {
protected:
	// The order matters: the pending state takes effect in Tick, and the player setting must be 2
	// before InitLocalPlayers reads it. The APlayerWithoutABike test also runs this and TearDown
	// by hand, so the pair must be repeatable.
	void SetUp() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		players.emplace("g_desiredlocalplayers", "2");
		game.InitLocalPlayers();
		for (int32_t local = 0; local < 2; ++local) {
			zoxPlayer* player = game.GetClientPlayer(local);
			ASSERT_NE(player, nullptr);
			bikes[local] = new zoxPuppet();
			player->m_pActor = bikes[local].Get();
			player->m_state = zoxPlayer::STATE_ACTIVE;
			player->m_pTriggerMsg = &boxes[local];
		}
		// Three lines but four records, the first one once-only. Index 3 thus has a record without
		// a line, and index 4 has neither.
		pak.files["levels/t/t.txt"] = "Zero\nOne\nTwo\n";
		pak.files["levels/t/t.msg"] = Text(levelbuild::WriteMSG(Flags({1, 0, 0, 0})));
		ASSERT_TRUE(manager.LoadText(zoxFilePath("levels/t/t.txt")));
		ASSERT_TRUE(manager.LoadMsgInfo("levels/t/t.msg"));
		// Drops what the setup printed, so GreenLines and Sounds count from the test's first
		// request.
		printed.clear();
	}
	// The players outlive the fixture, while the bikes and boxes they point at do not, so each
	// pointer is cleared here before its target goes.
	void TearDown() override {
		for (int32_t local = 0; local < 2; ++local) {
			zoxPlayer* player = game.GetClientPlayer(local);
			player->m_pActor = nullptr;
			player->m_pTriggerMsg = nullptr;
			player->m_state = zoxPlayer::STATE_FREE;
			// Ours go before the title screen drops every game object.
			bikes[local] = nullptr;
		}
		// The players from before are seated again.
		players.reset();
		game.InitLocalPlayers();
		// Bindings are global, and the placeholder test binds a key.
		zox::cActions->ClearAllBinds();
	}

	// Console lines in green, and how many times sound 39 was asked for.
	std::vector<std::string> GreenLines() const {
		std::vector<std::string> lines;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			if (line.colour == zoxColor::green) {
				lines.push_back(line.text);
			}
		}
		return lines;
	}
	size_t Sounds() const {
		size_t count = 0;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			// The blank after 39 keeps longer numbers such as 390 from matching.
			count += line.text.find("PlaySound: RefIndex 39 ") != std::string::npos ? 1 : 0;
		}
		return count;
	}

	ScopedSetting language{"g_language", 0};
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
	// The cast is unchecked: cLocal must already point at a zoxGameInstance when the fixture is
	// made.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	MemoryPakFile pak;
	ConsolePrintRecorder printed;
	zoxMorvaneTextMgr manager;
	// These initialisers call game, so game has to be declared above them. The boxes are built
	// once per fixture, and SetUp does not renew them.
	zoxMorvaneHudTriggerMsg boxes[2] = {zoxMorvaneHudTriggerMsg(game.GetPlayer(0)),
		zoxMorvaneHudTriggerMsg(game.GetPlayer(1))};
	zoxRefCountPtr<zoxPuppet> bikes[2];
	std::optional<ScopedSetting> players;
};

// Two boxes are filled, but the console line and the sound come once per message, not once per
// player.
TEST_F(TextMessages, AShownMessageReachesEveryPlayerTheConsoleAndPlaysItsSound) {
	manager.TriggerTextMsg(1);
	for (const zoxMorvaneHudTriggerMsg& box : boxes) {
		EXPECT_STREQ(box.Message().c_str(), "One");
		EXPECT_EQ(box.TicksLeft(), zoxMorvaneHudTriggerMsg::SHOW_TICKS);
	}
	EXPECT_EQ(GreenLines(), std::vector<std::string>{"One\n"});
	EXPECT_EQ(Sounds(), 1u) << "the game's sound table has no type 39 here: asking for it says so";
	EXPECT_EQ(manager.m_msgInfo[1].shownOrder, 0);
	EXPECT_EQ(manager.m_numShown, 1);
}

TEST_F(TextMessages, APlayerWithoutABikeOrOutOfPlayOrWithoutABoxIsLeftOut) {
	struct case_s {
		const char* label;
		void (*change)(zoxPlayer&);
	};
	const case_s cases[] = {
		{"no bike", [](zoxPlayer& p) { p.m_pActor = nullptr; }},
		{"not in play", [](zoxPlayer& p) { p.m_state = zoxPlayer::STATE_LOCAL; }},
		{"no box", [](zoxPlayer& p) { p.m_pTriggerMsg = nullptr; }},
	};
	for (const case_s& c : cases) {
		// Undoes the SetUp that ran before the test, or the previous case's changes, and seats
		// both players afresh. The first player stays unchanged in every case and shows that the
		// message still goes out.
		TearDown();
		SetUp();
		zoxPlayer* second = game.GetClientPlayer(1);
		c.change(*second);
		manager.TriggerTextMsg(2);
		EXPECT_STREQ(boxes[0].Message().c_str(), "Two") << c.label;
		EXPECT_STREQ(boxes[1].Message().c_str(), "") << c.label;
		EXPECT_EQ(GreenLines(), std::vector<std::string>{"Two\n"}) << c.label << ": the console still shows it";
		// The box texts would otherwise carry over into the next case and hide a player wrongly
		// reached or left out.
		boxes[0] = zoxMorvaneHudTriggerMsg(game.GetPlayer(0));
		boxes[1] = zoxMorvaneHudTriggerMsg(game.GetPlayer(1));
	}
}

// Message 0 takes place 0 and message 2 place 1. Showing message 2 again keeps its place, so the
// shown count ends at 2 although three messages went out.
TEST_F(TextMessages, OnceOnlyShowsOnceARepeatedMessageKeepsOnePlaceAndUnlistedOnesNeverShow) {
	// A tick between the requests tells a shown message (its count starts
	// again) from one left out (its count runs on).
	constexpr uint32_t SHOWN = zoxMorvaneHudTriggerMsg::SHOW_TICKS;
	manager.TriggerTextMsg(0);
	EXPECT_EQ(boxes[0].TicksLeft(), SHOWN);
	boxes[0].Update();
	manager.TriggerTextMsg(0);
	EXPECT_EQ(boxes[0].TicksLeft(), SHOWN - 1) << "once only: not shown again";
	manager.TriggerTextMsg(2);
	EXPECT_EQ(boxes[0].TicksLeft(), SHOWN);
	boxes[0].Update();
	manager.TriggerTextMsg(2);
	EXPECT_EQ(boxes[0].TicksLeft(), SHOWN) << "shown again";
	boxes[0].Update();
	manager.TriggerTextMsg(4);  // no MSG record
	EXPECT_EQ(boxes[0].TicksLeft(), SHOWN - 1);
	EXPECT_EQ(GreenLines(), (std::vector<std::string>{"Zero\n", "Two\n", "Two\n"}));
	EXPECT_EQ(Sounds(), 3u);
	EXPECT_TRUE(manager.m_msgInfo[0].bShown);
	EXPECT_FALSE(manager.m_msgInfo[2].bShown) << "only once-only messages are marked";
	EXPECT_EQ(manager.m_msgInfo[0].shownOrder, 0);
	EXPECT_EQ(manager.m_msgInfo[2].shownOrder, 1);
	EXPECT_EQ(manager.m_numShown, 2);
	manager.TriggerTextMsg(3);  // a record but no line
	// A missing line reads as a single line break, to which the console adds its own.
	EXPECT_EQ(GreenLines().back(), "\n\n");
	EXPECT_STREQ(boxes[0].Message().c_str(), "\n");
}

// A loaded save reads the records afresh, and the logic that showed the
// once-only opening has run already: the reminder shows it regardless.
TEST_F(TextMessages, AfterALoadTheOpeningMessageShowsAgainAndCanBeBrowsed) {
	manager.TriggerTextMsg(0);
	// Loading the records again clears the shown mark and the count, as happens after loading a
	// save. The box is renewed below so that its text can only come from the reminder.
	ASSERT_TRUE(manager.LoadMsgInfo("levels/t/t.msg"));
	boxes[0] = zoxMorvaneHudTriggerMsg(game.GetPlayer(0));
	manager.RemindOpening();
	EXPECT_STREQ(boxes[0].Message().c_str(), "Zero");
	EXPECT_EQ(boxes[0].TicksLeft(), zoxMorvaneHudTriggerMsg::SHOW_TICKS);
	EXPECT_EQ(GreenLines(), (std::vector<std::string>{"Zero\n", "Zero\n"}));
	EXPECT_EQ(manager.m_numShown, 1) << "one place for browsing";
	// The opening is marked as shown by now, yet the reminder shows it once more. It keeps its one
	// place, so the count stays at 1 while the green lines grow to 3.
	manager.RemindOpening();
	EXPECT_EQ(manager.m_numShown, 1);
	zoxMorvaneTextMgr empty;
	empty.RemindOpening();
	EXPECT_EQ(GreenLines().size(), 3u) << "a level without messages shows none";
}

// A level's messages guide one player through it; in a network game the
// same logic runs on an arena where they mean nothing.
TEST_F(TextMessages, InANetworkGameTheLevelsMessagesShowNowhere) {
	struct case_s {
		const char* what;
		void (*show)(zoxMorvaneTextMgr&);
	};
	const case_s cases[] = {
		{"the logic's message", [](zoxMorvaneTextMgr& m) { m.TriggerTextMsg(1); }},
		{"the opening's reminder", [](zoxMorvaneTextMgr& m) { m.RemindOpening(); }},
	};
	// The flag is read when a message is asked for, so the same manager can be silent here and
	// speak again once it is cleared.
	network.net.netgame = true;
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		printed.clear();
		c.show(manager);
		for (const zoxMorvaneHudTriggerMsg& box : boxes) {
			EXPECT_STREQ(box.Message().c_str(), "");
		}
		// The text after << is evaluated only when the expectation fails, so front() runs only
		// with a line present.
		EXPECT_TRUE(GreenLines().empty()) << GreenLines().front();
		EXPECT_EQ(Sounds(), 0u);
	}
	network.net.netgame = false;
	// Message 1 appears as on a first request; the calls turned down above left nothing behind
	// that would block it.
	manager.TriggerTextMsg(1);
	EXPECT_STREQ(boxes[0].Message().c_str(), "One") << "alone again, the level speaks";
}

// Falls back to English in two ways: the chosen language has no lines, or the setting lies outside
// the list on either side.
TEST_F(TextMessages, TheLanguageIsTheSettingsWhenItHasLinesElseEnglish) {
	struct case_s {
		const char* label;
		const char* language;
		bool german;
		const char* shown;
	};
	const case_s cases[] = {
		{"English", "0", true, "One"},
		{"German with its file", "2", true, "Eins"},
		{"German without its file", "2", false, "One"},
		{"beyond the languages", "7", true, "One"},
		{"below the languages", "-1", true, "One"},
	};
	for (const case_s& c : cases) {
		// A new manager for each case, because a missing file keeps the lines loaded before. With
		// a shared one, German from the second case would still be there in the third.
		zoxMorvaneTextMgr texts;
		if (c.german) {
			pak.files["levels/t/de/t.txt"] = "Null\nEins\n";
		} else {
			pak.files.erase("levels/t/de/t.txt");
		}
		texts.LoadText(zoxFilePath("levels/t/t.txt"));
		texts.LoadMsgInfo("levels/t/t.msg");
		language.Store(c.language);
		EXPECT_STREQ(texts.GetMessage(1), c.shown) << c.label;
		texts.TriggerTextMsg(1);
		EXPECT_STREQ(boxes[0].Message().c_str(), c.shown) << c.label;
	}
}

// The placeholders are filled in on the way to the box, not at loading. A bound action gives its
// key, an unbound one "[Unbound]", $keys$ goes through the word table, and an unknown name stays
// as written.
TEST_F(TextMessages, KeyPlaceholdersShowTheKeyboardBindings) {
	zox::cCommands->Execute("bind m automap", 0);
	pak.files["levels/t/t.txt"] = "Press $key_automap$ for the map\n$key_rear_view$ looks back; $keys$ and $unknown$\n";
	zoxMorvaneTextMgr texts;
	texts.LoadText(zoxFilePath("levels/t/t.txt"));
	texts.LoadMsgInfo("levels/t/t.msg");
	texts.TriggerTextMsg(0);
	EXPECT_STREQ(boxes[0].Message().c_str(), "Press m for the map");
	EXPECT_EQ(GreenLines(), std::vector<std::string>{"Press $key_automap$ for the map\n"})
		<< "the console shows the message as written";
	texts.TriggerTextMsg(1);
	EXPECT_STREQ(boxes[1].Message().c_str(), "[Unbound] looks back; $word_keys and $unknown$")
		<< "an untranslated word reads as its key";
}

// The order of first showing is Two, One, Zero. The index still stands at 0 when the forward steps
// begin, so they give 1, 2, 0, 1, or One, Zero, Two, One. Going back from 1 gives 0, 2, 1. The
// once-only message Zero can be browsed although it is marked as shown.
TEST_F(TextMessages, BrowsingShowsTheMessagesAgainInTheOrderFirstShown) {
	manager.LastTextMsg();
	manager.NextTextMsg();
	EXPECT_EQ(boxes[0].TicksLeft(), 0u) << "nothing shown yet: nothing to browse";
	manager.TriggerTextMsg(2);
	// Forgets the line and sound of the first showing, and the Update below takes one tick off the
	// box. The checks after it thus see the effect of browsing alone.
	printed.clear();
	boxes[0].Update();
	manager.LastTextMsg();
	EXPECT_STREQ(boxes[0].Message().c_str(), "Two") << "index 0 wraps to 0";
	EXPECT_EQ(boxes[0].TicksLeft(), zoxMorvaneHudTriggerMsg::SHOW_TICKS) << "shown again";
	EXPECT_TRUE(GreenLines().empty()) << "browsing shows no console line";
	EXPECT_EQ(Sounds(), 1u);
	manager.TriggerTextMsg(1);
	manager.TriggerTextMsg(0);
	const char* const forwards[] = {"One", "Zero", "Two", "One"};
	for (const char* expected : forwards) {
		manager.NextTextMsg();
		EXPECT_STREQ(boxes[1].Message().c_str(), expected);
	}
	const char* const backwards[] = {"Two", "Zero", "One"};
	for (const char* expected : backwards) {
		manager.LastTextMsg();
		EXPECT_STREQ(boxes[1].Message().c_str(), expected);
	}
	// Browsing shows messages again but adds no places of its own.
	EXPECT_EQ(manager.m_numShown, 3);
}

// A fixture level in the play loop ------------------------------------------------------

class LevelTexts : public ::testing::Test {
protected:
	// The mission cache is emptied first, as it outlives levels and tests. All files must be in
	// place before the test starts the level, since its texts and lights load along with it.
	void SetUp() override {
		zoxMorvaneMissionTextMgr::cMgr.m_texts.Empty();
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		ASSERT_TRUE(harness.WriteFile("levels/two/two.mis", levelbuild::WriteMIS("Two Rooms", {"Red", "and blue"})));
		ASSERT_TRUE(harness.WriteFile("levels/two/two.txt", levelbuild::WriteTXT({"Hello", "Again"})));
		ASSERT_TRUE(harness.WriteFile("levels/two/two.msg", levelbuild::WriteMSG(Flags({1, 0}))));
		ASSERT_TRUE(harness.WriteFile("levels/two/two.rtl", levelbuild::WriteRTL(levelbuild::FixtureRTLights())));
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		if (zoxPlayer* player = game.GetClientPlayer(0)) {
			// The box is a local of the test and is gone by now, so the pointer must be cleared
			// before the tick below runs the game again.
			player->m_pTriggerMsg = nullptr;
		}
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The level slot and the mission cache are global; both are emptied so that later tests
		// find neither this level nor its texts.
		zoxMorvaneGame::GetLevel().Reset();
		zoxMorvaneMissionTextMgr::cMgr.m_texts.Empty();
	}

	ScopedSetting language{"g_language", 0};
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
	ConsolePrintRecorder printed;
};

TEST_F(LevelTexts, TheMissionCommandsPrintTheLevelsTextsAndItsMessagesReachThePlayer) {
	zoxMorvaneGame::StartSinglePlayerLevel("two");
	// Starting the level only asks for it. Two ticks carry the game into the play loop, and on
	// failure the assertion prints what the platform recorded.
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << app.app.printed;
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	EXPECT_STREQ(level->m_missionName.c_str(), "Two Rooms");
	EXPECT_STREQ(level->m_missionDescription.c_str(), "Red\nand blue");
	printed.clear();
	// One line with two commands; each prints its text with a line break added, the description
	// with its inner break kept.
	zox::cCommands->Execute("g_missionname; g_missiondesc", 0);
	std::vector<std::string> texts;
	for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
		texts.push_back(line.text);
	}
	EXPECT_EQ(texts, (std::vector<std::string>{"Two Rooms\n", "Red\nand blue\n"}));
	// Both loaders put their own name in front of a warning, so finding neither name means that
	// the MSG and RTL files were accepted.
	for (const char* kind : {"LoadMsgInfo", "LoadRTLights"}) {
		EXPECT_EQ(app.app.printed.find(kind), std::string::npos) << app.app.printed;
	}

	zoxPlayer* player = game.GetClientPlayer(0);
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(player->m_pActor) << "the level gave the player its bike";
	zoxMorvaneHudTriggerMsg box(player);
	player->m_pTriggerMsg = &box;
	// Message 1 is not once-only, so it shows whether or not the level's own logic has asked for
	// it before.
	level->m_cTextMgr.TriggerTextMsg(1);
	EXPECT_STREQ(box.Message().c_str(), "Again");
	ASSERT_EQ(level->m_cRTLights.Length(), 3u);
}

}
