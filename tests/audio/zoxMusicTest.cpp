/*
 * Exercises music playback from the decoders up to the console command. Most tests write encoded
 * tones to disk, start them through the shared musicLocal and then poll its state against a time
 * limit, because decoding runs on a thread of its own. Where exact bytes matter, a private
 * zoxMusicOAL or zoxFlacDecoder is driven by hand on the test's own thread, so timing plays no
 * part. The fixture brings musicLocal up after the audio device and takes it down before it. Tests
 * that change snd_musicvolume put it back to 1.0 at their end, since the variable is shared as
 * well.
 */
#include "audio/zoxMusic.h"

#include "audio/openal/zoxMusicOAL.h"
#include "audio/zoxAudioTestFixture.h"
#include "audio/zoxFlacDecoder.h"
#include "core/zoxCommand.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxStr.h"
#include "zoxAudioEncode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int rate = 44100;

// A stereo tone, in the format named by extension.
std::vector<uint8_t> Track(const std::string& extension, double seconds, int channels = 2) {
	// The frame count is the truncated product: 0.5 s gives 22050 frames, each holding one sample
	// per channel.
	const std::vector<int16_t> samples =
		ToneSamples(static_cast<size_t>(seconds * rate), channels, rate, 330.0, 0.5);
	// The comparison is exact and case-sensitive, and everything but ".flac" becomes Vorbis. A
	// file to be named .FLAC must therefore still ask for ".flac" here.
	return extension == ".flac" ? zoxAudioEncode::Flac(samples, channels, rate)
								: zoxAudioEncode::Vorbis(samples, channels, rate, 4242);
}

