/*
 * Feeds short texts to zoxLexer and compares the tokens, lines, positions, typed values and error
 * messages that come out with expectations written by hand. MakeLexer copies a text into a tagged
 * buffer and attaches a TestOwner, which records what the lexer reports and then throws or
 * returns, so the tests can cover both ways an error can go. ReadAll and FirstError drive plain
 * tokenizing, while the Read functions turn each typed reader's result into text, which lets one
 * string comparison cover values and errors. The lexer holds a bare pointer to its owner, so a
 * test declares the owner first and lets the lexer die before it. The last tests write zoxDict
 * blocks and read them back through ReadBlock.
 */
#include "core/zoxLexer.h"

#include "core/zoxTaggedMemory.h"
#include "framework/zoxDict.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the parser's Error does on the game thread: throw with the message.
struct lexError_s {
	std::string message;
};

// Stands in for the parser: formats each error, records it, then throws like
// the engine's game-thread error or, for the tests of a returning owner,
// returns.
class TestOwner : public zoxLexerOwner {
public:
	// Throwing is the default because it mirrors the engine; passing false exercises what the
	// lexer does by itself after Error has come back.
	explicit TestOwner(bool throws = true) : m_bThrows(throws) {}
	// Mutable because Error is const in the interface and still has to record. The text is stored
	// before the throw, so it can also be inspected after the exception was caught.
	mutable std::vector<std::string> errors;

	// A message longer than 1023 characters is cut by vsnprintf and still ends with a zero byte.
	// The longest accepted token has 511 bytes, so messages quoting one fit.
	void Error(const char* format, ...) const override {
		char text[1024];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		// The argument list has to be closed before the throw below, which leaves the function
		// without coming back here.
		va_end(args);
		errors.emplace_back(text);
		if (m_bThrows) {
			throw lexError_s{text};
		}
	}

private:
	bool m_bThrows;
};

// A lexer over a tagged copy of text. size is the lexer's bufferSize (the
// text's length unless given); withTerminator adds the zero byte after it,
// without it the buffer ends exactly at bufferSize, so a read past it is an
// out-of-bounds read that the sanitizer build catches.
std::unique_ptr<zoxLexer> MakeLexer(const std::string& text, const TestOwner& owner, int32_t flags = 0,
	bool withTerminator = true) {
	// For "abc" this is 4 bytes with the terminator and 3 without it.
	const size_t bytes = text.size() + (withTerminator ? 1 : 0);
	// An empty text without a terminator would ask for 0 bytes, so at least 1 is requested. The
	// block comes from hb_static and the lexer takes it over, which
	// DestructionGivesTheTextBackToItsHeap measures.
	char* buffer = static_cast<char*>(zoxMalloc(bytes > 0 ? bytes : 1, hb_static));
	// Copies by length and not as a C string, so texts with a zero byte in the middle arrive
	// whole.
	std::memcpy(buffer, text.data(), text.size());
	if (withTerminator) {
		buffer[text.size()] = 0;
	}
	// The size passed leaves the terminator out: "ab cd" gives a bufferSize of 5 although 6 bytes
	// were allocated.
	auto lexer = std::make_unique<zoxLexer>("test.txt", buffer, text.size());
	// The parser field takes a non-const pointer, hence the cast. Nothing is copied, so the owner
	// must outlive the returned lexer.
	lexer->parser = const_cast<TestOwner*>(&owner);
	lexer->flags = flags;
	return lexer;
}

// A kind and its text, comparable so that whole token lists can be checked with one EXPECT_EQ.
struct token_s {
	int kind;
	std::string text;
	bool operator==(const token_s& other) const { return kind == other.kind && text == other.text; }
};

// Found by googletest when a comparison fails. Line feeds are shown as \n so that a newline token
// doesn't break up the failure message.
std::ostream& operator<<(std::ostream& out, const token_s& t) {
	std::string shown;
	for (char c : t.text) {
		shown += c == '\n' ? std::string("\\n") : std::string(1, c);
	}
	return out << "{" << t.kind << ", \"" << shown << "\"}";
}

// Reads until Find returns false. The guard ends the loop after 10000 tokens, so a lexer that
// stops advancing fails the comparison instead of hanging the program.
std::vector<token_s> ReadAll(zoxLexer& lexer) {
	std::vector<token_s> tokens;
	for (int guard = 0; guard < 10000 && lexer.Find(); ++guard) {
		// The text is copied out here because the next Find writes over the lexer's token buffer.
		tokens.push_back({lexer.tokenType, std::string(lexer.token)});
	}
	return tokens;
}

// The message a throwing owner gets while every token is read; empty when none.
std::string FirstError(const std::string& text, int32_t flags) {
	// Uses the throwing owner, so reading ends at the first error and later text can't change the
	// result.
	TestOwner owner;
	auto lexer = MakeLexer(text, owner, flags);
	try {
		ReadAll(*lexer);
	} catch (const lexError_s& error) {
		return error.message;
	}
	return "";
}

// ---------------------------------------------------------------------------
// Character classes

TEST(zoxLexerClasses, StandardTableClassifiesEveryByte) {
	// Written out from the byte lists of the classes, independently of the
	// lexer's own rule.
	std::vector<int> expected(256, -1);
	// Gives a byte its class and checks that it had none yet. The initial -1 marks a byte as
	// unlisted, which exposes duplicates here and gaps in the loop at the end.
	auto set = [&](int b, int cls) {
		EXPECT_EQ(expected[b], -1) << "byte " << b << " listed twice";
		expected[b] = cls;
	};
	// The digits share their class with the minus and the period set below, which is why "-" and
	// "." alone come out as number tokens.
	for (int b = '0'; b <= '9'; ++b) set(b, CC_NUMBER);
	set('-', CC_NUMBER);
	set('.', CC_NUMBER);
	for (int b = 'A'; b <= 'Z'; ++b) set(b, CC_LETTER);
	for (int b = 'a'; b <= 'z'; ++b) set(b, CC_LETTER);
	set('_', CC_LETTER);
	// The cast keeps the index non-negative on platforms where char is signed. The loop ends at
	// the literal's zero byte, which is listed separately under CC_OTHER.
	for (const char* s = "!#$%&'()*+,/:;<=>?[\\]^{|}~@`"; *s; ++s) set(static_cast<unsigned char>(*s), CC_SYMBOL);
	set('"', CC_QUOTE);
	// The CC_OTHER ranges are split to leave out 9, 10 and 13, the tab, line feed and carriage
	// return, which have classes of their own.
	for (int b = 0; b <= 8; ++b) set(b, CC_OTHER);
	set(11, CC_OTHER);
	set(12, CC_OTHER);
	for (int b = 14; b <= 31; ++b) set(b, CC_OTHER);
	// Bytes above 127 are CC_OTHER, so UTF-8 letters end an identifier and are skipped, though a
	// quoted string keeps them.
	for (int b = 128; b <= 255; ++b) set(b, CC_OTHER);
	set(13, CC_CR);
	set(10, CC_NEWLINE);
	set(32, CC_SPACE);
	set(9, CC_TAB);
	set(127, CC_END);

	const TestOwner owner;
	for (int b = 0; b < 256; ++b) {
		// Asserted, because comparing the tables with -1 would only hide that the listing itself
		// is incomplete.
		ASSERT_NE(expected[b], -1) << "byte " << b << " missing from the listing";
		EXPECT_EQ(zoxLexer::standardCharClass[b], expected[b]) << "byte " << b;
		EXPECT_EQ(owner.charClass[b], expected[b]) << "an owner starts with the standard table; byte " << b;
	}
}

// ---------------------------------------------------------------------------
// The token table

struct tokenCase_s {
	// Becomes part of the googletest test name, so it may hold only letters, digits and
	// underscores and must be unique within its instantiation.
	const char* name;
	// A std::string and not a C string, so that a case can hold a zero byte, as
	// ZeroByteEndsTheText does with an explicit length of 3.
	std::string text;
	int32_t flags;
	std::vector<token_s> tokens;
};

