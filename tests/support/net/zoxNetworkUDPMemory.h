#pragma once
/*
  zoxNetworkUDPMemory: the datagram transport in memory, for network tests.
  It keeps the rules of direct UDP (zoxNetworkUDP.h): at most MAX_DATAGRAM
  bytes, empty and oversized datagrams skipped on receipt, a port already
  open answers no socket. Every socket lives on 127.0.0.1; a datagram sent
  anywhere else, or to a port nobody holds, is lost as on a network.

  Time moves only when the test calls Tick (once per network Tick or
  EndTick of the code under test): a datagram is delayed in ticks. Each
  ordered pair of ports is one direction of one flow, impaired by its own
  zoxNetImpairment seeded from the transport's seed, so the same seed,
  settings and sends give the same arrivals. A clean line delivers at once,
  before the next Tick.

  Inject puts raw bytes straight into a socket's queue, unimpaired, from any
  address: empty, oversized and flooding datagrams for the hostile cases.
  A socket's queue holds at most QUEUE_LIMIT datagrams; more are lost, as a
  full socket buffer loses them.

  ScopedMemoryTransport installs one as zoxNetwork::cUDP for a scope.

  Threads: the test's.
*/
#include "network/zoxNetworkUDP.h"

#include "zoxNetImpairment.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class zoxNetworkUDPMemory;

class zoxNetworkPacketMemory final : public zoxNetworkPacket {
public:
	explicit zoxNetworkPacketMemory(int size) : zoxNetworkPacket(size) {}
	int Resize(int size) override {
		Allocate(size);
		m_iLength = 0;
		return m_iCapacity;
	}
	void SetAddress(netAddress_t address) override { m_peer = address; }
	netAddress_t GetAddress() override { return m_peer; }

private:
	netAddress_t m_peer;
};

class zoxNetworkSocketMemory final : public zoxNetworkSocket {
public:
	zoxNetworkSocketMemory(zoxNetworkUDPMemory& network, uint16_t port) : m_pNetwork(&network), m_wPort(port) {}
	~zoxNetworkSocketMemory() override;

	// Moves the socket to the address's port when that is free: 0, else -1.
	int Bind(int, const netAddress_t* address) override;
	int SendPacket(zoxNetworkPacket* packet, int) override;
	int SendPacket(const uint8_t* data, int length, netAddress_t peer, int) override;
	int RecievePacket(zoxNetworkPacket* packet) override;
	// As a peer-to-peer service that said the peer left: SetGone's ports.
	bool PeerGone(netAddress_t peer) override;

	uint16_t LocalPort() const { return m_wPort; }
	netAddress_t LocalAddress() const;
	// Datagrams waiting to be received.
	size_t Waiting() const { return m_queue.size(); }

private:
	friend class zoxNetworkUDPMemory;
	struct datagram_s {
		netAddress_t from;
		std::vector<uint8_t> bytes;
	};

	// Null once the transport is gone: the socket then sends nothing.
	zoxNetworkUDPMemory* m_pNetwork;
	uint16_t m_wPort;
	std::deque<datagram_s> m_queue;
};

class zoxNetworkUDPMemory final : public zoxNetworkUDP {
public:
	static constexpr uint32_t LOCAL_IP = 0x7f000001;
	static constexpr uint16_t FIRST_CHOSEN_PORT = 49152;
	static constexpr size_t QUEUE_LIMIT = 4096;

	explicit zoxNetworkUDPMemory(uint64_t seed = 0) : m_qwSeed(seed) {}
	~zoxNetworkUDPMemory() override;

	zoxNetworkPacket* AllocatePacket(int size) override { return new zoxNetworkPacketMemory(size); }
	zoxNetworkSocket* OpenSocket(uint16_t port) override;
	void CloseSocket(zoxNetworkSocket*& socket) override;
	// Dotted IPv4 text, or a name given to AddHost; nothing is looked up.
	bool ResolveHost(netAddress_t* out, const char* host, uint16_t port) override;
	void AddHost(const std::string& name, uint32_t ip) { m_hosts[name] = ip; }
	int Resolves() const { return m_iResolves; }

	// One virtual tick: releases the datagrams whose delay ran out.
	void Tick();
	int64_t Now() const { return m_iNow; }

	// Settings for the datagrams from one port to another, or for every pair
	// that has none of its own (pairs already seen keep their streams).
	void SetImpairment(uint16_t from, uint16_t to, const netImpairmentSpec_s& spec);
	void SetDefaultImpairment(const netImpairmentSpec_s& spec);
	netImpairmentCounts_s Counts(uint16_t from, uint16_t to) const;
	// The sockets' PeerGone says so of the port's address from now on, or
	// no longer.
	void SetGone(uint16_t port, bool gone = true) {
		if (gone) {
			m_gone.insert(port);
		} else {
			m_gone.erase(port);
		}
	}

	// Raw bytes into the queue of the socket on `to`, as sent from `from`.
	// False when no socket holds the port or its queue is full.
	bool Inject(netAddress_t from, uint16_t to, const uint8_t* data, size_t length);
	zoxNetworkSocketMemory* SocketOn(uint16_t port) const;
	// Datagrams sent whose delay has not run out.
	size_t InFlight() const { return m_held.Size(); }

	static netAddress_t Address(uint16_t port) { return netAddress_t::FromHostOrder(LOCAL_IP, port); }

private:
	friend class zoxNetworkSocketMemory;
	struct held_s {
		netAddress_t from;
		uint16_t to = 0;
		std::vector<uint8_t> bytes;
	};

	int Send(uint16_t fromPort, const uint8_t* data, int length, netAddress_t peer);
	zoxNetImpairment& LineFor(uint16_t from, uint16_t to);
	bool Move(zoxNetworkSocketMemory& socket, uint16_t port);

	uint64_t m_qwSeed;
	int64_t m_iNow = 0;
	int m_iResolves = 0;
	std::map<uint16_t, zoxNetworkSocketMemory*> m_sockets;
	std::map<std::pair<uint16_t, uint16_t>, zoxNetImpairment> m_lines;
	std::map<std::pair<uint16_t, uint16_t>, netImpairmentSpec_s> m_specs;
	netImpairmentSpec_s m_defaultSpec;
	std::map<std::string, uint32_t> m_hosts;
	std::set<uint16_t> m_gone;
	zoxNetDelayLine<held_s> m_held;
};

// Installs a memory transport as zoxNetwork::cUDP for the scope.
class ScopedMemoryTransport {
public:
	explicit ScopedMemoryTransport(uint64_t seed = 0);
	~ScopedMemoryTransport();
	ScopedMemoryTransport(const ScopedMemoryTransport&) = delete;
	ScopedMemoryTransport& operator=(const ScopedMemoryTransport&) = delete;

	zoxNetworkUDPMemory transport;

private:
	zoxNetworkUDP* m_pPrevious;
};
