// A lens flare drawn on a real device: a flaring particle off to the upper
// left puts its row of elements on the line through the screen centre, each
// element in its own colour, and nothing off that line. Skipped without a
// display; with ZOX_TEST_SHOTS set the picture is kept as "lensflare-row.png".
#include "support/FileEnvironment.h"
#include "game/effects/zoxMorvaneLensFlare.h"

#include "game/level/zoxMorvaneLevelGroup.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "renderer/zoxSpriteManager.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHIState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int LENS_FLARE_GL_WIDTH = 320;
constexpr int LENS_FLARE_GL_HEIGHT = 240;

::testing::Environment* const s_lensFlareGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<LENS_FLARE_GL_WIDTH, LENS_FLARE_GL_HEIGHT>));

class zoxMorvaneLensFlareGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
};

TEST_F(zoxMorvaneLensFlareGL, AFlaresElementsLieOnTheLineThroughTheScreenCentre) {
	// One white, round frame.
	std::vector<rgba_t> texels;
	for (int y = 0; y < 16; ++y) {
		for (int x = 0; x < 16; ++x) {
			const float r = std::hypot(x - 7.5f, y - 7.5f) / 8.0f;
			texels.push_back(rgba_t{255, 255, 255, static_cast<unsigned char>(r < 1.0f ? 255 : 0)});
		}
	}
	WriteTGA("gfx/flare.tga", 16, 16, texels);
	sprite_s sprite;
	sprite.texture = zoxRender::cTextureManager->LoadTextureFromFile(zoxStr("gfx/flare.tga"), RTCM_CLAMP_TO_EDGE,
		RTFM_LINEAR);
	spriteInfo_t frame{};
	frame.width = frame.height = 16;
	frame.uRight = 1.0f;
	frame.vBottom = 1.0f;
	sprite.sprites.Add(frame);

	zoxMorvaneLensFlare flare;
	flare.sprite = &sprite;
	const zoxColor colours[] = {{255, 200, 120, 255}, {255, 60, 60, 255}, {60, 255, 60, 255}, {60, 120, 255, 255}};
	for (const zoxColor& colour : colours) {
		lensFlareElement_s element;
		element.scale = 5.0f;
		element.color = colour;
		flare.elements.Add(element);
	}
	particleFx_s entry;
	entry.bLensFlares = true;
	entry.lensflare = &flare;
	zoxParticle* particle = static_cast<zoxParticle*>(zoxParticle::Create());
	particle->m_pInfo = &entry;
	particle->m_vOrigin = zoxVec3(-150, 400, 90);

	levelGroup_s group;
	zoxMorvaneScene::subView_s view;
	view.renderView.SetWidthHeight(LENS_FLARE_GL_WIDTH, LENS_FLARE_GL_HEIGHT);
	view.renderView.SetFOV(90.0f);
	view.renderView.SetupMatrices();
	view.renderView.MakeClipPlanes();
	view.visibility.AddVisibleGroup(&group, zoxClipScreenRect());
	lensFlareLayout_s layout;
	ASSERT_TRUE(LayoutLensFlare(view.renderView, particle->m_vOrigin, layout));

	zoxMorvaneScene::AddLensFlare(&view, particle);
	SaveOpaqueShot("lensflare-row");

	for (int i = 0; i < 4; ++i) {
		const int x = static_cast<int>(layout.origin.x + layout.step.x * i);
		const int y = static_cast<int>(layout.origin.y + layout.step.y * i);
		const rgba_t pixel = ReadPixelTopDown(x, y, LENS_FLARE_GL_HEIGHT);
		SCOPED_TRACE(i);
		EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 60) << PixelText(pixel) << " at " << x << ", " << y;
		// The brightest channel is the element's own.
		const zoxColor& c = colours[i];
		const int strongest = c.r >= c.g && c.r >= c.b ? 0 : (c.g >= c.b ? 1 : 2);
		EXPECT_GE(pixel[strongest], std::max({pixel[0], pixel[1], pixel[2]})) << PixelText(pixel);
	}
	// Off the row: the lower left corner.
	const rgba_t off = ReadPixelTopDown(20, LENS_FLARE_GL_HEIGHT - 20, LENS_FLARE_GL_HEIGHT);
	EXPECT_EQ(off[0] + off[1] + off[2], 0) << PixelText(off);
	view.Destroy();
	particle->Remove();
	zoxGame::cLocal->UpdateGameObjects();
	zoxGame::cLocal->UpdateGameObjects();
}

}
