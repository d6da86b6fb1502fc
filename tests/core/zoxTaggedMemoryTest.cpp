/*
 * Checks the tagged heaps from outside: each test allocates, moves, frees or purges blocks, then
 * compares the block headers and the heaps' byte counts with exact numbers. The fixture empties
 * testA, testB and the auto heap after each test, so a test can expect usage counted from zero.
 * Header gives the way from a block's memory to its bookkeeping. Fatal paths run in child
 * processes and are judged by exit status and message, while the last test drives the same calls
 * from several threads at once.
 */
#include "core/zoxTaggedMemory.h"

#include "support/AssertRecorder.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Heaps of this test, registered after the engine's own; "sequence" is used
// by one test only, so its counter starts untouched.
zoxTaggedMemBlock hb_testA("testA");
zoxTaggedMemBlock hb_testB("testB");
zoxTaggedMemBlock hb_testSequence("sequence");

namespace {

// Another file's static constructor allocating before main: the engine heaps
// must already be built, whatever the order of the files. What it found is
// kept as it was then: other tests of the program purge "static", the block
// with it.
struct earlyAllocation_s {
	// Stays null if the early allocation failed; heap and usage then keep their defaults, and the
	// test stops at its first check.
	void* memory;
	zoxTaggedMemBlock* heap = nullptr;
	uint64_t usage = 0;
	// Calloc runs while the members are being initialised, then the body replaces the defaults of
	// heap and usage. The findings are only compared in StaticConstructorsMayAllocateBeforeMain,
	// once the test framework is running.
	earlyAllocation_s() : memory(zoxTaggedMemory::Calloc(48, hb_static, "early.cpp", 1)) {
		if (memory) {
			heap = zoxTaggedMemory::GetBlock(memory, "early.cpp", 2)->heap;
			usage = zoxTaggedMemory::Usage(hb_static);
		}
	}
} s_early;

// This pair is handed to the calls as their origin. The death test's patterns contain it literally
// as "caller.cpp:77", so a change here must be made there too.
constexpr const char* kCaller = "caller.cpp";
constexpr int kLine = 77;

// Only for blocks that are still alive: GetBlock ends the program when the memory in front of the
// pointer carries no heap tag.
memBlock_s* Header(void* memory) {
	return zoxTaggedMemory::GetBlock(memory, kCaller, kLine);
}

class zoxTaggedMemoryTest : public ::testing::Test {
protected:
	// Also runs after a test that stopped at a failed ASSERT, so its leftovers cannot spoil the
	// exact usage numbers of the next one. The shutdown flag goes down first because a purge under
	// it leaves cache references uncleared. GarbageCollect empties hb_auto; hb_testSequence is not
	// touched, so its test frees its own last block.
	void TearDown() override {
		m_scope.app.m_bShuttingDown.store(false);
		zoxTaggedMemory::Purge(hb_testA, kCaller, kLine);
		zoxTaggedMemory::Purge(hb_testB, kCaller, kLine);
		zoxTaggedMemory::GarbageCollect(kCaller, kLine);
	}

	// Supplies the application whose m_bShuttingDown flag decides whether freeing and purging
	// clear cache references.
	ScopedFakePlatformApp m_scope;
};

TEST_F(zoxTaggedMemoryTest, EngineHeapsRegisterFirstInTheirOrderAndAreFoundById) {
	const std::vector<std::string> expected = {"static", "auto", "file", "object", "testA", "testB", "sequence"};
	std::vector<std::string> names;
	int32_t position = 0;
	// The index operator takes a heap id and searches forward from the heap it is called on, so
	// asking for the own id plus one gives the next heap and null after the last.
	for (zoxTaggedMemBlock* heap = zoxTaggedMemory::FirstHeap(); heap; heap = (*heap)[heap->Id() + 1]) {
		names.emplace_back(heap->Name());
		EXPECT_EQ(heap->Id(), position) << heap->Name() << ": ids count the heaps registered before it";
		++position;
	}
	// The engine's heaps come first; other units of the program may register
	// heaps of their own between and after this unit's, which keep their order.
	std::vector<std::string> seen;
	for (const std::string& name : names) {
		// Only this unit's and the engine's names are kept, in the order they were met, so foreign
		// heaps in between do not disturb the comparison.
		if (std::find(expected.begin(), expected.end(), name) != expected.end()) {
			seen.push_back(name);
		}
	}
	EXPECT_EQ(seen, expected);
	// Must stop the test here: begin() + 4 below is undefined for a shorter list.
	ASSERT_GE(names.size(), 4u);
	EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
		(std::vector<std::string>{"static", "auto", "file", "object"}));
	EXPECT_EQ(zoxTaggedMemory::HeapCount(), static_cast<int32_t>(names.size()));

