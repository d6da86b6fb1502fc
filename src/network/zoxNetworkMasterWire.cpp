/*
 * Packs and unpacks the datagrams exchanged with a master server: heartbeats and list requests are
 * both written and checked here, list replies are read. Numbers travel high byte first. Addresses
 * in records pass through AddressField and PortField, and back through FromFields, which work on
 * the bytes in memory so that the result does not depend on the machine's byte order. The writers
 * do not check their buffer, so the caller must provide room for the full message.
 */
#include "network/zoxNetworkMasterWire.h"

#include "network/zoxNetworkDatagram.h"

#include <cstring>

namespace datagram = zoxNetworkDatagram;
namespace wire = zoxNetworkMasterWire;

namespace {

// The number whose little-endian bytes are the given ones, and back.
uint32_t MasterLE32(const uint8_t* bytes) {
	return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
		   (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void MasterPut32(uint8_t* out, uint32_t value) {
	out[0] = static_cast<uint8_t>(value >> 24);
	out[1] = static_cast<uint8_t>(value >> 16);
	out[2] = static_cast<uint8_t>(value >> 8);
	out[3] = static_cast<uint8_t>(value);
}

void MasterPut16(uint8_t* out, uint16_t value) {
	out[0] = static_cast<uint8_t>(value >> 8);
	out[1] = static_cast<uint8_t>(value);
}

uint32_t MasterGet32(const uint8_t* in) {
	return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
		   (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}

uint16_t MasterGet16(const uint8_t* in) { return static_cast<uint16_t>((in[0] << 8) | in[1]); }

}

// Memory bytes 1, 2, 3, 4 give 0x04030201, which MasterPut32 sends as 4, 3, 2, 1: a record holds
// the address bytes reversed.
uint32_t wire::AddressField(netAddress_t address) {
	uint8_t bytes[4];
	std::memcpy(bytes, &address.ip, 4);
	return MasterLE32(bytes);
}

uint16_t wire::PortField(netAddress_t address) {
	uint8_t bytes[2];
	std::memcpy(bytes, &address.port, 2);
	return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Undoes AddressField and PortField: 0x04030201 becomes the memory bytes 1, 2, 3, 4 again.
netAddress_t wire::FromFields(uint32_t addressField, uint16_t portField) {
	const uint8_t ip[4] = {static_cast<uint8_t>(addressField), static_cast<uint8_t>(addressField >> 8),
		static_cast<uint8_t>(addressField >> 16), static_cast<uint8_t>(addressField >> 24)};
	const uint8_t port[2] = {static_cast<uint8_t>(portField), static_cast<uint8_t>(portField >> 8)};
	netAddress_t address;
	std::memcpy(&address.ip, ip, 4);
	std::memcpy(&address.port, port, 2);
	return address;
}

// Fills 7 bytes: type, key, port. The port is written as a plain number, without the PortField
// step that records use.
int32_t wire::WriteHeartbeat(uint8_t* out, uint32_t key, uint16_t port) {
	out[0] = datagram::TYPE_HEARTBEAT;
	MasterPut32(out + 1, key);
	MasterPut16(out + 5, port);
	return HEARTBEAT_SIZE;
}

// Fills 11 bytes: type, key, and the record after which the list should continue.
int32_t wire::WriteListRequest(uint8_t* out, uint32_t key, netAddress_t after) {
	out[0] = datagram::TYPE_LIST;
	MasterPut32(out + 1, key);
	WriteRecord(out + 5, after);
	return LIST_REQUEST_SIZE;
}

void wire::WriteRecord(uint8_t* out, netAddress_t address) {
	MasterPut32(out, AddressField(address));
	MasterPut16(out + 4, PortField(address));
}

// Stops at the record cap, at a record with a zero address or port, which marks the end of the
// list, or when less than a record remains. 20 bytes hold three 6-byte records, and the last 2 are
// ignored. Without the end mark ended stays false, and the client goes on asking.
void wire::ReadListReply(const uint8_t* bytes, int32_t n, listReply_s& out) {
	out.count = 0;
	out.ended = false;
	for (int32_t at = 0; bytes && n - at >= RECORD_SIZE && out.count < MAX_RECORDS_PER_REPLY; at += RECORD_SIZE) {
		const uint32_t address = MasterGet32(bytes + at);
		const uint16_t port = MasterGet16(bytes + at + 4);
		if (address == 0 || port == 0) {
			out.ended = true;
			return;
		}
		out.records[out.count++] = FromFields(address, port);
	}
}

wire::request_s wire::ReadRequest(const uint8_t* bytes, int32_t n, uint32_t key) {
	request_s request;
	// Checked first, so that the fixed offsets read below lie within the datagram.
	if (!bytes || (n != HEARTBEAT_SIZE && n != LIST_REQUEST_SIZE)) {
		request.error = "wrong size";
		return request;
	}
	const uint8_t type = bytes[0];
	if (!((type == datagram::TYPE_HEARTBEAT && n == HEARTBEAT_SIZE) ||
			(type == datagram::TYPE_LIST && n == LIST_REQUEST_SIZE))) {
		request.error = "wrong type";
		return request;
	}
	if (MasterGet32(bytes + 1) != key) {
		request.error = "wrong key";
		return request;
	}
	if (type == datagram::TYPE_HEARTBEAT) {
		request.port = MasterGet16(bytes + 5);
		if (request.port == 0) {
			request.error = "port 0";
			return request;
		}
		request.kind = REQUEST_HEARTBEAT;
		return request;
	}
	request.after = FromFields(MasterGet32(bytes + 5), MasterGet16(bytes + 9));
	request.kind = REQUEST_LIST;
	return request;
}

const char* wire::ModeText(uint8_t mode) {
	// The menus' names of the rule sets, by game mode.
	static const char* const names[] = {
		"Singleplayer", "Free for all", "Flag chase", "Bounty", "Team bounty", "Team deathmatch", "Capture the flag"};
	// The mode can be a byte sent by a remote server, so it is bounded here: 6 gives "Capture the
	// flag", 7 gives "Unknown".
	return mode < sizeof(names) / sizeof(names[0]) ? names[mode] : "Unknown";
}
