// The session: starting and stopping a server or a connection, the
// connections asked for at start or deferred, kicks and bans, each tick's
// order, and the console's commands. Its nodes, handshake, datagrams and
// reliable channel are in the zoxNetworkLocal*.cpp beside it.
#include "network/zoxNetworkLocal.h"
#include "network/zoxNetworkRegister.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxStatManager.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkMaster.h"
#include "network/zoxNetworkPrint.h"
#include "network/zoxNetworkReasons.h"
#include "network/zoxNetworkReliable.h"
#include "network/zoxNetworkUDP.h"
#include "network/zoxNetworkUDPPair.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialSignIn.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <strings.h>

namespace {

namespace datagram = zoxNetworkDatagram;
namespace reliable = zoxNetworkReliable;
using zoxNetworkPrint::Print;
using zoxNetworkPrint::Warn;

// A whole decimal number from lo to hi; false for anything else (signs,
// spaces, trailing text, overflow).
bool ReadNumber(const char* text, uint64_t lo, uint64_t hi, uint64_t* out) {
	if (!text || !*text) {
		return false;
	}
	uint64_t value = 0;
	for (const char* at = text; *at; ++at) {
		if (*at < '0' || *at > '9') {
			return false;
		}
		const uint64_t digit = static_cast<uint64_t>(*at - '0');
		// Tests for overflow before multiplying. With 1844674407370955161 read so far, a next
		// digit 5 gives exactly UINT64_MAX and passes, while 6 is refused.
		if (value > (UINT64_MAX - digit) / 10) {
			return false;
		}
		value = value * 10 + digit;
	}
	// The result is written only after this check, so a caller's default survives a refused text.
	if (value < lo || value > hi) {
		return false;
	}
	*out = value;
	return true;
}

// A name that finds no address is no silent server: the player is told
// which, so that a slip in typing is not taken for a game that is down.
void NotifyNoAddress(const char* host) {
	char text[320];
	std::snprintf(text, sizeof(text), "No address for \"%s\"", host);
	zoxNetworkGame::cGame->Notify("Failed to connect", text, zoxNetworkGame::NOTICE_INFO);
}

bool IsDottedAddress(const char* text) {
	unsigned parts[4];
	char tail;
	if (!text || std::sscanf(text, "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) {
		return false;
	}
	// Three digits can still reach 999, so each part is checked against 255.
	for (const unsigned part : parts) {
		if (part > 255) {
			return false;
		}
	}
	return true;
}

// The argument after the option, or null when the option is missing or last.
const char* ArgumentAfter(const char* option, bool* present) {
	*present = false;
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app || !app->m_ppArgv) {
		return nullptr;
	}
	// Starts at 1 to pass over the program's own name. The first match wins, whatever its letter
	// case.
	for (int32_t i = 1; i < app->m_iArgc; ++i) {
		if (app->m_ppArgv[i] && strcasecmp(app->m_ppArgv[i], option) == 0) {
			*present = true;
			// An option in last place gives null with present already set, which lets callers tell
			// a missing value from a missing option.
			return i + 1 < app->m_iArgc ? app->m_ppArgv[i + 1] : nullptr;
		}
	}
	return nullptr;
}

// "+connect_lobby <id>": the lobby, or 0 (with one warning) when it is no
// number or missing.
uint64_t FastTrackLobby(bool* asked) {
	const char* text = ArgumentAfter("+connect_lobby", asked);
	uint64_t lobby = 0;
	if (*asked && !ReadNumber(text, 1, UINT64_MAX, &lobby)) {
		// Init and CheckConnects both read the option; the flag keeps the second reading from
		// repeating the warning.
		static bool warned = false;
		if (!warned) {
			warned = true;
			Warn("\"+connect_lobby\" needs a lobby number; no lobby is joined\n");
		}
		return 0;
	}
	return lobby;
}

// A null answer means either no option or an option without a host; asked tells the two apart.
const char* FastTrackAddress(bool* asked) {
	const char* text = ArgumentAfter("-connect", asked);
	if (*asked && (!text || !*text)) {
		static bool warned = false;
		if (!warned) {
			warned = true;
			Warn("\"-connect\" needs a host; no connection is made\n");
		}
		return nullptr;
	}
	return text;
}

// Null when there is no network game, and also when cNet holds another implementation such as a
// test's, so each command has to check the answer.
zoxNetworkLocal* Session() {
	return dynamic_cast<zoxNetworkLocal*>(zoxNetwork::cNet);
}

}

