// The reliable channel between a server and a client over the in-memory
// transport. A frame here is what the game does: network Tick, one game
// tick (the delivered slots run, then new messages are queued), EndTick,
// one transport tick. Test messages are numbered: number (32-bit), body
// length (16-bit), body bytes drawn from the number; each side's game
// checks every message it runs and records its number.
#include "network/zoxNetworkLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkReliable.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "support/net/zoxNetworkUDPMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace reliableTest {

namespace datagram = zoxNetworkDatagram;
namespace reliable = zoxNetworkReliable;
using bytes_t = std::vector<uint8_t>;

uint8_t BodyByte(uint32_t number, int32_t i) {
	return static_cast<uint8_t>(number * 131u + static_cast<uint32_t>(i) * 7u + 1u);
}

void WriteMessage(zoxPacket& packet, uint32_t number, int32_t body) {
	packet.Clear();
	packet.Writeuint32(number);
	packet.Writeuint16(static_cast<uint16_t>(body));
	for (int32_t i = 0; i < body; ++i) {
		packet.WriteByte(BodyByte(number, i));
	}
}

bytes_t Message(uint32_t number, int32_t body) {
	zoxPacket packet(reliable::SLOT_SIZE);
	WriteMessage(packet, number, body);
	return bytes_t(packet.Data(), packet.Data() + packet.Length());
}

class MessageGame : public zoxNetworkGame {
public:
	std::vector<uint32_t> numbers;
	std::vector<std::string> faults;
	std::vector<std::string> removed;
	std::vector<std::string> errors;
	std::vector<std::string> notices;
	bool pending = false;
	// The message after which a state change becomes pending.
	int64_t pendAfter = -1;
	int32_t nextPlayer = 0;

	bool CanAddPlayers() override { return true; }
	bool CheckFreePlayers(int32_t) override { return true; }
	int32_t AddNewPlayer(uint64_t) override { return nextPlayer++; }
	void DropPlayer(int32_t, const char* reason) override { removed.emplace_back(reason); }
	int32_t ActiveLocalPlayers() override { return 1; }
	void GameError(const char* text) override { errors.emplace_back(text); }
	void Notify(const char*, const char* text, int32_t) override { notices.emplace_back(text); }
	bool StateChangePending() override { return pending; }
	void DoCommand(int32_t, zoxPacket& slot) override {
		while (slot.Remaining() > 0) {
			const uint32_t number = slot.Readuint32();
			const int32_t body = slot.Readuint16();
			bool whole = !slot.Error();
			for (int32_t i = 0; whole && i < body; ++i) {
				whole = slot.ReadByte() == BodyByte(number, i) && !slot.Error();
			}
			if (!whole) {
				faults.push_back("message " + std::to_string(number) + " damaged");
				return;
			}
			numbers.push_back(number);
			if (static_cast<int64_t>(number) == pendAfter) {
				pending = true;
				return;
			}
		}
	}
};

zoxCvar& Setting(const char* name) {
	zoxCvar* variable = zox::cCvars->Get(name);
	if (!variable) {
		// The engine's developer switch lives in a part of the engine this
		// test does not link; one stands in.
		variable = new zoxCvar(name, CVF_BOOL, "0", "Developer mode");
	}
	return *variable;
}

class Channel : public ::testing::Test {
protected:
	static constexpr uint16_t CLIENT_PORT = zoxNetworkUDPMemory::FIRST_CHOSEN_PORT;

	// Each side asks the game installed: it is swapped in around each call.
	template <typename F>
	auto As(MessageGame& game, F&& f) {
		zoxNetworkGame::cGame = &game;
		return f();
	}

	void SetUp() override {
		m_previousGame = zoxNetworkGame::cGame;
		Connect();
	}
	void TearDown() override {
		Disconnect();
		zoxNetworkGame::cGame = m_previousGame;
	}
	void Connect() {
		ASSERT_EQ(As(serverGame, [&] { return server.StartServer(NET_CONNECT_IP, datagram::DEFAULT_PORT); }), 0);
		ASSERT_TRUE(As(clientGame, [&] { return client.StartConnect("127.0.0.1", server.ListenPort()); }));
		for (int i = 0; i < 10 && !client.IsClient(); ++i) {
			Frame();
		}
		ASSERT_TRUE(client.IsClient()) << app.app.printed;
	}
	void Disconnect() {
		As(serverGame, [&] { server.Shutdown(true); });
		As(clientGame, [&] { client.Shutdown(true); });
	}
	// A fresh session and games for the next row of a table.
	void Reconnect() {
		Disconnect();
		serverGame = MessageGame();
		clientGame = MessageGame();
		app.app.printed.clear();
		Connect();
	}

