// The menu base over the toolkit's recording driver: screens built from
// settings tables with every row kind, the keys of rows, entries and the
// window (editing, stepping, activation, closing), rows whose variable or
// control is missing, the binding and prompt texts, the cursor memory per
// class and the menu font's size rule.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "audio/zoxAudio.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "game/menu/zoxUIOptionVideoMenuInstance.h"
#include "game/menu/zoxUIOptionMenuInstance.h"
#include "game/menu/zoxUILobbyInstance.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "platform/zoxPlatformInput.h"
#include "support/FakeSignIn.h"
#include "support/RecordingAudioDevice.h"
#include "support/RecordingMenus.h"
#include "support/ScopedSetting.h"
#include "support/VeraFont.h"
#include "ui/toolkit/combo.h"
#include "ui/zoxUICheckbox.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUISlider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The settings here are globals shared by the whole run, so the fixture's TearDown puts them back
// to their defaults. The default 0.5 is the last of kCycleValues, index 2, which is why tests
// wanting a different starting option set the value before opening the screen.
zoxCvar mt_cycle("mt_cycle", CVF_FLOAT, "0.5", "menu test: a float cycle box");
zoxCvar mt_mode("mt_mode", CVF_INT, "1", "menu test: a drop box");
zoxCvar mt_toggle("mt_toggle", CVF_BOOL, "0", "menu test: a check box");
zoxCvar mt_level("mt_level", CVF_FLOAT, "0.5", 0.0f, 1.0f, "menu test: a float slider");
// The integer counterpart of mt_level. Its bounds 0 and 10 become the slider's intMin and intMax,
// and the default 5 leaves room for a step of 2 both ways.
zoxCvar mt_count("mt_count", CVF_INT, "5", 0.0f, 10.0f, "menu test: an integer slider");

// One string per run of mt_record, so both the number of runs and their arguments can be compared.
// It is static and outlives a test, hence the clearing in SetUp.
std::vector<std::string> s_commandArgs;
// Joins the arguments of the running command with single spaces. Counting starts at 1 because
// argument 0 is the command's own name: "mt_record 7" records "7", and a run without arguments
// records an empty string.
void RecordCommand() {
	std::string line;
	for (int32_t i = 1; i < zox::cCommands->GetArgc(); ++i) {
		line += (i > 1 ? " " : "") + std::string(zox::cCommands->GetArgv(i));
	}
	s_commandArgs.push_back(line);
}
zoxCommandItem mt_record("mt_record", &RecordCommand);

// The values are what gets written to the variable; the labels are only shown. Both arrays must
// keep the same length as the 3 in the option list below, and the order is the order in which left
// and right step.
const char* const kCycleValues[] = {"0.1", "0.3", "0.5"};
const char* const kCycleLabels[] = {"$mt_low", "$mt_mid", "$mt_high"};
const uiMenuOptionList_t kCycleOptions = {kCycleValues, kCycleLabels, 3};
const char* const kModeValues[] = {"0", "1", "2"};
const char* const kModeLabels[] = {"Low", "Medium", "High"};
const uiMenuOptionList_t kModeOptions = {kModeValues, kModeLabels, 3};
// A tenth per step is also what the drag test rounds to, so changing it changes the expected
// values there.
const uiMenuSliderStep_t kTenth = {0, 1, 0.1f};
const uiMenuBindingInfo_t kFire = {-1, "mt_fire"};

// The row is value-initialised, so options, step, bindInfo, range and the widget pointers start
// out null and the flags zero. Name and label are the same string, which lets a test look a
// control up and check its text with one value.
uiMenuControl_t Row(int32_t type, const char* name, const char* cvar, int32_t row = 0) {
	uiMenuControl_t r{};
	r.type = type;
	r.name = name;
	r.label = name;
	r.cvar = cvar;
	r.row = row;
	return r;
}

// Every row kind, then the end of the table and a row past it.
std::vector<uiMenuControl_t> EveryKind() {
	// The rows all claim cell 9 on purpose: after renumbering, a row that still says 9 was not
	// renumbered. The last two entries must stay unbuilt, the first because it is the end marker
	// and the second because it follows it.
	std::vector<uiMenuControl_t> rows = {
		Row(UI_MENU_LABEL, "$mt_heading", nullptr, 9),
		Row(UI_MENU_BUTTON, "button", "mt_record 7", 9),
		Row(UI_MENU_DROPBOX, "dropbox", "mt_mode", 9),
		Row(UI_MENU_CHECKBOX, "checkbox", "mt_toggle", 9),
		Row(UI_MENU_SLIDER, "slider", "mt_level", 9),
		Row(UI_MENU_CYCLEBOX, "cyclebox", "mt_cycle", 9),
		Row(UI_MENU_BINDING, "binding", nullptr, 9),
		Row(UI_MENU_END, "end", nullptr, 9),
		Row(UI_MENU_CHECKBOX, "past the end", "mt_toggle", 9),
	};
	// These indices are the DROPBOX_ROW, SLIDER_ROW, CYCLE_ROW and BINDING_ROW of the enum below;
	// inserting a row in the table means moving them too.
	rows[2].options = &kModeOptions;
	rows[4].step = &kTenth;
	rows[5].options = &kCycleOptions;
	rows[6].bindInfo = &kFire;
	return rows;
}
// Names the positions in EveryKind's table and must keep its order. BUILT_ROWS comes out as 7,
// which is both the number of rows built and the index of the end row; BUILT_ROWS + 1 is the row
// past it.
enum { LABEL_ROW, BUTTON_ROW, DROPBOX_ROW, CHECKBOX_ROW, SLIDER_ROW, CYCLE_ROW, BINDING_ROW, BUILT_ROWS };

// Holds one screen at a time in menu, with a reference of its own that TearDown gives back. A test
// that releases the screen itself must set menu to null afterwards, or TearDown would release it a
// second time. Keys sent by the tests reach the screen through the bindings made in SetUp, and
// what the screen does is read back from the recorders audio and stack.
class zoxUIMenuInstanceTest : public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxCheckboxClass,
								  &agZoxSliderBarClass, &agZoxImageClass, &agZoxScrollBoxClass,
								  &agZoxMenuBoxClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		// The menu font's path is answered with the Vera test font, so text can be laid out
		// without the game's own data.
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		// The bindings are stored under the engine's key codes, so the toolkit's codes are
		// translated first. Without these bindings the screen would not know which key selects,
		// goes back or moves.
		for (const auto& [key, command] : kBinds) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		// Chosen so that half of it, 0.4, is easy to recognise in the recorded plays.
		snd_volume.Set(0.8f);
		s_commandArgs.clear();
	}
	void TearDown() override {
		// The screen goes before the base fixture is torn down, and the Advance after the release
		// lets its end run its course while the toolkit is still there.
		if (menu != nullptr) {
			menu->Release();
			Advance();
		}
		// Includes snd_volume, which SetUp changed, so a later test starts from the defaults no
		// matter what this one wrote.
		for (zoxCvar* v : {&mt_cycle, &mt_mode, &mt_toggle, &mt_level, &mt_count, &snd_volume}) {
			v->Set(v->GetDefault());
		}
		WidgetClassesTest::TearDown();
	}

	// A screen of the base class, its rows in one column, shown and focused.
	zoxUIMenuInstance* Open(std::vector<uiMenuControl_t>& table, bool renumber = true) {
		menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
		// This reference is the one TearDown, or the test itself, gives back with Release.
		menu->AddRef();
		column = AG_BoxNewVert(menu->m_pWindow, AG_BOX_EXPAND);
		// AddRows fills in the caller's own table, so after Open the test finds the built widgets,
		// labels, ranges and descriptions in rows. AddControls, by contrast, works on a copy.
		menu->AddRows(column, table.data(), table.size(), renumber);
		// The geometry is set before the window is created, so the rows are laid out in 640 by 480
		// by the time keys and clicks arrive.
		AG_WindowSetGeometryRect(menu->m_pWindow, AG_Rect{0, 0, 640, 480}, 0);
		menu->CreateWindow();
		Advance();
		Advance();
		return menu;
	}
	// The navigator takes the column first and the row second; Open puts its rows in column 0. The
	// result is null for a cell without a box, which some tests rely on to show that a row was not
	// built.
	ag_box* BoxOf(int row) { return menu->Navigation().Navigator().BoxAt(0, row); }
	// Reads the box without checking it, so the row must be one that was built.
	bool Editing(int row) { return (BoxOf(row)->flags & AG_ZOX_HOTBOX_EDITING) != 0; }
	// Column first, then row, the same order SetPos takes.
	std::pair<int, int> Cursor() {
		std::pair<int, int> c;
		menu->Navigation().GetPos(c.first, c.second);
		return c;
	}
	// The paths of the sounds in the order they were played since the recorder was last cleared. A
	// refused step shows up as a missing entry.
	std::vector<std::string> Sounds() const {
		std::vector<std::string> paths;
		for (const auto& play : audio.plays) {
			paths.push_back(play.path);
		}
		return paths;
	}

	// Toolkit keys paired with the menu commands SetUp binds them to.
	static constexpr std::pair<int, const char*> kBinds[] = {
		{AG_KEY_RETURN, "*menu_select"},
		{AG_KEY_ESCAPE, "*menu_back"},
		{AG_KEY_LEFT, "menu_left"},
		{AG_KEY_RIGHT, "menu_right"},
		{AG_KEY_UP, "menu_up"},
		{AG_KEY_DOWN, "menu_down"},
	};

	RecordingAudioDevice audio;
	// Stands in for the menu stack and notes what a screen asks of it: screens pushed, pops and
	// binding prompts. A pop is only counted, so a screen that asked to close can still be used by
	// the test.
	ScopedRecordingMenus stack;
	// The table the screen is built from outlives it, as the game's constant
	// tables do: TearDown releases the screen before the fixture goes.
	std::vector<uiMenuControl_t> rows;
	// The test's own reference; null means TearDown has nothing to release.
	zoxUIMenuInstance* menu = nullptr;
	// Belongs to the open screen's window and goes with it. Tests use it as a parent for further
	// labels and headers.
	ag_box* column = nullptr;
};

