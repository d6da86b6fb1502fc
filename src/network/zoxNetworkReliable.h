#pragma once
/*
  zoxNetworkReliable: the wire forms of the reliable channel, as pure
  functions (bytes in, entries or a reason out) shared by the session, its
  tests and the fuzzer.

  Game messages queued for a node are gathered into slots, one per 32-bit
  sequence number, at most SLOT_SIZE bytes each; a node keeps WINDOW slots
  each way (slot = sequence AND WINDOW - 1). A bundle (datagram type 4)
  carries whole slots: after its type byte, repeated to the end, the
  sequence (signed 32-bit, big-endian), the slot's length (7-bit varint)
  and its bytes. An acknowledgement (type 9) carries the receiver's last
  run sequence (signed 32-bit), then a map of the slots it holds past it,
  not yet run: bit i (low bit first) of byte i / 8 for sequence + 1 + i, at
  most WINDOW / 8 bytes, cut after its last set byte (none when it holds
  nothing). The sender resends only what the map shows missing.

  The readers take everything from the peer as hostile: a bundle is read
  whole before anything of it is kept, and a sequence or length that lies
  outside the receiver's window is reported, never used as an index.

  Threads: any.
*/
#include <cstdint>

class zoxPacket;

namespace zoxNetworkReliable {

inline constexpr int32_t WINDOW = 1024;
inline constexpr int32_t SLOT_SIZE = 1196;
// An entry's header in a bundle: sequence and the longest length varint.
inline constexpr int32_t ENTRY_MARGIN = 8;
// The longest message one slot takes: the rest is the entry's header.
inline constexpr int32_t MAX_MESSAGE = SLOT_SIZE - ENTRY_MARGIN;
// The most entries a bundle can hold: 4 bytes of sequence, 1 of length.
inline constexpr int32_t MAX_ENTRIES = (SLOT_SIZE - 1) / 5;

enum result_e : int32_t {
	READ_OK = 0,
	// Cut short, a length past the bytes held or over SLOT_SIZE.
	READ_MALFORMED,
	// A sequence more than WINDOW past what the receiver has run.
	READ_TOO_FAR,
};
const char* ResultText(result_e result);

// One slot a bundle carries for the receiver: its sequence and where its
// bytes lie in the bundle.
struct entry_s {
	int32_t sequence = 0;
	int32_t offset = 0;
	int32_t length = 0;
};

struct bundle_s {
	// Only the entries the receiver has not run yet (received < sequence),
	// in bundle order; older ones are read past.
	entry_s entries[MAX_ENTRIES];
	int32_t count = 0;
};

// Reads the n bytes after a bundle's type byte against the receiver's last
// run sequence. Anything but READ_OK leaves no entry.
result_e ReadBundle(const uint8_t* bytes, int32_t n, int32_t received, bundle_s& out);

inline constexpr int32_t HELD_BYTES = WINDOW / 8;

// An acknowledgement: the last sequence run and the map of slots held past it.
struct ack_s {
	int32_t sequence = 0;
	uint8_t held[HELD_BYTES] = {};
	int32_t heldBytes = 0;

	// Whether the map shows the slot held; false for any outside it.
	bool Holds(int32_t slot) const;
};

// Reads the n bytes after an acknowledgement's type byte; false when the
// sequence is cut short or the map is longer than the window.
bool ReadAck(const uint8_t* bytes, int32_t n, ack_s& out);

// The acknowledgement of everything up to sequence, with the map of held
// slots (heldBytes of held, trailing empty bytes left off), type byte first.
void WriteAck(zoxPacket& packet, int32_t sequence, const uint8_t* held = nullptr, int32_t heldBytes = 0);

// One bundle entry: sequence, length, the slot's bytes. False (the entry's
// error flag set) when it does not fit the entry packet.
bool WriteEntry(zoxPacket& entry, int32_t sequence, const zoxPacket& slot);

}
