#pragma once
/*
  zoxBitMask: a fixed set of bits in whole 64-bit words, zeroed when
  allocated. T is the storage element (unsigned char throughout the engine);
  bit b lives in element b / (8 * sizeof(T)) at position b mod (8 * sizeof(T)).

  Bits beyond the mask are ignored by Set and read as clear by Test: masks are
  read back from save files, so a stored mask may be shorter than the bits the
  game asks about.

  The stored form is the raw element bytes (Bytes()/ByteCount()); Load() takes
  them back and rejects an empty chunk instead of asserting, since it comes
  from outside.

  Not synchronised: one thread at a time.
*/
#include "framework/zoxAssert.h"

#include <cstdint>
#include <cstring>

template <typename T>
class zoxBitMask {
public:
	static constexpr uint64_t bitsPerElement = 8 * sizeof(T);

	zoxBitMask() : m_qwSize(0), m_pMask(nullptr) {}
	explicit zoxBitMask(uint64_t bits) : m_qwSize(0), m_pMask(nullptr) { Allocate(bits); }
	~zoxBitMask() { Free(); }

	zoxBitMask(const zoxBitMask&) = delete;
	zoxBitMask& operator=(const zoxBitMask&) = delete;

	// Room for at least bits bits, in whole 64-bit words, every bit clear.
	void Allocate(uint64_t bits) {
		Free();
		const uint64_t bytes = (bits + 63) / 64 * 8;
		m_qwSize = bytes / sizeof(T);
		if (m_qwSize != 0) {
			m_pMask = new T[m_qwSize]();
		}
	}

	void Free() {
		delete[] m_pMask;
		m_pMask = nullptr;
		m_qwSize = 0;
	}

	void Set(uint64_t bit) {
		zoxAssert(m_pMask);
		if (m_pMask == nullptr) {
			return;
		}
		const uint64_t element = bit / bitsPerElement;
		if (element >= m_qwSize) {
			return;
		}
		m_pMask[element] |= static_cast<T>(T(1) << (bit % bitsPerElement));
	}

	bool Test(uint64_t bit) const {
		zoxAssert(m_pMask);
		if (m_pMask == nullptr) {
			return false;
		}
		const uint64_t element = bit / bitsPerElement;
		if (element >= m_qwSize) {
			return false;
		}
		return (m_pMask[element] >> (bit % bitsPerElement)) & 1;
	}

	// Elements in the mask (bytes for unsigned char).
	uint64_t Size() const { return m_qwSize; }
	uint64_t ByteCount() const { return m_qwSize * sizeof(T); }
	const T* Bytes() const { return m_pMask; }

	// Replaces the mask with a stored one of size bytes. False, leaving no
	// mask, when the stored chunk is empty.
	bool Load(const void* bytes, uint64_t size) {
		Free();
		if (size == 0 || bytes == nullptr) {
			return false;
		}
		m_qwSize = (size + sizeof(T) - 1) / sizeof(T);
		m_pMask = new T[m_qwSize]();
		std::memcpy(m_pMask, bytes, size);
		return true;
	}

private:
	uint64_t m_qwSize;
	T* m_pMask;
};