// The table is checked through three views of the same build: the control map by name, the
// navigator by cell, and the pointers AddRows wrote into the table.
TEST_F(zoxUIMenuInstanceTest, EveryRowKindIsBuiltInTableOrderUpToTheEndRow) {
	rows = EveryKind();
	Open(rows);
	struct kind_s {
		int row;
		bool (*isTag)(zoxUIControlMap::UIRTTIBase* tag);
	};
	// The heading is left out because it has no control. A binding row is expected to be a button
	// just like a button row; only its action differs.
	const kind_s kinds[] = {
		{BUTTON_ROW, [](zoxUIControlMap::UIRTTIBase* t) {
			 return dynamic_cast<zoxUIControlMap::UIRTTI<ag_zox_button>*>(t) != nullptr;
		 }},
		{DROPBOX_ROW,
			[](zoxUIControlMap::UIRTTIBase* t) { return dynamic_cast<zoxUIControlMap::UIRTTI<ag_combo>*>(t) != nullptr; }},
		{CHECKBOX_ROW, [](zoxUIControlMap::UIRTTIBase* t) {
			 return dynamic_cast<zoxUIControlMap::UIRTTI<ag_zox_checkbox>*>(t) != nullptr;
		 }},
		{SLIDER_ROW, [](zoxUIControlMap::UIRTTIBase* t) {
			 return dynamic_cast<zoxUIControlMap::UIRTTI<ag_zox_sliderbar>*>(t) != nullptr;
		 }},
		{CYCLE_ROW, [](zoxUIControlMap::UIRTTIBase* t) {
			 return dynamic_cast<zoxUIControlMap::UIRTTI<ag_zox_cycleBox>*>(t) != nullptr;
		 }},
		{BINDING_ROW, [](zoxUIControlMap::UIRTTIBase* t) {
			 return dynamic_cast<zoxUIControlMap::UIRTTI<ag_zox_button>*>(t) != nullptr;
		 }},
	};
	for (const kind_s& k : kinds) {
		SCOPED_TRACE(rows[k.row].name);
		zoxUIControlMap::UIRTTIBase* tag = nullptr;
		// One lookup gives both the widget, compared with the pointer in the table, and the tag
		// that records which type the widget was registered as.
		EXPECT_EQ(menu->m_pControlMap->ObjectForName(rows[k.row].name, &tag), rows[k.row].widget);
		ASSERT_NE(rows[k.row].widget, nullptr);
		EXPECT_TRUE(k.isTag(tag)) << "the control map tags the control with its kind";
		EXPECT_FALSE(static_cast<ag_widget*>(rows[k.row].widget)->flags & AG_WIDGET_FOCUSABLE)
			<< "the window keeps the keyboard focus";
	}
	// Seven rows are built, and all but the heading register a control.
	EXPECT_EQ(menu->m_pControlMap->Count(), 6u) << "a heading has no control";
	for (int i = 0; i < BUILT_ROWS; ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(rows[i].row, i) << "renumbered in table order";
		ag_box* box = BoxOf(i);
		ASSERT_NE(box, nullptr);
		// The shading goes by the renumbered cell, not by the 9 written in the table: cells 1, 3
		// and 5 are faint, cells 0, 2, 4 and 6 are not.
		EXPECT_EQ((box->flags & AG_ZOX_HOTBOX_FAINT) != 0, i % 2 == 1) << "odd rows are fainter";
		ASSERT_NE(rows[i].labelWidget, nullptr);
		EXPECT_EQ(std::string(static_cast<ag_zox_label*>(rows[i].labelWidget)->text.c_str()), rows[i].label);
	}
	EXPECT_EQ(BoxOf(BUILT_ROWS), nullptr) << "the end row is not built";
	EXPECT_EQ(BoxOf(BUILT_ROWS + 1), nullptr) << "nor anything after it";
	EXPECT_EQ(rows[BUILT_ROWS + 1].widget, nullptr);
	const zoxColor heading = static_cast<ag_zox_label*>(rows[LABEL_ROW].labelWidget)->color;
	EXPECT_EQ((std::vector<int>{heading.r, heading.g, heading.b}), (std::vector<int>{255, 255, 0}));
	// No language file has a text for this setting here, so the row falls back to the description
	// given with the variable.
	EXPECT_STREQ(rows[CYCLE_ROW].description, mt_cycle.GetDescription());

	// Building fills the rows in; the screen's end empties them again.
	menu->Release();
	// The reference is already given back; leaving the pointer set would make TearDown release it
	// again.
	menu = nullptr;
	Advance();
	// Runs over the whole table, including the two rows that were not built and had null pointers
	// from the start.
	for (const uiMenuControl_t& row : rows) {
		EXPECT_EQ(row.widget, nullptr) << row.name;
		EXPECT_EQ(row.labelWidget, nullptr) << row.name;
	}
	EXPECT_EQ(rows[SLIDER_ROW].range, nullptr) << "the range the screen made went with it";
}

// A screen's table is a constant every screen of its kind shares (the menu
// stack builds the next copy of a screen before the last one goes): each
// screen fills rows of its own and the table stays as written.
TEST_F(zoxUIMenuInstanceTest, TwoScreensBuiltFromOneTableEachFillRowsOfTheirOwn) {
	// Const, so filling it in place is not possible: AddControls has to return rows of its own,
	// which the screen also keeps as m_pControls.
	const std::vector<uiMenuControl_t> table = EveryKind();
	// These screens are held here and not in menu, because the fixture tracks only one; the test
	// must release both itself.
	zoxUIMenuInstance* screens[2] = {};
	const uiMenuControl_t* built[2] = {};
	for (int i = 0; i < 2; ++i) {
		screens[i] = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
		screens[i]->AddRef();
		ag_box* box = AG_BoxNewVert(screens[i]->m_pWindow, AG_BOX_EXPAND);
		built[i] = screens[i]->AddControls(box, table.data(), table.size(), true);
		EXPECT_EQ(screens[i]->m_pControls, built[i]);
	}
	for (int row = 0; row < BUILT_ROWS; ++row) {
		SCOPED_TRACE(table[row].name);
		EXPECT_EQ(table[row].labelWidget, nullptr) << "the table is left as written";
		EXPECT_EQ(table[row].widget, nullptr);
		// The table says 9 for the row and the copy says 0 to 6, so the number shows which of the
		// two was changed.
		EXPECT_EQ(built[0][row].row, row) << "the copy is renumbered, not the table";
		ASSERT_NE(built[0][row].labelWidget, nullptr);
		EXPECT_NE(built[0][row].labelWidget, built[1][row].labelWidget);
	}
	EXPECT_EQ(table[LABEL_ROW].row, 9);
	EXPECT_EQ(table[SLIDER_ROW].range, nullptr);
	ASSERT_NE(built[1][SLIDER_ROW].range, nullptr);
	EXPECT_NE(built[0][SLIDER_ROW].range, built[1][SLIDER_ROW].range) << "a range each";
	// Only the first screen ends here. If the two shared rows or a range, the second would now
	// find its pointers emptied.
	screens[0]->Release();
	Advance();
	EXPECT_NE(built[1][CYCLE_ROW].widget, nullptr) << "the first screen's end leaves the second its controls";
	// Reading through the range pointer, and not just comparing it, shows the second screen's
	// range outlived the first screen. It is a float range because the row names mt_level.
	EXPECT_TRUE(built[1][SLIDER_ROW].range->isFloat);
	screens[1]->Release();
	Advance();
}

TEST_F(zoxUIMenuInstanceTest, WithoutRenumberingRowsKeepTheirCells) {
	// Cells 4 and 2, out of order and with gaps, so neither the table position nor a compacted
	// numbering could pass for the wanted result. Sharing one variable between both rows is
	// allowed.
	rows = {Row(UI_MENU_CHECKBOX, "a", "mt_toggle", 4),
		Row(UI_MENU_CHECKBOX, "b", "mt_toggle", 2)};
	Open(rows, false);
	EXPECT_NE(BoxOf(4), nullptr);
	EXPECT_NE(BoxOf(2), nullptr);
	EXPECT_EQ(BoxOf(0), nullptr);
}

