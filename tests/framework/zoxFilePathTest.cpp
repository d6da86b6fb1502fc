/*
 * Checks how zoxFilePath takes paths apart, puts them together again and edits them. The split
 * functions are tested first, since the later tests build their paths from text and then compare
 * the stored parts with the text forms GetFullPath, GetPath and GetZPFPath. Further tests cover
 * validity, existence through the file service, folder editing, copying and moving, and Normalize.
 * Inputs use either slash, while the expected output shows which slash each form produces.
 */
#include "framework/zoxFilePath.h"

#include "support/AssertRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Turns the folder list into standard strings, so that gtest can compare and print it.
std::vector<std::string> Directories(const zoxFilePath& path) {
	std::vector<std::string> out;
	for (const zoxStr& directory : path.directories) {
		out.emplace_back(directory.c_str());
	}
	return out;
}

// A macro, not a constant, because the tests rely on joining adjacent string literals. The text
// has 44 characters; with the four of the "\\?\" prefix, the separator that must follow falls at
// index 48.
#define GUID_VOLUME "Volume{01234567-89ab-cdef-0123-456789abcdef}"

}

// ---------------------------------------------------------------------------
// Splitting

TEST(zoxFilePathSplit, SplitPathSeparatesVolumeFolderNameAndExtension) {
	// The extension begins at the last dot of the name, so "file.tar.gz" gives "file.tar" and
	// "gz". A dot at the start of the name or inside a folder does not count. "name." has an empty
	// extension but sets hasExtension, which is how the trailing dot is remembered.
	struct {
		const char* full;
		const char* volume;
		const char* path;
		const char* name;
		const char* extension;
		bool hasExtension;
	} const cases[] = {
		{"dir/sub/file.tar.gz", "", "dir/sub", "file.tar", "gz", true},
		{"dir/.hidden", "", "dir", ".hidden", "", false},
		{"dir.d/file", "", "dir.d", "file", "", false},
		{"/file", "", "/", "file", "", false},
		{"file.txt", "", "", "file", "txt", true},
		{"name.", "", "", "name", "", true},
		{".config", "", "", ".config", "", false},
		{"a\\b\\c.txt", "", "a\\b", "c", "txt", true},
		{"dir/", "", "dir", "", "", false},
		{"", "", "", "", "", false},
		{"C:/x/y.z", "", "C:/x", "y", "z", true}, // drive letters stay in the path
		{"//server/share/f.txt", "server", "\\share", "f", "txt", true},
		{"\\\\?\\" GUID_VOLUME "\\dir\\f.bin", GUID_VOLUME, "\\dir", "f", "bin", true},
	};
	for (const auto& c : cases) {
		// Non-empty seeds and the inverted flag show that all five outputs are written, including
		// those that end up empty.
		zoxStr volume("v"), path("p"), name("n"), extension("e");
		bool hasExtension = !c.hasExtension;
		SplitPath(zoxStr(c.full), volume, path, name, extension, hasExtension);
		EXPECT_STREQ(volume.c_str(), c.volume) << c.full;
		EXPECT_STREQ(path.c_str(), c.path) << c.full;
		EXPECT_STREQ(name.c_str(), c.name) << c.full;
		EXPECT_STREQ(extension.c_str(), c.extension) << c.full;
		EXPECT_EQ(hasExtension, c.hasExtension) << c.full;
	}
}

TEST(zoxFilePathSplit, SplitVolumePathRecognisesOnlyGuidAndNetworkForms) {
	// The rest of a path with a volume starts with a backslash even when the input used a forward
	// slash there, while later separators stay as they were: "//srv/a/b" leaves "\a/b". When no
	// volume is recognised, the whole input is returned as the rest.
	struct {
		const char* full;
		const char* volume;
		const char* rest;
	} const cases[] = {
		{"\\\\?\\" GUID_VOLUME "\\x", GUID_VOLUME, "\\x"},
		// Without the separator at index 48 the two leading backslashes read as
		// a network path whose server is "?".
		{"\\\\?\\" GUID_VOLUME "x", "?", "\\" GUID_VOLUME "x"},
		{"//srv/a/b", "srv", "\\a/b"},
		{"\\\\srv\\a", "srv", "\\a"},
		{"//srv", "", "//srv"}, // a server without a separator after it names no volume
		{"///x", "", "///x"},
		{"//x", "", "//x"},     // shorter than 4
		{"C:/dir", "", "C:/dir"},
		{"plain/path", "", "plain/path"},
	};
	for (const auto& c : cases) {
		zoxStr volume("stale"), rest("stale");
		SplitVolumePath(zoxStr(c.full), volume, rest);
		EXPECT_STREQ(volume.c_str(), c.volume) << c.full;
		EXPECT_STREQ(rest.c_str(), c.rest) << c.full;
	}
}

