/*
 * Checks the reading of script files from the bottom up: the streams the preprocessor reads
 * through, the names and arguments given to it, whole files opened by a parser with their includes
 * and diagnostics, and last the parser's own stacks and errors. Most files are mounted as
 * archives, so an include is looked up in the virtual file system and not on the disk. The
 * preprocessor keeps state between runs, so many tests follow a failed run with a good one. Errors
 * come out as a zoxException or a fakeFatal_t, depending on the thread and the parser's mode.
 */
#include "core/zoxParser.h"

#include "framework/zoxException.h"
#include "core/zoxMCPPMemory.h"
#include "core/zoxMCPPOutput.h"
#include "core/zoxMCPPStream.h"
#include "core/zoxParserPool.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "zoxParserTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every token of the lexer's text as "kind:text", joined by spaces.
std::string Tokens(zoxLexer* lexer) {
	// Reads until Find fails, which leaves the lexer at the end of its text.
	std::string out;
	while (lexer->Find()) {
		if (!out.empty()) {
			out += ' ';
		}
		out += std::to_string(lexer->tokenType) + ":" + lexer->token;
	}
	return out;
}

// Words only (identifiers, numbers, strings), joined by spaces.
std::string Words(zoxLexer* lexer) {
	// Nothing is filtered out: punctuation comes through too, and later tests expect the braces of
	// "SP_Level 1 { a 1 }" in the result.
	std::string out;
	while (lexer->Find()) {
		if (!out.empty()) {
			out += ' ';
		}
		out += lexer->token;
	}
	return out;
}

// A tagged copy of text with its zero byte, as OpenBuffer wants it.
uint8_t* TaggedTextParser(const std::string& text) {
	// The parser takes the buffer over when it is passed to OpenBuffer, even when it refuses the
	// lexer, so nothing in the tests frees it.
	uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(text.size() + 1, hb_static));
	std::memcpy(buffer, text.c_str(), text.size() + 1);
	return buffer;
}

// ---------------------------------------------------------------------------
// Memory streams

struct memoryReadCase_s {
	const char* name;
	size_t remaining;
	size_t size;
	size_t count;
	// Counts whole items, while copied counts bytes, and the two need not agree: 3 items of 4
	// bytes from 10 remaining copy all 10 bytes but answer 2.
	size_t answer;
	size_t copied;
};

class zoxMCPPMemoryRead : public ::testing::TestWithParam<memoryReadCase_s> {};

TEST_P(zoxMCPPMemoryRead, CopiesWhatIsLeftAndAnswersWholeItems) {
	const memoryReadCase_s& c = GetParam();
	std::vector<char> data(c.remaining);
	for (size_t i = 0; i < data.size(); ++i) {
		// The letters run on from a to z, so bytes copied from the wrong position would not match.
		data[i] = static_cast<char>('a' + i % 26);
	}
	// With nothing remaining the vector's data pointer may be null, and a stream must be made all
	// the same.
	mcpp_stream* stream = mcpp_openmemory(data.data(), data.size());
	ASSERT_NE(stream, nullptr);
	// Larger than any row's copy. The filler shows afterwards where writing stopped.
	std::vector<char> out(64, '#');
	EXPECT_EQ(memory_read(stream, out.data(), c.size, c.count), c.answer) << c.name;
	EXPECT_EQ(static_cast<size_t>(stream->here - stream->base), c.copied) << c.name;
	EXPECT_EQ(std::string(out.data(), c.copied), std::string(data.data(), c.copied)) << c.name;
	EXPECT_EQ(out[c.copied], '#') << c.name << ": nothing past the copied bytes is written";
	// A null base is not handed to the close callback, which would otherwise get storage that the
	// vector frees itself.
	stream->base = nullptr;  // the data is the test's own
	memory_close(stream);
}

// In productOverflows, size times count does not fit a size_t. The row expects nothing to be
// copied instead of an amount worked out from the wrapped product.
INSTANTIATE_TEST_SUITE_P(Cases, zoxMCPPMemoryRead, ::testing::Values(
	memoryReadCase_s{"size4count3over10", 10, 4, 3, 2, 10},
	memoryReadCase_s{"allFits", 10, 1, 5, 5, 5},
	memoryReadCase_s{"sizeZero", 10, 0, 3, 0, 0},
	memoryReadCase_s{"countZero", 10, 4, 0, 0, 0},
	memoryReadCase_s{"productOverflows", 10, SIZE_MAX / 2, 3, 0, 0},
	memoryReadCase_s{"nothingLeft", 0, 1, 4, 0, 0}));

struct memoryGetsCase_s {
	const char* name;
	std::string text;
	// Includes the terminating zero, as with fgets: a capacity of 3 yields pieces of two
	// characters, so "abcde\n" comes out as "ab", "cd" and "e\n".
	int capacity;
	std::vector<std::string> lines;
};

class zoxMCPPMemoryGets : public ::testing::TestWithParam<memoryGetsCase_s> {};

TEST_P(zoxMCPPMemoryGets, YieldsLinesWithoutCarriageReturns) {
	const memoryGetsCase_s& c = GetParam();
	// A copy, because the stream takes a pointer to writable memory and the parameter is constant.
	std::string data = c.text;
	mcpp_stream* stream = mcpp_openmemory(data.data(), data.size());
	ASSERT_NE(stream, nullptr);
	std::vector<std::string> lines;
	// Eight bytes more than the capacity passed on, so the byte just behind it can be checked for
	// an overrun.
	std::vector<char> buffer(static_cast<size_t>(c.capacity) + 8, '#');
	while (char* line = memory_gets(buffer.data(), c.capacity, stream)) {
		ASSERT_EQ(line, buffer.data());
		ASSERT_LT(std::strlen(line), static_cast<size_t>(c.capacity)) << c.name;
		EXPECT_EQ(buffer[static_cast<size_t>(c.capacity)], '#') << c.name << ": wrote past the capacity";
		lines.emplace_back(line);
		// Ends the loop if the stream never reports its end, for example by returning empty lines
		// again and again.
		ASSERT_LT(lines.size(), 100u) << c.name << ": gets never reached the end";
	}
	EXPECT_EQ(lines, c.lines) << c.name;
	stream->base = nullptr;
	memory_close(stream);
}

// A text of carriage returns alone gives no line at all, not an empty one, while a blank line
// between two CRLF pairs is kept as "\n".
INSTANTIATE_TEST_SUITE_P(Cases, zoxMCPPMemoryGets, ::testing::Values(
	memoryGetsCase_s{"crlfPairs", "one\r\ntwo\r\n\r\nlast", 64, {"one\n", "two\n", "\n", "last"}},
	memoryGetsCase_s{"capacitySplitsLongLines", "abcde\n", 3, {"ab", "cd", "e\n"}},
	memoryGetsCase_s{"onlyCarriageReturns", "\r\r\r", 16, {}},
	memoryGetsCase_s{"empty", "", 16, {}}));

struct seekCase_s {
	int64_t offset;
	// 0 counts from the start, 1 from the current position and 2 from the end. Anything else is
	// refused with -1.
	int whence;
	int64_t answer;
};

// On 10 bytes the first rows go to 4, then 4 + 3 = 7, then 10 - 2 = 8. From there -20 stops at 0
// and 20 stops at 10. The INT64_MAX row starts at 7, where a plain addition would overflow, and
// must still end at 10.
TEST(zoxMCPPMemoryStream, SeekClampsToTheBufferAndRefusesUnknownOrigins) {
	char data[10] = {};
	mcpp_stream* stream = mcpp_openmemory(data, sizeof(data));
	ASSERT_NE(stream, nullptr);
	// Applied in order: each row starts where the row before left off.
	const seekCase_s cases[] = {
		{4, 0, 4}, {3, 1, 7}, {-2, 2, 8}, {-20, 1, 0}, {20, 0, 10}, {-3, 2, 7},
		{INT64_MAX, 1, 10}, {INT64_MIN, 2, 0}, {1, 3, -1},
	};
	for (const seekCase_s& c : cases) {
		const int64_t before = stream->here - stream->base;
		EXPECT_EQ(memory_seek(stream, c.offset, c.whence), c.answer) << "offset " << c.offset << " whence " << c.whence;
		// A refused seek leaves the position where it was.
		const int64_t expected = c.answer < 0 ? before : c.answer;
		EXPECT_EQ(stream->here - stream->base, expected);
	}
	stream->base = nullptr;
	memory_close(stream);
}

