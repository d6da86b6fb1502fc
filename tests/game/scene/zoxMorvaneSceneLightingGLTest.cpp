// The scene's lighting and blood decals on a real device. A light in the
// first room of the two-box fixture raises the wall it faces above its baked
// colour, and the wall gets its colour back once the light has gone. A blood
// decal over a grey floor darkens the floor inside its box only, with and
// without its stencil pass. A lit model's buffer takes its sums, and its
// baked colours once no light reaches it. Skipped without a display; with ZOX_TEST_SHOTS
// set the pictures are kept as "lighting-wall-baked.png",
// "lighting-wall-lit.png" and "decal-floor.png".
#include "support/FileEnvironment.h"
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/scene/zoxMorvaneSceneLighting.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIShaderManager.h"
#include "support/CollisionLevels.h"
#include "support/SceneSubViews.h"
#include "support/ScopedGameLevel.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int SCENE_LIGHTING_GL_WIDTH = 160;
constexpr int SCENE_LIGHTING_GL_HEIGHT = 120;

::testing::Environment* const s_sceneLightingGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<SCENE_LIGHTING_GL_WIDTH, SCENE_LIGHTING_GL_HEIGHT>));

class zoxMorvaneSceneLightingGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
};

int Brightness(const rgba_t& p) {
	return p[0] + p[1] + p[2];
}

TEST_F(zoxMorvaneSceneLightingGL, ALightRaisesTheWallItFacesAboveItsBakedColourUntilItGoes) {
	levelbuild::LevelHarness harness(true);
	zoxMorvaneLevel level;
	const std::string error = CollisionLevels::LoadRooms(level, harness, "twoboxes");
	ASSERT_TRUE(error.empty()) << error;
	ScopedGameLevel installed(level);
	zoxMorvaneLevelRenderResource& room = *level.Group(0).renderResource;
	ASSERT_TRUE(room.vertexBuffer.IsValid()) << "buffers made on the main thread";

	// Near the first room's east side, facing its west wall (x = 0).
	zoxRenderView view;
	view.SetWidthHeight(SCENE_LIGHTING_GL_WIDTH, SCENE_LIGHTING_GL_HEIGHT);
	view.SetFOV(60.0f);
	view.m_vOrigin = zoxVec3(900.0f, 512.0f, 256.0f);
	const float s = std::sqrt(0.5f);
	view.m_qRotation = zoxQuat(0.0f, 0.0f, -s, s);
	view.SetupMatrices();
	view.MakeClipPlanes();
	zoxRHIState* state = zoxRHI::cState;
	const auto draw = [&](const char* shot) {
		state->SetClearColor(0, 0, 0, 1);
		state->SetDepthMask(1);
		state->ClearBuffer(zoxRHIState::BUFFER_COLOR | zoxRHIState::BUFFER_DEPTH);
		view.CommitToUniformBuffer();
		state->SetDepth(true);
		zoxMorvaneScene::DrawLevel(level, view.m_current.modelView * view.m_current.projection);
		state->SetDepth(false);
		SaveOpaqueShot(shot);
		return ReadPixelTopDown(SCENE_LIGHTING_GL_WIDTH / 2, SCENE_LIGHTING_GL_HEIGHT / 2, SCENE_LIGHTING_GL_HEIGHT);
	};
	const rgba_t baked = draw("lighting-wall-baked");
	ASSERT_GT(Brightness(baked), 0) << "the wall is in view";

	drawLight_s* light = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
	ASSERT_NE(light, nullptr);
	const zoxVec3 at(120.0f, 512.0f, 256.0f);
	light->position = at;
	light->size = zoxVec3(600.0f, 600.0f, 600.0f);
	light->radius = 600.0f;
	light->color = zoxColor(255, 255, 255, 255);
	light->falloff = 0.25f;
	light->bound = zoxBound(at - light->size, at + light->size);
	light->group = 0;
	light->visible = 1;
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxMorvaneScene::LightGroup(0);
	EXPECT_TRUE(room.QueueUpload()) << "the lit colours go to the device";
	const rgba_t lit = draw("lighting-wall-lit");
	EXPECT_GT(Brightness(lit), Brightness(baked) + 30) << PixelText(baked) << " -> " << PixelText(lit);

	// Gone to the far room: the wall's baked colours come back.
	light->position = zoxVec3(5000.0f, 512.0f, 256.0f);
	light->bound = zoxBound(light->position - light->size, light->position + light->size);
	zoxMorvaneScene::ConstructVisibleLightMatrices();
	zoxMorvaneScene::LightGroup(0);
	EXPECT_TRUE(room.QueueUpload());
	const rgba_t restored = draw("lighting-wall-restored");
	EXPECT_EQ(PixelText(restored), PixelText(baked));

	zoxMorvaneLightObjPool::Instance().Release(light);
}

