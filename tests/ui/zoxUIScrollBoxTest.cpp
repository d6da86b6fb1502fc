// AG_ZoxScrollBox against the recording driver: requests and the layout
// under a scroll offset (rows cut at the bottom, alignment, homogeneous
// boxes), the wheel, the thumb and the navigator's update event with their
// limits, and what a frame draws (its clip, the rows in view, the bar and
// arrow marks as engine draws).
#include "zoxUIWidgetClassesFixture.h"

#include "ui/zoxUIScrollBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives a scroll box through the cycle its users see: an offset is set by a call, the wheel, an
// event or a drag, a layout is asked for, and the rows move once that layout has run. Tests that
// read row positions after a change therefore call Relayout first. The helper builds a window with
// equal rows and keeps pointers to them in order, so expected positions can be worked out by hand
// from the padding of 4 and the spacing of 2. A test that builds a second column destroys the
// first window and empties the row list before doing so.
class zoxUIScrollBoxTest : public zoxuitest::WidgetClassesTest<&agZoxScrollBoxClass> {
protected:
	// A 200 x 100 window filled by a vertical scroll box of `rows` rows
	// `rowHeight` high and 150 wide.
	AG_ZoxScrollBox* Column(int rows, int rowHeight, unsigned flags = AG_ZOX_SCROLLBOX_EXPAND) {
		ag_box* client = OpenWindow(0, 0, 200, 100);
		AG_ZoxScrollBox* box = AG_ZoxScrollBoxNew(client, AG_BOX_VERT, flags);
		for (int i = 0; i < rows; ++i) {
			this->rows.push_back(agtest::BlockNew(box, 150, rowHeight));
			// The green value 200 is C8 in hex, which the frame test looks for to tell the rows'
			// rectangles from other draws. The red value differs from row to row.
			this->rows.back()->fill = AG_Color{static_cast<uint8_t>(10 + i), 200, 0, 255};
		}
		// The rows are added before the window is shown, so the first layout already places them
		// and callers can read positions at once.
		ShowWindow();
		return box;
	}
	// A wheel notch is a press and a release of the wheel's button. The point 50,50 lies over the
	// rows, well away from the bar at the right edge.
	int Wheel(int button) { return Press(50, 50, button) + Release(50, 50, button); }
	// These pointers don't own the rows, which go with their window. The list must be cleared when
	// that window is destroyed, or index 0 would still name a dead row of the old column.
	std::vector<agtest::test_block*> rows;
};

TEST_F(zoxUIScrollBoxTest, ClassAndConstructorFollowTheWidgetFrame) {
	EXPECT_STREQ(agZoxScrollBoxClass.pvt.hier, "AG_Widget:AG_ZoxScrollBox");
	struct flagCase_s {
		int type;
		unsigned flags;
		unsigned widgetFill;
	};
	const flagCase_s cases[] = {
		{AG_BOX_VERT, 0, 0},
		{AG_BOX_HORIZ, AG_ZOX_SCROLLBOX_HFILL, AG_WIDGET_HFILL},
		{AG_BOX_VERT, AG_ZOX_SCROLLBOX_VFILL, AG_WIDGET_VFILL},
		{AG_BOX_VERT, AG_ZOX_SCROLLBOX_HOMOGENOUS | AG_ZOX_SCROLLBOX_EXPAND, AG_WIDGET_EXPAND},
	};
	for (const flagCase_s& c : cases) {
		AG_ZoxScrollBox* box = AG_ZoxScrollBoxNew(nullptr, c.type, c.flags);
		EXPECT_EQ(box->type, c.type);
		EXPECT_EQ(box->flags, c.flags);
		EXPECT_EQ(box->wid.flags & AG_WIDGET_EXPAND, c.widgetFill) << "flags " << c.flags;
		EXPECT_EQ(box->padding, 4);
		EXPECT_EQ(box->spacing, 2);
		EXPECT_EQ(box->scrollOffset, 0.0f);
		const unsigned listens = AG_WIDGET_UNFOCUSED_MOTION | AG_WIDGET_UNFOCUSED_BUTTONUP |
			AG_WIDGET_UNFOCUSED_BUTTONDOWN;
		// Comparing with the whole mask demands all three bits; a plain truth test would pass with
		// just one of them set.
		EXPECT_EQ(box->wid.flags & listens, listens);
		AG_ObjectDestroy(box);
	}
}

