// The game's start over the data pack the build made: the definition tables
// subscribe first, and every enemy and every text the pack holds loads, so
// that each enemy's name reads in all five languages.
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "framework/zoxDelegate.h"
#include "game/zoxEnemyInfoDefinition.h"
#include "game/zoxGameInstance.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxTranslationLocal.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

extern zoxCvar g_language;
extern zoxCvar g_showintromovie;

namespace {

namespace fs = std::filesystem;

TEST(GameStart, TheDefinitionTablesAreTheFirstListenersOfTheStart) {
	// Listeners are compared by object address, so this holds only while the enemy table is the
	// first one registered for the event.
	const zoxDelegatePtr first = zoxGameLocal::Delegate().First("OnGameStart");
	ASSERT_TRUE(first.IsValid());
	EXPECT_EQ(first->GetObject(), static_cast<const void*>(&g_cEnemyInfos));
}

TEST(GameStart, ThePackGivesEveryEnemyANameInEveryLanguage) {
	ScopedFakePlatformApp app;
	const fs::path pack(ZOX_PACK_FILE);
	// The arguments point into this string, so it must outlive their use. The folder goes in as
	// the base path and the pack is then loaded by file name alone.
	const std::string folder = pack.parent_path().string();
	const char* arguments[] = {"morvaneth", "-basepath", folder.c_str()};
	app.app.m_iArgc = 3;
	app.app.m_ppArgv = arguments;
	developer.Force("0");
	zoxPakFileLocal files;
	zoxPakFile* previous = zox::cPakFiles;
	// The global points at a local object until the end of the test. The checks below are EXPECT
	// rather than ASSERT, since an early return would skip the restore and leave it dangling.
	zox::cPakFiles = &files;
	files.Init();
	files.LoadZipFile(pack.filename().string().c_str(), true);

	auto& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Reset first, so that the sign-in state seen after the event must come from this start.
	game.m_pendingGameState = GAMESTATE_NONE;
	g_showintromovie.Force("0");
	// Both tables are emptied so that what is checked below was loaded by this start.
	g_cEnemyInfos.Clear();
	static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->Clear();
	zoxGameLocal::Delegate().Exec("OnGameStart");
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_SIGNIN);

	int32_t kinds = 0;
	for (const auto& node : g_cEnemyInfos.m_enemies) {
		++kinds;
		const enemyInfo_s& info = node.m_value;
		EXPECT_EQ(info.displayName.c_str()[0], '$') << "enemy " << node.m_key << " names a text key";
		EXPECT_FALSE(info.model.Length() == 0) << "enemy " << node.m_key;
		EXPECT_FALSE(info.brainClass.Length() == 0) << "enemy " << node.m_key;
		for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
			g_language.Set(language);
			// A translation equal to its key counts as missing, and the inner loop repeats this
			// for each language number from 0 to LANGUAGE_COUNT - 1.
			EXPECT_STRNE(zoxGame::cTranslation->TranslateString(info.displayName.c_str()), info.displayName.c_str())
				<< info.displayName.c_str() << " in language " << language;
		}
	}
	// Without a minimum, an empty table would pass, as the loop would check nothing.
	EXPECT_GE(kinds, 5);
	g_language.Set(LANGUAGE_FRENCH);
	// The expected text holds ê as the single byte EA, not as the two bytes UTF-8 uses.
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringFromUTF8("$enemy_wasp").c_str(), "Gu\xEApe");

	// Cvars, pending state and tables outlive this test, so they are reset for the tests that
	// follow.
	g_language.Set(-1);
	g_showintromovie.Force("1");
	game.m_pendingGameState = GAMESTATE_NONE;
	g_cEnemyInfos.Clear();
	static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->Clear();
	files.Shutdown();
	zox::cPakFiles = previous;
}

}
