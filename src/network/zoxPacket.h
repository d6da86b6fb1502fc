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
  zlib form (compress()'s, default level, or the fastest level when asked)
  when that is shorter; Decompress()
  inflates the whole packet, one zlib stream, and refuses anything over
  MAX_INFLATED bytes, the largest payload a datagram carries, or over the
  capacity. Each thread keeps its own zlib streams: after a thread's first
  packet neither allocates.

  Invariant: 0 <= position <= length <= capacity.

  Threads: any; a packet is used by one thread at a time.
*/
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class zoxStr;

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
	void PosReset() {
		Commit();
		m_iPosition = 0;
	}

	int32_t BufferSize() const { return m_iCapacity; }
	int32_t Length() const { return m_iLength > m_iPosition ? m_iLength : m_iPosition; }
	int32_t Position() const { return m_iPosition; }
	int32_t Remaining() const { return Length() - m_iPosition; }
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
		return std::bit_cast<float>(static_cast<uint32_t>(Get<4>()));
	}
	// A failed read gives 0 for the components it could not read.
	zoxVec3 ReadVec3(float precision = 0.0f) {
		static_cast<void>(precision);
		if (m_iReadLimit - m_iPosition < 12) {
			return ReadVec3Short();
		}
		const uint8_t* at = m_pBuffer + m_iPosition;
		m_iPosition += 12;
		return zoxVec3(FloatAt(at), FloatAt(at + 4), FloatAt(at + 8));
	}
	zoxQuat ReadQuat(float precision = 0.0f) {
		static_cast<void>(precision);
		if (m_iReadLimit - m_iPosition < 16) {
			return ReadQuatShort();
		}
		const uint8_t* at = m_pBuffer + m_iPosition;
		m_iPosition += 16;
		return zoxQuat(FloatAt(at), FloatAt(at + 4), FloatAt(at + 8), FloatAt(at + 12));
	}
	uint64_t Read7bitEncode() {
		const uint8_t* at = m_pBuffer + m_iPosition;
		const int32_t left = m_iReadLimit - m_iPosition;
		// Counts and masks are mostly one or two bytes.
		if (left >= 2) {
			if (!(at[0] & 0x80)) {
				m_iPosition += 1;
				return at[0];
			}
			if (!(at[1] & 0x80)) {
				m_iPosition += 2;
				return static_cast<uint64_t>(at[0] & 0x7f) | (static_cast<uint64_t>(at[1]) << 7);
			}
		}
		const int32_t most = left < MAX_7BIT_BYTES ? left : MAX_7BIT_BYTES;
		uint64_t value = 0;
		for (int32_t i = 0; i < most; ++i) {
			const uint8_t byte = at[i];
			// The tenth group holds bit 63 alone: anything more is no 64-bit number.
			if (i == MAX_7BIT_BYTES - 1 && byte > 1) {
				break;
			}
			value |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
			if (!(byte & 0x80)) {
				m_iPosition += i + 1;
				return value;
			}
		}
		Fail();
		return 0;
	}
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
		return Put<4>(std::bit_cast<uint32_t>(value));
	}
	// Components one after the other, each needing room for itself.
	bool WriteVec3(const zoxVec3& value, float precision = 0.0f) {
		static_cast<void>(precision);
		if (m_iWriteLimit - m_iPosition < 12) {
			return WriteFloat(value.x) && WriteFloat(value.y) && WriteFloat(value.z);
		}
		uint8_t* at = m_pBuffer + m_iPosition;
		Store<4>(at, std::bit_cast<uint32_t>(value.x));
		Store<4>(at + 4, std::bit_cast<uint32_t>(value.y));
		Store<4>(at + 8, std::bit_cast<uint32_t>(value.z));
		Advance(12);
		return true;
	}
	bool WriteQuat(const zoxQuat& value, float precision = 0.0f) {
		static_cast<void>(precision);
		if (m_iWriteLimit - m_iPosition < 16) {
			return WriteFloat(value.x) && WriteFloat(value.y) && WriteFloat(value.z) && WriteFloat(value.w);
		}
		uint8_t* at = m_pBuffer + m_iPosition;
		Store<4>(at, std::bit_cast<uint32_t>(value.x));
		Store<4>(at + 4, std::bit_cast<uint32_t>(value.y));
		Store<4>(at + 8, std::bit_cast<uint32_t>(value.z));
		Store<4>(at + 12, std::bit_cast<uint32_t>(value.w));
		Advance(16);
		return true;
	}
	bool Write7bitEncode(uint64_t value) {
		const int32_t room = m_iWriteLimit - m_iPosition;
		if (value < 0x4000 && room >= 2) {
			octet_e* at = reinterpret_cast<octet_e*>(m_pBuffer + m_iPosition);
			if (value < 0x80) {
				at[0] = static_cast<octet_e>(value);
				Advance(1);
			} else {
				at[0] = static_cast<octet_e>((value & 0x7f) | 0x80);
				at[1] = static_cast<octet_e>(value >> 7);
				Advance(2);
			}
			return true;
		}
		if (room < MAX_7BIT_BYTES && room < Sizeof7bitEncode(value)) {
			Fail();
			return false;
		}
		octet_e* at = reinterpret_cast<octet_e*>(m_pBuffer + m_iPosition);
		int32_t count = 0;
		while (value > 0x7f) {
			at[count++] = static_cast<octet_e>((value & 0x7f) | 0x80);
			value >>= 7;
		}
		at[count++] = static_cast<octet_e>(value);
		Advance(count);
		return true;
	}
	static int32_t Sizeof7bitEncode(uint64_t value) {
		int32_t size = 1;
		while (value > 0x7f) {
			value >>= 7;
			++size;
		}
		return size;
	}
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

	// Compression (zlib). Fast: zlib's fastest level instead of its default,
	// for what goes out every frame; any inflater reads either.
	bool Compress(uint8_t type, bool fast = false);
	bool Decompress();

