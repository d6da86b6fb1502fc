// The lobby over the scripted online service: a host and a guest in one
// world of users, the states each answer of the service leads to, what
// reaches "zoxGalaxy.log", and that text other members write stays text.
#include "online/zoxOnlineScripted.h"
#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUser.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialLobbyGalaxy.h"
#include "social/zoxSocialManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One user of the world with the lobby of its own instance of the game.
struct side_s {
	// Points at a user that m_world or the test itself holds; it must be set before the first
	// Act() on this side, which makes it the global service.
	zoxOnlineScripted* api = nullptr;
	zoxSocialLobbyGalaxy lobby;
};

// Every test runs in a folder of its own (the log opens there). Each side
// acts with the global service pointing at its own user, as its process would.
class SocialLobby : public ::testing::Test {
protected:
	void SetUp() override {
		// mkdtemp writes the final name over the X's, so this has to be a writable array and not a
		// pointer to a literal.
		char pattern[] = "/tmp/zoxLobbyXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_folder = pattern;
		m_previousFolder = fs::current_path();
		fs::current_path(m_folder);
		// Closed only after the change of folder, so that the next line logged opens the file
		// where Log() reads it.
		zoxGalaxyUtils::CloseLog();
		// The side keeps the address of the user, so users added later, such as the sixteen guests
		// of one test, must not move this one.
		m_alice.api = &m_world.AddUser("alice");
		m_bob.api = &m_world.AddUser("bob");
		Act(m_alice, [this] { m_alice.lobby.Init(); });
		Act(m_bob, [this] { m_bob.lobby.Init(); });
	}
	// Both lobbies stop first, each with its own service in place. After that the state shared by
	// the whole process is reset, so that nothing carries over into the next test: listen mode, a
	// held join request, the user cache and the log.
	void TearDown() override {
		Act(m_alice, [this] { m_alice.lobby.Shutdown(); });
		Act(m_bob, [this] { m_bob.lobby.Shutdown(); });
		zoxSocialLobbyJoinListener::cListener->setListenMode(false);
		zoxSocialLobbyJoinListener::cListener->clearJoinRequest();
		// m_world is destroyed after TearDown, so the global pointer must stop naming one of its
		// users before then.
		zoxOnline::cApi = &zoxOnline::OfflineApi();
		zoxGalaxyUser::ShutdownUser();
		zoxGalaxyUtils::CloseLog();
		// The process steps out of the folder before it is removed; the next test would otherwise
		// start with a current folder that no longer exists.
		fs::current_path(m_previousFolder);
		std::error_code ignored;
		fs::remove_all(m_folder, ignored);
	}

	// The service stays on this side after the step, because nothing puts the former one back. A
	// call that asks the service therefore belongs in an Act() of its own side, while getState()
	// and getLobbyID() are read outside one.
	static void Act(side_s& side, const std::function<void()>& step) {
		zoxOnline::cApi = side.api;
		// The name cache and local id belong to one process each.
		zoxGalaxyUser::ShutdownUser();
		step();
	}
	// The answers to createNewLobby() and joinNewLobby() wait in the service until ProcessData()
	// delivers them. Without a Pump() the lobby stays in STATE_CREATING or STATE_JOINING.
	static void Pump(side_s& side) {
		Act(side, [&side] { side.api->ProcessData(); });
	}
	// alice hosts a lobby that reached state 3.
	uint64_t Host() {
		Act(m_alice, [this] { m_alice.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT); });
		Pump(m_alice);
		// ASSERT cannot be used in a function that returns a value, so a failure is recorded here
		// and the test goes on with whatever id the lobby has.
		EXPECT_EQ(m_alice.lobby.getState(), zoxSocialLobby::STATE_JOINED) << Log();
		return m_alice.lobby.getLobbyID();
	}
	// The resulting state is not checked here; a test that depends on it has to look for itself.
	void JoinAsBob(uint64_t lobbyId) {
		Act(m_bob, [&] { m_bob.lobby.joinNewLobby(lobbyId); });
		Pump(m_bob);
	}
	// The file is read anew from its start at each call, and a file that does not exist yet gives
	// an empty text.
	std::string Log() const {
		std::ifstream in(m_folder / "zoxGalaxy.log", std::ios::binary);
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}
	// Both sides write to one file and nothing clears it during a test, so a match can come from
	// either side or from an earlier step. The search takes parts of lines: ending the text with
	// "\n" keeps "lobby 42" from matching "lobby 421".
	bool Logged(const std::string& line) const { return Log().find(line) != std::string::npos; }

	fs::path m_folder;
	fs::path m_previousFolder;
	// Declared before the two sides, so it is destroyed after them and their api pointers stay
	// valid until both lobbies are gone.
	zoxOnlineScriptedWorld m_world;
	side_s m_alice;
	side_s m_bob;
};

std::string Id(uint64_t id) {
	return std::to_string(id);
}

