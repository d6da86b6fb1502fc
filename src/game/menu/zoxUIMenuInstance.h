#pragma once
/*
  zoxUIMenuInstance: the base of every two-dimensional menu screen. A screen
  is built in code from constant tables (zoxUIMenuControls.h): settings rows,
  each a label and a control bound to a console variable or command, and
  navigator entries that open other screens or call functions. Every
  selectable element is a hot box registered in the screen's grid navigator
  at its column and row.

  Keys. Each row's hot box hears every key-down (focused or not):
  - while the row is editing, "*menu_back", "*menu_select" and
    "menu_activate" end the editing; "menu_left" / "menu_right" step a cycle
    box or drop box (no wrap); the key then goes on to the control, so a
    slider moves by its own handling;
  - highlighted, "menu_left" / "menu_right" step a cycle box at once, and
    "*menu_select" plays the activation sound (unless the row is silent)
    and runs a button's command, toggles a check box, opens a binding's
    prompt, or starts editing a drop box, slider or cycle box.
  Navigator entries activate on "*menu_select" or the left button while
  highlighted; a left click on a check box's or a binding's row outside
  its control (on its name) toggles the box or opens the prompt. The
  window's handler comes last: OnKeyDown may take the key; a lit box the
  layout left no room for (IsCut), which the toolkit hands no keys, gets it
  from the window as if it had heard it; otherwise "*menu_back" /
  "menu_activate" close the screen (when backing out is allowed) and the
  four direction keys move the grid cursor (which stays put while a row
  edits).

  Settings rows read their variable when built and write it on every
  change. A row naming a variable that does not exist keeps the control's
  own initial state and never writes; a slider without its variable gets no
  control at all, and a row without a control ignores the editing keys.

  Sizes: every menu text uses "fonts/Infinium Guardian.ttf" at a base size
  B from the window (17 pixels per 1280 across below a 1.6 aspect, per 800
  down otherwise), scaled per use (GetFont); in a small window B is at
  least 11 and no text is under 10 pixels. Sounds: the cursor's
  ("sounds/generic/select.wav") and the activation's
  ("sounds/generic/compsel.wav"), unpositioned at half snd_volume.

  Cursor memory: SavePosition keeps the grid cursor under the screen's class
  name in the menu manager's record (zoxUIMenuState); RestoreLastInstancePosition puts it back (or on
  the default cell), so a screen re-created by the menu stack reopens where
  the player left it. RestorePositionOnReturn does so only on the way back
  (the stack re-creating the screen after the one above it went); opened
  afresh, such a screen starts on its default cell.

  Life: the menu stack holds the one reference (AddRef / Release). A screen
  builds its own copy of a table's rows (building fills a row's widget
  fields); rows a caller hands in are emptied again when the screen goes,
  slider ranges and all. The handlers of the window, rows and entries are emptied
  first, so an event already queued or being delivered (a key that opened
  the next screen from an entry) never reaches a destroyed screen.

  Threads: built and destroyed by whoever calls the menu stack (main thread
  in input dispatch, game thread in ticks, never at once); key handlers run
  on the main thread, Tick on the game thread.
*/
#include "core/zoxObject.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "game/menu/zoxUIMenuControls.h"
#include "game/menu/zoxUIMenuNavigator.h"
#include "ui/zoxUIWidgetFrame.h"

#include <cstdint>
#include <memory>
#include <vector>

class zoxUIControlMap;
struct zoxUIScreenMemory;
struct ag_window;
struct ag_box;
struct ag_widget;
struct ag_font;
struct ag_zox_label;
class zoxTextureRenderResource;


class zoxUIMenuInstance : public zoxObject, public zoxUIMenuNavigatorOwner {
	ZOX_DECLARE_CLASS(zoxUIMenuInstance)

public:
	static constexpr const char* FONT_FILE = "fonts/Infinium Guardian.ttf";
	static constexpr const char* SELECT_SOUND = "sounds/generic/select.wav";
	static constexpr const char* ACTIVATE_SOUND = "sounds/generic/compsel.wav";
	// The font the window's own toolkit texts use, at the UI layer's scale.
	static constexpr float WINDOW_FONT_SIZE = 0.34133f;
	// The floors of the base size and of any text, in pixels.
	static constexpr int MIN_BASE_FONT_SIZE = 11;
	static constexpr float MIN_TEXT_SIZE = 10.0f;
	// Per-use scales of the base size.
	static constexpr float ROW_LABEL_SCALE = 0.8333f;
	static constexpr float BUTTON_SCALE = 0.6f;
	static constexpr float CYCLE_LABEL_SCALE = 0.8f;
	static constexpr float BINDING_SCALE = 0.8333f;
	static constexpr float TITLE_SCALE = 1.3f;
	// Style of even and odd rows (odd ones fainter) and of navigator entries.
	static constexpr unsigned ROW_STYLE = 0x13;
	static constexpr unsigned ODD_ROW_STYLE = 0x33;
	static constexpr unsigned ENTRY_STYLE = 0x12;

