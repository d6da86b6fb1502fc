// The cheat manager: code entry, the unlocked set packed into cm_password
// and back, the proxy settings that show and switch the active cheats, and
// turning the active cheats off.
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxCheatManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "support/DefinitionTexts.h"
#include "social/zoxSocialManager.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFile.h"
#include "support/RecordingAudioDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

// Registered for the whole run: the registry keeps every setting it is given.
zoxCvar stranger("cvar_notacheat", CVF_STRING, "", "");

namespace {

using cheat_e = zoxCheatManager::cheat_e;

// Fixture around the game's single cheat manager, whose state outlives a test. Two sets are kept
// apart: the unlocked cheats, held by the manager and locked again by Reset, and the active
// cheats, which are flag bits in the game instance and are cleared through SetCheatFlags. Both are
// emptied before and after each test, together with the definition texts, and the player's skin is
// put back at the end.
class CheatManagerTest : public ::testing::Test {
protected:
	void SetUp() override {
		Reset();
		game.SetCheatFlags(0);
		zoxSocial::cManager->SetAchievementsDisabled(false);
		DefinitionTexts::Clear();
		// The rules of single player allow cheats.
		game.SetGameMode(0);
		// Made after the mode is set, so that the rules in force are those of mode 0.
		game.NewGameModeObject();
		if (zoxCvar* skin = zox::cCvars->Get("g_playerSkin")) {
			// Kept as a copy of the text, because the voice test changes this setting several
			// times before TearDown restores it.
			m_skin = skin->GetString();
		}
	}
	void TearDown() override {
		Reset();
		game.SetCheatFlags(0);
		DefinitionTexts::Clear();
		// The rider's skin as it was, not the empty name, which names no skin:
		// the demo tests after it failed.
		if (zoxCvar* skin = zox::cCvars->Get("g_playerSkin")) {
			skin->Set(m_skin.c_str());
		}
	}
	void Reset() {
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			// This locks the cheat. It is no substitute for clearing the game's flags, which SetUp
			// and TearDown do separately.
			manager.DisableCheat(static_cast<cheat_e>(cheat));
		}
	}
	zoxStr m_skin;
	zoxCheatManager& manager = *zoxGame::cCheatManager;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
};

}

TEST_F(CheatManagerTest, EveryCodeUnlocksItsOwnCheatInAnyCase) {
	std::set<std::string> codes;
	for (int32_t row = 0; row < zoxCheatManager::CODE_COUNT; ++row) {
		const zoxCheatManager::cheatCode_s& entry = zoxCheatManager::cheatCodes[row];
		// Cheat number 8 has no code, so the rows from 8 on belong to the cheat one higher. Row 8,
		// for example, is cheat 9 with flag 0x200 and the message key $cheat_entered_10, as the
		// keys count from 1.
		const int32_t cheat = row < 8 ? row : row + 1;
		EXPECT_TRUE(codes.insert(entry.code).second) << entry.code << " is one code, not two";
		EXPECT_EQ(entry.flags, 1u << cheat) << entry.code;
		EXPECT_EQ(std::string(entry.messageKey), "$cheat_entered_" + std::to_string(cheat + 1)) << entry.code;
		EXPECT_STREQ(manager.GetCheatCode(static_cast<cheat_e>(cheat)), entry.code);

		std::string lower = entry.code;
		for (char& c : lower) {
			// The cast to unsigned char is needed because std::tolower is undefined for negative
			// values other than EOF.
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		}
		// Locks what the previous row unlocked; otherwise the loop below would find more than this
		// row's cheat.
		Reset();
		zoxStr message;
		EXPECT_TRUE(manager.EnableCheats(lower.c_str(), &message)) << lower;
		EXPECT_STREQ(message.c_str(), entry.messageKey) << "untranslated keys read as written";
		for (int32_t other = 0; other < zoxCheatManager::CHEAT_COUNT; ++other) {
			EXPECT_EQ(manager.IsUnlocked(static_cast<cheat_e>(other)), other == cheat) << lower << " / cheat " << other;
		}
		// Here the answer means that the code was recognised, not that something new was unlocked.
		// The message pointer may be null.
		EXPECT_TRUE(manager.EnableCheats(entry.code, nullptr)) << "a second entry still answers true";
		EXPECT_EQ(manager.GetFlagsForCheatCode(lower.c_str()), 1u << cheat);
	}
	EXPECT_FALSE(manager.EnableCheats("NOTACHEAT", nullptr));
	EXPECT_FALSE(manager.EnableCheats("", nullptr));
	EXPECT_EQ(manager.GetFlagsForCheatCode("IRONHID"), 0u) << "the whole text must match";
	EXPECT_EQ(manager.GetCheatCode(zoxCheatManager::CHEAT_ALTMODELS), nullptr);
	// The cheats are numbered 0 to 17, so 18 is the first value past the end and has to answer
	// null as well.
	EXPECT_EQ(manager.GetCheatCode(static_cast<cheat_e>(18)), nullptr);
	// The longest code has 12 letters; the length does not include the terminator.
	EXPECT_EQ(manager.GetMaxCheatCodeLength(), std::strlen("CARTOGRAPHER"));
}