// ---------------------------------------------------------------------------
// Building and text forms

TEST(zoxFilePathText, TextFormsOfSplitPaths) {
	// Separators come out as forward slashes and repeated ones collapse, so "x//y///z.q" gives
	// "x/y/z.q". Only the volume prefix keeps backslashes. The ZPF form drops the volume but keeps
	// the leading slash, so "//server/share/f.txt" becomes "/share/f.txt".
	struct {
		const char* input;
		const char* fullPath;
		const char* pathOnly; // GetPath(0)
		const char* zpfPath;
		bool isRelative;
		std::vector<std::string> directories;
	} const cases[] = {
		{"/a/b/c.txt", "/a/b/c.txt", "/a/b", "/a/b/c.txt", false, {"a", "b"}},
		{"defs/bikeMods.txt", "defs/bikeMods.txt", "defs", "defs/bikeMods.txt", true, {"defs"}},
		{"a\\b\\c", "a/b/c", "a/b", "a/b/c", true, {"a", "b"}},
		{"x//y///z.q", "x/y/z.q", "x/y", "x/y/z.q", true, {"x", "y"}},
		{"dir/", "dir/", "dir", "dir/", true, {"dir"}},
		{"name.", "name.", "", "name.", true, {}},
		{"/", "/", "/", "/", false, {}},
		{"", "", "", "", true, {}},
		{"//server/share/f.txt", "\\\\server/share/f.txt", "/share", "/share/f.txt", false, {"share"}},
		{"\\\\?\\" GUID_VOLUME "\\dir\\f.bin", "\\\\?\\" GUID_VOLUME "/dir/f.bin", "/dir", "/dir/f.bin", false, {"dir"}},
	};
	for (const auto& c : cases) {
		const zoxFilePath path{zoxStr(c.input)};
		EXPECT_STREQ(path.GetFullPath().c_str(), c.fullPath) << c.input;
		EXPECT_STREQ(path.GetPath(0).c_str(), c.pathOnly) << c.input;
		EXPECT_STREQ(path.GetZPFPath().c_str(), c.zpfPath) << c.input;
		EXPECT_EQ(path.isRelative, c.isRelative) << c.input;
		EXPECT_EQ(Directories(path), c.directories) << c.input;
	}
}

TEST(zoxFilePathText, GetPathFlagsChooseVolumeSeparatorsAndSlashes) {
	zoxFilePath drive;
	// The drive letter is handed over as a separate part because splitting text such as "C:/x"
	// would leave it in the path.
	drive.Init(zoxStr("C"), zoxStr("/a/b"), zoxStr("f"), zoxStr("txt"));
	zoxFilePath relative{zoxStr("a/b/f.txt")};
	zoxFilePath network;
	network.Init(zoxStr("srv"), zoxStr("/a/b"), zoxStr("f"), zoxStr("txt"));
	// The volume's form decides its prefix: "C" is followed by a colon, "srv" is preceded by two
	// backslashes. FP_VOLUME adds nothing to a path without a volume, and adding 8 to
	// FP_DIRSEPARATOR still gives "/a/b/".
	struct {
		const zoxFilePath* path;
		unsigned flags;
		const char* expected;
	} const cases[] = {
		{&drive, 0, "/a/b"},
		{&drive, FP_VOLUME, "C:/a/b"},
		{&drive, FP_VOLUME | FP_DIRSEPARATOR, "C:/a/b/"},
		{&drive, FP_BACKSLASH, "\\a\\b"},
		{&drive, FP_VOLUME | FP_DIRSEPARATOR | FP_BACKSLASH, "C:\\a\\b\\"},
		{&drive, FP_DIRSEPARATOR | 8, "/a/b/"},
		{&relative, 0, "a/b"},
		{&relative, FP_DIRSEPARATOR, "a/b/"},
		{&relative, FP_VOLUME | FP_BACKSLASH, "a\\b"},
		{&network, FP_VOLUME, "\\\\srv/a/b"},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(c.path->GetPath(c.flags).c_str(), c.expected) << "flags " << c.flags;
	}
	EXPECT_STREQ(drive.GetFullPath().c_str(), "C:/a/b/f.txt");
	EXPECT_STREQ(drive.GetZPFPath().c_str(), "/a/b/f.txt") << "the archive form has no volume";
}

