/*
 * Builds the two-panel options screen and decides which page of it opens. PageToOpen reads the
 * last page's name from the menu manager's record, and CreateWindow writes that record, both keyed
 * by the group's address. CreateWindow lays out the fixed parts and calls virtual hooks for the
 * page's own header, rows, description and prompts. Only then does it place the cursor and the
 * scroll offset, which need the finished rows. SavePosition and OnExit store the offset for the
 * next opening.
 */
#include "game/menu/zoxUIOptionMenuInstance.h"

#include "core/zoxInputAction.h"
#include "core/zoxRTTI.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManager.h"
#include "platform/zoxPlatformApp.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

#include <cstring>

// Opening the frame's own class by name gives the page shown last: the
// frame alone has no rows to show.
zoxRTTI zoxUIOptionMenuInstance::info("zoxUIOptionMenuInstance", &zoxUIMenuInstance::info,
	&zoxUIOptionMenuInstance::Create, &zoxUIOptionMenuInstance::CreateIn, sizeof(zoxUIOptionMenuInstance));

// Makes an object of the page's class, not of the frame. PageToOpen never gives the frame's own
// name, so this cannot lead back into itself.
zoxObject* zoxUIOptionMenuInstance::Create() {
	return zoxObject::Create(PageToOpen());
}

zoxObject* zoxUIOptionMenuInstance::CreateIn(void* memory) {
	return ::new (memory) zoxUIOptionMenuInstance;
}

// The entries stand in column 0 on rows 0 to 7. None has a callback, so each needs its class
// registered; one that is left out leaves its row number unused and the others keep theirs.
const menuNavigator_t g_optionMenuNavigators[] = {
	{"$options_nav_input", "zoxUIOptionInputMenuInstance", 0, 0, nullptr},
	{"$options_nav_bindings", "zoxUIOptionBindingMenuInstance", 0, 1, nullptr},
	{"$options_nav_gameplay", "zoxUIOptionGameplayMenuInstance", 0, 2, nullptr},
	{"$options_nav_graphics", "zoxUIOptionGraphicsMenuInstance", 0, 3, nullptr},
	{"$options_nav_video", "zoxUIOptionVideoMenuInstance", 0, 4, nullptr},
	{"$options_nav_audio", "zoxUIOptionAudioMenuInstance", 0, 5, nullptr},
	{"$LT_MENU_NEW_Setup0", "zoxUIOptionSkinSelectionMenuInstance", 0, 6, nullptr},
	{"$mainmenu_language", "zoxUILanguageMenuInstance", 0, 7, nullptr},
};
const uint32_t OPTION_MENU_NAVIGATOR_COUNT = sizeof(g_optionMenuNavigators) / sizeof(g_optionMenuNavigators[0]);

const zoxUINavigatorGroup g_optionNavigatorGroup = {
	zoxStr("$LT_MENU_NEW_Options0"), g_optionMenuNavigators, OPTION_MENU_NAVIGATOR_COUNT};

namespace {

const zoxColor TITLE_COLOUR(255, 255, 32, 255);
constexpr float GROUP_TITLE_SCALE = 1.0f;
constexpr float PAGE_TITLE_SCALE = 0.8f;
constexpr float DESCRIPTION_SCALE = 0.7f;
constexpr float FRAME_PROMPT_SCALE = 0.8f;
constexpr float WINDOW_WIDTH = 0.889f;
constexpr float WINDOW_HEIGHT = 0.8533f;
constexpr int PROMPT_SPACING = 50;

zoxStr FrameText(const char* text) {
	if (text == nullptr) {
		return zoxStr("");
	}
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(text) : text);
}

// A remembered name counts only if it is registered and belongs to a class derived from the frame.
// The frame itself is refused, because Create would otherwise ask for its own class again without
// end.
bool IsOptionPage(const char* className) {
	const zoxRTTI* record = className != nullptr && *className != '\0' ? zoxRTTI::Find(className) : nullptr;
	return record != nullptr && record != &zoxUIOptionMenuInstance::info &&
		record->DerivesFrom(&zoxUIOptionMenuInstance::info);
}

}

