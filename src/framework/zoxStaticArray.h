#pragma once
/*
  zoxStaticArray: an array sized once. Init(count) replaces the whole contents
  with count default-constructed elements in a zeroed block; the array never
  grows. The block size is rounded up to the Alignment (always 16) so that
  vector records can be loaded a whole word at a time.

  operator[] checks the index against the length.

  Not synchronised: one thread at a time.
*/
#include "framework/zoxAssert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T, uint32_t Alignment = 16>
class zoxStaticArray {
public:
	zoxStaticArray() : m_pData(nullptr), m_dwLength(0) {}
	explicit zoxStaticArray(uint64_t count) : m_pData(nullptr), m_dwLength(0) { Init(count); }
	~zoxStaticArray() { Empty(); }

	zoxStaticArray(const zoxStaticArray&) = delete;
	zoxStaticArray& operator=(const zoxStaticArray&) = delete;
	// Takes the block over; the source is left empty. Lets tables keep sets
	// by value in nodes of their own.
	zoxStaticArray(zoxStaticArray&& other) noexcept : m_pData(other.m_pData), m_dwLength(other.m_dwLength) {
		other.m_pData = nullptr;
		other.m_dwLength = 0;
	}

	// Exchanges the two blocks; no element moves.
	void Swap(zoxStaticArray& other) noexcept {
		T* data = m_pData;
		const uint64_t length = m_dwLength;
		m_pData = other.m_pData;
		m_dwLength = other.m_dwLength;
		other.m_pData = data;
		other.m_dwLength = length;
	}

	// Drops the old contents, then holds count default-constructed elements.
	void Init(uint64_t count) {
		Empty();
		if (count == 0) {
			return;
		}
		const uint64_t bytes = count * sizeof(T);
		const uint64_t rounded = (bytes + Alignment - 1) / Alignment * Alignment;
		void* block = std::malloc(rounded);
		if (block == nullptr) {
			return;
		}
		std::memset(block, 0, bytes);
		m_pData = static_cast<T*>(block);
		for (uint64_t i = 0; i < count; ++i) {
			new (&m_pData[i]) T();
		}
		m_dwLength = count;
	}

	void Empty() {
		if (m_pData != nullptr) {
			if constexpr (!std::is_trivially_destructible_v<T>) {
				for (uint64_t i = 0; i < m_dwLength; ++i) {
					m_pData[i].~T();
				}
			}
			std::free(m_pData);
		}
		m_pData = nullptr;
		m_dwLength = 0;
	}

	uint64_t Length() const { return m_dwLength; }
	T* Data() { return m_pData; }
	const T* Data() const { return m_pData; }

	T& operator[](uint64_t index) {
		zoxAssert(index < m_dwLength);
		return m_pData[index];
	}
	const T& operator[](uint64_t index) const {
		zoxAssert(index < m_dwLength);
		return m_pData[index];
	}

	T* begin() { return m_pData; }
	T* end() { return m_pData + m_dwLength; }
	const T* begin() const { return m_pData; }
	const T* end() const { return m_pData + m_dwLength; }

private:
	T* m_pData;
	uint64_t m_dwLength;
};
