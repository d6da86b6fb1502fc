// A door in the opening between the two rooms of a fixture level, drawn on a
// real device from inside the first room: shut, it fills the opening in
// green; opened by the level's logic and ticked to its open point, it has
// risen out of the opening and the second room shows through. Skipped
// without a display; with ZOX_TEST_SHOTS set the pictures are kept as
// "door-closed.png" and "door-open.png".
#include "game/bgObject/zoxMorvaneBGObjectKinds.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxMorvaneScene.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "support/CollisionLevels.h"
#include "zoxBGOWriter.h"
#include "zoxCOBWriter.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int WIDTH = 256;
constexpr int HEIGHT = 128;

::testing::Environment* const s_environment =
	::testing::AddGlobalTestEnvironment(new RendererGLEnvironment(&GLTestWindowOfSize<WIDTH, HEIGHT>));

class zoxMorvaneBGObjectGL : public RendererGLDrawingTest {
protected:
	void PrepareDrawing() override { ClearToBlack(); }
	void TearDown() override {
		if (!IsSkipped()) {
			zoxRHI::cState->SetDepth(false);
		}
		RendererGLDrawingTest::TearDown();
	}
};

// A box of half sizes (file axes: y up) in one colour, each face written
// both ways round so that it shows from either side.
levelbuild::mxModel Box(float hx, float hy, float hz, levelbuild::mxvColor colour) {
	levelbuild::mxModel model;
	model.textures = {"white.png"};
	levelbuild::mxList list;
	levelbuild::mxSection section;
	for (int axis = 0; axis < 3; ++axis) {
		for (float sign : {-1.0f, 1.0f}) {
			const float half[3] = {hx, hy, hz};
			const int u = (axis + 1) % 3;
			const int v = (axis + 2) % 3;
			const uint16_t base = static_cast<uint16_t>(list.vertices.size());
			const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
			for (const auto& corner : corners) {
				float p[3];
				p[axis] = sign * half[axis];
				p[u] = corner[0] * half[u];
				p[v] = corner[1] * half[v];
				levelbuild::mxvVertex vertex;
				vertex.position = {p[0], p[1], p[2]};
				vertex.color = colour;
				vertex.u = (corner[0] + 1) * 0.5f;
				vertex.v = (corner[1] + 1) * 0.5f;
				list.vertices.push_back(vertex);
			}
			const uint16_t order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
			for (const auto& winding : order) {
				for (int t = 0; t < 2; ++t) {
					levelbuild::mxvTriangle triangle;
					triangle.a = static_cast<uint16_t>(base + winding[3 * t]);
					triangle.b = static_cast<uint16_t>(base + winding[3 * t + 1]);
					triangle.c = static_cast<uint16_t>(base + winding[3 * t + 2]);
					triangle.normal = {axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
					section.triangles.push_back(triangle);
				}
			}
		}
	}
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	return model;
}

levelbuild::cobTrack Rise(float start, float duration, float height) {
	levelbuild::cobTrack track;
	track.type = 0;
	track.start = start;
	track.duration = duration;
	track.offset = {0.0f, height, 0.0f};
	return track;
}

// Looking from eye along +x (engine axes, z up) with a 60 degree field.
zoxMatrix LookAlongX(const zoxVec3& eye) {
	// Camera axes as columns: right (-y), up (z), back (-x).
	zoxMatrix view;
	const float rows[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, eye.y, -eye.z, eye.x, 1};
	for (int i = 0; i < 16; ++i) {
		view.m[i] = rows[i];
	}
	zoxMatrix projection;
	projection.SetViewProjection(static_cast<float>(WIDTH) / HEIGHT, 60.0f, 16.0f, 8192.0f);
	return view * projection;
}

// The display poses of the tree are its live ones.
void ShowLivePose(zoxMorvaneComponent& component) {
	component.m_rotationInterp.Reset();
	component.m_originInterp.Reset();
	for (zoxMorvaneComponent& child : component.m_children) {
		ShowLivePose(child);
	}
}

bool Green(const rgba_t& p) {
	return p[1] > 150 && p[0] < 80 && p[2] < 80;
}

TEST_F(zoxMorvaneBGObjectGL, TheDoorFillsTheOpeningShutAndLetsTheNextRoomShowOpen) {
	levelbuild::LevelHarness harness(true);
	zoxMorvaneLevel level;
	ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "twoboxes"), "");
	zoxMorvaneGame::GetLevel().Reset(&level);

	// The opening: x 1024, y 384..640, z 0..384. The door: 32 x 256 x 384,
	// rising 416 over its first second, down again over its second.
	ASSERT_TRUE(harness.WriteTexture("levels/twoboxes/models/white.png", 8, 8, 255, 255, 255));
	ASSERT_TRUE(harness.WriteFile("levels/twoboxes/models/door.mx",
		levelbuild::WriteMX(Box(16, 192, 128, {40, 255, 40, 255}))));
	levelbuild::cobModel cob;
	cob.models = {"door.mx"};
	cob.root.model = 0;
	levelbuild::cobTrack midpoint;
	midpoint.type = 3;
	midpoint.property = 0;
	midpoint.value = 1;
	midpoint.start = 1.0f;
	midpoint.duration = 0.1f;
	cob.root.tracks = {Rise(0, 1, 416), midpoint, Rise(1, 1, -416)};
	ASSERT_TRUE(harness.WriteFile("levels/twoboxes/bgobjects/door.cob", levelbuild::WriteCOB(cob)));
	levelbuild::bgoRecord record;
	record.cob = "door.cob";
	record.kind = 1;
	record.origin = {1024, 192, 512};  // file axes: y up
	levelbuild::bgoFile file;
	file.records = {record};
	ASSERT_TRUE(harness.WriteFile("levels/twoboxes/twoboxes.bgo", levelbuild::WriteBGO(file)));
	ASSERT_TRUE(level.LoadBGObjects(zoxStr("levels/twoboxes/twoboxes.bgo")));
	ASSERT_EQ(level.m_pBGObjectActors.Length(), 1u);
	auto* door = static_cast<zoxMorvaneBGObjectDoor*>(level.m_pBGObjectActors[0]);
	ASSERT_TRUE(door->InstanceOf(zoxMorvaneBGObjectDoor::info));
	NextFrame();
	ASSERT_TRUE(door->m_cCOB.m_models[0]->m_bLoaded) << "read on the main thread";

	const zoxMatrix camera = LookAlongX(zoxVec3(400, 512, 192));
	// Screen points from the top: the door's middle, and above the opening.
	const struct {
		int x, y;
		bool greenShut;
		bool greenOpen;
	} probes[] = {{WIDTH / 2, HEIGHT / 2, true, false}, {WIDTH / 2 - 15, HEIGHT / 2 + 20, true, false}};
	for (bool open : {false, true}) {
		if (open) {
			door->OpenDoor();
			for (int t = 0; t < 200 && door->m_doorState != zoxMorvaneBGObjectDoor::DOOR_OPEN; ++t) {
				door->Tick();
			}
			ASSERT_EQ(door->m_doorState, zoxMorvaneBGObjectDoor::DOOR_OPEN);
		}
		ShowLivePose(door->m_cCOB.m_root);
		ClearToBlack();
		zoxRHI::cState->SetDepth(true);
		zoxRHI::cState->SetDepthFunc(RCF_LEQUAL);
		zoxRHI::cState->SetDepthMask(1);
		zoxRHI::cState->SetClearDepth(1.0f);
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_DEPTH);
		zoxMorvaneScene::DrawLevel(level, camera);
		zoxMorvaneScene::subView_s view;
		view.viewProjection = camera;
		door->DoSceneProcessing(&view);
		zoxMorvaneScene::DrawModels(view.models);
		zoxMorvaneScene::ClearModels(view.models);
		SaveOpaqueShot(open ? "door-open" : "door-closed");
		for (const auto& probe : probes) {
			const rgba_t pixel = ReadPixelTopDown(probe.x, probe.y, HEIGHT);
			EXPECT_EQ(Green(pixel), open ? probe.greenOpen : probe.greenShut)
				<< (open ? "open" : "shut") << " at " << probe.x << "," << probe.y << ": " << PixelText(pixel);
		}
	}
	door->Remove();
	NextFrame();
	zoxMorvaneGame::GetLevel().Release();
}

}
