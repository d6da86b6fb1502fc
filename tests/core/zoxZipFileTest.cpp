/*
 * Runs the zip reader over archives that ZipBuilder assembles in memory, both well-formed ones and
 * ones with a planted defect, and compares bytes, positions and error codes. The fixture tests
 * take a sourceKind_e and run once per kind, so the same expectations hold for an image, a file
 * and a file opened with the in-memory flag. Tables of cases drive the larger tests: a lambda
 * alters a base entry or archive, then one shared body opens, reads and checks it. The plain tests
 * below them call ReadDirectory on raw bytes and check name comparison, null handles and reopened
 * handles.
 */
#include "core/zoxZipFile.h"

#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Text that deflates well but not to nothing, so inflate runs several blocks.
std::string SampleText(size_t size, uint32_t seed) {
	// Each round adds six characters, so the loop may overshoot the size by up to five. For 200000
	// it runs 33334 rounds, reaches 200004 and the final resize cuts four.
	std::string text;
	text.reserve(size);
	uint32_t state = seed;
	while (text.size() < size) {
		// Unsigned arithmetic wraps modulo 2^32, so one seed gives the same text in every run and
		// the expected bytes can be rebuilt instead of stored.
		state = state * 1664525u + 1013904223u;
		text += "word";
		// The top byte is 0 to 255 and its remainder by 26 is 0 to 25, which keeps the letter
		// within 'a' to 'z'. The corrupt-stored case relies on this small alphabet.
		text += static_cast<char>('a' + (state >> 24) % 26);
		text += (state & 0x100) ? ' ' : '\n';
	}
	text.resize(size);
	return text;
}

// The two file kinds write the same temporary file and differ in the flag passed to unzOpen. A new
// kind also needs a branch in SourceName and Open and a place in the Values list at the
// instantiation.
enum sourceKind_e { SOURCE_IMAGE, SOURCE_FILE, SOURCE_FILE_IN_MEMORY };

// The result becomes the suffix of the generated test names. GoogleTest wants these unique and
// made of letters, digits or underscores, so it has no spaces.
const char* SourceName(sourceKind_e kind) {
	switch (kind) {
	case SOURCE_IMAGE:
		return "Image";
	case SOURCE_FILE:
		return "File";
	// The default branch stands for SOURCE_FILE_IN_MEMORY. A kind added without its own case would
	// get this name too and clash with it.
	default:
		return "FileInMemory";
	}
}

// Opens archive bytes through one of the three kinds of source; the bytes
// and the temporary file outlive the handle.
class archiveSource_t {
public:
	// The bytes come by value and are moved into m_bytes, so the body has to read the member: the
	// parameter has been emptied by then. If the file can't be created nothing is reported here,
	// and the test stops at its check of the opened handle.
	archiveSource_t(sourceKind_e kind, std::vector<uint8_t> bytes, const std::string& path)
		: m_bytes(std::move(bytes)), m_path(path), m_kind(kind) {
		if (kind != SOURCE_IMAGE) {
			std::FILE* file = std::fopen(path.c_str(), "wb");
			if (file) {
				// data() of an empty vector may be null, so the write is skipped. The file is
				// still created, with a length of zero.
				if (!m_bytes.empty()) {
					std::fwrite(m_bytes.data(), 1, m_bytes.size(), file);
				}
				std::fclose(file);
			}
		}
	}
	// The tests declare the source before the handle and close the handle inside the same scope,
	// so the file is removed after unzClose. That also frees the path for the next case of a loop,
	// which reuses the same name.
	~archiveSource_t() {
		if (m_kind != SOURCE_IMAGE) {
			std::remove(m_path.c_str());
		}
	}
	// Every call opens a new handle that the caller ends with unzClose. The image branch passes a
	// pointer into m_bytes, so keep the source object alive until then.
	unzFile Open() const {
		switch (m_kind) {
		case SOURCE_IMAGE:
			return unzOpenImage(m_bytes.data(), m_bytes.size());
		case SOURCE_FILE:
			return unzOpen(m_path.c_str(), false);
		default:
			return unzOpen(m_path.c_str(), true);
		}
	}

private:
	std::vector<uint8_t> m_bytes;
	std::string m_path;
	sourceKind_e m_kind;
};

// The parameter selects how an archive is opened. Tests hand GetParam() to archiveSource_t and
// otherwise don't look at it, so no expectation differs between kinds.
class zoxZipFileTest : public ::testing::TestWithParam<sourceKind_e> {
protected:
	void SetUp() override {
		m_folder = NewTestFolder("zoxZipFileTest");
	}
	void TearDown() override { RemoveTestFolder(m_folder); }
	std::string PathFor(const std::string& name) const { return (m_folder / name).string(); }

	// As a member it lives from before SetUp until after TearDown, so every archive call of a test
	// falls within its lifetime.
	ScopedFakePlatformApp m_app;
	std::filesystem::path m_folder;
};

// ---------------------------------------------------------------------------
// Reading entries of well-formed and damaged archives

struct entryCase_s {
	// The label is shown in failure traces and is also a key: the look-then-read test picks its
	// rows by it. Renaming a row here without changing that list would silently drop the row from
	// that test.
	const char* label;
	// What differs from the base entry ("a.txt", kText, deflated) and its
	// archive; the entry is added after.
	void (*change)(ZipBuilder& zip, zipFixtureEntry_s& entry);
	// The result of reading the first entry whole; on UNZ_OK its bytes must equal the data.
	int expected;
};

