// The input exchange of every play-loop tick: a client's commands to the
// server as changes, the server's input datagram of every player, and a
// client applying it.
#include "game/net/zoxMorvaneNetGame.h"

#include "core/zoxEngineCvars.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

namespace {
// Named apart from the other files of the unity build.
namespace netInput {

// Floats are compared as numbers: a value that is not one always differs.
bool Differs(float a, float b) {
	return !(a == b);
}

// A new epoch from the server: it put this machine's rider there (a start, a
// respawn, a refused placement). The bike is put, at rest, where the server
// has it, and later placements carry the epoch; those sent before it are
// ignored on the server. The first epoch heard in a play period is new
// whatever its number: the one kept from before says nothing of this
// period. A bike not in play waits for a later datagram.
void AdoptPlacement(zoxPlayer& player, zoxPuppet& bike, const zoxInputDatagram::record_s& record) {
	zoxPlayerCommandBuffer& buffer = player.m_cmdBuffer;
	if ((buffer.m_bEpochHeard && record.epoch == buffer.m_epoch) || bike.m_deathState != 0 ||
		(bike.m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
		return;
	}
	buffer.m_epoch = record.epoch;
	buffer.m_bEpochHeard = true;
	bike.m_orientation = record.rotation;
	bike.m_rotation = zoxMatrix(record.rotation);
	bike.m_inverse = bike.m_rotation.Invert();
	bike.PutAtRest(record.origin, record.group);
}

}
}

void zoxMorvaneNetGame::PlayerInputClient() {
	using cmdBuff_S = zoxPlayerCommandBuffer::cmdBuff_S;
	if (zoxMorvaneNet::Game()->GetPendingGameState() != GAMESTATE_NONE || !zoxMorvaneNet::InPlayLoop()) {
		// The next play period starts from everything, and from the
		// server's count and epochs of that period.
		m_bFirstSent = false;
		m_bHaveInputTick = false;
		for (int32_t local = 0; local < zoxGameMessage::LOCAL_PLAYERS; ++local) {
			if (zoxPlayer* player = zoxMorvaneNet::Game()->GetClientPlayer(local)) {
				player->m_cmdBuffer.m_bEpochHeard = false;
			}
		}
		return;
	}
	if (!zoxMorvaneNet::Netgame() || !zoxNetwork::cNet->IsClient()) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::PLAYER_INPUT);
	out.inputCount = 0;
	for (int32_t local = 0; local < zoxGameMessage::LOCAL_PLAYERS; ++local) {
		zoxGameLocal* game = zoxMorvaneNet::Game();
		zoxPlayer* player = game->GetLocalPlayerActive(local) ? game->GetClientPlayer(local) : nullptr;
		if (player == nullptr) {
			continue;
		}
		cmdBuff_S sent;
		sent.cmd = zoxGame::Session().commands[local];
		sent.primarySlot = static_cast<uint8_t>(player->CurrentPrimarySlot());
		sent.secondarySlot = static_cast<uint8_t>(player->CurrentSecondarySlot());
		sent.epoch = player->m_cmdBuffer.m_epoch;
		uint8_t changed = 0;
		const zoxPuppet* bike = player->m_pActor.Get();
		// Not before the server's epoch was heard: until then the bike is
		// where this machine put it, which the server may never have had.
		if (bike != nullptr && bike->m_deathState == 0 && player->m_cmdBuffer.m_bEpochHeard) {
			changed |= zoxPlayerCommandBuffer::CHANGED_PLACEMENT;
			sent.origin = bike->m_vOrigin;
			sent.group = bike->m_dwGroup;
			sent.rotation = bike->m_orientation;
		}
		const cmdBuff_S& last = m_lastSent[local];
		if (!m_bFirstSent) {
			changed |= 0xfe;
		} else {
			if (sent.cmd.m_buttons != last.cmd.m_buttons) {
				changed |= zoxPlayerCommandBuffer::CHANGED_BUTTONS;
			}
			if (netInput::Differs(sent.cmd.m_yaw, last.cmd.m_yaw)) {
				changed |= zoxPlayerCommandBuffer::CHANGED_YAW;
			}
			if (netInput::Differs(sent.cmd.m_pitch, last.cmd.m_pitch)) {
				changed |= zoxPlayerCommandBuffer::CHANGED_PITCH;
			}
			if (netInput::Differs(sent.cmd.m_forward, last.cmd.m_forward) ||
				netInput::Differs(sent.cmd.m_strafe, last.cmd.m_strafe)) {
				changed |= zoxPlayerCommandBuffer::CHANGED_MOVE;
			}
			if (sent.primarySlot != last.primarySlot) {
				changed |= zoxPlayerCommandBuffer::CHANGED_PRIMARY;
			}
			if (sent.secondarySlot != last.secondarySlot) {
				changed |= zoxPlayerCommandBuffer::CHANGED_SECONDARY;
			}
			if (sent.epoch != last.epoch) {
				changed |= zoxPlayerCommandBuffer::CHANGED_EPOCH;
			}
		}
		sent.changed = changed;
		out.inputs[out.inputCount++] = sent;
		m_lastSent[local] = sent;
	}
	m_bFirstSent = true;
	SendAll();
}

