// The game's senders: each fills the one outgoing record, which the one
// writer puts in the send packet for the session's reliable channel; the
// joining machine's snapshot.
#include "game/net/zoxMorvaneNetGame.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>

namespace {
// Named apart from the other files of the unity build.
namespace netSend {

// A text into a record's buffer, cut on a whole character where it must;
// false when it was cut.
template <size_t N>
bool CopyText(char (&out)[N], const char* text) {
	const char* from = text != nullptr ? text : "";
	const int32_t length = static_cast<int32_t>(std::strlen(from));
	const int32_t kept = zoxStr::CutUTF8(from, length, static_cast<int32_t>(N - 1));
	std::memcpy(out, from, static_cast<size_t>(kept));
	out[kept] = '\0';
	return kept == length;
}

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
using netSend::CopyText;

record_s& zoxMorvaneNetGame::Begin(uint8_t kind) {
	m_out.kind = kind;
	return m_out;
}

// The record written: a message that did not fit is never queued, as half
// a message would misread everything behind it.
bool zoxMorvaneNetGame::Written() {
	m_sendData.Clear();
	if (!WriteGameMessage(m_sendData, m_out)) {
		zoxPlatform::cApp->Warning("zoxNetworkMessages: message %i too long, not sent\n", m_out.kind);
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
	record_s& out = Begin(kind);
	out.player = id;
	out.number = weaponID;
	SendAll();
}

void zoxMorvaneNetGame::SendObject(uint8_t kind, int16_t netId) {
	if (Server() && netId >= 0) {
		Begin(kind).objectId = netId;
		SendAll();
	}
}

void zoxMorvaneNetGame::BeginSpawnPickup(int16_t netId, int32_t definition, const zoxVec3& origin, uint32_t group,
	const zoxVec3& direction, float speed, bool appear, float life) {
	record_s& out = Begin(SPAWN_PICKUP);
	out.objectId = netId;
	out.definition = definition;
	out.position = origin;
	out.group = group;
	out.direction = direction;
	out.speed = speed;
	out.appear = appear;
	out.life = life;
}

void zoxMorvaneNetGame::UpdateCvar(const char* name, const char* value) {
	if (Server()) {
		record_s& out = Begin(UPDATE_CVAR);
		CopyText(out.text, name);
		CopyText(out.value, value);
		SendAll();
	}
}

void zoxMorvaneNetGame::AddPlayer(int32_t id) {
	zoxPlayer* player = PlayerAt(id);
	if (!Server() || player == nullptr) {
		return;
	}
	record_s& out = Begin(ADD_PLAYER);
	out.player = id;
	CopyText(out.text, player->m_name.c_str());
	out.userId = player->m_userID;
	SendAll();
	zoxMorvaneGame::SetPresence();
}

void zoxMorvaneNetGame::RemovePlayer(int32_t id, const char* reason) {
	if (!Server() || PlayerAt(id) == nullptr) {
		return;
	}
	record_s& out = Begin(REMOVE_PLAYER);
	out.player = id;
	CopyText(out.text, reason);
	SendAll();
	zoxMorvaneGame::SetPresence();
}

void zoxMorvaneNetGame::UpdatePlayer(int32_t id) {
	zoxPlayer* player = PlayerAt(id);
	if (!Netgame() || player == nullptr) {
		return;
	}
	record_s& out = Begin(UPDATE_PLAYER);
	out.player = id;
	CopyText(out.text, player->m_name.c_str());
	CopyText(out.value, player->m_skin.c_str());
	SendAll();
}

void zoxMorvaneNetGame::SetTeam(int32_t id, int32_t team) {
	if (!Netgame() || PlayerAt(id) == nullptr) {
		return;
	}
	record_s& out = Begin(SET_TEAM);
	out.player = id;
	out.team = team;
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
	record_s& out = Begin(UPDATE_KILL);
	out.player = id;
	out.number = static_cast<uint32_t>(kills < 0 ? 0 : kills);
	SendAll();
}

void zoxMorvaneNetGame::UpdateScores() {
	if (!Server()) {
		return;
	}
	record_s& out = Begin(UPDATE_SCORES);
	for (int32_t team = 0; team < TEAMS; ++team) {
		out.scores[team] = zoxPlayer::TeamScores()[team];
	}
	SendAll();
}

void zoxMorvaneNetGame::UpdateGoals(const int16_t teamGoals[4]) {
	if (!Server()) {
		return;
	}
	record_s& out = Begin(UPDATE_GOALS);
	for (int32_t team = 0; team < TEAMS; ++team) {
		out.goals[team] = teamGoals[team];
	}
	SendAll();
}

void zoxMorvaneNetGame::UpdateTime(float ticks) {
	if (Server()) {
		Begin(UPDATE_TIME).time = ticks;
		SendAll();
	}
}

void zoxMorvaneNetGame::ChangeLevel(const char* level) {
	if (!Server()) {
		return;
	}
	record_s& out = Begin(CHANGE_LEVEL);
	// Cutting a path would name another level: too long is not sent.
	if (!CopyText(out.text, level)) {
		zoxPlatform::cApp->Warning("zoxNetworkMessages: message %i too long, not sent\n", CHANGE_LEVEL);
		return;
	}
	out.gameMode = Game()->GetGameMode();
	SendAll();
}

void zoxMorvaneNetGame::EndLevel() {
	if (Server()) {
		Begin(END_LEVEL);
		SendAll();
	}
}

void zoxMorvaneNetGame::SetGameState(int32_t state) {
	if (Server()) {
		Begin(SET_GAME_STATE).state = state;
		SendAll();
	}
}

void zoxMorvaneNetGame::PlayerDamage(int32_t id, zoxGameObject* attacker, float damage, float shield, float hull,
	const zoxVec3& direction, float push) {
	if (!Server() || PlayerAt(id) == nullptr) {
		return;
	}
	record_s& out = Begin(PLAYER_DAMAGE);
	out.player = id;
	out.source = IdOf(attacker);
	out.damage = damage;
	out.shield = shield;
	out.hull = hull;
	out.direction = direction;
	out.push = push;
	SendAll();
}

void zoxMorvaneNetGame::PlayerRespawn(int32_t id, int32_t start) {
	if (!Server() || PlayerAt(id) == nullptr || start < 0) {
		return;
	}
	record_s& out = Begin(PLAYER_RESPAWN);
	out.player = id;
	out.number = static_cast<uint32_t>(start);
	SendAll();
}

void zoxMorvaneNetGame::TakePrimary(int32_t id, uint32_t weaponID) {
	SendWeapon(TAKE_PRIMARY, id, weaponID);
}

void zoxMorvaneNetGame::TakeSecondary(int32_t id, uint32_t weaponID) {
	SendWeapon(TAKE_SECONDARY, id, weaponID);
}

int16_t zoxMorvaneNetGame::SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t definition, const zoxVec3& origin,
	uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {
	// Pickups have ids off-line too: the table is the same in every game.
	if (netId < 0) {
		netId = zoxNetworkObjectPool::AssignNetID(pickup);
	}
	if (Server() && netId >= 0) {
		BeginSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
		SendAll();
	}
	return netId;
}

void zoxMorvaneNetGame::SpawnPickupNode(int32_t node, int16_t netId, int32_t definition, const zoxVec3& origin,
	uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {
	if (Server() && netId >= 0) {
		BeginSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
		SendNode(node);
	}
}

int16_t zoxMorvaneNetGame::OnPickup(int16_t netId, int32_t player) {
	if (netId < 0) {
		return netId;
	}
	if (Server()) {
		record_s& out = Begin(ON_PICKUP);
		out.objectId = netId;
		out.player = player;
		SendAll();
	}
	return netSend::Release(netId);
}

void zoxMorvaneNetGame::PickupDisappear(int16_t netId) {
	SendObject(PICKUP_DISAPPEAR, netId);
}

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
	record_s& out = Begin(SPAWN_PARTICLE);
	out.objectId = netID;
	out.definition = typeID;
	out.entry = entryIndex;
	out.owner = IdOf(owner);
	out.velocity = velocity;
	out.position = position;
	out.rotation = rotation;
	out.group = group;
	out.parent = IdOf(parent);
	out.alignment = alignment;
	out.flags = flags;
	out.tint[0] = colour.a;
	out.tint[1] = colour.b;
	out.tint[2] = colour.g;
	out.tint[3] = colour.r;
	out.factor = charge;
	SendAll();
}

void zoxMorvaneNetGame::ParticleDetonate(zoxParticle* particle) {
	SendObject(PARTICLE_DETONATE, IdOf(particle));
}

void zoxMorvaneNetGame::RemoveParticle(zoxParticle* particle) {
	SendObject(REMOVE_PARTICLE, IdOf(particle));
}

void zoxMorvaneNetGame::UpdatePostion(int16_t netId, const zoxVec3& position, uint32_t group) {
	if (!Server() || netId < 0) {
		return;
	}
	record_s& out = Begin(UPDATE_POSITION);
	out.objectId = netId;
	out.position = position;
	out.group = group;
	SendAll();
}

void zoxMorvaneNetGame::OnScatter(zoxGameObject* object) {
	SendObject(ON_SCATTER, IdOf(object));
}

void zoxMorvaneNetGame::GameSnapshot(int32_t node, const zoxArray<int32_t>& players) {
	zoxGameLocal* game = Game();
	if (game->GetPendingGameState() != GAMESTATE_NONE) {
		return;
	}
	record_s& out = Begin(GAME_SNAPSHOT);
	out.localCount = static_cast<int32_t>(players.Length() < LOCAL_PLAYERS ? players.Length() : LOCAL_PLAYERS);
	for (int32_t i = 0; i < out.localCount; ++i) {
		out.localPlayers[i] = players[static_cast<uint32_t>(i)];
	}
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = PlayerAt(id);
		snapshotPlayer_s& sent = out.players[id];
		sent.inGame = player->m_bPresent;
		CopyText(sent.name, player->m_name.c_str());
		CopyText(sent.skin, player->m_skin.c_str());
		sent.userId = player->m_userID;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	CopyText(out.text, level != nullptr ? level->m_levelName.c_str() : "");
	out.gameMode = game->GetGameMode();
	out.state = game->GetCurrentGameState();
	SendNode(node);

	for (zoxCvar* variable = zox::cCvars->First(); variable != nullptr; variable = variable->GetNext()) {
		if ((variable->GetFlags() & CVF_SERVER) != 0) {
			record_s& setting = Begin(UPDATE_CVAR);
			CopyText(setting.text, variable->GetName());
			CopyText(setting.value, variable->GetValue());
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
