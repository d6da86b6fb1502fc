#pragma once
/*
  zoxNetworkUDPBSD: the direct UDP transport over the system's IPv4 sockets,
  one instance from static start-up on, reached through zoxNetwork::cUDP.
  Sockets are non-blocking and bound to every local address; a port another
  socket holds answers no socket (no address reuse), so a server's port
  search moves on. See zoxNetworkUDP.h for the rules both transports keep.

  Threads: game thread.
*/
#include "network/zoxNetworkSendFailures.h"
#include "network/zoxNetworkUDP.h"

#include <cstdint>

class zoxNetworkPacketBSD final : public zoxNetworkPacket {
public:
	explicit zoxNetworkPacketBSD(int size) : zoxNetworkPacket(size) {}

	int Resize(int size) override;
	void SetAddress(netAddress_t address) override { m_peer = address; }
	netAddress_t GetAddress() override { return m_peer; }

private:
	netAddress_t m_peer;
};

class zoxNetworkSocketBSD final : public zoxNetworkSocket {
public:
	// Takes over the descriptor, which it closes when destroyed.
	explicit zoxNetworkSocketBSD(int descriptor) : m_iDescriptor(descriptor) {}
	~zoxNetworkSocketBSD() override;
	zoxNetworkSocketBSD(const zoxNetworkSocketBSD&) = delete;
	zoxNetworkSocketBSD& operator=(const zoxNetworkSocketBSD&) = delete;

	int Bind(int, const netAddress_t* address) override;
	int SendPacket(zoxNetworkPacket* packet, int) override;
	int SendPacket(const uint8_t* data, int length, netAddress_t peer, int) override;
	// Skips empty datagrams and datagrams longer than MAX_DATAGRAM (or than
	// the packet holds), at most MAX_SKIPPED_DATAGRAMS of them a call.
	int RecievePacket(zoxNetworkPacket* packet) override;

	int Descriptor() const { return m_iDescriptor; }
	// The port the socket is bound to, in host byte order; 0 when unbound.
	uint16_t LocalPort() const;

private:
	int32_t m_iDescriptor = -1;
	// Sends the system refuses: said once, then counted (a refusing link
	// refuses every datagram).
	zoxNetworkSendFailures m_sendFailures;
};

class zoxNetworkUDPBSD final : public zoxNetworkUDP {
public:
	constexpr zoxNetworkUDPBSD() = default;

	zoxNetworkPacket* AllocatePacket(int size) override { return new zoxNetworkPacketBSD(size); }
	zoxNetworkSocket* OpenSocket(uint16_t port) override;
	void CloseSocket(zoxNetworkSocket*& socket) override;
	// Dotted IPv4 text is read as it stands; a name is looked up (getaddrinfo),
	// and its first IPv4 address taken.
	bool ResolveHost(netAddress_t* out, const char* host, uint16_t port) override;
};
