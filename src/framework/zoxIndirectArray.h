#pragma once
/*
  zoxIndirectArray: an array of owned objects held by pointer. Each element is
  its own heap block, so its address stays fixed while the array grows or
  loses other elements. The array constructs an object from each added value,
  and destroys and frees it on removal and in the destructor.

  Not synchronised: one thread at a time.
*/
#include "framework/zoxArray.h"
#include "framework/zoxAssert.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

template <typename T>
class zoxIndirectArray {
public:
	zoxIndirectArray() = default;
	~zoxIndirectArray() {
		DestroyObjects(0, m_array.Length());
		m_array.Empty();
	}

	zoxIndirectArray(const zoxIndirectArray&) = delete;
	zoxIndirectArray& operator=(const zoxIndirectArray&) = delete;

	// Stores a new object built from value; returns it.
	T* Add(const T& value) {
		void* block = std::malloc(sizeof(T));
		if (block == nullptr) {
			return nullptr;
		}
		T* object = new (block) T(value);
		m_array.Add(object);
		return object;
	}

	T* Add(T&& value) {
		void* block = std::malloc(sizeof(T));
		if (block == nullptr) {
			return nullptr;
		}
		T* object = new (block) T(std::move(value));
		m_array.Add(object);
		return object;
	}

	// Destroys and frees nCount objects from nIndex on, keeping the order of the rest.
	void Remove(uint32_t nIndex, uint32_t nCount = 1) {
		zoxAssert(nIndex <= m_array.Length()-1);
		zoxAssert(nIndex + nCount <= m_array.Length());
		// After "Continue" only existing objects are touched.
		if (nIndex >= m_array.Length()) {
			return;
		}
		if (nCount > m_array.Length() - nIndex) {
			nCount = m_array.Length() - nIndex;
		}
		DestroyObjects(nIndex, nCount);
		m_array.RemoveAt(nIndex, nCount);
	}

	uint32_t Length() const { return m_array.Length(); }

	T& operator[](uint32_t index) { return *m_array[index]; }
	const T& operator[](uint32_t index) const { return *m_array[index]; }

	// The object pointer itself, for callers that keep it.
	T* Get(uint32_t index) { return m_array[index]; }

private:
	void DestroyObjects(uint32_t first, uint32_t count) {
		for (uint32_t i = first; i < first + count; ++i) {
			T* object = m_array[i];
			object->~T();
			std::free(object);
		}
	}

	zoxArray<T*> m_array;
};
