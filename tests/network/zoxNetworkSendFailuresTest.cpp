// What a socket says about refused sends over a run of them: the first at
// once, the same again counted and reported every ten seconds, and what is
// counted reported when the error changes or sends go through again.
#include "network/zoxNetworkSendFailures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(zoxNetworkSendFailures, TheFirstRefusalIsSaidAtOnceAndRepeatsAreCountedAndSaidRarely) {
	struct event_s {
		double now;
		// 0: the send went through.
		int error;
		std::vector<std::string> lines;
	};
	const std::string eperm = "BSDSendPacket failed with error: 1 (Operation not permitted); the same again is counted\n";
	const event_s events[] = {
		{0.0, EPERM, {eperm}},
		{1.0, EPERM, {}},
		{5.0, EPERM, {}},
		{10.4, EPERM, {"BSDSendPacket failed with error: 1 3 more times in 10 s\n"}},
		{11.0, EPERM, {}},
		{11.4, ENETUNREACH,
			{"BSDSendPacket failed with error: 1 1 more times in 1 s\n",
				"BSDSendPacket failed with error: 101 (Network is unreachable); the same again is counted\n"}},
		{11.9, ENETUNREACH, {}},
		{12.4, 0, {"BSDSendPacket failed with error: 101 1 more times in 1 s, then sends went through again\n"}},
		{13.0, 0, {}},
		{14.0, EPERM, {eperm}},
		{14.5, 0, {}},
	};
	zoxNetworkSendFailures failures;
	for (const event_s& e : events) {
		SCOPED_TRACE(e.now);
		std::vector<std::string> lines;
		if (e.error == 0) {
			if (const char* line = failures.Sent(e.now)) {
				lines.emplace_back(line);
			}
		} else {
			const char* first = nullptr;
			const char* second = nullptr;
			const int32_t count = failures.Failed(e.error, e.now, first, second);
			for (const char* line : {first, second}) {
				if (line != nullptr) {
					lines.emplace_back(line);
				}
			}
			EXPECT_EQ(count, static_cast<int32_t>(lines.size()));
		}
		EXPECT_EQ(lines, e.lines);
	}
	EXPECT_EQ(failures.Unreported(), 0u);
}

// 2,843 lines in 18 seconds was a link refusing every datagram at 160 a
// second: a handful of lines now, and every refusal still counted.
TEST(zoxNetworkSendFailures, ARefusingLinkAtFullRateSaysAFewLinesAndCountsEveryRefusal) {
	zoxNetworkSendFailures failures;
	int32_t lines = 0;
	uint64_t counted = 0;
	const int32_t sends = 2843;
	for (int32_t i = 0; i < sends; ++i) {
		const char* first = nullptr;
		const char* second = nullptr;
		const int32_t said = failures.Failed(EPERM, i * (18.0 / sends), first, second);
		lines += said;
		if (said > 0 && i > 0) {
			counted += std::stoull(std::string(first).substr(std::string("BSDSendPacket failed with error: 1 ").size()));
		}
	}
	const char* last = failures.Sent(18.0);
	ASSERT_NE(last, nullptr);
	counted += std::stoull(std::string(last).substr(std::string("BSDSendPacket failed with error: 1 ").size()));
	EXPECT_EQ(lines, 2) << "the first refusal and one count ten seconds on";
	EXPECT_EQ(counted + 1, static_cast<uint64_t>(sends));
}

}
