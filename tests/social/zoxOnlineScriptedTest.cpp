// The scripted service keeps the contract the real ones keep, since every
// test of the layer above leans on it: callbacks only inside ProcessData,
// events caused during a pass wait for the next, packets in sender order.
#include "online/zoxOnlineScripted.h"
#include "core/zoxCommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

struct authLog_s final : zoxOnline::IAuthListener {
	std::vector<std::string> seen;
	zoxOnline::IApi* api = nullptr;
	void OnAuthSuccess() override {
		seen.push_back("ok");
		// A call made inside a callback: its event belongs to the next pass.
		if (api && seen.size() == 1) {
			api->User()->SignIn();
		}
	}
	void OnAuthFailure(int32_t reason) override { seen.push_back("fail " + std::to_string(reason)); }
	void OnAuthLost() override { seen.push_back("lost"); }
};

TEST(OnlineScripted, CallbacksRunOnlyInsideProcessDataAndLaterEventsWaitForTheNextPass) {
	zoxOnlineScripted api;
	authLog_s auth;
	auth.api = &api;
	api.Registrar().Register(zoxOnline::AUTH, &auth);
	api.User()->SignIn();
	api.Queue<zoxOnline::IAuthListener>([](zoxOnline::IAuthListener& l) { l.OnAuthLost(); });
	EXPECT_TRUE(auth.seen.empty()) << "a call delivered its callback before ProcessData";
	api.ProcessData();
	EXPECT_EQ(auth.seen, (std::vector<std::string>{"ok", "lost"}));
	api.ProcessData();
	EXPECT_EQ(auth.seen, (std::vector<std::string>{"ok", "lost", "ok"}));
}

TEST(OnlineScripted, FailureInjectionThrowsTheAskedTypeForTheAskedCount) {
	zoxOnlineScripted api;
	api.FailNext("Friends.PersonaName", zoxOnline::ERROR_INVALID_STATE, 2);
	for (int i = 0; i < 2; ++i) {
		try {
			api.Friends()->PersonaName();
			ADD_FAILURE() << "call " << i << " did not throw";
		} catch (const zoxOnline::Error& error) {
			EXPECT_EQ(error.type, zoxOnline::ERROR_INVALID_STATE);
		}
	}
	EXPECT_EQ(api.Friends()->PersonaName(), "Scripted");
}

TEST(OnlineScripted, InjectedPacketsAreReadPerChannelInArrivalOrderAndOversizeOnesAreConsumed) {
	zoxOnlineScripted api;
	const uint8_t first[] = {1, 2, 3};
	const uint8_t other[] = {9};
	const uint8_t second[] = {4, 5};
	api.InjectPacket(77, first, sizeof(first));
	api.InjectPacket(78, other, sizeof(other), 1);
	api.InjectPacket(77, second, sizeof(second));
	uint32_t size = 0;
	ASSERT_TRUE(api.Networking()->PacketAvailable(size, 0));
	EXPECT_EQ(size, 3u);
	uint8_t buffer[8] = {};
	uint32_t length = 0;
	zoxOnline::onlineId_t sender = 0;
	// Too small a buffer loses that packet and nothing else.
	EXPECT_FALSE(api.Networking()->ReadPacket(buffer, 2, length, sender, 0));
	ASSERT_TRUE(api.Networking()->ReadPacket(buffer, sizeof(buffer), length, sender, 0));
	EXPECT_EQ(length, 2u);
	EXPECT_EQ(sender, 77u);
	EXPECT_EQ(buffer[0], 4);
	EXPECT_FALSE(api.Networking()->PacketAvailable(size, 0));
	ASSERT_TRUE(api.Networking()->ReadPacket(buffer, sizeof(buffer), length, sender, 1));
	EXPECT_EQ(sender, 78u);
}

