// The network session over the in-memory transport: a server and a client
// made here, ticked in virtual ticks (one network Tick and EndTick each, one
// transport tick), with the game above them a recording stand-in.
#include "network/zoxNetworkLocal.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxStatManager.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialSignIn.h"
#include "support/FakePlatformApp.h"
#include "support/FakeSignIn.h"
#include "support/net/zoxNetworkUDPMemory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sessionTest {

namespace datagram = zoxNetworkDatagram;
using bytes_t = std::vector<uint8_t>;

// Answers the session's questions from plain public fields and records the calls that matter to
// the tests. A test changes a field to steer the next answer, then reads the records. Assigning a
// fresh RecordingGame over an old one resets answers and records together while the object keeps
// its address, so an installed pointer to it stays good.
class RecordingGame : public zoxNetworkGame {
public:
	bool canAdd = true;
	// AddNewPlayer counts this down and nothing here counts it up again: DropPlayer records the
	// player but gives no slot back.
	int32_t freeSlots = 16;
	// Numbers are handed out from 0 upwards, so this is also the count of players taken since the
	// last reset. Tests compare it with 0 to show that a refused machine cost nothing.
	int32_t nextPlayer = 0;
	int32_t localPlayers = 1;
	bool ready = true;
	std::string digest = "pack-digest";
	// Each entry is "title/text" with its kind, in the order the notices came.
	std::vector<std::pair<std::string, int32_t>> notices;
	std::vector<std::pair<int32_t, std::string>> removed;
	int32_t ended = 0;
	int32_t snapshots = 0;

	bool CanAddPlayers() override { return canAdd; }
	bool CheckFreePlayers(int32_t count) override { return freeSlots >= count; }
	int32_t AddNewPlayer(uint64_t) override {
		// A full game answers -1 and leaves both counters alone. With freeSlots at 1 and
		// nextPlayer at 0, the first call returns 0 and the second returns -1.
		if (freeSlots <= 0) {
			return -1;
		}
		--freeSlots;
		return nextPlayer++;
	}
	void DropPlayer(int32_t player, const char* reason) override { removed.emplace_back(player, reason); }
	int32_t ActiveLocalPlayers() override { return localPlayers; }
	bool ReadyToConnect(bool) override { return ready; }
	void SessionEnded() override { ++ended; }
	void Notify(const char* title, const char* text, int32_t kind) override {
		// Building a std::string from a null pointer is undefined, so a null title or text becomes
		// an empty part: no title and the text "x" are recorded as "/x".
		notices.emplace_back(std::string(title ? title : "") + "/" + (text ? text : ""), kind);
	}
	void GameSnapshot(int32_t, const zoxArray<int32_t>&) override { ++snapshots; }
	std::vector<std::string> sentCvars;
	void SendCvar(const char* name, const char* value) override { sentCvars.push_back(std::string(name) + "=" + value); }
	void ArchiveDigest(zoxStr& out, zoxStr& mods) override {
		// The session compares this digest when a machine asks to join, so two games left at their
		// defaults match, and changing one side makes the join fail.
		out = digest.c_str();
		mods = "";
	}
	void ServerInfo(zoxStr& name, zoxStr& map, uint8_t& mode) override {
		// These three values come back byte for byte in the server list test, so that test's
		// expected answer must change along with them.
		name = "alice";
		map = "alpha";
		mode = 1;
	}
};

// Each side has its own game; the session asks the one installed, so the
// fixture swaps it in around each side's tick.
class Session : public ::testing::Test {
protected:
	void SetUp() override {
		// The installed game is a global shared by all tests in the process, so the one found here
		// is kept and put back in TearDown.
		m_previousGame = zoxNetworkGame::cGame;
		zoxNetworkGame::cGame = &serverGame;
	}
	void TearDown() override {
		// Each session shuts down with its own game installed, as shutting down can call the game,
		// for example SessionEnded. The found game goes back last, after both sessions are done.
		zoxNetworkGame::cGame = &serverGame;
		server.Shutdown(true);
		zoxNetworkGame::cGame = &clientGame;
		client.Shutdown(true);
		zoxNetworkGame::cGame = m_previousGame;
	}

	template <typename F>
	auto AsServer(F&& f) {
		// The game stays installed after the call. Code that follows without a wrapper of its own
		// therefore runs against whichever side was wrapped last.
		zoxNetworkGame::cGame = &serverGame;
		return f();
	}
	template <typename F>
	auto AsClient(F&& f) {
		zoxNetworkGame::cGame = &clientGame;
		return f();
	}
	void Run(int ticks) {
		for (int i = 0; i < ticks; ++i) {
			// The order is fixed: both Ticks, then the transport, then both EndTicks, with the
			// server ahead of the client each time. Tests that read a value both sides write, such
			// as the traffic statistics, count on the client being last.
			AsServer([&] { server.Tick(); });
			AsClient([&] { client.Tick(); });
			net.transport.Tick();
			AsServer([&] { server.EndTick(); });
			AsClient([&] { client.EndTick(); });
		}
	}
	// Ticks until the condition holds; the ticks taken, or -1.
	template <typename F>
	int RunUntil(F&& done, int most) {
		// The condition is asked after a tick, never before the first, so the smallest answer is 1
		// even if it held from the start. It is asked once a tick, and some tests use that to do
		// work each tick inside it. Giving up returns -1, which fails a check for more than 0.
		for (int i = 1; i <= most; ++i) {
			Run(1);
			if (done()) {
				return i;
			}
		}
		return -1;
	}
	void Connect() {
		// The ASSERT macros leave the function with a plain return, so this helper has to stay
		// void.
		ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, datagram::DEFAULT_PORT); }), 0);
		// The port is read back from the server instead of assumed, because a server moves on to a
		// later port when the one it asked for is taken.
		ASSERT_TRUE(AsClient([&] { return client.StartConnect("127.0.0.1", server.ListenPort()); }));
		// Two round trips: the cookie, then the accept.
		ASSERT_GT(RunUntil([&] { return client.IsClient(); }, 20), 0) << app.app.printed;
	}
	// The port the client's socket took: the first one the transport chose.
	static constexpr uint16_t CLIENT_PORT = zoxNetworkUDPMemory::FIRST_CHOSEN_PORT;

	// Members are destroyed in reverse order, so the two sessions go before the games, the
	// transport and the app declared above them.
	ScopedFakePlatformApp app;
	ScopedMemoryTransport net;
	RecordingGame serverGame;
	RecordingGame clientGame;
	zoxNetworkLocal server;
	zoxNetworkLocal client;

private:
	zoxNetworkGame* m_previousGame = nullptr;
};

bool Printed(const FakePlatformApp& app, const char* text) {
	// Searches everything printed since the last clear, by both sides, as they share one app. An
	// empty text is found in any output, so a case that expects "" passes whatever was printed.
	return app.printed.find(text) != std::string::npos;
}

// The client's number for itself and the server's number for the client have to agree, as do the
// player list and the session key. The first machine gets node 1, because a client keeps node 0
// for the server.
TEST_F(Session, AClientIsAcceptedAndBothSidesKnowItsNodeAndPlayers) {
	Connect();
	EXPECT_TRUE(Printed(app.app, "Server spawned on port 5029\n"));
	EXPECT_TRUE(Printed(app.app, "Connecting...\n"));
	EXPECT_TRUE(Printed(app.app, "Got new connect, node 1\n"));
	EXPECT_TRUE(Printed(app.app, "Connected!\nI am node 1\n"));
	// Server and client differ in who simulates: the server runs the game itself, the client does
	// not, and both count as being in a net game.
	EXPECT_TRUE(server.IsServer() && server.LocalSim() && server.IsNetgame());
	EXPECT_TRUE(client.IsClient() && !client.LocalSim() && client.IsNetgame());
	EXPECT_EQ(client.LocalNode(), 1);
	EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED);
	ASSERT_EQ(server.GetNodePlayers(1).Length(), 1u);
	ASSERT_EQ(client.GetNodePlayers(1).Length(), 1u);
	EXPECT_EQ(client.GetNodePlayers(1)[0], server.GetNodePlayers(1)[0]);
	EXPECT_EQ(server.Node(1).key, client.SessionKey());
	// The server asks its game for one snapshot per accepted machine, here exactly one.
	EXPECT_EQ(serverGame.snapshots, 1);
	// The channel's rings exist for the nodes in use only.
	EXPECT_TRUE(server.Node(1).incoming && server.Node(1).outgoing);
	EXPECT_FALSE(server.Node(2).incoming);
}