TEST_F(SocialLobby, HostCreatesANamedLobbyAndAGuestJoinsItById) {
	Act(m_alice, [this] { m_alice.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT); });
	EXPECT_EQ(m_alice.lobby.getState(), zoxSocialLobby::STATE_CREATING);
	EXPECT_TRUE(m_alice.api->Journaled("Matchmaking.CreateLobby type=2 max=16 joinable=1 topology=2"));
	Pump(m_alice);
	ASSERT_EQ(m_alice.lobby.getState(), zoxSocialLobby::STATE_JOINED) << Log();
	const uint64_t id = m_alice.lobby.getLobbyID();
	// Id 0 means "no lobby" throughout, so a created lobby must have another one.
	ASSERT_NE(id, 0u);
	EXPECT_EQ(m_alice.lobby.getName(), "alice's lobby");
	EXPECT_EQ(m_alice.api->LobbyData(id, "name"), "alice's lobby");
	// Invitations and join requests carry a text of this same form, and the receiving game reads
	// the lobby id back out of it.
	EXPECT_EQ(m_alice.api->Presence().at("connect"), "+connect_lobby " + Id(id));
	EXPECT_TRUE(Logged("Successfully created lobby " + Id(id) + "\n"));
	EXPECT_TRUE(Logged("Set lobby " + Id(id) + " name to 'alice's lobby'\n"));
	// The service also reports entering the lobby just created.
	EXPECT_TRUE(Logged("Ignoring LobbyEnteredListener callback (not in request) - not an error if creating\n"));

	Act(m_bob, [&] { m_bob.lobby.joinNewLobby(id); });
	EXPECT_EQ(m_bob.lobby.getState(), zoxSocialLobby::STATE_JOINING);
	EXPECT_TRUE(Logged("Joining lobby " + Id(id) + "\n"));
	Pump(m_bob);
	ASSERT_EQ(m_bob.lobby.getState(), zoxSocialLobby::STATE_JOINED) << Log();
	EXPECT_TRUE(Logged("Successfully joined lobby " + Id(id) + "\n"));
	EXPECT_EQ(m_bob.api->Presence().at("connect"), "+connect_lobby " + Id(id));
	Act(m_bob, [&] {
		EXPECT_EQ(m_bob.lobby.getOwner(), m_alice.api->LocalId());
		EXPECT_FALSE(m_bob.lobby.userIsOwner());
		EXPECT_EQ(m_bob.lobby.getNumMembers(), 2);
		EXPECT_TRUE(m_bob.lobby.hasUserID(m_alice.api->LocalId()));
		EXPECT_FALSE(m_bob.lobby.hasUserID(0));
		EXPECT_EQ(m_bob.lobby.getUserNameAt(0), "alice");
		EXPECT_EQ(m_bob.lobby.GetPlayerName(m_alice.api->LocalId()), "alice");
		// The host is member 0 and the guest member 1, so 2 is the first index past the end and -1
		// lies before the start. Both get a neutral answer, id 0 or an empty name.
		EXPECT_EQ(m_bob.lobby.getUserIDAt(2), 0u);
		EXPECT_EQ(m_bob.lobby.getUserNameAt(-1), "");
	});
	Act(m_alice, [&] { EXPECT_TRUE(m_alice.lobby.userIsOwner()); });
}

TEST_F(SocialLobby, AccessLevelsAskForTheirLobbyTypes) {
	struct case_s {
		int32_t access;
		const char* created;
	};
	// The last row passes 7, which is none of the four levels above it. The request falls back to
	// the type that ACCESS_DEFAULT uses, while GetPrivacy() still returns the 7 it was given.
	const case_s kCases[] = {
		{zoxSocialLobby::ACCESS_DEFAULT, "Matchmaking.CreateLobby type=2 max=16 joinable=1 topology=2"},
		{zoxSocialLobby::ACCESS_FRIENDS, "Matchmaking.CreateLobby type=1 max=16 joinable=1 topology=2"},
		{zoxSocialLobby::ACCESS_INVISIBLE, "Matchmaking.CreateLobby type=3 max=16 joinable=1 topology=2"},
		{zoxSocialLobby::ACCESS_PRIVATE, "Matchmaking.CreateLobby type=0 max=16 joinable=1 topology=2"},
		{7, "Matchmaking.CreateLobby type=2 max=16 joinable=1 topology=2"},
	};
	for (const case_s& c : kCases) {
		// The first and last rows expect the same journal text, so without this the last row could
		// pass on the request of the first.
		m_alice.api->ClearJournal();
		Act(m_alice, [&] {
			m_alice.lobby.createNewLobby(static_cast<zoxSocialLobby::lobbyAccess_e>(c.access));
			m_alice.api->ProcessData();
			EXPECT_TRUE(m_alice.api->Journaled(c.created)) << "access " << c.access;
			EXPECT_EQ(m_alice.lobby.GetPrivacy(), c.access) << "access " << c.access;
			// A create is accepted only in STATE_UNINITED; without leaving, the next row would be
			// refused.
			m_alice.lobby.leave();
		});
	}
}

