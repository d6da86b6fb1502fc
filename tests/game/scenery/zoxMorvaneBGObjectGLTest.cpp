// The sample door in the opening between the two rooms of a fixture level,
// drawn on a real device from inside the first room: shut, it hides the
// second room; opened and ticked to its open point, it has risen out of the
// opening and the picture there is the bare level's. Skipped
// without a display; with ZOX_TEST_SHOTS set the pictures are kept as
// "door-closed.png" and "door-open.png".
#include "support/FileEnvironment.h"
#include "game/scenery/zoxMorvaneBGObjectKinds.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "support/CollisionLevels.h"
#include "support/ScopedGameLevel.h"
#include "zoxBGOWriter.h"
#include "zoxCOBWriter.h"
#include "zoxLevelHarness.h"
#include "zoxModelBuilder.h"
#include "zoxRoomFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int WIDTH = 256;
constexpr int HEIGHT = 128;

::testing::Environment* const s_environment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<WIDTH, HEIGHT>));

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

// The rooms of "twoboxes" joined by a 512 x 512 opening, under the name of
// the level the sample door is made for.
const levelbuild::roomFixture_s s_rooms = {"alpha",
	"room a 0 0 0 4 4 2\n"
	"room b 4 0 0 8 4 2\n"
	"opening a b y=1..3 z=0..2\n",
	"level alpha\ntitle \"Door\"\ndesc \"A door between two rooms.\"\n"
	"start pos=2,2,1 fwd=1,0,0 up=0,0,1\n"
	"texture floor.png checker size=64 cell=8 color=90,160,90\n"
	"texture wall.png grid size=64 cell=16 color=170,150,120\n"
	"texture ceil.png stripes size=64 cell=8 color=120,130,200\n"};

bool Same(const rgba_t& a, const rgba_t& b) {
	for (int i = 0; i < 3; ++i) {
		if (std::abs(a[i] - b[i]) > 8) {
			return false;
		}
	}
	return true;
}

TEST_F(zoxMorvaneBGObjectGL, TheDoorFillsTheOpeningShutAndLetsTheNextRoomShowOpen) {
	levelbuild::LevelHarness harness(true);
	zoxMorvaneLevel level;
	ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, s_rooms), "");
	ScopedGameLevel installed(level);

	// The sample door (a 512 x 32 x 512 slab that rises 512 in its first
	// second), made by the model tool from its recipe, in the opening.
	levelbuild::diagnostics_s diagnostics;
	ASSERT_EQ(levelbuild::BuildModelSet(std::string(ZOX_DATA_DIR) + "/../tools/recipes/models/door.mdl",
				  harness.Folder(), diagnostics),
		0)
		<< diagnostics.Text();
	levelbuild::bgoRecord record;
	record.cob = "door.cob";
	record.kind = 1;
	// File axes (y up): facing along x, so that the slab's 32 lie across the opening's wall.
	record.origin = {1024, 256, 512};
	record.forward = {1, 0, 0};
	levelbuild::bgoFile file;
	file.records = {record};
	ASSERT_TRUE(harness.WriteFile("levels/alpha/alpha.bgo", levelbuild::WriteBGO(file)));
	ASSERT_TRUE(level.LoadBGObjects(zoxStr("levels/alpha/alpha.bgo")));
	// The level's objects leave the game's list with it, however the test
	// ends: left there, the next test counting scenery found the door.
	struct objectsGo_s {
		zoxMorvaneLevel& level;
		~objectsGo_s() {
			for (zoxMorvaneBGObject* object : level.m_pBGObjectActors) {
				object->Remove();
			}
			zoxGame::cLocal->UpdateGameObjects();
		}
	} const objectsGo{level};
	ASSERT_EQ(level.m_pBGObjectActors.Length(), 1u);
	auto* door = static_cast<zoxMorvaneBGObjectDoor*>(level.m_pBGObjectActors[0]);
	ASSERT_TRUE(door->InstanceOf(zoxMorvaneBGObjectDoor::info));
	NextFrame();
	ASSERT_EQ(door->m_cCOB.m_models.Length(), 1u);
	ASSERT_TRUE(door->m_cCOB.m_models[0]->m_bLoaded) << "read on the main thread";

	const zoxMatrix camera = LookAlongX(zoxVec3(400, 512, 256));
	const auto draw = [&](bool withDoor, const char* shot) {
		ShowLivePose(door->m_cCOB.m_root);
		ClearToBlack();
		zoxRHI::cState->SetDepth(true);
		zoxRHI::cState->SetDepthFunc(RCF_LEQUAL);
		zoxRHI::cState->SetDepthMask(1);
		zoxRHI::cState->SetClearDepth(1.0f);
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_DEPTH);
		zoxMorvaneScene::DrawLevel(level, camera);
		if (withDoor) {
			// World times an identity view, then the whole camera.
			zoxMorvaneScene::subView_s view;
			zoxMorvaneSceneObjectView drawn(view);
			door->DoSceneProcessing(&drawn);
			zoxMorvaneScene::DrawModels(view.models, camera);
			zoxMorvaneScene::ClearModels(view.models);
		}
		if (shot) {
			SaveOpaqueShot(shot);
		}
	};
	// Screen points from the top inside the opening: its middle, and lower left.
	const struct {
		int x, y;
	} probes[] = {{WIDTH / 2, HEIGHT / 2}, {WIDTH / 2 + 20, HEIGHT / 2 + 30}};
	draw(false, nullptr);
	rgba_t bare[2];
	for (int p = 0; p < 2; ++p) {
		bare[p] = ReadPixelTopDown(probes[p].x, probes[p].y, HEIGHT);
	}
	for (bool open : {false, true}) {
		if (open) {
			door->OpenDoor();
			for (int t = 0; t < 200 && door->m_doorState != zoxMorvaneBGObjectDoor::DOOR_OPEN; ++t) {
				door->Tick();
			}
			ASSERT_EQ(door->m_doorState, zoxMorvaneBGObjectDoor::DOOR_OPEN);
		}
		draw(true, open ? "door-open" : "door-closed");
		for (int p = 0; p < 2; ++p) {
			const rgba_t pixel = ReadPixelTopDown(probes[p].x, probes[p].y, HEIGHT);
			// Shut, the door hides the next room; open, the picture is the bare level's.
			EXPECT_EQ(Same(pixel, bare[p]), open) << (open ? "open" : "shut") << " at " << probes[p].x << ","
												  << probes[p].y << ": " << PixelText(pixel) << " against "
												  << PixelText(bare[p]);
		}
	}
	NextFrame();
}

}
