#include "game/player/zoxPlayerCommandBuffer.h"

#include "core/zoxEngineCvars.h"
#include "game/framework/zoxGameSession.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "network/zoxNetwork.h"
#include "network/zoxPacket.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
#include <cstdint>

// The session holds it by pointer; this part knows its type.
void sessionDeleter_s::operator()(playerSession_s* part) const {
	delete part;
}

playerSession_s& PlayerSession() {
	auto& part = zoxGame::Session().playerPart;
	if (!part.IsValid()) {
		part.Reset(new playerSession_s());
	}
	return *part;
}

namespace {

using cmdBuff_S = zoxPlayerCommandBuffer::cmdBuff_S;

// What GrabNextInput hands out when there is nothing to replay.
const cmdBuff_S s_emptyRecord;


bool InLevel(const zoxPlayer* player) {
	return player &&
		(player->m_state == zoxPlayer::STATE_IN_LEVEL || player->m_state == zoxPlayer::STATE_ACTIVE);
}

bool Finite(const zoxVec3& v) {
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const zoxQuat& q) {
	return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The bike goes where its own machine says it is.
void Place(zoxPuppet& bike, const cmdBuff_S& record) {
	// A placement that is not a number would poison every later move and
	// test of the bike; the server's own simulation keeps it instead.
	if (!Finite(record.origin) || !Finite(record.rotation)) {
		return;
	}
	bike.m_vOrigin = record.origin;
	bike.m_orientation = record.rotation;
	bike.m_rotation = zoxMatrix(record.rotation);
	bike.m_inverse = bike.m_rotation.Invert();
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level && record.group < level->GroupCount()) {
		bike.UpdateBoundingBox();
		bike.SetAndLinkGroup(record.group);
	} else if (developer.GetBool()) {
		zoxPlatform::Warn("zoxPlayer::GrabNextInput: Group %i is out of range!\n", static_cast<int32_t>(record.group));
	}
}

}

// Only as far as the bike can fly from the last place known for sure. The
// server replays every command, so a followed client's placement lies
// within the flight of the commands replayed since its last one. Once the
// server's flight has stood, the client can only be where it adopted one
// of the places the server sent since: the reach is counted from those,
// never from how long the client took to answer.
bool zoxPlayerCommandBuffer::Reachable(const zoxPuppet& bike, const cmdBuff_S& record) const {
	const float step = bike.MaxStepPerTick();
	if (m_bFollowed) {
		const float reach = step * (static_cast<float>(m_iSinceAnchor) + PLACEMENT_TICKS) + PLACEMENT_SLACK;
		return (record.origin - m_anchor).UnitSq() <= reach * reach;
	}
	const float reach = step * PLACEMENT_TICKS + PLACEMENT_SLACK;
	for (uint32_t i = 0; i < m_dwSentCount; ++i) {
		if ((record.origin - m_sentPlaces[i]).UnitSq() <= reach * reach) {
			return true;
		}
	}
	return false;
}

void zoxPlayerCommandBuffer::NewPlacement(const zoxVec3& where) {
	if (!zoxNetwork::SimulatesHere()) {
		return;
	}
	++m_epoch;
	Unfollow(where);
}

void zoxPlayerCommandBuffer::SentPlace(const zoxVec3& where) {
	if (!m_bFollowed) {
		KeepPlace(where);
	}
}

void zoxPlayerCommandBuffer::Unfollow(const zoxVec3& where) {
	m_bFollowed = false;
	m_iSinceAnchor = 0;
	m_dwSentCount = 0;
	m_dwSentNext = 0;
	KeepPlace(where);
}

void zoxPlayerCommandBuffer::KeepPlace(const zoxVec3& where) {
	// A bike standing still (nothing of the client's to replay while its
	// line is dead) would fill the ring with one place and push out those
	// the client may have adopted before it.
	if (m_dwSentCount > 0 && m_sentPlaces[(m_dwSentNext + PLACES_KEPT - 1) % PLACES_KEPT] == where) {
		return;
	}
	m_sentPlaces[m_dwSentNext] = where;
	m_dwSentNext = (m_dwSentNext + 1) % PLACES_KEPT;
	if (m_dwSentCount < PLACES_KEPT) {
		++m_dwSentCount;
	}
}