TEST_F(zoxUIMenuInstanceTest, AFloatCycleBoxStartsOnTheNearestValueAndSelectThenRightSetsTheNext) {
	// Set before the screen opens, since the starting position is looked up from the value the
	// variable has then. The text differs from the option "0.3", so a plain string comparison
	// would find no match.
	mt_cycle.Set("0.30000001");
	rows = EveryKind();
	Open(rows);
	ag_zox_cycleBox* box = static_cast<ag_zox_cycleBox*>(rows[CYCLE_ROW].widget);
	EXPECT_EQ(box->pos, 1u) << "0.30000001 selects the option 0.3";

	menu->Navigation().SetPos(0, CYCLE_ROW);
	Key(AG_KEY_RETURN);
	EXPECT_TRUE(Editing(CYCLE_ROW)) << "select on a highlighted cycle box starts editing";
	Key(AG_KEY_RIGHT);
	EXPECT_FLOAT_EQ(mt_cycle.GetFloat(), 0.5f) << "right sets the next value";
	EXPECT_EQ(Cursor(), (std::pair<int, int>{0, CYCLE_ROW})) << "the cursor stays while editing";
	// The box is on its last option, so this press changes nothing and, as the sound list below
	// shows, plays nothing.
	Key(AG_KEY_RIGHT);
	EXPECT_FLOAT_EQ(mt_cycle.GetFloat(), 0.5f) << "no wrap past the last";
	// Two steps back from 0.5: first 0.3, then 0.1.
	Key(AG_KEY_LEFT);
	Key(AG_KEY_LEFT);
	EXPECT_FLOAT_EQ(mt_cycle.GetFloat(), 0.1f);
	// Five keys but four sounds: one for starting the edit, then one for the step to 0.5 and one
	// each for the steps to 0.3 and 0.1. The refused step past the end has none.
	EXPECT_EQ(Sounds(), (std::vector<std::string>{zoxUIMenuInstance::ACTIVATE_SOUND,
							zoxUIMenuInstance::SELECT_SOUND, zoxUIMenuInstance::SELECT_SOUND,
							zoxUIMenuInstance::SELECT_SOUND}));
	for (const auto& play : audio.plays) {
		EXPECT_FLOAT_EQ(play.volume, 0.4f) << "half of snd_volume";
		EXPECT_EQ(play.flags, zoxAudio::SND_FLAG_RELATIVE) << "unpositioned";
	}
	Key(AG_KEY_RETURN);
	EXPECT_FALSE(Editing(CYCLE_ROW)) << "select again ends editing";
	// Left for last because it moves the cursor from the cycle box to the slider above it, which
	// was impossible while the editing lasted.
	Key(AG_KEY_UP);
	EXPECT_EQ(Cursor(), (std::pair<int, int>{0, CYCLE_ROW - 1})) << "and the cursor moves again";
}

// Runs each case on a newly built screen. The last one presses up and down before left: starting
// from 2 it must end on 1, so the two vertical keys neither changed the value nor left the row.
TEST_F(zoxUIMenuInstanceTest, ADropBoxStepsThroughItsOptionsWithoutWrapping) {
	struct step_s {
		const char* start;
		std::vector<int> keys;
		const char* value;
	};
	const step_s steps[] = {
		{"1", {AG_KEY_LEFT, AG_KEY_RIGHT}, "1"},
		{"1", {AG_KEY_RIGHT}, "2"},
		{"0", {AG_KEY_LEFT}, "0"},
		{"2", {AG_KEY_RIGHT}, "2"},
		{"2", {AG_KEY_UP, AG_KEY_DOWN, AG_KEY_LEFT}, "1"},
	};
	for (const step_s& s : steps) {
		SCOPED_TRACE(std::string(s.start) + " then " + std::to_string(s.keys.size()) + " keys");
		// Must come before Open, because the text shown is checked right after the screen is
		// built.
		mt_mode.Set(s.start);
		rows = EveryKind();
		Open(rows);
		ag_combo* combo = static_cast<ag_combo*>(rows[DROPBOX_ROW].widget);
		// The start value doubles as the index of its label only because kModeValues are 0, 1 and
		// 2 in order.
		EXPECT_STREQ(combo->tbox->ed->text, kModeLabels[std::atoi(s.start)]) << "the variable's option is shown";
		menu->Navigation().SetPos(0, DROPBOX_ROW);
		Key(AG_KEY_RETURN);
		ASSERT_TRUE(Editing(DROPBOX_ROW));
		for (int key : s.keys) {
			Key(key);
		}
		EXPECT_STREQ(mt_mode.GetValue(), s.value);
		EXPECT_EQ(Cursor(), (std::pair<int, int>{0, DROPBOX_ROW})) << "up and down do not move while editing";
		// The next case opens another screen in the same fixture, so this one has to be gone and
		// menu emptied first.
		menu->Release();
		menu = nullptr;
		Advance();
	}
}

TEST_F(zoxUIMenuInstanceTest, SelectOnAHighlightedRowActsByItsKind) {
	struct act_s {
		int row;
		uint8_t flags;
		const char* what;
		bool sound;
	};
	// The heading expects the activation sound although it does nothing else, and the silent
	// button must still run its command: the flag takes away the sound, not the action.
	const act_s acts[] = {
		{BUTTON_ROW, 0, "runs the command", true},
		{CHECKBOX_ROW, 0, "toggles the check box and its variable", true},
		{BINDING_ROW, 0, "opens the binding prompt", true},
		{LABEL_ROW, 0, "a heading does nothing", true},
		{BUTTON_ROW, UI_MENU_CONTROL_SILENT, "a silent row plays nothing", false},
	};
	for (const act_s& a : acts) {
		SCOPED_TRACE(a.what);
		rows = EveryKind();
		// Set between building the table and opening the screen, so the row carries the flag from
		// the start.
		rows[a.row].flags = a.flags;
		Open(rows);
		// The recorders are shared by the cases of this loop; without clearing them, a later case
		// would see what an earlier one did.
		audio.plays.clear();
		s_commandArgs.clear();
		stack.menus.bindings.clear();
		mt_toggle.Set("0");
		menu->Navigation().SetPos(0, a.row);
		Key(AG_KEY_RETURN);
		EXPECT_EQ(Sounds(), a.sound ? std::vector<std::string>{zoxUIMenuInstance::ACTIVATE_SOUND}
									: std::vector<std::string>{});
		// Compares against the row's kind in both directions, so a row that sets off another row's
		// action fails as well.
		EXPECT_EQ(s_commandArgs, a.row == BUTTON_ROW ? std::vector<std::string>{"7"} : std::vector<std::string>{});
		EXPECT_EQ(mt_toggle.GetBool(), a.row == CHECKBOX_ROW);
		EXPECT_EQ(stack.menus.bindings,
			a.row == BINDING_ROW ? std::vector<std::string>{"binding"} : std::vector<std::string>{});
		EXPECT_FALSE(Editing(a.row));
		menu->Release();
		menu = nullptr;
		Advance();
	}
}

TEST_F(zoxUIMenuInstanceTest, SelectOnARowThatIsNotHighlightedDoesNothing) {
	rows = EveryKind();
	Open(rows);
	// The cursor sits on the heading, so the other rows get the key without being lit. None of
	// them may run, toggle or start editing.
	menu->Navigation().SetPos(0, LABEL_ROW);
	Key(AG_KEY_RETURN);
	EXPECT_TRUE(s_commandArgs.empty());
	EXPECT_FALSE(mt_toggle.GetBool());
	for (int i = 0; i < BUILT_ROWS; ++i) {
		EXPECT_FALSE(Editing(i)) << i;
	}
}

TEST_F(zoxUIMenuInstanceTest, RowsNamingAMissingVariableKeepTheirStateAndNeverEdit) {
	rows = EveryKind();
	// The four kinds that show a variable's value. The button and the binding row do not depend on
	// one and stay as they are.
	for (int i : {DROPBOX_ROW, CHECKBOX_ROW, SLIDER_ROW, CYCLE_ROW}) {
		rows[i].cvar = "mt_missing";
	}
	Open(rows);
	// The slider is the one kind left without a control here; the other three are built and show a
	// neutral state: position 0, unticked, empty text.
	EXPECT_EQ(rows[SLIDER_ROW].widget, nullptr) << "a slider without its variable has no control";
	EXPECT_EQ(static_cast<ag_zox_cycleBox*>(rows[CYCLE_ROW].widget)->pos, 0u);
	EXPECT_FALSE(AG_CheckboxGetState(&static_cast<ag_zox_checkbox*>(rows[CHECKBOX_ROW].widget)->checkbox));
	EXPECT_STREQ(static_cast<ag_combo*>(rows[DROPBOX_ROW].widget)->tbox->ed->text, "");
	EXPECT_EQ(rows[CYCLE_ROW].description, nullptr);

	menu->Navigation().SetPos(0, SLIDER_ROW);
	Key(AG_KEY_RETURN);
	EXPECT_FALSE(Editing(SLIDER_ROW)) << "no control, nothing to edit";
	// Had the row been editing, down would have been held back; the move to the cycle box shows it
	// was not.
	Key(AG_KEY_DOWN);
	EXPECT_EQ(Cursor(), (std::pair<int, int>{0, CYCLE_ROW}));
	for (int row : {CYCLE_ROW, DROPBOX_ROW}) {
		menu->Navigation().SetPos(0, row);
		// Select, step, select again: the full editing sequence, which must find nothing to write
		// to.
		Key(AG_KEY_RETURN);
		Key(AG_KEY_RIGHT);
		Key(AG_KEY_RETURN);
	}
	menu->Navigation().SetPos(0, CHECKBOX_ROW);
	Key(AG_KEY_RETURN);
	// The lookup still fails after all the key presses, so none of the rows created the variable
	// by writing to it.
	EXPECT_EQ(zox::cCvars->Get("mt_missing"), nullptr) << "nothing was ever set";
	// The variables these rows name in the unchanged table keep their defaults as well.
	EXPECT_FLOAT_EQ(mt_cycle.GetFloat(), 0.5f);
	EXPECT_STREQ(mt_mode.GetValue(), "1");
	EXPECT_FALSE(mt_toggle.GetBool());
}

