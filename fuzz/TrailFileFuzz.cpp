// Feeds arbitrary bytes to the trail definition reader as the text of a
// trail file from a mod.
//
// The first byte chooses how:
// - bit 0: the text goes through the preprocessor first (zoxParser::Open over
//   a one-file virtual file system, which also serves "trails/inc.trl" for
//   includes); otherwise it is opened as a buffer;
// - bit 1: the parser's Error throws (as it does on the game thread) rather
//   than returning, which leaves the lexer at the end.
// The rest is the text. Whatever it holds, the reader ends without a crash
// or a hang, and a read that ends without an error is marked loaded.
#include "FuzzParsedText.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "game/effects/trails/zoxTrailFile.h"
#include "platform/zoxPlatformApp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace TrailFileFuzz {

namespace {

class FuzzListener final : public trailFileListener {
public:
	void Texture(const char* path, int32_t line, trailInfo_s&) override {
		if (path == nullptr || line < 0) {
			__builtin_trap();
		}
	}
};

FuzzApp g_app;
FuzzFiles g_files{"trails/fuzz.trl", "trails/inc.trl"};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	FuzzListener listener;
	trailInfo_s info;
	bool ended = false;
	ParseFuzzText(data, size, g_app, g_files, "trails/fuzz.trl", [&](zoxLexer& lexer) {
		ParseTrailFile(lexer, info, listener);
		ended = true;
	});
	if (ended && !info.loaded) {
		__builtin_trap();
	}
	return 0;
}

} // namespace TrailFileFuzz