// It sits at namespace scope because the table's lambdas are plain function pointers and can't
// capture. They use it when a test runs, not while the table is being built.
const std::string kText = SampleText(200000, 7);

// A row states only its difference from the base entry. The test fills in the name and kText
// first, then calls change, then adds the entry, so a change may overwrite any of the defaults.
const entryCase_s kEntryCases[] = {
	{"Stored", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.method = 0; }, UNZ_OK},
	{"Deflated", [](ZipBuilder&, zipFixtureEntry_s&) {}, UNZ_OK},
	{"EmptyDeflated", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.data = ""; }, UNZ_OK},
	{"ArchiveComment", [](ZipBuilder& zip, zipFixtureEntry_s&) { zip.comment = "built by the test"; }, UNZ_OK},
	{"PrependedBytes", [](ZipBuilder& zip, zipFixtureEntry_s&) { zip.prefix = std::string(70000, 'M'); }, UNZ_OK},
	{"DataDescriptorDeflated", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.dataDescriptor = true; }, UNZ_OK},
	{"DataDescriptorStored",
		[](ZipBuilder&, zipFixtureEntry_s& entry) {
			// Stored bytes carry no end mark of their own, unlike a deflate stream, so with the
			// sizes in a trailing descriptor the reader has to take the length from the central
			// directory.
			entry.method = 0;
			entry.dataDescriptor = true;
		},
		UNZ_OK},
	{"LocalExtraField",
		[](ZipBuilder&, zipFixtureEntry_s& entry) {
			// The entry's data begins after the local extra field. An offset worked out from the
			// central field, 7 bytes instead of 300, would start the read 293 bytes too early.
			entry.localExtra = std::string(300, 'x');
			entry.extra = "central";
		},
		UNZ_OK},
	// What everyday tools write but this reader does not read has codes of its own.
	{"UnknownMethod", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.method = 12; }, UNZ_BADMETHOD},
	{"AesMethodIsEncryption", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.method = 99; }, UNZ_ENCRYPTED},
	{"Zip64SizesInTheLocalHeaderOnly", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.localZip64 = true; },
		UNZ_ZIP64},
	{"LocalMethodDiffers", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.localMethod = 0; }, UNZ_BADZIPFILE},
	{"EncryptedFlag", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.flags = 1; }, UNZ_ENCRYPTED},
	// A first byte of 0xFF is a deflate block of the reserved type.
	{"CorruptDeflateData", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.corruptAt = 0; }, Z_DATA_ERROR},
	{"CorruptStoredData",
		[](ZipBuilder&, zipFixtureEntry_s& entry) {
			// Nothing decodes stored data, so the checksum alone can notice the change. SampleText
			// emits only lower-case letters, spaces and newlines, so '#' is sure to differ from
			// the byte it replaces.
			entry.method = 0;
			entry.corruptAt = 1000;
			entry.corruptValue = '#';
		},
		UNZ_CRCERROR},
	{"WrongCrc", [](ZipBuilder&, zipFixtureEntry_s& entry) { entry.crcXor = 0x10; }, UNZ_CRCERROR},
	{"StoredDataRunsPastTheArchive",
		[](ZipBuilder&, zipFixtureEntry_s& entry) {
			// Both sizes are raised together so that they still agree, as stored data requires.
			// The directory therefore reads well, and the failure comes when the source runs out
			// long before 5000000 bytes.
			entry.method = 0;
			entry.compressedSizeOverride = 5000000;
			entry.uncompressedSizeOverride = 5000000;
		},
		UNZ_ERRNO},
	// A whole read must not take the bytes it got for all it asked.
	{"DeflatedDataRunsPastTheArchive",
		[](ZipBuilder&, zipFixtureEntry_s& entry) { entry.compressedSizeOverride = 5000000; }, UNZ_ERRNO},
	{"DeflateStreamEndsBeforeItsSize",
		[](ZipBuilder&, zipFixtureEntry_s& entry) {
			// The stream ends after 200000 bytes while 200100 are stated. The missing 100 must be
			// an error and not a short success.
			entry.uncompressedSizeOverride = static_cast<int64_t>(kText.size()) + 100;
		},
		UNZ_BADZIPFILE},
	// The first bytes of the stream fill the stated size; the rest is never
	// read, and what was read fails its CRC.
	{"DeflateStreamLongerThanItsSize",
		[](ZipBuilder&, zipFixtureEntry_s& entry) {
			// 199900 bytes are produced and the read stops there. The recorded checksum covers all
			// 200000, so the two can't match.
			entry.uncompressedSizeOverride = static_cast<int64_t>(kText.size()) - 100;
		},
		UNZ_CRCERROR},
};