// Every row's box hears every key-up: a heading, which never has a control,
// says nothing, and a row that lost its control names itself once per key.
TEST_F(zoxUIMenuInstanceTest, OnlyARowThatLostItsControlWarnsOnAKeyUp) {
	rows = EveryKind();
	rows[SLIDER_ROW].cvar = "mt_missing";
	Open(rows);
	// Drops what was printed while building the screen, so that only the key's own messages are
	// searched.
	app.app.printed.clear();
	Key(AG_KEY_DOWN);
	const std::string& printed = app.app.printed;
	// The message puts the row's name in brackets, so the search for the heading's name with its
	// brackets would find a warning about it.
	EXPECT_EQ(printed.find(std::string("(") + rows[LABEL_ROW].name + ")"), std::string::npos) << printed;
	EXPECT_NE(printed.find(std::string("pControl->widget (") + rows[SLIDER_ROW].name + ") is null"), std::string::npos)
		<< printed;
}

TEST_F(zoxUIMenuInstanceTest, ARowWithoutItsControlIgnoresTheEditingKeys) {
	rows = EveryKind();
	rows[SLIDER_ROW].cvar = "mt_missing";
	Open(rows);
	// Editing forced on from outside (a screen's own code).
	BoxOf(SLIDER_ROW)->flags |= AG_ZOX_HOTBOX_EDITING;
	menu->Navigation().SetPos(0, SLIDER_ROW);
	// The editing flag is set but there is no control to step. Both keys must be swallowed: the
	// cursor stays and no value moves.
	Key(AG_KEY_RIGHT);
	Key(AG_KEY_LEFT);
	EXPECT_EQ(Cursor(), (std::pair<int, int>{0, SLIDER_ROW}));
	EXPECT_FLOAT_EQ(mt_level.GetFloat(), 0.5f);
	Key(AG_KEY_ESCAPE);
	EXPECT_FALSE(Editing(SLIDER_ROW)) << "the back key still ends the editing";
}

TEST_F(zoxUIMenuInstanceTest, TheSliderEditsItsVariableThroughItsRange) {
	rows = EveryKind();
	rows[SLIDER_ROW].cvar = "mt_count";
	// The middle number is the step for integer variables and the last the step for float ones.
	// With mt_count at 5, one press gives 7.
	uiMenuSliderStep_t two = {0, 2, 0.0f};
	rows[SLIDER_ROW].step = &two;
	Open(rows);
	ASSERT_NE(rows[SLIDER_ROW].range, nullptr);
	// The range follows the variable's type, and its limits are the ones mt_count was declared
	// with.
	EXPECT_FALSE(rows[SLIDER_ROW].range->isFloat);
	EXPECT_EQ((std::vector<int>{rows[SLIDER_ROW].range->intMin, rows[SLIDER_ROW].range->intValue,
				  rows[SLIDER_ROW].range->intMax}),
		(std::vector<int>{0, 5, 10}));
	menu->Navigation().SetPos(0, SLIDER_ROW);
	Key(AG_KEY_RETURN);
	Key(AG_KEY_RIGHT);
	EXPECT_EQ(mt_count.GetInt(), 7) << "the slider steps by its own keys and the row writes the variable";
}

TEST_F(zoxUIMenuInstanceTest, AKeyPressMovesAFloatSliderByAboutATwentiethOfItsRange) {
	struct range_s {
		const char* what;
		float min, max, rowStep;
		float step;
	};
	// Worked through: a twentieth of 1 to 10 is 0.45 and the step becomes 0.5; of 45 to 120 it is
	// 3.75 and becomes 5; of 0 to 1 it is 0.05 and stays. The row's own 0.25 wins because it is
	// larger than 0.05. With equal ends a twentieth would be 0, which could not move anything, so
	// the row's step is used.
	const range_s ranges[] = {
		{"mouse sensitivity 1 to 10 with its fine step", 1.0f, 10.0f, 0.009765625f, 0.5f},
		{"a volume 0 to 1", 0.0f, 1.0f, 0.015625f, 0.05f},
		{"a field of view 45 to 120 in degrees", 45.0f, 120.0f, 1.0f, 5.0f},
		{"a row's step coarser than a twentieth stays", 0.0f, 1.0f, 0.25f, 0.25f},
		{"an empty range keeps the row's step", 3.0f, 3.0f, 0.1f, 0.1f},
	};
	for (const range_s& r : ranges) {
		EXPECT_FLOAT_EQ(zoxUIMenuInstance::KeyStep(r.min, r.max, r.rowStep), r.step) << r.what;
	}

	// Through the keys: five presses of Right on the 0 to 1 slider.
	rows = EveryKind();
	// Five presses of this step alone would only reach 0.55. With the key step of 0.05 they reach
	// 0.5 + 5 x 0.05 = 0.75.
	uiMenuSliderStep_t fine = {0, 0, 0.01f};
	rows[SLIDER_ROW].step = &fine;
	mt_level.Set("0.5");
	Open(rows);
	menu->Navigation().SetPos(0, SLIDER_ROW);
	Key(AG_KEY_RETURN);
	for (int press = 0; press < 5; ++press) {
		Key(AG_KEY_RIGHT);
	}
	// Compared with a tolerance because five float additions do not land exactly on 0.75.
	EXPECT_NEAR(mt_level.GetFloat(), 0.75f, 1e-4f) << "five presses move a quarter of the range, not 0.05";
}

// A lit slider answers the arrows as a lit cycle box does, without Enter.
TEST_F(zoxUIMenuInstanceTest, TheArrowsMoveALitSliderWithoutEditingIt) {
	struct press_s {
		const char* what;
		std::vector<int> keys;
		// From 5 in steps of 2: right gives 7, left gives 3, and two rights and a left pass
		// through 7 and 9 back to 7.
		int value;
	} cases[] = {
		{"right", {AG_KEY_RIGHT}, 7},
		{"left", {AG_KEY_LEFT}, 3},
		{"right twice, then left", {AG_KEY_RIGHT, AG_KEY_RIGHT, AG_KEY_LEFT}, 7},
	};
	uiMenuSliderStep_t two = {0, 2, 0.0f};
	for (const press_s& c : cases) {
		SCOPED_TRACE(c.what);
		// Each case starts from 5 again, set before the slider reads it.
		mt_count.Set(5);
		rows = EveryKind();
		rows[SLIDER_ROW].cvar = "mt_count";
		rows[SLIDER_ROW].step = &two;
		Open(rows);
		menu->Navigation().SetPos(0, SLIDER_ROW);
		Advance();
		for (int key : c.keys) {
			Key(key);
		}
		EXPECT_EQ(mt_count.GetInt(), c.value);
		EXPECT_FALSE(Editing(SLIDER_ROW));
		// Left and right belong to the slider here; if they also moved the cursor, the next press
		// would go to another row.
		EXPECT_EQ(Cursor(), (std::pair<int, int>{0, SLIDER_ROW}));
		menu->Release();
		menu = nullptr;
		Advance();
	}
}

// One back key is one step back: out of the editing, not the screen too.
TEST_F(zoxUIMenuInstanceTest, TheBackKeyWhileEditingEndsOnlyTheEditingAndASecondClosesTheScreen) {
	rows = EveryKind();
	Open(rows);
	menu->Navigation().SetPos(0, CYCLE_ROW);
	Key(AG_KEY_RETURN);
	// Without this check the test could pass for the wrong reason: if editing had not begun, there
	// would be nothing for the first back key to end.
	ASSERT_TRUE(Editing(CYCLE_ROW));
	Key(AG_KEY_ESCAPE);
	EXPECT_FALSE(Editing(CYCLE_ROW));
	EXPECT_EQ(stack.menus.pops, 0) << "the back key that ended the editing closed the screen";
	Key(AG_KEY_ESCAPE);
	EXPECT_EQ(stack.menus.pops, 1);
	// The recorded pop did not remove the screen, so the same one can be tried again with backing
	// out forbidden; the count must stay at 1.
	menu->m_bAllowBack = false;
	Key(AG_KEY_ESCAPE);
	EXPECT_EQ(stack.menus.pops, 1) << "a screen that does not allow backing out stays";
}

TEST_F(zoxUIMenuInstanceTest, ABindingShowsItsKeysInUpperCaseOrUnbound) {
	struct binding_s {
		std::vector<int> slots;
		std::string text;
	};
	// The first case binds nothing and gets the placeholder text; two keys on one command are
	// joined with a plus sign.
	const binding_s cases[] = {
		{{}, "$WORD_UNBOUND"},
		{{'f'}, "F"},
		{{'f', 'g'}, "F + G"},
	};
	for (const binding_s& c : cases) {
		SCOPED_TRACE(c.text);
		// Bound before the screen opens, so the button's text already has the keys to show.
		for (int slot : c.slots) {
			zox::cActions->BindCommand(slot, "mt_fire");
		}
		rows = EveryKind();
		Open(rows);
		ag_zox_button* button = static_cast<ag_zox_button*>(rows[BINDING_ROW].widget);
		ASSERT_NE(button->lbl, nullptr);
		EXPECT_EQ(std::string(button->lbl->text.c_str()), c.text);
		menu->Release();
		menu = nullptr;
		Advance();
		// Undone per case: otherwise the key from the second case would still be bound when the
		// third one binds its own.
		for (int slot : c.slots) {
			zox::cActions->UnBindCommand(slot, "mt_fire");
		}
	}
}

