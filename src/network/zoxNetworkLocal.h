#pragma once
/*
  zoxNetworkLocal: the network session, the one network game this process
  runs, installed as zoxNetwork::cNet by zoxNet::Register. It is either
  a server that takes up to 16 remote machines or a client of one server,
  over direct UDP (zoxNetwork::cUDP) or through an online lobby
  (zoxNetwork::cUDPManaged).

  States: 0 off, 2 connecting by address, 3 joining a lobby's owner, 4
  server, 5 client. Nodes 0-16 are the connection slots: on a server node 0
  is this machine; on a client node 0 is the server and the node the server
  assigned is this machine.

  A server hosted through a lobby also takes players who join by address,
  on the port it names (zoxNetworkUDPPair). A direct peer is refused when
  the players of its IPv4 address would pass sv_maxClientsPerAddress.

  Every datagram goes through zoxNetworkDatagram (checksum, scrambling,
  compression). The handshake: a client sends a connect request (type 1,
  under the protocol key) once a second for 20 s; the server answers with
  the accept (type 1: node, players) or a refusal (type 2: reason,
  detail), both under the session key the client chose. A request
  carries the cookie the server last gave that address (0 at first); one
  without a valid cookie is answered with a fresh one (type 5) and takes
  nothing on the server, so a flood of requests from addresses that never
  answer holds no node or player. A cookie is a keyed hash of the address,
  the client's key and the server's clock in 5-second steps, good for two
  steps. Either side leaves
  with 8 leave datagrams (type 2); a server that drops a client gives the
  reason after the type byte, a bare one is the server shutting down. A server pings its clients
  every 2 s; a node silent for 20 s is dropped.

  Timers advance a fixed 1/60 s per Tick or EndTick call, never by measured
  time. The reliable channel's rings of a node (1024 slots each way) are
  made when the node first joins a session, never at program start, and
  kept for the next one.

  The reliable channel (wire forms in zoxNetworkReliable): TransmitToNode
  appends a game message to the node's head slot, starting the next slot
  when it would not fit. Each EndTick (Push) sends every connected node its
  new slots, the last slot sent once more, and again each older slot the
  peer has neither run nor holds once its resend time has passed, then
  closes the head slot; it acknowledges the last slot run, with the map of
  slots held past it, when a bundle came in. The resend time is the round
  trip measured from the acknowledgements plus four times its variation
  (0.35 s until measured), doubled for each time past the second that the
  slot went again, up to a second; slots sent again take at most cl_maxresendqueue datagrams' worth
  a cycle, oldest first. So a lost slot goes again about a round trip after
  it was lost, not behind everything after it, and a peer that cannot run
  what it holds (a state change) is sent nothing twice. Received slots
  are kept by sequence and run in order at the start of each game tick
  (RunProtocolMessages), never while a game-state change is pending. A node
  with 1024 slots unacknowledged, or that acknowledges nothing for 20 s
  while data waits, is dropped.

  Threads: game thread; the console's handlers while it is idle.
*/
#include "network/zoxNetwork.h"
#include "network/zoxNetworkAddress.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkReliable.h"
#include "network/zoxPacket.h"

#include "framework/zoxArray.h"
#include "framework/zoxCircularBuffer.h"
#include "framework/zoxStr.h"

#include <atomic>
#include <cstdint>
#include <memory>

class zoxNetworkPacket;
class zoxNetworkSocket;
class zoxStatBitstreamCounter;

// The statistics overlay's "Network" rows: bytes sent and received in the
// last whole second, made on first use.
zoxStatBitstreamCounter& StatNetworkSent();
zoxStatBitstreamCounter& StatNetworkRecv();

