/*
 * Runs the platform's file layer against real files in a throwaway folder. TempFolderTest makes
 * that folder and the helpers that reach into it with the standard library, so results are judged
 * independently of the code under test; FileTreeTest adds a fixed tree, and the parametrised
 * classes add a table of cases. Files() is one shared object that holds the open directory walk
 * itself, so a test that opens a walk must close it again. Asserts and warnings that a test
 * provokes go to ScopedFakePlatformApp, whose boxes and printed text are then compared.
 */
#include "platform/zoxPlatformFile.h"

#include "framework/zoxArray.h"
#include "framework/zoxFileHandle.h"
#include "platform/generic/zoxPlatformFileGeneric.h"
#include "support/FakePlatformApp.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolderTest : public testing::Test {
protected:
	void SetUp() override {
		std::string pattern = (fs::temp_directory_path() / "zoxfileXXXXXX").string();
		// mkdtemp replaces the six X inside the string's own buffer, so m_root must be taken from
		// it afterwards. It holds no trailing slash; Path adds the one between.
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		m_root = pattern;
	}
	void TearDown() override {
		std::error_code ignored;
		// The owner's rights come back first, because a folder without them could not be emptied.
		// The error_code overloads keep a failed cleanup from throwing out of TearDown.
		fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ignored);
		fs::remove_all(m_root, ignored);
	}

	// Path under the folder, with a trailing slash for folders.
	std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

	// Makes the parent folders as needed and replaces an existing file. The stream closes when the
	// method returns, so the bytes are readable for the next call.
	void WriteFile(const std::string& relative, const std::string& content) const {
		fs::create_directories(fs::path(Path(relative)).parent_path());
		std::ofstream out(Path(relative), std::ios::binary);
		out << content;
	}

	// A missing file reads as an empty string here, so a test that must tell the two apart also
	// asks fs::exists.
	std::string ReadFile(const std::string& relative) const {
		std::ifstream in(Path(relative), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	zoxPlatformFile& Files() { return *zoxPlatform::cFile; }

	std::string m_root;
};

std::vector<std::string> ToVector(const zoxArray<zoxStr>& list) {
	std::vector<std::string> out;
	for (const zoxStr& entry : list) {
		out.emplace_back(entry.c_str());
	}
	return out;
}

// Works on its own copy, so the caller can still check the order in which the entries were found.
std::vector<std::string> Sorted(std::vector<std::string> values) {
	std::sort(values.begin(), values.end());
	return values;
}

// Counts the slashes: top.txt has depth 0, mods/a.zpf 1 and deep/er/mods/z.zpf 3.
size_t Depth(const std::string& path) {
	return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

// ---------------------------------------------------------------------------
// Searches and listings

class FileTreeTest : public TempFolderTest {
protected:
	void SetUp() override {
		TempFolderTest::SetUp();
		for (const char* file : {"top.txt", ".dotfile.zpf", "mods/a.zpf", "mods/readme.txt", "x/mods/a.zpf",
				 "deep/er/mods/z.zpf", ".hidden/mods/h.zpf", "x/.git/mods/g.zpf"}) {
			// The path serves as the content too. The tree holds a hidden file at the top and
			// files below two hidden folders, .hidden and x/.git, so that the rule for files and
			// the rule for folders can be told apart.
			WriteFile(file, file);
		}
		// WriteFile makes folders only on the way to a file, so an empty one has to be made by
		// hand.
		fs::create_directories(Path("empty"));
	}
};

struct matchCase_s {
	const char* name;
	const char* pattern;
	// An int rather than the enum, so that the table can also carry 2 for the unknown mode; the
	// test casts it at the call.
	int mode;
	// Must be written in sorted order, since the test sorts what it found before comparing. A
	// leading dot sorts before the letters.
	std::vector<std::string> expected;
};

// GoogleTest finds this by the argument's type and prints the case by its name instead of dumping
// its bytes.
void PrintTo(const matchCase_s& c, std::ostream* os) {
	*os << c.name;
}

// The pattern is compared with the path relative to the root. In x/mods/a.zpf the text mods/
// stands at position 2, so FILEMATCH_CONTAINS takes the file and FILEMATCH_BEGINSWITH does not.
const matchCase_s kMatchCases[] = {
	{"BeginsWithModsOnlyAtTheTop", "mods/", zoxPlatformFile::FILEMATCH_BEGINSWITH, {"mods/a.zpf", "mods/readme.txt"}},
	{"ContainsModsAtAnyDepth", "mods/", zoxPlatformFile::FILEMATCH_CONTAINS,
		{"deep/er/mods/z.zpf", "mods/a.zpf", "mods/readme.txt", "x/mods/a.zpf"}},
	{"ContainsExtensionIncludesHiddenFilesNotHiddenFolders", ".zpf", zoxPlatformFile::FILEMATCH_CONTAINS,
		{".dotfile.zpf", "deep/er/mods/z.zpf", "mods/a.zpf", "x/mods/a.zpf"}},
	{"EmptyPatternFindsEveryFile", "", zoxPlatformFile::FILEMATCH_CONTAINS,
		{".dotfile.zpf", "deep/er/mods/z.zpf", "mods/a.zpf", "mods/readme.txt", "top.txt", "x/mods/a.zpf"}},
	{"BeginsWithFullRelativePath", "x/mods/a", zoxPlatformFile::FILEMATCH_BEGINSWITH, {"x/mods/a.zpf"}},
	{"NoMatch", "nothing", zoxPlatformFile::FILEMATCH_CONTAINS, {}},
	{"UnknownModeAddsNothing", "", 2, {}},
};

class MatchingFilesTest : public FileTreeTest, public testing::WithParamInterface<matchCase_s> {};

TEST_P(MatchingFilesTest, FindsRelativePathsBreadthFirstSkippingHiddenFolders) {
	const matchCase_s& c = GetParam();
	// A root with a slash, without one and with a backslash must give the same relative paths.
	for (const std::string& root : {m_root + "/", m_root, m_root + "\\"}) {
		zoxArray<zoxStr> list;
		Files().GetMatchingFiles(list, c.pattern, root.c_str(), static_cast<zoxPlatformFile::filematch_e>(c.mode));
		const std::vector<std::string> found = ToVector(list);
		EXPECT_EQ(Sorted(found), c.expected) << "root " << root;
		// Compares depths alone, so the order within one level is free, as it depends on the file
		// system; a deeper file before a shallower one fails.
		EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
			[](const std::string& a, const std::string& b) { return Depth(a) < Depth(b); }))
			<< "folders must be searched level by level";
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchingFilesTest, testing::ValuesIn(kMatchCases),
	[](const testing::TestParamInfo<matchCase_s>& info) { return std::string(info.param.name); });

TEST_F(FileTreeTest, MatchingFilesAppendsToTheList) {
	zoxArray<zoxStr> list;
	list.Add(zoxStr("kept"));
	// The search must not clear the list: callers can gather several searches in one list, with
	// earlier entries staying in front.
	Files().GetMatchingFiles(list, "top", m_root.c_str(), zoxPlatformFile::FILEMATCH_BEGINSWITH);
	EXPECT_EQ(ToVector(list), (std::vector<std::string>{"kept", "top.txt"}));
}

TEST_F(FileTreeTest, MissingFolderFindsNothing) {
	zoxArray<zoxStr> list;
	Files().GetMatchingFiles(list, "", Path("missing").c_str(), zoxPlatformFile::FILEMATCH_CONTAINS);
	Files().GetFilesInDirectory(list, "", Path("missing/").c_str());
	EXPECT_TRUE(list.IsEmpty());
}

TEST_F(FileTreeTest, LinkBackUpTheTreeIsListedOnce) {
	// The link leads from x back to the root, so a search that followed it blindly would find
	// x/loop/top.txt, x/loop/x/loop/top.txt and so on.
	fs::create_directory_symlink(m_root, Path("x/loop"));
	zoxArray<zoxStr> matching;
	Files().GetMatchingFiles(matching, "top.txt", m_root.c_str(), zoxPlatformFile::FILEMATCH_CONTAINS);
	EXPECT_EQ(ToVector(matching), std::vector<std::string>{"top.txt"});
	zoxArray<zoxStr> listed;
	Files().GetFilesInDirectory(listed, "", (m_root + "/").c_str());
	const std::vector<std::string> all = ToVector(listed);
	EXPECT_EQ(std::count(all.begin(), all.end(), "top.txt"), 1);
}

struct listCase_s {
	const char* name;
	// Joined to the root as it stands, so it ends in a slash or backslash, or is empty for the
	// whole tree. It also comes back as the front part of the entries, with backslashes turned
	// into slashes.
	const char* subfolder;
	std::vector<std::string> expected;
};

void PrintTo(const listCase_s& c, std::ostream* os) {
	*os << c.name;
}

const listCase_s kListCases[] = {
	{"WholeTree", "", {".dotfile.zpf", "deep/er/mods/z.zpf", "mods/a.zpf", "mods/readme.txt", "top.txt", "x/mods/a.zpf"}},
	{"Subfolder", "x/", {"x/mods/a.zpf"}},
	{"SubfolderWithBackslashes", "deep\\er\\", {"deep/er/mods/z.zpf"}},
	{"EmptyFolder", "empty/", {}},
};

class FilesInDirectoryTest : public FileTreeTest, public testing::WithParamInterface<listCase_s> {};

TEST_P(FilesInDirectoryTest, ListsEveryFileBelowAsSubfolderPlusName) {
	const listCase_s& c = GetParam();
	zoxArray<zoxStr> list;
	Files().GetFilesInDirectory(list, c.subfolder, (m_root + "/").c_str());
	const std::vector<std::string> found = ToVector(list);
	EXPECT_EQ(Sorted(found), c.expected);
	// Depth first: all files of one top-level folder come together.
	std::set<std::string> closed;
	std::string current;
	for (const std::string& path : found) {
		// A file directly under the root has no slash: find gives npos, substr takes the whole
		// name, and the file forms a group of its own.
		const std::string top = path.substr(0, path.find('/'));
		// A change of the top name closes the group just left; meeting a closed name again means
		// the listing came back to a folder. The first change closes the empty start value, which
		// is no path's top.
		if (top != current) {
			EXPECT_EQ(closed.count(top), 0u) << "folder " << top << " listed in two pieces";
			closed.insert(current);
			current = top;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, FilesInDirectoryTest, testing::ValuesIn(kListCases),
	[](const testing::TestParamInfo<listCase_s>& info) { return std::string(info.param.name); });

TEST_F(FileTreeTest, RemoveAllFilesInDirectoryKeepsFolders) {
	Files().RemoveAllFilesInDirectory(Path("mods").c_str());
	EXPECT_FALSE(fs::exists(Path("mods/a.zpf")));
	EXPECT_FALSE(fs::exists(Path("mods/readme.txt")));
	// The root is given without a slash and still holds folders, so this shows both that the slash
	// is added and that folders are passed over.
	Files().RemoveAllFilesInDirectory(m_root.c_str());
	EXPECT_FALSE(fs::exists(Path("top.txt")));
	EXPECT_FALSE(fs::exists(Path(".dotfile.zpf")));
	EXPECT_TRUE(fs::is_directory(Path("mods")));
	EXPECT_TRUE(fs::exists(Path("x/mods/a.zpf"))) << "files in subfolders are not touched";
}

// ---------------------------------------------------------------------------
// The directory walk

TEST_F(FileTreeTest, DirectoryWalkVisitsEveryEntryAndCanRewindAndSeek) {
	ASSERT_TRUE(Files().OpenDirectory(m_root.c_str()));
	EXPECT_TRUE(Files().GetVisitedDirectory().IsEmpty()) << "no entry before the first read";
	std::vector<std::string> names;
	std::vector<int64_t> positions;
	for (;;) {
		// The position is taken before the read, so positions[i] is the place from which names[i]
		// is read. The list ends up one longer than names, with the position of the end last.
		positions.push_back(Files().TellVisitedDirectory());
		if (!Files().ReadDirectory()) {
			break;
		}
		names.emplace_back(Files().GetVisitedDirectory().c_str());
	}
	// The walk is raw: unlike the searches it also gives the two dot entries and the hidden
	// folder.
	EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", "..", ".dotfile.zpf", ".hidden", "deep", "empty", "mods",
		"top.txt", "x"}));
	EXPECT_TRUE(Files().GetVisitedDirectory().IsEmpty()) << "no entry after the end";

	// Seeking to positions[3] must make the next read give names[3] again, although the walk had
	// already run to its end.
	ASSERT_TRUE(Files().SeekVisitedDirectory(positions[3]));
	ASSERT_TRUE(Files().ReadDirectory());
	EXPECT_EQ(std::string(Files().GetVisitedDirectory().c_str()), names[3]);

	ASSERT_TRUE(Files().RewindVisitedDirectory());
	ASSERT_TRUE(Files().ReadDirectory());
	EXPECT_EQ(std::string(Files().GetVisitedDirectory().c_str()), names[0]);

	Files().CloseDirectory();
	EXPECT_TRUE(Files().GetVisitedDirectory().IsEmpty());
	// After closing there is no position to tell and nothing to rewind, and neither call asserts;
	// the second CloseDirectory must do no harm either.
	EXPECT_EQ(Files().TellVisitedDirectory(), -1);
	EXPECT_FALSE(Files().RewindVisitedDirectory());
	Files().CloseDirectory();
	ASSERT_TRUE(Files().OpenDirectory(Path("empty").c_str())) << "a closed walk can start again";
	Files().CloseDirectory();
	EXPECT_FALSE(Files().OpenDirectory(Path("missing").c_str()));
	EXPECT_TRUE(Files().OpenDirectory(Path("empty").c_str())) << "a failed open leaves no walk behind";
	Files().CloseDirectory();
}

