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
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "game/Trails/zoxTrailFile.h"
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
	trailInfo_s info;
	bool ended = false;
	try {
		zoxLexer* lexer = nullptr;
		if (preprocessed) {
			g_files.text.assign(text, length);
			lexer = parser.Open("trails/fuzz.trl", nullptr);
		} else {
			uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(length + 1, hb_static));
			std::memcpy(buffer, text, length);
			buffer[length] = 0;
			lexer = parser.OpenBuffer("trails/fuzz.trl", buffer, length);
		}
		if (lexer) {
			ParseTrailFile(*lexer, info, listener);
			ended = true;
		}
	} catch (const fuzzError_s&) {
		// The game thread would stop here; the parser still closes what it holds.
	}
	if (ended && !info.loaded) {
		__builtin_trap();
	}
	return 0;
}
