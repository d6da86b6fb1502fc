/*
 * Lays out water groups and volumes as bytes, and completes the "pool" test level with them.
 * BuildWaterFixture builds the room first, then adds the water file, the logic file and the
 * surface picture, stopping at the first failure. The water refers to the logic's mods by
 * position, so FixtureWater and the mod list in BuildWaterFixture must change together.
 */
#include "zoxWATWriter.h"

#include "zoxByteWriter.h"
#include "zoxLevelBuilder.h"
#include "zoxRoomFixtures.h"
#include "zoxTRGWriter.h"
#include "zoxTextureGen.h"

#include <filesystem>
#include <map>
#include <sstream>

namespace levelbuild {

std::vector<uint8_t> WriteWAT(const watFile& file) {
	std::vector<uint8_t> bytes;
	byteWriter out(bytes);
	bytes.insert(bytes.end(), file.magic, file.magic + 4);
	out.U32(file.version);
	// The header carries the number of waters ahead of the texture name; the group count follows
	// the name.
	out.U16(file.hasCount ? file.count : static_cast<uint16_t>(file.waters.size()));
	out.Name(file.texture);
	out.U16(static_cast<uint16_t>(file.groups.size()));
	for (const watGroup& group : file.groups) {
		out.S16(group.waterType);
		out.BGRA(group.color);
	}
	for (const watWater& water : file.waters) {
		out.S16(water.group);
		out.Vec3(water.origin);
		out.F32(water.width);
		out.F32(water.depth);
		out.F32(water.uvMin[0]);
		out.F32(water.uvMin[1]);
		out.F32(water.uvMax[0]);
		out.F32(water.uvMax[1]);
		out.BGRA(water.color);
		out.F32(water.fullLevel);
		out.F32(water.emptyLevel);
		out.F32(water.fillSpeed);
		out.F32(water.drainSpeed);
		out.F32(water.reserved);
		out.U32(water.dwReserved);
		out.U16(water.fillDoneMod);
		out.U16(water.drainDoneMod);
		out.S16(water.damage);
	}
	return bytes;
}

watFile FixtureWater() {
	watFile file;
	file.groups.push_back(watGroup{0, mxvColor{40, 90, 160, 255}});
	watWater water;
	water.origin = mxvVec3{512.0f, 128.0f, 512.0f};
	water.width = 512.0f;
	water.depth = 512.0f;
	// Coordinates run 0 to 4 across 512 units, so one picture spans 128 units.
	water.uvMax[0] = 4.0f;
	water.uvMax[1] = 4.0f;
	// Around the height of 128 the surface moves between 192 and 64; at the default 64 units a
	// second that takes two seconds.
	water.fullLevel = 64.0f;
	water.emptyLevel = -64.0f;
	water.fillDoneMod = 0;
	water.drainDoneMod = 1;
	file.waters.push_back(water);
	return file;
}

int BuildWaterFixture(const std::string& root, diagnostics_s& diagnostics) {
	// A failed room build hands its own status back unchanged, before any water data is written.
	const int built = BuildRoomFixture("pool", root, diagnostics);
	if (built != 0) {
		return built;
	}
	const std::filesystem::path level = std::filesystem::path(root) / "levels" / "pool";
	trgFile logic;
	logic.variables = {{"filled", 0, {}}, {"drained", 0, {}}};
	// Mod 0 sets "filled" to 1 and mod 1 sets "drained", matching fillDoneMod and drainDoneMod in
	// FixtureWater. With no triggers or conditions, LinkTriggers has nothing to do.
	logic.mods = {{0, 0, 1, 0.0f, 0xFFFFFFFFu}, {0, 1, 1, 0.0f, 0xFFFFFFFFu}};
	const auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
		if (!WriteFileReplacing((level / name).string(), std::string(bytes.begin(), bytes.end()))) {
			diagnostics.Error((level / name).string(), 0, "E-IO", "cannot be written");
			return false;
		}
		return true;
	};
	// Files already written stay in place when a later one fails.
	if (!put("pool.wat", WriteWAT(FixtureWater())) || !put("pool.trg", WriteTRG(logic))) {
		return 2;
	}
	std::map<std::string, std::string> keys;
	std::istringstream words(FIXTURE_WATER_TEXTURE_KEYS);
	for (std::string word; words >> word;) {
		const size_t equals = word.find('=');
		keys[word.substr(0, equals)] = word.substr(equals + 1);
	}
	std::string error;
	// The name comes from the water record itself, so the picture lands under the name the water
	// file refers to.
	const std::string picture = (level / "textures" / FixtureWater().texture).string();
	if (!WriteTexture(picture, FIXTURE_WATER_TEXTURE_KIND, keys, error)) {
		diagnostics.Error(picture, 0, "E-IO", error);
		return 2;
	}
	return 0;
}

}
