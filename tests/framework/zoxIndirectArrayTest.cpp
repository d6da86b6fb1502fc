/*
 * Checks that zoxIndirectArray keeps its objects in place while it grows, destroys those it
 * removes and reports ranges outside its bounds. CountedValue counts its live objects. The fixture
 * resets that count before each test and expects zero afterwards, so a leak or a double
 * destruction fails any test here.
 */
#include "framework/zoxIndirectArray.h"

#include "support/AssertRecorder.h"
#include "support/CountedValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class zoxIndirectArrayTest : public ::testing::Test {
protected:
	void SetUp() override { CountedValue::ResetCounts(); }
	void TearDown() override { EXPECT_EQ(CountedValue::Live(), 0) << "objects leaked or destroyed twice"; }
};

std::vector<int> ValuesIndirectArray(const zoxIndirectArray<CountedValue>& array) {
	std::vector<int> values;
	for (uint32_t i = 0; i < array.Length(); ++i) {
		values.push_back(array[i].Value());
	}
	return values;
}

TEST_F(zoxIndirectArrayTest, ObjectsKeepTheirAddressWhileTheArrayGrows) {
	zoxIndirectArray<CountedValue> array;
	CountedValue* first = array.Add(CountedValue(1));
	for (int i = 2; i <= 200; ++i) {
		array.Add(CountedValue(i));
	}
	// The pointer returned by the first Add must survive every later one, since callers may hold
	// on to it. A live count of 200 also shows that the temporaries passed to Add are gone.
	EXPECT_EQ(array.Get(0), first);
	EXPECT_EQ(first->Value(), 1);
	EXPECT_EQ(CountedValue::Live(), 200);
}

TEST_F(zoxIndirectArrayTest, RemoveDestroysTheObjectsAndKeepsTheOrder) {
	struct removal_s {
		uint32_t index;
		uint32_t count;
		std::vector<int> expected;
	};
	const removal_s cases[] = {
		{0, 1, {2, 3, 4}},
		{1, 2, {1, 4}},
		{3, 1, {1, 2, 3}},
		{0, 4, {}},
	};
	for (const removal_s& c : cases) {
		zoxIndirectArray<CountedValue> array;
		for (int value : {1, 2, 3, 4}) {
			array.Add(CountedValue(value));
		}
		array.Remove(c.index, c.count);
		EXPECT_EQ(ValuesIndirectArray(array), c.expected) << "Remove(" << c.index << ", " << c.count << ")";
		EXPECT_EQ(CountedValue::Live(), int64_t(c.expected.size()));
	}
}

TEST_F(zoxIndirectArrayTest, RemoveOutsideTheArrayReportsAndTouchesOnlyExistingObjects) {
	struct check_s {
		uint32_t index;
		uint32_t count;
		std::vector<std::string> conditions;
		std::vector<int> expected;
	};
	// The expected strings are the text of the array's own assertions, so rewording one there
	// breaks this test. Remove(5, 1) fails both and removes nothing. Remove(1, 5) has a valid
	// index but too large a count, and removes just elements 1 and 2.
	const check_s cases[] = {
		{5, 1, {"nIndex <= m_array.Length()-1", "nIndex + nCount <= m_array.Length()"}, {1, 2, 3}},
		{1, 5, {"nIndex + nCount <= m_array.Length()"}, {1}},
	};
	for (const check_s& c : cases) {
		AssertRecorder recorder;
		zoxIndirectArray<CountedValue> array;
		for (int value : {1, 2, 3}) {
			array.Add(CountedValue(value));
		}
		array.Remove(c.index, c.count);
		EXPECT_EQ(recorder.Conditions(), c.conditions) << "Remove(" << c.index << ", " << c.count << ")";
		EXPECT_EQ(ValuesIndirectArray(array), c.expected);
	}
}

}
