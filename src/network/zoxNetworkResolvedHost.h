#pragma once
/*
  zoxNetworkResolvedHost: a host name resolved once and kept. A lookup may
  wait on the system's resolver, so whoever sends to a named host again and
  again (the master server's heartbeats) asks this instead of the transport:
  it looks up only when the name or port differ from the last call's, and
  keeps a failure too, so a name that does not resolve is not looked up (nor
  reported) again until it changes.

  Threads: the owner's.
*/
#include "network/zoxNetworkAddress.h"

#include <cstdint>

class zoxNetworkUDP;

class zoxNetworkResolvedHost {
public:
	// The kept answer for host:port, looking it up first when it is new.
	// False for no host, a name longer than a host name can be, or a name
	// that did not resolve.
	bool Resolve(zoxNetworkUDP& transport, const char* host, uint16_t port, netAddress_t* out);
	// The last Resolve looked the name up (it was new).
	bool LookedUp() const { return m_bLookedUp; }
	// The next Resolve looks up again.
	void Forget() { m_bKnown = false; }

	static constexpr int32_t MAX_HOST_NAME = 255;

private:
	char m_host[MAX_HOST_NAME + 1] = {};
	uint16_t m_wPort = 0;
	netAddress_t m_address;
	bool m_bKnown = false;
	bool m_bResolved = false;
	bool m_bLookedUp = false;
};
