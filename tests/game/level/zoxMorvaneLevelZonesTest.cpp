// The level's trigger-area lists and checks, its re-enable countdown, its
// teleporters and forces over files the level writers made, and the bike's
// tick running them in the play loop of a fixture level.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxRand.h"
#include "social/zoxSocialManager.h"
#include "support/BikeSkins.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/CollisionLevels.h"
#include "support/LevelLayout.h"
#include "support/ScopedSetting.h"
#include "zoxGFWriter.h"
#include "zoxLevelHarness.h"
#include "zoxTELWriter.h"
#include "zoxTRGWriter.h"
#include "zoxZONWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using levelbuild::mxvVec3;
using levelbuild::zonArea;

// Drives trigger areas, teleporters and forces from file records through the writers and readers
// into the level's group lists, then moves points, an object or a bike and checks what happens.
// Mod n adds 1 to counter n, so these mod numbers also tell which counter an event changes. Groups
// must exist before areas are read, and the area lists are built after that. The area tests use a
// local level; the zone and bike fixtures use the game's shared level, which they clear or leave
// at the end. The bike tests run the same checks from the game's own tick.
constexpr uint16_t ENTER = 0, INSIDE = 1, LEAVE = 2, SHOT = 3;

// Engine axes to the files' (y up).
mxvVec3 FilePoint(float x, float y, float z) {
	// Swapping y and z is its own inverse. It serves positions, directions and half sizes alike:
	// (1536, 512, 256) becomes (1536, 256, 512).
	return mxvVec3{x, z, y};
}

// Two 512-wide rooms side by side along x, and logic whose mods 0-3 each
// add 1 to their own counter.
void MakeLevelLevelZones(zoxMorvaneLevel& level) {
	// Group 0 spans x 0 to 512 and group 1 spans 512 to 1024, so 2 is the first group index that
	// does not exist.
	LevelLayout::Build(level, {zoxBound(0, 0, 0, 512, 512, 256), zoxBound(512, 0, 0, 1024, 512, 256)});
	levelbuild::trgFile logic;
	for (uint32_t v = 0; v < 4; ++v) {
		logic.variables.push_back({"counter" + std::to_string(v), 0, {}});
		// Mod v names variable v with an amount of 1, which keeps mod and counter numbers the same
		// and lets one array of four tell which mods ran and how often.
		logic.mods.push_back({2, v, 1, 0.0f, 0xFFFFFFFFu});
	}
	const std::vector<uint8_t> bytes = levelbuild::WriteTRG(logic);
	zoxStr warning;
	// A failed ASSERT leaves this helper only and the calling test goes on, so later failures in
	// such a test may just follow from this one.
	ASSERT_TRUE(level.m_cTriggerMgr.Read(bytes.data(), bytes.size(), "levels/t/t.trg", warning));
}

// Sends the areas through the file format, so the level holds them as a real load would. The
// reader is given the group count, so the level must already have its groups.
void SetAreas(zoxMorvaneLevel& level, const std::vector<zonArea>& areas) {
	levelbuild::zonFile file;
	file.areas = areas;
	const std::vector<uint8_t> bytes = levelbuild::WriteZON(file);
	zoxStr warning;
	ASSERT_EQ(zoxMorvaneTriggerArea::Read(bytes.data(), bytes.size(), "levels/t/t.zon", level.GroupCount(),
				  level.m_triggerAreas, warning),
		ZON_OK)
		<< warning.c_str();
	// The read fills the array; the groups' lists are made from it here, so this has to follow the
	// read.
	level.BuildGroupTriggerAreaLists();
}

std::array<int32_t, 4> Counters(zoxMorvaneLevel& level) {
	std::array<int32_t, 4> values{};
	for (uint32_t v = 0; v < 4; ++v) {
		values[v] = level.m_cTriggerMgr.m_triggerVars[v].value;
	}
	return values;
}

// Counters are not reset between moves, so a table of moves can share one level by comparing the
// values before and after each.
std::array<int32_t, 4> Since(zoxMorvaneLevel& level, const std::array<int32_t, 4>& before) {
	std::array<int32_t, 4> now = Counters(level);
	for (size_t v = 0; v < 4; ++v) {
		now[v] -= before[v];
	}
	return now;
}

// A sphere of radius 50 around (100, 100, 100) in group 0.
zonArea Sphere() {
	// The zone type and the mods stay at the record's defaults: a sphere that asks for no list
	// until a test sets a mod.
	zonArea area;
	area.centre = FilePoint(100, 100, 100);
	area.halfSize = mxvVec3{50, 50, 50};
	return area;
}

std::vector<const zoxMorvaneTriggerArea*> List(zoxLinklist<zoxMorvaneTriggerArea>& head) {
	std::vector<const zoxMorvaneTriggerArea*> areas;
	// The list is a ring that closes at its head, so the walk ends on meeting the head again; an
	// empty list gives an empty vector at once.
	for (auto* node = head.NextNode(); node != &head; node = node->NextNode()) {
		areas.push_back(node->Owner());
	}
	return areas;
}

TEST(zoxMorvaneLevelAreas, EachAreaJoinsTheListsOfItsGroupThatItsModsAskFor) {
	zoxMorvaneLevel level;
	MakeLevelLevelZones(level);
	zonArea enter = Sphere();
	enter.playerEnterMod = ENTER;
	zonArea shotOnly = Sphere();
	shotOnly.playerShootMod = SHOT;
	zonArea enemyInside = Sphere();
	enemyInside.group = 1;
	enemyInside.enemyInsideMod = INSIDE;
	// Two different kinds of mod on one area: it must appear in the player list and in the enemy
	// shoot list, and in no other.
	zonArea both = Sphere();
	both.playerLeaveMod = LEAVE;
	both.enemyShootMod = SHOT;
	// An area without mods is still in the array but belongs to no list, so the checks have
	// nothing to do for it.
	zonArea none = Sphere();
	none.group = 1;
	SetAreas(level, {enter, shotOnly, enemyInside, both, none});
	// Areas are named by address, a + 3 being the fourth in the array, so the array must not be
	// set up again before the comparisons.
	const auto* a = &level.m_triggerAreas[0];
	using list_t = std::vector<const zoxMorvaneTriggerArea*>;
	EXPECT_EQ(List(level.Group(0).playerAreas), (list_t{a, a + 3})) << "in the array's order";
	EXPECT_EQ(List(level.Group(0).playerShootAreas), (list_t{a + 1}));
	EXPECT_EQ(List(level.Group(0).enemyAreas), list_t{});
	EXPECT_EQ(List(level.Group(0).enemyShootAreas), (list_t{a + 3}));
	EXPECT_EQ(List(level.Group(1).playerAreas), list_t{});
	EXPECT_EQ(List(level.Group(1).enemyAreas), (list_t{a + 2}));
	EXPECT_EQ(List(level.Group(1).enemyShootAreas), list_t{});
}

