#pragma once
/*
  zoxOnlineLan: the online service of a local network, the desktop's
  default (ZOX_ONLINE unset, "lan" or "lan:PORT"). No outside service: the
  game that hosts a lobby keeps it in process and answers the lobby
  browser's query (answers are gathered for LIST_WAIT_MS; a later one
  delivers the list again, longer), a datagram broadcast to the discovery port (PORT,
  default DISCOVERY_PORT) on every interface that broadcasts, loopback's
  127.255.255.255 included, so instances on one machine find each other.
  The setting net_lanDiscovery narrows that: "lan" (the default) reaches
  the local network, "loopback" only this machine, which is what tests and
  benchmarks use so that nothing they run leaves the machine.
  Joining, lobby and member data and the game's own packets then go
  straight between the machines over one UDP socket each (on a port the
  system picks), as datagrams in zoxOnlineLanWire's form.

  The user is signed in and logged on at the first pass under the local
  name (zoxOnlineOffline::LocalName, or the one SetPlayerName gives), with an id drawn at random, so two
  machines never share one; statistics and achievements are kept as the
  offline service keeps them. A lobby's id is drawn the same way: the
  browser learns where it is from the host's answer, and a join by id alone
  (an invitation's "+connect_lobby") asks the network first.

  Everything a peer sends is outside data: it is parsed by
  ParseLanDatagram, and a lobby datagram is taken only from the lobby's
  host (members) or from a member at the address it joined from (host),
  a packet only from a peer of the lobby at its address. Queries are
  answered at most QUERY_ANSWERS_PER_SECOND times a second. The host
  repeats the lobby's state and the members their join every second as a
  keep-alive; either side silent for PEER_TIMEOUT_MS is gone (the member
  is dropped; the member leaves the lobby, reason 2). A join unanswered
  after JOIN_TIMEOUT_MS fails (entered 3, or 1 when no host answered for
  the id).

  Threads: ProcessData on the main thread; PacketAvailable, ReadPacket and
  SendPacket may come from the game thread. One mutex guards the socket,
  the peers' addresses and the packet ring; the packet path allocates
  nothing once warm.
*/
#include "social/online/zoxOnlineLanWire.h"
#include "social/online/zoxOnlineLobbyMirror.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class zoxOnlineLan final : public zoxOnlineLobbyMirror {
public:
	using onlineId_t = zoxOnline::onlineId_t;

	static constexpr uint16_t DISCOVERY_PORT = 5028;
	static constexpr int64_t LIST_WAIT_MS = 700;
	// Answers to the last query that come later still join the list, which
	// is then delivered again.
	static constexpr int64_t LIST_LATE_MS = 5000;
	static constexpr int64_t KEEPALIVE_MS = 1000;
	static constexpr int64_t JOIN_RETRY_MS = 400;
	static constexpr int64_t JOIN_TIMEOUT_MS = 5000;
	static constexpr int64_t PEER_TIMEOUT_MS = 10000;
	static constexpr int32_t QUERY_ANSWERS_PER_SECOND = 20;
	static constexpr size_t PACKET_SLOTS = 512;
	static constexpr size_t MAX_QUEUED_DATAGRAMS = 256;

	zoxOnlineLan();
	~zoxOnlineLan() override;

	// "PORT" (1-65535); false when it is not one.
	bool SetDiscoveryPort(const char* port);

	// How far a discovery broadcast goes.
	enum reach_e : int32_t {
		REACH_LOOPBACK = 0,
		REACH_LAN = 1,
	};
	// An interface as the system lists it, IPv4 addresses in host order.
	struct interface_s {
		uint32_t address = 0;
		uint32_t broadcast = 0;
		bool up = false;
		bool broadcasts = false;
	};
	// net_lanDiscovery's reach: "loopback" (any case) is REACH_LOOPBACK,
	// anything else the local network.
	static reach_e DiscoveryReach();
	// Where a query to port goes: loopback's broadcast address first, then,
	// for REACH_LAN, each distinct broadcast address of the interfaces that
	// are up and broadcast. Pure, for tests.
	static std::vector<sockaddr_in> DiscoveryTargets(reach_e reach, uint16_t port,
		const std::vector<interface_s>& interfaces);
	// The system's IPv4 interfaces (getifaddrs).
	static std::vector<interface_s> SystemInterfaces();
	uint16_t DiscoveryPort() const { return m_wDiscoveryPort; }
	// The lobby socket's port, 0 before Init (tests).
	uint16_t Port() const { return m_wPort; }

	void Init(const zoxOnline::InitOptions& options) override;
	void ProcessData() override;
	void Shutdown() override;
	zoxStr Where() override {
		return zoxStr::Format("on the local network (lobbies found on UDP port %u)",
			static_cast<unsigned>(m_wDiscoveryPort));
	}

	bool LoggedOn() override { return m_qwLocalId != 0 && m_iFd >= 0; }
	void SignIn() override;

	void FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) override;
	// The members of a lobby already joined hear the new name at the next
	// keep-alive; its host's own list keeps the old one.
	void SetPlayerName(const char* name) override;
	void SetRichPresence(const char* key, const char* value) override;
	void ClearRichPresence() override { m_presence.clear(); }
	void ShowInviteOverlay(const char*) override {}

	void CreateLobby(int32_t type, uint32_t maxMembers, bool joinable, int32_t topology) override;
	void RequestLobbyList(bool allowFull) override;
	void AddNumericalFilter(const char* key, int32_t value, int32_t comparison) override;
	onlineId_t LobbyByIndex(uint32_t index) override;
	void JoinLobby(onlineId_t lobby) override;
	void LeaveLobby(onlineId_t lobby) override;
	void SetLobbyType(onlineId_t lobby, int32_t type) override;
	void RequestLobbyData(onlineId_t lobby) override;
	void SetLobbyData(onlineId_t lobby, const char* key, const char* value) override;
	void SetMemberData(onlineId_t lobby, const char* key, const char* value) override;

	bool SendPacket(onlineId_t peer, const void* bytes, uint32_t length, int32_t sendType, uint8_t channel) override;
	bool PacketAvailable(uint32_t& size, uint8_t channel) override;
	bool ReadPacket(void* buffer, uint32_t capacity, uint32_t& length, onlineId_t& sender, uint8_t channel) override;

