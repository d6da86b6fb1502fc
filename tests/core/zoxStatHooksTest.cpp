/*
 * Checks the list that stat hooks form, the atomic changes of a counter and the timer hook's use
 * of an attached timer. A hook joins the list when constructed and leaves it when destroyed, so
 * the list test compares against the rows found at its start instead of a fixed set.
 */
#include "core/zoxStatHooks.h"

#include "support/CountingTimerSink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> DeclaredRows() {
	std::vector<std::string> rows;
	for (zoxStatHook* hook = zoxStatHook::First(); hook; hook = hook->GetNext()) {
		rows.push_back(std::string(hook->GetGroup()) + "/" + hook->GetName());
	}
	return rows;
}

TEST(StatHooksTest, HooksListInDeclarationOrderAndLeaveItWhenDestroyed) {
	const std::vector<std::string> before = DeclaredRows();
	std::vector<std::string> expected = before;
	{
		zoxStatTimerHook timer("testgroup", "Test Time");
		zoxStatCounterHook counter("testgroup", "Test Count");
		expected.push_back("testgroup/Test Time");
		expected.push_back("testgroup/Test Count");
		EXPECT_EQ(DeclaredRows(), expected);
		EXPECT_EQ(timer.GetKind(), zoxStatHook::KIND_PERFORMANCE_TIMER);
		EXPECT_EQ(counter.GetKind(), zoxStatHook::KIND_SIMPLE_COUNTER);
		zoxStatCounterHook bytes("testgroup", "Test Bytes", zoxStatHook::KIND_MEMORY_COUNTER);
		expected.push_back("testgroup/Test Bytes");
		EXPECT_EQ(bytes.GetKind(), zoxStatHook::KIND_MEMORY_COUNTER);
		{
			// Constructed and destroyed at once, this hook was the end of the list. If the end
			// were not moved back, the next hook would be linked behind a destroyed one.
			zoxStatCounterHook last("testgroup", "Last");
		}
		EXPECT_EQ(DeclaredRows(), expected) << "the last hook left the list";
		zoxStatCounterHook afterLast("testgroup", "After Last");
		expected.push_back("testgroup/After Last");
		EXPECT_EQ(DeclaredRows(), expected) << "appending after a removed last hook";
	}
	// The hooks of the block above are destroyed by now, in reverse order of their declaration.
	EXPECT_EQ(DeclaredRows(), before);
}

TEST(StatHooksTest, CounterChangesAtomicallyFromManyThreads) {
	zoxStatCounterHook counter("testgroup", "Shared");
	counter.Set(5);
	EXPECT_EQ(counter.Get(), 5);
	counter.Set(0);
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&counter] {
			for (int i = 0; i < 10000; i++) {
				counter.Increment();
			}
		});
	}
	for (std::thread& thread : threads) {
		thread.join();
	}
	// 4 threads of 10000 increments each; an update lost between threads would give less.
	EXPECT_EQ(counter.Get(), 40000);
}

TEST(StatHooksTest, TimerMeasuresOnlyWhileATimerIsAttached) {
	zoxStatTimerHook hook("testgroup", "Measured");
	// No timer is attached yet, so this pair must do nothing instead of following a null pointer.
	// The count of 1 below shows that neither this pair nor the start after the detach was
	// measured.
	hook.StartTimer();
	hook.EndTimer();
	CountingTimer timer;
	hook.Attach(&timer);
	EXPECT_EQ(hook.GetTimer(), &timer);
	hook.StartTimer();
	hook.EndTimer();
	hook.Attach(nullptr);
	hook.StartTimer();
	EXPECT_EQ(timer.starts, 1);
	EXPECT_EQ(timer.ends, 1);
}

}
