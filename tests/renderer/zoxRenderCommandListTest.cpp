/*
 * Exercises a render command queue that keeps two lists: closures recorded on the game thread go
 * into the current list, a swap makes the other list current, and the main thread then runs the
 * one just recorded. The list, the game-thread state and the statistics come from the fixture, and
 * many cases follow the same path of record, swap, process, then compare an order vector, a
 * command count or an arena offset. The flush cases instead pit a real second thread against a
 * main thread that has to serve it. Two helper classes take over the global application and timer,
 * so warnings can be read back and a time-out costs no real time.
 */
#include "renderer/zoxRenderCommandList.h"

#include "renderer/zoxFrameDataList.h"
#include "renderer/zoxRenderLoading.h"
#include "support/CountedValue.h"
#include "support/FakePlatformApp.h"
#include "zoxRenderTestFixture.h"

#include "platform/zoxPlatformTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Holds the whole message including its newline, because the time-out case compares complete
// strings.
const char* const kHangWarning =
	"zoxRenderCommandList::FlushCommands: Hanged for 5 seconds waiting on the main thread\n";

// Keeps every warning, from any thread, as formatted text.
class WarningApp : public zoxPlatformApp {
public:
	// Takes over the global application pointer for this object's lifetime. The destructor puts
	// the earlier one back, so overlapping instances must be destroyed in reverse order of
	// creation, as locals are.
	WarningApp() : m_pPrevious(zoxPlatform::cApp) { zoxPlatform::cApp = this; }
	~WarningApp() override { zoxPlatform::cApp = m_pPrevious; }

	void WarningVA(const char* fmt, va_list args) override {
		// Formatting uses a local buffer and needs no lock; text that does not fit in
		// PRINT_BUFFER_SIZE is cut off by vsnprintf.
		char text[PRINT_BUFFER_SIZE];
		std::vsnprintf(text, sizeof(text), fmt, args);
		std::lock_guard<std::mutex> guard(m_lock);
		m_warnings.emplace_back(text);
	}
	// Hands out a copy made under the lock, so the caller can inspect it even if another thread
	// warns meanwhile.
	std::vector<std::string> Warnings() {
		std::lock_guard<std::mutex> guard(m_lock);
		return m_warnings;
	}

private:
	zoxPlatformApp* m_pPrevious;
	std::mutex m_lock;
	std::vector<std::string> m_warnings;
};

// A clock that moves only when someone sleeps on it, so a five-second wait
// takes no real time. While frozen, sleeping does not move it.
class FakeTimer : public zoxPlatformTimer {
public:
	// Threads that use the timer must be joined before this object is destroyed, since the
	// destructor swaps the global pointer back.
	FakeTimer() : m_pPrevious(zoxPlatform::cTimer) { zoxPlatform::cTimer = this; }
	~FakeTimer() override { zoxPlatform::cTimer = m_pPrevious; }

	uint64_t GetMilliseconds() override { return now.load(); }
	void Sleep(unsigned milliseconds) override {
		if (!frozen.load()) {
			now += milliseconds;
		}
		// No real sleep happens here, so yielding is what gives the other thread a chance to run
		// while this one polls.
		std::this_thread::yield();
	}

	// Atomic because one thread sleeps on the clock while another reads it or switches the freeze.
	std::atomic<uint64_t> now{1000};
	std::atomic<bool> frozen{false};

private:
	zoxPlatformTimer* m_pPrevious;
};

using RenderCommandListTest = RenderCommandListFixture;

// Waits (in real time, bounded) until the game thread has raised its flush.
bool WaitForFlushRequest(const zoxRenderCommandList& list) {
	// Uses the standard steady clock rather than the platform timer, so the bound still holds
	// while a FakeTimer is installed and frozen.
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (list.GetFlushRequest() != zoxRenderCommandList::FLUSH_REQUESTED) {
		if (std::chrono::steady_clock::now() > giveUp) {
			return false;
		}
		std::this_thread::yield();
	}
	return true;
}

