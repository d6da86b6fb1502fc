// Two instances of the game on loopback, each on its own virtual display:
// a server spawned from the start-up script, a client joining it from the
// command line and leaving by a bound key, a client with another data
// archive refused, and a last client sent back when the server leaves.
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
#include <string>
#include <thread>
#include <vector>

namespace networkSessionProgram {

using namespace programRun;

struct instance_s {
	fs::path folder;
	privateDisplay_t display;
	pid_t program = -1;

	fs::path UserFolder() const { return folder / "xdg" / "Quorrin Studios" / "Morvaneth"; }
	fs::path Output() const { return folder / "stdout.capture"; }
	void Start(const std::string& script, std::vector<std::string> extra) {
		WriteFile(UserFolder() / "autoexec.cfg", script);
		std::vector<std::string> arguments = {"-window", "+g_showintromovie", "0"};
		arguments.insert(arguments.end(), extra.begin(), extra.end());
		program = StartProgram(folder, arguments, display.name);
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
	~instance_s() {
		if (program > 0) {
			kill(-program, SIGKILL);
			WaitForExit(program, 10);
		}
	}
};

class NetworkSessionProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxNetSessionXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		root = pattern;
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}
	fs::path root;
};

TEST_F(NetworkSessionProgram, ClientsJoinLeaveAndAreRefusedOrSentBackWhenTheServerLeaves) {
	instance_s server;
	server.folder = root / "server";
	fs::create_directories(server.folder);
	ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
	server.Start("spawnipserver\nbind f10 netshutdown\n", {});
	ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", 120)) << ReadFile(server.Output());
	const std::string serverText = ReadFile(server.Output());
	const size_t at = serverText.find("Server spawned on port ") + std::strlen("Server spawned on port ");
	const int port = std::atoi(serverText.c_str() + at);
	// 5029, or the next free one when another run holds it.
	ASSERT_GE(port, 5029);
	ASSERT_LT(port, 5129);
	const std::string address = "127.0.0.1:" + std::to_string(port);

	{
		instance_s client;
		client.folder = root / "client";
		fs::create_directories(client.folder);
		ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
		client.Start("bind f9 netshutdown\n", {"-connect", address});
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", 120)) << ReadFile(client.Output());
		ExpectInOrder(ReadFile(client.Output()), {"Connecting...\n", "Connected!\n", "I am node 1\n"}, "the client");
		EXPECT_TRUE(WaitForText(server.Output(), "Got new connect, node 1\n", 60)) << ReadFile(server.Output());

		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		const std::string left = "zoxNetwork::Shutdown(): Network shutdown\n";
		while (ReadFile(client.Output()).find(left) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			PressKeys(client.display.name, {"F9"});
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		}
		EXPECT_TRUE(WaitForText(server.Output(), "Node 1: Left the game\n", 60)) << ReadFile(server.Output());
		EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	}

	{
		instance_s modded;
		modded.folder = root / "modded";
		fs::create_directories(modded.folder);
		ZipBuilder extra;
		extra.Add("extra/readme.txt", "another data archive\n");
		const std::vector<uint8_t> bytes = extra.Build();
		WriteFile(modded.folder / "extra.zpf", std::string(bytes.begin(), bytes.end()));
		ASSERT_FALSE(modded.display.name.empty()) << "Xvfb did not start";
		modded.Start("", {"-connect", address, "extra.zpf"});
		EXPECT_TRUE(WaitForText(modded.Output(), "Failed to connect: Game files mismatch! : Server ZPF hash: ", 120))
			<< ReadFile(modded.Output());
		EXPECT_EQ(ReadFile(modded.Output()).find("Connected!"), std::string::npos);
		EXPECT_EQ(modded.End(), 0) << ReadFile(modded.folder / "stderr.txt");
	}

	{
		instance_s last;
		last.folder = root / "last";
		fs::create_directories(last.folder);
		ASSERT_FALSE(last.display.name.empty()) << "Xvfb did not start";
		last.Start("", {"-connect", address});
		ASSERT_TRUE(WaitForText(last.Output(), "I am node 1\n", 120)) << ReadFile(last.Output());
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while (ReadFile(last.Output()).find("Server shutdown\n") == std::string::npos &&
			std::chrono::steady_clock::now() < deadline) {
			PressKeys(server.display.name, {"F10"});
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		}
		ExpectInOrder(ReadFile(last.Output()), {"Server shutdown\n", "zoxNetwork::Shutdown(): Network shutdown\n"},
			"the last client");
		EXPECT_EQ(last.End(), 0) << ReadFile(last.folder / "stderr.txt");
	}
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

}