TEST_F(Session, OnlyTheServerSendsAChangedSettingToItsClients) {
	// Each side asks its own game to send.
	const auto set = [&](zoxNetworkLocal& side, const char* value) {
		// The side is told apart by address, so that the game installed during the call is the one
		// belonging to the session being changed.
		if (&side == &server) {
			AsServer([&] { server.UpdateCvar("sv_pointlimit", value); });
		} else {
			AsClient([&] { client.UpdateCvar("sv_pointlimit", value); });
		}
	};
	set(server, "7");
	EXPECT_TRUE(serverGame.sentCvars.empty()) << "no session yet";
	Connect();
	set(server, "9");
	set(client, "3");
	// Three changes were made and one was sent. The 7 came before there was a session and the 3
	// came from the client, which leaves the server's 9.
	EXPECT_EQ(serverGame.sentCvars, std::vector<std::string>{"sv_pointlimit=9"});
	EXPECT_TRUE(clientGame.sentCvars.empty());
}

// The sent and received statistics are process-wide, so with two sessions in one process each
// overwrites the other's figures. The comparison works because the client's are written last.
TEST_F(Session, EachWholeSecondHandsItsTrafficToTheStatistics) {
	Connect();
	// Pings every 2 s: some second soon has traffic both ways.
	ASSERT_GT(RunUntil([&] { return client.SentLastSecond() > 0 && client.ReceivedLastSecond() > 0; }, 300), 0);
	// Both sides roll over on the same tick, the client last.
	EXPECT_EQ(static_cast<uint64_t>(StatNetworkSent().GetValue()), client.SentLastSecond());
	EXPECT_EQ(static_cast<uint64_t>(StatNetworkRecv().GetValue()), client.ReceivedLastSecond());
	netImpairmentSpec_s lost;
	lost.blackhole = true;
	net.transport.SetImpairment(server.ListenPort(), CLIENT_PORT, lost);
	// 300 ticks are five seconds at 60 ticks a second, enough for several whole seconds to be
	// closed and handed over after the link is cut.
	EXPECT_GT(RunUntil([&] { return client.SentLastSecond() == 0 && client.ReceivedLastSecond() == 0; }, 300), 0);
}

// Nothing is ticked and no server exists: the answers are those right after StartConnect, when the
// session has a state but no game to take part in yet.
TEST_F(Session, WhileConnectingTheMachineNeitherPlaysNorSimulates) {
	ASSERT_TRUE(AsClient([&] { return client.StartConnect("127.0.0.1", 5029); }));
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_CONNECTING);
	EXPECT_FALSE(client.IsNetgame());
	EXPECT_FALSE(client.LocalSim());
}

TEST_F(Session, ATakenPortMovesTheServerOnAndAPortBelow1024IsReplaced) {
	// The socket holds port 5029 for as long as this pointer lives, so it has to stay in scope
	// until the server has started.
	std::unique_ptr<zoxNetworkSocket> taken(net.transport.OpenSocket(5029));
	// Two rules apply one after the other. Port 80 is below 1024 and becomes 5029, and since 5029
	// is taken the search goes on to 5030, where the server ends up.
	ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, 80); }), 0);
	EXPECT_TRUE(Printed(app.app, "Port 80 is a registered IANA port, switching to 5029\n"));
	EXPECT_TRUE(Printed(app.app, "Server spawned on port 5030\n"));
	EXPECT_EQ(server.ListenPort(), 5030);
}

TEST_F(Session, AServerStartedAgainLetsGoOfItsFirstPort) {
	// There is no Shutdown between the two starts. If the second start looked for a port before
	// the first socket was closed, it would find 5029 taken by itself and land on 5030.
	for (int run = 0; run < 2; ++run) {
		ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, 5029); }), 0);
		EXPECT_EQ(server.ListenPort(), 5029) << "start " << run;
	}
	// The port number alone would not show a socket left open elsewhere, so the next port is
	// checked for being unused too.
	EXPECT_EQ(net.transport.SocketOn(5030), nullptr);
}

TEST_F(Session, RunningOutOfPortsIsANoticeAndNoServer) {
	std::vector<std::unique_ptr<zoxNetworkSocket>> taken;
	// Takes every port the server will try, starting with the one it is asked for. One port left
	// free in that run would let the server start and the test would fail.
	for (int port = 5029; port < 5029 + zoxNetworkLocal::PORT_TRIES; ++port) {
		taken.emplace_back(net.transport.OpenSocket(static_cast<uint16_t>(port)));
	}
	EXPECT_NE(AsServer([&] { return server.StartServer(NET_CONNECT_IP, 5029); }), 0);
	// A failed start leaves the session off, and the player hears of it through one notice that
	// names the range of ports.
	EXPECT_EQ(server.State(), zoxNetworkLocal::STATE_OFF);
	ASSERT_EQ(serverGame.notices.size(), 1u);
	EXPECT_EQ(serverGame.notices[0].first, "Failed to host/Failed to allocate a port for the server (5029 - 5129)");
}

TEST_F(Session, ConnectRequestsThatCannotJoinAreRefusedWithTheirReason) {
	// The setUp functions are lambdas without captures, because they are stored as plain function
	// pointers. What they change reaches them through the parameters.
	struct {
		const char* name;
		void (*setUp)(RecordingGame& serverGame, RecordingGame& clientGame, zoxNetworkLocal& server);
		const char* printed;
	} const cases[] = {
		{"another data archive", [](RecordingGame&, RecordingGame& c, zoxNetworkLocal&) { c.digest = "other"; },
			"Failed to connect: Game files mismatch! : Server ZPF hash: pack-digest\nNo additional mods\n"},
		{"no free player slots", [](RecordingGame& s, RecordingGame&, zoxNetworkLocal&) { s.freeSlots = 0; },
			"Failed to connect: Server full : Not enough slots for all players\n"},
		{"no players at all", [](RecordingGame&, RecordingGame& c, zoxNetworkLocal&) { c.localPlayers = 0; },
			"Failed to connect: Bad header : Client is incompatible, out of date or malformed\n"},
		{"more players than a machine has", [](RecordingGame&, RecordingGame& c, zoxNetworkLocal&) { c.localPlayers = 9; },
			"Failed to connect: Bad header : Client is incompatible, out of date or malformed\n"},
		// Last: the server keeps its ban list.
		{"a banned address", [](RecordingGame&, RecordingGame&, zoxNetworkLocal& s) { s.BanAddress("127.0.0.1"); },
			"Failed to connect: Banned : You are banned from this server\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The reset comes before setUp, so each case starts from games that would be accepted and
		// differs in one thing.
		serverGame = RecordingGame();
		clientGame = RecordingGame();
		app.app.printed.clear();
		// Runs before the server starts. The ban is thus in the list before StartServer, and the
		// test shows that starting a server does not empty it.
		c.setUp(serverGame, clientGame, server);
		ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, 5029); }), 0);
		ASSERT_TRUE(AsClient([&] { return client.StartConnect("127.0.0.1", 5029); }));
		// A refusal ends the client by itself well before the twenty second time-out. Ten ticks
		// are a sixth of a second.
		EXPECT_GT(RunUntil([&] { return client.State() == zoxNetworkLocal::STATE_OFF; }, 10), 0);
		EXPECT_TRUE(Printed(app.app, c.printed)) << app.app.printed;
		// Refusal must leave nothing behind: the first node is still free and no player was taken,
		// so the request is judged before anything is handed out.
		EXPECT_EQ(server.FindFreeNode(), 1);
		EXPECT_EQ(serverGame.nextPlayer, 0) << "a refused machine took a player slot";
		// The server is stopped in each round so that the next one starts with fresh state on the
		// same port. The client needs no such call, having already gone off when refused.
		AsServer([&] { server.Shutdown(true); });
	}
}

