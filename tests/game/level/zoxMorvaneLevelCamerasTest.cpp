// Level cameras: a fixture's cameras built by the level tool and read back,
// the inset placed in player 0's viewport, switching the camera in use, the
// missile camera taking (and not taking) the inset and letting its missile
// go, testlevelcamera, and damaged camera files.
#include "game/level/zoxMorvaneLevelCameras.h"

#include "core/zoxCommand.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/entities/zoxMorvaneTriggerEvents.h"
#include "game/effects/particles/zoxMorvaneSecondaryWeaponCamera.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneCameraSubView.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "renderer/zoxRenderView.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/ScopedSetting.h"
#include "zoxCAMWriter.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two rooms side by side (r0 x 0..1024, r1 x 1024..2048), three cameras.
const levelbuild::roomFixture_s kCameraRooms = {"camrooms",
	"room r0 0 0 0 4 4 2\n"
	"room r1 4 0 0 8 4 2\n"
	"opening r0 r1 y=1.5..2.5 z=0..1.5\n",
	"level camrooms\ntitle \"Cameras\"\ndesc \"Two rooms watched.\"\n"
	"start pos=2,2,1 fwd=1,0,0 up=0,0,1\n"
	"camera door pos=1,1,1.5 dir=1,0,0 up=0,0,1\n"
	"camera far pos=6,3,1 dir=0,-1,0 up=0,0,1\n"
	"camera corner pos=7,1,1.5 dir=-1,1,0 up=0,0,1\n"
	"texture floor.png checker size=64 cell=8 color=90,160,90\n"
	"texture wall.png grid size=64 cell=16 color=170,150,120\n"
	"texture ceil.png stripes size=64 cell=8 color=120,130,200\n"};

// The sub-views made in the frame being recorded, in creation order.
std::vector<const zoxMorvaneScene::subView_s*> CurrentSubViews() {
	// There are two lists of sub-views, picked by the low bit of the command index, and this reads
	// the one now being filled. The pointers are good only until DropCurrentSubViews empties that
	// list.
	std::vector<const zoxMorvaneScene::subView_s*> views;
	zoxMorvaneScene::GetSubViews()[zoxRender::cCommands->GetCurrentIndex() & 1].ForEach(
		[&views](const zoxMorvaneScene::subView_s& view) { views.push_back(&view); });
	return views;
}

void DropCurrentSubViews() {
	// The current index comes from the command buffers, which may not be set up yet when one of
	// these tests runs first or alone.
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	SceneSession().subViews.DestroyHead(zoxRender::cCommands->GetCurrentIndex());
}

class LevelCamerasTest : public ::testing::Test {
protected:
	void SetUp() override {
		// All players are set up, not only the local one, because Missile gives player 5 a bike.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		view.SetWidthHeight(640.0f, 480.0f);
		// Player 0's view sets the size of the inset: 640 by 480 gives the 128 by 96 that the
		// sub-view checks expect. The view is a member of the fixture, so TearDown has to clear
		// this pointer before the fixture goes.
		game.GetClientPlayer(0)->m_pRenderView = &view;
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		// The error text is kept rather than checked here; each test of the fixture asserts that
		// it is empty before it touches the cameras.
		loadError = CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, kCameraRooms);
		DropCurrentSubViews();
	}

	void TearDown() override {
		// The missile camera belongs to the particle session, not to the fixture, so a missile it
		// still follows has to be let go by hand before the missiles are removed.
		ParticlesSession().missileCamera.particle = nullptr;
		for (zoxRefCountPtr<zoxMorvaneObject>* object : {&localBike, &remoteBike}) {
			if (object->IsValid()) {
				(*object)->Remove();
				*object = nullptr;
			}
		}
		for (zoxRefCountPtr<zoxParticle>& missile : missiles) {
			missile->Remove();
		}
		missiles.clear();
		game.UpdateGameObjects();
		game.GetClientPlayer(0)->m_pRenderView = nullptr;
		zoxMorvaneGame::GetLevel().Reset();
		DropCurrentSubViews();
	}

	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }

	// A missile of the local player's bike (or of a remote player's).
	zoxParticle* Missile(bool local, uint32_t group, const zoxVec3& at) {
		// One bike serves all missiles of a side and is made on first use. Whether a missile is
		// local follows from the chain missile, bike, owner: client player 0 on one side, player 5
		// on the other, with a single local player asked for by g_desiredlocalplayers.
		zoxRefCountPtr<zoxMorvaneObject>& bike = local ? localBike : remoteBike;
		if (!bike.IsValid()) {
			zoxPuppet* puppet = new zoxPuppet();
			puppet->m_pOwner = local ? game.GetClientPlayer(0) : game.GetPlayer(5);
			bike = puppet;
		}
		zoxParticle* missile = new zoxParticle();
		missile->m_owner = bike.Get();
		missile->m_group = group;
		missile->m_vOrigin = at;
		missile->m_direction = zoxVec3(1.0f, 0.0f, 0.0f);
		// The list holds a reference until TearDown, which keeps the returned raw pointer good
		// after the camera or the particle manager has let the missile go.
		missiles.emplace_back(missile);
		return missile;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	zoxRenderView view;
	std::string loadError;
	zoxRefCountPtr<zoxMorvaneObject> localBike;
	zoxRefCountPtr<zoxMorvaneObject> remoteBike;
	std::vector<zoxRefCountPtr<zoxParticle>> missiles;
};

