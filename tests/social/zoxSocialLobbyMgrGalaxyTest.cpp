// The lobby list over the scripted online service: hosts of several game
// modes in one world of users, what a refresh lists for each filter, how the
// records fill as the data arrives, the states a refresh ends in, and that
// what hosts write reaches the records only as bounded text and plain numbers.
#include "online/zoxOnlineScripted.h"
#include "social/online/zoxOnline.h"
#include "social/zoxGalaxyUser.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialLobbyGalaxy.h"
#include "social/zoxSocialLobbyMgr.h"
#include "social/zoxSocialLobbyMgrGalaxy.h"
#include "support/WarningRecordingApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One hosting user: a lobby object driven over that user's own service instance. The api pointer
// is borrowed from the fixture's world, and id stays 0 until the service has created the lobby.
struct host_s {
	zoxOnlineScripted* api = nullptr;
	zoxSocialLobbyGalaxy lobby;
	uint64_t id = 0;
};

// Bob does the listing and every other user hosts, all in one world. The layer reaches its service
// through one process-wide pointer, so each step has to go through Act, which says whose service
// is in force.
class SocialLobbyList : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxLobbyListXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_folder = pattern;
		m_previousFolder = fs::current_path();
		fs::current_path(m_folder);
		// Closing the log here makes the next write open it anew in the temporary folder, where
		// the tests look for it.
		zoxGalaxyUtils::CloseLog();
		m_bob = &m_world.AddUser("bob");
		AsBob([this] { m_list.Init(); });
	}
	// The list and each host are shut down under their own service while the world is still alive;
	// only then does the global pointer go back to the offline service.
	void TearDown() override {
		AsBob([this] { m_list.Shutdown(); });
		for (host_s& host : m_hosts) {
			Act(host.api, [&host] { host.lobby.Shutdown(); });
		}
		zoxOnline::cApi = &zoxOnline::OfflineApi();
		zoxGalaxyUser::ShutdownUser();
		zoxGalaxyUtils::CloseLog();
		fs::current_path(m_previousFolder);
		std::error_code ignored;
		fs::remove_all(m_folder, ignored);
	}

	// Makes api the current service, drops the user held by zoxGalaxyUser and runs the step. The
	// drop is needed because that class keeps the first id it reads, so one user's step could
	// otherwise run under another's id. The pointer is not put back afterwards: whatever follows
	// still runs as the last user.
	static void Act(zoxOnlineScripted* api, const std::function<void()>& step) {
		zoxOnline::cApi = api;
		zoxGalaxyUser::ShutdownUser();
		step();
	}
	void AsBob(const std::function<void()>& step) { Act(m_bob, step); }
	// One round of deliveries to bob. After a refresh the first round brings the list of ids and
	// the second brings the lobbies' data, which is why the tests pump twice.
	void PumpBob() {
		AsBob([this] { m_bob->ProcessData(); });
	}
	// A user hosting a public lobby whose data names its game mode.
	void Host(const char* name, int32_t gameMode) {
		host_s& host = m_hosts.emplace_back();
		host.api = &m_world.AddUser(name);
		Act(host.api, [&host, gameMode] {
			host.lobby.Init();
			host.lobby.createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
			// Creating a lobby is only a request; its id can be read once the service's answer has
			// been delivered, so this comes before getLobbyID.
			host.api->ProcessData();
			host.id = host.lobby.getLobbyID();
			host.lobby.UpdateGameInfo("zGamemode", gameMode);
			host.lobby.UpdateGameInfo("zPlayers", 1);
			host.lobby.UpdateGameInfo("zMaxPlayers", 16);
			host.lobby.UpdateGameInfo("zMap", "alpha");
		});
		ASSERT_NE(host.id, 0u);
	}
	// Names in the order of the list, so that comparing the result checks order and count as well
	// as text.
	std::vector<std::string> Names() {
		std::vector<std::string> names;
		for (uint32_t i = 0; i < m_list.getNumLobbies(); ++i) {
			names.emplace_back(m_list.getLobbyNameAt(i).c_str());
		}
		return names;
	}

	fs::path m_folder;
	fs::path m_previousFolder;
	// Declared before the hosts and the list, so it is destroyed after them and the services they
	// point at outlive them.
	zoxOnlineScriptedWorld m_world;
	zoxOnlineScripted* m_bob = nullptr;
	std::vector<host_s> m_hosts;
	zoxSocialLobbyMgrGalaxy m_list;
};

