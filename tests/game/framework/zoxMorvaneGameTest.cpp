// The game module's helpers against worked values: difficulty tables, music
// tracks, shockwaves, top and kill messages, start checks, the players'
// network simulation, teams, achievements and presence.
#include "audio/zoxMusic.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxArray.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameMode.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "support/DefinitionTexts.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMatrix.h"
#include "social/zoxSocialAchievements.h"
#include "social/zoxSocialManager.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/RecordingAchievements.h"
#include "support/RecordingMusic.h"

#include <gtest/gtest.h>

#include "support/CollisionLevels.h"
#include "support/LevelLayout.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// A team rule set, registered for the kill-message cases.
class TeamMode : public zoxGameMode {
	ZOX_DECLARE_CLASS(TeamMode)

public:
	// The kill-message case puts this type in slot 5 of the mode table; this answer is what
	// separates a kill on the killer's own team from an ordinary one there.
	bool TeamGame() override { return true; }
};
ZOX_IMPLEMENT_CLASS(TeamMode, zoxGameMode)

// A rule set without teams, for the other modes of the cases.
class PlainMode : public zoxGameMode {
	ZOX_DECLARE_CLASS(PlainMode)
};
ZOX_IMPLEMENT_CLASS(PlainMode, zoxGameMode)

namespace {

// Keeps the presence each "SetPresence" carries.
struct presenceWatch_s {
	// Assigned into a member because the cases read the values after SetPresence has returned; the
	// counter shows that the event arrived once and not merely that some value is there.
	void OnPresence(zoxDict& presence) { last = presence; calls += 1; }
	zoxDict last;
	int32_t calls = 0;
};

// Returns a std::string and not a pointer, since the zoxStr it reads into dies with the call, and
// so that EXPECT_EQ compares text instead of addresses.
std::string Value(const zoxDict& dict, const char* key) {
	zoxStr value;
	dict.GetString(key, value);
	return value.c_str();
}

class MorvaneGameTest : public ::testing::Test {
protected:
	// Swaps the global music and achievement pointers for the fixture's recorders, then brings the
	// shared game to a known state. The previous pointers are kept for TearDown to put back.
	void SetUp() override {
		m_previousMusic = zox::cMusic;
		zox::cMusic = &music;
		m_previousAchievements = zoxSocial::cAchievements;
		zoxSocial::cAchievements = &achievements;
		DefinitionTexts::Clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetGameMode(0);
		// The game object outlives each case, so its player slots are wiped by hand; otherwise a
		// bike, widget or team from an earlier case would count in this one. Team -1 lies outside
		// the ids 0 to 3 that the team cases use.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			player->m_pTopMsg = nullptr;
			player->m_team = -1;
			player->m_bInGame = false;
			player->m_bPresent = false;
			player->m_state = zoxPlayer::STATE_FREE;
		}
		// The cvar is set before InitLocalPlayers, which sets up that many local players; the
		// kill-message case repeats the pair with 3.
		g_desiredlocalplayers().Force("1");
		game.InitLocalPlayers();
	}
	void TearDown() override {
		// By now the test body has returned and its widget arrays are gone, so m_pTopMsg would
		// dangle. The bikes are removed just below, so m_pActor is dropped first as well.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_pTopMsg = nullptr;
			game.GetPlayer(id)->m_pActor = nullptr;
		}
		game.RemoveAllGameObjects();
		zoxMorvaneGame::GetLevel().Reset();
		// The recorders are members of this fixture. The globals must stop pointing at them before
		// the fixture is destroyed.
		zox::cMusic = m_previousMusic;
		zoxSocial::cAchievements = m_previousAchievements;
		DefinitionTexts::Clear();
		g_desiredlocalplayers().Force("1");
		game.InitLocalPlayers();
		// The mode is chosen before the object is made, so the rule object left by a case,
		// possibly one of the test types above, gives way to one for mode 0.
		game.SetGameMode(0);
		game.NewGameModeObject();
	}

	// Looks the cvar up by name at each call and dereferences the result unchecked, so the name
	// must be registered before the fixture is used.
	static zoxCvar& g_desiredlocalplayers() { return *zox::cCvars->Get("g_desiredlocalplayers"); }

	// Player id in the game as an active player with a bike at a position.
	zoxPuppet* Join(int32_t id, const zoxVec3& position, const char* name, uint32_t group = 0) {
		// Sets the flags on both sides, player and bike, because the start checks test m_bInGame
		// and m_bInPlay separately. The cases build a level with MakeLevel before calling this,
		// since the bike is linked into one of its groups.
		zoxPlayer* player = game.GetPlayer(id);
		zoxPuppet* bike = new zoxPuppet;
		bike->m_pOwner = player;
		bike->m_bInPlay = true;
		bike->m_vOrigin = position;
		bike->SetAndLinkGroup(group);
		player->m_pActor = bike;
		player->m_bInGame = true;
		player->m_bPresent = true;
		player->m_state = zoxPlayer::STATE_ACTIVE;
		player->m_name = name;
		return bike;
	}

	zoxMorvaneLevel* MakeLevel(uint32_t groups) {
		levelSlot_t& level = zoxMorvaneGame::GetLevel();
		// The slot takes the new level over and lets go of the one before it. The returned pointer
		// is therefore good until the next Reset or MakeLevel.
		level.Reset(new zoxMorvaneLevel());
		LevelLayout::BuildRow(*level, groups);
		return level.Get();
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	RecordingMusic music;
	RecordingAchievements achievements;
	// As members, both fakes exist before SetUp and outlive TearDown, so the set-up and clean-up
	// calls into the game also run against them.
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;

private:
	zoxMusic* m_previousMusic = nullptr;
	zoxSocialAchievements* m_previousAchievements = nullptr;
};

}

