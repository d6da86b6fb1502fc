// The network game end to end: a server and its client play one round of
// each rule set on alpha. In five the client joins by address through the
// impairing relay (datagrams lost, duplicated and reordered both ways); in
// free for all it finds the host's lobby through the lobby broker. Each round
// ends at its point limit.
// Developer commands run on the server stand in for riders at the keys
// (killplayer, setteam, carry, gotogoal); scores come from "listscores" on
// each side.
// Both sides must list the same scores once the round has ended, and neither
// may report a failed assertion, a missing file or a network fault. Every
// step waits on what the programs print.
#include "main_pc/ProgramRun.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace networkRoundsProgram {

using namespace programRun;

constexpr const char* kRoundEnded = "zoxPlayLoop: the round ended in tick ";
constexpr const char* kServerPort = "Server spawned on port ";
// Lines that say a run went wrong: an assertion, a file or name not found,
// a malformed, refused or oversized message, a node dropped, a connection
// failed or a session lost.
const char* const kFaults[] = {"Assertion failed", "not found", "Malformed packet", "Illegal input length",
	"ALREADY ASSIGNED", "Illegal acknowledgment", "bunk packet", "malformed accept", "over the limit",
	"illegal command", "bad command", "Node 1: ", "Disconnected from Server", "Failed to connect", "no nodes free",
	"timed out", "Server shutdown"};

// The relay's counts of what it did to datagrams, as its "stats" names them.
const char* const kFates[] = {" drop=", " dup=", " reord="};

// The count after name in a relay's "stats" line; 0 when it is not there.
int CountAfter(const std::string& counts, const char* name) {
	const size_t at = counts.find(name);
	return at == std::string::npos ? 0 : std::atoi(counts.c_str() + at + std::strlen(name));
}

struct roundSide_s {
	fs::path folder;
	const privateDisplay_t* display = nullptr;
	pid_t program = -1;

	fs::path Output() const { return folder / "stdout.capture"; }
	std::string Said() const { return ReadFile(Output()); }
	fs::path User() const { return folder / "xdg" / "Quorrin Studios" / "Morvaneth"; }
	void Start(const std::string& script, std::vector<std::string> extra) {
		fs::create_directories(folder);
		const fs::path user = User();
		WriteFile(user / "autoexec.cfg", script);
		// A player who has played before: the binds and settings an earlier
		// run saved.
		WriteFile(user / "zoxengine.cfg",
			ReadFile(fs::path(ZOX_DATA_DIR) / "defaultBinds.cfg") + "seta g_showintromovie \"0\"\n");
		std::vector<std::string> arguments = {"-window", "+g_showintromovie", "0"};
		arguments.insert(arguments.end(), extra.begin(), extra.end());
		program = StartProgram(folder, arguments, display->name);
	}
	// Presses the key until the output holds text after its first marker (the
	// whole output for an empty marker); false after two minutes.
	bool PressUntil(const char* key, const std::string& text, const std::string& marker = "") const {
		const auto said = [&] {
			const std::string output = Said();
			const size_t at = marker.empty() ? 0 : output.find(marker);
			return at != std::string::npos && output.find(text, at) != std::string::npos;
		};
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while (!said() && std::chrono::steady_clock::now() < deadline) {
			PressKeys(display->name, {key});
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		}
		return said();
	}
	// Signed in to the lobby broker as user: past the sign-in screen, at the title.
	bool StartSignedIn(const std::string& user, const std::string& brokerPort, const std::string& script) {
		// The child takes the environment as it is when started.
		setenv("ZOX_ONLINE", ("broker:127.0.0.1:" + brokerPort).c_str(), 1);
		setenv("ZOX_ONLINE_USER", user.c_str(), 1);
		setenv("USERNAME", user.c_str(), 1);
		Start(kAnswerKeys + script, {});
		unsetenv("ZOX_ONLINE");
		unsetenv("ZOX_ONLINE_USER");
		return WaitForText(Output(), "zoxMorvaneSignIn: the prompt shows after ", 120) &&
			PressOnce(folder, display->name, "Return", "Game state: title screen\n");
	}
	int End() {
		if (program <= 0) {
			return -1;
		}
		kill(program, SIGTERM);
		const int status = WaitForExit(program, 120);
		program = -1;
		return status;
	}
	~roundSide_s() {
		if (program > 0) {
			kill(-program, SIGKILL);
			WaitForExit(program, 10);
		}
	}
};

