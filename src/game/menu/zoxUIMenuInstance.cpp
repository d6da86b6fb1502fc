/*
 * Turns tables of settings rows and text entries into the widgets of a menu screen, and carries
 * keys and clicks on them to console variables, commands or other screens. AddRows and
 * AddNavigator build a hot box for a table line and bind handlers that receive the screen and the
 * line as arguments, so both must outlive those handlers. A key reaches the hot boxes before
 * WindowKeyDown. The two share m_pKeyTakenBy, which keeps a key that a row has used from also
 * moving the cursor or closing the screen. Cursor and scroll positions are kept in the menu
 * manager, beyond the screen's life.
 */
#include "game/menu/zoxUIMenuInstance.h"

#include "audio/zoxAudio.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "framework/zoxArray.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/zoxUIMenuManager.h"
#include "math/zoxMath.h"
#include "math/zoxVec3.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHITexture.h"
#include "social/zoxSocialSignIn.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/combo.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIButton.h"
#include "ui/zoxUICheckbox.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUISlider.h"
#include "ui/zoxUIUtils.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

ZOX_IMPLEMENT_CLASS(zoxUIMenuInstance, zoxObject)

namespace {

constexpr unsigned WINDOW_FLAGS = 0x9fc0;
constexpr unsigned WINDOW_WIDGET_FLAGS = 0x800004;
constexpr const char* MENU_SELECT = "*menu_select";
constexpr const char* MENU_BACK = "*menu_back";
constexpr const char* MENU_ACTIVATE = "menu_activate";
constexpr const char* MENU_LEFT = "menu_left";
constexpr const char* MENU_RIGHT = "menu_right";
constexpr const char* MENU_UP = "menu_up";
constexpr const char* MENU_DOWN = "menu_down";
constexpr const char* GO_KEY = "$word_go";
// Between the prompts of a row.
constexpr int PROMPT_SPACING = 50;
constexpr const char* UNBOUND_KEY = "$word_unbound";
const zoxColor HEADING_COLOUR(255, 255, 0, 255);
const zoxColor kTitleColour(255, 255, 0, 255);
const zoxColor SLIDER_BAR_COLOUR(6, 168, 3, 255);
// A float cycle box takes the first value this close to the variable.
constexpr float CYCLE_MATCH = 0.00001f;

// A cycle-box row without a list gets this empty one.
const uiMenuOptionList_t dummyOpt = {nullptr, nullptr, 0};

// Key 0 never counts as bound, whatever the action table holds for it.
bool Bound(int key, const char* command) {
	return key != 0 && zox::cActions->IsKeyBoundToAction(key, command);
}

// Null gives an empty text, and without a translation object the key itself is shown, so a label
// can be built at any time.
zoxStr Translate(const char* text) {
	if (text == nullptr) {
		return zoxStr("");
	}
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(text) : text);
}

// The variable is looked up by name at each use instead of being kept in the row. Null stands for
// a row without a name as well as for a failed lookup, so callers test the result.
zoxCvar* VariableOf(const uiMenuControl_t& row) {
	return row.cvar != nullptr && *row.cvar != '\0' ? zox::cCvars->Get(row.cvar) : nullptr;
}

bool IsFloat(const zoxCvar& variable) {
	return (variable.GetFlags() & CVF_FLOAT) != 0;
}

bool Silent(const uiMenuControl_t& row) {
	return (row.flags & UI_MENU_CONTROL_SILENT) != 0;
}

// Stops the control from taking the window's keyboard focus.
void Unfocusable(void* widget) {
	static_cast<ag_widget*>(widget)->flags &= ~static_cast<unsigned>(AG_WIDGET_FOCUSABLE);
}

// Last step of building a control. The row's widget pointer is set even without a name, because
// the key handlers work through it and not through the control map.
void Register(zoxUIMenuInstance* menu, uiMenuControl_t& row, void* widget, zoxUIControlMap::UIRTTIBase* tag) {
	Unfocusable(widget);
	row.widget = widget;
	if (row.name != nullptr) {
		menu->m_pControlMap->AddObject(widget, row.name, tag);
	} else {
		// An unnamed row gets no entry in the control map, so nothing else would hold the tag.
		delete tag;
	}
}

// A setting's description in the player's language: the text of "desc_"
// and its name where the language files have one, else its own (English).
// The translation keeps its texts for the whole run.
void Describe(uiMenuControl_t& row, const zoxCvar* variable) {
	if (variable == nullptr) {
		return;
	}
	row.description = variable->GetDescription();
	if (zoxGame::cTranslation != nullptr && variable->GetName() != nullptr) {
		char key[128];
		std::snprintf(key, sizeof(key), "$desc_%s", variable->GetName());
		const char* text = zoxGame::cTranslation->TranslateString(key);
		// A missing text may come back as the key, either as the same pointer or as an equal
		// string. The pointer must not be stored in that case, since key is a local buffer that
		// ends with this block.
		if (text != nullptr && text != key && std::strcmp(text, key) != 0) {
			row.description = text;
		}
	}
}

// Handlers. Their bound arguments: the screen, then the row.

void ButtonPushed(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	// A press posts 1, its release 0: the release is the click.
	if (AG_INT(3) != 0 || row->cvar == nullptr || *row->cvar == '\0') {
		return;
	}
	if (!Silent(*row)) {
		zoxUIMenuInstance::PlayMenuSound(zoxUIMenuInstance::ACTIVATE_SOUND);
	}
	zox::cCommands->Execute(row->cvar);
}

// Finds the value through the label's index: with labels "Low", "High" and values "0", "1",
// picking "High" sets "1". Of two equal labels the first one wins, so the labels of a list have to
// differ.
void ComboSelected(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	ag_tlist_item* item = static_cast<ag_tlist_item*>(AG_PTR(3));
	zoxCvar* variable = VariableOf(*row);
	if (variable == nullptr || item == nullptr || row->options == nullptr) {
		return;
	}
	for (uint64_t i = 0; i < row->options->count; ++i) {
		if (std::strcmp(row->options->labels[i], item->text) == 0) {
			variable->Set(row->options->values[i]);
			return;
		}
	}
}

// Flips the variable instead of copying the box's state, relying on NewCheckbox having started the
// two alike.
void CheckboxChanged(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	if (zoxCvar* variable = VariableOf(*row)) {
		variable->Set(variable->GetBool() ? "0" : "1");
	}
}

// The bar has already written the new number into the row's range. This passes it on to the
// variable, from the field that fits the variable's type.
void SliderChanged(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	zoxCvar* variable = VariableOf(*row);
	if (variable == nullptr || row->range == nullptr) {
		return;
	}
	if (row->range->isFloat) {
		variable->Set(row->range->floatValue);
	} else {
		variable->Set(row->range->intValue);
	}
}

// While the bar is dragged, SliderChanged passes each value on as it is. The release brings a
// float to the row's own step and writes it to both the range and the variable, so the bar shows
// what is stored. Integer sliders need no rounding and leave early.
void SliderDragEnd(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	zoxCvar* variable = VariableOf(*row);
	if (variable == nullptr || row->range == nullptr || row->step == nullptr || !row->range->isFloat) {
		return;
	}
	const float rounded = zoxMath::RoundToBoundary(variable->GetFloat(), row->step->floatStep);
	row->range->floatValue = rounded;
	variable->Set(rounded);
}

