#include "network/zoxPacket.h"

#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstring>

namespace {

// Five groups of seven bits hold any 32-bit value.
constexpr int32_t MAX_UNSIGNED_BYTES = 5;

float Unscale(float scale) {
	return scale != 0.0f ? scale : 1.0f;
}

}

zoxPacket::zoxPacket(const uint8_t* data, size_t size) {
	for (size_t i = 0; data && i < size; ++i) {
		m_bytes.Add(data[i]);
	}
}

void zoxPacket::WriteByte(uint8_t value) {
	m_bytes.Add(value);
}

void zoxPacket::WriteUnsigned(uint32_t value) {
	while (value >= 0x80) {
		m_bytes.Add(static_cast<uint8_t>((value & 0x7f) | 0x80));
		value >>= 7;
	}
	m_bytes.Add(static_cast<uint8_t>(value));
}

void zoxPacket::WriteFloat(float value) {
	uint32_t bits = 0;
	std::memcpy(&bits, &value, 4);
	for (int32_t shift = 24; shift >= 0; shift -= 8) {
		m_bytes.Add(static_cast<uint8_t>(bits >> shift));
	}
}

void zoxPacket::WriteVec3(const zoxVec3& value, float scale) {
	const float factor = Unscale(scale);
	WriteFloat(value.x * factor);
	WriteFloat(value.y * factor);
	WriteFloat(value.z * factor);
}

void zoxPacket::WriteQuat(const zoxQuat& value, float scale) {
	const float factor = Unscale(scale);
	WriteFloat(value.x * factor);
	WriteFloat(value.y * factor);
	WriteFloat(value.z * factor);
	WriteFloat(value.w * factor);
}

const uint8_t* zoxPacket::Take(size_t count) {
	if (m_bytes.Length() - m_readPosition < count) {
		m_readPosition = m_bytes.Length();
		m_bError = true;
		return nullptr;
	}
	const uint8_t* at = &m_bytes[static_cast<uint32_t>(m_readPosition)];
	m_readPosition += count;
	return at;
}

uint8_t zoxPacket::ReadByte() {
	const uint8_t* at = Take(1);
	return at ? *at : 0;
}

uint32_t zoxPacket::ReadUnsigned() {
	uint32_t value = 0;
	for (int32_t i = 0; i < MAX_UNSIGNED_BYTES; ++i) {
		const uint8_t* at = Take(1);
		if (!at) {
			return 0;
		}
		value |= static_cast<uint32_t>(*at & 0x7f) << (7 * i);
		if (!(*at & 0x80)) {
			return value;
		}
	}
	// Nothing after a damaged number can be trusted.
	m_readPosition = m_bytes.Length();
	m_bError = true;
	return 0;
}

float zoxPacket::ReadFloat() {
	const uint8_t* at = Take(4);
	if (!at) {
		return 0.0f;
	}
	const uint32_t bits = (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
		(static_cast<uint32_t>(at[2]) << 8) | static_cast<uint32_t>(at[3]);
	float value = 0.0f;
	std::memcpy(&value, &bits, 4);
	return value;
}

zoxVec3 zoxPacket::ReadVec3(float scale) {
	const float factor = Unscale(scale);
	const float x = ReadFloat();
	const float y = ReadFloat();
	const float z = ReadFloat();
	return zoxVec3(x / factor, y / factor, z / factor);
}

zoxQuat zoxPacket::ReadQuat(float scale) {
	const float factor = Unscale(scale);
	const float x = ReadFloat();
	const float y = ReadFloat();
	const float z = ReadFloat();
	const float w = ReadFloat();
	return zoxQuat(x / factor, y / factor, z / factor, w / factor);
}

void zoxPacket::Rewind() {
	m_readPosition = 0;
	m_bError = false;
}
