#pragma once
/*
  zoxMorvaneFileCursor: reads the little-endian records of the level and
  model files (MXV, MX, MXA) from bytes in memory. Every read is checked
  against the end first, so a short file gives an error naming the file, the
  context ("group 3, texture group 1: ") and the field, never a read past it.
  The unchecked reads are for after a Need covering them. The values read
  are checked with the rules of zoxMorvaneFieldCheck, which the cursor is.

  Threads: any; one cursor per reader.
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "math/zoxColor.h"
#include "geometry/zoxPlane.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The bytes of the file with one cursor; every read is checked against the
// end first, so a short file is an error and never a read beyond it.
class zoxMorvaneFileCursor : public zoxMorvaneFieldCheck {
public:
	zoxMorvaneFileCursor(const uint8_t* data, size_t size, const char* path, zoxStr& error)
		: zoxMorvaneFieldCheck(path, error), m_pData(data), m_size(size) {}

	bool Need(uint64_t bytes, const char* field) {
		if (bytes <= m_size - m_offset) {
			return true;
		}
		return Fail("%s: the file ends early", field);
	}

	// Unchecked reads: the caller has called Need for them.
	uint16_t U16() {
		const uint8_t* p = m_pData + m_offset;
		m_offset += 2;
		return static_cast<uint16_t>(p[0] | (p[1] << 8));
	}
	int16_t S16() { return static_cast<int16_t>(U16()); }
	uint32_t U32() {
		const uint8_t* p = m_pData + m_offset;
		m_offset += 4;
		return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
			(static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
	}
	float F32() {
		const uint32_t bits = U32();
		float value;
		std::memcpy(&value, &bits, sizeof(value));
		return value;
	}
	uint8_t U8() { return m_pData[m_offset++]; }
	void Skip(uint64_t bytes) { m_offset += bytes; }
	// Data files are Y-up: the engine's up axis is the third.
	zoxVec3 Vec3() {
		const float x = F32();
		const float y = F32();
		const float z = F32();
		return zoxVec3(x, z, y);
	}
	zoxPlane Plane() {
		const float a = F32();
		const float b = F32();
		const float c = F32();
		const float d = F32();
		return zoxPlane(a, c, b, d);
	}
	// BGRA in the file, RGBA in memory.
	zoxColor ColorBGRA() {
		const uint8_t b = U8();
		const uint8_t g = U8();
		const uint8_t r = U8();
		const uint8_t a = U8();
		return zoxColor(r, g, b, a);
	}

	// Checked forms.
	bool ReadU16(uint16_t& value, const char* field) {
		if (!Need(2, field)) {
			return false;
		}
		value = U16();
		return true;
	}
	// A count that must not be negative.
	bool ReadCount(int32_t& value, const char* field) {
		if (!Need(2, field)) {
			return false;
		}
		value = S16();
		if (value < 0) {
			return Fail("%s %d is negative", field, value);
		}
		return true;
	}
	// A signed count where zero or below means none.
	bool ReadCountOrNone(int32_t& value, const char* field) {
		if (!Need(2, field)) {
			return false;
		}
		value = S16();
		if (value < 0) {
			value = 0;
		}
		return true;
	}
	bool ReadName(zoxStr& name, const char* field) {
		const void* end = std::memchr(m_pData + m_offset, 0, m_size - m_offset);
		if (!end) {
			return Fail("%s: the file ends inside the name", field);
		}
		const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (m_pData + m_offset));
		name = zoxStr(reinterpret_cast<const char*>(m_pData + m_offset), length);
		m_offset += length + 1;
		return true;
	}

	size_t Offset() const { return m_offset; }
	void SetOffset(size_t offset) { m_offset = offset; }
	const uint8_t* Data() const { return m_pData; }
	size_t Size() const { return m_size; }

private:
	const uint8_t* m_pData;
	size_t m_size;
	size_t m_offset = 0;
};
