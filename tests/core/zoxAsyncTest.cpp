/*
 * Checks zoxAsync together with zoxFuture and zoxPromiseBase: a function handed over runs on
 * another thread, its result comes back through the future, and without a thread it runs in the
 * call itself. The tests start their calls through the fixture's thread service and read results
 * with Get, which waits for completion. The last test uses no thread: it completes a promise twice
 * by hand and looks at the message box that follows.
 */
#include "core/zoxAsync.h"

#include "support/FakePlatformApp.h"
#include "support/ScriptedPlatformThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test runs its calls through a thread service that, at the test's end,
// waits for the detached threads to return: no thread of one test may still
// be running in the next.
class AsyncTest : public testing::Test {
protected:
	ScriptedPlatformThread m_threads;
};

TEST_F(AsyncTest, FutureWaitsForTheValue) {
	// The function holds this flag by reference, so the test has to set it and wait in Get before
	// the flag goes out of scope.
	std::atomic<bool> open{false};
	zoxFuture<int> future = zoxAsync([&open] {
		while (!open.load()) {
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return 42;
	});
	EXPECT_TRUE(future.IsValid());
	EXPECT_FALSE(future.IsComplete()) << "the function is still held";
	open = true;
	EXPECT_EQ(future.Get(), 42);
	EXPECT_TRUE(future.IsComplete());
}

TEST_F(AsyncTest, RunsOnAThreadNamedAsyncAnonymous) {
	const std::thread::id caller = std::this_thread::get_id();
	zoxFuture<bool> future = zoxAsync([caller] { return std::this_thread::get_id() != caller; });
	EXPECT_TRUE(future.Get()) << "the function ran on the calling thread";
	// The list holds a single name, so one call must start exactly one thread.
	EXPECT_EQ(m_threads.CreatedNames(), std::vector<std::string>{"async_anonymous"});
}

TEST_F(AsyncTest, ManyCallsEachHandTheirOwnResultOver) {
	constexpr int kCalls = 200;
	std::vector<zoxFuture<std::string>> futures;
	for (int i = 0; i < kCalls; ++i) {
		// i is captured by value because the loop moves on while earlier functions may still run.
		// The factor gives each call its own text, "21" for call 3, so results handed to the wrong
		// future would show.
		futures.push_back(zoxAsync([i] { return std::to_string(i * 7); }));
	}
	for (int i = 0; i < kCalls; ++i) {
		EXPECT_EQ(futures[i].Get(), std::to_string(i * 7)) << "call " << i;
	}
}

TEST_F(AsyncTest, VoidFunctionCompletes) {
	std::atomic<int> ran{0};
	zoxFuture<void> future = zoxAsync([&ran] { ++ran; });
	future.Get();
	EXPECT_TRUE(future.IsComplete());
	EXPECT_EQ(ran.load(), 1);
}

TEST_F(AsyncTest, WithoutAThreadTheFunctionRunsAtOnce) {
	// Has to be set before zoxAsync is called: the function must then finish inside that call.
	m_threads.refuseThreads = true;
	zoxFuture<int> future = zoxAsync([] { return 7; });
	EXPECT_TRUE(future.IsComplete()) << "nobody could ever complete this future";
	EXPECT_EQ(future.Get(), 7);
}

TEST_F(AsyncTest, MovingAFutureTakesOverItsState) {
	zoxFuture<int> first = zoxAsync([] { return 5; });
	zoxFuture<int> second(std::move(first));
	// The moved-from future is read on purpose: giving up its state is part of the move.
	EXPECT_FALSE(first.IsValid());
	ASSERT_TRUE(second.IsValid());
	EXPECT_EQ(second.Get(), 5);
	zoxFuture<int> third;
	third = std::move(second);
	EXPECT_FALSE(second.IsValid());
	EXPECT_EQ(third.Get(), 5);
}

TEST_F(AsyncTest, SecondCompletionOfAPromiseIsReportedAndKeepsTheFirstValue) {
	ScopedFakePlatformApp fake;
	fake.app.nextAnswer = 1; // "Continue"
	zoxPromiseBase<int> promise;
	zoxFuture<int> future(promise);
	promise.SetValue(1);
	EXPECT_TRUE(fake.app.boxes.empty());
	promise.SetValue(2);
	ASSERT_EQ(fake.app.boxes.size(), 1u);
	EXPECT_NE(fake.app.boxes[0].message.find("Condition: !IsComplete()"), std::string::npos)
		<< fake.app.boxes[0].message;
	EXPECT_EQ(future.Get(), 1);
}

}
