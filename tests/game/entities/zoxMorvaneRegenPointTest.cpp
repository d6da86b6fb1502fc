// Pickup regeneration points: the pic reader over files made by the level
// tool's writer, and the points of the rooms fixture "chain" (three
// 1024-unit rooms along x; the first is group 0) loaded, started, taken,
// queued and shuffled with definitions of the test's own.
#include "game/level/zoxMorvaneRegenPoint.h"

#include "core/zoxArchive.h"
#include "core/zoxEngineCvars.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneProfileLocal.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "math/zoxRand.h"
#include "support/CollisionLevels.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedPlatformImports.h"
#include "support/ScopedSetting.h"
#include "zoxPICWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The reader tests only see this path inside messages, as their bytes come straight from memory.
// The level tests write a file under it and load it back.
constexpr const char* PIC_PATH = "levels/chain/chain.pic";

// Each definition's number is what a record carries as its pickup type. The three crystals differ
// only in what spawnIfHave names: 4 names the shield (0), 5 names nothing, and 6 names 40, which
// is not defined here. No definition has number 9, so a test can use 9 as an unknown type.
const char* const REGEN_DEFINITIONS =
	"Pickup 0 { class zoxMorvaneShieldPickup model shield giveAmount 25 message \"Shield\" }\n"
	"Pickup 1 { class zoxMorvaneNitroPickup model nitro message \"Nitro\" }\n"
	"Pickup 2 { class zoxMorvaneFlagPickup model flag message \"Flag\" bFilterFlag 1 }\n"
	"Pickup 3 { class zoxMorvaneBountyPickup model bounty message \"Bounty\" bFilterBounty 1 }\n"
	"Pickup 4 { class zoxMorvaneCrystalPickup model crystal message \"Crystal\" spawnIfHave 0 }\n"
	"Pickup 5 { class zoxMorvaneCrystalPickup model crystal message \"Crystal\" }\n"
	"Pickup 6 { class zoxMorvaneCrystalPickup model crystal message \"Crystal\" spawnIfHave 40 }\n";
// The order has to follow the numbers in REGEN_DEFINITIONS, because these values are written as
// pickup types and compared with the definitions' numbers.
enum regenNumber_e { REGEN_SHIELD = 0, REGEN_NITRO, REGEN_FLAG, REGEN_BOUNTY, REGEN_CRYSTAL_TO_SHIELD, REGEN_CRYSTAL_ALONE, REGEN_CRYSTAL_TO_NOTHING };

// File axes: y is up. Room centres of "chain" are 1024 apart along x.
levelbuild::picRecord RegenRecord(uint16_t type, uint16_t genType, float delay, float x, uint16_t group = 0) {
	levelbuild::picRecord record;
	record.pickupType = type;
	record.genType = genType;
	record.delay = delay;
	// With y up in the file, this arrives in engine axes as (x, 512, 256): the last two components
	// change places. Expected origins in the tests below are in engine axes.
	record.origin = levelbuild::mxvVec3{x, 256, 512};
	record.group = group;
	return record;
}

// The default version and magic are the ones the reader accepts. Changing either one alone is
// enough to make the file incompatible.
std::vector<uint8_t> WriteRegenPoint(std::vector<levelbuild::picRecord> records, uint32_t version = 1, const char* magic = "QMLD") {
	levelbuild::picFile file;
	file.records = std::move(records);
	return levelbuild::WritePIC(WithHeader(file, version, magic));
}

// The count in the file is replaced while a single record follows it, so count and contents
// disagree.
std::vector<uint8_t> CountedRegenPoint(uint16_t count) {
	levelbuild::picFile file;
	file.records = {RegenRecord(0, 0, 0, 512)};
	return levelbuild::WritePIC(WithCount(file, count));
}

// The reader ---------------------------------------------------------------------------

struct regenReadCase_s {
	const char* label;
	std::vector<uint8_t> bytes;
	picResult_e result;
	// The whole message, not a part of it. It stays empty for accepted files and also for
	// incompatible ones, where the level's loader words the warning.
	const char* error;
	// Zero for every refused file, even when the records before the bad one were good.
	uint32_t records;
};

