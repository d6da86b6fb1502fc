#pragma once
/*
  zoxNetworkMessages: the game messages the game framework sends, reached
  through zoxNetworkMessages::cMessages, which is never null: until the
  network game exists it holds a stand-in that sends nothing
  (zoxNetworkMessagesNull).
  - PlayerInputClient: a client sends its local players' commands of this
    tick to the server; PlayerInputServer: the server sends every player's.
  - AddPlayer and RemovePlayer: the simulating side tells the others that a
    player joined or left, with the reason text.
  - SpawnParticle: the simulating side announces a particle (game message
    17: net id, typeID, entry index, owner, velocity, position, rotation,
    group, parent, alignment code, flags, colour, charge); without a network
    game nothing is sent.

  Threads: game thread.
*/
#include <cstdint>

class zoxActor;
class zoxParticle;
class zoxQuat;
class zoxVec3;
class zoxColor;

class zoxNetworkMessages {
public:
	virtual ~zoxNetworkMessages() = default;

	virtual void PlayerInputClient() = 0;
	virtual void PlayerInputServer() = 0;
	virtual void AddPlayer(int32_t id) = 0;
	virtual void RemovePlayer(int32_t id, const char* reason) = 0;
	virtual void SpawnParticle(zoxParticle* particle, int16_t netID, int32_t typeID, uint8_t entryIndex,
		zoxActor* owner, float charge, const zoxVec3& velocity, const zoxVec3& position, const zoxQuat& rotation,
		uint16_t group, zoxParticle* parent, int32_t alignment, uint16_t flags, const zoxColor& colour) {}

	static zoxNetworkMessages* cMessages;
};
