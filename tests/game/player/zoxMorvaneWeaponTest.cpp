// Weapons: costs by power level and game mode, dry default weapons, the
// emptying shot, charged shots, alternate fire, heat, cheat variants,
// secondaries, orbitals, giving, taking and cycling.
#include "game/player/zoxMorvaneWeapon.h"

#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedSetting.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A pool is full once its first weapon is given, so these two maximums are the starting counts the
// tests subtract from: 100 cells and 50 rounds.
const char* const AMMO = "cells { max 100 }\nrounds { max 50 }\n";
// Levels are 1 to 3 in the text but 0 to 2 in m_powerLevel. pulse is the only default weapon and
// the only one given here that draws on cells; twin, lance and heavy share the rounds, so a shot
// from one lowers the pool of all three. hot names no ammunition and is limited by heat alone, and
// pulseGold has no selectSlot, so it cannot be given, only reached as pulse's cheat variant.
const char* const PRIMARIES = R"(
pulse {
	bDefault 1 selectSlot 0 weaponID 1 ammoDefinition cells MPAmmoConsumptionFactor 0.5
	fireDelay_level1 10 fireDelay_level2 8 fireDelay_level3 6
	ammoCount_level1 10 ammoCount_level2 10 ammoCount_level3 10
	particle_1_level1 "p/pulse1" particle_1_level2 "p/pulse2" particle_1_level3 "p/pulse3"
	cheatWeapon1 pulseGold
}
pulseGold { particle_1_level1 "p/gold" ammoCount_level1 10 }
OrbitFlarebolt { ammoDefinition rounds }
twin {
	selectSlot 1 weaponID 2 ammoDefinition rounds fireType_level1 1 fireDelay_level1 5 ammoCount_level1 1
	particle_1_level1 "p/left" particle_2_level1 "p/right"
}
lance {
	selectSlot 2 weaponID 3 ammoDefinition rounds fireType_level1 3 chargeRate_level1 30 ammoCount_level1 1
	particle_1_level1 "p/lance1" particle_1_level2 "p/lance2" particle_1_level3 "p/lance3"
}
hot {
	selectSlot 3 weaponID 4 overheatAmount 40 cooldownSpeed 20 particle_1_level1 "p/hot" fireDelay_level1 1
}
heavy { selectSlot 4 weaponID 5 ammoDefinition rounds ammoCount_level1 3 particle_1_level1 "p/heavy" }
)";
// seeker leaves out fireType and fires its single particle; mine's fire type 2 releases both of
// its particles in one shot. Each maxAmmo caps that weapon's own count, as secondaries share no
// pool.
const char* const SECONDARIES = R"(
seeker { selectSlot 0 weaponID 7 maxAmmo 10 ammoConsumption 1 fireDelay 30 particle_1 "p/seeker" }
mine { selectSlot 1 weaponID 8 maxAmmo 5 ammoConsumption 1 fireType 2 particle_1 "p/mine" particle_2 "p/mine2" }
)";

constexpr uint16_t FIRE_PRIMARY = 1u << zoxPlayerCmd::ACTION_FIREPRIMARY;

