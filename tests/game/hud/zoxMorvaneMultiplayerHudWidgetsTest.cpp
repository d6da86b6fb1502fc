// The multiplayer HUD widgets over a recording canvas, created as the
// multiplayer rule sets create them: the scoreboard's fading, forcing,
// lists and team columns, the rank and team score lines with their moves
// between HUD styles, and the objective marker's brackets.
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"

#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameMode.h"
#include "game/hud/RecordingHudCanvas.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxTextureManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedGameLevel.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>


// A rule set whose teams and round end the test sets.
class ScoreTestMode : public zoxGameMode {
	ZOX_DECLARE_CLASS(ScoreTestMode)

public:
	// Both overrides read plain fields at call time, so a test can change the answer between two
	// updates of the same widget.
	bool TeamGame() override { return teams; }
	bool RoundEnded() override { return ended; }
	bool teams = false;
	bool ended = false;
};
ZOX_IMPLEMENT_CLASS(ScoreTestMode, zoxGameMode)

namespace {

// A scoreboard font whose lines are 50 high: rows of ceil(50 x 0.4 x 0.8) = 16.
constexpr float SCOREBOARD_LINE = 50.0f;
constexpr float ROW = 16.0f;

// Builds a usable font without a font file: the characters from 32 to 255 share one glyph of the
// given width, so text widths in the tests depend on length alone.
zoxFont* MakeFontMultiplayerHudWidgets(const char* name, float lineHeight, int32_t charWidth = 6) {
	zoxFont* font = zoxFont::Alloc(name, nullptr, 0.0f, 1.0f);
	font->lineHeight = lineHeight;
	for (int c = 32; c < 256; ++c) {
		// The cast turns codes above 127 into negative values where char is signed; they still
		// name the same bytes of a string.
		font->MapChar(static_cast<char>(c), atlas_t{0, 0, charWidth, 10, 0});
	}
	font->loaded = true;
	return font;
}

// One player to seat: id is the slot in the game, team -1 means no team. The name is a borrowed
// pointer, so its string must live until Join has run.
struct joined_s {
	int32_t id;
	const char* name;
	int32_t kills;
	int32_t team;
};

// Sets up a match on the game instance shared by the whole process. The tests change its players,
// team scores and rule set directly, so SetUp clears what earlier tests may have left and TearDown
// puts the defaults back. The fake platform, fake network and canvas are members, so they exist
// before SetUp and outlast TearDown.
class MultiplayerHud : public ::testing::Test {
protected:
	void SetUp() override {
		MakeFontMultiplayerHudWidgets("hudfont", 10.0f);
		MakeFontMultiplayerHudWidgets("fonts/FreeUniversal-Regular_24.000000", SCOREBOARD_LINE);
		mode = new ScoreTestMode();
		// The game takes the rule set object; the raw pointer stays behind so that tests can
		// change teams and ended until TearDown installs another.
		game.m_pGameModeObject.Reset(mode);
		game.m_gameMode = 1;
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			player->m_bPresent = false;
			player->m_team = -1;
			player->m_kills = 0;
		}
		for (int32_t& score : zoxPlayer::TeamScores()) {
			score = 0;
		}
		player = game.GetPlayer(0);
		bike = new zoxPuppet();
		// Alive and in play is the state the tests start from; each one that needs a dead or
		// absent bike changes just that flag.
		bike->m_bAlive = true;
		bike->m_bInPlay = true;
		player->m_pActor = bike.Get();
	}
	void TearDown() override {
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_bPresent = false;
			game.GetPlayer(id)->m_team = -1;
			game.GetPlayer(id)->m_kills = 0;
			game.GetPlayer(id)->m_pActor = nullptr;
			game.GetPlayer(id)->m_name = zoxPlayer::DEFAULT_NAME;
		}
		// The loop above has already unhooked the bike from its player, so no slot is left
		// pointing at it when the fixture lets go of its reference.
		bike = nullptr;
		game.RemoveAllGameObjects();
		game.m_gameMode = 0;
		game.NewGameModeObject();
		zoxFont::ClearFonts();
	}

	// Only adds players. Slots seated earlier stay present, so a test that runs several cases must
	// clear m_bPresent in every slot before calling this again.
	void Join(const std::vector<joined_s>& players) {
		for (const joined_s& joined : players) {
			zoxPlayer* p = game.GetPlayer(joined.id);
			p->m_bPresent = true;
			p->m_name = joined.name;
			p->m_kills = joined.kills;
			p->m_team = joined.team;
		}
	}

	// The texts drawn at x, in drawing order.
	std::vector<std::string> TextsAt(float x) const {
		std::vector<std::string> texts;
		for (const auto& step : canvas.Of("text")) {
			// The comparison is exact: a column that moves by a fraction of a unit yields no texts
			// here rather than a near match.
			if (step.x == x) {
				texts.push_back(step.text);
			}
		}
		return texts;
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	RecordingHudCanvas canvas;
	ScoreTestMode* mode = nullptr;
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
};

