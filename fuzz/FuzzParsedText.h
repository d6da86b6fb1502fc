#pragma once
// The common run of the targets that feed a text reader through the parser.
// The first byte chooses how: bit 0 sends the text through the preprocessor
// (zoxParser::Open over the given files, which also serve its includes),
// otherwise it is opened as a buffer; bit 1 makes the parser's Error throw
// (as it does on the game thread) rather than return, which leaves the lexer
// at the end. read(lexer) runs once the text is open.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzParser : public zoxParser {
public:
	bool throws = false;
	void Error(const char*, ...) const override {
		if (throws) {
			throw fuzzError_s{};
		}
	}
};

template <typename Read>
void ParseFuzzText(const uint8_t* data, size_t size, FuzzApp& app, FuzzFiles& files, const char* path, Read read) {
	if (size == 0) {
		return;
	}
	const uint8_t control = data[0];
	const char* text = reinterpret_cast<const char*>(data + 1);
	const size_t length = size - 1;
	zoxPlatform::cApp = &app;
	zox::cPakFiles = &files;
	FuzzParser parser;
	parser.throws = (control & 2) != 0;
	try {
		zoxLexer* lexer = nullptr;
		if (control & 1) {
			files.text.assign(text, length);
			lexer = parser.Open(path, nullptr);
		} else {
			uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(length + 1, hb_static));
			std::memcpy(buffer, text, length);
			buffer[length] = 0;
			lexer = parser.OpenBuffer(path, buffer, length);
		}
		if (lexer) {
			read(*lexer);
		}
	} catch (const fuzzError_s&) {
		// The game thread would stop here; the parser still closes what it holds.
	}
}