TEST_F(MorvaneGameTest, DifficultyTablesFollowTheSetting) {
	zoxCvar* difficulty = zox::cCvars->Get("g_difficulty");
	ASSERT_NE(difficulty, nullptr);
	const struct {
		int32_t level;
		float scale;
		float damage;
		float health;
	} rows[] = {{0, 0.25f, 0.25f, 0.5f}, {1, 1.0f, 0.5f, 1.0f}, {2, 1.75f, 0.95f, 1.25f}, {3, 2.75f, 1.9f, 1.5f}};
	for (const auto& row : rows) {
		// Sets the cvar and then reads the four getters, so a getter that kept an earlier value
		// would fail from the second row on.
		difficulty->Set(row.level);
		EXPECT_EQ(zoxMorvaneGame::GetDifficulty(), row.level);
		EXPECT_FLOAT_EQ(zoxMorvaneGame::GetDifficultyScale(), row.scale) << row.level;
		EXPECT_FLOAT_EQ(zoxMorvaneGame::GetEnemyDamageModifier(), row.damage) << row.level;
		EXPECT_FLOAT_EQ(zoxMorvaneGame::GetEnemyHealthScaleModifier(), row.health) << row.level;
	}
	// The rows end at 3, so 7 has to be held to the last index; the expected 2.75 is the scale of
	// row 3.
	difficulty->Force("7");
	EXPECT_FLOAT_EQ(zoxMorvaneGame::GetDifficultyScale(), 2.75f) << "a value beyond the table reads its last row";
	// The cvar is global, so it is moved off the out-of-range 7 before other cases read it.
	difficulty->Set(1);
}

TEST_F(MorvaneGameTest, MusicTracksArePickedByNumberOrByHash) {
	// The process id in the folder name keeps test programs running at the same time from deleting
	// each other's files.
	const std::filesystem::path base = std::filesystem::temp_directory_path() / ("zoxMusicTracks_" + std::to_string(::getpid()));
	std::filesystem::create_directories(base / "music" / "OGG");
	// The contents are a dummy byte because the recorder notes the name it is asked to play. The
	// numbers are picked to be confusable: 3 also ends the prefix of 13_boss.ogg, and 1 also
	// starts it.
	for (const char* name : {"01_intro.ogg", "03_cave.ogg", "13_boss.ogg"}) {
		std::ofstream(base / "music" / "OGG" / name) << "x";
	}
	// Copied into a std::string before the Force below, since a pointer into the cvar's own text
	// need not survive the change.
	const std::string savedBase = zf_basepath.GetString().c_str();
	zf_basepath.Force(base.string().c_str());

	const struct {
		unsigned track;
		const char* played;
	} cases[] = {{3, "music/OGG/03_cave.ogg"}, {1, "music/OGG/01_intro.ogg"}, {13, "music/OGG/13_boss.ogg"}, {30, nullptr}};
	// The number matches as a two-digit prefix: 3 finds 03_cave.ogg and not 13_boss.ogg. Track 30
	// has no file, and then nothing is played, not even a substitute.
	for (const auto& c : cases) {
		music.played.clear();
		zoxMorvaneGame::PlayMusicTrack(c.track);
		if (c.played) {
			// Asserted rather than expected, because the next line indexes the first entry and
			// would read past an empty list.
			ASSERT_EQ(music.played.size(), 1u) << c.track;
			EXPECT_EQ(music.played[0], c.played) << c.track;
			EXPECT_TRUE(music.looped);
		} else {
			EXPECT_TRUE(music.played.empty()) << c.track;
		}
	}

	music.played.clear();
	zoxMorvaneGame::PlayMusicTrackHash(zoxStr("levels/alpha/alpha"));
	zoxMorvaneGame::PlayMusicTrackHash(zoxStr("levels/alpha/alpha"));
	ASSERT_EQ(music.played.size(), 2u);
	EXPECT_EQ(music.played[0], music.played[1]) << "one name, one track";
	zoxArray<zoxStr> files;
	files.Add(zoxStr("a"));
	files.Add(zoxStr("b"));
	files.Add(zoxStr("c"));
	const zoxStr name("some level");
	// The pick is the name's hash modulo the number of files: with three files a hash of 7 would
	// give index 1, "b". Adding or removing a file can therefore change which track a level gets.
	EXPECT_STREQ(zoxMorvaneGame::FindMusicTrackHash(files, name).c_str(), files[name.Hash() % 3].c_str());

	// The folder is emptied but still exists, which is the case where hash modulo count has no
	// answer because the count is zero.
	std::filesystem::remove_all(base / "music" / "OGG");
	std::filesystem::create_directories(base / "music" / "OGG");
	music.played.clear();
	zoxMorvaneGame::PlayMusicTrackHash(zoxStr("anything"));
	EXPECT_TRUE(music.played.empty()) << "an empty folder plays nothing";
	zf_basepath.Force(savedBase.c_str());
	std::filesystem::remove_all(base);
}

