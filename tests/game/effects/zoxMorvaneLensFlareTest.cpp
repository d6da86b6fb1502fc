// Lens flares: the definition reader, the manager's one load, the layout's
// edge and distance fades and its row through the screen centre, and the
// recording of flares into a sub-view in the pillar room, hidden by the
// pillar but not by an enemy.
#include "game/effects/zoxMorvaneLensFlare.h"

#include "core/zoxParser.h"
#include "framework/zoxException.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxGameInstance.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Keeps the name instead of loading a sprite, so the reader can be tested without a renderer.
struct silentListener_s final : lensFlareFileListener {
	void Sprite(const char* name, int32_t, zoxMorvaneLensFlare&) override { sprite = name; }
	std::string sprite;
};

// The manager is global and reads its folder once until it is reset. Resetting it on both sides
// keeps one test's definitions out of the next.
class LensFlareFiles : public ::testing::Test {
protected:
	LensFlareFiles() { g_cLensFlareManager.Reset(); }
	~LensFlareFiles() override { g_cLensFlareManager.Reset(); }

	// Reads text as a flare file with the parser in exception mode.
	zoxMorvaneLensFlare Read(const std::string& text) {
		// Every call overwrites the same path, so a test can read several texts in turn. A syntax
		// error leaves as an exception, and a file that does not open gives a flare without
		// elements.
		files.Set("lensflares/read.zlf", text);
		zoxParserAutoRelease parser;
		parser->SetExceptionMode(true);
		zoxLexer* lexer = parser->Open("lensflares/read.zlf", nullptr);
		zoxMorvaneLensFlare flare;
		if (lexer != nullptr) {
			ParseLensFlareFile(*lexer, flare, listener);
		}
		return flare;
	}

	ScopedFakePlatformApp fake;
	MemoryPakFiles files;
	silentListener_s listener;
};

// The keys glare and twinkle are unknown and must not disturb what follows them. The second
// element names no scale and keeps 0, and a colour of three numbers gets alpha 255.
TEST_F(LensFlareFiles, ElementsTakeTheirKeysAndSkipEverythingElse) {
	const zoxMorvaneLensFlare flare = Read("sprite \"sprites/lensflare\"\nglare 4\nnumlensflares 2\n{\n"
										   "{ scale 4.5 offset 0.25 spriteindex 3 color 10 20 30 twinkle }\n"
										   "{ color 255 0 7 }\n}\n");
	EXPECT_EQ(listener.sprite, "sprites/lensflare");
	ASSERT_EQ(flare.elements.Length(), 2u);
	EXPECT_EQ(flare.elements[0].scale, 4.5f);
	EXPECT_EQ(flare.elements[0].offset, 0.25f);
	EXPECT_EQ(flare.elements[0].spriteindex, 3);
	EXPECT_EQ(flare.elements[0].color, zoxColor(10, 20, 30, 255));
	EXPECT_EQ(flare.elements[1].scale, 0.0f);
	EXPECT_EQ(flare.elements[1].color, zoxColor(255, 0, 7, 255));
}

TEST_F(LensFlareFiles, SyntaxErrorsAreTheParsersNamingTheirLine) {
	struct case_s {
		const char* text;
		int line;
	};
	// In order: an element without its opening brace, a word where a number belongs, a sprite name
	// without quotes, and a count far beyond the elements that follow. Each number is the line the
	// faulty token stands on, such as 3 for the sprite after two empty lines.
	const case_s cases[] = {
		{"numlensflares 1\n{\n  scale 2 }\n}\n", 3},
		{"numlensflares 1 {\n{ scale big }\n}\n", 2},
		{"\n\nsprite lensflare\n", 3},
		{"numlensflares 100000 { }", 1},
	};
	for (const case_s& c : cases) {
		try {
			Read(c.text);
			// Reached only when Read did not throw, which is itself the failure.
			ADD_FAILURE() << "no error for: " << c.text;
		} catch (const zoxException& error) {
			EXPECT_NE(std::string(error.GetMessage()).find("line = " + std::to_string(c.line)), std::string::npos)
				<< c.text << " gave " << error.GetMessage();
		}
	}
}

