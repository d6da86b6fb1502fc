#pragma once
/*
  zoxPlayerCommandBuffer: on the server of a network game, the commands a
  remote machine sent for one of its players, oldest first. The client
  input message (game message 26) carries, for each player of the sending
  machine in the order of its player list, a change byte and the parts it
  announces; the server keeps one record per player id between messages,
  updates only the announced parts and appends a copy of the whole record,
  so parts not sent repeat their last value. A record may carry the
  client's own placement of its bike (position, group, rotation).

  Placements are counted in epochs. The server starts a new one whenever
  it puts the bike somewhere itself (a start, a respawn, a developer's
  teleport, a refused placement: NewPlacement) and sends the epoch with
  the bike's place in every tick's datagram; the client adopts both and
  stamps its later placements with it. A placement of an older epoch was
  sent before the client heard of the server's, so it is ignored, not
  refused: the server's flight stands. One of the current epoch is adopted
  when the bike can have flown there:
  - while the client is followed (its last placement was adopted, and so
    was every one since), within the bike's reach of that placement: the
    commands replayed since plus PLACEMENT_TICKS of its fastest flight and
    push, and PLACEMENT_SLACK;
  - once the server's flight stood for a command (a placement of an older
    epoch, none at all, a new epoch), within PLACEMENT_TICKS and the slack
    of a place the server sent the client since (SentPlace, the last
    PLACES_KEPT different ones), as the client adopting an epoch starts
    from one of those. The reach never grows while the client withholds the epoch:
    however long it waits, it can only come back near the server's flight.
  A client that has not heard the server's epoch since it last entered play
  (a join, a rejoin, a new round) sends no placement, and adopts the first
  epoch it hears whatever its number: one kept from before could match the
  server's by chance and be judged from a place the client never had. The
  server, as its player's commands are cleared (a level left, a slot taken
  by a new player), starts a new epoch and forgets where it followed the
  client from, so nothing sent before is judged against where the bike was.
  An honest client is never farther. One out of reach (a jump onto a
  pickup, the client's own choice of start) is refused: the server's
  flight stands and a new epoch starts there, so the client is put back
  and every placement it sent before that is ignored. Floats travel raw,
  so the placement arrives exactly as the client had it. A refusal is
  warned about at most once in WARNING_HOLD commands; those held back are
  counted in one warning as the hold ends, so none goes untold.

  Each game tick the game replays at most three queued commands per remote
  player (GetInputCount), running the player's and the bike's tick once per
  command: a player whose datagrams come in bursts catches up without
  running ahead. Commands that arrive while the player is not in the level
  (state 2 or 3) wait until it is.

  The queue is bounded: a machine that sends faster than the replay for long
  would otherwise grow it without end. An honest one never comes near it:
  its commands travel on the reliable channel, which holds at most a window
  of 1024 of them unacknowledged, so the burst a lossy line delivers after
  a gap is at most that window, and MAX_QUEUED takes a whole one on top of
  another still being replayed. Dropping one of a client that is followed
  would put its next placement past the reach counted from its last one,
  and the client would be refused and put back. At MAX_QUEUED the oldest
  command is dropped, with a developer warning naming the player.

  Outside data: ReadPlayerInput is the pure reader of one player's part of
  message 26 (bytes in, record or error out), shared by the server, the
  tests and the fuzzer. A message that runs out while reading disconnects
  its sender ("Illegal input length") and queues nothing.

  Threads: game thread (network messages run at the start of the tick).
*/
#include "framework/zoxArray.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxPlayerCmd.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxPacket;
class zoxPlayer;
class zoxPuppet;

class zoxPlayerCommandBuffer {
public:
	// Replayed per player and tick at most.
	static constexpr int32_t MAX_INPUTS_PER_TICK = 3;
	// Two windows of the reliable channel (RING_SLOTS), a command a tick.
	static constexpr uint32_t MAX_QUEUED = 2048;
	static constexpr uint32_t GRANULARITY = 64;
	static constexpr float PLACEMENT_TICKS = 2.0f;
	static constexpr float PLACEMENT_SLACK = 1.0f;
	// The places sent while the server's flight stands, kept for the
	// client's answer, each once however long the bike stands there: on a
	// line losing half its datagrams the channel holds a command for ten
	// seconds at times, while the server flies what it queued before.
	static constexpr uint32_t PLACES_KEPT = 1024;
	// Commands between two warnings about refused placements of one player.
	static constexpr int32_t WARNING_HOLD = 30;

	// Parts a record carries (the change byte, in message order but the
	// placement, which comes last).
	enum changed_e : uint8_t {
		CHANGED_PLACEMENT = 0x01,
		CHANGED_BUTTONS = 0x02,
		CHANGED_YAW = 0x04,
		CHANGED_PITCH = 0x08,
		CHANGED_MOVE = 0x10,
		CHANGED_PRIMARY = 0x20,
		CHANGED_SECONDARY = 0x40,
		CHANGED_EPOCH = 0x80,
	};