TEST_F(Session, AClientThatLeavesIsDroppedWithItsPlayers) {
	Connect();
	// The player number is read now, because the node's player list belongs to a node that is
	// freed by the time the checks run.
	const int32_t player = server.GetNodePlayers(1)[0];
	// Shutdown(false) lets the other side know. The server drops the node one tick later with the
	// reason "Left the game" instead of waiting for the ping time-out.
	AsClient([&] { client.Shutdown(false); });
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_OFF);
	EXPECT_TRUE(Printed(app.app, "zoxNetwork::Shutdown(): Network shutdown\n"));
	EXPECT_EQ(clientGame.ended, 1);
	Run(1);
	EXPECT_TRUE(Printed(app.app, "Node 1: Left the game\n")) << app.app.printed;
	EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_FREE);
	ASSERT_EQ(serverGame.removed.size(), 1u);
	// The game is told once, with the player number the server gave out at the join and the same
	// reason that was printed.
	EXPECT_EQ(serverGame.removed[0], std::make_pair(player, std::string("Left the game")));
}

TEST_F(Session, AServerThatLeavesEndsItsClientsAndTheirPlayersAreToldTheHostEndedTheGame) {
	Connect();
	// The server's leaving reaches the client within one tick, and the client goes off without any
	// call of its own.
	AsServer([&] { server.Shutdown(false); });
	Run(1);
	EXPECT_TRUE(Printed(app.app, "Server shutdown\n"));
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_OFF);
	EXPECT_EQ(clientGame.ended, 1);
	// The whole list is compared, so a second notice for the same ending would fail the test as
	// well.
	const std::vector<std::pair<std::string, int32_t>> told = {
		{"Disconnected from Server/The host ended the game", zoxNetworkGame::NOTICE_ENDED}};
	EXPECT_EQ(clientGame.notices, told) << "the player reads why the game is gone";
}

// With everything lost, neither side can tell the other anything, so each has to notice the
// silence with its own timer.
TEST_F(Session, SilenceEndsTheSessionOnBothSidesAfterTwentySeconds) {
	Connect();
	netImpairmentSpec_s lost;
	lost.blackhole = true;
	// The default and both directions of this pair are set, so no datagram gets through whichever
	// setting the transport looks at first.
	net.transport.SetDefaultImpairment(lost);
	net.transport.SetImpairment(server.ListenPort(), CLIENT_PORT, lost);
	net.transport.SetImpairment(CLIENT_PORT, server.ListenPort(), lost);
	// 20 s times 60 ticks is 1200. The limit of 1300 leaves room for the bounds below to judge a
	// late time-out, instead of the search giving up first.
	const int ticks = RunUntil([&] { return client.State() == zoxNetworkLocal::STATE_OFF; }, 1300);
	// 20 s at 1/60 s a tick, counted in float.
	EXPECT_GE(ticks, 1195);
	EXPECT_LE(ticks, 1210);
	EXPECT_TRUE(Printed(app.app, "Server timed out\n"));
	const std::vector<std::pair<std::string, int32_t>> told = {
		{"Server timed out/Server timed out", zoxNetworkGame::NOTICE_ENDED}};
	EXPECT_EQ(clientGame.notices, told) << "a notice the game keeps up over the title";
	// The two timers do not have to run out on the same tick, so the server gets ten more ticks
	// before its node is looked at.
	Run(10);
	EXPECT_TRUE(Printed(app.app, "Node 1: Ping timeout\n"));
	EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_FREE);
}

// A host the peer-to-peer service says has left (the broker knows no such
// peer) answers no more: the client ends at once with the time-out's notice
// rather than sending to it for twenty seconds; a client the service says
// has left is dropped by the server the same way.
TEST_F(Session, APeerTheTransportSaysIsGoneEndsItsSessionAtOnce) {
	Connect();
	// Half a second of ordinary running first, so that what ends the session later is the
	// transport's word and not something left over from the handshake.
	Run(30);
	ASSERT_TRUE(client.IsClient());
	net.transport.SetGone(server.ListenPort());
	const int ticks = RunUntil([&] { return client.State() == zoxNetworkLocal::STATE_OFF; }, 1300);
	// Giving up would return -1, which also passes the upper bound below, so this check is what
	// proves that the client ended.
	EXPECT_GT(ticks, 0);
	EXPECT_LE(ticks, 2) << "ended at the next tick";
	EXPECT_TRUE(Printed(app.app, "The host is gone from the online service\n")) << app.app.printed;
	const std::vector<std::pair<std::string, int32_t>> told = {
		{"Server timed out/Server timed out", zoxNetworkGame::NOTICE_ENDED}};
	EXPECT_EQ(clientGame.notices, told);

	// The mark is taken back before the second half, as the same server port is about to be used
	// for a new connection.
	net.transport.SetGone(server.ListenPort(), false);
	AsServer([&] { server.Shutdown(true); });
	Connect();
	Run(30);
	ASSERT_TRUE(client.IsClient());
	net.transport.SetGone(CLIENT_PORT);
	EXPECT_LE(RunUntil([&] { return server.Node(1).state == zoxNetworkLocal::NODE_FREE; }, 1300), 2);
	EXPECT_TRUE(Printed(app.app, "Node 1: Ping timeout\n")) << app.app.printed;
}

TEST_F(Session, ADeadLinkUnderAStreamOfCommandsIsTheServerTimingOut) {
	Connect();
	netImpairmentSpec_s lost;
	lost.blackhole = true;
	net.transport.SetImpairment(server.ListenPort(), CLIENT_PORT, lost);
	net.transport.SetImpairment(CLIENT_PORT, server.ListenPort(), lost);
	// A playing client queues its commands every tick: its ring fills
	// before the twenty seconds of silence are up.
	zoxPacket command(16);
	command.WriteByte(26);
	command.WriteByte(1);
	// The condition doubles as the playing client: it queues one command after every tick. The
	// message ruled out below speaks of 1024, which one command a tick reaches after about 17 s,
	// while the time-out needs 1200 ticks. The session must get past that point and still end as a
	// time-out.
	const int ticks = RunUntil(
		[&] {
			AsClient([&] { client.TransmitToAll(command); });
			return client.State() == zoxNetworkLocal::STATE_OFF;
		},
		1300);
	EXPECT_GT(ticks, 0);
	EXPECT_TRUE(Printed(app.app, "Server timed out\n")) << app.app.printed;
	// An overfull queue on a dead link must not be reported as an error of its own, since to the
	// player the cause is the silent server.
	EXPECT_FALSE(Printed(app.app, "More than 1024")) << app.app.printed;
	ASSERT_EQ(clientGame.notices.size(), 1u);
	EXPECT_EQ(clientGame.notices[0].first, "Server timed out/Server timed out");
}