	// One frame of both machines; `queue` runs in their game tick.
	void Frame(const std::function<void()>& queue = {}) {
		As(serverGame, [&] { server.Tick(); });
		As(clientGame, [&] { client.Tick(); });
		As(serverGame, [&] { server.RunProtocolMessages(); });
		As(clientGame, [&] { client.RunProtocolMessages(); });
		if (queue) {
			queue();
		}
		As(serverGame, [&] { server.EndTick(); });
		As(clientGame, [&] { client.EndTick(); });
		net.transport.Tick();
	}
	// The client alone, as if the server had stopped answering.
	void ClientFrame(const std::function<void()>& queue = {}) {
		As(clientGame, [&] {
			client.Tick();
			client.RunProtocolMessages();
			if (queue) {
				queue();
			}
			client.EndTick();
		});
		net.transport.Tick();
	}
	bool ClientSends(uint32_t number, int32_t body) {
		WriteMessage(m_message, number, body);
		return As(clientGame, [&] { return client.TransmitToNode(0, m_message); });
	}
	bool ServerSends(uint32_t number, int32_t body) {
		WriteMessage(m_message, number, body);
		return As(serverGame, [&] { return server.TransmitToNode(1, m_message); });
	}
	// To every connected node: the server's one client, the client's server.
	void ToAll(zoxNetworkLocal& side, MessageGame& game, uint32_t number, int32_t body) {
		WriteMessage(m_message, number, body);
		As(game, [&] { side.TransmitToAll(m_message); });
	}
	// A clean line, with nothing of the last session still on its way.
	void CleanLine() {
		Impair(netImpairmentSpec_s{});
		Disconnect();
		for (int64_t i = 0; net.transport.InFlight() > 0 && i < 1000; ++i) {
			net.transport.Tick();
		}
	}
	// Both ways between the client and the server.
	void Impair(const netImpairmentSpec_s& line) {
		net.transport.SetImpairment(CLIENT_PORT, server.ListenPort(), line);
		net.transport.SetImpairment(server.ListenPort(), CLIENT_PORT, line);
	}
	// A payload as the client would send it, straight into the server's socket.
	void IntoServer(const bytes_t& payload) { Inject(payload, CLIENT_PORT, server.ListenPort()); }
	void IntoClient(const bytes_t& payload) { Inject(payload, server.ListenPort(), CLIENT_PORT); }
	void Inject(const bytes_t& payload, uint16_t from, uint16_t to) {
		uint8_t wire[datagram::MAX_SIZE];
		const int32_t length =
			datagram::Encode(payload.data(), static_cast<int32_t>(payload.size()), client.SessionKey(), wire);
		ASSERT_GT(length, 0);
		ASSERT_TRUE(net.transport.Inject(zoxNetworkUDPMemory::Address(from), to, wire, static_cast<size_t>(length)));
	}
	// Takes the payloads waiting on a port, decoded under the session key.
	std::vector<bytes_t> Waiting(uint16_t port) {
		std::vector<bytes_t> out;
		zoxNetworkSocketMemory* socket = net.transport.SocketOn(port);
		std::unique_ptr<zoxNetworkPacket> packet(net.transport.AllocatePacket(MAX_DATAGRAM));
		zoxPacket payload(datagram::MAX_PAYLOAD);
		zoxPacket scratch(datagram::MAX_PAYLOAD);
		while (socket && socket->RecievePacket(packet.get()) > 0) {
			if (datagram::Read(packet->GetData(), packet->GetLen(), client.SessionKey(), payload, scratch) ==
				datagram::RESULT_OK) {
				out.emplace_back(payload.Data(), payload.Data() + payload.Length());
			}
		}
		return out;
	}

	ScopedFakePlatformApp app;
	ScopedMemoryTransport net{7};
	MessageGame serverGame;
	MessageGame clientGame;
	zoxNetworkLocal server;
	zoxNetworkLocal client;

private:
	zoxNetworkGame* m_previousGame = nullptr;
	zoxPacket m_message{reliable::SLOT_SIZE};
};

// A bundle as a peer writes it, by hand.
struct entry_s {
	int32_t sequence;
	bytes_t bytes;
};

bytes_t Bundle(const std::vector<entry_s>& entries) {
	bytes_t out = {datagram::TYPE_BUNDLE};
	for (const entry_s& entry : entries) {
		const uint32_t sequence = static_cast<uint32_t>(entry.sequence);
		out.insert(out.end(), {static_cast<uint8_t>(sequence >> 24), static_cast<uint8_t>(sequence >> 16),
								  static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)});
		for (uint64_t length = entry.bytes.size();; length >>= 7) {
			out.push_back(static_cast<uint8_t>((length & 0x7f) | (length > 0x7f ? 0x80 : 0)));
			if (length <= 0x7f) {
				break;
			}
		}
		out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
	}
	return out;
}