// A server's changed setting goes to its clients (game message 0).
void zoxNetworkLocal::UpdateCvar(const char* name, const char* value) {
	if (m_iState == STATE_SERVER) {
		zoxNetworkGame::cGame->SendCvar(name, value);
	}
}

// The counter is made at the first call and not as a static object, so it does not depend on the
// order in which files run their static constructors.
zoxStatBitstreamCounter& StatNetworkSent() {
	static zoxStatBitstreamCounter* counter =
		new zoxStatBitstreamCounter("Sent", *zoxStatManager::GetProgramGroup("network"));
	return *counter;
}

zoxStatBitstreamCounter& StatNetworkRecv() {
	static zoxStatBitstreamCounter* counter =
		new zoxStatBitstreamCounter("Received", *zoxStatManager::GetProgramGroup("network"));
	return *counter;
}

zoxNetworkLocal::zoxNetworkLocal()
	: m_payload(datagram::MAX_PAYLOAD), m_scratch(datagram::MAX_PAYLOAD), m_message(datagram::MAX_PAYLOAD),
	  m_pingList(datagram::MAX_PAYLOAD), m_bulk(datagram::MAX_PAYLOAD), m_entry(reliable::SLOT_SIZE),
	  m_ack(datagram::MAX_PAYLOAD) {
	// Each node knows its own slot, and starts with the key used between peers that have no
	// connection yet.
	for (int32_t i = 0; i < NODE_COUNT; ++i) {
		m_nodes[i].index = i;
		m_nodes[i].key = datagram::PROTOCOL_KEY;
	}
}

// The shutdown is quiet, so the game is not called back through SessionEnded while the session is
// being destroyed.
zoxNetworkLocal::~zoxNetworkLocal() {
	if (m_iState != STATE_OFF) {
		Shutdown(true);
	}
}

// Starting and stopping.

