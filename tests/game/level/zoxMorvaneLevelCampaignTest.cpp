// The campaign's levels as the pack holds them, built by the level tool from
// their sources under data/levels/: each verifies with warnings counted as
// faults, loads as the game loads it, stands every enemy where it finds a
// path node of its own network, and can be ridden from its start to the
// area that ends it over the path nodes. Across the campaign there are as
// many crystals as its bonus level asks for, each level has its briefing
// and messages in the game's five languages, and the attract demos' cameras
// (the campaign's ending among them) stand upright inside their levels.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/level/zoxMorvaneLevelDataLocal.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/gameState/zoxMorvanePathRide.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/level/zoxMorvaneTextMgr.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/player/zoxPlayer.h"
#include "game/scenery/zoxMorvaneBGObjectKinds.h"
#include "support/LevelTool.h"
#include "support/PackLevel.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Enemy kinds of defs/enemies.txt that a level's fight hangs on.
constexpr uint32_t PHANTOM = 3;
constexpr uint32_t WARDEN = 5;
constexpr uint32_t POP_UP_BOSS = 9;
constexpr uint32_t LUNGING_BOSS = 10;

struct campaignLevel_s {
	const char* name;
	// Kinds the level must hold.
	std::vector<uint32_t> bosses;
	// Doors locked until the enemies holding them fall.
	uint32_t lockedDoors;
};

void PrintTo(const campaignLevel_s& level, std::ostream* out) {
	*out << level.name;
}

const campaignLevel_s kCampaign[] = {
	{"deepshaft", {}, 0},
	{"ironworks", {}, 0},
	{"floodgate", {PHANTOM}, 0},
	{"cinderhold", {PHANTOM}, 0},
	{"reactor", {WARDEN}, 1},
	{"crystalvault", {POP_UP_BOSS, LUNGING_BOSS}, 0},
};

class zoxMorvaneLevelCampaignTest : public ::testing::TestWithParam<campaignLevel_s> {};

TEST_P(zoxMorvaneLevelCampaignTest, ThePackedLevelVerifiesWithoutAWarning) {
	std::string said;
	EXPECT_EQ(RunLevelTool(std::string("verify '") + ZOX_GENERATED_DIR + "/levels/" + GetParam().name + "' --defs '" +
						   ZOX_DEFS_DIR + "' --werror",
				  said),
		0)
		<< said;
	EXPECT_EQ(said, "");
}

TEST_P(zoxMorvaneLevelCampaignTest, EnemiesStandOnTheirNetworksAndTheNodesLeadFromTheStartToTheEnd) {
	PackLevel pack;
	const std::string name = GetParam().name;
	ASSERT_TRUE(pack.Load(name)) << pack.app.app.printed;
	zoxMorvaneLevel& level = pack.Level();
	const zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
	ASSERT_TRUE(nodes.loaded);

	// Every enemy finds a node it may use from where it stands, as its brain
	// does when it wakes.
	const std::vector<zoxMorvaneEnemy*> enemies = PackLevel::Enemies();
	ASSERT_FALSE(enemies.empty());
	for (zoxMorvaneEnemy* enemy : enemies) {
		enemy->m_pNearestNode = nullptr;
		enemy->FindNearestNode();
		const zoxMorvaneNode* node = enemy->m_pNearestNode;
		ASSERT_NE(node, nullptr) << "enemy " << enemy->m_levelInfo.index << " sees no node of its network";
		EXPECT_TRUE(node->valid) << "enemy " << enemy->m_levelInfo.index;
		EXPECT_TRUE(node->Qualifies(enemy->m_dwNodeMask)) << "enemy " << enemy->m_levelInfo.index;
	}
	for (uint32_t boss : GetParam().bosses) {
		EXPECT_TRUE(std::any_of(enemies.begin(), enemies.end(),
			[boss](const zoxMorvaneEnemy* enemy) { return enemy->m_levelInfo.type == boss; }))
			<< "no enemy of kind " << boss;
	}

	// A node inside an area whose rider mods set LEVEL_END, as the
	// developer's autopilot finds it.
	ASSERT_NE(level.m_cTriggerMgr.m_pLevelEndVar, nullptr);
	const int32_t end = zoxMorvanePathRide::EndNode(level);
	ASSERT_GE(end, 0) << "no path node stands in an area that ends the level";

	ASSERT_GT(level.m_startPositions.Length(), 0u);
	const levelStartPos_s& start = level.m_startPositions[0];
	const int32_t first = zoxMorvanePathRide::StartNode(level, start.origin, start.group);
	ASSERT_GE(first, 0) << "the start sees no path node";
	EXPECT_GE(nodes.Distance(static_cast<uint32_t>(first), static_cast<uint32_t>(end)), 0.0f)
		<< "the nodes do not lead from the start to the end";

	// A bike at that node ends the level.
	const zoxMorvaneNode& last = nodes.Node(static_cast<uint32_t>(end));
	EXPECT_FALSE(level.HasLevelEnded());
	level.TriggerAreaPlayerCheck(last.origin, last.origin, last.group);
	EXPECT_TRUE(level.HasLevelEnded());
}

