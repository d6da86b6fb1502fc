// The scene's debug views: what each draws (portal polygons, path nodes,
// hulls and their buffers), their settings and caches, and the BSP
// debugger's console walk over a level in play.
#include "game/scene/zoxMorvaneSceneDebug.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/player/zoxPlayer.h"
#include "game/scene/zoxPolygonDrawBuffer.h"
#include "game/player/zoxPuppet.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelLayout.h"
#include "support/ScopedGameLevel.h"
#include "support/ScopedSetting.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Portal polygons ---------------------------------------------------------------------------

TEST(SceneDebugPortals, CornersComeFromTheStoredPairsAndThePlane) {
	// Plane x + 2y + 4z - 8 = 0 through every projection.
	const zoxPlane plane(1.0f, 2.0f, 4.0f, -8.0f);
	// Each row names the flag bits, the corner count they imply, the first corner worked out by
	// hand and the number of triangles. Taking the stored pair (1, 2), flags 0 gives x = 8 - 4 - 4
	// = 0, flags 2 gives z = (8 - 1 - 4) / 4 = 0.75, and flags 5 gives y = (8 - 1 - 8) / 2 = -0.5.
	// Flags 1 keeps the projection of flags 0 and changes only the corner count.
	struct row_s {
		uint32_t flags;
		uint32_t count;
		zoxVec3 first;
		uint32_t triangles;
	} rows[] = {
		// (u, v) = (z, y): x computed.
		{0, 3, zoxVec3(8.0f - 2.0f * 2.0f - 4.0f * 1.0f, 2.0f, 1.0f), 1},
		// (u, v) = (x, y): z computed.
		{2, 3, zoxVec3(1.0f, 2.0f, (8.0f - 1.0f - 4.0f) / 4.0f), 1},
		// (u, v) = (x, z): y computed; bit 0 makes it four corners.
		{5, 4, zoxVec3(1.0f, (8.0f - 1.0f - 4.0f * 2.0f) / 2.0f, 2.0f), 2},
		{1, 4, zoxVec3(8.0f - 4.0f - 4.0f, 2.0f, 1.0f), 2},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "flags " << row.flags);
		portalPoly_s poly;
		poly.flags = row.flags;
		poly.plane = plane;
		// The pairs run (1, 2), (2, 2), (3, 2), (4, 2), so the expected first corners use u = 1
		// and v = 2. All four are filled even for a three-corner row, where the fourth must not be
		// counted. The corners lie in a line, which does no harm because only their positions are
		// checked.
		for (int i = 0; i < 4; ++i) {
			poly.corners[i][0] = 1.0f + static_cast<float>(i);
			poly.corners[i][1] = 2.0f;
		}
		zoxVec3 points[4];
		// The count is asserted, not just expected, because it bounds the loop over the corners
		// below.
		ASSERT_EQ(zoxMorvaneSceneDebugShapes::PortalPolygonPoints(poly, points), row.count);
		EXPECT_NEAR(points[0].x, row.first.x, 1e-4f);
		EXPECT_NEAR(points[0].y, row.first.y, 1e-4f);
		EXPECT_NEAR(points[0].z, row.first.z, 1e-4f);
		for (uint32_t i = 0; i < row.count; ++i) {
			EXPECT_NEAR(plane.a * points[i].x + plane.b * points[i].y + plane.c * points[i].z + plane.d, 0.0f, 1e-3f)
				<< "corner " << i << " lies on the plane";
		}
		// With 7 as the index of corner 0, the triangles are corners 2, 1, 0 and then 3, 2, 0,
		// giving 9, 8, 7 and 10, 9, 7. The fan turns around corner 0 and runs against the stored
		// corner order, so a change of winding shows up here.
		uint32_t triangles[2][3];
		ASSERT_EQ(zoxMorvaneSceneDebugShapes::PortalTriangles(row.count, 7, triangles), row.triangles);
		EXPECT_EQ(triangles[0][0], 9u);
		EXPECT_EQ(triangles[0][1], 8u);
		EXPECT_EQ(triangles[0][2], 7u);
		if (row.triangles == 2) {
			EXPECT_EQ(triangles[1][0], 10u);
			EXPECT_EQ(triangles[1][1], 9u);
			EXPECT_EQ(triangles[1][2], 7u);
		}
	}
}