// A create or join that cannot be sent fails at once: nobody waits on a lobby
// that will never exist.
TEST_F(SocialLobby, CreateAndJoinThatCannotBeSentFailAtOnce) {
	struct case_s {
		const char* what;
		std::function<void(zoxOnlineScripted&)> arrange;
		bool join;
		int32_t state;
		// A part of the logged text is enough: the "service error" rows give only the start of
		// their line and leave what follows it unchecked.
		const char* line;
	};
	const case_s kCases[] = {
		{"no matchmaking", [](zoxOnlineScripted& api) { api.SetAccessor(zoxOnlineScripted::ACCESSOR_MATCHMAKING, false); },
			false, zoxSocialLobby::STATE_CREATE_FAILED,
			"zoxSocialLobbyGalaxy::ImplCreateNew: invalid Matchmaking() interface\n"},
		{"not signed in", [](zoxOnlineScripted& api) { api.SetSignedIn(false); }, false,
			zoxSocialLobby::STATE_CREATE_FAILED, "zoxSocialLobbyGalaxy::ImplCreateNew: user is not signed in\n"},
		{"service error", [](zoxOnlineScripted& api) { api.FailNext("Matchmaking.CreateLobby", zoxOnline::ERROR_RUNTIME); },
			false, zoxSocialLobby::STATE_CREATE_FAILED, "Online service exception caught at "},
		{"no matchmaking", [](zoxOnlineScripted& api) { api.SetAccessor(zoxOnlineScripted::ACCESSOR_MATCHMAKING, false); },
			true, zoxSocialLobby::STATE_JOIN_FAILED,
			"zoxSocialLobbyGalaxy::ImplJoinNew: invalid Matchmaking() interface\n"},
		{"not signed in", [](zoxOnlineScripted& api) { api.SetSignedIn(false); }, true,
			zoxSocialLobby::STATE_JOIN_FAILED, "zoxSocialLobbyGalaxy::ImplJoinNew: user is not signed in\n"},
		{"service error", [](zoxOnlineScripted& api) { api.FailNext("Matchmaking.JoinLobby", zoxOnline::ERROR_RUNTIME); },
			true, zoxSocialLobby::STATE_JOIN_FAILED, "Online service exception caught at "},
	};
	for (const case_s& c : kCases) {
		// A new service for every row, because an accessor switched off or a signed-out user would
		// still be so in the next one. It is declared before the side, so it outlives the lobby
		// that uses it.
		zoxOnlineScripted api;
		side_s side;
		side.api = &api;
		Act(side, [&] {
			side.lobby.Init();
			// The fault is set up after Init(), so that it meets the create or join and not the
			// start of the lobby.
			c.arrange(api);
			if (c.join) {
				// The id must not be 0 here, since a join to 0 is refused earlier and leaves the
				// state at STATE_UNINITED.
				side.lobby.joinNewLobby(42);
			} else {
				side.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
			}
			// ProcessData() has not run, so the failed state must have been set within the create
			// or join call itself.
			EXPECT_EQ(side.lobby.getState(), c.state) << c.what << (c.join ? " (join)" : " (create)");
			EXPECT_TRUE(side.lobby.HadError()) << c.what;
			EXPECT_TRUE(Logged(c.line)) << c.what << "\n" << Log();
			EXPECT_TRUE(Logged(c.join ? "Lobby join failed, invoked error handler.\n"
									  : "Lobby create failed, invoked error handler\n"))
				<< c.what;
			side.lobby.Shutdown();
		});
	}
}

TEST_F(SocialLobby, TheServicesAnswerToACreateDecidesTheState) {
	struct case_s {
		uint64_t lobby;
		int32_t result;
		int32_t state;
		const char* line;
		const char* connect;
	};
	// Success needs both a result of 0 and a lobby id other than 0: (42, 0) joins, while (0, 0)
	// and (42, 1) fail, each with its own line in the log.
	const case_s kCases[] = {
		{42, 0, zoxSocialLobby::STATE_JOINED, "Successfully created lobby 42\n", "+connect_lobby 42"},
		{0, 0, zoxSocialLobby::STATE_CREATE_FAILED, "Lobby creation failed due to invalid lobby ID\n", ""},
		{42, 1, zoxSocialLobby::STATE_CREATE_FAILED, "Lobby creation failed due to negative API result\n", ""},
		// No later answer comes: staying in "creating" would hold the host forever.
		{0, 2, zoxSocialLobby::STATE_CREATE_FAILED, "Lobby creation failed with result 2\n", ""},
	};
	for (const case_s& c : kCases) {
		zoxOnlineScripted api;
		side_s side;
		side.api = &api;
		Act(side, [&] {
			side.lobby.Init();
			side.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
			// The test queues the answer itself, which allows pairs such as a successful result
			// with lobby id 0.
			api.Queue<zoxOnline::ILobbyCreatedListener>(
				[&c](zoxOnline::ILobbyCreatedListener& l) { l.OnLobbyCreated(c.lobby, c.result); });
			api.ProcessData();
			EXPECT_EQ(side.lobby.getState(), c.state) << c.line;
			EXPECT_TRUE(Logged(c.line)) << Log();
			// at() throws when the key is missing, so after a failed create "connect" must still
			// be there, with an empty text.
			EXPECT_EQ(api.Presence().at("connect"), c.connect) << c.line;
			side.lobby.Shutdown();
		});
	}
}