	zoxTaggedMemBlock& first = *zoxTaggedMemory::FirstHeap();
	// The lookups go to object, forward to testB and then back to testA, so an answer remembered
	// from the previous lookup must not be returned or used as a starting point for a lower id.
	EXPECT_EQ(first[hb_object.Id()], &hb_object);
	EXPECT_EQ(first[hb_testB.Id()], &hb_testB);
	EXPECT_EQ(first[hb_testA.Id()], &hb_testA) << "a second lookup after the cached one";
	// Holds as long as the program registers fewer than 100 heaps.
	EXPECT_EQ(first[99], nullptr);
	EXPECT_EQ(first[-1], nullptr);
	EXPECT_EQ(hb_testB[hb_static.Id()], nullptr) << "walks on from the heap it is asked, not back";
}

TEST_F(zoxTaggedMemoryTest, StaticConstructorsMayAllocateBeforeMain) {
	ASSERT_NE(s_early.memory, nullptr);
	EXPECT_EQ(s_early.heap, &hb_static);
	// A lower bound, since other static constructors may have allocated from the same heap
	// earlier: 48 bytes are this file's own share.
	EXPECT_GE(s_early.usage, 48u);
}

TEST_F(zoxTaggedMemoryTest, SequenceNumbersStartAtOneAndContinueAfterPurge) {
	void* first = zoxTaggedMemory::Malloc(8, hb_testSequence, kCaller, kLine);
	void* second = zoxTaggedMemory::Malloc(8, hb_testSequence, kCaller, kLine);
	// The number is per heap and counts allocations, not live blocks: 1 and 2 here, and 3 after
	// the purge although the heap is then empty.
	EXPECT_EQ(Header(first)->sequence, 1u);
	EXPECT_EQ(Header(second)->sequence, 2u);
	EXPECT_EQ(Header(second)->heapId, hb_testSequence.Id());
	EXPECT_EQ(Header(second)->size, 8u);
	zoxTaggedMemory::Purge(hb_testSequence, kCaller, kLine);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_testSequence), 0u);
	EXPECT_EQ(hb_testSequence.MemoryCounter(), 0);
	void* third = zoxTaggedMemory::Malloc(8, hb_testSequence, kCaller, kLine);
	EXPECT_EQ(Header(third)->sequence, 3u);
	// TearDown does not purge this heap, so the block has to go here.
	zoxTaggedMemory::Free(third, kCaller, kLine);
}

