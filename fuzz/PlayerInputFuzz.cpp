// Feeds arbitrary bytes to the server's reader of the client input message
// as a datagram could hand them over: the first byte says how many players
// the sending machine has (1-8), then each player's part is read in turn.
// The packet never reads past its bytes (its capacity is exactly them), a
// part that runs out leaves the error flag set, a whole part takes exactly
// the bytes its change byte announces, and a record never keeps a stale
// change byte.
#include "game/player/zoxPlayerCommandBuffer.h"
#include "network/zoxPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace PlayerInputFuzz {

namespace {

// Bytes of a 7-bit variable-length number as it lies in the data.
size_t NumberLength(const uint8_t* data, size_t size) {
	size_t length = 0;
	while (length < size && length < static_cast<size_t>(zoxPacket::MAX_7BIT_BYTES)) {
		if (!(data[length++] & 0x80)) {
			return length;
		}
	}
	return 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0 || size > 1 << 16) {
		return 0;
	}
	const int players = 1 + (data[0] & 7);
	zoxPacket packet(size > 1 ? static_cast<int32_t>(size - 1) : 1);
	packet.CopyFrom(data + 1, static_cast<int32_t>(size - 1));
	zoxPlayerCommandBuffer::cmdBuff_S record;
	for (int i = 0; i < players; ++i) {
		const size_t start = static_cast<size_t>(packet.Position());
		const bool whole = zoxPlayerCommandBuffer::ReadPlayerInput(packet, record);
		if (packet.Position() > packet.Length()) {
			std::abort();
		}
		if (!whole) {
			if (!packet.Error()) {
				std::abort();
			}
			return 0;
		}
		const uint8_t* part = data + 1 + start;
		if (record.changed != part[0]) {
			std::abort();
		}
		// Fixed parts by bit; the two numbers measured where they lie.
		size_t expected = 1;
		const uint8_t changed = part[0];
		if (changed & zoxPlayerCommandBuffer::CHANGED_BUTTONS) {
			expected += NumberLength(part + expected, static_cast<size_t>(packet.Length()) - start - expected);
		}
		expected += (changed & zoxPlayerCommandBuffer::CHANGED_YAW) ? 4 : 0;
		expected += (changed & zoxPlayerCommandBuffer::CHANGED_PITCH) ? 4 : 0;
		expected += (changed & zoxPlayerCommandBuffer::CHANGED_MOVE) ? 8 : 0;
		expected += (changed & zoxPlayerCommandBuffer::CHANGED_PRIMARY) ? 1 : 0;
		expected += (changed & zoxPlayerCommandBuffer::CHANGED_SECONDARY) ? 1 : 0;
		expected += (changed & zoxPlayerCommandBuffer::CHANGED_EPOCH) ? 1 : 0;
		if (changed & zoxPlayerCommandBuffer::CHANGED_PLACEMENT) {
			expected += 12;
			expected += NumberLength(part + expected, static_cast<size_t>(packet.Length()) - start - expected);
			expected += 16;
		}
		if (static_cast<size_t>(packet.Position()) - start != expected) {
			std::abort();
		}
	}
	return 0;
}

} // namespace PlayerInputFuzz
