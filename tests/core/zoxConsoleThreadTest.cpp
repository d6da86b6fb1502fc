#include "core/zoxConsole.h"

#include "core/zoxCvar.h"
#include "zoxConsoleTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Prints from many threads at once, some through the platform's print family
// and some straight into the console (as level text messages do), while one
// thread lays the console out for drawing and another ticks a held key that
// edits the input line. Every line must arrive whole, once, in each thread's
// order, and the ring's head must stay inside it.
TEST(ConsoleThreads, PrintsFromManyThreadsNeverTearOrLoseLines) {
	constexpr int THREADS = 8;
	constexpr int PRINTS = 1500;

	ConsoleEnvironment env;
	zoxConsole& console = *env.console;
	zoxConsole* previous = zox::cConsole;
	zox::cConsole = &console;

	const std::string savedSpeed = con_stickySpeed.GetString().c_str();
	con_stickySpeed.Set("0");
	env.input.nativeText = false;
	// A console window of its own: every stored line is echoed to it.
	env.stdoutConsole.native = false;
	const inputEvent_s show{inputEvent_s::KEY_DOWN, '`'}, release{inputEvent_s::KEY_UP, '`'},
		held{inputEvent_s::KEY_DOWN, 'a'};
	console.ProcessInput(&show);
	console.ProcessInput(&release);
	console.ProcessInput(&held);

	std::atomic<bool> printing{true};
	std::thread drawer([&] {
		zoxConsole::drawFrame_s frame;
		while (printing.load()) {
			console.BuildDrawFrame(640.0f, 4800.0f, frame);
		}
	});
	// The held key types from its second tick on (the first starts the
	// repeat). Nothing makes a loaded machine run this thread while the
	// printers do, so they wait half-way for it to have typed: the typing
	// always meets printing still to come.
	constexpr int TYPING_TICKS = 3;
	std::atomic<int> ticks{0};
	std::thread ticker([&] {
		while (printing.load()) {
			console.Tick();
			ticks.fetch_add(1);
		}
	});
	std::vector<std::thread> printers;
	for (int t = 0; t < THREADS; ++t) {
		printers.emplace_back([&, t] {
			for (int n = 0; n < PRINTS; ++n) {
				while (n == PRINTS / 2 && ticks.load() < TYPING_TICKS) {
					std::this_thread::yield();
				}
				if (t % 2 == 0) {
					env.app.Printf("t%d n%d\n", t, n);
				} else {
					console.Print(zoxColor::green, ("t" + std::to_string(t) + " n" + std::to_string(n)).c_str());
				}
			}
		});
	}
	for (std::thread& printer : printers) {
		printer.join();
	}
	printing.store(false);
	drawer.join();
	ticker.join();
	zox::cConsole = previous;
	con_stickySpeed.Set(savedSpeed.c_str());

	ASSERT_EQ(console.GetLineCount(), zoxConsole::MAX_LINES);
	const uint32_t head = console.GetHead();
	ASSERT_GE(head, 1u);
	ASSERT_LE(head, zoxConsole::MAX_LINES);
	EXPECT_EQ(env.stdoutConsole.writes, THREADS * PRINTS) << "each line echoed exactly once";

	// Oldest to newest: from the head round the ring.
	const std::regex whole(R"(t(\d) n(\d+))");
	std::map<int, int> lastSeen;
	for (uint32_t i = 0; i < zoxConsole::MAX_LINES; ++i) {
		const uint32_t index = (head + i) % zoxConsole::MAX_LINES;
		const std::string line = console.GetLine(index).c_str();
		std::smatch match;
		ASSERT_TRUE(std::regex_match(line, match, whole)) << "torn line at " << index << ": \"" << line << "\"";
		const int thread = std::stoi(match[1]);
		const int number = std::stoi(match[2]);
		if (lastSeen.count(thread)) {
			EXPECT_GT(number, lastSeen[thread]) << "thread " << thread << " out of order at " << index;
		}
		lastSeen[thread] = number;
	}
	// The newest line of the ring is the last print of some thread.
	const std::string newest = console.GetLine((head + zoxConsole::MAX_LINES - 1) % zoxConsole::MAX_LINES).c_str();
	EXPECT_TRUE(newest.ends_with(" n" + std::to_string(PRINTS - 1))) << newest;
	// The held key kept typing while the others printed, up to the line's limit.
	EXPECT_GT(console.GetInputLine().Length(), 1);
	EXPECT_LE(console.GetInputLine().Length(), zoxConsole::MAX_TYPED_CURSOR + 1);
}

}
