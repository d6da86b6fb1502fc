#pragma once
/*
  zoxTaggedMemory: the engine's own allocator for what it allocates outside
  the standard containers. Every block names a heap (zoxTaggedMemBlock) and
  carries a 64-byte header in front of the caller's memory:
  - the tag 0x3151983 marks a live block, so a pointer that did not come from
    these heaps is caught before anything is written through it;
  - the heap keeps its blocks in a list, so a whole heap can be emptied at once
    (Purge), and its live bytes are counted for the statistics overlay;
  - a block may hold the address of one pointer elsewhere (its cache
    reference) that is cleared when the block goes away.
  Blocks made together by CallocRun or MallocRun share one allocation from
  the system, which goes back once the last of them is freed; each is
  otherwise a block like any other (freed, reallocated, purged and cached
  alone).

  Heaps are static objects that register themselves and live until the
  process ends. The engine's own heaps are built before every ordinary static
  constructor (ZOX_TAGGED_HEAP), in a fixed order that gives them their ids,
  so other static constructors may already allocate.

  "auto" is one-frame memory (Alloca): the main thread empties it at the end
  of every due frame, while the game thread is idle; never keep it longer.

  Broken pointers, broken lists, exhausted memory and sizes above
  max_block_size end the program through the application's fatal Error,
  naming the caller's file and line.

  Threads: any thread may call anything. One recursive mutex serialises every
  operation (so GarbageCollect may Purge while holding it); the heaps' byte
  counters are changed atomically, so the statistics overlay reads them
  without the mutex.
*/
#include <cstddef>
#include <cstdint>

class zoxTaggedMemBlock;
struct memRun_s;

// The header in front of every block; the caller's memory starts right after it.
struct memBlock_s {
	uint32_t tag;              // HEAP_TAG while the block lives
	int32_t heapId;
	uint64_t sequence;         // the heap's allocation counter after this allocation
	uint64_t size;             // bytes requested
	zoxTaggedMemBlock* heap;
	void** cacheRef;           // a pointer elsewhere cleared with the block, or null
	memBlock_s* prev;
	memBlock_s* next;
	memRun_s* run;             // the shared allocation of a block made by CallocRun, or null
};

class zoxTaggedMemory {
public:
	static constexpr size_t header_size = 64;
	static constexpr uint32_t HEAP_TAG = 0x3151983;
	// The largest block: a heap counts its live bytes in 32 bits, so a bigger
	// one could never be counted (or uncounted) right. Readers of outside
	// data refuse sizes above it before they allocate.
	static constexpr size_t max_block_size = 0x7fffffff;

	static void* Malloc(size_t size, zoxTaggedMemBlock& heap, const char* file, int line);
	static void* Calloc(size_t size, zoxTaggedMemBlock& heap, const char* file, int line);
	// count zero-filled blocks of the given sizes at once, into blocks[]: one
	// allocation from the system and one turn of the lock for all of them
	// (a load makes every saved object this way). Nothing for count 0.
	static void CallocRun(const size_t* sizes, int32_t count, void** blocks, zoxTaggedMemBlock& heap,
		const char* file, int line);
	// The same with the blocks' memory left as the system gives it (their
	// headers complete): for a maker that zero-fills each block itself just
	// before it builds in it, so the run is swept once, not twice.
	static void MallocRun(const size_t* sizes, int32_t count, void** blocks, zoxTaggedMemBlock& heap,
		const char* file, int line);
	// Null memory allocates; size 0 frees and answers null. The block may move
	// to another heap.
	static void* Realloc(void* memory, size_t size, zoxTaggedMemBlock& heap, const char* file, int line);
	// memory must come from these heaps and must not be null.
	static void Free(void* memory, const char* file, int line);
	// Zero-filled one-frame memory from "auto"; null for size 0.
	static void* Alloca(size_t size, const char* file, int line);
	static void Purge(zoxTaggedMemBlock& heap, const char* file, int line);
	// Empties "auto".
	static void GarbageCollect(const char* file, int line);

