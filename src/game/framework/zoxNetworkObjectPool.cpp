// The network object table: bikes on the ids of their players, everything
// else from 16 up; the server gives freed ids out again, last freed first.
// The pickups' announcements walk it from their own layer
// (game/entities/zoxPickupSnapshots.cpp).
#include "game/framework/zoxNetworkObjectPool.h"

#include "platform/zoxPlatformApp.h"
#include "framework/zoxArray.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxGameSession.h"
#include "network/zoxNetwork.h"

namespace {

zoxArray<zoxGameObject*>& PoolTable() {
	return zoxGame::Session().networkObjects;
}

zoxArray<int16_t>& PoolFreeIds() {
	return zoxGame::Session().freeNetworkIds;
}

bool PoolOnServer() {
	return zoxNetwork::cNet != nullptr && zoxNetwork::cNet->IsServer();
}

// Empties the id's slot; the server keeps the id for reuse.
void PoolRelease(zoxGameObject* object) {
	zoxArray<zoxGameObject*>& table = PoolTable();
	const int16_t id = object->m_sNetworkId;
	// The cast turns a negative id into a huge number, so this one test refuses both -1 and ids
	// past the end.
	if (static_cast<uint32_t>(id) < table.Length()) {
		// Only a slot that still holds something puts its id on the list, so an empty slot does
		// not queue its id a second time.
		if (PoolOnServer() && table[static_cast<uint32_t>(id)] != nullptr) {
			PoolFreeIds().Add(id);
		}
		table[static_cast<uint32_t>(id)] = nullptr;
	}
	object->m_sNetworkId = -1;
}

}

void zoxNetworkObjectPool::DrainPool() {
	// Objects lose their ids before the table goes, because AssignNetID hands back an id of 0 or
	// more without looking at the table.
	for (zoxGameObject* object : PoolTable()) {
		if (object != nullptr) {
			object->m_sNetworkId = -1;
		}
	}
	PoolTable().Empty();
	PoolFreeIds().Empty();
}

int16_t zoxNetworkObjectPool::AssignNetIDForce(zoxGameObject* object, int16_t id) {
	if (object == nullptr || id < 0) {
		return -1;
	}
	zoxArray<zoxGameObject*>& table = PoolTable();
	// Gaps are filled with null: id 20 on an empty table adds 21 slots, 0 to 20.
	while (table.Length() <= static_cast<uint32_t>(id)) {
		table.Add(nullptr);
	}
	zoxGameObject*& slot = table[static_cast<uint32_t>(id)];
	// Binding an object again to the id it already holds passes and changes nothing.
	if (slot != nullptr && slot != object) {
		zoxPlatform::cApp->Warning("zoxNetwork::NetObjAssignIDForce: NETID %d ALREADY ASSIGNED\n", id);
		return -1;
	}
	slot = object;
	object->m_sNetworkId = id;
	return id;
}

int16_t zoxNetworkObjectPool::AssignNetID(zoxGameObject* object) {
	if (object == nullptr) {
		return -1;
	}
	if (object->m_sNetworkId >= 0) {
		return object->m_sNetworkId;
	}
	zoxArray<int16_t>& freeIds = PoolFreeIds();
	// With no freed id to take, the new id is the table's length, one past the last slot.
	int32_t id = static_cast<int32_t>(PoolTable().Length());
	if (!freeIds.IsEmpty()) {
		id = freeIds.Last();
		freeIds.RemoveAt(freeIds.Length() - 1, 1);
	}
	// Ids below 16 stay with the players: an empty table gives 16, a table of 17 slots gives 17.
	id = id < FIRST_DYNAMIC_ID ? FIRST_DYNAMIC_ID : id;
	// The largest id let through is 32767, the most an int16_t can hold, so the cast below loses
	// nothing.
	if (id >= MAX_IDS) {
		return -1;
	}
	return AssignNetIDForce(object, static_cast<int16_t>(id));
}

zoxGameObject* zoxNetworkObjectPool::GetNetObject(int32_t id) {
	const zoxArray<zoxGameObject*>& table = PoolTable();
	if (id < 0 || static_cast<uint32_t>(id) >= table.Length()) {
		return nullptr;
	}
	return table[static_cast<uint32_t>(id)];
}

bool zoxNetworkObjectPool::UnassignNetObject(zoxGameObject* object) {
	if (object == nullptr || object->m_sNetworkId < 0) {
		return true;
	}
	// The object keeps both its id and its slot when this returns false.
	if (!zoxNetwork::SimulatesHere()) {
		return false;
	}
	PoolRelease(object);
	return true;
}

bool zoxNetworkObjectPool::UnassignNetObjectForce(zoxGameObject* object) {
	if (object == nullptr || object->m_sNetworkId < 0) {
		return true;
	}
	PoolRelease(object);
	return true;
}