TEST_F(SocialLobby, TheServicesAnswerToAJoinDecidesTheState) {
	struct case_s {
		uint64_t lobby;
		int32_t result;
		int32_t state;
		const char* line;
	};
	// Here too a result of 0 with lobby id 0 counts as a failure. Results 1 to 3 have texts of
	// their own, and a result without one, here 9, is logged as unknown together with its number.
	const case_s kCases[] = {
		{42, 0, zoxSocialLobby::STATE_JOINED, "Successfully joined lobby 42\n"},
		{0, 0, zoxSocialLobby::STATE_JOIN_FAILED, "Lobby join failed due to invalid lobby ID\n"},
		{42, 1, zoxSocialLobby::STATE_JOIN_FAILED, "Lobby join failed: Lobby does not exist (1)\n"},
		{42, 2, zoxSocialLobby::STATE_JOIN_FAILED, "Lobby join failed: Lobby is full (2)\n"},
		{42, 3, zoxSocialLobby::STATE_JOIN_FAILED, "Lobby join failed: Generic lobby error (3)\n"},
		{42, 9, zoxSocialLobby::STATE_JOIN_FAILED, "Lobby join failed: Unknown error code (9)\n"},
	};
	for (const case_s& c : kCases) {
		zoxOnlineScripted api;
		side_s side;
		side.api = &api;
		Act(side, [&] {
			side.lobby.Init();
			side.lobby.joinNewLobby(42);
			// The same callback that a host ignores after creating is taken as the answer here,
			// because the lobby is in STATE_JOINING with a join request open.
			api.Queue<zoxOnline::ILobbyEnteredListener>(
				[&c](zoxOnline::ILobbyEnteredListener& l) { l.OnLobbyEntered(c.lobby, c.result); });
			api.ProcessData();
			EXPECT_EQ(side.lobby.getState(), c.state) << c.line;
			EXPECT_EQ(side.lobby.HadError(), c.state == zoxSocialLobby::STATE_JOIN_FAILED) << c.line;
			EXPECT_TRUE(Logged(c.line)) << Log();
			side.lobby.Shutdown();
		});
	}
}

TEST_F(SocialLobby, RequestsOutOfTurnAreRefusedAndStrayAnswersIgnored) {
	// A join to id 0 asks nothing of the service and stays in state 0.
	Act(m_bob, [this] { m_bob.lobby.joinNewLobby(0); });
	EXPECT_EQ(m_bob.lobby.getState(), zoxSocialLobby::STATE_UNINITED);
	EXPECT_TRUE(Logged("zoxSocialLobbyGalaxy::JoinNew: cannot join (invalid lobby id 0)\n")) << Log();
	EXPECT_FALSE(m_bob.api->Journaled("Matchmaking.JoinLobby 0"));

	const uint64_t id = Host();
	Act(m_alice, [&] {
		m_alice.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
		m_alice.lobby.joinNewLobby(id);
	});
	// Refusing a request must not disturb the lobby in use, so the state stays STATE_JOINED. This
	// differs from the refused create further down, which starts outside a lobby and ends in
	// STATE_CREATE_FAILED.
	EXPECT_EQ(m_alice.lobby.getState(), zoxSocialLobby::STATE_JOINED);
	EXPECT_TRUE(Logged("zoxSocialLobbyGalaxy::CreateNew: cannot create (not in STATE_UNINITED)\n"));
	EXPECT_TRUE(Logged("zoxSocialLobbyGalaxy::JoinNew: cannot join (already in a lobby?)\n"));

	// Left while creating: the answer still awaited turns the next create away.
	zoxOnlineScripted api;
	side_s side;
	side.api = &api;
	Act(side, [&] {
		side.lobby.Init();
		side.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
		// cleanUp() resets the state but not the mark that a request is open. The second create
		// therefore passes the check for STATE_UNINITED and is stopped by the check for an open
		// request.
		side.lobby.cleanUp();
		side.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
		EXPECT_EQ(side.lobby.getState(), zoxSocialLobby::STATE_CREATE_FAILED);
		EXPECT_TRUE(Logged("zoxSocialLobbyGalaxy::CreateNew: cannot create (already in request)\n"));
		// The refused create has also ended the wait for an answer. This late success for lobby 7
		// is therefore logged as "not in request", and the state stays STATE_CREATE_FAILED.
		api.Queue<zoxOnline::ILobbyCreatedListener>([](zoxOnline::ILobbyCreatedListener& l) { l.OnLobbyCreated(7, 0); });
		api.ProcessData();
		EXPECT_EQ(side.lobby.getState(), zoxSocialLobby::STATE_CREATE_FAILED);
		EXPECT_TRUE(Logged("Unexpected LobbyCreatedListener callback (not in request)\n"));
		side.lobby.Shutdown();
	});
}