// Scoreboard ----------------------------------------------------------------------

TEST_F(MultiplayerHud, TheScoreboardStartsShownFadesOverSixtyTicksAndIsForcedWhileDeadOrAtRoundEnd) {
	zoxMorvaneHudScoreboard board(player);
	EXPECT_TRUE(board.m_bDrawWhenDead && board.m_bDrawLast && !board.m_bHidden);
	EXPECT_EQ(board.m_rowHeight, ROW);
	struct step_s {
		const char* what;
		bool alive;
		bool ended;
		bool toggle;  // Toggle before the ticks
		int ticks;
		float opacity;
		bool toggled;
	};
	// The steps run on one board, each starting at the opacity the last one left. A tick moves it
	// by 1/60: called up from 0, 15 ticks give 0.25, and 15 more while dead give 0.5. One forced
	// tick and ten fading ones then leave 0.5 + 1/60 - 10/60, which is 1/3 + 1/60. The final 60
	// ticks would pass 1, so that row also checks the upper limit.
	const step_s steps[] = {
		{"the first half second", true, false, false, 30, 0.5f, false},
		{"faded out", true, false, false, 30, 0.0f, false},
		{"stays out", true, false, false, 5, 0.0f, false},
		{"called up", true, false, true, 15, 0.25f, true},
		{"dead: forced, the request cleared", false, false, false, 15, 0.5f, false},
		{"toggled while forced", false, false, true, 1, 0.5f + 1.0f / 60.0f, false},
		{"alive again fades", true, false, false, 10, 1.0f / 3.0f + 1.0f / 60.0f, false},
		{"round ended", true, true, false, 60, 1.0f, false},
	};
	for (const step_s& step : steps) {
		bike->m_bAlive = step.alive;
		mode->ended = step.ended;
		if (step.toggle) {
			board.Toggle();
		}
		for (int i = 0; i < step.ticks; ++i) {
			board.Update();
		}
		// Sixtieths are not exact in binary and their error adds up over the ticks, hence the
		// tolerance.
		EXPECT_NEAR(board.m_opacity, step.opacity, 1e-4f) << step.what;
		EXPECT_EQ(board.m_bToggled, step.toggled) << step.what;
		EXPECT_EQ(board.m_alpha, static_cast<uint8_t>(board.m_opacity * 255.0f)) << step.what;
	}
	player->m_pActor = nullptr;
	// With the round end switched off as well, the missing bike is the only condition left to
	// decide whether the board is forced.
	mode->ended = false;
	// Halfway between the limits, a step in either direction would show.
	board.m_opacity = 0.5f;
	board.Update();
	EXPECT_LT(board.m_opacity, 0.5f) << "a player without a bike is never forced";
	board.m_opacity = 0.0f;
	canvas.steps.clear();
	board.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "nothing at opacity 0";
}

TEST_F(MultiplayerHud, TheSingleListSortsByKillsWithTheOwnRowGreen) {
	// The kills are out of step with the slots: slot order would give me, ace, rookie, while the
	// list must give ace, me, rookie.
	Join({{0, "me", 7, -1}, {3, "ace", 12, -1}, {9, "rookie", 1, -1}});
	ScopedSetting pointLimit("sv_pointlimit", "25");
	// 605 seconds must read 10:05 in the header, with the seconds filled up to two digits.
	ScopedSetting timeLimit("sv_timelimit", "605");
	zoxMorvaneHudScoreboard board(player);
	board.Update();
	board.Draw();

	EXPECT_EQ(TextsAt(93.0f), (std::vector<std::string>{"ace", "me", "rookie"}));
	// The column head is the first text at its x, followed by the values in row order; 12, 7, 1
	// confirms that the kills moved together with the names.
	EXPECT_EQ(TextsAt(508.0f), (std::vector<std::string>{"FRG", "12", "7", "1"}));
	EXPECT_EQ(TextsAt(556.0f), (std::vector<std::string>{"PNG", "0", "0", "0"}));
	const auto texts = canvas.Of("text");
	const auto own = std::find_if(texts.begin(), texts.end(), [](const auto& s) { return s.text == "me"; });
	ASSERT_NE(own, texts.end());
	EXPECT_EQ(own->colour, zoxColor(128, 255, 128, board.m_alpha));
	// A tick takes the opacity from 1 to 59/60, and 59/60 x 255 = 250.75 is cut to 250.
	EXPECT_EQ(board.m_alpha, 250) << "one tick of fading";
	EXPECT_EQ(texts[0].text, "$LT_MENU_NEW_CreateGame9") << "the rule set's name first";
	EXPECT_TRUE(texts[0].centre);
	// No level is installed in this test, so the map's place in the header holds (NULL).
	EXPECT_EQ(texts[1].text, "$mp_lobby_fraglimit: 25    $mp_lobby_timelimit: 10:05    $mp_lobby_map: (NULL)");

	// Four rows at least, five rows more: the table's height, centred.
	const auto background = canvas.Of("texture")[0];
	// Three players still take the minimum of four rows: nine rows of 16 make 144 units, which
	// puts the top at 168.
	EXPECT_EQ(background.h, 9.0f * ROW);
	EXPECT_EQ(background.y, (480.0f - 9.0f * ROW) / 2.0f);
	// The background stays partly transparent even on a fully shown board, as its alpha is scaled
	// by 192 instead of 255; after one tick it is 188.
	EXPECT_EQ(background.colour, zoxColor(0, 0, 0, static_cast<uint8_t>(board.m_opacity * 192.0f)));
	// Three rows of header and one of column heads come first: 168 + 64 = 232.
	const float firstRow = background.y + 3.0f * ROW + ROW;
	// Each of the three players draws three texts at the end of the list, so the ninth from the
	// end belongs to the first row.
	EXPECT_EQ(texts[texts.size() - 3 * 3].y, firstRow) << "the first row under the column heads";
}

