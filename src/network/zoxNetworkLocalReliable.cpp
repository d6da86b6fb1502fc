// The reliable channel: queueing game messages into a node's slots,
// sending and resending them, acknowledging what arrived, and running what
// came in, in order.
#include "network/zoxNetworkLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkPrint.h"
#include "network/zoxNetworkReasons.h"
#include "network/zoxNetworkReliable.h"

#include <algorithm>
#include <cstdlib>

namespace {

namespace datagram = zoxNetworkDatagram;
namespace reliable = zoxNetworkReliable;
using zoxNetworkPrint::Print;
using zoxNetworkPrint::Warn;

// Datagrams' worth of slots sent again in one cycle. Under a tenth lost at
// four full slots a frame, one is not enough to keep up.
zoxCvar cl_maxresendqueue("cl_maxresendqueue", CVF_INT, "8", 1.0f, 255.0f,
	"The number of messages the server will try to resend in a single frame");

// A client's slots carry its players' commands, a small one every tick.
// While the server answers, each goes again in every datagram until the
// server shows it has it, oldest first, up to this many bytes of entries a
// datagram: a lost datagram then costs no wait, and at half lost a round
// trip's commands still fit. Larger slots wait for their resend.
constexpr int32_t REPEAT_BYTES = 768;
constexpr int32_t REPEAT_SLOT = 256;
// The most doublings of the resend wait.
constexpr int32_t MOST_BACKOFF = 4;

zoxPacket& Slot(zoxCircularBuffer<zoxPacket>& ring, int32_t sequence) {
	return ring[static_cast<uint32_t>(sequence)];
}

bool Developer() {
	const zoxCvar* developer = zox::cCvars ? zox::cCvars->Get("developer") : nullptr;
	return developer && developer->GetInt();
}


}

bool zoxNetworkLocal::TransmitToNode(int32_t node, zoxPacket& message) {
	if (node < 0 || node >= NODE_COUNT) {
		return true;
	}
	return TransmitToNode(m_nodes[node], message);
}