TEST_F(zoxUIScrollBoxTest, RequestIsTheChildrenAlongTheAxisPlusPaddingAndSpacing) {
	struct requestCase_s {
		int type;
		std::vector<std::pair<int, int>> children;
		int w, h, content;
	};
	// For the three-child column the content is 20 + 10 + 30 plus two spacings of 2, which is 64,
	// and the padding of 4 on both sides makes 72. Across the axis the widest child counts: 70 + 8
	// = 78. The content size leaves the padding out, so an empty box has content 0 but still asks
	// for 8 x 8.
	const requestCase_s cases[] = {
		{AG_BOX_VERT, {}, 8, 8, 0},
		{AG_BOX_VERT, {{50, 20}}, 58, 28, 20},
		{AG_BOX_VERT, {{50, 20}, {70, 10}, {30, 30}}, 78, 72, 64},
		{AG_BOX_HORIZ, {{50, 20}, {70, 10}}, 130, 28, 122},
	};
	for (const requestCase_s& c : cases) {
		AG_ZoxScrollBox* box = AG_ZoxScrollBoxNew(nullptr, c.type, 0);
		for (const auto& child : c.children) {
			agtest::BlockNew(box, child.first, child.second);
		}
		const ag_size_req r = Request(box);
		EXPECT_EQ(r.w, c.w) << c.children.size() << " children, type " << c.type;
		EXPECT_EQ(r.h, c.h) << c.children.size() << " children, type " << c.type;
		EXPECT_EQ(box->contentSize, c.content);
		AG_ObjectDestroy(box);
	}
	AG_ZoxScrollBox* box = AG_ZoxScrollBoxNew(nullptr, AG_BOX_VERT, 0);
	agtest::BlockNew(box, 10, 20);
	agtest::BlockNew(box, 10, 40, AG_WIDGET_VFILL);
	Request(box);
	// The first child gives 20 and the spacing 2; the 40 the filling child asks for is left out.
	EXPECT_EQ(box->contentSize, 22) << "a filling child adds only its spacing to the content";
	AG_ObjectDestroy(box);
}

TEST_F(zoxUIScrollBoxTest, AFillingBoxLeavesItsSiblingsTheirRoomAndScrollsTheRest) {
	struct sibling_s {
		unsigned flags;
		int requestH;
		const char* what;
	};
	// The box that doesn't fill asks for ten rows of 20, nine spacings of 2 and the padding: 200 +
	// 18 + 8 = 226, more than the 100 high window has.
	const sibling_s cases[] = {
		{AG_ZOX_SCROLLBOX_EXPAND, 8, "filling along its axis: only its padding asked for"},
		{AG_ZOX_SCROLLBOX_HFILL, 226, "not filling: its whole content"},
	};
	for (const sibling_s& c : cases) {
		SCOPED_TRACE(c.what);
		ag_box* client = OpenWindow(0, 0, 200, 100);
		AG_ZoxScrollBox* box = AG_ZoxScrollBoxNew(client, AG_BOX_VERT, c.flags);
		for (int i = 0; i < 10; ++i) {
			agtest::BlockNew(box, 150, 20);
		}
		agtest::test_block* under = agtest::BlockNew(client, 150, 30);
		ShowWindow();
		EXPECT_EQ(Request(box).h, c.requestH);
		// Only the box that fills vertically is held to leave room for the block below it. The
		// other one asks for more height than the window has, so its sibling's place is not
		// checked.
		if (c.flags & AG_ZOX_SCROLLBOX_VFILL) {
			EXPECT_EQ(under->wid.rView.h, 30) << "the widget under the box keeps its height";
			EXPECT_LE(under->wid.rView.y2, win->wid.rView.y2) << "and stays in the window";
			EXPECT_EQ(box->wid.rView.y2, under->wid.rView.y1 - client->spacing) << "the box takes the rest";
		}
		// Detaching only queues the window, so the queue is processed before the next case opens
		// another. Clearing the pointer keeps the fixture from holding on to the closed window.
		AG_WindowDetach(win);
		AG_WindowProcessDetachQueue();
		win = nullptr;
	}
}

