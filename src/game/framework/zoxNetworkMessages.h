#pragma once
/*
  zoxNetworkMessages: what the game's objects tell the other machines of a
  network game, reached through zoxNetworkMessages::cMessages, which is
  never null. Declared here, below every folder that sends, and implemented
  by the game's protocol (game/net), which installs itself at static
  start-up; until then (and in programs without it) the defaults here send
  nothing and hand out no ids. Every sender does nothing outside a network
  game; the shared game state (players' names joining and leaving, kills,
  scores, times, levels, states, damage, respawns, objects) is sent by the
  server only, a player's name and team by either side (a client for its
  own players).
  - PlayerInputClient: a client sends its local players' commands of this
    tick to the server; PlayerInputServer: the server sends every player's.
  - AddPlayer and RemovePlayer: the simulating side tells the others that a
    player joined or left, with the reason text.
  - SpawnParticle: the simulating side announces a particle (net id,
    typeID, entry index, owner, velocity, position, rotation, group,
    parent, alignment code, flags, colour, charge). ParticleDetonate and
    RemoveParticle follow a networked particle's end; its moves go out as
    UpdatePostion.
  - EndLevel, SetGameState, UpdateTime, PlayerRespawn and ChangeLevel: the
    round and state messages, sent by the server only.
  - The pickup messages: SpawnPickup, OnPickup, PickupDisappear, PickupKill
    and UpdatePostion; UpdateGoals carries the flag games' goal of each
    team. A pickup hands over itself and its network id (negative for none)
    and keeps the id each call answers: SpawnPickup gives a pickup without
    one a fresh id from the network object table (zoxNetworkObjectPool, the
    one table particles use too; also off-line, where nothing is sent);
    OnPickup and PickupKill give it back and answer -1. A call with no id
    sends nothing.

  Threads: game thread.
*/
#include "math/zoxVec3.h"

#include <cstdint>

class zoxActor;
class zoxGameObject;
class zoxParticle;
class zoxQuat;
class zoxColor;

class zoxNetworkMessages {
public:
	virtual ~zoxNetworkMessages() = default;

	// A server setting's new value.
	virtual void UpdateCvar(const char* name, const char* value) {}
	// A team chosen in the menus: set here on the simulating side, else asked
	// of the server.
	virtual void SetTeamNumber(int32_t playerID, int32_t team) {}
	// A pickup announced to one machine (the pool's snapshot of the pickups).
	virtual void SpawnPickupNode(int32_t node, int16_t netId, int32_t definition, const zoxVec3& origin,
		uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {}

	virtual void PlayerInputClient() {}
	virtual void PlayerInputServer() {}
	virtual void AddPlayer(int32_t id) { (void)id; }
	virtual void RemovePlayer(int32_t id, const char* reason) { (void)id, (void)reason; }
	virtual void SpawnParticle(zoxParticle* particle, int16_t netID, int32_t typeID, uint8_t entryIndex,
		zoxActor* owner, float charge, const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation,
		uint16_t group, zoxParticle* parent, int32_t alignment, uint16_t flags, const zoxColor& colour) {}

	// The particle with a net id detonated (nothing for none).
	virtual void ParticleDetonate(zoxParticle* particle) { (void)particle; }
	// The particle with a net id is removed; its id is then free.
	virtual void RemoveParticle(zoxParticle* particle) { (void)particle; }

	virtual int16_t SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t definition, const zoxVec3& origin,
		uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {
		return netId;
	}
	virtual int16_t OnPickup(int16_t netId, int32_t player) { return -1; }
	virtual void PickupDisappear(int16_t netId) {}
	virtual int16_t PickupKill(int16_t netId) { return -1; }
	virtual void UpdatePostion(int16_t netId, const zoxVec3& position, uint32_t group) {}
	// Each of the four teams' goal index, -1 for none.
	virtual void UpdateGoals(const int16_t teamGoals[4]) { (void)teamGoals; }
	// A player's team, kills, the four team scores, and name, skin and
	// online id: without a network game nothing is sent.
	virtual void SetTeam(int32_t playerID, int32_t team) {}
	virtual void UpdateKill(int32_t playerID, int32_t kills) {}
	virtual void UpdateScores() {}
	virtual void UpdatePlayer(int32_t playerID) {}
	// A weapon taken from a player, by the weapon's id.
	virtual void TakePrimary(int32_t playerID, uint32_t weaponID) {}
	virtual void TakeSecondary(int32_t playerID, uint32_t weaponID) {}
	// A bike's decided hit (its receiver applies the values) and a scatter
	// hit (its receiver scatters the object): nothing without a network game.
	virtual void PlayerDamage(int32_t ownerID, zoxGameObject* attacker, float damage, float shield, float hull,
		const zoxVec3& direction, float knockback) {}
	virtual void OnScatter(zoxGameObject* object) {}
	// The play loop's round and state messages, sent by the server only:
	// the level ended, every client to a game state, the round's clock (in
	// ticks), a player's bike back at a start, and a change to another level.
	virtual void EndLevel() {}
	virtual void SetGameState(int32_t state) { (void)state; }
	virtual void UpdateTime(float ticks) { (void)ticks; }
	virtual void PlayerRespawn(int32_t playerID, int32_t start) {
		(void)playerID;
		(void)start;
	}
	virtual void ChangeLevel(const char* level) { (void)level; }

	static zoxNetworkMessages* cMessages;
	// The one that sends nothing, cMessages until the game installs its own.
	static zoxNetworkMessages* None();
};
