// The bike computer against a recording sound device: which line each sound
// id speaks, the one last line shared by all channels, numbered takes, the
// localised fall-back, the rider's answer after the line and the silence of
// splash demos.
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/player/zoxMorvaneBikeCompLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPuppet.h"
#include "social/zoxSocialManager.h"
#include "support/AssertRecorder.h"
#include "support/FakeNetwork.h"
#include "support/MemoryPakFile.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"

#include "math/zoxRand.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Runs the one shared bike computer on an in-memory pak and a recording device. Because the
// computer, the game and the definition tables outlive each test, SetUp brings them to a known
// state and TearDown undoes what a test left in them.
class BikeCompTest : public ::testing::Test {
protected:
	void SetUp() override {
		// BRE claims recordings in three languages and ENO in English alone; the localisation test
		// depends on that difference.
		pak.files["defs/bikeComputerVoices.txt"] =
			"onboard { prefix BRE bEnglish 1 bFrench 1 bGerman 1 }\n"
			"plain { prefix ENO bEnglish 1 }\n";
		pak.files["defs/playerSkins.txt"] = "kestrel { voicePrefix kestrel }\n";
		g_cBikeCompDefs.Clear();
		g_cBikeCompDefs.OnGameStart();
		g_cSkins.Clear();
		g_cSkins.OnGameStart();
		// Just these four lines exist at first. Other codes, such as NL, have no file unless a
		// test adds one.
		for (const char* code : {"AM", "SH", "TX", "HC"}) {
			Add(std::string("sounds/bikecomp/BRE_") + code + ".wav");
		}
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		// Silences whatever an earlier test left on the channels and clears the shared last line,
		// which would otherwise refuse a test's first line. The device's lists are emptied
		// afterwards, so that these stops are not counted.
		comp.OnStopSounds();
		device.plays.clear();
		device.stops.clear();
	}

	void TearDown() override {
		// A playback started here still waits for its level, and a stop then
		// keeps it (the old level's stop must not end it): as the play loop
		// does, its level starts, then stops, leaving the seed as it was.
		const uint64_t seed = zoxRand::seed;
		zoxMorvaneGame::Demo()->ProcessRandomSeed();
		zoxMorvaneGame::Demo()->StopDemo();
		zoxRand::seed = seed;
		// The demo test works on global objects, so the pending state, the splash definitions and
		// the achievements switch are put back by hand.
		game.SetPendingGameState(GAMESTATE_NONE);
		g_cSplashDefs.Clear();
		zoxSocial::cManager->SetAchievementsDisabled(false);
		comp.OnStopSounds();
		zoxPlayer* player = game.GetClientPlayer(0);
		player->m_voice.Stop();
		// The player lets go of the bike before it is removed, so it is not left pointing at a
		// removed object.
		player->m_pActor = nullptr;
		if (bike.IsValid()) {
			bike->Remove();
			bike = nullptr;
		}
		game.UpdateGameObjects();
	}

	// Every sound gets the same four bytes, as the tests tell lines apart by path and never by
	// content.
	void Add(const std::string& path) { pak.files[path] = "RIFF"; }

	void Tick(int count = 1) {
		for (int i = 0; i < count; ++i) {
			comp.OnSoundUpdate();
		}
	}

	// Local client 0 rides a bike in play with the kestrel skin.
	void Ride() {
		zoxPlayer* player = game.GetClientPlayer(0);
		zoxPuppet* puppet = new zoxPuppet();
		// The fixture keeps a counted reference, which is how TearDown knows whether there is a
		// bike to remove.
		bike = puppet;
		puppet->m_bInPlay = true;
		puppet->m_pOwner = player;
		player->m_pActor = puppet;
		// The skin leads through playerSkins.txt to the voice prefix, so this rider's lines are
		// looked up as sounds/biker/kestrel_ plus a code.
		player->m_skin = "kestrel";
	}

	ScopedSetting computerVoice{g_bikecompname, "BRE"};
	ScopedSetting computerVolume{g_bikeCompVolume, "0.75"};
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	ScopedSetting voiceLanguage{snd_voicelanguage};
	ScopedFakeNetwork network;
	MemoryPakFile pak;
	RecordingAudioDevice device;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxMorvaneBikeCompLocal& comp = zoxMorvaneBikeCompLocal::Instance();
	zoxRefCountPtr<zoxPuppet> bike;
};