// Ten bytes come before the first record and a record takes 30, so 10 + 30 + 29 ends one byte
// short of the second record. Points are numbered from 0 in messages, so "point 1 of 2" is the
// second. With three groups, group 2 passes and 3 does not. The count of 0x8000 is refused for its
// size, before the lack of records is noticed. Messages give origins in engine axes, so a bent
// file y shows up as the third number.
const regenReadCase_s regenReadCases[] = {
	{"NoPoints", WriteRegenPoint({}), PIC_OK, "", 0},
	{"TwoPoints", WriteRegenPoint({RegenRecord(0, 0, 0, 512), RegenRecord(1, 1, 2, 1536, 1)}), PIC_OK, "", 2},
	{"AnotherMagic", WriteRegenPoint({}, 1, "QMLE"), PIC_INCOMPATIBLE, "", 0},
	{"VersionTwo", WriteRegenPoint({}, 2), PIC_INCOMPATIBLE, "", 0},
	{"CountCutShort", Head(WriteRegenPoint({}), 9), PIC_DAMAGED, "levels/chain/chain.pic: the point count: the file ends early", 0},
	{"CutInsideTheSecondRecord", Head(WriteRegenPoint({RegenRecord(0, 0, 0, 0), RegenRecord(0, 0, 0, 0)}), 10 + 30 + 29), PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 1 of 2: the record: the file ends early", 0},
	{"ACountOfHalfTheRange", CountedRegenPoint(0x8000), PIC_DAMAGED,
		"levels/chain/chain.pic: 32768 points are more than 32767", 0},
	{"AGroupTheLevelLacks", WriteRegenPoint({RegenRecord(0, 0, 0, 0, 2), RegenRecord(0, 0, 0, 0, 3)}), PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 1 of 2: group 3 is not one of the level's 3 groups", 0},
	// What the game needs finite and in range (file axes: y is up).
	{"AnOriginThatIsNotANumber", WriteRegenPoint({RegenRecord(0, 0, 0, 512), Bent(RegenRecord(0, 0, 0, 512), [](auto& r) { r.origin.x = kNaN; })}),
		PIC_DAMAGED, "levels/chain/chain.pic: pickup point 1 of 2: origin (nan, 512, 256) is not a finite position", 0},
	{"AnOriginFarOutsideTheWorld", WriteRegenPoint({Bent(RegenRecord(0, 0, 0, 512), [](auto& r) { r.origin.y = 1e30f; })}), PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 0 of 1: origin (512, 512, 1e+30) lies outside the world (beyond 40000 on "
		"an axis)", 0},
	{"AnInfiniteDelay", WriteRegenPoint({RegenRecord(0, 1, kInfinity, 512)}), PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 0 of 1: delay inf is not a time (-86400 to 86400 seconds)", 0},
	{"ADelayOfWeeks", WriteRegenPoint({RegenRecord(0, 1, 1e6f, 512)}), PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 0 of 1: delay 1e+06 is not a time (-86400 to 86400 seconds)", 0},
	{"ALifeThatIsNotANumber", WriteRegenPoint({Bent(RegenRecord(0, 0, 0, 512), [](auto& r) { r.life = kNaN; })}), PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 0 of 1: life nan is not a finite number", 0},
	{"AGenerationTypeBeyondTheEvent", WriteRegenPoint({RegenRecord(0, 3, 0, 512)}), PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 0 of 1: generation type 3 is not one of the 3 generation types", 0},
	{"ARegenerationTypeBeyondNever", WriteRegenPoint({Bent(RegenRecord(0, 0, 0, 512), [](auto& r) { r.regenType = 200; })}),
		PIC_DAMAGED,
		"levels/chain/chain.pic: pickup point 0 of 1: regeneration type 200 is not one of the 3 regeneration types", 0},
};

class PickupFileRead : public ::testing::TestWithParam<regenReadCase_s> {};

TEST_P(PickupFileRead, AcceptsWholeFilesAndNamesWhereOthersGoWrong) {
	const regenReadCase_s& c = GetParam();
	zoxArray<zoxMorvanePickupFile::record_s> records;
	zoxStr error;
	// The 3 is the number of groups the level has, which bounds the group of each record.
	EXPECT_EQ(zoxMorvanePickupFile::Read(c.bytes.data(), c.bytes.size(), PIC_PATH, 3, records, error), c.result);
	EXPECT_STREQ(error.c_str(), c.error);
	EXPECT_EQ(records.Length(), c.records);
}

// The labels become test names, so they have to be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Files, PickupFileRead, ::testing::ValuesIn(regenReadCases),
	[](const ::testing::TestParamInfo<regenReadCase_s>& info) { return std::string(info.param.label); });

// Every value differs from the others that could be mistaken for it, so fields read in the wrong
// order would show. File position (10, 20, 30) becomes (10, 30, 20), and the negative triggerMod
// checks that its sign survives.
TEST(PickupFileReadFields, EveryFieldArrivesWithThePositionInEngineAxes) {
	levelbuild::picRecord record = RegenRecord(7, 2, 1.5f, 10, 1);
	record.origin = levelbuild::mxvVec3{10, 20, 30};
	record.regenType = 1;
	record.life = 400;
	record.triggerMod = -3;
	const std::vector<uint8_t> bytes = WriteRegenPoint({record});
	zoxArray<zoxMorvanePickupFile::record_s> records;
	zoxStr error;
	ASSERT_EQ(zoxMorvanePickupFile::Read(bytes.data(), bytes.size(), PIC_PATH, 3, records, error), PIC_OK);
	EXPECT_EQ(records[0].genType, 2u);
	EXPECT_EQ(records[0].regenType, 1u);
	EXPECT_EQ(records[0].delay, 1.5f);
	EXPECT_EQ(records[0].life, 400.0f);
	EXPECT_EQ(records[0].origin, zoxVec3(10, 30, 20));
	EXPECT_EQ(records[0].group, 1u);
	EXPECT_EQ(records[0].pickupType, 7u);
	EXPECT_EQ(records[0].triggerMod, -3);
}

// In a level ---------------------------------------------------------------------------

class RegenPointTest : public ::testing::Test {
protected:
	void SetUp() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetGameMode(0);
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
		// The game gets a pointer to the fixture's own member, so TearDown has to take it out
		// again with Release before the member is destroyed.
		zoxMorvaneGame::GetLevel().Reset(&level);
		// The definition text is needed only while OnGameStart parses it, so the in-memory files
		// may go at the end of SetUp.
		MemoryPakFiles files;
		files.Set("defs/pickups.txt", REGEN_DEFINITIONS);
		g_cPickupInfo.OnGameStart();
	}
	// The order matters. Pickups point at their regeneration points and both point at definitions,
	// so pickups go first, then the points, then the definitions. The game mode and the shuffle
	// setting outlive the fixture and would otherwise leak into later tests.
	void TearDown() override {
		RemovePickups();
		level.m_regenPoints.Empty();
		zoxMorvaneGame::GetLevel().Release();
		g_cPickupInfo.Clear();
		game.SetGameMode(0);
		sv_randomizePickups.Force("0");
	}

	// Loads the points in the game mode.
	void Load(const std::vector<levelbuild::picRecord>& records, int mode) {
		// The mode has to be set before the load, because points are started while loading and the
		// mode decides how. Each load replaces the points of the one before, so pickups left from
		// an earlier load should be removed first.
		game.SetGameMode(mode);
		ASSERT_TRUE(harness.WriteFile(PIC_PATH, WriteRegenPoint(records)));
		ASSERT_TRUE(level.LoadPickups(PIC_PATH));
	}
	std::vector<zoxMorvanePickup*> Pickups() {
		std::vector<zoxMorvanePickup*> found;
		zoxLinklist<zoxGameObject>& list = game.GameObjectList();
		// The list is circular with its head as the end mark, so the walk stops on coming back to
		// the head. A node may have no owner.
		for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node && node != &list; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			// The type check has to come before the cast. Pickups already asked to go can still be
			// linked in the list, so they are left out here and count as gone at once.
			if (object && object->InstanceOf(zoxMorvanePickup::info) && !object->RemoveRequested()) {
				found.push_back(static_cast<zoxMorvanePickup*>(object));
			}
		}
		return found;
	}
	void RemovePickups() {
		// The pointers are gathered before the first Remove, so the walk over the list does not
		// depend on what Remove does to it. The update afterwards lets the game act on the
		// requests.
		for (zoxMorvanePickup* pickup : Pickups()) {
			pickup->Remove();
		}
		game.UpdateGameObjects();
	}
	// The index is the record's place in the file. The reference holds only until the next load.
	zoxMorvaneRegenPoint& P(uint32_t index) { return *level.m_regenPoints[index]; }
	// Looks for the text within single lines, over everything recorded since the last
	// printed.clear().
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
	ScopedFakeNetwork network;
	ConsolePrintRecorder printed;
	// Declared last, so it is destroyed first, while the harness, the network and the print
	// recorder still exist.
	zoxMorvaneLevel level;
};

struct regenStartCase_s {
	const char* what;
	int mode;
	levelbuild::picRecord record;
	// In the cases below, 1 is a point that has been dealt with at load, 2 one whose timer is
	// running and 3 one waiting for its event. State 1 does not mean that a pickup exists: a flag
	// outside flag chase leaves the point at 1 with nothing there, which is why pickups are
	// counted separately.
	uint32_t state;
	// In ticks, not seconds: a second is about 50.704 ticks, so a delay of 2 gives 101.408.
	float timer;
	size_t pickups;
	bool hasDefinition;
};

TEST_F(RegenPointTest, PointsStartByGenerationTypeAndGameMode) {
	// Mode 0 is single player, where the generation type decides: 0 at load, 1 after the delay, 2
	// at the event. Outside it the type and the delay are ignored and everything is made at load.
	// Modes 2 and 4 are flag chase and team bounty, which let in the pickups filtered for them.
	const regenStartCase_s cases[] = {
		{"at load", 0, RegenRecord(REGEN_SHIELD, 0, 0, 512), 1, 0.0f, 1, true},
		{"after two seconds", 0, RegenRecord(REGEN_SHIELD, 1, 2, 512), 2, 101.408454f, 0, true},
		{"a delay of zero is at once", 0, RegenRecord(REGEN_SHIELD, 1, 0, 512), 1, 0.0f, 1, true},
		{"waiting for the event", 0, RegenRecord(REGEN_SHIELD, 2, 1, 512), 3, 0.0f, 0, true},
		{"multiplayer makes event points at load", 1, RegenRecord(REGEN_SHIELD, 2, 1, 512), 1, 0.0f, 1, true},
		{"multiplayer makes delayed points at load", 1, RegenRecord(REGEN_SHIELD, 1, 2, 512), 1, 0.0f, 1, true},
		{"a flag outside flag chase", 1, RegenRecord(REGEN_FLAG, 0, 0, 512), 1, 0.0f, 0, false},
		{"a flag in flag chase", 2, RegenRecord(REGEN_FLAG, 0, 0, 512), 1, 0.0f, 1, true},
		{"a bounty outside the bounty games", 2, RegenRecord(REGEN_BOUNTY, 0, 0, 512), 1, 0.0f, 0, false},
		{"a bounty in team bounty", 4, RegenRecord(REGEN_BOUNTY, 0, 0, 512), 1, 0.0f, 1, true},
		{"an unknown type", 0, RegenRecord(9, 0, 0, 512), 1, 0.0f, 0, false},
	};
	for (const regenStartCase_s& c : cases) {
		// Without this, the missing-definition message of one case would count for the next.
		printed.clear();
		Load({c.record}, c.mode);
		ASSERT_EQ(level.m_regenPoints.Length(), 1u) << c.what;
		EXPECT_EQ(P(0).m_nState, c.state) << c.what;
		EXPECT_NEAR(P(0).m_fTimer, c.timer, 1e-3f) << c.what;
		EXPECT_EQ(P(0).m_pInfo != nullptr, c.hasDefinition) << c.what;
		const std::vector<zoxMorvanePickup*> made = Pickups();
		ASSERT_EQ(made.size(), c.pickups) << c.what;
		if (!made.empty()) {
			EXPECT_EQ(made[0]->m_vOrigin, zoxVec3(512, 512, 256)) << c.what;
			EXPECT_EQ(made[0]->m_pRegenPoint, &P(0)) << c.what;
		}
		// Only a type without a definition is worth a word; a pickup the rule
		// set leaves out is not.
		EXPECT_EQ(Printed("has no definition"), !c.hasDefinition && c.record.pickupType == 9) << c.what;
		// Neither text contains the other, so an unknown type has to produce both wordings.
		EXPECT_EQ(Printed("has no pickup definition"), !c.hasDefinition && c.record.pickupType == 9) << c.what;
		// These pickups point at the point that the next load replaces.
		RemovePickups();
	}
}

// One good load comes first, so a length of 0 afterwards shows that a refused file also clears the
// points already there. A missing file is no failure: the load returns true.
TEST_F(RegenPointTest, ABadFileLeavesNoPointsAndSaysWhy) {
	Load({RegenRecord(REGEN_SHIELD, 0, 0, 512)}, 0);
	ASSERT_TRUE(harness.WriteFile(PIC_PATH, WriteRegenPoint({}, 2)));
	EXPECT_FALSE(level.LoadPickups(PIC_PATH));
	EXPECT_EQ(level.m_regenPoints.Length(), 0u);
	EXPECT_TRUE(Printed("zoxMorvaneLevel::LoadPickups - Incompatible PIC file levels/chain/chain.pic"));
	EXPECT_TRUE(level.LoadPickups("levels/chain/missing.pic"));
}

struct regenEventCase_s {
	const char* what;
	float delay;
	int ticks;
	size_t pickups;
};

TEST_F(RegenPointTest, TheEventStartsAWaitingPoint) {
	// A second is 50.704 ticks. After 50 of them about 0.7 is left, and the 51st uses it up. The
	// negative delay is watched for 500 ticks, nearly ten seconds.
	const regenEventCase_s cases[] = {
		{"no delay makes it at the event", 0.0f, 0, 1},
		{"a second's delay is 50.7 ticks: not yet at 50", 1.0f, 50, 0},
		{"a second's delay is 50.7 ticks: there at 51", 1.0f, 51, 1},
		{"a negative delay never makes it", -1.0f, 500, 0},
	};
	for (const regenEventCase_s& c : cases) {
		Load({RegenRecord(REGEN_SHIELD, 2, c.delay, 512)}, 0);
		// Stands in for the event: the point was loaded with generation type 2, so in single
		// player it has been waiting until now.
		P(0).Init();
		for (int t = 0; t < c.ticks; ++t) {
			// Only the point is ticked, not the game, so a pickup made here gets no update of its
			// own and is still appearing when it is checked.
			P(0).OnTick();
		}
		const std::vector<zoxMorvanePickup*> made = Pickups();
		ASSERT_EQ(made.size(), c.pickups) << c.what;
		if (!made.empty()) {
			EXPECT_EQ(made[0]->m_state, zoxMorvanePickup::STATE_APPEARING) << c.what;
			EXPECT_EQ(P(0).m_nState, zoxMorvaneRegenPoint::STATE_OCCUPIED) << c.what;
		}
		RemovePickups();
	}
}

// A profile whose collected crystals the test names.
class CrystalProfile final : public zoxMorvaneProfileLocal {
public:
	// Gives the same answer for every crystal and keeps the questions in order, so a test can
	// check which level number and point index were asked for.
	bool IsCrystalCollectedFromPickup(int level, unsigned id) override {
		asked.emplace_back(level, id);
		return collected;
	}
	bool collected = false;
	std::vector<std::pair<int, unsigned>> asked;
};

struct crystalCase_s {
	const char* what;
	int mode;
	uint16_t type;
	bool collected;
	const char* madeClass; // nullptr: nothing stays at the point
	bool profileAsked;
};

TEST_F(RegenPointTest, ACollectedCrystalMakesWayForItsReplacement) {
	{
		// The map list gives "chain" the number 3, which is the level number the profile is later
		// asked with. The files are needed only while OnGameStart reads them, hence the inner
		// scope.
		MemoryPakFiles files;
		files.Set("defs/sp.txt", "SP_Level 3 { filename chain }\n");
		files.Set("defs/mp.txt", "");
		g_cMapInfo.OnGameStart();
	}
	CrystalProfile profile;
	// The profile pointer is global and profile is a local, so the old pointer has to be put back
	// before the test ends.
	zoxMorvaneProfile* const saved = zoxGame::cProfile;
	zoxGame::cProfile = &profile;
	ScopedPlatformImports withDeveloper;
	// The console reads developer mode through the platform imports, so they are installed before
	// the setting is forced on. The message about a collected crystal is checked with developer
	// mode on.
	withDeveloper.imports.console.developer = &zoxEngineCvars::DeveloperMode;
	withDeveloper.Install();
	developer.Force("1");
	// The last single-player case names definition 40, which does not exist, and ends like a
	// crystal without a replacement. The multiplayer case says "collected" too, yet keeps its
	// crystals, because the profile is not asked there.
	const crystalCase_s cases[] = {
		{"not yet collected", 0, REGEN_CRYSTAL_TO_SHIELD, false, "zoxMorvaneCrystalPickup", true},
		{"collected, with a replacement", 0, REGEN_CRYSTAL_TO_SHIELD, true, "zoxMorvaneShieldPickup", true},
		{"collected, without one", 0, REGEN_CRYSTAL_ALONE, true, nullptr, true},
		{"collected, naming a definition that does not exist", 0, REGEN_CRYSTAL_TO_NOTHING, true, nullptr, true},
		{"multiplayer never asks the profile", 1, REGEN_CRYSTAL_TO_SHIELD, true, "zoxMorvaneCrystalPickup", false},
	};
	for (const crystalCase_s& c : cases) {
		profile.collected = c.collected;
		profile.asked.clear();
		printed.clear();
		// The first record lies in group 1 and the second in group 0, so the expected questions, 0
		// then 1, follow file order and not group order.
		Load({RegenRecord(c.type, 0, 0, 1536, 1), RegenRecord(c.type, 0, 0, 512)}, c.mode);
		// The count is taken after an object update, so it tells what stays at the points and not
		// what was first made there.
		game.UpdateGameObjects();
		const std::vector<zoxMorvanePickup*> made = Pickups();
		const size_t expected = c.madeClass ? 2 : 0;
		ASSERT_EQ(made.size(), expected) << c.what;
		for (zoxMorvanePickup* pickup : made) {
			EXPECT_STREQ(pickup->GetInfo()->ClassName(), c.madeClass) << c.what;
			// Either point will do, so the test does not depend on the order of the object list.
			EXPECT_TRUE(pickup->m_pRegenPoint == &P(0) || pickup->m_pRegenPoint == &P(1)) << c.what;
			EXPECT_EQ(pickup->m_vOrigin, pickup->m_pRegenPoint->m_vOrigin) << c.what;
		}
		if (c.profileAsked) {
			// Each point asks for its own index in the level's number.
			EXPECT_EQ(profile.asked, (std::vector<std::pair<int, unsigned>>{{3, 0u}, {3, 1u}})) << c.what;
		} else {
			EXPECT_TRUE(profile.asked.empty()) << c.what;
		}
		EXPECT_EQ(Printed("Crystal pickup has already been collected. Aborting the spawn"), c.collected && c.mode == 0)
			<< c.what;
		RemovePickups();
	}
	developer.Force("0");
	zoxGame::cProfile = saved;
	g_cMapInfo.Clear();
}

// Five seconds are 253.52 ticks: after 253 about half a tick is left, and the 254th brings the
// timer to exactly 0, not below. SetupRespawn is called directly, so the pickup made at load is
// still there; it is the one counted at the end, and a refill would make two.
TEST_F(RegenPointTest, ATakenPointIsFreeAgainAfterFiveSeconds) {
	Load({RegenRecord(REGEN_SHIELD, 0, 0, 512)}, 0);
	P(0).SetupRespawn();
	for (int t = 0; t < 253; ++t) {
		P(0).OnTick();
	}
	EXPECT_GT(P(0).m_fTimer, 0.0f);
	P(0).OnTick();
	EXPECT_EQ(P(0).m_fTimer, 0.0f);
	// Single player never refills it.
	EXPECT_EQ(Pickups().size(), 1u);
}

// Points at the three room centres and beyond; n free ones of the other type.
class RegenQueueTest : public RegenPointTest {
protected:
	// Both fields are set because removing a pickup does not by itself make its point count as
	// free. The case with four freed points out of six relies on this: with all six free, the item
	// would be placed.
	void Free(uint32_t index) {
		P(index).m_nState = zoxMorvaneRegenPoint::STATE_EMPTY;
		P(index).m_fTimer = 0.0f;
	}
	// An entry as the regeneration queue holds it, naming both the class to make and its
	// definition. Most points in these tests are shield points, so a nitro counts them as points
	// of another type.
	zoxMorvanePickupRegenInfo Nitro() {
		zoxMorvanePickupRegenInfo record;
		record.m_pClass = zoxRTTI::Find("zoxMorvaneNitroPickup");
		record.m_pInfo = zoxMorvaneGame::GetPickupInfo(REGEN_NITRO);
		return record;
	}
};

struct queueCase_s {
	const char* what;
	uint32_t freeOthers;
	bool freeOwnType;
	bool placed;
};

TEST_F(RegenQueueTest, AQueuedItemNeedsItsOwnTypeOrFiveOtherFreePoints) {
	// Below five free points of other types the item waits. A single free point of its own type is
	// enough, even with no other point free.
	const queueCase_s cases[] = {
		{"four others wait", 4, false, false},
		{"five others place", 5, false, true},
		{"one of its own type places", 0, true, true},
	};
	for (const queueCase_s& c : cases) {
		std::vector<levelbuild::picRecord> records;
		// Indices 0 to 5 are shield points within the first room, x 300 to 800. The nitro point
		// added after them is therefore index 6.
		for (int i = 0; i < 6; ++i) {
			records.push_back(RegenRecord(REGEN_SHIELD, 0, 0, 300.0f + 100.0f * i));
		}
		records.push_back(RegenRecord(REGEN_NITRO, 0, 0, 1536, 1));
		records.back().regenType = 1;
		Load(records, 1);
		// The load fills the points, so they are emptied first and then only the ones a case asks
		// for are freed.
		RemovePickups();
		for (uint32_t i = 0; i < c.freeOthers; ++i) {
			Free(i);
		}
		if (c.freeOwnType) {
			Free(6);
		}
		// A placement leaves a wait behind. Clearing it makes the value checked below the work of
		// this call alone.
		level.m_fRegenDelay = 0.0f;
		EXPECT_EQ(level.RegeneratePickup(Nitro()), c.placed) << c.what;
		const std::vector<zoxMorvanePickup*> made = Pickups();
		ASSERT_EQ(made.size(), c.placed ? 1u : 0u) << c.what;
		if (c.placed) {
			EXPECT_EQ(made[0]->m_pPickupInfo->number, REGEN_NITRO) << c.what;
			EXPECT_EQ(made[0]->m_pRegenPoint->m_nState, zoxMorvaneRegenPoint::STATE_OCCUPIED) << c.what;
			// Half of 50.704 ticks, so half a second.
			EXPECT_NEAR(level.m_fRegenDelay, 25.352114f, 1e-5f) << c.what;
			// Only a point of its own type fixes the place. Among the five others the choice is
			// left open and not checked.
			if (c.freeOwnType) {
				EXPECT_EQ(made[0]->m_pRegenPoint, &P(6)) << c.what;
			}
		}
		RemovePickups();
	}
}

// Eight free points leave seven after the first placement, still enough for the rule of five, so
// only the wait holds back the second. The first placement sets 25.35 ticks; 25 calls leave about
// 0.35, and the next call places the second item.
TEST_F(RegenQueueTest, OnePlacementPerHalfSecondFromTheQueueInOrder) {
	std::vector<levelbuild::picRecord> records;
	for (int i = 0; i < 8; ++i) {
		records.push_back(RegenRecord(REGEN_SHIELD, 0, 0, 200.0f + 80.0f * i));
	}
	Load(records, 1);
	RemovePickups();
	for (uint32_t i = 0; i < 8; ++i) {
		Free(i);
	}
	level.m_regenQueue.Add(Nitro());
	level.m_regenQueue.Add(Nitro());
	level.m_fRegenDelay = 0.0f;
	level.RegeneratePickups();
	EXPECT_EQ(Pickups().size(), 1u);
	EXPECT_EQ(level.m_regenQueue.Length(), 1u);
	for (int t = 0; t < 25; ++t) {
		level.RegeneratePickups();
	}
	EXPECT_EQ(Pickups().size(), 1u);
	level.RegeneratePickups();
	EXPECT_EQ(Pickups().size(), 2u);
	EXPECT_EQ(level.m_regenQueue.Length(), 0u);
}

// The same points and the same queued item are tried three times. Single player places nothing,
// and neither does a client (localSim off). Once the simulation is local again in multiplayer, the
// item is placed, which shows that the earlier calls left it in the queue.
TEST_F(RegenQueueTest, SinglePlayerAndClientsRegenerateNothing) {
	Load({RegenRecord(REGEN_SHIELD, 0, 0, 512), RegenRecord(REGEN_SHIELD, 0, 0, 600), RegenRecord(REGEN_SHIELD, 0, 0, 700), RegenRecord(REGEN_SHIELD, 0, 0, 800),
			 RegenRecord(REGEN_SHIELD, 0, 0, 900)},
		0);
	RemovePickups();
	for (uint32_t i = 0; i < 5; ++i) {
		Free(i);
	}
	level.m_regenQueue.Add(Nitro());
	level.RegeneratePickups();
	EXPECT_EQ(Pickups().size(), 0u);
	game.SetGameMode(1);
	network.net.localSim = false;
	level.RegeneratePickups();
	EXPECT_FALSE(level.RegeneratePickup(Nitro()));
	EXPECT_EQ(Pickups().size(), 0u);
	network.net.localSim = true;
	level.RegeneratePickups();
	EXPECT_EQ(Pickups().size(), 1u);
}

// The file holds only shield points and the queue is empty, so the flag has to come from the level
// itself. Five points are freed because a flag, having no point of its own type, needs that many.
TEST_F(RegenQueueTest, FlagChaseKeepsAFlagInPlay) {
	std::vector<levelbuild::picRecord> records;
	for (int i = 0; i < 5; ++i) {
		records.push_back(RegenRecord(REGEN_SHIELD, 0, 0, 200.0f + 80.0f * i));
	}
	Load(records, 2);
	RemovePickups();
	for (uint32_t i = 0; i < 5; ++i) {
		Free(i);
	}
	level.m_fRegenDelay = 0.0f;
	level.RegeneratePickups();
	std::vector<zoxMorvanePickup*> made = Pickups();
	ASSERT_EQ(made.size(), 1u);
	EXPECT_EQ(made[0]->m_pPickupInfo->number, REGEN_FLAG);
	// Takes the half-second wait out of the second call.
	level.m_fRegenDelay = 0.0f;
	level.RegeneratePickups();
	EXPECT_EQ(Pickups().size(), 1u);
}

TEST_F(RegenPointTest, ShufflingMovesWholePlacesOnly) {
	// Set before the loads, because shuffling happens while the points load.
	sv_randomizePickups.Force("1");
	// One point cannot move.
	Load({RegenRecord(REGEN_SHIELD, 0, 0, 512)}, 1);
	EXPECT_EQ(P(0).m_vOrigin, zoxVec3(512, 512, 256));
	RemovePickups();
	const zoxVec3 a(512, 512, 256);
	const zoxVec3 b(1536, 512, 256);
	int swapped = 0;
	for (int32_t seed = 0; seed < 16; ++seed) {
		// Seeded right before each load, so every run of the test sees the same 16 outcomes.
		g_rndEngine.Seed(static_cast<uint32_t>(seed));
		Load({RegenRecord(REGEN_SHIELD, 0, 0, 512, 0), RegenRecord(REGEN_NITRO, 0, 0, 1536, 1)}, 1);
		// A place is the origin together with its group. A point with a new origin but its old
		// group would match neither pattern and fail. The pickup type is not part of the place and
		// stays with its index.
		const bool kept = P(0).m_vOrigin == a && P(0).m_nGroup == 0 && P(1).m_vOrigin == b && P(1).m_nGroup == 1;
		const bool exchanged = P(0).m_vOrigin == b && P(0).m_nGroup == 1 && P(1).m_vOrigin == a && P(1).m_nGroup == 0;
		EXPECT_TRUE(kept || exchanged) << seed;
		EXPECT_EQ(P(0).m_nPickupType, static_cast<uint32_t>(REGEN_SHIELD)) << seed;
		swapped += exchanged ? 1 : 0;
		RemovePickups();
	}
	// Both outcomes have to turn up among the 16 seeds, so a shuffle that always or never
	// exchanges fails.
	EXPECT_GT(swapped, 0);
	EXPECT_LT(swapped, 16);
}

TEST_F(RegenPointTest, RemovingAllOfATypeRemovesOnlyThatDefinition) {
	Load({RegenRecord(REGEN_SHIELD, 0, 0, 512), RegenRecord(REGEN_NITRO, 0, 0, 600), RegenRecord(REGEN_SHIELD, 0, 0, 700)}, 0);
	zoxMorvanePickup::RemoveAllOfType(REGEN_SHIELD);
	// No object update runs in between; Pickups already leaves out those asked to go.
	const std::vector<zoxMorvanePickup*> left = Pickups();
	ASSERT_EQ(left.size(), 1u);
	EXPECT_EQ(left[0]->m_pPickupInfo->number, REGEN_NITRO);
}

TEST_F(RegenPointTest, APointSavedAndReadBackKeepsItsFieldsAndReferences) {
	Load({RegenRecord(REGEN_SHIELD, 0, 0, 512), RegenRecord(REGEN_NITRO, 1, 3, 600)}, 0);
	// The second point is used because its index is not 0 and its timer is running, at about 152
	// ticks for 3 seconds, so fields left at zero would show.
	zoxMorvaneRegenPoint& saved = P(1);
	saved.m_fPickupLife = 77.0f;
	zoxArchive written;
	written.Init();
	written <<= saved;
	unsigned char* data = nullptr;
	int size = 0;
	written.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	zoxMorvaneRegenPoint restored;
	ASSERT_TRUE(restored >>= reader);
	EXPECT_EQ(restored.m_nGenType, saved.m_nGenType);
	EXPECT_EQ(restored.m_fDelay, saved.m_fDelay);
	EXPECT_EQ(restored.m_fPickupLife, 77.0f);
	EXPECT_EQ(restored.m_vOrigin, saved.m_vOrigin);
	EXPECT_EQ(restored.m_nIndex, 1u);
	EXPECT_EQ(restored.m_nState, saved.m_nState);
	EXPECT_EQ(restored.m_fTimer, saved.m_fTimer);
	EXPECT_EQ(restored.m_pTriggerMod, nullptr);
	// The definition comes back as the very object the game holds, not as a copy of it.
	EXPECT_EQ(restored.m_pInfo, zoxMorvaneGame::GetPickupInfo(REGEN_NITRO));
	zoxMorvaneRegenPoint nothing;
	zoxArchive empty;
	// An archive with nothing in it makes reading return false.
	empty.Init();
	EXPECT_FALSE(nothing >>= empty);
}

}