// Writing takes whole items only, unlike reading. Two items of 4 fill 8 of the 10 bytes, another
// item of 4 does not fit and leaves the 2 bytes alone, and five single bytes are cut to 2. The
// buffer then holds "01234567" followed by "01".
TEST(zoxMCPPMemoryStream, WriteCutsTheCountToWhatFits) {
	char data[10] = {};
	mcpp_stream* stream = mcpp_openmemory(data, sizeof(data));
	ASSERT_NE(stream, nullptr);
	const char bytes[] = "0123456789ABCDEF";
	EXPECT_EQ(memory_write(stream, bytes, 4, 2), 2u);
	EXPECT_EQ(memory_write(stream, bytes, 4, 2), 0u) << "one item of 4 does not fit the 2 bytes left";
	EXPECT_EQ(memory_write(stream, bytes, 1, 5), 2u);
	EXPECT_EQ(std::string(data, 10), "0123456701");
	// A shortened write is told by its count and does not set the error state.
	EXPECT_EQ(memory_error(stream), 0);
	stream->base = nullptr;
	memory_close(stream);
}

// Stands in for the engine's close callback while a test runs.
std::vector<void*> g_closedBases;
// Only notes the pointer and frees nothing, so a test may close a stream over a local array.
void RecordClose(void* base) {
	g_closedBases.push_back(base);
}

TEST(zoxMCPPMemoryStream, CloseHandsTheBaseToTheCloseCallback) {
	const mcpp_closecallback_t engine = mcpp_getclosecallback();
	ASSERT_NE(engine, nullptr) << "the parser installs its callbacks before main";
	mcpp_setclosecallback(RecordClose);
	g_closedBases.clear();
	char data[4] = {};
	memory_close(mcpp_openmemory(data, sizeof(data)));
	memory_close(mcpp_openmemory(nullptr, 0));
	// Put back before the check, as later tests need the engine's own callback.
	mcpp_setclosecallback(engine);
	EXPECT_EQ(g_closedBases, std::vector<void*>{data}) << "a null base reaches no callback";
}

mcpp_stream* g_pCallbackAnswer = nullptr;
std::string g_callbackName;
// The callback is a plain function pointer with no room for context, so the test passes the answer
// in and reads the name back through globals.
mcpp_stream* AnswerOpen(const char* name, const char*) {
	g_callbackName = name;
	return g_pCallbackAnswer;
}

TEST(zoxMCPPFileStream, FopenAsksTheCallbackAndFallsBackToTheDiskWithoutOne) {
	char path[] = "/tmp/zoxMCPPStreamXXXXXX";
	const int fd = mkstemp(path);
	ASSERT_GE(fd, 0);
	// "disk\n" and "text\n" are 5 bytes each.
	ASSERT_EQ(write(fd, "disk\ntext\n", 10), 10);
	close(fd);

	const mcpp_opencallback_t engine = mcpp_getopencallback();
	char data[] = "memory";
	g_pCallbackAnswer = mcpp_openmemory(data, 6);
	mcpp_setopencallback(AnswerOpen);
	mcpp_stream* answered = mcpp_fopen(path, "r");
	EXPECT_EQ(answered, g_pCallbackAnswer);
	EXPECT_EQ(g_callbackName, path);
	// The memory belongs to the local array, so the base is cleared before the stream is closed.
	answered->base = nullptr;
	answered->close(answered);

	mcpp_setopencallback(nullptr);
	mcpp_stream* file = mcpp_fopen(path, "r");
	// The engine's callback returns right after the open, before a failed assertion could leave
	// the test without it.
	mcpp_setopencallback(engine);
	ASSERT_NE(file, nullptr);
	char line[16];
	ASSERT_EQ(file->gets(line, sizeof(line), file), line);
	EXPECT_STREQ(line, "disk\n");
	// One byte in from the start of "disk", so the three bytes read next are "isk".
	EXPECT_EQ(file->seek(file, 1, 0), 1);
	EXPECT_EQ(file->read(file, line, 1, 3), 3u);
	EXPECT_EQ(std::string(line, 3), "isk");
	EXPECT_EQ(file->error(file), 0);
	// A file stream refuses a position before the start, where a memory stream stops at 0.
	EXPECT_EQ(file->seek(file, -100, 0), -1);
	EXPECT_EQ(file->close(file), 0);
	EXPECT_EQ(mcpp_openfile("/nonexistent/zox/file", "r"), nullptr);
	std::remove(path);
}

TEST(zoxMCPPFileStream, StandardInputIsOneStreamThatStaysOpen) {
	mcpp_stream* first = mcpp_openstdin();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(mcpp_openstdin(), first);
	EXPECT_EQ(first->file, stdin);
	EXPECT_TRUE(first->keepOpen);
	// Closing reports success although keepOpen leaves the stream usable, so each later request
	// gets the same pointer.
	EXPECT_EQ(first->close(first), 0);
	EXPECT_EQ(mcpp_openstdin(), first) << "closing keeps the stream";
}

// ---------------------------------------------------------------------------
// Names the preprocessor asks for

struct virtualNameCase_s {
	const char* path;
	bool accepted;
	const char* name;
};

class zoxMCPPVirtualName : public ::testing::TestWithParam<virtualNameCase_s> {};

