#pragma once
/*
  zoxArray: the growable array behind almost every list of the engine.

  Storage comes from zoxHeapAllocator (malloc, realloc, free), so elements are
  relocated BITWISE whenever the array grows or shrinks. An element type must
  not hold pointers into itself; strings, shared pointers and plain records
  qualify.

  Growth rule: the capacity (m_dwSize) is 0 or a multiple of the granularity
  (64 unless the constructor is given another step). An append first grows by
  one granularity step when length + 1 reaches the capacity, so after every
  append the length is below the capacity: a fresh array allocates 64 slots on
  its first append and 128 on its 64th.

  Slots between the length and the capacity are neither constructed nor zeroed.
  operator[] checks the index against the CAPACITY, not the length.

  Removal keeps the order of the remaining elements and releases storage only
  down to the granularity step that still holds them; an array emptied by
  removals keeps its storage until Empty().

  Not synchronised: one thread at a time.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxAssert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// The only allocator the engine's arrays use: the C heap, so that growth can
// extend a block in place instead of copying element by element.
class zoxHeapAllocator {
public:
	static void* Allocate(size_t bytes) { return std::malloc(bytes); }
	static void* Reallocate(void* block, size_t bytes) { return std::realloc(block, bytes); }
	static void Free(void* block) { std::free(block); }
};

template <typename T>
class zoxCircularBuffer;

template <typename T, typename Allocator>
class zoxArray {
	// The ring constructs every slot itself, in storage sized exactly once.
	template <typename>
	friend class zoxCircularBuffer;

public:
	explicit zoxArray(uint32_t granularity = 64)
		: m_pData(nullptr), m_dwSize(0), m_dwLength(0), m_dwGranularity(granularity) {}

	zoxArray(const zoxArray& other)
		: m_pData(nullptr), m_dwSize(0), m_dwLength(0), m_dwGranularity(other.m_dwGranularity) {
		CopyFrom(other);
	}

	zoxArray(zoxArray&& other) noexcept
		: m_pData(other.m_pData), m_dwSize(other.m_dwSize), m_dwLength(other.m_dwLength),
		  m_dwGranularity(other.m_dwGranularity) {
		other.m_pData = nullptr;
		other.m_dwSize = 0;
		other.m_dwLength = 0;
	}

	~zoxArray() { Empty(); }

	// Reallocates to the other's count and copies its elements; plain records
	// are copied bitwise. The granularity stays this array's own.
	zoxArray& operator=(const zoxArray& other) {
		if (this != &other) {
			CopyFrom(other);
		}
		return *this;
	}

	zoxArray& operator=(zoxArray&& other) noexcept {
		if (this != &other) {
			Empty();
			m_pData = other.m_pData;
			m_dwSize = other.m_dwSize;
			m_dwLength = other.m_dwLength;
			m_dwGranularity = other.m_dwGranularity;
			other.m_pData = nullptr;
			other.m_dwSize = 0;
			other.m_dwLength = 0;
		}
		return *this;
	}

	uint32_t Length() const { return m_dwLength; }
	uint32_t Size() const { return m_dwSize; }
	uint32_t Granularity() const { return m_dwGranularity; }
	bool IsEmpty() const { return m_dwLength == 0; }

	T* Data() {
		zoxAssert(m_dwSize > 0);
		return m_pData;
	}
	const T* Data() const {
		zoxAssert(m_dwSize > 0);
		return m_pData;
	}

	T& Last() {
		zoxAssert(m_dwLength > 0);
		return m_pData[m_dwLength - 1];
	}
	const T& Last() const {
		zoxAssert(m_dwLength != 0);
		return m_pData[m_dwLength - 1];
	}

	// Checked against the capacity: an index between the length and the
	// capacity passes and names an unconstructed slot.
	T& operator[](uint32_t index) {
		zoxAssert(index < m_dwSize);
		return m_pData[index];
	}
	const T& operator[](uint32_t index) const {
		zoxAssert(index < m_dwSize);
		return m_pData[index];
	}

	// Range-for over the elements in use.
	T* begin() { return m_pData; }
	T* end() { return m_pData + m_dwLength; }
	const T* begin() const { return m_pData; }
	const T* end() const { return m_pData + m_dwLength; }

	// Appends a copy of value and returns the stored element.
	T& Add(const T& value) {
		if (m_dwLength + 1 >= m_dwSize) {
			// value may live in this array; find it again after the block moves.
			if (IsOwnElement(&value)) {
				const uint32_t source = static_cast<uint32_t>(&value - m_pData);
				Reallocate(m_dwSize + 1);
				new (&m_pData[m_dwLength]) T(m_pData[source]);
				return m_pData[m_dwLength++];
			}
			Reallocate(m_dwSize + 1);
		}
		new (&m_pData[m_dwLength]) T(value);
		return m_pData[m_dwLength++];
	}

	T& Add(T&& value) {
		if (m_dwLength + 1 >= m_dwSize) {
			if (IsOwnElement(&value)) {
				const uint32_t source = static_cast<uint32_t>(&value - m_pData);
				Reallocate(m_dwSize + 1);
				new (&m_pData[m_dwLength]) T(std::move(m_pData[source]));
				return m_pData[m_dwLength++];
			}
			Reallocate(m_dwSize + 1);
		}
		new (&m_pData[m_dwLength]) T(std::move(value));
		return m_pData[m_dwLength++];
	}

	// Destroys every element and releases the storage.
	void Empty() {
		if (m_pData == nullptr) {
			return;
		}
		zoxAssert(m_dwSize > 0);
		if constexpr (!std::is_trivially_destructible_v<T>) {
			for (uint32_t i = 0; i < m_dwLength; ++i) {
				m_pData[i].~T();
			}
		}
		Allocator::Free(m_pData);
		m_pData = nullptr;
		m_dwSize = 0;
		m_dwLength = 0;
	}

	// n rounded up to the next multiple of the granularity.
	uint32_t CalculateNewSize(uint32_t n) const {
		zoxAssert(m_dwGranularity > 0);
		if (m_dwGranularity == 0) {
			return n;
		}
		const uint32_t remainder = n % m_dwGranularity;
		return remainder == 0 ? n : n + (m_dwGranularity - remainder);
	}

	// Makes the storage hold CalculateNewSize(n) slots. Elements move bitwise.
	void Reallocate(uint32_t n) {
		if (n == m_dwSize) {
			return;
		}
		if (n == 0 && m_pData != nullptr) {
			if constexpr (!std::is_trivially_destructible_v<T>) {
				for (uint32_t i = 0; i < m_dwLength; ++i) {
					m_pData[i].~T();
				}
			}
			Allocator::Free(m_pData);
			m_pData = nullptr;
			m_dwSize = 0;
			m_dwLength = 0;
			return;
		}
		const uint32_t newSize = CalculateNewSize(n);
		void* block;
		if (m_pData != nullptr) {
			if (newSize == m_dwSize) {
				return;
			}
			// Asking for fewer slots than are in use drops the elements beyond n;
			// the length follows, so it never counts destroyed or cut-off slots.
			if (n < m_dwLength) {
				if constexpr (!std::is_trivially_destructible_v<T>) {
					for (uint32_t i = n; i < m_dwLength; ++i) {
						m_pData[i].~T();
					}
				}
				m_dwLength = n;
			}
			block = Allocator::Reallocate(static_cast<void*>(m_pData), size_t(newSize) * sizeof(T));
		} else if (newSize != 0) {
			block = Allocator::Allocate(size_t(newSize) * sizeof(T));
		} else {
			zoxAssert(newSize != 0);
			block = nullptr;
		}
		m_pData = static_cast<T*>(block);
		m_dwSize = newSize;
	}

	// Removes nCount elements from index on, keeping the order of the rest.
	void RemoveAt(uint32_t index, uint32_t nCount) {
		// Only "no storage" stops a removal: with a granularity of 1 a single
		// element may sit in a block of exactly one slot.
		if (m_pData == nullptr || nCount == 0 || m_dwLength == 0) {
			return;
		}
		zoxAssert(index < m_dwSize);
		zoxAssert(m_dwGranularity > 0);
		zoxAssert(index + nCount <= m_dwLength);
		// After "Continue" keep to the elements that exist.
		if (index >= m_dwLength) {
			return;
		}
		if (nCount > m_dwLength - index) {
			nCount = m_dwLength - index;
		}

		const uint32_t oldLength = m_dwLength;
		const uint32_t removedEnd = index + nCount;
		if constexpr (!std::is_trivially_destructible_v<T>) {
			for (uint32_t i = index; i < removedEnd; ++i) {
				m_pData[i].~T();
			}
		}

		const uint32_t tail = oldLength - removedEnd;
		if (tail != 0) {
			zoxAssert(index + nCount < m_dwLength);
			if constexpr (std::is_trivially_copyable_v<T>) {
				std::memmove(static_cast<void*>(m_pData + index), m_pData + removedEnd, size_t(tail) * sizeof(T));
			} else {
				// Slots destroyed above are constructed again; slots still alive
				// are assigned.
				for (uint32_t k = 0; k < tail; ++k) {
					T& source = m_pData[removedEnd + k];
					if (index + k < removedEnd) {
						new (&m_pData[index + k]) T(source);
					} else {
						m_pData[index + k] = source;
					}
				}
			}
		}

		const uint32_t dwTrimStart = oldLength - 1;
		zoxAssert(dwTrimStart < m_dwLength);
		const uint32_t newLength = oldLength - nCount;
		if constexpr (!std::is_trivially_destructible_v<T>) {
			// The stale copies at the end that are still alive: every slot from
			// the new length on, except those already destroyed above.
			const uint32_t firstAlive = newLength > removedEnd ? newLength : removedEnd;
			if (tail != 0) {
				for (uint32_t i = firstAlive; i < oldLength; ++i) {
					m_pData[i].~T();
				}
			}
		}
		m_dwLength = newLength;
		ResizeShrink();
	}

	// Releases storage down to the granularity step that holds the length.
	void ResizeShrink() {
		if (m_dwLength != 0 && CalculateNewSize(m_dwLength) != m_dwSize) {
			Reallocate(m_dwLength);
		}
	}

private:
	bool IsOwnElement(const T* element) const {
		return m_pData != nullptr && element >= m_pData && element < m_pData + m_dwLength;
	}

	void CopyFrom(const zoxArray& other) {
		if constexpr (!std::is_trivially_destructible_v<T>) {
			for (uint32_t i = 0; i < m_dwLength; ++i) {
				m_pData[i].~T();
			}
		}
		m_dwLength = 0;
		Reallocate(other.m_dwLength);
		if (other.m_dwLength == 0) {
			return;
		}
		if constexpr (std::is_trivially_copyable_v<T>) {
			std::memcpy(static_cast<void*>(m_pData), other.m_pData, size_t(other.m_dwLength) * sizeof(T));
		} else {
			for (uint32_t i = 0; i < other.m_dwLength; ++i) {
				new (&m_pData[i]) T(other.m_pData[i]);
			}
		}
		m_dwLength = other.m_dwLength;
	}

	T* m_pData;
	uint32_t m_dwSize;
	uint32_t m_dwLength;
	uint32_t m_dwGranularity;
};
