// The game's senders: each fills the one outgoing record, which the one
// writer puts in the send packet for the session's reliable channel; the
// joining machine's snapshot.
#include "game/net/zoxMorvaneNetGame.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxStr.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/entities/zoxPickupSnapshots.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/level/zoxMorvaneGoal.h"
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
	// A null text is copied as an empty one, because strlen may not be given null.
	const char* from = text != nullptr ? text : "";
	const int32_t length = static_cast<int32_t>(std::strlen(from));
	// One byte of the buffer is held back for the terminator: with a 32 byte array at most 31
	// bytes of text are kept.
	const int32_t kept = zoxStr::CutUTF8(from, length, static_cast<int32_t>(N - 1));
	std::memcpy(out, from, static_cast<size_t>(kept));
	out[kept] = '\0';
	// Equal lengths mean the whole text went in. Most senders ignore this result and send the
	// shortened text; ChangeLevel is the one that acts on it.
	return kept == length;
}

// The id the object keeps: none once freed; a client keeps it until the
// server frees it.
int16_t Release(int16_t netId) {
	// The lookup goes by id, so an id that no longer names an object gives -1 and the caller
	// forgets it.
	zoxGameObject* object = zoxNetworkObjectPool::GetNetObject(netId);
	if (object == nullptr) {
		return -1;
	}
	// The pool decides: only when it reports the id unassigned does the caller get -1, otherwise
	// it goes on holding the same id.
	return zoxNetworkObjectPool::UnassignNetObject(object) ? int16_t{-1} : netId;
}

}
}

using netSend::CopyText;

// Each message is built in the same m_out, so the order is Begin, fill, then SendAll or SendNode
// before the next Begin. Only the kind is set here: the other fields still hold what an earlier
// message left, so a sender has to fill every field that its kind carries. A reference returned
// earlier refers to this same record.
zoxGameMessage::record_s& zoxMorvaneNetGame::Begin(uint8_t kind) {
	m_out.kind = kind;
	return m_out;
}

// The record written: a message that did not fit is never queued, as half
// a message would misread everything behind it.
bool zoxMorvaneNetGame::Written() {
	// The packet is reused for each message, so it is emptied before the record goes in.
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
	// The && keeps a record that could not be written from being transmitted, so false means
	// either too long or not accepted for the node.
	return Written() && zoxNetwork::cNet->TransmitToNode(node, m_sendData);
}

// The shared body of TakePrimary and TakeSecondary, which differ only in the kind they pass.
void zoxMorvaneNetGame::SendWeapon(uint8_t kind, int32_t id, uint32_t weaponID) {
	if (!zoxMorvaneNet::Server() || zoxMorvaneNet::PlayerAt(id) == nullptr) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(kind);
	out.player = id;
	out.number = weaponID;
	SendAll();
}

// For messages that carry nothing but an object id. A negative id stands for no object, so callers
// may pass on the result of IdOf or a released id without testing it first.
void zoxMorvaneNetGame::SendObject(uint8_t kind, int16_t netId) {
	if (zoxMorvaneNet::Server() && netId >= 0) {
		Begin(kind).objectId = netId;
		SendAll();
	}
}

// Fills the record but does not send it: SpawnPickup follows with SendAll and SpawnPickupNode with
// SendNode, so both give a pickup in exactly the same form.
void zoxMorvaneNetGame::BeginSpawnPickup(int16_t netId, int32_t definition, const zoxVec3& origin, uint32_t group,
	const zoxVec3& direction, float speed, bool appear, float life) {
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::SPAWN_PICKUP);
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
	if (zoxMorvaneNet::Server()) {
		zoxGameMessage::record_s& out = Begin(zoxGameMessage::UPDATE_CVAR);
		CopyText(out.text, name);
		CopyText(out.value, value);
		SendAll();
	}
}

// The name and user id are read from the player itself, so the player must already be found under
// this id, with both set, when this is called.
void zoxMorvaneNetGame::AddPlayer(int32_t id) {
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
	if (!zoxMorvaneNet::Server() || player == nullptr) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::ADD_PLAYER);
	out.player = id;
	CopyText(out.text, player->m_name.c_str());
	out.userId = player->m_userID;
	SendAll();
	zoxMorvaneGame::SetPresence();
}

// To be called while the id still finds its player: once PlayerAt gives null, nothing is sent.
void zoxMorvaneNetGame::RemovePlayer(int32_t id, const char* reason) {
	if (!zoxMorvaneNet::Server() || zoxMorvaneNet::PlayerAt(id) == nullptr) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::REMOVE_PLAYER);
	out.player = id;
	CopyText(out.text, reason);
	SendAll();
	zoxMorvaneGame::SetPresence();
}

