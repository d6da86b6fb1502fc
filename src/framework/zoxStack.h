#pragma once
/*
  zoxStack: a pool of slots that grows in fixed steps. Get() hands out the next
  slot without constructing or resetting it; pools of render data, particles
  and job records set the length back to 0 each frame and reuse the same
  objects, so nothing is constructed per call.

  Every slot is a whole object made by array new. Growth makes a new array of
  capacity + stackSize, assigns the old elements across one by one and deletes
  the old array: pointers returned by earlier Get() calls are invalid after a
  Get() or Set() that grows the pool.

  Not synchronised: one thread at a time.
*/
#include "framework/zoxAssert.h"

#include <cstdint>

template <typename T>
class zoxStack {
public:
	explicit zoxStack(uint32_t stackSize = 0)
		: m_pData(nullptr), m_dwCapacity(0), m_dwLength(0), m_dwStackSize(stackSize) {}
	~zoxStack() {
		if (m_pData != nullptr) {
			delete[] m_pData;
		}
		m_pData = nullptr;
		m_dwCapacity = 0;
		m_dwLength = 0;
	}

	zoxStack(const zoxStack&) = delete;
	zoxStack& operator=(const zoxStack&) = delete;

	// Replaces any previous storage with stackSize fresh slots.
	void Init(uint32_t stackSize) {
		zoxAssert(stackSize != 0);
		if (stackSize == 0) {
			return;
		}
		delete[] m_pData;
		m_dwStackSize = stackSize;
		m_pData = new T[stackSize];
		m_dwCapacity = stackSize;
		m_dwLength = 0;
	}

	// The next free slot, as it was left by its last user.
	T* Get() {
		const uint32_t size = m_dwStackSize;
		zoxAssert(size != 0);
		return NextSlot();
	}

	// Pushes a copy of value into the next slot.
	void Set(const T& value) {
		const uint32_t size = m_dwStackSize;
		zoxAssert(size != 0);
		T* slot = NextSlot();
		if (slot != nullptr) {
			*slot = value;
		}
	}

	T& operator[](uint32_t index) {
		const uint32_t length = m_dwLength;
		zoxAssert(index < length);
		return m_pData[index];
	}
	const T& operator[](uint32_t index) const {
		const uint32_t length = m_dwLength;
		zoxAssert(index < length);
		return m_pData[index];
	}

	uint32_t Length() const { return m_dwLength; }
	uint32_t Capacity() const { return m_dwCapacity; }
	uint32_t StackSize() const { return m_dwStackSize; }
	// Only shortens: slots beyond the new length keep their objects for reuse.
	void SetLength(uint32_t length) {
		if (length <= m_dwLength) {
			m_dwLength = length;
		}
	}
	// Hands every slot out again from the start, without destroying anything.
	void Reset() { m_dwLength = 0; }

	T* begin() { return m_pData; }
	T* end() { return m_pData + m_dwLength; }

private:
	T* NextSlot() {
		if (m_dwStackSize == 0) {
			return nullptr;
		}
		if (m_pData == nullptr) {
			Allocate(m_dwStackSize);
		} else if (m_dwLength == m_dwCapacity) {
			Grow();
		}
		return &m_pData[m_dwLength++];
	}

	void Allocate(uint32_t stackSize) {
		zoxAssert(stackSize != 0);
		m_pData = new T[stackSize];
		m_dwCapacity = stackSize;
		m_dwLength = 0;
	}

	void Grow() {
		const uint32_t capacity = m_dwCapacity + m_dwStackSize;
		T* data = new T[capacity];
		for (uint32_t i = 0; i < m_dwCapacity; ++i) {
			data[i] = m_pData[i];
		}
		delete[] m_pData;
		m_pData = data;
		m_dwCapacity = capacity;
	}

	T* m_pData;
	uint32_t m_dwCapacity;
	uint32_t m_dwLength;
	uint32_t m_dwStackSize;
};
