#pragma once
/*
  zoxNetworkUDPGalaxy: the datagram transport over the online service's
  peer-to-peer calls (zoxOnline::INetworking), for games hosted or joined
  through a lobby. Made once by InitGalaxyManagedUDP when the online
  services start and reached through zoxNetwork::cUDPManaged; null before,
  and lobby play is then impossible. Peers are 64-bit user ids carried in a
  netAddress_t; host names mean nothing here, so ResolveHost always fails.
  Packets go as unreliable datagrams on channel 0; the session's own
  channel keeps order where it needs it.

  The rules of zoxNetworkUDP.h hold: nothing above MAX_DATAGRAM is sent, and
  a packet waiting that is larger (or empty) is read whole into a scratch
  buffer and dropped, and the next one taken instead. The service's errors
  never leave a call: they go to the online services' log ("zoxGalaxy.log")
  with the file and line, and the call answers 0. Without the service's
  networking every call answers 0.

  Threads: game thread (the service's manager keeps the main thread's
  processing apart).
*/
#include "network/zoxNetworkUDP.h"

#include <cstdint>
#include <vector>

class zoxNetworkPacketGalaxy final : public zoxNetworkPacket {
public:
	explicit zoxNetworkPacketGalaxy(int size) : zoxNetworkPacket(size) {}

	// Storage stays as made.
	int Resize(int) override { return -1; }
	void SetAddress(netAddress_t address) override { m_qwPeer = address.Id(); }
	netAddress_t GetAddress() override { return netAddress_t::FromId(m_qwPeer); }

private:
	uint64_t m_qwPeer = 0;
};

class zoxNetworkSocketGalaxy final : public zoxNetworkSocket {
public:
	int Bind(int, const netAddress_t*) override { return -1; }
	// 1 when the service took the packet, else 0.
	int SendPacket(zoxNetworkPacket* packet, int) override;
	int SendPacket(const uint8_t* data, int length, netAddress_t peer, int) override;
	// 1 with the packet's length and sender set, 0 when none waits.
	int RecievePacket(zoxNetworkPacket* packet) override;
	bool PeerGone(netAddress_t peer) override;

private:
	int ImplSendPacket(const uint8_t* data, int length, uint64_t peer);
	int ImplReceivePacket(zoxNetworkPacket* packet);

	// Oversized packets are read into this and dropped; it grows to the
	// largest packet the service reports, once.
	std::vector<uint8_t> m_scratch;
};

class zoxNetworkUDPGalaxy final : public zoxNetworkUDP {
public:
	zoxNetworkPacket* AllocatePacket(int size) override { return new zoxNetworkPacketGalaxy(size); }
	// Any port: peers are users, not ports.
	zoxNetworkSocket* OpenSocket(uint16_t) override { return new zoxNetworkSocketGalaxy(); }
	// Frees the socket (a socket is made per session, so keeping them would
	// leak one a game).
	void CloseSocket(zoxNetworkSocket*& socket) override {
		delete socket;
		socket = nullptr;
	}
	bool ResolveHost(netAddress_t*, const char*, uint16_t) override { return false; }
};

// Makes the peer-to-peer transport once, stores it in zoxNetwork::cUDPManaged
// and answers it. The online services' manager calls it when it starts the
// service (this layer hands it the call in zoxNet::Register).
zoxNetworkUDP* InitGalaxyManagedUDP();
