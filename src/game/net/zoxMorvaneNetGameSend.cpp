// The game's senders: each writes one message into the one send packet and
// hands it to the session's reliable channel; the joining machine's snapshot.
#include "game/net/zoxMorvaneNetGame.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxStr.h"
#include "game/entities/zoxMorvaneGoal.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "network/zoxNetwork.h"
#include "network/zoxNetworkObjectPool.h"
#include "platform/zoxPlatformApp.h"

namespace {
// Named apart from the other files of the unity build.
namespace netSend {

// The id the object keeps: none once freed; a client keeps it until the
// server frees it.
int16_t Release(int16_t netId) {
	zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(netId);
	if (object == nullptr) {
		return -1;
	}
	return zoxNetworkObjectPool::UnassignNetObject(object) ? int16_t{-1} : netId;
}

}
}

using namespace zoxGameMessage;
using namespace zoxMorvaneNet;

zoxPacket& zoxMorvaneNetGame::Begin(uint8_t kind) {
	m_sendData.Clear();
	m_sendData.WriteByte(kind);
	return m_sendData;
}

// A message that did not fit is never queued: half a message would
// misread everything behind it.
bool zoxMorvaneNetGame::Written() {
	if (m_sendData.Error()) {
		zoxPlatform::cApp->Warning("zoxNetworkMessages: message %i too long, not sent\n",
			m_sendData.Length() > 0 ? m_sendData.Data()[0] : -1);
		return false;
	}
	return true;
}

void zoxMorvaneNetGame::SendAll() {
	if (Written()) {
		zoxNetwork::cNet->TransmitToAll(m_sendData);
	}
}

bool zoxMorvaneNetGame::SendNode(int32_t node) {
	return Written() && zoxNetwork::cNet->TransmitToNode(node, m_sendData);
}

void zoxMorvaneNetGame::SendWeapon(uint8_t kind, int32_t id, uint32_t weaponID) {
	if (!Server() || PlayerAt(id) == nullptr) {
		return;
	}
	zoxPacket& out = Begin(kind);
	out.WriteByte(static_cast<uint8_t>(id));
	out.Write7bitEncode(weaponID);
	SendAll();
}

void zoxMorvaneNetGame::SendObject(uint8_t kind, int16_t netId) {
	if (Server() && netId >= 0) {
		Begin(kind).Writeint16(netId);
		SendAll();
	}
}

void zoxMorvaneNetGame::WriteSpawnPickup(int16_t netId, int32_t definition, const zoxVec3& origin, uint32_t group,
	const zoxVec3& direction, float speed, bool appear, float life) {
	zoxPacket& out = Begin(SPAWN_PICKUP);
	out.Writeint16(netId);
	out.Writeint32(definition);
	out.WriteVec3(origin);
	out.Write7bitEncode(group);
	out.WriteVec3(direction);
	out.WriteFloat(speed);
	out.WriteByte(appear ? 1 : 0);
	out.WriteFloat(life);
}

void zoxMorvaneNetGame::UpdateCvar(const char* name, const char* value) {
	if (Server()) {
		zoxPacket& out = Begin(UPDATE_CVAR);
		out.WriteString(name ? name : "", TEXT_CHARS);
		out.WriteString(value ? value : "", TEXT_CHARS);
		SendAll();
	}
}

void zoxMorvaneNetGame::AddPlayer(int32_t id) {
	zoxPlayer* player = PlayerAt(id);
	if (!Server() || player == nullptr) {
		return;
	}
	zoxPacket& out = Begin(ADD_PLAYER);
	out.WriteByte(static_cast<uint8_t>(id));
	out.WriteString(player->m_name, NAME_CHARS);
	out.Writeuint64(player->m_userID);
	SendAll();
	zoxMorvaneGame::SetPresence();
}

void zoxMorvaneNetGame::RemovePlayer(int32_t id, const char* reason) {
	if (!Server() || PlayerAt(id) == nullptr) {
		return;
	}
	zoxPacket& out = Begin(REMOVE_PLAYER);
	out.WriteByte(static_cast<uint8_t>(id));
	out.WriteString(reason ? reason : "", TEXT_CHARS);
	SendAll();
	zoxMorvaneGame::SetPresence();
}

void zoxMorvaneNetGame::UpdatePlayer(int32_t id) {
	zoxPlayer* player = PlayerAt(id);
	if (!Netgame() || player == nullptr) {
		return;
	}
	zoxPacket& out = Begin(UPDATE_PLAYER);
	out.WriteByte(static_cast<uint8_t>(id));
	out.WriteString(player->m_name, NAME_CHARS);
	out.WriteString(player->m_skin, NAME_CHARS);
	SendAll();
}

