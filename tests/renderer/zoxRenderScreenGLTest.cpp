// The virtual 640 x 480 screen on the real OpenGL device (under Xvfb;
// skipped without a display), read back as pixels: a picture placed on the
// virtual screen lands where the layout says in viewports of 640 x 480,
// 1280 x 720 (wider: the extra width shows beside the 4:3 area), 1024 x 768
// (4:3: scaled only) and 1280 x 1024 (taller: extra height above and below);
// stretched pictures and the stretched projection fill the viewport; a fill
// picture repeats its texture at one texel per unit.
#include "support/FileEnvironment.h"
#include "renderer/zoxRenderScreen.h"

#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxTextureManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "zoxRendererGLFixture.h"
#include "zoxRendererGLShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int WINDOW_WIDTH = 1280;
constexpr int WINDOW_HEIGHT = 1024;

::testing::Environment* const s_renderScreenGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<WINDOW_WIDTH, WINDOW_HEIGHT>));


class RenderScreenGL : public RendererGLDrawingTest {
protected:
	// A viewport of that size at the window's bottom-left corner, cleared.
	static void UseViewport(int width, int height) {
		zoxRHI::cState->ResetViewPort();
		ClearToBlack();
		zoxRHI::cState->SetViewport(0, 0, width, height);
		s_viewportHeight = height;
	}

	// The pixel at (x, y) of the viewport, counted from its top-left corner.
	static rgba_t At(int x, int y) { return ReadPixelTopDown(x, y, s_viewportHeight); }

	static std::string Text(const rgba_t& p) { return PixelText(p); }

	// 32 x 32 quadrants: red top left, green top right, blue bottom left,
	// white bottom right, so a picture shows which way up it landed.
	static zoxTextureRenderResource* Quadrants(const char* name, rhiTexClampMode_t clamp) {
		std::vector<rgba_t> pixels;
		for (int row = 0; row < 32; ++row) {
			for (int column = 0; column < 32; ++column) {
				const bool top = row < 16, left = column < 16;
				pixels.push_back(top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite));
			}
		}
		WriteTGA(name, 32, 32, pixels);
		return zoxRender::cTextureManager->LoadTextureFromFile(name, clamp, RTFM_NEAREST);
	}

	struct probe_s {
		float x, y;
		rgba_t colour;
	};
	static void ExpectPixels(const std::string& name, const std::vector<probe_s>& probes) {
		for (const probe_s& probe : probes) {
			const int x = static_cast<int>(std::floor(probe.x));
			const int y = static_cast<int>(std::floor(probe.y));
			EXPECT_EQ(Text(At(x, y)), Text(probe.colour)) << name << " at viewport pixel (" << x << ", " << y << ")";
		}
	}

	static inline int s_viewportHeight = WINDOW_HEIGHT;
};

TEST_F(RenderScreenGL, PictureLandsWhereTheVirtualScreenPutsItInEveryViewportShape) {
	zoxTexturePtr picture(Quadrants("gfx/quadrants.tga", RTCM_CLAMP_TO_EDGE));
	struct placeCase_s {
		const char* name;
		int width, height;
		// Where the picture at virtual (320, 240), 32 x 32, must land.
		float left, top, right, bottom;
	};
	const placeCase_s cases[] = {
		{"640 x 480: one pixel per unit", 640, 480, 320, 240, 352, 272},
		{"1280 x 720: 1.6 across from -80, 1.5 down", 1280, 720, 640, 360, 691.2f, 408},
		{"1024 x 768: 1.6 both ways", 1024, 768, 512, 384, 563.2f, 435.2f},
		{"1280 x 1024: 2 across, 16/9 down from -48", 1280, 1024, 640, 512, 704, 568.9f},
	};
	for (const placeCase_s& c : cases) {
		UseViewport(c.width, c.height);
		zoxRender::cScreen->SetOrtho(false, 640, 480);
		// Width and height 0: the texture's own size.
		zoxRender::cScreen->DrawTexture(picture.Get(), 320, 240, 0, 0);
		const float quarterX = (c.right - c.left) / 4, quarterY = (c.bottom - c.top) / 4;
		ExpectPixels(c.name, {
			{c.left + quarterX, c.top + quarterY, kRed},
			{c.right - quarterX, c.top + quarterY, kGreen},
			{c.left + quarterX, c.bottom - quarterY, kBlue},
			{c.right - quarterX, c.bottom - quarterY, kWhite},
			{c.left + 1, c.top + 1, kRed},
			{c.right - 1.5f, c.bottom - 1.5f, kWhite},
			{c.left - 2, c.top + quarterY, kBlack},
			{c.right + 2, c.top + quarterY, kBlack},
			{c.left + quarterX, c.top - 2, kBlack},
			{c.left + quarterX, c.bottom + 2, kBlack},
		});
	}
}

