/*
 * Drives the sound system on a real OpenAL device and compares what its handle-based calls answer
 * with what OpenAL itself holds for the source behind the handle. The fixture opens the device
 * over a temporary folder, so a test writes its tone files, plays them by relative path, then
 * looks at handles, ids, source parameters and the printed text. The sound system and its settings
 * are globals shared by all the tests in the process, so a test that changes something the fixture
 * does not restore must put it back itself. A sound's own ending is noticed by the frame update,
 * and tests that wait for one poll it.
 */
#include "audio/zoxAudio.h"

#include "audio/openal/zoxAudioOAL.h"
#include "audio/openal/zoxAudioWaveOAL.h"
#include "audio/openal/zoxEFXOAL.h"
#include "audio/zoxAudioTestFixture.h"
#include "core/zoxCommand.h"
#include "framework/zoxStr.h"
#include "support/MemoryPakFiles.h"
#include "zoxAudioEncode.h"

#include <AL/al.h>
#include <AL/efx.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(zoxAudio, SoundHeapIsTheFirstHeap) {
	std::vector<std::string> names;
	// Steps to the heap numbered one higher until the lookup gives null. The vector comparison
	// below therefore pins the order and the number of heaps as well as their names: adding or
	// reordering one fails here.
	for (zoxTaggedMemBlock* heap = zoxTaggedMemory::FirstHeap(); heap; heap = (*heap)[heap->Id() + 1]) {
		names.emplace_back(heap->Name());
	}
	EXPECT_EQ(names, (std::vector<std::string>{"sound", "static", "auto", "file", "object"}));
	EXPECT_EQ(zoxAudio::hb_sound.Id(), 0);
}

// Languages 1 and 2 have a folder, 0 and 3 leave the path as it is. A path that already holds a
// localized folder is not prefixed again, even when that folder is another language's or stands
// further inside the path, as in mods/localized/x.wav.
TEST(zoxAudio, LocalizeSoundPathPrefixesTheVoiceLanguageOnce) {
	const struct {
		const char* language;
		const char* path;
		const char* expected;
	} cases[] = {
		{"0", "sounds/x.wav", "sounds/x.wav"},
		{"1", "sounds/x.wav", "localized/fr/sounds/x.wav"},
		{"2", "sounds/x.wav", "localized/de/sounds/x.wav"},
		{"3", "sounds/x.wav", "sounds/x.wav"},
		{"1", "localized/de/sounds/x.wav", "localized/de/sounds/x.wav"},
		{"2", "mods/localized/x.wav", "mods/localized/x.wav"},
	};
	for (const auto& c : cases) {
		snd_voicelanguage.Force(c.language);
		zoxStr path(c.path);
		EXPECT_STREQ(zoxAudio::LocalizeSoundPath(path).c_str(), c.expected) << c.language << " " << c.path;
	}
	// This test runs without the fixture, whose TearDown would have put the language back.
	snd_voicelanguage.Force("0");
}

const zoxVec3 origin(0.0f, 0.0f, 0.0f);