TEST_F(LensFlareFiles, DefinitionsLoadOnceAtTheFirstAskAndAreFoundByTheirExactPath) {
	files.Set("lensflares/a.zlf", "numlensflares 1 { { scale 2 } }");
	files.Set("lensflares/readme.txt", "numlensflares 1 { { scale 2 } }");
	zoxMorvaneLensFlare* flare = zoxMorvaneGame::GetLensFlare(zoxStr("lensflares/a.zlf"));
	ASSERT_NE(flare, nullptr);
	EXPECT_TRUE(g_cLensFlareManager.Loaded());
	EXPECT_EQ(flare->elements.Length(), 1u);
	EXPECT_EQ(zoxMorvaneGame::GetLensFlare(zoxStr("lensflares/A.zlf")), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetLensFlare(zoxStr("lensflares/readme.txt")), nullptr);
	// The game's start does not read the folder again.
	files.Set("lensflares/a.zlf", "numlensflares 3 { { } { } { } }");
	files.Set("lensflares/b.zlf", "numlensflares 1 { { } }");
	// The manager is already loaded, so this must neither refill the definition, which would show
	// 3 elements, nor pick up the new file. The pointer taken earlier stays in use across the
	// call.
	g_cLensFlareManager.OnGameStart();
	EXPECT_EQ(flare->elements.Length(), 1u);
	EXPECT_EQ(zoxMorvaneGame::GetLensFlare(zoxStr("lensflares/b.zlf")), nullptr);
}

// Layout -----------------------------------------------------------------------------

constexpr float LENS_FLARE_WIDTH = 640.0f;
constexpr float LENS_FLARE_HEIGHT = 480.0f;

// At the origin, looking along +y.
zoxRenderView MakeView(const zoxVec3& eye = zoxVec3()) {
	// The matrices are built from the size, field of view and origin, and the planes come after
	// them, so a value set later would not reach either.
	zoxRenderView view;
	view.SetWidthHeight(LENS_FLARE_WIDTH, LENS_FLARE_HEIGHT);
	view.SetFOV(90.0f);
	view.m_vOrigin = eye;
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view;
}

// Distances are positive inside the view, so the minimum belongs to the edge the point is closest
// to, and a negative result means it lies beyond at least one plane.
float SmallestPlane(const zoxRenderView& view, const zoxVec3& p) {
	float smallest = 1e30f;
	for (int plane : {0, 1, 2, 3, zoxRenderView::NEAR_PLANE}) {
		smallest = std::min(smallest, view.m_planes[plane].Distance(p));
	}
	return smallest;
}

// The point at depth y, to the side along x, whose smallest plane value is
// the one asked for.
zoxVec3 PointWithPlaneValue(const zoxRenderView& view, float y, float value) {
	// Halves the span between the axis and a point well outside a 90 degree view; for depth 400 it
	// starts with 0 to 1600 and tries 800. The value asked for must be below the one on the axis.
	// The inner end is returned, so the point lies just on the visible side of the value.
	float inside = 0.0f, outside = 4.0f * y;
	for (int i = 0; i < 60; ++i) {
		const float middle = (inside + outside) * 0.5f;
		(SmallestPlane(view, zoxVec3(middle, y, 0)) > value ? inside : outside) = middle;
	}
	return zoxVec3(inside, y, 0);
}

