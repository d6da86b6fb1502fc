// The network layer answers the console variables' network rules from the
// network game it runs (zoxNetwork::cNet), whatever game is installed.
#include "network/zoxNetwork.h"

#include "core/zoxCvar.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Both variables live for the whole run and are shared by the table's rows, so what one row stores
// is still there when the next begins.
zoxCvar test_netLocked("test_netLocked", CVF_INT | CVF_NETLOCKED, "1", "locked in network games");
zoxCvar test_serverOwned("test_serverOwned", CVF_INT | CVF_SERVER, "1", "owned by the server");

TEST(zoxNetwork, ConsoleVariablesFollowTheInstalledNetworkGame) {
	using forwarded_t = std::vector<std::pair<std::string, std::string>>;
	struct {
		const char* name;
		bool installed;
		bool netgame;
		bool localSim;
		zoxCvar* variable;
		const char* stored;
		forwarded_t forwarded;
	} const cases[] = {
		{"no network game at all changes", false, false, true, &test_netLocked, "5", {}},
		{"a running game locks", true, true, true, &test_netLocked, "1", {}},
		{"a client keeps the server's variable", true, true, false, &test_serverOwned, "1", {}},
		{"the server stores and forwards", true, true, true, &test_serverOwned, "5", {{"test_serverOwned", "5"}}},
		{"without a game nothing is locked", true, false, true, &test_netLocked, "5", {}},
	};
	for (const auto& c : cases) {
		ScopedFakePlatformApp app;
		// Back to "1" before a game is installed, or a "5" stored by an earlier row would pass for
		// this row's result.
		c.variable->Force("1");
		zoxNetwork* const previous = zoxNetwork::cNet;
		FakeNetwork net;
		net.netgame = c.netgame;
		net.localSim = c.localSim;
		// The fake exists even when it is not installed, so its record can be checked for staying
		// empty in that row too.
		zoxNetwork::cNet = c.installed ? &net : nullptr;
		c.variable->Set("5");
		// Put back before the checks, since net is a local and dies at the end of this round.
		zoxNetwork::cNet = previous;
		EXPECT_STREQ(c.variable->GetValue(), c.stored) << c.name;
		EXPECT_EQ(net.forwarded, c.forwarded) << c.name;
	}
}

}
