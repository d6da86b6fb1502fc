#include "game/framework/zoxMorvaneEnemyFile.h"

#include "game/framework/zoxMorvaneFileCursor.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Below this squared length a facing or up vector has no direction the
// enemy's orientation could be built from.
constexpr float MIN_DIRECTION_SQUARED = 1e-12f;

bool IsDirected(const zoxVec3& value) {
	return zoxMorvaneFieldCheck::IsDirection(value) &&
		value.x * value.x + value.y * value.y + value.z * value.z >= MIN_DIRECTION_SQUARED;
}

bool Directed(zoxMorvaneFieldCheck& check, const zoxVec3& value, const char* field) {
	if (!check.Direction(value, field)) {
		return false;
	}
	const float squared = value.x * value.x + value.y * value.y + value.z * value.z;
	return squared >= MIN_DIRECTION_SQUARED ||
		check.Fail("%s (%g, %g, %g) has no length", field, static_cast<double>(value.x),
			static_cast<double>(value.y), static_cast<double>(value.z));
}

// Facing and up on one line leave the side axis without a length: the
// orientation built from them is not one.
bool AlongFacing(const zoxVec3& facing, const zoxVec3& up) {
	const double x = static_cast<double>(facing.y) * up.z - static_cast<double>(facing.z) * up.y;
	const double y = static_cast<double>(facing.z) * up.x - static_cast<double>(facing.x) * up.z;
	const double z = static_cast<double>(facing.x) * up.y - static_cast<double>(facing.y) * up.x;
	const double facingSquared = static_cast<double>(facing.x) * facing.x + static_cast<double>(facing.y) * facing.y +
		static_cast<double>(facing.z) * facing.z;
	const double upSquared =
		static_cast<double>(up.x) * up.x + static_cast<double>(up.y) * up.y + static_cast<double>(up.z) * up.z;
	// The sine of the angle between them below about 0.001.
	return x * x + y * y + z * z <= 1e-6 * facingSquared * upSquared;
}

void Warn(zoxArray<enemyFileWarning_s>& warnings, int32_t record, enemyFileRefusal_e why, const zoxStr& text) {
	enemyFileWarning_s& warning = warnings.Add(enemyFileWarning_s());
	warning.record = record;
	warning.why = why;
	warning.text = text;
}

// A record refused (or kept with a change), with what say writes into the
// check: a record's words are formatted only when it is refused.
template <typename say_t>
void Refuse(const char* fileName, zoxArray<enemyFileWarning_s>& warnings, uint32_t i, enemyFileRefusal_e why,
	const say_t& say) {
	zoxStr text;
	zoxMorvaneFieldCheck check(fileName, text);
	check.Context("enemy %u: ", i);
	say(check);
	Warn(warnings, static_cast<int32_t>(i), why, text);
}

// The header's record count against what the file holds and what a level
// runs: the records to read, with a warning for each that differs.
uint32_t WholeEnemyRecords(int32_t count, size_t size, const char* fileName,
	zoxArray<enemyFileWarning_s>& warnings) {
	const size_t body = size - zoxMorvaneEnemyFile::HEADER_SIZE;
	const size_t present = body / zoxMorvaneEnemyFile::RECORD_SIZE;
	uint32_t whole = static_cast<uint32_t>(count);
	if (static_cast<size_t>(count) > present) {
		whole = static_cast<uint32_t>(present);
		zoxStr text;
		zoxMorvaneFieldCheck(fileName, text)
			.Fail("record count %d: the file holds %u whole records, the rest are missing", count, whole);
		Warn(warnings, -1, ENEMYREFUSED_MISSING_RECORDS, text);
	} else if (body > static_cast<size_t>(count) * zoxMorvaneEnemyFile::RECORD_SIZE) {
		zoxStr text;
		zoxMorvaneFieldCheck(fileName, text)
			.Fail("%zu bytes after the last of the %d records are not read",
				body - static_cast<size_t>(count) * zoxMorvaneEnemyFile::RECORD_SIZE, count);
		Warn(warnings, -1, ENEMYREFUSED_TRAILING, text);
	}
	if (whole > zoxMorvaneEnemyFile::MAX_RECORDS) {
		zoxStr text;
		zoxMorvaneFieldCheck(fileName, text)
			.Fail("%u records, more than the %u enemies a level runs: records %u on are left out", whole,
				zoxMorvaneEnemyFile::MAX_RECORDS, zoxMorvaneEnemyFile::MAX_RECORDS);
		Warn(warnings, -1, ENEMYREFUSED_TOO_MANY, text);
		whole = zoxMorvaneEnemyFile::MAX_RECORDS;
	}
	return whole;
}

