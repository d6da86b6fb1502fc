// The handshake: the connect request and its answers (accept, refusal,
// cookie) on both sides, the server list's challenge, and the client's
// connecting ticks.
#include "network/zoxNetworkLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxCRC.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkPrint.h"
#include "network/zoxNetworkReasons.h"
#include "network/zoxNetworkUDP.h"
#include "network/zoxNetworkUDPPair.h"
#include "platform/zoxPlatformApp.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

namespace datagram = zoxNetworkDatagram;
using zoxNetworkPrint::Print;

}

// The session key a client chooses.

uint32_t zoxNetworkLocal::CreateNetworkKey() {
	// The last key handed out, kept across calls so that two sessions in a row never share one.
	// The key is the CRC of the date text, so an unchanged text gives the same CRC again. If it
	// gives K twice running, the second call returns K + 1.
	static uint32_t last = 0;
	zoxPlatformApp::dateAndTime_s now{};
	const char* text = zoxPlatform::cApp ? zoxPlatform::cApp->GetDateAndTime(&now) : "";
	uint32_t key = zoxCRC::Mem32(text, std::strlen(text));
	// Each change of the key is tested against all four values again, since stepping off one may
	// land on another. A key of 0xFFFFFFFF that must move wraps to 0, and 0 then goes to the
	// random branch.
	while (key == last || key == 0 || key == datagram::PROTOCOL_KEY || key == datagram::ProtocolKey()) {
		if (key == 0) {
			static std::random_device device;
			// The sum can itself wrap to 0, in which case the loop simply draws again.
			key = static_cast<uint32_t>(device()) + 1;
		} else {
			key += 1;
		}
	}
	last = key;
	return key;
}

// Outside data.

void zoxNetworkLocal::WriteConnectRequest(zoxPacket& packet, uint32_t key, const char* digest, uint8_t players,
	uint32_t cookie) {
	// The fields go out in the order ReadConnectRequest takes them. The type byte has no
	// counterpart there, because the receiver has read it before that call. A field added, moved
	// or widened here must change there too, or the two sides stop understanding each other.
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

// Reads in three stages, so that the server can answer as much as it understood. Without a key it
// cannot answer at all; with a key it can report a ban; with the version it can name a build
// mismatch, even when another build's request ends differently. Only headerWhole vouches for the
// player count and the cookie.
void zoxNetworkLocal::ReadConnectRequest(zoxPacket& packet, netConnectRequest_s& out) {
	// The caller may pass a used struct; clearing it keeps old flags and texts from outliving an
	// early return.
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
	// Without this addition an input of 0 would come out as 0. Every step can be undone, so two
	// different inputs never mix to the same 64-bit value.
	value += 0x9E3779B97F4A7C15ull;
	value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
	value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
	return value ^ (value >> 31);
}

}

// Nothing is stored for an address: the cookie is worked out again from the secret whenever one is
// checked. The key fills the upper half of the second input and the step the lower. Narrowing the
// step to 32 bits first keeps a negative one, as CookieValid asks for during step 0, from spilling
// over the key.
uint32_t zoxNetworkLocal::Cookie(netAddress_t address, uint32_t key, int64_t step) const {
	uint64_t hash = Mix(m_qwCookieSecret ^ Mix(address.Id()));
	hash = Mix(hash ^ (static_cast<uint64_t>(key) << 32 | static_cast<uint32_t>(step)));
	const uint32_t cookie = static_cast<uint32_t>(hash ^ (hash >> 32));
	// 0 is the request that has none.
	return cookie != 0 ? cookie : 1;
}

// Accepts the present step and the one before. A cookie made at 12 s belongs to step 2 and is good
// through step 3, so until 20 s; one made at 14.9 s lasts little more than 5 s. The client must
// keep its key between requests, as the cookie is bound to it.
bool zoxNetworkLocal::CookieValid(netAddress_t sender, uint32_t key, uint32_t cookie) const {
	const int64_t step = CookieStep();
	return cookie != 0 && (cookie == Cookie(sender, key, step) || cookie == Cookie(sender, key, step - 1));
}

// Callers must test ok before using anything else: when bytes follow the last player, node and
// players are filled in but ok stays false. Node 0 is out of range here because it is the server's
// own.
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

// The client.

