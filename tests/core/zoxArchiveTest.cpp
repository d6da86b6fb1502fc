/*
 * Pins down the archive container byte for byte, then tries it with misuse and broken input. A
 * blob is a 32-bit chunk count and count + 1 offsets, padded to 8 bytes, followed by the chunks,
 * each padded to 8. Helpers build archives from byte vectors and take their blobs back, so that
 * tests compare whole blobs with literals or with a second archive built another way. Tables feed
 * the parameterised tests, and outside blobs lie in exactly sized heap blocks. Appending leaves
 * the read cursor alone while successful chunk lookups move it, so the order of reads within a
 * test matters.
 */
#include "core/zoxArchive.h"

#include "framework/zoxBaseFolder.h"
#include "framework/zoxBitMask.h"
#include "framework/zoxDict.h"
#include "framework/zoxStr.h"
#include "support/AssertRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bytes_t = std::vector<unsigned char>;

bytes_t Bytes(const char* text, size_t length) {
	return bytes_t(text, text + length);
}

// A literal with embedded zero bytes, whole.
template <size_t N>
bytes_t Literal(const char (&text)[N]) {
	// N counts the terminator of the literal, so one byte is dropped; a zero written out in the
	// text itself is kept.
	return Bytes(text, N - 1);
}

// Copies the blob, so the result outlives later growth or destruction of the archive. The length
// comes from the archive's header, which must therefore be in host byte order.
bytes_t BlobOf(const zoxArchive& archive) {
	return bytes_t(archive.m_pData, archive.m_pData + archive.GetTotalSize());
}

// Appends the chunks in order to a fresh archive. Build({}) gives the 8-byte empty archive,
// Build({{}}) an archive with one chunk of no bytes.
zoxArchive Build(const std::vector<bytes_t>& chunks) {
	zoxArchive archive;
	archive.Init();
	static const unsigned char none = 0;
	for (const bytes_t& chunk : chunks) {
		// An empty vector's data() may be null, and AddChunk refuses a null pointer even for size
		// 0, so an empty chunk points at a dummy byte.
		archive.AddChunk(chunk.empty() ? &none : chunk.data(), static_cast<int>(chunk.size()));
	}
	return archive;
}

// Word 0 is the chunk count and word k + 1 is offset[k], in host byte order. The caller keeps 4 *
// index + 4 within the blob.
int32_t WordAt(const bytes_t& blob, size_t index) {
	int32_t value;
	std::memcpy(&value, blob.data() + 4 * index, 4);
	return value;
}


// An outside blob in its own exactly sized allocation, so that a read past
// its end is caught by the address sanitizer.
struct heapBlob_s {
	// Copies the first length bytes, which may be fewer than bytes holds, as in the truncation
	// test, but must not be more.
	explicit heapBlob_s(const bytes_t& bytes, size_t length)
		: data(static_cast<unsigned char*>(std::malloc(length ? length : 1))), size(length) {
		// A blob of length 0 still has a one-byte allocation, so data does not hinge on what
		// malloc(0) returns, while size says 0.
		if (length != 0) {
			std::memcpy(data, bytes.data(), length);
		}
	}
	~heapBlob_s() { std::free(data); }
	heapBlob_s(const heapBlob_s&) = delete;
	heapBlob_s& operator=(const heapBlob_s&) = delete;
	unsigned char* data;
	size_t size;
};

// Reads every byte of every chunk and every nested archive the checked
// readers accept; answers how many archives were visited.
int WalkEverything(zoxArchive& archive, uint32_t& sum) {
	int visited = 1;
	const int32_t count = archive.GetBlockCount();
	for (int32_t i = 0; i < count; ++i) {
		int size = 0;
		const unsigned char* chunk = archive.GetChunk(i, &size);
		for (int b = 0; b < size; ++b) {
			sum += chunk[b];
		}
		zoxArchive nested;
		// Plain payload is tried too, and a refusal is its usual outcome: a number 8 padded to 8
		// bytes would claim 8 chunks and need a 40-byte header. Payload that happens to form a
		// valid archive is visited as one.
		if (archive.OpenChunk(i, nested) == ARCHIVE_OK) {
			// The recursion ends because a chunk is smaller than the blob around it: an archive
			// with a chunk spends at least 16 bytes on its header.
			visited += WalkEverything(nested, sum);
		}
	}
	return visited;
}

// ---------------------------------------------------------------------------
// Byte-exact blobs

struct blobCase_s {
	const char* name;
	std::vector<bytes_t> chunks;
	// The blob written out little-endian. For one chunk of five bytes: count 1, offsets 16 and 24,
	// four bytes of header padding, then the text and three zero bytes.
	bytes_t expected;
	// Sizes as GetChunk reports them. The header stores offsets and no lengths, so the padded size
	// comes back: 13 bytes read as 16.
	std::vector<int> readBackSizes;
};

// Both header shapes occur. An even count fills the header, 4 * (2 + 2) = 16, while an odd one
// needs a padding word, 4 * (3 + 2) = 20 rounded up to 24.
const blobCase_s kBlobCases[] = {
	{"Empty", {}, Literal("\0\0\0\0\x08\0\0\0"), {}},
	{"OneChunkOfFive", {Literal("abcde")},
		Literal("\x01\0\0\0\x10\0\0\0\x18\0\0\0\0\0\0\0"
				"abcde\0\0\0"),
		{8}},
	{"FiveThenEmpty", {Literal("abcde"), {}},
		Literal("\x02\0\0\0\x10\0\0\0\x18\0\0\0\x18\0\0\0"
				"abcde\0\0\0"),
		{8, 0}},
	{"ThreeChunksNeedPaddedHeader", {Literal("a"), Literal("bb"), Literal("ccc")},
		Literal("\x03\0\0\0\x18\0\0\0\x20\0\0\0\x28\0\0\0\x30\0\0\0\0\0\0\0"
				"a\0\0\0\0\0\0\0"
				"bb\0\0\0\0\0\0"
				"ccc\0\0\0\0\0"),
		{8, 8, 8}},
	{"ThirteenReadsBackAsSixteen", {Literal("0123456789abc")},
		Literal("\x01\0\0\0\x10\0\0\0\x20\0\0\0\0\0\0\0"
				"0123456789abc\0\0\0"),
		{16}},
	{"EightNeedsNoPadding", {Literal("01234567"), Literal("x")},
		Literal("\x02\0\0\0\x10\0\0\0\x18\0\0\0\x20\0\0\0"
				"01234567"
				"x\0\0\0\0\0\0\0"),
		{8, 8}},
};

class ArchiveBlobTest : public testing::TestWithParam<blobCase_s> {};

