/*
 * Turns spot-effect records into bytes, whole or cut short, and supplies a fixed set of effects
 * for fixtures. WriteFX and CutFX both go through Start, which writes the header and the leading
 * records, so a cut file matches the whole one byte for byte up to the cut. The bytes gather in a
 * bytes_c, and Record alone sets the field order.
 */
#include "zoxFXWriter.h"

#include <cstring>

namespace levelbuild {

namespace {

class bytes_c {
public:
	// Takes 32 bits but keeps only the low 16.
	void U16(uint32_t value) {
		out.push_back(static_cast<uint8_t>(value));
		out.push_back(static_cast<uint8_t>(value >> 8));
	}
	void U32(uint32_t value) {
		for (int i = 0; i < 4; ++i) {
			out.push_back(static_cast<uint8_t>(value >> (8 * i)));
		}
	}
	void F32(float value) {
		uint32_t raw = 0;
		std::memcpy(&raw, &value, sizeof(raw));
		U32(raw);
	}
	void Vec3(const fxVec3& v) {
		F32(v.x);
		F32(v.y);
		F32(v.z);
	}
	void Text(const std::string& text) {
		out.insert(out.end(), text.begin(), text.end());
		out.push_back(0);
	}

	std::vector<uint8_t> out;
};

// A record has no fixed size, because the sound name sits in its middle: 73 bytes with an empty
// name, plus one for each character.
void Record(bytes_c& bytes, const fxRecord& record) {
	bytes.U16(record.type);
	bytes.U16(record.group);
	bytes.U32(record.color);
	bytes.Vec3(record.position);
	bytes.Vec3(record.direction);
	bytes.Vec3(record.up);
	bytes.F32(record.onTime);
	bytes.F32(record.offTime);
	bytes.U16(record.genType);
	bytes.F32(record.startDelay);
	// The default of -1 becomes 0xFFFF in the file.
	bytes.U16(static_cast<uint16_t>(record.primaryWeaponId));
	bytes.U16(static_cast<uint16_t>(record.secondaryWeaponId));
	bytes.Text(record.soundName);
	bytes.F32(record.soundVolume);
	bytes.F32(record.soundPitch);
	bytes.U16(record.soundMode);
}

// The header and the records before limit; where record limit starts.
bytes_c Start(const fxFile& file, size_t limit) {
	bytes_c bytes;
	bytes.out.insert(bytes.out.end(), file.magic, file.magic + 4);
	bytes.U32(file.version);
	// Counts all the records, even those left out by limit, so a cut file announces more than it
	// holds.
	bytes.U32(file.hasCount ? file.count : static_cast<uint32_t>(file.records.size()));
	for (size_t i = 0; i < file.records.size() && i < limit; ++i) {
		Record(bytes, file.records[i]);
	}
	return bytes;
}

}

std::vector<uint8_t> WriteFX(const fxFile& file) {
	return Start(file, file.records.size()).out;
}

// An index past the last record gives the whole file, since Start has then written every record
// and there is nothing to trim.
std::vector<uint8_t> CutFX(const fxFile& file, size_t record, size_t keep) {
	bytes_c bytes = Start(file, record);
	const size_t start = bytes.out.size();
	if (record < file.records.size()) {
		Record(bytes, file.records[record]);
	}
	// The length is clamped so that resize can't pad with zeros when keep exceeds the record.
	// Record 0 with keep 5 gives 17 bytes: the 12-byte header, type, group and the first byte of
	// the colour.
	bytes.out.resize(start + keep < bytes.out.size() ? start + keep : bytes.out.size());
	return bytes.out;
}

fxFile FixtureSpotFX() {
	// Positions in the file's axes (y up): x, height, depth.
	const auto at = [](uint16_t type, uint16_t group, float x, uint16_t genType, float on, float off, float delay) {
		fxRecord record;
		record.type = type;
		record.group = group;
		record.position = fxVec3{x, 64.0f, 128.0f};
		record.genType = genType;
		record.onTime = on;
		record.offTime = off;
		record.startDelay = delay;
		return record;
	};
	fxFile file;
	// The lambda sets only what all the effects vary; colour, weapon ids and sound are changed on
	// the copy before it is pushed, and the rest keeps the defaults of fxRecord.
	fxRecord exhaust = at(1, 0, 64.0f, 0, 1.0f, 1.0f, 0.0f);
	exhaust.color = 0xFF8020;
	file.records.push_back(exhaust);
	file.records.push_back(at(2, 1, 576.0f, 1, 3.0f, 0.0f, 1.0f));
	file.records.push_back(at(3, 0, 192.0f, 0, 0.5f, 2.0f, 0.0f));
	file.records.push_back(at(4, 1, 704.0f, 2, 2.0f, 2.0f, 0.0f));
	fxRecord primary = at(8, 0, 128.0f, 0, 0.5f, 1.5f, 0.0f);
	primary.primaryWeaponId = 1;
	file.records.push_back(primary);
	fxRecord secondary = at(9, 1, 640.0f, 1, 0.5f, 2.0f, 0.5f);
	secondary.secondaryWeaponId = 1;
	file.records.push_back(secondary);
	fxRecord sound = at(17, 0, 32.0f, 2, 4.0f, 0.0f, 0.0f);
	sound.soundName = "teleport.wav";
	sound.soundVolume = 0.8f;
	file.records.push_back(sound);
	return file;
}

}