// A request given up while under way: the lobby the service made or entered
// for it anyway is left, so no lobby stays listed with nobody hosting it.
TEST_F(SocialLobby, ALobbyAnsweredAfterItsRequestWasGivenUpIsLeft) {
	// Both calls run before the service is pumped, so its answer is still to come when the request
	// is given up.
	Act(m_alice, [this] {
		m_alice.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
		m_alice.lobby.cleanUp();
	});
	Pump(m_alice);
	// The request is still marked as open and only the state has gone back, hence this line and
	// not the one about "not in request".
	EXPECT_TRUE(Logged("Unexpected LobbyCreatedListener callback (not in STATE_CREATING)\n")) << Log();
	EXPECT_EQ(m_world.LobbyCount(), 0u) << "the host's abandoned lobby is still there";
	EXPECT_EQ(m_alice.lobby.getState(), zoxSocialLobby::STATE_UNINITED);

	// Hosting works again because the late answer closed the open request; otherwise this create
	// would be refused as already in request.
	const uint64_t id = Host();
	Act(m_bob, [&] {
		m_bob.lobby.joinNewLobby(id);
		m_bob.lobby.cleanUp();
	});
	Pump(m_bob);
	EXPECT_TRUE(Logged("Unexpected LobbyEnteredListener callback (not in STATE_JOINING)\n")) << Log();
	// The count is 1, the host alone, only if the guest's lobby left again when the late answer
	// reached it.
	Act(m_alice, [this] { EXPECT_EQ(m_alice.lobby.getNumMembers(), 1) << "the guest stayed in the lobby it gave up"; });
	// The next create and join work as ever.
	Act(m_bob, [&] { m_bob.lobby.joinNewLobby(id); });
	Pump(m_bob);
	EXPECT_EQ(m_bob.lobby.getState(), zoxSocialLobby::STATE_JOINED);
}

TEST_F(SocialLobby, InvitationsAndJoinRequestsHandTheirLobbyToTheListeningJoinListener) {
	struct case_s {
		bool invitation;
		bool listening;
		const char* connect;
		// The lobby id the listener should hold afterwards; 0 means that no join request may be
		// held at all.
		uint64_t held;
		const char* line;
	};
	// Twenty nines are more than 18446744073709551615, the largest 64-bit id, and must give no
	// lobby. Wrapped to 64 bits they would come out as 7766279631452241919, a lobby nobody named.
	// A text without digits and an id of 0 are dropped the same way.
	const case_s kCases[] = {
		{true, true, "+connect_lobby 42", 42, "Received invitation request from 7 with string '+connect_lobby 42'\n"},
		{false, true, "+connect_lobby 42", 42, "Received game join request from 7 with string '+connect_lobby 42'\n"},
		{true, true, "no lobby here", 0, "with string 'no lobby here'\n"},
		{true, true, "+connect_lobby 99999999999999999999", 0, "'+connect_lobby 99999999999999999999'\n"},
		{true, true, "+connect_lobby 0", 0, "'+connect_lobby 0'\n"},
		{true, false, "+connect_lobby 42", 0, "'+connect_lobby 42'\n"},
		// A text another user wrote is logged on one line.
		{true, true, "+connect_lobby 5\n+quit", 5, "'+connect_lobby 5 +quit'\n"},
	};
	// One listener serves the whole process and belongs to neither side, so its mode and its held
	// request carry over from row to row unless they are reset.
	zoxSocialLobbyJoinListener* listener = zoxSocialLobbyJoinListener::cListener;
	for (const case_s& c : kCases) {
		listener->clearJoinRequest();
		listener->setListenMode(c.listening);
		// The queued callbacks refer to this text instead of copying it, so it must live until
		// ProcessData() has run them.
		const zoxStr connect(c.connect);
		Act(m_bob, [&] {
			if (c.invitation) {
				m_bob.api->Queue<zoxOnline::IGameInvitationReceivedListener>(
					[&](zoxOnline::IGameInvitationReceivedListener& l) { l.OnGameInvitationReceived(7, connect); });
			} else {
				m_bob.api->Queue<zoxOnline::IGameJoinRequestedListener>(
					[&](zoxOnline::IGameJoinRequestedListener& l) { l.OnGameJoinRequested(7, connect); });
			}
			m_bob.api->ProcessData();
		});
		EXPECT_EQ(listener->checkGotJoinRequest(), c.held != 0) << c.connect;
		EXPECT_EQ(listener->getLobbyID(), c.held) << c.connect;
		EXPECT_TRUE(Logged(c.line)) << Log();
	}
	// What arrived while nobody listened was dropped, so it does not turn
	// the next one away as re-entrant.
	EXPECT_FALSE(Logged("re-entrant")) << Log();
}

TEST_F(SocialLobby, AnInvitationWhileInALobbyIsIgnored) {
	Host();
	// Listening is on and the connect text is valid, so the lobby alice is already in is the only
	// thing left that can turn the requests away.
	zoxSocialLobbyJoinListener::cListener->setListenMode(true);
	const zoxStr connect("+connect_lobby 42");
	Act(m_alice, [&] {
		m_alice.api->Queue<zoxOnline::IGameInvitationReceivedListener>(
			[&](zoxOnline::IGameInvitationReceivedListener& l) { l.OnGameInvitationReceived(7, connect); });
		m_alice.api->Queue<zoxOnline::IGameJoinRequestedListener>(
			[&](zoxOnline::IGameJoinRequestedListener& l) { l.OnGameJoinRequested(7, connect); });
		m_alice.api->ProcessData();
	});
	EXPECT_FALSE(zoxSocialLobbyJoinListener::cListener->checkGotJoinRequest());
	EXPECT_TRUE(Logged("Unexpected GameInvitationReceivedListener callback (out of STATE_UNINITED)\n"));
	EXPECT_TRUE(Logged("Unexpected GameJoinRequestedListener callback (out of STATE_UNINITED)\n"));
}

