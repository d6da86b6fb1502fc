// Homing projectiles and mines in a room built by the level tool: one big
// box split in its middle by a thin wall that leaves both ends open, so
// that two points 150 units apart can stand on either side of it.
#include "game/effects/particles/zoxParticle.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/enemy/zoxMorvaneAIBrainBosses.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxMorvaneIncomingBeepLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr float RADIANS_TO_DEGREES = 180.0f / 3.14159265f;

// 2048 x 2048 x 512; the wall stands at x 998..1050 from y 256 to 1792.
const levelbuild::roomFixture_s THIN_WALL = {"thinwall",
	"room h 0 0 0 8 8 2\n"
	"pillar h 3.9 1 4.1 7\n",
	"level thinwall\ntitle \"Thin Wall\"\ndesc \"A box split by a thin wall.\"\n"
	"start pos=1,1,1 fwd=0,1,0 up=0,0,1\n"
	"texture floor.png checker size=64 cell=8 color=90,160,90\n"
	"texture wall.png grid size=64 cell=16 color=170,150,120\n"
	"texture ceil.png stripes size=64 cell=8 color=120,130,200\n"};

// A file of the game's data folder.
std::vector<uint8_t> ReadData(const std::string& name) {
	std::ifstream in(std::string(ZOX_DATA_DIR) + "/" + name, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// West of the wall, half way along it.
const zoxVec3 WEST(700.0f, 1024.0f, 256.0f);

class Homing : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		s_harness = new levelbuild::LevelHarness();
		s_level = new zoxMorvaneLevel();
		s_loadError = CollisionLevels::LoadRooms(*s_level, *s_harness, THIN_WALL);
	}
	static void TearDownTestSuite() {
		delete s_level;
		delete s_harness;
	}

	Homing() {
		fake.app.nextAnswer = CONTINUE_ANSWER;
		manager.Reset();
		// The level stays the suite's: the game only borrows it.
		zoxMorvaneGame::GetLevel().Reset(s_level);
	}
	~Homing() override {
		RemoveAll();
		manager.Reset();
		zoxMorvaneGame::GetLevel().Release();
		game.SetGameMode(0);
		game.NewGameModeObject();
		game.GetClientPlayer(0)->m_pActor = m_savedBike;
	}

	void RemoveAll() {
		manager.KillAll();
		for (const zoxRefCountPtr<zoxMorvaneObject>& object : m_objects) {
			object->SetTarget(nullptr);
			object->Remove();
		}
		m_objects.clear();
		game.UpdateGameObjects();
		game.UpdateGameObjects();
	}

	template <typename T>
	T* Place(const zoxVec3& at) {
		T* object = new T();
		m_objects.emplace_back(object);
		object->m_vOrigin = at;
		object->m_bAlive = true;
		object->UpdateBoundingBox();
		object->SetAndLinkGroup(0);
		return object;
	}
	zoxMorvaneEnemy* Enemy(const zoxVec3& at) {
		zoxMorvaneEnemy* enemy = Place<zoxMorvaneEnemy>(at);
		enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
		enemy->m_pBrain.Reset(new zoxMorvaneAIBrain());
		return enemy;
	}
	zoxPuppet* Bike(const zoxVec3& at, int32_t player = -1, int32_t team = -1) {
		zoxPuppet* bike = Place<zoxPuppet>(at);
		if (player >= 0) {
			bike->m_pOwner = game.GetPlayer(player);
			bike->m_pOwner->m_team = team;
		}
		return bike;
	}

	// A projectile (or mine) of one entry at the point, heading along +y.
	zoxParticle* Spawn(const std::string& keys, zoxActor* owner, const zoxVec3& at,
		const secondaryWeaponInfo_s* weapon = nullptr) {
		const std::string path = "particles/h" + std::to_string(m_next);
		const std::string text = "fx [ 1 ] = { typeID = " + std::to_string(400 + m_next++) +
			"\n{ probability = 100 instances = 1 airFriction = 1 direction = { 0 1 0 } " + keys + " }\n}\n";
		EXPECT_TRUE(s_harness->WriteFile(path, std::vector<uint8_t>(text.begin(), text.end())));
		zoxParticle* p = manager.SpawnParticle(zoxStr(path.c_str()), owner, zoxVec3(), at, zoxQuat(0, 0, 0, 1), 0,
			nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
		if (p != nullptr) {
			p->m_pSecondaryWeapon = weapon;
			p->m_direction = zoxVec3(0, 1, 0);
		}
		return p;
	}

	static float HeadingDegrees(const zoxParticle& p) {
		return std::atan2(p.m_direction.x, p.m_direction.y) * RADIANS_TO_DEGREES;
	}

	static levelbuild::LevelHarness* s_harness;
	static zoxMorvaneLevel* s_level;
	static std::string s_loadError;

	ScopedFakePlatformApp fake;
	ScopedFakeNetwork network;
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	const zoxRefCountPtr<zoxPuppet> m_savedBike = game.GetClientPlayer(0)->m_pActor;
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> m_objects;
	int m_next = 0;
};

levelbuild::LevelHarness* Homing::s_harness = nullptr;
zoxMorvaneLevel* Homing::s_level = nullptr;
std::string Homing::s_loadError;

// Turning ------------------------------------------------------------------------------

struct turnCase_s {
	const char* label;
	int delayBeforeAiming;
	float maxAngleChangePerFrame;
};

const turnCase_s turnCases[] = {
	{"five degrees a tick", 0, 5.0f},
	{"straight for ten ticks first", 10, 5.0f},
	{"forty-five degrees a tick", 0, 45.0f},
};

TEST_F(Homing, ATurnIsLimitedPerTickWaitsForItsDelayAndLocksWithinFiveDegrees) {
	ASSERT_EQ(s_loadError, "");
	for (const turnCase_s& c : turnCases) {
		SCOPED_TRACE(c.label);
		zoxPuppet* bike = Bike(WEST + zoxVec3(0, -400, 0));
		// 90 degrees off to the right, on the missile's side of the wall.
		zoxMorvaneEnemy* enemy = Enemy(WEST + zoxVec3(250, 0, 0));
		zoxParticle* p = Spawn("frames = 300 bProjectile = 1 velocity = 0 maxAngleChangePerFrame = " +
				std::to_string(c.maxAngleChangePerFrame) + " delayBeforeAiming = " + std::to_string(c.delayBeforeAiming),
			bike, WEST);
		ASSERT_NE(p, nullptr);
		// The engine's slerp blends linearly below a quarter turn: each later
		// step turns at most the limit, and the first one exactly that.
		const float limit = c.maxAngleChangePerFrame;
		for (int tick = 1; tick <= 40; ++tick) {
			const float before = HeadingDegrees(*p);
			p->InternalTick();
			const float heading = HeadingDegrees(*p);
			const int turning = tick - c.delayBeforeAiming;
			if (turning <= 0) {
				ASSERT_NEAR(heading, 0.0f, 0.01f) << "straight at tick " << tick;
			} else if (turning == 1) {
				ASSERT_NEAR(heading, limit, 0.05f) << "the first turn";
			} else {
				ASSERT_LE(heading - before, limit + 0.05f) << "tick " << tick;
				ASSERT_LE(heading, 90.05f) << "tick " << tick;
				if (90.0f - before > limit + 0.1f) {
					ASSERT_GT(heading - before, limit * 0.8f) << "tick " << tick;
				}
			}
			const bool locked = (p->m_flags & zoxParticle::FLAG_HOMING_LOCK) != 0;
			// The angle is measured through fast normalisations and the
			// arc-cosine table, a degree or two off this close: the lock
			// comes at the latest once the missile points at its target.
			if (turning > 0 && 90.0f - before < 0.05f) {
				EXPECT_TRUE(locked) << "tick " << tick;
			} else if (turning <= 0 || 90.0f - before > 6.0f) {
				EXPECT_FALSE(locked) << "tick " << tick;
			}
		}
		EXPECT_NEAR(HeadingDegrees(*p), 90.0f, 0.05f) << "on its target";
		EXPECT_TRUE(enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_MISSILE_INCOMING) << "the target is alerted";
		EXPECT_EQ(enemy->m_vThreatPosition, p->m_vOrigin);
		RemoveAll();
	}
}

TEST_F(Homing, TheOwnersOwnTargetIsFollowedWithoutASearch) {
	ASSERT_EQ(s_loadError, "");
	zoxPuppet* bike = Bike(WEST + zoxVec3(0, -400, 0));
	// Behind the wall, where no search would take it.
	zoxMorvaneEnemy* enemy = Enemy(WEST + zoxVec3(400, 0, 0));
	enemy->m_state = zoxMorvaneEnemy::STATE_WAITING;
	bike->SetTarget(enemy);
	zoxParticle* p = Spawn("frames = 300 bProjectile = 1 velocity = 0 maxAngleChangePerFrame = 90", bike, WEST);
	ASSERT_NE(p, nullptr);
	p->InternalTick();
	EXPECT_NEAR(HeadingDegrees(*p), 90.0f, 0.3f);
	bike->SetTarget(nullptr);
}

// Choosing a target ------------------------------------------------------------------------

struct choiceCase_s {
	const char* label;
	// Game mode 0 single player, 1 free-for-all, 6 capture the flag (teams).
	int32_t gameMode;
	int32_t ownerTeam;
	int32_t otherTeam;
	int32_t viewCone;  // -1: no secondary weapon
	// The other bike, from the missile.
	zoxVec3 offset;
	uint32_t shipFlags;
	bool chosen;
};

const choiceCase_s choiceCases[] = {
	{"a bike ahead in a free-for-all", 1, 0, 0, -1, zoxVec3(0, 300, 0), 0, true},
	{"a team mate's bike in a team game", 6, 1, 1, -1, zoxVec3(0, 300, 0), 0, false},
	{"the other team's bike in a team game", 6, 1, 2, -1, zoxVec3(0, 300, 0), 0, true},
	{"a view cone of 0 takes a bike behind", 1, 0, 0, 0, zoxVec3(0, -300, 0), 0, true},
	{"a view cone of 30 does not", 1, 0, 0, 30, zoxVec3(0, -300, 0), 0, false},
	{"a view cone of 30 takes one 20 degrees off", 1, 0, 0, 30, zoxVec3(103, 283, 0), 0, true},
	{"behind the wall", 1, 0, 0, -1, zoxVec3(400, 0, 0), 0, false},
	{"an invulnerable bike", 1, 0, 0, -1, zoxVec3(0, 300, 0), zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_A, false},
	{"a bike shots ignore", 1, 0, 0, -1, zoxVec3(0, 300, 0), zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B, false},
};

TEST_F(Homing, TheSearchSkipsTeamMatesWallsAndWhatShotsIgnoreAndKeepsToTheViewCone) {
	ASSERT_EQ(s_loadError, "");
	for (const choiceCase_s& c : choiceCases) {
		SCOPED_TRACE(c.label);
		// Through single player: a rule set derived from the last one would stay.
		game.SetGameMode(0);
		game.NewGameModeObject();
		game.SetGameMode(c.gameMode);
		game.NewGameModeObject();
		secondaryWeaponInfo_s weapon;
		weapon.viewCone = c.viewCone;
		zoxPuppet* owner = Bike(WEST + zoxVec3(0, -100, 0), 1, c.ownerTeam);
		zoxPuppet* other = Bike(WEST + c.offset, 2, c.otherTeam);
		other->m_dwShipFlags |= c.shipFlags;
		zoxParticle* p =
			Spawn("frames = 300 bProjectile = 1 maxAngleChangePerFrame = 1", owner, WEST, c.viewCone >= 0 ? &weapon : nullptr);
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(p->FindHomingTarget(), c.chosen ? other : nullptr);
		RemoveAll();
	}
}

TEST_F(Homing, ALaterCandidateMustBeBothNearerAndBetterAligned) {
	ASSERT_EQ(s_loadError, "");
	zoxPuppet* owner = Bike(WEST + zoxVec3(0, -100, 0));
	// Objects are visited newest first: the far, well aligned one comes first.
	zoxMorvaneEnemy* near = Enemy(WEST + zoxVec3(150, 150, 0));
	zoxMorvaneEnemy* far = Enemy(WEST + zoxVec3(60, 600, 0));
	zoxParticle* p = Spawn("frames = 300 bProjectile = 1 maxAngleChangePerFrame = 1", owner, WEST);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->FindHomingTarget(), far);
	near->m_vOrigin = WEST + zoxVec3(5, 150, 0);
	EXPECT_EQ(p->FindHomingTarget(), near) << "nearer and better aligned wins";
	// Enemies are not a missile's targets unless a bike fired it.
	zoxMorvaneEnemy* shooter = Enemy(WEST + zoxVec3(0, -300, 0));
	p->m_owner = shooter;
	EXPECT_EQ(p->FindHomingTarget(), owner);
}