TEST_F(MorvaneGameTest, AShockwaveFallsOffWithDistanceAndPushesBikesLess) {
	// Worked: radius 25, damage 100, 50 units away: (100 - 50 * 100 / 100) = 50.
	const struct {
		float distance;
		bool bike;
		bool flat;
		float damage;
		float push;
	} cases[] = {
		{50.0f, true, false, 50.0f, 20.0f},  // 50 / 10 * (8 - 4)
		{50.0f, false, false, 50.0f, 50.0f}, // 50 / 4 * (8 - 4)
		{50.0f, true, true, 50.0f, 5.0f},
		{0.5f, true, false, 99.5f, 0.0f},    // closer than 1: no push
		{100.0f, true, false, 0.0f, 0.0f},   // at the reach
		{101.0f, true, false, 0.0f, 0.0f},   // beyond it
	};
	for (const auto& c : cases) {
		// Both 100s, reach and damage, make one unit of distance cost one point of damage. At 101
		// the plain formula would give -1, yet 0 is expected, so the result must not turn into
		// healing. The flat row's push is 50 / 10 = 5, without the factor of 4 in the first row.
		const zoxMorvaneGame::shockwaveHit_s hit = zoxMorvaneGame::ShockwaveAt(c.distance, 100.0f, 100.0f, c.bike, c.flat);
		EXPECT_NEAR(hit.damage, c.damage, 1e-4f) << c.distance;
		EXPECT_NEAR(hit.push, c.push, 1e-4f) << c.distance << (c.bike ? " bike" : " object");
	}
}

TEST_F(MorvaneGameTest, AShockwaveReachesOnlyWhatItCanSee) {
	// Three rooms with their trees, each seeing the others; a wall across
	// x = -31..-30 in the first. Group 2 is listed but out of hearing, 500 away.
	CollisionLevels::layout_s rooms;
	// The rooms stand side by side along x. The wall spans y from -100 to 100, so the straight
	// line from the centre to the object at (-60, 20, 0) runs into it.
	rooms.rooms.push_back({zoxBound(-1000, -1000, -1000, 1000, 1000, 1000), {zoxBound(-31, -100, -1000, -30, 100, 1000)}});
	rooms.rooms.push_back({zoxBound(1000, -1000, -1000, 3000, 1000, 1000), {}});
	rooms.rooms.push_back({zoxBound(3000, -1000, -1000, 5000, 1000, 1000), {}});
	zoxMorvaneLevel* level = MakeLevel(1);
	// Build reports trouble as text, so an empty string means the rooms and their trees are in
	// place.
	ASSERT_EQ(CollisionLevels::Build(*level, rooms), "");
	// 500 is more than the blast's reach of 100, so the whole group is passed over, although its
	// object stands just 50 units from the centre.
	level->Group(0).soundDistances[2] = 500.0f;

	struct object_s {
		const char* what;
		zoxVec3 position;
		uint32_t group;
		bool bike;
		uint32_t objectFlags;
		uint32_t actorFlags;
		bool hit;
	};
	const object_s objects[] = {
		{"bike at 50", {50, 0, 0}, 0, true, 0, 0, true},
		{"object at 50 in a reached group", {0, 50, 0}, 1, false, 0, 0, true},
		{"behind the wall", {-60, 20, 0}, 0, false, 0, 0, false},
		{"in a group out of hearing", {0, -50, 0}, 2, false, 0, 0, false},
		{"flag bit 8", {0, 0, 50}, 0, false, 1u << 8, 0, false},
		{"flag bit 17", {0, 0, -50}, 0, false, 1u << 17, 0, false},
		{"hidden", {-50, 0, 0}, 0, false, 0, zoxActor::FLAG_HIDDEN, false},
		{"beyond the reach", {101, 0, 0}, 0, false, 0, 0, false},
	};
	std::vector<zoxMorvaneObject*> made;
	for (const object_s& o : objects) {
		zoxMorvaneObject* object = o.bike ? new zoxPuppet : new zoxMorvaneObject;
		object->m_vOrigin = o.position;
		// The ship flags are added to those the constructor set, while the actor flags replace
		// theirs. The rows for bits 8 and 17 thus differ from a normal object by that one bit.
		object->m_dwShipFlags |= o.objectFlags;
		object->m_dwFlags = o.actorFlags;
		// The group is given by hand and not derived from the position: the object in group 1
		// stands inside the first room's bounds. This lets the rows vary group and distance
		// independently.
		object->SetAndLinkGroup(o.group);
		made.push_back(object);
	}
	zoxMorvaneObject* source = new zoxMorvaneObject;
	source->SetAndLinkGroup(0);

	zoxMorvaneGame::ShockwaveDamage(zoxVec3(0, 0, 0), 25.0f, source, 100.0f, 0, 0, true, false);
	for (size_t i = 0; i < made.size(); ++i) {
		EXPECT_EQ(made[i]->m_iDamageCount, objects[i].hit ? 1 : 0) << objects[i].what;
	}
	EXPECT_EQ(source->m_iDamageCount, 0) << "the source is left alone when asked";
	EXPECT_NEAR(made[0]->m_fLastDamage, 50.0f / 1.1833333f, 1e-3f) << "about 42.25 in game units";
	EXPECT_EQ(made[0]->m_pLastDamageSource, source);
	// The push points from the centre to the object: the bike at (50, 0, 0) gains 20 along x, and
	// the plain object at (0, 50, 0) gains 50 along y for the same 50 damage.
	EXPECT_NEAR(made[0]->m_vVelocity.x, 20.0f, 1e-3f);
	EXPECT_NEAR(made[1]->m_vVelocity.y, 50.0f, 1e-3f);

	// Not ignored, the source at the centre takes full damage and no push.
	zoxGameObject* plain = new zoxActor;
	// Nothing has moved since the first blast, as no tick has run, so distances are unchanged. At
	// distance 0 the source loses nothing to falloff: 100 / 1.1833333 is about 84.51.
	zoxMorvaneGame::ShockwaveDamage(zoxVec3(0, 0, 0), 25.0f, source, 100.0f, 0, 0, false, false);
	EXPECT_EQ(source->m_iDamageCount, 1);
	EXPECT_NEAR(source->m_fLastDamage, 100.0f / 1.1833333f, 1e-3f);
	EXPECT_EQ(source->m_vVelocity, zoxVec3(0, 0, 0));
	// The earlier blasts left a real source on this bike, so finding null afterwards proves that
	// the field was overwritten and not just never set.
	zoxMorvaneGame::ShockwaveDamage(zoxVec3(0, 0, 0), 25.0f, plain, 100.0f, 0, 0, false, false);
	EXPECT_EQ(made[0]->m_pLastDamageSource, nullptr) << "a source that is no level object is handed on as none";
	// The count is taken here because earlier blasts already raised it; the check is that it does
	// not move.
	const int32_t before = made[0]->m_iDamageCount;
	zoxMorvaneGame::ShockwaveDamage(zoxVec3(0, 0, 0), 25.0f, source, 0.0f, 0, 0, false, false);
	EXPECT_EQ(made[0]->m_iDamageCount, before) << "no damage, no shockwave";
}

