// Input delivery: keys, buttons, motion, the modal rule, window operations,
// Tab, global keys, cursors and the background popup.
#include "agDriverRecorder.h"

using namespace agtest;

namespace {

// The tests put Watch on the receivers and compare Trail, whose lines hold the tag, the event name
// and the arguments, as in "win key-down 97 1 65".
class agInput : public RecorderTest {};

TEST_F(agInput, KeysReachFlaggedWidgetsThenTheFocusedOneOnce) {
	struct {
		const char* what;
		int focus; // index of the focused block, -1 none
		bool down;
		std::vector<std::string> expected;
	} const cases[] = {
		{"flagged in pre-order, then the focused", 1, true, {"b0 key-down", "b2 key-down", "b1 key-down"}},
		{"without focus the window", -1, true, {"b0 key-down", "b2 key-down", "win key-down"}},
		{"a flagged focused widget gets it once", 0, true, {"b0 key-down", "b2 key-down"}},
		{"key-up uses its own flag", 1, false, {"b3 key-up", "b1 key-up"}},
	};
	for (const auto& c : cases) {
		ag_window* win = Shown(AG_Rect{10, 10, 200, 100});
		ag_box* box = AG_BoxNewVert(win, 0);
		// b2 sits inside an untagged block, so reaching it shows that flagged widgets are found at
		// depth. b1 has no key flag and hears keys through focus alone; b3 listens for key-up
		// only.
		test_block* b[4] = {BlockNew(box, 10, 10, AG_WIDGET_UNFOCUSED_KEYDOWN | AG_WIDGET_FOCUSABLE),
			BlockNew(box, 10, 10, AG_WIDGET_FOCUSABLE), BlockNew(BlockNew(box, 20, 20), 10, 10, AG_WIDGET_UNFOCUSED_KEYDOWN),
			BlockNew(box, 10, 10, AG_WIDGET_UNFOCUSED_KEYUP)};
		AG_WindowUpdate(win);
		Watch(win, "win", agEvents::KeyDown, agEvents::KeyUp);
		for (int i = 0; i < 4; ++i) {
			const std::string tag = "b" + std::to_string(i);
			Watch(b[i], tag.c_str(), agEvents::KeyDown, agEvents::KeyUp);
		}
		if (c.focus >= 0) AG_WidgetFocus(b[c.focus]);
		Trail().clear();
		if (c.down) {
			KeyDown('a', 'a');
		} else {
			// No key-down comes first in this case, so the window remembered from an earlier one
			// is forgotten before the release.
			drv->winLastKeydown = nullptr;
			KeyUp('a', 'a');
		}
		std::vector<std::string> names;
		// Cuts each line at its second space, so "b0 key-down 97 0 97" becomes "b0 key-down" and
		// the cases compare receivers and order, not arguments.
		for (const std::string& line : Trail()) names.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
		EXPECT_EQ(names, c.expected) << c.what;
		// The window goes before the next case, which builds its own receivers with the same tags.
		AG_ObjectDestroy(win);
	}
}

TEST_F(agInput, KeyEventsCarryKeyModifiersAndCharacter) {
	ag_window* win = Shown(AG_Rect{10, 10, 200, 100});
	Watch(win, "win", agEvents::KeyDown);
	KeyDown(AG_KEY_LSHIFT);
	KeyDown('a', 'A');
	// 97 is the key 'a', 1 the left shift held down and 65 the character 'A'. Pressing shift logs
	// a line of its own, hence the look at the last one.
	EXPECT_EQ(Trail().back(), "win key-down 97 1 65");
	EXPECT_EQ(drv->winLastKeydown, win);
}

TEST_F(agInput, ButtonDownClimbsToAHandlerAndReachesListeners) {
	ag_window* win = Shown(AG_Rect{100, 100, 200, 100});
	ag_box* outer = AG_BoxNewVert(win, AG_BOX_EXPAND);
	AG_BoxSetPadding(outer, 0);
	ag_box* inner = AG_BoxNewHoriz(outer, 0);
	AG_BoxSetPadding(inner, 10);
	test_block* leaf = BlockNew(inner, 30, 20);
	test_block* disabled = BlockNew(inner, 30, 20, AG_WIDGET_DISABLED);
	test_block* listener = BlockNew(outer, 50, 20, AG_WIDGET_UNFOCUSED_BUTTONDOWN);
	outer->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;
	AG_WindowUpdate(win);
	Watch(inner, "inner", agEvents::MouseButtonDown);
	Watch(disabled, "disabled", agEvents::MouseButtonDown);
	Watch(outer, "outer", agEvents::MouseButtonDown);
	Watch(listener, "listener", agEvents::MouseButtonDown);
	// The leaf has no handler: its box takes the press, with its own coordinates.
	const int x = leaf->wid.rView.x1 + 3, y = leaf->wid.rView.y1 + 4;
	EXPECT_EQ(Press(x, y, AG_MOUSE_RIGHT), 1);
	// The padding of 10 puts the leaf at 10,10 inside inner, so 3,4 within the leaf is 13,14
	// there. The flagged outer still hears a press that inner took, as it lies on the way up from
	// the leaf; the flagged listener beside that path hears nothing.
	EXPECT_EQ(Trail(), (std::vector<std::string>{"inner mouse-button-down 3 13 14", "outer mouse-button-down 3 " +
								std::to_string(x - outer->wid.rView.x1) + " " + std::to_string(y - outer->wid.rView.y1)}));
	Trail().clear();
	// A disabled widget is passed over.
	Press(disabled->wid.rView.x1 + 1, disabled->wid.rView.y1 + 1);
	// Asserted, since front() on an empty vector is undefined.
	ASSERT_FALSE(Trail().empty());
	EXPECT_EQ(Trail().front().rfind("inner", 0), 0u) << Trail().front();
	EXPECT_EQ(win->focused, nullptr) << "a click never focuses by itself";
}

TEST_F(agInput, ButtonUpReachesReleaseListenersAndTheHitWidget) {
	ag_window* win = Shown(AG_Rect{0, 0, 300, 200});
	test_block* hit = BlockNew(win, 50, 50);
	test_block* far = BlockNew(win, 50, 50, AG_WIDGET_UNFOCUSED_BUTTONUP);
	test_block* other = BlockNew(win, 50, 50);
	AG_WindowUpdate(win);
	Watch(hit, "hit", agEvents::MouseButtonUp);
	Watch(far, "far", agEvents::MouseButtonUp);
	Watch(other, "other", agEvents::MouseButtonUp);
	Release(hit->wid.rView.x1 + 5, hit->wid.rView.y1 + 6);
	// far comes before hit although it was created later: release listeners are served ahead of
	// the widget under the pointer. Its coordinates count from its own corner, so they may lie
	// outside it. other has neither the flag nor the pointer and stays silent.
	EXPECT_EQ(Trail(), (std::vector<std::string>{"far mouse-button-up 1 5 " + std::to_string(hit->wid.rView.y1 + 6 - far->wid.rView.y1),
							"hit mouse-button-up 1 5 6"}));
}

TEST_F(agInput, MotionReachesMotionListenersAndTheFocusedWidget) {
	ag_window* win = Shown(AG_Rect{0, 0, 300, 200});
	test_block* tracker = BlockNew(win, 50, 50, AG_WIDGET_UNFOCUSED_MOTION);
	test_block* focused = BlockNew(win, 50, 50, AG_WIDGET_FOCUSABLE | AG_WIDGET_USE_MOUSEOVER);
	test_block* deaf = BlockNew(win, 50, 50);
	AG_WindowUpdate(win);
	AG_WidgetFocus(focused);
	Watch(tracker, "tracker", agEvents::MouseMotion);
	Watch(focused, "focused", agEvents::MouseMotion);
	Watch(deaf, "deaf", agEvents::MouseMotion);
	// Gives the second motion a known starting point for its deltas, and already logs one line for
	// each of the two receivers.
	Motion(10, 10);
	Motion(12, focused->wid.rView.y1 + 3);
	ASSERT_EQ(Trail().size(), 4u);
	// Index 2 is the first line of the second motion. The arguments start with the position inside
	// the widget, 12 less its left edge at 1, and the movement since the last motion, 12 - 10 = 2
	// across.
	EXPECT_EQ(Trail()[2], "tracker mouse-motion 11 " + std::to_string(focused->wid.rView.y1 + 2) + " 2 " +
			std::to_string(focused->wid.rView.y1 + 3 - 10) + " 0");
	EXPECT_EQ(Trail()[3], "focused mouse-motion 11 3 2 " + std::to_string(focused->wid.rView.y1 + 3 - 10) + " 0");
	EXPECT_TRUE(focused->wid.flags & AG_WIDGET_MOUSEOVER);
	// Back above the focused widget, so the mouse-over flag must drop although the focus stays.
	Motion(12, 12);
	EXPECT_FALSE(focused->wid.flags & AG_WIDGET_MOUSEOVER);
}

TEST_F(agInput, AModalWindowDeniesInputToTheOthers) {
	ag_window* under = Shown(AG_Rect{0, 0, 300, 200});
	Watch(under, "under", agEvents::MouseButtonDown, agEvents::KeyDown);
	ag_window* modal = Shown(AG_Rect{400, 0, 100, 100}, AG_WINDOW_NOTITLE | AG_WINDOW_MODAL);
	Watch(modal, "modal", agEvents::MouseButtonDown, agEvents::KeyDown);
	EXPECT_EQ(Press(50, 50), 0) << "the covered window must not take the press";
	Press(450, 50);
	KeyDown('x');
	// The modal window starts at x 400, so the press at 450,50 arrives as 50,50. The key follows
	// it there without any widget being focused.
	EXPECT_EQ(Trail(), (std::vector<std::string>{"modal mouse-button-down 1 50 50", "modal key-down 120 0 0"}));
	modal->flags |= AG_WINDOW_DENYFOCUS;
	Trail().clear();
	Press(50, 50);
	EXPECT_EQ(Trail(), (std::vector<std::string>{"under mouse-button-down 1 50 50"}))
		<< "a modal window that denies focus lets input through";
}

TEST_F(agInput, BorderAndTitleDragsMoveAndResize) {
	struct {
		const char* what;
		// The window is 150 high, so a py of 147 lands in the strip along the bottom border that
		// starts a resize.
		int px, py; // press, window-relative
		ag_wm_operation op;
		int dx, dy;
		// A left resize keeps the right edge at 300: dx -10 gives x 90 and width 210, and dx 500
		// stops at the minimum width of 32, so x ends at 300 - 32 = 268. The bottom edge ignores
		// dx, and the title bar changes the position only.
		AG_Rect after;
	} const cases[] = {
		{"left corner", 5, 147, AG_WINOP_LRESIZE, -10, 20, {90, 100, 210, 170}},
		{"right corner", 195, 147, AG_WINOP_RRESIZE, 10, 20, {100, 100, 210, 170}},
		{"bottom edge", 100, 147, AG_WINOP_HRESIZE, 10, 20, {100, 100, 200, 170}},
		{"title bar", 100, 5, AG_WINOP_MOVE, 7, -9, {107, 91, 200, 150}},
		{"left corner stops at the minimum width", 5, 147, AG_WINOP_LRESIZE, 500, 0, {268, 100, 32, 150}},
	};
	for (const auto& c : cases) {
		ag_window* win = Shown(AG_Rect{100, 100, 200, 150}, 0);
		test_block* content = BlockNew(win, 10, 10, AG_WIDGET_EXPAND);
		AG_WindowUpdate(win);
		Watch(content, "content", agEvents::MouseButtonDown);
		// Brings the pointer to the press point first, so the drag that follows spans exactly dx
		// and dy.
		Motion(100 + c.px, 100 + c.py);
		EXPECT_EQ(Press(100 + c.px, 100 + c.py), 1) << c.what;
		EXPECT_EQ(drv->winop, c.op) << c.what;
		EXPECT_EQ(drv->winSelected, win) << c.what;
		Motion(100 + c.px + c.dx, 100 + c.py + c.dy);
		EXPECT_EQ((std::vector<int>{win->wid.x, win->wid.y, win->wid.w, win->wid.h}),
			(std::vector<int>{c.after.x, c.after.y, c.after.w, c.after.h}))
			<< c.what;
		Release(100 + c.px + c.dx, 100 + c.py + c.dy);
		EXPECT_EQ(drv->winop, AG_WINOP_NONE) << c.what;
		EXPECT_TRUE(Trail().empty()) << c.what << ": a window operation is no click";
		// The content expands, so its width equals the client width only if the resize laid the
		// children out again.
		EXPECT_EQ(content->wid.w, AG_WindowClientRect(win).w) << c.what << ": laid out again";
		AG_ObjectDestroy(win);
	}
}

TEST_F(agInput, ResizeFlagsKeepTheBottomStripForWidgets) {
	Shown(AG_Rect{100, 100, 200, 150}, AG_WINDOW_NORESIZE);
	// The same spot, 5,147 within the window, starts a left resize when AG_WINDOW_NORESIZE is not
	// set.
	Press(105, 247);
	EXPECT_EQ(drv->winop, AG_WINOP_NONE);
}

TEST_F(agInput, TabCyclesThroughFocusableWidgets) {
	ag_window* win = Shown(AG_Rect{0, 0, 300, 200});
	ag_box* box = AG_BoxNewVert(win, 0);
	test_block* a = BlockNew(box, 10, 10, AG_WIDGET_FOCUSABLE);
	BlockNew(box, 10, 10);
	test_block* b = BlockNew(box, 10, 10, AG_WIDGET_FOCUSABLE);
	BlockNew(box, 10, 10, AG_WIDGET_FOCUSABLE | AG_WIDGET_DISABLED);
	BlockNew(box, 10, 10, AG_WIDGET_FOCUSABLE | AG_WIDGET_HIDE);
	test_block* c = BlockNew(BlockNew(box, 20, 20), 10, 10, AG_WIDGET_FOCUSABLE);
	AG_WindowUpdate(win);
	std::vector<ag_widget*> seen;
	// Four presses for three stops: the last one shows the wrap back to a. The plain, disabled and
	// hidden blocks are passed over, and c is found although it is nested.
	for (int i = 0; i < 4; ++i) {
		Key(AG_KEY_TAB);
		seen.push_back(win->focused);
	}
	EXPECT_EQ(seen, (std::vector<ag_widget*>{&a->wid, &b->wid, &c->wid, &a->wid}));
	// Shift goes down and is not released, so both following Tabs walk backwards: from a round to
	// c, then to b.
	KeyDown(AG_KEY_RSHIFT);
	Key(AG_KEY_TAB);
	EXPECT_EQ(win->focused, &c->wid);
	Key(AG_KEY_TAB);
	EXPECT_EQ(win->focused, &b->wid);
}

int g_globalRuns = 0;

TEST_F(agInput, GlobalKeysRunFirstAndMatchEitherSide) {
	ag_window* win = Shown(AG_Rect{0, 0, 300, 200});
	Watch(win, "win", agEvents::KeyDown);
	AG_BindGlobalKey(AG_KEY_F1, AG_KEYMOD_LCTRL, [] { ++g_globalRuns; });
	g_globalRuns = 0;
	EXPECT_EQ(KeyDown(AG_KEY_F1), 0) << "without ctrl the binding does not match";
	EXPECT_EQ(g_globalRuns, 0);
	// The binding names left ctrl, yet the right one has to satisfy it too. This press reaches the
	// window itself, which is why the trail is cleared before F1.
	KeyDown(AG_KEY_RCTRL);
	Trail().clear();
	EXPECT_EQ(KeyDown(AG_KEY_F1), 1);
	EXPECT_EQ(g_globalRuns, 1);
	EXPECT_TRUE(Trail().empty()) << "a key a global binding took reaches no window";
}

TEST_F(agInput, CursorsComeInOrderAndFollowTheBorderAreas) {
	// Asserted, because the checks below index the cursors up to 3.
	ASSERT_EQ(drv->drv.nCursors, 4);
	EXPECT_EQ(drv->drv.cursors[0]->w, 32u) << "the placeholder comes first";
	for (int i = 1; i < 4; ++i) {
		EXPECT_EQ(drv->drv.cursors[i]->w, 16u);
		EXPECT_EQ(drv->drv.cursors[i]->xHot, 8);
		EXPECT_EQ(drv->drv.cursors[i]->yHot, 8);
	}
	// Each stock picture: black inside a white outline, nothing in the corners.
	for (int which = AG_VRESIZE_CURSOR; which < AG_LAST_CURSOR; ++which) {
		// 16 by 16 pixels at one bit each make 32 bytes, in each of the two bitmaps.
		uint8_t data[32], mask[32];
		AG_StockCursorBitmaps(static_cast<ag_stock_cursor>(which), data, mask);
		int black = 0, white = 0;
		for (int i = 0; i < 32; ++i) {
			// A pixel is black when set in both bitmaps and white when set in the mask alone, so a
			// data bit outside the mask would belong to neither.
			EXPECT_EQ(data[i] & ~mask[i], 0) << "cursor " << which << ": black outside the mask";
			black += __builtin_popcount(data[i]);
			white += __builtin_popcount(mask[i] & ~data[i]);
		}
		EXPECT_GT(black, 20) << "cursor " << which;
		EXPECT_GT(white, black / 2) << "cursor " << which;
		EXPECT_EQ(mask[0] & 0x80, 0) << "cursor " << which;
	}
	ag_window* win = Shown(AG_Rect{100, 100, 200, 150}, 0);
	ag_window* fixed = Shown(AG_Rect{400, 100, 200, 150}, AG_WINDOW_NORESIZE);
	struct {
		int x, y;
		int cursor; // -1: unset
	} const cases[] = {
		{105, 247, AG_LLDIAG_CURSOR},
		{295, 247, AG_LRDIAG_CURSOR},
		{200, 247, AG_VRESIZE_CURSOR},
		{200, 200, -1},
		{50, 50, -1},
		{405, 247, -1},
	};
	// The order counts: 200,200 follows a resize cursor, so it shows the return to the
	// placeholder. The last point has the same offset as the first, but in the window that cannot
	// be resized.
	for (const auto& c : cases) {
		// Emptied before each motion, so the SetCursor count covers this step alone.
		Recorder().log.clear();
		Motion(c.x, c.y);
		if (c.cursor < 0) {
			EXPECT_EQ(drv->drv.activeCursor, drv->drv.cursors[0]) << c.x << "," << c.y;
			EXPECT_EQ(Count(Recorder().log, "SetCursor"), 0) << c.x << "," << c.y;
		} else {
			EXPECT_EQ(drv->drv.activeCursor, drv->drv.cursors[c.cursor]) << c.x << "," << c.y;
		}
	}
	(void)win;
	(void)fixed;
}

int g_popups = 0;

TEST_F(agInput, BackgroundPopupOpensOnAMissedRightOrMiddleClickWhenEnabled) {
	Shown(AG_Rect{0, 0, 100, 100});
	// The hook is global, so the test resets it at the end to keep it from reaching later tests.
	agBackgroundPopupHook = [](ag_driver_sw*) { ++g_popups; };
	g_popups = 0;
	EXPECT_EQ(Press(300, 300, AG_MOUSE_RIGHT), 0);
	EXPECT_EQ(g_popups, 0) << "the flag is off";
	// With the flag on, the next two presses isolate the other conditions: a left click that
	// misses, then a right click that hits the window.
	drv->flags |= AG_DRIVER_SW_BGPOPUP;
	EXPECT_EQ(Press(300, 300, AG_MOUSE_LEFT), 0);
	EXPECT_EQ(Press(50, 50, AG_MOUSE_RIGHT), 1);
	EXPECT_EQ(g_popups, 0) << "left clicks and clicks on a window open nothing";
	Press(300, 300, AG_MOUSE_MIDDLE);
	Press(300, 300, AG_MOUSE_RIGHT);
	EXPECT_EQ(g_popups, 2);
	agBackgroundPopupHook = nullptr;
}

TEST_F(agInput, HandlersMayDestroyOtherReceiversDuringDelivery) {
	ag_window* win = Shown(AG_Rect{0, 0, 300, 200});
	test_block* first = BlockNew(win, 10, 10, AG_WIDGET_UNFOCUSED_KEYDOWN);
	test_block* second = BlockNew(win, 10, 10, AG_WIDGET_UNFOCUSED_KEYDOWN);
	AG_WindowUpdate(win);
	// Set before Watch adds its recorder to the same event; in the reverse order AG_SetEvent would
	// replace the recorder. The bound second is argument 1, ahead of the posted key values.
	AG_SetEvent(first, agEvents::KeyDown, [](AG_Event* event) { AG_ObjectDestroy(AG_PTR(1)); }, "%p", second);
	Watch(first, "first", agEvents::KeyDown);
	Watch(second, "second", agEvents::KeyDown);
	KeyDown('q');
	EXPECT_EQ(Trail(), (std::vector<std::string>{"first key-down 113 0 0"}))
		<< "a receiver destroyed by an earlier one gets nothing";
	// second is also unlinked from the window, not merely skipped, which leaves first as the last
	// child.
	EXPECT_EQ(win->wid.obj.lastChild, &first->wid.obj);
}

}