void zoxNetworkLocal::TickConnect() {
	// One timer serves both states. At 1/60 s a call, the limit is reached after about 1200 calls,
	// however long they really took.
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
		// The first tick gives second 0 and sends at once; the next request waits until the timer
		// reaches 1. A request sent in answer to a cookie does not move this schedule.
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
		// While joining, m_peer holds the lobby's id. The join is started from here, and later
		// ticks wait for the lobby's state to change.
		lobby->Join(m_peer.Id());
	} else if (state == zoxNetworkLobbyLink::STATE_JOINED) {
		// From here on m_peer is the owner's address and no longer the lobby's id.
		m_peer = netAddress_t::FromId(lobby->Owner());
		if (m_pPacket) {
			m_pPacket->SetAddress(m_peer);
		}
		m_iState = STATE_CONNECTING;
		// Connecting gets a full 20 s of its own, whatever the joining took, and the next tick
		// sends the first request.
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
	// Clamped before the cast to a byte, where 256 would turn into 0 and 257 into 1. The server
	// still refuses counts outside 1 to MAX_LOCAL_PLAYERS.
	players = players < 0 ? 0 : (players > 255 ? 255 : players);
	WriteConnectRequest(m_message, m_dwKey, digest.c_str(), static_cast<uint8_t>(players), m_dwCookie);
	SendPacketToEndpoint(m_message);
	Print("Connecting...\n");
}

// Handles what the server answers while this machine is connecting. A refusal ends the attempt, a
// cookie prompts a new request, and an accept makes this a client. Unreadable answers and other
// types change no state, so the requests go on until the timeout.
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
		// A cookie of 0 is turned away because 0 in a request means that it has none.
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
	// The node table is touched only once the accept has proved whole; a malformed one leaves it
	// as it was.
	for (netNode_s& node : m_nodes) {
		ResetNode(node);
	}
	SetLocalNode(accept.node);
	m_nodes[accept.node].players = accept.players;
	m_iServerNode = 0;
	netNode_s& server = m_nodes[m_iServerNode];
	// The reliable channel needs its rings as soon as the node counts as connected, so they are
	// made before the state is set. On a client only the server's node gets them here.
	EnsureRings(server);
	server.state = NODE_CONNECTED;
	server.address = m_peer;
	server.key = m_dwKey;
	Print("Connected!\n");
	Print("I am node %d\n", accept.node);
	m_iState = STATE_CLIENT;
}

// The server.

void zoxNetworkLocal::Refuse(netAddress_t sender, uint32_t key, const char* reason, const char* detail) {
	m_message.Clear();
	m_message.WriteByte(datagram::TYPE_LEAVE);
	m_message.WriteString(zoxStr(reason));
	// The detail is cut to half a payload, leaving room for the type and the reason. Callers may
	// therefore format into a full-sized buffer. The client reads the two texts in this order.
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
		// Ports are not compared, so several machines behind one address are added together.
		// Players are summed, not nodes: two nodes with 1 and 2 players make 3.
		if (node.state != NODE_FREE && !node.local && node.address.ip == address.ip &&
			DirectPeer(m_pTransport, node.address)) {
			players += static_cast<int32_t>(node.players.Length());
		}
	}
	return players;
}

// Takes a connect request through its checks, each of which ends the join on failure. No node is
// taken before ConnectNewNode, so the refusals above it have nothing to undo. While the game
// cannot add players the request gets no answer, and the client keeps asking until its own
// timeout.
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
	// Comes before the check of the header's end, so that a build with another request layout is
	// told of the mismatch and not of a bad header.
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
		// A client's first request carries 0, so a normal join passes here once and succeeds with
		// a later request that brings this cookie back.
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
	// The newcomer's players count towards the cap. With a cap of 4 and 3 players already there, a
	// request for 1 passes and one for 2 is refused.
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
			// Refuse works from the sender's address and the request's key, so it needs nothing
			// from the node just dropped.
			Refuse(sender, request.key, "Server full", "Not enough slots for all players");
			return;
		}
		node.players.Add(player);
	}
	// The accept must go out under the key the client chose, so the key is set before
	// SendConnectInfo. That call also needs the player list complete.
	node.key = request.key;
	SendConnectInfo(index);
	zoxNetworkGame::cGame->GameSnapshot(index, node.players);
}

// A server list asks who we are under the fixed key and a key of its own;
// the answer goes back under that key. Only direct-IP servers are listed.
void zoxNetworkLocal::AnswerChallenge(netAddress_t sender) {
	const uint32_t key = m_payload.Readuint32();
	// A challenge that reaches a server on another transport than cUDP is counted as malformed
	// too, and gets no answer.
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

// Returns the node's index, or -1 when none is free. The node comes back connected but without
// players or key; the caller fills in both before sending to it.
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

// Writes what ReadAccept expects after the type: node 3 with players 5 and 6 goes out as 3, 2, 5,
// 6. The count fits its limit because the request's player count was checked before the node was
// taken.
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
