#pragma once
/*
  zoxSavedObjectTable: the loader's table of saved object id -> the object
  read back under it, filled while a save is read and asked by the reference
  fix-up once every object exists.

  One flat open-addressed array of slots (linear probing, a power-of-two size
  kept at least twice the ids it holds), reserved once from the number of
  objects a save holds: no node per object, and any id, however large or
  scattered a long game or a damaged save made them, costs the same. A later
  object under an id already held replaces the earlier one.

  Threads: the loading thread only; nothing is locked.
*/
#include <cstddef>
#include <cstdint>
#include <vector>

class zoxGameObject;

class zoxSavedObjectTable {
public:
	// Room for count ids without growing (count above a million is taken as
	// a million: a save that holds more grows as it goes).
	void Reserve(uint32_t count);
	// In line, as Find: a load adds every object it reads and looks up every
	// reference.
	void Add(uint32_t id, zoxGameObject* object) {
		if (2 * (size_t(m_dwCount) + 1) > m_slots.size()) {
			Rebuild(SizeFor(size_t(m_dwCount) + 1));
		}
		slot_s* const slots = m_slots.data();
		const uint32_t mask = static_cast<uint32_t>(m_slots.size()) - 1;
		for (uint32_t at = SlotOf(id, mask);; at = (at + 1) & mask) {
			slot_s& slot = slots[at];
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
	// The slot holding the object of id, or null when none was added.
	zoxGameObject** Find(uint32_t id) {
		if (m_dwCount == 0) {
			return nullptr;
		}
		slot_s* const slots = m_slots.data();
		const uint32_t mask = static_cast<uint32_t>(m_slots.size()) - 1;
		for (uint32_t at = SlotOf(id, mask);; at = (at + 1) & mask) {
			slot_s& slot = slots[at];
			if (!slot.used) {
				return nullptr;
			}
			if (slot.id == id) {
				return &slot.object;
			}
		}
	}
	// Forgets every id and gives back the array.
	void Empty();

private:
	struct slot_s {
		zoxGameObject* object;
		uint32_t id;
		uint32_t used;
	};
	// Fibonacci hashing: neighbouring ids, the usual case, land far apart.
	static uint32_t SlotOf(uint32_t id, uint32_t mask) {
		return static_cast<uint32_t>((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
	}
	// The power of two, at least 64, that holds count ids at most half full.
	static size_t SizeFor(size_t count);
	void Rebuild(size_t size);

	std::vector<slot_s> m_slots;
	uint32_t m_dwCount = 0;
};