// Adds tone files, looping plays and direct reads of OpenAL sources to the fixture. The readers
// can be static because they go through the global sound system.
class AudioDevice : public AudioFixture {
protected:
	// A 22050 Hz mono tone of the given length, written under name.
	void WriteTone(const std::string& name, double seconds) {
		// The frame count is cut to a whole number: 0.5 s gives 11025 frames, 0.03 s gives 661
		// (from 661.5).
		WriteFile(name, zoxAudioEncode::Wav(ToneSamples(static_cast<size_t>(seconds * 22050), 1, 22050, 440.0, 0.5),
			1, 22050));
	}
	// A looping sound does not run out, so its voice stays taken until it is stopped and the test
	// does not depend on timing. The last two distances are the maximum (4000) and the reference
	// distance (400).
	int PlayLooping(const char* path, unsigned flags = 0, float volume = 1.0f) {
		return soundSystem.Play(zoxStr(path), origin, volume, 1.0f, 4000.0f, 400.0f, flags | zoxAudio::SND_FLAG_LOOPING);
	}
	// Asks OpenAL rather than the sound system, so a value that was recorded but not passed on
	// shows up. The handle goes straight to Voice, so it must be one that a play answered.
	static ALint SourceInt(int handle, ALenum parameter) {
		ALint value = 0;
		alGetSourcei(soundSystem.Voice(handle).SourceName(), parameter, &value);
		return value;
	}
	static float SourceFloat(int handle, ALenum parameter) {
		ALfloat value = 0.0f;
		alGetSourcef(soundSystem.Voice(handle).SourceName(), parameter, &value);
		return value;
	}
	// Runs the frame update until pred holds or two seconds pass.
	template <typename P>
	static bool UpdateUntil(P pred) {
		// The steady clock keeps the limit at two seconds even if the system time is changed
		// meanwhile.
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
		while (std::chrono::steady_clock::now() < end) {
			// The update comes before the test of pred, because it is the update that notices
			// ended sounds.
			soundSystem.Update();
			if (pred()) {
				return true;
			}
			// Gives the device's output time to advance between updates; at 5 ms a round, the
			// limit allows about 400 rounds.
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}
};

TEST_F(AudioDevice, InitAPIOpensTheDeviceWithEveryVoice) {
	EXPECT_EQ(zox::cAudio, &soundSystem);
	EXPECT_TRUE(soundSystem.m_bInitialised);
	EXPECT_EQ(soundSystem.NumSources(), zoxAudioOAL::SND_MAX_SOURCES);
	EXPECT_EQ(Count(std::string("Sound System Initialized (") + soundSystem.GetDeviceName() + ")\n"), 1u) << app.printed;
	ASSERT_TRUE(soundSystem.EFXSupported()) << "OpenAL Soft always offers EFX";
	EXPECT_EQ(Count("EFX is supported ("), 1u);
	EXPECT_NE(soundSystem.LowPassFilter(), 0u);

	// Drops the lines printed while the device opened, so the searches below see what the command
	// prints.
	app.printed.clear();
	zox::cCommands->Execute("printsoundinfo");
	EXPECT_NE(app.printed.find("------------- Sound Info -------------\n"), std::string::npos) << app.printed;
	EXPECT_NE(app.printed.find(std::string("Device: ") + soundSystem.GetDeviceName() + "\n"), std::string::npos);
	EXPECT_NE(app.printed.find("Available Sources: 64\n"), std::string::npos) << app.printed;

	// TearDown shuts the sound system down once more, so Shutdown has to accept a device that is
	// already closed.
	soundSystem.Shutdown();
	EXPECT_FALSE(soundSystem.m_bInitialised);
	EXPECT_NE(app.printed.find("Shutting down audio\n"), std::string::npos);
	EXPECT_EQ(soundSystem.Play(zoxStr("sounds/x.wav"), origin, 1.0f, 1.0f, 1.0f, 1.0f, 0), -1)
		<< "a closed device plays nothing";
}

// A machine without a sound card: OpenAL Soft's usual back end opens no
// device, so the null output is opened instead, with one warning however
// often the device is opened. Each case runs in a fresh process, since the
// library settles on its back end at its first call.
TEST(AudioDeviceDeathTest, WithoutASoundDeviceTheNullOutputOpensWithOneWarning) {
	// In this style the child starts the test program afresh instead of continuing from a fork,
	// which gives each case an OpenAL library that has not chosen its back end yet.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	struct case_s {
		const char* drivers; // ALSOFT_DRIVERS as the player left it
		const char* what;
		const char* outcome;
	};
	const case_s cases[] = {
		// OpenAL Soft's wave writer opens no device without a file to write.
		{"wave", "a back end without a device", "open\\|warnings=1\\|"},
		{"null", "the null output chosen by the player", "open\\|warnings=0\\|"},
	};
	for (const case_s& c : cases) {
		// The block runs in the child, and the parent sees just its exit code and its stderr. The
		// findings are therefore printed as one line, such as "open|warnings=1|device=...", and
		// matched against the outcome pattern. The device is opened twice before counting, so a
		// warning given at each opening would count 2.
		EXPECT_EXIT(
			{
				setenv("ALSOFT_DRIVERS", c.drivers, 1);
				AudioTestApp app;
				zoxPlatform::cApp = &app;
				soundSystem.Init();
				soundSystem.Shutdown();
				soundSystem.Init();
				size_t warnings = 0;
				const std::string warning = "No sound device: running without sound\n";
				for (size_t at = app.printed.find(warning); at != std::string::npos; at = app.printed.find(warning, at + 1)) {
					++warnings;
				}
				std::fprintf(stderr, "%s|warnings=%zu|device=%s\n", soundSystem.m_bInitialised ? "open" : "closed",
					warnings, soundSystem.GetDeviceName());
				std::exit(0);
			},
			::testing::ExitedWithCode(0), c.outcome)
			<< c.what;
	}
}

