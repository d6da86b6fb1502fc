#pragma once
/*
  zoxOnlineBroker: the online service as a TCP client of zoxbroker, the lobby
  service that instances on one machine share (ZOX_ONLINE=broker:ADDRESS:PORT
  with a literal address). The user is the broker user named by
  ZOX_ONLINE_USER, else the local name (zoxOnlineOffline::LocalName), logged on once the broker
  answered. Lobbies, lobby and member data, the lobby list, peer-to-peer
  packets, presence, the invitation overlay and persona names go through
  the broker; statistics and achievements are kept as the offline service
  keeps them, in the user folder; there is no overlay.

  Init connects and waits at most a second for the broker's answer to
  HELLO, so the first pass signs in. An unreachable broker does not fail
  Init: the next pass gives authentication failure 3, and later requests
  fail (created 1, entered 3, list I/O failure, SendPacket false). A broker
  lost later gives authentication lost, then the same; there is no
  reconnection within a run. The broker drops a connection silent for a
  minute, so a pass that has sent nothing for 20 s sends PING.

  What the broker sends is outside data: each line goes through
  ParseBrokerLine; a refused line is reported and skipped, a line longer
  than the bound ends the connection. Getters answer from a mirror of the
  lobbies that changes only inside ProcessData.

  Threads: ProcessData on the main thread; PacketAvailable and ReadPacket
  may come from the game thread. One mutex guards the connection, which
  both pump.
*/
#include "social/online/zoxOnlineLobbyMirror.h"
#include "social/online/zoxOnlineRefusals.h"

#include <cstdint>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

namespace zoxOnline {
struct brokerField_s;
struct brokerLine_s;
}

class zoxOnlineBroker final : public zoxOnlineLobbyMirror {
public:

	// "ADDRESS:PORT" with a literal IPv4 address; false when it is not one.
	bool SetBroker(const char* addressAndPort);

	void Init(const zoxOnline::InitOptions& options) override;
	void ProcessData() override;
	void Shutdown() override;
	zoxStr Where() override {
		return zoxStr::Format("the lobby broker at %s:%u", m_address.c_str(), static_cast<unsigned>(m_port));
	}

	bool LoggedOn() override { return m_qwLocalId != 0 && m_fd >= 0; }
	void SignIn() override;

	void FriendPersonaNameCopy(onlineId_t user, char* buffer, uint32_t capacity) override;
	void SetRichPresence(const char* key, const char* value) override;
	void ClearRichPresence() override;
	void ShowInviteOverlay(const char* connect) override;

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
	bool PeerGone(onlineId_t peer) override;

	// A peer's packets held back after the broker refused one for a reason
	// that may pass: the first wait, doubling with each refusal in a row up
	// to the longest, none again once one is taken.
	static constexpr double FIRST_HOLD_S = 0.1;
	static constexpr double LONGEST_HOLD_S = 2.0;
	// The refusal that is final: the broker knows no such peer.
	static constexpr const char* PEER_GONE = "no such peer";

private:
	struct packet_s {
		onlineId_t from = 0;
		std::string bytes;
	};
	enum request_e : int32_t { REQUEST_OTHER, REQUEST_CREATE, REQUEST_JOIN, REQUEST_LIST };
	// Packets to a peer the broker refused.
	struct peerHold_s {
		double until = 0.0;
		double wait = 0.0;
	};

	// Sends one request; false when there is no connection. Locks. A packet
	// names its peer, whose answer is then looked for.
	bool Request(request_e kind, const char* verb, std::vector<zoxOnline::brokerField_s> fields, onlineId_t peer = 0);
	// What the broker answered to a packet for peer: refusal null when taken.
	void PacketAnswered(onlineId_t peer, const char* refusal);
	// Reads what the broker sent so far: packets to their queue, other lines
	// to m_lines. Called with the mutex held.
	void PumpLocked();
	void DropConnectionLocked(const char* why);
	// Writes a whole line, waiting at most a second; false (and the
	// connection dropped) when it could not.
	bool SendLocked(const std::string& text);
	void Handle(const zoxOnline::brokerLine_s& line);
	template <class L>
	void Deliver(std::function<void(L&)> call);
	template <class L>
	void QueueLocal(std::function<void(L&)> call);
	const lobby_s* Find(onlineId_t lobby) const;
	const lobby_s* Mirror(onlineId_t lobby) const override { return Find(lobby); }

	std::string m_address;
	uint16_t m_port = 0;
	bool m_bAuthFailureSent = false;

	std::mutex m_mutex;
	int m_fd = -1;
	bool m_bLostUnreported = false;
	// When a line last went to the broker.
	std::chrono::steady_clock::time_point m_lastSent;
	uint32_t m_dwSeq = 0;
	std::string m_input;
	std::deque<std::string> m_lines;
	std::deque<packet_s> m_packets;
	std::map<uint32_t, request_e> m_pending;
	// The peer of each packet not answered yet, the peers the broker said
	// are gone, and those whose packets wait after a refusal.
	std::map<uint32_t, onlineId_t> m_packetPeers;
	std::set<onlineId_t> m_gonePeers;
	std::map<onlineId_t, peerHold_s> m_holds;

	std::deque<std::function<void()>> m_localEvents;
	// What one pass took from m_lines and m_localEvents.
	std::deque<std::string> m_takenLines;
	std::deque<std::function<void()>> m_takenEvents;
	std::map<onlineId_t, lobby_s> m_lobbies;
	std::vector<onlineId_t> m_lobbyList;
	std::vector<std::pair<std::string, int32_t>> m_filters;
	std::map<std::string, std::string> m_presence;
	// Refusals repeat at every pass (packets to a peer gone): counted.
	zoxOnlineRefusals m_refusals;
};