TEST_F(Homing, ThePacksHomingMissileReachesAnEnemyOffItsAxis) {
	ASSERT_EQ(s_loadError, "");
	const char* const path = "particles/weapons/homing_missile.prt";
	std::ifstream in(std::string(ZOX_DATA_DIR) + "/" + path, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(bytes.empty());
	ASSERT_TRUE(s_harness->WriteFile(path, bytes));
	// The pack's homing missile weapon looks 40 degrees either side.
	secondaryWeaponInfo_s weapon;
	weapon.viewCone = 40;
	const zoxVec3 from(300.0f, 300.0f, 256.0f);
	zoxPuppet* bike = Bike(from + zoxVec3(0, -100, 0));
	// 900 units away, 30 degrees to the right of where the missile flies: still
	// inside the cone once the missile has flown straight for its first 8 ticks.
	zoxMorvaneEnemy* enemy = Enemy(from + zoxVec3(450.0f, 779.4f, 0.0f));
	zoxParticle* p = manager.SpawnParticle(zoxStr(path), bike, zoxVec3(), from, zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0,
		zoxColor::white, PRT_NETSPAWN_NEVER);
	ASSERT_NE(p, nullptr);
	p->m_pSecondaryWeapon = &weapon;
	ASSERT_GT(p->m_pInfo->maxAngleChangePerFrame, 0.0f);
	float nearest = 1e30f;
	for (int tick = 0; tick < 200 && !p->RemoveRequested(); ++tick) {
		p->InternalTick();
		nearest = std::min(nearest, std::sqrt((p->m_vOrigin - enemy->m_vOrigin).UnitSq()));
	}
	// The collision stops it at the enemy's sphere, just short of the surface.
	EXPECT_LT(nearest, enemy->m_fRadius + 1.0f) << "the missile reaches the enemy";
	EXPECT_TRUE(enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_MISSILE_INCOMING);
}

// The same missile fired by the bike: the rider holds the secondary fire,
// his homing missile weapon launches from the bike's nose and finds the
// enemy off its axis.
TEST_F(Homing, ABikesHomingMissileFiredByItsWeaponReachesAnEnemyOffItsAxis) {
	ASSERT_EQ(s_loadError, "");
	for (const char* path : {"particles/weapons/homing_missile.prt", "particles/weapons/missile_trail.prt"}) {
		const std::vector<uint8_t> bytes = ReadData(path);
		ASSERT_FALSE(bytes.empty()) << path;
		ASSERT_TRUE(s_harness->WriteFile(path, bytes));
	}
	auto text = [](const char* name) {
		const std::vector<uint8_t> bytes = ReadData(name);
		return std::string(bytes.begin(), bytes.end());
	};
	WeaponTexts::Load(text("defs/primaryAmmoInfo.txt").c_str(), text("defs/primaryWeaponInfo.txt").c_str(),
		text("defs/secondaryWeaponInfo.txt").c_str());
	const secondaryWeaponInfo_s* homing = zoxMorvaneGame::GetSecondaryWeapon("homingMissile");
	ASSERT_NE(homing, nullptr);
	zoxPlayer* rider = game.GetClientPlayer(0);
	const uint32_t riderState = rider->m_state;
	rider->Reset();
	ASSERT_TRUE(rider->GiveSecondary("homingMissile", 5));

	const zoxVec3 from(300.0f, 300.0f, 256.0f);
	zoxPuppet* bike = Bike(from);
	bike->SetOwner(rider->m_playerID);
	rider->m_state = zoxPlayer::STATE_ACTIVE;
	// 900 units ahead, 30 degrees to the right of the bike's nose.
	zoxMorvaneEnemy* enemy = Enemy(from + zoxVec3(450.0f, 779.4f, 0.0f));
	rider->m_cmd.m_buttons = 1u << zoxPlayerCmd::ACTION_FIRESECONDARY;
	rider->Tick();
	rider->m_cmd.m_buttons = 0;
	EXPECT_EQ(rider->CurrentSecondary()->Ammo(), 4) << "one missile paid";

	zoxParticle* missile = nullptr;
	for (zoxLinklist<zoxParticle>* node = manager.LiveList().NextNode(); node != &manager.LiveList();
		 node = node->NextNode()) {
		missile = node->Owner();
	}
	ASSERT_EQ(manager.LiveCount(), 1) << "the first shot of the alternating pair is the missile";
	ASSERT_NE(missile, nullptr);
	EXPECT_STREQ(missile->m_pFile->name.c_str(), "particles/weapons/homing_missile.prt");
	EXPECT_EQ(missile->m_owner.Get(), bike);
	EXPECT_EQ(missile->m_pSecondaryWeapon, homing) << "the rider's weapon, with its view cone";
	EXPECT_EQ(missile->m_vOrigin, from);
	for (int tick = 0; tick < 200 && !missile->RemoveRequested(); ++tick) {
		missile->InternalTick();
	}
	ASSERT_TRUE(missile->RemoveRequested()) << "the missile ends within 200 ticks";
	// On the enemy, not on a wall: its collision sphere is the weapon's, so
	// it stops that much short of the enemy's surface.
	EXPECT_LT(std::sqrt((missile->m_vOrigin - enemy->m_vOrigin).UnitSq()),
		enemy->m_fRadius + homing->collideRadius + 1.0f)
		<< "the missile reaches the enemy";
	EXPECT_TRUE(enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_MISSILE_INCOMING);

	rider->m_state = riderState;
	WeaponTexts::Clear();
	rider->Reset();
}

// The warning ------------------------------------------------------------------------------

TEST_F(Homing, AMissileOnTheLocalBikeFeedsTheWarningUnlessItsWeaponSaysNot) {
	ASSERT_EQ(s_loadError, "");
	struct warningCase_s {
		const char* label;
		uint32_t weaponFlags;
		bool localBike;
		bool warned;
	};
	const warningCase_s cases[] = {
		{"the local bike", 0, true, true},
		{"a weapon without the warning", SECONDARY_NO_INCOMING, true, false},
		{"a bike no local player rides", 0, false, false},
	};
	zoxMorvaneEnemy* shooter = Enemy(WEST + zoxVec3(0, -300, 0));
	for (const warningCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxPuppet* bike = Bike(WEST + zoxVec3(0, 300, 0));
		game.GetClientPlayer(0)->m_pActor = c.localBike ? bike : nullptr;
		secondaryWeaponInfo_s weapon;
		weapon.flags = c.weaponFlags;
		zoxParticle* p =
			Spawn("frames = 300 bProjectile = 1 velocity = 0 maxAngleChangePerFrame = 1", shooter, WEST, &weapon);
		ASSERT_NE(p, nullptr);
		g_cIncomingBeep.OnStopSounds();
		g_cIncomingBeep.OnTick();
		p->InternalTick();
		if (c.warned) {
			EXPECT_NEAR(g_cIncomingBeep.BestDistance(), 300.0f, 1.0f);
		} else {
			EXPECT_EQ(g_cIncomingBeep.BestDistance(), zoxMorvaneIncomingBeepLocal::NO_DISTANCE);
		}
		g_cIncomingBeep.OnStopSounds();
		g_cIncomingBeep.OnTick();
		manager.KillAll();
		bike->Remove();
		game.UpdateGameObjects();
	}
}

// Mines ------------------------------------------------------------------------------------

struct mineCase_s {
	const char* label;
	enum kind_e { OWNER, ENEMY, HIDDEN_BIKE, SECOND_MINE } kind;
	zoxVec3 offset;
	bool client;
	// The tick on which the mine goes off (0: not within 200 ticks).
	int goesOff;
	bool enemyTold;
};

const mineCase_s mineCases[] = {
	{"the bike that laid it, from tick 151", mineCase_s::OWNER, zoxVec3(0, 100, 0), false, 151, false},
	{"an enemy in the open", mineCase_s::ENEMY, zoxVec3(0, 150, 0), false, 1, true},
	{"an enemy behind the wall is told only", mineCase_s::ENEMY, zoxVec3(150, 0, 0), false, 0, true},
	{"an enemy out of range", mineCase_s::ENEMY, zoxVec3(0, 250, 0), false, 0, false},
	{"a hidden bike", mineCase_s::HIDDEN_BIKE, zoxVec3(0, 100, 0), false, 0, false},
	{"a second mine next to it", mineCase_s::SECOND_MINE, zoxVec3(0, 50, 0), false, 0, false},
	{"an enemy in the open, seen by a client", mineCase_s::ENEMY, zoxVec3(0, 150, 0), true, 0, false},
};

TEST_F(Homing, AMineGoesOffForWhatMayDetonateItInClearSightAndWarnsTheNearestEnemy) {
	ASSERT_EQ(s_loadError, "");
	// East of the wall's west face by 75: 150 from a point as far east of it.
	const zoxVec3 at(923.0f, 1024.0f, 256.0f);
	secondaryWeaponInfo_s mine;
	mine.weaponClass = 1;
	mine.shield = 20.0f;
	mine.flags = SECONDARY_CAN_BE_SHOT;
	for (const mineCase_s& c : mineCases) {
		SCOPED_TRACE(c.label);
		zoxPuppet* layer = Bike(at + zoxVec3(0, -600, 0));
		zoxMorvaneEnemy* enemy = nullptr;
		if (c.kind == mineCase_s::OWNER) {
			layer->m_vOrigin = at + c.offset;
		} else if (c.kind == mineCase_s::ENEMY) {
			enemy = Enemy(at + c.offset);
		} else if (c.kind == mineCase_s::HIDDEN_BIKE) {
			Bike(at + c.offset)->m_dwFlags |= zoxActor::FLAG_HIDDEN;
		}
		zoxParticle* p = Spawn("frames = 3600 bProjectile = 1 velocity = 0 onCollideActor = 1", layer, at, &mine);
		ASSERT_NE(p, nullptr);
		zoxRefCountPtr<zoxParticle> other;
		if (c.kind == mineCase_s::SECOND_MINE) {
			// Laid by an enemy, so that it has a body of its own next to the first.
			zoxMorvaneEnemy* miner = Enemy(at + zoxVec3(0, 1000, 0));
			miner->m_state = zoxMorvaneEnemy::STATE_WAITING;
			miner->m_bAlive = false;
			miner->m_pSecondaryWeapon = &mine;
			other = manager.SpawnParticle(zoxStr(p->m_pFile->name.c_str()), miner, zoxVec3(), at + c.offset,
				zoxQuat(0, 0, 0, 1), 0, nullptr, -1, zoxParticle::FLAG_SECONDARY_WEAPON, zoxColor::white,
				PRT_NETSPAWN_NEVER);
			ASSERT_TRUE(other.IsValid());
			ASSERT_TRUE(other->m_shootable.IsValid());
		}
		network.net.localSim = !c.client;
		int wentOff = 0;
		for (int tick = 1; tick <= 200 && wentOff == 0; ++tick) {
			p->InternalTick();
			if (p->RemoveRequested()) {
				wentOff = tick;
			}
		}
		network.net.localSim = true;
		EXPECT_EQ(wentOff, c.goesOff);
		if (enemy != nullptr) {
			const zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
			EXPECT_EQ((brain.m_flags & zoxMorvaneAIBrain::FLAG_MINE_REPORTED) != 0, c.enemyTold);
			if (c.enemyTold) {
				EXPECT_EQ(brain.m_vMinePosition, p->m_vOrigin);
				EXPECT_NEAR(brain.m_fMineDistance * brain.m_fMineDistance, c.offset.UnitSq(), 1.0f);
			}
		}
		RemoveAll();
	}
}

// Shootable bodies -------------------------------------------------------------------------

struct shotDownCase_s {
	const char* label;
	bool zaderezazi;
	float health;
	float damage;
	bool ownSource;
	float healthAfter;
	bool downed;
};

const shotDownCase_s shotDownCases[] = {
	{"20 hit for 25", false, 20.0f, 25.0f, false, 0.0f, true},
	{"20 hit for 5", false, 20.0f, 5.0f, false, 15.0f, false},
	{"its own particle's damage", false, 20.0f, 25.0f, true, 20.0f, false},
	{"a zaderezazi's missile", true, 20.0f, 25.0f, false, 0.0f, true},
};

// The general ammunition a shot-down zaderezazi missile drops: the pickups in
// play, each of which is taken out of the game once counted.
struct drops_s {
	int count = 0;
	bool allAt = true;
};

drops_s TakeDrops(zoxGameInstance& game, const zoxVec3& at) {
	drops_s drops;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object->InstanceOf(&zoxMorvanePickup::info) && !object->RemoveRequested()) {
			drops.count += 1;
			drops.allAt = drops.allAt && static_cast<zoxMorvanePickup*>(object)->m_vOrigin == at;
			object->Remove();
		}
	}
	return drops;
}