// One connection slot.
struct netNode_s {
	int32_t state = 0;
	netAddress_t address;
	int32_t ackedIncoming = 0;
	int32_t executedIncoming = 0;
	std::unique_ptr<zoxCircularBuffer<zoxPacket>> incoming;
	int32_t ackedOutgoing = 0;
	int32_t headSequence = 1;
	int32_t nextSend = 0;
	std::unique_ptr<zoxCircularBuffer<zoxPacket>> outgoing;
	bool local = false;
	float timeout = 0.0f;
	int16_t ping = 0;
	bool firstPing = true;
	double pingTimer = 0.0;
	uint8_t pingSequence = 0;
	uint8_t pingSample = 0;
	double pingSamples[4] = {};
	bool pingAnswered = false;
	bool ackDue = false;
	// Seconds that data has waited without the acknowledged sequence moving.
	float ackWait = 0.0f;
	// The send cycle in which each outgoing slot first and last went out
	// (entry sequence AND RING_SLOTS - 1; -1 for not yet), made with the rings.
	std::unique_ptr<int32_t[]> firstSent;
	std::unique_ptr<int32_t[]> lastSent;
	// Per outgoing slot, as above: the times it went again for want of an
	// acknowledgement, and whether the peer's map shows it held.
	std::unique_ptr<uint8_t[]> resends;
	std::unique_ptr<bool[]> held;
	// Send cycles towards this node so far.
	int32_t sendCycle = 0;
	// The round trip in send cycles and its mean variation, eight times over
	// (round trip 0: not measured yet).
	int32_t roundTrip8 = 0;
	int32_t roundTripVariation8 = 0;
	// Doublings of the resend wait: one more for each cycle that sent a
	// slot again for want of an answer, none again once the peer shows it
	// has anything new.
	int32_t backoff = 0;
	int32_t index = 0;
	uint32_t key = 0;
	zoxArray<int32_t> players;

	// Data sent on the reliable channel and not yet acknowledged.
	bool Unacknowledged() const;
};

// A connect request's fields as read; what is missing is told by the flags.
struct netConnectRequest_s {
	bool keyRead = false;
	bool versionRead = false;
	// The player count was read and nothing follows it.
	bool headerWhole = false;
	uint32_t key = 0;
	zoxStr digest;
	zoxStr engine;
	zoxStr codeName;
	uint8_t engineVersion[2] = {};
	zoxStr game;
	uint8_t gameVersion[3] = {};
	uint8_t players = 0;
	uint32_t cookie = 0;
};

// An accept's fields; ok only when all are in range and nothing follows.
struct netAccept_s {
	bool ok = false;
	int32_t node = 0;
	zoxArray<int32_t> players;
};

class zoxNetworkLocal final : public zoxNetwork {
public:
	static constexpr int32_t NODE_COUNT = 17;
	static constexpr int32_t STATE_OFF = 0;
	static constexpr int32_t STATE_CONNECTING = 2;
	static constexpr int32_t STATE_JOINING = 3;
	static constexpr int32_t STATE_SERVER = 4;
	static constexpr int32_t STATE_CLIENT = 5;
	static constexpr int32_t NODE_FREE = 0;
	static constexpr int32_t NODE_CONNECTED = 2;
	static constexpr int32_t NODE_LOCAL = 3;
	static constexpr int32_t RING_SLOTS = 1024;
	static constexpr int32_t MAX_LOCAL_PLAYERS = 8;
	static constexpr int32_t PORT_TRIES = 100;
	static constexpr int32_t LEAVE_REPEATS = 8;
	// A leave's reason is cut to this many bytes.
	static constexpr int32_t MAX_REASON = 128;
	// A server list's name and level texts are cut to this many bytes.
	static constexpr int32_t MAX_INFO_TEXT = 64;
	static constexpr float TICK_SECONDS = 1.0f / 60.0f;
	static constexpr float TIMEOUT_SECONDS = 20.0f;
	static constexpr float LAG_ICON_SECONDS = 3.0f;
	static constexpr double PING_INTERVAL = 2.0;
	static constexpr double RESEND_SECONDS = 0.35;

	static constexpr const char* ENGINE_NAME = "Zox Engine";
	static constexpr const char* CODE_NAME = "Ombra";
	static constexpr const char* GAME_NAME = "Morvaneth";
	static constexpr uint8_t ENGINE_VERSION[2] = {3, 6};
	static constexpr uint8_t GAME_VERSION[3] = {1, 4, 1};

	zoxNetworkLocal();
	~zoxNetworkLocal() override;
	zoxNetworkLocal(const zoxNetworkLocal&) = delete;
	zoxNetworkLocal& operator=(const zoxNetworkLocal&) = delete;