TEST_F(zoxUIScrollBoxTest, RowsShiftUpByTheOffsetAndTheOneCrossingTheBottomIsCut) {
	AG_ZoxScrollBox* box = Column(10, 20);
	EXPECT_EQ(box->contentSize, 218);
	EXPECT_EQ(box->w, 200);
	EXPECT_EQ(box->h, 100);
	struct rowCase_s {
		float offset;
		int row, y, h;
		bool visible;
	};
	// An uncut row i starts at 4 + 22 * i - offset. Row 4 starts at 92 and is cut at the box's
	// edge of 100, not at the padding, so 8 remain. With offset 30, row 0 spans -26 to -6 and is
	// hidden, while row 1 spans -4 to 16 and keeps its full height: rows are cut only at the
	// bottom.
	const rowCase_s cases[] = {
		{0, 0, 4, 20, true},
		{0, 3, 70, 20, true},
		{0, 4, 92, 8, true},   // half out at the bottom: only what shows
		{0, 5, 102, 0, false}, // wholly below: after the cut height and the spacing
		{30, 0, -26, 20, false},
		{30, 1, -4, 20, true},
		{30, 5, 84, 16, true},
	};
	for (const rowCase_s& c : cases) {
		AG_ZoxScrollBoxSetOffset(box, c.offset);
		EXPECT_TRUE(box->wid.flags & AG_WIDGET_UPDATE_WINDOW) << "setting the offset asks for a layout";
		Relayout();
		const ag_widget& row = rows[c.row]->wid;
		EXPECT_EQ(row.y, c.y) << "row " << c.row << " at offset " << c.offset;
		EXPECT_EQ(row.h, c.h) << "row " << c.row << " at offset " << c.offset;
		EXPECT_EQ(row.x, 4);
		EXPECT_EQ(row.w, 150) << "narrower than the room left of the bar";
		EXPECT_EQ((row.flags & AG_WIDGET_VISIBLE) != 0, c.visible) << "row " << c.row << " at offset " << c.offset;
	}
}

TEST_F(zoxUIScrollBoxTest, ShortContentIsAlignedAndHomogeneousBoxesIgnoreTheOffset) {
	// Sideways the rows are placed within 178, which is 14 less than the inner width and keeps
	// them left of the bar. Right alignment gives 178 - 150 = 28 and centring 89 - 75 = 14. The
	// right, bottom and centred positions don't add the leading padding of 4; only left and top
	// start at it.
	struct alignCase_s {
		int hAlign, vAlign;
		int x, y;
	};
	// Two rows of 20 (content 42) in a 200 x 100 box: room 192 x 92.
	const alignCase_s cases[] = {
		{AG_BOX_LEFT, AG_BOX_TOP, 4, 4},
		{AG_BOX_RIGHT, AG_BOX_TOP, 178 - 150, 4},
		{AG_BOX_CENTER, AG_BOX_TOP, 178 / 2 - 75, 4},
		{AG_BOX_LEFT, AG_BOX_BOTTOM, 4, 92 - 42},
		{AG_BOX_LEFT, AG_BOX_CENTER, 4, 46 - 21},
	};
	AG_ZoxScrollBox* box = Column(2, 20);
	for (const alignCase_s& c : cases) {
		box->hAlign = c.hAlign;
		box->vAlign = c.vAlign;
		Relayout();
		EXPECT_EQ(rows[0]->wid.x, c.x) << "alignment " << c.hAlign << "/" << c.vAlign;
		EXPECT_EQ(rows[0]->wid.y, c.y) << "alignment " << c.hAlign << "/" << c.vAlign;
		EXPECT_EQ(rows[1]->wid.y, c.y + 22);
	}

	// The old window goes before the helper opens a new one, and its rows go with it, so the list
	// is emptied to make index 0 mean the new column's first row.
	AG_ObjectDestroy(win);
	rows.clear();
	AG_ZoxScrollBox* even = Column(3, 20, AG_ZOX_SCROLLBOX_HOMOGENOUS | AG_ZOX_SCROLLBOX_EXPAND);
	std::vector<int> before;
	for (agtest::test_block* row : rows) {
		before.push_back(row->wid.y);
	}
	// (100 - 8 - 3 - 1) / 3 = 29 each, one pixel apart; the last takes the rest.
	EXPECT_EQ(before, (std::vector<int>{4, 34, 64}));
	EXPECT_EQ(rows[0]->wid.h, 29);
	// The first two rows and their one-pixel gaps use 2 * 30 = 60 of the 92 inside, leaving 32.
	// The last row so ends at 64 + 32 = 96, exactly at the bottom padding, and the remainder of
	// the division is not lost.
	EXPECT_EQ(rows[2]->wid.h, 92 - 60);
	EXPECT_EQ(rows[0]->wid.w, 192) << "the whole inner width";
	AG_ZoxScrollBoxSetOffset(even, 40);
	Relayout();
	for (size_t i = 0; i < rows.size(); ++i) {
		EXPECT_EQ(rows[i]->wid.y, before[i]) << "row " << i << " moved with the offset";
	}
}

