// The scene's passes on a real device: the "sixwalls" fixture room, built by
// the level tool, drawn from its middle through RenderScene as six
// sub-views of 90 degrees side by side, each showing the picture of the
// face it looks at; with r_showSceneColor the same views show the flat
// vertex colours alone. Skipped without a display; with ZOX_TEST_SHOTS set
// the pictures are kept as "scene-sixwalls.png" and "scene-sixwalls-colour.png".
// One view filling the window shows the same picture whether the full passes
// draw it through its target or the lean ones straight into the window
// ("scene-window-full.png", "scene-window-lean.png").
// Two additive sprites drawn by the particle pass add up where they overlap
// ("scene-sprites.png"). A bolt fired by a bike's primary weapon in the room
// goes through the whole scene, gathering to final picture, and shows as a
// blue glow ahead of the eye ("scene-bolt.png"). A blood decal on the floor
// darkens the floor's middle through the depth the passes keep ("scene-decal.png").
#include "support/FileEnvironment.h"
#include "game/scene/zoxMorvaneScene.h"

#include "game/effects/zoxMorvaneBloodDecals.h"

#include "game/effects/particles/zoxParticleDrawer.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/FakeNetwork.h"
#include "support/ScopedGameLevel.h"
#include "support/ScopedSetting.h"
#include "support/WeaponTexts.h"
#include "support/UnmanagedResource.h"
#include "renderer/zoxSpriteManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIState.h"

#include "game/level/zoxMorvaneLevel.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderPassTier.h"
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
constexpr int SCENE_RENDER_GL_WIDTH = 3 * TILE;
constexpr int SCENE_RENDER_GL_HEIGHT = 2 * TILE;

::testing::Environment* const s_sceneRenderGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<SCENE_RENDER_GL_WIDTH, SCENE_RENDER_GL_HEIGHT>));

class zoxMorvaneSceneRenderGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }

	void SetUp() override {
		RendererGLDrawingTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		levelbuild::diagnostics_s diagnostics;
		ASSERT_EQ(levelbuild::BuildRoomFixture("sixwalls", harness.Folder(), diagnostics), 0) << diagnostics.Text();
		ASSERT_TRUE(level.LoadMXV(zoxStr("levels/sixwalls/sixwalls.mxv"), zoxStr("sixwalls")));
	}
	void TearDown() override {
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		RendererGLDrawingTest::TearDown();
	}

	// Every section of the room into a view's batches.
	void AddRoomBatches(zoxMorvaneScene::subView_s* view, float width, float height) {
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
					batch->clipRect.x2 = width;
					batch->clipRect.y2 = height;
					batch->group = g;
					batch->indexCount = section.indexCount;
					batch->firstIndex = section.firstIndex;
					batch->sectionFlags = section.flags;
				}
			}
		}
	}

	// One view over the whole window, from the middle towards a corner, so
	// that three faces and their edges show. The samples of the target it
	// was drawn into; 0 when it was drawn straight into the window.
	int DrawWindowView() {
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, 0);
		view->width = SCENE_RENDER_GL_WIDTH;
		view->height = SCENE_RENDER_GL_HEIGHT;
		zoxRenderView& camera = view->renderView;
		camera.m_vOrigin = zoxVec3(512, 512, 512);
		zoxVec3 forward(-1.0f, -0.6f, -0.4f);
		forward.Normalize();
		camera.m_qRotation = forward.ToRotationFromUpVector(zoxVec3(0, 0, 1));
		camera.SetWidthHeight(SCENE_RENDER_GL_WIDTH, SCENE_RENDER_GL_HEIGHT);
		camera.SetFOV(90.0f);
		camera.SetupMatrices();
		camera.MakeClipPlanes();
		camera.m_previous = camera.m_current;
		AddRoomBatches(view, SCENE_RENDER_GL_WIDTH, SCENE_RENDER_GL_HEIGHT);
		zoxMorvaneScene::RenderScene(view);
		const int samples = view->renderTarget ? view->renderTarget->Samples() : 0;
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		return samples;
	}

	// The six faces from the middle, one sub-view per tile.
	void DrawSixViews() {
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
			camera.m_vOrigin = zoxVec3(512, 512, 512);
			camera.m_qRotation = views[i].forward.ToRotationFromUpVector(views[i].up);
			camera.SetWidthHeight(TILE, TILE);
			camera.SetFOV(90.0f);
			camera.SetupMatrices();
			camera.MakeClipPlanes();
			camera.m_previous = camera.m_current;
			AddRoomBatches(view, TILE, TILE);
			zoxMorvaneScene::GatherVisibleBloodDecals(view);
			zoxMorvaneScene::RenderScene(view);
		}
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}

	// Brightest channel of each pixel along a tile's middle row.
	std::vector<float> MiddleRow(int tile) {
		std::vector<float> row;
		for (int x = (tile % 3) * TILE + 4; x < (tile % 3 + 1) * TILE - 4; ++x) {
			const rgba_t pixel = ReadPixelTopDown(x, (tile / 3) * TILE + TILE / 2 + 3, SCENE_RENDER_GL_HEIGHT);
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
		const float brightest = *std::max_element(row.begin(), row.end());
		EXPECT_GT(brightest, 40.0f) << "tile " << i << " is dark: not drawn";
		const auto light = std::count_if(row.begin(), row.end(), [&](float p) { return p > 0.8f * brightest; });
		const auto dark = std::count_if(row.begin(), row.end(), [&](float p) { return p < 0.6f * brightest; });
		EXPECT_GT(light, 10) << "tile " << i << ": the checker's light squares";
		EXPECT_GT(dark, 10) << "tile " << i << ": the checker's dark squares";
	}
}