TEST_F(Session, AClientTheServerDropsIsToldWhyAtOnce) {
	// Kick is given a player number and DisconnectNode a node number. Both have to end in the same
	// way for the client, with its own reason shown.
	struct {
		const char* name;
		void (*drop)(zoxNetworkLocal& server, int32_t player);
		const char* reason;
	} const cases[] = {
		{"kicked", [](zoxNetworkLocal& s, int32_t player) { s.Kick(player); }, "Kicked from the server"},
		{"a bad command", [](zoxNetworkLocal& s, int32_t) { s.DisconnectNode(1, "Illegal input length"); },
			"Illegal input length"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		serverGame = RecordingGame();
		clientGame = RecordingGame();
		app.app.printed.clear();
		Connect();
		const int32_t player = server.GetNodePlayers(1)[0];
		AsServer([&] { c.drop(server, player); });
		// Five ticks are far less than the twenty seconds of silence, so the client can have ended
		// this soon only by being told.
		EXPECT_GT(RunUntil([&] { return client.State() == zoxNetworkLocal::STATE_OFF; }, 5), 0) << app.app.printed;
		EXPECT_TRUE(Printed(app.app, (std::string("Disconnected from Server: ") + c.reason + "\n").c_str()))
			<< app.app.printed;
		// That line is what a client prints when the host ends the game, and being dropped alone
		// must not look like it.
		EXPECT_FALSE(Printed(app.app, "Server shutdown\n"));
		ASSERT_EQ(clientGame.notices.size(), 1u);
		EXPECT_EQ(clientGame.notices[0].first, std::string("Disconnected from Server/") + c.reason);
		EXPECT_EQ(clientGame.notices[0].second, zoxNetworkGame::NOTICE_ENDED)
			<< "a notice the game keeps up over the title";
		EXPECT_EQ(clientGame.ended, 1);
		AsServer([&] { server.Shutdown(true); });
	}
}

TEST_F(Session, ARequestNobodyAnswersTimesOutOnceASecondForTwentySeconds) {
	ASSERT_TRUE(AsClient([&] { return client.StartConnect("127.0.0.1", 5029); }));
	// No server was started, so nothing answers. 20 s times 60 ticks gives 1200, and the bounds
	// allow five ticks either way.
	const int ticks = RunUntil([&] { return client.State() == zoxNetworkLocal::STATE_OFF; }, 1300);
	EXPECT_GE(ticks, 1195);
	EXPECT_LE(ticks, 1205);
	size_t requests = 0;
	// The search goes on from one character past each hit, so every printed line is counted once,
	// until find returns npos. One line is printed for each request, so twenty lines mean one
	// request a second for twenty seconds.
	for (size_t at = app.app.printed.find("Connecting...\n"); at != std::string::npos;
		at = app.app.printed.find("Connecting...\n", at + 1)) {
		++requests;
	}
	EXPECT_EQ(requests, 20u);
	EXPECT_TRUE(Printed(app.app, "Failed to connect (Timeout at 20 seconds)\n"));
	ASSERT_EQ(clientGame.notices.size(), 1u);
	EXPECT_EQ(clientGame.notices[0].first, "Failed to connect/No response from server");
}

TEST_F(Session, PingsMeasureTheRoundTripAndReachTheClient) {
	netImpairmentSpec_s slow;
	// Set before Connect, so the handshake is slowed as well. Its two round trips of six ticks
	// each still fit in the twenty ticks Connect allows.
	slow.delay = 3;
	net.transport.SetDefaultImpairment(slow);
	Connect();
	// Nine seconds with a ping every two give about four measurements.
	Run(60 * 9);
	const int32_t player = server.GetNodePlayers(1)[0];
	// Three ticks each way, give or take the tick the answer waits to be
	// read: the time before the first ping went out is no part of it.
	EXPECT_GE(server.Node(1).ping, 60);
	EXPECT_LE(server.Node(1).ping, 125);
	EXPECT_EQ(server.GetPlayerPing(player), static_cast<uint16_t>(server.Node(1).ping));
	// The client does not measure this itself in the test's terms: it is asked for its own
	// player's ping, and the figure has to lie in the same range as the server's.
	EXPECT_GE(client.GetPlayerPing(player), 60);
	EXPECT_LE(client.GetPlayerPing(player), 125);
	// Pings keep the node alive.
	EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED);
}

// Makes up a message that is never acknowledged instead of losing a real one, so that the moment
// the three seconds begin is known.
TEST_F(Session, UnacknowledgedDataForThreeSecondsShowsTheLagIcon) {
	Connect();
	// On the client, node 0 stands for the server.
	netNode_s& serverNode = client.Node(0);
	(*serverNode.outgoing)[1].WriteByte(4);
	// The slot for sequence 1 now holds a byte and the head is past it, so the ring looks as if
	// message 1 had been queued and was still waiting for its acknowledgement.
	serverNode.headSequence = 2;
	// Three seconds are 180 ticks. After 179 the icon must still be off, and after 182 it must be
	// on.
	Run(179);
	EXPECT_FALSE(client.ShowsLagIcon());
	Run(3);
	EXPECT_TRUE(client.ShowsLagIcon());
	(*serverNode.outgoing)[1].Clear();
	// An emptied slot is no longer outstanding, and a single tick is enough to take the icon away.
	Run(1);
	EXPECT_FALSE(client.ShowsLagIcon());
}

// Raw datagrams, written by the independent codec, into a socket.
bytes_t Wire(const bytes_t& payload, uint32_t key) {
	// The checksum is taken over the plain payload, before the key is applied. A receiver using
	// another key therefore gets other bytes, and the checksum no longer fits them.
	const uLong crc = crc32(0L, payload.data(), static_cast<uInt>(payload.size()));
	// The checksum goes first, most significant byte first, and is itself not changed by the key.
	bytes_t out = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
		static_cast<uint8_t>(crc)};
	for (size_t i = 0; i < payload.size(); ++i) {
		// The key's four bytes are used in turn, most significant first. With the key 0x1a2b3c4d,
		// payload byte 0 is combined with 0x1a, byte 1 with 0x2b, and byte 4 with 0x1a again.
		out.push_back(static_cast<uint8_t>(payload[i] ^ static_cast<uint8_t>(key >> (24 - 8 * (i % 4)))));
	}
	return out;
}

TEST_F(Session, AMalformedAcceptLeavesTheClientConnecting) {
	ASSERT_TRUE(AsClient([&] { return client.StartConnect("127.0.0.1", 5029); }));
	// Gives the client one full tick of its own before any answer is put in front of it.
	Run(1);
	const netAddress_t from = zoxNetworkUDPMemory::Address(5029);
	// An accept is the type 1, the node, the number of players and then that many player numbers.
	// The cases show the limits: nodes 1 to 16, one to eight players, player numbers 0 to 15, and
	// a length that fits the count exactly. Each case breaks one of these and keeps the others, as
	// with the nine players that come with nine numbers.
	struct {
		const char* name;
		bytes_t accept;
	} const cases[] = {
		{"node 17", {1, 17, 1, 0}},
		{"node 0", {1, 0, 1, 0}},
		{"no players", {1, 1, 0}},
		{"nine players", {1, 1, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
		{"player 16", {1, 1, 1, 16}},
		{"a byte too many", {1, 1, 1, 0, 0}},
		{"cut short", {1, 1, 2, 0}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Written under the right session key with a right checksum, so the accept is turned down
		// for its contents and not as a bad datagram.
		const bytes_t wire = Wire(c.accept, client.SessionKey());
		ASSERT_TRUE(net.transport.Inject(from, CLIENT_PORT, wire.data(), wire.size()));
		AsClient([&] { client.Tick(); });
		// The client must not give up over a bad answer either, because the real one may still
		// come.
		EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_CONNECTING);
	}
	// Each case is counted once, so none was dropped silently and none was counted as something
	// else.
	EXPECT_EQ(client.Malformed(), std::size(cases));
	// Node 16 and player 15 are the highest values allowed. Accepting them shows that the limits
	// above are not one too low.
	const bytes_t good = Wire({1, 16, 1, 15}, client.SessionKey());
	ASSERT_TRUE(net.transport.Inject(from, CLIENT_PORT, good.data(), good.size()));
	AsClient([&] { client.Tick(); });
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_CLIENT);
	EXPECT_EQ(client.LocalNode(), 16);
}

TEST_F(Session, DatagramsFailingTheirChecksumAreDroppedAndCounted) {
	Connect();
	const netAddress_t stranger = zoxNetworkUDPMemory::Address(7000);
	const netAddress_t known = zoxNetworkUDPMemory::Address(CLIENT_PORT);
	// A one-byte payload meets the key's first byte only. The server tries a
	// known peer's bad datagram again under the protocol key (a client that
	// missed its accept): a flip that turns the session key's byte into the
	// protocol key's would read as that, so such a flip is not used.
	const uint32_t sessionByte = client.SessionKey() >> 24;
	const uint32_t protocolByte = datagram::ProtocolKey() >> 24;
	// Picks another bit if the first would turn the session key's byte into the protocol key's.
	// With 0x10 and 0x50 for the two, the mask 0x40 gives 0x50, so 0x80 is used and gives 0x90.
	// Both masks passed in still fit in a byte after the shift.
	auto flip = [&](uint32_t mask) { return (sessionByte ^ mask) == protocolByte ? mask << 1 : mask; };
	bytes_t leave = Wire({2}, client.SessionKey());
	// Bytes 0 to 3 are the checksum, so byte 4 is the first and only byte of the payload.
	leave[4] ^= static_cast<uint8_t>(flip(0x40));
	// The change is moved up into the key's top byte, the one byte of it that a one-byte payload
	// uses. A change in the lower three would leave the datagram intact.
	const bytes_t wrongKey = Wire({2}, client.SessionKey() ^ (flip(0x01) << 24));
	const bytes_t fromStranger = Wire({2}, 0x1234);
	for (const auto& [from, bytes] : {std::make_pair(known, leave), std::make_pair(known, wrongKey),
			 std::make_pair(stranger, fromStranger)}) {
		ASSERT_TRUE(net.transport.Inject(from, server.ListenPort(), bytes.data(), bytes.size()));
	}
	AsServer([&] { server.Tick(); });
	EXPECT_EQ(server.BadChecksums(), 3u);
	// Dropping a datagram must not drop its sender: the connected client shares its address with
	// two of the three and keeps its node.
	EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED);
}

