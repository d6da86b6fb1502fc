// Localisation: the file grammar, lookups by name and number in each
// language with their fall-backs, the system language, the conversion for
// the fonts and the dump command.
#include "game/framework/zoxTranslationLocal.h"

#include "core/zoxCommand.h"
#include "framework/zoxDict.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers a chosen system language; fatal errors throw.
class LanguageApp : public ThrowingFakeApp {
public:
	const char* systemLanguage = "en-US";
	const char* GetSystemLanguage() override { return systemLanguage; }
};

// Each test runs against the global translation object, with the platform pointer swapped for the
// fake app. The strings are cleared before and after, so no test sees another's, and the pointer
// is put back in TearDown, before the app member it aims at is destroyed.
class TranslationTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		local().Clear();
	}
	void TearDown() override {
		local().Clear();
		zoxPlatform::cApp = m_previousApp;
	}

	// The cast is unchecked: it relies on the global being a zoxTranslationLocal, whose Clear and
	// OnGameStart the tests call directly.
	static zoxTranslationLocal& local() { return *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation); }

	// English and French complete but for one key; German has no file.
	void LoadLanguages() {
		// Numbers follow the order of the strings, named or not: greeting 0, Lone 1, farewell 2,
		// only_en 3, score 4. Adding or moving a line shifts the numbers that the "$str_" and
		// GetString checks use.
		files.Set("localization/loc_english.txt",
			"// English\n"
			"greeting = \"Hello\"\n"
			"\"Lone\"\n"
			"farewell = \"Goodbye\"\n"
			"only_en = \"English only\"\n"
			"score = \"%n points, %n!\"\n");
		// Without only_en, score is number 3 here but 4 in English, so a number means the same
		// string in both only up to farewell. The hex escapes end where a character that is no hex
		// digit follows, as the p does after \xAA.
		files.Set("localization/loc_french.txt",
			"greeting = \"Bonjour\"\n"
			"\"Seul\"\n"
			"farewell = \"Au revoir\"\n"
			"score = \"%n points, %n !\"\n"
			"accent = \"Gu\xC3\xAApe \xE2\x82\xAC \xE2\x80\xA3\"\n");
		files.Set("localization/loc_italian.txt", "greeting = \"Ciao\"\n");
		files.Set("localization/loc_spanish.txt", "greeting = \"Hola\"\n");
		// The files must be set by now, since this call reads them into the language tables.
		local().OnGameStart();
	}

	// Unset, so the system's is detected; set, not forced: the lookups follow
	// the setting's change.
	ScopedSetting language{"g_language", -1, ScopedSetting::store_e::SET};
	// Tests change its systemLanguage to steer detection, and read in its printed text what the
	// loader reported.
	LanguageApp app;
	MemoryPakFiles files;

private:
	zoxPlatformApp* m_previousApp = nullptr;
};

struct systemLanguageCase_s {
	const char* code;
	int32_t language;
};

// The whole code must match: "fr", "fr-CA" and "fr-FR.UTF-8" all give English, as do empty and
// null. No fixture is needed because the code is passed in, not asked of the app.
TEST(Translation, SystemLanguageCodesMatchWholeAndIgnoringCase) {
	const systemLanguageCase_s cases[] = {
		{"fr-FR", LANGUAGE_FRENCH}, {"FR-fr", LANGUAGE_FRENCH}, {"de-DE", LANGUAGE_GERMAN},
		{"it-it", LANGUAGE_ITALIAN}, {"ES-ES", LANGUAGE_SPANISH}, {"fr-CA", LANGUAGE_ENGLISH},
		{"en-US", LANGUAGE_ENGLISH}, {"fr", LANGUAGE_ENGLISH}, {"fr-FR.UTF-8", LANGUAGE_ENGLISH},
		{"", LANGUAGE_ENGLISH}, {nullptr, LANGUAGE_ENGLISH},
	};
	for (const systemLanguageCase_s& c : cases) {
		EXPECT_EQ(zoxTranslation::LanguageFromCode(c.code), c.language) << (c.code ? c.code : "(null)");
	}
}

