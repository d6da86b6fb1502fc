// Stands in for the network game until it exists: there is never a network
// game, so this instance always runs the simulation and has no clients.
#include "network/zoxNetwork.h"

namespace {

class zoxNetworkNull final : public zoxNetwork {
public:
	constexpr zoxNetworkNull() = default;

	void Tick() override {}
	void EndTick() override {}
	void RunProtocolMessages() override {}
	bool IsNetgame() override { return false; }
	bool IsClient() override { return false; }
	bool IsServer() override { return false; }
	bool LocalSim() override { return true; }
	void UpdateCvar(const char*, const char*) override {}
	void Shutdown(bool) override {}
	bool Init() override { return false; }
	bool CheckConnects() override { return false; }
	// No session: no node controls anyone, and there is none to drop.
	const zoxArray<int32_t>& GetNodePlayers(int32_t) override {
		static const zoxArray<int32_t> none;
		return none;
	}
	void DisconnectNode(int32_t, const char*) override {}
};

constinit zoxNetworkNull g_cNetNull;

// Stores made by static constructors before this one find no network game,
// which is what the stand-in answers too.
struct installNull_s {
	installNull_s() {
		if (!zoxNetwork::cNet) {
			zoxNetwork::cNet = &g_cNetNull;
		}
	}
} s_installNull;

}
