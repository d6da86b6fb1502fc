#include "framework/zoxAssert.h"

#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <string>

TEST(zoxAssert, PassingConditionShowsNothing) {
	ScopedFakeFoundation fake;
	zoxAssert(1 + 1 == 2);
	EXPECT_TRUE(fake.boxes.empty());
}

TEST(zoxAssert, ContinueReturnsAfterShowingTheBox) {
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;
	const int line = __LINE__ + 1;
	zoxAssert(2 < 1);
	ASSERT_EQ(fake.boxes.size(), 1u);
	EXPECT_EQ(fake.boxes[0].message, "Assertion failed.\n\nCondition: 2 < 1\nFile: " + std::string(__FILE__) +
		"\nLine: " + std::to_string(line) + "\n");
}

// Every answer but "Continue" ends the program abnormally, with the report on stderr.
class zoxAssertFatal : public ::testing::TestWithParam<int> {};

TEST_P(zoxAssertFatal, AnyOtherAnswerAborts) {
	const int answer = GetParam();
	EXPECT_DEATH(
		{
			ScopedFakeFoundation fake;
			fake.nextAnswer = answer;
			zoxAssertion::Assert("broken", "file.cpp", 7);
		},
		"Assertion failed.*Condition: broken.*File: file.cpp.*Line: 7");
}

// 0: "Exit" (Return or Escape), -1: box closed, -2: no box could be shown.
INSTANTIATE_TEST_SUITE_P(Answers, zoxAssertFatal, ::testing::Values(0, -1, -2));

TEST(zoxAssert, NoBoxYetAborts) {
	EXPECT_DEATH(
		{
			zoxFoundation::SetImports(nullptr);
			zoxAssertion::Assert("early", "boot.cpp", 1);
		},
		"Condition: early");
}
