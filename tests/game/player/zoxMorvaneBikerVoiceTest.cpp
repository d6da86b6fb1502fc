// Riders' voices against a recording sound device: the line of each speech
// effect, the death line cutting in, the hearing distance of a placed line,
// following and losing the speaker, the localised fly voice, the saved state,
// enemies' taunts and the voices bikes and enemies carry.
#include "core/zoxArchive.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "renderer/zoxRenderView.h"
#include "support/FakeNetwork.h"
#include "support/MemoryPakFile.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using fx_e = zoxMorvaneGame::bikerSpeechFX_e;

// Sets up one voice under test, a listener bike at the origin and, on request, a speaking object.
// With the listener at the origin, the length of a sound's position is its distance from the
// listener.
class BikerVoiceTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The files follow the class's own code table, so every speech effect has a kestrel line.
		// The first test spells the codes out separately, to notice a change in that table.
		for (const char* code : zoxMorvaneBikerVoice::speechCodes) {
			pak.files[std::string("sounds/biker/kestrel_") + code + ".wav"] = "RIFF";
		}
		pak.files["defs/playerSkins.txt"] = "kestrel { voicePrefix kestrel }\n";
		g_cSkins.Clear();
		g_cSkins.OnGameStart();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		// The listener: local player 0's bike at the origin.
		zoxPuppet* puppet = new zoxPuppet();
		listener = puppet;
		puppet->m_fAutoLevelRate = 0.0f;
		game.GetPlayer(0)->m_pActor = puppet;
		// The view is a member of the fixture while the player belongs to the global game, so
		// TearDown must clear this pointer before the view is destroyed.
		game.GetPlayer(0)->m_pRenderView = &view;
	}

	void TearDown() override {
		// A voice that follows an object holds a reference to it, so it is stopped before the
		// objects are removed.
		voice.Stop();
		game.GetPlayer(0)->m_pActor = nullptr;
		game.GetPlayer(0)->m_pRenderView = nullptr;
		for (zoxRefCountPtr<zoxMorvaneObject>* object : {&listener, &speaker}) {
			if (object->IsValid()) {
				(*object)->Remove();
				*object = nullptr;
			}
		}
		game.UpdateGameObjects();
	}

	zoxMorvaneObject* Speaker(const zoxVec3& at) {
		// This overwrites the reference to an earlier speaker without removing it. A test that
		// needs several must call Remove on each before asking for the next.
		speaker = new zoxMorvaneObject();
		speaker->m_vOrigin = at;
		return speaker.Get();
	}

	ScopedSetting voiceVolume{"g_voicevolume", "0.5"};
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	ScopedSetting voiceLanguage{"snd_voicelanguage"};
	ScopedFakeNetwork network;
	MemoryPakFile pak;
	RecordingAudioDevice device;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxRenderView view;
	zoxRefCountPtr<zoxMorvaneObject> listener;
	zoxRefCountPtr<zoxMorvaneObject> speaker;
	// Declared last and so destroyed first, while the device and the objects it may refer to still
	// exist.
	zoxMorvaneBikerVoice voice;
};

TEST_F(BikerVoiceTest, EachSpeechEffectPlaysItsLineAtTheListener) {
	// The codes stand in the order of the speech effects: effect 5, the taunt, must play
	// kestrel_TN.wav.
	const char* const expected[] = {"GP", "VP", "LP", "BW", "LE", "TN", "PN", "DT", "EX"};
	for (int fx = 0; fx < zoxMorvaneGame::BIKER_SPEECH_COUNT; ++fx) {
		// A tracked line refuses nearly all others, so without the stop the second effect would
		// play nothing.
		voice.Stop();
		device.plays.clear();
		voice.PlayVoice("kestrel", static_cast<fx_e>(fx));
		ASSERT_EQ(device.plays.size(), 1u) << fx;
		const RecordingAudioDevice::play_s& play = device.plays[0];
		EXPECT_EQ(play.path, std::string("sounds/biker/kestrel_") + expected[fx] + ".wav");
		EXPECT_FLOAT_EQ(play.volume, 0.5f);
		EXPECT_EQ(play.flags, zoxAudio::SND_FLAG_VOICE);
		EXPECT_EQ(play.maxDistance, 100.0f);
		EXPECT_EQ(voice.GetHandle(), play.handle);
	}
	device.plays.clear();
	voice.Stop();
	// No file exists for this prefix, so nothing reaches the device and the handle stays -1.
	voice.PlayVoice("nobody", zoxMorvaneGame::BIKER_SPEECH_GP);
	EXPECT_TRUE(device.plays.empty()) << "a voice without recordings";
	EXPECT_EQ(voice.GetHandle(), -1);
}

