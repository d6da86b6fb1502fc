#pragma once
/*
  zoxUIOptionMenuInstance: the options menu's two-panel frame, shared by
  every options page. The left panel lists the pages (and the skin and
  language screens) as navigator entries of one group; the right panel holds
  the page's title, an optional header, a scroll box of setting rows, a
  description line that follows the focused row and the key prompts.

  Every page is a run-time class derived from this one and built from the
  group's one navigator table, so the menu stack replaces one page with the
  next without growing, and the back key leaves the whole options menu.
  The group remembers the page shown last: Instantiate (and opening the
  frame's own class by name) reopens it, on the row the cursor memory kept.
  The lit tab is always the page shown: a cursor kept on the tabs, or a
  page opened by its tab, lights the page's own tab. Right from a tab
  enters the page at its first setting (headings are passed over).

  An entry whose screen is not a registered class is left out of the left
  panel: activating it could only fail.

  Rows change their console variables at once. Closing a page writes the
  user configuration only on the console platforms (the desktop writes it
  when the program ends); each page keeps its scroll position for the run.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"

#include <cstdint>

struct AG_ZoxScrollBox;
struct ag_zox_label;

// One set of navigator entries shown as the left panel of option-style
// screens; the menu manager's record keeps the page each showed last.
struct zoxUINavigatorGroup {
	zoxStr title;
	const menuNavigator_t* navigators;
	uint32_t count;
};

extern const zoxUINavigatorGroup g_optionNavigatorGroup;
extern const menuNavigator_t g_optionMenuNavigators[];
extern const uint32_t OPTION_MENU_NAVIGATOR_COUNT;

class zoxUIOptionMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionMenuInstance)

public:
	// The page opened when none was shown yet.
	static constexpr const char* FIRST_PAGE = "zoxUIOptionInputMenuInstance";
	// Name of the description label and of the scroll box in the control map.
	static constexpr const char* DESCRIPTOR = "descriptor";
	static constexpr const char* SCROLL_BOX = "scrollBox";
	// What the description line shows with nothing to describe: its width
	// is kept, so the panel does not jump as the focus moves.
	static constexpr const char* BLANK_DESCRIPTION = "                                                      ";
	// The user configuration is written on closing only where the platform
	// type has one of these bits.
	static constexpr int WRITE_CONFIG_PLATFORMS = 0x8 | 0x10 | 0x20;

	// Opens the page shown last, or the first page.
	static void Instantiate();
	// The class name Instantiate opens.
	static const char* PageToOpen();

	void CreateWindow() override;
	void OnExit() override;
	void FocusChanged(ag_box* box, uiMenuControl_t* row) override;
	// Right from a tab lands on the page's first setting.
	bool OnKeyDown(int agarKey, int key) override;
	// The cursor and the rows' scroll offset: a page left for another page
	// of the frame is not closed, only replaced.
	void SavePosition() override;

	virtual void BeforeCreateRightPanelContents(ag_box* parent) {}
	virtual void CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) {}
	virtual void CreateRightPanelDescription(ag_box* parent);
	virtual void CreateRightPanelInputs(ag_box* parent);
	// Whether the page reopens scrolled where it was left (the frame alone does not).
	virtual bool KeepsScroll() const { return false; }

	// The tabs' column and the page rows' column.
	static constexpr int TAB_COLUMN = 0;
	static constexpr int PAGE_COLUMN = 1;
	// The row of this page's own tab in the group; -1 for a page without one.
	int OwnTabRow() const;
	// The page's topmost row that is a setting or an entry (not a heading);
	// -1 for a page without one.
	int FirstSettingRow();

	// Whether the entry opens a registered screen or calls a function.
	static bool CanOpen(const menuNavigator_t& nav);
	// AddNavigator (left-aligned, scale 1) for an entry that can open; null
	// for one that cannot.
	ag_box* AddEntry(void* parent, const menuNavigator_t* nav);

	// The scroll box of the rows, or null before the window is built.
	AG_ZoxScrollBox* ScrollBox() const;
	ag_zox_label* Descriptor() const;

	// Already translated; null shows an empty title.
	const char* m_pTitle = nullptr;
	const zoxUINavigatorGroup* m_pGroup = nullptr;

protected:
	// Translates a page's title key into m_pTitle.
	void SetTitle(const char* key);

private:
	// Whether the screen this page replaces opened it by the page's tab.
	bool OpenedFromTab() const;

	zoxStr m_title;
};

// The pages: each reopens scrolled where it was left.
#define ZOX_OPTION_PAGE_SCROLL_MEMORY \
public: \
	bool KeepsScroll() const override { return true; }

class zoxUIOptionInputMenuInstance : public zoxUIOptionMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionInputMenuInstance)
	ZOX_OPTION_PAGE_SCROLL_MEMORY
public:
	zoxUIOptionInputMenuInstance();
	void CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) override;
};

class zoxUIOptionBindingMenuInstance : public zoxUIOptionMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionBindingMenuInstance)
	ZOX_OPTION_PAGE_SCROLL_MEMORY
public:
	zoxUIOptionBindingMenuInstance();
	void CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) override;
	void CreateRightPanelInputs(ag_box* parent) override;
	bool OnKeyDown(int agarKey, int key) override;
	void OnBindingActivated() override;

	// Every binding back to "defaultBinds.cfg". When the defaults leave a
	// menu command without a key (the file is missing or damaged), the
	// bindings from before are put back instead: the menus must stay usable.
	// True when the defaults were kept.
	static bool ResetToDefaultBinds();
};

class zoxUIOptionGameplayMenuInstance : public zoxUIOptionMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionGameplayMenuInstance)
	ZOX_OPTION_PAGE_SCROLL_MEMORY
public:
	zoxUIOptionGameplayMenuInstance();
	void CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) override;
};

class zoxUIOptionGraphicsMenuInstance : public zoxUIOptionMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionGraphicsMenuInstance)
	ZOX_OPTION_PAGE_SCROLL_MEMORY
public:
	zoxUIOptionGraphicsMenuInstance();
	void BeforeCreateRightPanelContents(ag_box* parent) override;
	void CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) override;

	// The header line naming the GPU; memory figures in bytes, 0 when unknown.
	static zoxStr GPULine(const char* renderer, uint64_t availableBytes, uint64_t dedicatedBytes);
};

class zoxUIOptionAudioMenuInstance : public zoxUIOptionMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionAudioMenuInstance)
	ZOX_OPTION_PAGE_SCROLL_MEMORY
public:
	zoxUIOptionAudioMenuInstance();
	void CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) override;
};

// The settings tables of the pages (the video page's is with it).
extern const uiMenuControl_t g_optionInputMenuControls[];
extern const uiMenuControl_t g_optionBindingMenuControls[];
extern const uiMenuControl_t g_optionGameplayMenuControls[];
extern const uiMenuControl_t g_optionGraphicsMenuControls[];
extern const uiMenuControl_t g_optionAudioMenuControls[];
extern const uint32_t OPTION_INPUT_CONTROL_COUNT;
extern const uint32_t OPTION_BINDING_CONTROL_COUNT;
extern const uint32_t OPTION_GAMEPLAY_CONTROL_COUNT;
extern const uint32_t OPTION_GRAPHICS_CONTROL_COUNT;
extern const uint32_t OPTION_AUDIO_CONTROL_COUNT;
