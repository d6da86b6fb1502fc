/*
 * Checks what is prepared before a scene is drawn: the pool of light records, the colour a point
 * takes from the level's cells, and the gathering of objects, level sections and particles into
 * sub-views. The gathering tests build a small level, create views with a fixed camera, call
 * ProcessSceneForSubViews and read the records it left in each view. The level pointer, light
 * pool, sub-view lists and cheat flags are shared by the whole program, so each test hands back
 * what it took. Levels are owned by the tests and only lent to the game.
 */
#include "game/framework/zoxMorvanePsychedelic.h"
#include "game/scene/zoxMorvaneScene.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "renderer/zoxSpriteManager.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/FakeNetwork.h"
#include "support/LevelLayout.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace {

TEST(MorvaneSceneLightPool, FullPoolGivesNoneUntilARecordComesBack) {
	zoxMorvaneLightObjPool& pool = zoxMorvaneLightObjPool::Instance();
	// The pool is shared, so records already in use are counted first and the checks are made
	// relative to that number.
	const int32_t before = pool.UsedCount();
	std::vector<drawLight_s*> taken;
	while (drawLight_s* light = pool.GetObjectFromPool()) {
		taken.push_back(light);
		// Stops the loop if the pool never runs dry, where it would otherwise go on without end.
		ASSERT_LE(taken.size(), static_cast<size_t>(zoxMorvaneLightObjPool::CAPACITY));
	}
	EXPECT_EQ(static_cast<int32_t>(taken.size()) + before, zoxMorvaneLightObjPool::CAPACITY);

	pool.Release(taken.back());
	taken.pop_back();
	drawLight_s* again = pool.GetObjectFromPool();
	ASSERT_NE(again, nullptr);
	// A reused block starts over as a fresh point light.
	EXPECT_EQ(again->type, drawLight_s::TYPE_POINT);
	EXPECT_EQ(again->color, zoxColor(0, 0, 0, 255));
	// A minimum above the maximum marks an empty box, so the bounds of the light's earlier use are
	// gone.
	EXPECT_GT(again->bound.m_vMin.x, again->bound.m_vMax.x);
	taken.push_back(again);

	for (drawLight_s* light : taken) {
		pool.Release(light);
	}
	EXPECT_EQ(pool.UsedCount(), before);
}

TEST(MorvaneSceneLightPool, LiveListRunsOldestFirst) {
	zoxMorvaneLightObjPool& pool = zoxMorvaneLightObjPool::Instance();
	drawLight_s* first = pool.GetObjectFromPool();
	drawLight_s* second = pool.GetObjectFromPool();
	ASSERT_TRUE(first && second);
	std::vector<drawLight_s*> order;
	// The list is a ring whose head is no record, so the walk ends on coming back to it. Other
	// lights may be live already, which is why only the last two places are compared.
	for (zoxLinklist<drawLight_s>* node = pool.FrameList().NextNode(); node != &pool.FrameList();
	     node = node->NextNode()) {
		order.push_back(node->Owner());
	}
	ASSERT_GE(order.size(), 2u);
	EXPECT_EQ(order[order.size() - 2], first);
	EXPECT_EQ(order.back(), second);
	pool.Release(first);
	pool.Release(second);
}