TEST_F(zoxTaggedMemoryTest, ReallocMovesSizesBetweenHeapsAndKeepsContent) {
	// The two usages are those expected right after Realloc, before the result is freed. Moving 16
	// bytes from testA to 40 bytes in testB, for example, must leave 0 and 40: the old size leaves
	// the old heap and the new size enters the new one.
	struct {
		const char* name;
		size_t initialSize; // 0: start from null
		zoxTaggedMemBlock* initialHeap;
		size_t newSize;
		zoxTaggedMemBlock* newHeap;
		bool answersNull;
		uint64_t usageA;
		uint64_t usageB;
	} const cases[] = {
		{"grow in the same heap", 16, &hb_testA, 64, &hb_testA, false, 64, 0},
		{"shrink in the same heap", 64, &hb_testA, 8, &hb_testA, false, 8, 0},
		{"move to another heap", 16, &hb_testA, 40, &hb_testB, false, 0, 40},
		{"size 0 frees", 16, &hb_testA, 0, &hb_testA, true, 0, 0},
		{"null allocates", 0, nullptr, 24, &hb_testB, false, 0, 24},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		void* memory = nullptr;
		// With an initial size of 0 nothing is allocated and the null initialHeap is never
		// dereferenced; Realloc then receives a null pointer.
		if (c.initialSize) {
			memory = zoxTaggedMemory::Malloc(c.initialSize, *c.initialHeap, kCaller, kLine);
			std::memset(memory, 0x5A, c.initialSize);
		}
		void* moved = zoxTaggedMemory::Realloc(memory, c.newSize, *c.newHeap, kCaller, kLine);
		EXPECT_EQ(moved == nullptr, c.answersNull);
		EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA), c.usageA);
		EXPECT_EQ(zoxTaggedMemory::Usage(hb_testB), c.usageB);
		EXPECT_EQ(static_cast<uint64_t>(hb_testA.MemoryCounter()), c.usageA) << "the statistics counter follows";
		EXPECT_EQ(static_cast<uint64_t>(hb_testB.MemoryCounter()), c.usageB);
		if (moved) {
			EXPECT_EQ(Header(moved)->heap, c.newHeap);
			EXPECT_EQ(Header(moved)->size, c.newSize);
			// Only the smaller of both sizes has defined content: 16 bytes when growing from 16 to
			// 64, 8 when shrinking from 64 to 8, and none when starting from null.
			const size_t kept = c.initialSize < c.newSize ? c.initialSize : c.newSize;
			for (size_t i = 0; i < kept; ++i) {
				ASSERT_EQ(static_cast<unsigned char*>(moved)[i], 0x5A) << "byte " << i;
			}
			// Each row expects absolute usages, so the heaps must be empty again before the next
			// one.
			zoxTaggedMemory::Free(moved, kCaller, kLine);
		}
		EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA) + zoxTaggedMemory::Usage(hb_testB), 0u);
	}
}

TEST_F(zoxTaggedMemoryTest, CallocAndAllocaZeroFillAndFramesEmptyAuto) {
	// Dirty a block first so a reused one would show through.
	void* dirty = zoxTaggedMemory::Malloc(256, hb_testA, kCaller, kLine);
	std::memset(dirty, 0xEE, 256);
	zoxTaggedMemory::Free(dirty, kCaller, kLine);

	// Not freed in this test; the purge of testA in TearDown takes it.
	const unsigned char* calloced = static_cast<unsigned char*>(zoxTaggedMemory::Calloc(256, hb_testA, kCaller, kLine));
	const unsigned char* alloca = static_cast<unsigned char*>(zoxTaggedMemory::Alloca(256, kCaller, kLine));
	ASSERT_NE(alloca, nullptr);
	for (size_t i = 0; i < 256; ++i) {
		ASSERT_EQ(calloced[i], 0) << "Calloc byte " << i;
		ASSERT_EQ(alloca[i], 0) << "Alloca byte " << i;
	}
	EXPECT_EQ(Header(const_cast<unsigned char*>(alloca))->heap, &hb_auto);
	// Exact because the auto heap starts empty: the fixture collects it after every test.
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_auto), 256u);

	// Usage alone could not tell a block of size 0 from no block, so the allocation count is
	// compared as well.
	const uint64_t allocations = hb_auto.AllocationCount();
	EXPECT_EQ(zoxTaggedMemory::Alloca(0, kCaller, kLine), nullptr);
	EXPECT_EQ(hb_auto.AllocationCount(), allocations) << "Alloca(0) allocates nothing";

	// Blocks from Alloca are not freed one by one here; this call releases them together.
	zoxTaggedMemory::GarbageCollect(kCaller, kLine);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_auto), 0u);
	EXPECT_EQ(hb_auto.MemoryCounter(), 0);
}