// Polls pred about every 5 ms and returns as soon as it holds, so a generous limit costs time only
// when a test is failing.
template <typename P>
bool WaitFor(P pred, std::chrono::milliseconds limit) {
	const auto end = clock_type::now() + limit;
	while (clock_type::now() < end) {
		if (pred()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	// One last look after the deadline counts a condition that came true during the final sleep,
	// and means pred runs at least once even with a limit of zero.
	return pred();
}

class Music : public AudioFixture {
protected:
	void SetUp() override {
		AudioFixture::SetUp();
		musicLocal.Init();
	}
	void StopDevice() override {
		// The reverse of SetUp: the player is shut down while the device is still there.
		musicLocal.Shutdown();
		AudioFixture::StopDevice();
	}
};

// The decoding half alone: exact samples for FLAC, and a looping stream wraps
// inside one fill.
TEST_F(Music, DecodedStreamsMatchTheirSourceAndWrapInsideOneFill) {
	const size_t frames = 4410; // 0.1 s, far less than one fill
	const std::vector<int16_t> source = ToneSamples(frames, 2, rate, 330.0, 0.5);
	WriteFile("music/OGG/01_flac.flac", zoxAudioEncode::Flac(source, 2, rate));
	WriteFile("music/OGG/02_ogg.ogg", zoxAudioEncode::Vorbis(source, 2, rate, 7));
	// 4410 frames of two 16-bit samples are 17640 bytes. The looping check below compares the
	// second 17640 bytes with the first, so it relies on bufferSize being at least 35280.
	const size_t streamBytes = frames * 2 * sizeof(int16_t);
	for (const char* name : {"music/OGG/01_flac.flac", "music/OGG/02_ogg.ogg"}) {
		// Vorbis is lossy, so only the FLAC stream can be compared with the source samples.
		const bool flac = std::strstr(name, ".flac") != nullptr;
		std::vector<uint8_t> block(zoxMusicOAL::bufferSize);
		for (bool loop : {false, true}) {
			// A fresh player for each pass keeps the read position and the stop request of one
			// pass out of the next.
			zoxMusicOAL player;
			ASSERT_EQ(player.OpenStream((m_base / name).string().c_str()), 1) << name;
			EXPECT_EQ(player.StreamChannels(), 2) << name;
			EXPECT_EQ(player.StreamRate(), rate) << name;
			player.SetLooping(loop);
			// Called directly rather than through Play, so the result of a single fill can be
			// examined.
			const size_t filled = player.FillBuffer(block.data(), block.size());
			if (!loop) {
				EXPECT_EQ(filled, streamBytes) << name << ": the whole stream, then its end";
				EXPECT_TRUE(player.StopRequested()) << name << ": a stream that ends asks its thread to stop";
			} else {
				EXPECT_EQ(filled, block.size()) << name << ": a looping stream fills the block";
				EXPECT_FALSE(player.StopRequested()) << name;
				// Comparing the block with itself, not with the source, lets the same check serve
				// the lossy format too.
				EXPECT_EQ(std::memcmp(block.data() + streamBytes, block.data(), streamBytes), 0)
					<< name << ": the second pass must repeat the first exactly";
			}
			if (flac) {
				EXPECT_EQ(std::memcmp(block.data(), source.data(), streamBytes), 0) << "FLAC is lossless";
			}
			player.CloseStream();
		}
	}
}

TEST_F(Music, ABadFileOrNameWarnsAndLeavesThePlayerIdle) {
	// Bytes of 0x5a match neither the "OggS" nor the "fLaC" signature, so the name is acceptable
	// and only the content is at fault.
	WriteFile("music/OGG/03_noise.ogg", std::vector<uint8_t>(5000, 0x5a));
	WriteFile("music/OGG/04_noise.flac", std::vector<uint8_t>(5000, 0x5a));
	// This and the next file hold valid Vorbis data, so their refusal can only come from the name.
	WriteFile("music/OGG/05_text.txt", Track(".ogg", 0.2));
	WriteFile("music/OGG/noextension", Track(".ogg", 0.2));
	WriteFile("outside.ogg", Track(".ogg", 0.2));
	// Each warning is the tail of the expected message, matched as a substring. A missing .txt
	// must report "not found" while an existing one reports its extension, so the file's absence
	// takes precedence over the extension rule.
	const struct {
		const char* name;
		const char* warning;
	} cases[] = {
		{"music/OGG/03_noise.ogg", "isn't ogg vorbis or is corrupt\n"},
		{"music/OGG/missing.ogg", "music/OGG/missing.ogg' not found\n"},
		{"music/OGG/04_noise.flac", "failed to init decoder\n"},
		{"music/OGG/missing.flac", "music/OGG/missing.flac' not found\n"},
		{"music/OGG/missing.txt", "music/OGG/missing.txt' not found\n"},
		{"music/OGG/05_text.txt", "needs .ogg or .flac extension.\n"},
		{"music/OGG/noextension", "needs .ogg or .flac extension.\n"},
		{"music/../../outside.ogg", "is outside the base folder\n"},
		{"/etc/passwd.ogg", "is outside the base folder\n"},
	};
	for (const auto& c : cases) {
		// Cleared for each case so that an earlier warning cannot satisfy a later one.
		app.printed.clear();
		EXPECT_EQ(musicLocal.Play(zoxStr(c.name), true), 0) << c.name;
		EXPECT_NE(app.printed.find(c.warning), std::string::npos) << c.name << ": printed " << app.printed;
		EXPECT_FALSE(musicLocal.IsStreaming()) << c.name;
		EXPECT_FALSE(musicLocal.Playing()) << c.name;
	}
	musicLocal.Shutdown();
	// Play's results are kept apart: 1 for started, 0 for a file it refused with a warning, and -1
	// when the player is not initialised, even though this file would be refused anyway.
	EXPECT_EQ(musicLocal.Play(zoxStr("music/OGG/03_noise.ogg"), true), -1) << "not initialised";
}

// Both formats, with any case of extension: stream, loop past their length, pause and resume, stop quickly.
TEST_F(Music, TracksStreamLoopPauseAndStopWithinABoundedTime) {
	WriteFile("music/OGG/10_track.OGG", Track(".ogg", 0.3));
	WriteFile("music/OGG/11_track.FLAC", Track(".flac", 0.3));
	for (const char* name : {"music/OGG/10_track.OGG", "music/OGG/11_track.FLAC"}) {
		ASSERT_EQ(musicLocal.Play(zoxStr(name), true), 1) << name << app.printed;
		EXPECT_TRUE(musicLocal.IsStreaming());
		// IsStreaming must hold as soon as Play returns, but Playing is given up to two seconds to
		// follow.
		EXPECT_TRUE(WaitFor([] { return musicLocal.Playing(); }, std::chrono::seconds(2))) << name;
		// Well past the track's own length it still plays: it loops.
		std::this_thread::sleep_for(std::chrono::milliseconds(450));
		EXPECT_TRUE(musicLocal.Playing()) << name;
		// The end of a stream that does not loop sets this request, so finding it clear after 450
		// ms of a 300 ms track shows that the end was wrapped.
		EXPECT_FALSE(musicLocal.StopRequested()) << name;

		musicLocal.Pause();
		EXPECT_TRUE(musicLocal.Paused()) << name;
		EXPECT_FALSE(musicLocal.Playing()) << name;
		musicLocal.Resume();
		EXPECT_TRUE(musicLocal.Playing()) << name;

		const auto before = clock_type::now();
		musicLocal.Stop();
		const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - before);
		EXPECT_LT(took.count(), 1000) << name << ": the decoder thread took too long to stop";
		// Checked without waiting: when Stop returns, the flags must be down and the stream closed
		// already.
		EXPECT_FALSE(musicLocal.IsStreaming());
		EXPECT_FALSE(musicLocal.Playing());
		EXPECT_FALSE(musicLocal.StreamOpen());
	}
}

TEST_F(Music, AShortTrackWithoutLoopingDrainsButStaysOpenUntilStop) {
	WriteFile("music/OGG/12_short.ogg", Track(".ogg", 0.2));
	ASSERT_EQ(musicLocal.Play(zoxStr("music/OGG/12_short.ogg"), false), 1);
	// The end comes in two stages. First the decoder runs out of data and requests its stop, then
	// the sound already queued plays out and Playing turns false.
	EXPECT_TRUE(WaitFor([] { return musicLocal.StopRequested(); }, std::chrono::seconds(1)));
	EXPECT_TRUE(WaitFor([] { return !musicLocal.Playing(); }, std::chrono::seconds(3))) << "the track never ended";
	EXPECT_TRUE(musicLocal.IsStreaming()) << "playing stays set until Stop";
	musicLocal.Stop();
	EXPECT_FALSE(musicLocal.IsStreaming());
}

// Streams with nothing to play, looping: the thread must end by itself rather than spin.
TEST_F(Music, AnEmptyLoopingStreamEndsItsThread) {
	WriteFile("music/OGG/13_empty.flac", zoxAudioEncode::Flac({}, 2, rate));
	WriteFile("music/OGG/14_empty.ogg", zoxAudioEncode::Vorbis({}, 2, rate, 9));
	for (const char* name : {"music/OGG/13_empty.flac", "music/OGG/14_empty.ogg"}) {
		app.printed.clear();
		const int result = musicLocal.Play(zoxStr(name), true);
		// Either outcome is accepted for an empty stream: refused with a warning, or started and
		// then ended by its own thread.
		if (result == 0) {
			// Refused at the open with a warning is just as good.
			EXPECT_NE(app.printed.find("File '"), std::string::npos) << name;
			continue;
		}
		ASSERT_EQ(result, 1) << name;
		EXPECT_TRUE(WaitFor([] { return musicLocal.StopRequested(); }, std::chrono::seconds(1)))
			<< name << ": the decoder thread kept running on an empty stream";
		musicLocal.Stop();
	}
}

TEST_F(Music, FadeOutLowersTheGainLinearlyThenStops) {
	WriteFile("music/OGG/15_fade.ogg", Track(".ogg", 0.5));
	// Set before Play, because the checks below expect the track to start at this volume.
	snd_musicvolume.Force("0.5");
	ASSERT_EQ(musicLocal.Play(zoxStr("music/OGG/15_fade.ogg"), true), 1);
	EXPECT_FLOAT_EQ(musicLocal.GetCurrentVolume(), 0.5f);
	EXPECT_FLOAT_EQ(musicLocal.SourceGain(), 0.5f);
	musicLocal.FadeOut(2000);
	EXPECT_TRUE(musicLocal.FadingOut());
	// Ticks are in seconds while FadeOut takes milliseconds. The expected gains equal the volume
	// times the share of the fade left: 0.5 * (1 - 0.5/2) = 0.375, then 0.5 * (1 - 1/2) = 0.25.
	// Setting the volume to 0.8 does not move the gain by itself, but the next tick uses it: 0.8 *
	// (1 - 1.5/2) = 0.2. The last tick reaches 2 s and ends the fade.
	const struct {
		float tick;
		float setVolume; // < 0: none
		float gain;
		bool fading;
	} steps[] = {
		{0.5f, -1.0f, 0.375f, true},
		{0.5f, -1.0f, 0.25f, true},
		// A volume change during the fade leaves the gain alone and restarts from it.
		{0.0f, 0.8f, 0.25f, true},
		{0.5f, -1.0f, 0.2f, true},
		{0.5f, -1.0f, 0.2f, false},
	};
	for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
		if (steps[i].setVolume >= 0.0f) {
			musicLocal.SetVolume(steps[i].setVolume);
		} else {
			musicLocal.FadingTick(steps[i].tick);
		}
		EXPECT_EQ(musicLocal.FadingOut(), steps[i].fading) << "step " << i;
		// The gain is compared only while the fade runs, so the gain in the last row is not used.
		if (steps[i].fading) {
			EXPECT_NEAR(musicLocal.SourceGain(), steps[i].gain, 1e-5f) << "step " << i;
		}
	}
	EXPECT_FALSE(musicLocal.IsStreaming()) << "the fade's end stops the music";

	// Silent music stops at once.
	ASSERT_EQ(musicLocal.Play(zoxStr("music/OGG/15_fade.ogg"), true), 1);
	musicLocal.SetVolume(0.0f);
	// No tick follows: with the volume at zero, FadeOut itself has to stop the music.
	musicLocal.FadeOut(1000);
	EXPECT_FALSE(musicLocal.IsStreaming());
	EXPECT_FALSE(musicLocal.FadingOut());
	snd_musicvolume.Force("1.0");
}