TEST_F(BikerVoiceTest, OnlyTheDeathLineInterruptsATrackedLine) {
	voice.PlayVoice("kestrel", zoxMorvaneGame::BIKER_SPEECH_GP);
	const int first = voice.GetHandle();
	// Both the taunt and the EX line have recordings, and the speaker is within hearing. The
	// tracked GP line alone keeps them from starting.
	voice.PlayTaunt(Speaker(zoxVec3(0.0f, 100.0f, 0.0f)), "kestrel");
	voice.PlayVoice("kestrel", zoxMorvaneGame::BIKER_SPEECH_EX);
	EXPECT_EQ(device.plays.size(), 1u);
	EXPECT_EQ(voice.GetHandle(), first);
	// The old sound is stopped and the handle moves to the new one, so the two lines do not
	// overlap.
	voice.PlayVoice("kestrel", zoxMorvaneGame::BIKER_SPEECH_DEATH);
	ASSERT_EQ(device.plays.size(), 2u);
	ASSERT_EQ(device.stops.size(), 1u);
	EXPECT_EQ(device.stops[0], first);
	EXPECT_EQ(voice.GetHandle(), device.plays[1].handle);

	device.EndVoice(voice.GetHandle());
	// The voice learns of the end only here. Until this call it keeps the old handle and would
	// refuse the next line.
	voice.OnSoundUpdate();
	EXPECT_EQ(voice.GetHandle(), -1);
	voice.PlayVoice("kestrel", zoxMorvaneGame::BIKER_SPEECH_GP);
	EXPECT_EQ(device.plays.size(), 3u) << "free again once the line ended";
}

TEST_F(BikerVoiceTest, APlacedLineIsHeardWithinItsCutOff) {
	const struct {
		float distance;
		// The cut-off itself is out of hearing: at 2240 nothing is started, at 2000 the line
		// plays. A line beyond it is not started at all, rather than played silently.
		bool heard;
	} cases[] = {{3000.0f, false}, {2240.0f, false}, {2000.0f, true}, {200.0f, true}};
	for (const auto& c : cases) {
		voice.Stop();
		device.plays.clear();
		voice.PlayTaunt(Speaker(zoxVec3(0.0f, c.distance, 0.0f)), "kestrel");
		EXPECT_EQ(device.plays.size(), c.heard ? 1u : 0u) << c.distance;
		if (c.heard && !device.plays.empty()) {
			const RecordingAudioDevice::play_s& play = device.plays[0];
			EXPECT_EQ(play.path, "sounds/biker/kestrel_TN.wav");
			// The position may differ from the true distance by 0.2 percent, which is 4 units at
			// 2000 and 0.4 at 200.
			EXPECT_NEAR(std::sqrt(play.origin.UnitSq()), c.distance, c.distance * 0.002f);
			EXPECT_FLOAT_EQ(play.rollOff, 0.4f);
			EXPECT_EQ(play.maxDistance, 2240.0f);
			EXPECT_EQ(play.refDistance, 280.0f);
			// Without the voice flag the device treats the line as placed in the world; lines at
			// the listener carry SND_FLAG_VOICE.
			EXPECT_EQ(play.flags, 0u);
			EXPECT_EQ(voice.GetFollowedObject(), speaker.Get());
		}
		speaker->Remove();
		speaker = nullptr;
	}
}

TEST_F(BikerVoiceTest, ThePlacedLineFollowsItsSpeakerUntilItIsRemoved) {
	zoxMorvaneObject* talker = Speaker(zoxVec3(0.0f, 500.0f, 0.0f));
	voice.PlayTaunt(talker, "kestrel");
	const int handle = voice.GetHandle();
	ASSERT_GE(handle, 0);
	// Moving the object changes nothing in the device by itself; the next update hands the new
	// position on.
	talker->m_vOrigin = zoxVec3(0.0f, 900.0f, 0.0f);
	voice.OnSoundUpdate();
	EXPECT_NEAR(std::sqrt(device.voices[handle].position.UnitSq()), 900.0f, 2.0f);
	// The fixture and the voice still hold the object, so it stays in memory. The update has to
	// see that it was removed, stop the line and let go of it.
	talker->Remove();
	voice.OnSoundUpdate();
	EXPECT_EQ(voice.GetHandle(), -1);
	EXPECT_FALSE(device.Playing(handle)) << "a removed speaker's line stops on the next tick";
	EXPECT_EQ(voice.GetFollowedObject(), nullptr);
}