// An acknowledgement of what ran, with the map of the slots held past it.
bytes_t Ack(int32_t sequence, const std::vector<int32_t>& held = {}) {
	const uint32_t value = static_cast<uint32_t>(sequence);
	bytes_t out = {datagram::TYPE_ACK, static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
		static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
	for (const int32_t slot : held) {
		const size_t bit = static_cast<size_t>(slot - sequence - 1);
		out.resize(std::max(out.size(), 5 + bit / 8 + 1));
		out[5 + bit / 8] = static_cast<uint8_t>(out[5 + bit / 8] | (1u << (bit % 8)));
	}
	return out;
}

// The sequences a bundle payload carries, in order.
std::vector<int32_t> Sequences(const bytes_t& payload) {
	reliable::bundle_s read;
	EXPECT_EQ(payload.at(0), datagram::TYPE_BUNDLE);
	EXPECT_EQ(reliable::ReadBundle(payload.data() + 1, static_cast<int32_t>(payload.size()) - 1, 0, read),
		reliable::READ_OK);
	std::vector<int32_t> out;
	for (int32_t i = 0; i < read.count; ++i) {
		out.push_back(read.entries[i].sequence);
	}
	return out;
}

// The acknowledgement's map as read from the wire: what it says is held,
// and what is refused.
TEST(ReliableAck, TheMapSaysWhichSlotsPastTheSequenceAreHeld) {
	struct {
		const char* name;
		bytes_t bytes;
		bool read;
		int32_t sequence;
		std::vector<int32_t> held;
	} cases[] = {
		{"no map", {0, 0, 0, 7}, true, 7, {}},
		{"the next slot and one past a gap", {0, 0, 0, 7, 0x05}, true, 7, {8, 10}},
		{"the last of the window", [] {
			 bytes_t out = {0, 0, 0, 0};
			 out.resize(4 + reliable::HELD_BYTES);
			 out.back() = 0x80;
			 return out;
		 }(),
			true, 0, {reliable::WINDOW}},
		{"a map past the window", bytes_t(5 + reliable::HELD_BYTES, 0), false, 0, {}},
		{"cut in the sequence", {0, 0, 1}, false, 0, {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		reliable::ack_s ack;
		ASSERT_EQ(reliable::ReadAck(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), ack), c.read);
		if (!c.read) {
			continue;
		}
		EXPECT_EQ(ack.sequence, c.sequence);
		std::vector<int32_t> held;
		for (int32_t slot = c.sequence - 2; slot <= c.sequence + reliable::WINDOW + 2; ++slot) {
			if (ack.Holds(slot)) {
				held.push_back(slot);
			}
		}
		EXPECT_EQ(held, c.held);
		// Written back, trailing empty bytes left off, it reads the same.
		zoxPacket packet(datagram::MAX_PAYLOAD);
		reliable::WriteAck(packet, ack.sequence, ack.held, ack.heldBytes);
		EXPECT_EQ(bytes_t(packet.Data(), packet.Data() + packet.Length()), Ack(c.sequence, c.held));
	}
}

// Both ways at once over a line that loses, repeats and reorders.
TEST_F(Channel, TenThousandMessagesEachWayArriveOnceAndInOrderOverAPoorLine) {
	netImpairmentSpec_s poor;
	poor.drop = 0.05;
	poor.dup = 0.02;
	poor.reorder = 0.05;
	poor.gap = 3;
	net.transport.SetDefaultImpairment(poor);
	constexpr uint32_t COUNT = 10000;
	std::mt19937 lengths(113);
	std::uniform_int_distribution<int32_t> body(1, 400);
	uint32_t sentUp = 0;
	uint32_t sentDown = 0;
	int frames = 0;
	while ((serverGame.numbers.size() < COUNT || clientGame.numbers.size() < COUNT) && frames < 20000) {
		Frame([&] {
			for (int i = 0; i < 6 && sentUp < COUNT; ++i, ++sentUp) {
				ToAll(client, clientGame, sentUp, body(lengths));
			}
			for (int i = 0; i < 6 && sentDown < COUNT; ++i, ++sentDown) {
				ToAll(server, serverGame, sentDown, body(lengths));
			}
		});
		++frames;
	}
	std::vector<uint32_t> expected(COUNT);
	for (uint32_t i = 0; i < COUNT; ++i) {
		expected[i] = i;
	}
	EXPECT_EQ(serverGame.numbers, expected);
	EXPECT_EQ(clientGame.numbers, expected);
	EXPECT_TRUE(serverGame.faults.empty() && clientGame.faults.empty());
	EXPECT_TRUE(client.IsClient());
	EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED);
	// The line did what it was asked to, both ways.
	for (const auto& [from, to] : {std::pair{CLIENT_PORT, server.ListenPort()}, std::pair{server.ListenPort(), CLIENT_PORT}}) {
		const netImpairmentCounts_s counts = net.transport.Counts(from, to);
		EXPECT_GT(counts.drop, counts.in / 40);
		EXPECT_GT(counts.dup, counts.in / 100);
		EXPECT_GT(counts.reord, counts.in / 40);
	}
}

// Whether a message still fits the head slot: its length, the slot's and
// the entry's 8 bytes of header against the slot's 1196.
TEST_F(Channel, AMessagePastTheHeadSlotsRoomStartsTheNextSlot) {
	ScopedSetting developer(Setting("developer"), "1", ScopedSetting::store_e::SET);
	struct {
		int32_t second;
		int32_t headAfter;
		const char* printed;
	} cases[] = {
		// 606 + 582 + 8 = 1196 bytes: still fits.
		{576, 1, nullptr},
		{577, 2, "node 0 cycled nettic 1 (reached 1197)"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.second);
		Reconnect();
		ASSERT_TRUE(ClientSends(0, 600));
		ASSERT_TRUE(ClientSends(1, c.second));
		EXPECT_EQ(client.Node(0).headSequence, c.headAfter);
		EXPECT_EQ(app.app.printed.find("cycled nettic") != std::string::npos, c.printed != nullptr);
		if (c.printed) {
			EXPECT_NE(app.app.printed.find(c.printed), std::string::npos);
		}
		for (int i = 0; i < 30; ++i) {
			Frame();
		}
		EXPECT_EQ(serverGame.numbers, (std::vector<uint32_t>{0, 1}));
	}
}

// The server stops answering after the client sent four slots at once (a
// 1000-byte message each, a datagram each). Before anything is measured a
// slot goes again after 0.35 s: then the four are due together, and the
// budget decides how many go in that cycle, beside a new slot that always
// goes; the rest follow in the next cycles.
TEST_F(Channel, OldSlotsDueAgainGoOnlyWithinTheBudgetOfACycle) {
	struct {
		const char* budget;
		std::vector<std::vector<int32_t>> due;
		std::vector<std::vector<int32_t>> next;
	} cases[] = {
		{"1", {{1}, {5}}, {{2}}},
		{"255", {{1}, {2}, {3}, {4}, {5}}, {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.budget);
		ScopedSetting budget("cl_maxresendqueue", c.budget, ScopedSetting::store_e::SET);
		Reconnect();
		ClientFrame([&] {
			for (uint32_t number = 0; number < 4; ++number) {
				ClientSends(number, 1000);
			}
		});
		Waiting(server.ListenPort());
		// 0.35 s of 1/60 s cycles, the first of them the one that sent.
		for (int i = 1; i < 21; ++i) {
			ClientFrame();
			EXPECT_EQ(Waiting(server.ListenPort()), std::vector<bytes_t>{}) << "cycle " << i;
		}
		ClientFrame([&] { ClientSends(4, 1000); });
		std::vector<std::vector<int32_t>> sent;
		for (const bytes_t& payload : Waiting(server.ListenPort())) {
			sent.push_back(Sequences(payload));
		}
		EXPECT_EQ(sent, c.due);
		ClientFrame();
		sent.clear();
		for (const bytes_t& payload : Waiting(server.ListenPort())) {
			sent.push_back(Sequences(payload));
		}
		EXPECT_EQ(sent, c.next);
	}
}

// Bundles come in by hand; the server side stays still, so what the client
// acknowledges waits on its socket.
TEST_F(Channel, ASlotAlreadyRunIsNotStoredAgainAndIsAcknowledgedWithWhatRan) {
	IntoClient(Bundle({{1, Message(10, 4)}}));
	ClientFrame();
	EXPECT_EQ(clientGame.numbers, std::vector<uint32_t>{10});
	EXPECT_EQ(Waiting(server.ListenPort()), std::vector<bytes_t>{Ack(1)});
	IntoClient(Bundle({{1, Message(10, 4)}}));
	IntoClient(Bundle({{1, Message(11, 4)}}));
	ClientFrame();
	ClientFrame();
	EXPECT_EQ(clientGame.numbers, std::vector<uint32_t>{10});
	EXPECT_EQ(Waiting(server.ListenPort()), std::vector<bytes_t>{Ack(1)});
}

TEST_F(Channel, SlotsArrivingDuringAStateChangeRunAfterItFromWhereTheyStopped) {
	clientGame.pendAfter = 1;
	bytes_t slot = Message(0, 3);
	for (const uint32_t number : {1u, 2u}) {
		const bytes_t more = Message(number, 3);
		slot.insert(slot.end(), more.begin(), more.end());
	}
	IntoClient(Bundle({{1, slot}}));
	ClientFrame();
	EXPECT_EQ(clientGame.numbers, (std::vector<uint32_t>{0, 1}));
	// A resend of the slot stopped in keeps nothing of it.
	IntoClient(Bundle({{1, Message(9, 3)}, {2, Message(3, 3)}}));
	ClientFrame();
	ClientFrame();
	EXPECT_EQ(clientGame.numbers, (std::vector<uint32_t>{0, 1}));
	// Both slots are held, the first stopped in: neither need come again.
	EXPECT_EQ(Waiting(server.ListenPort()), (std::vector<bytes_t>{Ack(0, {1}), Ack(0, {1, 2})}));
	clientGame.pending = false;
	ClientFrame();
	EXPECT_EQ(clientGame.numbers, (std::vector<uint32_t>{0, 1, 2, 3}));
	// The sender holds both as held and sends neither again: what ran is
	// acknowledged at once.
	EXPECT_EQ(Waiting(server.ListenPort()), std::vector<bytes_t>{Ack(2)});
	IntoClient(Bundle({{2, Message(3, 3)}}));
	ClientFrame();
	EXPECT_EQ(Waiting(server.ListenPort()), std::vector<bytes_t>{Ack(2)});
}

// A state change holds the slots that arrive while it lasts; once they have
// run the sender must hear so, though it sends nothing more (a lobby after a
// round, nobody touching anything): the session stays up for a quiet minute
// and nothing stays unacknowledged. The side that changes state is the
// client or the server, the change started by a message of the slot or
// already pending when it came.
TEST_F(Channel, SlotsHeldByAStateChangeAreAcknowledgedOnceRunThoughNothingMoreArrives) {
	struct {
		const char* name;
		bool clientChanges;
		// The message after which the change starts; -1: pending before any came.
		int64_t pendAfter;
		int32_t messages;
		// Frames the change lasts.
		int32_t frames;
	} cases[] = {
		{"the client, started by the message", true, 0, 1, 1},
		{"the client, started by the first of three", true, 0, 3, 1},
		{"the client, already pending for two seconds", true, -1, 2, 120},
		{"the server, started by the client's message", false, 0, 1, 1},
		{"the server, already pending for half a second", false, -1, 1, 30},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Reconnect();
		MessageGame& changing = c.clientChanges ? clientGame : serverGame;
		changing.pendAfter = c.pendAfter;
		changing.pending = c.pendAfter < 0;
		Frame([&] {
			for (int32_t number = 0; number < c.messages; ++number) {
				if (c.clientChanges) {
					ServerSends(static_cast<uint32_t>(number), 8);
				} else {
					ClientSends(static_cast<uint32_t>(number), 8);
				}
			}
		});
		for (int32_t frame = 0; frame < c.frames + 10 && !changing.pending; ++frame) {
			Frame();
		}
		ASSERT_TRUE(changing.pending);
		for (int32_t frame = 0; frame < c.frames; ++frame) {
			Frame();
		}
		// The game applies the change; then a minute without a message.
		changing.pending = false;
		changing.pendAfter = -1;
		for (int32_t frame = 0; frame < 3600 && client.IsClient(); ++frame) {
			Frame();
		}
		EXPECT_EQ(changing.numbers.size(), static_cast<size_t>(c.messages));
		EXPECT_TRUE(client.IsClient()) << app.app.printed;
		EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED) << app.app.printed;
		EXPECT_TRUE(serverGame.removed.empty());
		EXPECT_FALSE(server.Node(1).Unacknowledged());
		EXPECT_FALSE(client.Node(0).Unacknowledged());
	}
}

// Bundles a client must not send: the node is dropped, nothing it sent is kept.
TEST_F(Channel, HostileBundlesDropTheirSenderAndKeepNothing) {
	struct {
		const char* name;
		bytes_t bundle;
		const char* reason;
	} cases[] = {
		{"cut in the sequence", {datagram::TYPE_BUNDLE, 0, 0, 1}, "Malformed packet"},
		{"cut in the length", {datagram::TYPE_BUNDLE, 0, 0, 0, 1, 0x85}, "Malformed packet"},
		{"length past the end", [] {
			 bytes_t out = Bundle({{1, Message(0, 3)}});
			 out.pop_back();
			 return out;
		 }(),
			"Malformed packet"},
		{"length over 64 bits", {datagram::TYPE_BUNDLE, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
			"Malformed packet"},
		{"good slot then a cut one", [] {
			 bytes_t out = Bundle({{1, Message(0, 3)}});
			 out.insert(out.end(), {0, 0, 0});
			 return out;
		 }(),
			"Malformed packet"},
		{"1025 past what ran", Bundle({{1, Message(0, 3)}, {1025, Message(1, 3)}}),
			"Node going too fast (sent message beyound 1024 tics)"},
		{"1024 past what ran", Bundle({{1024, Message(1, 3)}}), nullptr},
		{"a negative sequence", Bundle({{-5, Message(1, 3)}}), nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Reconnect();
		IntoServer(c.bundle);
		Frame();
		Frame();
		if (c.reason) {
			EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_FREE);
			EXPECT_EQ(serverGame.removed, std::vector<std::string>{c.reason});
		} else {
			EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_CONNECTED);
			EXPECT_TRUE(serverGame.removed.empty());
		}
		EXPECT_TRUE(serverGame.numbers.empty());
	}
}

// The client has sent slots 1 and 2 (head 3) that the server never saw.
TEST_F(Channel, AcknowledgementsMoveOnOnlyWithinWhatWasSent) {
	struct {
		int32_t ack;
		int32_t acknowledged;
		bool timeoutReset;
		const char* printed;
	} cases[] = {
		{1, 1, true, nullptr},
		{2, 2, true, nullptr},
		// Equal to what is acknowledged: nothing, not even a sign of life.
		{0, 0, false, nullptr},
		{-7, 0, false, nullptr},
		{3, 0, false, "Illegal acknowledgment recieved (recv 3, have 3)"},
		{70000, 0, false, "Illegal acknowledgment recieved (recv 70000, have 3)"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.ack);
		Reconnect();
		ClientFrame([&] { ClientSends(0, 1000); });
		ClientFrame([&] { ClientSends(1, 1000); });
		ASSERT_EQ(client.Node(0).headSequence, 3);
		client.Node(0).timeout = 5.0f;
		IntoClient(Ack(c.ack));
		ClientFrame();
		EXPECT_EQ(client.Node(0).ackedOutgoing, c.acknowledged);
		EXPECT_EQ(client.Node(0).timeout < 1.0f, c.timeoutReset);
		EXPECT_EQ((*client.Node(0).outgoing)[1].Length() == 0, c.acknowledged >= 1);
		EXPECT_EQ((*client.Node(0).outgoing)[2].Length() == 0, c.acknowledged >= 2);
		EXPECT_EQ(app.app.printed.find("Illegal acknowledgment") != std::string::npos, c.printed != nullptr);
		if (c.printed) {
			EXPECT_NE(app.app.printed.find(c.printed), std::string::npos);
		}
	}
}

// The client sends slots 1, 2 and 3 (1000 bytes, a datagram each) a frame
// apart to a server that stays still; acknowledgements come in by hand. The
// first, of slot 1, comes `delay` frames after slot 1 went: the round trip.
// Then each frame brings `acks` acknowledgements of slot 1 whose map holds
// slot 3, and, where the peer goes on answering, every later slot the
// client sends meanwhile (one a frame). Slot 2 alone of the old ones goes
// again, never sooner than a round trip after it last went; slot 3, held,
// never goes again. Only while nothing new is acknowledged does the wait
// grow: a peer that answers shows the line still carries, and a slot lost
// twice on it is bad luck, not a reason to hold up everything behind it.
TEST_F(Channel, ASlotTheMapShowsMissingIsResentAloneAfterARoundTripAndLessOftenOnlyWhileNothingNewIsAcknowledged) {
	struct {
		const char* name;
		int32_t delay;
		int32_t acks;
		bool answering;
	} cases[] = {
		{"a round trip of one frame", 1, 1, false},
		{"a round trip of three frames", 3, 1, false},
		{"three at once are no more", 1, 3, false},
		{"later slots held meanwhile, a round trip of one frame", 1, 1, true},
		{"later slots held meanwhile, a round trip of three frames", 3, 1, true},
	};
	constexpr int32_t FRAMES = 120;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Reconnect();
		ClientFrame([&] { ClientSends(0, 1000); });
		ClientFrame([&] { ClientSends(1, 1000); });
		ClientFrame([&] { ClientSends(2, 1000); });
		for (int32_t i = 2; i < c.delay; ++i) {
			ClientFrame();
		}
		Waiting(server.ListenPort());
		IntoClient(Ack(1));
		ClientFrame();
		ASSERT_EQ(client.Node(0).ackedOutgoing, 1);
		// Slot 2 last went once more beside slot 3.
		std::vector<int32_t> resent;
		uint32_t number = 3;
		int32_t frame = 0;
		for (; frame < FRAMES; ++frame) {
			std::vector<int32_t> held = {3};
			for (int32_t slot = 4; c.answering && slot < client.Node(0).headSequence; ++slot) {
				held.push_back(slot);
			}
			for (int32_t i = 0; i < c.acks; ++i) {
				IntoClient(Ack(1, held));
			}
			ClientFrame([&] {
				if (c.answering) {
					ClientSends(number++, 1000);
				}
			});
			for (const bytes_t& payload : Waiting(server.ListenPort())) {
				if (payload.at(0) != datagram::TYPE_BUNDLE) {
					continue;
				}
				const std::vector<int32_t> sequences = Sequences(payload);
				if (!c.answering) {
					EXPECT_EQ(sequences, std::vector<int32_t>{2}) << "frame " << frame;
				}
				for (const int32_t sequence : sequences) {
					EXPECT_TRUE(sequence == 2 || sequence >= client.Node(0).headSequence - 2)
						<< "frame " << frame << ": slot " << sequence << " is held";
					if (sequence == 2) {
						resent.push_back(frame);
					}
				}
			}
		}
		ASSERT_GE(resent.size(), 2u) << "slot 2 goes again within two seconds";
		EXPECT_GE(resent[0] + 1, c.delay) << "not before a round trip";
		for (size_t i = 1; i < resent.size(); ++i) {
			const int32_t wait = resent[i] - resent[i - 1];
			EXPECT_GE(wait, c.answering ? 2 : c.delay) << i;
			if (c.answering) {
				EXPECT_LE(wait, resent[1] - resent[0] + 1) << i << ": waits no longer while the peer answers";
			} else if (i >= 2) {
				EXPECT_GE(wait, resent[i - 1] - resent[i - 2]) << i << ": waits no less each time";
			}
		}
		if (c.answering) {
			EXPECT_GE(resent.size(), static_cast<size_t>(FRAMES / 10)) << "every few frames while the peer answers";
		} else {
			EXPECT_LE(resent.size(), 8u) << "no storm";
		}
		// Acknowledged at last: nothing is left to go again.
		const int32_t last = client.Node(0).headSequence - 1;
		IntoClient(Ack(last));
		ClientFrame();
		IntoClient(Ack(last));
		ClientFrame();
		EXPECT_EQ(client.Node(0).ackedOutgoing, last);
		for (int32_t i = 0; i < 90; ++i) {
			ClientFrame();
		}
		EXPECT_EQ(Waiting(server.ListenPort()), std::vector<bytes_t>{});
	}
}