// ---------------------------------------------------------------------------
// Opening

const char* zoxUIOptionMenuInstance::PageToOpen() {
	if (zoxGame::cMenuManager == nullptr) {
		return FIRST_PAGE;
	}
	const std::map<const zoxUINavigatorGroup*, zoxStr>& pages = zoxGame::cMenuManager->State().groupPages;
	const auto last = pages.find(&g_optionNavigatorGroup);
	return last != pages.end() && IsOptionPage(last->second.c_str()) ? last->second.c_str() : FIRST_PAGE;
}

void zoxUIOptionMenuInstance::Instantiate() {
	zoxGame::cMenuManager->PushMenu(PageToOpen());
}

// m_pTitle points into m_title, so the member keeps the translated text alive and must not be
// changed on its own. Call this before CreateWindow, which reads the title once.
void zoxUIOptionMenuInstance::SetTitle(const char* key) {
	m_title = FrameText(key);
	m_pTitle = m_title.c_str();
}

bool zoxUIOptionMenuInstance::CanOpen(const menuNavigator_t& nav) {
	return nav.callback != nullptr || (nav.menuClass != nullptr && zoxRTTI::Find(nav.menuClass) != nullptr);
}

ag_box* zoxUIOptionMenuInstance::AddEntry(void* parent, const menuNavigator_t* nav) {
	// A screen that is not there cannot be opened: no entry for it.
	return CanOpen(*nav) ? AddNavigator(parent, nav, 0, 1.0f) : nullptr;
}

AG_ZoxScrollBox* zoxUIOptionMenuInstance::ScrollBox() const {
	return static_cast<AG_ZoxScrollBox*>(m_pControlMap->ObjectForName(SCROLL_BOX, nullptr));
}

ag_zox_label* zoxUIOptionMenuInstance::Descriptor() const {
	return static_cast<ag_zox_label*>(m_pControlMap->ObjectForName(DESCRIPTOR, nullptr));
}

// ---------------------------------------------------------------------------
// The frame

void zoxUIOptionMenuInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(WINDOW_WIDTH, WINDOW_HEIGHT), 0);
	if (m_pGroup == nullptr) {
		m_pGroup = &g_optionNavigatorGroup;
	}

	AG_ZoxMenuBox* menuBox = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(menuBox, AG_BOX_EXPAND);
	ag_zox_label* groupTitle =
		AG_ZoxLabelNew(column, 0, FrameText(m_pGroup->title.c_str()).c_str(), GetFont(GROUP_TITLE_SCALE));
	groupTitle->shadowed = true;

	ag_box* panels = AG_BoxNewHoriz(column, AG_BOX_EXPAND);
	ag_box* left = AG_BoxNewVert(panels, AG_BOX_VFILL);
	m_navigator.m_pNavigators = m_pGroup->navigators;
	for (uint32_t i = 0; i < m_pGroup->count; ++i) {
		AddEntry(left, &m_pGroup->navigators[i]);
	}
	AG_SeparatorNewVert(panels);
	ag_box* right = AG_BoxNewVert(panels, AG_BOX_EXPAND);

	ag_zox_label* pageTitle = AG_ZoxLabelNew(right, 0, m_pTitle != nullptr ? m_pTitle : "", GetFont(PAGE_TITLE_SCALE));
	pageTitle->shadowed = true;
	pageTitle->color = TITLE_COLOUR;
	// The header goes in before the scroll box, so it stands above the rows and stays put while
	// they scroll.
	BeforeCreateRightPanelContents(right);
	AG_ZoxScrollBox* scrollBox = AG_ZoxScrollBoxNew(right, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	scrollBox->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;
	m_pControlMap->AddObject(scrollBox, SCROLL_BOX, new zoxUIControlMap::UIRTTI<AG_ZoxScrollBox>());
	CreateRightPanelContents(scrollBox);
	CreateRightPanelDescription(right);

	AG_SeparatorNewHoriz(column);
	ag_box* prompts = AG_BoxNewHoriz(column, 0);
	AG_BoxSetSpacing(prompts, PROMPT_SPACING);
	CreateRightPanelInputs(prompts);

	AG_WindowShow(m_pWindow);
	// Only a derived page is recorded, since IsOptionPage would refuse the frame's own name
	// anyway.
	if (GetInfo() != &zoxUIOptionMenuInstance::info && zoxGame::cMenuManager != nullptr) {
		zoxGame::cMenuManager->State().groupPages[m_pGroup] = GetInfo()->ClassName();
	}
	RestoreLastInstancePosition();
	// The lit tab is the page shown: the cursor the page kept may stand on
	// the tab the player left it by, and a page opened from its tab starts
	// on that tab.
	int col = 0;
	int row = 0;
	m_navigator.GetPos(col, row);
	const int tab = OwnTabRow();
	// The graphics page has tab row 3. If its kept cursor is (0, 4), because the player left by
	// the video tab, it is set back to (0, 3). A cursor kept on a setting in column 1 stays,
	// unless the page was just opened by its tab.
	if (tab >= 0 && (col == TAB_COLUMN || OpenedFromTab())) {
		m_navigator.SetPos(TAB_COLUMN, tab);
	}
	// After the cursor: its row was scrolled to when it was left, and the
	// rows are all in the box by now.
	AG_ZoxScrollBoxSetOffset(scrollBox, KeepsScroll() ? SavedScrollOffset() : 0.0f);
	if (zoxPlatform::cApp != nullptr) {
		// With developer 1, for tests and scripts to follow the page's place.
		zoxPlatform::cApp->DPrintf("Option page scroll: %s at %.0f\n", ClassName(), scrollBox->scrollOffset);
	}
}

