#pragma once
// A network game for tests: whether a game runs and whether this instance
// simulates are set by the test, and every value handed over for the clients
// is kept (whether or not a game runs).
#include "network/zoxNetwork.h"
#include "network/zoxPacket.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class FakeNetwork : public zoxNetwork {
public:
	bool netgame = false;
	bool localSim = true;
	bool client = false;
	bool server = false;
	int32_t protocolRuns = 0;
	int32_t shutdowns = 0;
	// What Init answers (a connection asked for at start), and whether one is under way.
	bool connectAtStart = false;
	bool connecting = false;
	int32_t inits = 0;
	std::vector<std::pair<std::string, std::string>> forwarded;

	void Tick() override {}
	void EndTick() override {}
	void RunProtocolMessages() override { ++protocolRuns; }
	bool IsNetgame() override { return netgame; }
	bool IsClient() override { return client; }
	bool IsServer() override { return server; }
	bool LocalSim() override { return localSim; }
	void UpdateCvar(const char* name, const char* value) override {
		forwarded.emplace_back(name ? name : "", value ? value : "");
	}
	void Shutdown(bool) override { ++shutdowns; }
	std::vector<int32_t> kicked;
	void Kick(int32_t player) override { kicked.push_back(player); }
	// Servers started as {type, port}, lobbies joined, and what StartServer answers.
	std::vector<std::pair<int32_t, int32_t>> serversStarted;
	std::vector<uint64_t> lobbiesJoined;
	int32_t activeConnects = 0;
	int32_t startServerAnswer = 0;
	int32_t StartServer(netConnectType_t type, uint16_t port) override {
		serversStarted.emplace_back(type, port);
		return startServerAnswer;
	}
	bool StartManagedConnect(uint64_t lobbyId) override {
		lobbiesJoined.push_back(lobbyId);
		return true;
	}
	bool StartManagedConnectActive() override {
		++activeConnects;
		return true;
	}
	// Lobby data, as "key=value".
	std::vector<std::string> gameInfo;
	void UpdateGameInfo(const char* key, int value) override { gameInfo.push_back(std::string(key) + "=" + std::to_string(value)); }
	void UpdateGameInfo(const char* key, const char* value) override {
		gameInfo.push_back(std::string(key) + "=" + (value ? value : ""));
	}
	bool Init() override {
		++inits;
		return connectAtStart;
	}
	bool CheckConnects() override { return connecting; }
	// The player ids of each node (index = node), and every disconnect as
	// {node, reason}.
	std::vector<zoxArray<int32_t>> nodePlayers;
	zoxArray<int32_t> noPlayers;
	std::vector<std::pair<int32_t, std::string>> disconnects;
	const zoxArray<int32_t>& GetNodePlayers(int32_t node) override {
		if (node >= 0 && static_cast<size_t>(node) < nodePlayers.size()) {
			return nodePlayers[static_cast<size_t>(node)];
		}
		return noPlayers;
	}
	void DisconnectNode(int32_t node, const char* reason) override { disconnects.emplace_back(node, reason ? reason : ""); }
	bool lagging = false;
	bool ShowsLagIcon() override { return lagging; }
	// Nodes whose machines are not in the game.
	std::vector<int32_t> nodesOut;
	bool NodeInGame(int32_t node) const override {
		for (int32_t out : nodesOut) {
			if (out == node) {
				return false;
			}
		}
		return true;
	}
	// Every game message queued, as {node, bytes}; node -1 for every node.
	std::vector<std::pair<int32_t, std::vector<uint8_t>>> transmitted;
	bool TransmitToNode(int32_t node, zoxPacket& message) override {
		transmitted.emplace_back(node, std::vector<uint8_t>(message.Data(), message.Data() + message.Length()));
		return true;
	}
	void TransmitToAll(zoxPacket& message) override {
		transmitted.emplace_back(-1, std::vector<uint8_t>(message.Data(), message.Data() + message.Length()));
	}
	// Every unreliable datagram sent to all nodes, type byte first.
	std::vector<std::vector<uint8_t>> datagrams;
	void SendPacketToAll(zoxPacket& payload) override {
		datagrams.emplace_back(payload.Data(), payload.Data() + payload.Length());
	}
	// Raw datagrams from the session's socket (the master's heartbeat), as {to, bytes}.
	uint16_t listenPort = 5029;
	uint16_t ListenPort() const override { return listenPort; }
	std::vector<std::pair<netAddress_t, std::vector<uint8_t>>> rawSent;
	void SendRawPacketToAddress(netAddress_t address, const uint8_t* bytes, int32_t length) override {
		rawSent.emplace_back(address, std::vector<uint8_t>(bytes, bytes + length));
	}
};

// Installs a fake as zoxNetwork::cNet for the scope's lifetime.
class ScopedFakeNetwork {
public:
	ScopedFakeNetwork() : m_previous(zoxNetwork::cNet) { zoxNetwork::cNet = &net; }
	~ScopedFakeNetwork() { zoxNetwork::cNet = m_previous; }
	FakeNetwork net;

private:
	zoxNetwork* m_previous;
};
