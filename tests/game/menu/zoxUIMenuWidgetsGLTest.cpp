// The menus' widgets on the real OpenGL device (under Xvfb; skipped
// without a display), drawn through the UI layer a frame after they were
// recorded on the game thread: a plain hot box tints the grey behind it
// green, a highlighted one carries its glowing bar, opaque over the middle
// third and fading to the tint at its edges, and nothing is drawn outside
// it; a picture loaded in the background shows the pack's loading icon
// until its texture is made, then the picture, at the texture's size.
#include "support/FileEnvironment.h"
#include "ui/zoxUIGLFixture.h"

#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "ui/toolkit/box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int MENU_GL_WIDTH = 480;
constexpr int MENU_GL_HEIGHT = 360;

class MenuGLEnvironment : public UIGLEnvironment {
public:
	MenuGLEnvironment() : UIGLEnvironment(&GLTestWindowOfSize<MENU_GL_WIDTH, MENU_GL_HEIGHT>) {}

protected:
	// The loading icon and a small picture, as the data pack carries them.
	void InstallPackFiles() override {
		for (const char* name : {"gfx/loading.png", "gfx/check.png"}) {
			std::filesystem::copy_file(std::filesystem::path(ZOX_GENERATED_DIR) / name, base / name,
				std::filesystem::copy_options::overwrite_existing);
		}
		// The renderer read its icon when it started, before the file was there.
		g_pLoadingPic.OnRHIInit();
	}
};

::testing::Environment* const s_menuGLEnvironment = AddFileEnvironment(__FILE__, new MenuGLEnvironment());

bool Near(const rgba_t& p, int r, int g, int b, int tolerance) {
	return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

class MenuWidgetsGL : public UIGLTest {
protected:
	void TearDown() override {
		zoxUIHotBoxBar::SetTimer(0.0f);
		UIGLTest::TearDown();
	}
	screen_s screen{MENU_GL_WIDTH, MENU_GL_HEIGHT, {}};
};

TEST_F(MenuWidgetsGL, HighlightedBoxGlowsInItsMiddleAndFadesToTheTintAtItsEdges) {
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

TEST_F(MenuWidgetsGL, APictureShowsTheLoadingIconUntilItsTextureIsMadeThenThePicture) {
	ag_box* column = OpenWindow(AG_Rect{100, 100, 200, 200});
	// Asked 48 x 48 at three times the 360-high window's share (360 / 1080): 48 + 4 square.
	AG_ZoxAsyncImage* picture = AG_ZoxAsyncImageNew(column, "gfx/check.png", 48, 48, 3.0f,
		zoxColor::white);
	const AG_Rect2& v = picture->wid.rView;
	auto green = [](const rgba_t& p) { return p[1] > 150 && p[0] < 120 && p[2] < 120; };
	auto bright = [](const rgba_t& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; };
	// Every frame up to the one that makes the texture shows the icon (the
	// load's own speed decides how many there are), and none the picture.
	int iconFrames = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!picture->image->TextureAvailable() && std::chrono::steady_clock::now() < deadline) {
		UIFrame();
		screen.Read();
		// The icon is 64 x 64 about the picture's middle, wider than the picture.
		const int cx = v.x1 + 4 + 24;
		const int cy = v.y1 + 4 + 26;
		if (screen.Count(cx - 32, cy - 32, 64, 64, bright) > 0) {
			if (iconFrames++ == 0) {
				SaveOpaqueShot("menu_picture_loading");
			}
			EXPECT_EQ(screen.Count(cx - 32, cy - 32, 64, 64, green), 0) << "no picture while the icon shows";
		}
	}
	ASSERT_TRUE(picture->image->TextureAvailable()) << "the load never finished";
	EXPECT_GT(iconFrames, 0) << "the loading icon was drawn";
	Settle();
	screen.Read();
	SaveOpaqueShot("menu_picture_loaded");
	EXPECT_GT(screen.Count(v.x1, v.y1, v.w, v.h, green), 20) << "the check mark is drawn";
	EXPECT_EQ((std::vector<int>{v.w, v.h}), (std::vector<int>{16 + 4, 16 + 4}))
		<< "laid out again at the 16 x 16 texture's size";
}

}