TEST_P(ArchiveBlobTest, BlobIsByteExactAndChunksReadBackPadded) {
	const blobCase_s& c = GetParam();
	zoxArchive archive = Build(c.chunks);
	unsigned char* data = nullptr;
	int size = -1;
	archive.ToRawData(&data, &size);
	ASSERT_EQ(data, archive.m_pData) << "ToRawData hands out the archive's own blob";
	ASSERT_EQ(size, static_cast<int>(c.expected.size()));
	EXPECT_EQ(bytes_t(data, data + size), c.expected);
	ASSERT_EQ(archive.GetBlockCount(), static_cast<int32_t>(c.chunks.size()));
	for (size_t i = 0; i < c.chunks.size(); ++i) {
		int chunkSize = -1;
		const unsigned char* chunk = archive.GetChunk(static_cast<int>(i), &chunkSize);
		EXPECT_EQ(chunkSize, c.readBackSizes[i]) << "chunk " << i;
		// Measured from the start of the blob, so this checks the layout and not where the
		// allocation lies in memory.
		EXPECT_EQ((chunk - data) % zoxArchive::ALIGNMENT, 0) << "chunk " << i << " is not 8-aligned";
		EXPECT_EQ(bytes_t(chunk, chunk + c.chunks[i].size()), c.chunks[i]) << "chunk " << i;
	}
	EXPECT_EQ(zoxArchive::Validate(data, size), ARCHIVE_OK) << "the writer's own blob must pass the checks";
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveBlobTest, testing::ValuesIn(kBlobCases),
	[](const testing::TestParamInfo<blobCase_s>& info) { return std::string(info.param.name); });

// Two chunks need a 16-byte header and three need 24, so the chunks already there move up: offsets
// 16, 24, 32 become 24, 32, 40.
TEST(ArchiveTest, AddingTheThirdChunkShiftsEveryOffsetByEight) {
	zoxArchive archive = Build({Literal("a"), Literal("bb")});
	const bytes_t before = BlobOf(archive);
	archive.AddChunk(reinterpret_cast<const unsigned char*>("c"), 1);
	const bytes_t after = BlobOf(archive);
	for (size_t i = 1; i <= 3; ++i) {
		EXPECT_EQ(WordAt(after, i), WordAt(before, i) + 8) << "offset[" << i - 1 << "]";
	}
	// The new end offset: 24 bytes of header plus three chunks of 8.
	EXPECT_EQ(WordAt(after, 4), 48);
}

// Records are built chunk by chunk in spare room; a chunk taken from the
// archive's own blob must still arrive whole, whether the blob moves or not,
// and the result must be the blob built from independent copies.
TEST(ArchiveTest, ChunksCopiedFromTheArchiveItselfArriveWhole) {
	zoxArchive archive = Build({Literal("first chunk"), Literal("2")});
	std::vector<bytes_t> expected = {Literal("first chunk"), Literal("2")};
	for (int i = 0; i < 200; ++i) {
		// The archive holds i + 2 chunks at this point, so the source is chunk i: chunk 0 is
		// appended as chunk 2, 1 as 3, 2 as 4, and the first two texts go on alternating.
		const int source = i % archive.GetBlockCount();
		int size = 0;
		const unsigned char* chunk = archive.GetChunk(source, &size);
		// Saved before the call, because chunk points into the blob and may dangle once AddChunk
		// has moved it.
		expected.push_back(bytes_t(chunk, chunk + size));
		ASSERT_EQ(archive.AddChunk(chunk, size), i + 2);
	}
	EXPECT_EQ(BlobOf(archive), BlobOf(Build(expected))) << "self-copied chunks differ from independent ones";
}

// Chunks added together are the bytes of the same chunks added one by one,
// onto archives of odd and even counts, padded sizes and none, and onto an
// archive emptied by Clear, whose room still holds the record before.
struct addChunksCase_s {
	const char* name;
	int before;     // chunks already there
	int added;
	// With step 8 the sizes run 0, 8, 16, 1, 9, 17, so empty, aligned and padded chunks all occur.
	// The step is ignored when the chunks are the archive's own.
	int sizeStep;   // the i-th added chunk holds (i * sizeStep) % 23 bytes
	bool fromItself; // the added chunks are the archive's own
	int cleared = 0; // chunks the archive held before Clear (before is then 0)
};

// In the cleared cases the sizes decide whether the old room suffices: 60 chunks of 24 padded
// bytes outweigh 40 chunks of at most 24, while 4 such chunks are far less than 1000.
const addChunksCase_s kAddChunksCases[] = {
	{"NoneOntoNone", 0, 0, 1, false},
	{"OneOntoNone", 0, 1, 5, false},
	{"ThreeOntoOne", 1, 3, 7, false},
	{"ManyOntoTwo", 2, 1000, 3, false},
	{"EmptyAndPaddedSizes", 3, 40, 8, false},
	{"ItsOwnChunks", 5, 5, 1, true},
	{"IntoTheRoomOfACleared", 0, 40, 5, false, 60},
	{"PastTheRoomOfACleared", 0, 1000, 3, false, 4},
	// The record before, still in the room, added again over itself in
	// the other order.
	{"TheClearedRecordItself", 0, 6, 1, true, 6},
};


class ArchiveAddChunksTest : public testing::TestWithParam<addChunksCase_s> {};

TEST_P(ArchiveAddChunksTest, AreTheBytesOfAddingEachInTurn) {
	const addChunksCase_s& c = GetParam();
	std::vector<bytes_t> first;
	for (int i = 0; i < c.before; ++i) {
		first.push_back(bytes_t(static_cast<size_t>(i + 3), static_cast<unsigned char>('a' + i)));
	}
	zoxArchive together = Build(first);
	// The chunks of its own record, where they lie in the blob; for a
	// cleared archive, the record it was cleared of.
	std::vector<const unsigned char*> own;
	std::vector<int> ownSizes;
	std::vector<bytes_t> added;
	if (c.cleared > 0) {
		std::vector<bytes_t> record;
		for (int i = 0; i < c.cleared; ++i) {
			// 22 bytes pad to 24. The fill value wraps past 0xff from the 33rd chunk on but still
			// differs between the 60 chunks used at most.
			record.push_back(bytes_t(22, static_cast<unsigned char>(0xe0 + i)));
		}
		together.Copy(Build(record));
		for (int i = 0; i < c.cleared; ++i) {
			ownSizes.push_back(0);
			// The pointers are taken before Clear, since afterwards the count is 0 and a lookup
			// would be refused. They are still read later, so the test relies on Clear keeping the
			// allocation.
			own.push_back(together.GetChunk(i, &ownSizes.back()));
		}
		together.Clear();
		ASSERT_EQ(BlobOf(together), BlobOf(Build({}))) << "a cleared archive holds no chunk";
	} else {
		for (int i = 0; i < c.before; ++i) {
			ownSizes.push_back(0);
			own.push_back(together.GetChunk(i, &ownSizes.back()));
		}
	}
	// Which of its own chunks the i-th added one is.
	const auto ownAt = [&](int i) {
		// Called only for cases that reuse own chunks, where own has entries; an empty own would
		// mean a division by zero.
		const size_t which = static_cast<size_t>(i) % own.size();
		// For a cleared record of 6 the order is 5, 4, 3, 2, 1, 0, so the first chunk written
		// lands where the last one to be read lies.
		return c.cleared > 0 ? own.size() - 1 - which : which;
	};
	for (int i = 0; i < c.added; ++i) {
		if (c.fromItself) {
			const size_t which = ownAt(i);
			// An independent copy, taken before AddChunks can overwrite or move the blob; the
			// expected result is built from these.
			added.push_back(bytes_t(own[which], own[which] + ownSizes[which]));
		} else {
			added.push_back(bytes_t(static_cast<size_t>((i * c.sizeStep) % 23), static_cast<unsigned char>(i)));
		}
	}
	zoxArchive oneByOne = Build(first);
	static const unsigned char none = 0;
	for (const bytes_t& chunk : added) {
		oneByOne.AddChunk(chunk.empty() ? &none : chunk.data(), static_cast<int>(chunk.size()));
	}
	std::vector<const unsigned char*> chunks;
	std::vector<int> sizes;
	for (int i = 0; i < c.added; ++i) {
		const bytes_t& chunk = added[static_cast<size_t>(i)];
		// Its own chunks are passed where they lie in the blob.
		chunks.push_back(c.fromItself ? own[ownAt(i)]
									  : (chunk.empty() ? &none : chunk.data()));
		sizes.push_back(static_cast<int>(chunk.size()));
	}
	// AddChunks returns the index of the first chunk it added, which is the count before the call.
	// Adding none to an empty archive gives 0.
	EXPECT_EQ(together.AddChunks(chunks.data(), sizes.data(), c.added), c.before);
	EXPECT_EQ(BlobOf(together), BlobOf(oneByOne));
	// And it keeps growing as before.
	together.AddChunk(reinterpret_cast<const unsigned char*>("z"), 1);
	oneByOne.AddChunk(reinterpret_cast<const unsigned char*>("z"), 1);
	EXPECT_EQ(BlobOf(together), BlobOf(oneByOne));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveAddChunksTest, testing::ValuesIn(kAddChunksCases),
	[](const testing::TestParamInfo<addChunksCase_s>& info) { return std::string(info.param.name); });