// The header names the limit as the rule set scores (frags, captures or
// points) and the level as the menus name it, not by its file name.
TEST_F(MultiplayerHud, TheHeaderNamesTheRuleSetsLimitAndTheLevelByItsDisplayName) {
	MemoryPakFiles files;
	// The path repeats the level's name as folder and as file. The first line of the file is the
	// name the header must show; the second must not appear.
	files.Set("levels/hudyard/hudyard.mis", "Scoreboard Yard\r\nA yard.");
	zoxMorvaneLevel level;
	level.m_levelName = "hudyard";
	// Declared after the level, so it is destroyed first and the level is still whole at that
	// point.
	ScopedGameLevel installed(level);
	struct case_s {
		int32_t mode;
		const char* limit;
	};
	const case_s cases[] = {
		{1, "$mp_lobby_fraglimit"},
		{5, "$mp_lobby_fraglimit"},
		{3, "$mp_lobby_pointlimit"},
		{4, "$mp_lobby_pointlimit"},
		{2, "$mp_lobby_capturelimit"},
		{6, "$mp_lobby_capturelimit"},
	};
	Join({{0, "me", 7, -1}});
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.mode);
		game.m_gameMode = c.mode;
		canvas.steps.clear();
		// A new board for each rule set, made once the mode number is in place, so nothing is kept
		// from the case before.
		zoxMorvaneHudScoreboard board(player);
		board.Update();
		board.Draw();
		const auto texts = canvas.Of("text");
		ASSERT_GE(texts.size(), 2u);
		// The test sets no limits itself: 20 and 10:00 are the values the settings already hold.
		EXPECT_EQ(texts[1].text, std::string(c.limit) + ": 20    $mp_lobby_timelimit: 10:00    $mp_lobby_map: Scoreboard Yard");
	}
}

// Checks where the columns stand for one and two groups. Two columns are centred at 160 and 480, a
// single one at 320, and the names start 70 units left of the centre: 90, 410 and 250. Players
// without a team form a group of their own, which comes before the teams.
TEST_F(MultiplayerHud, TeamsSplitIntoColumnsSharingTheWidth) {
	mode->teams = true;
	zoxPlayer::TeamScores()[0] = 5;
	zoxPlayer::TeamScores()[3] = 2;
	const struct {
		const char* what;
		std::vector<joined_s> players;
		std::vector<float> nameColumns;  // team heads' x
	} cases[] = {
		{"two teams", {{0, "me", 3, 0}, {1, "red", 4, 0}, {2, "yellow", 1, 3}}, {90.0f, 410.0f}},
		{"one team", {{0, "me", 3, 3}, {2, "yellow", 1, 3}}, {250.0f}},
		{"no team is listed first", {{0, "me", 3, 1}, {5, "loner", 9, -1}}, {90.0f, 410.0f}},
	};
	for (const auto& c : cases) {
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_bPresent = false;
		}
		// The slots were cleared just above because Join leaves earlier players seated, and a
		// leftover one could add a column.
		Join(c.players);
		canvas.steps.clear();
		zoxMorvaneHudScoreboard board(player);
		board.Update();
		board.Draw();
		std::vector<float> heads;
		for (const auto& step : canvas.Of("texture")) {
			// The line under a team's head is recognised by its width of 160. It starts 80 left of
			// the column's centre, so adding 80 and taking off 70 gives the x of the names.
			if (step.w == 160.0f) {
				heads.push_back(step.x + 80.0f - 70.0f);
			}
		}
		EXPECT_EQ(heads, c.nameColumns) << c.what;
	}
	// The last case: the team-less player sits in the first column with team 1 behind.
	EXPECT_EQ(TextsAt(90.0f).back(), "loner");
	// Heads and player names share the same x and the head is drawn first, so the last text there
	// is a player's row. The canvas still holds the last case, as it is cleared only when a case
	// begins.
	EXPECT_EQ(TextsAt(410.0f).back(), "me");
}