// The four cases: the language's own file wins over the plain one; the plain one is used when the
// language has none; a file of another language is no substitute (German asked, French there); and
// language 3, which has no folder, takes the plain file.
TEST_F(AudioDevice, LocalisedSamplesFallBackToTheUnlocalisedFile) {
	struct {
		const char* language;
		std::vector<const char*> files;
		const char* cachedUnder;
		bool plays;
	} const cases[] = {
		{"1", {"localized/fr/sounds/a.wav", "sounds/a.wav"}, "localized/fr/sounds/a.wav", true},
		{"1", {"sounds/b.wav"}, "sounds/b.wav", true},
		{"2", {"localized/fr/sounds/c.wav"}, nullptr, false},
		{"3", {"localized/fr/sounds/d.wav", "sounds/d.wav"}, "sounds/d.wav", true},
	};
	for (const auto& c : cases) {
		for (const char* file : c.files) {
			WriteTone(file, 0.05);
		}
		snd_voicelanguage.Force(c.language);
		std::string path = c.files.back();
		// Cuts the language folder off to get the path a caller would ask for:
		// "localized/fr/sounds/c.wav" becomes "sounds/c.wav".
		path = path.substr(path.find("sounds/"));
		const int handle = soundSystem.Play(zoxStr(path.c_str()), origin, 1.0f, 1.0f, 4000.0f, 400.0f, 0);
		EXPECT_EQ(handle >= 0, c.plays) << path;
		if (c.cachedUnder) {
			EXPECT_NE(soundSystem.CachedWave(c.cachedUnder), nullptr) << path;
		}
		std::string localized = std::string(zoxAudio::LanguageFolder()) + path;
		// When the localized name is itself the one cached, there is no missing file to ask about.
		// For b.wav the French name was tried without success and must have left no entry.
		if (!c.cachedUnder || localized != c.cachedUnder) {
			EXPECT_EQ(soundSystem.CachedWave(localized.c_str()), nullptr) << "a missing file is not cached: " << localized;
		}
		// Frees the voice for the next case. For c.wav the handle is -1, which Stop has to ignore.
		soundSystem.Stop(handle);
	}
}

TEST_F(AudioDevice, APlayBeyondTheLastFreeVoiceAnswersNoneAndNothingIsStolen) {
	WriteTone("sounds/loop.wav", 0.5);
	std::set<unsigned> ids;
	for (int i = 0; i < zoxAudioOAL::SND_MAX_SOURCES; ++i) {
		// An assertion, since the checks below take voices 0 to 63 as all playing.
		ASSERT_EQ(PlayLooping("sounds/loop.wav"), i) << "the lowest free voice is taken";
		ids.insert(soundSystem.GetIDForHandle(i));
	}
	EXPECT_EQ(ids.size(), 64u) << "every start has its own id";
	EXPECT_EQ(ids.count(0u), 0u) << "no id is 0";
	EXPECT_EQ(PlayLooping("sounds/loop.wav"), -1);
	for (int i = 0; i < zoxAudioOAL::SND_MAX_SOURCES; ++i) {
		EXPECT_TRUE(soundSystem.Playing(i)) << "voice " << i << " was stolen";
	}

	// Read before the stop, after which the id is 0. Pitch and position are moved off their
	// resting values first, so that the reset can be seen.
	const unsigned oldId = soundSystem.GetIDForHandle(10);
	soundSystem.SetPitch(10, 1.5f);
	soundSystem.SetPosition(10, zoxVec3(5.0f, 6.0f, 7.0f));
	soundSystem.Stop(10);
	EXPECT_EQ(soundSystem.GetIDForHandle(10), 0u);
	EXPECT_FLOAT_EQ(SourceFloat(10, AL_PITCH), 1.0f) << "a stop resets the pitch";
	// Starts at ones, so a query that wrote nothing would sum to 3 and fail instead of passing as
	// the origin.
	ALfloat position[3] = {1, 1, 1};
	alGetSourcefv(soundSystem.Voice(10).SourceName(), AL_POSITION, position);
	EXPECT_EQ(position[0] + position[1] + position[2], 0.0f) << "a stop moves the voice to the origin";
	// Voice 10 is the one free voice among the 64, so the handle comes back the same. The new id
	// is what tells this start from the earlier one on that voice.
	EXPECT_EQ(PlayLooping("sounds/loop.wav"), 10);
	EXPECT_NE(soundSystem.GetIDForHandle(10), oldId);
}