TEST(zoxFilePathText, FolderAndFileInitKeepsTheFolder) {
	// The first argument is taken wholly as folders, so "a.d" is not split at its dot, and a
	// trailing slash as in "/base/" adds no empty folder. "c." keeps its dot through hasExtension.
	struct {
		const char* directory;
		const char* file;
		const char* fullPath;
		bool isRelative;
	} const cases[] = {
		{"defs", "x.txt", "defs/x.txt", true},
		{"/base/", "f", "/base/f", false},
		{"", "f.txt", "f.txt", true},
		{"a.d", "f", "a.d/f", true},
		{"a\\b", "c.", "a/b/c.", true},
		{"//srv/share", "f.txt", "\\\\srv/share/f.txt", false},
	};
	for (const auto& c : cases) {
		const zoxFilePath path(zoxStr(c.directory), zoxStr(c.file));
		EXPECT_STREQ(path.GetFullPath().c_str(), c.fullPath) << c.directory << " + " << c.file;
		EXPECT_EQ(path.isRelative, c.isRelative) << c.directory;
	}
	const zoxFilePath defs(zoxStr("defs"), zoxStr("x.txt"));
	EXPECT_STREQ(defs.GetZPFPath().c_str(), "defs/x.txt");
}

TEST(zoxFilePathText, AFileWithAFolderIsAsserted) {
	// The recorder has to exist before the path is built, because the assertion fires in the
	// constructor.
	AssertRecorder asserts;
	const zoxFilePath path(zoxStr("dir"), zoxStr("sub/f.txt"));
	// The recorded text is the condition as written in the source, so renaming its variables or
	// rewording it changes this expectation.
	EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"voltmp.IsEmpty() && pathtmp.IsEmpty()"});
	EXPECT_STREQ(path.GetFullPath().c_str(), "dir/f.txt") << "after Continue the file's name is still taken";
}

TEST(zoxFilePathText, PartInitsSplitTheVolumeAndDeriveTheExtensionFlag) {
	zoxFilePath three;
	// The form with three parts looks for a volume inside the folder text, so "srv" moves out of
	// the folder list.
	three.Init(zoxStr("//srv/share"), zoxStr("f"), zoxStr("txt"));
	EXPECT_STREQ(three.volume.c_str(), "srv");
	EXPECT_EQ(Directories(three), std::vector<std::string>{"share"});
	EXPECT_TRUE(three.hasExtension);
	EXPECT_FALSE(three.isRelative);

	zoxFilePath four;
	// With four parts the volume is given separately, and hasExtension follows from whether the
	// extension is empty.
	four.Init(zoxStr(""), zoxStr("a/b"), zoxStr("f"), zoxStr(""));
	EXPECT_FALSE(four.hasExtension);
	EXPECT_STREQ(four.GetFullPath().c_str(), "a/b/f");

	// A doubled leading separator in the folder part is a root, not a server.
	zoxFilePath five;
	five.Init(zoxStr(""), zoxStr("//x/y"), zoxStr("n"), zoxStr("e"), true);
	EXPECT_TRUE(five.volume.IsEmpty());
	EXPECT_EQ(Directories(five), (std::vector<std::string>{"x", "y"}));
	EXPECT_STREQ(five.GetFullPath().c_str(), "/x/y/n.e");

	zoxFilePath folder;
	// The last element counts as a folder here, whereas building a path from the text "a/b" would
	// take "b" as the file name.
	folder.AssignDirectory(zoxStr("a/b"));
	EXPECT_EQ(Directories(folder), (std::vector<std::string>{"a", "b"}));
	EXPECT_TRUE(folder.fileName.IsEmpty());

	zoxFilePath assigned;
	assigned = zoxStr("/p/q.r");
	EXPECT_STREQ(assigned.GetFullPath().c_str(), "/p/q.r");
}

