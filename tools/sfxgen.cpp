// sfxgen: makes one sound effect of the data pack from its recipe, a
// canonical WAV file (44-byte header, mono, 16-bit). Deterministic: the noise
// comes from a fixed-seed generator and nothing depends on the clock.
//
// usage: sfxgen RECIPE.sfx OUTPUT.wav
//
// Recipe lines ("#" starts a comment):
//   rate HZ                      sample rate (22050)
//   length SECONDS
//   volume V                     peak level 0..1 (0.7)
//   attack SECONDS, release SECONDS   linear envelope ends (0.002, 0.05)
//   tone WAVE FROM TO [LEVEL]    sine|square|saw|triangle sweeping FROM..TO Hz
//   noise LEVEL                  white noise
//   lowpass A                    one-pole smoothing 0..1 (none)
#include "zoxAudioEncode.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns a recipe into samples in three passes over buffers of the same length. Each recipe line
// overrides a setting or, for a tone, adds one more to the list, so nothing is computed until the
// whole recipe is read. The tones are summed first, then noise, smoothing and envelope are applied
// sample by sample while the peak is tracked. Scaling comes last because it needs the peak of the
// finished mix.
struct tone_s {
	std::string wave;
	double from;
	double to;
	double level;
};

int Fail(const std::string& text) {
	std::fprintf(stderr, "sfxgen: %s\n", text.c_str());
	return 1;
}

// Phase counts cycles, not radians, and only its fraction matters. The triangle rises from -1 at 0
// to 1 at 0.5 and falls back. Any name other than the three tested gives a sine.
double Oscillator(const std::string& wave, double phase) {
	const double cycle = phase - std::floor(phase);
	if (wave == "square") {
		return cycle < 0.5 ? 1.0 : -1.0;
	}
	if (wave == "saw") {
		return 2.0 * cycle - 1.0;
	}
	if (wave == "triangle") {
		return cycle < 0.5 ? 4.0 * cycle - 1.0 : 3.0 - 4.0 * cycle;
	}
	return std::sin(2.0 * M_PI * cycle);
}

}

int main(int argc, char** argv) {
	if (argc != 3) {
		return Fail("usage: sfxgen RECIPE.sfx OUTPUT.wav");
	}
	std::ifstream recipe(argv[1]);
	if (!recipe) {
		return Fail(std::string("cannot read ") + argv[1]);
	}
	int rate = 22050;
	double length = 0.1;
	double volume = 0.7;
	double attack = 0.002;
	double release = 0.05;
	double noise = 0.0;
	double lowpass = 0.0;
	std::vector<tone_s> tones;
	std::string line;
	int lineNumber = 0;
	while (std::getline(recipe, line)) {
		++lineNumber;
		// Cut before parsing, so a line holding only a comment becomes empty and is skipped below.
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
			ok = static_cast<bool>(words >> rate) && rate > 0;
		} else if (key == "length") {
			ok = static_cast<bool>(words >> length) && length > 0.0 && length < 60.0;
		} else if (key == "volume") {
			ok = static_cast<bool>(words >> volume);
		} else if (key == "attack") {
			ok = static_cast<bool>(words >> attack);
		} else if (key == "release") {
			ok = static_cast<bool>(words >> release);
		} else if (key == "noise") {
			ok = static_cast<bool>(words >> noise);
		} else if (key == "lowpass") {
			ok = static_cast<bool>(words >> lowpass);
		} else if (key == "tone") {
			tone_s tone{"", 0.0, 0.0, 1.0};
			ok = static_cast<bool>(words >> tone.wave >> tone.from >> tone.to);
			// The level is optional: its read is left out of ok, and at the end of the line the
			// 1.0 stays.
			words >> tone.level;
			tones.push_back(tone);
		} else {
			ok = false;
		}
		if (!ok) {
			return Fail(std::string(argv[1]) + ":" + std::to_string(lineNumber) + ": cannot read \"" + line + "\"");
		}
	}

	const size_t count = static_cast<size_t>(length * rate);
	std::vector<double> mix(count, 0.0);
	for (const tone_s& tone : tones) {
		double phase = 0.0;
		for (size_t i = 0; i < count; ++i) {
			const double t = static_cast<double>(i) / static_cast<double>(count);
			mix[i] += tone.level * Oscillator(tone.wave, phase);
			// Adding up each sample's share of a cycle keeps the wave unbroken while the pitch
			// sweeps. At rate 22050, 441 Hz adds 0.02, so a cycle takes 50 samples.
			phase += (tone.from + (tone.to - tone.from) * t) / rate;
		}
	}
	uint32_t seed = 0x2545F491u;
	double smoothed = 0.0;
	double peak = 0.0;
	for (size_t i = 0; i < count; ++i) {
		seed = seed * 1664525u + 1013904223u;
		// The top 24 bits map to -1 up to just under 1; the low bits of such a generator repeat
		// too soon to use.
		mix[i] += noise * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
		if (lowpass > 0.0) {
			// A higher value smooths more: at 0.75 each sample moves a quarter of the way to its
			// input, so a step from 0 to 1 gives 0.25, then 0.4375.
			smoothed += (mix[i] - smoothed) * (1.0 - lowpass);
			mix[i] = smoothed;
		}
		const double time = static_cast<double>(i) / rate;
		const double fromEnd = length - time;
		double envelope = 1.0;
		if (attack > 0.0 && time < attack) {
			envelope = time / attack;
		}
		// Multiplied, not assigned, so that attack and release combine where a short sound has
		// them overlap.
		if (release > 0.0 && fromEnd < release) {
			envelope *= fromEnd / release;
		}
		mix[i] *= envelope;
		peak = std::fmax(peak, std::fabs(mix[i]));
	}
	std::vector<int16_t> samples(count);
	// Levels in the recipe set only the balance between sources; volume alone sets the loudness. A
	// peak of 1.6 with volume 0.7 gives 0.4375. Silence has no peak to divide by and stays zero.
	const double scale = peak > 0.0 ? volume / peak : 0.0;
	for (size_t i = 0; i < count; ++i) {
		samples[i] = static_cast<int16_t>(std::lround(mix[i] * scale * 32767.0));
	}
	if (!zoxAudioEncode::WriteFile(argv[2], zoxAudioEncode::Wav(samples, 1, rate))) {
		return Fail(std::string("cannot write ") + argv[2]);
	}
	return 0;
}
