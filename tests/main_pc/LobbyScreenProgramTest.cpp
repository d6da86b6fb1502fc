// The lobby screen end to end on the loopback lobby broker: one game instance
// hosts from the multiplayer screen, a second finds the lobby in the browser
// and joins. The host's lobby lists both riders with their pings; the host's
// game settings (capture the flag) reach the client's point-limit line, its
// level choice (alpha) the client's level line, and its start takes both
// into the level. Every step waits on what a program printed (developer 1).
#include "ProgramKeys.h"
#include "ProgramRun.h"
// The X headers' Status macro would take the name of one of its members.
#pragma push_macro("Status")
#undef Status
#include "support/ChildProgram.h"
#pragma pop_macro("Status")

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lobbyScreenProgram {

using namespace programRun;

// A game instance signed in to the broker as its user.
struct lobbyScreenInstance_s : programInstance_s {
	using programInstance_s::programInstance_s;

	std::string Text() const { return ReadFile(Output()); }
	void Join(const std::string& user, const std::string& broker, const std::string& script) {
		// The child takes the environment as it is when started.
		setenv("ZOX_ONLINE", ("broker:127.0.0.1:" + broker).c_str(), 1);
		setenv("ZOX_ONLINE_USER", user.c_str(), 1);
		setenv("USERNAME", user.c_str(), 1);
		Start(kAnswerKeys + "developer 1\n" + script);
		unsetenv("ZOX_ONLINE");
		unsetenv("ZOX_ONLINE_USER");
	}
	bool ReachTitle() const {
		return WaitForText(Output(), "zoxMorvaneSignIn: the prompt shows after ", kWaitSeconds) &&
			PressOnce(folder, display.name, "Return", "Game state: title screen\n");
	}
	// Presses the key and waits for the output to say text once more. The
	// menus are open: the answer keys of PressOnce would not be answered.
	bool Press(const char* key, const std::string& text) const {
		const size_t before = TimesSaid(folder, text);
		return PressKeys(display.name, {key}) && WaitUntilSaidMore(folder, text, before);
	}
};

class LobbyScreenProgram : public ProgramRootTest {
protected:
	void SetUp() override {
		ProgramRootTest::SetUp();
		broker = std::make_unique<ChildProgram>(ZOX_BROKER, std::vector<std::string>{"--port", "0", "--exit-with-parent", "--run-limit", "600"},
			std::vector<std::string>{}, root);
		const std::string listening = broker->WaitFor("BROKER listening 127.0.0.1:");
		ASSERT_FALSE(listening.empty()) << broker->Seen();
		port = listening.substr(std::string("BROKER listening 127.0.0.1:").size());
	}
	void TearDown() override {
		broker.reset();
		ProgramRootTest::TearDown();
	}

	std::string port;
	std::unique_ptr<ChildProgram> broker;
};

TEST_F(LobbyScreenProgram, TheHostsSettingsLevelAndStartReachTheClientsLobby) {
	lobbyScreenInstance_s alice(root / "alice");
	ASSERT_FALSE(alice.display.name.empty()) << "Xvfb did not start";
	// The level starts elsewhere, so that choosing alpha changes it; a second
	// select key and a second right key, so that no key is pressed twice in a row.
	alice.Join("alice", port,
		"sv_gamemode 1\nsv_map levels/crossfire/crossfire\nbind f9 \"menu_push zoxUIMultiplayerInstance\"\n"
		"bind k *menu_select\nbind r menu_right\nbind u menu_down\n");
	ASSERT_TRUE(alice.ReachTitle()) << alice.Text();
	ASSERT_TRUE(PressOnce(alice.folder, alice.display.name, "F9", "Menu opened: zoxUIMultiplayerInstance\n")) << alice.Text();
	ASSERT_TRUE(alice.Press("Return", "Menu opened: zoxUILobbyInstance\n")) << alice.Text();
	const std::string created = broker->WaitFor("BROKER lobby ");
	ASSERT_NE(created.find(" created owner="), std::string::npos) << broker->Seen();

	lobbyScreenInstance_s bob(root / "bob");
	ASSERT_FALSE(bob.display.name.empty()) << "Xvfb did not start";
	bob.Join("bob", port, "bind f9 \"menu_push zoxUIPublicLobbyTypeInstance\"\n");
	ASSERT_TRUE(bob.ReachTitle()) << bob.Text();
	ASSERT_TRUE(PressOnce(bob.folder, bob.display.name, "F9", "Menu opened: zoxUIPublicLobbyTypeInstance\n")) << bob.Text();
	// Any game mode; the one lobby is alice's.
	ASSERT_TRUE(bob.Press("Return", "Lobby browser entry 0: alice's lobby\n")) << bob.Text();
	ASSERT_TRUE(PressKeys(bob.display.name, {"Return"}));
	ASSERT_TRUE(WaitForText(bob.Output(), "Menu opened: zoxUILobbyInstance\n", kWaitSeconds)) << bob.Text();

	// Both riders in the host's list, each with a ping.
	ASSERT_TRUE(WaitForText(alice.Output(), "Lobby row 1: ", kWaitSeconds)) << alice.Text();
	const std::string listed = alice.Text();
	for (const char* row : {"Lobby row 0: ", "Lobby row 1: "}) {
		const size_t at = listed.rfind(row);
		ASSERT_NE(at, std::string::npos) << row;
		const std::string line = listed.substr(at, listed.find('\n', at) - at);
		EXPECT_NE(line.find("ms)"), std::string::npos) << line;
	}
	EXPECT_NE(listed.find("Lobby row 1: bob"), std::string::npos) << listed;

	// Game settings: the game mode box from free for all to capture the flag.
	ASSERT_TRUE(PressKeys(alice.display.name, {"Down"}));
	ASSERT_TRUE(alice.Press("Return", "Menu opened: zoxUILobbyOptionsMenuInstance\n")) << alice.Text();
	ASSERT_TRUE(PressKeys(alice.display.name, {"k"}));
	// The box's order: free for all, team deathmatch, bounty, team bounty, capture the flag.
	const std::pair<const char*, const char*> steps[] = {
		{"Right", "game mode 5, "}, {"r", "game mode 3, "}, {"Right", "game mode 4, "}, {"r", "game mode 6, "}};
	for (const auto& [key, mode] : steps) {
		ASSERT_TRUE(alice.Press(key, "Lobby options: " + std::string(mode))) << alice.Text();
	}
	EXPECT_NE(alice.Text().find("Lobby options: game mode 6, point limit 3\n"), std::string::npos) << alice.Text();
	// Capture the flag counts captures.
	EXPECT_TRUE(WaitForText(bob.Output(), "Lobby Capture limit: 3\n", kWaitSeconds)) << bob.Text();

	// Back in the lobby on the game settings it was left by (row 17), up to
	// the level select; down and back up to alpha there, chosen.
	ASSERT_TRUE(PressKeys(alice.display.name, {"k"}));
	ASSERT_TRUE(alice.Press("Escape", "Menu opened: zoxUILobbyInstance\n")) << alice.Text();
	const std::string back = alice.Text().substr(alice.Text().rfind("Menu opened: zoxUILobbyInstance\n"));
	ASSERT_NE(back.find("Menu cursor: 0, 17\n"), std::string::npos) << back;
	ASSERT_TRUE(alice.Press("Up", "Menu cursor: 0, 16\n")) << alice.Text();
	ASSERT_TRUE(alice.Press("Return", "Menu opened: zoxUIMPLevelSelectInstance\n")) << alice.Text();
	ASSERT_TRUE(PressKeys(alice.display.name, {"Down", "Up"}));
	ASSERT_TRUE(alice.Press("Return", "Menu opened: zoxUILobbyInstance\n")) << alice.Text();
	EXPECT_TRUE(WaitForText(bob.Output(), "(levels/alpha/alpha)\n", kWaitSeconds)) << bob.Text();

	// The start entry: both into alpha.
	ASSERT_TRUE(PressKeys(alice.display.name, {"Down", "u"}));
	ASSERT_TRUE(alice.Press("Return", "Lobby start: levels/alpha/alpha\n")) << alice.Text();
	EXPECT_TRUE(WaitForText(alice.Output(), "Game state: play loop\n", kWaitSeconds)) << alice.Text();
	EXPECT_TRUE(WaitForText(bob.Output(), "Game state: play loop\n", kWaitSeconds)) << bob.Text();
	for (const char* forbidden : {"illegal command", "bad command", "Malformed packet", "Assertion failed"}) {
		EXPECT_EQ(bob.Text().find(forbidden), std::string::npos) << forbidden;
		EXPECT_EQ(alice.Text().find(forbidden), std::string::npos) << forbidden;
	}
}

}
