// Feeds arbitrary bytes to the lens-flare reader as the text of a lens-flare
// file from a mod.
//
// The first byte chooses how:
// - bit 0: the text goes through the preprocessor first (zoxParser::Open over
//   a one-file virtual file system, which also serves "lensflares/inc.zlf" for
//   includes); otherwise it is opened as a buffer;
// - bit 1: the parser's Error throws (as it does on the game thread) rather
//   than returning, which leaves the lexer at the end.
// The rest is the text. Whatever it holds, the reader ends without a crash
// or a hang and never makes more elements than a file may hold.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "game/zoxMorvaneLensFlare.h"
#include "platform/zoxPlatformApp.h"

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

class FuzzListener final : public lensFlareFileListener {
public:
	void Sprite(const char* name, int32_t line, zoxMorvaneLensFlare&) override {
		if (name == nullptr || line < 0) {
			__builtin_trap();
		}
	}
};

FuzzApp g_app;
FuzzFiles g_files{"lensflares/fuzz.zlf", "lensflares/inc.zlf"};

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
	zoxMorvaneLensFlare flare;
	try {
		zoxLexer* lexer = nullptr;
		if (preprocessed) {
			g_files.text.assign(text, length);
			lexer = parser.Open("lensflares/fuzz.zlf", nullptr);
		} else {
			uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(length + 1, hb_static));
			std::memcpy(buffer, text, length);
			buffer[length] = 0;
			lexer = parser.OpenBuffer("lensflares/fuzz.zlf", buffer, length);
		}
		if (lexer) {
			ParseLensFlareFile(*lexer, flare, listener);
		}
	} catch (const fuzzError_s&) {
		// The game thread would stop here; the parser still closes what it holds.
	}
	if (flare.elements.Length() > static_cast<uint32_t>(LENSFLARE_MAX_ELEMENTS)) {
		__builtin_trap();
	}
	return 0;
}
