/*
 * Turns a payload into a checksummed, scrambled datagram and back, and judges whether compressing
 * it first would pay. Encode sums the plain bytes before scrambling them. On the way in, Read runs
 * Decode, which unscrambles and checks the sum, and then Expand, which inflates a compressed
 * payload. The functions share no state except the console variable behind ProtocolKey; callers
 * pass in the key and the buffers.
 */
#include "network/zoxNetworkDatagram.h"

#include "core/zoxCvar.h"
#include "framework/zoxCRC.h"
#include "network/zoxPacket.h"

#include <cstring>

namespace {

// Hidden and never saved: a built-in value that only a test or a deliberate
// split of builds changes.
zoxCvar net_protocolKey("net_protocolKey", CVF_INT | CVF_HIDDEN, "1299149398",
	"The key that scrambles datagrams to and from peers without a connection");

}

const char* zoxNetworkDatagram::ResultText(result_e result) {
	switch (result) {
	case RESULT_OK:
		return "ok";
	case RESULT_TOO_SHORT:
		return "shorter than a checksum and a type byte";
	case RESULT_TOO_LONG:
		return "longer than a datagram";
	case RESULT_BAD_CHECKSUM:
		return "checksum does not match";
	case RESULT_BAD_COMPRESSION:
		return "compressed payload does not inflate";
	case RESULT_NESTED_COMPRESSION:
		return "compressed payload inside a compressed one";
	}
	return "unknown";
}

// The setting's default is PROTOCOL_KEY written in decimal. The cast keeps the bit pattern, so a
// negative setting is a usable key as well.
uint32_t zoxNetworkDatagram::ProtocolKey() {
	return static_cast<uint32_t>(net_protocolKey.GetInt());
}

bool zoxNetworkDatagram::WorthCompressing(const uint8_t* payload, int32_t n) {
	if (!payload || n < MIN_COMPRESSED) {
		return false;
	}
	const int32_t sample = n < SAMPLE ? n : SAMPLE;
	uint16_t counts[256] = {};
	// The last four-byte run hashed to each entry (a first run of four zero
	// bytes counts as seen: zeros compress anyway).
	uint32_t seen[256] = {};
	int32_t repeats = 0;
	uint32_t run = 0;
	for (int32_t i = 0; i < sample; ++i) {
		counts[payload[i]] += 1;
		run = (run << 8) | payload[i];
		if (i < 3) {
			continue;
		}
		// The top 8 bits of the product pick one of the 256 entries. Two runs that share an entry
		// overwrite each other, which can only lose a repeat, since the whole run is compared.
		const uint32_t slot = (run * 2654435761u) >> 24;
		repeats += seen[slot] == run ? 1 : 0;
		seen[slot] = run;
	}
	// One position in eight starting a run seen before: deflate finds matches.
	if (repeats * 8 >= sample) {
		// A sample of 32 bytes passes with 4 repeats, one of 256 bytes with 32.
		return true;
	}
	// Otherwise only an uneven spread pays: two bytes drawn at random agree
	// more often than 2 in 256 (under 7 bits a byte), counted without the
	// pairs of a byte with itself.
	uint64_t squares = 0;
	for (const uint16_t count : counts) {
		squares += static_cast<uint64_t>(count) * count;
	}
	const uint64_t pairs = static_cast<uint64_t>(sample) * static_cast<uint64_t>(sample - 1);
	// Subtracting sample leaves the ordered pairs of equal bytes. For 256 bytes, 128 values seen
	// twice give 256 * 128 = 32768, not above 65280; 64 values seen four times give 768 * 128 =
	// 98304, which pays.
	return (squares - static_cast<uint64_t>(sample)) * 128 > pairs;
}