void zoxMorvaneNetGame::SetTeam(int32_t id, int32_t team) {
	if (!Netgame() || PlayerAt(id) == nullptr) {
		return;
	}
	zoxPacket& out = Begin(SET_TEAM);
	out.WriteByte(static_cast<uint8_t>(id));
	out.Writeint32(team);
	SendAll();
}

void zoxMorvaneNetGame::SetTeamNumber(int32_t id, int32_t team) {
	zoxPlayer* player = PlayerAt(id);
	if (player == nullptr) {
		return;
	}
	if (zoxNetwork::SimulatesHere()) {
		player->SetTeam(team, false);
	} else {
		SetTeam(id, team);
	}
}

void zoxMorvaneNetGame::UpdateKill(int32_t id, int32_t kills) {
	if (!Server() || PlayerAt(id) == nullptr) {
		return;
	}
	zoxPacket& out = Begin(UPDATE_KILL);
	out.WriteByte(static_cast<uint8_t>(id));
	out.Write7bitEncode(static_cast<uint32_t>(kills < 0 ? 0 : kills));
	SendAll();
}

void zoxMorvaneNetGame::UpdateScores() {
	if (!Server()) {
		return;
	}
	zoxPacket& out = Begin(UPDATE_SCORES);
	for (int32_t score : zoxPlayer::TeamScores()) {
		out.Write7bitEncode(static_cast<uint32_t>(score < 0 ? 0 : score));
	}
	SendAll();
}

void zoxMorvaneNetGame::UpdateGoals(const int16_t teamGoals[4]) {
	if (!Server()) {
		return;
	}
	zoxPacket& out = Begin(UPDATE_GOALS);
	for (int32_t team = 0; team < TEAMS; ++team) {
		out.Writeint16(teamGoals[team]);
	}
	SendAll();
}

void zoxMorvaneNetGame::UpdateTime(float ticks) {
	if (Server()) {
		Begin(UPDATE_TIME).WriteFloat(ticks);
		SendAll();
	}
}

void zoxMorvaneNetGame::ChangeLevel(const char* level) {
	if (Server()) {
		zoxPacket& out = Begin(CHANGE_LEVEL);
		// Cutting a path would name another level: too long is not sent.
		out.WriteString(level ? level : "");
		out.WriteByte(static_cast<uint8_t>(Game()->GetGameMode()));
		SendAll();
	}
}

void zoxMorvaneNetGame::EndLevel() {
	if (Server()) {
		Begin(END_LEVEL);
		SendAll();
	}
}

void zoxMorvaneNetGame::SetGameState(int32_t state) {
	if (Server()) {
		Begin(SET_GAME_STATE).WriteByte(static_cast<uint8_t>(state));
		SendAll();
	}
}

void zoxMorvaneNetGame::PlayerDamage(int32_t id, zoxGameObject* attacker, float damage, float shield, float hull,
	const zoxVec3& direction, float push) {
	if (!Server() || PlayerAt(id) == nullptr) {
		return;
	}
	zoxPacket& out = Begin(PLAYER_DAMAGE);
	out.WriteByte(static_cast<uint8_t>(id));
	out.Writeint16(IdOf(attacker));
	out.WriteFloat(damage);
	out.WriteFloat(shield);
	out.WriteFloat(hull);
	out.WriteVec3(direction);
	out.WriteFloat(push);
	SendAll();
}

void zoxMorvaneNetGame::PlayerRespawn(int32_t id, int32_t start) {
	if (!Server() || PlayerAt(id) == nullptr || start < 0) {
		return;
	}
	zoxPacket& out = Begin(PLAYER_RESPAWN);
	out.WriteByte(static_cast<uint8_t>(id));
	out.Write7bitEncode(static_cast<uint32_t>(start));
	SendAll();
}

void zoxMorvaneNetGame::TakePrimary(int32_t id, uint32_t weaponID) { SendWeapon(TAKE_PRIMARY, id, weaponID); }
void zoxMorvaneNetGame::TakeSecondary(int32_t id, uint32_t weaponID) { SendWeapon(TAKE_SECONDARY, id, weaponID); }

// Objects.
int16_t zoxMorvaneNetGame::SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t definition, const zoxVec3& origin,
	uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {
	// Pickups have ids off-line too: the table is the same in every game.
	if (netId < 0) {
		netId = zoxNetworkObjectPool::AssignNetID(pickup);
	}
	if (Server() && netId >= 0) {
		WriteSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
		SendAll();
	}
	return netId;
}

