// Feeds arbitrary bytes to the level's path node and camera readers as a
// level's nod and cam files could hand them over: each must stay inside the
// bytes, grow its records only as far as they reach, keep every link inside
// the nodes it read, and say what is wrong with a damaged file.
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/level/zoxMorvanePathNodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxArray<nodeFileRecord_s> nodes;
	zoxStr error;
	const nodeFileResult_e nodeResult = zoxMorvaneNodeFile::Read(data, size, "levels/fuzz/fuzz.nod", nodes, error);
	if (nodeResult == NODEFILE_DAMAGED && !error.StartsWith("levels/fuzz/fuzz.nod: ")) {
		std::abort();
	}
	if (nodeResult != NODEFILE_OK && nodes.Length() != 0) {
		std::abort();
	}
	if (nodes.Length() * zoxMorvaneNodeFile::MIN_RECORD_SIZE > size) {
		std::abort();
	}
	for (const nodeFileRecord_s& node : nodes) {
		if (!zoxMorvaneFieldCheck::IsPosition(node.origin)) {
			std::abort();
		}
		for (uint32_t link : node.links) {
			if (link >= nodes.Length()) {
				std::abort();
			}
		}
	}

	zoxArray<cameraFileRecord_s> cameras;
	error = zoxStr();
	const cameraFileResult_e cameraResult = zoxMorvaneCameraFile::Read(data, size, "levels/fuzz/fuzz.cam", cameras, error);
	if (cameraResult == CAMFILE_DAMAGED && !error.StartsWith("levels/fuzz/fuzz.cam: ")) {
		std::abort();
	}
	if (cameraResult != CAMFILE_OK && cameras.Length() != 0) {
		std::abort();
	}
	if (cameras.Length() * zoxMorvaneCameraFile::RECORD_SIZE > size) {
		std::abort();
	}
	for (const cameraFileRecord_s& camera : cameras) {
		if (!zoxMorvaneFieldCheck::IsPosition(camera.position) || !zoxMorvaneFieldCheck::IsDirection(camera.direction) ||
			!zoxMorvaneFieldCheck::IsDirection(camera.up)) {
			std::abort();
		}
	}
	return 0;
}
