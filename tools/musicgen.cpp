// musicgen: makes one music track from its recipe, an Ogg Vorbis file (or
// FLAC when the output ends in ".flac") that loops seamlessly. Deterministic:
// fixed Ogg serial number from the recipe, fixed-seed noise, no clock.
//
// usage: musicgen RECIPE.mus OUTPUT.ogg|OUTPUT.flac
//
// Recipe lines ("#" starts a comment):
//   rate HZ, channels 1|2, tempo BPM (steps are eighth notes), repeat N,
//   serial NUMBER, quality Q (Vorbis VBR quality)
//   voice WAVE LEVEL PAN : STEP...   sine|square|saw|triangle; a step is a
//                                    note (C4, F#3, Bb2) or "-" (rest); a
//                                    note sounds for one step
//   drums LEVEL : STEP...            k (kick), s (snare), h (hat) or "-"
// Voices shorter than the longest repeat their steps.
#include "zoxAudioEncode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct voice_s {
	bool drums = false;
	std::string wave;
	double level = 0.2;
	double pan = 0.0; // -1 left .. 1 right
	std::vector<std::string> steps;
};

int Fail(const std::string& text) {
	std::fprintf(stderr, "musicgen: %s\n", text.c_str());
	return 1;
}

double Oscillator(const std::string& wave, double phase) {
	const double cycle = phase - std::floor(phase);
	if (wave == "square") {
		return cycle < 0.5 ? 0.6 : -0.6;
	}
	if (wave == "saw") {
		return 2.0 * cycle - 1.0;
	}
	if (wave == "triangle") {
		return cycle < 0.5 ? 4.0 * cycle - 1.0 : 3.0 - 4.0 * cycle;
	}
	return std::sin(2.0 * M_PI * cycle);
}

// Frequency of a note name such as "A4" or "C#3"; 0 when it is none.
double NoteFrequency(const std::string& name) {
	static const int offsets[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
	if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
		return 0.0;
	}
	int semitone = offsets[name[0] - 'A'];
	size_t at = 1;
	if (name[at] == '#') {
		++semitone;
		++at;
	} else if (name[at] == 'b') {
		--semitone;
		++at;
	}
	if (at >= name.size() || name[at] < '0' || name[at] > '8') {
		return 0.0;
	}
	const int octave = name[at] - '0';
	const int midi = (octave + 1) * 12 + semitone;
	return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

}

