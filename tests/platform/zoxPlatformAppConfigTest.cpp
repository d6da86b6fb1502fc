// The application's configuration files and its saved display choice: which
// copy of a script runs (user folder, base folder, virtual file system),
// where the user configuration is written, and what the video options'
// chosen mode leaves in the settings. The services above the platform are
// the hooks this test installs.
#include "framework/zoxArray.h"
#include "framework/zoxBaseFolder.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "platform/zoxUserFileNotices.h"
#include "support/FakePlatformApp.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedPlatformImports.h"
#include "support/UnopenableFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the hooks saw.
std::vector<std::string> s_executed;
// While this is unset the hook reports that no file exists; an empty string would be a file of no
// bytes. The hook ignores the name it is asked for, so this one text answers for whatever script
// is read.
std::optional<std::string> s_archiveText;
int s_released = 0;
// BaseFolder returns a pointer into this string, so assigning it in the middle of a test moves the
// base folder for the calls that follow.
std::string s_baseFolder;

// The text is copied, because the buffer it may come from is freed by ReleaseDataFile once the
// application hands it back.
void ExecuteScript(const char* text) {
	s_executed.emplace_back(text);
}

// Answers with the size and a buffer that the caller must give back through ReleaseDataFile, or
// with -1 and a null buffer. One zeroed byte more than the text is allocated and not counted in
// the size: "archive 3" returns 9 for a buffer of 10 bytes, so the text also ends in a NUL.
int64_t OpenDataFile(const char* name, uint8_t** buffer) {
	if (!s_archiveText) {
		*buffer = nullptr;
		return -1;
	}
	*buffer = static_cast<uint8_t*>(std::calloc(s_archiveText->size() + 1, 1));
	std::memcpy(*buffer, s_archiveText->data(), s_archiveText->size());
	return static_cast<int64_t>(s_archiveText->size());
}

// The free here pairs with the calloc in OpenDataFile; the count lets a test see that a buffer was
// handed back exactly once.
void ReleaseDataFile(uint8_t* buffer) {
	s_released += 1;
	std::free(buffer);
}

// The tests compare the written file with these two lines byte for byte, CR LF included, so a
// change here has to be made in those expectations too.
void WriteConfiguration(zoxFileHandle* file) {
	file->Printf("bind a \"forward\"\r\n");
	file->Printf("seta v_width \"640\"\r\n");
}

const char* BaseFolder() {
	return s_baseFolder.c_str();
}

// Both arguments of the folder query are ignored: a test moves the user folder by assigning
// userFolder, even between two calls on the same application.
class ConfigApp : public FakePlatformApp {
public:
	zoxStr GetUserAppDirectory(const char*, const char*) override { return zoxStr(userFolder.c_str()); }
	std::string userFolder;
};

// Binary mode keeps CR LF as it stands on disk. A file that is missing reads as an empty string,
// which is why tests that care about the difference ask fs::exists as well.
std::string ReadFile(const fs::path& path) {
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// Replaces what the file held. The folder must be there already, and the stream closes on return,
// so the bytes are on hand for the read that follows.
void WriteFile(const fs::path& path, const std::string& text) {
	std::ofstream file(path, std::ios::binary);
	file << text;
}

// Gives each test its own temporary folder with a "user" and a "base" folder inside, an
// application looking into them, and the four configuration hooks. The application pointer and the
// base folder provider are global, so they are saved in SetUp and put back in TearDown.
class PlatformAppConfig : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxAppConfigXXXXXX";
		// mkdtemp writes the chosen name over the six X in place, so the pattern must be a
		// writable array and root can be taken from it only afterwards.
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		fs::create_directories(root / "user");
		fs::create_directories(root / "base");
		// The user folder ends in a slash and the base folder does not. Expected messages further
		// down print both exactly in these forms.
		app.userFolder = (root / "user").string() + "/";
		s_baseFolder = (root / "base").string();
		s_executed.clear();
		s_archiveText.reset();
		s_released = 0;
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		// SetProvider returns the provider it replaces, which TearDown needs to restore the
		// earlier state.
		m_previousFolder = zoxBaseFolder::SetProvider(&BaseFolder);
		m_imports.imports.configuration = {&ExecuteScript, &OpenDataFile, &ReleaseDataFile, &WriteConfiguration};
		m_imports.Install();
	}
	// The application is a member of the fixture and is destroyed after this runs, so the global
	// pointer must be moved off it here.
	void TearDown() override {
		zoxBaseFolder::SetProvider(m_previousFolder);
		zoxPlatform::cApp = m_previousApp;
		std::error_code ignored;
		// The overload with an error code does not throw, so a folder that cannot be removed does
		// not fail a test that has passed.
		fs::remove_all(root, ignored);
	}

	fs::path root;
	ConfigApp app;