// A name is made relative to the virtual root: the root's prefix goes, backslashes become slashes,
// and dots are resolved. It is refused as soon as it climbs above the root, so
// "/.zoxvfs/defs/sub/../a.txt" becomes "defs/a.txt" while "/.zoxvfs/defs/../../x" fails. The
// prefix must end at a slash or at the end of the name, so "/.zoxvfsOther/a.txt" is just another
// absolute path.
TEST_P(zoxMCPPVirtualName, MapsTheVirtualRootAndRefusesEverythingElse) {
	const virtualNameCase_s& c = GetParam();
	zoxStr name;
	EXPECT_EQ(zoxMCPPHook::ToVirtualName(c.path, name), c.accepted) << c.path;
	// The output is looked at only after success. What it holds after a refusal is not part of the
	// contract tested here.
	if (c.accepted) {
		EXPECT_STREQ(name.c_str(), c.name) << c.path;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, zoxMCPPVirtualName, ::testing::Values(
	virtualNameCase_s{"defs/a.txt", true, "defs/a.txt"},
	virtualNameCase_s{"/.zoxvfs/defs/sub/b.txt", true, "defs/sub/b.txt"},
	virtualNameCase_s{"/.zoxvfs/defs/sub/../a.txt", true, "defs/a.txt"},
	virtualNameCase_s{"./defs//a.txt", true, "defs/a.txt"},
	virtualNameCase_s{"defs\\sub\\b.txt", true, "defs/sub/b.txt"},
	virtualNameCase_s{"/.zoxvfs", true, ""},
	virtualNameCase_s{"/.zoxvfs/../etc/passwd", false, ""},
	virtualNameCase_s{"/.zoxvfs/defs/../../x", false, ""},
	virtualNameCase_s{"../x.txt", false, ""},
	virtualNameCase_s{"/etc/passwd", false, ""},
	virtualNameCase_s{"/.zoxvfsOther/a.txt", false, ""},
	virtualNameCase_s{"\\windows\\x.txt", false, ""},
	virtualNameCase_s{"c:/x.txt", false, ""}));

TEST(zoxMCPPVirtualName, NamesThatDoNotFitTheFileSystemAreRefused) {
	zoxStr name;
	// 511 bytes is the longest name accepted. One more is refused and not cut short.
	EXPECT_TRUE(zoxMCPPHook::ToVirtualName(std::string(511, 'a').c_str(), name));
	EXPECT_FALSE(zoxMCPPHook::ToVirtualName(std::string(512, 'a').c_str(), name));
	EXPECT_FALSE(zoxMCPPHook::ToVirtualName(nullptr, name));
}

// ---------------------------------------------------------------------------
// The argument list

struct argumentCase_s {
	const char* definitionText;
	std::vector<std::string> arguments;
};

class zoxMCPPArguments : public ::testing::TestWithParam<argumentCase_s> {};

// The fixed arguments come first, then one argument for each name in the caller's order, with "-D"
// and the name joined by a space in the same string. Leading and doubled spaces in the text must
// not produce an empty definition.
TEST_P(zoxMCPPArguments, OneDefinitionArgumentPerNameWithoutYOrEmptyD) {
	const argumentCase_s& c = GetParam();
	zoxArray<zoxStr> arguments;
	zoxMCPPOutput::BuildArguments(arguments, "defs/a.txt", c.definitionText);
	std::vector<std::string> got;
	for (const zoxStr& argument : arguments) {
		got.emplace_back(argument.c_str());
	}
	EXPECT_EQ(got, c.arguments) << c.definitionText;
}

INSTANTIATE_TEST_SUITE_P(Cases, zoxMCPPArguments, ::testing::Values(
	argumentCase_s{"ZOX_MACOSX ", {"mcpp.exe", "-P", "defs/a.txt", "-e", "UTF-8", "-V199901L", "-D ZOX_MACOSX"}},
	argumentCase_s{"A B=1 ZOX_MACOSX ",
		{"mcpp.exe", "-P", "defs/a.txt", "-e", "UTF-8", "-V199901L", "-D A", "-D B=1", "-D ZOX_MACOSX"}},
	argumentCase_s{" A  B ZOX_MACOSX ",
		{"mcpp.exe", "-P", "defs/a.txt", "-e", "UTF-8", "-V199901L", "-D A", "-D B", "-D ZOX_MACOSX"}}));

// ---------------------------------------------------------------------------
// Preprocessed opens through the virtual file system

class zoxParserOpen : public ParserFileSystemTest {
protected:
	// The preprocessed words of file, or the fatal report's text.
	std::string Preprocess(const char* file, const char* defines = nullptr) {
		// There are three outcomes: the words, "<null>" for a file that cannot be opened, and
		// "<fatal>" with the report. After a fatal report Close is not reached, so the guard is
		// what gives back the parser and anything it still holds. A zoxException is not caught
		// here.
		zoxParserAutoRelease parser;
		try {
			zoxLexer* lexer = parser->Open(file, defines);
			if (!lexer) {
				return "<null>";
			}
			std::string words = Words(lexer);
			parser->Close();
			return words;
		} catch (const fakeFatal_t& error) {
			return "<fatal>" + std::string(error.what());
		}
	}
};

TEST_F(zoxParserOpen, IncludesFromSubfoldersComeFromTheArchiveOnly) {
	Mount("Morvaneth.zpf", {
		{"defs/main.txt", "#include \"inc/part.txt\"\nmain FROM_PART ZOX_MACOSX\n"},
		{"defs/inc/part.txt", "#include \"leaf.txt\"\n#define FROM_PART part\npart\n"},
		{"defs/inc/leaf.txt", "leaf\n"},
	});
	// A copy on the disk where a climbing or absolute include would find it.
	WriteOutside("game/defs/main.txt", "disk\n");
	// Shows that the included file is not on the disk at this path, so its word in the result must
	// come from the archive.
	EXPECT_FALSE(std::filesystem::exists(m_base / "defs/inc/leaf.txt"));
	// The innermost include is read first: leaf, then part, then main. FROM_PART is defined in the
	// included file and still known afterwards, and ZOX_MACOSX is defined as 1 in each run without
	// the caller asking.
	EXPECT_EQ(Preprocess("defs/main.txt"), "leaf part main part 1");
	EXPECT_EQ(Warnings(), "");
}

// The includer's folder is tried first, then the root. "scripts/inc.txt" is not found beside
// scripts/main.txt, so the root's copy is taken, and its own "sibling.txt" then comes from the
// scripts folder. The words "wrong" and "top" belong to the root's copies that must lose.
TEST_F(zoxParserOpen, QuotedIncludesLookBesideTheIncluderThenFromTheRoot) {
	Mount("Morvaneth.zpf", {
		{"scripts/main.txt", "#include \"scripts/inc.txt\"\n#include \"near.txt\"\nmain FROM_ROOT\n"},
		{"scripts/inc.txt", "#define FROM_ROOT root\n#include \"sibling.txt\"\nrootinc\n"},
		{"scripts/sibling.txt", "sibling\n"},
		{"sibling.txt", "wrong\n"},
		{"scripts/near.txt", "beside\n"},
		{"near.txt", "top\n"},
		{"scripts/deep/leaf.txt", "#include \"scripts/near.txt\"\n#include \"../inc.txt\"\nleaf\n"},
	});
	WriteOutside("outside.txt", "secretword\n");
	Mount("mod.zpf", {{"scripts/escape.txt", "#include \"../../outside.txt\"\nx\n"}});
	EXPECT_EQ(Preprocess("scripts/main.txt"), "sibling rootinc beside main root")
		<< "the root's copy when none is beside; the one beside before the root's; and a file found from the "
		   "root includes what is beside itself";
	// "../inc.txt" is resolved from scripts/deep, which leads to scripts/inc.txt and on to its
	// sibling.
	EXPECT_EQ(Preprocess("scripts/deep/leaf.txt"), "beside sibling rootinc leaf");
	const std::string escape = Preprocess("scripts/escape.txt");
	// A search from the back limited to position 0 asks whether the text starts with "<fatal>".
	// The tests below use the same form.
	EXPECT_EQ(escape.rfind("<fatal>", 0), 0u) << escape;
	EXPECT_NE(escape.find("Can't open include file"), std::string::npos) << escape;
	EXPECT_EQ(escape.find("secretword"), std::string::npos) << "nothing outside the root is read: " << escape;
}

TEST_F(zoxParserOpen, OnlyTheIdentifierFileMacroItselfIsRefused) {
	// The name appears as part of a longer identifier, one underscore short, and as "b" and "__"
	// joined over a continued line. None of these is the macro itself, so each passes as ordinary
	// text.
	Mount("Morvaneth.zpf", {{"defs/near.txt", "a__FILE__ __FILE_ b\\\n__ c\n"}});
	EXPECT_EQ(Preprocess("defs/near.txt"), "a__FILE__ __FILE_ b__ c");
}

TEST_F(zoxParserOpen, CallersDefinitionsReachThePreprocessorInOrder) {
	Mount("Morvaneth.zpf", {{"defs/d.txt", "A B C ZOX_MACOSX\n#ifdef EMPTY\nempty\n#endif\n"}});
	// A becomes 10 and B becomes x, while C has no definition and stays as it is.
	EXPECT_EQ(Preprocess("defs/d.txt", "A=10 B=x"), "10 x C 1");
	EXPECT_EQ(Preprocess("defs/d.txt", " A=2  EMPTY "), "2 B C 1 empty");
	// Definitions from the two runs before must not carry over into this one.
	EXPECT_EQ(Preprocess("defs/d.txt"), "A B C 1");
}

TEST_F(zoxParserOpen, IncludesOutsideTheRootAreRefused) {
	const std::string secret = WriteOutside("secret.txt", "secret\n");
	Mount("Morvaneth.zpf", {
		{"defs/climb.txt", "#include \"../../secret.txt\"\nx\n"},
		{"defs/absolute.txt", "#include \"" + secret + "\"\nx\n"},
		{"defs/system.txt", "#include <stdio.h>\nx\n"},
		{"defs/inside.txt", "#include \"sub/../../top.txt\"\nx\n"},
		{"top.txt", "top\n"},
	});
	// Three ways out of the root: climbing with dots, an absolute path, and a system header.
	for (const char* file : {"defs/climb.txt", "defs/absolute.txt", "defs/system.txt"}) {
		const std::string result = Preprocess(file);
		EXPECT_EQ(result.rfind("<fatal>", 0), 0u) << file << ": " << result;
		EXPECT_NE(result.find("Can't open include file"), std::string::npos) << file << ": " << result;
		// Looks for the word with its newline, since the report itself may name "secret.txt".
		EXPECT_EQ(result.find("secret\n"), std::string::npos) << file;
	}
	// From the defs folder, "sub/../../top.txt" comes down to "top.txt". The archive has no sub
	// folder, so the name is worked out as text.
	EXPECT_EQ(Preprocess("defs/inside.txt"), "top x") << "a name that stays under the root is read";
}

TEST_F(zoxParserOpen, CarriageReturnsAreStrippedBeforeThePreprocessorSeesThem) {
	Mount("Morvaneth.zpf", {
		{"defs/crlf.txt", "#include \"inc.txt\"\r\nBlock\r\n{\r\n  key \"a b\"\r\n}\r\n"},
		{"defs/inc.txt", "#define X 1\r\nX\r\n"},
	});
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->Open("defs/crlf.txt", nullptr);
	ASSERT_NE(lexer, nullptr);
	EXPECT_EQ(Tokens(lexer), "1:1 18:Block 11:{ 18:key 2:a b 12:}");
	// The tokens alone could not show this, because a lexer may pass over a carriage return as
	// white space.
	EXPECT_EQ(std::string(lexer->buffer).find('\r'), std::string::npos);
	parser->Close();
}

TEST_F(zoxParserOpen, MissingFilesAnswerNullAndLaterRunsStillWork) {
	ZipBuilder zip;
	zip.Add("defs/good.txt", "good\n");
	zipFixtureEntry_s damaged;
	damaged.name = "defs/damaged.txt";
	damaged.data = "damaged\n";
	// Makes the stored checksum wrong: the entry is found in the archive, but reading it fails.
	damaged.crcXor = 1;
	zip.Add(damaged);
	zip.WriteTo((m_base / "Morvaneth.zpf").string());
	m_files.LoadZipFile("Morvaneth.zpf", true);
	// The warnings checked below are printed only in developer mode.
	developer.Force("1");
	// A run whose input cannot be read must leave the later runs whole.
	for (int round = 0; round < 2; ++round) {
		EXPECT_EQ(Preprocess("defs/missing.txt"), "<null>");
		EXPECT_EQ(Preprocess("defs/good.txt"), "good");
		EXPECT_EQ(Preprocess("defs/damaged.txt"), "<null>");
		EXPECT_EQ(Preprocess("defs/good.txt"), "good");
	}
	EXPECT_NE(Warnings().find("mcpp_setopencallback: defs/missing.txt not found\n"), std::string::npos) << Warnings();
	EXPECT_NE(Warnings().find("mcpp_setopencallback: defs/damaged.txt not found\n"), std::string::npos) << Warnings();
	developer.Force("0");
	m_prints.clear();
	// The same failure again with the mode off: the answer is still null, but nothing is printed.
	EXPECT_EQ(Preprocess("defs/missing.txt"), "<null>");
	EXPECT_EQ(Warnings(), "") << "the warning is for developers only";
}

// A run the preprocessor gives up before it opens its input (more
// definitions than it takes) follows and precedes runs that read files.
TEST_F(zoxParserOpen, ARunEndedBeforeItsInputOpensLeavesTheNextRunsWhole) {
	Mount("Morvaneth.zpf", {{"defs/good.txt", "good\n"}});
	std::string defines;
	// 300 names, each of which becomes a "-D" argument of its own, are more than the preprocessor
	// accepts.
	for (int i = 0; i < 300; ++i) {
		defines += "D" + std::to_string(i) + " ";
	}
	for (int round = 0; round < 3; ++round) {
		EXPECT_EQ(Preprocess("defs/good.txt"), "good") << "round " << round;
		EXPECT_EQ(Preprocess("defs/good.txt", defines.c_str()), "<fatal>Too many -D options.\n1 error in preprocessor.\n") << "round " << round;
	}
	EXPECT_EQ(Preprocess("defs/good.txt"), "good");
}

TEST_F(zoxParserOpen, DeveloperModeNamesEveryIncludeCandidateTheFileSystemLacks) {
	Mount("Morvaneth.zpf", {{"defs/main.txt", "#include \"nothere.txt\"\nx\n"}});
	developer.Force("1");
	const std::string result = Preprocess("defs/main.txt");
	EXPECT_EQ(result.rfind("<fatal>", 0), 0u) << result;
	// Looks for the candidate beside the including file, so the name carries the defs folder.
	EXPECT_NE(Warnings().find("mcpp_setopencallback: defs/nothere.txt not found\n"), std::string::npos) << Warnings();
}

TEST_F(zoxParserOpen, AWarningAloneIsShownAndTheTextRead) {
	const struct {
		const char* name;
		const char* text;
		const char* words;
		const char* warning;
	} cases[] = {
		{"noFinalNewline", "a b", "a b", "defs/warn.txt: warning: End of input with no newline"},
		// Found by fuzzing: the library read past a name buffer on this last line.
		{"identifierEndsTheText", "ZZCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCZZZZZmoZZZZZ",
			"ZZCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCZZZZZmoZZZZZ", "defs/warn.txt: warning: End of input with no newline"},
		{"levelsWithoutTheLastNewline", "SP_Level 1 { a 1 }\nSP_Level 2 { a 2 }", "SP_Level 1 { a 1 } SP_Level 2 { a 2 }",
			"defs/warn.txt: warning: End of input with no newline"},
		// The library's own warning: the comment runs to the end of the file.
		{"unterminatedComment", "a /* open\n", "a", "nterminated comment"},
	};
	for (const auto& c : cases) {
		Mount("Morvaneth.zpf", {{"defs/warn.txt", c.text}});
		// The first three rows expect the same warning, so one left over from an earlier row would
		// hide a missing one.
		m_prints.clear();
		EXPECT_EQ(Preprocess("defs/warn.txt"), c.words) << c.name;
		// The last row's fragment leaves out its first letter, so it matches with a capital or
		// without.
		EXPECT_NE(Warnings().find(c.warning), std::string::npos) << c.name << ": " << Warnings();
	}
}

TEST_F(zoxParserOpen, ADiagnosticThatIsAnErrorThrowsInExceptionMode) {
	Mount("Morvaneth.zpf", {{"defs/bad.txt", "#include \"gone.txt\"\na\n"}});
	zoxParserAutoRelease parser;
	// With this mode on, the error comes as a zoxException that can be caught here and not as the
	// fatal report that Preprocess turns into text.
	parser->SetExceptionMode(true);
	try {
		parser->Open("defs/bad.txt", nullptr);
		ADD_FAILURE() << "no error";
	} catch (const zoxException& error) {
		EXPECT_NE(std::string(error.GetMessage()).find("Can't open include file \"gone.txt\""), std::string::npos)
			<< error.GetMessage();
	}
	Mount("next.zpf", {{"defs/next.txt", "next\n"}});
	// Preprocess takes a second parser from the pool while the first is still held.
	EXPECT_EQ(Preprocess("defs/next.txt"), "next") << "the preprocessor is usable again";
}

TEST_F(zoxParserOpen, FilesLongerThanThirtyTwoThousandLinesReadWhole) {
	struct case_s {
		size_t lines;
	};
	// The first row is the largest value of a signed 16-bit number and the second is one more, so
	// a line counter of that size would break between them.
	const case_s cases[] = {{32767}, {32768}, {100000}};
	for (const case_s& c : cases) {
		// Words on the first and the last line, a definition just before the end.
		std::string text = "first\n" + std::string(c.lines - 4, '\n') + "#define LAST last\nLAST\n";
		// Completes the count: one first line, lines - 4 empty ones and three at the end, so 1 +
		// 32763 + 3 = 32767 in the first row.
		text += "final\n";
		const std::string name = "defs/long" + std::to_string(c.lines) + ".txt";
		Mount("long" + std::to_string(c.lines) + ".zpf", {{name, text}});
		EXPECT_EQ(Preprocess(name.c_str()), "first last final") << c.lines << " lines";
	}
}

TEST_F(zoxParserOpen, TextThatPreprocessesToNothingOpensEmpty) {
	Mount("Morvaneth.zpf", {
		{"defs/empty.txt", ""},
		{"defs/comments.txt", "// nothing\n/* at all */\n"},
		{"defs/disabled.txt", "#if 0\nhidden\n#endif\n"},
	});
	for (const char* file : {"defs/empty.txt", "defs/comments.txt", "defs/disabled.txt"}) {
		zoxParserAutoRelease parser;
		zoxLexer* lexer = parser->Open(file, nullptr);
		// An existing file with no tokens gets a lexer that is at its end at once. Null is kept
		// for files that cannot be read.
		ASSERT_NE(lexer, nullptr) << file << " exists, so it is not a missing file";
		EXPECT_FALSE(lexer->Find());
		EXPECT_EQ(lexer->tokenType, TK_EOF);
		parser->Close();
	}
}

// Files a mod may override: the first copy read whole is kept.
struct acceptedCopyCase_s {
	const char* name;
	// The archives' copies of defs/a.txt, the pack's first, each mounted over
	// the one before (an empty text: no copy in that archive).
	std::vector<std::string> copies;
	// False both when each copy was refused and when no archive holds the file.
	bool read;
	// The words of the copy kept.
	const char* words;
	// Fragments of the warnings, in order.
	std::vector<std::string> warnings;
	// Mods' copies named as given way.
	size_t modsNamed = 0;
};

// The fixture is already a test class, so only the parameter part is added. Deriving from
// TestWithParam as well would bring in a second test base.
class zoxParserAcceptedCopy : public zoxParserOpen, public ::testing::WithParamInterface<acceptedCopyCase_s> {};

// Builds a stack of archives and has the file read from the top down until a copy is accepted. A
// copy may be turned down by the preprocessor or by the reader's own error. Each refusal must
// leave a warning, a notice for a mod's copy and no memory behind.
TEST_P(zoxParserAcceptedCopy, RefusesACopyNamingItAndReadsTheOneBeneath) {
	const acceptedCopyCase_s& c = GetParam();
	// The pack, then the player's mods over it, the later over the earlier.
	for (size_t i = 0; i < c.copies.size(); ++i) {
		// An empty text still gives an archive with another file in it, so the row tests an
		// archive without the wanted file and not an empty archive.
		const fileList_t entries = c.copies[i].empty()
			? fileList_t{{"defs/other.txt", "o\n"}}
			: fileList_t{{"defs/a.txt", c.copies[i]}, {"defs/inc.txt", "included\n"}};
		// The first archive is mounted directly. The others are only written to the mods folder
		// and are picked up together by LoadUserFiles once all of them exist.
		if (i == 0) {
			Mount("Morvaneth.zpf", entries);
		} else {
			WriteArchive("mods/m" + std::to_string(i) + ".zpf", entries);
		}
	}
	m_files.LoadUserFiles();
	std::string words;
	// The reader's own refusal: the word "refuse" is its error.
	const bool read = zoxParser::ReadFirstAcceptedCopy("defs/a.txt", nullptr, [&words](zoxLexer& lexer) {
		// Replaced at each attempt and set before the refusal, so the words mean something only
		// when the read succeeded.
		words = Words(&lexer);
		if (words.find("refuse") != std::string::npos) {
			lexer.parser->Error("the reader refuses this");
		}
	});
	EXPECT_EQ(read, c.read);
	if (c.read) {
		EXPECT_EQ(words, c.words);
	}
	const std::string warnings = Warnings();
	// Each search starts behind the last match. The fragments must therefore appear in order, and
	// "refuse" listed twice needs two separate warnings.
	size_t from = 0;
	for (const std::string& fragment : c.warnings) {
		const size_t at = warnings.find(fragment, from);
		ASSERT_NE(at, std::string::npos) << "\"" << fragment << "\" after " << from << " in:\n" << warnings;
		from = at + fragment.size();
	}
	if (c.warnings.empty()) {
		EXPECT_EQ(warnings, "");
	}
	// Each mod's copy given way is named for the player's notice, the pack's never.
	zoxStr named;
	m_files.GetRefusedEntries(named);
	size_t lines = 0;
	// Counts how often the file is named in the notice: two refused mod copies must give 2, and a
	// refused copy of the pack gives 0.
	for (size_t at = std::string(named.c_str()).find("defs/a.txt ("); at != std::string::npos;
		 at = std::string(named.c_str()).find("defs/a.txt (", at + 1)) {
		++lines;
	}
	EXPECT_EQ(lines, c.modsNamed) << named.c_str();
	EXPECT_EQ(std::string(named.c_str()).find("Morvaneth.zpf"), std::string::npos) << named.c_str();
	EXPECT_EQ(zoxMCPPMemory::LiveBlocks(), 0u) << "the runs left blocks of the preprocessor behind";
}

// The text with the zero byte is built with its length, since a string made from the literal alone
// would end at the zero: 4 bytes of "mod\n", the zero and 5 bytes of "rest\n" make 10.
INSTANTIATE_TEST_SUITE_P(Cases, zoxParserAcceptedCopy, ::testing::Values(
	acceptedCopyCase_s{"theModsCopyWhenItReads", {"pack\n", "mod\n"}, true, "mod", {}},
	acceptedCopyCase_s{"aZeroByteInTheMod", {"pack\n", std::string("mod\n\0rest\n", 10)}, true, "pack",
		{"defs/a.txt refused: defs/a.txt: line 2: zero byte", "The copy beneath it is read instead."}, 1},
	acceptedCopyCase_s{"theReadersOwnError", {"pack\n", "refuse\n"}, true, "pack",
		{"defs/a.txt refused: defs/a.txt : the reader refuses this", "The copy beneath it is read instead.",
			"defs/a.txt in the mod ", "m1.zpf cannot be used (defs/a.txt : the reader refuses this)"}, 1},
	acceptedCopyCase_s{"everyCopyBeneathInTurn", {"pack\n", "refuse one\n", "refuse two\n"}, true, "pack",
		{"refuse", "The copy beneath it is read instead.", "refuse", "The copy beneath it is read instead."}, 2},
	acceptedCopyCase_s{"anArchiveWithoutTheFileIsNoCopy", {"pack\n", "", "refuse\n"}, true, "pack",
		{"The copy beneath it is read instead."}, 1},
	// The lower copy's includes come from the first copies, as any file's.
	acceptedCopyCase_s{"theCopyBeneathIncludes", {"#include \"inc.txt\"\npack\n", "#error broken\n"}, true,
		"included pack", {"broken", "The copy beneath it is read instead."}, 1},
	acceptedCopyCase_s{"noCopyReads", {"refuse\n"}, false, "", {"defs/a.txt refused", "It is not read."}},
	acceptedCopyCase_s{"noCopyAtAll", {""}, false, "", {}}),
	[](const ::testing::TestParamInfo<acceptedCopyCase_s>& info) { return std::string(info.param.name); });

struct diagnosticCase_s {
	const char* name;
	// A std::string, because some of the texts contain zero bytes.
	std::string text;
	const char* message;
};

class zoxParserDiagnostics : public zoxParserOpen, public ::testing::WithParamInterface<diagnosticCase_s> {};

// Each text must end its run with one fatal report that names the file as the archive knows it,
// without the virtual root in front. The run must also free its memory and leave the preprocessor
// able to read the next file.
TEST_P(zoxParserDiagnostics, AnyDiagnosticIsFatalWithItsOwnText) {
	const diagnosticCase_s& c = GetParam();
	// The second file includes itself and is there for the includeLoop row. The other rows do not
	// touch it.
	Mount("Morvaneth.zpf", {{"defs/bad.txt", c.text}, {"defs/self.txt", "s\n#include \"self.txt\"\n"}});
	const std::string result = Preprocess("defs/bad.txt");
	ASSERT_EQ(result.rfind("<fatal>", 0), 0u) << c.name << ": " << result.substr(0, 200);
	EXPECT_NE(result.find(c.message), std::string::npos) << c.name << ": " << result.substr(0, 400);
	EXPECT_NE(result.find("defs/"), std::string::npos) << c.name << ": the message names the file";
	EXPECT_EQ(result.find(zoxMCPPHook::virtualRoot), std::string::npos) << c.name << ": " << result.substr(0, 200);
	EXPECT_EQ(zoxMCPPMemory::LiveBlocks(), 0u) << c.name << ": the run left blocks of the preprocessor behind";
	// The preprocessor is usable again afterwards.
	Mount("next.zpf", {{"defs/next.txt", "next\n"}});
	EXPECT_EQ(Preprocess("defs/next.txt"), "next") << c.name;
}

// Line numbers in the expected messages count the lines of the file itself, so a continued line
// counts as two and a #line directive changes nothing. A reserved byte is refused inside a comment
// too. In overLongJoinedLine each half of 20000 bytes is within the limit, but the 40000 bytes of
// the joined line are not.
INSTANTIATE_TEST_SUITE_P(Cases, zoxParserDiagnostics, ::testing::Values(
	// A zero byte would drop the rest of the file (levels 4 to 9 of 10).
	diagnosticCase_s{"zeroByteAtALineStart", std::string("SP_Level 1 { }\nSP_Level 2 { }\n\0SP_Level 3 { }\n", 46),
		"defs/bad.txt: line 3: zero byte"},
	diagnosticCase_s{"zeroByteInALine", std::string("kept words\nmore \0never read\n", 28), "defs/bad.txt: line 2: zero byte"},
	diagnosticCase_s{"unterminatedString", "a \"open\n", "Unterminated string literal"},
	diagnosticCase_s{"missingInclude", "#include \"gone.txt\"\na\n", "Can't open include file \"gone.txt\""},
	diagnosticCase_s{"errorDirective", "#error stop here\n", "stop here"},
	diagnosticCase_s{"includeLoop", "#include \"self.txt\"\n", "defs/self.txt: not opened: #include nested deeper than 32 files"},
	// Found by fuzzing: the library's message skipped the zero after a name
	// ending in 0x18 and printed the heap beyond it.
	diagnosticCase_s{"reservedByteEndsAnIncludeName", "#include \"inC.t/.;zot/.\x18\"\na\n",
		"defs/bad.txt: line 1: byte 0x18 is reserved by the preprocessor"},
	diagnosticCase_s{"reservedByteInAString", "a\nb \"x\x18\x01\"\n", "defs/bad.txt: line 2: byte 0x18 is reserved by the preprocessor"},
	diagnosticCase_s{"reservedByteInAComment", "a\n\\\n// \x1f\n", "defs/bad.txt: line 3: byte 0x1F is reserved by the preprocessor"},
	// Found by fuzzing: the library took the byte for a parameter marker and
	// read past the macro's arguments.
	// Found by fuzzing: the library read the macro's text after freeing it.
	diagnosticCase_s{"fileMacroNamesAnInclude", "#include __FILE__\n",
		"defs/bad.txt: line 1: __FILE__ is not supported in data files"},
	diagnosticCase_s{"fileMacroJoinedAcrossLines", "#line 7 __FI\\\nLE__\nx\n",
		"defs/bad.txt: line 2: __FILE__ is not supported in data files"},
	// Found by fuzzing: the library dropped the control byte and read the
	// two words as __FILE__.
	diagnosticCase_s{"controlByteJoinsTheFileMacro", "#include _\x01_FILE__\n",
		"defs/bad.txt: line 1: control byte 0x01 is not allowed in data files"},
	diagnosticCase_s{"escapeJoinsTheFileMacro", "a\n#include _\x1b_FILE__\n",
		"defs/bad.txt: line 2: control byte 0x1B is not allowed in data files"},
	diagnosticCase_s{"parameterMarkerInAMacroBody", "#define SKIN(m)\"\x7f\"\nSKIN()\n",
		"defs/bad.txt: line 1: byte 0x7F is reserved by the preprocessor"},
	diagnosticCase_s{"overLongLine", std::string(40000, 'a') + "\n", "a line is longer than 32767 bytes"},
	diagnosticCase_s{"overLongJoinedLine", std::string(20000, 'a') + "\\\n" + std::string(20000, 'b') + "\n",
		"a line is longer than 32767 bytes"}),
	[](const ::testing::TestParamInfo<diagnosticCase_s>& info) { return std::string(info.param.name); });

// The bytes a test answers true for, in hexadecimal, each followed by a space.
std::string BytesWhere(bool (*test)(unsigned char)) {
	std::string bytes;
	// An int, because an unsigned char could never reach 256 and the loop would not end.
	for (int c = 0; c < 256; ++c) {
		if (test(static_cast<unsigned char>(c))) {
			char text[8];
			std::snprintf(text, sizeof(text), "%02X ", c);
			bytes += text;
		}
	}
	return bytes;
}

TEST(zoxMCPPReservedBytes, AreTheLibrarysMarkersOnly) {
	// 0x1B is missing from this run of values because it belongs to the other list. The two lists
	// share no byte.
	EXPECT_EQ(BytesWhere(&zoxMCPPHook::IsReservedByte), "18 19 1A 1C 1D 1E 1F 7F ");
}

TEST(zoxMCPPReservedBytes, OtherControlBytesButWhiteSpaceAreRefused) {
	// The gaps are deliberate: 09 to 0D are white space and pass, and the values from 18 on, apart
	// from 1B, are the reserved ones above. Zero is in neither list and has a message of its own.
	EXPECT_EQ(BytesWhere(&zoxMCPPHook::IsRefusedControlByte), "01 02 03 04 05 06 07 08 0E 0F 10 11 12 13 14 15 16 17 1B ");
}

// Each file of a chain includes the next: "defs/f0.txt" ... "defs/f<count-1>.txt".
fileList_t IncludeChain(int count) {
	fileList_t files;
	for (int i = 0; i < count; ++i) {
		std::string text = "w" + std::to_string(i) + "\n";
		if (i + 1 < count) {
			// The include goes in front of the file's own word, so the deepest file's word comes
			// out first.
			text = "#include \"f" + std::to_string(i + 1) + ".txt\"\n" + text;
		}
		files.emplace_back("defs/f" + std::to_string(i) + ".txt", text);
	}
	return files;
}

// The opened file counts as the first level. A chain of 32 files, f0 to f31, reads whole, and in a
// chain of 33 it is f32 that is refused by name.
TEST_F(zoxParserOpen, IncludesNestThirtyTwoFilesDeepAndNoDeeper) {
	Mount("chain32.zpf", IncludeChain(zoxMCPPHook::maxIncludeDepth));
	std::string words;
	// Counts down, because the words arrive from the innermost file outwards: "w31 w30" and so on
	// to "w0".
	for (int i = zoxMCPPHook::maxIncludeDepth - 1; i >= 0; --i) {
		words += (words.empty() ? "w" : " w") + std::to_string(i);
	}
	EXPECT_EQ(Preprocess("defs/f0.txt"), words);

	// Uses the same file names as the first chain, so this archive has to be mounted over it.
	Mount("chain33.zpf", IncludeChain(zoxMCPPHook::maxIncludeDepth + 1));
	const std::string result = Preprocess("defs/f0.txt");
	EXPECT_EQ(result.rfind("<fatal>defs/f32.txt: not opened: #include nested deeper than 32 files\n", 0), 0u) << result.substr(0, 300);
	EXPECT_EQ(zoxMCPPMemory::LiveBlocks(), 0u) << "the abandoned include stack's buffers are freed with the run";
}

struct includeLoopCase_s {
	const char* name;
	fileList_t files;
};

class zoxParserIncludeLoops : public zoxParserOpen, public ::testing::WithParamInterface<includeLoopCase_s> {};

// A loop must end with a single report at the depth limit. What matters is that the run stops
// there: going on with the remaining includes of each level would multiply the work.
TEST_P(zoxParserIncludeLoops, FailFastNamingTheFileNestedTooDeep) {
	const includeLoopCase_s& c = GetParam();
	Mount("Morvaneth.zpf", c.files);
	// A steady clock does not jump when the system time is changed, so the measured time cannot be
	// falsified that way.
	const auto start = std::chrono::steady_clock::now();
	const std::string result = Preprocess("defs/a.txt");
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	const std::string message = ": not opened: #include nested deeper than 32 files\n";
	ASSERT_EQ(result.rfind("<fatal>", 0), 0u) << c.name << ": " << result.substr(0, 200);
	const size_t at = result.find(message);
	ASSERT_NE(at, std::string::npos) << c.name << ": " << result.substr(0, 400);
	EXPECT_EQ(result.find(message, at + 1), std::string::npos) << c.name << ": the run stops at the first refusal";
	EXPECT_EQ(result.find("nesting of #include"), std::string::npos) << c.name << ": the library's own limit is never reached";
	// Reaching the library's own limit took a minute under the address sanitizer.
	EXPECT_LT(seconds, 5.0) << c.name;
}

// A macro defined anew count times: a warning each time.
std::string MacroRedefinitions(int count) {
	std::string text;
	// Goes one past count, because the first definition is not a redefinition: 20 gives 21 lines
	// and 20 warnings.
	for (int i = 0; i <= count; ++i) {
		text += "#define REDEFINED " + std::to_string(i) + "\n";
	}
	return text;
}

// The name has no folder, so it is found beside the includer and fits only a file called a.txt.
std::string SelfIncludes(int count) {
	std::string text;
	for (int i = 0; i < count; ++i) {
		text += "#include \"a.txt\"\n";
	}
	return text;
}

// A file that includes itself twice doubles the number of opens at each level. With 32 levels, a
// run that carried on after the first refusal would not finish within the time allowed.
INSTANTIATE_TEST_SUITE_P(Cases, zoxParserIncludeLoops, ::testing::Values(
	// Found by fuzzing: a control byte warned about, and a last line of "#", at every level.
	includeLoopCase_s{"selfIncludeEndingInHash", {{"defs/a.txt", "#include \"a.txt\"\n#"}}},
	includeLoopCase_s{"selfIncludedTwice", {{"defs/a.txt", SelfIncludes(2)}}},
	// Found by fuzzing: twenty warnings at every level, each with the include stack.
	includeLoopCase_s{"warningsAtEveryLevel", {{"defs/a.txt", MacroRedefinitions(20) + SelfIncludes(1)}}},
	// Every level would otherwise branch 200 ways.
	includeLoopCase_s{"selfIncludedManyTimes", {{"defs/a.txt", SelfIncludes(200)}}},
	includeLoopCase_s{"twoFilesIncludeEachOther",
		{{"defs/a.txt", "a\n#include \"b.txt\"\n"}, {"defs/b.txt", "b\n#include \"a.txt\"\n"}}}),
	[](const ::testing::TestParamInfo<includeLoopCase_s>& info) { return std::string(info.param.name); });

TEST_F(zoxParserOpen, AFatalReportEndsTheProgramWithTheText) {
	Mount("Morvaneth.zpf", {{"defs/bad.txt", "#error mod data is broken\n"}});
	// The block runs in a child process, so the app pointer it replaces does not have to be
	// restored here. Both the exit status and the text on the error output must match.
	EXPECT_EXIT(
		{
			FakePlatformApp plain;
			zoxPlatform::cApp = &plain;
			zoxParserAutoRelease parser;
			parser->Open("defs/bad.txt", nullptr);
		},
		::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS), "defs/bad.txt:1: error: #error mod data is broken");
}