// Borrows client player 0, the game and the particle manager, which are shared with other tests,
// and puts the player on a bike of its own. Weapon texts are loaded before any weapon is given.
// What a test changes on these shared objects has to be undone in TearDown, or the next test
// starts from it.
class WeaponTest : public ::testing::Test {
protected:
	void SetUp() override {
		WeaponTexts::Load(AMMO, PRIMARIES, SECONDARIES);
		game.SetGameMode(0);
		game.SetCheatFlags(0);
		player = game.GetClientPlayer(0);
		ASSERT_NE(player, nullptr);
		saved = player->m_pActor;
		player->Reset();
		bike = new zoxPuppet();
		player->m_pActor = bike;
		player->m_state = zoxPlayer::STATE_ACTIVE;
		topMessages = std::make_unique<zoxMorvaneHudTopMsg>(player);
		// The fixture keeps ownership; the player only gets the address, which is why TearDown
		// sets it to null before the messages are destroyed with the fixture.
		player->m_pTopMsg = topMessages.get();
		manager.Reset();
		manager.ClearRecord();
		manager.BeginRecord();
	}
	// The order matters. Killed particles leave on the first update, while the weapon definitions
	// they point to are still loaded; only then are the texts cleared. The bike is asked to go
	// last, so it needs the second update.
	void TearDown() override {
		manager.EndRecord();
		manager.ClearRecord();
		manager.KillAll();
		game.UpdateGameObjects();
		player->m_pTopMsg = nullptr;
		player->m_pActor = saved;
		player->m_state = zoxPlayer::STATE_FREE;
		player->m_cmd.m_buttons = 0;
		player->m_blockedButtons = 0;
		player->m_powerLevel = 0;
		game.SetGameMode(0);
		game.SetCheatFlags(0);
		WeaponTexts::Clear();
		player->Reset();
		bike->Remove();
		game.UpdateGameObjects();
	}
	// Names in the order of spawning since the record was last cleared. It reads the record and
	// not the live particles, so a shot that has already ended still counts.
	std::vector<std::string> Spawned() const {
		std::vector<std::string> names;
		for (const particleSpawnRecord_s& record : manager.Record()) {
			names.push_back(record.name.c_str());
		}
		return names;
	}
	int32_t Cells() const { return player->AmmoOf(zoxMorvaneGame::GetPrimaryAmmo("cells")); }
	// The index is the definition's selectSlot, not the order of giving: slot 0 is pulse, 1 twin,
	// 2 lance, 3 hot and 4 heavy.
	zoxMorvanePrimaryWeapon& Primary(int32_t slot) { return player->m_primaries[static_cast<uint32_t>(slot)]; }

	ScopedFakePlatformApp platform;
	ScopedFakeNetwork network;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> saved;
	zoxRefCountPtr<zoxPuppet> bike;
	std::unique_ptr<zoxMorvaneHudTopMsg> topMessages;
};

struct costCase_s {
	const char* label;
	int32_t gameMode;
	uint32_t cheatFlags;
	bool golden;
	int32_t cost;
};

// The full price is pulse's ammoCount_level1 of 10. In game mode 3 the factor of 0.5 makes that 5,
// so 95 of the 100 cells remain.
const costCase_s costCases[] = {
	{"single player pays the level's count", 0, 0, false, 10},
	{"multiplayer scales it by the factor", 3, 0, false, 5},
	{"infinite ammunition pays nothing", 0, 0x1, false, 0},
	{"a golden power cell pays nothing", 0, 0, true, 0},
};

TEST_F(WeaponTest, AShotPaysItsLevelsCostAsTheGameAllows) {
	for (const costCase_s& c : costCases) {
		SCOPED_TRACE(c.label);
		// Without the reset the second row could not give pulse again as a new weapon with a full
		// pool, and the costs of earlier rows would add up.
		player->Reset();
		ASSERT_TRUE(player->GivePrimary("pulse"));
		game.SetGameMode(c.gameMode);
		game.SetCheatFlags(c.cheatFlags);
		// Assigned whole rather than added, so no ship flag is carried over from the row before.
		bike->m_dwShipFlags = c.golden ? zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL : 0u;
		player->CurrentPrimary()->FireWeapon();
		EXPECT_EQ(Cells(), 100 - c.cost);
		// The refire delay does not depend on the price: a free shot waits the same 10 ticks as a
		// paid one.
		EXPECT_FLOAT_EQ(player->CurrentPrimary()->m_refireDelay, 10.0f);
	}
}

TEST_F(WeaponTest, ADryDefaultWeaponFiresAtLevelZeroFourTimesSlower) {
	ASSERT_TRUE(player->GivePrimary("pulse"));
	player->m_powerLevel = 2;
	*player->CurrentPrimary()->m_pAmmo = 0;
	player->CurrentPrimary()->FireWeapon();
	EXPECT_EQ(Spawned(), std::vector<std::string>{"p/pulse1"});
	// Level zero's delay of 10 times four. Had the power level of 2 still counted, its delay of 6
	// would have given 24 and the particle would have been pulse3.
	EXPECT_FLOAT_EQ(player->CurrentPrimary()->m_refireDelay, 40.0f);
	EXPECT_EQ(Cells(), 0);

	// A weapon that is not a default one stays silent.
	ASSERT_TRUE(player->GivePrimary("twin"));
	*player->CurrentPrimary()->m_pAmmo = 0;
	// The dry pulse shot is still in the record and would be taken for one of twin's.
	manager.ClearRecord();
	player->CurrentPrimary()->FireWeapon();
	EXPECT_TRUE(Spawned().empty());
}