// The planted damage concerns the entry and not the directory, so opening and moving to the first
// entry must succeed in every row. Only the whole read may differ, and its code is what the row
// states.
TEST_P(zoxZipFileTest, ReadsEntriesWholeAndReportsEveryDamage) {
	for (const entryCase_s& test : kEntryCases) {
		SCOPED_TRACE(test.label);
		ZipBuilder zip;
		zipFixtureEntry_s entry;
		entry.name = "a.txt";
		entry.data = kText;
		test.change(zip, entry);
		zip.Add(entry);
		archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
		unzFile file = source.Open();
		ASSERT_NE(file, nullptr) << "the archive itself is sound and must open";
		ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
		unz_file_info_s info;
		ASSERT_EQ(unzGetCurrentFileInfo(file, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
		// The extra byte keeps the buffer non-empty for the EmptyDeflated row, whose size is 0, so
		// data() is a real pointer there as well.
		std::vector<uint8_t> buffer(static_cast<size_t>(info.uncompressedSize) + 1);
		const int result = zoxZipFile::ReadCurrentEntryWhole(file, buffer.data(), info.uncompressedSize);
		EXPECT_EQ(result, test.expected);
		if (test.expected == UNZ_OK) {
			// The comparison uses the builder's copy and not kText, because a row may have
			// replaced the data, as EmptyDeflated does.
			const std::string& data = zip.entries[0].data;
			// This has to stop the test on a mismatch: std::equal takes its length from data and
			// would run beyond the buffer if the reported size were smaller.
			ASSERT_EQ(info.uncompressedSize, static_cast<int64_t>(data.size()));
			EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin())) << "the bytes differ from the source";
		}
		// Closing the archive answers UNZ_OK even after a failed read. The entry's error belongs
		// to the read and doesn't stick to the handle.
		EXPECT_EQ(unzClose(file), UNZ_OK);
	}
}