// The colours of a model group's device vertices.
std::vector<zoxColor> DeviceColours(mxGroup_s& group) {
	std::vector<zoxColor> colours;
	auto* mapped = static_cast<const mxVtx_s*>(group.vertexBuffer->Map(RBAT_READ_ONLY, false, 0, 0));
	if (mapped) {
		for (uint32_t i = 0; i < group.vertices.Length(); ++i) {
			colours.push_back(mapped[i].color);
		}
		group.vertexBuffer->UnMap();
	}
	return colours;
}

TEST_F(zoxMorvaneSceneLightingGL, ALitModelsBufferTakesItsSumsAndItsBakedColoursOnceNoLightReachesIt) {
	levelbuild::LevelHarness harness(true);
	levelbuild::mxModel panel;
	panel.textures = {"white.png"};
	levelbuild::mxList list;
	levelbuild::mxSection section;
	levelbuild::AddPanel(list, section, 0.0f, 0.0f, 0.0f, 64.0f, {128, 128, 128, 255});
	list.sections.push_back(section);
	panel.groups.push_back({{list}});
	ASSERT_TRUE(harness.WriteFile("models/panel.mx", levelbuild::WriteMX(panel)));
	zoxMorvaneMXRenderResourcePtr model(new zoxMorvaneMXRenderResource("models/panel.mx"));
	model->GameThreadInit();
	ASSERT_TRUE(model->m_bLoaded);
	model->m_renderFlags |= zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING;
	mxGroup_s& group = model->m_groups[0];
	ASSERT_GT(group.vertices.Length(), 0u);
	zoxVec3 centre(0.0f, 0.0f, 0.0f);
	for (const mxVtx_s& v : group.vertices) {
		centre += zoxVec3(v.x, v.y, v.z) * (1.0f / static_cast<float>(group.vertices.Length()));
	}

	// A dim red light over the panel's middle reaches every vertex at full strength.
	drawLight_s* light = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
	ASSERT_NE(light, nullptr);
	light->position = centre;
	light->size = zoxVec3(500.0f, 500.0f, 500.0f);
	light->radius = 500.0f;
	light->color = zoxColor(60, 0, 0, 255);
	light->falloff = 0.25f;
	light->bound = zoxBound(centre - light->size, centre + light->size);
	light->visible = 1;
	zoxMorvaneScene::ConstructVisibleLightMatrices();

	const auto frame = [&] {
		RemoveSceneSubViews();
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
		view->models.Empty();
		zoxMorvaneScene::viewMXModel_s* record = view->models.GetNewItem();
		record->model = model;
		// Half the cell's light in every channel.
		zoxMorvaneSceneAccess::Ambient(*record)[0] = zoxMorvaneSceneAccess::Ambient(*record)[1] = zoxMorvaneSceneAccess::Ambient(*record)[2] = 0.5f;
		// The gathering lowers the flag as it adds a record of the model.
		model->m_renderFlags &= ~MX_LIT_THIS_FRAME;
		zoxMorvaneScene::ComputeModelLighting();
		zoxMorvaneScene::ClearModels(view->models);
		RemoveSceneSubViews();
	};
	frame();
	std::vector<zoxColor> lit = DeviceColours(group);
	ASSERT_EQ(lit.size(), group.vertices.Length()) << "the buffer maps";
	// 128 x 127/255 = 63 from the cell, 60 red from the light.
	for (const zoxColor& c : lit) {
		EXPECT_NEAR(c.r, 123, 2);
		EXPECT_NEAR(c.g, 63, 1);
		EXPECT_NEAR(c.b, 63, 1);
		EXPECT_EQ(c.a, 255);
	}

	light->position = centre + zoxVec3(5000.0f, 0.0f, 0.0f);
	light->bound = zoxBound(light->position - light->size, light->position + light->size);
	frame();
	const std::vector<zoxColor> restored = DeviceColours(group);
	ASSERT_EQ(restored.size(), group.vertices.Length());
	for (const zoxColor& c : restored) {
		EXPECT_EQ(c, zoxColor(128, 128, 128, 255)) << "baked again";
	}
	zoxMorvaneLightObjPool::Instance().Release(light);
}

