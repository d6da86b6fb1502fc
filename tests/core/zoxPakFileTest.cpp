/*
 * Runs the pak file system against real zip archives and loose files that each test writes to a
 * temporary folder, then compares the answers of lookups, listings, key and console output with
 * expected ones. Most tests share a fixture whose fake platform app names that folder on its
 * command line. The usual order is to write archives, set arguments, Init, mount with LoadZipFile
 * and LoadUserFiles, and call WrapUp where the key matters. Console variables, the modded flag and
 * the tagged heaps belong to the whole process, so they are reset between tests. Fatal errors are
 * checked with death tests, which run the failing call in a child process.
 */
#include "core/zoxPakFileLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPlatformAppCvars.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"
#include "support/ScriptedPlatformThread.h"
#include "support/TestFiles.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Buffers the tests open are charged to this heap, which lets them check where a buffer came from,
// count the allocations of a read, and purge in one step whatever a failed test left behind.
zoxTaggedMemBlock hb_pakTest("pakTest");

namespace {

namespace fs = std::filesystem;

// Stands for "no such file" in the expected columns below. An entry holding exactly this text
// could not be told from a missing one, so no archive here may store it.
const char* const kMissing = "<missing>";

// Gives a test its own folder, command line and a file system that is not started yet. Init is
// left to the test because the base folder is taken from the arguments at that moment, so SetArgs
// has to come first.
class zoxPakFileTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_root = NewTestFolder("zoxPakFileTest");
		m_base = m_root / "game";
		fs::create_directories(m_base);
		// Even a test that sets no arguments gets a valid -basepath. This must follow the
		// assignment of m_base, whose text is copied into the arguments.
		SetArgs({});
		developer.Force("0");
		sys_zpfram.Force("0");
		// The flag is static, so a mod mounted by an earlier test in the same process would still
		// show here.
		zoxPakFile::m_bModded = false;
	}

	void TearDown() override {
		// A test that calls Shutdown itself clears m_initialised, so the file system is not shut
		// down a second time here. Tests that work on instances of their own leave it false
		// throughout.
		if (m_initialised) {
			m_files.Shutdown();
		}
		developer.Force("0");
		sys_zpfram.Force("0");
		zoxPakFile::m_bModded = false;
		// Releases buffers that were never freed, such as those of a test that a failed ASSERT
		// ended before its zoxFree.
		zoxTaggedMemory::Purge(hb_pakTest, __FILE__, __LINE__);
		RemoveTestFolder(m_root);
	}

	// The program name and "-basepath <base>" come first.
	void SetArgs(const std::vector<std::string>& extra) {
		// The base folder ends up at index 2 of m_args, which the first test relies on when it
		// replaces the folder's spelling.
		m_args = {"morvaneth", "-basepath", m_base.string()};
		m_args.insert(m_args.end(), extra.begin(), extra.end());
		// m_argv borrows the characters of the strings in m_args, so the pointers are taken once
		// the last argument is in place. Growing m_args or changing one of its strings afterwards
		// means taking the pointers again.
		m_argv.clear();
		for (const std::string& arg : m_args) {
			m_argv.push_back(arg.c_str());
		}
		m_app.app.m_iArgc = static_cast<int32_t>(m_argv.size());
		// The app gets a bare pointer into m_argv. It is renewed on each call, since filling the
		// vector may have moved its storage.
		m_app.app.m_ppArgv = m_argv.data();
	}

	void Init() {
		m_files.Init();
		m_initialised = true;
	}

	// Takes a path relative to the base folder, creates the folders in between, so that
	// "mods/a.zpf" works in an empty base, and returns the full path for tests that later
	// overwrite or remove the archive.
	std::string WriteArchive(const std::string& relative, ZipBuilder& zip) {
		const fs::path path = m_base / relative;
		fs::create_directories(path.parent_path());
		zip.WriteTo(path.string());
		return path.string();
	}

	// One stored entry per pair of name and text.
	std::string WriteArchive(const std::string& relative,
		const std::vector<std::pair<std::string, std::string>>& entries) {
		ZipBuilder zip;
		for (const auto& entry : entries) {
			zip.Add(entry.first, entry.second);
		}
		return WriteArchive(relative, zip);
	}

	// Unlike WriteArchive this takes a full path, which lets tests put files outside the base
	// folder as well.
	void WriteLoose(const fs::path& path, const std::string& text) { WriteFileText(path, text); }

	// The text OpenFile answers, or kMissing.
	std::string Read(const char* name) {
		// Starts as a pointer that is not null, so the check below proves that a miss writes null
		// rather than leaving the variable alone.
		uint8_t* buffer = reinterpret_cast<uint8_t*>(0x1);
		const uint64_t size = m_files.OpenFile(name, &buffer, hb_pakTest);
		if (size == zoxPakFile::nosize) {
			EXPECT_EQ(buffer, nullptr) << name << ": a missing file hands back no buffer";
			return kMissing;
		}
		EXPECT_NE(buffer, nullptr);
		// Reads the byte just past the text: a file of 5 bytes has its zero at buffer[5], and the
		// returned size does not count it.
		EXPECT_EQ(buffer[size], 0) << name << ": every buffer ends with a zero byte";
		// Built from the length and not from the closing zero, so a zero byte inside the file
		// would still show in a comparison. The buffer belongs to the caller and is freed once its
		// text is copied.
		std::string text(reinterpret_cast<char*>(buffer), size);
		zoxFree(buffer);
		return text;
	}

	// The texts of every copy of the name, in the order OpenFileCopy numbers them.
	std::vector<std::string> Copies(const char* name) {
		std::vector<std::string> texts;
		const uint32_t count = m_files.CopyCount(name);
		// Runs one step past the count on purpose. With 3 copies, numbers 0 to 2 are read and
		// number 3 must be refused; with no copies, number 0 is refused at once and the list stays
		// empty.
		for (uint32_t copy = 0; copy <= count; ++copy) {
			uint8_t* buffer = nullptr;
			const uint64_t size = m_files.OpenFileCopy(name, copy, &buffer, hb_pakTest);
			if (copy == count) {
				EXPECT_EQ(size, zoxPakFile::nosize) << name << ": no copy past the count";
				break;
			}
			EXPECT_NE(buffer, nullptr) << name << " copy " << copy;
			texts.emplace_back(buffer ? std::string(reinterpret_cast<char*>(buffer), size) : kMissing);
			zoxFree(buffer);
		}
		return texts;
	}

	std::vector<std::string> Mounted() const {
		std::vector<std::string> paths;
		// The list starts at the archive mounted last, so the paths come out in search order,
		// which is mounting order reversed: mounting Morvaneth.zpf and then u1.zpf gives u1.zpf
		// first.
		for (const zoxPakFileLocal::archive_t* archive = m_files.Archives(); archive; archive = archive->next) {
			paths.emplace_back(archive->path);
		}
		return paths;
	}

	// Warnings are recognised by their colour alone. The texts are joined without separators, so a
	// message printed in several pieces can still be found with one search.
	std::string Warnings() const {
		std::string text;
		for (const ConsolePrintRecorder::line_s& line : m_prints.lines()) {
			if (line.colour == zoxColor::yellow) {
				text += line.text;
			}
		}
		return text;
	}

	// Holds lines of all colours, warnings included, since the last clear of m_prints.
	std::string Printed() const {
		std::string text;
		for (const ConsolePrintRecorder::line_s& line : m_prints.lines()) {
			text += line.text;
		}
		return text;
	}

	// Members are destroyed in reverse order of declaration, so the app and the print recorder
	// outlive m_files and are still there while it is torn down.
	ScopedFakePlatformApp m_app;
	ConsolePrintRecorder m_prints;
	zoxPakFileLocal m_files;
	// True from Init until TearDown or until a test shuts m_files down. A test that calls Shutdown
	// must set it back to false.
	bool m_initialised = false;
	fs::path m_root;
	fs::path m_base;
	std::vector<std::string> m_args;
	std::vector<const char*> m_argv;
};

// ---------------------------------------------------------------------------
// Start-up and search order

