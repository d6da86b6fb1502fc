// A real server in play against a hostile peer on loopback: a table of
// crafted datagrams (every kind cut short and overlong, numbers that are
// not numbers or far too big, replayed and wrapped sequence numbers,
// another port speaking for a connected peer), a peer that names a rider
// nobody has, and a flood of connect requests from ports that never answer,
// during which a real player joins, and peers of one address that try to
// take every slot. The server must take all of it and go on; built with the sanitizers (make hostile-net) it must also report
// nothing. The peer writes its datagrams with its own small codec (zlib's
// CRC-32, its own scrambling and big-endian writer), so a fault shared by
// the game's reader and writer cannot hide. Every step waits on what the
// programs print or send.
#include "ProgramRun.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace hostileNetworkProgram {

using namespace programRun;
using bytes_t = std::vector<uint8_t>;

constexpr uint32_t PROTOCOL_KEY = 0x4D6F7256;

// Payload writers, most significant byte first as the game's are.
struct payload_s {
	bytes_t bytes;
	payload_s& Byte(uint8_t b) {
		bytes.push_back(b);
		return *this;
	}
	payload_s& U32(uint32_t v) {
		for (int shift = 24; shift >= 0; shift -= 8) {
			bytes.push_back(static_cast<uint8_t>(v >> shift));
		}
		return *this;
	}
	payload_s& Float(float f) {
		uint32_t bits = 0;
		std::memcpy(&bits, &f, sizeof(bits));
		return U32(bits);
	}
	payload_s& Varint(uint64_t v) {
		while (v > 0x7f) {
			bytes.push_back(static_cast<uint8_t>((v & 0x7f) | 0x80));
			v >>= 7;
		}
		return Byte(static_cast<uint8_t>(v));
	}
	payload_s& Text(const std::string& text) {
		Varint(text.size());
		bytes.insert(bytes.end(), text.begin(), text.end());
		return *this;
	}
	payload_s& Raw(const bytes_t& more) {
		bytes.insert(bytes.end(), more.begin(), more.end());
		return *this;
	}
	payload_s& Cut(size_t keep) {
		bytes.resize(keep < bytes.size() ? keep : bytes.size());
		return *this;
	}
};

void Scramble(uint8_t* bytes, size_t n, uint32_t key) {
	for (size_t i = 0; i < n; ++i) {
		bytes[i] ^= static_cast<uint8_t>(key >> (24 - 8 * (i % 4)));
	}
}

bytes_t Wire(const bytes_t& payload, uint32_t key) {
	const uLong crc = crc32(0L, payload.data(), static_cast<uInt>(payload.size()));
	bytes_t out = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
		static_cast<uint8_t>(crc)};
	out.insert(out.end(), payload.begin(), payload.end());
	Scramble(out.data() + 4, payload.size(), key);
	return out;
}

// The payload of a datagram under the key, inflated when compressed; empty
// when it is not one.
bytes_t Unwire(const uint8_t* bytes, size_t n, uint32_t key) {
	if (n < 5) {
		return {};
	}
	bytes_t payload(bytes + 4, bytes + n);
	Scramble(payload.data(), payload.size(), key);
	const uLong crc = crc32(0L, payload.data(), static_cast<uInt>(payload.size()));
	const uLong stored = (uLong{bytes[0]} << 24) | (uLong{bytes[1]} << 16) | (uLong{bytes[2]} << 8) | bytes[3];
	if (crc != stored) {
		return {};
	}
	if (payload[0] == 10) {
		bytes_t inflated(1196);
		uLongf length = inflated.size();
		if (uncompress(inflated.data(), &length, payload.data() + 1, static_cast<uLong>(payload.size() - 1)) != Z_OK) {
			return {};
		}
		inflated.resize(length);
		return inflated;
	}
	return payload;
}

