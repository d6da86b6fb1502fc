// Rich presence end to end: the game signed in to the loopback lobby broker
// enters alpha, and the broker shows the presence keys "presence.txt" maps
// the game's presence onto. Every step waits on what the programs print.
#include "ProgramRun.h"
// Xlib, compiled into the same unit by the key-pressing tests, names a type
// Status by a macro.
#ifdef Status
#undef Status
#endif
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace richPresenceProgram {

using namespace programRun;

class RichPresenceProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxPresenceXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		root = pattern;
	}
	void TearDown() override {
		if (program > 0) {
			kill(-program, SIGKILL);
			WaitForExit(program, 10);
		}
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}
	fs::path root;
	pid_t program = -1;
};

TEST_F(RichPresenceProgram, EnteringAlphaSetsThePresenceKeys) {
	ChildProgram broker(ZOX_BROKER, {"--port", "0", "--exit-with-parent", "--run-limit", "600"});
	const std::string listening = broker.WaitFor("BROKER listening 127.0.0.1:");
	ASSERT_FALSE(listening.empty()) << broker.Seen();

	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	WriteFile(root / "xdg" / "Quorrin Studios" / "Morvaneth" / "autoexec.cfg", "map alpha\n");
	// The program takes the service from its environment at start.
	setenv("ZOX_ONLINE", ("broker:" + listening.substr(std::strlen("BROKER listening "))).c_str(), 1);
	setenv("ZOX_ONLINE_USER", "alice", 1);
	program = StartProgram(root, {"-window", "+g_showintromovie", "0"}, display.name);
	unsetenv("ZOX_ONLINE");
	unsetenv("ZOX_ONLINE_USER");
	ASSERT_TRUE(WaitForText(root / "stdout.capture", "Game state: play loop\n", kWaitSeconds)) << ReadFile(root / "stdout.capture");

	// The status line comes with the level; the rest of its set follows.
	std::string line = broker.WaitFor("BROKER presence ");
	while (!line.empty() && line.find(" status=Playing Single Player") == std::string::npos) {
		line = broker.WaitFor("BROKER presence ");
	}
	ASSERT_FALSE(line.empty()) << broker.Seen();
	const std::string user = line.substr(0, line.find(" status="));
	std::vector<std::string> keys = {"gamemode=singleplayer", "state=Solo", "partySize=1", "partyMaxSize=1",
		"mapFile=alpha/alpha", "map=", "character="};
	auto missing = [&] {
		for (const std::string& key : keys) {
			if (broker.Seen().find(user + " " + key) == std::string::npos) {
				return true;
			}
		}
		return false;
	};
	while (missing() && !broker.WaitFor("BROKER presence ").empty()) {
	}
	for (const std::string& key : keys) {
		EXPECT_NE(broker.Seen().find(user + " " + key), std::string::npos) << key << "\n" << broker.Seen();
	}
	EXPECT_EQ(broker.Seen().find(user + " connect="), std::string::npos) << "no level sets the lobby's key";

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(root / "stderr.txt");
	program = -1;
}

}
