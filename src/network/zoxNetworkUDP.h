#pragma once
/*
  zoxNetworkUDP: the datagram transport under the network session and the
  master-server client, made of three interfaces:
  - zoxNetworkUDP makes packets and sockets and resolves host names;
  - zoxNetworkPacket is one datagram buffer with its length and peer;
  - zoxNetworkSocket binds, sends and receives.
  Two transports are used side by side: direct UDP over the system's sockets
  (zoxNetworkUDPBSD, reached through zoxNetwork::cUDP from static start-up
  on) and the online service's peer-to-peer calls (zoxNetworkUDPGalaxy,
  zoxNetwork::cUDPManaged, null until the online services start). Peers are
  IPv4 addresses and ports in the first, 64-bit user ids in the second,
  both carried in a netAddress_t.

  Datagrams are at most MAX_DATAGRAM bytes. Nothing longer is sent, and a
  longer one that arrives is taken off the socket and dropped, never handed
  on cut short. Sockets never block: a receive that finds nothing answers
  0, and so does an error; callers read a result below 1 as "nothing more
  now". So an empty datagram is skipped on receipt, never handed on: it
  would end the caller's loop with real datagrams still behind it.
  ReceiveWaiting is that loop, bounded so that a flood cannot keep a tick
  from ending; what it leaves waits for the next one.

  A host name is looked up only by ResolveHost, which may wait on the
  system's resolver: callers resolve once and keep the address
  (zoxNetworkResolvedHost), never per datagram.

  Threads: game thread only.
*/
#include "network/zoxNetworkAddress.h"

#include <cstdint>
#include <memory>

// The largest datagram either transport carries.
inline constexpr int32_t MAX_DATAGRAM = 1200;
// The most datagrams one ReceiveWaiting call takes.
inline constexpr int32_t MAX_DATAGRAMS_PER_TICK = 512;
// The most empty or oversized datagrams one receive skips before it answers
// 0; the rest wait for the next call.
inline constexpr int32_t MAX_SKIPPED_DATAGRAMS = 64;

// One datagram buffer: storage of a fixed capacity, the length of the
// datagram it holds and the peer it came from or goes to.
class zoxNetworkPacket {
public:
	virtual ~zoxNetworkPacket() = default;

	// Direct UDP: new storage of the size (the bytes are lost), answers the
	// size. Peer-to-peer: nothing, -1.
	virtual int Resize(int size) = 0;
	virtual uint8_t* GetData() { return m_storage.get(); }
	virtual void SetLen(int length) { m_iLength = length; }
	virtual int GetLen() { return m_iLength; }
	virtual void SetAddress(netAddress_t address) = 0;
	virtual netAddress_t GetAddress() = 0;

	int Capacity() const { return m_iCapacity; }
	// The length when it fits the storage and a datagram, else -1: a length
	// set past either is never sent.
	int SendableLength() const {
		return m_iLength >= 0 && m_iLength <= m_iCapacity && m_iLength <= MAX_DATAGRAM ? m_iLength : -1;
	}

protected:
	explicit zoxNetworkPacket(int size) { Allocate(size); }
	void Allocate(int size) {
		m_iCapacity = size > 0 ? size : 0;
		m_storage = m_iCapacity > 0 ? std::make_unique<uint8_t[]>(static_cast<size_t>(m_iCapacity)) : nullptr;
	}

	std::unique_ptr<uint8_t[]> m_storage;
	int32_t m_iCapacity = 0;
	int32_t m_iLength = 0;
};

class zoxNetworkSocket {
public:
	virtual ~zoxNetworkSocket() = default;

	virtual void SetPacketLoss(int) {}
	// Direct UDP: binds to the address's port on any local address and
	// answers bind's result. Peer-to-peer: -1.
	virtual int Bind(int, const netAddress_t* address) = 0;
	virtual void UnBind(int) {}
	virtual int GetPeerAddress(int) { return 0; }
	// Sends the packet's bytes to its peer. Direct UDP answers the bytes sent
	// or -1, peer-to-peer 1 or 0.
	virtual int SendPacket(zoxNetworkPacket* packet, int) = 0;
	virtual int SendPacket(const uint8_t* data, int length, netAddress_t peer, int) = 0;
	// Takes the next waiting datagram into the packet, length and peer:
	// direct UDP answers its length, peer-to-peer 1; 0 when none waits.
	virtual int RecievePacket(zoxNetworkPacket* packet) = 0;
	// Peer-to-peer: the service said for good that the peer is not there.
	// Direct UDP never knows.
	virtual bool PeerGone(netAddress_t) { return false; }
};

class zoxNetworkUDP {
public:
	virtual ~zoxNetworkUDP() = default;

	virtual zoxNetworkPacket* AllocatePacket(int size) = 0;
	// Frees the packet and clears the pointer; nothing for null.
	virtual void FreePacket(zoxNetworkPacket*& packet) {
		delete packet;
		packet = nullptr;
	}
	// A socket bound to the port (0: any), or null when the port cannot be
	// had; direct UDP then moves on to the next port (OpenFirstFreePort).
	virtual zoxNetworkSocket* OpenSocket(uint16_t port) = 0;
	virtual void CloseSocket(zoxNetworkSocket*& socket) = 0;
	virtual zoxNetworkSocket* OpenIPSession(uint16_t port) { return OpenSocket(port); }
	// The host's IPv4 address with the port; false when it has none.
	virtual bool ResolveHost(netAddress_t* out, const char* host, uint16_t port) = 0;
	virtual zoxNetworkPacket* InitPacket() { return AllocatePacket(MAX_DATAGRAM); }
	// Closes the socket and frees the packet; null ones are skipped.
	virtual void Close(zoxNetworkPacket* packet, zoxNetworkSocket* socket) {
		if (socket) {
			CloseSocket(socket);
		}
		if (packet) {
			FreePacket(packet);
		}
	}
	virtual void CloseAddress(const netAddress_t*) {}
};

// The first port from `first` on, of at most `tries`, that the transport
// opens a socket on; the port is written to `chosen`. Null when none opens:
// the search never goes past 65535 (wrapping to 0 would let the system
// choose a port that nobody was told).
zoxNetworkSocket* OpenFirstFreePort(zoxNetworkUDP& transport, uint16_t first, int tries, uint16_t* chosen);

// Takes what waits on the socket, at most MAX_DATAGRAMS_PER_TICK datagrams,
// into the packet one at a time and hands each to the handler; answers how
// many were taken.
template <class handler_t>
int ReceiveWaiting(zoxNetworkSocket& socket, zoxNetworkPacket& packet, handler_t&& handler) {
	int count = 0;
	while (count < MAX_DATAGRAMS_PER_TICK && socket.RecievePacket(&packet) > 0) {
		++count;
		handler(packet);
	}
	return count;
}