TEST_F(SocialLobby, MembersReadyFlagsTeamsAndGameSettingsReachTheOtherMembers) {
	const uint64_t id = Host();
	JoinAsBob(id);
	// Bob's values are stored with the service as member data, and alice reads them below without
	// a Pump() in between.
	Act(m_bob, [this] {
		m_bob.lobby.setReadyState(true);
		m_bob.lobby.setTeam("Blue");
		EXPECT_TRUE(m_bob.lobby.getReadyState());
	});
	EXPECT_TRUE(Logged("Setting local user lobby data key 'ready' to '1'\n"));
	EXPECT_TRUE(Logged("Setting local user lobby data key 'ctcteam' to 'Blue'\n"));
	Act(m_alice, [this] {
		// Numbers are published as decimal text, so 2 arrives as "2"; the other member reads
		// strings throughout.
		m_alice.lobby.UpdateGameInfo("zPlayers", 2);
		m_alice.lobby.UpdateGameInfo("zMaxPlayers", 16);
		m_alice.lobby.UpdateGameInfo("zMap", "alpha");
		m_alice.lobby.UpdateGameInfo("zMapIndex", 3);
		m_alice.lobby.UpdateGameInfo("zGamemode", 1);
		EXPECT_FALSE(m_alice.lobby.getReadyState());
		EXPECT_FALSE(m_alice.lobby.getUserReadyAt(0));
		EXPECT_TRUE(m_alice.lobby.getUserReadyAt(1));
		// There are two members, so index 2 is past the end and reads as not ready, just as index
		// 9 below reads as team "Auto".
		EXPECT_FALSE(m_alice.lobby.getUserReadyAt(2));
		EXPECT_EQ(m_alice.lobby.getTeamAt(0), "Auto") << "a member who never chose a team";
		EXPECT_EQ(m_alice.lobby.getTeamAt(1), "Blue");
		EXPECT_EQ(m_alice.lobby.getTeamAt(9), "Auto");
	});
	struct case_s {
		const char* key;
		const char* value;
	};
	const case_s kSettings[] = {
		{"zPlayers", "2"}, {"zMaxPlayers", "16"}, {"zMap", "alpha"}, {"zMapIndex", "3"}, {"zGamemode", "1"}};
	for (const case_s& c : kSettings) {
		EXPECT_EQ(m_bob.api->LobbyData(id, c.key), c.value) << c.key;
	}
	// Only the owner publishes settings: a guest's try is logged, not thrown.
	Act(m_bob, [this] { m_bob.lobby.UpdateGameInfo("zMap", "beta"); });
	EXPECT_EQ(m_bob.api->LobbyData(id, "zMap"), "alpha");
	EXPECT_TRUE(Logged("(InvalidStateError)")) << Log();
}

TEST_F(SocialLobby, TextOtherMembersWroteIsCutAndKeptOnOneLine) {
	const uint64_t id = Host();
	JoinAsBob(id);
	// This makes 414 bytes: 14 up to the end of the escape sequence and 400 times x. The cut at
	// 255 keeps those 14 and 241 of the x.
	const std::string longName = "evil\n+quit\x1b[2J" + std::string(400, 'x');
	// Written through the service itself, so the text gets past whatever alice's own lobby would
	// do to it first.
	Act(m_alice, [&] { m_alice.api->SetLobbyData(id, "name", longName.c_str()); });
	Act(m_bob, [&] {
		m_bob.api->SetMemberData(id, "ctcteam", longName.c_str());
		// Called by hand in place of the service's report, since no Pump() follows the change.
		m_bob.lobby.LobbyDataUpdated(id);
	});
	// The data is cut at 255 bytes; the escape sequence in them goes whole.
	const zoxStr name = m_bob.lobby.getName();
	// The line break turns into one space and costs nothing, while the escape sequence takes 4
	// bytes with it: 255 - 4 = 251. Cleaning before cutting would have left the full 255.
	EXPECT_EQ(name.Length(), 251);
	EXPECT_EQ(std::string(name.c_str()).substr(0, 14), "evil +quitxxxx");
	EXPECT_TRUE(Logged("Updated name of joined lobby to 'evil +quitxxxx")) << Log();
	Act(m_alice, [&] {
		const zoxStr team = m_alice.lobby.getTeamAt(1);
		EXPECT_EQ(team.Length(), 251);
		EXPECT_EQ(std::string(team.c_str()).find_first_of("\n\x1b"), std::string::npos);
	});
	// Another lobby's data leaves the joined lobby's name alone.
	Act(m_bob, [&] { m_bob.lobby.LobbyDataUpdated(id + 1); });
	EXPECT_EQ(m_bob.lobby.getName(), name);
}

