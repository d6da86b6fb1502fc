// The session's reliable channel against ENet's reliable packets, one way,
// in the same run: a client sends MESSAGES numbered messages of 1000 bytes
// (the same incompressible bytes for both) to a server over loopback UDP,
// at most WINDOW of them sent and not yet delivered, until the server has
// taken them all, in order. Both sides of each run live on this thread,
// one loop turn serving each once.
//
// Loss is the same for both: every datagram either side sends (messages,
// acknowledgements, pings alike) is dropped before it reaches the socket
// with the given probability, drawn from one seeded generator started anew
// for each run. The session's sockets are wrapped for it; ENet's sending
// call is replaced by one that drops first and then calls ENet's own.
//
// The session's timers step a fixed 1/60 s a frame and its frames here run
// back to back, so its 0.35 s resend comes after 21 loop turns, not 0.35 s
// of real time as in a game; ENet's resends keep real time. Under loss the
// comparison says how fast each recovers per unit of work, not per second
// of a game.
//
// Each ENet run comes first; the session's then reports speed_vs_enet (its
// messages a second over ENet's: the aim is at least 0.7) and its heap
// allocations per message once warm (the aim is none). Without ENet
// (libenet-dev) the session runs alone.
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkLocal.h"
#include "network/zoxNetworkUDP.h"
#include "network/zoxNetworkUDPBSD.h"
#include "network/zoxPacket.h"
#include "BenchHelpers.h"

#include <benchmark/benchmark.h>

#if ZOX_BENCH_ENET
#include <enet/enet.h>

#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace ReliableChannelBench {

constexpr int32_t MESSAGES = 20000;
constexpr int32_t MESSAGE_SIZE = 1000;
constexpr int32_t WINDOW = 64;
// A run that has not delivered everything after this many turns is stuck.
constexpr int64_t MOST_TURNS = 5000000;
constexpr uint64_t SEED = 0x5eed;
// One second of the session's fixed-step timers.
constexpr int32_t WARM_TURNS = 60;

// splitmix64: the drops of one run, the same for both.
struct lossLine_s {
	uint64_t state = SEED;
	double loss = 0.0;

	void Start(double probability) {
		state = SEED;
		loss = probability;
	}
	bool Drop() {
		if (loss <= 0.0) {
			return false;
		}
		uint64_t z = (state += 0x9e3779b97f4a7c15ull);
		z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
		z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
		z ^= z >> 31;
		return static_cast<double>(z >> 11) * 0x1.0p-53 < loss;
	}
};

lossLine_s g_line;
// Datagrams the session's sockets were asked to send.
int64_t g_sessionDatagrams = 0;

const std::vector<uint8_t>& Body() {
	static const std::vector<uint8_t> body = [] {
		std::vector<uint8_t> bytes(MESSAGE_SIZE);
		std::mt19937 random(1000);
		for (uint8_t& byte : bytes) {
			byte = static_cast<uint8_t>(random());
		}
		return bytes;
	}();
	return body;
}

void PutNumber(uint8_t* at, uint32_t number) {
	at[0] = static_cast<uint8_t>(number >> 24);
	at[1] = static_cast<uint8_t>(number >> 16);
	at[2] = static_cast<uint8_t>(number >> 8);
	at[3] = static_cast<uint8_t>(number);
}

uint32_t GetNumber(const uint8_t* at) {
	return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
		(static_cast<uint32_t>(at[2]) << 8) | at[3];
}

// Messages a second of ENet's last run at each loss, in per cent.
std::map<int64_t, double>& EnetRates() {
	static std::map<int64_t, double> rates;
	return rates;
}

// Direct UDP whose sockets drop what they send as the line says.
class lossySocket final : public zoxNetworkSocket {
public:
	lossySocket(zoxNetworkUDPBSD& udp, zoxNetworkSocket* inner) : m_udp(udp), m_pInner(inner) {}
	~lossySocket() override { m_udp.CloseSocket(m_pInner); }
	int Bind(int flags, const netAddress_t* address) override { return m_pInner->Bind(flags, address); }
	int SendPacket(zoxNetworkPacket* packet, int flags) override {
		++g_sessionDatagrams;
		return g_line.Drop() ? packet->GetLen() : m_pInner->SendPacket(packet, flags);
	}
	int SendPacket(const uint8_t* data, int length, netAddress_t peer, int flags) override {
		return g_line.Drop() ? length : m_pInner->SendPacket(data, length, peer, flags);
	}
	int RecievePacket(zoxNetworkPacket* packet) override { return m_pInner->RecievePacket(packet); }

private:
	zoxNetworkUDPBSD& m_udp;
	zoxNetworkSocket* m_pInner;
};

