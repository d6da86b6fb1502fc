// The enemy's combat over the two-room fixture level in the play loop: which
// hits count and what they leave behind, scatter reactions, death with its
// drops and statistics, the damaged smoke, and the enemy's own weapons; and
// a rider shooting down an enemy that carries a crystal.
#include "game/enemy/zoxMorvaneEnemy.h"

#include "game/effects/particles/zoxParticleManager.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfileLocal.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/player/zoxMorvaneWeapon.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "social/zoxSocialAchievements.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/RecordingAchievements.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"

// Named: the enemy tests are compiled in one batch with their own names.
namespace EnemyDamageTestNames {

// Flies nothing; an enemy whose health ran out is sent on to be killed, as
// the brains' death modes do.
class DamageTestBrain : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(DamageTestBrain)

public:
	// The one mode registered here is the one Define names as initialMode, so a placed enemy
	// starts in Idle. A test that sets a mode name not registered here keeps Idle from running,
	// and with it the step to STATE_KILLED.
	void RegisterDelegateModes() override { RegisterMode("MODE_Idle", this, &DamageTestBrain::Idle); }
	void ProcessControl() override { RunCurrentMode(); }
	// Health of exactly 0 counts as run out, as does anything below it. The change comes only when
	// the brain runs in a tick, so a test that calls OnDamage and checks before ticking still sees
	// the enemy in the state it was hit in.
	void Idle() {
		if (Owner()->m_fShield <= 0.0f) {
			Owner()->m_state = zoxMorvaneEnemy::STATE_KILLED;
		}
	}
};

// Define refers to this brain by its class name in brainClass, so the class has to be registered
// under that name for an enemy to get it.
ZOX_IMPLEMENT_CLASS(DamageTestBrain, zoxMorvaneAIBrain)

constexpr int32_t PLAIN = 911;
constexpr int32_t COUNTED = 912;    // statID 40, galleryID 7
constexpr int32_t PROVOKED = 913;   // ai.bAttackProvoke
constexpr int32_t ARMED = 914;      // its own weapons, power level 1
constexpr int32_t SCATTERER = 915;  // randomizes its secondary's fire position
constexpr int32_t BOSS = 916;       // bVictoryVoice
constexpr int32_t MUZZLED = 917;    // an MX model with one fire point; no fire-position list
// The statistics tests spell this number out inside profile keys such as "stat.skin_40" and
// "stat.bounty_40". Change both together, and likewise the gallery number in
// "stat.gallery.enemy_7".
constexpr int32_t STAT_ID = 40;
constexpr int32_t GALLERY_ID = 7;

// The pickup numbers run without a gap from this one to CLASSLESS_PICKUP. TearDown removes that
// whole range in one loop and the crystal test sizes the rider's pickup counters from its end, so
// a new number has to fall inside it or move the end.
constexpr int32_t SHIELD_PICKUP = 3900;
constexpr int32_t WEAPON_PICKUP = 3901;
constexpr int32_t NITRO_PICKUP = 3902;
constexpr int32_t CRYSTAL_PICKUP = 3903;
constexpr int32_t CELLS_PICKUP = 3904;   // general ammunition
constexpr int32_t ROUNDS_PICKUP = 3905;  // general ammunition
constexpr int32_t CLASSLESS_PICKUP = 3906;

// No weapon below draws on "spare". The ammunition test fills it to show that a pool the rider's
// weapons cannot use does not keep ammunition from falling.
const char* const AMMO = "cells { max 1000 }\nrounds { max 1000 }\nspare { max 1000 }\n";
// One bolt does 400 damage against the 100 health Place gives, so a single hit kills. The twin has
// a different fire type at each of its three levels, and its particle names carry the barrel's
// letter and the level's number, so a recorded name such as "p/b2" tells both which barrel fired
// and at which level.
const char* const PRIMARIES = R"(
bolt {
	bDefault 1 selectSlot 0 weaponID 1 ammoDefinition cells fireDelay_level1 10 ammoCount_level1 1
	damage_level1 400 particle_1_level1 "particles/testbolt.prt"
}
twin {
	selectSlot 1 weaponID 2 ammoDefinition rounds
	fireType_level1 0 fireType_level2 1 fireType_level3 2
	particle_1_level1 "p/a1" particle_2_level1 "p/b1" particle_1_level2 "p/a2" particle_2_level2 "p/b2"
	particle_1_level3 "p/a3" particle_2_level3 "p/b3"
}
)";
// The volley's fire type 1 switches between its two particles from one volley to the next, while
// the flare's type 0 uses only the first. The names tell the two weapons apart in the particle
// record.
const char* const SECONDARIES = R"(
volley { fireType 1 particle_1 "p/v1" particle_2 "p/v2" }
flare { fireType 0 particle_1 "p/f1" particle_2 "p/f2" }
)";
// The rider's bolt: a projectile whose hit on an actor deals its weapon's damage.
const char* const BOLT = "fx [ 1 ] = { typeID = 3001\n"
						 "{ probability = 100 instances = 1 bProjectile = 1 frames = 200 velocity = 24\n"
						 "  direction = { 0 1 0 } airFriction = 1 onCollideWall = 1 onCollideFloor = 1\n"
						 "  onCollideActor = 1 onImpact { [ 6 ] { eventID = 0 } } }\n"
						 "}\n";
constexpr const char* FIRE_LIST = "damageTestFirePositions";

// The faces of the box count as inside, so a puff placed exactly on a limit passes.
bool Inside(const zoxBound& box, const zoxVec3& p) {
	return p.x >= box.m_vMin.x && p.x <= box.m_vMax.x && p.y >= box.m_vMin.y && p.y <= box.m_vMax.y &&
		p.z >= box.m_vMin.z && p.z <= box.m_vMax.z;
}

// A profile that keeps the crystals taken from enemies by level number and
// enemy index (the profile's own record needs the level lists it reads).
class CrystalProfile final : public zoxMorvaneProfileLocal {
public:
	// Each call appends a pair, even one already present, and reports success. The lookup below
	// asks only whether a pair is there, so a duplicate changes no answer.
	bool CollectCrystalFromNME(int level, unsigned id) override {
		taken.emplace_back(level, id);
		return true;
	}
	// Both numbers have to match: the same enemy index in another level is a different crystal.
	bool IsCrystalCollectedFromNME(int level, unsigned id) override {
		return std::find(taken.begin(), taken.end(), std::make_pair(level, id)) != taken.end();
	}
	std::vector<std::pair<int, unsigned>> taken;
};

