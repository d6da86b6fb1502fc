#include "core/zoxLexer.h"

#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t StandardClassOf(int b) {
	if ((b >= '0' && b <= '9') || b == '-' || b == '.') {
		return CC_NUMBER;
	}
	if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_') {
		return CC_LETTER;
	}
	switch (b) {
	case '"': return CC_QUOTE;
	case '\r': return CC_CR;
	case '\n': return CC_NEWLINE;
	case ' ': return CC_SPACE;
	case '\t': return CC_TAB;
	case 127: return CC_END;
	default: break;
	}
	// Every printable byte left is a symbol; control bytes and 128-255 are other.
	return (b > 32 && b < 127) ? CC_SYMBOL : CC_OTHER;
}

// A number token's whole value: digits as strtoll reads them, an exponent
// included ("1e3" is 1000, "2.5e1" 25); beyond 64 bits (or NaN) it answers
// LLONG_MAX or LLONG_MIN, which every range refuses.
long long WholeValue(const char* text) {
	if (std::strpbrk(text, "eE") == nullptr) {
		return std::strtoll(text, nullptr, 10);
	}
	const double value = std::strtod(text, nullptr);
	if (!(value > -9.2e18)) {
		return LLONG_MIN;
	}
	return value < 9.2e18 ? static_cast<long long>(value) : LLONG_MAX;
}

// Room for a token's text and its zero.
constexpr uint32_t MAX_TEXT = zoxLexer::MAX_TOKEN_LENGTH - 1;

// Lifts LEXF_QUOTESYMBOL for one read and puts the caller's bit back, also
// when the owner's error unwinds through the read.
class quoteSymbolOff_t {
public:
	explicit quoteSymbolOff_t(int32_t& flags) : m_flags(flags), m_iSaved(flags & LEXF_QUOTESYMBOL) { m_flags &= ~LEXF_QUOTESYMBOL; }
	~quoteSymbolOff_t() { m_flags = (m_flags & ~LEXF_QUOTESYMBOL) | m_iSaved; }
	quoteSymbolOff_t(const quoteSymbolOff_t&) = delete;
	quoteSymbolOff_t& operator=(const quoteSymbolOff_t&) = delete;

private:
	int32_t& m_flags;
	int32_t m_iSaved;
};

}

#define ZOX_CLASS4(b) StandardClassOf(b), StandardClassOf((b) + 1), StandardClassOf((b) + 2), StandardClassOf((b) + 3)
#define ZOX_CLASS16(b) ZOX_CLASS4(b), ZOX_CLASS4((b) + 4), ZOX_CLASS4((b) + 8), ZOX_CLASS4((b) + 12)
#define ZOX_CLASS64(b) ZOX_CLASS16(b), ZOX_CLASS16((b) + 16), ZOX_CLASS16((b) + 32), ZOX_CLASS16((b) + 48)
const uint8_t zoxLexer::standardCharClass[256] = {ZOX_CLASS64(0), ZOX_CLASS64(64), ZOX_CLASS64(128), ZOX_CLASS64(192)};
#undef ZOX_CLASS64
#undef ZOX_CLASS16
#undef ZOX_CLASS4

zoxLexerOwner::zoxLexerOwner() {
	std::memcpy(charClass, zoxLexer::standardCharClass, sizeof(charClass));
}

// ---------------------------------------------------------------------------
// Construction and state

zoxLexer::zoxLexer(const char* name, char* buffer, size_t size)
	: buffer(buffer),
	  bufferStart(buffer),
	  bufferEnd(buffer ? buffer + size : nullptr),
	  line(1),
	  column(1),
	  position(0),
	  // No text is an empty text, whatever size came with it.
	  bufferSize(buffer ? size : 0),
	  tokenType(TK_NONE),
	  tokenLength(0),
	  flags(0),
	  name(name),
	  parser(nullptr),
	  m_bUnFound(false) {
	std::memset(token, 0, sizeof(token));
	std::memset(stringToken, 0, sizeof(stringToken));
}

zoxLexer::~zoxLexer() {
	if (buffer) {
		zoxTaggedMemory::Free(buffer, "core/parser", 249);
	}
	buffer = nullptr;
	bufferStart = nullptr;
	bufferEnd = nullptr;
	line = 0;
	column = 0;
	position = 0;
	bufferSize = 0;
}

