// Online lobbies end to end on the loopback lobby broker: two scripted lobby
// owners (free for all, bounty) and a game instance hosting a bounty lobby
// from the multiplayer screen; a second game instance browses the bounty
// lobbies, sees exactly the two by their hosts' lobby names, and joins the
// first, which the host's game takes in. Every step waits on what a program
// printed: the broker, the owners, and the instances with developer 1.
#include "ProgramKeys.h"
#include "ProgramRun.h"
// The X headers' Status macro would take the name of one of its members.
#pragma push_macro("Status")
#undef Status
#include "support/ChildProgram.h"
#pragma pop_macro("Status")

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lobbyBrowserProgram {

using namespace programRun;

struct lobbyGameInstance_s {
	fs::path folder;
	privateDisplay_t display;
	pid_t program = -1;

	fs::path UserFolder() const { return folder / "xdg" / "Quorrin Studios" / "Morvaneth"; }
	fs::path Output() const { return folder / "stdout.capture"; }
	std::string Text() const { return ReadFile(Output()); }
	// Signed in to the broker as user.
	void Start(const std::string& user, const std::string& broker, const std::string& script) {
		fs::create_directories(folder);
		WriteFile(UserFolder() / "autoexec.cfg", kAnswerKeys + "developer 1\n" + script);
		// The child takes the environment as it is when started.
		setenv("ZOX_ONLINE", ("broker:127.0.0.1:" + broker).c_str(), 1);
		setenv("ZOX_ONLINE_USER", user.c_str(), 1);
		setenv("USERNAME", user.c_str(), 1);
		program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
		unsetenv("ZOX_ONLINE");
		unsetenv("ZOX_ONLINE_USER");
	}
	// Past the sign-in screen: the title screen, where the menus open.
	bool ReachTitle() const {
		return WaitForText(Output(), "zoxMorvaneSignIn: the prompt shows after ", kWaitSeconds) &&
			PressOnce(folder, display.name, "Return", "Game state: title screen\n");
	}
	~lobbyGameInstance_s() {
		if (program > 0) {
			kill(-program, SIGKILL);
			WaitForExit(program, 10);
		}
	}
};

class LobbyBrowserProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxLobbyBrowserXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		root = pattern;
		broker = std::make_unique<ChildProgram>(ZOX_BROKER, std::vector<std::string>{"--port", "0", "--exit-with-parent", "--run-limit", "600"},
			std::vector<std::string>{}, root);
		const std::string listening = broker->WaitFor("BROKER listening 127.0.0.1:");
		ASSERT_FALSE(listening.empty()) << broker->Seen();
		port = listening.substr(std::string("BROKER listening 127.0.0.1:").size());
	}
	void TearDown() override {
		owners.clear();
		broker.reset();
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}
	// A scripted owner of a public lobby of that game mode; the lobby's id.
	std::string Owner(const std::string& name, int gameMode) {
		const fs::path folder = root / name;
		fs::create_directories(folder);
		auto& owner = owners.emplace_back(std::make_unique<ChildProgram>(ZOX_LOBBY_CLIENT, std::vector<std::string>{},
			std::vector<std::string>{"ZOX_ONLINE=broker:127.0.0.1:" + port, "ZOX_ONLINE_USER=" + name}, folder));
		owner->Write("host\n");
		const std::string hosted = owner->WaitFor("CLIENT lobby state=3 ");
		EXPECT_FALSE(hosted.empty()) << owner->Seen();
		const size_t idStart = hosted.find("id=") + 3;
		const std::string lobby = hosted.substr(idStart, hosted.find(' ', idStart) - idStart);
		owner->Write("set zGamemode " + std::to_string(gameMode) + "\n");
		const std::string published = "BROKER lobby " + lobby + " data zGamemode=" + std::to_string(gameMode);
		EXPECT_EQ(broker->WaitFor(published), published) << broker->Seen();
		return lobby;
	}

	fs::path root;
	std::string port;
	std::unique_ptr<ChildProgram> broker;
	std::vector<std::unique_ptr<ChildProgram>> owners;
};

// The lines of the last listing the browser printed: "Lobby browser: n
// entries" and the names after it.
std::vector<std::string> LastListing(const std::string& output) {
	const size_t at = output.rfind("Lobby browser: ");
	std::vector<std::string> lines;
	if (at == std::string::npos) {
		return lines;
	}
	size_t start = at;
	for (;;) {
		const size_t end = output.find('\n', start);
		if (end == std::string::npos) {
			break;
		}
		const std::string line = output.substr(start, end - start);
		if (start != at && line.rfind("Lobby browser entry ", 0) != 0) {
			break;
		}
		lines.push_back(line);
		start = end + 1;
	}
	return lines;
}

