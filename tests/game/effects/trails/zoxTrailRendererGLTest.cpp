// A particle's ribbon drawn on a real device: a particle flown across the
// view leaves a trail that DrawTrails puts into the vertex batch, one draw
// of six indices per template pair and edge pair, and the ribbon lights the
// pixels along its path and nothing above it; a ribbon laid from the eye
// fades where it passes the eye. Skipped without a display; with
// ZOX_TEST_SHOTS set the pictures are kept as "trail-ribbon.png" and
// "trail-from-the-eye.png".
#include "support/FileEnvironment.h"
#include "game/effects/trails/zoxTrail.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/effects/trails/zoxTrailRenderer.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "rhi/zoxRHIState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

::testing::Environment* const s_environment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<WIDTH, HEIGHT>));

class zoxTrailRendererGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }

	static void WriteFile(const std::string& name, const std::string& text) {
		const std::filesystem::path path = RendererGLEnvironment::base / name;
		std::filesystem::create_directories(path.parent_path());
		std::ofstream(path, std::ios::binary) << text;
	}
};

int Brightness(const rgba_t& p) {
	return p[0] + p[1] + p[2];
}

TEST_F(zoxTrailRendererGL, AParticleFlownAcrossTheViewLeavesARibbonAlongItsPath) {
	// A vertical ribbon, orange where fresh, fading to a dark red.
	WriteFile("trails/ribbon.trl",
		"trail { totalTime = 200 timeToFadeOut = 10 edgeTime = 40 startScale = 60 endScale = 20\n"
		"whiteColor = { 1 1 1 } blackColor = { 0 0 0 }\n"
		"edges [ 2 ] = { { point1 = { 0 0 -1 } color1 = { 1 0.6 0.1 1 } point2 = { 0 0 -1 } color2 = { 0.6 0 0 0.2 } }\n"
		"{ point1 = { 0 0 1 } color1 = { 1 0.6 0.1 1 } point2 = { 0 0 1 } color2 = { 0.6 0 0 0.2 } } } }\n");
	WriteFile("particles/ribbon.prt", "fx [ 1 ] = { typeID = 450\n{ probability = 100 instances = 1 frames = 1000 "
									  "scale = { 6 6 6 } direction = { 1 0 0 } trail_1 = \"trails/ribbon.trl\" }\n}\n");
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	particles.Reset();
	zoxParticle* particle = particles.SpawnParticle(zoxStr("particles/ribbon.prt"), nullptr, zoxVec3(),
		zoxVec3(-120, 0, 0), zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	ASSERT_NE(particle, nullptr);
	particle->m_direction = zoxVec3(1, 0, 0);
	for (int tick = 0; tick < 24; ++tick) {
		particle->m_vOrigin += zoxVec3(10, 0, 0);
		zoxGame::cTrailManager->UpdateTrails();
	}
	particle->m_originInterp.Reset();
	zoxTrail* trail = particle->m_trails.NextNode()->Owner();
	const uint32_t edges = trail->EdgeCount();
	ASSERT_GT(edges, 20u);
	// As the frame shows them: the edges' live ages.
	for (zoxTrailEdge* edge = trail->Oldest(); edge != nullptr; edge = trail->NextNewer(edge)) {
		edge->m_ageInterpolant.Interpolate(1.0f);
	}
	const zoxVec3 head = trail->Newest()->m_vOrigin;
	const zoxVec3 tail = trail->Oldest()->m_vOrigin;

	zoxRenderView view;
	view.SetWidthHeight(WIDTH, HEIGHT);
	view.SetFOV(90.0f);
	view.m_vOrigin = zoxVec3(0, -180, 0);
	view.SetupMatrices();
	view.MakeClipPlanes();
	view.CommitToUniformBuffer();
	zoxRHI::cState->SetDepth(false);
	zoxTrailRenderer::trailLists_t lists;
	*lists.GetNewItem() = &particle->m_trails;
	zoxTrailRenderer::commandList_t commands;
	zoxTrailRenderer::DrawTrails(view, lists, commands);
	SaveOpaqueShot("trail-ribbon");

	EXPECT_EQ(zoxRender::cVertexBatch->LastDrawnRange().indexCount, 6 * (edges - 1))
		<< "one quad of two triangles per pair of edges";
	const rgba_t onPath = ReadPixelTopDown(WIDTH / 2, HEIGHT / 2, HEIGHT);
	const rgba_t above = ReadPixelTopDown(WIDTH / 2, HEIGHT / 8, HEIGHT);
	EXPECT_GT(Brightness(onPath), 150) << PixelText(onPath);
	EXPECT_GT(onPath[0], onPath[2]) << "the fresh part is orange: " << PixelText(onPath);
	EXPECT_LT(Brightness(above), 10) << PixelText(above);
	// Older edges have faded towards the dark, thin end.
	const int headX = static_cast<int>(view.ProjectPoint(head - zoxVec3(8, 0, 0)).x);
	const int tailX = static_cast<int>(view.ProjectPoint(tail + zoxVec3(8, 0, 0)).x);
	const rgba_t nearHead = ReadPixelTopDown(headX, HEIGHT / 2, HEIGHT);
	const rgba_t nearTail = ReadPixelTopDown(tailX, HEIGHT / 2, HEIGHT);
	EXPECT_GT(Brightness(nearHead), Brightness(nearTail) + 60)
		<< "head " << headX << ": " << PixelText(nearHead) << ", tail " << tailX << ": " << PixelText(nearTail);

	particles.KillAll();
	for (int i = 0; i < 3; ++i) {
		zoxGame::cLocal->UpdateGameObjects();
	}
	zoxGame::cTrailManager->Shutdown();
	particles.Reset();
}

TEST_F(zoxTrailRendererGL, ARibbonLaidFromTheEyeFadesWhereItPassesTheEyeAndShowsAhead) {
	// A shot from a gun at the eye: the particle starts at the eye and flies
	// straight ahead, leaving a slanted ribbon (one strip from the right to
	// the top of each ring). Its rings nearest the eye would cover most of
	// the view; they fade, and the ribbon shows where it is ahead.
	WriteFile("trails/slant.trl",
		"trail { totalTime = 200 timeToFadeOut = 10 edgeTime = 40 startScale = 60 endScale = 60\n"
		"whiteColor = { 1 1 1 } blackColor = { 1 1 1 }\n"
		"edges [ 2 ] = { { point1 = { 1 0 0 } color1 = { 1 1 1 1 } point2 = { 1 0 0 } color2 = { 1 1 1 1 } }\n"
		"{ point1 = { 0 0 1 } color1 = { 1 1 1 1 } point2 = { 0 0 1 } color2 = { 1 1 1 1 } } } }\n");
	WriteFile("particles/slant.prt", "fx [ 1 ] = { typeID = 451\n{ probability = 100 instances = 1 frames = 1000 "
									 "scale = { 6 6 6 } direction = { 0 1 0 } trail_1 = \"trails/slant.trl\" }\n}\n");
	const zoxVec3 eye(0, -180, 0);
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	particles.Reset();
	zoxParticle* particle = particles.SpawnParticle(zoxStr("particles/slant.prt"), nullptr, zoxVec3(), eye,
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_BY_DEFINITION);
	ASSERT_NE(particle, nullptr);
	particle->m_direction = zoxVec3(0, 1, 0);
	for (int tick = 0; tick < 24; ++tick) {
		particle->m_vOrigin += zoxVec3(0, 10, 0);
		zoxGame::cTrailManager->UpdateTrails();
	}
	particle->m_originInterp.Reset();
	zoxTrail* trail = particle->m_trails.NextNode()->Owner();
	for (zoxTrailEdge* edge = trail->Oldest(); edge != nullptr; edge = trail->NextNewer(edge)) {
		edge->m_ageInterpolant.Interpolate(1.0f);
	}
	ASSERT_LT((trail->Oldest()->m_vOrigin - eye).Unit(), 11.0f) << "the ribbon starts at the eye";

	zoxRenderView view;
	view.SetWidthHeight(WIDTH, HEIGHT);
	view.SetFOV(90.0f);
	view.m_vOrigin = eye;
	view.SetupMatrices();
	view.MakeClipPlanes();
	view.CommitToUniformBuffer();
	zoxRHI::cState->SetDepth(false);
	zoxTrailRenderer::trailLists_t lists;
	*lists.GetNewItem() = &particle->m_trails;
	zoxTrailRenderer::commandList_t commands;
	zoxTrailRenderer::DrawTrails(view, lists, commands);
	SaveOpaqueShot("trail-from-the-eye");

	// Lit pixels a quarter of the view or more away from its middle, and
	// the brightest pixel near the middle, where the ribbon ahead is seen.
	size_t litAway = 0;
	size_t away = 0;
	int brightestNear = 0;
	for (int y = 0; y < HEIGHT; y += 2) {
		for (int x = 0; x < WIDTH; x += 2) {
			const int brightness = Brightness(ReadPixelTopDown(x, y, HEIGHT));
			if (std::abs(x - WIDTH / 2) >= WIDTH / 4 || std::abs(y - HEIGHT / 2) >= HEIGHT / 4) {
				++away;
				litAway += brightness > 30 ? 1 : 0;
			} else {
				brightestNear = std::max(brightestNear, brightness);
			}
		}
	}
	EXPECT_LE(litAway, away / 100) << "of " << away << " pixels away from the middle";
	EXPECT_GT(brightestNear, 300) << "the ribbon ahead shows";

	particles.KillAll();
	for (int i = 0; i < 3; ++i) {
		zoxGame::cLocal->UpdateGameObjects();
	}
	zoxGame::cTrailManager->Shutdown();
	particles.Reset();
}

}
