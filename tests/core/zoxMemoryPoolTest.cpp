/*
 * Exercises a memory pool that carves blocks, each with a header in front, out of one fixed
 * region. Requests are rounded up to 16 bytes and split the first free block that fits, and
 * freeing merges neighbouring blocks back together. The ordinary tests check the byte counts after
 * such steps, mostly through a shared accounting check. Two parameterised groups cover misuse: one
 * expects a recorded assertion after which the pool is unchanged, the other expects the process to
 * exit with a message naming the calling file and line.
 */
#include "core/zoxMemoryPool.h"

#include "platform/zoxPlatformApp.h"
#include "support/AssertRecorder.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr uint64_t kHeader = zoxMemoryPool::HEADER_SIZE;

// Every byte of the region is a header or data of a used or a free block.
void ExpectRegionAccounted(const zoxMemoryPool& pool, int32_t usedBlocks, const char* when) {
	// GetAvailableMemory counts the data bytes handed out, not those left: it reads 16 after a
	// 1-byte request. The caller supplies the number of used blocks, since their headers are part
	// of the sum.
	const uint64_t headers = kHeader * (usedBlocks + pool.FreeBlockCount());
	EXPECT_EQ(pool.GetAvailableMemory() + pool.FreeBytes() + headers, pool.RegionSize()) << when;
}

// The bytes taken are the request after rounding, without the header.
struct roundCase_s {
	size_t request;
	uint64_t taken;
};

const roundCase_s kRoundCases[] = {
	{1, 16}, {15, 16}, {16, 16}, {17, 32}, {100, 112}, {4096, 4096},
};

TEST(MemoryPoolTest, RequestsAreRoundedToSixteenAndCostOneHeader) {
	for (const roundCase_s& c : kRoundCases) {
		zoxMemoryPool pool(8192);
		const uint64_t freeBefore = pool.FreeBytes();
		EXPECT_EQ(freeBefore, 8192 - kHeader);
		void* memory = zoxPoolMalloc(pool, c.request);
		ASSERT_NE(memory, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u) << "request " << c.request;
		EXPECT_EQ(pool.GetAvailableMemory(), c.taken) << "request " << c.request;
		// Splitting the free block writes a header for the remainder, so a request of 17 lowers
		// the free bytes by 32 plus one header.
		EXPECT_EQ(pool.FreeBytes(), freeBefore - c.taken - kHeader) << "request " << c.request;
		EXPECT_EQ(pool.FreeBlockCount(), 1);
		// Fills the rounded size rather than the requested one, as the padding belongs to the
		// block too.
		std::memset(memory, 0xAB, c.taken);
		ExpectRegionAccounted(pool, 1, "after one request");
	}
}

TEST(MemoryPoolTest, RequestsTakeTheFirstBlockThatFitsInAddressOrder) {
	zoxMemoryPool pool(4096);
	void* a = zoxPoolMalloc(pool, 64);
	void* b = zoxPoolMalloc(pool, 256);
	void* c = zoxPoolMalloc(pool, 64);
	void* d = zoxPoolMalloc(pool, 64);
	EXPECT_LT(a, b);
	EXPECT_LT(b, c);
	EXPECT_LT(c, d);
	// The neighbours a and c are in use, so b stays a separate hole, while d borders the free tail
	// and joins it.
	zoxPoolFree(pool, b);
	zoxPoolFree(pool, d);
	// b's hole (256) is the first that holds 32 + a header; the next one of
	// 200 no longer fits it and goes past it to the tail.
	void* small = zoxPoolMalloc(pool, 32);
	EXPECT_EQ(small, b);
	// 200 rounds up to 208. After 32 bytes and a header are taken from b's hole, less than that is
	// left.
	void* large = zoxPoolMalloc(pool, 200);
	EXPECT_EQ(large, d) << "d merged with the tail, so the tail block starts at d";
	EXPECT_EQ(pool.FreeBlockCount(), 2);
	ExpectRegionAccounted(pool, 4, "after refilling");
}