TEST(zoxMorvaneLevelAreas, EnteringStayingAndLeavingApplyOneModEach) {
	zoxMorvaneLevel level;
	MakeLevelLevelZones(level);
	zonArea area = Sphere();
	area.playerEnterMod = ENTER;
	area.playerInsideMod = INSIDE;
	area.playerLeaveMod = LEAVE;
	// The enemy's events use the same three mods in another order, so a check that took the
	// player's mod for an enemy would change the wrong counter.
	area.enemyEnterMod = LEAVE;
	area.enemyInsideMod = ENTER;
	area.enemyLeaveMod = INSIDE;
	SetAreas(level, {area});
	const struct {
		const char* name;
		bool enemy;
		// Only the two ends of a move count. The sphere covers x 50 to 150, so a move from 0 to
		// 200 crosses it with both ends outside and applies nothing.
		zoxVec3 from;
		zoxVec3 to;
		uint32_t group;
		// Tells whether the group exists, not whether a mod ran: passing through answers true with
		// all counters unchanged, and group 2 answers false.
		bool answer;
		std::array<int32_t, 4> mods;
	} moves[] = {
		{"enter", false, {0, 100, 100}, {100, 100, 100}, 0, true, {1, 0, 0, 0}},
		{"stay", false, {90, 100, 100}, {110, 100, 100}, 0, true, {0, 1, 0, 0}},
		{"leave", false, {100, 100, 100}, {100, 200, 100}, 0, true, {0, 0, 1, 0}},
		{"pass through", false, {0, 100, 100}, {200, 100, 100}, 0, true, {0, 0, 0, 0}},
		{"another group's move", false, {0, 100, 100}, {100, 100, 100}, 1, true, {0, 0, 0, 0}},
		{"no such group", false, {0, 100, 100}, {100, 100, 100}, 2, false, {0, 0, 0, 0}},
		{"an enemy enters", true, {0, 100, 100}, {100, 100, 100}, 0, true, {0, 0, 1, 0}},
		{"an enemy stays", true, {90, 100, 100}, {110, 100, 100}, 0, true, {1, 0, 0, 0}},
		{"an enemy leaves", true, {100, 100, 100}, {100, 200, 100}, 0, true, {0, 1, 0, 0}},
	};
	for (const auto& move : moves) {
		// Taken anew for each move, because the earlier moves have already raised the counters.
		const std::array<int32_t, 4> before = Counters(level);
		const bool answer = move.enemy ? level.TriggerAreaEnemyCheck(move.from, move.to, move.group)
									   : level.TriggerAreaPlayerCheck(move.from, move.to, move.group);
		EXPECT_EQ(answer, move.answer) << move.name;
		EXPECT_EQ(Since(level, before), move.mods) << move.name;
	}
	// Only the value 1 counts as enabled.
	for (uint32_t state : {0u, 2u}) {
		level.m_triggerAreas[0].bEnabled = state;
		const std::array<int32_t, 4> before = Counters(level);
		// The same move as "enter" above, which raised a counter, so no change here is due to the
		// state alone.
		level.TriggerAreaPlayerCheck(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100), 0);
		EXPECT_EQ(Since(level, before), (std::array<int32_t, 4>{})) << "state " << state;
	}
}

TEST(zoxMorvaneLevelAreas, AShotCountsOnEnteringWhenItsWeaponPassesTheFilterOfItsType) {
	const struct {
		// Read for weapon type 0, as filter1 is for type 1. A filter of 3 passes weapon 3 alone,
		// while 0 and -1 pass any weapon.
		int16_t filter0;
		int16_t filter1;
		bool enemy;
		uint32_t type;
		uint32_t weapon;
		// Starts the shot at x 90, already in the sphere, so it stays within instead of entering.
		bool fromInside;
		int32_t shots;
	} cases[] = {
		{0, 0, false, 0, 5, false, 1},
		{-1, 0, false, 0, 5, false, 1},
		{3, 0, false, 0, 3, false, 1},
		{3, 0, false, 0, 4, false, 0},
		{0, 3, false, 1, 4, false, 0},
		{0, 3, false, 1, 3, false, 1},
		{3, 3, false, 2, 4, false, 1},  // other weapon types have no filter
		{0, 0, false, 0, 5, true, 0},   // only entering counts
		{3, 0, true, 0, 4, false, 0},
		{-1, 0, true, 0, 4, false, 1},
	};
	for (const auto& c : cases) {
		// A new level per case starts the counters at 0, so the shot counter can be compared
		// directly.
		zoxMorvaneLevel level;
		MakeLevelLevelZones(level);
		zonArea area = Sphere();
		(c.enemy ? area.enemyShootMod : area.playerShootMod) = SHOT;
		(c.enemy ? area.enemyWeaponFilter0 : area.playerWeaponFilter0) = c.filter0;
		(c.enemy ? area.enemyWeaponFilter1 : area.playerWeaponFilter1) = c.filter1;
		SetAreas(level, {area});
		const zoxVec3 from = c.fromInside ? zoxVec3(90, 100, 100) : zoxVec3(0, 100, 100);
		const zoxVec3 to(100, 100, 100);
		// The answer is true for a filtered shot as well, since it speaks for the group; whether
		// the shot counted shows in the counter.
		EXPECT_TRUE(c.enemy ? level.TriggerAreaEnemyShootsCheck(from, to, 0, c.type, c.weapon)
							: level.TriggerAreaPlayerShootsCheck(from, to, 0, c.type, c.weapon));
		EXPECT_EQ(Counters(level)[SHOT], c.shots)
			<< "filters " << c.filter0 << "/" << c.filter1 << " type " << c.type << " weapon " << c.weapon;
		EXPECT_EQ(level.m_triggerAreas[0].bEnabled, 1u) << "firing never disables an area";
	}
	zoxMorvaneLevel level;
	MakeLevelLevelZones(level);
	EXPECT_FALSE(level.TriggerAreaPlayerShootsCheck(zoxVec3(), zoxVec3(), 2, 0, 0));
	EXPECT_FALSE(level.TriggerAreaEnemyShootsCheck(zoxVec3(), zoxVec3(), 2, 0, 0));
}