struct shortPoolCase_s {
	const char* label;
	const char* weapon;
	int32_t gameMode;
	int32_t powerLevel;
	int32_t pool;
	std::vector<std::string> spawned;
	int32_t poolAfter;
	bool staysSelected;
};

TEST_F(WeaponTest, APoolShortOfAShotNeverGoesBelowZero) {
	// A shot is paid in full or not at all. In multiplayer pulse costs 10 * 0.5 = 5, so a pool of
	// 4 fires dry and stays at 4, while 5 buys a real level-three shot. heavy costs 3: from 5
	// rounds it leaves 2, too few for another, so the player moves on to pulse with its full
	// cells. pulse stays selected even at 0 because nothing else is held, and a shot that heavy
	// refuses does not cycle.
	const shortPoolCase_s cases[] = {
		{"the default weapon short of a single-player shot fires dry", "pulse", 0, 2, 9, {"p/pulse1"}, 9, true},
		{"and short of a multiplayer one", "pulse", 3, 0, 4, {"p/pulse1"}, 4, true},
		{"the exact cost still fires and empties the pool", "pulse", 3, 2, 5, {"p/pulse3"}, 0, true},
		{"another weapon short of its shot stays silent", "heavy", 0, 0, 2, {}, 2, true},
		{"it fires with the exact cost", "heavy", 0, 0, 3, {"p/heavy"}, 0, false},
		{"a shot leaving less than the next one's cost cycles on", "heavy", 0, 0, 5, {"p/heavy"}, 2, false},
	};
	for (const shortPoolCase_s& c : cases) {
		SCOPED_TRACE(c.label);
		player->Reset();
		// The default weapon is always held, the one fired last given.
		ASSERT_TRUE(player->GivePrimary("pulse"));
		if (std::string(c.weapon) != "pulse") {
			ASSERT_TRUE(player->GivePrimary(c.weapon));
		}
		game.SetGameMode(c.gameMode);
		player->m_powerLevel = c.powerLevel;
		// Kept from before the shot, because firing may change the current weapon and the checks
		// below are about the one that fired.
		zoxMorvanePrimaryWeapon* weapon = player->CurrentPrimary();
		*weapon->m_pAmmo = c.pool;
		manager.ClearRecord();
		weapon->FireWeapon();
		EXPECT_EQ(Spawned(), c.spawned);
		EXPECT_EQ(*weapon->m_pAmmo, c.poolAfter);
		EXPECT_EQ(player->CurrentPrimary() == weapon, c.staysSelected);
		// A shot that cycles on also blocks the fire button; the next row must not inherit that.
		player->m_blockedButtons = 0;
	}
}

// The block bridges two weapons: the button that emptied twin is still down when pulse becomes
// current, and without the block the next Tick would fire pulse on the same press. Tick strips a
// blocked button from the command while it is held and lifts the block on the first Tick that
// finds it up.
TEST_F(WeaponTest, TheEmptyingShotCyclesOnAndBlocksTheButtonUntilReleased) {
	ASSERT_TRUE(player->GivePrimary("pulse"));
	ASSERT_TRUE(player->GivePrimary("twin"));
	*Primary(1).m_pAmmo = 1;
	player->m_cmd.m_buttons = FIRE_PRIMARY;
	Primary(1).FireWeapon();
	EXPECT_EQ(player->CurrentPrimary(), &Primary(0)) << "the pool ran dry: on to a weapon with ammunition";
	EXPECT_EQ(player->m_blockedButtons & FIRE_PRIMARY, FIRE_PRIMARY);
	player->Tick();
	EXPECT_EQ(player->m_cmd.m_buttons & FIRE_PRIMARY, 0) << "held: taken out of the command";
	EXPECT_EQ(Cells(), 100) << "so the next weapon did not fire";
	player->m_cmd.m_buttons = 0;
	player->Tick();
	EXPECT_EQ(player->m_blockedButtons & FIRE_PRIMARY, 0u) << "released once: free again";
}

TEST_F(WeaponTest, AlternateFireStartsWithTheFirstParticle) {
	ASSERT_TRUE(player->GivePrimary("twin"));
	for (int shot = 0; shot < 3; ++shot) {
		// Each shot sets twin's delay of 5 again; zeroing it lets the next one go without ticking
		// the player in between.
		player->CurrentPrimary()->m_refireDelay = 0.0f;
		player->CurrentPrimary()->FireWeapon();
	}
	EXPECT_EQ(Spawned(), (std::vector<std::string>{"p/left", "p/right", "p/left"}));
}

