#pragma once
/*
  zoxNetworkMasterWire: the master server's datagrams as pure functions
  (bytes in, record out), shared by the master-server client, the
  project's own master server (tools/master), their tests and the fuzzer. Nothing here needs the
  engine.

  Integers travel most significant byte first. A list record carries an
  address and port as the socket layer stores them (network order in
  memory), each read as a little-endian number: 192.168.1.20 port 5029 is
  14 01 A8 C0 A5 13.

  Threads: any.
*/
#include "network/zoxNetworkAddress.h"

#include <cstdint>

namespace zoxNetworkMasterWire {

inline constexpr int32_t HEARTBEAT_SIZE = 7;
inline constexpr int32_t LIST_REQUEST_SIZE = 11;
inline constexpr int32_t RECORD_SIZE = 6;
// The records one list reply can carry: a reply is read into a payload-sized
// buffer.
inline constexpr int32_t MAX_RECORDS_PER_REPLY = 1196 / RECORD_SIZE;

// The two numbers a list record carries for an address.
uint32_t AddressField(netAddress_t address);
uint16_t PortField(netAddress_t address);
netAddress_t FromFields(uint32_t addressField, uint16_t portField);

// Writers: answer the bytes written into out (room for the size above).
int32_t WriteHeartbeat(uint8_t* out, uint32_t key, uint16_t port);
int32_t WriteListRequest(uint8_t* out, uint32_t key, netAddress_t after);
void WriteRecord(uint8_t* out, netAddress_t address);

// The records of one list reply, in order, up to the end mark (a record
// whose address or port field is 0); trailing bytes short of a record are
// ignored.
struct listReply_s {
	netAddress_t records[MAX_RECORDS_PER_REPLY];
	int32_t count = 0;
	bool ended = false;
};
void ReadListReply(const uint8_t* bytes, int32_t n, listReply_s& out);

// What a master receives: a heartbeat (port) or a list request (after).
enum request_e : int32_t {
	REQUEST_NONE = 0,
	REQUEST_HEARTBEAT,
	REQUEST_LIST,
};
struct request_s {
	request_e kind = REQUEST_NONE;
	uint16_t port = 0;
	netAddress_t after;
	// Why the datagram is not a request, for REQUEST_NONE.
	const char* error = "";
};
// A datagram of exactly the heartbeat's or the list request's size, its
// type byte and the key; anything else is REQUEST_NONE with a reason.
request_s ReadRequest(const uint8_t* bytes, int32_t n, uint32_t key);

// The rule set's name as the menus give it in English ("Free for all",
// "Capture the flag" ...; 0 "Singleplayer"), else "Unknown".
const char* ModeText(uint8_t mode);

}