	// zoxNetwork.
	void Tick() override;
	void EndTick() override;
	void RunProtocolMessages() override;
	bool IsNetgame() override { return m_iState == STATE_SERVER || m_iState == STATE_CLIENT; }
	bool IsClient() override { return m_iState == STATE_CLIENT; }
	bool IsServer() override { return m_iState == STATE_SERVER; }
	bool LocalSim() override { return m_iState == STATE_OFF || m_iState == STATE_SERVER; }
	void UpdateCvar(const char* name, const char* value) override;
	void Shutdown(bool quiet) override;
	void UpdateGameInfo(const char* key, int value) override;
	void UpdateGameInfo(const char* key, const char* value) override;
	bool Init() override;
	bool CheckConnects() override;
	// Keeps a connection by address for the first moment the game is ready.
	void DeferConnect(const char* host, uint16_t port);
	const zoxArray<int32_t>& GetNodePlayers(int32_t node) override;
	void DisconnectNode(int32_t node, const char* reason) override;
	bool TransmitToNode(int32_t node, zoxPacket& message) override;
	void TransmitToAll(zoxPacket& message) override;
	void SendPacketToAll(zoxPacket& payload) override;

	// Starting and stopping. StartServer answers 0 when the server runs.
	int32_t StartServer(netConnectType_t type, uint16_t port) override;
	bool StartConnect(const char* host, uint16_t port);
	bool StartManagedConnect(uint64_t lobbyId) override;
	bool StartManagedConnectActive() override;
	void Reset();
	void Kick(int32_t player) override;
	void BanAddress(const char* dotted);

	int32_t State() const { return m_iState; }
	uint16_t ListenPort() const override { return m_wListenPort; }
	void SendRawPacketToAddress(netAddress_t address, const uint8_t* bytes, int32_t length) override;
	int32_t LocalNode() const { return m_iLocalNode; }
	uint32_t SessionKey() const { return m_dwKey; }
	float LagTimer() const { return m_fLagTimer; }
	bool ShowsLagIcon() override {
		return (m_iState == STATE_SERVER || m_iState == STATE_CLIENT) && m_fLagTimer >= LAG_ICON_SECONDS;
	}
	const netNode_s& Node(int32_t index) const { return m_nodes[index]; }
	netNode_s& Node(int32_t index) { return m_nodes[index]; }
	bool NodeInGame(int32_t node) const override;
	int32_t FindNode(netAddress_t address) const;
	int32_t FindFreeNode() const;
	// Datagrams dropped for a failed checksum, and other malformed ones.
	uint64_t BadChecksums() const { return m_qwBadChecksums; }
	uint64_t Malformed() const { return m_qwMalformed; }
	// Traffic of the last whole second (the statistics' "Sent" and "Received").
	uint64_t SentLastSecond() const { return m_sentLastSecond.load(); }
	uint64_t ReceivedLastSecond() const { return m_receivedLastSecond.load(); }

	// The reliable channel. Queueing answers false when the node was dropped
	// for overflow, or when the message is over zoxNetworkReliable::MAX_MESSAGE
	// bytes (refused: no bundle could carry it); nothing is queued outside a
	// session or for a node not connected.
	bool TransmitToNode(netNode_s& node, zoxPacket& message);
	void Push();
	void CycleAndSend(netNode_s& node);
	void AckProtocolMessages(netNode_s& node);
	void ProtocolMessage(int32_t node, zoxPacket& bundle);
	// An acknowledgement read from the packet's position: true when it moved
	// the node's acknowledged sequence on.
	bool ReceiveAck(netNode_s& node, zoxPacket& packet);

	// The datagram paths.
	void SendPacketToNode(netNode_s* node, zoxPacket& payload);
	void SendPacketToAddress(netAddress_t address, const zoxPacket& payload, uint32_t key);
	void SendPacketToEndpoint(zoxPacket& payload);
	static uint32_t CreateNetworkKey();