	// address holds a pointer to a block; that pointer is cleared when the block
	// is freed, reallocated or purged (not while the application shuts down,
	// when its owner may be gone).
	template <typename T>
	static void SetCacheRef(T** address, const char* file, int line) {
		SetCacheRefAddress(reinterpret_cast<void**>(address), file, line);
	}
	static void SetCacheRefAddress(void** address, const char* file, int line);
	static void** GetCacheRef(void* memory, const char* file, int line);

	// Verifies every heap's tags and links.
	static void CheckBlocks(const char* file, int line);
	// Sum of the sizes of the heap's blocks.
	static uint64_t Usage(zoxTaggedMemBlock& heap);
	// The block's header after the tag test.
	static memBlock_s* GetBlock(void* memory, const char* file, int line);
	// Link and unlink a header, keeping the heap's byte counter; the caller
	// holds the mutex.
	static void AddBlock(memBlock_s* header, zoxTaggedMemBlock& heap);
	static void RemoveBlock(memBlock_s* header);
	static bool IsShuttingDown();

	// Heaps registered so far, first heap of the list.
	static int32_t HeapCount();
	static zoxTaggedMemBlock* FirstHeap();

	// The lock every operation holds; callers that walk a heap themselves take it.
	static void Lock();
	static void Unlock();

private:
	friend class zoxTaggedMemBlock;
	static void* GetMutex();
	// CallocRun and MallocRun (zeroed or not); name is the caller's, for the fatal error.
	static void MakeRun(const size_t* sizes, int32_t count, void** blocks, zoxTaggedMemBlock& heap, bool zeroed,
		const char* name, const char* file, int line);
};

// One named heap. Only static objects: heaps are never removed.
class zoxTaggedMemBlock {
public:
	explicit zoxTaggedMemBlock(const char* name);
	zoxTaggedMemBlock(const zoxTaggedMemBlock&) = delete;
	zoxTaggedMemBlock& operator=(const zoxTaggedMemBlock&) = delete;
	static void* operator new(size_t) = delete;

	// The heap with that id, walking on from this one; null when there is none.
	zoxTaggedMemBlock* operator[](int32_t id);

	const char* Name() const { return m_pName; }
	int32_t Id() const { return m_iId; }
	// Live bytes, as the statistics overlay reads them.
	int32_t MemoryCounter() const { return __atomic_load_n(&m_iMemoryCounter, __ATOMIC_RELAXED); }
	uint64_t AllocationCount() const;

private:
	friend class zoxTaggedMemory;

	const char* m_pName;
	memBlock_s* m_pFirstBlock;      // most recently allocated first
	int32_t m_iId;
	uint64_t m_qwAllocCount;
	volatile int32_t m_iMemoryCounter;
	zoxTaggedMemBlock* m_pPrev;     // the first heap's holds the last heap
	zoxTaggedMemBlock* m_pNext;
};

// Allocations from tagged heaps by default: "static" unless a heap is named.
class zoxTaggedMemObject {
public:
	static void* operator new(size_t size);
	static void* operator new(size_t size, zoxTaggedMemBlock& heap);
	static void operator delete(void* memory);
	// Only reached when a constructor throws after the heap form of new.
	static void operator delete(void* memory, zoxTaggedMemBlock& heap);
};

// The engine's heaps, in the order that gives their ids ("sound" is 0, owned
// by audio; "script" 5 by the script manager; "ui" 6 by the UI layer).
#define ZOX_TAGGED_HEAP(id) __attribute__((init_priority(1000 + (id))))
extern zoxTaggedMemBlock hb_static;
extern zoxTaggedMemBlock hb_auto;
extern zoxTaggedMemBlock hb_file;
extern zoxTaggedMemBlock hb_object;

// Callers name their own file and line.
#define zoxMalloc(size, heap) ::zoxTaggedMemory::Malloc((size), (heap), __FILE__, __LINE__)
#define zoxCalloc(size, heap) ::zoxTaggedMemory::Calloc((size), (heap), __FILE__, __LINE__)
#define zoxRealloc(memory, size, heap) ::zoxTaggedMemory::Realloc((memory), (size), (heap), __FILE__, __LINE__)
#define zoxFree(memory) ::zoxTaggedMemory::Free((memory), __FILE__, __LINE__)
#define zoxAlloca(size) ::zoxTaggedMemory::Alloca((size), __FILE__, __LINE__)
