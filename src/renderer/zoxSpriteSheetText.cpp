/*
 * Turns the text of a sprite sheet into a list of texture and sprite statements in file order.
 * Parse clears both outputs, sets up a lexer with an owner that collects errors, and lets a Reader
 * walk the tokens, choosing a read method by keyword. Failure travels through the owner, which is
 * asked after each read.
 */
#include "renderer/zoxSpriteSheetText.h"

#include "core/zoxLexer.h"
#include "core/zoxLexerCollectingOwner.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

class Reader {
public:
	Reader(zoxLexer& lexer, const zoxLexerCollectingOwner& owner, zoxArray<spriteSheetStatement_s>& out)
		: m_lexer(lexer), m_owner(owner), m_out(out) {}

	bool Run() {
		while (!m_owner.Failed() && m_lexer.Find()) {
			if (m_lexer.tokenType != TK_IDENTIFIER) {
				continue;
			}
			if (m_lexer.Matches("texture")) {
				ReadTexture();
			} else if (m_lexer.Matches("sprite")) {
				ReadSprite();
			}
		}
		// The loop also ends when the text runs out, so only the owner tells success from failure.
		return !m_owner.Failed();
	}

private:
	void ReadTexture() {
		m_lexer.GetString();
		if (m_owner.Failed() || m_lexer.tokenType != TK_STRING) {
			return;
		}
		spriteSheetStatement_s statement;
		statement.kind = spriteSheetStatement_s::TEXTURE;
		statement.texture = m_lexer.stringToken;
		m_out.Add(statement);
	}

	// The next token as a whole number; false after a reported error.
	bool ReadInt(int32_t& out) {
		m_lexer.FindNextValidToken();
		if (m_owner.Failed()) {
			return false;
		}
		if (m_lexer.tokenType != TK_NUMBER) {
			m_lexer.parser->Error("%s is not a number", m_lexer.token);
			return false;
		}
		// atoi leaves an over-long number to chance.
		const long long value = std::strtoll(m_lexer.token, nullptr, 10);
		// 3000000000 becomes 2147483647 here; a bare cast would wrap it to a negative number.
		out = static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
		return true;
	}

	void ReadSprite() {
		spriteSheetStatement_s statement;
		statement.kind = spriteSheetStatement_s::SPRITE;
		// Short-circuiting reads the values in file order and stops at the first bad one, so no
		// half-filled sprite reaches the list.
		if (!ReadInt(statement.index) || !ReadInt(statement.x) || !ReadInt(statement.y) ||
			!ReadInt(statement.width) || !ReadInt(statement.height)) {
			return;
		}
		m_out.Add(statement);
	}

	zoxLexer& m_lexer;
	const zoxLexerCollectingOwner& m_owner;
	zoxArray<spriteSheetStatement_s>& m_out;
};

}

bool zoxSpriteSheetText::Parse(const char* name, const char* text, size_t size, zoxArray<spriteSheetStatement_s>& out,
	spriteSheetParseError_s& error) {
	out.Empty();
	error = spriteSheetParseError_s();
	zoxCollectingLexer reading(name, text, size, error.message, error.line, error.column);
	return Reader(reading.lexer, reading.owner, out).Run();
}
