// Feeds arbitrary bytes to the reader of the game messages in one delivered
// slot, as a hostile server or client could send them. The first byte says
// how many input records message 26 holds (0-8); the rest is the slot.
//
// Messages are read one after another as the dispatcher does: each read
// moves forward (or ends the slot), never past the bytes; a message read as
// valid holds only values in range (players 0-15, teams -1 to 3, rule sets
// up to 6, state 1 in message 10, finite numbers, safe level paths, names of
// at most 29 characters); a refused one says why. A valid message written
// back by the one writer reads back as the same record: what a sender
// writes is what its receiver reads.
#include "game/net/zoxMorvaneGameMessage.h"
#include "network/zoxPacket.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace GameMessageFuzz {

namespace {

using namespace zoxGameMessage;

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

void CheckValid(const record_s& m) {
	switch (m.kind) {
	case ADD_PLAYER:
	case UPDATE_PLAYER:
		Check(std::strlen(m.text) <= NAME_CHARS && std::strlen(m.value) <= NAME_CHARS);
		[[fallthrough]];
	case REMOVE_PLAYER:
	case UPDATE_KILL:
	case PLAYER_DAMAGE:
	case PLAYER_RESPAWN:
	case TAKE_PRIMARY:
	case TAKE_SECONDARY:
		Check(m.player >= 0 && m.player < PLAYERS);
		break;
	case SET_TEAM:
		Check(m.player >= 0 && m.player < PLAYERS && m.team >= -1 && m.team < TEAMS);
		break;
	case GAME_SNAPSHOT:
		Check(m.localCount <= LOCAL_PLAYERS && m.gameMode <= LAST_RULE_SET);
		for (int32_t i = 0; i < m.localCount; ++i) {
			Check(m.localPlayers[i] < PLAYERS);
		}
		for (const snapshotPlayer_s& p : m.players) {
			Check(std::strlen(p.name) <= NAME_CHARS && std::strlen(p.skin) <= NAME_CHARS);
		}
		Check(m.text[0] == '\0' || (SafeLevelPath(m.text) && std::strchr(m.text, '/') == nullptr));
		break;
	case CHANGE_LEVEL:
		Check(m.gameMode <= LAST_RULE_SET && SafeLevelPath(m.text));
		break;
	case SET_GAME_STATE:
		Check(m.state == TITLE_SCREEN_STATE);
		break;
	case UPDATE_TIME:
		Check(std::isfinite(m.time));
		break;
	default:
		break;
	}
}

// Every field of two reads of one message, floats by their bits.
bool SameMessage(const record_s& a, const record_s& b) {
	const auto same = [](const void* x, const void* y, size_t size) { return std::memcmp(x, y, size) == 0; };
	bool equal = a.kind == b.kind && a.player == b.player && a.team == b.team && a.userId == b.userId &&
		a.number == b.number && std::strcmp(a.text, b.text) == 0 && std::strcmp(a.value, b.value) == 0 &&
		same(a.scores, b.scores, sizeof(a.scores)) && same(a.goals, b.goals, sizeof(a.goals)) &&
		same(&a.time, &b.time, sizeof(a.time)) && a.gameMode == b.gameMode && a.state == b.state &&
		a.source == b.source && same(&a.damage, &b.damage, sizeof(float)) &&
		same(&a.shield, &b.shield, sizeof(float)) && same(&a.hull, &b.hull, sizeof(float)) &&
		same(&a.direction, &b.direction, sizeof(a.direction)) && same(&a.push, &b.push, sizeof(float)) &&
		a.objectId == b.objectId && a.definition == b.definition && a.entry == b.entry && a.owner == b.owner &&
		a.parent == b.parent && same(&a.position, &b.position, sizeof(a.position)) &&
		same(&a.velocity, &b.velocity, sizeof(a.velocity)) && same(&a.rotation, &b.rotation, sizeof(a.rotation)) &&
		a.group == b.group && same(&a.speed, &b.speed, sizeof(float)) && a.appear == b.appear &&
		same(&a.life, &b.life, sizeof(float)) && a.alignment == b.alignment && a.flags == b.flags &&
		same(a.tint, b.tint, sizeof(a.tint)) && same(&a.factor, &b.factor, sizeof(float)) &&
		a.localCount == b.localCount && a.inputCount == b.inputCount;
	if (a.kind == GAME_SNAPSHOT) {
		equal = equal && same(a.localPlayers, b.localPlayers, sizeof(a.localPlayers[0]) * static_cast<size_t>(a.localCount));
		for (int32_t i = 0; i < PLAYERS; ++i) {
			const snapshotPlayer_s& p = a.players[i];
			const snapshotPlayer_s& q = b.players[i];
			equal = equal && p.inGame == q.inGame && std::strcmp(p.name, q.name) == 0 &&
				std::strcmp(p.skin, q.skin) == 0 && p.userId == q.userId;
		}
	}
	for (int32_t i = 0; i < a.inputCount; ++i) {
		const zoxPlayerCommandBuffer::cmdBuff_S& p = a.inputs[i];
		const zoxPlayerCommandBuffer::cmdBuff_S& q = b.inputs[i];
		equal = equal && p.changed == q.changed && p.cmd.m_buttons == q.cmd.m_buttons &&
			same(&p.cmd.m_yaw, &q.cmd.m_yaw, sizeof(float)) && same(&p.cmd.m_pitch, &q.cmd.m_pitch, sizeof(float)) &&
			same(&p.cmd.m_forward, &q.cmd.m_forward, sizeof(float)) &&
			same(&p.cmd.m_strafe, &q.cmd.m_strafe, sizeof(float)) && p.primarySlot == q.primarySlot &&
			p.secondarySlot == q.secondarySlot && p.epoch == q.epoch && same(&p.origin, &q.origin, sizeof(p.origin)) &&
			p.group == q.group && same(&p.rotation, &q.rotation, sizeof(p.rotation));
	}
	return equal;
}

// Writes a valid message back and reads it again into a copy of the record
// (so that the fields its kind does not carry agree), from the same input
// records the first read started from.
void CheckWrittenBack(const record_s& read, int32_t inputs, const zoxPlayerCommandBuffer::cmdBuff_S* before) {
	static zoxPacket written(MESSAGE_SIZE * 2);
	static record_s again;
	written.Clear();
	if (!WriteGameMessage(written, read)) {
		// Only a message longer than any slot may not fit.
		Check(written.Error());
		return;
	}
	again = read;
	for (int32_t i = 0; i < inputs; ++i) {
		again.inputs[i] = before[i];
	}
	zoxPacket copy(written.Length() > 0 ? written.Length() : 1);
	copy.CopyFrom(written.Data(), written.Length());
	Check(ReadGameMessage(copy, inputs, again) == READ_OK);
	Check(copy.Position() == copy.Length());
	Check(SameMessage(read, again));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0 || size > 1 << 16) {
		return 0;
	}
	const int32_t inputs = data[0] % (LOCAL_PLAYERS + 1);
	zoxPacket packet(size > 1 ? static_cast<int32_t>(size - 1) : 1);
	packet.CopyFrom(data + 1, static_cast<int32_t>(size - 1));
	static record_s record;
	// Each message's input records start from the same ones, as the
	// dispatcher's start from the node's last.
	static const zoxPlayerCommandBuffer::cmdBuff_S kBefore[LOCAL_PLAYERS] = {};
	while (packet.Position() < packet.Length()) {
		const int32_t before = packet.Position();
		for (int32_t i = 0; i < inputs; ++i) {
			record.inputs[i] = kBefore[i];
		}
		const read_e read = ReadGameMessage(packet, inputs, record);
		Check(packet.Position() <= packet.Length());
		if (read == READ_SHORT || read == READ_BAD_KIND) {
			Check(read == READ_SHORT ? packet.Error() : record.kind >= KIND_COUNT);
			return 0;
		}
		Check(!packet.Error() && packet.Position() > before);
		if (read == READ_OK) {
			CheckValid(record);
			CheckWrittenBack(record, inputs, kBefore);
		} else {
			Check(record.refusal != nullptr && record.refusal[0] != '\0');
		}
	}
	return 0;
}

} // namespace GameMessageFuzz