TEST_F(RenderCommandListTest, SettingIsRegisteredWithItsDefaultFlagsAndDescription) {
	const zoxCvar* setting = Setting();
	EXPECT_STREQ(setting->GetDefault(), "1");
	// Compared for equality rather than bit by bit, so an additional flag fails the case as well.
	EXPECT_EQ(setting->GetFlags(), static_cast<uint32_t>(CVF_BOOL | CVF_CONFIG));
	EXPECT_STREQ(setting->GetDescription(),
		"Render commands are issued from the game thread. If disabled, both game and renderer will operate on "
		"the main thread");
}

TEST_F(RenderCommandListTest, AllocationsTakeWhole128ByteSteps) {
	struct allocationCase_s {
		size_t size;
		int32_t step;
	};
	// Sizes round up to the next multiple of 128: 129 takes 256 and 1000 takes 1024. A size of
	// zero takes no step, so the allocation after it starts at the same address.
	const allocationCase_s cases[] = {{1, 128}, {128, 128}, {129, 256}, {0, 0}, {1000, 1024}, {4096, 4096}};
	const int32_t index = list.GetCurrentIndex();
	const uint8_t* base = list.GetArenaBase(index);
	for (const allocationCase_s& c : cases) {
		SCOPED_TRACE("size " + std::to_string(c.size));
		const int32_t before = list.GetOffset(index);
		const uint8_t* memory = static_cast<uint8_t*>(list.AllocateFromFrameData(c.size));
		EXPECT_EQ(memory, base + before) << "allocation does not start where the previous one ended";
		EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 128, 0u);
		EXPECT_EQ(list.GetOffset(index) - before, c.step);
	}
}

TEST_F(RenderCommandListTest, EachSwapStartsTheArenaAtItsFirstAlignedAddress) {
	// Remembers the first address each arena handed out. Four passes visit both arenas twice, so
	// the comparison below takes effect from the third pass on.
	const uint8_t* firstOf[2] = {nullptr, nullptr};
	for (int pass = 0; pass < 4; ++pass) {
		SCOPED_TRACE("pass " + std::to_string(pass));
		const int32_t index = list.GetCurrentIndex();
		const int32_t pad = list.GetOffset(index);
		EXPECT_EQ(pad, PadOf(index));
		// The pad is the distance from the arena's base to its first 128-byte boundary, hence 0 to
		// 127.
		EXPECT_LT(pad, 128);
		const uint8_t* first = static_cast<uint8_t*>(list.AllocateFromFrameData(1));
		EXPECT_EQ(first, list.GetArenaBase(index) + pad);
		if (firstOf[index]) {
			EXPECT_EQ(first, firstOf[index]) << "the arena was not reset by the swap";
		}
		firstOf[index] = first;
		// Moves the offset on by another 5120 bytes, so an arena that was not reset would hand out
		// a different address on its next turn.
		list.AllocateFromFrameData(5000);
		list.Swap();
	}
}

TEST_F(RenderCommandListTest, CommandMemoryReportsTheArenaUsedByTheListJustRecorded) {
	struct passCase_s {
		std::vector<size_t> sizes;
		int32_t used;
	};
	// The third pass adds up as 128 + 256 + 128 = 512. The empty pass after it shows that the
	// figure belongs to one list and is not a running maximum.
	const passCase_s passes[] = {{{}, 0}, {{1}, 128}, {{1, 129, 128}, 512}, {{}, 0}};
	for (const passCase_s& pass : passes) {
		SCOPED_TRACE("bytes used " + std::to_string(pass.used));
		// Taken before the swap, because the reported figure includes the pad of the list just
		// recorded and the two arenas may be padded differently.
		const int32_t index = list.GetCurrentIndex();
		OnGameThread([&] {
			for (size_t size : pass.sizes) {
				list.AllocateFromFrameData(size);
			}
		});
		list.Swap();
		// Has to stop the case, since calling back() on an empty vector is undefined.
		ASSERT_FALSE(stats.memory.empty());
		EXPECT_EQ(stats.memory.back(), PadOf(index) + pass.used) << "pad included";
		EXPECT_EQ(list.GetRecordedMemory(), stats.memory.back());
	}
}