// Path nodes -------------------------------------------------------------------------------

class SceneDebugPathNodes : public ::testing::Test {
protected:
	void SetUp() override {
		// The command list outlives a single test, so it is initialised only if an earlier test
		// has not done it already.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		LevelLayout::BuildRow(level, 2);
		zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
		nodes.InitGraph(3);
		const struct {
			uint32_t group;
			zoxVec3 origin;
			bool enabled;
		} made[] = {{0, {0, 0, 0}, true}, {0, {100, 0, 0}, false}, {1, {2000, 0, 0}, true}};
		for (uint32_t i = 0; i < 3; ++i) {
			zoxMorvaneNode& node = nodes.Node(i);
			node.valid = true;
			node.group = made[i].group;
			node.origin = made[i].origin;
			node.floorOrigin = made[i].origin - zoxVec3(0, 0, 50);
			node.value = 40;
			node.flags = made[i].enabled ? 0 : zoxMorvaneNode::FLAG_DISABLED;
		}
		// Links run one way, out of node 0 only. Node 1 therefore adds no link steps of its own,
		// and the link to node 2 tests a target in an unreached group.
		nodes.Node(0).links.Add(&nodes.Node(1));
		nodes.Node(0).links.Add(&nodes.Node(2));
		nodes.loaded = true;
		visibility.AddVisibleGroup(&level.Group(0), zoxClipScreenRect());
	}

	zoxMorvaneLevel level;
	zoxMorvaneVisibility visibility;
};

TEST_F(SceneDebugPathNodes, EnabledNodesAreGreenDisabledRedAndLinksIntoUnreachedGroupsAreLeftOut) {
	std::vector<debugShapeStep_s> steps;
	zoxMorvaneSceneDebugShapes::PathNodeSteps(level, visibility, steps);
	// Node 0: body, floor arrow, one link (arrow, box); node 1: body, floor arrow.
	ASSERT_EQ(steps.size(), 6u);
	// A step can hold several shapes, so a row addresses one by step and by its index within the
	// step. The sphere at index 1 carries the enabled or disabled colour: green for node 0 in step
	// 0, red for node 1 in step 4.
	struct row_s {
		size_t step;
		uint32_t shape;
		debugShape_s::kind_e kind;
		zoxColor colour;
	} rows[] = {
		{0, 0, debugShape_s::FILLED_BOX, zoxColor::red},
		{0, 1, debugShape_s::SPHERE, zoxColor::green},
		{1, 0, debugShape_s::ARROW, zoxColor::cyan},
		{2, 0, debugShape_s::ARROW, zoxColor::white},
		{3, 0, debugShape_s::BOX, zoxColor::yellow},
		{4, 1, debugShape_s::SPHERE, zoxColor::red},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "step " << row.step << " shape " << row.shape);
		// Checked before the shape is read, so that a step with too few shapes fails the test
		// instead of giving a stale entry.
		ASSERT_LT(row.shape, steps[row.step].count);
		EXPECT_EQ(steps[row.step].shapes[row.shape].kind, row.kind);
		EXPECT_EQ(steps[row.step].shapes[row.shape].colour, row.colour);
	}
	// The link's arrow stops 24 short of the linked node, where its box is.
	EXPECT_NEAR(steps[2].shapes[0].to.x, 76.0f, 1e-3f);
	EXPECT_EQ(steps[3].shapes[0].box.Center(), zoxVec3(100, 0, 0));
	EXPECT_EQ(steps[1].shapes[0].to, zoxVec3(0, 0, -50)) << "towards the floor";

	visibility.AddVisibleGroup(&level.Group(1), zoxClipScreenRect());
	// Emptied so that the count covers this run alone. Reaching group 1 adds four steps to the
	// six: body and floor arrow of node 2, then arrow and box of the link from node 0 to it.
	steps.clear();
	zoxMorvaneSceneDebugShapes::PathNodeSteps(level, visibility, steps);
	EXPECT_EQ(steps.size(), 10u) << "the third node and the second link once group 1 is reached";
}

// Hulls and their buffers ------------------------------------------------------------------------

