#include "core/zoxTaggedMemory.h"

#include "framework/zoxAssert.h"
#include "framework/zoxAtomic.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformThread.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>

static_assert(sizeof(memBlock_s) == zoxTaggedMemory::header_size, "the block header is 64 bytes");

// The head of an allocation shared by a run of blocks: how many still live.
// Its size keeps the first block's header where malloc's alignment puts it.
struct memRun_s {
	int64_t live;
	int64_t unused;
};
static_assert(sizeof(memRun_s) == 16, "a run's head keeps its blocks 16-aligned");

namespace {

// Constant-initialised: heaps register before any dynamic initialiser runs.
zoxTaggedMemBlock* blockList = nullptr;
int32_t numHeapBlocks = 0;
// One-entry cache of operator[].
int32_t currentHeapBlockID = -1;
zoxTaggedMemBlock* currentHeapBlock = nullptr;

// Spin flag that guards the creation of the mutex on first use.
volatile int32_t g_iGuardLock = 0;
zoxPlatformThread::mutexHandle_t s_pMutex = nullptr;

class heapGuard_t {
public:
	heapGuard_t() { zoxTaggedMemory::Lock(); }
	~heapGuard_t() { zoxTaggedMemory::Unlock(); }
	heapGuard_t(const heapGuard_t&) = delete;
	heapGuard_t& operator=(const heapGuard_t&) = delete;
};

memBlock_s* HeaderOf(void* memory) {
	return reinterpret_cast<memBlock_s*>(static_cast<unsigned char*>(memory) - zoxTaggedMemory::header_size);
}

void* MemoryOf(memBlock_s* header) {
	return reinterpret_cast<unsigned char*>(header) + zoxTaggedMemory::header_size;
}

// The owner's pointer may be of any pointer type; copying bytes is the
// defined way to null it through a void**.
void ClearPointer(void** address) {
	void* const none = nullptr;
	std::memcpy(address, &none, sizeof(none));
}

void* ReadPointer(void** address) {
	void* value = nullptr;
	std::memcpy(&value, address, sizeof(value));
	return value;
}

// A size the heap's counter cannot hold is as impossible to satisfy as one the
// system refuses.
bool TotalSize(size_t size, size_t& total) {
	if (size > zoxTaggedMemory::max_block_size) {
		return false;
	}
	total = size + zoxTaggedMemory::header_size;
	return true;
}

void FillHeader(memBlock_s* header, size_t size, zoxTaggedMemBlock& heap, uint64_t sequence) {
	header->tag = zoxTaggedMemory::HEAP_TAG;
	header->heapId = heap.Id();
	header->sequence = sequence;
	header->size = size;
	header->heap = &heap;
	header->cacheRef = nullptr;
	header->prev = nullptr;
	header->next = nullptr;
	header->run = nullptr;
}

// Gives a block's memory back: its own allocation, or its share of a run's,
// the run going back with its last block. The caller holds the mutex.
void ReleaseStorage(memBlock_s* header) {
	memRun_s* run = header->run;
	if (run == nullptr) {
		std::free(header);
		return;
	}
	header->run = nullptr;
	if (--run->live == 0) {
		std::free(run);
	}
}

// A block's room in a run: its header and memory, keeping the next header 16-aligned.
size_t RunStep(size_t size) {
	return zoxTaggedMemory::header_size + ((size + 15) & ~size_t(15));
}

}

// ---------------------------------------------------------------------------
// Heaps

ZOX_TAGGED_HEAP(1) zoxTaggedMemBlock hb_static("static");
ZOX_TAGGED_HEAP(2) zoxTaggedMemBlock hb_auto("auto");
ZOX_TAGGED_HEAP(3) zoxTaggedMemBlock hb_file("file");
ZOX_TAGGED_HEAP(4) zoxTaggedMemBlock hb_object("object");

zoxTaggedMemBlock::zoxTaggedMemBlock(const char* name)
	: m_pName(name), m_pFirstBlock(nullptr), m_iId(numHeapBlocks), m_qwAllocCount(0), m_iMemoryCounter(0),
	  m_pPrev(nullptr), m_pNext(nullptr) {
	// Static constructors run on one thread, so registration needs no lock.
	++numHeapBlocks;
	if (!blockList) {
		blockList = this;
		m_pPrev = this;
		return;
	}
	zoxTaggedMemBlock* last = blockList->m_pPrev;
	last->m_pNext = this;
	m_pPrev = last;
	blockList->m_pPrev = this;
}