TEST_F(zoxUIMenuInstanceTest, ABindingRowWithoutItsTargetDoesNothing) {
	rows = EveryKind();
	// Without bindInfo the row does not know which command to bind, so selecting it must not open
	// a prompt.
	rows[BINDING_ROW].bindInfo = nullptr;
	Open(rows);
	menu->Navigation().SetPos(0, BINDING_ROW);
	Key(AG_KEY_RETURN);
	EXPECT_TRUE(stack.menus.bindings.empty());
}

// Counts the calls of CountCallback; tests set it to 0 before the part they measure.
int s_callbacks = 0;
zoxUIMenuInstance* s_calledWith = nullptr;
void CountCallback(zoxUIMenuInstance* screen) {
	++s_callbacks;
	s_calledWith = screen;
}

TEST_F(zoxUIMenuInstanceTest, NavigatorEntriesOpenTheirScreenAndCallTheirFunction) {
	// The two numbers are column and row in the navigator. The first entry has only a screen to
	// open, the second only a function to call, so each effect can be seen apart from the other.
	const menuNavigator_t entries[] = {
		{"$mt_play", "mtPlayScreen", 0, 0, nullptr},
		{"$mt_options", nullptr, 0, 1, &CountCallback},
	};
	menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
	menu->AddRef();
	ag_box* box = AG_BoxNewVert(menu->m_pWindow, AG_BOX_EXPAND);
	menu->AddNavigators(box, entries, 2, 1, 1.0f);
	AG_WindowSetGeometryRect(menu->m_pWindow, AG_Rect{0, 0, 640, 480}, 0);
	menu->CreateWindow();
	Advance();
	Advance();
	// The screen keeps a pointer to this very array and no copy, and m_pActiveNavigator later
	// points at an element of it.
	EXPECT_EQ(menu->Navigation().m_pNavigators, entries);
	ag_box* first = menu->Navigation().Navigator().BoxAt(0, 0);
	ag_box* second = menu->Navigation().Navigator().BoxAt(0, 1);
	EXPECT_TRUE(AG_ZoxHotBoxHighlighted(first)) << "the entry at (0, 0) starts highlighted";
	EXPECT_FALSE(AG_ZoxHotBoxHighlighted(second));

	s_callbacks = 0;
	Key(AG_KEY_RETURN);
	// The screen is opened by its class name through the menu stack, which only records the
	// request here, so the present screen stays up for the rest of the test.
	EXPECT_EQ(stack.menus.pushed, std::vector<std::string>{"mtPlayScreen"});
	EXPECT_EQ(menu->m_pActiveNavigator, &entries[0]);
	EXPECT_EQ(s_callbacks, 0);
	Key(AG_KEY_DOWN);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(s_callbacks, 1);
	EXPECT_EQ(s_calledWith, menu);
	EXPECT_EQ(stack.menus.pushed.size(), 1u) << "an entry without a class opens nothing";
	EXPECT_EQ(Sounds().back(), zoxUIMenuInstance::ACTIVATE_SOUND);

	// The left button over a highlighted entry activates it too.
	const AG_Rect2& r = second->wid.rView;
	Click(r.x1 + 2, r.y1 + 2);
	EXPECT_EQ(s_callbacks, 2);

	// And over one not lit yet, no motion told first: one click opens it.
	ASSERT_FALSE(AG_ZoxHotBoxHighlighted(first));
	const AG_Rect2& f = first->wid.rView;
	Click(f.x1 + 2, f.y1 + 2);
	// The first name was recorded by the select key, the second by this click.
	EXPECT_EQ(stack.menus.pushed, (std::vector<std::string>{"mtPlayScreen", "mtPlayScreen"}));
	EXPECT_TRUE(AG_ZoxHotBoxHighlighted(first));
	EXPECT_FALSE(AG_ZoxHotBoxHighlighted(second));
	EXPECT_EQ(menu->m_pActiveNavigator, &entries[0]);
}

// A window too small for its entries cuts the last off, and the toolkit
// hands a cut box no keys: the lit one still answers its select key, and the
// keys that move the cursor still move it.
TEST_F(zoxUIMenuInstanceTest, AnEntryTheWindowCutOffStillAnswersItsKey) {
	// Three entries in a window only 40 pixels high. The last one has a screen and no function, so
	// its answer cannot be mistaken for that of the entries above.
	const menuNavigator_t entries[] = {
		{"$mt_play", nullptr, 0, 0, &CountCallback},
		{"$mt_options", nullptr, 0, 1, &CountCallback},
		{"$mt_quit", "mtPlayScreen", 0, 2, nullptr},
	};
	menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
	menu->AddRef();
	ag_box* box = AG_BoxNewVert(menu->m_pWindow, AG_BOX_EXPAND);
	menu->AddNavigators(box, entries, 3, 1, 1.0f);
	AG_WindowSetGeometryRect(menu->m_pWindow, AG_Rect{0, 0, 640, 40}, 0);
	menu->CreateWindow();
	Advance();
	Advance();
	ag_box* last = menu->Navigation().Navigator().BoxAt(0, 2);
	// The test means nothing unless the last entry is really cut and the first is not, so both are
	// required before any key is sent.
	ASSERT_TRUE(zoxUIMenuInstance::IsCut(&last->wid)) << "the window is too small for three entries";
	ASSERT_FALSE(zoxUIMenuInstance::IsCut(&menu->Navigation().Navigator().BoxAt(0, 0)->wid));

	s_callbacks = 0;
	// First down and select reach the second entry, still handled in the ordinary way, for a count
	// of 1. The next down goes to the cut entry, whose select must add a pushed screen and leave
	// the count alone.
	Key(AG_KEY_DOWN);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(s_callbacks, 1) << "the second entry";
	Key(AG_KEY_DOWN);
	EXPECT_EQ(Cursor(), std::make_pair(0, 2));
	Key(AG_KEY_RETURN);
	EXPECT_EQ(stack.menus.pushed, std::vector<std::string>{"mtPlayScreen"}) << "the cut entry opens its screen";
	EXPECT_EQ(s_callbacks, 1) << "once, by the entry lit";
	Key(AG_KEY_UP);
	EXPECT_EQ(Cursor(), std::make_pair(0, 1)) << "the cursor leaves the cut entry";
}

TEST_F(zoxUIMenuInstanceTest, OneClickOnACheckBoxOrBindingRowsNameActsAsTheSelectKey) {
	rows = EveryKind();
	Open(rows);
	const auto toggled = [] { return mt_toggle.GetBool() ? 1 : 0; };
	const auto prompts = [this] { return static_cast<int>(stack.menus.bindings.size()); };
	// The cases share one screen and their order matters: the first click turns the check box on,
	// and the second, on the box itself, turns it off again, hence the expected 0. If that click
	// were handled by both the box and its row, the value would end up at 1.
	const struct {
		const char* what;
		int row;
		bool onName;
		std::function<int()> count;
		int expected;
	} cases[] = {
		{"the check box's name toggles it", CHECKBOX_ROW, true, toggled, 1},
		{"the box itself toggles it once", CHECKBOX_ROW, false, toggled, 0},
		{"the binding's name opens its prompt", BINDING_ROW, true, prompts, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// Puts the cursor on another row first, so that finding it on the clicked row afterwards
		// is the click's doing.
		menu->Navigation().SetPos(0, BUTTON_ROW);
		const auto* target = static_cast<const ag_widget*>(c.onName ? rows[c.row].labelWidget : rows[c.row].widget);
		ASSERT_NE(target, nullptr);
		Click(target->rView.x1 + 2, target->rView.y1 + 2);
		EXPECT_EQ(c.count(), c.expected);
		if (c.onName) {
			EXPECT_EQ(Cursor(), std::make_pair(0, c.row)) << "the row clicked is lit";
		}
	}
	// The setting went on and off again, and the box has to agree with it after a click on the
	// name and one on the box.
	const auto* box = static_cast<const AG_ZoxCheckbox*>(rows[CHECKBOX_ROW].widget);
	EXPECT_EQ(box->checkbox.state, 0) << "the box shows the setting";
}

TEST_F(zoxUIMenuInstanceTest, ASettingsDescriptionIsInThePlayersLanguageWhereItsFilesHaveOne) {
	// Only mt_toggle gets a text. The missing entry for mt_cycle is what the fallback check below
	// needs.
	files.Set("localization/loc_english.txt", "desc_mt_toggle = \"A box to tick\"\n");
	// The two escaped bytes are an accented a in UTF-8. The space after them ends the escape; a
	// letter from a to f there would be read as part of it.
	files.Set("localization/loc_french.txt", "desc_mt_toggle = \"Une case \xC3\xA0 cocher\"\n");
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	// The translation object is global, so leftovers are dropped before the two files are read,
	// and the texts of this test are dropped again at the end.
	translation.Clear();
	translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
	translation.ParseLocalizationFile("loc_french.txt", LANGUAGE_FRENCH);
	const struct {
		int language;
		const char* toggle;
	} cases[] = {{LANGUAGE_ENGLISH, "A box to tick"}, {LANGUAGE_FRENCH, "Une case \xC3\xA0 cocher"}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.language);
		// Lives for one pass of the loop. The screen is opened and released inside it, so the
		// description is looked up while this language is set.
		ScopedSetting language("g_language", c.language, ScopedSetting::store_e::SET);
		rows = EveryKind();
		Open(rows);
		EXPECT_STREQ(rows[CHECKBOX_ROW].description, c.toggle);
		EXPECT_STREQ(rows[CYCLE_ROW].description, mt_cycle.GetDescription()) << "without a text, the setting's own";
		menu->Release();
		menu = nullptr;
		Advance();
	}
	translation.Clear();
}

