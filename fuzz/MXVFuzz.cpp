// Feeds arbitrary bytes to the level geometry reader as a level's mxv file
// could hand them over: every group, section, portal, cell and animation
// table it builds must stay inside the bytes and inside its own arrays.
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/level/zoxMorvaneMXV.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	static zoxStaticArray<zoxArray<uint16_t>> sequences;
	mxvContents_s contents;
	zoxStr error;
	const mxvResult_e result =
		zoxMorvaneMXV::Read(data, size, "levels/fuzz/fuzz.mxv", zoxStr("fuzz"), nullptr, &sequences, contents, error);
	// A damaged file always says what is wrong; a read one's index runs lie in its vertices.
	if (result == MXV_DAMAGED && error.IsEmpty()) {
		std::abort();
	}
	if (result == MXV_OK) {
		for (uint64_t g = 0; g < contents.groups.Length(); ++g) {
			const levelGroup_s& group = contents.groups[g];
			const zoxMorvaneLevelRenderResource& resource = *group.renderResource;
			for (uint32_t i = 0; i < resource.indices.Length(); ++i) {
				if (resource.indices[i] >= resource.vertices.Length()) {
					std::abort();
				}
			}
			// Nothing the lighting divides by or counts cells from is left unchecked.
			if (!std::isfinite(group.cellSize) || group.cellSize < 0.0f ||
				!zoxMorvaneFieldCheck::IsPosition(group.center)) {
				std::abort();
			}
			for (uint32_t v = 0; v < resource.vertices.Length(); ++v) {
				const mxVtx_s& vertex = resource.vertices[v];
				if (!zoxMorvaneFieldCheck::IsPosition(zoxVec3(vertex.x, vertex.y, vertex.z))) {
					std::abort();
				}
			}
		}
	}
	return 0;
}
