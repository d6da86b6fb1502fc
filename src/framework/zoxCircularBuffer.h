#pragma once
/*
  zoxCircularBuffer: a ring of a power-of-two number of slots. Any unsigned
  sequence number reaches slot (number AND mask), so producers and consumers
  keep free-running counters that wrap through the mask instead of taking a
  modulo.

  Every slot is constructed once, when the ring is built: plain records are
  zeroed, others built from the arguments given to the constructor (a packet
  ring, say, passes its buffer size). Slots are reused, never reconstructed.

  Not synchronised: one thread at a time.
*/
#include "framework/zoxArray.h"
#include "math/zoxMath.h"

#include <cstdint>
#include <new>

template <typename T>
class zoxCircularBuffer {
public:
	// At least n slots: n rounded up to a power of two.
	template <typename... Args>
	explicit zoxCircularBuffer(uint32_t n, const Args&... args) : m_dwMask(0), m_items(64) {
		const uint32_t count = static_cast<uint32_t>(zoxMath::RoundPowerOfTwo(static_cast<int32_t>(n)));
		m_items.Reallocate(count);
		if (m_items.m_pData == nullptr) {
			return;
		}
		for (uint32_t i = 0; i < count; ++i) {
			new (&m_items.m_pData[i]) T(args...);
		}
		m_items.m_dwLength = count;
		m_dwMask = count - 1;
	}

	zoxCircularBuffer(const zoxCircularBuffer&) = delete;
	zoxCircularBuffer& operator=(const zoxCircularBuffer&) = delete;

	// The slot for a sequence number.
	T& operator[](uint64_t sequence) { return m_items[static_cast<uint32_t>(sequence & m_dwMask)]; }
	const T& operator[](uint64_t sequence) const { return m_items[static_cast<uint32_t>(sequence & m_dwMask)]; }

	uint32_t Mask() const { return m_dwMask; }
	uint32_t Count() const { return m_items.Length(); }

private:
	uint32_t m_dwMask;
	zoxArray<T> m_items;
};
