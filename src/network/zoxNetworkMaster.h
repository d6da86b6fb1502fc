#pragma once
/*
  zoxNetworkMaster: the master-server client, one instance reached through
  zoxNetwork::cMaster. While this machine hosts a direct-IP game it sends
  the master a heartbeat every 180 s from the game's own socket; on
  `listmaster` it fetches the master's list of server addresses page by
  page on a socket of its own, then challenges every listed server for its
  name, map and rule set and keeps the answers, with their round trips, in
  the server list.

  The master is an outside service, so everything it sends is suspect: list
  replies count only from the master's own address and port, the address
  list is deduplicated and capped at MAX_LIST records (more is taken as the
  end of the list), and an info reply counts only from a listed server not
  yet answered; an answer from a server already in the server list replaces
  its entry. The master's host name is looked up once per value of
  sv_masterserver (a lookup may wait on the system's resolver), and a name
  that does not resolve is reported once.

  List states: 0 idle, 1 fetching addresses, 2 challenging, 3 the master
  stopped answering before the end of its list. Time counts 1/60 s per call
  of CheckMasterRequest (the session's Tick) and SendMasterServerHeartbeat
  (its server tick), never measured time.

  The master's datagrams are read and written by zoxNetworkMasterWire.

  Threads: game thread; the console's handlers while it is idle.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "network/zoxNetworkAddress.h"
#include "network/zoxNetworkMasterWire.h"
#include "network/zoxNetworkResolvedHost.h"

#include <cstdint>

class zoxNetworkPacket;
class zoxNetworkSocket;
class zoxNetworkUDP;
class zoxPacket;

class zoxNetworkMaster {
public:
	struct unchallanged_t {
		uint32_t address = 0;
		uint16_t port = 0;
		// Seconds since its challenge went out.
		float time = 0.0f;
	};
	struct netEntry_t {
		bool valid = false;
		float ping = 0.0f;
		zoxStr name;
		zoxStr map;
		zoxStr mode;
		netAddress_t address;
		zoxStr display;
	};

	static constexpr int32_t STATE_IDLE = 0;
	static constexpr int32_t STATE_LISTING = 1;
	static constexpr int32_t STATE_CHALLENGING = 2;
	static constexpr int32_t STATE_NO_END = 3;
	static constexpr float TICK_SECONDS = 1.0f / 60.0f;
	static constexpr float HEARTBEAT_SECONDS = 180.0f;
	static constexpr float LIST_GIVE_UP_SECONDS = 5.0f;
	static constexpr float PASS_SECONDS = 3.0f;
	static constexpr float CHALLENGE_DELAY = 0.03f;
	static constexpr int32_t MAX_LIST = 1024;

	zoxNetworkMaster() = default;
	~zoxNetworkMaster();
	zoxNetworkMaster(const zoxNetworkMaster&) = delete;
	zoxNetworkMaster& operator=(const zoxNetworkMaster&) = delete;

	void EnableMasterServerHeartbeat(bool enabled);
	// The heartbeat step of every server tick; force sends at once.
	void SendMasterServerHeartbeat(bool force);
	// Starts a list request in state 0 or 3.
	void SendMasterServerListRequest();
	void NextMasterRequest(netAddress_t after);
	// The per-frame step, in every session state.
	void CheckMasterRequest();
	void TickMasterServerList();
	void TickMasterServerEntries();
	// An info reply's fields after its type byte, read from the payload's
	// position.
	struct infoReply_s {
		bool ok = false;
		zoxStr name;
		zoxStr map;
		uint8_t mode = 0;
	};
	static infoReply_s ReadInfoReply(zoxPacket& payload);
	// Fills the entry from an info reply read at its position; the entry's
	// ping is set before.
	static void ProcessBroadcast(netEntry_t& entry, zoxPacket& reply, netAddress_t from);

	// The master's address from "host", "host:port" (anything else: port
	// 20700, the first part the host); false, with a message naming the
	// caller, when it does not resolve.
	bool ResolveMaster(const char* caller, netAddress_t* out);

	int32_t ListState() const { return m_iListState; }
	float HeartbeatTimer() const { return m_fHeartbeatTimer; }
	bool HeartbeatEnabled() const { return m_bHeartbeat; }
	const zoxArray<unchallanged_t>& Unchallenged() const { return m_unchallenged; }
	const zoxArray<netEntry_t>& ServerList() const { return m_serverList; }
	uint32_t ChallengeKey() const { return m_dwChallengeKey; }
	bool ListSocketOpen() const { return m_pListSocket != nullptr; }
	// Back to the state at start, the list socket closed (tests, shutdown).
	void Reset();

private:
	void CloseList();
	void EndList(int32_t state);
	bool ListSocketReceive();
	void SendChallenge(const unchallanged_t& record);

	float m_fHeartbeatTimer = HEARTBEAT_SECONDS;
	zoxNetworkSocket* m_pListSocket = nullptr;
	zoxNetworkPacket* m_pListPacket = nullptr;
	// The transport the list socket came from; it must also close it.
	zoxNetworkUDP* m_pListTransport = nullptr;
	zoxArray<unchallanged_t> m_unchallenged;
	zoxArray<netEntry_t> m_serverList;
	int32_t m_iListState = STATE_IDLE;
	float m_fListTimer = 0.0f;
	int32_t m_iListCounter = 0;
	uint32_t m_dwChallengeKey = 0;
	netAddress_t m_masterAddress;
	bool m_bHeartbeat = false;
	int32_t m_iPos = 0;
	float m_fRequestDelay = 0.0f;
	zoxNetworkResolvedHost m_masterHost;
};