class lossyUDP final : public zoxNetworkUDP {
public:
	zoxNetworkPacket* AllocatePacket(int size) override { return m_udp.AllocatePacket(size); }
	void FreePacket(zoxNetworkPacket*& packet) override { m_udp.FreePacket(packet); }
	zoxNetworkSocket* OpenSocket(uint16_t port) override {
		zoxNetworkSocket* inner = m_udp.OpenSocket(port);
		return inner ? new lossySocket(m_udp, inner) : nullptr;
	}
	void CloseSocket(zoxNetworkSocket*& socket) override {
		delete socket;
		socket = nullptr;
	}
	bool ResolveHost(netAddress_t* out, const char* host, uint16_t port) override {
		return m_udp.ResolveHost(out, host, port);
	}

private:
	zoxNetworkUDPBSD m_udp;
};

// The game on both sides: takes the client in, counts what the server runs.
class countingGame final : public zoxNetworkGame {
public:
	int32_t received = 0;
	bool inOrder = true;

	bool CanAddPlayers() override { return true; }
	bool CheckFreePlayers(int32_t) override { return true; }
	int32_t AddNewPlayer(uint64_t) override { return m_iNextPlayer++; }
	int32_t ActiveLocalPlayers() override { return 1; }
	void DoCommand(int32_t, zoxPacket& slot) override {
		while (slot.Remaining() >= MESSAGE_SIZE) {
			inOrder = inOrder && slot.Readuint32() == static_cast<uint32_t>(received);
			slot.NullRead(MESSAGE_SIZE - 4);
			++received;
		}
	}

private:
	int32_t m_iNextPlayer = 0;
};

// A server and a client session over the lossy transport, connected.
class sessionPair_s {
public:
	sessionPair_s() : m_pPreviousUDP(zoxNetwork::cUDP), m_pPreviousGame(zoxNetworkGame::cGame), m_message(1196) {
		zoxNetwork::cUDP = &m_udp;
		zoxNetworkGame::cGame = &game;
		connected = server.StartServer(NET_CONNECT_IP, 47300) == 0 && client.StartConnect("127.0.0.1", server.ListenPort());
		for (int32_t turn = 0; connected && turn < 100000 && !client.IsClient(); ++turn) {
			Turn();
		}
		connected = connected && client.IsClient();
	}
	~sessionPair_s() {
		client.Shutdown(true);
		server.Shutdown(true);
		zoxNetwork::cUDP = m_pPreviousUDP;
		zoxNetworkGame::cGame = m_pPreviousGame;
	}
	// One frame of both: receive, run, queue, send.
	void Turn(int32_t* sent = nullptr, int32_t total = 0) {
		server.Tick();
		client.Tick();
		server.RunProtocolMessages();
		while (sent && *sent < total && *sent - game.received < WINDOW) {
			m_message.CopyFrom(Body().data(), MESSAGE_SIZE);
			m_message.Writeuint32(static_cast<uint32_t>(*sent));
			client.TransmitToNode(0, m_message);
			++*sent;
		}
		client.EndTick();
		server.EndTick();
	}
	// Sends count messages; false when they did not all arrive in order.
	bool Transfer(int32_t count) {
		game.received = 0;
		game.inOrder = true;
		int32_t sent = 0;
		for (int64_t turn = 0; turn < MOST_TURNS && game.received < count; ++turn) {
			Turn(&sent, count);
		}
		return game.received == count && game.inOrder && client.IsClient();
	}

	countingGame game;
	zoxNetworkLocal server;
	zoxNetworkLocal client;
	bool connected = false;

private:
	lossyUDP m_udp;
	zoxNetworkUDP* m_pPreviousUDP;
	zoxNetworkGame* m_pPreviousGame;
	zoxPacket m_message;
};

void BM_Reliable_Session(benchmark::State& state) {
	const double loss = static_cast<double>(state.range(0)) / 100.0;
	g_line.Start(0.0);
	sessionPair_s pair;
	if (!pair.connected) {
		state.SkipWithError("the sessions did not connect");
		return;
	}
	// Warm: the rings, zlib's streams, the sockets' buffers, and the traffic
	// statistics, made when the first second has passed.
	g_line.Start(loss);
	for (int32_t turn = 0; turn < 2 * WARM_TURNS; ++turn) {
		pair.Turn();
	}
	if (!pair.Transfer(2 * WINDOW)) {
		state.SkipWithError("warm-up messages were lost");
		return;
	}
	int64_t allocations = 0;
	double seconds = 0.0;
	g_sessionDatagrams = 0;
	for (auto _ : state) {
		g_line.Start(loss);
		const int64_t before = zoxBenchAllocationsBegin();
		const auto start = std::chrono::steady_clock::now();
		const bool whole = pair.Transfer(MESSAGES);
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		const int64_t counted = zoxBenchAllocationsEnd();
		if (before >= 0) {
			allocations += counted;
		}
		if (!whole) {
			state.SkipWithError("messages were lost, repeated or out of order");
			return;
		}
	}
	const int64_t messages = static_cast<int64_t>(state.iterations()) * MESSAGES;
	state.SetItemsProcessed(messages);
	state.counters["allocs_per_message"] = static_cast<double>(allocations) / static_cast<double>(messages);
	state.counters["datagrams_per_message"] = static_cast<double>(g_sessionDatagrams) / static_cast<double>(messages);
	const auto enet = EnetRates().find(state.range(0));
	if (enet != EnetRates().end() && seconds > 0.0) {
		state.counters["speed_vs_enet"] = static_cast<double>(messages) / seconds / enet->second;
	}
	if (allocations > 0) {
		state.SkipWithError("the channel allocated once warm");
	}
}

