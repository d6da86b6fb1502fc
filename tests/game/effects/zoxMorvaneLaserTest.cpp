// Laser beams: their records in the lock-free block pool, their end when
// their particle or owner goes, and what a sub-view gets of them in the
// rooms of the "chain" fixture built by the level tool.
#include "game/effects/zoxMorvaneLaserManagerLocal.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneObject.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxSpriteManager.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/NullEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An engine whose frame number the test moves.
class FrameEngine : public NullEngine {
public:
	// Takes over the global engine pointer and keeps the one it found, which the destructor puts
	// back. Engines installed this way have to be destroyed in the reverse order of their
	// creation.
	FrameEngine() : m_pPrevious(zox::cEngine) { zox::cEngine = this; }
	~FrameEngine() { zox::cEngine = m_pPrevious; }

private:
	zoxEngine* m_pPrevious;
};

// Beams, particles and the game are reached through references to globals, so whatever a test
// leaves in them is there for the next one. The constructor and destructor both clean up for that
// reason.
class Lasers : public ::testing::Test {
protected:
	Lasers() {
		fake.app.nextAnswer = CONTINUE_ANSWER;
		// The command list is shared by all tests of the run, so only the first one to get here
		// initialises it.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		// Each test numbers its particle files from l0 again while the manager is shared, so it
		// starts from a reset one.
		manager.Reset();
		// Four frames side by side, each a quarter of the sheet wide: frame 2 runs from u 0.5 to
		// 0.75.
		for (int i = 0; i < 4; ++i) {
			spriteInfo_t frame{};
			frame.index = i;
			frame.uLeft = 0.25f * static_cast<float>(i);
			frame.uRight = frame.uLeft + 0.25f;
			frame.vTop = 0.0f;
			frame.vBottom = 1.0f;
			sheet.sprites.Add(frame);
		}
		// A new beam has traceFrame 0, so counting from 1 keeps it from looking as if it had been
		// traced in the current frame.
		engine.m_iFrameCount = 1;
	}
	// Beams go first, because they refer to particles and owners. The fixture's own references are
	// dropped before the updates, so they do not hold the removed objects during those passes. The
	// level goes last, after the objects linked into its groups.
	~Lasers() override {
		lasers.OnShutdown();
		manager.KillAll();
		for (const zoxRefCountPtr<zoxMorvaneObject>& object : objects) {
			object->Remove();
		}
		objects.clear();
		game.UpdateGameObjects();
		game.UpdateGameObjects();
		manager.Reset();
		zoxMorvaneGame::GetLevel().Reset();
	}

	// The returned pointer stays good until the destructor, because the objects list holds a
	// reference to it.
	zoxMorvaneObject* Owner(const zoxVec3& at = zoxVec3(), uint32_t group = 0) {
		zoxMorvaneObject* object = new zoxMorvaneObject();
		objects.emplace_back(object);
		object->m_vOrigin = at;
		object->SetAndLinkGroup(group);
		return object;
	}
	// Writes a definition file of its own for every call, so two calls never share an entry: the
	// first gives particles/l0 with typeID 500, the second particles/l1 with 501. The path is
	// built before m_next is raised. The spawn can return null, which callers that use the
	// particle directly have to check.
	zoxParticle* Particle(const std::string& keys = "frames = 100") {
		const std::string path = "particles/l" + std::to_string(m_next);
		files.push_back(path);
		const std::string text = "fx [ 1 ] = { typeID = " + std::to_string(500 + m_next++) +
			"\n{ probability = 100 instances = 1 airFriction = 1 " + keys + " }\n}\n";
		EXPECT_TRUE(harness.WriteFile(path, std::vector<uint8_t>(text.begin(), text.end())));
		return manager.SpawnParticle(zoxStr(path.c_str()), nullptr, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1), 0,
			nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	}
	int LiveBeams() {
		int count = 0;
		zoxLinklist<zoxMorvaneLaser>& head = lasers.LiveList();
		// The list is a ring with the head as its sentinel: the walk ends on coming back to it,
		// and an empty list counts 0.
		for (zoxLinklist<zoxMorvaneLaser>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			++count;
		}
		return count;
	}
	static int Nodes(const zoxMorvaneScene::commandList_t& list) {
		int count = 0;
		list.ForEach([&count](zoxRenderCommandBase*) { ++count; });
		return count;
	}

	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	FrameEngine engine;
	levelbuild::LevelHarness harness;
	zoxMorvaneLaserManagerLocal& lasers = g_cLaserManager;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	sprite_s sheet;
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> objects;
	// Paths in the order they were written, so back() names the file of the latest Particle()
	// call.
	std::vector<std::string> files;
	int m_next = 0;
};

