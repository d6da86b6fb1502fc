// The session's connection slots: finding, resetting and dropping nodes,
// the server's pings, and the time-outs that end a silent link.
#include "network/zoxNetworkLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkMaster.h"
#include "network/zoxNetworkPrint.h"
#include "network/zoxNetworkReasons.h"
#include "network/zoxNetworkUDP.h"

#include <algorithm>
#include <cstring>

namespace {

namespace datagram = zoxNetworkDatagram;
using zoxNetworkPrint::Print;
using zoxNetworkReasons::ACK_TIMEOUT;
using zoxNetworkReasons::LEFT_THE_GAME;
using zoxNetworkReasons::RING_FULL;

}

// Looks only at the oldest slot not yet acknowledged. With ackedOutgoing 4 and headSequence 6,
// slot 5 decides. With 5 and 6, slot 6 is the head, which counts only once something is queued in
// it; hence the length test.
bool netNode_s::Unacknowledged() const {
	return outgoing && ackedOutgoing < headSequence &&
		(*outgoing)[static_cast<uint64_t>(ackedOutgoing + 1)].Length() > 0;
}

bool zoxNetworkLocal::NodeInGame(int32_t node) const {
	return node >= 0 && node < NODE_COUNT &&
		(m_nodes[node].state == NODE_LOCAL || m_nodes[node].state == NODE_CONNECTED);
}

int32_t zoxNetworkLocal::FindNode(netAddress_t address) const {
	for (int32_t i = 0; i < NODE_COUNT; ++i) {
		// Free slots are skipped because DisconnectNode leaves the old address in them.
		if (m_nodes[i].state != NODE_FREE && m_nodes[i].address == address) {
			return i;
		}
	}
	return -1;
}

int32_t zoxNetworkLocal::FindFreeNode() const {
	// Slot 0 is never handed out; Reset makes it the local node's index.
	for (int32_t i = 1; i < NODE_COUNT; ++i) {
		if (m_nodes[i].state == NODE_FREE) {
			return i;
		}
	}
	return -1;
}

const zoxArray<int32_t>& zoxNetworkLocal::GetNodePlayers(int32_t node) {
	static const zoxArray<int32_t> none;
	// A bad index gives a shared empty list, so callers can loop over the result without checking
	// first.
	return node >= 0 && node < NODE_COUNT ? m_nodes[node].players : none;
}

void zoxNetworkLocal::EnsureRings(netNode_s& node) {
	// The incoming ring stands for the whole set: all six are created together and then kept,
	// since ResetNode clears them without freeing.
	if (!node.incoming) {
		node.incoming = std::make_unique<zoxCircularBuffer<zoxPacket>>(RING_SLOTS, datagram::MAX_PAYLOAD);
		node.outgoing = std::make_unique<zoxCircularBuffer<zoxPacket>>(RING_SLOTS, datagram::MAX_PAYLOAD);
		node.firstSent = std::make_unique<int32_t[]>(RING_SLOTS);
		node.lastSent = std::make_unique<int32_t[]>(RING_SLOTS);
		node.resends = std::make_unique<uint8_t[]>(RING_SLOTS);
		node.held = std::make_unique<bool[]>(RING_SLOTS);
		// -1 marks a slot never sent. The zeros from make_unique would read as a real send cycle;
		// for resends and held, zero is already right.
		std::fill_n(node.firstSent.get(), RING_SLOTS, -1);
		std::fill_n(node.lastSent.get(), RING_SLOTS, -1);
	}
}