// A client whose game never gets past a state change answers pings but
// acknowledges nothing: it cannot hold the server's queue for ever.
TEST_F(Channel, APeerThatNeverAcknowledgesIsDropped) {
	struct {
		const char* name;
		int32_t every;
		int32_t perFrame;
		int32_t body;
		const char* reason;
	} cases[] = {
		{"ring full", 1, 1100, 1000, "More than 1024 commands in stack"},
		{"nothing acknowledged for 20 s", 2, 1, 100, "Acknowledgement timeout"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Reconnect();
		clientGame.pending = true;
		uint32_t number = 0;
		for (int frame = 0; frame < 1300 && server.Node(1).state == zoxNetworkLocal::NODE_CONNECTED; ++frame) {
			Frame([&] {
				for (int32_t i = 0; frame % c.every == 0 && i < c.perFrame &&
					 server.Node(1).state == zoxNetworkLocal::NODE_CONNECTED;
					 ++i) {
					ServerSends(number++, c.body);
				}
			});
		}
		EXPECT_EQ(server.Node(1).state, zoxNetworkLocal::NODE_FREE);
		EXPECT_EQ(serverGame.removed, std::vector<std::string>{c.reason});
	}
}

// Ten seconds of 1 KiB messages, four a frame, over a line that loses and
// delays: nearly everything arrives while the sending lasts, and the rest
// soon after.
TEST_F(Channel, PacedLargeMessagesArriveSoonOverALossyLine) {
	struct {
		const char* name;
		double drop;
		int64_t delay;
		int64_t jitter;
		// The share delivered while the sending lasts: on a late line the
		// last round trip's are still on their way.
		double inTime;
	} cases[] = {
		{"10% lost", 0.10, 0, 0, 0.95},
		{"20% lost", 0.20, 0, 0, 0.95},
		{"10% lost, 50-100 ms each way", 0.10, 3, 3, 0.9},
	};
	constexpr uint32_t FRAMES = 600;
	constexpr uint32_t PER_FRAME = 4;
	constexpr uint32_t COUNT = FRAMES * PER_FRAME;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		CleanLine();
		Reconnect();
		netImpairmentSpec_s line;
		line.drop = c.drop;
		line.delay = c.delay;
		line.jitter = c.jitter;
		Impair(line);
		uint32_t sent = 0;
		size_t deliveredInTime = 0;
		int32_t frame = 0;
		for (; frame < 2 * static_cast<int32_t>(FRAMES) && serverGame.numbers.size() < COUNT; ++frame) {
			Frame([&] {
				for (uint32_t i = 0; i < PER_FRAME && sent < COUNT; ++i) {
					ClientSends(sent++, 1000);
				}
			});
			if (frame + 1 == static_cast<int32_t>(FRAMES)) {
				deliveredInTime = serverGame.numbers.size();
			}
		}
		EXPECT_GE(static_cast<double>(deliveredInTime), c.inTime * COUNT) << "delivered while sending";
		// One second after the sending everything is in.
		EXPECT_EQ(serverGame.numbers.size(), COUNT) << "after " << frame << " frames";
		EXPECT_LE(frame, static_cast<int32_t>(FRAMES) + 60);
		EXPECT_TRUE(serverGame.faults.empty());
		EXPECT_TRUE(client.IsClient());
	}
}

