/*
 * Announces a hosted game to a master server, and fetches, challenges and prints the servers that
 * master lists. SendMasterServerHeartbeat runs on the server tick, while CheckMasterRequest
 * advances a list request begun by SendMasterServerListRequest. TickMasterServerList gathers
 * addresses in m_unchallenged; TickMasterServerEntries then challenges them and moves those that
 * answer to m_serverList. One packet object both receives and carries list requests, so its
 * contents hold only until the next receive or request. EndList leaves the socket open, and the
 * next CheckMasterRequest closes it.
 */
#include "network/zoxNetworkMaster.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "network/zoxNetwork.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkLocal.h"
#include "network/zoxNetworkUDP.h"
#include "network/zoxPacket.h"
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace datagram = zoxNetworkDatagram;
namespace wire = zoxNetworkMasterWire;

namespace {

zoxCvar sv_masterserver("sv_masterserver", CVF_STRING, "127.0.0.1:20700",
	"The master server to send heartbeats to and request lists");
// While this is false the heartbeat timer is held at zero, so after it is switched on the next
// unforced heartbeat comes a full 180 s later.
zoxCvar sv_broadcast("sv_broadcast", CVF_BOOL, "1",
	"When true, tells SDL2/DirectIP games to broadcast to the requested master server");

void MasterPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void MasterPrint(const char* fmt, ...) {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	// vsnprintf cuts longer text to 1023 characters and the terminating zero.
	char text[1024];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	// The finished text is passed through "%s" so that a percent sign in a server's name is not
	// read as a format.
	app->Printf("%s", text);
}

}

zoxNetworkMaster::infoReply_s zoxNetworkMaster::ReadInfoReply(zoxPacket& payload) {
	infoReply_s reply;
	reply.name = payload.ReadString();
	reply.map = payload.ReadString();
	reply.mode = payload.ReadByte();
	// One check after the last read covers all three fields, so callers must look at ok before
	// they use any of them.
	reply.ok = !payload.Error();
	return reply;
}

// The client.

zoxNetworkMaster::~zoxNetworkMaster() { CloseList(); }

void zoxNetworkMaster::Reset() {
	CloseList();
	// A full timer lets the next SendMasterServerHeartbeat send at once, provided heartbeats are
	// enabled and a game is hosted.
	m_fHeartbeatTimer = HEARTBEAT_SECONDS;
	m_unchallenged.Empty();
	m_serverList.Empty();
	m_iListState = STATE_IDLE;
	m_fListTimer = 0.0f;
	m_iListCounter = 0;
	m_dwChallengeKey = 0;
	m_masterAddress = netAddress_t();
	m_bHeartbeat = false;
	m_iPos = 0;
	m_fRequestDelay = 0.0f;
	m_masterHost = zoxNetworkResolvedHost();
}

// Hands packet and socket back to the transport that made them, even if zoxNetwork::cUDP has
// changed since. Clearing the pointers makes a second call harmless.
void zoxNetworkMaster::CloseList() {
	if (m_pListTransport) {
		m_pListTransport->Close(m_pListPacket, m_pListSocket);
	}
	m_pListSocket = nullptr;
	m_pListPacket = nullptr;
	m_pListTransport = nullptr;
}

