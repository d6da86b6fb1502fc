// The control law of resolution scaling, driven by a fake GPU timer: frame
// times are fed in as the scene renderer would, and the scale, counters and
// viewport fractions are read back.
#include "core/zoxCvar.h"
#include "renderer/zoxResolutionScale.h"
#include "support/NullEngine.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Stands in for the engine as the source of the frame length that aggressive mode divides by. The
// target is a plain field, so a test can change it between two frames.
class FixedRateEngine : public NullEngine {
public:
	double GetTargetedTime() override { return targetedSeconds; }
	// In seconds, while the timer's frame times are in milliseconds; the aggressive test
	// multiplies by 1000 to compare them.
	double targetedSeconds = 1.0 / 60.0;
};

// A GPU timer that answers a scripted series of frame times.
class FakeGpuTimer {
public:
	explicit FakeGpuTimer(zoxResolutionScale& scale) : m_scale(scale) {}
	// Each turn of the loop is one whole control step, so counters, scale and fractions have moved
	// on count times when this returns.
	void Frames(int count, double milliseconds) {
		for (int i = 0; i < count; ++i) {
			m_scale.Update(milliseconds);
		}
	}

private:
	zoxResolutionScale& m_scale;
};

// Frame times are built as multiples of the budget, so the tests turn on ratios and not on
// milliseconds.
constexpr double kBudget = zoxResolutionScale::DEFAULT_BUDGET_MS;
constexpr double kSlow = kBudget * 1.3;   // above the 1.25 target
constexpr double kFast = kBudget * 0.5;   // below the 0.9 good time
constexpr double kSteady = kBudget * 1.0; // between the two

class ResolutionScaleTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The engine is a member of the fixture and dies with each test, which is why TearDown
		// clears this pointer again.
		zox::cEngine = &engine;
		// The settings are global and outlive a test; a value set by one test must not steer the
		// next.
		for (zoxCvar* setting : {&zoxResolutionScale::cvarEnableResolutionScaling, &r_resolutionscale_fixedscale,
				 &r_resolutionscale_targetdrawtime, &r_resolutionscale_gooddrawtime, &r_resolutionscale_lowerspeed,
				 &r_resolutionscale_increasespeed, &r_resolutionscale_numframesbeforeraising,
				 &r_resolutionscale_numframesbeforelowering, &r_resolutionscale_aggressive}) {
			setting->FreeStringValue();
		}
		// Mode 2 is dynamic scaling, 1 a fixed fraction, 0 or less off. It has to follow the loop,
		// which also covers this setting.
		zoxResolutionScale::cvarEnableResolutionScaling.Set(2);
	}
	void TearDown() override {
		zoxResolutionScale::cvarEnableResolutionScaling.Set(0);
		zox::cEngine = nullptr;
	}

	FixedRateEngine engine;
	// Declared before the timer, which keeps a reference to it. Each test gets a new fixture, so
	// scale and counters start afresh.
	zoxResolutionScale scale;
	FakeGpuTimer timer{scale};
};

TEST_F(ResolutionScaleTest, SlowFramesLowerTheScaleOnTheTwentiethAndEveryLaterSlowFrame) {
	timer.Frames(19, kSlow);
	EXPECT_FLOAT_EQ(scale.m_fScale, 1.0f) << "19 slow frames are not yet enough";
	timer.Frames(1, kSlow);
	EXPECT_FLOAT_EQ(scale.m_fScale, 0.9f);
	timer.Frames(1, kSlow);
	EXPECT_FLOAT_EQ(scale.m_fScale, 0.8f) << "the lower counter is not reset by a decrease";
	// Only three more steps are needed to get from 0.8 to 0.5; the other 47 frames push against
	// the lower limit.
	timer.Frames(50, kSlow);
	EXPECT_FLOAT_EQ(scale.m_fScale, 0.5f) << "never below half";
	EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 0.5f);
	EXPECT_FLOAT_EQ(scale.m_fHeightFraction, 0.5f);
	EXPECT_FLOAT_EQ(ResolutionScaleStats().activeScale.m_fValue, 0.5f);
	EXPECT_NEAR(ResolutionScaleStats().timeFraction.m_fValue, 1.3f, 1e-5f);
	EXPECT_FLOAT_EQ(ResolutionScaleStats().widthPercentage.m_fValue, 0.5f);
}