struct walkMisuse_s {
	const char* name;
	bool openFirst;
	// The text that the assert's message must carry.
	const char* condition;
};

void PrintTo(const walkMisuse_s& c, std::ostream* os) {
	*os << c.name;
}

const walkMisuse_s kWalkMisuses[] = {
	{"OpeningTwice", true, "Condition: !m_bDirectoryOpened"},
	{"ReadingWithoutOpening", false, "Condition: m_bDirectoryOpened"},
};

class DirectoryWalkMisuseTest : public TempFolderTest, public testing::WithParamInterface<walkMisuse_s> {};

TEST_P(DirectoryWalkMisuseTest, IsAsserted) {
	const walkMisuse_s& c = GetParam();
	ScopedFakePlatformApp fake;
	// Without an answer that lets the program go on, the calls below could not return and have
	// their results checked.
	fake.app.nextAnswer = 1; // "Continue"
	if (c.openFirst) {
		ASSERT_TRUE(Files().OpenDirectory(m_root.c_str()));
		// Once the assert is passed over, a second open still answers true, while a read without a
		// walk answers false.
		EXPECT_TRUE(Files().OpenDirectory(m_root.c_str()));
	} else {
		EXPECT_FALSE(Files().ReadDirectory());
	}
	Files().CloseDirectory();
	ASSERT_EQ(fake.app.boxes.size(), 1u);
	// The line break at the end makes the whole condition match, not just the beginning of a
	// longer one.
	EXPECT_NE(fake.app.boxes[0].message.find(std::string(c.condition) + "\n"), std::string::npos)
		<< fake.app.boxes[0].message;
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryWalkMisuseTest, testing::ValuesIn(kWalkMisuses),
	[](const testing::TestParamInfo<walkMisuse_s>& info) { return std::string(info.param.name); });