TEST_F(Music, FadesFollowTheSoundDevicesFrameUpdate) {
	WriteFile("music/OGG/16_fade.flac", Track(".flac", 0.5));
	ASSERT_EQ(musicLocal.Play(zoxStr("music/OGG/16_fade.flac"), true), 1);
	musicLocal.FadeOut(100);
	soundSystem.Update();
	EXPECT_TRUE(WaitFor(
		[] {
			// The predicate drives the fade as well as checking it: each poll runs one frame
			// update, and the fade's end shows as the stream stopping.
			soundSystem.Update();
			return !musicLocal.IsStreaming();
		},
		std::chrono::seconds(2)))
		<< "the device's frame update never advanced the fade";
}

TEST_F(Music, AnImageInMemoryPlaysAndIsOwnedOnlyWhenItStarts) {
	const std::vector<uint8_t> track = Track(".ogg", 0.3);
	// A bare array, because a Play that returns 1 takes it over and the test must not delete it.
	unsigned char* data = new unsigned char[track.size()];
	std::memcpy(data, track.data(), track.size());
	ASSERT_EQ(musicLocal.Play(data, static_cast<int>(track.size()), true), 1);
	EXPECT_TRUE(WaitFor([] { return musicLocal.Playing(); }, std::chrono::seconds(2)));
	musicLocal.Stop(); // releases data through the stream's close

	// Held by a unique_ptr, because a refused image stays with the caller, who has to free it.
	std::unique_ptr<unsigned char[]> noise(new unsigned char[4000]);
	std::memset(noise.get(), 0x33, 4000);
	app.printed.clear();
	EXPECT_EQ(musicLocal.Play(noise.get(), 4000, true), 0);
	EXPECT_NE(app.printed.find("Data isn't ogg vorbis or is corrupt\n"), std::string::npos);
	EXPECT_EQ(musicLocal.Play(nullptr, 10, true), -1);
}

