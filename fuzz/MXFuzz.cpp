// Feeds arbitrary bytes to the model file reader as a model's file could
// hand them over: every group, section, frame, texture animation and effect
// it builds must stay inside the bytes and inside its own arrays.
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/model/zoxMorvaneMXFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	mxFileContents_s contents;
	zoxStr error;
	const mxResult_e result = zoxMorvaneMXFile::Read(data, size, "models/fuzz/fuzz.mxa", nullptr, contents, error);
	// A damaged file always says what is wrong; a read one's indices, frames
	// and animated vertices lie in its groups.
	if (result == MX_DAMAGED && error.IsEmpty()) {
		std::abort();
	}
	if (result != MX_OK) {
		return 0;
	}
	for (const mxFileGroup_s& group : contents.groups) {
		const uint32_t vertices = group.vertices.Length();
		// Drawn and lit: every vertex a place inside the world.
		for (uint32_t v = 0; v < vertices; ++v) {
			const mxVtx_s& vertex = group.vertices[v];
			if (!zoxMorvaneFieldCheck::IsPosition(zoxVec3(vertex.x, vertex.y, vertex.z)) ||
				!zoxMorvaneFieldCheck::IsDirection(zoxVec3(vertex.nx, vertex.ny, vertex.nz))) {
				std::abort();
			}
		}
		for (uint32_t i = 0; i < group.indices.Length(); ++i) {
			if (group.indices[i] >= vertices) {
				std::abort();
			}
		}
		for (const zoxArray<mxaVertex_s>& frame : group.frames) {
			if (frame.Length() != vertices) {
				std::abort();
			}
		}
		for (const mxFileList_s& list : group.lists) {
			for (const mxFileSection_s& section : list.sections) {
				if (section.textureIndex >= contents.textureNames.size() ||
					section.firstIndex + section.indexCount > group.indices.Length()) {
					std::abort();
				}
			}
			for (const mxFilePolyAnim_s& anim : list.polyAnims) {
				if (anim.record.sequence >= contents.sequences.size()) {
					std::abort();
				}
				for (const uint16_t index : anim.record.vertexIndices) {
					if (list.firstVertex + index >= vertices) {
						std::abort();
					}
				}
			}
		}
	}
	return 0;
}
