/*
 * Turns the text of a font description into a filled zfontDescription_s. Parse clears both outputs
 * and builds a lexer whose owner collects an error, and Reader then loops over the tokens and
 * sends each known keyword to the method that consumes its values. Failure travels through that
 * shared owner: after each read the methods test Failed() and stop storing, and the loop ends on
 * the same flag.
 */
#include "renderer/zoxFontDescription.h"

#include "core/zoxLexer.h"
#include "core/zoxLexerCollectingOwner.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// A number token as an int, clamped to the int range (atoi leaves an
// over-long number to chance).
int64_t TokenValue(const char* token) {
	// strtoll saturates at the int64 limits, so an over-long mapchar code still lands outside
	// 0-255 and is refused.
	return std::strtoll(token, nullptr, 10);
}

int32_t ClampToInt(int64_t value) {
	return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

class Reader {
public:
	Reader(zoxLexer& lexer, const zoxLexerCollectingOwner& owner, zfontDescription_s& out)
		: m_lexer(lexer), m_owner(owner), m_out(out) {}

	// The fallback line height waits until the whole text is read, because a mapchar block may
	// follow any other keyword.
	bool Run() {
		while (!m_owner.Failed() && m_lexer.Find()) {
			if (m_lexer.tokenType != TK_IDENTIFIER) {
				continue;
			}
			if (m_lexer.Matches("filter")) {
				ReadFilter();
			} else if (m_lexer.Matches("texture")) {
				ReadTexture();
			} else if (m_lexer.Matches("padwidth")) {
				ReadFloat(m_out.padWidth);
			} else if (m_lexer.Matches("scale")) {
				ReadFloat(m_out.scale);
			} else if (m_lexer.Matches("mapchar")) {
				ReadMapChar();
			} else if (m_lexer.Matches("nosdf")) {
				m_out.noSDF = true;
			} else if (m_lexer.Matches("lineheight")) {
				ReadFloat(m_out.lineHeight);
			}
		}
		if (m_owner.Failed()) {
			return false;
		}
		// An explicit "lineheight 0" counts as missing. A tallest cell of 14 gives 15; with no
		// cells the result is 1.
		if (m_out.lineHeight == 0.0f) {
			int64_t tallest = 0;
			for (const atlas_t& cell : m_out.atlas) {
				tallest = std::max<int64_t>(tallest, cell.h);
			}
			m_out.lineHeight = static_cast<float>(tallest + 1);
		}
		return true;
	}

private:
	void Fail(const char* format, const char* token) { m_lexer.parser->Error(format, token); }

	void ReadFilter() {
		m_lexer.Find();
		if (m_owner.Failed()) {
			return;
		}
		if (m_lexer.Matches("linear")) {
			m_out.filter = RTFM_FONT_LINEAR;
		} else if (m_lexer.Matches("nearest")) {
			m_out.filter = RTFM_FONT_NEAREST;
		} else {
			Fail("unknown token for filter type: %s", m_lexer.token);
		}
	}

	void ReadTexture() {
		m_lexer.GetString();
		if (m_owner.Failed() || m_lexer.tokenType != TK_STRING) {
			return;
		}
		m_out.hasTexture = true;
		m_out.texture = m_lexer.stringToken;
		m_out.textureFilter = m_out.filter;
	}

	// A failed read leaves the field at its former value.
	void ReadFloat(float& out) {
		const float value = m_lexer.GetFloat();
		if (!m_owner.Failed()) {
			out = value;
		}
	}

	// The next token as a whole number; false after a reported error.
	bool ReadInt(int32_t& out) {
		m_lexer.FindNextValidToken();
		if (m_owner.Failed()) {
			return false;
		}
		if (m_lexer.tokenType != TK_NUMBER) {
			Fail("%s is not a number", m_lexer.token);
			return false;
		}
		out = ClampToInt(TokenValue(m_lexer.token));
		return true;
	}

	// Reads groups of six numbers until the closing brace, which is accepted only where a code is
	// due.
	void ReadMapChar() {
		m_lexer.ExpectNextToken(TK_LBRACE);
		while (!m_owner.Failed()) {
			m_lexer.FindNextValidToken();
			if (m_owner.Failed()) {
				return;
			}
			if (m_lexer.tokenType == TK_RBRACE) {
				return;
			}
			if (m_lexer.tokenType != TK_NUMBER) {
				Fail("%s is not a number", m_lexer.token);
				return;
			}
			// The code indexes the 256 cells: anything else would write
			// outside them.
			const int64_t code = TokenValue(m_lexer.token);
			if (code < 0 || code > 255) {
				Fail("mapchar code %s is outside 0-255", m_lexer.token);
				return;
			}
			// The cell is filled locally and stored once all five numbers are read, so an
			// incomplete group changes nothing. "65 0 0 10 14 2" sets atlas[65] to a 10 by 14
			// cell; a repeated code overwrites the earlier one.
			atlas_t cell = {};
			if (!ReadInt(cell.x) || !ReadInt(cell.y) || !ReadInt(cell.w) || !ReadInt(cell.h) ||
				!ReadInt(cell.yoffset)) {
				return;
			}
			m_out.atlas[code] = cell;
		}
	}

	zoxLexer& m_lexer;
	const zoxLexerCollectingOwner& m_owner;
	zfontDescription_s& m_out;
};

}

bool zoxFontDescription::Parse(const char* name, const char* text, size_t size, zfontDescription_s& out,
	zfontParseError_s& error) {
	out = zfontDescription_s();
	error = zfontParseError_s();
	zoxCollectingLexer reading(name, text, size, error.message, error.line, error.column);
	return Reader(reading.lexer, reading.owner, out).Run();
}