std::vector<zoxPlane> Cube(float half) {
	// The normals point outwards: x - half = 0 is the face at x = half, and -x - half = 0 the one
	// at x = -half, so a point inside gives a negative value for all six planes. The +x face comes
	// first, and the hull test below relies on that when it looks at face 0.
	return {zoxPlane(1, 0, 0, -half), zoxPlane(-1, 0, 0, -half), zoxPlane(0, 1, 0, -half), zoxPlane(0, -1, 0, -half),
		zoxPlane(0, 0, 1, -half), zoxPlane(0, 0, -1, -half)};
}

TEST(SceneDebugHulls, EachPlaneBecomesItsFaceCutOnlyByThePlanesItStraddles) {
	// An extent of 100000 marks a face that should stay uncut; a smaller one is the half width
	// expected after cutting. For the second row, points on x = 100 give 100 - 50 = 50 against the
	// other plane, the same sign everywhere, so that plane does not straddle the face.
	struct row_s {
		const char* name;
		std::vector<zoxPlane> planes;
		uint32_t face;
		float extent;
	} rows[] = {
		{"a cube's face", Cube(100.0f), 0, 100.0f},
		// The face x = 100 lies wholly in front of x = 50: that plane does not cut it.
		{"a face the hull cuts away", {zoxPlane(1, 0, 0, -100), zoxPlane(1, 0, 0, -50)}, 0, 100000.0f},
	};
	const zoxColor colour(10, 20, 30, 128);
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		polygonList_t polygons;
		zoxMorvaneSceneDebugShapes::HullPolygons(row.planes.data(), row.planes.size(), colour, 100000.0f, polygons);
		ASSERT_EQ(polygons.Length(), row.planes.size()) << "one face per plane";
		const zoxBound bounds = polygons[row.face]->GetBounds();
		// An uncut face is the whole square laid on its plane.
		zoxPolygon square;
		// The uncut size is measured from a square built the same way rather than taken to be
		// 100000, so the check holds whatever corners BaseForPlane lays out for that size.
		square.BaseForPlane(row.planes[row.face], 100000.0f);
		const float extent = row.extent < 100000.0f ? row.extent : square.GetBounds().m_vMax.y;
		EXPECT_NEAR(bounds.m_vMax.y, extent, 0.5f);
		EXPECT_NEAR(bounds.m_vMin.z, -extent, 0.5f);
		// Face 0 lies on x = 100 in both rows, so the expected value is 100 whichever branch is
		// taken.
		EXPECT_NEAR(bounds.m_vMax.x, row.extent < 100000.0f ? row.extent : 100.0f, 0.5f) << "on its plane";
		for (uint32_t i = 0; i < polygons[row.face]->NumPoints(); ++i) {
			// The colour travels packed into the s component of each point, so cutting a face must
			// keep it on the points it creates as well.
			EXPECT_EQ(zoxMorvaneSceneDebugShapes::UnpackColor((*polygons[row.face])[i].s), colour);
		}
	}
}

TEST(SceneDebugHulls, BuffersHoldEveryPointWithItsColourAndOneFanPerPolygon) {
	polygonList_t polygons;
	const zoxColor colours[2] = {zoxColor(1, 2, 3, 4), zoxColor(200, 150, 100, 128)};
	// The first polygon gets three points and the second four, seven in total. Point i of polygon
	// p is (i, p, 0), which lets a vertex in the flat buffer be traced back to its source.
	for (uint32_t p = 0; p < 2; ++p) {
		zoxPolygon* polygon = new zoxPolygon();
		for (uint32_t i = 0; i < 3 + p; ++i) {
			polygon->AddPoint(zoxVec5(static_cast<float>(i), static_cast<float>(p), 0.0f,
				zoxMorvaneSceneDebugShapes::PackColor(colours[p]), 0.0f));
		}
		polygons.Add(zoxSharedPtr<zoxPolygon>(polygon));
	}
	std::vector<uint8_t> bytes;
	zoxPolygonVertexBuffer::BuildVertices(polygons, bytes);
	ASSERT_EQ(bytes.size(), 7 * sizeof(batchedVertex_s));
	const batchedVertex_s* vertices = reinterpret_cast<const batchedVertex_s*>(bytes.data());
	// Vertex 4 follows the three of the first polygon, so it is point 1 of the second: x = 1, y =
	// 1. Its u must be 0, since the s of the source point holds the packed colour and not a
	// texture coordinate.
	EXPECT_EQ(vertices[4].x, 1.0f);
	EXPECT_EQ(vertices[4].y, 1.0f);
	EXPECT_EQ(vertices[4].u, 0.0f);
	EXPECT_EQ(zoxColor(vertices[0].r, vertices[0].g, vertices[0].b, vertices[0].a), colours[0]);
	EXPECT_EQ(zoxColor(vertices[6].r, vertices[6].g, vertices[6].b, vertices[6].a), colours[1]);
	std::vector<uint16_t> indices;
	zoxPolygonIndexBuffer::BuildIndices(polygons, indices);
	// Each polygon becomes a fan around its own first vertex. The triangle gives 0, 1, 2; the quad
	// starts at vertex 3 and gives 3, 4, 5 and 3, 5, 6.
	EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
}

