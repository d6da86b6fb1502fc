#include "renderer/zoxSpriteSheetText.h"

#include "core/zoxLexer.h"
#include "core/zoxTaggedMemory.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps the first message and where the lexer stood; returning from Error
// makes the lexer read the rest as the end.
class CollectingOwner : public zoxLexerOwner {
public:
	explicit CollectingOwner(spriteSheetParseError_s& error) : m_error(error) {}

	void Error(const char* format, ...) const override {
		if (m_bFailed) {
			return;
		}
		char text[1024];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		m_error.message = text;
		m_error.line = m_pLexer ? m_pLexer->line : 0;
		m_error.column = m_pLexer ? m_pLexer->column : 0;
		m_bFailed = true;
	}

	bool Failed() const { return m_bFailed; }
	void Watch(const zoxLexer* lexer) { m_pLexer = lexer; }

private:
	spriteSheetParseError_s& m_error;
	const zoxLexer* m_pLexer = nullptr;
	mutable bool m_bFailed = false;
};

class Reader {
public:
	Reader(zoxLexer& lexer, const CollectingOwner& owner, zoxArray<spriteSheetStatement_s>& out)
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
		out = static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
		return true;
	}

	void ReadSprite() {
		spriteSheetStatement_s statement;
		statement.kind = spriteSheetStatement_s::SPRITE;
		if (!ReadInt(statement.index) || !ReadInt(statement.x) || !ReadInt(statement.y) ||
			!ReadInt(statement.width) || !ReadInt(statement.height)) {
			return;
		}
		m_out.Add(statement);
	}

	zoxLexer& m_lexer;
	const CollectingOwner& m_owner;
	zoxArray<spriteSheetStatement_s>& m_out;
};

}

bool zoxSpriteSheetText::Parse(const char* name, const char* text, size_t size, zoxArray<spriteSheetStatement_s>& out,
	spriteSheetParseError_s& error) {
	out.Empty();
	error = spriteSheetParseError_s();
	if (text == nullptr) {
		size = 0;
	}
	// The lexer owns a zero-terminated copy from a tagged heap.
	char* buffer = static_cast<char*>(zoxMalloc(size + 1, hb_static));
	if (size != 0) {
		std::memcpy(buffer, text, size);
	}
	buffer[size] = '\0';
	CollectingOwner owner(error);
	zoxLexer lexer(name ? name : "", buffer, size + 1);
	lexer.parser = &owner;
	owner.Watch(&lexer);
	return Reader(lexer, owner, out).Run();
}
