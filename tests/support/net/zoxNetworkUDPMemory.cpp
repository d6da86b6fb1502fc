/*
 * Carries datagrams between sockets of one process with no real network. A send asks the
 * impairment line for its pair of ports for a fate, puts each copy on a delay line shared by the
 * whole transport, and moves whatever is due into the queue of the socket then holding the target
 * port; RecievePacket takes from that queue. Time is a counter that Tick advances, so delayed
 * copies arrive only through Tick or a later Send. Sockets and transport point at each other, and
 * whichever is destroyed first clears the other's pointer.
 */
#include "zoxNetworkUDPMemory.h"

#include "network/zoxNetwork.h"

#include <arpa/inet.h>

zoxNetworkSocketMemory::~zoxNetworkSocketMemory() {
	// Null when the transport died first. Otherwise the port entry must go, or the map would keep
	// a pointer to a freed socket and the port could not be opened again.
	if (m_pNetwork) {
		m_pNetwork->m_sockets.erase(m_wPort);
	}
}

netAddress_t zoxNetworkSocketMemory::LocalAddress() const {
	return zoxNetworkUDPMemory::Address(m_wPort);
}

// Only the port of the address counts; its IP is ignored. A null address, port 0, a port held by
// another socket or a destroyed transport gives -1, while binding to the port already held
// succeeds.
int zoxNetworkSocketMemory::Bind(int, const netAddress_t* address) {
	return m_pNetwork && address && m_pNetwork->Move(*this, address->HostOrderPort()) ? 0 : -1;
}

int zoxNetworkSocketMemory::SendPacket(zoxNetworkPacket* packet, int) {
	const int length = packet ? packet->SendableLength() : -1;
	if (length < 0 || !m_pNetwork) {
		return -1;
	}
	return m_pNetwork->Send(m_wPort, packet->GetData(), length, packet->GetAddress());
}

int zoxNetworkSocketMemory::SendPacket(const uint8_t* data, int length, netAddress_t peer, int) {
	if (!data || length < 0 || length > MAX_DATAGRAM || !m_pNetwork) {
		return -1;
	}
	return m_pNetwork->Send(m_wPort, data, length, peer);
}

bool zoxNetworkSocketMemory::PeerGone(netAddress_t peer) {
	return m_pNetwork && m_pNetwork->m_gone.count(peer.HostOrderPort()) != 0;
}

int zoxNetworkSocketMemory::RecievePacket(zoxNetworkPacket* packet) {
	if (!packet) {
		return 0;
	}
	// The packet's own room can lower the limit but never raise it above MAX_DATAGRAM.
	const int capacity = packet->Capacity() < MAX_DATAGRAM ? packet->Capacity() : MAX_DATAGRAM;
	if (capacity <= 0) {
		return 0;
	}
	// As direct UDP: empty and oversized datagrams are taken and dropped.
	for (int skipped = 0; skipped <= MAX_SKIPPED_DATAGRAMS && !m_queue.empty(); ++skipped) {
		// Taken off the queue before its size is judged, so a bad datagram cannot block those
		// behind it. One call takes at most MAX_SKIPPED_DATAGRAMS + 1 datagrams, so 0 can be
		// returned while good ones still wait.
		datagram_s datagram = std::move(m_queue.front());
		m_queue.pop_front();
		const int length = static_cast<int>(datagram.bytes.size());
		if (length == 0 || length > capacity) {
			continue;
		}
		std::copy(datagram.bytes.begin(), datagram.bytes.end(), packet->GetData());
		packet->SetLen(length);
		packet->SetAddress(datagram.from);
		return length;
	}
	return 0;
}

zoxNetworkUDPMemory::~zoxNetworkUDPMemory() {
	// Sockets still open are let go, not freed: their owners close them.
	for (auto& [port, socket] : m_sockets) {
		socket->m_pNetwork = nullptr;
	}
}

zoxNetworkSocket* zoxNetworkUDPMemory::OpenSocket(uint16_t port) {
	if (port == 0) {
		// The counter is wider than a port so that it can reach 65536 and end the loop; 16 bits
		// would wrap to 0. If 49152 to 65535 are all taken, port stays 0 and no socket is opened.
		for (uint32_t candidate = FIRST_CHOSEN_PORT; candidate <= 65535; ++candidate) {
			if (!m_sockets.contains(static_cast<uint16_t>(candidate))) {
				port = static_cast<uint16_t>(candidate);
				break;
			}
		}
		if (port == 0) {
			return nullptr;
		}
	}
	if (m_sockets.contains(port)) {
		return nullptr;
	}
	auto* socket = new zoxNetworkSocketMemory(*this, port);
	m_sockets[port] = socket;
	return socket;
}

void zoxNetworkUDPMemory::CloseSocket(zoxNetworkSocket*& socket) {
	// The socket's destructor gives the port back, so nothing is erased here.
	delete socket;
	socket = nullptr;
}

bool zoxNetworkUDPMemory::Move(zoxNetworkSocketMemory& socket, uint16_t port) {
	// Must come before the lookup below, which would find the socket's own entry and refuse.
	if (port == socket.m_wPort) {
		return true;
	}
	if (port == 0 || m_sockets.contains(port)) {
		return false;
	}
	// Queued datagrams move with the socket. Those still in flight are addressed by port number,
	// so they go to whoever holds the old port when they fall due.
	m_sockets.erase(socket.m_wPort);
	socket.m_wPort = port;
	m_sockets[port] = &socket;
	return true;
}

