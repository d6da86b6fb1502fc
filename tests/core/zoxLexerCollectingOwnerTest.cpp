#include "core/zoxLexerCollectingOwner.h"

#include "framework/zoxStr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct collected_s {
	zoxStr message;
	int32_t line = -1;
	int32_t column = -1;
};

// The first fault of a text is the one reported: later errors (the lexer's
// own, then its reader's complaints about what follows) must not overwrite it.
TEST(LexerCollectingOwner, KeepsTheFirstErrorAndWhereTheWatchedLexerStood) {
	const std::string text = "first\nsecond \"open";
	collected_s error;
	zoxLexerCollectingOwner owner(error.message, error.line, error.column);
	zoxLexer lexer("test.txt", zoxLexerCollectingOwner::CopyText(text.data(), text.size()), text.size() + 1);
	lexer.parser = &owner;
	owner.Watch(&lexer);

	EXPECT_FALSE(owner.Failed());
	while (lexer.Find()) {
	}
	ASSERT_TRUE(owner.Failed()) << "an open string must be reported";
	EXPECT_NE(std::strstr(error.message.c_str(), "string is not terminated"), nullptr) << error.message.c_str();
	EXPECT_EQ(error.line, 2);
	EXPECT_GT(error.column, 1);

	const collected_s first = error;
	owner.Error("later %d", 2);
	EXPECT_STREQ(error.message.c_str(), first.message.c_str());
	EXPECT_EQ(error.line, first.line);
	EXPECT_EQ(error.column, first.column);
	EXPECT_FALSE(lexer.Find()) << "a lexer whose owner returned from Error reads the end";
}

TEST(LexerCollectingOwner, AnUnwatchedOwnerRecordsNoPosition) {
	collected_s error;
	zoxLexerCollectingOwner owner(error.message, error.line, error.column);
	owner.Error("bad %s at %d", "value", 7);
	EXPECT_TRUE(owner.Failed());
	EXPECT_STREQ(error.message.c_str(), "bad value at 7");
	EXPECT_EQ(error.line, 0);
	EXPECT_EQ(error.column, 0);
}

// Readers hand over whatever text they were given, a missing one included.
TEST(CollectingLexer, ReadsItsCopyAndReportsToItsOwnOwner) {
	// The text, the size handed over, tokens read, the error's line (0: none).
	struct textCase_s {
		const char* text;
		size_t size;
		int tokens;
		int32_t errorLine;
	};
	const textCase_s cases[] = {
		{"alpha beta", 10, 2, 0},
		{"alpha beta", 5, 1, 0},
		{"alpha\n\"beta", 11, 1, 2},
		{nullptr, 64, 0, 0},
	};
	for (const textCase_s& c : cases) {
		const std::string name = std::string(c.text ? c.text : "(no text)") + " of " + std::to_string(c.size);
		collected_s error;
		zoxCollectingLexer reading("case.txt", c.text, c.size, error.message, error.line, error.column);
		int tokens = 0;
		while (reading.lexer.Find()) {
			++tokens;
		}
		EXPECT_EQ(tokens, c.tokens) << name;
		EXPECT_EQ(reading.owner.Failed(), c.errorLine != 0) << name << ": " << error.message.c_str();
		if (c.errorLine != 0) {
			EXPECT_EQ(error.line, c.errorLine) << name << ": the owner watches its lexer";
		}
	}
}

TEST(LexerCollectingOwner, CopyTextEndsTheCopyWithAZeroByte) {
	const char bytes[] = {'a', 'b', 'c', 'd'};
	struct copyCase_s {
		const char* text;
		size_t size;
		const char* expected;
	};
	const copyCase_s cases[] = {
		{bytes, 3, "abc"},
		{bytes, 0, ""},
		{nullptr, 0, ""},
	};
	for (const copyCase_s& c : cases) {
		// The lexer takes the copy over and frees it with its tagged heap.
		zoxLexer lexer("copy.txt", zoxLexerCollectingOwner::CopyText(c.text, c.size), c.size + 1);
		EXPECT_EQ(std::memcmp(lexer.buffer, c.expected, c.size + 1), 0) << "size " << c.size;
	}
}

}
