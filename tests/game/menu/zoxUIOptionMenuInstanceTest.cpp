// The options frame and its pages over the toolkit's recording driver: every
// page's rows bound to the real settings, the pages' shared entry table and
// the page shown last, the description line, the frame-rate, display-mode and
// window-mode choices of the video page, the audio volume step, the voice
// language row, the configuration written on closing, the scroll memory, and
// the bindings page's reset to the defaults (never leaving a menu command
// without a key).
#include "ui/zoxUIWidgetClassesFixture.h"

#include "audio/zoxAudio.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "core/zoxPlatformAppCvars.h"
#include "engine/zoxEngineLocal.h"
#include "core/zoxRTTI.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManagerLocal.h"
#include "game/menu/zoxUIOptionMenuInstance.h"
#include "game/menu/zoxUIOptionVideoMenuInstance.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "support/RecordingAudioDevice.h"
#include "support/RecordingMenus.h"
#include "support/VeraFont.h"
#include "ui/zoxUICheckbox.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUISlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The platform as the options see it: its type, displays and modes, and
// the configuration files it writes and reads.
class OptionsApp : public FakePlatformApp {
public:
	// Tests that do not care about the platform run as a PC, where closing a page writes no
	// configuration.
	int type = PLATFORM_TYPE_PC;
	std::vector<videoDisplayInfo_s> modes;
	std::vector<const char*> displayNames;
	// Every write is kept in order, so a comparison with a one-name list also catches a file
	// written twice.
	std::vector<std::string> written;
	// File contents by name. A name that is not in the map plays a missing file.
	std::map<std::string, std::string> scripts;
	int restarts = 0;

	int GetPlatformType() override { return type; }
	// Adds to the caller's list without clearing it first.
	void GetAvailableDisplayModes(zoxArray<videoDisplayInfo_s>& out) override {
		for (const videoDisplayInfo_s& mode : modes) {
			out.Add(mode);
		}
	}
	// Gives null for a display without a name here. With one name and two displays, index 1
	// returns null and the page has to fall back on NO_NAME.
	const char* GetDisplayName(int index) override {
		return index >= 0 && index < static_cast<int>(displayNames.size()) ? displayNames[index] : nullptr;
	}
	void WriteConfigFile(const char* name) override { written.emplace_back(name); }
	// Runs the stored text as console commands before returning, so its binds are already in force
	// when the caller sees true. A missing file returns false and runs nothing.
	bool ReadConfigFile(const char* name) override {
		const auto found = scripts.find(name);
		if (found == scripts.end()) {
			return false;
		}
		zox::cCommands->Execute(found->second.c_str());
		return true;
	}
	void Restart() override { ++restarts; }
};

struct page_s {
	const char* className;
	const uiMenuControl_t* table;
	uint32_t count;
	// Row of the page's own entry in column 0, where the cursor stands when no earlier position is
	// remembered.
	int32_t defaultRow;
};

// Listed in the order of the entries, so defaultRow equals the place in this array. The loops over
// all pages cover only what is listed here.
const page_s kPages[] = {
	{"zoxUIOptionInputMenuInstance", g_optionInputMenuControls, OPTION_INPUT_CONTROL_COUNT, 0},
	{"zoxUIOptionBindingMenuInstance", g_optionBindingMenuControls, OPTION_BINDING_CONTROL_COUNT, 1},
	{"zoxUIOptionGameplayMenuInstance", g_optionGameplayMenuControls, OPTION_GAMEPLAY_CONTROL_COUNT, 2},
	{"zoxUIOptionGraphicsMenuInstance", g_optionGraphicsMenuControls, OPTION_GRAPHICS_CONTROL_COUNT, 3},
	{"zoxUIOptionVideoMenuInstance", g_optionVideoMenuControls, OPTION_VIDEO_CONTROL_COUNT, 4},
	{"zoxUIOptionAudioMenuInstance", g_optionAudioMenuControls, OPTION_AUDIO_CONTROL_COUNT, 5},
};

// The settings the tests change, put back after each.
const char* const kTouched[] = {"snd_volume", "snd_voicelanguage", "v_width", "v_height", "v_refresh", "v_windowed",
	"v_borderless", "v_displayrestart", "menu_videoResolution", "menu_videoMode", "cl_engineFPS", "cl_mlookinvert"};

// The frame-rate setting belongs to the engine: named here, its source is linked in.
zoxCvar* const kEngineFps = &cl_engineFPS;