TEST_F(BikeCompTest, EachAnnouncerSoundIdSpeaksItsLine) {
	const struct {
		int soundId;
		// Ids 97 and 149 lie just outside the announcer's range of 98 to 148 and must give null,
		// as must -1. SO and ST have codes although no recording of them exists here.
		const char* code;  // null: no announcer line
	} cases[] = {{97, nullptr}, {98, "AM"}, {139, "SH"}, {144, "SO"}, {145, "ST"}, {148, "TX"}, {149, nullptr}, {-1, nullptr}};
	for (const auto& c : cases) {
		const char* code = comp.PrefixForSfxID(c.soundId);
		if (c.code == nullptr) {
			EXPECT_EQ(code, nullptr) << c.soundId;
			continue;
		}
		ASSERT_NE(code, nullptr) << c.soundId;
		EXPECT_STREQ(code, c.code) << c.soundId;
	}
	EXPECT_EQ(zoxMorvaneGame::BikeComp().PrefixForSfxID(98), comp.PrefixForSfxID(98));

	// Id 148 gives the code TX, which with the voice setting BRE becomes BRE_TX.wav. The volume of
	// 0.75 comes from the fixture's setting.
	ASSERT_TRUE(comp.PlayVoice(2, comp.PrefixForSfxID(148)));
	ASSERT_EQ(device.plays.size(), 1u);
	const RecordingAudioDevice::play_s& play = device.plays[0];
	EXPECT_EQ(play.path, "sounds/bikecomp/BRE_TX.wav");
	EXPECT_FLOAT_EQ(play.volume, 0.75f);
	EXPECT_EQ(play.rollOff, 0.0f);
	EXPECT_EQ(play.maxDistance, 100.0f);
	EXPECT_EQ(play.flags, zoxAudio::SND_FLAG_VOICE);
	EXPECT_EQ(comp.GetChannel(2).handle, play.handle);
}

TEST_F(BikeCompTest, TheLineBeingSpokenIsNotRepeatedOnAnyChannel) {
	ASSERT_TRUE(comp.PlayVoice(1, "AM"));
	EXPECT_FALSE(comp.PlayVoice(1, "AM")) << "the same line again on its channel";
	EXPECT_FALSE(comp.PlayVoice(0, "AM")) << "one last line for all channels";
	EXPECT_EQ(device.plays.size(), 1u);
	// SH has a recording and is not the last line, so only the channel number can be the reason
	// for these two refusals.
	EXPECT_FALSE(comp.PlayVoice(8, "SH"));
	EXPECT_FALSE(comp.PlayVoice(-1, "SH"));
	EXPECT_FALSE(comp.PlayVoice(0, "NL")) << "a line without a recording";
	{
		// A null code is refused and also raises an assert. The recorder catches it, so its
		// condition can be compared.
		AssertRecorder asserts;
		EXPECT_FALSE(comp.PlayVoice(0, nullptr));
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"szPrefix != nullptr"});
	}

	// This ends the sound in the device only. The computer still holds the handle and the last
	// line until OnSoundUpdate finds the sound finished, and so the repeat is refused once more
	// before the tick.
	device.EndVoice(comp.GetChannel(1).handle);
	EXPECT_FALSE(comp.PlayVoice(0, "AM")) << "the end is noticed on a tick";
	Tick();
	EXPECT_EQ(comp.GetChannel(1).handle, -1);
	EXPECT_TRUE(comp.PlayVoice(0, "AM"));
}

TEST_F(BikeCompTest, ANewLineCutsOffItsChannelsLine) {
	ASSERT_TRUE(comp.PlayVoice(0, "AM"));
	// Taken before the next line replaces it, to prove later that this very sound was stopped.
	const int first = comp.GetChannel(0).handle;
	ASSERT_TRUE(comp.PlayVoice(3, "SH"));
	EXPECT_TRUE(device.stops.empty()) << "another channel's line plays on";
	ASSERT_TRUE(comp.PlayVoice(0, "HC"));
	ASSERT_EQ(device.stops.size(), 1u);
	EXPECT_EQ(device.stops[0], first);
	EXPECT_TRUE(device.Playing(comp.GetChannel(0).handle));
}

TEST_F(BikeCompTest, ARefusedLineStillBlocksItsRepeat) {
	// A full device starts no sound, yet the code is remembered as the last line before the
	// refusal is known. SH therefore stays blocked even when the device has room again.
	device.full = true;
	EXPECT_FALSE(comp.PlayVoice(0, "SH"));
	EXPECT_STREQ(comp.GetLastPrefix().c_str(), "SH");
	device.full = false;
	EXPECT_FALSE(comp.PlayVoice(1, "SH"));
	// A different code gets through and becomes the last line. When it ends, the tick clears the
	// last line altogether, and SH may play.
	ASSERT_TRUE(comp.PlayVoice(1, "AM"));
	device.EndVoice(comp.GetChannel(1).handle);
	Tick();
	EXPECT_TRUE(comp.PlayVoice(1, "SH")) << "a line's end clears the last line";
}

