// The scene's passes on a real device: the "sixwalls" fixture room, built by
// the level tool, drawn from its middle through RenderScene as six
// sub-views of 90 degrees side by side, each showing the picture of the
// face it looks at; with r_showSceneColor the same views show the flat
// vertex colours alone. Skipped without a display; with ZOX_TEST_SHOTS set
// the pictures are kept as "scene-sixwalls.png" and "scene-sixwalls-colour.png".
#include "game/zoxMorvaneScene.h"

#include "core/zoxCvar.h"
#include "game/level/zoxMorvaneLevel.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "zoxLevelHarness.h"
#include "zoxRoomFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Side of one square view in pixels. Six of them fill the window as three columns and two rows,
// 288 by 192.
constexpr int TILE = 96;
constexpr int WIDTH = 3 * TILE;
constexpr int HEIGHT = 2 * TILE;

::testing::Environment* const s_environment =
	::testing::AddGlobalTestEnvironment(new RendererGLEnvironment(&GLTestWindowOfSize<WIDTH, HEIGHT>));

class zoxMorvaneSceneRenderGL : public RendererGLDrawingTest {
protected:
	// A tile that receives no drawing stays black and fails the brightness checks.
	void PrepareDrawing() override { ClearToBlack(); }

	void SetUp() override {
		RendererGLDrawingTest::SetUp();
		// A skip in the base SetUp returns only from that function, so it has to be asked for here
		// before the device is used.
		if (IsSkipped()) {
			return;
		}
		// The command list is shared by the tests of the program and is initialised only by the
		// first that needs it.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		levelbuild::diagnostics_s diagnostics;
		// The tool writes the room into the harness folder, and the load below reads it from
		// there, so the build has to come first.
		ASSERT_EQ(levelbuild::BuildRoomFixture("sixwalls", harness.Folder(), diagnostics), 0) << diagnostics.Text();
		ASSERT_TRUE(level.LoadMXV(zoxStr("levels/sixwalls/sixwalls.mxv"), zoxStr("sixwalls")));
	}
	// Empties both heads again in case a test left early, and switches the setting back, so the
	// textured test does not depend on the order of the tests.
	void TearDown() override {
		g_cSubViews.DestroyHead(0);
		g_cSubViews.DestroyHead(1);
		r_showSceneColor.Force("0");
		RendererGLDrawingTest::TearDown();
	}

	// The six faces from the middle, one sub-view per tile.
	void DrawSixViews() {
		// The index decides the tile: the column is i % 3, the row i / 3. The last two views look
		// along z, where z cannot serve as the up direction, so they use y.
		const struct {
			zoxVec3 forward, up;
		} views[] = {
			{{-1, 0, 0}, {0, 0, 1}},
			{{1, 0, 0}, {0, 0, 1}},
			{{0, -1, 0}, {0, 0, 1}},
			{{0, 1, 0}, {0, 0, 1}},
			{{0, 0, -1}, {0, 1, 0}},
			{{0, 0, 1}, {0, 1, 0}},
		};
		for (int i = 0; i < 6; ++i) {
			zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, 0);
			view->x = (i % 3) * TILE;
			view->y = (i / 3) * TILE;
			view->width = TILE;
			view->height = TILE;
			zoxRenderView& camera = view->renderView;
			// With 90 degrees across a square view, half the view at distance 512 is 512 * tan 45
			// = 512 units wide, so one face of a 1024-unit cube exactly fills its tile.
			camera.m_vOrigin = zoxVec3(512, 512, 512);
			camera.m_qRotation = views[i].forward.ToRotationFromUpVector(views[i].up);
			camera.SetWidthHeight(TILE, TILE);
			camera.SetFOV(90.0f);
			camera.SetupMatrices();
			camera.MakeClipPlanes();
			// Copied after the matrices are set up, so the view shows no movement since a previous
			// frame.
			camera.m_previous = camera.m_current;
			// Adds every section of every group without a visibility test, one batch each, with a
			// clip rectangle that covers the whole tile.
			for (uint32_t g = 0; g < level.GroupCount(); ++g) {
				levelGroup_s& group = level.Group(g);
				for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
					for (uint64_t s = 0; s < group.texGroupList[j].sections.Length(); ++s) {
						const groupSection_s& section = group.texGroupList[j].sections[s];
						zoxMorvaneScene::viewMXLModel_s* batch = view->levelBatches.GetNewItem();
						batch->texture = section.texture;
						batch->levelResource = group.renderResource;
						batch->clipRect.x1 = 0.0f;
						batch->clipRect.y1 = 0.0f;
						batch->clipRect.x2 = TILE;
						batch->clipRect.y2 = TILE;
						batch->group = g;
						batch->indexCount = section.indexCount;
						batch->firstIndex = section.firstIndex;
						batch->sectionFlags = section.flags;
					}
				}
			}
			zoxMorvaneScene::RenderScene(view);
		}
		// The six views are drawn inside the loop, so their records can go now.
		g_cSubViews.DestroyHead(0);
		g_cSubViews.DestroyHead(1);
	}

	// Brightest channel of each pixel along a tile's middle row.
	std::vector<float> MiddleRow(int tile) {
		std::vector<float> row;
		for (int x = (tile % 3) * TILE + 4; x < (tile % 3 + 1) * TILE - 4; ++x) {
			const rgba_t pixel = ReadPixelTopDown(x, (tile / 3) * TILE + TILE / 2 + 3, HEIGHT);
			row.push_back(static_cast<float>(std::max({pixel[0], pixel[1], pixel[2]})));
		}
		return row;
	}

	levelbuild::LevelHarness harness{true};
	zoxMorvaneLevel level;
};

TEST_F(zoxMorvaneSceneRenderGL, FromTheMiddleOfARoomEveryFaceShowsItsTexturedPicture) {
	DrawSixViews();
	SaveOpaqueShot("scene-sixwalls");
	for (int i = 0; i < 6; ++i) {
		const std::vector<float> row = MiddleRow(i);
		// The limits below are relative to the brightest sample, so the level of light does not
		// matter: at 200, light squares lie above 160 and dark ones below 120, and more than 10 of
		// the 88 samples must fall on each side.
		const float brightest = *std::max_element(row.begin(), row.end());
		EXPECT_GT(brightest, 40.0f) << "tile " << i << " is dark: not drawn";
		const auto light = std::count_if(row.begin(), row.end(), [&](float p) { return p > 0.8f * brightest; });
		const auto dark = std::count_if(row.begin(), row.end(), [&](float p) { return p < 0.6f * brightest; });
		EXPECT_GT(light, 10) << "tile " << i << ": the checker's light squares";
		EXPECT_GT(dark, 10) << "tile " << i << ": the checker's dark squares";
	}
}

TEST_F(zoxMorvaneSceneRenderGL, ShowSceneColorDrawsTheVertexColoursWithoutTextures) {
	// Set before drawing, since the views are rendered within DrawSixViews.
	r_showSceneColor.Force("1");
	DrawSixViews();
	SaveOpaqueShot("scene-sixwalls-colour");
	for (int i = 0; i < 6; ++i) {
		const std::vector<float> row = MiddleRow(i);
		const float brightest = *std::max_element(row.begin(), row.end());
		const float darkest = *std::min_element(row.begin(), row.end());
		EXPECT_GT(darkest, 40.0f) << "tile " << i << " is dark: not drawn";
		// A spread below a tenth, 20 at a brightness of 200, leaves room for rounding but not for
		// the checker.
		EXPECT_LT(brightest - darkest, 0.1f * brightest) << "tile " << i << ": no checker, one flat colour";
	}
}

}
