// The key helpers of the program tests against a stand-in for the program
// on a display of its own: a window that takes its keys once a frame and
// answers them in its output as the program does (the answer keys with their
// settings, the key waited for with its line), whose frame with the first
// press of that key is slow, as a loaded machine makes it. However late the
// answer, the key waited for must reach it as often as it is meant to: a
// second press of a key that opens a screen presses what it opened.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <cstdio>
#include <string>
#include <thread>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramKeys.h"

// Named, not anonymous: the program's tests are compiled in batches, where an
// anonymous namespace's names meet those of the files beside it.
namespace latePressProgram {

namespace fs = std::filesystem;
using namespace programRun;

constexpr const char* kKey = "Return";
const std::string kReached = "fake: Return reached\n";
const std::string kOpened = "fake: screen opened\n";

struct latePress_s {
	const char* name;
	int lateMs;     // how long the frame that takes the first press takes
	int dropped;    // presses of the key passed over first (a screen not yet taking keys)
	size_t reached; // presses of the key meant to reach it
};

const latePress_s kLatePresses[] = {
	{"AfterOneSecond", 1000, 0, 1},
	{"AfterFiveSeconds", 5000, 0, 1},
	{"PassedOverOnceThenAfterOneSecond", 1000, 1, 2},
};

// Named in a failure's message by its row.
void PrintTo(const latePress_s& row, std::ostream* out) {
	*out << row.name;
}

// Appends a line to the stand-in's output, as the program's reaches its file.
void Say(const fs::path& output, const std::string& line) {
	std::FILE* file = std::fopen(output.c_str(), "a");
	if (file) {
		std::fputs(line.c_str(), file);
		std::fclose(file);
	}
}

// The stand-in's life, in a child process: a window on display, its keys
// taken every 16 ms (a frame) and answered in order.
[[noreturn]] void RunStandIn(const std::string& displayName, const fs::path& output, const latePress_s& row) {
	::Display* x = XOpenDisplay(displayName.c_str());
	if (!x) {
		_exit(2);
	}
	const ::Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 64, 64, 0, 0, 0);
	XSelectInput(x, window, KeyPressMask);
	XMapWindow(x, window);
	XSync(x, 0);
	const KeySym waited = XStringToKeysym(kKey);
	const KeySym width = XStringToKeysym("F1");
	const KeySym height = XStringToKeysym("F2");
	int passedOver = 0;
	bool slowFrameDone = false;
	for (;;) {
		std::this_thread::sleep_for(std::chrono::milliseconds(16));
		// A frame that finds the key waited for is slow once: what comes
		// meanwhile waits in the queue, as it does for the program.
		if (!slowFrameDone && passedOver >= row.dropped && XPending(x) > 0) {
			XEvent peek;
			XPeekEvent(x, &peek);
			if (peek.type == KeyPress && XLookupKeysym(&peek.xkey, 0) == waited) {
				slowFrameDone = true;
				std::this_thread::sleep_for(std::chrono::milliseconds(row.lateMs));
			}
		}
		while (XPending(x) > 0) {
			XEvent event;
			XNextEvent(x, &event);
			if (event.type != KeyPress) {
				continue;
			}
			const KeySym key = XLookupKeysym(&event.xkey, 0);
			if (key == width) {
				Say(output, "v_width: 64\n");
			} else if (key == height) {
				Say(output, "v_height: 64\n");
			} else if (key == waited) {
				Say(output, kReached);
				if (passedOver < row.dropped) {
					++passedOver;
				} else {
					Say(output, kOpened);
				}
			}
		}
	}
}

class LatePressProgram : public ProgramRootTest, public ::testing::WithParamInterface<latePress_s> {};

// PressUntil presses again only once the stand-in has taken the last press
// and ticked without the line: a press passed over is pressed again, a press
// answered late is not.
TEST_P(LatePressProgram, PressUntilReachesALateProgramOnlyAsOftenAsMeant) {
	const latePress_s row = GetParam();
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const fs::path output = root / "stdout.capture";
	const pid_t standIn = fork();
	if (standIn == 0) {
		setpgid(0, 0);
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		RunStandIn(display.name, output, row);
	}
	ASSERT_GT(standIn, 0);
	setpgid(standIn, standIn);
	StartedProcessGroups::Add(standIn);

	EXPECT_TRUE(PressUntil(root, display.name, kKey, kOpened)) << ReadFile(output);
	// Whatever was still on its way has arrived: the answer keys sent after
	// the last press are answered, and with them every press before.
	EXPECT_TRUE(TakeKeys(root, display.name)) << ReadFile(output);
	EXPECT_EQ(TimesSaid(root, kReached), row.reached) << ReadFile(output);
	EXPECT_EQ(TimesSaid(root, kOpened), 1u) << ReadFile(output);

	StartedProcessGroups::End(standIn);
}

INSTANTIATE_TEST_SUITE_P(Answers, LatePressProgram, ::testing::ValuesIn(kLatePresses),
	[](const ::testing::TestParamInfo<latePress_s>& info) { return std::string(info.param.name); });

}