struct chargeCase_s {
	float charge;
	const char* particle;
};

// The level comes from the charge, not from the player's power level, which stays 0 here: below 50
// is level one, 50 up to just under 100 level two, and 100 level three. Calling FireWeapon with
// the button up is what releases the charge, and the shot sets it back to 0.
TEST_F(WeaponTest, AReleasedChargeFiresTheLevelItReached) {
	const chargeCase_s cases[] = {{49.0f, "p/lance1"}, {50.0f, "p/lance2"}, {99.9f, "p/lance2"}, {100.0f, "p/lance3"}};
	ASSERT_TRUE(player->GivePrimary("lance"));
	zoxMorvanePrimaryWeapon& lance = *player->CurrentPrimary();
	for (const chargeCase_s& c : cases) {
		SCOPED_TRACE(c.charge);
		manager.ClearRecord();
		lance.m_refireDelay = 0.0f;
		lance.m_charge = c.charge;
		// Stopped before each shot, so the backward speed checked below comes from this shot's
		// push alone.
		bike->m_vVelocity = zoxVec3();
		player->m_cmd.m_buttons = 0;
		lance.FireWeapon();
		EXPECT_EQ(Spawned(), std::vector<std::string>{c.particle});
		EXPECT_EQ(lance.m_charge, 0.0f);
		EXPECT_LT(bike->m_vVelocity.Dot(bike->Forward()), 0.0f) << "the shot pushes the bike back";
	}
	// Held, the charge grows without a shot but every call pays.
	manager.ClearRecord();
	// Read only now, since the four released shots have already paid from the same pool.
	const int32_t rounds = player->AmmoOf(zoxMorvaneGame::GetPrimaryAmmo("rounds"));
	player->m_cmd.m_buttons = FIRE_PRIMARY;
	lance.m_refireDelay = 0.0f;
	lance.FireWeapon();
	EXPECT_TRUE(Spawned().empty());
	// One held call adds the chargeRate of 30 to the 0 left by the last release.
	EXPECT_FLOAT_EQ(lance.m_charge, 30.0f);
	EXPECT_TRUE(bike->m_dwShipFlags & zoxPuppet::OBJFLAG_CHARGING);
	EXPECT_EQ(player->AmmoOf(zoxMorvaneGame::GetPrimaryAmmo("rounds")), rounds - 1);
}

// Heat goes up 40 a shot and nothing cools it in between, as Update is not called: 40, 80, then
// 120. The third shot crosses 100, is still fired, and raises the flag; the heat is not cut off at
// 100. At a cooldown of 20, six updates bring 120 down to 0.
TEST_F(WeaponTest, HeatOverheatsAtAHundredAndSilencesTheWeaponUntilCool) {
	ASSERT_TRUE(player->GivePrimary("hot"));
	zoxMorvanePrimaryWeapon& hot = *player->CurrentPrimary();
	player->m_cmd.m_buttons = FIRE_PRIMARY;
	for (int shot = 0; shot < 3; ++shot) {
		hot.m_refireDelay = 0.0f;
		hot.FireWeapon();
	}
	EXPECT_FLOAT_EQ(hot.m_heat, 120.0f);
	EXPECT_TRUE(hot.m_bOverheated);
	// The slot written last; the translation of the key is the HUD's business.
	const uint32_t last = (topMessages->CurrentSlot() + zoxMorvaneHudTopMsg::MAXMESSAGES - 1) %
		zoxMorvaneHudTopMsg::MAXMESSAGES;
	// CurrentSlot is where the next message goes, so the last one sits one slot back: here 1 gives
	// 0. Adding MAXMESSAGES - 1 before the remainder, rather than subtracting 1, keeps the
	// unsigned number from dropping below zero at slot 0.
	const zoxMorvaneHudTopMsg::message_s& told = topMessages->Message(last);
	EXPECT_EQ(told.color, zoxColor(255, 255, 0, 255));
	EXPECT_EQ(told.holdTime, 300);
	EXPECT_EQ(topMessages->CurrentSlot(), 1u) << "told once: the third shot reached 100";
	// With the delay out of the way, only the heat can account for the missing shot.
	hot.m_refireDelay = 0.0f;
	hot.FireWeapon();
	EXPECT_EQ(Spawned().size(), 3u) << "overheated: no shot";
	for (int tick = 0; tick < 6; ++tick) {
		hot.Update();
	}
	EXPECT_FALSE(hot.m_bOverheated) << "cools even while the button is held";
	EXPECT_EQ(hot.m_heat, 0.0f);
}

