// voicegen: makes the spoken lines of one voice of the data pack from its
// recipe. Each line is spoken by espeak-ng (run directly, never through a
// shell), then trimmed of silence, filtered and levelled here and written as
// a canonical WAV file (44-byte header, mono, 16-bit). espeak-ng synthesises
// from rules, so the same recipe and package version give the same bytes.
//
// usage: voicegen RECIPE.voice OUTPUT_FOLDER
//
// Recipe lines ("#" starts a comment):
//   folder PATH                  pack folder of the lines ("sounds/bikecomp")
//   voice NAME                   file names are NAME_CODE.wav
//   speaker LANG ESPEAK_VOICE    espeak-ng voice for a language (en, fr, de)
//   pitch N, speed N             espeak-ng pitch 0..99 and words per minute
//   filter radio|plain           radio: the bike computer's narrow speaker
//   line LANG CODE TEXT...       one line; LANG other than en goes under
//                                localized/LANG/
#include "zoxAudioEncode.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct line_s {
	std::string language;
	std::string code;
	std::string text;
};

int Fail(const std::string& text) {
	std::fprintf(stderr, "voicegen: %s\n", text.c_str());
	return 1;
}

// espeak-ng -v VOICE -p PITCH -s SPEED -w FILE TEXT, without a shell.
bool Speak(const std::string& voice, int pitch, int speed, const std::string& file, const std::string& text) {
	const std::string pitchText = std::to_string(pitch);
	const std::string speedText = std::to_string(speed);
	std::vector<const char*> args = {"espeak-ng", "-v", voice.c_str(), "-p", pitchText.c_str(), "-s",
		speedText.c_str(), "-w", file.c_str(), text.c_str(), nullptr};
	const pid_t child = fork();
	if (child < 0) {
		return false;
	}
	if (child == 0) {
		execvp("espeak-ng", const_cast<char* const*>(args.data()));
		_exit(127);
	}
	int status = 0;
	if (waitpid(child, &status, 0) != child) {
		return false;
	}
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The mono 16-bit samples of a WAV file espeak-ng wrote; empty on failure.
std::vector<int16_t> ReadSamples(const std::string& file, int& rate) {
	std::ifstream in(file, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	auto u32 = [&](size_t at) {
		return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
			uint32_t(bytes[at + 3]) << 24;
	};
	std::vector<int16_t> samples;
	if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") {
		return samples;
	}
	size_t at = 12;
	bool format = false;
	while (at + 8 <= bytes.size()) {
		const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
		size_t size = u32(at + 4);
		const size_t body = at + 8;
		size = std::min(size, bytes.size() - body);
		if (id == "fmt " && size >= 16) {
			const int channels = bytes[body + 2] | bytes[body + 3] << 8;
			const int bits = bytes[body + 14] | bytes[body + 15] << 8;
			rate = static_cast<int>(u32(body + 4));
			format = channels == 1 && bits == 16;
		} else if (id == "data" && format) {
			for (size_t i = 0; i + 1 < size; i += 2) {
				samples.push_back(static_cast<int16_t>(bytes[body + i] | bytes[body + i + 1] << 8));
			}
			break;
		}
		at = body + size + (size & 1);
	}
	return samples;
}

// Trimmed of leading and trailing silence, band-limited, levelled to a fixed peak.
std::vector<int16_t> Shape(const std::vector<int16_t>& input, int rate, bool radio) {
	const int threshold = 300;
	size_t first = 0;
	size_t last = input.size();
	while (first < last && std::abs(input[first]) < threshold) {
		++first;
	}
	while (last > first && std::abs(input[last - 1]) < threshold) {
		--last;
	}
	const size_t pad = static_cast<size_t>(rate / 50);
	first = first > pad ? first - pad : 0;
	last = std::min(input.size(), last + pad);
	std::vector<double> signal;
	for (size_t i = first; i < last; ++i) {
		signal.push_back(input[i] / 32768.0);
	}
	// One-pole high- and low-pass: a small speaker's band for the computer,
	// only the rumble taken out for riders.
	const double highCut = radio ? 400.0 : 90.0;
	const double lowCut = radio ? 3200.0 : 9000.0;
	const double dt = 1.0 / rate;
	const double highA = 1.0 / (1.0 + 2.0 * M_PI * highCut * dt);
	const double lowRc = 1.0 / (2.0 * M_PI * lowCut);
	const double lowA = dt / (lowRc + dt);
	double previousIn = 0.0;
	double high = 0.0;
	double low = 0.0;
	double peak = 0.0;
	for (double& sample : signal) {
		high = highA * (high + sample - previousIn);
		previousIn = sample;
		low += lowA * (high - low);
		sample = radio ? std::tanh(low * 2.5) : low;
		peak = std::max(peak, std::abs(sample));
	}
	const double gain = peak > 0.0 ? 0.85 / peak : 0.0;
	std::vector<int16_t> output;
	output.reserve(signal.size());
	for (double sample : signal) {
		output.push_back(static_cast<int16_t>(std::lround(std::clamp(sample * gain, -1.0, 1.0) * 32767.0)));
	}
	return output;
}

}

