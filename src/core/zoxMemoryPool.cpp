/*
 * Carves one malloc'd region into blocks that sit back to back, each a header followed by its
 * data. Malloc splits a block off the free list and pushes it on the used list; Free checks the
 * pointer, moves the block back and joins it to free neighbours. The free list stays in address
 * order, which is what lets Free find those neighbours by looking only at the entries before and
 * after. A region must be taken before Malloc can succeed, and it is held until the destructor.
 */
#include "core/zoxMemoryPool.h"

#include "framework/zoxAssert.h"
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// TakeRegion and Malloc step over headers by HEADER_SIZE while fields are reached through the
// struct, so the two sizes must agree or data would overlap its header.
static_assert(sizeof(zoxMemoryPool::poolBlock_s) == zoxMemoryPool::HEADER_SIZE, "the block header is 48 bytes");
static_assert(zoxMemoryPool::HEADER_SIZE % zoxMemoryPool::GRANULARITY == 0, "headers keep data aligned");

namespace {

zoxMemoryPool::poolBlock_s* HeaderAt(unsigned char* at) {
	return reinterpret_cast<zoxMemoryPool::poolBlock_s*>(at);
}

unsigned char* EndOf(const zoxMemoryPool::poolBlock_s* block) {
	return block->data + block->size;
}

}

zoxMemoryPool::zoxMemoryPool()
	: m_pFirstFree(nullptr), m_pLastFree(nullptr), m_pFirstUsed(nullptr), m_pRegionStart(nullptr),
	  m_pRegionEnd(nullptr), m_qwRegionSize(0) {}

zoxMemoryPool::zoxMemoryPool(size_t size) : zoxMemoryPool() {
	if (!TakeRegion(size)) {
		zoxAssert(0);
	}
}

zoxMemoryPool::~zoxMemoryPool() {
	// Every pointer still handed out dies with the region; a pool that never got one passes null,
	// which free ignores.
	std::free(m_pRegionStart);
}

bool zoxMemoryPool::InitAllocation(size_t size) {
	if (m_pRegionStart != nullptr) {
		return false;
	}
	return TakeRegion(size);
}

// Lays the whole region out as one free block. A size of exactly 48 succeeds but leaves 0 data
// bytes, so no request can ever fit.
bool zoxMemoryPool::TakeRegion(size_t size) {
	// A region that cannot hold one header would be written past its end.
	if (size < HEADER_SIZE) {
		return false;
	}
	// malloc's alignment is at least 16 on every target, which the data
	// alignment rests on.
	unsigned char* region = static_cast<unsigned char*>(std::malloc(size));
	if (region == nullptr) {
		return false;
	}
	m_pRegionStart = region;
	m_pRegionEnd = region + size;
	m_qwRegionSize = size;

	poolBlock_s* block = HeaderAt(region);
	block->tag = FREE_TAG;
	block->prev = nullptr;
	block->next = nullptr;
	block->data = region + HEADER_SIZE;
	block->size = size - HEADER_SIZE;
	block->reserved = 0;
	m_pFirstFree = block;
	m_pLastFree = block;
	m_pFirstUsed = nullptr;
	return true;
}

// Joins the neighbours around block and moves the list ends when it was one of them. Pass null as
// last for the used list, which keeps no tail.
void zoxMemoryPool::Unlink(poolBlock_s* block, poolBlock_s*& first, poolBlock_s** last) {
	if (block->prev) {
		block->prev->next = block->next;
	} else {
		first = block->next;
	}
	if (block->next) {
		block->next->prev = block->prev;
	} else if (last) {
		*last = block->prev;
	}
	block->prev = nullptr;
	block->next = nullptr;
}

void* zoxMemoryPool::Malloc(size_t size, const char* file, int line) {
	zoxAssert(size > 0);
	if (size == 0) {
		return nullptr;
	}
	// Keeps both the rounding and the later addition of HEADER_SIZE from wrapping to a small
	// number.
	if (size > SIZE_MAX - GRANULARITY - HEADER_SIZE) {
		zoxPlatform::Fatal("zoxMemoryPool::Malloc: failed on allocation of %u bytes (%s:%d)", static_cast<unsigned>(size), file,
			line);
	}
	const uint64_t rounded = (size + GRANULARITY - 1) & ~uint64_t(GRANULARITY - 1);

	// Example: Malloc(20) on a fresh 1024-byte region rounds to 32 and needs 80 of the 976 free
	// bytes. The remainder's header lands at offset 80 and keeps 976 - 32 - 48 = 896 bytes. A free
	// block of exactly 32 would be passed over.
	for (poolBlock_s* block = m_pFirstFree; block != nullptr; block = block->next) {
		if (block->size < rounded + HEADER_SIZE) {
			continue;
		}
		// The remainder takes the old block's place in the free list.
		poolBlock_s* rest = HeaderAt(block->data + rounded);
		rest->tag = FREE_TAG;
		rest->prev = block->prev;
		rest->next = block->next;
		rest->data = reinterpret_cast<unsigned char*>(rest) + HEADER_SIZE;
		rest->size = block->size - rounded - HEADER_SIZE;
		rest->reserved = 0;
		if (rest->prev) {
			rest->prev->next = rest;
		} else {
			m_pFirstFree = rest;
		}
		if (rest->next) {
			rest->next->prev = rest;
		} else {
			m_pLastFree = rest;
		}

		// Only now may the old header change: the remainder was built from its size and links.
		block->size = rounded;
		block->tag = BLOCK_TAG;
		block->prev = nullptr;
		block->next = m_pFirstUsed;
		if (m_pFirstUsed) {
			m_pFirstUsed->prev = block;
		}
		m_pFirstUsed = block;
		return block->data;
	}
	zoxPlatform::Fatal("zoxMemoryPool::Malloc: failed on allocation of %u bytes (%s:%d)", static_cast<unsigned>(rounded), file,
		line);
}