struct insetCase_s {
	float width, height;
	insetRect_s rect;
};

// The width comes out at a fifth of the viewport's, 640 / 5 = 128, and the height at three
// quarters of that, 96. The numbers are compared exactly, so a change from cutting to rounding
// shows up as a pixel of difference. An empty viewport gives an empty inset.
TEST(LevelCameraInset, TheInsetSitsAtTheUpperLeftOfPlayerZerosViewportInFourByThree) {
	const insetCase_s cases[] = {
		{640, 480, {36, 64, 128, 96}},
		// 46 = trunc(46.0), 80 = trunc(80.000004), 206 - 46 across; 160 / 1.3333334
		// rounds to 120 in single precision.
		{800, 600, {46, 80, 160, 120}},
		{0, 0, {0, 0, 0, 0}},
	};
	for (const insetCase_s& c : cases) {
		const insetRect_s rect = InsetRect(c.width, c.height);
		EXPECT_EQ(rect.x, c.rect.x) << c.width << " x " << c.height;
		EXPECT_EQ(rect.y, c.rect.y) << c.width << " x " << c.height;
		EXPECT_EQ(rect.width, c.rect.width) << c.width << " x " << c.height;
		EXPECT_EQ(rect.height, c.rect.height) << c.width << " x " << c.height;
	}
}

