// The menus' hot boxes on the real OpenGL device (under Xvfb; skipped
// without a display), drawn through the UI layer a frame after they were
// recorded on the game thread: a plain box tints the grey behind it green,
// a highlighted one carries its glowing bar, opaque over the middle third
// and fading to the tint at its edges, and nothing is drawn outside it.
#include "support/FileEnvironment.h"
#include "ui/zoxUIGLFixture.h"

#include "game/menu/widgets/zoxUIHotBox.h"
#include "ui/toolkit/box.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int MENU_GL_WIDTH = 480;
constexpr int MENU_GL_HEIGHT = 360;

class MenuGLEnvironment : public UIGLEnvironment {
public:
	MenuGLEnvironment() : UIGLEnvironment(&GLTestWindowOfSize<MENU_GL_WIDTH, MENU_GL_HEIGHT>) {}
};

::testing::Environment* const s_menuGLEnvironment = AddFileEnvironment(__FILE__, new MenuGLEnvironment());

bool Near(const rgba_t& p, int r, int g, int b, int tolerance) {
	return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

class HotBoxGL : public UIGLTest {
protected:
	void TearDown() override {
		zoxUIHotBoxBar::SetTimer(0.0f);
		UIGLTest::TearDown();
	}
	screen_s screen{MENU_GL_WIDTH, MENU_GL_HEIGHT, {}};
};

TEST_F(HotBoxGL, HighlightedBoxGlowsInItsMiddleAndFadesToTheTintAtItsEdges) {
	// Two rows of 300 x 60 at (60, 60) and (60, 140), 20 apart.
	ag_box* column = OpenWindow(AG_Rect{60, 60, 300, 200}, 20);
	ag_box* boxes[2];
	for (ag_box*& box : boxes) {
		box = AG_ZoxHotBoxNew(column, AG_BOX_HORIZ, 0x12);
		AG_BoxSetPadding(box, 30);
	}
	AG_ZoxHotBoxSetFrame(boxes[1], true);
	zoxUIHotBoxBar::SetTimer(0.0f);
	Settle();
	SaveOpaqueShot("menu_hotbox");
	screen.Read();
	const AG_Rect2& plain = boxes[0]->wid.rView;
	const AG_Rect2& lit = boxes[1]->wid.rView;
	ASSERT_EQ((std::vector<int>{plain.x1, plain.y1, plain.w, plain.h}), (std::vector<int>{60, 60, 300, 60}));
	ASSERT_EQ((std::vector<int>{lit.x1, lit.y1, lit.w, lit.h}), (std::vector<int>{60, 140, 300, 60}));

	// Green at alpha 16 over the grey: (60, 76, 60).
	auto tint = [](const rgba_t& p) { return Near(p, 60, 76, 60, 3); };
	EXPECT_EQ(screen.Count(plain.x1, plain.y1, plain.w, plain.h, tint), plain.w * plain.h)
		<< "the plain box is tinted all over and has no bar: " << PixelText(screen.At(210, 90));
	// The bar's middle third is opaque: red and blue a few steps, green pulsing near 128.
	auto glow = [](const rgba_t& p) { return p[0] < 8 && p[2] < 8 && p[1] >= 100 && p[1] <= 130; };
	EXPECT_EQ(screen.Count(lit.x1 + 102, lit.y1 + 22, 96, 16, glow), 96 * 16)
		<< "the middle third glows: " << PixelText(screen.At(210, 170));
	// Outwards it fades: at the corners only the tint is left.
	for (const auto& [x, y] : {std::pair{lit.x1, lit.y1}, std::pair{lit.x2 - 1, lit.y1}, std::pair{lit.x1, lit.y2 - 1},
			 std::pair{lit.x2 - 1, lit.y2 - 1}}) {
		EXPECT_TRUE(Near(screen.At(x, y), 60, 76, 60, 6)) << x << "," << y << ": " << PixelText(screen.At(x, y));
	}
	// Half way from the edge to the middle third it is half way between.
	const rgba_t between = screen.At(lit.x1 + 50, lit.y1 + 30);
	EXPECT_TRUE(between[0] > 10 && between[0] < 50) << PixelText(between);
	// Nothing outside the boxes.
	auto grey = [](const rgba_t& p) { return Near(p, 64, 64, 64, 1); };
	EXPECT_EQ(screen.Count(lit.x1, lit.y2, lit.w, 20, grey), lit.w * 20) << "below the lit box";
	EXPECT_EQ(screen.Count(lit.x1 - 20, lit.y1, 20, lit.h, grey), 20 * lit.h) << "left of it";
	EXPECT_EQ(screen.Count(plain.x1, plain.y2, plain.w, 20, grey), plain.w * 20) << "between the boxes";
}

}
