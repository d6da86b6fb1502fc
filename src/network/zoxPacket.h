#pragma once
/*
  zoxPacket: the byte buffer every network message is written into and read
  from: game messages, reliable slots and bundles, datagram payloads,
  master-server messages. It defines the wire forms all of them share.

  Storage has a fixed capacity and the packet never grows by itself: a write
  that does not fit fails. One position serves reading and writing; the
  length is how many bytes the packet holds. Every read or write that does
  not fit sets the error flag, and once it is set every later read or write
  fails too, so a caller writes or reads a whole message and tests Error()
  once at the end. Clear() makes the packet usable again.

  Wire forms, most significant byte first:
    byte 1; int16/uint16 2; int32/uint32 4; uint64 8 (high half first);
    float 4, the raw IEEE-754 bits (the precision arguments are ignored:
    values travel exactly); vector 3 floats x y z; quaternion 4 floats x y z w;
    varint 1-10 bytes, unsigned, 7 bits a byte, lowest group first, 0x80 on
    every byte but the last; string: varint byte count, then the bytes.

  Reading outside data: a read succeeds only when the whole value lies
  before the length; otherwise it sets the flag, returns 0 (or an empty
  text) and leaves the position where it was (a vector or quaternion keeps
  the components it did read). Nothing is ever read outside the bytes held,
  and no varint longer than 64 bits is taken.

  Compression: Compress(type) replaces the bytes by the type byte and their
  zlib form when that is shorter; Decompress() inflates the whole packet and
  refuses anything over MAX_INFLATED bytes, the largest payload a datagram
  carries, or over the capacity.

  Invariant: 0 <= position <= length <= capacity.

  Threads: any; a packet is used by one thread at a time.
*/
#include <cstddef>
#include <cstdint>
#include <cstring>

class zoxStr;
class zoxVec3;
class zoxQuat;

class zoxPacket {
public:
	// The largest payload a datagram carries; no inflated packet is longer.
	static constexpr int32_t MAX_INFLATED = 1196;
	// A varint of 64 bits takes ten 7-bit groups.
	static constexpr int32_t MAX_7BIT_BYTES = 10;

	// A capacity of 0 is a programming error (asserted); 0 or less gives a
	// packet without storage whose error flag is set.
	explicit zoxPacket(int32_t nBufferSize);
	zoxPacket(const zoxPacket& other);
	zoxPacket(zoxPacket&& other) noexcept;
	zoxPacket& operator=(const zoxPacket& other);
	zoxPacket& operator=(zoxPacket&& other) noexcept;
	~zoxPacket();

	// Takes the other's capacity, length, position, flag and bytes.
	void Copy(const zoxPacket& other);
	// Takes over the other's storage; the other is left empty, without storage.
	void Move(zoxPacket&& other);
	// New capacity, keeping the first bytes; 0 or less frees the storage and
	// sets the error flag. Length and position are cut to the capacity.
	void Resize(int32_t n);
	// Empty, position 0, error flag off (a packet without storage stays as it is).
	void Clear();
	void PosReset() { m_iPosition = 0; }

	int32_t BufferSize() const { return m_iCapacity; }
	int32_t Length() const { return m_iLength; }
	int32_t Position() const { return m_iPosition; }
	int32_t Remaining() const { return m_iLength - m_iPosition; }
	bool Error() const { return m_bError; }
	const uint8_t* Data() const { return m_pBuffer; }

