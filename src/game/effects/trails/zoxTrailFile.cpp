// The trail definition reader (zoxTrailFile.h).
#include "game/effects/trails/zoxTrailFile.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"

#include <cstring>

namespace {

// Finds the trail blocks in a token stream and writes each key's value straight into one
// trailInfo_s. Control narrows step by step: ParseTrailFile finds a block, ReadKey picks the field
// for a word, and ReadEdges and ReadTemplate handle the nested templates. They share the lexer's
// position, so each has to consume the tokens of its own construct, closing brace included, before
// its caller advances again. The texture is the exception: its path goes to the listener, which
// decides what to store.
zoxVec4 Colour(zoxLexer& lexer) {
	const zoxVec4 v = lexer.GetVector4();
	return zoxVec4(v.x * 255.0f, v.y * 255.0f, v.z * 255.0f, v.w * 255.0f);
}

// Reads the next token; false at the end of the text.
float WholeNumber(zoxLexer& lexer) {
	return static_cast<float>(lexer.GetNumber());
}

uint8_t Byte(zoxLexer& lexer) {
	// The cast keeps the low eight bits, so 255 is stored as it stands, 256 becomes 0 and -1
	// becomes 255.
	return static_cast<uint8_t>(lexer.GetNumber());
}

// One template's keys up to its closing brace (the opening one read).
void ReadTemplate(zoxLexer& lexer, trailEdge_t& edge) {
	// Keys may come in any order, and one that is left out keeps the value the template already
	// had.
	while (lexer.Advance() && lexer.tokenType != TK_RBRACE) {
		if (lexer.Matches("point1")) {
			lexer.ExpectNextToken(TK_EQUAL);
			edge.point1 = lexer.GetVector3();
		} else if (lexer.Matches("point2")) {
			lexer.ExpectNextToken(TK_EQUAL);
			edge.point2 = lexer.GetVector3();
		} else if (lexer.Matches("color1")) {
			lexer.ExpectNextToken(TK_EQUAL);
			edge.color1 = Colour(lexer);
		} else if (lexer.Matches("color2")) {
			lexer.ExpectNextToken(TK_EQUAL);
			edge.color2 = Colour(lexer);
		}
	}
}

void ReadEdges(zoxLexer& lexer, trailInfo_s& info) {
	lexer.ExpectNextToken(TK_LBRACKET);
	const int32_t count = lexer.GetNumber();
	lexer.ExpectNextToken(TK_RBRACKET);
	lexer.ExpectNextToken(TK_EQUAL);
	lexer.ExpectNextToken(TK_LBRACE);
	// Resizing keeps the templates that fit: with four held, a count of 2 removes two from index 2
	// on, while a count of 6 adds two default ones at the end.
	if (count > 0) {
		const uint32_t wanted = static_cast<uint32_t>(count);
		if (info.edges.Length() > wanted) {
			info.edges.RemoveAt(wanted, info.edges.Length() - wanted);
		}
		while (info.edges.Length() < wanted) {
			info.edges.Add(trailEdge_t{});
		}
	}
	for (uint32_t i = 0; i < info.edges.Length(); ++i) {
		// The text may end early or break off (outside the game the
		// parser's Error returns): no further template can be read then.
		if (!lexer.Advance()) {
			return;
		}
		lexer.MustMatchToken(TK_LBRACE);
		if (lexer.tokenType != TK_LBRACE) {
			return;
		}
		ReadTemplate(lexer, info.edges[i]);
	}
	// This brace closes the whole list. Left unread, it would look to ParseTrailFile like the end
	// of the trail block.
	lexer.ExpectNextToken(TK_RBRACE);
}

void ReadKey(zoxLexer& lexer, trailInfo_s& info, trailFileListener& listener) {
	// Each table pairs a key with a pointer to the member it fills, so a new key of that kind
	// needs only a new row.
	struct wholeKey_s {
		const char* name;
		float trailInfo_s::*field;
	};
	static const wholeKey_s wholeKeys[] = {
		{"timeToFadeOut", &trailInfo_s::timeToFadeOut},
		{"edgeTime", &trailInfo_s::edgeTime},
		{"hueRandom", &trailInfo_s::hueRandom},
		{"saturationRandom", &trailInfo_s::saturationRandom},
		{"brightnessRandom", &trailInfo_s::brightnessRandom},
		{"startScale", &trailInfo_s::startScale},
		{"endScale", &trailInfo_s::endScale},
	};
	struct byteKey_s {
		const char* name;
		uint8_t trailInfo_s::*field;
	};
	static const byteKey_s byteKeys[] = {
		{"textureType", &trailInfo_s::textureType},
		{"segments", &trailInfo_s::segments},
		{"repeats", &trailInfo_s::repeats},
		{"playback", &trailInfo_s::playback},
	};
	struct flagKey_s {
		const char* name;
		bool trailInfo_s::*field;
	};
	static const flagKey_s flagKeys[] = {
		{"loop", &trailInfo_s::loop},
		{"culling", &trailInfo_s::culling},
		{"lightning", &trailInfo_s::lightning},
	};
	for (const wholeKey_s& key : wholeKeys) {
		if (lexer.Matches(key.name)) {
			lexer.ExpectNextToken(TK_EQUAL);
			info.*(key.field) = WholeNumber(lexer);
			return;
		}
	}
	for (const byteKey_s& key : byteKeys) {
		if (lexer.Matches(key.name)) {
			lexer.ExpectNextToken(TK_EQUAL);
			info.*(key.field) = Byte(lexer);
			return;
		}
	}
	for (const flagKey_s& key : flagKeys) {
		if (lexer.Matches(key.name)) {
			lexer.ExpectNextToken(TK_EQUAL);
			// A number other than 0 sets the flag, negative ones included.
			info.*(key.field) = lexer.GetNumber() != 0;
			return;
		}
	}
	if (lexer.Matches("totalTime")) {
		lexer.ExpectNextToken(TK_EQUAL);
		info.totalTime = lexer.GetFloat();
	} else if (lexer.Matches("whiteColor")) {
		lexer.ExpectNextToken(TK_EQUAL);
		info.whiteColor = lexer.GetVector3() * 255.0f;
	} else if (lexer.Matches("blackColor")) {
		lexer.ExpectNextToken(TK_EQUAL);
		info.blackColor = lexer.GetVector3() * 255.0f;
	} else if (lexer.Matches("texture")) {
		lexer.ExpectNextToken(TK_EQUAL);
		const int32_t line = lexer.line;
		const char* path = lexer.GetString();
		// Another kind of token leaves the texture as it was and the listener uncalled.
		if (lexer.tokenType == TK_STRING) {
			listener.Texture(path, line, info);
		}
	} else if (lexer.Matches("edges")) {
		ReadEdges(lexer, info);
	}
	// Any other word is skipped, and what follows it token by token.
}

}

void ParseTrailFile(zoxLexer& lexer, trailInfo_s& info, trailFileListener& listener) {
	// Cleared first so that an Error that throws midway leaves the record marked as not loaded.
	info.loaded = false;
	while (lexer.Advance()) {
		if (lexer.tokenType != TK_IDENTIFIER || !lexer.Matches("trail")) {
			continue;
		}
		lexer.ExpectNextToken(TK_LBRACE);
		while (lexer.Advance() && lexer.tokenType != TK_RBRACE) {
			if (lexer.tokenType == TK_IDENTIFIER) {
				ReadKey(lexer, info, listener);
			}
		}
	}
	info.loaded = true;
}
