#pragma once
// Little-endian records appended to a byte vector, as the level and model
// files hold them: the writers' one way of laying out numbers, vectors,
// colours and names.
#include "zoxMXVWriter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace levelbuild {

class byteWriter {
public:
	explicit byteWriter(std::vector<uint8_t>& out) : m_bytes(out) {}

	void U8(uint8_t value) { m_bytes.push_back(value); }
	void U16(uint16_t value) {
		U8(static_cast<uint8_t>(value & 0xFF));
		U8(static_cast<uint8_t>(value >> 8));
	}
	void S16(int16_t value) { U16(static_cast<uint16_t>(value)); }
	void U32(uint32_t value) {
		U16(static_cast<uint16_t>(value));
		U16(static_cast<uint16_t>(value >> 16));
	}
	void F32(float value) {
		uint32_t bits;
		std::memcpy(&bits, &value, sizeof(bits));
		U32(bits);
	}
	void Vec3(const mxvVec3& v) {
		F32(v.x);
		F32(v.y);
		F32(v.z);
	}
	// Blue, green, red, alpha: the files' order.
	void BGRA(const mxvColor& c) {
		U8(c.b);
		U8(c.g);
		U8(c.r);
		U8(c.a);
	}
	void Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
	// Its bytes and a closing zero.
	void Name(const std::string& text) {
		m_bytes.insert(m_bytes.end(), text.begin(), text.end());
		U8(0);
	}

private:
	std::vector<uint8_t>& m_bytes;
};

}
