// Stands in for the game messages until the network game exists: there is
// nobody to send to. Pickups still get network ids, as they do off-line in
// a real game, from the one network object table.
#include "network/zoxNetworkMessages.h"
#include "network/zoxNetworkObjectPool.h"

namespace {

class zoxNetworkMessagesNull final : public zoxNetworkMessages {
public:
	constexpr zoxNetworkMessagesNull() = default;

	void PlayerInputClient() override {}
	void PlayerInputServer() override {}
	void AddPlayer(int32_t) override {}
	void RemovePlayer(int32_t, const char*) override {}

	int16_t SpawnPickup(zoxGameObject* pickup, int16_t netId, int32_t, const zoxVec3&, uint32_t, const zoxVec3&,
		float, bool, float) override {
		return netId >= 0 ? netId : zoxNetworkObjectPool::AssignNetID(pickup);
	}
	int16_t OnPickup(int16_t netId, int32_t) override { return Free(netId); }
	void PickupDisappear(int16_t) override {}
	int16_t PickupKill(int16_t netId) override { return Free(netId); }
	void UpdatePostion(int16_t, const zoxVec3&, uint32_t) override {}
	void ParticleDetonate(zoxParticle*) override {}
	void RemoveParticle(zoxParticle*) override {}
	void UpdateGoals(const int16_t*) override {}

private:
	static int16_t Free(int16_t netId) {
		if (zoxGameObject* object = netId >= 0 ? zoxNetworkObjectPool::GetNetObject(netId) : nullptr) {
			zoxNetworkObjectPool::UnassignNetObject(object);
		}
		return -1;
	}
};

constinit zoxNetworkMessagesNull g_cMessagesNull;

}

zoxNetworkMessages* zoxNetworkMessages::cMessages = &g_cMessagesNull;