TEST_F(TempFolderTest, MoveFileRenamesAFileAndRefusesWhatItCannotMove) {
	struct case_s {
		const char* what;
		const char* from;
		const char* to;
		bool moved;
		// Callers learn the reason for a refusal from errno, so it belongs to the method's
		// promise.
		int error; // errno when refused
	};
	const case_s cases[] = {
		{"to a new name", "a", "b", true, 0},
		{"over a file that is there", "a", "there", true, 0},
		{"into a folder that is not there", "a", "nowhere/b", false, ENOENT},
		{"a file that is not there", "missing", "b", false, ENOENT},
		{"a folder", "folder", "b", false, EISDIR},
	};
	for (const case_s& c : cases) {
		// Removes the root as well, which the next line makes again. Each case thus starts from
		// the same three entries, whatever the one before moved.
		fs::remove_all(m_root);
		fs::create_directories(fs::path(m_root) / "folder");
		WriteFile("a", "moved text");
		WriteFile("there", "old text");
		// Cleared first, so that a value left by an earlier call cannot pass for the reason of
		// this refusal.
		errno = 0;
		const bool moved = Files().MoveFile(Path(c.from).c_str(), Path(c.to).c_str());
		EXPECT_EQ(moved, c.moved) << c.what;
		if (c.moved) {
			EXPECT_FALSE(fs::exists(Path(c.from))) << c.what;
			EXPECT_EQ(ReadFile(c.to), "moved text") << c.what;
		} else {
			EXPECT_EQ(errno, c.error) << c.what;
			// A refused move leaves its source in place; the one source that was not there to
			// begin with must not appear.
			EXPECT_EQ(fs::exists(Path(c.from)), std::string(c.from) != "missing") << c.what << ": left where it was";
		}
	}
}

TEST_F(TempFolderTest, AReadHandleThatMayWriteChangesTheFileInPlace) {
	WriteFile("data", "abcdef");
	std::unique_ptr<zoxFileHandle> file(Files().OpenRead(Path("data").c_str(), true));
	ASSERT_NE(file, nullptr);
	char first[3] = {};
	ASSERT_TRUE(file->Read(first, 3));
	EXPECT_EQ(std::string(first, 3), "abc");
	// The read left the position at 3. Going back to 1 makes XY replace b and c, and C streams
	// also demand a seek between reading and writing.
	ASSERT_TRUE(file->Seek(1));
	EXPECT_TRUE(file->Write("XY", 2));
	// Deleting the handle closes the file, so the written bytes have reached it before ReadFile
	// looks.
	file.reset();
	EXPECT_EQ(ReadFile("data"), "aXYdef") << "written in place, nothing cut";
	EXPECT_EQ(Files().OpenRead(Path("absent").c_str(), true), nullptr) << "a file that is not there is not made";
	EXPECT_FALSE(fs::exists(Path("absent")));
}

// ---------------------------------------------------------------------------
// Files and folders

struct directoryCase_s {
	const char* path; // under the temporary folder; "<empty>" for ""
	bool exists;
};

void PrintTo(const directoryCase_s& c, std::ostream* os) {
	*os << c.path;
}

class DirectoryExistsTest : public TempFolderTest, public testing::WithParamInterface<directoryCase_s> {};

TEST_P(DirectoryExistsTest, IgnoresOneTrailingSlash) {
	fs::create_directories(Path("saves"));
	WriteFile("file.txt", "x");
	const directoryCase_s& c = GetParam();
	// Path("") would name the temporary folder itself, which exists, so the truly empty path needs
	// a marker of its own.
	const std::string path = std::string(c.path) == "<empty>" ? "" : Path(c.path);
	EXPECT_EQ(Files().DirectoryExists(path.c_str()), c.exists) << "path " << path;
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryExistsTest,
	testing::Values(directoryCase_s{"saves", true}, directoryCase_s{"saves/", true}, directoryCase_s{"saves\\", true},
		directoryCase_s{"missing", false}, directoryCase_s{"file.txt", false}, directoryCase_s{"<empty>", false}));

TEST_F(TempFolderTest, FileQueriesAnswerForFilesFoldersAndMissingPaths) {
	WriteFile("sub/data.bin", std::string(1500, 'z'));
	struct queryCase_s {
		std::string path;
		bool exists;
		uint64_t size;
		bool isDirectory;
	};
	const queryCase_s cases[] = {
		{Path("sub/data.bin"), true, 1500, false},
		{Path("sub\\data.bin"), true, 1500, false},
		{Path("sub"), false, 0, true},
		{Path("missing.bin"), false, 0, false},
	};
	for (const queryCase_s& c : cases) {
		EXPECT_EQ(Files().FileExists(c.path.c_str()), c.exists) << c.path;
		// FileSize is not asked about the folder; GetInfo is, and must give size 0 for it.
		if (!c.isDirectory) {
			EXPECT_EQ(Files().FileSize(c.path.c_str()), c.size) << c.path;
		}
		const zoxPlatformFile::fileInfo_s info = Files().GetInfo(c.path.c_str());
		EXPECT_EQ(info.size, c.size) << c.path;
		EXPECT_EQ(info.isDirectory, c.isDirectory) << c.path;
	}
	EXPECT_FALSE(Files().GetInfo(Path("missing.bin").c_str()).isReadOnly);
}

