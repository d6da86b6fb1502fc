// AG_ZoxCycleBox against the recording driver: stepping by call and by
// clicks on its arrows, the ends, positions set without events, an empty
// box, its children's layout and what it records to draw.
#include "zoxUIWidgetFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zoxuitest::eventSink_s;
using zoxuitest::WidgetTest;

// Checks a box that shows one of several labels and steps through them without wrapping round.
// Open makes the labels as children of the box, adds them to its list and then listens for its
// cycle event. A step by call or by a click on an arrow moves pos and curLabel together and posts
// 1 for forward or 0 for back. Setting a position moves them too but posts nothing. Tables of
// steps run in order on one box, so each row depends on the position the row before it left.
class zoxUICycleBoxTest : public WidgetTest {
protected:
	// A cycle box filling a 200 x 20 window at (10, 10) with `count` labels.
	ag_zox_cycleBox* Open(int count) {
		ag_box* box = OpenWindow(10, 10, 200, 20);
		ag_zox_cycleBox* cb = AG_ZoxCycleBoxNew(box, AG_ZOX_CYCLEBOX_HFILL | AG_ZOX_CYCLEBOX_VFILL);
		// Four names, so count must not go above 4.
		const char* names[] = {"Low", "Medium", "High", "Ultra"};
		for (int i = 0; i < count; ++i) {
			// The box is the label's parent, which gives the label its place and lifetime. Adding
			// it to the list in the next call is a separate step that makes it one of the choices.
			labels.push_back(AG_ZoxLabelNew(cb, 0, names[i], nullptr, 12.0f));
			AG_ZoxCycleBoxAddLabel(cb, labels.back());
		}
		ShowWindow();
		// Listening starts after the window is shown, so the sink holds only what the test's own
		// steps post.
		cycled.Listen(cb, agEvents::ZoxCycleBoxCycle);
		return cb;
	}
	void ClickAt(int x, int y, int button = AG_MOUSE_LEFT) {
		Motion(x, y);
		Click(x, y, button);
	}

	// Labels of every Open call in a test pile up here, so indices match box positions only for
	// the first box opened.
	std::vector<ag_zox_label*> labels;
	eventSink_s cycled;
};

TEST_F(zoxUICycleBoxTest, LabelsAreCentredPaddedAndTheFirstIsShown) {
	EXPECT_STREQ(agZoxCycleBoxClass.pvt.hier, "AG_Widget:AG_ZoxCycleBox");
	ag_zox_cycleBox* cb = Open(3);
	EXPECT_NE(cb->wid.flags & AG_WIDGET_UNFOCUSED_KEYDOWN, 0u);
	EXPECT_EQ(cb->wid.flags & AG_WIDGET_EXPAND, static_cast<unsigned>(AG_WIDGET_EXPAND));
	EXPECT_EQ(cb->labels.Length(), 3u);
	EXPECT_EQ(cb->pos, 0u);
	EXPECT_EQ(cb->curLabel, labels[0]);
	for (ag_zox_label* label : labels) {
		EXPECT_EQ(label->justify, AG_TEXT_CENTER);
		EXPECT_EQ(label->tPad, 0);
		EXPECT_EQ(label->bPad, 0) << "on the baseline of a label beside the box";
	}
	// Without fill flags neither direction may expand. It has no parent, so the test destroys it.
	ag_zox_cycleBox* flagless = AG_ZoxCycleBoxNew(nullptr, 0);
	EXPECT_EQ(flagless->wid.flags & AG_WIDGET_EXPAND, 0u);
	AG_ObjectDestroy(flagless);
}

TEST_F(zoxUICycleBoxTest, StepsStopAtTheEndsAndSetPosPostsNothing) {
	ag_zox_cycleBox* cb = Open(3);
	struct step_s {
		int op; // 1 forward, 0 back, 2 set position
		uint32_t index;
		// What AG_ZoxCycleBoxCycle returns; rows that set a position leave it unchecked.
		bool moved;
		uint32_t pos;
		std::vector<int> posted;
		const char* what;
	};
	// Three labels give positions 0 to 2. A step at either end returns false and posts nothing,
	// and an index of 3 or more leaves the position as it was.
	const step_s steps[] = {
		{1, 0, true, 1, {1}, "forward"},
		{1, 0, true, 2, {1}, "forward to the last"},
		{1, 0, false, 2, {}, "no step past the last"},
		{0, 0, true, 1, {0}, "a backward step posts 0"},
		{2, 5, false, 1, {}, "an index past the end is ignored"},
		{2, 3, false, 1, {}, "so is the count itself"},
		{2, 2, false, 2, {}, "a position is set without an event"},
		{2, 0, false, 0, {}, "back to the first"},
		{0, 0, false, 0, {}, "no step before the first"},
	};
	for (const step_s& s : steps) {
		// Emptied for each row, so an event posted by an earlier step cannot pass for this one's.
		cycled.values.clear();
		if (s.op == 2) {
			AG_ZoxCycleBoxSetPos(cb, s.index);
		} else {
			EXPECT_EQ(AG_ZoxCycleBoxCycle(cb, s.op == 1), s.moved) << s.what;
		}
		EXPECT_EQ(cb->pos, s.pos) << s.what;
		EXPECT_EQ(cb->curLabel, labels[s.pos]) << s.what;
		EXPECT_EQ(cycled.values, s.posted) << s.what;
	}
}