// A level torn down takes its objects with it: a rider's line placed at one
// stops and nothing keeps pointing at them (a later tick or save load would
// touch freed memory).
TEST_F(BikerVoiceTest, ALevelTornDownTakesTheRidersSpeakerWithIt) {
	// A player's own voice is used because the game can reach it while tearing the level down,
	// without any call from the test.
	zoxMorvaneBikerVoice& riders = game.GetPlayer(1)->m_voice;
	riders.PlayTaunt(Speaker(zoxVec3(0.0f, 500.0f, 0.0f)), "kestrel");
	const int handle = riders.GetHandle();
	ASSERT_GE(handle, 0);
	ASSERT_NE(riders.GetFollowedObject(), nullptr);
	// The test gives up its own references first, so they cannot keep the objects alive past the
	// teardown. TearDown skips empty ones.
	listener = nullptr;
	speaker = nullptr;
	game.RemoveAllGameObjects();
	EXPECT_EQ(riders.GetFollowedObject(), nullptr);
	EXPECT_EQ(riders.GetHandle(), -1);
	EXPECT_FALSE(device.Playing(handle));
	// A tick after the teardown must find nothing left to follow and leave the handle at -1.
	riders.OnSoundUpdate();
	EXPECT_EQ(riders.GetHandle(), -1);
}

TEST_F(BikerVoiceTest, TheBelVoiceSpeaksTheFlyLinesInOtherLanguages) {
	// For this voice the plain recording is named bel, the French one fly, and there is no German
	// one under either name.
	pak.files["sounds/biker/bel_GP.wav"] = "RIFF";
	pak.files["localized/fr/sounds/biker/fly_GP.wav"] = "RIFF";
	pak.files["localized/de/sounds/biker/kestrel_GP02.wav"] = "RIFF";
	// In another language there is no way back to the plain line: kestrel_GP.wav exists from
	// SetUp, yet French gives an empty path. The second row also shows that the voice name is
	// matched without regard to case.
	const struct {
		const char* voice;
		const char* language;
		const char* expected;
	} cases[] = {
		{"bel", "0", "sounds/biker/bel_GP.wav"},
		{"BEL", "1", "localized/fr/sounds/biker/fly_GP.wav"},
		{"bel", "2", ""},
		{"kestrel", "1", ""},  // no French line and no take
		{"kestrel", "2", ""},  // a take 02 without a 01 is not a take
	};
	for (const auto& c : cases) {
		voiceLanguage.Store(c.language);
		EXPECT_STREQ(zoxMorvaneBikerVoice::GetBikerVoiceSfxPath(c.voice, zoxMorvaneGame::BIKER_SPEECH_GP).c_str(),
			c.expected) << c.voice << " in language " << c.language;
	}
}

