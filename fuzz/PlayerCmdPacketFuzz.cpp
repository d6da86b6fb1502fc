// Feeds arbitrary bytes to the command's wire reader as a datagram could
// hand them over: the packet never reads past its bytes (its capacity is
// exactly them), a short command leaves the error flag set, and a whole one
// packs back to the bytes it used: the four floats bit for bit.
#include "game/framework/zoxPlayerCmd.h"
#include "network/zoxPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size > 1 << 16) {
		return 0;
	}
	zoxPacket packet(size > 0 ? static_cast<int32_t>(size) : 1);
	packet.CopyFrom(data, static_cast<int32_t>(size));
	zoxPlayerCmd command;
	command.UnpackBuffer(packet);
	if (packet.Position() > packet.Length()) {
		std::abort();
	}
	if (packet.Error()) {
		// Only a command longer than the bytes fails: the mask takes at
		// least one byte and the floats sixteen.
		if (size >= 1 + 16 && (data[0] & 0x80) == 0) {
			std::abort();
		}
		return 0;
	}
	zoxPacket again(32);
	command.PackBuffer(again);
	const size_t read = static_cast<size_t>(packet.Position());
	if (again.Error() || again.Length() < 16 || read < 17 ||
		std::memcmp(again.Data() + again.Length() - 16, data + read - 16, 16) != 0) {
		std::abort();
	}
	return 0;
}
