#pragma once
/*
  zoxMemoryPool: a general first-fit allocator over one region taken from the
  system when the pool is made. No engine service creates one; it is a utility
  for code that wants a fixed budget it can empty at once.

  - Every block has a 48-byte header in front of its data; data sizes are
    raised to multiples of 16, so with a 16-aligned region every block's data
    stays 16-aligned.
  - A request takes the first free block (in address order) that holds the
    rounded size plus room for the header of the remainder, which stays free,
    even when its size is 0.
  - Handed-out blocks carry the tag 0x3151983; free blocks carry their own
    mark, so freeing a block twice, or a pointer the pool never handed out,
    is caught instead of corrupting the lists, and a merge only ever swallows
    a header that really is free.
  - Freed blocks go back in address order and merge with the free blocks
    directly before and after them, so freeing everything leaves one free
    block spanning the region.

  Exhaustion and wrong pointers end the program through the application's
  fatal Error, naming the caller's file and line; a zero size and a null
  pointer are assertions.

  Threads: not synchronised; one thread at a time.
*/
#include <cstddef>
#include <cstdint>

class zoxMemoryPool {
public:
	static constexpr uint32_t BLOCK_TAG = 0x3151983;
	// Mark of a free block's header, never handed out.
	static constexpr uint32_t FREE_TAG = 0x46524545;
	static constexpr size_t HEADER_SIZE = 48;
	static constexpr size_t GRANULARITY = 16;

	struct poolBlock_s {
		uint32_t tag;
		poolBlock_s* prev;      // on the free or the used list
		poolBlock_s* next;
		unsigned char* data;    // right after the header
		uint64_t size;          // bytes of data after the header
		uint64_t reserved;      // keeps the header a multiple of 16
	};

	// A pool without a region: InitAllocation gives it one.
	zoxMemoryPool();
	// Takes size bytes from the system; on failure the assertion "0" fails and
	// the pool stays empty (every Malloc then ends the program).
	explicit zoxMemoryPool(size_t size);
	// Returns the region: a pool that dies must not take the memory with it.
	~zoxMemoryPool();
	zoxMemoryPool(const zoxMemoryPool&) = delete;
	zoxMemoryPool& operator=(const zoxMemoryPool&) = delete;

	// A region for a pool that has none; false when the system refuses, when
	// the pool already has one, or when size cannot hold one header.
	bool InitAllocation(size_t size);

	void* Malloc(size_t size, const char* file, int line);
	void Free(void* addr, const char* file, int line);
	void FreeAllBlocks(const char* file, int line);
	// The bytes handed out: the data sizes of the blocks in use.
	uint64_t GetAvailableMemory() const;

	// Inspection, for tests and statistics.
	int32_t FreeBlockCount() const;
	uint64_t FreeBytes() const;
	uint64_t RegionSize() const { return m_qwRegionSize; }

private:
	bool TakeRegion(size_t size);
	void Unlink(poolBlock_s* block, poolBlock_s*& first, poolBlock_s** last);
	// The header of memory after the range, alignment and tag tests.
	poolBlock_s* HandedOutHeader(void* addr, const char* file, int line);

	poolBlock_s* m_pFirstFree;
	poolBlock_s* m_pLastFree;
	poolBlock_s* m_pFirstUsed;
	unsigned char* m_pRegionStart;
	unsigned char* m_pRegionEnd;
	uint64_t m_qwRegionSize;
};

// Callers name their own file and line.
#define zoxPoolMalloc(pool, size) (pool).Malloc((size), __FILE__, __LINE__)
#define zoxPoolFree(pool, memory) (pool).Free((memory), __FILE__, __LINE__)
