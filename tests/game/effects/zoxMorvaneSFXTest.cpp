// The sound shader player against a recording sound device: files loaded and
// grouped, positions relative to the nearest local view, the distance and
// chance gates, delays, repeat limits, voice stealing, envelopes, following
// objects and the pool's upkeep.
#include "audio/zoxSoundShaderFile.h"
#include "core/zoxEngine.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "renderer/zoxRenderView.h"
#include "support/AssertRecorder.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/FakeNetwork.h"
#include "support/MemoryPakFile.h"
#include "support/NullEngine.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float QUARTER_TURN = 1.5707964f;

// An engine whose clock the test moves.
class SFXClockEngine : public NullEngine {
public:
	// Replaces the global engine for as long as the fixture lives and restores the previous one
	// afterwards, so the sound player reads the time the test sets.
	SFXClockEngine() : m_pPrevious(zox::cEngine) { zox::cEngine = this; }
	~SFXClockEngine() { zox::cEngine = m_pPrevious; }

private:
	zoxEngine* m_pPrevious;
};

// Builds one shader file. Equal minimum and maximum volumes leave no random spread, so tests can
// expect exact volumes. The count must match the number of entry blocks passed in: two blocks need
// a count of 2.
std::string Shader(int type, int weight, const std::string& entries, int count = 1) {
	return "sounds [" + std::to_string(count) + "] = { volume_min = 100 volume_max = 100 type = " +
		std::to_string(type) + " weight = " + std::to_string(weight) + " " + entries + " }\n";
}

const char* const FOLDER = "sounds/shaders/";

// Most tests use a player of their own, so its pool and tables start empty each time. The shared
// instance appears only in the test about a level's end.
class SoundShaderPlayerTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The files have to be in place before OnGameStart below, which reads the folder. The
		// types run from 1 to 18 without a gap, and w1 and w3 share type 3; several tests count on
		// both facts.
		auto& files = pak.files;
		files["sounds/shaders/blip.zsnd"] = Shader(1, 1, "{ wavefile = \"blip.wav\" latentVolume = 1 }");
		files["sounds/shaders/quiet.zsnd"] = Shader(2, 1, "{ wavefile = \"quiet.wav\" latentVolume = 0.01 }");
		files["sounds/shaders/w1.zsnd"] = Shader(3, 1, "{ wavefile = \"low.wav\" latentVolume = 1 }");
		files["sounds/shaders/w3.zsnd"] = Shader(3, 3, "{ wavefile = \"high.wav\" latentVolume = 1 }");
		files["sounds/shaders/delayed.zsnd"] = Shader(4, 1, "{ wavefile = \"delayed.wav\" delay = 30 latentVolume = 1 }");
		files["sounds/shaders/loop.zsnd"] = Shader(5, 1, "{ wavefile = \"loop.wav\" bLooping = 1 latentVolume = 1 }");
		files["sounds/shaders/overlap.zsnd"] =
			Shader(6, 1, "{ wavefile = \"o.wav\" bLimitOverlapTime = 1 minimumOverlapTime = 0.5 latentVolume = 1 }");
		files["sounds/shaders/once.zsnd"] = Shader(7, 1, "{ wavefile = \"once.wav\" bOneInstancePerSource = 1 latentVolume = 1 }");
		files["sounds/shaders/fade.zsnd"] = Shader(8, 1,
			"{ wavefile = \"fade.wav\" latentVolume = 1 bEnableVolumeEnvelope = 1 "
			"volume_envelope = { max = 0.5 start = 1 end = 0 duration = 60 envStartTime = 3 } }");
		files["sounds/shaders/full.zsnd"] = Shader(9, 1, "{ wavefile = \"full.wav\" bFullVolume = 1 latentVolume = 1 }");
		files["sounds/shaders/voice.zsnd"] = Shader(10, 1, "{ wavefile = \"voice.wav\" bVoice = 1 latentVolume = 1 }");
		files["sounds/shaders/never.zsnd"] = Shader(11, 1, "{ wavefile = \"never.wav\" priority = 100 latentVolume = 1 }");
		files["sounds/shaders/p20.zsnd"] = Shader(12, 1, "{ wavefile = \"p20.wav\" priority = 20 latentVolume = 1 }");
		files["sounds/shaders/p30.zsnd"] = Shader(13, 1, "{ wavefile = \"p30.wav\" priority = 30 latentVolume = 1 }");
		files["sounds/shaders/p40.zsnd"] = Shader(14, 1, "{ wavefile = \"p40.wav\" priority = 40 latentVolume = 1 }");
		files["sounds/shaders/p50.zsnd"] = Shader(15, 1, "{ wavefile = \"p50.wav\" priority = 50 latentVolume = 1 }");
		files["sounds/shaders/rise.zsnd"] = Shader(16, 1,
			"{ wavefile = \"rise.wav\" latentVolume = 1 bEnablePitchEnvelope = 1 "
			"pitch_envelope = { start = 0.5 end = 1 duration = 5 envStartTime = 2 } }");
		files["sounds/shaders/pair.zsnd"] =
			Shader(17, 1, "{ wavefile = \"first.wav\" latentVolume = 1 } { wavefile = \"second.wav\" bLooping = 1 }", 2);
		files["sounds/shaders/empty.zsnd"] = "sounds [0] = { }\n";
		files["sounds/shaders/never_plays.zsnd"] = Shader(18, 1, "{ wavefile = \"chance.wav\" random = 0 latentVolume = 1 }");

		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		// The same base Tick() adds its milliseconds to, so the clock does not jump at the first
		// tick.
		engine.m_iTimeMs = 1000;
		sfx.OnGameStart();
	}

	// Sounds are stopped first because they hold the objects they follow. Player 0 is then cut
	// loose from the bike and from the view, which is a member of this fixture and would otherwise
	// be left dangling in the game.
	void TearDown() override {
		sfx.KillAllSounds();
		game.GetPlayer(0)->m_pActor = nullptr;
		game.GetPlayer(0)->m_pRenderView = nullptr;
		for (zoxRefCountPtr<zoxMorvaneObject>* object : {&bike, &emitter, &other}) {
			if (object->IsValid()) {
				(*object)->Remove();
				*object = nullptr;
			}
		}
		game.UpdateGameObjects();
	}

	// Player 0's bike with its view at viewOrigin, turned by the quaternion.
	void PlaceListener(const zoxVec3& viewOrigin, const zoxQuat& turn = zoxQuat()) {
		// The bike and the view get the same origin, so a test that moves one of them afterwards
		// creates the lag between the two on purpose.
		zoxPuppet* puppet = new zoxPuppet();
		bike = puppet;
		puppet->m_fAutoLevelRate = 0.0f;
		puppet->SetRotation(turn);
		puppet->m_vOrigin = viewOrigin;
		view.m_vOrigin = viewOrigin;
		game.GetPlayer(0)->m_pActor = puppet;
		game.GetPlayer(0)->m_pRenderView = &view;
	}

	// The member holds the latest object only: a further call drops the reference to the one
	// before.
	zoxMorvaneObject* Emitter(const zoxVec3& at) {
		emitter = new zoxMorvaneObject();
		emitter->m_vOrigin = at;
		return emitter.Get();
	}

	// Expands a bare name to its path, so "blip" becomes sounds/shaders/blip.zsnd. The result is
	// the id of the started sound, 0 when nothing started now, which includes a sound still
	// waiting for its delay, and -1 when the name or type leads to no shader.
	int Play(const char* name, zoxGameObject* object = nullptr, const zoxVec3& origin = zoxVec3(), unsigned flags = 0,
		float volume = 1.0f) {
		return sfx.PlaySound(zoxStr((std::string(FOLDER) + name + ".zsnd").c_str()), volume, object, origin, flags, 1.0f);
	}

	// One game tick of the sound player, with the engine clock at 60 Hz.
	void Tick(int count = 1) {
		for (int i = 0; i < count; ++i) {
			// The fraction is carried in a double and cut off only for the engine. Three ticks
			// read 1016, 1033 and 1050; adding a whole 16 each time would put 30 ticks at 480 ms
			// and upset the half-second limits tested below.
			m_fClock += 1000.0 / 60.0;
			engine.m_iTimeMs = 1000 + static_cast<int32_t>(m_fClock);
			sfx.OnSoundUpdate();
		}
	}

	// Declared first so the setting is in force before the other members are built and before
	// SetUp starts the local players.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	ScopedFakeNetwork network;
	MemoryPakFile pak;
	RecordingAudioDevice device;
	SFXClockEngine engine;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Declared after the files, the device and the engine, so it is destroyed before them.
	zoxMorvaneSFXLocal sfx;
	zoxRenderView view;
	zoxRefCountPtr<zoxMorvaneObject> bike;
	zoxRefCountPtr<zoxMorvaneObject> emitter;
	zoxRefCountPtr<zoxMorvaneObject> other;