// Parses the setting anew on each call, so a change takes effect with the next heartbeat or list
// request. "a:20800" gives host a and port 20800, "a:1:2" gives host a and the default port, and
// "a:" or "a:70000" fails without a lookup.
bool zoxNetworkMaster::ResolveMaster(const char* caller, netAddress_t* out) {
	const zoxStr value = sv_masterserver.GetString();
	zoxNetworkUDP* transport = zoxNetwork::cUDP;
	// host, host:port; any other count of parts keeps the default port.
	char host[zoxNetworkResolvedHost::MAX_HOST_NAME + 1] = {};
	const char* text = value.c_str();
	const char* colon = std::strchr(text, ':');
	const size_t hostLength = colon ? static_cast<size_t>(colon - text) : std::strlen(text);
	// The length must stay below the buffer size because memcpy copies no terminator; the zeroed
	// buffer supplies it.
	bool ok = transport && hostLength > 0 && hostLength < sizeof(host);
	uint16_t port = datagram::MASTER_PORT;
	if (ok) {
		std::memcpy(host, text, hostLength);
		if (colon && !std::strchr(colon + 1, ':')) {
			// A port that is not a number from 1 to 65535 would wrap or let
			// the system pick one: no master is there.
			char* end = nullptr;
			const unsigned long number = std::strtoul(colon + 1, &end, 10);
			ok = end != colon + 1 && *end == '\0' && number >= 1 && number <= 65535;
			port = static_cast<uint16_t>(number);
		}
	}
	const bool known = ok && m_masterHost.Resolve(*transport, host, port, out);
	// A name that does not resolve is kept as such: reported once, not
	// looked up again until the setting changes.
	if (!known && (!ok || m_masterHost.LookedUp())) {
		// A malformed setting never reaches the lookup and is reported on every call.
		MasterPrint("%s: Failed to resolve master server address %s\n", caller, value.c_str());
	}
	return known;
}

void zoxNetworkMaster::EnableMasterServerHeartbeat(bool enabled) { m_bHeartbeat = enabled; }

// Counts 1/60 s per call, so about 10800 calls lie between heartbeats. While heartbeats are
// disabled even force is ignored and the timer keeps its value.
void zoxNetworkMaster::SendMasterServerHeartbeat(bool force) {
	if (!m_bHeartbeat) {
		return;
	}
	if (force) {
		m_fHeartbeatTimer = HEARTBEAT_SECONDS;
	}
	zoxNetwork* session = zoxNetwork::cNet;
	if (!session || !session->IsServer() || !sv_broadcast.GetBool()) {
		// Without a hosted game the timer restarts and a forced call is lost; a later call must
		// force again to send at once.
		m_fHeartbeatTimer = 0.0f;
		return;
	}
	if (m_fHeartbeatTimer >= HEARTBEAT_SECONDS) {
		// Cleared before the lookup, so a master that does not resolve is tried again after a full
		// interval and not on every tick.
		m_fHeartbeatTimer = 0.0f;
		netAddress_t master;
		if (ResolveMaster("zoxNetwork::SendMasterServerHeartbeat", &master)) {
			uint8_t heartbeat[wire::HEARTBEAT_SIZE];
			session->SendRawPacketToAddress(
				master, heartbeat, wire::WriteHeartbeat(heartbeat, datagram::ProtocolKey(), session->ListenPort()));
		}
	}
	m_fHeartbeatTimer += TICK_SECONDS;
}

// A call during a running request is ignored. m_serverList is not emptied, so servers found by
// earlier requests stay until they answer again and are replaced.
void zoxNetworkMaster::SendMasterServerListRequest() {
	if (m_iListState != STATE_IDLE && m_iListState != STATE_NO_END) {
		return;
	}
	// Asked for by the player: look the name up again.
	m_masterHost.Forget();
	netAddress_t master;
	if (!ResolveMaster("zoxNetwork::SendMasterServerListRequest", &master)) {
		return;
	}
	CloseList();
	zoxNetworkUDP* transport = zoxNetwork::cUDP;
	// CloseList needs the transport, so it is stored even if opening fails. A socket without a
	// packet is cleaned up by CheckMasterRequest in two calls: the first goes idle, the second
	// closes.
	m_pListTransport = transport;
	m_pListSocket = transport->OpenIPSession(0);
	m_pListPacket = m_pListSocket ? transport->InitPacket() : nullptr;
	if (m_pListPacket) {
		m_pListPacket->SetAddress(master);
	}
	m_masterAddress = master;
	// Each request gets its own key. Replies are decoded with it, which ties them to the
	// challenges of this request.
	m_dwChallengeKey = zoxNetworkLocal::CreateNetworkKey();
	m_unchallenged.Empty();
	m_iListState = STATE_LISTING;
	m_fListTimer = 0.0f;
	m_iListCounter = 0;
	m_iPos = 0;
	m_fRequestDelay = 0.0f;
	NextMasterRequest(netAddress_t());
}

