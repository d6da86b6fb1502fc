// The virtual screen's layout without a device: how a rectangle of the 4:3
// virtual screen is fitted to viewports of other shapes, how window
// positions become virtual ones, and what counts as a point on a picture.
#include "renderer/zoxRenderScreen.h"

#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "support/NullRenderState.h"

#include <gtest/gtest.h>

namespace {

// Answers viewport queries from a plain field, so a test can give the layout code a window shape
// without a device. The size stays 0 x 0 until someone sets it.
class ViewportState : public NullRenderState {
public:
	viewportRect_t GetViewPortRect() override { return viewport; }
	viewportRect_t viewport = {0, 0, 0, 0};
};

// Puts a render state with a viewport of that size in place for a scope.
class ScopedViewport {
public:
	// The old state is saved in the initialiser list, before the body overwrites the global
	// pointer.
	ScopedViewport(int32_t width, int32_t height) : m_previous(zoxRHI::cState) {
		m_state.viewport = {0, 0, width, height};
		zoxRHI::cState = &m_state;
	}
	// The global must not outlive this object, because it points at the member m_state.
	~ScopedViewport() { zoxRHI::cState = m_previous; }

private:
	ViewportState m_state;
	zoxRHIState* m_previous;
};

struct screenRect_s {
	float x, y, w, h;
};

TEST(RenderScreen, FitsTheFourThreeAreaToTheViewportShape) {
	struct fitCase_s {
		const char* name;
		int32_t viewportWidth, viewportHeight;
		float virtualWidth, virtualHeight;
		screenRect_s in;
		screenRect_s expected;
	};
	// Worked example for 16:9: 4/3 divided by 16/9 is 3/4, so 640 becomes 480 and the 160 units
	// left over are split into 80 on each side. The inner rectangle follows the same rule: x = 80
	// + 100 * 3/4 = 155 and w = 40 * 3/4 = 30, while y and h stay. A 0 x 0 viewport has no shape
	// to divide by, so its rectangle must come back as it went in.
	const fitCase_s cases[] = {
		{"16:9 narrows the width to 3/4, centred", 1920, 1080, 640, 480, {0, 0, 640, 480}, {80, 0, 480, 480}},
		{"1280 x 720 is 16:9 too", 1280, 720, 640, 480, {0, 0, 640, 480}, {80, 0, 480, 480}},
		{"a rectangle inside the screen moves with it", 1920, 1080, 640, 480, {100, 50, 40, 20},
			{155, 50, 30, 20}},
		{"exactly 4:3 changes nothing", 1024, 768, 640, 480, {10, 20, 30, 40}, {10, 20, 30, 40}},
		{"640 x 480 changes nothing", 640, 480, 640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},
		{"5:4 scales heights by 1/a and centres", 1280, 1024, 640, 480, {0, 0, 640, 480}, {0, 48, 640, 384}},
		{"the doubled screen of the lag icon at 5:4", 1280, 1024, 1280, 960, {0, 0, 1280, 960}, {0, 96, 1280, 768}},
		{"no viewport yet leaves the rectangle", 0, 0, 640, 480, {1, 2, 3, 4}, {1, 2, 3, 4}},
	};
	for (const fitCase_s& c : cases) {
		// FitAspect rewrites its arguments in place, so it works on a copy.
		screenRect_s r = c.in;
		zoxRenderScreen::FitAspect(c.viewportWidth, c.viewportHeight, c.virtualWidth, c.virtualHeight, r.x, r.y, r.w,
			r.h);
		EXPECT_NEAR(r.x, c.expected.x, 0.01f) << c.name;
		EXPECT_NEAR(r.y, c.expected.y, 0.01f) << c.name;
		EXPECT_NEAR(r.w, c.expected.w, 0.01f) << c.name;
		EXPECT_NEAR(r.h, c.expected.h, 0.01f) << c.name;
	}
}

TEST(RenderScreen, WindowPositionsBecomeVirtualUnits) {
	struct coordsCase_s {
		const char* name;
		int32_t viewportWidth, viewportHeight;
		bool aspect;
		float x, y;
		float expectedX, expectedY;
	};
	// With correction, a 1920 wide window spans virtual x from -80 to 720, which is 800 units:
	// pixel 960 gives -80 + 960 * 800 / 1920 = 320. Without it the span is 0 to 640.
	const coordsCase_s cases[] = {
		{"16:9 centre", 1920, 1080, true, 960, 540, 320, 240},
		{"16:9 left edge lies left of the virtual screen", 1920, 1080, true, 0, 0, -80, 0},
		{"16:9 right edge", 1920, 1080, true, 1920, 1080, 720, 480},
		{"16:9 without correction stretches", 1920, 1080, false, 960, 1080, 320, 480},
		{"5:4 top edge lies above the virtual screen", 1280, 1024, true, 640, 0, 320, -48},
		{"5:4 bottom edge", 1280, 1024, true, 640, 1024, 320, 528},
		{"4:3 maps straight", 1024, 768, true, 512, 192, 320, 120},
	};
	for (const coordsCase_s& c : cases) {
		// The viewport goes in before SetOrtho and stays until the conversion is done, so both
		// work under this case's window size.
		ScopedViewport viewport(c.viewportWidth, c.viewportHeight);
		zoxRender::cScreen->SetOrtho(false, 640, 480);
		float x = c.x, y = c.y;
		zoxRender::cScreen->CoordsToRenderScreenCoords(x, y, c.aspect);
		EXPECT_NEAR(x, c.expectedX, 0.01f) << c.name;
		EXPECT_NEAR(y, c.expectedY, 0.01f) << c.name;
	}
}

TEST(RenderScreen, PointOnPicIncludesTheEdgesOfThePictureSize) {
	zoxTextureRenderResource texture;
	// Picture 20 x 10 in a 32 x 16 device texture: the picture size counts.
	texture.SetLayout(20, 10, 32, 16, RPF_RGBA8);
	struct pointCase_s {
		float px, py;
		bool on;
	};
	// The corners (100, 50) and (120, 60) count as on the picture. (125, 60) would still fall
	// inside the 32 x 16 device texture, so it fails only if the 20 x 10 picture size is used.
	const pointCase_s cases[] = {
		{100, 50, true}, {120, 60, true}, {110, 55, true}, {99.9f, 55, false}, {120.1f, 55, false},
		{110, 60.1f, false}, {110, 49.9f, false}, {125, 60, false},
	};
	for (const pointCase_s& c : cases) {
		EXPECT_EQ(zoxRender::cScreen->PointOnPic(&texture, 100, 50, c.px, c.py), c.on)
			<< "(" << c.px << ", " << c.py << ") on a 20 x 10 picture at (100, 50)";
	}
	EXPECT_FALSE(zoxRender::cScreen->PointOnPic(nullptr, 0, 0, 0, 0)) << "no texture, no picture";
}

}
