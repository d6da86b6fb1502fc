/*
 * Checks how screenshots and bug reports get their file names, and how console commands and an
 * armed print text ask for a shot. The path tests swap the base folder for a temporary one, where
 * empty files stand for earlier shots. The command tests put a recording engine into zox::cEngine
 * for the length of an Execute and then restore the previous one. The armed text outlives a single
 * call, so the print tests overwrite it with a text that no line holds to keep their rows apart.
 */
#include "support/NullEngine.h"
#include "core/zoxScreenshot.h"

#include "core/zoxCommand.h"
#include "core/zoxEngine.h"
#include "framework/zoxBaseFolder.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A base folder of its own for each test, removed afterwards.
class ScopedBaseFolder {
public:
	ScopedBaseFolder() {
		char pattern[] = "/tmp/zoxScreenshotTestXXXXXX";
		// mkdtemp returns a pointer into the local array; the assignment copies the name into a
		// string that outlives the constructor. This comes before SetProvider, so the provider has
		// a folder to give from the start.
		s_folder = mkdtemp(pattern);
		m_previous = zoxBaseFolder::SetProvider(&Folder);
	}
	~ScopedBaseFolder() {
		// The previous provider goes back first, so the base folder never names a directory that
		// has been removed.
		zoxBaseFolder::SetProvider(m_previous);
		std::filesystem::remove_all(s_folder);
	}
	void Touch(const std::string& name) const {
		std::FILE* file = std::fopen((s_folder + "/" + name).c_str(), "wb");
		ASSERT_NE(file, nullptr) << name;
		std::fclose(file);
	}
	static std::string Path(const std::string& name) { return s_folder + "/" + name; }

private:
	static const char* Folder() { return s_folder.c_str(); }
	// Static because the provider is a plain function without an object. Two of these objects must
	// therefore not be alive at once: the second would overwrite the folder of the first.
	static inline std::string s_folder;
	zoxBaseFolder::provider_t m_previous = nullptr;
};

std::string Name(int number, const char* extension) {
	char name[32];
	// Pads the number to three digits with zeros: 5 and ".png" give "shot005.png".
	std::snprintf(name, sizeof(name), "shot%03d%s", number, extension);
	return name;
}

TEST(ScreenshotPath, TakesTheFirstNumberWhoseFullNameIsFree) {
	struct case_s {
		const char* what;
		std::vector<std::string> present;
		const char* extension;
		int expected;   // -1: every name is taken
	};
	std::vector<std::string> allPng;
	for (int i = 0; i < 1000; ++i) {
		allPng.push_back(Name(i, ".png"));
	}
	// Numbers run from 0 to 999, apart for each extension. With shot000.png and shot002.png
	// present the answer is 1, not 3. A name counts as taken when it matches in full, so shot0.png
	// and shot000.png.bak leave 0 free; the shot000.PNG row needs a file system that tells upper
	// from lower case.
	const case_s cases[] = {
		{"empty folder", {}, ".png", 0},
		{"five PNG screenshots", {"shot000.png", "shot001.png", "shot002.png", "shot003.png", "shot004.png"}, ".png", 5},
		{"JPEG counts apart from PNG", {"shot000.png", "shot001.png", "shot002.png", "shot003.png", "shot004.png"},
			".jpg", 0},
		{"a gap is filled first", {"shot000.png", "shot002.png"}, ".png", 1},
		{"other files do not count", {"shot0.png", "shot000.PNG", "shot000.png.bak"}, ".png", 0},
		{"all thousand taken", allPng, ".png", -1},
		{"all PNG taken, JPEG free", allPng, ".jpg", 0},
	};
	for (const case_s& c : cases) {
		// A new folder for each row, so that files touched for one row do not take numbers in the
		// next.
		ScopedBaseFolder folder;
		for (const std::string& name : c.present) {
			folder.Touch(name);
		}
		// Filled beforehand to show that a failed search leaves the caller's string alone.
		zoxStr path("unchanged");
		const bool found = zoxScreenshot::NextScreenshotPath(c.extension, path);
		if (c.expected < 0) {
			EXPECT_FALSE(found) << c.what;
			EXPECT_STREQ(path.c_str(), "unchanged") << c.what;
		} else {
			EXPECT_TRUE(found) << c.what;
			EXPECT_EQ(std::string(path.c_str()), ScopedBaseFolder::Path(Name(c.expected, c.extension))) << c.what;
		}
	}
}

TEST(ScreenshotReport, OnlyPlainTitlesNameReportFiles) {
	struct case_s {
		const char* title;
		bool plain;
	};
	// One dot is allowed, as in "v1.2", but two in a row are refused anywhere, even in "a..b".
	// Both kinds of slash and the empty title are refused as well.
	const case_s cases[] = {
		{"crash", true},
		{"door stuck in level 3", true},
		{"v1.2", true},
		{"", false},
		{"../escape", false},
		{"..", false},
		{"a..b", false},
		{"sub/report", false},
		{"/etc/passwd", false},
		{"back\\slash", false},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxScreenshot::IsPlainReportTitle(c.title), c.plain) << '"' << c.title << '"';
	}
	EXPECT_FALSE(zoxScreenshot::IsPlainReportTitle(nullptr));
}

