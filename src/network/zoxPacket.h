#pragma once
/*
  zoxPacket: the bytes of one game message, written front to back and read
  back in the same order. Unsigned integers go as 7-bit groups, least
  significant first, 0x80 set on every byte that has another after it;
  floats as their four IEEE-754 bytes, most significant first, so the wire
  form does not depend on the machine.

  Reading never runs past the bytes: a read that finds too few left yields 0,
  leaves the cursor at the end and sets the error flag, which stays set. A
  reader checks Error() once after the whole message.

  Threads: any (no shared state).
*/
#include "framework/zoxArray.h"

#include <cstddef>
#include <cstdint>

class zoxVec3;
class zoxQuat;

class zoxPacket {
public:
	zoxPacket() = default;
	// A packet to read from: the bytes are copied.
	zoxPacket(const uint8_t* data, size_t size);

	void WriteByte(uint8_t value);
	// 7 bits a byte; a value below 128 takes one byte, 2^32-1 five.
	void WriteUnsigned(uint32_t value);
	void WriteFloat(float value);
	// Each component multiplied by scale before it is written; reading
	// divides by it again (scale 0 counts as 1).
	void WriteVec3(const zoxVec3& value, float scale = 1.0f);
	void WriteQuat(const zoxQuat& value, float scale = 1.0f);

	uint8_t ReadByte();
	// A number longer than five bytes is damaged: error, 0, cursor at the end.
	uint32_t ReadUnsigned();
	float ReadFloat();
	zoxVec3 ReadVec3(float scale = 1.0f);
	zoxQuat ReadQuat(float scale = 1.0f);

	const uint8_t* Data() const { return m_bytes.Length() ? &m_bytes[0] : nullptr; }
	size_t Size() const { return m_bytes.Length(); }
	size_t ReadPosition() const { return m_readPosition; }
	bool Error() const { return m_bError; }
	// Back to the first byte, error cleared.
	void Rewind();

private:
	// Takes count bytes to read; null (and the error set) when fewer remain.
	const uint8_t* Take(size_t count);

	zoxArray<uint8_t> m_bytes;
	size_t m_readPosition = 0;
	bool m_bError = false;
};
