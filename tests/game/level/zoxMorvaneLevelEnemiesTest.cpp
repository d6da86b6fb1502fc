// The level's enemies over the three-room chain fixture: the enemy file's
// placements become spawned enemies with their leaders, each damaged form of
// the file is refused with a warning naming the file and the record, and
// the logic's two enemy events reach an enemy by its record number.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxCvar.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxTaggedMemory.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/enemy/zoxMorvaneAIBrainSpline.h"
#include "game/enemy/zoxMorvaneAIBrainTurret.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxRand.h"
#include "game/scenery/zoxMorvaneBGObjectKinds.h"
#include "renderer/zoxRenderResource.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/PackLevel.h"
#include "zoxLevelHarness.h"
#include "zoxNMEWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t KIND = 931;
// Two sequences: frames 0-10 and 10-30.
constexpr const char* SEQUENCES = "levelEnemySequences";
constexpr const char* kEnemyFile = "levels/chain/chain.nme";

// The chain's rooms are 1024 wide along x, 1024 deep and 512 high; file
// axes are y-up, so a placement at height 256 writes it second.
levelbuild::nmeRecord_s Placement(uint16_t room, int16_t leader = -1) {
	levelbuild::nmeRecord_s record;
	record.group = room;
	record.type = KIND;
	record.position = levelbuild::mxvVec3{512.0f + 1024.0f * room, 256.0f, 512.0f};
	record.facing = levelbuild::mxvVec3{1.0f, 0.0f, 0.0f};
	record.up = levelbuild::mxvVec3{0.0f, 1.0f, 0.0f};
	record.leader = leader;
	return record;
}

std::vector<uint8_t> EnemyFile(std::vector<levelbuild::nmeRecord_s> records) {
	levelbuild::nmeFile_s file;
	file.records = std::move(records);
	return levelbuild::WriteNME(file);
}

class zoxMorvaneLevelEnemiesTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_savedInfos = g_cEnemyInfos.m_enemies;
		animSeqSet_t& sequences = g_cAnimSeqs.m_sets.FindAdd(SEQUENCES);
		sequences.Init(2);
		sequences[0] = animSeq_s{0.0f, 10.0f};
		sequences[1] = animSeq_s{10.0f, 30.0f};
		enemyInfo_s info;
		info.radius = 40.0f;
		info.shield = 100;
		info.animSeqDefinition = SEQUENCES;
		g_cEnemyInfos.m_enemies.Add(KIND, info);
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		loadError = CollisionLevels::LoadRooms(Level(), harness, "chain");
	}
	void TearDown() override {
		game.RemoveAllGameObjects();
		zoxMorvaneGame::GetLevel().Reset();
		g_cEnemyInfos.m_enemies = m_savedInfos;
		g_cAnimSeqs.m_sets.RemoveValue(SEQUENCES);
	}

	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }
	// The enemies in the level, in the game's object order.
	std::vector<zoxMorvaneEnemy*> Enemies() {
		std::vector<zoxMorvaneEnemy*> enemies;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object->InstanceOf(&zoxMorvaneEnemy::info) && !object->RemoveRequested()) {
				enemies.push_back(static_cast<zoxMorvaneEnemy*>(object));
			}
		}
		return enemies;
	}
	zoxMorvaneEnemy* Enemy(uint32_t index) {
		for (zoxMorvaneEnemy* enemy : Enemies()) {
			if (enemy->m_levelInfo.index == index) {
				return enemy;
			}
		}
		return nullptr;
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	std::string loadError;
	zoxTMap<enemyInfo_s, int32_t> m_savedInfos;
};