// An offset of 1 points at cheatWeapon1, pulseGold, but is honoured only while the cheat flag is
// set. The first shot lacks the flag, so it fires the plain pulse and drops the offset, which
// therefore has to be raised again for the second.
TEST_F(WeaponTest, TheCheatFlagFiresTheCheatVariant) {
	ASSERT_TRUE(player->GivePrimary("pulse"));
	zoxMorvanePrimaryWeapon& pulse = *player->CurrentPrimary();
	pulse.IncCheatOffset();
	pulse.FireWeapon();
	EXPECT_EQ(pulse.m_cheatOffset, 0) << "without the flag the offset goes back to 0";
	game.SetCheatFlags(0x20);
	pulse.IncCheatOffset();
	pulse.m_refireDelay = 0.0f;
	pulse.FireWeapon();
	EXPECT_EQ(Spawned(), (std::vector<std::string>{"p/pulse1", "p/gold"}));
}

TEST_F(WeaponTest, SecondariesPayTheirOwnCountAndTheLastCyclesOn) {
	ASSERT_TRUE(player->GiveSecondary("seeker", 1));
	ASSERT_TRUE(player->GiveSecondary("mine", 3));
	// Giving a secondary makes it current, so this is mine, given last.
	zoxMorvaneSecondaryWeapon& mine = *player->CurrentSecondary();
	mine.FireWeapon();
	EXPECT_EQ(Spawned(), (std::vector<std::string>{"p/mine", "p/mine2"})) << "fire type 2: both";
	// One is paid per shot, not per particle: two spawned, yet 3 went down to 2.
	EXPECT_EQ(mine.m_ammo, 2);
	zoxMorvaneSecondaryWeapon& seeker = player->m_secondaries[0];
	player->m_pCurrentSecondary = &seeker;
	seeker.FireWeapon();
	EXPECT_EQ(seeker.m_ammo, 0);
	// seeker spent its only round, so the player moves to mine, which still has 2.
	EXPECT_EQ(player->CurrentSecondary(), &mine);
	EXPECT_EQ(player->m_blockedButtons & (1u << zoxPlayerCmd::ACTION_FIRESECONDARY), 2u);
	EXPECT_TRUE(player->GiveSecondary("mine", 10)) << "below the most: taken";
	EXPECT_EQ(mine.m_ammo, 5) << "up to maxAmmo";
	EXPECT_FALSE(player->GiveSecondary("mine", 1)) << "full: refused";
}

// Walks one player through a fixed sequence in which each step relies on the ownership and pools
// left by the one before, so inserting or reordering steps changes the later expectations.
TEST_F(WeaponTest, GivingTakingAndCyclingFollowOwnershipAndAmmunition) {
	ASSERT_TRUE(player->GivePrimary("pulse"));
	EXPECT_FALSE(player->GivePrimary("pulse")) << "owned with a full pool";
	*player->CurrentPrimary()->m_pAmmo = 30;
	EXPECT_TRUE(player->GivePrimary("pulse")) << "owned with room: the pool fills";
	EXPECT_EQ(Cells(), 100);
	EXPECT_FALSE(player->GivePrimary("pulseGold")) << "no selection slot";
	ASSERT_TRUE(player->GivePrimary("twin"));
	ASSERT_TRUE(player->GivePrimary("hot"));
	EXPECT_EQ(player->CurrentPrimary(), &Primary(3));
	player->CycleNextPrimary(false);
	// From slot 3 the search wraps past the unowned slots to 0. hot itself can still be current by
	// being given, but cycling will not choose it.
	EXPECT_EQ(player->CurrentPrimary(), &Primary(0)) << "hot has no pool: skipped, and the cycle wraps";
	player->CycleNextPrimary(false);
	EXPECT_EQ(player->CurrentPrimary(), &Primary(1));
	player->CyclePrevPrimary(false);
	EXPECT_EQ(player->CurrentPrimary(), &Primary(0));
	player->m_cmd.m_buttons = FIRE_PRIMARY;
	player->CycleNextPrimary(false);
	EXPECT_EQ(player->CurrentPrimary(), &Primary(0)) << "not while firing";
	player->m_cmd.m_buttons = 0;

	// Made current directly, so that taking twin has to move the player off the weapon it is about
	// to lose.
	player->m_pCurrentPrimary = &Primary(1);
	player->TakePrimary(zoxStr("twin"));
	EXPECT_FALSE(Primary(1).m_bOwned);
	EXPECT_EQ(player->CurrentPrimary(), &Primary(0)) << "the taken current weapon cycles away first";
	// Pools belong to the player by ammunition type, not to the weapon; lance and heavy would draw
	// on these same rounds.
	EXPECT_EQ(player->AmmoOf(zoxMorvaneGame::GetPrimaryAmmo("rounds")), 50) << "its pool stays";
	player->TakePrimary(zoxStr("pulse"));
	EXPECT_TRUE(Primary(0).m_bOwned) << "a default weapon is never taken";
}

