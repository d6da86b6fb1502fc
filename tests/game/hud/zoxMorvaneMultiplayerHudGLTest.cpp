// The scoreboard on the real OpenGL device (under Xvfb; skipped without a
// display) with the font the pack carries: the single list shows the rule
// set in gold and the player's own row in green; in a team game the teams
// stand in two columns centred at 160 and 480, each headed in its colour.
// With ZOX_TEST_SHOTS set the pictures are kept as "scoreboard-list.png"
// and "scoreboard-teams.png".
#include "support/FileEnvironment.h"
#include "support/ScopedSetting.h"
#include "game/framework/zoxGameMode.h"
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHud.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxTranslationLocal.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>


// A rule set with or without teams.
class ScoreboardGLMode : public zoxGameMode {
	ZOX_DECLARE_CLASS(ScoreboardGLMode)

public:
	bool TeamGame() override { return teams; }
	bool teams = false;
};
ZOX_IMPLEMENT_CLASS(ScoreboardGLMode, zoxGameMode)

namespace {

::testing::Environment* const s_multiplayerHudGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<640, 480>));

constexpr int MULTIPLAYER_HUD_GL_HEIGHT = 480;
// The file the pack's "fonts/FreeUniversal-Regular.ttf" is made from (data/CMakeLists.txt).
constexpr const char* PACKED_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct hudArea_s {
	int left, top, right, bottom;
};

// How many pixels of the area are mostly the channel (red 0, green 1, blue 2) or gold (3).
int Count(const hudArea_s& area, int channel) {
	int count = 0;
	for (int y = std::max(area.top, 0); y <= std::min(area.bottom, MULTIPLAYER_HUD_GL_HEIGHT - 1); ++y) {
		for (int x = std::max(area.left, 0); x <= std::min(area.right, 639); ++x) {
			const rgba_t p = ReadPixelTopDown(x, y, MULTIPLAYER_HUD_GL_HEIGHT);
			const bool gold = p[0] > 120 && p[1] > 100 && p[2] < 60;
			const bool dominant = channel < 3 && p[channel] > 120 && p[(channel + 1) % 3] + 40 < p[channel] &&
				p[(channel + 2) % 3] + 40 < p[channel];
			count += (channel == 3 ? gold : dominant) ? 1 : 0;
		}
	}
	return count;
}

class ScoreboardGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		InstallFont(PACKED_FONT, "FreeUniversal-Regular.ttf");
		// The game's own English texts.
		std::filesystem::create_directories(RendererGLEnvironment::base / "localization");
		std::filesystem::copy_file(std::filesystem::path(ZOX_DATA_DIR) / "localization" / "loc_english.txt",
			RendererGLEnvironment::base / "localization" / "loc_english.txt",
			std::filesystem::copy_options::overwrite_existing);
		translation().Clear();
		translation().ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
		ResetRendererGLState();
		mode = new ScoreboardGLMode();
		game.m_pGameModeObject.Reset(mode);
		game.m_gameMode = 5;
		player = game.GetClientPlayer(0);
		// The view is this window whole, whatever screen an earlier test
		// sized it for.
		player->UpdateViewport();
		bike = new zoxPuppet();
		bike->m_bAlive = true;
		player->m_pActor = bike.Get();
		const struct {
			int32_t id;
			const char* name;
			int32_t kills;
			int32_t team;
		} joined[] = {{player->m_playerID, "Morvan", 9, 1}, {3, "Kestrel", 14, 0}, {4, "Brann", 4, 0}, {6, "Ilsa", 6, 1},
			{7, "Warden", 1, 0}};
		for (const auto& j : joined) {
			zoxPlayer* p = game.GetPlayer(j.id);
			p->m_bPresent = true;
			p->m_name = j.name;
			p->m_kills = j.kills;
			p->m_team = j.team;
		}
		zoxPlayer::TeamScores()[0] = 19;
		zoxPlayer::TeamScores()[1] = 15;
		zoxGame::cHud->Init();
		board = new zoxMorvaneHudScoreboard(player);
		zoxHud::AddWidget(0, zoxHudWidgetPtr(board));
	}
	void TearDown() override {
		if (IsSkipped()) {
			return;
		}
		zoxGame::cHud->Reset();
		translation().Clear();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxPlayer* p = game.GetPlayer(id);
			p->m_bPresent = false;
			p->m_kills = 0;
			p->m_team = -1;
			p->m_name = zoxPlayer::DEFAULT_NAME;
		}
		zoxPlayer::TeamScores()[0] = 0;
		zoxPlayer::TeamScores()[1] = 0;
		player->m_pActor = nullptr;
		bike = nullptr;
		game.m_gameMode = 0;
		game.NewGameModeObject();
	}
	void Show() {
		board->Update();
		board->m_opacity = 1.0f;
		board->m_alpha = 255;
		board->Update();
		board->m_opacity = 1.0f;
		ClearToBlack();
		zoxGame::cHud->Display();
	}
	// The top of the table for that many rows (the extra rows included).
	float Top(int rows) const { return (480.0f - static_cast<float>(rows) * board->m_rowHeight) / 2.0f; }

	static zoxTranslationLocal& translation() { return *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation); }

	ScopedSetting language{"g_language", "0"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScoreboardGLMode* mode = nullptr;
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
	zoxMorvaneHudScoreboard* board = nullptr;
};

