/*
 * Checks a weighted random choice in two parts: the walk that turns a draw into an index, and the
 * draws themselves, taken from either the game generator or the system's. The walk is tested with
 * fixed draws, the shares by counting many selections. Because game draws step a shared seed,
 * other tests compare that seed before and after to pin down exactly when it moves.
 */
#include "framework/zoxSelectionList.h"
#include "framework/zoxStr.h"
#include "math/zoxRand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

zoxSelectionList<int> ListOf(const std::vector<int32_t>& weights) {
	zoxSelectionList<int> list;
	for (size_t i = 0; i < weights.size(); ++i) {
		// Each value is its own index, so the result of Select can be used directly as the index
		// of the chosen item.
		list.AddItem(int(i), weights[i]);
	}
	return list;
}

TEST(zoxSelectionListTest, WalkChoosesFirstItemWhoseRunningTotalPassesTheDraw) {
	struct walk_s {
		std::vector<int32_t> weights;
		float x;
		uint32_t chosen;
	};
	// The draw loses its fraction and the first running total above it wins. Over {3, 0, 7} the
	// totals are 3, 3 and 10, so 3.0 passes over items 0 and 1 and chooses 2. Over {5, 5} a draw
	// of 4.9 counts as 4 and chooses item 0, where rounding to 5 would choose item 1.
	const walk_s cases[] = {
		{{0, 10}, 0.5f, 1},   // a weight of 0 takes no share, even of the lowest draws
		{{0, 10}, 0.99f, 1},
		{{0, 10}, 10.0f, 1},  // a draw of the whole sum: the last item
		{{5, 5}, 4.9f, 0},
		{{5, 5}, 5.0f, 1},
		{{5, 5}, 5.9f, 1},    // truncated, not rounded
		{{3, 0, 7}, 2.9f, 0},
		{{3, 0, 7}, 3.0f, 2},
		{{3, 0, 7}, 9.5f, 2},
		{{1, 1, 1, 1}, 2.0f, 2},
		{{4, -2}, 3.0f, 0},
		{{4, -2}, 4.0f, 1},
		{{-1, -1}, 0.0f, 1},  // no running total passes it: the last item
	};
	for (const walk_s& c : cases) {
		const zoxSelectionList<int> list = ListOf(c.weights);
		EXPECT_EQ(list.IndexFor(c.x), c.chosen) << "x " << c.x << " over " << c.weights.size() << " weights";
	}
}

// Weights are shares: over many system draws (uniform) each item comes up in
// proportion to its weight, whichever order the weights are in. The game
// generator's range leans towards its top end by design, but the heavier
// item must still win clearly.
TEST(zoxSelectionListTest, DrawsFollowTheWeights) {
	struct share_s {
		std::vector<int32_t> weights;
		std::vector<double> shares;
	};
	const share_s cases[] = {
		{{3, 1}, {0.75, 0.25}},
		{{1, 3}, {0.25, 0.75}},
		{{1, 1}, {0.5, 0.5}},
		{{2, 0, 2}, {0.5, 0.0, 0.5}},
	};
	constexpr int DRAWS = 8000;
	const auto countDraws = [](const std::vector<int32_t>& weights, bool system) {
		zoxSelectionList<int> list = ListOf(weights);
		// The seed fixes the game draws, so the counts they give repeat from run to run.
		zoxRand::SetSeed(5);
		std::vector<int> counts(weights.size(), 0);
		for (int i = 0; i < DRAWS; ++i) {
			counts[list.Select(system)] += 1;
		}
		return counts;
	};
	for (const share_s& c : cases) {
		const std::vector<int> counts = countDraws(c.weights, true);
		for (size_t item = 0; item < counts.size(); ++item) {
			// For 8000 draws the tolerance of 0.03 is 240 selections. The standard deviation at a
			// share of 0.5 is about 45, so chance alone will hardly ever fail this.
			EXPECT_NEAR(double(counts[item]) / DRAWS, c.shares[item], 0.03)
				<< "item " << item << " of " << c.weights.size();
		}
	}
	for (const bool heavyFirst : {true, false}) {
		const std::vector<int> counts = countDraws(heavyFirst ? std::vector<int32_t>{3, 1} : std::vector<int32_t>{1, 3}, false);
		const int heavy = counts[heavyFirst ? 0 : 1];
		const int light = counts[heavyFirst ? 1 : 0];
		// Exact shares for weights 3 and 1 would be 6000 and 2000. Asking for more than twice as
		// many leaves room for the generator's lean.
		EXPECT_GT(heavy, 2 * light) << "game draws, heavy item " << (heavyFirst ? "first" : "second");
		EXPECT_GT(light, 0);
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
	// The weight is 0, so the item is chosen because it stands alone and not because of any share.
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
		// The upper bound is the sum of the weights, 2 + 5 + 1 + 9 = 17, and must change with the
		// list.
		const float x = zoxRand::Range(0.0f, 17.0f);
		const uint64_t afterOneDraw = zoxRand::seed;

		// Puts the generator back to where the reference draw began, so Select sees the same state
		// and must end on the same seed.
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
		// Alternates between the two sources of draws. The running totals are 0, 10 and 10, so
		// item 2 adds nothing to the total and has no draw of its own.
		EXPECT_NE(list.Select(i % 2 == 0), 2) << "draw " << i;
	}
}

TEST(zoxSelectionListTest, AssignmentCopiesItemsAndReplacesOldOnes) {
	zoxSelectionList<zoxStr> source;
	source.AddItem(zoxStr("a"), 1);
	source.AddItem(zoxStr("b"), 2);
	zoxSelectionList<zoxStr> target;
	// The target starts with more items than the source, so any old item left behind would show in
	// the count.
	target.AddItem(zoxStr("x"), 3);
	target.AddItem(zoxStr("y"), 3);
	target.AddItem(zoxStr("z"), 3);
	target = source;
	ASSERT_EQ(target.GetNumEntries(), 2u);
	EXPECT_STREQ(target.Item(0).value.c_str(), "a");
	EXPECT_EQ(target.Item(1).weight, 2);
	// Emptying the source shows whether the target has its own copies: item b must still be
	// readable there.
	source.Reset();
	EXPECT_EQ(source.GetNumEntries(), 0u);
	EXPECT_STREQ(target.Item(1).value.c_str(), "b") << "the copy must not share the source's storage";
}

}
