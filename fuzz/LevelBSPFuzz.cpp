// Feeds arbitrary bytes to the level's collision and portal readers. An input
// is a u32 (low byte first) giving the length n of the BSP file's bytes, those
// n bytes, then the PBS file's bytes (the seeds, written at build time by
// bspseeds from the compiler's output, have this form). Whatever the readers
// accept is then walked: point tests and sweeps through every tree, so that a
// tree the readers let through can never loop or leave its nodes.
#include "game/level/zoxMorvaneLevelBSP.h"

#include "FuzzApp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace LevelBSPFuzz {

namespace {

void Walk(const bspTree_s& tree) {
	static const zoxVec3 points[] = {{0, 0, 0}, {512, 512, 256}, {-100, 3000, 40}, {1024, 1024, 0.01f}};
	for (const zoxVec3& p : points) {
		tree.nodes[0].PointInside(p);
	}
	for (const zoxVec3& from : points) {
		for (const zoxVec3& to : points) {
			bspTreeTraceResult_s result;
			if (tree.Trace(result, from, to, 16.0f) && !result.hitNode) {
				std::abort();
			}
		}
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	static FuzzApp app;
	zoxPlatform::cApp = &app;
	if (size < 4) {
		return 0;
	}
	uint64_t length = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
	data += 4;
	size -= 4;
	if (length > size) {
		length = size;
	}
	bspHeader_s collision;
	bspPortalHeader_s portals;
	zoxStr error;
	if (!zoxMorvaneLevelBSP::ParseBSPFile(data, length, "fuzz.bsp", collision, error)) {
		// A refusal names the file.
		if (collision.loaded || collision.trees.Length() != 0 || !error.c_str()[0]) {
			std::abort();
		}
		return 0;
	}
	for (const bspTree_s& tree : collision.trees) {
		Walk(tree);
	}
	if (!zoxMorvaneLevelBSP::ParsePBSFile(data + length, size - length, "fuzz.PBS", collision, portals, error)) {
		return 0;
	}
	for (const bspPortalGroup_s& group : portals.groups) {
		for (const bspPortal_t& portal : group.portals) {
			if (portal.destination >= collision.trees.Length()) {
				std::abort();
			}
			Walk(portal.tree);
		}
	}
	return 0;
}

} // namespace LevelBSPFuzz