TEST_F(CheatManagerTest, AnEnteredCodeIsSpokenInTheCurrentSkinsVoice) {
	// Two skins with different prefixes: recordings are supplied below for rz, none for hush.
	DefinitionTexts::Load({{"defs/playerSkins.txt", "razor { voicePrefix rz }\nmute { voicePrefix hush }\n"}});
	MemoryPakFile pak;
	for (const char* code : zoxMorvaneBikerVoice::speechCodes) {
		// A recording is found by the skin's voice prefix, an underscore and the speech code. Four
		// placeholder bytes are enough, since the test looks at which path is played and not at
		// the sound.
		pak.files[std::string("sounds/biker/rz_") + code + ".wav"] = "RIFF";
	}
	RecordingAudioDevice device;
	zoxCvar* setting = zox::cCvars->Get("g_playerSkin");
	ASSERT_NE(setting, nullptr);
	const struct {
		const char* skin;
		const char* code;
		const char* played;  // "" for silence
	} cases[] = {
		{"razor", "kaleido", "sounds/biker/rz_PN.wav"},
		{"razor", "IRONHIDE", "sounds/biker/rz_GP.wav"},
		{"razor", "crimsontide", "sounds/biker/rz_DT.wav"},
		{"razor", "STILLWATER", "sounds/biker/rz_TN.wav"},
		{"razor", "ninelives", "sounds/biker/rz_VP.wav"},
		{"nobody", "kaleido", ""},  // no skin of that name
		{"mute", "kaleido", ""},    // a voice without recordings
	};
	for (const auto& c : cases) {
		setting->Set(c.skin);
		// Forgets the previous entry's sound, so the count of one below belongs to this code
		// alone.
		device.plays.clear();
		// Entering the code succeeds in the silent cases too; a missing voice does not make a code
		// invalid.
		EXPECT_TRUE(manager.EnableCheats(c.code, nullptr)) << c.code;
		if (*c.played == 0) {
			// Reading plays[0] in the message is fine: googletest builds it only when the check
			// fails, and then the list is not empty.
			EXPECT_TRUE(device.plays.empty()) << c.skin << " / " << c.code << " played " << device.plays[0].path;
			continue;
		}
		ASSERT_EQ(device.plays.size(), 1u) << c.skin << " / " << c.code;
		EXPECT_EQ(device.plays[0].path, c.played) << c.code;
		EXPECT_EQ(device.plays[0].flags, zoxAudio::SND_FLAG_VOICE) << "spoken at the listener";
	}
}