TEST(LensFlareLayout, FadesWithDistanceAndTowardsTheScreenEdges) {
	const zoxRenderView view = MakeView();
	struct case_s {
		const char* what;
		zoxVec3 position;
		bool shown;
		float alpha;
	};
	// The distances fit a fade of (2560 - d) / 1280 held at 1: 1920 gives 640 / 1280 = 0.5. The
	// edges fit the smallest plane value over 256: 128 gives 0.5. The edge cases sit at depth 400,
	// near enough that the distance takes nothing away.
	const case_s cases[] = {
		{"near, in the middle", {0, 600, 0}, true, 1.0f},
		{"1920 away", {0, 1920, 0}, true, 0.5f},
		{"2560 away", {0, 2560, 0}, false, 0.0f},
		{"beyond", {0, 4000, 0}, false, 0.0f},
		{"plane value 128", PointWithPlaneValue(view, 400, 128.0f), true, 0.5f},
		{"plane value 1", PointWithPlaneValue(view, 400, 1.0f), true, 1.0f / 256.0f},
		{"just beyond the side", PointWithPlaneValue(view, 400, 0.0f) + zoxVec3(1, 0, 0), false, 0.0f},
		{"behind the eye", {0, -300, 0}, false, 0.0f},
	};
	for (const case_s& c : cases) {
		lensFlareLayout_s layout;
		EXPECT_EQ(LayoutLensFlare(view, c.position, layout), c.shown) << c.what;
		if (c.shown) {
			EXPECT_NEAR(layout.alpha, c.alpha, 1e-3f) << c.what;
		}
	}
}

TEST(LensFlareLayout, ElementsRunFromTheParticleThroughTheScreenCentre) {
	const zoxRenderView view = MakeView();
	lensFlareLayout_s centred;
	ASSERT_TRUE(LayoutLensFlare(view, zoxVec3(0, 500, 0), centred));
	EXPECT_NEAR(centred.step.x, 0.0f, 1e-3f) << "a centred flare piles its elements up";
	EXPECT_NEAR(centred.step.y, 0.0f, 1e-3f);
	// With no step every element sits on the centre, so even element 3 has full brightness.
	EXPECT_EQ(LensFlareElementBrightness(view, centred, 3), 255);

	lensFlareLayout_s off;
	ASSERT_TRUE(LayoutLensFlare(view, zoxVec3(200, 500, 100), off));
	const zoxVec2 toCentre(LENS_FLARE_WIDTH / 2 - off.origin.x, LENS_FLARE_HEIGHT / 2 - off.origin.y);
	// The step points at the centre and is 0.4 of the way there, scaled by
	// the larger of its sides.
	EXPECT_NEAR(off.step.x * toCentre.y - off.step.y * toCentre.x, 0.0f, 1e-2f);
	// The cross product above is also 0 for a step pointing away from the centre; a positive dot
	// product rules that out.
	EXPECT_GT(off.step.x * toCentre.x + off.step.y * toCentre.y, 0.0f);
	const float length = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y);
	const float larger = std::max(std::fabs(toCentre.x), std::fabs(toCentre.y));
	// With the centre at (-120, 50) from the particle, the length is 130 and the larger side 120,
	// so the step along x is 120 / 120 * 130 * 0.4 = 52.
	EXPECT_NEAR(std::fabs(off.step.x), std::fabs(toCentre.x) / larger * length * 0.4f, 1e-2f);
	// The element nearest the centre is the brightest.
	EXPECT_GT(LensFlareElementBrightness(view, off, 2), LensFlareElementBrightness(view, off, 0));
}

// Recording --------------------------------------------------------------------------

class LensFlareRecording : public ::testing::Test {
protected:
	LensFlareRecording() {
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		error = CollisionLevels::LoadRooms(level, harness, "pillar");
		// The global pointer is lent a level that is a member of this fixture, so the destructor
		// has to take it back without deleting it.
		zoxMorvaneGame::GetLevel().Reset(&level);
		flare.elements.Add(lensFlareElement_s{});
		flare.elements.Add(lensFlareElement_s{});
		flare.elements.Add(lensFlareElement_s{});
		entry.bLensFlares = true;
		entry.lensflare = &flare;
		// In the room, short of the pillar (x and y 640..896), looking along +y.
		view.renderView = MakeView(zoxVec3(768, 100, 256));
		view.startGroup = 0;
		view.visibility.AddVisibleGroup(&level.Group(0), zoxClipScreenRect());
	}
	// Particles point at the entry and sit in a group of the level, so they are removed while both
	// still exist.
	~LensFlareRecording() override {
		for (zoxParticle* particle : particles) {
			particle->Remove();
		}
		game.UpdateGameObjects();
		game.UpdateGameObjects();
		// Release gives up the pointer without deleting; Reset would destroy a level the fixture
		// destroys itself.
		zoxMorvaneGame::GetLevel().Release();
		view.Destroy();
	}