TEST_F(TempFolderTest, MakeRemoveAndDeleteFollowTheFileSystem) {
	EXPECT_TRUE(Files().MakeDirectory(Path("made").c_str()));
	EXPECT_EQ(fs::status(Path("made")).permissions() & fs::perms::all,
		fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
			fs::perms::others_exec);
	EXPECT_FALSE(Files().MakeDirectory(Path("made").c_str())) << "it exists already";
	WriteFile("made/file", "x");
	// The refusal must leave the content alone: the file inside can still be removed afterwards,
	// and only then does the folder go.
	EXPECT_FALSE(Files().DeleteDirectory(Path("made").c_str())) << "only empty folders are removed";
	EXPECT_TRUE(Files().RemoveFile(Path("made/file").c_str()));
	EXPECT_FALSE(Files().RemoveFile(Path("made/file").c_str()));
	EXPECT_TRUE(Files().DeleteDirectory(Path("made").c_str()));
	EXPECT_FALSE(fs::exists(Path("made")));
}

TEST_F(TempFolderTest, SetReadOnlyTogglesOwnerAndGroupWriteBits) {
	WriteFile("f", "x");
	// Starts at 0664, so both write bits are there to be taken away and a bit outside them is
	// there to be kept.
	fs::permissions(Path("f"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
		fs::perms::group_write | fs::perms::others_read);
	const auto writeBits = fs::perms::owner_write | fs::perms::group_write;

	ASSERT_TRUE(Files().SetReadOnly(Path("f").c_str(), true));
	EXPECT_EQ(fs::status(Path("f")).permissions() & writeBits, fs::perms::none);
	EXPECT_EQ(fs::status(Path("f")).permissions() & fs::perms::others_read, fs::perms::others_read)
		<< "other bits stay";
	// The superuser may write whatever the bits say, so as root the file would not count as
	// read-only.
	if (geteuid() != 0) {
		EXPECT_TRUE(Files().IsReadOnly(Path("f").c_str()));
		EXPECT_TRUE(Files().GetInfo(Path("f").c_str()).isReadOnly);
	}
	ASSERT_TRUE(Files().SetReadOnly(Path("f").c_str(), false));
	EXPECT_EQ(fs::status(Path("f")).permissions() & writeBits, writeBits);
	EXPECT_FALSE(Files().IsReadOnly(Path("f").c_str()));
	EXPECT_FALSE(Files().SetReadOnly(Path("missing").c_str(), true));
	EXPECT_FALSE(Files().IsReadOnly(Path("missing").c_str()));
}

// ---------------------------------------------------------------------------
// Whole files

struct readCase_s {
	const char* name;
	std::string content;
	bool create;
	int64_t expectedSize;
};

void PrintTo(const readCase_s& c, std::ostream* os) {
	*os << c.name;
}

const readCase_s kReadCases[] = {
	{"Text", "hello", true, 5},
	{"BinaryWithZeros", std::string("a\0b\0", 4), true, 4},
	{"Empty", "", true, 0},
	{"Missing", "", false, -1},
	{"Large", std::string(300000, 'q'), true, 300000},
};

class ReadToBufferTest : public TempFolderTest, public testing::WithParamInterface<readCase_s> {};

TEST_P(ReadToBufferTest, ReturnsSizeAndZeroTerminatedCopy) {
	const readCase_s& c = GetParam();
	if (c.create) {
		WriteFile("file", c.content);
	}
	unsigned char* buffer = reinterpret_cast<unsigned char*>(this); // must be overwritten
	const int64_t size = Files().OpenAndReadToBuffer(Path("file").c_str(), &buffer);
	EXPECT_EQ(size, c.expectedSize);
	if (size > 0) {
		ASSERT_NE(buffer, nullptr);
		EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(size)), c.content);
		EXPECT_EQ(buffer[size], 0) << "the extra byte terminates text";
	} else {
		// An empty file and a failed read both leave null, so a caller tells them apart by the
		// size, 0 against -1. Freeing null afterwards is allowed.
		EXPECT_EQ(buffer, nullptr);
	}
	std::free(buffer);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadToBufferTest, testing::ValuesIn(kReadCases),
	[](const testing::TestParamInfo<readCase_s>& info) { return std::string(info.param.name); });

TEST_F(TempFolderTest, ReadToBufferOfAFolderFails) {
	fs::create_directories(Path("folder"));
	unsigned char* buffer = nullptr;
	// A folder is a failure, not an empty file: the answer is -1, as for a missing one.
	EXPECT_EQ(Files().OpenAndReadToBuffer(Path("folder").c_str(), &buffer), -1);
	EXPECT_EQ(buffer, nullptr);
}

// Counts what CopyFile asks of its handles and can make writes fail.
class CountingHandle : public zoxFileHandle {
public:
	// Takes ownership of inner but not of reads, which points into the CountingFiles object and
	// must outlive the handle. failWriteAt counts writes from 1; 0 lets them all through.
	CountingHandle(zoxFileHandle* inner, int* reads, int failWriteAt)
		: m_inner(inner), m_reads(reads), m_failWriteAt(failWriteAt) {}

	int64_t Tell() override { return m_inner->Tell(); }
	bool Seek(int64_t offset) override { return m_inner->Seek(offset); }
	bool SeekFromEnd(int64_t offset) override { return m_inner->SeekFromEnd(offset); }
	bool Read(void* buffer, int64_t length) override {
		++*m_reads;
		m_largestRead = std::max(m_largestRead, length);
		return m_inner->Read(buffer, length);
	}
	bool Write(const void* buffer, int64_t length) override {
		// Counts before comparing, so 2 fails the second write and 0 is never met. The failed
		// write does not reach the inner handle.
		if (++m_writes == m_failWriteAt) {
			return false;
		}
		return m_inner->Write(buffer, length);
	}
	bool IsValid() const override { return m_inner->IsValid(); }
	bool Finish() override { return m_inner->Finish(); }

	// Static because CopyFile has already deleted its handles when the test asks. All handles
	// share it, so a test has to reset it before copying.
	static inline int64_t m_largestRead = 0;

private:
	std::unique_ptr<zoxFileHandle> m_inner;
	int* m_reads;
	int m_failWriteAt;
	int m_writes = 0;
};

class CountingFiles : public zoxPlatformFileGeneric {
public:
	// Wraps whatever the real method opens and passes null on unwrapped, so a failed open still
	// looks like one to CopyFile. Reads of the source are counted in reads, those on the
	// destination's handle apart from them.
	zoxFileHandle* OpenRead(const char* path, bool allowWrite) override {
		zoxFileHandle* inner = zoxPlatformFileGeneric::OpenRead(path, allowWrite);
		return inner ? new CountingHandle(inner, &reads, 0) : nullptr;
	}
	// The copy replaces its destination whole.
	zoxFileHandle* OpenReplace(const char* path) override {
		zoxFileHandle* inner = zoxPlatformFileGeneric::OpenReplace(path);
		return inner ? new CountingHandle(inner, &writeReads, failWriteAt) : nullptr;
	}

	int reads = 0;
	int writeReads = 0;
	int failWriteAt = 0;
};

