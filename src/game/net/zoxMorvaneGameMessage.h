#pragma once
/*
  The game messages as they lie on the reliable channel: one kind byte, then
  its fields (big-endian integers, raw floats, 7-bit numbers, strings with a
  7-bit length). ReadGameMessage is the one reader of them, pure (bytes in,
  record or error out), shared by the dispatcher, the tests and the fuzzer:
  it takes the kind byte and hands the rest to that kind's reader, from one
  table that also holds each kind's writer and says which side may send it
  (SentBy). WriteGameMessage is the one writer, pure too: the senders fill
  a record and write it, so that what is sent reads back as the record.

  What the reader answers:
  - READ_OK: the record holds the message, every field in range.
  - READ_IGNORED: the message was read whole and is to be dropped; the
    record's refusal says why. Whatever follows it is still read.
  - READ_SHORT: the run ended inside the message (or a field could not be
    read); the rest of the run is lost.
  - READ_BAD_KIND: a kind byte above the last message kind; only the kind
    byte was taken.

  Refused (READ_IGNORED): a player index above 15, a team outside -1 to 3,
  a rule set above 6, a game state other than the title screen in message
  10, a level path or name that is empty, absolute, climbs ("..") or holds a
  backslash or a drive colon, a number beyond its field, a non-finite float,
  and a snapshot naming more than eight local players. Names and skins are
  cut at NAME_CHARS, other texts at TEXT_CHARS, so that a whole snapshot
  fits one message (SNAPSHOT_MOST bytes, below the packet's 1196).

  The input message (26) has no player count of its own: the caller says
  how many records follow (the sending machine's players) and fills
  record.inputs with each player's last record, which the message changes.

  Threads: any; the reader keeps no state.
*/
#include "game/player/zoxPlayerCommandBuffer.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxPacket;

namespace zoxGameMessage {

enum kind_e : uint8_t {
	UPDATE_CVAR = 0,
	ADD_PLAYER = 1,
	REMOVE_PLAYER = 2,
	UPDATE_PLAYER = 3,
	SET_TEAM = 4,
	GAME_SNAPSHOT = 5,
	UPDATE_KILL = 6,
	UPDATE_SCORES = 7,
	UPDATE_TIME = 8,
	CHANGE_LEVEL = 9,
	SET_GAME_STATE = 10,
	PLAYER_DAMAGE = 11,
	PLAYER_RESPAWN = 12,
	SPAWN_PICKUP = 13,
	ON_PICKUP = 14,
	PICKUP_DISAPPEAR = 15,
	PICKUP_KILL = 16,
	SPAWN_PARTICLE = 17,
	PARTICLE_DETONATE = 18,
	REMOVE_PARTICLE = 19,
	TAKE_PRIMARY = 20,
	TAKE_SECONDARY = 21,
	UPDATE_GOALS = 22,
	UPDATE_POSITION = 23,
	ON_SCATTER = 24,
	END_LEVEL = 25,
	PLAYER_INPUT = 26,
	KIND_COUNT = 27,
};

enum read_e : int32_t {
	READ_OK = 0,
	READ_IGNORED = 1,
	READ_SHORT = 2,
	READ_BAD_KIND = 3,
};

constexpr int32_t PLAYERS = 16;
constexpr int32_t LOCAL_PLAYERS = 8;
constexpr int32_t TEAMS = 4;
// Player names and skins keep this many characters.
constexpr int32_t NAME_CHARS = 29;
// A level's name in the snapshot.
constexpr int32_t LEVEL_NAME_CHARS = 63;
// Setting names and values, reasons, level paths.
constexpr int32_t TEXT_CHARS = 255;
constexpr int32_t LAST_RULE_SET = 6;
constexpr int32_t TITLE_SCREEN_STATE = 1;
// The packet every message is written into.
constexpr int32_t MESSAGE_SIZE = 1196;
// The longest snapshot: kind, count, eight indices, sixteen players (flag,
// name, skin, user id), level name, rule set, state.
constexpr int32_t SNAPSHOT_MOST =
	2 + LOCAL_PLAYERS + PLAYERS * (1 + (1 + NAME_CHARS) * 2 + 8) + 1 + LEVEL_NAME_CHARS + 2;
static_assert(SNAPSHOT_MOST <= MESSAGE_SIZE);

struct snapshotPlayer_s {
	bool inGame = false;
	char name[NAME_CHARS + 1] = {};
	char skin[NAME_CHARS + 1] = {};
	uint64_t userId = 0;
};

// One message; which fields hold something depends on the kind.
struct record_s {
	uint8_t kind = 0;
	// Why an ignored message was refused (a constant text).
	const char* refusal = "";

