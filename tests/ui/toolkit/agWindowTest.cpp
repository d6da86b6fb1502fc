// Window chrome, geometry, the show/hide/detach queues, focus and stacking.
#include "agDriverRecorder.h"

#include <memory>

using namespace agtest;

namespace {

// Windows are driven through their whole life here: given a geometry, shown, focused, raised,
// hidden, detached and freed. Show, hide and the freeing of a detached window are queued, and
// Advance runs the tick that carries them out, so a test makes its requests, advances, and then
// looks at the results. Watch writes a name and event into the shared Trail, which is cleared
// between phases so that each check sees only its own events. Stack lists the windows from bottom
// to top.
class agWindow : public RecorderTest {
protected:
	int Lineskip(ag_window* win) { return win->wid.font->lineskip; }
};

// One set of window flags with the chrome it should produce: border is the thickness at the left,
// right and top, while the bottom edge has its own value.
struct chrome_case_t {
	const char* what;
	unsigned flags;
	bool title;
	int border, bottom;
};

const chrome_case_t kChromeCases[] = {
	{"full chrome", 0, true, 1, 6},
	{"no title bar", AG_WINDOW_NOTITLE, false, 1, 6},
	{"no borders", AG_WINDOW_NOBORDERS, true, 0, 0},
	{"the menus' bare panel", 0x9fc0, false, 0, 0},
};

TEST_F(agWindow, ChromePerFlagSetsTheClientAreaAndMinimum) {
	for (const chrome_case_t& c : kChromeCases) {
		ag_window* win = AG_WindowNew(c.flags);
		// The filling child serves as a probe: its rectangle shows where the layout really placed
		// the client area.
		test_block* block = BlockNew(win, 10, 10, AG_WIDGET_EXPAND);
		AG_WindowSetGeometryRect(win, AG_Rect{20, 30, 200, 100}, 0);
		// The title bar is as high as one line of the window's font plus 4, so it follows the font
		// and is not a fixed number.
		const int title = c.title ? Lineskip(win) + 4 : 0;
		EXPECT_EQ(win->titleHeight, title) << c.what;
		// Relative to the window, not the display. Without a title, a 200 x 100 window has its
		// client area at 1,1 with 200 - 2 = 198 by 100 - 1 - 6 = 93.
		const AG_Rect client = AG_WindowClientRect(win);
		EXPECT_EQ((std::vector<int>{client.x, client.y, client.w, client.h}),
			(std::vector<int>{c.border, c.border + title, 200 - 2 * c.border, 100 - c.border - title - c.bottom}))
			<< c.what;
		// The client area is a vertical box without padding: a filling child gets all of it.
		EXPECT_EQ((std::vector<int>{block->wid.rView.x1, block->wid.rView.y1, block->wid.w, block->wid.h}),
			(std::vector<int>{20 + client.x, 30 + client.y, client.w, client.h}))
			<< c.what;
		// Asking for 1 x 1 brings out the lower limits. The height limit is for the client area,
		// so title and edges are added on top of it.
		AG_WindowSetGeometryRect(win, AG_Rect{0, 0, 1, 1}, 0);
		EXPECT_EQ(win->wid.w, AG_WINDOW_MIN_W) << c.what;
		EXPECT_EQ(win->wid.h, title + c.border + c.bottom + AG_WINDOW_MIN_CLIENT_H) << c.what;
		AG_ObjectDestroy(win);
	}
}

TEST_F(agWindow, BoundedGeometryStaysOnTheDisplay) {
	// The display is 640 x 480. A 100 x 100 window at 600,400 is moved back to 640 - 100 = 540 and
	// 480 - 100 = 380; one larger than the display is shrunk to it and put at 0,0. Unbounded, the
	// rectangle is taken unchanged.
	struct {
		AG_Rect in;
		int bounded;
		AG_Rect out;
	} const cases[] = {
		{{600, 400, 100, 100}, 1, {540, 380, 100, 100}},
		{{-20, -10, 100, 100}, 1, {0, 0, 100, 100}},
		{{50, 50, 1000, 900}, 1, {0, 0, 640, 480}},
		{{600, 400, 100, 100}, 0, {600, 400, 100, 100}},
	};
	for (const auto& c : cases) {
		ag_window* win = AG_WindowNew(0);
		AG_WindowSetGeometryRect(win, c.in, c.bounded);
		EXPECT_EQ((std::vector<int>{win->wid.x, win->wid.y, win->wid.w, win->wid.h}),
			(std::vector<int>{c.out.x, c.out.y, c.out.w, c.out.h}))
			<< "from " << RectText(&c.in) << (c.bounded ? " bounded" : "");
		AG_ObjectDestroy(win);
	}
}

TEST_F(agWindow, WithoutGeometryAWindowIsShownCentredAtItsRequest) {
	ag_window* win = AG_WindowNew(AG_WINDOW_NOTITLE);
	BlockNew(win, 100, 50);
	AG_WindowShow(win);
	EXPECT_FALSE(win->visible) << "showing waits for the tick";
	Advance();
	ASSERT_TRUE(win->visible);
	// The request grows by the chrome: 100 + 2 = 102 wide and 50 + 1 + 6 = 57 high. Centring then
	// gives x = 538 / 2 = 269 and y = 423 / 2 = 211, rounded down.
	EXPECT_EQ(win->wid.w, 100 + 2);
	EXPECT_EQ(win->wid.h, 50 + 1 + 6);
	EXPECT_EQ(win->wid.x, (640 - win->wid.w) / 2);
	EXPECT_EQ(win->wid.y, (480 - win->wid.h) / 2);
}

TEST_F(agWindow, QueuesRunInOrderAndLaterRequestsWin) {
	ag_window* a = AG_WindowNew(0);
	ag_window* b = AG_WindowNew(0);
	ag_window* c = AG_WindowNew(0);
	Watch(a, "a", agEvents::WindowShown, agEvents::WindowHidden);
	Watch(b, "b", agEvents::WindowShown, agEvents::WindowHidden);
	Watch(c, "c", agEvents::WindowShown, agEvents::WindowHidden);
	AG_WindowShow(b);
	AG_WindowShow(a);
	AG_WindowShow(c);
	AG_WindowHide(c); // hidden before it was ever shown: nothing happens
	Advance();
	// The order is that of the requests, b before a, not the order in which the windows were
	// created.
	EXPECT_EQ(Trail(), (std::vector<std::string>{"b window-shown", "a window-shown"}));
	Trail().clear();
	AG_WindowHide(a);
	AG_WindowShow(a); // shown again before the tick: stays shown
	AG_WindowHide(b);
	AG_WindowShow(b);
	// Asking twice must not queue b twice. The last request decides, so four calls end in a single
	// hidden event.
	AG_WindowShow(b);
	AG_WindowHide(b);
	Advance();
	EXPECT_EQ(Trail(), (std::vector<std::string>{"b window-hidden"}));
	EXPECT_TRUE(a->visible);
	EXPECT_FALSE(b->visible);
}

TEST_F(agWindow, WidgetShownReachesEachShownWidgetOnce) {
	ag_window* win = AG_WindowNew(0);
	ag_box* box = AG_BoxNewVert(win, 0);
	test_block* shown = BlockNew(box, 10, 10);
	test_block* hidden = BlockNew(box, 10, 10, AG_WIDGET_HIDE);
	// Not marked hidden itself, yet it gets no shown event until its parent is shown.
	test_block* underHidden = BlockNew(hidden, 5, 5);
	Watch(win, "win", agEvents::WidgetShown, agEvents::WidgetHidden);
	Watch(box, "box", agEvents::WidgetShown, agEvents::WidgetHidden);
	Watch(shown, "shown", agEvents::WidgetShown, agEvents::WidgetHidden);
	Watch(hidden, "hidden", agEvents::WidgetShown, agEvents::WidgetHidden);
	Watch(underHidden, "under", agEvents::WidgetShown, agEvents::WidgetHidden);
	AG_WindowShow(win);
	// The doubled request and the second tick below would both reveal a window that announces
	// itself more than once.
	AG_WindowShow(win);
	Advance();
	Advance();
	EXPECT_EQ(Trail(), (std::vector<std::string>{"win widget-shown", "box widget-shown", "shown widget-shown"}));
	Trail().clear();
	// Showing a widget in a visible window takes effect at once, without a tick, and reaches the
	// parent before its child.
	AG_WidgetShow(hidden);
	EXPECT_EQ(Trail(), (std::vector<std::string>{"hidden widget-shown", "under widget-shown"}));
	Trail().clear();
	AG_WindowHide(win);
	Advance();
	EXPECT_EQ(Trail(), (std::vector<std::string>{"win widget-hidden", "box widget-hidden", "shown widget-hidden",
							"hidden widget-hidden", "under widget-hidden"}));
	EXPECT_FALSE(shown->wid.flags & AG_WIDGET_VISIBLE) << "a hidden window's widgets are not visible";
}

TEST_F(agWindow, DetachLeavesAtOnceAndFreesOnTheTick) {
	ag_window* keep = AG_WindowNew(0);
	ag_window* gone = AG_WindowNew(0);
	BlockNew(gone, 10, 10);
	AG_WindowShow(keep);
	AG_WindowShow(gone);
	Advance();
	Advance();
	ASSERT_EQ(agWindowFocused, gone);
	// Counting live objects separates the two halves of a detach: unchanged while the window is
	// only off the stack, lower once the tick has freed it.
	const long liveBefore = Counters().live;
	AG_PostEvent(nullptr, gone, agEvents::WindowClose);
	EXPECT_EQ(Stack(), (std::vector<ag_window*>{keep})) << "a closed window leaves the stack at once";
	EXPECT_EQ(agWindowFocused, keep) << "the focus falls back to the topmost visible window";
	EXPECT_EQ(Counters().live, liveBefore) << "freed only by the detach queue";
	EXPECT_TRUE(AG_WindowQueuesPending());
	// This tick frees the window, so the pointer gone must not be used after it.
	Advance();
	EXPECT_LT(Counters().live, liveBefore);
	EXPECT_FALSE(AG_WindowQueuesPending());
}

TEST_F(agWindow, ADetachedWindowAndItsWidgetsPollNothingMore) {
	// What the widgets poll belongs to the window's owner, which may go as
	// soon as it has closed the window (a menu screen's slider values).
	ag_window* win = AG_WindowNew(0);
	test_block* block = BlockNew(win, 10, 10);
	// Held by pointer so the test can free it while the window still waits in the detach queue, as
	// an owner would.
	auto value = std::make_unique<int>(0);
	AG_BindInt(block, "value", value.get());
	AG_BindInt(win, "value", value.get());
	// Both the block and the window poll the value, so the detach has to stop the timers of the
	// whole tree and not just the window's own.
	AG_RedrawOnChange(block, 10, "value");
	AG_RedrawOnChange(win, 10, "value");
	AG_WindowShow(win);
	Advance();
	ASSERT_TRUE(AG_TimersRunning());
	AG_PostEvent(nullptr, win, agEvents::WindowClose);
	value.reset();
	EXPECT_FALSE(AG_TimersRunning()) << "the detach stopped every timer of the window";
	// Five polling periods of 10 pass here. A timer left running would read the freed value.
	Advance(50);
	EXPECT_FALSE(AG_WindowQueuesPending()) << "and the window was freed";
}

TEST_F(agWindow, FocusFallsBackToTheTopmostVisibleWindow) {
	ag_window* a = AG_WindowNew(0);
	ag_window* b = AG_WindowNew(0);
	// Shown last and so on top, which makes it the wrong candidate both now and when b is hidden.
	ag_window* c = AG_WindowNew(AG_WINDOW_DENYFOCUS);
	Watch(a, "a", agEvents::WindowGainFocus, agEvents::WindowLostFocus);
	Watch(b, "b", agEvents::WindowGainFocus, agEvents::WindowLostFocus);
	AG_WindowShow(a);
	AG_WindowShow(b);
	AG_WindowShow(c);
	Advance();
	Advance();
	EXPECT_EQ(agWindowFocused, b) << "the last window shown asked last";
	EXPECT_EQ(Trail(), (std::vector<std::string>{"b window-gainfocus"}));
	Trail().clear();
	AG_WindowHide(b);
	Advance();
	EXPECT_EQ(agWindowFocused, a) << "a window that denies focus never takes it";
	// The old window hears of its loss before the new one hears of its gain.
	EXPECT_EQ(Trail(), (std::vector<std::string>{"b window-lostfocus", "a window-gainfocus"}));
}

TEST_F(agWindow, FocusRaisesTheWindowWithItsSubWindowsAbove) {
	ag_window* a = AG_WindowNew(0);
	ag_window* sub = AG_WindowNewSub(a, AG_WINDOW_POPUP);
	ag_window* b = AG_WindowNew(0);
	for (ag_window* w : {a, sub, b}) AG_WindowShow(w);
	Advance();
	Advance();
	AG_WindowFocus(a);
	Advance();
	// Raising a carries its sub-window along and keeps it above a. When b is raised again, the
	// pair stays in order below it.
	EXPECT_EQ(Stack(), (std::vector<ag_window*>{b, a, sub}));
	AG_WindowFocus(b);
	Advance();
	EXPECT_EQ(Stack(), (std::vector<ag_window*>{a, sub, b}));
	// Takes effect immediately, unlike a detach, whose freeing waits for the tick.
	AG_ObjectDestroy(a);
	EXPECT_EQ(Stack(), (std::vector<ag_window*>{b})) << "destroying a window takes its sub-windows along";
}

TEST_F(agWindow, ModalWindowsStackWhileShown) {
	ag_window* plain = AG_WindowNew(0);
	ag_window* modal = AG_WindowNew(AG_WINDOW_MODAL);
	AG_WindowShow(plain);
	AG_WindowShow(modal);
	Advance();
	// Stops the test if the list is empty, because the next line reads its first entry.
	ASSERT_EQ(agModalWindows.n, 1);
	EXPECT_EQ(agModalWindows.win[0], modal);
	AG_WindowHide(modal);
	Advance();
	EXPECT_EQ(agModalWindows.n, 0);
	// Shown again so that the detach has an entry to remove; hiding already took it off.
	AG_WindowShow(modal);
	Advance();
	AG_WindowDetach(modal);
	EXPECT_EQ(agModalWindows.n, 0) << "a detached modal window leaves the stack at once";
}

TEST_F(agWindow, WidgetFocusTakesFocusableWidgetsOnly) {
	ag_window* win = AG_WindowNew(0);
	test_block* plain = BlockNew(win, 10, 10);
	test_block* first = BlockNew(win, 10, 10, AG_WIDGET_FOCUSABLE);
	test_block* second = BlockNew(win, 10, 10, AG_WIDGET_FOCUSABLE);
	Watch(first, "first", agEvents::WidgetGainFocus, agEvents::WidgetLostFocus);
	Watch(second, "second", agEvents::WidgetGainFocus, agEvents::WidgetLostFocus);
	AG_WindowShow(win);
	Advance();
	Advance();
	// Without the focusable flag the call returns 0 and the window's focus stays as it was, here
	// none.
	EXPECT_EQ(AG_WidgetFocus(plain), 0);
	EXPECT_EQ(win->focused, nullptr);
	EXPECT_EQ(AG_WidgetFocus(first), 1);
	EXPECT_TRUE(AG_WidgetIsFocused(first));
	AG_WidgetFocus(second);
	EXPECT_FALSE(AG_WidgetIsFocused(first));
	// Focus moves between widgets at once, and the loser is told before the winner.
	EXPECT_EQ(Trail(), (std::vector<std::string>{"first widget-gainfocus", "first widget-lostfocus",
							"second widget-gainfocus"}));
	// The window keeps a plain pointer to its focused widget, which would dangle if the
	// destruction did not clear it.
	AG_ObjectDestroy(second);
	EXPECT_EQ(win->focused, nullptr) << "a destroyed widget must not stay focused";
}

}