TEST_F(TempFolderTest, CopyFileMovesThreeMebibytesInThreeChunks) {
	std::string content(3 * 1048576, '\0');
	for (size_t i = 0; i < content.size(); ++i) {
		// The pattern repeats every 251 bytes, and 1048576 leaves 149 over when divided by 251.
		// Each chunk therefore starts at another place in the pattern, and a chunk copied twice or
		// out of order would show.
		content[i] = static_cast<char>(i * 131 % 251);
	}
	WriteFile("source", content);
	CountingFiles files;
	CountingHandle::m_largestRead = 0;
	ASSERT_TRUE(files.CopyFile(Path("copy").c_str(), Path("source").c_str()));
	// Exactly three reads: the copy knows the size beforehand and makes no fourth read to find the
	// end.
	EXPECT_EQ(files.reads, 3);
	EXPECT_EQ(CountingHandle::m_largestRead, 1048576);
	// Compared inside EXPECT_TRUE so that a failure does not print three mebibytes of text.
	EXPECT_TRUE(ReadFile("copy") == content) << "the copy differs from its source";
}

struct copyCase_s {
	const char* name;
	bool sourceExists;
	const char* destination;
	int failWriteAt;
	bool expected;
};

void PrintTo(const copyCase_s& c, std::ostream* os) {
	*os << c.name;
}

const copyCase_s kCopyCases[] = {
	{"EmptyFile", true, "copy", 0, true},
	{"MissingSource", false, "copy", 0, false},
	{"DestinationFolderMissing", true, "nowhere/copy", 0, false},
	{"FailedWriteIsNoSuccess", true, "copy", 2, false},
};

class CopyFileTest : public TempFolderTest, public testing::WithParamInterface<copyCase_s> {};

TEST_P(CopyFileTest, AnswersWhetherTheWholeFileWasCopied) {
	const copyCase_s& c = GetParam();
	if (c.sourceExists) {
		// For the failing write the source has 2097162 bytes, which makes chunks of 1048576,
		// 1048576 and 10. Failing at 2 thus stops the copy in the middle, after one good write.
		WriteFile("source", c.failWriteAt ? std::string(2 * 1048576 + 10, 'c') : "");
	}
	CountingFiles files;
	files.failWriteAt = c.failWriteAt;
	// The destination comes first, then the source.
	EXPECT_EQ(files.CopyFile(Path(c.destination).c_str(), Path("source").c_str()), c.expected);
	if (c.expected) {
		EXPECT_TRUE(fs::exists(Path(c.destination)));
		EXPECT_EQ(ReadFile(c.destination), ReadFile("source"));
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyFileTest, testing::ValuesIn(kCopyCases),
	[](const testing::TestParamInfo<copyCase_s>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Handles

TEST_F(TempFolderTest, HandleReadsSeeksAndKeepsItsPositionWhenSized) {
	WriteFile("f", "0123456789");
	std::unique_ptr<zoxFileHandle> file(Files().OpenRead(Path("f").c_str()));
	ASSERT_NE(file, nullptr);
	char buffer[8] = {};
	ASSERT_TRUE(file->Read(buffer, 3));
	EXPECT_EQ(std::string(buffer, 3), "012");
	EXPECT_EQ(file->Size(), 10);
	EXPECT_EQ(file->Tell(), 3) << "Size must put the position back";
	// Two before the end of ten bytes is position 8, so the next read gives 8 and 9 and stops
	// exactly at the end.
	ASSERT_TRUE(file->SeekFromEnd(-2));
	ASSERT_TRUE(file->Read(buffer, 2));
	EXPECT_EQ(std::string(buffer, 2), "89");
	EXPECT_FALSE(file->Read(buffer, 1)) << "a read past the end is not whole";
	// Five bytes are left from here, fewer than the eight asked for. Read answers for the whole
	// length or fails; it does not tell how much arrived.
	ASSERT_TRUE(file->Seek(5));
	EXPECT_FALSE(file->Read(buffer, 8)) << "a short read is not whole";
	EXPECT_TRUE(file->Read(buffer, 0));
	EXPECT_EQ(Files().OpenRead(Path("missing").c_str()), nullptr);
}

TEST_F(TempFolderTest, OpenWriteTruncatesAndAppendKeeps) {
	WriteFile("f", "old content");
	{
		// The handle lives in its own block, so it is closed before the file is read back. The
		// same holds for the append below.
		std::unique_ptr<zoxFileHandle> file(Files().OpenWrite(Path("f").c_str()));
		ASSERT_NE(file, nullptr);
		ASSERT_TRUE(file->Write("new", 3));
	}
	EXPECT_EQ(ReadFile("f"), "new");
	{
		// The second argument asks to append: the three bytes already there stay in front.
		std::unique_ptr<zoxFileHandle> file(Files().OpenWrite(Path("f").c_str(), true));
		ASSERT_NE(file, nullptr);
		ASSERT_TRUE(file->Write("+more", 5));
	}
	EXPECT_EQ(ReadFile("f"), "new+more");
	EXPECT_EQ(Files().OpenWrite(Path("nowhere/f").c_str()), nullptr);
}

// Files written for the user replace the old file whole or not at all.
TEST_F(TempFolderTest, AReplacementTakesThePlaceOfTheOldFileOnlyWhenWhole) {
	struct case_s {
		const char* what;
		bool finish;          // Finish is called (else the handle is deleted unfinished)
		size_t sizeLimit;     // writes past this many bytes fail; 0: no limit
		bool replaced;
	};
	const case_s cases[] = {
		{"a finished file replaces the old one", true, 0, true},
		{"a writer that gives up changes nothing", false, 0, false},
		{"a failed write keeps the old file", true, 64, false},
	};
	const std::string written(4096, 'n');
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		ScopedFakePlatformApp fake;
		WriteFile("settings.cfg", "old settings\n");
		// 0640 differs from the 0644 that a new file would get, so permissions that are carried
		// over can be told from default ones.
		ASSERT_EQ(chmod(Path("settings.cfg").c_str(), 0640), 0);
		std::unique_ptr<zoxFileHandle> file(Files().OpenReplace(Path("settings.cfg").c_str()));
		ASSERT_NE(file, nullptr);
		bool finished = false;
		{
			// The limit must end with this block, or the helper could not write the next case's
			// file. Held by pointer because most cases have no limit.
			std::unique_ptr<ScopedFileSizeLimit> limit(c.sizeLimit ? new ScopedFileSizeLimit(c.sizeLimit) : nullptr);
			// With a limit of 64 the 4096 bytes cannot all be written. The result is not looked at
			// here: what counts is that Finish then answers false and the old file stays.
			file->Write(written.data(), static_cast<int64_t>(written.size()));
			EXPECT_EQ(ReadFile("settings.cfg"), "old settings\n") << "the old file stays whole while writing";
			if (c.finish) {
				finished = file->Finish();
			}
		}
		// For a handle that was not finished, this is the moment its temporary file must
		// disappear; the folder is listed afterwards.
		file.reset();
		EXPECT_EQ(finished, c.replaced);
		EXPECT_EQ(ReadFile("settings.cfg"), c.replaced ? written : "old settings\n");
		EXPECT_EQ(fs::status(Path("settings.cfg")).permissions() & fs::perms::all,
			fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
			<< "the file keeps its permissions";
		std::vector<std::string> left;
		for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) {
			left.push_back(entry.path().filename().string());
		}
		EXPECT_EQ(left, std::vector<std::string>{"settings.cfg"}) << "no temporary file is left behind";
		const bool warned = fake.app.printed.find("Unable to write " + Path("settings.cfg")) != std::string::npos;
		// A warning belongs to a Finish that failed. A writer that gives up has decided so itself
		// and gets none.
		EXPECT_EQ(warned, c.finish && !c.replaced) << fake.app.printed;
	}
	EXPECT_EQ(Files().OpenReplace(Path("nowhere/f").c_str()), nullptr);
	fs::create_directory(Path("folder"));
	EXPECT_EQ(Files().OpenReplace(Path("folder").c_str()), nullptr) << "a folder in the way is refused at once";
}

TEST_F(TempFolderTest, TemporariesAKilledProgramLeftAreRemovedAtTheNextStart) {
	WriteFile("zoxengine.cfg", "old settings\n");
	// The program dies after writing the temporary file, before the rename.
	{
		std::unique_ptr<zoxFileHandle> file(Files().OpenReplace(Path("zoxengine.cfg").c_str()));
		ASSERT_NE(file, nullptr);
		ASSERT_TRUE(file->Write("new", 3));
		std::vector<std::string> names;
		for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) {
			names.push_back(entry.path().filename().string());
		}
		ASSERT_EQ(names.size(), 2u);
		// The folder is listed in no fixed order, so the temporary is whichever name is not the
		// settings file.
		const std::string temporary = names[0] == "zoxengine.cfg" ? names[1] : names[0];
		EXPECT_EQ(temporary.rfind("zoxengine.cfg.zoxtmp", 0), 0u) << temporary;
		// What a kill at this point leaves, as copies that outlive the handle.
		fs::copy_file(Path(temporary), Path("zoxengine.cfg.zoxtmpQ9w8E7"));
		// No profile.zdict exists here, so a temporary must be recognised by its own name, without
		// its target.
		fs::copy_file(Path(temporary), Path("profile.zdict.zoxtmpAb12Cd"));
	}
	// What is not a replacement's temporary file stays.
	for (const char* kept : {"notes.zoxtmp", "a.zoxtmpAb12C", "b.zoxtmpAb-2Cd", "c.zoxtmpAb12Cde", ".zoxtmpAb12Cd"}) {
		// Near misses of the form name, mark and six letters or digits: nothing after the mark,
		// five characters, a dash among the six, seven characters, and no name before the mark.
		WriteFile(kept, "mine");
	}
	// Has a temporary's name in full, but is a folder and must stay.
	fs::create_directory(Path("d.zoxtmpAb12Cd"));
	// The answer is the number of files removed, here the two copies; the handle's own temporary
	// went when the handle was deleted.
	EXPECT_EQ(Files().RemoveStaleReplacements(m_root.c_str()), 2);
	std::set<std::string> left;
	for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) {
		left.insert(entry.path().filename().string());
	}
	EXPECT_EQ(left, (std::set<std::string>{"zoxengine.cfg", "notes.zoxtmp", "a.zoxtmpAb12C", "b.zoxtmpAb-2Cd",
						"c.zoxtmpAb12Cde", ".zoxtmpAb12Cd", "d.zoxtmpAb12Cd"}));
	// The three bytes written before the stop must not have reached the real file.
	EXPECT_EQ(ReadFile("zoxengine.cfg"), "old settings\n");
	EXPECT_EQ(Files().RemoveStaleReplacements(Path("missing").c_str()), 0);
}