// On the game thread a text the preprocessor refuses stops the game thread,
// as every other error of the parser there does, instead of ending the
// program under the main thread.
TEST_F(zoxParserOpen, OnTheGameThreadARefusedTextStopsTheGameThread) {
	Mount("Morvaneth.zpf", {{"defs/bad.txt", "#error mod data is broken\n"}});
	EXPECT_EXIT(
		{
			FakePlatformApp plain;
			zoxPlatform::cApp = &plain;
			ScopedGameThreadEngine engine;
			zoxParserAutoRelease parser;
			try {
				parser->Open("defs/bad.txt", nullptr);
			} catch (const zoxException& error) {
				// Written to the error output because that is the text the exit check looks at.
				std::fprintf(stderr, "the game thread stopped: %s\n", error.GetMessage());
				std::fflush(stderr);
				// A status of its own, so the check can tell that the exception arrived here from
				// an exit through the fatal route. It ends the child at once, without running
				// destructors or exit handlers.
				std::_Exit(7);
			}
		},
		::testing::ExitedWithCode(7), "the game thread stopped: defs/bad.txt:1: error: #error mod data is broken");
}

TEST_F(zoxParserOpen, LongIdentifiersPassThePreprocessorAndAreTheLexersError) {
	const std::string identifier(600, 'a');
	Mount("Morvaneth.zpf", {{"defs/long.txt", "x " + identifier + "\n"}});
	// Makes the lexer's error a zoxException that the loop can catch.
	ScopedGameThreadEngine engine;
	// Both kinds of open must give the same message, which shows that the limit is the lexer's and
	// that the preprocessor lets the long name through.
	for (const bool preprocessed : {true, false}) {
		zoxParserAutoRelease parser;
		zoxLexer* lexer = preprocessed ? parser->Open("defs/long.txt", nullptr) : parser->OpenNoPreprocessor("defs/long.txt");
		ASSERT_NE(lexer, nullptr);
		ASSERT_TRUE(lexer->Find());
		EXPECT_STREQ(lexer->token, "x");
		// The name starts in column 3; the error comes on its 512th byte.
		try {
			lexer->Find();
			ADD_FAILURE() << "a 600-byte identifier was read whole";
		} catch (const zoxException& error) {
			// The position is one past the last byte read: 2 bytes before the name and 512 of its
			// own reach column 514, reported as 515.
			EXPECT_STREQ(error.GetMessage(), "defs/long.txt : identifier is too long\n(line = 1, pos = 515)");
		}
	}
}

