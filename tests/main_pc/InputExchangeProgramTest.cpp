// A client flying a scripted path in alpha through the impairing relay (5 %
// of the datagrams lost each way), firing all the while: a minute of game
// ticks later, once the bike is at rest, the server has it where the client
// has it, to within one tick's travel, and neither side reported a bad input
// message or a network id bound twice. A client that puts its bike on a
// pickup is refused by the server, which keeps its own flight of the bike,
// and the client follows; the server's own rider, put on a pickup there, is
// in play on the client and goes there too.
// Positions come from "bikepos" on each side; every step waits on what the
// programs print.
#include "main_pc/ProgramRun.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace inputExchangeProgram {

using namespace programRun;

// One bike as "bikepos" printed it; tick -1 when it is not in play. The
// tick is the listing's either way.
struct placed_s {
	int tick = -1;
	int listed = -1;
	double x = 0.0;
	double y = 0.0;
	double z = 0.0;
};

// The player's bike in the last listing the instance printed.
placed_s LastPlace(const programInstance_s& instance, int player) {
	std::istringstream output(ReadFile(instance.Output()));
	placed_s last;
	placed_s listing;
	for (std::string line; std::getline(output, line);) {
		placed_s place;
		int who = -1;
		unsigned group = 0;
		unsigned state = 0;
		if (std::sscanf(line.c_str(), "bikepos tick %d player %d at %lf %lf %lf group %u state %u", &place.tick, &who,
				&place.x, &place.y, &place.z, &group, &state) == 7) {
			if (who == player && state == 3) {
				listing = place;
			}
		} else if (std::sscanf(line.c_str(), "bikepos tick %d done", &place.tick) == 1) {
			last = listing;
			last.listed = place.tick;
			listing = placed_s();
		}
	}
	return last;
}