TEST_F(zoxPakFileTest, InitTakesTheBaseFolderFromTheCommandLine) {
	// Given with closing slashes, as the platform's own folder is: paths join with one.
	SetArgs({});
	m_args[2] = m_base.string() + "//";
	// Assigning the longer text may have moved the string's characters, so the pointer handed to
	// the app is taken again.
	m_argv[2] = m_args[2].c_str();
	WriteArchive("Morvaneth.zpf", {{"base.txt", "base"}});
	Init();
	// Both closing slashes are gone: ".../game//" is held as ".../game", and the path printed
	// below joins folder and archive with a single slash.
	EXPECT_EQ(std::string(zf_basepath.GetString().c_str()), m_base.string());
	m_files.LoadZipFile("Morvaneth.zpf", true);
	EXPECT_NE(Printed().find("Loading " + m_base.string() + "/Morvaneth.zpf\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("File System Initialized\n"), std::string::npos);
	EXPECT_STREQ(m_files.GetDigest(), "") << "no key before WrapUp";
}

TEST_F(zoxPakFileTest, SearchOrderIsModsThenUserArchivesThenBaseWithLooseFilesFirstForDevelopers) {
	// A name is stored in its expected winner and in layers beneath it, so a wrong order shows as
	// a wrong text: "both.txt" lies in the base, u1 and u2, and "u2" has to come back.
	WriteArchive("Morvaneth.zpf", {{"base.txt", "base"}, {"user.txt", "base"}, {"both.txt", "base"},
									  {"mod.txt", "base"}, {"loose.txt", "base"}});
	WriteArchive("u1.zpf", {{"user.txt", "u1"}, {"both.txt", "u1"}, {"mod.txt", "u1"}});
	WriteArchive("u2.zpf", {{"both.txt", "u2"}});
	// Written in the opposite order to their names: mods mount in name order.
	WriteArchive("mods/b.zpf", {{"mod.txt", "mods/b"}, {"loose.txt", "mods/b"}});
	WriteArchive("mods/a.zpf", {{"mod.txt", "mods/a"}, {"aonly.txt", "mods/a"}});
	WriteLoose(m_base / "loose.txt", "loose file");
	WriteLoose(m_base / "mods" / "readme.txt", "not an archive");
	// u3.zpf does not exist: mounting it would be fatal, so "-window" must end the list.
	SetArgs({"-file", "u1.zpf", "u2.zpf", "-window", "u3.zpf"});
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	// Checked between the two loading steps, because the flag may be raised by the user archives
	// and mods but not by the base archive.
	EXPECT_FALSE(zoxPakFile::m_bModded) << "the base archive is no mod";
	m_files.LoadUserFiles();
	EXPECT_TRUE(zoxPakFile::m_bModded);

	const std::string base = m_base.string() + "/";
	// Search order, last mounted first. Read backwards it is the mounting order: the base, u1 and
	// u2 as listed after -file, then mods/a and mods/b by name.
	EXPECT_EQ(Mounted(), (std::vector<std::string>{base + "mods/b.zpf", base + "mods/a.zpf", base + "u2.zpf",
							 base + "u1.zpf", base + "Morvaneth.zpf"}));

	struct lookup_s {
		const char* name;
		bool developerMode;
		const char* expected;
	};
	// "Mods/../mod.txt" would lead to an existing entry if the ".." were resolved. The expected
	// miss shows that such a name is refused and not tidied up.
	const lookup_s cases[] = {
		{"base.txt", false, "base"},
		{"user.txt", false, "u1"},
		{"both.txt", false, "u2"},
		{"mod.txt", false, "mods/b"},
		{"aonly.txt", false, "mods/a"},
		{"loose.txt", false, "mods/b"},
		{"LOOSE.TXT", false, "mods/b"},
		{"Mods/../mod.txt", false, kMissing},
		{"missing.txt", false, kMissing},
		{"loose.txt", true, "loose file"},
		{"base.txt", true, "base"},
		// Loose files on Linux keep their case; the archives do not.
		{"LOOSE.TXT", true, "mods/b"},
	};
	for (const lookup_s& test : cases) {
		SCOPED_TRACE(std::string(test.name) + (test.developerMode ? " (developer)" : ""));
		// The developer setting is switched between lookups on the same mounted archives, so it
		// has to be consulted per lookup and not just at start-up.
		developer.Force(test.developerMode ? "1" : "0");
		EXPECT_EQ(Read(test.name), test.expected);
		// FileExists has to agree with OpenFile in each row, including those where a loose file
		// answers.
		EXPECT_EQ(m_files.FileExists(test.name), std::strcmp(test.expected, kMissing) != 0);
	}
}

TEST_F(zoxPakFileTest, TheUserFoldersModsMountAfterTheProgramsSoThePlayersCopyWins) {
	WriteArchive("Morvaneth.zpf", {{"mod.txt", "base"}, {"program.txt", "base"}});
	WriteArchive("mods/a.zpf", {{"mod.txt", "program mods/a"}, {"program.txt", "program mods/a"}});
	// Lies beside the base folder and not inside it, so nothing in it can be found by way of the
	// program's own mods folder.
	const fs::path user = m_root / "user";
	const auto writeUserArchive = [&](const std::string& relative, const std::string& text) {
		ZipBuilder zip;
		zip.Add("mod.txt", text);
		fs::create_directories((user / relative).parent_path());
		zip.WriteTo((user / relative).string());
	};
	writeUserArchive("mods/a.zpf", "user mods/a");
	writeUserArchive("mods/deeper/b.zpf", "user mods/deeper/b");
	// Only the user folder's own "mods/" holds mods: not a save that happens to be an archive.
	writeUserArchive("saves/mods/c.zpf", "not a mod");
	// Nor the program folder's: a mod moved aside to turn it off stays off.
	WriteArchive("zz_disabled_mods/d.zpf", {{"mod.txt", "turned off"}, {"program.txt", "turned off"}});
	WriteArchive("tools/mods/e.zpf", {{"mod.txt", "a tool's"}, {"program.txt", "a tool's"}});

	struct userFolder_s {
		const char* name;
		std::string folder;
		std::vector<std::string> mounted;
		const char* modText;
		// A printf format with one %s for the user folder, whose path is known only at run time.
		// Null means the row expects no such line.
		const char* userLog;
	};
	const std::string base = m_base.string() + "/";
	const std::string userSlash = user.string() + "/";
	// Read from the end, the first row mounts the base, the program's mod, the user's a.zpf and
	// then deeper/b.zpf. The second row gives the base folder with a closing slash although
	// -basepath has none; both must count as one folder, or mods/a.zpf would be mounted twice.
	const userFolder_s cases[] = {
		{"a user folder of its own", user.string(),
			{userSlash + "mods/deeper/b.zpf", userSlash + "mods/a.zpf", base + "mods/a.zpf", base + "Morvaneth.zpf"},
			"user mods/deeper/b", "Mods in %smods/: 2 mounted (a.zpf, deeper/b.zpf)\n"},
		// A platform without a preference folder answers the base folder: its mods mount once.
		{"the base folder as the user folder", base, {base + "mods/a.zpf", base + "Morvaneth.zpf"}, "program mods/a",
			nullptr},
	};
	for (const userFolder_s& test : cases) {
		SCOPED_TRACE(test.name);
		UserFolderApp app;
		app.folder = test.folder;
		// During Init and LoadUserFiles the file system sees this app instead of the fixture's, so
		// it needs the same command line, or -basepath would not be found.
		app.m_iArgc = m_app.app.m_iArgc;
		app.m_ppArgv = m_app.app.m_ppArgv;
		zoxPlatform::cApp = &app;
		m_prints.clear();
		// The previous row has already raised this static flag, which would make the check below
		// pass without a mod being mounted.
		zoxPakFile::m_bModded = false;
		Init();
		m_files.LoadZipFile("Morvaneth.zpf", true);
		m_files.LoadUserFiles();
		// Put back before the first check, because app is destroyed at the end of this pass and
		// the global pointer must not outlast it.
		zoxPlatform::cApp = &m_app.app;
		EXPECT_TRUE(zoxPakFile::m_bModded);
		EXPECT_EQ(Mounted(), test.mounted);
		EXPECT_EQ(Read("mod.txt"), test.modText);
		// "program.txt" is absent from the user's mods, so the program's mod still answers: the
		// player's archives hide single files and not whole archives beneath them.
		EXPECT_EQ(Read("program.txt"), "program mods/a");
		EXPECT_NE(Printed().find("Mods in " + base + "mods/: 1 mounted (a.zpf)\n"), std::string::npos) << Printed();
		if (test.userLog) {
			char line[1024];
			std::snprintf(line, sizeof(line), test.userLog, userSlash.c_str());
			EXPECT_NE(Printed().find(line), std::string::npos) << Printed();
		}
		// The rows share m_files, so each has to end with nothing mounted. Clearing the flag keeps
		// TearDown from shutting down again after the last row.
		m_files.Shutdown();
		m_initialised = false;
	}
}

TEST_F(zoxPakFileTest, EveryCopyOfANameIsReadableInSearchOrder) {
	WriteArchive("Morvaneth.zpf", {{"base.txt", "base"}, {"mod.txt", "base"}, {"loose.txt", "base"}});
	// Holds the name twice in different case. The archive still counts as one copy, so "mod.txt"
	// has 3 copies in all (mods/a, u1, base) and not 4.
	WriteArchive("u1.zpf", {{"mod.txt", "u1"}, {"MOD.TXT", "u1 again"}});
	WriteArchive("mods/a.zpf", {{"mod.txt", "mods/a"}, {"loose.txt", "mods/a"}});
	WriteLoose(m_base / "loose.txt", "loose file");
	SetArgs({"-file", "u1.zpf"});
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	m_files.LoadUserFiles();

	struct copies_s {
		const char* name;
		bool developerMode;
		std::vector<std::string> expected;
	};
	// Developer mode puts the loose file in front of the archives' copies, so "loose.txt" goes
	// from 2 copies to 3. "../mod.txt" has none even there, because its name is refused before any
	// place is searched.
	const copies_s cases[] = {
		{"base.txt", false, {"base"}},
		// An archive's copy is its first entry of the name, whatever its case.
		{"mod.txt", false, {"mods/a", "u1", "base"}},
		{"Mod.Txt", false, {"mods/a", "u1", "base"}},
		{"loose.txt", false, {"mods/a", "base"}},
		{"loose.txt", true, {"loose file", "mods/a", "base"}},
		{"missing.txt", false, {}},
		{"../mod.txt", true, {}},
	};
	for (const copies_s& test : cases) {
		SCOPED_TRACE(std::string(test.name) + (test.developerMode ? " (developer)" : ""));
		developer.Force(test.developerMode ? "1" : "0");
		EXPECT_EQ(Copies(test.name), test.expected);
		if (!test.expected.empty()) {
			// Ties the two ways of reading together: copy 0 and a plain OpenFile must give the
			// same text.
			EXPECT_EQ(Read(test.name), test.expected.front()) << "the first copy is what OpenFile reads";
		}
	}
}

// What a reader charging a picture to its archive learns of the name.
TEST_F(zoxPakFileTest, TheSourceOfANameIsTheArchiveAndEntryOpenFileReads) {
	WriteArchive("Morvaneth.zpf", {{"gfx/base.png", "base"}, {"gfx/mod.png", "base"}, {"gfx/loose.png", "base"}});
	WriteArchive("u1.zpf", {{"gfx/user.png", "u1"}});
	WriteArchive("mods/a.zpf", {{"gfx/Mod.png", "mods/a"}, {"gfx/MOD.PNG", "mods/a again"}});
	WriteLoose(m_base / "gfx" / "loose.png", "loose file");
	SetArgs({"-file", "u1.zpf"});
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	m_files.LoadUserFiles();

	const std::string base = m_base.string() + "/";
	// The entry is expected in the spelling the archive stores, not the one asked for, so a query
	// for "GFX/MOD.PNG" answers "gfx/Mod.png".
	struct source_s {
		const char* name;
		bool developerMode;
		bool found;
		std::string archive;
		const char* entry;
		bool userArchive;
	};
	// In developer mode "gfx/loose.png" has no source although the base archive contains it:
	// OpenFile would read the loose file, and naming the archive would credit it with bytes it did
	// not supply.
	const source_s cases[] = {
		{"gfx/base.png", false, true, base + "Morvaneth.zpf", "gfx/base.png", false},
		{"gfx/user.png", false, true, base + "u1.zpf", "gfx/user.png", true},
		// Every spelling of a name is the one entry the archive lists first.
		{"gfx/mod.png", false, true, base + "mods/a.zpf", "gfx/Mod.png", true},
		{"GFX/MOD.PNG", false, true, base + "mods/a.zpf", "gfx/Mod.png", true},
		{"gfx/loose.png", false, true, base + "Morvaneth.zpf", "gfx/loose.png", false},
		{"gfx/loose.png", true, false, "", "", false},
		{"gfx/missing.png", false, false, "", "", false},
	};
	for (const source_s& test : cases) {
		SCOPED_TRACE(std::string(test.name) + (test.developerMode ? " (developer)" : ""));
		developer.Force(test.developerMode ? "1" : "0");
		zoxPakFile::fileSource_s source;
		// A failed search has to clear what an earlier one left in the structure. Without this the
		// rows that find nothing could not show it.
		source.archive = "stale";
		ASSERT_EQ(m_files.FindSource(test.name, source), test.found);
		// A null pointer and an empty text are treated alike here, so a row that finds nothing
		// just leaves its columns empty.
		EXPECT_EQ(std::string(source.archive ? source.archive : ""), test.archive);
		EXPECT_EQ(std::string(source.entry ? source.entry : ""), test.entry);
		EXPECT_EQ(source.userArchive, test.userArchive);
	}
}

TEST_F(zoxPakFileTest, WithoutFileEveryZpfArgumentMountsAtThePathGiven) {
	// Lies outside the base folder and is passed as an absolute path, so joining it to the base
	// folder would lead to a file that does not exist.
	const fs::path outside = m_root / "elsewhere" / "extra.zpf";
	fs::create_directories(outside.parent_path());
	ZipBuilder zip;
	zip.Add("extra.txt", "extra");
	zip.WriteTo(outside.string());
	// "notes.Zpf" matches neither spelling and must not be opened.
	SetArgs({outside.string(), "notes.Zpf", "-window"});
	Init();
	// No file called "notes.Zpf" exists, and mounting a missing archive ends the program, so
	// trying to open it would not get past this call.
	m_files.LoadUserFiles();
	EXPECT_EQ(Mounted(), std::vector<std::string>{outside.string()});
	EXPECT_TRUE(zoxPakFile::m_bModded);
	EXPECT_EQ(Read("extra.txt"), "extra");
	zoxPakFile::fileSource_s source;
	ASSERT_TRUE(m_files.FindSource("extra.txt", source));
	EXPECT_TRUE(source.userArchive) << "an archive named on the command line is the player's";
}

TEST_F(zoxPakFileTest, BucketCountIsTheNextPowerOfTwoUpToThirtyTwoThousand) {
	// The result is strictly greater than the number of entries, so 2 gives 4 and 8 gives 16. Zero
	// gives 1, which leaves even an empty archive with a bucket. The largest input, 32767, is also
	// the most entries an archive may have, since 32768 are refused.
	const std::pair<uint32_t, uint32_t> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 8}, {7, 8}, {8, 16},
		{100, 128}, {16383, 16384}, {16384, 32768}, {20000, 32768}, {32767, 32768}};
	for (const auto& [files, buckets] : cases) {
		EXPECT_EQ(zoxPakFileLocal::BucketCountFor(files), buckets) << files << " entries";
	}

	ZipBuilder empty;
	WriteArchive("empty.zpf", empty);
	ZipBuilder large;
	// 16384 is the smallest number of entries that calls for the largest bucket count; with one
	// entry less, 16384 buckets would do.
	for (int i = 0; i < 16384; ++i) {
		char name[32];
		std::snprintf(name, sizeof(name), "f/%05d.txt", i);
		large.Add(name, "", 0);
	}
	WriteArchive("large.zpf", large);
	Init();
	m_files.LoadZipFile("empty.zpf", true);
	m_files.LoadZipFile("large.zpf", true);
	// The head of the list is the archive mounted last, so this is large.zpf and its next is
	// empty.zpf.
	const zoxPakFileLocal::archive_t* largeArchive = m_files.Archives();
	ASSERT_NE(largeArchive, nullptr);
	ASSERT_NE(largeArchive->next, nullptr);
	EXPECT_EQ(largeArchive->next->numFiles, 0u);
	EXPECT_EQ(largeArchive->next->bucketCount, 1u);
	EXPECT_EQ(largeArchive->numFiles, 16384u);
	EXPECT_EQ(largeArchive->bucketCount, 32768u);
	// The names run from f/00000.txt to f/16383.txt: the last one must be found in another case,
	// and the number after it must not be found.
	EXPECT_TRUE(m_files.FileExists("F/16383.TXT"));
	EXPECT_FALSE(m_files.FileExists("f/16384.txt"));
}