void CycleBoxCycled(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	ag_zox_cycleBox* box = static_cast<ag_zox_cycleBox*>(AG_SELF());
	zoxCvar* variable = VariableOf(*row);
	// A row that was given dummyOpt has a count of 0, so no position passes the test and the
	// variable stays as it is.
	if (variable != nullptr && row->options != nullptr && box->pos < row->options->count) {
		variable->Set(row->options->values[box->pos]);
	}
	if (!Silent(*row)) {
		zoxUIMenuInstance::PlayMenuSound(zoxUIMenuInstance::SELECT_SOUND);
	}
}

// Shared by the clicks on the button, on the box around it and on the row. RowKeyDown calls
// DoBinding itself, because it has already played the activation sound by then.
void OpenBinding(const uiMenuControl_t& row) {
	if (row.bindInfo == nullptr) {
		return;
	}
	if (!Silent(row)) {
		zoxUIMenuInstance::PlayMenuSound(zoxUIMenuInstance::ACTIVATE_SOUND);
	}
	zoxGame::cMenuManager->DoBinding(Translate(row.label).c_str(), row.bindInfo);
}

// Acts on the release, as ButtonPushed does, so one click opens the binding once.
void BindingPushed(AG_Event* event) {
	if (AG_INT(3) == 0) {
		OpenBinding(*static_cast<uiMenuControl_t*>(AG_PTR(2)));
	}
}

// Handles the space around a binding's button. Button 1 opens the binding at once; any other
// button takes the focus from the window's focused widget and opens nothing.
void BindingBoxMouseDown(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	const int button = AG_INT(3);
	if (button != 1) {
		if (ag_window* win = AG_WidgetParentWindow(AG_SELF())) {
			win->focused = nullptr;
		}
		return;
	}
	OpenBinding(*row);
}

// A click on a check box's or a binding's row outside its control (on its
// name): the row acts as the select key would, as every entry does on one
// click. The controls themselves take their own clicks.
void RowMouseDown(AG_Event* event) {
	zoxUIMenuInstance* menu = static_cast<zoxUIMenuInstance*>(AG_PTR(1));
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	if (AG_INT(3) != 1 || row->widget == nullptr) {
		return;
	}
	// The pointer may click a row the cursor is not on, so the cursor is moved there before the
	// row acts.
	menu->Navigation().SetPos(row->col, row->row);
	if (row->type == UI_MENU_BINDING) {
		OpenBinding(*row);
		return;
	}
	if (!Silent(*row)) {
		zoxUIMenuInstance::PlayMenuSound(zoxUIMenuInstance::ACTIVATE_SOUND);
	}
	// AddRows binds this handler to check boxes and bindings alone, so a row that is not a binding
	// is a check box here and the cast holds. Binding it to another type needs a new case above.
	AG_ZoxCheckboxToggle(static_cast<AG_ZoxCheckbox*>(row->widget));
}

void RowKeyDownHandler(AG_Event* event) {
	zoxUIMenuInstance* menu = static_cast<zoxUIMenuInstance*>(AG_PTR(1));
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	// The event's own arguments follow the bound ones. AddRows binds three pointers, so the key is
	// argument 4; a navigator entry binds two and reads 3, and the window binds one and reads 2.
	menu->RowKeyDown(*row, static_cast<ag_box*>(AG_SELF()), AG_INT(4));
}

void RowKeyUpHandler(AG_Event* event) {
	uiMenuControl_t* row = static_cast<uiMenuControl_t*>(AG_PTR(2));
	if (row->widget == nullptr) {
		// Every row hears every key-up; a heading has no control by design, so
		// only a row that lost its control is worth a line in the log.
		if (row->type == UI_MENU_LABEL) {
			return;
		}
		zoxPlatform::Warn("UIMenuControllerBoxKeyUp - pControl->widget (%s) is null\n",
			row->name != nullptr ? row->name : "");
		return;
	}
	// Register took the focus from the control, so it hears the release of a key only when its row
	// hands it on.
	AG_PostEvent(nullptr, row->widget, agEvents::KeyUp, AG_INT(4), 0, 0);
}

void NavigatorKeyDown(AG_Event* event) {
	zoxUIMenuInstance* menu = static_cast<zoxUIMenuInstance*>(AG_PTR(1));
	const menuNavigator_t* nav = static_cast<const menuNavigator_t*>(AG_PTR(2));
	ag_box* box = static_cast<ag_box*>(AG_SELF());
	// Entries receive keys without having the focus, so one key press reaches several of them. The
	// highlight picks the one that acts.
	if (AG_ZoxHotBoxHighlighted(box) && Bound(zoxUI::ZoxKeyForAgarKey(AG_INT(3)), MENU_SELECT)) {
		menu->ActivateNavigator(nav);
	}
}

void NavigatorMouseDown(AG_Event* event) {
	zoxUIMenuInstance* menu = static_cast<zoxUIMenuInstance*>(AG_PTR(1));
	const menuNavigator_t* nav = static_cast<const menuNavigator_t*>(AG_PTR(2));
	// The click itself picks the entry: the pointer's motion onto it may
	// reach the menus only after the button (a pointer placed, not moved).
	if (AG_INT(3) == 1) {
		menu->Navigation().SetPos(nav->col, nav->row);
		menu->ActivateNavigator(nav);
	}
}

void WindowKeyDownHandler(AG_Event* event) {
	static_cast<zoxUIMenuInstance*>(AG_PTR(1))->WindowKeyDown(AG_INT(2));
}

void IgnoreMouse(AG_Event*) {}

// Selects the drop box's option `index` as a pointer selection does.
void SelectOption(ag_combo* combo, const uiMenuOptionList_t& options, uint64_t index) {
	ag_tlist_item* item = AG_TlistFindText(combo->list, options.labels[index]);
	if (item == nullptr) {
		return;
	}
	AG_ComboSelect(combo, item);
	// Runs ComboSelected, which is what writes the variable; without it only the shown text would
	// change.
	AG_PostEvent(nullptr, combo, agEvents::ComboSelected, item);
}

// The index among [first, last] of the label equal to the shown text, or -1.
int64_t FindLabel(const uiMenuOptionList_t& options, const char* shown, uint64_t first, uint64_t last) {
	for (uint64_t i = first; i <= last && i < options.count; ++i) {
		if (std::strcmp(options.labels[i], shown) == 0) {
			return static_cast<int64_t>(i);
		}
	}
	return -1;
}

// The current place is found from the shown text. The search leaves out the end that has no
// neighbour: with three labels, forward looks at 0 to 1 and backward at 1 to 2, so the list stops
// at its ends and does not wrap.
void StepDropbox(uiMenuControl_t& row, bool forward) {
	ag_combo* combo = static_cast<ag_combo*>(row.widget);
	const uiMenuOptionList_t* options = row.options;
	// The count is unsigned, so count - 2 below would wrap to a huge number for a list of none or
	// one.
	if (combo == nullptr || options == nullptr || options->count < 2) {
		return;
	}
	const char* shown = combo->tbox->ed->text;
	if (forward) {
		const int64_t at = FindLabel(*options, shown, 0, options->count - 2);
		if (at >= 0) {
			SelectOption(combo, *options, static_cast<uint64_t>(at) + 1);
		}
	} else {
		const int64_t at = FindLabel(*options, shown, 1, options->count - 1);
		if (at >= 1) {
			SelectOption(combo, *options, static_cast<uint64_t>(at) - 1);
		}
	}
}

