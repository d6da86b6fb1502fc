// AG_ZoxCollapseBox against the recording driver: its parts, its sizes
// folded and unfolded, header clicks (and clicks that are not), the window
// layout coming back after two clicks, and its drawing.
#include "zoxUIWidgetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zoxuitest::WidgetTest;

// Checks a box whose contents fold away under a 25-pixel header. Open builds and draws a window,
// so the views that the tests aim their clicks at already have their places. A click changes the
// fold state and the contents' flags at once, while the box's height and the widgets below it
// follow at the next Draw. The tests therefore check state straight after ClickAt and positions
// only after drawing. One box serves a whole test, so each click starts from the state the last
// one left.
class zoxUICollapseBoxTest : public WidgetTest {
protected:
	// A collapse box at the top of a 200 x 200 window at (20, 30), holding
	// a 50 x 40 block, with a 60 x 10 block below it in the window.
	ag_zox_collapseBox* Open() {
		ag_box* box = OpenWindow(20, 30, 200, 200);
		ag_zox_collapseBox* cb = AG_ZoxCollapseBoxNew(box, "Advanced");
		// The block goes into the contents box and not into the collapse box itself, since only
		// what lies in cb->box is hidden by a fold.
		inner = agtest::BlockNew(cb->box, 50, 40);
		below = agtest::BlockNew(box, 60, 10);
		ShowWindow();
		Draw();
		return cb;
	}
	void ClickAt(int x, int y, int button = AG_MOUSE_LEFT) {
		// The pointer moves to the spot before the press, as a real mouse would.
		Motion(x, y);
		Click(x, y, button);
	}
	// Both blocks are set by Open and stay null in a test that has not called it.
	agtest::test_block* inner = nullptr;
	agtest::test_block* below = nullptr;
};

TEST_F(zoxUICollapseBoxTest, ATitledHeaderOverAVerticalContentsBox) {
	EXPECT_STREQ(agZoxCollapseBoxClass.pvt.hier, "AG_Widget:AG_ZoxCollapseBox");
	ag_zox_collapseBox* cb = Open();
	EXPECT_TRUE(AG_ZoxCollapseBoxExpanded(cb));
	EXPECT_NE(cb->wid.flags & AG_WIDGET_HFILL, 0u);
	ASSERT_NE(cb->box, nullptr);
	EXPECT_EQ(cb->box->type, AG_BOX_VERT);
	EXPECT_NE(cb->box->wid.flags & AG_WIDGET_HFILL, 0u);
	ASSERT_NE(cb->lbl, nullptr);
	EXPECT_STREQ(cb->lbl->text.c_str(), "Advanced");
	EXPECT_EQ(cb->lbl->justify, AG_TEXT_CENTER);
	// Fonts are compared by pointer: asking again for the same face and size has to return the
	// very same font.
	EXPECT_EQ(cb->lbl->font, zoxUIWidgetFrame::AllocFont(nullptr, 12.0f)) << "the default face at 12";
	// Title in the header, contents below it, relative to the box.
	EXPECT_EQ(cb->lbl->wid.y, 4);
	EXPECT_LE(cb->lbl->wid.y + cb->lbl->wid.h, 25) << "the title keeps out of the contents";
	EXPECT_EQ(cb->box->wid.x, 0);
	EXPECT_EQ(cb->box->wid.y, 25);
	EXPECT_EQ(cb->box->wid.w, cb->wid.w);
	EXPECT_EQ(inner->wid.rView.y1, cb->wid.rView.y1 + 25 + cb->box->padding) << "contents start under the header";
}

TEST_F(zoxUICollapseBoxTest, SizeRequestFoldsToTheHeader) {
	ag_zox_collapseBox* cb = Open();
	// The contents are measured while still unfolded and not written as a number, so the expected
	// height takes in whatever padding surrounds the 40-pixel block.
	const ag_size_req contents = Request(cb->box);
	ag_size_req r = Request(cb);
	EXPECT_EQ(r.w, 100);
	EXPECT_EQ(r.h, 25 + contents.h);
	ClickAt(cb->wid.rView.x1 + 50, cb->wid.rView.y1 + 10);
	ASSERT_FALSE(AG_ZoxCollapseBoxExpanded(cb));
	r = Request(cb);
	EXPECT_EQ(r.w, 100);
	EXPECT_EQ(r.h, 25) << "a folded box asks only for its header";
	struct allocCase_s {
		int w, h, result;
	};
	// An extent of zero or less in either direction is refused with -1. A positive size below the
	// request, such as 1 x 1, is still accepted.
	const allocCase_s cases[] = {{0, 25, -1}, {100, 0, -1}, {-1, -1, -1}, {1, 1, 0}, {100, 25, 0}};
	for (const allocCase_s& c : cases) {
		EXPECT_EQ(Allocate(cb, c.w, c.h), c.result) << c.w << " x " << c.h;
	}
}