TEST_F(zoxPakFileTest, EntriesDifferingInCaseAreBothKeptAndTheFirstWins) {
	ZipBuilder zip;
	zip.Add("Readme.txt", "first").Add("README.TXT", "second");
	WriteArchive("Morvaneth.zpf", zip);
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	// The second entry stays in the index although no lookup reaches it. Even "README.TXT", its
	// exact spelling, reads the first entry below.
	EXPECT_EQ(m_files.Archives()->indexedFiles, 2u);
	EXPECT_EQ(Read("readme.txt"), "first");
	EXPECT_EQ(Read("README.TXT"), "first");
}

// Lookups fold the case of ASCII letters and nothing else, and a name is
// found by its own bytes, not by its hash: "yictiexy.txt" and "znlhayrh.txt"
// hash alike (h * 65599 + byte), as do "hwmtpzbk.txt" and "hyuennya.txt".
TEST_F(zoxPakFileTest, LookupsFoldAsciiCaseOnlyAndTellApartNamesThatHashAlike) {
	// "yictiexy.txt" and "znlhayrh.txt" are both stored and have to be told apart. Of the other
	// pair only "hwmtpzbk.txt" is stored, so a lookup that trusted the hash would answer its text
	// for "HYUENNYA.txt".
	WriteArchive("Morvaneth.zpf", {{"a@b.txt", "at"}, {"x[1]^.txt", "brackets"}, {"caf\xC9.txt", "latin"},
									  {"yictiexy.txt", "first"}, {"znlhayrh.txt", "second"},
									  {"hwmtpzbk.txt", "alone"}});
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	struct lookup_s {
		const char* name;
		const char* expected;
	};
	// The missing names differ from stored ones by the bit 0x20, as letters of different case do:
	// "@" is 0x40 and "`" is 0x60, "[" is 0x5B and "{" is 0x7B, and 0xC9 pairs with 0xE9. Folding
	// by setting that bit on any byte would match them, so the fold must be limited to A to Z.
	const lookup_s cases[] = {
		{"A@B.TXT", "at"},
		{"a`b.txt", kMissing},
		{"X[1]^.TXT", "brackets"},
		{"x{1}~.txt", kMissing},
		{"CAF\xC9.TXT", "latin"},
		{"caf\xE9.txt", kMissing},
		{"yictiexy.txt", "first"},
		{"ZNLHAYRH.TXT", "second"},
		{"hwmtpzbk.txt", "alone"},
		{"HYUENNYA.txt", kMissing},
	};
	for (const lookup_s& test : cases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(Read(test.name), test.expected);
		EXPECT_EQ(m_files.FileExists(test.name), std::strcmp(test.expected, kMissing) != 0);
	}
}