private:
	struct lobby_s : zoxOnlineLobbyMirror::lobby_s {
		// Where the host answers (not for the lobby this machine hosts).
		sockaddr_in host{};
	};
	struct received_s {
		sockaddr_in from{};
		zoxOnline::lanDatagram_s datagram;
	};
	struct packetSlot_s {
		onlineId_t from = 0;
		uint32_t length = 0;
		std::array<uint8_t, zoxOnline::LAN_MAX_PACKET> bytes{};
	};

	template <class L>
	void Queue(std::function<void(L&)> call) {
		m_listeners.Queue<L>(std::move(call));
	}
	static int64_t NowMs();
	onlineId_t NewId(uint64_t tag);
	const lobby_s* Find(onlineId_t lobby) const;
	const zoxOnlineLobbyMirror::lobby_s* Mirror(onlineId_t lobby) const override { return Find(lobby); }

	// Called with the mutex held.
	void PumpLocked();
	bool SendToLocked(const sockaddr_in& to, const uint8_t* bytes, size_t length);
	// Locks.
	bool SendTo(const sockaddr_in& to, const zoxOnline::lanDatagram_s& datagram);
	void SetPeer(onlineId_t id, const sockaddr_in& address);
	void ForgetPeer(onlineId_t id);

	void Handle(const sockaddr_in& from, const zoxOnline::lanDatagram_s& datagram, int64_t now);
	void HandleAnnounce(const sockaddr_in& from, const zoxOnline::lanDatagram_s& datagram, int64_t now);
	void HandleJoin(const sockaddr_in& from, const zoxOnline::lanDatagram_s& datagram, int64_t now);
	void HandleMemberChange(const sockaddr_in& from, const zoxOnline::lanDatagram_s& datagram, int64_t now);
	void HandleHostReply(const sockaddr_in& from, const zoxOnline::lanDatagram_s& datagram, int64_t now);
	void AnswerQueries(int64_t now);
	void RunTimers(int64_t now);
	void Broadcast(const zoxOnline::lanDatagram_s& datagram, uint16_t port);

	// The lobby's mirror from a host's announce or state.
	static void ApplyLobbyRecord(lobby_s& lobby, const zoxOnline::lanDatagram_s& datagram, const sockaddr_in& host);
	zoxOnline::lanDatagram_s StateOf(onlineId_t lobby, zoxOnline::lanKind_e kind) const;
	// The hosted lobby's state to every other member.
	void SendState();
	void CloseDiscovery();
	void EndHosting(bool tellMembers);
	void EndMembership(bool tellHost);

	uint16_t m_wDiscoveryPort = DISCOVERY_PORT;
	uint16_t m_wPort = 0;
	int m_iDiscoveryFd = -1;
	uint64_t m_qwRandom = 0;

	std::mutex m_mutex;
	int m_iFd = -1;
	std::map<onlineId_t, sockaddr_in> m_peers;
	std::vector<packetSlot_s> m_ring;
	size_t m_qwRingHead = 0;
	size_t m_qwRingCount = 0;
	std::vector<received_s> m_received;
	std::array<uint8_t, zoxOnline::LAN_MAX_DATAGRAM> m_inBuffer{};
	std::array<uint8_t, zoxOnline::LAN_MAX_DATAGRAM> m_outBuffer{};
	zoxOnline::lanDatagram_s m_parsed;
	std::string m_parseError;
	uint32_t m_dwRefused = 0;

	// Taken from m_received by one pass.
	std::vector<received_s> m_taken;
	std::map<onlineId_t, lobby_s> m_lobbies;
	std::map<zoxStr, zoxStr> m_presence;

	// The lobby this machine hosts, its members' last word.
	onlineId_t m_qwHosted = 0;
	std::map<onlineId_t, int64_t> m_memberHeard;
	int64_t m_iLastStateSent = 0;
	double m_dQueryTokens = QUERY_ANSWERS_PER_SECOND;
	int64_t m_iLastTokenTime = 0;

	// The lobby this machine is in as a member, or joins.
	onlineId_t m_qwJoined = 0;
	onlineId_t m_qwJoining = 0;
	bool m_bJoinAddressKnown = false;
	int64_t m_iJoinStarted = 0;
	int64_t m_iLastJoinSent = 0;
	int64_t m_iHostHeard = 0;

	// The list being gathered.
	bool m_bListing = false;
	uint32_t m_dwNonce = 0;
	int64_t m_iListStarted = 0;
	bool m_bListRepeated = false;
	std::vector<onlineId_t> m_found;
	std::vector<onlineId_t> m_lobbyList;
	std::vector<std::pair<std::string, int32_t>> m_filters;
	std::vector<std::pair<std::string, int32_t>> m_listFilters;
};
