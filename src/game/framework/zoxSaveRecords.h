#pragma once
/*
  The small forms a save's records share: a bool as a 4-byte 1 or 0 (any
  other value reads as false), and a list as a nested archive of one chunk
  per element, which replaces the current array only when it holds
  elements (an empty saved list leaves what the level's files made).
  Readers answer false where the archive ends early or an element does not
  read.

  Threads: game thread.
*/
#include "core/zoxArchive.h"
#include "framework/zoxStaticArray.h"

#include <cstdint>

namespace zoxSaveRecords {

inline void AddBool(zoxArchive& archive, bool value) {
	archive.AddValue(static_cast<int32_t>(value ? 1 : 0));
}

inline bool NextBool(zoxArchive& archive, bool& value) {
	int32_t saved = 0;
	if (!archive.NextValue(saved)) {
		return false;
	}
	value = saved == 1;
	return true;
}

template <typename T, uint32_t Alignment>
void AddList(zoxArchive& archive, zoxStaticArray<T, Alignment>& list) {
	zoxArchive nested;
	nested.Init();
	for (uint64_t i = 0; i < list.Length(); ++i) {
		nested <<= list[i];
	}
	archive.AddArchive(nested);
}

// prepare runs on each new element before it reads (zones take a colour).
template <typename T, uint32_t Alignment, typename Prepare>
bool NextList(zoxArchive& archive, zoxStaticArray<T, Alignment>& list, Prepare prepare) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	const int32_t count = nested.GetBlockCount();
	if (count <= 0) {
		return true;
	}
	list.Init(static_cast<uint64_t>(count));
	if (list.Length() != static_cast<uint64_t>(count)) {
		return false;
	}
	for (uint64_t i = 0; i < list.Length(); ++i) {
		prepare(list[i]);
		if (!(list[i] >>= nested)) {
			return false;
		}
	}
	return true;
}

template <typename T, uint32_t Alignment>
bool NextList(zoxArchive& archive, zoxStaticArray<T, Alignment>& list) {
	return NextList(archive, list, [](T&) {});
}

}