TEST_P(zoxZipFileTest, LookingAtAnEntryThenReadingItWholeGivesItsBytesOrItsDamage) {
	// As the file system reads: a look at the entry, then the whole read.
	// A local extra field longer than the central one leaves the data
	// outside what the look read along with the header.
	const char* const labels[] = {"Stored", "Deflated", "LocalExtraField", "WrongCrc", "CorruptDeflateData"};
	for (const entryCase_s& test : kEntryCases) {
		// The labels are compared through std::string, since == on two const char pointers would
		// compare addresses.
		if (std::find_if(std::begin(labels), std::end(labels),
				[&](const char* label) { return std::string(label) == test.label; }) == std::end(labels)) {
			continue;
		}
		SCOPED_TRACE(test.label);
		ZipBuilder zip;
		// Putting another entry first gives the tested one a non-zero offset and the index 1 in
		// zip.entries. It also provides the second entry for the check at the end.
		zip.Add("before.txt", SampleText(3000, 2), 8);
		zipFixtureEntry_s entry;
		entry.name = "a.txt";
		entry.data = kText;
		test.change(zip, entry);
		zip.Add(entry);
		archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
		unzFile file = source.Open();
		ASSERT_NE(file, nullptr);
		ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
		ASSERT_EQ(unzGoToNextFile(file), UNZ_OK);
		unz_file_info_s info;
		ASSERT_EQ(unzGetCurrentFileInfo(file, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
		// The look answers UNZ_OK for the WrongCrc and CorruptDeflateData rows too. Damage inside
		// the data shows up only in the whole read that follows.
		ASSERT_EQ(zoxZipFile::CheckCurrentEntry(file), UNZ_OK);
		std::vector<uint8_t> buffer(static_cast<size_t>(info.uncompressedSize) + 1);
		EXPECT_EQ(zoxZipFile::ReadCurrentEntryWhole(file, buffer.data(), info.uncompressedSize), test.expected);
		if (test.expected == UNZ_OK) {
			const std::string& data = zip.entries[1].data;
			EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin())) << "the bytes differ from the source";
		}
		// The entry before, read the same way afterwards, is not confused with it.
		ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
		ASSERT_EQ(unzGetCurrentFileInfo(file, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
		ASSERT_EQ(zoxZipFile::CheckCurrentEntry(file), UNZ_OK);
		std::vector<uint8_t> first(static_cast<size_t>(info.uncompressedSize));
		ASSERT_EQ(zoxZipFile::ReadCurrentEntryWhole(file, first.data(), info.uncompressedSize), UNZ_OK);
		const std::string& before = zip.entries[0].data;
		EXPECT_TRUE(std::equal(before.begin(), before.end(), first.begin()));
		EXPECT_EQ(unzClose(file), UNZ_OK);
	}
}

// Covers a deflated and a stored entry with one buffer larger than both. The first read returns
// the entry's length, 11 or 12, and not the 100 bytes asked for.
TEST_P(zoxZipFileTest, ReadLongerThanTheEntryAnswersItsSizeThenZero) {
	ZipBuilder zip;
	zip.Add("a.txt", "short entry", 8).Add("b.txt", "stored entry", 0);
	archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
	unzFile file = source.Open();
	ASSERT_NE(file, nullptr);
	// A locate needs a current entry to start from and misses without one, so the walk is started
	// before the loop.
	ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
	for (const char* name : {"a.txt", "b.txt"}) {
		SCOPED_TRACE(name);
		ASSERT_EQ(unzLocateFile(file, name, 1), UNZ_OK);
		ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
		EXPECT_EQ(unzeof(file), 0);
		char buffer[100] = {};
		const int read = unzReadCurrentFile(file, buffer, sizeof(buffer));
		EXPECT_EQ(read, std::strcmp(name, "a.txt") == 0 ? 11 : 12);
		EXPECT_EQ(unztell(file), read);
		EXPECT_EQ(unzeof(file), 1);
		// A further read at the end returns 0 and no error code, which is what lets callers loop
		// until the result is no longer positive.
		EXPECT_EQ(unzReadCurrentFile(file, buffer, sizeof(buffer)), 0) << "the end of an entry reads as 0";
		EXPECT_EQ(unzCloseCurrentFile(file), UNZ_OK);
	}
	unzClose(file);
}

TEST_P(zoxZipFileTest, EntryReadInSmallPiecesMatchesAndPassesItsCrc) {
	ZipBuilder zip;
	zip.Add("a.txt", kText, 8);
	archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
	unzFile file = source.Open();
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
	ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
	std::string out;
	// 200000 is not a multiple of 777: 257 full pieces make 199689 bytes and 311 remain, so the
	// last piece is a short one.
	char piece[777];
	int read = 0;
	while ((read = unzReadCurrentFile(file, piece, sizeof(piece))) > 0) {
		out.append(piece, static_cast<size_t>(read));
		// Moving the source between reads must not disturb the entry.
		unz_file_info_s info;
		unzGetCurrentFileInfo(file, &info, nullptr, 0, nullptr, 0, nullptr, 0);
	}
	// The loop also ends on a negative error code, so this separates a clean end from a failed
	// read.
	EXPECT_EQ(read, 0);
	EXPECT_EQ(out, kText);
	// The checksum is gathered over all the pieces and judged on closing, so UNZ_OK here means
	// that splitting the reads didn't disturb it.
	EXPECT_EQ(unzCloseCurrentFile(file), UNZ_OK);
	unzClose(file);
}

TEST_P(zoxZipFileTest, WrongCrcReadsThroughAndIsReportedWhenClosed) {
	zipFixtureEntry_s entry;
	entry.name = "a.txt";
	entry.data = kText;
	entry.crcXor = 1;
	ZipBuilder zip;
	zip.Add(entry);
	archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
	unzFile file = source.Open();
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
	// Closing part-way through is no CRC failure: nothing was claimed whole.
	ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
	char buffer[64];
	ASSERT_EQ(unzReadCurrentFile(file, buffer, sizeof(buffer)), 64);
	EXPECT_EQ(unzCloseCurrentFile(file), UNZ_OK);
	// Opening the entry again starts it from its first byte. Had it gone on after the 64 bytes
	// already read, the next read would return 199936.
	ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
	std::vector<char> whole(kText.size());
	// The read itself succeeds in full and closing the entry reports the mismatch.
	// ReadCurrentEntryWhole, by contrast, gives the same code as its own result.
	EXPECT_EQ(unzReadCurrentFile(file, whole.data(), static_cast<uint32_t>(whole.size())),
		static_cast<int>(kText.size()));
	EXPECT_EQ(unzCloseCurrentFile(file), UNZ_CRCERROR);
	unzClose(file);
}

// ---------------------------------------------------------------------------
// Walking the directory

TEST_P(zoxZipFileTest, WalksTheDirectoryInOrderAndStopsAfterTheLastEntry) {
	ZipBuilder zip;
	zip.Add("first.txt", "1").Add("second/deeper.cfg", "22", 0).Add("Third.TXT", "333");
	zip.entries[1].comment = "a comment";
	zip.entries[1].extra = "extra!";
	archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
	unzFile file = source.Open();
	ASSERT_NE(file, nullptr);
	unz_global_info_s global;
	ASSERT_EQ(unzGetGlobalInfo(file, &global), UNZ_OK);
	EXPECT_EQ(global.entryCount, 3u);

	std::vector<std::string> names;
	std::vector<uint64_t> positions;
	int err = unzGoToFirstFile(file);
	while (err == UNZ_OK) {
		char name[64];
		char comment[64];
		// Extra data is raw bytes without a terminator, so it is compared by its length of 6. The
		// name and comment buffers start uninitialised, so those checks do depend on the reader
		// ending the strings.
		char extra[64] = {};
		unz_file_info_s info;
		ASSERT_EQ(unzGetCurrentFileInfo(file, &info, name, sizeof(name), extra, sizeof(extra), comment,
					  sizeof(comment)),
			UNZ_OK);
		names.emplace_back(name);
		if (names.size() == 2) {
			EXPECT_STREQ(comment, "a comment");
			EXPECT_EQ(std::string(extra, 6), "extra!");
		}
		uint64_t position = 0;
		ASSERT_EQ(unzGetCurrentFileInfoPosition(file, &position), UNZ_OK);
		// Collected to be compared with the builder's own offsets and then used as jump targets
		// further down.
		positions.push_back(position);
		err = unzGoToNextFile(file);
	}
	EXPECT_EQ(err, UNZ_END_OF_LIST_OF_FILE);
	EXPECT_EQ(unzGoToNextFile(file), UNZ_END_OF_LIST_OF_FILE) << "the last entry stays the last";
	EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "second/deeper.cfg", "Third.TXT"}));
	EXPECT_EQ(positions, zip.centralPositions);

	// Jumping back by position makes that entry current again.
	ASSERT_EQ(unzSetCurrentFileInfoPosition(file, positions[1]), UNZ_OK);
	char name[64];
	ASSERT_EQ(unzGetCurrentFileInfo(file, nullptr, name, sizeof(name), nullptr, 0, nullptr, 0), UNZ_OK);
	EXPECT_STREQ(name, "second/deeper.cfg");
	// The zeroed buffer provides the terminator after the two bytes read, so the string comparison
	// is valid.
	char data[8] = {};
	ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
	EXPECT_EQ(unzReadCurrentFile(file, data, sizeof(data)), 2);
	EXPECT_STREQ(data, "22");
	EXPECT_EQ(unzCloseCurrentFile(file), UNZ_OK);
	EXPECT_EQ(unzGoToNextFile(file), UNZ_OK) << "the walk goes on from a jumped-to entry";
	EXPECT_EQ(unzGoToNextFile(file), UNZ_END_OF_LIST_OF_FILE) << "and ends at the directory's end";

	// A position that holds no central record leaves no current entry.
	ASSERT_EQ(unzSetCurrentFileInfoPosition(file, positions[1] + 1), UNZ_OK);
	// The jump to the bad position itself answered UNZ_OK. The problem shows on the next operation
	// that needs a current entry.
	EXPECT_EQ(unzOpenCurrentFile(file), UNZ_PARAMERROR);
	unzClose(file);
}

