// Popup menus: placement, item states and their state functions, choosing
// by mouse and keys, and the background popup listing the windows.
#include "agDriverRecorder.h"

#include <algorithm>
#include <utility>

using namespace agtest;

namespace {

// The callbacks below are plain functions with no access to the fixture, so tests exchange data
// with them through this record. chosen and stateCalls are filled by the callbacks in call order;
// stateAnswer goes the other way, set by a test and returned by StateFn.
struct menu_log_t {
	std::vector<std::string> chosen;
	std::vector<std::pair<ag_menu_item*, int>> stateCalls;
	int stateAnswer = 1;
};

menu_log_t& MenuLog() {
	static menu_log_t log;
	return log;
}

// Argument 1 is the text that Item passes through its "%s" format, so the log names the item that
// acted.
void OnChosen(AG_Event* event) {
	MenuLog().chosen.push_back(AG_STRING(1));
}

// The argument numbers follow the "%p,%i" format given to AG_SetIntFn: 1 is the item, 2 its index.
// Change the format and these together.
int StateFn(AG_Event* event) {
	MenuLog().stateCalls.emplace_back(static_cast<ag_menu_item*>(AG_PTR(1)), AG_INT(2));
	return MenuLog().stateAnswer;
}

class agMenu : public RecorderTest {
protected:
	ag_popup_menu* pm = nullptr;
	int enabledVar = 0;

