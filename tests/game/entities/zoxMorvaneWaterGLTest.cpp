// The pool fixture's water drawn on a real device through the scene's water
// pass, seen from the room's south end: calm, rippled by splashes that the
// springs have spread for a while, and rippled with the wireframe on. The
// water must change the picture where it lies, the ripples must change the
// calm surface, and the wireframe must add its lines. Skipped without a
// display; with ZOX_TEST_SHOTS set the pictures are kept as "water-calm.png",
// "water-rippled.png" and "water-rippled-wireframe.png".
#include "support/FileEnvironment.h"
#include "core/zoxCvar.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvaneWater.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "support/FakeNetwork.h"
#include "support/ScopedGameLevel.h"
#include "zoxLevelHarness.h"
#include "zoxWATWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int WATER_GL_WIDTH = 320;
constexpr int WATER_GL_HEIGHT = 240;

::testing::Environment* const s_waterGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<WATER_GL_WIDTH, WATER_GL_HEIGHT>));

class zoxMorvaneWaterGL : public RendererGLDrawingTest {};

using picture_t = std::vector<rgba_t>;

picture_t Grab() {
	picture_t pixels(static_cast<size_t>(WATER_GL_WIDTH) * WATER_GL_HEIGHT);
	zoxGL::gl.ReadPixels(0, 0, WATER_GL_WIDTH, WATER_GL_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	return pixels;
}

// Pixels whose colour differs by more than limit in some channel.
int Differing(const picture_t& a, const picture_t& b, int limit) {
	int count = 0;
	for (size_t i = 0; i < a.size(); ++i) {
		for (int c = 0; c < 3; ++c) {
			if (std::abs(static_cast<int>(a[i][c]) - static_cast<int>(b[i][c])) > limit) {
				++count;
				break;
			}
		}
	}
	return count;
}

// From above the south wall's middle, looking down at the pool's middle.
zoxRenderView PoolView() {
	zoxRenderView view;
	view.SetWidthHeight(WATER_GL_WIDTH, WATER_GL_HEIGHT);
	view.SetFOV(70.0f);
	view.m_vOrigin = zoxVec3(512.0f, 60.0f, 470.0f);
	// Pitched down about x from looking along y.
	const float half = 0.5f * 0.6f;
	view.m_qRotation = zoxQuat(std::sin(half), 0.0f, 0.0f, std::cos(half));
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view;
}

TEST_F(zoxMorvaneWaterGL, TheSceneDrawsThePoolCalmRippledAndAsWireframe) {
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness(true);
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(levelbuild::BuildWaterFixture(harness.Folder(), diagnostics), 0) << diagnostics.Text();
	zoxMorvaneLevel level;
	ScopedGameLevel installed(level);
	ASSERT_TRUE(level.LoadLevel(zoxStr("levels/pool/pool")));
	ASSERT_EQ(level.m_pWaterObjectActors.Length(), 1u);
	zoxMorvaneWater* pool = level.m_pWaterObjectActors[0];
	ASSERT_TRUE(pool->m_pVertexBuffer->m_pBuffer.IsValid()) << "made on the main thread";
	ASSERT_TRUE(pool->m_pIndexBuffer->m_pBuffer.IsValid());

	// Player 0's bike in the room, so that the pool is seen and simulated.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_dwGroup = 0;
	zoxPlayer* player = game.GetPlayer(0);
	player->m_pActor = bike.Get();
	const int32_t savedState = player->m_state;
	player->m_state = zoxPlayer::STATE_ACTIVE;
	game.SetClientPlayer(0, 0);
	game.SetLocalPlayerActive(0, true);

	zoxRenderView view = PoolView();
	zoxRHIState* state = zoxRHI::cState;
	const auto draw = [&](bool water, bool wireframe) {
		state->SetClearColor(0, 0, 0, 1);
		state->ClearBuffer(zoxRHIState::BUFFER_COLOR | zoxRHIState::BUFFER_DEPTH);
		view.CommitToUniformBuffer();
		state->SetDepth(true);
		zoxMorvaneScene::DrawLevel(level, view.m_current.modelView * view.m_current.projection);
		state->SetDepth(false);
		if (water) {
			r_water_showwireframe.Force(wireframe ? "1" : "0");
			zoxMorvaneScene::subView_s subView;
			subView.renderView = view;
			for (uint32_t g = 0; g < level.GroupCount(); ++g) {
				subView.visibility.AddVisibleGroup(&level.Group(g), zoxClipScreenRect());
			}
			zoxMorvaneScene::AddWaterDraws(subView, level);
			EXPECT_FALSE(subView.refractionCommands.IsEmpty()) << "the pool is in view";
			zoxMorvaneScene::DrawWater(subView);
			r_water_showwireframe.Force("0");
		}
		return Grab();
	};

	const picture_t floor = draw(false, false);
	const picture_t calm = draw(true, false);
	SaveOpaqueShot("water-calm");
	EXPECT_GT(Differing(floor, calm, 12), WATER_GL_WIDTH * WATER_GL_HEIGHT / 10) << "the water covers a good part of the view";

	// Three splashes, spread by the springs for a while.
	zoxVec3 hit;
	for (const zoxVec3& at : {zoxVec3(512, 512, 200), zoxVec3(400, 620, 200), zoxVec3(640, 420, 200)}) {
		ASSERT_TRUE(pool->Collide(at, zoxVec3(0, 0, -150), hit, 40.0f));
	}
	for (int t = 0; t < 14; ++t) {
		pool->Tick();
	}
	ASSERT_FALSE(pool->m_bSettled);
	// What the frame's blend would show: the heights of the last tick.
	for (waterNode_s& node : pool->m_nodes) {
		if (!node.fixed) {
			node.interpolant.Reset();
		}
	}
	const picture_t rippled = draw(true, false);
	SaveOpaqueShot("water-rippled");
	EXPECT_GT(Differing(calm, rippled, 8), WATER_GL_WIDTH * WATER_GL_HEIGHT / 40) << "the ripples show";

	const picture_t wireframe = draw(true, true);
	SaveOpaqueShot("water-rippled-wireframe");
	EXPECT_GT(Differing(rippled, wireframe, 8), WATER_GL_WIDTH * WATER_GL_HEIGHT / 50) << "the wireframe's lines show";
	for (const std::string& assertion : app().assertions) {
		ADD_FAILURE() << "assertion: [" << assertion << "]";
	}

	player->m_pActor = nullptr;
	player->m_state = savedState;
	bike->Remove();
	bike = nullptr;
	pool->Remove();
	game.RemoveAllGameObjects();
	game.UpdateGameObjects();
}

}