TEST_F(Lasers, ASpawnWithoutOwnerParticleOrSpriteMakesNoBeamAndCountsNothing) {
	zoxMorvaneObject* owner = Owner();
	zoxParticle* particle = Particle();
	ASSERT_NE(particle, nullptr);
	struct missingCase_s {
		const char* label;
		zoxMorvaneObject* object;
		zoxParticle* particle;
		const sprite_s* sprite;
	};
	const missingCase_s cases[] = {
		{"no owner", nullptr, particle, &sheet},
		{"no particle", owner, nullptr, &sheet},
		{"no sprite", owner, particle, nullptr},
	};
	for (const missingCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		// Both counts are compared because a block taken and dropped again could leave the used
		// count as it was and still show up as an extra free one.
		const int32_t used = lasers.UsedBlocks();
		const int32_t free = lasers.FreeBlocks();
		EXPECT_EQ(lasers.SpawnLaser(c.object, c.particle, c.sprite), nullptr);
		EXPECT_EQ(lasers.UsedBlocks(), used);
		EXPECT_EQ(lasers.FreeBlocks(), free);
	}
	EXPECT_EQ(LiveBeams(), 0);
}

TEST_F(Lasers, ABeamEndsAfterTheTickItsParticleOrOwnerGoesAndItsBlockIsReused) {
	struct endCase_s {
		const char* label;
		bool particleGoes;
	};
	const endCase_s cases[] = {{"the particle is removed", true}, {"the owner is removed", false}};
	for (const endCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxMorvaneObject* owner = Owner();
		zoxParticle* particle = Particle();
		zoxMorvaneLaser* beam = lasers.SpawnLaser(owner, particle, &sheet);
		ASSERT_NE(beam, nullptr);
		EXPECT_EQ(beam->frame, 0u);
		EXPECT_EQ(beam->traceFrame, 0);
		EXPECT_EQ(beam->object.Get(), owner);
		EXPECT_EQ(beam->particle.Get(), particle);
		// Counted with the beam alive, so used - 1 below is the level without it.
		const int32_t used = lasers.UsedBlocks();
		lasers.OnTick();
		EXPECT_EQ(LiveBeams(), 1) << "both alive: it stays";
		if (c.particleGoes) {
			particle->Remove();
		} else {
			owner->Remove();
		}
		EXPECT_EQ(LiveBeams(), 1) << "until the next tick";
		lasers.OnTick();
		EXPECT_EQ(LiveBeams(), 0);
		EXPECT_EQ(lasers.UsedBlocks(), used - 1);
		const int32_t free = lasers.FreeBlocks();
		ASSERT_GE(free, 1);
		// The free queue lasts for the run: blocks dropped by earlier tests
		// wait ahead of this one, which comes back after them.
		zoxMorvaneLaser* again = nullptr;
		// Exactly as many spawns as there are free blocks, so the last one gets the block dropped
		// last. With two older blocks waiting, free is 3 and the third spawn returns the beam's
		// address.
		for (int32_t spawn = 0; spawn < free; ++spawn) {
			again = lasers.SpawnLaser(Owner(), Particle(), &sheet);
		}
		EXPECT_EQ(again, beam) << "the dropped block comes back in its turn";
		EXPECT_EQ(lasers.FreeBlocks(), 0);
		EXPECT_EQ(lasers.UsedBlocks(), used - 1 + free);
		// Drops the beams of the loop above, so the second case starts with no live beam.
		lasers.OnShutdown();
		EXPECT_EQ(lasers.UsedBlocks(), used - 1);
	}
}

