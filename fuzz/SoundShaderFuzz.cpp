// Feeds arbitrary bytes to the sound shader reader as the text of a shader
// file, through the pure form the data lint and the tests use, and checks
// what a read that succeeded promises: one entry per pair of braces at
// most, each typed as its file, every wave name within a token.
#include "audio/zoxSoundShaderFile.h"
#include "FuzzApp.h"
#include "platform/zoxPlatformApp.h"

#include <cstddef>
#include <cstdint>

namespace SoundShaderFuzz {

namespace {

FuzzApp g_app;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPlatform::cApp = &g_app;
	soundShaderBlock_s block;
	zoxStr message;
	try {
		const bool parsed = zoxSoundShaderFile::ParseText("sounds/shaders/fuzz.zsnd", data, size, block, message);
		if (parsed) {
			if (block.entries.Length() > size / 2) {
				__builtin_trap();
			}
			for (const soundShader_s& entry : block.entries) {
				if (entry.type != block.type || entry.wavefile.Length() >= 512) {
					__builtin_trap();
				}
			}
		} else if (message.Length() == 0) {
			// A refusal always says why.
			__builtin_trap();
		}
	} catch (const fuzzError_s&) {
		// A fatal report of the engine; the input ends here.
	}
	return 0;
}

} // namespace SoundShaderFuzz