TEST(ArchiveTest, SequentialReadingFollowsTheCursor) {
	zoxArchive archive = Build({Literal("0"), Literal("1"), Literal("2"), Literal("3"), Literal("4")});
	// Appending has not moved the cursor. It holds the index of the last chunk read, so -1 makes
	// chunk 0 the next one.
	EXPECT_EQ(archive.m_nCurrentBlock, -1);
	archive.GetChunk(3, nullptr);
	int size = 0;
	const unsigned char* next = archive.GetChunk(archive.m_nCurrentBlock + 1, &size);
	ASSERT_NE(next, nullptr);
	EXPECT_EQ(next[0], '4');
	EXPECT_EQ(archive.m_nCurrentBlock, 4);
	EXPECT_EQ(archive.NextChunk(&size), nullptr) << "no chunk after the last";
	EXPECT_EQ(archive.m_nCurrentBlock, 4) << "a failed NextChunk must not move the cursor";

	// The other-copy lookup applies the header to another blob, cursor unchanged.
	bytes_t copy = BlobOf(archive);
	// Word 3 is offset[2]: five chunks need a 32-byte header, so it is 32 + 2 * 8 = 48. The
	// changed byte shows which of the two blobs the lookup reads.
	copy[WordAt(copy, 1 + 2)] = 'X';
	EXPECT_EQ(*archive.GetChunk(copy.data(), 2, &size), 'X');
	EXPECT_EQ(archive.m_nCurrentBlock, 4);
	EXPECT_EQ(archive.GetOffset(2, &size), WordAt(copy, 3));
	EXPECT_EQ(size, 8);
}

TEST(ArchiveTest, ValuesAndTextsRoundTripThroughCheckedReaders) {
	zoxArchive archive;
	archive.Init();
	const int32_t number = -123456;
	const double wide = 2.5;
	const bool flag = true;
	// These calls write chunks 0 to 5. A chunk carries no type, so the readers below have to ask
	// for the same types in the same order.
	archive.AddValue(number);
	archive.AddString("hello");
	archive.AddValue(wide);
	archive.AddValue(flag);
	archive.AddString(nullptr);
	archive.AddChunk(reinterpret_cast<const unsigned char*>("abcdefgh"), 8);

	int32_t readNumber = 0;
	double readWide = 0;
	bool readFlag = false;
	ASSERT_TRUE(archive.NextValue(readNumber));
	EXPECT_EQ(readNumber, number);
	EXPECT_STREQ(archive.NextString(), "hello");
	ASSERT_TRUE(archive.NextValue(readWide));
	EXPECT_EQ(readWide, wide);
	ASSERT_TRUE(archive.NextValue(readFlag));
	EXPECT_TRUE(readFlag);
	EXPECT_STREQ(archive.NextString(), "") << "a null text is stored as an empty one";
	EXPECT_EQ(archive.NextString(), nullptr) << "eight bytes without a zero are not a text";
	EXPECT_EQ(archive.m_nCurrentBlock, 4) << "a refused text must not move the cursor";
	struct wide_s {
		char bytes[12];
	} tooWide;
	EXPECT_FALSE(archive.NextValue(tooWide)) << "a value longer than its chunk";
	EXPECT_EQ(archive.m_nCurrentBlock, 4);
	// Chunk 5 has been refused twice, as a text and as twelve bytes, and is still the next one.
	ASSERT_TRUE(archive.NextValue(readNumber)) << "any chunk at least as long as the value";
	EXPECT_EQ(0, std::memcmp(&readNumber, "abcd", 4));
	EXPECT_FALSE(archive.NextValue(readNumber)) << "past the last chunk";
}