private:
	zoxPlatformApp* m_previousApp = nullptr;
	zoxBaseFolder::provider_t m_previousFolder = nullptr;
	ScopedPlatformImports m_imports;
};

// Each row puts copies in some of the three places and checks what ran, what was returned and what
// was released. A copy that is present but empty still ends the search: it counts as existing,
// runs nothing and makes ReadConfigFile return false, although "base 2" and "archive 3" are
// waiting behind it.
TEST_F(PlatformAppConfig, TheFirstCopyThatOpensIsTheOneThatRuns) {
	struct case_s {
		const char* what;
		std::optional<std::string> user;
		std::optional<std::string> base;
		std::optional<std::string> archive;
		bool read;
		std::vector<std::string> executed;
		// Expected from UserConfigExists, which looks at the two folders alone. A script found
		// just in the archive is therefore read and run while this stays false.
		bool exists;
	};
	const case_s cases[] = {
		{"the user folder's copy wins", "user 1", "base 2", "archive 3", true, {"user 1"}, true},
		{"then the base folder's", std::nullopt, "base 2", "archive 3", true, {"base 2"}, true},
		{"then the virtual file system's", std::nullopt, std::nullopt, "archive 3", true, {"archive 3"}, false},
		{"an empty user copy stops the search", "", "base 2", "archive 3", false, {}, true},
		{"an empty base copy stops the search", std::nullopt, "", "archive 3", false, {}, true},
		{"nothing anywhere", std::nullopt, std::nullopt, std::nullopt, false, {}, false},
	};
	for (const case_s& c : cases) {
		// Copies left by the previous row would win over this row's. Removing a file that is not
		// there is no error, so the first round needs no special case.
		fs::remove(root / "user" / "test.cfg");
		fs::remove(root / "base" / "test.cfg");
		if (c.user) {
			WriteFile(root / "user" / "test.cfg", *c.user);
		}
		if (c.base) {
			WriteFile(root / "base" / "test.cfg", *c.base);
		}
		s_archiveText = c.archive;
		s_executed.clear();
		s_released = 0;
		app.printed.clear();

		EXPECT_EQ(app.ReadConfigFile("test.cfg"), c.read) << c.what;
		EXPECT_EQ(s_executed, c.executed) << c.what;
		EXPECT_EQ(app.UserConfigExists("test.cfg"), c.exists) << c.what << " (archives are not consulted)";
		// The optionals are tested for presence, not for content: an empty user copy still makes
		// this false, because the archive is then never opened and there is no buffer to release.
		const bool fromArchive = !c.user && !c.base && c.archive;
		EXPECT_EQ(s_released, fromArchive ? 1 : 0) << c.what << ": the archive's buffer goes back";
		const bool warned = app.printed.find("Warning: test.cfg not found\n") != std::string::npos;
		EXPECT_EQ(warned, !c.user && !c.base && !c.archive) << c.what << ": " << app.printed;
	}
}

// The base copy is read first, while the user's "sub" folder exists but is empty. Adding a user
// copy then changes the result for the same name, so the order of the folders holds for names with
// a folder too.
TEST_F(PlatformAppConfig, ANameWithAFolderIsFoundInThatFolder) {
	fs::create_directories(root / "user" / "sub");
	fs::create_directories(root / "base" / "sub");
	WriteFile(root / "base" / "sub" / "x.cfg", "from base sub");
	EXPECT_TRUE(app.ReadConfigFile("sub/x.cfg"));
	EXPECT_EQ(s_executed, std::vector<std::string>{"from base sub"});

	WriteFile(root / "user" / "sub" / "x.cfg", "from user sub");
	s_executed.clear();
	EXPECT_TRUE(app.ReadConfigFile("sub/x.cfg"));
	EXPECT_EQ(s_executed, std::vector<std::string>{"from user sub"});
}