	// The log is a function-local static that outlives a test, so it is reset here to keep earlier
	// choices out of the next test.
	void SetUp() override {
		RecorderTest::SetUp();
		MenuLog() = menu_log_t{};
	}
	// A test that destroys its menu must set pm to null afterwards, or the same menu would be
	// destroyed a second time here.
	void TearDown() override {
		AG_PopupDestroy(pm);
		RecorderTest::TearDown();
	}
	ag_menu_item* Item(const char* text) {
		return AG_MenuAction(pm->root, text, nullptr, OnChosen, "%s", text);
	}
	// Opens the menu at (x, y) and runs the ticks that show and focus it.
	void Open(int x, int y) {
		AG_PopupShowAt(pm, x, y);
		Advance();
		Advance();
	}
	// Gives the vertical middle of a row, and needs an open menu because it reads pm->view. With
	// y1 100, tPad 4 and itemh 20, row 1 lies at 100 + 4 + 20 + 10 = 134.
	int RowY(int row) const {
		const ag_menu_view* v = pm->view;
		return v->wid.rView.y1 + v->tPad + row * v->itemh + v->itemh / 2;
	}
	void ClickRow(int row) {
		Click(pm->view->wid.rView.x1 + pm->view->lPad + 2, RowY(row));
		Advance();
	}
};

// The last case leaves only 10 pixels to the right and below on a 640 by 480 display. The menu is
// larger than that, so its far edges must end exactly at 640 and 480 instead of its corner staying
// at the requested point.
TEST_F(agMenu, OpensSizedByItsItemsAndKeptOnTheDisplay) {
	struct {
		const char* what;
		bool owned, modalOwner;
		int x, y;
		bool clampedX, clampedY;
	} const cases[] = {
		{"top-level", false, false, 100, 50, false, false},
		{"of an owner's window", true, false, 120, 60, false, false},
		{"of a modal window", true, true, 120, 60, false, false},
		{"past the right and bottom edges", false, false, 630, 470, true, true},
	};
	for (const auto& c : cases) {
		ag_window* owner = nullptr;
		ag_label* anchor = nullptr;
		if (c.owned) {
			owner = AG_WindowNew(c.modalOwner ? AG_WINDOW_MODAL : 0);
			anchor = AG_LabelNewS(owner, 0, "anchor");
			AG_WindowSetGeometryRect(owner, AG_Rect{0, 0, 300, 200}, 0);
			AG_WindowShow(owner);
			Advance();
		}
		pm = AG_PopupNew(anchor);
		Item("Short");
		Item("A much longer entry");
		Item("Mid");
		Open(c.x, c.y);
		ASSERT_NE(pm->win, nullptr) << c.what;
		const ag_menu_view* v = pm->view;
		const int ls = v->wid.font->lineskip;
		int wText = 0, hText = 0;
		// Measuring needs the view's own font, and the push and pop keep that choice from leaking
		// into later text calls.
		AG_PushTextState();
		AG_TextFont(v->wid.font);
		AG_TextSize("A much longer entry", &wText, &hText);
		AG_PopTextState();
		EXPECT_EQ(v->itemh, ls + 4) << c.what;
		// The widest label decides the width: a text of 120 pixels gives 8 + 120 + 8 = 136. The
		// height depends on the row count, so a lineskip of 16 gives 4 + 3 * 20 + 4 = 68.
		EXPECT_EQ(pm->win->wid.w, 8 + wText + 8) << c.what;
		EXPECT_EQ(pm->win->wid.h, 4 + 3 * (ls + 4) + 4) << c.what;
		EXPECT_TRUE(pm->win->visible) << c.what;
		EXPECT_TRUE(pm->win->flags & AG_WINDOW_POPUP) << c.what;
		EXPECT_EQ(pm->win->parentWin, owner) << c.what;
		EXPECT_EQ((pm->win->flags & AG_WINDOW_MODAL) != 0, c.modalOwner) << c.what;
		if (c.clampedX) {
			EXPECT_EQ(pm->win->wid.x + pm->win->wid.w, 640) << c.what;
		} else {
			EXPECT_EQ(pm->win->wid.x, c.x) << c.what;
		}
		if (c.clampedY) {
			EXPECT_EQ(pm->win->wid.y + pm->win->wid.h, 480) << c.what;
		} else {
			EXPECT_EQ(pm->win->wid.y, c.y) << c.what;
		}
		Frame();
		AG_PopupDestroy(pm);
		pm = nullptr;
		if (owner) {
			AG_WindowHide(owner);
			AG_WindowDetach(owner);
		}
		Advance();
	}
}

TEST_F(agMenu, StateFunctionIsCalledWithItemAndIndexOncePerDraw) {
	pm = AG_PopupNew(nullptr);
	ag_menu_item* items[3] = {Item("zero"), Item("one"), Item("two")};
	// Hot-keyed items get the function, the way the engine installs its drawer.
	items[1]->key_equiv = AG_KEY_SPACE;
	items[2]->key_equiv = AG_KEY_ESCAPE;
	items[2]->key_mod = AG_KEYMOD_CTRL;
	// Item 0 has neither key nor modifier and so gets no function, which is why only indexes 1 and
	// 2 appear in the expected calls.
	for (int i = 0; i < 3; ++i) {
		if (items[i]->key_equiv || items[i]->key_mod) {
			AG_SetIntFn(items[i], "state", StateFn, "%p,%i", items[i], i);
		}
	}
	Open(50, 50);
	EXPECT_TRUE(MenuLog().stateCalls.empty()) << "opening draws nothing";
	Frame();
	Frame();
	// Two frames times two items with a function make four entries. Comparing the whole vector
	// also catches an extra call, a swapped order or a wrong index.
	const std::vector<std::pair<ag_menu_item*, int>> want = {
		{items[1], 1}, {items[2], 2}, {items[1], 1}, {items[2], 2}};
	EXPECT_EQ(MenuLog().stateCalls, want);
	EXPECT_EQ(AG_MenuItemIndex(items[2]), 2);
}

TEST_F(agMenu, EnabledClickActsAndClosesDisabledOneDoesNothing) {
	enum how_t { FIELD, INT_VARIABLE, BINDING, FUNCTION };
	struct {
		const char* what;
		how_t how;
		int state;
		bool acts;
	} const cases[] = {
		{"fresh item", FIELD, 1, true},
		{"state field 0", FIELD, 0, false},
		{"state variable 0 over field 1", INT_VARIABLE, 0, false},
		{"state variable 1", INT_VARIABLE, 1, true},
		{"bound state 0", BINDING, 0, false},
		{"bound state 1", BINDING, 1, true},
		{"state function gives 0", FUNCTION, 0, false},
		{"state function gives 1", FUNCTION, 1, true},
	};
	for (const auto& c : cases) {
		MenuLog() = menu_log_t{};
		pm = AG_PopupNew(nullptr);
		Item("first");
		ag_menu_item* item = Item("target");
		switch (c.how) {
		case FIELD: item->state = c.state; break;
		case INT_VARIABLE: AG_SetInt(item, "state", c.state); break;
		case BINDING:
			// The binding is given the address of a fixture member, which outlives the item; a
			// variable local to this switch would be gone by the time the menu reads it.
			enabledVar = c.state;
			AG_BindInt(item, "state", &enabledVar);
			break;
		case FUNCTION:
			MenuLog().stateAnswer = c.state;
			AG_SetIntFn(item, "state", StateFn, "%p,%i", item, 1);
			break;
		}
		Open(40, 40);
		Frame();
		// Kept from before the click, so a disabled item must leave this very window in place; a
		// menu closed and opened again would not pass.
		ag_window* win = pm->win;
		ClickRow(1);
		if (c.acts) {
			EXPECT_EQ(MenuLog().chosen, std::vector<std::string>{"target"}) << c.what;
			EXPECT_EQ(pm->win, nullptr) << c.what << ": the menu closes";
		} else {
			EXPECT_TRUE(MenuLog().chosen.empty()) << c.what;
			EXPECT_EQ(pm->win, win) << c.what << ": the menu stays open";
		}
		AG_PopupDestroy(pm);
		pm = nullptr;
		Advance();
	}
}

TEST_F(agMenu, DisabledItemIsDrawnInTheDisabledColour) {
	pm = AG_PopupNew(nullptr);
	Item("on");
	Item("off")->state = 0;
	Open(10, 10);
	Frame();
	const ag_menu_view* v = pm->view;
	// Items are children of the root in the order they were added. The cast relies on the object
	// part lying at the start of ag_menu_item.
	const ag_menu_item* on = reinterpret_cast<ag_menu_item*>(pm->root->obj.firstChild);
	const ag_menu_item* off = reinterpret_cast<ag_menu_item*>(on->obj.next);
	// Slot 0 holds the enabled rendering and slot 1 the disabled one, with -1 for a state not
	// drawn. These two are asserted because they index the surfaces array below.
	ASSERT_GE(on->surface[0], 0);
	ASSERT_GE(off->surface[1], 0);
	EXPECT_EQ(on->surface[1], -1);
	EXPECT_EQ(off->surface[0], -1);
	// Only the disabled row's text carries the disabled colour.
	auto colourOf = [&](int index) {
		const AG_Surface* su = v->wid.surfaces[index].surface;
		for (int y = 0; y < su->h; ++y) {
			for (int x = 0; x < su->w; ++x) {
				const uint8_t* p = static_cast<const uint8_t*>(su->pixels) + y * su->pitch + x * 4;
				// Only a fully opaque pixel shows the pure text colour, as smoothed glyph edges
				// have partial alpha. If there is none, the zero colour is returned.
				if (p[3] == 255) {
					return AG_Color{p[0], p[1], p[2], p[3]};
				}
			}
		}
		return AG_Color{0, 0, 0, 0};
	};
	EXPECT_EQ(colourOf(on->surface[0]), v->wid.style.color);
	EXPECT_EQ(colourOf(off->surface[1]), v->wid.style.disabledColor);
}

// Item b is disabled, so in the second case the first Down selects a and the next one passes b and
// lands on c. Up with nothing selected starts from the end.
TEST_F(agMenu, KeysSkipDisabledItemsChooseAndEscape) {
	struct {
		const char* what;
		std::vector<int> keys;
		std::vector<std::string> chosen;
		bool open;
	} const cases[] = {
		{"Down, Return", {AG_KEY_DOWN, AG_KEY_RETURN}, {"a"}, false},
		{"Down skips the disabled one", {AG_KEY_DOWN, AG_KEY_DOWN, AG_KEY_RETURN}, {"c"}, false},
		{"Up wraps to the last", {AG_KEY_UP, AG_KEY_KP_ENTER}, {"c"}, false},
		{"Escape closes", {AG_KEY_ESCAPE}, {}, false},
		{"Return with nothing selected", {AG_KEY_RETURN}, {}, true},
	};
	for (const auto& c : cases) {
		MenuLog() = menu_log_t{};
		pm = AG_PopupNew(nullptr);
		Item("a");
		Item("b")->state = 0;
		Item("c");
		Open(30, 30);
		Frame();
		for (int key : c.keys) {
			Key(key);
		}
		Advance();
		EXPECT_EQ(MenuLog().chosen, c.chosen) << c.what;
		EXPECT_EQ(pm->win != nullptr, c.open) << c.what;
		AG_PopupDestroy(pm);
		pm = nullptr;
		Advance();
	}
}

TEST_F(agMenu, OwnersPopupClosesOnAPressInTheOwnersWindowAndSurvivesItsDestruction) {
	ag_window* owner = AG_WindowNew(0);
	ag_label* anchor = AG_LabelNewS(owner, 0, "anchor");
	AG_WindowSetGeometryRect(owner, AG_Rect{0, 0, 300, 200}, 0);
	AG_WindowShow(owner);
	Advance();
	pm = AG_PopupNew(anchor);
	Item("x");
	Open(350, 250);
	ASSERT_NE(pm->win, nullptr);
	// The press lies inside the owner's 300 by 200 area, while the popup at (350, 250) lies
	// outside it, so the press cannot hit the menu itself.
	Click(100, 100);
	Advance();
	EXPECT_EQ(pm->win, nullptr) << "a press in the owner's window closes its popup";
	Open(350, 250);
	ASSERT_NE(pm->win, nullptr);
	// The owner's window goes with its popup; the menu must forget it.
	AG_ObjectDestroy(owner);
	Advance();
	EXPECT_EQ(pm->win, nullptr);
	EXPECT_EQ(pm->view, nullptr);
}

class agBgPopup : public agMenu {
protected:
	// Returns the texts in child order, so an index into the result is also a row number for
	// ClickRow. agBackgroundPopup must not be null.
	std::vector<std::string> Listed() const {
		std::vector<std::string> out;
		for (ag_object* o = agBackgroundPopup->root->obj.firstChild; o; o = o->next) {
			out.push_back(reinterpret_cast<ag_menu_item*>(o)->text);
		}
		return out;
	}
	// A null caption leaves the window uncaptioned, which the list shows as "Untitled". The
	// windows cover only 120 by 80 at the origin, so presses at (500, 400) and (20, 300) miss
	// them.
	ag_window* Window(const char* caption, bool shown) {
		ag_window* win = AG_WindowNew(0);
		if (caption) AG_WindowSetCaptionS(win, caption);
		AG_WindowSetGeometryRect(win, AG_Rect{0, 0, 120, 80}, 0);
		if (shown) AG_WindowShow(win);
		return win;
	}
};

TEST_F(agBgPopup, ListsTopLevelWindowsAndReplacesTheEarlierOne) {
	Window("Options", true);
	Window(nullptr, true);
	ag_window* hidden = Window("Hidden", false);
	(void)hidden;
	Advance();
	drv->flags |= AG_DRIVER_SW_BGPOPUP;
	// The host mirrors motion into the mouse state; the popup opens there.
	Motion(500, 400);
	EXPECT_EQ(Press(500, 400, AG_MOUSE_RIGHT), 0);
	Advance();
	Advance();
	ASSERT_NE(agBackgroundPopup, nullptr);
	// In stacking order, which focus changes; the set is what matters here.
	const std::vector<std::string> want = {"Hidden", "Options", "Untitled"};
	std::vector<std::string> listed = Listed();
	std::sort(listed.begin(), listed.end());
	EXPECT_EQ(listed, want) << "popups themselves are not listed";
	ag_window* first = agBackgroundPopup->win;
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->wid.x, 500);
	// The second press lands outside every window again and replaces it.
	Release(500, 400, AG_MOUSE_RIGHT);
	Motion(20, 300);
	Press(20, 300, AG_MOUSE_MIDDLE);
	Advance();
	Advance();
	ASSERT_NE(agBackgroundPopup, nullptr);
	listed = Listed();
	std::sort(listed.begin(), listed.end());
	EXPECT_EQ(listed, want);
	EXPECT_EQ(agBackgroundPopup->win->wid.x, 20);
	int popups = 0;
	// A replaced popup may still be in the stack, so hidden and detached ones are left out of the
	// count.
	for (ag_window* w : Stack()) {
		popups += (w->flags & AG_WINDOW_POPUP) && w->visible && !w->detached;
	}
	EXPECT_EQ(popups, 1);
	Frame();
}