TEST_F(zoxMorvaneLevelEnemiesTest, EachPlacementSpawnsAnEnemyAndFollowersGetTheirLeaders) {
	ASSERT_EQ(loadError, "");
	levelbuild::nmeRecord_s waiting = Placement(2, 1);
	waiting.generateType = 2;
	waiting.delay = 1.5f;
	waiting.nodeMask = 6;
	waiting.triggerMod = 4;
	waiting.pickup = 3;
	ASSERT_TRUE(harness.WriteFile(kEnemyFile, EnemyFile({Placement(0), Placement(1, 0), waiting})));
	// The chain's logic has no mods: five, so that mod 4 is one.
	Level().m_cTriggerMgr.m_triggerMods.Init(5);
	app.app.printed.clear();
	ASSERT_TRUE(Level().LoadEnemies(zoxStr(kEnemyFile)));
	// The kind has no brain, which each enemy says for itself.
	EXPECT_EQ(app.app.printed.find("LoadEnemies"), std::string::npos) << app.app.printed;
	ASSERT_EQ(Enemies().size(), 3u);
	zoxMorvaneEnemy* leader = Enemy(0);
	zoxMorvaneEnemy* follower = Enemy(1);
	zoxMorvaneEnemy* last = Enemy(2);
	ASSERT_TRUE(leader && follower && last);
	EXPECT_EQ(leader->m_pLeader.Get(), nullptr);
	EXPECT_EQ(follower->m_pLeader.Get(), leader) << "a leader earlier in the file";
	EXPECT_EQ(last->m_pLeader.Get(), follower);
	// Engine axes: z is up.
	EXPECT_EQ(last->m_vOrigin, zoxVec3(2560.0f, 512.0f, 256.0f));
	EXPECT_EQ(last->m_dwGroup, 2u);
	const enemyLevelInfo_s& info = last->m_levelInfo;
	EXPECT_EQ(info.direction, zoxVec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(info.up, zoxVec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(info.generateType, 2u);
	EXPECT_EQ(info.generateDelay, 1.5f);
	EXPECT_EQ(info.nodeMask, 6u);
	EXPECT_EQ(info.triggerMod, 4);
	EXPECT_EQ(info.pickup, 3);
	EXPECT_EQ(info.leader, 1);
	EXPECT_EQ(last->m_state, zoxMorvaneEnemy::STATE_WAITING);
	EXPECT_EQ(leader->m_state, zoxMorvaneEnemy::STATE_ACTIVE);
}

TEST_F(zoxMorvaneLevelEnemiesTest, AProgramAskedToEndMakesNoEnemiesAndGivesBackTheirMemory) {
	ASSERT_EQ(loadError, "");
	ASSERT_TRUE(harness.WriteFile(kEnemyFile, EnemyFile({Placement(0), Placement(1, 0), Placement(2)})));
	app.app.printed.clear();
	const uint64_t before = zoxTaggedMemory::Usage(hb_object);
	zoxPlatformApp::NoteTerminationSignal(SIGTERM);
	const bool loaded = Level().LoadEnemies(zoxStr(kEnemyFile));
	zoxPlatformApp::ClearEndRequest();
	EXPECT_TRUE(loaded);
	EXPECT_TRUE(Enemies().empty());
	EXPECT_NE(app.app.printed.find("the program is ending; enemies 0 on are not made"), std::string::npos)
		<< app.app.printed;
	// The enemies' memory is taken for all of them at once: what was not
	// built on goes back.
	EXPECT_EQ(zoxTaggedMemory::Usage(hb_object), before);
}

std::vector<uint8_t> Joined(std::vector<uint8_t> bytes, const std::vector<uint8_t>& more) {
	bytes.insert(bytes.end(), more.begin(), more.end());
	return bytes;
}

TEST(EnemyFileRead, ALevelHoldsNoMoreEnemiesThanItRuns) {
	// One more record than a level runs: the reader keeps the first ones
	// and says so once, naming the file, without reading the rest.
	std::vector<levelbuild::nmeRecord_s> many(zoxMorvaneEnemyFile::MAX_RECORDS + 1, Placement(0));
	const std::vector<uint8_t> bytes = EnemyFile(many);
	zoxArray<enemyFileRecord_s> records;
	zoxArray<enemyFileWarning_s> warnings;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneEnemyFile::Read(bytes.data(), bytes.size(), kEnemyFile, 3, records, warnings, error),
		ENEMYFILE_OK);
	EXPECT_EQ(records.Length(), zoxMorvaneEnemyFile::MAX_RECORDS);
	ASSERT_EQ(warnings.Length(), 1u);
	EXPECT_EQ(warnings[0].why, ENEMYREFUSED_TOO_MANY);
	EXPECT_STREQ(warnings[0].text.c_str(),
		"levels/chain/chain.nme: 1025 records, more than the 1024 enemies a level runs: records 1024 on are left out");
}

TEST_F(zoxMorvaneLevelEnemiesTest, DamagedEnemyFilesAreRefusedNamingTheFileAndTheRecord) {
	ASSERT_EQ(loadError, "");
	const std::vector<uint8_t> good = EnemyFile({Placement(0), Placement(1, 0), Placement(2, 1)});
	std::vector<uint8_t> magic = good;
	magic[0] = 'X';
	levelbuild::nmeFile_s older;
	older.records = {Placement(0)};
	older.version = 2;
	levelbuild::nmeFile_s negative;
	negative.records = {Placement(0)};
	negative.count = -1;
	levelbuild::nmeFile_s undefined;
	undefined.records = {Placement(0), Bent(Placement(1), [](auto& r) { r.type = 77; })};
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		bool result;
		std::vector<uint32_t> enemies;  // the record numbers placed
		std::vector<const char*> warnings;
	} cases[] = {
		{"bad magic", magic, false, {}, {"zoxMorvaneLevel::LoadEnemies - Incompatible NME file levels/chain/chain.nme\n"}},
		{"version 2", levelbuild::WriteNME(older), false, {},
			{"zoxMorvaneLevel::LoadEnemies - Incompatible NME file levels/chain/chain.nme\n"}},
		{"count -1", levelbuild::WriteNME(negative), false, {},
			{"levels/chain/chain.nme: record count -1 is negative; no enemies"}},
		{"cut in the header", Head(good, 9), false, {}, {"levels/chain/chain.nme: record count: the file ends early"}},
		{"cut in the last record", Head(good, good.size() - 1), true, {0, 1},
			{"levels/chain/chain.nme: record count 3: the file holds 2 whole records, the rest are missing"}},
		{"room 999", EnemyFile({Bent(Placement(0), [](auto& r) { r.group = 999; }), Placement(1, 0), Placement(2, 1)}), true,
			{1, 2},
			{"levels/chain/chain.nme: enemy 0: room 999 is not one of the 3 rooms of the level; the enemy is left out",
				"levels/chain/chain.nme: enemy 1: leader 0 was left out; it goes without one"}},
		{"NaN position", EnemyFile({Placement(0), Bent(Placement(1, 0), [](auto& r) { r.position.y = kNaN; }), Placement(2)}),
			true, {0, 2},
			{"levels/chain/chain.nme: enemy 1: position (1536, 512, nan) is not a finite position; the enemy is left out"}},
		{"zero facing", EnemyFile({Placement(0), Placement(1), Bent(Placement(2), [](auto& r) { r.facing = {}; })}), true,
			{0, 1}, {"levels/chain/chain.nme: enemy 2: facing (0, 0, 0) has no length; the enemy is left out"}},
		{"zero up", EnemyFile({Bent(Placement(0), [](auto& r) { r.up = {}; })}), true, {},
			{"levels/chain/chain.nme: enemy 0: up (0, 0, 0) has no length; the enemy is left out"}},
		{"leader out of range", EnemyFile({Placement(0), Placement(1, 7)}), true, {0},
			{"levels/chain/chain.nme: enemy 1: leader 7 is not one of the file's 2 records; the enemy is left out"}},
		{"leader cycle", EnemyFile({Placement(0, 2), Placement(1, 0), Placement(2, 1), Placement(0, 1)}), true, {3},
			{"levels/chain/chain.nme: enemy 0: leader 2 leads back to it (a leader cycle); the enemy is left out",
				"levels/chain/chain.nme: enemy 1: leader 0 leads back to it (a leader cycle)",
				"levels/chain/chain.nme: enemy 2: leader 1 leads back to it (a leader cycle)",
				"levels/chain/chain.nme: enemy 3: leader 1 was left out; it goes without one"}},
		{"its own leader", EnemyFile({Placement(0, 0)}), true, {},
			{"levels/chain/chain.nme: enemy 0: leader 0 leads back to it (a leader cycle)"}},
		{"an undefined kind removes itself at spawn", levelbuild::WriteNME(undefined), true, {0},
			{"zoxMorvaneEnemy::Spawn: Enemy 1 has no valid enemy definition (type: 77)"}},
		{"generate type 7", EnemyFile({Placement(0), Bent(Placement(1), [](auto& r) { r.generateType = 7; }), Placement(2)}),
			true, {0, 2},
			{"levels/chain/chain.nme: enemy 1: generate type 7 is not one of the 3 generate types; the enemy is left out"}},
		{"up along the facing", EnemyFile({Bent(Placement(0), [](auto& r) { r.up = r.facing; }), Placement(1)}), true, {1},
			{"levels/chain/chain.nme: enemy 0: up (1, 0, 0) lies along the facing (1, 0, 0); the enemy is left out"}},
		{"up against the facing", EnemyFile({Bent(Placement(0), [](auto& r) { r.up = levelbuild::mxvVec3{-2.0f, 0.0f, 0.0f}; })}),
			true, {}, {"levels/chain/chain.nme: enemy 0: up (-2, 0, 0) lies along the facing"}},
		{"bytes after the last record", Joined(good, {'j', 'u', 'n', 'k'}), true, {0, 1, 2},
			{"levels/chain/chain.nme: 4 bytes after the last of the 3 records are not read"}},
		// Inside the world, in no room: the chain's three rooms end at 3072 along x.
		{"a placement in no room", EnemyFile({Placement(0), Bent(Placement(1, 0), [](auto& r) { r.position.x = 9000.0f; }), Placement(2, 1)}),
			true, {0, 2},
			{"levels/chain/chain.nme: enemy 1: position (9000, 512, 256) lies outside every room; the enemy is left out",
				"levels/chain/chain.nme: enemy 2: leader 1 was left out; it goes without one"}},
		{"a trigger mod the logic lacks", EnemyFile({Bent(Placement(0), [](auto& r) { r.triggerMod = 4; })}), true, {0},
			{"levels/chain/chain.nme: enemy 0: trigger mod 4 is not one of the level's 0; it goes without one"}},
		{"count 0", EnemyFile({}), true, {}, {}},
		// The enemy stays, on the first network.
		{"a node mask of no network", EnemyFile({Bent(Placement(0), [](auto& r) { r.nodeMask = 0; }), Placement(1)}), true,
			{0, 1},
			{"levels/chain/chain.nme: enemy 0: node mask 0x0 names no path-node network; the default 1 is used\n"}},
		{"a node mask of every network",
			EnemyFile({Placement(0), Bent(Placement(1), [](auto& r) { r.nodeMask = 0xFFFFFFFFu; })}), true, {0, 1},
			{"levels/chain/chain.nme: enemy 1: node mask 0xffffffff names every path-node network; the default 1 is "
			 "used\n"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		game.RemoveAllGameObjects();
		ASSERT_TRUE(harness.WriteFile(kEnemyFile, c.bytes));
		app.app.printed.clear();
		EXPECT_EQ(Level().LoadEnemies(zoxStr(kEnemyFile)), c.result);
		std::vector<uint32_t> placed;
		for (zoxMorvaneEnemy* enemy : Enemies()) {
			placed.push_back(enemy->m_levelInfo.index);
			EXPECT_NE(enemy->m_levelInfo.nodeMask & zoxMorvaneEnemyFile::DEFAULT_NODE_MASK, 0u)
				<< "enemy " << enemy->m_levelInfo.index << " is on no network the placements name";
			EXPECT_NE(enemy->m_levelInfo.nodeMask, 0xFFFFFFFFu) << "enemy " << enemy->m_levelInfo.index;
		}
		EXPECT_EQ(placed, c.enemies);
		for (const char* warning : c.warnings) {
			EXPECT_NE(app.app.printed.find(warning), std::string::npos) << warning << "\nprinted:\n" << app.app.printed;
		}
		if (c.warnings.empty()) {
			EXPECT_EQ(app.app.printed, "");
		}
	}
	game.RemoveAllGameObjects();
	app.app.printed.clear();
	EXPECT_TRUE(Level().LoadEnemies(zoxStr("levels/chain/missing.nme"))) << "a level without enemies";
	EXPECT_TRUE(Enemies().empty());
	EXPECT_EQ(app.app.printed, "");
}

TEST_F(zoxMorvaneLevelEnemiesTest, AnEventNamingAnEnemyTheLevelDoesNotPlaceIsNamedAtTheLoad) {
	ASSERT_EQ(loadError, "");
	// The logic's enemy events (1 generates, 27 animates) by record number.
	zoxMorvaneTriggerMgr& logic = Level().m_cTriggerMgr;
	logic.m_events.Init(4);
	const struct {
		int32_t type;
		uint16_t enemy;
	} events[] = {{1, 1}, {27, 2}, {1, 256}, {3, 9}};
	for (uint32_t e = 0; e < 4; ++e) {
		logic.m_events[e].type = events[e].type;
		logic.m_events[e].data[0] = static_cast<uint8_t>(events[e].enemy & 0xff);
		logic.m_events[e].data[1] = static_cast<uint8_t>(events[e].enemy >> 8);
	}
	ASSERT_TRUE(harness.WriteFile(kEnemyFile,
		EnemyFile({Placement(0), Placement(1), Bent(Placement(2), [](auto& r) { r.group = 999; })})));
	app.app.printed.clear();
	ASSERT_TRUE(Level().LoadEnemies(zoxStr(kEnemyFile)));
	EXPECT_EQ(app.app.printed.find("event 0 names"), std::string::npos) << app.app.printed;
	EXPECT_NE(app.app.printed.find("the logic's event 1 names enemy 2, which levels/chain/chain.nme does not place; "
								   "the event does nothing\n"),
		std::string::npos)
		<< app.app.printed;
	EXPECT_NE(app.app.printed.find("the logic's event 2 names enemy 256,"), std::string::npos) << app.app.printed;
	EXPECT_EQ(app.app.printed.find("event 3 names"), std::string::npos) << "a door event names no enemy";
	logic.m_events.Init(0);
}

TEST_F(zoxMorvaneLevelEnemiesTest, TheLevelsEventsReachOnlyAnEnemyInTheLevelByItsNumber) {
	ASSERT_EQ(loadError, "");
	levelbuild::nmeRecord_s waiting = Placement(1);
	waiting.generateType = 2;
	ASSERT_TRUE(harness.WriteFile(kEnemyFile, EnemyFile({Placement(0), waiting, Placement(2)})));
	ASSERT_TRUE(Level().LoadEnemies(zoxStr(kEnemyFile)));
	zoxMorvaneEnemy* first = Enemy(0);
	zoxMorvaneEnemy* second = Enemy(1);
	ASSERT_TRUE(first && second);
	ASSERT_EQ(second->m_state, zoxMorvaneEnemy::STATE_WAITING);

	Level().EnableEnemy(7);
	EXPECT_EQ(second->m_state, zoxMorvaneEnemy::STATE_WAITING) << "no enemy has number 7";
	Level().EnableEnemy(1);
	EXPECT_EQ(second->m_state, zoxMorvaneEnemy::STATE_ACTIVE) << "generated at once, no player sees it";

	const struct {
		const char* name;
		uint32_t enemy;
		uint32_t sequence;
		float rate;
		int32_t animSeq;
		float frame;
		bool animating;
	} steps[] = {
		{"the second sequence", 0, 1, 2.0f, 1, 10.0f, true},
		{"a sequence beyond the table changes only the rate", 0, 5, 0.5f, 1, 10.0f, true},
		{"the first again", 0, 0, 1.0f, 0, 0.0f, true},
		{"no enemy of that number", 9, 1, 3.0f, 0, 0.0f, true},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.name);
		Level().SetEnemyAnimSeq(step.enemy, step.sequence, step.rate);
		EXPECT_EQ(first->m_animSeq, step.animSeq);
		EXPECT_EQ(first->m_fAnimFrame, step.frame);
		EXPECT_EQ(first->m_bAnimating, step.animating);
		if (step.enemy == 0) {
			EXPECT_EQ(first->m_fAnimRate, step.rate);
		}
	}
	EXPECT_EQ(first->m_fAnimRate, 1.0f) << "an event for no enemy changed one";

	// A removed enemy no longer answers to its number.
	zoxRefCountPtr<zoxMorvaneEnemy> kept(first);
	first->Remove();
	Level().SetEnemyAnimSeq(0, 1, 4.0f);
	EXPECT_EQ(first->m_fAnimRate, 1.0f);
	EXPECT_EQ(first->m_animSeq, 0);
}

// The pack's own "alpha", as the build made it from its sources, loaded
// through the level harness with the pack's definitions.
class zoxMorvaneLevelEnemiesInAlpha : public ::testing::Test {
protected:
	void SetUp() override {
		pack = std::make_unique<PackLevel>();
		ASSERT_TRUE(pack->Load("alpha"));
	}
	void TearDown() override {
		for (zoxPlayer* player : riders) {
			player->m_pActor = nullptr;
			player->m_state = zoxPlayer::STATE_FREE;
			player->m_bInGame = false;
		}
		pack.reset();
	}
	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }
	uint32_t Arena() {
		uint32_t arena = Level().GroupCount();
		for (uint32_t g = 0; g < Level().GroupCount(); ++g) {
			arena = std::strcmp(Level().Group(g).name.c_str(), "arena") == 0 ? g : arena;
		}
		return arena;
	}
	static std::vector<zoxMorvaneEnemy*> Enemies() { return PackLevel::Enemies(); }

	// A bike of player 0 standing at at (world units) in the group, facing
	// facing; it takes hits without harm, so it stays for the whole run.
	zoxPuppet* Park(const zoxVec3& at, const zoxVec3& facing, uint32_t group) {
		auto* bike = new zoxPuppet();
		zoxPlayer* player = game.GetPlayer(0);
		bike->m_pOwner = player;
		bike->m_vOrigin = at;
		bike->m_bAlive = true;
		bike->m_stateFlags |= zoxPuppet::STATE_GOD;
		bike->SetRotation(facing.ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f)));
		bike->UpdateBoundingBox();
		bike->SetAndLinkGroup(group);
		player->m_pActor = bike;
		player->m_state = zoxPlayer::STATE_ACTIVE;
		player->m_bInGame = true;
		riders.push_back(player);
		return bike;
	}
	// One game tick of every object but the parked bike, which nobody rides:
	// the enemies, their shots and what the shots leave; then the trails age,
	// as in play (a trail holds its particle until its last edge is spent).
	void TickAllBut(const zoxGameObject* parked) {
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object == parked) {
				continue;
			}
			object->PreTick();
			object->Tick();
			if (object->Removing()) {
				node = node->PrevNode();
				object->OnRemove();
				game.RemoveGameObject(object);
			}
		}
		zoxGame::cTrailManager->UpdateTrails();
	}
	// Particles marked for removal and still in the live list.
	static int RemovedButLive() {
		zoxLinklist<zoxParticle>& live = zoxGame::cParticleManager->LiveList();
		int count = 0;
		for (zoxLinklist<zoxParticle>* node = live.NextNode(); node != &live; node = node->NextNode()) {
			count += node->Owner()->RemoveRequested() ? 1 : 0;
		}
		return count;
	}
	zoxMorvaneEnemy* OfType(uint32_t type) {
		for (zoxMorvaneEnemy* enemy : Enemies()) {
			if (enemy->m_levelInfo.type == type) {
				return enemy;
			}
		}
		return nullptr;
	}
	static bool Finite(const zoxMorvaneEnemy* enemy) {
		const zoxVec3& p = enemy->m_vOrigin;
		const zoxQuat& q = enemy->m_orientation;
		bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
			std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
		for (int i = 0; i < 16; ++i) {
			finite = finite && std::isfinite(enemy->m_rotation[i]);
		}
		return finite;
	}

	zoxGameLocal& game = *zoxGame::cLocal;
	std::unique_ptr<PackLevel> pack;
	std::vector<zoxPlayer*> riders;
};