	// Reading.
	uint8_t ReadByte() { return static_cast<uint8_t>(Get<1>()); }
	uint8_t PeekByte();
	int16_t Readint16() { return static_cast<int16_t>(Get<2>()); }
	uint16_t Readuint16() { return static_cast<uint16_t>(Get<2>()); }
	int32_t Readint32() { return static_cast<int32_t>(Get<4>()); }
	uint32_t Readuint32() { return static_cast<uint32_t>(Get<4>()); }
	uint64_t Readuint64() { return Get<8>(); }
	float ReadFloat(float precision = 0.0f) {
		static_cast<void>(precision);
		const uint32_t bits = static_cast<uint32_t>(Get<4>());
		float value;
		std::memcpy(&value, &bits, 4);
		return value;
	}
	// A failed read gives 0 for the components it could not read.
	zoxVec3 ReadVec3(float precision = 0.0f);
	zoxQuat ReadQuat(float precision = 0.0f);
	uint64_t Read7bitEncode();
	zoxStr ReadString();
	// Moves the next n bytes into dest (cleared first): dest holds exactly
	// them, at position 0. Fails, setting both flags, when dest cannot hold
	// n or fewer than n remain.
	bool ReadToNew(zoxPacket& dest, int32_t n);
	// Skips n bytes; skipping past the bytes held is a failed read.
	void NullRead(int32_t n);

	// Writing.
	bool WriteByte(uint8_t value) { return Put<1>(value); }
	bool Writeint16(int16_t value) { return Put<2>(static_cast<uint16_t>(value)); }
	bool Writeuint16(uint16_t value) { return Put<2>(value); }
	bool Writeint32(int32_t value) { return Put<4>(static_cast<uint32_t>(value)); }
	bool Writeuint32(uint32_t value) { return Put<4>(value); }
	bool Writeuint64(uint64_t value) { return Put<8>(value); }
	bool WriteFloat(float value, float precision = 0.0f) {
		static_cast<void>(precision);
		uint32_t bits;
		std::memcpy(&bits, &value, 4);
		return Put<4>(bits);
	}
	bool WriteVec3(const zoxVec3& value, float precision = 0.0f);
	bool WriteQuat(const zoxQuat& value, float precision = 0.0f);
	bool Write7bitEncode(uint64_t value);
	static int32_t Sizeof7bitEncode(uint64_t value);
	// The first max bytes of text when max is positive and shorter, else all.
	bool WriteString(const zoxStr& text, int32_t max = 0);
	// The packet holds exactly those bytes, at position 0. False (flag left
	// alone) when they do not fit.
	bool CopyFrom(const uint8_t* bytes, int32_t n);
	// Other's bytes at the position; failing sets the error flag.
	bool Append(const zoxPacket& other);
	// The same, but a packet that does not fit leaves the flag alone.
	bool TryAppend(const zoxPacket& other);
	void CopyTo(uint8_t* dest) const;
	bool CheckRemaining(int32_t n) const;
	// Every byte as two upper-case hex digits, a space between, a line end after.
	void DumpToString(zoxStr& text) const;

	// Compression (zlib).
	bool Compress(uint8_t type);
	bool Decompress();

private:
	// N bytes at the position, most significant first; 0 and the flag when
	// they do not lie before the length.
	template <int N>
	uint64_t Get() {
		if (m_bError || m_iLength - m_iPosition < N) {
			m_bError = true;
			return 0;
		}
		const uint8_t* at = m_pBuffer + m_iPosition;
		uint64_t value = 0;
		for (int i = 0; i < N; ++i) {
			value = (value << 8) | at[i];
		}
		m_iPosition += N;
		return value;
	}
	template <int N>
	bool Put(uint64_t value) {
		if (m_bError || m_iCapacity - m_iPosition < N) {
			m_bError = true;
			return false;
		}
		uint8_t* at = m_pBuffer + m_iPosition;
		for (int i = N - 1; i >= 0; --i) {
			at[i] = static_cast<uint8_t>(value);
			value >>= 8;
		}
		Advance(N);
		return true;
	}
	// A write of count bytes at the position is done: the length covers it.
	void Advance(int32_t count) {
		m_iPosition += count;
		if (m_iPosition > m_iLength) {
			m_iLength = m_iPosition;
		}
	}
	bool AppendBytes(const zoxPacket& other, bool setError);
	void Release();

	int32_t m_iCapacity = 0;
	uint8_t* m_pBuffer = nullptr;
	int32_t m_iLength = 0;
	int32_t m_iPosition = 0;
	bool m_bError = false;
};