TEST_F(zoxUICycleBoxTest, ClicksOnTheArrowsStep) {
	// 200 x 20 at (10, 10): h = 10, the right arrow spans x 198-208, the left
	// one x 14-24 (4 in from the box's edge), both y 10-30.
	ag_zox_cycleBox* cb = Open(3);
	struct click_s {
		int x, y, button;
		uint32_t pos;
		std::vector<int> posted;
		const char* what;
	};
	// The same spot can act or not depending on the position: an arrow takes clicks only while
	// there is a label on its side.
	const click_s clicks[] = {
		{15, 20, AG_MOUSE_LEFT, 0, {}, "no left arrow at the first label"},
		{203, 20, AG_MOUSE_LEFT, 1, {1}, "right arrow"},
		{100, 20, AG_MOUSE_LEFT, 1, {}, "between the arrows"},
		{203, 20, AG_MOUSE_RIGHT, 1, {}, "another button"},
		{198, 11, AG_MOUSE_LEFT, 2, {1}, "the right arrow's bounding box corner"},
		{205, 20, AG_MOUSE_LEFT, 2, {}, "no right arrow at the last label"},
		{12, 25, AG_MOUSE_LEFT, 2, {}, "left of the left arrow: the gap before the box's edge"},
		{16, 25, AG_MOUSE_LEFT, 1, {0}, "left arrow"},
	};
	for (const click_s& c : clicks) {
		cycled.values.clear();
		ClickAt(c.x, c.y, c.button);
		EXPECT_EQ(cb->pos, c.pos) << c.what;
		EXPECT_EQ(cycled.values, c.posted) << c.what;
	}
	EXPECT_EQ(cb->curLabel, labels[1]);
}

TEST_F(zoxUICycleBoxTest, AnEmptyBoxIgnoresClicksAndDrawsNothing) {
	ag_zox_cycleBox* cb = Open(0);
	EXPECT_FALSE(AG_ZoxCycleBoxCycle(cb, true));
	EXPECT_FALSE(AG_ZoxCycleBoxCycle(cb, false));
	// With no labels even index 0 equals the count, so it is out of range and ignored.
	AG_ZoxCycleBoxSetPos(cb, 0);
	ClickAt(203, 20);
	ClickAt(15, 20);
	EXPECT_EQ(cb->pos, 0u);
	EXPECT_EQ(cb->curLabel, nullptr);
	EXPECT_EQ(cycled.count, 0);
	Draw();
	EXPECT_EQ(recorded, 0) << "no label and no arrows";
}

TEST_F(zoxUICycleBoxTest, DrawsTheCurrentLabelAndItsArrowsInOneBatch) {
	ag_zox_cycleBox* cb = Open(3);
	struct drawCase_s {
		uint32_t pos;
		int commands;
	};
	// The label's text, then the arrows (one or two) as one batch.
	const drawCase_s cases[] = {{0, 2}, {1, 2}, {2, 2}};
	for (const drawCase_s& c : cases) {
		AG_ZoxCycleBoxSetPos(cb, c.pos);
		Draw();
		EXPECT_EQ(recorded, c.commands) << "position " << c.pos;
	}
	// The first window stays open at its last position and is drawn again, so its two commands are
	// part of the count.
	ag_zox_cycleBox* single = Open(1);
	Draw();
	EXPECT_EQ(recorded, 2 + 1) << "the first box as before, the single label without arrows";
	(void)single;
}

TEST_F(zoxUICycleBoxTest, ChildrenShareTheBoxLessTheArrowRoom) {
	ag_zox_cycleBox* cb = Open(2);
	EXPECT_EQ(Request(cb).w, 0) << "the box relies on its fill flags";
	EXPECT_EQ(Request(cb).h, 0);
	for (ag_zox_label* label : labels) {
		// Twelve pixels are kept free on each side: the label runs from 12 to 188, which is 200 -
		// 24 = 176 wide.
		EXPECT_EQ(label->wid.x, 12) << "centred between the arrows";
		EXPECT_EQ(label->wid.y, 0);
		EXPECT_EQ(label->wid.w, 200 - 24);
		EXPECT_EQ(label->wid.h, 20);
	}
	EXPECT_EQ(Allocate(cb, 0, 20), -1);
	EXPECT_EQ(Allocate(cb, 50, 0), -1);
	EXPECT_EQ(Allocate(cb, 50, 10), 0);
	// A label attached elsewhere stays alive when the box goes.
	ag_zox_label* foreign = AG_ZoxLabelNew(nullptr, 0, "Kept", nullptr, 12.0f);
	// This label is in the box's list but is not its child. Destroying the box must free only its
	// children, or the read of the text below would touch freed memory.
	AG_ZoxCycleBoxAddLabel(cb, foreign);
	AG_ObjectDestroy(cb);
	EXPECT_STREQ(foreign->text.c_str(), "Kept");
	AG_ObjectDestroy(foreign);
}

}