int32_t zoxNetworkLocal::StartServer(netConnectType_t type, uint16_t port) {
	// A running session's socket would otherwise stay open, holding its port.
	if (m_iState != STATE_OFF) {
		Shutdown(true);
	}
	Reset();
	if (type == NET_CONNECT_MANAGED) {
		m_pTransport = cUDPManaged;
		// A managed server ignores the port it was asked for and starts its search at the default
		// one.
		port = datagram::DEFAULT_PORT;
	} else {
		m_pTransport = cUDP;
		if (port == 0) {
			Print("zoxNetwork::StartIPServer: Port 0 is an automatic assignment port and can't be used for a host, "
				  "switching to %d\n",
				datagram::DEFAULT_PORT);
			port = datagram::DEFAULT_PORT;
		} else if (port < 1024) {
			Print("zoxNetwork::StartIPServer: Port %d is a registered IANA port, switching to %d\n", port,
				datagram::DEFAULT_PORT);
			port = datagram::DEFAULT_PORT;
		}
	}
	m_wListenPort = port;
	uint16_t chosen = port;
	if (type == NET_CONNECT_MANAGED && cUDPManaged && cUDP && cUDPManaged != cUDP) {
		// A lobby's game also takes players who join by address, on the port
		// it names; without a port of its own it still serves its lobby.
		static zoxNetworkUDPPair paired(*cUDPManaged, *cUDP);
		// The static is constructed at the first hosting only, so it is assigned again for the
		// transports in force now. It has to outlive this call because m_pTransport may point to
		// it.
		paired = zoxNetworkUDPPair(*cUDPManaged, *cUDP);
		m_pSocket = OpenFirstFreePort(paired, port, PORT_TRIES, &chosen);
		if (m_pSocket) {
			m_pTransport = &paired;
		} else {
			Warn("No port from %d to %d for players joining by address; the lobby's game goes on without them\n",
				port, port + PORT_TRIES - 1);
		}
	}
	// Reached by a direct server, and by a managed one whose pair found no port or was not built.
	// In the latter case m_pTransport is still cUDPManaged.
	if (!m_pSocket) {
		m_pSocket = m_pTransport ? OpenFirstFreePort(*m_pTransport, port, PORT_TRIES, &chosen) : nullptr;
	}
	if (!m_pSocket) {
		// Out of ports is the player's problem to fix, not a reason to end.
		const char* text = zoxStr::Format("Failed to allocate a port for the server (%d - %d)", port, port + PORT_TRIES);
		Warn("%s\n", text);
		zoxNetworkGame::cGame->Notify("Failed to host", text, zoxNetworkGame::NOTICE_INFO);
		m_pTransport = nullptr;
		return -1;
	}
	// The search may have moved past the port asked for; ListenPort and the message below need the
	// one really opened.
	m_wListenPort = chosen;
	m_pPacket = m_pTransport->InitPacket();
	static std::random_device device;
	// Each server start draws a new 64-bit secret from two random values, so cookies do not carry
	// over from an earlier server.
	m_qwCookieSecret = (static_cast<uint64_t>(device()) << 32) ^ device();
	m_dCookieClock = 0.0;
	// With the pair in use m_pTransport differs from cUDPManaged, so this branch reports a lobby
	// server that takes no players by address.
	if (m_pTransport == cUDPManaged) {
		Print("Server spawned for its lobby only\n");
	} else {
		Print("Server spawned on port %d\n", m_wListenPort);
	}
	m_iState = STATE_SERVER;
	SetLocalNode(0);
	// Lobby games are found through the online service, direct-IP ones
	// through the master server.
	cMaster->EnableMasterServerHeartbeat(type != NET_CONNECT_MANAGED);
	if (type == NET_CONNECT_MANAGED) {
		zoxNetworkLobbyLink::cLink->CreateNewLobby();
	} else {
		cMaster->SendMasterServerHeartbeat(true);
	}
	return 0;
}

// Port 0 leaves the choice of a local port to the system, as a client needs no fixed one. On
// failure, whatever was opened is closed again and the state is not touched.
bool zoxNetworkLocal::OpenClientSocket(netAddress_t peer) {
	m_pSocket = m_pTransport ? m_pTransport->OpenIPSession(0) : nullptr;
	m_pPacket = m_pSocket ? m_pTransport->InitPacket() : nullptr;
	// One test covers a missing transport, socket and packet, because each null leads to a null
	// packet.
	if (!m_pPacket) {
		CloseTransport();
		return false;
	}
	m_pPacket->SetAddress(peer);
	return true;
}

// Ends whatever runs first, then resolves the host and opens a socket. No request is sent here:
// the state set below makes the next Tick hand over to TickConnect. False means that no attempt is
// under way.
bool zoxNetworkLocal::StartConnect(const char* host, uint16_t port) {
	Shutdown(false);
	Reset();
	m_pTransport = cUDP;
	netAddress_t peer;
	if (!host || !m_pTransport || !m_pTransport->ResolveHost(&peer, host, port)) {
		m_pTransport = nullptr;
		return false;
	}
	m_peer = peer;
	if (!OpenClientSocket(peer)) {
		return false;
	}
	m_iState = STATE_CONNECTING;
	m_dwKey = CreateNetworkKey();
	// A new attempt has no cookie yet; the server hands one out in answer to the first request.
	m_dwCookie = 0;
	m_fConnectTimer = 0.0f;
	m_iNextConnectSecond = 0;
	return true;
}

