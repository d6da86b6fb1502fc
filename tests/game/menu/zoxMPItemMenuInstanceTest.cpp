// The multiplayer pickup settings over the toolkit's recording driver: what a
// fresh start allows, the description line under the list, a row no pickup
// answers to shown unavailable with its reason, the scroll position kept for
// the next opening, and the pack's pickups naming settings
// the screen offers.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxMPItemMenuInstance.h"
#include "support/RecordingMenus.h"
#include "support/VeraFont.h"
#include "ui/zoxUICheckbox.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/toolkit/widget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

class zoxMPItemMenuTest : public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxCheckboxClass, &agZoxImageClass,
							  &agZoxMenuBoxClass, &agZoxScrollBoxClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		NamePickups({});
	}
	// A pickup definition naming each row's setting but those of the rows left out.
	static void NamePickups(const std::set<int>& leftOut) {
		g_cPickupInfo.Clear();
		for (int i = 0; i < zoxMPItemMenuInstance::ROWS; ++i) {
			if (leftOut.count(i) == 0) {
				g_cPickupInfo.m_pickups.FindAdd(i).svCvar = g_pickupMenuControls[i].cvar;
			}
		}
	}
	void TearDown() override {
		Close();
		g_cPickupInfo.Clear();
		for (const uiMenuControl_t& row : g_pickupMenuControls) {
			zoxCvar* setting = zox::cCvars->Get(row.cvar);
			setting->Force(setting->GetDefault());
		}
		WidgetClassesTest::TearDown();
	}
	void Open() {
		Close();
		menu = static_cast<zoxMPItemMenuInstance*>(zoxObject::Create("zoxMPItemMenuInstance"));
		ASSERT_NE(menu, nullptr);
		menu->AddRef();
		menu->CreateWindow();
		Advance();
		Advance();
	}
	void Close() {
		if (menu != nullptr) {
			menu->OnExit();
			menu->Release();
			menu = nullptr;
			Advance();
		}
	}
	std::string Description() {
		auto* label = static_cast<ag_zox_label*>(menu->m_pControlMap->ObjectForName(zoxMPItemMenuInstance::DESCRIPTOR, nullptr));
		return label != nullptr ? label->text.c_str() : "(none)";
	}

	ScopedRecordingMenus stack;
	zoxMPItemMenuInstance* menu = nullptr;
};

TEST_F(zoxMPItemMenuTest, AFreshStartAllowsEveryPickupButTheConeMineAndInvulnerability) {
	Open();
	for (int32_t i = 0; i < zoxMPItemMenuInstance::ROWS; ++i) {
		const uiMenuControl_t& row = menu->m_pControls[i];
		SCOPED_TRACE(row.cvar);
		EXPECT_STREQ(row.cvar, g_pickupMenuControls[i].cvar) << "the screen builds its table";
		const zoxCvar* setting = zox::cCvars->Get(row.cvar);
		ASSERT_NE(setting, nullptr);
		const bool off = std::string(row.cvar) == "sv_allowconemine" || std::string(row.cvar) == "sv_allowinvuln";
		EXPECT_EQ(setting->GetBool(), !off);
		EXPECT_NE(setting->GetFlags() & CVF_SERVER, 0) << "the host's, sent to the clients";
		EXPECT_EQ(setting->GetFlags() & CVF_CONFIG, 0) << "kept for the run only";
		ASSERT_NE(row.widget, nullptr) << "a check box was built";
		EXPECT_EQ(static_cast<AG_ZoxCheckbox*>(row.widget)->checkbox.state != 0, !off);
	}
}

TEST_F(zoxMPItemMenuTest, TheLineUnderTheListDescribesTheRowUnderTheCursor) {
	Open();
	const struct {
		int row;
		const char* description;
	} cases[] = {
		{0, "Allow Harrow spawns"},
		{12, "Allow Cone Mine spawns"},
		{zoxMPItemMenuInstance::ROWS - 1, "Allow Golden Power Cell spawns"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.row);
		menu->Navigation().SetPos(0, c.row);
		EXPECT_EQ(Description(), c.description);
	}
}