// Its six arena enemies (two flyers, one of them leading a wingling, a
// crawler on its own, a turret and a seeker on its glide) stand in the arena,
// each on a network of the path nodes there, all of which are valid and
// reach one another.
TEST_F(zoxMorvaneLevelEnemiesInAlpha, ThePacksAlphaPlacesItsArenaEnemiesOnValidNodes) {
	zoxMorvaneLevel& level = Level();
	EXPECT_EQ(pack->app.app.printed.find("LoadEnemies"), std::string::npos) << pack->app.app.printed;
	const uint32_t arena = Arena();
	ASSERT_LT(arena, level.GroupCount());
	const zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
	ASSERT_TRUE(nodes.loaded);
	ASSERT_GT(nodes.Count(), 0u);
	for (uint32_t i = 0; i < nodes.Count(); ++i) {
		EXPECT_TRUE(nodes.Node(i).valid) << "node " << i;
		for (uint32_t j = 0; j < nodes.Count(); ++j) {
			EXPECT_GE(nodes.Distance(i, j), 0.0f) << "node " << i << " to " << j;
		}
	}
	const std::vector<zoxMorvaneEnemy*> enemies = Enemies();
	ASSERT_EQ(enemies.size(), 6u) << pack->app.app.printed;
	std::vector<std::string> brains;
	int followers = 0;
	for (zoxMorvaneEnemy* enemy : enemies) {
		SCOPED_TRACE(enemy->m_levelInfo.index);
		ASSERT_NE(enemy->EnemyInfo(), nullptr) << "a kind of defs/enemies.txt";
		brains.push_back(enemy->EnemyInfo()->brainClass.c_str());
		EXPECT_EQ(enemy->m_dwGroup, arena);
		EXPECT_TRUE(level.InsideBSP(enemy->m_vOrigin, static_cast<int>(arena)));
		bool onANode = false;
		for (uint32_t i = 0; i < nodes.Count(); ++i) {
			onANode |= nodes.Node(i).valid && nodes.Node(i).group == arena &&
				(nodes.Node(i).networkMask & enemy->m_dwNodeMask) != 0;
		}
		EXPECT_TRUE(onANode) << "a valid arena node on the enemy's network";
		if (enemy->m_pLeader.IsValid()) {
			followers += 1;
			EXPECT_NE(enemy->m_pLeader.Get(), enemy);
			EXPECT_EQ(enemy->m_pLeader->m_pLeader.Get(), nullptr) << "the leader leads and follows none";
			EXPECT_STREQ(enemy->EnemyInfo()->brainClass.c_str(), "zoxMorvaneAIBrainWingling");
			EXPECT_STREQ(enemy->m_pLeader->EnemyInfo()->brainClass.c_str(), "zoxMorvaneAIBrainFly")
				<< "a wingling rides a flyer";
		}
	}
	std::sort(brains.begin(), brains.end());
	EXPECT_EQ(brains, (std::vector<std::string>{"zoxMorvaneAIBrainCrawl", "zoxMorvaneAIBrainFly",
						  "zoxMorvaneAIBrainFly", "zoxMorvaneAIBrainSpline", "zoxMorvaneAIBrainTurret",
						  "zoxMorvaneAIBrainWingling"}));
	EXPECT_EQ(followers, 1);
}