TEST_F(zoxTaggedMemoryTest, CacheReferencesAreClearedWhenTheirBlockGoes) {
	enum operation_e { FREE, PURGE, REALLOC };
	// A cache reference is the address of an owner's pointer, stored with the block so that the
	// pointer can be set to null when the block goes. Shutdown suppresses this for free and purge,
	// but not for realloc, where the block moves while its owner is still in use.
	struct {
		const char* name;
		operation_e operation;
		bool shuttingDown;
		bool cleared;
	} const cases[] = {
		{"free", FREE, false, true},
		{"free while shutting down", FREE, true, false},
		{"purge", PURGE, false, true},
		{"purge while shutting down", PURGE, true, false},
		{"realloc", REALLOC, false, true},
		{"realloc while shutting down", REALLOC, true, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		m_scope.app.m_bShuttingDown.store(c.shuttingDown);
		char* owner = static_cast<char*>(zoxTaggedMemory::Malloc(32, hb_testA, kCaller, kLine));
		// Kept apart because owner itself is the variable that gets overwritten.
		char* const original = owner;
		// Takes the address of the pointer, not the block: the block is found by reading owner,
		// which must therefore already hold it.
		zoxTaggedMemory::SetCacheRef(&owner, kCaller, kLine);
		EXPECT_EQ(zoxTaggedMemory::GetCacheRef(owner, kCaller, kLine), reinterpret_cast<void**>(&owner));

		void* survivor = nullptr;
		switch (c.operation) {
		case FREE:
			zoxTaggedMemory::Free(owner, kCaller, kLine);
			break;
		case PURGE:
			zoxTaggedMemory::Purge(hb_testA, kCaller, kLine);
			break;
		case REALLOC:
			// The result goes to survivor and not to owner, otherwise the assignment would hide
			// whether Realloc had set owner to null.
			survivor = zoxTaggedMemory::Realloc(owner, 64, hb_testA, kCaller, kLine);
			EXPECT_EQ(zoxTaggedMemory::GetCacheRef(survivor, kCaller, kLine), nullptr)
				<< "the moved block has no cache reference";
			break;
		}
		if (c.cleared) {
			EXPECT_EQ(owner, nullptr);
		} else {
			// Only the pointer's value is compared; the block behind it is gone and must not be
			// read.
			EXPECT_EQ(owner, original) << "owners may be gone during shutdown: their pointers are left alone";
		}
		// Lowered before the survivor is freed, so that the cleanup runs in the normal state.
		m_scope.app.m_bShuttingDown.store(false);
		if (survivor) {
			zoxTaggedMemory::Free(survivor, kCaller, kLine);
		}
	}
}

TEST_F(zoxTaggedMemoryTest, PurgeClearsACacheReferenceHeldInsideTheSameHeap) {
	struct holder_s {
		void* cached;
	};
	// The holder is allocated last, so a purge walking from the newest block
	// reaches it before the block it caches.
	void* cachedBlock = zoxTaggedMemory::Malloc(16, hb_testA, kCaller, kLine);
	holder_s* holder = static_cast<holder_s*>(zoxTaggedMemory::Malloc(sizeof(holder_s), hb_testA, kCaller, kLine));
	// Has to come before SetCacheRef, which reads the block from this slot.
	holder->cached = cachedBlock;
	// The registered slot lies in a block of the very heap that is purged next, so clearing it is
	// only valid while the holder has not been given back.
	zoxTaggedMemory::SetCacheRef(&holder->cached, kCaller, kLine);
	// Under the address sanitizer a write into the freed holder would fail here.
	zoxTaggedMemory::Purge(hb_testA, kCaller, kLine);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA), 0u);
}

TEST_F(zoxTaggedMemoryTest, HealthyHeapsPassTheBlockCheck) {
	void* a = zoxTaggedMemory::Malloc(8, hb_testA, kCaller, kLine);
	void* b = zoxTaggedMemory::Malloc(8, hb_testA, kCaller, kLine);
	zoxTaggedMemory::Malloc(8, hb_testB, kCaller, kLine);
	zoxTaggedMemory::Free(a, kCaller, kLine);
	// Moves the second block out of testA, whose first one is already freed. That leaves testA
	// empty and testB with 8 + 100 = 108 bytes, after links were removed and added in both lists.
	zoxTaggedMemory::Realloc(b, 100, hb_testB, kCaller, kLine);
	// Has no result to compare: a broken tag or link would end the program here.
	zoxTaggedMemory::CheckBlocks(kCaller, kLine);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_testB), 108u);
}

TEST_F(zoxTaggedMemoryTest, EngineChecksOfSizeAndNullAreAssertions) {
	// Collects the failed conditions and lets the code go on after them, which makes the behaviour
	// behind the assertion testable.
	AssertRecorder recorder;
	void* empty = zoxTaggedMemory::Malloc(0, hb_testA, kCaller, kLine);
	ASSERT_NE(empty, nullptr) << "after Continue a block of size 0 is made";
	EXPECT_EQ(Header(empty)->size, 0u);
	zoxTaggedMemory::Free(empty, kCaller, kLine);
	zoxTaggedMemory::Free(nullptr, kCaller, kLine);
	// The list is exact and in call order: the empty block raises one assertion when made and none
	// when freed, and the null pointer raises the second.
	EXPECT_EQ(recorder.Conditions(), (std::vector<std::string>{"size > 0", "memory != nullptr"}));
}