uint32_t ReadU32(const bytes_t& bytes, size_t at) {
	return at + 4 <= bytes.size() ? (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
			(uint32_t{bytes[at + 2]} << 8) | bytes[at + 3]
								  : 0;
}

payload_s ConnectRequest(uint32_t key, const std::string& digest, uint8_t players, uint32_t cookie) {
	return payload_s()
		.Byte(1)
		.U32(key)
		.Text(digest)
		.Text("Zox Engine")
		.Text("Ombra")
		.Byte(3)
		.Byte(6)
		.Text("Morvaneth")
		.Byte(1)
		.Byte(4)
		.Byte(1)
		.Byte(players)
		.U32(cookie);
}

// One reliable slot of game messages as a bundle entry.
payload_s Bundle(uint32_t sequence, const bytes_t& slot) {
	return payload_s().Byte(4).U32(sequence).Varint(slot.size()).Raw(slot);
}

// A UDP socket on loopback talking to the server.
class Peer {
public:
	// from: the loopback address it sends from (127.0.0.2 is a machine of
	// its own to the server).
	explicit Peer(int serverPort, uint32_t from = INADDR_LOOPBACK) {
		m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		sockaddr_in local{};
		local.sin_family = AF_INET;
		local.sin_addr.s_addr = htonl(from);
		bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
		m_server.sin_family = AF_INET;
		m_server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		m_server.sin_port = htons(static_cast<uint16_t>(serverPort));
	}
	~Peer() { close(m_fd); }
	Peer(const Peer&) = delete;
	Peer& operator=(const Peer&) = delete;

	void SendRaw(const bytes_t& bytes) const {
		sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_server), sizeof(m_server));
	}
	void Send(const payload_s& payload, uint32_t key) const { SendRaw(Wire(payload.bytes, key)); }
	// The next payload under the key whose type is one of types, within the
	// seconds; empty on time-out.
	bytes_t Await(uint32_t key, const std::vector<uint8_t>& types, int seconds) {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		uint8_t datagram[2048];
		while (std::chrono::steady_clock::now() < deadline) {
			pollfd entry{m_fd, POLLIN, 0};
			if (poll(&entry, 1, 100) != 1) {
				continue;
			}
			const ssize_t got = recv(m_fd, datagram, sizeof(datagram), 0);
			if (got <= 0) {
				continue;
			}
			bytes_t payload = Unwire(datagram, static_cast<size_t>(got), key);
			for (const uint8_t type : types) {
				if (!payload.empty() && payload[0] == type) {
					return payload;
				}
			}
		}
		return {};
	}
	int Fd() const { return m_fd; }

private:
	int m_fd = -1;
	sockaddr_in m_server{};
};

// Joins as a machine of one player: answers the cookie and, when the
// server names its archive digest in a refusal, asks again with it. The
// node and player the accept gave, or node 0.
struct joined_s {
	int node = 0;
	int player = -1;
};
// refused: where the reason of a refusal goes, when given.
joined_s Join(Peer& peer, uint32_t key, std::string& digest, std::string* refused = nullptr) {
	uint32_t cookie = 0;
	for (int attempt = 0; attempt < 6; ++attempt) {
		peer.Send(ConnectRequest(key, digest, 1, cookie), PROTOCOL_KEY);
		const bytes_t answer = peer.Await(key, {1, 2, 5}, kWaitSeconds);
		if (answer.empty()) {
			return {};
		}
		if (answer[0] == 5) {
			cookie = ReadU32(answer, 1);
		} else if (answer[0] == 2) {
			const std::string text(answer.begin(), answer.end());
			const std::string mark = "Server ZPF hash: ";
			const size_t at = text.find(mark);
			if (at == std::string::npos) {
				if (refused) {
					*refused = text;
				}
				return {};
			}
			const size_t end = text.find('\n', at);
			digest = text.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
		} else if (answer.size() >= 4) {
			return {answer[1], answer[3]};
		}
	}
	return {};
}

// Waits until the server has run the joined peer's first reliable slot, or
// let the peer go: each probe sends slot 1 again (a harmless input message;
// a slot already held keeps what it has), and the server answers every
// bundle with the last slot it ran. A row's message is then run, not
// dropped with its node as the peer leaves.
bool FirstSlotRun(Peer& peer, uint32_t key) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (std::chrono::steady_clock::now() < deadline) {
		peer.Send(Bundle(1, {26, 0}), key);
		const bytes_t answer = peer.Await(key, {2, 9}, 1);
		if (answer.empty()) {
			continue;
		}
		const uint32_t ran = ReadU32(answer, 1);
		if (answer[0] == 2 || (ran >= 1 && ran < 0x80000000u)) {
			return true;
		}
	}
	return false;
}

