#include "framework/zoxAssert.h"

#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <string>

TEST(zoxAssert, PassingConditionShowsNothing) {
	ScopedFakePlatformApp fake;
	zoxAssert(1 + 1 == 2);
	EXPECT_TRUE(fake.app.boxes.empty());
}

TEST(zoxAssert, ContinueReturnsAfterShowingTheBox) {
	ScopedFakePlatformApp fake;
	fake.app.nextAnswer = 1;
	const int line = __LINE__ + 1;
	zoxAssert(2 < 1);
	ASSERT_EQ(fake.app.boxes.size(), 1u);
	const FakePlatformApp::shownBox_s& box = fake.app.boxes[0];
	EXPECT_EQ(box.flags, 0x10u);
	EXPECT_EQ(box.title, "Zox Assertion Failure");
	EXPECT_EQ(box.message, "Assertion failed.\n\nCondition: 2 < 1\nFile: " + std::string(__FILE__) + "\nLine: " +
		std::to_string(line) + "\n");
	ASSERT_EQ(box.buttons.size(), 2u);
	EXPECT_EQ(box.buttonTexts[0], "Exit");
	EXPECT_EQ(box.buttons[0].id, 0);
	EXPECT_EQ(box.buttons[0].flags, 3u) << "Exit is the default for both Return and Escape";
	EXPECT_EQ(box.buttonTexts[1], "Continue");
	EXPECT_EQ(box.buttons[1].id, 1);
	EXPECT_EQ(box.buttons[1].flags, 0u);
}

// Every answer but "Continue" ends the program abnormally, with the report on stderr.
class zoxAssertFatal : public ::testing::TestWithParam<int> {};

TEST_P(zoxAssertFatal, AnyOtherAnswerAborts) {
	const int answer = GetParam();
	EXPECT_DEATH(
		{
			ScopedFakePlatformApp fake;
			fake.app.nextAnswer = answer;
			zoxAssertion::Assert("broken", "file.cpp", 7);
		},
		"Assertion failed.*Condition: broken.*File: file.cpp.*Line: 7");
}

// 0: "Exit" (Return or Escape), -1: box closed, -2: no box could be shown.
INSTANTIATE_TEST_SUITE_P(Answers, zoxAssertFatal, ::testing::Values(0, -1, -2));

TEST(zoxAssert, NoApplicationYetAborts) {
	EXPECT_DEATH(
		{
			zoxPlatform::cApp = nullptr;
			zoxAssertion::Assert("early", "boot.cpp", 1);
		},
		"Condition: early");
}