void zoxMorvaneNetGame::SpawnPickupNode(int32_t node, int16_t netId, int32_t definition, const zoxVec3& origin,
	uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {
	if (Server() && netId >= 0) {
		WriteSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
		SendNode(node);
	}
}

int16_t zoxMorvaneNetGame::OnPickup(int16_t netId, int32_t player) {
	if (netId < 0) {
		return netId;
	}
	if (Server()) {
		zoxPacket& out = Begin(ON_PICKUP);
		out.Writeint16(netId);
		out.WriteByte(static_cast<uint8_t>(player));
		SendAll();
	}
	return netSend::Release(netId);
}

void zoxMorvaneNetGame::PickupDisappear(int16_t netId) { SendObject(PICKUP_DISAPPEAR, netId); }
int16_t zoxMorvaneNetGame::PickupKill(int16_t netId) {
	if (netId < 0) {
		return netId;
	}
	SendObject(PICKUP_KILL, netId);
	return netSend::Release(netId);
}

void zoxMorvaneNetGame::SpawnParticle(zoxParticle* particle, int16_t netID, int32_t typeID, uint8_t entryIndex,
	zoxActor* owner, float charge, const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation,
	uint16_t group, zoxParticle* parent, int32_t alignment, uint16_t flags, const zoxColor& colour) {
	if (!Server()) {
		return;
	}
	zoxPacket& out = Begin(SPAWN_PARTICLE);
	out.Writeint16(netID);
	out.Writeint32(typeID);
	out.WriteByte(entryIndex);
	out.Writeint16(IdOf(owner));
	out.WriteVec3(velocity);
	out.WriteVec3(position);
	out.WriteQuat(rotation);
	out.Write7bitEncode(group);
	out.Writeint16(IdOf(parent));
	out.Write7bitEncode(static_cast<uint64_t>(static_cast<int64_t>(alignment)));
	out.Writeuint16(flags);
	out.WriteByte(colour.a);
	out.WriteByte(colour.b);
	out.WriteByte(colour.g);
	out.WriteByte(colour.r);
	out.WriteFloat(charge);
	SendAll();
}

void zoxMorvaneNetGame::ParticleDetonate(zoxParticle* particle) { SendObject(PARTICLE_DETONATE, IdOf(particle)); }
void zoxMorvaneNetGame::RemoveParticle(zoxParticle* particle) { SendObject(REMOVE_PARTICLE, IdOf(particle)); }

void zoxMorvaneNetGame::UpdatePostion(int16_t netId, const zoxVec3& position, uint32_t group) {
	if (!Server() || netId < 0) {
		return;
	}
	zoxPacket& out = Begin(UPDATE_POSITION);
	out.Writeint16(netId);
	out.WriteVec3(position);
	out.Write7bitEncode(group);
	SendAll();
}

void zoxMorvaneNetGame::OnScatter(zoxGameObject* object) { SendObject(ON_SCATTER, IdOf(object)); }

void zoxMorvaneNetGame::GameSnapshot(int32_t node, const zoxArray<int32_t>& players) {
	zoxGameLocal* game = Game();
	if (game->GetPendingGameState() != GAMESTATE_NONE) {
		return;
	}
	zoxPacket& out = Begin(GAME_SNAPSHOT);
	const uint32_t count = players.Length() < LOCAL_PLAYERS ? players.Length() : LOCAL_PLAYERS;
	out.WriteByte(static_cast<uint8_t>(count));
	for (uint32_t i = 0; i < count; ++i) {
		out.WriteByte(static_cast<uint8_t>(players[i]));
	}
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = PlayerAt(id);
		out.WriteByte(player->m_bPresent ? 1 : 0);
		out.WriteString(player->m_name, NAME_CHARS);
		out.WriteString(player->m_skin, NAME_CHARS);
		out.Writeuint64(player->m_userID);
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	out.WriteString(level != nullptr ? level->m_levelName : zoxStr(), LEVEL_NAME_CHARS);
	out.WriteByte(static_cast<uint8_t>(game->GetGameMode()));
	out.WriteByte(static_cast<uint8_t>(game->GetCurrentGameState()));
	SendNode(node);

	for (zoxCvar* variable = zox::cCvars->First(); variable != nullptr; variable = variable->GetNext()) {
		if ((variable->GetFlags() & CVF_SERVER) != 0) {
			zoxPacket& setting = Begin(UPDATE_CVAR);
			setting.WriteString(variable->GetName(), TEXT_CHARS);
			setting.WriteString(variable->GetValue(), TEXT_CHARS);
			SendNode(node);
		}
	}

	if (game->GetCurrentGameState() == GAMESTATE_PLAYLOOP) {
		zoxNetworkObjectPool::SnapshotObjects(node);
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			const zoxPlayer* player = PlayerAt(id);
			UpdateKill(id, player->m_kills);
			SetTeam(id, player->m_team);
		}
		UpdateScores();
		if (level != nullptr) {
			int16_t goals[TEAMS];
			for (int32_t team = 0; team < TEAMS; ++team) {
				const zoxMorvaneGoal* goal = level->m_goals.GetTeamGoal(team);
				goals[team] = goal != nullptr ? static_cast<int16_t>(goal->index) : int16_t{-1};
			}
			UpdateGoals(goals);
		}
	}
}