TEST(zoxMorvaneLevelAreas, AreasWaitingForTheirDelayAreEnabledByTheUpdateThatUsesItUp) {
	zoxMorvaneLevel level;
	MakeLevelLevelZones(level);
	const struct {
		uint16_t mode;
		float delay;
		// One unit goes per update, so 2.5 is used up by the third and 3.5 by the fourth. Mode 2
		// is not counted down, and a delay of 0 leaves nothing to use up.
		int enabledBy;  // the update that enables it, 0 for none
	} cases[] = {
		{1, 2.5f, 3},
		{1, 3.5f, 4},
		{2, 1.0f, 0},
		{1, 0.0f, 0},
	};
	std::vector<zonArea> areas;
	for (const auto& c : cases) {
		zonArea area = Sphere();
		area.enableMode = c.mode;
		area.delay = c.delay;
		// All four areas share one place and one mod, so a single move into them adds as many as
		// are enabled.
		area.playerEnterMod = ENTER;
		areas.push_back(area);
	}
	SetAreas(level, areas);
	// Runs two updates past the longest delay, to see that the last two areas stay disabled and
	// the first two stay enabled.
	for (int update = 1; update <= 6; ++update) {
		level.Update();
		for (size_t i = 0; i < std::size(cases); ++i) {
			const bool enabled = cases[i].enabledBy != 0 && update >= cases[i].enabledBy;
			EXPECT_EQ(level.m_triggerAreas[i].bEnabled, enabled ? 1u : 0u) << "area " << i << " update " << update;
		}
	}
	// Only the enabled areas apply their mod; events enable and disable any.
	level.TriggerAreaPlayerCheck(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100), 0);
	// Areas 0 and 1 are enabled by now, and each adds 1.
	EXPECT_EQ(Counters(level)[ENTER], 2);
	level.EnableTriggerArea(2);
	level.DisableTriggerArea(0);
	// Index 4 is one past the four areas and is ignored. Areas 1 and 2 are left enabled, so the
	// next move takes the counter from 2 to 4.
	level.DisableTriggerArea(4);
	level.TriggerAreaPlayerCheck(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100), 0);
	EXPECT_EQ(Counters(level)[ENTER], 4);
}

// Teleporters and forces --------------------------------------------------

class zoxMorvaneLevelZones : public ::testing::Test {
protected:
	void SetUp() override {
		// The level is placed in the game before it is filled, so that code reaching for the
		// game's level finds the same one as the test.
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		MakeLevelLevelZones(Level());
	}
	void TearDown() override {
		// The object outlives the level, so it has to leave its group's list before the level that
		// owns the list is destroyed.
		object.UnlinkGroup();
		zoxMorvaneGame::GetLevel().Reset(nullptr);
	}
	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }
	bool LoadTeleporters(const levelbuild::telFile& file) {
		// EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
		// function that gives one. Each call overwrites the same file, and the load replaces the
		// teleporters of the call before.
		EXPECT_TRUE(harness.WriteFile("levels/t/t.tel", levelbuild::WriteTEL(file)));
		return Level().LoadTeleporters(zoxStr("levels/t/t.tel"));
	}
	bool LoadForces(const levelbuild::gfFile& file) {
		EXPECT_TRUE(harness.WriteFile("levels/t/t.gf", levelbuild::WriteGF(file)));
		return Level().LoadExternalForce(zoxStr("levels/t/t.gf"));
	}
	// Puts the object at from in group, moves it to to, and checks the teleporters.
	bool Teleport(const zoxVec3& from, const zoxVec3& to, uint32_t group = 0) {
		// A group that does not exist is passed on to the check without linking the object to it,
		// which lets a test ask for group 2.
		if (group < Level().GroupCount()) {
			object.SetAndLinkGroup(group);
		}
		// The check gets the start of the move as an argument and its end from the object, so the
		// origin must be set first.
		object.m_vOrigin = to;
		return Level().CheckTeleportArea(&object, from, group);
	}
	size_t SoundsAskedFor(int32_t sound) const {
		size_t count = 0;
		// The space at the end keeps sound 1 from matching a line about sound 12.
		const std::string asked = "PlaySound: RefIndex " + std::to_string(sound) + " ";
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			count += line.text.find(asked) != std::string::npos ? 1 : 0;
		}
		return count;
	}

	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	// One object serves a whole test and stays in the group it was last sent to until Teleport
	// links it anew.
	zoxMorvaneObject object;
};

// Version and the rest of the header stay at the writer's defaults, which the reader accepts; a
// test of a refused header changes them itself.
levelbuild::telFile Teleporters(std::vector<levelbuild::telRecord> records) {
	levelbuild::telFile file;
	file.records = std::move(records);
	return file;
}

levelbuild::gfFile Forces(std::vector<levelbuild::gfRecord> records) {
	levelbuild::gfFile file;
	file.records = std::move(records);
	return file;
}