bool zoxNetworkUDPMemory::ResolveHost(netAddress_t* out, const char* host, uint16_t port) {
	// Counted before the checks, so failed lookups count too.
	++m_iResolves;
	if (!out || !host) {
		return false;
	}
	in_addr dotted{};
	uint32_t ip = 0;
	if (inet_pton(AF_INET, host, &dotted) == 1) {
		ip = ntohl(dotted.s_addr);
	} else if (auto at = m_hosts.find(host); at != m_hosts.end()) {
		ip = at->second;
	} else {
		return false;
	}
	*out = netAddress_t::FromHostOrder(ip, port);
	return true;
}

void zoxNetworkUDPMemory::SetImpairment(uint16_t from, uint16_t to, const netImpairmentSpec_s& spec) {
	// Kept even when the line exists: LineFor reads it when the pair first sends, and
	// SetDefaultImpairment uses it to leave this pair alone.
	m_specs[{from, to}] = spec;
	if (auto at = m_lines.find({from, to}); at != m_lines.end()) {
		at->second.Set(spec);
	}
}

void zoxNetworkUDPMemory::SetDefaultImpairment(const netImpairmentSpec_s& spec) {
	m_defaultSpec = spec;
	for (auto& [pair, line] : m_lines) {
		if (!m_specs.contains(pair)) {
			line.Set(spec);
		}
	}
}

netImpairmentCounts_s zoxNetworkUDPMemory::Counts(uint16_t from, uint16_t to) const {
	const auto at = m_lines.find({from, to});
	return at == m_lines.end() ? netImpairmentCounts_s{} : at->second.Counts();
}

zoxNetImpairment& zoxNetworkUDPMemory::LineFor(uint16_t from, uint16_t to) {
	auto at = m_lines.find({from, to});
	if (at == m_lines.end()) {
		// One flow per pair of ports, a direction for each way along it.
		const uint16_t low = from < to ? from : to;
		const uint16_t high = from < to ? to : from;
		// Widened before the shift, since a port of 32768 or more would overflow an int. Ports
		// 49152 and 49153 give the same flow both ways, with direction 0 from the lower port and 1
		// from the higher.
		const uint64_t flow = (static_cast<uint64_t>(low) << 16) | high;
		const auto spec = m_specs.find({from, to});
		at = m_lines
				 .emplace(std::make_pair(from, to),
					 zoxNetImpairment(m_qwSeed, flow, from < to ? 0 : 1, spec != m_specs.end() ? spec->second : m_defaultSpec))
				 .first;
	}
	return at->second;
}

int zoxNetworkUDPMemory::Send(uint16_t fromPort, const uint8_t* data, int length, netAddress_t peer) {
	// Lost, yet reported as sent. No line is consulted, so neither counts nor random streams
	// change.
	if (peer.HostOrderIp() != LOCAL_IP) {
		return length;
	}
	const uint16_t to = peer.HostOrderPort();
	const netFate_s fate = LineFor(fromPort, to).Decide();
	for (int32_t i = 0; i < fate.copies; ++i) {
		held_s held;
		held.from = Address(fromPort);
		held.to = to;
		held.bytes.assign(data, data + length);
		// A copy with delay 2 sent at tick 10 falls due at tick 12. The sender's address was fixed
		// above, so a later Bind does not alter it.
		m_held.Push(m_iNow + fate.delays[i], std::move(held));
	}
	// What is due now (undelayed, in the order sent) arrives at once.
	held_s due;
	while (m_held.PopDue(m_iNow, &due)) {
		Inject(due.from, due.to, due.bytes.data(), due.bytes.size());
	}
	return length;
}

void zoxNetworkUDPMemory::Tick() {
	++m_iNow;
	held_s due;
	while (m_held.PopDue(m_iNow, &due)) {
		Inject(due.from, due.to, due.bytes.data(), due.bytes.size());
	}
}

bool zoxNetworkUDPMemory::Inject(netAddress_t from, uint16_t to, const uint8_t* data, size_t length) {
	zoxNetworkSocketMemory* socket = SocketOn(to);
	if (!socket || socket->m_queue.size() >= QUEUE_LIMIT) {
		return false;
	}
	socket->m_queue.push_back({from, std::vector<uint8_t>(data, data + length)});
	return true;
}

zoxNetworkSocketMemory* zoxNetworkUDPMemory::SocketOn(uint16_t port) const {
	const auto at = m_sockets.find(port);
	return at == m_sockets.end() ? nullptr : at->second;
}

// The old pointer is saved before the body replaces it, so nested scopes restore in reverse order.
ScopedMemoryTransport::ScopedMemoryTransport(uint64_t seed) : transport(seed), m_pPrevious(zoxNetwork::cUDP) {
	zoxNetwork::cUDP = &transport;
}

ScopedMemoryTransport::~ScopedMemoryTransport() {
	// Runs before the transport member is destroyed, so cUDP never points at a dead transport.
	zoxNetwork::cUDP = m_pPrevious;
}
