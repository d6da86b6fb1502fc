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