zoxStr Capitalised(const char* text) {
	zoxStr out(text != nullptr ? text : "");
	if (!out.IsEmpty()) {
		char* first = const_cast<char*>(out.c_str());
		// Bytes from 128 up belong to longer characters in UTF-8, and changing one alone would
		// break the character. Such a first letter stays as it is.
		if (static_cast<unsigned char>(*first) < 128) {
			*first = static_cast<char>(std::toupper(static_cast<unsigned char>(*first)));
		}
	}
	return out;
}

zoxStr UpperCase(const zoxStr& text) {
	zoxStr out(text);
	for (char* c = const_cast<char*>(out.c_str()); *c != '\0'; ++c) {
		// As in Capitalised, only single-byte characters change, so a translated name keeps its
		// accented letters intact.
		if (static_cast<unsigned char>(*c) < 128) {
			*c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
		}
	}
	return out;
}

bool ControllerActive() {
	return zoxPlatform::cInput != nullptr && zoxPlatform::cInput->JoystickActive(-1);
}

}

// ---------------------------------------------------------------------------
// Sizes and sounds

int zoxUIMenuInstance::BaseFontSize(int width, int height) {
	// Without a usable size the base is 0; this also keeps the division below from a zero height.
	// GetFont raises the result to its floor.
	if (height <= 0 || width <= 0) {
		return 0;
	}
	// 16.16 fixed point, as the aspect test is.
	const int64_t w = static_cast<int64_t>(width) << 16;
	const int64_t h = static_cast<int64_t>(height) << 16;
	// The text is 17 high at 1280 by 800 and follows the side that is short for that shape.
	// 1024x768 gives 87381, below 0x19999 (104857), so the width counts: 17 * 1024 / 1280 is 13.6,
	// cut to 13. 1920x1080 gives 116508, so the height counts: 17 * 1080 / 800 is 22.95, cut to
	// 22.
	if ((static_cast<int64_t>(width) * 65536) / height < 0x19999) {
		return static_cast<int>(((17 * w) / 1280) >> 16);
	}
	return static_cast<int>(((17 * h) / 800) >> 16);
}

int zoxUIMenuInstance::BaseFontSize() {
	if (zoxPlatform::cApp == nullptr) {
		return 0;
	}
	return BaseFontSize(zoxPlatform::cApp->m_iWidth, zoxPlatform::cApp->m_iHeight);
}

// Every call returns the same static object with its size overwritten. A reference kept from an
// earlier call takes on the new size, so use it before asking for another scale.
const zoxLabelFont_t& zoxUIMenuInstance::GetFont(float scale) {
	static zoxLabelFont_t font{FONT_FILE, 0.0f};
	// A small window's base would shrink a prompt to a few unreadable
	// pixels: the floors keep every text readable and headings above entries.
	const int base = std::max(BaseFontSize(), MIN_BASE_FONT_SIZE);
	font.size = std::max(static_cast<float>(base) * scale, MIN_TEXT_SIZE);
	return font;
}

// Passes on half the player's volume, so a setting of 0.8 plays at 0.4. Without an audio system
// the call does nothing.
void zoxUIMenuInstance::PlayMenuSound(const char* path) {
	if (zox::cAudio == nullptr) {
		return;
	}
	zox::cAudio->Play(zoxStr(path), zoxVec3(0.0f, 0.0f, 0.0f), snd_volume.GetFloat() * 0.5f, 0.0f, 100.0f, 0.0f,
		zoxAudio::SND_FLAG_RELATIVE);
}

// ---------------------------------------------------------------------------
// Life

zoxUIMenuInstance::zoxUIMenuInstance() {
	m_pControlMap = new zoxUIControlMap();
	m_pWindow = AG_WindowNew(WINDOW_FLAGS);
	m_pWindow->wid.flags |= WINDOW_WIDGET_FLAGS;
	m_pFont = zoxUIUtils::LoadTTFResource("Infinium", FONT_FILE, zoxUIUtils::GetFontScale(WINDOW_FONT_SIZE), 0);
	// A missing font is not fatal: the window goes on with the toolkit's font, and NewDropbox then
	// measures its labels without this one.
	if (m_pFont != nullptr) {
		AG_SetFont(m_pWindow, m_pFont);
	} else {
		zoxPlatform::Warn(
			"zoxUIMenuInstance::zoxUIMenuInstance: Unable to load font for menus, data may be corrupted\n");
	}
	AG_SetEvent(m_pWindow, agEvents::KeyDown, WindowKeyDownHandler, "%p", this);
	AG_SetEvent(m_pWindow, agEvents::MouseButtonDown, IgnoreMouse, "%p", this);
	zoxUI::ToggleVirtualMouse(false);
}

zoxUIMenuInstance::~zoxUIMenuInstance() {
	if (m_pWindow != nullptr) {
		// The close is posted before its handler is unset below, so a screen that listens for it
		// is still told. After that the window must hold no handler with a pointer to this object,
		// since the window itself is not deleted here.
		AG_PostEvent(nullptr, m_pWindow, agEvents::WindowClose);
		SafeUnsetEvent(m_pWindow, agEvents::KeyDown.name);
		SafeUnsetEvent(m_pWindow, agEvents::MouseButtonDown.name);
		SafeUnsetEvent(m_pWindow, agEvents::WindowClose.name);
	}
	// These boxes hold handlers bound to this screen and its rows: the hot boxes of rows and
	// entries, and the inner boxes of bindings.
	for (ag_box* box : m_handledBoxes) {
		SafeUnsetEvent(box, agEvents::KeyDown.name);
		SafeUnsetEvent(box, agEvents::KeyUp.name);
		SafeUnsetEvent(box, agEvents::MouseButtonDown.name);
	}
	// The navigator drops its handlers on boxes the window still holds.
	m_navigator.Reset();
	delete m_pControlMap;
	// A caller's rows outlive the screen: nothing of it may stay in them.
	for (const builtRow_s& built : m_builtRows) {
		// The label tells whose build the row's pointers come from. If another screen has built
		// the same table since, the row carries that screen's label, and its pointers must stay.
		if (built.row->labelWidget == built.label) {
			built.row->widget = nullptr;
			built.row->labelWidget = nullptr;
		}
		// A range is recognised by its address. The owned ranges are freed once this body ends, as
		// are the owned rows, so both can still be read here.
		for (const std::unique_ptr<uiMenuSliderRange_t>& range : m_ownedRanges) {
			if (built.row->range == range.get()) {
				built.row->range = nullptr;
			}
		}
	}
}

// The last release destroys the object, so the caller must not touch it afterwards.
void zoxUIMenuInstance::Release() {
	if (--m_refCount <= 0) {
		delete this;
	}
}

// The plain form shows the window as it is. A screen with content overrides this, fills the window
// and shows it last.
void zoxUIMenuInstance::CreateWindow() {
	AG_WindowShow(m_pWindow);
}

// Disarms every handler of that name by clearing its function, and leaves the event itself in the
// list. Nothing is unlinked or freed, so a walk over the list stays valid.
void zoxUIMenuInstance::SafeUnsetEvent(const void* object, const char* eventName) {
	if (object == nullptr || eventName == nullptr) {
		return;
	}
	const ag_object* obj = static_cast<const ag_object*>(object);
	for (ag_event* ev = obj->events; ev != nullptr; ev = ev->next) {
		if (ev->name != nullptr && std::strcmp(ev->name, eventName) == 0) {
			ev->fn = nullptr;
		}
	}
}

