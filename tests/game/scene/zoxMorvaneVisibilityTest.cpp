/*
 * Checks which groups a visibility scan reaches through portals, and the screen rectangle each one
 * gets, mostly in small levels made of boxes in a row along y. BuildLevel makes the groups and the
 * start's mask, AddPortal then joins them, Camera supplies a finished view, Scan runs the walk and
 * Seen reads back the groups in list order. The level must be built before portals are added, and
 * both before the scan. Tests that loop over rows share one level and one visibility object, so
 * they build the level anew for each row.
 */
#include "game/scene/zoxMorvaneVisibility.h"

#include "game/level/zoxMorvaneLevel.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "support/CollisionLevels.h"
#include "support/FakePlatformApp.h"
#include "support/LevelLayout.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The window is square, so the 90 degree field is the same both ways: looking along +y from the
// origin, a point lands at about 100 + 100 * x / y across the window, and VIEW_SIZE / 2 is
// straight ahead.
constexpr float VIEW_SIZE = 200.0f;

// Place, rotation, size and field of view are set before SetupMatrices, and the clip planes come
// after it; a value changed later would not be in the matrices already set up.
zoxRenderView Camera(const zoxVec3& eye, const zoxVec3& forward) {
	zoxRenderView view;
	view.m_vOrigin = eye;
	view.m_qRotation = forward.ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
	view.SetWidthHeight(VIEW_SIZE, VIEW_SIZE);
	view.SetFOV(90.0f);
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view;
}

// A portal of from into to: the quad x in [x1, x2], z in [-50, 50] at depth
// y, its polygons' planes facing back towards smaller y (from's side); each
// plane distance given moves one polygon's plane along y.
void AddPortal(zoxMorvaneLevel& level, uint32_t from, uint32_t to, float y, float x1, float x2,
	std::vector<float> planeYs = {}) {
	// Without distances the portal gets a single polygon whose plane lies at the quad's own depth.
	if (planeYs.empty()) {
		planeYs.push_back(y);
	}
	levelGroup_s& group = level.Group(from);
	struct kept_s {
		uint16_t to;
		std::vector<zoxVec3> points;
		std::vector<zoxPlane> planes;
	};
	// The group's present portals are copied out first, because the array is initialised again
	// below with room for one more. They are then written back in their old order with the new one
	// last, so portals keep the order in which they were added.
	std::vector<kept_s> kept;
	for (uint64_t i = 0; i < group.portals.Length(); ++i) {
		kept_s k{group.portals[i].root.group, {}, {}};
		for (uint64_t p = 0; p < group.portals[i].points.Length(); ++p) {
			k.points.push_back(group.portals[i].points[p]);
		}
		for (uint64_t p = 0; p < group.portals[i].polys.Length(); ++p) {
			k.planes.push_back(group.portals[i].polys[p].plane);
		}
		kept.push_back(k);
	}
	kept_s added{static_cast<uint16_t>(to),
		{zoxVec3(x1, y, -50.0f), zoxVec3(x2, y, -50.0f), zoxVec3(x2, y, 50.0f), zoxVec3(x1, y, 50.0f)},
		{}};
	for (float planeY : planeYs) {
		// The normal points to smaller y, so a point's distance is planeY - y: with planeY 100, an
		// eye at y 60 is 40 in front and one at y 116 is 16 behind.
		added.planes.push_back(zoxPlane(0.0f, -1.0f, 0.0f, planeY));
	}
	kept.push_back(added);
	group.portals.Init(kept.size());
	for (size_t i = 0; i < kept.size(); ++i) {
		portal_s& portal = group.portals[i];
		portal.root.group = kept[i].to;
		// This points into the group's own array, so it can only be set once Init has given the
		// array its final size; each later AddPortal sets it again for the portals it writes back.
		portal.root.portal = &portal;
		portal.points.Init(kept[i].points.size());
		portal.bounds.Clear();
		for (size_t p = 0; p < kept[i].points.size(); ++p) {
			portal.points[p] = kept[i].points[p];
			portal.bounds.AddPoint(kept[i].points[p]);
		}
		portal.polys.Init(kept[i].planes.size());
		for (size_t p = 0; p < kept[i].planes.size(); ++p) {
			portal.polys[p].plane = kept[i].planes[p];
		}
	}
}