bool zoxNetworkLocal::TransmitToNode(netNode_s& node, zoxPacket& message) {
	if (!IsNetgame() || message.Length() == 0 || node.state != NODE_CONNECTED || !node.outgoing) {
		return true;
	}
	// Longer could never go out in one bundle: the slot would be resent,
	// unsendable, until the ring overflowed.
	if (message.Length() > reliable::MAX_MESSAGE) {
		Warn("zoxNetwork::TransmitToNode: a message of %d bytes is over the limit of %d; not sent\n", message.Length(),
			reliable::MAX_MESSAGE);
		return false;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.outgoing;
	zoxPacket* slot = &Slot(ring, node.headSequence);
	const int32_t reached = message.Length() + slot->Length() + reliable::ENTRY_MARGIN;
	if (reached > reliable::SLOT_SIZE) {
		if (Developer()) {
			Print("node %i cycled nettic %i (reached %i)\n", node.index, node.headSequence, reached);
		}
		++node.headSequence;
		slot = &Slot(ring, node.headSequence);
		if (slot->Length() > 0) {
			RingFull(node);
			return false;
		}
	}
	slot->Append(message);
	return true;
}

void zoxNetworkLocal::TransmitToAll(zoxPacket& message) {
	if (!IsNetgame() || message.Length() == 0) {
		return;
	}
	if (m_iState == STATE_CLIENT) {
		TransmitToNode(m_nodes[m_iServerNode], message);
		return;
	}
	for (netNode_s& node : m_nodes) {
		TransmitToNode(node, message);
	}
}

void zoxNetworkLocal::Push() {
	if (m_iState == STATE_CLIENT) {
		netNode_s& server = m_nodes[m_iServerNode];
		if (server.state == NODE_CONNECTED) {
			CycleAndSend(server);
			if (m_iState == STATE_CLIENT && server.state == NODE_CONNECTED) {
				AckProtocolMessages(server);
			}
		}
		return;
	}
	// A fatal send ends the session: the loop asks again each node.
	for (netNode_s& node : m_nodes) {
		if (m_iState != STATE_SERVER) {
			return;
		}
		if (node.state != NODE_CONNECTED) {
			continue;
		}
		CycleAndSend(node);
		if (m_iState == STATE_SERVER && node.state == NODE_CONNECTED) {
			AckProtocolMessages(node);
		}
	}
}

void zoxNetworkLocal::CycleAndSend(netNode_s& node) {
	if (!node.outgoing) {
		return;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.outgoing;
	const int32_t cycle = ++node.sendCycle;
	// The newest slot of the last cycle goes once more along with new ones,
	// in case it was lost: the cheapest cover for the slot most likely
	// waited on.
	const bool fresh = node.nextSend > 0 && node.nextSend <= node.headSequence &&
		Slot(ring, node.nextSend).Length() > 0 &&
		node.lastSent[static_cast<uint32_t>(node.nextSend - 1) & (RING_SLOTS - 1)] == cycle - 1;
	int32_t budget = cl_maxresendqueue.GetInt() * datagram::MAX_PAYLOAD;
	// Not to a server that has stopped answering: then only the resends
	// go, backing off.
	int32_t repeatBudget = m_iState == STATE_CLIENT && node.backoff == 0 ? REPEAT_BYTES : 0;
	bool resent = false;
	m_bulk.Clear();
	m_bulk.WriteByte(datagram::TYPE_BUNDLE);
	bool unsent = false;
	// What was acknowledged is never sent again: its ring entry may already
	// hold a later slot.
	for (int32_t sequence = node.ackedOutgoing + 1; sequence <= node.headSequence; ++sequence) {
		const zoxPacket& slot = Slot(ring, sequence);
		if (slot.Length() == 0) {
			break;
		}
		const uint32_t entry = static_cast<uint32_t>(sequence) & (RING_SLOTS - 1);
		const bool old = sequence < node.nextSend;
		const bool onceMore = fresh && sequence == node.nextSend - 1 && !node.held[entry];
		const bool repeat = old && !onceMore && !node.held[entry] && node.lastSent[entry] >= 0 &&
			slot.Length() <= REPEAT_SLOT && slot.Length() + reliable::ENTRY_MARGIN <= repeatBudget;
		if (old && !onceMore && !repeat && !ResendDue(node, sequence)) {
			continue;
		}
		if (!reliable::WriteEntry(m_entry, sequence, slot) || m_entry.Length() + 1 > datagram::MAX_PAYLOAD) {
			zoxNetworkGame::cGame->GameError("zoxNetwork::CycleAndSend: Ran out of network space to push commands!");
			Shutdown(false);
			return;
		}
		if (repeat) {
			// Not a resend: the round trip is still timed from its first
			// sending, which at worst is a datagram or two early.
			repeatBudget -= m_entry.Length();
		} else if (old && !onceMore) {
			// The budget for old slots is spent: the rest wait for the next cycle.
			if (budget < m_entry.Length()) {
				continue;
			}
			budget -= m_entry.Length();
			uint8_t& resends = node.resends[entry];
			resends = static_cast<uint8_t>(std::min(resends + 1, 255));
			resent = true;
		}
		if (!m_bulk.TryAppend(m_entry)) {
			SendPacketToNode(&node, m_bulk);
			m_bulk.Clear();
			m_bulk.WriteByte(datagram::TYPE_BUNDLE);
			m_bulk.Append(m_entry);
		}
		NoteSent(node, sequence, cycle);
		unsent = true;
	}
	if (unsent) {
		SendPacketToNode(&node, m_bulk);
	}
	if (resent) {
		node.backoff = std::min(node.backoff + 1, MOST_BACKOFF);
	}
	if (Slot(ring, node.headSequence).Length() > 0) {
		++node.headSequence;
		node.nextSend = node.headSequence;
		if (Slot(ring, node.headSequence).Length() > 0) {
			RingFull(node);
		}
	}
}

void zoxNetworkLocal::NoteSent(netNode_s& node, int32_t sequence, int32_t cycle) {
	const uint32_t entry = static_cast<uint32_t>(sequence) & (RING_SLOTS - 1);
	if (node.firstSent[entry] < 0) {
		node.firstSent[entry] = cycle;
	}
	node.lastSent[entry] = cycle;
}

int32_t zoxNetworkLocal::ResendWait(const netNode_s& node, bool resentBefore) {
	// As a TCP retransmission timer: the smoothed round trip and four times
	// its variation (at least a cycle), in cycles, and one the peer's answer
	// may take on top of it (it acknowledges once a tick); between a floor
	// and a second. For a slot sent again before it doubles only while
	// resends go unanswered: a slot lost twice on a poor line that still
	// carries is bad luck, and waiting longer for it would hold up
	// everything behind it. A slot's first resend never waits longer: it
	// was due with the others that did not fit the cycle's budget.
	constexpr int32_t UNMEASURED = static_cast<int32_t>(RESEND_SECONDS / TICK_SECONDS + 0.5);
	constexpr int32_t LONGEST = static_cast<int32_t>(1.0 / TICK_SECONDS + 0.5);
	constexpr int32_t SHORTEST = 2;
	int32_t wait = UNMEASURED;
	if (node.roundTrip8 > 0) {
		wait = (node.roundTrip8 + std::max(8, 4 * node.roundTripVariation8) + 7) / 8 + 1;
	}
	wait = std::clamp(wait, SHORTEST, LONGEST) << (resentBefore ? std::clamp(node.backoff, 0, MOST_BACKOFF) : 0);
	return std::min(wait, LONGEST);
}

bool zoxNetworkLocal::ResendDue(const netNode_s& node, int32_t sequence) {
	const uint32_t entry = static_cast<uint32_t>(sequence) & (RING_SLOTS - 1);
	if (node.held[entry] || node.lastSent[entry] < 0) {
		return false;
	}
	return node.sendCycle - node.lastSent[entry] >= ResendWait(node, node.resends[entry] > 0);
}

void zoxNetworkLocal::SampleRoundTrip(netNode_s& node, int32_t sequence) {
	const uint32_t entry = static_cast<uint32_t>(sequence) & (RING_SLOTS - 1);
	// A slot sent again gives no sample: which of its sendings was answered
	// is not known.
	const int32_t first = node.firstSent[entry];
	if (first < 0 || node.resends[entry] > 0) {
		return;
	}
	const int32_t sample8 = std::max((node.sendCycle - first) * 8, 8);
	if (node.roundTrip8 == 0) {
		node.roundTrip8 = sample8;
		node.roundTripVariation8 = sample8 / 2;
		return;
	}
	const int32_t error8 = sample8 - node.roundTrip8;
	node.roundTrip8 = std::max(node.roundTrip8 + error8 / 8, 8);
	node.roundTripVariation8 += (std::abs(error8) - node.roundTripVariation8) / 4;
}

void zoxNetworkLocal::AckProtocolMessages(netNode_s& node) {
	if (!node.ackDue) {
		return;
	}
	node.ackDue = false;
	// The slots held past the last one run: the peer need not send them again.
	uint8_t held[reliable::HELD_BYTES] = {};
	if (node.incoming) {
		for (int32_t i = 0; i < RING_SLOTS; ++i) {
			if (Slot(*node.incoming, node.executedIncoming + 1 + i).Length() > 0) {
				held[i / 8] = static_cast<uint8_t>(held[i / 8] | (1u << (i % 8)));
			}
		}
	}
	reliable::WriteAck(m_ack, node.executedIncoming, held, reliable::HELD_BYTES);
	SendPacketToNode(&node, m_ack);
}

void zoxNetworkLocal::ProtocolMessage(int32_t index, zoxPacket& bundle) {
	if (index < 0 || index >= NODE_COUNT || !m_nodes[index].incoming) {
		return;
	}
	netNode_s& node = m_nodes[index];
	node.ackDue = true;
	const uint8_t* bytes = bundle.Data() + bundle.Position();
	const reliable::result_e result = reliable::ReadBundle(bytes, bundle.Remaining(), node.executedIncoming, m_bundle);
	bundle.NullRead(bundle.Remaining());
	if (result == reliable::READ_MALFORMED) {
		++m_qwMalformed;
		DisconnectNode(node, zoxNetworkReasons::MALFORMED_PACKET);
		return;
	}
	if (result == reliable::READ_TOO_FAR) {
		++m_qwMalformed;
		DisconnectNode(node, zoxNetworkReasons::TOO_FAST);
		return;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.incoming;
	for (int32_t i = 0; i < m_bundle.count; ++i) {
		const reliable::entry_s& entry = m_bundle.entries[i];
		zoxPacket& slot = Slot(ring, entry.sequence);
		// A slot already held (a resend, a duplicate) keeps what it has, and
		// its read position.
		if (slot.Length() == 0) {
			slot.CopyFrom(bytes + entry.offset, entry.length);
		}
	}
}

bool zoxNetworkLocal::ReceiveAck(netNode_s& node, zoxPacket& packet) {
	reliable::ack_s& ack = m_ackRead;
	const bool read = reliable::ReadAck(packet.Data() + packet.Position(), packet.Remaining(), ack);
	packet.NullRead(packet.Remaining());
	if (!read || !node.outgoing) {
		++m_qwMalformed;
		return false;
	}
	const int32_t sequence = ack.sequence;
	// The head slot has not been sent yet: clearing it would lose what is
	// being queued in it.
	if (sequence >= node.headSequence) {
		Print("Illegal acknowledgment recieved (recv %d, have %d)\n", sequence, node.headSequence);
		return false;
	}
	const uint32_t mask = RING_SLOTS - 1;
	// Slots that ran with one that was sent again, or that were known held,
	// waited on something else: only a run of fresh ones times the trip.
	bool timed = sequence > node.ackedOutgoing;
	for (int32_t slot = node.ackedOutgoing + 1; timed && slot <= sequence; ++slot) {
		timed = node.resends[static_cast<uint32_t>(slot) & mask] == 0 && !node.held[static_cast<uint32_t>(slot) & mask];
	}
	// A slot the peer holds stays held until it runs. Only slots sent are
	// taken from the map: past them its bits mean nothing.
	int32_t newest = timed ? sequence : 0;
	const int32_t sentEnd = std::min(node.nextSend, node.headSequence);
	for (int32_t slot = std::max(node.ackedOutgoing, sequence) + 1; slot < sentEnd; ++slot) {
		bool& held = node.held[static_cast<uint32_t>(slot) & mask];
		if (!held && ack.Holds(slot)) {
			held = true;
			newest = slot;
		}
	}
	if (newest > 0) {
		SampleRoundTrip(node, newest);
	}
	// The peer answers: the resend wait is the round trip's again.
	if (newest > 0 || sequence > node.ackedOutgoing) {
		node.backoff = 0;
	}
	if (sequence <= node.ackedOutgoing) {
		return false;
	}
	zoxCircularBuffer<zoxPacket>& ring = *node.outgoing;
	while (node.ackedOutgoing < sequence) {
		++node.ackedOutgoing;
		Slot(ring, node.ackedOutgoing).Clear();
		const uint32_t entry = static_cast<uint32_t>(node.ackedOutgoing) & mask;
		node.firstSent[entry] = -1;
		node.lastSent[entry] = -1;
		node.resends[entry] = 0;
		node.held[entry] = false;
	}
	m_fLagTimer = 0.0f;
	node.ackWait = 0.0f;
	return true;
}

void zoxNetworkLocal::RunProtocolMessages() {
	zoxNetworkGame* game = zoxNetworkGame::cGame;
	if (!IsNetgame() || game->StateChangePending()) {
		return;
	}
	for (netNode_s& node : m_nodes) {
		while (node.state == NODE_CONNECTED && node.incoming) {
			zoxPacket& slot = Slot(*node.incoming, node.executedIncoming + 1);
			if (slot.Length() == 0) {
				break;
			}
			game->DoCommand(node.index, slot);
			// A message may end the session or drop its node; a state change
			// leaves the slot, read so far, for the tick after it.
			if (!IsNetgame() || game->StateChangePending()) {
				return;
			}
			if (node.state != NODE_CONNECTED) {
				break;
			}
			slot.Clear();
			++node.executedIncoming;
			node.ackedIncoming = node.executedIncoming;
			// The peer was told this slot is held and sends it no more: only
			// an acknowledgement of what ran frees it there, due now even
			// when nothing else arrives (a quiet lobby after a round).
			node.ackDue = true;
		}
	}
}