int main(int argc, char** argv) {
	if (argc != 3) {
		return Fail("usage: voicegen RECIPE.voice OUTPUT_FOLDER");
	}
	std::string folder;
	std::string voice;
	std::map<std::string, std::string> speakers;
	int pitch = 50;
	int speed = 160;
	bool radio = false;
	std::vector<line_s> lines;
	const std::string error = zoxAudioEncode::ReadRecipe(argv[1], [&](const std::string& key, std::istringstream& words) {
		if (key == "folder") {
			return static_cast<bool>(words >> folder);
		}
		if (key == "voice") {
			return static_cast<bool>(words >> voice);
		}
		if (key == "speaker") {
			std::string language;
			std::string name;
			if (!(words >> language >> name)) {
				return false;
			}
			speakers[language] = name;
			return true;
		}
		if (key == "pitch") {
			return static_cast<bool>(words >> pitch) && pitch >= 0 && pitch <= 99;
		}
		if (key == "speed") {
			return static_cast<bool>(words >> speed) && speed >= 80 && speed <= 450;
		}
		if (key == "filter") {
			std::string kind;
			words >> kind;
			radio = kind == "radio";
			return kind == "radio" || kind == "plain";
		}
		if (key == "line") {
			line_s line;
			if (!(words >> line.language >> line.code)) {
				return false;
			}
			std::getline(words >> std::ws, line.text);
			// A leading dash would read as an option of espeak-ng.
			if (line.text.empty() || line.text[0] == '-' || speakers.count(line.language) == 0) {
				return false;
			}
			lines.push_back(line);
			return true;
		}
		return false;
	});
	if (!error.empty()) {
		return Fail(error);
	}
	if (folder.empty() || voice.empty() || lines.empty()) {
		return Fail(std::string(argv[1]) + ": needs a folder, a voice and lines");
	}
	const std::string output = argv[2];
	const std::string scratch = output + "/" + voice + ".speaking.wav";
	std::error_code ignored;
	std::filesystem::create_directories(output, ignored);
	for (const line_s& line : lines) {
		const std::string prefix = line.language == "en" ? "" : "localized/" + line.language + "/";
		const std::string path = output + "/" + prefix + folder + "/" + voice + "_" + line.code + ".wav";
		if (!Speak(speakers[line.language], pitch, speed, scratch, line.text)) {
			return Fail("espeak-ng failed on " + line.language + " " + line.code + " (is it installed? tools/install-deps)");
		}
		int rate = 22050;
		const std::vector<int16_t> spoken = ReadSamples(scratch, rate);
		if (spoken.empty()) {
			return Fail("espeak-ng wrote no usable samples for " + line.language + " " + line.code);
		}
		if (!zoxAudioEncode::WriteFile(path, zoxAudioEncode::Wav(Shape(spoken, rate, radio), 1, rate))) {
			return Fail("cannot write " + path);
		}
	}
	std::remove(scratch.c_str());
	return 0;
}