TEST_F(MorvaneGameTest, TopMessagesReachActivePlayersWithAWidget) {
	zoxMorvaneHudTopMsg widgets[3] = {zoxMorvaneHudTopMsg(game.GetPlayer(0)), zoxMorvaneHudTopMsg(game.GetPlayer(1)),
		zoxMorvaneHudTopMsg(game.GetPlayer(2))};
	for (int32_t id = 0; id < 3; ++id) {
		// Widget and state are both needed for delivery. Player 1 below lacks the state and player
		// 3 the widget, so each condition is tested alone.
		game.GetPlayer(id)->m_pTopMsg = &widgets[id];
		game.GetPlayer(id)->m_state = zoxPlayer::STATE_ACTIVE;
	}
	game.GetPlayer(1)->m_state = zoxPlayer::STATE_LOCAL; // not ready for messages
	game.GetPlayer(3)->m_state = zoxPlayer::STATE_ACTIVE; // no widget

	zoxMorvaneGame::AddTopMessage("$hello", zoxColor::green, 120);
	// The slot number moves on after a message is stored, so 1 means one message, held in slot 0,
	// and 0 means none came.
	EXPECT_EQ(static_cast<int32_t>(widgets[0].CurrentSlot()), 1);
	EXPECT_EQ(static_cast<int32_t>(widgets[1].CurrentSlot()), 0);
	EXPECT_EQ(static_cast<int32_t>(widgets[2].CurrentSlot()), 1);
	EXPECT_STREQ(widgets[2].Message(0).text.c_str(), "$hello");
	EXPECT_EQ(widgets[2].Message(0).holdTime, 120);

	// This overload takes a player id and a string number, and turns 17 into the text key
	// "$str_17". Player 0's slot staying at 1 shows that the message went to one player.
	zoxMorvaneGame::AddTopMessage(2, 17, zoxColor::red, 60);
	EXPECT_EQ(static_cast<int32_t>(widgets[2].CurrentSlot()), 2);
	EXPECT_STREQ(widgets[2].Message(1).text.c_str(), "$str_17");
	EXPECT_EQ(static_cast<int32_t>(widgets[0].CurrentSlot()), 1);
	zoxMorvaneGame::AddTopMessage(game.GetPlayer(0), "$one", zoxColor::red, 60);
	// Addressing player 1 directly does not get round the state check, and id 99 is dropped
	// without touching a player.
	zoxMorvaneGame::AddTopMessage(1, "$one", zoxColor::red, 60);
	zoxMorvaneGame::AddTopMessage(99, "$nobody", zoxColor::red, 60);
	EXPECT_EQ(static_cast<int32_t>(widgets[0].CurrentSlot()), 2);
	EXPECT_EQ(static_cast<int32_t>(widgets[1].CurrentSlot()), 0);
}