TEST_F(TranslationTest, TheSystemLanguageIsDetectedOnceAndStored) {
	app.systemLanguage = "Fr-fR";
	// This first call finds the setting at -1, asks the app and stores the answer. The later calls
	// then read 1 from the setting, whatever the app says.
	EXPECT_EQ(zoxTranslation::GetLanguage(), LANGUAGE_FRENCH);
	EXPECT_EQ(language->GetInt(), LANGUAGE_FRENCH) << "the detected language is kept in the setting";
	app.systemLanguage = "de-DE";
	EXPECT_EQ(zoxTranslation::GetLanguage(), LANGUAGE_FRENCH) << "detection happens only while the setting is unset";

	language.Store("3");
	EXPECT_EQ(zoxTranslation::GetLanguage(), LANGUAGE_ITALIAN) << "a chosen language wins over the system's";
	language.Store(9);
	EXPECT_EQ(language->GetInt(), 4) << "the setting is clamped to -1..4";
	app.systemLanguage = nullptr;
	// Storing -1 makes the setting unset again, so the next GetLanguage asks the app once more and
	// meets the null.
	language.Store(-1);
	EXPECT_EQ(zoxTranslation::GetLanguage(), LANGUAGE_ENGLISH) << "no system language is English";
}

struct lookupCase_s {
	int32_t language;
	const char* text;
	const char* expected;
};

TEST_F(TranslationTest, LookupsInEachLanguageFallBackToTheTextAsWritten) {
	LoadLanguages();
	// A text is looked up when it starts with "$". After "$str_" comes a number, otherwise a name.
	// When nothing is found the text itself comes back with its "$", so a missing string shows up
	// on screen as its key.
	const lookupCase_s cases[] = {
		{LANGUAGE_ENGLISH, "$greeting", "Hello"},
		{LANGUAGE_FRENCH, "$greeting", "Bonjour"},
		{LANGUAGE_ITALIAN, "$greeting", "Ciao"},
		{LANGUAGE_SPANISH, "$greeting", "Hola"},
		{LANGUAGE_FRENCH, "$only_en", "$only_en"},      // a key missing from one language
		{LANGUAGE_GERMAN, "$greeting", "$greeting"},    // a language without its file
		{LANGUAGE_ENGLISH, "$str_1", "Lone"},           // a lone string, by number only
		{LANGUAGE_FRENCH, "$str_2", "Au revoir"},
		{LANGUAGE_ENGLISH, "$str_abc", "Hello"},        // letters read as number 0
		{LANGUAGE_ENGLISH, "$str_99", "$str_99"},       // beyond the table
		{LANGUAGE_ENGLISH, "$str_-1", "$str_-1"},
		{LANGUAGE_ENGLISH, "x$greeting", "x$greeting"}, // "$" not first
		{LANGUAGE_ENGLISH, "greeting", "greeting"},
		{LANGUAGE_ENGLISH, "$Greeting", "$Greeting"},   // names are case-sensitive
		{LANGUAGE_ENGLISH, "$", "$"},
		{LANGUAGE_ENGLISH, "", ""},
	};
	for (const lookupCase_s& c : cases) {
		// Changing the setting is enough to switch languages; the files are not loaded again
		// between rows.
		language.Store(c.language);
		EXPECT_STREQ(zoxGame::cTranslation->TranslateString(c.text), c.expected)
			<< "language " << c.language << ", text \"" << c.text << "\"";
	}
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString(nullptr), "");
	language.Store(LANGUAGE_ENGLISH);
	EXPECT_STREQ(zoxGame::cTranslation->GetString(2), "Goodbye");
	// Unlike TranslateString, GetString answers null when there is no such string, so its callers
	// must check. English holds numbers 0 to 4, which makes 5 the first one past the end.
	EXPECT_EQ(zoxGame::cTranslation->GetString(-1), nullptr);
	EXPECT_EQ(zoxGame::cTranslation->GetString(5), nullptr);
	EXPECT_EQ(zoxGame::cTranslation->GetString("missing"), nullptr);
	EXPECT_EQ(zoxGame::cTranslation->GetString(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(TranslationTest, ArgumentsReplaceEveryOccurrenceOfTheirMarker) {
	LoadLanguages();
	const zoxDict arguments{{"%n", "12"}};
	language.Store(LANGUAGE_ENGLISH);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringWithArgs("$score", arguments).c_str(), "12 points, 12!");
	language.Store(LANGUAGE_FRENCH);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringWithArgs("$score", arguments).c_str(), "12 points, 12 !");
	// The lookup comes first and the arguments are applied to whatever it returns, so even an
	// unknown key handed back as written has its %n replaced.
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringWithArgs("$nope %n", arguments).c_str(), "$nope 12");
}

