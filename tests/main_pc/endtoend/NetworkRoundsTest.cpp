// The network game end to end: a server and its client play one round of
// each rule set on alpha. Every rule set's round is hosted and joined from
// the menus on the local-network online service, the desktop's default: the
// host goes from the title screen's discs to the multiplayer screen and
// hosts, the client finds the lobby in the lobby browser by its broadcast
// query and joins it, and the host's lobby screen starts the match. One more
// round of free for all, of capture the flag and of team deathmatch is hosted
// from the menus and joined by address, typed into the multiplayer screen's
// join by address, through the impairing relay (datagrams lost, duplicated
// and reordered both ways; a fifth of them lost in the first two). The
// host's window is 640x480 and 1280x720 by turns, and its lobby's start
// entry must be in reach in both. Each round ends at its point limit.
// Each side's rider flies from a scripted input demo of its own (playinput).
// In free for all the client's rider shoots the server's down, in team
// deathmatch and the relay's capture the flag the other way round (there the
// shooter then carries the flag home): the game puts riders on starts out of
// each other's sight, so the server first puts each on a pickup in the hall
// (gotopickup: a client's own jump would be refused there),
// and the shooter's demo, written from where both are and which way the
// shooter faces (from "bikepos"), turns it to its target and fires; a volley
// that leaves the target alive is aimed again. In the flag games the carrier
// flies the flag into its goal: the server puts it, at rest and facing the
// goal, a run-up short of it (gotogoal with a run-up), and its demo flies it
// straight ahead, through the world's collisions and the goal's own check.
// Developer commands on the server stay where a scripted flight cannot
// score within the round: the team a rider joins (setteam) and the flag or
// bounty a bike carries (carry). The rule set and point limit come
// from the host's start-up settings. Scores come from "listscores" on each
// side.
// Both sides must list the same scores once the round has ended, and neither
// may report a failed assertion, a missing file or a network fault. Every
// step waits on what the programs print.
#include "game/player/zoxPlayer.h"
#include "main_pc/ProgramRun.h"
#include "main_pc/ride/RideTable.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cmath>
#include <sstream>
#include <map>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace networkRoundsProgram {

using namespace programRun;

constexpr const char* kRoundEnded = "zoxPlayLoop: the round ended in tick ";
constexpr const char* kServerPort = "Server spawned on port ";
constexpr const char* kRiderDemo = "rider.demo";
constexpr const char* kRideStarts = "playinput: player 0 plays ";
constexpr const char* kRideEnds = "player 0's own input resumes\n";
// Both sides: the scores, and the rider's demo played.
// Both sides: the scores, the riders' places and the rider's demo played.
const std::string kRiderBinds =
	std::string("bind f6 listscores\nbind f4 bikepos\nbind f3 \"playinput ") + kRiderDemo + "\"\n";
// Lines that say a run went wrong: an assertion, a file or name not found,
// a malformed, refused or oversized message, a node dropped, a connection
// failed or a session lost, or an honest rider's placement refused (the
// server's own placements start an epoch the client follows).
const char* const kFaults[] = {"Assertion failed", "not found", "Malformed packet", "Illegal input length",
	"ALREADY ASSIGNED", "Illegal acknowledgment", "bunk packet", "malformed accept", "over the limit",
	"illegal command", "bad command", "Node 1: ", "Disconnected from Server", "Failed to connect", "no nodes free",
	"timed out", "Server shutdown", "out of its reach"};

// Their counts of what the relay did, as its "stats" names them.
const char* const kFates[] = {" drop=", " dup=", " reord="};
constexpr const char* kRelayed = " in=";

// The count after name in a relay's "stats" line; 0 when it is not there.
int CountAfter(const std::string& counts, const char* name) {
	const size_t at = counts.find(name);
	return at == std::string::npos ? 0 : std::atoi(counts.c_str() + at + std::strlen(name));
}

// A UDP port nothing listens on at the moment: a run's own discovery port.
uint16_t FreeUdpPort() {
	const int fd = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
	close(fd);
	return ntohs(address.sin_port);
}

// A point or a direction in the level file's units (the game's are 256
// times larger).
struct point_s {
	double x = 0, y = 0, z = 0;
};