TEST_F(BikeCompTest, WithoutTheLineOneOfItsTakesUpToTheFirstGapIsChosen) {
	// The search counts up from 01 and stops at the first missing number. With 03 absent, 04 must
	// never be chosen.
	for (const char* take : {"01", "02", "04"}) {
		Add(std::string("sounds/bikecomp/BRE_GK") + take + ".wav");
	}
	std::set<std::string> chosen;
	// With two equally likely takes, 64 draws would miss one of them about once in 2 to the 63rd
	// runs, so both can be expected in the set.
	for (int i = 0; i < 64; ++i) {
		comp.OnStopSounds();
		chosen.insert(comp.GetBikeCompSfxPath("GK").c_str());
	}
	EXPECT_EQ(chosen, (std::set<std::string>{"sounds/bikecomp/BRE_GK01.wav", "sounds/bikecomp/BRE_GK02.wav"}));
	// With neither a plain file nor a take 01 the path comes back empty.
	EXPECT_STREQ(comp.GetBikeCompSfxPath("GM").c_str(), "");
}

TEST_F(BikeCompTest, LocalisedLinesOnlyForVoicesRecordedInTheLanguage) {
	Add("localized/fr/sounds/bikecomp/BRE_AM.wav");
	Add("sounds/bikecomp/ENO_AM.wav");
	Add("localized/fr/sounds/bikecomp/ENO_AM.wav");
	// XYZ has a file but no entry in bikeComputerVoices.txt, which makes it the case of a voice
	// without a definition.
	Add("sounds/bikecomp/XYZ_AM.wav");
	// The definition decides first, then the file. ENO has a French file but no bFrench flag, so
	// the plain path is used. BRE claims German, so its missing German file gives an empty path
	// and not the English line.
	const struct {
		const char* voice;
		const char* language;
		const char* expected;
	} cases[] = {
		{"BRE", "0", "sounds/bikecomp/BRE_AM.wav"},
		{"BRE", "1", "localized/fr/sounds/bikecomp/BRE_AM.wav"},
		{"BRE", "2", ""},  // recorded in German, but this line is missing there
		{"BRE", "3", "sounds/bikecomp/BRE_AM.wav"},
		{"ENO", "1", "sounds/bikecomp/ENO_AM.wav"},  // no French recordings
		{"XYZ", "1", "sounds/bikecomp/XYZ_AM.wav"},  // no definition at all
	};
	for (const auto& c : cases) {
		computerVoice.Store(c.voice);
		voiceLanguage.Store(c.language);
		EXPECT_STREQ(comp.GetBikeCompSfxPath("AM").c_str(), c.expected) << c.voice << " in language " << c.language;
	}
}

TEST_F(BikeCompTest, TheRiderAnswersTwentyTicksAfterTheLineEnds) {
	Ride();
	pak.files["sounds/biker/kestrel_TN.wav"] = "RIFF";
	// Rider ids count from 149, with nine speech effects. 160 would be effect 11, and 148 lies
	// below the first, so both are refused. The refusal comes before AM is remembered, or the
	// valid call below would be blocked as a repeat.
	EXPECT_FALSE(comp.PlayVoiceWithTrigger(0, "AM", 160));
	EXPECT_FALSE(comp.PlayVoiceWithTrigger(0, "AM", 148));
	EXPECT_TRUE(device.plays.empty()) << "a bad rider id plays nothing";

	// The taunt is effect 5, so 154 is passed and the channel stores 5 as its trigger. Other tests
	// pass the plain effect number, which is accepted too.
	ASSERT_TRUE(comp.PlayVoiceWithTrigger(0, "AM", 149 + zoxMorvaneGame::BIKER_SPEECH_TAUNT));
	EXPECT_EQ(comp.GetChannel(0).trigger, zoxMorvaneGame::BIKER_SPEECH_TAUNT);
	// Thirty ticks are more than the delay, which shows that the wait does not begin while the
	// line is still playing.
	Tick(30);
	EXPECT_EQ(device.plays.size(), 1u) << "no answer while the line plays";
	device.EndVoice(comp.GetChannel(0).handle);
	// The tick that notices the end only sets the delay. The next 19 ticks stay silent and the
	// twentieth plays the answer.
	Tick();
	EXPECT_EQ(comp.GetChannel(0).delay, zoxMorvaneBikeCompLocal::TRIGGER_DELAY);
	Tick(19);
	EXPECT_EQ(device.plays.size(), 1u);
	Tick();
	ASSERT_EQ(device.plays.size(), 2u);
	EXPECT_EQ(device.plays[1].path, "sounds/biker/kestrel_TN.wav");
	EXPECT_EQ(device.plays[1].flags, zoxAudio::SND_FLAG_VOICE) << "the local rider speaks at the listener";
	EXPECT_EQ(comp.GetChannel(0).trigger, -1);
	// The answer goes through the player's own voice, so it is tracked there and not on the
	// computer's channel.
	EXPECT_EQ(game.GetClientPlayer(0)->m_voice.GetHandle(), device.plays[1].handle);
}

