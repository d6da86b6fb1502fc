#include "audio/zoxSoundShaderFile.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxException.h"

#include <cmath>
#include <cstring>

namespace zoxSoundShaderFile {

const flagKey_s flagKeys[FLAG_KEY_COUNT] = {
	{"bEnablePitchEnvelope", soundShader_s::bEnablePitchEnvelope},
	{"bEnableVolumeEnvelope", soundShader_s::bEnableVolumeEnvelope},
	{"bUpdateNoEnvelope", soundShader_s::bUpdateNoEnvelope},
	{"bFullVolume", soundShader_s::bFullVolume},
	{"bVoice", soundShader_s::bVoice},
	{"bOneInstancePerSource", soundShader_s::bOneInstancePerSource},
	{"bLimitToSource", soundShader_s::bLimitToSource},
	{"bLooping", soundShader_s::bLooping},
	{"bNeverFullVolume", soundShader_s::bNeverFullVolume},
	{"bLimitOverlapTime", soundShader_s::bLimitOverlapTime},
};

namespace {

// Every error of a shader file goes to the lexer's owner; should that return,
// the caller stops reading.
template <typename... Args>
bool Fail(zoxLexer* lexer, const char* format, Args... args) {
	if (lexer->parser) {
		lexer->parser->Error(format, args...);
	}
	return false;
}

// The next token must be of this kind; the lexer's own check reports it.
bool Expect(zoxLexer* lexer, int kind) {
	lexer->FindNextValidToken();
	if (lexer->tokenType != kind) {
		lexer->MustMatchToken(kind);
		return false;
	}
	return true;
}

bool Is(const zoxLexer* lexer, const char* key) {
	return lexer->tokenType == TK_IDENTIFIER && std::strcmp(lexer->token, key) == 0;
}

// "= number"; the typed readers report a value that is not a number.
bool ReadInt(zoxLexer* lexer, int32_t& out) {
	if (!Expect(lexer, TK_EQUAL)) {
		return false;
	}
	out = lexer->GetNumber();
	return lexer->tokenType == TK_NUMBER;
}

bool ReadFloat(zoxLexer* lexer, float& out) {
	if (!Expect(lexer, TK_EQUAL)) {
		return false;
	}
	out = lexer->GetFloat();
	return lexer->tokenType == TK_NUMBER;
}

// A key whose "= number" goes to one field of Record: a whole number or a
// real one.
template <typename Record>
struct numberKey_s {
	const char* key;
	int32_t Record::*whole;
	float Record::*real;
};

const numberKey_s<soundEnvelope_s> envelopeKeys[] = {
	{"max", nullptr, &soundEnvelope_s::max},
	{"start", nullptr, &soundEnvelope_s::start},
	{"end", nullptr, &soundEnvelope_s::end},
	{"duration", &soundEnvelope_s::duration, nullptr},
	{"envStartTime", &soundEnvelope_s::envStartTime, nullptr},
};

const numberKey_s<soundShader_s> entryKeys[] = {
	{"delay", &soundShader_s::delay, nullptr},
	{"priority", &soundShader_s::priority, nullptr},
	{"random", nullptr, &soundShader_s::random},
	{"minimumOverlapTime", nullptr, &soundShader_s::minimumOverlapTime},
	{"latentVolume", nullptr, &soundShader_s::latentVolume},
	{"latentPitch", nullptr, &soundShader_s::latentPitch},
	{"pitch_min", nullptr, &soundShader_s::pitch_min},
	{"pitch_max", nullptr, &soundShader_s::pitch_max},
};

const numberKey_s<soundShaderBlock_s> headerKeys[] = {
	{"volume_min", &soundShaderBlock_s::volume_min, nullptr},
	{"volume_max", &soundShaderBlock_s::volume_max, nullptr},
	{"type", &soundShaderBlock_s::type, nullptr},
	{"weight", &soundShaderBlock_s::weight, nullptr},
};

// When the lexer stands on a key of the table, reads its value into record
// and sets matched. False only for a malformed value; other keys are skipped.
template <typename Record, size_t N>
bool ReadNumberKey(zoxLexer* lexer, const numberKey_s<Record> (&keys)[N], Record& record, bool* matched = nullptr) {
	for (const numberKey_s<Record>& number : keys) {
		if (Is(lexer, number.key)) {
			if (matched) {
				*matched = true;
			}
			return number.whole ? ReadInt(lexer, record.*number.whole) : ReadFloat(lexer, record.*number.real);
		}
	}
	return true;
}

// Reads the next token; at the end of the text the lexer's check reports the
// brace of that kind that never came.
bool NextBefore(zoxLexer* lexer, int brace) {
	if (!lexer->FindNextValidToken() || lexer->tokenType == TK_EOF) {
		lexer->MustMatchToken(brace);
		return false;
	}
	return true;
}

// A flag key's "= number" sets its bit when the number is above 0.
bool ReadFlagKey(zoxLexer* lexer, uint32_t& flags) {
	for (const flagKey_s& flag : flagKeys) {
		if (Is(lexer, flag.key)) {
			int32_t value = 0;
			const bool read = ReadInt(lexer, value);
			if (read && value > 0) {
				flags |= flag.bit;
			}
			return read;
		}
	}
	return true;
}

bool ParseEnvelope(zoxLexer* lexer, soundEnvelope_s& envelope) {
	if (!Expect(lexer, TK_EQUAL) || !Expect(lexer, TK_LBRACE)) {
		return false;
	}
	for (;;) {
		if (!NextBefore(lexer, TK_RBRACE)) {
			return false;
		}
		if (lexer->tokenType == TK_RBRACE) {
			return true;
		}
		if (!ReadNumberKey(lexer, envelopeKeys, envelope)) {
			return false;
		}
	}
}

// One entry, its opening brace already read.
bool ParseEntry(zoxLexer* lexer, soundShader_s& entry) {
	for (;;) {
		if (!NextBefore(lexer, TK_RBRACE)) {
			return false;
		}
		if (lexer->tokenType == TK_RBRACE) {
			return true;
		}
		if (lexer->tokenType != TK_IDENTIFIER) {
			continue;
		}
		bool read = true;
		if (Is(lexer, "wavefile")) {
			read = Expect(lexer, TK_EQUAL);
			if (read) {
				const char* text = lexer->GetString();
				read = lexer->tokenType == TK_STRING;
				if (read) {
					entry.wavefile = text;
				}
			}
		} else if (Is(lexer, "volume_envelope")) {
			read = ParseEnvelope(lexer, entry.volume_envelope);
		} else if (Is(lexer, "pitch_envelope")) {
			read = ParseEnvelope(lexer, entry.pitch_envelope);
		} else if (Is(lexer, "pan_envelope")) {
			read = ParseEnvelope(lexer, entry.pan_envelope);
		} else {
			bool matched = false;
			read = ReadNumberKey(lexer, entryKeys, entry, &matched);
			if (!matched) {
				read = ReadFlagKey(lexer, entry.flags);
			}
		}
		if (!read) {
			return false;
		}
	}
}

}

bool ParseShader(zoxLexer* lexer, soundShaderBlock_s& block) {
	block.entries.Empty();
	if (!lexer->FindNextValidToken() || !Is(lexer, "sounds")) {
		return Fail(lexer, "ParseShader: Expected 'sound', found %s", lexer->token);
	}
	if (!Expect(lexer, TK_LBRACKET)) {
		return false;
	}
	const int32_t count = lexer->GetNumber();
	if (lexer->tokenType != TK_NUMBER) {
		return false;
	}
	// Every entry takes at least its two braces, so a count the rest of the
	// text cannot hold is a damaged file, not a request for that many records.
	const uint64_t remaining = lexer->bufferSize > lexer->position ? lexer->bufferSize - lexer->position : 0;
	if (count < 0 || static_cast<uint64_t>(count) > remaining / 2) {
		return Fail(lexer, "ParseShader: bad entry count %i", count);
	}
	if (!Expect(lexer, TK_RBRACKET) || !Expect(lexer, TK_EQUAL) || !Expect(lexer, TK_LBRACE)) {
		return false;
	}
	if (count == 0) {
		return Expect(lexer, TK_RBRACE);
	}

	// The header, up to the first entry's brace.
	for (;;) {
		if (!NextBefore(lexer, TK_LBRACE)) {
			return false;
		}
		if (lexer->tokenType == TK_LBRACE) {
			break;
		}
		if (!ReadNumberKey(lexer, headerKeys, block)) {
			return false;
		}
	}

	// The type indexes the game's table of groups: a file without one, or
	// with one no table should grow to, is refused before anything is made.
	if (block.type < 0 || block.type > MAX_TYPE) {
		return Fail(lexer, "ParseShader: type %i out of range (0 to %i)", block.type, MAX_TYPE);
	}

	block.entries.Init(static_cast<uint64_t>(count));
	for (int32_t i = 0; i < count; ++i) {
		if (i > 0) {
			// Whatever stands between entries is skipped.
			do {
				if (!NextBefore(lexer, TK_LBRACE)) {
					return false;
				}
			} while (lexer->tokenType != TK_LBRACE);
		}
		soundShader_s& entry = block.entries[i];
		entry.type = block.type;
		if (!ParseEntry(lexer, entry)) {
			return false;
		}
		const struct {
			const char* key;
			float value;
		} pitches[] = {{"pitch_min", entry.pitch_min}, {"pitch_max", entry.pitch_max}};
		for (const auto& pitch : pitches) {
			if (!(pitch.value > 0.0f) || !std::isfinite(pitch.value)) {
				return Fail(lexer, "ParseShader: entry %i: %s %g is not a pitch above 0; the sound would never be heard",
					i + 1, pitch.key, static_cast<double>(pitch.value));
			}
		}
	}
	return Expect(lexer, TK_RBRACE);
}

bool ParseText(const char* name, const uint8_t* bytes, size_t size, soundShaderBlock_s& block, zoxStr& message) {
	message = "";
	zoxParser parser;
	parser.SetExceptionMode(true);
	uint8_t* text = static_cast<uint8_t*>(zoxMalloc(size + 1, hb_static));
	if (size > 0) {
		std::memcpy(text, bytes, size);
	}
	text[size] = 0;
	try {
		zoxLexer* lexer = parser.OpenBuffer(name, text, size);
		if (!lexer) {
			message = "cannot open the text";
			return false;
		}
		const bool parsed = ParseShader(lexer, block);
		parser.Close();
		return parsed;
	} catch (const zoxException& error) {
		message = error.GetMessage();
		return false;
	}
}

}