TEST_F(CheatManagerTest, PackingAndUnpackingAreExactInverses) {
	bool none[zoxCheatManager::CHEAT_COUNT] = {};
	const uint32_t stored = zoxCheatManager::Pack(none);
	zoxCvar* password = zox::cCvars->Get("cm_password");
	ASSERT_NE(password, nullptr);
	// The default is a literal in the setting's declaration, so a change to Pack has to change
	// that text too, or a fresh configuration would unpack to some other set.
	EXPECT_EQ(std::to_string(stored), password->GetDefault()) << "the default is the stored form of no cheat";
	EXPECT_NE(stored, 0u) << "the stored form is not the plain flags";

	// Every single cheat, a few mixtures, and all of them.
	std::vector<uint32_t> sets;
	for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
		sets.push_back(1u << cheat);
	}
	// No cheat, all 18, the even-numbered ones, the odd-numbered ones, and cheats 0, 8 and 17
	// together.
	sets.insert(sets.end(), {0u, 0x3FFFFu, 0x15555u, 0x2AAAAu, 0x20101u});
	std::set<uint32_t> forms;
	for (uint32_t set : sets) {
		bool flags[zoxCheatManager::CHEAT_COUNT];
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			flags[cheat] = (set >> cheat) & 1u;
		}
		const uint32_t packed = zoxCheatManager::Pack(flags);
		// If two sets shared a stored form, Unpack could not tell them apart, so each form may
		// turn up once.
		EXPECT_TRUE(forms.insert(packed).second) << "two sets share the stored form " << packed;
		bool back[zoxCheatManager::CHEAT_COUNT];
		zoxCheatManager::Unpack(packed, back);
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			EXPECT_EQ(back[cheat], flags[cheat]) << "set " << std::hex << set << " cheat " << std::dec << cheat;
		}
	}
}

TEST_F(CheatManagerTest, TheSettingCarriesTheUnlockedSetAcrossRuns) {
	manager.EnableCheat(zoxCheatManager::CHEAT_GORE, false);
	manager.EnableCheat(zoxCheatManager::CHEAT_SUPERNASHRAM, false);
	manager.Shutdown();
	zoxCvar* password = zox::cCvars->Get("cm_password");
	// Copied into a string of its own, so that Reset cannot change it, whatever locking cheats
	// does to the setting.
	const std::string stored = password->GetString().c_str();
	Reset();
	// The configuration line of the next run.
	zox::cCommands->Execute(("cm_password " + stored).c_str());
	for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
		const bool expected = cheat == zoxCheatManager::CHEAT_GORE || cheat == zoxCheatManager::CHEAT_SUPERNASHRAM;
		EXPECT_EQ(manager.IsUnlocked(static_cast<cheat_e>(cheat)), expected) << cheat;
	}
	password->Set("not a number");
	EXPECT_FALSE(manager.IsUnlocked(zoxCheatManager::CHEAT_GORE)) << "text that is no number unlocks nothing";
	// Puts back the stored form of no cheat, from which Init has to come up with everything
	// locked, and leaves that value for later tests.
	password->Set(password->GetDefault());
	manager.Init();
	EXPECT_FALSE(manager.IsUnlocked(zoxCheatManager::CHEAT_SUPERNASHRAM));
}

TEST_F(CheatManagerTest, UnlockingAndLockingBySetsAnswerWhetherAnythingWasLocked) {
	// Each bit is a cheat number: 0x5 is cheats 0 and 2, invincibility and infinite ammo. Adding
	// cheat 1, all weapons, gives 0x7, which answers true although two of its three were already
	// unlocked.
	EXPECT_TRUE(manager.EnableCheats(0x5u, false));
	EXPECT_TRUE(manager.IsUnlocked(zoxCheatManager::CHEAT_INVINCIBILITY));
	EXPECT_TRUE(manager.IsUnlocked(zoxCheatManager::CHEAT_INFINITEAMMO));
	EXPECT_FALSE(manager.EnableCheats(0x5u, false)) << "nothing new";
	EXPECT_TRUE(manager.EnableCheats(0x7u, false)) << "one of them was locked";
	// 0x3 covers cheats 0 and 1, so cheat 2 has to stay unlocked.
	manager.DisableCheats(0x3u);
	EXPECT_FALSE(manager.IsUnlocked(zoxCheatManager::CHEAT_INVINCIBILITY));
	EXPECT_FALSE(manager.IsUnlocked(zoxCheatManager::CHEAT_ALLWEAPONS));
	EXPECT_TRUE(manager.IsUnlocked(zoxCheatManager::CHEAT_INFINITEAMMO));
	EXPECT_TRUE(manager.EnableCheat(zoxCheatManager::CHEAT_ALLWEAPONS, false));
	EXPECT_FALSE(manager.EnableCheat(zoxCheatManager::CHEAT_ALLWEAPONS, false));
}

