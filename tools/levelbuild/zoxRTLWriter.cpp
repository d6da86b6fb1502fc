/*
 * Turns a list of lights into the bytes of a light file. WriteRTL puts down magic, version and a
 * 16-bit count, then hands each light to Light in list order; FixtureRTLights supplies a ready
 * list for the fixture levels.
 */
#include "zoxRTLWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

namespace {

void Light(byteWriter& out, const rtlLight& light) {
	out.U16(light.type);
	out.U16(light.group);
	out.Vec3(light.position);
	out.F32(light.radius);
	out.Vec3(light.color);
	out.U16(light.startMode);
	out.F32(light.delay);
	// No length is written, so a reader can find the next light only by knowing each type's part;
	// order and widths must stay as they are.
	switch (light.type) {
	case 0:
		out.U16(light.onPulse);
		out.U16(light.offPulse);
		out.F32(light.times[0]);
		out.F32(light.times[1]);
		break;
	case 1:
		out.U16(light.onPulse);
		for (const float time : light.times) {
			out.F32(time);
		}
		break;
	case 2:
		out.F32(light.offChance);
		out.F32(light.onChance);
		out.F32(light.times[0]);
		out.F32(light.times[1]);
		break;
	case 3:
		out.Vec3(light.direction);
		out.Vec3(light.axis);
		out.F32(light.coneAngle);
		out.F32(light.period);
		break;
	default:
		break;
	}
}

}

std::vector<uint8_t> WriteRTL(const rtlFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	out.U16(file.hasCount ? file.count : static_cast<uint16_t>(file.lights.size()));
	for (const rtlLight& light : file.lights) {
		Light(out, light);
	}
	return bytes;
}

rtlFile FixtureRTLights() {
	rtlFile file;
	rtlLight fixed;
	// The group follows the room here: 0 at x = 128, 1 at x = 640 and 700.
	fixed.position = mxvVec3{128.0f, 128.0f, 128.0f};
	fixed.color = mxvVec3{1.0f, 0.5f, 0.25f};
	rtlLight pulsing;
	pulsing.type = 1;
	pulsing.group = 1;
	pulsing.position = mxvVec3{640.0f, 128.0f, 128.0f};
	pulsing.color = mxvVec3{0.25f, 0.5f, 1.0f};
	rtlLight spot;
	spot.type = 3;
	spot.group = 1;
	spot.position = mxvVec3{700.0f, 200.0f, 128.0f};
	spot.period = 4.0f;
	file.lights = {fixed, pulsing, spot};
	return file;
}

}
