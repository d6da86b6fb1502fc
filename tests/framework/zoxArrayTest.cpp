/*
 * Checks zoxArray's growth, removal, copying and moving by comparing its capacity, Size(), and its
 * element count, Length(), with the number of CountedValue objects alive. That number is shared by
 * all instances, so tests and cases that rely on it start from a reset. Where a checked condition
 * is expected to fail, an AssertRecorder collects the condition's text and the array's behaviour
 * after continuing is tested too.
 */
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"

#include "support/AssertRecorder.h"
#include "support/CountedValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The teardown check runs after the test's own arrays are gone, so the live count must be back at
// zero: above it something leaked, below it something was destroyed twice.
class zoxArrayTest : public ::testing::Test {
protected:
	void SetUp() override { CountedValue::ResetCounts(); }
	void TearDown() override { EXPECT_EQ(CountedValue::Live(), 0) << "elements leaked or destroyed twice"; }
};

std::vector<int> Values(const zoxArray<CountedValue>& array) {
	std::vector<int> values;
	for (const CountedValue& value : array) {
		values.push_back(value.Value());
	}
	return values;
}

// Each temporary dies at the end of its statement, so afterwards the live count covers only what
// the array holds.
void Fill(zoxArray<CountedValue>& array, std::initializer_list<int> values) {
	for (int value : values) {
		array.Add(CountedValue(value));
	}
}

TEST_F(zoxArrayTest, CapacityGrowsOneGranularityStepWhenAppendReachesIt) {
	struct growth_s {
		uint32_t granularity;
		uint32_t appends;
		uint32_t capacity;
	};
	// Growth happens as soon as the new length reaches the capacity, so appending leaves at least
	// one spare slot. With steps of 64, 127 appends give 128 and 128 give 192.
	const growth_s cases[] = {
		{64, 0, 0},
		{64, 1, 64},
		{64, 63, 64},
		{64, 64, 128},   // the 64th append grows before storing
		{64, 127, 128},
		{64, 128, 192},
		{128, 1, 128},
		{128, 128, 256},
		{2, 1, 2},
		{2, 2, 4},
	};
	for (const growth_s& c : cases) {
		zoxArray<CountedValue> array(c.granularity);
		for (uint32_t i = 0; i < c.appends; ++i) {
			array.Add(CountedValue(int(i)));
		}
		EXPECT_EQ(array.Size(), c.capacity) << "granularity " << c.granularity << ", " << c.appends << " appends";
		EXPECT_EQ(array.Length(), c.appends);
		EXPECT_EQ(CountedValue::Live(), int64_t(c.appends)) << "growth must move elements, not copy or drop them";
		if (c.appends > 0) {
			EXPECT_EQ(array[0].Value(), 0);
			EXPECT_EQ(array.Last().Value(), int(c.appends - 1));
		}
	}
}

TEST_F(zoxArrayTest, CalculateNewSizeRoundsUpToGranularity) {
	struct round_s {
		uint32_t granularity;
		uint32_t n;
		uint32_t expected;
	};
	// An exact multiple stays as it is, unlike in appending: 64 gives 64, 65 gives 128, and 7 in
	// steps of 3 gives 9.
	const round_s cases[] = {
		{64, 0, 0}, {64, 1, 64}, {64, 64, 64}, {64, 65, 128}, {128, 129, 256}, {1, 5, 5}, {3, 7, 9},
	};
	for (const round_s& c : cases) {
		zoxArray<int> array(c.granularity);
		EXPECT_EQ(array.CalculateNewSize(c.n), c.expected) << "granularity " << c.granularity << ", n " << c.n;
	}
}

TEST_F(zoxArrayTest, IndexIsCheckedAgainstCapacityNotLength) {
	AssertRecorder recorder;
	zoxArray<int> array;
	array.Add(7);
	array.Add(8);
	(void)array[2];   // equal to the length, below the capacity
	(void)array[63];
	// One step of the default granularity is 64 slots, so 63 is the last index that passes
	// although only two elements were added.
	EXPECT_TRUE(recorder.Conditions().empty());
	(void)&array[64];   // the capacity itself
	EXPECT_EQ(recorder.Conditions(), std::vector<std::string>{"index < m_dwSize"});
}