// ---------------------------------------------------------------------------
// The other opens, the stacks and errors

TEST_F(zoxParserOpen, UnpreprocessedOpensReadTheFileAsItIs) {
	Mount("Morvaneth.zpf", {{"defs/raw.txt", "#define X 1\nX"}});
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->OpenNoPreprocessor("defs/raw.txt");
	ASSERT_NE(lexer, nullptr);
	// The directive comes out as ordinary tokens, and the X on the second line is not replaced by
	// 1.
	EXPECT_EQ(Tokens(lexer), "3:# 18:define 18:X 1:1 18:X");
	EXPECT_STREQ(parser->GetNestedFileName(), "defs/raw.txt");
	parser->Close();
	EXPECT_EQ(parser->OpenNoPreprocessor("defs/none.txt"), nullptr);
	// The whole output is compared, so the first open must have printed nothing, although its text
	// has no final newline.
	EXPECT_EQ(Warnings(), "zoxParser::Open: defs/none.txt not found\n");
	EXPECT_EQ(parser->numLexers, 0);
}

TEST_F(zoxParserOpen, RawOpensReadTheOperatingSystemsFile) {
	const std::string path = WriteOutside("raw/profile.zdict", "profile { a \"1\" }");
	const std::string empty = WriteOutside("raw/empty.txt", "");
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->OpenRaw(path.c_str());
	ASSERT_NE(lexer, nullptr);
	EXPECT_EQ(lexer->name, path.c_str()) << "the lexer's name is the caller's text";
	EXPECT_EQ(Words(lexer), "profile { a 1 }");
	parser->Close();
	// An empty file answers null here, just like a missing one, whereas Open gives a lexer for an
	// empty file.
	EXPECT_EQ(parser->OpenRaw(empty.c_str()), nullptr);
	EXPECT_EQ(parser->OpenRaw((m_root / "raw/missing.txt").string().c_str()), nullptr);
	// Failed opens leave nothing on either stack, so they need no matching Close.
	EXPECT_EQ(parser->numLexers, 0);
	EXPECT_EQ(parser->numFileNames, 0);
}