zoxMemoryPool::poolBlock_s* zoxMemoryPool::HandedOutHeader(void* addr, const char* file, int line) {
	unsigned char* memory = static_cast<unsigned char*>(addr);
	// Only look for a header where the pool could have written one.
	const bool inRegion = m_pRegionStart != nullptr && memory >= m_pRegionStart + HEADER_SIZE &&
		memory < m_pRegionEnd && (memory - m_pRegionStart) % GRANULARITY == 0;
	// The range test comes first, so the tag is never read from outside the region.
	if (!inRegion || HeaderAt(memory - HEADER_SIZE)->tag != BLOCK_TAG) {
		zoxPlatform::Fatal("zoxMemoryPool::Free: tried to free a pointer without a tag ID (%s:%d)", file, line);
	}
	poolBlock_s* block = HeaderAt(memory - HEADER_SIZE);
	// Data bytes can happen to equal the tag; a real header also points back at its own data.
	if (block->data != memory) {
		zoxPlatform::Fatal("zoxMemoryPool::Free: failed (%s:%d)", file, line);
	}
	return block;
}

void zoxMemoryPool::Free(void* addr, const char* file, int line) {
	zoxAssert(addr != NULL);
	if (addr == nullptr) {
		return;
	}
	poolBlock_s* block = HandedOutHeader(addr, file, line);
	Unlink(block, m_pFirstUsed, nullptr);
	block->tag = FREE_TAG;

	// Finds the first free block above this one; the walk grows with the number of free blocks.
	poolBlock_s* after = m_pFirstFree;
	while (after != nullptr && after->data <= block->data) {
		after = after->next;
	}
	poolBlock_s* before = after ? after->prev : m_pLastFree;
	block->prev = before;
	block->next = after;
	if (before) {
		before->next = block;
	} else {
		m_pFirstFree = block;
	}
	if (after) {
		after->prev = block;
	} else {
		m_pLastFree = block;
	}

	// Touching addresses mean no used block lies between. Sizes 32 and 896 join to 976, because
	// the swallowed header becomes data too.
	if (before != nullptr && EndOf(before) == reinterpret_cast<unsigned char*>(block)) {
		if (before->tag != FREE_TAG) {
			zoxPlatform::Fatal("zoxMemoryPool::Free: Found a pointer without a tag ID (%s:%d)", file, line);
		}
		before->size += block->size + HEADER_SIZE;
		Unlink(block, m_pFirstFree, &m_pLastFree);
		// A stale pointer to the swallowed block must not pass the tag test.
		block->tag = 0;
		// The merge with the following block must extend the joined block, so all three can become
		// one.
		block = before;
	}
	if (after != nullptr && EndOf(block) == reinterpret_cast<unsigned char*>(after)) {
		if (after->tag != FREE_TAG) {
			zoxPlatform::Fatal("zoxMemoryPool::Free: Found a pointer without a tag ID (%s:%d)", file, line);
		}
		block->size += after->size + HEADER_SIZE;
		Unlink(after, m_pFirstFree, &m_pLastFree);
		after->tag = 0;
	}
}

void zoxMemoryPool::FreeAllBlocks(const char* file, int line) {
	// Free unlinks the head each time, so the loop ends once the used list is empty.
	while (m_pFirstUsed != nullptr) {
		Free(m_pFirstUsed->data, file, line);
	}
}

// Counts rounded sizes without headers: a Malloc(20) adds 32.
uint64_t zoxMemoryPool::GetAvailableMemory() const {
	uint64_t total = 0;
	for (const poolBlock_s* block = m_pFirstUsed; block != nullptr; block = block->next) {
		total += block->size;
	}
	return total;
}

int32_t zoxMemoryPool::FreeBlockCount() const {
	int32_t count = 0;
	for (const poolBlock_s* block = m_pFirstFree; block != nullptr; block = block->next) {
		++count;
	}
	return count;
}

// A request for this many bytes does not fit, since one block must hold it plus another header.
uint64_t zoxMemoryPool::FreeBytes() const {
	uint64_t total = 0;
	for (const poolBlock_s* block = m_pFirstFree; block != nullptr; block = block->next) {
		total += block->size;
	}
	return total;
}
