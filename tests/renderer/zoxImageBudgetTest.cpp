/*
 * Runs a zoxImageBudget through tables of charges, and then through eight threads at once, to pin
 * down when a picture still fits. A picture is known by its archive and entry name together, and a
 * step's outcome depends on what earlier steps counted, so the rows of a table can't be reordered
 * or run alone. The table tests ask the budget first, then charge, then read the total, which also
 * shows that a refused charge adds nothing.
 */
#include "renderer/zoxImageBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// With a limit of 100 and 60 counted, 41 more would make 101 and is refused, while 40 makes
// exactly 100 and fits.
TEST(ImageBudget, EachArchiveTakesPicturesUpToItsLimitCountingEachEntryOnce) {
	zoxImageBudget budget;
	budget.SetLimit(100);
	const struct {
		const char* what;
		const char* archive;
		const char* entry;
		uint64_t bytes;
		bool admitted;
		bool charged;
		// The archive's total after the step.
		uint64_t total;
	} steps[] = {
		{"a first picture", "a.zpf", "p1.png", 60, true, true, 60},
		{"the same entry again adds nothing", "a.zpf", "p1.png", 60, true, true, 60},
		{"one past what is left", "a.zpf", "p2.png", 41, false, false, 60},
		{"another archive counts alone", "b.zpf", "p2.png", 100, true, true, 100},
		{"what is left exactly", "a.zpf", "p3.png", 40, true, true, 100},
		{"a picture of no bytes at a full budget", "a.zpf", "p4.png", 0, true, true, 100},
		{"a counted entry at a full budget", "a.zpf", "p3.png", 40, true, true, 100},
		{"one byte more", "a.zpf", "p5.png", 1, false, false, 100},
		{"names differ by case only: two entries", "c.zpf", "P.png", 70, true, true, 70},
		{"the other spelling does not fit beside it", "c.zpf", "p.png", 70, false, false, 70},
		{"more than any limit, in an empty archive", "d.zpf", "huge.png", UINT64_MAX, false, false, 0},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(std::string(step.what) + " (" + step.archive + " " + step.entry + ")");
		// Asked before the charge, because a counted entry is admitted again whatever is left,
		// which would hide a wrong answer.
		EXPECT_EQ(budget.Admits(step.archive, step.entry, step.bytes), step.admitted);
		EXPECT_EQ(budget.Charge(step.archive, step.entry, step.bytes), step.charged);
		EXPECT_EQ(budget.Total(step.archive), step.total);
	}
	EXPECT_EQ(budget.Total("a.zpf"), 100u) << "other archives took nothing of it";

	// A limit lowered under what is counted admits only what is counted.
	budget.SetLimit(50);
	EXPECT_TRUE(budget.Admits("a.zpf", "p1.png", 60));
	EXPECT_FALSE(budget.Admits("a.zpf", "p6.png", 1));
	EXPECT_FALSE(budget.Charge("a.zpf", "p6.png", 1));
	budget.Clear();
	EXPECT_EQ(budget.Total("a.zpf"), 0u);
}

TEST(ImageBudget, AllArchivesTogetherTakePicturesUpToTheirOwnLimit) {
	zoxImageBudget budget;
	budget.SetLimit(100);
	budget.SetAllLimit(150);
	const struct {
		const char* archive;
		const char* entry;
		uint64_t bytes;
		// The last row breaks both limits, 50 + 51 = 101 against 100 and 150 + 51 = 201 against
		// 150; the archive's own limit is the one reported.
		zoxImageBudget::admission_e admission;
		uint64_t all; // after the step
	} steps[] = {
		{"a.zpf", "p1.png", 100, zoxImageBudget::ADMITTED, 100},
		{"b.zpf", "p1.png", 51, zoxImageBudget::OVER_ALL, 100},
		{"b.zpf", "p1.png", 50, zoxImageBudget::ADMITTED, 150},
		{"a.zpf", "p1.png", 100, zoxImageBudget::ADMITTED, 150},
		{"c.zpf", "p1.png", 1, zoxImageBudget::OVER_ALL, 150},
		{"c.zpf", "p2.png", 0, zoxImageBudget::ADMITTED, 150},
		{"b.zpf", "p2.png", 51, zoxImageBudget::OVER_ARCHIVE, 150},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(std::string(step.archive) + " " + step.entry + " " + std::to_string(step.bytes));
		EXPECT_EQ(budget.Admission(step.archive, step.entry, step.bytes), step.admission);
		EXPECT_EQ(budget.Charge(step.archive, step.entry, step.bytes), step.admission == zoxImageBudget::ADMITTED);
		EXPECT_EQ(budget.AllTotal(), step.all);
	}
	budget.Clear();
	EXPECT_EQ(budget.AllTotal(), 0u);
	EXPECT_TRUE(budget.Admits("c.zpf", "p1.png", 100));
}

TEST(ImageBudget, LoadersChargingTogetherNeverPassTheLimitNorCountAnEntryTwice) {
	zoxImageBudget budget;
	budget.SetLimit(1000);
	// The loaders offer 8 * 50 = 400 pictures of their own for 1000 / 10 = 100 places, so the
	// budget fills however the threads interleave.
	constexpr int THREADS = 8;
	constexpr int PICTURES = 50;
	std::atomic<int> charged{0};
	std::vector<std::thread> loaders;
	for (int t = 0; t < THREADS; ++t) {
		loaders.emplace_back([&budget, &charged, t] {
			for (int p = 0; p < PICTURES; ++p) {
				// Every loader loads one shared picture each time round, first of all.
				budget.Charge("mod.zpf", "shared.png", 10);
				if (budget.Charge("mod.zpf", ("p" + std::to_string(t) + "_" + std::to_string(p)).c_str(), 10)) {
					charged.fetch_add(1);
				}
			}
		});
	}
	// The loaders hold references to this test's locals, so they must end before the totals are
	// read and the locals go away.
	for (std::thread& loader : loaders) {
		loader.join();
	}
	EXPECT_EQ(budget.Total("mod.zpf"), 1000u);
	EXPECT_EQ(charged.load(), 99) << "the shared picture once, and as many others as fill the rest";
}

}