// The language files as shipped: each setting a page of the options or the
// lobby's settings shows has its description in every language, the French
// one French, and the buttons' "Go" is French too.
TEST(MenuTexts, EverySettingShownIsDescribedInEveryLanguage) {
	// The order matters below, where index 0 is taken as English and index 1 as French.
	const char* const languages[] = {"english", "french", "german", "italian", "spanish"};
	std::map<std::string, std::string> texts[std::size(languages)];
	for (size_t language = 0; language < std::size(languages); ++language) {
		std::ifstream file(std::string(ZOX_LOCALIZATION_DIR) + "/loc_" + languages[language] + ".txt");
		ASSERT_TRUE(file) << languages[language];
		for (std::string line; std::getline(file, line);) {
			const size_t equals = line.find(" = \"");
			// There must be at least one character after the opening quote. For a line ending in
			// that quote, the final quote would be the opening one and the length below would wrap
			// around to a huge number.
			if (equals != std::string::npos && line.size() > equals + 4 && line.back() == '"') {
				// The separator is 4 characters long and the closing quote 1. For word_go = "Go"
				// the line has 14 characters and the separator is at 7: the text starts at 11 and
				// is 14 - 7 - 5 = 2 long.
				texts[language][line.substr(0, equals)] = line.substr(equals + 4, line.size() - equals - 5);
			}
		}
	}
	std::vector<std::string> keys = {"word_go"};
	const struct {
		const uiMenuControl_t* rows;
		uint32_t count;
	} tables[] = {
		{g_optionInputMenuControls, OPTION_INPUT_CONTROL_COUNT},
		{g_optionGameplayMenuControls, OPTION_GAMEPLAY_CONTROL_COUNT},
		{g_optionGraphicsMenuControls, OPTION_GRAPHICS_CONTROL_COUNT},
		{g_optionAudioMenuControls, OPTION_AUDIO_CONTROL_COUNT},
		{g_optionVideoMenuControls, OPTION_VIDEO_CONTROL_COUNT},
		{g_optionLobbyControls, zoxUILobbyOptionsMenuInstance::ROWS},
	};
	for (const auto& table : tables) {
		// Stops at the end row or at the count, whichever comes first, since a table may carry
		// unused rows after its end.
		for (uint32_t i = 0; i < table.count && table.rows[i].type != UI_MENU_END; ++i) {
			const uiMenuControl_t& row = table.rows[i];
			// The kinds that show a variable. A button also uses the cvar field, but for a
			// command, which has no description.
			const bool setting = row.type == UI_MENU_CHECKBOX || row.type == UI_MENU_SLIDER ||
				row.type == UI_MENU_CYCLEBOX || row.type == UI_MENU_DROPBOX;
			if (setting && row.cvar != nullptr) {
				keys.push_back(std::string("desc_") + row.cvar);
			}
		}
	}
	// Guards against an empty pass: if the tables yielded no settings, the loop below would
	// succeed without having checked much.
	ASSERT_GT(keys.size(), 40u) << "the pages' settings were found";
	for (const std::string& key : keys) {
		for (size_t language = 0; language < std::size(languages); ++language) {
			EXPECT_EQ(texts[language].count(key), 1u) << key << " has no text in " << languages[language];
		}
		// Indexing adds an empty text for a key that is missing, so one absent from both languages
		// fails here too.
		EXPECT_NE(texts[1][key], texts[0][key]) << key << " is English in French";
	}
}

// The prompts under the typing screens in the game's own font and texts, in
// the small windows where they were cut: every text inside the window.
TEST_F(zoxUIMenuInstanceTest, TheTypingScreensPromptsShowWholeInSmallWindows) {
	// Replaces the Vera font put in place by SetUp, because this test measures the width of text
	// and that depends on the font.
	files.Set(zoxUIMenuInstance::FONT_FILE,
		agtest::ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"));
	std::ifstream english(std::string(ZOX_LOCALIZATION_DIR) + "/loc_english.txt", std::ios::binary);
	files.Set("localization/loc_english.txt",
		std::string((std::istreambuf_iterator<char>(english)), std::istreambuf_iterator<char>()));
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	translation.Clear();
	translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
	ScopedSetting language("g_language", LANGUAGE_ENGLISH, ScopedSetting::store_e::SET);
	// Gives the delete prompt a key to name.
	zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(AG_KEY_BACKSPACE), "menu_delete");
	const struct {
		const char* screen;
		int width;
		int height;
	} cases[] = {{"zoxUIJoinAddressInstance", 640, 480}, {"zoxUIOptionEnterCheatMenuInstance", 800, 600}};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.screen) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
		// The size is held in several places: the application, the driver and the recorder's
		// display. All are changed before the screen is created, so that its layout and font size
		// agree.
		app.app.m_iWidth = c.width;
		app.app.m_iHeight = c.height;
		drv->w = static_cast<unsigned>(c.width);
		drv->h = static_cast<unsigned>(c.height);
		agtest::Recorder().displayW = static_cast<unsigned>(c.width);
		agtest::Recorder().displayH = static_cast<unsigned>(c.height);
		menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create(c.screen));
		ASSERT_NE(menu, nullptr);
		menu->AddRef();
		menu->CreateWindow();
		Advance();
		Advance();
		const AG_Rect2& window = menu->m_pWindow->wid.rView;
		std::vector<const ag_widget*> labels;
		// Gathers the labels with text at any depth below the window, parents before their
		// children. A lambda has no name for itself, so it is passed along as its own second
		// argument.
		const auto collect = [&labels](const ag_object* object, const auto& self) -> void {
			for (const ag_object* child = object->firstChild; child != nullptr; child = child->next) {
				if (child->cls == &agZoxLabelClass && !reinterpret_cast<const ag_zox_label*>(child)->text.IsEmpty()) {
					labels.push_back(reinterpret_cast<const ag_widget*>(child));
				}
				self(child, self);
			}
		};
		collect(&menu->m_pWindow->wid.obj, collect);
		ASSERT_FALSE(labels.empty());
		for (const ag_widget* label : labels) {
			ag_size_req asked{};
			// Asks for the width the text wants. The rectangle a cut label was given could still
			// lie inside the window, so checking that alone would miss the cut.
			AG_WidgetSizeReq(const_cast<ag_widget*>(label), &asked);
			const std::string text = reinterpret_cast<const ag_zox_label*>(label)->text.c_str();
			EXPECT_GE(label->rView.x1, window.x1) << text;
			EXPECT_LE(label->rView.x1 + asked.w, window.x1 + window.w) << text << " runs past the window's right edge";
		}
		EXPECT_LE(window.x1 + window.w, c.width) << "the window stays on the screen";
		menu->Release();
		menu = nullptr;
		Advance();
	}
	translation.Clear();
}

// The wheel moves the rows under a pointer that stays put: the row now under
// it is lit, not the one it was over before the step.
TEST_F(zoxUIMenuInstanceTest, AfterAWheelStepTheLitRowIsTheOneUnderThePointer) {
	// Forty rows are more than 480 pixels can show, so the list has something to scroll. They can
	// be identical, since this test looks only at their boxes.
	rows.assign(40, Row(UI_MENU_CHECKBOX, "checkbox", "mt_toggle"));
	menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
	menu->AddRef();
	AG_ZoxScrollBox* list = AG_ZoxScrollBoxNew(menu->m_pWindow, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	menu->AddRows(list, rows.data(), rows.size(), true);
	AG_WindowSetGeometryRect(menu->m_pWindow, AG_Rect{0, 0, 640, 480}, 0);
	menu->CreateWindow();
	Advance();
	Advance();
	// Finds the row at a point from the present rectangles. Points on an edge belong to no row,
	// and -1 means nothing was hit.
	const auto under = [this](int x, int y) {
		for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
			const AG_Rect2& r = BoxOf(row)->wid.rView;
			if (x > r.x1 && x < r.x2 && y > r.y1 && y < r.y2) {
				return row;
			}
		}
		return -1;
	};
	const AG_Rect2& third = BoxOf(3)->wid.rView;
	// Copied as numbers before scrolling: the rectangle moves with its row, while the pointer has
	// to stay where it is.
	const int x = third.x1 + 4;
	const int y = (third.y1 + third.y2) / 2;
	Motion(x, y);
	Advance();
	ASSERT_TRUE(AG_ZoxHotBoxHighlighted(BoxOf(3)));
	int now = 3;
	for (int step = 1; step <= 4; ++step) {
		SCOPED_TRACE(step);
		// No motion is sent along with the wheel, so the screen has to work out by itself which
		// row has come under the pointer.
		Press(x, y, AG_MOUSE_WHEELDOWN);
		Release(x, y, AG_MOUSE_WHEELDOWN);
		Advance();
		now = under(x, y);
		ASSERT_GE(now, 0);
		for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
			// Checks the rows one by one for both answers: the one under the pointer is lit and
			// the others, including the one lit before, are not.
			EXPECT_EQ(AG_ZoxHotBoxHighlighted(BoxOf(row)), row == now) << "row " << row << ", row " << now << " under the pointer";
		}
	}
	// If nothing had scrolled, row 3 would still be the right answer at each step and the loop
	// would prove nothing.
	EXPECT_GT(now, 3) << "the wheel scrolled the rows under the pointer";
}

