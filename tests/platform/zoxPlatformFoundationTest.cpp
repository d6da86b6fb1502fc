// What the platform answers for the foundation: the assertion box through the
// application, files through the file service.
#include "framework/zoxAssert.h"
#include "framework/zoxBaseFolder.h"
#include "framework/zoxFilePath.h"
#include "framework/zoxFoundationImports.h"
#include "framework/zoxStr.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

TEST(PlatformFoundation, ThePlatformInstallsEveryField) {
	using slot_t = void (*)();
	// Slots are counted by size, so a new function pointer in the record is checked without
	// touching this test: a 40-byte record with 8-byte pointers gives 5 slots.
	constexpr size_t kSlots = sizeof(zoxFoundationImports) / sizeof(slot_t);
	static_assert(kSlots * sizeof(slot_t) == sizeof(zoxFoundationImports), "the record holds function pointers only");
	slot_t slots[kSlots];
	// Copying the bytes lets the loop walk the fields by index without reading the record through
	// a pointer of another type.
	std::memcpy(slots, &zoxFoundation::Imports(), sizeof(slots));
	for (size_t i = 0; i < kSlots; ++i) {
		EXPECT_NE(slots[i], nullptr) << "field " << i << " of the foundation's imports is left empty";
	}
}

TEST(PlatformFoundation, AFailedCheckAsksTheApplicationToExitOrContinue) {
	ScopedFakePlatformApp fake;
	// 1 is the id of the Continue button checked below, so the box is answered without choosing
	// Exit.
	fake.app.nextAnswer = 1;
	zoxAssertion::Assert("2 < 1", "file.cpp", 9);
	// Fatal on purpose, because the next line indexes boxes[0]; the button count below is guarded
	// the same way.
	ASSERT_EQ(fake.app.boxes.size(), 1u);
	const FakePlatformApp::shownBox_s& box = fake.app.boxes[0];
	EXPECT_EQ(box.flags, 0x10u);
	EXPECT_EQ(box.title, "Zox Assertion Failure");
	EXPECT_EQ(box.message, "Assertion failed.\n\nCondition: 2 < 1\nFile: file.cpp\nLine: 9\n");
	ASSERT_EQ(box.buttons.size(), 2u);
	EXPECT_EQ(box.buttonTexts[0], "Exit");
	EXPECT_EQ(box.buttons[0].id, 0);
	EXPECT_EQ(box.buttons[0].flags, 3u) << "Exit is the default for both Return and Escape";
	EXPECT_EQ(box.buttonTexts[1], "Continue");
	EXPECT_EQ(box.buttons[1].id, 1);
	EXPECT_EQ(box.buttons[1].flags, 0u);
}

// The provider hands out a pointer into this string, so it must outlive the test body's locals and
// stay unchanged while that provider is installed.
std::string g_folder;

TEST(PlatformFoundation, FilesAndReportsGoThroughThePlatform) {
	// The process id keeps test processes running at the same time out of each other's folder.
	const std::filesystem::path folder =
		std::filesystem::temp_directory_path() / ("zoxPlatformFoundation_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	g_folder = folder.string();
	const zoxBaseFolder::provider_t previous = zoxBaseFolder::SetProvider([] { return g_folder.c_str(); });
	ScopedFakePlatformApp fake;

	const std::string file = (folder / "out.txt").string();
	// The name is relative, while the checks use the full path, so they pass only if the
	// provider's folder was put in front.
	zoxStr("written").WriteToFile("out.txt");
	EXPECT_TRUE(zoxFilePath(file.c_str()).FileExists());
	EXPECT_TRUE(zoxFilePath(folder.string().c_str()).DirectoryExists());
	std::ifstream in(file);
	EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "written");

	// The subfolder "missing" is never created, so the open fails and the report must carry the
	// full path and the system's error text.
	zoxStr("x").WriteToFile("missing/out.txt");
	EXPECT_NE(fake.app.printed.find("zoxStr::WriteToFile: Unable to write " + (folder / "missing" / "out.txt").string() +
				  " (No such file or directory)\n"),
		std::string::npos)
		<< fake.app.printed;
	zoxBaseFolder::SetProvider(previous);
	// With an error_code, remove_all reports a failed cleanup there instead of throwing and
	// failing the test.
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}

}