// ---------------------------------------------------------------------------
// The archive key

// The 14 fields an entry adds to the key, serialised here independently of
// the engine: 16-bit fields sign-extended, every field as 4 bytes, low first.
void AppendKeyRecord(std::vector<uint8_t>& out, const zipFixtureEntry_s& entry, uint32_t compressedSize) {
	// The cast to int16_t turns the top bit into a sign and the cast to int32_t spreads it
	// upwards: 14 stays 0x0000000E, while 0xFFFF becomes 0xFFFFFFFF.
	const auto wide = [](uint16_t value) {
		return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
	};
	// The order is part of the key. Name, comment and extra field enter by length alone, and the
	// data by its CRC-32 and sizes. The compressed size comes from the caller because the fixture
	// entry does not hold it. Each entry adds 14 * 4 = 56 bytes.
	const uint32_t fields[14] = {compressedSize, wide(entry.method), ZipBuilder::Crc(entry.data), wide(0),
		entry.dosDateTime, entry.externalAttributes, wide(entry.flags), wide(entry.internalAttributes),
		wide(static_cast<uint16_t>(entry.name.size())), wide(static_cast<uint16_t>(entry.comment.size())),
		wide(static_cast<uint16_t>(entry.extra.size())), static_cast<uint32_t>(entry.data.size()),
		wide(entry.versionMadeBy), wide(entry.versionNeeded)};
	for (uint32_t field : fields) {
		ZipBuilder::Put32(out, field);
	}
}

// Turns the 20 bytes of the digest into the 40 lower-case digits in which GetDigest answers.
std::string Sha1Hex(const std::vector<uint8_t>& bytes) {
	unsigned char digest[SHA_DIGEST_LENGTH];
	SHA1(bytes.data(), bytes.size(), digest);
	char text[2 * SHA_DIGEST_LENGTH + 1];
	for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) {
		// The limit of 3 leaves room for two digits and the closing zero, which the next pass
		// overwrites. The last zero lands at index 40, the final place in text.
		std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
	}
	return text;
}

TEST_F(zoxPakFileTest, ArchiveKeyIsTheSha1OfEveryEntrysHeaderFieldsInMountingOrder) {
	zipFixtureEntry_s config;
	config.name = "default.cfg";
	config.data = "bind a forward\n";
	config.method = 0;
	config.dosDateTime = 0x00210000;
	// Gives fields values that differ from one another, so that a field left out, swapped or
	// extended wrongly changes the key.
	zipFixtureEntry_s odd;
	odd.name = "defs/x.txt";
	odd.data = "x";
	odd.method = 0;
	odd.dosDateTime = 0x5A8C6B2D;
	odd.internalAttributes = 0x8001; // contributes 0xFFFF8001: fields are held sign-extended
	odd.externalAttributes = 0x81A40000;
	odd.versionMadeBy = 0x031E;
	odd.comment = "c";
	odd.extra = "ee";
	// An entry without data still adds a full record, with zeros for its sizes.
	zipFixtureEntry_s empty;
	empty.name = "a.txt";
	empty.method = 0;
	empty.dosDateTime = 0x00210000;

	ZipBuilder first;
	first.Add(config).Add(odd);
	WriteArchive("Morvaneth.zpf", first);
	ZipBuilder second;
	second.Add(empty);
	WriteArchive("m.zpf", second);
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	m_files.LoadZipFile("m.zpf", true);
	EXPECT_STREQ(m_files.GetDigest(), "") << "no key until WrapUp";
	m_files.WrapUp();

	std::vector<uint8_t> records;
	// The entries use method 0, which stores data as it is, so the compressed size equals the
	// data's length: 15, 1 and 0 bytes. The records follow mounting order and, within an archive,
	// the order of its entries.
	AppendKeyRecord(records, config, static_cast<uint32_t>(config.data.size()));
	AppendKeyRecord(records, odd, 1);
	AppendKeyRecord(records, empty, 0);
	// Compares with a key worked out here, which points at the record layout when it fails. The
	// fixed text below also catches a change made to the engine and to this helper alike.
	EXPECT_EQ(m_files.GetDigest(), Sha1Hex(records));
	// Pinned: saves and network peers compare this text across builds.
	EXPECT_STREQ(m_files.GetDigest(), "1481210f0bd2d25259d939301daa3986ee2f2f56");
	EXPECT_NE(Printed().find("Archive key built 1481210f0bd2d25259d939301daa3986ee2f2f56\n"), std::string::npos);
}

TEST_F(zoxPakFileTest, ArchiveKeyFollowsMountingOrderButNotNamesOrContents) {
	ZipBuilder a;
	a.Add("one.txt", "aaaa", 0);
	WriteArchive("a.zpf", a);
	ZipBuilder b;
	b.Add("two.txt", "bbbbbbbb", 0);
	WriteArchive("b.zpf", b);
	// Same lengths, same CRC-32: differs from a.zpf only in the name's letters.
	ZipBuilder renamed;
	// "six.txt" is as long as "one.txt" because the length of a name is part of the key even
	// though its letters are not.
	renamed.Add("six.txt", "aaaa", 0);
	WriteArchive("renamed.zpf", renamed);

	// Mounts the given archives in a new instance and returns its key. The key is copied out
	// before Shutdown, and each instance is shut down before the next starts, because they share
	// the "file" heap.
	const auto keyOf = [this](const std::vector<const char*>& archives) {
		zoxPakFileLocal files;
		files.Init();
		for (const char* archive : archives) {
			files.LoadZipFile(archive, true);
		}
		files.WrapUp();
		std::string key = files.GetDigest();
		files.Shutdown();
		return key;
	};
	const std::string ab = keyOf({"a.zpf", "b.zpf"});
	EXPECT_EQ(ab.size(), 40u);
	EXPECT_EQ(ab.find_first_not_of("0123456789abcdef"), std::string::npos) << "lower-case hexadecimal: " << ab;
	EXPECT_NE(keyOf({"b.zpf", "a.zpf"}), ab) << "mounting order is part of the key";
	EXPECT_EQ(keyOf({"renamed.zpf", "b.zpf"}), ab) << "entry names are not part of the key";
}

TEST_F(zoxPakFileTest, MountingAfterWrapUpIsFatal) {
	WriteArchive("a.zpf", {{"a.txt", "a"}});
	Init();
	m_files.LoadZipFile("a.zpf", true);
	m_files.WrapUp();
	// The key has been handed out by now, and one more archive would make it wrong, so even
	// mounting an archive that is already there must stop the program. The exit happens in the
	// child process; m_files here is untouched and TearDown can shut it down.
	EXPECT_EXIT(m_files.LoadZipFile("a.zpf", true), ::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
		"zoxPakFileLocal::AddArchiveHash: Archive loading was already finished.");
}

TEST_F(zoxPakFileTest, MissingArchiveIsFatal) {
	Init();
	// The message has to carry the full path and not just the name that was passed, so the pattern
	// asks for the folder as well.
	EXPECT_EXIT(m_files.LoadZipFile("Morvaneth.zpf", true),
		::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
		"zoxPakFileLocal::LoadZipFile: Unable to find .*/game/Morvaneth.zpf");
}

TEST_F(zoxPakFileTest, AnArchiveWhosePathIsTooLongIsNotCalledMissing) {
	Init();
	// 604 characters are over the limit of 511 even before the base folder is added. No such file
	// exists either, so the length has to be tested before the search, or the message would be
	// that of a missing archive.
	const std::string name = std::string(600, 'm') + ".zpf";
	EXPECT_EXIT(m_files.LoadZipFile(name.c_str(), true), ::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
		"zoxPakFileLocal::LoadZipFile: the path of .*/game/m+\\.zpf is [0-9]+ bytes, longer than an archive's path may be \\(511\\)");
}

TEST_F(zoxPakFileTest, ARefusedArchiveIsFatalWithItsReason) {
	struct refusal_s {
		const char* file;
		void (*build)(ZipBuilder&);
		const char* message;
	};
	const refusal_s cases[] = {
		{"many.zpf", [](ZipBuilder& zip) { zip.entryCountOverride = 0x8000; },
			"zoxPakFileLocal::LoadZipFile: .*/game/many.zpf is refused: it has 32768 entries or more"},
		{"zip64.zpf", [](ZipBuilder& zip) { zip.zip64EndRecord = true; },
			"zoxPakFileLocal::LoadZipFile: .*/game/zip64.zpf is refused: it uses ZIP64"},
	};
	for (const refusal_s& test : cases) {
		ZipBuilder zip;
		zip.Add("a.txt", "a");
		test.build(zip);
		WriteArchive(test.file, zip);
	}
	WriteLoose(m_base / "text.zpf", "just some text, no archive at all");
	Init();
	// Each fatal mount runs in a child process, so one started file system here serves all the
	// refusals in turn.
	for (const refusal_s& test : cases) {
		EXPECT_EXIT(m_files.LoadZipFile(test.file, true), ::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
			test.message)
			<< test.file;
	}
	EXPECT_EXIT(m_files.LoadZipFile("text.zpf", true), ::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
		"text.zpf is refused: it is damaged or not a zip archive");
}