TEST_F(TranslationTest, TextForTheFontsIsWindows1252WithBadBytesReplaced) {
	LoadLanguages();
	language.Store(LANGUAGE_FRENCH);
	// The two bytes C3 AA become the single byte EA, and the three of the euro sign become 80. The
	// last character, U+2023, is valid UTF-8 but has no place in Windows-1252, so it becomes one
	// question mark.
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringFromUTF8("$accent").c_str(), "Gu\xEApe \x80 ?");
	// The key is unknown, so the text itself is converted, and FF can never occur in UTF-8. In the
	// next check C3 announces a second byte that never comes. Each gives one question mark.
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringFromUTF8("$missing\xFF").c_str(), "$missing?");
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringFromUTF8("cut \xC3").c_str(), "cut ?");
}

// A mod's language file the parser refuses is named with its reason and
// line, leaves nothing, and the pack's copy beneath it is read instead.
struct refusedLanguageCase_s {
	const char* label;
	// A std::string, not a char pointer, because one case holds a zero byte that would end a C
	// string early.
	std::string text;
	const char* reason;
};

// Every text starts with a well-formed greeting, "Salut". If anything read before the error were
// kept, the test would find it in place of "Bonjour" or "Hello". The zero byte case passes its
// length, 21: 19 bytes for the first line, then the zero and a newline.
const refusedLanguageCase_s refusedLanguageCases[] = {
	{"CutShortAfterAnEquals", "greeting = \"Salut\"\nfarewell =", "Malformed string identifier assignment"},
	{"ANameWithoutEquals", "greeting = \"Salut\"\nbroken \"no equals\"\n",
		"Malformed string identifier assignment\n(line = 2"},
	{"SavedAsLatin1", "greeting = \"Salut\"\n\n\nwasp = \"Gu\xEApe\"\n", "not UTF-8 (saved as Latin-1?)\n(line = 4"},
	{"AZeroByte", std::string("greeting = \"Salut\"\n\0\n", 21), "line 2: zero byte"},
};

class TranslationRefusedCopy : public TranslationTest, public ::testing::WithParamInterface<refusedLanguageCase_s> {};

TEST_P(TranslationRefusedCopy, IsNamedAndThePacksCopyBeneathIsRead) {
	const refusedLanguageCase_s& c = GetParam();
	// The overriding copies lie above the files that LoadLanguages sets afterwards, so the loader
	// meets the refused text first and then the good one.
	files.Override("localization/loc_english.txt", c.text);
	files.Override("localization/loc_french.txt", c.text);
	app.printed.clear();
	LoadLanguages();
	for (const char* file : {"localization/loc_english.txt refused: ", "localization/loc_french.txt refused: "}) {
		// The reason and the closing sentence are searched for from this position on, so text
		// printed before this file's refusal cannot satisfy them.
		const size_t at = app.printed.find(file);
		ASSERT_NE(at, std::string::npos) << file << " in:\n" << app.printed;
		EXPECT_NE(app.printed.find(c.reason, at), std::string::npos) << app.printed;
		EXPECT_NE(app.printed.find("The copy beneath it is read instead.", at), std::string::npos) << app.printed;
	}
	language.Store(LANGUAGE_FRENCH);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$greeting"), "Bonjour") << "the pack's French";
	// Had the refused copy's "Salut" stayed in the table, the pack's strings would be numbered one
	// higher and number 2 would not be "Au revoir".
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$str_2"), "Au revoir") << "numbered as the pack's file";
	language.Store(LANGUAGE_ENGLISH);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$greeting"), "Hello");
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$only_en"), "English only");
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, TranslationRefusedCopy, ::testing::ValuesIn(refusedLanguageCases),
	[](const auto& info) { return std::string(info.param.label); });

