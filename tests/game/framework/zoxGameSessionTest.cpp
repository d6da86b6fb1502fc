// The session record: each game instance owns its play state, so a second
// instance (a prediction or replay copy, another split-screen set) sees none
// of what the installed one does, and the reverse.
#include "core/zoxCommand.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "platform/zoxPlatformInput.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class GameSessionTest : public ::testing::Test {
protected:
	void TearDown() override { ResetInstalled(); }

	// Back to how the other tests of the program find the instance.
	void ResetInstalled() {
		gameSession_s& session = installed.Session();
		session.commands[0] = zoxPlayerCmd();
		session.pendingLevel = zoxStr();
		session.freezeObjects = false;
		session.teamScores[2] = 0;
		installed.SetPendingGameState(GAMESTATE_NONE);
	}

	zoxGameInstance& installed = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Heap: the sixteen players make the instance large.
	std::unique_ptr<zoxGameInstance> second = std::make_unique<zoxGameInstance>();
};

TEST_F(GameSessionTest, TwoInstancesShareNoPlayState) {
	struct case_s {
		const char* what;
		// Changes play state the way the game does.
		void (*change)(zoxGameInstance& installed, zoxGameInstance& second);
		// Whether an instance shows that change.
		bool (*shows)(zoxGameInstance& game);
		bool installedShows;
		bool secondShows;
	};
	const case_s cases[] = {
		{"mouse motion the second instance dispatched is its client's command only",
			[](zoxGameInstance&, zoxGameInstance& second) {
				inputEvent_s event = {inputEvent_s::MOUSE_MOTION, 5, -7, 0, 0, -1};
				second.ProcessInput(&event);
			},
			[](zoxGameInstance& game) { return game.Session().commands[0].m_mouseX == 5; }, false, true},
		{"a level started in the installed instance is pending there only",
			[](zoxGameInstance&, zoxGameInstance&) { zoxMorvaneGame::StartSinglePlayerLevel("alpha"); },
			[](zoxGameInstance& game) { return game.Session().pendingLevel == "levels/alpha/alpha"; }, true, false},
		{"freezeobjects freezes the installed instance only",
			[](zoxGameInstance&, zoxGameInstance&) { zox::cCommands->Execute("freezeobjects"); },
			[](zoxGameInstance& game) { return game.GameFrozen(); }, true, false},
		{"a team's points scored in the installed instance count there only",
			[](zoxGameInstance&, zoxGameInstance&) { zoxPlayer::IncTeamScores(2, 3); },
			[](zoxGameInstance& game) { return game.Session().teamScores[2] == 3; }, true, false},
	};
	for (const case_s& c : cases) {
		std::unique_ptr<zoxGameInstance> fresh = std::make_unique<zoxGameInstance>();
		second.swap(fresh);
		ResetInstalled();
		c.change(installed, *second);
		EXPECT_EQ(c.shows(installed), c.installedShows) << c.what << ": the installed instance";
		EXPECT_EQ(c.shows(*second), c.secondShows) << c.what << ": the second instance";
	}
}

TEST_F(GameSessionTest, EachInstanceCountsItsOwnObjectIds) {
	const int32_t installedBefore = installed.Session().lastObjectId;
	second->Session().lastObjectId = 40;
	const int32_t id = zoxGameObject::NextId();
	EXPECT_EQ(id, installedBefore + 1) << "the installed instance's counter goes on";
	EXPECT_EQ(second->Session().lastObjectId, 40) << "the second instance's counter is untouched";
}

}
