// The visibility view of the three-room chain on a real device, from the
// first room looking down the chain: each group's wireframe dark green
// inside the rectangle through which it is seen and dark red outside it.
// Skipped without a display; with ZOX_TEST_SHOTS set the picture is kept
// as "visibility-chain.png".
#include "support/FileEnvironment.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/scene/zoxMorvaneVisibility.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "support/CollisionLevels.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int VISIBILITY_GL_WIDTH = 256;
constexpr int VISIBILITY_GL_HEIGHT = 192;

::testing::Environment* const s_visibilityGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<VISIBILITY_GL_WIDTH, VISIBILITY_GL_HEIGHT>));

class zoxMorvaneVisibilityGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
};

bool Inside(const zoxClipScreenRect& rect, int x, int y) {
	const float px = static_cast<float>(x) + 0.5f;
	const float py = static_cast<float>(y) + 0.5f;
	return px >= rect.x1 - 1.0f && px <= rect.x2 + 1.0f && py >= rect.y1 - 1.0f && py <= rect.y2 + 1.0f;
}

TEST_F(zoxMorvaneVisibilityGL, GroupsAreDarkGreenInsideTheirRectanglesAndDarkRedOutside) {
	levelbuild::LevelHarness harness(true);
	zoxMorvaneLevel level;
	ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
	ASSERT_TRUE(level.Group(1).renderResource->vertexBuffer.IsValid()) << "buffers made on the main thread";

	// From the first room's west end, a little to the side of the openings,
	// so that the far rooms show through them only in part.
	zoxRenderView view;
	view.m_vOrigin = zoxVec3(128.0f, 320.0f, 200.0f);
	view.m_qRotation = zoxVec3(1.0f, 0.15f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
	view.SetWidthHeight(static_cast<float>(VISIBILITY_GL_WIDTH), static_cast<float>(VISIBILITY_GL_HEIGHT));
	view.SetFOV(90.0f);
	view.SetupMatrices();
	view.MakeClipPlanes();
	zoxMorvaneVisibility visibility;
	visibility.ScanGroups(level, view, 0, static_cast<float>(VISIBILITY_GL_WIDTH), static_cast<float>(VISIBILITY_GL_HEIGHT));
	ASSERT_NE(visibility.FindVisibleGroup(1), nullptr);
	ASSERT_NE(visibility.FindVisibleGroup(2), nullptr);
	const zoxClipScreenRect innermost = visibility.FindVisibleGroup(2)->rect;
	const zoxClipScreenRect middle = visibility.FindVisibleGroup(1)->rect;
	ASSERT_LT(middle.x2 - middle.x1, static_cast<float>(VISIBILITY_GL_WIDTH)) << "the second room is seen through its opening";

	visibility.DebugDrawVisibility(view);
	ResetRendererGLState();
	SaveOpaqueShot("visibility-chain");

	std::vector<unsigned char> pixels(static_cast<size_t>(VISIBILITY_GL_WIDTH) * VISIBILITY_GL_HEIGHT * 4);
	zoxGL::gl.ReadPixels(0, 0, VISIBILITY_GL_WIDTH, VISIBILITY_GL_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	int green = 0;
	int red = 0;
	int redInsideInnermost = 0;
	for (int y = 0; y < VISIBILITY_GL_HEIGHT; ++y) {
		for (int x = 0; x < VISIBILITY_GL_WIDTH; ++x) {
			// Rows come bottom first.
			const unsigned char* p = &pixels[(static_cast<size_t>(VISIBILITY_GL_HEIGHT - 1 - y) * VISIBILITY_GL_WIDTH + x) * 4];
			if (p[1] > 64 && p[0] < 32 && p[2] < 32) {
				++green;
			} else if (p[0] > 64 && p[1] < 32 && p[2] < 32) {
				++red;
				redInsideInnermost += Inside(innermost, x, y) ? 1 : 0;
			}
		}
	}
	EXPECT_GT(green, 100) << "the first room is seen through the whole window";
	EXPECT_GT(red, 20) << "the far rooms' lines beyond their openings";
	EXPECT_EQ(redInsideInnermost, 0) << "inside a group's rectangle its lines are green";
}

}