void ReadEnemyRecord(zoxMorvaneFileCursor& in, enemyFileRecord_s& record) {
	record.group = in.U16();
	record.type = in.U16();
	record.generateType = in.U16();
	record.position = in.Vec3();
	record.direction = in.Vec3();
	record.up = in.Vec3();
	record.triggerMod = in.S16();
	record.nodeMask = in.U32();
	record.pickup = in.S16();
	record.leader = in.S16();
	record.generateDelay = in.F32();
}

// Whether record i of whole is kept; a node mask naming no network or every
// one is kept as the default, with a warning.
bool CheckEnemyRecord(enemyFileRecord_s& record, uint32_t i, uint32_t whole, uint32_t roomCount, const char* fileName,
	zoxArray<enemyFileWarning_s>& warnings) {
	const auto refuse = [&](enemyFileRefusal_e why, const auto& say) { Refuse(fileName, warnings, i, why, say); };
	if (record.group >= roomCount) {
		refuse(ENEMYREFUSED_ROOM,
			[&](zoxMorvaneFieldCheck& c) { c.Below(record.group, roomCount, "room", "rooms of the level"); });
	} else if (!zoxMorvaneFieldCheck::IsPosition(record.position)) {
		refuse(ENEMYREFUSED_POSITION, [&](zoxMorvaneFieldCheck& c) { c.Position(record.position, "position"); });
	} else if (!IsDirected(record.direction)) {
		refuse(ENEMYREFUSED_FACING, [&](zoxMorvaneFieldCheck& c) { Directed(c, record.direction, "facing"); });
	} else if (!IsDirected(record.up)) {
		refuse(ENEMYREFUSED_UP, [&](zoxMorvaneFieldCheck& c) { Directed(c, record.up, "up"); });
	} else if (AlongFacing(record.direction, record.up)) {
		refuse(ENEMYREFUSED_UP, [&](zoxMorvaneFieldCheck& c) {
			c.Fail("up (%g, %g, %g) lies along the facing (%g, %g, %g)", static_cast<double>(record.up.x),
				static_cast<double>(record.up.y), static_cast<double>(record.up.z),
				static_cast<double>(record.direction.x), static_cast<double>(record.direction.y),
				static_cast<double>(record.direction.z));
		});
	} else if (record.generateType >= zoxMorvaneEnemyFile::GENERATE_TYPES) {
		refuse(ENEMYREFUSED_GENERATE, [&](zoxMorvaneFieldCheck& c) {
			c.Below(record.generateType, zoxMorvaneEnemyFile::GENERATE_TYPES, "generate type", "generate types");
		});
	} else if (!zoxMorvaneFieldCheck::InRange(record.generateDelay, -zoxMorvaneFieldCheck::MAX_SECONDS,
				   zoxMorvaneFieldCheck::MAX_SECONDS)) {
		refuse(ENEMYREFUSED_DELAY, [&](zoxMorvaneFieldCheck& c) { c.Seconds(record.generateDelay, "generate delay"); });
	} else if (record.leader != -1 && (record.leader < 0 || static_cast<uint32_t>(record.leader) >= whole)) {
		refuse(ENEMYREFUSED_LEADER, [&](zoxMorvaneFieldCheck& c) {
			c.Fail("leader %d is not one of the file's %u records", record.leader, whole);
		});
	} else {
		if (record.nodeMask == 0 || record.nodeMask == 0xFFFFFFFFu) {
			refuse(ENEMYREFUSED_NODE_MASK, [&](zoxMorvaneFieldCheck& c) {
				c.Fail("node mask 0x%x names %s path-node network; the default %u is used", record.nodeMask,
					record.nodeMask == 0 ? "no" : "every", zoxMorvaneEnemyFile::DEFAULT_NODE_MASK);
			});
			record.nodeMask = zoxMorvaneEnemyFile::DEFAULT_NODE_MASK;
		}
		return true;
	}
	return false;
}