TEST_F(ResolutionScaleTest, FastFramesRaiseTheScaleAfterTwoHundredAndStartCountingAgain) {
	timer.Frames(22, kSlow); // 0.9, 0.8, 0.7
	ASSERT_NEAR(scale.m_fScale, 0.7f, 1e-5f);
	timer.Frames(199, kFast);
	EXPECT_NEAR(scale.m_fScale, 0.7f, 1e-5f);
	EXPECT_EQ(scale.m_iLowerCounter, 0) << "a fast frame clears the lower counter";
	timer.Frames(1, kFast);
	EXPECT_NEAR(scale.m_fScale, 0.8f, 1e-5f);
	EXPECT_EQ(scale.m_iRaiseCounter, 0);
	timer.Frames(199, kFast);
	EXPECT_NEAR(scale.m_fScale, 0.8f, 1e-5f);
	// The raise counter already stands at 199, so the first of these frames gives 0.9 and the
	// 201st gives 1.0. The rest try the upper limit.
	timer.Frames(1000, kFast);
	EXPECT_FLOAT_EQ(scale.m_fScale, 1.0f) << "never above full size";
	EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 1.0f);
	EXPECT_FLOAT_EQ(scale.m_fHeightFraction, 1.0f);
}

TEST_F(ResolutionScaleTest, OneFrameBetweenGoodAndTargetClearsBothCounters) {
	timer.Frames(150, kFast);
	timer.Frames(19, kSlow);
	ASSERT_EQ(scale.m_iLowerCounter, 19);
	ASSERT_EQ(scale.m_iRaiseCounter, 150) << "slow frames leave the raise counter alone";
	timer.Frames(1, kSteady);
	EXPECT_EQ(scale.m_iLowerCounter, 0);
	EXPECT_EQ(scale.m_iRaiseCounter, 0);
	// Had the steady frame not cleared the lower counter, this would be the twentieth slow frame
	// and the scale would drop to 0.9.
	timer.Frames(1, kSlow);
	EXPECT_FLOAT_EQ(scale.m_fScale, 1.0f) << "counting starts again after a steady frame";
	// Both ends of the steady band count as steady.
	for (double edge : {kBudget * 1.25, kBudget * 0.9}) {
		timer.Frames(5, kSlow);
		timer.Frames(1, edge);
		EXPECT_EQ(scale.m_iLowerCounter, 0) << edge;
	}
}

TEST_F(ResolutionScaleTest, ScaleShrinksTheWidthFirstThenTheHeight) {
	struct fractionCase_s {
		float scale;
		float width;
		float height;
	};
	// The scale is the mean of the two fractions. Width gives way first, down to half at 0.75: 0.9
	// gives (0.8 + 1.0) / 2. Below that only the height shrinks: 0.6 gives (0.5 + 0.7) / 2.
	const fractionCase_s cases[] = {
		{1.0f, 1.0f, 1.0f}, {0.9f, 0.8f, 1.0f}, {0.75f, 0.5f, 1.0f}, {0.6f, 0.5f, 0.7f}, {0.5f, 0.5f, 0.5f}};
	for (const fractionCase_s& c : cases) {
		float width = 0.0f;
		float height = 0.0f;
		zoxResolutionScale::FractionsOfScale(c.scale, width, height);
		EXPECT_NEAR(width, c.width, 1e-5f) << "scale " << c.scale;
		EXPECT_NEAR(height, c.height, 1e-5f) << "scale " << c.scale;
	}
}

TEST_F(ResolutionScaleTest, AggressiveModeMeasuresAgainstHalfTheEngineFrame) {
	r_resolutionscale_aggressive.Set(1);
	engine.targetedSeconds = 1.0 / 30.0;
	timer.Frames(1, 20.0);
	// Half of a 33.3 ms frame is 16.7 ms, so 20 ms measures as 1.2.
	EXPECT_NEAR(scale.m_dTimeFraction, 20.0 / (1000.0 / 30.0 * 0.5), 1e-9);
	engine.targetedSeconds = 1.0 / 120.0;
	timer.Frames(1, 20.0);
	// The engine's target is read anew for the frame: half of 8.33 ms is 4.17 ms, which makes the
	// same 20 ms measure as 4.8.
	EXPECT_NEAR(scale.m_dTimeFraction, 20.0 / (1000.0 / 120.0 * 0.5), 1e-9);
	r_resolutionscale_aggressive.Set(0);
	timer.Frames(1, 20.0);
	EXPECT_NEAR(scale.m_dTimeFraction, 20.0 / kBudget, 1e-9);
}