TEST_F(SocialLobby, PrivacyIsTheOwnersAndReadsAsPrivateOutsideALobby) {
	EXPECT_EQ(m_alice.lobby.GetPrivacy(), zoxSocialLobby::ACCESS_PRIVATE);
	const uint64_t id = Host();
	JoinAsBob(id);
	// Emptied first, so the journal shows what bob's lobby sends from here on. The next check
	// expects no request of that type at all, so the lobby itself holds a guest back and does not
	// leave that to the service.
	m_bob.api->ClearJournal();
	Act(m_bob, [this] { m_bob.lobby.SetPrivacy(zoxSocialLobby::ACCESS_FRIENDS); });
	EXPECT_FALSE(m_bob.api->Journaled("Matchmaking.SetLobbyType " + Id(id) + " type=1"));
	Act(m_alice, [this] { m_alice.lobby.SetPrivacy(zoxSocialLobby::ACCESS_PRIVATE); });
	EXPECT_TRUE(m_alice.api->Journaled("Matchmaking.SetLobbyType " + Id(id) + " type=0"));
	EXPECT_EQ(m_alice.lobby.GetPrivacy(), zoxSocialLobby::ACCESS_PRIVATE);
}

TEST_F(SocialLobby, LeavingClearsTheLobbyAndPassesOwnershipOn) {
	const uint64_t id = Host();
	JoinAsBob(id);
	// No Pump() follows: leaving takes effect in the call itself, for alice's state as well as for
	// the members and the owner that bob sees afterwards.
	Act(m_alice, [this] { m_alice.lobby.leave(); });
	EXPECT_EQ(m_alice.lobby.getState(), zoxSocialLobby::STATE_UNINITED);
	EXPECT_EQ(m_alice.lobby.getLobbyID(), 0u);
	EXPECT_EQ(m_alice.lobby.getName(), "");
	EXPECT_EQ(m_alice.api->Presence().at("connect"), "");
	EXPECT_TRUE(Logged("Left lobby " + Id(id) + "\n"));
	EXPECT_TRUE(Logged("Cleared rich presence\n"));
	EXPECT_EQ(m_alice.lobby.GetPlayerName(m_bob.api->LocalId()), "Player") << "no lobby: no member names";
	Act(m_bob, [this] {
		EXPECT_TRUE(m_bob.lobby.userIsOwner());
		EXPECT_EQ(m_bob.lobby.getNumMembers(), 1);
	});
}

TEST_F(SocialLobby, ALobbyHoldsSixteenMembers) {
	const uint64_t id = Host();
	// Held by pointer, so that a growing vector does not move a lobby whose listeners the service
	// knows.
	std::vector<std::unique_ptr<side_s>> guests;
	// The host takes one of the 16 places, so 15 guests fit. The guest with i = 15 is the
	// seventeenth member and is turned away.
	for (int32_t i = 0; i < 16; ++i) {
		auto guest = std::make_unique<side_s>();
		guest->api = &m_world.AddUser(("guest" + std::to_string(i)).c_str());
		Act(*guest, [&] {
			guest->lobby.Init();
			guest->lobby.joinNewLobby(id);
		});
		Pump(*guest);
		guests.push_back(std::move(guest));
	}
	for (size_t i = 0; i < guests.size(); ++i) {
		EXPECT_EQ(guests[i]->lobby.getState(),
			i < 15 ? zoxSocialLobby::STATE_JOINED : zoxSocialLobby::STATE_JOIN_FAILED)
			<< "guest " << i;
	}
	EXPECT_TRUE(Logged("Lobby join failed: Lobby is full (2)\n"));
	Act(m_alice, [this] { EXPECT_EQ(m_alice.lobby.getNumMembers(), 16); });
	// TearDown() knows only alice and bob, so the guests have to be shut down here, before their
	// lobbies are destroyed.
	for (auto& guest : guests) {
		Act(*guest, [&] { guest->lobby.Shutdown(); });
	}
}

TEST_F(SocialLobby, MoreMembersThanSixteenAreNeverReported) {
	// A lobby the service made larger than this program ever asks for.
	Act(m_bob, [this] { m_bob.api->CreateLobby(zoxOnline::LOBBY_PUBLIC, 20, true, 2); });
	Pump(m_bob);
	// Nobody listens for its id: find it among the world's first few.
	uint64_t lobbyId = 0;
	for (uint64_t candidate = 1; candidate < 8 && lobbyId == 0; ++candidate) {
		// The search relies on the scripted world giving ids made of this high part and a small
		// running number. The lobby with exactly one member is the one bob has just made.
		const uint64_t guess = 0x0100000000000000ULL | candidate;
		if (m_bob.api->MemberCount(guess) == 1) {
			lobbyId = guess;
		}
	}
	ASSERT_NE(lobbyId, 0u);
	// Bob and 17 others make 18 members, above the 16 to be reported and still within the 20
	// places.
	for (int32_t i = 0; i < 17; ++i) {
		zoxOnlineScripted& user = m_world.AddUser(("extra" + std::to_string(i)).c_str());
		user.JoinLobby(lobbyId);
	}
	ASSERT_EQ(m_bob.api->MemberCount(lobbyId), 18u);
	// Setting the id by hand lets bob's lobby answer for this one without a create or join of its
	// own.
	m_bob.lobby.setLobbyID(lobbyId);
	Act(m_bob, [&] {
		EXPECT_EQ(m_bob.lobby.getNumMembers(), 16);
		// A seventeenth member does exist at index 16, but ids stop where the count stops, so a
		// caller with room for 16 never meets it.
		EXPECT_EQ(m_bob.lobby.getUserIDAt(16), 0u);
		m_bob.lobby.cleanUp();
	});
}