private:
	double m_fClock = 0.0;
};

// Positions -------------------------------------------------------------------

struct relativeCase_s {
	const char* label;
	zoxQuat turn;
	zoxVec3 position;
	bool distanceOnly;
	// In the listener's frame: x to the right, y forward, z up.
	zoxVec3 expected;
};

// A quaternion holds the sine and cosine of half the angle, so a quarter turn about z needs both
// at 45 degrees.
const zoxQuat FACING_PLUS_X(0.0f, 0.0f, std::sin(QUARTER_TURN / 2.0f), std::cos(QUARTER_TURN / 2.0f));

// The listener stands at (100, 50, 0) in every case. For (300, 50, 0) the offset is 200 along x,
// which is straight ahead once the bike faces +x. The last case is 500 behind, and with distance
// only it keeps that length but moves to the front.
const relativeCase_s relativeCases[] = {
	{"AheadOfAnUnturnedBikeIsForward", zoxQuat(), {100.0f, 150.0f, 0.0f}, false, {0.0f, 100.0f, 0.0f}},
	{"RightOfAnUnturnedBikeIsRight", zoxQuat(), {130.0f, 50.0f, 0.0f}, false, {30.0f, 0.0f, 0.0f}},
	{"AboveIsUp", zoxQuat(), {100.0f, 50.0f, 40.0f}, false, {0.0f, 0.0f, 40.0f}},
	{"AheadOfABikeFacingPlusXIsForward", FACING_PLUS_X, {300.0f, 50.0f, 0.0f}, false, {0.0f, 200.0f, 0.0f}},
	{"BehindABikeFacingPlusXIsBackward", FACING_PLUS_X, {40.0f, 50.0f, 0.0f}, false, {0.0f, -60.0f, 0.0f}},
	{"DistanceOnlyPutsASoundBehindStraightAhead", zoxQuat(), {100.0f, -450.0f, 0.0f}, true, {0.0f, 500.0f, 0.0f}},
};

class SoundShaderPositions : public SoundShaderPlayerTest, public ::testing::WithParamInterface<relativeCase_s> {};