// count groups; group 0 holds the eye near the origin, the others lie
// beyond it along y; every group is in group 0's visibility mask unless
// hidden says otherwise.
void BuildLevel(zoxMorvaneLevel& level, uint32_t count, const std::vector<uint32_t>& hidden = {}) {
	std::vector<zoxBound> boxes;
	boxes.push_back(zoxBound(-400.0f, -200.0f, -100.0f, 400.0f, 100.0f, 100.0f));
	for (uint32_t g = 1; g < count; ++g) {
		// Group 1 takes y 200 to 300 and group 2 takes 300 to 400. The stretch from 100 to 200,
		// beyond group 0, belongs to no box.
		const float y = 100.0f + 100.0f * static_cast<float>(g);
		boxes.push_back(zoxBound(-400.0f, y, -100.0f, 400.0f, y + 100.0f, 100.0f));
	}
	LevelLayout::Build(level, boxes);
	for (uint32_t g = 1; g < count; ++g) {
		if (std::find(hidden.begin(), hidden.end(), g) == hidden.end()) {
			LevelLayout::SeeFrom(level, 0, g);
		}
	}
}

// The order matters to the callers: a group stands where it was first reached, and reaching it
// again does not list it twice.
std::vector<uint32_t> Seen(const zoxMorvaneVisibility& visibility) {
	std::vector<uint32_t> groups;
	visibility.visibleGroups.ForEach(
		[&groups](const zoxMorvaneVisibility::visibleGroup_s& record) { groups.push_back(record.group->groupIndex); });
	return groups;
}

class MorvaneVisibilityTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The command list is global and outlives a single test, so only the first test to find it
		// uninitialised sets it up.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
	}

	void Scan(const zoxRenderView& view, uint16_t start = 0) {
		visibility.ScanGroups(level, view, start, VIEW_SIZE, VIEW_SIZE);
	}

	// Members are destroyed in reverse order, so visibility goes first, while the groups its
	// records point to still exist.
	zoxMorvaneLevel level;
	zoxMorvaneVisibility visibility;
};

TEST_F(MorvaneVisibilityTest, TheChainFixtureShowsItsRoomsAheadOfTheEyeAndOnlyItsOwnBehind) {
	levelbuild::LevelHarness harness;
	ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
	ASSERT_EQ(level.GroupCount(), 3u);
	const zoxVec3 eye(512.0f, 512.0f, 256.0f);

	Scan(Camera(eye, zoxVec3(1.0f, 0.0f, 0.0f)));
	EXPECT_EQ(Seen(visibility), (std::vector<uint32_t>{0, 1, 2})) << "first reached first";
	const zoxClipScreenRect near = visibility.FindVisibleGroup(1)->rect;
	const zoxClipScreenRect far = visibility.FindVisibleGroup(2)->rect;
	EXPECT_EQ(visibility.FindVisibleGroup(0)->rect.x2, VIEW_SIZE) << "the start sees the whole window";
	EXPECT_LT(near.x2 - near.x1, VIEW_SIZE) << "the next room only through its opening";
	EXPECT_LE(far.x2 - far.x1, near.x2 - near.x1) << "the last through both openings";
	for (uint32_t g = 0; g < 3; ++g) {
		EXPECT_TRUE(level.Group(g).inView) << g << " marked for lighting";
	}

	// Cleared by hand, so that a flag found set after the second scan can only come from that
	// scan.
	for (uint32_t g = 0; g < 3; ++g) {
		level.Group(g).inView = false;
	}
	Scan(Camera(eye, zoxVec3(-1.0f, 0.0f, 0.0f)));
	EXPECT_EQ(Seen(visibility), std::vector<uint32_t>{0}) << "the openings are behind the eye";
	EXPECT_FALSE(level.Group(1).inView);
	EXPECT_FALSE(visibility.GroupIsVisible(1));
	EXPECT_EQ(visibility.FindVisibleGroup(2), nullptr);
}

