// Two instances of the game on loopback, each on its own virtual display:
// a server spawned from the start-up script, a client joining it from the
// command line and leaving by a bound key, a client with another data
// archive refused, and a last client, connecting from its start-up script,
// sent back when the server leaves; a
// client joining a server in play takes its level, settings and players.
// Every step waits on what the programs print.
#include "ProgramKeys.h"
#include "ProgramRun.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace networkSessionProgram {

using namespace programRun;

using NetworkSessionProgram = ProgramRootTest;

TEST_F(NetworkSessionProgram, ClientsJoinLeaveAndAreRefusedOrSentBackWhenTheServerLeaves) {
	programInstance_s server;
	server.folder = root / "server";
	fs::create_directories(server.folder);
	ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
	// Leaving goes through the console's history: a network game's title
	// shows the lobby screen, and keys bound to commands wait while a menu is open.
	WriteFile(server.UserFolder() / "consoleHistory.txt", "netshutdown\r\n");
	server.Start("spawnipserver\n", {});
	ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds)) << ReadFile(server.Output());
	const std::string serverText = ReadFile(server.Output());
	const size_t at = serverText.find("Server spawned on port ") + std::strlen("Server spawned on port ");
	const int port = std::atoi(serverText.c_str() + at);
	// 5029, or the next free one when another run holds it.
	ASSERT_GE(port, 5029);
	ASSERT_LT(port, 5129);
	const std::string address = "127.0.0.1:" + std::to_string(port);

	{
		programInstance_s client;
		client.folder = root / "client";
		fs::create_directories(client.folder);
		ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
		WriteFile(client.UserFolder() / "consoleHistory.txt", "netshutdown\r\n");
		client.Start("", {"-connect", address});
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << ReadFile(client.Output());
		ExpectInOrder(ReadFile(client.Output()), {"Connecting...\n", "Connected!\n", "I am node 1\n"}, "the client");
		EXPECT_TRUE(WaitForText(server.Output(), "Got new connect, node 1\n", 60)) << ReadFile(server.Output());

		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		const std::string left = "zoxNetwork::Shutdown(): Network shutdown\n";
		while (ReadFile(client.Output()).find(left) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			PressKeys(client.display.name, {"grave", "Up", "Return", "grave"});
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		}
		EXPECT_TRUE(WaitForText(server.Output(), "Node 1: Left the game\n", 60)) << ReadFile(server.Output());
		EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	}

	{
		programInstance_s modded;
		modded.folder = root / "modded";
		fs::create_directories(modded.folder);
		ZipBuilder extra;
		extra.Add("extra/readme.txt", "another data archive\n");
		const std::vector<uint8_t> bytes = extra.Build();
		WriteFile(modded.folder / "extra.zpf", std::string(bytes.begin(), bytes.end()));
		ASSERT_FALSE(modded.display.name.empty()) << "Xvfb did not start";
		modded.Start("", {"-connect", address, "extra.zpf"});
		EXPECT_TRUE(WaitForText(modded.Output(), "Failed to connect: Game files mismatch! : Server ZPF hash: ", kWaitSeconds))
			<< ReadFile(modded.Output());
		EXPECT_EQ(ReadFile(modded.Output()).find("Connected!"), std::string::npos);
		EXPECT_EQ(modded.End(), 0) << ReadFile(modded.folder / "stderr.txt");
	}

	{
		programInstance_s last;
		last.folder = root / "last";
		fs::create_directories(last.folder);
		ASSERT_FALSE(last.display.name.empty()) << "Xvfb did not start";
		// This one connects from its start-up script, which runs during
		// sign-in: the connection waits for the title screen.
		last.Start(kAnswerKeys + "developer 1\nconnectip 127.0.0.1 " + std::to_string(port) + "\n", {});
		ASSERT_TRUE(WaitForText(last.Output(), "connectip: connecting to 127.0.0.1 port " + std::to_string(port) +
			" once the game is ready\n", kWaitSeconds)) << ReadFile(last.Output());
		ASSERT_TRUE(WaitForText(last.Output(), "I am node 1\n", kWaitSeconds)) << ReadFile(last.Output());
		ExpectInOrder(ReadFile(last.Output()),
			{"connectip: connecting to 127.0.0.1 port ", "Game state: title screen\n", "Connecting...\n", "I am node 1\n"},
			"the client connecting from its script");
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		while (ReadFile(last.Output()).find("Server shutdown\n") == std::string::npos &&
			std::chrono::steady_clock::now() < deadline) {
			PressKeys(server.display.name, {"grave", "Up", "Return", "grave"});
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		}
		ExpectInOrder(ReadFile(last.Output()), {"Server shutdown\n", "zoxNetwork::Shutdown(): Network shutdown\n"},
			"the last client");
		EXPECT_EQ(last.End(), 0) << ReadFile(last.folder / "stderr.txt");
	}
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