// Whole 128-byte steps left behind the pad: the most one list can hold.
int32_t UsableBytes(const zoxRenderCommandList& list) {
	// Clearing the low seven bits rounds down to a multiple of 128; 1000 bytes left would give
	// 896. The result is the full capacity only while nothing has been allocated, when the offset
	// is still just the pad.
	return (zoxRenderCommandList::ARENA_SIZE - list.GetOffset(list.GetCurrentIndex())) & ~127;
}

TEST_F(RenderCommandListTest, FillingTheArenaToItsLastStepIsAllowed) {
	const int32_t index = list.GetCurrentIndex();
	const int32_t pad = list.GetOffset(index);
	const int32_t usable = UsableBytes(list);
	EXPECT_GE(usable, zoxRenderCommandList::ARENA_SIZE - 128);
	const uint8_t* memory = static_cast<uint8_t*>(list.AllocateFromFrameData(usable));
	EXPECT_EQ(memory, list.GetArenaBase(index) + pad);
	EXPECT_EQ(list.GetOffset(index), pad + usable);
	EXPECT_LE(list.GetOffset(index), zoxRenderCommandList::ARENA_SIZE);
}

TEST_F(RenderCommandListTest, RunningOutOfArenaEndsTheProgram) {
	// In this style the child process starts the test binary afresh and runs the case up to the
	// death statement, instead of carrying on from a bare fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct exhaustCase_s {
		const char* name;
		bool fillFirst;
		size_t request;
	};
	// INT32_MAX is 2147483647, and rounding it up to a whole step gives 2147483648, one more than
	// an int32_t can hold. The request must therefore be refused before a narrowed sum could look
	// small enough to fit.
	const exhaustCase_s cases[] = {
		{"one byte past a full arena", true, 1},
		{"one request larger than the arena", false, static_cast<size_t>(zoxRenderCommandList::ARENA_SIZE) + 1},
		{"a request that would wrap the offset", false, static_cast<size_t>(INT32_MAX)},
	};
	for (const exhaustCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		// The block runs in a child process, so whatever it allocates leaves the parent's list
		// untouched and each row starts with an empty arena.
		EXPECT_EXIT(
			{
				ScopedFakePlatformApp app;
				if (c.fillFirst) {
					list.AllocateFromFrameData(UsableBytes(list));
				}
				list.AllocateFromFrameData(c.request);
			},
			::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
			"zoxRenderCommandList::AllocateFromFrameData: Exceeded max allocated memory");
	}
}

TEST_F(RenderCommandListTest, AllocatingBeforeInitEndsTheProgram) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
		{
			ScopedFakePlatformApp app;
			zoxRenderCommandList fresh;
			fresh.AllocateFromFrameData(1);
		},
		::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS), "No frame arena before Init");
}

TEST_F(RenderCommandListTest, CommandsRunOnTheMainThreadInRecordingOrderOnePassLater) {
	std::vector<int> order;
	std::vector<std::thread::id> ranOn;
	// Records count closures that append consecutive numbers from first. The number is captured by
	// value because the loop variable is gone by the time they run.
	auto recordPass = [&](int first, int count) {
		OnGameThread([&] {
			for (int i = first; i < first + count; ++i) {
				list.AddCommand([&order, &ranOn, i] {
					order.push_back(i);
					ranOn.push_back(std::this_thread::get_id());
				});
			}
		});
	};

	recordPass(1, 3);
	EXPECT_EQ(list.GetCommandCount(list.GetCurrentIndex()), 3);
	list.Process();
	EXPECT_TRUE(order.empty()) << "commands ran in the pass that recorded them";

	list.Swap();
	// Commands 4 and 5 go into the new current list while 1 to 3 wait in the other, so the next
	// Process must run only the first three.
	recordPass(4, 2);
	list.Process();
	EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

	list.Swap();
	list.Process();
	EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
	for (const std::thread::id& id : ranOn) {
		EXPECT_EQ(id, std::this_thread::get_id()) << "a command ran off the main thread";
	}
}