// Each flag is tried alone and both together; the last case sets further bits beside them, which
// must not change either result.
TEST_F(AudioDevice, PlayFlagsReachTheSource) {
	WriteTone("sounds/loop.wav", 0.5);
	const struct {
		unsigned flags;
		bool looping;
		bool relative;
	} cases[] = {
		{0, false, false},
		{zoxAudio::SND_FLAG_RELATIVE, false, true},
		{zoxAudio::SND_FLAG_LOOPING, true, false},
		{zoxAudio::SND_FLAG_RELATIVE | zoxAudio::SND_FLAG_LOOPING | 8u | 0x100u, true, true},
	};
	for (const auto& c : cases) {
		const zoxVec3 where(1.0f, 2.0f, 3.0f);
		const int handle = soundSystem.Play(zoxStr("sounds/loop.wav"), where, 1.0f, 0.5f, 900.0f, 90.0f, c.flags);
		// Each round stops its sound, so voice 0 is free again for the next.
		ASSERT_EQ(handle, 0) << c.flags;
		EXPECT_EQ(SourceInt(handle, AL_LOOPING) == AL_TRUE, c.looping) << c.flags;
		EXPECT_EQ(soundSystem.Looping(handle), c.looping) << c.flags;
		EXPECT_EQ(SourceInt(handle, AL_SOURCE_RELATIVE) == AL_TRUE, c.relative) << c.flags;
		EXPECT_FLOAT_EQ(SourceFloat(handle, AL_ROLLOFF_FACTOR), 0.5f) << c.flags;
		EXPECT_FLOAT_EQ(SourceFloat(handle, AL_MAX_DISTANCE), 900.0f) << c.flags;
		EXPECT_FLOAT_EQ(SourceFloat(handle, AL_REFERENCE_DISTANCE), 90.0f) << c.flags;
		ALfloat position[3] = {};
		alGetSourcefv(soundSystem.Voice(handle).SourceName(), AL_POSITION, position);
		// Packs the three coordinates into one number, 1 + 2 x 10 + 3 x 100 = 321, so swapped axes
		// give a different sum.
		EXPECT_EQ(position[0] + position[1] * 10 + position[2] * 100, 321.0f) << c.flags;
		EXPECT_EQ(SourceInt(handle, AL_SOURCE_STATE), AL_PLAYING) << c.flags;
		soundSystem.Stop(handle);
	}
}

TEST_F(AudioDevice, HandlesOutsideTheVoicesAreIgnored) {
	WriteTone("sounds/loop.wav", 0.5);
	const int handle = PlayLooping("sounds/loop.wav");
	ASSERT_EQ(handle, 0);
	// -1 is what a failed play answers, 64 is the first number past the last voice, and 1000 is
	// far outside.
	for (int bad : {-1, 64, 1000}) {
		soundSystem.SetVolume(bad, 0.1f);
		soundSystem.SetPitch(bad, 2.0f);
		soundSystem.SetPosition(bad, zoxVec3(1, 2, 3));
		soundSystem.UpdateSource(bad, 0.2f, zoxVec3(1, 2, 3));
		soundSystem.SetEffect(nullptr, bad);
		soundSystem.Stop(bad);
		EXPECT_FALSE(soundSystem.Playing(bad)) << bad;
		EXPECT_FALSE(soundSystem.Looping(bad)) << bad;
		EXPECT_EQ(soundSystem.GetVolume(bad), 0.0f) << bad;
		EXPECT_EQ(soundSystem.GetIDForHandle(bad), 0u) << bad;
	}
	// The one real sound must come through all of these calls, Stop among them, so a bad handle
	// that was mapped onto voice 0 would be caught here.
	EXPECT_TRUE(soundSystem.Playing(handle));
	EXPECT_TRUE(soundSystem.Looping(handle));
}

