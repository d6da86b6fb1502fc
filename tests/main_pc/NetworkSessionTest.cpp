// Two instances of the game on loopback, each on its own virtual display:
// a server spawned from the start-up script, a client joining it from the
// command line and leaving by a bound key, a client with another data
// archive refused, and a last client, connecting from its start-up script,
// sent back from the lobby when the server leaves, told so, and led to the
// multiplayer screen by its OK; a
// client joining a server in play takes its level, settings and players; a
// client whose host leaves mid-round reads why over the title, and its OK
// leads to the multiplayer screen; one whose own skin setting names no skin
// rides the default one.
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

// Runs the console's one line of history (netshutdown) once, through the
// console, which takes keys over any screen: opened, the line brought back,
// run, closed. Once: the window shows, so it takes the keys; false when it
// does not show within kWaitSeconds.
bool RunHistoryLine(const programInstance_s& instance) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (!PressKeys(instance.display.name, {"grave", "Up", "Return", "grave"})) {
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return true;
}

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

		const std::string left = "zoxNetwork::Shutdown(): Network shutdown\n";
		ASSERT_TRUE(RunHistoryLine(client));
		EXPECT_TRUE(WaitForText(client.Output(), left, kWaitSeconds)) << ReadFile(client.Output());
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
		// In the lobby when the server leaves.
		ASSERT_TRUE(WaitForText(last.Output(), "Menu opened: zoxUILobbyInstance\n", kWaitSeconds))
			<< ReadFile(last.Output());
		ASSERT_TRUE(RunHistoryLine(server));
		EXPECT_TRUE(WaitForText(last.Output(), "Server shutdown\n", kWaitSeconds)) << ReadFile(last.Output());
		// The notice's lines come a moment after the leave's.
		ASSERT_TRUE(WaitForText(last.Output(), "  label: The host ended the game\n", kWaitSeconds))
			<< LastLines(ReadFile(last.Output()));
		ExpectInOrder(ReadFile(last.Output()),
			{"Server shutdown\n", "zoxNetwork::Shutdown(): Network shutdown\n", "Menu opened: zoxUINotifyMenuInstance\n",
				"  label: Disconnected from Server\n", "  label: The host ended the game\n"},
			"the last client");
		// OK: the multiplayer screen, not the lobby of a session that is gone.
		const std::string closed = "Menu closed: zoxUINotifyMenuInstance\n";
		const size_t closings = TimesSaid(last.folder, closed);
		ASSERT_TRUE(PressKeys(last.display.name, {"Return"}));
		ASSERT_TRUE(WaitUntilSaidMore(last.folder, closed, closings)) << LastLines(ReadFile(last.Output()));
		EXPECT_TRUE(WaitForText(last.Output(), "Menu opened: zoxUIMultiplayerInstance\n", kWaitSeconds))
			<< LastLines(ReadFile(last.Output()));
		const std::string afterLeave = ReadFile(last.Output()).substr(ReadFile(last.Output()).find("Server shutdown\n"));
		EXPECT_EQ(afterLeave.find("Menu opened: zoxUILobbyInstance"), std::string::npos) << afterLeave;
		EXPECT_EQ(last.End(), 0) << ReadFile(last.folder / "stderr.txt");
	}
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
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

// A server playing alpha, spawned from its start-up script after the
// script's own lines: the address a client joins it at, empty when it did
// not start.
std::string StartServerInPlay(programInstance_s& server, const fs::path& folder, const std::string& script = "") {
	server.folder = folder;
	fs::create_directories(server.folder);
	if (server.display.name.empty()) {
		ADD_FAILURE() << "Xvfb did not start";
		return std::string();
	}
	server.Start(script + "netmap alpha\nspawnipserver\n", {});
	if (!WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds) ||
		!WaitForText(server.Output(), "Game state: play loop\n", kWaitSeconds)) {
		ADD_FAILURE() << ReadFile(server.Output());
		return std::string();
	}
	const std::string serverText = ReadFile(server.Output());
	const size_t at = serverText.find("Server spawned on port ") + std::strlen("Server spawned on port ");
	return "127.0.0.1:" + std::to_string(std::atoi(serverText.c_str() + at));
}