// A heading is no setting: the pointer passing over it leaves the lit row lit.
TEST_F(zoxUIMenuInstanceTest, ThePointerOverAHeadingLightsNothing) {
	rows = EveryKind();
	Open(rows);
	// Lights a known row first; with nothing lit, the pointer's passing over the heading could not
	// be seen to leave it alone.
	menu->Navigation().SetPos(0, BUTTON_ROW);
	const AG_Rect2& heading = BoxOf(LABEL_ROW)->wid.rView;
	Motion(heading.x1 + 4, heading.y1 + 4);
	Advance();
	EXPECT_FALSE(AG_ZoxHotBoxHighlighted(BoxOf(LABEL_ROW)));
	EXPECT_TRUE(AG_ZoxHotBoxHighlighted(BoxOf(BUTTON_ROW)));
	// Any other row lights under it.
	const AG_Rect2& toggle = BoxOf(CHECKBOX_ROW)->wid.rView;
	Motion(toggle.x1 + 4, toggle.y1 + 4);
	Advance();
	EXPECT_TRUE(AG_ZoxHotBoxHighlighted(BoxOf(CHECKBOX_ROW)));
}

TEST_F(zoxUIMenuInstanceTest, ARecreatedScreenReopensOnItsRememberedRow) {
	rows = EveryKind();
	Open(rows);
	menu->Navigation().SetPos(0, BINDING_ROW);
	// Remembering takes an explicit call, and so does going back to the remembered row after the
	// reopening below.
	menu->SavePosition();
	menu->Release();
	menu = nullptr;
	Advance();

	// The same table serves again, as the end of the first screen emptied the pointers it had
	// filled in.
	Open(rows);
	menu->RestoreLastInstancePosition();
	EXPECT_EQ(Cursor(), (std::pair<int, int>{0, BINDING_ROW}));
	EXPECT_TRUE(AG_ZoxHotBoxHighlighted(BoxOf(BINDING_ROW)));
	// The memory is filed under the screen's class name, which is how a new object of the same
	// class finds it.
	const zoxUIScreenMemory* kept = stack.menus.State().screens.Find("zoxUIMenuInstance");
	ASSERT_NE(kept, nullptr) << "the menu stack keeps it";
	EXPECT_EQ((std::pair<int, int>{kept->col, kept->row}), (std::pair<int, int>{0, BINDING_ROW}));

	// A menu stack made anew (a new game) remembers nothing.
	ScopedRecordingMenus fresh;
	// A default cell different from the remembered one, so the result shows which of the two was
	// used.
	menu->m_defaultCol = 0;
	menu->m_defaultRow = CHECKBOX_ROW;
	menu->RestoreLastInstancePosition();
	EXPECT_EQ(Cursor(), (std::pair<int, int>{0, CHECKBOX_ROW})) << "on its default cell";
}

TEST_F(zoxUIMenuInstanceTest, ScreensWithoutAMemoryTakeTheirDefaultCellOrStayPut) {
	struct default_s {
		int col, row;
		std::pair<int, int> cursor;
	};
	// A negative column or row means there is no default, and the cursor stays at (0, 0). The
	// first case leaves it on row 3 without SavePosition, so the later ones also show that a
	// position is not remembered unasked.
	const default_s cases[] = {{0, 3, {0, 3}}, {-1, 3, {0, 0}}, {0, -1, {0, 0}}};
	for (const default_s& c : cases) {
		rows = EveryKind();
		Open(rows);
		menu->m_defaultCol = c.col;
		menu->m_defaultRow = c.row;
		menu->RestoreLastInstancePosition();
		EXPECT_EQ(Cursor(), c.cursor) << c.col << ", " << c.row;
		menu->Release();
		menu = nullptr;
		Advance();
	}
}

TEST_F(zoxUIMenuInstanceTest, KeyPromptsNameTheBoundKeyOrTheCommandCapitalised) {
	zox::cActions->BindCommand('q', "mt_quit");
	// Two keys back out, as the default bindings have it, and a button no
	// keyboard prompt names.
	zox::cActions->BindCommand(8, "mt_back");
	// 8 and 27 are the character codes of Backspace and Escape. Backspace is bound first, yet the
	// expected prompt names Escape first.
	zox::cActions->BindCommand(27, "mt_back");
	zox::cActions->BindCommand(317, "mt_back");
	struct prompt_s {
		const char* first;
		const char* second;
		const char* text; // null: no prompt
	};
	// With one command, an unbound one is named itself, with a capital. With two, the first that
	// has a key is used, and if neither has one no label is made.
	const prompt_s prompts[] = {
		{"menu_delete", nullptr, "Menu_delete - $word_delete"},
		{"mt_quit", nullptr, "Q - $word_delete"},
		{"mt_unbound", "mt_quit", "Q - $word_delete"},
		{"mt_unbound", "mt_other", nullptr},
		{"mt_back", nullptr, "Escape/Backspace - $word_delete"},
		{"mt_unbound", "mt_back", "Escape/Backspace - $word_delete"},
	};
	for (const prompt_s& p : prompts) {
		SCOPED_TRACE(p.first);
		ag_box* parent = OpenWindow();
		// Not stored in menu: the test makes it without taking a reference and deletes it
		// directly. The label goes into a separate window, which is detached on its own.
		zoxUIMenuInstance* screen = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
		if (p.second == nullptr) {
			screen->MakeKeyLabel(parent, p.first, "$word_delete", 1.0f);
		} else {
			screen->MakeKeyLabel(parent, p.first, p.second, "$word_delete", 1.0f);
		}
		ag_object* child = reinterpret_cast<ag_object*>(parent)->firstChild;
		if (p.text == nullptr) {
			EXPECT_EQ(child, nullptr) << "neither command is bound";
		} else {
			ASSERT_NE(child, nullptr);
			EXPECT_EQ(std::string(reinterpret_cast<ag_zox_label*>(child)->text.c_str()), p.text);
		}
		delete screen;
		AG_WindowDetach(win);
		Advance();
	}
}

TEST_F(zoxUIMenuInstanceTest, TheMenuFontSizeFollowsTheWidthBelowAnAspectOf1Point6AndTheHeightAbove) {
	struct size_s {
		int w, h;
		int base;
	};
	// The expected sizes fit 17 at 1280 wide or 800 high, scaled and cut to a whole number: 1279
	// wide gives 16.99 and so 16, 1080 high gives 22.95 and so 22. 1280 by 800 sits exactly on the
	// aspect of 1.6, where both ways agree. An empty window gives 0.
	const size_s sizes[] = {
		{1280, 1024, 17},
		{640, 480, 8},
		{1280, 800, 17},
		{1279, 800, 16},
		{1920, 1080, 22},
		{2560, 1440, 30},
		{0, 0, 0},
	};
	for (const size_s& s : sizes) {
		EXPECT_EQ(zoxUIMenuInstance::BaseFontSize(s.w, s.h), s.base) << s.w << " x " << s.h;
	}
	app.app.m_iWidth = 1920;
	app.app.m_iHeight = 1080;
	const zoxLabelFont_t& font = zoxUIMenuInstance::GetFont(0.5f);
	EXPECT_STREQ(font.name, "fonts/Infinium Guardian.ttf");
	// Half of the 22 that 1920 by 1080 gives.
	EXPECT_FLOAT_EQ(font.size, 11.0f);
}

TEST_F(zoxUIMenuInstanceTest, MenuTextStaysReadableInSmallWindowsAndKeepsItsSizesInLargeOnes) {
	// The smallest text a menu shows, in pixels.
	constexpr float READABLE = 10.0f;
	// The scales the screens use: buttons, prompts, rows, entries, headings.
	const float scales[] = {0.6f, 0.8f, 0.8333f, 1.0f, 1.3f};
	struct window_s {
		int w, h;
		// Where the window's own size already reads well, the sizes follow it.
		bool followsWindow;
	};
	// At 640 by 480 the base is 8, so the scale 0.6 would give 4.8 and needs lifting. At 1280 by
	// 1024 the base is 17 and the same scale gives 10.2, just enough to be left alone.
	const window_s windows[] = {
		{640, 480, false},
		{800, 600, false},
		{1280, 1024, true},
		{1920, 1080, true},
	};
	for (const window_s& window : windows) {
		app.app.m_iWidth = window.w;
		app.app.m_iHeight = window.h;
		// The size at the previous scale. As scales is in ascending order, the sizes may stay
		// equal but must not fall.
		float smaller = 0.0f;
		for (const float scale : scales) {
			const float size = zoxUIMenuInstance::GetFont(scale).size;
			EXPECT_GE(size, READABLE) << window.w << " x " << window.h << " at scale " << scale;
			EXPECT_GE(size, smaller) << window.w << " x " << window.h << ": a larger scale is never smaller";
			if (window.followsWindow) {
				EXPECT_FLOAT_EQ(size, static_cast<float>(zoxUIMenuInstance::BaseFontSize(window.w, window.h)) * scale)
					<< window.w << " x " << window.h;
			}
			smaller = size;
		}
		// One record answers every call: each size is read before the next.
		const float heading = zoxUIMenuInstance::GetFont(1.3f).size;
		const float entry = zoxUIMenuInstance::GetFont(1.0f).size;
		const float button = zoxUIMenuInstance::GetFont(0.6f).size;
		// These two must differ strictly, which a bare minimum of 10 would not manage: at 640 by
		// 480 the entries at 8 and the buttons at 4.8 would both end up at 10.
		EXPECT_GT(heading, entry) << window.w << " x " << window.h << ": headings stand out from the entries";
		EXPECT_GT(entry, button) << window.w << " x " << window.h << ": entries stand out from the buttons";
	}
}

}