TEST_F(Session, AServerListsChallengeIsAnsweredUnderItsKeyWithNameLevelAndMode) {
	ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, datagram::DEFAULT_PORT); }), 0);
	// The challenges below are injected with port 7000 as their sender, and this socket is there
	// to receive what the server sends back.
	std::unique_ptr<zoxNetworkSocket> lister(net.transport.OpenSocket(7000));
	std::unique_ptr<zoxNetworkPacket> into(net.transport.InitPacket());
	ASSERT_TRUE(lister && into);
	constexpr uint32_t key = 0x1a2b3c4d;
	// The four bytes after the type are the key for the answer, most significant first. The
	// challenge has to be exactly that long, and a key of 0 is turned down: combining bytes with 0
	// changes nothing.
	struct {
		const char* name;
		bytes_t challenge;
		bool answered;
	} const cases[] = {
		{"a challenge", {13, 0x1a, 0x2b, 0x3c, 0x4d}, true},
		{"its key cut short", {13, 0x1a, 0x2b}, false},
		{"a byte too many", {13, 0x1a, 0x2b, 0x3c, 0x4d, 0}, false},
		{"a key of 0", {13, 0, 0, 0, 0}, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The question travels under the protocol key, which both ends know beforehand. The answer
		// comes under the key named in the question.
		const bytes_t wire = Wire(c.challenge, datagram::PROTOCOL_KEY);
		ASSERT_TRUE(net.transport.Inject(zoxNetworkUDPMemory::Address(7000), server.ListenPort(), wire.data(), wire.size()));
		AsServer([&] { server.Tick(); });
		net.transport.Tick();
		const int got = lister->RecievePacket(into.get());
		// The cases that get no answer matter as much, so silence is checked too and not just the
		// content of a reply.
		ASSERT_EQ(got > 0, c.answered);
		if (!c.answered) {
			continue;
		}
		// Type 13, name and level as counted texts, the mode byte.
		const bytes_t expected = Wire({13, 5, 'a', 'l', 'i', 'c', 'e', 5, 'a', 'l', 'p', 'h', 'a', 1}, key);
		EXPECT_EQ(bytes_t(into->GetData(), into->GetData() + into->GetLen()), expected);
	}
	// Being listed must cost the server nothing, so no node may be taken by any of the challenges.
	EXPECT_EQ(server.FindFreeNode(), 1) << "a challenge took a node";
}

TEST_F(Session, AFloodOfRequestsThatNeverAnswerTakesNothingAndARealClientJoinsDuringIt) {
	ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, datagram::DEFAULT_PORT); }), 0);
	zoxPacket request(datagram::MAX_PAYLOAD);
	// Counts up with every request, so each comes from a new address with a new key. At most 1000
	// plus 120 times 200 requests are sent, which ends at port 35000, so the number never wraps.
	uint16_t nextPort = 10000;
	// Well-formed requests from ports nobody reads.
	const auto flood = [&](int count) {
		for (int i = 0; i < count; ++i) {
			// No cookie is given, which makes each of these a first request. The server's answer
			// goes to a port where nobody picks it up.
			zoxNetworkLocal::WriteConnectRequest(request, 0x51000000u + nextPort, "pack-digest", 1);
			const bytes_t wire = Wire(bytes_t(request.Data(), request.Data() + request.Length()), datagram::PROTOCOL_KEY);
			// The result is not checked here, unlike elsewhere: the flood is allowed to lose some
			// of its datagrams.
			net.transport.Inject(zoxNetworkUDPMemory::Address(nextPort++), server.ListenPort(), wire.data(), wire.size());
		}
	};
	flood(1000);
	Run(3);
	EXPECT_EQ(server.FindFreeNode(), 1) << "a request that never answered took a node";
	EXPECT_EQ(serverGame.nextPlayer, 0) << "a request that never answered took a player";
	EXPECT_FALSE(Printed(app.app, "Got new connect")) << app.app.printed;

	ASSERT_TRUE(AsClient([&] { return client.StartConnect("127.0.0.1", server.ListenPort()); }));
	EXPECT_GT(RunUntil(
				  [&] {
					  // The flood goes on during the join, with 200 more requests after every
					  // tick. The limit of 120 ticks is two seconds, so a client whose first
					  // request is lost in the crowd has time to repeat it a second later.
					  flood(200);
					  return client.IsClient();
				  },
				  120),
		0) << app.app.printed;
	// The real client gets the first node and the one player taken, although well over a thousand
	// requests came before it.
	EXPECT_EQ(client.LocalNode(), 1);
	EXPECT_EQ(serverGame.nextPlayer, 1);
}

TEST_F(Session, AConnectCookieHoldsOnlyForItsAddressAndKeyAndForAFewSeconds) {
	ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, datagram::DEFAULT_PORT); }), 0);
	constexpr uint32_t key = 0x0badcafe;
	const netAddress_t from = zoxNetworkUDPMemory::Address(7000);
	const netAddress_t other = zoxNetworkUDPMemory::Address(7001);
	// Worked out for step 0, the step the server is in just after starting. The cases reuse this
	// one value with one circumstance changed each time.
	const uint32_t cookie = server.Cookie(from, key, 0);
	struct {
		const char* name;
		netAddress_t sender;
		uint32_t key;
		uint32_t cookie;
		// Ticks to run before the request. The expired case has to stay last, since the 601 ticks
		// it runs would make the cookie too old for any case after it as well.
		int ticksBefore;
	} const cases[] = {
		{"no cookie", from, key, 0, 0},
		{"a guessed cookie", from, key, cookie ^ 1, 0},
		{"another address's cookie", other, key, cookie, 0},
		{"another key's cookie", from, key + 1, cookie, 0},
		// Good for the step it was given in and the next one only.
		{"an expired cookie", from, key, cookie, 60 * 10 + 1},
	};
	zoxPacket request(datagram::MAX_PAYLOAD);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Run(c.ticksBefore);
		zoxNetworkLocal::WriteConnectRequest(request, c.key, "pack-digest", 1, c.cookie);
		const bytes_t wire = Wire(bytes_t(request.Data(), request.Data() + request.Length()), datagram::PROTOCOL_KEY);
		ASSERT_TRUE(net.transport.Inject(c.sender, server.ListenPort(), wire.data(), wire.size()));
		AsServer([&] { server.Tick(); });
		// A request with a bad cookie is treated like one without: it takes no node, whatever its
		// other fields say.
		EXPECT_EQ(server.FindFreeNode(), 1);
	}
	// The cookie of the moment opens the door.
	std::unique_ptr<zoxNetworkSocket> peer(net.transport.OpenSocket(7000));
	// The cookie of step 0 holds in steps 0 and 1, so the expired case proves something just if
	// the server has reached step 2 by now.
	ASSERT_GE(server.CookieStep(), 2);
	// The same address and key as in the refused cases, now with the cookie of the current step.
	// It is accepted in one tick, so it was the cookie that decided before.
	zoxNetworkLocal::WriteConnectRequest(request, key, "pack-digest", 1, server.Cookie(from, key, server.CookieStep()));
	const bytes_t wire = Wire(bytes_t(request.Data(), request.Data() + request.Length()), datagram::PROTOCOL_KEY);
	ASSERT_TRUE(net.transport.Inject(from, server.ListenPort(), wire.data(), wire.size()));
	AsServer([&] { server.Tick(); });
	EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED);
	EXPECT_EQ(server.Node(1).address, from);
}

