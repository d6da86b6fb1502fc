#include "framework/zoxSelectionList.h"
#include "framework/zoxStr.h"
#include "math/zoxRand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

zoxSelectionList<int> ListOf(const std::vector<int32_t>& weights) {
	zoxSelectionList<int> list;
	for (size_t i = 0; i < weights.size(); ++i) {
		list.AddItem(int(i), weights[i]);
	}
	return list;
}

TEST(zoxSelectionListTest, WalkChoosesFirstItemWhoseRunningTotalReachesTheDraw) {
	struct walk_s {
		std::vector<int32_t> weights;
		float x;
		uint32_t chosen;
	};
	const walk_s cases[] = {
		{{0, 10}, 0.5f, 0},   // below 1: the first item even with weight 0
		{{0, 10}, 0.99f, 0},
		{{0, 10}, 1.0f, 1},
		{{0, 10}, 10.0f, 1},
		{{5, 5}, 5.0f, 0},
		{{5, 5}, 5.9f, 0},   // truncated, not rounded
		{{5, 5}, 6.0f, 1},
		{{3, 0, 7}, 3.5f, 0},
		{{3, 0, 7}, 4.0f, 2},
		{{3, 0, 7}, 10.0f, 2},
		{{1, 1, 1, 1}, 2.0f, 1},
		{{4, -2}, 4.0f, 0},
		{{-1, -1}, 0.0f, 1},   // no running total reaches it: the last item
	};
	for (const walk_s& c : cases) {
		const zoxSelectionList<int> list = ListOf(c.weights);
		EXPECT_EQ(list.IndexFor(c.x), c.chosen) << "x " << c.x << " over " << c.weights.size() << " weights";
	}
}

TEST(zoxSelectionListTest, EmptyListAnswersTheDefaultValue) {
	zoxSelectionList<int> ints;
	zoxSelectionList<float> floats;
	zoxSelectionList<zoxStr> texts;
	EXPECT_EQ(ints.Select(false), 0);
	EXPECT_EQ(floats.Select(true), 0.0f);
	EXPECT_STREQ(texts.Select(false).c_str(), "");
	EXPECT_EQ(ints.GetNumEntries(), 0u);
}

TEST(zoxSelectionListTest, SingleItemIsChosenWithoutADraw) {
	zoxSelectionList<zoxStr> list;
	list.AddItem(zoxStr("only"), 0);
	zoxRand::SetSeed(7);
	const uint64_t before = zoxRand::seed;
	EXPECT_STREQ(list.Select(false).c_str(), "only");
	EXPECT_EQ(zoxRand::seed, before) << "a single item must not step the game generator";
}

TEST(zoxSelectionListTest, GameDrawUsesExactlyOneStepOfTheGameGenerator) {
	const zoxSelectionList<int> constList = ListOf({2, 5, 1, 9});
	zoxSelectionList<int> list = constList;
	for (int32_t seed : {1, 2, 3, 99, 12345}) {
		zoxRand::SetSeed(seed);
		const uint64_t start = zoxRand::seed;
		const float x = zoxRand::Range(0.0f, 17.0f);
		const uint64_t afterOneDraw = zoxRand::seed;

		zoxRand::seed = start;
		const int chosen = list.Select(false);
		EXPECT_EQ(zoxRand::seed, afterOneDraw) << "seed " << seed;
		EXPECT_EQ(uint32_t(chosen), list.IndexFor(x)) << "seed " << seed;
	}
}

TEST(zoxSelectionListTest, SystemDrawLeavesTheGameGeneratorAlone) {
	zoxSelectionList<int> list = ListOf({1, 1, 1});
	zoxRand::SetSeed(3);
	const uint64_t before = zoxRand::seed;
	for (int i = 0; i < 50; ++i) {
		const int chosen = list.Select(true);
		EXPECT_GE(chosen, 0);
		EXPECT_LT(chosen, 3);
	}
	EXPECT_EQ(zoxRand::seed, before);
}

TEST(zoxSelectionListTest, ZeroWeightItemAfterTheLastWeightIsNeverChosen) {
	zoxSelectionList<int> list = ListOf({0, 10, 0});
	zoxRand::SetSeed(11);
	for (int i = 0; i < 500; ++i) {
		EXPECT_NE(list.Select(i % 2 == 0), 2) << "draw " << i;
	}
}

TEST(zoxSelectionListTest, AssignmentCopiesItemsAndReplacesOldOnes) {
	zoxSelectionList<zoxStr> source;
	source.AddItem(zoxStr("a"), 1);
	source.AddItem(zoxStr("b"), 2);
	zoxSelectionList<zoxStr> target;
	target.AddItem(zoxStr("x"), 3);
	target.AddItem(zoxStr("y"), 3);
	target.AddItem(zoxStr("z"), 3);
	target = source;
	ASSERT_EQ(target.GetNumEntries(), 2u);
	EXPECT_STREQ(target.Item(0).value.c_str(), "a");
	EXPECT_EQ(target.Item(1).weight, 2);
	source.Reset();
	EXPECT_EQ(source.GetNumEntries(), 0u);
	EXPECT_STREQ(target.Item(1).value.c_str(), "b") << "the copy must not share the source's storage";
}

}