void zoxMorvaneNetGame::PlayerInputServer() {
	if (zoxMorvaneNet::Game()->GetPendingGameState() != GAMESTATE_NONE || !zoxMorvaneNet::InPlayLoop() ||
		!zoxMorvaneNet::Server()) {
		return;
	}
	static_assert(MAX_PLAYERS <= zoxInputDatagram::PLAYERS, "the writers have room for every player");
	uint8_t* bytes = m_inputBytes;
	int32_t length = zoxInputDatagram::WriteHeader(bytes, zoxMorvaneNet::Game()->GetTickCount());
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
		const zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
		// A player without a bike has no placement to send; clients skip it too.
		if (bike == nullptr || player->m_state != zoxPlayer::STATE_ACTIVE) {
			continue;
		}
		// A client adopting a new epoch starts from one of these places.
		player->m_cmdBuffer.SentPlace(bike->m_vOrigin);
		length += zoxInputDatagram::WriteRecord(bytes + length, id, player->m_cmdBuffer.m_epoch, player->m_cmd,
			bike->m_vOrigin, bike->m_dwGroup, bike->m_orientation);
	}
	if (m_inputData.CopyFrom(bytes, length)) {
		zoxNetwork::cNet->SendPacketToAll(m_inputData);
	}
}

bool zoxMorvaneNetGame::DoInputClient(zoxPacket& packet) {
	int32_t tick = 0;
	if (!zoxInputDatagram::ReadTick(packet, tick)) {
		return false;
	}
	if (zoxMorvaneNet::Game()->GetPendingGameState() != GAMESTATE_NONE || !zoxMorvaneNet::InPlayLoop()) {
		// A new play period starts its own count.
		m_bHaveInputTick = false;
		return true;
	}
	// Datagrams overtake each other: an older one would move bikes back.
	if (m_bHaveInputTick && !zoxInputDatagram::Newer(tick, m_iInputTick)) {
		return true;
	}
	m_iInputTick = tick;
	m_bHaveInputTick = true;
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const uint32_t groups = level != nullptr ? level->GroupCount() : 0;
	zoxInputDatagram::record_s& record = m_inputRecord;
	while (packet.Remaining() > 0) {
		const zoxInputDatagram::read_e read = zoxInputDatagram::ReadRecord(packet, groups, record);
		if (read == zoxInputDatagram::READ_SHORT) {
			return false;
		}
		if (read == zoxInputDatagram::READ_REFUSED) {
			if (!developer.GetBool()) {
				continue;
			}
			if (record.groupOutOfRange) {
				zoxPlatform::cApp->Warning(
					"zoxPlayer::GrabNextInput: Group %i is out of range!\n", static_cast<int32_t>(record.group));
			} else {
				zoxPlatform::cApp->Warning("zoxNetworkMessages: input of player %i ignored: %s\n", record.player,
					record.refusal);
			}
			continue;
		}
		zoxPlayer* player = zoxMorvaneNet::PlayerAt(record.player);
		zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
		if (bike == nullptr) {
			continue;
		}
		// This machine's own players go by its own input, but where the
		// server put one of their bikes itself.
		if (zoxMorvaneNet::Game()->IsClientPlayerID(record.player)) {
			netInput::AdoptPlacement(*player, *bike, record);
			continue;
		}
		const zoxPlayerCmd previous = player->m_cmd;
		player->m_cmd.m_buttons = record.cmd.m_buttons;
		player->m_cmd.m_yaw = record.cmd.m_yaw;
		player->m_cmd.m_pitch = record.cmd.m_pitch;
		player->m_cmd.m_forward = record.cmd.m_forward;
		player->m_cmd.m_strafe = record.cmd.m_strafe;
		player->m_cmd.NetRefHeldButtons(previous);
		bike->m_vOrigin = record.origin;
		bike->m_orientation = record.rotation;
		bike->m_rotation = zoxMatrix(record.rotation);
		bike->m_inverse = bike->m_rotation.Invert();
		bike->UpdateBoundingBox();
		bike->SetAndLinkGroup(record.group);
	}
	return true;
}
