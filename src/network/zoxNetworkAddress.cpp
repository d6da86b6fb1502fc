/*
 * Converts an IPv4 address and port between host byte order and the network byte order that
 * netAddress_t stores them in.
 */
#include "network/zoxNetworkAddress.h"

#include <arpa/inet.h>

netAddress_t netAddress_t::FromHostOrder(uint32_t ip, uint16_t port) {
	netAddress_t address;
	address.ip = htonl(ip);
	address.port = htons(port);
	return address;
}

uint32_t netAddress_t::HostOrderIp() const {
	return ntohl(ip);
}

uint16_t netAddress_t::HostOrderPort() const {
	return ntohs(port);
}
