#pragma once
// The audio tests' fixture: a temporary base folder served as loose files by
// the real virtual file system, a platform application whose fatal error
// throws (and which records what is printed), and the real sound device on
// whatever OpenAL back end the environment chooses (the null one under make
// test). Helpers make tone samples.
#include "audio/openal/zoxAudioOAL.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using AudioTestApp = ThrowingFakeApp;

// count frames of a sine at frequency Hz and the given peak (0..1), interleaved over channels.
inline std::vector<int16_t> ToneSamples(size_t frames, int channels, int rate, double frequency, double peak) {
	std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
	for (size_t i = 0; i < frames; ++i) {
		const double value = peak * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
		for (int c = 0; c < channels; ++c) {
			samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
				static_cast<int16_t>(std::lround(value * 32767.0));
		}
	}
	return samples;
}

// Sends the sound device's output of this process to folder/out.wav through
// OpenAL Soft's wave-file back end (16-bit stereo at 44.1 kHz), written as
// the device closes; answers the file's path. The back end is chosen when
// OpenAL starts: call before the process's first device.
inline std::string CaptureDeviceOutput(const std::filesystem::path& folder) {
	std::filesystem::create_directories(folder);
	const std::string capture = (folder / "out.wav").string();
	const std::string config = (folder / "alsoft.conf").string();
	std::ofstream(config) << "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\n"
						  << "[wave]\nfile = " << capture << "\n";
	setenv("ALSOFT_DRIVERS", "wave", 1);
	setenv("ALSOFT_CONF", config.c_str(), 1);
	return capture;
}

class AudioFixture : public ::testing::Test {
protected:
	void SetUp() override {
		m_base = NewTestFolder("zoxAudio");
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		m_previousFiles = zox::cPakFiles;
		m_files.Init();
		zf_basepath.Force(m_base.string().c_str());
		developer.Force("1");
		zox::cPakFiles = &m_files;
		zoxAudio::InitAPI();
	}
	void TearDown() override {
		StopDevice();
		zox::cAudio = nullptr;
		zox::cPakFiles = m_previousFiles;
		m_files.Shutdown();
		developer.Force("0");
		for (zoxCvar* setting : {&snd_volume, &snd_voicelanguage, &snd_hardwarereverb, &snd_lowpassfilter,
				 &snd_lowpassgain, &snd_showstarts}) {
			setting->Force(setting->GetDefault());
		}
		zoxPlatform::cApp = m_previousApp;
		RemoveTestFolder(m_base);
	}
	virtual void StopDevice() { soundSystem.Shutdown(); }

	void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) { WriteFileBytes(m_base / name, bytes); }
	size_t Count(const std::string& text) const {
		size_t count = 0;
		for (size_t at = app.printed.find(text); at != std::string::npos; at = app.printed.find(text, at + 1)) {
			++count;
		}
		return count;
	}

	AudioTestApp app;
	std::filesystem::path m_base;

private:
	zoxPlatformApp* m_previousApp = nullptr;
	zoxPakFile* m_previousFiles = nullptr;
	zoxPakFileLocal m_files;
};
