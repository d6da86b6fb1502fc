#pragma once
/*
  netAddress_t: where a datagram goes or came from, in 8 bytes. Direct UDP
  keeps an IPv4 address and a port there, both in network byte order as the
  socket layer stores them, and 2 bytes that carry nothing; the online
  service's peer-to-peer transport keeps one 64-bit user or lobby id in the
  same bytes. Two addresses are equal when their address and port are,
  whatever the last 2 bytes hold: ids compare on their low 48 bits, which the
  online service keeps apart.
*/
#include <bit>
#include <cstdint>

struct netAddress_t {
	uint32_t ip = 0;
	uint16_t port = 0;
	uint16_t unused = 0;

	static netAddress_t FromId(uint64_t id) { return std::bit_cast<netAddress_t>(id); }
	uint64_t Id() const { return std::bit_cast<uint64_t>(*this); }
	// From an address and port in host byte order (127.0.0.1 is 0x7f000001).
	static netAddress_t FromHostOrder(uint32_t ip, uint16_t port);
	uint32_t HostOrderIp() const;
	uint16_t HostOrderPort() const;

	bool operator==(const netAddress_t& other) const { return ip == other.ip && port == other.port; }
};
static_assert(sizeof(netAddress_t) == 8);