zoxTaggedMemBlock* zoxTaggedMemBlock::operator[](int32_t id) {
	heapGuard_t guard;
	if (currentHeapBlock && currentHeapBlockID == id) {
		return currentHeapBlock;
	}
	for (zoxTaggedMemBlock* heap = this; heap; heap = heap->m_pNext) {
		if (heap->m_iId == id) {
			currentHeapBlockID = id;
			currentHeapBlock = heap;
			return heap;
		}
	}
	return nullptr;
}

uint64_t zoxTaggedMemBlock::AllocationCount() const {
	heapGuard_t guard;
	return m_qwAllocCount;
}

// ---------------------------------------------------------------------------
// Locking

void* zoxTaggedMemory::GetMutex() {
	zoxPlatformThread::mutexHandle_t mutex = __atomic_load_n(&s_pMutex, __ATOMIC_ACQUIRE);
	if (mutex) {
		return mutex;
	}
	while (zoxAtomic::CompareExchange(&g_iGuardLock, 1, 0) != 0) {
		sched_yield();
	}
	mutex = __atomic_load_n(&s_pMutex, __ATOMIC_ACQUIRE);
	if (!mutex) {
		mutex = zoxPlatform::cThread->AllocMutex();
		zoxAssert(mutex != nullptr);
		__atomic_store_n(&s_pMutex, mutex, __ATOMIC_RELEASE);
	}
	zoxAtomic::CompareExchange(&g_iGuardLock, 0, 1);
	return mutex;
}

void zoxTaggedMemory::Lock() {
	zoxPlatform::cThread->LockMutex(static_cast<zoxPlatformThread::mutexHandle_t>(GetMutex()), false);
}

void zoxTaggedMemory::Unlock() {
	zoxPlatform::cThread->UnlockMutex(static_cast<zoxPlatformThread::mutexHandle_t>(GetMutex()));
}

int32_t zoxTaggedMemory::HeapCount() {
	return numHeapBlocks;
}

zoxTaggedMemBlock* zoxTaggedMemory::FirstHeap() {
	return blockList;
}

bool zoxTaggedMemory::IsShuttingDown() {
	return zoxPlatform::cApp && zoxPlatform::cApp->m_bShuttingDown.load();
}

// ---------------------------------------------------------------------------
// Lists

void zoxTaggedMemory::AddBlock(memBlock_s* header, zoxTaggedMemBlock& heap) {
	header->heap = &heap;
	header->prev = nullptr;
	header->next = heap.m_pFirstBlock;
	if (heap.m_pFirstBlock) {
		heap.m_pFirstBlock->prev = header;
	}
	heap.m_pFirstBlock = header;
	zoxAtomic::Add(&heap.m_iMemoryCounter, static_cast<int32_t>(header->size));
}

void zoxTaggedMemory::RemoveBlock(memBlock_s* header) {
	zoxTaggedMemBlock* heap = header->heap;
	zoxAssert(heap != nullptr);
	if (!heap) {
		return;
	}
	// Sizes never pass max_block_size, so the negation stays in range.
	zoxAtomic::Add(&heap->m_iMemoryCounter, -static_cast<int32_t>(header->size));
	if (header->prev) {
		header->prev->next = header->next;
	} else {
		heap->m_pFirstBlock = header->next;
	}
	if (header->next) {
		header->next->prev = header->prev;
	}
	header->heap = nullptr;
	header->prev = nullptr;
	header->next = nullptr;
}

memBlock_s* zoxTaggedMemory::GetBlock(void* memory, const char* file, int line) {
	heapGuard_t guard;
	// A null pointer has no header to test, and no tag either.
	memBlock_s* header = memory ? HeaderOf(memory) : nullptr;
	if (!header || header->tag != HEAP_TAG) {
		zoxPlatform::Fatal("zoxTaggedMemory::GetBlock: found a pointer without heap tag (%s:%d)", file, line);
	}
	return header;
}

// ---------------------------------------------------------------------------
// Allocation

void* zoxTaggedMemory::Malloc(size_t size, zoxTaggedMemBlock& heap, const char* file, int line) {
	heapGuard_t guard;
	zoxAssert(size > 0);
	size_t total = 0;
	memBlock_s* header = TotalSize(size, total) ? static_cast<memBlock_s*>(std::malloc(total)) : nullptr;
	if (!header) {
		zoxPlatform::Fatal("zoxTaggedMemory::Malloc: failed on allocation of %llu bytes (%s:%d)",
			static_cast<unsigned long long>(size), file, line);
	}
	FillHeader(header, size, heap, ++heap.m_qwAllocCount);
	AddBlock(header, heap);
	return MemoryOf(header);
}

