/*
 * Checks how many CPUs this process may use. The first tests feed fixed text to the parsers of the
 * cgroup files, the next combines the machine's count, the affinity and the quota, and the last
 * asks about the running process while it changes its own affinity.
 */
#include "platform/generic/zoxPlatformCpus.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <string>

namespace {

struct cpuMaxCase_s {
	const char* text;
	uint32_t expected;
};

TEST(PlatformCpus, TheCgroupQuotaGivesWholeCpusRoundedUpAndNoLimitOtherwise) {
	const cpuMaxCase_s cases[] = {
		{"200000 100000\n", 2},
		{"150000 100000\n", 2},  // a part of a CPU still needs a thread
		{"50000 100000", 1},
		{"max 100000\n", 0},
		{"", 0},
		{"200000", 0},
		{"200000 0", 0},
		{"0 100000", 0},
		{"-100000 100000", 0},
		{"200000 100000 7", 0},
		{"two 100000", 0},
	};
	// 150000 / 100000 is 1.5 and gives 2; text that is not two positive numbers gives 0, which
	// means no limit.
	for (const cpuMaxCase_s& c : cases) {
		EXPECT_EQ(zoxPlatformCpus::FromCpuMax(c.text), c.expected) << "cpu.max \"" << c.text << "\"";
	}
}

struct groupCase_s {
	const char* text;
	const char* expected;
};

TEST(PlatformCpus, TheProcessGroupIsTheUnifiedHierarchysLine) {
	const groupCase_s cases[] = {
		{"0::/user.slice/session-2.scope\n", "/user.slice/session-2.scope"},
		{"12:cpu,cpuacct:/old\n0::/unified\n", "/unified"},
		{"12:cpu,cpuacct:/old\n", ""},
		{"0::/\n", "/"},
		{"", ""},
	};
	for (const groupCase_s& c : cases) {
		EXPECT_EQ(std::string(zoxPlatformCpus::UnifiedGroup(c.text)), c.expected) << "/proc/self/cgroup \"" << c.text << "\"";
	}
}

struct usableCase_s {
	uint32_t hardware;
	uint32_t affinity;
	uint32_t quota;
	uint32_t expected;
};

TEST(PlatformCpus, TheTightestLimitThatIsSetHolds) {
	const usableCase_s cases[] = {
		{15, 2, 0, 2},   // a two-core share of a larger machine
		{15, 15, 3, 3},  // a container's quota
		{15, 2, 8, 2},
		{15, 0, 0, 15},  // neither could be read
		{0, 4, 0, 4},    // the machine's count unknown
		{0, 0, 0, 1},
	};
	// Zero marks an unknown value and is left out of the minimum: 15, 2 and 8 give 2, three zeros
	// give 1.
	for (const usableCase_s& c : cases) {
		EXPECT_EQ(zoxPlatformCpus::Usable(c.hardware, c.affinity, c.quota), c.expected)
			<< c.hardware << " threads, affinity " << c.affinity << ", quota " << c.quota;
	}
}

TEST(PlatformCpus, AThreadPinnedToOneCpuCountsOne) {
	cpu_set_t original;
	ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
	const uint32_t before = zoxPlatformCpus::ForThisProcess();
	EXPECT_LE(before, static_cast<uint32_t>(CPU_COUNT(&original)));
	int first = 0;
	// The allowed CPUs need not begin at 0.
	while (!CPU_ISSET(first, &original)) {
		first++;
	}
	cpu_set_t one;
	CPU_ZERO(&one);
	CPU_SET(first, &one);
	ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
	const uint32_t pinned = zoxPlatformCpus::ForThisProcess();
	// Restored before the check, so later tests keep their CPUs.
	sched_setaffinity(0, sizeof(original), &original);
	EXPECT_EQ(pinned, 1u);
}

}  // namespace