// ---------------------------------------------------------------------------
// Rows

uiMenuControl_t* zoxUIMenuInstance::CopyRows(const uiMenuControl_t* table, size_t count) {
	// Each table gets a block of its own. The outer vector may move its pointers as it grows, but
	// the rows keep their addresses, which the handlers and m_builtRows hold.
	m_ownedRows.push_back(std::make_unique<uiMenuControl_t[]>(count));
	uiMenuControl_t* rows = m_ownedRows.back().get();
	std::copy(table, table + count, rows);
	return rows;
}

// For constant tables. The returned copy is where the built widgets and descriptions are found,
// and it lives as long as the screen.
uiMenuControl_t* zoxUIMenuInstance::AddControls(void* parent, const uiMenuControl_t* table, size_t count, bool renumber) {
	uiMenuControl_t* rows = CopyRows(table, count);
	AddRows(parent, rows, count, renumber);
	return rows;
}

// Builds straight into the caller's rows, which must stay in place while the widgets exist.
// m_pControls remembers the table added last, so after two calls RefreshBindings reaches the
// second table alone.
void zoxUIMenuInstance::AddRows(void* parent, uiMenuControl_t* table, size_t count, bool renumber) {
	m_pControls = table;
	m_numControls = count;
	for (size_t i = 0; i < count; ++i) {
		uiMenuControl_t& row = table[i];
		// The place in the table replaces the written grid row: the third line gets row 2,
		// whatever its table says.
		if (renumber) {
			row.row = static_cast<int32_t>(i);
		}
		if (row.type == UI_MENU_END) {
			break;
		}
		// The stripes follow the table index and count headings too, so they alternate even where
		// the grid rows have gaps.
		ag_box* hotBox = AG_ZoxHotBoxNew(parent, AG_BOX_HORIZ, (i & 1) != 0 ? ODD_ROW_STYLE : ROW_STYLE);
		m_navigator.AddHotBox(hotBox, row.col, row.row, &row);
		AG_BoxSetPadding(hotBox, 0);

		ag_box* labelBox = AG_BoxNewHoriz(hotBox, AG_BOX_HFILL);
		AG_BoxSetHorizAlign(labelBox, AG_BOX_LEFT);
		// The full height too: a cycle box asks for no size of its own.
		ag_box* controlBox = AG_BoxNewHoriz(hotBox, AG_BOX_EXPAND);
		AG_BoxSetHorizAlign(controlBox, AG_BOX_RIGHT);
		ag_zox_label* label =
			AG_ZoxLabelNew(labelBox, 0, Translate(row.label).c_str(), GetFont(ROW_LABEL_SCALE));
		row.labelWidget = label;
		// Recorded for the destructor, which compares this label with the row's current one before
		// it clears anything.
		m_builtRows.push_back({&row, label});

		switch (row.type) {
		case UI_MENU_LABEL:
			label->color = HEADING_COLOUR;
			break;
		case UI_MENU_BUTTON:
			NewButton(controlBox, row);
			break;
		case UI_MENU_DROPBOX:
			NewDropbox(controlBox, row);
			break;
		case UI_MENU_CHECKBOX:
			NewCheckbox(controlBox, row);
			break;
		case UI_MENU_SLIDER:
			NewSlider(controlBox, row);
			break;
		case UI_MENU_CYCLEBOX:
			NewCycleBox(controlBox, row);
			break;
		case UI_MENU_BINDING:
			NewBinding(controlBox, row);
			break;
		default:
			break;
		}

		// The row boxes do not hold the focus. Without these flags the toolkit would not hand them
		// keys, and neither RowKeyDown nor the release handler would run.
		hotBox->wid.flags |= AG_WIDGET_UNFOCUSED_KEYDOWN | AG_WIDGET_UNFOCUSED_KEYUP;
		// Only these two types act on a click beside their control. For the others, a click on the
		// name does nothing here.
		if (row.type == UI_MENU_CHECKBOX || row.type == UI_MENU_BINDING) {
			AG_SetEvent(hotBox, agEvents::MouseButtonDown, RowMouseDown, "%p %p", this, &row);
		}
		AG_SetEvent(hotBox, agEvents::KeyDown, RowKeyDownHandler, "%p %p %p", this, &row, m_pWindow);
		AG_SetEvent(hotBox, agEvents::KeyUp, RowKeyUpHandler, "%p %p %p", this, &row, m_pWindow);
		m_handledBoxes.push_back(hotBox);
	}
}

void zoxUIMenuInstance::NewButton(ag_box* parent, uiMenuControl_t& row) {
	const zoxLabelFont_t& font = GetFont(BUTTON_SCALE);
	ag_zox_button* button = AG_ZoxButtonNewFn(parent, 0, Translate(GO_KEY).c_str(), font.name, font.size,
		ButtonPushed, "%p %p", this, &row);
	Register(this, row, button, new zoxUIControlMap::UIRTTI<ag_zox_button>());
}

void zoxUIMenuInstance::NewDropbox(ag_box* parent, uiMenuControl_t& row) {
	if (row.options == nullptr) {
		// A table fault: a drop box lists its choices.
		zoxAssertion::Assert("ctrl.options", "game/menu/uiMenu", __LINE__);
		return;
	}
	AG_BoxSetHomogenous(parent, 1);
	ag_combo* combo = AG_ComboNew(parent, AG_COMBO_HFILL);
	const uiMenuOptionList_t& options = *row.options;
	int widest = 0;
	for (uint64_t i = 0; i < options.count; ++i) {
		AG_TlistAddS(combo->list, options.labels[i]);
		int w = 0;
		int h = 0;
		// Measured in the window's font, so that the list is wide enough for its longest label.
		// The text state is saved and put back around it, which keeps the font from reaching later
		// text.
		AG_PushTextState();
		if (m_pFont != nullptr) {
			AG_TextFont(m_pFont);
		}
		AG_TextSize(options.labels[i], &w, &h);
		AG_PopTextState();
		if (w > widest) {
			widest = w;
		}
	}
	AG_ComboSizeHintPixels(combo, widest, static_cast<int>(options.count));
	// The field only shows a choice. Typed text would break ComboSelected and StepDropbox, which
	// look for an exact label.
	combo->tbox->flags |= AG_TEXTBOX_STATIC;
	combo->tbox->ed->flags |= AG_EDITABLE_NOEDIT;
	zoxCvar* variable = VariableOf(row);
	if (variable != nullptr) {
		// A value that is not in the list selects nothing and leaves the variable as it is.
		for (uint64_t i = 0; i < options.count; ++i) {
			if (std::strcmp(options.values[i], variable->GetValue()) == 0) {
				AG_ComboSelectText(combo, options.labels[i]);
				break;
			}
		}
	}
	Describe(row, variable);
	// Bound after the first selection, so that showing the stored value cannot run the handler and
	// write the variable.
	AG_SetEvent(combo, agEvents::ComboSelected, ComboSelected, "%p %p", this, &row);
	Register(this, row, combo, new zoxUIControlMap::UIRTTI<ag_combo>());
}