TEST_F(AudioDevice, AFinishedSoundFreesItsVoiceAtTheFrameUpdate) {
	WriteTone("sounds/short.wav", 0.03);
	const int handle = soundSystem.Play(zoxStr("sounds/short.wav"), origin, 1.0f, 1.0f, 4000.0f, 400.0f, 0);
	ASSERT_EQ(handle, 0);
	// Waits for the id to become 0, the sign of a freed voice. The sound lasts 0.03 s, well within
	// the two seconds of polling.
	EXPECT_TRUE(UpdateUntil([&] { return soundSystem.GetIDForHandle(handle) == 0; }))
		<< "the voice was never freed after its sound ended";
	EXPECT_FALSE(soundSystem.Playing(handle));
}

TEST_F(AudioDevice, AVoiceSoundDucksTheOthersUntilItEnds) {
	WriteTone("sounds/loop.wav", 0.5);
	WriteTone("sounds/voice.wav", 0.04);
	snd_volume.Force("0.5");
	// The stored volume is 0.8 x 0.5 = 0.4. Ducking is a further factor on the source's gain,
	// which is why the checks below read AL_GAIN.
	const int music = PlayLooping("sounds/loop.wav", 0, 0.8f);
	EXPECT_FLOAT_EQ(soundSystem.GetVolume(music), 0.4f) << "volume x snd_volume";
	EXPECT_FLOAT_EQ(SourceFloat(music, AL_GAIN), 0.4f);

	// The sound lasts just 40 ms, but no frame update runs before the ducking checks, so its end
	// is not noticed until the polling further down.
	const int voice = soundSystem.Play(zoxStr("sounds/voice.wav"), origin, 0.8f, 1.0f, 4000.0f, 400.0f,
		zoxAudio::SND_FLAG_VOICE);
	ASSERT_GE(voice, 0);
	EXPECT_TRUE(soundSystem.VoicePlaying());
	EXPECT_FLOAT_EQ(soundSystem.GetVolume(voice), 0.8f) << "a voice sound is not scaled by snd_volume";
	EXPECT_FLOAT_EQ(SourceFloat(voice, AL_GAIN), 0.8f) << "a voice sound is never ducked";
	EXPECT_FLOAT_EQ(SourceFloat(music, AL_GAIN), 0.4f * zoxAudioOAL::duckedFactor);
	// Played at full volume: 1.0 x 0.5 = 0.5, then ducked from its first moment because the voice
	// sound still counts as playing.
	const int later = PlayLooping("sounds/loop.wav");
	EXPECT_FLOAT_EQ(SourceFloat(later, AL_GAIN), 0.5f * zoxAudioOAL::duckedFactor) << "started while ducked";

	// The voice sound ends by itself; the frame update notices.
	EXPECT_TRUE(UpdateUntil([] { return !soundSystem.VoicePlaying(); }));
	// Both gains return to their undocked values without a SetVolume call from the test.
	EXPECT_FLOAT_EQ(SourceFloat(music, AL_GAIN), 0.4f);
	EXPECT_FLOAT_EQ(SourceFloat(later, AL_GAIN), 0.5f);

	// And a stop is noticed at once.
	const int second = PlayLooping("sounds/voice.wav", zoxAudio::SND_FLAG_VOICE);
	EXPECT_FLOAT_EQ(SourceFloat(music, AL_GAIN), 0.4f * zoxAudioOAL::duckedFactor);
	// This voice sound loops and no update follows, so the gain can have come back through Stop
	// alone.
	soundSystem.Stop(second);
	EXPECT_FALSE(soundSystem.VoicePlaying());
	EXPECT_FLOAT_EQ(SourceFloat(music, AL_GAIN), 0.4f);
}

