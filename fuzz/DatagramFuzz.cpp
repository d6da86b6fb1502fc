// Feeds arbitrary bytes to the readers of what arrives on the network
// session's socket: the datagram decoder (checksum, unscrambling,
// inflation) and the handshake's connect request and accept readers.
// Input: four bytes of key (most significant first), then the datagram.
//
// A datagram that decodes is re-encoded with the same key into the same
// bytes; an inflated payload is 1 to 1196 bytes and never compressed again;
// an accept that reads as whole names a node from 1 to 16 and 1 to 8 player
// slots below 16.
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkLocal.h"
#include "network/zoxPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace DatagramFuzz {

namespace {

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size < 4) {
		return 0;
	}
	namespace datagram = zoxNetworkDatagram;
	const uint32_t key = (static_cast<uint32_t>(data[0]) << 24) | (static_cast<uint32_t>(data[1]) << 16) |
		(static_cast<uint32_t>(data[2]) << 8) | data[3];
	const uint8_t* bytes = data + 4;
	const int32_t length = size - 4 > 65536 ? 65536 : static_cast<int32_t>(size - 4);

	zoxPacket payload(datagram::MAX_PAYLOAD);
	zoxPacket scratch(datagram::MAX_PAYLOAD);
	const datagram::result_e decoded = datagram::Decode(bytes, length, key, payload);
	if (decoded != datagram::RESULT_OK) {
		Check(payload.Length() == 0);
		return 0;
	}
	Check(payload.Length() == length - datagram::HEADER_SIZE);
	uint8_t again[datagram::MAX_SIZE];
	Check(datagram::Encode(payload.Data(), payload.Length(), key, again) == length);
	Check(std::memcmp(again, bytes, static_cast<size_t>(length)) == 0);

	const datagram::result_e expanded = datagram::Expand(payload, scratch);
	if (expanded != datagram::RESULT_OK) {
		Check(payload.Length() == 0);
		return 0;
	}
	Check(payload.Length() >= 1 && payload.Length() <= datagram::MAX_PAYLOAD);
	Check(payload.Data()[0] != datagram::TYPE_COMPRESSED);

	payload.PosReset();
	payload.ReadByte();
	zoxPacket request(payload);
	netConnectRequest_s fields;
	zoxNetworkLocal::ReadConnectRequest(request, fields);
	Check(!fields.headerWhole || (fields.keyRead && fields.versionRead));

	netAccept_s accept;
	zoxNetworkLocal::ReadAccept(payload, accept);
	if (accept.ok) {
		Check(accept.node >= 1 && accept.node <= 16);
		Check(accept.players.Length() >= 1 && accept.players.Length() <= 8);
		for (const int32_t player : accept.players) {
			Check(player >= 0 && player < 16);
		}
	}
	return 0;
}

} // namespace DatagramFuzz