// Runs each test in a real play loop: a two-room level is written, started and ticked until the
// rider's bike exists, and enemies are then placed ahead of the bike. The enemy, fire position,
// pickup and map tables, the profile and the achievements are global, so SetUp saves or adds to
// them and TearDown puts them back. Particles are recorded from the end of SetUp on, and that
// record is how the tests see shots, explosions and smoke.
class EnemyDamageTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The whole table is copied because Define adds kinds to it and several tests edit entries
		// in place. TearDown assigns the copy back, so those tests need not undo their edits.
		m_savedInfos = g_cEnemyInfos.m_enemies;
		WeaponTexts::Load(AMMO, PRIMARIES, SECONDARIES);
		Define(PLAIN, [](enemyInfo_s&) {});
		Define(COUNTED, [](enemyInfo_s& info) {
			info.statID = STAT_ID;
			info.galleryID = GALLERY_ID;
		});
		Define(PROVOKED, [](enemyInfo_s& info) { info.aiFlags = ENEMY_AI_ATTACK_PROVOKE; });
		// Only the right alternate list is named. The left one stays unset on purpose, so that a
		// left alternate shot shows the fall back to the enemy's centre.
		Define(ARMED, [](enemyInfo_s& info) {
			info.primaryWeaponDef = "twin";
			info.secondaryWeaponDef = "volley";
			info.altSecondaryWeaponDef = "flare";
			info.firePositionDef = FIRE_LIST;
			info.altFirePositionDefRight = FIRE_LIST;
			info.powerLevel = 1;
		});
		Define(BOSS, [](enemyInfo_s& info) { info.bVictoryVoice = true; });
		// The model file does not come from SetUp. The muzzle test writes it before placing this
		// kind, and no fire position list is named, so the shots have to take their place from the
		// model.
		Define(MUZZLED, [](enemyInfo_s& info) {
			info.model = "models/enemies/muzzle.mx";
			info.primaryWeaponDef = "twin";
			info.secondaryWeaponDef = "volley";
		});
		Define(SCATTERER, [](enemyInfo_s& info) {
			info.secondaryWeaponDef = "volley";
			info.firePositionDef = FIRE_LIST;
			info.aiFlags = ENEMY_AI_RANDOMIZE_SECONDARY_FIRE_POSITION;
		});
		firePositionSet_t& positions = g_cFirePosDefs.m_sets.FindAdd(FIRE_LIST);
		// Three entries with different places and directions: a full secondary volley is therefore
		// three shots, and the origin of a shot tells which entry it came from.
		positions.Init(3);
		positions[0] = firePosition_s{zoxVec3(-20.0f, 0.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f)};
		positions[1] = firePosition_s{zoxVec3(20.0f, 0.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f)};
		positions[2] = firePosition_s{zoxVec3(0.0f, 0.0f, 15.0f), zoxVec3(1.0f, 0.0f, 0.0f)};
		DefinePickup(SHIELD_PICKUP, "zoxMorvaneShieldPickup", false);
		DefinePickup(WEAPON_PICKUP, "zoxMorvanePrimaryWeaponPickup", false);
		DefinePickup(NITRO_PICKUP, "zoxMorvaneNitroPickup", false);
		DefinePickup(CRYSTAL_PICKUP, "zoxMorvaneCrystalPickup", false);
		DefinePickup(CLASSLESS_PICKUP, "", false);
		{
			// The in-memory definition files live only for this block, long enough for the map
			// table to read them. The entry gives the level "two" the number 0, which is the level
			// number the crystal test later looks up in the profile.
			MemoryPakFiles files;
			files.Set("defs/sp.txt", "SP_Level 0 { filename two }\n");
			files.Set("defs/mp.txt", "");
			g_cMapInfo.OnGameStart();
		}
		// The profile and the achievements are members of the fixture and die with it. The old
		// pointers are kept so that TearDown can put them back before the globals would point at
		// destroyed objects.
		m_savedProfile = zoxGame::cProfile;
		zoxGame::cProfile = &profile;
		m_savedAchievements = zoxSocial::cAchievements;
		zoxSocial::cAchievements = &achievements;

		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		ASSERT_TRUE(harness.WriteFile("particles/testbolt.prt", std::vector<uint8_t>(BOLT, BOLT + std::strlen(BOLT))));
		// The title screen is entered first, with a tick to make the change, so that StartLevel
		// begins from a known state. Two more ticks bring the play loop, and the ticks after that
		// carry it to its first update, by which time the bike has to exist.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxMorvaneGame::StartLevel("two", 0, 1);
		game.Tick();
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		ASSERT_NE(Bike(), nullptr);
		zoxPlayer* rider = game.GetPlayer(0);
		// A message display is made only if the rider has none. m_topMessages then owns it and the
		// rider just points to it, which is why TearDown clears the rider's pointer only when
		// m_topMessages is set.
		if (!rider->m_pTopMsg) {
			m_topMessages = std::make_unique<zoxMorvaneHudTopMsg>(rider);
			rider->m_pTopMsg = m_topMessages.get();
		}
		// Recording starts once the level is running, so effects from its start are not in the
		// record. Tests that count shots clear it again after placing their enemy.
		zoxGame::cParticleManager->BeginRecord();
	}
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		if (m_topMessages) {
			game.GetPlayer(0)->m_pTopMsg = nullptr;
		}
		game.SetCheatFlags(0);
		zoxGame::cMenuManager->Clear();
		// The level is left before the definition tables are restored. Placed enemies point into
		// those tables, as m_pFirePositions does into the fire position list, so the entries have
		// to outlive them.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		g_cEnemyInfos.m_enemies = m_savedInfos;
		g_cFirePosDefs.m_sets.RemoveValue(FIRE_LIST);
		for (int32_t number = SHIELD_PICKUP; number <= CLASSLESS_PICKUP; ++number) {
			g_cPickupInfo.m_pickups.RemoveValue(number);
		}
		g_cMapInfo.Clear();
		zoxGame::cProfile = m_savedProfile;
		zoxSocial::cAchievements = m_savedAchievements;
		game.GetPlayer(0)->Reset();
		WeaponTexts::Clear();
		game.GetPlayer(0)->Reset();
	}

	// Starts from a plain kind and lets the callback change only what a test needs. The -1 in
	// statID and galleryID means no such statistics: a PLAIN enemy's death counts as a kill and
	// touches neither the gallery nor the skins. The entry is read when an enemy is placed, so
	// changes belong before Place.
	template <typename F>
	void Define(int32_t type, F change) {
		enemyInfo_s info;
		info.brainClass = "DamageTestBrain";
		info.initialMode = "MODE_Idle";
		info.radius = 40.0f;
		info.shield = 100;
		info.viewCone = 60.0f;
		info.statID = -1;
		info.galleryID = -1;
		change(info);
		g_cEnemyInfos.m_enemies.Add(type, info);
	}
	// An entry already there is reset to defaults first, so nothing of an earlier definition
	// survives. The number is stored in the entry as well as being its key, because PickupNumbers
	// reads it back from the pickup.
	static void DefinePickup(int32_t number, const char* className, bool generalAmmo) {
		pickupInfo_s& info = g_cPickupInfo.m_pickups.FindAdd(number);
		info = pickupInfo_s();
		info.className = className;
		info.number = number;
		info.bGeneralAmmo = generalAmmo;
	}

	// An active enemy ahead of the bike with exactly 100 health.
	zoxMorvaneEnemy* Place(int32_t type, int32_t pickup = -1, uint32_t index = 0) {
		// The level record is filled in before Spawn, which works from it. The index is what a
		// drop reports as its enemy and what the profile files a crystal under.
		auto* enemy = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
		enemyLevelInfo_s& record = enemy->m_levelInfo;
		record.type = static_cast<uint32_t>(type);
		record.group = Bike()->m_dwGroup;
		// Straight ahead of the bike and in its group, so that a shot fired by the bike without
		// steering meets the enemy.
		record.position = Bike()->m_vOrigin + Bike()->Forward() * 200.0f;
		record.direction = zoxVec3(0.0f, 1.0f, 0.0f);
		record.up = zoxVec3(0.0f, 0.0f, 1.0f);
		record.pickup = pickup;
		record.index = index;
		enemy->Spawn();
		// Set after Spawn, so the tests start from exactly 100 whatever Spawn made of the kind's
		// shield value.
		enemy->m_fShield = 100.0f;
		return enemy;
	}
	void Ticks(int32_t count) {
		for (int32_t i = 0; i < count; ++i) {
			game.Tick();
		}
	}
	zoxPuppet* Bike() { return game.GetPlayer(0)->m_pActor.Get(); }
	// The pickups in play, by number.
	std::vector<zoxMorvanePickup*> Pickups() {
		// The game's objects form a ring closed by the list head, so the walk ends on coming back
		// to it. Pickups already asked to go are skipped, though they may still be linked. The
		// pointers are for use at once: a later tick may free what they point to.
		std::vector<zoxMorvanePickup*> found;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object->InstanceOf(&zoxMorvanePickup::info) && !object->RemoveRequested()) {
				found.push_back(static_cast<zoxMorvanePickup*>(object));
			}
		}
		return found;
	}
	// Sorted, so the result does not depend on the order of the object list. Expected lists in the
	// tests have to be written in ascending order, with duplicates kept.
	std::vector<int32_t> PickupNumbers() {
		std::vector<int32_t> numbers;
		for (const zoxMorvanePickup* pickup : Pickups()) {
			numbers.push_back(pickup->Info()->number);
		}
		std::sort(numbers.begin(), numbers.end());
		return numbers;
	}
	// Pickups returns its own vector, so asking for removal does not disturb a walk in progress.
	// The update then deals with the requests without a full game tick, which would also move the
	// enemy and the bike on.
	void RemovePickups() {
		for (zoxMorvanePickup* pickup : Pickups()) {
			pickup->Remove();
		}
		game.UpdateGameObjects();
	}
	// A spawn by index is listed as that number in text and a spawn by file as its name, so a
	// single list of strings can hold both in the order they happened.
	std::vector<std::string> Spawned() {
		std::vector<std::string> names;
		for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
			names.push_back(spawn.index >= 0 ? std::to_string(spawn.index) : spawn.name.c_str());
		}
		return names;
	}
	// Writes the count directly, creating the pool's entry if the rider has none yet, and does not
	// hold it to the pool's maximum.
	void SetAmmo(zoxPlayer* player, const char* pool, int32_t count) {
		player->m_ammo.FindAdd(zoxMorvaneGame::GetPrimaryAmmo(pool)) = count;
	}

	// Members are built in the order written and destroyed in reverse, so this setting of one
	// local player is in force before the level harness and the fakes are built and until they are
	// gone.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	ScopedBikeSkins skins;
	CrystalProfile profile;
	RecordingAchievements achievements;
	zoxMorvaneProfile* m_savedProfile = nullptr;
	zoxSocialAchievements* m_savedAchievements = nullptr;
	std::unique_ptr<zoxMorvaneHudTopMsg> m_topMessages;
	zoxTMap<enemyInfo_s, int32_t> m_savedInfos;
};