// The third case asks for 0.0008 x 0.5 = 0.0004, lower than the stored 0.0005, and the volume
// stays. From the same start a request for 0.2 is taken, so near silence blocks a further lowering
// but not a rise.
TEST_F(AudioDevice, SetVolumeScalesBySoundVolumeAndLeavesNearSilenceAlone) {
	WriteTone("sounds/loop.wav", 0.5);
	const struct {
		const char* what;
		float start;       // stored volume after the play (snd_volume 1)
		const char* soundVolume;
		float requested;
		float expected;
	} cases[] = {
		{"scaled by snd_volume", 1.0f, "0.5", 0.6f, 0.3f},
		{"unchanged when equal", 0.5f, "1", 0.5f, 0.5f},
		{"near silence stays when lowered further", 0.0005f, "0.5", 0.0008f, 0.0005f},
		{"near silence rises", 0.0005f, "1", 0.2f, 0.2f},
	};
	for (const auto& c : cases) {
		// Played at a snd_volume of 1, so the stored volume is exactly the case's start; the
		// case's own setting comes after the play and takes part in SetVolume.
		snd_volume.Force("1");
		const int handle = PlayLooping("sounds/loop.wav", 0, c.start);
		ASSERT_GE(handle, 0);
		snd_volume.Force(c.soundVolume);
		soundSystem.SetVolume(handle, c.requested);
		EXPECT_FLOAT_EQ(soundSystem.GetVolume(handle), c.expected) << c.what;
		EXPECT_FLOAT_EQ(SourceFloat(handle, AL_GAIN), c.expected) << c.what;
		soundSystem.Stop(handle);
	}
}

TEST_F(AudioDevice, DamagedOrMissingSamplesPlayNothingAndDamageIsReportedOnce) {
	std::vector<uint8_t> lying = zoxAudioEncode::Wav(ToneSamples(100, 1, 22050, 440.0, 0.5), 1, 22050);
	// Bytes 40 and 41 are the low half of the little-endian data length, which now reads 65535 for
	// a file of a hundred samples.
	lying[40] = 0xff; // the data chunk claims far more than the file holds
	lying[41] = 0xff;
	WriteFile("sounds/lying.wav", lying);
	WriteFile("sounds/24bit.wav", [] {
		std::vector<uint8_t> bytes = zoxAudioEncode::Wav(ToneSamples(30, 1, 22050, 440.0, 0.5), 1, 22050);
		// Byte 34 is the low byte of the bits-per-sample field; the sample data itself is left
		// alone.
		bytes[34] = 24;
		return bytes;
	}());
	const struct {
		const char* path;
		const char* report; // null: missing, nothing reported
	} cases[] = {
		{"sounds/lying.wav", "data chunk of sounds/lying.wav claims"},
		{"sounds/24bit.wav", "Snd_GetWaveFormat: Unknown bits format - 24 (sounds/24bit.wav)"},
		{"sounds/missing.wav", nullptr},
	};
	for (const auto& c : cases) {
		// The second attempt shows the caching. A damaged file stays cached as an invalid wave, so
		// it fails again without a second report, while a missing file leaves no entry.
		for (int attempt = 0; attempt < 2; ++attempt) {
			EXPECT_EQ(soundSystem.Play(zoxStr(c.path), origin, 1.0f, 1.0f, 1.0f, 1.0f, 0), -1) << c.path;
		}
		if (c.report) {
			EXPECT_EQ(Count(c.report), 1u) << app.printed;
			ASSERT_NE(soundSystem.CachedWave(c.path), nullptr);
			EXPECT_FALSE(soundSystem.CachedWave(c.path)->Valid());
		} else {
			EXPECT_EQ(soundSystem.CachedWave(c.path), nullptr);
			EXPECT_EQ(app.printed.find("missing.wav"), std::string::npos) << "a missing sample is silent";
		}
	}
	// Voice 0 is the first to be handed out, so it would carry an id if a failed play had kept its
	// voice.
	EXPECT_EQ(soundSystem.GetIDForHandle(0), 0u) << "no voice was taken";
}