TEST_F(LobbyBrowserProgram, TheBountyFilterListsTheTwoBountyLobbiesByNameAndChoosingOneJoinsItsGame) {
	Owner("carol", 1);

	lobbyGameInstance_s alice;
	alice.folder = root / "alice";
	ASSERT_FALSE(alice.display.name.empty()) << "Xvfb did not start";
	alice.Start("alice", port, "sv_gamemode 3\nbind f9 \"menu_push zoxUIMultiplayerInstance\"\n");
	ASSERT_TRUE(alice.ReachTitle()) << alice.Text();
	ASSERT_TRUE(PressOnce(alice.folder, alice.display.name, "F9", "Menu opened: zoxUIMultiplayerInstance\n"))
		<< alice.Text();
	// The cursor stands on hosting.
	ASSERT_TRUE(PressKeys(alice.display.name, {"Return"}));
	ASSERT_TRUE(WaitForText(alice.Output(), "Server spawned on port ", kWaitSeconds)) << alice.Text();
	const std::string created = broker->WaitFor("BROKER lobby ");
	ASSERT_NE(created.find(" created owner="), std::string::npos) << broker->Seen();
	const std::string aliceLobby = created.substr(13, created.find(' ', 13) - 13);
	const std::string published = "BROKER lobby " + aliceLobby + " data zGamemode=3";
	ASSERT_EQ(broker->WaitFor(published), published) << broker->Seen() << alice.Text();

	Owner("dave", 3);

	lobbyGameInstance_s bob;
	bob.folder = root / "bob";
	ASSERT_FALSE(bob.display.name.empty()) << "Xvfb did not start";
	// Three keys that move the cursor down, so that no key is pressed twice in a row.
	bob.Start("bob", port, "bind f9 \"menu_push zoxUIPublicLobbyTypeInstance\"\nbind s menu_down\nbind j menu_down\n");
	ASSERT_TRUE(bob.ReachTitle()) << bob.Text();
	ASSERT_TRUE(PressOnce(bob.folder, bob.display.name, "F9", "Menu opened: zoxUIPublicLobbyTypeInstance\n"))
		<< bob.Text();
	// Down to the bounty entry (row 3) and choose it.
	ASSERT_TRUE(PressKeys(bob.display.name, {"Down", "s", "j", "Return"}));
	ASSERT_TRUE(WaitForText(bob.Output(), "Menu opened: zoxUIPublicLobbyInstance\n", kWaitSeconds)) << bob.Text();
	ASSERT_TRUE(WaitForText(bob.Output(), "Lobby browser entry 1: ", kWaitSeconds)) << bob.Text();
	const std::string listed = bob.Text();
	const std::vector<std::string> listing = LastListing(listed);
	ASSERT_EQ(listing.size(), 3u) << listed;
	EXPECT_EQ(listing[0].rfind("Lobby browser: 2 entries at frame ", 0), 0u) << listed;
	EXPECT_EQ(std::vector<std::string>(listing.begin() + 1, listing.end()),
		(std::vector<std::string>{"Lobby browser entry 0: alice's lobby", "Lobby browser entry 1: dave's lobby"}));
	// Shown within two frames of the list's arrival.
	const std::string arrived = "Lobby browser: the list arrived at frame ";
	ASSERT_NE(listed.find(arrived), std::string::npos) << listed;
	const int arrivedFrame = std::atoi(listed.c_str() + listed.find(arrived) + arrived.size());
	const int shownFrame = std::atoi(listing[0].c_str() + std::strlen("Lobby browser: 2 entries at frame "));
	EXPECT_LE(shownFrame - arrivedFrame, 2) << listed;
	EXPECT_EQ(listed.find("carol's lobby"), std::string::npos) << "the free-for-all lobby is not listed";
	ExpectInOrder(listed, {"Menu opened: zoxUIPublicLobbyInstance\n", arrived, "Lobby browser: 2 entries at frame "},
		"the browser opens before its list arrives");

	// The first entry is under the cursor: choosing it joins alice's game.
	ASSERT_TRUE(PressKeys(bob.display.name, {"Return"}));
	EXPECT_TRUE(WaitForText(bob.Output(), "Connected!\n", kWaitSeconds)) << bob.Text();
	EXPECT_TRUE(WaitForText(alice.Output(), "Got new connect, node 1\n", 60)) << alice.Text();
	const std::string joined = broker->WaitFor("BROKER lobby " + aliceLobby + " join ");
	EXPECT_NE(joined.find(" result=0"), std::string::npos) << broker->Seen();
	for (const char* forbidden : {"illegal command", "bad command", "Malformed packet", "Assertion failed"}) {
		EXPECT_EQ(bob.Text().find(forbidden), std::string::npos) << forbidden;
		EXPECT_EQ(alice.Text().find(forbidden), std::string::npos) << forbidden;
	}
}

}
