// The impairment model: its settings text, seeded fates that repeat for the
// same seed, flow and direction and go on unchanged when settings change,
// its counts, and the delay line's release order.
#include "zoxNetImpairment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(zoxNetImpairment, SettingsTextIsReadOrRefusedNamingTheSetting) {
	struct {
		const char* text;
		bool valid;
		const char* errorNames;
		netImpairmentSpec_s expected;
	} const cases[] = {
		{"", true, "", {}},
		{"none", true, "", {}},
		{"drop=0.05,dup=0.02,reorder=0.05,gap=30,delay=30,jitter=10", true, "", {0.05, 0.02, 0.05, 30, 30, 10, false}},
		{"blackhole,delay=4", true, "", {0, 0, 0, 0, 4, 0, true}},
		{"drop=1", true, "", {1, 0, 0, 0, 0, 0, false}},
		{"drop=1.5", false, "drop", {}},
		{"dup=-0.1", false, "dup", {}},
		{"reorder=nan", false, "reorder", {}},
		{"drop=", false, "drop", {}},
		{"gap=-1", false, "gap", {}},
		{"delay=2000000000", false, "delay", {}},
		{"jitter=1.5", false, "jitter", {}},
		{"loss=0.1", false, "loss", {}},
		{"drop", false, "drop", {}},
		{"drop=0.1,,dup=0.1", false, "empty", {}},
		{"drop=0.1,", false, "empty", {}},
	};
	// Each row starts from a gap of 77, a value no row asks for. A refused text must leave it at
	// 77, so the parser may not write part of its result before it has read the whole text. An
	// accepted text must replace it: "" and "drop=1" name no gap and still have to end with 0.
	for (const auto& c : cases) {
		netImpairmentSpec_s spec;
		spec.gap = 77;
		std::string error;
		EXPECT_EQ(ParseImpairmentSpec(c.text, &spec, &error), c.valid) << c.text;
		if (!c.valid) {
			EXPECT_NE(error.find(c.errorNames), std::string::npos) << c.text << ": " << error;
			EXPECT_EQ(spec.gap, 77) << c.text << ": changed on failure";
			continue;
		}
		// The comparison of doubles is exact, so "0.05" has to read as the very double the literal
		// 0.05 gives.
		EXPECT_EQ(spec.drop, c.expected.drop) << c.text;
		EXPECT_EQ(spec.dup, c.expected.dup) << c.text;
		EXPECT_EQ(spec.reorder, c.expected.reorder) << c.text;
		EXPECT_EQ(spec.gap, c.expected.gap) << c.text;
		EXPECT_EQ(spec.delay, c.expected.delay) << c.text;
		EXPECT_EQ(spec.jitter, c.expected.jitter) << c.text;
		EXPECT_EQ(spec.blackhole, c.expected.blackhole) << c.text;
	}
}

struct fates_s {
	std::vector<int32_t> copies;
	std::vector<int64_t> delays;
	bool operator==(const fates_s&) const = default;
};

// Draws count fates in a row, which moves the line's stream on, and flattens them for comparing.
// Delays are kept only for copies that exist: copies of 1, 0, 2 leave three delays, and the copies
// tell which datagram each belongs to.
fates_s Fates(zoxNetImpairment& line, int count) {
	fates_s fates;
	for (int i = 0; i < count; ++i) {
		const netFate_s fate = line.Decide();
		fates.copies.push_back(fate.copies);
		for (int32_t k = 0; k < fate.copies; ++k) {
			fates.delays.push_back(fate.delays[k]);
		}
	}
	return fates;
}