// A settings file linked into another folder (a dotfiles folder) is written
// beside its target: a kill there leaves the temporary there, which the next
// start removes; the other folder's other files are not the game's.
TEST_F(TempFolderTest, TemporariesBesideALinksTargetAreRemovedAtTheNextStart) {
	fs::create_directory(Path("user"));
	fs::create_directory(Path("dotfiles"));
	WriteFile("dotfiles/zoxengine.cfg", "old settings\n");
	fs::create_symlink(Path("dotfiles/zoxengine.cfg"), Path("user/zoxengine.cfg"));
	// A link to a link: the temporary goes beside the last file.
	fs::create_directory(Path("deeper"));
	fs::create_symlink(Path("deeper/profile.zdict"), Path("dotfiles/profile.zdict"));
	// The file at the end of this chain is not made, so the clean-up has to follow links whose
	// last target is missing.
	fs::create_symlink(Path("dotfiles/profile.zdict"), Path("user/profile.zdict"));
	for (const char* left : {"dotfiles/zoxengine.cfg.zoxtmpQ9w8E7", "deeper/profile.zdict.zoxtmpAb12Cd",
			 "dotfiles/other.cfg.zoxtmpAb12Cd", "dotfiles/zoxengine.cfg.zoxtmpAb12C"}) {
		// The first two belong to names linked from user. The third has a proper temporary's name,
		// but nothing in user links to other.cfg; the last has one character too few.
		WriteFile(left, "cut");
	}
	// The caller names the user folder alone; the two other folders are reached through the links
	// in it.
	EXPECT_EQ(Files().RemoveStaleReplacements(Path("user").c_str()), 2);
	EXPECT_FALSE(fs::exists(Path("dotfiles/zoxengine.cfg.zoxtmpQ9w8E7")));
	EXPECT_FALSE(fs::exists(Path("deeper/profile.zdict.zoxtmpAb12Cd")));
	EXPECT_TRUE(fs::exists(Path("dotfiles/other.cfg.zoxtmpAb12Cd"))) << "another program's file in that folder";
	EXPECT_TRUE(fs::exists(Path("dotfiles/zoxengine.cfg.zoxtmpAb12C"))) << "no temporary's name";
	EXPECT_EQ(ReadFile("dotfiles/zoxengine.cfg"), "old settings\n");
}

TEST_F(TempFolderTest, ClosedHandleIsAsserted) {
	ScopedFakePlatformApp fake;
	fake.app.nextAnswer = 1;
	WriteFile("f", "abc");
	std::FILE* stream = std::fopen(Path("f").c_str(), "rb");
	ASSERT_NE(stream, nullptr);
	zoxFileHandleGeneric handle(stream);
	handle.Close();
	char c;
	EXPECT_FALSE(handle.Read(&c, 1));
	EXPECT_EQ(handle.Tell(), -1);
	// One box for Read and one for Tell: each use of a closed handle asserts by itself, and Close
	// does not.
	ASSERT_EQ(fake.app.boxes.size(), 2u);
	EXPECT_NE(fake.app.boxes[0].message.find("Condition: IsValid()"), std::string::npos);
}

TEST_F(TempFolderTest, HandlePrintfWritesLongLinesWhole) {
	const std::string longText(5000, 'L');
	{
		std::unique_ptr<zoxFileHandle> file(Files().OpenWrite(Path("f").c_str()));
		ASSERT_NE(file, nullptr);
		// The line is 5003 bytes long, so formatting into a small fixed buffer would cut it. The
		// short line after it shows that nothing of the long one is left over.
		EXPECT_TRUE(file->Printf("%s|%d\n", longText.c_str(), 7));
		EXPECT_TRUE(file->Printf("short %s\n", "line"));
	}
	EXPECT_EQ(ReadFile("f"), longText + "|7\nshort line\n");
}