TEST_F(Homing, AShotDownBodyEndsItsParticleAtItsNextLifeStep) {
	ASSERT_EQ(s_loadError, "");
	secondaryWeaponInfo_s missile;
	missile.flags = SECONDARY_CAN_BE_SHOT;
	// One general-ammunition kind, and a rider without ammunition to want it.
	pickupInfo_s& cells = g_cPickupInfo.m_pickups.FindAdd(3901);
	cells.className = "zoxMorvaneAmmoPickup";
	cells.number = 3901;
	cells.bGeneralAmmo = true;
	zoxPlayer* rider = game.GetPlayer(5);
	rider->m_bInGame = true;
	for (const shotDownCase_s& c : shotDownCases) {
		SCOPED_TRACE(c.label);
		rider->m_pActor = Bike(WEST + zoxVec3(0, 600, 0), 5);
		zoxMorvaneEnemy* shooter = Enemy(WEST + zoxVec3(0, -300, 0));
		shooter->m_pSecondaryWeapon = &missile;
		if (c.zaderezazi) {
			shooter->m_pBrain.Reset(static_cast<zoxMorvaneAIBrain*>(zoxMorvaneAIBrainZaderezazi::Create()));
		}
		zoxParticle* p = manager.SpawnParticle(zoxStr(Spawn("frames = 300 onCollideActor = 1", nullptr, WEST)
														  ->m_pFile->name.c_str()),
			shooter, zoxVec3(), WEST, zoxQuat(0, 0, 0, 1), 0, nullptr, -1, zoxParticle::FLAG_SECONDARY_WEAPON,
			zoxColor::white, PRT_NETSPAWN_NEVER);
		ASSERT_NE(p, nullptr);
		ASSERT_TRUE(p->m_shootable.IsValid());
		zoxRefCountPtr<zoxMorvaneObject> body = p->m_shootable;
		body->m_fHealth = c.health;
		// The damage of its own particle: a body bound to a stand-in object
		// that is then the damage's source.
		zoxMorvaneObject* source = c.ownSource ? Place<zoxMorvaneObject>(WEST) : shooter;
		int drops = 0;
		bool allAtBody = true;
		// 97 chances in 256: enough tries to see a drop and a miss.
		for (int attempt = 0; attempt < (c.zaderezazi ? 64 : 1); ++attempt) {
			body->m_fHealth = c.health;
			body->SetTarget(c.ownSource ? static_cast<zoxGameObject*>(source) : p);
			p->m_life = 200.0f;
			body->OnDamage(source, c.damage, WEST, zoxVec3(0, 1, 0), 0.0f);
			const drops_s taken = TakeDrops(game, body->m_vOrigin);
			drops += taken.count;
			allAtBody = allAtBody && taken.allAt;
		}
		EXPECT_EQ(body->m_fHealth, c.healthAfter);
		EXPECT_EQ(p->m_life == 1.0f, c.downed);
		EXPECT_EQ(body->GetTarget() == nullptr, c.downed) << "a downed body lets go of its particle";
		if (c.zaderezazi) {
			EXPECT_GT(drops, 8);
			EXPECT_LT(drops, 48);
			EXPECT_TRUE(allAtBody) << "dropped where the missile was";
			EXPECT_EQ(shooter->m_vOrigin, WEST + zoxVec3(0, -300, 0)) << "and put back";
		} else {
			EXPECT_EQ(drops, 0);
		}
		if (c.downed) {
			body->Tick();
			EXPECT_TRUE(body->RemoveRequested()) << "it removes itself at its next tick";
		}
		body->SetTarget(nullptr);
		RemoveAll();
	}
	rider->m_bInGame = false;
	rider->m_pActor = nullptr;
	g_cPickupInfo.m_pickups.RemoveValue(3901);
}

