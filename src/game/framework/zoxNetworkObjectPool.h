#pragma once
/*
  zoxNetworkObjectPool: the table from network object id to game object, so
  that messages can name objects. Ids 0-15 are the players' bikes (the id is
  the player's number); every other object gets an id from 16 up. Only the
  server takes ids back for reuse (the last freed is given out first); a
  client frees an id only when the server says so, and off-line freed ids are
  not reused until the table is drained.
  - AssignNetIDForce binds an object to the id another machine (or the play
    loop, for bikes) chose. An id already bound is refused with a warning
    and -1: a peer's message must never end the program.
  - AssignNetID gives an object an id of the table's choosing; an object
    that has one keeps it.
  - UnassignNetObject: true for an object without id; false on a client,
    which waits for the server; otherwise frees the id.
    UnassignNetObjectForce frees it on any side.
  - GetNetObject: the object of an id, or null.
  - DrainPool unbinds everything (level teardown, shutdown).
  The table names objects without holding references: an object gives its
  id back before it goes. It lives in the game session (networkObjects,
  freeNetworkIds). The pickups' announcements to joining machines walk it
  from their own layer (zoxPickupSnapshots, game/entities).

  Threads: game thread; DrainPool also on the main thread at shutdown.
*/
#include <cstdint>

class zoxGameObject;

class zoxNetworkObjectPool {
public:
	static constexpr int32_t MAX_IDS = 32768;
	static constexpr int32_t FIRST_DYNAMIC_ID = 16;

	static void DrainPool();
	static int16_t AssignNetID(zoxGameObject* object);
	static int16_t AssignNetIDForce(zoxGameObject* object, int16_t id);
	static zoxGameObject* GetNetObject(int32_t id);
	static bool UnassignNetObject(zoxGameObject* object);
	static bool UnassignNetObjectForce(zoxGameObject* object);
};
