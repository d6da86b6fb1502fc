// Pickups (numbering, merged blocks, weapon searches over the raw blocks,
// the players' counters), spot effects, door sounds and splash demos.
#include "game/framework/zoxPickupDefinitions.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Feeds four process-wide definition tables from texts held in memory and checks what the
// zoxMorvaneGame getters hand back. A case sets files under defs/, calls a table's OnGameStart,
// then looks records up by number, class or name. Starting the pickup table also resizes the
// counters held by the players, so its effects reach beyond the table. What the game prints lands
// in the fake platform app, where cases search for refusals and warnings. Because the tables
// outlive a case, they are cleared on both sides of it.
class PickupTest : public ::testing::Test {
protected:
	void SetUp() override { ClearAll(); }
	// Clearing the tables does not shrink the players' counters, as a start without pickups leaves
	// them alone. They go back to length 0 here so that the next case does not begin with the 41
	// or 4096 counters of this one.
	void TearDown() override {
		ClearAll();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxGame::cLocal->GetPlayer(id)->ResizePickupCounters(0);
		}
	}
	static void ClearAll() {
		g_cPickupInfo.Clear();
		g_cSpotFXInfos.Clear();
		g_cDoorSfxInfo.Clear();
		g_cSplashDefs.Clear();
	}

	ScopedFakePlatformApp app;
	MemoryPakFiles files;
};

TEST_F(PickupTest, PickupsReadEveryKeyAndMergeTheirBlocks) {
	files.Set("defs/a.txt",
		"Pickup 3 { model \"m/shield.mx\" class zoxMorvaneShieldPickup bSpawnLight 1 lightRadius 35 lightColor \"60 140 255\" "
		"message \"$shield\" rejectMessage \"$full\" messageSfx 4 triggerSfx 5 rejectSfx 6 generalSfx 7 "
		"messageCompPrefix shield rejectCompPrefix full bSpeech 0 bShowTextAnyway 1 giveAmount 25 "
		"bFilterBounty 1 bFilterFlag 1 svCvar sv_shields spawnIfHave 2 }\n"
		"Pickup 5 { class zoxMorvaneNitroPickup }\n");
	// This block has the same number as one in a.txt and sets a single key, so every other value
	// checked below shows what merging does to a key the later block leaves out.
	files.Set("defs/b.txt", "Pickup 3 { giveAmount 30 }\n");
	g_cPickupInfo.OnGameStart();
	const pickupInfo_s* shield = zoxMorvaneGame::GetPickupInfo(3);
	ASSERT_NE(shield, nullptr);
	EXPECT_EQ(shield->number, 3);
	EXPECT_STREQ(shield->model.c_str(), "m/shield.mx") << "strings a later block omits are kept";
	EXPECT_STREQ(shield->className.c_str(), "zoxMorvaneShieldPickup");
	EXPECT_STREQ(shield->message.c_str(), "$shield");
	EXPECT_STREQ(shield->svCvar.c_str(), "sv_shields");
	EXPECT_EQ(shield->giveAmount, 30);
	// Strings survive an omission, but these fields take their default again: bSpawnLight goes
	// from 1 to false, messageSfx from 4 to -1 and bSpeech from 0 to true.
	EXPECT_FALSE(shield->bSpawnLight) << "keys with defaults fall back in the later block";
	EXPECT_EQ(shield->lightColor, zoxColor(0, 0, 0, 255));
	EXPECT_EQ(shield->messageSfx, -1);
	EXPECT_EQ(shield->spawnIfHave, -1);
	EXPECT_TRUE(shield->bSpeech);
	ASSERT_NE(shield->entries, nullptr);
	// The merged record is one, yet both raw blocks stay reachable through entries. The weapon
	// searches depend on that.
	EXPECT_EQ(shield->entries->Length(), 2u);

	// With b.txt holding no block, a second start without Clear must give the values of a.txt
	// alone. The pointer taken before the restart is read again, so the record has to keep its
	// address across a reload.
	files.Set("defs/b.txt", "\n");
	g_cPickupInfo.OnGameStart();
	EXPECT_EQ(shield->lightColor, zoxColor(60, 140, 255, 255));
	EXPECT_FLOAT_EQ(shield->lightRadius, 35.0f);
	EXPECT_EQ(shield->messageSfx, 4);
	EXPECT_EQ(shield->triggerSfx, 5);
	EXPECT_EQ(shield->rejectSfx, 6);
	EXPECT_EQ(shield->generalSfx, 7);
	EXPECT_FALSE(shield->bSpeech);
	EXPECT_TRUE(shield->bShowTextAnyway && shield->bFilterBounty && shield->bFilterFlag);
	EXPECT_EQ(shield->spawnIfHave, 2);
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoZoxClassName("zoxMorvaneNitroPickup"), zoxMorvaneGame::GetPickupInfo(5));
	// The class lookup compares case: the same name in lower case finds nothing.
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoZoxClassName("zoxmorvanenitropickup"), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoHashMap(), &g_cPickupInfo);
}

