// The credits over a recording canvas and a font of fixed cells: which
// presses leave, where rows park and stop being drawn, and how the roll's
// end and a press lead back to the title screen.
#include "game/gameState/zoxMorvaneCredits.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "game/framework/zoxGameInstance.h"
#include "game/hud/RecordingHudCanvas.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr float ROW_HEIGHT = 20.0f;

class CreditsTest : public ::testing::Test {
protected:
	void SetUp() override {
		font = zoxFont::Alloc("creditsfont", nullptr, 0.0f, 1.0f);
		font->lineHeight = ROW_HEIGHT;
		for (int c = 32; c < 256; ++c) {
			font->MapChar(static_cast<char>(c), atlas_t{0, 0, 6, 20, 0});
		}
		font->loaded = true;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxFont::ClearFonts();
	}

	// The credits as the title screen's command starts them.
	zoxMorvaneCredits* Enter() {
		game.SetPendingGameState(GAMESTATE_CREDITS);
		game.Tick();
		zoxGameState* state = game.GetGameStateObject();
		if (!state || !state->InstanceOf(&zoxMorvaneCredits::info)) {
			return nullptr;
		}
		auto* credits = static_cast<zoxMorvaneCredits*>(state);
		credits->SetFont(font);
		return credits;
	}
	void Ticks(int32_t count) {
		for (int32_t i = 0; i < count; ++i) {
			game.Tick();
		}
	}
	int32_t TicksUntilAsked(int32_t limit) {
		int32_t ticks = 0;
		while (game.GetPendingGameState() == GAMESTATE_NONE && ticks < limit) {
			game.Tick();
			++ticks;
		}
		return ticks;
	}
	// The texts the next frame draws, the rows blended to their live
	// positions as the interpolation service does at the tick's end.
	std::vector<std::string> Drawn(zoxMorvaneCredits& credits) {
		for (int32_t row = 0; row < zoxMorvaneCredits::ROW_COUNT; ++row) {
			credits.RowInterpolant(row).Interpolate(1.0f);
		}
		canvas.steps.clear();
		credits.Draw();
		return canvas.Texts();
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	// No pack: the credits' own font and picture are not there.
	MemoryPakFiles files;
	ScopedFakeNetwork network;
	RecordingHudCanvas canvas;
	zoxFont* font = nullptr;
};

inputEvent_s Event(int32_t type) {
	inputEvent_s event;
	event.type = type;
	event.data1 = 13;
	event.slot = 0;
	return event;
}

TEST_F(CreditsTest, PressesWhileFadingInAreNeitherTakenNorUsedAndButtonPressesLaterAre) {
	const struct {
		int32_t ticks; // since the credits started
		int32_t type;
		bool taken;
	} cases[] = {
		{0, inputEvent_s::KEY_DOWN, false},
		{59, inputEvent_s::CONTROLLER_DOWN, false}, // the fade-in's last tick
		{60, inputEvent_s::KEY_DOWN, true},
		{60, inputEvent_s::MOUSE_DOWN, true},
		{60, inputEvent_s::CONTROLLER_DOWN, true},
		{60, inputEvent_s::KEY_UP, false},
		{60, inputEvent_s::MOUSE_MOTION, false},
	};
	for (const auto& c : cases) {
		zoxMorvaneCredits* credits = Enter();
		ASSERT_NE(credits, nullptr);
		Ticks(c.ticks);
		inputEvent_s event = Event(c.type);
		EXPECT_EQ(credits->ProcessInput(&event), c.taken) << c.ticks << " ticks, event " << c.type;
		EXPECT_EQ(credits->Exiting(), c.taken) << c.ticks << " ticks, event " << c.type;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

TEST_F(CreditsTest, RowsPastTheTopParkAtMinusTheirHeightAndAreNoLongerDrawn) {
	zoxMorvaneCredits* credits = Enter();
	ASSERT_NE(credits, nullptr);
	EXPECT_EQ(credits->RowPosition(0), 480.0f) << "each visit starts below the screen";
	EXPECT_EQ(credits->RowPosition(1), 498.0f);
	EXPECT_TRUE(Drawn(*credits).empty()) << "nothing on the screen yet";
	// The first row, 480 units below the top and 20 units tall, is parked
	// after (480 + 20) / 0.5 ticks; the second is still on its way up.
	Ticks(1000);
	EXPECT_EQ(credits->RowPosition(0), -ROW_HEIGHT);
	EXPECT_EQ(credits->RowPosition(1), -2.0f);
	const std::vector<std::string> texts = Drawn(*credits);
	EXPECT_EQ(std::count(texts.begin(), texts.end(), zoxMorvaneCredits::kCredits[0].text), 0) << "a parked row";
	ASSERT_NE(zoxMorvaneCredits::kCredits[4].text[0], '\0');
	EXPECT_EQ(std::count(texts.begin(), texts.end(), zoxMorvaneCredits::kCredits[4].text), 1) << "a row on the screen";
	for (const RecordingHudCanvas::step_s& step : canvas.Of("shadowed")) {
		EXPECT_GT(step.y, -ROW_HEIGHT) << step.text;
		EXPECT_LT(step.y, 480.0f) << step.text;
		EXPECT_EQ(step.x, 320.0f) << step.text << ": centred";
	}
}

TEST_F(CreditsTest, TheRollsEndOrAPressFadesToBlackInASecondAndTheTitleScreenFollows) {
	const int32_t rows = zoxMorvaneCredits::ROW_COUNT;
	// The last row parks (480 + 18 (rows - 1) + 20) / 0.5 ticks after the
	// start; its tick begins the second's fade.
	const int32_t rollTicks = static_cast<int32_t>(std::ceil((480.0f + 18.0f * static_cast<float>(rows - 1) + ROW_HEIGHT) / 0.5f));
	const struct {
		const char* name;
		int32_t pressAt; // ticks after the start; -1 none
		int32_t titleAfter;
	} cases[] = {
		{"the roll's end", -1, rollTicks + 59},
		{"a press", 100, 100 + 60},
	};
	for (const auto& c : cases) {
		zoxMorvaneCredits* credits = Enter();
		ASSERT_NE(credits, nullptr);
		int32_t ticks = 0;
		if (c.pressAt >= 0) {
			Ticks(c.pressAt);
			inputEvent_s press = Event(inputEvent_s::KEY_DOWN);
			ASSERT_TRUE(credits->ProcessInput(&press)) << c.name;
			ticks = c.pressAt;
		}
		ticks += TicksUntilAsked(rollTicks + 200);
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << c.name;
		EXPECT_EQ(ticks, c.titleAfter) << c.name;
		EXPECT_EQ(credits->Fade(), 1.0f) << c.name;
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN) << c.name;
	}
}


TEST_F(CreditsTest, EachRowOfTextIsSaidOnceTheTickItFirstStandsWholeOnTheScreen) {
	// Said as the game says it with the developer setting on.
	ScopedPlatformImports developerImports;
	developerImports.imports.console.developer = [] { return developer.GetBool(); };
	developerImports.Install();
	ConsolePrintRecorder prints;
	const zoxStr saved = developer.GetString();
	developer.Force("1");
	zoxMorvaneCredits* credits = Enter();
	ASSERT_NE(credits, nullptr);
	Ticks(200);
	developer.Force(saved.c_str());
	std::vector<std::string> said;
	for (const ConsolePrintRecorder::line_s& line : prints.lines()) {
		if (line.text.rfind("zoxMorvaneCredits: in view after ", 0) == 0) {
			said.push_back(line.text);
		}
	}
	// Row r starts 480 + 18 r units down and is 20 units tall: whole on the
	// 480-unit screen after (18 r + 20) / 0.5 ticks. Rows 2 and 3 are
	// spacers, with nothing to see.
	const std::vector<std::string> expected = {
		"zoxMorvaneCredits: in view after 40 ticks: MORVANETH\n",
		"zoxMorvaneCredits: in view after 76 ticks: A Quorrin Studios game\n",
		"zoxMorvaneCredits: in view after 184 ticks: THE GAME\n",
	};
	EXPECT_EQ(said, expected);
}

// The pack's levels, each under the name its level file gives the player.
TEST(CreditsTable, NamesEveryLevelThePackHas) {
	std::ifstream definitions(std::string(ZOX_DEFS_DIR) + "/levels.txt");
	ASSERT_TRUE(definitions.is_open());
	const std::regex filename(R"(filename\s+(\w+))");
	const std::regex title(R"re(^title\s+"([^"]+)")re");
	std::vector<std::string> titles;
	for (std::string line; std::getline(definitions, line);) {
		std::smatch level;
		if (line.rfind("//", 0) == 0 || !std::regex_search(line, level, filename)) {
			continue;
		}
		std::ifstream source(std::string(ZOX_DEFS_DIR) + "/../levels/" + level[1].str() + "/" + level[1].str() + ".lvl");
		ASSERT_TRUE(source.is_open()) << level[1];
		for (std::string sourceLine; std::getline(source, sourceLine);) {
			std::smatch named;
			if (std::regex_search(sourceLine, named, title)) {
				titles.push_back(named[1]);
				break;
			}
		}
	}
	ASSERT_GE(titles.size(), 10u) << "the campaign and the arenas";
	for (const std::string& name : titles) {
		const bool credited = std::any_of(std::begin(zoxMorvaneCredits::kCredits), std::end(zoxMorvaneCredits::kCredits),
			[&name](const creditRow_s& row) { return name == row.text; });
		EXPECT_TRUE(credited) << name << " is not in the credits";
	}
}

}
