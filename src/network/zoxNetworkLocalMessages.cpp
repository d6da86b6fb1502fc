// The session's datagrams: sending them to a node, to every node or to an
// address, and taking in what arrived, each to the side and node it is for.
#include "network/zoxNetworkLocal.h"

#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkPrint.h"
#include "network/zoxNetworkReasons.h"
#include "network/zoxNetworkUDP.h"

#include <cstring>

namespace {

namespace datagram = zoxNetworkDatagram;
using zoxNetworkPrint::Print;
using zoxNetworkReasons::LEFT_THE_GAME;

// What a client's player reads when a bare leave says the server is going.
constexpr const char* HOST_ENDED = "The host ended the game";

}

// Sending.

void zoxNetworkLocal::SendDatagram(netAddress_t address, const uint8_t* bytes, int32_t length) {
	// A length outside 0 to the packet's capacity is dropped here without a word to the caller;
	// this check is what keeps the copy below inside the packet's buffer.
	if (length < 0 || length > m_pPacket->Capacity()) {
		return;
	}
	std::memcpy(m_pPacket->GetData(), bytes, static_cast<size_t>(length));
	m_pPacket->SetLen(length);
	// m_pPacket also holds the datagram being received, so every send replaces the address and
	// bytes of the one last taken in.
	m_pPacket->SetAddress(address);
	const int sent = m_pSocket->SendPacket(m_pPacket, -1);
	// Only a positive result is added: a negative one, cast to unsigned, would wrap the total.
	if (sent > 0) {
		m_qwSent += static_cast<uint64_t>(sent);
	}
}

void zoxNetworkLocal::SendRawPacketToAddress(netAddress_t address, const uint8_t* bytes, int32_t length) {
	if (m_pSocket && m_pPacket && bytes) {
		SendDatagram(address, bytes, length);
	}
}

void zoxNetworkLocal::SendPacketToNode(netNode_s* node, zoxPacket& payload) {
	// Nothing is reported when a payload is dropped: not for a free slot, the local node, a
	// missing socket or a payload that already has an error.
	if (!node || node->state == NODE_FREE || node->local || !m_pPacket || !m_pSocket || payload.Error()) {
		return;
	}
	// Compress works on the caller's own packet, so after this call the payload may no longer hold
	// the plain message.
	if (datagram::WorthCompressing(payload.Data(), payload.Length())) {
		payload.Compress(datagram::TYPE_COMPRESSED, true);
	}
	const int32_t length = datagram::Encode(payload.Data(), payload.Length(), node->key, m_datagram);
	if (length > 0) {
		SendDatagram(node->address, m_datagram, length);
	}
}

void zoxNetworkLocal::SendPacketToAll(zoxPacket& payload) {
	if (!m_pPacket || !m_pSocket || payload.Error()) {
		return;
	}
	// Compression is done once, ahead of the loop; the encoding is repeated for each node because
	// each node has its own key.
	if (datagram::WorthCompressing(payload.Data(), payload.Length())) {
		payload.Compress(datagram::TYPE_COMPRESSED, true);
	}
	for (netNode_s& node : m_nodes) {
		if (node.state == NODE_FREE || node.local) {
			continue;
		}
		const int32_t length = datagram::Encode(payload.Data(), payload.Length(), node.key, m_datagram);
		if (length > 0) {
			SendDatagram(node.address, m_datagram, length);
		}
	}
}

// For an address that may have no node, so the caller supplies the key. The payload is const and
// goes out as it is, never compressed here.
void zoxNetworkLocal::SendPacketToAddress(netAddress_t address, const zoxPacket& payload, uint32_t key) {
	if (!m_pPacket || !m_pSocket) {
		Print("zoxNetwork::SendPacketToAddress: Can't send if pack data is NULL\n");
		return;
	}
	const int32_t length = datagram::Encode(payload.Data(), payload.Length(), key, m_datagram);
	if (length > 0) {
		SendDatagram(address, m_datagram, length);
	}
}

void zoxNetworkLocal::SendPacketToEndpoint(zoxPacket& payload) {
	if (!m_pPacket || !m_pSocket) {
		Print("zoxNetwork::SendPacket: Can't send if pack data is NULL\n");
		return;
	}
	const int32_t length = datagram::Encode(payload.Data(), payload.Length(), datagram::ProtocolKey(), m_datagram);
	if (length > 0) {
		// The target is whatever address m_pPacket holds now: the sender of the datagram being
		// handled, as long as nothing else was sent since it arrived.
		SendDatagram(m_pPacket->GetAddress(), m_datagram, length);
	}
}

// Receiving.