levelbuild::gfRecord Force(uint16_t type, uint16_t group, const zoxVec3& origin, float inner, float outer, float range) {
	levelbuild::gfRecord record;
	record.type = type;
	record.group = group;
	record.origin = FilePoint(origin.x, origin.y, origin.z);
	// Pushes go along x, so the tests read the push from its x part alone.
	record.forward = FilePoint(1, 0, 0);
	// The strength goes from inner at the origin to outer at the range; equal values make it the
	// same at any distance, which many tests use to keep their sums plain.
	record.innerStrength = inner;
	record.outerStrength = outer;
	record.range = range;
	// The box: the whole of the room the origin is in.
	record.zoneCentre = FilePoint(group == 0 ? 256.0f : 768.0f, 256, 128);
	// With the centre above this covers x 0 to 512 for group 0 and 512 to 1024 for any other. It
	// suits the two-room level only; a test with other rooms sets its own box.
	record.zoneHalfSize = FilePoint(256, 256, 128);
	return record;
}

levelbuild::telRecord BoxLevelZones(uint16_t group, const zoxVec3& at, std::vector<uint16_t> links) {
	levelbuild::telRecord record;
	record.group = group;
	record.origin = FilePoint(at.x, at.y, at.z);
	// Links are positions in the file's record list. An empty list makes a teleporter that can
	// receive but not send.
	record.links = std::move(links);
	return record;
}

TEST_F(zoxMorvaneLevelZones, TheLaterReadOfTwoEnteredTeleportersSendsTheObjectToItsDestination) {
	// Records 0 and 1 share one place but lead to 3 and 2, so where the object arrives tells which
	// of them sent it.
	levelbuild::telFile file = Teleporters({BoxLevelZones(0, {100, 100, 100}, {3}), BoxLevelZones(0, {100, 100, 100}, {2}),
		BoxLevelZones(1, {600, 100, 100}, {0}), BoxLevelZones(1, {800, 300, 50}, {})});
	file.records[2].forward = FilePoint(0, -1, 0);
	file.records[2].up = FilePoint(0, 0, 1);
	ASSERT_TRUE(LoadTeleporters(file));
	// Enters both boxes with one move. Record 1 wins and leads to record 2 at (600, 100, 100);
	// record 0 would have led to x 800.
	EXPECT_TRUE(Teleport(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100)));
	EXPECT_EQ(object.m_vOrigin, zoxVec3(600, 100, 100)) << "teleporter 1 was read later: it sent the object";
	EXPECT_EQ(object.m_dwGroup, 1u);
	EXPECT_TRUE(object.IsLinkedToGroup(1));
	EXPECT_NEAR(object.Forward().y, -1.0f, 1e-4f) << "facing the destination's way";
	EXPECT_EQ(SoundsAskedFor(zoxMorvaneTeleporter::ARRIVAL_SOUND), 1u);

	// Arrival inside a destination's box does not send it on.
	const zoxVec3 start = object.m_vOrigin;
	// Teleporter 2 has a link back to 0, yet this move starts inside its box, so it is no entry
	// and the object stays.
	object.m_vOrigin = start + zoxVec3(1, 0, 0);
	EXPECT_FALSE(Level().CheckTeleportArea(&object, start, 1));
	EXPECT_FALSE(Teleport(zoxVec3(0, 100, 100), zoxVec3(200, 100, 100))) << "passing through both boxes";
	EXPECT_FALSE(Teleport(zoxVec3(100, 100, 100), zoxVec3(110, 100, 100))) << "moving within";
	EXPECT_FALSE(Teleport(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100), 2)) << "no such group";
	// Still the one sound of the first trip: the refused moves above ask for none.
	EXPECT_EQ(SoundsAskedFor(zoxMorvaneTeleporter::ARRIVAL_SOUND), 1u);
}

TEST_F(zoxMorvaneLevelZones, ADisabledOrUnlinkedTeleporterSendsNothingButStillReceives) {
	levelbuild::telFile file =
		Teleporters({BoxLevelZones(0, {100, 100, 100}, {1}), BoxLevelZones(1, {600, 100, 100}, {}), BoxLevelZones(0, {300, 100, 100}, {1})});
	// Disabled from the start, and its record has no links either, so both reasons not to send are
	// tried in turn below.
	file.records[1].startState = 1;
	ASSERT_TRUE(LoadTeleporters(file));
	const zoxVec3 out(0, 100, 100);
	const zoxVec3 in(100, 100, 100);
	// Teleport takes the start and end separately, so this same entry can be repeated after the
	// object has been sent away.
	EXPECT_TRUE(Teleport(out, in));
	EXPECT_EQ(object.m_vOrigin, zoxVec3(600, 100, 100)) << "a disabled teleporter without links receives";
	EXPECT_FALSE(Teleport(zoxVec3(500, 100, 100), zoxVec3(600, 100, 100), 1));
	Level().EnableTeleporter(1);
	EXPECT_FALSE(Teleport(zoxVec3(500, 100, 100), zoxVec3(600, 100, 100), 1)) << "enabled, yet without links";

	Level().DisableTeleporter(0);
	// Index 3 is one past the three teleporters; neither call may touch teleporter 0 or 2, as the
	// two moves after them show.
	Level().DisableTeleporter(3);
	Level().EnableTeleporter(3);
	EXPECT_FALSE(Teleport(out, in));
	// Comes in along y from 200 to 100, clear of teleporter 0, and enters teleporter 2.
	EXPECT_TRUE(Teleport(zoxVec3(300, 200, 100), zoxVec3(300, 100, 100))) << "the other teleporter is left alone";
	Level().EnableTeleporter(0);
	EXPECT_TRUE(Teleport(out, in));
}