TEST_F(TranslationTest, AFileNoCopyOfWhichReadsLeavesItsLanguageTheGamesOwnText) {
	// The good line before the bad one matters: ParseText keeps what it read before an error, so
	// the loader must drop that part itself. English is refused as well as French, because a
	// refused language can otherwise show the English string.
	files.Set("localization/loc_english.txt", "fine = \"ok\"\nbroken \"no equals\"\n");
	files.Set("localization/loc_french.txt", "fine = \"bien\"\nbroken \"no equals\"\n");
	local().OnGameStart();
	EXPECT_NE(app.printed.find("localization/loc_english.txt refused: localization/loc_english.txt : Malformed string "
							   "identifier assignment\n(line = 2"),
		std::string::npos) << app.printed;
	EXPECT_NE(app.printed.find("It is not read."), std::string::npos) << app.printed;
	language.Store(LANGUAGE_ENGLISH);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$fine"), "$fine") << "nothing of the refused file";
	language.Store(LANGUAGE_FRENCH);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$fine"), "$fine");
}

TEST(Translation, APlayerNamesALanguageByNumberNameOrCode) {
	struct case_s {
		const char* text;
		int32_t language;
	};
	// Short codes such as "fr" are accepted here, though LanguageFromCode takes them for English.
	// An unknown name gives -1 and not English, so a caller can tell the player. Parts of names
	// and numbers with trailing letters do not count, and "-1" is no way to ask for the unset
	// state.
	const case_s cases[] = {
		{"1", LANGUAGE_FRENCH}, {"french", LANGUAGE_FRENCH}, {"French", LANGUAGE_FRENCH}, {"fr", LANGUAGE_FRENCH},
		{"FR-fr", LANGUAGE_FRENCH}, {"0", LANGUAGE_ENGLISH}, {"english", LANGUAGE_ENGLISH}, {"en", LANGUAGE_ENGLISH},
		{"de", LANGUAGE_GERMAN}, {"italian", LANGUAGE_ITALIAN}, {"4", LANGUAGE_SPANISH}, {"es-ES", LANGUAGE_SPANISH},
		{"5", -1}, {"-1", -1}, {"1x", -1}, {"fren", -1}, {"klingon", -1}, {"", -1}, {nullptr, -1},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxTranslation::LanguageFromName(c.text), c.language) << (c.text ? c.text : "(null)");
	}
}

TEST_F(TranslationTest, DumpTakesALanguagesNameAndListsTheNamesForAnUnknownOne) {
	LoadLanguages();
	ConsolePrintRecorder recorder;
	for (const char* named : {"french", "FR", "1"}) {
		recorder.clear();
		zox::cCommands->Execute((std::string("dumplocalizedtext ") + named).c_str());
		ASSERT_FALSE(recorder.lines().empty()) << named;
		EXPECT_EQ(recorder.lines()[0].text, "--- loc_french.txt ---\n") << named;
	}
	recorder.clear();
	zox::cCommands->Execute("dumplocalizedtext klingon");
	// Exactly one line shows that the command stops after the message and dumps no language.
	ASSERT_EQ(recorder.lines().size(), 1u);
	EXPECT_NE(recorder.lines()[0].text.find("Unknown language \"klingon\": the languages are english (en, 0), french (fr, 1)"),
		std::string::npos) << recorder.lines()[0].text;
}

TEST_F(TranslationTest, ALanguageFileSavedAsLatin1IsRefusedAndTheGamesOwnTextShown) {
	LoadLanguages();
	// This replaces the pack's own file, so there is no copy beneath to fall back on. The second
	// OnGameStart must also discard the French strings of the first load.
	files.Set("localization/loc_french.txt", "greeting = \"Bonjour\"\n\n\nwasp = \"Gu\xEApe\"\n");
	app.printed.clear();
	local().OnGameStart();
	EXPECT_NE(app.printed.find("localization/loc_french.txt refused"), std::string::npos) << app.printed;
	EXPECT_NE(app.printed.find("not UTF-8"), std::string::npos) << app.printed;
	EXPECT_NE(app.printed.find("(line = 4"), std::string::npos) << app.printed;
	language.Store(LANGUAGE_FRENCH);
	// French was refused, so the English string is shown. That differs from German, which has no
	// file at all and gives back "$greeting". "$wasp" is in no table that was read, so it stays as
	// written.
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$greeting"), "Hello") << "the game's own text";
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$wasp"), "$wasp");
	language.Store(LANGUAGE_ITALIAN);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$greeting"), "Ciao") << "other languages are read";
}