TEST_F(RenderCommandListTest, SwapAlternatesTheRecordingListAndProcessRunsTheOther) {
	EXPECT_EQ(list.GetCurrentIndex(), 1) << "Init opens list 1";
	for (int pass = 0; pass < 4; ++pass) {
		SCOPED_TRACE("pass " + std::to_string(pass));
		// XOR with 1 turns index 0 into 1 and 1 into 0, which names the list not being recorded.
		const int32_t recording = list.GetCurrentIndex();
		const int32_t otherOffset = list.GetOffset(recording ^ 1);
		OnGameThread([&] { list.AddCommand([] {}); });
		EXPECT_EQ(list.GetCommandCount(recording), 1);
		EXPECT_EQ(list.GetOffset(recording ^ 1), otherOffset) << "recorded into the list being executed";
		list.Process();
		EXPECT_EQ(list.GetCommandCount(recording), 1) << "Process ran the list being recorded";
		// From the second pass on, that list held the one command of the pass before, so a zero
		// here means Process really emptied it.
		EXPECT_EQ(list.GetCommandCount(recording ^ 1), 0);
		list.Swap();
		EXPECT_EQ(list.GetCurrentIndex(), recording ^ 1);
	}
}

TEST_F(RenderCommandListTest, ClosureRunsAtOnceUnlessTheGameThreadRecords) {
	struct immediateCase_s {
		const char* name;
		const char* setting;
		bool onGameThread;
		bool shuttingDown;
		bool initialised;
		bool recorded;
	};
	// A closure is recorded only if all the conditions hold together: setting on, game thread, not
	// shutting down, Init done. Each later row breaks exactly one of them and expects the closure
	// to run at once.
	const immediateCase_s cases[] = {
		{"game thread records", "1", true, false, true, true},
		{"recording switched off", "0", true, false, true, false},
		{"main thread", "1", false, false, true, false},
		{"application shutting down", "1", true, true, true, false},
		{"before Init", "1", true, false, false, false},
	};
	for (const immediateCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		// Created anew for each row, so the shutting-down flag cannot carry over into the next.
		WarningApp app;
		app.m_bShuttingDown = c.shuttingDown;
		zoxRenderCommandList fresh;
		zoxRenderCommandList& target = c.initialised ? list : fresh;
		Setting()->Set(c.setting);
		const int32_t index = target.GetCurrentIndex();
		const int32_t offsetBefore = target.GetOffset(index);

		bool ran = false;
		bool ranBeforeReturn = false;
		auto record = [&] {
			target.AddCommand([&ran] { ran = true; });
			// Sampled on the calling thread straight after AddCommand returns, which separates a
			// closure that ran at once from one that was queued.
			ranBeforeReturn = ran;
		};
		if (c.onGameThread) {
			OnGameThread(record);
		} else {
			record();
		}

		EXPECT_EQ(ranBeforeReturn, !c.recorded);
		EXPECT_EQ(target.GetCommandCount(index), c.recorded ? 1 : 0);
		EXPECT_EQ(target.GetOffset(index) - offsetBefore, c.recorded ? 128 : 0) << "arena used by a closure run at once";
		// Drops the queued closure while the local it refers to still exists; left in the list, it
		// would write to a dead variable later.
		target.ClearCommands();
		EXPECT_FALSE(ran && c.recorded) << "a dropped command ran";
		Setting()->Set("1");
	}
}

TEST_F(RenderCommandListTest, SwitchingRecordingOffStillRunsWhatWasRecorded) {
	std::vector<int> order;
	OnGameThread([&] { list.AddCommand([&order] { order.push_back(1); }); });
	list.Swap();
	OnGameThread([&] { list.AddCommand([&order] { order.push_back(2); }); });

	Setting()->Set("0");
	ASSERT_FALSE(list.IsEnabled()) << "a change on the main thread takes effect at once";
	// Both lists still hold a command here. The previous list has to go first to keep recording
	// order, so 1 comes before 2.
	list.Process();
	EXPECT_EQ(order, (std::vector<int>{1, 2})) << "with recording off Process runs the previous and the current list";
}

