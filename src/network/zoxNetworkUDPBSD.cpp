/*
 * Carries datagrams over non-blocking IPv4 sockets. OpenSocket makes a descriptor, binds it and
 * gives it to a zoxNetworkSocketBSD, which closes it on destruction. Addresses and ports stay in
 * network byte order inside netAddress_t, from ResolveHost or a receive through to sendto; the
 * port arguments of OpenSocket and ResolveHost and the answer of LocalPort are in host order.
 * Sends of a packet report their outcome to m_sendFailures, which supplies the lines to log, while
 * sends of raw bytes only answer the result.
 */
#include "network/zoxNetworkUDPBSD.h"

#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

// Constant initialization leaves no constructor to run at start-up, so static initializers
// elsewhere can use cUDP in whatever order they run.
constinit zoxNetworkUDPBSD udpLocal;

// Port and address are copied without htons or htonl because netAddress_t already holds them in
// network order; converting here would swap them twice.
sockaddr_in SocketAddress(netAddress_t address) {
	sockaddr_in socketAddress{};
	socketAddress.sin_family = AF_INET;
	socketAddress.sin_port = address.port;
	socketAddress.sin_addr.s_addr = address.ip;
	return socketAddress;
}

int BindAnyAddress(int descriptor, uint16_t networkOrderPort) {
	sockaddr_in local{};
	local.sin_family = AF_INET;
	local.sin_port = networkOrderPort;
	local.sin_addr.s_addr = htonl(INADDR_ANY);
	return bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
}

void SendWarning(int error) {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->Warning("BSDSendPacket failed with error: %ld\n", static_cast<long>(error));
	}
}

}

constinit zoxNetworkUDP* zoxNetwork::cUDP = &udpLocal;

int zoxNetworkPacketBSD::Resize(int size) {
	Allocate(size);
	m_iLength = 0;
	return m_iCapacity;
}

zoxNetworkSocketBSD::~zoxNetworkSocketBSD() {
	if (m_iDescriptor >= 0) {
		close(m_iDescriptor);
	}
}

// A null address asks for port 0, which lets the system choose one.
int zoxNetworkSocketBSD::Bind(int, const netAddress_t* address) {
	return BindAnyAddress(m_iDescriptor, address ? address->port : 0);
}

int zoxNetworkSocketBSD::SendPacket(zoxNetworkPacket* packet, int) {
	const int length = packet ? packet->SendableLength() : -1;
	if (length < 0) {
		SendWarning(EMSGSIZE);
		return -1;
	}
	const sockaddr_in peer = SocketAddress(packet->GetAddress());
	const ssize_t sent = sendto(m_iDescriptor, packet->GetData(), static_cast<size_t>(length), 0,
		reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
	// Saved before the clock is read, since a later library call may overwrite errno. The value
	// means something only when sent is negative.
	const int error = errno;
	const double now =
		std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
	if (sent < 0) {
		const char* first = nullptr;
		const char* second = nullptr;
		// Failed may set none, one or both of the lines; a pointer left null means there is
		// nothing to log.
		m_sendFailures.Failed(error, now, first, second);
		for (const char* line : {first, second}) {
			if (line != nullptr && zoxPlatform::cApp) {
				zoxPlatform::cApp->Warning("%s", line);
			}
		}
		return -1;
	}
	// Successes are reported too, because Sent can answer a line of its own to log.
	if (const char* line = m_sendFailures.Sent(now); line != nullptr && zoxPlatform::cApp) {
		zoxPlatform::cApp->Warning("%s", line);
	}
	return static_cast<int>(sent);
}

int zoxNetworkSocketBSD::SendPacket(const uint8_t* data, int length, netAddress_t peer, int) {
	if (!data || length < 0 || length > MAX_DATAGRAM) {
		return -1;
	}
	const sockaddr_in to = SocketAddress(peer);
	return static_cast<int>(
		sendto(m_iDescriptor, data, static_cast<size_t>(length), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)));
}