// Damage ----------------------------------------------------------------------------------

enum source_e { FROM_NOTHING, FROM_BIKE, FROM_ITSELF, FROM_FOLLOWER, FROM_OTHER_ENEMY };

// A row of the hit table. The state numbers are those in the row names: 0 waiting, 1 active, 2
// materialising, 3 dying. A healthAfter of exactly 100 says that the hit is refused, since the
// test derives that from the number; a hit that is taken therefore has to change the health.
struct hitCase_s {
	const char* name;
	int32_t type;
	source_e source;
	float damage;
	int32_t state;
	bool hidden;
	bool invulnerable;
	uint32_t cheats;
	bool undying;
	float healthAfter;
	bool alerted;   // the brain's alert and damaged flag
	bool targeted;  // the bike became the target
};

// Most rows differ from the first in one respect, so a failure points at one condition. Health is
// not stopped at zero: 130 damage leaves -30, except on an undying enemy, which is held at 1.
// Values that are not finite and negative ones count as no hit at all, so a negative hit does not
// heal.
const hitCase_s hitCases[] = {
	{"a bike's hit", PLAIN, FROM_BIKE, 30.0f, 1, false, false, 0, false, 70.0f, true, false},
	{"a bike's hit on a provoked kind", PROVOKED, FROM_BIKE, 30.0f, 1, false, false, 0, false, 70.0f, true, true},
	{"a hit from no one", PROVOKED, FROM_NOTHING, 30.0f, 1, false, false, 0, false, 70.0f, false, false},
	{"another enemy's hit", PLAIN, FROM_OTHER_ENEMY, 30.0f, 1, false, false, 0, false, 70.0f, false, false},
	{"its own shot", PLAIN, FROM_ITSELF, 30.0f, 1, false, false, 0, false, 100.0f, false, false},
	{"its follower's shot", PLAIN, FROM_FOLLOWER, 30.0f, 1, false, false, 0, false, 100.0f, false, false},
	{"while dying", PLAIN, FROM_BIKE, 30.0f, 3, false, false, 0, false, 100.0f, false, false},
	{"while waiting", PLAIN, FROM_BIKE, 30.0f, 0, true, false, 0, false, 100.0f, false, false},
	{"while materialising", PLAIN, FROM_BIKE, 30.0f, 2, true, false, 0, false, 100.0f, false, false},
	{"hidden though active", PLAIN, FROM_BIKE, 30.0f, 1, true, false, 0, false, 100.0f, false, false},
	{"invulnerable", PLAIN, FROM_BIKE, 30.0f, 1, false, true, 0, false, 100.0f, false, false},
	{"the maximum-damage cheat", PLAIN, FROM_BIKE, 1.0f, 1, false, false, CHEAT_ULTRADAMAGE, false, 0.0f, true, false},
	{"a killing blow", PLAIN, FROM_BIKE, 130.0f, 1, false, false, 0, false, -30.0f, true, false},
	{"a killing blow on an undying one", PLAIN, FROM_BIKE, 130.0f, 1, false, false, 0, true, 1.0f, true, false},
	{"not a number", PLAIN, FROM_BIKE, std::numeric_limits<float>::quiet_NaN(), 1, false, false, 0, false, 100.0f,
		false, false},
	{"infinite", PLAIN, FROM_BIKE, std::numeric_limits<float>::infinity(), 1, false, false, 0, false, 100.0f, false,
		false},
	{"negative", PLAIN, FROM_BIKE, -50.0f, 1, false, false, 0, false, 100.0f, false, false},
};