TEST_F(RenderCommandListTest, SettingChangedOffTheMainThreadWaitsForTheNextSwap) {
	struct changeCase_s {
		const char* name;
		bool onMainThread;
		bool enabledAfterChange;
	};
	// Set on the main thread, the value is visible at once. Set on the game thread, it leaves
	// IsEnabled true until the swap picks it up.
	const changeCase_s cases[] = {
		{"main thread", true, false},
		{"game thread", false, true},
	};
	for (const changeCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.onMainThread) {
			Setting()->Set("0");
		} else {
			OnGameThread([] { Setting()->Set("0"); });
		}
		EXPECT_EQ(list.IsEnabled(), c.enabledAfterChange);
		list.Swap();
		EXPECT_FALSE(list.IsEnabled()) << "the swap did not take the setting";
		Setting()->Set("1");
		list.Swap();
	}
}

TEST_F(RenderCommandListTest, FlushOnTheMainThreadRunsOnlyTheCurrentList) {
	struct flushCase_s {
		const char* setting;
		std::vector<int> ran;
	};
	// With recording off the flush runs nothing, not even command 2 already in the current list.
	// With it on only command 2 runs, and command 1 stays in the other list for Process.
	const flushCase_s cases[] = {{"0", {}}, {"1", {2}}};
	for (const flushCase_s& c : cases) {
		SCOPED_TRACE(std::string("setting ") + c.setting);
		std::vector<int> order;
		OnGameThread([&] { list.AddCommand([&order] { order.push_back(1); }); });
		list.Swap();
		OnGameThread([&] { list.AddCommand([&order] { order.push_back(2); }); });

		Setting()->Set(c.setting);
		list.FlushCommands();
		EXPECT_EQ(order, c.ran);
		EXPECT_EQ(list.GetCommandCount(list.GetCurrentIndex() ^ 1), 1) << "the flush touched the other list";
		// The leftover closures refer to this iteration's order vector, so they must go before it
		// does.
		list.ClearCommands();
		Setting()->Set("1");
		list.Swap();
	}
}

TEST_F(RenderCommandListTest, GameThreadFlushIsServedWhileTheMainThreadWaits) {
	WarningApp app;
	const std::thread::id mainId = std::this_thread::get_id();
	std::vector<int> order;
	std::atomic<bool> offMain{false};
	auto command = [&](int value) {
		return [&order, &offMain, mainId, value] {
			if (std::this_thread::get_id() != mainId) {
				offMain = true;
			}
			order.push_back(value);
		};
	};

	// Each pass after the first adds three numbers: in pass 2, Process runs 13 left over from pass
	// 1, then the flush runs 21 and 22, while 23 waits for pass 3.
	std::vector<int> expected;
	for (int pass = 0; pass < 20; ++pass) {
		SCOPED_TRACE("pass " + std::to_string(pass));
		list.Swap();
		std::atomic<bool> gameDone{false};
		std::vector<int> seenAfterFlush;
		const int first = pass * 10;
		std::thread gameThread([&] {
			game.Enter();
			list.AddCommand(command(first + 1));
			list.AddCommand(command(first + 2));
			list.FlushCommands();
			// Read without a lock. This is sound only because FlushCommands returns after the main
			// thread has finished the flushed commands, and nothing else appends before the next
			// pass.
			seenAfterFlush = order;
			// After the flush: same list, executed in the next pass.
			list.AddCommand(command(first + 3));
			game.Leave();
			gameDone.store(true);
		});
		// The engine's frame loop: run the previous pass, then wait for the
		// game thread while serving its flushes.
		list.Process();
		// Only the main thread can serve the flush, so it must keep serving until the game thread
		// is done; joining straight away would leave the flush waiting for its time-out.
		while (!gameDone.load()) {
			list.ProcessFlushedCommands();
		}
		gameThread.join();

		if (pass > 0) {
			expected.push_back(first - 10 + 3);
		}
		expected.push_back(first + 1);
		expected.push_back(first + 2);
		EXPECT_EQ(seenAfterFlush, expected) << "FlushCommands returned before its commands ran";
		EXPECT_EQ(order, expected);
		EXPECT_EQ(list.GetCommandCount(list.GetCurrentIndex()), 1);
	}
	EXPECT_FALSE(offMain.load()) << "a flushed command ran off the main thread";
	EXPECT_TRUE(app.Warnings().empty());
}