	zoxUIMenuInstance();
	~zoxUIMenuInstance() override;
	zoxUIMenuInstance(const zoxUIMenuInstance&) = delete;
	zoxUIMenuInstance& operator=(const zoxUIMenuInstance&) = delete;

	// Builds the screen; the base only shows the window. Screens build
	// their widgets here and end by showing the window.
	virtual void CreateWindow();
	// Whether the menu stack may re-create this screen on the way back.
	virtual bool AllowReturn() { return true; }
	virtual void Tick() {}
	virtual void OnExit() {}
	// `row` is null for navigator entries.
	void FocusChanged(ag_box* box, uiMenuControl_t* row) override {}
	// True when the screen took the key.
	virtual bool OnKeyDown(int agarKey, int key) { return false; }
	// For a keyboard key the screen takes itself whatever it is bound to (a
	// text entry's letters and Backspace): the command whose prompt names it,
	// "" for none. Null leaves the key to its binding.
	virtual const char* OwnCommandOfKey(int key) const { return nullptr; }
	virtual void OnBindingActivated() {}

	// Builds the screen's own copy of a settings table's rows, stopping at a
	// UI_MENU_END row; `renumber` makes each row's navigator row its table
	// index. The tables are constants every screen shares, and building
	// fills a row in. Returns the screen's rows.
	uiMenuControl_t* AddControls(void* parent, const uiMenuControl_t* table, size_t count, bool renumber);
	// A copy of a table the screen keeps, for a screen that gives a row a
	// list of its own before building the rows with AddRows.
	uiMenuControl_t* CopyRows(const uiMenuControl_t* table, size_t count);
	// Builds rows the caller keeps alive as long as the screen; the
	// screen's end empties what building filled in.
	void AddRows(void* parent, uiMenuControl_t* rows, size_t count, bool renumber);
	// align: 0 left, 1 centre, 2 right; scale of the base font size.
	void AddNavigators(void* parent, const menuNavigator_t* table, unsigned count, int align, float scale);
	ag_box* AddNavigator(void* parent, const menuNavigator_t* nav, int align, float scale);

	// Control factories: the right-hand box of the row, and the row.
	void NewButton(ag_box* parent, uiMenuControl_t& row);
	void NewDropbox(ag_box* parent, uiMenuControl_t& row);
	void NewCheckbox(ag_box* parent, uiMenuControl_t& row);
	void NewSlider(ag_box* parent, uiMenuControl_t& row);
	void NewCycleBox(ag_box* parent, uiMenuControl_t& row);
	void NewBinding(ag_box* parent, uiMenuControl_t& row);
	// What a binding row shows: its keys in upper case, or the unbound text.
	static zoxStr BindingText(const uiMenuControl_t& row);
	// Each binding row's keys as they are now, after the bindings changed
	// under the screen.
	void RefreshBindings();

	// "key - action" prompts (a controller button's picture instead of its
	// name when a controller is in use). A command bound to nothing shows
	// its own name, first letter capitalised. The two-command form prompts
	// for the first of the two that is bound, and adds nothing when neither
	// is.
	void MakeKeyLabel(void* parent, const char* command, const char* labelKey, float scale);
	void MakeKeyLabel(void* parent, const char* command1, const char* command2, const char* labelKey, float scale);
	// The row of prompts under a screen: back (either of its keys) with
	// `backKey`'s text, then select. Returns the row, for more prompts.
	ag_box* AddBackSelectPrompts(void* parent, const char* backKey, float scale);
	// A screen's title, in the one style every screen's has: the text (already
	// translated) at TITLE_SCALE, centred, yellow and shadowed.
	static ag_zox_label* AddTitle(void* parent, const char* text);
	// Widens the window, centred and no wider than the screen, until the row
	// (of prompts, in a small window) shows whole; a wide enough one stays.
	static void WidenToShow(ag_window* window, ag_box* row);
	// The signed-in user's picture and name; nothing when the slot has none.
	void MakeUserLabel(void* parent, int user);

