// The listener table every online back end shares: which listeners an event
// reaches, and what registrar changes and new events made inside a callback
// do to the delivery under way.
#include "social/online/zoxOnlineListeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Auth final : zoxOnline::IAuthListener {
	std::vector<std::string>* seen = nullptr;
	std::string name;
	std::function<void()> onSuccess;
	void OnAuthSuccess() override {
		seen->push_back(name);
		if (onSuccess) {
			onSuccess();
		}
	}
	void OnAuthFailure(int32_t) override {}
	void OnAuthLost() override {}
};

// Registered under the auth type by mistake: the typed call must pass it by.
struct Left final : zoxOnline::ILobbyLeftListener {
	int calls = 0;
	void OnLobbyLeft(zoxOnline::onlineId_t, int32_t) override { ++calls; }
};

TEST(zoxOnlineListeners, QueuedEventsReachTheirTypeOnlyAndChangesInACallbackActFromTheNextEvent) {
	zoxOnlineListeners table;
	std::vector<std::string> seen;
	Auth first, second, late;
	first.seen = second.seen = late.seen = &seen;
	first.name = "first";
	second.name = "second";
	late.name = "late";
	Left wrongType;
	table.Register(zoxOnline::AUTH, &first);
	table.Register(zoxOnline::AUTH, &second);
	table.Register(zoxOnline::AUTH, nullptr);
	table.Register(zoxOnline::AUTH, &wrongType);
	EXPECT_EQ(table.Count(zoxOnline::AUTH), 3);
	// The first listener, called first, takes the second off, brings in a
	// late one and queues another event.
	bool changed = false;
	first.onSuccess = [&] {
		if (changed) {
			return;
		}
		changed = true;
		table.Unregister(zoxOnline::AUTH, &second);
		table.Register(zoxOnline::AUTH, &late);
		table.Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthSuccess(); });
	};
	table.Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthSuccess(); });
	table.Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthSuccess(); });
	table.DeliverQueued();
	// The second still hears the event under way; the late one hears the
	// second event; the event queued meanwhile waits.
	EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "first", "late"}));
	EXPECT_EQ(wrongType.calls, 0);
	EXPECT_EQ(table.Queued(), 1u);
	seen.clear();
	table.DeliverQueued();
	EXPECT_EQ(seen, (std::vector<std::string>{"first", "late"}));
	EXPECT_EQ(table.Queued(), 0u);
}

TEST(zoxOnlineListeners, AnUnregisterTakesOneRegistrationAndClearForgetsEverything) {
	zoxOnlineListeners table;
	std::vector<std::string> seen;
	Auth twice;
	twice.seen = &seen;
	twice.name = "twice";
	table.Register(zoxOnline::AUTH, &twice);
	table.Register(zoxOnline::AUTH, &twice);
	table.Unregister(zoxOnline::AUTH, &twice);
	table.Unregister(zoxOnline::LOBBY_LEFT, &twice);
	table.Call<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthSuccess(); });
	EXPECT_EQ(seen, std::vector<std::string>{"twice"});
	table.Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthSuccess(); });
	table.Clear();
	EXPECT_EQ(table.Count(zoxOnline::AUTH), 0);
	EXPECT_EQ(table.Queued(), 0u);
}

}