TEST_F(MultiplayerHud, TheTeamColumnShowsItsNameScoreAndRows) {
	mode->teams = true;
	zoxPlayer::TeamScores()[1] = 8;
	// The lone player on team 2 is there to make a second column; without him team 1 would be
	// centred at 320 and each x below would differ.
	Join({{0, "me", 3, 1}, {4, "mate", 6, 1}, {6, "foe", 2, 2}});
	zoxMorvaneHudScoreboard board(player);
	board.Update();
	board.Draw();
	// Team 1 is the first of two columns: centre 160.
	EXPECT_EQ(TextsAt(90.0f), (std::vector<std::string>{"$LT_MENU_NEW_Team2", "mate", "me"}));
	// The team's score shares this x with the kills and stands above their head, so it comes
	// first. The rows follow by kills: slot 4 with 6, then slot 0 with 3.
	EXPECT_EQ(TextsAt(190.0f), (std::vector<std::string>{"8", "FRG", "6", "3"}));
	EXPECT_EQ(TextsAt(210.0f), (std::vector<std::string>{"PNG", "0", "0"}));
	const auto texts = canvas.Of("text");
	const auto mate = std::find_if(texts.begin(), texts.end(), [](const auto& s) { return s.text == "mate"; });
	// A team's rows take a colour of their own, unlike the single list, where green marks the
	// player's own row.
	EXPECT_EQ(mate->colour, zoxColor(40, 255, 40, board.m_alpha)) << "team 1's rows";
	// Four rows at least, six more.
	EXPECT_EQ(canvas.Of("texture")[0].h, 10.0f * ROW);
}

TEST_F(MultiplayerHud, ATableTallerThanTheScreenLosesRows) {
	MakeFontMultiplayerHudWidgets("fonts/FreeUniversal-Regular_24.000000", SCOREBOARD_LINE);
	std::vector<joined_s> crowd;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		// Kills equal to the slot number put the best player in the last slot, so cutting the list
		// before sorting it would lose him.
		crowd.push_back({id, "p", id, -1});
	}
	Join(crowd);
	zoxMorvaneHudScoreboard board(player);
	// Set after construction, replacing the height measured from the font, to make the table too
	// tall without a second font.
	board.m_rowHeight = 40.0f;
	board.Update();
	board.Draw();
	// 16 rows + 5 = 840 units: cut to 7 rows, 480 high.
	EXPECT_EQ(canvas.Of("texture")[0].h, 480.0f);
	// Twelve rows of 40 fill the 480 units; five of them are header, which leaves seven for
	// players.
	EXPECT_EQ(TextsAt(93.0f).size(), 7u);
	// Index 0 is the column head, so index 1 is the first player's kills.
	EXPECT_EQ(TextsAt(508.0f)[1], "15") << "the best kept";
}