TEST_F(zoxMorvaneSceneRenderGL, ShowSceneColorDrawsTheVertexColoursWithoutTextures) {
	ScopedSetting colour(r_showSceneColor, "1");
	DrawSixViews();
	SaveOpaqueShot("scene-sixwalls-colour");
	for (int i = 0; i < 6; ++i) {
		const std::vector<float> row = MiddleRow(i);
		const float brightest = *std::max_element(row.begin(), row.end());
		const float darkest = *std::min_element(row.begin(), row.end());
		EXPECT_GT(darkest, 40.0f) << "tile " << i << " is dark: not drawn";
		EXPECT_LT(brightest - darkest, 0.1f * brightest) << "tile " << i << ": no checker, one flat colour";
	}
}

// The floor tile (looking down from 512 units up) with and without a decal
// lying on the floor's middle: the decal finds the floor through the depth
// that the scene shaders wrote, so it darkens the middle towards its red and
// leaves the rest of the floor as it was.
TEST_F(zoxMorvaneSceneRenderGL, ABloodDecalDarkensTheFloorWhereItsBoxMeetsTheScene) {
	for (int t = 0; t < zoxMorvaneBloodDecals::TEXTURE_COUNT; ++t) {
		zoxTextureRenderResource* texture = zoxMorvaneBloodDecals::Texture(t);
		ASSERT_TRUE(harness.WriteTexture(texture->GetFileName().c_str(), 16, 16, 200, 30, 30));
		zoxLoadTextureFile(*texture, texture->GetFileName(), RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR);
		ASSERT_NE(texture->GetRHITexture(), nullptr);
	}
	const int floorTile = 4;
	const int middle[2] = {(floorTile % 3) * TILE + TILE / 2, (floorTile / 3) * TILE + TILE / 2};
	const int corner[2] = {(floorTile % 3) * TILE + 6, (floorTile / 3) * TILE + 6};

	zoxMorvaneScene::ClearBloodDecals();
	DrawSixViews();
	const rgba_t plainMiddle = ReadPixelTopDown(middle[0], middle[1], SCENE_RENDER_GL_HEIGHT);
	const rgba_t plainCorner = ReadPixelTopDown(corner[0], corner[1], SCENE_RENDER_GL_HEIGHT);
	ASSERT_GT(plainMiddle[1], 40) << "the floor is drawn";

	// Straight down onto the floor's middle, 256 units across, from 128 above it.
	const float s = std::sqrt(0.5f);
	zoxMorvaneScene::AddBloodDecal(zoxVec3(512.0f, 512.0f, 128.0f), zoxQuat(s, 0.0f, 0.0f, s), 0.0f, 256.0f, 256.0f,
		256.0f);
	ClearToBlack();
	DrawSixViews();
	SaveOpaqueShot("scene-decal");
	const rgba_t decalMiddle = ReadPixelTopDown(middle[0], middle[1], SCENE_RENDER_GL_HEIGHT);
	const rgba_t decalCorner = ReadPixelTopDown(corner[0], corner[1], SCENE_RENDER_GL_HEIGHT);
	zoxMorvaneScene::ClearBloodDecals();

	EXPECT_LT(decalMiddle[1], plainMiddle[1] / 2) << "darkened: " << PixelText(decalMiddle);
	EXPECT_GT(decalMiddle[0], decalMiddle[1]) << "towards the blood's red: " << PixelText(decalMiddle);
	for (int c = 0; c < 3; ++c) {
		EXPECT_NEAR(decalCorner[c], plainCorner[c], 3) << "outside the box: " << PixelText(decalCorner);
	}
}

