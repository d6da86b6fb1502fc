// Stands in for the game messages until the network game exists: there is
// nobody to send to. Pickups still get network ids, as they do off-line in
// a real game, so the id table is kept.
#include "network/zoxNetworkMessages.h"

namespace {

class zoxNetworkMessagesNull final : public zoxNetworkMessages {
public:
	constexpr zoxNetworkMessagesNull() = default;

	void PlayerInputClient() override {}
	void PlayerInputServer() override {}
	void AddPlayer(int32_t) override {}
	void RemovePlayer(int32_t, const char*) override {}

	int16_t SpawnPickup(int16_t netId, int32_t, const zoxVec3&, uint32_t, const zoxVec3&, float, bool,
		float) override {
		return netId >= 0 ? netId : Allocate();
	}
	int16_t OnPickup(int16_t netId, int32_t) override { return Free(netId); }
	void PickupDisappear(int16_t) override {}
	int16_t PickupKill(int16_t netId) override { return Free(netId); }
	void UpdatePostion(int16_t, const zoxVec3&, uint32_t) override {}
	void ParticleDetonate(zoxParticle*) override {}
	void RemoveParticle(zoxParticle*) override {}
	void UpdateGoals(const int16_t*) override {}

private:
	static constexpr int32_t ID_COUNT = 32768;
	static constexpr int32_t WORD_BITS = 64;

	// The lowest free id, -1 when all are taken.
	int16_t Allocate() {
		for (int32_t word = 0; word < ID_COUNT / WORD_BITS; ++word) {
			if (m_used[word] == ~0ull) {
				continue;
			}
			for (int32_t bit = 0; bit < WORD_BITS; ++bit) {
				if (!(m_used[word] & (1ull << bit))) {
					m_used[word] |= 1ull << bit;
					return static_cast<int16_t>(word * WORD_BITS + bit);
				}
			}
		}
		return -1;
	}
	int16_t Free(int16_t netId) {
		if (netId >= 0) {
			m_used[netId / WORD_BITS] &= ~(1ull << (netId % WORD_BITS));
		}
		return -1;
	}

	uint64_t m_used[ID_COUNT / WORD_BITS] = {};
};

constinit zoxNetworkMessagesNull g_cMessagesNull;

}

zoxNetworkMessages* zoxNetworkMessages::cMessages = &g_cMessagesNull;
