#pragma once
/*
  zoxNetwork: the network game, reached through zoxNetwork::cNet; null means
  no network game, and a program that links the network library finds the
  session (zoxNetworkLocal) there once the library's registration call
  (zoxNet::Register) is made. The console variables below ask it through
  the query that call installs (zoxCvar::SetNetworkQuery), which forwards
  to cNet.

  Code that changes shared game state first asks LocalSim (no network game,
  or this instance is the server) and, on the simulating side, sends the
  matching game message.

  Threads: Tick and EndTick run on the game thread, once per frame that has
  game ticks, before the first and after the last tick; RunProtocolMessages
  at the start of every game tick. IsNetgame, LocalSim and UpdateCvar are
  asked by console-variable stores on the main thread and the game thread.
  Shutdown runs on the game thread (the game abandons a network game) and
  on the main thread at the end of the program.

  Nodes are the connection slots of a session (0 the server's own); each
  knows the player ids its machine controls. Tests install their own
  (FakeNetwork) in its place.
*/
#include "framework/zoxArray.h"
#include "network/zoxNetworkAddress.h"

#include <cstdint>

class zoxNetworkMaster;
class zoxNetworkUDP;
class zoxPacket;

enum netConnectType_t : int32_t {
	NET_CONNECT_IP = 0,
	NET_CONNECT_MANAGED = 1,
};

class zoxNetwork {
public:
	virtual ~zoxNetwork() = default;

	virtual void Tick() = 0;
	virtual void EndTick() = 0;
	// Runs the protocol messages that arrived since the last tick.
	virtual void RunProtocolMessages() = 0;
	// This instance is the server or a client of a network game.
	virtual bool IsNetgame() = 0;
	virtual bool IsClient() = 0;
	virtual bool IsServer() = 0;
	// This instance runs the game simulation: no network game, or the server.
	virtual bool LocalSim() = 0;
	// While a network game runs, sends the variable's new value to every client
	// (game message 0); otherwise nothing.
	virtual void UpdateCvar(const char* name, const char* value) = 0;
	// The reliable channel: queues one game message for a node (false when
	// the node was dropped for overflow), or for every connected node (a
	// client: for the server). Nothing is queued outside a session.
	virtual bool TransmitToNode(int32_t node, zoxPacket& message) { return false; }
	virtual void TransmitToAll(zoxPacket& message) {}
	// One unreliable datagram (its type byte first) to every connected node,
	// never repeated; nothing outside a session.
	virtual void SendPacketToAll(zoxPacket& payload) {}
	// Hosting and joining, as the menus start them. StartServer answers 0
	// when the server runs (a managed one then creates its lobby);
	// StartManagedConnect joins a lobby and then its owner's game;
	// StartManagedConnectActive connects to the owner of the lobby this
	// machine is already in.
	virtual int32_t StartServer(netConnectType_t type, uint16_t port) { return -1; }
	virtual bool StartManagedConnect(uint64_t lobbyId) { return false; }
	virtual bool StartManagedConnectActive() { return false; }
	// Leaves any network game; the flag asks for a message to the players.
	virtual void Shutdown(bool notify) = 0;
	// Removes a player's machine from the game; only a server does.
	virtual void Kick(int32_t player) {}
	// Sets a data key of the lobby this server runs; nothing without one.
	virtual void UpdateGameInfo(const char* key, int value) {}
	virtual void UpdateGameInfo(const char* key, const char* value) {}
	// Starts the network layer at game start; answers whether a connection
	// was asked for then ("+connect_lobby", "-connect", a pending join).
	virtual bool Init() = 0;
	// A connection attempt is under way.
	virtual bool CheckConnects() = 0;
	// The player ids the machine behind a node controls, in its order.
	virtual const zoxArray<int32_t>& GetNodePlayers(int32_t node) = 0;
	// The node's machine is in the game (connected, or this machine): its
	// game messages are run.
	virtual bool NodeInGame(int32_t node) const { return true; }
	// Drops a node, telling its machine the reason.
	virtual void DisconnectNode(int32_t node, const char* reason) = 0;
	// The game has waited 3 s or more on data the other side has not
	// acknowledged: the lag icon is shown.
	virtual bool ShowsLagIcon() { return false; }
	// The port this machine's server listens on; 0 outside a server.
	virtual uint16_t ListenPort() const { return 0; }
	// Bytes as they are, without checksum or scrambling, from the session's
	// own socket (the master-server heartbeat); nothing without one.
	virtual void SendRawPacketToAddress(netAddress_t address, const uint8_t* bytes, int32_t length) {}

	static constexpr int32_t MAX_PLAYERS = 16;
	// A player's round trip in milliseconds (0 for an id outside 0-15).
	uint16_t GetPlayerPing(int32_t player) const {
		return player >= 0 && player < MAX_PLAYERS ? m_playerPings[player] : 0;
	}
	// Round trips by player id, in milliseconds.
	uint16_t m_playerPings[MAX_PLAYERS] = {};

	static zoxNetwork* cNet;
	// The datagram transports: direct UDP, always there; the online service's
	// peer-to-peer one, null until the online services start.
	static zoxNetworkUDP* cUDP;
	static zoxNetworkUDP* cUDPManaged;
	// The master-server client, never null.
	static zoxNetworkMaster* cMaster;
	// Shared game state is changed here: no network game, or this machine
	// simulates it.
	static bool SimulatesHere() { return cNet == nullptr || cNet->LocalSim(); }
};
