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
#include "FuzzParsedText.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "game/effects/zoxMorvaneLensFlare.h"
#include "platform/zoxPlatformApp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace LensFlareFileFuzz {

namespace {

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
	FuzzListener listener;
	zoxMorvaneLensFlare flare;
	ParseFuzzText(data, size, g_app, g_files, "lensflares/fuzz.zlf", [&](zoxLexer& lexer) {
		ParseLensFlareFile(lexer, flare, listener);
	});
	if (flare.elements.Length() > static_cast<uint32_t>(LENSFLARE_MAX_ELEMENTS)) {
		__builtin_trap();
	}
	return 0;
}

} // namespace LensFlareFileFuzz