TEST_F(zoxUIScrollBoxTest, WheelStepsByRowsAndStaysWithinTheEnds) {
	AG_ZoxScrollBox* box = Column(10, 20);
	// At offset 0 the fifth row shows 8 of its 20, so the first step is 12 + 2 = 14. Five steps of
	// 22 then lead to 124, where the wheel stops. On the way up a full step from 14 would give -8,
	// which is held at 0. The right button is there to show that other buttons don't scroll.
	struct step_s {
		int button;
		float offset;
	};
	// Down: the hidden part of the cut row plus the spacing, then whole rows,
	// until the last row shows whole at 218 - 100 + 6.
	const step_s steps[] = {
		{AG_MOUSE_WHEELDOWN, 14}, {AG_MOUSE_WHEELDOWN, 36}, {AG_MOUSE_WHEELDOWN, 58}, {AG_MOUSE_WHEELDOWN, 80},
		{AG_MOUSE_WHEELDOWN, 102}, {AG_MOUSE_WHEELDOWN, 124}, {AG_MOUSE_WHEELDOWN, 124},
		{AG_MOUSE_WHEELUP, 102}, {AG_MOUSE_WHEELUP, 80}, {AG_MOUSE_WHEELUP, 58}, {AG_MOUSE_WHEELUP, 36},
		{AG_MOUSE_WHEELUP, 14}, {AG_MOUSE_WHEELUP, 0}, {AG_MOUSE_WHEELUP, 0},
		{AG_MOUSE_RIGHT, 0},
	};
	for (const step_s& s : steps) {
		// The flag is cleared before each step, so the check below sees only what this wheel event
		// set.
		box->wid.flags &= ~AG_WIDGET_UPDATE_WINDOW;
		const float before = box->scrollOffset;
		Wheel(s.button);
		EXPECT_EQ(box->scrollOffset, s.offset) << "button " << s.button << " from " << before;
		if (s.offset != before) {
			EXPECT_TRUE(box->wid.flags & AG_WIDGET_UPDATE_WINDOW) << "a move asks for a layout";
		}
		// A step is sized from where the rows stand, so the layout has to catch up with each move
		// before the next one.
		Relayout();
	}
}