// Each open puts a lexer and its name on top, and Close takes both off together, so the current
// lexer and the nested name always belong to the same file.
TEST(zoxParserStacks, OpensPushAndClosePopLexersAndNames) {
	zoxParserAutoRelease parser;
	zoxLexer* outer = parser->OpenBuffer("outer.txt", TaggedTextParser("outer"), 5);
	zoxLexer* inner = parser->OpenBuffer("inner.txt", TaggedTextParser("inner"), 5);
	ASSERT_NE(outer, nullptr);
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(parser->current, inner);
	EXPECT_EQ(inner->parser, parser.Get());
	EXPECT_STREQ(parser->GetNestedFileName(), "inner.txt");
	EXPECT_TRUE(parser->HasFile("outer.txt"));
	// HasFile compares the whole name and its case.
	EXPECT_FALSE(parser->HasFile("outer"));
	EXPECT_FALSE(parser->HasFile("OUTER.TXT"));
	parser->Close();
	EXPECT_EQ(parser->current, outer);
	EXPECT_STREQ(parser->GetNestedFileName(), "outer.txt");
	EXPECT_FALSE(parser->HasFile("inner.txt"));
	parser->Close();
	EXPECT_EQ(parser->current, nullptr);
	EXPECT_EQ(parser->GetNestedFileName(), nullptr);
	parser->Close();  // on empty stacks: nothing
	EXPECT_EQ(parser->numLexers, 0);
}

