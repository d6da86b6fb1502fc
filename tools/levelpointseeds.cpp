// Writes the fuzz seeds of the level's point readers with the level tool's
// own writers: each seed is a selector byte (which reader) and a file, some
// with values the readers refuse.
#include "zoxGOLWriter.h"
#include "zoxPICWriter.h"
#include "zoxSTPWriter.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

bool Save(const std::string& path, uint8_t reader, const std::vector<uint8_t>& file) {
	std::FILE* out = std::fopen(path.c_str(), "wb");
	if (!out) {
		std::perror(path.c_str());
		return false;
	}
	// The selector and the file written in turn: gcc 12 took the copy of one
	// into a vector after the other for a write out of bounds.
	const bool ok = std::fwrite(&reader, 1, 1, out) == 1 &&
		std::fwrite(file.data(), 1, file.size(), out) == file.size();
	return std::fclose(out) == 0 && ok;
}

levelbuild::stpRecord Point(float x, float y, float z, uint16_t group) {
	levelbuild::stpRecord record;
	record.origin = levelbuild::mxvVec3{x, y, z};
	record.group = group;
	return record;
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: levelpointseeds <folder>\n");
		return 2;
	}
	const std::string folder = argv[1];
	levelbuild::stpFile restart;
	restart.records = {Point(128, 64, 128, 0), Point(640, 64, 128, 1), Point(0, 0, 0, 3)};
	levelbuild::stpFile none;
	bool ok = Save(folder + "/stp-three", 0, levelbuild::WriteSTP(restart));
	ok = Save(folder + "/stp-none", 0, levelbuild::WriteSTP(none)) && ok;
	levelbuild::golFile goals;
	levelbuild::golRecord box;
	box.origin = levelbuild::mxvVec3{512, 128, 256};
	levelbuild::golRecord hull;
	hull.group = 1;
	hull.zoneType = 1;
	hull.planes = {{1, 0, 0, -64}, {-1, 0, 0, -64}, {0, 1, 0, -64}};
	goals.records = {box, hull};
	ok = Save(folder + "/gol-box-and-hull", 1, levelbuild::WriteGOL(goals)) && ok;
	ok = Save(folder + "/gol-none", 1, levelbuild::WriteGOL(levelbuild::golFile())) && ok;
	levelbuild::picFile pickups;
	levelbuild::picRecord atLoad;
	atLoad.origin = levelbuild::mxvVec3{512, 256, 512};
	levelbuild::picRecord delayed = atLoad;
	delayed.genType = 1;
	delayed.delay = 2.0f;
	delayed.group = 2;
	delayed.triggerMod = 0;
	pickups.records = {atLoad, delayed};
	ok = Save(folder + "/pic-two", 2, levelbuild::WritePIC(pickups)) && ok;
	ok = Save(folder + "/pic-none", 2, levelbuild::WritePIC(levelbuild::picFile())) && ok;
	// Values the readers refuse: a point that is not a number, one far
	// outside the world, a delay for ever.
	constexpr float nan = std::numeric_limits<float>::quiet_NaN();
	levelbuild::stpFile black;
	black.records = {Point(nan, 64, 128, 0)};
	ok = Save(folder + "/stp-origin-nan", 0, levelbuild::WriteSTP(black)) && ok;
	levelbuild::golFile far = goals;
	far.records[0].origin.y = 1e30f;
	ok = Save(folder + "/gol-origin-far", 1, levelbuild::WriteGOL(far)) && ok;
	levelbuild::picFile forever = pickups;
	forever.records[1].delay = std::numeric_limits<float>::infinity();
	forever.records[0].life = nan;
	ok = Save(folder + "/pic-delay-infinite", 2, levelbuild::WritePIC(forever)) && ok;
	return ok ? 0 : 1;
}
