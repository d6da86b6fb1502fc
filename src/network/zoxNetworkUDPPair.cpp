/*
 * Joins a lobby transport and a direct one behind a single socket. OpenSocket opens both sides,
 * and the pair socket owns them with one packet each. The tag in an address's spare bytes steers
 * traffic: receives and ResolveHost set it for direct peers, and SendPacket reads it to pick the
 * side.
 */
#include "network/zoxNetworkUDPPair.h"

#include <cstring>

zoxNetworkSocketPair::zoxNetworkSocketPair(zoxNetworkUDP& lobby, zoxNetworkSocket* lobbySocket, zoxNetworkUDP& direct,
	zoxNetworkSocket* directSocket)
	: m_lobby{&lobby, lobbySocket, lobby.InitPacket()}, m_direct{&direct, directSocket, direct.InitPacket()} {}

// Each side is closed by the transport that made its socket and packet.
zoxNetworkSocketPair::~zoxNetworkSocketPair() {
	m_lobby.transport->Close(m_lobby.packet, m_lobby.socket);
	m_direct.transport->Close(m_direct.packet, m_direct.socket);
}

int zoxNetworkSocketPair::SendPacket(zoxNetworkPacket* packet, int) {
	const int length = packet ? packet->SendableLength() : -1;
	if (length < 0) {
		return -1;
	}
	return SendPacket(packet->GetData(), length, packet->GetAddress(), 0);
}

int zoxNetworkSocketPair::SendPacket(const uint8_t* data, int length, netAddress_t peer, int) {
	if (!zoxNetworkUDPPair::IsDirect(peer)) {
		return m_lobby.socket->SendPacket(data, length, peer, 0);
	}
	// The tag has done its work; the direct transport gets the address with its spare bytes clear.
	peer.unused = 0;
	return m_direct.socket->SendPacket(data, length, peer, 0);
}

// The side fills its own packet first, since each transport stores the peer in its own way; bytes,
// length and address are then copied to the caller's.
int zoxNetworkSocketPair::ReceiveFrom(side_s& side, bool direct, zoxNetworkPacket* packet) {
	if (!side.packet || side.socket->RecievePacket(side.packet) <= 0) {
		return 0;
	}
	const int length = side.packet->GetLen();
	if (length <= 0 || length > packet->Capacity()) {
		return 0;
	}
	std::memcpy(packet->GetData(), side.packet->GetData(), static_cast<size_t>(length));
	packet->SetLen(length);
	netAddress_t from = side.packet->GetAddress();
	if (direct) {
		from.unused = zoxNetworkUDPPair::DIRECT_TAG;
	}
	packet->SetAddress(from);
	return direct ? length : 1;
}

int zoxNetworkSocketPair::RecievePacket(zoxNetworkPacket* packet) {
	if (!packet) {
		return 0;
	}
	// Flipped before use: starting from false, the first call asks the direct side first, the
	// second the lobby side. The other side is asked when the first gives nothing.
	m_bDirectFirst = !m_bDirectFirst;
	if (m_bDirectFirst) {
		const int got = ReceiveFrom(m_direct, true, packet);
		return got > 0 ? got : ReceiveFrom(m_lobby, false, packet);
	}
	const int got = ReceiveFrom(m_lobby, false, packet);
	return got > 0 ? got : ReceiveFrom(m_direct, true, packet);
}

zoxNetworkSocket* zoxNetworkUDPPair::OpenSocket(uint16_t port) {
	zoxNetworkSocket* direct = m_direct->OpenIPSession(port);
	if (!direct) {
		return nullptr;
	}
	zoxNetworkSocket* lobby = m_lobby->OpenIPSession(port);
	if (!lobby) {
		// Gives the port back, so a failed open does not leave it held.
		m_direct->CloseSocket(direct);
		return nullptr;
	}
	return new zoxNetworkSocketPair(*m_lobby, lobby, *m_direct, direct);
}

bool zoxNetworkUDPPair::ResolveHost(netAddress_t* out, const char* host, uint16_t port) {
	if (!m_direct->ResolveHost(out, host, port)) {
		return false;
	}
	out->unused = DIRECT_TAG;
	return true;
}