TEST_F(PickupTest, WeaponPickupsAreFoundByAnyOfTheirBlocks) {
	files.Set("defs/a.txt",
		"Pickup 7 { class zoxMorvanePrimaryWeaponPickup weaponDef laserA }\n"
		"Pickup 7 { class zoxMorvanePrimaryWeaponPickup weaponDef laserB }\n"
		"Pickup 8 { class zoxMorvaneSecondaryWeaponPickup weaponDef mine }\n"
		"Pickup 9 { class zoxMorvaneAmmoPickup weaponDef laserC }\n");
	g_cPickupInfo.OnGameStart();
	pickupInfo_s* seven = zoxMorvaneGame::GetPickupInfo(7);
	ASSERT_NE(seven, nullptr);
	// The merged record remembers only the last weaponDef, laserB. Finding laserA as well, just
	// below, therefore needs the raw blocks.
	EXPECT_STREQ(seven->weaponDef.c_str(), "laserB");
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoFromPrimaryDef("laserA"), seven);
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoFromPrimaryDef("laserB"), seven);
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoFromPrimaryDef("laserC"), nullptr) << "another class";
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoFromPrimaryDef("mine"), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfoFromSecondaryDef("mine"), zoxMorvaneGame::GetPickupInfo(8));
}

TEST_F(PickupTest, EveryPlayerCountsUpToTheHighestPickupNumber) {
	std::string text;
	for (int32_t number : {0, 3, 17, 40}) {
		text += "Pickup " + std::to_string(number) + " { class zoxMorvaneCrystalPickup }\n";
	}
	files.Set("defs/pickups.txt", text);
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(15);
	// One player starts with three counters already, so growing an array in use is covered as well
	// as filling an empty one.
	player->ResizePickupCounters(3);
	g_cPickupInfo.OnGameStart();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		// The length is the highest number plus one, not the count of pickups: 0, 3, 17 and 40
		// give 41 counters, with indices 0 to 40.
		EXPECT_EQ(static_cast<int32_t>(zoxGame::cLocal->GetPlayer(id)->m_pickupCounts.Length()), 41) << "player " << id;
	}
	player->CountPickup(40);
	player->CountPickup(40);
	// With 41 counters, 41 is one past the end and -1 lies before the start. Neither call may
	// disturb the counters checked next.
	player->CountPickup(41);
	player->CountPickup(-1);
	EXPECT_EQ(player->m_pickupCounts[40], 2);
	EXPECT_EQ(player->m_pickupCounts[0], 0);
	player->m_pActor = new zoxPuppet();
	player->Ready();
	player->m_pActor = nullptr;
	EXPECT_EQ(player->m_pickupCounts[40], 0) << "a readied player starts counting again";

	files.Set("defs/pickups.txt", "\n");
	// Clear forgets the highest number and the empty file supplies none, so this start has no size
	// to give the players.
	g_cPickupInfo.Clear();
	g_cPickupInfo.OnGameStart();
	EXPECT_EQ(static_cast<int32_t>(player->m_pickupCounts.Length()), 41) << "no pickups: the counters stay";
}