bool zoxNetworkLocal::StartManagedConnect(uint64_t lobbyId) {
	Shutdown(false);
	Reset();
	m_pTransport = cUDPManaged;
	// The peer is the lobby's id at this point, not a machine's, which is why the state below is
	// STATE_JOINING and not STATE_CONNECTING.
	m_peer = netAddress_t::FromId(lobbyId);
	if (!OpenClientSocket(m_peer)) {
		zoxNetworkGame::cGame->Notify("Failed to connect", "Online lobbies are not available", zoxNetworkGame::NOTICE_INFO);
		return false;
	}
	m_iState = STATE_JOINING;
	m_dwKey = CreateNetworkKey();
	m_dwCookie = 0;
	m_fConnectTimer = 0.0f;
	m_iNextConnectSecond = 0;
	return true;
}

bool zoxNetworkLocal::StartManagedConnectActive() {
	if (m_iState != STATE_OFF) {
		Shutdown(true);
	}
	Reset();
	m_pTransport = cUDPManaged;
	zoxNetworkLobbyLink* lobby = zoxNetworkLobbyLink::cLink;
	m_peer = netAddress_t::FromId(lobby->Owner());
	if (!OpenClientSocket(m_peer)) {
		return false;
	}
	// A machine already in the lobby goes straight to connecting to its owner; otherwise the join
	// has to finish first.
	m_iState = lobby->State() == zoxNetworkLobbyLink::STATE_JOINED ? STATE_CONNECTING : STATE_JOINING;
	m_dwKey = CreateNetworkKey();
	m_dwCookie = 0;
	m_fConnectTimer = 0.0f;
	m_iNextConnectSecond = 0;
	return true;
}

// A transport closes its own packet and socket; without one they are deleted directly, which is
// harmless for null. Clearing both pointers keeps a second call from freeing them twice.
// m_pTransport itself stays as it is.
void zoxNetworkLocal::CloseTransport() {
	if (m_pTransport) {
		m_pTransport->Close(m_pPacket, m_pSocket);
	} else {
		delete m_pPacket;
		delete m_pSocket;
	}
	m_pPacket = nullptr;
	m_pSocket = nullptr;
}

void zoxNetworkLocal::LeaveLobby() {
	zoxNetworkLobbyLink::cLink->Leave();
	zoxNetworkLobbyLink::cLink->CleanUp();
}

// Overwrites the shared m_message, so a caller must not have a message of its own waiting there.
// The datagram goes out LEAVE_REPEATS times because nothing here waits for an acknowledgement and
// a single one could be lost.
void zoxNetworkLocal::SendLeave(netNode_s& node, const char* reason) {
	m_message.Clear();
	m_message.WriteByte(datagram::TYPE_LEAVE);
	if (reason) {
		m_message.WriteString(zoxStr(reason), MAX_REASON);
	}
	for (int32_t i = 0; i < LEAVE_REPEATS; ++i) {
		SendPacketToNode(&node, m_message);
	}
}

// True leaves out the log line and the game's SessionEnded callback. Leave datagrams are sent in
// either case, and each path leaves the lobby, even when no session runs.
void zoxNetworkLocal::Shutdown(bool quiet) {
	switch (m_iState) {
	case STATE_OFF:
		LeaveLobby();
		return;
	case STATE_CONNECTING:
	case STATE_JOINING:
		// An attempt that never became a session ends without leave datagrams and without
		// SessionEnded, whatever the flag says.
		CloseTransport();
		m_dwKey = CreateNetworkKey();
		LeaveLobby();
		m_iState = STATE_OFF;
		return;
	case STATE_SERVER:
		// The leave datagrams need the open socket and the node table, so they go out before
		// CloseTransport and Reset.
		for (netNode_s& node : m_nodes) {
			if (node.state == NODE_CONNECTED) {
				SendLeave(node);
			}
		}
		break;
	case STATE_CLIENT:
		SendLeave(m_nodes[m_iServerNode]);
		break;
	default:
		break;
	}
	CloseTransport();
	Reset();
	if (!quiet) {
		Print("zoxNetwork::Shutdown(): Network shutdown\n");
		// Called after the socket is closed and the session reset, so the game does not go back to
		// its title screen with the old connection still open.
		zoxNetworkGame::cGame->SessionEnded();
	}
	LeaveLobby();
}