// A bike that comes into the wasp's view, off to its right, is taken as its
// target, and the wasp's aim turns right towards it.
TEST_F(zoxMorvaneLevelEnemiesInAlpha, TheWaspTurnsItsAimTowardsABikeEnteringItsViewCone) {
	zoxMorvaneEnemy* wasp = nullptr;
	for (zoxMorvaneEnemy* enemy : Enemies()) {
		wasp = enemy->m_levelInfo.type == 1 && !wasp ? enemy : wasp;
	}
	ASSERT_NE(wasp, nullptr);
	ASSERT_TRUE(wasp->m_pBrain);
	ASSERT_EQ(wasp->m_state, zoxMorvaneEnemy::STATE_ACTIVE);
	// 30 degrees right of its facing and 400 units off: inside its 70-degree cone.
	const float angle = 30.0f * 0.017453292f;
	const zoxVec3 forward = wasp->Forward();
	const zoxVec3 right = wasp->Right();
	zoxVec3 at = wasp->m_vOrigin + (forward * std::cos(angle) + right * std::sin(angle)) * 400.0f;
	auto* bike = new zoxPuppet();
	zoxPlayer* player = game.GetPlayer(0);
	bike->m_pOwner = player;
	bike->m_vOrigin = at;
	bike->m_bAlive = true;
	bike->SetRotation((wasp->m_vOrigin - at).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f)));
	bike->UpdateBoundingBox();
	bike->SetAndLinkGroup(wasp->m_dwGroup);
	player->m_pActor = bike;
	player->m_state = zoxPlayer::STATE_ACTIVE;
	player->m_bInGame = true;
	riders.push_back(player);
	for (int32_t tick = 0; tick < 200 && wasp->GetTarget() != bike; ++tick) {
		wasp->Tick();
	}
	ASSERT_FALSE(wasp->RemoveRequested()) << pack->app.app.printed;
	ASSERT_EQ(wasp->GetTarget(), bike) << wasp->m_pBrain->CurrentModeName() << " flags " << wasp->m_pBrain->m_flags
		<< "\n" << pack->app.app.printed;
	// Once it sees the bike its first aim says turn right; turning, the
	// wasp brings the bike ahead.
	for (int32_t tick = 0; tick < 50 && std::string(wasp->m_pBrain->CurrentModeName()) != "MODE_DogFight"; ++tick) {
		wasp->Tick();
	}
	ASSERT_STREQ(wasp->m_pBrain->CurrentModeName(), "MODE_DogFight");
	wasp->Tick();
	const aimData_s first = wasp->m_pBrain->m_aimData;
	EXPECT_EQ(first.aimFlags & 0xc0, 0x40u) << "yaw " << first.yaw;
	float nearest = std::fabs(first.yaw);
	for (int32_t tick = 0; tick < 100; ++tick) {
		wasp->Tick();
		nearest = std::min(nearest, std::fabs(wasp->m_pBrain->m_aimData.yaw));
	}
	EXPECT_LT(nearest, 3.0f) << "from " << first.yaw << " degrees";
}