void zoxUIMenuInstance::NewCheckbox(ag_box* parent, uiMenuControl_t& row) {
	AG_ZoxCheckbox* checkbox = AG_ZoxCheckboxNewFn(parent, 0, "", CheckboxChanged, "%p %p", this, &row);
	zoxCvar* variable = VariableOf(row);
	if (variable != nullptr) {
		AG_CheckboxSetState(&checkbox->checkbox, variable->GetBool() ? 1 : 0);
	}
	Describe(row, variable);
	Register(this, row, checkbox, new zoxUIControlMap::UIRTTI<ag_zox_checkbox>());
}

// Chooses how far one key press moves a float slider: about a twentieth of the range, brought to a
// round number, but at least rowStep. For 0 to 300 it wants 15; of 10, 20, 50 and 100 the nearest
// by ratio is 20, so fifteen presses cross the range. With a rowStep of 25 the result is 25.
float zoxUIMenuInstance::KeyStep(float min, float max, float rowStep) {
	constexpr float PRESSES_OVER_RANGE = 20.0f;
	const float wanted = (max - min) / PRESSES_OVER_RANGE;
	// Written as a negation so that NaN is caught as well. An empty or reversed range has no
	// usable logarithm, so the row's own step is used.
	if (!(wanted > 0.0f) || !std::isfinite(wanted)) {
		return rowStep;
	}
	// The nearest of 1, 2, 5 and 10 times the power of ten below, on a log
	// scale: steps a player can read off the value.
	const float power = std::pow(10.0f, std::floor(std::log10(wanted)));
	float step = power;
	for (const float factor : {2.0f, 5.0f, 10.0f}) {
		// The logarithm makes half and double equally far apart. The strict comparison keeps the
		// smaller step on a tie.
		if (std::fabs(std::log(wanted / (power * factor))) < std::fabs(std::log(wanted / step))) {
			step = power * factor;
		}
	}
	return step > rowStep ? step : rowStep;
}

void zoxUIMenuInstance::NewSlider(ag_box* parent, uiMenuControl_t& row) {
	zoxCvar* variable = VariableOf(row);
	if (variable == nullptr) {
		// Nothing to bind the bar to.
		return;
	}
	static const uiMenuSliderStep_t noStep = {0, 0, 0.0f};
	if (row.step == nullptr) {
		// Gives the code below and SliderDragEnd a step to read. It is static because the row
		// keeps the pointer after this call.
		row.step = &noStep;
	}
	// The bar edits the range, so each build makes one of its own.
	m_ownedRanges.push_back(std::make_unique<uiMenuSliderRange_t>());
	// The bar keeps the addresses of this object's fields. The object sits on the heap, so it
	// stays in place when m_ownedRanges grows with later sliders.
	row.range = m_ownedRanges.back().get();
	uiMenuSliderRange_t& range = *row.range;
	range.isFloat = IsFloat(*variable) ? 1 : 0;
	const unsigned flags =
		AG_ZOX_SLIDERBAR_HFILL | ((row.step->flags & UI_MENU_SLIDER_PERCENT) != 0 ? AG_ZOX_SLIDERBAR_PERCENT : 0);
	const zoxLabelFont_t& font = GetFont(BUTTON_SCALE);
	ag_zox_sliderbar* bar = nullptr;
	if (range.isFloat) {
		range.floatMin = variable->GetMin();
		range.floatMax = variable->GetMax();
		range.floatValue = variable->GetFloat();
		bar = AG_ZoxSliderBarNewFloat(parent, ZOX_SLIDERBAR_HORIZ, flags, &range.floatValue, &range.floatMin,
			&range.floatMax, nullptr, font);
		// Keys may move in coarser steps than the row asks for, while a drag is rounded to the
		// row's own step. Integer sliders below take the row's step for the keys unchanged.
		AG_ZoxSliderBarSetRealIncrement(bar, KeyStep(range.floatMin, range.floatMax, row.step->floatStep));
	} else {
		range.intMin = static_cast<int32_t>(variable->GetMin());
		range.intMax = static_cast<int32_t>(variable->GetMax());
		range.intValue = variable->GetInt();
		bar = AG_ZoxSliderBarNewInt(parent, ZOX_SLIDERBAR_HORIZ, flags, &range.intValue, &range.intMin,
			&range.intMax, nullptr, font);
		AG_ZoxSliderBarSetIntIncrement(bar, row.step->intStep);
	}
	AG_ZoxSliderBarSetBarColor(bar, SLIDER_BAR_COLOUR);
	AG_SetEvent(bar, agEvents::ZoxSliderChanged, SliderChanged, "%p %p", this, &row);
	AG_SetEvent(bar, agEvents::ZoxSliderDragEnd, SliderDragEnd, "%p %p", this, &row);
	Describe(row, variable);
	Register(this, row, bar, new zoxUIControlMap::UIRTTI<ag_zox_sliderbar>());
}

void zoxUIMenuInstance::NewCycleBox(ag_box* parent, uiMenuControl_t& row) {
	if (row.options == nullptr) {
		row.options = &dummyOpt;
	}
	AG_BoxSetHomogenous(parent, 1);
	ag_zox_cycleBox* box = AG_ZoxCycleBoxNew(parent, AG_ZOX_CYCLEBOX_HFILL | AG_ZOX_CYCLEBOX_VFILL);
	const uiMenuOptionList_t& options = *row.options;
	for (uint64_t i = 0; i < options.count; ++i) {
		ag_zox_label* label =
			AG_ZoxLabelNew(box, 0, Translate(options.labels[i]).c_str(), GetFont(CYCLE_LABEL_SCALE));
		AG_ZoxCycleBoxAddLabel(box, label);
	}
	zoxCvar* variable = VariableOf(row);
	if (variable != nullptr) {
		const bool isFloat = IsFloat(*variable);
		const float x = variable->GetFloat();
		for (uint64_t i = 0; i < options.count; ++i) {
			// Floats are compared as numbers, because "0.5" and "0.500" are the same choice but
			// different text. Other variables must match the listed text exactly.
			const bool match = isFloat
				? (x - CYCLE_MATCH < zoxCvar::ParseFloat(options.values[i]) &&
					zoxCvar::ParseFloat(options.values[i]) < x + CYCLE_MATCH)
				: std::strcmp(options.values[i], variable->GetValue()) == 0;
			if (match) {
				AG_ZoxCycleBoxSetPos(box, static_cast<uint32_t>(i));
				break;
			}
		}
	}
	Describe(row, variable);
	// Bound after the position is set, for the same reason as in NewDropbox.
	AG_SetEvent(box, agEvents::ZoxCycleBoxCycle, CycleBoxCycled, "%p %p", this, &row);
	Register(this, row, box, new zoxUIControlMap::UIRTTI<ag_zox_cycleBox>());
}

// Joins the names of the bound keys and puts them in capitals: "w" and "Up" become "W + UP". A
// negative action index means that the target is the console command in name. A row without a
// target shows the same text as one without keys.
zoxStr zoxUIMenuInstance::BindingText(const uiMenuControl_t& row) {
	zoxArray<zoxStr> keys;
	if (row.bindInfo != nullptr) {
		if (row.bindInfo->action >= 0) {
			zox::cActions->GetActionBinds(keys, row.bindInfo->action, true);
		} else if (row.bindInfo->name != nullptr) {
			zox::cActions->GetCommandBinds(keys, row.bindInfo->name, true);
		}
	}
	zoxStr text;
	for (uint32_t i = 0; i < keys.Length(); ++i) {
		if (i > 0) {
			text += " + ";
		}
		text += keys[i];
	}
	if (keys.Length() == 0) {
		text = Translate(UNBOUND_KEY);
	}
	return UpperCase(text);
}