// The fixture puts its own platform in place of the global one, binds a key to each menu command
// and holds at most one page in menu. The menu stack is only a recorder: a push or pop is noted
// but builds or closes nothing, so the tests do that part themselves.
class zoxUIOptionMenuInstanceTest
	: public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxCheckboxClass, &agZoxSliderBarClass,
		  &agZoxImageClass, &agZoxMenuBoxClass, &agZoxScrollBoxClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		// The pages ask for the menu font by this name; the Vera font's bytes are served under it.
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		// The size of the window in force. The video page is expected to show this size even when
		// the width and height settings say something else.
		options.m_iWidth = 1280;
		options.m_iHeight = 960;
		options.m_iDisplayCount = 1;
		previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &options;
		for (const auto& [key, command] : kBinds) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		// Values are saved in the order of kTouched, because TearDown pairs the two lists by
		// index.
		for (const char* name : kTouched) {
			saved.emplace_back(zox::cCvars->Get(name)->GetString().c_str());
		}
	}
	void TearDown() override {
		// The page goes first, while the platform it was built on is still in place. The global
		// pointer is put back after that, since options dies with the fixture.
		Close();
		for (size_t i = 0; i < saved.size(); ++i) {
			zox::cCvars->Get(kTouched[i])->Force(saved[i].c_str());
		}
		zoxPlatform::cApp = previousApp;
		WidgetClassesTest::TearDown();
	}

	// Builds a page as the menu stack does: created by class name, then its window.
	zoxUIOptionMenuInstance* Open(const char* className) {
		// Only one page is alive at a time through this helper. A test that needs two copies side
		// by side has to create the second one by hand.
		Close();
		zoxObject* object = zoxObject::Create(className);
		menu = static_cast<zoxUIOptionMenuInstance*>(object);
		menu->AddRef();
		menu->CreateWindow();
		Advance();
		Advance();
		return menu;
	}
	void Close() {
		if (menu != nullptr) {
			menu->Release();
			// Clearing the pointer lets Close run any number of times: Open, the tests and
			// TearDown all call it without a double release.
			menu = nullptr;
			Advance();
		}
	}
	// Null means that the cell is empty; tests use this to see that an entry was left out.
	ag_box* BoxAt(int col, int row) { return menu->Navigation().Navigator().BoxAt(col, row); }
	// The pair is column then row: column 0 holds the page entries, column 1 the settings.
	std::pair<int, int> Cursor() {
		std::pair<int, int> c;
		menu->Navigation().GetPos(c.first, c.second);
		return c;
	}
	std::string Description() { return menu->Descriptor()->text.c_str(); }

	// Each menu command has exactly one key here. The test of refused defaults relies on that: it
	// expects no unbound command once these binds are back.
	static constexpr std::pair<int, const char*> kBinds[] = {
		{AG_KEY_RETURN, "*menu_select"},
		{AG_KEY_ESCAPE, "*menu_back"},
		{AG_KEY_LEFT, "menu_left"},
		{AG_KEY_RIGHT, "menu_right"},
		{AG_KEY_UP, "menu_up"},
		{AG_KEY_DOWN, "menu_down"},
		{AG_KEY_DELETE, "menu_delete"},
		{AG_KEY_TAB, "menu_activate"},
	};

	OptionsApp options;
	zoxPlatformApp* previousApp = nullptr;
	RecordingAudioDevice audio;
	ScopedRecordingMenus stack;
	zoxUIOptionMenuInstance* menu = nullptr;
	std::vector<std::string> saved;
};

TEST_F(zoxUIOptionMenuInstanceTest, EveryPageBindsEachRowToAnExistingSettingAndShowsItsValue) {
	for (const page_s& page : kPages) {
		SCOPED_TRACE(page.className);
		Open(page.className);
		// Checks the unchecked cast in Open, and that asking for a page by its own name gives that
		// page and not the one shown last.
		ASSERT_STREQ(menu->GetInfo()->ClassName(), page.className);
		EXPECT_NE(menu->m_pTitle, nullptr) << "every page has a title";
		for (uint32_t i = 0; i < page.count; ++i) {
			// Read from the page and not from page.table: widgets, ranges and run-time choices are
			// filled into the page's own rows, while the shared table stays as it was.
			const uiMenuControl_t& row = menu->m_pControls[i];
			SCOPED_TRACE(row.name);
			EXPECT_STREQ(row.name, page.table[i].name) << "the page builds its own table";
			EXPECT_EQ(row.col, 1) << "settings stand in the right-hand column";
			EXPECT_EQ(row.row, static_cast<int32_t>(i));
			EXPECT_EQ(BoxAt(1, row.row) != nullptr, true) << "the row is a cell of the grid";
			// Relies on the order of the row types: those from drop box to cycle box are tied to a
			// setting here, the others are checked for their place in the grid only.
			if (row.type < UI_MENU_DROPBOX || row.type > UI_MENU_CYCLEBOX) {
				continue;
			}
			const zoxCvar* variable = zox::cCvars->Get(row.cvar);
			ASSERT_NE(variable, nullptr) << row.cvar << " is not a setting of the game";
			ASSERT_NE(row.widget, nullptr);
			EXPECT_EQ(row.description, variable->GetDescription()) << "the description line shows the setting's own";
			if (row.type == UI_MENU_CHECKBOX) {
				EXPECT_EQ(static_cast<AG_ZoxCheckbox*>(row.widget)->checkbox.state != 0, variable->GetBool());
			} else if (row.type == UI_MENU_CYCLEBOX && row.options->count > 0) {
				const ag_zox_cycleBox* box = static_cast<ag_zox_cycleBox*>(row.widget);
				// Stops the test before values is read at a position past its end.
				ASSERT_LT(box->pos, row.options->count);
				const char* shown = row.options->values[box->pos];
				// A float setting is compared as a number because its text may differ from the
				// choice's: "1" and "1.0" are the same value.
				if ((variable->GetFlags() & CVF_FLOAT) != 0) {
					EXPECT_NEAR(zoxCvar::ParseFloat(shown), variable->GetFloat(), 0.00001f);
				} else {
					EXPECT_STREQ(shown, variable->GetValue()) << "the box starts on the setting's value";
				}
			} else if (row.type == UI_MENU_SLIDER) {
				// The slider's range carries its own copy of the value, which must agree with the
				// setting before anything is moved.
				EXPECT_FLOAT_EQ(row.range->floatValue, variable->GetFloat());
			}
		}
		EXPECT_EQ(Cursor(), (std::pair<int, int>{0, page.defaultRow})) << "a new page starts on its own entry";
		// Building a page records its class under the group of entries. Instantiate picks the page
		// to reopen from this record.
		EXPECT_EQ(std::string(stack.menus.State().groupPages[&g_optionNavigatorGroup].c_str()), page.className);
	}
}

