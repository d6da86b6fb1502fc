/*
 * Lays out trigger areas as bytes, each with its shape followed by its player and enemy mods and
 * weapon filters. WriteZonePlanes is shared with the teleporter writer, so a change to it alters
 * both formats.
 */
#include "zoxZONWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

void WriteZonePlanes(byteWriter& out, const std::vector<zonPlane>& planes) {
	out.U16(static_cast<uint16_t>(planes.size()));
	for (const zonPlane& plane : planes) {
		out.F32(plane.x);
		out.F32(plane.y);
		out.F32(plane.z);
		out.F32(plane.d);
	}
}

std::vector<uint8_t> WriteZON(const zonFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	out.U16(static_cast<uint16_t>(file.areas.size()));
	for (const zonArea& area : file.areas) {
		out.U16(area.group);
		out.U16(area.enableMode);
		out.F32(area.delay);
		out.U16(area.zoneType);
		out.Vec3(area.centre);
		out.Vec3(area.halfSize);
		// A box is fully given by centre and half size, so neither planes nor their count are
		// written for it.
		if (area.zoneType != 0) {
			WriteZonePlanes(out, area.planes);
		}
		out.U16(area.playerInsideMod);
		out.U16(area.playerEnterMod);
		out.U16(area.playerLeaveMod);
		out.U16(area.playerShootMod);
		out.S16(area.playerWeaponFilter0);
		out.S16(area.playerWeaponFilter1);
		out.U16(area.enemyInsideMod);
		out.U16(area.enemyEnterMod);
		out.U16(area.enemyLeaveMod);
		out.U16(area.enemyShootMod);
		out.S16(area.enemyWeaponFilter0);
		out.S16(area.enemyWeaponFilter1);
	}
	return bytes;
}

// With centre x 160 and half size 48, the first pair has d -208 and 112, which holds x between 112
// and 208.
std::vector<zonPlane> BoxPlanes(const mxvVec3& c, const mxvVec3& h) {
	// n·p + d <= 0 inside: d = -(n·centre) - half extent along n.
	return {
		{1, 0, 0, -c.x - h.x}, {-1, 0, 0, c.x - h.x},
		{0, 1, 0, -c.y - h.y}, {0, -1, 0, c.y - h.y},
		{0, 0, 1, -c.z - h.z}, {0, 0, -1, c.z - h.z},
	};
}

zonFile FixtureZON() {
	zonFile file;
	zonArea secret;
	secret.group = 0;
	secret.centre = mxvVec3{160.0f, 128.0f, 96.0f};
	secret.halfSize = mxvVec3{48.0f, 48.0f, 48.0f};
	// Position 1 in FixtureTriggers is the mod that sets "secret1".
	secret.playerEnterMod = 1;
	file.areas.push_back(secret);
	return file;
}

}
