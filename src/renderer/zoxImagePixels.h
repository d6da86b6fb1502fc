#pragma once
/*
  zoxImagePixels: the byte block behind an image, sized once per picture and
  always zero-filled when made, because the readers leave every byte outside
  the picture untouched and textures upload the whole block.

  - Allocate(length) replaces the block; false (and empty) when the memory
    cannot be had, so a picture of absurd size fails instead of ending the
    program.
  - Copies copy the bytes; moves hand the block over and leave the source
    empty.

  Not synchronised: one thread at a time.
*/
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

class zoxImagePixels {
public:
	zoxImagePixels() = default;
	~zoxImagePixels() { Free(); }

	zoxImagePixels(const zoxImagePixels& other) { CopyFrom(other); }
	zoxImagePixels(zoxImagePixels&& other) noexcept
		: m_pBytes(std::exchange(other.m_pBytes, nullptr)), m_qwLength(std::exchange(other.m_qwLength, 0)) {}
	zoxImagePixels& operator=(const zoxImagePixels& other) {
		if (this != &other) {
			Free();
			CopyFrom(other);
		}
		return *this;
	}
	zoxImagePixels& operator=(zoxImagePixels&& other) noexcept {
		if (this != &other) {
			Free();
			m_pBytes = std::exchange(other.m_pBytes, nullptr);
			m_qwLength = std::exchange(other.m_qwLength, 0);
		}
		return *this;
	}

	// A zeroed block of length bytes (none for 0).
	bool Allocate(uint64_t length) {
		Free();
		if (length == 0) {
			return true;
		}
		if (length > SIZE_MAX) {
			return false;
		}
		m_pBytes = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length), 1));
		if (m_pBytes == nullptr) {
			return false;
		}
		m_qwLength = length;
		return true;
	}
	void Free() {
		std::free(m_pBytes);
		m_pBytes = nullptr;
		m_qwLength = 0;
	}

	uint64_t Length() const { return m_qwLength; }
	uint8_t* Data() { return m_pBytes; }
	const uint8_t* Data() const { return m_pBytes; }

private:
	void CopyFrom(const zoxImagePixels& other) {
		if (other.m_qwLength != 0 && Allocate(other.m_qwLength)) {
			std::memcpy(m_pBytes, other.m_pBytes, static_cast<size_t>(m_qwLength));
		}
	}

	uint8_t* m_pBytes = nullptr;
	uint64_t m_qwLength = 0;
};
