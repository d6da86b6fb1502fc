/*
 * Maps saved ids to object pointers in one flat array. Add and Find start at the slot SlotOf gives
 * and step forward, wrapping at the end, until they meet the id or an unused slot. Ids are not
 * removed singly, which is why an unused slot can end a search.
 */
#include "game/zoxSavedObjectTable.h"

#include <algorithm>

namespace {

constexpr uint32_t FIRST_SIZE = 64;
constexpr uint32_t RESERVE_LIMIT = 1u << 20;

size_t SizeFor(size_t count) {
	size_t size = FIRST_SIZE;
	while (size < 2 * count) {
		size *= 2;
	}
	return size;
}

}

// Fibonacci hashing: neighbouring ids, the usual case, land far apart.
uint32_t zoxSavedObjectTable::SlotOf(uint32_t id) const {
	// Needs slots: with an empty array the mask would wrap to all ones.
	const uint32_t mask = static_cast<uint32_t>(m_slots.size()) - 1;
	return static_cast<uint32_t>((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void zoxSavedObjectTable::Rebuild(size_t size) {
	std::vector<slot_s> old(size, slot_s{nullptr, 0, 0});
	old.swap(m_slots);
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

void zoxSavedObjectTable::Add(uint32_t id, zoxGameObject* object) {
	// At 64 slots the 33rd id makes 66 > 64, so the array is rebuilt at 128 first.
	if (2 * (size_t(m_dwCount) + 1) > m_slots.size()) {
		Rebuild(SizeFor(size_t(m_dwCount) + 1));
	}
	const uint32_t mask = static_cast<uint32_t>(m_slots.size()) - 1;
	for (uint32_t at = SlotOf(id);; at = (at + 1) & mask) {
		slot_s& slot = m_slots[at];
		if (!slot.used) {
			slot = slot_s{object, id, 1};
			m_dwCount += 1;
			return;
		}
		if (slot.id == id) {
			slot.object = object;
			return;
		}
	}
}

zoxGameObject** zoxSavedObjectTable::Find(uint32_t id) {
	if (m_dwCount == 0) {
		return nullptr;
	}
	const uint32_t mask = static_cast<uint32_t>(m_slots.size()) - 1;
	for (uint32_t at = SlotOf(id);; at = (at + 1) & mask) {
		slot_s& slot = m_slots[at];
		if (!slot.used) {
			return nullptr;
		}
		if (slot.id == id) {
			// Points into the array, so it holds only until a rebuild or Empty.
			return &slot.object;
		}
	}
}

void zoxSavedObjectTable::Empty() {
	std::vector<slot_s>().swap(m_slots);
	m_dwCount = 0;
}