TEST(MemoryPoolTest, FreeingInEveryOrderLeavesOneBlockSpanningTheRegion) {
	// These take 16, 48, 16, 208 and 48 bytes, so padded and exact sizes are mixed.
	const size_t sizes[] = {1, 40, 16, 200, 33};
	std::vector<int> order(std::size(sizes));
	// next_permutation must start from ascending order to visit all 5! = 120 orders.
	std::iota(order.begin(), order.end(), 0);
	int orders = 0;
	do {
		zoxMemoryPool pool(2048);
		std::vector<void*> blocks;
		for (size_t size : sizes) {
			blocks.push_back(zoxPoolMalloc(pool, size));
			std::memset(blocks.back(), 0x5A, size);
		}
		int32_t used = static_cast<int32_t>(blocks.size());
		for (int index : order) {
			zoxPoolFree(pool, blocks[index]);
			--used;
			// A merge turns the absorbed header into free bytes, so the sum must hold after each
			// single free and not just at the end.
			ExpectRegionAccounted(pool, used, "while freeing");
		}
		EXPECT_EQ(pool.FreeBlockCount(), 1) << "order #" << orders;
		EXPECT_EQ(pool.FreeBytes(), 2048 - kHeader) << "order #" << orders;
		EXPECT_EQ(pool.GetAvailableMemory(), 0u);
		// The whole region is usable again, starting where it started.
		EXPECT_EQ(zoxPoolMalloc(pool, 2048 - 2 * kHeader), blocks[0]);
		++orders;
	} while (std::next_permutation(order.begin(), order.end()));
	EXPECT_EQ(orders, 120);
}

TEST(MemoryPoolTest, FreeAllBlocksReturnsEverything) {
	zoxMemoryPool pool(1024);
	for (size_t size : {10, 20, 30, 40}) {
		zoxPoolMalloc(pool, size);
	}
	EXPECT_EQ(pool.GetAvailableMemory(), 16u + 32 + 32 + 48);
	pool.FreeAllBlocks(__FILE__, __LINE__);
	EXPECT_EQ(pool.GetAvailableMemory(), 0u);
	EXPECT_EQ(pool.FreeBlockCount(), 1);
	EXPECT_EQ(pool.FreeBytes(), 1024 - kHeader);
}

TEST(MemoryPoolTest, ARequestMayLeaveAnEmptyRemainder) {
	// The 64 data bytes must cover the 16 requested and the remainder's header exactly, so this
	// case relies on a header of 48 bytes.
	zoxMemoryPool pool(kHeader + 64);
	void* memory = zoxPoolMalloc(pool, 16);
	ASSERT_NE(memory, nullptr);
	EXPECT_EQ(pool.FreeBlockCount(), 1) << "a remainder of size 0 stays in the list";
	EXPECT_EQ(pool.FreeBytes(), 0u);
	zoxPoolFree(pool, memory);
	EXPECT_EQ(pool.FreeBlockCount(), 1);
	// Merging with the empty remainder wins back its header: 16 + 48 = 64.
	EXPECT_EQ(pool.FreeBytes(), 64u);
}

TEST(MemoryPoolTest, InitAllocationGivesARegionOnlyOnce) {
	zoxMemoryPool pool;
	EXPECT_EQ(pool.RegionSize(), 0u);
	// A refused size leaves the pool without a region, so the next call can still succeed.
	EXPECT_FALSE(pool.InitAllocation(kHeader - 1)) << "a region must hold one header";
	ASSERT_TRUE(pool.InitAllocation(512));
	EXPECT_EQ(pool.FreeBytes(), 512 - kHeader);
	EXPECT_FALSE(pool.InitAllocation(512)) << "a pool that has a region keeps it";
	EXPECT_NE(zoxPoolMalloc(pool, 100), nullptr);
}

// The condition is the source text of the assertion expected to fail. RegionTooSmall ignores the
// pool it is given and constructs its own.
struct poolAssertCase_s {
	const char* name;
	void (*run)(zoxMemoryPool& pool);
	const char* condition;
};

const poolAssertCase_s kAssertCases[] = {
	{"ZeroSize", [](zoxMemoryPool& pool) { EXPECT_EQ(zoxPoolMalloc(pool, 0), nullptr); }, "size > 0"},
	{"FreeNull", [](zoxMemoryPool& pool) { zoxPoolFree(pool, nullptr); }, "addr != NULL"},
	{"RegionTooSmall", [](zoxMemoryPool&) { zoxMemoryPool tiny(kHeader - 16); }, "0"},
};

class MemoryPoolAssertTest : public testing::TestWithParam<poolAssertCase_s> {};

