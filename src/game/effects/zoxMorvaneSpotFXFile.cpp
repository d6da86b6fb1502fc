// The level's effect file reader: bytes in, records or an error out. Values
// are assembled byte by byte; every read is checked against the end first,
// and the record list only grows as far as the bytes could hold records, so
// a count that lies costs nothing.
#include "game/effects/zoxMorvaneSpotFX.h"

#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMatrix.h"

#include <cstring>

namespace {

class zoxSpotFXByteReader {
public:
	zoxSpotFXByteReader(const uint8_t* data, size_t size) : m_pData(data), m_size(size) {}

	size_t Left() const { return m_size - m_offset; }

	bool U16(uint32_t& value) {
		if (Left() < 2) {
			return false;
		}
		value = static_cast<uint32_t>(m_pData[m_offset]) | (static_cast<uint32_t>(m_pData[m_offset + 1]) << 8);
		m_offset += 2;
		return true;
	}
	bool S16(int32_t& value) {
		uint32_t raw = 0;
		if (!U16(raw)) {
			return false;
		}
		value = static_cast<int16_t>(static_cast<uint16_t>(raw));
		return true;
	}
	bool U32(uint32_t& value) {
		if (Left() < 4) {
			return false;
		}
		value = 0;
		for (int i = 3; i >= 0; --i) {
			value = (value << 8) | m_pData[m_offset + static_cast<size_t>(i)];
		}
		m_offset += 4;
		return true;
	}
	bool F32(float& value) {
		uint32_t raw = 0;
		if (!U32(raw)) {
			return false;
		}
		std::memcpy(&value, &raw, sizeof(value));
		return true;
	}
	bool Vec3(zoxVec3& value) { return F32(value.x) && F32(value.y) && F32(value.z); }
	// Bytes up to a 0 byte, which is taken too.
	bool Text(zoxStr& value) {
		const void* end = std::memchr(m_pData + m_offset, 0, Left());
		if (!end) {
			return false;
		}
		const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (m_pData + m_offset));
		value = zoxStr(reinterpret_cast<const char*>(m_pData + m_offset), length);
		m_offset += length + 1;
		return true;
	}

private:
	const uint8_t* m_pData;
	size_t m_size;
	size_t m_offset = 0;
};

// The name as the sound player knows it: "steam.wav" plays "sounds/shaders/steam.zsnd".
zoxStr ShaderPath(const zoxStr& name) {
	const int32_t wav = name.Find(".wav");
	const zoxStr stem = wav >= 0 ? zoxStr(name.c_str(), static_cast<size_t>(wav)) : name;
	return zoxStr("sounds/shaders/") + stem + ".zsnd";
}

// The effect is placed, turned and timed by them, and its sound played at
// that volume and pitch. Tested as read, in engine axes: the turn into them
// spreads a value that is not a number over every axis.
bool Values(zoxMorvaneFieldCheck& check, const zoxMorvaneSpotFX::spawnData_t& record) {
	constexpr float longest = zoxMorvaneFieldCheck::MAX_SECONDS;
	constexpr float loudest = zoxMorvaneSpotFXFile::MAX_SOUND_SCALE;
	const auto engine = [](const zoxVec3& v) { return zoxVec3(v.x, v.z, v.y); };
	return check.Below(record.genType, zoxMorvaneSpotFXFile::GEN_TYPES, "generation type", "generation types") &&
		check.Position(engine(record.position), "position") &&
		check.Direction(engine(record.direction), "direction") && check.Direction(engine(record.up), "up") &&
		check.Seconds(record.onTime, "on time") && check.Within(record.offTime, -longest, longest, "off time") &&
		check.Seconds(record.startDelay, "start delay") &&
		check.Within(record.soundVolume, 0.0f, loudest, "sound volume") &&
		check.Within(record.soundPitch, 0.0f, loudest, "sound pitch");
}