// A door locked at the start opens to the rider once the enemies whose
// deaths the level's logic waits for have fallen: no level stays shut.
TEST_P(zoxMorvaneLevelCampaignTest, EveryLockedDoorUnlocksWhenItsGuardsFall) {
	PackLevel pack;
	ASSERT_TRUE(pack.Load(GetParam().name)) << pack.app.app.printed;
	zoxMorvaneLevel& level = pack.Level();
	const auto locked = [&level] {
		uint32_t count = 0;
		for (zoxMorvaneBGObject* object : level.m_pBGObjectActors) {
			count += object->InstanceOf(zoxMorvaneBGObjectDoor::info) && object->m_pBGOInfo->locked ? 1 : 0;
		}
		return count;
	};
	EXPECT_EQ(locked(), GetParam().lockedDoors);
	zoxMorvaneTriggerMgr& logic = level.m_cTriggerMgr;
	for (const zoxMorvaneEnemy* enemy : PackLevel::Enemies()) {
		if (enemy->m_levelInfo.triggerMod >= 0) {
			logic.ApplyTriggerMod(logic.Mod(static_cast<uint32_t>(enemy->m_levelInfo.triggerMod)));
		}
	}
	level.Update();
	EXPECT_EQ(locked(), 0u);
	EXPECT_FALSE(level.HasLevelEnded()) << "the guards' fall ends the level before the rider reaches its end";
}

// The briefing and the messages in each of the game's other languages:
// the level's own copies, not the English text the game falls back to.
TEST_P(zoxMorvaneLevelCampaignTest, EachLanguageHasTheLevelsOwnBriefingAndMessages) {
	PackLevel pack;
	const std::string name = GetParam().name;
	ASSERT_TRUE(pack.Load(name)) << pack.app.app.printed;
	const zoxMorvaneTextMgr& texts = pack.Level().m_cTextMgr;
	ASSERT_GT(texts.m_msgInfo.Length(), 0u);
	const zoxFilePath path(("levels/" + name + "/" + name + ".mis").c_str());
	ScopedSetting shown("g_language", "0");
	const std::string english = zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(path)->description.c_str();
	for (int32_t language = 1; language < zoxMorvaneTextMgr::LANGUAGE_COUNT; ++language) {
		shown.Store(language);
		const zoxMorvaneMissionText* text = zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(path);
		EXPECT_NE(std::string(text->name.c_str()), "") << "language " << language;
		EXPECT_NE(std::string(text->description.c_str()), english) << "language " << language;
		EXPECT_EQ(texts.m_languages[language].lines.Length(), texts.m_msgInfo.Length()) << "language " << language;
		EXPECT_STRNE(texts.m_languages[language].lines[0], texts.m_languages[0].lines[0]) << "language " << language;
	}
}

INSTANTIATE_TEST_SUITE_P(Levels, zoxMorvaneLevelCampaignTest, ::testing::ValuesIn(kCampaign),
	[](const ::testing::TestParamInfo<campaignLevel_s>& info) { return std::string(info.param.name); });

// A bonus level opens once the rider has found its crystals in the other
// levels: together they hold at least as many, in pickups and enemy drops.
TEST(zoxMorvaneLevelCampaign, TheOtherLevelsHoldTheCrystalsTheBonusLevelAsksFor) {
	PackLevel pack;
	zoxArray<mapInfo_t*> levels;
	g_cMapInfo.AppendList(zoxMapInfoDefinition::FIRST_SINGLE_PLAYER, levels);
	ASSERT_EQ(levels.Length(), std::size(kCampaign));
	int32_t asked = 0;
	int32_t held = 0;
	for (const mapInfo_t* info : levels) {
		if (info->minCrystals > 0) {
			asked = std::max(asked, info->minCrystals);
			continue;
		}
		ASSERT_TRUE(pack.Load(info->filename.c_str())) << info->filename.c_str() << "\n" << pack.app.app.printed;
		int32_t crystals = 0;
		for (const auto& point : pack.Level().m_regenPoints) {
			crystals += zoxMorvane::Levels().IsCrystalPickup(static_cast<int32_t>(point->m_nPickupType)) ? 1 : 0;
		}
		for (const zoxMorvaneEnemy* enemy : PackLevel::Enemies()) {
			crystals += zoxMorvane::Levels().IsCrystalPickup(enemy->m_levelInfo.pickup) ? 1 : 0;
		}
		EXPECT_GT(crystals, 0) << info->filename.c_str() << " holds no crystal";
		held += crystals;
	}
	EXPECT_GT(asked, 0) << "the campaign has no bonus level";
	EXPECT_GE(held, asked);
}

}