// A sound a mod replaces that the wave reader refuses plays as the game's
// own beneath it, the mod and the entry named for the title's notice.
TEST_F(AudioDevice, AModsSoundTheReaderRefusesGivesWayToTheGamesOwn) {
	const std::vector<uint8_t> tone = zoxAudioEncode::Wav(ToneSamples(100, 1, 22050, 440.0, 0.5), 1, 22050);
	// Thirty bytes end inside the format chunk: its body starts at byte 20, so 10 of its 16 bytes
	// are left.
	std::vector<uint8_t> cut(tone.begin(), tone.begin() + 30);
	// Each case has a path of its own, because waves are cached by path and a repeated one could
	// be answered from an earlier round.
	const struct {
		const char* what;
		const char* path;
		std::vector<uint8_t> modCopy;
		const char* why;
	} cases[] = {
		{"a header cut short", "sounds/mod_cut.wav", cut, ""},
		{"no wave at all", "sounds/mod_text.wav", std::vector<uint8_t>{'t', 'e', 'x', 't'}, ""},
		{"an empty file", "sounds/mod_empty.wav", {}, "the file is empty"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		MemoryPakFiles files;
		files.Set(c.path, tone);
		// Lays the mod's copy over the good tone set under the same path, so the reader meets the
		// refused bytes first.
		files.Override(c.path, std::string(c.modCopy.begin(), c.modCopy.end()));
		const int handle = soundSystem.Play(zoxStr(c.path), origin, 1.0f, 1.0f, 1.0f, 1.0f, 0);
		EXPECT_GE(handle, 0) << app.printed;
		ASSERT_NE(soundSystem.CachedWave(c.path), nullptr);
		EXPECT_TRUE(soundSystem.CachedWave(c.path)->Valid()) << "the game's own samples";
		ASSERT_EQ(files.refusedEntries.size(), 1u) << app.printed;
		// rfind from position 0 matches at the start or not at all. Where why is empty, the text
		// is fixed up to the opening bracket and the reader's reason is left open.
		EXPECT_EQ(files.refusedEntries[0].rfind(std::string("mods/override.zpf: ") + c.path + " (" + c.why, 0), 0u)
			<< files.refusedEntries[0];
		soundSystem.Stop(handle);
	}
}

TEST_F(AudioDevice, ReverbIsCachedByRecordAndFollowsTheGlobalEffect) {
	WriteTone("sounds/loop.wav", 0.5);
	// The records are static because an effect is cached under its record's address: that address
	// must stay valid and must not be reused by another record.
	static const reverbEffectInfo_t underwater = {0.36f, 0.9f, 0.6f, 0.01f, 1.49f, 0.1f, 0.6f, 0.007f, 1.2f, 0.011f,
		0.994f, 0.0f, 1};
	static const reverbEffectInfo_t hall = {1.0f, 1.0f, 0.32f, 0.6f, 3.0f, 0.8f, 0.1f, 0.02f, 1.0f, 0.03f, 0.994f,
		0.0f, 1};
	// A density outside EFX's range: refused, plays dry.
	static const reverbEffectInfo_t refused = {5.0f, 1.0f, 0.32f, 0.6f, 3.0f, 0.8f, 0.1f, 0.02f, 1.0f, 0.03f, 0.994f,
		0.0f, 1};

	// Started before any effect is set, to show that a change reaches sounds already playing.
	const int before = PlayLooping("sounds/loop.wav");
	soundSystem.SetGlobalEffect(&underwater);
	const uint32_t effect = soundSystem.GlobalEffect();
	ASSERT_NE(effect, 0u);
	EXPECT_TRUE(zoxEFX::alIsEffect(effect));
	EXPECT_EQ(soundSystem.Voice(before).Effect(), effect) << "playing voices take the new effect";
	const int after = PlayLooping("sounds/loop.wav");
	EXPECT_EQ(soundSystem.Voice(after).Effect(), effect) << "later sounds start with it";
	const int voice = PlayLooping("sounds/loop.wav", zoxAudio::SND_FLAG_VOICE);
	EXPECT_EQ(soundSystem.Voice(voice).Effect(), 0u) << "voice sounds stay dry";

	soundSystem.SetGlobalEffect(&hall);
	EXPECT_NE(soundSystem.GlobalEffect(), effect);
	// Going back to the first record must give the same effect name again, not a newly made one.
	soundSystem.SetGlobalEffect(&underwater);
	EXPECT_EQ(soundSystem.GlobalEffect(), effect) << "one effect per record address";

	// A refused record does not leave the previous effect in place: the global effect and the
	// playing voices go back to dry.
	soundSystem.SetGlobalEffect(&refused);
	EXPECT_EQ(soundSystem.GlobalEffect(), 0u);
	EXPECT_EQ(soundSystem.Voice(before).Effect(), 0u);

	// The global effect is 0 at this point, so an effect found on a voice can have come from this
	// call alone.
	soundSystem.SetEffect(&hall, after);
	EXPECT_NE(soundSystem.Voice(after).Effect(), 0u);
	EXPECT_EQ(soundSystem.Voice(before).Effect(), 0u) << "SetEffect rebinds one voice only";

	// Clearing the global effect also takes away the one that was bound to a single voice.
	soundSystem.SetGlobalEffect(nullptr);
	EXPECT_EQ(soundSystem.Voice(after).Effect(), 0u);
	// The underwater record already has a cached effect, so the 0 below shows that the setting
	// wins over the cache.
	snd_hardwarereverb.Force("0");
	soundSystem.SetGlobalEffect(&underwater);
	EXPECT_EQ(soundSystem.GlobalEffect(), 0u) << "hardware reverb turned off";
}

TEST_F(AudioDevice, TheLowPassGainSettingReachesTheFilter) {
	ASSERT_TRUE(zoxEFX::alIsFilter(soundSystem.LowPassFilter()));
	ALfloat gain = 0.0f;
	zoxEFX::alGetFilterf(soundSystem.LowPassFilter(), AL_LOWPASS_GAINHF, &gain);
	EXPECT_FLOAT_EQ(gain, 0.8f);
	// No frame update runs before the gain is read back, so the change of the setting itself has
	// to carry it to the filter.
	snd_lowpassgain.Set("0.25");
	zoxEFX::alGetFilterf(soundSystem.LowPassFilter(), AL_LOWPASS_GAINHF, &gain);
	EXPECT_FLOAT_EQ(gain, 0.25f);
}

// The filter has no cut-off frequency: a cut-off set away from its default
// says so once and leaves the gain as it was.
TEST_F(AudioDevice, TheCutOffSettingSaysOnceThatTheFilterHasNone) {
	const char* const said = "snd_lowpasscutofffreq has no effect: the low-pass filter has no cut-off frequency; "
							 "snd_lowpassgain sets how much of the high frequencies it lets through\n";
	const struct {
		const char* value;
		const char* printed;
	} steps[] = {{"6833", ""}, {"4000", said}, {"2000", ""}};
	// The order of the steps matters: 4000 brings the message, and 2000 prints nothing because it
	// has been said by then. The text is cleared each round, so the comparison covers what that
	// one Set printed.
	for (const auto& step : steps) {
		app.printed.clear();
		snd_lowpasscutofffreq.Set(step.value);
		EXPECT_EQ(app.printed, step.printed) << step.value;
		ALfloat gain = 0.0f;
		zoxEFX::alGetFilterf(soundSystem.LowPassFilter(), AL_LOWPASS_GAINHF, &gain);
		EXPECT_FLOAT_EQ(gain, snd_lowpassgain.GetFloat()) << step.value;
	}
	// The fixture's TearDown does not restore this setting.
	snd_lowpasscutofffreq.Force(snd_lowpasscutofffreq.GetDefault());
}

TEST_F(AudioDevice, TheListenerFollowsTheTransformAtTheFrameUpdate) {
	// A reference, so the writes below go straight into the sound system's own transform.
	zoxMatrix& m = soundSystem.m_listenerTransform;
	m = zoxMatrix();
	// Rotated a quarter turn about the up axis, moved to (10, 20, 30).
	m.m[0] = 0.0f;
	m.m[2] = -1.0f;
	m.m[8] = 1.0f;
	m.m[10] = 0.0f;
	m.m[12] = 10.0f;
	m.m[13] = 20.0f;
	m.m[14] = 30.0f;
	// Hands the transform to OpenAL; until then the changes are just numbers in the matrix.
	soundSystem.Update();
	ALfloat orientation[6] = {};
	alGetListenerfv(AL_ORIENTATION, orientation);
	// OpenAL takes the forward vector first, then the up vector. Forward is the negated third
	// entry of each axis, so -m[2] = 1 and -m[10] = 0: the listener looks along the positive x
	// axis.
	const float expected[6] = {-m.m[2], -m.m[6], -m.m[10], m.m[1], m.m[5], m.m[9]};
	for (int i = 0; i < 6; ++i) {
		EXPECT_FLOAT_EQ(orientation[i], expected[i]) << i;
	}
	ALfloat position[3] = {};
	alGetListenerfv(AL_POSITION, position);
	EXPECT_FLOAT_EQ(position[0], 10.0f);
	EXPECT_FLOAT_EQ(position[1], 20.0f);
	EXPECT_FLOAT_EQ(position[2], 30.0f);
	// The sound system outlives the test and the fixture does not reset this matrix, so a later
	// test would otherwise inherit the moved listener.
	soundSystem.m_listenerTransform = zoxMatrix();
}

}