TEST(zoxNetImpairment, FatesRepeatForTheSameSeedFlowAndDirectionOnly) {
	netImpairmentSpec_s spec;
	spec.drop = 0.2;
	spec.dup = 0.1;
	spec.reorder = 0.1;
	spec.gap = 9;
	spec.delay = 2;
	spec.jitter = 5;
	zoxNetImpairment first(5029, 3, 0, spec);
	zoxNetImpairment again(5029, 3, 0, spec);
	const fates_s reference = Fates(first, 500);
	EXPECT_EQ(Fates(again, 500), reference);
	// Each row differs from 5029, 3, 0 in one value only, so a seed, flow or direction left out of
	// the stream's start shows up by itself.
	struct {
		uint64_t seed, flow, direction;
	} const others[] = {{5030, 3, 0}, {5029, 4, 0}, {5029, 3, 1}};
	for (const auto& o : others) {
		zoxNetImpairment other(o.seed, o.flow, o.direction, spec);
		EXPECT_NE(Fates(other, 500), reference) << o.seed << " " << o.flow << " " << o.direction;
	}
}

TEST(zoxNetImpairment, NewSettingsKeepTheStreamWhereItIs) {
	netImpairmentSpec_s lossy;
	lossy.drop = 0.5;
	zoxNetImpairment steady(1, 0, 0, lossy);
	zoxNetImpairment changed(1, 0, 0, {});
	// Called only to move the stream on by fifty; the fates are dropped. Both lines then stand at
	// the same place, provided a decision uses up as much of the stream with clean settings as
	// with lossy ones.
	Fates(steady, 50);
	// Fifty clean datagrams, then the same loss: the same fates from there on.
	EXPECT_EQ(Fates(changed, 50).copies, std::vector<int32_t>(50, 1));
	changed.Set(lossy);
	EXPECT_EQ(Fates(changed, 200), Fates(steady, 200));
}

TEST(zoxNetImpairment, CountsAgreeWithTheFates) {
	netImpairmentSpec_s spec;
	spec.drop = 0.3;
	spec.dup = 0.3;
	spec.reorder = 0.3;
	spec.gap = 4;
	zoxNetImpairment line(9, 0, 0, spec);
	uint64_t out = 0, dropped = 0, duplicated = 0, reordered = 0;
	for (int i = 0; i < 1000; ++i) {
		const netFate_s fate = line.Decide();
		out += static_cast<uint64_t>(fate.copies);
		dropped += fate.copies == 0 ? 1 : 0;
		duplicated += fate.copies == 2 ? 1 : 0;
		reordered += fate.reordered ? 1 : 0;
		for (int32_t k = 0; k < fate.copies; ++k) {
			// Delay and jitter stay unset here, so a copy's whole delay is the gap of 4 when
			// reordered and otherwise 0.
			EXPECT_EQ(fate.delays[k], fate.reordered ? 4 : 0);
		}
	}
	const netImpairmentCounts_s& counts = line.Counts();
	EXPECT_EQ(counts.in, 1000u);
	EXPECT_EQ(counts.out, out);
	EXPECT_EQ(counts.drop, dropped);
	EXPECT_EQ(counts.dup, duplicated);
	EXPECT_EQ(counts.reord, reordered);
	// Each happens, and not always.
	for (const uint64_t n : {dropped, duplicated, reordered}) {
		// The seed is fixed, so the tallies are the same in every run and these bounds cannot fail
		// by chance.
		EXPECT_GT(n, 200u);
		EXPECT_LT(n, 400u);
	}
}

TEST(zoxNetDelayLine, ReleasesInTimeOrderAndEqualTimesInArrivalOrder) {
	zoxNetDelayLine<int> line;
	// Values number the pushes from 1, so among equal times the smaller must come out first: time
	// 3 gives 2, 5 and time 5 gives 1, 3, 6.
	const std::pair<int64_t, int> pushes[] = {{5, 1}, {3, 2}, {5, 3}, {1, 4}, {3, 5}, {5, 6}, {0, 7}};
	for (const auto& [release, value] : pushes) {
		line.Push(release, value);
	}
	std::vector<int> released;
	int value = 0;
	EXPECT_FALSE(line.PopDue(-1, &value));
	for (int64_t now = 0; now <= 5; ++now) {
		// Several entries can be due at one time, and each call hands out one, so the line is
		// emptied before the clock moves on.
		while (line.PopDue(now, &value)) {
			released.push_back(value);
		}
	}
	EXPECT_EQ(released, (std::vector<int>{7, 4, 2, 5, 1, 3, 6}));
	EXPECT_TRUE(line.Empty());
}

}
