// Screen clip rectangles on the real OpenGL device (under Xvfb; skipped
// without a display): a box drawn through a render view lies inside the
// rectangle computed from its bound and reaches each of its edges, and the
// rectangle applied as the device scissor limits a full-viewport quad to it.
#include "support/FileEnvironment.h"
#include "renderer/zoxClipScreenRect.h"

#include "geometry/zoxBound.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "zoxRendererGLFixture.h"
#include "zoxRendererGLShot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int CLIP_SCREEN_RECT_GL_WINDOW_SIZE = 256;

::testing::Environment* const s_clipScreenRectGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<CLIP_SCREEN_RECT_GL_WINDOW_SIZE, CLIP_SCREEN_RECT_GL_WINDOW_SIZE>));

class ClipScreenRectGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }

	void TearDown() override {
		if (zoxRHI::cState) {
			zoxRHI::cState->SetScissorRectState(false);
		}
	}

	// At the origin looking along +y with z up, 90 degrees, the window's size.
	static zoxRenderView View() {
		zoxRenderView view;
		view.SetWidthHeight(CLIP_SCREEN_RECT_GL_WINDOW_SIZE, CLIP_SCREEN_RECT_GL_WINDOW_SIZE);
		view.SetFOV(90.0f);
		view.SetupMatrices();
		view.MakeClipPlanes();
		view.CommitToUniformBuffer();
		return view;
	}

	static rgba_t At(int x, int y) { return ReadPixelTopDown(x, y, CLIP_SCREEN_RECT_GL_WINDOW_SIZE); }

	struct extent_s {
		int x1 = CLIP_SCREEN_RECT_GL_WINDOW_SIZE, y1 = CLIP_SCREEN_RECT_GL_WINDOW_SIZE, x2 = -1, y2 = -1;
		bool Empty() const { return x2 < 0; }
	};
	// The pixels whose red channel is lit.
	static extent_s RedExtent() {
		extent_s extent;
		std::vector<rgba_t> pixels(CLIP_SCREEN_RECT_GL_WINDOW_SIZE * CLIP_SCREEN_RECT_GL_WINDOW_SIZE);
		zoxGL::gl.ReadPixels(0, 0, CLIP_SCREEN_RECT_GL_WINDOW_SIZE, CLIP_SCREEN_RECT_GL_WINDOW_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		for (int row = 0; row < CLIP_SCREEN_RECT_GL_WINDOW_SIZE; ++row) {
			for (int x = 0; x < CLIP_SCREEN_RECT_GL_WINDOW_SIZE; ++x) {
				if (pixels[row * CLIP_SCREEN_RECT_GL_WINDOW_SIZE + x][0] > 128) {
					const int y = CLIP_SCREEN_RECT_GL_WINDOW_SIZE - 1 - row;
					extent.x1 = std::min(extent.x1, x);
					extent.x2 = std::max(extent.x2, x);
					extent.y1 = std::min(extent.y1, y);
					extent.y2 = std::max(extent.y2, y);
				}
			}
		}
		return extent;
	}
};

TEST_F(ClipScreenRectGL, DrawnBoxFillsItsRectangle) {
	struct boxCase_s {
		const char* name;
		zoxBound bound;
	};
	const boxCase_s cases[] = {
		{"in front, right and above the centre", zoxBound(20, 100, 10, 40, 120, 30)},
		{"partly off the left edge", zoxBound(-200, 80, -20, -40, 100, 0)},
		{"reaching behind the viewer on the right", zoxBound(30, -50, -10, 50, 50, 10)},
	};
	for (const boxCase_s& c : cases) {
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_COLOR);
		const zoxRenderView view = View();
		zoxRenderUtils::DrawFilledBoundingBox(c.bound, zoxColor::red);
		zoxClipScreenRect rect;
		rect.ClipToBounds(view, c.bound);
		ASSERT_FALSE(rect.IsEmpty()) << c.name;
		const extent_s drawn = RedExtent();
		ASSERT_FALSE(drawn.Empty()) << c.name << ": the box was drawn";
		// Pixel (x, y) covers x to x + 1: the rectangle holds every drawn
		// pixel and none of its edges lies more than a pixel off the box.
		EXPECT_LE(rect.x1, drawn.x1 + 1.0f) << c.name;
		EXPECT_LE(rect.y1, drawn.y1 + 1.0f) << c.name;
		EXPECT_GE(rect.x2, drawn.x2 - 0.0f) << c.name;
		EXPECT_GE(rect.y2, drawn.y2 - 0.0f) << c.name;
		EXPECT_GE(rect.x1, drawn.x1 - 1.0f) << c.name;
		EXPECT_GE(rect.y1, drawn.y1 - 1.0f) << c.name;
		EXPECT_LE(rect.x2, drawn.x2 + 2.0f) << c.name;
		EXPECT_LE(rect.y2, drawn.y2 + 2.0f) << c.name;
	}
}

TEST_F(ClipScreenRectGL, RectangleAsScissorLimitsDrawingToIt) {
	const zoxBound bound(20, 100, 10, 40, 120, 30);
	const zoxRenderView view = View();
	zoxRenderUtils::DrawFilledBoundingBox(bound, zoxColor::red);
	zoxClipScreenRect rect;
	rect.ClipToBounds(view, bound);
	ASSERT_FALSE(rect.IsEmpty());

	zoxRHI::cState->SetScissorRectState(true);
	rect.SetRHIScissorRect();
	zoxRHI::cState->SetBlend(true);
	zoxRHI::cState->SetBlendFormula(RSB_ONE, RDB_ONE, RSB_ZERO, RDB_ONE);
	zoxRender::g_cWhiteTexture.Get()->Bind();
	zoxRenderUtils::DrawViewportQuad(zoxColor(0, 160, 0, 255));
	zoxRHI::cState->SetBlend(false);
	zoxRHI::cState->SetScissorRectState(false);
	SaveTestShot("clip-rectangle");

	const int cx = static_cast<int>((rect.x1 + rect.x2) / 2), cy = static_cast<int>((rect.y1 + rect.y2) / 2);
	EXPECT_EQ(At(cx, cy)[1], 160) << "inside the rectangle the quad is drawn";
	EXPECT_EQ(At(cx, cy)[0], 255) << "over the box";
	// The device scissor is widened by a pixel each side.
	const int outside[][2] = {{static_cast<int>(rect.x1) - 3, cy}, {static_cast<int>(rect.x2) + 3, cy},
		{cx, static_cast<int>(rect.y1) - 3}, {cx, static_cast<int>(rect.y2) + 3}, {5, 5}, {250, 250}};
	for (const auto& point : outside) {
		EXPECT_EQ(At(point[0], point[1])[1], 0) << "outside the rectangle at (" << point[0] << ", " << point[1] << ")";
	}
}

}
