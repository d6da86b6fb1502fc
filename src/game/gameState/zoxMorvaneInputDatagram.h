#pragma once
/*
  The server's datagram of every play-loop tick (type 7, unreliable): the
  type byte, the server's tick count (int32), then one record per player in
  play, in index order, until the end of the datagram: player index (byte),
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

#include <cstdint>

class zoxPacket;

namespace zoxInputDatagram {

constexpr uint8_t TYPE = 7;
// The payload a datagram carries at most.
constexpr int32_t SIZE = 1196;
constexpr int32_t PLAYERS = 16;
// Type byte and tick count.
constexpr int32_t HEADER_BYTES = 5;
// Index, buttons (3 bytes at most), four floats, position, group (5 bytes at
// most), rotation.
constexpr int32_t RECORD_MOST = 1 + 3 + 16 + 12 + 5 + 16;
static_assert(HEADER_BYTES + PLAYERS * RECORD_MOST <= SIZE, "every player fits one datagram");

enum read_e : int32_t {
	READ_OK = 0,
	READ_REFUSED = 1,
	READ_SHORT = 2,
};

struct record_s {
	int32_t player = 0;
	zoxPlayerCmd cmd;
	zoxVec3 origin;
	uint32_t group = 0;
	zoxQuat rotation;
	// Why a refused record is not applied (a constant text).
	const char* refusal = "";
	// Refused only for its group.
	bool groupOutOfRange = false;
};

// Clears the packet and writes the type byte and tick count.
void WriteHeader(zoxPacket& packet, int32_t tick);
void WriteRecord(zoxPacket& packet, int32_t player, const zoxPlayerCmd& cmd, const zoxVec3& origin, uint32_t group,
	const zoxQuat& rotation);

// From just after the type byte. False when the datagram is too short.
bool ReadTick(zoxPacket& packet, int32_t& tick);
// One record from the packet's position; groupCount: the groups of the
// level loaded here.
read_e ReadRecord(zoxPacket& packet, uint32_t groupCount, record_s& record);

// The tick comes after last (counts wrap).
inline bool Newer(int32_t tick, int32_t last) {
	return static_cast<int32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(last)) > 0;
}

}