TEST_F(zoxUICollapseBoxTest, OnlyLeftClicksOnTheHeaderFold) {
	ag_zox_collapseBox* cb = Open();
	// A copy taken once is enough for all clicks: the box is the first in the window, so its top
	// left corner stays put when it folds.
	const AG_Rect2 view = cb->wid.rView;
	struct click_s {
		int x, y, button;
		bool expanded;
		const char* what;
	};
	// The rows run in order on one box. The header covers rows 0 to 24 from its top, so y1 + 24
	// still hits it and y1 + 30 lands in the contents.
	const click_s clicks[] = {
		{view.x1 + 60, view.y1 + 30, AG_MOUSE_LEFT, true, "below the header, in the contents"},
		{view.x1 + 60, view.y1 + 10, AG_MOUSE_RIGHT, true, "another button on the header"},
		{view.x1 + 60, view.y1 + 10, AG_MOUSE_LEFT, false, "the header folds"},
		{view.x1 + 60, view.y1 + 10, AG_MOUSE_LEFT, true, "and unfolds"},
		{view.x1 + 2, view.y1 + 24, AG_MOUSE_LEFT, false, "the header's last row"},
		{view.x1 + 2, view.y1 + 1, AG_MOUSE_LEFT, true, "its first row"},
	};
	for (const click_s& c : clicks) {
		ClickAt(c.x, c.y, c.button);
		EXPECT_EQ(AG_ZoxCollapseBoxExpanded(cb), c.expanded) << c.what;
		// Folding both hides and disables the contents, and both must be undone on unfolding. They
		// are checked before Draw because the click itself has to change them.
		EXPECT_EQ((cb->box->wid.flags & AG_WIDGET_HIDE) != 0, !c.expanded) << c.what;
		EXPECT_EQ(AG_WidgetDisabled(cb->box), !c.expanded) << c.what;
		Draw();
	}
}

TEST_F(zoxUICollapseBoxTest, TwoHeaderClicksRestoreTheWindowsLayout) {
	ag_zox_collapseBox* cb = Open();
	const AG_Rect2 before = below->wid.rView;
	const int height = cb->wid.h;
	const int headerX = cb->wid.rView.x1 + 50;
	const int headerY = cb->wid.rView.y1 + 10;
	ClickAt(headerX, headerY);
	// The flag is read before Draw, which carries out the layout it asks for.
	EXPECT_NE(cb->wid.flags & AG_WIDGET_UPDATE_WINDOW, 0u) << "asks the window for a new layout";
	Draw();
	EXPECT_EQ(cb->wid.h, 25) << "folded, the box shrinks to its header";
	// The widget moves up by what the box lost: with a height of 75 and the next widget at 110, it
	// lands at 110 - 75 + 25 = 60.
	EXPECT_EQ(below->wid.rView.y1, before.y1 - height + 25) << "the next widget moves up";
	EXPECT_FALSE(AG_WidgetVisible(inner)) << "the contents are hidden";
	ClickAt(headerX, headerY);
	Draw();
	EXPECT_EQ(cb->wid.h, height);
	EXPECT_EQ(below->wid.rView.y1, before.y1);
	EXPECT_EQ(below->wid.rView.x1, before.x1);
	EXPECT_TRUE(AG_WidgetVisible(inner));
}

TEST_F(zoxUICollapseBoxTest, DrawsTheHeaderTitleContentsAndArrow) {
	ag_zox_collapseBox* cb = Open();
	// A colour nothing else in the window is expected to use, so log lines naming it can be
	// counted as the block's.
	inner->fill = AG_Color{1, 2, 3, 255};
	// The full log line expected for the header bar. It is built once, because folding changes
	// neither the box's corner nor its width.
	const std::string header = "DrawRectFilled " + std::to_string(cb->wid.rView.x1) + "," +
		std::to_string(cb->wid.rView.y1) + "," + std::to_string(cb->wid.w) + ",25 #202020FF";
	struct drawCase_s {
		bool expanded;
		int blocks; // contents drawn
	};
	for (const drawCase_s& c : {drawCase_s{true, 1}, drawCase_s{false, 0}}) {
		// Only the second case clicks: the box opens expanded, so the first one already has the
		// state it wants.
		if (AG_ZoxCollapseBoxExpanded(cb) != c.expanded) {
			ClickAt(cb->wid.rView.x1 + 50, cb->wid.rView.y1 + 10);
			Draw();
		}
		const std::vector<std::string> log = Draw();
		int headers = 0;
		int blocks = 0;
		for (const std::string& line : log) {
			headers += line == header ? 1 : 0;
			blocks += line.find("#010203FF") != std::string::npos ? 1 : 0;
		}
		EXPECT_EQ(headers, 1) << "the header bar, expanded " << c.expanded;
		// The count is 2 in both cases although the block is drawn in only one, so the block shows
		// in the log and not in this number.
		EXPECT_EQ(recorded, 2) << "the title's text and the arrow";
		EXPECT_EQ(blocks, c.blocks) << "contents drawn only when expanded";
	}
}

}
