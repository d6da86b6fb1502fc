// Every menu screen class, built as the menu stack builds it over the
// recording driver, in windows from 640 x 480 up in 4:3, 16:9 and 16:10:
// each entry a player can move to, and each text the screen shows, lies
// inside the window. A scroll list's rows count by the list itself, which
// brings the row under the cursor into its view.
#include "CampaignMenusFixture.h"

#include "core/zoxObject.h"
#include "core/zoxRTTI.h"
#include "game/framework/zoxGameSession.h"
#include "game/menu/zoxUIMenuManager.h"
#include "support/FakeNetwork.h"
#include "ui/toolkit/variable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct windowSize_s {
	int width;
	int height;
};

const windowSize_s kWindows[] = {{640, 480}, {800, 600}, {1280, 720}, {1280, 800}, {1920, 1080}};

class MenuScreensFitTest : public CampaignMenusTest {
protected:
	void SetUp() override {
		CampaignMenusTest::SetUp();
		Load("MP_Level 200 { filename fitalpha }\nSP_Level 1 { filename fitbeta }\n", "",
			{{"levels/fitalpha/fitalpha.mis", "Alpha Yard\r\nA yard."},
				{"levels/fitbeta/fitbeta.mis", "Beta Shaft\r\nA shaft."}});
		// As a host sees it: the lobby then offers its own entries too.
		network.net.server = true;
	}
	void Resize(const windowSize_s& size) {
		app.app.m_iWidth = size.width;
		app.app.m_iHeight = size.height;
		drv->w = static_cast<unsigned>(size.width);
		drv->h = static_cast<unsigned>(size.height);
		agtest::Recorder().displayW = static_cast<unsigned>(size.width);
		agtest::Recorder().displayH = static_cast<unsigned>(size.height);
	}

	// What a player must be able to see: its name, whether the layout gave
	// it a place at all (shown and not squashed below the height it asked
	// for), its rectangle and the panel that clips it. A row of a scroll
	// list counts by the list.
	struct shown_s {
		std::string what;
		bool placed;
		AG_Rect2 rect;
		AG_Rect2 panel;
	};
	static void Collect(ag_object* object, ag_widget* scroll, const AG_Rect2& panel, std::vector<shown_s>& out) {
		for (ag_object* child = object->firstChild; child != nullptr; child = child->next) {
			ag_widget* widget = reinterpret_cast<ag_widget*>(child);
			if ((widget->flags & AG_WIDGET_HIDE) != 0) {
				continue;
			}
			ag_widget* within = child->cls == &agZoxScrollBoxClass && scroll == nullptr ? widget : scroll;
			const AG_Rect2& clip = child->cls == &agZoxMenuBoxClass ? widget->rView : panel;
			const bool entry = AG_Defined(child, "zoxUIMenuRowAt");
			const bool text = child->cls == &agZoxLabelClass &&
				!reinterpret_cast<const ag_zox_label*>(child)->text.IsEmpty();
			if (entry || text) {
				ag_widget* seen = within != nullptr ? within : widget;
				// A list may be shorter than its rows, never than one of them.
				ag_size_req asked{};
				AG_WidgetSizeReq(widget, &asked);
				const bool placed = (seen->flags & AG_WIDGET_VISIBLE) != 0 && (seen->flags & AG_WIDGET_UNDERSIZE) == 0 &&
					seen->rView.h >= asked.h;
				std::string what = entry ? "entry " + std::to_string(AG_GetInt(child, "zoxUIMenuColAt") - 1) + ", " +
						std::to_string(AG_GetInt(child, "zoxUIMenuRowAt") - 1)
										 : std::string("text \"") + reinterpret_cast<const ag_zox_label*>(child)->text.c_str() + "\"";
				out.push_back({what + " (asks " + std::to_string(asked.w) + " x " + std::to_string(asked.h) + ")", placed,
					seen->rView, clip});
			}
			Collect(child, within, clip, out);
		}
	}

	ScopedFakeNetwork network;
};

bool Inside(const AG_Rect2& r, const AG_Rect2& bound) {
	return r.x1 >= bound.x1 && r.y1 >= bound.y1 && r.x1 + r.w <= bound.x1 + bound.w && r.y1 + r.h <= bound.y1 + bound.h;
}

// The game's screen classes: not the plain screen, nor the save and load
// screens' base, which show nothing of their own, nor the stand-ins other
// tests of this program register.
std::vector<std::string> ScreenClasses() {
	const std::string kBases[] = {"zoxUIMenuInstance", "zoxUISlotMenuInstance"};
	std::vector<std::string> names;
	for (const zoxRTTI* record = zoxObject::root; record != nullptr; record = record->NextRegistered()) {
		const std::string name = record->ClassName();
		if (zoxUIMenuManager::IsScreenClass(name.c_str()) && name.rfind("zox", 0) == 0 &&
			std::find(std::begin(kBases), std::end(kBases), name) == std::end(kBases)) {
			names.push_back(name);
		}
	}
	return names;
}

