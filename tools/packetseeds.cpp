// Writes the packet reader's fuzz seeds into a folder: real message bytes
// as the game writes them (client input records, a packed command, a
// snapshot of mixed fields, a compressed payload), each behind the fuzz
// target's header (how many operation bytes, then those bytes). Made at
// build time (never committed) with the game's own writers.
//
// usage: packetseeds FOLDER
#include "framework/zoxRegisterLinked.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/player/zoxPlayerCommandBuffer.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "network/zoxPacket.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using record_t = zoxPlayerCommandBuffer::cmdBuff_S;

// exact: the target's packet is exactly as long as its bytes, so that a
// read past them would leave the allocation.
bool Save(const std::string& path, const std::vector<uint8_t>& ops, const zoxPacket& packet, int32_t skip = 0,
	bool exact = false) {
	std::vector<uint8_t> bytes;
	bytes.push_back(static_cast<uint8_t>(ops.size() | (exact ? 0x80 : 0)));
	bytes.insert(bytes.end(), ops.begin(), ops.end());
	bytes.insert(bytes.end(), packet.Data() + skip, packet.Data() + packet.Length());
	std::FILE* file = std::fopen(path.c_str(), "wb");
	if (!file) {
		return false;
	}
	const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	return std::fclose(file) == 0 && written;
}

record_t Record(int32_t seed) {
	record_t record;
	record.cmd.m_buttons = static_cast<uint16_t>(0x1234 + seed);
	record.cmd.m_yaw = 0.03125f * static_cast<float>(seed);
	record.cmd.m_pitch = -0.5f;
	record.cmd.m_forward = 1.0f;
	record.cmd.m_strafe = -0.25f;
	record.primarySlot = 2;
	record.secondarySlot = 1;
	record.epoch = static_cast<uint8_t>(seed);
	record.origin = zoxVec3(1536.25f, -812.5f, 96.0f + static_cast<float>(seed));
	record.group = 300;
	record.rotation = zoxQuat(0.0f, 0.0f, 0.38268343f, 0.92387953f);
	return record;
}

// Client input: kind 26, then one record per local player.
void InputMessage(zoxPacket& packet, const std::vector<uint8_t>& changes) {
	packet.Clear();
	packet.WriteByte(26);
	for (size_t i = 0; i < changes.size(); ++i) {
		zoxPlayerCommandBuffer::WritePlayerInput(packet, changes[i], Record(static_cast<int32_t>(i)));
	}
}

// The catch-up snapshot's layout: node's player indices, sixteen players
// (in-game flag, name, skin, online id), level, mode and state.
void Snapshot(zoxPacket& packet) {
	packet.Clear();
	packet.WriteByte(5);
	packet.WriteByte(2);
	packet.WriteByte(3);
	packet.WriteByte(4);
	for (int32_t player = 0; player < 16; ++player) {
		packet.WriteByte(player < 6 ? 1 : 0);
		packet.WriteString(zoxStr(player < 6 ? "Rider" : ""), 29);
		packet.WriteString(zoxStr("Skin_Didizorid"), 29);
		packet.Writeuint64(player < 6 ? 0x0001000000000000ull | static_cast<uint64_t>(player) : 0);
	}
	packet.WriteString(zoxStr("alpha"), 64);
	packet.WriteByte(1);
	packet.WriteByte(2);
}

}

int main(int argc, char** argv) {
	zox::RegisterLinked();
	if (argc != 2) {
		std::fprintf(stderr, "usage: packetseeds FOLDER\n");
		return 2;
	}
	const std::string folder = std::string(argv[1]) + "/";
	zoxPacket packet(zoxPacket::MAX_INFLATED);
	bool ok = true;

	InputMessage(packet, {0xFF, 0xFE});
	// Kind, flags, buttons, then floats as the reader takes them.
	ok &= Save(folder + "seed-input-first.bin", {0x00, 0x00, 0x0A, 0x07, 0x07, 0x07, 0x07}, packet);
	InputMessage(packet, {0x00, 0x01, 0x10});
	ok &= Save(folder + "seed-input-quiet.bin", {}, packet);
	ok &= Save(folder + "seed-input-exact.bin", {0x00, 0x08, 0x0A, 0x09}, packet, 0, true);

	packet.Clear();
	Record(7).cmd.PackBuffer(packet);
	ok &= Save(folder + "seed-command.bin", {0x0A, 0x07, 0x07, 0x07, 0x07}, packet);

	Snapshot(packet);
	ok &= Save(folder + "seed-snapshot.bin", {0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x0B, 0x06}, packet);

	// A payload of eight players' records, compressed as the session sends it;
	// the target inflates what follows the type byte.
	InputMessage(packet, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
	if (!packet.Compress(10)) {
		std::fprintf(stderr, "packetseeds: the input message did not compress\n");
		return 1;
	}
	ok &= Save(folder + "seed-compressed.bin", {0x0E, 0x00, 0x00, 0x0A}, packet, 1);
	if (!ok) {
		std::fprintf(stderr, "packetseeds: cannot write into %s\n", argv[1]);
		return 1;
	}
	return 0;
}