void zoxMorvaneNetGame::UpdatePlayer(int32_t id) {
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
	// The test is for a net game, not for the server, so a client gets past it too and can send
	// its own player's name and skin. SetTeam does the same.
	if (!zoxMorvaneNet::Netgame() || player == nullptr) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::UPDATE_PLAYER);
	out.player = id;
	CopyText(out.text, player->m_name.c_str());
	CopyText(out.value, player->m_skin.c_str());
	SendAll();
}

// Only sends the choice: the player's team on this machine is left as it was. SetTeamNumber is the
// entry that picks between changing it here and sending it.
void zoxMorvaneNetGame::SetTeam(int32_t id, int32_t team) {
	if (!zoxMorvaneNet::Netgame() || zoxMorvaneNet::PlayerAt(id) == nullptr) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::SET_TEAM);
	out.player = id;
	out.team = team;
	SendAll();
}

void zoxMorvaneNetGame::SetTeamNumber(int32_t id, int32_t team) {
	zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
	if (player == nullptr) {
		return;
	}
	// A machine that simulates the game changes the player directly. Elsewhere the choice goes out
	// as a message, and the local player is not touched here.
	if (zoxNetwork::SimulatesHere()) {
		player->SetTeam(team, false);
	} else {
		SetTeam(id, team);
	}
}

void zoxMorvaneNetGame::UpdateKill(int32_t id, int32_t kills) {
	if (!zoxMorvaneNet::Server() || zoxMorvaneNet::PlayerAt(id) == nullptr) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::UPDATE_KILL);
	out.player = id;
	// The field is unsigned, so a negative count is sent as 0: -2 cast directly would arrive as
	// 4294967294.
	out.number = static_cast<uint32_t>(kills < 0 ? 0 : kills);
	SendAll();
}

void zoxMorvaneNetGame::UpdateScores() {
	if (!zoxMorvaneNet::Server()) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::UPDATE_SCORES);
	for (int32_t team = 0; team < zoxGameMessage::TEAMS; ++team) {
		out.scores[team] = zoxPlayer::TeamScores()[team];
	}
	SendAll();
}

// The array parameter is really a pointer and its size is not checked, so the caller must supply
// at least TEAMS entries. GameSnapshot puts -1 where a team has no goal.
void zoxMorvaneNetGame::UpdateGoals(const int16_t teamGoals[4]) {
	if (!zoxMorvaneNet::Server()) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::UPDATE_GOALS);
	for (int32_t team = 0; team < zoxGameMessage::TEAMS; ++team) {
		out.goals[team] = teamGoals[team];
	}
	SendAll();
}

void zoxMorvaneNetGame::UpdateTime(float ticks) {
	if (zoxMorvaneNet::Server()) {
		Begin(zoxGameMessage::UPDATE_TIME).time = ticks;
		SendAll();
	}
}

void zoxMorvaneNetGame::ChangeLevel(const char* level) {
	if (!zoxMorvaneNet::Server()) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::CHANGE_LEVEL);
	// Cutting a path would name another level: too long is not sent.
	if (!CopyText(out.text, level)) {
		zoxPlatform::cApp->Warning("zoxNetworkMessages: message %i too long, not sent\n", zoxGameMessage::CHANGE_LEVEL);
		return;
	}
	out.gameMode = zoxMorvaneNet::Game()->GetGameMode();
	SendAll();
}

void zoxMorvaneNetGame::EndLevel() {
	if (zoxMorvaneNet::Server()) {
		Begin(zoxGameMessage::END_LEVEL);
		SendAll();
	}
}

void zoxMorvaneNetGame::SetGameState(int32_t state) {
	if (zoxMorvaneNet::Server()) {
		Begin(zoxGameMessage::SET_GAME_STATE).state = state;
		SendAll();
	}
}

void zoxMorvaneNetGame::PlayerDamage(int32_t id, zoxGameObject* attacker, float damage, float shield, float hull,
	const zoxVec3& direction, float push) {
	if (!zoxMorvaneNet::Server() || zoxMorvaneNet::PlayerAt(id) == nullptr) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::PLAYER_DAMAGE);
	out.player = id;
	// The attacker travels as its network id, since a pointer means nothing on another machine.
	out.source = zoxMorvaneNet::IdOf(attacker);
	out.damage = damage;
	out.shield = shield;
	out.hull = hull;
	out.direction = direction;
	out.push = push;
	SendAll();
}