TEST_P(SoundShaderPositions, AreRelativeToTheNearestLocalView) {
	const relativeCase_s& c = GetParam();
	PlaceListener(zoxVec3(100.0f, 50.0f, 0.0f), c.turn);
	const zoxVec3 relative = sfx.GetRelativePosition(c.position, c.distanceOnly);
	// The distance goes through the fast square root: a few parts in ten thousand.
	const float tolerance = 0.002f * (1.0f + std::fabs(c.expected.y));
	// The allowance grows with the distance: about 1 unit for the expected 500, 0.002 where no
	// forward distance is expected.
	EXPECT_NEAR(relative.x, c.expected.x, tolerance);
	EXPECT_NEAR(relative.y, c.expected.y, tolerance);
	EXPECT_NEAR(relative.z, c.expected.z, tolerance);
}

// The labels become test names, which gtest allows to hold letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(Listener, SoundShaderPositions, ::testing::ValuesIn(relativeCases),
	[](const ::testing::TestParamInfo<relativeCase_s>& info) { return std::string(info.param.label); });

TEST_F(SoundShaderPlayerTest, TurningTheListenerTurnsTheNextPositionExactlyAsItsFrameWould) {
	PlaceListener(zoxVec3(100.0f, 50.0f, 0.0f));
	const zoxVec3 position(130.0f, 75.0f, 12.0f);
	// This first call matters for more than its result: it gives the player a chance to keep
	// something of the unturned frame, which the later comparison would reveal.
	ASSERT_EQ(sfx.GetRelativePosition(position, false), zoxVec3(30.0f, 25.0f, 12.0f));
	// A turn on every axis after a first position: nothing of the first turn may stay.
	bike->m_fYaw = 0.7f;
	bike->m_fPitch = -0.3f;
	bike->m_fRoll = 1.1f;
	zoxMatrix frame;
	frame.SetTranslation(position - zoxVec3(100.0f, 50.0f, 0.0f));
	// The yaw is undone with its sign reversed, while pitch and roll go in with the values set
	// above. The comparison is exact, so the order of these three turns counts as well.
	frame.RotateZ(-0.7f);
	frame.RotateX(-0.3f);
	frame.RotateY(1.1f);
	EXPECT_EQ(sfx.GetRelativePosition(position, false), frame.GetTranslation());
}

TEST_F(SoundShaderPlayerTest, WithoutALocalBikeEverySoundPlaysAtTheListener) {
	EXPECT_EQ(sfx.GetRelativePosition(zoxVec3(500.0f, 1.0f, 2.0f), false), zoxVec3());
	// With no view to measure from, the position collapses to zero. The distance gate then sees 0
	// as well, so a sound 5000 away still starts.
	ASSERT_GT(Play("blip", Emitter(zoxVec3(5000.0f, 0.0f, 0.0f)), zoxVec3(5000.0f, 0.0f, 0.0f)), 0);
	EXPECT_EQ(device.plays.back().origin, zoxVec3());
}

TEST_F(SoundShaderPlayerTest, DistanceDecidesWhetherAndWhereASoundStarts) {
	PlaceListener(zoxVec3());
	// Just past the maximum distance of 1536 that is checked further down.
	const zoxVec3 far(0.0f, 1600.0f, 0.0f);
	EXPECT_EQ(Play("blip", Emitter(far), far), 0) << "an object's sound beyond the cut-off";
	EXPECT_TRUE(device.plays.empty());

	ASSERT_GT(Play("blip", nullptr, far), 0) << "an object-less sound plays at the listener";
	// A copy, because the next Play adds to the list and could move its elements, leaving a
	// reference dangling.
	const RecordingAudioDevice::play_s atListener = device.plays.back();
	EXPECT_EQ(atListener.origin, zoxVec3());
	EXPECT_EQ(atListener.rollOff, 0.0f);
	EXPECT_EQ(atListener.refDistance, 0.0f);
	EXPECT_EQ(atListener.flags, zoxAudio::SND_FLAG_RELATIVE);
	EXPECT_FLOAT_EQ(atListener.volume, 1.0f);

	// The flag places an object-less sound in the world, yet the cut-off that refused the emitter
	// does not refuse it: it starts at 1600.
	ASSERT_GT(Play("blip", nullptr, far, zoxMorvaneSFX::PLAY_POSITIONAL), 0);
	const RecordingAudioDevice::play_s positional = device.plays.back();
	EXPECT_NEAR(positional.origin.y, 1600.0f, 0.01f);
	EXPECT_FLOAT_EQ(positional.rollOff, 0.8f);
	EXPECT_FLOAT_EQ(positional.refDistance, 192.0f);
	EXPECT_FLOAT_EQ(positional.maxDistance, 1536.0f);
	EXPECT_EQ(positional.flags, 0u) << "left to the device's distance model";

	const zoxVec3 near(0.0f, 300.0f, 0.0f);
	ASSERT_GT(Play("blip", Emitter(near), near, zoxMorvaneSFX::PLAY_FAR_ROLLOFF), 0);
	EXPECT_FLOAT_EQ(device.plays.back().rollOff, 3.0f);

	// Treated like an object-less sound: relative to the listener and without roll-off, so the
	// engine does not fade as the camera moves.
	ASSERT_GT(Play("blip", bike.Get(), zoxVec3()), 0) << "the local bike's own sound";
	EXPECT_EQ(device.plays.back().flags, zoxAudio::SND_FLAG_RELATIVE);
	EXPECT_EQ(device.plays.back().rollOff, 0.0f);
}