// Several values read at once land, count and move the cursor exactly as
// the same values read one by one. Six of them: the sizes are checked four
// at a time, the last four overlapping, so a short chunk among the last two
// is found by the overlap alone.
TEST(ArchiveTest, ValuesReadTogetherMatchTheSameValuesReadOneByOne) {
	// Needs more than one 8-byte unit, so a chunk padded to 8 is too short for it, while the other
	// values fit into any chunk that is not empty.
	struct twelve_s {
		unsigned char bytes[12];
		bool operator==(const twelve_s& other) const { return std::memcmp(bytes, other.bytes, 12) == 0; }
	};
	// The defaults are values that no chunk here supplies, so a value left untouched can be told
	// from one that was read.
	struct values_s {
		int32_t a = -1;
		twelve_s b = {};
		int16_t c = -1;
		int32_t d = -1;
		twelve_s e = {};
		int64_t f = -1;
		bool operator==(const values_s& other) const {
			return a == other.a && b == other.b && c == other.c && d == other.d && e == other.e && f == other.f;
		}
	};
	// The sizes are those before padding, so 4 becomes 8 and 12 becomes 16. The field read counts
	// the values taken, and cursor is the position before the first read.
	const struct {
		const char* name;
		std::vector<int> sizes;
		int32_t cursor;
		int32_t read;
	} cases[] = {
		{"every chunk there and long enough", {4, 12, 2, 4, 12, 8}, -1, 6},
		{"longer chunks than the values", {8, 16, 8, 8, 16, 8, 8}, -1, 6},
		{"after a chunk already read", {4, 4, 12, 2, 4, 12, 8}, 0, 6},
		{"a chunk too short in the middle", {4, 8, 4, 4, 12, 8}, -1, 4},
		{"a first chunk too short", {0, 4, 12, 2, 4, 12, 8}, -1, 0},
		{"a chunk too short among the last two", {4, 12, 2, 4, 8, 8}, -1, 5},
		{"an empty last chunk", {4, 12, 2, 4, 12, 0}, -1, 5},
		{"chunks running out", {4, 12}, -1, 2},
		{"no chunks", {}, -1, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<bytes_t> chunks;
		for (size_t k = 0; k < c.sizes.size(); ++k) {
			bytes_t chunk(c.sizes[k]);
			for (size_t i = 0; i < chunk.size(); ++i) {
				// Chunk 0 starts at 1, chunk 1 at 17, chunk 2 at 33. With at most 16 bytes in a
				// chunk no two bytes agree and none is zero, so a value read from the wrong place
				// shows.
				chunk[i] = static_cast<unsigned char>(16 * k + i + 1);
			}
			chunks.push_back(chunk);
		}
		zoxArchive together = Build(chunks);
		zoxArchive oneByOne = Build(chunks);
		together.m_nCurrentBlock = c.cursor;
		oneByOne.m_nCurrentBlock = c.cursor;
		values_s read;
		values_s expected;
		int32_t expectedRead = 0;
		// A refused value consumes nothing, and the next value tries the same chunk. For "a chunk
		// too short in the middle": a takes chunk 0, b needs 12 bytes and is refused at chunk 1
		// with 8, c takes chunk 1, d chunk 2, e is refused at chunk 3 and f takes it. That makes 4
		// values, with the cursor at 3.
		expectedRead += oneByOne.NextValue(expected.a) ? 1 : 0;
		expectedRead += oneByOne.NextValue(expected.b) ? 1 : 0;
		expectedRead += oneByOne.NextValue(expected.c) ? 1 : 0;
		expectedRead += oneByOne.NextValue(expected.d) ? 1 : 0;
		expectedRead += oneByOne.NextValue(expected.e) ? 1 : 0;
		expectedRead += oneByOne.NextValue(expected.f) ? 1 : 0;
		EXPECT_EQ(expectedRead, c.read);
		EXPECT_EQ(together.NextValues(read.a, read.b, read.c, read.d, read.e, read.f), expectedRead);
		EXPECT_TRUE(read == expected);
		EXPECT_EQ(together.m_nCurrentBlock, oneByOne.m_nCurrentBlock);
	}
}

// ---------------------------------------------------------------------------
// Copies and ownership

TEST(ArchiveTest, CopyOwnsItsBlobAndKeepsTheCursor) {
	// Held by pointer so that the source can be destroyed before the copies are looked at.
	auto source = std::make_unique<zoxArchive>(Build({Literal("one"), Literal("two"), Literal("three")}));
	source->GetChunk(1, nullptr);
	const bytes_t expected = BlobOf(*source);

	zoxArchive constructed(*source);
	zoxArchive assigned;
	assigned.Init();
	assigned = *source;
	zoxArchive fromPointer;
	fromPointer = source.get();
	zoxArchive copied;
	copied.Copy(*source);
	// From here the copies stand alone; one that still shared the source's blob would read freed
	// memory.
	source.reset();

	for (zoxArchive* copy : {&constructed, &assigned, &fromPointer, &copied}) {
		EXPECT_TRUE(copy->m_bAllocated);
		EXPECT_EQ(copy->m_nCurrentBlock, 1);
		EXPECT_EQ(BlobOf(*copy), expected);
		// Owned: chunks can be added.
		EXPECT_EQ(copy->AddChunk(reinterpret_cast<const unsigned char*>("x"), 1), 3);
	}
}

TEST(ArchiveTest, CopyOfABorrowedBlobIsOwnedAndSelfAssignmentKeepsTheBlob) {
	zoxArchive original = Build({Literal("abc")});
	// Constructing from a bare blob pointer borrows the blob, so the owner must outlive the
	// borrower. Here original is declared first and therefore destroyed last.
	zoxArchive borrowed(original.m_pData);
	EXPECT_FALSE(borrowed.m_bAllocated);
	zoxArchive copy(borrowed);
	EXPECT_TRUE(copy.m_bAllocated);
	EXPECT_NE(copy.m_pData, original.m_pData);

	unsigned char* const blob = copy.m_pData;
	zoxArchive& self = copy;
	// An assignment that freed the old blob before copying would destroy its own source here.
	copy = self;
	EXPECT_EQ(copy.m_pData, blob) << "assigning an archive to itself must do nothing";
	borrowed = original;
	EXPECT_EQ(borrowed.m_pData, original.m_pData) << "the same blob is not copied";

	zoxArchive empty;
	zoxArchive emptyCopy(empty);
	EXPECT_EQ(emptyCopy.m_pData, nullptr);
	EXPECT_EQ(emptyCopy.m_nCurrentBlock, -1);
}

struct misuseCase_s {
	const char* name;
	// A plain function pointer, so the lambdas in the table cannot capture, and each builds the
	// archives it needs.
	void (*run)();
	// The texts of the failing conditions in the order they fail, compared as a whole list. A call
	// that breaks two, such as AddBeforeInit, names both, and rewording an assertion means
	// changing its text here.
	std::vector<std::string> conditions;
};

const misuseCase_s kMisuseCases[] = {
	{"AddToBorrowedBlob",
		[] {
			zoxArchive owner = Build({Literal("a")});
			zoxArchive borrowed(owner.m_pData);
			EXPECT_EQ(borrowed.AddChunk(reinterpret_cast<const unsigned char*>("b"), 1), -1);
			EXPECT_EQ(owner.GetBlockCount(), 1) << "the borrowed blob must stay unchanged";
		},
		{"m_bAllocated"}},
	{"AddBeforeInit",
		[] {
			zoxArchive archive;
			EXPECT_EQ(archive.AddChunk(reinterpret_cast<const unsigned char*>("b"), 1), -1);
		},
		{"m_pData", "m_bAllocated"}},
	{"AddNegativeSize",
		[] {
			zoxArchive archive = Build({});
			EXPECT_EQ(archive.AddChunk(reinterpret_cast<const unsigned char*>("b"), -1), -1);
			EXPECT_EQ(archive.GetTotalSize(), 8);
		},
		{"size >= 0"}},
	{"AddNullChunk",
		[] {
			zoxArchive archive = Build({});
			EXPECT_EQ(archive.AddChunk(nullptr, 0), -1);
		},
		{"chunk"}},
	{"LookupPastTheCount",
		[] {
			zoxArchive archive = Build({Literal("a")});
			// Preset to a wrong value, so that the 0 afterwards shows the failed lookup wrote it.
			int size = 99;
			EXPECT_EQ(archive.GetChunk(1, &size), nullptr);
			EXPECT_EQ(size, 0);
			EXPECT_EQ(archive.m_nCurrentBlock, -1);
		},
		{"block < GetBlockCount()"}},
	{"LookupBelowZero",
		[] {
			zoxArchive archive = Build({Literal("a")});
			int size = 99;
			EXPECT_EQ(archive.GetOffset(-1, &size), 0);
			EXPECT_EQ(size, 0);
		},
		{"block >= 0"}},
	{"AssignFromArchiveWithoutBlob",
		[] {
			zoxArchive target = Build({Literal("a")});
			zoxArchive empty;
			target = empty;
			EXPECT_EQ(target.m_pData, nullptr) << "the target is left without a blob";
		},
		{"m_pData"}},
	{"RawDataWithoutOutPointers",
		[] {
			zoxArchive archive = Build({});
			archive.ToRawData(nullptr, nullptr);
		},
		{"data", "size"}},
	{"DataSetRecordOfAnotherSize",
		[] {
			zoxArchiveDataSet set;
			set.Init();
			set.AddChunk(reinterpret_cast<const unsigned char*>("abcd"), 4);
			// The first record has set the record size to 4. The shorter one fails the assertion
			// but is still appended and takes a full place: 8 + 2 * 4 = 16 bytes, the second
			// record starting at 12.
			EXPECT_EQ(set.AddChunk(reinterpret_cast<const unsigned char*>("xy"), 2), 1);
			EXPECT_EQ(set.GetChunkCount(), 2) << "the differing record still counts";
			EXPECT_EQ(set.GetChunkSize(), 4);
			EXPECT_EQ(set.GetSize(), 16);
			EXPECT_EQ(0, std::memcmp(set.m_pData + 12, "xy", 2)) << "copied to the next record place";
		},
		{"GetChunkSize() == size"}},
	{"DataSetEmptyRecord",
		[] {
			zoxArchiveDataSet set;
			set.Init();
			EXPECT_EQ(set.AddChunk(reinterpret_cast<const unsigned char*>("a"), 0), -1);
			EXPECT_EQ(set.GetChunkCount(), 0);
		},
		{"size > 0"}},
};

class ArchiveMisuseTest : public testing::TestWithParam<misuseCase_s> {};

TEST_P(ArchiveMisuseTest, EngineMisuseFailsTheNamedAssertionAndChangesNothing) {
	AssertRecorder recorder;
	GetParam().run();
	EXPECT_EQ(recorder.Conditions(), GetParam().conditions);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveMisuseTest, testing::ValuesIn(kMisuseCases),
	[](const testing::TestParamInfo<misuseCase_s>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Nesting

TEST(ArchiveTest, NestedRecordsRoundTripThroughEveryReader) {
	// Built from the inside out: a chunk holds a copy of the bytes passed in, so inner must be
	// complete before it goes into middle, and middle before it goes into outer.
	zoxArchive inner;
	inner.Init();
	inner.AddValue(int32_t(7));
	inner.AddString("inner text");
	zoxArchive middle;
	middle.Init();
	middle.AddString("before");
	middle.AddChunk(inner.m_pData, inner.GetTotalSize());
	middle.AddValue(1.5f);
	zoxArchive outer;
	outer.Init();
	EXPECT_EQ(outer.AddArchive(middle), 0);
	outer.CopyChunk(middle, 1);
	EXPECT_EQ(middle.m_nCurrentBlock, 1) << "CopyChunk moves the source's cursor";

	bytes_t file = BlobOf(outer);
	zoxArchive read;
	// read borrows the bytes of file, so file has to stay alive and unchanged while read and the
	// archives opened from it are in use.
	ASSERT_EQ(zoxArchive::Open(file.data(), file.size(), read), ARCHIVE_OK);
	EXPECT_FALSE(read.m_bAllocated);

	zoxArchive readMiddle;
	ASSERT_EQ(read.OpenNextChunk(readMiddle), ARCHIVE_OK);
	EXPECT_STREQ(readMiddle.NextString(), "before");
	zoxArchive readInner;
	// Each archive has its own cursor, so reading readInner to its end leaves readMiddle ready for
	// its chunk 2.
	ASSERT_EQ(readMiddle.OpenNextChunk(readInner), ARCHIVE_OK);
	int32_t number = 0;
	ASSERT_TRUE(readInner.NextValue(number));
	EXPECT_EQ(number, 7);
	EXPECT_STREQ(readInner.NextString(), "inner text");
	float value = 0;
	ASSERT_TRUE(readMiddle.NextValue(value));
	EXPECT_EQ(value, 1.5f);

	// The copied chunk is the inner record again, read in place the trusted way.
	int size = 0;
	// This lookup also moves read's cursor to 1, its last chunk, which is why the OpenNextChunk at
	// the end finds no chunk.
	zoxArchive trusted(read.GetChunk(1, &size));
	// A blob's length is already a multiple of 8, so nesting adds no padding: 16 bytes of header,
	// 8 for the number and 16 for the text make 40.
	EXPECT_EQ(trusted.GetTotalSize(), size) << "a nested blob fills its padded chunk exactly";
	EXPECT_EQ(BlobOf(trusted), BlobOf(inner));
	EXPECT_EQ(read.OpenNextChunk(readInner), ARCHIVE_ERROR_NO_CHUNK);
}

TEST(ArchiveTest, DataSetChunkHoldsTheWholeDataSetBlob) {
	zoxArchiveDataSet set(4, 3);
	int size = 0;
	unsigned char* records = set.GetChunk(&size);
	EXPECT_EQ(size, 12);
	std::memcpy(records, "aaaabbbbcccc", 12);
	zoxArchive archive;
	archive.Init();
	archive <<= set;
	// The size is fetched in a call of its own. If the Open call below both set and passed it, the
	// order in which its arguments are evaluated would be left open.
	archive.GetChunk(0, &size);
	EXPECT_EQ(size, 24) << "20 bytes padded to 24";

	zoxArchiveDataSet read;
	// Open gets the padded 24 bytes for a data set of 20, so it has to accept bytes after the last
	// record.
	ASSERT_EQ(zoxArchiveDataSet::Open(archive.GetChunk(0, nullptr), size, read), ARCHIVE_OK);
	EXPECT_EQ(read.GetChunkSize(), 4);
	EXPECT_EQ(read.GetChunkCount(), 3);
	// The records follow two 32-bit words, the record size and the record count.
	EXPECT_EQ(read.m_pRecords, read.m_pData + 8);
	EXPECT_EQ(0, std::memcmp(read.m_pRecords, "aaaabbbbcccc", 12));
}

TEST(ArchiveTest, DataSetGrowsByDoublingAndCopiesOnAssignment) {
	zoxArchiveDataSet set;
	set.Init();
	EXPECT_EQ(set.m_iCapacity, 8);
	const char* records[] = {"abc", "def", "ghi", "jkl", "mno"};
	// The blob takes 8 bytes plus 3 for each record: 11, 14, 17, 20, 23. The capacity starts at 8
	// and doubles when it is exceeded, so it becomes 16 with the first record and 32 with the
	// third.
	const int32_t capacities[] = {16, 16, 32, 32, 32};
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ(set.AddChunk(reinterpret_cast<const unsigned char*>(records[i]), 3), i);
		EXPECT_EQ(set.m_iCapacity, capacities[i]) << "after record " << i;
	}
	EXPECT_EQ(set.GetSize(), 8 + 15);
	EXPECT_EQ(0, std::memcmp(set.m_pData + 8, "abcdefghijklmno", 15));

	zoxArchiveDataSet copy;
	copy = &set;
	EXPECT_NE(copy.m_pData, set.m_pData);
	EXPECT_EQ(copy.m_iCapacity, set.GetSize()) << "a copy is allocated at exactly the blob's size";
	EXPECT_EQ(0, std::memcmp(copy.m_pData, set.m_pData, set.GetSize()));

	// Archives of one size as records of a data set.
	zoxArchive a = Build({Literal("x")});
	zoxArchive b = Build({Literal("y")});
	zoxArchiveDataSet archives;
	archives.Init();
	archives <<= a;
	archives <<= b;
	// Each archive's whole blob is one record: 16 bytes of header and one chunk padded to 8.
	EXPECT_EQ(archives.GetChunkSize(), 24);
	EXPECT_EQ(archives.GetChunkCount(), 2);

	// The getters report the header words as they stand, so after the swap 3 reads as 0x03000000
	// and 5 as 0x05000000.
	copy.EndianSwap();
	EXPECT_EQ(copy.GetChunkSize(), 0x03000000);
	EXPECT_EQ(copy.GetChunkCount(), 0x05000000);
}

// ---------------------------------------------------------------------------
// Dictionary and bit-mask forms

TEST(ArchiveTest, DictionaryFormIsByteExact) {
	zoxArchive archive;
	archive.Init();
	// A dictionary is stored as a nested archive in which keys and values alternate as chunks.
	// Each chunk is a data set with one record, the text and its zero byte: 8 + 2 = 10 bytes,
	// padded to 16, which gives the offsets 16, 32 and 48.
	archive <<= zoxDict("a", "b");
	int size = 0;
	const unsigned char* chunk = archive.GetChunk(0, &size);
	const bytes_t expected = Literal(
		"\x02\0\0\0\x10\0\0\0\x20\0\0\0\x30\0\0\0"
		"\x02\0\0\0\x01\0\0\0a\0\0\0\0\0\0\0"
		"\x02\0\0\0\x01\0\0\0b\0\0\0\0\0\0\0");
	EXPECT_EQ(bytes_t(chunk, chunk + size), expected);

	archive <<= zoxDict();
	archive.GetChunk(1, &size);
	EXPECT_EQ(size, 8) << "an empty dictionary adds the empty archive";
}

TEST(ArchiveTest, DictionaryReadBackHoldsTheSamePairs) {
	zoxDict written;
	for (int i = 0; i < 40; ++i) {
		written.Add(zoxStr::Format("key%d", i), zoxStr::Format("value %d with text", i * 7));
	}
	written.Add("empty", "");
	zoxArchive archive;
	archive.Init();
	archive.AddString("before");
	archive <<= written;

	// Reading a dictionary takes the chunk after the cursor, so the cursor is first put on chunk
	// 0, the text.
	archive.GetChunk(0, nullptr);
	zoxDict read;
	ASSERT_TRUE(read >>= archive);
	EXPECT_EQ(archive.m_nCurrentBlock, 1);
	ASSERT_EQ(read.Count(), written.Count());
	// The pairs are looked up by key, so their order need not match, and the equal counts rule out
	// extra ones.
	for (const zoxHashKey& entry : written) {
		zoxStr value;
		ASSERT_TRUE(read.GetString(entry.Key(), value)) << entry.Key().c_str();
		EXPECT_STREQ(value.c_str(), entry.Value().c_str());
	}
	zoxDict none;
	EXPECT_FALSE(none >>= archive) << "no chunk left";
}

TEST(ArchiveTest, DictionaryArchiveWithThreeChunksYieldsOnePair) {
	zoxArchive pairs;
	pairs.Init();
	for (const char* text : {"k", "v", "dangling"}) {
		zoxArchiveDataSet set;
		set.Init();
		set.AddChunk(reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text) + 1));
		pairs <<= set;
	}
	zoxDict read;
	// Chunks are taken two at a time. The third has no partner, so it stays unread, and this does
	// not count as a failure.
	EXPECT_TRUE(pairs.ParseDict(read));
	EXPECT_EQ(read.Count(), 1u);
	zoxStr value;
	EXPECT_TRUE(read.GetString("k", value));
	EXPECT_STREQ(value.c_str(), "v");
	EXPECT_EQ(pairs.m_nCurrentBlock, 1) << "the cursor rests on the last chunk read";
}

