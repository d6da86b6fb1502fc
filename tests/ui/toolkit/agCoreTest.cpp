/*
 * Exercises the toolkit's base layer without a driver or window: allocation hooks, configuration,
 * the shared context record, in-memory data sources, string helpers and the fatal error path. Most
 * tests run on the fixture, which has already started the core and put its own counting allocator
 * and clock in place. Hooks are global, so a test that swaps one puts it back or clears it. The
 * context test uses no fixture and works on the bare record.
 */
#include "agToolkitFixture.h"

#include <string>
#include <vector>

namespace {

using agtest::ToolkitTest;
using CoreTest = ToolkitTest;

std::vector<std::string> g_allocSites;
// Notes the place of the call, then passes the request on to the fixture's allocator, so the block
// can be freed after the hook is swapped back.
void* RecordingAlloc(size_t size, const char* file, int line) {
	g_allocSites.push_back(std::string(file) + ":" + std::to_string(line));
	return agtest::CountingAlloc(size, file, line);
}

TEST_F(CoreTest, AllocationsReachTheHooksWithTheCallersPlace) {
	g_allocSites.clear();
	AG_SetAllocFunc(RecordingAlloc);
	// The allocation has to stay on the very next line; anything put between them makes the
	// expected place wrong.
	const int line = __LINE__ + 1;
	void* block = AG_Malloc(16);
	AG_SetAllocFunc(agtest::CountingAlloc);
	ASSERT_EQ(g_allocSites.size(), 1u);
	EXPECT_NE(g_allocSites[0].find("agCoreTest.cpp:" + std::to_string(line)), std::string::npos) << g_allocSites[0];
	block = AG_Realloc(block, 64);
	AG_Free(block);
	char* text = AG_Printf("%s-%d", "font", 14);
	EXPECT_STREQ(text, "font-14");
	AG_Free(text);
}

TEST_F(CoreTest, ConfigurationHoldsTheFontDefaults) {
	EXPECT_STREQ(AG_GetStringP(agConfig, "font.face"), "fonts/Vera.ttf");
	EXPECT_EQ(AG_GetInt(agConfig, "font.size"), 14);
	EXPECT_EQ(AG_GetInt(agConfig, "font.flags"), 0);
	EXPECT_EQ(AG_InitCore(nullptr, 0), -1) << "started twice";
	agtest::Counters().now = 1234;
	EXPECT_EQ(AG_GetTicks(), 1234u) << "the host's clock";
	int code = 0;
	EXPECT_FALSE(AG_TerminateRequested(&code));
	AG_Terminate(3);
	EXPECT_TRUE(AG_TerminateRequested(&code));
	EXPECT_EQ(code, 3);
}

// The toolkit's state lives in one record; the interface's names are views
// of it, and a fresh record brings back the first state in place.
TEST(CoreContext, AFreshContextBringsBackTheFirstState) {
	// Comparing addresses proves that the names are the record's own fields and not copies that
	// could drift apart.
	EXPECT_EQ(&agKbdDelay, &agContext->core.kbdDelay);
	EXPECT_EQ(&agWindowFocused, &agContext->window.focused);
	EXPECT_EQ(&agModalWindows, &agContext->window.modal);
	agKbdDelay = 1;
	agMouseSpinIval = 2;
	AG_SetError("left over");
	AG_BindGlobalKey(AG_KEY_F1, 0, [] {});
	agModalWindows.n = 3;
	AG_ResetContext();
	EXPECT_EQ(agKbdDelay, 250);
	EXPECT_EQ(agMouseSpinIval, 50);
	EXPECT_STREQ(AG_GetError(), "");
	EXPECT_EQ(agContext->input.globalKeyCount, 0);
	EXPECT_EQ(agModalWindows.n, 0);
	EXPECT_EQ(agContext->window.showQueue.next, &ag_window::showNext) << "the queues know their links again";
}

TEST_F(CoreTest, MemorySourcesReadWithinTheirBytes) {
	const uint8_t bytes[] = {1, 2, 3, 4, 5};
	AG_DataSource* ds = AG_OpenConstCore(bytes, sizeof(bytes));
	uint8_t out[4] = {};
	EXPECT_EQ(AG_Read(ds, out, 3), 0);
	EXPECT_EQ(out[2], 3);
	// A read that does not fit is refused whole: the position stays at 3, as the Tell shows.
	EXPECT_EQ(AG_Read(ds, out, 3), -1) << "two bytes left";
	EXPECT_EQ(AG_Tell(ds), 3u);
	EXPECT_EQ(AG_Seek(ds, 6), -1);
	// Position 5, just past the last byte, is valid and reads zero bytes there; 6 is not.
	EXPECT_EQ(AG_Seek(ds, 5), 0);
	EXPECT_EQ(AG_Read(ds, out, 0), 0);
	AG_CloseCore(ds);

	// Starts at a value the failed load must overwrite with 0.
	size_t size = 99;
	EXPECT_EQ(AG_LoadFile("gui/none.bmp", &size), nullptr);
	EXPECT_EQ(size, 0u);
	EXPECT_NE(std::string(AG_GetError()).find("gui/none.bmp"), std::string::npos);
	AG_SetLoadFileFunc(nullptr);
	EXPECT_EQ(AG_LoadFile("fonts/Vera.ttf", &size), nullptr) << "no hook: nothing is read from disk";

	char small[4];
	// Both calls return the length the full result would have had: 6 for "abcdef" and 3 + 1 = 4
	// for the append. A result not below the buffer size of 4 means the text was cut, and it still
	// ends in a null.
	EXPECT_EQ(AG_Strlcpy(small, "abcdef", sizeof(small)), 6u);
	EXPECT_STREQ(small, "abc");
	EXPECT_EQ(AG_Strlcat(small, "x", sizeof(small)), 4u);
	EXPECT_STREQ(small, "abc");
}

std::string g_fatal;
void FatalToStderr(const char* message) {
	fprintf(stderr, "callback saw: %s\n", message);
}

using CoreDeathTest = CoreTest;

TEST_F(CoreDeathTest, FatalErrorsLogThenCallTheCallbackThenEnd) {
	// This style runs the test again from its start in a new process, so the callback set below is
	// in place there too, and the process that dies is not the one running the suite.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	AG_SetFatalCallback(FatalToStderr);
	EXPECT_DEATH(AG_FatalError("Backup texture: %s", "no memory"), "callback saw: Backup texture: no memory");
	AG_SetFatalCallback(nullptr);
}

}
