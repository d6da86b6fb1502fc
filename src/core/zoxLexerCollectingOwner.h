#pragma once
/*
  zoxLexerCollectingOwner: the lexer owner of readers of outside text (font
  descriptions, sprite sheets, the player profile). Such text comes from mods
  and users, so a fault in it must be reported, not end the program: the owner
  keeps the first error's message, and where the watched lexer stood, in the
  places its reader hands it. Returning from Error makes the lexer read the
  rest of its text as the end; later errors are dropped.

  CopyText gives the zero-terminated copy from a tagged heap that a lexer
  takes over and frees; zoxCollectingLexer puts the three together.

  Threads: an owner and its lexer belong to one thread at a time.
*/
#include "core/zoxLexer.h"

#include <cstddef>
#include <cstdint>

class zoxStr;

class zoxLexerCollectingOwner : public zoxLexerOwner {
public:
	zoxLexerCollectingOwner(zoxStr& message, int32_t& line, int32_t& column);

	void Error(const char* format, ...) const override __attribute__((format(printf, 2, 3)));

	bool Failed() const { return m_bFailed; }
	// The lexer whose position an error records; none records line and column 0.
	void Watch(const zoxLexer* lexer) { m_pLexer = lexer; }

	// The `size` bytes of `text` and a zero byte, on the static tagged heap.
	static char* CopyText(const void* text, size_t size);

private:
	zoxStr& m_message;
	int32_t& m_line;
	int32_t& m_column;
	const zoxLexer* m_pLexer = nullptr;
	mutable bool m_bFailed = false;
};

// A lexer over a copy of outside text (no text reads as empty), reporting to
// a collecting owner of its own that watches it.
class zoxCollectingLexer {
public:
	zoxCollectingLexer(const char* name, const char* text, size_t size, zoxStr& message, int32_t& line,
		int32_t& column);
	zoxCollectingLexer(const zoxCollectingLexer&) = delete;
	zoxCollectingLexer& operator=(const zoxCollectingLexer&) = delete;

	zoxLexerCollectingOwner owner;
	zoxLexer lexer;
};