bool zoxLexer::CheckState() {
	if (ByteAt(position) == 0) {
		tokenType = TK_EOF;
		return false;
	}
	return position < bufferSize;
}

void zoxLexer::ClearToken() {
	tokenType = TK_NONE;
	// Only the last token's bytes can be non-zero.
	std::memset(token, 0, tokenLength < sizeof(token) ? tokenLength + 1 : sizeof(token));
	tokenLength = 0;
}

void zoxLexer::Reset() {
	line = 1;
	column = 1;
	position = 0;
	m_bUnFound = false;
	ClearToken();
}

void zoxLexer::GetState(int& outLine, int& outColumn, size_t& outPosition) const {
	outLine = line;
	outColumn = column;
	outPosition = static_cast<size_t>(position);
}

char zoxLexer::GetChar() {
	const uint8_t b = ByteAt(position);
	++position;
	++column;
	return ClassOf(b) == CC_END ? 0 : static_cast<char>(b);
}

void zoxLexer::Rewind() {
	if (position > 0) {
		--position;
		--column;
	}
}

bool zoxLexer::Matches(const char* text) const {
	return text && std::strcmp(token, text) == 0;
}

// ---------------------------------------------------------------------------
// Errors

template <typename... Args>
void zoxLexer::Report(const char* format, Args... args) const {
	// A lexer is always made by a parser, which sets itself as the owner.
	zoxAssert(parser != nullptr);
	if (!parser) {
		return;
	}
	if constexpr (sizeof...(Args) == 0) {
		parser->Error("%s", format);
	} else {
		parser->Error(format, args...);
	}
}

bool zoxLexer::Stop() {
	// Only an owner that returns from Error gets here: whatever follows the
	// error is not trusted, so the rest of the text reads as its end.
	ClearToken();
	tokenType = TK_EOF;
	position = bufferSize;
	m_bUnFound = false;
	return false;
}

template <typename... Args>
bool zoxLexer::Fail(const char* format, Args... args) {
	Report(format, args...);
	return Stop();
}

const char* zoxLexer::TokenDescription(int kind) {
	switch (kind) {
	case TK_NUMBER: return "a number";
	case TK_STRING: return "a string";
	case TK_POUND: return "a pound sign";
	case TK_COLON: return "a colon";
	case TK_SEMICOLON: return "a semicolon";
	case TK_DOLLAR: return "a dollarsign";
	case TK_LBRACE: return "{";
	case TK_RBRACE: return "}";
	case TK_LPAREN: return "(";
	case TK_RPAREN: return ")";
	case TK_LBRACKET: return "[";
	case TK_RBRACKET: return "]";
	case TK_COMMA: return "a comma";
	case TK_GREATER: return ">";
	case TK_GREATEREQUAL: return ">=";
	case TK_LESS: return "<";
	case TK_LESSEQUAL: return "<=";
	default: return nullptr;
	}
}

// ---------------------------------------------------------------------------
// Reading tokens

bool zoxLexer::Find() {
	m_bUnFound = false;
	ClearToken();
	if (ByteAt(position) == 0) {
		tokenType = TK_EOF;
		return false;
	}

	enum comment_e { COMMENT_NONE, COMMENT_LINE, COMMENT_BLOCK } comment = COMMENT_NONE;
	for (;;) {
		if (position >= bufferSize) {
			return false;
		}
		if (buffer[position] == 0) {
			tokenType = TK_EOF;
			return false;
		}
		const char c = GetChar();

		if (comment == COMMENT_BLOCK) {
			if (c == '*') {
				if (GetChar() == '/') {
					comment = COMMENT_NONE;
					continue;
				}
				Rewind();
			}
		} else if (comment == COMMENT_NONE) {
			if (c == '/') {
				const char next = GetChar();
				if (next == '*') {
					comment = COMMENT_BLOCK;
					continue;
				}
				if (next == '/') {
					comment = COMMENT_LINE;
					continue;
				}
				Rewind();
			}
			switch (ClassOf(static_cast<uint8_t>(c))) {
			case CC_NUMBER: return GetNumberToken(c);
			case CC_LETTER: return GetLetterToken(c);
			case CC_SYMBOL: return GetSymbolToken(c);
			case CC_QUOTE:
				if (flags & LEXF_QUOTESYMBOL) {
					token[0] = c;
					tokenLength = 1;
					tokenType = TK_QUOTE;
					return true;
				}
				return GetStringToken();
			case CC_SPACE:
			case CC_TAB:
				if (flags & LEXF_WHITESPACE) {
					return GetWhiteSpaceToken(c);
				}
				break;
			default: break; // other bytes, carriage returns and line feeds are skipped
			}
		}
		// Inside a line comment every byte up to the line feed is skipped.

		if (c == '\n') {
			// Only a line break outside comments is a token; one that ends a
			// line comment or sits in a block comment just counts the line.
			if (comment == COMMENT_NONE && (flags & LEXF_NEWLINES)) {
				token[0] = '\n';
				tokenLength = 1;
				tokenType = TK_NEWLINE;
				return true;
			}
			++line;
			column = 1;
			if (comment == COMMENT_LINE) {
				comment = COMMENT_NONE;
			}
		}
	}
}

