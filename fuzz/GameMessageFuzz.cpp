// Feeds arbitrary bytes to the reader of the game messages in one delivered
// slot, as a hostile server or client could send them. The first byte says
// how many input records message 26 holds (0-8); the rest is the slot.
//
// Messages are read one after another as the dispatcher does: each read
// moves forward (or ends the slot), never past the bytes; a message read as
// valid holds only values in range (players 0-15, teams -1 to 3, rule sets
// up to 6, state 1 in message 10, finite numbers, safe level paths, names of
// at most 29 characters); a refused one says why.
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

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0 || size > 1 << 16) {
		return 0;
	}
	const int32_t inputs = data[0] % (LOCAL_PLAYERS + 1);
	zoxPacket packet(size > 1 ? static_cast<int32_t>(size - 1) : 1);
	packet.CopyFrom(data + 1, static_cast<int32_t>(size - 1));
	static record_s record;
	while (packet.Position() < packet.Length()) {
		const int32_t before = packet.Position();
		const read_e read = ReadGameMessage(packet, inputs, record);
		Check(packet.Position() <= packet.Length());
		if (read == READ_SHORT || read == READ_BAD_KIND) {
			Check(read == READ_SHORT ? packet.Error() : record.kind >= KIND_COUNT);
			return 0;
		}
		Check(!packet.Error() && packet.Position() > before);
		if (read == READ_OK) {
			CheckValid(record);
		} else {
			Check(record.refusal != nullptr && record.refusal[0] != '\0');
		}
	}
	return 0;
}

} // namespace GameMessageFuzz
