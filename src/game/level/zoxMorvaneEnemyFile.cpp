/*
 * Turns the bytes of an enemy file into checked records, giving up single records rather than the
 * whole file where it can. Only the magic, the version and the count can make Read fail, with the
 * reason in error; trouble with a record goes to warnings and the result stays ENEMYFILE_OK. A
 * leader may name a later record, so Read works in passes: it reads and checks the records, finds
 * leader cycles, then copies out the survivors and cuts their links to refused leaders.
 */
#include "game/level/zoxMorvaneEnemyFile.h"

#include "game/level/zoxMorvaneFileCursor.h"

#include <cstring>

namespace {

// Below this squared length a facing or up vector has no direction the
// enemy's orientation could be built from.
constexpr float MIN_DIRECTION_SQUARED = 1e-12f;

bool Directed(zoxMorvaneFieldCheck& check, const zoxVec3& value, const char* field) {
	if (!check.Direction(value, field)) {
		return false;
	}
	const float squared = value.x * value.x + value.y * value.y + value.z * value.z;
	// The bound is a length of one millionth. A sum that is not a number fails the comparison too
	// and is refused.
	return squared >= MIN_DIRECTION_SQUARED ||
		check.Fail("%s (%g, %g, %g) has no length", field, static_cast<double>(value.x),
			static_cast<double>(value.y), static_cast<double>(value.z));
}

void Warn(zoxArray<enemyFileWarning_s>& warnings, int32_t record, enemyFileRefusal_e why, const zoxStr& text) {
	enemyFileWarning_s& warning = warnings.Add(enemyFileWarning_s());
	warning.record = record;
	warning.why = why;
	warning.text = text;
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
	// The division drops a cut-off last record: three and a half records give 3.
	const size_t present = (size - HEADER_SIZE) / RECORD_SIZE;
	uint32_t whole = static_cast<uint32_t>(count);
	if (static_cast<size_t>(count) > present) {
		whole = static_cast<uint32_t>(present);
		zoxStr text;
		zoxMorvaneFieldCheck(fileName, text)
			.Fail("record count %d: the file holds %u whole records, the rest are missing", count, whole);
		Warn(warnings, -1, ENEMYREFUSED_MISSING_RECORDS, text);
	}

	// Every record is read, so that the leaders can be followed by number;
	// valid[i] says whether record i is kept.
	zoxArray<enemyFileRecord_s> all;
	zoxArray<uint8_t> valid;
	for (uint32_t i = 0; i < whole; ++i) {
		enemyFileRecord_s& record = all.Add(enemyFileRecord_s());
		record.index = i;
		// The reads follow the file's layout and come before the checks, so a refused record still
		// leaves the cursor at the start of the next.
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

		zoxStr text;
		zoxMorvaneFieldCheck check(fileName, text);
		check.Context("enemy %u: ", i);
		// why is set ahead of each check, and a failure skips the later ones, so this loop warns
		// once per record, about the first check that failed.
		enemyFileRefusal_e why = ENEMYREFUSED_ROOM;
		bool ok = check.Below(record.group, roomCount, "room", "rooms of the level");
		if (ok) {
			why = ENEMYREFUSED_POSITION;
			ok = check.Position(record.position, "position");
		}
		if (ok) {
			why = ENEMYREFUSED_FACING;
			ok = Directed(check, record.direction, "facing");
		}
		if (ok) {
			why = ENEMYREFUSED_UP;
			ok = Directed(check, record.up, "up");
		}
		if (ok) {
			why = ENEMYREFUSED_DELAY;
			ok = check.Finite(record.generateDelay, "generate delay") &&
				check.Seconds(record.generateDelay, "generate delay");
		}
		// Tested against whole, not count: with 10 records announced and 6 present, leader 8 is
		// refused. A valid record's leader is then -1 or a usable index.
		if (ok && record.leader != -1 && (record.leader < 0 || static_cast<uint32_t>(record.leader) >= whole)) {
			why = ENEMYREFUSED_LEADER;
			ok = check.Fail("leader %d is not one of the file's %u records", record.leader, whole);
		}
		valid.Add(ok ? 1 : 0);
		if (!ok) {
			Warn(warnings, static_cast<int32_t>(i), why, text);
		}
	}

	// Leader cycles: each chain is walked once; a chain that meets itself
	// while being walked is a cycle, and all of its records go.
	enum : uint8_t { UNSEEN, WALKING, DONE };
	zoxArray<uint8_t> mark;
	for (uint32_t i = 0; i < whole; ++i) {
		mark.Add(UNSEEN);
	}
	for (uint32_t start = 0; start < whole; ++start) {
		uint32_t at = start;
		// valid is tested before the leader is followed, since a refused record's leader may lie
		// outside the array.
		while (mark[at] == UNSEEN && valid[at] && all[at].leader >= 0) {
			mark[at] = WALKING;
			at = static_cast<uint32_t>(all[at].leader);
		}
		// If 0 follows 1, 1 follows 2 and 2 follows 1, the walk from 0 stops at 1. Records 1 and 2
		// are refused; 0 only leads into the cycle, so it stays and loses its leader below.
		if (mark[at] == WALKING) {
			// at is on the cycle: go round it once.
			uint32_t member = at;
			do {
				zoxStr text;
				zoxMorvaneFieldCheck check(fileName, text);
				check.Context("enemy %u: ", member);
				check.Fail("leader %d leads back to it (a leader cycle)", all[member].leader);
				Warn(warnings, static_cast<int32_t>(member), ENEMYREFUSED_LEADER_CYCLE, text);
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

	for (uint32_t i = 0; i < whole; ++i) {
		if (!valid[i]) {
			continue;
		}
		enemyFileRecord_s& record = records.Add(all[i]);
		// leader remains a record number of the file, not a position in records: with record 1
		// refused, records[1] holds record 2.
		if (record.leader >= 0 && !valid[static_cast<uint32_t>(record.leader)]) {
			zoxStr text;
			zoxMorvaneFieldCheck check(fileName, text);
			check.Context("enemy %u: ", i);
			check.Fail("leader %d was left out; it goes without one", record.leader);
			Warn(warnings, static_cast<int32_t>(i), ENEMYREFUSED_LEADER_DROPPED, text);
			record.leader = -1;
		}
	}
	return ENEMYFILE_OK;
}
