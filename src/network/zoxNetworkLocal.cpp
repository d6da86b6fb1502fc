#include "network/zoxNetworkLocal.h"
#include "network/zoxNetworkRegister.h"
#include "network/zoxNetworkReasons.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxPakFile.h"
#include "core/zoxStatManager.h"
#include "framework/zoxCRC.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkMaster.h"
#include "network/zoxNetworkReliable.h"
#include "network/zoxNetworkUDP.h"
#include "network/zoxNetworkUDPPair.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

namespace datagram = zoxNetworkDatagram;
namespace reliable = zoxNetworkReliable;

// Datagrams' worth of slots sent again in one cycle. Under a tenth lost at
// four full slots a frame, one is not enough to keep up.
zoxCvar cl_maxresendqueue("cl_maxresendqueue", CVF_INT, "8", 1.0f, 255.0f,
	"The number of messages the server will try to resend in a single frame");

void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* fmt, ...) {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	char text[2048];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	app->Printf("%s", text);
}

void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* fmt, ...) {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	char text[2048];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	app->Warning("%s", text);
}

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
		if (value > (UINT64_MAX - digit) / 10) {
			return false;
		}
		value = value * 10 + digit;
	}
	if (value < lo || value > hi) {
		return false;
	}
	*out = value;
	return true;
}

bool IsDottedAddress(const char* text) {
	unsigned parts[4];
	char tail;
	if (!text || std::sscanf(text, "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) {
		return false;
	}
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
	for (int32_t i = 1; i < app->m_iArgc; ++i) {
		if (app->m_ppArgv[i] && strcasecmp(app->m_ppArgv[i], option) == 0) {
			*present = true;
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
		static bool warned = false;
		if (!warned) {
			warned = true;
			Warn("\"+connect_lobby\" needs a lobby number; no lobby is joined\n");
		}
		return 0;
	}
	return lobby;
}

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

using zoxNetworkReasons::ACK_TIMEOUT;
using zoxNetworkReasons::LEFT_THE_GAME;
// What a client's player reads when a bare leave says the server is going.
constexpr const char* HOST_ENDED = "The host ended the game";
using zoxNetworkReasons::RING_FULL;

zoxNetworkLocal* Session() {
	return dynamic_cast<zoxNetworkLocal*>(zoxNetwork::cNet);
}

zoxNetworkGame g_gameNone;
zoxNetworkLobbyLink g_lobbyNone;

}

zoxNetworkGame* zoxNetworkGame::cGame = &g_gameNone;

// A server's changed setting goes to its clients (game message 0).
void zoxNetworkLocal::UpdateCvar(const char* name, const char* value) {
	if (m_iState == STATE_SERVER) {
		zoxNetworkGame::cGame->SendCvar(name, value);
	}
}

void zoxNetworkGame::GameError(const char* text) {
	Warn("%s\n", text ? text : "");
}
zoxNetworkLobbyLink* zoxNetworkLobbyLink::cLink = &g_lobbyNone;

void zoxNetworkGame::ArchiveDigest(zoxStr& digest, zoxStr& mods) {
	digest = "";
	mods = "";
	if (zox::cPakFiles) {
		digest = zox::cPakFiles->GetDigest();
		zox::cPakFiles->GetMods(mods, '\n');
	}
}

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

int32_t zoxNetworkLobbyLink::State() {
	return zoxSocialLobby::cLobby ? zoxSocialLobby::cLobby->getState() : STATE_NONE;
}

uint64_t zoxNetworkLobbyLink::Owner() {
	return zoxSocialLobby::cLobby ? zoxSocialLobby::cLobby->getOwner() : 0;
}

void zoxNetworkLobbyLink::Join(uint64_t lobbyId) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->joinNewLobby(lobbyId);
	}
}

void zoxNetworkLobbyLink::CreateNewLobby() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
	}
}

void zoxNetworkLobbyLink::ProcessMessages() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->ProcessMessages();
	}
}

bool zoxNetworkLobbyLink::HadError() {
	return !zoxSocialLobby::cLobby || zoxSocialLobby::cLobby->HadError();
}

zoxStr zoxNetworkLobbyLink::Error() {
	return zoxSocialLobby::cLobby ? zoxSocialLobby::cLobby->GetError() : zoxStr("Online lobbies are not available");
}

void zoxNetworkLobbyLink::Leave() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->leave();
	}
}

void zoxNetworkLobbyLink::CleanUp() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->cleanUp();
	}
}

void zoxNetworkLobbyLink::StartReceive() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->StartRecieve();
	}
}

void zoxNetworkLobbyLink::EndReceive() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->EndRecieve();
	}
}

void zoxNetworkLobbyLink::UpdateGameInfo(const char* key, const char* value) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->UpdateGameInfo(key, value);
	}
}

void zoxNetworkLobbyLink::UpdateGameInfo(const char* key, int32_t value) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->UpdateGameInfo(key, value);
	}
}

void zoxNetworkLobbyLink::Kick(uint64_t userId) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->Kick(userId);
	}
}

bool zoxNetworkLobbyLink::CheckJoinRequest(uint64_t* lobbyId) {
	zoxSocialLobbyJoinListener* listener = zoxSocialLobbyJoinListener::cListener;
	if (!listener || !listener->validateJoinRequest() || !listener->checkGotJoinRequest()) {
		return false;
	}
	*lobbyId = listener->getLobbyID();
	return true;
}

void zoxNetworkLobbyLink::ClearJoinRequest() {
	if (zoxSocialLobbyJoinListener::cListener) {
		zoxSocialLobbyJoinListener::cListener->clearJoinRequest();
	}
}

void zoxNetworkLobbyLink::Listen() {
	if (zoxSocialLobbyJoinListener::cListener) {
		zoxSocialLobbyJoinListener::cListener->setListenMode(true);
	}
}

bool netNode_s::Unacknowledged() const {
	return outgoing && ackedOutgoing < headSequence &&
		(*outgoing)[static_cast<uint64_t>(ackedOutgoing + 1)].Length() > 0;
}

zoxNetworkLocal::zoxNetworkLocal()
	: m_payload(datagram::MAX_PAYLOAD), m_scratch(datagram::MAX_PAYLOAD), m_message(datagram::MAX_PAYLOAD),
	  m_pingList(datagram::MAX_PAYLOAD), m_bulk(datagram::MAX_PAYLOAD), m_entry(reliable::SLOT_SIZE),
	  m_ack(datagram::MAX_PAYLOAD) {
	for (int32_t i = 0; i < NODE_COUNT; ++i) {
		m_nodes[i].index = i;
		m_nodes[i].key = datagram::PROTOCOL_KEY;
	}
}

zoxNetworkLocal::~zoxNetworkLocal() {
	if (m_iState != STATE_OFF) {
		Shutdown(true);
	}
}

// Nodes and roles.

bool zoxNetworkLocal::NodeInGame(int32_t node) const {
	return node >= 0 && node < NODE_COUNT &&
		(m_nodes[node].state == NODE_LOCAL || m_nodes[node].state == NODE_CONNECTED);
}

int32_t zoxNetworkLocal::FindNode(netAddress_t address) const {
	for (int32_t i = 0; i < NODE_COUNT; ++i) {
		if (m_nodes[i].state != NODE_FREE && m_nodes[i].address == address) {
			return i;
		}
	}
	return -1;
}

int32_t zoxNetworkLocal::FindFreeNode() const {
	for (int32_t i = 1; i < NODE_COUNT; ++i) {
		if (m_nodes[i].state == NODE_FREE) {
			return i;
		}
	}
	return -1;
}

const zoxArray<int32_t>& zoxNetworkLocal::GetNodePlayers(int32_t node) {
	static const zoxArray<int32_t> none;
	return node >= 0 && node < NODE_COUNT ? m_nodes[node].players : none;
}

void zoxNetworkLocal::EnsureRings(netNode_s& node) {
	if (!node.incoming) {
		node.incoming = std::make_unique<zoxCircularBuffer<zoxPacket>>(RING_SLOTS, datagram::MAX_PAYLOAD);
		node.outgoing = std::make_unique<zoxCircularBuffer<zoxPacket>>(RING_SLOTS, datagram::MAX_PAYLOAD);
		node.firstSent = std::make_unique<int32_t[]>(RING_SLOTS);
		node.lastSent = std::make_unique<int32_t[]>(RING_SLOTS);
		node.resends = std::make_unique<uint8_t[]>(RING_SLOTS);
		node.held = std::make_unique<bool[]>(RING_SLOTS);
		std::fill_n(node.firstSent.get(), RING_SLOTS, -1);
		std::fill_n(node.lastSent.get(), RING_SLOTS, -1);
	}
}