void* zoxTaggedMemory::Calloc(size_t size, zoxTaggedMemBlock& heap, const char* file, int line) {
	void* memory = Malloc(size, heap, file, line);
	std::memset(memory, 0, size);
	return memory;
}

namespace {

// The blocks of a run, linked as AddBlock would link them one by one (the
// newest first), with one change of the heap's counter for all. Every field
// of every header is written: the run's memory may come unzeroed.
void LinkRun(memRun_s* run, const size_t* sizes, int32_t count, void** blocks, zoxTaggedMemBlock& heap,
	uint64_t& allocCount, memBlock_s*& firstBlock, volatile int32_t& memoryCounter) {
	run->live = count;
	run->unused = 0;
	unsigned char* at = reinterpret_cast<unsigned char*>(run + 1);
	memBlock_s* first = firstBlock;
	// Wraps as the counter's one-by-one changes would.
	uint32_t bytes = 0;
	for (int32_t i = 0; i < count; ++i) {
		auto* header = reinterpret_cast<memBlock_s*>(at);
		header->tag = zoxTaggedMemory::HEAP_TAG;
		header->heapId = heap.Id();
		header->sequence = ++allocCount;
		header->size = sizes[i];
		header->heap = &heap;
		header->cacheRef = nullptr;
		header->prev = nullptr;
		header->next = first;
		header->run = run;
		if (first) {
			first->prev = header;
		}
		first = header;
		bytes += static_cast<uint32_t>(sizes[i]);
		blocks[i] = MemoryOf(header);
		at += RunStep(sizes[i]);
	}
	firstBlock = first;
	zoxAtomic::Add(&memoryCounter, static_cast<int32_t>(bytes));
}

}

void zoxTaggedMemory::MakeRun(const size_t* sizes, int32_t count, void** blocks, zoxTaggedMemBlock& heap,
	bool zeroed, const char* name, const char* file, int line) {
	if (count <= 0) {
		return;
	}
	size_t total = sizeof(memRun_s);
	size_t largest = 0;
	for (int32_t i = 0; i < count; ++i) {
		zoxAssert(sizes[i] > 0);
		largest = sizes[i] > largest ? sizes[i] : largest;
		// A size past the largest block may wrap the sum: it is not used then.
		total += RunStep(sizes[i]);
	}
	void* memory = nullptr;
	if (largest <= max_block_size) {
		// Zeroed, one sweep clears every block, headers included.
		memory = zeroed ? std::calloc(1, total) : std::malloc(total);
	}
	if (!memory) {
		zoxPlatform::Fatal("zoxTaggedMemory::%s: failed on allocation of %llu bytes (%s:%d)", name,
			static_cast<unsigned long long>(total), file, line);
	}
	heapGuard_t guard;
	LinkRun(static_cast<memRun_s*>(memory), sizes, count, blocks, heap, heap.m_qwAllocCount, heap.m_pFirstBlock,
		heap.m_iMemoryCounter);
}

void zoxTaggedMemory::CallocRun(
	const size_t* sizes, int32_t count, void** blocks, zoxTaggedMemBlock& heap, const char* file, int line) {
	MakeRun(sizes, count, blocks, heap, true, "CallocRun", file, line);
}

void zoxTaggedMemory::MallocRun(
	const size_t* sizes, int32_t count, void** blocks, zoxTaggedMemBlock& heap, const char* file, int line) {
	MakeRun(sizes, count, blocks, heap, false, "MallocRun", file, line);
}

void* zoxTaggedMemory::Realloc(void* memory, size_t size, zoxTaggedMemBlock& heap, const char* file, int line) {
	if (!memory) {
		return Malloc(size, heap, file, line);
	}
	if (size == 0) {
		Free(memory, file, line);
		return nullptr;
	}
	heapGuard_t guard;
	memBlock_s* header = GetBlock(memory, file, line);
	RemoveBlock(header);
	// The block moves, so whoever cached it must look again, shutting down or not.
	if (header->cacheRef) {
		ClearPointer(header->cacheRef);
		header->cacheRef = nullptr;
	}
	size_t total = 0;
	memBlock_s* moved = nullptr;
	const bool fits = TotalSize(size, total);
	if (fits && header->run == nullptr) {
		moved = static_cast<memBlock_s*>(std::realloc(header, total));
	} else if (fits && (moved = static_cast<memBlock_s*>(std::malloc(total))) != nullptr) {
		// A block of a run moves out to an allocation of its own.
		std::memcpy(MemoryOf(moved), memory, header->size < size ? header->size : size);
		header->tag = 0;
		ReleaseStorage(header);
	}
	if (!moved) {
		zoxPlatform::Fatal("zoxTaggedMemory::Realloc: failed on allocation of %llu bytes (%s:%d)",
			static_cast<unsigned long long>(size), file, line);
	}
	FillHeader(moved, size, heap, ++heap.m_qwAllocCount);
	AddBlock(moved, heap);
	return MemoryOf(moved);
}