TEST_F(agBgPopup, ChoosingShowsAndFocusesTheWindowIfItStillExists) {
	struct {
		const char* what;
		bool destroyFirst;
	} const cases[] = {{"window still there", false}, {"window destroyed after opening", true}};
	for (const auto& c : cases) {
		ag_window* front = Window("Front", true);
		ag_window* back = Window("Back", false);
		Advance();
		Advance();
		drv->flags |= AG_DRIVER_SW_BGPOPUP;
		Motion(500, 400);
		Press(500, 400, AG_MOUSE_RIGHT);
		Release(500, 400, AG_MOUSE_RIGHT);
		Advance();
		Advance();
		ASSERT_NE(agBackgroundPopup, nullptr) << c.what;
		// Borrowed so that ClickRow works on the background popup. It must be null again before
		// AG_DestroyBackgroundPopup, or TearDown would destroy that menu too.
		pm = agBackgroundPopup;
		Frame();
		if (c.destroyFirst) {
			AG_WindowDetach(back);
			Advance();
		}
		const std::vector<std::string> listed = Listed();
		// The list is not rebuilt when the window goes, so its row must still be there. A missing
		// entry gives an index equal to the size, which the assertion stops before the click.
		const auto backRow = std::find(listed.begin(), listed.end(), "Back") - listed.begin();
		ASSERT_LT(backRow, static_cast<long>(listed.size())) << c.what;
		ClickRow(static_cast<int>(backRow));
		Advance();
		EXPECT_EQ(agBackgroundPopup->win, nullptr) << c.what;
		if (!c.destroyFirst) {
			EXPECT_TRUE(back->visible) << c.what;
			EXPECT_EQ(agWindowFocused, back) << c.what;
		} else {
			EXPECT_EQ(agWindowFocused, front) << c.what;
		}
		pm = nullptr;
		AG_DestroyBackgroundPopup();
		// Removes this case's windows, so that the next case does not list a second "Front" and
		// "Back".
		for (ag_window* w : Stack()) {
			AG_WindowDetach(w);
		}
		Advance();
	}
}

}