// Keeps a joined peer alive: answers pings and acknowledges the slots in
// order, until stopped.
class Keeper {
public:
	Keeper(Peer& peer, uint32_t key) : m_peer(peer), m_key(key), m_thread([this] { Run(); }) {}
	~Keeper() {
		m_stop = true;
		m_thread.join();
	}

private:
	void Run() {
		uint8_t datagram[2048];
		uint32_t acked = 0;
		while (!m_stop) {
			pollfd entry{m_peer.Fd(), POLLIN, 0};
			if (poll(&entry, 1, 100) != 1) {
				continue;
			}
			const ssize_t got = recv(m_peer.Fd(), datagram, sizeof(datagram), 0);
			const bytes_t payload = got > 0 ? Unwire(datagram, static_cast<size_t>(got), m_key) : bytes_t();
			if (payload.size() >= 2 && payload[0] == 3) {
				m_peer.Send(payload_s().Byte(3).Byte(payload[1]), m_key);
			} else if (!payload.empty() && payload[0] == 4) {
				// Entries: sequence, varint length, bytes.
				for (size_t at = 1; at + 5 <= payload.size();) {
					const uint32_t sequence = ReadU32(payload, at);
					at += 4;
					uint64_t length = 0;
					for (int shift = 0; at < payload.size(); shift += 7) {
						const uint8_t b = payload[at++];
						length |= static_cast<uint64_t>(b & 0x7f) << shift;
						if (!(b & 0x80) || shift > 56) {
							break;
						}
					}
					at += static_cast<size_t>(length);
					if (sequence == acked + 1) {
						acked = sequence;
					}
				}
				m_peer.Send(payload_s().Byte(9).U32(acked), m_key);
			}
		}
	}

	Peer& m_peer;
	uint32_t m_key;
	std::atomic<bool> m_stop{false};
	std::thread m_thread;
};

struct row_s {
	std::string name;
	payload_s payload;
	// Under the session key of a peer that joined first; else from a
	// stranger under the protocol key (or raw bytes when raw).
	bool joined = false;
	bool raw = false;
};

std::vector<row_s> Rows() {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float huge = 1e30f;
	std::vector<row_s> rows;
	auto stranger = [&](std::string name, payload_s p) { rows.push_back({std::move(name), std::move(p), false, false}); };
	auto raw = [&](std::string name, payload_s p) { rows.push_back({std::move(name), std::move(p), false, true}); };
	auto joined = [&](std::string name, payload_s p) { rows.push_back({std::move(name), std::move(p), true, false}); };

	raw("an empty datagram", payload_s());
	raw("shorter than a checksum", payload_s().Byte(1).Byte(2).Byte(3));
	raw("a wrong checksum", payload_s().U32(0xdeadbeef).Byte(1).Byte(2));
	raw("over 1200 bytes", payload_s().Raw(bytes_t(1300, 7)));
	const payload_s request = ConnectRequest(0x1234567, "", 1, 0);
	for (const size_t keep : {size_t{1}, size_t{3}, size_t{5}, size_t{6}, size_t{20}, size_t{30}}) {
		stranger("a connect request cut short", payload_s(request).Cut(keep));
	}
	stranger("a connect request with a byte too many", payload_s(request).Byte(0));
	stranger("a connect request of no players", ConnectRequest(0x1234567, "", 0, 0));
	stranger("a connect request of 255 players", ConnectRequest(0x1234567, "", 255, 0));
	stranger("a connect request with a text of 11 length bytes",
		payload_s().Byte(1).U32(5).Raw(bytes_t(10, 0xff)).Byte(1).Byte('x'));
	stranger("a connect request with a text longer than the datagram", payload_s().Byte(1).U32(5).Varint(0xffffffffu));
	stranger("a guessed cookie", ConnectRequest(0x1234567, "", 1, 0x55aa55aa));
	for (const int type : {0, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 200, 255}) {
		stranger("a stranger's datagram of each other kind", payload_s().Byte(static_cast<uint8_t>(type)).U32(1));
	}
	stranger("a server-list challenge cut short", payload_s().Byte(13).Byte(1));
	stranger("a server-list challenge too long", payload_s().Byte(13).U32(77).U32(0));
	stranger("compressed rubbish", payload_s().Byte(10).Raw({1, 2, 3, 4, 5}));

	// A connected peer's reliable slots, each from a fresh join.
	joined("a bundle cut inside its sequence", payload_s().Byte(4).Byte(0).Byte(0));
	joined("a bundle whose length runs past it", payload_s().Byte(4).U32(1).Varint(60).Raw({6, 1, 1}));
	joined("a bundle with an 11-byte length", payload_s().Byte(4).U32(1).Raw(bytes_t(10, 0xff)).Byte(1));
	joined("a slot far ahead", Bundle(5000, {26, 0}));
	joined("the largest sequence", Bundle(0x7fffffff, {26, 0}));
	joined("a sequence wrapped negative", Bundle(0x80000000u, {26, 0}));
	joined("a slot replayed", Bundle(1, {26, 0}).Raw(Bundle(1, {6, 0, 5}).bytes).Raw(Bundle(1, {26, 0}).bytes));
	joined("input that is not a number",
		Bundle(1, payload_s().Byte(26).Byte(0x1c).Float(nan).Float(nan).Float(nan).Float(nan).bytes));
	joined("input far too big",
		Bundle(1, payload_s().Byte(26).Byte(0x1c).Float(huge).Float(-huge).Float(huge).Float(huge).bytes));
	joined("a placement not a number with a group beyond 32 bits",
		Bundle(1, payload_s()
					  .Byte(26)
					  .Byte(0x01)
					  .Float(nan)
					  .Float(0.0f)
					  .Float(huge)
					  .Varint(uint64_t{1} << 40)
					  .Float(nan)
					  .Float(0.0f)
					  .Float(0.0f)
					  .Float(1.0f)
					  .bytes));
	joined("input cut short", Bundle(1, {26, 0x10, 1}));
	joined("a message kind past the last", Bundle(1, {200, 1, 2, 3}));
	joined("a name of a thousand bytes", Bundle(1, payload_s().Byte(3).Byte(0).Text(std::string(1000, 'n')).Text("x").bytes));
	joined("a team of 99", Bundle(1, payload_s().Byte(4).Byte(0).U32(99).bytes));
	joined("a server's message from a client", Bundle(1, payload_s().Byte(6).Byte(0).Varint(uint64_t{1} << 40).bytes));
	joined("a level change from a client", Bundle(1, payload_s().Byte(9).Text("levels/../../etc").Byte(9).bytes));
	joined("an acknowledgement of the largest sequence", payload_s().Byte(9).U32(0x7fffffff));
	joined("an acknowledgement wrapped negative", payload_s().Byte(9).U32(0x80000000u));
	joined("an acknowledgement cut short", payload_s().Byte(9).Byte(1));
	joined("a ping of another sequence", payload_s().Byte(3).Byte(9));
	joined("a ping cut short", payload_s().Byte(3));
	joined("an input datagram from a client", payload_s().Byte(7).U32(5).Byte(0).Float(nan));
	joined("a compressed datagram inside a compressed one", payload_s().Byte(10).Raw({0x78, 0x9c, 0xe3, 0x02, 0, 0, 0x0b, 0, 0x0b}));
	joined("a cookie sent to the server", payload_s().Byte(5).U32(1));
	// Every game message kind from a client, and the first past them: cut to
	// its kind byte, then followed by bytes that read as the longest varints
	// and floats that are not numbers, then as huge finite numbers.
	for (int kind = 0; kind <= 27; ++kind) {
		const uint8_t k = static_cast<uint8_t>(kind);
		const std::string which = "message " + std::to_string(kind);
		joined(which + " cut to its kind", Bundle(1, {k}));
		joined(which + " of 0xff bytes", Bundle(1, payload_s().Byte(k).Raw(bytes_t(40, 0xff)).bytes));
		joined(which + " of huge numbers", Bundle(1, payload_s().Byte(k).Raw(bytes_t(40, 0x7f)).bytes));
	}
	return rows;
}