// Machines joining one after another from one address (the memory
// transport's peers all sit at 127.0.0.1): the ones the per-address cap
// lets in, and the refusal the next one is shown.
TEST_F(Session, OneAddressTakesNoMorePlayerSlotsThanTheServerAllows) {
	// Machines lists how many local players each joining machine brings. With a cap of 3 and
	// machines of 2 and 2, the first is let in and the second would make 4, so one is accepted.
	struct {
		const char* name;
		const char* setting;
		std::vector<int32_t> machines;
		size_t accepted;
		const char* refusal;
	} const cases[] = {
		{"a few single players by default", nullptr, {1, 1, 1, 1, 1}, 4,
			"Failed to connect: Too many players from your address : This server takes at most 4 players from one "
			"address\n"},
		{"a split-screen machine counts each of its players", "3", {2, 2}, 1,
			"Failed to connect: Too many players from your address : This server takes at most 3 players from one "
			"address\n"},
		{"no cap at 0", "0", {1, 1, 1, 1, 1, 1}, 6, nullptr},
	};
	zoxCvar* cap = zox::cCvars->Get("sv_maxClientsPerAddress");
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// A case without a setting runs with the default value, which is why the setting is put
		// back at the end of every round.
		if (c.setting) {
			ASSERT_NE(cap, nullptr) << "the server has no per-address setting";
			cap->Set(c.setting);
		}
		serverGame = RecordingGame();
		app.app.printed.clear();
		ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_IP, datagram::DEFAULT_PORT); }), 0);
		// Declared before the machines, so the games are destroyed after the sessions that use
		// them.
		std::vector<std::unique_ptr<RecordingGame>> games;
		std::vector<std::unique_ptr<zoxNetworkLocal>> machines;
		// The server and every machine so far, ticked once.
		const auto tick = [&] {
			AsServer([&] { server.Tick(); });
			for (size_t i = 0; i < machines.size(); ++i) {
				zoxNetworkGame::cGame = games[i].get();
				machines[i]->Tick();
			}
			net.transport.Tick();
			AsServer([&] { server.EndTick(); });
			for (size_t i = 0; i < machines.size(); ++i) {
				zoxNetworkGame::cGame = games[i].get();
				machines[i]->EndTick();
			}
		};
		size_t accepted = 0;
		int32_t players = 0;
		for (const int32_t locals : c.machines) {
			games.push_back(std::make_unique<RecordingGame>());
			games.back()->localPlayers = locals;
			machines.push_back(std::make_unique<zoxNetworkLocal>());
			zoxNetworkLocal& machine = *machines.back();
			zoxNetworkGame::cGame = games.back().get();
			ASSERT_TRUE(machine.StartConnect("127.0.0.1", server.ListenPort()));
			int ticks = 0;
			// The machine has been answered once it is no longer connecting, either way. Waiting
			// for that before the next one starts fixes the order in which the cap is used up.
			for (; ticks < 60 && machine.State() == zoxNetworkLocal::STATE_CONNECTING; ++ticks) {
				tick();
			}
			ASSERT_LT(ticks, 60) << "neither accepted nor refused:\n" << app.app.printed;
			if (machine.IsClient()) {
				++accepted;
				players += locals;
			}
		}
		EXPECT_EQ(accepted, c.accepted) << app.app.printed;
		// Players are added up for accepted machines alone. A two-player machine over the cap has
		// to be refused whole, without one of its players getting the last slot.
		EXPECT_EQ(serverGame.nextPlayer, players) << "a refused machine took a player slot";
		if (c.refusal) {
			EXPECT_TRUE(Printed(app.app, c.refusal)) << app.app.printed;
		}
		for (size_t i = 0; i < machines.size(); ++i) {
			zoxNetworkGame::cGame = games[i].get();
			machines[i]->Shutdown(true);
		}
		AsServer([&] { server.Shutdown(true); });
		if (cap) {
			// The variable outlives this test, so a cap left at 3 or 0 would reach the next case
			// and other tests.
			cap->Set(cap->GetDefault());
		}
	}
}

// This is what happens when an accept is lost: the client asks again although the server already
// has it as node 1. It has to be recognised by its address and key instead of being given a second
// node.
TEST_F(Session, ARepeatedRequestFromAConnectedClientIsAnsweredWithTheAcceptAgain) {
	Connect();
	zoxPacket request(datagram::MAX_PAYLOAD);
	zoxNetworkLocal::WriteConnectRequest(request, client.SessionKey(), "pack-digest", 1);
	// The request comes under the protocol key from an address whose traffic is under a session
	// key. It must not be counted as a bad checksum, which the last check confirms.
	const bytes_t wire = Wire(bytes_t(request.Data(), request.Data() + request.Length()), datagram::PROTOCOL_KEY);
	ASSERT_TRUE(net.transport.Inject(zoxNetworkUDPMemory::Address(CLIENT_PORT), server.ListenPort(), wire.data(), wire.size()));
	app.app.printed.clear();
	Run(1);
	EXPECT_TRUE(Printed(app.app, "Discarded extra connect\n")) << app.app.printed;
	EXPECT_EQ(server.FindFreeNode(), 2) << "a second node was made";
	EXPECT_EQ(server.BadChecksums(), 0u);
}

TEST_F(Session, TheConnectOptionsReadNothingPastTheArguments) {
	// In the cases with the option last, argv holds one more entry than argc admits. That entry is
	// a usable value, so a session reading past the count would connect and fail the test.
	struct {
		const char* name;
		std::vector<const char*> argv;
		int argc;
		bool connects;
	} const cases[] = {
		{"an address", {"prog", "-connect", "127.0.0.1:5029"}, 3, true},
		{"-connect last", {"prog", "-connect", "127.0.0.1"}, 2, false},
		{"a lobby", {"prog", "+connect_lobby", "81985529216486895"}, 3, true},
		{"+connect_lobby last", {"prog", "+connect_lobby", "42"}, 2, false},
		{"no lobby number", {"prog", "+connect_lobby", "lobby"}, 3, false},
		{"lobby 0", {"prog", "+connect_lobby", "0"}, 3, false},
		{"a lobby beyond 64 bits", {"prog", "+connect_lobby", "18446744073709551616"}, 3, false},
		{"neither", {"prog", "-window"}, 2, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		app.app.m_iArgc = c.argc;
		app.app.m_ppArgv = c.argv.data();
		// A new session for each case, because a session looks at the command line once.
		zoxNetworkLocal session;
		EXPECT_EQ(session.Init(), c.connects);
	}
	// The arguments point into the cases, which end with this test, while the app lives on in the
	// fixture.
	app.app.m_iArgc = 0;
	app.app.m_ppArgv = nullptr;
}

TEST_F(Session, AConnectOptionConnectsOnTheFirstCheckOnly) {
	const char* argv[] = {"prog", "-connect", "127.0.0.1:6000"};
	app.app.m_iArgc = 3;
	app.app.m_ppArgv = argv;
	// Arguments stay in place through both checks. The second has the same command line before it
	// and must not act on it, or a player who leaves would be connected again straight away.
	EXPECT_TRUE(AsClient([&] { return client.CheckConnects(); }));
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_CONNECTING);
	AsClient([&] { client.Shutdown(false); });
	EXPECT_FALSE(AsClient([&] { return client.CheckConnects(); }));
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_OFF);
	app.app.m_iArgc = 0;
	app.app.m_ppArgv = nullptr;
}

// The console commands act on the installed session.
class SessionCommands : public Session {
protected:
	// Session::SetUp installs the server's game, so the client's is installed after it. Commands
	// are run without the AsClient wrapper and rely on this.
	void SetUp() override {
		Session::SetUp();
		m_previous = zoxNetwork::cNet;
		zoxNetwork::cNet = &client;
		zoxNetworkGame::cGame = &clientGame;
	}
	void TearDown() override {
		// The global pointer is put back before the fixture shuts the client down, so it does not
		// outlast the session it points to.
		zoxNetwork::cNet = m_previous;
		Session::TearDown();
	}
	zoxNetwork* m_previous = nullptr;
};