void zoxNetworkMaster::NextMasterRequest(netAddress_t after) {
	if (!m_pListPacket || !m_pListSocket) {
		MasterPrint("zoxNetwork::SendMasterServerListRequest: Can't send if pack data is NULL\n");
		return;
	}
	zoxPacket request(16);
	uint8_t bytes[wire::LIST_REQUEST_SIZE];
	// The request takes 11 bytes (type, key, address, port) and so fits the 16-byte packet; the
	// capacity check protects the memcpy below.
	if (!request.CopyFrom(bytes, wire::WriteListRequest(bytes, datagram::ProtocolKey(), after)) ||
		request.Length() > m_pListPacket->Capacity()) {
		MasterPrint("zoxNetwork::SendMasterServerListRequest: Failed to construct request packet (buffer error)\n");
		return;
	}
	// Receiving overwrites this same packet, so data, length and address are set afresh before
	// every send.
	std::memcpy(m_pListPacket->GetData(), request.Data(), static_cast<size_t>(request.Length()));
	m_pListPacket->SetLen(request.Length());
	m_pListPacket->SetAddress(m_masterAddress);
	m_pListSocket->SendPacket(m_pListPacket, -1);
}

// Prints the whole of m_serverList when the request finished, including servers kept from earlier
// requests, but only a notice when the master fell silent.
void zoxNetworkMaster::EndList(int32_t state) {
	m_iListState = state;
	if (state == STATE_NO_END) {
		MasterPrint("listmaster: no answer from the master server\n");
		return;
	}
	int32_t count = 0;
	for (const netEntry_t& entry : m_serverList) {
		if (entry.valid) {
			MasterPrint("%s\n", entry.display.c_str());
			++count;
		}
	}
	MasterPrint("listmaster: %d servers\n", count);
}

void zoxNetworkMaster::CheckMasterRequest() {
	if (m_iListState == STATE_IDLE || m_iListState == STATE_NO_END) {
		if (m_pListSocket || m_pListPacket) {
			CloseList();
		}
		return;
	}
	if (!m_pListSocket || !m_pListPacket) {
		m_iListState = STATE_IDLE;
		return;
	}
	if (m_iListState == STATE_LISTING) {
		TickMasterServerList();
		// If the listing ended in this call, challenging starts in the same call.
		if (m_iListState != STATE_CHALLENGING) {
			return;
		}
	}
	TickMasterServerEntries();
	// Runs after sending, so a record challenged in this call already counts 1/60 s. An answer
	// taken in the next call therefore shows 16 ms, the least a challenged server can get.
	for (unchallanged_t& record : m_unchallenged) {
		record.time += TICK_SECONDS;
	}
}

bool zoxNetworkMaster::ListSocketReceive() { return m_pListSocket->RecievePacket(m_pListPacket) > 0; }

