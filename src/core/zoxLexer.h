#pragma once
/*
  zoxLexer: turns one text buffer into tokens. Every text format of the engine
  and the game (definition files, shaders, preprocessed scripts, models, fonts,
  sound shaders ...) is read through it.

  Grammar: numbers (runs of digits, "-" and ".", then an exponent "e",
  "E" with an optional sign and digits when the run holds a digit;
  converted only by the typed readers, so "1-2" is one number token and
  "2.5e+7" another), double-quoted strings of at most 511
  bytes with no quote escape, identifiers (a letter or "_", then letters,
  digits, "-" and "."), one-character symbols plus ">=" and "<=", and on request
  white space and line breaks as tokens. "//" and block comments are skipped.
  Bytes are classified through the owner's 256-entry class table.

  A lexer never exists alone: the parser that creates it (zoxParser, which
  derives from zoxLexerOwner) sets `parser`, and every error goes through that
  owner's Error, which in the engine never returns (it throws on the game
  thread and ends the program elsewhere). The lexer is nevertheless safe if an
  owner's Error does return: it then stops at the end of its text, so every
  later read answers the end.

  Limits: a token holds at most 511 bytes. A longer string reports "string is
  too long", a longer identifier or number "identifier is too long" / "number
  is too long" (cutting them would silently change a name or a value); a
  longer run of white space goes on in the next white-space token. A string
  still open at the end of the text reports "string is not terminated".

  Bounds: the text is meant to end with a zero byte, and a zero byte ends it
  even before bufferSize bytes; but nothing at or past bufferSize is ever read,
  so a text without its terminator is read as if it had one there. Mods hand
  us these texts: no input may make the lexer read or write outside a buffer.

  Threads: a lexer belongs to one thread at a time; it shares only its owner's
  class table, which does not change once the owner is built.
*/
#include "framework/zoxStr.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"

#include <cstddef>
#include <cstdint>

// Character classes of the owner's table.
enum charClass_e : uint8_t {
	CC_NUMBER = 0,  // "0"-"9", "-", "."
	CC_LETTER = 1,  // "A"-"Z", "a"-"z", "_"
	CC_SYMBOL = 2,
	CC_QUOTE = 3,   // the double quote
	CC_OTHER = 4,   // control bytes and 128-255: skipped between tokens
	CC_CR = 5,
	CC_NEWLINE = 6,
	CC_SPACE = 7,
	CC_TAB = 8,
	CC_END = 9,     // byte 127: read as a zero byte
};

enum tokenType_e : int32_t {
	TK_NONE = 0,         // nothing yet, or an unknown symbol with LEXF_UNKNOWNSYMBOLS
	TK_NUMBER = 1,
	TK_STRING = 2,
	TK_POUND = 3,
	TK_COLON = 4,
	TK_SEMICOLON = 5,
	TK_PERIOD = 6,       // never from the standard table: "." is a number byte
	TK_QUOTE = 7,        // "'", or '"' with LEXF_QUOTESYMBOL
	TK_DOLLAR = 8,
	TK_SLASH = 9,
	TK_EQUAL = 10,
	TK_LBRACE = 11,
	TK_RBRACE = 12,
	TK_LPAREN = 13,
	TK_RPAREN = 14,
	TK_LBRACKET = 15,
	TK_RBRACKET = 16,
	TK_COMMA = 17,
	TK_IDENTIFIER = 18,
	TK_GREATER = 19,
	TK_GREATEREQUAL = 20,
	TK_LESS = 21,
	TK_LESSEQUAL = 22,
	// 23 is unused.
	TK_WHITESPACE = 24,
	TK_NEWLINE = 25,
	TK_EOF = 26,
};

// Set by the caller directly in `flags`.
enum lexerFlags_e : int32_t {
	LEXF_UNKNOWNSYMBOLS = 1,  // a symbol with no kind is a kind-0 token, not an error
	LEXF_WHITESPACE = 2,      // runs of spaces and tabs are tokens; the typed readers skip them
	LEXF_QUOTESYMBOL = 4,     // '"' is a one-character TK_QUOTE; string readers lift this while they read
	LEXF_NEWLINES = 8,        // a line break outside comments is a TK_NEWLINE token; `line` then stays put
	LEXF_DOTAFTERDIGIT = 16,  // inside an identifier "." only follows a digit or "-"
};

class zoxLexer;

// The lexer's view of the parser that owns it: the class table it reads bytes
// through and the place its errors go. The parser derives from this.
class zoxLexerOwner {
public:
	// Starts out as the standard table; never changed afterwards.
	uint8_t charClass[256];

	// Reports a parse error with the owner's position information. The
	// engine's parser never returns from it; a lexer copes if one does.
	virtual void Error(const char* format, ...) const __attribute__((format(printf, 2, 3))) = 0;

protected:
	zoxLexerOwner();
	~zoxLexerOwner() = default;
};