int zoxNetworkSocketBSD::RecievePacket(zoxNetworkPacket* packet) {
	if (!packet || m_iDescriptor < 0) {
		return 0;
	}
	// The smaller of the packet's storage and MAX_DATAGRAM. With a capacity of 1200, a 1500-byte
	// datagram writes 1200 bytes but answers 1500, so the test against capacity below drops it.
	const int capacity = packet->Capacity() < MAX_DATAGRAM ? packet->Capacity() : MAX_DATAGRAM;
	if (capacity <= 0) {
		return 0;
	}
	for (int skipped = 0; skipped <= MAX_SKIPPED_DATAGRAMS; ++skipped) {
		sockaddr_in from{};
		socklen_t fromSize = sizeof(from);
		// MSG_TRUNC answers the datagram's whole length, so one cut short shows.
		const ssize_t got = recvfrom(m_iDescriptor, packet->GetData(), static_cast<size_t>(capacity), MSG_TRUNC,
			reinterpret_cast<sockaddr*>(&from), &fromSize);
		// An empty queue and a real error both end here, and the packet keeps its old length and
		// peer.
		if (got < 0) {
			return 0;
		}
		// Cut short or empty: taken off the socket and dropped.
		if (got == 0 || got > capacity || from.sin_family != AF_INET) {
			continue;
		}
		netAddress_t sender;
		// Kept in network order, so a reply to this address passes through SocketAddress
		// unchanged.
		sender.ip = from.sin_addr.s_addr;
		sender.port = from.sin_port;
		packet->SetLen(static_cast<int>(got));
		packet->SetAddress(sender);
		return static_cast<int>(got);
	}
	return 0;
}

uint16_t zoxNetworkSocketBSD::LocalPort() const {
	sockaddr_in local{};
	socklen_t size = sizeof(local);
	if (getsockname(m_iDescriptor, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET) {
		return 0;
	}
	return ntohs(local.sin_port);
}

zoxNetworkSocket* zoxNetworkUDPBSD::OpenSocket(uint16_t port) {
	const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
	if (descriptor < 0) {
		if (zoxPlatform::cApp) {
			zoxPlatform::cApp->Warning("socket failed with error: %ld\n", static_cast<long>(errno));
		}
		return nullptr;
	}
	int nonBlocking = 1;
	// Non-blocking mode is set before the socket is handed out, as RecievePacket relies on it to
	// return at once. A failed bind logs nothing and closes the descriptor, so a port search leaks
	// none.
	if (ioctl(descriptor, FIONBIO, &nonBlocking) != 0 || BindAnyAddress(descriptor, htons(port)) != 0) {
		close(descriptor);
		return nullptr;
	}
	return new zoxNetworkSocketBSD(descriptor);
}

void zoxNetworkUDPBSD::CloseSocket(zoxNetworkSocket*& socket) {
	delete socket;
	socket = nullptr;
}

bool zoxNetworkUDPBSD::ResolveHost(netAddress_t* out, const char* host, uint16_t port) {
	if (!out || !host || !*host) {
		return false;
	}
	// Dotted text is tried first and needs no resolver, so it cannot wait.
	in_addr dotted{};
	if (inet_pton(AF_INET, host, &dotted) == 1) {
		out->ip = dotted.s_addr;
		out->port = htons(port);
		return true;
	}
	// No hints are given, so the list may hold IPv6 entries, which the loop passes over. No
	// service is given either, so the port comes from the argument.
	addrinfo* results = nullptr;
	if (getaddrinfo(host, nullptr, nullptr, &results) != 0) {
		return false;
	}
	bool found = false;
	for (const addrinfo* at = results; at; at = at->ai_next) {
		if (at->ai_family == AF_INET && at->ai_addr) {
			const auto* address = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
			out->ip = address->sin_addr.s_addr;
			out->port = htons(port);
			found = true;
			break;
		}
	}
	freeaddrinfo(results);
	return found;
}