TEST(zoxFilePathText, NameAndExtensionSetters) {
	// The steps share this one path and run in order, so each starts from what the one before left
	// behind.
	zoxFilePath path{zoxStr("dir/f.txt")};
	struct {
		// A plain function pointer is enough because the lambdas capture nothing. SetExtension
		// with an empty string removes the dot, while SetEmptyExtension keeps it. SetFullName
		// drops the folder "other" from its argument, leaving the path's own folder in place.
		void (*edit)(zoxFilePath&);
		const char* fullName;
		bool hasExtension;
	} const steps[] = {
		{[](zoxFilePath& p) { p.SetExtension(zoxStr("png")); }, "f.png", true},
		{[](zoxFilePath& p) { p.SetExtension(zoxStr("")); }, "f", false},
		{[](zoxFilePath& p) { p.SetEmptyExtension(); }, "f.", true},
		{[](zoxFilePath& p) { p.ClearExtension(); }, "f", false},
		{[](zoxFilePath& p) { p.SetFullName(zoxStr("other/g.tar.gz")); }, "g.tar.gz", true},
		{[](zoxFilePath& p) { p.SetFullName(zoxStr(".rc")); }, ".rc", false},
	};
	for (const auto& step : steps) {
		step.edit(path);
		EXPECT_STREQ(path.GetFullName().c_str(), step.fullName);
		EXPECT_EQ(path.hasExtension, step.hasExtension) << step.fullName;
		EXPECT_EQ(Directories(path), std::vector<std::string>{"dir"}) << "the folder stays";
	}
	path.SetPath(zoxStr("/x/y"));
	EXPECT_STREQ(path.GetFullPath().c_str(), "/x/y/.rc");
	// An empty folder text also clears the root, turning the absolute path back into a relative
	// one.
	path.SetPath(zoxStr(""));
	EXPECT_TRUE(path.isRelative);
	EXPECT_TRUE(path.directories.IsEmpty());
}

// ---------------------------------------------------------------------------
// Queries

TEST(zoxFilePathQueries, ValidityAndAbsoluteness) {
	// This path has neither name nor folders, yet it is valid, because hasExtension alone makes it
	// more than an empty path.
	zoxFilePath emptyExtension;
	emptyExtension.SetEmptyExtension();
	// A first folder starting with "~" makes a path absolute, with or without a user name after
	// it. The same sign further on, as in "x/~", does not.
	struct {
		zoxFilePath path;
		bool valid;
		bool absolute;
	} const cases[] = {
		{zoxFilePath(), false, false},
		{zoxFilePath(zoxStr("f")), true, false},
		{zoxFilePath(zoxStr("/")), true, true},
		{zoxFilePath(zoxStr("a/")), true, false},
		{emptyExtension, true, false},
		{zoxFilePath(zoxStr("~/x")), true, true},
		{zoxFilePath(zoxStr("~user/x")), true, true},
		{zoxFilePath(zoxStr("x/~")), true, false},
	};
	for (size_t i = 0; i < std::size(cases); ++i) {
		EXPECT_EQ(cases[i].path.IsValid(), cases[i].valid) << "case " << i;
		EXPECT_EQ(cases[i].path.IsAbsolute(), cases[i].absolute) << "case " << i;
	}
}