double Distance(const point_s& a, const point_s& b) {
	return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The three numbers after key in a level file line ("pos=1,2,3").
bool Triple(const std::string& line, const char* key, point_s& out) {
	const size_t at = line.find(key);
	return at != std::string::npos &&
		std::sscanf(line.c_str() + at + std::strlen(key), "%lf,%lf,%lf", &out.x, &out.y, &out.z) == 3;
}

// The level's lines of a kind ("start", "pickup"), in its order.
std::vector<std::string> LevelLines(const char* kind) {
	std::istringstream file(ReadFile(fs::path(ZOX_DATA_DIR) / "levels" / "alpha" / "alpha.lvl"));
	std::vector<std::string> lines;
	for (std::string line; std::getline(file, line);) {
		if (line.rfind(std::string(kind) + " ", 0) == 0) {
			lines.push_back(line);
		}
	}
	return lines;
}

bool AtPickup(const point_s& place) {
	for (const std::string& line : LevelLines("pickup")) {
		point_s position;
		if (Triple(line, "pos=", position) && Distance(position, place) < 0.01) {
			return true;
		}
	}
	return false;
}

constexpr const char* kPlacesListed = " done\n";

// A rider as a "bikepos" listing shows it: where it is and which way it
// faces.
struct rider_s {
	point_s at;
	point_s facing;
};

// The riders in play in the last whole "bikepos" listing: a server lists a
// bike for every player's place, in play or not.
std::map<int, rider_s> LastPlaces(const std::string& output) {
	std::map<int, rider_s> places;
	const size_t end = output.rfind(kPlacesListed);
	if (end == std::string::npos) {
		return places;
	}
	int tick = 0;
	if (std::sscanf(output.c_str() + output.rfind("bikepos tick ", end), "bikepos tick %d", &tick) != 1) {
		return places;
	}
	std::istringstream lines(output.substr(0, end));
	const std::string head = "bikepos tick " + std::to_string(tick) + " player ";
	for (std::string line; std::getline(lines, line);) {
		int player = -1;
		unsigned state = 0;
		rider_s rider;
		point_s at;
		if (line.rfind(head, 0) == 0 &&
			std::sscanf(line.c_str() + head.size(), "%d at %lf %lf %lf group %*u state %u facing %lf %lf %lf", &player,
				&at.x, &at.y, &at.z, &state, &rider.facing.x, &rider.facing.y, &rider.facing.z) == 8 &&
			state == zoxPlayer::STATE_ACTIVE) {
			rider.at = {at.x / 256.0, at.y / 256.0, at.z / 256.0};
			places[player] = rider;
		}
	}
	return places;
}

struct roundSide_s {
	fs::path folder;
	const privateDisplay_t* display = nullptr;
	pid_t program = -1;

	fs::path Output() const { return folder / "stdout.capture"; }
	std::string Said() const { return ReadFile(Output()); }
	fs::path User() const { return folder / "xdg" / "Quorrin Studios" / "Morvaneth"; }
	// The data's folder: the game's pack, and the rider's input demo as a
	// loose file (read with developer 1).
	fs::path Base() const { return folder / "base"; }
	void Start(const std::string& script, std::vector<std::string> extra) {
		fs::create_directories(Base());
		fs::create_symlink(fs::path(ZOX_PROGRAM_DIR) / "Morvaneth.zpf", Base() / "Morvaneth.zpf");
		const fs::path user = User();
		WriteFile(user / "autoexec.cfg", script);
		// A player who has played before: the binds and settings an earlier
		// run saved.
		WriteFile(user / "zoxengine.cfg",
			ReadFile(fs::path(ZOX_DATA_DIR) / "defaultBinds.cfg") + "seta g_showintromovie \"0\"\n");
		std::vector<std::string> arguments = {"-window", "+g_showintromovie", "0", "-basepath", Base().string()};
		arguments.insert(arguments.end(), extra.begin(), extra.end());
		program = StartProgram(folder, arguments, display->name);
	}
	// Presses the key until the output holds text after its first marker (the
	// whole output for an empty marker), again only once the program took the
	// last press and ticked without it (PressUntilSaid); false after
	// kWaitSeconds.
	bool PressUntil(const char* key, const std::string& text, const std::string& marker = "") const {
		return PressUntilSaid(folder, display->name, key, [&] {
			const std::string output = Said();
			const size_t at = marker.empty() ? 0 : output.find(marker);
			return at != std::string::npos && output.find(text, at) != std::string::npos;
		});
	}
	// Presses the key until the program says text once more than before (a
	// press its window had not taken is made again, one it took never);
	// false after kWaitSeconds.
	bool PressForNew(const char* key, const std::string& text) const {
		return programRun::PressUntil(folder, display->name, key, text, TimesSaid(folder, text) + 1);
	}
	// Plays the demo as the rider's input.
	bool Ride(const std::vector<uint8_t>& demo) const {
		WriteFile(Base() / kRiderDemo, std::string(demo.begin(), demo.end()));
		return PressForNew("F3", kRideStarts);
	}
	// Where this side sees the riders, from a new "bikepos" listing; empty
	// when none came.
	std::map<int, rider_s> Places() const {
		return PressForNew("F4", kPlacesListed) ? LastPlaces(Said()) : std::map<int, rider_s>();
	}
	// Started on the online service (ZOX_ONLINE's value) as user, at its
	// sign-in screen; SignIn then takes it to the title. The two sides of a
	// round start together: neither's start waits on the other's.
	void StartAs(const std::string& user, const std::string& online, const std::string& script,
		std::vector<std::string> extra = {}) {
		// The child takes the environment as it is when started.
		setenv("ZOX_ONLINE", online.c_str(), 1);
		setenv("USERNAME", user.c_str(), 1);
		Start(kAnswerKeys + script, std::move(extra));
		unsetenv("ZOX_ONLINE");
	}
	// Past the sign-in screen, at the title.
	bool SignIn() const {
		return WaitForText(Output(), "zoxMorvaneSignIn: the prompt shows after ", kWaitSeconds) &&
			PressOnce(folder, display->name, "Return", "Game state: title screen\n");
	}
	// Presses the key once and waits for the output to say text once more;
	// false when it did not within kWaitSeconds.
	bool PressAndWait(const char* key, const std::string& text) const {
		const size_t before = TimesSaid(folder, text);
		return PressKeys(display->name, {key}) && WaitUntilSaidMore(folder, text, before);
	}
	// From the title screen, by its discs: start game, then multiplayer.
	bool OpenMultiplayerFromTitle() const {
		const char* const startLit = "disc lit: $wheel_start_singleplayer\n";
		// Each key once: the discs keep a key that comes in a flight for its end.
		return WaitForText(Output(), "Title discs take keys at tick ", kWaitSeconds) &&
			PressAndWait("Return", "Title disc chosen at tick ") && WaitForText(Output(), startLit, kWaitSeconds) &&
			PressAndWait("Down", "Title disc lit: $wheel_start_multiplayer\n") &&
			PressAndWait("Return", "Menu opened: zoxUIMultiplayerInstance\n");
	}
	int End() {
		if (program <= 0) {
			return -1;
		}
		kill(program, SIGTERM);
		const int status = WaitForExit(program, kWaitSeconds);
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

using rideTable::Bit;
using rideTable::phase_s;

// The rider shot at in a round of fire holds its place, rolling a little
// either way.
constexpr phase_s kHoldsItsPlace[] = {
	{"roll left", 15, Bit(zoxPlayerCmd::ACTION_ROLLLEFT), 0.0f},
	{"roll right", 15, Bit(zoxPlayerCmd::ACTION_ROLLRIGHT), 0.0f},
	{"hover", 700, 0, 0.0f},
};
// The riders of the rounds that score by objects: each flies a little
// without firing, clear of the other.
constexpr phase_s kFliesOff[] = {
	{"forward", 30, Bit(zoxPlayerCmd::ACTION_FORWARD), 0.0f},
	{"turn", 30, 0, 0.02f},
	{"roll", 20, Bit(zoxPlayerCmd::ACTION_ROLLLEFT), 0.0f},
	{"hover", 20, 0, 0.0f},
};
constexpr phase_s kDriftsAside[] = {
	{"strafe", 30, Bit(zoxPlayerCmd::ACTION_STRAFELEFT), 0.0f},
	{"rise", 20, Bit(zoxPlayerCmd::ACTION_MOVEUP), 0.0f},
	{"turn", 30, 0, -0.02f},
	{"hover", 20, 0, 0.0f},
};

// The turn asked for each tick of a turning phase: a turn of the bike of
// about that many radians, right for positive, over the whole phase; the
// bike then turns on by about kTurnCarry as its turning dies down.
constexpr float kTurnStep = 0.02f;
constexpr double kTurnCarry = 0.075;

// The shooter's demo: from facing, it turns to face along aim, then fires
// both weapons until well past the kill that ends the round, letting go of
// the missiles' trigger now and then, as each press launches one (they home
// on a target within their cone, the bolts need the aim). A re-aim smaller
// than the carry cannot be asked as one turn: it turns away by kTurnAway and
// back by that much more, and the two legs' carries cancel.
constexpr double kTurnAway = 0.2;
constexpr double kSmallestReaim = 0.01;

std::vector<uint8_t> ShootingDemo(const point_s& facing, const point_s& aim, bool reaim) {
	// Headings clockwise from +y, as a positive turn goes.
	double turn = std::atan2(aim.x, aim.y) - std::atan2(facing.x, facing.y);
	turn = std::remainder(turn, 2.0 * std::acos(-1.0));
	double away = 0.0;
	double asked = std::fabs(turn) > kTurnCarry ? std::fabs(turn) - kTurnCarry : 0.0;
	if (reaim && asked == 0.0 && std::fabs(turn) > kSmallestReaim) {
		away = kTurnAway;
		asked = std::fabs(turn) + kTurnAway;
	}
	// One leg: about magnitude radians over whole ticks, in the sign's direction.
	const auto leg = [](double magnitude, double sign) {
		const int ticks = static_cast<int>(std::lround(magnitude / kTurnStep));
		return std::pair<int, float>(ticks, ticks > 0 ? static_cast<float>(std::copysign(magnitude / ticks, sign)) : 0.0f);
	};
	const auto [awayTicks, awayPerTick] = leg(away, -turn);
	const auto [ticks, perTick] = leg(asked, turn);
	constexpr uint16_t bolts = Bit(zoxPlayerCmd::ACTION_FIREPRIMARY);
	constexpr uint16_t both = bolts | Bit(zoxPlayerCmd::ACTION_FIRESECONDARY);
	constexpr size_t volleys = 12;
	phase_s phases[5 + 2 * volleys] = {
		{"settle", 10, 0, 0.0f},
		{"turn away", awayTicks, 0, awayPerTick},
		{"settle away", awayTicks > 0 ? 40 : 0, 0, 0.0f},
		{"turn", ticks, 0, perTick},
		{"steady", 40, 0, 0.0f},
	};
	for (size_t volley = 0; volley < volleys; ++volley) {
		phases[5 + 2 * volley] = {"fire", 50, both, 0.0f};
		phases[6 + 2 * volley] = {"bolts", 5, bolts, 0.0f};
	}
	return rideTable::DemoOfPhases("alpha", 0, phases);
}

std::vector<uint8_t> Demo(const auto& phases) {
	return rideTable::DemoOfPhases("alpha", 0, phases);
}

// Who shoots in a round: nobody (the round scores by objects), the server's
// rider or the client's.
enum fire_e { FIRE_NONE, FIRE_SERVER, FIRE_CLIENT };

// One round: the rule set, its point limit, the server's binds and its
// steps before the rides and after them (once both rides have run out), who
// shoots, and the scores both sides must list at its end. The server's
// rider is player 0, the client's player 1.
struct round_s {
	int mode;
	const char* name;
	int pointLimit;
	std::string binds;
	std::vector<step_s> before;
	std::vector<step_s> after;
	fire_e fire;
	const char* scores;
	// After its steps the server's rider flies straight ahead into its goal.
	bool fliesHome = false;
};

// The flag carrier put a run-up of one and a half level units short of its
// goal, and its flight from there.
const std::string kRunUpBind = "bind f8 \"gotogoal 0 384\"\n";
constexpr const char* kRunUp = "gotogoal: player 0 is 384 units short of the goal of team 0 in tick ";
constexpr phase_s kFliesHome[] = {
	{"forward", 60, Bit(zoxPlayerCmd::ACTION_FORWARD), 0.0f},
	{"hover", 30, 0, 0.0f},
};

const round_s kRounds[] = {
	{1, "free for all", 1, "", {}, {}, FIRE_CLIENT, "player 0: 0 kills\nplayer 1: 1 kills\nteam scores: 0 0 0 0\n"},
	{5, "team deathmatch", 1, "bind f5 \"setteam 1 1\"\n", {{"F5", "setteam: player 1 is on team 1"}}, {}, FIRE_SERVER,
		"player 0: 1 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n"},
	{6, "capture the flag", 1, "bind f5 \"setteam 1 1\"\nbind f7 \"carry 0 green\"\n" + kRunUpBind,
		{{"F5", "setteam: player 1 is on team 1"}, {"F7", "carry: player 0 carries the green"}}, {{"F8", kRunUp}},
		FIRE_NONE, "player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n", true},
	{2, "flag chase", 1, "bind f5 \"carry 0 flag\"\n" + kRunUpBind, {{"F5", "carry: player 0 carries the flag"}},
		{{"F8", kRunUp}}, FIRE_NONE, "player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n", true},
	{3, "bounty", 1, "bind f5 \"carry 0 bounty\"\n", {{"F5", "carry: player 0 carries the bounty"}}, {}, FIRE_NONE,
		"player 0: 1 kills\nplayer 1: 0 kills\nteam scores: 0 0 0 0\n"},
	{4, "team bounty", 1, "bind f5 \"setteam 1 1\"\nbind f7 \"carry 0 bounty\"\n",
		{{"F5", "setteam: player 1 is on team 1"}, {"F7", "carry: player 0 carries the bounty"}}, {}, FIRE_NONE,
		"player 0: 1 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n"},
};

// Capture the flag with a kill by real play: the server's rider shoots the
// client's, on the other team, down, then carries the flag home for the
// point that ends the round (the rider shot down waits in limbo).
const round_s kShotThenCaptured = {6, "capture the flag", 1,
	"bind f5 \"setteam 1 1\"\nbind f7 \"carry 0 green\"\n" + kRunUpBind, {{"F5", "setteam: player 1 is on team 1"}},
	{{"F7", "carry: player 0 carries the green"}, {"F8", kRunUp}}, FIRE_SERVER,
	"player 0: 1 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n", true};

// A round through the relay: what it does to the datagrams both ways (as its
// settings), the share of them it loses, and its random seed.
struct relayRound_s {
	const round_s& round;
	const char* impairment;
	double drop;
	uint64_t seed;
};

const relayRound_s kRelayRounds[] = {
	{kRounds[0], "drop=0.20,dup=0.05,reorder=0.05,gap=3", 0.20, 131},
	{kShotThenCaptured, "drop=0.20,dup=0.05,reorder=0.05,gap=3", 0.20, 137},
	{kRounds[1], "drop=0.05,dup=0.05,reorder=0.05,gap=3", 0.05, 129},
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

	// The server puts both riders on their pickups (the shooter's on the
	// nitro, F10; its target's on the shield, F11): a client's own jump would
	// be refused there. F1 and F2 only answer (kAnswerKeys).
	std::string Script(const round_s& round) const {
		const int shooter = round.fire == FIRE_SERVER ? 0 : 1;
		return "developer 1\nsv_gamemode " + std::to_string(round.mode) + "\nsv_pointlimit " +
			std::to_string(round.pointLimit) + "\nsv_timelimit 0\n" + kRiderBinds + "bind f10 \"gotopickup 1 " +
			std::to_string(shooter) + "\"\nbind f11 \"gotopickup 0 " + std::to_string(1 - shooter) + "\"\n" + round.binds;
	}

	// The host hosts the round from the menus and the client joins it by
	// address, through a relay that impairs both directions; the relay's
	// counts show it lost about the share asked of each direction's
	// datagrams, and doubled and reordered some.
	void PlayByAddress(const relayRound_s& relayed) {
		const round_s& round = relayed.round;
		// Each side on a discovery port of its own: the joiner cannot find the
		// lobby but by its address.
		roundSide_s server;
		server.folder = root / (std::to_string(round.mode) + "server");
		server.display = &serverDisplay;
		server.StartAs("alice", "lan:" + std::to_string(FreeUdpPort()), Script(round) + "bind u menu_down\n");
		roundSide_s client;
		client.folder = root / (std::to_string(round.mode) + "client");
		client.display = &clientDisplay;
		client.StartAs("bob", "lan:" + std::to_string(FreeUdpPort()), std::string("developer 1\n") + kRiderBinds);
		ASSERT_TRUE(server.SignIn()) << server.Said();
		ASSERT_TRUE(client.SignIn()) << client.Said();
		ASSERT_TRUE(server.OpenMultiplayerFromTitle()) << server.Said();
		ASSERT_TRUE(server.PressAndWait("Return", "Menu opened: zoxUILobbyInstance\n")) << server.Said();
		ASSERT_TRUE(client.OpenMultiplayerFromTitle()) << client.Said();
		ASSERT_TRUE(WaitForText(server.Output(), kServerPort, kWaitSeconds)) << server.Said();
		const std::string said = server.Said();
		const std::string upstream =
			"127.0.0.1:" + std::to_string(std::atoi(said.c_str() + said.find(kServerPort) + std::strlen(kServerPort)));

		ChildProgram relay(ZOX_NETRELAY, {"--listen", "127.0.0.1:0", "--upstream", upstream, "--seed",
			std::to_string(relayed.seed), "--c2s", relayed.impairment, "--s2c", relayed.impairment, "--exit-with-parent",
			"--run-limit", "600"});
		const std::string listening = relay.WaitFor("RELAY listen=");
		ASSERT_NE(listening.find("RELAY listen=127.0.0.1:"), std::string::npos) << listening;
		const size_t from = std::strlen("RELAY listen=");
		const std::string through = listening.substr(from, listening.find(' ', from) - from);

		// The client types the relay's address into the multiplayer screen's
		// join by address, a key at a time, each waited on by what it shows.
		ASSERT_TRUE(client.PressAndWait("Up", "Menu cursor: 0, 3\n")) << client.Said();
		ASSERT_TRUE(client.PressAndWait("Return", "Menu opened: zoxUIJoinAddressInstance\n")) << client.Said();
		std::string typed;
		for (const char c : through) {
			// The semicolon stands for the colon: no shift key needed.
			const std::string key = c == '.' ? "period" : c == ':' ? "semicolon" : std::string(1, c);
			typed += c;
			ASSERT_TRUE(client.PressAndWait(key.c_str(), "Join by address: typed \"" + typed + "\"\n"))
				<< client.Said();
		}
		const size_t colon = through.find(':');
		ASSERT_TRUE(client.PressAndWait("Return",
			"Join by address: " + through.substr(0, colon) + " port " + through.substr(colon + 1) + "\n"))
			<< client.Said();
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << client.Said();
		ASSERT_TRUE(WaitForText(server.Output(), "Got new connect, node 1\n", kWaitSeconds)) << server.Said();
		StartFromLobby(server, client);
		if (HasFatalFailure()) {
			return;
		}
		PlayOut(round, server, client);

		relay.Write("stats\n");
		for (const std::string& counts : {relay.WaitFor("RELAY c2s"), relay.WaitFor("RELAY s2c")}) {
			const char* const direction = counts.rfind("RELAY c2s", 0) == 0 ? "to the server: " : "to the client: ";
			for (const char* fate : kFates) {
				EXPECT_GT(CountAfter(counts, fate), 0) << direction << fate << counts;
			}
			// Each datagram lost by its own draw: the share lost is within five
			// standard deviations of the one asked (a few hundred datagrams
			// go to the server in a round).
			const int relayedCount = CountAfter(counts, kRelayed);
			ASSERT_GT(relayedCount, 0) << direction << counts;
			const double lost = static_cast<double>(CountAfter(counts, " drop=")) / relayedCount;
			EXPECT_NEAR(lost, relayed.drop, 5.0 * std::sqrt(relayed.drop * (1.0 - relayed.drop) / relayedCount))
				<< direction << counts;
		}
		relay.Write("quit\n");
	}

	// The host's lobby lists the joiner; its start entry, two rows below the
	// level choice the cursor opens on, takes both into alpha.
	void StartFromLobby(const roundSide_s& server, const roundSide_s& client) {
		ASSERT_TRUE(WaitForText(server.Output(), "Lobby row 1: ", kWaitSeconds)) << server.Said();
		// Keys bound to commands wait while the screen is open: the moves and
		// the choice are waited on by what the screen prints.
		ASSERT_TRUE(PressKeys(serverDisplay.name, {"Down", "u"}));
		ASSERT_TRUE(WaitForText(server.Output(), "Menu cursor: 0, 18\n", kWaitSeconds)) << server.Said();
		ASSERT_TRUE(PressKeys(serverDisplay.name, {"Return"}));
		ASSERT_TRUE(WaitForText(server.Output(), "Lobby start: ", kWaitSeconds)) << server.Said();
		ASSERT_TRUE(WaitForText(server.Output(), kFadedIn, kWaitSeconds)) << server.Said();
		ASSERT_TRUE(WaitForText(client.Output(), kFadedIn, kWaitSeconds)) << client.Said();
	}

	// The host hosts a lobby of the round's rule set from the multiplayer
	// screen, reached from the title's discs; the client finds it in the
	// lobby browser under that rule set and joins it, and the host's lobby
	// screen starts the match on alpha. Both run the local-network service
	// on a discovery port of this run's own, so that parallel runs do not
	// list each other's lobbies.
	// The host's window is window ("WIDTHxHEIGHT"): its whole lobby, down to
	// the start entry, must be within reach there.
	void PlayThroughLobby(const round_s& round, const std::pair<int, int>& window) {
		const std::string online = "lan:" + std::to_string(FreeUdpPort());

		// The joiner waits at the browser's choice of rule set while the host
		// hosts from the title; the host's lobby screen then starts the match.
		roundSide_s client;
		client.folder = root / (std::to_string(round.mode) + "joiner");
		client.display = &clientDisplay;
		client.StartAs("bob", online, std::string("developer 1\n") + kRiderBinds + "bind s menu_down\nbind w menu_up\n");
		roundSide_s server;
		server.folder = root / (std::to_string(round.mode) + "host");
		server.display = &serverDisplay;
		server.StartAs("alice", online, Script(round) + "bind u menu_down\n",
			{"+v_width", std::to_string(window.first), "+v_height", std::to_string(window.second)});
		// Both signed in first: the host's title comes to rest while the joiner
		// goes to the browser.
		ASSERT_TRUE(client.SignIn()) << client.Said();
		ASSERT_TRUE(server.SignIn()) << server.Said();
		ASSERT_TRUE(client.OpenMultiplayerFromTitle()) << client.Said();
		// The cursor stands on hosting: up past joining by address to browsing.
		ASSERT_TRUE(client.PressAndWait("Up", "Menu cursor: 0, 3\n")) << client.Said();
		ASSERT_TRUE(client.PressAndWait("w", "Menu cursor: 0, 2\n")) << client.Said();
		ASSERT_TRUE(client.PressAndWait("Return", "Menu opened: zoxUIPublicLobbyTypeInstance\n")) << client.Said();

		ASSERT_TRUE(server.OpenMultiplayerFromTitle()) << server.Said();
		ASSERT_TRUE(server.PressAndWait("Return", "Menu opened: zoxUILobbyInstance\n")) << server.Said();
		ASSERT_TRUE(WaitForText(server.Output(), kServerPort, kWaitSeconds)) << server.Said();
		// The lobby offers its rule set before the browser asks.
		const std::string offered = " data zGamemode=" + std::to_string(round.mode) + "\n";
		ASSERT_TRUE(WaitForText(server.Output(), offered, kWaitSeconds)) << server.Said();

		// The rule sets stand in the list under "any" in the order of their
		// numbers; two keys move down, so that no key is pressed twice in a
		// row, and each move is waited on.
		for (int row = 1; row <= round.mode; ++row) {
			ASSERT_TRUE(client.PressAndWait(row % 2 == 1 ? "Down" : "s", "Menu cursor: 0, " + std::to_string(row) + "\n"))
				<< client.Said();
		}
		ASSERT_TRUE(client.PressAndWait("Return", "Menu opened: zoxUIPublicLobbyInstance\n")) << client.Said();
		ASSERT_TRUE(WaitForText(client.Output(), "Lobby browser entry 0: alice's lobby\n", kWaitSeconds)) << client.Said();
		EXPECT_EQ(client.Said().find("Lobby browser entry 1: "), std::string::npos) << client.Said();
		ASSERT_TRUE(PressKeys(clientDisplay.name, {"Return"}));
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << client.Said();
		ASSERT_TRUE(WaitForText(server.Output(), "Got new connect, node 1\n", 60)) << server.Said();
		StartFromLobby(server, client);
		if (HasFatalFailure()) {
			return;
		}
		PlayOut(round, server, client);
	}

	// The shooter's rider (player number player) is put on the hall's nitro
	// and its target on the hall's shield; the shooter turns to the target by
	// its demo and fires until the round ends or the server lists its kill.
	// Where each rider is and which way the shooter faces come from the
	// shooter's "bikepos", read anew before each volley: a volley that leaves
	// the target alive (a turn that fell short, a target the shots pushed
	// aside) is aimed again from where both then are.
	void ShootOut(const roundSide_s& server, const roundSide_s& shooter, int player, const roundSide_s& target) {
		ASSERT_TRUE(server.PressUntil("F10", "gotopickup: player " + std::to_string(player) + " ")) << server.Said();
		ASSERT_TRUE(server.PressUntil("F11", "gotopickup: player " + std::to_string(1 - player) + " ")) << server.Said();
		// The shooter waits until it sees both riders on their pickups.
		std::map<int, rider_s> placed;
		const auto onPickups = [&] {
			return placed.count(0) == 1 && placed.count(1) == 1 && AtPickup(placed[0].at) && AtPickup(placed[1].at) &&
				Distance(placed[0].at, placed[1].at) > 1.0;
		};
		for (int tries = 0; tries < 100 && !onPickups(); ++tries) {
			placed = shooter.Places();
		}
		ASSERT_TRUE(onPickups()) << shooter.Said();
		ASSERT_TRUE(target.Ride(Demo(kHoldsItsPlace))) << target.Said();
		constexpr int kVolleys = 4;
		for (int volley = 0; volley < kVolleys; ++volley) {
			placed = shooter.Places();
			ASSERT_EQ(placed.size(), 2u) << shooter.Said();
			const point_s& from = placed.at(player).at;
			const point_s& to = placed.at(1 - player).at;
			const size_t ridden = TimesSaid(shooter.folder, kRideEnds);
			ASSERT_TRUE(shooter.Ride(ShootingDemo(placed.at(player).facing, {to.x - from.x, to.y - from.y, 0.0}, volley > 0)))
				<< shooter.Said();
			// The volley ends with the shooter's demo, or the round with the kill.
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
			while (TimesSaid(shooter.folder, kRideEnds) == ridden && TimesSaid(server.folder, kRoundEnded) == 0 &&
				std::chrono::steady_clock::now() < deadline) {
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
			// A kill that does not end the round (capture the flag's) ends
			// the shooting.
			if (TimesSaid(server.folder, kRoundEnded) > 0 || KillListed(server, player)) {
				return;
			}
		}
	}

	// Whether the server's new "listscores" gives the player a kill.
	static bool KillListed(const roundSide_s& server, int player) {
		if (!server.PressForNew("F6", "team scores: ")) {
			return false;
		}
		const std::string said = server.Said();
		const std::string kills = "player " + std::to_string(player) + ": ";
		const size_t at = said.rfind(kills);
		return at != std::string::npos && std::atoi(said.c_str() + at + kills.size()) > 0;
	}

	// Runs the round's script on the server once both sides are in the level
	// and compares the scores both list at its end.
	void PlayOut(const round_s& round, roundSide_s& server, roundSide_s& client) {
		// Both know both riders before the script runs.
		const std::string before = "player 0: 0 kills\nplayer 1: 0 kills\n";
		ASSERT_TRUE(server.PressUntil("F6", before)) << server.Said();
		ASSERT_TRUE(client.PressUntil("F6", before)) << client.Said();

		for (const step_s& step : round.before) {
			ASSERT_TRUE(server.PressUntil(step.key, step.answer)) << server.Said();
		}
		if (round.fire == FIRE_NONE) {
			ASSERT_TRUE(server.Ride(Demo(kFliesOff))) << server.Said();
			ASSERT_TRUE(client.Ride(Demo(kDriftsAside))) << client.Said();
		} else {
			const bool serverShoots = round.fire == FIRE_SERVER;
			ShootOut(server, serverShoots ? server : client, serverShoots ? 0 : 1, serverShoots ? client : server);
			if (HasFatalFailure()) {
				return;
			}
		}
		if (!round.after.empty()) {
			for (roundSide_s* side : {&server, &client}) {
				ASSERT_TRUE(WaitForText(side->Output(), kRideEnds, kWaitSeconds)) << side->Said();
			}
		}
		for (const step_s& step : round.after) {
			ASSERT_TRUE(server.PressUntil(step.key, step.answer)) << server.Said();
		}
		if (round.fliesHome) {
			ASSERT_TRUE(server.Ride(Demo(kFliesHome))) << server.Said();
		}
		// The bounty's rounds end on the clock of its holding.
		ASSERT_TRUE(WaitForText(server.Output(), kRoundEnded, kWaitSeconds)) << server.Said();
		EXPECT_TRUE(WaitForText(client.Output(), kRoundEnded, 60)) << client.Said();
		EXPECT_TRUE(server.PressUntil("F6", round.scores, kRoundEnded)) << server.Said();
		EXPECT_TRUE(client.PressUntil("F6", round.scores, kRoundEnded)) << client.Said();
		EXPECT_EQ(LastScores(server.Said(), kRoundEnded), round.scores);
		EXPECT_EQ(LastScores(client.Said(), kRoundEnded), LastScores(server.Said(), kRoundEnded));

		// Read before either side leaves: the server then says its client left.
		ExpectNoFaultsAndEnd(server, client);
	}

	// Neither side printed a fault; both end cleanly, the joiner first.
	static void ExpectNoFaultsAndEnd(roundSide_s& server, roundSide_s& client) {
		for (const roundSide_s* side : {&server, &client}) {
			const std::string output = side->Said();
			for (const char* fault : kFaults) {
				EXPECT_EQ(output.find(fault), std::string::npos) << fault << " in " << side->folder << ":\n" << output;
			}
		}
		EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
		EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
	}
	// The host (alice) hosts from the menus; the joiner (bob) joins it by
	// address from the multiplayer screen. Each runs its own start-up
	// script and a discovery port of its own.
	void HostAndJoinByAddress(roundSide_s& server, roundSide_s& client, const std::string& name,
		const std::string& hostScript, const std::string& joinerScript) {
		server.folder = root / (name + "host");
		server.display = &serverDisplay;
		server.StartAs("alice", "lan:" + std::to_string(FreeUdpPort()), hostScript);
		client.folder = root / (name + "joiner");
		client.display = &clientDisplay;
		client.StartAs("bob", "lan:" + std::to_string(FreeUdpPort()), joinerScript);
		ASSERT_TRUE(server.SignIn()) << server.Said();
		ASSERT_TRUE(client.SignIn()) << client.Said();
		ASSERT_TRUE(server.OpenMultiplayerFromTitle()) << server.Said();
		ASSERT_TRUE(server.PressAndWait("Return", "Menu opened: zoxUILobbyInstance\n")) << server.Said();
		ASSERT_TRUE(WaitForText(server.Output(), kServerPort, kWaitSeconds)) << server.Said();
		const std::string said = server.Said();
		const std::string address =
			"127.0.0.1:" + std::to_string(std::atoi(said.c_str() + said.find(kServerPort) + std::strlen(kServerPort)));
		ASSERT_TRUE(client.OpenMultiplayerFromTitle()) << client.Said();
		ASSERT_TRUE(client.PressAndWait("Up", "Menu cursor: 0, 3\n")) << client.Said();
		ASSERT_TRUE(client.PressAndWait("Return", "Menu opened: zoxUIJoinAddressInstance\n")) << client.Said();
		std::string typed;
		for (const char c : address) {
			const std::string key = c == '.' ? "period" : c == ':' ? "semicolon" : std::string(1, c);
			typed += c;
			ASSERT_TRUE(client.PressAndWait(key.c_str(), "Join by address: typed \"" + typed + "\"\n")) << client.Said();
		}
		ASSERT_TRUE(PressKeys(clientDisplay.name, {"Return"}));
		ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << client.Said();
		ASSERT_TRUE(WaitForText(server.Output(), "Got new connect, node 1\n", 60)) << server.Said();
	}

	fs::path root;
	privateDisplay_t serverDisplay;
	privateDisplay_t clientDisplay;
};

// A game hosted from the menus on the local-network service listens on the
// port it names, so a player elsewhere joins it by address from the
// multiplayer screen: the joiner runs a discovery port of its own and cannot
// find the lobby any other way. The host's lobby lists it and starts the
// match for both.
TEST_F(NetworkRoundsProgram, AGameHostedFromTheMenusIsJoinedByItsAddress) {
	roundSide_s server;
	roundSide_s client;
	HostAndJoinByAddress(server, client, "menu", "developer 1\nbind u menu_down\n", "developer 1\n");
	if (HasFatalFailure()) {
		return;
	}
	ASSERT_TRUE(WaitForText(server.Output(), "Lobby row 1: ", kWaitSeconds)) << server.Said();

	ASSERT_TRUE(PressKeys(serverDisplay.name, {"Down", "u"}));
	ASSERT_TRUE(WaitForText(server.Output(), "Menu cursor: 0, 18\n", kWaitSeconds)) << server.Said();
	ASSERT_TRUE(PressKeys(serverDisplay.name, {"Return"}));
	ASSERT_TRUE(WaitForText(server.Output(), "Lobby start: ", kWaitSeconds)) << server.Said();
	ASSERT_TRUE(WaitForText(server.Output(), kFadedIn, kWaitSeconds)) << server.Said();
	ASSERT_TRUE(WaitForText(client.Output(), kFadedIn, kWaitSeconds)) << client.Said();
	ExpectNoFaultsAndEnd(server, client);
}

// A lobby outlives its rounds: two instances hosted from the menus and
// joined by address play three rounds of free for all in a row, each ended
// by the shortest time limit the lobby offers, and between them both rest a
// minute in the lobby without a key pressed. Neither side may drop the
// other at any time; the idle minute is the point of the run, the only wait
// not ended by what a program prints.
TEST_F(NetworkRoundsProgram, ALobbyStaysConnectedThroughThreeTimedRoundsWithIdleMinutesBetween) {
	constexpr int kRounds = 3;
	constexpr auto kIdle = std::chrono::seconds(60);
	// What either side prints when the session between them ends.
	const char* const kDrops[] = {"Acknowledgement timeout", "Node 1: ", "Disconnected from Server", "timed out",
		"Server shutdown", "Ping timeout"};
	roundSide_s server;
	roundSide_s client;
	HostAndJoinByAddress(server, client, "idle",
		"developer 1\nsv_gamemode 1\nsv_pointlimit 0\nsv_timelimit 60\nbind u menu_down\n", "developer 1\n");
	if (HasFatalFailure()) {
		return;
	}

	const auto dropped = [&]() -> std::string {
		for (const roundSide_s* side : {&server, &client}) {
			const std::string output = side->Said();
			for (const char* drop : kDrops) {
				if (output.find(drop) != std::string::npos) {
					return std::string(drop) + " in " + side->folder.string() + ":\n" + LastLines(output);
				}
			}
		}
		return std::string();
	};
	for (int round = 0; round < kRounds; ++round) {
		SCOPED_TRACE("round " + std::to_string(round + 1));
		const size_t faded[] = {TimesSaid(server.folder, kFadedIn), TimesSaid(client.folder, kFadedIn)};
		const size_t ended[] = {TimesSaid(server.folder, kRoundEnded), TimesSaid(client.folder, kRoundEnded)};
		const size_t lobbies[] = {TimesSaid(server.folder, "Menu opened: zoxUILobbyInstance\n"),
			TimesSaid(client.folder, "Menu opened: zoxUILobbyInstance\n")};
		// The host's lobby lists the joiner; its start entry is two rows below
		// the level choice the cursor opens on.
		ASSERT_TRUE(WaitForText(server.Output(), "Lobby row 1: ", kWaitSeconds)) << server.Said();
		const size_t cursor = TimesSaid(server.folder, "Menu cursor: 0, 18\n");
		ASSERT_TRUE(PressKeys(serverDisplay.name, {"Down", "u"}));
		ASSERT_TRUE(WaitUntilSaidMore(server.folder, "Menu cursor: 0, 18\n", cursor)) << server.Said();
		ASSERT_TRUE(server.PressAndWait("Return", "Lobby start: ")) << server.Said();
		ASSERT_TRUE(WaitUntilSaidMore(server.folder, kFadedIn, faded[0])) << server.Said();
		ASSERT_TRUE(WaitUntilSaidMore(client.folder, kFadedIn, faded[1])) << client.Said();
		// The clock ends the round; both go back to the lobby screen.
		ASSERT_TRUE(WaitUntilSaidMore(server.folder, kRoundEnded, ended[0])) << server.Said();
		ASSERT_TRUE(WaitUntilSaidMore(client.folder, kRoundEnded, ended[1])) << client.Said();
		ASSERT_TRUE(WaitUntilSaidMore(server.folder, "Menu opened: zoxUILobbyInstance\n", lobbies[0])) << server.Said();
		ASSERT_TRUE(WaitUntilSaidMore(client.folder, "Menu opened: zoxUILobbyInstance\n", lobbies[1])) << client.Said();
		ASSERT_EQ(dropped(), "");
		// A minute in the lobby, nobody touching anything: watched, not slept.
		const auto until = std::chrono::steady_clock::now() + kIdle;
		while (std::chrono::steady_clock::now() < until && dropped().empty()) {
			std::this_thread::sleep_for(std::chrono::milliseconds(250));
		}
		ASSERT_EQ(dropped(), "");
	}
	ExpectNoFaultsAndEnd(server, client);
}

// A rider who leaves mid-round is named in the HUD's message lines of the
// one still playing: the joiner leaves the session in the middle of a round
// and the host's HUD says so.
TEST_F(NetworkRoundsProgram, ARiderWhoLeavesMidRoundIsNamedInTheOthersHud) {
	roundSide_s server;
	roundSide_s client;
	HostAndJoinByAddress(server, client, "leave", "developer 1\nsv_gamemode 1\nsv_pointlimit 0\nbind u menu_down\n",
		"developer 1\nbind f9 netshutdown\n");
	if (HasFatalFailure()) {
		return;
	}
	ASSERT_TRUE(WaitForText(server.Output(), "Lobby row 1: ", kWaitSeconds)) << server.Said();
	ASSERT_TRUE(PressKeys(serverDisplay.name, {"Down", "u"}));
	ASSERT_TRUE(WaitForText(server.Output(), "Menu cursor: 0, 18\n", kWaitSeconds)) << server.Said();
	ASSERT_TRUE(server.PressAndWait("Return", "Lobby start: ")) << server.Said();
	ASSERT_TRUE(WaitForText(server.Output(), kFadedIn, kWaitSeconds)) << server.Said();
	ASSERT_TRUE(WaitForText(client.Output(), kFadedIn, kWaitSeconds)) << client.Said();
	ASSERT_TRUE(client.PressUntil("F9", "zoxNetwork::Shutdown(): Network shutdown\n")) << client.Said();
	EXPECT_TRUE(WaitForText(server.Output(), "Node 1: Left the game\n", kWaitSeconds)) << server.Said();
	EXPECT_TRUE(WaitForText(server.Output(), "HUD message: bob left the game\n", kWaitSeconds)) << server.Said();
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

TEST_F(NetworkRoundsProgram, EachRuleSetsRoundFromTheMenusEndsWithTheSameScoresOnBothSides) {
	// The host's lobby in a small 4:3 window and in a 16:9 one, by turns.
	const std::pair<int, int> kWindows[] = {{640, 480}, {1280, 720}};
	size_t turn = 0;
	for (const round_s& round : kRounds) {
		SCOPED_TRACE(round.name);
		PlayThroughLobby(round, kWindows[turn++ % 2]);
		if (HasFatalFailure()) {
			return;
		}
	}
	// The relay's rounds, joined by address through the lossy relay.
	for (const relayRound_s& relayed : kRelayRounds) {
		SCOPED_TRACE(std::string(relayed.round.name) + " by address, " + relayed.impairment);
		PlayByAddress(relayed);
		if (HasFatalFailure()) {
			return;
		}
	}
}

}