TEST(SceneDebugHulls, ACollisionZoneIsDrawnFromTheFrameAfterItWasFirstSeenAndIsBuiltOnce) {
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	// The caches are shared by the whole process, so hulls left by another test would spoil the
	// counts below.
	zoxMorvaneSceneDebugHulls::EmptyCaches();
	zoxMorvaneComponent component;
	component.m_zones.Init(1);
	const std::vector<zoxPlane> cube = Cube(32.0f);
	component.m_zones[0].info.sides.Init(cube.size());
	for (size_t i = 0; i < cube.size(); ++i) {
		component.m_zones[0].info.sides[i].plane = cube[i];
	}
	const auto nodes = [](const zoxMorvaneScene::commandList_t& list) {
		uint32_t count = 0;
		list.ForEach([&](zoxRenderCommandBase*) { ++count; });
		return count;
	};
	// The rows are consecutive frames and depend on their order. The first frame with the setting
	// on only fills the cache, the next draws from it, and switching off stops the drawing while
	// the cached entry stays.
	struct row_s {
		const char* frame;
		const char* setting;
		uint32_t drawn;
		uint64_t cached;
	} rows[] = {
		{"off", "0", 0, 0},
		{"first frame on", "1", 0, 1},
		{"second frame on", "1", 1, 1},
		{"off again", "0", 0, 1},
		{"on again: the cache serves", "1", 1, 1},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.frame);
		g_cvarShowCollisionZones.Force(row.setting);
		zoxMorvaneScene::commandList_t list;
		zoxMorvaneSceneDebug::DrawDebugColZone(list, component, zoxMatrix());
		EXPECT_EQ(nodes(list), row.drawn);
		EXPECT_EQ(zoxMorvaneSceneDebugHulls::CachedCount(), row.cached);
		// These commands are never executed, so their destructors are run by hand to release what
		// they hold. It is a destructor call and not a delete, so the memory they sit in is left
		// to the list.
		list.ForEach([](zoxRenderCommandBase* command) {
			if (command) {
				command->~zoxRenderCommandBase();
			}
		});
	}
	g_cvarShowCollisionZones.Force("0");
	zoxMorvaneSceneDebugHulls::EmptyCaches();
	EXPECT_EQ(zoxMorvaneSceneDebugHulls::CachedCount(), 0u);
}

// A level in play -----------------------------------------------------------------------------

class SceneDebugInPlay : public ::testing::Test {
protected:
	void SetUp() override {
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		skins.emplace();
		// The level must be written before EnterLevel can start it by this name. A fatal failure
		// here keeps the test body from running.
		ASSERT_TRUE(levels.WriteTwoRoomLevel("alpha"));
		game.SetGameMode(0);
		// A pending state takes effect on a tick, so each test begins from the title screen and
		// not from whatever state an earlier one left.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		// The settings are global and would leak into later tests. Chopping goes back to 1, the
		// views to 0.
		for (zoxCvar* setting : Settings()) {
			setting->Force(setting == &g_cvarChopBSPPolygons ? "1" : "0");
		}
		DropSubViews();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}

	// Both the tear-down and the test with every view off go through this list. A new view's
	// setting has to be added here, or it stays on after a test and escapes the check that nothing
	// is drawn.
	static std::vector<zoxCvar*> Settings() {
		return {&g_cvarShowBSP, &g_cvarChopBSPPolygons, &g_cvarShowCollisionZones, &g_cvarShowTriggerZones,
			&g_cvarShowBoundingBoxes, &g_cvarShowPortals, &g_cvarShowPathNodes, &g_cvarShowEnemyFirePositions,
			&g_cvarShowSpotFx, &g_cvarShowGroupCells};
	}

