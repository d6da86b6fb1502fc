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

uint32_t zoxNetworkDatagram::ProtocolKey() {
	return static_cast<uint32_t>(net_protocolKey.GetInt());
}

void zoxNetworkDatagram::Scramble(uint8_t* bytes, int32_t n, uint32_t key) {
	const uint8_t keyBytes[4] = {static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
		static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
	uint32_t word;
	std::memcpy(&word, keyBytes, 4);
	int32_t i = 0;
	for (; i + 4 <= n; i += 4) {
		uint32_t chunk;
		std::memcpy(&chunk, bytes + i, 4);
		chunk ^= word;
		std::memcpy(bytes + i, &chunk, 4);
	}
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
	if (n > MAX_SIZE || n - HEADER_SIZE > payload.BufferSize()) {
		return RESULT_TOO_LONG;
	}
	const uint32_t stored = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
		(static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
	const int32_t length = n - HEADER_SIZE;
	uint8_t plain[MAX_PAYLOAD];
	std::memcpy(plain, bytes + HEADER_SIZE, static_cast<size_t>(length));
	Scramble(plain, length, key);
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
