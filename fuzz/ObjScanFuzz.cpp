// The level tool's OBJ line scan against the engine's OBJ reader: what the
// scan accepts, zoxModelObj reads whole, face for face, and never with a
// fatal error (the tool has no game state to abandon; one would end it).
//
// The bytes up to the first zero byte are "models/fuzz.obj", the rest the
// text of every library it names under "models/". The scan runs first; only
// when it finds no error does the reader run, and then a fatal error or a
// face count apart from the scan's traps.
#include "core/zoxModelObj.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "FuzzApp.h"
#include "FuzzModelFiles.h"
#include "platform/zoxPlatformApp.h"
#include "zoxObjScan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ObjScanFuzz {

namespace {

constexpr const char* MODEL = FuzzModelFiles::MODEL;

FuzzApp g_app;
FuzzModelFiles g_files;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const char* text = reinterpret_cast<const char*>(data);
	const void* zero = std::memchr(data, 0, size);
	const size_t modelLength = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
	g_files.model.assign(text, modelLength);
	g_files.library.assign(zero ? text + modelLength + 1 : "", zero ? size - modelLength - 1 : 0);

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