// The manager starts the lobby with its other subsystems and stops it,
// leaving the lobby, so no listener of a dead lobby stays with the service.
TEST_F(SocialLobby, TheManagerStartsAndStopsTheLobbysListeners) {
	zoxOnlineScripted& carol = m_world.AddUser("carol");
	// The manager works on the one global lobby and not on a side's, so the service is set
	// directly. TearDown() does not stop that lobby either, which leaves it to the Shutdown()
	// below.
	zoxOnline::cApi = &carol;
	ASSERT_TRUE(zoxSocial::cManager->Init());
	const zoxOnline::listenerType_e kTypes[] = {zoxOnline::LOBBY_CREATED, zoxOnline::LOBBY_ENTERED,
		zoxOnline::LOBBY_LEFT, zoxOnline::LOBBY_MEMBER_STATE, zoxOnline::GAME_JOIN_REQUESTED,
		zoxOnline::GAME_INVITATION_RECEIVED};
	for (zoxOnline::listenerType_e type : kTypes) {
		// Exactly 1, so a listener registered twice would fail here as well as a missing one.
		EXPECT_EQ(carol.ListenerCount(type), 1) << "type " << type;
	}
	zoxSocialLobby::cLobby->createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
	// Update() has the service deliver its answers, as Pump() does for the sides, and so takes the
	// lobby from creating to joined.
	zoxSocial::cManager->Update();
	ASSERT_EQ(zoxSocialLobby::cLobby->getState(), zoxSocialLobby::STATE_JOINED) << Log();
	// Read before Shutdown(), because leaving sets the lobby's id back to 0.
	const uint64_t id = zoxSocialLobby::cLobby->getLobbyID();
	zoxSocial::cManager->Shutdown();
	EXPECT_EQ(zoxSocialLobby::cLobby->getState(), zoxSocialLobby::STATE_UNINITED);
	EXPECT_EQ(carol.MemberCount(id), 0u) << "the lobby was not left";
	for (zoxOnline::listenerType_e type : kTypes) {
		EXPECT_EQ(carol.ListenerCount(type), 0) << "type " << type;
	}
}

TEST(SocialLobbyText, ConnectTextsGiveTheirLobbyId) {
	struct case_s {
		const char* connect;
		uint64_t id;
	};
	// The id is the first run of digits, wherever it stands: "x7y8" gives 7, and the minus sign
	// before 5 is passed over. A number above the 64-bit range, an empty text, a null pointer or a
	// text without digits gives 0.
	const case_s kCases[] = {
		{"+connect_lobby 42", 42},
		{"+connect_lobby 18446744073709551615", 18446744073709551615ULL},
		{"+connect_lobby 18446744073709551616", 0},
		{"+connect_lobby", 0},
		{"", 0},
		{nullptr, 0},
		{"x7y8", 7},
		{"+connect_lobby -5", 5},
	};
	for (const case_s& c : kCases) {
		// Streaming a null char pointer is undefined behaviour, so the null row needs a text to
		// show in its place.
		EXPECT_EQ(zoxSocialLobbyGalaxy::ConnectLobbyID(c.connect), c.id) << (c.connect ? c.connect : "(null)");
	}
}

}

// The joined lobby's data comes again with every change of any key: its
// name is written to the output when it changes, not at every arrival.
TEST_F(SocialLobby, TheJoinedLobbysNameIsPrintedOnlyWhenItChanges) {
	const uint64_t id = Host();
	JoinAsBob(id);
	// Counts the lines for one name in the whole log. The closing quote and line end in the
	// pattern make sure that only the complete name matches.
	const auto times = [this](const std::string& name) {
		const std::string log = Log();
		const std::string line = "Updated name of joined lobby to '" + name + "'\n";
		size_t count = 0;
		for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
			++count;
		}
		return count;
	};
	Act(m_bob, [&] {
		for (int32_t pass = 0; pass < 5; ++pass) {
			m_bob.lobby.LobbyDataUpdated(id);
		}
	});
	// The count covers the whole test, so a line logged during the join and the five updates
	// together may add up to no more than one.
	EXPECT_EQ(times("alice's lobby"), 1u) << Log();
	Act(m_alice, [&] { m_alice.api->SetLobbyData(id, "name", "the den"); });
	Act(m_bob, [&] {
		for (int32_t pass = 0; pass < 5; ++pass) {
			m_bob.lobby.LobbyDataUpdated(id);
		}
	});
	EXPECT_EQ(times("the den"), 1u) << Log();
	// Still 1 after the rename: the later updates did not print the old name again.
	EXPECT_EQ(times("alice's lobby"), 1u) << Log();
}