// Calls OnDamage directly and checks before any tick, so neither the brain nor a timer has moved
// on between the hit and the checks.
TEST_F(EnemyDamageTest, OnlyAnActiveVisibleVulnerableEnemyTakesAHitAndOnlyABikesHitAlertsIt) {
	const zoxVec3 point(1.0f, 2.0f, 3.0f);
	const zoxVec3 direction(0.0f, 1.0f, 0.0f);
	for (const hitCase_s& c : hitCases) {
		SCOPED_TRACE(c.name);
		game.SetCheatFlags(c.cheats);
		zoxMorvaneEnemy* enemy = Place(c.type);
		zoxMorvaneEnemy* other = Place(PLAIN, -1, 1);
		// Following is nothing more than the leader pointer. The follower and the other enemy are
		// the same object in the table of sources, and only this line makes its shot a friendly
		// one.
		if (c.source == FROM_FOLLOWER) {
			other->m_pLeader = enemy;
		}
		enemy->m_state = c.state;
		// The flag is cleared as well as set, so the row alone decides it and not what spawning
		// left behind.
		enemy->m_dwFlags = c.hidden ? (enemy->m_dwFlags | zoxActor::FLAG_HIDDEN) : (enemy->m_dwFlags & ~zoxActor::FLAG_HIDDEN);
		if (c.invulnerable) {
			enemy->m_dwShipFlags |= zoxMorvaneEnemy::OBJFLAG_INVULNERABLE;
		}
		enemy->m_bUndying = c.undying;
		// Indexed by source_e, so the order here has to follow the enum: nothing, the bike, the
		// enemy itself, its follower, another enemy.
		zoxMorvaneObject* sources[] = {nullptr, Bike(), enemy, other, other};
		enemy->OnDamage(sources[c.source], c.damage, point, direction, 12.0f);
		EXPECT_FLOAT_EQ(enemy->m_fShield, c.healthAfter);
		// The hit point (1, 2, 3) is unlike anything an untouched record would hold, so finding it
		// in m_damageInfo shows that the hit was recorded, and not finding it that the hit was
		// refused before that step.
		const bool taken = c.healthAfter != 100.0f;
		EXPECT_EQ(enemy->m_damageInfo.point == point, taken) << "a hit taken is recorded";
		if (taken) {
			EXPECT_EQ(enemy->m_damageInfo.origin, enemy->m_vOrigin);
			EXPECT_EQ(enemy->m_damageInfo.direction, direction);
			// The record holds the damage dealt, not the health lost. For the undying enemy that
			// is 100 - (-30) = 130 although its health stopped at 1; under the maximum-damage
			// cheat a hit of 1 is recorded as 100 - 0 = 100.
			EXPECT_FLOAT_EQ(enemy->m_damageInfo.damage, 100.0f - (c.undying ? -30.0f : c.healthAfter));
			EXPECT_FLOAT_EQ(enemy->m_damageInfo.force, 12.0f);
		}
		const zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		EXPECT_EQ((brain.m_flags & zoxMorvaneAIBrain::FLAG_DAMAGED) != 0, c.alerted);
		// Ten seconds in ticks: 10 * 3600 / 71 = 507.04. It is the full time because no tick has
		// run since the hit.
		EXPECT_FLOAT_EQ(brain.m_fAlertTime, c.alerted ? 507.04227f : 0.0f);
		EXPECT_EQ(enemy->GetTarget() == Bike(), c.targeted);
		// The leader pointer is dropped before either enemy goes, and the tick at the end of the
		// loop lets the removals take place before the next row places its pair.
		other->m_pLeader = nullptr;
		other->Remove();
		enemy->Remove();
		game.SetCheatFlags(0);
		game.Tick();
	}
}

TEST_F(EnemyDamageTest, AnUndyingEnemyTellsTheLevelOfTheFirstKillingBlowOnly) {
	zoxMorvaneLevel& level = *zoxMorvaneGame::CurrentLevel();
	// The fixture's second modification sets "secret1".
	zoxMorvaneTriggerMgr::triggermod_t* secret = level.m_cTriggerMgr.Mod(1);
	ASSERT_NE(secret, nullptr);
	ASSERT_NE(secret->var, nullptr);
	zoxMorvaneEnemy* enemy = Place(PLAIN);
	enemy->m_pTriggerMod = secret;
	enemy->m_bUndying = true;
	for (int blow = 1; blow <= 3; ++blow) {
		SCOPED_TRACE(blow);
		// Zeroed before each blow, so a modification that fired again would show up as 1. Each
		// blow of 500 is a killing one again, since the enemy stands at 1 health after the one
		// before.
		secret->var->value = 0;
		enemy->OnDamage(Bike(), 500.0f, enemy->m_vOrigin, zoxVec3(), 0.0f);
		EXPECT_FLOAT_EQ(enemy->m_fShield, 1.0f) << "held at 1 health";
		EXPECT_EQ(secret->var->value, blow == 1 ? 1 : 0) << "the modification fires once";
	}
	enemy->Remove();
}

// A range of voice lines rather than one number, because the random call-outs can only be bounded;
// where the outcome is certain both ends are equal.
struct calloutCase_s {
	const char* name;
	int32_t type;
	bool randomCallouts;
	float damage;
	bool fromBike;
	int32_t fewest;  // victory lines in 240 hits
	int32_t most;
};

