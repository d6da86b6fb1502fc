// The network object table: bikes on the ids of their players, everything
// else from 16 up; the server gives freed ids out again, last freed first.
#include "network/zoxNetworkObjectPool.h"

#include "platform/zoxPlatformApp.h"
#include "framework/zoxArray.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxGameSession.h"
#include "network/zoxNetwork.h"
#include "network/zoxNetworkMessages.h"

namespace {

zoxArray<zoxGameObject*>& Table() {
	return zoxGame::Session().networkObjects;
}

zoxArray<int16_t>& FreeIds() {
	return zoxGame::Session().freeNetworkIds;
}

bool IsServer() {
	return zoxNetwork::cNet != nullptr && zoxNetwork::cNet->IsServer();
}

// Empties the id's slot; the server keeps the id for reuse.
void Release(zoxGameObject* object) {
	zoxArray<zoxGameObject*>& table = Table();
	const int16_t id = object->m_sNetworkId;
	if (static_cast<uint32_t>(id) < table.Length()) {
		if (IsServer() && table[static_cast<uint32_t>(id)] != nullptr) {
			FreeIds().Add(id);
		}
		table[static_cast<uint32_t>(id)] = nullptr;
	}
	object->m_sNetworkId = -1;
}

template <typename Announce>
void EachPickup(Announce announce) {
	zoxArray<zoxGameObject*>& table = Table();
	for (uint32_t id = 0; id < table.Length(); ++id) {
		zoxGameObject* object = table[id];
		if (object != nullptr && object->InstanceOf(zoxMorvanePickup::info)) {
			zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
			if (pickup->Info() != nullptr) {
				announce(*pickup);
			}
		}
	}
}

}

void zoxNetworkObjectPool::DrainPool() {
	for (zoxGameObject* object : Table()) {
		if (object != nullptr) {
			object->m_sNetworkId = -1;
		}
	}
	Table().Empty();
	FreeIds().Empty();
}

int16_t zoxNetworkObjectPool::AssignNetIDForce(zoxGameObject* object, int16_t id) {
	if (object == nullptr || id < 0) {
		return -1;
	}
	zoxArray<zoxGameObject*>& table = Table();
	while (table.Length() <= static_cast<uint32_t>(id)) {
		table.Add(nullptr);
	}
	zoxGameObject*& slot = table[static_cast<uint32_t>(id)];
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
	zoxArray<int16_t>& freeIds = FreeIds();
	int32_t id = static_cast<int32_t>(Table().Length());
	if (!freeIds.IsEmpty()) {
		id = freeIds.Last();
		freeIds.RemoveAt(freeIds.Length() - 1, 1);
	}
	id = id < FIRST_DYNAMIC_ID ? FIRST_DYNAMIC_ID : id;
	if (id >= MAX_IDS) {
		return -1;
	}
	return AssignNetIDForce(object, static_cast<int16_t>(id));
}

zoxGameObject* zoxNetworkObjectPool::GetNetObject(int32_t id) {
	const zoxArray<zoxGameObject*>& table = Table();
	if (id < 0 || static_cast<uint32_t>(id) >= table.Length()) {
		return nullptr;
	}
	return table[static_cast<uint32_t>(id)];
}

bool zoxNetworkObjectPool::UnassignNetObject(zoxGameObject* object) {
	if (object == nullptr || object->m_sNetworkId < 0) {
		return true;
	}
	if (!zoxNetwork::SimulatesHere()) {
		return false;
	}
	Release(object);
	return true;
}

bool zoxNetworkObjectPool::UnassignNetObjectForce(zoxGameObject* object) {
	if (object == nullptr || object->m_sNetworkId < 0) {
		return true;
	}
	Release(object);
	return true;
}

void zoxNetworkObjectPool::SnapshotObjects(int32_t node) {
	EachPickup([node](zoxMorvanePickup& pickup) {
		zoxNetworkMessages::cMessages->SpawnPickupNode(node, pickup.m_sNetworkId, pickup.Info()->number,
			pickup.m_vOrigin, pickup.m_dwGroup, zoxVec3::vecUp, 0.0f, false, -1.0f);
	});
}

void zoxNetworkObjectPool::SnapshotObjects() {
	EachPickup([](zoxMorvanePickup& pickup) {
		zoxNetworkMessages::cMessages->SpawnPickup(&pickup, pickup.m_sNetworkId, pickup.Info()->number,
			pickup.m_vOrigin, pickup.m_dwGroup, zoxVec3::vecUp, 0.0f, false, -1.0f);
	});
}