// A group with a 2 x 3 x 2 grid of 100-unit cells from (-100, 0, 50), each
// cell its own colour, and a group without cells.
TEST(MorvaneSceneCells, TheNearestCellsColourAnswersAPointClampedToTheGrid) {
	zoxMorvaneLevel level;
	level.m_groups.Init(2);
	levelGroup_s& lit = level.m_groups[0];
	lit.cellSize = 100.0f;
	lit.cells.Init(1);
	groupCell_s& grid = lit.cells[0];
	grid.origin = zoxVec3(-100, 0, 50);
	grid.numX = 2;
	grid.numY = 3;
	grid.numZ = 2;
	lit.cellColors.Init(12);
	for (uint8_t i = 0; i < 12; ++i) {
		// With i up to 11 the red value reaches 110 and the green falls to 189. Both fit a byte,
		// and no two cells share a colour, so a wrong index cannot pass unnoticed.
		lit.cellColors[i] = zoxColor(static_cast<uint8_t>(10 * i), static_cast<uint8_t>(200 - i), 7, 255);
	}
	// The level is a local, so it is only lent: Release further down takes the pointer back
	// without deleting it.
	zoxMorvaneGame::GetLevel().Reset(&level);
	// Cells are stored with x running fastest, then y, then z. For example, cell(1, 1, 1) is index
	// (1 * 3 + 1) * 2 + 1 = 9.
	const auto cell = [&](uint32_t x, uint32_t y, uint32_t z) { return lit.cellColors[(z * 3 + y) * 2 + x]; };
	// A cell index is the distance from the origin divided by 100, rounded down and held within
	// the grid. The lower edge point (0, 100, 150) lies 100 from the origin on each axis and gives
	// (1, 1, 1), so an edge belongs to the cell above it. Points outside take the border cell, NaN
	// takes index 0, and a missing grid or group answers white.
	const struct {
		const char* name;
		zoxVec3 point;
		uint32_t group;
		zoxColor expected;
	} cases[] = {
		{"first cell", {-50, 50, 100}, 0, cell(0, 0, 0)},
		{"along x", {50, 50, 100}, 0, cell(1, 0, 0)},
		{"along y", {-50, 250, 100}, 0, cell(0, 2, 0)},
		{"along z", {-50, 50, 200}, 0, cell(0, 0, 1)},
		{"on a cell's lower edge", {0, 100, 150}, 0, cell(1, 1, 1)},
		{"below and before the grid", {-900, -40, -300}, 0, cell(0, 0, 0)},
		{"beyond the grid", {900, 900, 900}, 0, cell(1, 2, 1)},
		{"a position no number takes the first cell", {std::nanf(""), 50, std::nanf("")}, 0, cell(0, 0, 0)},
		{"a group without cells", {0, 0, 0}, 1, zoxColor(255, 255, 255, 255)},
		{"a group the level lacks", {0, 0, 0}, 9, zoxColor(255, 255, 255, 255)},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxMorvaneScene::FindNearestCellColor(c.point, c.group), c.expected) << c.name;
	}
	zoxMorvaneGame::GetLevel().Release();
	EXPECT_EQ(zoxMorvaneScene::FindNearestCellColor(zoxVec3(), 0), zoxColor(255, 255, 255, 255)) << "no level";
}


// The gathering ---------------------------------------------------------------

// Counts the scene's calls per sub-view, each known by its camera.
class countingObject_t : public zoxMorvaneObject {
public:
	bool NeedsSceneProcessing() override { return needs; }
	// The camera's address serves as the view's identity, so the recorded pointers mean something
	// only while the sub-views exist.
	void DoSceneProcessing(zoxMorvaneObjectView* view) override { calls.push_back(&view->Eye()); }

	bool needs = true;
	std::vector<const zoxRenderView*> calls;
};

class MorvaneSceneGatherTest : public ::testing::Test {
protected:
	void SetUp() override {
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		DropSubViews();
		zoxMorvaneGame::GetLevel().Reset(&level);
	}
	void TearDown() override {
		// Objects leave their groups before the references are dropped and the level is taken
		// back, so no group is left linking to a freed object.
		for (zoxRefCountPtr<countingObject_t>& object : objects) {
			object->UnlinkGroup();
		}
		objects.clear();
		DropSubViews();
		zoxMorvaneGame::GetLevel().Release();
		zoxGame::cLocal->SetCheatFlags(0);
	}
	static void DropSubViews() {
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}

	// A see-all view from y -800 looking along +y at the origin.
	zoxMorvaneScene::subView_s* View(uint32_t start = 0) {
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, start);
		// Frees these tests from the portal walk, but not from the camera: an object behind the
		// eye is still left out.
		view->visibility.seeAll = 1;
		zoxRenderView& camera = view->renderView;
		camera.m_vOrigin = zoxVec3(0.0f, -800.0f, 0.0f);
		camera.m_qRotation = zoxVec3(0.0f, 1.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
		camera.SetWidthHeight(320.0f, 240.0f);
		camera.SetupMatrices();
		// The planes come last, after the origin, rotation, size and matrices they depend on.
		camera.MakeClipPlanes();
		return view;
	}

	// The bounding box is updated before linking, because the link looks at the bounds to find the
	// groups the object overlaps. The fixture's list holds the reference, so the returned pointer
	// is good until TearDown.
	countingObject_t* Object(const zoxVec3& origin, uint32_t group) {
		countingObject_t* object = new countingObject_t();
		objects.emplace_back(object);
		object->m_vOrigin = origin;
		object->UpdateBoundingBox();
		object->SetAndLinkGroup(group);
		return object;
	}