TEST_F(zoxUIScrollBoxTest, UpdateEventStepsAndMayPassTheEndTheWheelStopsAt) {
	AG_ZoxScrollBox* box = Column(10, 20);
	struct step_s {
		float start;
		int direction;
		float offset;
	};
	// From 0 the event takes the same first step of 14 as the wheel, and from 40 it goes back 22
	// to 18.
	const step_s steps[] = {
		{0, 0, 0},
		{0, -1, 0},
		{0, 1, 14},
		{40, -1, 18},  // the front step from 40 is one row and its spacing
		{124, 1, 124}, // the last row already shows whole: no back step
	};
	for (const step_s& s : steps) {
		AG_ZoxScrollBoxSetOffset(box, s.start);
		Relayout();
		box->wid.flags &= ~AG_WIDGET_UPDATE_WINDOW;
		AG_PostEvent(nullptr, box, agEvents::ZoxScrollBoxUpdate, AGWIDGET(rows[0]), s.direction);
		EXPECT_EQ(box->scrollOffset, s.offset) << "direction " << s.direction << " from " << s.start;
		// A layout is asked for whenever the direction isn't 0, even if the offset stays put, as
		// with -1 at offset 0 or 1 at offset 124.
		EXPECT_EQ((box->wid.flags & AG_WIDGET_UPDATE_WINDOW) != 0, s.direction != 0);
	}
	// A last row taller than the box never shows whole, so its step always
	// applies: the event goes past content - height + 6, the wheel does not.
	AG_ObjectDestroy(win);
	rows.clear();
	AG_ZoxScrollBox* tall = Column(4, 20);
	agtest::BlockNew(tall, 150, 200);
	// The tall block is added after the window was shown, so it has no place and the content size
	// doesn't count it until this layout.
	Relayout();
	EXPECT_EQ(tall->contentSize, 288);
	AG_PostEvent(nullptr, tall, agEvents::ZoxScrollBoxUpdate, AGWIDGET(tall), 1);
	// The tall row starts at 4 + 4 * 22 = 92 and shows 8 of its 200, so the step is 192 + 2 = 194.
	// That happens to equal the wheel's limit, 288 - 100 + 6, so it takes a second event to tell
	// the two apart.
	EXPECT_EQ(tall->scrollOffset, 194.0f);
	Relayout();
	AG_PostEvent(nullptr, tall, agEvents::ZoxScrollBoxUpdate, AGWIDGET(tall), 1);
	EXPECT_GT(tall->scrollOffset, 194.0f) << "the update event is not held at the wheel's limit";
	// The offset is put back to the limit, since the event above has moved past it and the wheel
	// has to be tried from the limit itself.
	AG_ZoxScrollBoxSetOffset(tall, 194);
	Relayout();
	Wheel(AG_MOUSE_WHEELDOWN);
	EXPECT_EQ(tall->scrollOffset, 194.0f) << "the wheel stops at content - height + 6";
}

TEST_F(zoxUIScrollBoxTest, ThumbDragMovesInThumbScaleAndIsClampedAtBothEnds) {
	AG_ZoxScrollBox* box = Column(10, 20);
	const zoxScrollBarGeometry_s g = AG_ZoxScrollBoxGeometry(box);
	EXPECT_EQ(g.thumbTop, 22.0f);
	EXPECT_EQ(g.thumbLength, 32.0f) << "the free length is negative: the thumb keeps its least length";
	// This comes to 24 / 118, about 0.203. Pointer travel is divided by it, so 5 pixels of drag
	// scroll by about 24.6.
	const float q = (118.0f - 68.0f - 26.0f) / 118.0f;
	EXPECT_FLOAT_EQ(g.ratio, q);
	struct step_s {
		int kind; // 0 motion, 1 press, 2 release
		int x, y;
		float offset;
		bool hovered, dragged;
	};
	// The thumb spans 22 to 54, so y 30 grabs it. Dragging to 95 would scroll by 65 / q, about
	// 320, and is held at 124; dragging to 2 would go below 0 and is held there. At both ends the
	// pointer has left the thumb, so hovering ends while the drag goes on until the release.
	const step_s steps[] = {
		{0, 195, 30, 0, true, false},
		{0, 100, 30, 0, false, false},
		{1, 100, 30, 0, false, false}, // a press beside the thumb does not drag
		{2, 100, 30, 0, false, false},
		{0, 195, 30, 0, true, false},
		{1, 195, 30, 0, true, true},
		{0, 195, 35, 5.0f / q, true, true},
		{0, 195, 95, 124, false, true},
		{0, 195, 2, 0, false, true},
		{2, 195, 2, 0, false, false},
		{0, 195, 40, 0, true, false}, // released: motion no longer scrolls
	};
	for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
		const step_s& s = steps[i];
		if (s.kind == 0) {
			Motion(s.x, s.y);
		} else if (s.kind == 1) {
			Press(s.x, s.y);
		} else {
			Release(s.x, s.y);
		}
		EXPECT_NEAR(box->scrollOffset, s.offset, 0.01f) << "step " << i;
		EXPECT_EQ(box->thumbDragged, s.dragged) << "step " << i;
		// Hovering is compared after motions only; the values given for presses and releases are
		// not checked.
		if (s.kind == 0) {
			EXPECT_EQ(box->thumbHovered, s.hovered) << "step " << i;
		}
	}
}