// A load's uploads (a texture from a decoded picture) run in the loading
// frames; a flush asked for meanwhile may use what they make, so it waits
// until they have all run, and its list runs after them.
TEST_F(RenderCommandListTest, FlushDuringALoadWaitsForItsUploadsAndRunsAfterThem) {
	WarningApp app;
	zoxRenderLoading& loading = *zoxRender::cLoading;
	std::vector<int> order;
	// Builds the command on the heap with its own copy of the value, since it goes to the upload
	// queue and not into a command list.
	auto upload = [&order](int value) {
		auto work = [&order, value] { order.push_back(value); };
		return std::unique_ptr<zoxRenderCommandBase>(std::make_unique<zoxRenderCommand<decltype(work)>>(work));
	};
	std::atomic<bool> flushed{false};
	std::vector<int> seenAfterFlush;
	std::thread gameThread([&] {
		game.Enter();
		loading.Begin(0.0);
		std::unique_ptr<zoxRenderCommandBase> first = upload(1);
		std::unique_ptr<zoxRenderCommandBase> second = upload(2);
		EXPECT_TRUE(loading.QueueUpload(first));
		EXPECT_TRUE(loading.QueueUpload(second));
		list.AddCommand([&order] { order.push_back(3); });
		list.FlushCommands();
		seenAfterFlush = order;
		flushed = true;
		loading.End();
		game.Leave();
	});
	ASSERT_TRUE(WaitForFlushRequest(list));
	// A single serving attempt with both uploads still queued: it must leave the request raised
	// and run nothing.
	list.ProcessFlushedCommands();
	EXPECT_EQ(list.GetFlushRequest(), zoxRenderCommandList::FLUSH_REQUESTED)
		<< "the flush was served while the load's uploads were still queued";
	EXPECT_TRUE(order.empty());
	// One loading frame's worth with a clock that never moves: all of them.
	EXPECT_TRUE(loading.RunUploads([] { return 0.0; }));
	// The uploads have drained by now, so serving can succeed; the loop goes on until the game
	// thread has seen its flush return.
	while (!flushed.load()) {
		list.ProcessFlushedCommands();
	}
	gameThread.join();
	EXPECT_EQ(seenAfterFlush, (std::vector<int>{1, 2, 3}));
	EXPECT_FALSE(loading.Active());
	EXPECT_TRUE(app.Warnings().empty());
}

TEST_F(RenderCommandListTest, UnservedFlushGivesUpAfterFiveSecondsWithAWarning) {
	FakeTimer timer;
	WarningApp app;
	std::vector<int> order;
	uint64_t waited = 0;
	// The main thread serves nothing during this call, so the flush can end only through its
	// time-out. Its own sleeps are what move the fake clock.
	OnGameThread([&] {
		list.AddCommand([&order] { order.push_back(1); });
		const uint64_t start = timer.now.load();
		list.FlushCommands();
		waited = timer.now.load() - start;
	});

	// An exact match requires the sleeps inside the flush to add up to the time-out without
	// overshooting it.
	EXPECT_EQ(waited, zoxRenderCommandList::FLUSH_TIMEOUT_MS);
	EXPECT_EQ(app.Warnings(), std::vector<std::string>{kHangWarning});
	EXPECT_EQ(list.GetFlushRequest(), zoxRenderCommandList::FLUSH_NONE) << "the request stayed raised";

	// A withdrawn request is not served later against the game thread's appends.
	list.ProcessFlushedCommands();
	EXPECT_TRUE(order.empty());
	// The command never left the current list, so an ordinary swap and Process still run it.
	list.Swap();
	list.Process();
	EXPECT_EQ(order, std::vector<int>{1}) << "the command was lost with the abandoned flush";
}