// Shared by both tables below. Every row starts on slot 0, so an expected 0 means that the request
// was refused. Only the cycling loop reads forced; selecting from the wheel has no such argument.
struct selectCase_s {
	const char* label;
	int32_t slot;
	uint16_t buttons;
	bool forced;
	int32_t expected;
};

TEST_F(WeaponTest, CyclingToASlotAndSelectingFromTheWheelTakeOnlyOwnedSlots) {
	ASSERT_TRUE(player->GivePrimary("pulse"));
	ASSERT_TRUE(player->GivePrimary("twin"));
	const uint16_t fireSecondary = 1u << zoxPlayerCmd::ACTION_FIRESECONDARY;
	const selectCase_s cycleCases[] = {
		{"an owned slot", 1, 0, false, 1},
		{"a slot not owned", 2, 0, false, 0},
		{"a slot beyond the table", 9, 0, false, 0},
		{"not while firing", 1, FIRE_PRIMARY, false, 0},
		{"forced while firing", 1, FIRE_PRIMARY, true, 1},
	};
	for (const selectCase_s& c : cycleCases) {
		SCOPED_TRACE(c.label);
		player->m_pCurrentPrimary = &Primary(0);
		player->m_cmd.m_buttons = c.buttons;
		player->CycleToPrimary(c.slot, c.forced);
		EXPECT_EQ(player->CurrentPrimary(), &Primary(c.expected));
	}
	// The wheel follows other rules than cycling: holding the primary button does not stop it and
	// there is no way to force it, but the secondary button does, even when a primary is being
	// chosen.
	const selectCase_s selectCases[] = {
		{"an owned slot", 1, 0, false, 1},
		{"firing the primary does not stop the wheel", 1, FIRE_PRIMARY, false, 1},
		{"the secondary button stops both wheels", 1, fireSecondary, false, 0},
		{"a slot not owned", 3, 0, false, 0},
	};
	for (const selectCase_s& c : selectCases) {
		SCOPED_TRACE(c.label);
		player->m_pCurrentPrimary = &Primary(0);
		player->m_cmd.m_buttons = c.buttons;
		player->SelectPrimary(c.slot);
		EXPECT_EQ(player->CurrentPrimary(), &Primary(c.expected));
	}
	player->m_cmd.m_buttons = 0;
	EXPECT_FALSE(player->GiveSecondary("nothing", 1)) << "no such weapon";
	EXPECT_EQ(player->CurrentSecondary(), nullptr);
	// Two pools are in play, cells for pulse and rounds for twin, and both are emptied before the
	// answer is expected to change.
	EXPECT_FALSE(player->PrimaryAmmoFullyDepleted());
	*Primary(0).m_pAmmo = 0;
	*Primary(1).m_pAmmo = 0;
	EXPECT_TRUE(player->PrimaryAmmoFullyDepleted());
}

TEST_F(WeaponTest, AnOrbitalPaysItsOwnAmmunitionEvenWhenThePoolIsDry) {
	ASSERT_TRUE(player->GiveOrbital());
	zoxMorvaneOrbitalWeapon& orbital = player->m_cOrbitals[0];
	ASSERT_TRUE(player->GivePrimary("twin"));
	// The orbital now has two counts: m_ammo is its own, while m_pAmmo points at the rounds pool
	// it shares with the player's twin. Below, the first is set to 3 and the second to 0 to tell
	// them apart.
	orbital.Setup(player, zoxMorvaneGame::GetPrimaryWeapon("twin"), player->CurrentPrimary()->m_pAmmo);
	orbital.m_ammo = 3;
	*orbital.m_pAmmo = 0;
	// The orbital's satellite was spawned with it; only the shot counts here.
	manager.ClearRecord();
	orbital.FireWeapon();
	// Paid even though no particle left: the orbital's own count drops before the empty pool stops
	// the shot from appearing.
	EXPECT_EQ(orbital.m_ammo, 2);
	EXPECT_TRUE(bike->m_dwShipFlags & 0x10000u);
	EXPECT_TRUE(Spawned().empty()) << "the pool is dry and twin is no default weapon";
	orbital.Update();
	EXPECT_NEAR(orbital.m_fireOffset.Unit(), zoxMorvaneOrbitalWeapon::RADIUS, 0.5f);
}

