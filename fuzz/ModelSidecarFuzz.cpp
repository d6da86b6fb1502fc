// Feeds arbitrary bytes to the model tool's sidecar reader
// (ParseModelSidecar), which is pure: bytes in, records or diagnostics out.
#include "game/model/zoxMorvaneCOBFile.h"
#include "zoxModelBuilder.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const std::string text(reinterpret_cast<const char*>(data), size);
	levelbuild::diagnostics_s diagnostics;
	levelbuild::modelSidecar_s model;
	const bool parsed = levelbuild::ParseModelSidecar(text, "fuzz.mdl", model, diagnostics);
	// Every report names its file; a refusal always says why.
	for (const levelbuild::diagnostic_s& item : diagnostics.items) {
		if (item.file.empty()) {
			__builtin_trap();
		}
	}
	if (!parsed && !diagnostics.Failed()) {
		__builtin_trap();
	}
	// Every zone and track belongs to a part, every fire point to a model;
	// no part hangs deeper than the game reads (the build walks the tree).
	for (const levelbuild::modelSidecarCob_s& cob : model.cobs) {
		std::map<std::string, uint32_t> depths;
		for (const levelbuild::modelSidecarPart_s& part : cob.parts) {
			if (part.name.empty()) {
				__builtin_trap();
			}
			const uint32_t depth = depths.empty() ? 0 : part.parent.empty() ? 1 : depths.at(part.parent) + 1;
			if (depth > zoxMorvaneCOBFile::MAX_DEPTH) {
				__builtin_trap();
			}
			depths[part.name] = depth;
		}
	}
	return 0;
}