// Every action and command a binding row names exists in the game.
TEST_F(zoxUIOptionMenuInstanceTest, EveryBindingRowNamesAnActionOrACommandTheGameHas) {
	for (uint32_t i = 0; i < OPTION_BINDING_CONTROL_COUNT; ++i) {
		const uiMenuBindingInfo_t* target = g_optionBindingMenuControls[i].bindInfo;
		ASSERT_NE(target, nullptr);
		SCOPED_TRACE(target->name);
		// A target with an action number of zero or more is a game action, and the number must
		// lead back to the same name. A negative number means that the name is a console command,
		// looked up below.
		if (target->action >= 0) {
			ASSERT_LT(target->action, zoxMorvaneGameInit::ACTION_COUNT);
			EXPECT_STREQ(zoxMorvaneGameInit::actionNames[target->action], target->name);
			continue;
		}
		// "*name" runs the command on both edges.
		const char* command = target->name[0] == '*' ? target->name + 1 : target->name;
		bool found = false;
		// Walks the linked list of registered commands. The comparison is exact, so a difference
		// in case counts as missing.
		for (const zoxCommandItem* item = zox::cCommands->GetFunctions(); item != nullptr; item = item->m_pNext) {
			found = found || std::strcmp(item->m_pName, command) == 0;
		}
		EXPECT_TRUE(found) << "no console command " << command;
	}
}