void zoxMorvaneNetGame::PlayerRespawn(int32_t id, int32_t start) {
	// A negative start is refused because the index is sent unsigned: -1 would turn into
	// 4294967295.
	if (!zoxMorvaneNet::Server() || zoxMorvaneNet::PlayerAt(id) == nullptr || start < 0) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::PLAYER_RESPAWN);
	out.player = id;
	out.number = static_cast<uint32_t>(start);
	SendAll();
}

void zoxMorvaneNetGame::TakePrimary(int32_t id, uint32_t weaponID) {
	SendWeapon(zoxGameMessage::TAKE_PRIMARY, id, weaponID);
}

void zoxMorvaneNetGame::TakeSecondary(int32_t id, uint32_t weaponID) {
	SendWeapon(zoxGameMessage::TAKE_SECONDARY, id, weaponID);
}

// Returns the id the pickup now has, which the caller has to keep for later calls such as OnPickup
// and PickupKill. An id of 0 or more passed in is used as it is; a negative one asks for a new
// one.
int16_t zoxMorvaneNetGame::SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t definition, const zoxVec3& origin,
	uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {
	// Pickups have ids off-line too: the table is the same in every game.
	if (netId < 0) {
		netId = zoxNetworkObjectPool::AssignNetID(pickup);
	}
	// The id is tested again because the assignment above may have yielded none. Off-line the id
	// is still returned, with no message sent.
	if (zoxMorvaneNet::Server() && netId >= 0) {
		BeginSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
		SendAll();
	}
	return netId;
}

// Tells one machine of a pickup that already has its id. Nothing is assigned here, so a negative
// id sends nothing.
void zoxMorvaneNetGame::SpawnPickupNode(int32_t node, int16_t netId, int32_t definition, const zoxVec3& origin,
	uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {
	if (zoxMorvaneNet::Server() && netId >= 0) {
		BeginSpawnPickup(netId, definition, origin, group, direction, speed, appear, life);
		SendNode(node);
	}
}

// Returns what the caller must store in place of its id: -1 when it was freed, otherwise the same
// id. A negative id comes straight back, with no message and no release.
int16_t zoxMorvaneNetGame::OnPickup(int16_t netId, int32_t player) {
	if (netId < 0) {
		return netId;
	}
	if (zoxMorvaneNet::Server()) {
		zoxGameMessage::record_s& out = Begin(zoxGameMessage::ON_PICKUP);
		out.objectId = netId;
		out.player = player;
		SendAll();
	}
	// Released only after the message has been written with the id. Off the server this still
	// runs, though nothing was sent.
	return netSend::Release(netId);
}

// Unlike PickupKill this does not release the id, so the pickup can still be named in later
// messages.
void zoxMorvaneNetGame::PickupDisappear(int16_t netId) {
	SendObject(zoxGameMessage::PICKUP_DISAPPEAR, netId);
}

int16_t zoxMorvaneNetGame::PickupKill(int16_t netId) {
	if (netId < 0) {
		return netId;
	}
	// SendObject does the server test, so off the server this step does nothing and only the
	// release below follows.
	SendObject(zoxGameMessage::PICKUP_KILL, netId);
	return netSend::Release(netId);
}

void zoxMorvaneNetGame::SpawnParticle(zoxParticle* particle, int16_t netID, int32_t typeID, uint8_t entryIndex,
	zoxActor* owner, float charge, const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation,
	uint16_t group, zoxParticle* parent, int32_t alignment, uint16_t flags, const zoxColor& colour) {
	if (!zoxMorvaneNet::Server()) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::SPAWN_PARTICLE);
	// The id is sent as the caller gave it: none is assigned here, and it is not checked for being
	// negative.
	out.objectId = netID;
	out.definition = typeID;
	out.entry = entryIndex;
	out.owner = zoxMorvaneNet::IdOf(owner);
	out.velocity = velocity;
	out.position = position;
	out.rotation = rotation;
	out.group = group;
	out.parent = zoxMorvaneNet::IdOf(parent);
	out.alignment = alignment;
	out.flags = flags;
	// The tint is stored in the order a, b, g, r, so index 0 is alpha and index 3 is red. Whoever
	// reads the array must use the same order.
	out.tint[0] = colour.a;
	out.tint[1] = colour.b;
	out.tint[2] = colour.g;
	out.tint[3] = colour.r;
	out.factor = charge;
	SendAll();
}

