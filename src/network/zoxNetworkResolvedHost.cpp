/*
 * Keeps the last name and port with their outcome, and asks the transport again only when either
 * differs or Forget was called.
 */
#include "network/zoxNetworkResolvedHost.h"

#include "network/zoxNetworkUDP.h"

#include <cstring>

bool zoxNetworkResolvedHost::Resolve(zoxNetworkUDP& transport, const char* host, uint16_t port, netAddress_t* out) {
	m_bLookedUp = false;
	if (!host) {
		return false;
	}
	const size_t length = std::strlen(host);
	if (length > static_cast<size_t>(MAX_HOST_NAME)) {
		return false;
	}
	if (!m_bKnown || m_wPort != port || std::strcmp(m_host, host) != 0) {
		// The length check above leaves room for the terminator copied here.
		std::memcpy(m_host, host, length + 1);
		m_wPort = port;
		m_bResolved = transport.ResolveHost(&m_address, host, port);
		m_bKnown = true;
		m_bLookedUp = true;
	}
	if (m_bResolved && out) {
		*out = m_address;
	}
	return m_bResolved;
}
