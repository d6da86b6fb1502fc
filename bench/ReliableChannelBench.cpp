// The session's reliable channel against ENet's reliable packets, one way,
// in the same run: a client sends numbered messages of 64 bytes or 1 KiB
// (each its own incompressible bytes, the same for both) to a server over
// loopback UDP. Both sides of each run live on this thread, one loop turn
// serving each once. Two ways:
//   - back to back (BM_Reliable_*): MESSAGES messages, at most WINDOW of
//     them sent and not yet delivered, turns run as fast as they go; the
//     session reports speed_vs_enet (its messages a second over ENet's: the
//     aim is at least 0.7), the processor time per message of both, and its
//     heap allocations per message once warm (the aim is none);
//   - paced (BM_ReliablePaced_*): four messages (or one) queued each frame of
//     a 60 Hz clock for PACED_FRAMES frames, then frames until all arrived:
//     the share delivered by the end of the sending, the latency from
//     queueing to delivery (p50, p95, in frames of 1/60 s as milliseconds)
//     and the datagrams either side sent per message; the session reports
//     its delivered share and its p95 against ENet's (the aims: at least
//     0.7, at most 3). Both report bytes_per_second, what either side put
//     on the wire (lost or not) a second of the clock: with one message of
//     48 bytes a frame, a player's command stream, that is a player's cost.
//
// Loss is the same for both: every datagram either side sends (messages,
// acknowledgements, pings alike) is dropped before it reaches the socket
// with the given probability, drawn from one seeded generator started anew
// for each run. The session's sockets are wrapped for it; ENet's sending
// call is replaced by one that drops first and then calls ENet's own. So
// the runs need no kernel queueing discipline (none can be set up inside
// an unprivileged network namespace) and lose the same datagrams each time.
// Paced runs go up to a fifth lost, a player's commands up to a half.
//
// The session's timers step a fixed 1/60 s a frame. Back to back its frames
// run as fast as they go, so its 0.35 s resend comes after 21 loop turns,
// while ENet's resends keep real time: under loss that comparison says how
// fast each recovers per unit of work. Paced, ENet's clock is replaced too
// and steps the same 1/60 s a frame, so both live in the same game time.
//
// Each ENet run comes first. Without ENet (libenet-dev) the session runs alone.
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

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace ReliableChannelBench {

constexpr int32_t MESSAGES = 20000;
constexpr int32_t WINDOW = 64;
// A run that has not delivered everything after this many turns is stuck.
constexpr int64_t MOST_TURNS = 5000000;
constexpr uint64_t SEED = 0x5eed;
// One second of the session's fixed-step timers.
constexpr int32_t WARM_TURNS = 60;
constexpr int32_t PACED_FRAMES = 600;
// Frames after the sending for the last messages to arrive.
constexpr int32_t DRAIN_FRAMES = 1200;
constexpr double FRAME_MS = 1000.0 / 60.0;
// Random bytes the messages are cut from: each message its own.
constexpr int32_t POOL_BYTES = 1 << 16;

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
// Datagrams each side's sockets were asked to send, dropped or not.
int64_t g_sessionDatagrams = 0;
int64_t g_enetDatagrams = 0;
// The bytes of those datagrams, headers of UDP and IP left out.
int64_t g_sessionBytes = 0;
int64_t g_enetBytes = 0;
// ENet's clock in milliseconds while a paced run steps it; real time otherwise.
bool g_pacedClock = false;
uint32_t g_clockMs = 0;
// Real time either pair has to connect: a loaded machine answers late, and
// a count of loop turns would run out sooner the faster it spins.
constexpr double CONNECT_SECONDS = 20.0;

double SecondsSince(std::chrono::steady_clock::time_point start) {
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::vector<uint8_t>& Pool() {
	static const std::vector<uint8_t> pool = [] {
		std::vector<uint8_t> bytes(POOL_BYTES);
		std::mt19937 random(1000);
		for (uint8_t& byte : bytes) {
			byte = static_cast<uint8_t>(random());
		}
		return bytes;
	}();
	return pool;
}

// Message number's bytes: its number, then its own cut of the pool.
void FillMessage(uint8_t* out, int32_t size, uint32_t number) {
	const size_t offset = (static_cast<size_t>(number) * 4099u) % static_cast<size_t>(POOL_BYTES - size);
	std::memcpy(out, Pool().data() + offset, static_cast<size_t>(size));
	out[0] = static_cast<uint8_t>(number >> 24);
	out[1] = static_cast<uint8_t>(number >> 16);
	out[2] = static_cast<uint8_t>(number >> 8);
	out[3] = static_cast<uint8_t>(number);
}

uint32_t GetNumber(const uint8_t* at) {
	return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
		(static_cast<uint32_t>(at[2]) << 8) | at[3];
}

// Size and loss; perFrame for the paced runs.
int64_t Key(const benchmark::State& state, int64_t perFrame = 0) {
	return (state.range(0) * 1000 + state.range(1)) * 100 + perFrame;
}

// ENet's figures of its last run of each message size and loss.
struct enetFigures_s {
	double rate = 0.0;
	double delivered = 0.0;
	double p95 = 0.0;
};
std::map<int64_t, enetFigures_s>& EnetFigures() {
	static std::map<int64_t, enetFigures_s> figures;
	return figures;
}

// Queueing frame and delivery frame of each message of a paced run.
struct pacedRecord_s {
	std::vector<int32_t> queued;
	std::vector<int32_t> delivered;

	void Start(int32_t count) {
		queued.assign(static_cast<size_t>(count), -1);
		delivered.assign(static_cast<size_t>(count), -1);
	}
	// Delivered share by the end of the sending, p50 and p95 latency in
	// milliseconds (a message never delivered counts as the longest wait).
	void Report(benchmark::State& state, int32_t lastFrame, int64_t datagrams, int64_t bytes, double* share,
		double* p95) const {
		std::vector<double> waits;
		int32_t inWindow = 0;
		for (size_t i = 0; i < queued.size(); ++i) {
			const int32_t at = delivered[i] >= 0 ? delivered[i] : lastFrame + 1;
			waits.push_back((at - queued[i]) * FRAME_MS);
			inWindow += delivered[i] >= 0 && delivered[i] < PACED_FRAMES ? 1 : 0;
		}
		std::sort(waits.begin(), waits.end());
		*share = static_cast<double>(inWindow) / static_cast<double>(queued.size());
		*p95 = waits[waits.size() * 95 / 100];
		state.counters["delivered_in_window"] = *share;
		state.counters["p50_ms"] = waits[waits.size() / 2];
		state.counters["p95_ms"] = *p95;
		state.counters["datagrams_per_message"] = static_cast<double>(datagrams) / static_cast<double>(queued.size());
		state.counters["bytes_per_second"] = static_cast<double>(bytes) / ((lastFrame + 1) * FRAME_MS / 1000.0);
	}
};

// Direct UDP whose sockets drop what they send as the line says.
class lossySocket final : public zoxNetworkSocket {
public:
	lossySocket(zoxNetworkUDPBSD& udp, zoxNetworkSocket* inner) : m_udp(udp), m_pInner(inner) {}
	~lossySocket() override { m_udp.CloseSocket(m_pInner); }
	int Bind(int flags, const netAddress_t* address) override { return m_pInner->Bind(flags, address); }
	int SendPacket(zoxNetworkPacket* packet, int flags) override {
		++g_sessionDatagrams;
		g_sessionBytes += packet->GetLen();
		return g_line.Drop() ? packet->GetLen() : m_pInner->SendPacket(packet, flags);
	}
	int SendPacket(const uint8_t* data, int length, netAddress_t peer, int flags) override {
		++g_sessionDatagrams;
		g_sessionBytes += length;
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

// The game on both sides: takes the client in, counts what the server runs
// and when (the frame the paced run is in).
class countingGame final : public zoxNetworkGame {
public:
	int32_t size = 1024;
	int32_t received = 0;
	bool inOrder = true;
	int32_t frame = 0;
	pacedRecord_s* record = nullptr;

	bool CanAddPlayers() override { return true; }
	bool CheckFreePlayers(int32_t) override { return true; }
	int32_t AddNewPlayer(uint64_t) override { return m_iNextPlayer++; }
	int32_t ActiveLocalPlayers() override { return 1; }
	void DoCommand(int32_t, zoxPacket& slot) override {
		while (slot.Remaining() >= size) {
			inOrder = inOrder && slot.Readuint32() == static_cast<uint32_t>(received);
			slot.NullRead(size - 4);
			if (record && static_cast<size_t>(received) < record->delivered.size()) {
				record->delivered[static_cast<size_t>(received)] = frame;
			}
			++received;
		}
	}

private:
	int32_t m_iNextPlayer = 0;
};

// A server and a client session over the lossy transport, connected.
class sessionPair_s {
public:
	explicit sessionPair_s(int32_t size)
		: m_pPreviousUDP(zoxNetwork::cUDP), m_pPreviousGame(zoxNetworkGame::cGame), m_message(1196), m_bytes(size) {
		game.size = size;
		zoxNetwork::cUDP = &m_udp;
		zoxNetworkGame::cGame = &game;
		connected = server.StartServer(NET_CONNECT_IP, 47300) == 0 && client.StartConnect("127.0.0.1", server.ListenPort());
		const auto start = std::chrono::steady_clock::now();
		while (connected && !client.IsClient() && SecondsSince(start) < CONNECT_SECONDS) {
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
	void Queue(uint32_t number) {
		FillMessage(m_bytes.data(), game.size, number);
		m_message.CopyFrom(m_bytes.data(), game.size);
		client.TransmitToNode(0, m_message);
	}
	// One frame of both: receive, run, queue, send.
	void Turn(int32_t* sent = nullptr, int32_t total = 0) {
		server.Tick();
		client.Tick();
		server.RunProtocolMessages();
		while (sent && *sent < total && *sent - game.received < WINDOW) {
			Queue(static_cast<uint32_t>(*sent));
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
	// perFrame messages a frame for PACED_FRAMES frames, then frames until
	// all arrived; the frame of the last turn.
	int32_t Paced(pacedRecord_s& record, int32_t perFrame) {
		const int32_t total = PACED_FRAMES * perFrame;
		record.Start(total);
		game.received = 0;
		game.inOrder = true;
		game.record = &record;
		int32_t frame = 0;
		for (; frame < PACED_FRAMES + DRAIN_FRAMES && game.received < total; ++frame) {
			game.frame = frame;
			server.Tick();
			client.Tick();
			server.RunProtocolMessages();
			for (int32_t i = 0; frame < PACED_FRAMES && i < perFrame; ++i) {
				const int32_t number = frame * perFrame + i;
				record.queued[static_cast<size_t>(number)] = frame;
				Queue(static_cast<uint32_t>(number));
			}
			client.EndTick();
			server.EndTick();
		}
		game.record = nullptr;
		return frame;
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
	std::vector<uint8_t> m_bytes;
};

// What the back-to-back passes took, summed over them.
struct transferTimes_s {
	double seconds = 0.0;
	double cpu = 0.0;
	// Heap allocations made meanwhile, when they can be counted.
	int64_t allocations = 0;
};

// The timed passes of either pair: MESSAGES messages each over a line
// started anew with the given loss. False, the run skipped with the error
// lost, as soon as a pass lost, repeated or reordered a message.
template <typename Pair>
bool TimeTransfers(benchmark::State& state, double loss, Pair& pair, transferTimes_s& times, const char* lost) {
	for (auto _ : state) {
		g_line.Start(loss);
		const int64_t before = zoxBenchAllocationsBegin();
		const auto start = std::chrono::steady_clock::now();
		const double cpuStart = ThreadSeconds();
		const bool whole = pair.Transfer(MESSAGES);
		times.cpu += ThreadSeconds() - cpuStart;
		times.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		const int64_t counted = zoxBenchAllocationsEnd();
		if (before >= 0) {
			times.allocations += counted;
		}
		if (!whole) {
			state.SkipWithError(lost);
			return false;
		}
	}
	return true;
}

// Warms a pair connected on a clean line, its line then losing warmLoss:
// the rings, zlib's streams, the sockets' buffers, and the traffic
// statistics, made when the first second has passed. False (said) when the
// sessions did not connect.
bool WarmPair(benchmark::State& state, sessionPair_s& pair, double warmLoss) {
	if (!pair.connected) {
		state.SkipWithError("the sessions did not connect");
		return false;
	}
	g_line.Start(warmLoss);
	for (int32_t turn = 0; turn < 2 * WARM_TURNS; ++turn) {
		pair.Turn();
	}
	return true;
}

void BM_Reliable_Session(benchmark::State& state) {
	const int32_t size = static_cast<int32_t>(state.range(0));
	const double loss = static_cast<double>(state.range(1)) / 100.0;
	g_line.Start(0.0);
	sessionPair_s pair(size);
	if (!WarmPair(state, pair, loss)) {
		return;
	}
	if (!pair.Transfer(2 * WINDOW)) {
		state.SkipWithError("warm-up messages were lost");
		return;
	}
	g_sessionDatagrams = 0;
	transferTimes_s times;
	if (!TimeTransfers(state, loss, pair, times, "messages were lost, repeated or out of order")) {
		return;
	}
	const int64_t messages = static_cast<int64_t>(state.iterations()) * MESSAGES;
	state.SetItemsProcessed(messages);
	state.counters["allocs_per_message"] = static_cast<double>(times.allocations) / static_cast<double>(messages);
	state.counters["datagrams_per_message"] = static_cast<double>(g_sessionDatagrams) / static_cast<double>(messages);
	state.counters["cpu_us_per_message"] = times.cpu * 1e6 / static_cast<double>(messages);
	const auto enet = EnetFigures().find(Key(state));
	if (enet != EnetFigures().end() && times.seconds > 0.0 && enet->second.rate > 0.0) {
		state.counters["speed_vs_enet"] = static_cast<double>(messages) / times.seconds / enet->second.rate;
	}
	if (times.allocations > 0) {
		state.SkipWithError("the channel allocated once warm");
	}
}

void BM_ReliablePaced_Session(benchmark::State& state) {
	const int32_t size = static_cast<int32_t>(state.range(0));
	const double loss = static_cast<double>(state.range(1)) / 100.0;
	g_line.Start(0.0);
	sessionPair_s pair(size);
	if (!WarmPair(state, pair, 0.0)) {
		return;
	}
	pacedRecord_s record;
	int32_t last = 0;
	for (auto _ : state) {
		g_line.Start(loss);
		g_sessionDatagrams = 0;
		g_sessionBytes = 0;
		last = pair.Paced(record, static_cast<int32_t>(state.range(2)));
	}
	if (!pair.game.inOrder) {
		state.SkipWithError("messages were repeated or out of order");
		return;
	}
	double share = 0.0;
	double p95 = 0.0;
	record.Report(state, last, g_sessionDatagrams, g_sessionBytes, &share, &p95);
	const auto enet = EnetFigures().find(Key(state, state.range(2)));
	if (enet != EnetFigures().end() && enet->second.delivered > 0.0 && enet->second.p95 > 0.0) {
		state.counters["delivered_vs_enet"] = share / enet->second.delivered;
		state.counters["p95_vs_enet"] = p95 / enet->second.p95;
	}
}

// Each message size with each loss, in per cent.
void Sizes(benchmark::internal::Benchmark* benchmark) {
	for (const int64_t size : {64, 1024}) {
		for (const int64_t loss : {0, 5}) {
			benchmark->Args({size, loss});
		}
	}
}

// Paced, four a frame, also with the losses of a poor line; then a
// player's commands, one small message a frame, up to half lost.
void PacedSizes(benchmark::internal::Benchmark* benchmark) {
	for (const int64_t size : {64, 1024}) {
		for (const int64_t loss : {0, 5, 10, 20}) {
			benchmark->Args({size, loss, 4});
		}
	}
	for (const int64_t loss : {0, 20, 50}) {
		benchmark->Args({48, loss, 1});
	}
}

#if ZOX_BENCH_ENET

// ENet's hosts, both on this thread, the client connected to the server.
class enetPair_s {
public:
	explicit enetPair_s(int32_t size) : m_size(size) {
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
		// A stepped clock moves with real time meanwhile, so ENet's own
		// resends of the connect can come.
		const auto start = std::chrono::steady_clock::now();
		const uint32_t clockStart = g_clockMs;
		while (peer && !(serverSaw && clientSaw) && SecondsSince(start) < CONNECT_SECONDS) {
			g_clockMs = clockStart + static_cast<uint32_t>(SecondsSince(start) * 1000.0);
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
	bool Queue(uint32_t number) {
		std::vector<uint8_t>& bytes = m_bytes;
		bytes.resize(static_cast<size_t>(m_size));
		FillMessage(bytes.data(), m_size, number);
		ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
		return packet && enet_peer_send(peer, 0, packet) == 0;
	}
	// Serves both hosts once; false when either was disconnected.
	bool Serve(pacedRecord_s* record, int32_t frame) {
		ENetEvent event;
		while (enet_host_service(server, &event, 0) > 0) {
			if (event.type == ENET_EVENT_TYPE_RECEIVE) {
				m_bInOrder = m_bInOrder && event.packet->dataLength == static_cast<size_t>(m_size) &&
					GetNumber(event.packet->data) == static_cast<uint32_t>(m_iReceived);
				if (record && static_cast<size_t>(m_iReceived) < record->delivered.size()) {
					record->delivered[static_cast<size_t>(m_iReceived)] = frame;
				}
				++m_iReceived;
				enet_packet_destroy(event.packet);
			} else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
				return false;
			}
		}
		return true;
	}
	bool ServeClient() {
		ENetEvent event;
		while (enet_host_service(client, &event, 0) > 0) {
			if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
				return false;
			}
		}
		return true;
	}
	bool Transfer(int32_t count) {
		int32_t sent = 0;
		m_iReceived = 0;
		m_bInOrder = true;
		for (int64_t turn = 0; turn < MOST_TURNS && m_iReceived < count; ++turn) {
			while (sent < count && sent - m_iReceived < WINDOW) {
				if (!Queue(static_cast<uint32_t>(sent))) {
					return false;
				}
				++sent;
			}
			if (!ServeClient() || !Serve(nullptr, 0)) {
				return false;
			}
		}
		return m_iReceived == count && m_bInOrder;
	}
	// As the session's paced run, on the stepped clock; the frame of the
	// last turn, or -1 when a host was disconnected.
	int32_t Paced(pacedRecord_s& record, int32_t perFrame) {
		const int32_t total = PACED_FRAMES * perFrame;
		record.Start(total);
		m_iReceived = 0;
		m_bInOrder = true;
		// On from where the clock is: ENet's timers never see it go back.
		const uint32_t clockStart = g_clockMs + 1;
		int32_t frame = 0;
		for (; frame < PACED_FRAMES + DRAIN_FRAMES && m_iReceived < total; ++frame) {
			g_clockMs = static_cast<uint32_t>(clockStart + frame * FRAME_MS);
			if (!Serve(&record, frame)) {
				return -1;
			}
			for (int32_t i = 0; frame < PACED_FRAMES && i < perFrame; ++i) {
				const int32_t number = frame * perFrame + i;
				record.queued[static_cast<size_t>(number)] = frame;
				if (!Queue(static_cast<uint32_t>(number))) {
					return -1;
				}
			}
			if (!ServeClient()) {
				return -1;
			}
		}
		return frame;
	}
	bool InOrder() const { return m_bInOrder; }

	ENetHost* server = nullptr;
	ENetHost* client = nullptr;
	ENetPeer* peer = nullptr;
	bool connected = false;

private:
	int32_t m_size;
	int32_t m_iReceived = 0;
	bool m_bInOrder = true;
	std::vector<uint8_t> m_bytes;
};

void BM_Reliable_ENet(benchmark::State& state) {
	const int32_t size = static_cast<int32_t>(state.range(0));
	const double loss = static_cast<double>(state.range(1)) / 100.0;
	g_line.Start(0.0);
	enetPair_s pair(size);
	if (!pair.connected) {
		state.SkipWithError("ENet did not connect");
		return;
	}
	g_line.Start(loss);
	if (!pair.Transfer(2 * WINDOW)) {
		state.SkipWithError("warm-up messages were lost");
		return;
	}
	g_enetDatagrams = 0;
	transferTimes_s times;
	if (!TimeTransfers(state, loss, pair, times, "ENet lost, repeated or reordered messages")) {
		return;
	}
	const int64_t messages = static_cast<int64_t>(state.iterations()) * MESSAGES;
	state.SetItemsProcessed(messages);
	state.counters["datagrams_per_message"] = static_cast<double>(g_enetDatagrams) / static_cast<double>(messages);
	state.counters["cpu_us_per_message"] = times.cpu * 1e6 / static_cast<double>(messages);
	EnetFigures()[Key(state)].rate = static_cast<double>(messages) / times.seconds;
}

void BM_ReliablePaced_ENet(benchmark::State& state) {
	const int32_t size = static_cast<int32_t>(state.range(0));
	const double loss = static_cast<double>(state.range(1)) / 100.0;
	g_pacedClock = true;
	g_clockMs = 1000;
	g_line.Start(0.0);
	pacedRecord_s record;
	int32_t last = 0;
	{
		enetPair_s pair(size);
		if (!pair.connected) {
			g_pacedClock = false;
			state.SkipWithError("ENet did not connect");
			return;
		}
		for (auto _ : state) {
			g_line.Start(loss);
			g_enetDatagrams = 0;
			g_enetBytes = 0;
			last = pair.Paced(record, static_cast<int32_t>(state.range(2)));
		}
		if (last < 0 || !pair.InOrder()) {
			g_pacedClock = false;
			state.SkipWithError("ENet disconnected, repeated or reordered messages");
			return;
		}
	}
	g_pacedClock = false;
	double share = 0.0;
	double p95 = 0.0;
	record.Report(state, last, g_enetDatagrams, g_enetBytes, &share, &p95);
	enetFigures_s& figures = EnetFigures()[Key(state, state.range(2))];
	figures.delivered = share;
	figures.p95 = p95;
}

BENCHMARK(BM_Reliable_ENet)->Apply(Sizes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReliablePaced_ENet)->Apply(PacedSizes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

#endif

BENCHMARK(BM_Reliable_Session)->Apply(Sizes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReliablePaced_Session)->Apply(PacedSizes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}

#if ZOX_BENCH_ENET
// ENet's own sending, reached past this stand-in, which counts and drops first.
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
	size_t count) {
	using send_t = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
	static const send_t real = reinterpret_cast<send_t>(dlsym(RTLD_NEXT, "enet_socket_send"));
	++ReliableChannelBench::g_enetDatagrams;
	size_t total = 0;
	for (size_t i = 0; i < count; ++i) {
		total += buffers[i].dataLength;
	}
	ReliableChannelBench::g_enetBytes += static_cast<int64_t>(total);
	if (ReliableChannelBench::g_line.Drop()) {
		return static_cast<int>(total);
	}
	return real ? real(socket, address, buffers, count) : -1;
}

// ENet's clock: the paced runs' stepped one while they run, ENet's own otherwise.
extern "C" enet_uint32 enet_time_get(void) {
	using clockCall_t = enet_uint32 (*)(void);
	static const clockCall_t real = reinterpret_cast<clockCall_t>(dlsym(RTLD_NEXT, "enet_time_get"));
	if (ReliableChannelBench::g_pacedClock) {
		return ReliableChannelBench::g_clockMs;
	}
	return real ? real() : 0;
}
#endif