void zoxNetworkMaster::TickMasterServerList() {
	bool fresh = false;
	wire::listReply_s reply;
	for (int32_t taken = 0; taken < MAX_DATAGRAMS_PER_TICK && ListSocketReceive(); ++taken) {
		// Only the master names servers: anyone else could make this client
		// challenge whatever address they like.
		if (!(m_pListPacket->GetAddress() == m_masterAddress)) {
			continue;
		}
		wire::ReadListReply(m_pListPacket->GetData(), m_pListPacket->GetLen(), reply);
		bool ended = reply.ended;
		for (int32_t i = 0; i < reply.count; ++i) {
			const uint32_t address = reply.records[i].ip;
			const uint16_t port = reply.records[i].port;
			bool known = false;
			// A resent page must neither add a server twice nor count as progress: with repeats
			// alone, fresh stays false and the give-up timer runs on.
			for (const unchallanged_t& record : m_unchallenged) {
				known = known || (record.address == address && record.port == port);
			}
			if (known) {
				continue;
			}
			// A master that never stops sending records is cut off here.
			if (m_unchallenged.Length() >= static_cast<uint32_t>(MAX_LIST)) {
				ended = true;
				break;
			}
			m_unchallenged.Add(unchallanged_t{address, port, 0.0f});
			fresh = true;
		}
		if (ended) {
			// A full timer skips the wait that precedes later passes, so the first challenges
			// start without delay.
			m_fListTimer = PASS_SECONDS;
			m_iListCounter = 0;
			m_iListState = STATE_CHALLENGING;
			return;
		}
	}
	// New records are progress: the give-up time starts over, and one request goes out for what
	// follows the last stored record, however many datagrams were taken.
	if (fresh) {
		m_fListTimer = 0.0f;
		m_iListCounter = 0;
		const unchallanged_t& last = m_unchallenged.Last();
		netAddress_t after;
		after.ip = last.address;
		after.port = last.port;
		NextMasterRequest(after);
		return;
	}
	if (m_fListTimer >= LIST_GIVE_UP_SECONDS) {
		EndList(STATE_NO_END);
		return;
	}
	m_fListTimer += TICK_SECONDS;
	// Asks again once per whole second of silence. At 1.01 s the 1 exceeds the counter's 0 and a
	// request goes out; at 1.02 s it no longer does.
	const int32_t seconds = static_cast<int32_t>(m_fListTimer);
	if (seconds > m_iListCounter) {
		m_iListCounter = seconds;
		netAddress_t after;
		if (!m_unchallenged.IsEmpty()) {
			after.ip = m_unchallenged.Last().address;
			after.port = m_unchallenged.Last().port;
		}
		NextMasterRequest(after);
	}
}

// The challenge is encoded with the protocol key and carries this request's own key, with which
// the answers are decoded.
void zoxNetworkMaster::SendChallenge(const unchallanged_t& record) {
	zoxPacket challenge(datagram::MAX_PAYLOAD);
	challenge.WriteByte(datagram::TYPE_CHALLENGE);
	challenge.Writeuint32(m_dwChallengeKey);
	uint8_t bytes[datagram::MAX_SIZE];
	const int32_t length =
		challenge.Error() ? -1 : datagram::Encode(challenge.Data(), challenge.Length(), datagram::ProtocolKey(), bytes);
	if (length < 0) {
		MasterPrint("zoxNetwork::TickMasterServerEntries: Failed to construct challenge packet (buffer error)\n");
		return;
	}
	netAddress_t to;
	to.ip = record.address;
	to.port = record.port;
	m_pListSocket->SendPacket(bytes, length, to, -1);
}