// Without this, googletest would print the parameter as raw bytes in its test listing and failure
// messages.
void PrintTo(const tokenCase_s& c, std::ostream* out) { *out << c.name; }

class zoxLexerTokens : public ::testing::TestWithParam<tokenCase_s> {};

// Compares the complete token list, then asks once more: a further Find must keep failing and
// leave TK_EOF as the kind.
TEST_P(zoxLexerTokens, ReadsTheExpectedTokens) {
	const tokenCase_s& c = GetParam();
	TestOwner owner;
	auto lexer = MakeLexer(c.text, owner, c.flags);
	EXPECT_EQ(ReadAll(*lexer), c.tokens);
	// The streamed part is evaluated only when the check fails, so front() is never called on an
	// empty vector.
	EXPECT_TRUE(owner.errors.empty()) << owner.errors.front();
	EXPECT_FALSE(lexer->Find()) << "the end stays the end";
	EXPECT_EQ(lexer->tokenType, TK_EOF);
}

// Ends in a two-byte UTF-8 letter, both bytes being CC_OTHER, to show that a quoted string keeps
// bytes that are dropped outside quotes.
const std::string kHigh = "caf\xc3\xa9";

// An exponent joins a number only when a digit stands before it and digits follow. So "2.5e+7" is
// one token, "1e x" gives "1", "e" and "x", and "-e5" gives "-" and "e5". A minus inside doesn't
// end a number: "1-2" is a single token, and converting it is left to the typed readers.
INSTANTIATE_TEST_SUITE_P(Numbers, zoxLexerTokens, ::testing::Values(
	tokenCase_s{"Negative", "-5", 0, {{TK_NUMBER, "-5"}}},
	tokenCase_s{"LeadingDot", ".5", 0, {{TK_NUMBER, ".5"}}},
	tokenCase_s{"Fraction", "1.25", 0, {{TK_NUMBER, "1.25"}}},
	tokenCase_s{"MinusInside", "1-2", 0, {{TK_NUMBER, "1-2"}}},
	tokenCase_s{"Exponent", "1e5", 0, {{TK_NUMBER, "1e5"}}},
	tokenCase_s{"ExponentWithPlus", "2.5e+7", 0, {{TK_NUMBER, "2.5e+7"}}},
	tokenCase_s{"NegativeExponentOfANegative", "-5E-2", 0, {{TK_NUMBER, "-5E-2"}}},
	tokenCase_s{"ExponentWithoutDigitsIsAName", "1e x", 0, {{TK_NUMBER, "1"}, {TK_IDENTIFIER, "e"}, {TK_IDENTIFIER, "x"}}},
	tokenCase_s{"ExponentThenLetters", "1e5x", 0, {{TK_NUMBER, "1e5"}, {TK_IDENTIFIER, "x"}}},
	tokenCase_s{"NoDigitNoExponent", "-e5", 0, {{TK_NUMBER, "-"}, {TK_IDENTIFIER, "e5"}}},
	tokenCase_s{"LonePeriodIsANumber", ".", 0, {{TK_NUMBER, "."}}},
	tokenCase_s{"NumberThenLetters", "12ab", 0, {{TK_NUMBER, "12"}, {TK_IDENTIFIER, "ab"}}},
	tokenCase_s{"Separated", "1 -2\t3.5", 0, {{TK_NUMBER, "1"}, {TK_NUMBER, "-2"}, {TK_NUMBER, "3.5"}}}),
	[](const auto& info) { return std::string(info.param.name); });

// With LEXF_DOTAFTERDIGIT a period stays in an identifier only after a digit or a dash. In "v1..2"
// the first period follows the 1 and is kept, the second follows a period and starts the number
// ".2". Literals such as "\xa9" "b" are written in two pieces because a hex escape would otherwise
// swallow the b as another hex digit.
INSTANTIATE_TEST_SUITE_P(Identifiers, zoxLexerTokens, ::testing::Values(
	tokenCase_s{"DashesAndDots", "abc-1.x", 0, {{TK_IDENTIFIER, "abc-1.x"}}},
	tokenCase_s{"Underscore", "_a_1", 0, {{TK_IDENTIFIER, "_a_1"}}},
	tokenCase_s{"DottedWithoutFlag", "a.b", 0, {{TK_IDENTIFIER, "a.b"}}},
	tokenCase_s{"DotAfterDigitKept", "ver1.2", LEXF_DOTAFTERDIGIT, {{TK_IDENTIFIER, "ver1.2"}}},
	tokenCase_s{"DotAfterDashKept", "a-.b", LEXF_DOTAFTERDIGIT, {{TK_IDENTIFIER, "a-.b"}}},
	tokenCase_s{"DotAfterLetterSplits", "a.b", LEXF_DOTAFTERDIGIT,
		{{TK_IDENTIFIER, "a"}, {TK_NUMBER, "."}, {TK_IDENTIFIER, "b"}}},
	tokenCase_s{"DotAfterDotSplits", "v1..2", LEXF_DOTAFTERDIGIT, {{TK_IDENTIFIER, "v1."}, {TK_NUMBER, ".2"}}},
	tokenCase_s{"HighBytesEndAndAreSkipped", "a\xc3\xa9" "b", 0, {{TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "b"}}},
	tokenCase_s{"ControlBytesSkipped", "\x01" "a\x1f\x0b" "b\r", 0, {{TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "b"}}},
	tokenCase_s{"DeleteByteEndsAToken", "ab\x7f" "cd", 0, {{TK_IDENTIFIER, "ab"}, {TK_IDENTIFIER, "cd"}}}),
	[](const auto& info) { return std::string(info.param.name); });

// Less and greater look one byte ahead for an equal sign and must leave any other byte unread, so
// "x<y" still yields the y. A space between them gives two tokens. With LEXF_UNKNOWNSYMBOLS a
// symbol without a kind becomes a TK_NONE token where it would otherwise be an error.
INSTANTIATE_TEST_SUITE_P(Symbols, zoxLexerTokens, ::testing::Values(
	tokenCase_s{"EverySymbolWithAKind", "#:;'$/={}()[],<>", 0,
		{{TK_POUND, "#"}, {TK_COLON, ":"}, {TK_SEMICOLON, ";"}, {TK_QUOTE, "'"}, {TK_DOLLAR, "$"}, {TK_SLASH, "/"},
		 {TK_EQUAL, "="}, {TK_LBRACE, "{"}, {TK_RBRACE, "}"}, {TK_LPAREN, "("}, {TK_RPAREN, ")"},
		 {TK_LBRACKET, "["}, {TK_RBRACKET, "]"}, {TK_COMMA, ","}, {TK_LESS, "<"}, {TK_GREATER, ">"}}},
	tokenCase_s{"LessEqual", "x<=y", 0, {{TK_IDENTIFIER, "x"}, {TK_LESSEQUAL, "<="}, {TK_IDENTIFIER, "y"}}},
	tokenCase_s{"LessLeavesTheNextByte", "x<y", 0, {{TK_IDENTIFIER, "x"}, {TK_LESS, "<"}, {TK_IDENTIFIER, "y"}}},
	tokenCase_s{"GreaterEqual", "a>=1", 0, {{TK_IDENTIFIER, "a"}, {TK_GREATEREQUAL, ">="}, {TK_NUMBER, "1"}}},
	tokenCase_s{"SpacedIsTwoTokens", "> =", 0, {{TK_GREATER, ">"}, {TK_EQUAL, "="}}},
	tokenCase_s{"LessAtTheEnd", "<", 0, {{TK_LESS, "<"}}},
	tokenCase_s{"UnknownSymbolsWithFlag", "a+!b", LEXF_UNKNOWNSYMBOLS,
		{{TK_IDENTIFIER, "a"}, {TK_NONE, "+"}, {TK_NONE, "!"}, {TK_IDENTIFIER, "b"}}}),
	[](const auto& info) { return std::string(info.param.name); });