TEST_F(zoxMorvaneLevelZones, RestoredTeleportersAndForcesRejoinTheirGroupsListsAndWork) {
	ASSERT_TRUE(LoadTeleporters(Teleporters({BoxLevelZones(0, {100, 100, 100}, {2}), BoxLevelZones(0, {100, 100, 100}, {3}),
		BoxLevelZones(1, {600, 100, 100}, {}), BoxLevelZones(1, {800, 100, 100}, {})})));
	ASSERT_TRUE(LoadForces(Forces({Force(1, 0, zoxVec3(100, 100, 100), 4, 4, 100),
		Force(1, 0, zoxVec3(100, 100, 100), 5, 5, 100)})));
	// Stopped before saving, so its state has to travel through the archive.
	Level().DisableExternalForce(1);
	zoxArchive archive;
	archive.Init();
	for (uint64_t i = 0; i < 4; ++i) {
		archive <<= Level().m_teleporters[i];
	}
	archive <<= Level().m_externalForces[0];
	archive <<= Level().m_externalForces[1];
	// Puts the archive back before its first block, so the reads below begin with the first
	// teleporter written. They must follow the order of the writes: four teleporters, then two
	// forces.
	archive.m_nCurrentBlock = -1;
	// As a restore does: fresh records of the saved count, read in order.
	Level().m_teleporters.Init(4);
	Level().m_externalForces.Init(2);
	// The groups still exist but hold no teleporter after Init; the reads have to link the new
	// records in again.
	EXPECT_TRUE(Level().Group(0).teleporterList.IsListEmpty());
	for (uint64_t i = 0; i < 4; ++i) {
		ASSERT_TRUE(Level().m_teleporters[i] >>= archive);
	}
	ASSERT_TRUE(Level().m_externalForces[0] >>= archive);
	ASSERT_TRUE(Level().m_externalForces[1] >>= archive);
	// Each record is put at the front of its group's list as it is read, so reading them in array
	// order restores the rule that the later one sends.
	EXPECT_EQ(Level().Group(0).teleporterList.NextNode()->Owner(), &Level().m_teleporters[1]) << "the later first";
	EXPECT_TRUE(Teleport(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100)));
	// Teleporter 1 leads to record 3 at x 800; teleporter 0 would have led to x 600.
	EXPECT_EQ(object.m_vOrigin, zoxVec3(800, 100, 100));
	zoxVec3 push(0, 0, 0);
	float scalar = 0.0f;
	EXPECT_TRUE(Level().CheckExternalForceArea(zoxVec3(100, 100, 100), zoxVec3(100, 100, 100), 0, push, scalar));
	// Force 0 gives 4. Had force 1 come back active, the sum would be 9.
	EXPECT_FLOAT_EQ(scalar, 4.0f) << "the stopped force stays stopped";
}

TEST_F(zoxMorvaneLevelZones, ATeleporterWithThreeLinksSendsWhereTheEnginesGeneratorPoints) {
	ASSERT_TRUE(LoadTeleporters(Teleporters({BoxLevelZones(0, {100, 100, 100}, {1, 2, 3}), BoxLevelZones(1, {600, 100, 100}, {}),
		BoxLevelZones(1, {700, 100, 100}, {}), BoxLevelZones(1, {800, 100, 100}, {})})));
	// Both loops start from the same seed. The match needs exactly one draw of UMax(3) per
	// teleport, so another draw in between would shift the sequence.
	zoxRand::SetSeed(1234);
	std::vector<float> expected;
	for (int i = 0; i < 12; ++i) {
		// A draw of 0, 1 or 2 picks the link in the same place: x 600, 700 or 800.
		expected.push_back(600.0f + 100.0f * static_cast<float>(zoxRand::UMax(3)));
	}
	zoxRand::SetSeed(1234);
	std::vector<float> arrived;
	for (int i = 0; i < 12; ++i) {
		EXPECT_TRUE(Teleport(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100)));
		arrived.push_back(object.m_vOrigin.x);
	}
	EXPECT_EQ(arrived, expected);
	// Were each draw 0, a teleporter that always took its first link would pass the comparison
	// above; this rules that out.
	EXPECT_NE(std::count(arrived.begin(), arrived.end(), 600.0f), 12) << "not always the first";
}

TEST_F(zoxMorvaneLevelZones, AMissingTeleporterOrForceFileLeavesNoneAndAWrongHeaderIsRefused) {
	// Something is loaded first, so that the empty counts further down show that a missing file
	// removes what was there.
	ASSERT_TRUE(LoadTeleporters(Teleporters({BoxLevelZones(0, {100, 100, 100}, {0})})));
	ASSERT_TRUE(LoadForces(Forces({levelbuild::gfRecord()})));
	printed.clear();
	EXPECT_TRUE(Level().LoadTeleporters(zoxStr("levels/t/none.tel")));
	EXPECT_TRUE(Level().LoadExternalForce(zoxStr("levels/t/none.gf")));
	EXPECT_TRUE(printed.lines().empty()) << "a level without them is no fault";
	zoxStaticArray<zoxMorvaneTriggerArea, 16> areas;
	// Trigger areas differ from the two loads above: a missing file answers false and prints a
	// line.
	EXPECT_FALSE(zoxMorvaneTriggerArea::LoadTriggerAreas(zoxStr("levels/t/none.zon"), areas, 2));
	ASSERT_EQ(printed.lines().size(), 1u);
	EXPECT_EQ(printed.lines()[0].text, "LoadTriggerAreas: No trigger areas for map 'levels/t/none.zon'\n");
	printed.clear();
	EXPECT_EQ(Level().m_teleporters.Length(), 0u);
	EXPECT_EQ(Level().m_externalForces.Length(), 0u);
	EXPECT_TRUE(Level().Group(0).teleporterList.IsListEmpty());
	EXPECT_FALSE(Teleport(zoxVec3(0, 100, 100), zoxVec3(100, 100, 100)));
	// Values other than 0 show that the check leaves both results alone when no force acts,
	// instead of clearing them.
	zoxVec3 push(1, 2, 3);
	float scalar = 4.0f;
	EXPECT_FALSE(Level().CheckExternalForceArea(zoxVec3(0, 0, 0), zoxVec3(1, 1, 1), 0, push, scalar));
	EXPECT_EQ(push, zoxVec3(1, 2, 3));
	EXPECT_FLOAT_EQ(scalar, 4.0f);

	levelbuild::telFile old;
	old.version = 1;
	EXPECT_FALSE(LoadTeleporters(old));
	levelbuild::gfFile cut;
	cut.records.resize(1);
	std::vector<uint8_t> bytes = levelbuild::WriteGF(cut);
	// One byte short of a single record, so the header is accepted and the reader runs out inside
	// the forces.
	bytes.resize(bytes.size() - 1);
	ASSERT_TRUE(harness.WriteFile("levels/t/t.gf", bytes));
	EXPECT_FALSE(Level().LoadExternalForce(zoxStr("levels/t/t.gf")));
	ASSERT_EQ(printed.lines().size(), 2u);
	EXPECT_EQ(printed.lines()[0].text, "zoxMorvaneLevel::LoadTeleporters - Incompatible TEL file levels/t/t.tel\n");
	EXPECT_EQ(printed.lines()[1].text,
		"zoxMorvaneLevel::LoadExternalForce - levels/t/t.gf: forces: the file ends early\n");
}