// In a font as wide as the game's, the column heads stand a space apart
// ("FRGPNG" was read in a team column) and a name as long as an account's
// (29 characters) ends in an ellipsis a space short of the score column.
TEST_F(MultiplayerHud, AWideHeaderAndALongNameStayInTheirColumns) {
	// Registered under the scoreboard font's name with characters 40 wide in place of 6, which
	// makes heads and names compete for room.
	const zoxFont* font = MakeFontMultiplayerHudWidgets("fonts/FreeUniversal-Regular_24.000000", SCOREBOARD_LINE, 40);
	const std::string longName(29, 'W');
	const struct {
		const char* what;
		bool teams;
		float nameX;
		float scoreX;
	} cases[] = {
		{"the single list", false, 93.0f, 508.0f},
		{"a team column, the only one", true, 250.0f, 350.0f},
	};
	for (const auto& c : cases) {
		mode->teams = c.teams;
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_bPresent = false;
		}
		// Both players are on team 1, so with teams on there is a single column centred at 320:
		// names at 250, scores at 350. Without teams the same two fill the plain list.
		Join({{0, "me", 3, 1}, {4, longName.c_str(), 6, 1}});
		canvas.steps.clear();
		zoxMorvaneHudScoreboard board(player);
		board.Update();
		board.Draw();
		const auto texts = canvas.Of("text");
		const auto frg = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == "FRG"; });
		const auto png = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == "PNG"; });
		ASSERT_NE(frg, texts.end()) << c.what;
		ASSERT_NE(png, texts.end()) << c.what;
		EXPECT_EQ(frg->x, c.scoreX) << c.what;
		// Measured at the scale the head was drawn with, so the gap is compared in the same units
		// as the recorded positions.
		const float space = font->StringWidth(" ", frg->scale, 1);
		EXPECT_GE(png->x, frg->x + font->StringWidth("FRG", frg->scale, 3) + space) << c.what << ": the heads run together";
		const std::vector<std::string> names = TextsAt(c.nameX);
		// Only the long name begins with W, so this finds it however many characters were cut from
		// its end.
		const auto cut = std::find_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == 'W'; });
		ASSERT_NE(cut, names.end()) << c.what;
		EXPECT_EQ(cut->substr(cut->size() - 3), "...") << c.what << ": " << *cut;
		EXPECT_LE(c.nameX + font->StringWidth(cut->c_str(), frg->scale, 0), c.scoreX - space)
			<< c.what << ": the name runs into the score column";
		// Guards against shortening every name once one is too long.
		EXPECT_NE(std::find(names.begin(), names.end(), "me"), names.end()) << c.what << ": a short name stays whole";
	}
}

// Rank and team scores -----------------------------------------------------------

TEST_F(MultiplayerHud, TheRankLineReadsRankCountAndLead) {
	// The last figure is the distance to the best rival: the leader has 10 - 7 = +3, a follower 7
	// - 10 = -3. Where two entries tie, either order is accepted, so such a case lists more than
	// one text. A player whose slot is not present gets dashes instead of numbers.
	const struct {
		const char* what;
		std::vector<joined_s> players;
		int32_t own;
		zoxMorvaneHudScoreRankStatus::labelType_e type;
		std::vector<std::string> texts;  // any of them
	} cases[] = {
		{"the leader", {{0, "a", 10, -1}, {1, "b", 7, -1}, {2, "c", 7, -1}}, 0, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS,
			{" 1 /  3 : +3"}},
		{"a follower", {{0, "a", 10, -1}, {1, "b", 7, -1}, {2, "c", 7, -1}}, 1, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS,
			{" 2 /  3 : -3", " 3 /  3 : -3"}},
		{"alone", {{0, "a", 4, -1}}, 0, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS, {" 1 /  1 : +0"}},
		{"nobody", {}, 0, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS, {"-- / -- : ---"}},
		{"teams", {{0, "a", 0, 2}, {1, "b", 0, 1}, {2, "c", 0, 1}}, 0, zoxMorvaneHudScoreRankStatus::LABEL_TEAMS,
			{" 2 /  2 : -4"}},
		{"no team in a team ranking", {{0, "a", 0, -1}, {1, "b", 0, 1}, {2, "c", 0, 2}}, 0,
			zoxMorvaneHudScoreRankStatus::LABEL_TEAMS, {" 2 /  2 : +0", " 2 /  2 : -4"}},
	};
	// Team 1 leads with 9 to 5, so a player on team 2 ranks second at 5 - 9 = -4. The players' own
	// kills are 0 in the team cases, so they cannot account for that figure.
	zoxPlayer::TeamScores()[1] = 9;
	zoxPlayer::TeamScores()[2] = 5;
	for (const auto& c : cases) {
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_bPresent = false;
		}
		Join(c.players);
		zoxMorvaneHudScoreRankStatus rank(game.GetPlayer(c.own), c.type, zoxMorvaneHudScoreRankStatus::LABEL_AT_X, 32.0f,
			32.0f, 48.0f, 32.0f, 240.0f);
		rank.Update();
		const std::string text = rank.m_text.c_str();
		EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), text), c.texts.end()) << c.what << ": " << text;
	}
}

