// The preprocessor's heap: the copy of libmcpp the engine links calls these
// instead of malloc, realloc and free (cmake/MakeMcppCopy.cmake).
#include "core/zoxMCPPMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Every block is on the list of live blocks from its allocation to its
// free; the header keeps the block after it aligned as malloc's own.
struct alignas(alignof(std::max_align_t)) blockHeader_s {
	blockHeader_s* previous;
	blockHeader_s* next;
	size_t capacity;
};

constexpr size_t largeBlock = 16 * 1024;
// Enough for one run's large blocks at once: a run of the fuzzer's inputs
// holds up to 35 (a 64 KiB buffer per open file and per macro expanded from one,
// the work buffers and the three texts).
constexpr int keptBlocks = 64;
// Larger texts (a report running to megabytes) are rare: not kept.
constexpr size_t largestKept = 512 * 1024;

std::mutex s_lock;
blockHeader_s s_live = {&s_live, &s_live, 0};
size_t s_liveCount = 0;
blockHeader_s* s_kept[keptBlocks] = {};
int s_keptCount = 0;

void* Body(blockHeader_s* header) {
	return header + 1;
}

blockHeader_s* HeaderOf(void* body) {
	return static_cast<blockHeader_s*>(body) - 1;
}

void Link(blockHeader_s* header) {
	header->previous = &s_live;
	header->next = s_live.next;
	s_live.next->previous = header;
	s_live.next = header;
	++s_liveCount;
}

void Unlink(blockHeader_s* header) {
	header->previous->next = header->next;
	header->next->previous = header->previous;
	--s_liveCount;
}

// A kept block that holds size bytes without wasting more than half of it.
blockHeader_s* TakeKept(size_t size) {
	for (int i = 0; i < s_keptCount; ++i) {
		blockHeader_s* header = s_kept[i];
		if (header->capacity >= size && header->capacity / 2 <= size) {
			s_kept[i] = s_kept[--s_keptCount];
			return header;
		}
	}
	return nullptr;
}

// Gives an unlinked block back: kept when large and there is room.
void Release(blockHeader_s* header) {
	if (header->capacity >= largeBlock && header->capacity <= largestKept && s_keptCount < keptBlocks) {
		s_kept[s_keptCount++] = header;
		return;
	}
	std::free(header);
}

void* Allocate(size_t size) {
	blockHeader_s* header = size >= largeBlock ? TakeKept(size) : nullptr;
	if (!header) {
		if (size > SIZE_MAX - sizeof(blockHeader_s)) {
			return nullptr;
		}
		header = static_cast<blockHeader_s*>(std::malloc(sizeof(blockHeader_s) + size));
		if (!header) {
			return nullptr;
		}
		header->capacity = size;
	}
	Link(header);
	return Body(header);
}

void Free(void* body) {
	if (body) {
		blockHeader_s* header = HeaderOf(body);
		Unlink(header);
		Release(header);
	}
}

}

extern "C" void* zox_mcpp_malloc(size_t size) {
	std::lock_guard<std::mutex> lock(s_lock);
	return Allocate(size);
}

extern "C" void zox_mcpp_free(void* body) {
	std::lock_guard<std::mutex> lock(s_lock);
	Free(body);
}

extern "C" void* zox_mcpp_realloc(void* body, size_t size) {
	std::lock_guard<std::mutex> lock(s_lock);
	if (!body) {
		return Allocate(size);
	}
	const size_t capacity = HeaderOf(body)->capacity;
	// A large work buffer cut down to the few bytes it kept (a quoted word)
	// moves into a block of its own size, so that it does not hold 64 KiB
	// for as long as the word lives.
	const bool shrinks = capacity >= largeBlock && size < capacity / 2;
	if (size <= capacity && !shrinks) {
		return body;
	}
	// The library grows some blocks a little at a time: each step half as
	// much again keeps the copying linear.
	const size_t step = capacity + capacity / 2;
	void* moved = Allocate(shrinks || size > step ? size : step);
	if (!moved) {
		return shrinks ? body : nullptr;
	}
	std::memcpy(moved, body, size < capacity ? size : capacity);
	Free(body);
	return moved;
}

size_t zoxMCPPMemory::FreeLeftovers() {
	std::lock_guard<std::mutex> lock(s_lock);
	const size_t count = s_liveCount;
	while (s_live.next != &s_live) {
		blockHeader_s* header = s_live.next;
		Unlink(header);
		Release(header);
	}
	return count;
}

size_t zoxMCPPMemory::LiveBlocks() {
	std::lock_guard<std::mutex> lock(s_lock);
	return s_liveCount;
}