TEST_F(SoundShaderPlayerTest, LatentVolumeAndFlagsShapeTheStart) {
	ASSERT_GT(Play("quiet"), 0);
	// c = 2 * sqrt(0.01) = 0.2; c^2 (3 - 2c) = 0.104.
	EXPECT_NEAR(device.plays.back().volume, 0.104f, 1e-5f);
	ASSERT_GT(Play("loop"), 0);
	EXPECT_EQ(device.plays.back().flags, zoxAudio::SND_FLAG_RELATIVE | zoxAudio::SND_FLAG_LOOPING);
	// Lasts to the end of the test and then restores the setting. The shader's own volume is full,
	// so 0.25 arrives unchanged.
	ScopedSetting voice(g_voicevolume, "0.25");
	ASSERT_GT(Play("voice"), 0);
	EXPECT_FLOAT_EQ(device.plays.back().volume, 0.25f) << "voices play at the biker voice volume";
	EXPECT_EQ(device.plays.back().flags, zoxAudio::SND_FLAG_VOICE | zoxAudio::SND_FLAG_RELATIVE);
}

// Separates the two kinds of nothing: -1 when there is no name or no group for the type, 0 when a
// shader was asked for but no sound came of it.
TEST_F(SoundShaderPlayerTest, MissingEmptyAndUnknownShadersPlayNothing) {
	EXPECT_EQ(sfx.PlaySound(zoxStr(""), 1.0f, nullptr, zoxVec3(), 0, 1.0f), -1);
	EXPECT_EQ(Play("nothing_here"), 0);
	EXPECT_EQ(Play("empty"), 0);
	EXPECT_EQ(Play("never_plays"), 0) << "a chance of 0";
	EXPECT_EQ(sfx.PlaySound(500, 1.0f, nullptr, zoxVec3(), 0, 1.0f), -1);
	// Type 500 lies past the end of the group table, whereas 0 is a slot inside it that stays
	// empty, so both ways of finding no group are covered.
	EXPECT_EQ(sfx.PlaySound(0, 1.0f, nullptr, zoxVec3(), 0, 1.0f), -1) << "a type no file has";
	EXPECT_TRUE(device.plays.empty());
	// Here the request gets as far as the device, after a pool object has been filled. That object
	// has to be emptied again or it would count as a sound without a voice.
	device.full = true;
	EXPECT_EQ(Play("blip"), 0) << "a device without a free voice";
	EXPECT_EQ(sfx.PoolObject(0).entry, nullptr) << "the sound that could not start is freed";
}

TEST_F(SoundShaderPlayerTest, EveryEntryOfAFileStartsItsOwnSound) {
	const int id = Play("pair");
	ASSERT_EQ(device.plays.size(), 2u);
	EXPECT_EQ(device.plays[0].path, "first.wav");
	EXPECT_EQ(device.plays[1].path, "second.wav");
	// Two sounds start but one id comes back, so a caller holding it can reach just the second of
	// them.
	EXPECT_EQ(static_cast<unsigned>(id), device.voices[device.plays[1].handle].id) << "the last one's id";
	EXPECT_FALSE(sfx.IsLoopingShader(zoxStr("sounds/shaders/pair.zsnd"))) << "only the first entry counts";
	EXPECT_TRUE(sfx.IsLoopingShader(5));
	// Type 17 is the pair, whose second entry loops but whose first does not; 400 is past the
	// table and must simply answer no.
	EXPECT_FALSE(sfx.IsLoopingShader(17));
	EXPECT_FALSE(sfx.IsLoopingShader(400));
}

// Loading -------------------------------------------------------------------

TEST_F(SoundShaderPlayerTest, FilesAreLoadedOnceAndGroupedByType) {
	EXPECT_EQ(sfx.GetTypeIDForSfxFile("sounds/shaders/w3.zsnd"), 3);
	EXPECT_EQ(sfx.GetTypeIDForSfxFile("sounds/shaders/empty.zsnd"), -1);
	// The table is indexed by type, so its size is the highest type plus one: 18 + 1, with slot 0
	// unused.
	EXPECT_EQ(sfx.TypeCount(), 19);
	// Kept to show that a second start leaves the block at the same address, so pointers handed
	// out earlier stay good.
	soundShaderBlock_s* before = sfx.Load(zoxStr("sounds/shaders/blip.zsnd"));
	const int32_t shaders = sfx.ShaderCount();
	pak.files["sounds/shaders/blip.zsnd"] = Shader(40, 1, "{ }");
	sfx.OnGameStart();
	EXPECT_EQ(sfx.Load(zoxStr("sounds/shaders/blip.zsnd")), before);
	EXPECT_EQ(before->type, 1) << "never read again";
	EXPECT_EQ(sfx.ShaderCount(), shaders);

	EXPECT_EQ(sfx.GetTypeIDForSfxFile("sounds/shaders/later.zsnd"), -1) << "missing: an empty block";
	// The missing file has a block with an id of its own. The id is compared again once the file
	// exists, to show the same empty block is still the answer.
	const int32_t id = sfx.Load(zoxStr("sounds/shaders/later.zsnd"))->id;
	pak.files["sounds/shaders/later.zsnd"] = Shader(2, 1, "{ }");
	EXPECT_EQ(sfx.GetTypeIDForSfxFile("sounds/shaders/later.zsnd"), -1) << "a missing file is not looked for again";
	EXPECT_EQ(sfx.Load(zoxStr("sounds/shaders/later.zsnd"))->id, id);
}

