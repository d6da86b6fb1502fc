/*
 * Turns the server's tick datagram back into a tick count and player records. ReadTick runs once,
 * then ReadRecord once per record, each call starting where the last one stopped. A record that
 * was read whole but refused leaves the packet at the next one, so the caller can go on.
 */
#include "game/net/zoxMorvaneInputDatagram.h"

#include "network/zoxPacket.h"

#include <cmath>
#include <cstdint>

namespace zoxInputDatagram {

namespace {

bool Finite(const zoxVec3& v) {
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const zoxQuat& q) {
	return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

read_e Refuse(record_s& record, const char* why) {
	record.refusal = why;
	return READ_REFUSED;
}

}

bool ReadTick(zoxPacket& packet, int32_t& tick) {
	tick = packet.Readint32();
	return !packet.Error();
}

read_e ReadRecord(zoxPacket& packet, uint32_t groupCount, record_s& record) {
	record.refusal = "";
	record.groupOutOfRange = false;
	record.player = packet.ReadByte();
	record.epoch = packet.ReadByte();
	record.cmd.UnpackBuffer(packet);
	record.origin = packet.ReadVec3();
	const uint64_t group = packet.Read7bitEncode();
	record.rotation = packet.ReadQuat();
	// Asked once, after the last field: until this passes, none of the values above may be relied
	// on.
	if (packet.Error()) {
		return READ_SHORT;
	}
	// A group past 32 bits stays out of range rather than wrapping into it.
	record.group = group <= UINT32_MAX ? static_cast<uint32_t>(group) : UINT32_MAX;
	if (record.player >= PLAYERS) {
		return Refuse(record, "player index out of range");
	}
	const zoxPlayerCmd& cmd = record.cmd;
	if (!std::isfinite(cmd.m_yaw) || !std::isfinite(cmd.m_pitch) || !std::isfinite(cmd.m_forward) ||
		!std::isfinite(cmd.m_strafe) || !Finite(record.origin) || !Finite(record.rotation)) {
		return Refuse(record, "number not finite");
	}
	// Compared before narrowing and tested last: with groupCount 12, group 11 passes and 12 is
	// refused, index and numbers being already accepted.
	if (group >= groupCount) {
		record.groupOutOfRange = true;
		return Refuse(record, "group out of range");
	}
	return READ_OK;
}

}