TEST_F(zoxMorvaneLevelZones, AForcesStrengthFallsOffWithTheFastDistanceFromItsOrigin) {
	const zoxVec3 origin(100, 100, 100);
	const struct {
		const char* name;
		uint16_t type;
		float range;
		// Measured by the fast distance, which comes out slightly short: 50 counts as about
		// 49.918. With inner 10, outer 0 and range 100 the scalar is 10 x (1 - 0.49918) = 5.0082,
		// and a push is 1.05 times that, 5.2586. The case at 100.17 is chosen because it still
		// counts as just over 100, where the strength is 0.
		float distance;
		float strength;
		// Zero where the result must be exact: beyond the range, and for range 0.
		float tolerance;
	} cases[] = {
		{"push at the origin", 0, 100, 0, 10.5f, 1e-5f},
		{"push at 50", 0, 100, 50, 5.2586f, 5e-4f},
		{"push at 100.17", 0, 100, 100.17f, 0.0f, 0.0f},
		{"push at 150", 0, 100, 150, 0.0f, 0.0f},
		{"scalar at 50", 1, 100, 50, 5.0082f, 5e-4f},
		{"range 0 at the origin", 1, 0, 0, 2.0f, 0.0f},
		{"range 0 at 50", 1, 0, 50, 2.0f, 0.0f},
	};
	for (const auto& c : cases) {
		// A range of 0 has no slope to follow, so the outer strength holds everywhere, at the
		// origin too. Making it 2 against an inner 10 tells the two apart.
		const float outer = c.range == 0 ? 2.0f : 0.0f;
		ASSERT_TRUE(LoadForces(Forces({Force(c.type, 0, origin, 10, outer, c.range)})));
		zoxVec3 push(0, 0, 0);
		float scalar = 0.0f;
		// The distance is laid along y while the force faces x, so a push away from the origin
		// instead of along the force's direction would show in push.y.
		const zoxVec3 end = origin + zoxVec3(0, c.distance, 0);
		// The start lies 1 off the end in z. The full strength at distance 0 shows that the end of
		// the move is what is measured.
		EXPECT_TRUE(Level().CheckExternalForceArea(end + zoxVec3(0, 0, 1), end, 0, push, scalar)) << c.name;
		EXPECT_NEAR(c.type == 0 ? push.x : scalar, c.strength, c.tolerance) << c.name;
		EXPECT_EQ(push.y, 0.0f) << c.name;
	}
}

TEST_F(zoxMorvaneLevelZones, EveryTouchedActiveForceOfTheGroupAddsItsShare) {
	const zoxVec3 origin(100, 100, 100);
	levelbuild::gfRecord elsewhere = Force(0, 1, zoxVec3(600, 100, 100), 10, 10, 100);
	levelbuild::gfRecord stopped = Force(0, 0, origin, 10, 10, 100);
	stopped.startState = 1;
	levelbuild::gfRecord small = Force(0, 0, origin, 1, 1, 100);
	small.zoneCentre = FilePoint(50, 50, 50);
	// A box from 40 to 60 on each axis, inside the room-sized boxes of the other forces.
	small.zoneHalfSize = FilePoint(10, 10, 10);
	ASSERT_TRUE(LoadForces(Forces({Force(0, 0, origin, 10, 10, 100), Force(0, 0, origin, 2, 2, 100),
		Force(1, 0, origin, -3, -3, 100), Force(1, 0, origin, -4, -4, 100), elsewhere, stopped, small})));
	const struct {
		const char* name;
		zoxVec3 from;
		zoxVec3 to;
		// A force acts when either end of the move is in its box, so leaving counts like entering.
		bool acts;
		// Strengths 10 and 2 make 12, times 1.05 is 12.6; the small box's 1 makes it 13.65. The
		// stopped force and the one in group 1 add nothing.
		float push;
		// The two scalar forces add up plainly, -3 and -4 making -7, without the factor a push
		// has.
		float scalar;
	} moves[] = {
		{"within every room-sized box", {100, 100, 100}, {110, 100, 100}, true, 12.6f, -7.0f},
		{"into them", {-10, 100, 100}, {100, 100, 100}, true, 12.6f, -7.0f},
		{"out of them", {100, 100, 100}, {-10, 100, 100}, true, 12.6f, -7.0f},
		{"into the small box too", {-10, 50, 50}, {50, 50, 50}, true, 13.65f, -7.0f},
		{"through the small box only", {50, 30, 50}, {50, 70, 50}, true, 12.6f, -7.0f},
	};
	for (const auto& move : moves) {
		// Both results start at 1 to show that the check adds to them and does not overwrite them.
		zoxVec3 push(1, 0, 0);
		float scalar = 1.0f;
		EXPECT_EQ(Level().CheckExternalForceArea(move.from, move.to, 0, push, scalar), move.acts) << move.name;
		EXPECT_NEAR(push.x, 1.0f + move.push, 1e-4f) << move.name << ": added to what was there";
		EXPECT_NEAR(scalar, 1.0f + move.scalar, 1e-4f) << move.name;
	}
	// Stopping and starting, by index; an index beyond the count is ignored.
	Level().DisableExternalForce(0);
	// Force 5 is the one stopped by its record and has the same strength as force 0, so the sum
	// stays 12.6 when they change places.
	Level().EnableExternalForce(5);
	Level().DisableExternalForce(7);
	Level().EnableExternalForce(7);
	zoxVec3 push(0, 0, 0);
	float scalar = 0.0f;
	Level().CheckExternalForceArea(zoxVec3(100, 100, 100), zoxVec3(110, 100, 100), 0, push, scalar);
	EXPECT_NEAR(push.x, 12.6f, 1e-4f) << "force 0 stopped, force 5 started in its place";
	EXPECT_FALSE(Level().CheckExternalForceArea(zoxVec3(), zoxVec3(), 2, push, scalar)) << "no such group";
}