// A run's blocks share one allocation, yet each must behave as a block of its
// own whatever happens to the others: the address sanitizer build also sees a
// block given back too early (the survivors are read after every step) or
// never (a leak). Both makers of runs: MallocRun's memory comes as the system
// gives it, so its headers must be written whole; the memory it is given here
// is the dirty memory just freed.
TEST_F(zoxTaggedMemoryTest, BlocksOfARunLiveAndGoOneByOne) {
	// The three FREE values must stay consecutive, since step - FREE_0 is used as the block's
	// index.
	enum step_e { FREE_0, FREE_1, FREE_2, REALLOC_1, PURGE };
	struct {
		const char* name;
		std::vector<step_e> steps;
	} const cases[] = {
		{"freed first to last", {FREE_0, FREE_1, FREE_2}},
		{"freed last to first", {FREE_2, FREE_1, FREE_0}},
		{"the middle one moved out, then all freed", {REALLOC_1, FREE_0, FREE_2, FREE_1}},
		{"one freed, the rest purged", {FREE_1, PURGE}},
		{"purged whole", {PURGE}},
	};
	using maker_t = void (*)(const size_t*, int32_t, void**, zoxTaggedMemBlock&, const char*, int);
	struct {
		const char* name;
		maker_t make;
		bool zeroed;
	} const makers[] = {
		{"CallocRun", &zoxTaggedMemory::CallocRun, true},
		{"MallocRun", &zoxTaggedMemory::MallocRun, false},
	};
	// The first size must hold at least a pointer, because block 0 later stores one. 24 and 100
	// are no multiples of 16, so the alignment check depends on the rounding between blocks.
	const size_t sizes[] = {24, 100, 8};
	// The run's head, the three headers and the blocks, each rounded to 16.
	const size_t runBytes = 16 + 3 * 64 + 32 + 112 + 16;
	for (const auto& maker : makers) {
		for (const auto& c : cases) {
			SCOPED_TRACE(std::string(maker.name) + ": " + c.name);
			// The heap's counter runs on through all cases, so the expected sequence numbers are
			// relative to it: the blocks get this value plus 1, 2 and 3.
			const uint64_t sequence = hb_testA.AllocationCount();
			void* blocks[3] = {};
			// Bytes each block still holds, 0 once it is gone. Both the expected usage and the
			// content check are derived from it after every step.
			size_t live[3] = {sizes[0], sizes[1], sizes[2]};
			// Asks for 16 + 192 + 32 + 112 + 16 = 368 bytes, the run's own size, so that the
			// allocator is likely to hand the same dirty memory to the run.
			void* dirty = std::malloc(runBytes);
			ASSERT_NE(dirty, nullptr);
			std::memset(dirty, 0xa5, runBytes);
			std::free(dirty);
			maker.make(sizes, 3, blocks, hb_testA, kCaller, kLine);
			// Only the requested bytes count, 132 in all; headers and rounding are left out.
			EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA), 24u + 100u + 8u);
			EXPECT_EQ(hb_testA.MemoryCounter(), 24 + 100 + 8);
			for (int i = 0; i < 3; ++i) {
				ASSERT_NE(blocks[i], nullptr);
				EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u) << "block " << i;
				EXPECT_EQ(Header(blocks[i])->heap, &hb_testA);
				EXPECT_EQ(Header(blocks[i])->size, sizes[i]);
				EXPECT_EQ(Header(blocks[i])->sequence, sequence + 1 + i);
				EXPECT_EQ(Header(blocks[i])->cacheRef, nullptr) << "block " << i;
				// The zeroed flag is part of the loop condition, so for MallocRun the content is
				// not examined.
				for (size_t b = 0; maker.zeroed && b < sizes[i]; ++b) {
					ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[b], 0) << "block " << i << " byte " << b;
				}
				// Filled to its end: a block reaching into its neighbour's header
				// fails the block check below.
				std::memset(blocks[i], 0x40 + i, sizes[i]);
			}
			zoxTaggedMemory::CheckBlocks(kCaller, kLine);
			// Block 0 caches block 2, inside the same run.
			void** cached = static_cast<void**>(blocks[0]);
			*cached = blocks[2];
			// Takes the slot's address as void**, and block 2 now refers to memory inside block 0.
			zoxTaggedMemory::SetCacheRefAddress(cached, kCaller, kLine);

			for (step_e step : c.steps) {
				switch (step) {
				case FREE_0:
				case FREE_1:
				case FREE_2:
					zoxTaggedMemory::Free(blocks[step - FREE_0], kCaller, kLine);
					live[step - FREE_0] = 0;
					// The slot lies in block 0, so it may only be read while that block lives. In
					// the order 0, 1, 2 the check is therefore skipped.
					if (step == FREE_2 && live[0] != 0) {
						EXPECT_EQ(*cached, nullptr) << "the cache reference in block 0 is cleared";
					}
					break;
				case REALLOC_1:
					// The block leaves the run for an allocation of its own, so the stored pointer
					// must be replaced: a later FREE_1 uses it.
					blocks[1] = zoxTaggedMemory::Realloc(blocks[1], 200, hb_testA, kCaller, kLine);
					EXPECT_EQ(Header(blocks[1])->size, 200u);
					// Realloc kept the first 100 bytes of 0x41; filling the other 100 alike lets
					// the check below treat all 200 as 0x40 + 1.
					std::memset(static_cast<unsigned char*>(blocks[1]) + 100, 0x41, 100);
					live[1] = 200;
					break;
				case PURGE:
					zoxTaggedMemory::Purge(hb_testA, kCaller, kLine);
					live[0] = live[1] = live[2] = 0;
					break;
				}
				zoxTaggedMemory::CheckBlocks(kCaller, kLine);
				// After freeing only the middle block, for example, 24 + 0 + 8 = 32 bytes must
				// remain.
				EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA), live[0] + live[1] + live[2]);
				for (int i = 0; i < 3; ++i) {
					// Block 0 starts with the cached pointer.
					for (size_t b = i == 0 ? sizeof(void*) : 0; b < live[i]; ++b) {
						ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[b], 0x40 + i) << "block " << i << " byte " << b;
					}
				}
			}
			EXPECT_EQ(hb_testA.MemoryCounter(), 0);
		}
		// No run for no blocks.
		maker.make(sizes, 0, nullptr, hb_testA, kCaller, kLine);
		EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA), 0u);
	}
}