// One step of a round's script on the server: a key bound to a developer
// command, pressed until the server says the answer.
struct step_s {
	const char* key;
	const char* answer;
};

// One round: the rule set, its point limit, the server's binds and script,
// and the scores both sides must list at its end. The server's rider is
// player 0, the client's player 1.
struct round_s {
	int mode;
	const char* name;
	int pointLimit;
	const char* binds;
	std::vector<step_s> steps;
	const char* scores;
	// Found in the broker's lobby list rather than joined by address.
	bool lobby = false;
};

const round_s kRounds[] = {
	{1, "free for all", 1, "bind f5 \"killplayer 0 1\"\n", {{"F5", kRoundEnded}},
		"player 0: 0 kills\nplayer 1: 1 kills\nteam scores: 0 0 0 0\n", true},
	{5, "team deathmatch", 1, "bind f5 \"setteam 1 1\"\nbind f7 \"killplayer 0 1\"\n",
		{{"F5", "setteam: player 1 is on team 1"}, {"F7", kRoundEnded}},
		"player 0: 0 kills\nplayer 1: 1 kills\nteam scores: 0 1 0 0\n"},
	{6, "capture the flag", 1, "bind f5 \"setteam 1 1\"\nbind f7 \"carry 0 green\"\nbind f8 \"gotogoal 0\"\n",
		{{"F5", "setteam: player 1 is on team 1"}, {"F7", "carry: player 0 carries the green"}, {"F8", kRoundEnded}},
		"player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n"},
	{2, "flag chase", 1, "bind f5 \"carry 0 flag\"\nbind f7 \"gotogoal 0\"\n",
		{{"F5", "carry: player 0 carries the flag"}, {"F7", kRoundEnded}},
		"player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n"},
	{3, "bounty", 1, "bind f5 \"carry 0 bounty\"\n", {{"F5", "carry: player 0 carries the bounty"}},
		"player 0: 1 kills\nplayer 1: 0 kills\nteam scores: 0 0 0 0\n"},
	{4, "team bounty", 1, "bind f5 \"setteam 1 1\"\nbind f7 \"carry 0 bounty\"\n",
		{{"F5", "setteam: player 1 is on team 1"}, {"F7", "carry: player 0 carries the bounty"}},
		"player 0: 1 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n"},
};

class NetworkRoundsProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxNetworkRoundsXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		root = pattern;
		ASSERT_FALSE(serverDisplay.name.empty()) << "Xvfb did not start";
		ASSERT_FALSE(clientDisplay.name.empty()) << "Xvfb did not start";
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}

	std::string Script(const round_s& round) const {
		return "developer 1\nsv_gamemode " + std::to_string(round.mode) + "\nsv_pointlimit " +
			std::to_string(round.pointLimit) + "\nsv_timelimit 0\nbind f6 listscores\n" + round.binds;
	}

	// The server hosts the round and the client joins by address, through a
	// relay that impairs both directions.
	void PlayByAddress(const round_s& round, uint64_t seed) {
		roundSide_s server;
		server.folder = root / (std::to_string(round.mode) + "server");
		server.display = &serverDisplay;
		server.Start(Script(round) + "netmap alpha\nspawnipserver\n", {});
		ASSERT_TRUE(WaitForText(server.Output(), kServerPort, 120)) << server.Said();
		const std::string said = server.Said();
		const std::string upstream =
			"127.0.0.1:" + std::to_string(std::atoi(said.c_str() + said.find(kServerPort) + std::strlen(kServerPort)));

		const std::string impairment = "drop=0.05,dup=0.05,reorder=0.05,gap=3";
		ChildProgram relay(ZOX_NETRELAY, {"--listen", "127.0.0.1:0", "--upstream", upstream, "--seed",
			std::to_string(seed), "--c2s", impairment, "--s2c", impairment});
		const std::string listening = relay.WaitFor("RELAY listen=");
		ASSERT_NE(listening.find("RELAY listen=127.0.0.1:"), std::string::npos) << listening;
		const size_t from = std::strlen("RELAY listen=");
		const std::string through = listening.substr(from, listening.find(' ', from) - from);

		roundSide_s client;
		client.folder = root / (std::to_string(round.mode) + "client");
		client.display = &clientDisplay;
		client.Start("developer 1\nbind f6 listscores\n", {"-connect", through});
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", 120)) << client.Said();
		PlayOut(round, server, client);

		relay.Write("stats\n");
		for (const std::string& counts : {relay.WaitFor("RELAY c2s"), relay.WaitFor("RELAY s2c")}) {
			const bool toServer = counts.rfind("RELAY c2s", 0) == 0;
			for (int fate = 0; fate < 3; ++fate) {
				impaired[toServer ? 0 : 1][fate] += CountAfter(counts, kFates[fate]);
			}
		}
		relay.Write("quit\n");
	}

	// The host hosts a lobby of the round's rule set from the multiplayer
	// screen; the client finds it in the lobby browser under that rule set
	// and joins it, and the host's lobby screen starts the match on alpha.
	void PlayThroughLobby(const round_s& round) {
		ChildProgram broker(ZOX_BROKER, {"--port", "0"}, {}, root);
		const std::string listening = broker.WaitFor("BROKER listening 127.0.0.1:");
		ASSERT_FALSE(listening.empty()) << broker.Seen();
		const std::string port = listening.substr(std::strlen("BROKER listening 127.0.0.1:"));

		// The joiner waits at the browser's choice of rule set while the host
		// hosts from the title; the host's lobby screen then starts the match.
		roundSide_s client;
		client.folder = root / (std::to_string(round.mode) + "joiner");
		client.display = &clientDisplay;
		ASSERT_TRUE(client.StartSignedIn("bob", port,
			"developer 1\nbind f6 listscores\nbind f9 \"menu_push zoxUIPublicLobbyTypeInstance\"\nbind s menu_down\n"))
			<< client.Said();
		ASSERT_TRUE(PressOnce(client.folder, clientDisplay.name, "F9", "Menu opened: zoxUIPublicLobbyTypeInstance\n"))
			<< client.Said();

		roundSide_s server;
		server.folder = root / (std::to_string(round.mode) + "host");
		server.display = &serverDisplay;
		ASSERT_TRUE(server.StartSignedIn("alice", port,
			Script(round) + "bind f9 \"menu_push zoxUIMultiplayerInstance\"\nbind u menu_down\n"))
			<< server.Said();
		ASSERT_TRUE(PressOnce(server.folder, serverDisplay.name, "F9", "Menu opened: zoxUIMultiplayerInstance\n"))
			<< server.Said();
		// The cursor stands on hosting.
		ASSERT_TRUE(PressKeys(serverDisplay.name, {"Return"}));
		ASSERT_TRUE(WaitForText(server.Output(), kServerPort, 120)) << server.Said();
		const std::string created = broker.WaitFor("BROKER lobby ");
		ASSERT_NE(created.find(" created owner="), std::string::npos) << broker.Seen();
		const size_t idFrom = std::strlen("BROKER lobby ");
		const std::string published = created.substr(0, created.find(' ', idFrom)) + " data zGamemode=" +
			std::to_string(round.mode);
		ASSERT_EQ(broker.WaitFor(published), published) << broker.Seen();
		ASSERT_TRUE(WaitForText(server.Output(), "Menu opened: zoxUILobbyInstance\n", 120)) << server.Said();

		// The rule sets stand in the list under "any" in the order of their
		// numbers; two keys move down, so that no key is pressed twice in a row.
		std::vector<const char*> keys;
		for (int row = 0; row < round.mode; ++row) {
			keys.push_back(row % 2 == 0 ? "Down" : "s");
		}
		keys.push_back("Return");
		ASSERT_TRUE(PressKeys(clientDisplay.name, keys));
		ASSERT_TRUE(WaitForText(client.Output(), "Lobby browser entry 0: alice's lobby\n", 120)) << client.Said();
		EXPECT_EQ(client.Said().find("Lobby browser entry 1: "), std::string::npos) << client.Said();
		ASSERT_TRUE(PressKeys(clientDisplay.name, {"Return"}));
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", 120)) << client.Said();
		ASSERT_TRUE(WaitForText(server.Output(), "Got new connect, node 1\n", 60)) << server.Said();

		// The lobby lists the joiner; its start entry, two rows below the
		// level choice the cursor opens on, takes both into alpha.
		ASSERT_TRUE(WaitForText(server.Output(), "Lobby row 1: ", 120)) << server.Said();
		// Keys bound to commands wait while the screen is open: the moves and
		// the choice are waited on by what the screen prints.
		ASSERT_TRUE(PressKeys(serverDisplay.name, {"Down", "u"}));
		ASSERT_TRUE(WaitForText(server.Output(), "Menu cursor: 0, 18\n", 120)) << server.Said();
		ASSERT_TRUE(PressKeys(serverDisplay.name, {"Return"}));
		ASSERT_TRUE(WaitForText(server.Output(), "Lobby start: ", 120)) << server.Said();
		ASSERT_TRUE(WaitForText(server.Output(), kFadedIn, 120)) << server.Said();
		ASSERT_TRUE(WaitForText(client.Output(), kFadedIn, 120)) << client.Said();
		PlayOut(round, server, client);
	}

	// Runs the round's script on the server once both sides are in the level
	// and compares the scores both list at its end.
	void PlayOut(const round_s& round, roundSide_s& server, roundSide_s& client) {
		// Both know both riders before the script runs.
		const std::string before = "player 0: 0 kills\nplayer 1: 0 kills\n";
		ASSERT_TRUE(server.PressUntil("F6", before)) << server.Said();
		ASSERT_TRUE(client.PressUntil("F6", before)) << client.Said();

		for (const step_s& step : round.steps) {
			ASSERT_TRUE(server.PressUntil(step.key, step.answer)) << server.Said();
		}
		// The bounty's rounds end on the clock of its holding.
		ASSERT_TRUE(WaitForText(server.Output(), kRoundEnded, 120)) << server.Said();
		EXPECT_TRUE(WaitForText(client.Output(), kRoundEnded, 60)) << client.Said();
		EXPECT_TRUE(server.PressUntil("F6", round.scores, kRoundEnded)) << server.Said();
		EXPECT_TRUE(client.PressUntil("F6", round.scores, kRoundEnded)) << client.Said();
		EXPECT_EQ(LastScores(server.Said(), kRoundEnded), round.scores);
		EXPECT_EQ(LastScores(client.Said(), kRoundEnded), LastScores(server.Said(), kRoundEnded));

		// Read before either side leaves: the server then says its client left.
		for (const roundSide_s* side : {&server, &client}) {
			const std::string output = side->Said();
			for (const char* fault : kFaults) {
				EXPECT_EQ(output.find(fault), std::string::npos) << fault << " in " << side->folder << ":\n" << output;
			}
		}
		EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
		EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
	}

	fs::path root;
	privateDisplay_t serverDisplay;
	privateDisplay_t clientDisplay;
	// What the relays did to the rounds' datagrams, to the server and back.
	int impaired[2][3] = {};
};

TEST_F(NetworkRoundsProgram, EachRuleSetsRoundThroughALossyRelayEndsWithTheSameScoresOnBothSides) {
	uint64_t seed = 128;
	for (const round_s& round : kRounds) {
		SCOPED_TRACE(round.name);
		if (round.lobby) {
			PlayThroughLobby(round);
		} else {
			PlayByAddress(round, ++seed);
		}
		if (HasFatalFailure()) {
			return;
		}
	}
	// Each direction lost, doubled and reordered some datagrams.
	for (int direction = 0; direction < 2; ++direction) {
		for (int fate = 0; fate < 3; ++fate) {
			EXPECT_GT(impaired[direction][fate], 0) << (direction == 0 ? "to the server: " : "to the client: ")
													<< kFates[fate];
		}
	}
}

}