TEST_F(RenderCommandListTest, FlushTakenAtTheDeadlineIsWaitedForWithoutWarning) {
	FakeTimer timer;
	WarningApp app;
	// With the clock stopped, the game thread cannot time out before the main thread has taken its
	// request.
	timer.frozen = true;
	const uint64_t pastDeadline = timer.now.load() + zoxRenderCommandList::FLUSH_TIMEOUT_MS + 50;
	std::atomic<bool> finished{false};
	std::atomic<bool> returned{false};
	bool finishedWhenReturned = false;

	std::thread gameThread([&] {
		game.Enter();
		// Keeps the main thread busy serving until the game thread's clock is
		// well past the time-out (or the game thread wrongly gave up waiting).
		list.AddCommand([&] {
			// Thawed from inside the command, when the list is already being run. The game
			// thread's sleeps then carry the clock past the deadline while it waits.
			timer.frozen = false;
			while (timer.now.load() < pastDeadline && !returned.load()) {
				std::this_thread::yield();
			}
			finished = true;
		});
		list.FlushCommands();
		// Must be read before returned is set: the command stops spinning once it sees returned
		// and then sets finished, so the reverse order could hide a flush that gave up early.
		finishedWhenReturned = finished.load();
		returned = true;
		game.Leave();
	});
	EXPECT_TRUE(WaitForFlushRequest(list)) << "the game thread never raised its flush";
	list.ProcessFlushedCommands();
	timer.frozen = false; // never leave the game thread waiting on a stopped clock
	gameThread.join();

	EXPECT_TRUE(finishedWhenReturned) << "the game thread went on while its list was being run";
	EXPECT_TRUE(app.Warnings().empty());
}

TEST_F(RenderCommandListTest, PendingFlushIsNotServedWhileTheGameThreadStopsOrRecordingIsOff) {
	struct holdCase_s {
		const char* name;
		bool stopping;
		bool recordingOff;
	};
	const holdCase_s cases[] = {{"game thread stopping", true, false}, {"recording off", false, true}};
	for (const holdCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		std::atomic<int> ran{0};
		std::thread gameThread([&] {
			game.Enter();
			list.AddCommand([&ran] { ++ran; });
			list.FlushCommands();
			game.Leave();
		});
		EXPECT_TRUE(WaitForFlushRequest(list)) << "the game thread never raised its flush";
		// Applied only once the request is up, so the case covers a flush already pending when the
		// condition changes.
		game.stopping = c.stopping;
		if (c.recordingOff) {
			Setting()->Set("0");
		}
		list.ProcessFlushedCommands();
		EXPECT_EQ(ran.load(), 0);
		EXPECT_EQ(list.GetFlushRequest(), zoxRenderCommandList::FLUSH_REQUESTED);

		// Lifts both conditions whichever row is running. The next call can then serve the
		// request, which lets FlushCommands return and the join complete.
		game.stopping = false;
		Setting()->Set("1");
		list.ProcessFlushedCommands();
		gameThread.join();
		EXPECT_EQ(ran.load(), 1);
	}
}

TEST_F(RenderCommandListTest, NoFlushRequestMeansNothingToServe) {
	int ran = 0;
	OnGameThread([&] { list.AddCommand([&ran] { ++ran; }); });
	list.ProcessFlushedCommands();
	EXPECT_EQ(ran, 0);
	// The command stays queued: without a request, serving must not touch the list still being
	// recorded.
	EXPECT_EQ(list.GetCommandCount(list.GetCurrentIndex()), 1);
}

TEST_F(RenderCommandListTest, ClearCommandsDropsBothListsWithoutRunningThem) {
	CountedValue::ResetCounts();
	std::vector<int> order;
	// Each closure owns a CountedValue, so the live count shows whether the closure itself was
	// destroyed, whether or not it ran.
	OnGameThread([&] { list.AddCommand([&order, value = CountedValue(1)] { order.push_back(value.Value()); }); });
	list.Swap();
	OnGameThread([&] { list.AddCommand([&order, value = CountedValue(2)] { order.push_back(value.Value()); }); });
	ASSERT_EQ(CountedValue::Live(), 2);
	const int32_t offsets[2] = {list.GetOffset(0), list.GetOffset(1)};

	list.ClearCommands();
	EXPECT_EQ(CountedValue::Live(), 0) << "dropped commands kept their captured values";
	EXPECT_EQ(list.GetCommandCount(0) + list.GetCommandCount(1), 0);
	// Clearing destroys the commands but does not wind back the arenas; the offsets stay where
	// recording left them.
	EXPECT_EQ(list.GetOffset(0), offsets[0]);
	EXPECT_EQ(list.GetOffset(1), offsets[1]);

	// Processing on both sides of a swap covers both lists, so a command left in either would show
	// up.
	list.Process();
	list.Swap();
	list.Process();
	EXPECT_TRUE(order.empty()) << "a cleared command ran";
}