// The same kinds of damage that end the program when LoadZipFile is given the archive cost just
// the one mod when LoadUserFiles finds it in the mods folder.
TEST_F(zoxPakFileTest, ADamagedModIsSkippedWithItsReasonAndTheGameStartsWithTheRest) {
	struct damage_s {
		const char* what;
		// Writes the broken mod at path.
		std::function<void(const fs::path&)> write;
		const char* reason;
	};
	// Wraps such a step into a writer that builds a zip with one entry, spoils the builder and
	// saves the result at the given path.
	const auto zipWith = [](void (*spoil)(ZipBuilder&)) {
		return [spoil](const fs::path& path) {
			ZipBuilder zip;
			zip.Add("defs/broken.txt", "never read");
			spoil(zip);
			zip.WriteTo(path.string());
		};
	};
	const damage_s cases[] = {
		{"32768 entries or more", zipWith([](ZipBuilder& zip) { zip.entryCountOverride = 0x8000; }),
			"it has 32768 entries or more"},
		{"ZIP64", zipWith([](ZipBuilder& zip) { zip.zip64EndRecord = true; }), "it uses ZIP64"},
		{"not a zip", [](const fs::path& path) { WriteFileText(path, "a download cut off as an error page"); },
			"it is damaged or not a zip archive"},
		{"an empty file", [](const fs::path& path) { WriteFileText(path, ""); }, "it is damaged or not a zip archive"},
		{"a directory that lies beyond the file",
			[](const fs::path& path) {
				ZipBuilder zip;
				zip.Add("defs/broken.txt", "never read");
				zip.WriteTo(path.string());
				std::string bytes = ReadFileText(path);
				// The end record's offset of the central directory.
				const size_t at = bytes.size() - 22 + 16;
				// The end record is the last 22 bytes of the file, as it has no comment, and the
				// offset sits 16 bytes into it, low byte first. Three bytes of 0x7F make the
				// offset at least 0x7F7F7F = 8355711, far past the end of this tiny file.
				bytes[at] = bytes[at + 1] = bytes[at + 2] = '\x7f';
				WriteFileText(path, bytes);
			},
			"it is damaged or not a zip archive"},
	};
	for (const damage_s& test : cases) {
		SCOPED_TRACE(test.what);
		WriteArchive("Morvaneth.zpf", {{"defs/base.txt", "base"}});
		WriteArchive("mods/good.zpf", {{"defs/good.txt", "good"}});
		const fs::path broken = m_base / "mods" / "broken.zpf";
		test.write(broken);
		// Messages from the previous row would otherwise satisfy the searches below.
		m_prints.clear();
		Init();
		m_files.LoadZipFile("Morvaneth.zpf", true);
		m_files.LoadUserFiles();
		const std::string base = m_base.string() + "/";
		// The refused mod leaves no trace in the list, while the good mod beside it is mounted as
		// usual.
		EXPECT_EQ(Mounted(), (std::vector<std::string>{base + "mods/good.zpf", base + "Morvaneth.zpf"}));
		EXPECT_EQ(Read("defs/good.txt"), "good");
		EXPECT_EQ(Read("defs/base.txt"), "base");
		EXPECT_EQ(Read("defs/broken.txt"), kMissing);
		const std::string said = "the mod is skipped: " + base + "mods/broken.zpf is refused: " + test.reason;
		EXPECT_NE(Warnings().find(said), std::string::npos) << Warnings();
		EXPECT_NE(Printed().find("Mods in " + base + "mods/: 1 mounted (good.zpf)\n"), std::string::npos)
			<< Printed();
		zoxStr refused;
		m_files.GetRefusedMods(refused);
		// Compared as a whole, so the list must hold this row's refusal alone. Refusals remembered
		// from an earlier start of the same m_files would show here.
		EXPECT_EQ(std::string(refused.c_str()), base + "mods/broken.zpf is refused: " + test.reason)
			<< "kept for the player's notice";
		m_files.Shutdown();
		m_initialised = false;
		// Leaves the mods folder with good.zpf alone before the next kind of damage is written.
		fs::remove(broken);
	}
}

TEST_F(zoxPakFileTest, AnEntryLongerThanItsReaderTakesIsNeitherReadNorInflated) {
	// 64 MB of zeros deflate to some 64 KB: the archive holds them cheaply.
	ZipBuilder zip;
	zip.Add("gfx/title.png", std::string(64u << 20, '\0'));
	zip.entries.back().deflateLevel = 1;
	zip.Add("gfx/small.png", "0123456789");
	WriteArchive("Morvaneth.zpf", zip);
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);

	uint8_t head[32];
	// Filled with a value other than zero, so the 32 zeros counted below must have come from the
	// entry.
	std::memset(head, 0xAA, sizeof(head));
	EXPECT_EQ(m_files.ReadFileStart("gfx/title.png", head, sizeof(head)), sizeof(head)) << "only the first bytes";
	EXPECT_EQ(std::count(head, head + sizeof(head), 0), static_cast<std::ptrdiff_t>(sizeof(head)));
	// The result is the number of bytes written: 10 here, although the buffer has room for 32.
	EXPECT_EQ(m_files.ReadFileStart("gfx/small.png", head, sizeof(head)), 10u) << "a shorter file, whole";
	EXPECT_EQ(std::memcmp(head, "0123456789", 10), 0);
	EXPECT_EQ(m_files.ReadFileStart("gfx/none.png", head, sizeof(head)), zoxPakFile::nosize);

	uint8_t* buffer = reinterpret_cast<uint8_t*>(0x1);
	// The limit of 1 << 20 is 1048576 bytes and the entry declares 64 << 20 = 67108864, the two
	// numbers the warning has to quote.
	EXPECT_EQ(m_files.OpenFileAtMost("gfx/title.png", 1u << 20, &buffer, hb_pakTest), zoxPakFile::nosize);
	EXPECT_EQ(buffer, nullptr);
	EXPECT_NE(Warnings().find("gfx/title.png in " + m_base.string() + "/Morvaneth.zpf is 67108864 bytes, more than "
							  "its reader takes (1048576); it is not read"),
		std::string::npos)
		<< Warnings();
	// The limit is inclusive: 10 bytes pass a limit of 10, just as 100 bytes fail a limit of 99
	// for the loose file below.
	EXPECT_EQ(m_files.OpenFileAtMost("gfx/small.png", 10, &buffer, hb_pakTest), 10u) << "exactly the most";
	zoxFree(buffer);

	// Loose files in developer mode are held to the same.
	developer.Force("1");
	WriteLoose(m_base / "gfx" / "loose.png", std::string(100, 'x'));
	EXPECT_EQ(m_files.OpenFileAtMost("gfx/loose.png", 99, &buffer, hb_pakTest), zoxPakFile::nosize);
	// The file that was just refused as a whole can still be read from its start, because this
	// call takes no more than the buffer holds.
	EXPECT_EQ(m_files.ReadFileStart("gfx/loose.png", head, sizeof(head)), sizeof(head));
	EXPECT_EQ(head[0], 'x');
}

TEST_F(zoxPakFileTest, AZip64RecordIsListedAndRefusedWhileTheRestIsRead) {
	zipFixtureEntry_s big;
	big.name = "big.bin";
	big.data = "x";
	// In the zip format a size of 0xFFFFFFFF says that the real one stands in a ZIP64 extra field.
	big.compressedSizeOverride = 0xFFFFFFFF;
	big.uncompressedSizeOverride = 0xFFFFFFFF;
	ZipBuilder zip;
	// The record sits between two ordinary entries. Reading "b.txt" shows that the walk through
	// the directory does not stop or lose its place there.
	zip.Add("a.txt", "first").Add(big).Add("b.txt", "after it");
	WriteArchive("mod.zpf", zip);
	Init();
	m_files.LoadZipFile("mod.zpf", true);
	EXPECT_EQ(Read("a.txt"), "first");
	EXPECT_EQ(Read("b.txt"), "after it") << "the walk goes on past the record";
	// FileExists answers from the index, which lists the entry; the refusal comes when it is
	// opened. A caller can therefore tell an unreadable file from an absent one.
	EXPECT_TRUE(m_files.FileExists("big.bin"));
	EXPECT_EQ(Read("big.bin"), kMissing);
	EXPECT_NE(Warnings().find("big.bin in "), std::string::npos) << Warnings();
	EXPECT_NE(Warnings().find("mod.zpf cannot be read: it uses ZIP64"), std::string::npos) << Warnings();
	EXPECT_EQ(Warnings().find("damaged"), std::string::npos) << Warnings();
}