// A binding's text is made when its button is built, so it has to be made again after a binding
// has changed. Rows whose button was not built are skipped.
void zoxUIMenuInstance::RefreshBindings() {
	const zoxLabelFont_t& font = GetFont(BINDING_SCALE);
	for (size_t i = 0; i < m_numControls && m_pControls != nullptr; ++i) {
		uiMenuControl_t& row = m_pControls[i];
		if (row.type == UI_MENU_END) {
			break;
		}
		if (row.type == UI_MENU_BINDING && row.widget != nullptr) {
			AG_ZoxButtonTextS(static_cast<ag_zox_button*>(row.widget), BindingText(row).c_str(), font.name, font.size);
		}
	}
}

void zoxUIMenuInstance::NewBinding(ag_box* parent, uiMenuControl_t& row) {
	const zoxLabelFont_t& font = GetFont(BINDING_SCALE);
	ag_zox_button* button = AG_ZoxButtonNewFn(parent, AG_ZOX_BUTTON_NO_BACKGROUND, BindingText(row).c_str(),
		font.name, font.size, BindingPushed, "%p %p", this, &row);
	AG_ZoxButtonSetLabelColor(button, HEADING_COLOUR);
	AG_SetEvent(parent, agEvents::MouseButtonDown, BindingBoxMouseDown, "%p %p", this, &row);
	// This inner box has a handler of its own beside the one on the hot box, so the destructor
	// must know it too.
	m_handledBoxes.push_back(parent);
	Register(this, row, button, new zoxUIControlMap::UIRTTI<ag_zox_button>());
}

// ---------------------------------------------------------------------------
// Keys

void zoxUIMenuInstance::RowKeyDown(uiMenuControl_t& row, ag_box* box, int agarKey) {
	// Each row hears each key. A row being edited claims it first, whether lit or not; otherwise
	// only the lit row goes on, first with Left and Right, then with select.
	const int key = zoxUI::ZoxKeyForAgarKey(agarKey);
	if (m_pKeyTakenBy == box) {
		// A new key: the one this row used has been delivered.
		m_pKeyTakenBy = nullptr;
	}
	if ((box->flags & AG_ZOX_HOTBOX_EDITING) != 0) {
		if (Bound(key, MENU_BACK) || Bound(key, MENU_SELECT) || Bound(key, MENU_ACTIVATE)) {
			box->flags &= ~static_cast<unsigned>(AG_ZOX_HOTBOX_EDITING);
			// The key that ends editing may also be the back key. Marking it makes WindowKeyDown
			// drop it, where it would otherwise close the screen.
			m_pKeyTakenBy = box;
			return;
		}
		if (row.widget == nullptr) {
			return;
		}
		const bool left = Bound(key, MENU_LEFT);
		const bool right = Bound(key, MENU_RIGHT);
		if (row.type == UI_MENU_CYCLEBOX && (left || right)) {
			AG_ZoxCycleBoxCycle(static_cast<ag_zox_cycleBox*>(row.widget), right);
		} else if (row.type == UI_MENU_DROPBOX && (left || right)) {
			StepDropbox(row, right);
		}
		if (row.widget != nullptr) {
			// The control has no focus, so it gets its keys from here. This is how a slider being
			// edited hears Left and Right.
			AG_PostEvent(nullptr, row.widget, agEvents::KeyDown, agarKey, 0, 0);
		}
		return;
	}
	if (!AG_ZoxHotBoxHighlighted(box)) {
		return;
	}
	// A lit cycle box or slider steps at once: Left and Right change it.
	if (row.widget != nullptr && (Bound(key, MENU_LEFT) || Bound(key, MENU_RIGHT))) {
		if (row.type == UI_MENU_CYCLEBOX) {
			AG_ZoxCycleBoxCycle(static_cast<ag_zox_cycleBox*>(row.widget), Bound(key, MENU_RIGHT));
			// Keeps the window from also moving the cursor sideways with the same key.
			m_pKeyTakenBy = box;
		} else if (row.type == UI_MENU_SLIDER) {
			AG_PostEvent(nullptr, row.widget, agEvents::KeyDown, agarKey, 0, 0);
			m_pKeyTakenBy = box;
		}
		// A lit row of another type leaves the key unmarked, so WindowKeyDown still moves the
		// cursor with it.
		return;
	}
	if (!Bound(key, MENU_SELECT)) {
		return;
	}
	if (!Silent(row)) {
		PlayMenuSound(ACTIVATE_SOUND);
	}
	switch (row.type) {
	case UI_MENU_BUTTON:
		if (row.cvar != nullptr && *row.cvar != '\0') {
			zox::cCommands->Execute(row.cvar);
		}
		break;
	case UI_MENU_CHECKBOX:
		if (row.widget != nullptr) {
			AG_ZoxCheckboxToggle(static_cast<AG_ZoxCheckbox*>(row.widget));
		}
		break;
	case UI_MENU_BINDING:
		if (row.bindInfo != nullptr) {
			zoxGame::cMenuManager->DoBinding(Translate(row.label).c_str(), row.bindInfo);
		}
		break;
	case UI_MENU_DROPBOX:
	case UI_MENU_SLIDER:
	case UI_MENU_CYCLEBOX:
		// Without its control the row has nothing to edit.
		if (row.widget != nullptr) {
			// From the next key on, the editing block above takes this row's input, until back,
			// select or activate ends it.
			box->flags |= AG_ZOX_HOTBOX_EDITING;
		}
		break;
	default:
		break;
	}
}

void zoxUIMenuInstance::ActivateNavigator(const menuNavigator_t* nav) {
	PlayMenuSound(ACTIVATE_SOUND);
	// Set before the callback runs, because callbacks read it: MPLevelChosen takes the chosen row
	// from here. When an entry has both a class and a callback, the new screen is pushed first.
	m_pActiveNavigator = nav;
	if (nav->menuClass != nullptr) {
		zoxGame::cMenuManager->PushMenu(nav->menuClass);
	}
	if (nav->callback != nullptr) {
		// Has to stay last. The callback may close this screen, as MPLevelChosen does, so no
		// member may be touched after it.
		nav->callback(this);
	}
}

// Offers the key in a fixed order: a key used by a row is dropped, then the screen's OnKeyDown may
// claim it, then a lit entry that does not fit the window, then back, and last the cursor
// movement.
void zoxUIMenuInstance::WindowKeyDown(int agarKey) {
	const int key = zoxUI::ZoxKeyForAgarKey(agarKey);
	// The mark stands for one key. Left in place, it would swallow the next one as well.
	if (m_pKeyTakenBy != nullptr) {
		m_pKeyTakenBy = nullptr;
		return;
	}
	if (OnKeyDown(agarKey, key)) {
		return;
	}
	// The toolkit hands keys only to boxes it has room to draw: a lit entry a
	// small window cut off would never hear its key, and the screen would
	// hold the player. The window hands the key on instead.
	int col = 0;
	int row = 0;
	m_navigator.GetPos(col, row);
	ag_box* lit = m_navigator.Navigator().BoxAt(col, row);
	if (lit != nullptr && IsCut(&lit->wid) && AG_ZoxHotBoxHighlighted(lit)) {
		const bool select = Bound(key, MENU_SELECT);
		AG_PostEvent(nullptr, lit, agEvents::KeyDown, agarKey, 0, 0);
		// Selecting may have closed the screen: nothing of it is touched after.
		if (select) {
			return;
		}
		// The entry may have used the key itself, as a slider does with Left; then the cursor must
		// not move too.
		if (m_pKeyTakenBy == lit) {
			m_pKeyTakenBy = nullptr;
			return;
		}
	}
	// On a screen that does not allow back, the key is not dropped here but goes on to the
	// direction tests.
	if ((Bound(key, MENU_BACK) || Bound(key, MENU_ACTIVATE)) && m_bAllowBack) {
		zoxGame::cMenuManager->PopMenu();
		return;
	}
	// The chain lets one key move the cursor one way only, even if it is bound to two directions.
	if (Bound(key, MENU_LEFT)) {
		m_navigator.IncPos(-1, 0);
	} else if (Bound(key, MENU_RIGHT)) {
		m_navigator.IncPos(1, 0);
	} else if (Bound(key, MENU_UP)) {
		m_navigator.IncPos(0, -1);
	} else if (Bound(key, MENU_DOWN)) {
		m_navigator.IncPos(0, 1);
	}
}