TEST_F(Lasers, TheGameStateStoppingOrTheGameShuttingDownDropsEveryBeam) {
	const zoxEvent<>* events[] = {&zoxGameEvents::OnGameStateStop, &zoxGameEvents::OnShutdown};
	for (const zoxEvent<>* event : events) {
		SCOPED_TRACE(event->Name());
		const int32_t used = lasers.UsedBlocks();
		for (int i = 0; i < 3; ++i) {
			ASSERT_NE(lasers.SpawnLaser(Owner(), Particle(), &sheet), nullptr);
		}
		EXPECT_EQ(LiveBeams(), 3);
		// Goes through the game's delegate instead of calling the manager, so the test also fails
		// if the manager is not bound to one of the two events.
		zoxGameLocal::Delegate().Exec(*event);
		EXPECT_EQ(LiveBeams(), 0);
		EXPECT_EQ(lasers.UsedBlocks(), used);
	}
}

TEST_F(Lasers, AParticleWithALaserSpriteStartsItsBeamFromItsObjectOwner) {
	zoxParticle* plain = Particle();
	ASSERT_NE(plain, nullptr);
	const std::string path = files.back();
	// The laser is set by hand in the entry the first spawn already loaded. The later spawns name
	// the same path and so find it there.
	manager.Load(zoxStr(path.c_str()))->particle[0].laser = &sheet;
	zoxRefCountPtr<zoxActor> notAnObject(new zoxActor());
	struct ownerCase_s {
		const char* label;
		zoxActor* owner;
		int beams;
	};
	const ownerCase_s cases[] = {
		{"an object owner", Owner(), 1},
		{"an actor that is no object", notAnObject.Get(), 0},
		{"no owner", nullptr, 0},
	};
	for (const ownerCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxParticle* p = manager.SpawnParticle(zoxStr(path.c_str()), c.owner, zoxVec3(), zoxVec3(), zoxQuat(0, 0, 0, 1),
			0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(LiveBeams(), c.beams);
		if (c.beams > 0) {
			EXPECT_EQ(lasers.LiveList().NextNode()->Owner()->particle.Get(), p);
			EXPECT_EQ(lasers.LiveList().NextNode()->Owner()->sprite, &sheet);
		}
		// Without this the beam of the first case would still be counted in the two that expect
		// none.
		lasers.OnShutdown();
	}
	// The sheet dies with the fixture, so the loaded entry must not keep pointing at it.
	manager.Load(zoxStr(path.c_str()))->particle[0].laser = nullptr;
	notAnObject->Remove();
}

TEST(LaserFrames, TheBeamRunsThroughItsSpriteOverItsParticlesLife) {
	struct frameCase_s {
		float life;
		int32_t frames;
		uint32_t frameCount;
		uint32_t frame;
	};
	// The expected frame is the part of life already spent times the frame count, rounded down and
	// held inside the sheet. 74 of 100 leaves 0.26 spent, times 4 is 1.04, so frame 1; 76 gives
	// 0.96, so frame 0. A life below 0 stays on the last frame, one above the total on the first,
	// and a sheet without frames gives 0.
	const frameCase_s cases[] = {
		{50.0f, 100, 4, 2},
		{100.0f, 100, 4, 0},
		{76.0f, 100, 4, 0},
		{74.0f, 100, 4, 1},
		{1.0f, 100, 4, 3},
		{-1.0f, 100, 4, 3},
		{120.0f, 100, 4, 0},
		{50.0f, 100, 0, 0},
	};
	for (const frameCase_s& c : cases) {
		EXPECT_EQ(zoxMorvaneLaserManagerLocal::FrameFor(c.life, c.frames, c.frameCount), c.frame)
			<< c.life << " of " << c.frames << " on " << c.frameCount;
	}
}

// Gathering ----------------------------------------------------------------------------

class LaserViews : public Lasers {
protected:
	LaserViews() {
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		// The error text is kept for the tests to assert on, since a fatal gtest assertion cannot
		// be used in a constructor.
		loadError = CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, "chain");
	}
	zoxMorvaneScene::subView_s* View(bool seesTheRoom) {
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
		if (seesTheRoom) {
			view->visibility.AddVisibleGroup(&zoxMorvaneGame::GetLevel()->Group(0), zoxClipScreenRect());
		}
		return view;
	}
	// Runs before the base destructor, so the sub-views, which were given a group of the level, go
	// while the level still exists.
	~LaserViews() override {
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}

	std::string loadError;
};