// Every action of the game can be bound from the menu: the turning and
// pitching keys too, which the arrow keys hold by default.
TEST_F(zoxUIOptionMenuInstanceTest, EveryActionOfTheGameHasItsBindingRow) {
	for (int32_t action = 0; action < zoxMorvaneGameInit::ACTION_COUNT; ++action) {
		bool found = false;
		for (uint32_t i = 0; i < OPTION_BINDING_CONTROL_COUNT; ++i) {
			const uiMenuBindingInfo_t* target = g_optionBindingMenuControls[i].bindInfo;
			// The null check lets this test report a missing row instead of crashing on a row
			// without a target.
			found = found || (target != nullptr && target->action == action);
		}
		EXPECT_TRUE(found) << "no binding row for " << zoxMorvaneGameInit::actionNames[action];
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, PagesShareOneEntryTableSoTheStackReplacesThem) {
	const menuNavigator_t* shared = nullptr;
	for (const page_s& page : kPages) {
		SCOPED_TRACE(page.className);
		Open(page.className);
		// Compares the address, not the entries: a page with an equal copy of the table would not
		// count as one of the same set.
		EXPECT_EQ(menu->Navigation().m_pNavigators, g_optionMenuNavigators);
		shared = menu->Navigation().m_pNavigators;
	}
	EXPECT_NE(shared, nullptr);
}

TEST_F(zoxUIOptionMenuInstanceTest, OpeningTheOptionsReopensThePageShownLastOnItsRow) {
	// Nothing is recorded yet in this test's stack, so the first entry's page has to be chosen.
	zoxUIOptionMenuInstance::Instantiate();
	EXPECT_EQ(stack.menus.pushed, (std::vector<std::string>{"zoxUIOptionInputMenuInstance"})) << "the first page";

	Open("zoxUIOptionAudioMenuInstance");
	menu->Navigation().SetPos(1, 3);
	// Close only drops the reference and asks for no saving, so the row is stored here, as the
	// stack does before it replaces a page.
	menu->SavePosition();
	Close();

	zoxUIOptionMenuInstance::Instantiate();
	EXPECT_EQ(stack.menus.pushed.back(), "zoxUIOptionAudioMenuInstance");
	// The frame's own class opened by name (a console command, a table) gives the same page.
	Open("zoxUIOptionMenuInstance");
	EXPECT_STREQ(menu->GetInfo()->ClassName(), "zoxUIOptionAudioMenuInstance");
	EXPECT_EQ(Cursor(), (std::pair<int, int>{1, 3})) << "on the row it was left on";
}

TEST_F(zoxUIOptionMenuInstanceTest, TheDescriptionLineFollowsTheFocusedRowAndBlanksOnEntries) {
	Open("zoxUIOptionInputMenuInstance");
	struct focus_s {
		int col, row;
		const char* description;
	};
	// The order matters: the entry in column 0 comes after a row with a description, so the blank
	// has to replace a text and is not just the starting state. Row 0 of the settings has no
	// description of its own.
	const focus_s focuses[] = {
		{1, 1, "Mouse-X sensitivity"},
		{1, 4, "Invert mouse-look"},
		{0, 2, zoxUIOptionMenuInstance::BLANK_DESCRIPTION},
		{1, 0, zoxUIOptionMenuInstance::BLANK_DESCRIPTION},
	};
	for (const focus_s& f : focuses) {
		SCOPED_TRACE(f.row);
		menu->Navigation().SetPos(f.col, f.row);
		EXPECT_EQ(Description(), f.description);
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, AnEntryWhoseScreenDoesNotExistIsLeftOut) {
	const menuNavigator_t entries[] = {
		{"$options_nav_input", "zoxUIOptionInputMenuInstance", 0, 0, nullptr},
		{"$options_nav_audio", "zoxNoSuchScreenInstance", 0, 1, nullptr},
		{"$options_nav_video", "zoxUIOptionVideoMenuInstance", 0, 2, nullptr},
	};
	const zoxUINavigatorGroup group = {zoxStr("$LT_MENU_NEW_Options0"), entries, 3};
	zoxObject* object = zoxObject::Create("zoxUIOptionGameplayMenuInstance");
	menu = static_cast<zoxUIOptionMenuInstance*>(object);
	menu->AddRef();
	// The group has to be in place before CreateWindow, which builds the entries from it. Open
	// cannot be used here because it creates the window itself.
	menu->m_pGroup = &group;
	menu->CreateWindow();
	Advance();
	EXPECT_NE(BoxAt(0, 0), nullptr);
	EXPECT_EQ(BoxAt(0, 1), nullptr) << "nothing could open";
	// The entry left out keeps its place empty: the third one stays on row 2 and does not move up
	// to row 1.
	EXPECT_NE(BoxAt(0, 2), nullptr);
	const auto& pages = stack.menus.State().groupPages;
	// Looks with count and at instead of the index operator, which would add an empty record for a
	// group that has none and hide the difference checked below.
	ASSERT_EQ(pages.count(&group), 1u);
	EXPECT_EQ(std::string(pages.at(&group).c_str()), "zoxUIOptionGameplayMenuInstance");
	EXPECT_EQ(pages.count(&g_optionNavigatorGroup), 0u) << "another group's page is its own";
}

TEST_F(zoxUIOptionMenuInstanceTest, SelectThenRightOnTheVolumeRowRaisesItByOneStep) {
	snd_volume.Set(0.5f);
	Open("zoxUIOptionAudioMenuInstance");
	menu->Navigation().SetPos(1, 0);
	Key(AG_KEY_RETURN);
	ASSERT_TRUE((BoxAt(1, 0)->flags & AG_ZOX_HOTBOX_EDITING) != 0) << "select starts editing the row";
	Key(AG_KEY_RIGHT);
	EXPECT_FLOAT_EQ(snd_volume.GetFloat(), 0.55f) << "a twentieth of the range";
	// Two steps back from 0.55 pass 0.5 and end at 0.45, so the step is the same size in both
	// directions.
	Key(AG_KEY_LEFT);
	Key(AG_KEY_LEFT);
	EXPECT_FLOAT_EQ(snd_volume.GetFloat(), 0.45f);
	EXPECT_EQ(Cursor(), (std::pair<int, int>{1, 0})) << "left and right edit the row, not the cursor";
}

// With the pack's own bindings the select key edits a row and leaves the page
// open (a key also bound to menu_activate would close it under the player),
// and the pause key backs out: on the keyboard and on the gamepad.
TEST_F(zoxUIOptionMenuInstanceTest, TheDefaultSelectKeyEditsARowAndOnlyThePauseKeyClosesThePage) {
	std::ifstream file(std::string(ZOX_DATA_DIR) + "/defaultBinds.cfg", std::ios::binary);
	ASSERT_TRUE(file) << "data/defaultBinds.cfg";
	// The extra parentheses round the first iterator are needed: without them the line would
	// declare a function named bindings instead of a string.
	const std::string bindings((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	// The fixture's own binds would hide a gap in the pack's file, so only the file's binds stay.
	zox::cActions->ClearAllBinds();
	zox::cCommands->Execute(bindings.c_str());
	// The toolkit's keys of gamepad buttons start at 369: A is 0, Start 6.
	const struct {
		int select;
		int pause;
		const char* device;
	} devices[] = {
		{AG_KEY_RETURN, AG_KEY_ESCAPE, "keyboard"},
		{369, 369 + 6, "gamepad"},
	};
	for (const auto& d : devices) {
		// Set again for each device, so both passes expect the same 0.55.
		snd_volume.Set(0.5f);
		Open("zoxUIOptionAudioMenuInstance");
		// The recorder counts pops over both passes, so each pass compares with the count at its
		// start.
		const int pops = stack.menus.pops;
		menu->Navigation().SetPos(1, 0);
		Key(d.select);
		EXPECT_TRUE((BoxAt(1, 0)->flags & AG_ZOX_HOTBOX_EDITING) != 0) << d.device << ": select edits the row";
		// The keyboard's right arrow steps the volume in the gamepad pass too; only select and
		// pause change with the device.
		Key(AG_KEY_RIGHT);
		EXPECT_FLOAT_EQ(snd_volume.GetFloat(), 0.55f) << d.device;
		// The editing has to end before the pause key is tried, because a back key pressed during
		// editing ends the editing and leaves the page open.
		Key(d.select);
		EXPECT_EQ(BoxAt(1, 0)->flags & AG_ZOX_HOTBOX_EDITING, 0u) << d.device << ": select again ends the editing";
		EXPECT_EQ(stack.menus.pops, pops) << d.device << ": the page stays open";
		Key(d.pause);
		EXPECT_EQ(stack.menus.pops, pops + 1) << d.device << ": the pause key closes the page";
	}
	zox::cActions->ClearAllBinds();
}

TEST_F(zoxUIOptionMenuInstanceTest, TheVoiceLanguageRowOffersFrenchInItsOwnSpelling) {
	// Starts on the first choice, so one press of right must land on the choice with value 1.
	zox::cCvars->Get("snd_voicelanguage")->Set("0");
	Open("zoxUIOptionAudioMenuInstance");
	const int row = 7;
	const ag_zox_cycleBox* box = static_cast<ag_zox_cycleBox*>(menu->m_pControls[row].widget);
	ASSERT_NE(box, nullptr);
	// The option table holds two bytes for the cedilla letter, while the label checked below holds
	// one, so the text is converted on its way to the widget. The literal is split so that the "a"
	// is not read as part of the hex escape.
	EXPECT_STREQ(menu->m_pControls[row].options->labels[1], "Fran\xc3\xa7" "ais") << "UTF-8";
	menu->Navigation().SetPos(1, row);
	Key(AG_KEY_RETURN);
	Key(AG_KEY_RIGHT);
	EXPECT_STREQ(zox::cCvars->Get("snd_voicelanguage")->GetValue(), "1");
	// Labels keep the fonts' single-byte text: one "c cedilla", not two bytes.
	EXPECT_STREQ(box->curLabel->text.c_str(), "Fran\xe7" "ais");
}

TEST_F(zoxUIOptionMenuInstanceTest, TheFrameRateChoicesTakeInTheDisplaysOwnRate) {
	struct rate_s {
		int32_t refresh;
		std::vector<std::string> values;
	};
	// The choices when the display adds nothing: its rate is already listed, is not positive, or
	// lies above the last value. A rate of 60 is not doubled, and 2000 is not put after 1920.
	const std::vector<std::string> plain = {"30", "60", "120", "144", "240", "1920"};
	const rate_s rates[] = {
		{75, {"30", "60", "75", "120", "144", "240", "1920"}},
		{60, plain},
		{144, plain},
		{2000, plain},
		{1920, plain},
		{25, {"25", "30", "60", "120", "144", "240", "1920"}},
		{165, {"30", "60", "120", "144", "165", "240", "1920"}},
		{0, plain},
		{-1, plain},
	};
	for (const rate_s& r : rates) {
		SCOPED_TRACE(r.refresh);
		const std::vector<zoxUIOptionChoice_s> choices = zoxUIOptionVideoMenuInstance::FrameRateChoices(r.refresh);
		std::vector<std::string> values;
		for (const zoxUIOptionChoice_s& c : choices) {
			values.emplace_back(c.value.c_str());
			// The last choice is told apart by its address. Its value is 1920 but its label is a
			// text key, so label and value differ there by design.
			if (&c != &choices.back()) {
				EXPECT_EQ(c.label, c.value) << "a rate shows its number";
			}
		}
		EXPECT_EQ(values, r.values);
		EXPECT_STREQ(choices.back().label.c_str(), "$video_fps_maxed") << "the last stands for no cap";
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, TheGraphicsHeaderNamesTheGPUAndTheMemoryTheDriverTells) {
	// The words come from the loaded translation, so the expected lines do not depend on how they
	// are spelled.
	const std::string of = zoxGame::cTranslation->TranslateString("$word_of");
	const std::string available = zoxGame::cTranslation->TranslateString("$options_gfx_memoryavailable");
	struct gpu_s {
		uint64_t available, dedicated;
		std::string line;
	};
	// Sixty-four bits wide, as 2048 * mb is 2147483648, one more than a signed 32-bit number
	// holds.
	const uint64_t mb = 1u << 20;
	// Sizes are cut down to whole megabytes: one byte short of 513 MB shows 512MB. With no
	// dedicated size the "of" part goes, and with less than one megabyte available the whole
	// bracket goes.
	const gpu_s gpus[] = {
		{512 * mb, 2048 * mb, "GPU: Card    (512MB " + of + " 2048MB " + available + ")"},
		{512 * mb + mb - 1, 0, "GPU: Card    (512MB " + available + ")"},
		{0, 0, "GPU: Card"},
		{mb - 1, 0, "GPU: Card"},
	};
	for (const gpu_s& g : gpus) {
		SCOPED_TRACE(g.line);
		EXPECT_EQ(std::string(zoxUIOptionGraphicsMenuInstance::GPULine("Card", g.available, g.dedicated).c_str()), g.line);
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, TheResolutionChoicesStartOnTheConfiguredModeOrOfferItAlone) {
	using mode_t = zoxPlatformApp::videoDisplayInfo_s;
	const std::vector<mode_t> listed = {{800, 600, 60, 0}, {1024, 768, 60, 0}, {1024, 768, 75, 0}};
	struct case_s {
		const char* what;
		std::vector<mode_t> modes;
		mode_t configured;
		std::vector<std::string> labels;
		int32_t index;
	};
	const case_s cases[] = {
		{"listed", listed, {1024, 768, 75, 0}, {"800x600 60Hz", "1024x768 60Hz", "1024x768 75Hz"}, 2},
		{"not listed: the first", listed, {1280, 1024, 60, 0}, {"800x600 60Hz", "1024x768 60Hz", "1024x768 75Hz"}, 0},
		{"nothing listed: the configured mode alone", {}, {1280, 1024, 60, 0}, {"1280x1024 60Hz"}, 0},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		// No case expects -5, so a call that never writes the index fails the check.
		int32_t index = -5;
		// An empty list is passed as a null pointer with a count of zero, which the function must
		// take.
		const std::vector<zoxUIOptionChoice_s> choices = zoxUIOptionVideoMenuInstance::ResolutionChoices(
			c.modes.empty() ? nullptr : c.modes.data(), static_cast<uint32_t>(c.modes.size()), c.configured, index);
		std::vector<std::string> labels;
		for (size_t i = 0; i < choices.size(); ++i) {
			labels.emplace_back(choices[i].label.c_str());
			// A choice's value is its place in the list, not the mode itself: "1024x768 75Hz" is
			// stored as "2".
			EXPECT_EQ(std::string(choices[i].value.c_str()), std::to_string(i));
		}
		EXPECT_EQ(labels, c.labels);
		EXPECT_EQ(index, c.index);
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, TheVideoPageBuildsItsRunTimeChoicesFromThePlatform) {
	struct build_s {
		const char* what;
		std::vector<zoxPlatformApp::videoDisplayInfo_s> modes;
		int32_t displays;
		size_t resolutionChoices;
		const char* shownResolution;
	};
	// The window in force (1280 x 960 in a window) is what the page shows,
	// not the settings, which the command line may have overridden.
	const build_s builds[] = {
		{"two modes, two displays", {{800, 600, 75, 0}, {1280, 960, 75, 0}}, 2, 2, "1280x960 75Hz"},
		{"no modes listed", {}, 1, 1, "1280x960 75Hz"},
	};
	for (const build_s& b : builds) {
		SCOPED_TRACE(b.what);
		options.modes = b.modes;
		options.m_iDisplayCount = b.displays;
		// One name for up to two displays, so the second display of the first case has none.
		options.displayNames = {"Left screen"};
		options.m_bWindowed = true;
		// The settings disagree with the platform on purpose: 1024 x 768 against a window of 1280
		// x 960, and v_windowed 0 against a platform that is windowed. Mode 1 is expected below;
		// had v_windowed been followed, the mode would not be a windowed one.
		v_width.Set(1024);
		v_height.Set(768);
		v_refresh.Set(75);
		v_windowed.Set(0);
		v_borderless.Set(1);
		zox::cCvars->Get("cl_engineFPS")->Set("75");
		// Choosing a resolution normally copies its index into this setting. Building the page
		// also writes menu_videoResolution, so the value is kept to show that this one is left
		// alone.
		const int32_t restartBefore = v_displayrestart.GetInt();
		Open("zoxUIOptionVideoMenuInstance");
		const uiMenuControl_t* rows = menu->m_pControls;
		const ag_zox_cycleBox* resolution =
			static_cast<ag_zox_cycleBox*>(rows[zoxUIOptionVideoMenuInstance::RESOLUTION_ROW].widget);
		ASSERT_EQ(rows[zoxUIOptionVideoMenuInstance::RESOLUTION_ROW].options->count, b.resolutionChoices);
		EXPECT_STREQ(resolution->curLabel->text.c_str(), b.shownResolution);
		// The matching mode is the last choice in both cases: index 1 of two, and index 0 when the
		// configured mode stands alone.
		EXPECT_EQ(zox::cCvars->Get("menu_videoResolution")->GetInt(), static_cast<int32_t>(b.resolutionChoices) - 1);
		EXPECT_EQ(v_displayrestart.GetInt(), restartBefore)
			<< "building the page restarts nothing";
		const uiMenuOptionList_t* displays = rows[zoxUIOptionVideoMenuInstance::DISPLAY_ROW].options;
		ASSERT_EQ(displays->count, static_cast<uint64_t>(b.displays));
		EXPECT_STREQ(displays->labels[0], "Left screen");
		if (b.displays > 1) {
			EXPECT_STREQ(displays->labels[1], zoxUIOptionVideoMenuInstance::NO_NAME);
		}
		EXPECT_EQ(zox::cCvars->Get("menu_videoMode")->GetInt(), 1) << "windowed without a border";
		const ag_zox_cycleBox* fps = static_cast<ag_zox_cycleBox*>(rows[zoxUIOptionVideoMenuInstance::FPS_ROW].widget);
		// Six fixed choices plus 75, which is not among them.
		EXPECT_EQ(rows[zoxUIOptionVideoMenuInstance::FPS_ROW].options->count, 7u) << "75 Hz is one of the choices";
		EXPECT_STREQ(fps->curLabel->text.c_str(), "75");
		EXPECT_NE(BoxAt(1, 11), nullptr) << "the apply entry under the rows";
		Close();
		EXPECT_EQ(g_optionVideoMenuControls[zoxUIOptionVideoMenuInstance::RESOLUTION_ROW].options, nullptr)
			<< "the page's choices went into its own rows, not the shared table";
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, TheVideoSettingsFollowTheWindowAndResolutionRowsAtOnce) {
	options.modes = {{800, 600, 60, 0}, {1600, 900, 144, 0}};
	struct mode_s {
		int32_t mode;
		bool windowed, borderless;
	};
	// Mode 2 clears both settings, 1 sets both, and 0 is a window with a border. The unknown 7
	// gives the same as 0.
	const mode_s modes[] = {{2, false, false}, {1, true, true}, {0, true, false}, {7, true, false}};
	for (const mode_s& m : modes) {
		SCOPED_TRACE(m.mode);
		// No page is open here: writing the menu setting is enough to move the video settings.
		zox::cCvars->Get("menu_videoMode")->Set(m.mode);
		EXPECT_EQ(v_windowed.GetBool(), m.windowed);
		EXPECT_EQ(v_borderless.GetBool(), m.borderless);
	}
	struct resolution_s {
		int32_t index;
		int32_t width, height, refresh;
	};
	// The starting mode differs from the first choice in width, height and refresh rate, so the
	// first step has to write all three.
	v_width.Set(1024);
	v_height.Set(768);
	v_refresh.Set(60);
	// Index 5 is past the two listed modes. It must leave 800 x 600 at 60 from the step before, so
	// it has to come after that step, while v_displayrestart still takes the 5.
	const resolution_s resolutions[] = {{1, 1600, 900, 144}, {0, 800, 600, 60}, {5, 800, 600, 60}};
	for (const resolution_s& r : resolutions) {
		SCOPED_TRACE(r.index);
		zox::cCvars->Get("menu_videoResolution")->Set(r.index);
		EXPECT_EQ(v_displayrestart.GetInt(), r.index) << "the mode the next video restart takes";
		EXPECT_EQ(v_width.GetInt(), r.width);
		EXPECT_EQ(v_height.GetInt(), r.height);
		EXPECT_EQ(v_refresh.GetInt(), r.refresh);
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, TheApplyEntryRestartsTheVideo) {
	Open("zoxUIOptionVideoMenuInstance");
	// The apply entry sits in the settings column on row 11, and select runs it at once instead of
	// starting an edit.
	menu->Navigation().SetPos(1, 11);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(options.restarts, 1);
}

TEST_F(zoxUIOptionMenuInstanceTest, ClosingAPageWritesTheConfigurationOnlyOnConsolePlatforms) {
	struct platform_s {
		int type;
		bool writes;
	};
	const platform_s platforms[] = {{4, false}, {1, false}, {8, true}, {16, true}, {32, true}};
	for (const platform_s& p : platforms) {
		SCOPED_TRACE(p.type);
		options.type = p.type;
		// Cleared before Open, which also releases the page of the pass before, so a write made by
		// releasing or building a page would show up as one too many.
		options.written.clear();
		Open("zoxUIOptionGameplayMenuInstance");
		menu->OnExit();
		EXPECT_EQ(options.written,
			p.writes ? std::vector<std::string>{zoxPlatformApp::USER_CONFIG} : std::vector<std::string>{});
	}
}

TEST_F(zoxUIOptionMenuInstanceTest, APageReopensAtTheScrollOffsetItWasClosedAt) {
	Open("zoxUIOptionBindingMenuInstance");
	AG_ZoxScrollBoxSetOffset(menu->ScrollBox(), 120.0f);
	// The offset is stored on exit. The Open that follows releases this page and builds a new one,
	// so the value can only come from what was remembered.
	menu->OnExit();
	Open("zoxUIOptionBindingMenuInstance");
	EXPECT_FLOAT_EQ(menu->ScrollBox()->scrollOffset, 120.0f);
	Open("zoxUIOptionInputMenuInstance");
	EXPECT_FLOAT_EQ(menu->ScrollBox()->scrollOffset, 0.0f) << "each page keeps its own";
}

TEST_F(zoxUIOptionMenuInstanceTest, APageLeftForAnotherPageKeepsItsScrollOffset) {
	Open("zoxUIOptionBindingMenuInstance");
	AG_ZoxScrollBoxSetOffset(menu->ScrollBox(), 96.0f);
	// Switching pages replaces the page without closing it: the stack only
	// asks it to keep its place.
	menu->SavePosition();
	// Another page is built in between, which must not overwrite the offset kept for the bindings
	// page.
	Open("zoxUIOptionAudioMenuInstance");
	Open("zoxUIOptionBindingMenuInstance");
	EXPECT_FLOAT_EQ(menu->ScrollBox()->scrollOffset, 96.0f);
}

TEST_F(zoxUIOptionMenuInstanceTest, DeleteOnTheBindingsPageAsksBeforeRestoringTheDefaultsWithNoChosen) {
	options.scripts["defaultBinds.cfg"] = "bind up menu_up\nbind down menu_down\nbind left menu_left\n"
										  "bind right menu_right\nbind escape *menu_back\nbind tab menu_activate\n"
										  "bind enter *menu_select\nbind delete menu_delete\nbind w forward\n";
	// Before the reset x moves forward, in the defaults w does, so these two keys tell which set
	// of bindings is in force.
	zox::cActions->BindCommand(zoxInputAction::GetKeyCode("x"), "forward");
	Open("zoxUIOptionBindingMenuInstance");
	Key(AG_KEY_DELETE);
	ASSERT_EQ(stack.menus.questions, (std::vector<std::string>{"$options_bindings_default_prompt"}));
	EXPECT_FALSE(stack.menus.lastDefaultYes) << "the cursor starts on No";
	EXPECT_EQ(stack.menus.pops, 0) << "the key is the page's, the screen stays";
	// Both answers are given to the same recorded question. No comes first because Yes replaces
	// the very bindings that No has to leave alone.
	stack.menus.lastConfirm->OnNo();
	EXPECT_TRUE(zox::cActions->IsKeyBoundToAction(zoxInputAction::GetKeyCode("x"), "forward"));
	stack.menus.lastConfirm->OnYes();
	EXPECT_FALSE(zox::cActions->IsKeyBoundToAction(zoxInputAction::GetKeyCode("x"), "forward"));
	EXPECT_TRUE(zox::cActions->IsKeyBoundToAction(zoxInputAction::GetKeyCode("w"), "forward"));
}

TEST_F(zoxUIOptionMenuInstanceTest, RestoringDefaultsThatLeaveAMenuCommandWithoutAKeyKeepsTheBindings) {
	struct defaults_s {
		const char* what;
		const char* script;
		bool kept;
	};
	// The first script lacks only the back key, which is enough for the defaults to be refused.
	// The last one has all the menu commands and is taken.
	const defaults_s defaults[] = {
		{"no back key", "bind up menu_up\nbind down menu_down\nbind left menu_left\n"
						"bind right menu_right\nbind tab menu_activate\nbind enter *menu_select\n"
						"bind delete menu_delete\nbind w forward\n",
			false},
		{"no file", nullptr, false},
		{"every menu command", "bind up menu_up\nbind down menu_down\nbind left menu_left\n"
							   "bind right menu_right\nbind escape *menu_back\nbind tab menu_activate\n"
							   "bind enter *menu_select\nbind delete menu_delete\nbind w forward\n",
			true},
	};
	for (const defaults_s& d : defaults) {
		SCOPED_TRACE(d.what);
		// Each pass starts from the same binds, whatever the pass before left behind.
		zox::cActions->ClearAllBinds();
		for (const auto& [key, command] : kBinds) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		zox::cActions->BindCommand(zoxInputAction::GetKeyCode("x"), "forward");
		options.scripts.clear();
		if (d.script != nullptr) {
			options.scripts["defaultBinds.cfg"] = d.script;
		}
		zoxStr before;
		// The whole set is kept as text, so the comparison after a refused reset notices a bind
		// that was lost, added or changed, not just the menu keys.
		zox::cActions->BindingsToString(before);
		EXPECT_EQ(zoxUIOptionBindingMenuInstance::ResetToDefaultBinds(), d.kept);
		EXPECT_EQ(zoxUIMenuManagerLocal::FirstUnboundCommand(), nullptr)
			<< "every menu command keeps a key";
		zoxStr after;
		zox::cActions->BindingsToString(after);
		if (d.kept) {
			EXPECT_FALSE(zox::cActions->IsKeyBoundToAction(zoxInputAction::GetKeyCode("x"), "forward"));
		} else {
			EXPECT_EQ(std::string(after.c_str()), std::string(before.c_str())) << "the bindings from before, all of them";
		}
	}
}

// Opening the frame's class by name while its page is shown builds a second
// copy of the page (the stack compares class names) before the first goes:
// the first must not take the rows' controls and choices with it.
TEST_F(zoxUIOptionMenuInstanceTest, APageBuiltAgainBeforeTheFirstGoesKeepsItsControls) {
	for (const char* page : {"zoxUIOptionVideoMenuInstance", "zoxUIOptionAudioMenuInstance"}) {
		SCOPED_TRACE(page);
		Open(page);
		// Holds the first page while menu moves on to the second. Open and Close release only what
		// menu points to, so the first has to be released by hand below.
		zoxUIOptionMenuInstance* first = menu;
		menu = static_cast<zoxUIOptionMenuInstance*>(zoxObject::Create("zoxUIOptionMenuInstance"));
		menu->AddRef();
		menu->CreateWindow();
		Advance();
		ASSERT_STREQ(menu->GetInfo()->ClassName(), page);
		// The order is the point of the test: the first page goes after the second has built its
		// widgets, when clean-up in shared rows would wipe the second's pointers.
		first->Release();
		Advance();
		const bool video = std::strcmp(page, "zoxUIOptionVideoMenuInstance") == 0;
		const uiMenuControl_t* table = menu->m_pControls;
		const uint32_t count = video ? OPTION_VIDEO_CONTROL_COUNT : OPTION_AUDIO_CONTROL_COUNT;
		for (uint32_t i = 0; i < count; ++i) {
			SCOPED_TRACE(table[i].name);
			EXPECT_NE(table[i].widget, nullptr);
			EXPECT_NE(table[i].labelWidget, nullptr);
			if (table[i].type == UI_MENU_SLIDER) {
				EXPECT_NE(table[i].range, nullptr) << "the slider keeps the range it is bound to";
			}
		}
		if (video) {
			EXPECT_NE(table[zoxUIOptionVideoMenuInstance::RESOLUTION_ROW].options, nullptr) << "its choices stay";
		}
		Close();
	}
}

// The whole walk a player takes, with the test standing in for the menu
// stack as it treats these screens: a push of another page of the same
// entry table replaces the page, back saves the cursor, closes and leaves
// nothing under it.
TEST_F(zoxUIOptionMenuInstanceTest, OpenGoToAudioStepTheVolumeCloseAndReopenOnTheSameRow) {
	snd_volume.Set(0.5f);
	// Number of recorded pushes already followed, so each push is built once however often the
	// page is looked at.
	size_t taken = 0;
	// Builds what the page asked the stack for since the last look.
	auto follow = [&] {
		while (taken < stack.menus.pushed.size()) {
			// Copied rather than referenced: if building the page added a push, the vector could
			// move its strings.
			const std::string next = stack.menus.pushed[taken++];
			if (menu != nullptr) {
				// The old page must store its place before Open releases it.
				menu->SavePosition();
			}
			Open(next.c_str());
		}
	};
	zoxUIOptionMenuInstance::Instantiate();
	follow();
	ASSERT_STREQ(menu->GetInfo()->ClassName(), "zoxUIOptionInputMenuInstance") << "the options open on the input page";
	// The input page starts on entry 0, so five steps down reach the audio entry on row 5.
	for (int i = 0; i < 5; ++i) {
		Key(AG_KEY_DOWN);
	}
	Key(AG_KEY_RETURN);
	follow();
	ASSERT_STREQ(menu->GetInfo()->ClassName(), "zoxUIOptionAudioMenuInstance");
	EXPECT_EQ(Cursor(), (std::pair<int, int>{0, 5})) << "on the audio entry";
	// Right keeps the row and moves to column 1, which puts the cursor on setting 5; five steps up
	// then reach the volume on row 0.
	Key(AG_KEY_RIGHT);
	for (int i = 0; i < 5; ++i) {
		Key(AG_KEY_UP);
	}
	EXPECT_EQ(Cursor(), (std::pair<int, int>{1, 0})) << "on the volume row";
	Key(AG_KEY_RETURN);
	Key(AG_KEY_RIGHT);
	EXPECT_FLOAT_EQ(snd_volume.GetFloat(), 0.55f);
	Key(AG_KEY_ESCAPE);
	EXPECT_EQ(stack.menus.pops, 0) << "the first back key only ends the editing";
	Key(AG_KEY_ESCAPE);
	EXPECT_EQ(stack.menus.pops, 1) << "back closes the options";
	// Plays the stack's part on closing: the cursor is stored, then the page is told that it
	// exits, and only then is the reference dropped.
	menu->SavePosition();
	menu->OnExit();
	Close();

	zoxUIOptionMenuInstance::Instantiate();
	follow();
	EXPECT_STREQ(menu->GetInfo()->ClassName(), "zoxUIOptionAudioMenuInstance");
	EXPECT_EQ(Cursor(), (std::pair<int, int>{1, 0})) << "on the row it was closed on";
	Key(AG_KEY_RETURN);
	Key(AG_KEY_RIGHT);
	// The volume kept its 0.55 while the page was closed, so one more step of 0.05 gives 0.6.
	EXPECT_FLOAT_EQ(snd_volume.GetFloat(), 0.6f);
}

}