void zoxTaggedMemory::Free(void* memory, const char* file, int line) {
	zoxAssert(memory != nullptr);
	if (!memory) {
		return;
	}
	heapGuard_t guard;
	memBlock_s* header = GetBlock(memory, file, line);
	if (header->cacheRef && !IsShuttingDown()) {
		ClearPointer(header->cacheRef);
	}
	RemoveBlock(header);
	// A second Free of the same pointer then fails the tag test while the
	// memory has not been handed out again.
	header->tag = 0;
	ReleaseStorage(header);
}

void* zoxTaggedMemory::Alloca(size_t size, const char* file, int line) {
	if (size == 0) {
		return nullptr;
	}
	return Calloc(size, hb_auto, file, line);
}

void zoxTaggedMemory::Purge(zoxTaggedMemBlock& heap, const char* file, int line) {
	heapGuard_t guard;
	// Every tag is tested and every cache reference cleared before the first
	// block goes: a cached pointer may live inside another block of the same
	// heap, which must still be there when it is cleared.
	const bool shuttingDown = IsShuttingDown();
	for (memBlock_s* block = heap.m_pFirstBlock; block; block = block->next) {
		if (block->tag != HEAP_TAG) {
			zoxPlatform::Fatal("zoxTaggedMemory::Purge: Purging without heap tag (%s:%d)", file, line);
		}
		if (block->cacheRef && !shuttingDown) {
			ClearPointer(block->cacheRef);
		}
	}
	memBlock_s* block = heap.m_pFirstBlock;
	while (block) {
		memBlock_s* next = block->next;
		block->tag = 0;
		block->heap = nullptr;
		ReleaseStorage(block);
		block = next;
	}
	heap.m_pFirstBlock = nullptr;
	__atomic_store_n(&heap.m_iMemoryCounter, 0, __ATOMIC_SEQ_CST);
}

void zoxTaggedMemory::GarbageCollect(const char* file, int line) {
	heapGuard_t guard;
	Purge(hb_auto, file, line);
}

// ---------------------------------------------------------------------------
// Cache references, checks and usage

void zoxTaggedMemory::SetCacheRefAddress(void** address, const char* file, int line) {
	heapGuard_t guard;
	memBlock_s* header = GetBlock(address ? ReadPointer(address) : nullptr, file, line);
	header->cacheRef = address;
}

void** zoxTaggedMemory::GetCacheRef(void* memory, const char* file, int line) {
	heapGuard_t guard;
	return GetBlock(memory, file, line)->cacheRef;
}

void zoxTaggedMemory::CheckBlocks(const char* file, int line) {
	heapGuard_t guard;
	for (zoxTaggedMemBlock* heap = blockList; heap; heap = heap->m_pNext) {
		memBlock_s* previous = nullptr;
		for (memBlock_s* block = heap->m_pFirstBlock; block; block = block->next) {
			if (block->tag != HEAP_TAG) {
				zoxPlatform::Fatal("zoxTaggedMemory::CheckBlocks: found block without heap tag (%s:%d)", file, line);
			}
			if (block->prev != previous) {
				zoxPlatform::Fatal("zoxTaggedMemory::CheckBlocks: bad link list found (%s:%d)", file, line);
			}
			previous = block;
		}
	}
}

uint64_t zoxTaggedMemory::Usage(zoxTaggedMemBlock& heap) {
	heapGuard_t guard;
	uint64_t total = 0;
	for (memBlock_s* block = heap.m_pFirstBlock; block; block = block->next) {
		total += block->size;
	}
	return total;
}

// ---------------------------------------------------------------------------
// Objects

void* zoxTaggedMemObject::operator new(size_t size) {
	return zoxTaggedMemory::Calloc(size, hb_static, __FILE__, __LINE__);
}

void* zoxTaggedMemObject::operator new(size_t size, zoxTaggedMemBlock& heap) {
	return zoxTaggedMemory::Calloc(size, heap, __FILE__, __LINE__);
}

void zoxTaggedMemObject::operator delete(void* memory) {
	if (memory) {
		zoxTaggedMemory::Free(memory, __FILE__, __LINE__);
	}
}

void zoxTaggedMemObject::operator delete(void* memory, zoxTaggedMemBlock&) {
	if (memory) {
		zoxTaggedMemory::Free(memory, __FILE__, __LINE__);
	}
}