// The source counts in units of 256, so 1,1,1.5 becomes 256, 256, 384. The group is the room the
// point lies in: x = 1536 is past the border at 1024, hence group 1. The direction -1,1,0 comes
// back with length 1, which is 0.7071 on each of the two axes.
TEST_F(LevelCamerasTest, TheToolsCamerasLoadInTheirRoomsAndTestlevelcameraPutsOneInUse) {
	ASSERT_EQ(loadError, "");
	zoxMorvaneLevel& level = Level();
	ASSERT_EQ(level.m_cameras.Length(), 3u);
	const struct {
		uint32_t group;
		zoxVec3 position;
		zoxVec3 direction;
	} expected[] = {
		{0, {256, 256, 384}, {1, 0, 0}},
		{1, {1536, 768, 256}, {0, -1, 0}},
		{1, {1792, 256, 384}, {-0.70710677f, 0.70710677f, 0}},
	};
	for (uint32_t i = 0; i < 3; ++i) {
		const zoxMorvaneCamera& camera = level.m_cameras[i];
		SCOPED_TRACE(i);
		EXPECT_EQ(camera.index, static_cast<int32_t>(i));
		EXPECT_EQ(camera.group, expected[i].group);
		EXPECT_FALSE(camera.bEnabled);
		EXPECT_NEAR(camera.position.Distance(expected[i].position), 0.0f, 1e-3f);
		EXPECT_NEAR(camera.direction.Distance(expected[i].direction), 0.0f, 1e-3f);
		EXPECT_EQ(camera.view.m_vOrigin, camera.position);
		// The view looks along the camera's direction.
		EXPECT_NEAR(camera.rotation.GetRow(1).Distance(camera.direction), 0.0f, 1e-4f)
			<< "the rotation's forward row";
		// The size the camera's own view has after loading. The sub-view made further down has a
		// render view of its own, sized to the inset's 128 by 96.
		EXPECT_EQ(camera.view.m_fWidth, 320.0f);
		EXPECT_EQ(camera.view.m_fHeight, 240.0f);
		EXPECT_EQ(camera.view.m_fFOV, 74.0f);
	}
	EXPECT_EQ(level.m_pActiveRemoteCamera, nullptr);

	app.app.printed.clear();
	zox::cCommands->Execute("testlevelcamera");
	EXPECT_EQ(app.app.printed, "testlevelcamera <index>\n");
	// Index 3 is one past the last of the three cameras, the nearest wrong number.
	zox::cCommands->Execute("testlevelcamera 3");
	EXPECT_EQ(level.m_pActiveRemoteCamera, nullptr) << "no camera 3";
	zox::cCommands->Execute("testlevelcamera 0");
	EXPECT_EQ(level.m_pActiveRemoteCamera, &level.m_cameras[0]);
	EXPECT_TRUE(level.m_cameras[0].bEnabled);
	// A second time it stays in use: off, then on again.
	zox::cCommands->Execute("testlevelcamera 0");
	EXPECT_EQ(level.m_pActiveRemoteCamera, &level.m_cameras[0]);

	CreateCameraSubView(*level.m_pActiveRemoteCamera);
	ASSERT_EQ(CurrentSubViews().size(), 1u);
	const zoxMorvaneScene::subView_s& subView = *CurrentSubViews()[0];
	EXPECT_EQ(subView.viewType, zoxMorvaneScene::VIEW_EXTRA);
	EXPECT_EQ(subView.startGroup, 0u);
	EXPECT_EQ(subView.x, 36);
	EXPECT_EQ(subView.y, 64);
	EXPECT_EQ(subView.width, 128);
	EXPECT_EQ(subView.height, 96);
	EXPECT_EQ(subView.renderView.m_fWidth, 128.0f);
	EXPECT_EQ(subView.renderView.m_fHeight, 96.0f);
	EXPECT_EQ(subView.renderView.m_vOrigin, level.m_cameras[0].position);
	EXPECT_EQ(subView.renderView.m_previous.modelView, level.m_cameras[0].view.m_current.modelView)
		<< "the second matrix set is the camera's own view";
}

// The steps build on each other, so their order matters. The level has one camera in use but a
// flag for each camera, and the two can part: enabling 2 after 1 leaves both flags set, and only
// disabling the camera in use clears m_pActiveRemoteCamera.
TEST_F(LevelCamerasTest, EventsSwitchTheCameraInUseAndItsFlags) {
	ASSERT_EQ(loadError, "");
	zoxMorvaneLevel& level = Level();
	enum op_e { ENABLE, DISABLE };
	const struct {
		op_e op;
		size_t camera;
		int32_t inUse;  // -1 none
		bool flags[3];
	} steps[] = {
		{ENABLE, 1, 1, {false, true, false}},
		{ENABLE, 2, 2, {false, true, true}},      // 1 keeps its flag
		{DISABLE, 1, 2, {false, false, true}},    // not in use: only its flag
		{ENABLE, 7, 2, {false, false, true}},     // no camera 7
		{DISABLE, 7, 2, {false, false, true}},
		{DISABLE, 2, -1, {false, false, false}},  // in use: the inset goes
		{ENABLE, 0, 0, {true, false, false}},
	};
	for (size_t s = 0; s < sizeof(steps) / sizeof(steps[0]); ++s) {
		SCOPED_TRACE(s);
		// Through the level logic's events 23 and 24, the camera's number in their first two bytes.
		uint8_t data[64] = {static_cast<uint8_t>(steps[s].camera), static_cast<uint8_t>(steps[s].camera >> 8)};
		// The camera's number is stored low byte first, and the rest of the 64 bytes is zero.
		zoxMorvaneTriggerEvents::HANDLERS[steps[s].op == ENABLE ? 23 : 24](data);
		EXPECT_EQ(level.m_pActiveRemoteCamera, steps[s].inUse < 0 ? nullptr : &level.m_cameras[steps[s].inUse]);
		for (uint32_t c = 0; c < 3; ++c) {
			EXPECT_EQ(level.m_cameras[c].bEnabled, steps[s].flags[c]) << "camera " << c;
		}
	}
}