TEST_F(zoxUIScrollBoxTest, WithShortContentAThumbDragStillMovesWithinItsLimit) {
	// Four rows of 23: content 98 in a box 100 high, so the limit is 4.
	AG_ZoxScrollBox* box = Column(4, 23);
	EXPECT_EQ(box->contentSize, 98);
	Draw();
	EXPECT_EQ(recorded, 1) << "no bar without overflow; the padding cuts the last row, so the down arrow shows";
	Motion(195, 30);
	Press(195, 30);
	EXPECT_TRUE(box->thumbDragged) << "the computed thumb still takes the press";
	// Each pair is a pointer height and the offset it must give. With short content a pixel of
	// drag counts as one unit of offset: 30 to 33 scrolls by 3, 60 would give 30 but is held at 4,
	// and 10 would give -20 but is held at 0.
	const float steps[][2] = {{33, 3}, {60, 4}, {10, 0}};
	for (const auto& s : steps) {
		Motion(195, static_cast<int>(s[0]));
		EXPECT_EQ(box->scrollOffset, s[1]) << "pointer at " << s[0];
	}
	Release(195, 10);
	AG_ObjectDestroy(win);
	rows.clear();
	// Content well short of the box (limit below 0): the offset stays at 0.
	AG_ZoxScrollBox* tiny = Column(2, 20);
	Motion(195, 30);
	Press(195, 30);
	Motion(195, 70);
	// Two rows make a content of 42, so the limit is 42 - 100 + 6 = -52. Holding the offset to
	// that limit alone would set it to -52 and push the rows down, so 0 has to win over the upper
	// limit.
	EXPECT_EQ(tiny->scrollOffset, 0.0f) << "a negative limit must not scroll the rows down";
	Release(195, 70);
}

TEST_F(zoxUIScrollBoxTest, FrameClipsToTheBoxDrawsTheRowsInViewAndTheMarksThatApply) {
	AG_ZoxScrollBox* box = Column(10, 20);
	// At offset 36 row 0 ends at -12 and row 6 would start at 100, just outside, which leaves rows
	// 1 to 5. At 124 row 5 still shows its lower half, from -10 to 10, and the last row ends at
	// 98, so no down arrow is needed.
	struct frameCase_s {
		float offset;
		int rowsDrawn;
		int engineDraws; // bar, down arrow, up arrow
	};
	const frameCase_s cases[] = {
		{0, 5, 2},   // rows 0-4 (4 cut), bar and down arrow
		{36, 5, 3},  // rows 1-5, both arrows
		{124, 5, 2}, // rows 5-9, bar and up arrow
	};
	for (const frameCase_s& c : cases) {
		AG_ZoxScrollBoxSetOffset(box, c.offset);
		Relayout();
		const std::vector<std::string> log = Draw();
		ASSERT_FALSE(log.empty());
		int clipAt = -1;
		int popAt = -1;
		int rowsDrawn = 0;
		for (size_t i = 0; i < log.size(); ++i) {
			// Only the first push of the box's rectangle is taken, while the pop index below keeps
			// moving to the last one found. The order check thus compares the outermost positions.
			if (log[i] == "PushClipRect 0,0,200,100" && clipAt < 0) {
				clipAt = static_cast<int>(i);
			} else if (log[i].rfind("DrawRect", 0) == 0 && log[i].find(" #") != std::string::npos &&
				log[i].find("C8") != std::string::npos) {
				++rowsDrawn;
				EXPECT_GT(static_cast<int>(i), clipAt) << "rows draw inside the box's clip";
			} else if (log[i] == "PopClipRect") {
				popAt = static_cast<int>(i);
			}
		}
		EXPECT_GE(clipAt, 0) << "the box pushes its own rectangle as the clip";
		EXPECT_GT(popAt, clipAt);
		EXPECT_EQ(rowsDrawn, c.rowsDrawn) << "offset " << c.offset;
		// The bar and the arrows are counted apart from the rows, which appear in the log as
		// rectangles; an arrow too many can't hide behind a missing row.
		EXPECT_EQ(recorded, c.engineDraws) << "offset " << c.offset;
	}
}

}