TEST_F(SocialLobbyList, AFilteredRefreshListsOnlyThatModesLobbiesNamedOnceTheirDataArrives) {
	// Room for all three is taken first: growing the vector would move host_s entries, and the
	// lobby objects inside them, that are already in use.
	m_hosts.reserve(3);
	Host("carol", 1);
	Host("dave", 3);
	Host("erin", 3);
	// Until its data arrives a listed lobby goes by "Lobby " and its id.
	const std::string lobby1 = "Lobby " + std::to_string(m_hosts[1].id);
	const std::string lobby2 = "Lobby " + std::to_string(m_hosts[2].id);
	struct case_s {
		int32_t gameMode;
		std::vector<std::string> placeholders;
		std::vector<std::string> named;
	};
	// Mode 0 asks for no filter and mode 5 has no host. The unfiltered case must stay last,
	// because the checks after the loop read the three records it leaves.
	const case_s cases[] = {
		{3, {lobby1, lobby2}, {"dave's lobby", "erin's lobby"}},
		{1, {"Lobby " + std::to_string(m_hosts[0].id)}, {"carol's lobby"}},
		{5, {}, {}},
		{0, {"Lobby " + std::to_string(m_hosts[0].id), lobby1, lobby2},
			{"carol's lobby", "dave's lobby", "erin's lobby"}},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.gameMode);
		AsBob([&] { m_list.refresh(false, c.gameMode); });
		EXPECT_EQ(m_list.getState(), zoxSocialLobbyMgr::STATE_REQUESTING);
		EXPECT_EQ(m_list.getNumLobbies(), 0u) << "a refresh drops the old records";
		// The filter is expected exactly when a mode is asked for: modes 3, 1 and 5 must reach the
		// service as a filter, while mode 0 must add none.
		EXPECT_EQ(m_bob->Journaled("Matchmaking.AddNumericalFilter zGamemode=" + std::to_string(c.gameMode) +
					  " comparison=0"),
			c.gameMode != 0);
		m_bob->ClearJournal();
		PumpBob();
		EXPECT_EQ(m_list.getState(), zoxSocialLobbyMgr::STATE_IDLE);
		EXPECT_EQ(Names(), c.placeholders);
		// Cleared between the two rounds, so that the flag tells of the data alone. With mode 5
		// nothing is listed, no data comes and it has to stay false.
		m_list.m_bChanged = false;
		PumpBob();
		EXPECT_EQ(Names(), c.named);
		EXPECT_EQ(m_list.m_bChanged, !c.named.empty());
		for (uint32_t i = 0; i < m_list.getNumLobbies(); ++i) {
			const zoxSocialLobbyMgr::lobby_t& record = m_list.getLobby(i);
			// Unfiltered records have the modes 1, 3 and 3, so there the record is compared with
			// itself; the check bites in the filtered cases.
			EXPECT_EQ(record.gameMode, c.gameMode == 0 ? record.gameMode : c.gameMode);
			EXPECT_EQ(record.players, 1);
			EXPECT_EQ(record.maxPlayers, 16);
			EXPECT_EQ(std::string(record.levelName.c_str()), "alpha");
		}
	}
	// These use the three records of the last case. Index 2 is erin, the last valid one; index 3
	// equals the count and gets an empty text and id 0.
	AsBob([this] {
		EXPECT_EQ(std::string(m_list.getPlayerCount(0).c_str()), "1 / 16");
		EXPECT_EQ(std::string(m_list.getPlayerCount(3).c_str()), "");
	});
	EXPECT_EQ(m_list.getIDAt(2), m_hosts[2].id);
	EXPECT_EQ(m_list.getIDAt(3), 0u) << "an index equal to the count";
}

// Hosting, listing and the data that keeps arriving while players sit in a
// lobby are the layer working as it should: written to the online log and
// the ordinary output, never as warnings (a lobby's data arrives several
// times a second).
TEST_F(SocialLobbyList, TheRoutineOfHostingAndListingIsLoggedButNoWarning) {
	WarningRecordingApp app;
	zoxPlatformApp* const previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	Host("carol", 1);
	for (int32_t pass = 0; pass < 3; ++pass) {
		AsBob([this] { m_list.refresh(false, 0); });
		PumpBob();
		PumpBob();
	}
	// The recorder is a local, so the global is restored before the first ASSERT, which could
	// leave the test early.
	zoxPlatform::cApp = previous;
	ASSERT_EQ(Names(), std::vector<std::string>{"carol's lobby"});
	EXPECT_EQ(app.warned, "");
	std::ifstream log(m_folder / zoxGalaxyUtils::LOG_FILE);
	const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
	// Each piece must be in both places, since the file and the ordinary output are separate
	// destinations.
	for (const char* line : {"Successfully created lobby", "Requesting lobby list", "Received data update for lobby"}) {
		EXPECT_NE(logged.find(line), std::string::npos) << line << " is not in the log:\n" << logged;
		EXPECT_NE(app.printed.find(line), std::string::npos) << line << " is not in the output";
	}
}

