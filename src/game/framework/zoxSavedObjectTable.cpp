/*
 * Sizes, rebuilds and empties the slot array; the masked probing of Add and Find relies on the
 * power-of-two sizes chosen here.
 */
#include "game/framework/zoxSavedObjectTable.h"

#include <algorithm>

namespace {

constexpr uint32_t FIRST_SIZE = 64;
constexpr uint32_t RESERVE_LIMIT = 1u << 20;

}

size_t zoxSavedObjectTable::SizeFor(size_t count) {
	size_t size = FIRST_SIZE;
	// For 33 ids, 64 is below 66, so the size becomes 128.
	while (size < 2 * count) {
		size *= 2;
	}
	return size;
}

void zoxSavedObjectTable::Rebuild(size_t size) {
	std::vector<slot_s> old(size, slot_s{nullptr, 0, 0});
	old.swap(m_slots);
	// Add counts each id again, so the count restarts at zero.
	m_dwCount = 0;
	for (const slot_s& slot : old) {
		if (slot.used) {
			Add(slot.id, slot.object);
		}
	}
}

void zoxSavedObjectTable::Reserve(uint32_t count) {
	const size_t size = SizeFor(std::min(count, RESERVE_LIMIT));
	if (size > m_slots.size()) {
		Rebuild(size);
	}
}

void zoxSavedObjectTable::Empty() {
	std::vector<slot_s>().swap(m_slots);
	m_dwCount = 0;
}