void zoxNetworkLocal::ResetNode(netNode_s& node) {
	node.state = NODE_FREE;
	node.local = false;
	node.ackedIncoming = 0;
	node.executedIncoming = 0;
	node.ackedOutgoing = 0;
	// Sequences start at 1, so with nothing acknowledged (0) the next slot to be acknowledged is
	// the empty head.
	node.headSequence = 1;
	node.nextSend = 0;
	// The rings outlive the connection. Leftover contents would pass for messages queued to, or
	// received from, the next peer in this slot.
	if (node.incoming) {
		for (uint32_t i = 0; i < node.incoming->Count(); ++i) {
			(*node.incoming)[i].Clear();
			(*node.outgoing)[i].Clear();
		}
		std::fill_n(node.firstSent.get(), RING_SLOTS, -1);
		std::fill_n(node.lastSent.get(), RING_SLOTS, -1);
		std::fill_n(node.resends.get(), RING_SLOTS, 0);
		std::fill_n(node.held.get(), RING_SLOTS, false);
	}
	node.sendCycle = 0;
	node.roundTrip8 = 0;
	node.roundTripVariation8 = 0;
	node.backoff = 0;
	node.address = netAddress_t{};
	node.ping = 0;
	node.pingTimer = 0.0;
	node.pingSequence = 0;
	node.pingSample = 0;
	for (double& sample : node.pingSamples) {
		sample = 0.0;
	}
	node.firstPing = true;
	node.pingAnswered = false;
	node.timeout = 0.0f;
	node.ackWait = 0.0f;
	node.players.Empty();
	node.ackDue = false;
	node.key = datagram::ProtocolKey();
}

void zoxNetworkLocal::SetLocalNode(int32_t node) {
	// The reset has to come first: it sets the state to free and clears the local flag.
	ResetNode(m_nodes[node]);
	m_iLocalNode = node;
	m_nodes[node].state = NODE_LOCAL;
	m_nodes[node].local = true;
}

void zoxNetworkLocal::Reset() {
	m_iLocalNode = 0;
	m_iState = STATE_OFF;
	m_fLagTimer = 0.0f;
	for (netNode_s& node : m_nodes) {
		ResetNode(node);
	}
	for (zoxCvar* variable = zox::cCvars->First(); variable; variable = variable->GetNext()) {
		// Cvars locked for the net game go back to their defaults along with the session.
		if (variable->GetFlags() & CVF_NETLOCKED) {
			variable->Set(variable->GetDefault(), true);
		}
	}
}

void zoxNetworkLocal::DisconnectNode(int32_t node, const char* reason) {
	if (node >= 0 && node < NODE_COUNT) {
		DisconnectNode(m_nodes[node], reason);
	}
}

void zoxNetworkLocal::DisconnectNode(netNode_s& node, const char* reason) {
	const char* why = reason ? reason : "";
	// For a client, losing the server ends the whole session. This is tested before the connected
	// check, so it holds whatever state the server's slot is in.
	if (m_iState == STATE_CLIENT && node.index == m_iServerNode) {
		Print("Disconnected from Server: %s\n", why);
		Shutdown(false);
		zoxNetworkGame::cGame->Notify("Disconnected from Server", why, zoxNetworkGame::NOTICE_ENDED);
		return;
	}
	if (node.state != NODE_CONNECTED) {
		return;
	}
	// A client dropped for its own fault (a bad command, a kick) is told why;
	// one that left on its own is gone already.
	if (m_iState == STATE_SERVER && std::strcmp(why, LEFT_THE_GAME) != 0) {
		// Sent before the slot is freed, since SendPacketToNode refuses a free node.
		SendLeave(node, why);
	}
	// Freed before the players are dropped, so a nested DisconnectNode for this node returns at
	// the state check. The player list, address and rings stay until ResetNode; the loop below
	// still needs the list.
	node.state = NODE_FREE;
	node.local = false;
	Print("Node %d: %s\n", node.index, why);
	for (const int32_t player : node.players) {
		if (player >= 0 && player < MAX_PLAYERS) {
			zoxNetworkGame::cGame->DropPlayer(player, why);
		}
	}
}

// Pings.