TEST_F(LaserViews, WithoutABeamAViewGetsNoNodeNotEvenTheStateRestoringOne) {
	ASSERT_EQ(loadError, "");
	zoxMorvaneScene::subView_s* view = View(true);
	zoxMorvaneScene::AddLasers(view);
	EXPECT_EQ(Nodes(view->overlayCommands), 0);
}

TEST_F(LaserViews, TheRayIsCastOncePerFrameByTheFirstViewThatSeesTheBeamsStart) {
	ASSERT_EQ(loadError, "");
	// In the first room (0..1024 each way) at its middle height, facing +y.
	zoxMorvaneObject* owner = Owner(zoxVec3(512, 300, 256));
	zoxParticle* particle = Particle("frames = 100 translation = { 0 20 0 }");
	ASSERT_NE(particle, nullptr);
	// Half of 100 frames, which on the four-frame sheet is frame 2, checked at the end of the
	// loop.
	particle->m_life = 50.0f;
	zoxMorvaneLaser* beam = lasers.SpawnLaser(owner, particle, &sheet);
	ASSERT_NE(beam, nullptr);

	struct viewCase_s {
		const char* label;
		int32_t engineFrame;
		bool seesTheRoom;
		int32_t traceFrame;
		int nodes;
	};
	// The cases build on each other through the beam's traceFrame and must stay in this order: the
	// third draws without seeing the room because the second has already traced in frame 7. Two
	// nodes are the beam's own and the one restoring the state.
	const viewCase_s cases[] = {
		{"a view that does not see the start draws nothing", 7, false, 0, 0},
		{"the first view that sees it traces", 7, true, 7, 2},
		{"a later view of the frame uses that end even unseen", 7, false, 7, 2},
		{"the next frame traces again", 8, true, 8, 2},
	};
	for (const viewCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		engine.m_iFrameCount = c.engineFrame;
		const zoxVec3 untouched(-1, -1, -1);
		// A mark no trace in this room can produce, since the room starts at 0 on each axis. If it
		// survives the call, no ray was cast.
		beam->end = untouched;
		const int32_t before = beam->traceFrame;
		zoxMorvaneScene::subView_s* view = View(c.seesTheRoom);
		zoxMorvaneScene::AddLasers(view);
		EXPECT_EQ(beam->traceFrame, c.traceFrame);
		EXPECT_EQ(Nodes(view->overlayCommands), c.nodes);
		if (c.traceFrame != before) {
			// The wall at y 1024, pulled back off it.
			EXPECT_NEAR(beam->end.y, 1024.0f - zoxMorvaneRayCast::PULL_BACK, 0.5f);
			EXPECT_NEAR(beam->end.x, 512.0f, 0.5f);
		} else {
			EXPECT_EQ(beam->end, untouched) << "no second trace";
		}
		if (c.nodes == 2) {
			EXPECT_EQ(beam->frame, 2u) << "half its life on four frames";
		}
	}
}

}
