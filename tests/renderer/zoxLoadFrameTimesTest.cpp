// The record of the frames around a load: presents fed in with their clocks,
// the line and figures read back.
#include "renderer/zoxLoadFrameTimes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both times are steps since the previous present, not clock readings; PresentAround adds them up
// into running clocks.
struct present_s {
	double ms;      // wall clock
	double cpuMs;   // main thread clock
	bool loading;
};

// Presents every 10 ms (main thread 2 ms) before and after, with the given
// frames in between; then FOLLOW_FRAMES ordinary ones.
std::string PresentAround(zoxLoadFrameTimes& times, std::initializer_list<present_s> around) {
	// Running totals in milliseconds. Presented takes absolute seconds, hence the division by 1000
	// in each call.
	double ms = 0.0;
	double cpu = 0.0;
	for (int i = 0; i < 3; ++i) {
		times.Presented((ms += 10.0) / 1000.0, (cpu += 2.0) / 1000.0, false);
	}
	for (const present_s& present : around) {
		times.Presented((ms += present.ms) / 1000.0, (cpu += present.cpuMs) / 1000.0, present.loading);
	}
	char line[256] = {};
	// The record completes FOLLOW_FRAMES presents after the first level frame, which is the last
	// entry of each table row, so five presents are to spare.
	for (int i = 0; i < zoxLoadFrameTimes::FOLLOW_FRAMES + 5; ++i) {
		times.Presented((ms += 10.0) / 1000.0, (cpu += 2.0) / 1000.0, false);
		if (times.Report(line, sizeof(line))) {
			return line;
		}
	}
	// No line came within the limit; the caller's search for the kind then fails on the empty
	// text.
	return "";
}

TEST(LoadFrameTimesTest, TheLongestFrameAroundALoadIsFoundInWallAndMainThreadTime) {
	struct case_s {
		const char* what;
		std::initializer_list<present_s> frames;
		double firstLevelMs;
		double longestMs;
		double longestCpuMs;
		const char* kind;
	};
	// The first level frame is timed from the last present before the loading ones: 20 + 30 + 120
	// = 170 ms in the first row. In the third row the two maxima come from different frames: 90 ms
	// wall clock from the loading one, 55 ms main thread from the level one.
	const case_s cases[] = {
		{"a slow first level frame", {{20, 15, true}, {30, 5, true}, {120, 90, false}}, 170, 120, 90, "level"},
		{"a slow loading frame", {{150, 140, true}, {30, 5, true}, {40, 35, false}}, 220, 150, 140, "loading"},
		{"wall and main thread longest apart", {{90, 10, true}, {60, 55, false}}, 150, 90, 55, "loading"},
	};
	for (const case_s& c : cases) {
		zoxLoadFrameTimes times;
		const std::string line = PresentAround(times, c.frames);
		EXPECT_NEAR(times.FirstLevelFrameMs(), c.firstLevelMs, 1e-6) << c.what;
		EXPECT_NEAR(times.LongestFrameMs(), c.longestMs, 1e-6) << c.what;
		EXPECT_NEAR(times.LongestMainThreadMs(), c.longestCpuMs, 1e-6) << c.what;
		EXPECT_NE(line.find(c.kind), std::string::npos) << c.what << ": " << line;
	}
}

TEST(LoadFrameTimesTest, ALateHitchWithinTheFollowingFramesCountsAndTheLineComesOnce) {
	zoxLoadFrameTimes times;
	double ms = 0.0;
	times.Presented(0.0, 0.0, false);
	times.Presented((ms += 20.0) / 1000.0, 0.0, true);
	char line[256] = {};
	// The first pass is the first level frame itself, so these passes leave the record one present
	// short. The hitch at index 60 needs FOLLOW_FRAMES to be above 60.
	for (int i = 0; i < zoxLoadFrameTimes::FOLLOW_FRAMES; ++i) {
		// The resolution scale's change a while after the load.
		times.Presented((ms += (i == 60 ? 400.0 : 10.0)) / 1000.0, 0.0, false);
		EXPECT_FALSE(times.Report(line, sizeof(line))) << "not complete after " << i + 1 << " level frames";
	}
	times.Presented((ms += 10.0) / 1000.0, 0.0, false);
	ASSERT_TRUE(times.Report(line, sizeof(line)));
	EXPECT_NEAR(times.LongestFrameMs(), 400.0, 1e-6);
	// 20 ms of loading plus the first 10 ms step make 30.0; rfind from position 0 matches only at
	// the start of the line.
	EXPECT_EQ(std::string(line).rfind("Load frames: first level frame 30.0 ms", 0), 0u) << line;
	EXPECT_FALSE(times.Report(line, sizeof(line))) << "once";
	// Without another load nothing more is recorded.
	for (int i = 0; i < 2 * zoxLoadFrameTimes::FOLLOW_FRAMES; ++i) {
		times.Presented((ms += 500.0) / 1000.0, 0.0, false);
	}
	EXPECT_FALSE(times.Report(line, sizeof(line)));
}

}

namespace {

TEST(LoadFrameTimesTest, TheStagesOfALoadCountFromThePresentBeforeItToItsFirstLevelFrame) {
	zoxLoadStages stages;
	zoxLoadFrameTimes times(&stages);
	times.Presented(0.010, 0.002, false);
	times.Presented(0.020, 0.004, false);
	// Before the present the load counts from: forgotten there.
	stages.Note(zoxLoadStages::READ, 0.021, 0.028);
	times.Presented(0.030, 0.006, false);
	stages.Note(zoxLoadStages::READ, 0.031, 0.035);
	stages.Note(zoxLoadStages::DECODE, 0.036, 0.045);
	times.Presented(0.050, 0.008, true);
	stages.Note(zoxLoadStages::UPLOAD, 0.060, 0.070);
	times.Presented(0.090, 0.010, false);
	// After the first level frame: not the load's.
	stages.Note(zoxLoadStages::UPLOAD, 0.091, 0.099);
	times.Presented(0.100, 0.012, false);

	// The load counts from the present at 30 ms to the level frame at 90 ms.
	EXPECT_NEAR(times.FirstLevelFrameMs(), 60.0, 1e-6);
	const zoxLoadStages::split_s& split = times.StageSplit();
	// A stage's share runs from the previous stage's end to its own, waiting included: 35 - 30, 45
	// - 35, 70 - 45, then 90 - 70 for the frame. Together they make the 60 ms.
	EXPECT_NEAR(split.stageMs[zoxLoadStages::READ], 5.0, 1e-6);
	EXPECT_NEAR(split.stageMs[zoxLoadStages::DECODE], 10.0, 1e-6);
	EXPECT_NEAR(split.stageMs[zoxLoadStages::UPLOAD], 25.0, 1e-6);
	EXPECT_NEAR(split.firstFrameMs, 20.0, 1e-6);
	// Work is only the noted spans, without the gaps: 31 to 35 gives 4. Counting the forgotten
	// read would give 11, and the late upload would raise 10 to 18.
	EXPECT_NEAR(times.StageWorkMs(zoxLoadStages::READ), 4.0, 1e-6);
	EXPECT_NEAR(times.StageWorkMs(zoxLoadStages::DECODE), 9.0, 1e-6);
	EXPECT_NEAR(times.StageWorkMs(zoxLoadStages::UPLOAD), 10.0, 1e-6);
}

}
