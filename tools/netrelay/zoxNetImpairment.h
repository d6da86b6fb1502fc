#pragma once
/*
  zoxNetImpairment: what happens to the datagrams of one direction of one
  flow on a poor network: dropped, duplicated, held back so that later ones
  overtake (reordered), delayed with jitter, or all lost (blackhole). The
  memory transport of the network tests counts its delays in ticks, the
  loopback relay (zoxnetrelay) in milliseconds; the model does not care.

  Fates are drawn from xoshiro256** seeded from the seed, the flow and the
  direction through SplitMix64, five draws a datagram whatever the settings:
  the same seed and datagram order give the same fates, and changing the
  settings mid-run keeps the stream where it is. zoxNetDelayLine releases
  what is held in time order; equal times keep the order things came in.

  Settings are text, from a command line or a test:
    "drop=P,dup=P,reorder=P,gap=N,delay=N,jitter=N,blackhole"
  any of them, in any order, P a probability from 0 to 1 and N a whole
  number of ticks or milliseconds; "" or "none" for a clean line. A
  datagram reordered is held back by gap; delayed ones wait delay plus an
  even draw from 0 to jitter.

  Threads: an instance belongs to one thread.
*/
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct netImpairmentSpec_s {
	double drop = 0.0;
	double dup = 0.0;
	double reorder = 0.0;
	int64_t gap = 0;
	int64_t delay = 0;
	int64_t jitter = 0;
	bool blackhole = false;
};

// Reads settings text (above) into `out`; false with a message naming the
// setting when the text is not settings. Nothing is changed on failure.
bool ParseImpairmentSpec(std::string_view text, netImpairmentSpec_s* out, std::string* error);

// xoshiro256**, seeded through SplitMix64.
class zoxNetRandom {
public:
	zoxNetRandom(uint64_t seed, uint64_t flow, uint64_t direction);
	uint64_t Next();
	// Even in [0, 1).
	double NextUnit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
	uint64_t m_state[4];
};

// The fate of one datagram: how many copies go on, and after how long each.
struct netFate_s {
	int32_t copies = 0;
	int64_t delays[2] = {};
	bool reordered = false;
};

struct netImpairmentCounts_s {
	uint64_t in = 0;
	uint64_t out = 0;
	uint64_t drop = 0;
	uint64_t dup = 0;
	uint64_t reord = 0;
};

class zoxNetImpairment {
public:
	zoxNetImpairment(uint64_t seed, uint64_t flow, uint64_t direction, const netImpairmentSpec_s& spec = {});

	// New settings; the random stream goes on where it was.
	void Set(const netImpairmentSpec_s& spec) { m_spec = spec; }
	const netImpairmentSpec_s& Spec() const { return m_spec; }
	netFate_s Decide();
	const netImpairmentCounts_s& Counts() const { return m_counts; }

private:
	zoxNetRandom m_random;
	netImpairmentSpec_s m_spec;
	netImpairmentCounts_s m_counts;
};

// Held items released in time order; equal times in the order they came.
template <class payload_t>
class zoxNetDelayLine {
public:
	void Push(int64_t release, payload_t payload) {
		m_entries.push_back({release, m_qwNextOrder++, std::move(payload)});
		SiftUp(m_entries.size() - 1);
	}
	// Takes the earliest item due at `now`; false when none is.
	bool PopDue(int64_t now, payload_t* out) {
		if (m_entries.empty() || m_entries.front().release > now) {
			return false;
		}
		*out = std::move(m_entries.front().payload);
		m_entries.front() = std::move(m_entries.back());
		m_entries.pop_back();
		SiftDown(0);
		return true;
	}
	bool Empty() const { return m_entries.empty(); }
	size_t Size() const { return m_entries.size(); }
	// The earliest release time; only when not empty.
	int64_t NextRelease() const { return m_entries.front().release; }

private:
	struct entry_s {
		int64_t release;
		uint64_t order;
		payload_t payload;
	};
	static bool Before(const entry_s& a, const entry_s& b) {
		return a.release != b.release ? a.release < b.release : a.order < b.order;
	}
	void SiftUp(size_t at) {
		while (at > 0) {
			const size_t parent = (at - 1) / 2;
			if (!Before(m_entries[at], m_entries[parent])) {
				return;
			}
			std::swap(m_entries[at], m_entries[parent]);
			at = parent;
		}
	}
	void SiftDown(size_t at) {
		for (;;) {
			size_t least = at;
			for (size_t child = 2 * at + 1; child <= 2 * at + 2 && child < m_entries.size(); ++child) {
				if (Before(m_entries[child], m_entries[least])) {
					least = child;
				}
			}
			if (least == at) {
				return;
			}
			std::swap(m_entries[at], m_entries[least]);
			at = least;
		}
	}

	std::vector<entry_s> m_entries;
	uint64_t m_qwNextOrder = 0;
};