TEST(zoxParserStacks, LongNamesAreCutToTheirSlot) {
	zoxParserAutoRelease parser;
	const std::string name(600, 'n');
	parser->PushFileName(name.c_str());
	// The slot keeps 511 bytes of a name.
	EXPECT_EQ(std::string(parser->GetNestedFileName()), name.substr(0, 511));
	// The full name no longer equals the shortened one, so a file with such a name is not
	// recognised as open.
	EXPECT_FALSE(parser->HasFile(name.c_str()));
	parser->PopFileName();
	EXPECT_EQ(parser->numFileNames, 0);
}

TEST(zoxParserStacks, TheHundredAndTwentyNinthLexerIsAnError) {
	// Lets the error be caught as an exception. On another thread it would be a fatal report.
	ScopedGameThreadEngine engine;
	// Read outside the inner block, so the comparison at the end covers what the guard frees when
	// it gives the parser back.
	const uint64_t before = zoxTaggedMemory::Usage(hb_static);
	{
		zoxParserAutoRelease parser;
		for (int i = 0; i < zoxParser::MAX_LEXERS; ++i) {
			ASSERT_NE(parser->OpenBuffer("nested.txt", TaggedTextParser("x"), 1), nullptr) << i;
		}
		try {
			parser->OpenBuffer("one-too-many.txt", TaggedTextParser("x"), 1);
			ADD_FAILURE() << "a 129th lexer was pushed";
		} catch (const zoxException& error) {
			// The message names the lexer on top of the stack and not the file being refused. No
			// byte of it has been read, so the position is still 1.
			EXPECT_STREQ(error.GetMessage(), "nested.txt : Reached max number of nested lexers (128)\n(line = 1, pos = 1)");
		}
		EXPECT_EQ(parser->numLexers, zoxParser::MAX_LEXERS);
		// The refused file's name must not stay behind on the name stack.
		EXPECT_EQ(parser->numFileNames, zoxParser::MAX_LEXERS);
	}
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_static), before) << "every text, the refused one too, went back to its heap";
}

