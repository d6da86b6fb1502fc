#pragma once
// Game messages that send nothing, for tests to derive from and override
// only the messages they watch. A pickup keeps the id it has; taking or
// killing it answers no id.
#include "game/framework/zoxNetworkMessages.h"

class SilentMessages : public zoxNetworkMessages {
public:
	void PlayerInputClient() override {}
	void PlayerInputServer() override {}
	void AddPlayer(int32_t) override {}
	void RemovePlayer(int32_t, const char*) override {}
	int16_t SpawnPickup(zoxGameObject*, int16_t netId, int32_t, const zoxVec3&, uint32_t, const zoxVec3&, float, bool,
		float) override {
		return netId;
	}
	int16_t OnPickup(int16_t, int32_t) override { return -1; }
	void PickupDisappear(int16_t) override {}
	int16_t PickupKill(int16_t) override { return -1; }
	void UpdatePostion(int16_t, const zoxVec3&, uint32_t) override {}
};