TEST_F(SoundShaderPlayerTest, TheGamesEndForgetsEveryShaderAndTheNextStartReadsTheFilesAgain) {
	Play("loop");
	ASSERT_EQ(device.BusyVoices(), 1);
	ASSERT_EQ(sfx.TypeCount(), 19);
	// Unlike another OnGameStart, which keeps what is loaded, this empties the tables, so the
	// start after it has to read the folder again.
	sfx.OnShutdown();
	EXPECT_EQ(device.BusyVoices(), 0) << "a sound outlived the game";
	EXPECT_EQ(sfx.TypeCount(), 0);
	EXPECT_EQ(sfx.ShaderCount(), 0);
	EXPECT_EQ(sfx.HandedOut(), 0);

	pak.files["sounds/shaders/blip.zsnd"] = Shader(40, 1, "{ wavefile = \"blip.wav\" latentVolume = 1 }");
	sfx.OnGameStart();
	EXPECT_EQ(sfx.GetTypeIDForSfxFile("sounds/shaders/blip.zsnd"), 40) << "read as the file is now";
	// The new highest type is 40, so the table grows from 19 to 41 slots although the types
	// between have no shader.
	EXPECT_EQ(sfx.TypeCount(), 41);
	Play("blip");
	EXPECT_EQ(device.BusyVoices(), 1) << "the new start plays";
}

TEST_F(SoundShaderPlayerTest, TheListCommandNamesEveryTypedShaderInGreen) {
	FakePlatformApp app;
	zoxPlatformApp* previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	ConsolePrintRecorder console;
	sfx.ListShaders();
	// Restored before the assertion below, which leaves the test when it fails and would otherwise
	// let the global point at a local that is gone.
	zoxPlatform::cApp = previous;
	ASSERT_EQ(console.lines().size(), pak.files.size() - 1) << "the empty file has no type";
	bool foundHigh = false;
	for (const ConsolePrintRecorder::line_s& line : console.lines()) {
		EXPECT_EQ(line.colour, zoxColor::green);
		EXPECT_EQ(line.text.find("empty.zsnd"), std::string::npos);
		foundHigh = foundHigh || line.text == "sounds/shaders/w3.zsnd : 3\n";
	}
	EXPECT_TRUE(foundHigh);
}

// A missing type reads as -1. The value 2147483647 fits 32 bits and is refused as a type, while
// 9999999999 does not fit and is refused as a number, hence the other wording of its reason.
TEST_F(SoundShaderPlayerTest, AModShaderWithoutAUsableTypeIsRefusedWithItsReasonAndJoinsNoGroup) {
	const struct {
		const char* file;
		const char* text;
		const char* reason;
	} cases[] = {
		{"untyped", "sounds [1] = { { wavefile = \"u.wav\" } }\n", "type -1 out of range"},
		{"negative", "sounds [1] = { type = -2 { wavefile = \"u.wav\" } }\n", "type -2 out of range"},
		{"huge", "sounds [1] = { type = 2147483647 { wavefile = \"u.wav\" } }\n", "type 2147483647 out of range"},
		{"wider", "sounds [1] = { type = 9999999999 { wavefile = \"u.wav\" } }\n", "9999999999 is out of range"},
	};
	FakePlatformApp app;
	zoxPlatformApp* previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.file);
		AssertRecorder asserts;
		ConsolePrintRecorder console;
		const std::string path = std::string(FOLDER) + c.file + ".zsnd";
		pak.files[path] = c.text;
		// Taken before the file is read. Since the table is sized by the highest type, one
		// accepted huge value would show here at once.
		const int32_t types = sfx.TypeCount();
		EXPECT_EQ(sfx.GetTypeIDForSfxFile(path.c_str()), -1);
		EXPECT_TRUE(asserts.Conditions().empty()) << "outside data is never asserted on";
		EXPECT_EQ(sfx.TypeCount(), types) << "the group table does not grow";
		bool named = false;
		for (const ConsolePrintRecorder::line_s& line : console.lines()) {
			// The path and the reason have to stand in the same line; two separate warnings would
			// not do.
			named = named || (line.text.find(path) != std::string::npos && line.text.find(c.reason) != std::string::npos);
		}
		EXPECT_TRUE(named) << "a warning names the file and the field";
	}
	zoxPlatform::cApp = previous;
}

// The choice is random, so the bounds are loose: an exact 3 to 1 split of 4000 plays would be 3000
// and 1000, while the test asks for more than 400 of the light one and at least as many of the
// heavy one.
TEST_F(SoundShaderPlayerTest, ATypeIsChosenFromItsGroupByWeight) {
	int high = 0;
	int low = 0;
	constexpr int PLAYS = 4000;
	for (int i = 0; i < PLAYS; ++i) {
		ASSERT_GT(sfx.PlaySound(3, 1.0f, nullptr, zoxVec3(), 0, 1.0f), 0);
		high += device.plays.back().path == "high.wav" ? 1 : 0;
		low += device.plays.back().path == "low.wav" ? 1 : 0;
		// Empties the pool after every play. Otherwise the limit of 64 sounds would be reached and
		// later requests would have to steal.
		sfx.KillAllSounds();
	}
	EXPECT_EQ(high + low, PLAYS) << "only the two files of type 3";
	EXPECT_GT(low, PLAYS / 10) << "both variants are heard";
	EXPECT_GE(high, low) << "weight 3 against weight 1";
}

// Delays and limits ---------------------------------------------------------

TEST_F(SoundShaderPlayerTest, ADelayedSoundStartsAfterItsDelayUnlessStopped) {
	zoxMorvaneObject* object = Emitter(zoxVec3());
	// The 0 does not mean refused here: the request is kept and started by a later tick, which
	// also means the caller gets no id for it.
	EXPECT_EQ(Play("delayed", object), 0) << "still waiting";
	Tick(29);
	EXPECT_TRUE(device.plays.empty()) << "30 ticks are half a second";
	Tick(1);
	ASSERT_EQ(device.plays.size(), 1u);

	sfx.KillAllSounds();
	EXPECT_EQ(Play("delayed", object), 0);
	// Stopping by object also reaches requests that have not started yet. The count of 1 below is
	// the sound from the first half of the test.
	sfx.StopSound(object);
	Tick(40);
	EXPECT_EQ(device.plays.size(), 1u) << "cancelled before it started";
}