void zoxMorvaneNetGame::ParticleDetonate(zoxParticle* particle) {
	// The particle is named by its network id; when IdOf gives a negative one, SendObject drops
	// the message.
	SendObject(zoxGameMessage::PARTICLE_DETONATE, zoxMorvaneNet::IdOf(particle));
}

void zoxMorvaneNetGame::RemoveParticle(zoxParticle* particle) {
	SendObject(zoxGameMessage::REMOVE_PARTICLE, zoxMorvaneNet::IdOf(particle));
}

void zoxMorvaneNetGame::UpdatePostion(int16_t netId, const zoxVec3& position, uint32_t group) {
	if (!zoxMorvaneNet::Server() || netId < 0) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::UPDATE_POSITION);
	out.objectId = netId;
	out.position = position;
	out.group = group;
	SendAll();
}

void zoxMorvaneNetGame::OnScatter(zoxGameObject* object) {
	SendObject(zoxGameMessage::ON_SCATTER, zoxMorvaneNet::IdOf(object));
}

// Brings one joining machine up to date, in order: the snapshot record, the server's cvars, every
// player's team, and, in the play loop only, pickups, kills, scores and goals. While a state
// change is pending nothing at all is sent.
void zoxMorvaneNetGame::GameSnapshot(int32_t node, const zoxArray<int32_t>& players) {
	zoxGameLocal* game = zoxMorvaneNet::Game();
	if (game->GetPendingGameState() != GAMESTATE_NONE) {
		return;
	}
	zoxGameMessage::record_s& out = Begin(zoxGameMessage::GAME_SNAPSHOT);
	// The list is cut to the room in the record: with room for two, a list of three sends the
	// first two.
	out.localCount = static_cast<int32_t>(
		players.Length() < zoxGameMessage::LOCAL_PLAYERS ? players.Length() : zoxGameMessage::LOCAL_PLAYERS);
	for (int32_t i = 0; i < out.localCount; ++i) {
		out.localPlayers[i] = players[static_cast<uint32_t>(i)];
	}
	// Every slot is written, in the game or not, with inGame telling them apart. As the record is
	// reused, a skipped slot would carry old contents.
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
		zoxGameMessage::snapshotPlayer_s& sent = out.players[id];
		sent.inGame = player->m_bPresent;
		CopyText(sent.name, player->m_name.c_str());
		CopyText(sent.skin, player->m_skin.c_str());
		sent.userId = player->m_userID;
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// Without a level an empty name is written, so that text from an earlier message is not sent
	// as the level.
	CopyText(out.text, level != nullptr ? level->m_levelName.c_str() : "");
	out.gameMode = game->GetGameMode();
	out.state = game->GetCurrentGameState();
	// Sent before the loops below, because their Begin calls reuse this same record; out must not
	// be relied on after this.
	SendNode(node);

	for (zoxCvar* variable = zox::cCvars->First(); variable != nullptr; variable = variable->GetNext()) {
		// Only variables flagged CVF_SERVER are passed on, each in a message of its own.
		if ((variable->GetFlags() & CVF_SERVER) != 0) {
			zoxGameMessage::record_s& setting = Begin(zoxGameMessage::UPDATE_CVAR);
			CopyText(setting.text, variable->GetName());
			CopyText(setting.value, variable->GetValue());
			SendNode(node);
		}
	}
	// Teams are chosen in the lobby as well as in play: a machine joining
	// either hears those chosen before it came, not only later changes.
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxGameMessage::record_s& team = Begin(zoxGameMessage::SET_TEAM);
		team.player = id;
		team.team = zoxMorvaneNet::PlayerAt(id)->m_team;
		SendNode(node);
	}

	if (game->GetCurrentGameState() == GAMESTATE_PLAYLOOP) {
		zoxPickupSnapshots::SendTo(node);
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			const zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
			// Carries the player's total, not a difference. UpdateKill, UpdateScores and
			// UpdateGoals go through SendAll, not only to this node.
			UpdateKill(id, player->m_kills);
		}
		UpdateScores();
		if (level != nullptr) {
			int16_t goals[zoxGameMessage::TEAMS];
			for (int32_t team = 0; team < zoxGameMessage::TEAMS; ++team) {
				const zoxMorvaneGoal* goal = level->m_goals.GetTeamGoal(team);
				// A team without a goal in this level gets -1, which keeps it apart from a goal
				// whose index is 0.
				goals[team] = goal != nullptr ? static_cast<int16_t>(goal->index) : int16_t{-1};
			}
			UpdateGoals(goals);
		}
	}
}