TEST_F(EnemyDamageTest, ARiderCallsOutAVictoryOverABossAlwaysAndOverOthersOnlyNowAndThenWhenAsked) {
	// The file has to exist under the name made from the skin's voice prefix and "_VP". Four bytes
	// are enough, as the test only compares the paths the recording device was asked to play.
	ASSERT_TRUE(harness.WriteFile("sounds/biker/didi_VP.wav", {'R', 'I', 'F', 'F'}));
	playerSkinInfo_s skin;
	skin.voicePrefix = "didi";
	// The skin put on the bike is a local variable, so the bike's own has to be back in place
	// before the test returns.
	playerSkinInfo_s* const ownSkin = Bike()->m_pSkin;
	Bike()->m_pSkin = &skin;
	RecordingAudioDevice device;
	const calloutCase_s cases[] = {
		{"a boss's killing blow", BOSS, false, 150.0f, true, 240, 240},
		{"a boss hurt but living", BOSS, false, 50.0f, true, 0, 0},
		{"a boss killed by no rider", BOSS, false, 150.0f, false, 0, 0},
		{"a common enemy, call-outs off", PLAIN, false, 150.0f, true, 0, 0},
		// One in twelve: 20 expected.
		{"a common enemy, random call-outs", PLAIN, true, 150.0f, true, 5, 45},
	};
	zoxPlayer* rider = game.GetPlayer(0);
	for (const calloutCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		g_randomvictorycallouts.Force(c.randomCallouts ? "1" : "0");
		device.plays.clear();
		zoxMorvaneEnemy* enemy = Place(c.type);
		for (int hit = 0; hit < 240; ++hit) {
			// Without these two lines the hits would not be alike: a line still being spoken could
			// stand in the way of the next, and after the first 150 the enemy would have no health
			// left to lose.
			rider->m_voice.Stop();
			enemy->m_fShield = 100.0f;
			// For the rows without a rider the source is the leader of an enemy that was given
			// none.
			enemy->OnDamage(c.fromBike ? static_cast<zoxMorvaneObject*>(Bike()) : enemy->m_pLeader.Get(), c.damage,
				enemy->m_vOrigin, zoxVec3(), 0.0f);
		}
		int32_t lines = 0;
		for (const RecordingAudioDevice::play_s& play : device.plays) {
			lines += play.path == "sounds/biker/didi_VP.wav" ? 1 : 0;
		}
		// At one in twelve, 240 hits give 20 lines on average with a spread of about 4.3, so 5 to
		// 45 leaves more than three spreads on each side and chance will rarely fail the test.
		EXPECT_GE(lines, c.fewest);
		EXPECT_LE(lines, c.most);
		enemy->Remove();
	}
	rider->m_voice.Stop();
	g_randomvictorycallouts.Force("0");
	Bike()->m_pSkin = ownSkin;
}

// Scatter hits ------------------------------------------------------------------------------

struct scatterCase_s {
	const char* name;
	int32_t carried;
	std::vector<int32_t> drops;  // after three scatter hits, by number
	bool holdsFire;
};

// The first hit gives up what is carried and the later ones a shield each, so three hits on an
// enemy with a weapon leave one weapon and two shields. Losing the weapon also makes it hold its
// fire, which losing nitro does not.
TEST_F(EnemyDamageTest, AScatterHitDropsWhatTheEnemyCarriesOnceAndAShieldEveryTimeItCarriesNothing) {
	const scatterCase_s cases[] = {
		{"empty-handed", -1, {SHIELD_PICKUP, SHIELD_PICKUP, SHIELD_PICKUP}, false},
		{"carrying a weapon", WEAPON_PICKUP, {SHIELD_PICKUP, SHIELD_PICKUP, WEAPON_PICKUP}, true},
		{"carrying nitro", NITRO_PICKUP, {SHIELD_PICKUP, SHIELD_PICKUP, NITRO_PICKUP}, false},
	};
	for (const scatterCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place(PLAIN, c.carried, 4);
		for (int hit = 0; hit < 3; ++hit) {
			enemy->OnScatter();
		}
		EXPECT_EQ(PickupNumbers(), c.drops);
		for (const zoxMorvanePickup* pickup : Pickups()) {
			EXPECT_EQ(pickup->m_nEnemyIndex, 4) << "a drop knows its enemy";
		}
		EXPECT_EQ((enemy->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE) != 0, c.holdsFire);
		EXPECT_EQ(enemy->m_levelInfo.pickup, -1) << "nothing left to drop";
		RemovePickups();
		// The earlier drops were cleared just before, so any pickup found now would have come from
		// the death itself.
		enemy->Kill();
		EXPECT_TRUE(PickupNumbers().empty()) << "death drops nothing more";
		game.Tick();
	}
}

// Death ---------------------------------------------------------------------------------------

TEST_F(EnemyDamageTest, EveryKillCountsInTheProfileTheAchievementsAndTheLevelsResults) {
	// The session's count is compared with its value at the start, so the test does not depend on
	// it being zero.
	const int32_t killsBefore = game.Session().intermission.kills;
	for (int kill = 1; kill <= 3; ++kill) {
		SCOPED_TRACE(kill);
		// Kill works at once, without a tick. The skin and the bounty are marks that stay at 1
		// however many die, while the gallery and the session count each death.
		Place(COUNTED)->Kill();
		EXPECT_EQ(profile.GetIStat("stat.skin_40"), 1);
		EXPECT_EQ(profile.GetIStat("stat.bounty_40"), 1);
		EXPECT_EQ(profile.GetIStat("stat.gallery.enemy_7"), kill);
		EXPECT_EQ(game.Session().intermission.kills, killsBefore + kill);
		EXPECT_EQ(achievements.stats.size(), static_cast<size_t>(kill));
		EXPECT_EQ(achievements.stats.back(), "EnemyKills=1 added");
	}
	// The skin is announced once: the first kill unlocked it.
	const zoxMorvaneHudTopMsg& messages = *game.GetPlayer(0)->m_pTopMsg;
	ASSERT_EQ(messages.GivenCount(), 1u);
	const zoxMorvaneHudTopMsg::message_s* shown = nullptr;
	// Only one message was given, so at most one slot is in use and it does not matter which slot
	// the display chose.
	for (uint32_t slot = 0; slot < zoxMorvaneHudTopMsg::MAXMESSAGES; ++slot) {
		if (messages.Message(slot).state != zoxMorvaneHudTopMsg::STATE_EMPTY) {
			shown = &messages.Message(slot);
		}
	}
	ASSERT_NE(shown, nullptr);
	EXPECT_STREQ(shown->source.c_str(), "New skin unlocked!");
	EXPECT_EQ(shown->holdTime, 480);
	EXPECT_EQ(shown->color, zoxColor(255, 128, 0, 255));

	// A kind without statistics counts only as a kill.
	Place(PLAIN)->Kill();
	EXPECT_EQ(game.Session().intermission.kills, killsBefore + 4);
	EXPECT_EQ(profile.GetIStat("stat.gallery.enemy_7"), 3);
	// Outside single player the level's results and achievements are left alone.
	game.SetGameMode(1);
	Place(COUNTED)->Kill();
	// Put back before the checks, so that a failing one cannot leave the mode changed for later
	// tests; TearDown does not reset it. The session stays at four kills, three counted ones and
	// the plain one, while the gallery goes from 3 to 4.
	game.SetGameMode(0);
	EXPECT_EQ(game.Session().intermission.kills, killsBefore + 4);
	EXPECT_EQ(achievements.stats.size(), 4u);
	EXPECT_EQ(profile.GetIStat("stat.gallery.enemy_7"), 4) << "the gallery counts every kill";
}

// Passing false marks a death that is no one's doing. The enemy still goes, but every count
// checked here has to stay where it was.
TEST_F(EnemyDamageTest, ADeathNobodyCausedUnlocksAndCountsNothing) {
	const int32_t killsBefore = game.Session().intermission.kills;
	zoxMorvaneEnemy* enemy = Place(COUNTED);
	enemy->Kill(false);
	EXPECT_TRUE(enemy->RemoveRequested()) << "gone all the same";
	EXPECT_EQ(profile.GetIStat("stat.skin_40"), 0);
	EXPECT_EQ(profile.GetIStat("stat.bounty_40"), 0);
	EXPECT_EQ(profile.GetIStat("stat.gallery.enemy_7"), 0);
	EXPECT_EQ(game.Session().intermission.kills, killsBefore);
	EXPECT_TRUE(achievements.stats.empty());
	EXPECT_EQ(game.GetPlayer(0)->m_pTopMsg->GivenCount(), 0u) << "no skin announced";
}