TEST_F(zoxPakFileTest, AConfigurationFileThatCannotBeReadIsNotCalledMissing) {
	zipFixtureEntry_s locked;
	locked.name = "locked.cfg";
	locked.data = "bind a forward";
	// Bit 0 of the flags marks an entry as encrypted in the zip format.
	locked.flags = 1;
	ZipBuilder zip;
	zip.Add(locked);
	WriteArchive("mod.zpf", zip);
	Init();
	m_files.LoadZipFile("mod.zpf", true);
	// The imports installed below reach the pack through this global pointer, so it is directed at
	// m_files for the two calls and put back before any check on the output.
	zoxPakFile* const previous = zox::cPakFiles;
	zox::cPakFiles = &m_files;
	// The program's configuration imports: the data file is opened through the pack.
	ScopedPlatformImports configuration;
	configuration.imports.configuration = {&zoxPlatformAppCvars::ExecuteScript, &zoxPlatformAppCvars::OpenDataFile,
		&zoxPlatformAppCvars::ReleaseDataFile, &zoxPlatformAppCvars::WriteConfiguration};
	configuration.Install();
	m_prints.clear();
	// Both calls fail with the same result. The difference between a file that is there but
	// unreadable and one that is absent shows in the printed warnings alone.
	EXPECT_FALSE(m_app.app.ReadConfigFile("locked.cfg"));
	EXPECT_FALSE(m_app.app.ReadConfigFile("absent.cfg"));
	zox::cPakFiles = previous;
	const std::string printed = Printed();
	EXPECT_NE(printed.find("locked.cfg in "), std::string::npos) << printed;
	EXPECT_NE(printed.find("mod.zpf cannot be read: it is encrypted"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Warning: locked.cfg was found but cannot be read\n"), std::string::npos) << printed;
	EXPECT_EQ(printed.find("locked.cfg not found"), std::string::npos) << printed;
	EXPECT_NE(printed.find("Warning: absent.cfg not found\n"), std::string::npos) << printed;
}

// ---------------------------------------------------------------------------
// Buffers

TEST_F(zoxPakFileTest, EveryOpenHandsOutABufferOfItsOwnFromTheNamedHeap) {
	// A script that includes itself is the case where one entry is open twice at once, as with
	// outer and inner below.
	WriteArchive("Morvaneth.zpf", {{"scripts/self.txt", "#include \"scripts/self.txt\"\n"}});
	WriteLoose(m_base / "loose.cfg", "bind a forward");
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);

	uint8_t* outer = nullptr;
	uint8_t* inner = nullptr;
	const uint64_t outerSize = m_files.OpenFile("scripts/self.txt", &outer, hb_pakTest);
	// Asked for in another case and from another heap, so neither the spelling nor the heap may
	// lead back to the first buffer.
	const uint64_t innerSize = m_files.OpenFile("SCRIPTS/SELF.TXT", &inner, hb_auto);
	ASSERT_NE(outer, nullptr);
	ASSERT_NE(inner, nullptr);
	EXPECT_NE(outer, inner) << "a file included in itself must not share its buffer";
	EXPECT_EQ(zoxTaggedMemory::GetBlock(outer, __FILE__, __LINE__)->heap, &hb_pakTest);
	EXPECT_EQ(zoxTaggedMemory::GetBlock(inner, __FILE__, __LINE__)->heap, &hb_auto);
	// The inner reader finishes first and frees its buffer; the outer one reads on.
	zoxFree(inner);
	ASSERT_EQ(outerSize, innerSize);
	// Read after the inner buffer is gone: had the two shared memory, this text would already be
	// freed.
	EXPECT_EQ(std::string(reinterpret_cast<char*>(outer), outerSize), "#include \"scripts/self.txt\"\n");
	EXPECT_EQ(outer[outerSize], 0);
	zoxFree(outer);

	// Loose files are read in developer mode only, so the setting has to change before the next
	// open.
	developer.Force("1");
	uint8_t* loose = nullptr;
	const uint64_t looseSize = m_files.OpenFile("loose.cfg", &loose, hb_pakTest);
	ASSERT_EQ(looseSize, 14u);
	EXPECT_EQ(loose[looseSize], 0) << "loose files end with a zero byte like archive entries";
	zoxFree(loose);
}

TEST_F(zoxPakFileTest, TwoThreadsOpeningOneEntryEachOwnTheirBuffer) {
	std::string big;
	// Over 300000 bytes of varying lines, so a read takes a while and the threads are likely to
	// overlap, and bytes from a wrong position would not match by accident.
	for (int i = 0; big.size() < 300000; ++i) {
		big += "line " + std::to_string(i * 7919 % 1000) + "\n";
	}
	ZipBuilder zip;
	zip.Add("big.txt", big).Add("small.txt", "small", 0);
	WriteArchive("Morvaneth.zpf", zip);
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);

	// Shared by three threads, hence atomic. It is checked once after the joins.
	std::atomic<int> mismatches{0};
	const auto reader = [&](const char* name, const std::string& expected) {
		for (int i = 0; i < 60; ++i) {
			uint8_t* buffer = nullptr;
			const uint64_t size = m_files.OpenFile(name, &buffer, hb_pakTest);
			// The size is compared first, so memcmp does not run past the end of the expected
			// text.
			if (size != expected.size() || !buffer || std::memcmp(buffer, expected.data(), size) != 0) {
				++mismatches;
			}
			if (buffer) {
				zoxFree(buffer);
			}
		}
	};
	// std::thread keeps its own copies of its arguments, so the text the reader refers to lives as
	// long as the thread needs it, even for the temporary string given to the third one.
	std::thread first(reader, "big.txt", big);
	std::thread second(reader, "big.txt", big);
	std::thread third(reader, "small.txt", std::string("small"));
	first.join();
	second.join();
	third.join();
	EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(zoxPakFileTest, DamagedEntryIsAMissingFileWithAWarning) {
	struct damage_s {
		const char* label;
		void (*bend)(zipFixtureEntry_s&);
		const char* warning;
		// Only an entry whose headers hold together is worth a buffer; the rest
		// is refused before anything is allocated.
		bool allocates = false;
	};
	// "Truncated" claims 1 << 20 = 1048576 bytes in an archive of a few thousand.
	// "SizeItsBytesCannotProduce" claims 0x10000000 = 268435456 bytes from 4000 deflated letters,
	// far beyond the roughly 1000 to 1 that deflate can reach. Both can be refused by arithmetic
	// on the headers, so neither may allocate.
	const damage_s cases[] = {
		{"WrongCrc", [](zipFixtureEntry_s& entry) { entry.crcXor = 0x80; }, "CRC-32 mismatch", true},
		{"CorruptDeflate", [](zipFixtureEntry_s& entry) { entry.corruptAt = 0; }, "damaged entry", true},
		{"Truncated",
			[](zipFixtureEntry_s& entry) {
				entry.method = 0;
				entry.compressedSizeOverride = 1 << 20;
				entry.uncompressedSizeOverride = 1 << 20;
			},
			"damaged entry"},
		// Refused for what it is, not passed off as damage.
		{"Lzma", [](zipFixtureEntry_s& entry) { entry.method = 14; },
			"cannot be read: compression method 14 (LZMA) is not supported"},
		{"Bzip2", [](zipFixtureEntry_s& entry) { entry.method = 12; },
			"cannot be read: compression method 12 (bzip2) is not supported"},
		{"Encrypted", [](zipFixtureEntry_s& entry) { entry.flags = 1; }, "cannot be read: it is encrypted"},
		{"Zip64InTheLocalHeader", [](zipFixtureEntry_s& entry) { entry.localZip64 = true; },
			"cannot be read: it uses ZIP64"},
		{"Zip64InTheCentralRecord",
			[](zipFixtureEntry_s& entry) {
				entry.compressedSizeOverride = 0xFFFFFFFF;
				entry.uncompressedSizeOverride = 0xFFFFFFFF;
			},
			"cannot be read: it uses ZIP64"},
		{"Zip64OffsetInTheCentralRecord", [](zipFixtureEntry_s& entry) { entry.localOffsetOverride = 0xFFFFFFFF; },
			"cannot be read: it uses ZIP64"},
		// A size the archive merely claims never reaches the allocator.
		{"SizeNearTwoGigabytes",
			[](zipFixtureEntry_s& entry) {
				entry.method = 0;
				entry.uncompressedSizeOverride = 0x7FFFFFFF;
			},
			"it declares 2147483647 bytes"},
		{"SizeItsBytesCannotProduce",
			[](zipFixtureEntry_s& entry) { entry.uncompressedSizeOverride = 0x10000000; }, "damaged entry"},
	};
	for (const damage_s& test : cases) {
		SCOPED_TRACE(test.label);
		zoxPakFileLocal files;
		const std::string name = std::string(test.label) + ".zpf";
		// Mounted beneath the damaged archive with a sound copy of the same name. Falling back to
		// it would hide the damage and give the caller another version of the file.
		WriteArchive("good.zpf", {{"data.txt", "good copy"}});
		zipFixtureEntry_s entry;
		entry.name = "data.txt";
		entry.data = std::string(4000, 'd');
		test.bend(entry);
		ZipBuilder zip;
		zip.Add(entry);
		WriteArchive(name, zip);
		files.Init();
		files.LoadZipFile("good.zpf", true);
		files.LoadZipFile(name.c_str(), true);
		m_prints.clear();
		uint8_t* buffer = reinterpret_cast<uint8_t*>(0x1);
		// Counts the allocations made so far on this heap. Comparing again after the open shows
		// whether a buffer was requested at all, even one that was freed again.
		const uint64_t allocationsBefore = hb_pakTest.AllocationCount();
		// The newest archive's copy is the file; an older copy is never served in its place.
		EXPECT_EQ(files.OpenFile("data.txt", &buffer, hb_pakTest), zoxPakFile::nosize);
		EXPECT_EQ(buffer, nullptr);
		EXPECT_EQ(hb_pakTest.AllocationCount() > allocationsBefore, test.allocates);
		EXPECT_NE(Warnings().find("data.txt"), std::string::npos) << Warnings();
		EXPECT_NE(Warnings().find(name), std::string::npos) << "names the archive: " << Warnings();
		EXPECT_NE(Warnings().find(test.warning), std::string::npos) << Warnings();
		files.Shutdown();
	}
}

// ---------------------------------------------------------------------------
// NamesPakFile that must not reach the disk

TEST(zoxPakFileNames, UnsafeNamesAreThoseThatLeaveTheDataRoot) {
	// A name is refused when a whole part of it is "..", when it starts with a slash or when it
	// names a drive. Backslashes separate parts too, on any platform. "..hidden", "ok..txt" and
	// "..." merely contain dots and pass, as does the empty name.
	const std::pair<const char*, bool> cases[] = {
		{"defs/bikes.txt", true},
		{"", true},
		{"..hidden/ok..txt", true},
		{"a/.../b", true},
		{"../x.txt", false},
		{"..", false},
		{"defs/../../x.txt", false},
		{"defs\\..\\x.txt", false},
		{"defs/..", false},
		{"/etc/passwd", false},
		{"\\windows", false},
		{"c:/x.txt", false},
		{"C:x.txt", false},
	};
	for (const auto& [name, safe] : cases) {
		EXPECT_EQ(zoxPakFileLocal::IsSafeName(name), safe) << name;
	}
	EXPECT_FALSE(zoxPakFileLocal::IsSafeName(nullptr));
}

// A mod zipped with its folder ("mymod/defs/...") mounts and changes
// nothing: the mounting says so, naming the folder it sits in. Folder
// entries are no files; a file at the root or under a data folder is read.
TEST_F(zoxPakFileTest, AnArchiveWithNoFileWhereTheGameReadsDataIsMountedWithAWarning) {
	struct case_s {
		const char* what;
		// Names that end in a slash are folder entries. They do not count as files, so an archive
		// made of them alone is warned about too.
		std::vector<std::pair<std::string, std::string>> entries;
		const char* folder; // the folder the warning names, or null for none
	};
	// "Sounds/" shows that a data folder is recognised in any case, and "defsx" that its whole
	// name is compared and not just its beginning.
	const case_s cases[] = {
		{"a mod zipped inside its folder", {{"mymod/", ""}, {"mymod/defs/", ""}, {"mymod/defs/bikes.txt", "b"}}, "mymod"},
		{"only folder entries", {{"extras/", ""}, {"extras/more/", ""}}, "extras"},
		{"a data folder in upper case", {{"Sounds/", ""}, {"Sounds/shot.wav", "w"}}, nullptr},
		{"its files under data folders", {{"defs/", ""}, {"defs/bikes.txt", "b"}, {"sounds/shot.wav", "w"}}, nullptr},
		{"a file at the root beside a wrapped folder", {{"autoexec.cfg", "echo"}, {"mymod/defs/bikes.txt", "b"}}, nullptr},
		{"a folder that only starts like a data folder", {{"defsx/bikes.txt", "b"}}, "defsx"},
	};
	int index = 0;
	for (const case_s& c : cases) {
		const std::string name = "mod" + std::to_string(index++) + ".zpf";
		WriteArchive(name, c.entries);
		zoxPakFileLocal files;
		files.Init();
		// Cleared after Init, so the warnings collected are those of the mounting alone.
		m_prints.clear();
		files.LoadZipFile(name.c_str(), true);
		const std::string warnings = Warnings();
		const bool warned = warnings.find("is under a folder the game reads data from") != std::string::npos;
		EXPECT_EQ(warned, c.folder != nullptr) << c.what << ": " << warnings;
		if (c.folder) {
			EXPECT_NE(warnings.find(name), std::string::npos) << c.what << ": names the archive: " << warnings;
			EXPECT_NE(warnings.find(std::string("(\"") + c.folder + "/\")"), std::string::npos)
				<< c.what << ": names its folder: " << warnings;
		}
		files.Shutdown();
	}
}

TEST_F(zoxPakFileTest, EntriesWithUnsafeNamesAreNotIndexedButStillCountInTheKey) {
	// The key of the safe entry alone, made first: instances share the "file"
	// heap, which every Shutdown empties.
	ZipBuilder onlySafe;
	// The same entry as in the larger archive below, so the two keys can differ through the
	// skipped entries alone.
	onlySafe.Add("ok.txt", "ok");
	WriteArchive("safe.zpf", onlySafe);
	std::string safeKey;
	{
		zoxPakFileLocal other;
		other.Init();
		other.LoadZipFile("safe.zpf", true);
		other.WrapUp();
		safeKey = other.GetDigest();
		other.Shutdown();
	}

	ZipBuilder zip;
	// Four names leave the data root and the fifth has 604 characters, so of the six entries just
	// "ok.txt" is indexed.
	zip.Add("../escape.txt", "e").Add("/abs.txt", "a").Add("c:/drive.txt", "d").Add("dir/../../up.txt", "u");
	zip.Add(std::string(600, 'n') + ".txt", "long").Add("ok.txt", "ok");
	WriteArchive("Morvaneth.zpf", zip);
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	const zoxPakFileLocal::archive_t* archive = m_files.Archives();
	EXPECT_EQ(archive->numFiles, 6u);
	EXPECT_EQ(archive->indexedFiles, 1u);
	EXPECT_EQ(Read("ok.txt"), "ok");
	EXPECT_FALSE(m_files.FileExists("../escape.txt"));
	zoxArray<zoxStr> all;
	// An empty pattern is contained in any name, so this lists the whole index and would reveal a
	// skipped entry.
	m_files.GetMatchingFiles(all, "", zoxPakFile::FM_CONTAINS);
	ASSERT_EQ(all.Length(), 1u);
	EXPECT_STREQ(all[0].c_str(), "ok.txt");
	EXPECT_NE(Warnings().find("../escape.txt"), std::string::npos);
	m_files.WrapUp();
	EXPECT_NE(std::string(m_files.GetDigest()), safeKey) << "the skipped entries still count in the key";
}

TEST_F(zoxPakFileTest, DeveloperLookupsNeverLeaveTheBaseFolder) {
	// These files really exist just outside the base folder, so a miss means the name was refused
	// and not that nothing was there.
	WriteLoose(m_root / "secret.txt", "secret");
	WriteLoose(m_root / "outside" / "file.txt", "outside");
	Init();
	developer.Force("1");
	for (const char* name : {"../secret.txt", "..\\secret.txt", "sub/../../secret.txt"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(Read(name), kMissing);
		EXPECT_FALSE(m_files.FileExists(name));
	}
	const std::string absolute = (m_root / "secret.txt").string();
	EXPECT_EQ(Read(absolute.c_str()), kMissing);
	zoxArray<zoxStr> listed;
	// Listing has to refuse the folder as reading refuses the file: "outside" exists and contains
	// a file that would otherwise appear.
	m_files.GetFilesInDirectory(listed, "../outside/");
	EXPECT_EQ(listed.Length(), 0u);
}

// ---------------------------------------------------------------------------
// Listing

std::vector<std::string> NamesPakFile(const zoxArray<zoxStr>& list) {
	std::vector<std::string> names;
	for (const zoxStr& name : list) {
		names.emplace_back(name.c_str());
	}
	return names;
}

TEST_F(zoxPakFileTest, ListingMatchesCaseSensitivelyAndSkipsHiddenAndFolderNames) {
	WriteArchive("Morvaneth.zpf", {{"defs/a.txt", "a"}, {"defs/b.txt", "b"}, {"scripts/x.as", "x"},
									  {".hidden.txt", "h"}, {"defs/noext", "n"}, {"defs/sub/c.txt", "c"}});
	// Repeats a name of the first archive. Listings do not merge archives, so "defs/a.txt" is
	// expected twice below.
	WriteArchive("m.zpf", {{"defs/a.txt", "mod a"}});
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	m_files.LoadZipFile("m.zpf", true);

	struct listing_s {
		const char* pattern;
		int mode; // 0 contains, 1 starts with, 2 the folder listing, 3 an unknown mode
		std::vector<std::string> expected;
	};
	// ".hidden.txt" is missing from the ".txt" row and "defs/noext" from the "defs/" rows although
	// both match the pattern: a leading dot hides a name, and one without an extension is taken
	// for a folder. Unlike lookups, patterns keep their case, so "DEFS/" finds nothing.
	const listing_s cases[] = {
		{"defs/", 1, {"defs/a.txt", "defs/a.txt", "defs/b.txt", "defs/sub/c.txt"}},
		{"defs/", 2, {"defs/a.txt", "defs/a.txt", "defs/b.txt", "defs/sub/c.txt"}},
		{"DEFS/", 1, {}},
		{"DEFS/", 2, {}},
		{".txt", 0, {"defs/a.txt", "defs/a.txt", "defs/b.txt", "defs/sub/c.txt"}},
		{".as", 0, {"scripts/x.as"}},
		{"defs/", 3, {}},
	};
	for (const listing_s& test : cases) {
		SCOPED_TRACE(std::string(test.pattern) + " mode " + std::to_string(test.mode));
		zoxArray<zoxStr> out;
		if (test.mode == 2) {
			m_files.GetFilesInDirectory(out, test.pattern);
		} else {
			// The cast lets mode 3 through, which is none of the known modes and must give an
			// empty list.
			m_files.GetMatchingFiles(out, test.pattern, static_cast<zoxPakFile::filematch_e>(test.mode));
		}
		EXPECT_EQ(NamesPakFile(out), test.expected);
	}
}

TEST_F(zoxPakFileTest, DeveloperListingPutsLooseFilesFirstWithoutListingThemTwice) {
	WriteArchive("Morvaneth.zpf", {{"defs/a.txt", "a"}, {"defs/b.txt", "b"}});
	WriteLoose(m_base / "defs" / "a.txt", "loose a");
	WriteLoose(m_base / "defs" / "z.txt", "loose z");
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	developer.Force("1");
	for (int folderListing = 0; folderListing < 2; ++folderListing) {
		SCOPED_TRACE(folderListing ? "GetFilesInDirectory" : "GetMatchingFiles");
		zoxArray<zoxStr> out;
		if (folderListing) {
			m_files.GetFilesInDirectory(out, "defs/");
		} else {
			m_files.GetMatchingFiles(out, "defs/", zoxPakFile::FM_STARTSWITH);
		}
		std::vector<std::string> names = NamesPakFile(out);
		ASSERT_EQ(names.size(), 3u);
		// A folder on disk is read in no fixed order, so the two loose names are sorted before
		// comparing. Their place ahead of the archive's names is still checked.
		std::vector<std::string> loose(names.begin(), names.begin() + 2);
		std::sort(loose.begin(), loose.end());
		EXPECT_EQ(loose, (std::vector<std::string>{"defs/a.txt", "defs/z.txt"}));
		// The archive also holds "defs/a.txt", but the loose file has already listed that name, so
		// "defs/b.txt" is all it adds.
		EXPECT_EQ(names[2], "defs/b.txt");
	}
}

TEST_F(zoxPakFileTest, GetModsListsUserArchivesInMountingOrder) {
	struct mods_s {
		std::vector<std::string> archives;
		char separator;
		const char* expected;
	};
	const std::string longName(60, 'l');
	// The base archive is left out whatever its case, and folders are dropped, so
	// "mods/second.zpf" appears as "second.zpf". In the last row two names of 65 characters and a
	// separator need 131; the list is then replaced as a whole by the marker and not cut off in
	// the middle of a name.
	const mods_s cases[] = {
		{{"Morvaneth.zpf"}, ',', ""},
		{{"Morvaneth.zpf", "first.zpf", "mods/second.zpf"}, ',', "first.zpf,second.zpf"},
		{{"MORVANETH.ZPF", "one.zpf"}, '\n', "one.zpf"},
		{{"Morvaneth.zpf", longName + "1.zpf", longName + "2.zpf"}, ',', "[MODLIST TOO LARGE]"},
	};
	for (const mods_s& test : cases) {
		SCOPED_TRACE(test.expected);
		zoxPakFileLocal files;
		files.Init();
		for (const std::string& archive : test.archives) {
			WriteArchive(archive, {{"x.txt", "x"}});
			files.LoadZipFile(archive.c_str(), true);
		}
		// GetMods has to replace the text it is given. The row without mods would otherwise come
		// back with this one.
		zoxStr mods("stale text");
		files.GetMods(mods, test.separator);
		EXPECT_STREQ(mods.c_str(), test.expected);
		files.Shutdown();
	}
}

// ---------------------------------------------------------------------------
// Holding archives in memory

TEST_F(zoxPakFileTest, LoadToRamServesEntriesFromMemoryOnlyWhenAsked) {
	for (const char* setting : {"0", "1"}) {
		SCOPED_TRACE(std::string("sys_zpfram ") + setting);
		zoxPakFileLocal files;
		// The entry lies far from the directory at the end, outside what the
		// C library buffered while the directory was read.
		ZipBuilder zip;
		zip.Add("a.txt", "in the archive").Add("pad.bin", std::string(200000, 'p'), 0);
		const std::string path = WriteArchive("Morvaneth.zpf", zip);
		files.Init();
		files.LoadZipFile("Morvaneth.zpf", true);
		// Set after mounting and just before LoadToRAM, which is where the setting takes effect.
		sys_zpfram.Force(setting);
		m_prints.clear();
		files.LoadToRAM();
		EXPECT_EQ(Printed().find("Caching ZPFs to RAM\n") != std::string::npos, setting[0] == '1');
		// Overwrite the archive on disk: only an archive held in memory still reads.
		const uintmax_t size = fs::file_size(path);
		// Truncates the file in place and refills it with zeros to the same size. A handle still
		// open on it now reads zeros, so an uncached read fails on its contents and not on the end
		// of the file.
		std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
		uint8_t* buffer = nullptr;
		const uint64_t read = files.OpenFile("a.txt", &buffer, hb_pakTest);
		if (setting[0] == '1') {
			ASSERT_EQ(read, 14u);
			EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read), "in the archive");
			zoxFree(buffer);
		} else {
			EXPECT_EQ(read, zoxPakFile::nosize);
		}
		files.Shutdown();
	}
}