// The widgets listen to the style event themselves; nothing here tells them to move except the
// delegate. Their last two arguments are the second place, and the recorded y shows which place is
// in use.
TEST_F(MultiplayerHud, ScoreLinesMoveInStylesThreeAndFourUnlessTheyHaveNoSecondPlace) {
	Join({{0, "a", 1, 0}});
	zoxMorvaneHudScoreRankStatus rank(player, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS,
		zoxMorvaneHudScoreRankStatus::LABEL_AFTER_LABEL, 32.0f, 32.0f, 48.0f, 32.0f, 240.0f);
	zoxMorvaneHudTeamScoreStatus teams(player, zoxMorvaneHudTeamScoreStatus::NAME_FIRST, 32.0f, 48.0f, 48.0f, 32.0f, 256.0f);
	// A second place of -1 means there is none, so this widget must stay at y 48 in every style.
	zoxMorvaneHudTeamScoreStatus fixed(player, zoxMorvaneHudTeamScoreStatus::NAME_FIRST, 32.0f, 48.0f, 48.0f, -1.0f, -1.0f);
	const struct {
		int32_t style;
		float rankY, teamsY;
	} styles[] = {{3, 240.0f, 256.0f}, {0, 32.0f, 48.0f}, {4, 240.0f, 256.0f}, {2, 32.0f, 48.0f}, {35, 240.0f, 256.0f}};
	// The styles alternate between moving and returning, so each row has to change the position.
	// 35 moves the lines just as 3 and 4 do.
	for (const auto& s : styles) {
		int32_t style = s.style;
		zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
		EXPECT_EQ(rank.m_y, s.rankY) << "style " << s.style;
		EXPECT_EQ(teams.m_y, s.teamsY) << "style " << s.style;
		EXPECT_EQ(fixed.m_y, 48.0f) << "style " << s.style;
	}
	rank.Update();
	rank.Draw();
	ASSERT_EQ(canvas.Of("text").size(), 1u);
	// The label starts at 32 and is given 48 units, and the value follows 4 further on, at 84.
	EXPECT_EQ(canvas.Of("text")[0].x, 32.0f + 48.0f + 4.0f) << "after the label";
	EXPECT_EQ(canvas.Of("text")[0].colour, zoxColor::green);
	{
		// Lives only to the end of this block. Had it stayed on the event, the next Exec would
		// call a widget that no longer exists.
		zoxMorvaneHudScoreRankStatus gone(player, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS,
			zoxMorvaneHudScoreRankStatus::LABEL_AT_X, 1.0f, 1.0f, 1.0f, 2.0f, 2.0f);
	}
	int32_t style = 3;
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
	EXPECT_EQ(rank.m_y, 240.0f) << "a destroyed widget left the event";
}

TEST_F(MultiplayerHud, TeamLinesAreEightApartWithTheOwnTeamMarked) {
	mode->teams = true;
	zoxPlayer::TeamScores()[0] = 3;
	zoxPlayer::TeamScores()[2] = 11;
	Join({{0, "me", 0, 2}, {1, "foe", 0, 0}});
	// The second column starts at 32 + 48 + 4 = 84. NAME_FIRST and SCORE_FIRST swap the two
	// columns, and BOTH_AT_ZERO puts both texts at x 0.
	const struct {
		zoxMorvaneHudTeamScoreStatus::labelPosition_e position;
		float nameX, scoreX;
	} positions[] = {
		{zoxMorvaneHudTeamScoreStatus::NAME_FIRST, 32.0f, 84.0f},
		{zoxMorvaneHudTeamScoreStatus::SCORE_FIRST, 84.0f, 32.0f},
		{zoxMorvaneHudTeamScoreStatus::BOTH_AT_ZERO, 0.0f, 0.0f},
	};
	for (const auto& p : positions) {
		canvas.steps.clear();
		zoxMorvaneHudTeamScoreStatus lines(player, p.position, 32.0f, 48.0f, 48.0f, 32.0f, 256.0f);
		lines.Draw();
		const auto texts = canvas.Of("text");
		// Two teams with players give two lines of a name and a score each; teams 1 and 3 have
		// nobody and get no line.
		ASSERT_EQ(texts.size(), 4u);
		EXPECT_EQ(texts[0].text, "$LT_MENU_NEW_Team1");
		EXPECT_EQ(texts[0].colour, zoxMorvaneGame::GetTeamColor(0));
		// Scores are filled up to two places, so 3 lines up under 11.
		EXPECT_EQ(texts[1].text, " 3");
		EXPECT_EQ(texts[1].colour, zoxColor::red);
		EXPECT_EQ(texts[2].text, "> $LT_MENU_NEW_Team3") << "the player's own team";
		EXPECT_EQ(texts[3].text, "11");
		EXPECT_EQ(texts[0].y, 48.0f);
		EXPECT_EQ(texts[2].y, 56.0f);
		EXPECT_EQ(texts[0].x, p.nameX);
		EXPECT_EQ(texts[1].x, p.scoreX);
	}
}


// Objective marker ---------------------------------------------------------------

// The player's view from the origin along +y over a 640 x 480 window; the
// flag games' carrier bit; a bracket picture 32 units square.
class ObjectiveMarker : public MultiplayerHud {
protected:
	static constexpr uint32_t CARRIES = 0x80000;
	const zoxColor MARK{255, 0, 255, 255};

