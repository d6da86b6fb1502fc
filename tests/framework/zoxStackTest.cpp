/*
 * Checks a stack that hands out already constructed slots from one block and grows by a fixed
 * step. CountedValue tracks constructions and live instances, which separates reusing a slot from
 * building one. The last test provokes the stack's assertions and compares the recorded
 * conditions.
 */
#include "framework/zoxStack.h"

#include "support/AssertRecorder.h"
#include "support/CountedValue.h"

#include <gtest/gtest.h>

namespace {

class zoxStackTest : public ::testing::Test {
protected:
	void SetUp() override { CountedValue::ResetCounts(); }
	void TearDown() override { EXPECT_EQ(CountedValue::Live(), 0) << "slots leaked or destroyed twice"; }
};

TEST_F(zoxStackTest, HandsOutSlotsFromOneBlockThenGrowsByTheStep) {
	zoxStack<CountedValue> stack;
	stack.Init(8);
	EXPECT_EQ(CountedValue::constructed, 8);
	CountedValue* first = stack.Get();
	*first = CountedValue(100);
	// Neighbouring addresses show that the slots come from one block and in order.
	for (int i = 1; i < 8; ++i) {
		CountedValue* slot = stack.Get();
		EXPECT_EQ(slot, first + i) << "slot " << i << " must come from the first block";
		*slot = CountedValue(100 + i);
	}
	EXPECT_EQ(stack.Capacity(), 8u);
	EXPECT_EQ(CountedValue::Live(), 8) << "Get must not construct";

	// The block of 8 is full, so one more step gives a capacity of 16. Slots received earlier may
	// have moved, which is why the old values are read through the stack from here on.
	CountedValue* ninth = stack.Get();
	EXPECT_EQ(stack.Capacity(), 16u);
	EXPECT_EQ(stack.Length(), 9u);
	EXPECT_EQ(ninth, &stack[8]);
	EXPECT_EQ(CountedValue::Live(), 16) << "growth replaces the block of 8 by one of 16";
	for (int i = 0; i < 8; ++i) {
		EXPECT_EQ(stack[i].Value(), 100 + i) << "slot " << i << " lost in growth";
	}
}

TEST_F(zoxStackTest, FirstGetAllocatesOneStep) {
	// The constructor stores the step and allocates nothing until the first Get.
	zoxStack<CountedValue> stack(4);
	EXPECT_EQ(stack.Capacity(), 0u);
	stack.Get();
	EXPECT_EQ(stack.Capacity(), 4u);
	EXPECT_EQ(stack.Length(), 1u);
}

TEST_F(zoxStackTest, ResetReusesSlotsWithTheirContents) {
	zoxStack<CountedValue> stack(4);
	stack.Set(CountedValue(1));
	stack.Set(CountedValue(2));
	// Read after both Set calls, whose temporaries also count as constructions, so equality later
	// on shows that Reset and Get built nothing.
	const int64_t constructedBefore = CountedValue::constructed;
	stack.Reset();
	EXPECT_EQ(stack.Length(), 0u);
	CountedValue* slot = stack.Get();
	EXPECT_EQ(slot->Value(), 1) << "a reused slot keeps its previous contents";
	EXPECT_EQ(CountedValue::constructed, constructedBefore);
	EXPECT_EQ(stack.Capacity(), 4u);
}

TEST_F(zoxStackTest, InitReplacesThePreviousBlock) {
	zoxStack<CountedValue> stack(4);
	stack.Get();
	stack.Init(2);
	EXPECT_EQ(stack.Capacity(), 2u);
	EXPECT_EQ(stack.Length(), 0u);
	// The four old slots must be gone: keeping them would give 6.
	EXPECT_EQ(CountedValue::Live(), 2);
}

TEST_F(zoxStackTest, ChecksReportTheirConditions) {
	struct check_s {
		const char* name;
		void (*run)();
		const char* condition;
	};
	const check_s cases[] = {
		{"Init with no step", [] { zoxStack<int> stack; stack.Init(0); }, "stackSize != 0"},
		{"Get with no step", [] { zoxStack<int> stack; EXPECT_EQ(stack.Get(), nullptr); }, "size != 0"},
		{"Set with no step", [] { zoxStack<int> stack; stack.Set(3); EXPECT_EQ(stack.Length(), 0u); }, "size != 0"},
		{"index at the length",
			[] {
				zoxStack<int> stack(4);
				// One slot is in use out of a capacity of 4, so index 1 lies within the block but
				// not within the length.
				stack.Set(3);
				(void)&stack[1];
			},
			"index < length"},
	};
	for (const check_s& c : cases) {
		AssertRecorder recorder;
		c.run();
		// The comparison is with a list of one entry, so a second assertion raised by the same
		// call would also fail the case.
		EXPECT_EQ(recorder.Conditions(), std::vector<std::string>{c.condition}) << c.name;
	}
}

}