TEST_F(MorvaneVisibilityTest, APortalIsTriedUntilTheEyeIsSixteenUnitsBehindItsPlanesOnAverage) {
	struct row_s {
		const char* what;
		float eyeY;
		std::vector<float> planeYs;
		bool seen;
	};
	// The two-plane rows show that the mean decides, not the nearest or farthest plane: from y
	// 116, planes at 106 and 94 are 10 and 22 behind, 32 / 2 = 16, and the portal is tried; moving
	// the second to 93.98 makes the mean 16.01 and it is not.
	const row_s rows[] = {
		{"in front", 60.0f, {}, true},
		{"16 behind", 116.0f, {}, true},
		{"16.01 behind", 116.01f, {}, false},
		{"planes 10 and 22 behind: 16 on average", 116.0f, {106.0f, 94.0f}, true},
		{"planes 10 and 22.02 behind", 116.0f, {106.0f, 93.98f}, false},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.what);
		BuildLevel(level, 2);
		// The quad itself stays at y 100 in each row; only the eye and the polygon planes move.
		AddPortal(level, 0, 1, 100.0f, -100.0f, 100.0f, row.planeYs);
		// Looking back at the portal from wherever the eye stands.
		Scan(Camera(zoxVec3(0.0f, row.eyeY, 0.0f), zoxVec3(0.0f, row.eyeY > 100.0f ? -1.0f : 1.0f, 0.0f)));
		EXPECT_EQ(visibility.GroupIsVisible(1), row.seen);
	}
}

TEST_F(MorvaneVisibilityTest, TheMaskAndTheStartGroupStopAPortalChain) {
	struct row_s {
		const char* what;
		std::vector<uint32_t> hidden;
		bool backToStart;
		std::vector<uint32_t> seen;
	};
	// Hiding group 1 also loses group 2, although 2 is in the mask, because the only way to it
	// leads through 1.
	const row_s rows[] = {
		{"the whole chain", {}, false, {0, 1, 2}},
		{"group 2 outside the start's mask", {2}, false, {0, 1}},
		{"group 1 outside the start's mask", {1}, false, {0}},
		{"portals leading back to the start", {}, true, {0, 1, 2}},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.what);
		BuildLevel(level, 3, row.hidden);
		AddPortal(level, 0, 1, 150.0f, -100.0f, 100.0f);
		AddPortal(level, 1, 2, 250.0f, -100.0f, 100.0f);
		// These quads lie ahead of the eye and their planes face it, so their placing does not
		// rule them out; the walk itself must refuse to enter the start again.
		if (row.backToStart) {
			AddPortal(level, 1, 0, 200.0f, -150.0f, 150.0f);
			AddPortal(level, 2, 0, 300.0f, -150.0f, 150.0f);
		}
		Scan(Camera(zoxVec3(), zoxVec3(0.0f, 1.0f, 0.0f)));
		EXPECT_EQ(Seen(visibility), row.seen);
		EXPECT_EQ(visibility.FindVisibleGroup(0)->pending, 0) << "the start is taken once";
	}
}

