// The pass tier's choice from measured GPU time: runs of frames at a share of
// the frame budget are fed in as the scene renderer would, and the tier in
// force is read back, with and without the setting fixing one.
#include "core/zoxCvar.h"
#include "renderer/zoxRenderPassTier.h"
#include "renderer/zoxResolutionScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs give their load as a share and Feed multiplies it by this, so the rows hold whatever the
// default budget comes to in milliseconds.
constexpr double kBudget = zoxResolutionScale::DEFAULT_BUDGET_MS;

struct run_s {
	int frames;
	double share; // of the frame budget
};

class RenderPassTierTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The settings are globals shared by every test in the program, so a tier fixed by one
		// test could otherwise decide the next one's result.
		g_cvarScenePasses.FreeStringValue();
		r_resolutionscale_aggressive.FreeStringValue();
	}
	void TearDown() override {
		g_cvarScenePasses.FreeStringValue();
	}
	// Makes one Update per frame and clears nothing, so counts carry over from one run to the next
	// and from one Feed to the next.
	void Feed(const std::vector<run_s>& runs) {
		for (const run_s& run : runs) {
			for (int i = 0; i < run.frames; ++i) {
				tier.Update(run.share * kBudget);
			}
		}
	}

	zoxRenderPassTier tier;
};

TEST_F(RenderPassTierTest, MeasuredFramesChooseTheTier) {
	constexpr int LEAN_RUN = zoxRenderPassTier::FRAMES_BEFORE_LEAN;
	constexpr int FULL_RUN = zoxRenderPassTier::FRAMES_BEFORE_FULL;
	struct row_s {
		const char* label;
		std::vector<run_s> runs;
		zoxRenderPassTier::tier_e expected;
	};
	// The shares leave a gap between dropping and restoring: 0.12 is still affordable to a full
	// tier, while 0.1 is not cheap enough to bring a lean one back. A load in that gap keeps the
	// tier it finds, so the choice does not flicker.
	const row_s rows[] = {
		{"nothing measured yet", {}, zoxRenderPassTier::FULL},
		{"a device well within budget", {{1000, 0.05}}, zoxRenderPassTier::FULL},
		{"a software device: a third of the frame", {{LEAN_RUN, 0.35}}, zoxRenderPassTier::LEAN},
		{"one slow frame short of the run", {{LEAN_RUN - 1, 0.35}}, zoxRenderPassTier::FULL},
		{"a fast frame breaks the slow run",
			{{LEAN_RUN - 1, 0.35}, {1, 0.05}, {LEAN_RUN - 1, 0.35}}, zoxRenderPassTier::FULL},
		{"just under the lean share is affordable", {{LEAN_RUN * 2, 0.12}}, zoxRenderPassTier::FULL},
		{"lean frames between the shares stay lean", {{LEAN_RUN, 0.35}, {FULL_RUN * 2, 0.1}},
			zoxRenderPassTier::LEAN},
		{"lean frames far under budget for long come back", {{LEAN_RUN, 0.35}, {FULL_RUN, 0.01}},
			zoxRenderPassTier::FULL},
		{"one frame short of coming back", {{LEAN_RUN, 0.35}, {FULL_RUN - 1, 0.01}}, zoxRenderPassTier::LEAN},
		{"a hitch breaks the way back", {{LEAN_RUN, 0.35}, {FULL_RUN - 1, 0.01}, {1, 0.5}, {1, 0.01}},
			zoxRenderPassTier::LEAN},
		{"dropping the passes again doubles the way back",
			{{LEAN_RUN, 0.35}, {FULL_RUN, 0.01}, {LEAN_RUN, 0.35}, {FULL_RUN * 2 - 1, 0.01}}, zoxRenderPassTier::LEAN},
		{"the doubled way back walked", {{LEAN_RUN, 0.35}, {FULL_RUN, 0.01}, {LEAN_RUN, 0.35}, {FULL_RUN * 2, 0.01}},
			zoxRenderPassTier::FULL},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.label);
		// One tier object serves all the rows, so the counts and the doubled way back of the row
		// before have to go first.
		tier.Clear();
		Feed(row.runs);
		EXPECT_EQ(tier.Current(), row.expected);
		EXPECT_EQ(tier.Lean(), row.expected == zoxRenderPassTier::LEAN);
	}
}

TEST_F(RenderPassTierTest, TheSettingFixesATierAndMeasurementGoesOnBeneathIt) {
	struct row_s {
		const char* setting;
		double share;
		zoxRenderPassTier::tier_e fixed;
		zoxRenderPassTier::tier_e measured;
	};
	const row_s rows[] = {
		{"1", 0.01, zoxRenderPassTier::LEAN, zoxRenderPassTier::FULL},
		{"2", 0.5, zoxRenderPassTier::FULL, zoxRenderPassTier::LEAN},
		{"0", 0.5, zoxRenderPassTier::LEAN, zoxRenderPassTier::LEAN},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.setting);
		tier.Clear();
		g_cvarScenePasses.Set(row.setting);
		Feed({{zoxRenderPassTier::FRAMES_BEFORE_LEAN, row.share}});
		EXPECT_EQ(tier.Current(), row.fixed);
		// With nothing fixed, Current shows what the same frames chose underneath: at a share of
		// 0.01 the setting "1" forced lean, yet the measured tier stayed full.
		g_cvarScenePasses.Set("0");
		EXPECT_EQ(tier.Current(), row.measured);
	}
}

TEST_F(RenderPassTierTest, TheWayBackStopsDoublingAtTheBackoffLimit) {
	const std::vector<run_s> cycle = {{zoxRenderPassTier::FRAMES_BEFORE_LEAN, 0.35}};
	int32_t expected = zoxRenderPassTier::FRAMES_BEFORE_FULL;
	// With F for FRAMES_BEFORE_FULL, round 0 expects F, round 1 expects 2F, and round MAX_BACKOFF
	// reaches F times 2 to the power MAX_BACKOFF. The last three rounds all expect that same
	// length, which shows the limit holds.
	for (int round = 0; round < zoxRenderPassTier::MAX_BACKOFF + 3; ++round) {
		SCOPED_TRACE(testing::Message() << "round " << round);
		Feed(cycle);
		ASSERT_TRUE(tier.Lean());
		EXPECT_EQ(tier.FramesBeforeFull(), expected);
		// The tier is asked for its own current length, so each round ends full and the next one
		// can drop it again.
		Feed({{tier.FramesBeforeFull(), 0.01}});
		ASSERT_FALSE(tier.Lean());
		if (round < zoxRenderPassTier::MAX_BACKOFF) {
			expected *= 2;
		}
	}
	tier.Clear();
	EXPECT_EQ(tier.FramesBeforeFull(), zoxRenderPassTier::FRAMES_BEFORE_FULL) << "a new device starts afresh";
}

}