namespace {

// An additive entry on a plain white sheet.
struct whiteAdditiveSprite_s {
	whiteAdditiveSprite_s() {
		const std::vector<unsigned char> white(4 * 4 * 4, 255);
		texture = picture.Get();
		texture->InitFromBuffer(white.data(), 4, 4, RPF_RGBA8, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR);
		sheet.texture = texture;
		entry.sprite = &sheet;
		entry.bAdditive = true;
	}
	whiteAdditiveSprite_s(const whiteAdditiveSprite_s&) = delete;
	UnmanagedResource<zoxTextureRenderResource> picture;
	zoxTexturePtr texture;
	sprite_s sheet;
	particleFx_s entry;
};

// A view of the whole target from the origin along y, z up.
void LookAlongY(zoxRenderView& view) {
	view.m_vOrigin = zoxVec3(0, 0, 0);
	view.m_qRotation = zoxVec3(0, 1, 0).ToRotationFromUpVector(zoxVec3(0, 0, 1));
	view.SetWidthHeight(SCENE_RENDER_GL_WIDTH, SCENE_RENDER_GL_HEIGHT);
	view.SetFOV(90.0f);
	view.SetupMatrices();
	view.MakeClipPlanes();
}

}

TEST_F(zoxMorvaneSceneRenderGL, AdditiveSpritesAddUpWhereTheyOverlap) {
	// A plain white sheet: the records' colours show as they are.
	const whiteAdditiveSprite_s sprite;
	const particleFx_s& entry = sprite.entry;
	zoxRenderView view;
	LookAlongY(view);

	// A red sprite on the left and a green one on the right, nearer, half over it.
	zoxParticleDrawer::instanceList_t list;
	const struct {
		float x, distance;
		uint8_t r, g;
	} sprites[] = {{-40.0f, 300.0f, 255, 0}, {40.0f, 250.0f, 0, 255}};
	for (const auto& sprite : sprites) {
		zoxParticleDrawer::particleInstanceList_s* record = list.GetNewItem();
		record->entry = &entry;
		record->depthTest = 0;
		zoxParticleDrawer::particleInstance_s& instance = record->instance;
		instance = {};
		instance.colour[0] = sprite.r;
		instance.colour[1] = sprite.g;
		instance.colour[3] = 255;
		instance.texRect[0] = 1.0f;
		instance.texRect[1] = 1.0f;
		instance.matrix.SetRow(0, zoxVec3(60.0f * sprite.distance / 300.0f, 0, 0));
		instance.matrix.SetRow(2, zoxVec3(0, 0, 60.0f * sprite.distance / 300.0f));
		instance.matrix.SetTranslation(zoxVec3(sprite.x * sprite.distance / 300.0f, sprite.distance, 0));
		instance.additive = 1;
	}
	zoxRHI::cState->SetViewport(0, 0, SCENE_RENDER_GL_WIDTH, SCENE_RENDER_GL_HEIGHT);
	zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
	SaveOpaqueShot("scene-sprites");

	const int middle = SCENE_RENDER_GL_HEIGHT / 2;
	const rgba_t left = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2 - 25, middle, SCENE_RENDER_GL_HEIGHT);
	const rgba_t both = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2, middle, SCENE_RENDER_GL_HEIGHT);
	const rgba_t right = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2 + 25, middle, SCENE_RENDER_GL_HEIGHT);
	EXPECT_GT(left[0], 200) << PixelText(left);
	EXPECT_LT(left[1], 40) << PixelText(left);
	EXPECT_GT(right[1], 200) << PixelText(right);
	EXPECT_LT(right[0], 40) << PixelText(right);
	EXPECT_GT(both[0], 200) << "red and green add up to yellow: " << PixelText(both);
	EXPECT_GT(both[1], 200) << PixelText(both);
}

