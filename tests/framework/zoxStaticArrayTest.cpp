/*
 * Checks an array whose length is set at run time by Init: its elements start out
 * default-constructed or zeroed, a second Init replaces them, and indexing is checked against the
 * length.
 */
#include "framework/zoxStaticArray.h"

#include "support/AssertRecorder.h"
#include "support/CountedValue.h"

#include <gtest/gtest.h>

namespace {

struct plainRecord_s {
	int32_t a;
	float b;
	uint8_t c[3];
};

TEST(zoxStaticArrayTest, InitHoldsCountDefaultConstructedElements) {
	const uint64_t counts[] = {0, 1, 5, 64};
	for (uint64_t count : counts) {
		CountedValue::ResetCounts();
		{
			zoxStaticArray<CountedValue> array;
			array.Init(count);
			EXPECT_EQ(array.Length(), count);
			EXPECT_EQ(CountedValue::Live(), int64_t(count));
			for (const CountedValue& value : array) {
				EXPECT_EQ(value.Value(), 0);
			}
			if (count == 0) {
				// A length of 0 leaves no storage at all, so callers must not expect a valid
				// pointer from an empty array.
				EXPECT_EQ(array.Data(), nullptr);
			}
		}
		EXPECT_EQ(CountedValue::Live(), 0) << "count " << count;
	}
}

TEST(zoxStaticArrayTest, PlainRecordsStartZeroed) {
	zoxStaticArray<plainRecord_s> array(7);
	for (const plainRecord_s& record : array) {
		EXPECT_EQ(record.a, 0);
		EXPECT_EQ(record.b, 0.0f);
		// The bitwise OR is 0 when all three bytes are 0, which covers the byte array inside the
		// record too.
		EXPECT_EQ(record.c[0] | record.c[1] | record.c[2], 0);
	}
}

TEST(zoxStaticArrayTest, InitAgainReplacesTheContents) {
	CountedValue::ResetCounts();
	zoxStaticArray<CountedValue> array(4);
	array[2] = CountedValue(9);
	array.Init(2);
	EXPECT_EQ(array.Length(), 2u);
	EXPECT_EQ(CountedValue::Live(), 2) << "the four old elements must be destroyed";
	// Element 1 is fresh, so its value must be the default rather than anything carried over.
	EXPECT_EQ(array[1].Value(), 0);
	array.Empty();
	EXPECT_EQ(array.Length(), 0u);
	EXPECT_EQ(CountedValue::Live(), 0);
}

TEST(zoxStaticArrayTest, IndexIsCheckedAgainstTheLength) {
	AssertRecorder recorder;
	zoxStaticArray<int> array(3);
	// Index 2 is the last valid one for a length of 3 and must pass silently, while 3 must be
	// reported.
	array[2] = 5;
	EXPECT_TRUE(recorder.Conditions().empty());
	(void)&array[3];
	EXPECT_EQ(recorder.Conditions(), std::vector<std::string>{"index < m_dwLength"});
}

}