// Presses the keys until the instance printed every text; false on time-out.
bool PressUntil(const programInstance_s& instance, const std::vector<const char*>& keys,
	const std::vector<std::string>& texts, int seconds) {
	auto printed = [&] {
		const std::string output = ReadFile(instance.Output());
		for (const std::string& text : texts) {
			if (output.find(text) == std::string::npos) {
				return false;
			}
		}
		return true;
	};
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (!printed() && std::chrono::steady_clock::now() < deadline) {
		PressKeys(instance.display.name, keys);
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
	}
	return printed();
}

// The last player list the instance printed ("listplayers"): its "player"
// lines and its count line; empty when none.
std::string LastPlayerList(const programInstance_s& instance) {
	std::vector<std::string> lines;
	std::istringstream output(ReadFile(instance.Output()));
	for (std::string line; std::getline(output, line);) {
		lines.push_back(line);
	}
	for (size_t end = lines.size(); end-- > 0;) {
		if (lines[end].rfind("players: ", 0) != 0) {
			continue;
		}
		std::string list = lines[end] + "\n";
		for (size_t at = end; at-- > 0 && lines[at].rfind("player ", 0) == 0;) {
			list = lines[at] + "\n" + list;
		}
		return list;
	}
	return std::string();
}

TEST_F(NetworkSessionProgram, AClientJoiningAServerInPlayTakesItsLevelSettingsAndPlayers) {
	programInstance_s server;
	server.folder = root / "server";
	fs::create_directories(server.folder);
	ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
	server.Start("sv_pointlimit 37\nbind f7 listplayers\nnetmap alpha\nspawnipserver\n", {});
	ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds)) << ReadFile(server.Output());
	ASSERT_TRUE(WaitForText(server.Output(), "Game state: play loop\n", kWaitSeconds)) << ReadFile(server.Output());
	const std::string serverText = ReadFile(server.Output());
	const size_t at = serverText.find("Server spawned on port ") + std::strlen("Server spawned on port ");
	const std::string address = "127.0.0.1:" + std::to_string(std::atoi(serverText.c_str() + at));

	programInstance_s client;
	client.folder = root / "client";
	fs::create_directories(client.folder);
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start("bind f5 g_missionname\nbind f6 sv_pointlimit\nbind f7 listplayers\n", {"-connect", address});
	ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << ReadFile(client.Output());
	// The mission's name is printed only in play: the client loaded the
	// server's level from the snapshot, and took the server's setting.
	EXPECT_TRUE(PressUntil(client, {"F5", "F6"}, {"Test Site Alpha\n", "sv_pointlimit: 37 (20)"}, kWaitSeconds))
		<< ReadFile(client.Output());
	EXPECT_EQ(ReadFile(client.Output()).find("ignored"), std::string::npos) << ReadFile(client.Output());

	// Both list the same two players once the client's name has gone round.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	std::string serverList;
	std::string clientList;
	while (std::chrono::steady_clock::now() < deadline) {
		PressKeys(server.display.name, {"F7"});
		PressKeys(client.display.name, {"F7"});
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		serverList = LastPlayerList(server);
		clientList = LastPlayerList(client);
		if (serverList.find("players: 2\n") != std::string::npos && serverList == clientList) {
			break;
		}
	}
	EXPECT_NE(serverList.find("players: 2\n"), std::string::npos) << serverList;
	EXPECT_EQ(clientList, serverList);
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

}