// A bike parked in the arena for a minute of game time: every flyer (the
// wasp, the escort and the wingling riding the escort until the escort is
// shot down to half its shield) wakes, comes within its firing range and
// hits the bike; the mite crawls; no enemy's place or turn is ever not a
// number.
TEST_F(zoxMorvaneLevelEnemiesInAlpha, EveryFlyerWakesClosesInAndHitsABikeParkedInTheArena) {
	const uint32_t arena = Arena();
	ASSERT_LT(arena, Level().GroupCount());
	zoxPuppet* bike = Park(zoxVec3(0.0f, 3456.0f, 384.0f), zoxVec3(0.0f, 1.0f, 0.0f), arena);
	zoxMorvaneEnemy* wingling = OfType(8);
	ASSERT_NE(wingling, nullptr);
	ASSERT_TRUE(wingling->m_pLeader.IsValid());
	zoxMorvaneEnemy* escort = wingling->m_pLeader.Get();
	zoxMorvaneEnemy* wasp = nullptr;
	for (zoxMorvaneEnemy* enemy : Enemies()) {
		wasp = enemy->m_levelInfo.type == 1 && enemy != escort ? enemy : wasp;
	}
	ASSERT_NE(wasp, nullptr);
	struct flyer_s {
		const char* name;
		zoxMorvaneEnemy* enemy;
		bool woke = false;
		bool inRange = false;
		int hits = 0;
	};
	zoxRand::SetSeed(1071);
	// The level begins: a led enemy takes up its place in formation.
	for (zoxMorvaneEnemy* enemy : Enemies()) {
		enemy->OnBeginLevel();
	}
	flyer_s flyers[3] = {{"wasp", wasp}, {"escort", escort}, {"wingling", wingling}};
	zoxRefCountPtr<zoxMorvaneEnemy> kept[3] = {wasp, escort, wingling};
	// The mite leads itself and crawls its path, as crawlers have no formation.
	zoxMorvaneEnemy* mite = OfType(4);
	ASSERT_NE(mite, nullptr);
	EXPECT_FALSE(mite->m_pLeader.IsValid());
	const zoxVec3 miteStart = mite->m_vOrigin;
	float miteMoved = 0.0f;
	int32_t damageCount = bike->m_iDamageCount;
	bool escortHalved = false;
	bool rode = false;
	for (int32_t tick = 0; tick < 3600; ++tick) {
		TickAllBut(bike);
		for (zoxMorvaneEnemy* enemy : Enemies()) {
			ASSERT_TRUE(Finite(enemy)) << "enemy " << enemy->m_levelInfo.index << " at tick " << tick;
		}
		for (flyer_s& flyer : flyers) {
			zoxMorvaneEnemy* enemy = flyer.enemy;
			if (enemy->RemoveRequested() || !enemy->m_pBrain) {
				continue;
			}
			flyer.woke |= (enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_AWAKE) != 0;
			flyer.inRange |= enemy->m_state == zoxMorvaneEnemy::STATE_ACTIVE &&
				(enemy->m_vOrigin - bike->m_vOrigin).Unit() <= enemy->EnemyInfo()->maxRange;
		}
		if (bike->m_iDamageCount != damageCount) {
			damageCount = bike->m_iDamageCount;
			for (flyer_s& flyer : flyers) {
				flyer.hits += bike->m_pLastDamageSource == flyer.enemy ? 1 : 0;
			}
		}
		if (!mite->RemoveRequested()) {
			miteMoved = std::max(miteMoved, (mite->m_vOrigin - miteStart).Unit());
		}
		rode |= wingling->m_pLeader.IsValid() && wingling->m_fRadius == 0.0f &&
			std::strcmp(wingling->m_pBrain->CurrentModeName(), "MODE_Formation") == 0;
		// The rider answers the escort once it has been hit by it.
		if (!escortHalved && flyers[1].hits > 0 && escort->m_state == zoxMorvaneEnemy::STATE_ACTIVE) {
			escortHalved = true;
			const float shield = static_cast<float>(escort->EnemyInfo()->shield);
			escort->OnDamage(bike, escort->m_fShield - shield * 0.5f, escort->m_vOrigin, zoxVec3(0.0f, 1.0f, 0.0f),
				0.0f);
		}
	}
	// The firing stops: what the shots left ends in its own time with nothing
	// drawing it (a headless game or a server), trails and all.
	for (zoxMorvaneEnemy* enemy : Enemies()) {
		enemy->Remove();
	}
	int32_t settled = 0;
	for (; settled < 1200 && (RemovedButLive() > 0 || zoxGame::cTrailManager->LiveCount() > 0); ++settled) {
		TickAllBut(bike);
	}
	EXPECT_EQ(RemovedButLive(), 0) << "removed particles still held after " << settled << " ticks";
	EXPECT_EQ(zoxGame::cTrailManager->LiveCount(), 0u) << "after " << settled << " ticks";
	EXPECT_GT(miteMoved, 256.0f) << "the mite crawled";
	EXPECT_TRUE(rode) << "the wingling rode its leader first";
	EXPECT_TRUE(escortHalved);
	for (const flyer_s& flyer : flyers) {
		SCOPED_TRACE(flyer.name);
		EXPECT_TRUE(flyer.woke);
		EXPECT_TRUE(flyer.inRange);
		EXPECT_GT(flyer.hits, 0) << pack->app.app.printed;
	}
}