TEST_F(Music, TestMusicPlaysItsArgumentLooping) {
	WriteFile("music/OGG/17_cmd.ogg", Track(".ogg", 0.2));
	zox::cCommands->Execute("testmusic");
	EXPECT_NE(app.printed.find("testmusic <file>\n"), std::string::npos);
	EXPECT_FALSE(musicLocal.IsStreaming());
	zox::cCommands->Execute("testmusic music/OGG/17_cmd.ogg");
	EXPECT_TRUE(musicLocal.IsStreaming()) << app.printed;
	// 350 ms is well past the 200 ms track, so a command that did not loop would have requested
	// its stop by now.
	std::this_thread::sleep_for(std::chrono::milliseconds(350));
	EXPECT_FALSE(musicLocal.StopRequested()) << "testmusic loops";
	musicLocal.Stop();

	// A missing file in either format, or in a folder that is not there, is not found.
	for (const char* missing : {"music/OGG/99_none.ogg", "music/FLAC/99_none.flac", "music/OGG/17_cmd.ogg/x.ogg"}) {
		app.printed.clear();
		zox::cCommands->Execute((std::string("testmusic ") + missing).c_str());
		EXPECT_FALSE(musicLocal.IsStreaming()) << missing;
		EXPECT_NE(app.printed.find(std::string(missing) + "' not found\n"), std::string::npos) << app.printed;
		// Neither decoder's complaint may appear: a missing file has to be reported as missing,
		// not as bad data.
		EXPECT_EQ(app.printed.find("corrupt"), std::string::npos) << app.printed;
		EXPECT_EQ(app.printed.find("failed to init decoder"), std::string::npos) << app.printed;
	}
}

