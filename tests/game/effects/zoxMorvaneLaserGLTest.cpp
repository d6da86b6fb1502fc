// A laser beam on a real device: an object in the first room of the chain
// fires the fusion cannon's beam along its forward axis at the north wall,
// seen from behind and beside it. The beam must show between its start and
// the wall as two crossed quads (seen edge-on one is a thin line, so a
// crossing is wider than either alone) and nothing beyond the wall. Skipped
// without a display; with ZOX_TEST_SHOTS set the picture is kept as
// "laser-beam.png".
#include "support/FileEnvironment.h"
#include "core/zoxEngine.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/zoxMorvaneLaserManagerLocal.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "renderer/zoxSpriteManager.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/ScopedGameLevel.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int LASER_GL_WIDTH = 320;
constexpr int LASER_GL_HEIGHT = 240;

::testing::Environment* const s_laserGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<LASER_GL_WIDTH, LASER_GL_HEIGHT>));

class zoxMorvaneLaserGL : public RendererGLDrawingTest {};

using picture_t = std::vector<rgba_t>;

picture_t Grab() {
	picture_t pixels(static_cast<size_t>(LASER_GL_WIDTH) * LASER_GL_HEIGHT);
	zoxGL::gl.ReadPixels(0, 0, LASER_GL_WIDTH, LASER_GL_HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	return pixels;
}

// The pixel under a screen position (y down), from a picture read bottom row first.
const rgba_t& At(const picture_t& picture, const zoxVec3& screen) {
	const int x = std::clamp(static_cast<int>(screen.x), 0, LASER_GL_WIDTH - 1);
	const int y = std::clamp(static_cast<int>(screen.y), 0, LASER_GL_HEIGHT - 1);
	return picture[static_cast<size_t>(LASER_GL_HEIGHT - 1 - y) * LASER_GL_WIDTH + x];
}

bool Differs(const rgba_t& a, const rgba_t& b) {
	for (int c = 0; c < 3; ++c) {
		if (std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])) > 24) {
			return true;
		}
	}
	return false;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(zoxMorvaneLaserGL, ABeamShowsAsCrossedQuadsFromItsStartToTheWall) {
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness(true);
	// The pack's own beam sheet, as the build drew it.
	ASSERT_TRUE(harness.WriteFile("sprites/laserbeam_sprite.txt",
		ReadFile(std::filesystem::path(ZOX_DATA_DIR) / "sprites" / "laserbeam_sprite.txt")));
	const std::vector<uint8_t> picture =
		ReadFile(std::filesystem::path(ZOX_GENERATED_DIR) / "gfx" / "sprites" / "laserbeam.png");
	ASSERT_FALSE(picture.empty());
	ASSERT_TRUE(harness.WriteFile("gfx/sprites/laserbeam.png", picture));
	zoxMorvaneLevel level;
	ScopedGameLevel installed(level);
	ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
	const zoxSharedPtr<sprite_s> sheet = zoxRender::cSpriteManager->Get(zoxStr("sprites/laserbeam"));
	ASSERT_TRUE(sheet.IsValid());
	ASSERT_EQ(sheet->sprites.Length(), 4u);

	// The muzzle: an object in the first room's middle, facing north (+y).
	zoxRefCountPtr<zoxMorvaneObject> owner(new zoxMorvaneObject());
	owner->m_vOrigin = zoxVec3(512.0f, 200.0f, 200.0f);
	owner->SetAndLinkGroup(0);
	const std::string text = "fx [ 1 ] = { typeID = 600\n{ probability = 100 instances = 1 frames = 100 "
							 "scale = { 8 8 8 } translation = { 0 20 0 } }\n}\n";
	ASSERT_TRUE(harness.WriteFile("particles/beam", std::vector<uint8_t>(text.begin(), text.end())));
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	zoxParticle* particle = manager.SpawnParticle(zoxStr("particles/beam"), nullptr, zoxVec3(), owner->m_vOrigin,
		zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	ASSERT_NE(particle, nullptr);
	ASSERT_NE(g_cLaserManager.SpawnLaser(owner.Get(), particle, sheet.Get()), nullptr);

	// Behind the muzzle, above and to the east, looking north-west and down.
	zoxRenderView view;
	view.SetWidthHeight(LASER_GL_WIDTH, LASER_GL_HEIGHT);
	view.SetFOV(75.0f);
	view.m_vOrigin = zoxVec3(760.0f, 40.0f, 380.0f);
	view.m_qRotation = zoxVec3(-0.35f, 1.0f, -0.25f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
	view.SetupMatrices();
	view.MakeClipPlanes();

	// A frame the beam has not traced in yet.
	zox::cEngine->m_iFrameCount += 1;
	zoxRHIState* state = zoxRHI::cState;
	const auto draw = [&](bool beam) {
		state->SetClearColor(0, 0, 0, 1);
		state->ClearBuffer(zoxRHIState::BUFFER_COLOR | zoxRHIState::BUFFER_DEPTH);
		view.CommitToUniformBuffer();
		state->SetDepth(true);
		zoxMorvaneScene::DrawLevel(level, view.m_current.modelView * view.m_current.projection);
		if (beam) {
			zoxMorvaneScene::subView_s subView;
			subView.renderView = view;
			subView.visibility.AddVisibleGroup(&level.Group(0), zoxClipScreenRect());
			// On the main thread the beam draws at once; its nodes hold nothing.
			zoxMorvaneScene::AddLasers(&subView);
			EXPECT_FALSE(subView.overlayCommands.IsEmpty());
		}
		return Grab();
	};
	const picture_t room = draw(false);
	const picture_t lit = draw(true);
	SaveOpaqueShot("laser-beam");

	const zoxMorvaneLaser& beam = *g_cLaserManager.LiveList().NextNode()->Owner();
	EXPECT_NEAR(beam.end.y, 1024.0f - 2.5f, 0.5f) << "the north wall";
	const zoxVec3 start(512.0f, 220.0f, 200.0f);
	int along = 0;
	for (int step = 1; step < 10; ++step) {
		const zoxVec3 point = start + (beam.end - start) * (static_cast<float>(step) / 10.0f);
		along += Differs(At(room, view.ProjectPoint(point)), At(lit, view.ProjectPoint(point))) ? 1 : 0;
	}
	EXPECT_GE(along, 8) << "the beam shows from its start to the wall";
	// Beside the beam, a quarter of a room away, nothing changed.
	int beside = 0;
	for (int step = 1; step < 10; ++step) {
		const zoxVec3 point = start + (beam.end - start) * (static_cast<float>(step) / 10.0f) + zoxVec3(-256, 0, 0);
		beside += Differs(At(room, view.ProjectPoint(point)), At(lit, view.ProjectPoint(point))) ? 1 : 0;
	}
	EXPECT_EQ(beside, 0);
	// The crossing: at the middle of the beam both quads cover the pixel
	// column around the axis, so the changed run across it is wider than
	// the projected half width of a quad seen edge on.
	const zoxVec3 middle = view.ProjectPoint(start + (beam.end - start) * 0.5f);
	int run = 0;
	for (int dx = -20; dx <= 20; ++dx) {
		const zoxVec3 at(middle.x + static_cast<float>(dx), middle.y, 0.0f);
		run += Differs(At(room, at), At(lit, at)) ? 1 : 0;
	}
	EXPECT_GE(run, 3);
	for (const std::string& assertion : app().assertions) {
		ADD_FAILURE() << "assertion: [" << assertion << "]";
	}

	g_cLaserManager.OnShutdown();
	manager.KillAll();
	owner->Remove();
	zoxGame::cLocal->UpdateGameObjects();
	zoxGame::cLocal->UpdateGameObjects();
	manager.Reset();
}

}