TEST_F(EnemyDamageTest, DeathExplodesAndTheGoreCheatMakesItTheRidersExplosion) {
	g_cEnemyInfos.m_enemies.Find(PLAIN)->deathExplosionParticle = "particles/enemyburst.prt";
	const struct {
		uint32_t cheats;
		const char* explosion;
	} cases[] = {{0, "particles/enemyburst.prt"}, {CHEAT_GORE, "particles/explosion_player.particle"}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.explosion);
		game.SetCheatFlags(c.cheats);
		zoxMorvaneEnemy* enemy = Place(PLAIN);
		// Cleared after placing the enemy, so the one entry expected below can only be the
		// explosion. The checks that follow read the enemy before the tick that lets its removal
		// take place.
		zoxGame::cParticleManager->ClearRecord();
		enemy->Kill();
		ASSERT_EQ(Spawned(), std::vector<std::string>{c.explosion});
		const particleSpawnRecord_s& spawn = zoxGame::cParticleManager->Record()[0];
		EXPECT_EQ(spawn.owner, enemy);
		EXPECT_EQ(spawn.origin, enemy->m_vOrigin);
		EXPECT_TRUE(enemy->RemoveRequested());
		EXPECT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_WAITING);
		game.Tick();
	}
}

TEST_F(EnemyDamageTest, ADropNamingNoPickupOrNoClassIsSkippedWithAWarning) {
	// The number 3999 has no definition, while CLASSLESS_PICKUP has one with an empty class name.
	// A third way to fail, a class name that no class has, follows the loop, and each has its own
	// warning.
	const struct {
		int32_t pickup;
		const char* warning;
	} cases[] = {
		{3999, "zoxMorvaneEnemy::SpitOutPickup: Unknown pickup (3999) spawned from enemy 6\n"},
		{CLASSLESS_PICKUP, "zoxMorvaneEnemy::SpitOutPickup: pickup 3906 names no class; nothing dropped from enemy 6 "
						   "(type 911)\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.pickup);
		g_cPickupInfo.m_pickups.Find(CLASSLESS_PICKUP)->className = "";
		app.app.printed.clear();
		Place(PLAIN, c.pickup, 6)->Kill();
		EXPECT_TRUE(Pickups().empty());
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << app.app.printed;
		game.Tick();
	}
	g_cPickupInfo.m_pickups.Find(CLASSLESS_PICKUP)->className = "zoxNoSuchPickupClass";
	app.app.printed.clear();
	Place(PLAIN, CLASSLESS_PICKUP, 6)->Kill();
	EXPECT_TRUE(Pickups().empty());
	EXPECT_NE(app.app.printed.find(
				  "zoxMorvaneEnemy::SpitOutPickup: Unknown pickup class (zoxNoSuchPickupClass) spawned from enemy 6\n"),
		std::string::npos)
		<< app.app.printed;
}

TEST_F(EnemyDamageTest, ANetworkClientsKilledEnemyDropsNothingItself) {
	network.net.localSim = false;
	Place(PLAIN, NITRO_PICKUP)->Kill();
	// Switched back before the check, so a failure does not leave the network fake acting as a
	// client.
	network.net.localSim = true;
	EXPECT_TRUE(Pickups().empty());
}

struct ammoCase_s {
	const char* name;
	int32_t cells;   // the bike's own weapon's pool
	int32_t spare;   // a pool none of its weapons uses
	bool second;     // a second rider in the game, with 1000 cells
	std::vector<int32_t> drops;
};

TEST_F(EnemyDamageTest, GeneralAmmunitionFallsOnlyWhileARiderIsLowOnAmmunitionForItsWeapons) {
	// These two are defined only in this test. General ammunition in the table could fall in the
	// other tests as well and upset their lists of drops.
	DefinePickup(CELLS_PICKUP, "zoxMorvaneAmmoPickup", true);
	DefinePickup(ROUNDS_PICKUP, "zoxMorvaneAmmoPickup", true);
	const ammoCase_s cases[] = {
		{"at 500", 500, 0, false, {}},
		{"at 499", 499, 0, false, {CELLS_PICKUP, ROUNDS_PICKUP}},
		{"ammunition its weapons cannot use does not count", 100, 1000, false, {CELLS_PICKUP, ROUNDS_PICKUP}},
		{"one low rider among two", 100, 0, true, {CELLS_PICKUP, ROUNDS_PICKUP}},
		{"neither low", 900, 0, true, {}},
	};
	zoxPlayer* rider = game.GetPlayer(0);
	// After the reset the bolt is the rider's one weapon, so "cells" is the only pool that counts.
	// The limit lies between the first two rows: 499 is low and 500 is not.
	rider->Reset();
	ASSERT_TRUE(rider->GivePrimary("bolt"));
	zoxPlayer* second = game.GetPlayer(3);
	for (const ammoCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		SetAmmo(rider, "cells", c.cells);
		SetAmmo(rider, "spare", c.spare);
		if (c.second) {
			second->Reset();
			ASSERT_TRUE(second->GivePrimary("bolt"));
			SetAmmo(second, "cells", 1000);
			// The second rider borrows the first one's bike, since it needs an actor to count as
			// being in play. One low rider is enough for the ammunition to fall, even when the
			// other is full. Both fields are undone at the end of each row, so no later row finds
			// a second rider.
			second->m_pActor = Bike();
			second->m_bInGame = true;
		}
		Place(PLAIN)->SpawnGeneralAmmo();
		EXPECT_EQ(PickupNumbers(), c.drops);
		RemovePickups();
		second->m_bInGame = false;
		second->m_pActor = nullptr;
	}
}

// Smoke ----------------------------------------------------------------------------------------

TEST_F(EnemyDamageTest, ABadlyDamagedEnemySmokesEveryThirdTick) {
	// The rows stand on either side of the limit: 25 smokes and 26 does not. A puff every third
	// tick makes 10 in 30 ticks. Health below zero still smokes as long as the state is active,
	// and a dying enemy does not smoke at all.
	const struct {
		float health;
		int32_t state;
		int32_t puffs;  // in 30 ticks
	} cases[] = {{100.0f, 1, 0}, {26.0f, 1, 0}, {25.0f, 1, 10}, {-5.0f, 1, 10}, {10.0f, 3, 0}};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.health << " in state " << c.state);
		zoxMorvaneEnemy* enemy = Place(PLAIN);
		enemy->m_pBrain->SetMode("MODE_None");  // nothing moves it on
		enemy->m_fShield = c.health;
		enemy->m_state = c.state;
		zoxGame::cParticleManager->ClearRecord();
		Ticks(30);
		int32_t puffs = 0;
		for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
			if (spawn.index == zoxMorvaneEnemy::DAMAGED_SMOKE_PARTICLE) {
				++puffs;
				EXPECT_EQ(spawn.owner, enemy);
				EXPECT_TRUE(Inside(enemy->m_bounds, spawn.origin)) << "within the enemy's box";
			}
		}
		EXPECT_EQ(puffs, c.puffs);
		enemy->Remove();
		game.Tick();
	}
}

