/*
 * Sends and receives through the online service's networking interface, for peers named by 64-bit
 * ids. The public methods reduce their arguments to bytes, a length and an id and pass them to the
 * two Impl methods, which check them and call the service inside Guarded. The interface is fetched
 * anew on each call, because it can be null.
 */
#include "network/zoxNetworkUDPGalaxy.h"
#include "network/zoxNetworkRegister.h"

#include "network/zoxNetwork.h"
#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialManager.h"

namespace {

// Sends and receives must name the same channel, or the packets sent here would not be found by
// PacketAvailable.
constexpr uint8_t CHANNEL = 0;

zoxOnline::INetworking* Networking() {
	return zoxOnline::cApi ? zoxOnline::cApi->Networking() : nullptr;
}

}

// The online services' manager makes the transport when it starts the
// service; it does not know this layer, so the hook is set from here.
void zoxNet::RegisterPeerTransport() {
	zoxSocialManager::SetPeerTransportInstaller([] { InitGalaxyManagedUDP(); });
}

// A length that SendableLength refuses arrives as -1, which the range check in ImplSendPacket
// turns into 0.
int zoxNetworkSocketGalaxy::SendPacket(zoxNetworkPacket* packet, int) {
	if (!packet) {
		return 0;
	}
	return ImplSendPacket(packet->GetData(), packet->SendableLength(), packet->GetAddress().Id());
}

int zoxNetworkSocketGalaxy::SendPacket(const uint8_t* data, int length, netAddress_t peer, int) {
	return ImplSendPacket(data, length, peer.Id());
}

int zoxNetworkSocketGalaxy::RecievePacket(zoxNetworkPacket* packet) {
	return ImplReceivePacket(packet);
}

// False also when there is no networking or the service fails: not knowing is not the same as
// gone.
bool zoxNetworkSocketGalaxy::PeerGone(netAddress_t peer) {
	return zoxGalaxyUtils::Guarded(false, [&] {
		zoxOnline::INetworking* networking = Networking();
		return networking && networking->PeerGone(peer.Id());
	});
}

int zoxNetworkSocketGalaxy::ImplSendPacket(const uint8_t* data, int length, uint64_t peer) {
	// An empty packet may come with null data; a longer one may not.
	if (length < 0 || length > MAX_DATAGRAM || (length > 0 && !data)) {
		return 0;
	}
	return zoxGalaxyUtils::Guarded(0, [&] {
		zoxOnline::INetworking* networking = Networking();
		return networking &&
					   networking->SendPacket(peer, data, static_cast<uint32_t>(length), zoxOnline::SEND_UNRELIABLE, CHANNEL)
				   ? 1
				   : 0;
	});
}

int zoxNetworkSocketGalaxy::ImplReceivePacket(zoxNetworkPacket* packet) {
	if (!packet) {
		return 0;
	}
	const uint32_t capacity =
		static_cast<uint32_t>(packet->Capacity() < MAX_DATAGRAM ? packet->Capacity() : MAX_DATAGRAM);
	return zoxGalaxyUtils::Guarded(0, [&] {
		zoxOnline::INetworking* networking = Networking();
		if (!networking || capacity == 0) {
			return 0;
		}
		for (int skipped = 0; skipped <= MAX_SKIPPED_DATAGRAMS; ++skipped) {
			uint32_t size = 0;
			if (!networking->PacketAvailable(size, CHANNEL)) {
				return 0;
			}
			uint32_t length = 0;
			zoxOnline::onlineId_t sender = 0;
			if (size == 0 || size > capacity) {
				// Read whole and dropped: a packet left waiting would block
				// every one behind it.
				const uint32_t scratch = size < zoxOnline::MAX_PACKET_SIZE ? size : zoxOnline::MAX_PACKET_SIZE;
				// Holds at least one byte even for an empty packet, so data() points at real
				// storage for the read.
				if (m_scratch.size() < scratch || m_scratch.empty()) {
					m_scratch.resize(scratch > 0 ? scratch : 1);
				}
				networking->ReadPacket(m_scratch.data(), static_cast<uint32_t>(m_scratch.size()), length, sender, CHANNEL);
				continue;
			}
			// A failed read counts as a skipped packet, so repeated failures run into the loop's
			// limit instead of spinning.
			if (!networking->ReadPacket(packet->GetData(), size, length, sender, CHANNEL) || length == 0 ||
				length > size) {
				continue;
			}
			packet->SetLen(static_cast<int>(length));
			packet->SetAddress(netAddress_t::FromId(sender));
			return 1;
		}
		return 0;
	});
}

zoxNetworkUDP* InitGalaxyManagedUDP() {
	// Built on the first call; later calls store and answer the same object, so the pointer stays
	// good until the program exits.
	static zoxNetworkUDPGalaxy udpGalaxyLocal;
	zoxNetwork::cUDPManaged = &udpGalaxyLocal;
	return &udpGalaxyLocal;
}