// A 32 x 32 uncompressed TGA: white, its alpha falling from the middle to
// nothing at the rim, as the particles' glow is drawn.
std::vector<uint8_t> GlowTga() {
	std::vector<uint8_t> bytes(18, 0);
	bytes[2] = 2;
	bytes[12] = 32;
	bytes[14] = 32;
	bytes[16] = 32;
	bytes[17] = 8;
	for (int y = 0; y < 32; ++y) {
		for (int x = 0; x < 32; ++x) {
			const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
			const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
			const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
			bytes.insert(bytes.end(), {255, 255, 255, static_cast<uint8_t>(a * 255.0f)});
		}
	}
	return bytes;
}

TEST_F(zoxMorvaneSceneRenderGL, ABoltFiredByABikeIsDrawnAsAGlowingSpriteByTheScene) {
	ScopedFakeNetwork network;
	zoxMorvaneLevel room;
	ASSERT_TRUE(room.LoadLevel(zoxStr("levels/sixwalls/sixwalls")));
	ScopedGameLevel installed(room);
	ASSERT_TRUE(harness.WriteFile("gfx/testglow.tga", GlowTga()));
	const std::string sheet = "texture \"gfx/testglow.tga\"\nsprite 0 0 0 32 32\n";
	ASSERT_TRUE(harness.WriteFile("sprites/testglow_sprite.txt", std::vector<uint8_t>(sheet.begin(), sheet.end())));
	// The pulse cannon's bolt: an additive blue glow.
	const std::string bolt = "fx [ 1 ] = { typeID = 291\n{ sprite = \"sprites/testglow\" bProjectile = 1 bAdditive = 1 "
		"probability = 100 instances = 1 frames = 90 velocity = 24 direction = { 0 1 0 } airFriction = 1 "
		"scale = { 6 6 6 } scaleInc = { 1 1 1 } whiteColor1 = { 0.3 0.6 1.0 } onCollideWall = 1 onCollideFloor = 1 onCollideActor = 1 }\n}\n";
	ASSERT_TRUE(harness.WriteFile("particles/testbolt", std::vector<uint8_t>(bolt.begin(), bolt.end())));

	const zoxVec3 eye(512, 40, 512);
	const auto frame = [&]() {
		ClearToBlack();
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		zoxMorvaneScene::subView_s* view =
			zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, room.PointInGroup(eye));
		view->visibility.seeAll = 1;
		view->width = SCENE_RENDER_GL_WIDTH;
		view->height = SCENE_RENDER_GL_HEIGHT;
		zoxRenderView& camera = view->renderView;
		camera.m_vOrigin = eye;
		camera.m_qRotation = zoxVec3(0, 1, 0).ToRotationFromUpVector(zoxVec3(0, 0, 1));
		camera.SetWidthHeight(SCENE_RENDER_GL_WIDTH, SCENE_RENDER_GL_HEIGHT);
		camera.SetFOV(90.0f);
		camera.SetupMatrices();
		camera.MakeClipPlanes();
		camera.m_previous = camera.m_current;
		zoxMorvaneScene::ProcessSceneForSubViews();
		zoxMorvaneScene::RenderScene(view);
	};
	frame();
	const rgba_t before = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2, SCENE_RENDER_GL_HEIGHT / 2, SCENE_RENDER_GL_HEIGHT);
	const rgba_t beforeAside = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2 + 60, SCENE_RENDER_GL_HEIGHT / 2, SCENE_RENDER_GL_HEIGHT);

	// The bike's primary weapon fires its bolt along +y from the room's middle.
	WeaponTexts::Load("cells { max 100 }\n",
		"pulse { bDefault 1 selectSlot 0 weaponID 1 ammoDefinition cells fireDelay_level1 10 ammoCount_level1 1 "
		"particle_1_level1 \"particles/testbolt\" }\n",
		"");
	zoxPlayer* player = zoxGame::cLocal->GetClientPlayer(0);
	ASSERT_NE(player, nullptr);
	const zoxRefCountPtr<zoxPuppet> saved = player->m_pActor;
	const int32_t savedState = player->m_state;
	player->Reset();
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_vOrigin = eye + zoxVec3(0, 20, 0);
	bike->m_dwGroup = room.PointInGroup(eye);
	player->m_pActor = bike;
	player->m_state = zoxPlayer::STATE_ACTIVE;
	ASSERT_TRUE(player->GivePrimary(zoxStr("pulse")));
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	player->CurrentPrimary()->FireWeapon();
	ASSERT_EQ(manager.LiveCount(), 1);
	zoxParticle* p = manager.LiveList().NextNode()->Owner();
	ASSERT_EQ(p->m_owner.Get(), bike.Get());
	ASSERT_NE(p->m_pInfo->sprite, nullptr);
	for (int tick = 0; tick < 10; ++tick) {
		zoxGame::cLocal->UpdateGameObjects();
	}
	ASSERT_FALSE(p->RemoveRequested());
	// Shown where the last tick left it.
	p->m_originInterp.Interpolate(1.0f);
	p->m_scaleInterp.Interpolate(1.0f);
	p->m_directionInterp.Interpolate(1.0f);
	p->m_whiteAlphaInterp.Interpolate(1.0f);
	frame();
	SaveOpaqueShot("scene-bolt");
	const rgba_t after = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2, SCENE_RENDER_GL_HEIGHT / 2, SCENE_RENDER_GL_HEIGHT);
	const rgba_t aside = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2 + 60, SCENE_RENDER_GL_HEIGHT / 2, SCENE_RENDER_GL_HEIGHT);
	// The glow adds (0.3, 0.6, 1.0) at its middle: green and blue rise, red barely.
	EXPECT_GT(after[1] - before[1], 60) << PixelText(before) << " -> " << PixelText(after);
	EXPECT_GT(after[1] - before[1], 2 * (after[0] - before[0])) << PixelText(before) << " -> " << PixelText(after);
	EXPECT_LT(std::abs(aside[1] - beforeAside[1]), 4) << "the glow stays small: " << PixelText(aside);

	manager.KillAll();
	player->m_pActor = saved;
	player->m_state = savedState;
	WeaponTexts::Clear();
	player->Reset();
	bike->Remove();
	zoxGame::cLocal->UpdateGameObjects();
	SceneSession().subViews.DestroyHead(0);
	SceneSession().subViews.DestroyHead(1);
}

}

