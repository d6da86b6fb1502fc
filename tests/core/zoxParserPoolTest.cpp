/*
 * Checks the shared pool that lends out parsers: a block moves between an in-use count and a free
 * count, a returned parser is closed and cleared before it is lent again, and several threads may
 * take and return at once. The pool is one global for the whole process and may hold blocks from
 * earlier tests, so the tests compare changes against counts they read first.
 */
#include "core/zoxParserPool.h"

#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "zoxParserTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies the text with its zero byte into the hb_static heap. The parser that opens the buffer
// takes it over and frees it on closing, so callers do not. The length given to OpenBuffer leaves
// the zero out: "one two" is passed as 7 and occupies 8 bytes.
uint8_t* TaggedTextParserPool(const char* text) {
	const size_t size = std::strlen(text) + 1;
	uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(size, hb_static));
	std::memcpy(buffer, text, size);
	return buffer;
}

TEST(zoxParserPool, TheOnePoolIsReachedThroughItsGlobalPointer) {
	ASSERT_NE(zox::cParser, nullptr);
}

TEST(zoxParserPool, GivingBackMovesAParserFromInUseToFreeAndTakingReusesIt) {
	const int32_t used = zox::cParser->GetNumAllocatedParsers();
	zoxParser* first = zoxParserPool::NewParser();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used + 1);
	// Read while the parser is out, so the check below holds whether it came from a waiting block
	// or from a new one.
	const int32_t freeBefore = zox::cParser->GetNumFreeParsers();
	zoxParserPool::FreeParser(first);
	EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used);
	EXPECT_EQ(zox::cParser->GetNumFreeParsers(), freeBefore + 1);

	zoxParser* again = zoxParserPool::NewParser();
	EXPECT_EQ(zox::cParser->GetNumFreeParsers(), freeBefore) << "a waiting block is reused";
	zoxParserPool::FreeParser(again);
	// Giving back null changes neither the count nor anything else checked here.
	zoxParserPool::FreeParser(nullptr);
	EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used);
}

TEST(zoxParserPool, AReusedParserStartsEmptyAndFreeingClosesWhatItHeld) {
	const uint64_t before = zoxTaggedMemory::Usage(hb_static);
	zoxParser* parser = zoxParserPool::NewParser();
	parser->OpenBuffer("a.txt", TaggedTextParserPool("a"), 1);
	parser->OpenBuffer("b.txt", TaggedTextParserPool("b"), 1);
	// Both lexers are still open here, so giving the parser back has to close them and free both
	// texts.
	zoxParserPool::FreeParser(parser);
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_static), before) << "the lexers' texts went back to their heap";

	zoxParser* reused = zoxParserPool::NewParser();
	EXPECT_EQ(reused->numLexers, 0);
	EXPECT_EQ(reused->numFileNames, 0);
	EXPECT_EQ(reused->current, nullptr);
	EXPECT_EQ(reused->GetNestedFileName(), nullptr);
	// The whole table is compared, because a change left by an earlier holder would make the next
	// one split its text differently.
	EXPECT_EQ(0, std::memcmp(reused->charClass, zoxLexer::standardCharClass, sizeof(reused->charClass)));
	zoxParserPool::FreeParser(reused);
}

TEST(zoxParserPool, MoreParsersThanTheQueueStartsWithAreTakenAndAllComeBack) {
	const int32_t count = zoxParserPool::INITIAL_CAPACITY + 64;
	const int32_t used = zox::cParser->GetNumAllocatedParsers();
	std::vector<zoxParser*> parsers;
	for (int32_t i = 0; i < count; ++i) {
		parsers.push_back(zoxParserPool::NewParser());
	}
	// A set drops duplicates, so a block lent twice would make it smaller than count.
	EXPECT_EQ(std::set<zoxParser*>(parsers.begin(), parsers.end()).size(), static_cast<size_t>(count))
		<< "no block is handed out twice";
	EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used + count);
	for (zoxParser* parser : parsers) {
		zoxParserPool::FreeParser(parser);
	}
	EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used);
	const int32_t waiting = zox::cParser->GetNumFreeParsers();
	// At least count and not exactly, since earlier tests may have left more blocks waiting.
	EXPECT_GE(waiting, count);

	// Taking them all again allocates nothing new.
	parsers.clear();
	for (int32_t i = 0; i < count; ++i) {
		parsers.push_back(zoxParserPool::NewParser());
	}
	// The free count drops by the full count only if each parser came from a waiting block.
	EXPECT_EQ(zox::cParser->GetNumFreeParsers(), waiting - count);
	for (zoxParser* parser : parsers) {
		zoxParserPool::FreeParser(parser);
	}
}

