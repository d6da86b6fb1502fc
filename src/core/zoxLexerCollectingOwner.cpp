/*
 * Ties a lexer to an owner that writes its first error into the caller's own variables, which are
 * held by reference and so must outlive both objects.
 */
#include "core/zoxLexerCollectingOwner.h"

#include "core/zoxTaggedMemory.h"
#include "framework/zoxStr.h"

#include <cstdarg>
#include <cstring>

zoxLexerCollectingOwner::zoxLexerCollectingOwner(zoxStr& message, int32_t& line, int32_t& column)
	: m_message(message), m_line(line), m_column(column) {}

void zoxLexerCollectingOwner::Error(const char* format, ...) const {
	if (m_bFailed) {
		return;
	}
	m_bFailed = true;
	m_line = m_pLexer ? m_pLexer->line : 0;
	m_column = m_pLexer ? m_pLexer->column : 0;
	char text[1024];
	va_list args;
	va_start(args, format);
	zoxStr::VSNPrintf(text, sizeof(text), format, args);
	va_end(args);
	m_message = text;
}

char* zoxLexerCollectingOwner::CopyText(const void* text, size_t size) {
	char* copy = static_cast<char*>(zoxMalloc(size + 1, hb_static));
	if (size != 0) {
		std::memcpy(copy, text, size);
	}
	copy[size] = '\0';
	return copy;
}

// The size counts the added zero byte, so three bytes of text give a bufferSize of 4 and null text
// gives 1. The body links both ways: parser carries errors out, Watch lets them record a position.
zoxCollectingLexer::zoxCollectingLexer(const char* name, const char* text, size_t size, zoxStr& message,
	int32_t& line, int32_t& column)
	: owner(message, line, column),
	  lexer(name ? name : "", zoxLexerCollectingOwner::CopyText(text, text ? size : 0), (text ? size : 0) + 1) {
	lexer.parser = &owner;
	owner.Watch(&lexer);
}
