/*
 * Tries consecutive ports until the transport opens a socket; counting in an int, a search from
 * 65534 tries two ports and stops.
 */
#include "network/zoxNetworkUDP.h"

zoxNetworkSocket* OpenFirstFreePort(zoxNetworkUDP& transport, uint16_t first, int tries, uint16_t* chosen) {
	for (int i = 0; i < tries; ++i) {
		const int port = first + i;
		if (port > 65535) {
			break;
		}
		if (zoxNetworkSocket* socket = transport.OpenIPSession(static_cast<uint16_t>(port))) {
			if (chosen) {
				*chosen = static_cast<uint16_t>(port);
			}
			return socket;
		}
	}
	return nullptr;
}