TEST_F(SocialLobbyList, ARefreshEndsInTheStateOfWhatTheServiceAllows) {
	// The flag is the first argument of refresh, and requested says whether the list request got
	// as far as the service's journal.
	struct case_s {
		const char* what;
		std::function<void(zoxOnlineScripted&)> setUp;
		bool flag;
		int32_t state;
		bool requested;
	};
	// Both of the last two rows end in STATE_FAILED but differ in the journal: without matchmaking
	// there is nobody to ask, while a service error comes out of a request that was made.
	const case_s cases[] = {
		{"signed in", [](zoxOnlineScripted&) {}, false, zoxSocialLobbyMgr::STATE_REQUESTING, true},
		{"asking with the flag", [](zoxOnlineScripted&) {}, true, zoxSocialLobbyMgr::STATE_IDLE, false},
		{"not signed in", [](zoxOnlineScripted& api) { api.SetSignedIn(false); }, false,
			zoxSocialLobbyMgr::STATE_NOT_SIGNED_IN, false},
		{"no user interface", [](zoxOnlineScripted& api) { api.SetAccessor(zoxOnlineScripted::ACCESSOR_USER, false); },
			false, zoxSocialLobbyMgr::STATE_NOT_SIGNED_IN, false},
		{"no matchmaking", [](zoxOnlineScripted& api) {
			 api.SetAccessor(zoxOnlineScripted::ACCESSOR_MATCHMAKING, false);
		 }, false, zoxSocialLobbyMgr::STATE_FAILED, false},
		{"a service error", [](zoxOnlineScripted& api) {
			 api.FailNext("Matchmaking.RequestLobbyList", zoxOnline::ERROR_RUNTIME);
		 }, false, zoxSocialLobbyMgr::STATE_FAILED, true},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		// A world of its own for each row, so that a removed accessor or an armed error does not
		// carry over to the next.
		zoxOnlineScriptedWorld world;
		zoxOnlineScripted& api = world.AddUser("frank");
		zoxSocialLobbyMgrGalaxy list;
		Act(&api, [&] {
			list.Init();
			// The condition is set after Init, so it is refresh that meets it, not the start of
			// the list.
			c.setUp(api);
			list.refresh(c.flag, 0);
		});
		EXPECT_EQ(list.getState(), c.state);
		EXPECT_EQ(api.Journaled("Matchmaking.RequestLobbyList allowFull=0"), c.requested);
		Act(&api, [&] { list.Shutdown(); });
	}
}

TEST_F(SocialLobbyList, ARefreshWhileRequestingAsksNothingMoreAndDataOfAnUnlistedLobbyIsIgnored) {
	Host("carol", 2);
	AsBob([this] { m_list.refresh(false, 0); });
	m_bob->ClearJournal();
	// Asks for mode 4, which would leave out carol's mode 2. That she is listed afterwards shows
	// that the first, unfiltered request stood.
	AsBob([this] { m_list.refresh(false, 4); });
	EXPECT_TRUE(m_bob->Journal().empty());
	PumpBob();
	PumpBob();
	ASSERT_EQ(Names(), std::vector<std::string>{"carol's lobby"});

	// A lobby bob never listed changes its data: nothing of it enters the list.
	m_list.m_bChanged = false;
	// Carol's id plus 1000 matches no record, as hers is the one lobby listed.
	AsBob([this] { m_list.OnLobbyData(m_hosts[0].id + 1000, 0); });
	EXPECT_FALSE(m_list.m_bChanged);
	EXPECT_EQ(Names(), std::vector<std::string>{"carol's lobby"});
}

