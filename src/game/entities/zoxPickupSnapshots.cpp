// The pickups the network object table holds, announced to machines that
// join: the table (game/framework) knows objects only as game objects.
#include "game/entities/zoxPickupSnapshots.h"

#include "framework/zoxArray.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxPickupDefinitions.h"

namespace {

// Calls announce for each table entry that is a pickup with a definition. Empty slots and other
// kinds of object are passed over.
template <typename Announce>
void EachPooledPickup(Announce announce) {
	zoxArray<zoxGameObject*>& table = zoxGame::Session().networkObjects;
	for (uint32_t id = 0; id < table.Length(); ++id) {
		zoxGameObject* object = table[id];
		if (object != nullptr && object->InstanceOf(zoxMorvanePickup::info)) {
			zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
			// Both callers read Info()->number without a test of their own, so this check must
			// stay.
			if (pickup->Info() != nullptr) {
				announce(*pickup);
			}
		}
	}
}

}

void zoxPickupSnapshots::SendTo(int32_t node) {
	// Takes the position and group the pickup has now, not those it was first placed with.
	EachPooledPickup([node](zoxMorvanePickup& pickup) {
		zoxNetworkMessages::cMessages->SpawnPickupNode(node, pickup.m_sNetworkId, pickup.Info()->number,
			pickup.m_vOrigin, pickup.m_dwGroup, zoxVec3::vecUp, 0.0f, false, -1.0f);
	});
}

// Differs from SendTo in naming no machine and in handing over the pickup itself; the values after
// the group are the same constants in both.
void zoxPickupSnapshots::SendToAll() {
	EachPooledPickup([](zoxMorvanePickup& pickup) {
		zoxNetworkMessages::cMessages->SpawnPickup(&pickup, pickup.m_sNetworkId, pickup.Info()->number,
			pickup.m_vOrigin, pickup.m_dwGroup, zoxVec3::vecUp, 0.0f, false, -1.0f);
	});
}