namespace {

TEST_F(zoxMorvaneSceneRenderGL, SpritesWithoutSoftnessLookAsSoftOnesFarFromTheScene) {
	// Runs without softness draw with a program of their own; with no scene
	// depth given (the far plane everywhere) a soft sprite shows whole, so
	// both must give the same pixels, the additive glow of the second colour
	// included.
	const whiteAdditiveSprite_s sprite;
	const particleFx_s& entry = sprite.entry;
	zoxRenderView view;
	LookAlongY(view);
	// The whole view block, as the scene gives it: softness reads the depth
	// range from it.
	view.CommitToUniformBuffer();

	const float softnesses[] = {0.0f, 0.001f};
	rgba_t pixels[2] = {};
	for (int i = 0; i < 2; ++i) {
		ClearToBlack();
		zoxParticleDrawer::instanceList_t list;
		zoxParticleDrawer::particleInstanceList_s* record = list.GetNewItem();
		record->entry = &entry;
		record->depthTest = 0;
		zoxParticleDrawer::particleInstance_s& instance = record->instance;
		instance = {};
		instance.softness = softnesses[i];
		instance.colour[0] = 100;
		instance.colour[3] = 255;
		instance.secondColour[1] = 1.0f;
		instance.secondAlpha = 0.5f;
		instance.texRect[0] = 1.0f;
		instance.texRect[1] = 1.0f;
		instance.matrix.SetRow(0, zoxVec3(60.0f, 0, 0));
		instance.matrix.SetRow(2, zoxVec3(0, 0, 60.0f));
		instance.matrix.SetTranslation(zoxVec3(0, 300.0f, 0));
		instance.additive = 1;
		zoxRHI::cState->SetViewport(0, 0, SCENE_RENDER_GL_WIDTH, SCENE_RENDER_GL_HEIGHT);
		zoxParticleDrawer::DrawFxParticles(view, list, nullptr);
		pixels[i] = ReadPixelTopDown(SCENE_RENDER_GL_WIDTH / 2, SCENE_RENDER_GL_HEIGHT / 2, SCENE_RENDER_GL_HEIGHT);
	}
	EXPECT_NEAR(pixels[0][0], 100, 2) << PixelText(pixels[0]);
	EXPECT_NEAR(pixels[0][1], 128, 2) << "the second colour's glow: " << PixelText(pixels[0]);
	for (int channel = 0; channel < 3; ++channel) {
		EXPECT_EQ(pixels[0][channel], pixels[1][channel]) << PixelText(pixels[0]) << " against " << PixelText(pixels[1]);
	}
}

TEST_F(zoxMorvaneSceneRenderGL, AViewFillingTheWindowLooksTheSameDrawnStraightIntoIt) {
	const struct {
		const char* setting;
		const char* shot;
	} tiers[] = {{"2", "scene-window-full"}, {"1", "scene-window-lean"}};
	std::vector<rgba_t> pictures[2];
	ScopedSetting passes(g_cvarScenePasses);
	for (int i = 0; i < 2; ++i) {
		passes.Store(tiers[i].setting);
		ClearToBlack();
		DrawWindowView();
		SaveOpaqueShot(tiers[i].shot);
		for (int y = 1; y < SCENE_RENDER_GL_HEIGHT; y += 3) {
			for (int x = 1; x < SCENE_RENDER_GL_WIDTH; x += 3) {
				pictures[i].push_back(ReadPixelTopDown(x, y, SCENE_RENDER_GL_HEIGHT));
			}
		}
	}
	size_t lit = 0;
	size_t differing = 0;
	std::string first;
	for (size_t p = 0; p < pictures[0].size(); ++p) {
		const rgba_t& full = pictures[0][p];
		const rgba_t& lean = pictures[1][p];
		lit += std::max({full[0], full[1], full[2]}) > 40 ? 1 : 0;
		for (int c = 0; c < 3; ++c) {
			if (std::abs(static_cast<int>(full[c]) - static_cast<int>(lean[c])) > 2) {
				if (differing++ == 0) {
					first = "sample " + std::to_string(p) + ": full " + PixelText(full) + ", lean " + PixelText(lean);
				}
				break;
			}
		}
	}
	EXPECT_GT(lit, pictures[0].size() * 3 / 4) << "the room's faces fill the view";
	EXPECT_EQ(differing, 0u) << first;
}

TEST_F(zoxMorvaneSceneRenderGL, WithMultisamplingOnTheViewIsDrawnIntoATargetOfTheSamplesAskedFor) {
	const struct {
		const char* setting;
		int samples;
	} cases[] = {{"1", 2}, {"2", 4}};
	ScopedSetting antialiasing("r_antialiasing");
	for (const auto& c : cases) {
		antialiasing.Store(c.setting);
		ClearToBlack();
		EXPECT_EQ(DrawWindowView(), c.samples) << "r_antialiasing " << c.setting;
	}
	antialiasing.Store("0");
	ClearToBlack();
	EXPECT_LE(DrawWindowView(), 1) << "no multisampling with the setting off";
}

}