// Both sides queue a message every frame, as the game's commands and
// snapshots do, for a minute. A link that loses much but still carries
// keeps the session; one that carries nothing ends it, and the player is
// told the server timed out.
TEST_F(Channel, ALossyLinkKeepsTheSessionAndADeadOneTimesOut) {
	struct {
		const char* name;
		double drop;
		int64_t delay;
		int64_t jitter;
		bool connected;
		std::vector<std::string> notices;
	} cases[] = {
		{"half lost, 100-200 ms each way", 0.5, 6, 6, true, {}},
		{"30% lost, 150-250 ms each way", 0.3, 9, 6, true, {}},
		{"all lost", 1.0, 0, 0, false, {"Server timed out"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		CleanLine();
		Reconnect();
		netImpairmentSpec_s line;
		line.drop = c.drop;
		line.delay = c.delay;
		line.jitter = c.jitter;
		Impair(line);
		uint32_t up = 0;
		uint32_t down = 0;
		for (int32_t frame = 0; frame < 3600 && client.IsClient(); ++frame) {
			Frame([&] {
				ClientSends(up++, 40);
				if (server.Node(1).state == zoxNetworkLocal::NODE_CONNECTED) {
					ServerSends(down++, 120);
				}
			});
		}
		EXPECT_EQ(client.IsClient(), c.connected) << app.app.printed;
		EXPECT_EQ(server.Node(1).state == zoxNetworkLocal::NODE_CONNECTED, c.connected) << app.app.printed;
		EXPECT_EQ(clientGame.notices, c.notices);
		if (c.connected) {
			// The channel keeps up: what was queued five seconds ago or more has run.
			EXPECT_GE(serverGame.numbers.size() + 300, up);
			EXPECT_GE(clientGame.numbers.size() + 300, down);
		}
		EXPECT_TRUE(serverGame.faults.empty() && clientGame.faults.empty());
	}
}

// A client's command stream, a small message a frame as the game's input,
// over 110 s of a lossy, late line: it arrives whole and in order, and the
// session stays up. The server can have a remote rider's commands no
// sooner than the channel gives them: as each datagram repeats what the
// server has not shown it has, a lost one costs nothing, and even at half
// lost no command waits a second (the longest wait is printed).
TEST_F(Channel, ACommandAFrameArrivesWholeAndInOrderOverALossyLateLine) {
	struct {
		const char* name;
		double drop;
	} cases[] = {
		{"20% lost, 100-150 ms each way", 0.2},
		{"50% lost, 100-150 ms each way", 0.5},
	};
	constexpr uint32_t FRAMES = 6600;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		CleanLine();
		Reconnect();
		netImpairmentSpec_s line;
		line.drop = c.drop;
		line.delay = 6;
		line.jitter = 3;
		Impair(line);
		std::vector<int32_t> madeIn;
		size_t arrived = 0;
		int32_t longest = 0;
		for (int32_t frame = 0; frame < static_cast<int32_t>(2 * FRAMES) && client.IsClient() &&
			 serverGame.numbers.size() < FRAMES;
			 ++frame) {
			Frame([&] {
				if (madeIn.size() < FRAMES) {
					ClientSends(static_cast<uint32_t>(madeIn.size()), 30);
					madeIn.push_back(frame);
				}
			});
			for (; arrived < serverGame.numbers.size(); ++arrived) {
				longest = std::max(longest, frame - madeIn[arrived]);
			}
		}
		std::printf("[ figures  ] %s: the longest a command waited on the channel %d frames\n", c.name, longest);
		EXPECT_LT(longest, 60) << "frames a command waited";
		ASSERT_EQ(serverGame.numbers.size(), FRAMES);
		for (uint32_t i = 0; i < FRAMES; ++i) {
			ASSERT_EQ(serverGame.numbers[i], i) << "in order, each once";
		}
		EXPECT_TRUE(client.IsClient());
		EXPECT_TRUE(serverGame.faults.empty());
	}
}

TEST_F(Channel, AMessageTooLongForASlotIsRefusedAndTheChannelGoesOn) {
	EXPECT_FALSE(ClientSends(0, reliable::MAX_MESSAGE - 5));
	EXPECT_TRUE(ClientSends(1, reliable::MAX_MESSAGE - 6));
	for (int i = 0; i < 30; ++i) {
		Frame();
	}
	EXPECT_EQ(serverGame.numbers, std::vector<uint32_t>{1});
}

TEST_F(Channel, ASlotTooLargeForAnyBundleIsAGameErrorAndEndsTheSession) {
	zoxPacket& slot = (*client.Node(0).outgoing)[1];
	for (int32_t i = 0; i < reliable::SLOT_SIZE - 6; ++i) {
		slot.WriteByte(0);
	}
	ClientFrame();
	EXPECT_EQ(clientGame.errors, std::vector<std::string>{"zoxNetwork::CycleAndSend: Ran out of network space to push commands!"});
	EXPECT_EQ(client.State(), zoxNetworkLocal::STATE_OFF);
}

}