private:
	static uint16_t Swap(uint16_t word) { return __builtin_bswap16(word); }
	static uint32_t Swap(uint32_t word) { return __builtin_bswap32(word); }
	static uint64_t Swap(uint64_t word) { return __builtin_bswap64(word); }
	// N bytes, most significant first.
	template <int N>
	static uint64_t Load(const uint8_t* at) {
		if constexpr (N == 1) {
			return at[0];
		} else {
			using word_t = std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>;
			word_t word;
			std::memcpy(&word, at, N);
			if constexpr (std::endian::native == std::endian::little) {
				word = Swap(word);
			}
			return word;
		}
	}
	// Written bytes go through types that cannot be one of the packet's own
	// integer fields (an unsigned char or a 32-bit integer could be): the
	// compiler then keeps the position in a register across a run of writes
	// instead of reloading it after every store. Four bytes go as a float's
	// bits, moved, never computed on, so they stay exactly as given.
	enum class octet_e : uint8_t {};
	template <typename T>
	struct __attribute__((packed)) unaligned_s {
		T value;
	};
	template <int N>
	static void Store(uint8_t* at, uint64_t value) {
		if constexpr (N == 1) {
			*reinterpret_cast<octet_e*>(at) = static_cast<octet_e>(value);
		} else if constexpr (N == 2) {
			reinterpret_cast<unaligned_s<uint16_t>*>(at)->value = Swap(static_cast<uint16_t>(value));
		} else if constexpr (N == 4) {
			reinterpret_cast<unaligned_s<float>*>(at)->value = std::bit_cast<float>(Swap(static_cast<uint32_t>(value)));
		} else {
			reinterpret_cast<unaligned_s<uint64_t>*>(at)->value = Swap(value);
		}
	}
	static float FloatAt(const uint8_t* at) { return std::bit_cast<float>(static_cast<uint32_t>(Load<4>(at))); }

	// N bytes at the position; 0 and the flag when they do not lie before
	// the length.
	template <int N>
	uint64_t Get() {
		if (m_iReadLimit - m_iPosition < N) {
			Fail();
			return 0;
		}
		const uint64_t value = Load<N>(m_pBuffer + m_iPosition);
		m_iPosition += N;
		return value;
	}
	template <int N>
	bool Put(uint64_t value) {
		if (m_iWriteLimit - m_iPosition < N) {
			Fail();
			return false;
		}
		Store<N>(m_pBuffer + m_iPosition, value);
		Advance(N);
		return true;
	}
	// A write of count bytes at the position is done; the length follows
	// the position by itself.
	void Advance(int32_t count) { m_iPosition += count; }
	// Before the position moves back: the length as it stands.
	void Commit() {
		m_iLength = Length();
		Sync();
	}
	// The limits follow the flag, the length and the capacity: every change
	// of those ends here.
	void Sync() {
		m_iReadLimit = m_bError ? -1 : m_iLength;
		m_iWriteLimit = m_bError ? -1 : m_iCapacity;
	}
	void Fail() {
		m_bError = true;
		Sync();
	}
	// Component by component, for a vector or quaternion cut short.
	zoxVec3 ReadVec3Short();
	zoxQuat ReadQuatShort();
	bool AppendBytes(const zoxPacket& other, bool setError);
	void Release();

	int32_t m_iCapacity = 0;
	uint8_t* m_pBuffer = nullptr;
	// The length before the writes since the position last moved back: the
	// packet holds max(m_iLength, m_iPosition) bytes, so a write only moves
	// the position (reads, which never pass m_iLength, see no difference).
	int32_t m_iLength = 0;
	int32_t m_iPosition = 0;
	bool m_bError = false;
	// Where reads and writes must end: the length and the capacity, or -1
	// while the flag is set, so that one comparison tests both.
	int32_t m_iReadLimit = 0;
	int32_t m_iWriteLimit = 0;
};