	ScopedFakeNetwork network;
	zoxMorvaneLevel level;
	std::vector<zoxRefCountPtr<countingObject_t>> objects;
};

TEST_F(MorvaneSceneGatherTest, AnObjectIsProcessedOncePerSubViewWhateverTheGroupsItIsLinkedInto) {
	LevelLayout::BuildRow(level, 3);
	LevelLayout::SetVisible(level, 0, 1);
	// A doorway around the origin joins groups 0 and 1.
	LevelLayout::AddPortal(level, 0, 1, zoxBound(-10, -10, -10, 10, 10, 10));
	countingObject_t* doorway = Object(zoxVec3(), 0);
	ASSERT_EQ(doorway->NumOverlappingGroups(), 2);
	// At x 100 this object is clear of the doorway, which reaches only to 10, so it is the plain
	// case of an object in one group.
	countingObject_t* single = Object(zoxVec3(100.0f, 0.0f, 0.0f), 0);
	countingObject_t* hidden = Object(zoxVec3(-100.0f, 0.0f, 0.0f), 0);
	hidden->m_dwFlags |= zoxActor::FLAG_HIDDEN;
	countingObject_t* plain = Object(zoxVec3(0.0f, 100.0f, 0.0f), 0);
	plain->needs = false;
	// The eye is at y -800 and looks along +y, so an object at -900 is 100 units behind it.
	countingObject_t* behind = Object(zoxVec3(0.0f, -900.0f, 0.0f), 0);

	zoxMorvaneScene::subView_s* first = View();
	zoxMorvaneScene::subView_s* second = View();
	zoxMorvaneScene::ProcessSceneForSubViews();

	// Comparing the whole list checks three things at once: that each view was served, that none
	// was served twice, and that they came in creation order.
	const std::vector<const zoxRenderView*> both{&first->renderView, &second->renderView};
	EXPECT_EQ(doorway->calls, both) << "once in each view, though linked twice";
	EXPECT_EQ(single->calls, both);
	EXPECT_TRUE(hidden->calls.empty()) << "hidden";
	EXPECT_TRUE(plain->calls.empty()) << "needs no scene processing";
	EXPECT_TRUE(behind->calls.empty()) << "behind the eye";
}

TEST_F(MorvaneSceneGatherTest, EveryLevelSectionBecomesABatchAndPsychedelicModeTurnsThemAllToWater) {
	LevelLayout::BuildRow(level, 3);
	const zoxColor blue(0, 0, 200, 128);
	// Each group gets its own water type, 0 to 2, while the height stays 50. The two sections
	// differ in first index and flags, so they can be told apart in the batches.
	for (uint32_t g = 0; g < 3; ++g) {
		levelGroup_s& group = level.Group(g);
		group.texGroupList.Init(1);
		group.texGroupList[0].sections.Init(2);
		for (uint32_t s = 0; s < 2; ++s) {
			group.texGroupList[0].sections[s].firstIndex = 30 * s;
			group.texGroupList[0].sections[s].indexCount = 30;
			group.texGroupList[0].sections[s].flags = s;
		}
		group.waterType = static_cast<int32_t>(g);
		group.waterHeight = 50.0f;
		group.waterColor = blue;
	}
	struct row_s {
		uint32_t cheats;
		uint32_t group;
		uint8_t water;
		float waterLevel;
		bool cycling;
	};
	// Without cheats, type 0 is dry, type 1 is water up to the group's height of 50, and type 2 is
	// water whose level is 1e30 despite that height. With flag 0x800 the group's own type, height
	// and colour no longer matter: each batch is water at 1e30 in the cycling colour.
	const row_s rows[] = {
		{0, 0, 0, 50.0f, false},
		{0, 1, 1, 50.0f, false},
		{0, 2, 1, 1e30f, false},
		{0x800, 0, 1, 1e30f, true},
		{0x800, 1, 1, 1e30f, true},
		{0x800, 2, 1, 1e30f, true},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "cheats " << row.cheats << " group " << row.group);
		zoxGame::cLocal->SetCheatFlags(row.cheats);
		// Views of the previous row are dropped first, otherwise they would be gathered again with
		// the new flags.
		DropSubViews();
		zoxMorvaneScene::subView_s* view = View();
		zoxMorvaneScene::ProcessSceneForSubViews();
		std::vector<const zoxMorvaneScene::viewMXLModel_s*> batches;
		view->levelBatches.ForEach([&](const zoxMorvaneScene::viewMXLModel_s& batch) {
			if (batch.group == row.group) {
				batches.push_back(&batch);
			}
		});
		ASSERT_EQ(batches.size(), 2u);
		for (uint32_t s = 0; s < 2; ++s) {
			const zoxMorvaneScene::viewMXLModel_s& batch = *batches[s];
			EXPECT_EQ(batch.firstIndex, 30 * s);
			EXPECT_EQ(batch.indexCount, 30u);
			EXPECT_EQ(batch.sectionFlags, s);
			EXPECT_EQ(batch.clipRect.x1, 0.0f) << "the group's rectangle";
			EXPECT_EQ(batch.water, row.water);
			EXPECT_EQ(batch.waterLevel, row.waterLevel);
			EXPECT_EQ(batch.waterColor, row.cycling ? zoxMorvanePsychedelic::Color() : blue);
		}
	}
}