TEST_F(zoxMorvaneLevelZones, ARoomsLevelReadsItsAreasTeleportersAndForcesInItsLoadingSequence) {
	// The rooms fixture "chain": rooms 0, 1, 2 of 1024 x 1024 x 512 along x,
	// joined by openings at y 384..640, z 0..384.
	zoxMorvaneLevel built;
	// Called for the level files it leaves in the harness folder; built itself is not used again.
	// An empty answer means no error.
	ASSERT_EQ(CollisionLevels::LoadRooms(built, harness, "chain"), "");
	zonArea hull;
	hull.group = 1;
	// A hull bounded by planes instead of a sphere. The box below covers the whole of room 1: x
	// 1024 to 2048, y 0 to 1024, z 0 to 512.
	hull.zoneType = 1;
	hull.planes = levelbuild::BoxPlanes(FilePoint(1536, 512, 256), FilePoint(512, 512, 256));
	hull.playerEnterMod = ENTER;
	hull.playerLeaveMod = LEAVE;
	levelbuild::zonFile zon;
	zon.areas = {hull};
	levelbuild::trgFile logic;
	logic.variables = {{"entered", 0, {}}, {"left", 0, {}}};
	// Three mods for two variables: entering uses mod 0 on the first and leaving uses mod 2 on the
	// second. Mod 1 is there so that number 2 exists.
	logic.mods = {{2, 0, 1, 0.0f, 0xFFFFFFFFu}, {2, 0, 1, 0.0f, 0xFFFFFFFFu}, {2, 1, 1, 0.0f, 0xFFFFFFFFu}};
	levelbuild::telFile tel = Teleporters({BoxLevelZones(0, {512, 512, 256}, {1}), BoxLevelZones(2, {2560, 512, 256}, {0})});
	levelbuild::gfFile gf = Forces({Force(1, 2, zoxVec3(2560, 512, 256), 7, 7, 100)});
	// Force lays its box over the two-room layout, which is wrong for room 2 here, so the box is
	// set again to x 2048 to 3072.
	gf.records[0].zoneCentre = FilePoint(2560, 512, 256);
	gf.records[0].zoneHalfSize = FilePoint(512, 512, 256);
	ASSERT_TRUE(harness.WriteFile("levels/chain/chain.zon", levelbuild::WriteZON(zon)));
	ASSERT_TRUE(harness.WriteFile("levels/chain/chain.trg", levelbuild::WriteTRG(logic)));
	ASSERT_TRUE(harness.WriteFile("levels/chain/chain.tel", levelbuild::WriteTEL(tel)));
	ASSERT_TRUE(harness.WriteFile("levels/chain/chain.gf", levelbuild::WriteGF(gf)));
	// The files must all be written by now, since LoadLevel reads them in one go.
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	printed.clear();
	ASSERT_TRUE(Level().LoadLevel(zoxStr("levels/chain/chain")));
	// The message looks at the first line only when the expectation fails, and then there is one.
	EXPECT_TRUE(printed.lines().empty()) << printed.lines().front().text;
	ASSERT_EQ(Level().GroupCount(), 3u);
	ASSERT_EQ(Level().m_triggerAreas.Length(), 1u);
	EXPECT_EQ(List(Level().Group(1).playerAreas).size(), 1u) << "filed into its group's list while loading";

	// Through the opening from room 0 into room 1, and back.
	const zoxVec3 inRoom0(900, 512, 100);
	const zoxVec3 inRoom1(1100, 512, 100);
	EXPECT_TRUE(Level().TriggerAreaPlayerCheck(inRoom0, inRoom1, 1));
	// The way back ends in room 0 but is checked against group 1, whose list holds the area being
	// left.
	EXPECT_TRUE(Level().TriggerAreaPlayerCheck(inRoom1, inRoom0, 1));
	EXPECT_EQ(Level().m_cTriggerMgr.m_triggerVars[0].value, 1);
	EXPECT_EQ(Level().m_cTriggerMgr.m_triggerVars[1].value, 1);

	// Enters teleporter 0 in the first room and arrives at teleporter 1 in room 2, skipping the
	// room between.
	EXPECT_TRUE(Teleport(zoxVec3(300, 512, 256), zoxVec3(512, 512, 256)));
	EXPECT_EQ(object.m_dwGroup, 2u);
	EXPECT_TRUE(Level().InsideBSP(object.m_vOrigin, 2)) << "sent into the far room's open space";
	zoxVec3 push(0, 0, 0);
	float scalar = 0.0f;
	// Start and end are the same point: a force acts on something standing still in its box.
	EXPECT_TRUE(Level().CheckExternalForceArea(object.m_vOrigin, object.m_vOrigin, 2, push, scalar));
	EXPECT_FLOAT_EQ(scalar, 7.0f);
}

// The bike in the play loop of a fixture level ------------------------------