TEST(OnlineScripted, WorldUsersExchangePacketsAndShareLobbies) {
	zoxOnlineScriptedWorld world;
	zoxOnlineScripted& host = world.AddUser("Host");
	zoxOnlineScripted& guest = world.AddUser("Guest");
	EXPECT_NE(host.LocalId() & 0xFFFFFFFFFFFFULL, guest.LocalId() & 0xFFFFFFFFFFFFULL);

	const uint8_t hello[] = {'h', 'i'};
	EXPECT_TRUE(host.SendPacket(guest.LocalId(), hello, sizeof(hello), zoxOnline::SEND_UNRELIABLE, 0));
	EXPECT_FALSE(host.SendPacket(12345, hello, sizeof(hello), zoxOnline::SEND_UNRELIABLE, 0))
		<< "a packet to nobody was reported sent";
	uint8_t buffer[4] = {};
	uint32_t length = 0;
	zoxOnline::onlineId_t sender = 0;
	ASSERT_TRUE(guest.ReadPacket(buffer, sizeof(buffer), length, sender, 0));
	EXPECT_EQ(sender, host.LocalId());
	EXPECT_EQ(host.SentPackets().size(), 2u);

	struct entered_s final : zoxOnline::ILobbyEnteredListener {
		zoxOnline::onlineId_t lobby = 0;
		int32_t result = -1;
		void OnLobbyEntered(zoxOnline::onlineId_t id, int32_t r) override {
			lobby = id;
			result = r;
		}
	} hostEntered, guestEntered;
	host.Register(zoxOnline::LOBBY_ENTERED, &hostEntered);
	guest.Register(zoxOnline::LOBBY_ENTERED, &guestEntered);
	host.CreateLobby(zoxOnline::LOBBY_PUBLIC, 2, true, 2);
	host.ProcessData();
	ASSERT_EQ(hostEntered.result, 0);
	host.SetLobbyData(hostEntered.lobby, "zMap", "3");
	guest.JoinLobby(hostEntered.lobby);
	guest.ProcessData();
	EXPECT_EQ(guestEntered.result, 0);
	EXPECT_EQ(guest.MemberCount(hostEntered.lobby), 2u);
	EXPECT_EQ(guest.LobbyData(hostEntered.lobby, "zMap"), "3");
	EXPECT_THROW(guest.SetLobbyData(hostEntered.lobby, "zMap", "4"), zoxOnline::Error)
		<< "a member who does not own the lobby changed its data";
	EXPECT_TRUE(host.Journaled("Matchmaking.CreateLobby type=2 max=2 joinable=1 topology=2"));
}

}

namespace {

TEST(OnlineSelection, TheEnvironmentChoosesTheServiceAndAnUnknownChoiceRunsOnTheLocalNetwork) {
	enum chosen_e { LAN, OFFLINE, NONE, BROKER };
	struct case_s {
		const char* choice;  // null: unset
		chosen_e chosen;
	};
	const case_s kCases[] = {
		{nullptr, LAN},
		{"", LAN},
		{"lan", LAN},
		{"lan:5100", LAN},
		{"offline", OFFLINE},
		{"none", NONE},
		{"broker:127.0.0.1:4000", BROKER},
		// Anything else is reported and runs the default.
		{"NONE", LAN},
		{"lan:0", LAN},
		{"lan:", LAN},
		{"lan:65536", LAN},
		// The broker is named by a literal address and a port from 1 to 65535.
		{"broker:localhost:4000", LAN},
		{"broker:127.0.0.1:0", LAN},
		{"broker:127.0.0.1:65536", LAN},
		{"broker:127.0.0.1:", LAN},
		{"broker:127.0.0.1", LAN},
		{"broker:", LAN},
	};
	zoxOnline::IApi* const previous = zoxOnline::cApi;
	for (const case_s& c : kCases) {
		if (c.choice) {
			setenv("ZOX_ONLINE", c.choice, 1);
		} else {
			unsetenv("ZOX_ONLINE");
		}
		zoxOnline::SelectFromEnvironment();
		zoxOnline::IApi* const expected = c.chosen == NONE		? &zoxOnline::NoneApi()
										  : c.chosen == BROKER	? &zoxOnline::BrokerApi()
										  : c.chosen == OFFLINE ? &zoxOnline::OfflineApi()
																: &zoxOnline::LanApi();
		EXPECT_EQ(zoxOnline::cApi, expected) << (c.choice ? c.choice : "(unset)");
	}
	unsetenv("ZOX_ONLINE");
	zoxOnline::cApi = previous;
}

// A player reads --help to choose a back end: it must name the one the
// program runs when nothing is set, and every value it takes.
TEST(OnlineSelection, TheHelpNamesTheDefaultAndEveryChoice) {
	const std::string help = zoxCommandLine::HelpText();
	const std::string::size_type at = help.find("ZOX_ONLINE");
	ASSERT_NE(at, std::string::npos) << help;
	const std::string entry = help.substr(at, help.find("SDL_VIDEODRIVER") - at);
	EXPECT_NE(entry.find("lan (the default"), std::string::npos) << entry;
	for (const char* value : {"lan:PORT", "broker:ADDRESS:PORT", "offline", "none"}) {
		EXPECT_NE(entry.find(value), std::string::npos) << value << "\n" << entry;
	}
}

}