// The game's own pulse laser in a level ------------------------------------------------------

std::string ReadData(const std::string& name) {
	// Opened as binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
	// string rather than an error, which is why the level test checks the particle texts for being
	// empty.
	std::ifstream in(std::filesystem::path(ZOX_DATA_DIR) / name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the whole path with the game's own data: the button in the command, the player's Tick, the
// weapon, the bolt, its hit on the wall and the spark spawned there. The particle files are copied
// into the harness first, so that the manager can load them when the shot is fired.
TEST(WeaponInALevel, AFiredPulseBoltHitsTheWallSpawnsItsSparkAndCostsItsLevelOneCount) {
	ScopedFakePlatformApp platform;
	platform.app.nextAnswer = 1;
	ScopedFakeNetwork network;
	levelbuild::LevelHarness harness;
	const char* const bolt = "particles/weapons/pulse_bolt.prt";
	const char* const spark = "particles/weapons/pulse_spark.prt";
	for (const char* name : {bolt, spark}) {
		const std::string text = ReadData(name);
		ASSERT_FALSE(text.empty()) << name;
		ASSERT_TRUE(harness.WriteFile(name, std::vector<uint8_t>(text.begin(), text.end())));
	}
	WeaponTexts::Load(ReadData("defs/primaryAmmoInfo.txt").c_str(), ReadData("defs/primaryWeaponInfo.txt").c_str(),
		ReadData("defs/secondaryWeaponInfo.txt").c_str());
	const primaryWeaponInfo_s* pulse = zoxMorvaneGame::GetDefaultPrimaryWeapon();
	ASSERT_NE(pulse, nullptr);
	// Only the bolt and the spark were copied over, so a default weapon naming another particle at
	// level one would have no file to load.
	ASSERT_STREQ(pulse->particle1[0].c_str(), bolt);
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	ASSERT_EQ(CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, "chain"), "");
	const levelGroup_s& room = zoxMorvaneGame::GetLevel()->Group(1);

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxParticleManager& manager = *zoxGame::cParticleManager;
	manager.Reset();
	zoxPlayer* player = game.GetClientPlayer(0);
	ASSERT_NE(player, nullptr);
	const zoxRefCountPtr<zoxPuppet> saved = player->m_pActor;
	const uint32_t savedState = player->m_state;
	player->Reset();
	player->GiveDefaultWeapons();
	ASSERT_EQ(player->CurrentPrimary()->m_pInfo, pulse);
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->SetOwner(player->m_playerID);
	// From the centre, the bolt has half the room to cross along y before it meets the wall.
	bike->m_vOrigin = room.center;
	bike->SetAndLinkGroup(1);
	player->m_state = zoxPlayer::STATE_ACTIVE;
	const int32_t full = player->CurrentPrimary()->Ammo();

	manager.BeginRecord();
	player->m_cmd.m_buttons = FIRE_PRIMARY;
	player->Tick();
	// Released after a single Tick, so exactly one shot is fired and one bolt is alive.
	player->m_cmd.m_buttons = 0;
	EXPECT_EQ(player->CurrentPrimary()->Ammo(), full - static_cast<int32_t>(pulse->ammoCount[0]));
	ASSERT_EQ(manager.Record().size(), 1u);
	EXPECT_STREQ(manager.Record()[0].name.c_str(), bolt);
	ASSERT_EQ(manager.LiveCount(), 1);
	zoxParticle* shot = manager.LiveList().NextNode()->Owner();
	EXPECT_EQ(shot->m_pPrimaryWeapon, pulse);

	// 512 units to the room's far wall at the bolt's speed.
	int ticks = 0;
	// The bolt is ticked by hand and the game's objects are not updated meanwhile, so a bolt that
	// asks to be removed is only marked and can still be read after the loop. The limit of 60 ends
	// the loop if it never hits; passing takes fewer than 30 ticks, more than 17 units a tick on
	// average.
	while (!shot->RemoveRequested() && ticks < 60) {
		shot->InternalTick();
		++ticks;
	}
	manager.EndRecord();
	EXPECT_TRUE(shot->RemoveRequested()) << "the bolt ends at the wall";
	EXPECT_LT(ticks, 30);
	const particleSpawnRecord_s* child = nullptr;
	for (const particleSpawnRecord_s& record : manager.Record()) {
		if (record.name == zoxStr(spark)) {
			child = &record;
		}
	}
	ASSERT_NE(child, nullptr) << "the impact child";
	EXPECT_EQ(child->parent, shot);
	// The hit point is drawn back from the wall by PULL_BACK, so the spark starts just inside the
	// room and not on the surface.
	EXPECT_NEAR(child->origin.y, room.center.y + room.halfSize.y - zoxMorvaneRayCast::PULL_BACK, 1.0f)
		<< "at the wall";

	manager.KillAll();
	bike->Remove();
	// The local reference is dropped as well, so that it does not keep the bike alive through the
	// updates below.
	bike = nullptr;
	// The spark holds its bolt, which goes only on an update after the spark's;
	// none may outlive the files the manager's reset frees.
	for (int update = 0; update < 4 && manager.LiveCount() > 0; ++update) {
		game.UpdateGameObjects();
	}
	ASSERT_EQ(manager.LiveCount(), 0) << "a particle outlived the test";
	manager.ClearRecord();
	manager.Reset();
	zoxMorvaneGame::GetLevel().Reset();
	player->m_pActor = saved;
	player->m_state = savedState;
	WeaponTexts::Clear();
	player->Reset();
}

}

