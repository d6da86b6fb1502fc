/*
 * Reads and writes the reliable channel's bundles and acknowledgements. ReadBundle walks the
 * entries and records offsets into the caller's bytes instead of copying them, so its result is of
 * use only while that buffer is kept. ReadAck does copy its map, which Holds then tests one bit at
 * a time. WriteAck and WriteEntry clear the packet they are given before building the matching
 * forms.
 */
#include "network/zoxNetworkReliable.h"

#include "network/zoxNetworkDatagram.h"
#include "network/zoxPacket.h"

namespace zoxNetworkReliable {

const char* ResultText(result_e result) {
	switch (result) {
	case READ_OK:
		return "ok";
	case READ_MALFORMED:
		return "malformed";
	case READ_TOO_FAR:
		return "sequence past the window";
	}
	return "unknown";
}

namespace {

int32_t ReadSequence(const uint8_t* at) {
	return static_cast<int32_t>((static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
		(static_cast<uint32_t>(at[2]) << 8) | at[3]);
}

// A varint from at, at most `left` bytes; false when it runs out or is over
// 64 bits. Lengths this large are refused by the caller.
bool ReadVarint(const uint8_t* at, int32_t left, uint64_t* value, int32_t* used) {
	uint64_t result = 0;
	for (int32_t i = 0; i < left && i < zoxPacket::MAX_7BIT_BYTES; ++i) {
		const uint8_t byte = at[i];
		// Nine bytes fill 63 bits, so a tenth can add no more than the value 1.
		if (i == zoxPacket::MAX_7BIT_BYTES - 1 && byte > 1) {
			return false;
		}
		result |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
		if (!(byte & 0x80)) {
			*value = result;
			*used = i + 1;
			return true;
		}
	}
	return false;
}

}

result_e ReadBundle(const uint8_t* bytes, int32_t n, int32_t received, bundle_s& out) {
	out.count = 0;
	if (!bytes || n < 0 || n > SLOT_SIZE) {
		return READ_MALFORMED;
	}
	int32_t at = 0;
	while (at < n) {
		if (n - at < 4) {
			out.count = 0;
			return READ_MALFORMED;
		}
		const int32_t sequence = ReadSequence(bytes + at);
		at += 4;
		uint64_t length = 0;
		int32_t used = 0;
		if (!ReadVarint(bytes + at, n - at, &length, &used)) {
			out.count = 0;
			return READ_MALFORMED;
		}
		at += used;
		// Widened to 64 bits so that the subtraction cannot overflow when the two lie far apart.
		// With received at 100, sequence 1124 passes and 1125 is too far.
		if (static_cast<int64_t>(sequence) - received > WINDOW) {
			out.count = 0;
			return READ_TOO_FAR;
		}
		// Checked while still unsigned 64-bit: after the narrowing below, a huge length could
		// become a small or negative step.
		if (length > static_cast<uint64_t>(SLOT_SIZE) || length > static_cast<uint64_t>(n - at)) {
			out.count = 0;
			return READ_MALFORMED;
		}
		// Every entry takes at least 5 bytes, so the array never fills.
		if (sequence > received && out.count < MAX_ENTRIES) {
			entry_s& entry = out.entries[out.count++];
			entry.sequence = sequence;
			entry.offset = at;
			entry.length = static_cast<int32_t>(length);
		}
		at += static_cast<int32_t>(length);
	}
	return READ_OK;
}

bool ack_s::Holds(int32_t slot) const {
	// With sequence 10, slot 11 is bit 0 and slot 20 is bit 9, which is bit 1 of byte 1. A slot at
	// or before sequence gives a negative bit and answers false.
	const int64_t bit = static_cast<int64_t>(slot) - sequence - 1;
	return bit >= 0 && bit < static_cast<int64_t>(heldBytes) * 8 && (held[bit / 8] >> (bit % 8)) & 1;
}

bool ReadAck(const uint8_t* bytes, int32_t n, ack_s& out) {
	out.heldBytes = 0;
	if (!bytes || n < 4 || n - 4 > HELD_BYTES) {
		return false;
	}
	out.sequence = ReadSequence(bytes);
	out.heldBytes = n - 4;
	for (int32_t i = 0; i < out.heldBytes; ++i) {
		out.held[i] = bytes[4 + i];
	}
	return true;
}

void WriteAck(zoxPacket& packet, int32_t sequence, const uint8_t* held, int32_t heldBytes) {
	packet.Clear();
	packet.WriteByte(zoxNetworkDatagram::TYPE_ACK);
	packet.Writeint32(sequence);
	if (!held) {
		return;
	}
	heldBytes = heldBytes < HELD_BYTES ? heldBytes : HELD_BYTES;
	// Holds answers false past the map's end, so trailing zero bytes carry nothing: 05 00 02 00
	// goes out as 05 00 02.
	while (heldBytes > 0 && held[heldBytes - 1] == 0) {
		--heldBytes;
	}
	for (int32_t i = 0; i < heldBytes; ++i) {
		packet.WriteByte(held[i]);
	}
}

bool WriteEntry(zoxPacket& entry, int32_t sequence, const zoxPacket& slot) {
	entry.Clear();
	entry.Writeint32(sequence);
	entry.Write7bitEncode(static_cast<uint64_t>(slot.Length()));
	entry.Append(slot);
	return !entry.Error();
}

}