class zoxLexer {
public:
	static constexpr size_t MAX_TOKEN_LENGTH = 512;  // bytes of `token`, its zero included

	// The class table every owner starts with.
	static const uint8_t standardCharClass[256];

	// Current token, zero-terminated; every byte past its text is zero. The
	// lexer writes only the token's own bytes and clears just those before the
	// next token (clearing all 512 bytes per token was a third of the reading
	// time), so callers must not write into it.
	char token[MAX_TOKEN_LENGTH];
	char stringToken[MAX_TOKEN_LENGTH];  // text of the last string token
	char* buffer;                        // owned; freed with the tagged heap
	char* bufferStart;
	char* bufferEnd;                     // one past the last byte
	int32_t line;                        // from 1
	int32_t column;                      // from 1 ("pos" in messages)
	uint64_t position;                   // next byte to read
	uint64_t bufferSize;
	int32_t tokenType;                   // tokenType_e
	uint32_t tokenLength;                // bytes collected for `token`
	int32_t flags;                       // lexerFlags_e
	const char* name;                    // not owned
	zoxLexerOwner* parser;

	// Takes ownership of buffer, which must come from a tagged heap (or be null).
	zoxLexer(const char* name, char* buffer, size_t size);
	~zoxLexer();
	zoxLexer(const zoxLexer&) = delete;
	zoxLexer& operator=(const zoxLexer&) = delete;

	// False at the end of the text (a zero byte sets TK_EOF).
	bool CheckState();
	void ClearToken();
	void Reset();
	void GetState(int& line, int& column, size_t& position) const;
	// The next byte (a CC_END byte as zero; zero at and past bufferSize).
	char GetChar();
	void Rewind();
	bool Matches(const char* text) const;

	// Reading tokens.
	bool Find();
	bool FindNextValidToken();
	// On to the next valid token; false at the end of the text.
	bool Advance() { return FindNextValidToken() && tokenType != TK_EOF; }
	// Steps back over the current token; exact only for a token that did not
	// cross a line break, since `line` is left alone.
	void UnFind();
	// The collectors Find dispatches to, given the first byte already read.
	// Each answers whether a token was made (false after a reported error).
	bool GetNumberToken(char first);
	bool GetLetterToken(char first);
	bool GetSymbolToken(char first);
	bool GetStringToken();
	bool GetWhiteSpaceToken(char first);

	// Whether the number just read runs straight on into a letter ("12abc"):
	// a value mistyped, which readers of values refuse rather than split.
	bool NumberRunsOn() const;

	// Checking.
	void MustMatchToken(int kind) const;
	void ExpectNextToken(int kind);

	// Typed readers; each skips white-space tokens when LEXF_WHITESPACE is set.
	zoxLexer& GetIdentifier();
	// Whole numbers beyond 32 bits are reported as out of range, never cut.
	int GetNumber();
	uint32_t GetUint();
	// When the token is a whole number no 32-bit field holds (signed or
	// unsigned), reports it as the value of key and answers false.
	bool CheckNumberRange(const char* key);
	float GetFloat();
	// The string's text, in `token` and `stringToken`.
	const char* GetString();
	zoxVec2 GetVector2();
	zoxVec3 GetVector3();
	zoxVec4 GetVector4();
	zoxVec2 GetVectorString2();
	zoxVec3 GetVectorString3();
	zoxVec4 GetVectorString4();

	// Line helpers.
	zoxStr GetRemainingLine();
	void SkipLine();
	zoxStr EscapedStringToken() const;

	// What messages call a token kind; null for kinds without a description.
	static const char* TokenDescription(int kind);

private:
	// Set by UnFind, cleared by every read: GetRemainingLine leaves out the
	// token stepped back over only when it really was.
	bool m_bUnFound;

	uint8_t ClassOf(uint8_t c) const { return (parser ? parser->charClass : standardCharClass)[c]; }
	// The raw byte at an offset; zero at and past bufferSize.
	uint8_t ByteAt(uint64_t offset) const { return offset < bufferSize ? static_cast<uint8_t>(buffer[offset]) : 0; }
	// Hands a message to the owner (formatted there).
	template <typename... Args>
	void Report(const char* format, Args... args) const;
	// After an error whose report returned: the rest of the text reads as its
	// end, with the token cleared. Answers false.
	bool Stop();
	// Report, then Stop.
	template <typename... Args>
	bool Fail(const char* format, Args... args);
	// MustMatchToken that answers whether the kind matched.
	bool Matched(int kind) const;
	// ExpectNextToken that answers whether it matched.
	bool ReadExpected(int kind);
	bool ReadFloat(float& out);
	bool ReadVector(float* out, int count);
	void ReadVectorString(float* out, int count);
};