	// The base menu font size B for a w x h window.
	static int BaseFontSize(int width, int height);
	// B for the application's window.
	static int BaseFontSize();
	// The menu font at B x scale, within the floors: one record,
	// overwritten by each call.
	static const zoxLabelFont_t& GetFont(float scale);
	// What one left or right press moves a slider over min..max: about a
	// twentieth of the range, rounded to 1, 2 or 5 times a power of ten,
	// and never finer than the row's own step.
	static float KeyStep(float min, float max, float rowStep);

	// Keeps what the screen shows on its return; the stack calls it when
	// the screen goes, popped or replaced by another.
	virtual void SavePosition();
	void RestoreLastInstancePosition();
	// For a screen that opens on one entry every time it is opened: on the
	// way back to it the cursor goes where the player left it, else on the
	// default cell.
	void RestorePositionOnReturn();
	// What the menu stack keeps of this screen's class between openings;
	// null for a screen made outside a stack, which remembers nothing.
	zoxUIScreenMemory* Memory();
	// The scroll offset the class last went with (0 at first), and keeping one.
	float SavedScrollOffset();
	void SaveScrollOffset(float offset);

	// Empties the handler of every event of that name on the object; the
	// entries stay, so a delivery under way skips them.
	static void SafeUnsetEvent(const void* object, const char* eventName);

	// Plays one of the menu sounds, unpositioned at half snd_volume.
	static void PlayMenuSound(const char* path);

	void AddRef() { ++m_refCount; }
	// Destroys the screen when the count reaches 0.
	void Release();

	zoxUIMenuNavigationController& Navigation() { return m_navigator; }

	ag_window* m_pWindow = nullptr;
	ag_font* m_pFont = nullptr;
	zoxUIControlMap* m_pControlMap = nullptr;
	zoxUIMenuNavigationController m_navigator{this};
	uiMenuControl_t* m_pControls = nullptr;
	const menuNavigator_t* m_pActiveNavigator = nullptr;
	size_t m_numControls = 0;
	bool m_bAllowBack = true;
	// Set by the menu stack when it re-creates the screen on the way back.
	bool m_bReturning = false;
	int32_t m_defaultCol = 0;
	int32_t m_defaultRow = 0;
	int32_t m_refCount = 0;


	// A box the layout left no room for (not drawn, and not handed keys by
	// the toolkit); a hidden box is not cut, it is away.
	static bool IsCut(const ag_widget* box);

	// The steps of the keys, public for the screens that raise them.
	void RowKeyDown(uiMenuControl_t& row, ag_box* box, int agarKey);
	void ActivateNavigator(const menuNavigator_t* nav);
	void WindowKeyDown(int agarKey);

private:
	// Rows this screen filled in, with the label it gave each: cleared again
	// when it goes, unless another screen has built the row since.
	struct builtRow_s {
		uiMenuControl_t* row;
		void* label;
	};
	std::vector<builtRow_s> m_builtRows;
	std::vector<std::unique_ptr<uiMenuControl_t[]>> m_ownedRows;
	// Boxes whose handlers name this screen: emptied when it goes, since a
	// key already being delivered may still reach them.
	std::vector<ag_box*> m_handledBoxes;
	std::vector<std::unique_ptr<uiMenuSliderRange_t>> m_ownedRanges;
	// The row that used the key being delivered (a lit slider or cycle box
	// stepped, an edit ended): the window's handler, which gets the same key
	// after the rows, neither moves the cursor nor closes the screen with it.
	ag_box* m_pKeyTakenBy = nullptr;
};

// Gamepad button pictures, by the input layer's key names ("Gamepad A",
// "D-Pad Up" ...; case ignored).
namespace zoxUIMenuButtonPics {
struct buttonPic_s {
	const char* keyName;
	zoxTextureRenderResource* texture;
	const char* file;
};
// The table in search order.
const buttonPic_s* Table(size_t& count);
// The row of a key name, or null.
const buttonPic_s* ForKey(const char* keyName);
}
