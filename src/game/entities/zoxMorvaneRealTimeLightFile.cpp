// The level's light file reader: bytes in, records or an error out. Every
// read is checked against the end first; the record list grows only as far
// as the bytes hold lights, so a count that lies costs nothing.
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"

#include <cstring>

namespace {

// What the light's tick and the scene's lighting compute with.
bool Values(zoxMorvaneFileCursor& in, const rtlRecord_s& record) {
	constexpr float longest = zoxMorvaneFieldCheck::MAX_SECONDS;
	if (!in.Position(record.position, "position") || !in.Extent(record.radius, "radius") ||
		!in.Finite(record.color, "colour") || !in.Below(record.startMode, 3, "start mode", "start modes") ||
		!in.Seconds(record.delay, "delay")) {
		return false;
	}
	for (uint32_t t = 0; t < 4; ++t) {
		if (!in.Seconds(record.times[t], zoxMorvaneFieldName("time %u", t))) {
			return false;
		}
	}
	return in.Finite(record.offChance, "off chance") && in.Finite(record.onChance, "on chance") &&
		in.Direction(record.direction, "direction") && in.Direction(record.axis, "axis") &&
		in.Within(record.coneAngle, 0.0f, 360.0f, "cone angle") && in.Within(record.period, -longest, longest, "period");
}

// False with the cursor failed when the light is cut short or of no type
// (the next light's start is then unknown); valuesRight false when it is
// whole but holds a wrong value.
bool ReadLight(zoxMorvaneFileCursor& in, uint32_t index, uint32_t count, rtlRecord_s& record, bool& valuesRight) {
	valuesRight = false;
	in.Context("light %u of %u: ", index, count);
	uint16_t type = 0;
	if (!in.ReadU16(type, "type")) {
		return false;
	}
	if (type >= zoxMorvaneRealTimeLight::LIGHT_NUMTYPES) {
		return in.Fail("type %u is not a light type (0 to %u)", type, zoxMorvaneRealTimeLight::LIGHT_NUMTYPES - 1);
	}
	record.type = type;
	if (!in.Need(zoxMorvaneRTLFile::COMMON_SIZE - 2, "common part") ||
		!in.Need(zoxMorvaneRTLFile::COMMON_SIZE - 2 + zoxMorvaneRTLFile::KIND_SIZES[type], "light part")) {
		return false;
	}
	record.group = in.U16();
	record.position = in.Vec3();
	record.radius = in.F32();
	record.color.x = in.F32();
	record.color.y = in.F32();
	record.color.z = in.F32();
	record.startMode = in.U16();
	record.delay = in.F32();
	switch (type) {
	case zoxMorvaneRealTimeLight::LIGHT_FIXED:
		record.onPulse = in.U16();
		record.offPulse = in.U16();
		record.times[0] = in.F32();
		record.times[1] = in.F32();
		break;
	case zoxMorvaneRealTimeLight::LIGHT_PULSING:
		record.onPulse = in.U16();
		for (float& time : record.times) {
			time = in.F32();
		}
		break;
	case zoxMorvaneRealTimeLight::LIGHT_FLICKERING:
		record.offChance = in.F32();
		record.onChance = in.F32();
		record.times[0] = in.F32();
		record.times[1] = in.F32();
		break;
	default:
		record.direction = in.Vec3();
		record.axis = in.Vec3();
		record.coneAngle = in.F32();
		record.period = in.F32();
		break;
	}
	valuesRight = Values(in, record);
	return true;
}

}

rtlFileResult_e zoxMorvaneRTLFile::Read(const uint8_t* data, size_t size, const char* fileName,
	zoxArray<rtlRecord_s>& records, zoxStr& error, zoxArray<zoxStr>* dropped) {
	records.Empty();
	error.Clear();
	if (dropped) {
		dropped->Empty();
	}
	if (!data || size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		return RTL_INCOMPATIBLE;
	}
	zoxMorvaneFileCursor in(data, size, fileName, error);
	in.Skip(4);
	if (in.U32() != VERSION) {
		return RTL_INCOMPATIBLE;
	}
	uint16_t count = 0;
	if (!in.ReadU16(count, "light count")) {
		return RTL_DAMAGED;
	}
	for (uint32_t i = 0; i < count; ++i) {
		rtlRecord_s record;
		bool valuesRight = false;
		if (!ReadLight(in, i, count, record, valuesRight)) {
			records.Empty();
			return RTL_DAMAGED;
		}
		// A whole light with a wrong value costs itself only.
		if (!valuesRight) {
			if (dropped) {
				dropped->Add(error);
			}
			error.Clear();
			continue;
		}
		record.index = i;
		records.Add(record);
	}
	return RTL_OK;
}
