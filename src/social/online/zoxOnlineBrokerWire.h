#pragma once
/*
  zoxOnlineBrokerWire: the lines the loopback lobby broker (tools/broker) and
  its client back end exchange over TCP. Both ends read the other's bytes
  through ParseBrokerLine alone, so a broken or hostile peer meets one set
  of bounds and gets a clear error, never a crash.

  A line is at most MAX_LINE bytes before its "\n": tokens separated by one
  space. The first is a request's sequence number (1 to 4294967295) or "*"
  for an event; the second the verb; then the verb's fields, each either a
  decimal unsigned 64-bit number or a text written as lower-case hexadecimal
  ("-" for an empty text). Requests go to the broker, which answers each
  with "<seq> OK [id]" or "<seq> ERR <type> <text>"; events come from the
  broker unasked.

  Field shapes per verb (n number, t name of at most MAX_NAME bytes, k key
  of at most MAX_KEY, v value of at most MAX_VALUE, p packet of at most
  MAX_PACKET bytes; a trailing "*n" is a list of at most MAX_LIST numbers):
    requests  HELLO t; CREATE n n n; JOIN n; LEAVE n; TYPE n n; SET n k v;
              MEMBERSET n k v; LIST, or LIST k n; DATA n; P2P n p;
              PRESENCE k v; CLEARPRESENCE; INVITEOVERLAY v; PING (answered
              OK: a quiet client keeps its connection)
    answers   OK, or OK n; ERR n v
    events    AUTH n; CREATED n n; ENTERED n n; LEFT n n; DATA n n;
              LIST n n *n; STATE n n n n n; MEMBER n n t; LDATA n k v;
              MDATA n n k v; GONE n; MEMBERSTATE n n n; P2P n p;
              INVITE n v; JOINREQ n v; ERROR v (a line the broker refused,
              and why)
  A STATE line starts a lobby's whole state (lobby, owner, type, member
  limit, joinable) and the MEMBER, LDATA and MDATA lines after it fill it
  in, all before the event they explain.

  No project headers: the broker program builds this file on its own.
*/
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoxOnline {

inline constexpr size_t BROKER_MAX_LINE = 16384;
inline constexpr size_t BROKER_MAX_NAME = 255;
inline constexpr size_t BROKER_MAX_KEY = 255;
inline constexpr size_t BROKER_MAX_VALUE = 4095;
inline constexpr size_t BROKER_MAX_PACKET = 4096;
inline constexpr size_t BROKER_MAX_LIST = 100;

struct brokerField_s {
	bool isText = false;
	uint64_t number = 0;
	std::string text;
};

struct brokerLine_s {
	// 0 for an event.
	uint32_t seq = 0;
	bool isEvent = false;
	std::string verb;
	std::vector<brokerField_s> fields;

	uint64_t Number(size_t index) const { return index < fields.size() ? fields[index].number : 0; }
	const std::string& Text(size_t index) const;
};

// One line, without its "\n" (a "\r" before it is not allowed either).
// True with the record, or false with an error that names what is wrong.
bool ParseBrokerLine(std::string_view line, brokerLine_s& out, std::string& error);

// Writing, for both ends: a request, an answer or an event ("*" for seq 0
// with isEvent) from the verb and fields given, with the "\n".
std::string WriteBrokerLine(const brokerLine_s& line);
// Field makers.
brokerField_s BrokerNumber(uint64_t number);
brokerField_s BrokerText(std::string_view text);

}
