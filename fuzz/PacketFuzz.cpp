// Runs the packet's read operations over arbitrary bytes, as a datagram or a
// reliable slot hands them over. Input: one header byte (low five bits: how
// many operation bytes follow; bit 7: the packet's capacity is exactly its
// bytes, so that any read past them leaves the allocation), the operation
// bytes (low four bits: the operation; high four: its count argument), then
// the packet's bytes.
//
// Every read is checked against the bytes themselves: a read that fits
// returns the big-endian value found at the position and advances by its
// size; one that does not returns 0, sets the error flag and leaves the
// position alone. Decompress answers what zlib answers, refused past 1196
// bytes or the capacity.
#include "framework/zoxStr.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "network/zoxPacket.h"

#include <zlib.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PacketFuzz {

namespace {

constexpr int32_t kCounts[16] = {-1, 0, 1, 2, 3, 4, 7, 8, 16, 100, 1195, 1196, 1197, 5000, INT_MAX, INT_MIN};

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

// What the packet holds, as an independent copy of its bytes.
struct shadow_s {
	std::vector<uint8_t> bytes;

	uint64_t BigEndian(int32_t at, int32_t size) const {
		uint64_t value = 0;
		for (int32_t i = 0; i < size; ++i) {
			value = (value << 8) | bytes[static_cast<size_t>(at + i)];
		}
		return value;
	}
};

void Refill(shadow_s& shadow, const zoxPacket& packet) {
	shadow.bytes.assign(packet.Data(), packet.Data() + packet.Length());
}

// A fixed-size read: the value at the position, or 0 and the flag.
template <typename Read>
void FixedRead(zoxPacket& packet, const shadow_s& shadow, int32_t size, Read read) {
	const bool fits = !packet.Error() && packet.Length() - packet.Position() >= size;
	const int32_t before = packet.Position();
	const uint64_t value = read();
	if (fits) {
		Check(!packet.Error());
		Check(value == shadow.BigEndian(before, size));
		Check(packet.Position() == before + size);
	} else {
		Check(packet.Error());
		Check(value == 0);
		Check(packet.Position() == before);
	}
}

uint64_t Bits(float value) {
	uint32_t bits;
	std::memcpy(&bits, &value, 4);
	return bits;
}

// The varint at the position as the wire form defines it; false when it is
// cut short or longer than 64 bits.
bool DecodeVarint(const shadow_s& shadow, int32_t at, uint64_t& value, int32_t& size) {
	value = 0;
	for (int32_t i = 0; i < zoxPacket::MAX_7BIT_BYTES && at + i < static_cast<int32_t>(shadow.bytes.size()); ++i) {
		const uint8_t byte = shadow.bytes[static_cast<size_t>(at + i)];
		if (i == zoxPacket::MAX_7BIT_BYTES - 1 && byte > 1) {
			return false;
		}
		value |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
		if (!(byte & 0x80)) {
			size = i + 1;
			return true;
		}
	}
	return false;
}

void Run(zoxPacket& packet, shadow_s& shadow, zoxPacket& small, zoxPacket& large, uint8_t op) {
	const int32_t count = kCounts[op >> 4];
	const int32_t before = packet.Position();
	const bool wasError = packet.Error();
	switch (op & 15) {
	case 0:
		FixedRead(packet, shadow, 1, [&] { return uint64_t(packet.ReadByte()); });
		break;
	case 1: {
		const uint8_t peeked = packet.PeekByte();
		if (!wasError && before < packet.Length()) {
			Check(peeked == shadow.bytes[static_cast<size_t>(before)] && !packet.Error());
		} else {
			Check(peeked == 0 && packet.Error());
		}
		Check(packet.Position() == before);
		break;
	}
	case 2:
		FixedRead(packet, shadow, 2, [&] { return uint64_t(uint16_t(packet.Readint16())); });
		break;
	case 3:
		FixedRead(packet, shadow, 2, [&] { return uint64_t(packet.Readuint16()); });
		break;
	case 4:
		FixedRead(packet, shadow, 4, [&] { return uint64_t(uint32_t(packet.Readint32())); });
		break;
	case 5:
		FixedRead(packet, shadow, 4, [&] { return uint64_t(packet.Readuint32()); });
		break;
	case 6:
		FixedRead(packet, shadow, 8, [&] { return packet.Readuint64(); });
		break;
	case 7:
		FixedRead(packet, shadow, 4, [&] { return Bits(packet.ReadFloat(static_cast<float>(count))); });
		break;
	case 8:
	case 9: {
		const int32_t components = (op & 15) == 8 ? 3 : 4;
		float read[4] = {};
		if (components == 3) {
			const zoxVec3 v = packet.ReadVec3();
			read[0] = v.x, read[1] = v.y, read[2] = v.z;
		} else {
			const zoxQuat q = packet.ReadQuat();
			read[0] = q.x, read[1] = q.y, read[2] = q.z, read[3] = q.w;
		}
		const int32_t whole = wasError ? 0 : (packet.Length() - before) / 4;
		const int32_t got = whole < components ? whole : components;
		Check(packet.Position() == before + 4 * got);
		Check(packet.Error() == (got < components));
		for (int32_t i = 0; i < components; ++i) {
			Check(Bits(read[i]) == (i < got ? shadow.BigEndian(before + 4 * i, 4) : 0));
		}
		break;
	}
	case 10: {
		uint64_t expected = 0;
		int32_t size = 0;
		const bool valid = !wasError && DecodeVarint(shadow, before, expected, size);
		const uint64_t value = packet.Read7bitEncode();
		Check(packet.Error() == !valid);
		Check(value == (valid ? expected : 0));
		Check(packet.Position() == before + (valid ? size : 0));
		break;
	}
	case 11: {
		uint64_t length = 0;
		int32_t size = 0;
		const bool valid = !wasError && DecodeVarint(shadow, before, length, size) &&
			length <= static_cast<uint64_t>(packet.Length() - before - size);
		const zoxStr text = packet.ReadString();
		Check(packet.Error() == !valid);
		if (valid) {
			Check(text.Length() == static_cast<int32_t>(length));
			Check(length == 0 || std::memcmp(text.c_str(), shadow.bytes.data() + before + size, length) == 0);
			Check(packet.Position() == before + size + static_cast<int32_t>(length));
		} else {
			Check(text.IsEmpty() && packet.Position() == before);
		}
		break;
	}
	case 12: {
		zoxPacket& dest = (count & 1) ? small : large;
		const bool fits = !wasError && count >= 0 && count <= dest.BufferSize() && count <= packet.Length() - before;
		Check(packet.ReadToNew(dest, count) == fits);
		Check(packet.Error() == !fits && dest.Error() == !fits);
		if (fits) {
			Check(dest.Length() == count && dest.Position() == 0);
			Check(count == 0 || std::memcmp(dest.Data(), shadow.bytes.data() + before, static_cast<size_t>(count)) == 0);
			Check(packet.Position() == before + count);
		} else {
			Check(dest.Length() == 0 && packet.Position() == before);
		}
		break;
	}
	case 13: {
		packet.NullRead(count);
		const bool moves = !wasError && count > 0 && count <= packet.Length() - before;
		Check(packet.Position() == before + (moves ? count : 0));
		Check(packet.Error() == (wasError || (count > 0 && !moves)));
		break;
	}
	case 14: {
		// zlib's own answer, in room enough to see anything too long.
		static std::vector<uint8_t> inflated(1 << 16);
		uLongf size = inflated.size();
		const int status = uncompress(inflated.data(), &size, shadow.bytes.data(), static_cast<uLong>(shadow.bytes.size()));
		const bool expected = status == Z_OK && size <= static_cast<uLongf>(zoxPacket::MAX_INFLATED) &&
			size <= static_cast<uLongf>(packet.BufferSize());
		const bool inflates = packet.Decompress();
		// zlib stops where the packet's bounded room ends: a longer stream
		// may fail differently, never succeed differently.
		if (status == Z_OK || status == Z_BUF_ERROR) {
			Check(inflates == expected);
		} else {
			Check(!inflates);
		}
		Check(packet.Error() == wasError);
		if (inflates) {
			Check(packet.Length() == static_cast<int32_t>(size) && packet.Position() == 0);
			Check(std::memcmp(packet.Data(), inflated.data(), size) == 0);
			Refill(shadow, packet);
		} else {
			Check(packet.Length() == static_cast<int32_t>(shadow.bytes.size()) && packet.Position() == before);
		}
		break;
	}
	default:
		if (count & 1) {
			packet.Clear();
			Check(!packet.Error() && packet.Length() == 0 && packet.Position() == 0);
			Refill(shadow, packet);
			return;
		} else {
			packet.PosReset();
			Check(packet.Position() == 0 && packet.Error() == wasError);
		}
		break;
	}
	Check(0 <= packet.Position() && packet.Position() <= packet.Length() && packet.Length() <= packet.BufferSize());
	// Only Clear lowers the flag.
	Check(packet.Error() || !wasError);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0 || size > 1 << 16) {
		return 0;
	}
	const size_t ops = data[0] & 31;
	if (size < 1 + ops) {
		return 0;
	}
	const uint8_t* bytes = data + 1 + ops;
	const int32_t length = static_cast<int32_t>(size - 1 - ops);
	const int32_t capacity = (data[0] & 0x80) || length > zoxPacket::MAX_INFLATED ? length : zoxPacket::MAX_INFLATED;
	zoxPacket packet(capacity > 0 ? capacity : 1);
	Check(packet.CopyFrom(bytes, length));
	shadow_s shadow;
	Refill(shadow, packet);
	zoxPacket small(8);
	zoxPacket large(zoxPacket::MAX_INFLATED);
	for (size_t i = 0; i < ops; ++i) {
		Run(packet, shadow, small, large, data[1 + i]);
	}
	// Then the whole rest as one reader would take it: every kind in turn.
	for (uint8_t op = 0; op < 14 && !packet.Error(); ++op) {
		Run(packet, shadow, small, large, static_cast<uint8_t>(0x40 | op));
	}
	return 0;
}

} // namespace PacketFuzz