TEST_F(MorvaneGameTest, KillMessagesDependOnWhoIsWatching) {
	MakeLevel(1);
	g_desiredlocalplayers().Force("3");
	game.InitLocalPlayers();
	zoxMorvaneHudTopMsg widgets[3] = {zoxMorvaneHudTopMsg(game.GetPlayer(0)), zoxMorvaneHudTopMsg(game.GetPlayer(1)),
		zoxMorvaneHudTopMsg(game.GetPlayer(2))};
	const char* const names[] = {"Ann", "Bo", "Cy"};
	for (int32_t id = 0; id < 3; ++id) {
		Join(id, zoxVec3(0, 0, 0), names[id]);
		game.GetPlayer(id)->m_pTopMsg = &widgets[id];
	}
	// Every line is shown in red for 300 ticks; untranslated keys read as written.
	struct kill_s {
		const char* what;
		int32_t mode;
		int32_t killer;  // -1: none
		int32_t victim;
		bool bounty;
		bool sameTeam;
		const char* lines[3];
	};
	// The three lines belong to viewers 0, 1 and 2: the killer, the victim and a bystander. In the
	// suicide row there is no killer, so viewer 0 reads the bystander's line. The blank after "Bo
	// " is part of the text, left when no ending follows the victim's name.
	const kill_s cases[] = {
		{"suicide in free-for-all", 1, -1, 1, false, false,
			{"Bo $LT_DEATHMETHOD_KILLED $HIMSELF", "$YOU_KILLED_YOURSELF_HOW", "Bo $LT_DEATHMETHOD_KILLED $HIMSELF"}},
		{"a kill in free-for-all", 1, 0, 1, false, false,
			{"$YOU $LT_DEATHMETHOD_KILLED Bo ", "$SOMEONE_KILLED_YOU", "Ann $LT_DEATHMETHOD_KILLED Bo "}},
		{"a bounty kill", 3, 0, 1, true, false,
			{"$YOU $LT_DEATHMETHOD_KILLED Bo $WITH_THE_BOUNTY", "$SOMEONE_KILLED_YOU", "Ann $LT_DEATHMETHOD_KILLED Bo $WITH_THE_BOUNTY"}},
		{"no points without the bounty", 4, 0, 1, false, false,
			{"$NO_POINTS_FOR_KILLING_PLAYER_WITHOUT_THE_BOUNTY", "$SOMEONE_KILLED_YOU", "Ann $LT_DEATHMETHOD_KILLED Bo "}},
		{"a team kill", 5, 0, 1, false, true,
			{"$YOU $LT_DEATHMETHOD_KILLED Bo $ON_YOUR_OWN_TEAM", "$SOMEONE_KILLED_YOU", "Ann $LT_DEATHMETHOD_KILLED Bo $ON_HIS_OWN_TEAM"}},
		{"an enemy kill in a team game", 5, 0, 1, true, false,
			{"$YOU $LT_DEATHMETHOD_KILLED Bo ", "$SOMEONE_KILLED_YOU", "Ann $LT_DEATHMETHOD_KILLED Bo "}},
	};
	zoxRTTI* savedModes[GAMEMODE_COUNT];
	// Slot 0 is neither saved nor replaced, so savedModes[0] stays unset; the loop that restores
	// the table must start at 1 too.
	for (int32_t mode = 1; mode < GAMEMODE_COUNT; ++mode) {
		savedModes[mode] = zoxGameLocal::gameModeObjects[mode];
		zoxGameLocal::gameModeObjects[mode] = mode == 5 ? &TeamMode::info : &PlainMode::info;
	}
	for (const kill_s& c : cases) {
		game.SetGameMode(c.mode);
		game.NewGameModeObject();
		zoxPlayer* victim = game.GetPlayer(c.victim);
		zoxPlayer* killer = c.killer >= 0 ? game.GetPlayer(c.killer) : nullptr;
		// Assigned whole instead of adding a bit, so the bounty from one row does not carry over
		// into the next, which expects none.
		victim->m_pActor->m_dwShipFlags = c.bounty ? (zoxMorvaneObject::DEFAULT_FLAGS | zoxMorvaneObject::OBJFLAG_BOUNTY) : zoxMorvaneObject::DEFAULT_FLAGS;
		game.GetPlayer(0)->m_team = 0;
		// Teams are set in every row, but they change the wording in mode 5 alone, whose rules
		// answer TeamGame with true. Viewer 2 is on team 2, so the bystander shares a side with
		// neither.
		victim->m_team = c.sameTeam ? 0 : 1;
		game.GetPlayer(2)->m_team = 2;
		for (zoxMorvaneHudTopMsg& widget : widgets) {
			// Assigning a new widget in place empties it while its address, which the player's
			// m_pTopMsg holds, stays the same. Each row's line then lands in slot 0.
			widget = zoxMorvaneHudTopMsg(widget.m_pPlayer);
		}
		zoxMorvaneGame::AddObituary(killer, victim);
		for (int32_t viewer = 0; viewer < 3; ++viewer) {
			ASSERT_EQ(static_cast<int32_t>(widgets[viewer].CurrentSlot()), 1) << c.what << " / viewer " << viewer;
			EXPECT_STREQ(widgets[viewer].Message(0).text.c_str(), c.lines[viewer]) << c.what << " / viewer " << viewer;
			EXPECT_EQ(widgets[viewer].Message(0).color, zoxColor::red);
			EXPECT_EQ(widgets[viewer].Message(0).holdTime, 300);
		}
	}
	// Put back before TearDown runs, because its NewGameModeObject call works from this table.
	for (int32_t mode = 1; mode < GAMEMODE_COUNT; ++mode) {
		zoxGameLocal::gameModeObjects[mode] = savedModes[mode];
	}
	for (zoxMorvaneHudTopMsg& widget : widgets) {
		widget = zoxMorvaneHudTopMsg(widget.m_pPlayer);
	}
	zoxMorvaneGame::AddObituary(game.GetPlayer(0), nullptr);
	EXPECT_EQ(static_cast<int32_t>(widgets[0].CurrentSlot()), 0) << "no victim, no message";
}