void zoxNetworkLocal::ResetNode(netNode_s& node) {
	node.state = NODE_FREE;
	node.local = false;
	node.ackedIncoming = 0;
	node.executedIncoming = 0;
	node.ackedOutgoing = 0;
	node.headSequence = 1;
	node.nextSend = 0;
	if (node.incoming) {
		for (uint32_t i = 0; i < node.incoming->Count(); ++i) {
			(*node.incoming)[i].Clear();
			(*node.outgoing)[i].Clear();
		}
		std::fill_n(node.firstSent.get(), RING_SLOTS, -1);
		std::fill_n(node.lastSent.get(), RING_SLOTS, -1);
		std::fill_n(node.resends.get(), RING_SLOTS, 0);
		std::fill_n(node.held.get(), RING_SLOTS, false);
	}
	node.sendCycle = 0;
	node.roundTrip8 = 0;
	node.roundTripVariation8 = 0;
	node.address = netAddress_t{};
	node.ping = 0;
	node.pingTimer = 0.0;
	node.pingSequence = 0;
	node.pingSample = 0;
	for (double& sample : node.pingSamples) {
		sample = 0.0;
	}
	node.firstPing = true;
	node.pingAnswered = false;
	node.timeout = 0.0f;
	node.ackWait = 0.0f;
	node.players.Empty();
	node.ackDue = false;
	node.key = datagram::ProtocolKey();
}

void zoxNetworkLocal::SetLocalNode(int32_t node) {
	ResetNode(m_nodes[node]);
	m_iLocalNode = node;
	m_nodes[node].state = NODE_LOCAL;
	m_nodes[node].local = true;
}

void zoxNetworkLocal::Reset() {
	m_iLocalNode = 0;
	m_iState = STATE_OFF;
	m_fLagTimer = 0.0f;
	for (netNode_s& node : m_nodes) {
		ResetNode(node);
	}
	for (zoxCvar* variable = zox::cCvars->First(); variable; variable = variable->GetNext()) {
		if (variable->GetFlags() & CVF_NETLOCKED) {
			variable->Set(variable->GetDefault(), true);
		}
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
		paired = zoxNetworkUDPPair(*cUDPManaged, *cUDP);
		m_pSocket = OpenFirstFreePort(paired, port, PORT_TRIES, &chosen);
		if (m_pSocket) {
			m_pTransport = &paired;
		} else {
			Warn("No port from %d to %d for players joining by address; the lobby's game goes on without them\n",
				port, port + PORT_TRIES - 1);
		}
	}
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
	m_wListenPort = chosen;
	m_pPacket = m_pTransport->InitPacket();
	static std::random_device device;
	m_qwCookieSecret = (static_cast<uint64_t>(device()) << 32) ^ device();
	m_dCookieClock = 0.0;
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

bool zoxNetworkLocal::OpenClientSocket(netAddress_t peer) {
	m_pSocket = m_pTransport ? m_pTransport->OpenIPSession(0) : nullptr;
	m_pPacket = m_pSocket ? m_pTransport->InitPacket() : nullptr;
	if (!m_pPacket) {
		CloseTransport();
		return false;
	}
	m_pPacket->SetAddress(peer);
	return true;
}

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
	m_dwCookie = 0;
	m_fConnectTimer = 0.0f;
	m_iNextConnectSecond = 0;
	return true;
}

bool zoxNetworkLocal::StartManagedConnect(uint64_t lobbyId) {
	Shutdown(false);
	Reset();
	m_pTransport = cUDPManaged;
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
	m_iState = lobby->State() == zoxNetworkLobbyLink::STATE_JOINED ? STATE_CONNECTING : STATE_JOINING;
	m_dwKey = CreateNetworkKey();
	m_dwCookie = 0;
	m_fConnectTimer = 0.0f;
	m_iNextConnectSecond = 0;
	return true;
}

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

void zoxNetworkLocal::Shutdown(bool quiet) {
	switch (m_iState) {
	case STATE_OFF:
		LeaveLobby();
		return;
	case STATE_CONNECTING:
	case STATE_JOINING:
		CloseTransport();
		m_dwKey = CreateNetworkKey();
		LeaveLobby();
		m_iState = STATE_OFF;
		return;
	case STATE_SERVER:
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
		zoxNetworkGame::cGame->SessionEnded();
	}
	LeaveLobby();
}

bool zoxNetworkLocal::Init() {
	bool lobbyAsked = false;
	bool addressAsked = false;
	const bool fastTrack = FastTrackLobby(&lobbyAsked) != 0 || FastTrackAddress(&addressAsked) != nullptr;
	uint64_t lobby = 0;
	const bool join = fastTrack || zoxNetworkLobbyLink::cLink->CheckJoinRequest(&lobby);
	zoxNetworkLobbyLink::cLink->Listen();
	return join;
}

void zoxNetworkLocal::DeferConnect(const char* host, uint16_t port) {
	std::snprintf(m_szDeferredHost, sizeof(m_szDeferredHost), "%s", host ? host : "");
	m_wDeferredPort = port;
	m_bConnectDeferred = true;
}

