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
	void Add(uint32_t id, zoxGameObject* object);
	// The slot holding the object of id, or null when none was added.
	zoxGameObject** Find(uint32_t id);
	// Forgets every id and gives back the array.
	void Empty();

private:
	struct slot_s {
		zoxGameObject* object;
		uint32_t id;
		uint32_t used;
	};
	uint32_t SlotOf(uint32_t id) const;
	void Rebuild(size_t size);

	std::vector<slot_s> m_slots;
	uint32_t m_dwCount = 0;
};