TEST_F(Music, ShutdownWhilePlayingJoinsTheDecoderThread) {
	WriteFile("music/OGG/18_title.ogg", Track(".ogg", 0.3));
	ASSERT_EQ(musicLocal.Play(zoxStr("music/OGG/18_title.ogg"), true), 1);
	// No Stop comes first, so Shutdown has to end the running thread and close the stream itself.
	musicLocal.Shutdown();
	EXPECT_FALSE(musicLocal.IsStreaming());
	EXPECT_FALSE(musicLocal.StreamOpen());
}

TEST_F(Music, MusicVolumeFollowsTheSettingWithinItsRange) {
	ASSERT_EQ(zox::cMusic, &musicLocal);
	// The upper-case lookup must find the same variable, so names are matched without regard to
	// case.
	ASSERT_EQ(zox::cCvars->Get("SND_MUSICVOLUME"), &snd_musicvolume);
	EXPECT_EQ(snd_musicvolume.GetFlags(), static_cast<uint32_t>(CVF_FLOAT | CVF_CONFIG));
	EXPECT_STREQ(snd_musicvolume.GetDefault(), "1.0");
	EXPECT_STREQ(snd_musicvolume.GetDescription(), "Music volume");

	struct {
		const char* text;
		float volume;
	} const cases[] = {{"0.5", 0.5f}, {"2", 1.0f}, {"-1", 0.0f}};
	for (const auto& c : cases) {
		zox::cCvars->Set("snd_musicvolume", c.text);
		// The game thread's per-frame rule: set the player's volume when it differs.
		for (int frame = 0; frame < 2; ++frame) {
			if (zox::cMusic->m_fVolume != snd_musicvolume.GetFloat()) {
				zox::cMusic->SetVolume(snd_musicvolume.GetFloat());
			}
		}
		EXPECT_EQ(zox::cMusic->m_fVolume, c.volume) << c.text;
		EXPECT_EQ(musicLocal.SourceGain(), c.volume) << c.text;
	}
	zox::cCvars->Set("snd_musicvolume", "1.0");
}