TEST_F(TranslationTest, DumpPrintsOneLanguageInNumberOrder) {
	LoadLanguages();
	ConsolePrintRecorder recorder;
	zox::cCommands->Execute("dumplocalizedtext");
	zox::cCommands->Execute("dumplocalizedtext 5");
	zox::cCommands->Execute("dumplocalizedtext 1");
	std::vector<std::string> texts;
	for (const auto& line : recorder.lines()) {
		texts.push_back(line.text);
	}
	// One usage line, one error, then the French dump: a heading, each string by number with the
	// lone one included, and an empty line to close. The strings are printed as converted for the
	// fonts, hence the single bytes EA and 80 and the question mark.
	const std::vector<std::string> expected = {"dumplocalizedtext <language>\n",
		"Unknown language \"5\": the languages are english (en, 0), french (fr, 1), german (de, 2), italian (it, 3), "
		"spanish (es, 4)\n",
		"--- loc_french.txt ---\n", "0: Bonjour\n", "1: Seul\n", "2: Au revoir\n", "3: %n points, %n !\n",
		"4: Gu\xEApe \x80 ?\n", "\n"};
	// An assertion that stops the test, because the colour checks below index into the same lines.
	ASSERT_EQ(texts, expected);
	EXPECT_EQ(recorder.lines()[1].colour, zoxColor::red);
	EXPECT_EQ(recorder.lines()[2].colour, zoxColor::green);
	EXPECT_EQ(recorder.lines()[3].colour, zoxColor::cyan);
}

struct grammarCase_s {
	const char* name;
	const char* text;
	// Expected in number order. For a malformed text these are the strings read before the error,
	// which stay in the table.
	std::vector<std::string> strings;
	// name=number of every key checked.
	std::vector<std::pair<const char*, int32_t>> names;
	// Part of the error, or null when the text is well formed.
	const char* error;
};

class TranslationGrammar : public ::testing::TestWithParam<grammarCase_s> {};

TEST_P(TranslationGrammar, ReadsStringsNamesAndErrors) {
	const grammarCase_s& c = GetParam();
	localizationTable_s table;
	zoxStr error;
	// The length comes from strlen, so a case here cannot hold a zero byte; the refused files
	// above cover that one.
	const bool read = zoxTranslation::ParseText("loc_test.txt", reinterpret_cast<const uint8_t*>(c.text),
		std::strlen(c.text), table, error);
	if (c.error) {
		EXPECT_FALSE(read);
		EXPECT_NE(std::string(error.c_str()).find(c.error), std::string::npos) << error.c_str();
	} else {
		EXPECT_TRUE(read) << error.c_str();
	}
	std::vector<std::string> strings;
	for (const zoxStr& text : table.strings) {
		strings.emplace_back(text.c_str());
	}
	EXPECT_EQ(strings, c.strings);
	for (const auto& [key, number] : c.names) {
		const localizedName_s* found = table.names.Find(key);
		// A negative number in a case means that the name must be absent from the index.
		if (number < 0) {
			EXPECT_EQ(found, nullptr) << key;
		} else {
			ASSERT_NE(found, nullptr) << key;
			EXPECT_EQ(found->number, number) << key;
			// Looking up by name and by the name's number must lead to the same string.
			EXPECT_STREQ(table.Named(key), table.String(number)) << key;
		}
	}
}