	int32_t player = 0;
	int32_t team = 0;
	uint64_t userId = 0;
	// Kills (6), a player start (12), a weapon id (20, 21).
	uint32_t number = 0;
	// Setting name (0), player name (1, 3), reason (2), level path (9),
	// level name (5).
	char text[TEXT_CHARS + 1] = {};
	// Setting value (0), skin (3).
	char value[TEXT_CHARS + 1] = {};
	int32_t scores[TEAMS] = {};
	int16_t goals[TEAMS] = {};
	float time = 0.0f;
	int32_t gameMode = 0;
	int32_t state = 0;

	// Snapshot (5).
	int32_t localCount = 0;
	int32_t localPlayers[LOCAL_PLAYERS] = {};
	snapshotPlayer_s players[PLAYERS];

	// Damage (11).
	int16_t source = -1;
	float damage = 0.0f;
	float shield = 0.0f;
	float hull = 0.0f;
	zoxVec3 direction;
	float push = 0.0f;

	// Object messages (13-19, 23, 24): the object's id, and for a pickup
	// (13) or particle (17) what it is spawned with.
	int16_t objectId = -1;
	int32_t definition = 0;
	uint8_t entry = 0;
	int16_t owner = -1;
	int16_t parent = -1;
	zoxVec3 position;
	zoxVec3 velocity;
	zoxQuat rotation;
	uint32_t group = 0;
	float speed = 0.0f;
	bool appear = false;
	float life = 0.0f;
	int32_t alignment = 0;
	uint16_t flags = 0;
	// The tint as alpha, blue, green, red, the order of the wire.
	uint8_t tint[4] = {};
	float factor = 0.0f;

	// Input (26): one record per player of the sender, in its order.
	int32_t inputCount = 0;
	zoxPlayerCommandBuffer::cmdBuff_S inputs[LOCAL_PLAYERS];
};

// Reads one message from the packet's position. inputRecords: the records
// message 26 holds (0-8).
read_e ReadGameMessage(zoxPacket& packet, int32_t inputRecords, record_s& record);

// Writes the record's message (its kind byte, then the fields the kind
// carries) at the packet's position, as ReadGameMessage reads it back:
// texts cut where the reader cuts them (a level path never: cut, it would
// name another level), counts kept to their fields, message 26 one part per input
// record as its change byte (inputs[i].changed) announces. False when it did
// not fit (the packet's error is then set) or for a kind past the last.
bool WriteGameMessage(zoxPacket& packet, const record_s& record);

// One kind's reader: the fields after the kind byte, which record.kind holds.
using reader_t = read_e (*)(zoxPacket& packet, int32_t inputRecords, record_s& record);
// The reader of a kind; null for a kind past the last.
reader_t ReaderOf(uint8_t kind);

enum side_e : uint8_t {
	SIDE_SERVER = 0,
	SIDE_CLIENT = 1,
};
// The server sends the shared state; a client only its own players' names,
// teams and input. False for a kind past the last.
bool SentBy(uint8_t kind, side_e side);

// A level path a client may load: relative, not empty, no "..", no
// backslash, no drive colon.
bool SafeLevelPath(const char* path);

}