TEST_F(MorvaneSceneGatherTest, ATextureAnimationSkipsVerticesPastTheCountWithoutUsingACoordinatePair) {
	LevelLayout::BuildRow(level, 1);
	levelGroup_s& group = level.Group(0);
	zoxMorvaneLevelRenderResourcePtr resource(new zoxMorvaneLevelRenderResource("anim"));
	// The -1 coordinates appear nowhere in the animation, so a vertex that still has them was not
	// written.
	for (uint32_t v = 0; v < 5; ++v) {
		mxVtx_s vertex{};
		vertex.u = -1.0f;
		vertex.v = -1.0f;
		resource->vertices.Add(vertex);
	}
	group.renderResource = resource;
	group.texGroupList.Init(1);
	group.texGroupList[0].polyAnims.Init(1);
	zoxMorvanePolyAnim& anim = group.texGroupList[0].polyAnims[0];
	anim.m_dwNumFrames = 1;
	anim.m_dwFirstVertex = 1;
	// Vertices 2, 5 (one past the last) and 3.
	const uint16_t indices[] = {1, 4, 2};
	// The indices count from m_dwFirstVertex, so 1, 4 and 2 mean vertices 2, 5 and 3, of which 5
	// does not exist. Vertex 2 takes the pair (0.1, 0.2), vertex 5 is skipped without using a
	// pair, and vertex 3 takes (0.3, 0.4). The pair (0.5, 0.6) is left over.
	anim.m_vertexIndices.Init(3);
	for (uint32_t i = 0; i < 3; ++i) {
		anim.m_vertexIndices[i] = indices[i];
	}
	const float coords[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
	anim.m_frameCoords.Init(6);
	for (uint32_t i = 0; i < 6; ++i) {
		anim.m_frameCoords[i] = coords[i];
	}
	zoxMorvaneScene::UpdateGroupTextureAnimations(group);
	EXPECT_EQ(resource->vertices[2].u, 0.1f);
	EXPECT_EQ(resource->vertices[2].v, 0.2f);
	EXPECT_EQ(resource->vertices[3].u, 0.3f) << "the second pair, not the third";
	EXPECT_EQ(resource->vertices[3].v, 0.4f);
	EXPECT_EQ(resource->vertices[4].u, -1.0f);
	// The value is masked first, so other update flags may be set without failing the check.
	EXPECT_EQ(resource->updateFlags & zoxMorvaneLevelRenderResource::UPDATE_TEXCOORDS,
		zoxMorvaneLevelRenderResource::UPDATE_TEXCOORDS);
	group.renderResource = nullptr;
}

TEST_F(MorvaneSceneGatherTest, ARendererRestartDestroysTheSubViewsOfBothListsAndTheirReferences) {
	LevelLayout::BuildRow(level, 1);
	zoxMorvaneLevelRenderResourcePtr resource(new zoxMorvaneLevelRenderResource("held"));
	const int32_t current = zoxRender::cCommands->GetCurrentIndex() & 1;
	// Flipping the low bit reaches the other list, so both are filled whichever one is current.
	for (int32_t head : {current, current ^ 1}) {
		zoxMorvaneScene::subView_s* view = SceneSession().subViews.m_heads[head].GetNewItem();
		view->levelBatches.GetNewItem()->levelResource = resource;
		view->levelBatches.GetNewItem()->levelResource = resource;
	}
	// One reference is the local pointer, and two records in each of two lists hold the other
	// four.
	EXPECT_EQ(resource->GetRefCount(), 5);
	zoxRender::Delegate().Exec(zoxRenderEvents::OnRestart);
	EXPECT_TRUE(SceneSession().subViews.m_heads[0].IsEmpty());
	EXPECT_TRUE(SceneSession().subViews.m_heads[1].IsEmpty());
	EXPECT_EQ(resource->GetRefCount(), 1) << "the records let go";
}

TEST_F(MorvaneSceneGatherTest, SubViewsOfOneFrameComeInCreationOrderWithTheirDefaults) {
	zoxMorvaneScene::subView_s* first = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 3);
	zoxMorvaneScene::subView_s* second = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, 1);
	std::vector<zoxMorvaneScene::subView_s*> order;
	// The low bit of the command list's index picks the list that CreateSubView has just filled.
	zoxMorvaneScene::GetSubViews()[zoxRender::cCommands->GetCurrentIndex() & 1].ForEach(
		[&order](zoxMorvaneScene::subView_s& view) { order.push_back(&view); });
	EXPECT_EQ(order, (std::vector<zoxMorvaneScene::subView_s*>{first, second}));
	EXPECT_EQ(first->startGroup, 3u);
	EXPECT_EQ(second->viewType, zoxMorvaneScene::VIEW_EXTRA);
	EXPECT_EQ(first->viewerPlayer, -1);
	EXPECT_EQ(first->resolutionScaleX, 1.0f);
	EXPECT_EQ(first->noMotionBlur, 0);
	EXPECT_TRUE(first->models.IsEmpty() && first->levelBatches.IsEmpty() && first->overlayCommands.IsEmpty());
	zoxMorvaneScene::viewMXModel_s* record = first->models.GetNewItem();
	EXPECT_TRUE(record->clipRect.IsEmpty()) << "drawn without scissoring";
	EXPECT_EQ(record->ambientColor[3], 0.0f);
	EXPECT_EQ(record->modelView.m[0], 1.0f);
}