// Compares class names as text, so the audio page finds its entry and returns 5. A group that is
// still null also gives -1.
int zoxUIOptionMenuInstance::OwnTabRow() const {
	for (uint32_t i = 0; m_pGroup != nullptr && i < m_pGroup->count; ++i) {
		const menuNavigator_t& tab = m_pGroup->navigators[i];
		if (tab.col == TAB_COLUMN && tab.menuClass != nullptr && std::strcmp(tab.menuClass, ClassName()) == 0) {
			return tab.row;
		}
	}
	return -1;
}

// Walks down the page column to the first row that has a box and is not a heading: with a label on
// row 0 and a setting on row 1 the result is 1.
int zoxUIOptionMenuInstance::FirstSettingRow() {
	const zoxUIMenuNavigatorPimpl& cells = m_navigator.Navigator();
	for (int row = 0; row <= cells.MaxRow(); ++row) {
		if (cells.BoxAt(PAGE_COLUMN, row) == nullptr) {
			continue;
		}
		// A cell the settings table does not list counts as an entry, not a heading. UI_MENU_END
		// stops the search even before m_numControls is reached.
		bool heading = false;
		for (size_t i = 0; i < m_numControls && m_pControls != nullptr; ++i) {
			const uiMenuControl_t& control = m_pControls[i];
			if (control.type == UI_MENU_END) {
				break;
			}
			if (control.col == PAGE_COLUMN && control.row == row) {
				heading = control.type == UI_MENU_LABEL;
				break;
			}
		}
		if (!heading) {
			return row;
		}
	}
	return -1;
}

bool zoxUIOptionMenuInstance::OnKeyDown(int agarKey, int key) {
	int col = 0;
	int row = 0;
	m_navigator.GetPos(col, row);
	if (col != TAB_COLUMN || key == 0 || !zox::cActions->IsKeyBoundToAction(key, "menu_right")) {
		return false;
	}
	// Right from a tab goes into the page at its top, not to the row that
	// happens to stand level with the tab (a heading, or the page's middle).
	const int first = FirstSettingRow();
	if (first < 0) {
		return false;
	}
	// The row is set first, then the column. From the audio tab at (0, 5), with the first setting
	// on row 1, the cursor goes to (0, 1) and then one step right.
	m_navigator.SetPos(TAB_COLUMN, first);
	m_navigator.IncPos(1, 0);
	return true;
}

