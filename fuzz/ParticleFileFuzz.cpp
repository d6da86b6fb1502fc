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
// fourteen impact slots, every entry it made carries its position, and a
// read that ends without an error has its network entries beside the local
// ones.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "game/particles/zoxParticleFile.h"
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class FuzzParser : public zoxParser {
public:
	bool throws = false;
	void Error(const char*, ...) const override {
		if (throws) {
			throw fuzzError_s{};
		}
	}
};

// Names are kept as the game would be asked to resolve them; nothing resolves.
class FuzzListener final : public prtFileListener {
public:
	void Warning(int32_t line, const char* text) override {
		if (line < 0 || text == nullptr || std::strlen(text) == 0) {
			__builtin_trap();
		}
	}
	void ClaimTypeID(int32_t typeID, int32_t) override {
		if (typeID < 0) {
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
	if (size == 0) {
		return 0;
	}
	const uint8_t control = data[0];
	const bool preprocessed = (control & 1) != 0;
	const bool throws = (control & 2) != 0;
	const char* text = reinterpret_cast<const char*>(data + 1);
	const size_t length = size - 1;

	zoxPlatform::cApp = &g_app;
	zox::cPakFiles = &g_files;
	FuzzParser parser;
	parser.throws = throws;
	FuzzListener listener;
	prtFile_s file;
	try {
		zoxLexer* lexer = nullptr;
		if (preprocessed) {
			g_files.text.assign(text, length);
			lexer = parser.Open("particles/fuzz.prt", nullptr);
		} else {
			uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(length + 1, hb_static));
			std::memcpy(buffer, text, length);
			buffer[length] = 0;
			lexer = parser.OpenBuffer("particles/fuzz.prt", buffer, length);
		}
		if (lexer) {
			ParseParticleFile(*lexer, file, listener);
		}
	} catch (const fuzzError_s&) {
		// The game thread would stop here; the parser still closes what it holds.
	}
	Check(file);
	return 0;
}
