// The stock combo: its size, the popup list, selection by mouse and keys,
// and the glyph-drawn field.
#include "agDriverRecorder.h"

using namespace agtest;

namespace {

// Texts of the items posted by ComboSelected, in order. They are copied into strings, so they stay
// valid after a test destroys the window that held the items.
std::vector<std::string>& Selected() {
	static std::vector<std::string> selected;
	return selected;
}

void OnSelected(AG_Event* event) {
	Selected().push_back(static_cast<ag_tlist_item*>(AG_PTR(1))->text);
}

// Make builds and shows the combo, then ClickCombo and ClickRow drive its popup. Tests that call
// Make in a loop destroy `win` at the end of each pass, so one pass's window cannot cover the
// next.
class agCombo : public RecorderTest {
protected:
	ag_window* win = nullptr;
	ag_combo* combo = nullptr;
	int ls = 0;

	void SetUp() override {
		RecorderTest::SetUp();
		Selected().clear();
	}
	// A combo of `count` items ("item0" ...) at the top of a window whose top
	// left is at `y`.
	void Make(int count, int rows, int y = 10) {
		win = AG_WindowNew(AG_WINDOW_NOTITLE);
		combo = AG_ComboNew(win, 0);
		for (int i = 0; i < count; ++i) {
			AG_TlistAddS(combo->list, ("item" + std::to_string(i)).c_str());
		}
		AG_ComboSizeHintPixels(combo, 100, rows);
		AG_SetEvent(combo, agEvents::ComboSelected, OnSelected, nullptr);
		AG_WindowSetGeometryRect(win, AG_Rect{10, y, 300, 100}, 0);
		AG_WindowShow(win);
		Advance();
		Advance();
		// The line height is the unit of the size checks here: a row is ls + 2 high, and the field
		// and its button are ls + 4.
		ls = combo->wid.font->lineskip;
	}
	// Two ticks: the popup shows on the first and takes the focus on the next.
	void ClickCombo() {
		Click(combo->wid.rView.x1 + 5, combo->wid.rView.y1 + 5);
		Advance();
		Advance();
	}
	// Turns a row number into a press just inside that row: 2 pixels of top margin, then a step of
	// ls + 2 per row. Rows count from the first one shown, so after scrolling row 0 is not item 0.
	// The popup must be open, and the tick lets its closing go through the window queues.
	void ClickRow(int row) {
		const AG_Rect2& v = combo->list->wid.rView;
		Click(v.x1 + 5, v.y1 + 2 + row * (ls + 2) + 1);
		Advance();
	}
};

TEST_F(agCombo, RequestsItsHintButtonAndMargins) {
	Make(3, 4);
	ag_size_req r;
	AG_WidgetSizeReq(combo, &r);
	// The hinted 100 pixels, the square button of ls + 4 and 8 pixels of margins.
	EXPECT_EQ(r.w, 100 + (ls + 4) + 8);
	EXPECT_EQ(r.h, ls + 4);
}

TEST_F(agCombo, PopupDropsBelowOrAboveSizedByRows) {
	struct {
		const char* what;
		int count, rows, windowY;
		bool above;
	} const cases[] = {
		{"fewer items than rows", 2, 4, 10, false},
		{"more items than rows", 9, 4, 10, false},
		{"no room below", 9, 4, 440, true},
	};
	for (const auto& c : cases) {
		Make(c.count, c.rows, c.windowY);
		ClickCombo();
		ASSERT_NE(combo->panel, nullptr) << c.what;
		EXPECT_TRUE(combo->panel->visible) << c.what;
		// The popup is as high as the smaller of items and rows, plus 4: two items with four rows
		// give 2 * (ls + 2) + 4, nine items give 4 * (ls + 2) + 4. The third case starts its
		// window at 440 on a 480 high display, which leaves no room below and puts the popup's
		// bottom at the combo's top.
		const int h = (c.count < c.rows ? c.count : c.rows) * (ls + 2) + 4;
		const AG_Rect2& v = combo->wid.rView;
		const ag_widget& p = combo->panel->wid;
		EXPECT_EQ((std::vector<int>{p.x, p.y, p.w, p.h}), (std::vector<int>{v.x1, c.above ? v.y1 - h : v.y2, v.w, h}))
			<< c.what;
		EXPECT_EQ(agWindowFocused, combo->panel) << c.what << ": the popup's list has the keys";
		EXPECT_EQ(combo->panel->focused, &combo->list->wid) << c.what << ": the list takes the focus";
		AG_ObjectDestroy(win);
	}
}

TEST_F(agCombo, ClickingAnItemSelectsSetsTheTextAndCloses) {
	Make(5, 4);
	ClickCombo();
	ClickRow(2);
	EXPECT_EQ(Selected(), (std::vector<std::string>{"item2"}));
	EXPECT_STREQ(combo->tbox->ed->text, "item2");
	EXPECT_EQ(combo->panel, nullptr);
	EXPECT_EQ(Stack(), (std::vector<ag_window*>{win})) << "the popup is gone";
	// The popup borrows the list, so closing it must hand the list back to the combo; opening
	// again below depends on that.
	EXPECT_EQ(combo->list->wid.obj.parent, &combo->wid.obj) << "the list outlives its popup";
	EXPECT_EQ(agWindowFocused, win) << "the focus goes back to the owner";
	ClickCombo();
	ASSERT_NE(combo->panel, nullptr) << "it opens again";
	ClickCombo();
	EXPECT_EQ(combo->panel, nullptr) << "a second press on the combo closes it";
	EXPECT_EQ(Selected().size(), 1u);
}

// Nothing is marked when the popup opens, so the first Down lands on item0 and the second on
// item1. Moving stops at both ends without wrapping, and only Return posts a selection.
TEST_F(agCombo, KeysMoveSelectAndCancel) {
	struct {
		const char* what;
		std::vector<int> keys;
		std::vector<std::string> selected;
		bool open;
	} const cases[] = {
		{"down twice, return", {AG_KEY_DOWN, AG_KEY_DOWN, AG_KEY_RETURN}, {"item1"}, false},
		{"up stops at the first", {AG_KEY_DOWN, AG_KEY_UP, AG_KEY_UP, AG_KEY_RETURN}, {"item0"}, false},
		{"down stops at the last", {AG_KEY_DOWN, AG_KEY_DOWN, AG_KEY_DOWN, AG_KEY_DOWN, AG_KEY_RETURN}, {"item2"}, false},
		{"escape cancels", {AG_KEY_DOWN, AG_KEY_ESCAPE}, {}, false},
		{"moving alone selects nothing yet", {AG_KEY_DOWN}, {}, true},
	};
	for (const auto& c : cases) {
		Selected().clear();
		Make(3, 4);
		ClickCombo();
		for (int key : c.keys) Key(key);
		// Return and Escape only ask for the close; the tick runs the queues before the panel is
		// checked.
		Advance();
		EXPECT_EQ(Selected(), c.selected) << c.what;
		EXPECT_EQ(combo->panel != nullptr, c.open) << c.what;
		AG_ObjectDestroy(win);
	}
}

TEST_F(agCombo, APressInTheOwnerWindowClosesThePopup) {
	Make(3, 4);
	ClickCombo();
	ASSERT_NE(combo->panel, nullptr);
	// A point inside the 300 x 100 owner but away from the combo, so the press neither toggles the
	// combo nor picks a row.
	Click(win->wid.rView.x1 + 200, win->wid.rView.y1 + 80);
	Advance();
	EXPECT_EQ(combo->panel, nullptr);
	EXPECT_TRUE(Selected().empty());
}

// With 9 items and 4 rows the offset may go up to 9 - 4 = 5, so the last wheel step leaves it at
// 5. Row 0 then shows item5.
TEST_F(agCombo, WheelScrollsTheListWithinItsItems) {
	Make(9, 4);
	ClickCombo();
	const AG_Rect2& v = combo->list->wid.rView;
	struct {
		int button;
		int offset;
	} const steps[] = {{AG_MOUSE_WHEELDOWN, 1}, {AG_MOUSE_WHEELDOWN, 2}, {AG_MOUSE_WHEELUP, 1},
		{AG_MOUSE_WHEELDOWN, 2}, {AG_MOUSE_WHEELDOWN, 3}, {AG_MOUSE_WHEELDOWN, 4}, {AG_MOUSE_WHEELDOWN, 5},
		{AG_MOUSE_WHEELDOWN, 5}};
	for (const auto& s : steps) {
		Click(v.x1 + 5, v.y1 + 5, s.button);
		EXPECT_EQ(combo->list->offset, s.offset);
	}
	ClickRow(0);
	EXPECT_EQ(Selected(), (std::vector<std::string>{"item5"})) << "rows count from the first one shown";
}

TEST_F(agCombo, SelectingByProgramPostsNothing) {
	Make(3, 4);
	// The list head is item0, so the item found must be the one after it. The failed search that
	// follows has to leave the field's text as it was.
	EXPECT_EQ(AG_ComboSelectText(combo, "item1"), combo->list->items->next);
	EXPECT_EQ(AG_ComboSelectText(combo, "missing"), nullptr);
	EXPECT_STREQ(combo->tbox->ed->text, "item1");
	EXPECT_TRUE(Selected().empty());
}

TEST_F(agCombo, TheFieldUploadsEachGlyphOnceThenDrawsIt) {
	Make(3, 4);
	AG_TlistAddS(combo->list, "Hello");
	AG_ComboSelectText(combo, "Hello");
	const auto first = Frame();
	const auto second = Frame();
	// The five letters use four distinct glyphs, as l occurs twice. Uploads go by glyph and draws
	// by letter, and the second frame reuses the textures.
	EXPECT_EQ(Count(first, "UpdateGlyph"), 4) << "H, e, l and o";
	EXPECT_EQ(Count(first, "DrawGlyph"), 5);
	EXPECT_EQ(Count(second, "UpdateGlyph"), 0);
	EXPECT_EQ(Count(second, "DrawGlyph"), 5);
	const int x = combo->tbox->wid.rView.x1 + 4;
	// The trailing comma ends the x coordinate, so the prefix cannot match a longer number, and
	// leaves y open.
	EXPECT_EQ(Count(first, "DrawGlyph U+0048 " + std::to_string(x) + ","), 1) << "the text starts at x = 4";
	EXPECT_EQ(Count(first, "DrawArrowDown"), 1);
}

}
