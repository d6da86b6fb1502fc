/*
 * Turns settings text into a netImpairmentSpec_s and draws from it what happens to each datagram.
 * Parsing fills a local spec and hands it over whole, while Decide compares unit draws from
 * zoxNetRandom with the spec's probabilities. Counts pile up in the zoxNetImpairment instance
 * across changes of settings.
 */
#include "zoxNetImpairment.h"

#include <charconv>
#include <cmath>

namespace {

// Bounds gap, delay and jitter so that their sum stays far inside int64_t and jitter + 1 is exact
// as a double.
constexpr int64_t MAX_TIME = 1000000000;

uint64_t SplitMix64(uint64_t& state) {
	uint64_t z = (state += 0x9e3779b97f4a7c15ull);
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
	return z ^ (z >> 31);
}

// k must lie from 1 to 63: 0 would shift by 64, which is undefined. Next passes 7 and 45.
uint64_t RotateLeft(uint64_t x, int k) {
	return (x << k) | (x >> (64 - k));
}

bool ReadProbability(std::string_view name, std::string_view value, double* out, std::string* error) {
	double number = 0.0;
	const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), number);
	// The end check refuses trailing text such as "0.5x". The range test is negated so that NaN,
	// which fails both comparisons, is refused too.
	if (status != std::errc() || end != value.data() + value.size() || !(number >= 0.0 && number <= 1.0)) {
		*error = std::string(name) + ": a probability from 0 to 1, not \"" + std::string(value) + "\"";
		return false;
	}
	*out = number;
	return true;
}

bool ReadTime(std::string_view name, std::string_view value, int64_t* out, std::string* error) {
	int64_t number = 0;
	const auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), number);
	if (status != std::errc() || end != value.data() + value.size() || number < 0 || number > MAX_TIME) {
		*error = std::string(name) + ": a whole number from 0 to 1000000000, not \"" + std::string(value) + "\"";
		return false;
	}
	*out = number;
	return true;
}

}

bool ParseImpairmentSpec(std::string_view text, netImpairmentSpec_s* out, std::string* error) {
	std::string ignored;
	std::string& message = error ? *error : ignored;
	netImpairmentSpec_s spec;
	if (text == "none") {
		*out = spec;
		return true;
	}
	// Kept apart from text so that a trailing comma still brings one more round: "drop=1," ends in
	// an empty item and is refused, while wholly empty text skips the loop and gives the defaults.
	// A setting named twice keeps its last value.
	bool more = !text.empty();
	while (more) {
		const size_t comma = text.find(',');
		const std::string_view item = text.substr(0, comma);
		more = comma != std::string_view::npos;
		text = more ? text.substr(comma + 1) : std::string_view();
		if (item.empty()) {
			message = "empty setting";
			return false;
		}
		if (item == "blackhole") {
			spec.blackhole = true;
			continue;
		}
		const size_t equals = item.find('=');
		if (equals == std::string_view::npos) {
			message = "\"" + std::string(item) + "\": a setting is name=value";
			return false;
		}
		const std::string_view name = item.substr(0, equals);
		const std::string_view value = item.substr(equals + 1);
		bool read = false;
		if (name == "drop") {
			read = ReadProbability(name, value, &spec.drop, &message);
		} else if (name == "dup") {
			read = ReadProbability(name, value, &spec.dup, &message);
		} else if (name == "reorder") {
			read = ReadProbability(name, value, &spec.reorder, &message);
		} else if (name == "gap") {
			read = ReadTime(name, value, &spec.gap, &message);
		} else if (name == "delay") {
			read = ReadTime(name, value, &spec.delay, &message);
		} else if (name == "jitter") {
			read = ReadTime(name, value, &spec.jitter, &message);
		} else {
			message = "unknown setting \"" + std::string(name) + "\"";
		}
		if (!read) {
			return false;
		}
	}
	*out = spec;
	return true;
}

zoxNetRandom::zoxNetRandom(uint64_t seed, uint64_t flow, uint64_t direction) {
	uint64_t mix = seed;
	// Flow and direction go in at separate rounds, so flow 1 direction 0 and flow 0 direction 1
	// start from different states.
	mix = SplitMix64(mix) ^ flow;
	mix = SplitMix64(mix) ^ direction;
	for (uint64_t& word : m_state) {
		word = SplitMix64(mix);
	}
}

uint64_t zoxNetRandom::Next() {
	const uint64_t result = RotateLeft(m_state[1] * 5, 7) * 9;
	// Taken before m_state[1] changes below, as is the result.
	const uint64_t t = m_state[1] << 17;
	m_state[2] ^= m_state[0];
	m_state[3] ^= m_state[1];
	m_state[1] ^= m_state[2];
	m_state[0] ^= m_state[3];
	m_state[2] ^= t;
	m_state[3] = RotateLeft(m_state[3], 45);
	return result;
}

zoxNetImpairment::zoxNetImpairment(uint64_t seed, uint64_t flow, uint64_t direction, const netImpairmentSpec_s& spec)
	: m_random(seed, flow, direction), m_spec(spec) {}

netFate_s zoxNetImpairment::Decide() {
	// Always five draws, so the stream does not depend on the settings.
	const double dropDraw = m_random.NextUnit();
	const double dupDraw = m_random.NextUnit();
	const double reorderDraw = m_random.NextUnit();
	// Braces fix the order of evaluation left to right, so copy 0 gets the fourth draw and copy 1
	// the fifth.
	const double jitterDraws[2] = {m_random.NextUnit(), m_random.NextUnit()};

	netFate_s fate;
	++m_counts.in;
	// Draws stay below 1, so a probability of 0 never hits and 1 hits each time.
	if (m_spec.blackhole || dropDraw < m_spec.drop) {
		++m_counts.drop;
		return fate;
	}
	fate.copies = dupDraw < m_spec.dup ? 2 : 1;
	fate.reordered = reorderDraw < m_spec.reorder;
	for (int32_t i = 0; i < fate.copies; ++i) {
		// With jitter 4, a draw of 0.99 gives floor(4.95) = 4 and a draw of 0.1 gives 0, so both
		// ends can occur. Two copies differ only by their jitter and share the gap.
		const auto jitter = static_cast<int64_t>(std::floor(jitterDraws[i] * static_cast<double>(m_spec.jitter + 1)));
		fate.delays[i] = m_spec.delay + jitter + (fate.reordered ? m_spec.gap : 0);
	}
	// Counts copies, not datagrams, so in equals drop + out - dup.
	m_counts.out += static_cast<uint64_t>(fate.copies);
	m_counts.dup += fate.copies > 1 ? 1 : 0;
	m_counts.reord += fate.reordered ? 1 : 0;
	return fate;
}