TEST_F(MorvaneSceneGatherTest, EveryVisibleSpriteParticleGetsADrawRecordInTheView) {
	LevelLayout::BuildRow(level, 3);
	sprite_s sheet;
	sheet.sprites.Add(spriteInfo_t{0, 0, 0, 16, 16, 0, 0.0f, 1.0f, 0.0f, 1.0f});
	particleFx_s entry;
	entry.sprite = &sheet;
	entry.extraScale = 1.0f;
	struct row_s {
		const char* what;
		zoxVec3 at;
		float delay;
		bool drawn;
	};
	// The second particle is 400 units behind the eye at y -800. The third stands where the first
	// does and differs only in its positive delay, so the delay alone keeps it out.
	const row_s rows[] = {
		{"in front of the eye", zoxVec3(0.0f, 0.0f, 0.0f), -1.0f, true},
		{"behind the eye", zoxVec3(0.0f, -1200.0f, 0.0f), -1.0f, false},
		{"still waiting to start", zoxVec3(0.0f, 0.0f, 0.0f), 5.0f, false},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.what);
		DropSubViews();
		zoxRefCountPtr<zoxParticle> particle(new zoxParticle());
		particle->m_pInfo = &entry;
		particle->m_vOrigin = row.at;
		particle->m_vScale = zoxVec3(1.0f, 1.0f, 1.0f);
		particle->m_life = 100.0f;
		particle->m_delayTime = row.delay;
		particle->m_whiteColor = zoxVec4(1.0f, 1.0f, 1.0f, 1.0f);
		particle->m_group = 0;
		// Linked by hand into the manager's live list, which is where the gathering finds its
		// particles.
		particle->m_liveLink.AddToList(zoxGame::cParticleManager->LiveList());
		zoxMorvaneScene::subView_s* view = View();
		zoxMorvaneScene::ProcessSceneForSubViews();
		int records = 0;
		view->particleInstances.ForEach([&](const zoxParticleDrawer::particleInstanceList_s& record) {
			records += record.entry == &entry ? 1 : 0;
		});
		EXPECT_EQ(records, row.drawn ? 1 : 0);
		// Unlinked before the reference goes at the end of the row, so the shared live list is not
		// left with a freed particle.
		particle->m_liveLink.Remove();
		particle->m_pInfo = nullptr;
	}
}

}