TEST_F(PlatformAppConfig, ANameLeadingOutsideTheFoldersIsRefused) {
	// A file beside the base folder that a climbing name would reach.
	WriteFile(root / "secret.cfg", "outside");
	WriteFile(root / "base" / "inside.cfg", "inside");
	// The hook would serve this text for any name. A refused name that still fell through to the
	// archive would show up in s_executed.
	s_archiveText = "archive";
	// Climbing is judged along the whole path: "sub/../../secret.cfg" goes into sub, back to the
	// base folder and out of it to the file written above. Backslashes count as separators, and a
	// leading separator, a drive or an empty name is refused. "..cfg" merely begins with two dots
	// and names an ordinary file.
	const struct {
		const char* name;
		bool refused;
	} cases[] = {
		{"../secret.cfg", true},
		{"sub/../../secret.cfg", true},
		{"..\\secret.cfg", true},
		{"/etc/passwd", true},
		{"\\etc\\passwd", true},
		{"C:/autoexec.cfg", true},
		{"", true},
		{"inside.cfg", false},
		{"..cfg", false},
	};
	for (const auto& c : cases) {
		s_executed.clear();
		app.printed.clear();
		app.ReadConfigFile(c.name);
		const bool warned = app.printed.find("refused, the name leads outside the base and user folders") != std::string::npos;
		// The warning tells refusal apart from not finding a file; the return value could not,
		// since both may be false.
		EXPECT_EQ(warned, c.refused) << c.name << ": " << app.printed;
		if (c.refused) {
			EXPECT_TRUE(s_executed.empty()) << c.name;
		}
	}
	s_archiveText = std::nullopt;
}

TEST_F(PlatformAppConfig, AConfigurationFileTooLargeIsNotReadOrRun) {
	// One byte past the limit of 1048576, which gives the 1048577 expected in the message.
	std::string big(zoxPlatformApp::MAX_CONFIG_SIZE + 1, ' ');
	// Five characters replace five, so the size stays one past the limit while the file begins
	// with a line that could be run.
	big.replace(0, 5, "huge\n");
	WriteFile(root / "user" / "big.cfg", big);
	// A good copy in the next place shows that a refusal ends the search, just as an empty copy
	// does.
	WriteFile(root / "base" / "big.cfg", "base copy");
	s_executed.clear();
	app.printed.clear();
	EXPECT_FALSE(app.ReadConfigFile("big.cfg"));
	EXPECT_TRUE(s_executed.empty()) << "neither the large copy nor another runs";
	EXPECT_NE(app.printed.find("exec big.cfg: 1048577 bytes, larger than a configuration file may be"), std::string::npos)
		<< app.printed;
	// A file of exactly the limit is still accepted; the bound is inclusive.
	std::string fits(zoxPlatformApp::MAX_CONFIG_SIZE, ' ');
	fits.replace(0, 5, "fits\n");
	WriteFile(root / "user" / "big.cfg", fits);
	EXPECT_TRUE(app.ReadConfigFile("big.cfg"));
	EXPECT_EQ(s_executed.size(), 1u);
}

TEST_F(PlatformAppConfig, EveryLineEndEndsALine) {
	// The script's runner splits at LF only: a file saved with CR LF or CR
	// ends reaches it with LF, each line once.
	struct case_s {
		const char* what;
		std::string file;
		std::string executed;
	};
	// A CR followed by LF is one line end, a CR followed by anything else is a line end by itself.
	// In "a\r\r\nb" the first CR closes the line "a" and the CR LF pair closes an empty line,
	// giving "a\n\nb". Text without a final line end gets none added, as the mixed row shows with
	// its "d".
	const case_s cases[] = {
		{"LF", "bind a \"+forward\"\nbind b \"+back\"\n", "bind a \"+forward\"\nbind b \"+back\"\n"},
		{"CR LF", "bind a \"+forward\"\r\nbind b \"+back\"\r\n", "bind a \"+forward\"\nbind b \"+back\"\n"},
		{"CR only", "bind a \"+forward\"\rbind b \"+back\"\r", "bind a \"+forward\"\nbind b \"+back\"\n"},
		{"mixed, a blank CR line kept", "a\r\rb\nc\r\nd", "a\n\nb\nc\nd"},
		{"a last CR", "a\r", "a\n"},
		{"CR CR LF", "a\r\r\nb", "a\n\nb"},
	};
	for (const case_s& c : cases) {
		WriteFile(root / "user" / "ends.cfg", c.file);
		s_executed.clear();
		EXPECT_TRUE(app.ReadConfigFile("ends.cfg")) << c.what;
		// An assertion that leaves the test, because the next line indexes the first entry.
		ASSERT_EQ(s_executed.size(), 1u) << c.what;
		EXPECT_EQ(s_executed[0], c.executed) << c.what;
		// The virtual file system's copy the same way.
		fs::remove(root / "user" / "ends.cfg");
		// With the user copy removed and no base copy written, the search reaches the archive, so
		// the same bytes go through the other way of loading.
		s_archiveText = c.file;
		s_executed.clear();
		EXPECT_TRUE(app.ReadConfigFile("ends.cfg")) << c.what;
		ASSERT_EQ(s_executed.size(), 1u) << c.what;
		EXPECT_EQ(s_executed[0], c.executed) << c.what << " (archive)";
		s_archiveText.reset();
	}
}