// Only reports whether a connection was asked for; CheckConnects makes it later. The tests stop at
// the first hit, so a valid lobby number leaves "-connect" unread, and either option leaves a
// pending join request unread.
bool zoxNetworkLocal::Init() {
	bool lobbyAsked = false;
	bool addressAsked = false;
	const bool fastTrack = FastTrackLobby(&lobbyAsked) != 0 || FastTrackAddress(&addressAsked) != nullptr;
	uint64_t lobby = 0;
	const bool join = fastTrack || zoxNetworkLobbyLink::cLink->CheckJoinRequest(&lobby);
	zoxNetworkLobbyLink::cLink->Listen();
	return join;
}

// Copies the host, because the caller's text may be gone when the connection is made. A second
// call replaces the first.
void zoxNetworkLocal::DeferConnect(const char* host, uint16_t port) {
	std::snprintf(m_szDeferredHost, sizeof(m_szDeferredHost), "%s", host ? host : "");
	m_wDeferredPort = port;
	m_bConnectDeferred = true;
}

// Goes through the sources in a fixed order: the command line, at the first call only, then a
// deferred connectip, then a join request from the online service. True means that an attempt was
// started by this call.
bool zoxNetworkLocal::CheckConnects() {
	if (m_bFirstConnectCheck) {
		// Cleared before the attempt, so a command line that fails is not tried again.
		m_bFirstConnectCheck = false;
		bool lobbyAsked = false;
		const uint64_t lobby = FastTrackLobby(&lobbyAsked);
		if (lobby != 0) {
			Print("Fast tracking to lobby %" PRIu64 "\n", lobby);
			return StartManagedConnect(lobby);
		}
		bool addressAsked = false;
		const char* address = FastTrackAddress(&addressAsked);
		// Asking for a lobby rules out "-connect", even when the lobby number was refused.
		if (!lobbyAsked && address) {
			char host[256];
			// Works on a copy so that the colon can be overwritten without changing the program's
			// arguments: "gamehost:5030" becomes host "gamehost" and port 5030.
			std::snprintf(host, sizeof(host), "%s", address);
			uint16_t port = datagram::DEFAULT_PORT;
			if (char* colon = std::strchr(host, ':')) {
				*colon = '\0';
				uint64_t number = 0;
				if (!std::strchr(colon + 1, ':')) {
					if (!ReadNumber(colon + 1, 1, 65535, &number)) {
						Warn("\"-connect %s\": the port is no number from 1 to 65535; no connection is made\n", address);
						return false;
					}
					port = static_cast<uint16_t>(number);
				}
			}
			return StartConnect(host, port);
		}
	}
	// Asks without force: connectip already asked the game to return to the title screen, and this
	// only waits until it is there.
	if (m_bConnectDeferred && m_iState == STATE_OFF && zoxNetworkGame::cGame->ReadyToConnect(false)) {
		// Cleared first, so a name that does not resolve is reported once and not tried at every
		// check.
		m_bConnectDeferred = false;
		if (StartConnect(m_szDeferredHost, m_wDeferredPort)) {
			return true;
		}
		Print("connectip: no address for \"%s\"\n", m_szDeferredHost);
		NotifyNoAddress(m_szDeferredHost);
		return false;
	}
	uint64_t lobby = 0;
	zoxNetworkLobbyLink* link = zoxNetworkLobbyLink::cLink;
	if (link->CheckJoinRequest(&lobby)) {
		Print("Got join request for lobby %" PRIu64 "\n", lobby);
		zoxStr why;
		// A refusal drops the request whether or not it comes with a reason; the player sees a
		// notice only when there is one.
		if (!zoxSocial::cSignIn->CheckMultiplayerPermissions(why, true)) {
			if (!why.IsEmpty()) {
				zoxNetworkGame::cGame->ClearMenus();
				zoxNetworkGame::cGame->Notify("Unable to join lobby", why.c_str(), zoxNetworkGame::NOTICE_INFO);
			}
			link->ClearJoinRequest();
			return false;
		}
		if (!zoxNetworkGame::cGame->ReadyToConnect(true)) {
			// The request is kept here, so a later check takes it up again once the game is back
			// on the title screen.
			return false;
		}
		// Cleared before connecting, or the next check would find the same request and start over.
		link->ClearJoinRequest();
		return StartManagedConnect(lobby);
	}
	return false;
}