void zoxNetworkLocal::CheckForMessages() {
	if (!m_pSocket || !m_pPacket) {
		Print("zoxNetwork::CheckForMessages: Network state was dirty\n");
		Shutdown(false);
		return;
	}
	// Past this point the loop is left only by its condition or a break, so EndReceive below is
	// reached each time; a return added inside the loop would skip it.
	zoxNetworkLobbyLink::cLink->StartReceive();
	// As ReceiveWaiting, but a datagram may end the session (a refusal, the
	// server leaving) and take the socket with it: the loop asks again.
	for (int32_t count = 0; count < MAX_DATAGRAMS_PER_TICK && m_pSocket && m_pPacket; ++count) {
		if (m_pSocket->RecievePacket(m_pPacket) <= 0) {
			break;
		}
		const int32_t length = m_pPacket->GetLen();
		m_qwReceived += static_cast<uint64_t>(length > 0 ? length : 0);
		// Copied before dispatching, since a handler that answers overwrites the address in
		// m_pPacket.
		const netAddress_t sender = m_pPacket->GetAddress();
		const uint8_t* bytes = m_pPacket->GetData();
		// -1 for an unknown address. A slot that is taken but not yet connected is found too.
		const int32_t node = FindNode(sender);
		datagram::result_e result = datagram::RESULT_TOO_SHORT;
		switch (m_iState) {
		case STATE_CONNECTING:
		case STATE_CLIENT:
			result = datagram::Decode(bytes, length, m_dwKey, m_payload);
			break;
		case STATE_SERVER:
			if (node >= 0) {
				// The node's own key is tried first, and the protocol key only after a bad
				// checksum. If that fails too, result still says bad checksum and is counted
				// below.
				result = datagram::Decode(bytes, length, m_nodes[node].key, m_payload);
				if (result == datagram::RESULT_BAD_CHECKSUM) {
					// A client that missed its accept still asks under the protocol key.
					if (datagram::Decode(bytes, length, datagram::ProtocolKey(), m_payload) == datagram::RESULT_OK) {
						if (m_payload.ReadByte() == datagram::TYPE_CONNECT && m_nodes[node].state == NODE_CONNECTED) {
							SendConnectInfo(node);
						}
						// Anything else from a known node under the protocol key is dropped
						// without being counted. This continue moves the for loop on to the next
						// datagram.
						continue;
					}
				}
			} else {
				result = datagram::Decode(bytes, length, datagram::ProtocolKey(), m_payload);
			}
			break;
		default:
			continue;
		}
		if (result != datagram::RESULT_OK) {
			if (result == datagram::RESULT_BAD_CHECKSUM) {
				++m_qwBadChecksums;
			} else {
				++m_qwMalformed;
			}
			continue;
		}
		if (m_payload.Data()[0] == datagram::TYPE_COMPRESSED) {
			// The server expands only for addresses that have a node; from others a compressed
			// payload counts as malformed.
			if (m_iState == STATE_SERVER && node < 0) {
				++m_qwMalformed;
				continue;
			}
			if (datagram::Expand(m_payload, m_scratch) != datagram::RESULT_OK) {
				Print("zoxNetwork::CheckForMessages: Packet decompression failure\n");
				++m_qwMalformed;
				continue;
			}
		}
		// The handlers read the type byte themselves, so reading has to begin at the start again.
		m_payload.PosReset();
		Dispatch(node, sender);
	}
	zoxNetworkLobbyLink::cLink->EndReceive();
}

void zoxNetworkLocal::Dispatch(int32_t node, netAddress_t sender) {
	switch (m_iState) {
	case STATE_CONNECTING:
		ClientConnectMessage();
		break;
	case STATE_CLIENT:
		ClientMessage();
		break;
	case STATE_SERVER:
		ServerMessage(node, sender);
		break;
	default:
		break;
	}
}

void zoxNetworkLocal::ServerMessage(int32_t index, netAddress_t sender) {
	const uint8_t type = m_payload.ReadByte();
	if (index < 0) {
		ServerMessageNewNode(type, sender);
		return;
	}
	netNode_s& node = m_nodes[index];
	// A slot that is taken but not connected has its datagrams ignored, whatever their type.
	if (node.state != NODE_CONNECTED) {
		return;
	}
	switch (type) {
	case datagram::TYPE_CONNECT:
		SendConnectInfo(index);
		return;
	case datagram::TYPE_LEAVE:
		// This exact reason keeps DisconnectNode from sending a leave back to a peer that is
		// already gone.
		DisconnectNode(node, LEFT_THE_GAME);
		return;
	default:
		NodeMessage(index, type);
		break;
	}
}

// The types both sides take from a connected peer: a valid one resets the
// peer's time-out.
void zoxNetworkLocal::NodeMessage(int32_t index, uint8_t type) {
	netNode_s& node = m_nodes[index];
	bool valid = false;
	switch (type) {
	case datagram::TYPE_PING:
		valid = RecievePing(node);
		break;
	case datagram::TYPE_BUNDLE:
		ProtocolMessage(index, m_payload);
		valid = true;
		break;
	case datagram::TYPE_ACK:
		// True only when the acknowledged sequence moves forward: a repeated acknowledgement, or
		// one that only reports held slots, does not reset the time-out.
		valid = ReceiveAck(node, m_payload);
		break;
	default:
		valid = zoxNetworkGame::cGame->DoPacket(index, m_payload, type);
		break;
	}
	if (valid && !m_payload.Error()) {
		node.timeout = 0.0f;
	}
}

void zoxNetworkLocal::ClientMessage() {
	const uint8_t type = m_payload.ReadByte();
	switch (type) {
	// Extras are to be expected: the server answers each repeated connect request with its connect
	// info again.
	case datagram::TYPE_CONNECT:
		Print("Discarded extra connect\n");
		return;
	case datagram::TYPE_LEAVE: {
		// A bare leave is the server shutting down; one with a reason dropped us.
		const zoxStr reason = m_payload.Remaining() > 0 ? m_payload.ReadString() : zoxStr();
		if (m_payload.Error() || reason.IsEmpty()) {
			Print("Server shutdown\n");
			Shutdown(false);
			zoxNetworkGame::cGame->Notify("Disconnected from Server", HOST_ENDED, zoxNetworkGame::NOTICE_ENDED);
			return;
		}
		// The reason is a local string, so its text stays valid while DisconnectNode shuts the
		// session down and then shows it.
		DisconnectNode(m_nodes[m_iServerNode], reason.c_str());
		return;
	}
	default:
		NodeMessage(m_iServerNode, type);
		break;
	}
}