class zoxTaggedMemoryDeathTest : public zoxTaggedMemoryTest {
protected:
	// In this style the test program is executed anew for each expected exit instead of going on
	// in a forked copy, so no state of a running process, such as held locks, is carried over.
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(zoxTaggedMemoryDeathTest, BrokenPointersAndListsEndTheProgramNamingTheCaller) {
	// Memory that did not come from the heaps; its would-be header is zeros.
	alignas(16) static unsigned char foreign[256] = {};
	// Placed in the middle of the array so that the header looked for in front of it still lies in
	// memory the test owns.
	void* const notOurs = foreign + 128;
	// SetCacheRef wants the address of a pointer, so the foreign pointer needs a variable of its
	// own.
	void* notOursHolder = notOurs;

	struct {
		const char* name;
		// Deferred in a function because it must run only in the child process: it ends the
		// program or damages a heap.
		std::function<void()> action;
		// A regular expression, which is why the parentheses are escaped. It names the function
		// that detected the fault, and for a foreign pointer that is GetBlock whichever call was
		// made.
		const char* message;
	} const cases[] = {
		{"Free of a foreign pointer", [&] { zoxTaggedMemory::Free(notOurs, kCaller, kLine); },
			"zoxTaggedMemory::GetBlock: found a pointer without heap tag \\(caller.cpp:77\\)"},
		{"Realloc of a foreign pointer", [&] { zoxTaggedMemory::Realloc(notOurs, 8, hb_testA, kCaller, kLine); },
			"zoxTaggedMemory::GetBlock: found a pointer without heap tag \\(caller.cpp:77\\)"},
		{"GetCacheRef of a foreign pointer", [&] { zoxTaggedMemory::GetCacheRef(notOurs, kCaller, kLine); },
			"zoxTaggedMemory::GetBlock: found a pointer without heap tag \\(caller.cpp:77\\)"},
		{"SetCacheRef of a pointer to foreign memory",
			[&] { zoxTaggedMemory::SetCacheRef(&notOursHolder, kCaller, kLine); },
			"zoxTaggedMemory::GetBlock: found a pointer without heap tag \\(caller.cpp:77\\)"},
		{"size beyond the address space",
			[&] { zoxTaggedMemory::Malloc(SIZE_MAX - 8, hb_testA, kCaller, kLine); },
			"zoxTaggedMemory::Malloc: failed on allocation of [0-9]+ bytes \\(caller.cpp:77\\)"},
		{"realloc beyond the address space",
			[&] {
				// A valid small block first, so that the tag check passes and the size is what
				// Realloc refuses.
				void* block = zoxTaggedMemory::Malloc(8, hb_testA, kCaller, kLine);
				zoxTaggedMemory::Realloc(block, SIZE_MAX - 8, hb_testA, kCaller, kLine);
			},
			"zoxTaggedMemory::Realloc: failed on allocation of [0-9]+ bytes \\(caller.cpp:77\\)"},
		// A heap counts its live bytes in 32 bits: 2 GiB would wrap it (and its
		// negation on free is out of range), so such a size is refused unasked.
		{"size the heap's counter cannot hold",
			[&] { zoxTaggedMemory::Malloc(size_t{0x80000000u}, hb_testA, kCaller, kLine); },
			"zoxTaggedMemory::Malloc: failed on allocation of 2147483648 bytes \\(caller.cpp:77\\)"},
		{"realloc to a size the heap's counter cannot hold",
			[&] {
				void* block = zoxTaggedMemory::Malloc(8, hb_testA, kCaller, kLine);
				// 0x80000000 is 2147483648, one more than the largest signed 32-bit value.
				zoxTaggedMemory::Realloc(block, size_t{0x80000000u}, hb_testA, kCaller, kLine);
			},
			"zoxTaggedMemory::Realloc: failed on allocation of 2147483648 bytes \\(caller.cpp:77\\)"},
		// The run outlives the freed block, so the second Free meets its cleared tag.
		{"second Free of a run's block",
			[&] {
				const size_t sizes[] = {16, 16};
				void* blocks[2] = {};
				zoxTaggedMemory::CallocRun(sizes, 2, blocks, hb_testA, kCaller, kLine);
				zoxTaggedMemory::Free(blocks[0], kCaller, kLine);
				zoxTaggedMemory::Free(blocks[0], kCaller, kLine);
			},
			"zoxTaggedMemory::GetBlock: found a pointer without heap tag \\(caller.cpp:77\\)"},
		{"run with a block the heap's counter cannot hold",
			[&] {
				// The oversized block is last here and first in the next case, so the size check
				// has to cover every position of a run.
				const size_t sizes[] = {16, size_t{0x80000000u}};
				void* blocks[2] = {};
				zoxTaggedMemory::CallocRun(sizes, 2, blocks, hb_testA, kCaller, kLine);
			},
			"zoxTaggedMemory::CallocRun: failed on allocation of [0-9]+ bytes \\(caller.cpp:77\\)"},
		{"unzeroed run with a block the heap's counter cannot hold",
			[&] {
				const size_t sizes[] = {size_t{0x80000000u}, 16};
				void* blocks[2] = {};
				zoxTaggedMemory::MallocRun(sizes, 2, blocks, hb_testA, kCaller, kLine);
			},
			"zoxTaggedMemory::MallocRun: failed on allocation of [0-9]+ bytes \\(caller.cpp:77\\)"},
		{"check of a block whose tag was overwritten",
			[&] {
				void* block = zoxTaggedMemory::Malloc(8, hb_testB, kCaller, kLine);
				// The header is still linked in testB's list, so the walk over the heaps meets it
				// without being given the pointer.
				Header(block)->tag = 0xDEAD;
				zoxTaggedMemory::CheckBlocks(kCaller, kLine);
			},
			"zoxTaggedMemory::CheckBlocks: found block without heap tag \\(caller.cpp:77\\)"},
		{"check of a broken list",
			[&] {
				zoxTaggedMemory::Malloc(8, hb_testB, kCaller, kLine);
				void* newest = zoxTaggedMemory::Malloc(8, hb_testB, kCaller, kLine);
				// New blocks go to the front, so next is the older block and its prev should name
				// the newest. Only this back link is cut; the forward walk still works and must
				// notice the mismatch.
				Header(newest)->next->prev = nullptr;
				zoxTaggedMemory::CheckBlocks(kCaller, kLine);
			},
			"zoxTaggedMemory::CheckBlocks: bad link list found \\(caller.cpp:77\\)"},
		{"purge of a block whose tag was overwritten",
			[&] {
				void* block = zoxTaggedMemory::Malloc(8, hb_testB, kCaller, kLine);
				Header(block)->tag = 0;
				zoxTaggedMemory::Purge(hb_testB, kCaller, kLine);
			},
			"zoxTaggedMemory::Purge: Purging without heap tag \\(caller.cpp:77\\)"},
	};
	for (const auto& c : cases) {
		// The child must end with the error status and print the message; a crash by signal or a
		// normal return fails the case. The parent's heaps stay as they were, as the action never
		// runs in it.
		EXPECT_EXIT(c.action(), ::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS), c.message) << c.name;
	}
}