void zoxNetworkLocal::UpdateGameInfo(const char* key, int value) {
	// Lobby data is written only by a hosting machine that is in its lobby; at other times the
	// change is dropped, not stored for later.
	if (m_iState == STATE_SERVER && zoxNetworkLobbyLink::cLink->State() == zoxNetworkLobbyLink::STATE_JOINED) {
		zoxNetworkLobbyLink::cLink->UpdateGameInfo(key, value);
	}
}

void zoxNetworkLocal::UpdateGameInfo(const char* key, const char* value) {
	if (m_iState == STATE_SERVER && zoxNetworkLobbyLink::cLink->State() == zoxNetworkLobbyLink::STATE_JOINED) {
		zoxNetworkLobbyLink::cLink->UpdateGameInfo(key, value);
	}
}

// A player is removed together with the machine that controls it, so others playing on that
// machine go too. A player no node holds is dropped through the game alone. Without a session the
// reason is REMOVED instead of KICKED, and a client does nothing.
void zoxNetworkLocal::Kick(int32_t player) {
	if (m_iState == STATE_SERVER) {
		for (netNode_s& node : m_nodes) {
			for (const int32_t held : node.players) {
				if (held == player) {
					DisconnectNode(node, zoxNetworkReasons::KICKED);
					if (zoxNetworkLobbyLink::cLink->State() == zoxNetworkLobbyLink::STATE_JOINED) {
						zoxNetworkLobbyLink::cLink->Kick(node.address.Id());
					}
					// Returns at once, because the loops would otherwise go on over the player
					// list of a node that was just disconnected.
					return;
				}
			}
		}
		zoxNetworkGame::cGame->DropPlayer(player, zoxNetworkReasons::KICKED);
	} else if (m_iState == STATE_OFF) {
		zoxNetworkGame::cGame->DropPlayer(player, zoxNetworkReasons::REMOVED);
	}
}

// Entries are compared as text, so callers must pass the plain form without leading zeros that
// BanIP builds. An address already listed is not added twice.
void zoxNetworkLocal::BanAddress(const char* dotted) {
	for (const zoxStr& entry : m_banned) {
		if (std::strcmp(entry.c_str(), dotted) == 0) {
			return;
		}
	}
	m_banned.Add(zoxStr(dotted));
}

// Ticking.

void zoxNetworkLocal::Tick() {
	// A server list can be fetched with or without a game.
	cMaster->CheckMasterRequest();
	if (m_iState == STATE_OFF) {
		return;
	}
	// Messages are run before the switch reads m_iState, so a state they change is acted on in the
	// same tick.
	CheckForMessages();
	TickPing();
	switch (m_iState) {
	case STATE_CONNECTING:
	case STATE_JOINING:
		TickConnect();
		break;
	case STATE_CLIENT:
		TickClient();
		break;
	case STATE_SERVER:
		TickServer();
		break;
	default:
		break;
	}
}

// Push runs before the statistics, so what it sends is counted in the second that may close here.
void zoxNetworkLocal::EndTick() {
	Push();
	AdvanceStatistics();
}

