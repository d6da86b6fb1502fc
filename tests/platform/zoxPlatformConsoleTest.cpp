/*
 * Checks that the platform console counts as a valid native one on standard output, and that Write
 * goes by its length.
 */
#include "platform/zoxPlatformConsole.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformConsoleTest, StandardOutputIsANativeConsoleThatCanPrint) {
	zoxPlatformConsole& console = *zoxPlatform::cConsole;
	console.Init();
	EXPECT_TRUE(console.IsValid());
	EXPECT_TRUE(console.Check());
	EXPECT_TRUE(console.IsNative());
	EXPECT_TRUE(console.GetInput().IsEmpty());
}

TEST(PlatformConsoleTest, WriteSendsExactlyTheGivenBytes) {
	testing::internal::CaptureStdout();
	zoxPlatform::cConsole->Write("abcdef", 3);
	// The zero inside counts as a byte, and null adds none: 3 + 3 + 0 = 6.
	zoxPlatform::cConsole->Write("x\0y", 3);
	zoxPlatform::cConsole->Write(nullptr, 4);
	const std::string written = testing::internal::GetCapturedStdout();
	EXPECT_EQ(written, std::string("abcx\0y", 6));
}

}