TEST_F(TempFolderTest, HandlePrintfOnSeveralThreadsKeepsEachFileItsOwn) {
	constexpr int kLines = 2000;
	// Each thread opens a handle of its own, so the files share nothing but the code. A formatting
	// buffer common to all handles would let one thread's letters into the other's file.
	auto writer = [this](const std::string& name, char letter) {
		std::unique_ptr<zoxFileHandle> file(Files().OpenWrite(Path(name).c_str()));
		const std::string text(3000, letter);
		for (int i = 0; i < kLines; ++i) {
			file->Printf("%s %d\n", text.c_str(), i);
		}
	};
	std::thread a(writer, "a", 'a');
	std::thread b(writer, "b", 'b');
	a.join();
	b.join();
	for (const auto& [name, letter] : {std::pair<std::string, char>{"a", 'a'}, {"b", 'b'}}) {
		std::string expected;
		for (int i = 0; i < kLines; ++i) {
			expected += std::string(3000, letter) + " " + std::to_string(i) + "\n";
		}
		// Compared as a truth value, since each text is about six megabytes and must not be
		// printed on failure.
		EXPECT_TRUE(ReadFile(name) == expected) << "file " << name << " holds text that is not its own";
	}
}

}

namespace {

// What stands under a name that is to be read as a file.
enum class nonFile_e { FIFO, FOLDER, SOCKET, DEVICE_LINK };

// A failed ASSERT returns from this helper, not from the test that called it, so the caller goes
// on and fails at its own checks.
void MakeNonFile(nonFile_e kind, const std::string& path) {
	switch (kind) {
	case nonFile_e::FIFO:
		ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
		break;
	case nonFile_e::FOLDER:
		fs::create_directory(path);
		break;
	case nonFile_e::SOCKET: {
		const int handle = socket(AF_UNIX, SOCK_STREAM, 0);
		ASSERT_GE(handle, 0);
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		// sun_path is a short fixed array; the strict comparison leaves room for the terminating
		// zero that strcpy writes.
		ASSERT_LT(path.size(), sizeof(address.sun_path));
		std::strcpy(address.sun_path, path.c_str());
		ASSERT_EQ(bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
		// The name that bind made stays in the folder after the close, and this name is what the
		// test needs.
		close(handle);
		break;
	}
	case nonFile_e::DEVICE_LINK:
		fs::create_symlink("/dev/zero", path);
		break;
	}
}

}

// A pipe with no writer blocks a plain open for good, a device reads
// without end: each read of a file refuses them at once, the pipe, socket
// and device with one warning naming them.
TEST_F(TempFolderTest, WhatIsNoRegularFileIsRefusedByEveryReadWithoutWaiting) {
	struct case_s {
		const char* what;
		nonFile_e kind;
		const char* named; // in the warning; null: none
	};
	const case_s cases[] = {
		{"a named pipe", nonFile_e::FIFO, "is a named pipe, not a file"},
		{"a folder", nonFile_e::FOLDER, nullptr},
		{"a socket", nonFile_e::SOCKET, "is a socket, not a file"},
		{"a link to a device", nonFile_e::DEVICE_LINK, "is a device, not a file"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		ScopedFakePlatformApp fake;
		// The folder is not emptied between cases, so the kind's number keeps the names apart:
		// thing0, thing1 and so on.
		const std::string path = Path(std::string("thing") + std::to_string(static_cast<int>(c.kind)));
		MakeNonFile(c.kind, path);
		// On a thread: a read that blocks would hang the test, and the writer
		// opened below lets it go.
		struct answers_s {
			// Each field starts at the wrong answer, so a value that was not filled in fails its
			// check.
			bool exists = true;
			uint64_t size = 1;
			int64_t read = 0;
			bool opened = true;
			bool copied = true;
			bool kind = false;
		};
		// The policy must be named: without it the call may be deferred until get, and the wait
		// below would then watch nothing.
		auto answer = std::async(std::launch::async, [&] {
			answers_s a;
			a.exists = Files().FileExists(path.c_str());
			a.size = Files().FileSize(path.c_str());
			unsigned char* buffer = nullptr;
			a.read = Files().OpenAndReadToBuffer(path.c_str(), &buffer);
			std::free(buffer);
			std::unique_ptr<zoxFileHandle> handle(Files().OpenRead(path.c_str()));
			a.opened = handle != nullptr;
			a.copied = Files().CopyFile(Path("copy").c_str(), path.c_str());
			a.kind = Files().NonFileKind(path.c_str()) != nullptr;
			return a;
		});
		// Long enough for a slow machine; the time is spent only when a read really blocks.
		if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
			ADD_FAILURE() << "a read waits on it";
			for (int i = 0; i < 8 && answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
				// Opening the write end releases a reader that waits in its open. O_NONBLOCK makes
				// this open fail at once when nobody is reading. Several rounds with a pause are
				// needed, since each of the calls on the thread may block in turn.
				const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
				if (writer >= 0) {
					close(writer);
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(100));
			}
		}
		const answers_s a = answer.get();
		EXPECT_FALSE(a.exists);
		EXPECT_EQ(a.size, 0u);
		EXPECT_EQ(a.read, -1);
		EXPECT_FALSE(a.opened);
		EXPECT_FALSE(a.copied);
		EXPECT_TRUE(a.kind);
		EXPECT_FALSE(fs::exists(Path("copy")));
		if (c.named) {
			const std::string warning = path + " " + c.named;
			EXPECT_NE(fake.app.printed.find(warning), std::string::npos) << fake.app.printed;
			// The first and the last place found are the same, so the warning was printed once,
			// although six calls met the same thing.
			EXPECT_EQ(fake.app.printed.find(warning), fake.app.printed.rfind(warning)) << "once:\n" << fake.app.printed;
		} else {
			EXPECT_EQ(fake.app.printed, "") << "a folder is no file, quietly";
		}
	}
	WriteFile("plain", "text");
	// Null means a regular file or nothing at all, so this answer alone does not say that a file
	// exists.
	EXPECT_EQ(Files().NonFileKind(Path("plain").c_str()), nullptr);
	EXPECT_EQ(Files().NonFileKind(Path("missing").c_str()), nullptr);
}

// Only nothing there is "not there": what is there and does not open says
// why, so that the player's file is never taken for none and written over.
TEST_F(TempFolderTest, OpenErrorIsNoSuchFileOnlyWhenNothingIsThere) {
	WriteFile("plain", "text");
	fs::create_directory(Path("folder"));
	// A link to itself cannot be resolved and gives ELOOP, whereas the link below leads to a name
	// that is not there and counts as missing.
	fs::create_symlink(Path("loop"), Path("loop"));
	fs::create_symlink(Path("gone/file"), Path("dangling"));
	ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
	const std::pair<const char*, int> cases[] = {
		{"plain", 0},
		{"missing", ENOENT},
		{"dangling", ENOENT},
		{"loop", ELOOP},
		{"folder", EISDIR},
		{"pipe", EINVAL},
		{"plain/below", ENOTDIR},
	};
	for (const auto& [name, error] : cases) {
		// Zero means the file opens. For plain/below a file stands where a folder is needed, which
		// is ENOTDIR and must not be taken for a missing file.
		EXPECT_EQ(Files().OpenError(Path(name).c_str()), error) << name << ": " << std::strerror(Files().OpenError(Path(name).c_str()));
	}
}

// A player keeping the settings in a synced folder links to them: the
// replacement goes through the link to the file, beside it, and the link
// stays. No new file is more open than 0644, and its owner always reads and
// writes it.
TEST_F(TempFolderTest, AReplacementWritesThroughLinksAndIsNeverMoreOpenThan0644) {
	struct case_s {
		const char* what;
		const char* linkTo;   // the user file is a link to this (under the folder, or absolute); null: a file
		int oldMode;          // of the file there before; -1: none
		const char* written;  // the file that holds the new text afterwards (under the folder)
		int mode;             // its permissions afterwards
		bool linkStays;
	};
	const case_s cases[] = {
		{"a link to a file in another folder", "synced/user.cfg", 0640, "synced/user.cfg", 0640, true},
		{"a link to a link to a file", "chain.cfg", 0600, "synced/user.cfg", 0600, true},
		{"a link to a file not made yet", "synced/new.cfg", -1, "synced/new.cfg", 0644, true},
		{"a link to a device", "/dev/zero", -1, "user.cfg", 0644, false},
		{"a file open to everyone", nullptr, 0666, "user.cfg", 0644, false},
		{"a new file under an open umask", nullptr, -1, "user.cfg", 0644, false},
		// The next start must read what was saved.
		{"a file its owner could neither read nor write", nullptr, 0000, "user.cfg", 0600, false},
		{"a file its owner could only read", nullptr, 0440, "user.cfg", 0640, false},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		ScopedFakePlatformApp fake;
		fs::remove_all(m_root);
		fs::create_directories(Path("synced"));
		const std::string user = Path("user.cfg");
		if (c.linkTo) {
			const bool absolute = c.linkTo[0] == '/';
			if (std::string(c.linkTo) == "chain.cfg") {
				// Made only for the chain: user.cfg leads to chain.cfg, which leads to
				// synced/user.cfg.
				fs::create_symlink(Path("synced/user.cfg"), Path("chain.cfg"));
			}
			fs::create_symlink(absolute ? std::string(c.linkTo) : Path(c.linkTo), user);
		}
		if (c.oldMode >= 0) {
			// The old file goes where the links lead, so that it is the one to be replaced. An
			// absolute target is the device, which has no old file in the table.
			const std::string old = c.linkTo && c.linkTo[0] != '/' ? Path(c.written) : user;
			WriteFile(fs::relative(old, m_root).string(), "old\n");
			ASSERT_EQ(chmod(old.c_str(), static_cast<mode_t>(c.oldMode)), 0);
		}
		// With an umask of 0 nothing outside the code narrows the permissions, so the mode checked
		// below is the code's own choice. The old value comes back before the first ASSERT that
		// could leave the test.
		const mode_t previous = umask(0);
		std::unique_ptr<zoxFileHandle> file(Files().OpenReplace(user.c_str()));
		umask(previous);
		ASSERT_NE(file, nullptr);
		ASSERT_TRUE(file->Write("new\n", 4));
		ASSERT_TRUE(file->Finish());
		file.reset();
		EXPECT_EQ(ReadFile(c.written), "new\n");
		// Reading by the user's name must work whether it is still a link or, for the device, has
		// become a plain file.
		EXPECT_EQ(ReadFile("user.cfg"), "new\n") << "read through the name as before";
		// The expected modes keep the old bits that lie within 0644 and add the owner's read and
		// write: 0666 gives 0644, 0440 gives 0640 and 0000 gives 0600.
		EXPECT_EQ(static_cast<int>(fs::status(Path(c.written)).permissions() & fs::perms::all), c.mode);
		EXPECT_EQ(fs::is_symlink(user), c.linkStays);
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_root)) {
			// Searches the subfolders too, because the temporary is made beside the link's target
			// and not beside the link.
			EXPECT_EQ(entry.path().string().find(zoxPlatformFile::REPLACEMENT_MARK), std::string::npos) << entry.path();
		}
	}
	EXPECT_TRUE(fs::is_character_file("/dev/zero")) << "the device is left alone";
	fs::create_symlink(Path("loop1"), Path("loop2"));
	// Each link leads to the other, so there is no last file to write beside and the open must
	// give up instead of following them on and on.
	fs::create_symlink(Path("loop2"), Path("loop1"));
	EXPECT_EQ(Files().OpenReplace(Path("loop1").c_str()), nullptr) << "links in a circle lead nowhere";
}