// Takes waiting answers first, then waits, sends at most one challenge, or closes a pass.
void zoxNetworkMaster::TickMasterServerEntries() {
	if (m_unchallenged.IsEmpty()) {
		m_iPos = 0;
		EndList(STATE_IDLE);
		return;
	}
	zoxPacket payload(datagram::MAX_PAYLOAD);
	for (int32_t taken = 0; taken < MAX_DATAGRAMS_PER_TICK && m_iListState == STATE_CHALLENGING && ListSocketReceive();
		 ++taken) {
		if (datagram::Decode(m_pListPacket->GetData(), m_pListPacket->GetLen(), m_dwChallengeKey, payload) !=
				datagram::RESULT_OK ||
			payload.ReadByte() != datagram::TYPE_CHALLENGE) {
			continue;
		}
		const netAddress_t from = m_pListPacket->GetAddress();
		uint32_t index = 0;
		while (index < m_unchallenged.Length() &&
			   !(m_unchallenged[index].address == from.ip && m_unchallenged[index].port == from.port)) {
			++index;
		}
		// Only a listed server still waiting is heard: anything else would
		// let one sender fill the list (or answer many times).
		if (index == m_unchallenged.Length()) {
			continue;
		}
		netEntry_t entry;
		entry.ping = m_unchallenged[index].time;
		// Removed before the reply is parsed, so a server whose reply turns out malformed is not
		// challenged again in this request.
		m_unchallenged.RemoveAt(index, 1);
		// With m_iPos 3, removing index 1 moves the record at 3 down to 2; m_iPos must follow, or
		// this pass would skip that server.
		if (static_cast<int32_t>(index) < m_iPos) {
			--m_iPos;
		}
		ProcessBroadcast(entry, payload, from);
		if (!entry.valid) {
			continue;
		}
		bool replaced = false;
		for (netEntry_t& kept : m_serverList) {
			if (!replaced && kept.address == from) {
				kept = entry;
				replaced = true;
			}
		}
		if (!replaced) {
			m_serverList.Add(entry);
		}
	}
	// For 3 s after a pass only answers are taken, which gives slow servers time before they are
	// challenged again.
	if (m_fListTimer < PASS_SECONDS) {
		m_fListTimer += TICK_SECONDS;
		return;
	}
	if (m_iPos < static_cast<int32_t>(m_unchallenged.Length())) {
		m_fRequestDelay += TICK_SECONDS;
		// Two ticks of 0.0167 s are needed to reach 0.03 s, so about 30 challenges go out per
		// second.
		if (m_fRequestDelay < CHALLENGE_DELAY) {
			return;
		}
		if (!m_pListPacket) {
			MasterPrint("zoxNetwork::TickMasterServerEntries: Can't send if pack data is NULL\n");
			return;
		}
		unchallanged_t& record = m_unchallenged[static_cast<uint32_t>(m_iPos)];
		SendChallenge(record);
		record.time = 0.0f;
		++m_iPos;
		m_fRequestDelay = 0.0f;
		if (m_iPos < static_cast<int32_t>(m_unchallenged.Length())) {
			return;
		}
	}
	// Reached when the last record was challenged, or when answers shortened the list down to
	// m_iPos.
	m_iPos = 0;
	m_fListTimer = 0.0f;
	const int32_t passesBefore = m_iListCounter++;
	// The counter reads 0, 1 and 2 at the end of the first three passes, so the third is the last
	// even if some servers stayed silent.
	if (passesBefore > 1 || m_unchallenged.IsEmpty()) {
		m_unchallenged.Empty();
		EndList(STATE_IDLE);
	}
}

// Sets valid last, so an entry left false must not be used. A ping of 0.25 s and mode 1 display as
// "[name] (250ms) map : Free for all".
void zoxNetworkMaster::ProcessBroadcast(netEntry_t& entry, zoxPacket& reply, netAddress_t from) {
	entry.valid = false;
	const infoReply_s info = ReadInfoReply(reply);
	if (!info.ok) {
		return;
	}
	entry.name = info.name;
	entry.map = info.map;
	entry.address = from;
	entry.mode = wire::ModeText(info.mode);
	// Remote text goes in as an argument, never as the format.
	entry.display = zoxStr::Format("[%s] (%dms) %s : %s", entry.name.c_str(), static_cast<int32_t>(entry.ping * 1000.0f),
		entry.map.c_str(), entry.mode.c_str());
	entry.valid = true;
}

// The instance and its commands.

namespace {

zoxNetworkMaster zoxMasterServerInstance;  // NOLINT(readability-identifier-naming)

void ListMaster() { zoxNetwork::cMaster->SendMasterServerListRequest(); }

// Kept for the console's command list; the master is told by the heartbeat.
void TestBroadcast() {}

zoxCommandItem g_listMaster("listmaster", &ListMaster);
zoxCommandItem g_testBroadcast("testbroadcast", &TestBroadcast);

}

// The address of a static object is a constant, so this pointer is set before any constructor runs
// at startup.
zoxNetworkMaster* zoxNetwork::cMaster = &zoxMasterServerInstance;
