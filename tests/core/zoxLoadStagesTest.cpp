// The record of where a load's stages end: notes fed in with their clocks,
// the split of the load's time read back.
#include "core/zoxLoadStages.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// One call to Note. The times are in seconds, while the expected split below is in milliseconds.
struct note_s {
	zoxLoadStages::stage_e stage;
	double start;
	double end;
};

TEST(LoadStagesTest, TheLoadIsSplitWhereEachStageLastEndedAfterTheOneBefore) {
	// The load runs from 1.0 s to its first frame at 1.2 s.
	struct case_s {
		const char* what;
		std::initializer_list<note_s> notes;
		double readMs, decodeMs, uploadMs, firstFrameMs;
	};
	// Each row's four results add up to the 200 ms load. In the first row the last read ends at
	// 1.05 (50 ms), the decode at 1.08 (30), the upload at 1.15 (70), and 50 remain until the
	// first frame. Idle gaps thus go to the stage that ends next. A stage whose last end is not
	// later than the one before gets 0, as the decode does in the second row.
	const case_s cases[] = {
		{"stages in turn",
			{{zoxLoadStages::READ, 1.00, 1.02}, {zoxLoadStages::READ, 1.04, 1.05}, {zoxLoadStages::DECODE, 1.05, 1.08},
				{zoxLoadStages::UPLOAD, 1.10, 1.15}},
			50, 30, 70, 50},
		{"the last read after the last decode",
			{{zoxLoadStages::DECODE, 1.02, 1.05}, {zoxLoadStages::READ, 1.08, 1.10}, {zoxLoadStages::UPLOAD, 1.12, 1.15}},
			100, 0, 50, 50},
		{"no uploads", {{zoxLoadStages::READ, 1.01, 1.05}, {zoxLoadStages::DECODE, 1.05, 1.06}}, 50, 10, 0, 140},
		{"a read that ended after the first frame", {{zoxLoadStages::READ, 1.25, 1.30}}, 200, 0, 0, 0},
		{"a decode that ended before the load", {{zoxLoadStages::DECODE, 0.90, 0.95}}, 0, 0, 0, 200},
		{"nothing noted", {}, 0, 0, 0, 200},
	};
	for (const case_s& c : cases) {
		zoxLoadStages stages;
		stages.Watch();
		for (const note_s& note : c.notes) {
			stages.Note(note.stage, note.start, note.end);
		}
		// Ends outside these bounds are clamped: a read ending at 1.30 counts up to 1.2, and a
		// decode ending at 0.95 counts nothing.
		const zoxLoadStages::split_s split = stages.Split(1.0, 1.2);
		EXPECT_NEAR(split.stageMs[zoxLoadStages::READ], c.readMs, 1e-6) << c.what;
		EXPECT_NEAR(split.stageMs[zoxLoadStages::DECODE], c.decodeMs, 1e-6) << c.what;
		EXPECT_NEAR(split.stageMs[zoxLoadStages::UPLOAD], c.uploadMs, 1e-6) << c.what;
		EXPECT_NEAR(split.firstFrameMs, c.firstFrameMs, 1e-6) << c.what;
	}
}

TEST(LoadStagesTest, OnlyNotesWhileWatchingCountAndWatchingAgainForgetsThem) {
	zoxLoadStages stages;
	stages.Note(zoxLoadStages::READ, 0.0, 0.5);
	EXPECT_EQ(stages.Count(zoxLoadStages::READ), 0);
	stages.Watch();
	stages.Note(zoxLoadStages::READ, 1.0, 1.004);
	stages.Note(zoxLoadStages::READ, 1.010, 1.016);
	stages.Note(zoxLoadStages::UPLOAD, 1.02, 1.03);
	EXPECT_EQ(stages.Count(zoxLoadStages::READ), 2);
	// Work adds up only the noted durations, 4 ms + 6 ms, without the 6 ms gap between the reads
	// that Split would include.
	EXPECT_NEAR(stages.WorkSeconds(zoxLoadStages::READ), 0.010, 1e-6);
	EXPECT_DOUBLE_EQ(stages.LastEnd(zoxLoadStages::READ), 1.016);
	stages.Stop();
	// After Stop a note is dropped, but the earlier totals stay readable.
	stages.Note(zoxLoadStages::READ, 2.0, 2.5);
	EXPECT_EQ(stages.Count(zoxLoadStages::READ), 2);
	EXPECT_DOUBLE_EQ(stages.LastEnd(zoxLoadStages::READ), 1.016);
	stages.Watch();
	EXPECT_EQ(stages.Count(zoxLoadStages::READ), 0);
	EXPECT_EQ(stages.WorkSeconds(zoxLoadStages::UPLOAD), 0.0);
	EXPECT_EQ(stages.LastEnd(zoxLoadStages::UPLOAD), 0.0);
}

}
