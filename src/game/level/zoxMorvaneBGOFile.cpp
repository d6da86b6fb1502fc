// The scenery file's reader: bytes in, records or an error out; and the
// record's form in a save.
#include "game/level/zoxMorvaneBGOFile.h"

#include "core/zoxArchive.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMatrix.h"

#include <cstring>

namespace zoxMorvaneBGOFile {

// Checks the header, then the count, then each record in file order, as a record starts where the
// one before it ends. A failure inside the loop leaves count entries in the array: those before
// the failing record complete, that one partly filled, the rest zeroed.
bgoResult_e Read(const uint8_t* data, size_t size, const char* path, zoxArray<bgObjectInfo_t>& records,
	zoxStr& error) {
	zoxMorvaneFileCursor in(data, size, path, error);
	// Eight bytes are the magic and the version, so the skip and the version read below stay
	// inside the data.
	if (size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		error = zoxStr::Format("%s: not a scenery file", path);
		return BGO_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		error = zoxStr::Format("%s: not version %u", path, VERSION);
		return BGO_INCOMPATIBLE;
	}
	if (!in.Need(2, "record count")) {
		return BGO_DAMAGED;
	}
	// The count is signed 16-bit, so at most 32767. The check below asks for 41 bytes a record: a
	// count of 100 needs at least 4100.
	const int32_t count = in.S16();
	if (count <= 0) {
		return BGO_NO_RECORDS;
	}
	// A count the bytes cannot hold costs no allocation.
	if (!in.Need(static_cast<uint64_t>(count) * MIN_RECORD_SIZE, "records")) {
		return BGO_DAMAGED;
	}

	// "levels/l1/l1.bgo": the level folder is "levels/l1/".
	const char* slash = std::strrchr(path, '/');
	const zoxStr levelPath = slash ? zoxStr(path, static_cast<size_t>(slash - path + 1)) : zoxStr();
	const zoxStr modelFolder = zoxStr::Format("%sbgobjects/", levelPath.c_str());

	// Emptied only now, so the answers above leave the caller's records as they were.
	records.Empty();
	for (int32_t i = 0; i < count; ++i) {
		records.Add(bgObjectInfo_t());
	}
	for (int32_t i = 0; i < count; ++i) {
		bgObjectInfo_t& info = records[static_cast<uint32_t>(i)];
		in.Context("record %d: ", i);
		zoxStr name;
		// One check covers the 40 fixed bytes (kind, group, nine floats), so the reads after it
		// need none. The braces of raw evaluate left to right, which keeps the file's order.
		if (!in.ReadName(name, "model name") || !in.Need(2 + 2 + 36, "placement")) {
			return BGO_DAMAGED;
		}
		info.fileName = zoxStr::Format("%s%s", modelFolder.c_str(), name.c_str());
		info.levelPath = levelPath;
		info.type = in.U16();
		info.group = in.U16();
		// Kept in the file's axes until the kind's part is read.
		const float raw[9] = {in.F32(), in.F32(), in.F32(), in.F32(), in.F32(), in.F32(), in.F32(), in.F32(),
			in.F32()};
		info.index = i;
		// Without a reader the length of the kind's part is unknown, so the next record can't be
		// found and reading stops.
		zoxMorvaneBGObjectTypeBase* kind = zoxMorvaneGame::GetBGObjectType(info.type);
		if (!kind) {
			error = zoxStr::Format("%s: BG Object #%i has invalid type (%i)", path, i, info.type);
			return BGO_INVALID_TYPE;
		}
		// Must run before the checks below, which test delay and stepSpeed; a kind that doesn't
		// set them leaves 0.
		if (!kind->ReadFromFile(in, info)) {
			return BGO_DAMAGED;
		}
		const zoxMatrix& toZox = zoxMorvaneGame::ConvertToZoxMatrix();
		info.origin = toZox.TransformPoint(zoxVec3(raw[0], raw[1], raw[2]));
		info.forward = toZox.TransformPoint(zoxVec3(raw[3], raw[4], raw[5]));
		info.up = toZox.TransformPoint(zoxVec3(raw[6], raw[7], raw[8]));
		// The object is placed and turned by them; its animation waits and
		// steps by the rest. Tested as read, in engine axes: the turn into
		// them spreads a value that is not a number over every axis.
		if (!in.Position(zoxVec3(raw[0], raw[2], raw[1]), "origin") ||
			!in.Direction(zoxVec3(raw[3], raw[5], raw[4]), "forward") ||
			!in.Direction(zoxVec3(raw[6], raw[8], raw[7]), "up") || !in.Seconds(info.delay, "delay") ||
			!in.Within(info.stepSpeed, 0.0f, zoxMorvaneBGOFile::MAX_STEP_DAMAGE, "step damage")) {
			return BGO_DAMAGED;
		}
	}
	return BGO_OK;
}

}

// Saves ------------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, bgObjectInfo_t& info) {
	// The fields go in a fixed order that operator>>= repeats; a field added, moved or given
	// another type here needs the same change there. The trigger mods have no count before them,
	// so TRIGGER_MODS is part of the layout.
	zoxArchive nested;
	nested.Init();
	nested.AddString(info.fileName.c_str());
	nested.AddString(info.levelPath.c_str());
	nested.AddValue(info.type);
	for (int16_t mod : info.triggerMods) {
		nested.AddValue(mod);
	}
	nested.AddValue(info.keyIndex);
	nested.AddValue(info.activateFlags);
	nested.AddValue(static_cast<int32_t>(info.locked ? 1 : 0));
	nested.AddValue(static_cast<int32_t>(info.explodeAtEnd ? 1 : 0));
	nested.AddValue(info.startMode);
	nested.AddValue(info.delay);
	nested.AddValue(info.group);
	nested.AddValue(info.origin);
	nested.AddValue(info.forward);
	nested.AddValue(info.up);
	nested.AddValue(info.numSteps);
	nested.AddValue(info.stepSpeed);
	nested.AddValue(info.doorSound);
	nested.AddValue(info.index);
	archive.AddArchive(nested);
	return archive;
}

// A missing chunk or string answers false with info untouched. After that, whole turns false at
// the first failed read and the && chains skip the rest, so later fields keep the values they had,
// except the two flags set at the end.
bool operator>>=(bgObjectInfo_t& info, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	const char* fileName = nested.NextString();
	const char* levelPath = nested.NextString();
	if (!fileName || !levelPath) {
		return false;
	}
	info.fileName = fileName;
	info.levelPath = levelPath;
	bool whole = nested.NextValue(info.type);
	for (int16_t& mod : info.triggerMods) {
		whole = whole && nested.NextValue(mod);
	}
	int32_t locked = 0;
	int32_t explodeAtEnd = 0;
	whole = whole && nested.NextValue(info.keyIndex) && nested.NextValue(info.activateFlags) &&
		nested.NextValue(locked) && nested.NextValue(explodeAtEnd) && nested.NextValue(info.startMode) &&
		nested.NextValue(info.delay) && nested.NextValue(info.group) && nested.NextValue(info.origin) &&
		nested.NextValue(info.forward) && nested.NextValue(info.up) && nested.NextValue(info.numSteps) &&
		nested.NextValue(info.stepSpeed) && nested.NextValue(info.doorSound) && nested.NextValue(info.index);
	// Only a stored 1 is true; a flag that wasn't reached is still 0 and becomes false.
	info.locked = locked == 1;
	info.explodeAtEnd = explodeAtEnd == 1;
	return whole;
}
