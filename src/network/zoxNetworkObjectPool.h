#pragma once
/*
  zoxNetworkObjectPool: the table from network object id to game object.
  DrainPool empties it (level teardown, shutdown).
  - AssignNetID gives an object the lowest free 16-bit id (ids freed on the
    server are reused); AssignNetIDForce binds it to the id another machine
    chose; GetNetObject answers the object of an id or null.
  - UnassignNetObject: true for an object without id; false on a client,
    which never frees ids itself; otherwise frees the id and sets the
    object's id to -1. UnassignNetObjectForce does so on a client too.
  The table names objects without holding references: an object gives its
  id back before it goes.

  The table's operations live with the game objects they set the id of
  (zoxNetworkObjectPoolLeast.cpp in the game) until the network game exists.

  Threads: game thread; DrainPool also on the main thread at shutdown.
*/
#include <cstdint>

class zoxGameObject;

class zoxNetworkObjectPool {
public:
	static constexpr int32_t MAX_IDS = 32767;

	static void DrainPool();
	static int16_t AssignNetID(zoxGameObject* object);
	static void AssignNetIDForce(zoxGameObject* object, int16_t id);
	static zoxGameObject* GetNetObject(int32_t id);
	static bool UnassignNetObject(zoxGameObject* object);
	static bool UnassignNetObjectForce(zoxGameObject* object);
};