TEST_F(ScoreboardGL, OneListHeadedInGoldWithTheOwnRowGreen) {
	ASSERT_GT(board->m_rowHeight, 4.0f) << "the packed font measures its rows";
	mode->teams = false;
	Show();
	SaveTestShot("scoreboard-list", true);
	const float rh = board->m_rowHeight;
	// Five players: five rows and five more.
	const float top = Top(10);
	const int header = static_cast<int>(top + rh / 2.0f);
	EXPECT_GT(Count({200, header - 2, 440, header + static_cast<int>(rh) + 2}, 3), 20) << "the rule set in gold";
	// Rows by kills: Kestrel 14, Morvan 9 (own, green), ...
	const int second = static_cast<int>(top + 3.0f * rh + 2.0f * rh);
	EXPECT_GT(Count({93, second - 2, 200, second + static_cast<int>(rh) + 2}, 1), 20) << "the own row";
	const int first = static_cast<int>(top + 3.0f * rh + rh);
	EXPECT_EQ(Count({93, first + 1, 200, first + static_cast<int>(rh) - 1}, 1), 0) << "another player's row is white";
	EXPECT_EQ(Count({0, 0, 639, static_cast<int>(top) - 4}, 3), 0) << "nothing above the table";
}

TEST_F(ScoreboardGL, TwoTeamsStandInColumnsAroundOneAndThreeQuarters) {
	mode->teams = true;
	Show();
	SaveTestShot("scoreboard-teams", true);
	const float rh = board->m_rowHeight;
	// Three players on team 0: four rows at least, six more.
	const float top = Top(10);
	const int head = static_cast<int>(top + 3.0f * rh);
	const int line = head + static_cast<int>(rh);
	// The team lines: 160 wide from centre - 80, two units high, in the team colours.
	EXPECT_GT(Count({80, line - 1, 239, line + 2}, 0), 200) << "team 0's line in red under the left column";
	EXPECT_GT(Count({400, line - 1, 559, line + 2}, 1), 200) << "team 1's line in green under the right column";
	EXPECT_EQ(Count({250, line - 1, 390, line + 2}, 0) + Count({250, line - 1, 390, line + 2}, 1), 0)
		<< "nothing between the columns";
	EXPECT_GT(Count({90, head - 2, 230, head + static_cast<int>(rh) + 2}, 0), 10) << "the red team's name";
	EXPECT_GT(Count({410, head - 2, 550, head + static_cast<int>(rh) + 2}, 1), 10) << "the green team's name";
}

}