// The seeker glides its chain along the west wall, node by node, and dies on
// the tick its segment comes to end at the last node, the one flagged 0x10.
TEST_F(zoxMorvaneLevelEnemiesInAlpha, TheSeekerGlidesItsChainAndDiesWhereItEnds) {
	zoxMorvaneEnemy* seeker = OfType(6);
	ASSERT_NE(seeker, nullptr);
	auto* brain = dynamic_cast<zoxMorvaneAIBrainSpline*>(seeker->m_pBrain.Get());
	ASSERT_NE(brain, nullptr);
	const zoxMorvaneNodeManager& nodes = Level().m_cNodeManager;
	std::vector<const zoxMorvaneNode*> chain;
	for (uint32_t i = 0; i < nodes.Count(); ++i) {
		if (nodes.Node(i).networkMask == 2) {
			chain.push_back(&nodes.Node(i));
		}
	}
	ASSERT_EQ(chain.size(), 5u);
	ASSERT_TRUE(chain.back()->flags & zoxMorvaneAIBrainSpline::NODE_END);
	const float step = zoxMorvaneAIBrainSpline::SPEED_SHARE * seeker->EnemyInfo()->maxSpeedMove;
	std::vector<float> nearest(chain.size(), 1e30f);
	zoxVec3 last = seeker->m_vOrigin;
	const zoxMorvaneNode* endOfLast = nullptr;
	int32_t tick = 0;
	for (; tick < 3600 && seeker->m_state == zoxMorvaneEnemy::STATE_ACTIVE && seeker->m_pBrain.Get() == brain;
		 ++tick) {
		last = seeker->m_vOrigin;
		// The seeker lets its brain go on the tick it dies: the segment it
		// then turns onto is the one the brain held next before that tick.
		const zoxMorvaneNode* next = brain->m_pSplineNodes[3];
		seeker->Tick();
		ASSERT_TRUE(Finite(seeker));
		const bool sameBrain = seeker->m_pBrain.Get() == brain;
		endOfLast = sameBrain ? brain->m_pSplineNodes[2] : next;
		for (size_t n = 0; n < chain.size(); ++n) {
			nearest[n] = std::min(nearest[n], (seeker->m_vOrigin - chain[n]->origin).Unit());
		}
	}
	ASSERT_NE(seeker->m_state, zoxMorvaneEnemy::STATE_ACTIVE) << "still gliding after a minute";
	EXPECT_EQ(endOfLast, chain.back()) << "died on the segment to the last node";
	for (size_t n = 0; n + 1 < chain.size(); ++n) {
		EXPECT_LT(nearest[n], step) << "passed node " << n;
	}
	// It dies as it starts the segment to the last node: at the node before.
	EXPECT_LT((seeker->m_vOrigin - chain[chain.size() - 2]->origin).Unit(), 2.0f * step);
	EXPECT_LE((seeker->m_vOrigin - last).Unit(), step * 1.05f);
	const float length = [&] {
		float total = 0.0f;
		for (size_t n = 0; n + 2 < chain.size(); ++n) {
			total += (chain[n + 1]->origin - chain[n]->origin).Unit();
		}
		return total;
	}();
	EXPECT_NEAR(static_cast<float>(tick), length / step, length / step * 0.1f) << "ticks for the glide";
}