using HostileNetworkProgram = ProgramRootTest;

TEST_F(HostileNetworkProgram, AServerTakesTheHostileTableAndARealPlayerJoinsDuringAConnectFlood) {
	programInstance_s server;
	server.folder = root / "server";
	ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
	server.Start("netmap alpha\nspawnipserver\n");
	ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds)) << ReadFile(server.Output());
	ASSERT_TRUE(WaitForText(server.Output(), "Game state: play loop\n", kWaitSeconds)) << ReadFile(server.Output());
	const int port = NumberAfter(ReadFile(server.Output()), "Server spawned on port ");
	ASSERT_GT(port, 0);

	std::string digest;
	uint32_t key = 0x10000;
	for (const row_s& row : Rows()) {
		SCOPED_TRACE(row.name);
		Peer peer(port);
		if (row.raw) {
			peer.SendRaw(row.payload.bytes);
		} else if (!row.joined) {
			peer.Send(row.payload, PROTOCOL_KEY);
		} else {
			++key;
			const joined_s joined = Join(peer, key, digest);
			ASSERT_GT(joined.node, 0) << ReadFile(server.Output());
			peer.Send(row.payload, key);
			EXPECT_TRUE(FirstSlotRun(peer, key)) << ReadFile(server.Output());
			// Another port speaking for the peer is a stranger.
			Peer spoof(port);
			spoof.Send(payload_s().Byte(2), key);
			// Left, or dropped: either way its node is free again.
			peer.Send(payload_s().Byte(2), key);
		}
	}

	// A peer that names a rider nobody has stays in the game while a real
	// player joins through a flood of requests that never answer.
	Peer mallory(port);
	const uint32_t malloryKey = ++key;
	const joined_s joined = Join(mallory, malloryKey, digest);
	ASSERT_GT(joined.node, 0) << ReadFile(server.Output());
	mallory.Send(Bundle(1, payload_s().Byte(3).Byte(static_cast<uint8_t>(joined.player)).Text("Mallory").Text("nosuchskin").bytes),
		malloryKey);
	Keeper keeper(mallory, malloryKey);
	EXPECT_TRUE(WaitForText(server.Output(), "asked for the skin 'nosuchskin'", 60)) << ReadFile(server.Output());

	std::atomic<bool> flooding{true};
	std::atomic<int> sent{0};
	// A burst of a thousand, then a steady stream until the player is in:
	// each from a port of its own that never reads.
	std::thread flood([&] {
		uint32_t floodKey = 0x70000000;
		while (flooding || sent < 1000) {
			Peer one(port);
			one.Send(ConnectRequest(++floodKey, digest, 1, 0), PROTOCOL_KEY);
			if (++sent > 1000) {
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
		}
	});
	programInstance_s client;
	client.folder = root / "client";
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start("", {"-connect", "127.0.0.1:" + std::to_string(port)});
	const bool connected = WaitForText(client.Output(), "I am node ", kWaitSeconds);
	const bool playing = connected && WaitForText(client.Output(), "Game state: play loop\n", kWaitSeconds);
	flooding = false;
	flood.join();
	EXPECT_TRUE(connected) << ReadFile(client.Output());
	EXPECT_TRUE(playing) << ReadFile(client.Output());
	EXPECT_GE(sent.load(), 1000);
	const std::string clientText = ReadFile(client.Output());
	EXPECT_EQ(clientText.find("Failed to connect"), std::string::npos) << clientText;
	EXPECT_EQ(clientText.find("A valid skin is required"), std::string::npos) << clientText;
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");

	const std::string serverText = ReadFile(server.Output());
	EXPECT_EQ(serverText.find("Assertion failed"), std::string::npos) << serverText;
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
	for (const programInstance_s* instance : {&server, &client}) {
		const std::string errors = ReadFile(instance->folder / "stderr.txt");
		EXPECT_EQ(errors.find("ERROR: AddressSanitizer"), std::string::npos) << errors;
		EXPECT_EQ(errors.find("runtime error:"), std::string::npos) << errors;
	}
}