TEST_F(TempFolderTest, WriteCreatesNewFilesNoMoreOpenThan0644) {
	const mode_t previous = umask(0);
	std::unique_ptr<zoxFileHandle> file(Files().OpenWrite(Path("shot.txt").c_str()));
	// The file is created by the open itself, so the umask matters only around that call. It is
	// put back before any check can end the test.
	umask(previous);
	ASSERT_NE(file, nullptr);
	file.reset();
	EXPECT_EQ(static_cast<int>(fs::status(Path("shot.txt")).permissions() & fs::perms::all), 0644);
}

// A refused file is kept beside it, numbered after the first, so that no
// earlier copy is lost; a folder or pipe moves aside whole.
TEST_F(TempFolderTest, ARefusedFileIsKeptBesideUnderTheFirstFreeNumber) {
	struct case_s {
		const char* what;
		std::vector<std::string> taken; // kept names there before
		bool folder;
		const char* keptAs;
	};
	const case_s cases[] = {
		{"the first refusal", {}, false, "p.refused"},
		{"a second refusal", {"p.refused"}, false, "p.refused.2"},
		{"a gap is filled", {"p.refused", "p.refused.3"}, false, "p.refused.2"},
		{"a folder", {"p.refused"}, true, "p.refused.2"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		fs::remove_all(m_root);
		fs::create_directories(m_root);
		for (const std::string& name : c.taken) {
			// The content carries the name, so a copy that was overwritten or renamed is noticed
			// below.
			WriteFile(name, "earlier " + name);
		}
		if (c.folder) {
			fs::create_directory(Path("p"));
			WriteFile("p/inside", "x");
		} else {
			WriteFile("p", "refused bytes");
		}
		zoxStr kept;
		// Fills kept with the full path it chose. The first copy has no number and the second is
		// .2; with .refused and .refused.3 taken, the search stops at the free .2.
		ASSERT_TRUE(Files().KeepRefused(Path("p").c_str(), kept));
		EXPECT_EQ(std::string(kept.c_str()), Path(c.keptAs));
		for (const std::string& name : c.taken) {
			EXPECT_EQ(ReadFile(name), "earlier " + name) << "an earlier copy stays";
		}
		if (c.folder) {
			// A folder is renamed, with what is inside it, while a plain file is copied and stays
			// under its name.
			EXPECT_FALSE(fs::exists(Path("p"))) << "moved out of the way";
			EXPECT_EQ(ReadFile(std::string(c.keptAs) + "/inside"), "x");
		} else {
			EXPECT_EQ(ReadFile("p"), "refused bytes") << "the file stays until it is replaced";
			EXPECT_EQ(ReadFile(c.keptAs), "refused bytes");
		}
	}
}