// Tells a box that the toolkit left out or squeezed for lack of room from one hidden on purpose.
// The hidden one must not count, or WindowKeyDown would send keys to an entry the screen has put
// away.
bool zoxUIMenuInstance::IsCut(const ag_widget* box) {
	if ((box->flags & AG_WIDGET_HIDE) != 0) {
		return false;
	}
	return (box->flags & AG_WIDGET_VISIBLE) == 0 || (box->flags & AG_WIDGET_UNDERSIZE) != 0;
}

// ---------------------------------------------------------------------------
// Navigator entries

void zoxUIMenuInstance::AddNavigators(void* parent, const menuNavigator_t* table, unsigned count, int align,
	float scale) {
	// The table is kept by pointer here and its entries are bound into the handlers, so it must
	// outlive the screen. A second call replaces the pointer but leaves the earlier entries in
	// place.
	m_navigator.m_pNavigators = table;
	for (unsigned i = 0; i < count; ++i) {
		AddNavigator(parent, &table[i], align, scale);
	}
}

ag_box* zoxUIMenuInstance::AddNavigator(void* parent, const menuNavigator_t* nav, int align, float scale) {
	ag_box* box = AG_ZoxHotBoxNew(parent, AG_BOX_HORIZ, ENTRY_STYLE);
	box->wid.flags |= AG_WIDGET_UNFOCUSED_KEYDOWN;
	// The entry at column 0, row 0 is where a screen starts. Other frames are cleared first, so
	// that a single entry is framed.
	if (nav->col == 0 && nav->row == 0) {
		m_navigator.ClearHotBoxFrames();
		AG_ZoxHotBoxSetFrame(box, true);
	}
	m_navigator.AddHotBox(box, nav->col, nav->row);
	// An align of 1 centres, 2 sets to the right and anything else to the left. The label fills
	// the width of its box, so its text needs the same setting as the box.
	const ag_text_justify justify = align == 1 ? AG_TEXT_CENTER : (align == 2 ? AG_TEXT_RIGHT : AG_TEXT_LEFT);
	AG_BoxSetHorizAlign(box, align == 1 ? AG_BOX_CENTER : (align == 2 ? AG_BOX_RIGHT : AG_BOX_LEFT));
	ag_zox_label* label = AG_ZoxLabelNew(box, AG_ZOX_LABEL_HFILL, Translate(nav->text).c_str(), GetFont(scale));
	AG_ZoxLabelJustify(label, justify);
	AG_SetEvent(box, agEvents::KeyDown, NavigatorKeyDown, "%p %p", this, nav);
	AG_SetEvent(box, agEvents::MouseButtonDown, NavigatorMouseDown, "%p %p", this, nav);
	m_handledBoxes.push_back(box);
	return box;
}

// ---------------------------------------------------------------------------
// Prompts

namespace {

// The first key bound to the command: a controller button when one is in
// use and bound, else a keyboard key. `pad` tells which was found.
const char* PromptKey(const char* command, bool controller, bool& pad) {
	// Stays false when the search falls through to the keyboard. A player with a controller that
	// has no button for the command thus gets the keyboard prompt.
	pad = false;
	if (controller) {
		if (const char* key = zox::cActions->GetFirstBoundCommandKey(command, true)) {
			pad = true;
			return key;
		}
	}
	return zox::cActions->GetFirstBoundCommandKey(command, false);
}

// Every keyboard key that does the command on the screen, "Escape/Backspace":
// a player who reaches for either finds it named. The keys bound to it,
// less those the screen takes for something else, then those the screen
// takes for it. Empty when none does.
zoxStr KeyboardKeys(const zoxUIMenuInstance& screen, const char* command) {
	zoxArray<zoxStr> names;
	zox::cActions->GetCommandBinds(names, command, false);
	zoxStr keys;
	// Adds one name. If Backspace comes first and Escape (slot 27) second, the text goes from
	// "Backspace" to "Escape/Backspace"; other keys are appended in the order found.
	const auto add = [&keys](int32_t slot, const char* name) {
		const char* pretty = zoxInputAction::GetPrettyKeyName(slot);
		const zoxStr key = Capitalised(pretty != nullptr ? pretty : name);
		// Escape, the key every menu backs out with, leads.
		keys = keys.IsEmpty() ? key : (slot == 27 ? key + "/" + keys : keys + "/" + key);
	};
	for (const zoxStr& name : names) {
		const int32_t slot = zoxInputAction::GetKeyCode(name.c_str());
		// Leaves out names without a slot, and the controller slots, which start at JOYSTICK_BASE.
		if (slot < 0 || slot >= zoxInputAction::JOYSTICK_BASE) {
			continue;
		}
		const char* own = screen.OwnCommandOfKey(slot);
		if (own == nullptr || std::strcmp(own, command) == 0) {
			add(slot, name.c_str());
		}
	}
	// The second pass finds keys that the screen itself uses for the command. Those also bound to
	// it were added above, and the last test keeps them from being named twice.
	for (int32_t slot = 0; slot < zoxInputAction::MOUSE_BASE; ++slot) {
		const char* own = screen.OwnCommandOfKey(slot);
		if (own != nullptr && std::strcmp(own, command) == 0 && !zox::cActions->IsKeyBoundToAction(slot, command)) {
			add(slot, zoxInputAction::GetKeyName(slot));
		}
	}
	return keys;
}

}