TEST_F(SoundShaderPlayerTest, RepeatLimitsRefuseSecondRequests) {
	zoxMorvaneObject* object = Emitter(zoxVec3());
	// Limits are kept per object, so the same shader is tried on the same object and then on a
	// second one, which must be served.
	EXPECT_GT(Play("loop", object), 0);
	EXPECT_EQ(Play("loop", object), 0) << "a looping sound of that type on that object";
	other = new zoxMorvaneObject();
	EXPECT_GT(Play("loop", other.Get()), 0) << "another object may";

	EXPECT_GT(Play("once", object), 0);
	EXPECT_EQ(Play("once", object), 0) << "one instance per source";
	EXPECT_GT(Play("once", other.Get()), 0);

	EXPECT_GT(Play("overlap"), 0);
	// 28 ticks are about 467 ms, under the limit of 0.5 s; the two further ticks bring it to half
	// a second.
	Tick(28);
	EXPECT_EQ(Play("overlap"), 0) << "younger than half a second";
	Tick(2);
	EXPECT_GT(Play("overlap"), 0) << "half a second old";
}

// Stealing -------------------------------------------------------------------

class SoundShaderStealing : public SoundShaderPlayerTest {
protected:
	// 64 sounds alive: the given shaders first, the rest at priority 50.
	void Fill(std::initializer_list<const char*> first) {
		// The pool is empty at this point, so the names take slots 0, 1, 2 and so on in the order
		// given. The tests rely on that when they look at a slot by number. A fatal assertion here
		// leaves this helper only, not the test that called it.
		for (const char* name : first) {
			ASSERT_GT(Play(name), 0) << name;
		}
		while (sfx.HandedOut() < zoxMorvaneSFXLocal::MAX_HANDED_OUT) {
			ASSERT_GT(Play("p50"), 0);
		}
	}
	std::string PathOf(int32_t index) { return device.plays[static_cast<size_t>(index)].path; }
};

TEST_F(SoundShaderStealing, APriorityRequestTakesTheLatestOfTheLowest) {
	// Slots 1 and 3 hold the lowest priority, 20, and the later of them, slot 3, must be the one
	// to go. The loop and the voice name no priority of their own and must not be chosen for that.
	Fill({"p30", "p20", "p40", "p20", "loop", "voice"});
	ASSERT_GT(Play("p40"), 0);
	EXPECT_EQ(sfx.HandedOut(), 64) << "never more than 64 handed out";
	ASSERT_EQ(device.stops.size(), 1u);
	EXPECT_EQ(device.stops[0], device.plays[3].handle) << "the second priority-20 sound";
	// The new sound moves into the slot it took, so the number handed out stays at 64.
	EXPECT_EQ(sfx.PoolObject(3).entry->priority, 40);
}

TEST_F(SoundShaderStealing, NeverStolenLoopingAndVoiceSoundsStay) {
	Fill({"never", "loop", "voice"});
	// Everything else is priority 50: a priority-50 request finds nothing lower.
	EXPECT_EQ(Play("p50"), 0);
	EXPECT_TRUE(device.stops.empty());
	// Frees slots 3 to 63, so they can be filled again with priority 100 while the first three
	// sounds stay as they are.
	for (int i = 3; i < 64; ++i) {
		sfx.PoolObject(i).Stop();
	}
	// Stopping the slots by hand was recorded too. The list is emptied so that whatever appears
	// later is a theft.
	device.stops.clear();
	for (int i = 3; i < 64; ++i) {
		ASSERT_GT(Play("never"), 0);
	}
	EXPECT_EQ(sfx.PlaySound(zoxStr("sounds/shaders/never.zsnd"), 1.0f, nullptr, zoxVec3(), 0, 1.0f), 0)
		<< "priority 100 is never taken over, even by priority 100";
	EXPECT_TRUE(device.stops.empty());
}

TEST_F(SoundShaderStealing, BikesKeepTheirSoundsAndTakeEqualOnesOfOthers) {
	PlaceListener(zoxVec3());
	// Ten units from the listener, well inside the cut-off, so a refusal below comes from the
	// priorities and not from the distance.
	zoxMorvaneObject* object = Emitter(zoxVec3(0.0f, 10.0f, 0.0f));
	// The bike's sound goes into slot 0 with the lowest priority of all, which makes it the first
	// choice if ownership did not protect it.
	ASSERT_GT(Play("p20", bike.Get()), 0);
	while (sfx.HandedOut() < zoxMorvaneSFXLocal::MAX_HANDED_OUT) {
		ASSERT_GT(Play("p50", object, object->m_vOrigin), 0);
	}
	EXPECT_EQ(Play("p40", object, object->m_vOrigin), 0) << "a bike's sound gives way to bikes and object-less sounds only";
	EXPECT_TRUE(device.stops.empty());
	ASSERT_GT(Play("p40"), 0) << "an object-less request takes it";
	ASSERT_EQ(device.stops.size(), 1u);
	EXPECT_EQ(device.stops[0], device.plays[0].handle);

	// The step before left an object-less priority-40 sound in slot 0, so there is one strictly
	// lower sound for the object to take. After this every slot holds priority 50 and only equals
	// remain.
	ASSERT_GT(Play("p50", object, object->m_vOrigin), 0) << "a strictly lower sound is taken";
	EXPECT_EQ(Play("p50", object, object->m_vOrigin), 0) << "an object takes nothing of equal priority";
	// All 64 are equal now, and the last slot, 63, gives way. Together with the two thefts before
	// it that makes three stops.
	ASSERT_GT(Play("p50", bike.Get()), 0) << "a bike takes an equal sound of another object";
	ASSERT_EQ(device.stops.size(), 3u);
	EXPECT_EQ(sfx.PoolObject(63).object.Get(), bike.Get()) << "the latest of the equals";
}

