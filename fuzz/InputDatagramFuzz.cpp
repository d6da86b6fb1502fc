// Feeds arbitrary bytes to the reader of the server's per-tick input
// datagram, as a hostile server or a damaged datagram could hand them over.
// The first byte is the number of groups the level has here; the rest is
// the datagram after its type byte.
//
// Records are read one after another as the client does: each read moves
// forward (or ends the datagram), never past the bytes; a record read as
// valid names a player 0-15, holds only finite numbers and a group the
// level has; a refused one says why.
#include "game/net/zoxMorvaneInputDatagram.h"
#include "network/zoxPacket.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace InputDatagramFuzz {

namespace {

using namespace zoxInputDatagram;

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

bool Finite(const record_s& r) {
	return std::isfinite(r.cmd.m_yaw) && std::isfinite(r.cmd.m_pitch) && std::isfinite(r.cmd.m_forward) &&
		std::isfinite(r.cmd.m_strafe) && std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
		std::isfinite(r.origin.z) && std::isfinite(r.rotation.x) && std::isfinite(r.rotation.y) &&
		std::isfinite(r.rotation.z) && std::isfinite(r.rotation.w);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0 || size > 1 << 16) {
		return 0;
	}
	const uint32_t groups = data[0];
	zoxPacket packet(size > 1 ? static_cast<int32_t>(size - 1) : 1);
	packet.CopyFrom(data + 1, static_cast<int32_t>(size - 1));
	int32_t tick = 0;
	if (!ReadTick(packet, tick)) {
		Check(packet.Error());
		return 0;
	}
	record_s record;
	while (packet.Remaining() > 0) {
		const int32_t before = packet.Position();
		const read_e read = ReadRecord(packet, groups, record);
		Check(packet.Position() <= packet.Length());
		if (read == READ_SHORT) {
			Check(packet.Error());
			return 0;
		}
		Check(!packet.Error() && packet.Position() > before);
		if (read == READ_OK) {
			Check(record.player >= 0 && record.player < PLAYERS && record.group < groups && Finite(record));
		} else {
			Check(read == READ_REFUSED && record.refusal != nullptr && record.refusal[0] != '\0');
		}
	}
	return 0;
}

} // namespace InputDatagramFuzz