TEST_P(zoxZipFileTest, LocateFindsByCaseRuleAndAMissLeavesThePreviousEntryCurrent) {
	ZipBuilder zip;
	zip.Add("defs/Bikes.txt", "bikes").Add("defs/enemies.txt", "enemies");
	archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
	unzFile file = source.Open();
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(unzLocateFile(file, "defs/enemies.txt", 1), UNZ_END_OF_LIST_OF_FILE)
		<< "there is no current entry before the walk starts";
	ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);

	struct locate_s {
		const char* name;
		int caseSensitivity;
		int result;
		// The entry expected to be current after the call, for hits and misses alike.
		const char* current;
	};
	// The rows run in order on one handle, so each starts where the last one left off. The third
	// finds the first entry while the second is current, so a search covers the whole directory
	// and not just what follows.
	const locate_s cases[] = {
		{"defs/enemies.txt", 1, UNZ_OK, "defs/enemies.txt"},
		{"defs/bikes.txt", 1, UNZ_END_OF_LIST_OF_FILE, "defs/enemies.txt"},
		{"DEFS/BIKES.TXT", 2, UNZ_OK, "defs/Bikes.txt"},
		{"defs/missing.txt", 0, UNZ_END_OF_LIST_OF_FILE, "defs/Bikes.txt"},
	};
	for (const locate_s& test : cases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(unzLocateFile(file, test.name, test.caseSensitivity), test.result);
		char name[64];
		ASSERT_EQ(unzGetCurrentFileInfo(file, nullptr, name, sizeof(name), nullptr, 0, nullptr, 0), UNZ_OK);
		EXPECT_STREQ(name, test.current);
	}
	// A name of 256 characters is refused as a bad argument, which differs from the answer for a
	// name that is not found.
	EXPECT_EQ(unzLocateFile(file, std::string(256, 'a').c_str(), 1), UNZ_PARAMERROR);
	unzClose(file);
}

TEST(zoxZipFileNames, CompareFollowsTheCaseRule) {
	struct compare_s {
		const char* a;
		const char* b;
		int caseSensitivity;
		int sign;
	};
	// Rule 1 compares exactly, so 'a' (97) sorts after 'A' (65); rules 0 and 2 ignore case. In the
	// last row '_' (95) and '[' (91) are no letters, so folding leaves them and the result is
	// positive.
	const compare_s cases[] = {
		{"abc", "abc", 1, 0},
		{"abc", "ABC", 1, 1},
		{"abc", "ABC", 0, 0},
		{"abc", "ABC", 2, 0},
		{"ab", "abc", 0, -1},
		{"abd", "ABC", 0, 1},
		{"a_b", "A[B", 0, 1},
	};
	for (const compare_s& test : cases) {
		SCOPED_TRACE(std::string(test.a) + " vs " + test.b);
		const int result = unzStringFileNameCompare(test.a, test.b, test.caseSensitivity);
		// Reduces the result to -1, 0 or 1, because the sign matters here and not the size of the
		// difference.
		EXPECT_EQ((result > 0) - (result < 0), test.sign);
	}
}