TEST_F(NetworkSessionProgram, AClientJoiningAServerInPlayTakesItsLevelSettingsAndPlayers) {
	programInstance_s server;
	const std::string address =
		StartServerInPlay(server, root / "server", kAnswerKeys + "sv_pointlimit 37\nbind f7 listplayers\n");
	ASSERT_FALSE(address.empty());

	programInstance_s client;
	client.folder = root / "client";
	fs::create_directories(client.folder);
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start(kAnswerKeys + "bind f5 g_missionname\nbind f6 sv_pointlimit\nbind f7 listplayers\n", {"-connect", address});
	ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << ReadFile(client.Output());
	// The mission's name is printed only in play: the client loaded the
	// server's level from the snapshot, and took the server's setting.
	// Both are questions: asked again only once the last was taken unanswered.
	EXPECT_TRUE(PressUntil(client.folder, client.display.name, "F5", "Test Site Alpha\n") &&
		PressUntil(client.folder, client.display.name, "F6", "sv_pointlimit: 37 (20)"))
		<< ReadFile(client.Output());
	EXPECT_EQ(ReadFile(client.Output()).find("ignored"), std::string::npos) << ReadFile(client.Output());

	// Both list the same two players once the client's name has gone round.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	std::string serverList;
	std::string clientList;
	// Each list asked for again once both have answered the last one.
	while (std::chrono::steady_clock::now() < deadline) {
		if (!PressAndSettle(server.folder, server.display.name, "F7") ||
			!PressAndSettle(client.folder, client.display.name, "F7")) {
			break;
		}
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

// The round ends under the client: the notice is opened once the title
// screen has started, stays until the player presses OK, and OK flies the
// title's camera to the multiplayer screen. developer 1: the menus say what
// they open and show.
TEST_F(NetworkSessionProgram, AClientWhoseHostLeavesMidRoundReadsWhyOverTheTitleAndOKLeadsToMultiplayer) {
	programInstance_s server;
	const std::string address = StartServerInPlay(server, root / "server");
	ASSERT_FALSE(address.empty());
	programInstance_s client;
	client.folder = root / "client";
	fs::create_directories(client.folder);
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start(kAnswerKeys + "developer 1\n", {"-connect", address});
	ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << ReadFile(client.Output());
	ASSERT_TRUE(WaitForText(client.Output(), "Game state: play loop\n", kWaitSeconds)) << ReadFile(client.Output());

	// The host quits its program: its game sends every client the leave.
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
	ASSERT_TRUE(WaitForText(client.Output(), "Server shutdown\n", kWaitSeconds)) << ReadFile(client.Output());
	const std::string told = "  label: The host ended the game\n";
	ASSERT_TRUE(WaitForText(client.Output(), told, kWaitSeconds)) << LastLines(ReadFile(client.Output()));
	const std::string closed = "Menu closed: zoxUINotifyMenuInstance\n";
	const std::string ended = ReadFile(client.Output());
	const std::string afterLeave = ended.substr(ended.find("Server shutdown\n"));
	ExpectInOrder(afterLeave,
		{"Game state: title screen\n", "Menu opened: zoxUINotifyMenuInstance\n", "  label: Disconnected from Server\n",
			told},
		"the client back on the title");
	EXPECT_EQ(afterLeave.find(closed), std::string::npos) << "the notice closed before the player saw it:\n"
														  << LastLines(ended);

	// The player's OK.
	const size_t closings = TimesSaid(client.folder, closed);
	ASSERT_TRUE(PressKeys(client.display.name, {"Return"}));
	ASSERT_TRUE(WaitUntilSaidMore(client.folder, closed, closings)) << LastLines(ReadFile(client.Output()));
	EXPECT_TRUE(WaitForText(client.Output(), "Title screen opens zoxUIMultiplayerInstance", kWaitSeconds))
		<< LastLines(ReadFile(client.Output()));
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
}

// A player whose own skin setting names a skin the data pack lacks joins
// on the default rider, told so, and plays on: the unknown skin reached the
// bike's spawn and ended the player's round.
TEST_F(NetworkSessionProgram, APlayersOwnUnknownSkinJoinsOnTheDefaultRider) {
	programInstance_s server;
	const std::string address = StartServerInPlay(server, root / "server");
	ASSERT_FALSE(address.empty());
	programInstance_s client;
	client.folder = root / "client";
	fs::create_directories(client.folder);
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start("developer 1\ng_playerSkin nosuchskin\n", {"-connect", address});
	ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << ReadFile(client.Output());
	EXPECT_TRUE(WaitForText(client.Output(), kFadedIn, kWaitSeconds)) << ReadFile(client.Output());
	const std::string clientText = ReadFile(client.Output());
	EXPECT_NE(clientText.find("The skin 'nosuchskin' (g_playerSkin) is not defined; using Skin_Didizorid"),
		std::string::npos)
		<< clientText;
	EXPECT_EQ(clientText.find("not found"), std::string::npos) << clientText;
	EXPECT_EQ(ReadFile(server.Output()).find("asked for the skin"), std::string::npos) << "the peers heard the default";
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

}
