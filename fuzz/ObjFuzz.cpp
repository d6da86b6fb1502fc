// Feeds arbitrary bytes to the Wavefront OBJ reader (zoxModelObj) as a
// model of a mod, read through the parser as the engine reads it.
//
// The bytes up to the first zero byte are "models/fuzz.obj"; the rest is
// the text of every other name under "models/", so that "mtllib" finds a
// material library. The file is outside data: nothing in it may reach the
// application's Error, which throws here, so a throw traps. Every table the
// reader fills is walked afterwards, so that a pointer left dangling by a
// table that grew is read.
#include "core/zoxModelObj.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "FuzzApp.h"
#include "FuzzModelFiles.h"
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace ObjFuzz {

namespace {

constexpr const char* MODEL = FuzzModelFiles::MODEL;

FuzzApp g_app;
FuzzModelFiles g_files;
volatile uint32_t g_sink;

void Walk(const zoxModelObj& model) {
	uint32_t sum = 0;
	for (const zoxModelObj::section_s* section : model.m_sectionList) {
		if (section->material) {
			sum += static_cast<uint32_t>(section->material->name.Length() + section->material->diffuse.Length());
		}
		for (const auto& polygon : section->polygons) {
			sum += polygon->NumPoints();
		}
	}
	for (const zoxModelObj::material_s* material : model.m_materialList) {
		if (material) {
			sum += static_cast<uint32_t>(material->name.Length());
		}
	}
	for (const zoxModelObj::object_s* object : model.m_objectList) {
		sum += static_cast<uint32_t>(object->name.Length());
		for (const zoxModelObj::section_s* section : object->sections) {
			sum += static_cast<uint32_t>(section->polygons.Length());
		}
	}
	if (model.IsValid() && (model.m_iPositionsRead <= 0 || model.m_iFacesRead <= 0)) {
		__builtin_trap();
	}
	g_sink = g_sink + sum;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const char* text = reinterpret_cast<const char*>(data);
	const void* zero = std::memchr(data, 0, size);
	const size_t modelLength = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
	g_files.model.assign(text, modelLength);
	g_files.library.assign(zero ? text + modelLength + 1 : "", zero ? size - modelLength - 1 : 0);

	zoxPlatform::cApp = &g_app;
	zox::cPakFiles = &g_files;
	try {
		zoxModelObj model(MODEL);
		Walk(model);
	} catch (const fuzzError_s&) {
		__builtin_trap();
	}
	return 0;
}

} // namespace ObjFuzz