TEST_P(zoxZipFileTest, HoldsFieldsSignExtendedAndUnpacksTheDate) {
	zipFixtureEntry_s entry;
	entry.name = "a.txt";
	entry.data = "x";
	// As a signed 16-bit value 0x8001 is 32769 - 65536 = -32767, the number expected below.
	entry.internalAttributes = 0x8001;
	entry.externalAttributes = 0x81A40000; // a Unix mode in the upper half
	entry.versionMadeBy = 0x031E;
	// The upper half 0x5A8C splits into 45, 4 and 12: 1980 + 45 is 2025, April, day 12. The lower
	// half 0x6B2D splits into 13, 25 and 13, and seconds are stored halved, so 13 gives 26.
	entry.dosDateTime = 0x5A8C6B2D; // 2025-04-12 13:25:26
	ZipBuilder zip;
	zip.Add(entry);
	archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
	unzFile file = source.Open();
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
	unz_file_info_s info;
	ASSERT_EQ(unzGetCurrentFileInfo(file, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
	EXPECT_EQ(info.internalAttributes, -32767);
	// The 32-bit value is made signed before it is widened, giving -2119958528. Comparing with the
	// unsigned 2175008768 would fail; the checksum below follows the same rule.
	EXPECT_EQ(info.externalAttributes, static_cast<int64_t>(static_cast<int32_t>(0x81A40000u)));
	EXPECT_EQ(info.versionMadeBy, 0x031E);
	EXPECT_EQ(info.method, 8);
	EXPECT_EQ(info.crc32, static_cast<int64_t>(static_cast<int32_t>(ZipBuilder::Crc("x"))));
	EXPECT_EQ(info.nameLength, 5);
	EXPECT_EQ(info.date.year, 2025u);
	EXPECT_EQ(info.date.month, 3u) << "months count from 0";
	EXPECT_EQ(info.date.day, 12u);
	EXPECT_EQ(info.date.hour, 13u);
	EXPECT_EQ(info.date.minute, 25u);
	EXPECT_EQ(info.date.second, 26u);
	unzClose(file);
}

TEST_P(zoxZipFileTest, GlobalCommentAndLocalExtraFieldReadBack) {
	zipFixtureEntry_s entry;
	entry.name = "a.txt";
	entry.data = "x";
	entry.localExtra = "LOCALXTRA";
	ZipBuilder zip;
	zip.Add(entry);
	zip.comment = "pack comment";
	archiveSource_t source(GetParam(), zip.Build(), PathFor("archive.zpf"));
	unzFile file = source.Open();
	ASSERT_NE(file, nullptr);
	char comment[64];
	EXPECT_EQ(unzGetGlobalComment(file, comment, sizeof(comment)), 12);
	EXPECT_STREQ(comment, "pack comment");
	// Four bytes hold "pack" with no room for a terminator, so the count is checked and the buffer
	// is not read as a string.
	char cut[4];
	EXPECT_EQ(unzGetGlobalComment(file, cut, sizeof(cut)), 4) << "a small buffer takes what fits";

	EXPECT_EQ(unzGetLocalExtrafield(file, nullptr, 0), UNZ_PARAMERROR) << "no entry is open";
	ASSERT_EQ(unzGoToFirstFile(file), UNZ_OK);
	ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
	// A null buffer of size 0 asks for the length, here the 9 bytes of LOCALXTRA. The same call
	// was refused above because no entry was open.
	EXPECT_EQ(unzGetLocalExtrafield(file, nullptr, 0), 9);
	char extra[16] = {};
	EXPECT_EQ(unzGetLocalExtrafield(file, extra, 5), 5);
	EXPECT_EQ(std::string(extra), "LOCAL");
	char data[4] = {};
	EXPECT_EQ(unzReadCurrentFile(file, data, sizeof(data)), 1) << "reading the extra field moved the source";
	EXPECT_EQ(data[0], 'x');
	EXPECT_EQ(unzCloseCurrentFile(file), UNZ_OK);
	unzClose(file);
}

INSTANTIATE_TEST_SUITE_P(Sources, zoxZipFileTest,
	::testing::Values(SOURCE_IMAGE, SOURCE_FILE, SOURCE_FILE_IN_MEMORY),
	[](const ::testing::TestParamInfo<sourceKind_e>& info) { return std::string(SourceName(info.param)); });

// ---------------------------------------------------------------------------
// The pure directory reader: whole archives in, directory or error out

struct directoryCase_s {
	const char* label;
	// Called inside the test loop, so each archive is built when its row is reached. A
	// std::function can hold the lambdas of the table directly.
	std::function<std::vector<uint8_t>()> build;
	int expected;
	// The entries expected in the array, also on failure: those read before the first error stay
	// in it.
	std::vector<std::string> names;
};

// Takes the builder by reference so that a row can set options before the build and look up
// centralPositions after it.
std::vector<uint8_t> ThreeEntries(ZipBuilder& zip) {
	zip.Add("a.txt", "a").Add("b/b.txt", "bb").Add("c.cfg", "ccc", 0);
	return zip.Build();
}

// Without an archive comment the end record is the last 22 bytes, so bytes.size() - 22 + n is byte
// n of it. The rows that patch single bytes of that record rely on this.
const directoryCase_s kDirectoryCases[] = {
	{"ThreeEntries",
		[] {
			ZipBuilder zip;
			return ThreeEntries(zip);
		},
		UNZ_OK, {"a.txt", "b/b.txt", "c.cfg"}},
	// An archive of no entries is nothing but its end record, at position 0.
	{"EmptyArchive", [] { return ZipBuilder().Build(); }, UNZ_OK, {}},
	{"LongestComment",
		[] {
			ZipBuilder zip;
			zip.Add("a.txt", "a");
			// Record and comment together come to 22 + 65513 = 65535 bytes and are still found.
			// The next row's 22 + 65535 = 65557 put the start of the record out of reach.
			zip.comment = std::string(65535 - 22, 'c');
			return zip.Build();
		},
		UNZ_OK, {"a.txt"}},
	{"EndRecordBeyondTheSearch",
		[] {
			ZipBuilder zip;
			zip.Add("a.txt", "a");
			zip.comment = std::string(65535, 'c');
			return zip.Build();
		},
		UNZ_BADZIPFILE, {}},
	{"FileCutInTheCentralDirectory",
		[] {
			ZipBuilder zip;
			std::vector<uint8_t> bytes = ThreeEntries(zip);
			// The cut falls ten bytes into the second central record and takes the end record with
			// it, so not even the intact first entry is listed.
			bytes.resize(zip.centralPositions[1] + 10);
			return bytes;
		},
		UNZ_BADZIPFILE, {}},
	{"EndRecordCountsMissingRecords",
		[] {
			ZipBuilder zip;
			// The end record still counts three entries while one central record is written, so
			// reading stops after a.txt.
			zip.centralRecordsWritten = 1;
			return ThreeEntries(zip);
		},
		UNZ_END_OF_LIST_OF_FILE, {"a.txt"}},
	{"CentralRecordWithBadSignature",
		[] {
			ZipBuilder zip;
			std::vector<uint8_t> bytes = ThreeEntries(zip);
			bytes[zip.centralPositions[2]] = 'X';
			return bytes;
		},
		UNZ_BADZIPFILE, {"a.txt", "b/b.txt"}},
	{"EndRecordTruncatedByTheFileEnd",
		[] {
			ZipBuilder zip;
			std::vector<uint8_t> bytes = ThreeEntries(zip);
			bytes.erase(bytes.end() - 5, bytes.end());
			return bytes;
		},
		UNZ_BADZIPFILE, {}},
	{"EntryCountsDisagree",
		[] {
			ZipBuilder zip;
			std::vector<uint8_t> bytes = ThreeEntries(zip);
			// Byte 8 starts the count for this disk, while the total that follows it still says 3.
			bytes[bytes.size() - 22 + 8] = 2; // entries on this disk
			return bytes;
		},
		UNZ_BADZIPFILE, {}},
	{"SecondDisk",
		[] {
			ZipBuilder zip;
			std::vector<uint8_t> bytes = ThreeEntries(zip);
			bytes[bytes.size() - 22 + 4] = 1;
			return bytes;
		},
		UNZ_BADZIPFILE, {}},
	{"DirectoryClaimsMoreBytesThanPrecedeIt",
		[] {
			ZipBuilder zip;
			std::vector<uint8_t> bytes = ThreeEntries(zip);
			// Byte 15 is the top byte of the directory size, so the claim becomes at least
			// 0x7F000000 bytes, far more than the archive holds.
			bytes[bytes.size() - 22 + 15] = 0x7f; // size of the directory
			return bytes;
		},
		UNZ_BADZIPFILE, {}},
	{"ThirtyTwoThousandSevenHundredSixtyEightEntries",
		[] {
			ZipBuilder zip;
			zip.entryCountOverride = 0x8000;
			return ThreeEntries(zip);
		},
		UNZ_TOOMANYENTRIES, {}},
	// The classic fields are sound, but the ZIP64 records between the
	// directory and the end record would be taken for a prefix.
	{"Zip64EndRecord",
		[] {
			ZipBuilder zip;
			zip.zip64EndRecord = true;
			return ThreeEntries(zip);
		},
		UNZ_ZIP64, {}},
	{"Zip64SizesInTheCentralRecord",
		[] {
			ZipBuilder zip;
			zipFixtureEntry_s entry;
			entry.name = "big.bin";
			entry.data = "x";
			// All ones in a 32-bit size field is the ZIP64 marker for a value kept elsewhere,
			// hence a different code from the plain oversized value in the next row.
			entry.compressedSizeOverride = 0xFFFFFFFF;
			entry.uncompressedSizeOverride = 0xFFFFFFFF;
			zip.Add("a.txt", "a").Add(entry);
			return zip.Build();
		},
		UNZ_ZIP64, {"a.txt"}},
	{"SizeOfTwoGigabytes",
		[] {
			ZipBuilder zip;
			zipFixtureEntry_s entry;
			entry.name = "huge.bin";
			entry.data = "x";
			// 0x80000000 is one more than the largest signed 32-bit value and is not the ZIP64
			// marker, so the record counts as bad.
			entry.uncompressedSizeOverride = 0x80000000;
			zip.Add(entry);
			return zip.Build();
		},
		UNZ_BADZIPFILE, {}},
};

TEST(zoxZipFileDirectory, ReadDirectoryAnswersTheDirectoryOrTheFirstError) {
	for (const directoryCase_s& test : kDirectoryCases) {
		SCOPED_TRACE(test.label);
		const std::vector<uint8_t> bytes = test.build();
		zoxArray<zoxZipFile::entry_s> entries;
		EXPECT_EQ(zoxZipFile::ReadDirectory(bytes.data(), bytes.size(), entries), test.expected);
		std::vector<std::string> names;
		for (const zoxZipFile::entry_s& entry : entries) {
			names.emplace_back(entry.name.c_str());
		}
		EXPECT_EQ(names, test.names);
	}
}

TEST(zoxZipFileDirectory, SelfExtractingPrefixIsSkippedThroughPrefixBytes) {
	ZipBuilder zip;
	// The prefix is 17 characters of script and 5000 zero bytes, 5017 in all. The recorded offsets
	// leave it out, so the reader has to add it to each position itself.
	zip.prefix = "#!/bin/sh\nexit 0\n" + std::string(5000, '\0');
	zip.Add("inside.txt", "found me");
	const std::vector<uint8_t> bytes = zip.Build();
	zoxArray<zoxZipFile::entry_s> entries;
	ASSERT_EQ(zoxZipFile::ReadDirectory(bytes.data(), bytes.size(), entries), UNZ_OK);
	ASSERT_EQ(entries.Length(), 1u);
	EXPECT_EQ(entries[0].centralPos, zip.centralPositions[0]) << "positions are relative to the archive's own start";
	unzFile file = unzOpenImage(bytes.data(), bytes.size());
	ASSERT_NE(file, nullptr);
	// The position from ReadDirectory goes in unchanged, so both interfaces must count from the
	// same start of the archive.
	ASSERT_EQ(unzSetCurrentFileInfoPosition(file, entries[0].centralPos), UNZ_OK);
	char data[16];
	ASSERT_EQ(zoxZipFile::ReadCurrentEntryWhole(file, reinterpret_cast<uint8_t*>(data), 8), UNZ_OK);
	EXPECT_EQ(std::string(data, 8), "found me");
	unzClose(file);
}

TEST(zoxZipFileDirectory, EveryOperationRefusesANullHandle) {
	unz_global_info_s global;
	unz_file_info_s info;
	uint64_t position = 0;
	char buffer[8];
	EXPECT_EQ(unzClose(nullptr), UNZ_PARAMERROR);
	EXPECT_EQ(unzGetGlobalInfo(nullptr, &global), UNZ_PARAMERROR);
	EXPECT_EQ(unzGetGlobalComment(nullptr, buffer, sizeof(buffer)), UNZ_PARAMERROR);
	EXPECT_EQ(unzGoToFirstFile(nullptr), UNZ_PARAMERROR);
	EXPECT_EQ(unzGoToNextFile(nullptr), UNZ_PARAMERROR);
	EXPECT_EQ(unzGetCurrentFileInfoPosition(nullptr, &position), UNZ_PARAMERROR);
	EXPECT_EQ(unzSetCurrentFileInfoPosition(nullptr, 0), UNZ_PARAMERROR);
	EXPECT_EQ(unzGetCurrentFileInfo(nullptr, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_PARAMERROR);
	EXPECT_EQ(unzLocateFile(nullptr, "a", 1), UNZ_PARAMERROR);
	EXPECT_EQ(unzOpenCurrentFile(nullptr), UNZ_PARAMERROR);
	EXPECT_EQ(unzReadCurrentFile(nullptr, buffer, sizeof(buffer)), UNZ_PARAMERROR);
	EXPECT_EQ(unztell(nullptr), UNZ_PARAMERROR);
	EXPECT_EQ(unzeof(nullptr), UNZ_PARAMERROR);
	EXPECT_EQ(unzGetLocalExtrafield(nullptr, nullptr, 0), UNZ_PARAMERROR);
	EXPECT_EQ(unzCloseCurrentFile(nullptr), UNZ_PARAMERROR);
	EXPECT_EQ(unzOpen("/nonexistent/zoxZipFileTest.zpf", false), nullptr);
	EXPECT_EQ(unzReOpen("/nonexistent/zoxZipFileTest.zpf", nullptr), nullptr);
}

TEST(zoxZipFileDirectory, ReOpenedHandleReadsOnItsOwnStream) {
	// This test has no fixture folder, so the process id keeps test processes running side by side
	// from sharing the file.
	const std::string path =
		(std::filesystem::temp_directory_path() / ("zoxZipFileReOpen_" + std::to_string(::getpid()) + ".zpf"))
			.string();
	ZipBuilder zip;
	zip.Add("a.txt", "alpha").Add("b.txt", "beta");
	zip.WriteTo(path);
	unzFile first = unzOpen(path.c_str(), false);
	ASSERT_NE(first, nullptr);
	ASSERT_EQ(unzGoToFirstFile(first), UNZ_OK);
	ASSERT_EQ(unzLocateFile(first, "b.txt", 1), UNZ_OK);
	// The entry is opened before the handle is copied, so the test can show what the copy takes
	// over: the current entry, but not the open read.
	ASSERT_EQ(unzOpenCurrentFile(first), UNZ_OK);
	unzFile second = unzReOpen(path.c_str(), first);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(unzReadCurrentFile(second, nullptr, 0), UNZ_PARAMERROR) << "the copy has no open entry";
	uint8_t data[8] = {};
	EXPECT_EQ(zoxZipFile::ReadCurrentEntryWhole(second, data, 4), UNZ_OK) << "but the same current entry";
	EXPECT_EQ(std::string(reinterpret_cast<char*>(data)), "beta");
	// The second handle has just read the same entry to its end. Getting all four bytes here shows
	// that the two don't share a read position.
	EXPECT_EQ(unzReadCurrentFile(first, data, 4), 4) << "the first handle's open entry is untouched";
	EXPECT_EQ(unzClose(second), UNZ_OK);
	EXPECT_EQ(unzClose(first), UNZ_OK);
	std::remove(path.c_str());
}

}