// A body read back from a save keeps the health it was saved with; one
// saved before bodies kept theirs lives on with the least health.
TEST_F(Homing, ABodyReadFromASaveKeepsItsHealth) {
	struct bodyCase_s {
		const char* label;
		bool savedByTheBody;
		float healthAfter;
	};
	const bodyCase_s cases[] = {
		{"saved with its health", true, 9.0f},
		{"saved by the base alone", false, 1.0f},
	};
	for (const bodyCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		zoxRefCountPtr<zoxMorvaneParticleObject> body =
			static_cast<zoxMorvaneParticleObject*>(zoxMorvaneParticleObject::Create());
		body->m_fHealth = 9.0f;
		body->m_vOrigin = WEST;
		zoxArchive archive;
		archive.Init();
		if (c.savedByTheBody) {
			body->Serialize(archive);
		} else {
			body->zoxMorvaneObject::Serialize(archive);
		}
		auto* fresh = static_cast<zoxMorvaneParticleObject*>(zoxMorvaneParticleObject::Create());
		archive.m_nCurrentBlock = -1;
		// Reading starts the count again (a load rebuilds the references), so
		// the test takes its reference after.
		fresh->Deserialize(archive);
		zoxRefCountPtr<zoxMorvaneParticleObject> read = fresh;
		EXPECT_EQ(read->m_fHealth, c.healthAfter);
		EXPECT_EQ(read->m_vOrigin, WEST);
		// No load follows: the loader's table forgets the body again.
		zoxSaveManager::ClearObjects();
		body->Remove();
		read->Remove();
		game.UpdateGameObjects();
	}
}

}
