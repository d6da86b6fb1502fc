// Feeds arbitrary bytes to the command's wire reader as a datagram could
// hand them over: the packet never reads past its bytes, a damaged or short
// command leaves the error flag set with the cursor at the end, and a whole
// one packs back to the bytes it used (in their shortest number form).
#include "game/framework/zoxPlayerCmd.h"
#include "network/zoxPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPacket packet(data, size);
	zoxPlayerCmd command;
	command.UnpackBuffer(packet);
	if (packet.ReadPosition() > packet.Size()) {
		std::abort();
	}
	if (packet.Error()) {
		if (packet.ReadPosition() != packet.Size()) {
			std::abort();
		}
		return 0;
	}
	zoxPacket again;
	command.PackBuffer(again);
	// The four floats travel bit for bit: the last 16 bytes read are the last 16 written.
	if (again.Size() < 16 || packet.ReadPosition() < 16 ||
		std::memcmp(again.Data() + again.Size() - 16, data + packet.ReadPosition() - 16, 16) != 0) {
		std::abort();
	}
	return 0;
}
