// Writes the fuzz seeds of the level's enemy file reader with the level
// tool's own writer: placements the game keeps (a flyer leading a
// follower, a turret waiting for its event), an empty file, and the
// damaged forms the reader refuses or reads with a default.
#include "zoxNMEWriter.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

bool Save(const std::string& path, const std::vector<uint8_t>& file) {
	std::FILE* out = std::fopen(path.c_str(), "wb");
	if (!out) {
		std::perror(path.c_str());
		return false;
	}
	const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
	return std::fclose(out) == 0 && ok;
}

levelbuild::nmeRecord_s Placement(uint16_t group, uint16_t type, float x, float y, float z) {
	levelbuild::nmeRecord_s record;
	record.group = group;
	record.type = type;
	record.position = levelbuild::mxvVec3{x, y, z};
	return record;
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: nmeseeds <folder>\n");
		return 2;
	}
	const std::string folder = argv[1];
	levelbuild::nmeFile_s arena;
	arena.records = {Placement(2, 1, 0, 512, 3584), Placement(2, 2, 1024, 256, 3584), Placement(2, 4, -1024, 128, 4096)};
	arena.records[2].leader = 0;
	arena.records[1].generateType = 2;
	arena.records[1].delay = 1.5f;
	arena.records[0].pickup = 3;
	bool ok = Save(folder + "/arena", levelbuild::WriteNME(arena));
	ok = Save(folder + "/empty", levelbuild::WriteNME(levelbuild::nmeFile_s())) && ok;
	levelbuild::nmeFile_s cycle = arena;
	cycle.records[0].leader = 2;
	ok = Save(folder + "/leader-cycle", levelbuild::WriteNME(cycle)) && ok;
	levelbuild::nmeFile_s nan = arena;
	nan.records[1].position.y = std::numeric_limits<float>::quiet_NaN();
	nan.records[2].up = levelbuild::mxvVec3{0, 0, 0};
	ok = Save(folder + "/nan-and-zero", levelbuild::WriteNME(nan)) && ok;
	levelbuild::nmeFile_s room = arena;
	room.records[0].group = 999;
	room.records[1].leader = 7;
	ok = Save(folder + "/room-and-leader", levelbuild::WriteNME(room)) && ok;
	levelbuild::nmeFile_s more = arena;
	more.count = 5;
	ok = Save(folder + "/count-above", levelbuild::WriteNME(more)) && ok;
	levelbuild::nmeFile_s negative = arena;
	negative.count = -1;
	ok = Save(folder + "/count-negative", levelbuild::WriteNME(negative)) && ok;
	levelbuild::nmeFile_s older = arena;
	older.version = 2;
	ok = Save(folder + "/version-2", levelbuild::WriteNME(older)) && ok;
	// No path-node network and every one: both read as the first.
	levelbuild::nmeFile_s masks = arena;
	masks.records[0].nodeMask = 0;
	masks.records[1].nodeMask = 0xFFFFFFFFu;
	ok = Save(folder + "/node-masks", levelbuild::WriteNME(masks)) && ok;
	return ok ? 0 : 1;
}