// Reading and writing are tied together here: a refusal by ReadConfigFile makes the next
// WriteConfigFile of that name move the file aside first. The steps run on the same application
// and folder, each building on the files the one before left behind.
TEST_F(PlatformAppConfig, ARefusedUserConfigurationIsKeptBeforeItIsReplaced) {
	std::string big(zoxPlatformApp::MAX_CONFIG_SIZE + 1, 'x');
	// The replacement is 23 characters long as well, so the file remains one byte over the limit.
	big.replace(0, 23, "seta v_width \"1920\"\r\n\r\n");
	const fs::path config = root / "user" / "zoxengine.cfg";
	const fs::path kept = root / "user" / "zoxengine.cfg.refused";
	WriteFile(config, big);
	EXPECT_FALSE(app.ReadConfigFile("zoxengine.cfg"));
	app.printed.clear();
	app.WriteConfigFile("zoxengine.cfg");
	EXPECT_EQ(ReadFile(kept), big) << "the refused file is kept whole";
	EXPECT_EQ(ReadFile(config), "bind a \"forward\"\r\nseta v_width \"640\"\r\n");
	EXPECT_NE(app.printed.find(config.string() + " was refused when read; it is kept as " + kept.string()),
		std::string::npos)
		<< app.printed;
	// The next write replaces the settings written, not the kept file.
	app.printed.clear();
	// The refusal is used up by the first write. A second one must neither print again nor move
	// the freshly written settings over the kept file.
	app.WriteConfigFile("zoxengine.cfg");
	EXPECT_EQ(ReadFile(kept), big);
	EXPECT_EQ(app.printed, "");

	// A file read without complaint is replaced without a copy.
	fs::remove(kept);
	WriteFile(config, "seta v_width \"1920\"\r\n");
	EXPECT_TRUE(app.ReadConfigFile("zoxengine.cfg"));
	app.WriteConfigFile("zoxengine.cfg");
	EXPECT_FALSE(fs::exists(kept));

	// Something under the kept name already: the next number keeps this one.
	WriteFile(config, big);
	EXPECT_FALSE(app.ReadConfigFile("zoxengine.cfg"));
	// This turns the kept name into a folder with something inside, so it cannot simply be
	// replaced by a file and the copy has to go to ".2".
	fs::create_directories(kept / "in-the-way");
	app.WriteConfigFile("zoxengine.cfg");
	EXPECT_EQ(ReadFile(kept.string() + ".2"), big);
	EXPECT_TRUE(fs::exists(kept / "in-the-way"));

	// A refused file that cannot be kept (every number taken) is left as it is.
	for (int32_t number = 3; number <= zoxPlatformFile::MAX_REFUSED_COPIES; ++number) {
		WriteFile(kept.string() + "." + std::to_string(number), "");
	}
	WriteFile(config, big);
	EXPECT_FALSE(app.ReadConfigFile("zoxengine.cfg"));
	app.printed.clear();
	app.WriteConfigFile("zoxengine.cfg");
	// Losing the new settings is preferred to losing the refused file, so the old bytes must still
	// be there and the message must say that they could not be kept.
	EXPECT_EQ(ReadFile(config), big);
	EXPECT_NE(app.printed.find("cannot be kept as " + kept.string()), std::string::npos) << app.printed;
}

// A second refusal keeps the first copy: each is the player's.
TEST_F(PlatformAppConfig, EveryRefusedConfigurationIsKeptUnderItsOwnNumber) {
	const fs::path config = root / "user" / "zoxengine.cfg";
	const std::string kept = config.string() + ".refused";
	// The length of 8 is given because the text contains zero bytes; without it the string would
	// end after the "b".
	const std::string utf16 = std::string("\xff\xfe") + std::string("b\0i\0n\0d\0", 8);
	for (const char* suffix : {"", ".2", ".3"}) {
		SCOPED_TRACE(suffix);
		// Appending the suffix makes the three files differ (10, 12 and 12 bytes with different
		// endings), so a copy that overwrote an earlier one would be noticed.
		WriteFile(config, utf16 + suffix);
		EXPECT_FALSE(app.ReadConfigFile("zoxengine.cfg"));
		app.WriteConfigFile("zoxengine.cfg");
		EXPECT_EQ(ReadFile(kept + suffix), utf16 + suffix);
	}
	EXPECT_EQ(ReadFile(kept), utf16) << "the first copy stays";
}

