/*
 * Checks the engine's console variables: how they are registered, how the base folder setting
 * shapes file paths, and how the developer setting gates developer prints. The variables are
 * globals shared by the tests, so the fixture forces them to known values around each one.
 */
#include "core/zoxEngineCvars.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxStr.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

class zoxEngineCvarsTest : public ::testing::Test {
protected:
	void SetUp() override {
		developer.Force("0");
		zf_basepath.Force("");
	}
	// Runs the same reset again, so a path or developer setting made by one test does not reach
	// tests elsewhere in the program.
	void TearDown() override { SetUp(); }

	ScopedFakePlatformApp m_scope;
};

TEST_F(zoxEngineCvarsTest, DefinedWithTheirFlagsDefaultsAndDescriptions) {
	struct {
		const char* name;
		zoxCvar* variable;
		uint32_t flags;
		const char* defaultValue;
		const char* description;
	} const cases[] = {
		{"developer", &developer, CVF_BOOL | CVF_CONFIG, "0", "Developer mode"},
		{"zf_basepath", &zf_basepath, CVF_STRING, "", "Base file path to look for files"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zox::cCvars->Get(c.name), c.variable) << c.name;
		EXPECT_STREQ(c.variable->GetName(), c.name);
		EXPECT_EQ(c.variable->GetFlags(), c.flags) << c.name;
		EXPECT_STREQ(c.variable->GetDefault(), c.defaultValue) << c.name;
		EXPECT_STREQ(c.variable->GetDescription(), c.description) << c.name;
		EXPECT_FALSE(c.variable->Clamps()) << c.name;
	}
}

TEST_F(zoxEngineCvarsTest, PathsAreRootedInTheBaseFolderSetting) {
	struct {
		const char* basePath;
		const char* name;
		const char* path;
	} const cases[] = {
		{"", "shot000.png", "./shot000.png"},
		{"/data/game", "shot000.png", "/data/game/shot000.png"},
		{"C:\\games", "saves\\save_00.sav", "C:/games/saves/save_00.sav"},
		{"relative", "scriptout.txt", "relative/scriptout.txt"},
	};
	for (const auto& c : cases) {
		zf_basepath.Set(c.basePath);
		EXPECT_EQ(std::string(zoxStr::FormatPath(c.name).c_str()), c.path)
			<< "base \"" << c.basePath << "\": an empty setting must not root paths at /";
	}
}

TEST_F(zoxEngineCvarsTest, BaseFolderMayBeReadWhileItIsStored) {
	std::atomic<bool> done{false};
	std::atomic<int> wrong{0};
	std::thread reader([&] {
		while (!done.load()) {
			const std::string path = zoxStr::FormatPath("x").c_str();
			// "./x" is allowed because the reader may run before the first store, while the
			// setting is still empty. The two stored values differ in length, so a mixture of them
			// would show as a wrong path.
			if (path != "/a/x" && path != "/bb/x" && path != "./x") {
				++wrong;
			}
		}
	});
	for (int i = 0; i < 4000; ++i) {
		zf_basepath.Set(i % 2 ? "/a" : "/bb");
	}
	done.store(true);
	reader.join();
	EXPECT_EQ(wrong.load(), 0);
}

TEST_F(zoxEngineCvarsTest, DeveloperPrintsFollowTheSetting) {
	ScopedPlatformImports imports;
	// The console asks this function whether to print, so the change made by name below must reach
	// it without installing again.
	imports.imports.console.developer = &zoxEngineCvars::DeveloperMode;
	imports.Install();
	m_scope.app.DPrintf("hidden %i\n", 1);
	EXPECT_EQ(m_scope.app.printed, "");
	zox::cCvars->Set("developer", "1");
	m_scope.app.DPrintf("shown %i\n", 2);
	EXPECT_EQ(m_scope.app.printed, "shown 2\n");
}

}