TEST_F(BikerVoiceTest, ABikeSpeaksAtTheListenerOnlyForItsLocalRider) {
	// With one local player set, player 5 is not local, so its bike has to be heard from where it
	// stands.
	zoxPlayer* remote = game.GetPlayer(5);
	remote->m_skin = "kestrel";
	zoxPuppet* remoteBike = new zoxPuppet();
	zoxRefCountPtr<zoxPuppet> hold(remoteBike);
	remoteBike->m_pOwner = remote;
	remoteBike->m_vOrigin = zoxVec3(0.0f, 300.0f, 0.0f);
	// The bike overload finds the voice through the owner's skin. At 300 units the line is well
	// within the cut-off.
	voice.PlayVoice(remoteBike, zoxMorvaneGame::BIKER_SPEECH_LP);
	ASSERT_EQ(device.plays.size(), 1u);
	EXPECT_EQ(device.plays[0].flags, 0u) << "a remote rider is placed at its bike";
	EXPECT_EQ(voice.GetFollowedObject(), remoteBike);
	// Frees the voice. Otherwise the remote rider's line would refuse the local one below.
	voice.Stop();

	zoxPlayer* local = game.GetClientPlayer(0);
	local->m_skin = "kestrel";
	zoxPuppet* localBike = static_cast<zoxPuppet*>(listener.Get());
	localBike->m_pOwner = local;
	voice.PlayVoice(localBike, zoxMorvaneGame::BIKER_SPEECH_LP);
	ASSERT_EQ(device.plays.size(), 2u);
	EXPECT_EQ(device.plays[1].flags, zoxAudio::SND_FLAG_VOICE);
	EXPECT_EQ(voice.GetFollowedObject(), nullptr);

	// The voice still tracks the local rider's line, which would refuse an EX line of its own. The
	// static call plays regardless and leaves that handle untouched.
	zoxMorvaneBikerVoice::PlayStaticVoice("kestrel", zoxMorvaneGame::BIKER_SPEECH_EX);
	ASSERT_EQ(device.plays.size(), 3u);
	EXPECT_EQ(device.plays[2].path, "sounds/biker/kestrel_EX.wav");
	EXPECT_EQ(voice.GetHandle(), device.plays[1].handle) << "a static line is not tracked";
	hold->Remove();
	hold = nullptr;
}

TEST_F(BikerVoiceTest, ASaveKeepsTheHandleAndTheSpeakerNotTheSound) {
	zoxMorvaneObject* talker = Speaker(zoxVec3(0.0f, 500.0f, 0.0f));
	voice.PlayTaunt(talker, "kestrel");
	zoxArchive archive;
	archive.Init();
	archive <<= voice;
	ASSERT_EQ(archive.GetBlockCount(), 1);

	zoxArchive nested;
	// Reading starts after the current block, so -1 makes the first block the next one. It is set
	// again before the load below, because this read has moved it on.
	archive.m_nCurrentBlock = -1;
	ASSERT_EQ(archive.OpenNextChunk(nested), ARCHIVE_OK);
	// No voice has the handle -7, so a value that was never read cannot pass for a saved one, as
	// -1 might.
	int32_t handle = -7;
	ASSERT_TRUE(nested.NextValue(handle));
	EXPECT_EQ(handle, voice.GetHandle());
	int32_t id = -1;
	ASSERT_TRUE(nested.NextValue(id));
	EXPECT_EQ(id, zoxSavedObjectId(talker));

	zoxMorvaneBikerVoice loaded;
	archive.m_nCurrentBlock = -1;
	loaded >>= archive;
	// The loaded voice takes over the stored handle, and the play count of one shows that no
	// second sound was started for it.
	EXPECT_EQ(loaded.GetHandle(), voice.GetHandle());
	EXPECT_EQ(device.plays.size(), 1u) << "loading starts no sound";
}

TEST_F(BikerVoiceTest, ASpeakingEnemyTauntsAfterThreeHundredTicksThenEverySixHundred) {
	enemyInfo_s speaking;
	speaking.voicePrefix = "kestrel";
	enemyInfo_s mute;
	const struct {
		const char* name;
		const enemyInfo_s* info;
		int32_t state;
		// The countdown runs for 300 ticks and the taunt starts on the one after, 301. It is then
		// set to 600, which gives 301 + 601 = 902. The next would be 1503, beyond the loop.
		std::vector<int> taunts;  // the ticks, counted from 1, that start a taunt
	} cases[] = {
		{"active", &speaking, 1, {301, 902}},
		{"dying", &speaking, 3, {301, 902}},
		{"waiting", &speaking, 0, {}},
		{"no voice", &mute, 1, {}},
		{"no definition", nullptr, 1, {}},
	};
	for (const auto& c : cases) {
		device.plays.clear();
		zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
		enemy->m_vOrigin = zoxVec3(0.0f, 400.0f, 0.0f);
		enemy->m_state = c.state;
		enemy->m_pEnemyInfo = c.info;
		enemy->m_fTauntTime = zoxMorvaneEnemy::FIRST_TAUNT_TIME;
		enemy->m_pBrain.Reset(new zoxMorvaneAIBrain());
		std::vector<int> taunts;
		for (int tick = 1; tick <= 1000; ++tick) {
			// A taunt is recognised by the device's count growing during this one tick, which
			// dates it exactly.
			const size_t before = device.plays.size();
			enemy->Tick();
			if (device.plays.size() != before) {
				taunts.push_back(tick);
				const RecordingAudioDevice::play_s& play = device.plays.back();
				EXPECT_EQ(play.path, "sounds/biker/kestrel_TN.wav") << c.name;
				EXPECT_EQ(play.flags, 0u) << c.name << ": placed at the enemy";
				EXPECT_EQ(enemy->m_voice.GetFollowedObject(), enemy.Get()) << c.name;
				// The taunt ends at once, so the next one is not refused.
				device.EndVoice(play.handle);
			}
			// Lets the enemy's voice notice that its taunt has ended. Without it the old handle
			// would stay tracked and the taunt at tick 902 would be refused.
			game.UpdateSounds();
		}
		EXPECT_EQ(taunts, c.taunts) << c.name;
		enemy->Remove();
		enemy = nullptr;
	}
}