	static void DropSubViews() {
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}

	// Starts the written level and ticks twice to bring it into play, then drops the text printed
	// on the way so that a test compares only the output of its own commands. The result can be
	// null, which callers assert against before using it.
	zoxPuppet* EnterLevel() {
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		game.Tick();
		game.Tick();
		app.app.printed.clear();
		return game.GetPlayer(0)->m_pActor.Get();
	}

	// The overlay nodes of one gathered see-all view from the bike's group.
	uint32_t GatherOverlay() {
		// Views from an earlier call are dropped first, so that the scene pass handles just the
		// one made here. That view remains until the next call or the tear-down.
		DropSubViews();
		zoxPuppet* bike = game.GetPlayer(0)->m_pActor.Get();
		// Without a bike the view falls back to group 0 and a default position.
		zoxMorvaneScene::subView_s* view =
			zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, bike ? bike->m_dwGroup : 0);
		view->visibility.seeAll = 1;
		view->renderView.m_vOrigin = bike ? bike->m_vOrigin : zoxVec3();
		view->renderView.SetWidthHeight(320.0f, 240.0f);
		view->renderView.SetupMatrices();
		view->renderView.MakeClipPlanes();
		zoxMorvaneScene::ProcessSceneForSubViews();
		uint32_t count = 0;
		view->overlayCommands.ForEach([&](zoxRenderCommandBase*) { ++count; });
		return count;
	}

	void Run(const char* line) { zox::cCommands->Execute(line, 0); }

	// Members are built in this order and destroyed in reverse, so the player count is set before
	// the rest of the fixture exists and is the last to go.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness levels;
	ScopedFakeNetwork network;
	// Optional so that it can be built in SetUp, after the render command list is initialised; a
	// plain member would be built before SetUp runs.
	std::optional<ScopedBikeSkins> skins;
};

TEST_F(SceneDebugInPlay, WithEveryViewOffNothingIsAddedAndEachViewThatHasSomethingAddsIt) {
	ASSERT_NE(EnterLevel(), nullptr);
	for (zoxCvar* setting : Settings()) {
		setting->Force("0");
	}
	EXPECT_EQ(GatherOverlay(), 0u) << "every view off";
	// Without a number the command picks the root of the tree for the bike's group, which gives
	// the BSP view a node to show.
	Run("bspselect");
	struct row_s {
		zoxCvar* setting;
	} rows[] = {{&g_cvarShowBSP}, {&g_cvarShowBoundingBoxes}, {&g_cvarShowEnemyFirePositions},
		{&g_cvarShowSpotFx}};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.setting->GetName());
		// One view is on at a time. As the count was 0 with all of them off, anything gathered
		// here comes from this setting.
		row.setting->Force("1");
		EXPECT_GT(GatherOverlay(), 0u);
		row.setting->Force("0");
	}
	// Only the chopping setting on: it switches no view.
	g_cvarChopBSPPolygons.Force("1");
	EXPECT_EQ(GatherOverlay(), 0u);
}