	// Extends the base match with what a marker needs to find and project its target: a screen
	// size, the bracket picture under the name it is looked up by, a main view for the player, and
	// a second player with a bike in front of that view. The base comes first because it supplies
	// the player used here.
	void SetUp() override {
		MultiplayerHud::SetUp();
		app.app.m_iWidth = 640;
		app.app.m_iHeight = 480;
		// The player's view is this screen whole, whatever an earlier test's
		// screen made it: the marks are placed in it.
		player->UpdateViewport();
		target = new zoxTextureRenderResource();
		target->SetLayout(32, 32, 32, 32, RPF_RGBA8);
		target->SetName("GFX/HUD_TARGET.PNG");
		zoxRender::cTextureManager->RegisterTexture("GFX/HUD_TARGET.PNG", target.Get());
		// The command list is shared by the process and may already have been set up by an earlier
		// test.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		// Two different numbers, so that the marker can tell the flag's pickups from others.
		flagInfo.number = 21;
		otherInfo.number = 22;
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
		// Ties the view to the player; the marker draws from the view of the player it belongs to.
		view->viewerPlayer = player->m_playerID;
		view->renderView.m_vOrigin = zoxVec3(0.0f, 0.0f, 0.0f);
		// Looks along +y with +z up, so positive y lies in front and negative y behind in the
		// tests below.
		view->renderView.m_qRotation = zoxVec3(0.0f, 1.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
		view->renderView.SetWidthHeight(320.0f, 240.0f);
		// Origin, rotation and size have to be in place by now, as the matrices and clip planes
		// are made from them.
		view->renderView.SetupMatrices();
		view->renderView.MakeClipPlanes();
		other = game.GetPlayer(5);
		otherBike = new zoxPuppet();
		// Straight ahead, so that this player's bike can be marked as soon as it carries; the
		// carrier test later moves it behind the viewer.
		otherBike->m_vOrigin = zoxVec3(0.0f, 500.0f, 0.0f);
		other->m_pActor = otherBike.Get();
	}
	void TearDown() override {
		ClearPickups();
		other->m_pActor = nullptr;
		otherBike = nullptr;
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		zoxMorvaneGame::GetLevel().Release();
		zoxRender::cTextureManager->UnregisterTexture("GFX/HUD_TARGET.PNG");
		// Never on a device, the picture is not released by its last reference.
		zoxTextureRenderResource* picture = target.Get();
		// The fixture's reference is dropped before the delete, so the smart pointer never refers
		// to a destroyed picture.
		target = nullptr;
		delete picture;
		MultiplayerHud::TearDown();
	}
	void ClearPickups() {
		for (zoxRefCountPtr<zoxMorvanePickup>& pickup : pickups) {
			// The raw pointer is taken before the reference is dropped, because the object must
			// still be unlinked and removed from the game. The code relies on it living until
			// RemoveGameObject.
			zoxMorvanePickup* object = pickup.Get();
			pickup = nullptr;
			object->m_link.Remove();
			game.RemoveGameObject(object);
		}
		pickups.clear();
	}
	// Places a pickup and keeps a reference to it in the fixture until ClearPickups; the returned
	// pointer is borrowed. The definition is stored by address, so it must outlive the pickup, as
	// the fixture's two members do.
	zoxMorvanePickup* Lay(pickupInfo_s& info, const zoxVec3& at) {
		zoxMorvanePickup* pickup = new zoxMorvanePickup();
		pickup->m_pPickupInfo = &info;
		pickup->m_vOrigin = at;
		pickups.emplace_back(pickup);
		return pickup;
	}
	zoxMorvaneHudObjectiveMarker Marker(bool showGoal) {
		// Built without a definition, which is then filled in directly; a marker made here looks
		// for flagInfo alone.
		zoxMorvaneHudObjectiveMarker marker(player, nullptr, showGoal, CARRIES, MARK);
		marker.m_pPickupInfo = &flagInfo;
		return marker;
	}

	zoxTexturePtr target;
	pickupInfo_s flagInfo;
	pickupInfo_s otherInfo;
	std::vector<zoxRefCountPtr<zoxMorvanePickup>> pickups;
	zoxPlayer* other = nullptr;
	zoxRefCountPtr<zoxPuppet> otherBike;
	zoxMorvaneLevel level;
};

TEST_F(ObjectiveMarker, ALooseFlagInFrontIsBracketedAndOneBehindIsNot) {
	const struct {
		const char* what;
		// The first row puts a pickup of the other kind nearer and earlier, which must be passed
		// over. The second shows that the search stops at the first flag: as that one is behind
		// the viewer, the one in front is not marked in its stead.
		std::vector<std::pair<int, zoxVec3>> laid;  // 0 the flag's definition, 1 another
		bool marked;
		zoxVec3 at;
	} cases[] = {
		{"in front", {{1, zoxVec3(0, 300, 0)}, {0, zoxVec3(0, 400, 0)}}, true, zoxVec3(0, 400, 0)},
		{"behind, a second in front", {{0, zoxVec3(0, -400, 0)}, {0, zoxVec3(0, 400, 0)}}, false, {}},
		{"none", {{1, zoxVec3(0, 400, 0)}}, false, {}},
	};
	for (const auto& c : cases) {
		ClearPickups();
		for (const auto& [kind, at] : c.laid) {
			Lay(kind == 0 ? flagInfo : otherInfo, at);
		}
		canvas.steps.clear();
		zoxMorvaneHudObjectiveMarker marker = Marker(true);
		marker.Draw();
		const auto brackets = canvas.Of("brackets");
		ASSERT_EQ(brackets.size(), c.marked ? 1u : 0u) << c.what;
		if (c.marked) {
			// Half of 640 by 480. The target lies on the line of sight, so its distance does not
			// affect where it lands.
			EXPECT_NEAR(brackets[0].x, 320.0f, 0.01f) << c.what << ": straight ahead, the viewport's middle";
			EXPECT_NEAR(brackets[0].y, 240.0f, 0.01f) << c.what;
			EXPECT_EQ(brackets[0].w, 75.0f) << c.what << ": the pickup's radius apart";
			EXPECT_EQ(brackets[0].colour, MARK) << c.what;
			EXPECT_EQ(brackets[0].resource, target.Get()) << c.what;
		}
	}
}

TEST_F(ObjectiveMarker, ACarrierIsMarkedUnlessCloakedAndTheOwnCarryMarksTheGoal) {
	ScopedGameLevel installed(level);
	level.m_goals.goals.Init(1);
	// The goal's team matches the player's team set below; the marker picks the goal of the
	// carrier's own team.
	level.m_goals.goals[0].team = 2;
	level.m_goals.goals[0].origin = zoxVec3(0.0f, 800.0f, 0.0f);
	// A loose flag lies in view during every case, so the rows without marks also prove that a
	// carrier suppresses the search for pickups.
	Lay(flagInfo, zoxVec3(0, 400, 0));
	player->m_team = 2;
	const struct {
		const char* what;
		uint32_t mine, others;
		bool showGoal;
		size_t marks;
		float spread;
		zoxColor colour;
	} cases[] = {
		{"another player carries", 0, CARRIES, true, 1, 75.0f, MARK},
		{"a cloaked carrier, and no pickup instead", 0, CARRIES | zoxPuppet::OBJFLAG_STEALTH, true, 0, 0.0f, {}},
		{"the player carries: his goal", CARRIES, 0, true, 1, 37.5f, zoxMorvaneGame::GetTeamColor(2)},
		{"the player carries, no goal asked for", CARRIES, 0, false, 0, 0.0f, {}},
		{"both carry: only the lower number counts", CARRIES, CARRIES, false, 0, 0.0f, {}},
	};
	for (const auto& c : cases) {
		bike->m_dwShipFlags = c.mine;
		otherBike->m_dwShipFlags = c.others;
		canvas.steps.clear();
		zoxMorvaneHudObjectiveMarker marker = Marker(c.showGoal);
		marker.Draw();
		const auto brackets = canvas.Of("brackets");
		ASSERT_EQ(brackets.size(), c.marks) << c.what;
		if (c.marks) {
			EXPECT_EQ(brackets[0].w, c.spread) << c.what;
			EXPECT_EQ(brackets[0].colour, c.colour) << c.what;
		}
	}
	otherBike->m_dwShipFlags = CARRIES;
	otherBike->m_vOrigin = zoxVec3(0.0f, -500.0f, 0.0f);
	bike->m_dwShipFlags = 0;
	canvas.steps.clear();
	Marker(true).Draw();
	EXPECT_TRUE(canvas.Of("brackets").empty()) << "a carrier behind the viewer";
	level.m_goals.Clear();
}

TEST_F(ObjectiveMarker, NothingWithoutABikeAViewOrWhenDisabled) {
	Lay(flagInfo, zoxVec3(0, 400, 0));
	zoxMorvaneHudObjectiveMarker marker = Marker(true);
	marker.m_bDisabled = true;
	marker.Draw();
	marker.m_bDisabled = false;
	bike->m_bInPlay = false;
	marker.Draw();
	bike->m_bInPlay = true;
	SceneSession().subViews.DestroyHead(0);
	SceneSession().subViews.DestroyHead(1);
	marker.Draw();
	EXPECT_TRUE(canvas.Of("brackets").empty());
}

}