TEST_F(RenderCommandListTest, DestroyedListReleasesItsCommandsWithoutRunningThem) {
	CountedValue::ResetCounts();
	bool ran = false;
	{
		zoxRenderCommandList other;
		other.SetGameThreadQuery(&game);
		other.Init();
		OnGameThread([&] { other.AddCommand([&ran, value = CountedValue(3)] { ran = value.Value() == 3; }); });
		// Shows that the command was really queued. Otherwise a closure that had been discarded on
		// the spot would pass the checks after the scope as well.
		ASSERT_EQ(other.GetCommandCount(other.GetCurrentIndex()), 1);
	}
	EXPECT_FALSE(ran);
	EXPECT_EQ(CountedValue::Live(), 0);
}

TEST_F(RenderCommandListTest, ExecutedCommandsReleaseTheirCapturedValues) {
	CountedValue::ResetCounts();
	int seen = 0;
	OnGameThread([&] { list.AddCommand([&seen, value = CountedValue(5)] { seen = value.Value(); }); });
	EXPECT_EQ(CountedValue::Live(), 1) << "the recorded command does not hold its own copy";
	list.Swap();
	list.Process();
	EXPECT_EQ(seen, 5);
	EXPECT_EQ(CountedValue::Live(), 0);
}

TEST_F(RenderCommandListTest, CollectedCommandsRunOnceThroughExecuteAndDiscard) {
	CountedValue::ResetCounts();
	std::vector<int> order;
	zoxFrameSingleDataList<zoxRenderCommandBase*> collected;
	OnGameThread([&] {
		for (int i = 1; i <= 3; ++i) {
			// CreateCommand builds a command without queueing it, so the caller keeps the pointer
			// and must see that it is run and discarded.
			collected.GetNewItem(list.CreateCommand([&order, value = CountedValue(i)] { order.push_back(value.Value()); }));
		}
		// The only queued command runs the three collected ones on the main thread. It captures by
		// reference, so the collection has to outlive Process.
		list.AddCommand([&] {
			collected.ForEach([&](zoxRenderCommandBase* command) { list.ExecuteAndDiscardSingleCommand(command); });
		});
	});
	EXPECT_EQ(list.GetCommandCount(list.GetCurrentIndex()), 1) << "collected commands were queued as well";
	list.Swap();
	list.Process();
	EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(CountedValue::Live(), 0);
	// A null command must be accepted without failing.
	list.ExecuteAndDiscardSingleCommand(nullptr);
}

TEST_F(RenderCommandListTest, ThrowingCommandStopsTheTimerAndLeavesTheRestQueued) {
	CountedValue::ResetCounts();
	std::vector<int> order;
	OnGameThread([&] {
		list.AddCommand([value = CountedValue(1)] { throw std::runtime_error("command failed"); });
		list.AddCommand([&order] { order.push_back(2); });
	});
	list.Swap();
	// Forgets what was logged so far, so that only the events of the throwing Process are
	// compared.
	stats.events.clear();

	EXPECT_THROW(list.Process(), std::runtime_error);
	EXPECT_EQ(stats.events, (std::vector<std::string>{"start", "end"}));
	EXPECT_EQ(CountedValue::Live(), 0) << "the failed command kept its captured values";
	// The failed command has been removed and destroyed, while the one behind it keeps its place
	// in the same list.
	EXPECT_EQ(list.GetCommandCount(list.GetCurrentIndex() ^ 1), 1);

	// No swap in between: a second Process picks up the same list and goes on with the command
	// after the failed one.
	list.Process();
	EXPECT_EQ(order, std::vector<int>{2});
}

}