	// Readers of outside data, pure: the packet is read from its position.
	static void ReadConnectRequest(zoxPacket& packet, netConnectRequest_s& out);
	static void ReadAccept(zoxPacket& packet, netAccept_s& out);
	// The connect request this machine sends.
	static void WriteConnectRequest(zoxPacket& packet, uint32_t key, const char* digest, uint8_t players,
		uint32_t cookie = 0);
	// The cookie this server gives the address and key at the clock's step.
	uint32_t Cookie(netAddress_t address, uint32_t key, int64_t step) const;
	static constexpr float COOKIE_STEP_SECONDS = 5.0f;
	int64_t CookieStep() const { return static_cast<int64_t>(m_dCookieClock / COOKIE_STEP_SECONDS); }

private:
	void ResetNode(netNode_s& node);
	void SetLocalNode(int32_t node);
	void DisconnectNode(netNode_s& node, const char* reason);
	void EnsureRings(netNode_s& node);
	// Notes that a slot goes out in this send cycle.
	static void NoteSent(netNode_s& node, int32_t sequence, int32_t cycle);
	// Whether an old slot, sent before and not held by the peer, is due again.
	static bool ResendDue(const netNode_s& node, int32_t sequence);
	// Send cycles an unanswered slot waits before it goes again; a slot
	// sent again before waits longer while the peer answers nothing.
	static int32_t ResendWait(const netNode_s& node, bool resentBefore);
	// Takes a round-trip sample from a slot the peer has just shown it has.
	static void SampleRoundTrip(netNode_s& node, int32_t sequence);
	void CloseTransport();
	void LeaveLobby();
	bool OpenClientSocket(netAddress_t peer);

	void CheckForMessages();
	void Dispatch(int32_t node, netAddress_t sender);
	void ServerMessage(int32_t node, netAddress_t sender);
	void ClientMessage();
	void NodeMessage(int32_t index, uint8_t type);
	void ClientConnectMessage();
	void ServerMessageNewNode(uint8_t type, netAddress_t sender);
	void Refuse(netAddress_t sender, uint32_t key, const char* reason, const char* detail);
	int32_t ConnectNewNode(netAddress_t sender);
	// Player slots the connected clients at the address's IPv4 address hold.
	int32_t PlayersFromAddress(netAddress_t address) const;
	void SendConnectInfo(int32_t node);
	// The leave, with the reason the node is dropped when there is one.
	void SendLeave(netNode_s& node, const char* reason = nullptr);
	void ServerTimedOut();
	void AnswerChallenge(netAddress_t sender);
	bool CookieValid(netAddress_t sender, uint32_t key, uint32_t cookie) const;
	void SendConnectRequest();
	void RingFull(netNode_s& node);
	void TickConnect();
	void TickPing();
	void TickServer();
	void TickClient();
	bool RecievePing(netNode_s& node);
	void SendDatagram(netAddress_t address, const uint8_t* bytes, int32_t length);
	void AdvanceStatistics();

	uint16_t m_wListenPort = 0;
	netAddress_t m_peer;
	zoxNetworkSocket* m_pSocket = nullptr;
	zoxNetworkPacket* m_pPacket = nullptr;
	zoxNetworkUDP* m_pTransport = nullptr;
	int32_t m_iState = STATE_OFF;
	float m_fConnectTimer = 0.0f;
	int32_t m_iNextConnectSecond = 0;
	float m_fLagTimer = 0.0f;
	uint32_t m_dwKey = 0;
	int32_t m_iLocalNode = 0;
	int32_t m_iServerNode = 0;
	netNode_s m_nodes[NODE_COUNT];
	uint64_t m_qwReceived = 0;
	uint64_t m_qwSent = 0;
	float m_fStatisticsTimer = 0.0f;
	float m_fPingTimer = 0.0f;
	// The server's clock for cookies and its secret, new with each server.
	double m_dCookieClock = 0.0;
	uint64_t m_qwCookieSecret = 0;
	// The cookie the server gave this client, sent with each request.
	uint32_t m_dwCookie = 0;
	bool m_bFirstConnectCheck = true;
	// A "connectip" given before the game could connect (during sign-in, from
	// "autoexec.cfg", or in a level): made once the title screen is reached.
	bool m_bConnectDeferred = false;
	char m_szDeferredHost[256] = {};
	uint16_t m_wDeferredPort = 0;
	zoxArray<zoxStr> m_banned;
	uint64_t m_qwBadChecksums = 0;
	uint64_t m_qwMalformed = 0;
	std::atomic<uint64_t> m_sentLastSecond{0};
	std::atomic<uint64_t> m_receivedLastSecond{0};
	// Work packets, made once with the session.
	zoxPacket m_payload;
	zoxPacket m_scratch;
	zoxPacket m_message;
	zoxPacket m_pingList;
	// The reliable channel's bundle being filled, one entry, the acknowledgement.
	zoxPacket m_bulk;
	zoxPacket m_entry;
	zoxPacket m_ack;
	zoxNetworkReliable::bundle_s m_bundle;
	zoxNetworkReliable::ack_s m_ackRead;
	uint8_t m_datagram[zoxNetworkDatagram::MAX_SIZE];
};
