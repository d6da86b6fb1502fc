// Writes the level geometry reader's fuzz seeds with the level writer
// itself: two textured rooms, a small generated level, a file with the
// optional tables (cells, up vectors, colours, texture animations) filled,
// and files whose vertices, cell size and start the reader must refuse (not
// a number, far outside the world).
#include "zoxMXVFixtures.h"
#include "zoxMXVWriter.h"

#include <cstdio>
#include <limits>
#include <string>

namespace {

bool Save(const std::string& path, const levelbuild::mxvFile& file) {
	const levelbuild::mxvBytes bytes = levelbuild::WriteMXV(file);
	std::FILE* out = std::fopen(path.c_str(), "wb");
	if (!out) {
		std::perror(path.c_str());
		return false;
	}
	const bool ok = std::fwrite(bytes.bytes.data(), 1, bytes.bytes.size(), out) == bytes.bytes.size();
	return std::fclose(out) == 0 && ok;
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: mxvseeds <folder>\n");
		return 2;
	}
	const std::string folder = argv[1];
	levelbuild::mxvFile rooms =
		levelbuild::BoxRooms({{0, 0, 0, 512, 512, 256, 0}, {512, 0, 0, 1024, 512, 256, 1}}, {"a.png", "b.png"});
	levelbuild::mxvFile full = rooms;
	full.hasUpVectors = true;
	full.hasGroupColors = true;
	full.hasCells = true;
	for (auto& group : full.groups) {
		levelbuild::mxvCell cell;
		cell.countX = 2;
		cell.vertexIndices = {0, 1, 2, 3};
		cell.runs = {2, 0, 2, 2};
		group.cells.push_back(cell);
		group.cellColors = {levelbuild::mxvColor{200, 180, 160, 255}, levelbuild::mxvColor{10, 20, 30, 255}};
		levelbuild::mxvPortal portal;
		portal.points = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}};
		portal.polys.resize(1);
		portal.destination = 1;
		portal.children.push_back(levelbuild::mxvTreeNode{0, 1, {}});
		group.portals.push_back(portal);
	}
	full.sequences = {{1, 2, 3}};
	levelbuild::mxvPolyAnim anim;
	anim.frames = 2;
	anim.vertices = {0, 1};
	anim.coords = {0, 0, 1, 1, 0.5f, 0.5f, 1, 0};
	full.groups[0].textureGroups[0].animations = {anim};
	full.hasAssignments = true;
	full.assignments = {levelbuild::mxvAssignment{0, 0, 0, 1, 3}};
	constexpr float nan = std::numeric_limits<float>::quiet_NaN();
	levelbuild::mxvFile vertexNaN = rooms;
	vertexNaN.groups[1].textureGroups[0].vertices[0].position.y = nan;
	levelbuild::mxvFile cellsNaN = full;
	cellsNaN.cellSize = nan;
	levelbuild::mxvFile startFar = rooms;
	startFar.starts[0].origin.x = 1e30f;
	const bool ok = Save(folder + "/seed-rooms.mxv", rooms) && Save(folder + "/seed-full.mxv", full) &&
		Save(folder + "/seed-generated.mxv", levelbuild::GeneratedLevel(4, 200)) &&
		Save(folder + "/seed-vertex-nan.mxv", vertexNaN) && Save(folder + "/seed-cell-size-nan.mxv", cellsNaN) &&
		Save(folder + "/seed-start-far.mxv", startFar);
	return ok ? 0 : 1;
}