TEST_F(SceneDebugInPlay, AnEnemysFirePositionsAreArrowsTurnedWithItAndHiddenEnemiesShowNone) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	zoxStaticArray<firePosition_s, 16> nose(2);
	// A quarter turn to the left takes (x, y) to (-y, x), so this position (10, 20, 0) ends up at
	// (-20, 10, 0) from the enemy, and its direction (0, 1, 0) becomes (-1, 0, 0).
	nose[0] = firePosition_s{zoxVec3(10, 20, 0), zoxVec3(0, 1, 0)};
	nose[1] = firePosition_s{zoxVec3(-10, 20, 0), zoxVec3(0, 1, 0)};
	zoxStaticArray<firePosition_s, 16> left(1);
	left[0] = firePosition_s{zoxVec3(-30, 0, 0), zoxVec3(-1, 0, 0)};
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
	enemy->m_vOrigin = bike->m_vOrigin + zoxVec3(0, 100, 0);
	// Turned a quarter to the left: its forward is the world's -x.
	enemy->SetRotation(zoxVec3(-1, 0, 0).ToRotationFromUpVector(zoxVec3(0, 0, 1)));
	enemy->SetAndLinkGroup(bike->m_dwGroup);
	// The enemy is given only the addresses of these local arrays. They are declared before it, so
	// they outlive the reference held here.
	enemy->m_pFirePositions = &nose;
	enemy->m_pAltFirePositionsLeft = &left;

	// Three arrows are the two nose positions plus the one on the left. The second case reuses the
	// same enemy with only its flags changed, so the hidden flag alone accounts for the empty
	// result.
	const struct {
		const char* name;
		bool hidden;
		size_t arrows;
	} cases[] = {{"shown", false, 3}, {"hidden", true, 0}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		enemy->m_dwFlags = c.hidden ? zoxActor::FLAG_HIDDEN : 0;
		std::vector<debugShapeStep_s> steps;
		zoxMorvaneSceneDebugShapes::EnemyFirePositionSteps(*zoxMorvaneGame::GetLevel(), bike->m_dwGroup, steps);
		ASSERT_EQ(steps.size(), c.arrows);
		for (size_t i = 0; i < steps.size(); ++i) {
			// Steps come in a fixed order: the nose positions first, in red, then the alternative
			// left one, in green.
			const firePosition_s& fire = i < 2 ? nose[i] : left[0];
			const debugShape_s& arrow = steps[i].shapes[0];
			EXPECT_EQ(arrow.kind, debugShape_s::ARROW);
			EXPECT_EQ(arrow.colour, i < 2 ? zoxColor::red : zoxColor::green);
			const zoxVec3 from = enemy->m_vOrigin + enemy->m_rotation.TransformVector(fire.position);
			EXPECT_NEAR(arrow.from.x, from.x, 1e-3f);
			EXPECT_NEAR(arrow.from.y, from.y, 1e-3f);
			// The arrow should be 32 long, so scaling by 1/32 gives a unit vector and its dot
			// product with the turned direction is 1. An arrow of 16 in the right direction would
			// give 0.5.
			const zoxVec3 along = (arrow.to - arrow.from) * (1.0f / 32.0f);
			EXPECT_NEAR(along.Dot(enemy->m_rotation.TransformVector(fire.direction)), 1.0f, 1e-3f);
		}
	}
	// Confirms that the rotation really turns forward to -x. With no turn, the comparisons above
	// would pass even for arrows that ignored the rotation.
	EXPECT_NEAR(enemy->m_rotation.TransformVector(zoxVec3(0, 1, 0)).x, -1.0f, 1e-3f) << "the fixture's turn";
	enemy->Remove();
}

TEST_F(SceneDebugInPlay, GroupCellsDrawOneStepPerColouredCellAndSkipCellsPastTheColours) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	levelGroup_s& group = zoxMorvaneGame::GetLevel()->Group(bike->m_dwGroup);
	group.cellSize = 64.0f;
	group.cells.Init(2);
	// Four colours serve both grids, so in either of them only cells 0 to 3 can be drawn.
	group.cellColors.Init(4);
	// The counts multiply to the cells of a grid: 2 x 2 x 1 = 4, 3 x 0 x 1 = 0 and 3 x 2 x 1 = 6,
	// of which four have a colour. The largest case is therefore 1 + 4 + 4 = 9 steps, and the
	// state step is added even when there are no cells.
	struct row_s {
		const char* name;
		uint16_t first[3];
		uint16_t second[3];
		uint32_t steps;
	} rows[] = {
		// The state step, then one per cell.
		{"one grid of four", {2, 2, 1}, {0, 0, 0}, 1 + 4},
		{"a grid with a count of 0 draws nothing", {2, 2, 1}, {3, 0, 1}, 1 + 4},
		// The later grid's cells 4 and 5 have no colour of their own.
		{"a larger later grid", {2, 2, 1}, {3, 2, 1}, 1 + 4 + 4},
		{"no cells", {0, 0, 0}, {0, 0, 0}, 1},
	};
	g_cvarShowGroupCells.Force("1");
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		group.cells[0].numX = row.first[0];
		group.cells[0].numY = row.first[1];
		group.cells[0].numZ = row.first[2];
		group.cells[1].numX = row.second[0];
		group.cells[1].numY = row.second[1];
		group.cells[1].numZ = row.second[2];
		zoxMorvaneScene::commandList_t list;
		zoxMorvaneSceneDebug::DrawGroupCells(list, bike->m_dwGroup);
		uint32_t count = 0;
		list.ForEach([&](zoxRenderCommandBase* command) {
			++count;
			command->~zoxRenderCommandBase();
		});
		EXPECT_EQ(count, row.steps);
	}
	g_cvarShowGroupCells.Force("0");
	// The cells were put on the live level's own group, so they are emptied again before the
	// fixture draws or leaves it.
	group.cells.Init(0);
	group.cellColors.Init(0);
}