// Fifty wasps shot down one after another in the middle of the arena, the
// draws seeded: each of the three death flights is flown, each ends within
// its time, and no place or turn is ever not a number on the way.
TEST_F(zoxMorvaneLevelEnemiesInAlpha, FiftySeededKillsFlyEachOfTheThreeDeathFlights) {
	zoxMorvaneEnemy* wasp = OfType(1);
	ASSERT_NE(wasp, nullptr);
	zoxPuppet* bike = Park(zoxVec3(0.0f, 3072.0f, 384.0f), zoxVec3(0.0f, 1.0f, 0.0f), Arena());
	enemyLevelInfo_s record = wasp->m_levelInfo;
	// Clear of the other enemies, so no shove ends a flight at once.
	record.position = zoxVec3(0.0f, 3584.0f, 768.0f);
	zoxRand::SetSeed(1071);
	std::map<std::string, int> deaths;
	for (int32_t kill = 0; kill < 50; ++kill) {
		SCOPED_TRACE(kill);
		auto* enemy = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
		enemy->m_levelInfo = record;
		enemy->Spawn();
		PackLevel::ReadModels();
		ASSERT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_ACTIVE);
		// Struck off centre from the bike's side, so a ping-off tumbles.
		enemy->OnDamage(bike, static_cast<float>(enemy->EnemyInfo()->shield) + 1.0f,
			enemy->m_vOrigin + enemy->Right() * 30.0f, zoxVec3(0.0f, 1.0f, 0.0f), 20.0f);
		enemy->Tick();
		const bool atOnce = enemy->m_state == zoxMorvaneEnemy::STATE_KILLED || enemy->RemoveRequested();
		ASSERT_TRUE(atOnce || enemy->m_pBrain);
		const std::string death = atOnce ? "at once" : enemy->m_pBrain->CurrentModeName();
		deaths[death] += 1;
		int32_t ticks = 1;
		for (; !enemy->RemoveRequested() && ticks < 200; ++ticks) {
			ASSERT_TRUE(Finite(enemy)) << death << " tick " << ticks;
			enemy->Tick();
		}
		EXPECT_TRUE(enemy->RemoveRequested()) << death;
		EXPECT_LE(ticks, 155) << death;
	}
	for (const char* flight : {"MODE_DeathCrashBurn", "MODE_DeathPingOff", "MODE_DeathPsycho"}) {
		EXPECT_GT(deaths[flight], 0) << flight;
	}
	int total = 0;
	for (const auto& [name, count] : deaths) {
		total += count;
		EXPECT_TRUE(name == "at once" || name.rfind("MODE_Death", 0) == 0) << name;
	}
	EXPECT_EQ(total, 50);
}