TEST_F(MorvaneGameTest, StartChecksLookForOtherBikesNearOrInSight) {
	zoxMorvaneLevel* level = MakeLevel(3);
	LevelLayout::SetVisible(*level, 1, 2);
	// The row sets the group and leaves the rest at its defaults; the 1535 and 1537 used below are
	// distances from the origin.
	levelStartPos_s start;
	start.group = 2;
	level->m_startPositions.Add(start);
	zoxPlayer* me = game.GetPlayer(0);
	Join(0, zoxVec3(0, 0, 0), "me", 2);
	// Read these two results against their names: true means that another player's bike was found
	// near the start or in sight of it, and false that none was. A caller choosing a free start
	// must look for false.
	EXPECT_FALSE(zoxMorvaneGame::IsStartPosVacant(me, 0)) << "the asking player's own bike does not count";
	EXPECT_FALSE(zoxMorvaneGame::IsStartPosVacantVisibleGroup(me, 0));

	zoxPuppet* other = Join(5, zoxVec3(1535, 0, 0), "other", 0);
	EXPECT_TRUE(zoxMorvaneGame::IsStartPosVacant(me, 0)) << "within 1536 units";
	EXPECT_FALSE(zoxMorvaneGame::IsStartPosVacantVisibleGroup(me, 0)) << "group 0 does not see group 2";
	// Only the position changes, not the group link, so the near check flips while the bike still
	// belongs to group 0.
	other->m_vOrigin = zoxVec3(1537, 0, 0);
	EXPECT_FALSE(zoxMorvaneGame::IsStartPosVacant(me, 0));
	other->SetAndLinkGroup(1);
	// The bike is still 1537 units away, so the visibility check goes by groups and ignores
	// distance.
	EXPECT_TRUE(zoxMorvaneGame::IsStartPosVacantVisibleGroup(me, 0)) << "group 1 sees group 2";
	// Each condition is broken on its own and then repaired, so that every false below has a
	// single cause.
	other->m_bInPlay = false;
	EXPECT_FALSE(zoxMorvaneGame::IsStartPosVacantVisibleGroup(me, 0)) << "a bike out of play";
	other->m_bInPlay = true;
	game.GetPlayer(5)->m_bInGame = false;
	EXPECT_FALSE(zoxMorvaneGame::IsStartPosVacantVisibleGroup(me, 0)) << "a player not in the game";
	// One start was added, so index 7 is out of range. It answers false, the same as a start with
	// no bike about, so the result cannot tell the two apart.
	EXPECT_FALSE(zoxMorvaneGame::IsStartPosVacant(me, 7)) << "no such start";
	zoxVec3 point(0, 0, 0);
	EXPECT_FALSE(zoxMorvaneGame::CheckForMines(point));
	EXPECT_FALSE(zoxMorvaneGame::CheckForGravwells(point));
}

TEST_F(MorvaneGameTest, NetworkPlayersRunOncePerTickOrOncePerWaitingCommand) {
	MakeLevel(1);
	Join(0, zoxVec3(0, 0, 0), "local");
	zoxPlayer* remote = game.GetPlayer(4);
	Join(4, zoxVec3(0, 0, 0), "remote");
	// The three commands carry different mouse values, so the last one left in m_cmd shows that
	// the queue was worked through in order: 7, 8, then 9.
	for (int32_t dx : {7, 8, 9}) {
		zoxPlayerCommandBuffer::cmdBuff_S record;
		record.cmd.m_mouseX = dx;
		remote->m_cmdBuffer.BufferInput(record);
	}
	zoxPlayer* local = game.GetPlayer(0);
	// Compared as differences, since SetUp does not reset the tick counters.
	const int32_t localTicks = local->m_iTicks;
	const int32_t remoteTicks = remote->m_iTicks;
	network.net.netgame = true;
	network.net.server = true;
	zoxMorvaneGame::RunNetworkPlayers();
	EXPECT_EQ(local->m_iTicks, localTicks + 1) << "the server's own client runs once";
	EXPECT_EQ(remote->m_iTicks, remoteTicks + 3) << "a remote player runs once per waiting command";
	EXPECT_EQ(remote->m_cmdBuffer.GetInputCount(), 0);
	EXPECT_EQ(remote->m_cmd.m_mouseX, 9);

	network.net.server = false;
	network.net.client = true;
	// The queue was drained above, yet the remote player still gains a tick: on a client the count
	// of waiting commands does not decide how often a player runs.
	zoxMorvaneGame::RunNetworkPlayers();
	EXPECT_EQ(remote->m_iTicks, remoteTicks + 4) << "a client runs every player once";
	network.net.netgame = false;
	network.net.client = false;
}

