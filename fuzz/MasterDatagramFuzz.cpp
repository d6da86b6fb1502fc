// Feeds arbitrary bytes to the readers of the master server's datagrams:
// the list reply and the info reply the client reads, and the heartbeat and
// list request the stand-in master reads. The first byte chooses the
// reader, modulo 3; the rest is the datagram (the info reply's payload after
// its type byte).
//
// A list reply's records are never zero fields and write back into the same
// bytes; a request that reads is of its exact size and writes back into the
// same bytes; an info reply that reads gives an entry with its display line.
#include "network/zoxNetworkMaster.h"
#include "network/zoxNetworkMasterWire.h"
#include "network/zoxPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace MasterDatagramFuzz {

namespace {

namespace wire = zoxNetworkMasterWire;

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

constexpr uint32_t KEY = 0x4D6F7256;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size < 1) {
		return 0;
	}
	const uint8_t* bytes = data + 1;
	const int32_t length = size - 1 > 4096 ? 4096 : static_cast<int32_t>(size - 1);
	switch (data[0] % 3) {
	case 0: {
		wire::listReply_s reply;
		wire::ReadListReply(bytes, length, reply);
		Check(reply.count >= 0 && reply.count <= wire::MAX_RECORDS_PER_REPLY);
		for (int32_t i = 0; i < reply.count; ++i) {
			Check(reply.records[i].ip != 0 && reply.records[i].port != 0);
			uint8_t again[wire::RECORD_SIZE];
			wire::WriteRecord(again, reply.records[i]);
			Check(std::memcmp(again, bytes + i * wire::RECORD_SIZE, wire::RECORD_SIZE) == 0);
		}
		break;
	}
	case 1: {
		const wire::request_s request = wire::ReadRequest(bytes, length, KEY);
		uint8_t again[wire::LIST_REQUEST_SIZE];
		if (request.kind == wire::REQUEST_HEARTBEAT) {
			Check(length == wire::HEARTBEAT_SIZE && request.port != 0);
			Check(wire::WriteHeartbeat(again, KEY, request.port) == length);
			Check(std::memcmp(again, bytes, static_cast<size_t>(length)) == 0);
		} else if (request.kind == wire::REQUEST_LIST) {
			Check(wire::WriteListRequest(again, KEY, request.after) == length);
			Check(std::memcmp(again, bytes, static_cast<size_t>(length)) == 0);
		} else {
			Check(request.error && *request.error);
		}
		break;
	}
	default: {
		zoxPacket payload(1196);
		if (!payload.CopyFrom(bytes, length > 1196 ? 1196 : length)) {
			return 0;
		}
		zoxNetworkMaster::netEntry_t entry;
		entry.ping = 0.05f;
		zoxNetworkMaster::ProcessBroadcast(entry, payload, netAddress_t::FromHostOrder(0x7f000001, 5029));
		Check(!entry.valid || entry.display.Length() > 0);
		break;
	}
	}
	return 0;
}

} // namespace MasterDatagramFuzz