TEST_F(BikeCompTest, NoAnswerWhenStoppedOrWithoutABikeInPlay) {
	Ride();
	pak.files["sounds/biker/kestrel_GP.wav"] = "RIFF";
	ASSERT_TRUE(comp.PlayVoiceWithTrigger(0, "AM", zoxMorvaneGame::BIKER_SPEECH_GP));
	device.EndVoice(comp.GetChannel(0).handle);
	Tick();
	// The tick before has already started the delay, so this stop falls in the middle of the wait.
	comp.OnStopSounds();
	Tick(30);
	EXPECT_EQ(device.plays.size(), 1u) << "stopping all sounds cancels the waiting answer";

	bike->m_bInPlay = false;
	// SH is the second sound after AM. An answer would make a third, so a count of two proves the
	// silence, and the trigger is dropped instead of being kept for later.
	ASSERT_TRUE(comp.PlayVoiceWithTrigger(0, "SH", zoxMorvaneGame::BIKER_SPEECH_GP));
	device.EndVoice(comp.GetChannel(0).handle);
	Tick(30);
	EXPECT_EQ(device.plays.size(), 2u) << "a bike out of play says nothing";
	EXPECT_EQ(comp.GetChannel(0).trigger, -1);
}

TEST_F(BikeCompTest, VolumeSettingsDecideWhetherItSpeaks) {
	comp.SetVolume(0.0f);
	EXPECT_FALSE(comp.IsEnabled());
	EXPECT_EQ(comp.GetVolume(), 0.0f);
	comp.SetVolume(0.5f);
	EXPECT_TRUE(comp.IsEnabled());
	g_bikeCompWeaponSelect.Force("1");
	EXPECT_TRUE(comp.AnnouncesSelectedWeapon());
	g_bikeCompWeaponSelect.Force("0");
	EXPECT_FALSE(comp.AnnouncesSelectedWeapon());
}

TEST_F(BikeCompTest, ASplashDemoRidesInSilenceWhileOtherPlaybacksSpeak) {
	// A one-tick recording of a level that exists, and a splash demo showing it.
	std::string demo("ZDMO\x02\0\0\0alpha\0", 14);
	// The explicit length of 14 above covers the four letters, four more bytes and the level name
	// with its closing zero. Without it the string would end at the first zero byte.
	demo.append(8, '\0');
	pak.files["demos/attract.demo"] = demo;
	pak.files["levels/alpha/alpha.mxv"] = "geometry";
	pak.files["defs/splashInfo.txt"] = "attract { demoFile \"demos/attract.demo\" }\n";
	g_cSplashDefs.Clear();
	g_cSplashDefs.OnGameStart();
	const struct {
		const char* name;
		// The lambdas capture nothing, so they convert to plain function pointers.
		void (*start)(zoxMorvaneDemo& demo);
		bool speaks;
	} cases[] = {
		{"no demo", [](zoxMorvaneDemo&) {}, true},
		{"splash demo", [](zoxMorvaneDemo& demo) { demo.StartSplashDemo("attract"); }, false},
		{"recorded run", [](zoxMorvaneDemo& demo) { demo.StartPlayback("demos/attract.demo"); }, true},
	};
	zoxMorvaneDemo& demos = *zoxMorvaneGame::Demo();
	for (const auto& c : cases) {
		// Each row speaks AM again, and without this reset the last line of the row before could
		// refuse it for the wrong reason.
		comp.OnStopSounds();
		device.plays.clear();
		c.start(demos);
		EXPECT_EQ(demos.SplashDemoActive(), !c.speaks) << c.name;
		EXPECT_EQ(comp.PlayVoice(0, "AM"), c.speaks) << c.name;
		// Another code on another channel keeps the shared last line from blocking this call, so a
		// refusal can come only from the splash demo. It must also leave no trigger behind.
		EXPECT_EQ(comp.PlayVoiceWithTrigger(1, "SH", zoxMorvaneGame::BIKER_SPEECH_GP), c.speaks) << c.name;
		EXPECT_EQ(device.plays.size(), c.speaks ? 2u : 0u) << c.name;
		EXPECT_EQ(comp.GetChannel(1).trigger, c.speaks ? zoxMorvaneGame::BIKER_SPEECH_GP : -1) << c.name;
		demos.StopDemo();
	}
	EXPECT_TRUE(comp.PlayVoice(2, "TX")) << "the announcer speaks again once the splash demo ends";
}

}
