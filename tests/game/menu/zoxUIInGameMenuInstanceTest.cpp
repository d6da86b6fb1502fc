// The pause menu's mission briefing over the recording driver: the loaded
// level's name and its whole briefing, wrapped to the screen's width.
#include "CampaignMenusFixture.h"

#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/menu/zoxUIInGameMenuInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kBriefing = "The shaft runs deep under the ridge. Fly down past the sentries, clear the pump "
								  "rooms one by one and find the way out before the water rises over the lower "
								  "galleries and the lifts stop for good.";

class MissionBriefingTest : public CampaignMenusTest {
protected:
	void SetUp() override {
		CampaignMenusTest::SetUp();
		// A level of its own: the mission texts stay read for the whole run.
		Load("SP_Level 0 { filename briefingdeep bUnlocked 1 }\n", "",
			{{"levels/briefingdeep/briefingdeep.mis", std::string("Deep Briefing\r\n") + kBriefing}});
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		zoxMorvaneGame::CurrentLevel()->m_levelName = "briefingdeep";
	}
	void TearDown() override {
		Close();
		zoxMorvaneGame::GetLevel().Reset();
		CampaignMenusTest::TearDown();
	}

	static std::vector<std::string> Words(const std::string& text) {
		std::istringstream in(text);
		std::vector<std::string> words;
		for (std::string word; in >> word;) {
			words.push_back(word);
		}
		return words;
	}
};

}

TEST_F(MissionBriefingTest, ShowsTheWholeBriefingWrappedIntoLinesOfSeveralWords) {
	Open("zoxUIMissionInstance");
	EXPECT_EQ(Count("Deep Briefing"), 1) << "the level's name";
	const std::vector<std::string> labels = Labels();
	const auto body = std::find_if(
		labels.begin(), labels.end(), [](const std::string& text) { return text.rfind("The shaft", 0) == 0; });
	ASSERT_NE(body, labels.end()) << "no briefing among " << ::testing::PrintToString(labels);
	EXPECT_EQ(Words(*body), Words(kBriefing)) << "every word of the briefing, in order";
	std::istringstream in(*body);
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	ASSERT_GT(lines.size(), 1u) << "the briefing is wrapped to the screen";
	// Only the last line may be left with a single word.
	for (size_t i = 0; i + 1 < lines.size(); ++i) {
		EXPECT_GT(Words(lines[i]).size(), 1u) << "line " << i << " holds one word: \"" << lines[i] << "\"";
	}
}
