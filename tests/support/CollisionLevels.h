#pragma once
// Levels with real collision and portal trees for the game's tests and
// benchmarks. Needs levelbuild_lib.
//
// - LoadRooms: a fixture of `levelbuild rooms` (by name, or a rooms text of
//   the test's own) built through the level tool into a harness's folder
//   and loaded with LoadLevel, as the game loads a level.
// - Build: box rooms in a row along x (each room's maximum x the next one's
//   minimum), joined through each shared wall by an opening, with
//   floor-to-ceiling pillars, compiled by the BSP compiler and read back
//   through the game's readers into a level whose groups are the rooms'
//   boxes (LevelLayout): no textures or geometry file, for benchmarks and for
//   shapes the rooms text does not take.
#include "framework/zoxArray.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelBSP.h"
#include "support/LevelLayout.h"
#include "zoxBSPRoomPolygons.h"
#include "zoxLevelBuilder.h"
#include "zoxLevelHarness.h"
#include "zoxMorvaneBSPCompiler.h"
#include "zoxRoomFixtures.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace CollisionLevels {

// Writes the fixture's sources, builds its level into the harness's folder
// and loads it into level. An empty answer, or what went wrong.
inline std::string LoadRooms(zoxMorvaneLevel& level, levelbuild::LevelHarness& harness,
	const levelbuild::roomFixture_s& fixture) {
	levelbuild::diagnostics_s diagnostics;
	const std::string name = fixture.name;
	const std::filesystem::path sources = std::filesystem::path(harness.Folder()) / "sources" / name;
	if (!levelbuild::WriteRoomFixtureSources(fixture, sources.string(), diagnostics)) {
		return diagnostics.Text();
	}
	levelbuild::levelBuildRequest_s request;
	request.obj = (sources / (name + ".obj")).string();
	request.sidecar = (sources / (name + ".lvl")).string();
	request.out = (std::filesystem::path(harness.Folder()) / "levels" / name).string();
	if (levelbuild::BuildLevel(request, diagnostics) != 0) {
		return diagnostics.Text();
	}
	if (!level.LoadLevel(zoxStr(("levels/" + name + "/" + name).c_str()))) {
		return "levels/" + name + " does not load";
	}
	return std::string();
}

inline std::string LoadRooms(zoxMorvaneLevel& level, levelbuild::LevelHarness& harness, const char* name) {
	const levelbuild::roomFixture_s* fixture = levelbuild::FindRoomFixture(name);
	return fixture ? LoadRooms(level, harness, *fixture) : std::string("no fixture ") + name;
}

struct room_s {
	zoxBound box;
	std::vector<zoxBound> pillars;
};

struct layout_s {
	std::vector<room_s> rooms;
	// Every opening: width across the wall, height above the lower floor.
	float openingWidth = 256.0f;
	float openingHeight = 128.0f;
};

// The shapes of the rooms fixtures "chain" and "pillar" in world units.
// Three 1024 x 1024 x 512 rooms along x, joined by 256 x 384 openings at
// y 384..640, z 0..384.
inline layout_s ChainOfThreeRooms() {
	layout_s layout;
	layout.openingHeight = 384.0f;
	for (int i = 0; i < 3; ++i) {
		const float x = 1024.0f * static_cast<float>(i);
		layout.rooms.push_back({zoxBound(x, 0, 0, x + 1024, 1024, 512), {}});
	}
	return layout;
}

// One 1536 x 1536 x 512 room with a 256-wide pillar in its middle.
inline layout_s BoxWithPillar() {
	layout_s layout;
	layout.rooms.push_back({zoxBound(0, 0, 0, 1536, 1536, 512), {zoxBound(640, 640, 0, 896, 896, 512)}});
	return layout;
}

// The room's walls and portals as the compiler takes them.
inline zoxBSPRoomPolygons::room_s Polygons(const layout_s& layout, uint32_t g) {
	using zoxBSPRoomPolygons::opening_s;
	const zoxBound& box = layout.rooms[g].box;
	opening_s openings[2];
	uint32_t openingCount = 0;
	for (int side = 0; side < 2; ++side) {
		const bool atMax = side == 1;
		if ((atMax && g + 1 >= layout.rooms.size()) || (!atMax && g == 0)) {
			continue;
		}
		const zoxBound& next = layout.rooms[atMax ? g + 1 : g - 1].box;
		const float low = std::fmax(box.m_vMin.y, next.m_vMin.y);
		const float high = std::fmin(box.m_vMax.y, next.m_vMax.y);
		const float floor = std::fmax(box.m_vMin.z, next.m_vMin.z);
		opening_s& opening = openings[openingCount++];
		opening.axis = 0;
		opening.atMax = atMax;
		opening.lowB = (low + high - layout.openingWidth) * 0.5f;
		opening.highB = (low + high + layout.openingWidth) * 0.5f;
		opening.lowC = floor;
		opening.highC = floor + layout.openingHeight;
	}
	zoxBSPRoomPolygons::room_s room;
	zoxBSPRoomPolygons::AddBox(room, box.m_vMin, box.m_vMax, openings, openingCount);
	for (const zoxBound& pillar : layout.rooms[g].pillars) {
		zoxBSPRoomPolygons::AddPillar(room, pillar.m_vMin, pillar.m_vMax);
	}
	return room;
}

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces the level's groups and trees with the layout's; each room sees
// every room. An empty answer, or what went wrong.
inline std::string Build(zoxMorvaneLevel& level, const layout_s& layout) {
	const uint32_t count = static_cast<uint32_t>(layout.rooms.size());
	zoxMorvaneBSPCompiler compiler(count);
	for (uint32_t g = 0; g < count; ++g) {
		zoxBSPRoomPolygons::AddToCompiler(compiler, g, Polygons(layout, g));
	}
	if (!compiler.BuildBSP()) {
		return "a portal found no partner";
	}
	static int serial = 0;
	const std::filesystem::path folder = std::filesystem::temp_directory_path() /
		("zox_collision_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
	std::filesystem::create_directories(folder);
	const std::filesystem::path bspPath = folder / "level.bsp";
	const std::filesystem::path pbsPath = folder / "level.PBS";
	const bool written = compiler.WriteBSPFile(bspPath.c_str()) && compiler.WritePBSFile(pbsPath.c_str());
	const std::vector<uint8_t> bsp = ReadAll(bspPath);
	const std::vector<uint8_t> pbs = ReadAll(pbsPath);
	std::filesystem::remove_all(folder);
	if (!written) {
		return "the trees could not be written";
	}
	zoxStr error;
	if (!zoxMorvaneLevelBSP::ParseBSPFile(bsp.data(), bsp.size(), "level.bsp", level.m_bspHeader, error) ||
		!zoxMorvaneLevelBSP::ParsePBSFile(pbs.data(), pbs.size(), "level.PBS", level.m_bspHeader,
			level.m_portalHeader, error)) {
		return error.c_str();
	}
	std::vector<zoxBound> boxes;
	std::vector<std::vector<uint16_t>> visible(count);
	for (uint32_t g = 0; g < count; ++g) {
		boxes.push_back(layout.rooms[g].box);
		for (uint32_t h = 0; h < count; ++h) {
			visible[g].push_back(static_cast<uint16_t>(h));
		}
	}
	LevelLayout::Build(level, boxes);
	LevelLayout::RebuildTables(level, visible);
	return std::string();
}

}