// Escapes stay as written here; resolving them is EscapedStringToken's work. Byte 127 cuts the
// stored text, yet reading goes on to the closing quote, so the c after it is the next token and
// the b is lost. Under LEXF_QUOTESYMBOL the quotes are tokens themselves and the content is
// tokenized as usual.
INSTANTIATE_TEST_SUITE_P(Strings, zoxLexerTokens, ::testing::Values(
	tokenCase_s{"Plain", "\"hello world\"", 0, {{TK_STRING, "hello world"}}},
	tokenCase_s{"Empty", "\"\"x", 0, {{TK_STRING, ""}, {TK_IDENTIFIER, "x"}}},
	tokenCase_s{"EscapesStayRaw", "\"a\\nb\\\\\"", 0, {{TK_STRING, "a\\nb\\\\"}}},
	tokenCase_s{"CommentsInsideAreText", "\"// not /* a */ comment\"", 0, {{TK_STRING, "// not /* a */ comment"}}},
	tokenCase_s{"HighBytesStay", "\"" + kHigh + "\"", 0, {{TK_STRING, kHigh}}},
	tokenCase_s{"DeleteByteCutsTheText", "\"a\x7f" "b\"c", 0, {{TK_STRING, "a"}, {TK_IDENTIFIER, "c"}}},
	tokenCase_s{"QuoteSymbolFlag", "\"a\"", LEXF_QUOTESYMBOL, {{TK_QUOTE, "\""}, {TK_IDENTIFIER, "a"}, {TK_QUOTE, "\""}}},
	tokenCase_s{"NextToAnIdentifier", "key\"v\"", 0, {{TK_IDENTIFIER, "key"}, {TK_STRING, "v"}}}),
	[](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(CommentsAndSpacing, zoxLexerTokens, ::testing::Values(
	tokenCase_s{"LineComment", "a // b c\nd", 0, {{TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "d"}}},
	tokenCase_s{"BlockComment", "a /* b\n c */ d", 0, {{TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "d"}}},
	tokenCase_s{"BlockCommentNeedsStarSlash", "/*/ x */y", 0, {{TK_IDENTIFIER, "y"}}},
	tokenCase_s{"EmptyBlockComment", "/**/x/***/y", 0, {{TK_IDENTIFIER, "x"}, {TK_IDENTIFIER, "y"}}},
	tokenCase_s{"CommentEndsAToken", "ab/*c*/d", 0, {{TK_IDENTIFIER, "ab"}, {TK_IDENTIFIER, "d"}}},
	tokenCase_s{"SlashAlone", "a/b", 0, {{TK_IDENTIFIER, "a"}, {TK_SLASH, "/"}, {TK_IDENTIFIER, "b"}}},
	tokenCase_s{"UnterminatedBlockComment", "a /* b", 0, {{TK_IDENTIFIER, "a"}}},
	tokenCase_s{"LineCommentAtTheEnd", "a //", 0, {{TK_IDENTIFIER, "a"}}},
	tokenCase_s{"ZeroByteEndsTheText", std::string("a\0b", 3), 0, {{TK_IDENTIFIER, "a"}}},
	tokenCase_s{"WhitespaceTokens", " a \t b\t", LEXF_WHITESPACE,
		{{TK_WHITESPACE, " "}, {TK_IDENTIFIER, "a"}, {TK_WHITESPACE, " \t "}, {TK_IDENTIFIER, "b"}, {TK_WHITESPACE, "\t"}}},
	tokenCase_s{"LongWhitespaceSplits", "a" + std::string(600, ' ') + "b", LEXF_WHITESPACE,
		{{TK_IDENTIFIER, "a"}, {TK_WHITESPACE, std::string(511, ' ')}, {TK_WHITESPACE, std::string(89, ' ')},
		 {TK_IDENTIFIER, "b"}}},
	tokenCase_s{"NewlineTokens", "a\r\nb\n\n", LEXF_NEWLINES,
		{{TK_IDENTIFIER, "a"}, {TK_NEWLINE, "\n"}, {TK_IDENTIFIER, "b"}, {TK_NEWLINE, "\n"}, {TK_NEWLINE, "\n"}}},
	tokenCase_s{"NoNewlineTokensFromComments", "a//x\nb/*\n*/c", LEXF_NEWLINES,
		{{TK_IDENTIFIER, "a"}, {TK_IDENTIFIER, "b"}, {TK_IDENTIFIER, "c"}}},
	tokenCase_s{"ScriptFlags", "f(\"s\") + 1;\n", LEXF_UNKNOWNSYMBOLS | LEXF_WHITESPACE | LEXF_QUOTESYMBOL | LEXF_NEWLINES,
		{{TK_IDENTIFIER, "f"}, {TK_LPAREN, "("}, {TK_QUOTE, "\""}, {TK_IDENTIFIER, "s"}, {TK_QUOTE, "\""},
		 {TK_RPAREN, ")"}, {TK_WHITESPACE, " "}, {TK_NONE, "+"}, {TK_WHITESPACE, " "}, {TK_NUMBER, "1"},
		 {TK_SEMICOLON, ";"}, {TK_NEWLINE, "\n"}}}),
	[](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Errors

struct lexErrorCase_s {
	const char* name;
	std::string text;
	int32_t flags;
	// Compared in full, so a changed wording in the lexer has to be changed here too.
	std::string message;
};

void PrintTo(const lexErrorCase_s& c, std::ostream* out) { *out << c.name; }

class zoxLexerErrors : public ::testing::TestWithParam<lexErrorCase_s> {};

// The owner throws here, so just the first message is seen. The test below runs the same cases
// with an owner that returns.
TEST_P(zoxLexerErrors, ReportsTheMessageThroughTheOwner) {
	const lexErrorCase_s& c = GetParam();
	EXPECT_EQ(FirstError(c.text, c.flags), c.message);
}

// When Error comes back, the lexer has to give up the rest of the text. In "a ! b" the a is read,
// the symbol is reported, and the b must not appear.
TEST_P(zoxLexerErrors, AReturningOwnerLeavesTheLexerAtTheEnd) {
	const lexErrorCase_s& c = GetParam();
	TestOwner owner(false);
	// Built without a terminator, so that giving up after an error can't depend on a zero byte
	// behind the text.
	auto lexer = MakeLexer(c.text, owner, c.flags, false);
	ReadAll(*lexer);
	// Asserted because errors[0] is read next. More than one entry would mean that the lexer went
	// on reading after its first report.
	ASSERT_EQ(owner.errors.size(), 1u) << "one report, then the text reads as ended";
	EXPECT_EQ(owner.errors[0], c.message);
	EXPECT_FALSE(lexer->CheckState());
	EXPECT_FALSE(lexer->Find());
	EXPECT_EQ(lexer->tokenType, TK_EOF);
	// The failed token's text must be gone as well, or a caller that ignores the result would see
	// a stale token.
	EXPECT_EQ(lexer->token[0], 0);
}

// Builds a case per symbol that has no kind of its own. Names and symbols are paired by index, so
// both lists must have the same order and length.
std::vector<lexErrorCase_s> UnknownSymbolCases() {
	static const char* const names[] = {"Bang", "Percent", "Ampersand", "Star", "Plus", "Question", "Backslash",
		"Caret", "Bar", "Tilde", "At", "Grave"};
	const char symbols[] = "!%&*+?\\^|~@`";
	std::vector<lexErrorCase_s> cases;
	// sizeof counts the literal's zero byte, so the i + 1 keeps the loop to the 12 symbols.
	for (size_t i = 0; i + 1 < sizeof(symbols); ++i) {
		// For '!' this gives the text "a ! b" and the message "Unknown symbol: !". The a in front
		// shows that the tokens before the symbol are read normally.
		cases.push_back({names[i], std::string("a ") + symbols[i] + " b", 0, std::string("Unknown symbol: ") + symbols[i]});
	}
	return cases;
}

INSTANTIATE_TEST_SUITE_P(UnknownSymbols, zoxLexerErrors, ::testing::ValuesIn(UnknownSymbolCases()),
	[](const auto& info) { return std::string(info.param.name); });

// The limit is 511 bytes, so 512 is the first length that fails. An endless string of 600 bytes is
// reported as too long and not as unterminated, because the limit is reached first. The explicit
// length of 7 in StringCutByZero carries the zero byte and what follows it into the buffer, where
// the zero ends the text inside the string.
INSTANTIATE_TEST_SUITE_P(Lengths, zoxLexerErrors, ::testing::Values(
	lexErrorCase_s{"String512", "\"" + std::string(512, 's') + "\"", 0, "string is too long"},
	lexErrorCase_s{"String600Unterminated", "\"" + std::string(600, 's'), 0, "string is too long"},
	lexErrorCase_s{"StringUnterminated", "a \"open", 0, "string is not terminated"},
	lexErrorCase_s{"StringCutByZero", std::string("\"ab\0cd\"", 7), 0, "string is not terminated"},
	lexErrorCase_s{"Identifier512", std::string(512, 'i'), 0, "identifier is too long"},
	lexErrorCase_s{"Identifier600", "x " + std::string(600, 'i') + " y", 0, "identifier is too long"},
	lexErrorCase_s{"Number600", std::string(600, '7'), 0, "number is too long"}),
	[](const auto& info) { return std::string(info.param.name); });

// The other side of the limit that the Lengths cases cross: 511 bytes still fit for strings,
// identifiers and numbers alike.
TEST(zoxLexerLimits, LongestTokensThatFitAreAccepted) {
	const struct {
		std::string text;
		int kind;
		std::string expected;
	} cases[] = {
		{"\"" + std::string(511, 's') + "\"", TK_STRING, std::string(511, 's')},
		{std::string(511, 'i'), TK_IDENTIFIER, std::string(511, 'i')},
		{std::string(511, '9'), TK_NUMBER, std::string(511, '9')},
	};
	for (const auto& c : cases) {
		TestOwner owner;
		// Without a terminator the identifier and the number end exactly at the end of the buffer,
		// so both limits are met at once.
		auto lexer = MakeLexer(c.text, owner, 0, false);
		ASSERT_TRUE(lexer->Find()) << c.kind;
		EXPECT_EQ(lexer->tokenType, c.kind);
		EXPECT_EQ(std::string(lexer->token), c.expected);
		EXPECT_EQ(lexer->tokenLength, 511u);
		// Strings are also kept in stringToken, which outlasts later reads and is what
		// EscapedStringToken works from.
		if (c.kind == TK_STRING) {
			EXPECT_EQ(std::string(lexer->stringToken), c.expected) << "the string's copy";
		}
		EXPECT_FALSE(lexer->Find());
	}
}

// ---------------------------------------------------------------------------
// Lines and bounds

TEST(zoxLexerLines, TokensCarryTheLineTheyAreOn) {
	const struct {
		const char* name;
		std::string text;
		int32_t flags;
		std::vector<std::pair<std::string, int>> tokenLines;
	} cases[] = {
		{"Plain", "a\nb\n\nc", 0, {{"a", 1}, {"b", 2}, {"c", 4}}},
		{"CarriageReturns", "a\r\nb\r\n", 0, {{"a", 1}, {"b", 2}}},
		{"LineComment", "a // x\nb", 0, {{"a", 1}, {"b", 2}}},
		{"BlockCommentOverTwoLines", "a /* x\ny */ b\nc", 0, {{"a", 1}, {"b", 2}, {"c", 3}}},
		{"StringWithLineFeedDoesNotCount", "\"x\ny\" z\nw", 0, {{"x\ny", 1}, {"z", 1}, {"w", 2}}},
		{"NewlineTokensKeepTheLine", "a\nb\nc", LEXF_NEWLINES, {{"a", 1}, {"\n", 1}, {"b", 1}, {"\n", 1}, {"c", 1}}},
		{"CommentLinesCountUnderNewlines", "a//x\n/*\n*/b", LEXF_NEWLINES, {{"a", 1}, {"b", 3}}},
	};
	for (const auto& c : cases) {
		TestOwner owner;
		auto lexer = MakeLexer(c.text, owner, c.flags);
		std::vector<std::pair<std::string, int>> seen;
		while (lexer->Find()) {
			// The line is taken right after Find, when the comments and line feeds in front of the
			// token have already been counted.
			seen.emplace_back(lexer->token, lexer->line);
		}
		EXPECT_EQ(seen, c.tokenLines) << c.name;
	}
}

TEST(zoxLexerBounds, TheEndIsFoundWithoutATerminatorAndNothingPastItIsRead) {
	// Without a terminator the buffer ends at bufferSize, so the sanitizer
	// build catches any read beyond.
	const struct {
		std::string text;
		std::vector<token_s> tokens;
	} cases[] = {
		{"", {}},
		{"a", {{TK_IDENTIFIER, "a"}}},
		{"a ", {{TK_IDENTIFIER, "a"}}},
		{"a\n", {{TK_IDENTIFIER, "a"}}},
		{"12", {{TK_NUMBER, "12"}}},
		{"<", {{TK_LESS, "<"}}},
		{"/", {{TK_SLASH, "/"}}},
		{"x/*", {{TK_IDENTIFIER, "x"}}},
		{"x/**", {{TK_IDENTIFIER, "x"}}},
		{"x//", {{TK_IDENTIFIER, "x"}}},
		{"\x7f", {}},
	};
	for (const auto& c : cases) {
		// The second run turns whitespace and line feeds into tokens, which sends the lexer
		// through other code at the end of the same texts.
		for (int32_t flags : {0, LEXF_WHITESPACE | LEXF_NEWLINES | LEXF_DOTAFTERDIGIT}) {
			TestOwner owner;
			auto lexer = MakeLexer(c.text, owner, flags, false);
			std::vector<token_s> tokens;
			while (lexer->Find()) {
				// Spacing tokens appear only in the second run and are dropped, so one expected
				// list serves both.
				if (lexer->tokenType != TK_WHITESPACE && lexer->tokenType != TK_NEWLINE) {
					tokens.push_back({lexer->tokenType, lexer->token});
				}
			}
			EXPECT_EQ(tokens, c.tokens) << "'" << c.text << "' flags " << flags;
			// The loop above already ended with a failed Find; TK_EOF is checked after this
			// further one.
			EXPECT_FALSE(lexer->Find());
			EXPECT_EQ(lexer->tokenType, TK_EOF) << "'" << c.text << "': the second look at the end names it";
			EXPECT_FALSE(lexer->CheckState());
			// Equality is allowed, since a text read to its end leaves the position at bufferSize.
			EXPECT_LE(lexer->position, lexer->bufferSize);
		}
	}
}

// Walks one lexer through its life: fresh, read to the end, reset, and read again. The steps build
// on each other, so their order matters.
TEST(zoxLexerState, CheckStateResetAndClearToken) {
	TestOwner owner;
	auto lexer = MakeLexer("ab cd", owner);
	EXPECT_EQ(lexer->line, 1);
	EXPECT_EQ(lexer->column, 1);
	EXPECT_EQ(lexer->bufferSize, 5u);
	EXPECT_EQ(lexer->bufferEnd - lexer->bufferStart, 5);
	EXPECT_TRUE(lexer->CheckState());
	ASSERT_TRUE(lexer->Find());
	ASSERT_TRUE(lexer->Find());
	EXPECT_TRUE(lexer->Matches("cd"));
	EXPECT_FALSE(lexer->Matches("CD")) << "matching is case-sensitive";
	// Both words have been read, so nothing is left. CheckState doesn't just answer; it also sets
	// the kind to TK_EOF, as the next check shows without another Find.
	EXPECT_FALSE(lexer->CheckState());
	EXPECT_EQ(lexer->tokenType, TK_EOF);

	// Clears the current token as well as the position, so nothing of "cd" shows before the next
	// Find.
	lexer->Reset();
	EXPECT_EQ(lexer->tokenType, TK_NONE);
	EXPECT_EQ(lexer->tokenLength, 0u);
	EXPECT_EQ(lexer->token[0], 0);
	ASSERT_TRUE(lexer->Find());
	EXPECT_TRUE(lexer->Matches("ab")) << "Reset reads from the start again";
	int line = 0;
	int column = 0;
	size_t position = 0;
	lexer->GetState(line, column, position);
	EXPECT_EQ(line, 1);
	// Columns start at 1 and positions at 0, so after the two bytes of "ab" they are 3 and 2.
	EXPECT_EQ(column, 3);
	EXPECT_EQ(position, 2u);
}

// Reads a token of 300 bytes and then one of a single byte, and requires the rest of the buffer to
// be zero. Clearing just the byte after the new token would leave the old tail behind.
TEST(zoxLexerState, NoTokenLeavesATailOfAnEarlierOne) {
	const struct {
		std::string text;
		int32_t flags;
	} cases[] = {
		{std::string(300, 'i') + " x", 0},
		{"\"" + std::string(300, 's') + "\" 1", 0},
		{std::string(300, '5') + " <", 0},
		{std::string(300, '\t') + "\n", LEXF_WHITESPACE | LEXF_NEWLINES},
	};
	for (const auto& c : cases) {
		TestOwner owner;
		auto lexer = MakeLexer(c.text, owner, c.flags);
		ASSERT_TRUE(lexer->Find());
		ASSERT_EQ(lexer->tokenLength, 300u);
		// Used in place of Find to step over whitespace tokens. Newline tokens still count as
		// valid, since the last case expects the one-byte "\n" here.
		ASSERT_TRUE(lexer->FindNextValidToken());
		ASSERT_EQ(lexer->tokenLength, 1u);
		// Starts at 1 because byte 0 is the new token itself.
		for (size_t i = 1; i < zoxLexer::MAX_TOKEN_LENGTH; ++i) {
			ASSERT_EQ(lexer->token[i], 0) << "byte " << i << " after '" << lexer->token << "'";
		}
	}
}

// Three reads followed by two steps back must leave position 1 and column 2, so the read past the
// end has to advance the position like the others, or Rewind would no longer undo it.
TEST(zoxLexerState, GetCharReadsTheDeleteByteAsZeroAndRewindStepsBack) {
	TestOwner owner;
	auto lexer = MakeLexer("a\x7f", owner, 0, false);
	EXPECT_EQ(lexer->GetChar(), 'a');
	EXPECT_EQ(lexer->GetChar(), 0);
	EXPECT_EQ(lexer->GetChar(), 0) << "past the end reads zero";
	lexer->Rewind();
	lexer->Rewind();
	EXPECT_EQ(lexer->position, 1u);
	EXPECT_EQ(lexer->column, 2);
}

// The lexer lives in an inner scope so that the heap can be measured before, during and after its
// life.
TEST(zoxLexerState, DestructionGivesTheTextBackToItsHeap) {
	const uint64_t before = zoxTaggedMemory::Usage(hb_static);
	{
		TestOwner owner;
		auto lexer = MakeLexer(std::string(1000, 'x'), owner);
		// 1001 is the 1000 bytes of text and the terminator. It's a lower bound, which leaves room
		// for the heap's own overhead.
		EXPECT_GE(zoxTaggedMemory::Usage(hb_static), before + 1001);
	}
	// Exact equality: all that the lexer took from this heap must have been returned.
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_static), before);
}

// ---------------------------------------------------------------------------
// Checking and typed readers

TEST(zoxLexerChecks, MustMatchTokenNamesTheKindOrCallsTheTokenInvalid) {
	// Descriptions as messages use them, written out here for every kind.
	const char* const descriptions[] = {nullptr, "a number", "a string", "a pound sign", "a colon", "a semicolon",
		nullptr, nullptr, "a dollarsign", nullptr, nullptr, "{", "}", "(", ")", "[", "]", "a comma", nullptr, ">",
		">=", "<", "<=", nullptr, nullptr, nullptr, nullptr};
	// An owner that returns lets a single lexer be checked against all kinds in turn. Checking a
	// kind looks at the current token and reads nothing, so "word" stays in place after the
	// earlier failures.
	TestOwner owner(false);
	auto lexer = MakeLexer("word", owner);
	ASSERT_TRUE(lexer->Find());
	// The list covers kinds 0 to 26. Going on to 27 checks that a number just past the table is
	// treated as a kind without a description.
	for (int kind = 0; kind <= 27; ++kind) {
		// Cleared in each round so that the count below refers to this kind alone.
		owner.errors.clear();
		lexer->MustMatchToken(kind);
		if (kind == TK_IDENTIFIER) {
			EXPECT_TRUE(owner.errors.empty()) << "the current kind matches";
			continue;
		}
		ASSERT_EQ(owner.errors.size(), 1u) << kind;
		// Keeps the index inside the array for kind 27.
		const char* description = kind < 27 ? descriptions[kind] : nullptr;
		EXPECT_STREQ(zoxLexer::TokenDescription(kind), description) << kind;
		char expected[256];
		if (description) {
			// The numbers in brackets are the kind found and the kind wanted. For the opening
			// brace this reads "Expected {, but found: word (18 : 11)".
			std::snprintf(expected, sizeof(expected), "Expected %s, but found: word (18 : %i)", description, kind);
		} else {
			std::snprintf(expected, sizeof(expected), "Invalid token: word");
		}
		EXPECT_EQ(owner.errors[0], expected) << kind;
	}
	EXPECT_TRUE(lexer->Matches("word")) << "a failed check reads nothing";
}

// A case for one typed reader. Value and error message share the expected field, so a reader that
// reports when it should return, or the reverse, fails the same comparison.
struct readerCase_s {
	const char* name;
	std::string text;
	int32_t flags;
	// A plain function pointer to one of the Read functions below, each of which calls a single
	// reader and turns its result into text.
	std::string (*read)(zoxLexer&);
	std::string expected;  // the reader's result as text, or the error message
};

// The %g format drops trailing zeros and keeps six significant digits, so 100000 and 0.25 print
// just as the cases write them.
std::string FloatText(float v) {
	char text[64];
	std::snprintf(text, sizeof(text), "%g", v);
	return text;
}
std::string FloatText(const zoxVec2& v) { return FloatText(v.x) + " " + FloatText(v.y); }
std::string FloatText(const zoxVec3& v) { return FloatText(v.x) + " " + FloatText(v.y) + " " + FloatText(v.z); }
std::string FloatText(const zoxVec4& v) { return FloatText(v.x) + " " + FloatText(v.y) + " " + FloatText(v.z) + " " + FloatText(v.w); }

std::string ReadNumber(zoxLexer& l) { return std::to_string(l.GetNumber()); }
std::string ReadUint(zoxLexer& l) { return std::to_string(l.GetUint()); }
std::string ReadFloat(zoxLexer& l) { return FloatText(l.GetFloat()); }
std::string ReadIdentifier(zoxLexer& l) { return l.GetIdentifier().token; }
std::string ReadString(zoxLexer& l) {
	const std::string text = l.GetString();
	// Checks the stored copy on each successful string read, so the cases that use this function
	// needn't mention it.
	EXPECT_EQ(text, l.stringToken) << "GetString keeps a copy of the text";
	return text;
}
std::string ReadVector2(zoxLexer& l) { return FloatText(l.GetVector2()); }
std::string ReadVector3(zoxLexer& l) { return FloatText(l.GetVector3()); }
std::string ReadVector4(zoxLexer& l) { return FloatText(l.GetVector4()); }
std::string ReadVectorString2(zoxLexer& l) { return FloatText(l.GetVectorString2()); }
std::string ReadVectorString3(zoxLexer& l) { return FloatText(l.GetVectorString3()); }
std::string ReadVectorString4(zoxLexer& l) { return FloatText(l.GetVectorString4()); }
// A mismatch surfaces through the owner's exception; the token is returned only when the kind was
// right.
std::string ReadExpectedBrace(zoxLexer& l) {
	l.ExpectNextToken(TK_LBRACE);
	return l.token;
}
std::string ReadExpectedString(zoxLexer& l) {
	l.ExpectNextToken(TK_STRING);
	return l.token;
}

void PrintTo(const readerCase_s& c, std::ostream* out) { *out << c.name; }

class zoxLexerReaders : public ::testing::TestWithParam<readerCase_s> {};

// Ends with one string either way: the reader's result, or the message from the exception the
// owner threw.
TEST_P(zoxLexerReaders, ReadsOrReportsAsExpected) {
	const readerCase_s& c = GetParam();
	TestOwner owner;
	auto lexer = MakeLexer(c.text, owner, c.flags);
	std::string result;
	try {
		result = c.read(*lexer);
	} catch (const lexError_s& error) {
		result = error.message;
	}
	EXPECT_EQ(result, c.expected);
}

// The token "1-2" is read whole but converts to 1, because conversion stops at the second minus.
// Range errors must be reported and not wrapped: -4294967297 cut to 32 bits would come out as -1,
// a believable value. 4000000000 is too large for a signed number but fits the unsigned reader. At
// the end of the text the token is empty, so the message starts with a space.
INSTANTIATE_TEST_SUITE_P(Numbers, zoxLexerReaders, ::testing::Values(
	readerCase_s{"Int", "42", 0, ReadNumber, "42"},
	readerCase_s{"IntNegative", "-7", 0, ReadNumber, "-7"},
	readerCase_s{"IntStopsAtTheMinus", "1-2", 0, ReadNumber, "1"},
	readerCase_s{"IntOfAFraction", "3.9", 0, ReadNumber, "3"},
	readerCase_s{"IntWithAnExponent", "2.5e3", 0, ReadNumber, "2500"},
	readerCase_s{"IntWithAnExponentBeyond32Bits", "1e10", 0, ReadNumber, "1e10 is out of range"},
	readerCase_s{"IntOfAWord", "abc", 0, ReadNumber, "abc is not a number"},
	readerCase_s{"IntAtTheEnd", "", 0, ReadNumber, " is not a number"},
	readerCase_s{"IntSkipsWhitespaceTokens", "  \t 5", LEXF_WHITESPACE, ReadNumber, "5"},
	readerCase_s{"IntBeyond32Bits", "99999999999", 0, ReadNumber, "99999999999 is out of range"},
	readerCase_s{"IntJustBeyondTheTop", "2147483648", 0, ReadNumber, "2147483648 is out of range"},
	readerCase_s{"IntLowest", "-2147483648", 0, ReadNumber, "-2147483648"},
	readerCase_s{"IntBelowTheLowest", "-4294967297", 0, ReadNumber, "-4294967297 is out of range"},
	readerCase_s{"Uint", "4000000000", 0, ReadUint, "4000000000"},
	readerCase_s{"UintBeyond32Bits", "4294967296", 0, ReadUint, "4294967296 is out of range"},
	readerCase_s{"UintOfAString", "\"1\"", 0, ReadUint, "1 is not a number"},
	readerCase_s{"Float", "1.25", 0, ReadFloat, "1.25"},
	readerCase_s{"FloatLeadingDot", ".5", 0, ReadFloat, "0.5"},
	readerCase_s{"FloatWithAnExponent", "1e5", 0, ReadFloat, "100000"},
	readerCase_s{"FloatWithASignedExponent", "-2.5e-1", 0, ReadFloat, "-0.25"},
	readerCase_s{"FloatOfASymbol", "{", 0, ReadFloat, "{ is not a float"}),
	[](const auto& info) { return std::string(info.param.name); });

// String readers work under LEXF_QUOTESYMBOL too, where a plain Find would stop at the opening
// quote. A number isn't accepted as an identifier, nor a bare word as a string.
INSTANTIATE_TEST_SUITE_P(Words, zoxLexerReaders, ::testing::Values(
	readerCase_s{"Identifier", "name", 0, ReadIdentifier, "name"},
	readerCase_s{"IdentifierOfANumber", "12", 0, ReadIdentifier, "12 is not a identifier"},
	readerCase_s{"String", "\"a b\"", 0, ReadString, "a b"},
	readerCase_s{"StringUnderQuoteSymbol", " \"a b\"", LEXF_QUOTESYMBOL | LEXF_WHITESPACE, ReadString, "a b"},
	readerCase_s{"StringOfAWord", "abc", 0, ReadString, "Expected a string, but found: abc (18 : 2)"},
	readerCase_s{"ExpectBrace", "{", 0, ReadExpectedBrace, "{"},
	readerCase_s{"ExpectBraceFindsParen", "(", 0, ReadExpectedBrace, "Expected {, but found: ( (13 : 11)"},
	readerCase_s{"ExpectStringUnderQuoteSymbol", "\"q\"", LEXF_QUOTESYMBOL, ReadExpectedString, "q"}),
	[](const auto& info) { return std::string(info.param.name); });

// Braced vectors are strict about their count: with too few components the closing brace is
// refused as a float, with too many the extra 4 is found where the brace should be. Vectors in a
// string are lenient, and missing components become 0, so "1 2" reads as 1 2 0.
INSTANTIATE_TEST_SUITE_P(Vectors, zoxLexerReaders, ::testing::Values(
	readerCase_s{"Vector3", "{ 1 2 3 }", 0, ReadVector3, "1 2 3"},
	readerCase_s{"Vector3Tight", "{-1 .5 2.25}", 0, ReadVector3, "-1 0.5 2.25"},
	readerCase_s{"Vector3InParens", "( 1 2 3 )", 0, ReadVector3, "Expected {, but found: ( (13 : 11)"},
	readerCase_s{"Vector3BadComponent", "{ 1 x 3 }", 0, ReadVector3, "x is not a float"},
	readerCase_s{"Vector3TooShort", "{ 1 2 }", 0, ReadVector3, "} is not a float"},
	readerCase_s{"Vector3TooLong", "{ 1 2 3 4 }", 0, ReadVector3, "Expected }, but found: 4 (1 : 12)"},
	readerCase_s{"Vector2", "{ 4 5 }", 0, ReadVector2, "4 5"},
	readerCase_s{"Vector4", "{ 1 2 3 4 }", 0, ReadVector4, "1 2 3 4"},
	readerCase_s{"Vector4Spaced", "\t{ 1 2 3 4 }", LEXF_WHITESPACE, ReadVector4, "1 2 3 4"},
	readerCase_s{"VectorString3", "\"1 2 3\"", 0, ReadVectorString3, "1 2 3"},
	readerCase_s{"VectorString3MissingComponent", "\"1 2\"", 0, ReadVectorString3, "1 2 0"},
	readerCase_s{"VectorString2", "\"-1.5 8\"", 0, ReadVectorString2, "-1.5 8"},
	readerCase_s{"VectorString4", "\"1 2 3 4\"", 0, ReadVectorString4, "1 2 3 4"},
	readerCase_s{"VectorString4Empty", "\"\"", 0, ReadVectorString4, "0 0 0 0"},
	readerCase_s{"VectorStringOfABrace", "{ 1 2 3 }", 0, ReadVectorString3, "Expected a string, but found: { (11 : 2)"}),
	[](const auto& info) { return std::string(info.param.name); });

// The string readers suspend LEXF_QUOTESYMBOL while they read. They must restore it however they
// leave, or the caller's next tokens would be cut differently.
TEST(zoxLexerChecks, StringReadersGiveTheQuoteSymbolFlagBack) {
	TestOwner owner;
	// The lone quote at the end is the probe: with the flag restored it's a token, while without
	// the flag it would be an unterminated string.
	auto lexer = MakeLexer("\"a\" \"1 2\" \"", owner, LEXF_QUOTESYMBOL);
	EXPECT_STREQ(lexer->GetString(), "a");
	EXPECT_EQ(lexer->flags, LEXF_QUOTESYMBOL);
	EXPECT_EQ(FloatText(lexer->GetVectorString2()), "1 2");
	EXPECT_EQ(lexer->flags, LEXF_QUOTESYMBOL);
	ASSERT_TRUE(lexer->Find());
	EXPECT_EQ(lexer->tokenType, TK_QUOTE) << "the flag is in force again";

	// Also when the owner's error unwinds through the read.
	auto failing = MakeLexer("x", owner, LEXF_QUOTESYMBOL);
	// The owner's exception passes through GetString here, so the flag can't depend on code at the
	// normal end of the function.
	EXPECT_THROW(failing->GetString(), lexError_s);
	EXPECT_EQ(failing->flags, LEXF_QUOTESYMBOL);
}

// After an error that returns, a reader has to give a defined result. "{ 1 2 x }" yields 0 0 0, so
// the components already read are dropped, and the complete vector after "( 1 2 3 )" isn't picked
// up instead.
TEST(zoxLexerChecks, AReturningOwnerGetsZeroesAndTheEnd) {
	const struct {
		std::string text;
		std::string (*read)(zoxLexer&);
		std::string expected;
	} cases[] = {
		{"x 1", ReadNumber, "0"},
		{"x 1", ReadFloat, "0"},
		{"( 1 2 3 ) { 1 2 3 }", ReadVector3, "0 0 0"},
		{"{ 1 2 x }", ReadVector3, "0 0 0"},
		{"x \"1 2 3\"", ReadVectorString3, "0 0 0"},
	};
	for (const auto& c : cases) {
		TestOwner owner(false);
		auto lexer = MakeLexer(c.text, owner);
		EXPECT_EQ(c.read(*lexer), c.expected) << c.text;
		// A vector reader makes several reads, and those after the first failure must stay silent.
		EXPECT_EQ(owner.errors.size(), 1u) << c.text;
		EXPECT_FALSE(lexer->Find()) << c.text << ": nothing after an error is read";
	}
}

// ---------------------------------------------------------------------------
// Stepping back and line helpers

TEST(zoxLexerLineHelpers, UnFindStepsBackOverTheToken) {
	// Token kinds whose span in the text differs from the token length matter most: "a string" has
	// 8 characters but takes up 10 bytes with its quotes, and stepping back must cover those as
	// well.
	const struct {
		std::string text;
		int32_t flags;
		std::string token;
	} cases[] = {
		{"  word next", 0, "word"},
		{"  \"a string\" next", 0, "a string"},
		{"  <= next", 0, "<="},
		{"  \"q\" next", LEXF_QUOTESYMBOL, "\""},
		{" \t next", LEXF_WHITESPACE, " \t "},
	};
	for (const auto& c : cases) {
		TestOwner owner;
		auto lexer = MakeLexer(c.text, owner, c.flags);
		ASSERT_TRUE(lexer->Find());
		ASSERT_EQ(std::string(lexer->token), c.token);
		const uint64_t after = lexer->position;
		const int32_t columnAfter = lexer->column;
		lexer->UnFind();
		// Asks only that the position moved back, since where exactly it lands isn't fixed here.
		// Reading the same token again and ending at the same place is the real requirement.
		EXPECT_LT(lexer->position, after);
		ASSERT_TRUE(lexer->Find());
		EXPECT_EQ(std::string(lexer->token), c.token) << "the same token is read again";
		EXPECT_EQ(lexer->position, after);
		EXPECT_EQ(lexer->column, columnAfter);
	}
}

struct remainingCase_s {
	const char* name;
	std::string text;
	int32_t flags;
	int readsFirst;    // tokens read before the call
	bool unFind;       // then step back over the last one
	std::string expected;
	std::string next;  // the token read after the call
};

void PrintTo(const remainingCase_s& c, std::ostream* out) { *out << c.name; }

// Drives GetRemainingLine after a given number of reads, optionally with the last token stepped
// back over.
class zoxLexerRemainingLine : public ::testing::TestWithParam<remainingCase_s> {};

TEST_P(zoxLexerRemainingLine, CollectsTheRestOfTheLine) {
	const remainingCase_s& c = GetParam();
	TestOwner owner;
	auto lexer = MakeLexer(c.text, owner, c.flags);
	for (int i = 0; i < c.readsFirst; ++i) {
		ASSERT_TRUE(lexer->Find());
	}
	if (c.unFind) {
		lexer->UnFind();
	}
	EXPECT_EQ(std::string(lexer->GetRemainingLine().c_str()), c.expected);
	// The result isn't checked because some texts end here; the token is then empty, which is what
	// EndOfText expects.
	lexer->Find();
	EXPECT_EQ(std::string(lexer->token), c.next);
}

// Without whitespace tokens the words are joined, so "a b c" gives "abc". After UnFind the
// stepped-back word is left out of the result, while in "{{ a" the second brace has the same text
// as the token before it and must still be kept. A plain line feed is consumed with the line, but
// under LEXF_NEWLINES it's still there as the next token.
INSTANTIATE_TEST_SUITE_P(Lines, zoxLexerRemainingLine, ::testing::Values(
	remainingCase_s{"WordsRunTogether", "set a b c\nnext", 0, 1, false, "abc", "next"},
	remainingCase_s{"WhitespaceKept", "set a  b\nnext", LEXF_WHITESPACE, 1, false, " a  b", "next"},
	remainingCase_s{"StringsLoseQuotes", "say \"hi there\" x\nnext", 0, 1, false, "hi therex", "next"},
	remainingCase_s{"SteppedBackHeadLeftOut", "set a b\nnext", 0, 1, true, "ab", "next"},
	remainingCase_s{"RepeatedSymbolKept", "{{ a\nnext", 0, 1, false, "{a", "next"},
	remainingCase_s{"FromTheStart", "a b\nc", 0, 0, false, "ab", "c"},
	remainingCase_s{"EndOfText", "set a b", 0, 1, false, "ab", ""},
	remainingCase_s{"CommentSkipped", "set a // b\nnext", 0, 1, false, "a", "next"},
	remainingCase_s{"NewlineTokenEndsTheLine", "set a b\nnext", LEXF_WHITESPACE | LEXF_NEWLINES, 1, false, " a b", "\n"},
	remainingCase_s{"EmptyRest", "set\nnext", 0, 1, false, "", "next"}),
	[](const auto& info) { return std::string(info.param.name); });

TEST(zoxLexerLineHelpers, SkipLineMovesPastTheNextLineFeed) {
	const struct {
		std::string text;
		int readsFirst;
		std::string next;
		int nextLine;
	} cases[] = {
		{"a b c\nd", 1, "d", 2},
		{"a \"x\ny\" c\nd", 0, "y", 2},
		{"a b", 1, "", 2},
		{"a\n\nb", 1, "b", 3},
	};
	for (const auto& c : cases) {
		TestOwner owner(false);
		auto lexer = MakeLexer(c.text, owner);
		for (int i = 0; i < c.readsFirst; ++i) {
			ASSERT_TRUE(lexer->Find());
		}
		lexer->SkipLine();
		// Checked before the next Find, which moves the column again.
		EXPECT_EQ(lexer->column, 1);
		lexer->Find();
		EXPECT_EQ(std::string(lexer->token), c.next) << c.text;
		EXPECT_EQ(lexer->line, c.nextLine) << c.text;
	}
}

TEST(zoxLexerLineHelpers, EscapedStringTokenResolvesEscapes) {
	// Resolving is a single pass from left to right, so an escaped backslash followed by n stays a
	// backslash and an n and doesn't become a line feed. An unknown escape such as \q loses its
	// backslash, and so does a lone one at the end of the string.
	const struct {
		const char* raw;       // between the quotes
		const char* resolved;
	} cases[] = {
		{"plain", "plain"},
		{"a\\\\b", "a\\b"},
		{"l1\\nl2", "l1\nl2"},
		{"\\r\\t", "\r\t"},
		{"\\q\\'x", "q'x"},
		{"end\\", "end"},
		{"\\\\n", "\\n"},
	};
	for (const auto& c : cases) {
		TestOwner owner;
		auto lexer = MakeLexer(std::string("\"") + c.raw + "\" after", owner);
		lexer->GetString();
		// Reads the word behind the string on purpose, so the current token is no longer the
		// string when its escapes are resolved.
		ASSERT_TRUE(lexer->Find());
		EXPECT_EQ(std::string(lexer->EscapedStringToken().c_str()), c.resolved) << c.raw
			<< ": resolved from the last string, whatever was read since";
	}
}

// ---------------------------------------------------------------------------
// Dictionary text blocks read back by the real lexer

// Reads one named block the way the definition reader does: a name (string
// or identifier), "{", key and value tokens in pairs, "}".
bool ReadBlock(const std::string& text, std::string& name, std::vector<std::pair<std::string, std::string>>& pairs) {
	TestOwner owner;
	auto lexer = MakeLexer(text, owner);
	try {
		if (!lexer->Find() || (lexer->tokenType != TK_STRING && lexer->tokenType != TK_IDENTIFIER)) {
			return false;
		}
		// Copied before the next read replaces the token; the same holds for the key below.
		name = lexer->token;
		lexer->ExpectNextToken(TK_LBRACE);
		for (;;) {
			// Leaves the loop both at the closing brace and at the end of the text; the check
			// after the loop tells the two apart.
			if (!lexer->Find() || lexer->tokenType == TK_RBRACE) {
				break;
			}
			std::string key = lexer->token;
			// A key without a value makes the block unreadable. The test is on the kind, so a
			// quoted value that contains braces isn't taken for the end.
			if (!lexer->Find() || lexer->tokenType == TK_RBRACE) {
				return false;
			}
			pairs.emplace_back(key, lexer->token);
		}
		if (lexer->tokenType != TK_RBRACE) {
			return false;
		}
		return !lexer->Find();
	} catch (const lexError_s& error) {
		// Records the lexer's message here, since the caller sees just false and couldn't say what
		// went wrong.
		ADD_FAILURE() << error.message;
		return false;
	}
}

TEST(zoxLexerDictBlocks, WrittenBlocksReadBackTheSame) {
	// What the lexer cannot carry: a double quote has no escape (a single
	// quote stands in), byte 127 ends its text, strings stop at 511 bytes;
	// keys that would not come back as one token are written as strings.
	const std::string longValue(700, 'w');
	// Pairs what is stored with what is expected back, as the two differ where the text form can't
	// hold the original: say "hi" returns with single quotes, a value loses its byte 127, and 700
	// letters return as 511.
	const struct {
		const char* key;
		std::string value;
		const char* keyBack;
		std::string valueBack;
	} cases[] = {
		{"plain", "simple words", "plain", "simple words"},
		{"lines", "one\ntwo\r\nthree\ttab", "lines", "one\ntwo\r\nthree\ttab"},
		{"slashes", "C:\\dir\\file // not a comment", "slashes", "C:\\dir\\file // not a comment"},
		{"braces", "} { }", "braces", "} { }"},
		{"high", "caf\xc3\xa9", "high", "caf\xc3\xa9"},
		{"dotted.key-1", "x", "dotted.key-1", "x"},
		{"42", "number key", "42", "number key"},
		{"quoted", "say \"hi\"", "quoted", "say 'hi'"},
		{"del", "a\x7f" "b", "del", "ab"},
		{"long", longValue, "long", std::string(511, 'w')},
		{"two words", "v", "two words", "v"},
		{"", "empty key", "", "empty key"},
		{"1abc", "v", "1abc", "v"},
		{"a:b", "v", "a:b", "v"},
	};
	for (const auto& c : cases) {
		const zoxDict dict(c.key, c.value.c_str());
		zoxStr text;
		dict.ToString(text, "profile", nullptr, true);
		std::string name;
		std::vector<std::pair<std::string, std::string>> pairs;
		// Asserted because name and pairs are meaningless when the block couldn't be read. The
		// written text is shown to help find the cause.
		ASSERT_TRUE(ReadBlock(text.c_str(), name, pairs)) << "unreadable block for key '" << c.key << "':\n"
			<< text.c_str();
		EXPECT_EQ(name, "profile");
		ASSERT_EQ(pairs.size(), 1u) << text.c_str();
		EXPECT_EQ(pairs[0].first, c.keyBack);
		EXPECT_EQ(pairs[0].second, c.valueBack) << "key '" << c.key << "'";
	}
}

TEST(zoxLexerDictBlocks, ManyEntriesAndAnExtraWordReadBack) {
	zoxDict dict;
	for (int i = 0; i < 30; ++i) {
		char key[16];
		// Five padded digits make keys such as "key00007", 8 characters that fit the buffer with
		// their zero byte.
		std::snprintf(key, sizeof(key), "key%05d", i);
		// Each value holds double quotes and a line feed, so replacing quotes and keeping line
		// feeds is checked across many entries.
		dict.Add(key, ("value \"" + std::to_string(i) + "\"\nline").c_str());
	}
	zoxStr text;
	dict.ToString(text, "my block", "", true);
	std::string name;
	std::vector<std::pair<std::string, std::string>> pairs;
	ASSERT_TRUE(ReadBlock(text.c_str(), name, pairs)) << text.c_str();
	EXPECT_EQ(name, "my block");
	// Entries come back in the dictionary's own walk order.
	std::vector<std::string> order;
	// Expected order is taken from iterating the dictionary and not from the order of adding,
	// which the writer doesn't promise to keep.
	for (const zoxHashKey& entry : dict) {
		order.emplace_back(entry.m_key.c_str());
	}
	ASSERT_EQ(pairs.size(), order.size());
	for (size_t i = 0; i < pairs.size(); ++i) {
		EXPECT_EQ(pairs[i].first, order[i]);
		// Cutting off "key" and parsing "00007" gives 7, from which the expected value is rebuilt.
		// This ties the value to its own key and would show pairs that were mixed up.
		const int number = std::stoi(pairs[i].first.substr(3));
		EXPECT_EQ(pairs[i].second, "value '" + std::to_string(number) + "'\nline");
	}

	// A numbered block: the kind name, then its number, then the block.
	zoxStr numbered;
	zoxDict("k", "v").ToString(numbered, "Enemy", "3", true);
	TestOwner owner;
	auto lexer = MakeLexer(numbered.c_str(), owner);
	// Reads with the typed readers this time, so it also fixes how the parts are written: the kind
	// name and the key as bare identifiers, the number unquoted, and the value as a string.
	lexer->GetIdentifier();
	EXPECT_TRUE(lexer->Matches("Enemy"));
	EXPECT_EQ(lexer->GetNumber(), 3);
	lexer->ExpectNextToken(TK_LBRACE);
	EXPECT_STREQ(lexer->GetIdentifier().token, "k");
	EXPECT_STREQ(lexer->GetString(), "v");
	lexer->ExpectNextToken(TK_RBRACE);
}

}