bool zoxLexer::FindNextValidToken() {
	bool found = Find();
	while (found && (flags & LEXF_WHITESPACE) && tokenType == TK_WHITESPACE) {
		found = Find();
	}
	return found;
}

void zoxLexer::UnFind() {
	uint64_t back = tokenLength;
	if (tokenType == TK_STRING) {
		back += 2;
	}
	if (back > position) {
		back = position;
	}
	position -= back;
	column -= static_cast<int32_t>(back);
	m_bUnFound = true;
}

bool zoxLexer::GetNumberToken(char first) {
	token[0] = first;
	tokenLength = 1;
	for (;;) {
		const char c = GetChar();
		if (ClassOf(static_cast<uint8_t>(c)) != CC_NUMBER) {
			Rewind();
			break;
		}
		if (tokenLength >= MAX_TEXT) {
			return Fail("number is too long");
		}
		token[tokenLength++] = c;
	}
	// An exponent belongs to its number: "2.5e+7" is one value, not 2.5, a
	// name and an unknown "+".
	bool digits = false;
	for (uint32_t i = 0; i < tokenLength && !digits; ++i) {
		digits = token[i] >= '0' && token[i] <= '9';
	}
	const uint8_t mark = ByteAt(position);
	if (digits && (mark == 'e' || mark == 'E')) {
		uint64_t end = position + 1;
		if (ByteAt(end) == '+' || ByteAt(end) == '-') {
			++end;
		}
		if (ByteAt(end) >= '0' && ByteAt(end) <= '9') {
			while (ByteAt(end) >= '0' && ByteAt(end) <= '9') {
				++end;
			}
			while (position < end) {
				if (tokenLength >= MAX_TEXT) {
					return Fail("number is too long");
				}
				token[tokenLength++] = GetChar();
			}
		}
	}
	tokenType = TK_NUMBER;
	return true;
}

bool zoxLexer::NumberRunsOn() const {
	return tokenType == TK_NUMBER && ClassOf(ByteAt(position)) == CC_LETTER;
}

bool zoxLexer::GetLetterToken(char first) {
	token[0] = first;
	tokenLength = 1;
	for (;;) {
		const char c = GetChar();
		const uint8_t cls = ClassOf(static_cast<uint8_t>(c));
		bool belongs = cls == CC_NUMBER || cls == CC_LETTER;
		if (belongs && c == '.' && (flags & LEXF_DOTAFTERDIGIT)) {
			// Keeps "ver1.2" whole while "a.b" splits, as member access does.
			const char before = token[tokenLength - 1];
			belongs = ClassOf(static_cast<uint8_t>(before)) == CC_NUMBER && before != '.';
		}
		if (!belongs) {
			Rewind();
			break;
		}
		if (tokenLength >= MAX_TEXT) {
			return Fail("identifier is too long");
		}
		token[tokenLength++] = c;
	}
	tokenType = TK_IDENTIFIER;
	return true;
}