// Exclusive-or undoes itself, so the same call with the same key both scrambles and unscrambles.
void zoxNetworkDatagram::Scramble(uint8_t* bytes, int32_t n, uint32_t key) {
	const uint8_t keyBytes[4] = {static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
		static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
	uint32_t word;
	// Copying the key bytes in memory order makes the four-byte steps match the byte-wise rule on
	// a machine of either byte order.
	std::memcpy(&word, keyBytes, 4);
	int32_t i = 0;
	for (; i + 4 <= n; i += 4) {
		uint32_t chunk;
		std::memcpy(&chunk, bytes + i, 4);
		chunk ^= word;
		std::memcpy(bytes + i, &chunk, 4);
	}
	// The tail starts at a multiple of 4, so i AND 3 carries on with the right key byte.
	for (; i < n; ++i) {
		bytes[i] ^= keyBytes[i & 3];
	}
}

int32_t zoxNetworkDatagram::Encode(const uint8_t* payload, int32_t n, uint32_t key, uint8_t* out) {
	if (!payload || !out || n < 1 || n > MAX_PAYLOAD) {
		return -1;
	}
	const uint32_t crc = zoxCRC::Mem32(payload, static_cast<size_t>(n));
	out[0] = static_cast<uint8_t>(crc >> 24);
	out[1] = static_cast<uint8_t>(crc >> 16);
	out[2] = static_cast<uint8_t>(crc >> 8);
	out[3] = static_cast<uint8_t>(crc);
	std::memcpy(out + HEADER_SIZE, payload, static_cast<size_t>(n));
	Scramble(out + HEADER_SIZE, n, key);
	return HEADER_SIZE + n;
}

zoxNetworkDatagram::result_e zoxNetworkDatagram::Decode(const uint8_t* bytes, int32_t n, uint32_t key,
	zoxPacket& payload) {
	payload.Clear();
	if (!bytes || n < HEADER_SIZE + 1) {
		return RESULT_TOO_SHORT;
	}
	// This bound also keeps the copy below inside plain.
	if (n > MAX_SIZE || n - HEADER_SIZE > payload.BufferSize()) {
		return RESULT_TOO_LONG;
	}
	const uint32_t stored = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
		(static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
	const int32_t length = n - HEADER_SIZE;
	uint8_t plain[MAX_PAYLOAD];
	std::memcpy(plain, bytes + HEADER_SIZE, static_cast<size_t>(length));
	Scramble(plain, length, key);
	// The sum covers the plain bytes, so a datagram scrambled with another key is normally turned
	// away here too.
	if (zoxCRC::Mem32(plain, static_cast<size_t>(length)) != stored) {
		return RESULT_BAD_CHECKSUM;
	}
	if (!payload.CopyFrom(plain, length)) {
		payload.Clear();
		return RESULT_TOO_LONG;
	}
	return RESULT_OK;
}

zoxNetworkDatagram::result_e zoxNetworkDatagram::Expand(zoxPacket& payload, zoxPacket& scratch) {
	payload.PosReset();
	if (payload.Length() < 1 || payload.Data()[0] != TYPE_COMPRESSED) {
		return RESULT_OK;
	}
	// Skips the type byte, so that scratch receives the zlib stream alone.
	payload.ReadByte();
	scratch.Clear();
	if (!payload.ReadToNew(scratch, payload.Remaining()) || !scratch.Decompress()) {
		payload.Clear();
		return RESULT_BAD_COMPRESSION;
	}
	scratch.PosReset();
	if (scratch.Length() < 1 || scratch.Length() > MAX_PAYLOAD) {
		payload.Clear();
		return RESULT_BAD_COMPRESSION;
	}
	if (scratch.Data()[0] == TYPE_COMPRESSED) {
		payload.Clear();
		return RESULT_NESTED_COMPRESSION;
	}
	payload.Clear();
	if (!payload.CopyFrom(scratch.Data(), scratch.Length())) {
		payload.Clear();
		return RESULT_BAD_COMPRESSION;
	}
	return RESULT_OK;
}

zoxNetworkDatagram::result_e zoxNetworkDatagram::Read(const uint8_t* bytes, int32_t n, uint32_t key,
	zoxPacket& payload, zoxPacket& scratch) {
	const result_e decoded = Decode(bytes, n, key, payload);
	return decoded == RESULT_OK ? Expand(payload, scratch) : decoded;
}