// Ticks ---------------------------------------------------------------------

TEST_F(SoundShaderPlayerTest, AVolumeEnvelopeFadesTheSoundAndStopsIt) {
	// The envelope falls from 1 to 0 over 60 ticks and is scaled by its maximum of 0.5, so each
	// tick takes off about 0.008.
	ASSERT_GT(Play("fade"), 0);
	const int handle = device.plays[0].handle;
	EXPECT_FLOAT_EQ(device.plays[0].volume, 0.5f) << "max times the volume; the envelope starts at 1";
	Tick(3);
	EXPECT_EQ(device.voices[handle].volumeChanges, 0) << "waiting for the envelope's start";
	// Starts above the first volume of 0.5, so the first comparison holds as soon as the fade has
	// begun.
	float last = 1.0f;
	int ticks = 0;
	// The cap of 200 ends the test with a failure instead of a hang if the envelope never stops
	// the sound.
	while (device.Playing(handle) && ticks < 200) {
		Tick();
		++ticks;
		// Asked again because the tick just made may have stopped the sound, and a stopped voice
		// has no new volume to compare.
		if (device.Playing(handle)) {
			EXPECT_LT(device.voices[handle].volume, last) << "tick " << ticks;
			last = device.voices[handle].volume;
		}
	}
	EXPECT_GE(ticks, 59);
	EXPECT_LE(ticks, 60) << "stopped when the envelope reached the stop level";
	EXPECT_EQ(device.stops.size(), 1u);
	EXPECT_EQ(sfx.PoolObject(0).entry, nullptr);
}

TEST_F(SoundShaderPlayerTest, APitchEnvelopeRampsThePitchAfterItsWait) {
	ASSERT_GT(Play("rise"), 0);
	const int handle = device.plays[0].handle;
	EXPECT_FLOAT_EQ(device.voices[handle].pitch, 0.5f);
	Tick(2);
	EXPECT_FLOAT_EQ(device.voices[handle].pitch, 0.5f);
	// The third tick is the first one past the wait of 2. The rise from 0.5 to 1 over 5 ticks is
	// 0.1 a tick, hence 0.6; the ten ticks that follow would overshoot if the end were not held.
	Tick();
	EXPECT_FLOAT_EQ(device.voices[handle].pitch, 0.6f);
	Tick(10);
	EXPECT_FLOAT_EQ(device.voices[handle].pitch, 1.0f) << "never past its end";
}

TEST_F(SoundShaderPlayerTest, FollowedSoundsMoveWithTheirObjectAndEndWithIt) {
	PlaceListener(zoxVec3());
	zoxMorvaneObject* object = Emitter(zoxVec3(0.0f, 100.0f, 0.0f));
	// Starts 10 to the right of the object. When the object moves to y 200 the sound has to be at
	// (10, 200, 0), not at the object itself.
	ASSERT_GT(Play("loop", object, zoxVec3(10.0f, 100.0f, 0.0f)), 0);
	const int handle = device.plays[0].handle;
	object->m_vOrigin = zoxVec3(0.0f, 200.0f, 0.0f);
	Tick();
	EXPECT_NEAR(device.voices[handle].position.x, 10.0f, 0.01f) << "the offset from the object is kept";
	EXPECT_NEAR(device.voices[handle].position.y, 200.0f, 0.01f);

	// Beyond the cut-off of 1536, which ends a running loop as it would refuse a new one.
	object->m_vOrigin = zoxVec3(0.0f, 2000.0f, 0.0f);
	Tick();
	EXPECT_FALSE(device.Playing(handle)) << "a looping sound out of range stops";

	object->m_vOrigin = zoxVec3(0.0f, 100.0f, 0.0f);
	ASSERT_GT(Play("loop", object, object->m_vOrigin), 0);
	const int again = device.plays.back().handle;
	object->Remove();
	Tick();
	EXPECT_FALSE(device.Playing(again)) << "its object is being removed";
}

// A jump leaves the view behind until the next frame is drawn: the bike's
// own loop, heard at the listener, neither stops nor is refused meanwhile; a
// positional one on it still is.
TEST_F(SoundShaderPlayerTest, TheLocalBikesOwnLoopOutlastsItsViewLaggingBehindAJump) {
	PlaceListener(zoxVec3());
	ASSERT_GT(Play("loop", bike.Get(), bike->m_vOrigin), 0);
	const int handle = device.plays.back().handle;
	// Only the bike moves; the view stays at the origin. Measured from the view its loop is now
	// 2000 away and would be out of range if it were treated as any other object's.
	bike->m_vOrigin = zoxVec3(0.0f, 2000.0f, 0.0f);
	Tick();
	EXPECT_TRUE(device.Playing(handle)) << "stopped while the view was behind";

	// The loop has to end before it is asked for again, because a second loop of the same type on
	// the same object is refused whatever the distance.
	sfx.StopSound(bike.Get());
	EXPECT_GT(Play("loop", bike.Get(), bike->m_vOrigin), 0) << "refused while the view was behind";
	sfx.StopSound(bike.Get());
	// Positional playing gives up the exception for the bike's own sounds, so the 2000 units to
	// the view count again.
	EXPECT_EQ(Play("loop", bike.Get(), bike->m_vOrigin, zoxMorvaneSFX::PLAY_POSITIONAL), 0);
}