double Distance(const placed_s& a, const placed_s& b) {
	return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Asks for the positions (the key bound to "bikepos") and waits for the answer.
placed_s Place(const programInstance_s& instance, int player) {
	const size_t before = TimesSaid(instance.folder, " done\n");
	PressKeys(instance.display.name, {"F5"});
	if (!WaitUntilSaidMore(instance.folder, " done\n", before)) {
		return placed_s();
	}
	return LastPlace(instance, player);
}

// Presses (down) or releases the key in the instance's window, giving it
// the keyboard first.
void Hold(const programInstance_s& instance, const char* key, bool down) {
	ForEachShownWindow(instance.display.name, [&](::Display* x, ::Window root, ::Window window) {
		XSetInputFocus(x, window, RevertToParent, CurrentTime);
		SendKeyEvent(x, root, window, key, down);
	});
}

// The path flown: from each tick of the flight on, counted from its start,
// this key is held besides forward and fire (none: straight on). Turns,
// climbs and slides take the bike off the line it starts on.
struct leg_s {
	int from;
	const char* key;
};
constexpr leg_s kPath[] = {
	{0, nullptr},
	{500, "Left"},
	{900, nullptr},
	{1400, "space"},
	{1800, "Right"},
	{2400, "c"},
	{3000, "a"},
};

// What either side says when the exchange breaks: a bad input message, an id
// bound twice, a node dropped for any reason ("Node 1: ...", "Disconnected
// from Server: ...").
void ExpectNoFault(const programInstance_s& instance) {
	const std::string output = ReadFile(instance.Output());
	for (const char* fault : {"ALREADY ASSIGNED", "Illegal input length", "Malformed packet", "Assertion failed",
			 "Node 1: ", "Disconnected from Server"}) {
		EXPECT_EQ(output.find(fault), std::string::npos) << fault << " in " << instance.folder;
	}
}

class InputExchangeProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxInputExchangeXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		root = pattern;
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}
	// The server on alpha, the relay in front of it impairing each way as
	// line says (5 % lost unless told), and the client through the relay,
	// faded in; clientScript and serverScript are added to each one's
	// autoexec.
	void Connect(
		const std::string& clientScript, const std::string& serverScript = "", const std::string& line = "drop=0.05") {
		server.folder = root / "server";
		ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
		server.Start(kAnswerKeys + "developer 1\nbind f5 bikepos\n" + serverScript + "netmap alpha\nspawnipserver\n", {});
		ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds)) << ReadFile(server.Output());
		const std::string serverText = ReadFile(server.Output());
		const size_t at = serverText.find("Server spawned on port ") + std::strlen("Server spawned on port ");
		const std::string upstream = "127.0.0.1:" + std::to_string(std::atoi(serverText.c_str() + at));

		relay = std::make_unique<ChildProgram>(ZOX_NETRELAY,
			std::vector<std::string>{"--listen", "127.0.0.1:0", "--upstream", upstream, "--seed", "5029", "--c2s", line,
				"--s2c", line, "--exit-with-parent", "--run-limit", "600"});
		const std::string listening = relay->WaitFor("RELAY listen=");
		ASSERT_NE(listening.find("RELAY listen=127.0.0.1:"), std::string::npos) << listening;
		const size_t from = std::strlen("RELAY listen=");
		const std::string through = listening.substr(from, listening.find(' ', from) - from);

		client.folder = root / "client";
		ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
		client.Start(kAnswerKeys + "developer 1\nbind f5 bikepos\n" + clientScript, {"-connect", through});
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << ReadFile(client.Output());
		ASSERT_TRUE(WaitForText(client.Output(), kFadedIn, kWaitSeconds)) << ReadFile(client.Output());
		ASSERT_TRUE(TakeKeys(client.folder, client.display.name)) << ReadFile(client.Output());
	}
	// Both programs end cleanly, and the relay did lose datagrams each way.
	void End() {
		relay->Write("stats\n");
		const std::string c2s = relay->WaitFor("RELAY c2s");
		const std::string s2c = relay->WaitFor("RELAY s2c");
		EXPECT_EQ(c2s.find(" drop=0 "), std::string::npos) << "the relay lost some: " << c2s;
		EXPECT_EQ(s2c.find(" drop=0 "), std::string::npos) << "the relay lost some: " << s2c;
		EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
		EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
		relay->Write("quit\n");
	}
	fs::path root;
	programInstance_s server;
	programInstance_s client;
	std::unique_ptr<ChildProgram> relay;
};

// The server's own rider is the first player; the client is the second, on
// the server and on itself.
constexpr int SERVER = 0;
constexpr int CLIENT = 1;