TEST(zoxFilePathQueries, ExistenceAsksTheFileService) {
	// The process id keeps test runs going on at the same time out of each other's folders.
	const std::filesystem::path folder =
		std::filesystem::temp_directory_path() / ("zoxFilePath_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder / "sub");
	// The temporary stream is destroyed at the end of this statement, so the file is closed and on
	// disk before it is queried.
	std::ofstream(folder / "sub" / "f.txt") << "x";
	const zoxStr base(folder.string().c_str());
	// Must be in place before the first existence query below, which goes through the file
	// service.
	ScopedFakeFoundation files;

	const zoxFilePath file(base + "/sub", zoxStr("f.txt"));
	EXPECT_TRUE(file.FileExists());
	EXPECT_FALSE(file.DirectoryExists());
	zoxFilePath directory;
	directory.AssignDirectory(base + "/sub");
	EXPECT_TRUE(directory.DirectoryExists());
	EXPECT_FALSE(directory.FileExists());
	const zoxFilePath missing(base + "/sub", zoxStr("none.txt"));
	EXPECT_FALSE(missing.FileExists());

	// Reached even when a check above fails, since EXPECT macros do not leave the test; an ASSERT
	// would skip the removal.
	std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------
// Directory editing

TEST(zoxFilePathDirectories, AddingRefusesNamesThatAreNotOneFolder) {
	// An index at or past the end appends, so 3 and 100 give the same list. Names with a slash,
	// backslash or colon, and the empty name, are refused and leave the list unchanged.
	struct {
		const char* name;
		size_t index;
		bool accepted;
		std::vector<std::string> after;
	} const cases[] = {
		{"x", 0, true, {"x", "a", "b", "c"}},
		{"x", 1, true, {"a", "x", "b", "c"}},
		{"x", 3, true, {"a", "b", "c", "x"}},
		{"x", 100, true, {"a", "b", "c", "x"}},
		{"x/y", 1, false, {"a", "b", "c"}},
		{"x\\y", 1, false, {"a", "b", "c"}},
		{"c:", 1, false, {"a", "b", "c"}},
		{"", 0, false, {"a", "b", "c"}},
	};
	for (const auto& c : cases) {
		zoxFilePath path{zoxStr("a/b/c/f")};
		EXPECT_EQ(path.InsertDirectoryAt(zoxStr(c.name), c.index), c.accepted) << c.name << " at " << c.index;
		EXPECT_EQ(Directories(path), c.after) << c.name << " at " << c.index;

		zoxFilePath appended{zoxStr("a/b/c/f")};
		EXPECT_EQ(appended.AppendDirectory(zoxStr(c.name)), c.accepted) << c.name;
		zoxFilePath prepended{zoxStr("a/b/c/f")};
		EXPECT_EQ(prepended.PrependDirectory(zoxStr(c.name)), c.accepted) << c.name;
		if (c.accepted) {
			EXPECT_EQ(appended.GetLastDirectory(), zoxStr(c.name));
			EXPECT_EQ(prepended.GetDirectoryAt(0), zoxStr(c.name));
		} else {
			// For refused names, after holds the unchanged list, so it serves for appending and
			// prepending as well.
			EXPECT_EQ(Directories(appended), c.after);
			EXPECT_EQ(Directories(prepended), c.after);
		}
	}
}

TEST(zoxFilePathDirectories, ReadingAndRemoving) {
	zoxFilePath path{zoxStr("a/b/c/f")};
	EXPECT_STREQ(path.GetDirectoryAt(1).c_str(), "b");
	// Addresses are compared because an index past the end returns a reference to the shared empty
	// string, not a new one.
	EXPECT_EQ(&path.GetDirectoryAt(3), &zoxStr::emptyString);
	EXPECT_STREQ(path.GetLastDirectory().c_str(), "c");
	path.RemoveDirectoryAt(1);
	EXPECT_EQ(Directories(path), (std::vector<std::string>{"a", "c"}));
	path.RemoveLastDirectory();
	path.RemoveLastDirectory();
	path.RemoveLastDirectory(); // none left: nothing happens
	EXPECT_TRUE(path.directories.IsEmpty());
	EXPECT_EQ(&path.GetLastDirectory(), &zoxStr::emptyString);
	EXPECT_STREQ(path.GetFullPath().c_str(), "f");
}

TEST(zoxFilePathDirectories, CopiesAreIndependentAndMovesEmptyTheSource) {
	zoxFilePath original{zoxStr("/a/b/c.d")};
	zoxFilePath copy(original);
	// Changes only the copy; the checks below would fail if both paths shared one folder list.
	copy.AppendDirectory(zoxStr("x"));
	EXPECT_STREQ(original.GetFullPath().c_str(), "/a/b/c.d");
	EXPECT_STREQ(copy.GetFullPath().c_str(), "/a/b/x/c.d");

	zoxFilePath moved(std::move(copy));
	EXPECT_STREQ(moved.GetFullPath().c_str(), "/a/b/x/c.d");
	// Reading a moved-from path is intended here: the class leaves it empty, not merely in some
	// unspecified state.
	EXPECT_FALSE(copy.IsValid()) << "a moved-from path is left empty";
	EXPECT_STREQ(copy.GetFullPath().c_str(), "");

	zoxFilePath target;
	target = std::move(moved);
	EXPECT_STREQ(target.GetFullPath().c_str(), "/a/b/x/c.d");
	target = original;
	EXPECT_STREQ(target.GetFullPath().c_str(), "/a/b/c.d");
	copy = target; // a moved-from path can be assigned again
	EXPECT_STREQ(copy.GetFullPath().c_str(), "/a/b/c.d");
}

// ---------------------------------------------------------------------------
// Normalize

TEST(zoxFilePathNormalize, DotsCaseAndBaseFolders) {
	// With NF_DOTS, "a/./b/../c/f" drops the "." and lets ".." remove b, giving "a/c/f". A ".."
	// with nothing left to remove vanishes at a root but is kept in a relative path. The base is
	// joined before dots are resolved: "../../f" against "/base" first removes "base", then stops
	// at the root and gives "/f". An empty base makes NF_ABSOLUTE fail for a relative path, which
	// stays as it was.
	struct {
		const char* input;
		unsigned flags;
		const char* base;
		bool result;
		const char* fullPath;
	} const cases[] = {
		{"a/./b/../c/f", NF_DOTS, "", true, "a/c/f"},
		{"/../x/f", NF_DOTS, "", true, "/x/f"},
		{"../x/f", NF_DOTS, "", true, "../x/f"},
		{"../../x/f", NF_DOTS, "", true, "../../x/f"}, // a kept ".." is not a folder to remove
		{"a/../../x/f", NF_DOTS, "", true, "../x/f"},
		{"a/./b/f", 0, "", true, "a/./b/f"},
		{"rel/f", NF_ABSOLUTE, "/base", true, "/base/rel/f"},
		{"rel/f", NF_ABSOLUTE, "", false, "rel/f"},
		{"rel/f", NF_ABSOLUTE, "relbase", true, "relbase/rel/f"},
		{"/abs/f", NF_ABSOLUTE, "/base", true, "/abs/f"},
		{"~/f", NF_ABSOLUTE, "/base", true, "~/f"},
		{"~/f", NF_ABSOLUTE, "", true, "~/f"},
		{"rel/../f", NF_ABSOLUTE | NF_DOTS, "/base/x", true, "/base/x/f"},
		{"../../f", NF_ABSOLUTE | NF_DOTS, "/base", true, "/f"},
		{"A/B/F.TXT", NF_LOWERCASE, "", true, "a/b/f.txt"},
		{"Rel/F", NF_ABSOLUTE | NF_LOWERCASE, "/Base", true, "/base/rel/f"},
		{"f", NF_ABSOLUTE, "//srv/share", true, "\\\\srv/share/f"},
	};
	for (const auto& c : cases) {
		zoxFilePath path{zoxStr(c.input)};
		// A relative base such as "relbase" is accepted, so a true result does not by itself mean
		// that the path is now absolute.
		EXPECT_EQ(path.Normalize(c.flags, zoxStr(c.base)), c.result) << c.input << " against " << c.base;
		EXPECT_STREQ(path.GetFullPath().c_str(), c.fullPath) << c.input << " against '" << c.base << "'";
	}
}

#undef GUID_VOLUME
