/*
 * Turns game messages into packet bytes and back, one kind byte followed by that kind's fields.
 * ReadGameMessage and WriteGameMessage pick the function from the same table, kKinds, whose rows
 * must stand in the order of the kinds. A reader fills a record the caller may reuse, taking the
 * fields from the packet first and judging the values afterwards, so a refused message does not
 * put the next one out of step. Its result tells a packet that ended too early from a refused
 * value, whose reason is in the record. Which side may send a kind is answered separately, by
 * SentBy.
 */
#include "game/net/zoxMorvaneGameMessage.h"

#include "framework/zoxStr.h"
#include "network/zoxPacket.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace zoxGameMessage {

namespace {

// Reads a string into a buffer of most + 1 characters, cut at most; the
// whole string is consumed either way. False when the run ends inside it.
bool ReadText(zoxPacket& packet, char* out, int32_t most, bool* cut = nullptr) {
	out[0] = '\0';
	const uint64_t count = packet.Read7bitEncode();
	// The count is compared as 64 bits before it is narrowed, so a huge length cannot wrap into a
	// small one. After a wrong length no later field can be found, so the read goes past the end
	// of the packet.
	if (packet.Error() || count > static_cast<uint64_t>(packet.Remaining())) {
		packet.NullRead(packet.Remaining() + 1);
		return false;
	}
	const int32_t length = static_cast<int32_t>(count);
	// Whole characters only, should a longer text come.
	const char* text = reinterpret_cast<const char*>(packet.Data() + packet.Position());
	// With most at 31, a text of 40 bytes keeps 31, or a few less when the cut would fall inside a
	// multi-byte character.
	const int32_t kept = zoxStr::CutUTF8(text, length, most);
	std::memcpy(out, text, static_cast<size_t>(kept));
	out[kept] = '\0';
	// A zero byte inside would cut the text where the reader does not expect.
	for (int32_t i = 0; i < kept; ++i) {
		if (out[i] == '\0') {
			out[i] = '?';
		}
	}
	if (cut) {
		*cut = kept < length;
	}
	// Skips the full length, not the part kept, so that the next field is read from its right
	// place.
	packet.NullRead(length);
	return !packet.Error();
}

// A player's name, shown on every screen: a terminal escape in it goes whole.
bool ReadName(zoxPacket& packet, char* out) {
	if (!ReadText(packet, out, NAME_CHARS)) {
		return false;
	}
	zoxStr::RemoveControls(out, static_cast<int32_t>(std::strlen(out)));
	return true;
}

bool Finite(float value) {
	return std::isfinite(value);
}

bool Finite(const zoxVec3& v) {
	return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

bool Finite(const zoxQuat& q) {
	return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

read_e Ignore(record_s& record, const char* why) {
	record.refusal = why;
	return READ_IGNORED;
}

bool ValidPlayer(int32_t player) {
	return player >= 0 && player < PLAYERS;
}

// A level's bare name: a safe path without any folder.
bool SafeLevelName(const char* name) {
	return SafeLevelPath(name) && std::strchr(name, '/') == nullptr;
}

read_e ReadSnapshot(zoxPacket& packet, int32_t, record_s& record) {
	// The count byte can be up to 255. Its index bytes are all read, but those past LOCAL_PLAYERS
	// are not stored, so a count of 200 is read through and then refused below.
	const int32_t count = packet.ReadByte();
	bool indexWrong = false;
	record.localCount = count;
	for (int32_t i = 0; i < count; ++i) {
		const int32_t index = packet.ReadByte();
		if (i < LOCAL_PLAYERS) {
			record.localPlayers[i] = index;
		}
		// A wrong index is only remembered here; returning now would leave the rest of the message
		// unread, and the next one would start in the middle of it.
		indexWrong = indexWrong || !ValidPlayer(index);
	}
	for (snapshotPlayer_s& player : record.players) {
		const uint8_t flag = packet.ReadByte();
		player.inGame = flag != 0;
		if (!ReadName(packet, player.name) || !ReadText(packet, player.skin, NAME_CHARS)) {
			return READ_SHORT;
		}
		player.userId = packet.Readuint64();
	}
	bool nameCut = false;
	if (!ReadText(packet, record.text, LEVEL_NAME_CHARS, &nameCut)) {
		return READ_SHORT;
	}
	record.gameMode = packet.ReadByte();
	record.state = packet.ReadByte();
	if (packet.Error()) {
		return READ_SHORT;
	}
	if (count > LOCAL_PLAYERS) {
		return Ignore(record, "more local players than a machine has");
	}
	if (indexWrong) {
		return Ignore(record, "player index out of range");
	}
	if (record.gameMode > LAST_RULE_SET) {
		return Ignore(record, "unknown rule set");
	}
	// An empty level name is let through. A cut one is refused, since the shorter name could be
	// that of another level.
	if (record.text[0] != '\0' && (nameCut || !SafeLevelName(record.text))) {
		return Ignore(record, "unsafe level name");
	}
	return READ_OK;
}

read_e ReadDamage(zoxPacket& packet, int32_t, record_s& record) {
	record.player = packet.ReadByte();
	record.source = packet.Readint16();
	record.damage = packet.ReadFloat();
	record.shield = packet.ReadFloat();
	record.hull = packet.ReadFloat();
	record.direction = packet.ReadVec3();
	record.push = packet.ReadFloat();
	if (packet.Error()) {
		return READ_SHORT;
	}
	if (!ValidPlayer(record.player)) {
		return Ignore(record, "player index out of range");
	}
	if (!Finite(record.damage) || !Finite(record.shield) || !Finite(record.hull) || !Finite(record.direction) ||
		!Finite(record.push)) {
		return Ignore(record, "number not finite");
	}
	return READ_OK;
}

read_e ReadSpawnPickup(zoxPacket& packet, int32_t, record_s& record) {
	record.objectId = packet.Readint16();
	record.definition = packet.Readint32();
	record.position = packet.ReadVec3();
	const uint64_t group = packet.Read7bitEncode();
	record.direction = packet.ReadVec3();
	record.speed = packet.ReadFloat();
	record.appear = packet.ReadByte() != 0;
	record.life = packet.ReadFloat();
	if (packet.Error()) {
		return READ_SHORT;
	}
	record.group = static_cast<uint32_t>(group);
	// The full 64-bit group is tested, not the narrowed copy: 4294967296 would become 0 in the
	// record and look valid.
	if (record.objectId < 0 || group > std::numeric_limits<uint32_t>::max()) {
		return Ignore(record, "field out of range");
	}
	if (!Finite(record.position) || !Finite(record.direction) || !Finite(record.speed) || !Finite(record.life)) {
		return Ignore(record, "number not finite");
	}
	return READ_OK;
}

read_e ReadSpawnParticle(zoxPacket& packet, int32_t, record_s& record) {
	record.objectId = packet.Readint16();
	record.definition = packet.Readint32();
	record.entry = packet.ReadByte();
	record.owner = packet.Readint16();
	record.velocity = packet.ReadVec3();
	record.position = packet.ReadVec3();
	record.rotation = packet.ReadQuat();
	const uint64_t group = packet.Read7bitEncode();
	record.parent = packet.Readint16();
	const uint64_t alignment = packet.Read7bitEncode();
	record.flags = packet.Readuint16();
	for (uint8_t& byte : record.tint) {
		byte = packet.ReadByte();
	}
	record.factor = packet.ReadFloat();
	if (packet.Error()) {
		return READ_SHORT;
	}
	record.group = static_cast<uint32_t>(group);
	// The alignment is a signed 32-bit value widened to 64 bits.
	record.alignment = static_cast<int32_t>(static_cast<int64_t>(alignment));
	// A -1 arrives as 64 one bits and reads back as -1, which is in range. A plain 4294967295
	// would also narrow to -1, but its wide value is above the signed 32-bit maximum, so it is
	// refused. The group must fit 16 bits here, where a pickup's may use 32.
	const int64_t wide = static_cast<int64_t>(alignment);
	if (group > std::numeric_limits<uint16_t>::max() || wide < std::numeric_limits<int32_t>::min() ||
		wide > std::numeric_limits<int32_t>::max()) {
		return Ignore(record, "field out of range");
	}
	if (!Finite(record.velocity) || !Finite(record.position) || !Finite(record.rotation) || !Finite(record.factor)) {
		return Ignore(record, "number not finite");
	}
	return READ_OK;
}

// The message does not carry the number of input records; the caller gives it, and it is kept to 0
// to LOCAL_PLAYERS, so -1 reads none. The records are all read before the first is checked, which
// keeps the packet in step when a value is refused.
read_e ReadInput(zoxPacket& packet, int32_t inputRecords, record_s& record) {
	record.inputCount = inputRecords < 0 ? 0 : (inputRecords > LOCAL_PLAYERS ? LOCAL_PLAYERS : inputRecords);
	for (int32_t i = 0; i < record.inputCount; ++i) {
		if (!zoxPlayerCommandBuffer::ReadPlayerInput(packet, record.inputs[i])) {
			return READ_SHORT;
		}
	}
	for (int32_t i = 0; i < record.inputCount; ++i) {
		const zoxPlayerCommandBuffer::cmdBuff_S& input = record.inputs[i];
		const zoxPlayerCmd& cmd = input.cmd;
		if (!Finite(cmd.m_yaw) || !Finite(cmd.m_pitch) || !Finite(cmd.m_forward) || !Finite(cmd.m_strafe) ||
			!Finite(input.origin) || !Finite(input.rotation)) {
			return Ignore(record, "number not finite");
		}
	}
	return READ_OK;
}

// A 7-bit number that must fit a signed 32-bit field.
bool ReadCount(zoxPacket& packet, uint32_t& out) {
	// The output is set even when the value does not fit, so the caller has to use the result:
	// 4294967295 is stored as that number but gives false.
	const uint64_t value = packet.Read7bitEncode();
	out = static_cast<uint32_t>(value);
	return value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
}

// The messages about a player: the index is checked once every field is read.
read_e PlayerChecked(zoxPacket& packet, record_s& record) {
	// Belongs at the end of a reader: the error test covers the reads before it, and comes first
	// so that a short packet is not reported as a bad player index.
	if (packet.Error()) {
		return READ_SHORT;
	}
	return ValidPlayer(record.player) ? READ_OK : Ignore(record, "player index out of range");
}

read_e ReadCvar(zoxPacket& packet, int32_t, record_s& record) {
	bool nameCut = false;
	bool valueCut = false;
	if (!ReadText(packet, record.text, TEXT_CHARS, &nameCut) ||
		!ReadText(packet, record.value, TEXT_CHARS, &valueCut)) {
		return READ_SHORT;
	}
	// A cut text is refused rather than used, since half a name or value would be another setting.
	return nameCut || valueCut ? Ignore(record, "setting text too long") : READ_OK;
}

read_e ReadAddPlayer(zoxPacket& packet, int32_t, record_s& record) {
	record.player = packet.ReadByte();
	if (!ReadName(packet, record.text)) {
		return READ_SHORT;
	}
	record.userId = packet.Readuint64();
	return PlayerChecked(packet, record);
}

read_e ReadRemovePlayer(zoxPacket& packet, int32_t, record_s& record) {
	record.player = packet.ReadByte();
	if (!ReadText(packet, record.text, TEXT_CHARS)) {
		return READ_SHORT;
	}
	return PlayerChecked(packet, record);
}

read_e ReadUpdatePlayer(zoxPacket& packet, int32_t, record_s& record) {
	record.player = packet.ReadByte();
	if (!ReadName(packet, record.text) || !ReadText(packet, record.value, NAME_CHARS)) {
		return READ_SHORT;
	}
	return PlayerChecked(packet, record);
}

read_e ReadSetTeam(zoxPacket& packet, int32_t, record_s& record) {
	record.player = packet.ReadByte();
	record.team = packet.Readint32();
	if (packet.Error()) {
		return READ_SHORT;
	}
	// -1 is accepted beside the teams 0 to TEAMS - 1.
	if (record.team < -1 || record.team >= TEAMS) {
		return Ignore(record, "team out of range");
	}
	return PlayerChecked(packet, record);
}

read_e ReadKill(zoxPacket& packet, int32_t, record_s& record) {
	record.player = packet.ReadByte();
	// The range result waits until the packet error is checked, so a message that ended early is
	// reported as short and not as out of range.
	const bool fits = ReadCount(packet, record.number);
	if (packet.Error()) {
		return READ_SHORT;
	}
	if (!fits) {
		return Ignore(record, "number out of range");
	}
	return PlayerChecked(packet, record);
}

read_e ReadScores(zoxPacket& packet, int32_t, record_s& record) {
	bool fits = true;
	for (int32_t& score : record.scores) {
		uint32_t value = 0;
		// ReadCount must stand on the left of the &&: with fits first, one bad score would stop
		// the reads of the later ones and leave their bytes in the packet.
		fits = ReadCount(packet, value) && fits;
		score = static_cast<int32_t>(value);
	}
	if (packet.Error()) {
		return READ_SHORT;
	}
	return fits ? READ_OK : Ignore(record, "number out of range");
}

read_e ReadTime(zoxPacket& packet, int32_t, record_s& record) {
	record.time = packet.ReadFloat();
	if (packet.Error()) {
		return READ_SHORT;
	}
	return Finite(record.time) ? READ_OK : Ignore(record, "number not finite");
}

read_e ReadChangeLevel(zoxPacket& packet, int32_t, record_s& record) {
	bool cut = false;
	if (!ReadText(packet, record.text, TEXT_CHARS, &cut)) {
		return READ_SHORT;
	}
	record.gameMode = packet.ReadByte();
	if (packet.Error()) {
		return READ_SHORT;
	}
	if (record.gameMode > LAST_RULE_SET) {
		return Ignore(record, "unknown rule set");
	}
	// Folders are allowed here, unlike in the level name of a snapshot, and an empty path is
	// refused by SafeLevelPath.
	if (cut || !SafeLevelPath(record.text)) {
		return Ignore(record, "unsafe level path");
	}
	return READ_OK;
}

read_e ReadGameState(zoxPacket& packet, int32_t, record_s& record) {
	record.state = packet.ReadByte();
	if (packet.Error()) {
		return READ_SHORT;
	}
	// The server only ever sends its clients back to the title screen.
	return record.state == TITLE_SCREEN_STATE ? READ_OK : Ignore(record, "game state not allowed");
}

// A respawn's player start, or the id of a weapon taken.
read_e ReadPlayerNumber(zoxPacket& packet, int32_t, record_s& record) {
	record.player = packet.ReadByte();
	const uint64_t value = packet.Read7bitEncode();
	record.number = static_cast<uint32_t>(value);
	if (packet.Error()) {
		return READ_SHORT;
	}
	// The limit depends on the kind, so ReadGameMessage must have set record.kind before.
	// 3000000000 passes as a weapon's id but is refused for a respawn.
	const uint64_t most = record.kind == PLAYER_RESPAWN ? std::numeric_limits<int32_t>::max()
														: std::numeric_limits<uint32_t>::max();
	if (value > most) {
		return Ignore(record, "number out of range");
	}
	return PlayerChecked(packet, record);
}

read_e ReadOnPickup(zoxPacket& packet, int32_t, record_s& record) {
	record.objectId = packet.Readint16();
	record.player = packet.ReadByte();
	return PlayerChecked(packet, record);
}

// The messages that name an object and nothing else.
read_e ReadObject(zoxPacket& packet, int32_t, record_s& record) {
	record.objectId = packet.Readint16();
	return packet.Error() ? READ_SHORT : READ_OK;
}

read_e ReadGoals(zoxPacket& packet, int32_t, record_s& record) {
	for (int16_t& goal : record.goals) {
		goal = packet.Readint16();
	}
	return packet.Error() ? READ_SHORT : READ_OK;
}

read_e ReadPosition(zoxPacket& packet, int32_t, record_s& record) {
	record.objectId = packet.Readint16();
	record.position = packet.ReadVec3();
	const uint64_t group = packet.Read7bitEncode();
	record.group = static_cast<uint32_t>(group);
	if (packet.Error()) {
		return READ_SHORT;
	}
	if (group > std::numeric_limits<uint32_t>::max()) {
		return Ignore(record, "field out of range");
	}
	return Finite(record.position) ? READ_OK : Ignore(record, "number not finite");
}

// Gives a kind without fields a reader of its own, as a null one would be reported as
// READ_BAD_KIND.
read_e ReadNothing(zoxPacket&, int32_t, record_s&) {
	return READ_OK;
}

// A count kept to 0-most.
int32_t Within(int32_t count, int32_t most) {
	return count < 0 ? 0 : (count > most ? most : count);
}

// A text as the packet's strings are written, cut at most bytes (0: never)
// on a whole character, with nothing made on the heap.
void WriteText(zoxPacket& packet, const char* text, int32_t most) {
	// Writes the byte count in 7-bit form, then the bytes, the shape ReadText expects. A most of 0
	// keeps a text of 300 bytes whole, while 31 cuts it to 31 or slightly less. The loop stops at
	// the first packet error.
	const int32_t length = static_cast<int32_t>(std::strlen(text));
	const int32_t count = most > 0 && most < length ? zoxStr::CutUTF8(text, length, most) : length;
	packet.Write7bitEncode(static_cast<uint64_t>(count));
	for (int32_t i = 0; i < count && !packet.Error(); ++i) {
		packet.WriteByte(static_cast<uint8_t>(text[i]));
	}
}

// Each writer must keep the field order of its reader; nothing in the packet marks where one field
// ends and the next begins.
void WriteCvar(zoxPacket& packet, const record_s& record) {
	WriteText(packet, record.text, TEXT_CHARS);
	WriteText(packet, record.value, TEXT_CHARS);
}

void WriteAddPlayer(zoxPacket& packet, const record_s& record) {
	packet.WriteByte(static_cast<uint8_t>(record.player));
	WriteText(packet, record.text, NAME_CHARS);
	packet.Writeuint64(record.userId);
}

void WriteRemovePlayer(zoxPacket& packet, const record_s& record) {
	packet.WriteByte(static_cast<uint8_t>(record.player));
	WriteText(packet, record.text, TEXT_CHARS);
}

void WriteUpdatePlayer(zoxPacket& packet, const record_s& record) {
	packet.WriteByte(static_cast<uint8_t>(record.player));
	WriteText(packet, record.text, NAME_CHARS);
	WriteText(packet, record.value, NAME_CHARS);
}

void WriteSetTeam(zoxPacket& packet, const record_s& record) {
	packet.WriteByte(static_cast<uint8_t>(record.player));
	packet.Writeint32(record.team);
}

void WriteSnapshotFields(zoxPacket& packet, const record_s& record) {
	// The count is held to LOCAL_PLAYERS, as the loop indexes localPlayers with it and the reader
	// refuses a larger one.
	const int32_t count = Within(record.localCount, LOCAL_PLAYERS);
	packet.WriteByte(static_cast<uint8_t>(count));
	for (int32_t i = 0; i < count; ++i) {
		packet.WriteByte(static_cast<uint8_t>(record.localPlayers[i]));
	}
	// A row is sent for each slot, in use or not, because the reader expects the full array
	// without a count.
	for (const snapshotPlayer_s& player : record.players) {
		packet.WriteByte(player.inGame ? 1 : 0);
		WriteText(packet, player.name, NAME_CHARS);
		WriteText(packet, player.skin, NAME_CHARS);
		packet.Writeuint64(player.userId);
	}
	WriteText(packet, record.text, LEVEL_NAME_CHARS);
	packet.WriteByte(static_cast<uint8_t>(record.gameMode));
	packet.WriteByte(static_cast<uint8_t>(record.state));
}

// A player and a number: kills, a player start, a weapon's id.
void WritePlayerNumber(zoxPacket& packet, const record_s& record) {
	packet.WriteByte(static_cast<uint8_t>(record.player));
	packet.Write7bitEncode(record.number);
}

void WriteScores(zoxPacket& packet, const record_s& record) {
	for (int32_t score : record.scores) {
		// A negative score goes out as 0. Cast straight, -5 would become 4294967291, ReadCount
		// would find it out of range and the whole message would be refused.
		packet.Write7bitEncode(static_cast<uint32_t>(score < 0 ? 0 : score));
	}
}

void WriteTime(zoxPacket& packet, const record_s& record) {
	packet.WriteFloat(record.time);
}

// A path is never cut: a cut one would name another level.
void WriteChangeLevel(zoxPacket& packet, const record_s& record) {
	WriteText(packet, record.text, 0);
	packet.WriteByte(static_cast<uint8_t>(record.gameMode));
}

void WriteGameState(zoxPacket& packet, const record_s& record) {
	packet.WriteByte(static_cast<uint8_t>(record.state));
}

void WriteDamageFields(zoxPacket& packet, const record_s& record) {
	packet.WriteByte(static_cast<uint8_t>(record.player));
	packet.Writeint16(record.source);
	packet.WriteFloat(record.damage);
	packet.WriteFloat(record.shield);
	packet.WriteFloat(record.hull);
	packet.WriteVec3(record.direction);
	packet.WriteFloat(record.push);
}

// Values are written as they are; the reader refuses a negative object id or a number that is not
// finite, and with it the whole message.
void WriteSpawnPickupFields(zoxPacket& packet, const record_s& record) {
	packet.Writeint16(record.objectId);
	packet.Writeint32(record.definition);
	packet.WriteVec3(record.position);
	packet.Write7bitEncode(record.group);
	packet.WriteVec3(record.direction);
	packet.WriteFloat(record.speed);
	packet.WriteByte(record.appear ? 1 : 0);
	packet.WriteFloat(record.life);
}

void WriteOnPickup(zoxPacket& packet, const record_s& record) {
	packet.Writeint16(record.objectId);
	packet.WriteByte(static_cast<uint8_t>(record.player));
}

void WriteObject(zoxPacket& packet, const record_s& record) {
	packet.Writeint16(record.objectId);
}

void WriteSpawnParticleFields(zoxPacket& packet, const record_s& record) {
	packet.Writeint16(record.objectId);
	packet.Writeint32(record.definition);
	packet.WriteByte(record.entry);
	packet.Writeint16(record.owner);
	packet.WriteVec3(record.velocity);
	packet.WriteVec3(record.position);
	packet.WriteQuat(record.rotation);
	packet.Write7bitEncode(record.group);
	packet.Writeint16(record.parent);
	// Signed, widened to 64 bits: -1 takes ten bytes.
	packet.Write7bitEncode(static_cast<uint64_t>(static_cast<int64_t>(record.alignment)));
	packet.Writeuint16(record.flags);
	for (uint8_t byte : record.tint) {
		packet.WriteByte(byte);
	}
	packet.WriteFloat(record.factor);
}

void WriteGoals(zoxPacket& packet, const record_s& record) {
	for (int16_t goal : record.goals) {
		packet.Writeint16(goal);
	}
}

void WritePosition(zoxPacket& packet, const record_s& record) {
	packet.Writeint16(record.objectId);
	packet.WriteVec3(record.position);
	packet.Write7bitEncode(record.group);
}

// The kind byte alone makes up such a message.
void WriteNothing(zoxPacket&, const record_s&) {}

void WriteInput(zoxPacket& packet, const record_s& record) {
	// The number of records is not written, so the receiving side has to know it and give it to
	// ReadGameMessage as inputRecords.
	const int32_t count = Within(record.inputCount, LOCAL_PLAYERS);
	for (int32_t i = 0; i < count; ++i) {
		zoxPlayerCommandBuffer::WritePlayerInput(packet, record.inputs[i].changed, record.inputs[i]);
	}
}

using writer_t = void (*)(zoxPacket& packet, const record_s& record);

// One row of the table. The senders are a bit set with one bit per side, so a kind can be allowed
// to both.
struct kind_s {
	kind_e kind;
	reader_t read;
	writer_t write;
	uint8_t senders;
};

constexpr uint8_t SERVER = 1 << SIDE_SERVER;
constexpr uint8_t CLIENT = 1 << SIDE_CLIENT;

// Each kind's reader and writer and the sides that may send it, in the
// order of the kinds: the server sends the shared state, a client only its own players'
// names, teams and input.
constexpr kind_s kKinds[] = {
	{UPDATE_CVAR, ReadCvar, WriteCvar, SERVER},
	{ADD_PLAYER, ReadAddPlayer, WriteAddPlayer, SERVER},
	{REMOVE_PLAYER, ReadRemovePlayer, WriteRemovePlayer, SERVER},
	{UPDATE_PLAYER, ReadUpdatePlayer, WriteUpdatePlayer, SERVER | CLIENT},
	{SET_TEAM, ReadSetTeam, WriteSetTeam, SERVER | CLIENT},
	{GAME_SNAPSHOT, ReadSnapshot, WriteSnapshotFields, SERVER},
	{UPDATE_KILL, ReadKill, WritePlayerNumber, SERVER},
	{UPDATE_SCORES, ReadScores, WriteScores, SERVER},
	{UPDATE_TIME, ReadTime, WriteTime, SERVER},
	{CHANGE_LEVEL, ReadChangeLevel, WriteChangeLevel, SERVER},
	{SET_GAME_STATE, ReadGameState, WriteGameState, SERVER},
	{PLAYER_DAMAGE, ReadDamage, WriteDamageFields, SERVER},
	{PLAYER_RESPAWN, ReadPlayerNumber, WritePlayerNumber, SERVER},
	{SPAWN_PICKUP, ReadSpawnPickup, WriteSpawnPickupFields, SERVER},
	{ON_PICKUP, ReadOnPickup, WriteOnPickup, SERVER},
	{PICKUP_DISAPPEAR, ReadObject, WriteObject, SERVER},
	{PICKUP_KILL, ReadObject, WriteObject, SERVER},
	{SPAWN_PARTICLE, ReadSpawnParticle, WriteSpawnParticleFields, SERVER},
	{PARTICLE_DETONATE, ReadObject, WriteObject, SERVER},
	{REMOVE_PARTICLE, ReadObject, WriteObject, SERVER},
	{TAKE_PRIMARY, ReadPlayerNumber, WritePlayerNumber, SERVER},
	{TAKE_SECONDARY, ReadPlayerNumber, WritePlayerNumber, SERVER},
	{UPDATE_GOALS, ReadGoals, WriteGoals, SERVER},
	{UPDATE_POSITION, ReadPosition, WritePosition, SERVER},
	{ON_SCATTER, ReadObject, WriteObject, SERVER},
	{END_LEVEL, ReadNothing, WriteNothing, SERVER},
	{PLAYER_INPUT, ReadInput, WriteInput, CLIENT},
};

// Only the kinds: a sanitizer build does not take a function's address
// compared with null as a constant.
constexpr bool InKindOrder() {
	// Two swapped rows fail the comparison with the index, and a row left out at the end fails the
	// count, so the lookups by kind can index the table directly.
	for (size_t i = 0; i < std::size(kKinds); ++i) {
		if (kKinds[i].kind != i) {
			return false;
		}
	}
	return std::size(kKinds) == KIND_COUNT;
}
static_assert(InKindOrder(), "one row per kind, in the order of the kinds");

}

// Accepts relative paths with forward slashes. The text is judged as it stands, and no file is
// looked up.
bool SafeLevelPath(const char* path) {
	if (path == nullptr || path[0] == '\0' || path[0] == '/') {
		return false;
	}
	// On Windows a backslash also separates folders and a colon follows a drive letter, so either
	// could lead out of the relative path.
	if (std::strchr(path, '\\') != nullptr || std::strchr(path, ':') != nullptr) {
		return false;
	}
	// ".." as a whole part of the path.
	for (const char* at = path; (at = std::strstr(at, "..")) != nullptr; at += 2) {
		// at[-1] is read only when at is past the first character. In "a/../b" the dots have a
		// slash on both sides and the path is refused; "a..b" and "..." pass, as the dots are just
		// part of a name. Going on by two misses nothing, since a match overlapping the last one
		// would follow a dot, not a slash.
		const bool starts = at == path || at[-1] == '/';
		const bool ends = at[2] == '\0' || at[2] == '/';
		if (starts && ends) {
			return false;
		}
	}
	return true;
}

reader_t ReaderOf(uint8_t kind) {
	// The kind can be a byte straight from a packet, so it is tested before it indexes the table;
	// null stands for an unknown kind.
	return kind < KIND_COUNT ? kKinds[kind].read : nullptr;
}

bool SentBy(uint8_t kind, side_e side) {
	return kind < KIND_COUNT && (kKinds[kind].senders & (1 << side)) != 0;
}

// The sender is not checked here; a caller can ask SentBy. After READ_IGNORED the fields have been
// read and the next message can follow. After READ_SHORT or READ_BAD_KIND it cannot be found, as
// messages carry no length. Fields this kind does not carry, apart from the texts cleared below,
// keep what an earlier message left, so look just at those of this kind.
read_e ReadGameMessage(zoxPacket& packet, int32_t inputRecords, record_s& record) {
	record.refusal = "";
	// A record is read into again for each message of a slot: no text of the
	// message before may stand in for one this kind does not carry.
	record.text[0] = '\0';
	record.value[0] = '\0';
	record.kind = packet.ReadByte();
	if (packet.Error()) {
		return READ_SHORT;
	}
	const reader_t read = ReaderOf(record.kind);
	return read != nullptr ? read(packet, inputRecords, record) : READ_BAD_KIND;
}

// An unknown kind writes nothing. A false result after that means the packet failed on the way,
// and part of the message may already be in it.
bool WriteGameMessage(zoxPacket& packet, const record_s& record) {
	if (record.kind >= KIND_COUNT) {
		return false;
	}
	packet.WriteByte(record.kind);
	kKinds[record.kind].write(packet, record);
	return !packet.Error();
}

}
