// Feeds arbitrary bytes to the particle file reader as the text of a particle
// file from a mod.
//
// The first byte chooses how:
// - bit 0: the text goes through the preprocessor first (zoxParser::Open over
//   a one-file virtual file system, which also serves "particles/inc.prt" for
//   includes); otherwise it is opened as a buffer;
// - bit 1: the parser's Error throws (as it does on the game thread) rather
//   than returning, which leaves the lexer at the end.
// The rest is the text. Whatever it holds, the reader stays inside its
// fourteen impact slots, claims no typeID beyond the manager's table, every
// entry it made carries its position, and a read that ends without an error
// has its network entries beside the local ones.
#include "FuzzParsedText.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ParticleFileFuzz {

namespace {

// Names are kept as the game would be asked to resolve them; nothing resolves.
class FuzzListener final : public prtFileListener {
public:
	void Warning(int32_t line, const char* text) override {
		if (line < 0 || text == nullptr || std::strlen(text) == 0) {
			__builtin_trap();
		}
	}
	// The manager keeps a slot for every typeID up to the highest claimed:
	// none beyond the bound reaches it.
	void ClaimTypeID(int32_t typeID, int32_t) override {
		if (typeID < 0 || typeID > PRT_MAX_TYPE_ID) {
			__builtin_trap();
		}
	}
	void Named(nameKind_e, const char* name, int32_t, particleFx_s*) override {
		if (name == nullptr) {
			__builtin_trap();
		}
	}
};

FuzzApp g_app;
FuzzFiles g_files{"particles/fuzz.prt", "particles/inc.prt"};

void Check(const prtFile_s& file) {
	for (uint32_t i = 0; i < file.count; ++i) {
		const particleFx_s& local = file.particle[i];
		const particleFx_s& net = file.netParticle[i];
		// A begun entry knows its place; an untouched one keeps 255.
		if ((local.index != 255 && local.index != static_cast<uint8_t>(i)) ||
			(net.index != 255 && net.index != static_cast<uint8_t>(i))) {
			__builtin_trap();
		}
		for (const prtImpactInfo_s& slot : local.onImpact) {
			if (slot.particle.Length() > 511) {
				__builtin_trap();
			}
		}
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzListener listener;
	prtFile_s file;
	ParseFuzzText(data, size, g_app, g_files, "particles/fuzz.prt", [&](zoxLexer& lexer) {
		ParseParticleFile(lexer, file, listener);
	});
	Check(file);
	return 0;
}

} // namespace ParticleFileFuzz