void zoxPlayerCommandBuffer::BufferInput(const cmdBuff_S& record) {
	if (m_cmdBuffers.Length() >= MAX_QUEUED) {
		m_cmdBuffers.RemoveAt(0, 1);
		++m_dwDroppedCommands;
		if (developer.GetBool()) {
			zoxPlatform::Warn("zoxPlayerCommandBuffer::BufferInput: player %d sends more than it plays; its oldest "
							  "command is dropped\n",
				m_pPlayer ? m_pPlayer->m_playerID : -1);
		}
	}
	m_cmdBuffers.Add(record);
}

int32_t zoxPlayerCommandBuffer::GetInputCount() const {
	if (!InLevel(m_pPlayer)) {
		return 0;
	}
	const int32_t queued = static_cast<int32_t>(m_cmdBuffers.Length());
	return queued < MAX_INPUTS_PER_TICK ? queued : MAX_INPUTS_PER_TICK;
}

const cmdBuff_S& zoxPlayerCommandBuffer::GrabNextInput() {
	if (!InLevel(m_pPlayer)) {
		return s_emptyRecord;
	}
	if (m_cmdBuffers.IsEmpty()) {
		zoxPlatform::Print("zoxPlayer::GrabNextInput: player %d m_cmdBuffers.Length() == 0\n", m_pPlayer->m_playerID);
		return s_emptyRecord;
	}
	cmdBuff_S& record = m_cmdBuffers[0];
	zoxPuppet* bike = m_pPlayer->m_pActor.Get();
	bool taken = false;
	if (bike && !(bike->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
		const int32_t primary = m_pPlayer->CurrentPrimarySlot();
		if (primary >= 0 && record.primarySlot != primary) {
			m_pPlayer->CycleToPrimary(record.primarySlot, true);
		}
		const int32_t secondary = m_pPlayer->CurrentSecondarySlot();
		if (secondary >= 0 && record.secondarySlot != secondary) {
			m_pPlayer->CycleToSecondary(record.secondarySlot, true);
		}
		if ((record.changed & CHANGED_PLACEMENT) && record.epoch == m_epoch) {
			if (Reachable(*bike, record)) {
				Place(*bike, record);
				m_anchor = bike->m_vOrigin;
				m_iSinceAnchor = 0;
				m_bFollowed = true;
				taken = true;
			} else {
				RefusePlacement(*bike);
			}
		}
	}
	if (m_bFollowed && !taken) {
		// This command flies the server's bike from where the server has it.
		Unfollow(bike ? bike->m_vOrigin : m_anchor);
	}
	// The flight this command is replayed for.
	if (m_bFollowed) {
		++m_iSinceAnchor;
	}
	if (m_iWarningHold > 0 && --m_iWarningHold == 0) {
		TellHeldRefusals();
	}
	record.cmd.NetRefHeldButtons(m_pPlayer->m_cmd);
	return record;
}

void zoxPlayerCommandBuffer::RefusePlacement(const zoxPuppet& bike) {
	++m_dwRefusedPlacements;
	NewPlacement(bike.m_vOrigin);
	// A client that keeps jumping would fill the log: told with the next.
	if (m_iWarningHold > 0) {
		++m_dwHeldWarnings;
		return;
	}
	m_iWarningHold = WARNING_HOLD;
	zoxPlatform::Warn("zoxPlayerCommandBuffer: player %d placed its bike out of its reach; the server's flight stands\n",
		m_pPlayer ? m_pPlayer->m_playerID : -1);
}

void zoxPlayerCommandBuffer::TellHeldRefusals() {
	if (m_dwHeldWarnings == 0) {
		return;
	}
	zoxPlatform::Warn(
		"zoxPlayerCommandBuffer: player %d placed its bike out of its reach again: %u refused since the last warning\n",
		m_pPlayer ? m_pPlayer->m_playerID : -1, m_dwHeldWarnings);
	m_dwHeldWarnings = 0;
	m_iWarningHold = WARNING_HOLD;
}

void zoxPlayerCommandBuffer::PopInput() {
	if (!m_cmdBuffers.IsEmpty()) {
		m_cmdBuffers.RemoveAt(0, 1);
	}
}

void zoxPlayerCommandBuffer::ClearInputs() {
	m_cmdBuffers.Empty();
	TellHeldRefusals();
	m_iWarningHold = 0;
	m_bEpochHeard = false;
	// The client's placements so far were made for a level left or by the
	// player who had the slot before: of an older epoch from now on, and
	// never judged from where this buffer last followed the bike.
	if (zoxNetwork::SimulatesHere()) {
		++m_epoch;
	}
	m_bFollowed = false;
	m_iSinceAnchor = 0;
	m_dwSentCount = 0;
	m_dwSentNext = 0;
}

bool zoxPlayerCommandBuffer::ReadPlayerInput(zoxPacket& packet, cmdBuff_S& record) {
	const uint8_t changed = packet.ReadByte();
	record.changed = changed;
	if (changed & CHANGED_BUTTONS) {
		record.cmd.m_buttons = static_cast<uint16_t>(packet.Read7bitEncode());
	}
	if (changed & CHANGED_YAW) {
		record.cmd.m_yaw = packet.ReadFloat();
	}
	if (changed & CHANGED_PITCH) {
		record.cmd.m_pitch = packet.ReadFloat();
	}
	if (changed & CHANGED_MOVE) {
		record.cmd.m_forward = packet.ReadFloat();
		record.cmd.m_strafe = packet.ReadFloat();
	}
	if (changed & CHANGED_PRIMARY) {
		record.primarySlot = packet.ReadByte();
	}
	if (changed & CHANGED_SECONDARY) {
		record.secondarySlot = packet.ReadByte();
	}
	if (changed & CHANGED_EPOCH) {
		record.epoch = packet.ReadByte();
	}
	if (changed & CHANGED_PLACEMENT) {
		record.origin = packet.ReadVec3();
		// A group past 32 bits stays out of range rather than wrapping into it.
		const uint64_t group = packet.Read7bitEncode();
		record.group = group <= UINT32_MAX ? static_cast<uint32_t>(group) : UINT32_MAX;
		record.rotation = packet.ReadQuat();
	}
	return !packet.Error();
}

bool zoxPlayerCommandBuffer::WritePlayerInput(zoxPacket& packet, uint8_t changed, const cmdBuff_S& record) {
	packet.WriteByte(changed);
	if (changed & CHANGED_BUTTONS) {
		packet.Write7bitEncode(record.cmd.m_buttons);
	}
	if (changed & CHANGED_YAW) {
		packet.WriteFloat(record.cmd.m_yaw);
	}
	if (changed & CHANGED_PITCH) {
		packet.WriteFloat(record.cmd.m_pitch);
	}
	if (changed & CHANGED_MOVE) {
		packet.WriteFloat(record.cmd.m_forward);
		packet.WriteFloat(record.cmd.m_strafe);
	}
	if (changed & CHANGED_PRIMARY) {
		packet.WriteByte(record.primarySlot);
	}
	if (changed & CHANGED_SECONDARY) {
		packet.WriteByte(record.secondarySlot);
	}
	if (changed & CHANGED_EPOCH) {
		packet.WriteByte(record.epoch);
	}
	if (changed & CHANGED_PLACEMENT) {
		packet.WriteVec3(record.origin);
		packet.Write7bitEncode(record.group);
		packet.WriteQuat(record.rotation);
	}
	return !packet.Error();
}

zoxPlayerCommandBuffer::cmdBuff_S& zoxPlayerCommandBuffer::ServerRecord(int32_t player) {
	return PlayerSession().serverRecords[player >= 0 && player < MAX_PLAYERS ? player : 0];
}
