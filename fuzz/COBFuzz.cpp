// Feeds arbitrary bytes to the componented model reader as a model's file
// could hand them over: its tree must stay inside the bytes and inside the
// depth limit, its model indices inside the model names.
#include "game/model/zoxMorvaneCOBFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace COBFuzz {

namespace {

uint32_t Check(const cobFileComponent_s& component, size_t models, uint32_t depth) {
	if (depth > zoxMorvaneCOBFile::MAX_DEPTH || component.tracks.size() != component.soundNames.size() ||
		(component.modelIndex != -1 && (component.modelIndex < 0 || static_cast<size_t>(component.modelIndex) >= models))) {
		std::abort();
	}
	for (const cobFileZone_s& zone : component.zones) {
		if (zone.type != zoxMorvaneComponent::cobZone_t::TYPE_BOX &&
			zone.type != zoxMorvaneComponent::cobZone_t::TYPE_HULL && !zone.sides.empty()) {
			std::abort();
		}
		if (!std::isfinite(zone.damage)) {
			std::abort();
		}
	}
	// The animation runs on the tracks' times.
	for (const auto& track : component.tracks) {
		if (!std::isfinite(track.start) || !std::isfinite(track.duration) || track.start < 0.0f ||
			track.duration < 0.0f) {
			std::abort();
		}
	}
	uint32_t count = 1;
	for (const cobFileComponent_s& child : component.children) {
		count += Check(child, models, depth + 1);
	}
	return count;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	cobFileContents_s contents;
	zoxStr error;
	const cobResult_e result = zoxMorvaneCOBFile::Read(data, size, "models/fuzz/fuzz.cob", contents, error);
	// A damaged file always says what is wrong; a read one is numbered whole.
	if (result == COB_DAMAGED && error.IsEmpty()) {
		std::abort();
	}
	if (result != COB_OK) {
		return 0;
	}
	if (Check(contents.root, contents.modelNames.size(), 0) != contents.componentCount) {
		std::abort();
	}
	return 0;
}

} // namespace COBFuzz