TEST(WeaponNamesInThePack, EveryWeaponHasADisplayNameTranslatedInEveryLanguage) {
	// The HUD shows a weapon's display name translated; a key missing from a
	// language would show as the key itself.
	ScopedFakePlatformApp platform;
	WeaponTexts::Load(ReadData("defs/primaryAmmoInfo.txt").c_str(), ReadData("defs/primaryWeaponInfo.txt").c_str(),
		ReadData("defs/secondaryWeaponInfo.txt").c_str());
	MemoryPakFiles files;
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	translation.Clear();
	for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
		const std::string name = g_pLocalizationFiles[language];
		// Stored under the full path but parsed by the bare file name, so the file has to be in
		// place before the parser looks for it.
		files.Set("localization/" + name, ReadData("localization/" + name));
		translation.ParseLocalizationFile(name.c_str(), static_cast<languages_t>(language));
	}
	std::vector<std::pair<std::string, std::string>> shown; // weapon, display name
	zoxArray<zoxStr> names;
	zoxMorvaneGame::GetPrimaryWeaponNames(names);
	for (const zoxStr& name : names) {
		shown.emplace_back(name.c_str(), zoxMorvaneGame::GetPrimaryWeapon(name.c_str())->displayName.c_str());
	}
	// A primary weapon's name left in the list would be looked up among the secondaries below.
	names.Empty();
	zoxMorvaneGame::GetSecondaryWeaponNames(names);
	for (const zoxStr& name : names) {
		shown.emplace_back(name.c_str(), zoxMorvaneGame::GetSecondaryWeapon(name.c_str())->displayName.c_str());
	}
	// Without weapons the loops below would check next to nothing and still pass.
	ASSERT_GE(shown.size(), 8u) << "the pack's weapons were read";
	shown.emplace_back("the ammunition label", "$HUD_AMMO");
	ScopedSetting language("g_language");
	for (int32_t l = 0; l < LANGUAGE_COUNT; ++l) {
		language.Store(l);
		for (const auto& [weapon, key] : shown) {
			// Searching backwards from position 0 can match only at the very start, so this asks
			// whether the name begins with '$'. The next check relies on a key without a
			// translation coming back unchanged.
			EXPECT_EQ(key.rfind('$', 0), 0u) << weapon << " shows its identifier, not a text key";
			EXPECT_STRNE(translation.TranslateString(key.c_str()), key.c_str())
				<< weapon << ": " << key << " is not in " << g_pLocalizationFiles[l];
		}
	}
	translation.Clear();
	WeaponTexts::Clear();
}