TEST_F(SceneDebugInPlay, TriggerAreasAreDrawnFromTheFrameAfterTheirFirstSightingUntilTheLevelGoes) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	zoxMorvaneSceneDebugHulls::EmptyCaches();
	levelGroup_s& group = zoxMorvaneGame::GetLevel()->Group(bike->m_dwGroup);
	// A box area on two lists, and a sphere (no planes) on one.
	zoxMorvaneTriggerArea box;
	box.zone.Init(6);
	const std::vector<zoxPlane> cube = Cube(64.0f);
	for (uint64_t i = 0; i < 6; ++i) {
		box.zone.Plane(i) = cube[i];
	}
	zoxMorvaneTriggerArea sphere;
	// The box hangs on two lists of the group and the sphere on a third. Both are cached once per
	// area, but drawn once per list entry: 2 + 1 = 3 draws in the second frame from 2 cached
	// entries.
	box.playerLink.AddToList(group.playerAreas);
	box.enemyShootLink.AddToList(group.enemyShootAreas);
	sphere.enemyLink.AddToList(group.enemyAreas);
	g_cvarShowTriggerZones.Force("1");
	struct row_s {
		const char* frame;
		uint32_t drawn;
		uint64_t cached;
	} rows[] = {
		// Built at their first sighting; the box's second list already finds it.
		{"first frame", 1, 2},
		{"second frame: one draw per list entry", 3, 2},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.frame);
		zoxMorvaneScene::commandList_t list;
		zoxMorvaneSceneDebug::DrawDebugTriggerZones(list, bike->m_dwGroup);
		uint32_t count = 0;
		list.ForEach([&](zoxRenderCommandBase* command) {
			++count;
			command->~zoxRenderCommandBase();
		});
		EXPECT_EQ(count, row.drawn);
		EXPECT_EQ(zoxMorvaneSceneDebugHulls::CachedCount(), row.cached);
	}
	g_cvarShowTriggerZones.Force("0");
	// The areas are locals linked into lists of the level, so they are unlinked before the level
	// goes and before they go out of scope; otherwise the lists would point at dead objects.
	box.playerLink.Remove();
	box.enemyShootLink.Remove();
	sphere.enemyLink.Remove();
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	EXPECT_EQ(zoxMorvaneSceneDebugHulls::CachedCount(), 0u) << "leaving the level empties the caches";
}

TEST_F(SceneDebugInPlay, TheBSPCommandsWalkTheTreesAndSayWhereTheyCannotGo) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	// Guards the lookup of the root by group number on the next statement.
	ASSERT_GT(level->m_bspHeader.trees.Length(), bike->m_dwGroup);
	const bspNode_s& root = level->m_bspHeader.trees[bike->m_dwGroup].nodes[0];
	// The expected text is built from the ids stored in the tree, so the rows do not depend on how
	// the nodes of this level are numbered.
	const std::string rootLine = "Node " + std::to_string(root.id) + " selected\n";
	const bspNode_s* front = root.front;
	ASSERT_NE(front, nullptr);
	const std::string frontLine = "Node " + std::to_string(front->id) + " selected\n";
	// A row runs its commands in order and compares all the text they print. A word that is not a
	// number selects node 0, and an id that does not exist selects nothing and prints nothing. A
	// step with no node to go to prints a message and keeps the current selection.
	struct row_s {
		std::vector<const char*> commands;
		std::string printed;
		bool selected;
	} rows[] = {
		{{"bspselect 0"}, "Node 0 selected\n", true},
		{{"bspselect abc"}, "Node 0 selected\n", true},
		{{"bspselect 999999"}, "", false},
		{{"bspselect", "bspup"}, rootLine + "No parent node\n", true},
		{{"bspselect", "bspfront", "bspup"}, rootLine + frontLine + rootLine, true},
		{{"bspselect 0", "bspback"}, "Node 0 selected\nNo back node\n", true},
		{{"bspfront"}, "", false},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.commands.front());
		// Each row starts with no selection; the last one depends on it, as it moves to the front
		// with nothing selected and must stay silent.
		g_cBSPDebugger.ClearSelection();
		app.app.printed.clear();
		for (const char* command : row.commands) {
			Run(command);
		}
		EXPECT_EQ(app.app.printed, row.printed);
		EXPECT_EQ(g_cBSPDebugger.Selected() != nullptr, row.selected);
	}
	Run("bspselect 0");
	EXPECT_EQ(g_cBSPDebugger.Box().m_vMin, level->Group(0).bounds.m_vMin) << "the box of the node's group";

	// Leaving the level changes the state: the selection goes, and outside
	// the play loop the command selects nothing.
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	EXPECT_EQ(g_cBSPDebugger.Selected(), nullptr);
	app.app.printed.clear();
	Run("bspselect 0");
	EXPECT_EQ(g_cBSPDebugger.Selected(), nullptr);
	EXPECT_EQ(app.app.printed, "");
}