#if ZOX_BENCH_ENET

// ENet's hosts, both on this thread, the client connected to the server.
class enetPair_s {
public:
	enetPair_s() {
		static const bool started = enet_initialize() == 0;
		if (!started) {
			return;
		}
		ENetAddress address{};
		enet_address_set_host_ip(&address, "127.0.0.1");
		address.port = 0;
		server = enet_host_create(&address, 1, 1, 0, 0);
		client = enet_host_create(nullptr, 1, 1, 0, 0);
		if (!server || !client) {
			return;
		}
		ENetAddress to{};
		enet_address_set_host_ip(&to, "127.0.0.1");
		to.port = server->address.port;
		peer = enet_host_connect(client, &to, 1, 0);
		bool serverSaw = false;
		bool clientSaw = false;
		for (int32_t turn = 0; peer && turn < 100000 && !(serverSaw && clientSaw); ++turn) {
			ENetEvent event;
			while (enet_host_service(client, &event, 0) > 0) {
				clientSaw = clientSaw || event.type == ENET_EVENT_TYPE_CONNECT;
			}
			while (enet_host_service(server, &event, 0) > 0) {
				serverSaw = serverSaw || event.type == ENET_EVENT_TYPE_CONNECT;
			}
		}
		connected = serverSaw && clientSaw;
	}
	~enetPair_s() {
		if (client) {
			enet_host_destroy(client);
		}
		if (server) {
			enet_host_destroy(server);
		}
	}
	bool Transfer(int32_t count) {
		int32_t sent = 0;
		int32_t received = 0;
		bool inOrder = true;
		std::vector<uint8_t> bytes = Body();
		for (int64_t turn = 0; turn < MOST_TURNS && received < count; ++turn) {
			while (sent < count && sent - received < WINDOW) {
				PutNumber(bytes.data(), static_cast<uint32_t>(sent));
				ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
				if (!packet || enet_peer_send(peer, 0, packet) != 0) {
					return false;
				}
				++sent;
			}
			ENetEvent event;
			while (enet_host_service(client, &event, 0) > 0) {
				if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
					return false;
				}
			}
			while (enet_host_service(server, &event, 0) > 0) {
				if (event.type == ENET_EVENT_TYPE_RECEIVE) {
					inOrder = inOrder && event.packet->dataLength == static_cast<size_t>(MESSAGE_SIZE) &&
						GetNumber(event.packet->data) == static_cast<uint32_t>(received);
					++received;
					enet_packet_destroy(event.packet);
				} else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
					return false;
				}
			}
		}
		return received == count && inOrder;
	}

	ENetHost* server = nullptr;
	ENetHost* client = nullptr;
	ENetPeer* peer = nullptr;
	bool connected = false;
};

void BM_Reliable_ENet(benchmark::State& state) {
	const double loss = static_cast<double>(state.range(0)) / 100.0;
	g_line.Start(0.0);
	enetPair_s pair;
	if (!pair.connected) {
		state.SkipWithError("ENet did not connect");
		return;
	}
	g_line.Start(loss);
	if (!pair.Transfer(2 * WINDOW)) {
		state.SkipWithError("warm-up messages were lost");
		return;
	}
	double seconds = 0.0;
	for (auto _ : state) {
		g_line.Start(loss);
		const auto start = std::chrono::steady_clock::now();
		if (!pair.Transfer(MESSAGES)) {
			state.SkipWithError("ENet lost, repeated or reordered messages");
			return;
		}
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	const int64_t messages = static_cast<int64_t>(state.iterations()) * MESSAGES;
	state.SetItemsProcessed(messages);
	EnetRates()[state.range(0)] = static_cast<double>(messages) / seconds;
}
BENCHMARK(BM_Reliable_ENet)->Arg(0)->Arg(5)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

#endif

BENCHMARK(BM_Reliable_Session)->Arg(0)->Arg(5)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}

#if ZOX_BENCH_ENET
// ENet's own sending, reached past this stand-in, which drops first.
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
	size_t count) {
	using send_t = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
	static const send_t real = reinterpret_cast<send_t>(dlsym(RTLD_NEXT, "enet_socket_send"));
	if (ReliableChannelBench::g_line.Drop()) {
		size_t total = 0;
		for (size_t i = 0; i < count; ++i) {
			total += buffers[i].dataLength;
		}
		return static_cast<int>(total);
	}
	return real ? real(socket, address, buffers, count) : -1;
}
#endif