TEST_F(MorvaneGameTest, TeamsHaveNamesAndColours) {
	const struct {
		int32_t team;
		const char* name;
		zoxColor colour;
	} teams[] = {
		{0, "$LT_MENU_NEW_Team1", zoxColor(255, 64, 64, 255)},
		{1, "$LT_MENU_NEW_Team2", zoxColor(64, 255, 64, 255)},
		{2, "$LT_MENU_NEW_Team3", zoxColor(64, 64, 255, 255)},
		{3, "$LT_MENU_NEW_Team4", zoxColor(255, 255, 64, 255)},
	};
	// Ids count from 0 while the keys count from 1, so team 0 is "Team1". The name comes back as
	// an untranslated key.
	for (const auto& t : teams) {
		EXPECT_STREQ(zoxMorvaneGame::GetTeamName(t.team), t.name);
		EXPECT_EQ(zoxMorvaneGame::GetTeamColor(t.team), t.colour) << t.team;
	}
}

TEST_F(MorvaneGameTest, BountiesUnlockTheirAchievement) {
	const struct {
		unsigned type;
		const char* achievement;
	} cases[] = {{23, "ACH_AVATAR"}, {27, "ACH_BOUNTY_1"}, {41, "ACH_BOUNTY_5"}, {55, "ACH_BOUNTY_17"},
		{104, "ACH_MALDROID"}, {42, nullptr}, {22, nullptr}, {103, nullptr}};
	// The numbering has gaps, so it cannot be computed: from type 27 to 41 is 14 steps, but the
	// achievement goes from 1 to 5. Types 22, 42 and 103 sit right beside valid ones and must
	// unlock nothing.
	for (const auto& c : cases) {
		achievements.unlocked.clear();
		zoxMorvaneGame::UnlockBountyAchievement(c.type);
		if (c.achievement) {
			EXPECT_EQ(achievements.unlocked, std::vector<std::string>{c.achievement}) << c.type;
		} else {
			EXPECT_TRUE(achievements.unlocked.empty()) << c.type;
		}
	}
}

TEST_F(MorvaneGameTest, AllSkinsCountOnlyTheSkinsThatNeedUnlocking) {
	// The skin without a statID needs no unlocking and must not hold the achievement back; the
	// other is tied to the profile entry "stat.skin_4".
	DefinitionTexts::Load({{"defs/playerSkins.txt", "open { }\nlocked { statID 4 }\n"}});
	zoxMorvaneProfile* profile = zoxGame::cProfile;
	profile->Reset();
	zoxMorvaneGame::CheckAllSkinsUnlocked();
	EXPECT_TRUE(achievements.unlocked.empty()) << "skin 4 is not unlocked";
	profile->SetStat("stat.skin_4", 1);
	zoxMorvaneGame::CheckAllSkinsUnlocked();
	EXPECT_EQ(achievements.unlocked, std::vector<std::string>{"ACH_UNLOCKALLCHARS"});
	// The recorder is not cleared between the two calls, so a repeated unlock would show up as a
	// second entry.
	zoxMorvaneGame::CheckAllSkinsUnlocked();
	EXPECT_EQ(achievements.unlocked.size(), 1u) << "not unlocked twice";
	profile->Reset();
}