TEST(SceneDebugBSP, ChoppingConfinesTheSubtreesPlanesButNeverTheSelectedOne) {
	// One group, the box (-1000, -1000, -1000)-(1000, 1000, 1000); its root
	// is the floor z = 0 (open above), its front child the wall x = 0.
	ScopedFakePlatformApp app;
	zoxMorvaneLevel level;
	LevelLayout::BuildRow(level, 1);
	level.m_bspHeader.trees.Init(1);
	zoxStaticArray<bspNode_s>& nodes = level.m_bspHeader.trees[0].nodes;
	// The array gets its final size before any address is taken, because the front and parent
	// pointers below point into it.
	nodes.Init(2);
	nodes[0].plane = zoxPlane(0, 0, 1, 0);
	nodes[0].front = &nodes[1];
	nodes[1].plane = zoxPlane(1, 0, 0, 0);
	// The link back to the root puts this node under the floor plane, on its front side, which is
	// what chopping has to respect.
	nodes[1].parent = &nodes[0];
	nodes[1].id = 1;
	// Selecting by id works on the level in play, so this one is installed first. It is declared
	// after the level and so is taken out before the level is destroyed.
	ScopedGameLevel installed(level);
	g_cBSPDebugger.SelectNode(0);
	ASSERT_EQ(g_cBSPDebugger.Selected(), &nodes[0]);
	// Sums the cross products of the fan around corner 0; half the length of the sum is the area
	// of a flat convex polygon. For a 2000 x 2000 square the two triangles give 4.0e6 each, and
	// half of 8.0e6 is 4.0e6.
	const auto area = [](const zoxPolygon& polygon) {
		zoxVec3 sum;
		const zoxVec3 first(polygon[0].x, polygon[0].y, polygon[0].z);
		for (uint32_t i = 1; i + 1 < polygon.NumPoints(); ++i) {
			const zoxVec3 a = zoxVec3(polygon[i].x, polygon[i].y, polygon[i].z) - first;
			const zoxVec3 b = zoxVec3(polygon[i + 1].x, polygon[i + 1].y, polygon[i + 1].z) - first;
			sum = sum + a.Cross(b);
		}
		return std::sqrt(sum.Dot(sum)) * 0.5f;
	};
	// An unchopped plane fills the group's box, 2000 x 2000 = 4.0e6. The wall x = 0 kept to z
	// between 0 and 1000 is 2000 x 1000 = 2.0e6. The selected floor keeps its full area in both
	// settings.
	struct row_s {
		const char* chop;
		const bspNode_s* node;
		uint8_t mode;
		float area;
	} rows[] = {
		{"0", &nodes[0], 0, 4.0e6f},
		{"1", &nodes[0], 0, 4.0e6f},
		{"0", &nodes[1], 1, 4.0e6f},
		// Above the floor only.
		{"1", &nodes[1], 1, 2.0e6f},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "chop " << row.chop << " mode " << int(row.mode));
		g_cvarChopBSPPolygons.Force(row.chop);
		EXPECT_NEAR(area(g_cBSPDebugger.NodePolygon(row.node, row.mode)), row.area, 10.0f);
	}
	g_cvarChopBSPPolygons.Force("1");
	// The debugger is global while the selected node belongs to this local level, so the selection
	// is dropped before the level is destroyed and the pointer would dangle.
	g_cBSPDebugger.ClearSelection();
}

}