TEST_F(SessionCommands, ConnectipStartsOrExplainsWhyNot) {
	net.transport.AddHost("server.example", zoxNetworkUDPMemory::LOCAL_IP);
	// The first two cases fail on the command itself, by a missing address and by a port beyond
	// 65535, and print the usage without a notice. The third has a well-formed but unknown name
	// and tells the player too. The last finds the name added above and starts connecting.
	struct {
		const char* command;
		int32_t state;
		const char* printed;
		const char* notice;
		int32_t kind;
	} const cases[] = {
		{"connectip", zoxNetworkLocal::STATE_OFF, "connectip <hostname/IP> [port = 5029]\n", nullptr, 0},
		{"connectip 127.0.0.1 70000", zoxNetworkLocal::STATE_OFF, "connectip <hostname/IP> [port = 5029]\n", nullptr, 0},
		{"connectip nowhere.example", zoxNetworkLocal::STATE_OFF, "connectip: no address for \"nowhere.example\"\n",
			"Failed to connect/No address for \"nowhere.example\"", zoxNetworkGame::NOTICE_INFO},
		{"connectip server.example", zoxNetworkLocal::STATE_CONNECTING, "", "/$mp_lobby_connectingelps",
			zoxNetworkGame::NOTICE_NONE},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.command);
		clientGame.notices.clear();
		app.app.printed.clear();
		zox::cCommands->Execute(c.command);
		EXPECT_EQ(client.State(), c.state);
		EXPECT_TRUE(Printed(app.app, c.printed)) << app.app.printed;
		if (c.notice) {
			ASSERT_EQ(clientGame.notices.size(), 1u);
			EXPECT_EQ(clientGame.notices[0], std::make_pair(std::string(c.notice), c.kind));
		} else {
			EXPECT_TRUE(clientGame.notices.empty());
		}
		// Each command has to begin with the session off, as the cases also check the state that a
		// refused command leaves behind.
		client.Shutdown(true);
	}
}

// The session named client becomes the server here, since it is the one installed for the
// commands. An address part of 300 does not fit in a byte, so the first ban prints the usage.
TEST_F(SessionCommands, SpawnipserverBanipAndNetshutdown) {
	zox::cCommands->Execute("spawnipserver");
	EXPECT_TRUE(client.IsServer());
	EXPECT_TRUE(Printed(app.app, "Server spawned on port 5029\n"));
	zox::cCommands->Execute("banip 127.0.0.300");
	EXPECT_TRUE(Printed(app.app, "banip <a.b.c.d>\n"));
	zox::cCommands->Execute("banip 127.0.0.1");
	EXPECT_TRUE(Printed(app.app, "Banned 127.0.0.1\n"));
	zox::cCommands->Execute("netshutdown");
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_OFF);
}


// A lobby service the test scripts: joining succeeds at once unless it is
// told to fail.
class ScriptedLobby : public zoxNetworkLobbyLink {
public:
	int32_t state = STATE_NONE;
	uint64_t owner = 0;
	bool error = false;
	std::vector<uint64_t> joins;
	int32_t created = 0;
	int32_t left = 0;

	int32_t State() override { return state; }
	uint64_t Owner() override { return owner; }
	void Join(uint64_t lobby) override {
		// The lobby is joined during the call itself, so a test does not have to play the time
		// between asking and being in. An error is set apart from this through its own field.
		joins.push_back(lobby);
		state = STATE_JOINED;
	}
	void CreateNewLobby() override { ++created; }
	bool HadError() override { return error; }
	zoxStr Error() override { return "Lobby does not exist"; }
	void Leave() override { ++left; }
};

class LobbySession : public Session {
protected:
	void SetUp() override {
		Session::SetUp();
		m_previousLink = zoxNetworkLobbyLink::cLink;
		m_previousManaged = zoxNetwork::cUDPManaged;
		zoxNetworkLobbyLink::cLink = &lobby;
	}
	void TearDown() override {
		// The sessions are shut down while the scripted lobby and the test's transport are still
		// installed. The globals are put back after that, before the lobby goes: as a member of
		// the derived fixture it is destroyed ahead of the sessions in the base.
		Session::TearDown();
		zoxNetworkLobbyLink::cLink = m_previousLink;
		zoxNetwork::cUDPManaged = m_previousManaged;
	}
	ScriptedLobby lobby;

private:
	zoxNetworkLobbyLink* m_previousLink = nullptr;
	zoxNetworkUDP* m_previousManaged = nullptr;
};

TEST_F(LobbySession, AJoinedLobbyLeadsToItsOwnerAndTheHandshake) {
	// The peer-to-peer transport stands in with the memory one: the owner's
	// id is then the server's loopback address.
	zoxNetwork::cUDPManaged = &net.transport;
	lobby.owner = zoxNetworkUDPMemory::Address(datagram::DEFAULT_PORT).Id();
	// The 6000 asked for does not become the listening port. With the managed transport alone the
	// server is on the default port, which is the one the owner's id above was made from.
	ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_MANAGED, 6000); }), 0);
	EXPECT_EQ(server.ListenPort(), datagram::DEFAULT_PORT);
	EXPECT_EQ(lobby.created, 1);
	// Both sides share this one scripted lobby, so it is set to none before the client uses it to
	// join.
	lobby.state = zoxNetworkLobbyLink::STATE_NONE;
	ASSERT_TRUE(AsClient([&] { return client.StartManagedConnect(77); }));
	// Joining comes before connecting: the client first enters the lobby, then learns its owner
	// and sends the handshake there.
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_JOINING);
	EXPECT_GT(RunUntil([&] { return client.IsClient(); }, 10), 0) << app.app.printed;
	EXPECT_EQ(lobby.joins, std::vector<uint64_t>{77});
	EXPECT_TRUE(Printed(app.app, "I am node 1\n"));
}

// A game hosted through a lobby also listens for direct UDP on the port it
// names: a player elsewhere joins it by address, a lobby member as before.
// A second memory transport stands in for the peer-to-peer one.
TEST_F(LobbySession, AGameHostedThroughALobbyIsJoinedByAddressOnThePortItNames) {
	// Kept apart from net.transport, so a client coming by address and one coming through the
	// lobby arrive on different transports. Each case shuts both sessions down before this goes
	// out of scope.
	zoxNetworkUDPMemory peerToPeer;
	zoxNetwork::cUDPManaged = &peerToPeer;
	lobby.owner = zoxNetworkUDPMemory::Address(datagram::DEFAULT_PORT).Id();
	struct {
		const char* name;
		bool portTaken;
		bool byAddress;
		uint16_t port;
	} const cases[] = {
		{"by address", false, true, 5029},
		{"by address, the first port taken", true, true, 5030},
		{"through the lobby", false, false, 5029},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		app.app.printed.clear();
		serverGame = RecordingGame();
		clientGame = RecordingGame();
		// Holds 5029 on the direct transport alone. The server then names 5030 for joining by
		// address, while the owner's id goes on pointing at the default port of the other
		// transport.
		std::unique_ptr<zoxNetworkSocket> taken(c.portTaken ? net.transport.OpenSocket(5029) : nullptr);
		ASSERT_EQ(AsServer([&] { return server.StartServer(NET_CONNECT_MANAGED, 6000); }), 0);
		EXPECT_EQ(server.ListenPort(), c.port);
		EXPECT_TRUE(Printed(app.app, ("Server spawned on port " + std::to_string(c.port) + "\n").c_str()))
			<< app.app.printed;
		lobby.state = zoxNetworkLobbyLink::STATE_NONE;
		ASSERT_TRUE(AsClient([&] {
			return c.byAddress ? client.StartConnect("127.0.0.1", server.ListenPort()) : client.StartManagedConnect(77);
		}));
		EXPECT_GT(RunUntil([&] { return client.IsClient(); }, 20), 0) << app.app.printed;
		EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED);
		EXPECT_EQ(serverGame.nextPlayer, 1);
		// The server's traffic reaches the client the way it came.
		EXPECT_GT(RunUntil([&] { return client.ReceivedLastSecond() > 0; }, 200), 0) << app.app.printed;
		AsClient([&] { client.Shutdown(true); });
		AsServer([&] { server.Shutdown(true); });
	}
}

