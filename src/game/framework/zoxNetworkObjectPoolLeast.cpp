// The network object table in its least form: ids handed out and taken back
// here, on the simulating side; nothing is sent.
#include "network/zoxNetworkObjectPool.h"

#include "framework/zoxArray.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxGameSession.h"
#include "network/zoxNetwork.h"

namespace {

zoxArray<zoxGameObject*>& Table() {
	return zoxGame::Session().networkObjects;
}

bool IsClient() {
	return zoxNetwork::cNet != nullptr && zoxNetwork::cNet->IsClient();
}

// Grows the table with nulls until the id has a slot, then overwrites whatever the slot held; an
// earlier occupant still carries the same id.
void Bind(zoxGameObject* object, int32_t id) {
	zoxArray<zoxGameObject*>& table = Table();
	while (table.Length() <= static_cast<uint32_t>(id)) {
		table.Add(nullptr);
	}
	table[static_cast<uint32_t>(id)] = object;
	object->m_sNetworkId = static_cast<int16_t>(id);
}

}

void zoxNetworkObjectPool::DrainPool() {
	Table().Empty();
}

int16_t zoxNetworkObjectPool::AssignNetID(zoxGameObject* object) {
	if (object == nullptr) {
		return -1;
	}
	zoxArray<zoxGameObject*>& table = Table();
	// A null slot is itself the record of a free id, and the lowest one is taken: with 0 and 1 in
	// use and 2 empty the result is 2. When none is empty, id ends at the table's length and Bind
	// adds the slot.
	int32_t id = 0;
	while (id < static_cast<int32_t>(table.Length()) && table[static_cast<uint32_t>(id)] != nullptr) {
		++id;
	}
	if (id >= MAX_IDS) {
		return -1;
	}
	Bind(object, id);
	return static_cast<int16_t>(id);
}

void zoxNetworkObjectPool::AssignNetIDForce(zoxGameObject* object, int16_t id) {
	if (object != nullptr && id >= 0) {
		Bind(object, id);
	}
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
	// With no network object IsClient is false, so off-line ids are freed here.
	if (IsClient()) {
		return false;
	}
	return UnassignNetObjectForce(object);
}

bool zoxNetworkObjectPool::UnassignNetObjectForce(zoxGameObject* object) {
	if (object == nullptr || object->m_sNetworkId < 0) {
		return true;
	}
	zoxArray<zoxGameObject*>& table = Table();
	const uint32_t id = static_cast<uint32_t>(object->m_sNetworkId);
	// The slot is cleared only while it still names this object. If Bind has since given the id to
	// another object, or DrainPool has emptied the table, just the object's own id is reset.
	if (id < table.Length() && table[id] == object) {
		table[id] = nullptr;
	}
	object->m_sNetworkId = -1;
	return true;
}
