// Feeds arbitrary bytes to the shader reader as a program's ".shader" file
// from a mod: through the preprocessor with the definitions a device gives
// each stage, then the keyword rewriting that makes the GLSL text (no GL
// is needed for either).
//
// The first byte chooses the stage (bit 0), the GLSL version (bits 1-2:
// 120, 150, 330, 450) and the device's definitions (bit 3: uniform
// buffers, bit 4: AMD, bit 5: NVIDIA). The rest is the file.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "framework/zoxException.h"
#include "core/zoxParser.h"
#include "rhi/opengl/zoxRHIShaderGL.h"

#include <cstddef>
#include <cstdint>

namespace ShaderFileFuzz {

namespace {

FuzzApp g_app;
FuzzFiles g_files{"progs/fuzz.shader", "progs/inc.shader"};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	zoxPlatform::cApp = &g_app;
	zox::cPakFiles = &g_files;
	const uint8_t control = data[0];
	static const int versions[4] = {120, 150, 330, 450};
	const rShaderType_t stage = (control & 1) ? RST_PIXEL : RST_VERTEX;
	const int version = versions[(control >> 1) & 3];
	g_files.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
	const zoxStr definitions =
		zoxRHIShaderGL::Definitions(stage, version, (control & 8) != 0, (control & 16) != 0, (control & 32) != 0);
	zoxParser parser;
	parser.SetExceptionMode(true);
	try {
		zoxLexer* lexer = parser.Open("progs/fuzz.shader", definitions.c_str());
		if (!lexer) {
			__builtin_trap();  // the file is there: a refusal throws, it never answers null
		}
		zoxArray<zoxStr> samplers;
		uint8_t clipPlanes[zoxRHIShaderGL::MAX_CLIP_PLANES] = {};
		const zoxStr text = zoxRHIShaderGL::RewriteShaderText(lexer, version, samplers, clipPlanes);
		for (const zoxStr& sampler : samplers) {
			if (sampler.IsEmpty()) {
				__builtin_trap();
			}
		}
		parser.Close();
	} catch (const zoxException&) {
		// Refused with its reason, as the device would refuse the file.
	} catch (const fuzzError_s&) {
		// A fatal report of the engine; the input ends here.
	}
	return 0;
}

} // namespace ShaderFileFuzz