// ReadLobbyData is called directly, without a service. The values come in key order: the first is
// the name, the second the players and the fifth the game mode. A number counts only if the whole
// text is one, so "3 players" gives 0, not 3.
TEST(SocialLobbyData, HostsTextsAndNumbersAreReadAsBoundedTextAndPlainDecimals) {
	const std::string longName(300, 'n');
	struct case_s {
		const char* what;
		const char* values[zoxSocialLobbyMgr::KEY_COUNT];
		std::string name;
		int32_t players;
		int32_t gameMode;
	};
	// 2147483648 is one more than a signed 32-bit number holds and reads as 0 instead of wrapping
	// to a negative. A tab or a line break becomes a space, an escape disappears, and a name of
	// 300 characters keeps its first 255.
	const case_s cases[] = {
		{"a whole record", {"alice's lobby", "3", "16", "alpha", "1", "v", "hash", "mods"}, "alice's lobby", 3, 1},
		{"missing keys", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, "", 0, 0},
		{"numbers with trailing text", {"x", "3 players", "16", "", "2x", "", "", ""}, "x", 0, 0},
		{"signed numbers", {"x", "-2", "16", "", "+4", "", "", ""}, "x", -2, 4},
		{"numbers beyond 32 bits", {"x", "99999999999", "16", "", "2147483648", "", "", ""}, "x", 0, 0},
		{"a bare sign", {"x", "-", "16", "", "+", "", "", ""}, "x", 0, 0},
		{"control characters; a lone escape goes", {"a\tb\nc\x1b", "1", "16", "", "1", "", "", ""}, "a b c", 1, 1},
		{"an overlong name", {longName.c_str(), "1", "16", "", "1", "", "", ""}, std::string(255, 'n'), 1, 1},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		zoxSocialLobbyMgr::lobby_t record;
		record.lobbyId = 42;
		// Filled beforehand so the checks can tell what a read touches: the mode's name has to be
		// cleared while the lobby id has to survive.
		record.gameModeName = "$LT_MENU_NEW_CreateGame9";
		zoxSocialLobbyMgr::ReadLobbyData(record, c.values);
		EXPECT_EQ(std::string(record.name.c_str()), c.name);
		EXPECT_EQ(record.players, c.players);
		EXPECT_EQ(record.gameMode, c.gameMode);
		EXPECT_EQ(record.lobbyId, 42u);
		EXPECT_TRUE(record.gameModeName.IsEmpty()) << "every data update empties the mode's name";
	}
}

}

namespace {

size_t Count(const std::string& text, const std::string& line) {
	size_t count = 0;
	for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
		++count;
	}
	return count;
}

}

// A host's data comes again with every change of any key, twice a second
// through a round: a listed lobby is written to the output once when its
// data arrives and once more each time it changes, never for the same data;
// its name only when that is what changed.
TEST_F(SocialLobbyList, ALobbysDataIsPrintedOnceEachTimeItChanges) {
	// Hosted before the recorder is put in, so the counts below start with bob's listing.
	Host("carol", 1);
	WarningRecordingApp app;
	zoxPlatformApp* const previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	AsBob([this] { m_list.refresh(false, 0); });
	PumpBob();
	PumpBob();
	ASSERT_EQ(Names(), std::vector<std::string>{"carol's lobby"});
	const uint64_t id = m_hosts[0].id;
	// The closing newline belongs to the text sought: without it the id 12 would also be found in
	// a line about 123.
	const std::string received = "Received data update for lobby " + std::to_string(id) + "\n";
	const std::string named = "Name for lobby " + std::to_string(id) + " is now 'carol's lobby'\n";
	const std::string renamed = "Name for lobby " + std::to_string(id) + " is now 'carol's den'\n";
	struct {
		const char* name;
		// The host's players after the step; 0: the same data asked again.
		int32_t players;
		// The lobby's new name, or null.
		const char* rename;
		// Totals since the refresh, not per step, as the recorded output is never cleared. The
		// first arrival has already printed one line of data and one of the name, so the data
		// count runs 1, 1, 2, 2, 3, 4 over the steps.
		size_t times;
		size_t namedTimes;
		size_t renamedTimes;
	} const steps[] = {
		{"the same data again", 0, nullptr, 1, 1, 0},
		{"and again", 0, nullptr, 1, 1, 0},
		{"a second player: the name is not said again", 2, nullptr, 2, 1, 0},
		{"the same again", 0, nullptr, 2, 1, 0},
		{"back to one", 1, nullptr, 3, 1, 0},
		{"a new name", 0, "carol's den", 4, 1, 1},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.name);
		if (step.players > 0) {
			Act(m_hosts[0].api, [&] { m_hosts[0].lobby.UpdateGameInfo("zPlayers", step.players); });
		}
		if (step.rename) {
			// The name is written straight to the service as the host, past the lobby object.
			Act(m_hosts[0].api, [&] { m_hosts[0].api->SetLobbyData(id, "name", step.rename); });
		}
		// Three requests bring the same data three times. After a change the first prints and the
		// other two must not, so a step adds one line, not three.
		for (int32_t pass = 0; pass < 3; ++pass) {
			AsBob([&] { m_bob->RequestLobbyData(id); });
			PumpBob();
		}
		EXPECT_EQ(Count(app.printed, received), step.times) << app.printed;
		EXPECT_EQ(Count(app.printed, named), step.namedTimes) << app.printed;
		EXPECT_EQ(Count(app.printed, renamed), step.renamedTimes) << app.printed;
	}
	zoxPlatform::cApp = previous;
}