TEST_F(BikerVoiceTest, TheVoicesBikesAndEnemiesCarryAnswerTheGamesSoundEvents) {
	zoxPlayer* remote = game.GetPlayer(5);
	remote->m_skin = "kestrel";
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_pOwner = remote;
	bike->m_vOrigin = zoxVec3(0.0f, 300.0f, 0.0f);
	enemyInfo_s info;
	info.voicePrefix = "kestrel";
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
	enemy->m_vOrigin = zoxVec3(0.0f, 600.0f, 0.0f);
	enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
	enemy->m_pEnemyInfo = &info;
	enemy->m_pBrain.Reset(new zoxMorvaneAIBrain());

	zoxMorvaneBikerVoice& rider = game.GetPlayer(0)->m_voice;
	rider.PlayVoice("kestrel", zoxMorvaneGame::BIKER_SPEECH_GP);
	bike->m_voice.PlayVoice(bike.Get(), zoxMorvaneGame::BIKER_SPEECH_LP);
	// A countdown at zero makes the very next Tick taunt, without the wait of 300 ticks.
	enemy->m_fTauntTime = 0.0f;
	enemy->Tick();
	// Copied now, because stopping the sounds resets the handles in the voices and the device must
	// still be asked about them.
	const int handles[] = {rider.GetHandle(), bike->m_voice.GetHandle(), enemy->m_voice.GetHandle()};
	for (int handle : handles) {
		ASSERT_GE(handle, 0) << "every voice speaks";
	}

	// Each tick moves the placed lines after their speakers.
	bike->m_vOrigin = zoxVec3(0.0f, 700.0f, 0.0f);
	enemy->m_vOrigin = zoxVec3(0.0f, 900.0f, 0.0f);
	game.UpdateSounds();
	// The rider's line at index 0 is played at the listener and has no speaker to follow, so only
	// the other two are measured.
	EXPECT_NEAR(std::sqrt(device.voices[handles[1]].position.UnitSq()), 700.0f, 2.0f);
	EXPECT_NEAR(std::sqrt(device.voices[handles[2]].position.UnitSq()), 900.0f, 2.0f);

	game.StopSounds();
	for (int handle : handles) {
		EXPECT_FALSE(device.Playing(handle)) << "voice " << handle << " stops with the game's sounds";
	}
	EXPECT_EQ(rider.GetHandle(), -1);
	// A bike or enemy owns the voice that follows it, so the voice's reference points back at its
	// owner. Unless stopping drops it, the object would keep itself alive.
	EXPECT_EQ(bike->m_voice.GetFollowedObject(), nullptr) << "the bike no longer holds itself";
	EXPECT_EQ(enemy->m_voice.GetFollowedObject(), nullptr);

	// A removed enemy's taunt stops on the next tick and lets the enemy go.
	enemy->m_fTauntTime = 0.0f;
	enemy->Tick();
	ASSERT_GE(enemy->m_voice.GetHandle(), 0);
	const int taunt = enemy->m_voice.GetHandle();
	enemy->Remove();
	game.UpdateSounds();
	EXPECT_FALSE(device.Playing(taunt));
	// The update must have dropped the voice's reference as well as the sound; a count of two
	// would mean the enemy is still followed.
	EXPECT_EQ(enemy->GetRefCount(), 1) << "only the test still holds the enemy";
	enemy = nullptr;
	bike->Remove();
	bike = nullptr;
}

}