TEST_F(MorvaneVisibilityTest, AGroupReachedAgainThroughAWiderOpeningTriesItsPortalsAgain) {
	// 0 sees 1 on the left and 2 on the right; 3 lies behind 1 (left) and,
	// one group further, behind 2 and 5 (right); 4 lies behind 3 on the right.
	BuildLevel(level, 6);
	// Across the window, 1's opening covers about 0 to 90, 2's 109 to 200 and 5's 110 to 200,
	// while the one from 3 to 4 covers 125 to 200. Group 3, first reached through 1, has only 0 to
	// 90 and misses 4; once 5 widens it to 200, its portal must be tried again for 4 to be found.
	AddPortal(level, 0, 1, 100.0f, -100.0f, -10.0f);
	AddPortal(level, 0, 2, 110.0f, 10.0f, 110.0f);
	AddPortal(level, 1, 3, 200.0f, -200.0f, -20.0f);
	AddPortal(level, 2, 5, 150.0f, 15.0f, 150.0f);
	AddPortal(level, 5, 3, 200.0f, 20.0f, 200.0f);
	AddPortal(level, 3, 4, 400.0f, 100.0f, 400.0f);
	Scan(Camera(zoxVec3(), zoxVec3(0.0f, 1.0f, 0.0f)));

	// 4 comes last, after 5, because it is found only on the second try of 3's portals.
	EXPECT_EQ(Seen(visibility), (std::vector<uint32_t>{0, 1, 2, 3, 5, 4}));
	const zoxMorvaneVisibility::visibleGroup_s* three = visibility.FindVisibleGroup(3);
	const zoxMorvaneVisibility::visibleGroup_s* one = visibility.FindVisibleGroup(1);
	const zoxMorvaneVisibility::visibleGroup_s* five = visibility.FindVisibleGroup(5);
	ASSERT_TRUE(three && one && five);
	EXPECT_LT(three->rect.x1, VIEW_SIZE / 2) << "reached on the left";
	EXPECT_GT(three->rect.x2, VIEW_SIZE / 2) << "and grown to the right";
	EXPECT_FLOAT_EQ(three->rect.x1, one->rect.x1) << "its left edge seen through 1's opening";
	EXPECT_FLOAT_EQ(three->rect.x2, five->rect.x2) << "its right edge through 5's";
	EXPECT_GT(visibility.FindVisibleGroup(4)->rect.x1, VIEW_SIZE / 2);

	// The same portals through one opening only: 4 stays hidden.
	BuildLevel(level, 6);
	AddPortal(level, 0, 1, 100.0f, -100.0f, -10.0f);
	AddPortal(level, 1, 3, 200.0f, -200.0f, -20.0f);
	AddPortal(level, 3, 4, 400.0f, 100.0f, 400.0f);
	Scan(Camera(zoxVec3(), zoxVec3(0.0f, 1.0f, 0.0f)));
	EXPECT_EQ(Seen(visibility), (std::vector<uint32_t>{0, 1, 3}));
}

TEST_F(MorvaneVisibilityTest, SeeAllGivesEveryGroupTheWindowAndMarksItForLighting) {
	BuildLevel(level, 4, {3});
	visibility.seeAll = 1;
	// With no portals, group 3 left out of group 0's mask, the eye looking away and the scan
	// starting at 2, an ordinary walk could not give this result; the list even begins with 0
	// rather than the start.
	Scan(Camera(zoxVec3(), zoxVec3(0.0f, -1.0f, 0.0f)), 2);
	EXPECT_EQ(Seen(visibility), (std::vector<uint32_t>{0, 1, 2, 3}));
	visibility.visibleGroups.ForEach([](const zoxMorvaneVisibility::visibleGroup_s& record) {
		EXPECT_EQ(record.rect.x1, 0.0f);
		EXPECT_EQ(record.rect.y1, 0.0f);
		EXPECT_EQ(record.rect.x2, VIEW_SIZE);
		EXPECT_EQ(record.rect.y2, VIEW_SIZE);
		EXPECT_EQ(record.pending, 0);
		EXPECT_TRUE(record.group->inView);
	});
}