TEST_F(zoxArrayTest, RemoveAtKeepsOrderAndDestroysEveryRemovedOrStaleElement) {
	struct removal_s {
		uint32_t index;
		uint32_t count;
		std::vector<int> expected;
	};
	// Removing 2 from index 1 of {1, 2, 3, 4} brings 4 down to slot 1, and the two slots left at
	// the end must not keep live elements. A count of 0 changes nothing.
	const removal_s cases[] = {
		{1, 2, {1, 4}},
		{0, 1, {2, 3, 4}},
		{3, 1, {1, 2, 3}},
		{1, 1, {1, 3, 4}},
		{0, 2, {3, 4}},
		{2, 2, {1, 2}},
		{0, 4, {}},
		{0, 3, {4}},
		{2, 0, {1, 2, 3, 4}},
	};
	for (const removal_s& c : cases) {
		// The inner block destroys the array before the next case resets the count; otherwise its
		// destructors would push the new count below zero.
		CountedValue::ResetCounts();
		{
			zoxArray<CountedValue> array;
			Fill(array, {1, 2, 3, 4});
			array.RemoveAt(c.index, c.count);
			EXPECT_EQ(Values(array), c.expected) << "RemoveAt(" << c.index << ", " << c.count << ")";
			EXPECT_EQ(array.Length(), c.expected.size());
			EXPECT_EQ(CountedValue::Live(), int64_t(c.expected.size()))
				<< "RemoveAt(" << c.index << ", " << c.count << ") leaked or double-destroyed";
			EXPECT_EQ(array.Size(), 64u) << "removal within one step keeps the storage";
		}
	}
}

TEST_F(zoxArrayTest, RemoveAtOnStringsFreesRemovedAndVacatedBuffers) {
	zoxArray<zoxStr> array;
	for (const char* text : {"a", "b", "c", "d"}) {
		array.Add(zoxStr(text));
	}
	array.RemoveAt(1, 2);
	ASSERT_EQ(array.Length(), 2u);
	EXPECT_STREQ(array[0].c_str(), "a");
	EXPECT_STREQ(array[1].c_str(), "d");
	// The sanitizer build reports any buffer of b, c or the vacated slots left behind.
}

TEST_F(zoxArrayTest, RemovingTheOnlyElementKeepsStorage) {
	zoxArray<CountedValue> array;
	Fill(array, {5});
	array.RemoveAt(0, 1);
	EXPECT_EQ(array.Length(), 0u);
	EXPECT_EQ(array.Size(), 64u);
	EXPECT_EQ(CountedValue::Live(), 0);
}

TEST_F(zoxArrayTest, RemovalShrinksStorageToTheStepThatHoldsTheRest) {
	struct shrink_s {
		uint32_t length;
		uint32_t removed;
		uint32_t capacity;
	};
	// 130 appends leave a capacity of 192. Removing 2 leaves 128 elements in exactly 128 slots, so
	// shrinking, unlike appending, keeps no spare slot.
	const shrink_s cases[] = {
		{130, 100, 64},
		{130, 2, 128},
		{130, 1, 192},   // 129 elements still need three steps
		{200, 199, 64},
	};
	for (const shrink_s& c : cases) {
		zoxArray<CountedValue> array;
		for (uint32_t i = 0; i < c.length; ++i) {
			array.Add(CountedValue(int(i)));
		}
		array.RemoveAt(0, c.removed);
		EXPECT_EQ(array.Size(), c.capacity) << c.length << " elements, " << c.removed << " removed";
		EXPECT_EQ(array[0].Value(), int(c.removed));
		EXPECT_EQ(array.Last().Value(), int(c.length - 1));
	}
}

TEST_F(zoxArrayTest, ReallocateToZeroFreesEverything) {
	zoxArray<CountedValue> array;
	Fill(array, {1, 2, 3});
	array.Reallocate(0);
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Length(), 0u);
	EXPECT_EQ(CountedValue::Live(), 0);
	array.Add(CountedValue(9));   // usable again
	EXPECT_EQ(array.Size(), 64u);
}

TEST_F(zoxArrayTest, ReallocateBelowTheLengthDropsTheElementsBeyondIt) {
	zoxArray<CountedValue> array(4);
	Fill(array, {1, 2, 3, 4, 5, 6});
	ASSERT_EQ(array.Size(), 8u);
	// The request is rounded up to a capacity of 4, but the length is cut to the 2 asked for, so
	// the elements from 3 on are destroyed.
	array.Reallocate(2);
	EXPECT_EQ(array.Size(), 4u);
	EXPECT_EQ(Values(array), (std::vector<int>{1, 2}));
	EXPECT_EQ(CountedValue::Live(), 2);
}

TEST_F(zoxArrayTest, EmptyDestroysElementsAndReleasesStorage) {
	zoxArray<CountedValue> array;
	Fill(array, {1, 2, 3});
	array.Empty();
	EXPECT_EQ(array.Size(), 0u);
	EXPECT_EQ(array.Length(), 0u);
	EXPECT_EQ(CountedValue::Live(), 0);
}