// Peers from one address (127.0.0.2) join until the server's cap: the next
// is refused with the reason, and a real player from another address still
// joins and plays.
TEST_F(HostileNetworkProgram, OneAddressTakesOnlyItsShareOfTheSlotsAndARealPlayerStillJoins) {
	programInstance_s server;
	server.folder = root / "server";
	ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
	server.Start("netmap alpha\nspawnipserver\n");
	ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds)) << ReadFile(server.Output());
	ASSERT_TRUE(WaitForText(server.Output(), "Game state: play loop\n", kWaitSeconds)) << ReadFile(server.Output());
	const int port = NumberAfter(ReadFile(server.Output()), "Server spawned on port ");
	ASSERT_GT(port, 0);

	constexpr uint32_t kOneMachine = 0x7f000002;
	constexpr int kShare = 4;
	std::string digest;
	std::vector<std::unique_ptr<Peer>> peers;
	std::vector<std::unique_ptr<Keeper>> keepers;
	uint32_t key = 0x20000;
	for (int joined = 0; joined < kShare; ++joined) {
		peers.push_back(std::make_unique<Peer>(port, kOneMachine));
		++key;
		ASSERT_GT(Join(*peers.back(), key, digest).node, 0) << "peer " << joined << ":\n" << ReadFile(server.Output());
		keepers.push_back(std::make_unique<Keeper>(*peers.back(), key));
	}
	Peer onePastItsShare(port, kOneMachine);
	std::string refused;
	EXPECT_EQ(Join(onePastItsShare, ++key, digest, &refused).node, 0) << ReadFile(server.Output());
	EXPECT_NE(refused.find("Too many players from your address"), std::string::npos) << refused;

	programInstance_s client;
	client.folder = root / "client";
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start("", {"-connect", "127.0.0.1:" + std::to_string(port)});
	EXPECT_TRUE(WaitForText(client.Output(), "I am node ", kWaitSeconds)) << ReadFile(client.Output());
	EXPECT_TRUE(WaitForText(client.Output(), "Game state: play loop\n", kWaitSeconds)) << ReadFile(client.Output());
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	keepers.clear();
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

}
