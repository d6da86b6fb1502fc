#pragma once
/*
  Arrays of saved references, for any game-object type with its own reference
  operators: one chunk holding one id chunk per element. Reading goes through
  the element type's operator, which queues the fix-up on that type's list.
*/
#include "core/zoxArchive.h"
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"

#include <cstdint>

template <class T>
zoxArchive& zoxAddSavedReferences(zoxArchive& archive, const zoxArray<zoxRefCountPtr<T>>& references) {
	zoxArchive nested;
	nested.Init();
	for (const zoxRefCountPtr<T>& reference : references) {
		nested <<= reference;
	}
	unsigned char* data = nullptr;
	int size = 0;
	nested.ToRawData(&data, &size);
	archive.AddChunk(data, size);
	return archive;
}

template <class T>
bool zoxReadSavedReferences(zoxArray<zoxRefCountPtr<T>>& references, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	references.Empty();
	const int32_t count = nested.GetBlockCount();
	for (int32_t i = 0; i < count; ++i) {
		references.Add(zoxRefCountPtr<T>());
	}
	bool complete = true;
	for (int32_t i = 0; i < count; ++i) {
		complete = (references[static_cast<uint32_t>(i)] >>= nested) && complete;
	}
	return complete;
}