TEST(ArchiveTest, DictionaryWithBrokenTextIsRefusedAfterTheGoodPairs) {
	zoxArchive dict;
	dict.Init();
	for (const char* text : {"k", "v"}) {
		zoxArchiveDataSet set;
		set.Init();
		set.AddChunk(reinterpret_cast<const unsigned char*>(text), 2);
		dict <<= set;
	}
	// A key whose text runs to the chunk's end without a zero byte.
	dict.AddChunk(reinterpret_cast<const unsigned char*>("\x08\0\0\0\x01\0\0\0abcdefgh"), 16);
	dict.AddChunk(reinterpret_cast<const unsigned char*>("\x02\0\0\0\x01\0\0\0v\0"), 10);
	zoxDict read;
	// The first pair is already in the dictionary when chunk 2 is reached. That record's 8 bytes
	// fill its chunk to the end, so there is no padding that could supply the missing zero.
	EXPECT_FALSE(dict.ParseDict(read));
	EXPECT_EQ(read.Count(), 1u) << "pairs before the broken one stay";
}

TEST(ArchiveTest, BitMaskRoundTripsAndShortMasksReadBackPadded) {
	zoxBitMask<unsigned char> mask(70);
	mask.Set(0);
	mask.Set(9);
	mask.Set(69);
	zoxBitMask<unsigned char> none;
	zoxArchive archive;
	archive.Init();
	archive <<= mask;
	archive <<= none;
	// A five-byte mask as another writer may have stored it.
	zoxArchive five = Build({Literal("\x01\x02\x03\x04\x05")});
	archive.AddChunk(five.m_pData, five.GetTotalSize());

	zoxBitMask<unsigned char> read;
	// Each read takes the next chunk of the archive, so the three reads meet the three masks in
	// the order they were stored.
	ASSERT_TRUE(read >>= archive);
	EXPECT_EQ(read.ByteCount(), mask.ByteCount());
	// 70 bits need 9 bytes, which pad to 16, so 128 bits lie within the stored mask.
	for (uint64_t bit = 0; bit < 128; ++bit) {
		EXPECT_EQ(read.Test(bit), mask.Test(bit)) << "bit " << bit;
	}
	ASSERT_TRUE(read >>= archive) << "a mask without storage is stored without a chunk";
	EXPECT_EQ(read.ByteCount(), mask.ByteCount()) << "reading no chunk leaves the mask unchanged";

	// The five stored bytes come back as eight, the padding appearing as clear bits.
	ASSERT_TRUE(read >>= archive);
	ASSERT_EQ(read.ByteCount(), 8u);
	EXPECT_EQ(0, std::memcmp(read.Bytes(), "\x01\x02\x03\x04\x05\0\0\0", 8));
}