void zoxNetworkLocal::AdvanceStatistics() {
	// A second is measured in calls of TICK_SECONDS each, not by a clock, so the figures stand
	// still while no game ticks run.
	m_fStatisticsTimer += TICK_SECONDS;
	if (m_fStatisticsTimer >= 1.0f) {
		m_sentLastSecond.exchange(m_qwSent);
		m_receivedLastSecond.exchange(m_qwReceived);
		// The counters take 32-bit values; larger totals are held at INT32_MAX instead of wrapping
		// to negative numbers.
		StatNetworkSent().Set(static_cast<int32_t>(m_qwSent < INT32_MAX ? m_qwSent : INT32_MAX));
		StatNetworkRecv().Set(static_cast<int32_t>(m_qwReceived < INT32_MAX ? m_qwReceived : INT32_MAX));
		m_qwSent = 0;
		m_qwReceived = 0;
		m_fStatisticsTimer = 0.0f;
	}
}

// The session and its console commands.

namespace {

// The one session of the program. It becomes reachable when RegisterSession stores its address,
// and its destructor closes a session still running at exit.
zoxNetworkLocal g_session;

void SpawnIPServer() {
	if (zoxNetworkLocal* session = Session()) {
		session->StartServer(NET_CONNECT_IP, datagram::DEFAULT_PORT);
	}
}

void ConnectIP() {
	zoxNetworkLocal* session = Session();
	const zoxCommand* commands = zox::cCommands;
	uint64_t port = datagram::DEFAULT_PORT;
	// The port is optional. ReadNumber leaves it alone unless the text is valid, so the default
	// stands when none is given; a bad port prints the usage line.
	if (commands->GetArgc() < 2 || (commands->GetArgc() > 2 && !ReadNumber(commands->GetArgv(2), 1, 65535, &port))) {
		Print("connectip <hostname/IP> [port = %i]\n", datagram::DEFAULT_PORT);
		return;
	}
	char host[256];
	std::snprintf(host, sizeof(host), "%s", commands->GetArgv(1));
	if (!session) {
		return;
	}
	// The force flag sends the game back to the title screen. If it is not there yet, the request
	// is stored and CheckConnects finishes it.
	if (!zoxNetworkGame::cGame->ReadyToConnect(true)) {
		// Signing in, or leaving a level: the title screen connects.
		session->DeferConnect(host, static_cast<uint16_t>(port));
		Print("connectip: connecting to %s port %u once the game is ready\n", host, static_cast<unsigned>(port));
		return;
	}
	if (!session->StartConnect(host, static_cast<uint16_t>(port))) {
		// Nothing is under way, so nothing could cancel a waiting notice.
		Print("connectip: no address for \"%s\"\n", host);
		NotifyNoAddress(host);
		return;
	}
	// Shown only with an attempt under way, because this kind has no entry and closing it ends the
	// session.
	zoxNetworkGame::cGame->Notify(nullptr, "$mp_lobby_connectingelps", zoxNetworkGame::NOTICE_NONE);
}

void NetShutdown() {
	if (zoxNetwork::cNet) {
		// Goes through cNet and not Session, so it works for any implementation. False lets the
		// game return to its title screen.
		zoxNetwork::cNet->Shutdown(false);
	}
}

void BanIP() {
	zoxNetworkLocal* session = Session();
	const zoxCommand* commands = zox::cCommands;
	if (commands->GetArgc() < 2 || !IsDottedAddress(commands->GetArgv(1))) {
		Print("banip <a.b.c.d>\n");
		return;
	}
	if (session) {
		// Read back through the same form the server compares against.
		unsigned parts[4];
		std::sscanf(commands->GetArgv(1), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
		char dotted[16];
		std::snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
		session->BanAddress(dotted);
		Print("Banned %s\n", dotted);
	}
}

zoxCommandItem g_spawnIPServer("spawnipserver", &SpawnIPServer);
zoxCommandItem g_connectIP("connectip", &ConnectIP);
zoxCommandItem g_netShutdown("netshutdown", &NetShutdown);
zoxCommandItem g_banIP("banip", &BanIP);

}

void zoxNet::RegisterSession() {
	// A network game installed earlier, such as a test's, is kept, and a second call changes
	// nothing.
	if (!zoxNetwork::cNet) {
		zoxNetwork::cNet = &g_session;
	}
}
