#include "renderer/zoxRenderLoading.h"

#include "renderer/zoxRenderCommandList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Steps that count their calls and finish after a set number of them.
std::atomic<int> s_firstCalls{0};
std::atomic<int> s_secondCalls{0};

bool FirstStepOfThree() {
	return ++s_firstCalls < 3;
}

bool SecondStepOfOne() {
	++s_secondCalls;
	return false;
}

class RenderLoading : public ::testing::Test {
protected:
	void SetUp() override {
		s_firstCalls = 0;
		s_secondCalls = 0;
	}
	zoxRenderLoading loading;
};

TEST_F(RenderLoading, LoadingFramesAreDueAFrameLengthApartOnlyBetweenBeginAndEnd) {
	constexpr double frame = 0.05;
	EXPECT_FALSE(loading.DueFrame(100.0, frame)) << "no loading frame before Begin";
	loading.Begin(10.0);
	struct {
		double now;
		bool due;
		const char* what;
	} const cases[] = {
		{10.01, false, "the frame before the load was just presented"},
		{10.051, true, "a frame length after Begin"},
		{10.06, false, "the next is a frame length later"},
		{10.30, true, "a late frame is still drawn"},
		{10.32, false, "and books the next a whole frame after it, not a burst"},
		{10.351, true, "a frame length after the late one"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(loading.DueFrame(c.now, frame), c.due) << c.what << " (at " << c.now << ")";
	}
	loading.End();
	EXPECT_FALSE(loading.DueFrame(20.0, frame)) << "no loading frame after End";
}

// The main thread may be asleep on the wake count, waiting for the game
// thread's pass, when that pass starts a load: the load's uploads and steps
// run only once it wakes, and the end of the load waits for them.
TEST_F(RenderLoading, BeginWakesTheMainThreadToDrawTheLoad) {
	const uint32_t seen = zoxRender::cCommands->WakeCount();
	loading.Begin(10.0);
	EXPECT_NE(zoxRender::cCommands->WakeCount(), seen) << "a main thread asleep on the count would sleep through the load";
	loading.End();
}

TEST_F(RenderLoading, StepsAreTakenOnlyWhileLoadingAndWhileTheQueueHasRoom) {
	EXPECT_FALSE(loading.QueueStep(&SecondStepOfOne)) << "outside a load the frame does the work itself";
	EXPECT_EQ(loading.PendingSteps(), 0);
	loading.Begin(0.0);
	for (int32_t i = 0; i < zoxRenderLoading::MAX_STEPS; ++i) {
		EXPECT_TRUE(loading.QueueStep(&SecondStepOfOne)) << "step " << i;
	}
	EXPECT_FALSE(loading.QueueStep(&SecondStepOfOne)) << "a full queue refuses";
	EXPECT_FALSE(loading.QueueStep(nullptr));
	while (loading.RunStep()) {
	}
	EXPECT_EQ(s_secondCalls.load(), zoxRenderLoading::MAX_STEPS);
	loading.End();
}

TEST_F(RenderLoading, EachCallRunsTheFirstStepUntilItIsDoneAndEndWaitsForTheQueue) {
	loading.Begin(0.0);
	ASSERT_TRUE(loading.QueueStep(&FirstStepOfThree));
	ASSERT_TRUE(loading.QueueStep(&SecondStepOfOne));
	// The main thread's loading frames, one call each, while the game
	// thread waits in End.
	std::atomic<bool> ended{false};
	std::thread game([&] {
		loading.End();
		ended = true;
	});
	const int expected[][2] = {{1, 0}, {2, 0}, {3, 0}, {3, 1}};
	for (const auto& calls : expected) {
		EXPECT_FALSE(ended.load()) << "End returned with steps still queued";
		ASSERT_TRUE(loading.RunStep());
		EXPECT_EQ(s_firstCalls.load(), calls[0]);
		EXPECT_EQ(s_secondCalls.load(), calls[1]);
	}
	game.join();
	EXPECT_TRUE(ended.load());
	EXPECT_FALSE(loading.Active());
	EXPECT_FALSE(loading.RunStep()) << "nothing left to run";
}

TEST_F(RenderLoading, DroppedStepsEndTheWaitUnrun) {
	loading.Begin(0.0);
	ASSERT_TRUE(loading.QueueStep(&FirstStepOfThree));
	std::atomic<bool> ended{false};
	std::thread game([&] {
		loading.End();
		ended = true;
	});
	loading.DropSteps();
	game.join();
	EXPECT_TRUE(ended.load());
	EXPECT_EQ(s_firstCalls.load(), 0) << "a dropped step is not run";
	EXPECT_EQ(loading.PendingSteps(), 0);
	loading.Begin(1.0);
	EXPECT_TRUE(loading.QueueStep(&FirstStepOfThree)) << "the next load takes steps again";
	loading.DropSteps();
	EXPECT_FALSE(loading.QueueStep(&FirstStepOfThree)) << "a step queued after the drop would never run";
	loading.End();
}

// Uploads that note their run in order, each taking the fake clock on by
// its cost; a shared token tells whether a dropped one released what it held.
double s_clock = 0.0;
std::vector<int> s_ran;

double FakeClock() {
	return s_clock;
}

std::unique_ptr<zoxRenderCommandBase> Upload(int number, double cost, std::shared_ptr<int> token = nullptr) {
	auto work = [number, cost, token] {
		s_ran.push_back(number);
		s_clock += cost;
	};
	return std::make_unique<zoxRenderCommand<decltype(work)>>(std::move(work));
}

class RenderLoadingUploads : public RenderLoading {
protected:
	void SetUp() override {
		RenderLoading::SetUp();
		s_clock = 100.0;
		s_ran.clear();
	}
};

TEST_F(RenderLoadingUploads, AreTakenOnlyWhileLoadingAndARefusedOneStaysWithTheCaller) {
	std::unique_ptr<zoxRenderCommandBase> upload = Upload(1, 0.0);
	EXPECT_FALSE(loading.QueueUpload(upload)) << "outside a load the frame's commands make it";
	EXPECT_NE(upload, nullptr) << "a refused upload is the caller's to run";
	loading.Begin(s_clock);
	EXPECT_TRUE(loading.QueueUpload(upload));
	EXPECT_EQ(upload, nullptr) << "a queued upload belongs to the queue";
	EXPECT_EQ(loading.PendingUploads(), 1);
	std::unique_ptr<zoxRenderCommandBase> none;
	EXPECT_FALSE(loading.QueueUpload(none));
	loading.RunAllUploads();
	loading.End();
	EXPECT_EQ(s_ran, std::vector<int>{1});
}

// Each loading frame runs uploads in order until its budget, a share of the
// frame's length, is spent, and always one, however long the one before
// took; at 30 fps as at 60.
TEST_F(RenderLoadingUploads, EachFrameRunsThemInOrderWithinItsBudgetAndAtLeastOne) {
	// Costs as fractions of the budget; the uploads each frame runs.
	const struct {
		double costs[6];
		std::vector<std::vector<int>> frames;
		const char* what;
	} cases[] = {
		{{0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, {{1, 2, 3, 4}, {5, 6}}, "small ones share a frame until it is spent"},
		{{3.0, 0.1, 0.1, 2.0, 0.1, 0.1}, {{1}, {2, 3, 4}, {5, 6}}, "a long one has a frame of its own"},
		{{0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, {{1, 2, 3, 4, 5, 6}}, "free ones all go at once"},
	};
	for (const double frame : {1.0 / 30.0, 1.0 / 60.0}) {
		const double budget = frame * zoxRenderLoading::WORK_SHARE;
		for (const auto& c : cases) {
			s_ran.clear();
			s_clock = 100.0;
			loading.Begin(s_clock);
			for (int i = 0; i < 6; ++i) {
				std::unique_ptr<zoxRenderCommandBase> upload = Upload(i + 1, c.costs[i] * budget);
				ASSERT_TRUE(loading.QueueUpload(upload));
			}
			std::vector<int> seen;
			for (const std::vector<int>& expected : c.frames) {
				// Each loading frame starts a new budget.
				s_clock += frame;
				ASSERT_TRUE(loading.DueFrame(s_clock, frame));
				ASSERT_TRUE(loading.RunUploads(&FakeClock)) << c.what;
				EXPECT_FALSE(loading.RunUploads(&FakeClock)) << c.what << ": the frame's budget is spent";
				seen.insert(seen.end(), expected.begin(), expected.end());
				EXPECT_EQ(s_ran, seen) << c.what << " at " << 1.0 / frame << " fps";
			}
			EXPECT_EQ(loading.PendingUploads(), 0) << c.what;
			EXPECT_FALSE(loading.RunUploads(&FakeClock)) << c.what << ": nothing left";
			loading.End();
		}
	}
}

// A step that takes the fake clock on by the next of s_stepCosts at each
// call, and is done after the last.
std::vector<double> s_stepCosts;
size_t s_stepCalls = 0;

bool CostedStep() {
	s_clock += s_stepCosts[s_stepCalls++];
	return s_stepCalls < s_stepCosts.size();
}

// A step's calls share a loading frame as uploads do: as many as its budget
// holds, at least one, and after the frame's uploads.
TEST_F(RenderLoadingUploads, EachFrameMakesAsManyStepCallsAsItsBudgetHoldsAndAtLeastOne) {
	constexpr double frame = 1.0 / 30.0;
	const double budget = frame * zoxRenderLoading::WORK_SHARE;
	const struct {
		double upload;
		std::vector<double> costs;
		std::vector<size_t> callsAfterFrame;
		const char* what;
	} cases[] = {
		{0.0, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {6}, "the render targets of a view all in one frame"},
		{0.0, {0.4, 0.4, 0.4, 0.4}, {3, 4}, "until the budget is spent"},
		{0.0, {2.0, 2.0, 0.1}, {1, 2, 3}, "a long call has a frame of its own"},
		{1.5, {0.1, 0.1}, {1, 2}, "an upload that spent the budget still leaves one call"},
	};
	for (const auto& c : cases) {
		s_clock = 100.0;
		s_stepCosts.clear();
		for (const double cost : c.costs) {
			s_stepCosts.push_back(cost * budget);
		}
		s_stepCalls = 0;
		loading.Begin(s_clock);
		ASSERT_TRUE(loading.QueueStep(&CostedStep));
		std::unique_ptr<zoxRenderCommandBase> upload = Upload(1, c.upload * budget);
		ASSERT_TRUE(loading.QueueUpload(upload));
		for (const size_t calls : c.callsAfterFrame) {
			s_clock += frame;
			ASSERT_TRUE(loading.DueFrame(s_clock, frame));
			loading.RunUploads(&FakeClock);
			EXPECT_TRUE(loading.RunSteps(&FakeClock)) << c.what;
			EXPECT_FALSE(loading.RunSteps(&FakeClock)) << c.what << ": the frame's budget is spent";
			EXPECT_EQ(s_stepCalls, calls) << c.what;
		}
		EXPECT_EQ(loading.PendingSteps(), 0) << c.what;
		loading.End();
	}
}

TEST_F(RenderLoadingUploads, EndWaitsForTheUploadsAndADropDestroysThemUnrun) {
	loading.Begin(s_clock);
	std::unique_ptr<zoxRenderCommandBase> first = Upload(1, 0.0);
	std::unique_ptr<zoxRenderCommandBase> second = Upload(2, 0.0);
	ASSERT_TRUE(loading.QueueUpload(first));
	ASSERT_TRUE(loading.QueueUpload(second));
	std::atomic<bool> ended{false};
	std::thread game([&] {
		loading.End();
		ended = true;
	});
	loading.RunAllUploads();
	game.join();
	EXPECT_TRUE(ended.load());
	EXPECT_EQ(s_ran, (std::vector<int>{1, 2})) << "End returned before the uploads ran";

	const std::shared_ptr<int> token = std::make_shared<int>(0);
	loading.Begin(s_clock);
	std::unique_ptr<zoxRenderCommandBase> dropped = Upload(3, 0.0, token);
	ASSERT_TRUE(loading.QueueUpload(dropped));
	EXPECT_EQ(token.use_count(), 2);
	loading.DropSteps();
	EXPECT_EQ(token.use_count(), 1) << "a dropped upload keeps nothing";
	EXPECT_EQ(loading.PendingUploads(), 0);
	std::unique_ptr<zoxRenderCommandBase> late = Upload(4, 0.0);
	EXPECT_FALSE(loading.QueueUpload(late)) << "an upload queued after the drop would never run";
	loading.End();
	EXPECT_EQ(s_ran, (std::vector<int>{1, 2}));
}

}