// A sentry in the corridor looking through the blast door at a bike on the
// other side: shut, the door hides the bike and the sentry stays closed; open,
// the sentry opens and fires; when the door comes down again after its hold,
// the sentry closes at its next look.
TEST_F(zoxMorvaneLevelEnemiesInAlpha, ASentryFiresThroughTheOpenDoorAndClosesWhenTheDoorComesDown) {
	zoxMorvaneBGObjectDoor* door = nullptr;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		door = node->Owner()->InstanceOf(&zoxMorvaneBGObjectDoor::info)
			? static_cast<zoxMorvaneBGObjectDoor*>(node->Owner())
			: door;
	}
	ASSERT_NE(door, nullptr);
	ASSERT_EQ(door->m_doorState, zoxMorvaneBGObjectDoor::DOOR_CLOSED);
	const zoxVec3 doorAt = door->m_vOrigin;
	const uint32_t corridor = door->m_dwGroup;
	// Within the sentry's reach, one each side of the door along the corridor.
	zoxPuppet* bike = Park(doorAt - zoxVec3(0.0f, 205.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f), corridor);
	zoxMorvaneEnemy* sentry = OfType(2);
	ASSERT_NE(sentry, nullptr);
	auto* post = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
	post->m_levelInfo = sentry->m_levelInfo;
	post->m_levelInfo.position = doorAt + zoxVec3(0.0f, 205.0f, 0.0f);
	post->m_levelInfo.direction = zoxVec3(0.0f, -1.0f, 0.0f);
	post->m_levelInfo.group = corridor;
	post->Spawn();
	PackLevel::ReadModels();
	ASSERT_EQ(post->m_dwGroup, corridor);
	using Turret = zoxMorvaneAIBrainTurret;
	const auto mode = [&] { return std::string(post->m_pBrain->CurrentModeName()); };
	const auto tick = [&] {
		door->Tick();
		post->Tick();
		ASSERT_FALSE(post->RemoveRequested()) << pack->app.app.printed;
	};

	// Shut: it never sees the bike.
	for (int32_t i = 0; i < 300; ++i) {
		tick();
		ASSERT_NE(mode(), "MODE_Fire") << "through a shut door, tick " << i;
	}
	EXPECT_EQ(post->m_animSeq, Turret::SEQ_CLOSED);

	// Open: it opens and fires.
	door->OpenDoor();
	bool fired = false;
	for (int32_t i = 0; i < 400 && !fired; ++i) {
		tick();
		fired = mode() == "MODE_Fire" && post->m_animSeq == Turret::SEQ_FIRING;
	}
	ASSERT_TRUE(fired) << "door state " << door->m_doorState << ", mode " << mode();
	EXPECT_EQ(post->GetTarget(), bike);

	// It keeps firing while the door stays up.
	for (int32_t i = 0; i < 600 && door->m_doorState != zoxMorvaneBGObjectDoor::DOOR_CLOSING; ++i) {
		tick();
		if (door->m_doorState == zoxMorvaneBGObjectDoor::DOOR_OPEN) {
			ASSERT_EQ(mode(), "MODE_Fire") << "with the door open, tick " << i;
		}
	}
	ASSERT_EQ(door->m_doorState, zoxMorvaneBGObjectDoor::DOOR_CLOSING) << "the door comes down after its hold";

	// The door coming down cuts the sight: the sentry closes at its next
	// look, within the door's second of travel and one check (under 24
	// ticks).
	int32_t coming = 0;
	bool closed = false;
	for (; coming < 200 && !closed; ++coming) {
		tick();
		closed = mode() == "MODE_Scan" && post->m_animSeq == Turret::SEQ_CLOSING;
	}
	ASSERT_TRUE(closed) << "door state " << door->m_doorState << ", mode " << mode();
	EXPECT_LE(coming, 51 + 24);
	EXPECT_FALSE(post->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_SEES_TARGET);
}
}