TEST_F(RenderScreenGL, FullScreenPictureIsLetterboxedUnlessStretched) {
	zoxTexturePtr picture(Quadrants("gfx/quadrants.tga", RTCM_CLAMP_TO_EDGE));
	zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get();
	ASSERT_NE(white, nullptr);
	struct fullCase_s {
		const char* name;
		int width, height;
		void (*draw)(zoxTextureRenderResource* white);
		std::vector<probe_s> probes;
	};
	const fullCase_s cases[] = {
		{"16:9: a 640 x 480 picture leaves bars of 128 pixels at each side", 1280, 720,
			[](zoxTextureRenderResource* w) {
				zoxRender::cScreen->SetOrtho(false, 640, 480);
				zoxRender::cScreen->DrawTexture(w, 0, 0, zoxColor::red, 640, 480);
			},
			{{126, 360, kBlack}, {129, 360, kRed}, {1150, 1, kRed}, {1153, 360, kBlack}, {640, 718, kRed}}},
		{"5:4: the same picture leaves bars above and below", 1280, 1024,
			[](zoxTextureRenderResource* w) {
				zoxRender::cScreen->SetOrtho(false, 640, 480);
				zoxRender::cScreen->DrawTexture(w, 0, 0, zoxColor::red, 640, 480);
			},
			{{640, 83, kBlack}, {640, 87, kRed}, {1, 936, kRed}, {640, 940, kBlack}}},
		{"16:9: a stretch picture covers the whole viewport", 1280, 720,
			[](zoxTextureRenderResource* w) {
				zoxRender::cScreen->SetOrtho(false, 640, 480);
				zoxRender::cScreen->DrawStretchPic(w, 0, 0, 640, 480, zoxColor::green);
			},
			{{0, 0, kGreen}, {1279, 0, kGreen}, {0, 719, kGreen}, {1279, 719, kGreen}}},
		{"5:4: a stretch picture covers the whole viewport", 1280, 1024,
			[](zoxTextureRenderResource* w) {
				zoxRender::cScreen->SetOrtho(false, 640, 480);
				zoxRender::cScreen->DrawStretchPic(w, 0, 0, 640, 480, zoxColor::green);
			},
			{{0, 0, kGreen}, {1279, 0, kGreen}, {0, 1023, kGreen}, {1279, 1023, kGreen}}},
		{"16:9 with the stretched projection: 640 x 480 is the whole viewport", 1280, 720,
			[](zoxTextureRenderResource* w) {
				zoxRender::cScreen->SetOrtho(true, 640, 480);
				zoxRender::cScreen->DrawTexture(w, 0, 0, zoxColor::blue, 640, 480);
			},
			{{0, 0, kBlue}, {1279, 719, kBlue}}},
		{"quads take their width before y", 640, 480,
			[](zoxTextureRenderResource* w) {
				zoxRender::cScreen->SetOrtho(false, 640, 480);
				w->Bind();
				zoxRender::cScreen->DrawQuad(100, 50, 20, 10, zoxColor::red);
			},
			{{101, 21, kRed}, {148, 28, kRed}, {152, 25, kBlack}, {125, 31, kBlack}}},
	};
	for (const fullCase_s& c : cases) {
		UseViewport(c.width, c.height);
		c.draw(white);
		ExpectPixels(c.name, c.probes);
	}

	// A 16:9 frame for the eye: the stretched background, the 4:3 area
	// outlined by the picture drawn in its four corners.
	UseViewport(1280, 720);
	zoxRender::cScreen->SetOrtho(false, 640, 480);
	zoxRender::cScreen->DrawStretchPic(white, 0, 0, 640, 480, zoxColor(30, 30, 90, 255));
	zoxRender::cScreen->DrawTexture(white, 0, 0, zoxColor(60, 60, 60, 255), 640, 480);
	const float corners[4][2] = {{0, 0}, {576, 0}, {0, 416}, {576, 416}};
	for (const auto& corner : corners) {
		zoxRender::cScreen->DrawTexture(picture.Get(), corner[0], corner[1], 64, 64);
	}
	ExpectPixels("the eye's frame", {{10, 10, {30, 30, 90, 255}}, {140, 10, kRed}, {640, 360, {60, 60, 60, 255}}});
	SaveTestShot("virtual-screen-16x9");
}

TEST_F(RenderScreenGL, FillPictureRepeatsOneTexelPerUnit) {
	zoxTexturePtr picture(Quadrants("gfx/quadrants_repeat.tga", RTCM_REPEAT));
	UseViewport(640, 480);
	zoxRender::cScreen->SetOrtho(false, 640, 480);
	zoxRender::cScreen->DrawFillPic(picture.Get(), 100, 100, 64, 48, zoxColor::white);
	ExpectPixels("64 x 48 fill of a 32 x 32 texture", {
		{104, 104, kRed}, {120, 104, kGreen}, {136, 104, kRed}, {152, 104, kGreen},
		{104, 120, kBlue}, {136, 120, kBlue}, {104, 136, kRed}, {152, 146, kGreen},
		{165, 120, kBlack}, {120, 149, kBlack},
	});
}

}