namespace {

// The raiders' levels place a phantom: it spawns with its animated model
// read, its two sequences, and it stays in play as it flies.
TEST(zoxMorvaneLevelCampaign, ThePhantomSpawnsWithItsFramesAndSequences) {
	for (const char* name : {"floodgate", "cinderhold"}) {
		SCOPED_TRACE(name);
		PackLevel pack;
		ASSERT_TRUE(pack.Load(name)) << pack.app.app.printed;
		zoxMorvaneEnemy* phantom = nullptr;
		for (zoxMorvaneEnemy* enemy : PackLevel::Enemies()) {
			phantom = enemy->m_levelInfo.type == PHANTOM ? enemy : phantom;
		}
		ASSERT_NE(phantom, nullptr) << "no phantom in " << name;
		ASSERT_TRUE(phantom->m_pMXModel.IsValid());
		EXPECT_TRUE(phantom->m_pMXModel->m_bLoaded);
		EXPECT_TRUE(phantom->m_pMXModel->m_bAnimated);
		EXPECT_GE(phantom->m_pMXModel->FrameCount(), 2u);
		ASSERT_NE(phantom->m_pAnimSeqs, nullptr);
		EXPECT_EQ(phantom->m_pAnimSeqs->Length(), 2u);
		for (int32_t tick = 0; tick < 50; ++tick) {
			phantom->Tick();
			ASSERT_FALSE(phantom->RemoveRequested()) << "tick " << tick << "\n" << pack.app.app.printed;
		}
	}
}

}

namespace {

// The achievements a new rider earns in the campaign without a cheat, each
// with the event that raises it, and what the campaign must hold for that
// event to come about. The rules themselves are the player's, the enemy's
// and the profile's tests.
TEST(zoxMorvaneLevelCampaign, EachCampaignAchievementHasItsEventInThePack) {
	PackLevel pack;
	g_cSkins.OnGameStart();
	struct held_s {
		int32_t orbitalsAtLoad = 0;
		int32_t crystals = 0;
		int32_t secrets = 0;
	};
	std::map<std::string, held_s> held;
	std::set<int32_t> enemyStats;
	bool bonusLevel = false;
	zoxArray<mapInfo_t*> levels;
	g_cMapInfo.AppendList(zoxMapInfoDefinition::FIRST_SINGLE_PLAYER, levels);
	for (const mapInfo_t* info : levels) {
		const std::string name = info->filename.c_str();
		bonusLevel = bonusLevel || info->minCrystals > 0;
		ASSERT_TRUE(pack.Load(name)) << name << "\n" << pack.app.app.printed;
		held_s& level = held[name];
		for (const auto& point : pack.Level().m_regenPoints) {
			const pickupInfo_s* kind = point->m_pInfo;
			// Made when the level loads, not by an event a rider may miss.
			if (kind != nullptr && point->m_nGenType == 0 && point->m_pTriggerMod == nullptr &&
				kind->className == "zoxMorvaneOrbitFlareboltPickup") {
				level.orbitalsAtLoad += 1;
			}
			level.crystals += kind != nullptr && zoxMorvane::Levels().IsCrystalPickup(kind->number) ? 1 : 0;
		}
		for (const zoxMorvaneEnemy* enemy : PackLevel::Enemies()) {
			if (enemy->EnemyInfo() != nullptr && enemy->EnemyInfo()->statID >= 0) {
				enemyStats.insert(enemy->EnemyInfo()->statID);
			}
		}
		int found = 0;
		pack.Level().m_cTriggerMgr.HowManySecrets(level.secrets, found);
	}
	std::vector<int32_t> lockedRiders;
	for (const auto& node : g_cSkins.m_skins) {
		if (node.m_value.statID >= 0) {
			lockedRiders.push_back(node.m_value.statID);
		}
	}
	g_cSkins.Clear();

	const struct {
		const char* achievement;
		const char* event;
		std::function<bool()> holds;
	} rules[] = {
		{"ACH_ORBITALS", "a new rider in the first level takes eight orbitals there",
			[&] { return held["deepshaft"].orbitalsAtLoad >= zoxPlayer::MAX_ORBITALS; }},
		{"ACH_UNLOCKALLCHARS", "every locked rider's enemy is shot down somewhere in the campaign",
			[&] {
				return !lockedRiders.empty() && std::all_of(lockedRiders.begin(), lockedRiders.end(),
													[&](int32_t stat) { return enemyStats.count(stat) != 0; });
			}},
		{"ACH_CRYSTALS", "every crystal of the campaign taken",
			[&] { return std::any_of(held.begin(), held.end(), [](const auto& l) { return l.second.crystals > 0; }); }},
		{"ACH_SECRETS", "every secret of the campaign found",
			[&] { return std::any_of(held.begin(), held.end(), [](const auto& l) { return l.second.secrets > 0; }); }},
		{"ACH_BONUSLEVELS", "every bonus level completed", [&] { return bonusLevel; }},
	};
	std::ifstream file(ZOX_DEFS_DIR "/../achievements.txt");
	ASSERT_TRUE(file) << "achievements.txt";
	std::stringstream text;
	text << file.rdbuf();
	for (const auto& rule : rules) {
		EXPECT_NE(text.str().find(std::string("\n") + rule.achievement + "\n"), std::string::npos)
			<< rule.achievement << " is not an achievement of the pack";
		EXPECT_TRUE(rule.holds()) << rule.achievement << ": the campaign does not let " << rule.event;
	}
}

}