void zoxNetworkLocal::TickPing() {
	if (m_iState != STATE_SERVER) {
		return;
	}
	m_fPingTimer += TICK_SECONDS;
	for (netNode_s& node : m_nodes) {
		// The timer stands still once a ping is answered, until the next round clears the flag.
		if ((node.state == NODE_CONNECTED || node.state == NODE_LOCAL) && !node.pingAnswered) {
			node.pingTimer += TICK_SECONDS;
		}
	}
	if (m_fPingTimer < PING_INTERVAL) {
		return;
	}
	m_fPingTimer = 0.0f;
	m_pingList.Clear();
	for (netNode_s& node : m_nodes) {
		// One list serves all nodes, at three bytes a player: number, then ping. Two remote
		// players make 6 bytes, 8 with the type and sequence. The local node's players are left
		// out.
		if ((node.state != NODE_CONNECTED && node.state != NODE_LOCAL) || node.index == m_iLocalNode) {
			continue;
		}
		for (const int32_t player : node.players) {
			m_pingList.WriteByte(static_cast<uint8_t>(player));
			m_pingList.Writeuint16(player >= 0 && player < MAX_PLAYERS ? m_playerPings[player] : 0);
		}
		node.pingAnswered = false;
	}
	for (netNode_s& node : m_nodes) {
		if (node.state != NODE_CONNECTED || node.index == m_iLocalNode) {
			continue;
		}
		// The round trip starts now: before its first ping a node's timer has
		// run since it connected, which is no round trip at all.
		node.pingTimer = 0.0;
		m_message.Clear();
		m_message.WriteByte(datagram::TYPE_PING);
		m_message.WriteByte(node.pingSequence);
		m_message.Append(m_pingList);
		SendPacketToNode(&node, m_message);
	}
}

bool zoxNetworkLocal::RecievePing(netNode_s& node) {
	const uint8_t sequence = m_payload.ReadByte();
	if (m_payload.Error()) {
		return false;
	}
	if (m_iState == STATE_CLIENT) {
		// Zeroed first, so a player missing from the server's list shows 0 and not an old ping.
		for (uint16_t& ping : m_playerPings) {
			ping = 0;
		}
		while (m_payload.Remaining() > 0) {
			const uint8_t player = m_payload.ReadByte();
			const uint16_t ping = m_payload.Readuint16();
			// A list cut short keeps the pairs already read, and the ping is still answered, but
			// NodeMessage sees the payload's error and leaves the time-out running.
			if (m_payload.Error()) {
				break;
			}
			if (player < MAX_PLAYERS) {
				m_playerPings[player] = ping;
			}
		}
		// The answer carries only the sequence; the server measures the trip with its own timer.
		m_message.Clear();
		m_message.WriteByte(datagram::TYPE_PING);
		m_message.WriteByte(sequence);
		SendPacketToNode(&m_nodes[m_iServerNode], m_message);
		return true;
	}
	// An answer to another ping still proves the peer is alive, so it is valid, but it is not
	// timed.
	if (sequence != node.pingSequence) {
		return true;
	}
	// The first trip fills all four samples. At 0.08 s the mean is 80 ms at once; with three
	// samples left at zero it would show 20.
	if (node.firstPing) {
		node.firstPing = false;
		for (double& sample : node.pingSamples) {
			sample = node.pingTimer;
		}
	}
	// Runs 0, 1, 2, 3 and back to 0, moving on only when an answer matches.
	node.pingSequence = static_cast<uint8_t>((sequence + 1) & 3);
	node.pingSamples[node.pingSample] = node.pingTimer;
	node.pingSample = static_cast<uint8_t>((node.pingSample + 1) & 3);
	double mean = 0.0;
	for (const double sample : node.pingSamples) {
		mean += sample;
	}
	// From seconds to milliseconds: samples of 0.1, 0.1, 0.1 and 0.3 add up to 0.6, giving 150.
	// The clamp below keeps the value within 16 bits.
	mean = mean / 4.0 * 1000.0;
	mean = mean < 0.0 ? 0.0 : (mean > 65535.0 ? 65535.0 : mean);
	node.ping = static_cast<int16_t>(static_cast<uint16_t>(mean));
	node.pingTimer = 0.0;
	node.pingAnswered = true;
	for (const int32_t player : node.players) {
		if (player >= 0 && player < MAX_PLAYERS) {
			m_playerPings[player] = static_cast<uint16_t>(mean);
		}
	}
	return true;
}