TEST_F(SoundShaderPlayerTest, ALevelsEndStopsTheSoundsFollowingItsObjectsBeforeTheyGo) {
	// The game's own player: the one the end of a level reaches.
	zoxMorvaneSFXLocal& shared = zoxMorvaneSFXLocal::Instance();
	// This player outlives the test, so it does not share the fixture's own tables and has to load
	// the shaders itself.
	shared.OnGameStart();
	// Kept in none of the fixture's members, so it is left to RemoveAllGameObjects below, not to
	// TearDown.
	auto* object = new zoxMorvaneObject();
	const auto play = [&](const char* name) {
		return shared.PlaySound(zoxStr((std::string(FOLDER) + name + ".zsnd").c_str()), 1.0f, object, zoxVec3(),
			0, 1.0f);
	};
	ASSERT_GT(play("loop"), 0);
	const int looping = device.plays.back().handle;
	ASSERT_GT(play("blip"), 0);
	const int once = device.plays.back().handle;

	game.RemoveAllGameObjects();
	EXPECT_FALSE(device.Playing(looping));
	EXPECT_FALSE(device.Playing(once)) << "a one-shot sound holds its object as well";
	// Leaves the shared player silent before the recording device of this test is gone.
	shared.KillAllSounds();
}

TEST_F(SoundShaderPlayerTest, EndedVoicesFreeTheirSoundsAndThePoolShrinksFromTheTop) {
	for (int i = 0; i < 5; ++i) {
		ASSERT_GT(Play("blip"), 0);
	}
	EXPECT_EQ(sfx.HandedOut(), 5);
	const unsigned firstId = device.voices[device.plays[0].handle].id;
	EXPECT_TRUE(sfx.Playing(firstId));
	// All five voices end at once, yet only the entries are cleared together: the number handed
	// out falls by one a tick, from 5 to 4, and reaches 0 during the ten ticks that follow.
	for (const RecordingAudioDevice::play_s& play : device.plays) {
		device.EndVoice(play.handle);
	}
	Tick();
	EXPECT_FALSE(sfx.Playing(firstId));
	EXPECT_EQ(sfx.PoolObject(0).entry, nullptr);
	EXPECT_EQ(sfx.HandedOut(), 4) << "one object handed back per tick";
	Tick(10);
	EXPECT_EQ(sfx.HandedOut(), 0);

	ASSERT_GT(Play("blip"), 0);
	const int handle = device.plays.back().handle;
	// The voice ends without a tick in between, so the first pool object still holds the old
	// handle when the device gives that voice to the next sound. The tick has to tell them apart
	// by the id of the voice, not by its handle.
	device.EndVoice(handle);
	ASSERT_GT(Play("full"), 0);
	EXPECT_EQ(device.plays.back().handle, handle) << "the device reused the voice";
	Tick();
	EXPECT_TRUE(device.Playing(handle)) << "the first sound's object does not stop the new owner";
}

// A started sound is re-pitched through its id; an id no sound has, or one
// whose voice went to another sound, re-pitches nothing.
TEST_F(SoundShaderPlayerTest, SetPitchReachesTheSoundItNamesOnly) {
	const int loop = Play("loop", Emitter(zoxVec3()));
	ASSERT_GT(loop, 0);
	const int handle = device.plays.back().handle;
	sfx.SetPitch(static_cast<unsigned>(loop), 1.25f);
	EXPECT_FLOAT_EQ(device.voices[handle].pitch, 1.25f);
	sfx.SetPitch(0u, 0.5f);
	// Neither 0 nor an id that was not given out may fall back to some other sound, so the pitch
	// of 1.25 has to survive both calls.
	sfx.SetPitch(static_cast<unsigned>(loop) + 100u, 0.5f);
	EXPECT_FLOAT_EQ(device.voices[handle].pitch, 1.25f) << "no other id reaches it";
	// The voice ends and the device gives it to another sound.
	device.EndVoice(handle);
	const int blip = Play("blip");
	ASSERT_EQ(device.plays.back().handle, handle);
	sfx.SetPitch(static_cast<unsigned>(loop), 0.5f);
	EXPECT_FLOAT_EQ(device.voices[handle].pitch, 1.0f) << "the voice's new sound keeps its pitch";
	EXPECT_GT(blip, 0);
}

TEST_F(SoundShaderPlayerTest, StopsReachEachSoundTheyName) {
	zoxMorvaneObject* object = Emitter(zoxVec3());
	other = new zoxMorvaneObject();
	// Four voices in all: three on the first object and one on the second. Each stop below should
	// take exactly one, so the falling count shows both that it reached its sound and that it
	// spared the rest.
	const int blip = Play("blip", object);
	Play("loop", object);
	Play("once", object);
	Play("blip", other.Get());
	sfx.StopSound(object, 7u);
	EXPECT_EQ(device.BusyVoices(), 3) << "only type 7";
	sfx.StopLoopingSounds(object);
	EXPECT_EQ(device.BusyVoices(), 2);
	sfx.StopSound(static_cast<unsigned>(blip));
	EXPECT_EQ(device.BusyVoices(), 1);
	// Gives the first object a sound again beside the one of the other object. The stop with type
	// 9999 must end the new one and leave that other voice, hence the count of 1.
	Play("blip", object);
	sfx.StopSound(object, 9999u);
	EXPECT_EQ(device.BusyVoices(), 1) << "a type past the lists stops every sound of the object";
	sfx.OnStopSounds();
	EXPECT_EQ(device.BusyVoices(), 0);
}

}
