#pragma once
/*
  zoxOnlineLanWire: the datagrams the LAN back end's instances exchange, the
  lobby browser's query and the hosts' answers included. Every datagram a
  peer sends is read through ParseLanDatagram alone: bytes in, a record or
  an error that names what is wrong out, never a crash.

  A datagram is the magic "ZXL", the version (LAN_VERSION), the kind, then
  the kind's fields, nothing after them. Numbers are big-endian; ids 8
  bytes and never 0 where one is named; a text is a length byte and that
  many bytes (no NUL), so none is longer than 255. Counts are one byte and
  bounded (members LAN_MAX_MEMBERS, lobby data LAN_MAX_DATA pairs, member
  data LAN_MAX_MEMBER_DATA); a member limit is 1 to LAN_MAX_MEMBERS, a
  lobby type 0 to 3, an entry result 0 to 3. No datagram is larger than
  LAN_MAX_DATAGRAM.

  Kinds and their fields:
    QUERY     nonce(4)                         browser -> discovery port
    ANNOUNCE  nonce(4) lobby                   host -> browser: the lobby's
              (its whole state, as STATE)      state, for the list
    JOIN      lobby user name                  member -> host, repeated as
                                               the member's keep-alive
    ENTERED   lobby result(1)                  host -> member
    STATE     lobby owner type(1) limit(1) joinable(1) members{id name}
              data{key value} memberData{id key value}   host -> members
    LEAVE     lobby user                       member -> host
    CLOSED    lobby                            host -> members
    MEMBERSET lobby user key value             member -> host
    PACKET    from bytes(rest, at most LAN_MAX_PACKET)   peer -> peer

  No project headers, so a test's peer or a tool can build it alone.
*/
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zoxOnline {

inline constexpr uint8_t LAN_VERSION = 1;
inline constexpr size_t LAN_MAX_DATAGRAM = 8192;
inline constexpr size_t LAN_MAX_PACKET = 4096;
inline constexpr size_t LAN_MAX_TEXT = 255;
inline constexpr size_t LAN_MAX_MEMBERS = 16;
inline constexpr size_t LAN_MAX_DATA = 16;
inline constexpr size_t LAN_MAX_MEMBER_DATA = 32;

enum lanKind_e : uint8_t {
	LAN_QUERY = 1,
	LAN_ANNOUNCE = 2,
	LAN_JOIN = 3,
	LAN_ENTERED = 4,
	LAN_STATE = 5,
	LAN_LEAVE = 6,
	LAN_CLOSED = 7,
	LAN_MEMBERSET = 8,
	LAN_PACKET = 9,
};

struct lanMemberData_s {
	uint64_t member = 0;
	std::string key;
	std::string value;
};

// One datagram; only the fields of its kind mean anything.
struct lanDatagram_s {
	lanKind_e kind = LAN_QUERY;
	uint32_t nonce = 0;
	uint64_t lobby = 0;
	// JOIN, LEAVE, MEMBERSET: the member; PACKET: the sender.
	uint64_t user = 0;
	std::string name;
	uint8_t result = 0;
	// STATE and ANNOUNCE.
	uint64_t owner = 0;
	uint8_t type = 0;
	uint8_t limit = 0;
	bool joinable = false;
	std::vector<std::pair<uint64_t, std::string>> members;
	std::vector<std::pair<std::string, std::string>> data;
	std::vector<lanMemberData_s> memberData;
	// MEMBERSET's key and value.
	std::string key;
	std::string value;
	// PACKET's bytes.
	std::vector<uint8_t> bytes;
};

// True with the record, or false with an error naming what is wrong.
bool ParseLanDatagram(const uint8_t* bytes, size_t length, lanDatagram_s& out, std::string& error);

// A PACKET written into out without allocating (the peer-to-peer path runs
// in the game's tick): its length, or 0 when it does not fit or breaks a
// bound.
size_t WriteLanPacket(uint64_t from, const uint8_t* bytes, size_t length, uint8_t* out, size_t capacity);

// The datagram's bytes; empty when the record breaks a bound (a text too
// long, too many members, a zero id where one is needed...), so nothing
// a reader would refuse is ever sent.
std::vector<uint8_t> WriteLanDatagram(const lanDatagram_s& record);

}
