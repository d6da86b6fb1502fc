#pragma once
/*
  zoxNetworkUDPPair: one transport over two, for a game hosted through a
  lobby that also takes players who join by address. Its socket holds a
  socket of the lobby's peer-to-peer transport and a direct UDP one bound to
  the port asked for, so a port search (OpenFirstFreePort) moves on when the
  direct port is held, and the port the host names is the one it listens on.

  The two kinds of peer share netAddress_t: a direct peer's address comes
  back with its spare bytes set to DIRECT_TAG (they carry nothing for direct
  UDP), and a send goes direct only to an address so marked; anything else
  is a lobby peer's id. The online services draw their ids with other tags
  in those bytes (zoxOnlineLan.h, zoxbroker), so the two never meet.

  Receives take turns between the sides, so that a flood on one cannot keep
  the other's datagrams waiting past a tick. Nothing is allocated per
  datagram: each side has its packet, made when the socket opens.

  Threads: game thread only, as the transports it wraps.
*/
#include "network/zoxNetworkUDP.h"

#include <cstdint>

class zoxNetworkPacketPair final : public zoxNetworkPacket {
public:
	explicit zoxNetworkPacketPair(int size) : zoxNetworkPacket(size) {}

	// Storage stays as made, as the lobby side's does.
	int Resize(int) override { return -1; }
	void SetAddress(netAddress_t address) override { m_peer = address; }
	netAddress_t GetAddress() override { return m_peer; }

private:
	netAddress_t m_peer;
};

class zoxNetworkSocketPair final : public zoxNetworkSocket {
public:
	// Takes over both sockets and makes a packet for each side.
	zoxNetworkSocketPair(zoxNetworkUDP& lobby, zoxNetworkSocket* lobbySocket, zoxNetworkUDP& direct,
		zoxNetworkSocket* directSocket);
	~zoxNetworkSocketPair() override;
	zoxNetworkSocketPair(const zoxNetworkSocketPair&) = delete;
	zoxNetworkSocketPair& operator=(const zoxNetworkSocketPair&) = delete;

	int Bind(int, const netAddress_t*) override { return -1; }
	int SendPacket(zoxNetworkPacket* packet, int) override;
	int SendPacket(const uint8_t* data, int length, netAddress_t peer, int) override;
	// The next datagram of either side, in turns: its length (direct) or 1
	// (lobby), 0 when neither has one.
	int RecievePacket(zoxNetworkPacket* packet) override;

private:
	struct side_s {
		zoxNetworkUDP* transport = nullptr;
		zoxNetworkSocket* socket = nullptr;
		zoxNetworkPacket* packet = nullptr;
	};
	int ReceiveFrom(side_s& side, bool direct, zoxNetworkPacket* packet);

	side_s m_lobby;
	side_s m_direct;
	bool m_bDirectFirst = false;
};

class zoxNetworkUDPPair final : public zoxNetworkUDP {
public:
	// The spare bytes of a direct peer's address.
	static constexpr uint16_t DIRECT_TAG = 0xd1ec;

	zoxNetworkUDPPair(zoxNetworkUDP& lobby, zoxNetworkUDP& direct) : m_lobby(&lobby), m_direct(&direct) {}

	static bool IsDirect(netAddress_t address) { return address.unused == DIRECT_TAG; }

	zoxNetworkPacket* AllocatePacket(int size) override { return new zoxNetworkPacketPair(size); }
	// Both sides, the direct one on the port; null when either cannot be had.
	zoxNetworkSocket* OpenSocket(uint16_t port) override;
	void CloseSocket(zoxNetworkSocket*& socket) override {
		delete socket;
		socket = nullptr;
	}
	// A host name is a direct peer's.
	bool ResolveHost(netAddress_t* out, const char* host, uint16_t port) override;

private:
	zoxNetworkUDP* m_lobby;
	zoxNetworkUDP* m_direct;
};