// The project's own tracks, as the build made them: named by track number,
// Ogg Vorbis, and decodable to their end.
TEST(zoxMusicTracks, GeneratedTracksDecodeToTheirEnd) {
	size_t tracks = 0;
	for (const auto& entry : std::filesystem::directory_iterator(ZOX_MUSIC_DIR)) {
		const std::string name = entry.path().filename().string();
		if (entry.path().extension() != ".ogg") {
			continue;
		}
		++tracks;
		// The length test comes first so that the indexing stays in bounds, and the casts are
		// needed because isdigit is undefined for negative char values.
		EXPECT_TRUE(name.size() > 3 && std::isdigit(static_cast<unsigned char>(name[0])) &&
			std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '_')
			<< name << ": the game finds tracks by a two-digit number and an underscore";
		ScopedFakePlatformApp scope;
		zoxMusicOAL player;
		ASSERT_EQ(player.OpenStream(entry.path().string().c_str()), 1) << name << scope.app.printed;
		EXPECT_EQ(player.StreamRate(), 44100) << name;
		EXPECT_EQ(player.StreamChannels(), 2) << name;
		std::vector<uint8_t> block(zoxMusicOAL::bufferSize);
		size_t bytes = 0;
		// Looping is never switched on, so the stream should end by itself. The cap of 1000 fills
		// turns one that does not into a failure instead of a hang.
		for (int fill = 0; fill < 1000 && !player.StopRequested(); ++fill) {
			bytes += player.FillBuffer(block.data(), block.size());
		}
		EXPECT_TRUE(player.StopRequested()) << name << ": never reached its end";
		// A stereo 16-bit frame is 4 bytes, so five seconds are 44100 * 4 * 5 = 882000 bytes.
		EXPECT_GT(bytes, 44100u * 4 * 5) << name << ": shorter than five seconds";
		player.CloseStream();
	}
	// Without this count an empty folder would pass, as the loop would have checked nothing.
	EXPECT_GE(tracks, 2u) << "the credits and title tracks are missing from " << ZOX_MUSIC_DIR;
}

// The FLAC reader on its own: at most 4096 samples per read, 16-bit samples
// in the top bits, and a rewind.
TEST(zoxFlacDecoder, ReadsAtMostFourThousandSamplesInTheTopBits) {
	// 6000 samples exceed the 4096 allowed per read, so a full pass takes at least two reads.
	const std::vector<int16_t> source = ToneSamples(6000, 1, 22050, 100.0, 0.9);
	const std::vector<uint8_t> bytes = zoxAudioEncode::Flac(source, 1, 22050);
	// The stream reads straight from bytes, which must therefore outlive the decoder. Casting away
	// const is acceptable because the mode is read-only.
	FILE* file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
	zoxFlacDecoder* decoder = zoxFlacDecoder::Open(file);
	ASSERT_NE(decoder, nullptr);
	EXPECT_EQ(decoder->Channels(), 1u);
	EXPECT_EQ(decoder->SampleRate(), 22050u);
	for (int pass = 0; pass < 2; ++pass) {
		// Larger than the source, so the loop ends on the decoder's 0 and not for want of room.
		std::vector<int32_t> out(10000);
		size_t total = 0;
		for (size_t got; (got = decoder->ReadS32(out.size() - total, out.data() + total)) != 0;) {
			EXPECT_LE(got, zoxFlacDecoder::maxSamplesPerRead);
			total += got;
		}
		ASSERT_EQ(total, source.size()) << "pass " << pass;
		for (size_t i = 0; i < total; ++i) {
			// A source sample of 1000 arrives as 1000 * 65536 = 65536000: shifting right by 16
			// restores it, sign included, and the low half must be zero.
			ASSERT_EQ(out[i] >> 16, source[i]) << "sample " << i;
			ASSERT_EQ(out[i] & 0xffff, 0) << "sample " << i;
		}
		ASSERT_TRUE(decoder->SeekToStart());
	}
	zoxFlacDecoder::Close(decoder);
	// The signature is right but what follows is not a valid stream, so matching the first four
	// bytes must not be enough to open it.
	EXPECT_EQ(zoxFlacDecoder::Open(fmemopen(const_cast<char*>("fLaC junk junk junk"), 19, "rb")), nullptr);
}

}