	// Made without the manager. All particles share the one entry, so changing its flag changes
	// every flare of the test.
	zoxParticle* Particle(const zoxVec3& at) {
		zoxParticle* particle = static_cast<zoxParticle*>(zoxParticle::Create());
		particle->m_pInfo = &entry;
		particle->m_vOrigin = at;
		particle->m_group = 0;
		particles.push_back(particle);
		return particle;
	}
	int Nodes() const {
		int count = 0;
		view.overlayCommands.ForEach([&](zoxRenderCommandBase*) { ++count; });
		return count;
	}

	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	zoxMorvaneLevel level;
	std::string error;
	zoxMorvaneLensFlare flare;
	particleFx_s entry;
	zoxMorvaneScene::subView_s view;
	std::vector<zoxParticle*> particles;
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> objects;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
};

TEST_F(LensFlareRecording, EachFlareRecordsItsStateItsElementsAndItsClosing) {
	ASSERT_EQ(error, "");
	zoxMorvaneScene::AddLensFlare(&view, Particle({300, 1400, 256}));
	EXPECT_EQ(Nodes(), 1 + 3 + 1);
	zoxMorvaneScene::AddLensFlare(&view, Particle({350, 1300, 200}));
	// Flares do not share their state and closing nodes: two of them make 10 nodes, not 8.
	EXPECT_EQ(Nodes(), 2 * (1 + 3 + 1));
}

TEST_F(LensFlareRecording, APillarHidesTheFlareAnEnemyDoesNot) {
	ASSERT_EQ(error, "");
	// The eye is at x 768, the middle of the pillar, so the straight line along +y meets it at y
	// 640.
	zoxMorvaneScene::AddLensFlare(&view, Particle({768, 1400, 256}));
	EXPECT_EQ(Nodes(), 0) << "seen through the pillar";

	// On the clear line to a particle beside the pillar.
	zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
	enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
	// Halfway between the eye at (768, 100) and the particle at (300, 1400). The same line passes
	// y 640 at about x 574, clear of the pillar's side at 640.
	enemy->m_vOrigin = zoxVec3(534, 750, 256);
	enemy->m_fRadius = 60.0f;
	enemy->m_dwGroup = 0;
	objects.emplace_back(enemy);
	enemy->SetAndLinkGroup(0);
	zoxMorvaneRayCast ray;
	// Proves that the enemy really blocks this line. Without it the last expectation would also
	// hold with the enemy standing elsewhere.
	ASSERT_TRUE(ray.Trace(view.renderView.m_vOrigin, zoxVec3(300, 1400, 256), 0, nullptr, 0, nullptr));
	ASSERT_EQ(ray.hitObject, enemy) << "the enemy is not in the way";
	zoxMorvaneScene::AddLensFlare(&view, Particle({300, 1400, 256}));
	EXPECT_EQ(Nodes(), 1 + 3 + 1);
}

TEST_F(LensFlareRecording, NothingWithoutTheEntrysFlagOrAVisibleGroup) {
	ASSERT_EQ(error, "");
	entry.bLensFlares = false;
	zoxMorvaneScene::AddLensFlare(&view, Particle({300, 1400, 256}));
	entry.bLensFlares = true;
	zoxParticle* elsewhere = Particle({300, 1400, 256});
	// Only group 0 was made visible in the view, so a particle in group 5 must be left out.
	elsewhere->m_group = 5;
	zoxMorvaneScene::AddLensFlare(&view, elsewhere);
	zoxParticle* removed = Particle({300, 1400, 256});
	removed->Remove();
	zoxMorvaneScene::AddLensFlare(&view, removed);
	EXPECT_EQ(Nodes(), 0);
}

}