bool zoxLexer::GetSymbolToken(char first) {
	token[0] = first;
	tokenLength = 1;
	switch (first) {
	case '#': tokenType = TK_POUND; return true;
	case '$': tokenType = TK_DOLLAR; return true;
	case '\'': tokenType = TK_QUOTE; return true;
	case '(': tokenType = TK_LPAREN; return true;
	case ')': tokenType = TK_RPAREN; return true;
	case ',': tokenType = TK_COMMA; return true;
	case '.': tokenType = TK_PERIOD; return true;
	case '/': tokenType = TK_SLASH; return true;
	case ':': tokenType = TK_COLON; return true;
	case ';': tokenType = TK_SEMICOLON; return true;
	case '=': tokenType = TK_EQUAL; return true;
	case '[': tokenType = TK_LBRACKET; return true;
	case ']': tokenType = TK_RBRACKET; return true;
	case '{': tokenType = TK_LBRACE; return true;
	case '}': tokenType = TK_RBRACE; return true;
	case '<':
	case '>': {
		const bool less = first == '<';
		if (GetChar() == '=') {
			token[1] = '=';
			tokenLength = 2;
			tokenType = less ? TK_LESSEQUAL : TK_GREATEREQUAL;
		} else {
			Rewind();
			tokenType = less ? TK_LESS : TK_GREATER;
		}
		return true;
	}
	default: break;
	}
	if (flags & LEXF_UNKNOWNSYMBOLS) {
		tokenType = TK_NONE;
		return true;
	}
	return Fail("Unknown symbol: %c", first);
}

bool zoxLexer::GetStringToken() {
	tokenLength = 0;
	for (;;) {
		// The raw byte decides where the text ends: byte 127 reads as zero but
		// is stored, cutting the string's text, while a real zero ends it all.
		if (ByteAt(position) == 0) {
			return Fail("string is not terminated");
		}
		const char c = GetChar();
		if (c == '"') {
			break;
		}
		if (tokenLength >= MAX_TEXT) {
			return Fail("string is too long");
		}
		token[tokenLength++] = c;
	}
	token[tokenLength] = 0;
	tokenType = TK_STRING;
	std::memcpy(stringToken, token, sizeof(stringToken));
	return true;
}

bool zoxLexer::GetWhiteSpaceToken(char first) {
	token[0] = first;
	tokenLength = 1;
	for (;;) {
		const char c = GetChar();
		const uint8_t cls = ClassOf(static_cast<uint8_t>(c));
		// A longer run goes on in the next token: spacing carries no meaning
		// that a split could change.
		if ((cls != CC_SPACE && cls != CC_TAB) || tokenLength >= MAX_TEXT) {
			Rewind();
			break;
		}
		token[tokenLength++] = c;
	}
	tokenType = TK_WHITESPACE;
	return true;
}

// ---------------------------------------------------------------------------
// Checking

bool zoxLexer::Matched(int kind) const {
	if (tokenType == kind) {
		return true;
	}
	const char* description = TokenDescription(kind);
	if (description) {
		Report("Expected %s, but found: %s (%i : %i)", description, token, static_cast<int>(tokenType), kind);
	} else {
		Report("Invalid token: %s", token);
	}
	return false;
}

void zoxLexer::MustMatchToken(int kind) const {
	Matched(kind);
}

bool zoxLexer::ReadExpected(int kind) {
	if (kind == TK_STRING) {
		quoteSymbolOff_t quoteOff(flags);
		FindNextValidToken();
	} else {
		FindNextValidToken();
	}
	if (!Matched(kind)) {
		return Stop();
	}
	return true;
}

void zoxLexer::ExpectNextToken(int kind) {
	ReadExpected(kind);
}

// ---------------------------------------------------------------------------
// Typed readers

zoxLexer& zoxLexer::GetIdentifier() {
	FindNextValidToken();
	if (tokenType != TK_IDENTIFIER) {
		Fail("%s is not a identifier", token);
	}
	return *this;
}

int zoxLexer::GetNumber() {
	FindNextValidToken();
	if (tokenType != TK_NUMBER) {
		Fail("%s is not a number", token);
		return 0;
	}
	// A number 32 bits cannot hold would come out as some other number.
	const long long value = WholeValue(token);
	if (value < INT32_MIN || value > INT32_MAX) {
		Fail("%s is out of range", token);
		return 0;
	}
	return static_cast<int>(value);
}

uint32_t zoxLexer::GetUint() {
	FindNextValidToken();
	if (tokenType != TK_NUMBER) {
		Fail("%s is not a number", token);
		return 0;
	}
	const long long value = WholeValue(token);
	if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) {
		Fail("%s is out of range", token);
		return 0;
	}
	return static_cast<uint32_t>(value);
}