TEST(ArchiveTest, BitMaskWithEmptyChunkIsRefusedAndLeftUnchanged) {
	// One chunk of no bytes. This differs from the empty archive stored for a mask without
	// storage, which the reader accepts.
	zoxArchive emptyChunk = Build({{}});
	zoxArchive archive;
	archive.Init();
	archive.AddChunk(emptyChunk.m_pData, emptyChunk.GetTotalSize());
	zoxBitMask<unsigned char> mask(8);
	mask.Set(3);
	EXPECT_FALSE(mask >>= archive);
	EXPECT_TRUE(mask.Test(3));
	EXPECT_EQ(mask.ByteCount(), 8u);
}

// ---------------------------------------------------------------------------
// Byte order

TEST(ArchiveTest, EndianSwapTwiceRestoresTheHeader) {
	// Counts 0 to 5 cover headers with and without a padding word.
	for (int count = 0; count <= 5; ++count) {
		std::vector<bytes_t> chunks(count, Literal("abc"));
		zoxArchive archive = Build(chunks);
		const bytes_t before = BlobOf(archive);
		archive.EndianSwap();
		// Taken from the earlier copy, because the swapped header no longer gives a usable size.
		const int32_t total = static_cast<int32_t>(before.size());
		bytes_t swapped(archive.m_pData, archive.m_pData + total);
		for (int32_t i = 0; i < count + 2; ++i) {
			EXPECT_EQ(WordAt(swapped, i), static_cast<int32_t>(__builtin_bswap32(WordAt(before, i))))
				<< count << " chunks, header word " << i;
		}
		EXPECT_EQ(bytes_t(swapped.begin() + zoxArchive::HeaderSize(count), swapped.end()),
			bytes_t(before.begin() + zoxArchive::HeaderSize(count), before.end()))
			<< "chunks are left alone";
		archive.EndianSwap();
		EXPECT_EQ(bytes_t(archive.m_pData, archive.m_pData + total), before) << count << " chunks";

		// An outside blob in the other byte order becomes readable.
		heapBlob_s foreign(swapped, swapped.size());
		// In the wrong order the header cannot pass: without chunks its end offset reads
		// 0x08000000 instead of 8, and one chunk gives a count of 0x01000000.
		EXPECT_NE(zoxArchive::Validate(foreign.data, foreign.size), ARCHIVE_OK);
		ASSERT_TRUE(zoxArchive::EndianSwap(foreign.data, foreign.size));
		EXPECT_EQ(zoxArchive::Validate(foreign.data, foreign.size), ARCHIVE_OK);
	}
}