TEST_F(zoxArrayTest, AppendingAnOwnElementSurvivesGrowth) {
	zoxArray<CountedValue> array;
	for (int i = 0; i < 63; ++i) {
		array.Add(CountedValue(i + 100));
	}
	// The argument refers into the block that this 64th append replaces, so its value has to be
	// taken over before the old storage goes.
	array.Add(array[0]);   // this append moves the block
	ASSERT_EQ(array.Length(), 64u);
	EXPECT_EQ(array.Size(), 128u);
	EXPECT_EQ(array.Last().Value(), 100);
}

TEST_F(zoxArrayTest, CopiesAreDeepAndTakeTheOthersCount) {
	zoxArray<CountedValue> source;
	Fill(source, {1, 2, 3});
	zoxArray<CountedValue> copy(source);
	EXPECT_EQ(Values(copy), Values(source));
	EXPECT_EQ(CountedValue::Live(), 6);

	zoxArray<CountedValue> target;
	Fill(target, {7, 8, 9, 10, 11});
	target = source;
	EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));
	// Three arrays of three elements: the five that the target held before must be gone.
	EXPECT_EQ(CountedValue::Live(), 9);

	target = zoxArray<CountedValue>();
	EXPECT_EQ(target.Size(), 0u);
	EXPECT_EQ(CountedValue::Live(), 6);

	zoxArray<int> plain(128);
	plain.Add(4);
	zoxArray<int> plainCopy;
	plainCopy = plain;
	ASSERT_EQ(plainCopy.Length(), 1u);
	EXPECT_EQ(plainCopy[0], 4);
	EXPECT_EQ(plainCopy.Size(), 64u) << "a copy keeps its own granularity";
}

TEST_F(zoxArrayTest, MovedArrayHandsOverItsStorage) {
	zoxArray<CountedValue> source;
	Fill(source, {1, 2});
	zoxArray<CountedValue> moved(std::move(source));
	EXPECT_EQ(Values(moved), (std::vector<int>{1, 2}));
	EXPECT_EQ(source.Size(), 0u);
	EXPECT_EQ(source.Length(), 0u);
	// Still two: the elements changed owner and no copies stayed behind.
	EXPECT_EQ(CountedValue::Live(), 2);
}

TEST_F(zoxArrayTest, ChecksReportTheirConditions) {
	// Each run is a lambda without captures, which is what lets it convert to a plain function
	// pointer.
	struct check_s {
		const char* name;
		void (*run)();
		const char* condition;
	};
	const check_s cases[] = {
		{"storage of an empty array",
			[] {
				zoxArray<int> array;
				EXPECT_EQ(array.Data(), nullptr);
			},
			"m_dwSize > 0"},
		{"removal past the length",
			[] {
				zoxArray<CountedValue> array;
				Fill(array, {1, 2, 3});
				array.RemoveAt(1, 5);
				EXPECT_EQ(Values(array), std::vector<int>{1}) << "after Continue only existing elements go";
			},
			"index + nCount <= m_dwLength"},
		{"removal at the capacity",
			[] {
				zoxArray<CountedValue> array;
				Fill(array, {1});
				array.RemoveAt(64, 1);
				EXPECT_EQ(array.Length(), 1u);
			},
			"index < m_dwSize"},
		{"granularity of zero",
			[] {
				zoxArray<int> array(0);
				// Even without a usable step the size is still answered, as the plain count asked
				// for.
				EXPECT_EQ(array.CalculateNewSize(5), 5u);
			},
			"m_dwGranularity > 0"},
	};
	for (const check_s& c : cases) {
		AssertRecorder recorder;
		c.run();
		const std::vector<std::string> conditions = recorder.Conditions();
		ASSERT_FALSE(conditions.empty()) << c.name << ": no check fired";
		// Only the first condition is compared, since continuing after one failed check may trip
		// others.
		EXPECT_EQ(conditions.front(), c.condition) << c.name;
	}
}

TEST_F(zoxArrayTest, LastElementChecksPassWithElements) {
	AssertRecorder recorder;
	zoxArray<int> array;
	array.Add(1);
	array.Add(2);
	// Calls Last() through a const array as well.
	const zoxArray<int>& constArray = array;
	EXPECT_EQ(array.Last(), 2);
	EXPECT_EQ(constArray.Last(), 2);
	EXPECT_NE(array.Data(), nullptr);
	EXPECT_TRUE(recorder.Conditions().empty());
}

}