// Each string takes the next number, named or not: in the first case "y" has no name but uses up
// 1, so b is 2. A name given twice keeps both strings and points to the second. An unknown escape
// loses its backslash, so \q reads as q. In the failing cases the string or name being read at the
// error is not stored.
INSTANTIATE_TEST_SUITE_P(Cases, TranslationGrammar, ::testing::Values(
	grammarCase_s{"loneStringBetweenNames", "a = \"x\" \"y\" b = \"z\"", {"x", "y", "z"}, {{"a", 0}, {"b", 2}}, nullptr},
	grammarCase_s{"bareEqualsString", "= \"s\" a = \"t\"", {"s", "t"}, {{"a", 1}}, nullptr},
	grammarCase_s{"escapes", "e = \"tab\\there\\nnew\\\\slash\\qq\\r\"", {"tab\there\nnew\\slashqq\r"}, {{"e", 0}}, nullptr},
	grammarCase_s{"otherTokensSkipped", "12 ; { } a = \"x\" , 3.5", {"x"}, {{"a", 0}}, nullptr},
	grammarCase_s{"laterNameWins", "a = \"first\" a = \"second\"", {"first", "second"}, {{"a", 1}}, nullptr},
	grammarCase_s{"commentsAndEmpty", "// nothing\n/* at all */", {}, {{"a", -1}}, nullptr},
	grammarCase_s{"nameWithoutEquals", "a = \"x\" b \"y\"", {"x"}, {{"a", 0}, {"b", -1}},
		"loc_test.txt : Malformed string identifier assignment"},
	grammarCase_s{"equalsWithoutString", "a = b", {}, {{"a", -1}}, "Malformed string identifier assignment"},
	grammarCase_s{"nameAtTheEnd", "a = \"x\" b", {"x"}, {}, "Malformed string identifier assignment"},
	grammarCase_s{"unterminatedString", "a = \"x", {}, {}, "string is not terminated"},
	grammarCase_s{"latin1Text", "a = \"x\"\nb = \"Gu\xEApe\"\n", {"x"}, {{"a", 0}, {"b", -1}},
		"loc_test.txt : text is not UTF-8 (saved as Latin-1?)\n(line = 2"}),
	[](const ::testing::TestParamInfo<grammarCase_s>& info) { return std::string(info.param.name); });

}

// The name index grows as names come (64 slots first, kept at most half full):
// names added before and after each growth stay found, a name that is another's
// prefix or extension is a different name, and a name given again after the
// index has grown maps to its later string.
TEST(TranslationNames, EveryNameStaysFoundAcrossGrowthAndLaterDuplicatesWin) {
	localizationTable_s table;
	std::string text;
	// At most half full, 700 names need at least 1400 slots, far beyond the first 64, so the index
	// has to grow while the text is read.
	constexpr int COUNT = 700;
	for (int i = 0; i < COUNT; ++i) {
		text += "hud_" + std::to_string(i) + " = \"s" + std::to_string(i) + "\"\n";
	}
	// This adds string number 700 but no new name: hud_3 keeps its place as entry 3 and now leads
	// to "again".
	text += "hud_3 = \"again\"\n";
	zoxStr error;
	ASSERT_TRUE(zoxTranslation::ParseText("loc_test.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size(),
		table, error))
		<< error.c_str();
	EXPECT_EQ(table.names.Count(), uint32_t(COUNT)) << "a name given again is no new entry";
	for (uint32_t entry : {0u, 3u, uint32_t(COUNT - 1)}) {
		uint32_t length = 0;
		const char* name = table.names.NameAt(entry, length);
		EXPECT_EQ(std::string(name, length), "hud_" + std::to_string(entry)) << "entries keep the order first added";
		EXPECT_STREQ(table.names.ValueAt(entry).text, table.Named(("hud_" + std::to_string(entry)).c_str()));
	}
	for (int i = 0; i < COUNT; ++i) {
		const std::string name = "hud_" + std::to_string(i);
		const char* found = table.Named(name.c_str());
		ASSERT_NE(found, nullptr) << name;
		EXPECT_STREQ(found, i == 3 ? "again" : ("s" + std::to_string(i)).c_str()) << name;
	}
	// "hud_" is a prefix of every name, "hud_7000" extends hud_70 and "hud_1x" extends hud_1, so a
	// comparison that stopped at the shorter length would find them. "HUD_1" differs only in case.
	for (const char* absent : {"hud_", "hud_7000", "hud_1x", "", "HUD_1"}) {
		EXPECT_EQ(table.Named(absent), nullptr) << absent;
	}
	EXPECT_EQ(table.Named(nullptr), nullptr);
	// Emptying must drop the index along with the strings, or a name would still lead to text that
	// is gone.
	table.Empty();
	EXPECT_EQ(table.Named("hud_1"), nullptr);
}
