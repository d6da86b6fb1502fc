/*
 * Checks the fixed-size and typed lock-free allocators, which keep freed blocks waiting and hand
 * them out again before taking new memory. The used count is the blocks handed out and the free
 * count is those waiting. The typed allocator also runs constructors and destructors in its
 * blocks. Tests without contention expect exact reuse, while the concurrent one looks for shared
 * blocks and bounds how many pile up.
 */
#include "framework/zoxLockFreeAllocator.h"

#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(LockFreeAllocator, FreedBlocksAreReused) {
	zoxLockFreeFixedSizeAllocator<48> allocator;
	std::set<void*> first;
	// All three blocks are held at once, so fewer than three distinct addresses would mean that
	// one was given out twice.
	for (int i = 0; i < 3; ++i) {
		first.insert(allocator.Allocate());
	}
	ASSERT_EQ(first.size(), 3u) << "one block handed out twice";
	EXPECT_EQ(allocator.GetUsedCount(), 3);
	EXPECT_EQ(allocator.GetFreeCount(), 0);

	for (void* block : first) {
		allocator.Free(block);
	}
	EXPECT_EQ(allocator.GetUsedCount(), 0);
	EXPECT_EQ(allocator.GetFreeCount(), 3);

	std::set<void*> second;
	for (int i = 0; i < 3; ++i) {
		second.insert(allocator.Allocate());
		EXPECT_EQ(allocator.GetFreeCount(), 2 - i) << "allocation did not take a waiting block";
	}
	// Comparing sets leaves the order of reuse open; only the same blocks must come back.
	EXPECT_EQ(second, first) << "allocation went to the system although freed blocks waited";
	for (void* block : second) {
		allocator.Free(block);
	}
}

TEST(LockFreeAllocator, FreeingNullChangesNothing) {
	zoxLockFreeFixedSizeAllocator<8> allocator;
	allocator.Free(nullptr);
	EXPECT_EQ(allocator.GetUsedCount(), 0);
	EXPECT_EQ(allocator.GetFreeCount(), 0);
}

TEST(LockFreeAllocator, ClearGivesWaitingBlocksBackAndReportsBlocksStillOut) {
	// Declared before the allocator, so the fake is still in place when the allocator is
	// destroyed.
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;  // Continue
	zoxLockFreeFixedSizeAllocator<16> allocator;
	void* kept = allocator.Allocate();
	// The second pair of calls reuses the block of the first, so Clear finds one block waiting and
	// one still out.
	allocator.Free(allocator.Allocate());
	allocator.Free(allocator.Allocate());

	allocator.Clear();
	ASSERT_EQ(fake.boxes.size(), 1u) << "a block still handed out was not reported";
	EXPECT_NE(fake.boxes[0].message.find("Condition: m_nUsed.Get() == 0"), std::string::npos)
		<< fake.boxes[0].message;
	EXPECT_EQ(allocator.GetFreeCount(), 0) << "Clear left blocks waiting";

	// Returning the block brings the used count back to 0, so the next Clear has nothing to report
	// and the number of boxes stays at 1.
	allocator.Free(kept);
	allocator.Clear();
	EXPECT_EQ(fake.boxes.size(), 1u) << "Clear of an idle allocator reported something";
}

struct Constructed {
	// A plain int, so this type suits only tests that run on a single thread.
	static inline int live = 0;
	explicit Constructed(int value) : m_value(value) { ++live; }
	~Constructed() { --live; }
	int m_value;
};

TEST(LockFreeAllocator, TypeAllocatorConstructsAndDestroysInItsBlocks) {
	Constructed::live = 0;
	zoxLockFreeTypeAllocator<Constructed> allocator;
	Constructed* a = allocator.New(7);
	EXPECT_EQ(a->m_value, 7);
	EXPECT_EQ(Constructed::live, 1);
	allocator.Delete(a);
	EXPECT_EQ(Constructed::live, 0) << "Delete did not run the destructor";
	Constructed* b = allocator.New(9);
	EXPECT_EQ(static_cast<void*>(b), static_cast<void*>(a)) << "the freed block was not reused";
	allocator.Delete(b);
	allocator.Delete(nullptr);
	EXPECT_EQ(allocator.GetUsedCount(), 0);
}

TEST(LockFreeAllocator, ConcurrentUsersNeverShareABlockAndRecycleThem) {
	constexpr int kThreads = 8;
	constexpr int kHeld = 16;
	constexpr int kRounds = 4000;
	constexpr size_t kBlock = 64;
	zoxLockFreeFixedSizeAllocator<kBlock> allocator;
	std::atomic<int> clobbered{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		threads.emplace_back([&allocator, &clobbered, t]() {
			void* held[kHeld];
			for (int round = 0; round < kRounds; ++round) {
				// Only the low eight bits are kept. As 4000 leaves 160 modulo 256, the eight
				// threads have different stamps in the same round: 0, 160, 64, 224 and so on.
				const unsigned char stamp = static_cast<unsigned char>(t * kRounds + round);
				for (void*& block : held) {
					block = allocator.Allocate();
					std::memset(block, stamp, kBlock);
				}
				// Gives other threads a chance to run, and to overwrite a shared block, between
				// the stamping and the check.
				std::this_thread::yield();
				for (void* block : held) {
					const unsigned char* bytes = static_cast<const unsigned char*>(block);
					if (std::count(bytes, bytes + kBlock, stamp) != static_cast<long>(kBlock)) {
						++clobbered;
					}
				}
				// Blocks freed here may be taken by any thread next round.
				for (int i = kHeld - 1; i >= 0; --i) {
					allocator.Free(held[i]);
				}
			}
		});
	}
	for (std::thread& thread : threads) {
		thread.join();
	}
	EXPECT_EQ(clobbered.load(), 0) << "a block was handed to two users at once";
	EXPECT_EQ(allocator.GetUsedCount(), 0);
	// Without reuse every round would have taken new blocks from the system
	// (half a million). The free list's dequeue may miss a block another
	// thread is just putting back and take a new one instead, so the count
	// may pass the most ever held at once by a few.
	EXPECT_LE(allocator.GetFreeCount(), 4 * kThreads * kHeld) << "freed blocks were not reused";
	// Each thread held 16 blocks at once, and by now all are returned, so at least that many must
	// be waiting. The upper bound above is 4 * 8 * 16 = 512.
	EXPECT_GE(allocator.GetFreeCount(), kHeld);
}

TEST(LockFreeAllocator, BlocksFreedOnAnotherThreadAreReused) {
	zoxLockFreeTypeAllocator<long> allocator;
	std::vector<long*> blocks;
	for (int i = 0; i < 32; ++i) {
		blocks.push_back(allocator.New(i));
	}
	std::thread freer([&]() {
		for (long* block : blocks) {
			allocator.Delete(block);
		}
	});
	freer.join();
	// Blocks freed by one thread must reach a list that others can take from. The join ensures
	// that all 32 are back before they are counted.
	EXPECT_EQ(allocator.GetFreeCount(), 32);
	std::set<long*> again;
	for (int i = 0; i < 32; ++i) {
		again.insert(allocator.New(i));
	}
	EXPECT_EQ(again, std::set<long*>(blocks.begin(), blocks.end())) << "blocks freed elsewhere were not reused";
	EXPECT_EQ(allocator.GetFreeCount(), 0);
	for (long* block : again) {
		allocator.Delete(block);
	}
}

}
