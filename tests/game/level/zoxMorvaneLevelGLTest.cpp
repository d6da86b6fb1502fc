// A two-room fixture level drawn on a real device from above: the red room's
// texture on the left half, the blue room's on the right, each where its
// group lies. Skipped without a display; with ZOX_TEST_SHOTS set the
// picture is kept as "level-two-rooms.png".
#include "support/FileEnvironment.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

namespace {

constexpr int LEVEL_GL_WIDTH = 256;
constexpr int LEVEL_GL_HEIGHT = 128;

::testing::Environment* const s_levelGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<LEVEL_GL_WIDTH, LEVEL_GL_HEIGHT>));

class zoxMorvaneLevelGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
};

// Looking straight down on x 0..1024, y 0..512 (the two rooms), filling the window.
zoxMatrix TopDown() {
	zoxMatrix m;
	const float halfWidth = 512.0f;
	const float halfHeight = 256.0f;
	m.m[0] = 1.0f / halfWidth;
	m.m[5] = 1.0f / halfHeight;
	m.m[10] = -1.0f / 1024.0f;
	m.m[12] = -512.0f / halfWidth;
	m.m[13] = -256.0f / halfHeight;
	return m;
}

TEST_F(zoxMorvaneLevelGL, EachGroupShowsItsOwnTextureInItsPlace) {
	levelbuild::LevelHarness harness(true);
	ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadMXV(zoxStr("levels/two/two.mxv"), zoxStr("two")));
	ASSERT_TRUE(level.Group(0).renderResource->vertexBuffer.IsValid()) << "buffers made on the main thread";

	zoxMorvaneScene::DrawLevel(level, TopDown());
	SaveOpaqueShot("level-two-rooms");

	const struct {
		int x, y;
		bool red;
	} probes[] = {{32, 64, true}, {96, 32, true}, {160, 96, false}, {224, 64, false}};
	for (const auto& probe : probes) {
		const rgba_t pixel = ReadPixelTopDown(probe.x, probe.y, LEVEL_GL_HEIGHT);
		if (probe.red) {
			EXPECT_GT(pixel[0], 2 * pixel[2] + 10) << probe.x << "," << probe.y << ": " << PixelText(pixel);
		} else {
			EXPECT_GT(pixel[2], 2 * pixel[0] + 10) << probe.x << "," << probe.y << ": " << PixelText(pixel);
		}
	}
}

}