TEST_F(PickupTest, APickupNumberNoCounterArrayShouldGrowToIsRefusedNamingItsFile) {
	files.Set("defs/pickups.txt", "Pickup 2 { class zoxMorvaneCrystalPickup }\n");
	// Only the last of these is in range: MAX_NUMBER is 4095, which makes 4096 counters per
	// player. Accepting the first would ask for two thousand million counters in each player.
	files.Set("defs/modPickups.txt", "Pickup 2000000000 { class zoxMorvaneCrystalPickup }\n"
		"Pickup 4096 { class zoxMorvaneCrystalPickup }\nPickup 4095 { class zoxMorvaneCrystalPickup }\n");
	g_cPickupInfo.OnGameStart();
	EXPECT_EQ(g_cPickupInfo.m_highestNumber, zoxPickupInfoDefinition::MAX_NUMBER);
	EXPECT_EQ(static_cast<int32_t>(zoxGame::cLocal->GetPlayer(0)->m_pickupCounts.Length()), zoxPickupInfoDefinition::MAX_NUMBER + 1);
	EXPECT_EQ(zoxMorvaneGame::GetPickupInfo(2000000000), nullptr);
	EXPECT_NE(zoxMorvaneGame::GetPickupInfo(2), nullptr);
	const std::string& printed = app.app.printed;
	// The text has to name the file and the number, since several files can add to the same table.
	EXPECT_NE(printed.find("defs/modPickups.txt: Pickup 2000000000 refused: number out of range"), std::string::npos)
		<< printed;
	EXPECT_NE(printed.find("defs/modPickups.txt: Pickup 4096 refused"), std::string::npos) << printed;
}

TEST_F(PickupTest, SpotEffectsAndDoorsKeepTheirDefaultsAndPhases) {
	// SpotFX 3 sets one unrelated key so that its sound fields show their defaults, and DoorSfx 2
	// comes twice so that merging by phase can be seen.
	files.Set("defs/fx.txt",
		"SpotFX 2 { particle \"p/steam\" loopingSfx 21 loopSfxVolume 0.5 bTickIfVisible 1 bAfterBurner 1 afterBurnerFx burn }\n"
		"SpotFX 3 { bDoneOnce 1 }\n"
		"DoorSfx 1 { open blast_idle }\n"
		"DoorSfx 2 { opening slide closed clunk }\n"
		"DoorSfx 2 { closed thud }\n");
	g_cSpotFXInfos.OnGameStart();
	g_cDoorSfxInfo.OnGameStart();
	const spotFXInfo_s* steam = zoxMorvaneGame::GetSpotFXInfo(2);
	ASSERT_NE(steam, nullptr);
	EXPECT_EQ(steam->number, 2);
	EXPECT_STREQ(steam->particle.c_str(), "p/steam");
	EXPECT_EQ(steam->loopingSfx, 21);
	EXPECT_FLOAT_EQ(steam->loopSfxVolume, 0.5f);
	EXPECT_TRUE(steam->bTickIfVisible && steam->bAfterBurner);
	EXPECT_STREQ(steam->afterBurnerFx.c_str(), "burn");
	const spotFXInfo_s* once = zoxMorvaneGame::GetSpotFXInfo(3);
	ASSERT_NE(once, nullptr);
	EXPECT_FLOAT_EQ(once->loopSfxPitch, -1.0f);
	EXPECT_FLOAT_EQ(once->loopSfxVolume, 1.0f);
	EXPECT_EQ(once->loopingSfx, -1);
	EXPECT_EQ(zoxMorvaneGame::GetSpotFXInfo(4), nullptr);

	const doorSfxType_s* blast = zoxMorvaneGame::GetDoorSfx(1);
	ASSERT_NE(blast, nullptr);
	for (int32_t phase = 0; phase < doorSfxType_s::PHASES; ++phase) {
		// A bare sound name is expanded to a path, blast_idle becoming
		// sounds/shaders/blast_idle.zsnd. The key "open" fills phase 3, and phases without a key
		// stay empty instead of getting a path with no name in it.
		EXPECT_STREQ(blast->phases[phase].c_str(), phase == 3 ? "sounds/shaders/blast_idle.zsnd" : "") << phase;
	}
	const doorSfxType_s* hatch = zoxMorvaneGame::GetDoorSfx(2);
	ASSERT_NE(hatch, nullptr);
	// "opening" is phase 1 and "closed" is phase 7. The second block names only "closed", so slide
	// stays while clunk gives way to thud.
	EXPECT_STREQ(hatch->phases[1].c_str(), "sounds/shaders/slide.zsnd") << "a later block replaces only its phases";
	EXPECT_STREQ(hatch->phases[7].c_str(), "sounds/shaders/thud.zsnd");
}

