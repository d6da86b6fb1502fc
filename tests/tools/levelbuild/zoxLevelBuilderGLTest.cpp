// The level tool's winding, pinned on a real device: the "sixwalls" room
// built by the tool and drawn from its middle with back faces culled, six
// views of 90 degrees side by side, each showing the picture of the face it
// looks at. A face wound the wrong way would be culled and stay black.
// Skipped without a display; with ZOX_TEST_SHOTS set the picture is kept
// as "levelbuild-sixwalls.png".
#include "support/FileEnvironment.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "zoxLevelHarness.h"
#include "zoxRoomFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int TILE = 96;
constexpr int WIDTH = 3 * TILE;
constexpr int HEIGHT = 2 * TILE;

::testing::Environment* const s_environment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<WIDTH, HEIGHT>));

class zoxLevelBuilderGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
};

// A 90-degree perspective view from eye along forward (row vectors, translation in the fourth row).
zoxMatrix LookFrom(const zoxVec3& eye, const zoxVec3& forward, const zoxVec3& up) {
	const zoxVec3 right = forward.Cross(up);
	const float nearZ = 1.0f, farZ = 4096.0f;
	const float a = (farZ + nearZ) / (farZ - nearZ), b = -2.0f * farZ * nearZ / (farZ - nearZ);
	zoxMatrix m;
	const zoxVec3 axes[3] = {right, up, forward};
	for (int i = 0; i < 3; ++i) {
		m.m[i * 4 + 0] = axes[0][i];
		m.m[i * 4 + 1] = axes[1][i];
		m.m[i * 4 + 2] = a * axes[2][i];
		m.m[i * 4 + 3] = axes[2][i];
	}
	m.m[12] = -eye.Dot(right);
	m.m[13] = -eye.Dot(up);
	m.m[14] = -a * eye.Dot(forward) + b;
	m.m[15] = -eye.Dot(forward);
	return m;
}

TEST_F(zoxLevelBuilderGL, FromTheMiddleOfARoomEveryFaceShowsItsOwnPicture) {
	levelbuild::LevelHarness harness(true);
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(levelbuild::BuildRoomFixture("sixwalls", harness.Folder(), diagnostics), 0) << diagnostics.Text();
	zoxMorvaneLevel level;
	ASSERT_TRUE(level.LoadMXV(zoxStr("levels/sixwalls/sixwalls.mxv"), zoxStr("sixwalls")));

	// The fixture's pictures: one colour each (and its half on the checker's dark squares).
	const struct {
		const char* face;
		zoxVec3 forward, up;
		int r, g, b;
	} views[] = {
		{"west", {-1, 0, 0}, {0, 0, 1}, 220, 40, 40},
		{"east", {1, 0, 0}, {0, 0, 1}, 40, 60, 230},
		{"south", {0, -1, 0}, {0, 0, 1}, 230, 220, 40},
		{"north", {0, 1, 0}, {0, 0, 1}, 200, 40, 220},
		{"floor", {0, 0, -1}, {0, 1, 0}, 60, 200, 60},
		{"ceiling", {0, 0, 1}, {0, 1, 0}, 230, 230, 230},
	};
	zoxRHI::cState->SetCull(true);
	zoxRHI::cState->SetCullType(RCT_BACK);
	const zoxVec3 middle(512, 512, 512);
	for (int i = 0; i < 6; ++i) {
		zoxRHI::cState->SetViewport((i % 3) * TILE, (1 - i / 3) * TILE, TILE, TILE);
		zoxMorvaneScene::DrawLevel(level, LookFrom(middle, views[i].forward, views[i].up));
	}
	zoxRHI::cState->SetViewport(0, 0, WIDTH, HEIGHT);
	zoxRHI::cState->SetCull(false);
	SaveOpaqueShot("levelbuild-sixwalls");

	for (int i = 0; i < 6; ++i) {
		// The picture itself, not one stretched texel: light and dark squares
		// along the middle row (the walls' colour of 160 darkens both alike).
		std::vector<float> row;
		for (int x = (i % 3) * TILE + 4; x < (i % 3 + 1) * TILE - 4; ++x) {
			const rgba_t pixel = ReadPixelTopDown(x, (i / 3) * TILE + TILE / 2 + 3, HEIGHT);
			row.push_back(static_cast<float>(std::max({pixel[0], pixel[1], pixel[2]})));
		}
		const float brightest = *std::max_element(row.begin(), row.end());
		const auto light = std::count_if(row.begin(), row.end(), [&](float p) { return p > 0.8f * brightest; });
		const auto dark = std::count_if(row.begin(), row.end(), [&](float p) { return p < 0.6f * brightest; });
		EXPECT_GT(light, 10) << views[i].face;
		EXPECT_GT(dark, 10) << views[i].face;
		// Probes around the tile's middle, each compared by hue: brightness divided out.
		for (const auto& [dx, dy] : {std::pair{0, 0}, {-20, -20}, {20, 20}, {-30, 25}}) {
			const int x = (i % 3) * TILE + TILE / 2 + dx, y = (i / 3) * TILE + TILE / 2 + dy;
			const rgba_t pixel = ReadPixelTopDown(x, y, HEIGHT);
			const float peak = static_cast<float>(std::max({pixel[0], pixel[1], pixel[2]}));
			ASSERT_GT(peak, 40.0f) << views[i].face << " at " << x << "," << y << " is dark: culled or not drawn";
			const float wantedPeak = static_cast<float>(std::max({views[i].r, views[i].g, views[i].b}));
			const float got[3] = {pixel[0] / peak, pixel[1] / peak, pixel[2] / peak};
			const float wanted[3] = {views[i].r / wantedPeak, views[i].g / wantedPeak, views[i].b / wantedPeak};
			for (int c = 0; c < 3; ++c) {
				EXPECT_NEAR(got[c], wanted[c], 0.12f) << views[i].face << " at " << x << "," << y << ": "
													  << PixelText(pixel);
			}
		}
	}
}

}
