// The level tool's OBJ line scan against the engine's OBJ reader: what the
// scan accepts, zoxModelObj reads whole, face for face, and never with a
// fatal error (the tool has no game state to abandon; one would end it).
//
// The bytes up to the first zero byte are "models/fuzz.obj", the rest the
// text of every library it names under "models/". The scan runs first; only
// when it finds no error does the reader run, and then a fatal error or a
// face count apart from the scan's traps. The same text is also scanned as
// a model (faces without materials, bare groups and the rest prepared), read
// in its prepared form, and each face cut into triangles by its outline.
#include "core/zoxModelObj.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "FuzzApp.h"
#include "FuzzModelFiles.h"
#include "platform/zoxPlatformApp.h"
#include "zoxFaceCut.h"
#include "zoxObjScan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <array>

namespace ObjScanFuzz {

namespace {

constexpr const char* MODEL = FuzzModelFiles::MODEL;

FuzzApp g_app;
FuzzModelFiles g_files;

// A model's scan: what it accepts, the reader reads in its prepared form,
// face for face; and every polygon read is cut into triangles of its own
// corners, no more than a fan's.
void ModelScan(const std::string& model, const std::string& library) {
	levelbuild::diagnostics_s diagnostics;
	levelbuild::objScan_s scan;
	const bool clean = levelbuild::ScanObj(model, "fuzz.obj",
		[&library](const std::string&, std::string& text, std::string&) {
			text = library;
			return true;
		},
		scan, diagnostics, levelbuild::objScanFor_e::MODEL);
	if (!clean) {
		return;
	}
	g_files.model = scan.prepared.empty() ? model : scan.prepared;
	g_files.library = scan.preparedLibraries.empty() ? library : scan.preparedLibraries.begin()->second;
	zoxPlatform::cApp = &g_app;
	zox::cPakFiles = &g_files;
	try {
		zoxModelObj read(MODEL);
		if (read.m_iFacesRead != static_cast<int32_t>(scan.faces.size())) {
			__builtin_trap();
		}
		std::vector<std::array<uint32_t, 3>> cut;
		std::vector<levelbuild::earPoint_t> places;
		for (const zoxModelObj::section_s* section : read.m_sectionList) {
			for (uint32_t p = 0; p < section->polygons.Length(); ++p) {
				const zoxPolygon& polygon = *section->polygons[p];
				places.clear();
				for (uint32_t k = 0; k < polygon.NumPoints(); ++k) {
					places.push_back({polygon[k].x, polygon[k].y, polygon[k].z});
				}
				levelbuild::CutFace(places, {0.0, 0.0, 1.0}, cut);
				if (places.size() >= 3 && cut.size() > places.size() - 2) {
					__builtin_trap();
				}
				for (const std::array<uint32_t, 3>& triangle : cut) {
					if (triangle[0] >= places.size() || triangle[1] >= places.size() || triangle[2] >= places.size()) {
						__builtin_trap();
					}
				}
			}
		}
	} catch (const fuzzError_s&) {
		__builtin_trap();
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const char* text = reinterpret_cast<const char*>(data);
	const void* zero = std::memchr(data, 0, size);
	const size_t modelLength = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
	const std::string modelText(text, modelLength);
	const std::string libraryText(zero ? text + modelLength + 1 : "", zero ? size - modelLength - 1 : 0);
	ModelScan(modelText, libraryText);
	g_files.model = modelText;
	g_files.library = libraryText;

	levelbuild::diagnostics_s diagnostics;
	levelbuild::objScan_s scan;
	const bool clean = levelbuild::ScanObj(g_files.model, "fuzz.obj",
		[](const std::string&, std::string& library, std::string&) {
			library = g_files.library;
			return true;
		},
		scan, diagnostics);
	if (!clean) {
		return 0;
	}
	zoxPlatform::cApp = &g_app;
	zox::cPakFiles = &g_files;
	try {
		zoxModelObj model(MODEL);
		// The scan's faces are the reader's faces.
		if (model.m_iFacesRead != static_cast<int32_t>(scan.faces.size())) {
			__builtin_trap();
		}
	} catch (const fuzzError_s&) {
		__builtin_trap();
	}
	return 0;
}

} // namespace ObjScanFuzz