TEST_F(MorvaneVisibilityTest, AnEyeOutsideTheStartGroupMovesOnlyIntoAPortalTreeItIsStrictlyBehind) {
	struct row_s {
		const char* what;
		float eyeY;
		float portalPlaneY;  // the portal's plane: behind it is beyond this y
		float treePlaneY;    // the portal's tree holds what lies beyond this y
		uint32_t start;
	};
	// Distance to the portal plane is portalPlaneY - eyeY, negative behind it; distance to the
	// tree plane is eyeY - treePlaneY, positive inside. The first row gives -10 and 20 and moves
	// to group 1, the second gives 0 and stays, the third is -10 in the tree and stays. The last
	// has -5 and 10, which would pass both tests, yet the start is kept.
	const row_s rows[] = {
		{"behind the plane and in the tree", 140.0f, 130.0f, 120.0f, 1},
		{"exactly in the plane", 130.0f, 130.0f, 120.0f, 0},
		{"behind the plane, outside the tree", 140.0f, 130.0f, 150.0f, 0},
		{"inside the start group", 110.0f, 105.0f, 100.0f, 0},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.what);
		BuildLevel(level, 2);
		level.m_portalHeader.loaded = true;
		level.m_portalHeader.groups.Init(2);
		level.m_portalHeader.groups[0].portals.Init(1);
		bspPortal_t& entry = level.m_portalHeader.groups[0].portals[0];
		entry.destination = 1;
		entry.plane = zoxPlane(0.0f, -1.0f, 0.0f, row.portalPlaneY);
		entry.tree.nodes.Init(1);
		entry.tree.nodes[0].plane = zoxPlane(0.0f, 1.0f, 0.0f, -row.treePlaneY);
		Scan(Camera(zoxVec3(0.0f, row.eyeY, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f)));
		ASSERT_NE(visibility.visibleGroups.GetHead(), nullptr);
		// The start's record heads the list, so the head tells which group the scan really began
		// in.
		EXPECT_EQ(visibility.visibleGroups.GetHead()->Get()->group->groupIndex, row.start);
	}
}

TEST_F(MorvaneVisibilityTest, AModelInADoorwayGetsTheRectanglesOfTheRoomsOnBothSides) {
	BuildLevel(level, 3);
	AddPortal(level, 0, 1, 100.0f, -100.0f, -10.0f);
	AddPortal(level, 0, 2, 100.0f, 10.0f, 100.0f);
	Scan(Camera(zoxVec3(), zoxVec3(0.0f, 1.0f, 0.0f)));
	const zoxClipScreenRect left = visibility.FindVisibleGroup(1)->rect;
	const zoxClipScreenRect right = visibility.FindVisibleGroup(2)->rect;
	// The two rectangles must lie apart, or a union of both could not be told from one of them.
	ASSERT_LT(left.x2, right.x1);

	struct row_s {
		const char* what;
		zoxBound bound;
		uint32_t group;
		bool empty;
		float x1, x2;
	};
	// The second bound meets the doorway of group 2 at x 10, the quad's edge, so its rectangle
	// runs from 1's left edge to 2's right edge. The third repeats the first bound, so only the
	// unseen group number makes its result empty, and even then the window width is filled in.
	const row_s rows[] = {
		{"well inside group 1", zoxBound(-60, 250, -10, -40, 270, 10), 1, false, left.x1, left.x2},
		{"in group 1, touching the doorway of group 2", zoxBound(5, 90, -10, 10, 110, 10), 1, false, left.x1,
			right.x2},
		{"in a group nobody sees", zoxBound(-60, 250, -10, -40, 270, 10), 7, true, 0, 0},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.what);
		const zoxClipScreenRect rect = visibility.GenerateClipRectFromVisibleGroups(row.bound, row.group);
		EXPECT_EQ(rect.IsEmpty(), row.empty);
		EXPECT_EQ(rect.viewWidth, VIEW_SIZE);
		if (!row.empty) {
			EXPECT_FLOAT_EQ(rect.x1, row.x1);
			EXPECT_FLOAT_EQ(rect.x2, row.x2);
		}
	}
}

}