bool zoxLexer::CheckNumberRange(const char* key) {
	if (tokenType != TK_NUMBER) {
		return true;
	}
	// Only whole numbers: a real number is read as a float, which holds any.
	for (const char* c = token; *c; ++c) {
		if (*c == '.' || *c == 'e' || *c == 'E') {
			return true;
		}
	}
	const long long value = std::strtoll(token, nullptr, 10);
	if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) {
		return Fail("%s: %s is out of range", key, token);
	}
	return true;
}

bool zoxLexer::ReadFloat(float& out) {
	FindNextValidToken();
	if (tokenType != TK_NUMBER) {
		return Fail("%s is not a float", token);
	}
	out = static_cast<float>(std::atof(token));
	return true;
}

float zoxLexer::GetFloat() {
	float value = 0.0f;
	ReadFloat(value);
	return value;
}

const char* zoxLexer::GetString() {
	ReadExpected(TK_STRING);
	return token;
}

bool zoxLexer::ReadVector(float* out, int count) {
	if (!ReadExpected(TK_LBRACE)) {
		return false;
	}
	for (int i = 0; i < count; ++i) {
		if (!ReadFloat(out[i])) {
			return false;
		}
	}
	return ReadExpected(TK_RBRACE);
}

zoxVec2 zoxLexer::GetVector2() {
	float v[2] = {};
	return ReadVector(v, 2) ? zoxVec2(v[0], v[1]) : zoxVec2();
}

zoxVec3 zoxLexer::GetVector3() {
	float v[3] = {};
	return ReadVector(v, 3) ? zoxVec3(v[0], v[1], v[2]) : zoxVec3();
}

zoxVec4 zoxLexer::GetVector4() {
	float v[4] = {};
	return ReadVector(v, 4) ? zoxVec4(v[0], v[1], v[2], v[3]) : zoxVec4();
}

void zoxLexer::ReadVectorString(float* out, int count) {
	if (!ReadExpected(TK_STRING)) {
		return;
	}
	// Components the text does not hold stay 0.
	switch (count) {
	case 2: std::sscanf(stringToken, "%f %f", &out[0], &out[1]); break;
	case 3: std::sscanf(stringToken, "%f %f %f", &out[0], &out[1], &out[2]); break;
	default: std::sscanf(stringToken, "%f %f %f %f", &out[0], &out[1], &out[2], &out[3]); break;
	}
}

zoxVec2 zoxLexer::GetVectorString2() {
	float v[2] = {};
	ReadVectorString(v, 2);
	return zoxVec2(v[0], v[1]);
}

zoxVec3 zoxLexer::GetVectorString3() {
	float v[3] = {};
	ReadVectorString(v, 3);
	return zoxVec3(v[0], v[1], v[2]);
}

zoxVec4 zoxLexer::GetVectorString4() {
	float v[4] = {};
	ReadVectorString(v, 4);
	return zoxVec4(v[0], v[1], v[2], v[3]);
}

// ---------------------------------------------------------------------------
// Line helpers

zoxStr zoxLexer::GetRemainingLine() {
	zoxStr result;
	const int32_t startLine = line;
	// A token just stepped back over is the line's head, which the caller
	// has already seen.
	if (m_bUnFound && tokenLength > 0 && position + tokenLength <= bufferSize &&
		std::memcmp(buffer + position, token, tokenLength) == 0) {
		Find();
	}
	while (Find()) {
		// With LEXF_NEWLINES the line counter stands still: the line break
		// token itself ends the line.
		if (tokenType == TK_NEWLINE || line != startLine) {
			UnFind();
			break;
		}
		result += token;
	}
	return result;
}

void zoxLexer::SkipLine() {
	m_bUnFound = false;
	for (;;) {
		const uint8_t b = ByteAt(position);
		if (b == 0) {
			break;
		}
		++position;
		if (b == '\n') {
			break;
		}
	}
	++line;
	column = 1;
}

zoxStr zoxLexer::EscapedStringToken() const {
	zoxStr result;
	for (size_t i = 0; i < sizeof(stringToken) && stringToken[i] != 0; ++i) {
		char c = stringToken[i];
		if (c == '\\') {
			const char next = i + 1 < sizeof(stringToken) ? stringToken[i + 1] : 0;
			if (next == 0) {
				break; // a backslash at the very end escapes nothing
			}
			++i;
			switch (next) {
			case 'n': c = '\n'; break;
			case 'r': c = '\r'; break;
			case 't': c = '\t'; break;
			default: c = next; break; // "\\" included: the backslash itself
			}
		}
		result += c;
	}
	return result;
}
