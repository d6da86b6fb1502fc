// The menu panel on the toolkit's recording driver: it asks for 100 x 100
// whatever its contents ask, hands its whole allocation to each child,
// refuses an empty one, and draws its children inside its own clip after
// opening a rendering pass.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "game/menu/widgets/zoxUIMenuBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using zoxUIMenuBoxTest = zoxuitest::WidgetClassesTest<&agZoxMenuBoxClass>;

TEST_F(zoxUIMenuBoxTest, AsksForItsOwnSizeAndGivesEachChildAllOfItsRoom) {
	ag_box* column = OpenWindow(20, 30, 300, 200);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(column);
	EXPECT_EQ(panel->wid.flags & AG_WIDGET_EXPAND, static_cast<unsigned>(AG_WIDGET_EXPAND)) << "it fills both ways";
	EXPECT_TRUE(panel->wid.flags & AG_WIDGET_UNFOCUSED_KEYDOWN) << "a screen's keys reach it unfocused";
	ag_box* contents = AG_BoxNewVert(panel, 0);
	ag_box* big = AG_BoxNewVert(contents, 0);
	AG_BoxSetPadding(big, 200); // asks for 400 x 400
	const ag_size_req r = Request(panel);
	EXPECT_EQ(r.w, 100);
	EXPECT_EQ(r.h, 100);
	ShowWindow();
	EXPECT_EQ((std::vector<int>{contents->wid.x, contents->wid.y, contents->wid.w, contents->wid.h}),
		(std::vector<int>{0, 0, 300, 200})) << "the child takes the panel's whole allocation";
	EXPECT_EQ(Allocate(panel, 0, 50), -1);
	EXPECT_EQ(Allocate(panel, 50, -1), -1);
}

TEST_F(zoxUIMenuBoxTest, DrawsItsChildrenInsideItsOwnClip) {
	ag_box* column = OpenWindow(20, 30, 300, 200);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(column);
	ag_box* contents = AG_BoxNewVert(panel, AG_BOX_FRAME);
	AG_BoxSetDepth(contents, 1);
	ShowWindow();
	const std::vector<std::string> log = Draw();
	// The first line from `from` on that starts with `prefix`.
	auto at = [&](const std::string& prefix, long from) {
		return std::find_if(log.begin() + from, log.end(),
				   [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
			log.begin();
	};
	const long end = static_cast<long>(log.size());
	// The host's pass opens first; the panel opens its own, then clips.
	const long begin = at("BeginRendering", 1);
	ASSERT_LT(begin, end) << "the panel opens a pass of its own";
	const long push = at("PushClipRect 20,30,300,200", begin);
	ASSERT_LT(push, end) << "the panel clips to its rectangle";
	const long child = at("DrawLine", push);
	EXPECT_LT(child, end) << "its child's frame is drawn inside the clip";
	EXPECT_LT(at("PopClipRect", child), end) << "and the clip is taken off after it";
	EXPECT_EQ(at("DrawLine", 0), child) << "nothing of the child before the clip";
}

}