TEST_F(zoxPakFileTest, LoadToRamOfAVanishedArchiveIsFatal) {
	const std::string path = WriteArchive("Morvaneth.zpf", {{"a.txt", "a"}});
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	// On Linux a removed file can still be read through a handle that is already open, so a fatal
	// error here shows that LoadToRAM goes back to the path.
	fs::remove(path);
	sys_zpfram.Force("1");
	EXPECT_EXIT(m_files.LoadToRAM(), ::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
		"zoxPakFileLocal::LoadToRAM: Failed to cache .*Morvaneth.zpf");
}

TEST_F(zoxPakFileTest, ShutdownClosesEverythingAndEmptiesTheFileHeap) {
	WriteArchive("Morvaneth.zpf", {{"a.txt", "a"}});
	Init();
	m_files.LoadZipFile("Morvaneth.zpf", true);
	// Makes sure that mounting did use the heap; without this the zero after Shutdown would prove
	// nothing.
	EXPECT_GT(hb_file.MemoryCounter(), 0);
	m_files.Shutdown();
	m_initialised = false;
	EXPECT_EQ(hb_file.MemoryCounter(), 0);
	EXPECT_EQ(m_files.Archives(), nullptr);
	EXPECT_NE(Printed().find("Shutting down file system\n"), std::string::npos);
}