TEST_F(zoxTaggedMemoryTest, ObjectsComeZeroFilledFromTheirHeap) {
	struct sample_s : zoxTaggedMemObject {
		// Left without an initialiser on purpose of the check: new without parentheses does not
		// set the values, so zeros can only come from the allocation.
		int32_t values[16];
	};
	// The static heap holds blocks of other code too, so its usage is compared with this starting
	// value and not with 0.
	const uint64_t staticBefore = zoxTaggedMemory::Usage(hb_static);
	sample_s* fromStatic = new sample_s;
	sample_s* fromA = new (hb_testA) sample_s;
	for (int32_t value : fromStatic->values) {
		EXPECT_EQ(value, 0);
	}
	for (int32_t value : fromA->values) {
		EXPECT_EQ(value, 0);
	}
	EXPECT_EQ(Header(fromStatic)->heap, &hb_static);
	EXPECT_EQ(Header(fromA)->heap, &hb_testA);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_static), staticBefore + sizeof(sample_s));
	delete fromStatic;
	delete fromA;
	// Free answers null with an assertion, but deleting a null pointer is legal C++ and must leave
	// both usages unchanged.
	sample_s* none = nullptr;
	delete none;
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_static), staticBefore);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA), 0u);
}

TEST_F(zoxTaggedMemoryTest, ConcurrentCallersKeepEveryListAndCounterExact) {
	constexpr int kThreads = 4;
	constexpr int kRounds = 2000;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		threads.emplace_back([t] {
			for (int i = 0; i < kRounds; ++i) {
				// Neighbouring threads start on opposite heaps and each alternates from round to
				// round, so both lists are changed by several threads at a time.
				zoxTaggedMemBlock& heap = (i + t) % 2 ? hb_testA : hb_testB;
				char* block = static_cast<char*>(zoxTaggedMemory::Malloc(16 + i % 32, heap, kCaller, kLine));
				zoxTaggedMemory::SetCacheRef(&block, kCaller, kLine);
				// Realloc sets block to null through its cache reference, then the assignment
				// stores the new address. The target is always testA, so blocks made in testB also
				// cross heaps, with sizes from 8 to 71.
				block = static_cast<char*>(zoxTaggedMemory::Realloc(block, 8 + i % 64, hb_testA, kCaller, kLine));
				// Never freed by the threads, so that the total in the auto heap shows whether an
				// allocation got lost.
				void* frame = zoxTaggedMemory::Alloca(4, kCaller, kLine);
				ASSERT_NE(frame, nullptr);
				zoxTaggedMemory::Free(block, kCaller, kLine);
			}
		});
	}
	for (std::thread& thread : threads) {
		// All threads must have ended before the checks, which expect final numbers.
		thread.join();
	}
	zoxTaggedMemory::CheckBlocks(kCaller, kLine);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_testA), 0u);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_testB), 0u);
	EXPECT_EQ(hb_testA.MemoryCounter(), 0);
	EXPECT_EQ(hb_testB.MemoryCounter(), 0);
	// 4 threads times 2000 rounds times 4 bytes gives 32000.
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_auto), static_cast<uint64_t>(kThreads * kRounds * 4));
	zoxTaggedMemory::GarbageCollect(kCaller, kLine);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_auto), 0u);
}

}