TEST(ArchiveTest, EndianSwapOfAnOutsideBlobRefusesCountsPastItsEnd) {
	// Count 3 in the other byte order, but only room for one offset.
	bytes_t blob = Literal("\0\0\0\x03\0\0\0\x18");
	heapBlob_s outside(blob, blob.size());
	// Swapped, the count is 3 and calls for five words, 20 bytes, where only 8 exist. This has to
	// be noticed before the first word is changed, or the blob would be left half swapped.
	EXPECT_FALSE(zoxArchive::EndianSwap(outside.data, outside.size));
	EXPECT_EQ(bytes_t(outside.data, outside.data + outside.size), blob) << "a refused blob stays unchanged";
	EXPECT_FALSE(zoxArchive::EndianSwap(outside.data, 4));
	EXPECT_FALSE(zoxArchive::EndianSwap(nullptr, 8));
}

// ---------------------------------------------------------------------------
// Checked reading of outside blobs

struct rejectCase_s {
	const char* name;
	bytes_t blob;
	archiveError_e expected;
};

// HugeCount guards the size arithmetic: 4 * (0x7fffffff + 2) does not fit in 32 bits, and wrapped
// around it would be 4, which seems to fit the 8-byte blob. In the last case offset[1] is 256 in a
// blob of 24 bytes, and offset[2] goes back to 24.
const rejectCase_s kRejectCases[] = {
	{"Empty", {}, ARCHIVE_ERROR_TRUNCATED},
	{"ShorterThanEmptyArchive", Literal("\0\0\0\0\x08\0\0"), ARCHIVE_ERROR_TRUNCATED},
	{"NegativeCount", Literal("\xff\xff\xff\xff\x08\0\0\0"), ARCHIVE_ERROR_BAD_COUNT},
	{"CountNeedsLongerHeader", Literal("\x02\0\0\0\x10\0\0\0\x18\0\0\0"), ARCHIVE_ERROR_TRUNCATED},
	{"HugeCount", Literal("\xff\xff\xff\x7f\x08\0\0\0"), ARCHIVE_ERROR_TRUNCATED},
	{"FirstOffsetIsNotHeaderSize", Literal("\x01\0\0\0\x08\0\0\0\x10\0\0\0\0\0\0\0"), ARCHIVE_ERROR_BAD_OFFSET},
	{"OffsetNotAligned",
		Literal("\x01\0\0\0\x10\0\0\0\x14\0\0\0\0\0\0\0"
				"abcd\0\0\0\0"),
		ARCHIVE_ERROR_BAD_OFFSET},
	{"OffsetsGoBackwards",
		Literal("\x02\0\0\0\x10\0\0\0\x18\0\0\0\x10\0\0\0"
				"abcdefgh"),
		ARCHIVE_ERROR_BAD_OFFSET},
	{"NegativeOffset",
		Literal("\x02\0\0\0\x10\0\0\0\xf8\xff\xff\xff\x10\0\0\0"
				"abcdefgh"),
		ARCHIVE_ERROR_BAD_OFFSET},
	{"ChunkEndsPastBlob",
		Literal("\x01\0\0\0\x10\0\0\0\x20\0\0\0\0\0\0\0"
				"abcdefgh"),
		ARCHIVE_ERROR_OUT_OF_BOUNDS},
	{"EmptyArchiveClaimsMore", Literal("\0\0\0\0\x10\0\0\0"), ARCHIVE_ERROR_BAD_OFFSET},
	// The first fault names the error, though a later offset is broken too.
	{"ChunkEndsPastBlobBeforeOffsetsGoBack",
		Literal("\x02\0\0\0\x10\0\0\0\0\x01\0\0\x18\0\0\0"
				"abcdefgh"),
		ARCHIVE_ERROR_OUT_OF_BOUNDS},
};

class ArchiveRejectTest : public testing::TestWithParam<rejectCase_s> {};

TEST_P(ArchiveRejectTest, BrokenBlobIsRefusedWithoutReadingOutsideIt) {
	const rejectCase_s& c = GetParam();
	heapBlob_s blob(c.blob, c.blob.size());
	// The target starts with a chunk of its own, so a call that replaced or freed it before
	// finishing its checks would show.
	zoxArchive out = Build({Literal("kept")});
	const bytes_t before = BlobOf(out);
	EXPECT_EQ(zoxArchive::Validate(blob.data, blob.size), c.expected);
	EXPECT_EQ(zoxArchive::Open(blob.data, blob.size, out), c.expected);
	EXPECT_EQ(zoxArchive::OpenCopy(blob.data, blob.size, out), c.expected);
	EXPECT_EQ(BlobOf(out), before) << "a refused blob leaves the target alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveRejectTest, testing::ValuesIn(kRejectCases),
	[](const testing::TestParamInfo<rejectCase_s>& info) { return std::string(info.param.name); });

// A save-like blob: records nested three deep, texts, a dictionary and a mask.
bytes_t NestedSample() {
	zoxArchive leaf;
	leaf.Init();
	leaf.AddString("leaf");
	leaf.AddValue(int64_t(42));
	zoxArchive record;
	record.Init();
	record.AddChunk(leaf.m_pData, leaf.GetTotalSize());
	record <<= zoxDict({{"name", "value"}, {"x", "1"}});
	zoxBitMask<unsigned char> mask(16);
	mask.Set(5);
	record <<= mask;
	// The record becomes chunk 1 of top, with the leaf, the dictionary and the mask as its own
	// chunks 0, 1 and 2. The corruption test sets its cursors by these places.
	zoxArchive top;
	top.Init();
	top.AddValue(int32_t(8));
	top.AddChunk(record.m_pData, record.GetTotalSize());
	top.AddString("tail");
	return BlobOf(top);
}

