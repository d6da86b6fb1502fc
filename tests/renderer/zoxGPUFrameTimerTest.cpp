// The frame timer's two queries, driven frame by frame against fake queries
// whose answers arrive when a test says so: what End reports, that no
// answer is ever asked for before the device has it (asking would stall the
// frame), and that each measure is handed to the device when it ends.
#include "renderer/zoxGPUFrameTimer.h"
#include "rhi/zoxRHI.h"
#include "support/NullRenderState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A query that measures frame numbers: its answer is the frame it was begun
// in, and it is busy until the test marks it done.
class FakeTimerQuery final : public zoxRHITimerQuery {
public:
	explicit FakeTimerQuery(std::vector<std::string>& log) : m_log(log) {}
	void BeginQuery() override {
		ended = false;
		done = false;
		measured = frame;
	}
	void EndQuery() override {
		ended = true;
		m_log.push_back("end");
	}
	double GetResult() override {
		if (ended && !done) {
			m_log.push_back("stalled on frame " + std::to_string(measured));
		}
		reads += 1;
		return measured;
	}
	bool Busy() override { return ended && !done; }

	double frame = 0.0;
	double measured = 0.0;
	bool ended = false;
	bool done = false;
	int reads = 0;

private:
	std::vector<std::string>& m_log;
};

// Notes each flush in the log the queries write to.
class FlushLoggingState final : public NullRenderState {
public:
	explicit FlushLoggingState(std::vector<std::string>& log) : m_log(log) {}
	void Flush() override { m_log.push_back("flush"); }

private:
	std::vector<std::string>& m_log;
};

class GPUFrameTimerTest : public ::testing::Test {
protected:
	void SetUp() override {
		previousState = zoxRHI::cState;
		zoxRHI::cState = &state;
		first = new FakeTimerQuery(log);
		second = new FakeTimerQuery(log);
		timer.SetQueries(first, second);
	}
	void TearDown() override {
		timer.SetQueries(nullptr, nullptr);
		zoxRHI::cState = previousState;
	}
	// The log without the ends and flushes every frame writes.
	std::vector<std::string> Stalls() const {
		std::vector<std::string> stalls;
		for (const std::string& line : log) {
			if (line != "end" && line != "flush") {
				stalls.push_back(line);
			}
		}
		return stalls;
	}

	// One frame; answers what End reported (-1 for nothing).
	double Frame(double number) {
		first->frame = number;
		second->frame = number;
		timer.Begin();
		double milliseconds = -1.0;
		return timer.End(milliseconds) ? milliseconds : -1.0;
	}
	void FinishAll() {
		first->done = true;
		second->done = true;
	}

	std::vector<std::string> log;
	FlushLoggingState state{log};
	zoxRHIState* previousState = nullptr;
	FakeTimerQuery* first = nullptr;
	FakeTimerQuery* second = nullptr;
	zoxGPUFrameTimer timer;
};

TEST_F(GPUFrameTimerTest, EachFrameReportsTheFrameBeforeOnceTheDeviceHasIt) {
	struct frame_s {
		bool deviceCaughtUp; // the earlier frames' answers are there before this frame ends
		double reported;     // -1: nothing
	};
	const frame_s frames[] = {
		{true, -1},  // frame 1: no earlier frame
		{true, 1},   // frame 2 reports frame 1
		{false, -1}, // frame 3: frame 2's answer not there yet
		{true, 3},   // frame 4 reports frame 3; frame 2's, never there, was dropped when its query began again
		{true, 4},
		{true, 5},
	};
	double number = 0.0;
	for (const frame_s& frame : frames) {
		number += 1.0;
		SCOPED_TRACE(testing::Message() << "frame " << number);
		first->frame = number;
		second->frame = number;
		timer.Begin();
		if (frame.deviceCaughtUp) {
			// Everything ended before this frame is done; this frame's is not.
			for (FakeTimerQuery* query : {first, second}) {
				query->done = query->ended;
			}
		}
		double milliseconds = -1.0;
		const double reported = timer.End(milliseconds) ? milliseconds : -1.0;
		EXPECT_EQ(reported, frame.reported);
	}
	EXPECT_EQ(Stalls(), std::vector<std::string>());
}

TEST_F(GPUFrameTimerTest, AnAnswerIsReportedOnceAndNeverAskedForWhileBusy) {
	EXPECT_EQ(Frame(1), -1.0);
	for (int frame = 2; frame < 8; ++frame) {
		// The device never catches up.
		EXPECT_EQ(Frame(frame), -1.0) << "frame " << frame;
	}
	EXPECT_EQ(first->reads + second->reads, 0) << "a busy query is never read";
	FinishAll();
	EXPECT_EQ(Frame(8), 7.0);
	const int reads = first->reads + second->reads;
	FinishAll();
	double milliseconds = 0.0;
	EXPECT_FALSE(timer.End(milliseconds)) << "an End without a Begin reports nothing";
	EXPECT_EQ(first->reads + second->reads, reads) << "nothing read twice";
	EXPECT_EQ(Stalls(), std::vector<std::string>());
}

TEST_F(GPUFrameTimerTest, EachMeasureIsHandedToTheDeviceAsItEnds) {
	for (int frame = 1; frame <= 3; ++frame) {
		Frame(frame);
	}
	EXPECT_EQ(log, (std::vector<std::string>{"end", "flush", "end", "flush", "end", "flush"}));
}

TEST(GPUFrameTimerWithoutQueries, ReportsNothing) {
	zoxGPUFrameTimer timer;
	timer.Begin();
	double milliseconds = -1.0;
	EXPECT_FALSE(timer.End(milliseconds));
	EXPECT_EQ(milliseconds, -1.0);
}

}