	struct cmdBuff_S {
		zoxPlayerCmd cmd;
		uint8_t epoch = 0;
		uint8_t primarySlot = 0;
		uint8_t secondarySlot = 0;
		uint8_t changed = 0;
		zoxVec3 origin;
		uint32_t group = 0;
		zoxQuat rotation;
	};

	explicit zoxPlayerCommandBuffer(zoxPlayer* owner) : m_cmdBuffers(GRANULARITY), m_pPlayer(owner) {}
	zoxPlayerCommandBuffer(const zoxPlayerCommandBuffer&) = delete;
	zoxPlayerCommandBuffer& operator=(const zoxPlayerCommandBuffer&) = delete;

	// Appends a copy; a full queue loses its oldest command first.
	void BufferInput(const cmdBuff_S& record);
	// How many to replay this tick: min(queued, 3) while the owner is in the
	// level (state 2 or 3), else 0.
	int32_t GetInputCount() const;
	// Applies the oldest queued command to the owner's bike (weapon slots,
	// and the placement when it carries one of this buffer's epoch) and
	// hands it back with its held counters rebuilt from the owner's command;
	// it stays queued until PopInput. An empty record when the owner is not
	// in the level or nothing waits.
	const cmdBuff_S& GrabNextInput();
	void PopInput();
	// On the simulating side: the bike was put at where by the server, not
	// flown there; a new epoch starts, which the client adopts. Elsewhere
	// (a client placing its own bike by the rules) nothing changes.
	void NewPlacement(const zoxVec3& where);
	// The server's: where the tick's datagram tells the client its bike is.
	// Kept while the server's flight stands, as the places the client may
	// adopt.
	void SentPlace(const zoxVec3& where);
	// Whether the bike can have flown to the record's placement.
	bool Reachable(const zoxPuppet& bike, const cmdBuff_S& record) const;
	// The server's flight stands, and a new epoch starts where it is.
	void RefusePlacement(const zoxPuppet& bike);
	// Drops the queued commands; on the simulating side a new epoch starts,
	// with nothing followed and no place kept yet.
	void ClearInputs();
	uint32_t QueuedCount() const { return m_cmdBuffers.Length(); }

	// Reads one player's part of message 26 into record: the change byte,
	// then each announced part; parts not announced keep their value. False
	// when the packet ran out (the record then holds what was read).
	static bool ReadPlayerInput(zoxPacket& packet, cmdBuff_S& record);
	// The sender's side: the change byte, then the parts it announces, from
	// record. False when the packet is full (its error flag then set).
	static bool WritePlayerInput(zoxPacket& packet, uint8_t changed, const cmdBuff_S& record);
	// The record the server keeps for a player id (0-15) between messages.
	static cmdBuff_S& ServerRecord(int32_t player);

	zoxArray<cmdBuff_S> m_cmdBuffers;
	// The server's: the epoch its placements take. A client's, for its own
	// players: the last one the server sent.
	uint8_t m_epoch = 0;
	// A client's, for its own players: the server's epoch was adopted since
	// the player last entered play.
	bool m_bEpochHeard = false;
	// The client's last adopted placement and the commands replayed since,
	// while it is followed.
	zoxVec3 m_anchor;
	int32_t m_iSinceAnchor = 0;
	bool m_bFollowed = false;
	// Commands left before a refusal is warned about again, and the
	// refusals held back meanwhile.
	int32_t m_iWarningHold = 0;
	uint32_t m_dwHeldWarnings = 0;
	uint32_t m_dwRefusedPlacements = 0;
	// Commands lost to a full queue, over the buffer's life.
	uint32_t m_dwDroppedCommands = 0;
	zoxPlayer* m_pPlayer;

private:
	// The server's flight stood from where: what it sends from now on is kept.
	void Unfollow(const zoxVec3& where);
	void KeepPlace(const zoxVec3& where);
	// The refusals held back, in one warning.
	void TellHeldRefusals();

	// A ring of the places sent since the server's flight last stood.
	zoxVec3 m_sentPlaces[PLACES_KEPT];
	uint32_t m_dwSentCount = 0;
	uint32_t m_dwSentNext = 0;
};

// The player layer's part of the session (gameSession_s::playerPart): the
// server's last received record per player id. They outlive games, so a new
// client on an id inherits them until its first message, which carries
// every part.
struct playerSession_s {
	zoxPlayerCommandBuffer::cmdBuff_S serverRecords[MAX_PLAYERS];
};

// The installed instance's player part, made on first use (the game's
// start-up makes it on the main thread, before the game thread runs).
playerSession_s& PlayerSession();