// A setting no pickup answers to would change nothing: its check box is
// off limits and the line under the list says why; rows a pickup answers to
// keep their own description, also when they were unavailable before.
TEST_F(zoxMPItemMenuTest, ARowNoPickupAnswersToIsUnavailableAndSaysWhy) {
	NamePickups({0, 12});
	Open();
	const struct {
		int row;
		const char* description;
		bool unavailable;
	} cases[] = {
		{0, "Allow Harrow spawns: unavailable, the game has no such pickup", true},
		{12, "Allow Cone Mine spawns: unavailable, the game has no such pickup", true},
		{1, "Allow Emberline spawns", false},
		{zoxMPItemMenuInstance::ROWS - 1, "Allow Golden Power Cell spawns", false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.row);
		ASSERT_NE(menu->m_pControls[c.row].widget, nullptr);
		EXPECT_EQ(AG_WidgetDisabled(menu->m_pControls[c.row].widget), c.unavailable);
		menu->Navigation().SetPos(0, c.row);
		EXPECT_EQ(Description(), c.description);
	}
	NamePickups({});
	Open();
	EXPECT_FALSE(AG_WidgetDisabled(menu->m_pControls[0].widget));
	menu->Navigation().SetPos(0, 0);
	EXPECT_EQ(Description(), "Allow Harrow spawns");
}

// Set from the console or a configuration, a setting no pickup answers to
// says once a run that it has no effect; set before the pickup definitions
// are read (the configuration runs first), it says so at the game's start.
// Each case takes a setting of its own: the notice is once a run.
TEST_F(zoxMPItemMenuTest, ASettingNoPickupAnswersToSaysOnceThatItHasNoEffect) {
	const struct {
		const char* what;
		int row;
		bool named;
		bool definitionsRead;
		const char* value;
		const char* said;
	} cases[] = {
		{"no pickup", 0, false, true, "0", "sv_allowharrow has no effect: the game has no such pickup\n"},
		{"a pickup answers to it", 4, true, true, "0", ""},
		{"set to its default", 5, false, true, "1", ""},
		{"set before the definitions", 7, false, false, "0",
			"sv_allowscatter has no effect: the game has no such pickup\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		zoxCvar* setting = zox::cCvars->Get(g_pickupMenuControls[c.row].cvar);
		ASSERT_NE(setting, nullptr);
		if (c.definitionsRead) {
			NamePickups(c.named ? std::set<int>{} : std::set<int>{c.row});
		} else {
			g_cPickupInfo.Clear();
		}
		app.app.printed.clear();
		setting->Set(c.value);
		if (!c.definitionsRead) {
			EXPECT_EQ(app.app.printed, "") << "nothing is known before the definitions are read";
			NamePickups(c.named ? std::set<int>{} : std::set<int>{c.row});
			zoxMPItemMenuInstance::SayUnavailableSettings();
		}
		EXPECT_EQ(app.app.printed, c.said);
		// Once a run: set again and looked at again at a start, it says nothing more.
		app.app.printed.clear();
		setting->Set(setting->GetDefault());
		setting->Set(c.value);
		zoxMPItemMenuInstance::SayUnavailableSettings();
		EXPECT_EQ(app.app.printed, "");
		setting->Force(setting->GetDefault());
	}
}

TEST_F(zoxMPItemMenuTest, TheScreenReopensWhereItsListWasScrolled) {
	Open();
	auto* list = static_cast<AG_ZoxScrollBox*>(menu->m_pControlMap->ObjectForName(zoxMPItemMenuInstance::SCROLL_BOX, nullptr));
	ASSERT_NE(list, nullptr);
	AG_ZoxScrollBoxSetOffset(list, 120.0f);
	Close();
	const zoxUIScreenMemory* kept = stack.menus.State().screens.Find("zoxMPItemMenuInstance");
	ASSERT_NE(kept, nullptr) << "the menu stack keeps it";
	EXPECT_FLOAT_EQ(kept->scrollOffset, 120.0f);
	Open();
	list = static_cast<AG_ZoxScrollBox*>(menu->m_pControlMap->ObjectForName(zoxMPItemMenuInstance::SCROLL_BOX, nullptr));
	ASSERT_NE(list, nullptr);
	EXPECT_FLOAT_EQ(list->scrollOffset, 120.0f);
}

TEST(zoxMPItemMenuData, EveryPickupSettingThePackNamesIsOneTheScreenOffers) {
	std::ifstream in(ZOX_DATA_DIR "/defs/pickups.txt");
	ASSERT_TRUE(in) << ZOX_DATA_DIR "/defs/pickups.txt";
	std::stringstream text;
	text << in.rdbuf();
	const std::string defs = text.str();
	std::set<std::string> offered;
	for (const uiMenuControl_t& row : g_pickupMenuControls) {
		offered.insert(row.cvar);
	}
	std::set<std::string> named;
	const std::regex setting(R"(svCvar\s+(\w+))");
	for (auto it = std::sregex_iterator(defs.begin(), defs.end(), setting); it != std::sregex_iterator(); ++it) {
		named.insert((*it)[1].str());
		EXPECT_EQ(offered.count((*it)[1].str()), 1u) << (*it)[1].str() << " is not on the pickup settings screen";
	}
	// The weapons and power-ups the pack has all answer to the screen.
	EXPECT_GE(named.size(), 11u);
}

}