// Each step starts from the state the one before left. A level camera in use keeps the missile
// camera out, while a later local missile takes over from an earlier one, and the inset ends when
// the followed missile is removed.
TEST_F(LevelCamerasTest, TheMissileCameraFollowsOnlyALocalMissileAndNeverTakesARemoteCamerasInset) {
	ASSERT_EQ(loadError, "");
	zoxMorvaneLevel& level = Level();
	zoxMorvaneSecondaryWeaponCamera& missileCamera = ParticlesSession().missileCamera;

	zoxParticle* remote = Missile(false, 1, {1500, 500, 200});
	missileCamera.SetToSecondaryWeaponParticle(remote);
	EXPECT_EQ(level.m_pActiveRemoteCamera, nullptr) << "another player's missile";
	EXPECT_EQ(missileCamera.particle.Get(), nullptr);

	level.EnableRemoteCamera(1);
	zoxParticle* first = Missile(true, 0, {300, 400, 200});
	missileCamera.SetToSecondaryWeaponParticle(first);
	EXPECT_EQ(level.m_pActiveRemoteCamera, &level.m_cameras[1]) << "a remote camera in use keeps the inset";
	EXPECT_EQ(missileCamera.particle.Get(), nullptr);

	level.DisableRemoteCamera(1);
	// Counted while the fixture's list already holds the missile, so the check below sees just the
	// one reference the camera adds. Once the second missile takes over, the count has to be back
	// at this number.
	const int32_t before = first->GetRefCount();
	missileCamera.SetToSecondaryWeaponParticle(first);
	EXPECT_EQ(level.m_pActiveRemoteCamera, &missileCamera);
	EXPECT_EQ(missileCamera.particle.Get(), first);
	EXPECT_EQ(first->GetRefCount(), before + 1);
	EXPECT_EQ(missileCamera.index, -1);
	EXPECT_EQ(missileCamera.group, 0u);
	EXPECT_EQ(missileCamera.position, zoxVec3(300, 400, 200));

	// A second missile while the missile camera is in use takes over; the first is let go.
	zoxParticle* second = Missile(true, 1, {1200, 300, 100});
	missileCamera.SetToSecondaryWeaponParticle(second);
	EXPECT_EQ(missileCamera.particle.Get(), second);
	EXPECT_EQ(first->GetRefCount(), before);

	CreateCameraSubView(missileCamera);
	ASSERT_EQ(CurrentSubViews().size(), 1u);
	const zoxMorvaneScene::subView_s& subView = *CurrentSubViews()[0];
	EXPECT_EQ(subView.startGroup, 1u) << "the view starts in the missile's group";
	EXPECT_EQ(subView.renderView.m_vOrigin, second->GetDrawOrigin());
	EXPECT_EQ(subView.width, 128);

	// A missile going away ends the inset; one marked for removal is not taken.
	zoxParticle* unrelated = Missile(true, 0, {100, 100, 100});
	zoxGame::cParticleManager->RemoveParticle(unrelated);
	EXPECT_EQ(level.m_pActiveRemoteCamera, &missileCamera) << "not the followed missile";
	// The fixture still holds this missile, so its pointer is good; having been through
	// RemoveParticle is what keeps the camera from following it.
	missileCamera.SetToSecondaryWeaponParticle(unrelated);
	EXPECT_EQ(missileCamera.particle.Get(), second);
	zoxGame::cParticleManager->RemoveParticle(second);
	EXPECT_EQ(missileCamera.particle.Get(), nullptr);
	EXPECT_EQ(level.m_pActiveRemoteCamera, nullptr);
	// The sub-view made for the second missile is still in the current list, and without dropping
	// it the count of 0 below would fail.
	DropCurrentSubViews();
	EXPECT_EQ(CreateCameraSubView(missileCamera), nullptr);
	EXPECT_EQ(CurrentSubViews().size(), 0u) << "no missile, no view";
}

// The other direction of the rule in the test above: here the missile camera has the inset first
// and a level camera takes it. The missile has to be let go in the same step, or its later removal
// could end an inset that is no longer its own.
TEST_F(LevelCamerasTest, ARemoteCameraSwitchedOnDropsTheFollowedMissile) {
	ASSERT_EQ(loadError, "");
	zoxMorvaneLevel& level = Level();
	zoxParticle* missile = Missile(true, 0, {300, 400, 200});
	ParticlesSession().missileCamera.SetToSecondaryWeaponParticle(missile);
	ASSERT_EQ(level.m_pActiveRemoteCamera, &ParticlesSession().missileCamera);
	level.EnableRemoteCamera(2);
	EXPECT_EQ(level.m_pActiveRemoteCamera, &level.m_cameras[2]);
	EXPECT_EQ(ParticlesSession().missileCamera.particle.Get(), nullptr);
	// Removing that missile later leaves the remote camera alone.
	zoxGame::cParticleManager->RemoveParticle(missile);
	EXPECT_EQ(level.m_pActiveRemoteCamera, &level.m_cameras[2]);
}