TEST(ArchiveTest, EveryTruncationOfANestedBlobIsRefused) {
	const bytes_t sample = NestedSample();
	// The last offset equals the full length, so with a single byte less the last chunk already
	// ends past the blob; shorter still, the header itself is cut off.
	for (size_t length = 0; length < sample.size(); ++length) {
		heapBlob_s blob(sample, length);
		EXPECT_NE(zoxArchive::Validate(blob.data, blob.size), ARCHIVE_OK) << "length " << length;
	}
	heapBlob_s whole(sample, sample.size());
	zoxArchive archive;
	ASSERT_EQ(zoxArchive::Open(whole.data, whole.size, archive), ARCHIVE_OK);
	uint32_t sum = 0;
	// The 5 holds only while no plain chunk of the sample passes as an archive, so changing the
	// sample's values can change it.
	EXPECT_EQ(WalkEverything(archive, sum), 5) << "top, record, leaf, dictionary and mask archives";
}

TEST(ArchiveTest, CorruptedNestedBlobsAreReadOnlyWithinTheirBounds) {
	const bytes_t sample = NestedSample();
	const unsigned char patterns[] = {0x00, 0x01, 0x08, 0x7f, 0x80, 0xff};
	int accepted = 0;
	for (size_t position = 0; position < sample.size(); ++position) {
		for (unsigned char pattern : patterns) {
			bytes_t corrupted = sample;
			corrupted[position] = pattern;
			heapBlob_s blob(corrupted, corrupted.size());
			zoxArchive archive;
			// A refusal is a proper outcome here. What is tested is that no read leaves the heap
			// block, whichever way the checks decide.
			if (zoxArchive::Open(blob.data, blob.size, archive) != ARCHIVE_OK) {
				continue;
			}
			++accepted;
			uint32_t sum = 0;
			WalkEverything(archive, sum);
			zoxDict dict;
			// The walk has moved the cursor. Setting it to 0 makes chunk 1, the record, the next
			// one; the same step inside the record skips the leaf and leads to the dictionary and
			// then the mask.
			archive.m_nCurrentBlock = 0;
			zoxArchive record;
			if (archive.OpenNextChunk(record) == ARCHIVE_OK) {
				record.m_nCurrentBlock = 0;
				dict >>= record;
				zoxBitMask<unsigned char> mask;
				mask >>= record;
			}
		}
	}
	EXPECT_GT(accepted, 0) << "payload bytes can change without breaking the header";
}

// ---------------------------------------------------------------------------
// Files

class ArchiveFileTest : public testing::Test {
protected:
	void SetUp() override {
		// mkdtemp writes the chosen name over the X characters, so this must be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/zoxArchiveTestXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_folder = pattern;
		// The provider is a lambda without captures, so it can reach the folder only through a
		// static. It hands out c_str(), so the string must stay unchanged while the provider is in
		// use.
		s_folder = m_folder;
		m_previousFolder = zoxBaseFolder::SetProvider([] { return s_folder.c_str(); });
	}
	void TearDown() override {
		// Put back first, so that later tests do not resolve names against a removed folder.
		zoxBaseFolder::SetProvider(m_previousFolder);
		std::remove((m_folder + "/save.bin").c_str());
		std::remove((m_folder + "/short.bin").c_str());
		std::remove((m_folder + "/set.bin").c_str());
		// rmdir removes only an empty folder, so a test that writes a file under a new name has to
		// add that name above.
		rmdir(m_folder.c_str());
	}
	static bytes_t ReadFile(const std::string& path) {
		bytes_t bytes;
		if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
			// An int, so that a byte of 0xff stays distinct from EOF.
			int c;
			while ((c = std::fgetc(file)) != EOF) {
				bytes.push_back(static_cast<unsigned char>(c));
			}
			std::fclose(file);
		}
		return bytes;
	}

	std::string m_folder;
	static inline std::string s_folder;
	zoxBaseFolder::provider_t m_previousFolder = nullptr;
};

TEST_F(ArchiveFileTest, WrittenBlobIsUnchangedAndReadsBack) {
	zoxArchive archive = Build({Literal("abcde"), Literal("second")});
	// With true the name is resolved against the folder set up by the fixture; the read below
	// passes false together with a full path.
	ASSERT_TRUE(archive.WriteToFile("save.bin", true));
	EXPECT_EQ(ReadFile(m_folder + "/save.bin"), BlobOf(archive));

	zoxArchive read;
	ASSERT_EQ(zoxArchive::ReadFromFile(zoxStr((m_folder + "/save.bin").c_str()), false, read), ARCHIVE_OK);
	EXPECT_TRUE(read.m_bAllocated);
	EXPECT_EQ(BlobOf(read), BlobOf(archive));
	zoxArchive relative;
	ASSERT_EQ(zoxArchive::ReadFromFile("save.bin", true, relative), ARCHIVE_OK);
	EXPECT_EQ(BlobOf(relative), BlobOf(archive));

	zoxArchiveDataSet set;
	set.Init();
	set.AddChunk(reinterpret_cast<const unsigned char*>("rec"), 3);
	ASSERT_TRUE(set.WriteToFile("set.bin"));
	// The file holds the bare blob of 8 + 3 = 11 bytes; padding comes in only when a data set
	// becomes a chunk of an archive.
	EXPECT_EQ(ReadFile(m_folder + "/set.bin"), Literal("\x03\0\0\0\x01\0\0\0rec"));
}

TEST_F(ArchiveFileTest, UnreadableOrShortFilesAreRefused) {
	zoxArchive archive = Build({Literal("abcde")});
	EXPECT_FALSE(archive.WriteToFile("missing-folder/save.bin", true));
	zoxArchive read;
	EXPECT_EQ(zoxArchive::ReadFromFile("missing.bin", true, read), ARCHIVE_ERROR_FILE);

	const bytes_t blob = BlobOf(archive);
	std::FILE* file = std::fopen((m_folder + "/short.bin").c_str(), "wb");
	ASSERT_NE(file, nullptr);
	std::fwrite(blob.data(), 1, blob.size() - 1, file);
	std::fclose(file);
	// The blob has 24 bytes and the file 23: the 16-byte header is whole, but its last offset, 24,
	// lies past the end.
	EXPECT_EQ(zoxArchive::ReadFromFile("short.bin", true, read), ARCHIVE_ERROR_OUT_OF_BOUNDS);
	EXPECT_EQ(read.m_pData, nullptr);

	// Opening for writing cuts the file to zero length. An empty file can be read, so it is
	// reported as a truncated blob and not as a file error.
	file = std::fopen((m_folder + "/short.bin").c_str(), "wb");
	std::fclose(file);
	EXPECT_EQ(zoxArchive::ReadFromFile("short.bin", true, read), ARCHIVE_ERROR_TRUNCATED);
}

}