TEST_F(CheatManagerTest, DescriptionsCarryTheToggleStateWhenAsked) {
	// Asking for a state adds the status text and a line break; the plain form has neither.
	const struct {
		zoxCheatManager::descstate_e state;
		const char* expected;
	} cases[] = {
		{zoxCheatManager::DESC_OFF, "$cheat_gore $LT_ToggleStatusOff\n"},
		{zoxCheatManager::DESC_ON, "$cheat_gore $LT_ToggleStatusOn\n"},
		{zoxCheatManager::DESC_PLAIN, "$cheat_gore"},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(manager.GetCheatDescription(zoxCheatManager::CHEAT_GORE, c.state).c_str(), c.expected) << c.state;
	}
}

TEST_F(CheatManagerTest, ProxySettingsShowAndSwitchTheActiveFlags) {
	zoxCvar* wireframe = zox::cCvars->Get("cvar_wireframe");
	ASSERT_NE(wireframe, nullptr);
	// The value is worked out from the game's active flags, which SetUp has cleared.
	EXPECT_STREQ(wireframe->GetValue(), "0");
	wireframe->Set("1");
	EXPECT_EQ(game.GetCheatFlags() & 0x4000u, 0x4000u) << "the wireframe command ran";
	EXPECT_STREQ(wireframe->GetValue(), "1");
	wireframe->Set("1");
	// A repeat that switched the cheat again would show here as a cleared bit.
	EXPECT_EQ(game.GetCheatFlags() & 0x4000u, 0x4000u) << "setting the value it has runs nothing";
	wireframe->Set("0");
	EXPECT_EQ(game.GetCheatFlags() & 0x4000u, 0u);

	for (const zoxCheatManager::cheatProxy_s& proxy : zoxCheatManager::cheatProxies) {
		const zoxCvar* setting = zox::cCvars->Get(proxy.settingName);
		ASSERT_NE(setting, nullptr) << proxy.settingName;
		EXPECT_TRUE(setting->IsVirtual()) << proxy.settingName;
		EXPECT_EQ(setting->GetFlags() & CVF_CONFIG, 0u) << proxy.settingName << " is never written";
		// The flags are written directly, without going through the setting, to show that its
		// value follows the game and is not stored.
		game.SetCheatFlags(proxy.activeFlag);
		EXPECT_STREQ(setting->GetValue(), "1") << proxy.settingName;
		// Sets each bit except this proxy's own, so a setting that looked at a neighbour's flag
		// would answer "1".
		game.SetCheatFlags(~proxy.activeFlag);
		EXPECT_STREQ(setting->GetValue(), "0") << proxy.settingName;
	}
	EXPECT_STREQ(CheatMgr_GetCvar(stranger), "") << "a name without a proxy row";
}

TEST_F(CheatManagerTest, TurningCheatsOffKeepsTheLooksAndGivesAchievementsBack) {
	// Together 0x40044002: wireframe, god, the mark in bit 30 that cheats were used, and bit 18 as
	// a sample of the upper range. Turning cheats off has to leave 0x44000.
	game.SetCheatFlags(0x4000u | 0x2u | 0x40000000u | 0x40000u);
	zoxSocial::cManager->SetAchievementsDisabled(true);
	manager.TurnOffAllCheats();
	EXPECT_EQ(game.GetCheatFlags(), 0x4000u | 0x40000u) << "wireframe and bits 18-29 stay; god and the cheats-used mark go";
	EXPECT_FALSE(zoxSocial::cManager->AchievementsDisabled());
	ASSERT_FALSE(printed.lines().empty());
	EXPECT_EQ(printed.lines().back().text, "Cheats turned off; achievements have been re-enabled.\n");
	EXPECT_EQ(printed.lines().back().colour, zoxColor::cyan);

	// Drops the first call's message, so that the empty list below speaks for the second call.
	printed.clear();
	// Bits 4, 8, 11, 12, 14 and 31, each of them one that TurnOffAllCheats keeps. With nothing to
	// take away the flags stay as they are, and the message about achievements must not appear.
	game.SetCheatFlags(0x10u | 0x100u | 0x800u | 0x1000u | 0x4000u | 0x80000000u);
	manager.TurnOffAllCheats();
	EXPECT_EQ(game.GetCheatFlags(), 0x10u | 0x100u | 0x800u | 0x1000u | 0x4000u | 0x80000000u);
	EXPECT_TRUE(printed.lines().empty()) << "nothing was turned off, nothing said";
}
