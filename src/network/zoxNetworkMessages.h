#pragma once
/*
  zoxNetworkMessages: the game messages, reached through
  zoxNetworkMessages::cMessages, which is never null (the game installs its
  message set, zoxNetworkMessagesLocal, at static start-up). Every sender
  does nothing outside a network game; the shared game state (players'
  names joining and leaving, kills, scores, times, levels, states, damage,
  respawns, objects) is sent by the server only, a player's name and team
  by either side (a client for its own players).
  - DoCommand runs the messages of one delivered slot from a node;
    GameSnapshot sends a machine just accepted everything it needs to join
    (players, settings, level, state, and in the play loop the pickups,
    kills, teams, scores and goals); false when a state change is pending.
  - PlayerInputClient: a client sends its local players' commands of this
    tick to the server; PlayerInputServer: the server sends every player's.
    DoInputClient runs the server's input datagram on a client (true when
    it was read whole); an older one than the last applied is dropped.
  - AddPlayer and RemovePlayer: the simulating side tells the others that a
    player joined or left, with the reason text.
  - SpawnParticle: the simulating side announces a particle (game message
    17: net id, typeID, entry index, owner, velocity, position, rotation,
    group, parent, alignment code, flags, colour, charge); without a network
    game nothing is sent. ParticleDetonate (18) and RemoveParticle (19)
    follow a networked particle's end; its moves go out as UpdatePostion.
  - EndLevel, SetGameState, UpdateTime, PlayerRespawn and ChangeLevel: the
    round and state messages, sent by the server only.
  - The pickup messages: SpawnPickup (13), OnPickup (14), PickupDisappear
    (15), PickupKill (16) and UpdatePostion (23); UpdateGoals (22) carries the
    flag games' goal of each team. The network layer sits
    below the game objects, so a pickup hands over itself and its network id
    (negative for none) and keeps the id each call answers: SpawnPickup gives
    a pickup without one a fresh id from the network object table
    (zoxNetworkObjectPool, the one table particles use too; also off-line,
    where nothing is sent); OnPickup and PickupKill give it back and answer
    -1. A call with no id sends nothing.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxActor;
class zoxGameObject;
class zoxParticle;
class zoxQuat;
class zoxColor;

class zoxPacket;

class zoxNetworkMessages {
public:
	virtual ~zoxNetworkMessages() = default;

	virtual void DoCommand(int32_t node, zoxPacket& slot) { (void)node, (void)slot; }
	virtual bool GameSnapshot(int32_t node, const zoxArray<int32_t>& players) { return false; }
	// Message 0: a server setting's new value.
	virtual void UpdateCvar(const char* name, const char* value) {}
	// A team chosen in the menus: set here on the simulating side, else asked
	// of the server.
	virtual void SetTeamNumber(int32_t playerID, int32_t team) {}
	// Message 13 to one machine (the pool's snapshot of the pickups).
	virtual void SpawnPickupNode(int32_t node, int16_t netId, int32_t definition, const zoxVec3& origin,
		uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) {}

	virtual void PlayerInputClient() = 0;
	virtual void PlayerInputServer() = 0;
	virtual bool DoInputClient(int32_t node, zoxPacket& packet) {
		(void)node, (void)packet;
		return false;
	}
	virtual void AddPlayer(int32_t id) = 0;
	virtual void RemovePlayer(int32_t id, const char* reason) = 0;
	virtual void SpawnParticle(zoxParticle* particle, int16_t netID, int32_t typeID, uint8_t entryIndex,
		zoxActor* owner, float charge, const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation,
		uint16_t group, zoxParticle* parent, int32_t alignment, uint16_t flags, const zoxColor& colour) {}

	// Message 18: the particle with a net id detonated (nothing for none).
	virtual void ParticleDetonate(zoxParticle* particle) { (void)particle; }
	// Message 19: the particle with a net id is removed; its id is then free.
	virtual void RemoveParticle(zoxParticle* particle) { (void)particle; }

	virtual int16_t SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t definition, const zoxVec3& origin,
		uint32_t group, const zoxVec3& direction, float speed, bool appear, float life) = 0;
	virtual int16_t OnPickup(int16_t netId, int32_t player) = 0;
	virtual void PickupDisappear(int16_t netId) = 0;
	virtual int16_t PickupKill(int16_t netId) = 0;
	virtual void UpdatePostion(int16_t netId, const zoxVec3& position, uint32_t group) = 0;
	// Message 22: each of the four teams' goal index, -1 for none.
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
};
