// The split-screen join screen over the toolkit's recording driver, opened
// through the menu stack: its eight player rows, and the same eight again
// when the screen comes back from the one it opens; a keyboard player
// joining with the space bar.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManagerLocal.h"
#include "game/menu/zoxUISplitscreenSelectInstance.h"
#include "support/VeraFont.h"
#include "ui/toolkit/keysym.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Where the join screen's entry leads, standing in for the multiplayer screen.
class SplitscreenNextScreen : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(SplitscreenNextScreen)

public:
	void CreateWindow() override {
		AG_WindowSetGeometryRect(m_pWindow, AG_Rect{0, 0, 640, 480}, 0);
		AG_WindowShow(m_pWindow);
	}
};
ZOX_IMPLEMENT_CLASS(SplitscreenNextScreen, zoxUIMenuInstance)

// The label texts of the hot boxes under a widget, in order.
void CollectRows(ag_object* object, std::vector<std::string>& rows) {
	for (ag_object* child = object->firstChild; child != nullptr; child = child->next) {
		if (AG_OfClass(child, "AG_ZoxHotBox") && child->firstChild != nullptr &&
			AG_OfClass(child->firstChild, "AG_ZoxLabel")) {
			rows.emplace_back(reinterpret_cast<ag_zox_label*>(child->firstChild)->text.c_str());
		} else {
			CollectRows(child, rows);
		}
	}
}

class zoxUISplitscreenSelectTest
	: public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxMenuBoxClass, &agZoxImageClass,
		  &agZoxScrollBoxClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		m_previous = zoxGame::cMenuManager;
		zoxGame::cMenuManager = &menus;
		m_previousPlayers = Players()->GetString().c_str();
	}
	void TearDown() override {
		menus.Clear();
		Advance();
		zoxGame::cMenuManager = m_previous;
		// The players who joined here are not the next test's local players.
		Players()->Set(m_previousPlayers.c_str());
		WidgetClassesTest::TearDown();
	}
	static zoxCvar* Players() { return zox::cCvars->Get("g_desiredlocalplayers"); }
	void Settle() {
		Advance();
		Advance();
	}

	zoxUIMenuManagerLocal menus;
	zoxUIMenuManager* m_previous = nullptr;
	std::string m_previousPlayers;
};

TEST_F(zoxUISplitscreenSelectTest, EightPlayerRowsAndAgainEightAfterComingBack) {
	const std::string join = zoxUISplitscreenSelectInstance::JOIN_TEXT;
	const std::vector<std::string> expected = {"Player 1", join, join, join, join, join, join, join};
	menus.PushMenu("zoxUISplitscreenSelectInstance");
	Settle();
	for (const char* when : {"first opened", "back from the next screen"}) {
		SCOPED_TRACE(when);
		ASSERT_STREQ(menus.OpenMenuClass(), "zoxUISplitscreenSelectInstance");
		auto* screen = static_cast<zoxUISplitscreenSelectInstance*>(menus.GetActiveMenu());
		std::vector<std::string> rows;
		CollectRows(&screen->m_pWindow->wid.obj, rows);
		// The entry going on is a hot box too, after the eight.
		ASSERT_EQ(rows.size(), expected.size() + 1);
		EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 8), expected);
		ASSERT_EQ(screen->Slots().Length(), 8u);
		for (uint32_t slot = 0; slot < 8; ++slot) {
			EXPECT_EQ(screen->Slots()[slot].joined, slot == 0) << slot;
			EXPECT_EQ(std::string(screen->Slots()[slot].text.c_str()), expected[slot]);
		}
		menus.PushMenu("SplitscreenNextScreen");
		Settle();
		menus.PopMenu();
		Settle();
	}
}

// A keyboard player takes the first free row, once; the rows start afresh
// when the screen is made again.
TEST_F(zoxUISplitscreenSelectTest, TheSpaceBarJoinsOneKeyboardPlayer) {
	menus.PushMenu("zoxUISplitscreenSelectInstance");
	Settle();
	auto* screen = static_cast<zoxUISplitscreenSelectInstance*>(menus.GetActiveMenu());
	ASSERT_NE(screen, nullptr);
	EXPECT_TRUE(screen->OnKeyDown(AG_KEY_SPACE, 0));
	EXPECT_TRUE(screen->OnKeyDown(AG_KEY_SPACE, 0)) << "a second press is taken, and adds nobody";
	EXPECT_FALSE(screen->OnKeyDown('x', 0)) << "other keys go on to the screen's navigation";
	std::vector<std::string> rows;
	CollectRows(&screen->m_pWindow->wid.obj, rows);
	ASSERT_GE(rows.size(), 3u);
	EXPECT_EQ(rows[1], "Player 2 (keyboard)");
	EXPECT_EQ(rows[2], zoxUISplitscreenSelectInstance::JOIN_TEXT);
	int32_t joined = 0;
	for (uint32_t slot = 0; slot < screen->Slots().Length(); ++slot) {
		joined += screen->Slots()[slot].joined ? 1 : 0;
	}
	EXPECT_EQ(joined, 2);

	menus.PushMenu("SplitscreenNextScreen");
	Settle();
	menus.PopMenu();
	Settle();
	screen = static_cast<zoxUISplitscreenSelectInstance*>(menus.GetActiveMenu());
	ASSERT_NE(screen, nullptr);
	EXPECT_FALSE(screen->Slots()[1].joined);
	EXPECT_TRUE(screen->OnKeyDown(AG_KEY_SPACE, 0));
	EXPECT_TRUE(screen->Slots()[1].joined) << "the keyboard may join again on the made-again screen";
}

}
