#pragma once
/*
  zoxNetworkDatagram: the shape of every datagram two instances exchange,
  as pure functions (bytes in, payload or a reason out) shared by the
  session, its tests, the fuzzer and the tools.

  A datagram is a CRC-32 of the plain payload (zoxCRC::Mem32, stored most
  significant byte first), then the payload, each byte i exclusive-ored with
  byte i AND 3 of a 32-bit key (byte 0 the most significant). The payload
  is 1 to MAX_PAYLOAD bytes and begins with its type byte. A payload of type
  TYPE_COMPRESSED carries one zlib stream after that byte whose inflated form
  (at most MAX_PAYLOAD bytes) is the real payload, with its own type byte;
  a compressed payload inside a compressed one is refused, never inflated
  again.

  Keys: PROTOCOL_KEY scrambles what goes to and comes from peers without a
  connection (connect requests, anything from an unknown address); it is
  also the hidden setting net_protocolKey, so that two builds can be told
  apart on purpose. Connections use the session key the client chose.

  Threads: any.
*/
#include <cstdint>

class zoxPacket;

namespace zoxNetworkDatagram {

inline constexpr uint16_t DEFAULT_PORT = 5029;
inline constexpr uint16_t MASTER_PORT = 20700;
inline constexpr int32_t HEADER_SIZE = 4;
inline constexpr int32_t MAX_PAYLOAD = 1196;
inline constexpr int32_t MAX_SIZE = HEADER_SIZE + MAX_PAYLOAD;
inline constexpr uint32_t PROTOCOL_KEY = 0x4D6F7256;

enum type_e : uint8_t {
	TYPE_CONNECT = 1,
	TYPE_LEAVE = 2,
	TYPE_PING = 3,
	TYPE_BUNDLE = 4,
	// The server's answer to a connect request without a valid cookie: the
	// cookie to send again (32 bits), under the key the request gave.
	TYPE_COOKIE = 5,
	TYPE_INPUT = 7,
	TYPE_ACK = 9,
	TYPE_COMPRESSED = 10,
	TYPE_LIST = 11,
	TYPE_HEARTBEAT = 12,
	TYPE_CHALLENGE = 13,
};

enum result_e : int32_t {
	RESULT_OK = 0,
	RESULT_TOO_SHORT,
	RESULT_TOO_LONG,
	RESULT_BAD_CHECKSUM,
	RESULT_BAD_COMPRESSION,
	RESULT_NESTED_COMPRESSION,
};
const char* ResultText(result_e result);

// The key in force for peers without a connection: net_protocolKey.
uint32_t ProtocolKey();

// Whether n payload bytes are worth the deflate a compressed datagram
// costs: not under MIN_COMPRESSED bytes, where the stream's own header and
// check leave nothing to gain, nor when the first SAMPLE bytes look random
// (few repeated four-byte runs and a flat spread of byte values). A miss
// only sends a payload plain, which every reader takes as it is.
inline constexpr int32_t MIN_COMPRESSED = 32;
inline constexpr int32_t SAMPLE = 256;
bool WorthCompressing(const uint8_t* payload, int32_t n);

// Exclusive-ors n bytes with the key, byte i with key byte i AND 3.
void Scramble(uint8_t* bytes, int32_t n, uint32_t key);

// Writes the datagram of n payload bytes into out (room for HEADER_SIZE + n)
// and answers its length; -1, writing nothing, for n outside 1..MAX_PAYLOAD.
int32_t Encode(const uint8_t* payload, int32_t n, uint32_t key, uint8_t* out);

// Checks and unscrambles a datagram of n bytes into payload (cleared first,
// position 0). Anything but RESULT_OK leaves payload empty.
result_e Decode(const uint8_t* bytes, int32_t n, uint32_t key, zoxPacket& payload);

// Replaces a compressed payload by its inflated form (scratch is work room
// of MAX_PAYLOAD bytes); any other payload is left as it is. On failure the
// payload is cleared.
result_e Expand(zoxPacket& payload, zoxPacket& scratch);

// Decode, then Expand: the payload as the session dispatches it.
result_e Read(const uint8_t* bytes, int32_t n, uint32_t key, zoxPacket& payload, zoxPacket& scratch);

}