namespace {

// The attract demos' fixed cameras, the campaign's ending among them (the
// demo a level names to play after its intermission): each looks on from
// the open space of the level its recording flies, upright. A camera below
// a floor shows the level's walls from outside, the next room framed by its
// opening; a rolled one tilts the whole picture.
TEST(zoxMorvaneLevelCampaign, EachSplashDemoWatchesFromInsideItsLevelUpright) {
	PackLevel pack;
	g_cSplashDefs.OnGameStart();
	std::vector<splashInfo_s> splashes;
	for (const auto& node : g_cSplashDefs.m_splashes) {
		splashes.push_back(node.m_value);
	}
	g_cSplashDefs.Clear();
	const auto named = [&splashes](const zoxStr& name) {
		return std::any_of(splashes.begin(), splashes.end(), [&name](const splashInfo_s& s) { return s.name == name; });
	};
	zoxArray<mapInfo_t*> levels;
	g_cMapInfo.AppendList(zoxMapInfoDefinition::FIRST_SINGLE_PLAYER, levels);
	int32_t endings = 0;
	for (const mapInfo_t* info : levels) {
		if (!info->endSplashDemo.IsEmpty()) {
			++endings;
			EXPECT_TRUE(named(info->endSplashDemo)) << info->filename.c_str() << " ends with a demo no definition has";
		}
	}
	EXPECT_GT(endings, 0) << "no level of the campaign ends with a demo";
	ASSERT_FALSE(splashes.empty());

	for (const splashInfo_s& splash : splashes) {
		SCOPED_TRACE(splash.name.c_str());
		uint8_t* data = nullptr;
		const uint64_t size = zox::cPakFiles->OpenFile(splash.demoFile.c_str(), &data, hb_static);
		ASSERT_NE(size, zoxPakFile::nosize) << splash.demoFile.c_str();
		zoxMorvaneDemoFile::header_s header;
		const zoxMorvaneDemoFile::error_e error = zoxMorvaneDemoFile::ReadHeader(data, static_cast<size_t>(size), header);
		zoxFree(data);
		ASSERT_EQ(error, zoxMorvaneDemoFile::DEMO_OK) << splash.demoFile.c_str();
		const std::string levelName = header.levelName.c_str();
		ASSERT_TRUE(pack.Load(levelName)) << levelName << "\n" << pack.app.app.printed;
		const zoxMorvaneLevel& level = pack.Level();
		const zoxVec3& eye = splash.fixedPosition;
		bool open = false;
		for (uint64_t i = 0; i < level.m_groups.Length(); ++i) {
			open = open || level.InsideBSP(eye, static_cast<int>(level.m_groups[i].groupIndex));
		}
		EXPECT_TRUE(open) << "the camera at " << eye.x << " " << eye.y << " " << eye.z << " lies outside every room of "
						  << levelName;
		// The camera's own axes in the world: its right stays level, its up up.
		const zoxVec3 right = zoxVec3::vecRight * splash.fixedRotation;
		const zoxVec3 up = zoxVec3::vecUp * splash.fixedRotation;
		EXPECT_NEAR(right.z, 0.0f, 0.01f) << "the camera rolls: its right axis is " << right.x << " " << right.y << " "
										  << right.z;
		EXPECT_GT(up.z, 0.0f) << "the camera is upside down";
	}
}

}