TEST_F(LobbySession, ALobbyErrorEndsTheJoinWithItsText) {
	zoxNetwork::cUDPManaged = &net.transport;
	// Set before the join begins, so the first tick already finds the failure and no handshake is
	// started.
	lobby.error = true;
	ASSERT_TRUE(AsClient([&] { return client.StartManagedConnect(77); }));
	Run(1);
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_OFF);
	EXPECT_TRUE(Printed(app.app, "Failed to connect\n"));
	ASSERT_EQ(clientGame.notices.size(), 1u);
	EXPECT_EQ(clientGame.notices[0].first, "Failed to connect/Lobby does not exist");
	// At least one leave is asked for, not exactly one, since ending the session may leave the
	// lobby more than once.
	EXPECT_GE(lobby.left, 1);
}

TEST_F(LobbySession, WithoutThePeerToPeerTransportNoLobbyIsJoinedOrHosted) {
	zoxNetwork::cUDPManaged = nullptr;
	EXPECT_FALSE(AsClient([&] { return client.StartManagedConnect(77); }));
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_OFF);
	// Hosting through a lobby is refused as a whole, without falling back to a server for direct
	// connections, and no lobby is created.
	EXPECT_NE(AsServer([&] { return server.StartServer(NET_CONNECT_MANAGED, 0); }), 0);
	EXPECT_EQ(server.State(), zoxNetworkLocal::STATE_OFF);
	EXPECT_EQ(lobby.created, 0);
}

// An online lobby that records what is asked of it.
class RecordingSocialLobby : public zoxSocialLobby {
public:
	// One readable line per call in order, so a single comparison checks which calls were made,
	// their arguments and their sequence.
	std::vector<std::string> calls;
	int32_t state = STATE_JOINED;
	int32_t getState() override { return state; }
	zoxStr GetPlayerName(uint64_t) override { return zoxStr(); }
	uint64_t getOwner() override { return 42; }
	void joinNewLobby(uint64_t id) override { calls.push_back("join " + std::to_string(id)); }
	// The access value is written as its number, which is why the expected text reads "create 0".
	void createNewLobby(lobbyAccess_e access) override { calls.push_back("create " + std::to_string(access)); }
	void ProcessMessages() override { calls.push_back("process"); }
	zoxStr GetError() override { return zoxStr("no such lobby"); }
	void leave() override { calls.push_back("leave"); }
	void cleanUp() override { calls.push_back("clean up"); }
	void StartRecieve() override { calls.push_back("start receive"); }
	void EndRecieve() override { calls.push_back("end receive"); }
	void UpdateGameInfo(const char* key, const char* value) override {
		calls.push_back(std::string("info ") + key + "=" + value);
	}
	void UpdateGameInfo(const char* key, int32_t value) override {
		calls.push_back(std::string("info ") + key + "=" + std::to_string(value));
	}
	void Kick(uint64_t user) override { calls.push_back("kick " + std::to_string(user)); }
};

TEST(LobbyLink, TheLinkAsksTheOnlineLobbyAndItsJoinListener) {
	// There is no fixture here, so the two globals are kept and put back by hand. The checks are
	// EXPECT and not ASSERT, which lets the test always reach the lines that put them back.
	zoxSocialLobby* const previousLobby = zoxSocialLobby::cLobby;
	zoxSocialLobbyJoinListener* const previousListener = zoxSocialLobbyJoinListener::cListener;
	RecordingSocialLobby lobby;
	zoxSocialLobbyJoinListener listener;
	zoxSocialLobby::cLobby = &lobby;
	zoxSocialLobbyJoinListener::cListener = &listener;
	// The plain link, not the scripted one: each call on it is passed to whatever lobby and
	// listener are installed at that moment.
	zoxNetworkLobbyLink link;
	EXPECT_EQ(link.State(), zoxNetworkLobbyLink::STATE_JOINED);
	EXPECT_EQ(link.Owner(), 42u);
	link.Join(77);
	link.CreateNewLobby();
	link.ProcessMessages();
	link.StartReceive();
	link.EndReceive();
	link.UpdateGameInfo("zMap", "alpha");
	link.UpdateGameInfo("zPlayers", 3);
	link.Kick(9);
	link.Leave();
	link.CleanUp();
	EXPECT_EQ(lobby.calls, (std::vector<std::string>{"join 77", "create 0", "process", "start receive", "end receive",
							   "info zMap=alpha", "info zPlayers=3", "kick 9", "leave", "clean up"}));
	// An error is the lobby's own, in the states it fails in.
	EXPECT_FALSE(link.HadError());
	// The same lobby now reports a failed join. The link works its answer out from the current
	// state and keeps no error of its own.
	lobby.state = zoxSocialLobby::STATE_JOIN_FAILED;
	EXPECT_TRUE(link.HadError());
	EXPECT_EQ(link.Error(), "no such lobby");
	// A join request counts once the listener holds one; listening is turned on.
	uint64_t id = 0;
	// Listening and holding are separate: the listener exists from the start, but the check
	// answers false until a request is held and again after it is cleared.
	EXPECT_FALSE(link.CheckJoinRequest(&id));
	listener.HoldRequest(55);
	EXPECT_TRUE(link.CheckJoinRequest(&id));
	EXPECT_EQ(id, 55u);
	link.ClearJoinRequest();
	EXPECT_FALSE(link.CheckJoinRequest(&id));
	link.Listen();
	EXPECT_TRUE(listener.getListenMode());
	// Without a lobby nothing is joined and a join fails at once.
	zoxSocialLobby::cLobby = nullptr;
	EXPECT_EQ(link.State(), zoxNetworkLobbyLink::STATE_NONE);
	EXPECT_TRUE(link.HadError());
	EXPECT_EQ(link.Error(), "Online lobbies are not available");
	// The lobby and the listener are locals, so leaving the globals pointing at them would let
	// later tests use dead objects.
	zoxSocialLobby::cLobby = previousLobby;
	zoxSocialLobbyJoinListener::cListener = previousListener;
}

// A sign-in that answers the multiplayer question as told.
class PermissionSignIn : public FakeSignIn {
public:
	bool permitted = true;
	const char* reason = "";
	bool CheckMultiplayerPermissions(zoxStr& message, bool) override {
		// The reason is handed over whether or not play is permitted, and the session is left to
		// decide when to show it.
		message = reason;
		return permitted;
	}
};

TEST_F(LobbySession, AJoinRequestIsFollowedOnlyWithMultiplayerPermission) {
	// A refusal shows a notice when it comes with a reason. Without one the join is dropped
	// quietly, and in both cases the session stays off.
	struct {
		const char* name;
		bool permitted;
		const char* reason;
		bool joins;
		const char* notice;
	} const cases[] = {
		{"permitted", true, "", true, nullptr},
		{"refused with a reason", false, "Online play is off for this account", false,
			"Unable to join lobby/Online play is off for this account"},
		{"refused without one", false, "", false, nullptr},
	};
	zoxNetwork::cUDPManaged = &net.transport;
	zoxSocialLobbyJoinListener* const previousListener = zoxSocialLobbyJoinListener::cListener;
	zoxSocialSignIn* const previousSignIn = zoxSocial::cSignIn;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxSocialLobbyJoinListener listener;
		PermissionSignIn signIn;
		signIn.permitted = c.permitted;
		signIn.reason = c.reason;
		zoxSocialLobbyJoinListener::cListener = &listener;
		zoxSocial::cSignIn = &signIn;
		clientGame.notices.clear();
		// Made anew for each case, as the first check of a session is spent on the command line.
		// Being declared last, it is also destroyed before the sign-in and the listener it asks.
		zoxNetworkLocal session;
		// The first check looks at the command line only once; the request waits behind it.
		EXPECT_FALSE(AsClient([&] { return session.CheckConnects(); }));
		listener.HoldRequest(77);
		EXPECT_EQ(AsClient([&] { return session.CheckConnects(); }), c.joins);
		EXPECT_EQ(session.State(), c.joins ? zoxNetworkLocal::STATE_JOINING : zoxNetworkLocal::STATE_OFF);
		// Followed or refused, the request is used up.
		EXPECT_FALSE(listener.checkGotJoinRequest());
		if (c.notice) {
			ASSERT_EQ(clientGame.notices.size(), 1u);
			EXPECT_EQ(clientGame.notices[0].first, c.notice);
		} else {
			EXPECT_TRUE(clientGame.notices.empty());
		}
		AsClient([&] { session.Shutdown(true); });
	}
	zoxSocialLobbyJoinListener::cListener = previousListener;
	zoxSocial::cSignIn = previousSignIn;
}

}