// Read; the values unconverted (the file's axes, seconds) until they are checked.
bool ReadRecord(zoxSpotFXByteReader& in, zoxMorvaneSpotFX::spawnData_t& record, zoxStr& sound) {
	uint32_t genType = 0;
	if (!in.U16(record.type) || !in.U16(record.group) || !in.U32(record.color) || !in.Vec3(record.position) ||
		!in.Vec3(record.direction) || !in.Vec3(record.up) || !in.F32(record.onTime) || !in.F32(record.offTime) ||
		!in.U16(genType) || !in.F32(record.startDelay) || !in.S16(record.primaryWeaponId) ||
		!in.S16(record.secondaryWeaponId) || !in.Text(sound) || !in.F32(record.soundVolume) ||
		!in.F32(record.soundPitch) || !in.U16(record.soundMode)) {
		return false;
	}
	record.genType = genType;
	return true;
}

// Into the engine's axes and ticks, the sound's name a shader path.
void Convert(zoxMorvaneSpotFX::spawnData_t& record, const zoxStr& sound) {
	const zoxMatrix& toZox = zoxMorvaneGame::ConvertToZoxMatrix();
	record.position = toZox.TransformPoint(record.position);
	record.direction = toZox.TransformVector(record.direction);
	record.up = toZox.TransformVector(record.up);
	record.onTime *= zoxMorvaneSpotFXFile::SECONDS_TO_TICKS;
	record.offTime *= zoxMorvaneSpotFXFile::SECONDS_TO_TICKS;
	record.startDelay *= zoxMorvaneSpotFXFile::SECONDS_TO_TICKS;
	record.soundName = sound.IsEmpty() ? sound : ShaderPath(sound);
	if (record.soundPitch == 0.0f) {
		record.soundPitch = 1.0f;
	}
}

}

spotFXFileResult_e zoxMorvaneSpotFXFile::Read(const uint8_t* data, size_t size, const char* fileName,
	zoxArray<zoxMorvaneSpotFX::spawnData_t>& records, zoxStr& error, zoxArray<zoxStr>* dropped) {
	records.Empty();
	error.Clear();
	if (dropped) {
		dropped->Empty();
	}
	zoxSpotFXByteReader in(data, data ? size : 0);
	uint32_t magic = 0;
	uint32_t version = 0;
	if (!in.U32(magic) || std::memcmp(data, "QMLD", 4) != 0 || !in.U32(version) || version != VERSION) {
		return SPOTFX_INCOMPATIBLE;
	}
	uint32_t count = 0;
	if (!in.U32(count)) {
		error = zoxStr::Format("%s: the record count is cut short", fileName);
		return SPOTFX_DAMAGED;
	}
	zoxStr wrong;
	zoxMorvaneFieldCheck check(fileName, wrong);
	for (uint32_t i = 0; i < count; ++i) {
		zoxMorvaneSpotFX::spawnData_t record;
		zoxStr sound;
		if (in.Left() < MIN_RECORD_SIZE || !ReadRecord(in, record, sound)) {
			error = zoxStr::Format("%s: record %u of %u is cut short", fileName, i, count);
			records.Empty();
			return SPOTFX_DAMAGED;
		}
		// The record is whole, so the next one starts where it should: a
		// wrong value costs this effect only.
		check.Context("record %u of %u: ", i, count);
		// The name is put under the sounds' folder: one that climbs out of
		// it or names a place of its own would play a file from elsewhere.
		const bool soundStays = sound.c_str()[0] != '/' && sound.c_str()[0] != '\\' && sound.Find("..") < 0 &&
			sound.Find(":") < 0;
		if (!soundStays) {
			check.Fail("sound %s leads outside the sounds' folder", sound.c_str());
		}
		if (!soundStays || !Values(check, record)) {
			if (dropped) {
				dropped->Add(wrong);
			}
			continue;
		}
		Convert(record, sound);
		record.index = i;
		records.Add(std::move(record));
	}
	return SPOTFX_OK;
}
