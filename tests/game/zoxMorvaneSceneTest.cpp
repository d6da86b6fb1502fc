/*
 * Checks scene helpers that need no graphics device: the pool of light records, two tints that
 * change with time, and the lookup of a level's cell colour. The pool is shared by the whole
 * program, so the tests measure against the count they found and give back each record they took.
 * The tint functions receive the time as an argument, which makes their cycles repeatable. The
 * cell lookup reads the level installed in zoxMorvaneGame, so its test installs a small one built
 * by hand and releases it before asking again without a level.
 */
#include "game/zoxMorvaneScene.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MorvaneSceneLightPool, FullPoolGivesNoneUntilARecordComesBack) {
	zoxMorvaneLightObjPool& pool = zoxMorvaneScene::LightObjPool();
	// Other code may hold lights already, so the capacity is compared with this count plus the
	// records taken here.
	const int32_t before = pool.UsedCount();
	std::vector<drawLight_s*> taken;
	while (drawLight_s* light = pool.GetObjectFromPool()) {
		taken.push_back(light);
		// Ends the loop if the pool should never answer with null.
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
	// The lower corner lies above the upper one, which marks an empty bound: the first point added
	// sets both.
	EXPECT_GT(again->bound.m_vMin.x, again->bound.m_vMax.x);
	taken.push_back(again);

	for (drawLight_s* light : taken) {
		pool.Release(light);
	}
	EXPECT_EQ(pool.UsedCount(), before);
}

TEST(MorvaneSceneLightPool, LiveListRunsOldestFirst) {
	zoxMorvaneLightObjPool& pool = zoxMorvaneScene::LightObjPool();
	drawLight_s* first = pool.GetObjectFromPool();
	drawLight_s* second = pool.GetObjectFromPool();
	ASSERT_TRUE(first && second);
	std::vector<drawLight_s*> order;
	// The list is a ring whose head owns no light, so the walk ends when it comes round to the
	// head again.
	for (zoxLinklist<drawLight_s>* node = pool.FrameList().NextNode(); node != &pool.FrameList();
	     node = node->NextNode()) {
		order.push_back(node->Owner());
	}
	// Lights that were live before come earlier in the list, so only the last two places are
	// checked.
	ASSERT_GE(order.size(), 2u);
	EXPECT_EQ(order[order.size() - 2], first);
	EXPECT_EQ(order.back(), second);
	pool.Release(first);
	pool.Release(second);
}

struct tintRow_s {
	float timeMs;
	// Chooses PsychedelicColor2At over PsychedelicColorAt.
	bool second;
	zoxColor expected;
};

TEST(MorvaneScenePsychedelic, ChannelsFollowTheirSineCycles) {
	// 900 ms puts the first tint's red at its crest (sin 90 degrees), green at
	// sin 135 and blue at sin 180; at 0 the second tint sits at sin 45.
	const tintRow_s rows[] = {
		{900.0f, false, zoxColor(254, 235, 190, 255)},
		{0.0f, false, zoxColor(190, 190, 190, 255)},
		{0.0f, true, zoxColor(86, 86, 86, 255)},
		// 1125 ms: t = 22.5, second tint at sin 90, sin 112.5, sin 135.
		{1125.0f, true, zoxColor(96, 93, 86, 255)},
	};
	// The expected values fit 190 + 64 * sin for the first tint and 64 + 32 * sin for the second,
	// cut to integers: at sin 135 degrees they give 235 and 86. The channels run at different
	// speeds, so at time 0 all three agree.
	for (const tintRow_s& row : rows) {
		const zoxColor c = row.second ? zoxMorvaneScene::PsychedelicColor2At(row.timeMs)
		                              : zoxMorvaneScene::PsychedelicColorAt(row.timeMs);
		SCOPED_TRACE(testing::Message() << row.timeMs << (row.second ? " second" : " first"));
		// The integer part of a float sum may land one below the exact value.
		EXPECT_NEAR(c.r, row.expected.r, 1);
		EXPECT_NEAR(c.g, row.expected.g, 1);
		EXPECT_NEAR(c.b, row.expected.b, 1);
		EXPECT_EQ(c.a, 255);
	}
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
	// Every cell gets its own red value, 10 times its index, so a wrong neighbour cannot pass for
	// the right one.
	for (uint8_t i = 0; i < 12; ++i) {
		lit.cellColors[i] = zoxColor(static_cast<uint8_t>(10 * i), static_cast<uint8_t>(200 - i), 7, 255);
	}
	zoxMorvaneGame::GetLevel().Reset(&level);
	// x runs fastest, then y, then z: cell (1, 1, 1) is (1 * 3 + 1) * 2 + 1 = 9. The point (0,
	// 100, 150) lies exactly one cell from the origin on each axis and belongs to that upper cell.
	// Points outside are clamped per axis, so (900, 900, 900) ends in the last cell, (1, 2, 1).
	const auto cell = [&](uint32_t x, uint32_t y, uint32_t z) { return lit.cellColors[(z * 3 + y) * 2 + x]; };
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
		{"a group without cells", {0, 0, 0}, 1, zoxColor(255, 255, 255, 255)},
		{"a group the level lacks", {0, 0, 0}, 9, zoxColor(255, 255, 255, 255)},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxMorvaneScene::FindNearestCellColor(c.point, c.group), c.expected) << c.name;
	}
	// Uninstalls the local level before it is destroyed; the lookup after it then has to answer
	// white without one.
	zoxMorvaneGame::GetLevel().Release();
	EXPECT_EQ(zoxMorvaneScene::FindNearestCellColor(zoxVec3(), 0), zoxColor(255, 255, 255, 255)) << "no level";
}

}
