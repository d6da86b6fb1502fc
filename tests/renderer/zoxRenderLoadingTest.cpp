#include "renderer/zoxRenderLoading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

}