TEST_F(MorvaneGameTest, PresenceTellsWhatThePlayerIsDoing) {
	presenceWatch_s watch;
	// The delegate keeps a pointer to this local variable, so it has to be unregistered before the
	// function ends.
	zoxSocialManager::Delegate().Register(zoxSocialEvents::SetPresence, &watch, &presenceWatch_s::OnPresence);
	game.GetPlayer(0)->m_skin = "razor";

	zoxMorvaneGame::SetPresence();
	ASSERT_EQ(watch.calls, 1);
	const struct {
		const char* key;
		const char* value;
	} menu[] = {{"token", "mainmenu"}, {"details", "In main menu"}, {"state", ""}, {"partySize", "1"},
		{"maxPartySize", "1"}, {"mapName", ""}, {"mapFile", ""}, {"characterName", "razor"}};
	// No skin definitions are loaded yet, so the character name falls back to the raw skin id,
	// "razor"; with them it becomes the translated name further down.
	for (const auto& row : menu) {
		EXPECT_EQ(Value(watch.last, row.key), row.value) << row.key;
	}
	EXPECT_TRUE(network.net.gameInfo.empty()) << "only a server has a lobby to update";

	// The skin's name is a text key, as the pack's are.
	DefinitionTexts::Load({{"defs/playerSkins.txt", "razor { prettyName \"$skin_razor\" }\n"},
		{"defs/levels.txt", "MP_Level 200 { filename \"arena/arena\" }\n"}});
	{
		// The in-memory file is needed just while OnGameStart reads it. The checks after this
		// block use the translations already loaded.
		MemoryPakFiles texts;
		texts.Set("localization/loc_english.txt", "skin_razor = \"Razor Vance\"\n");
		static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->OnGameStart();
	}
	zoxMorvaneLevel* level = MakeLevel(1);
	// The two names end up in different places: the lobby's zMap carries "arena", while the
	// presence's mapName carries "The Arena". The index 200 and the path "arena/arena" come from
	// the MP_Level definition.
	level->m_levelName = "arena";
	level->m_missionName = "The Arena";
	Join(0, zoxVec3(0, 0, 0), "a");
	Join(1, zoxVec3(0, 0, 0), "b");
	Join(2, zoxVec3(0, 0, 0), "c");
	game.SetGameMode(1);
	network.net.server = true;
	zoxMorvaneGame::SetPresence();
	const struct {
		const char* key;
		const char* value;
	} match[] = {{"token", "multiplayer"}, {"details", "Playing Multiplayer"}, {"state", "Multiplayer"},
		{"partySize", "3"}, {"maxPartySize", "16"}, {"mapName", "The Arena"}, {"mapFile", "arena/arena"},
		{"characterName", "Razor Vance"}};
	for (const auto& row : match) {
		EXPECT_EQ(Value(watch.last, row.key), row.value) << row.key;
	}
	// The whole list is compared, so the order of the entries matters as well as their values. The
	// 3 is the number of players joined above.
	EXPECT_EQ(network.net.gameInfo, (std::vector<std::string>{"zPlayers=3", "zMaxPlayers=16", "zMap=arena",
										"zMapIndex=200", "zGamemode=1"}));

	// Back in the menus after the match: alone again, though the rules stay.
	zoxMorvaneGame::GetLevel().Reset();
	zoxMorvaneGame::SetPresence();
	EXPECT_EQ(Value(watch.last, "token"), "mainmenu");
	EXPECT_EQ(Value(watch.last, "partySize"), "1");
	EXPECT_EQ(Value(watch.last, "maxPartySize"), "1");
	MakeLevel(1);

	// With a level present again, mode 0 alone makes it "singleplayer", and the party is 1
	// although three players are still joined.
	game.SetGameMode(0);
	zoxMorvaneGame::SetPresence();
	EXPECT_EQ(Value(watch.last, "token"), "singleplayer");
	EXPECT_EQ(Value(watch.last, "state"), "Solo");
	EXPECT_EQ(Value(watch.last, "partySize"), "1");
	network.net.server = false;
	zoxSocialManager::Delegate().UnregisterDelegate(zoxSocialEvents::SetPresence, &watch);
	// The translations and the network flags would otherwise colour later calls, so the case
	// clears both, along with its delegate.
	static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->Clear();
}

TEST_F(MorvaneGameTest, DataAxesTurnIntoTheEnginesByExchangingYAndZ) {
	// Exchanging two axes is its own inverse, so the same step also leads back. It mirrors space
	// too, which matters to code that relies on winding or handedness.
	const zoxVec3 converted = zoxMorvaneGame::ConvertToZoxMatrix().TransformPoint(zoxVec3(1, 2, 3));
	EXPECT_EQ(converted, zoxVec3(1, 3, 2));
	zoxVec3 halfSize(4, 5, 6);
	// Changes its argument in place. Sizes are swapped without a change of sign, so a half size
	// stays positive.
	zoxMorvaneGame::ConvertHalfSizeToZox(halfSize);
	EXPECT_NEAR(halfSize.x, 4.0f, 1e-4f);
	EXPECT_NEAR(halfSize.y, 6.0f, 1e-4f);
	EXPECT_NEAR(halfSize.z, 5.0f, 1e-4f);
}

// A multiplayer start is refused when a gravity well is near it, and the
// check always answers "none": harmless while no definition of the pack
// makes a gravity well (sv_allowgravwell names a pickup the pack does not
// have). A pack that adds one must give the check something to look at.
TEST(MorvaneGameStarts, NoDefinitionOfThePackMakesAGravityWellForTheStartCheckToMiss) {
	namespace fs = std::filesystem;
	// Counted because a loop over an empty folder would pass without having looked at anything.
	uint32_t files = 0;
	for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(ZOX_DATA_DIR) / "defs")) {
		std::ifstream file(entry.path(), std::ios::binary);
		// The extra parentheses around the first iterator keep this from being parsed as the
		// declaration of a function.
		std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		for (char& c : text) {
			// The character goes through unsigned char because tolower is undefined for negative
			// values, which bytes above 127 can be. Lower case lets one search match any spelling.
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		}
		EXPECT_EQ(text.find("gravwell"), std::string::npos) << entry.path();
		EXPECT_EQ(text.find("gravity well"), std::string::npos) << entry.path();
		++files;
	}
	EXPECT_GE(files, 10u) << "the pack's definitions were read";
}