// The scene the decal is drawn into: a grey floor at z = 0 seen straight
// down from 200 units up, its colour and depth in the sub-view's target and
// each pixel's window depth in the float texture that the scene passes keep
// as the target's colour attachment 1.
struct decalScene_s {
	zoxRefCountPtr<zoxRHIRenderTarget> target;
	zoxRefCountPtr<zoxRHITexture> depth;
};
decalScene_s s_scene;

// The window depth (0 near, 1 far) of a point this far along the view, as
// the view's perspective projection puts it.
float WindowDepth(const zoxRenderView& view, float distance) {
	const float n = view.m_fZNear;
	const float f = view.m_fZFar;
	const float ndc = (f + n) / (f - n) - 2.0f * f * n / ((f - n) * distance);
	return ndc * 0.5f + 0.5f;
}

TEST_F(zoxMorvaneSceneLightingGL, ADecalDarkensTheFloorInsideItsBoxOnly) {
	constexpr float HEIGHT_ABOVE = 200.0f;
	levelbuild::LevelHarness harness(true);
	// Plain red pictures in place of the blood, so every decal looks alike.
	for (int t = 0; t < zoxMorvaneBloodDecals::TEXTURE_COUNT; ++t) {
		zoxTextureRenderResource* texture = zoxMorvaneBloodDecals::Texture(t);
		const std::string name = texture->GetFileName().c_str();
		ASSERT_TRUE(harness.WriteTexture(name, 16, 16, 200, 30, 30));
		zoxLoadTextureFile(*texture, texture->GetFileName(), RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR);
		ASSERT_NE(texture->GetRHITexture(), nullptr) << name;
	}

	zoxRHIState* state = zoxRHI::cState;
	s_scene.target = state->AllocateRenderTarget(SCENE_LIGHTING_GL_WIDTH, SCENE_LIGHTING_GL_HEIGHT,
		zoxRHIRenderTarget::BUFFER_COLOR | zoxRHIRenderTarget::BUFFER_DEPTH | zoxRHIRenderTarget::BUFFER_STENCIL, 1);
	zoxRefCountPtr<zoxRHITexture> colour(
		state->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, SCENE_LIGHTING_GL_WIDTH, SCENE_LIGHTING_GL_HEIGHT, 1, 1));
	s_scene.target->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);

	// Straight down: the view's forward (0, 1, 0) turned onto (0, 0, -1).
	const float s = std::sqrt(0.5f);
	const zoxQuat down(s, 0.0f, 0.0f, s);
	zoxMorvaneScene::subView_s view;
	zoxMorvaneSceneAccess::RenderView(view).SetWidthHeight(SCENE_LIGHTING_GL_WIDTH, SCENE_LIGHTING_GL_HEIGHT);
	zoxMorvaneSceneAccess::RenderView(view).SetFOV(90.0f);
	zoxMorvaneSceneAccess::RenderView(view).m_vOrigin = zoxVec3(0.0f, 0.0f, HEIGHT_ABOVE);
	zoxMorvaneSceneAccess::RenderView(view).m_qRotation = down;
	zoxMorvaneSceneAccess::RenderView(view).SetupMatrices();
	zoxMorvaneSceneAccess::RenderView(view).MakeClipPlanes();
	view.renderTarget = s_scene.target;
	// What the scene programs write for the floor: its window depth.
	const std::vector<float> depths(static_cast<size_t>(SCENE_LIGHTING_GL_WIDTH) * SCENE_LIGHTING_GL_HEIGHT,
		WindowDepth(zoxMorvaneSceneAccess::RenderView(view), HEIGHT_ABOVE));
	s_scene.depth = state->Allocate2DTexture(reinterpret_cast<const unsigned char*>(depths.data()),
		RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_R32F, 0, SCENE_LIGHTING_GL_WIDTH, SCENE_LIGHTING_GL_HEIGHT, 1, 1);

	zoxMorvaneScene::ClearBloodDecals();
	// 100 x 100 across, reaching from 50 above the floor to 50 below it.
	zoxMorvaneScene::AddBloodDecal(zoxVec3(0.0f, 0.0f, 50.0f), down, 0.0f, 100.0f, 100.0f, 100.0f);

	const struct {
		const char* name;
		const char* threshold;
	} rows[] = {{"scissor only", "0"}, {"stencil pass", "1000000"}};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		g_cvarDeferredBloodDecalStencilThreshold.Force(row.threshold);
		ASSERT_EQ(zoxMorvaneBloodDecals::UseStencilPass(
					  [&] {
						  zoxMorvaneScene::viewBloodDecal_s record;
						  record.volume = zoxMorvaneBloodDecals::ActiveList().NextNode()->Owner()->volume;
						  record.clipRect.ClipToBox(zoxMorvaneSceneAccess::RenderView(view), record.volume.box);
						  return record;
					  }(),
					  zoxMorvaneSceneAccess::RenderView(view).m_vOrigin, g_cvarDeferredBloodDecalStencilThreshold.GetFloat()),
			row.threshold[0] != '0');

		// The floor: grey, with its depth.
		state->BindAndClearRenderTarget(s_scene.target.Get(), 0.6f, 0.6f, 0.6f, 1.0f, 1);
		state->SetClearStencil(0);
		state->ClearBuffer(zoxRHIState::BUFFER_DEPTH | zoxRHIState::BUFFER_STENCIL);
		zoxMorvaneSceneAccess::RenderView(view).CommitToUniformBuffer();
		zoxRHI::cShaders->SetDefaultShaders();
		state->SetDepth(true);
		state->SetDepthMask(1);
		state->SetCull(false);
		state->SetBlend(false);
		state->SetActiveTexture(0);
		zoxRender::g_cWhiteTexture.Get()->Bind();
		zoxRenderUtils::DrawBox(zoxBox(zoxBound(-2000.0f, -2000.0f, -20.0f, 2000.0f, 2000.0f, 0.0f)),
			zoxColor(153, 153, 153, 255), false);

		view.bloodDecals.Empty();
		zoxMorvaneScene::GatherVisibleBloodDecals(&view);
		ASSERT_FALSE(view.bloodDecals.IsEmpty());
		// The distances join the target only now: the floor's clear would wipe them.
		s_scene.target->AddColorAttachment(1, s_scene.depth.Get(), RPF_R32F, 0);
		zoxMorvaneScene::DrawBloodDecals(&view);
		state->UnBindRenderTarget();
		s_scene.target->RemoveColorAttachment(1);

		std::vector<unsigned char> pixels(static_cast<size_t>(SCENE_LIGHTING_GL_WIDTH) * SCENE_LIGHTING_GL_HEIGHT * 4, 0);
		void* destination = pixels.data();
		ASSERT_TRUE(s_scene.target->ReadPixels(0, &destination));
		const auto at = [&](int x, int y) {
			const unsigned char* p = &pixels[(static_cast<size_t>(y) * SCENE_LIGHTING_GL_WIDTH + x) * 4];
			return rgba_t{p[0], p[1], p[2], p[3]};
		};
		// 200 up with a 90-degree view: the floor spans 400 units across
		// the width, so the decal's 100 units are 40 of the 160 pixels.
		const rgba_t inside = at(SCENE_LIGHTING_GL_WIDTH / 2, SCENE_LIGHTING_GL_HEIGHT / 2);
		EXPECT_LT(inside[1], 100) << "darkened: " << PixelText(inside);
		EXPECT_GT(inside[0], inside[1] + 30) << "towards the blood's red: " << PixelText(inside);
		for (const auto& [x, y] : {std::pair{5, 5}, std::pair{SCENE_LIGHTING_GL_WIDTH - 6, SCENE_LIGHTING_GL_HEIGHT / 2}, std::pair{SCENE_LIGHTING_GL_WIDTH / 2, 8},
				 std::pair{SCENE_LIGHTING_GL_WIDTH / 2 + 30, SCENE_LIGHTING_GL_HEIGHT / 2}}) {
			EXPECT_NEAR(at(x, y)[1], 153, 3) << x << "," << y << " outside the box: " << PixelText(at(x, y));
		}
		if (row.threshold[0] != '0') {
			zoxRHI::cState->UnBindRenderTarget();
			state->CopyRenderTargets(s_scene.target.Get(), 0, zoxRHIRenderTarget::BUFFER_COLOR, 0, 0, 0, 0, 0, 0, 0, 0);
			SaveOpaqueShot("decal-floor");
		}
	}
	state->UnBindRenderTarget();
	g_cvarDeferredBloodDecalStencilThreshold.Force("4.0");
	zoxMorvaneScene::ClearBloodDecals();
	view.renderTarget = nullptr;
	s_scene = decalScene_s();
}

}