class zoxMorvaneBikeZones : public ::testing::Test {
protected:
	void SetUp() override {
		// Set before and after the test, so a state left by the cheat commands does not pass from
		// one test to another.
		zoxSocial::cManager->SetAchievementsDisabled(false);
		// The files have to exist before EnterLevel, which starts the level that reads them.
		ASSERT_TRUE(harness.WriteTwoRoomLevel("alpha"));
		ASSERT_TRUE(harness.WriteFile("levels/alpha/alpha.zon", levelbuild::WriteZON(levelbuild::FixtureZON())));
		ASSERT_TRUE(harness.WriteFile("levels/alpha/alpha.tel", levelbuild::WriteTEL(levelbuild::FixtureTEL())));
		ASSERT_TRUE(harness.WriteFile("levels/alpha/alpha.gf", levelbuild::WriteGF(levelbuild::FixtureGF())));
		game.SetGameMode(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		// Undoes the "developer 1" of a test, which would otherwise stay on for the tests that
		// follow.
		developer.Force("0");
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxSocial::cManager->SetAchievementsDisabled(false);
	}
	// In play: past the play loop's counting ticks, the next tick updates.
	zoxPuppet* EnterLevel() {
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		// Two ticks take the started level into the play loop. The output is cleared last, so
		// Printed sees nothing of the loading.
		game.Tick();
		game.Tick();
		TickPastCountingTicks(game);
		printed.clear();
		// A plain pointer to the actor in play; it must not be used once the level is left.
		return game.GetPlayer(0)->m_pActor.Get();
	}
	void Run(const char* line) { zox::cCommands->Execute(line, 0); }
	bool Printed(const std::string& text) const {
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			if (line.text.find(text) != std::string::npos) {
				return true;
			}
		}
		return false;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
};

TEST_F(zoxMorvaneBikeZones, BugItGoIntoTheAreaSetsTheSecretAndIntoTheTeleporterSendsTheBikeOver) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	zoxMorvaneLevel& level = *zoxMorvaneGame::GetLevel();
	ASSERT_EQ(level.m_triggerAreas.Length(), 1u);
	ASSERT_EQ(level.m_teleporters.Length(), 2u);
	Run("developer 1");
	// Places the bike outside the area first, so the next jump is a move that ends inside and
	// counts as entering.
	Run("bugitgo 100 60 128 0 0 0 0");
	game.Tick();
	EXPECT_FALSE(Printed("Var secret1")) << "not in the area yet";
	Run("bugitgo 160 96 128 0 0 0 0");
	game.Tick();
	EXPECT_TRUE(Printed("Var secret1 modified with 1 (op: 0)"));
	EXPECT_EQ(level.m_cTriggerMgr.m_triggerVars[1].value, 1);
	// No command in between, so the bike's move has no length and its position must come out
	// exactly the same.
	game.Tick();
	EXPECT_EQ(bike->m_vOrigin, zoxVec3(160, 96, 128)) << "standing still moves nowhere";

	Run("bugitgo 48 208 128 0 0 0 0");
	// The jump ends in the first teleporter's box, and the same tick sends the bike on, so the
	// position checked is the destination's.
	game.Tick();
	EXPECT_EQ(bike->m_vOrigin, zoxVec3(640, 128, 128)) << "sent to the teleporter in room 1";
	EXPECT_EQ(bike->m_dwGroup, 1u);
	// The bike now stands in the box of the teleporter leading back. Its next moves start inside,
	// so they are no entry.
	game.Tick();
	game.Tick();
	EXPECT_EQ(bike->m_vOrigin, zoxVec3(640, 128, 128)) << "arriving inside the way back does not send it back";
	EXPECT_TRUE(level.Group(1).visited);
}

TEST_F(zoxMorvaneBikeZones, TheBikeTakesItsForcesPushShieldDamageAndViewShake) {
	const zoxVec3 origin(700, 100, 128);
	const struct {
		const char* name;
		uint16_t type;
		// Given as both inner and outer strength, so the distance from the origin does not change
		// the result.
		float strength;
		// The push before the tick's damping: 10 x 1.05 = 10.5, of which about 9.858 is left after
		// it.
		zoxVec3 velocity;
		// Starts from 100 and goes against the scalar's sign: -5 gives 105, and 6 gives 94.
		float shield;
		float damage;
		float shake;
	} cases[] = {
		{"push", 0, 10, {10.5f, 0, 0}, 100, 0, 0},
		{"negative scalar", 1, -5, {0, 0, 0}, 105, 0, 0},
		// The damage comes off the shield first.
		{"positive scalar", 1, 6, {0, 0, 0}, 94, 6, 0},
		{"view shake", 2, 4, {0, 0, 0}, 100, 0, 4},
	};
	for (const auto& c : cases) {
		// Rewritten before the level is entered, because the forces are read while it loads.
		ASSERT_TRUE(harness.WriteFile("levels/alpha/alpha.gf",
			levelbuild::WriteGF(Forces({Force(c.type, 1, origin, c.strength, c.strength, 100)}))));
		zoxPuppet* bike = EnterLevel();
		ASSERT_NE(bike, nullptr) << c.name;
		// Push, shield and damage are set to known values, so what is measured comes from the
		// force and not from spawning.
		bike->m_vPush = zoxVec3(0, 0, 0);
		// Below the bike's maximum, so shield given shows.
		bike->m_fShield = 100.0f;
		bike->m_fLastDamage = 0.0f;
		// Its first tick only marks where its moves start.
		game.Tick();
		Run("bugitgo 700 100 128 0 0 0 0");
		// One tick, so the force acts once; a second would add its share again.
		game.Tick();
		// The force pushes the bike; the tick then damps the push once by the
		// stock block's deacceleration.move.
		EXPECT_NEAR(bike->m_vPush.x, c.velocity.x * (1.0f - 0.0611f), 1e-4f) << c.name;
		EXPECT_FLOAT_EQ(bike->m_fShield, c.shield) << c.name;
		EXPECT_FLOAT_EQ(bike->m_fLastDamage, c.damage) << c.name;
		EXPECT_FLOAT_EQ(bike->m_shakeAmount, c.shake) << c.name;
		// Started after this tick's shake step: it plays out from the next tick.
		EXPECT_FLOAT_EQ(bike->m_shakeTime, c.shake != 0.0f ? 120.0f : 0.0f) << c.name;
		// Leaving the level makes the next case load it again and read its own force file.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

}