TEST_F(ResolutionScaleTest, FixedModeHoldsTheChosenFractionAndKeepsTheDynamicState) {
	timer.Frames(21, kSlow);
	ASSERT_FLOAT_EQ(scale.m_fScale, 0.8f);
	zoxResolutionScale::cvarEnableResolutionScaling.Set(1);
	r_resolutionscale_fixedscale.Set(0.5f);
	// A fast, a steady and a very slow frame: none of them may move the fixed fraction.
	for (double milliseconds : {1.0, kSteady, 100.0}) {
		timer.Frames(1, milliseconds);
		EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 0.5f);
		EXPECT_FLOAT_EQ(scale.m_fHeightFraction, 0.5f);
	}
	EXPECT_FALSE(scale.DynamicEnabled());
	// The statistics describe dynamic scaling only, so they show a neutral 1 and 0 here although
	// the picture is drawn at half size.
	EXPECT_FLOAT_EQ(ResolutionScaleStats().activeScale.m_fValue, 1.0f);
	EXPECT_FLOAT_EQ(ResolutionScaleStats().timeFraction.m_fValue, 0.0f);
	EXPECT_FLOAT_EQ(scale.m_fScale, 0.8f) << "fixed mode leaves the dynamic scale for its return";
	EXPECT_EQ(scale.m_iLowerCounter, 21);
	zoxResolutionScale::cvarEnableResolutionScaling.Set(2);
	EXPECT_TRUE(scale.DynamicEnabled());
	// The lower counter was kept at 21, so a single slow frame lowers the scale at once instead of
	// after another twenty.
	timer.Frames(1, kSlow);
	EXPECT_NEAR(scale.m_fScale, 0.7f, 1e-5f);
}

TEST_F(ResolutionScaleTest, TurningScalingOffRestoresFullSizeAndLeavesTheStatisticsAlone) {
	timer.Frames(25, kSlow);
	ASSERT_LT(scale.m_fWidthFraction, 1.0f);
	for (int off : {0, -1}) {
		// The second round starts from full size with a cleared counter. Its frames 20 to 25 bring
		// the scale back to 0.5, the value the statistics must still show after switching off.
		timer.Frames(25, kSlow);
		zoxResolutionScale::cvarEnableResolutionScaling.Set(off);
		// The new mode takes effect with the next update, so one frame has to pass before the
		// checks.
		timer.Frames(1, kSlow);
		EXPECT_FLOAT_EQ(scale.m_fScale, 1.0f);
		EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 1.0f);
		EXPECT_FLOAT_EQ(scale.m_fHeightFraction, 1.0f);
		EXPECT_EQ(scale.m_iLowerCounter, 0);
		EXPECT_FLOAT_EQ(ResolutionScaleStats().activeScale.m_fValue, 0.5f) << "off mode does not touch statistics";
		zoxResolutionScale::cvarEnableResolutionScaling.Set(2);
	}
}

}

namespace {

// A prepare function that needs a number of calls per new size, and counts
// the sizes it was asked for.
int g_iPrepareCallsLeft = 0;
// Includes the call that first names the size.
int g_iPrepareCallsPerSize = 0;
std::vector<std::pair<float, float>> g_preparedSizes;

// A size differing from the last one asked for is recorded and restarts the countdown, abandoning
// the one before. With 6 calls per size, the first call leaves 5 and returns false; the sixth
// reaches 0 and returns true.
bool PrepareInCalls(float width, float height) {
	if (g_preparedSizes.empty() || g_preparedSizes.back() != std::make_pair(width, height)) {
		g_preparedSizes.emplace_back(width, height);
		g_iPrepareCallsLeft = g_iPrepareCallsPerSize;
	}
	return --g_iPrepareCallsLeft <= 0;
}

}

// A new size is used only once its targets are ready, and a scale that keeps
// moving meanwhile goes straight to where it settles.
TEST_F(ResolutionScaleTest, NewFractionsWaitForThePrepareFunctionAndSkipSizesPassedMeanwhile) {
	// An empty list makes the first request count as new, whatever an earlier run left in the
	// countdown.
	g_preparedSizes.clear();
	g_iPrepareCallsPerSize = 6;
	scale.m_pPrepare = &PrepareInCalls;
	timer.Frames(20, kSlow);
	ASSERT_FLOAT_EQ(scale.m_fScale, 0.9f);
	EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 1.0f) << "the old size stays while the new one is made";
	// Four more slow frames take the scale to 0.5, one step a frame.
	timer.Frames(4, kSlow);
	ASSERT_FLOAT_EQ(scale.m_fScale, 0.5f);
	EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 1.0f);
	// The frame that reached 0.5 made the first call for that size; these make calls two to five.
	// Steady frames leave the scale alone but still carry the preparation on.
	timer.Frames(4, kSteady);
	EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 1.0f) << "five calls are not yet six";
	timer.Frames(1, kSteady);
	EXPECT_FLOAT_EQ(scale.m_fWidthFraction, 0.5f);
	EXPECT_FLOAT_EQ(scale.m_fHeightFraction, 0.5f);
	timer.Frames(10, kSteady);
	// Asked once for each size the scale passed, and not again once in use.
	EXPECT_EQ(g_preparedSizes.size(), 5u);
	scale.m_pPrepare = nullptr;
}
