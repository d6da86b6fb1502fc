// The master-server client end to end: the stand-in master (zoxmaster) with
// an answering and a silent fake server, a game instance hosting a
// direct-IP game that announces itself and answers the listing's
// challenge, and a second instance listing the servers. Every step waits on what the programs print.
#include "ProgramRun.h"
// Xlib, compiled into the same unit by the key-pressing tests, names a type
// Status by a macro.
#ifdef Status
#undef Status
#endif
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace masterServerProgram {

using namespace programRun;

using MasterServerProgram = ProgramRootTest;

TEST_F(MasterServerProgram, AHostIsRecordedAndListedBesideTheAnsweringFakeAfterThreeChallengesOfTheSilentOne) {
	ChildProgram master(ZOX_MASTER, {"--port", "0", "--exit-with-parent", "--run-limit", "600", "--fake", "Alpha:Canyon:1:50", "--fake-silent", "Beta"});
	const std::string listening = master.WaitFor("MASTER listening 127.0.0.1:");
	ASSERT_FALSE(listening.empty()) << master.Seen();
	const std::string setting = "sv_masterserver " + listening.substr(std::strlen("MASTER listening "));

	programInstance_s server;
	server.folder = root / "server";
	ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
	server.Start(setting + "\nspawnipserver\n");
	ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds)) << ReadFile(server.Output());
	const std::string serverText = ReadFile(server.Output());
	const int port = std::atoi(serverText.c_str() + serverText.find("Server spawned on port ") + 23);
	const std::string heartbeat = master.WaitFor("MASTER heartbeat ");
	EXPECT_EQ(heartbeat, "MASTER heartbeat 127.0.0.1:" + std::to_string(port) + " new") << master.Seen();

	programInstance_s client;
	client.folder = root / "client";
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start(setting + "\nlistmaster\n");
	ASSERT_TRUE(WaitForText(client.Output(), "listmaster: ", kWaitSeconds)) << ReadFile(client.Output());
	const std::string listed = ReadFile(client.Output());
	// Ended in list state 0: every answer's display line, then the count.
	// The hosting instance answers too, with its player's name, its level
	// and its game mode.
	std::smatch line;
	ASSERT_TRUE(std::regex_search(listed, line, std::regex(R"(\[Alpha\] \((\d+)ms\) Canyon : Free for all\n)"))) << listed;
	EXPECT_GT(std::stoi(line[1].str()), 0);
	// The level and the rule set as the menus name them.
	EXPECT_TRUE(std::regex_search(listed, std::regex(R"(\n\[[^\]\n]*\] \(\d+ms\) Test Site Alpha : Free for all\n)")))
		<< listed;
	EXPECT_NE(listed.find("listmaster: 2 servers\n"), std::string::npos) << listed;
	EXPECT_EQ(listed.find("[Beta]"), std::string::npos) << listed;
	EXPECT_EQ(listed.find("no answer from the master server"), std::string::npos) << listed;

	// The silent fake was challenged three times and then forgotten; the
	// master prints its count before the client gives up on it.
	master.Write("quit\n");
	// Everything it printed, to its end.
	master.WaitFor("never printed");
	EXPECT_EQ(master.Status(), 0);
	const std::string seen = master.Seen();
	EXPECT_NE(seen.find("MASTER fake Beta challenged 3\n"), std::string::npos) << seen;
	EXPECT_EQ(seen.find("MASTER fake Beta challenged 4\n"), std::string::npos) << seen;
	EXPECT_NE(seen.find("MASTER fake Alpha challenged 1\n"), std::string::npos) << seen;
	EXPECT_EQ(seen.find("MASTER fake Alpha challenged 2\n"), std::string::npos) << seen;
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

TEST_F(MasterServerProgram, AListingFromASilentMasterEndsWithoutAnAnswer) {
	ChildProgram master(ZOX_MASTER, {"--port", "0", "--exit-with-parent", "--run-limit", "600", "--silent", "--fake", "Alpha:Canyon:1:0"});
	const std::string listening = master.WaitFor("MASTER listening 127.0.0.1:");
	ASSERT_FALSE(listening.empty()) << master.Seen();

	programInstance_s client;
	client.folder = root / "client";
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start("sv_masterserver " + listening.substr(std::strlen("MASTER listening ")) + "\nlistmaster\n");
	ASSERT_TRUE(WaitForText(client.Output(), "listmaster: ", kWaitSeconds)) << ReadFile(client.Output());
	const std::string listed = ReadFile(client.Output());
	EXPECT_NE(listed.find("listmaster: no answer from the master server\n"), std::string::npos) << listed;
	EXPECT_EQ(listed.find("[Alpha]"), std::string::npos) << listed;
	master.Write("quit\n");
	master.WaitFor("never printed");
	EXPECT_EQ(master.Status(), 0);
	EXPECT_EQ(master.Seen().find("MASTER fake Alpha challenged"), std::string::npos) << master.Seen();
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
}

}