namespace {

TEST(zoxUIMenuButtonPicsTest, EveryGamepadButtonHasItsPictureInThePack) {
	size_t count = 0;
	const zoxUIMenuButtonPics::buttonPic_s* table = zoxUIMenuButtonPics::Table(count);
	ASSERT_EQ(count, 16u) << "thirteen pictures, the direction pad's shared by its four buttons";
	for (size_t i = 0; i < count; ++i) {
		SCOPED_TRACE(table[i].keyName);
		const std::string bytes =
			agtest::ReadWholeFile((std::string(ZOX_GENERATED_DIR) + "/" + table[i].file).c_str());
		// The height ends at byte 23, so the file must be longer than 24 bytes before the reads
		// below can be made.
		ASSERT_GT(bytes.size(), 24u) << "the picture generator drew " << table[i].file;
		// A PNG file starts with one non-text byte, followed by these three letters.
		EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
		// Width and height, big-endian, in the header chunk.
		auto word = [&](size_t at) {
			// The cast to an unsigned byte comes first: char may be signed, and a byte of 128 or
			// more would otherwise spread its sign over the higher bits.
			return (static_cast<uint8_t>(bytes[at]) << 24) | (static_cast<uint8_t>(bytes[at + 1]) << 16) |
				(static_cast<uint8_t>(bytes[at + 2]) << 8) | static_cast<uint8_t>(bytes[at + 3]);
		};
		// The signature takes 8 bytes, then come the chunk's length and type with 4 each, so the
		// width is at 16 and the height at 20.
		EXPECT_EQ(word(16), 64);
		EXPECT_EQ(word(20), 64);
	}
}

}

namespace {

zoxUIMenuInstance* s_releasedScreen = nullptr;
// Gives back the test's own reference from inside the entry's callback, and notes the screen so
// the test can tell that the callback ran.
void ReleaseScreen(zoxUIMenuInstance* screen) {
	s_releasedScreen = screen;
	screen->Release();
}

TEST_F(zoxUIMenuInstanceTest, AKeyThatEndsTheScreenFromAnEntryReachesNothingOfItAfterwards) {
	// The entry's function drops the screen (as opening the next one does)
	// while the key is still on its way to the row below and the window.
	const menuNavigator_t entries[] = {{"$mt_next", nullptr, 0, 0, &ReleaseScreen}};
	// In cell 1 below the entry, and added without renumbering; renumbered, it would take cell 0,
	// which belongs to the entry.
	rows = {Row(UI_MENU_BUTTON, "button", "mt_record 1", 1)};
	menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create("zoxUIMenuInstance"));
	menu->AddRef();
	ag_box* box = AG_BoxNewVert(menu->m_pWindow, AG_BOX_EXPAND);
	menu->AddNavigators(box, entries, 1, 0, 1.0f);
	menu->AddRows(box, rows.data(), rows.size(), false);
	// The box, and further down the window, are noted before the key is sent, because the screen
	// that leads to them is gone afterwards.
	ag_box* rowBox = menu->Navigation().Navigator().BoxAt(0, 1);
	AG_WindowSetGeometryRect(menu->m_pWindow, AG_Rect{0, 0, 640, 480}, 0);
	menu->CreateWindow();
	Advance();
	Advance();
	ag_window* window = menu->m_pWindow;
	s_releasedScreen = nullptr;
	Key(AG_KEY_RETURN);
	ASSERT_NE(s_releasedScreen, nullptr);
	// The callback has used up the reference this pointer stood for, so TearDown must not release
	// it again.
	menu = nullptr;
	for (void* receiver : {static_cast<void*>(rowBox), static_cast<void*>(window)}) {
		for (const char* name : {"key-down", "key-up"}) {
			// Looked at before the next Advance. A handler may be gone altogether or left without
			// a function; either way the rest of this key cannot call into the ended screen.
			const ag_event* handler = AG_FindEventHandler(receiver, name);
			EXPECT_TRUE(handler == nullptr || handler->fn == nullptr) << name << " still reaches the screen";
		}
	}
	Advance();
}

TEST_F(zoxUIMenuInstanceTest, TheEndOfAFloatSliderDragRoundsTheVariableToTheStep) {
	struct drag_s {
		const char* value;
		float rounded;
	};
	// The row's step is 0.1, so 0.5333 goes down to 0.5 and 0.58 up to 0.6, while 0.96 and 0.04
	// land on the two ends of the range.
	const drag_s drags[] = {{"0.5333", 0.5f}, {"0.58", 0.6f}, {"0.96", 1.0f}, {"0.04", 0.0f}};
	rows = EveryKind();
	Open(rows);
	for (const drag_s& d : drags) {
		// Stands for the value a drag left behind; the event that follows tells the row that the
		// drag is over, which is when the rounding takes place.
		mt_level.Set(d.value);
		AG_PostEvent(nullptr, rows[SLIDER_ROW].widget, agEvents::ZoxSliderDragEnd);
		EXPECT_FLOAT_EQ(mt_level.GetFloat(), d.rounded) << d.value;
		EXPECT_FLOAT_EQ(rows[SLIDER_ROW].range->floatValue, d.rounded) << "the slider shows it too";
	}
}

// Accepts user 1 and refuses the rest, so the header can be tried with and without a valid user.
class OneSignedInUser : public FakeSignIn {
public:
	bool IsUserValid(int32_t user) override { return user == 1; }
};

TEST_F(zoxUIMenuInstanceTest, TheUserHeaderShowsOnlyASignedInUser) {
	// The profile picture's class is not in the fixture's list, so the test registers it here and
	// clears its private part again at the end.
	ASSERT_EQ(AG_RegisterClass(&agZoxSocialProfileImageClass), 0);
	OneSignedInUser signIn;
	zoxSocialSignIn* previous = zoxSocial::cSignIn;
	zoxSocial::cSignIn = &signIn;
	// An empty table gives a screen with a bare column, which is enough to hold the headers.
	rows.clear();
	Open(rows);
	for (int user : {0, 1}) {
		SCOPED_TRACE(user);
		// A new box per user, so the first child is the header of that user and not of the one
		// before.
		ag_box* parent = AG_BoxNewVert(column, 0);
		menu->MakeUserLabel(parent, user);
		ag_object* header = reinterpret_cast<ag_object*>(parent)->firstChild;
		if (user == 0) {
			EXPECT_EQ(header, nullptr) << "no user, no header";
			continue;
		}
		ASSERT_NE(header, nullptr);
		ASSERT_NE(header->firstChild, nullptr);
		EXPECT_EQ(static_cast<void*>(header->firstChild->cls), static_cast<void*>(&agZoxSocialProfileImageClass))
			<< "the user's picture first";
		ag_object* name = header->firstChild->next;
		ASSERT_NE(name, nullptr);
		EXPECT_EQ(std::string(reinterpret_cast<ag_zox_label*>(name)->text.c_str()), "Signed 1");
		ASSERT_NE(header->next, nullptr) << "a separator under the header";
	}
	menu->Release();
	menu = nullptr;
	Advance();
	zoxSocial::cSignIn = previous;
	std::memset(&agZoxSocialProfileImageClass.pvt, 0, sizeof(agZoxSocialProfileImageClass.pvt));
}

}

namespace {

// Reports a controller in use for whichever index is asked, so the prompts choose controller
// buttons first.
class ControllerInUse final : public zoxPlatformInput {
public:
	bool JoystickActive(int32_t) override { return true; }
};

// No device here: the button's picture is not made, so a controller
// prompt names its button (the device test shows the picture).
TEST_F(zoxUIMenuInstanceTest, WithAControllerInUseThePromptNamesItsButtonFirstElseTheKeyboardKey) {
	ControllerInUse input;
	zoxPlatformInput* previous = zoxPlatform::cInput;
	zoxPlatform::cInput = &input;
	// This command has both a button and a key, and the button must win. The next one has only a
	// key, so its prompt falls back to the keyboard although a controller is in use.
	zox::cActions->BindCommand(316, "mt_accept"); // controller button 0, "Gamepad A"
	zox::cActions->BindCommand('k', "mt_accept");
	zox::cActions->BindCommand('j', "mt_keyboard_only");
	struct prompt_s {
		const char* command;
		const char* text;
	};
	const prompt_s prompts[] = {
		{"mt_accept", "Gamepad A - $word_select"},
		{"mt_keyboard_only", "J - $word_select"},
		{"mt_nothing", "Mt_nothing - $word_select"},
	};
	// No rows are needed: the prompts are made directly, each in a box of its own below the
	// column.
	rows.clear();
	Open(rows);
	for (const prompt_s& p : prompts) {
		SCOPED_TRACE(p.command);
		ag_box* parent = AG_BoxNewVert(column, 0);
		menu->MakeKeyLabel(parent, p.command, "$word_select", 1.0f);
		ag_object* label = reinterpret_cast<ag_object*>(parent)->firstChild;
		ASSERT_NE(label, nullptr);
		EXPECT_EQ(std::string(reinterpret_cast<ag_zox_label*>(label)->text.c_str()), p.text);
	}
	zoxPlatform::cInput = previous;
}

}