TEST_F(PickupTest, AMistypedNextSplashDemoIsSaidInDeveloperMode) {
	files.Set("defs/splashInfo.txt", "mines { nextSplashDemo reactr }\nreactor { nextSplashDemo mines }\n");
	// The same text is read twice. The expectation compares "the warning was found" with
	// "developer is 1", so it fails both when the warning is absent in developer mode and when it
	// appears outside it.
	for (const char* mode : {"0", "1"}) {
		g_cSplashDefs.Clear();
		developer.Force(mode);
		app.app.printed.clear();
		g_cSplashDefs.OnGameStart();
		EXPECT_EQ(app.app.printed.find("defs/splashInfo.txt: mines: nextSplashDemo names 'reactr', which no definition has") !=
					  std::string::npos,
			mode[0] == '1')
			<< app.app.printed;
		EXPECT_EQ(app.app.printed.find("'mines'"), std::string::npos) << "a name that is there is not said";
	}
	// The variable is global, so leaving it on would change what later cases print.
	developer.Force("0");
}

TEST_F(PickupTest, SplashCamerasAreNormalised) {
	files.Set("defs/splashInfo.txt",
		"mines { demoFile \"demos/mines.demo\" fixedPosition \"1 2 3\" fixedRotation \"0 0 3 4\" nextSplashDemo reactor }\n"
		"reactor { fixedRotation \"0 0 0 0\" bJumpToCredits 1 }\n");
	g_cSplashDefs.OnGameStart();
	const splashInfo_s* mines = zoxMorvaneGame::GetSplashInfo("mines");
	ASSERT_NE(mines, nullptr);
	EXPECT_STREQ(mines->name.c_str(), "mines");
	EXPECT_STREQ(mines->demoFile.c_str(), "demos/mines.demo");
	EXPECT_FLOAT_EQ(mines->fixedPosition.z, 3.0f);
	// The rotation "0 0 3 4" has length 5, so it becomes 3/5 = 0.6 and 4/5 = 0.8. The reactor's
	// rotation has length 0, where the same division would give NaN.
	EXPECT_FLOAT_EQ(mines->fixedRotation.z, 0.6f);
	EXPECT_FLOAT_EQ(mines->fixedRotation.w, 0.8f);
	EXPECT_STREQ(mines->nextSplashDemo.c_str(), "reactor");
	// The link is kept as a name and looked up when needed, so mines may name reactor although
	// reactor stands later in the file.
	EXPECT_NE(zoxMorvaneGame::GetSplashInfo(mines->nextSplashDemo.c_str()), nullptr);
	const splashInfo_s* reactor = zoxMorvaneGame::GetSplashInfo("reactor");
	ASSERT_NE(reactor, nullptr);
	EXPECT_TRUE(reactor->bJumpToCredits);
	EXPECT_EQ(reactor->fixedRotation.w, 0.0f) << "a zero rotation is not divided";
	EXPECT_FALSE(std::isnan(reactor->fixedRotation.x));
}

}
