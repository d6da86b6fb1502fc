// AG_ZoxImage against the recording driver: the size it asks for against
// the window's shape and its scale, its sources (a picture made into a
// texture, a counted texture shared, none), and a draw per frame while it
// has a texture.
#include "zoxUIWidgetClassesFixture.h"

#include "renderer/zoxImage.h"
#include "renderer/zoxTextureManager.h"
#include "ui/zoxUIImage.h"

#include <gtest/gtest.h>

namespace {

// Checks the image widget from its size rule up to its drawn frame. The size function is first
// called alone with a table of shapes, then reached through the widget's request, which takes the
// window size from the app object. The remaining tests follow the texture itself: its reference
// count over the widget's life and the draws it causes. Widgets created with a null parent belong
// to the test, which destroys them at its end.
class zoxUIImageTest : public zoxuitest::WidgetClassesTest<&agZoxImageClass> {
protected:
	static zoxImage Picture(int w, int h) { return zoxImage(w, h, TCM_RGBA); }
};

TEST_F(zoxUIImageTest, PictureSizeFollowsTheWidthInNarrowWindowsAndTheHeightInWideOnes) {
	// The expected sizes fit a factor of W / 1280 in narrow windows and H / 960 in wide ones. For
	// 1920 x 1080 that is 1.125, so 256 becomes 288. The result is cut, not rounded: 100 * 1599 /
	// 1280 is 124.9 and gives 124.
	struct sizeCase_s {
		int tw, th, W, H;
		float scale;
		int w, h;
	};
	const sizeCase_s cases[] = {
		{256, 128, 1280, 1024, 1.0f, 256, 128}, // 1.25: by the width
		{256, 128, 1920, 1080, 1.0f, 288, 144}, // 1.78: by the height
		{256, 128, 640, 480, 1.0f, 128, 64},
		{256, 128, 1280, 1024, 0.5f, 128, 64},
		{100, 100, 1600, 1000, 1.0f, 104, 104}, // exactly 1.6 counts as wide
		{100, 100, 1599, 1000, 1.0f, 124, 124},
		{256, 128, 1280, 0, 1.0f, 0, 0},         // no window size: only padding
	};
	for (const sizeCase_s& c : cases) {
		const ag_size_req r = AG_ZoxImagePictureSize(c.tw, c.th, c.W, c.H, c.scale);
		EXPECT_EQ(r.w, c.w) << c.tw << "x" << c.th << " in " << c.W << "x" << c.H << " at " << c.scale;
		EXPECT_EQ(r.h, c.h) << c.tw << "x" << c.th << " in " << c.W << "x" << c.H << " at " << c.scale;
	}
}

TEST_F(zoxUIImageTest, RequestAddsThePaddingToThePicture) {
	const zoxImage picture = Picture(256, 128);
	struct windowCase_s {
		int W, H;
		int w, h;
	};
	const windowCase_s cases[] = {{1280, 1024, 256 + 4, 128 + 4}, {1920, 1080, 288 + 4, 144 + 4}};
	AG_ZoxImage* image = AG_ZoxImageNew(nullptr, &picture, zoxStr("_testPicture"), 1.0f, zoxColor::white);
	ASSERT_TRUE(image->texture);
	EXPECT_EQ(image->texture->GetWidth(), 256);
	EXPECT_STREQ(agZoxImageClass.pvt.hier, "AG_Widget:AG_ZoxImage");
	// The left and top paddings are 4 each, so each axis of the request grows by 4 and not by 8.
	EXPECT_EQ(image->paddingLeft + image->paddingTop, 8);
	EXPECT_EQ(image->paddingRight + image->paddingBottom, 0);
	for (const windowCase_s& c : cases) {
		// The same widget is asked again after the app size changes, so a size worked out once at
		// creation would fail the second case.
		app.app.m_iWidth = c.W;
		app.app.m_iHeight = c.H;
		const ag_size_req r = Request(image);
		EXPECT_EQ(r.w, c.w) << c.W << "x" << c.H;
		EXPECT_EQ(r.h, c.h) << c.W << "x" << c.H;
	}
	AG_ZoxImage* empty = AG_ZoxImageNew(nullptr, static_cast<zoxRHI2DTexture*>(nullptr), 1.0f, zoxColor::white);
	EXPECT_EQ(Request(empty).w, 4) << "without any texture only the padding";
	EXPECT_EQ(Request(empty).h, 4);
	// A width of 0 is refused even though the height of 4 would do.
	EXPECT_EQ(Allocate(empty, 0, 4), -1);
	AG_ObjectDestroy(image);
	AG_ObjectDestroy(empty);
}

TEST_F(zoxUIImageTest, SharedTextureIsReferencedUntilTheWidgetGoes) {
	const zoxImage picture = Picture(32, 16);
	zoxTexturePtr texture(zoxRender::cTextureManager->AllocateTexture(picture, zoxStr("_shared"), RTCM_CLAMP_TO_EDGE,
		RTFM_LINEAR));
	// The count is compared with this starting value, so the test doesn't depend on how many
	// references creation leaves. The local pointer keeps the texture alive for the last check.
	const int before = texture->GetRefCount();
	AG_ZoxImage* image = AG_ZoxImageNew(nullptr, texture, 2.0f, zoxColor(255, 0, 0, 128));
	EXPECT_EQ(texture->GetRefCount(), before + 1);
	EXPECT_EQ(image->scale, 2.0f);
	EXPECT_EQ(image->tint, zoxColor(255, 0, 0, 128));
	AG_ObjectDestroy(image);
	EXPECT_EQ(texture->GetRefCount(), before) << "destroying the widget drops its reference";
}

TEST_F(zoxUIImageTest, DrawsOneBlendedQuadWhileItHasATexture) {
	const zoxImage picture = Picture(64, 32);
	ag_box* client = OpenWindow(0, 0, 200, 120);
	AG_ZoxImage* image = AG_ZoxImageNew(client, &picture, zoxStr("_drawn"), 1.0f, zoxColor::white);
	// The fill flags must be set before the window is shown, so that its first layout already uses
	// them.
	image->wid.flags |= AG_WIDGET_HFILL | AG_WIDGET_VFILL;
	ShowWindow();
	std::vector<std::string> log = Draw();
	EXPECT_EQ(recorded, 1);
	EXPECT_EQ(Count(log, "PushBlendingMode 2 5"), 1);
	EXPECT_EQ(Count(log, "PopBlendingMode"), 1);
	// Only the pointer is cleared, with no new layout, so the widget has to look at its texture
	// again in each frame.
	image->texture = zoxTexturePtr();
	log = Draw();
	EXPECT_EQ(recorded, 0) << "no texture, nothing drawn";
	EXPECT_EQ(Count(log, "PushBlendingMode"), 0);
}

}
