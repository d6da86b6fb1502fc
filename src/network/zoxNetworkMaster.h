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

  The wire forms are pure functions in zoxNetworkMasterWire, shared with
  the tests and the fuzzer: integers most significant byte first; a list
  record is the address and the port as the socket layer stores them
  (network order in memory), each read as a little-endian number.

  Threads: game thread; the console's handlers while it is idle.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "network/zoxNetworkAddress.h"
#include "network/zoxNetworkResolvedHost.h"

#include <cstdint>

class zoxNetworkPacket;
class zoxNetworkSocket;
class zoxNetworkUDP;
class zoxPacket;

namespace zoxNetworkMasterWire {

inline constexpr int32_t HEARTBEAT_SIZE = 7;
inline constexpr int32_t LIST_REQUEST_SIZE = 11;
inline constexpr int32_t RECORD_SIZE = 6;
// The records one list reply can carry: a reply is read into a payload-sized
// buffer.
inline constexpr int32_t MAX_RECORDS_PER_REPLY = 1196 / RECORD_SIZE;

// The two numbers a list record carries for an address.
uint32_t AddressField(netAddress_t address);
uint16_t PortField(netAddress_t address);
netAddress_t FromFields(uint32_t addressField, uint16_t portField);

// Writers: answer the bytes written into out (room for the size above).
int32_t WriteHeartbeat(uint8_t* out, uint32_t key, uint16_t port);
int32_t WriteListRequest(uint8_t* out, uint32_t key, netAddress_t after);
void WriteRecord(uint8_t* out, netAddress_t address);

// The records of one list reply, in order, up to the end mark (a record
// whose address or port field is 0); trailing bytes short of a record are
// ignored.
struct listReply_s {
	netAddress_t records[MAX_RECORDS_PER_REPLY];
	int32_t count = 0;
	bool ended = false;
};
void ReadListReply(const uint8_t* bytes, int32_t n, listReply_s& out);

// What a master receives: a heartbeat (port) or a list request (after).
enum request_e : int32_t {
	REQUEST_NONE = 0,
	REQUEST_HEARTBEAT,
	REQUEST_LIST,
};
struct request_s {
	request_e kind = REQUEST_NONE;
	uint16_t port = 0;
	netAddress_t after;
	// Why the datagram is not a request, for REQUEST_NONE.
	const char* error = "";
};
// A datagram of exactly the heartbeat's or the list request's size, its
// type byte and the key; anything else is REQUEST_NONE with a reason.
request_s ReadRequest(const uint8_t* bytes, int32_t n, uint32_t key);

// An info reply's fields after its type byte.
struct infoReply_s {
	bool ok = false;
	zoxStr name;
	zoxStr map;
	uint8_t mode = 0;
};
// Reads from the payload's position.
infoReply_s ReadInfoReply(zoxPacket& payload);
// "Singleplayer", "Deathmatch", else "Unknown".
const char* ModeText(uint8_t mode);

}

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