// A folder or pipe under the configuration's name is no first start: it is
// refused with a warning naming it, and moved aside when the settings are
// written, so the next start reads them.
TEST_F(PlatformAppConfig, WhatIsNoFileUnderTheConfigurationsNameIsRefusedAndMovedAside) {
	const fs::path config = root / "user" / "zoxengine.cfg";
	struct case_s {
		const char* what;
		bool folder; // else a named pipe
		const char* said;
	};
	const case_s cases[] = {
		{"a folder", true, "is a folder, not a file; not run"},
		{"a named pipe", false, "is a named pipe, not a file; not run"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		// Clears away the copy kept in the previous round, so that this one takes the plain
		// ".refused" name.
		fs::remove_all(root / "user");
		fs::create_directories(root / "user");
		if (c.folder) {
			// A folder with contents cannot be removed or replaced as an empty one could; it has
			// to be renamed.
			fs::create_directories(config / "inside");
		} else {
			// Opening a pipe for reading normally waits for a writer. None exists here, so a read
			// that opened it plainly would hang the test.
			ASSERT_EQ(mkfifo(config.c_str(), 0644), 0);
		}
		app.printed.clear();
		EXPECT_TRUE(app.UserConfigExists("zoxengine.cfg")) << "no first start";
		EXPECT_FALSE(app.ReadConfigFile("zoxengine.cfg"));
		EXPECT_NE(app.printed.find(config.string() + " " + c.said), std::string::npos) << app.printed;
		app.WriteConfigFile("zoxengine.cfg");
		EXPECT_EQ(ReadFile(config), "bind a \"forward\"\r\nseta v_width \"640\"\r\n");
		// The kept entry must be of the same kind as before, which holds if it was moved and not
		// if its contents were copied.
		EXPECT_EQ(fs::is_directory(config.string() + ".refused"), c.folder);
		EXPECT_EQ(fs::is_fifo(config.string() + ".refused"), !c.folder);
		EXPECT_TRUE(app.ReadConfigFile("zoxengine.cfg")) << "the next start reads the settings";
	}
}

// A configuration that is there but does not open (no permission, a read
// error, links going round in a circle) is no first start: it is refused
// with a warning naming why, the player is told on screen, and it is moved
// aside whole before the settings in use are written, which then read back.
TEST_F(PlatformAppConfig, AConfigurationThatDoesNotOpenIsNoFirstStartAndIsMovedAside) {
	const fs::path config = root / "user" / "zoxengine.cfg";
	const std::string own = "bind w \"forward\"\r\n";
	struct case_s {
		const char* what;
		// The error number with which opening the file is made to fail.
		int injected; // 0: a real link loop
		const char* said;
	};
	const case_s cases[] = {
		{"no permission", EACCES, "it cannot be opened: Permission denied"},
		{"a read error", EIO, "it cannot be opened: Input/output error"},
		{"a link to itself", 0, "it is a link that leads round in a circle"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		fs::remove_all(root / "user");
		fs::create_directories(root / "user");
		// A notice about a file is given once a session, so without this the second and third
		// rounds would have none to take.
		zoxUserFileNotices::Reset();
		app.printed.clear();
		s_executed.clear();
		if (c.injected == 0) {
			// A relative target is resolved from the link's own folder, so the link names itself
			// and opening it fails without any injected error.
			fs::create_symlink("zoxengine.cfg", config);
		} else {
			WriteFile(config, own);
		}
		{
			// Lasts until the end of this block. WriteConfigFile is called inside it, so moving
			// the file aside must work without opening it, while the checks after the block can
			// read the kept copy again.
			ScopedUnopenableFile unopenable(config.string(), c.injected);
			EXPECT_TRUE(app.UserConfigExists("zoxengine.cfg")) << "no first start";
			EXPECT_FALSE(app.ReadConfigFile("zoxengine.cfg"));
			EXPECT_TRUE(s_executed.empty());
			EXPECT_NE(app.printed.find(config.string() + ": " + c.said + "; not run"), std::string::npos)
				<< app.printed;
			zoxStr title;
			zoxStr text;
			ASSERT_TRUE(zoxUserFileNotices::Take(title, text));
			EXPECT_NE(std::string(text.c_str()).find("zoxengine.cfg could not be read (" + std::string(c.said)),
				std::string::npos)
				<< text.c_str();
			app.WriteConfigFile("zoxengine.cfg");
		}
		const std::string kept = config.string() + ".refused";
		if (c.injected == 0) {
			// is_symlink looks at the link and does not follow it; this one could not be followed.
			EXPECT_TRUE(fs::is_symlink(kept)) << "the link itself moved aside";
		} else {
			EXPECT_EQ(ReadFile(kept), own) << "kept whole";
		}
		EXPECT_EQ(ReadFile(config), "bind a \"forward\"\r\nseta v_width \"640\"\r\n");
		EXPECT_TRUE(app.ReadConfigFile("zoxengine.cfg")) << "the next start reads the settings";
	}
	// The notices are shared by the whole program, so none may be left for a later test.
	zoxUserFileNotices::Reset();
}

// A configuration saved as UTF-16 by an editor, or a file of other bytes
// under its name, holds no line the console can run: it is refused as the
// oversized one is, and kept beside before the settings in use replace it.
TEST_F(PlatformAppConfig, AUtf16OrBinaryConfigurationIsRefusedAndKeptBeforeItIsReplaced) {
	// Widens plain ASCII to two bytes a character by adding a zero byte, before the character for
	// big-endian and after it for little-endian: "b" becomes 00 62 or 62 00. The mark in front is
	// optional, so that text without one can be tried as well.
	const auto utf16 = [](const std::string& text, bool bigEndian, bool mark) {
		std::string out;
		if (mark) {
			out += bigEndian ? "\xfe\xff" : "\xff\xfe";
		}
		for (char c : text) {
			out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
		}
		return out;
	};
	std::string binary;
	for (int i = 0; i < 600; ++i) {
		// Gives the same bytes on each run: 11, 84, 157, 230, 47 and so on. As 73 is odd, the
		// first 256 steps pass through each byte value once, zero and the control characters
		// included.
		binary += static_cast<char>((i * 73 + 11) & 0xff);
	}
	const std::string script = "seta v_width \"1920\"\r\nbind k \"fireprimary\"\r\n";
	struct case_s {
		const char* what;
		std::string file;
		bool refused;
	};
	// The refused rows hold nothing that reads as script. A damaged line among good ones is not
	// enough for refusal, and neither is the three-byte mark in front of otherwise plain text. The
	// picture is given with its length of 20 because it contains zero bytes.
	const case_s cases[] = {
		{"UTF-16, little-endian with its mark", utf16(script, false, true), true},
		{"UTF-16, big-endian with its mark", utf16(script, true, true), true},
		{"UTF-16, little-endian without a mark", utf16(script, false, false), true},
		{"binary bytes", binary, true},
		{"a PNG picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20), true},
		{"plain text", script, false},
		{"one damaged line of three", "seta v_width \"1920\"\nbind \x01\x02 x\nbind k \"fireprimary\"\n", false},
		{"a mark of UTF-8", "\xef\xbb\xbf" + script, false},
	};
	const fs::path config = root / "user" / "zoxengine.cfg";
	const fs::path kept = root / "user" / "zoxengine.cfg.refused";
	for (const case_s& c : cases) {
		// Frees the plain kept name, so that whether it exists after the write speaks for this row
		// alone.
		fs::remove(kept);
		WriteFile(config, c.file);
		s_executed.clear();
		app.printed.clear();
		EXPECT_EQ(app.ReadConfigFile("zoxengine.cfg"), !c.refused) << c.what;
		EXPECT_EQ(s_executed.empty(), c.refused) << c.what;
		// Compared with the flag instead of being merely expected, so an accepted file must also
		// not produce the message.
		EXPECT_EQ(app.printed.find("exec zoxengine.cfg: " + config.string() + " holds") != std::string::npos, c.refused)
			<< c.what << ": " << app.printed;
		app.WriteConfigFile("zoxengine.cfg");
		EXPECT_EQ(fs::exists(kept), c.refused) << c.what;
		if (c.refused) {
			EXPECT_EQ(ReadFile(kept), c.file) << c.what << ": kept whole";
		}
		EXPECT_EQ(ReadFile(config), "bind a \"forward\"\r\nseta v_width \"640\"\r\n") << c.what;
	}
}

TEST_F(PlatformAppConfig, TheUserConfigurationGoesToTheUserFolderElseTheBaseFolder) {
	app.WriteConfigFile("zoxengine.cfg");
	EXPECT_EQ(ReadFile(root / "user" / "zoxengine.cfg"), "bind a \"forward\"\r\nseta v_width \"640\"\r\n");
	EXPECT_FALSE(fs::exists(root / "base" / "zoxengine.cfg"));

	// Neither part of this path exists, and the application is expected to fall back to the base
	// folder instead of creating it.
	app.userFolder = (root / "missing" / "folder").string() + "/";
	app.WriteConfigFile("zoxengine.cfg");
	EXPECT_EQ(ReadFile(root / "base" / "zoxengine.cfg"), "bind a \"forward\"\r\nseta v_width \"640\"\r\n");

	// Now the fallback fails as well, so the message has to name both files with a reason for
	// each.
	s_baseFolder = (root / "missing").string();
	app.printed.clear();
	app.WriteConfigFile("zoxengine.cfg");
	// Both files tried, and why neither could be made.
	EXPECT_NE(app.printed.find("zoxPlatformApp::WriteConfigFile - Unable to write " + app.userFolder +
				  "zoxengine.cfg (No such file or directory) or " + (root / "missing" / "zoxengine.cfg").string() +
				  " (No such file or directory); the settings are not saved\n"),
		std::string::npos)
		<< app.printed;
}

// What the user configuration held on disk while the new one was written.
std::string s_onDiskWhileWriting;
// The hook receives just a file handle, so the path it looks at travels through this variable,
// which must be set before WriteConfigFile is called.
fs::path s_userConfigPath;

// Reads the file under the final name before writing anything. The lines with one-digit numbers
// are 19 bytes long, so a limit of 100 bytes falls within the sixth line and the write cannot
// complete.
void WriteLongConfiguration(zoxFileHandle* file) {
	s_onDiskWhileWriting = ReadFile(s_userConfigPath);
	for (int i = 0; i < 200; ++i) {
		file->Printf("seta setting%d \"%d\"\r\n", i, i);
	}
}

TEST_F(PlatformAppConfig, TheUserConfigurationIsReplacedWholeOrNotAtAll) {
	struct case_s {
		const char* what;
		size_t sizeLimit; // 0: the disk takes everything
		bool replaced;
	};
	const case_s cases[] = {
		{"a whole write replaces it", 0, true},
		{"a full disk keeps the old settings", 100, false},
	};
	s_userConfigPath = root / "user" / "zoxengine.cfg";
	zoxUserFileNotices::Reset();
	ScopedPlatformImports longConfiguration;
	longConfiguration.imports.configuration.writeConfiguration = &WriteLongConfiguration;
	longConfiguration.Install();
	for (const case_s& c : cases) {
		const std::string old = "seta v_width \"1920\"\r\n";
		WriteFile(s_userConfigPath, old);
		app.printed.clear();
		{
			// Optional because a limit object is made only for the row that needs one. It ends
			// with the block, before the results are read.
			std::optional<ScopedFileSizeLimit> limit;
			if (c.sizeLimit) {
				limit.emplace(c.sizeLimit);
			}
			app.WriteConfigFile("zoxengine.cfg");
		}
		// The old text being whole at this point means the new text is not being written over it;
		// it takes the final name only after it is complete.
		EXPECT_EQ(s_onDiskWhileWriting, old) << c.what << ": a program killed while writing leaves the old file";
		const std::string now = ReadFile(s_userConfigPath);
		if (c.replaced) {
			// This is the last line the hook writes, so finding it shows that the end of the file
			// arrived.
			EXPECT_NE(now.find("seta setting199 \"199\"\r\n"), std::string::npos) << c.what;
			EXPECT_EQ(app.printed, "") << c.what;
		} else {
			EXPECT_EQ(now, old) << c.what;
			EXPECT_NE(app.printed.find("Unable to write " + s_userConfigPath.string()), std::string::npos)
				<< c.what << ": " << app.printed;
		}
		// The player is told on screen, once a session for the file.
		zoxStr title;
		zoxStr text;
		EXPECT_EQ(zoxUserFileNotices::Take(title, text), !c.replaced) << c.what;
		if (!c.replaced) {
			EXPECT_STREQ(text.c_str(), "Your settings were not saved to zoxengine.cfg (File too large).");
			{
				// The same failure again in the same session: the write fails once more, but no
				// second notice may be waiting.
				ScopedFileSizeLimit again(c.sizeLimit);
				app.WriteConfigFile("zoxengine.cfg");
			}
			EXPECT_FALSE(zoxUserFileNotices::Take(title, text)) << "told once: " << text.c_str();
		}
		EXPECT_FALSE(fs::exists(root / "base" / "zoxengine.cfg")) << c.what << ": a failed write is not moved elsewhere";
	}
}

TEST_F(PlatformAppConfig, AUserFolderThatCannotBeWrittenIsNamedOnce) {
	// A plain file stands where the folder should be, so no file can be created beneath it
	// whatever rights the test runs with.
	const std::string unwritable = (root / "user" / "not-a-folder").string();
	WriteFile(unwritable, "a file where the folder should be");
	app.userFolder = unwritable + "/";
	app.WriteConfigFile("zoxengine.cfg");
	app.WriteConfigFile("zoxengine.cfg");
	EXPECT_TRUE(fs::exists(root / "base" / "zoxengine.cfg"));
	const std::string warning = "The user folder " + unwritable + "/ cannot be written; zoxengine.cfg is written into "
		"the program's folder " + s_baseFolder + " instead\n";
	const size_t first = app.printed.find(warning);
	ASSERT_NE(first, std::string::npos) << app.printed;
	// Searching from one past the first match finds a second warning if the second write printed
	// one.
	EXPECT_EQ(app.printed.find(warning, first + 1), std::string::npos) << "warned once: " << app.printed;
}

// The display-mode list and the settings of the video options.
class DisplayApp : public FakePlatformApp {
public:
	void GetAvailableDisplayModes(zoxArray<videoDisplayInfo_s>& modes) override {
		for (const videoDisplayInfo_s& mode : listed) {
			modes.Add(mode);
		}
	}
	// The position in this list is what the displayRestart setting refers to.
	std::vector<videoDisplayInfo_s> listed;
};

// ReadSettings hands out a copy of this and StoreSettings puts one back, so a chosen mode shows up
// here only if the application stores its changed copy.
zoxPlatformApp::videoSettings_s s_settings;
int s_stores = 0;

void ReadSettings(zoxPlatformApp::videoSettings_s& settings) {
	settings = s_settings;
}

void StoreSettings(const zoxPlatformApp::videoSettings_s& settings) {
	s_settings = settings;
	s_stores += 1;
}

// Choice 1 takes 1280x720 at 75 from the list. Choice 2 takes 1280x1024, but its rate is 0, so the
// 60 already in the settings stays. A choice of -1 or 3, outside the three modes with indices 0 to
// 2, leaves the defaults of 1024x768 at 60 alone.
TEST(PlatformAppDisplay, TheChosenModeIsCopiedIntoTheSettingsAtShutdown) {
	struct case_s {
		const char* what;
		int32_t chosen;
		int32_t width;
		int32_t height;
		int32_t refresh;
	};
	const case_s cases[] = {
		{"no choice", -1, 1024, 768, 60},
		{"the second mode", 1, 1280, 720, 75},
		{"a mode without a rate keeps the rate", 2, 1280, 1024, 60},
		{"an index past the list", 3, 1024, 768, 60},
	};
	DisplayApp app;
	app.listed = {{800, 600, 60, 0}, {1280, 720, 75, 0}, {1280, 1024, 0, 0}};
	ScopedPlatformImports imports;
	imports.imports.video.readSettings = &ReadSettings;
	imports.imports.video.storeSettings = &StoreSettings;
	imports.Install();
	for (const case_s& c : cases) {
		// Back to the structure's defaults, so that a mode copied in the previous round cannot
		// pass for this round's result.
		s_settings = {};
		s_settings.displayRestart = c.chosen;
		app.SaveUpdatedVideoDisplay();
		EXPECT_EQ(s_settings.width, c.width) << c.what;
		EXPECT_EQ(s_settings.height, c.height) << c.what;
		EXPECT_EQ(s_settings.refresh, c.refresh) << c.what;
	}
	// Both hooks may be null; the call below must then return without following them.
	imports.imports.video.readSettings = nullptr;
	imports.imports.video.storeSettings = nullptr;
	imports.Install();
	s_stores = 0;
	app.SaveUpdatedVideoDisplay();
	EXPECT_EQ(s_stores, 0) << "without the settings nothing is stored";
}

}
