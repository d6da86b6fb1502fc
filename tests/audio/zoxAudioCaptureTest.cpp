// The sound device heard through OpenAL Soft's wave-file back end: each case
// opens the real device with the output going to a WAV file, plays a tone,
// closes the device and measures what was written. OpenAL Soft settles on
// its back end at its first call in a process, so each case runs in a child
// process of its own (a fresh start of this program) and the parent never
// opens a device: the other tests of the program keep the null output.
#include "audio/openal/zoxAudioOAL.h"
#include "audio/zoxAudioTestFixture.h"
#include "audio/zoxAudioWave.h"
#include "zoxAudioEncode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

const zoxVec3 captureOrigin(0.0f, 0.0f, 0.0f);
constexpr double tonePeak = 0.5;

class AudioCapture : public AudioFixture {
protected:
	// Nothing in the parent: the device opens in the child only.
	void SetUp() override {}
	void TearDown() override {}

	// The case's measure run in a child process with the wave back end; the
	// child's failures are printed with its output and fail the case.
	template <typename Measure>
	void InAProcessOfItsOwn(Measure measure) {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				Open();
				measure();
				Close();
				std::exit(::testing::Test::HasFailure() ? 1 : 0);
			},
			::testing::ExitedWithCode(0), "");
	}

	void Open() {
		m_capture = CaptureDeviceOutput(std::filesystem::temp_directory_path() /
			("zoxAudioCapture_" + std::to_string(::getpid())));
		AudioFixture::SetUp();
		WriteFile("sounds/tone.wav", zoxAudioEncode::Wav(ToneSamples(22050, 1, 22050, 440.0, tonePeak), 1, 22050));
		WriteFile("sounds/silence.wav", zoxAudioEncode::Wav(std::vector<int16_t>(22050, 0), 1, 22050));
	}
	void Close() {
		AudioFixture::TearDown();
		std::error_code ignored;
		std::filesystem::remove_all(std::filesystem::path(m_capture).parent_path(), ignored);
	}

	// Plays the tone (and, with duck, a silent voice sound beside it), closes
	// the device and answers the peak level of the captured output, 0..1.
	double CapturePeak(float volume, bool duck) {
		if (duck) {
			EXPECT_GE(soundSystem.Play(zoxStr("sounds/silence.wav"), captureOrigin, 1.0f, 0.0f, 4000.0f, 400.0f,
						  zoxAudio::SND_FLAG_VOICE | zoxAudio::SND_FLAG_RELATIVE | zoxAudio::SND_FLAG_LOOPING),
				0);
		}
		EXPECT_GE(soundSystem.Play(zoxStr("sounds/tone.wav"), captureOrigin, volume, 0.0f, 4000.0f, 400.0f,
					  zoxAudio::SND_FLAG_RELATIVE | zoxAudio::SND_FLAG_LOOPING),
			0);
		std::this_thread::sleep_for(std::chrono::milliseconds(400));
		soundSystem.Shutdown();

		std::ifstream file(m_capture, std::ios::binary);
		EXPECT_TRUE(file.good()) << "the wave back end wrote nothing";
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		waveParsed_s parsed;
		if (!zoxAudioWave::ParseWave(bytes.data(), bytes.size(), m_capture.c_str(), parsed)) {
			ADD_FAILURE() << parsed.message;
			return 0.0;
		}
		EXPECT_EQ(parsed.format.bitsPerSample, 16);
		EXPECT_EQ(parsed.format.channels, 2);
		const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data() + parsed.dataOffset);
		const size_t count = parsed.dataSize / 2;
		EXPECT_GT(count, 44100u / 10) << "less than a tenth of a second was captured";
		int peak = 0;
		for (size_t i = 0; i < count; ++i) {
			peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
		}
		return peak / 32768.0;
	}

	// The captured output as 16-bit stereo frames, read once the device closed.
	std::vector<int16_t> CapturedSamples() {
		std::ifstream file(m_capture, std::ios::binary);
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		waveParsed_s parsed;
		if (!zoxAudioWave::ParseWave(bytes.data(), bytes.size(), m_capture.c_str(), parsed)) {
			ADD_FAILURE() << parsed.message;
			return {};
		}
		const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data() + parsed.dataOffset);
		return std::vector<int16_t>(samples, samples + parsed.dataSize / 2);
	}

	std::string m_capture;
};

// OpenAL Soft pans a centred mono sound into both stereo channels at a fixed
// gain below 1; measured once against the tone's own peak, it lets the other
// cases check levels exactly.
TEST_F(AudioCapture, ASampleIsHeardAtItsVolumeTimesTheSoundVolume) {
	InAProcessOfItsOwn([this] {
		snd_volume.Force("1");
		const double full = CapturePeak(1.0f, false);
		EXPECT_GT(full, tonePeak * 0.4) << "the tone was not heard";
		EXPECT_LT(full, tonePeak * 1.05) << "louder than the sample itself";

		// A second device with the same output, at a quarter of the level.
		soundSystem.Init();
		snd_volume.Force("0.5");
		const double quarter = CapturePeak(0.5f, false);
		EXPECT_NEAR(quarter / full, 0.25, 0.02) << "full " << full << ", quarter " << quarter;
	});
}

// snd_showstarts names each sound started and the output frame it begins
// at, which is where the capture of the output turns from silence to sound.
TEST_F(AudioCapture, AStartedSoundIsReportedAtTheOutputFrameItBeginsAt) {
	InAProcessOfItsOwn([this] {
		snd_volume.Force("1");
		snd_showstarts.Force("1");
		// Half a second of silence first: a report counted from anywhere but the
		// output's first frame would miss the start by more than that.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (soundSystem.OutputFrame() < 44100 / 2 && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		ASSERT_GE(soundSystem.OutputFrame(), 44100 / 2) << "the device's output does not advance";
		app.printed.clear();
		ASSERT_GE(soundSystem.Play(zoxStr("sounds/tone.wav"), captureOrigin, 1.0f, 0.0f, 4000.0f, 400.0f,
					  zoxAudio::SND_FLAG_RELATIVE | zoxAudio::SND_FLAG_LOOPING),
			0);
		const std::string printed = app.printed;
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		soundSystem.Shutdown();
		snd_showstarts.Force("0");

		const std::string lead = "Sound sounds/tone.wav started at output frame ";
		ASSERT_EQ(printed.rfind(lead, 0), 0u) << printed;
		const long long reported = std::atoll(printed.c_str() + lead.size());
		const std::vector<int16_t> samples = CapturedSamples();
		size_t first = 0;
		while (first < samples.size() / 2 && std::abs(samples[first * 2]) < 300) {
			++first;
		}
		ASSERT_LT(first, samples.size() / 2) << "the tone was not heard";
		// From the reported frame on, within the mixer's next updates (a fifth of
		// a second leaves room for a busy machine's mixer to fall behind).
		EXPECT_GE(static_cast<long long>(first), reported) << "heard before it was reported";
		EXPECT_LE(static_cast<long long>(first), reported + 44100 / 5) << "reported at " << reported << ", heard at " << first;
	});
}

TEST_F(AudioCapture, AVoiceSoundDucksOtherSoundsToAThird) {
	InAProcessOfItsOwn([this] {
		snd_volume.Force("1");
		const double alone = CapturePeak(1.0f, false);
		soundSystem.Init();
		const double ducked = CapturePeak(1.0f, true);
		ASSERT_GT(alone, 0.1) << "the tone was not heard";
		EXPECT_NEAR(ducked / alone, zoxAudioOAL::duckedFactor, 0.02) << "alone " << alone << ", ducked " << ducked;
	});
}

}
