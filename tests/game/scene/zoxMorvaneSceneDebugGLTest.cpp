// The portal view over the three-room chain on a real device: every portal
// of the first room as a translucent yellow polygon outlined in yellow, in
// a blue box, with its green normal arrow, over the level drawn plainly,
// seen from the middle room.
// Skipped without a display; with ZOX_TEST_SHOTS set the picture is kept as
// "portals-chain.png".
#include "support/FileEnvironment.h"
#include "game/scene/zoxMorvaneSceneDebug.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/ScopedSetting.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int SCENE_DEBUG_GL_WIDTH = 256;
constexpr int SCENE_DEBUG_GL_HEIGHT = 192;

::testing::Environment* const s_sceneDebugGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<SCENE_DEBUG_GL_WIDTH, SCENE_DEBUG_GL_HEIGHT>));

class zoxMorvaneSceneDebugGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
};

TEST_F(zoxMorvaneSceneDebugGL, ThePortalsOfTheFirstRoomShowAsYellowPolygonsInBlueBoxes) {
	levelbuild::LevelHarness harness(true);
	zoxMorvaneLevel* level = new zoxMorvaneLevel();
	ASSERT_EQ(CollisionLevels::LoadRooms(*level, harness, "chain"), "");
	ASSERT_GT(level->Group(0).portals.Length(), 0u);
	uint32_t points = 0;
	for (uint64_t p = 0; p < level->Group(0).portals[0].polys.Length(); ++p) {
		points += (level->Group(0).portals[0].polys[p].flags & 1) ? 4 : 3;
	}
	const uint32_t polygons = static_cast<uint32_t>(level->Group(0).portals[0].polys.Length());

	// The views that need a level in play see one, with no player in it.
	ScopedFakeNetwork network;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedSetting players("g_desiredlocalplayers", "0");
	game.InitLocalPlayers();
	zoxMorvaneGame::GetLevel().Reset(level);
	game.SetPendingGameState(GAMESTATE_PLAYLOOP);
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);

	zoxRenderView view;
	// From the middle room, looking back at the first room's opening: the
	// polygons are wound to face away from the room that owns them.
	view.m_vOrigin = zoxVec3(1900.0f, 640.0f, 220.0f);
	view.m_qRotation = zoxVec3(-1.0f, -0.15f, -0.05f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
	view.SetWidthHeight(static_cast<float>(SCENE_DEBUG_GL_WIDTH), static_cast<float>(SCENE_DEBUG_GL_HEIGHT));
	view.SetFOV(90.0f);
	view.SetupMatrices();
	view.MakeClipPlanes();

	zoxMorvaneScene::commandList_t overlay;
	{
		ScopedSetting portals(g_cvarShowPortals, "1");
		zoxMorvaneSceneDebug::DrawDebugPortals(overlay, 0);
	}
	std::vector<zoxRenderCommandBase*> steps;
	overlay.ForEach([&](zoxRenderCommandBase* command) { steps.push_back(command); });
	ASSERT_FALSE(steps.empty());

	zoxMorvaneScene::DrawLevel(*level, view.m_current.modelView * view.m_current.projection);
	zoxRHI::cState->SetViewport(0, 0, SCENE_DEBUG_GL_WIDTH, SCENE_DEBUG_GL_HEIGHT);
	view.CommitToUniformBuffer();
	zoxRHI::cState->SetDepth(true);
	for (zoxRenderCommandBase* command : steps) {
		zoxRender::cCommands->ExecuteAndDiscardSingleCommand(command);
	}
	// The last portal's fan, drawn twice (fill, then lines).
	const zoxBatchedVertices::drawRange_s drawn = zoxRender::cVertexBatch->LastDrawnRange();
	ResetRendererGLState();
	SaveOpaqueShot("portals-chain");

	const uint32_t lastPortal = static_cast<uint32_t>(level->Group(0).portals.Length()) - 1;
	uint32_t lastTriangles = 0;
	for (uint64_t p = 0; p < level->Group(0).portals[lastPortal].polys.Length(); ++p) {
		lastTriangles += (level->Group(0).portals[lastPortal].polys[p].flags & 1) ? 2 : 1;
	}
	EXPECT_EQ(drawn.indexCount, lastTriangles * 3) << "one triangle per three-corner polygon, two per four";
	EXPECT_GE(points, polygons * 3u);

	std::vector<unsigned char> pixels(static_cast<size_t>(SCENE_DEBUG_GL_WIDTH) * SCENE_DEBUG_GL_HEIGHT * 4);
	zoxGL::gl.ReadPixels(0, 0, SCENE_DEBUG_GL_WIDTH, SCENE_DEBUG_GL_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	int yellow = 0;
	for (size_t i = 0; i < pixels.size(); i += 4) {
		const unsigned char* p = &pixels[i];
		yellow += p[0] > 150 && p[1] > 150 && p[2] < 100 ? 1 : 0;
	}
	EXPECT_GT(yellow, 50) << "the opening's polygons and their outline";

	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
}

}