bool zoxNetworkLocal::CheckConnects() {
	if (m_bFirstConnectCheck) {
		m_bFirstConnectCheck = false;
		bool lobbyAsked = false;
		const uint64_t lobby = FastTrackLobby(&lobbyAsked);
		if (lobby != 0) {
			Print("Fast tracking to lobby %" PRIu64 "\n", lobby);
			return StartManagedConnect(lobby);
		}
		bool addressAsked = false;
		const char* address = FastTrackAddress(&addressAsked);
		if (!lobbyAsked && address) {
			char host[256];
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
	if (m_bConnectDeferred && m_iState == STATE_OFF && zoxNetworkGame::cGame->ReadyToConnect(false)) {
		m_bConnectDeferred = false;
		if (StartConnect(m_szDeferredHost, m_wDeferredPort)) {
			return true;
		}
		Print("connectip: no address for \"%s\"\n", m_szDeferredHost);
		zoxNetworkGame::cGame->Notify("Failed to connect", "No response from server", zoxNetworkGame::NOTICE_INFO);
		return false;
	}
	uint64_t lobby = 0;
	zoxNetworkLobbyLink* link = zoxNetworkLobbyLink::cLink;
	if (link->CheckJoinRequest(&lobby)) {
		Print("Got join request for lobby %" PRIu64 "\n", lobby);
		zoxStr why;
		if (!zoxSocial::cSignIn->CheckMultiplayerPermissions(why, true)) {
			if (!why.IsEmpty()) {
				zoxNetworkGame::cGame->ClearMenus();
				zoxNetworkGame::cGame->Notify("Unable to join lobby", why.c_str(), zoxNetworkGame::NOTICE_INFO);
			}
			link->ClearJoinRequest();
			return false;
		}
		if (!zoxNetworkGame::cGame->ReadyToConnect(true)) {
			return false;
		}
		link->ClearJoinRequest();
		return StartManagedConnect(lobby);
	}
	return false;
}

void zoxNetworkLocal::UpdateGameInfo(const char* key, int value) {
	if (m_iState == STATE_SERVER && zoxNetworkLobbyLink::cLink->State() == zoxNetworkLobbyLink::STATE_JOINED) {
		zoxNetworkLobbyLink::cLink->UpdateGameInfo(key, value);
	}
}

void zoxNetworkLocal::UpdateGameInfo(const char* key, const char* value) {
	if (m_iState == STATE_SERVER && zoxNetworkLobbyLink::cLink->State() == zoxNetworkLobbyLink::STATE_JOINED) {
		zoxNetworkLobbyLink::cLink->UpdateGameInfo(key, value);
	}
}

void zoxNetworkLocal::DisconnectNode(int32_t node, const char* reason) {
	if (node >= 0 && node < NODE_COUNT) {
		DisconnectNode(m_nodes[node], reason);
	}
}

void zoxNetworkLocal::DisconnectNode(netNode_s& node, const char* reason) {
	const char* why = reason ? reason : "";
	if (m_iState == STATE_CLIENT && node.index == m_iServerNode) {
		Print("Disconnected from Server: %s\n", why);
		Shutdown(false);
		zoxNetworkGame::cGame->Notify("Disconnected from Server", why, zoxNetworkGame::NOTICE_ENDED);
		return;
	}
	if (node.state != NODE_CONNECTED) {
		return;
	}
	// A client dropped for its own fault (a bad command, a kick) is told why;
	// one that left on its own is gone already.
	if (m_iState == STATE_SERVER && std::strcmp(why, LEFT_THE_GAME) != 0) {
		SendLeave(node, why);
	}
	node.state = NODE_FREE;
	node.local = false;
	Print("Node %d: %s\n", node.index, why);
	for (const int32_t player : node.players) {
		if (player >= 0 && player < MAX_PLAYERS) {
			zoxNetworkGame::cGame->DropPlayer(player, why);
		}
	}
}

void zoxNetworkLocal::Kick(int32_t player) {
	if (m_iState == STATE_SERVER) {
		for (netNode_s& node : m_nodes) {
			for (const int32_t held : node.players) {
				if (held == player) {
					DisconnectNode(node, zoxNetworkReasons::KICKED);
					if (zoxNetworkLobbyLink::cLink->State() == zoxNetworkLobbyLink::STATE_JOINED) {
						zoxNetworkLobbyLink::cLink->Kick(node.address.Id());
					}
					return;
				}
			}
		}
		zoxNetworkGame::cGame->DropPlayer(player, zoxNetworkReasons::KICKED);
	} else if (m_iState == STATE_OFF) {
		zoxNetworkGame::cGame->DropPlayer(player, zoxNetworkReasons::REMOVED);
	}
}

void zoxNetworkLocal::BanAddress(const char* dotted) {
	for (const zoxStr& entry : m_banned) {
		if (std::strcmp(entry.c_str(), dotted) == 0) {
			return;
		}
	}
	m_banned.Add(zoxStr(dotted));
}

// Sending.

uint32_t zoxNetworkLocal::CreateNetworkKey() {
	static uint32_t last = 0;
	zoxPlatformApp::dateAndTime_s now{};
	const char* text = zoxPlatform::cApp ? zoxPlatform::cApp->GetDateAndTime(&now) : "";
	uint32_t key = zoxCRC::Mem32(text, std::strlen(text));
	while (key == last || key == 0 || key == datagram::PROTOCOL_KEY || key == datagram::ProtocolKey()) {
		if (key == 0) {
			static std::random_device device;
			key = static_cast<uint32_t>(device()) + 1;
		} else {
			key += 1;
		}
	}
	last = key;
	return key;
}

void zoxNetworkLocal::SendDatagram(netAddress_t address, const uint8_t* bytes, int32_t length) {
	if (length < 0 || length > m_pPacket->Capacity()) {
		return;
	}
	std::memcpy(m_pPacket->GetData(), bytes, static_cast<size_t>(length));
	m_pPacket->SetLen(length);
	m_pPacket->SetAddress(address);
	const int sent = m_pSocket->SendPacket(m_pPacket, -1);
	if (sent > 0) {
		m_qwSent += static_cast<uint64_t>(sent);
	}
}

void zoxNetworkLocal::SendRawPacketToAddress(netAddress_t address, const uint8_t* bytes, int32_t length) {
	if (m_pSocket && m_pPacket && bytes) {
		SendDatagram(address, bytes, length);
	}
}

void zoxNetworkLocal::SendPacketToNode(netNode_s* node, zoxPacket& payload) {
	if (!node || node->state == NODE_FREE || node->local || !m_pPacket || !m_pSocket || payload.Error()) {
		return;
	}
	if (datagram::WorthCompressing(payload.Data(), payload.Length())) {
		payload.Compress(datagram::TYPE_COMPRESSED, true);
	}
	const int32_t length = datagram::Encode(payload.Data(), payload.Length(), node->key, m_datagram);
	if (length > 0) {
		SendDatagram(node->address, m_datagram, length);
	}
}

void zoxNetworkLocal::SendPacketToAll(zoxPacket& payload) {
	if (!m_pPacket || !m_pSocket || payload.Error()) {
		return;
	}
	if (datagram::WorthCompressing(payload.Data(), payload.Length())) {
		payload.Compress(datagram::TYPE_COMPRESSED, true);
	}
	for (netNode_s& node : m_nodes) {
		if (node.state == NODE_FREE || node.local) {
			continue;
		}
		const int32_t length = datagram::Encode(payload.Data(), payload.Length(), node.key, m_datagram);
		if (length > 0) {
			SendDatagram(node.address, m_datagram, length);
		}
	}
}

void zoxNetworkLocal::SendPacketToAddress(netAddress_t address, const zoxPacket& payload, uint32_t key) {
	if (!m_pPacket || !m_pSocket) {
		Print("zoxNetwork::SendPacketToAddress: Can't send if pack data is NULL\n");
		return;
	}
	const int32_t length = datagram::Encode(payload.Data(), payload.Length(), key, m_datagram);
	if (length > 0) {
		SendDatagram(address, m_datagram, length);
	}
}

void zoxNetworkLocal::SendPacketToEndpoint(zoxPacket& payload) {
	if (!m_pPacket || !m_pSocket) {
		Print("zoxNetwork::SendPacket: Can't send if pack data is NULL\n");
		return;
	}
	const int32_t length = datagram::Encode(payload.Data(), payload.Length(), datagram::ProtocolKey(), m_datagram);
	if (length > 0) {
		SendDatagram(m_pPacket->GetAddress(), m_datagram, length);
	}
}

// The reliable channel.

namespace {

zoxPacket& Slot(zoxCircularBuffer<zoxPacket>& ring, int32_t sequence) {
	return ring[static_cast<uint32_t>(sequence)];
}

bool Developer() {
	const zoxCvar* developer = zox::cCvars ? zox::cCvars->Get("developer") : nullptr;
	return developer && developer->GetInt();
}

}

bool zoxNetworkLocal::TransmitToNode(int32_t node, zoxPacket& message) {
	if (node < 0 || node >= NODE_COUNT) {
		return true;
	}
	return TransmitToNode(m_nodes[node], message);
}

bool zoxNetworkLocal::TransmitToNode(netNode_s& node, zoxPacket& message) {
	if (!IsNetgame() || message.Length() == 0 || node.state != NODE_CONNECTED || !node.outgoing) {
		return true;
	}
	// Longer could never go out in one bundle: the slot would be resent,
	// unsendable, until the ring overflowed.
	if (message.Length() > reliable::MAX_MESSAGE) {
		Warn("zoxNetwork::TransmitToNode: a message of %d bytes is over the limit of %d; not sent\n", message.Length(),
			reliable::MAX_MESSAGE);
		return false;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.outgoing;
	zoxPacket* slot = &Slot(ring, node.headSequence);
	const int32_t reached = message.Length() + slot->Length() + reliable::ENTRY_MARGIN;
	if (reached > reliable::SLOT_SIZE) {
		if (Developer()) {
			Print("node %i cycled nettic %i (reached %i)\n", node.index, node.headSequence, reached);
		}
		++node.headSequence;
		slot = &Slot(ring, node.headSequence);
		if (slot->Length() > 0) {
			RingFull(node);
			return false;
		}
	}
	slot->Append(message);
	return true;
}

void zoxNetworkLocal::TransmitToAll(zoxPacket& message) {
	if (!IsNetgame() || message.Length() == 0) {
		return;
	}
	if (m_iState == STATE_CLIENT) {
		TransmitToNode(m_nodes[m_iServerNode], message);
		return;
	}
	for (netNode_s& node : m_nodes) {
		TransmitToNode(node, message);
	}
}

void zoxNetworkLocal::Push() {
	if (m_iState == STATE_CLIENT) {
		netNode_s& server = m_nodes[m_iServerNode];
		if (server.state == NODE_CONNECTED) {
			CycleAndSend(server);
			if (m_iState == STATE_CLIENT && server.state == NODE_CONNECTED) {
				AckProtocolMessages(server);
			}
		}
		return;
	}
	// A fatal send ends the session: the loop asks again each node.
	for (netNode_s& node : m_nodes) {
		if (m_iState != STATE_SERVER) {
			return;
		}
		if (node.state != NODE_CONNECTED) {
			continue;
		}
		CycleAndSend(node);
		if (m_iState == STATE_SERVER && node.state == NODE_CONNECTED) {
			AckProtocolMessages(node);
		}
	}
}

void zoxNetworkLocal::CycleAndSend(netNode_s& node) {
	if (!node.outgoing) {
		return;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.outgoing;
	const int32_t cycle = ++node.sendCycle;
	// The newest slot of the last cycle goes once more along with new ones,
	// in case it was lost: the cheapest cover for the slot most likely
	// waited on.
	const bool fresh = node.nextSend > 0 && node.nextSend <= node.headSequence &&
		Slot(ring, node.nextSend).Length() > 0 &&
		node.lastSent[static_cast<uint32_t>(node.nextSend - 1) & (RING_SLOTS - 1)] == cycle - 1;
	int32_t budget = cl_maxresendqueue.GetInt() * datagram::MAX_PAYLOAD;
	m_bulk.Clear();
	m_bulk.WriteByte(datagram::TYPE_BUNDLE);
	bool unsent = false;
	// What was acknowledged is never sent again: its ring entry may already
	// hold a later slot.
	for (int32_t sequence = node.ackedOutgoing + 1; sequence <= node.headSequence; ++sequence) {
		const zoxPacket& slot = Slot(ring, sequence);
		if (slot.Length() == 0) {
			break;
		}
		const bool old = sequence < node.nextSend;
		const bool onceMore = fresh && sequence == node.nextSend - 1 &&
			!node.held[static_cast<uint32_t>(sequence) & (RING_SLOTS - 1)];
		if (old && !onceMore && !ResendDue(node, sequence)) {
			continue;
		}
		if (!reliable::WriteEntry(m_entry, sequence, slot) || m_entry.Length() + 1 > datagram::MAX_PAYLOAD) {
			zoxNetworkGame::cGame->GameError("zoxNetwork::CycleAndSend: Ran out of network space to push commands!");
			Shutdown(false);
			return;
		}
		if (old && !onceMore) {
			// The budget for old slots is spent: the rest wait for the next cycle.
			if (budget < m_entry.Length()) {
				continue;
			}
			budget -= m_entry.Length();
			uint8_t& resends = node.resends[static_cast<uint32_t>(sequence) & (RING_SLOTS - 1)];
			resends = static_cast<uint8_t>(std::min(resends + 1, 255));
		}
		if (!m_bulk.TryAppend(m_entry)) {
			SendPacketToNode(&node, m_bulk);
			m_bulk.Clear();
			m_bulk.WriteByte(datagram::TYPE_BUNDLE);
			m_bulk.Append(m_entry);
		}
		NoteSent(node, sequence, cycle);
		unsent = true;
	}
	if (unsent) {
		SendPacketToNode(&node, m_bulk);
	}
	if (Slot(ring, node.headSequence).Length() > 0) {
		++node.headSequence;
		node.nextSend = node.headSequence;
		if (Slot(ring, node.headSequence).Length() > 0) {
			RingFull(node);
		}
	}
}

void zoxNetworkLocal::NoteSent(netNode_s& node, int32_t sequence, int32_t cycle) {
	const uint32_t entry = static_cast<uint32_t>(sequence) & (RING_SLOTS - 1);
	if (node.firstSent[entry] < 0) {
		node.firstSent[entry] = cycle;
	}
	node.lastSent[entry] = cycle;
}

bool zoxNetworkLocal::ResendDue(const netNode_s& node, int32_t sequence) {
	const uint32_t entry = static_cast<uint32_t>(sequence) & (RING_SLOTS - 1);
	if (node.held[entry] || node.lastSent[entry] < 0) {
		return false;
	}
	// Cycles, as the acknowledgements measured the round trip; one the peer's
	// answer may take on top of it (it acknowledges once a tick).
	constexpr int32_t UNMEASURED = static_cast<int32_t>(RESEND_SECONDS / TICK_SECONDS + 0.5);
	constexpr int32_t LONGEST = static_cast<int32_t>(1.0 / TICK_SECONDS + 0.5);
	constexpr int32_t FREE_RESENDS = 2;
	int32_t wait = node.roundTrip8 > 0 ? (node.roundTrip8 + 4 * node.roundTripVariation8 + 7) / 8 + 1 : UNMEASURED;
	// Twice lost is bad luck on a poor line: waiting longer for it holds up
	// everything behind it. From the third time on the wait doubles, so a
	// dead peer is not sent the whole ring over and over.
	const int32_t doublings = std::clamp(node.resends[entry] - FREE_RESENDS, 0, 4);
	wait = std::max(wait, 2) << doublings;
	return node.sendCycle - node.lastSent[entry] >= std::min(wait, LONGEST);
}

void zoxNetworkLocal::SampleRoundTrip(netNode_s& node, int32_t sequence) {
	const uint32_t entry = static_cast<uint32_t>(sequence) & (RING_SLOTS - 1);
	// A slot sent again gives no sample: which of its sendings was answered
	// is not known.
	const int32_t first = node.firstSent[entry];
	if (first < 0 || node.resends[entry] > 0) {
		return;
	}
	const int32_t sample8 = std::max((node.sendCycle - first) * 8, 8);
	if (node.roundTrip8 == 0) {
		node.roundTrip8 = sample8;
		node.roundTripVariation8 = sample8 / 2;
		return;
	}
	const int32_t error8 = sample8 - node.roundTrip8;
	node.roundTrip8 = std::max(node.roundTrip8 + error8 / 8, 8);
	node.roundTripVariation8 += (std::abs(error8) - node.roundTripVariation8) / 4;
}

void zoxNetworkLocal::AckProtocolMessages(netNode_s& node) {
	if (!node.ackDue) {
		return;
	}
	node.ackDue = false;
	// The slots held past the last one run: the peer need not send them again.
	uint8_t held[reliable::HELD_BYTES] = {};
	if (node.incoming) {
		for (int32_t i = 0; i < RING_SLOTS; ++i) {
			if (Slot(*node.incoming, node.executedIncoming + 1 + i).Length() > 0) {
				held[i / 8] = static_cast<uint8_t>(held[i / 8] | (1u << (i % 8)));
			}
		}
	}
	reliable::WriteAck(m_ack, node.executedIncoming, held, reliable::HELD_BYTES);
	SendPacketToNode(&node, m_ack);
}

void zoxNetworkLocal::ProtocolMessage(int32_t index, zoxPacket& bundle) {
	if (index < 0 || index >= NODE_COUNT || !m_nodes[index].incoming) {
		return;
	}
	netNode_s& node = m_nodes[index];
	node.ackDue = true;
	const uint8_t* bytes = bundle.Data() + bundle.Position();
	const reliable::result_e result = reliable::ReadBundle(bytes, bundle.Remaining(), node.executedIncoming, m_bundle);
	bundle.NullRead(bundle.Remaining());
	if (result == reliable::READ_MALFORMED) {
		++m_qwMalformed;
		DisconnectNode(node, zoxNetworkReasons::MALFORMED_PACKET);
		return;
	}
	if (result == reliable::READ_TOO_FAR) {
		++m_qwMalformed;
		DisconnectNode(node, zoxNetworkReasons::TOO_FAST);
		return;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.incoming;
	for (int32_t i = 0; i < m_bundle.count; ++i) {
		const reliable::entry_s& entry = m_bundle.entries[i];
		zoxPacket& slot = Slot(ring, entry.sequence);
		// A slot already held (a resend, a duplicate) keeps what it has, and
		// its read position.
		if (slot.Length() == 0) {
			slot.CopyFrom(bytes + entry.offset, entry.length);
		}
	}
}

bool zoxNetworkLocal::ReceiveAck(netNode_s& node, zoxPacket& packet) {
	reliable::ack_s& ack = m_ackRead;
	const bool read = reliable::ReadAck(packet.Data() + packet.Position(), packet.Remaining(), ack);
	packet.NullRead(packet.Remaining());
	if (!read || !node.outgoing) {
		++m_qwMalformed;
		return false;
	}
	const int32_t sequence = ack.sequence;
	// The head slot has not been sent yet: clearing it would lose what is
	// being queued in it.
	if (sequence >= node.headSequence) {
		Print("Illegal acknowledgment recieved (recv %d, have %d)\n", sequence, node.headSequence);
		return false;
	}
	const uint32_t mask = RING_SLOTS - 1;
	// Slots that ran with one that was sent again, or that were known held,
	// waited on something else: only a run of fresh ones times the trip.
	bool timed = sequence > node.ackedOutgoing;
	for (int32_t slot = node.ackedOutgoing + 1; timed && slot <= sequence; ++slot) {
		timed = node.resends[static_cast<uint32_t>(slot) & mask] == 0 && !node.held[static_cast<uint32_t>(slot) & mask];
	}
	// A slot the peer holds stays held until it runs. Only slots sent are
	// taken from the map: past them its bits mean nothing.
	int32_t newest = timed ? sequence : 0;
	const int32_t sentEnd = std::min(node.nextSend, node.headSequence);
	for (int32_t slot = std::max(node.ackedOutgoing, sequence) + 1; slot < sentEnd; ++slot) {
		bool& held = node.held[static_cast<uint32_t>(slot) & mask];
		if (!held && ack.Holds(slot)) {
			held = true;
			newest = slot;
		}
	}
	if (newest > 0) {
		SampleRoundTrip(node, newest);
	}
	if (sequence <= node.ackedOutgoing) {
		return false;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.outgoing;
	while (node.ackedOutgoing < sequence) {
		++node.ackedOutgoing;
		Slot(ring, node.ackedOutgoing).Clear();
		const uint32_t entry = static_cast<uint32_t>(node.ackedOutgoing) & mask;
		node.firstSent[entry] = -1;
		node.lastSent[entry] = -1;
		node.resends[entry] = 0;
		node.held[entry] = false;
	}
	m_fLagTimer = 0.0f;
	node.ackWait = 0.0f;
	return true;
}

void zoxNetworkLocal::RunProtocolMessages() {
	zoxNetworkGame* game = zoxNetworkGame::cGame;
	if (!IsNetgame() || game->StateChangePending()) {
		return;
	}
	for (netNode_s& node : m_nodes) {
		while (node.state == NODE_CONNECTED && node.incoming) {
			zoxPacket& slot = Slot(*node.incoming, node.executedIncoming + 1);
			if (slot.Length() == 0) {
				break;
			}
			game->DoCommand(node.index, slot);
			// A message may end the session or drop its node; a state change
			// leaves the slot, read so far, for the tick after it.
			if (!IsNetgame() || game->StateChangePending()) {
				return;
			}
			if (node.state != NODE_CONNECTED) {
				break;
			}
			slot.Clear();
			++node.executedIncoming;
			node.ackedIncoming = node.executedIncoming;
			// The peer was told this slot is held and sends it no more: only
			// an acknowledgement of what ran frees it there, due now even
			// when nothing else arrives (a quiet lobby after a round).
			node.ackDue = true;
		}
	}
}

// Outside data.

void zoxNetworkLocal::WriteConnectRequest(zoxPacket& packet, uint32_t key, const char* digest, uint8_t players,
	uint32_t cookie) {
	packet.Clear();
	packet.WriteByte(datagram::TYPE_CONNECT);
	packet.Writeuint32(key);
	packet.WriteString(zoxStr(digest ? digest : ""));
	packet.WriteString(zoxStr(ENGINE_NAME));
	packet.WriteString(zoxStr(CODE_NAME));
	packet.WriteByte(ENGINE_VERSION[0]);
	packet.WriteByte(ENGINE_VERSION[1]);
	packet.WriteString(zoxStr(GAME_NAME));
	packet.WriteByte(GAME_VERSION[0]);
	packet.WriteByte(GAME_VERSION[1]);
	packet.WriteByte(GAME_VERSION[2]);
	packet.WriteByte(players);
	packet.Writeuint32(cookie);
}

void zoxNetworkLocal::ReadConnectRequest(zoxPacket& packet, netConnectRequest_s& out) {
	out = netConnectRequest_s{};
	out.key = packet.Readuint32();
	out.keyRead = !packet.Error();
	if (!out.keyRead) {
		return;
	}
	out.digest = packet.ReadString();
	out.engine = packet.ReadString();
	out.codeName = packet.ReadString();
	out.engineVersion[0] = packet.ReadByte();
	out.engineVersion[1] = packet.ReadByte();
	out.game = packet.ReadString();
	for (uint8_t& part : out.gameVersion) {
		part = packet.ReadByte();
	}
	out.versionRead = !packet.Error();
	if (!out.versionRead) {
		return;
	}
	out.players = packet.ReadByte();
	out.cookie = packet.Readuint32();
	out.headerWhole = !packet.Error() && packet.Remaining() == 0;
}

namespace {

// A 64-bit mixer (SplitMix64's finaliser): every output bit depends on
// every input bit, so a cookie seen for one address tells nothing of
// another's.
uint64_t Mix(uint64_t value) {
	value += 0x9E3779B97F4A7C15ull;
	value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
	value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
	return value ^ (value >> 31);
}

}

uint32_t zoxNetworkLocal::Cookie(netAddress_t address, uint32_t key, int64_t step) const {
	uint64_t hash = Mix(m_qwCookieSecret ^ Mix(address.Id()));
	hash = Mix(hash ^ (static_cast<uint64_t>(key) << 32 | static_cast<uint32_t>(step)));
	const uint32_t cookie = static_cast<uint32_t>(hash ^ (hash >> 32));
	// 0 is the request that has none.
	return cookie != 0 ? cookie : 1;
}

bool zoxNetworkLocal::CookieValid(netAddress_t sender, uint32_t key, uint32_t cookie) const {
	const int64_t step = CookieStep();
	return cookie != 0 && (cookie == Cookie(sender, key, step) || cookie == Cookie(sender, key, step - 1));
}

void zoxNetworkLocal::ReadAccept(zoxPacket& packet, netAccept_s& out) {
	out.ok = false;
	out.players.Empty();
	const uint8_t node = packet.ReadByte();
	const uint8_t count = packet.ReadByte();
	if (packet.Error() || node < 1 || node >= NODE_COUNT || count < 1 || count > MAX_LOCAL_PLAYERS) {
		return;
	}
	for (uint8_t i = 0; i < count; ++i) {
		const uint8_t player = packet.ReadByte();
		if (packet.Error() || player >= MAX_PLAYERS) {
			out.players.Empty();
			return;
		}
		out.players.Add(player);
	}
	out.node = node;
	out.ok = packet.Remaining() == 0;
}

// Receiving.

void zoxNetworkLocal::CheckForMessages() {
	if (!m_pSocket || !m_pPacket) {
		Print("zoxNetwork::CheckForMessages: Network state was dirty\n");
		Shutdown(false);
		return;
	}
	zoxNetworkLobbyLink::cLink->StartReceive();
	// As ReceiveWaiting, but a datagram may end the session (a refusal, the
	// server leaving) and take the socket with it: the loop asks again.
	for (int32_t count = 0; count < MAX_DATAGRAMS_PER_TICK && m_pSocket && m_pPacket; ++count) {
		if (m_pSocket->RecievePacket(m_pPacket) <= 0) {
			break;
		}
		const int32_t length = m_pPacket->GetLen();
		m_qwReceived += static_cast<uint64_t>(length > 0 ? length : 0);
		const netAddress_t sender = m_pPacket->GetAddress();
		const uint8_t* bytes = m_pPacket->GetData();
		const int32_t node = FindNode(sender);
		datagram::result_e result = datagram::RESULT_TOO_SHORT;
		switch (m_iState) {
		case STATE_CONNECTING:
		case STATE_CLIENT:
			result = datagram::Decode(bytes, length, m_dwKey, m_payload);
			break;
		case STATE_SERVER:
			if (node >= 0) {
				result = datagram::Decode(bytes, length, m_nodes[node].key, m_payload);
				if (result == datagram::RESULT_BAD_CHECKSUM) {
					// A client that missed its accept still asks under the protocol key.
					if (datagram::Decode(bytes, length, datagram::ProtocolKey(), m_payload) == datagram::RESULT_OK) {
						if (m_payload.ReadByte() == datagram::TYPE_CONNECT && m_nodes[node].state == NODE_CONNECTED) {
							SendConnectInfo(node);
						}
						continue;
					}
				}
			} else {
				result = datagram::Decode(bytes, length, datagram::ProtocolKey(), m_payload);
			}
			break;
		default:
			continue;
		}
		if (result != datagram::RESULT_OK) {
			if (result == datagram::RESULT_BAD_CHECKSUM) {
				++m_qwBadChecksums;
			} else {
				++m_qwMalformed;
			}
			continue;
		}
		if (m_payload.Data()[0] == datagram::TYPE_COMPRESSED) {
			if (m_iState == STATE_SERVER && node < 0) {
				++m_qwMalformed;
				continue;
			}
			if (datagram::Expand(m_payload, m_scratch) != datagram::RESULT_OK) {
				Print("zoxNetwork::CheckForMessages: Packet decompression failure\n");
				++m_qwMalformed;
				continue;
			}
		}
		m_payload.PosReset();
		Dispatch(node, sender);
	}
	zoxNetworkLobbyLink::cLink->EndReceive();
}

void zoxNetworkLocal::Dispatch(int32_t node, netAddress_t sender) {
	switch (m_iState) {
	case STATE_CONNECTING:
		ClientConnectMessage();
		break;
	case STATE_CLIENT:
		ClientMessage();
		break;
	case STATE_SERVER:
		ServerMessage(node, sender);
		break;
	default:
		break;
	}
}

void zoxNetworkLocal::ServerMessage(int32_t index, netAddress_t sender) {
	const uint8_t type = m_payload.ReadByte();
	if (index < 0) {
		ServerMessageNewNode(type, sender);
		return;
	}
	netNode_s& node = m_nodes[index];
	if (node.state != NODE_CONNECTED) {
		return;
	}
	switch (type) {
	case datagram::TYPE_CONNECT:
		SendConnectInfo(index);
		return;
	case datagram::TYPE_LEAVE:
		DisconnectNode(node, LEFT_THE_GAME);
		return;
	default:
		NodeMessage(index, type);
		break;
	}
}

// The types both sides take from a connected peer: a valid one resets the
// peer's time-out.
void zoxNetworkLocal::NodeMessage(int32_t index, uint8_t type) {
	netNode_s& node = m_nodes[index];
	bool valid = false;
	switch (type) {
	case datagram::TYPE_PING:
		valid = RecievePing(node);
		break;
	case datagram::TYPE_BUNDLE:
		ProtocolMessage(index, m_payload);
		valid = true;
		break;
	case datagram::TYPE_ACK:
		valid = ReceiveAck(node, m_payload);
		break;
	default:
		valid = zoxNetworkGame::cGame->DoPacket(index, m_payload, type);
		break;
	}
	if (valid && !m_payload.Error()) {
		node.timeout = 0.0f;
	}
}

void zoxNetworkLocal::ClientMessage() {
	const uint8_t type = m_payload.ReadByte();
	switch (type) {
	case datagram::TYPE_CONNECT:
		Print("Discarded extra connect\n");
		return;
	case datagram::TYPE_LEAVE: {
		// A bare leave is the server shutting down; one with a reason dropped us.
		const zoxStr reason = m_payload.Remaining() > 0 ? m_payload.ReadString() : zoxStr();
		if (m_payload.Error() || reason.IsEmpty()) {
			Print("Server shutdown\n");
			Shutdown(false);
			zoxNetworkGame::cGame->Notify("Disconnected from Server", HOST_ENDED, zoxNetworkGame::NOTICE_ENDED);
			return;
		}
		DisconnectNode(m_nodes[m_iServerNode], reason.c_str());
		return;
	}
	default:
		NodeMessage(m_iServerNode, type);
		break;
	}
}

void zoxNetworkLocal::ClientConnectMessage() {
	const uint8_t type = m_payload.ReadByte();
	if (type == datagram::TYPE_LEAVE) {
		const zoxStr reason = m_payload.ReadString();
		const zoxStr detail = m_payload.ReadString();
		if (m_payload.Error()) {
			if (const zoxCvar* developer = zox::cCvars->Get("developer"); developer && developer->GetInt()) {
				Print("Ignoring possible bunk packet data!\n");
			}
			return;
		}
		Print("Failed to connect: %s : %s\n", reason.c_str(), detail.c_str());
		Shutdown(false);
		zoxNetworkGame::cGame->Notify("Failed to connect", reason.c_str(), zoxNetworkGame::NOTICE_INFO);
		return;
	}
	if (type == datagram::TYPE_COOKIE) {
		const uint32_t cookie = m_payload.Readuint32();
		if (m_payload.Error() || m_payload.Remaining() != 0 || cookie == 0) {
			++m_qwMalformed;
			return;
		}
		// Asked again at once: the cookie is good for a few seconds only.
		m_dwCookie = cookie;
		SendConnectRequest();
		return;
	}
	if (type != datagram::TYPE_CONNECT) {
		return;
	}
	netAccept_s accept;
	ReadAccept(m_payload, accept);
	if (!accept.ok) {
		Print("Ignoring malformed accept\n");
		++m_qwMalformed;
		return;
	}
	for (netNode_s& node : m_nodes) {
		ResetNode(node);
	}
	SetLocalNode(accept.node);
	m_nodes[accept.node].players = accept.players;
	m_iServerNode = 0;
	netNode_s& server = m_nodes[m_iServerNode];
	EnsureRings(server);
	server.state = NODE_CONNECTED;
	server.address = m_peer;
	server.key = m_dwKey;
	Print("Connected!\n");
	Print("I am node %d\n", accept.node);
	m_iState = STATE_CLIENT;
}

void zoxNetworkLocal::Refuse(netAddress_t sender, uint32_t key, const char* reason, const char* detail) {
	m_message.Clear();
	m_message.WriteByte(datagram::TYPE_LEAVE);
	m_message.WriteString(zoxStr(reason));
	m_message.WriteString(zoxStr(detail), datagram::MAX_PAYLOAD / 2);
	SendPacketToAddress(sender, m_message, key);
}

namespace {

// Public servers cap what one address may hold, so that one machine (or
// whoever shares its address) cannot fill every slot and keep real players
// out. Four covers a split-screen machine, or a host's own instances on one
// machine; loopback is counted as any address, so a host can try the cap.
zoxCvar sv_maxClientsPerAddress("sv_maxClientsPerAddress", CVF_INT | CVF_CONFIG, "4", 0.0f,
	static_cast<float>(zoxNetwork::MAX_PLAYERS), "Player slots the clients of one address may take (0: no limit)");

// Direct UDP peers share an address when their IPv4 addresses match; the
// lobby's peers are users, each its own.
bool DirectPeer(const zoxNetworkUDP* transport, netAddress_t address) {
	return transport == zoxNetwork::cUDP || zoxNetworkUDPPair::IsDirect(address);
}

}

int32_t zoxNetworkLocal::PlayersFromAddress(netAddress_t address) const {
	int32_t players = 0;
	for (const netNode_s& node : m_nodes) {
		if (node.state != NODE_FREE && !node.local && node.address.ip == address.ip &&
			DirectPeer(m_pTransport, node.address)) {
			players += static_cast<int32_t>(node.players.Length());
		}
	}
	return players;
}

void zoxNetworkLocal::ServerMessageNewNode(uint8_t type, netAddress_t sender) {
	if (type == datagram::TYPE_CHALLENGE) {
		AnswerChallenge(sender);
		return;
	}
	if (type != datagram::TYPE_CONNECT || !zoxNetworkGame::cGame->CanAddPlayers()) {
		return;
	}
	netConnectRequest_s request;
	ReadConnectRequest(m_payload, request);
	if (!request.keyRead) {
		return;
	}
	const uint8_t* ip = reinterpret_cast<const uint8_t*>(&sender.ip);
	char dotted[16];
	std::snprintf(dotted, sizeof(dotted), "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
	for (const zoxStr& banned : m_banned) {
		if (std::strcmp(banned.c_str(), dotted) == 0) {
			Refuse(sender, request.key, "Banned", "You are banned from this server");
			return;
		}
	}
	if (!request.versionRead) {
		return;
	}
	if (std::strcmp(request.engine.c_str(), ENGINE_NAME) != 0 || std::strcmp(request.codeName.c_str(), CODE_NAME) != 0 ||
		std::memcmp(request.engineVersion, ENGINE_VERSION, 2) != 0 || std::strcmp(request.game.c_str(), GAME_NAME) != 0 ||
		std::memcmp(request.gameVersion, GAME_VERSION, 3) != 0) {
		char detail[datagram::MAX_PAYLOAD];
		std::snprintf(detail, sizeof(detail), "Server %s (%s) %i.%i %s %i.%i.%i\nClient %.64s (%.64s) %i.%i %.64s %i.%i.%i",
			ENGINE_NAME, CODE_NAME, ENGINE_VERSION[0], ENGINE_VERSION[1], GAME_NAME, GAME_VERSION[0], GAME_VERSION[1],
			GAME_VERSION[2], request.engine.c_str(), request.codeName.c_str(), request.engineVersion[0],
			request.engineVersion[1], request.game.c_str(), request.gameVersion[0], request.gameVersion[1],
			request.gameVersion[2]);
		Refuse(sender, request.key, "Build mismatch", detail);
		return;
	}
	// A machine with no players, or more than one machine has slots, has
	// nothing to join with: refused as a malformed request.
	if (!request.headerWhole || request.players < 1 || request.players > MAX_LOCAL_PLAYERS) {
		Refuse(sender, request.key, "Bad header", "Client is incompatible, out of date or malformed");
		return;
	}
	// Nothing is taken for an address that has not shown it reads what is
	// sent to it: a flood from many ports, or from spoofed ones, fills nothing.
	if (!CookieValid(sender, request.key, request.cookie)) {
		m_message.Clear();
		m_message.WriteByte(datagram::TYPE_COOKIE);
		m_message.Writeuint32(Cookie(sender, request.key, CookieStep()));
		SendPacketToAddress(sender, m_message, request.key);
		return;
	}
	zoxStr digest;
	zoxStr mods;
	zoxNetworkGame::cGame->ArchiveDigest(digest, mods);
	if (zoxPlatform::cApp && (zoxPlatform::cApp->GetPlatformType() & 7) != 0 &&
		std::strcmp(request.digest.c_str(), digest.c_str()) != 0) {
		char detail[datagram::MAX_PAYLOAD];
		if (mods.c_str()[0]) {
			std::snprintf(detail, sizeof(detail), "Server ZPF hash: %s\nMods included:\n%s", digest.c_str(), mods.c_str());
		} else {
			std::snprintf(detail, sizeof(detail), "Server ZPF hash: %s\nNo additional mods", digest.c_str());
		}
		Refuse(sender, request.key, "Game files mismatch!", detail);
		return;
	}
	const int32_t perAddress = sv_maxClientsPerAddress.GetInt();
	if (perAddress > 0 && DirectPeer(m_pTransport, sender) && PlayersFromAddress(sender) + request.players > perAddress) {
		char detail[96];
		std::snprintf(detail, sizeof(detail), "This server takes at most %d players from one address", perAddress);
		Refuse(sender, request.key, "Too many players from your address", detail);
		return;
	}
	if (!zoxNetworkGame::cGame->CheckFreePlayers(request.players)) {
		Refuse(sender, request.key, "Server full", "Not enough slots for all players");
		return;
	}
	const int32_t index = ConnectNewNode(sender);
	if (index < 0) {
		Refuse(sender, request.key, "Server full", "No node slots free");
		return;
	}
	netNode_s& node = m_nodes[index];
	for (uint8_t i = 0; i < request.players; ++i) {
		const int32_t player = zoxNetworkGame::cGame->AddNewPlayer(sender.Id());
		if (player < 0) {
			// Slots were counted a moment ago; one gone now ends the join.
			DisconnectNode(node, zoxNetworkReasons::SERVER_FULL);
			Refuse(sender, request.key, "Server full", "Not enough slots for all players");
			return;
		}
		node.players.Add(player);
	}
	node.key = request.key;
	SendConnectInfo(index);
	zoxNetworkGame::cGame->GameSnapshot(index, node.players);
}

// A server list asks who we are under the fixed key and a key of its own;
// the answer goes back under that key. Only direct-IP servers are listed.
void zoxNetworkLocal::AnswerChallenge(netAddress_t sender) {
	const uint32_t key = m_payload.Readuint32();
	if (m_payload.Error() || m_payload.Remaining() != 0 || key == 0 || m_pTransport != cUDP) {
		++m_qwMalformed;
		return;
	}
	zoxStr name;
	zoxStr map;
	uint8_t mode = 0;
	zoxNetworkGame::cGame->ServerInfo(name, map, mode);
	m_message.Clear();
	m_message.WriteByte(datagram::TYPE_CHALLENGE);
	m_message.WriteString(name, MAX_INFO_TEXT);
	m_message.WriteString(map, MAX_INFO_TEXT);
	m_message.WriteByte(mode);
	SendPacketToAddress(sender, m_message, key);
}

int32_t zoxNetworkLocal::ConnectNewNode(netAddress_t sender) {
	const int32_t index = FindFreeNode();
	if (index < 0) {
		Print("Got new connect but no nodes free\n");
		return -1;
	}
	netNode_s& node = m_nodes[index];
	EnsureRings(node);
	ResetNode(node);
	node.state = NODE_CONNECTED;
	node.address = sender;
	Print("Got new connect, node %d\n", index);
	return index;
}

void zoxNetworkLocal::SendConnectInfo(int32_t index) {
	netNode_s& node = m_nodes[index];
	m_message.Clear();
	m_message.WriteByte(datagram::TYPE_CONNECT);
	m_message.WriteByte(static_cast<uint8_t>(index));
	m_message.WriteByte(static_cast<uint8_t>(node.players.Length()));
	for (const int32_t player : node.players) {
		m_message.WriteByte(static_cast<uint8_t>(player));
	}
	SendPacketToNode(&node, m_message);
}

// Ticking.

void zoxNetworkLocal::Tick() {
	// A server list can be fetched with or without a game.
	cMaster->CheckMasterRequest();
	if (m_iState == STATE_OFF) {
		return;
	}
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

void zoxNetworkLocal::EndTick() {
	Push();
	AdvanceStatistics();
}

void zoxNetworkLocal::AdvanceStatistics() {
	m_fStatisticsTimer += TICK_SECONDS;
	if (m_fStatisticsTimer >= 1.0f) {
		m_sentLastSecond.exchange(m_qwSent);
		m_receivedLastSecond.exchange(m_qwReceived);
		StatNetworkSent().Set(static_cast<int32_t>(m_qwSent < INT32_MAX ? m_qwSent : INT32_MAX));
		StatNetworkRecv().Set(static_cast<int32_t>(m_qwReceived < INT32_MAX ? m_qwReceived : INT32_MAX));
		m_qwSent = 0;
		m_qwReceived = 0;
		m_fStatisticsTimer = 0.0f;
	}
}

void zoxNetworkLocal::TickConnect() {
	m_fConnectTimer += TICK_SECONDS;
	zoxNetworkGame* game = zoxNetworkGame::cGame;
	if (m_fConnectTimer >= TIMEOUT_SECONDS) {
		const bool joining = m_iState == STATE_JOINING;
		Print("Failed to connect (Timeout at 20 seconds)\n");
		game->ClearMenus();
		game->Notify("Failed to connect", joining ? "Could not find lobby" : "No response from server",
			zoxNetworkGame::NOTICE_INFO);
		Shutdown(false);
		return;
	}
	if (m_iState == STATE_CONNECTING) {
		const int32_t second = static_cast<int32_t>(m_fConnectTimer);
		if (second >= m_iNextConnectSecond) {
			m_iNextConnectSecond = second + 1;
			SendConnectRequest();
		}
		return;
	}
	zoxNetworkLobbyLink* lobby = zoxNetworkLobbyLink::cLink;
	lobby->ProcessMessages();
	if (lobby->HadError()) {
		const zoxStr error = lobby->Error();
		Print("Failed to connect\n");
		game->ClearMenus();
		game->Notify("Failed to connect", error.c_str(), zoxNetworkGame::NOTICE_INFO);
		LeaveLobby();
		Shutdown(false);
		return;
	}
	const int32_t state = lobby->State();
	if (state == zoxNetworkLobbyLink::STATE_NONE) {
		lobby->Join(m_peer.Id());
	} else if (state == zoxNetworkLobbyLink::STATE_JOINED) {
		m_peer = netAddress_t::FromId(lobby->Owner());
		if (m_pPacket) {
			m_pPacket->SetAddress(m_peer);
		}
		m_iState = STATE_CONNECTING;
		m_fConnectTimer = 0.0f;
		m_iNextConnectSecond = 0;
	}
}

void zoxNetworkLocal::SendConnectRequest() {
	zoxNetworkGame* game = zoxNetworkGame::cGame;
	zoxStr digest;
	zoxStr mods;
	game->ArchiveDigest(digest, mods);
	int32_t players = game->ActiveLocalPlayers();
	players = players < 0 ? 0 : (players > 255 ? 255 : players);
	WriteConnectRequest(m_message, m_dwKey, digest.c_str(), static_cast<uint8_t>(players), m_dwCookie);
	SendPacketToEndpoint(m_message);
	Print("Connecting...\n");
}

void zoxNetworkLocal::TickPing() {
	if (m_iState != STATE_SERVER) {
		return;
	}
	m_fPingTimer += TICK_SECONDS;
	for (netNode_s& node : m_nodes) {
		if ((node.state == NODE_CONNECTED || node.state == NODE_LOCAL) && !node.pingAnswered) {
			node.pingTimer += TICK_SECONDS;
		}
	}
	if (m_fPingTimer < PING_INTERVAL) {
		return;
	}
	m_fPingTimer = 0.0f;
	m_pingList.Clear();
	for (netNode_s& node : m_nodes) {
		if ((node.state != NODE_CONNECTED && node.state != NODE_LOCAL) || node.index == m_iLocalNode) {
			continue;
		}
		for (const int32_t player : node.players) {
			m_pingList.WriteByte(static_cast<uint8_t>(player));
			m_pingList.Writeuint16(player >= 0 && player < MAX_PLAYERS ? m_playerPings[player] : 0);
		}
		node.pingAnswered = false;
	}
	for (netNode_s& node : m_nodes) {
		if (node.state != NODE_CONNECTED || node.index == m_iLocalNode) {
			continue;
		}
		// The round trip starts now: before its first ping a node's timer has
		// run since it connected, which is no round trip at all.
		node.pingTimer = 0.0;
		m_message.Clear();
		m_message.WriteByte(datagram::TYPE_PING);
		m_message.WriteByte(node.pingSequence);
		m_message.Append(m_pingList);
		SendPacketToNode(&node, m_message);
	}
}

bool zoxNetworkLocal::RecievePing(netNode_s& node) {
	const uint8_t sequence = m_payload.ReadByte();
	if (m_payload.Error()) {
		return false;
	}
	if (m_iState == STATE_CLIENT) {
		for (uint16_t& ping : m_playerPings) {
			ping = 0;
		}
		while (m_payload.Remaining() > 0) {
			const uint8_t player = m_payload.ReadByte();
			const uint16_t ping = m_payload.Readuint16();
			if (m_payload.Error()) {
				break;
			}
			if (player < MAX_PLAYERS) {
				m_playerPings[player] = ping;
			}
		}
		m_message.Clear();
		m_message.WriteByte(datagram::TYPE_PING);
		m_message.WriteByte(sequence);
		SendPacketToNode(&m_nodes[m_iServerNode], m_message);
		return true;
	}
	if (sequence != node.pingSequence) {
		return true;
	}
	if (node.firstPing) {
		node.firstPing = false;
		for (double& sample : node.pingSamples) {
			sample = node.pingTimer;
		}
	}
	node.pingSequence = static_cast<uint8_t>((sequence + 1) & 3);
	node.pingSamples[node.pingSample] = node.pingTimer;
	node.pingSample = static_cast<uint8_t>((node.pingSample + 1) & 3);
	double mean = 0.0;
	for (const double sample : node.pingSamples) {
		mean += sample;
	}
	mean = mean / 4.0 * 1000.0;
	mean = mean < 0.0 ? 0.0 : (mean > 65535.0 ? 65535.0 : mean);
	node.ping = static_cast<int16_t>(static_cast<uint16_t>(mean));
	node.pingTimer = 0.0;
	node.pingAnswered = true;
	for (const int32_t player : node.players) {
		if (player >= 0 && player < MAX_PLAYERS) {
			m_playerPings[player] = static_cast<uint16_t>(mean);
		}
	}
	return true;
}

void zoxNetworkLocal::TickServer() {
	m_dCookieClock += TICK_SECONDS;
	cMaster->SendMasterServerHeartbeat(false);
	bool allLagging = true;
	bool anyConnected = false;
	for (netNode_s& node : m_nodes) {
		if (node.state != NODE_CONNECTED) {
			continue;
		}
		anyConnected = true;
		if (node.timeout > TIMEOUT_SECONDS) {
			DisconnectNode(node, zoxNetworkReasons::PING_TIMEOUT);
			continue;
		}
		// Pings alone keep a node that never acknowledges alive: its data
		// would wait for ever.
		if (node.ackWait > TIMEOUT_SECONDS) {
			DisconnectNode(node, ACK_TIMEOUT);
			continue;
		}
		node.timeout += TICK_SECONDS;
		node.ackWait = node.Unacknowledged() ? node.ackWait + TICK_SECONDS : 0.0f;
		if (allLagging && !node.Unacknowledged()) {
			m_fLagTimer = 0.0f;
			allLagging = false;
		}
	}
	if (allLagging) {
		m_fLagTimer = anyConnected ? m_fLagTimer + TICK_SECONDS : 0.0f;
	}
}

void zoxNetworkLocal::ServerTimedOut() {
	Print("Server timed out\n");
	zoxNetworkGame::cGame->ClearMenus();
	zoxNetworkGame::cGame->Notify("Server timed out", "Server timed out", zoxNetworkGame::NOTICE_ENDED);
	Shutdown(false);
}

// A full ring with a silent peer is a dead link, not a flood of commands:
// a client queues one every tick and fills the ring before the time-out.
void zoxNetworkLocal::RingFull(netNode_s& node) {
	if (node.timeout < LAG_ICON_SECONDS) {
		DisconnectNode(node, RING_FULL);
	} else if (m_iState == STATE_CLIENT && node.index == m_iServerNode) {
		ServerTimedOut();
	} else {
		DisconnectNode(node, zoxNetworkReasons::PING_TIMEOUT);
	}
}

void zoxNetworkLocal::TickClient() {
	netNode_s& server = m_nodes[m_iServerNode];
	if (server.timeout > TIMEOUT_SECONDS) {
		ServerTimedOut();
		return;
	}
	if (server.ackWait > TIMEOUT_SECONDS) {
		DisconnectNode(server, ACK_TIMEOUT);
		return;
	}
	server.timeout += TICK_SECONDS;
	server.ackWait = server.Unacknowledged() ? server.ackWait + TICK_SECONDS : 0.0f;
	m_fLagTimer = server.Unacknowledged() ? m_fLagTimer + TICK_SECONDS : 0.0f;
}

// The session and its console commands.

namespace {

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
	if (commands->GetArgc() < 2 || (commands->GetArgc() > 2 && !ReadNumber(commands->GetArgv(2), 1, 65535, &port))) {
		Print("connectip <hostname/IP> [port = %i]\n", datagram::DEFAULT_PORT);
		return;
	}
	char host[256];
	std::snprintf(host, sizeof(host), "%s", commands->GetArgv(1));
	if (!session) {
		return;
	}
	if (!zoxNetworkGame::cGame->ReadyToConnect(true)) {
		// Signing in, or leaving a level: the title screen connects.
		session->DeferConnect(host, static_cast<uint16_t>(port));
		Print("connectip: connecting to %s port %u once the game is ready\n", host, static_cast<unsigned>(port));
		return;
	}
	if (!session->StartConnect(host, static_cast<uint16_t>(port))) {
		// Nothing is under way, so nothing could cancel a waiting notice.
		Print("connectip: no address for \"%s\"\n", host);
		zoxNetworkGame::cGame->Notify("Failed to connect", "No response from server", zoxNetworkGame::NOTICE_INFO);
		return;
	}
	zoxNetworkGame::cGame->Notify(nullptr, "$mp_lobby_connectingelps", zoxNetworkGame::NOTICE_NONE);
}

void NetShutdown() {
	if (zoxNetwork::cNet) {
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

void zoxNetworkRegisterSession() {
	if (!zoxNetwork::cNet) {
		zoxNetwork::cNet = &g_session;
	}
}