// Time-outs.

void zoxNetworkLocal::TickServer() {
	m_dCookieClock += TICK_SECONDS;
	cMaster->SendMasterServerHeartbeat(false);
	bool allLagging = true;
	bool anyConnected = false;
	for (netNode_s& node : m_nodes) {
		if (node.state != NODE_CONNECTED) {
			continue;
		}
		anyConnected = true;
		// The time-out counts seconds since NodeMessage last took something valid from this node.
		if (node.timeout > TIMEOUT_SECONDS || (m_pSocket && !node.local && m_pSocket->PeerGone(node.address))) {
			DisconnectNode(node, zoxNetworkReasons::PING_TIMEOUT);
			continue;
		}
		// Pings alone keep a node that never acknowledges alive: its data
		// would wait for ever.
		if (node.ackWait > TIMEOUT_SECONDS) {
			DisconnectNode(node, ACK_TIMEOUT);
			continue;
		}
		node.timeout += TICK_SECONDS;
		// Counts only while something is outstanding. ReceiveAck also zeroes it whenever the
		// acknowledged sequence advances, so a slow link that makes progress is not dropped.
		node.ackWait = node.Unacknowledged() ? node.ackWait + TICK_SECONDS : 0.0f;
		// The lag timer runs only while every connected node left after the checks above is
		// behind: with two of three waiting, the third holds it at 0.
		if (allLagging && !node.Unacknowledged()) {
			m_fLagTimer = 0.0f;
			allLagging = false;
		}
	}
	if (allLagging) {
		// With nobody connected the loop leaves allLagging true, so the timer is held at 0 here.
		m_fLagTimer = anyConnected ? m_fLagTimer + TICK_SECONDS : 0.0f;
	}
}

void zoxNetworkLocal::ServerTimedOut() {
	Print("Server timed out\n");
	zoxNetworkGame::cGame->ClearMenus();
	zoxNetworkGame::cGame->Notify("Server timed out", "Server timed out", zoxNetworkGame::NOTICE_ENDED);
	// The session is over after this, so callers return without touching the node again.
	Shutdown(false);
}

// A full ring with a silent peer is a dead link, not a flood of commands:
// a client queues one every tick and fills the ring before the time-out.
void zoxNetworkLocal::RingFull(netNode_s& node) {
	// Below this limit the peer was heard from lately and is just not acknowledging, so the full
	// ring itself is the reason given.
	if (node.timeout < LAG_ICON_SECONDS) {
		DisconnectNode(node, RING_FULL);
	} else if (m_iState == STATE_CLIENT && node.index == m_iServerNode) {
		ServerTimedOut();
	} else {
		DisconnectNode(node, zoxNetworkReasons::PING_TIMEOUT);
	}
}

void zoxNetworkLocal::TickClient() {
	netNode_s& server = m_nodes[m_iServerNode];
	// A host the service says is gone answers no more: waiting out the
	// time-out would only keep sending to it.
	const bool gone = m_pSocket && m_pSocket->PeerGone(server.address);
	if (gone) {
		Print("The host is gone from the online service\n");
	}
	if (gone || server.timeout > TIMEOUT_SECONDS) {
		ServerTimedOut();
		return;
	}
	if (server.ackWait > TIMEOUT_SECONDS) {
		// On a client this takes DisconnectNode's server branch, which shuts the session down.
		DisconnectNode(server, ACK_TIMEOUT);
		return;
	}
	server.timeout += TICK_SECONDS;
	server.ackWait = server.Unacknowledged() ? server.ackWait + TICK_SECONDS : 0.0f;
	// With a single peer, lag is simply the server owing an acknowledgement; ReceiveAck zeroes
	// this timer too when one advances.
	m_fLagTimer = server.Unacknowledged() ? m_fLagTimer + TICK_SECONDS : 0.0f;
}