// Weapons ------------------------------------------------------------------------------------

TEST_F(EnemyDamageTest, AnAlternatingPrimaryChangesBarrelEveryShotThroughItsCountersWrap) {
	zoxMorvaneEnemy* enemy = Place(ARMED);
	ASSERT_NE(enemy->m_pPrimaryWeapon, nullptr);
	zoxGame::cParticleManager->ClearRecord();
	// More shots than the counter can hold: it goes from 255 back to 0 and ends at 300 - 256 = 44.
	// The barrels still alternate across the wrap because 256 is even, so shot 256 is again the
	// first barrel's.
	for (int shot = 0; shot < 300; ++shot) {
		enemy->FirePrimary();
	}
	const std::vector<std::string> spawned = Spawned();
	ASSERT_EQ(spawned.size(), 300u) << "power level 1 fires the second level's type 1: one barrel a shot";
	for (size_t shot = 0; shot < spawned.size(); ++shot) {
		ASSERT_EQ(spawned[shot], shot % 2 == 0 ? "p/a2" : "p/b2") << "shot " << shot;
	}
	EXPECT_EQ(enemy->m_primaryShots, 300 % 256);
	EXPECT_EQ(enemy->m_pLastPrimary, enemy->m_pPrimaryWeapon);
	for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
		EXPECT_EQ(spawn.flags, 160);
		EXPECT_EQ(spawn.origin, enemy->m_vOrigin) << "a model without muzzles fires from the centre";
	}
}

TEST_F(EnemyDamageTest, APrimaryFiresTheBarrelsOfItsPowerLevelsFireType) {
	// Power levels count from 0, so level 1 uses the weapon's second set. Type 0 fires the first
	// barrel each time, type 1 one barrel in turn and type 2 both, which makes four entries from
	// two shots. A power level of 7 is beyond the last set and fires like 2.
	const struct {
		int32_t powerLevel;
		std::vector<std::string> twoShots;
	} cases[] = {
		{0, {"p/a1", "p/a1"}},
		{1, {"p/a2", "p/b2"}},
		{2, {"p/a3", "p/b3", "p/a3", "p/b3"}},
		{7, {"p/a3", "p/b3", "p/a3", "p/b3"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.powerLevel);
		g_cEnemyInfos.m_enemies.Find(ARMED)->powerLevel = c.powerLevel;
		zoxMorvaneEnemy* enemy = Place(ARMED);
		zoxGame::cParticleManager->ClearRecord();
		enemy->FirePrimary();
		enemy->FirePrimary();
		EXPECT_EQ(Spawned(), c.twoShots);
		enemy->Remove();
	}
	// An enemy with no weapons has to accept all three calls without firing and without moving its
	// shot counters.
	zoxMorvaneEnemy* unarmed = Place(PLAIN);
	zoxGame::cParticleManager->ClearRecord();
	unarmed->FirePrimary();
	unarmed->FireSecondary();
	unarmed->FireAltSecondary(true);
	EXPECT_TRUE(Spawned().empty()) << "no weapons, no shots";
	EXPECT_EQ(unarmed->m_primaryShots, 0);
	EXPECT_EQ(unarmed->m_secondaryShots, 0);
}

TEST_F(EnemyDamageTest, ASecondaryFiresFromEachFirePositionOrOneAtRandom) {
	zoxMorvaneEnemy* armed = Place(ARMED);
	zoxGame::cParticleManager->ClearRecord();
	armed->FireSecondary();
	armed->FireSecondary();
	// Fire type 1 alternates by volley, not by position.
	EXPECT_EQ(Spawned(), (std::vector<std::string>{"p/v1", "p/v1", "p/v1", "p/v2", "p/v2", "p/v2"}));
	EXPECT_EQ(armed->m_secondaryShots, 2);
	// The armed enemy and the scatterer use the same shared list, so these entries also serve to
	// recognise the scatterer's shots further down.
	const zoxStaticArray<firePosition_s, 16>& list = *armed->m_pFirePositions;
	const std::vector<particleSpawnRecord_s>& record = zoxGame::cParticleManager->Record();
	for (uint32_t i = 0; i < 3; ++i) {
		SCOPED_TRACE(i);
		const particleSpawnRecord_s& spawn = record[i];
		// Positions and directions are given in the enemy's own frame and have to be turned with
		// it before its place in the world is added.
		EXPECT_EQ(spawn.origin, armed->m_vOrigin + armed->m_rotation.TransformVector(list[i].position));
		EXPECT_EQ(spawn.flags, 288);
		// The shot's up axis is the entry's direction in the world.
		const zoxVec3 up = zoxVec3::vecUp * spawn.rotation;
		const zoxVec3 wanted = armed->m_rotation.TransformVector(list[i].direction);
		EXPECT_NEAR(up.x, wanted.x, 1e-4f);
		EXPECT_NEAR(up.y, wanted.y, 1e-4f);
		EXPECT_NEAR(up.z, wanted.z, 1e-4f);
	}
	EXPECT_EQ(armed->m_pLastSecondary, armed->m_pSecondaryWeapon);

	zoxGame::cParticleManager->ClearRecord();
	armed->FireAltSecondary(true);
	armed->FireAltSecondary(false);
	EXPECT_EQ(Spawned(), (std::vector<std::string>{"p/f1", "p/f1", "p/f1", "p/f1"}))
		<< "the right list's three positions, then the missing left list's centre";
	EXPECT_EQ(armed->m_pLastSecondary, armed->m_pAltSecondaryWeapon);
	EXPECT_EQ(zoxGame::cParticleManager->Record().back().origin, armed->m_vOrigin);

	zoxMorvaneEnemy* scatterer = Place(SCATTERER);
	zoxGame::cParticleManager->ClearRecord();
	// If the three positions are equally likely, the chance that 30 volleys miss one of them is
	// about 3 * (2/3)^30, or 2 in 100,000.
	for (int volley = 0; volley < 30; ++volley) {
		scatterer->FireSecondary();
	}
	ASSERT_EQ(zoxGame::cParticleManager->Record().size(), 30u) << "one shot a volley";
	bool seen[3] = {};
	for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
		for (uint32_t i = 0; i < 3; ++i) {
			seen[i] = seen[i] || spawn.origin == scatterer->m_vOrigin + scatterer->m_rotation.TransformVector(list[i].position);
		}
	}
	EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << "from each position in turn of chance";

	// An empty list with the random flag fires from the enemy's centre.
	g_cFirePosDefs.m_sets.Find(FIRE_LIST)->Init(0);
	// The enemy already placed points to the shared list and not to a copy, so emptying the list
	// changes its next volley without placing it again. The reference taken above must not be
	// indexed from here on.
	zoxGame::cParticleManager->ClearRecord();
	scatterer->FireSecondary();
	ASSERT_EQ(zoxGame::cParticleManager->Record().size(), 1u);
	EXPECT_EQ(zoxGame::cParticleManager->Record()[0].origin, scatterer->m_vOrigin);
}