TEST_P(MemoryPoolAssertTest, MisuseFailsTheNamedAssertionAndChangesNothing) {
	// The recorder must exist before the misuse runs. Comparing the whole list also proves that
	// exactly one assertion failed.
	AssertRecorder recorder;
	zoxMemoryPool pool(256);
	GetParam().run(pool);
	EXPECT_EQ(recorder.Conditions(), std::vector<std::string>{GetParam().condition});
	EXPECT_EQ(pool.FreeBytes(), 256 - kHeader);
	EXPECT_EQ(pool.GetAvailableMemory(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryPoolAssertTest, testing::ValuesIn(kAssertCases),
	[](const testing::TestParamInfo<poolAssertCase_s>& info) { return std::string(info.param.name); });

// The message is matched as a regular expression, hence the escaped parentheses in the rows.
struct fatalCase_s {
	const char* name;
	void (*run)();
	const char* message;
};

const fatalCase_s kFatalCases[] = {
	{"NoRoomForTheRemainderHeader",
		[] {
			zoxMemoryPool pool(kHeader + 64);
			// The region has exactly 64 data bytes, but a request also needs room for the
			// remainder's header, so it fails.
			pool.Malloc(64, "caller.cpp", 12);
		},
		"zoxMemoryPool::Malloc: failed on allocation of 64 bytes \\(caller.cpp:12\\)"},
	{"ExhaustedReportsTheRoundedSize",
		[] {
			zoxMemoryPool pool(1024);
			// 1000 rounds up to 1008, more than the 1024 bytes less one header.
			pool.Malloc(1000, "caller.cpp", 13);
		},
		"zoxMemoryPool::Malloc: failed on allocation of 1008 bytes \\(caller.cpp:13\\)"},
	{"PoolWithoutRegion",
		[] {
			zoxMemoryPool pool;
			pool.Malloc(1, "caller.cpp", 14);
		},
		"zoxMemoryPool::Malloc: failed on allocation of 16 bytes \\(caller.cpp:14\\)"},
	{"ForeignPointer",
		[] {
			zoxMemoryPool pool(1024);
			static unsigned char elsewhere[256];
			// Pointing 64 bytes into the array keeps the header looked up in front of it inside
			// the array, which is static and so zeroed, without a tag.
			pool.Free(elsewhere + 64, "caller.cpp", 15);
		},
		"zoxMemoryPool::Free: tried to free a pointer without a tag ID \\(caller.cpp:15\\)"},
	{"DoubleFree",
		[] {
			zoxMemoryPool pool(1024);
			void* memory = pool.Malloc(32, "caller.cpp", 16);
			// This second block keeps the first from merging with the tail once it is freed.
			pool.Malloc(32, "caller.cpp", 16);
			pool.Free(memory, "caller.cpp", 16);
			// The line differs from the first free's, so the expected message shows that the
			// second call is the one that failed.
			pool.Free(memory, "caller.cpp", 17);
		},
		"zoxMemoryPool::Free: tried to free a pointer without a tag ID \\(caller.cpp:17\\)"},
	{"PointerInsideABlock",
		[] {
			zoxMemoryPool pool(1024);
			unsigned char* memory = static_cast<unsigned char*>(pool.Malloc(128, "caller.cpp", 18));
			pool.Free(memory + 16, "caller.cpp", 19);
		},
		"zoxMemoryPool::Free: tried to free a pointer without a tag ID \\(caller.cpp:19\\)"},
	{"HeaderPointsElsewhere",
		[] {
			zoxMemoryPool pool(1024);
			unsigned char* memory = static_cast<unsigned char*>(pool.Malloc(128, "caller.cpp", 20));
			// Data that looks like a tagged header, naming other data.
			zoxMemoryPool::poolBlock_s forged{};
			forged.tag = zoxMemoryPool::BLOCK_TAG;
			// The tag passes, but the data pointer should name the address right after this
			// header, memory + kHeader, so the later check fails with a different message.
			forged.data = memory;
			std::memcpy(memory, &forged, sizeof(forged));
			pool.Free(memory + kHeader, "caller.cpp", 21);
		},
		"zoxMemoryPool::Free: failed \\(caller.cpp:21\\)"},
	{"MergeIntoDamagedFreeBlock",
		[] {
			zoxMemoryPool pool(1024);
			unsigned char* first = static_cast<unsigned char*>(pool.Malloc(64, "caller.cpp", 22));
			void* second = pool.Malloc(64, "caller.cpp", 22);
			pool.Free(first, "caller.cpp", 22);
			// An overrun from before the freed block wipes its header.
			std::memset(first - kHeader, 0, sizeof(uint32_t));
			// Freeing the second block tries to merge it with the free one before it, and only
			// then is the wiped tag noticed.
			pool.Free(second, "caller.cpp", 23);
		},
		"zoxMemoryPool::Free: Found a pointer without a tag ID \\(caller.cpp:23\\)"},
};

class MemoryPoolFatalTest : public testing::TestWithParam<fatalCase_s> {};

TEST_P(MemoryPoolFatalTest, WrongUseEndsTheProgramNamingTheCaller) {
	// In this style the child process runs the test binary afresh up to the death test, instead of
	// continuing from a fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The fake application ends the program without a box to wait on.
	EXPECT_EXIT(
		{
			ScopedFakePlatformApp fake;
			GetParam().run();
		},
		testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS), GetParam().message);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MemoryPoolFatalTest, testing::ValuesIn(kFatalCases),
	[](const testing::TestParamInfo<fatalCase_s>& info) { return std::string(info.param.name); });

}
