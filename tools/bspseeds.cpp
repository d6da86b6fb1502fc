// Writes the collision-file fuzzer's seeds into a folder: the fixture rooms
// (two boxes joined by an opening, an L-shaped room, a room of pillars)
// compiled by the level tool's BSP compiler, each seed the BSP file's length
// (u32, low byte first), its bytes, then the PBS file's bytes; and the two
// rooms damaged as the reader refuses them: their first collision plane's
// distance not a number, their root's front child index 0 (which names no
// child, leaving the subtree hanging from nothing), their first portal's
// normal and distance at 1e30. Made at build time (never committed).
//
// usage: bspseeds FOLDER
#include "framework/zoxRegisterLinked.h"
#include "zoxBSPRoomPolygons.h"
#include "zoxMorvaneBSPCompiler.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteSeed(const std::string& folder, const char* name, const zoxMorvaneBSPCompiler& compiler) {
	const std::string bspPath = folder + "/" + name + ".bsp";
	const std::string pbsPath = folder + "/" + name + ".PBS";
	if (!compiler.WriteBSPFile(bspPath.c_str()) || !compiler.WritePBSFile(pbsPath.c_str())) {
		return false;
	}
	const std::vector<uint8_t> bsp = ReadAll(bspPath);
	const std::vector<uint8_t> pbs = ReadAll(pbsPath);
	std::remove(bspPath.c_str());
	std::remove(pbsPath.c_str());
	std::vector<uint8_t> seed;
	for (int i = 0; i < 4; ++i) {
		seed.push_back(static_cast<uint8_t>(bsp.size() >> (8 * i)));
	}
	seed.insert(seed.end(), bsp.begin(), bsp.end());
	seed.insert(seed.end(), pbs.begin(), pbs.end());
	std::ofstream out(folder + "/seed-" + name, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
	if (!out) {
		return false;
	}
	if (std::string(name) != "two-rooms") {
		return true;
	}
	// The length, the header (8), the tree and node counts (2 each), then the
	// first node's plane: its distance is its fourth float, its front child
	// follows the plane.
	constexpr size_t DISTANCE = 4 + 8 + 2 + 2 + 12;
	constexpr size_t FRONT = DISTANCE + 4;
	// In the portal file: the header, the group and portal counts and the
	// destination (2 each), then the plane.
	const size_t portalNormal = 4 + bsp.size() + 8 + 2 + 2 + 2;
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const uint32_t noChild = 0;
	const float far = 1e30f;
	const struct {
		const char* suffix;
		size_t offset;
		const void* value;
	} damages[] = {
		{"-plane-nan", DISTANCE, &nan},
		{"-root-child", FRONT, &noChild},
		{"-portal-normal-1e30", portalNormal, &far},
		{"-portal-distance-1e30", portalNormal + 12, &far},
	};
	for (const auto& damage : damages) {
		if (seed.size() < damage.offset + 4) {
			return false;
		}
		std::vector<uint8_t> bent = seed;
		std::memcpy(bent.data() + damage.offset, damage.value, 4);
		std::ofstream file(folder + "/seed-" + name + damage.suffix, std::ios::binary | std::ios::trunc);
		file.write(reinterpret_cast<const char*>(bent.data()), static_cast<std::streamsize>(bent.size()));
		if (!file) {
			return false;
		}
	}
	return true;
}

}

int main(int argc, char** argv) {
	zox::RegisterLinked();
	if (argc != 2) {
		std::fprintf(stderr, "usage: bspseeds FOLDER\n");
		return 2;
	}
	const std::string folder = argv[1];
	bool ok = true;
	{
		zoxBSPRoomPolygons::room_s first;
		zoxBSPRoomPolygons::room_s second;
		zoxBSPRoomPolygons::opening_s door;
		door.axis = 1;
		door.highB = 256.0f;
		door.lowC = 384.0f;
		door.highC = 640.0f;
		door.atMax = true;
		zoxBSPRoomPolygons::AddBox(first, {0, 0, 0}, {1024, 1024, 512}, &door, 1);
		door.atMax = false;
		zoxBSPRoomPolygons::AddBox(second, {0, 1024, 0}, {1024, 2048, 512}, &door, 1);
		zoxMorvaneBSPCompiler compiler(2);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 0, first);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 1, second);
		compiler.BuildBSP();
		ok = WriteSeed(folder, "two-rooms", compiler) && ok;
	}
	{
		zoxBSPRoomPolygons::room_s room;
		zoxBSPRoomPolygons::AddLShape(room, {0, 0, 0}, {1024, 1024, 256}, 512, 512);
		zoxMorvaneBSPCompiler compiler(1);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 0, room);
		compiler.BuildBSP();
		ok = WriteSeed(folder, "l-shape", compiler) && ok;
	}
	{
		zoxBSPRoomPolygons::room_s room;
		zoxBSPRoomPolygons::AddPillarRoom(room, 2048, 512, 2, 256);
		zoxMorvaneBSPCompiler compiler(1);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 0, room);
		compiler.BuildBSP();
		ok = WriteSeed(folder, "pillars", compiler) && ok;
	}
	if (!ok) {
		std::fprintf(stderr, "bspseeds: cannot write into %s\n", folder.c_str());
		return 1;
	}
	return 0;
}