TEST_F(EnemyDamageTest, WithoutAFirePositionListShotsLeaveFromTheModelsMuzzleTurnedWithTheEnemy) {
	levelbuild::mxModel model;
	levelbuild::mxList list;
	levelbuild::mxSection section;
	levelbuild::AddPanel(list, section, -30.0f, -30.0f, -20.0f, 60.0f, {200, 200, 200, 255});
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	model.effects = true;
	levelbuild::mxFirePoint muzzle;
	muzzle.position = {10.0f, 25.0f, 5.0f};
	muzzle.direction = {0.0f, 0.0f, 1.0f};
	muzzle.up = {0.0f, 1.0f, 0.0f};
	model.firePoints.push_back(muzzle);
	// Written before the enemy is placed, so that the model is there when spawning looks for it.
	ASSERT_TRUE(harness.WriteFile("models/enemies/muzzle.mx", levelbuild::WriteMX(model)));
	zoxMorvaneEnemy* enemy = Place(MUZZLED);
	ASSERT_TRUE(enemy->m_pMXModel.IsValid());
	enemy->m_pMXModel->OnRHIInit();
	ASSERT_EQ(enemy->m_pMXModel->m_firePoints.Length(), 1u);
	// Turned a quarter about up, so that the muzzle's frame is not the world's.
	enemy->SetRotation(zoxVec3(1.0f, 0.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f)));
	// The expected place comes from the fire point as loaded, not from the numbers written above,
	// so the test compares the shot with what the enemy itself reads.
	const mxFirePoint_s& point = enemy->m_pMXModel->m_firePoints[0];
	const zoxVec3 origin = enemy->m_vOrigin + enemy->m_rotation.TransformVector(point.position);
	zoxVec3 forward = enemy->m_rotation.TransformVector(point.direction);
	// Brought to length one, because the heading compared below is a unit axis turned by the
	// shot's rotation.
	forward = forward * (1.0f / std::sqrt(forward.UnitSq()));
	zoxGame::cParticleManager->ClearRecord();
	enemy->FirePrimary();
	enemy->FireSecondary();
	ASSERT_EQ(Spawned(), (std::vector<std::string>{"p/a1", "p/v1"}));
	for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
		SCOPED_TRACE(spawn.name.c_str());
		// The difference is squared, so 1e-6 allows the shot to be about a thousandth of a unit
		// off.
		EXPECT_NEAR((spawn.origin - origin).UnitSq(), 0.0f, 1e-6f) << "at the muzzle";
		const zoxVec3 heading = zoxVec3(0.0f, 1.0f, 0.0f) * spawn.rotation;
		EXPECT_NEAR(heading.x, forward.x, 1e-4f);
		EXPECT_NEAR(heading.y, forward.y, 1e-4f);
		EXPECT_NEAR(heading.z, forward.z, 1e-4f);
	}
	// Were the muzzle at the centre, the place check above would also pass for shots that ignored
	// the model.
	EXPECT_NE(origin, enemy->m_vOrigin) << "a muzzle off the centre";
	enemy->m_pMXModel = nullptr;
	enemy->Remove();
}

// A rider's shot -----------------------------------------------------------------------------

// The rider shoots an enemy carrying a crystal with the bike's primary weapon:
// one bolt kills it, the crystal falls, the statistics and the level's kill
// count go up; once the crystal is taken, the same enemy in a later play of
// the level drops none.
TEST_F(EnemyDamageTest, ARidersBoltKillsAnEnemyCarryingACrystalWhichFallsOnlyUntilTaken) {
	zoxPlayer* rider = game.GetPlayer(0);
	rider->Reset();
	ASSERT_TRUE(rider->GivePrimary("bolt"));
	SetAmmo(rider, "cells", 900);
	// One more than the highest pickup number, so that the crystal's number is a valid index when
	// it is picked up.
	rider->ResizePickupCounters(CLASSLESS_PICKUP + 1);
	const int32_t killsBefore = game.Session().intermission.kills;
	for (int play = 1; play <= 2; ++play) {
		SCOPED_TRACE(play);
		// The counted reference keeps the enemy readable after the ticks in which the game lets go
		// of it; the checks below still need its health, its place and its last damage source.
		zoxRefCountPtr<zoxMorvaneEnemy> enemy(Place(COUNTED, CRYSTAL_PICKUP, 9));
		// The delay left by the shot of the first play would otherwise hold back the second one.
		rider->CurrentPrimary()->m_refireDelay = 0.0f;
		rider->CurrentPrimary()->FireWeapon();
		int32_t tick = 0;
		// The bolt has to fly, hit and take the health, and the brain then has to send the enemy
		// on to be killed, so the death comes some ticks after the shot. The limit turns a miss
		// into a failed check instead of an endless loop.
		while (!enemy->RemoveRequested() && tick < 60) {
			game.Tick();
			++tick;
		}
		ASSERT_TRUE(enemy->RemoveRequested()) << "the bolt reached and killed it";
		EXPECT_LE(enemy->m_fShield, 0.0f);
		EXPECT_EQ(enemy->m_pLastDamageSource, Bike()) << "the bike's bolt";
		EXPECT_EQ(game.Session().intermission.kills, killsBefore + play);
		EXPECT_EQ(profile.GetIStat("stat.bounty_40"), 1);
		EXPECT_EQ(profile.GetIStat("stat.gallery.enemy_7"), play);
		const std::vector<zoxMorvanePickup*> drops = Pickups();
		if (play == 1) {
			ASSERT_EQ(drops.size(), 1u);
			zoxMorvanePickup* crystal = drops[0];
			EXPECT_EQ(crystal->Info()->number, CRYSTAL_PICKUP);
			EXPECT_EQ(crystal->m_nEnemyIndex, 9);
			EXPECT_LT(std::sqrt((crystal->m_vOrigin - enemy->m_vOrigin).UnitSq()), 25.0f) << "where it died";
			EXPECT_FALSE(profile.IsCrystalCollectedFromNME(0, 9));
			// Taking the crystal writes level 0 and enemy index 9 into the profile. The second
			// play places an enemy with the same index, and that entry is what keeps its crystal
			// from falling.
			crystal->OnPickup(rider);
			EXPECT_TRUE(profile.IsCrystalCollectedFromNME(0, 9)) << "the profile records the taken crystal";
			RemovePickups();
		} else {
			EXPECT_TRUE(drops.empty()) << "a crystal the profile holds does not fall again";
		}
	}
}

} // namespace EnemyDamageTestNames