// A parser whose errors return, as a tool's may.
class RecordingParser : public zoxParser {
public:
	// Mutable, because Error is a constant method and still has to record.
	mutable std::vector<std::string> errors;
	// Returns to its caller, so the code that reports an error goes on running and must cope with
	// that itself. Messages longer than 1023 bytes are cut.
	void Error(const char* format, ...) const override {
		char text[1024];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		errors.emplace_back(text);
	}
};

TEST(zoxParserStacks, AFullStackRefusesTheLexerWhenTheErrorReturns) {
	RecordingParser parser;
	for (int i = 0; i < zoxParser::MAX_LEXERS; ++i) {
		parser.OpenBuffer("n.txt", TaggedTextParser("x"), 1);
	}
	// The refusal must not rely on the error leaving by an exception: when Error returns, the open
	// has to answer null.
	EXPECT_EQ(parser.OpenBuffer("n.txt", TaggedTextParser("x"), 1), nullptr);
	EXPECT_EQ(parser.errors, std::vector<std::string>{"Reached max number of nested lexers (128)"});
}

struct parseErrorCase_s {
	const char* name;
	bool gameThread;
	bool exceptionMode;
	const char* route;   // "thrown" (a zoxException) or "fatal"
};

class zoxParserErrors : public ParserFileSystemTest, public ::testing::WithParamInterface<parseErrorCase_s> {};

// Either the game thread or the exception mode is enough to have the error thrown. It becomes a
// fatal report only when neither applies. The text is the same on both routes.
TEST_P(zoxParserErrors, NameTheFileLineAndColumnAndGoWhereTheThreadOrModeSays) {
	// Held by pointer, so the engine exists only in the rows that ask for it and then lasts until
	// the end of the test.
	std::unique_ptr<ScopedGameThreadEngine> engine;
	if (GetParam().gameThread) {
		engine = std::make_unique<ScopedGameThreadEngine>();
	}
	zoxParserAutoRelease parser;
	parser->SetExceptionMode(GetParam().exceptionMode);
	zoxLexer* lexer = parser->OpenBuffer("defs/e.txt", TaggedTextParser("block\n  (\n"), 10);
	ASSERT_NE(lexer, nullptr);
	// Reads "block", so the token checked below is the bracket on the second line.
	lexer->Find();
	std::string message;
	try {
		lexer->ExpectNextToken(TK_LBRACE);
	} catch (const zoxException& error) {
		message = std::string("thrown:") + error.GetMessage();
	} catch (const fakeFatal_t& error) {
		message = "fatal:" + std::string(error.what());
	}
	EXPECT_EQ(message, std::string(GetParam().route) +
		":defs/e.txt : Expected {, but found: ( (13 : 11)\n(line = 2, pos = 4)");
}

INSTANTIATE_TEST_SUITE_P(Threads, zoxParserErrors,
	::testing::Values(parseErrorCase_s{"gameThread", true, false, "thrown"},
		parseErrorCase_s{"otherThread", false, false, "fatal"},
		parseErrorCase_s{"exceptionModeOnAnyThread", false, true, "thrown"},
		parseErrorCase_s{"exceptionModeOnTheGameThread", true, true, "thrown"}),
	[](const ::testing::TestParamInfo<parseErrorCase_s>& info) { return std::string(info.param.name); });

TEST(zoxParserStacks, AParserFromThePoolStartsOutsideExceptionMode) {
	{
		// The inner block ends with the mode still on, so it is the pool that has to clear it
		// before the parser is lent again.
		zoxParserAutoRelease parser;
		parser->SetExceptionMode(true);
		EXPECT_TRUE(parser->IsExceptionMode());
	}
	zoxParserAutoRelease reused;
	EXPECT_FALSE(reused->IsExceptionMode()) << "an earlier holder's mode must not end up in another reader";
}

TEST(zoxParserStacks, AnErrorWithNothingOpenStillReports) {
	ScopedGameThreadEngine engine;
	zoxParserAutoRelease parser;
	try {
		parser->Error("lost %d", 7);
		ADD_FAILURE() << "Error returned";
	} catch (const zoxException& error) {
		// With no lexer open there is no name or position to give, so the report falls back to
		// "(null)" and zeros.
		EXPECT_STREQ(error.GetMessage(), "(null) : lost 7\n(line = 0, pos = 0)");
	}
}

}