// How far apart the client and the server have the player's bike once the
// two agree within a distance, or after kWaitSeconds; -1 when either never
// listed it.
double SettledGap(const programInstance_s& server, const programInstance_s& client, int player, double within) {
	double gap = -1.0;
	const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (std::chrono::steady_clock::now() < settled) {
		const placed_s here = Place(client, player);
		const placed_s there = Place(server, player);
		if (here.tick >= 0 && there.tick >= 0) {
			gap = Distance(here, there);
			if (gap <= within) {
				break;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(250));
	}
	return gap;
}

TEST_F(InputExchangeProgram, AClientFlyingAMinuteThroughALossyRelayIsWhereTheServerSeesItWithoutAnInputFault) {
	constexpr int MINUTE = 3600;
	ASSERT_NO_FATAL_FAILURE(Connect("bind k fireprimary\n"));

	// The rules bring the bike into play as the level starts.
	placed_s start = Place(client, CLIENT);
	ASSERT_GE(start.listed, 0) << ReadFile(client.Output());
	const int asked = start.listed;
	while (start.tick < 0 && start.listed >= 0 && start.listed < asked + 600) {
		start = Place(client, CLIENT);
	}
	ASSERT_GE(start.tick, 0) << "the client's bike is not in play:\n" << ReadFile(client.Output());

	// Flying the path and firing for a minute of the client's ticks; the
	// largest step between two listings, per tick, is one tick's travel.
	Hold(client, "w", true);
	Hold(client, "k", true);
	double perTick = 0.0;
	placed_s previous = start;
	const int flown = start.listed;
	size_t leg = 0;
	for (placed_s now = start; now.listed >= 0 && now.listed < flown + MINUTE;) {
		while (leg + 1 < std::size(kPath) && now.listed - flown >= kPath[leg + 1].from) {
			if (kPath[leg].key) {
				Hold(client, kPath[leg].key, false);
			}
			++leg;
			if (kPath[leg].key) {
				Hold(client, kPath[leg].key, true);
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(250));
		now = Place(client, CLIENT);
		if (now.tick >= 0 && previous.tick >= 0 && now.tick > previous.tick) {
			perTick = std::max(perTick, Distance(now, previous) / (now.tick - previous.tick));
		}
		if (now.tick >= 0) {
			previous = now;
		}
		ASSERT_GE(now.listed, 0) << "the client answers:\n" << ReadFile(client.Output());
	}
	EXPECT_EQ(leg + 1, std::size(kPath)) << "every leg of the path was flown";
	if (kPath[leg].key) {
		Hold(client, kPath[leg].key, false);
	}
	Hold(client, "w", false);
	Hold(client, "k", false);
	EXPECT_GT(perTick, 0.0) << "the bike flew";
	const double apart = Distance(start, previous);
	EXPECT_GT(apart, 2.0 * perTick) << "the path took the bike away from its start";

	// At rest, the server has the bike where the client has it.
	const double gap = SettledGap(server, client, CLIENT, perTick);
	EXPECT_GE(gap, 0.0) << "the server lists the client's bike in play:\n" << ReadFile(server.Output());
	EXPECT_LE(gap, perTick) << "one tick's travel is " << perTick;

	ExpectNoFault(server);
	ExpectNoFault(client);
	End();
}

TEST_F(InputExchangeProgram, AClientsJumpOntoAPickupIsRefusedByTheServerAndTheClientFollowsItsFlight) {
	// Definition 1, the nitro. The server first puts the client's rider on
	// definition 0, the shield across the hall: a rider that starts beside
	// the nitro would reach it without a jump.
	ASSERT_NO_FATAL_FAILURE(
		Connect("bind f6 \"gotopickup 1\"\n", "bind f7 \"gotopickup 0 " + std::to_string(CLIENT) + "\"\n"));
	ASSERT_TRUE(PressUntil(server.folder, server.display.name, "F7",
		"gotopickup: player " + std::to_string(CLIENT) + " is at pickup "))
		<< ReadFile(server.Output());
	// The client's jump counts from the server's placement once it has it.
	ASSERT_LE(SettledGap(server, client, CLIENT, 1.0), 1.0) << ReadFile(client.Output());
	const std::string took =
		"zoxMorvanePickup::OnPickup: player " + std::to_string(CLIENT) + " took a pickup of definition 1 in tick ";
	const std::string there = "gotopickup: player " + std::to_string(CLIENT) + " is at pickup ";
	const std::string refused =
		"zoxPlayerCommandBuffer: player " + std::to_string(CLIENT) + " placed its bike out of its reach";
	// A rider may meet the nitro on its own as the round starts.
	const bool takenAlready = ReadFile(server.Output()).find(took) != std::string::npos;
	// The client's own choice of start may have been refused already.
	const size_t refusedBefore = TimesSaid(server.folder, refused);
	ASSERT_TRUE(PressUntil(client.folder, client.display.name, "F6", there)) << ReadFile(client.Output());
	// The server's flight stands: the jump is refused and the client told.
	EXPECT_TRUE(WaitUntilSaidMore(server.folder, refused, refusedBefore)) << ReadFile(server.Output());

	// The client follows: at rest, both have the bike in the same place.
	const double gap = SettledGap(server, client, CLIENT, 1.0);
	EXPECT_GE(gap, 0.0) << "the server lists the client's bike in play:\n" << ReadFile(server.Output());
	EXPECT_LE(gap, 1.0) << ReadFile(client.Output());
	if (!takenAlready) {
		EXPECT_EQ(ReadFile(server.Output()).find(took), std::string::npos) << "the jump took the pickup";
		EXPECT_EQ(ReadFile(client.Output()).find(took), std::string::npos) << "the jump took the pickup";
	}

	ExpectNoFault(server);
	ExpectNoFault(client);
	End();
}

// The other way: the server's own rider, whose start is in the hall, is in
// play on the client, and is where the server puts it.
TEST_F(InputExchangeProgram, TheClientHasTheServersRiderWhereTheServerPutsIt) {
	// The arena's energy cells: a rider starting in the hall cannot have
	// taken them first, as one can the hall's nitro.
	ASSERT_NO_FATAL_FAILURE(Connect("", "bind f6 \"gotopickup 2\"\n"));
	const placed_s before = Place(client, SERVER);
	ASSERT_GE(before.tick, 0) << "the client lists the server's rider in play:\n" << ReadFile(client.Output());

	const std::string put = "gotopickup: player " + std::to_string(SERVER) + " is at pickup ";
	ASSERT_TRUE(PressUntil(server.folder, server.display.name, "F6", put)) << ReadFile(server.Output());
	const placed_s there = Place(server, SERVER);
	ASSERT_GE(there.tick, 0) << ReadFile(server.Output());
	EXPECT_GT(Distance(before, there), 1.0) << "the pickup is away from the rider's start";

	const double gap = SettledGap(server, client, SERVER, 1.0);
	EXPECT_GE(gap, 0.0) << "the client lists the server's rider in play:\n" << ReadFile(client.Output());
	EXPECT_LE(gap, 1.0) << ReadFile(client.Output());

	ExpectNoFault(server);
	ExpectNoFault(client);
	End();
}


// Both listings asked at once, so they tell where each side has the bike at
// nearly the same moment; tick -1 on a side that did not answer.
struct pair_s {
	placed_s client;
	placed_s server;
	std::chrono::steady_clock::time_point at;
};
pair_s PlaceBoth(const programInstance_s& server, const programInstance_s& client, int player) {
	const size_t serverBefore = TimesSaid(server.folder, " done\n");
	const size_t clientBefore = TimesSaid(client.folder, " done\n");
	pair_s both;
	both.at = std::chrono::steady_clock::now();
	PressKeys(client.display.name, {"F5"});
	PressKeys(server.display.name, {"F5"});
	if (WaitUntilSaidMore(client.folder, " done\n", clientBefore)) {
		both.client = LastPlace(client, player);
	}
	if (WaitUntilSaidMore(server.folder, " done\n", serverBefore)) {
		both.server = LastPlace(server, player);
	}
	return both;
}

double Median(std::vector<double> values) {
	if (values.empty()) {
		return -1.0;
	}
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

double Largest(const std::vector<double>& values) {
	return values.empty() ? -1.0 : *std::max_element(values.begin(), values.end());
}

// A line that loses much and is late both ways, as a player far away on a
// poor link has it. What it may cost: how far the server's view of a moving
// rider trails the rider's own (the median), and the longest the server
// holds the rider still while he flies on.
struct heavyLine_s {
	const char* tag;
	const char* name;
	const char* spec;
	double movingMedian;
	double holdSeconds;
};

void PrintTo(const heavyLine_s& line, std::ostream* out) {
	*out << line.tag;
}

class InputExchangeLine : public InputExchangeProgram, public ::testing::WithParamInterface<heavyLine_s> {};

// The client flies bursts of half a second to two seconds, turning, and
// stops for three seconds after each; both sides list the bike back to back
// all the while. Moving: the client's bike moved since its last listing
// while it flies. Still: listed a second or more after a stop. The figures
// are printed for the record.
TEST_P(InputExchangeLine, AFlyingRiderIsSeenByTheServerCloseBehindAndNeverHeldOverASecond) {
	const heavyLine_s& line = GetParam();
	ASSERT_NO_FATAL_FAILURE(Connect("", "", line.spec));
	placed_s start = Place(client, CLIENT);
	ASSERT_GE(start.listed, 0) << ReadFile(client.Output());
	const int asked = start.listed;
	while (start.tick < 0 && start.listed >= 0 && start.listed < asked + 600) {
		start = Place(client, CLIENT);
	}
	ASSERT_GE(start.tick, 0) << "the client's bike is not in play:\n" << ReadFile(client.Output());

	using clock_t = std::chrono::steady_clock;
	const struct {
		int milliseconds;
		const char* turn;
	} bursts[] = {
		{500, "Left"}, {1000, "Right"}, {1500, nullptr}, {2000, "Left"}, {700, "space"}, {1200, "Right"},
		{1800, "c"}, {2000, "Left"},
	};
	std::vector<double> moving;
	std::vector<double> still;
	double hold = 0.0;
	for (const auto& burst : bursts) {
		Hold(client, "w", true);
		if (burst.turn) {
			Hold(client, burst.turn, true);
		}
		const auto flying = clock_t::now();
		pair_s last = PlaceBoth(server, client, CLIENT);
		// Since when the server has had the bike where it last listed it.
		clock_t::time_point heldSince = last.at;
		while (clock_t::now() - flying < std::chrono::milliseconds(burst.milliseconds)) {
			const pair_s now = PlaceBoth(server, client, CLIENT);
			ASSERT_GE(now.client.listed, 0) << ReadFile(client.Output());
			ASSERT_GE(now.server.listed, 0) << ReadFile(server.Output());
			if (now.client.tick >= 0 && now.server.tick >= 0 && last.client.tick >= 0 && last.server.tick >= 0 &&
				Distance(now.client, last.client) > 1.0) {
				moving.push_back(Distance(now.client, now.server));
				if (Distance(now.server, last.server) > 0.01) {
					heldSince = now.at;
				}
				hold = std::max(hold, std::chrono::duration<double>(now.at - heldSince).count());
			} else {
				heldSince = now.at;
			}
			last = now;
		}
		if (burst.turn) {
			Hold(client, burst.turn, false);
		}
		Hold(client, "w", false);
		const auto stopped = clock_t::now();
		while (clock_t::now() - stopped < std::chrono::seconds(3)) {
			const pair_s now = PlaceBoth(server, client, CLIENT);
			ASSERT_GE(now.client.listed, 0) << ReadFile(client.Output());
			ASSERT_GE(now.server.listed, 0) << ReadFile(server.Output());
			if (now.at - stopped >= std::chrono::seconds(1) && now.client.tick >= 0 && now.server.tick >= 0) {
				still.push_back(Distance(now.client, now.server));
			}
		}
	}
	std::printf("[ figures  ] %s: moving median %.1f largest %.1f (%zu samples); still median %.1f largest %.1f "
				"(%zu samples); longest hold %.2f s\n",
		line.name, Median(moving), Largest(moving), moving.size(), Median(still), Largest(still), still.size(), hold);
	ASSERT_GE(moving.size(), 20u) << "the bike flew while both listed it";
	ASSERT_GE(still.size(), 20u);
	EXPECT_LE(Median(moving), line.movingMedian) << "the server's view of the moving rider trails his own";
	EXPECT_LE(hold, line.holdSeconds) << "the server held the rider still while he flew";
	// Once the rider stopped a second ago his commands have all arrived.
	EXPECT_LE(Median(still), 1.0) << "the server's view of the stopped rider";

	ExpectNoFault(server);
	ExpectNoFault(client);
	End();
}

INSTANTIATE_TEST_SUITE_P(HeavyLoss, InputExchangeLine,
	::testing::Values(heavyLine_s{"fifth", "a fifth lost, 50-75 ms each way", "drop=0.2,delay=50,jitter=25", 60.0, 1.0},
		heavyLine_s{"half", "half lost, 50-75 ms each way", "drop=0.5,delay=50,jitter=25", 150.0, 1.0}),
	[](const ::testing::TestParamInfo<heavyLine_s>& info) { return std::string(info.param.tag); });

}
