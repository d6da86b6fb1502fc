#pragma once
// A network game for tests: whether a game runs and whether this instance
// simulates are set by the test, and every value handed over for the clients
// is kept (whether or not a game runs).
#include "network/zoxNetwork.h"

#include <string>
#include <utility>
#include <vector>

class FakeNetwork : public zoxNetwork {
public:
	bool netgame = false;
	bool localSim = true;
	std::vector<std::pair<std::string, std::string>> forwarded;

	void Tick() override {}
	void EndTick() override {}
	bool IsNetgame() override { return netgame; }
	bool LocalSim() override { return localSim; }
	void UpdateCvar(const char* name, const char* value) override {
		forwarded.emplace_back(name ? name : "", value ? value : "");
	}
};

// Installs a fake as zoxNetwork::cNet for the scope's lifetime.
class ScopedFakeNetwork {
public:
	ScopedFakeNetwork() : m_previous(zoxNetwork::cNet) { zoxNetwork::cNet = &net; }
	~ScopedFakeNetwork() { zoxNetwork::cNet = m_previous; }
	FakeNetwork net;

private:
	zoxNetwork* m_previous;
};
