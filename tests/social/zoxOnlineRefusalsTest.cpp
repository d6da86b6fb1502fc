// The broker's refusals as the log gets them: a refusal repeated at every
// pass is reported once, then counted, the count said every ten seconds,
// before another refusal and when the connection ends.
#include "social/online/zoxOnlineRefusals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct refusal_s {
	const char* text;  // null: the connection ends (Flush)
	double at;
};

TEST(OnlineRefusals, RepeatsAreCountedAndTheCountSaidEveryTenSeconds) {
	const std::string first = "Online broker refused a request: no such peer; the same again is counted\n";
	struct {
		const char* name;
		std::vector<refusal_s> refusals;
		std::vector<std::string> lines;
	} cases[] = {
		{"one refusal", {{"no such peer", 1.0}}, {first}},
		{"sixty a second for two seconds", {}, {first}},
		{"sixty a second for eleven seconds",
			{},
			{first, "Online broker refused a request: no such peer, 600 more times in 10 s\n"}},
		{"then the connection ends",
			{{"no such peer", 0.0}, {"no such peer", 1.0}, {"no such peer", 2.0}, {nullptr, 3.0}},
			{first, "Online broker refused a request: no such peer, 2 more times in 3 s\n"}},
		{"another refusal first reports the count",
			{{"no such peer", 0.0}, {"no such peer", 1.0}, {"not the owner", 2.0}, {"not the owner", 2.5}},
			{first, "Online broker refused a request: no such peer, 1 more times in 2 s\n",
				"Online broker refused a request: not the owner; the same again is counted\n"}},
		{"alternating refusals are each reported",
			{{"a", 0.0}, {"b", 0.1}, {"a", 0.2}},
			{"Online broker refused a request: a; the same again is counted\n",
				"Online broker refused a request: b; the same again is counted\n",
				"Online broker refused a request: a; the same again is counted\n"}},
		{"nothing counted, nothing to flush", {{nullptr, 5.0}}, {}},
		{"a long text is cut, and its repeats still counted",
			{{"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
			  "0123456789012345678901234567890123456789",
				 0.0},
				{"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
				 "0123456789012345678901234567890123456789",
					0.5}},
			{"Online broker refused a request: "
			 "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
			 "012345678901234567890123456; the same again is counted\n"}},
	};
	// The floods: a refusal every sixtieth of a second from 0.
	for (int i = 0; i < 120; ++i) {
		cases[1].refusals.push_back({"no such peer", i / 60.0});
	}
	for (int i = 0; i <= 660; ++i) {
		cases[2].refusals.push_back({"no such peer", i / 60.0});
	}
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxOnlineRefusals refusals;
		std::vector<std::string> lines;
		for (const refusal_s& refusal : c.refusals) {
			if (!refusal.text) {
				if (const char* line = refusals.Flush(refusal.at)) {
					lines.emplace_back(line);
				}
				continue;
			}
			const char* first = nullptr;
			const char* second = nullptr;
			const int32_t count = refusals.Refused(refusal.text, refusal.at, first, second);
			EXPECT_EQ(count, (first ? 1 : 0) + (second ? 1 : 0));
			for (const char* line : {first, second}) {
				if (line) {
					lines.emplace_back(line);
				}
			}
		}
		EXPECT_EQ(lines, c.lines);
	}
}

}