int main(int argc, char** argv) {
	if (argc != 3) {
		return Fail("usage: musicgen RECIPE.mus OUTPUT.ogg|OUTPUT.flac");
	}
	std::ifstream recipe(argv[1]);
	if (!recipe) {
		return Fail(std::string("cannot read ") + argv[1]);
	}
	int rate = 44100;
	int channels = 2;
	double tempo = 120.0;
	int repeat = 1;
	int serial = 1;
	double quality = 0.3;
	std::vector<voice_s> voices;
	std::string line;
	int lineNumber = 0;
	while (std::getline(recipe, line)) {
		++lineNumber;
		const size_t hash = line.find('#');
		if (hash != std::string::npos) {
			line.resize(hash);
		}
		std::istringstream words(line);
		std::string key;
		if (!(words >> key)) {
			continue;
		}
		bool ok = true;
		if (key == "rate") {
			ok = static_cast<bool>(words >> rate) && rate >= 8000;
		} else if (key == "channels") {
			ok = static_cast<bool>(words >> channels) && (channels == 1 || channels == 2);
		} else if (key == "tempo") {
			ok = static_cast<bool>(words >> tempo) && tempo > 0.0;
		} else if (key == "repeat") {
			ok = static_cast<bool>(words >> repeat) && repeat > 0;
		} else if (key == "serial") {
			ok = static_cast<bool>(words >> serial);
		} else if (key == "quality") {
			ok = static_cast<bool>(words >> quality);
		} else if (key == "voice" || key == "drums") {
			voice_s voice;
			voice.drums = key == "drums";
			if (!voice.drums) {
				ok = static_cast<bool>(words >> voice.wave >> voice.level >> voice.pan);
			} else {
				ok = static_cast<bool>(words >> voice.level);
			}
			std::string colon;
			ok = ok && static_cast<bool>(words >> colon) && colon == ":";
			for (std::string step; words >> step;) {
				if (step != "-" && !voice.drums && NoteFrequency(step) == 0.0) {
					ok = false;
				}
				voice.steps.push_back(step);
			}
			ok = ok && !voice.steps.empty();
			voices.push_back(voice);
		} else {
			ok = false;
		}
		if (!ok) {
			return Fail(std::string(argv[1]) + ":" + std::to_string(lineNumber) + ": cannot read \"" + line + "\"");
		}
	}
	size_t stepCount = 0;
	for (const voice_s& voice : voices) {
		stepCount = std::max(stepCount, voice.steps.size());
	}
	if (stepCount == 0) {
		return Fail(std::string(argv[1]) + ": no voice");
	}
	const size_t stepFrames = static_cast<size_t>(std::lround(rate * 30.0 / tempo));
	const size_t frames = stepFrames * stepCount * static_cast<size_t>(repeat);
	std::vector<double> left(frames, 0.0);
	std::vector<double> right(frames, 0.0);
	uint32_t seed = 0x6A09E667u;
	for (const voice_s& voice : voices) {
		const double leftGain = voice.level * std::sqrt(0.5 * (1.0 - voice.pan));
		const double rightGain = voice.level * std::sqrt(0.5 * (1.0 + voice.pan));
		for (size_t step = 0; step < stepCount * static_cast<size_t>(repeat); ++step) {
			const std::string& token = voice.steps[step % voice.steps.size()];
			if (token == "-") {
				continue;
			}
			const double frequency = voice.drums ? 0.0 : NoteFrequency(token);
			double phase = 0.0;
			for (size_t i = 0; i < stepFrames; ++i) {
				const double t = static_cast<double>(i) / rate;
				double value = 0.0;
				if (!voice.drums) {
					// Short attack, exponential decay, and a release that reaches 0 at the step's end.
					const double envelope = std::min(1.0, t / 0.004) * std::exp(-3.0 * t) *
						(1.0 - static_cast<double>(i) / static_cast<double>(stepFrames));
					value = Oscillator(voice.wave, phase) * envelope;
					phase += frequency / rate;
				} else {
					seed = seed * 1664525u + 1013904223u;
					const double white = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
					const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(stepFrames);
					if (token == "k") {
						phase += (40.0 + 110.0 * std::exp(-t * 30.0)) / rate;
						value = std::sin(2.0 * M_PI * phase) * std::exp(-t * 12.0) * fade;
					} else if (token == "s") {
						value = white * std::exp(-t * 25.0) * 0.7 * fade;
					} else if (token == "h") {
						value = white * std::exp(-t * 90.0) * 0.4 * fade;
					}
				}
				const size_t at = step * stepFrames + i;
				left[at] += value * leftGain;
				right[at] += value * rightGain;
			}
		}
	}
	std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
	for (size_t i = 0; i < frames; ++i) {
		const double l = std::clamp(left[i], -1.0, 1.0);
		const double r = std::clamp(right[i], -1.0, 1.0);
		if (channels == 1) {
			samples[i] = static_cast<int16_t>(std::lround((l + r) * 0.5 * 32767.0));
		} else {
			samples[2 * i] = static_cast<int16_t>(std::lround(l * 32767.0));
			samples[2 * i + 1] = static_cast<int16_t>(std::lround(r * 32767.0));
		}
	}
	const std::string output(argv[2]);
	const bool flac = output.size() > 5 && output.compare(output.size() - 5, 5, ".flac") == 0;
	const std::vector<uint8_t> bytes = flac ? zoxAudioEncode::Flac(samples, channels, rate)
											: zoxAudioEncode::Vorbis(samples, channels, rate, serial, static_cast<float>(quality));
	if (bytes.empty() || !zoxAudioEncode::WriteFile(output, bytes)) {
		return Fail("cannot write " + output);
	}
	return 0;
}