// Leader cycles: each chain is walked once; a chain that meets itself
// while being walked is a cycle, and all of its records go.
void DropLeaderCycles(const std::vector<enemyFileRecord_s>& all, std::vector<uint8_t>& valid, const char* fileName,
	zoxArray<enemyFileWarning_s>& warnings) {
	const uint32_t whole = static_cast<uint32_t>(all.size());
	enum : uint8_t { UNSEEN, WALKING, DONE };
	std::vector<uint8_t> mark(whole, UNSEEN);
	for (uint32_t start = 0; start < whole; ++start) {
		uint32_t at = start;
		while (mark[at] == UNSEEN && valid[at] && all[at].leader >= 0) {
			mark[at] = WALKING;
			at = static_cast<uint32_t>(all[at].leader);
		}
		if (mark[at] == WALKING) {
			// at is on the cycle: go round it once.
			uint32_t member = at;
			do {
				Refuse(fileName, warnings, member, ENEMYREFUSED_LEADER_CYCLE, [&](zoxMorvaneFieldCheck& c) {
					c.Fail("leader %d leads back to it (a leader cycle)", all[member].leader);
				});
				valid[member] = 0;
				mark[member] = DONE;
				member = static_cast<uint32_t>(all[member].leader);
			} while (member != at);
		}
		for (at = start; mark[at] == WALKING; at = static_cast<uint32_t>(all[at].leader)) {
			mark[at] = DONE;
		}
		mark[at] = DONE;
	}
}

// The kept records, grown once; one whose leader was left out goes without.
zoxArray<enemyFileRecord_s> KeptEnemyRecords(const std::vector<enemyFileRecord_s>& all,
	const std::vector<uint8_t>& valid, const char* fileName, zoxArray<enemyFileWarning_s>& warnings) {
	const uint32_t whole = static_cast<uint32_t>(all.size());
	zoxArray<enemyFileRecord_s> kept(whole + 1);
	for (uint32_t i = 0; i < whole; ++i) {
		if (!valid[i]) {
			continue;
		}
		enemyFileRecord_s& record = kept.Add(all[i]);
		if (record.leader >= 0 && !valid[static_cast<uint32_t>(record.leader)]) {
			Refuse(fileName, warnings, i, ENEMYREFUSED_LEADER_DROPPED, [&](zoxMorvaneFieldCheck& c) {
				c.Fail("leader %d was left out; it goes without one", record.leader);
			});
			record.leader = -1;
		}
	}
	return kept;
}

}

enemyFileResult_e zoxMorvaneEnemyFile::Read(const uint8_t* data, size_t size, const char* fileName,
	uint32_t roomCount, zoxArray<enemyFileRecord_s>& records, zoxArray<enemyFileWarning_s>& warnings, zoxStr& error) {
	records.Empty();
	warnings.Empty();
	if (data == nullptr || size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		error = zoxStr::Format("%s: not an enemy file", fileName ? fileName : "");
		return ENEMYFILE_INCOMPATIBLE;
	}
	zoxMorvaneFileCursor in(data, size, fileName, error);
	in.Skip(4);
	const uint32_t version = in.U32();
	if (version != VERSION) {
		in.Fail("version %u is not %u", version, VERSION);
		return ENEMYFILE_INCOMPATIBLE;
	}
	int32_t count = 0;
	if (!in.ReadCount(count, "record count")) {
		return ENEMYFILE_DAMAGED;
	}
	const uint32_t whole = WholeEnemyRecords(count, size, fileName, warnings);

	// Every record is read, so that the leaders can be followed by number;
	// valid[i] says whether record i is kept.
	std::vector<enemyFileRecord_s> all(whole);
	std::vector<uint8_t> valid(whole, 0);
	for (uint32_t i = 0; i < whole; ++i) {
		enemyFileRecord_s& record = all[i];
		record.index = i;
		ReadEnemyRecord(in, record);
		valid[i] = CheckEnemyRecord(record, i, whole, roomCount, fileName, warnings) ? 1 : 0;
	}
	DropLeaderCycles(all, valid, fileName, warnings);
	records = KeptEnemyRecords(all, valid, fileName, warnings);
	return ENEMYFILE_OK;
}