// Counts the locks made and not yet destroyed.
class MutexCountingThread : public ScriptedPlatformThread {
public:
	mutexHandle_t AllocMutex() override {
		++live;
		return ScriptedPlatformThread::AllocMutex();
	}
	void DestroyMutex(mutexHandle_t mutex) override {
		--live;
		ScriptedPlatformThread::DestroyMutex(mutex);
	}
	int live = 0;
};

TEST_F(zoxPakFileTest, AFileSystemLetGoOrStartedAgainKeepsNoLockOfAnEarlierStart) {
	const struct {
		const char* name;
		int starts;
		bool shutDown;
	} cases[] = {
		{"started once, never shut down", 1, false},
		{"started twice, never shut down", 2, false},
		{"started twice, then shut down", 2, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Created before the file system and destroyed after it, so it sees the lock being made in
		// Init as well as one released as late as the destructor.
		MutexCountingThread thread;
		{
			// The inner scope ends the file system's life before the last check. In the rows
			// without Shutdown it is the destructor that must release the lock.
			zoxPakFileLocal files;
			for (int i = 0; i < c.starts; ++i) {
				files.Init();
			}
			// After a second Init the count must still be one: the earlier lock is either kept or
			// destroyed before a new one is made.
			EXPECT_EQ(thread.live, 1) << "one lock however often it starts";
			if (c.shutDown) {
				files.Shutdown();
			}
		}
		EXPECT_EQ(thread.live, 0) << "the lock outlived the file system";
	}
}

TEST(zoxPakFileGlobal, TheServiceIsReachedThroughItsGlobalPointer) {
	// The cast gives null both for a null pointer and for an object of another type, so this one
	// check covers both.
	EXPECT_NE(dynamic_cast<zoxPakFileLocal*>(zox::cPakFiles), nullptr);
}

}
