// Writes the pack's fixture level: two textured box rooms side by side
// ("room0" red, "room1" blue), with their collision and portal trees and
// the fixture logic (LEVEL_END and one secret), spot effects, a trigger
// area, two teleporters and a force, into
// <folder>/levels/<name>/. The level writer makes every byte; the same
// sources give the same bytes on every build.
#include "zoxBSPRoomPolygons.h"
#include "zoxFXWriter.h"
#include "zoxGFWriter.h"
#include "zoxMXVFixtures.h"
#include "zoxMXVWriter.h"
#include "zoxPictureWrite.h"
#include "zoxTELWriter.h"
#include "zoxTRGWriter.h"
#include "zoxZONWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
	std::FILE* out = std::fopen(path.string().c_str(), "wb");
	if (!out) {
		std::perror(path.string().c_str());
		return false;
	}
	const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
	return std::fclose(out) == 0 && ok;
}

bool Checker(const std::filesystem::path& path, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
	std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
			uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			p[0] = dark ? static_cast<uint8_t>(r / 2) : r;
			p[1] = dark ? static_cast<uint8_t>(g / 2) : g;
			p[2] = dark ? static_cast<uint8_t>(b / 2) : b;
			p[3] = 255;
		}
	}
	return zoxPictureWrite::WriteRGBA("levelfixture", path.string().c_str(), pixels.data(), width, height);
}

}

int main(int argc, char** argv) {
	if (argc != 3) {
		std::fprintf(stderr, "usage: levelfixture <name> <folder>\n");
		return 2;
	}
	const std::string name = argv[1];
	const std::filesystem::path folder = std::filesystem::path(argv[2]) / "levels" / name;
	std::filesystem::create_directories(folder / "textures");
	const levelbuild::mxvFile file = levelbuild::BoxRooms(
		{{-256, -256, 0, 256, 256, 256, 0}, {256, -256, 0, 768, 256, 256, 1}}, {"a.png", "b.png"});
	// The trees compiled from the same boxes, joined through a 256 x 128
	// opening in the wall they share.
	zoxArray<zoxBound> boxes;
	boxes.Add(zoxBound(-256, -256, 0, 256, 256, 256));
	boxes.Add(zoxBound(256, -256, 0, 768, 256, 256));
	const bool ok = Save(folder / (name + ".mxv"), levelbuild::WriteMXV(file).bytes) &&
		Save(folder / (name + ".trg"), levelbuild::WriteTRG(levelbuild::FixtureTriggers())) &&
		zoxBSPRoomPolygons::WriteBoxRowTrees(boxes, 256.0f, 128.0f, (folder / (name + ".bsp")).string().c_str(),
			(folder / (name + ".PBS")).string().c_str()) &&
		Save(folder / (name + ".fx"), levelbuild::WriteFX(levelbuild::FixtureSpotFX())) &&
		Save(folder / (name + ".zon"), levelbuild::WriteZON(levelbuild::FixtureZON())) &&
		Save(folder / (name + ".tel"), levelbuild::WriteTEL(levelbuild::FixtureTEL())) &&
		Save(folder / (name + ".gf"), levelbuild::WriteGF(levelbuild::FixtureGF())) &&
		Checker(folder / "textures" / "a.png", 64, 64, 220, 40, 40) &&
		Checker(folder / "textures" / "b.png", 32, 16, 40, 40, 220);
	return ok ? 0 : 1;
}