// Makes one prompt, either a button picture with "- action" or the text "key - action". A command
// without any key is still shown, under its own name.
void zoxUIMenuInstance::MakeKeyLabel(void* parent, const char* command, const char* labelKey, float scale) {
	bool pad = false;
	const char* key = PromptKey(command, ControllerActive(), pad);
	zoxStr keyName = Capitalised(key != nullptr ? key : command);
	if (!pad) {
		// The single key from PromptKey is not enough here: KeyboardKeys names all that work and
		// respects the keys this screen uses for something else.
		const zoxStr keys = KeyboardKeys(*this, command);
		keyName = keys.IsEmpty() ? Capitalised(command) : keys;
	}
	const zoxStr action = Translate(labelKey);
	const zoxLabelFont_t& font = GetFont(scale);
	if (pad) {
		// The button's picture, else the renderer's default texture; with
		// neither made yet the prompt names the button as a key.
		const zoxUIMenuButtonPics::buttonPic_s* pic = zoxUIMenuButtonPics::ForKey(keyName.c_str());
		zoxTextureRenderResource* fallback = zoxRender::g_cDefaultTexture.Get();
		const bool picture = pic != nullptr && zoxRender::cTextureManager != nullptr;
		if (picture || (fallback != nullptr && fallback->GetRHITexture() != nullptr)) {
			ag_box* row = AG_BoxNewHoriz(parent, 0);
			const zoxColor white(255, 255, 255, 255);
			// Without a picture, the condition above has proved that the fallback and its texture
			// exist, so the second branch may use them.
			AG_ZoxImage* image = picture
				? AG_ZoxImageNew(row, pic->file, 0.5f, white)
				: AG_ZoxImageNew(row, static_cast<zoxRHI2DTexture*>(fallback->GetRHITexture()), 0.5f, white);
			image->paddingTop = -6;
			char text[512];
			// A text that does not fit is cut at 511 bytes, and the buffer stays terminated.
			std::snprintf(text, sizeof(text), "- %s", action.c_str());
			AG_ZoxLabelNew(row, 0, text, font);
			return;
		}
	}
	char text[512];
	std::snprintf(text, sizeof(text), "%s - %s", keyName.c_str(), action.c_str());
	AG_ZoxLabelNew(parent, 0, text, font);
}

// Controller buttons are tried for both commands before any keyboard key, so a button on command2
// beats a key on command1. Unlike the form with one command, this one adds nothing when neither is
// bound.
void zoxUIMenuInstance::MakeKeyLabel(void* parent, const char* command1, const char* command2, const char* labelKey,
	float scale) {
	const bool controller = ControllerActive();
	for (bool pads : {true, false}) {
		if (pads && !controller) {
			continue;
		}
		for (const char* command : {command1, command2}) {
			if (zox::cActions->GetFirstBoundCommandKey(command, pads) != nullptr) {
				MakeKeyLabel(parent, command, labelKey, scale);
				return;
			}
		}
	}
}

// The back prompt tries both commands because WindowKeyDown closes the screen on either. The box
// is returned so that a screen can add prompts of its own.
ag_box* zoxUIMenuInstance::AddBackSelectPrompts(void* parent, const char* backKey, float scale) {
	ag_box* prompts = AG_BoxNewHoriz(parent, 0);
	AG_BoxSetSpacing(prompts, PROMPT_SPACING);
	MakeKeyLabel(prompts, MENU_BACK, MENU_ACTIVATE, backKey, scale);
	MakeKeyLabel(prompts, MENU_SELECT, "$word_select", scale);
	return prompts;
}

// The text is shown as given, so a "$" key has to be translated by the caller. Null gives an empty
// title.
ag_zox_label* zoxUIMenuInstance::AddTitle(void* parent, const char* text) {
	ag_zox_label* title = AG_ZoxLabelNew(parent, AG_ZOX_LABEL_HFILL, text != nullptr ? text : "", GetFont(TITLE_SCALE));
	AG_ZoxLabelJustify(title, AG_TEXT_CENTER);
	title->color = kTitleColour;
	title->shadowed = true;
	return title;
}

// Makes the window wide enough for the row's full size and leaves one that already is alone. The
// top edge and the height stay as they are.
void zoxUIMenuInstance::WidenToShow(ag_window* window, ag_box* row) {
	if (window == nullptr || row == nullptr) {
		return;
	}
	// The widths read below come from the last layout, so the window is laid out once before
	// measuring.
	AG_WindowUpdate(window);
	ag_widget* parent = AG_WidgetParentWidget(row);
	if (parent == nullptr) {
		return;
	}
	ag_size_req wanted = {0, 0};
	AG_WidgetSizeReq(row, &wanted);
	// What the frame, the panel and the boxes around the row take across.
	const int inner = parent->w - (AG_OfClass(parent, "AG_Widget:AG_Box:*") ? 2 * reinterpret_cast<ag_box*>(parent)->padding : 0);
	// In a window 600 wide, a parent of 560 with padding 10 has 540 inside, so 60 go to the
	// surroundings; a row that wants 700 needs 760.
	const int needed = wanted.w + (window->wid.w - inner);
	if (needed <= window->wid.w) {
		return;
	}
	const AG_Rect screen = zoxUIUtils::GetCenteredRectPercent(1.0f, 1.0f);
	// Limited to the screen and then centred: 760 on a screen of 1280 puts the left edge at 260.
	const int width = std::min(needed, screen.w);
	AG_WindowSetGeometryRect(window, AG_Rect{(screen.w - width) / 2, window->wid.y, width, window->wid.h}, 1);
}

void zoxUIMenuInstance::MakeUserLabel(void* parent, int user) {
	// Without a valid user nothing is added, not even the separator, so the caller needs no test
	// of its own.
	if (zoxSocial::cSignIn == nullptr || !zoxSocial::cSignIn->IsUserValid(user)) {
		return;
	}
	ag_box* row = AG_BoxNewHoriz(parent, 0);
	AG_BoxSetSpacing(row, 50);
	AG_ZoxSocialProfileImageNew(row, user, 64, 64, 0.5f, zoxColor(255, 255, 255, 255));
	AG_ZoxLabelNew(row, 0, zoxSocial::cSignIn->ProfileName(user).c_str(), GetFont(0.8f));
	AG_SeparatorNewHoriz(parent);
}

// ---------------------------------------------------------------------------
// Cursor memory

zoxUIScreenMemory* zoxUIMenuInstance::Memory() {
	// The record is found by the run-time class name, so screens of one class share it, and a new
	// instance finds what the last one left. It is created on first use; without a menu manager
	// there is none, and callers test for null.
	if (zoxGame::cMenuManager == nullptr) {
		return nullptr;
	}
	return &zoxGame::cMenuManager->State().screens.FindAdd(GetInfo()->ClassName());
}

float zoxUIMenuInstance::SavedScrollOffset() {
	const zoxUIScreenMemory* memory = Memory();
	return memory != nullptr ? memory->scrollOffset : 0.0f;
}

void zoxUIMenuInstance::SaveScrollOffset(float offset) {
	if (zoxUIScreenMemory* memory = Memory()) {
		memory->scrollOffset = offset;
	}
}

void zoxUIMenuInstance::SavePosition() {
	if (zoxUIScreenMemory* memory = Memory()) {
		m_navigator.GetPos(memory->col, memory->row);
		// Tells a saved cursor at 0, 0 from a record that exists only because a scroll offset or a
		// lookup created it.
		memory->hasCursor = true;
	}
}

void zoxUIMenuInstance::RestorePositionOnReturn() {
	// A screen opened anew starts at its default entry, even if an earlier instance left a cursor
	// behind.
	if (m_bReturning) {
		RestoreLastInstancePosition();
	} else {
		m_navigator.SetPos(m_defaultCol, m_defaultRow);
	}
}

// Uses the remembered cursor however the screen was reached. Without one, a negative default
// column or row leaves the cursor where it is.
void zoxUIMenuInstance::RestoreLastInstancePosition() {
	const zoxUIScreenMemory* memory = Memory();
	if (memory != nullptr && memory->hasCursor) {
		m_navigator.SetPos(memory->col, memory->row);
	} else if (m_defaultCol >= 0 && m_defaultRow >= 0) {
		m_navigator.SetPos(m_defaultCol, m_defaultRow);
	}
}