// True when the active menu's chosen entry lies inside this group's table and names this class.
// The address check keeps out an entry of another table that opens the same page.
bool zoxUIOptionMenuInstance::OpenedFromTab() const {
	// The stack builds a screen while the one it replaces is still active.
	const zoxUIMenuInstance* opener =
		zoxGame::cMenuManager != nullptr ? zoxGame::cMenuManager->GetActiveMenu() : nullptr;
	const menuNavigator_t* chosen = opener != nullptr ? opener->m_pActiveNavigator : nullptr;
	return chosen != nullptr && m_pGroup != nullptr && chosen >= m_pGroup->navigators &&
		chosen < m_pGroup->navigators + m_pGroup->count && chosen->menuClass != nullptr &&
		std::strcmp(chosen->menuClass, ClassName()) == 0;
}

void zoxUIOptionMenuInstance::SavePosition() {
	zoxUIMenuInstance::SavePosition();
	if (AG_ZoxScrollBox* scrollBox = ScrollBox(); scrollBox != nullptr && KeepsScroll()) {
		SaveScrollOffset(scrollBox->scrollOffset);
		if (zoxPlatform::cApp != nullptr) {
			zoxPlatform::cApp->DPrintf("Option page left: %s at %.0f\n", ClassName(), scrollBox->scrollOffset);
		}
	}
}

void zoxUIOptionMenuInstance::CreateRightPanelDescription(ag_box* parent) {
	AG_SeparatorNewHoriz(parent);
	AG_BoxNewHoriz(parent, 0);
	// Across the panel only: the rows' scroll box takes the height left.
	ag_zox_label* descriptor =
		AG_ZoxLabelNew(parent, AG_ZOX_LABEL_HFILL, BLANK_DESCRIPTION, GetFont(DESCRIPTION_SCALE));
	descriptor->color = TITLE_COLOUR;
	descriptor->shadowed = true;
	m_pControlMap->AddObject(descriptor, DESCRIPTOR, new zoxUIControlMap::UIRTTI<ag_zox_label>());
}

void zoxUIOptionMenuInstance::CreateRightPanelInputs(ag_box* parent) {
	MakeKeyLabel(parent, "*menu_back", "menu_activate", "$LT_MENU_NEW_Options3", FRAME_PROMPT_SCALE);
	MakeKeyLabel(parent, "*menu_select", "$word_select", FRAME_PROMPT_SCALE);
}

// CreateWindow builds the rows before the description line, so a focus change in between finds no
// label and is ignored. A row without a description clears the previous row's words.
void zoxUIOptionMenuInstance::FocusChanged(ag_box* box, uiMenuControl_t* row) {
	ag_zox_label* descriptor = Descriptor();
	if (descriptor == nullptr) {
		return;
	}
	const bool described = row != nullptr && row->description != nullptr && *row->description != '\0';
	AG_ZoxLabelSetText(descriptor, described ? row->description : BLANK_DESCRIPTION);
}

void zoxUIOptionMenuInstance::OnExit() {
	// The platform type is tested as a bit mask: 0x10 shares a bit with 0x38 and writes the file,
	// while 0x4 shares none and does not.
	if (zoxPlatform::cApp != nullptr && (zoxPlatform::cApp->GetPlatformType() & WRITE_CONFIG_PLATFORMS) != 0) {
		zoxPlatform::cApp->WriteConfigFile(zoxPlatformApp::USER_CONFIG);
	}
	// Stored here as well as in SavePosition, so the offset is kept whether the page is closed or
	// replaced.
	if (AG_ZoxScrollBox* scrollBox = ScrollBox(); scrollBox != nullptr && KeepsScroll()) {
		SaveScrollOffset(scrollBox->scrollOffset);
	}
}
