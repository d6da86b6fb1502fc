// Rich presence from the game's presence dictionary, mapped through
// "presence.txt" from an in-memory pack onto the scripted online service.
#include "social/zoxGalaxyRichPresence.h"

#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "online/zoxOnlineScripted.h"
#include "social/zoxSocialManager.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace richPresenceTest {

using presence_t = std::map<std::string, std::string>;

// Each test gets its own scripted service, installed as zoxOnline::cApi, and its own in-memory
// files, so presence.txt holds just what the test last passed to files.Set, or is absent if it
// never did.
class RichPresence : public ::testing::Test {
protected:
	void SetUp() override {
		// cApi is a global pointer to an object that dies with the fixture, so the previous value
		// is kept here and put back in TearDown.
		m_previousApi = zoxOnline::cApi;
		zoxOnline::cApi = &api;
	}
	void TearDown() override { zoxOnline::cApi = m_previousApi; }

	ScopedFakePlatformApp app;
	zoxOnlineScripted api;
	MemoryPakFiles files;

private:
	zoxOnline::IApi* m_previousApi = nullptr;
};

TEST_F(RichPresence, EachEntrySetsItsServiceKeyFromTheGameKeyTheDictionaryHolds) {
	struct {
		const char* name;
		const char* block;
		// What the service must hold afterwards, compared whole. An empty value is still a value:
		// mapName is "" in the dictionary, so "map" is set to "", while frags is absent, so
		// "score" is not set at all.
		presence_t set;
	} const cases[] = {
		{"one key each", "status details\nmap mapName\n", {{"status", "In main menu"}, {"map", ""}}},
		{"a game key the dictionary lacks", "status details\nscore frags\n", {{"status", "In main menu"}}},
		{"one game key to two service keys", "status details\nsummary details\n",
			{{"status", "In main menu"}, {"summary", "In main menu"}}},
		{"an empty block", "", {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Keys set by one case would still be there for the next and break the whole-map
		// comparison, so each case has its own service.
		zoxOnlineScripted fresh;
		zoxOnline::cApi = &fresh;
		files.Set("presence.txt", std::string("Presence_Galaxy\n{\n") + c.block + "}\n");
		// A presence object looks for the file only once, so reusing one would keep the first
		// case's mapping.
		zoxGalaxyRichPresence presence;
		zoxDict dictionary{{"details", "In main menu"}, {"mapName", ""}, {"token", "mainmenu"}};
		presence.SetPresence(dictionary);
		EXPECT_EQ(fresh.Presence(), c.set);
		// fresh is destroyed at the end of this pass, so cApi must stop pointing to it.
		zoxOnline::cApi = &api;
	}
}

TEST_F(RichPresence, TheGamesEventReachesItThroughTheManager) {
	files.Set("presence.txt", "Presence_Galaxy\n{\n\tstatus details\n\tcharacter characterName\n}\n");
	zoxGalaxyRichPresence presence;
	zoxDict dictionary{{"details", "Playing Single Player"}, {"characterName", "Didizorid"}};
	// The test never calls presence itself; the object only has to exist before the event is sent.
	zoxSocialManager::Delegate().Exec(zoxSocialEvents::SetPresence, dictionary);
	EXPECT_EQ(api.Presence(), (presence_t{{"status", "Playing Single Player"}, {"character", "Didizorid"}}));
}

TEST_F(RichPresence, WithoutTheFileNothingIsSetAndTheFileIsNotLookedForAgain) {
	zoxGalaxyRichPresence presence;
	zoxDict dictionary{{"details", "In main menu"}};
	presence.SetPresence(dictionary);
	// Loaded() tells that loading was tried, not that a file was found.
	EXPECT_TRUE(presence.Loaded());
	files.Set("presence.txt", "Presence_Galaxy\n{\n\tstatus details\n}\n");
	presence.SetPresence(dictionary);
	EXPECT_TRUE(api.Presence().empty());
}

TEST_F(RichPresence, AKeyTheServiceRefusesLeavesTheOthersSet) {
	files.Set("presence.txt", "Presence_Galaxy\n{\n\tstatus details\n}\nPresence_Galaxy\n{\n\ta details\n\tb details\n}\n");
	zoxGalaxyRichPresence presence;
	// Only one of the two calls for "a" and "b" fails, and the test checks the count, not which
	// key survived.
	api.FailNext("Friends.SetRichPresence", zoxOnline::ERROR_INVALID_ARGUMENT);
	zoxDict dictionary{{"details", "x"}};
	presence.SetPresence(dictionary);
	// The later block of a name wins; of its two keys one was refused.
	EXPECT_EQ(api.Presence().size(), 1u);
	// "status" stands only in the first block, so its absence shows that the two blocks are not
	// merged.
	EXPECT_EQ(api.Presence().count("status"), 0u);
}

TEST_F(RichPresence, TheReaderNamesUnknownGameKeysTheLobbysKeyAndAMissingBlock) {
	struct {
		const char* text;
		size_t entries;
		std::vector<std::string> problems;
	} const cases[] = {
		{"Presence_Galaxy { status details map mapName }", 2, {}},
		{"Presence_Galaxy { status score }", 1, {"\"status\" names \"score\", which the game does not set"}},
		{"Presence_Galaxy { connect token }", 1, {"\"connect\" is the lobby's own key"}},
		{"Presence { status details }", 0, {"no block \"Presence_Galaxy\""}},
	};
	for (const auto& c : cases) {
		files.Set("presence.txt", c.text);
		zoxDefManager defs;
		ASSERT_TRUE(defs.LoadFile("presence.txt", false));
		zoxArray<zoxGalaxyRichPresence::entry_s> entries;
		zoxArray<zoxStr> problems;
		// An entry with a problem is still counted: "status score" gives one entry and one
		// message.
		zoxGalaxyRichPresence::ReadEntries(defs, entries, &problems);
		EXPECT_EQ(entries.Length(), c.entries) << c.text;
		std::vector<std::string> texts;
		for (const zoxStr& problem : problems) {
			texts.push_back(problem.c_str());
		}
		EXPECT_EQ(texts, c.problems) << c.text;
	}
}

}