// A screen's title is its first text, and every screen's looks alike:
// large, centred, yellow and shadowed (there were four styles).
TEST_F(MenuScreensFitTest, EveryScreensTitleHasTheOneTitleStyle) {
	const char* const kTitled[] = {"zoxMPItemMenuInstance", "zoxUICheatsMenuInstance",
		"zoxUIOptionEnterCheatMenuInstance", "zoxUIUnlockablesInstance", "zoxUIGalleryInstance",
		"zoxUIInGameMenuInstance", "zoxUILevelSelectInstance", "zoxUIIntermissionInstance", "zoxUITeamInstance",
		"zoxUIPlayerContextInstance", "zoxUILobbyInstance", "zoxUILobbyOptionsMenuInstance",
		"zoxUIMPLevelSelectInstance", "zoxUIMultiplayerInstance", "zoxUIJoinAddressInstance",
		"zoxUIPublicLobbyTypeInstance", "zoxUIPublicLobbyInstance", "zoxUIOptionBikeComputerDlg",
		"zoxUILanguageMenuInstance", "zoxUIChangeLogMenuInstance", "zoxUISaveMenuInstance", "zoxUILoadMenuInstance",
		"zoxUISplitscreenSelectInstance"};
	const zoxLabelFont_t titleFont = zoxUIMenuInstance::GetFont(zoxUIMenuInstance::TITLE_SCALE);
	const zoxFont* const titleSize = zoxUIWidgetFrame::AllocFont(titleFont.name, titleFont.size);
	for (const char* name : kTitled) {
		SCOPED_TRACE(name);
		Open(name);
		ASSERT_NE(menu, nullptr);
		const ag_zox_label* title = nullptr;
		const auto first = [&title](const ag_object* object, const auto& self) -> void {
			for (const ag_object* child = object->firstChild; child != nullptr && title == nullptr; child = child->next) {
				const auto* label = reinterpret_cast<const ag_zox_label*>(child);
				if (child->cls == &agZoxLabelClass && !label->text.IsEmpty()) {
					title = label;
					return;
				}
				self(child, self);
			}
		};
		first(&menu->m_pWindow->wid.obj, first);
		ASSERT_NE(title, nullptr) << "no text";
		EXPECT_EQ(title->justify, AG_TEXT_CENTER) << title->text.c_str();
		EXPECT_EQ(title->color, zoxColor(255, 255, 0, 255)) << title->text.c_str();
		EXPECT_TRUE(title->shadowed) << title->text.c_str();
		EXPECT_EQ(title->font, titleSize) << title->text.c_str() << ": not at the title's size";
		Close();
	}
}

TEST_F(MenuScreensFitTest, EveryScreensEntriesAndTextsLieInsideEveryWindow) {
	const std::vector<std::string> classes = ScreenClasses();
	ASSERT_GT(classes.size(), 20u) << "the screen classes are registered";
	// The intermission with the most rows it holds: a level finished for the
	// first time unlocks the next, and every secret found earns a cheat code.
	intermissionInfo_s& record = zoxGame::Session().intermission;
	const intermissionInfo_s previous = record;
	record.levelName = "fitbeta";
	record.secretsFound = record.secretsTotal = 3;
	record.unlockedLevels.Empty();
	record.unlockedLevels.Add(zoxStr("Beta Shaft Beyond The Long Flooded Gallery"));
	struct restore_s {
		intermissionInfo_s& record;
		const intermissionInfo_s& previous;
		~restore_s() { record = previous; }
	} restore{record, previous};
	for (const windowSize_s& size : kWindows) {
		Resize(size);
		for (const std::string& name : classes) {
			SCOPED_TRACE(name + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
			Open(name.c_str());
			ASSERT_NE(menu, nullptr);
			std::vector<shown_s> shown;
			const AG_Rect2 screen = {0, 0, size.width, size.height, size.width, size.height};
			Collect(&menu->m_pWindow->wid.obj, nullptr, screen, shown);
			EXPECT_FALSE(shown.empty()) << "the screen shows something";
			if (name == "zoxUIIntermissionInstance") {
				const std::vector<std::string> texts = Labels();
				for (const char* row : {"Level unlocked", "Cheat code found"}) {
					EXPECT_NE(std::find(texts.begin(), texts.end(), row), texts.end()) << row << " row shown";
				}
			}
			for (const shown_s& s : shown) {
				const AG_Rect2& r = s.rect;
				EXPECT_TRUE(s.placed && Inside(r, screen) && Inside(r, s.panel))
					<< s.what << " at " << r.x1 << ", " << r.y1 << " size " << r.w << " x " << r.h << " in a panel at "
					<< s.panel.x1 << ", " << s.panel.y1 << " size " << s.panel.w << " x " << s.panel.h;
			}
			Close();
		}
	}
}

}