TEST_F(LevelCamerasTest, DamagedCameraFilesLeaveTheLevelWithoutCamerasAndSaySo) {
	ASSERT_EQ(loadError, "");
	levelbuild::camRecord_s record;
	// Three different values, so the exchange of axes shows in the messages: the file holds 1, 3,
	// 2, and a bad engine y is printed third.
	record.position = {1, 2, 3};
	const std::vector<uint8_t> good = levelbuild::WriteCAM({record, record});
	// One byte short: camera 0 still reads whole and camera 1 is the one refused, yet neither is
	// kept.
	std::vector<uint8_t> cut(good.begin(), good.end() - 1);
	std::vector<uint8_t> version = good;
	version[4] = 2;
	std::vector<uint8_t> magic = good;
	magic[0] = 'X';
	std::vector<uint8_t> lying = levelbuild::WriteCAM({record});
	// The count starts at byte 8. With its two low bytes at 0xFF it claims 65535 cameras where
	// there is one record, so the read ends at camera 1.
	lying[8] = 0xFF;
	lying[9] = 0xFF;
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		bool result;
		uint32_t cameras;
		const char* warning;
	} cases[] = {
		{"whole", good, true, 2, ""},
		{"cut in the last camera", cut, false, 0, "levels/c/c.cam: camera 1: record: the file ends early"},
		{"another version", version, false, 0, "Incompatible CAM file levels/c/c.cam"},
		{"another magic", magic, false, 0, "Incompatible CAM file levels/c/c.cam"},
		{"a count beyond the file", lying, false, 0, "levels/c/c.cam: camera 1: record: the file ends early"},
		{"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8), false, 0, "camera count"},
		// The view is placed and turned by them (file axes: y is up).
		{"a position that is not a number", levelbuild::WriteCAM({record, Bent(record, [](auto& r) { r.position.y = kNaN; })}),
			false, 0, "levels/c/c.cam: camera 1: position (1, 3, nan) is not a finite position, no cameras"},
		{"a position far outside the world", levelbuild::WriteCAM({Bent(record, [](auto& r) { r.position.x = 1e30f; })}),
			false, 0, "levels/c/c.cam: camera 0: position (1e+30, 3, 2) lies outside the world (beyond 40000 on an axis)"},
		{"an infinite direction", levelbuild::WriteCAM({Bent(record, [](auto& r) { r.direction.z = -kInfinity; })}), false,
			0, "levels/c/c.cam: camera 0: direction (0, -inf, 0) is not a direction (finite, within 40000 on an axis)"},
		{"an up that is not a number", levelbuild::WriteCAM({Bent(record, [](auto& r) { r.up.x = kNaN; })}), false, 0,
			"levels/c/c.cam: camera 0: up (nan, 0, 0) is not a direction (finite, within 40000 on an axis)"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(harness.WriteFile("levels/c/c.cam", c.bytes));
		// The camera in use is a pointer into m_cameras, so a load that replaces the list has to
		// clear it. The first case starts with the fixture's three cameras and the second with the
		// two just read, so in both a camera is in use when the load begins.
		Level().EnableRemoteCamera(0);
		app.app.printed.clear();
		EXPECT_EQ(Level().LoadCameras(zoxStr("levels/c/c.cam")), c.result);
		EXPECT_EQ(Level().m_cameras.Length(), c.cameras);
		EXPECT_EQ(Level().m_pActiveRemoteCamera, nullptr);
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << app.app.printed;
	}
	app.app.printed.clear();
	// Unlike a damaged file, a missing one returns true, so the result alone does not tell a
	// caller whether there were cameras to read.
	EXPECT_TRUE(Level().LoadCameras(zoxStr("levels/c/missing.cam")));
	EXPECT_EQ(Level().m_cameras.Length(), 0u);
	EXPECT_EQ(app.app.printed, "") << "a level without cameras is no fault";
}

}
