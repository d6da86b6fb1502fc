#pragma once
/*
  The server's datagram of every play-loop tick (type 7, unreliable): the
  type byte, the server's tick count (int32), then one record per player in
  play, in index order, until the end of the datagram: player index (byte),
  the placement epoch of the player's bike (byte, see zoxPlayerCommandBuffer),
  the packed command (varint buttons, four floats), bike position (three
  floats), level group (varint), bike rotation (four floats). Full values
  every time, so a lost datagram is simply replaced by the next.

  ReadTick and ReadRecord are the one reader of it, pure (bytes in, record
  or error out), shared by the client, the tests and the fuzzer. ReadRecord
  answers:
  - READ_OK: the record is whole and every value in range.
  - READ_REFUSED: read whole but not to be applied (player index above 15,
    a value not finite, a group the level does not have); refusal says why.
    The records behind it are still read.
  - READ_SHORT: the datagram ended inside the record; nothing more follows.

  Datagrams overtake each other: Newer says whether a tick count comes
  after the last one applied (wrapping), so an older one is dropped rather
  than moving bikes backwards.

  Threads: any; the reader keeps no state.
*/
#include "game/framework/zoxPlayerCmd.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <bit>
#include <cstdint>
#include <cstring>

class zoxPacket;

namespace zoxInputDatagram {

constexpr uint8_t TYPE = 7;
// The payload a datagram carries at most.
constexpr int32_t SIZE = 1196;
constexpr int32_t PLAYERS = 16;
// Type byte and tick count.
constexpr int32_t HEADER_BYTES = 5;
// Index, epoch, buttons (3 bytes at most), four floats, position, group (5 bytes at
// most), rotation.
constexpr int32_t RECORD_MOST = 1 + 1 + 3 + 16 + 12 + 5 + 16;
static_assert(HEADER_BYTES + PLAYERS * RECORD_MOST <= SIZE, "every player fits one datagram");

enum read_e : int32_t {
	READ_OK = 0,
	READ_REFUSED = 1,
	READ_SHORT = 2,
};

struct record_s {
	int32_t player = 0;
	uint8_t epoch = 0;
	zoxPlayerCmd cmd;
	zoxVec3 origin;
	uint32_t group = 0;
	zoxQuat rotation;
	// Why a refused record is not applied (a constant text).
	const char* refusal = "";
	// Refused only for its group.
	bool groupOutOfRange = false;
};

// From just after the type byte. False when the datagram is too short.
bool ReadTick(zoxPacket& packet, int32_t& tick);
// One record from the packet's position; groupCount: the groups of the
// level loaded here.
read_e ReadRecord(zoxPacket& packet, uint32_t groupCount, record_s& record);

namespace detail {

// Four bytes, most significant first.
inline uint8_t* PutWord(uint8_t* at, uint32_t word) {
	word = __builtin_bswap32(word);
	std::memcpy(at, &word, sizeof(word));
	return at + sizeof(word);
}

inline uint8_t* PutFloat(uint8_t* at, float value) {
	return PutWord(at, std::bit_cast<uint32_t>(value));
}

// 7 bits a byte, lowest group first, 0x80 on every byte but the last.
inline uint8_t* PutVarint(uint8_t* at, uint32_t value) {
	while (value > 0x7f) {
		*at++ = static_cast<uint8_t>((value & 0x7f) | 0x80);
		value >>= 7;
	}
	*at++ = static_cast<uint8_t>(value);
	return at;
}

}

// The writers fill a plain array of SIZE bytes: the header at its start,
// then each record where the last ended; each answers the bytes it wrote.
// They check no room, since HEADER_BYTES and PLAYERS records of RECORD_MOST
// bytes fit (the datagram is built every tick for every player: one bounds
// check per field was most of its cost).
inline int32_t WriteHeader(uint8_t* bytes, int32_t tick) {
	bytes[0] = TYPE;
	detail::PutWord(bytes + 1, static_cast<uint32_t>(tick));
	return HEADER_BYTES;
}

inline int32_t WriteRecord(uint8_t* at, int32_t player, uint8_t epoch, const zoxPlayerCmd& cmd,
	const zoxVec3& origin, uint32_t group, const zoxQuat& rotation) {
	using namespace detail;
	uint8_t* const start = at;
	*at++ = static_cast<uint8_t>(player);
	*at++ = epoch;
	// The command as zoxPlayerCmd::PackBuffer packs it.
	at = PutVarint(at, cmd.m_buttons);
	at = PutFloat(at, cmd.m_yaw);
	at = PutFloat(at, cmd.m_pitch);
	at = PutFloat(at, cmd.m_forward);
	at = PutFloat(at, cmd.m_strafe);
	at = PutFloat(at, origin.x);
	at = PutFloat(at, origin.y);
	at = PutFloat(at, origin.z);
	at = PutVarint(at, group);
	at = PutFloat(at, rotation.x);
	at = PutFloat(at, rotation.y);
	at = PutFloat(at, rotation.z);
	at = PutFloat(at, rotation.w);
	return static_cast<int32_t>(at - start);
}

// The tick comes after last (counts wrap).
inline bool Newer(int32_t tick, int32_t last) {
	return static_cast<int32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(last)) > 0;
}

}