TEST(ScreenshotReport, ReportPathsLieInTheBaseFolder) {
	ScopedBaseFolder folder;
	EXPECT_EQ(std::string(zoxScreenshot::ReportPath("my bug", ".txt").c_str()), ScopedBaseFolder::Path("my bug.txt"));
	EXPECT_EQ(std::string(zoxScreenshot::ReportPath("my bug", ".jpg").c_str()), ScopedBaseFolder::Path("my bug.jpg"));
}

// Records what the commands ask of the engine.
class CommandEngine final : public NullEngine {
public:
	void ScreenShot() override { screenshots += 1; }
	void DoBugReport(const zoxStr& title) override { reports.emplace_back(title.c_str()); }

	int screenshots = 0;
	std::vector<std::string> reports;
};

TEST(ScreenshotCommands, BugitTakesExactlyOneTitle) {
	struct case_s {
		const char* command;
		std::vector<std::string> reports;
		bool usage;
	};
	// Two loose words are two arguments and bring the usage text instead of a report; quotes turn
	// several words into one title. The command's own name is matched without regard to case.
	const case_s cases[] = {
		{"bugit", {}, true},
		{"bugit two words", {}, true},
		{"bugit crash", {"crash"}, false},
		{"bugit \"three word title\"", {"three word title"}, false},
		{"BUGIT crash", {"crash"}, false},
	};
	for (const case_s& c : cases) {
		ScopedFakePlatformApp fake;
		CommandEngine engine;
		zoxEngine* previous = zox::cEngine;
		zox::cEngine = &engine;
		zox::cCommands->Execute(c.command);
		// Restored before the checks, because the local engine is destroyed at the end of this
		// pass.
		zox::cEngine = previous;
		EXPECT_EQ(engine.reports, c.reports) << c.command;
		EXPECT_EQ(fake.app.printed.find("bugit <title for the bug to report>\n") != std::string::npos, c.usage)
			<< c.command << " printed: " << fake.app.printed;
	}
}

TEST(ScreenshotCommands, ScreenshotAsksTheEngine) {
	CommandEngine engine;
	zoxEngine* previous = zox::cEngine;
	zox::cEngine = &engine;
	// The semicolon separates two commands within one Execute, hence the count of 2.
	zox::cCommands->Execute("screenshot; screenshot");
	zox::cEngine = previous;
	EXPECT_EQ(engine.screenshots, 2);
}

TEST(ScreenshotOnPrint, OnlyTheFirstLineHoldingTheArmedTextTakesAShot) {
	struct case_s {
		const char* armed;
		std::vector<const char*> printed;
		std::vector<bool> shots;
	};
	const case_s cases[] = {
		{"faded in", {"Game state: credits\n", "credits: faded in after 61 ticks\n", "faded in again\n"},
			{false, true, false}},
		{"", {"anything\n"}, {false}},
		{"Faded", {"faded in\n"}, {false}},
		{"in", {"", "in\n"}, {false, true}},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxScreenshot::ArmShotOnPrint(c.armed), c.armed[0] != '\0') << c.armed;
		for (size_t line = 0; line < c.printed.size(); ++line) {
			EXPECT_EQ(zoxScreenshot::TakeShotOnPrint(c.printed[line]), c.shots[line])
				<< "armed \"" << c.armed << "\", line " << line;
		}
		// Nothing left armed for the next row.
		zoxScreenshot::ArmShotOnPrint("\x01never printed");
	}
}

TEST(ScreenshotOnPrint, TheCommandArmsOnlyInDeveloperModeAndNotOnItsOwnAnswer) {
	struct case_s {
		const char* developer;
		const char* command;
		bool armed;
	};
	const case_s cases[] = {
		{"developer 0", "screenshotonprint \"level has faded\"", false},
		{"developer 1", "screenshotonprint \"level has faded\"", true},
		{"developer 1", "screenshotonprint", false},
		// Words without quotes are one text, as a key binding gives them.
		{"developer 1", "screenshotonprint level has  faded", true},
		{"developer 1", "screenshotonprint level faded", false},
	};
	for (const case_s& c : cases) {
		ScopedFakePlatformApp fake;
		// Replaces whatever an earlier row or test left armed; otherwise a row whose command arms
		// nothing could still take a shot.
		zoxScreenshot::ArmShotOnPrint("\x01never printed");
		zox::cCommands->Execute(c.developer);
		zox::cCommands->Execute(c.command);
		// Developer mode guards the arming, not the shot: the check below runs with the mode off
		// again and still expects the armed text to work.
		zox::cCommands->Execute("developer 0");
		// This also covers the command's own answer: had that print taken the shot, nothing would
		// be left armed here. The row with two spaces passes because the words are joined by
		// single ones; "level faded" fails because the line has "has" in between.
		EXPECT_EQ(zoxScreenshot::TakeShotOnPrint("zoxPlayLoop: the level has faded in\n"), c.armed)
			<< c.developer << "; " << c.command << " printed: " << fake.app.printed;
	}
}

}