TEST(zoxParserPool, TheScopeGuardGivesItsParserBack) {
	const int32_t used = zox::cParser->GetNumAllocatedParsers();
	{
		zoxParserAutoRelease guard;
		ASSERT_NE(guard.m_pParser, nullptr);
		EXPECT_EQ(guard.operator->(), guard.m_pParser);
		EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used + 1);
		// Left open, so the guard gives back a parser that still holds a text.
		guard->OpenBuffer("held.txt", TaggedTextParserPool("held"), 4);
	}
	EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used);
}

TEST(zoxParserPool, ThreadsTakeAndGiveBackParsersAtOnce) {
	const int32_t used = zox::cParser->GetNumAllocatedParsers();
	constexpr int threadCount = 8;
	constexpr int rounds = 200;
	std::atomic<int> tokens{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; ++t) {
		threads.emplace_back([&tokens] {
			for (int i = 0; i < rounds; ++i) {
				zoxParserAutoRelease parser;
				zoxLexer* lexer = parser->OpenBuffer("t.txt", TaggedTextParserPool("one two"), 7);
				// Each thread checks nothing itself: the tokens are added up in an atomic and
				// compared after the join.
				while (lexer->Find()) {
					tokens.fetch_add(1);
				}
				parser->Close();
			}
		});
	}
	for (std::thread& thread : threads) {
		thread.join();
	}
	// 8 threads, 200 rounds and 2 words give 3200 tokens.
	EXPECT_EQ(tokens.load(), threadCount * rounds * 2);
	EXPECT_EQ(zox::cParser->GetNumAllocatedParsers(), used);
}

class zoxParserPoolOpen : public ParserFileSystemTest {};

TEST_F(zoxParserPoolOpen, PreprocessedOpensFromSeveralThreadsEachGetTheirOwnText) {
	// The shared include defines all four values while each file uses only its own, so text mixed
	// up between threads would show as the wrong word.
	fileList_t files;
	for (int i = 0; i < 4; ++i) {
		files.emplace_back("defs/f" + std::to_string(i) + ".txt",
			"#include \"common.txt\"\nVALUE_" + std::to_string(i) + "\n");
	}
	files.emplace_back("defs/common.txt", "#define VALUE_0 zero\n#define VALUE_1 one\n#define VALUE_2 two\n#define VALUE_3 three\n");
	Mount("Morvaneth.zpf", files);
	const char* expected[] = {"zero", "one", "two", "three"};
	std::atomic<int> wrong{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t) {
		// The index is captured by value, because the loop changes it while the threads run. The
		// other captures outlive the threads, which are joined below.
		threads.emplace_back([t, &expected, &wrong] {
			const std::string name = "defs/f" + std::to_string(t) + ".txt";
			for (int i = 0; i < 25; ++i) {
				zoxParserAutoRelease parser;
				zoxLexer* lexer = parser->Open(name.c_str(), nullptr);
				// Counts a failed open, a missing word, a wrong word and a word too many alike.
				if (!lexer || !lexer->Find() || std::strcmp(lexer->token, expected[t]) != 0 || lexer->Find()) {
					wrong.fetch_add(1);
				}
				if (lexer) {
					parser->Close();
				}
			}
		});
	}
	for (std::thread& thread : threads) {
		thread.join();
	}
	EXPECT_EQ(wrong.load(), 0);
}

}
