// The bike in the rooms fixture "chain" (three 1024-unit rooms along x, 512
// high, joined by openings at y 384..640, z 0..384; start 0 at (512, 512,
// 256) facing +x): spawned on its rider's skin with the stock handling
// blocks, flown by its owner's command, put back inside the level by its
// position ring, and the bike computer's multiplayer remarks heard through
// a recording sound device.
#include "game/player/zoxPuppet.h"
#include "game/scene/zoxMorvaneScene.h"

#include "core/zoxArchive.h"
#include "core/zoxEngine.h"
#include "framework/zoxException.h"
#include "game/framework/zoxGameSession.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/framework/zoxGameState.h"
#include "game/hud/zoxMorvaneHudFlash.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameInstance.h"
#include "game/player/zoxMorvaneBikeCompLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxNetworkMessages.h"
#include "platform/zoxPlatformInput.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "social/zoxSocialAchievements.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxResolutionScale.h"
#include "support/BikeSkins.h"
#include "support/DefinitionTexts.h"
#include "support/MemoryPakFiles.h"
#include "support/RecordingAchievements.h"
#include "support/ScopedSetting.h"
#include "support/SilentMessages.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/NullEngine.h"
#include "support/RecordingAudioDevice.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The values are bit positions: Hold shifts 1 by them to build m_buttons and also uses them as
// indices into m_heldTime. They must stay below 16, the width of the button word.
enum action_e {
	FORWARD = 2, BACKWARD = 3, NITRO = 8, ROLLLEFT = 9, ROLLRIGHT = 10,
};

// The stock block's values, as the handling keys' defaults give them.
constexpr float STEP = 0.065f * 13.312499f;
// The share of speed left after one tick's damping. The thrust is added first and damped
// afterwards, so one tick from rest gives STEP * KEEP = 0.8653 * 0.9389 = 0.8124, and steady
// thrust settles at 0.8124 / 0.0611 = 13.30.
constexpr float KEEP = 1.0f - 0.0611f;
// Four times STEP: 0.13 * 26.625 = 3.461 against 0.8653. Damping alone would let this settle near
// 3.461 * 0.9389 / 0.0611 = 53.2, about twice TOP_VELOCITY, so the nitro test really meets the
// limit.
constexpr float TURBO_STEP = 0.13f * 26.624998f;
constexpr float TOP_VELOCITY = 2.0f * 13.312499f;

// Tests compare a placed bike with this value exactly, without a tolerance, so it must match the
// fixture's start 0 to the bit.
const zoxVec3 PUPPET_START(512.0f, 512.0f, 256.0f);
// Beyond room 0's west wall.
const zoxVec3 OUTSIDE(-300.0f, 512.0f, 256.0f);

// Sounds the bike plays, by sound id.
const int SOUNDS[] = {48, 66, 73, 75, 76, 81, 88, 98, 170, 1159};

// Builds a sound definition with a single wave named after the id, so that a play can be traced
// back to its sound by path: id 48 gives "s48.wav". Equal minimum and maximum volumes leave no
// range to pick from.
std::string ShaderPuppet(int type) {
	return "sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
		" weight = 1 { wavefile = \"s" + std::to_string(type) + ".wav\" latentVolume = 1 } }\n";
}

std::vector<uint8_t> Bytes(const std::string& text) {
	return std::vector<uint8_t>(text.begin(), text.end());
}

// The game's errors outside play reach the engine: thrown back to the test.
class EngineClock : public NullEngine {
public:
	EngineClock() : m_pPrevious(zox::cEngine) { zox::cEngine = this; }
	~EngineClock() { zox::cEngine = m_pPrevious; }
	[[noreturn]] void GameThreadError(const char* format, ...) override {
		// Longer messages are cut to 1023 characters plus the terminator. va_end has to come
		// before the throw, because nothing after the throw runs.
		char text[1024];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		throw zoxException(text);
	}

private:
	zoxEngine* m_pPrevious;
};

// Shared setup for the tests of one local rider. The game, its players, the HUD and the definition
// tables are global and outlive a test, so whatever a test changes there must be undone in
// TearDown or by the test itself.
class PuppetTest : public ::testing::Test {
protected:
	void SetUp() override {
		// SetPendingGameState only notes the wish; the Tick makes the change. Starting from the
		// title screen gives each test the same state whatever ran before it.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The mode number and the mode object are separate: NewGameModeObject builds the rules for
		// the number last set, so the two calls belong together in this order wherever a test
		// changes mode.
		game.SetGameMode(0);
		game.NewGameModeObject();
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
		zoxMorvaneGame::GetLevel().Reset(&level);
		// One definition file per id the tests listen for. An id missing from SOUNDS has no file
		// here, so a test for a new sound needs its id added there first.
		for (int id : SOUNDS) {
			ASSERT_TRUE(harness.WriteFile("sounds/shaders/s" + std::to_string(id) + ".zsnd", Bytes(ShaderPuppet(id))));
		}
		// The prefix matches the g_bikecompname setting held by the fixture and the names of the
		// wave files written next, which together lead a remark to a path such as "BRE_SC.wav".
		ASSERT_TRUE(harness.WriteFile("defs/bikeComputerVoices.txt", Bytes("onboard { prefix BRE bEnglish 1 }\n")));
		// Four bytes are enough for a file here, as the tests look at which path was played and
		// not at its samples. The two letters after the prefix are what they search for.
		for (const char* code : {"MK", "NK", "CA", "SC", "HC", "DY", "SI"}) {
			ASSERT_TRUE(harness.WriteFile(std::string("sounds/bikecomp/BRE_") + code + ".wav", Bytes("RIFF")));
		}
		// Cleared before loading, so that no voice left from an earlier test is found. The files
		// above must be written before these start calls.
		g_cBikeCompDefs.Clear();
		g_cBikeCompDefs.OnGameStart();
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		// Takes the number of local players from g_desiredlocalplayers, which the fixture holds at
		// 1; a test that stores another number has to call this again.
		game.InitLocalPlayers();
		player = game.GetClientPlayer(0);
		// No play loop has let the rider in at this point, so he is marked as playing by hand; the
		// bikes are likewise made by Ride.
		player->m_state = zoxPlayer::STATE_ACTIVE;
		player->m_bInGame = true;
	}

	// Undoes in the shared game what the tests do to it. Sounds stop first, then the bike and the
	// player's reference to it go, and the object list is updated before the level is released, so
	// no removed bike is still listed when its rooms disappear.
	void TearDown() override {
		zoxMorvaneBikeCompLocal::Instance().OnStopSounds();
		zoxMorvaneSFXLocal::Instance().KillAllSounds();
		player->m_cmd = zoxPlayerCmd();
		player->m_nitro = 0.0f;
		player->m_kills = 0;
		// The pointer may be empty here: a test that runs through a table drops its last bike
		// itself.
		if (bike.IsValid()) {
			bike->Remove();
			bike = nullptr;
		}
		player->m_pActor = nullptr;
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
		g_cBikeCompDefs.Clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxSaveManager::ClearObjects();
	}

	// Made as the play loop makes a local player's bike.
	zoxPuppet* Ride() {
		// The owner has to be set before Spawn, which takes the skin from the player.
		// SetPlayerStart then does the placing. Reset is not called, so the bike steers and can be
		// hurt from its first tick. The returned pointer is borrowed and lasts while the fixture's
		// reference holds the bike.
		bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bike->SetOwner(game.GetClientPlayerID(0));
		bike->Spawn();
		EXPECT_TRUE(bike->SetPlayerStart(0));
		return bike.Get();
	}

	void Hold(std::initializer_list<int> actions) {
		// Replaces the held buttons instead of adding to them, so Hold({}) lets go of everything.
		// Held times from earlier calls are left as they were. FORWARD, which is 2, gives button
		// word 4.
		player->m_cmd.m_buttons = 0;
		for (int action : actions) {
			player->m_cmd.m_buttons = static_cast<uint16_t>(player->m_cmd.m_buttons | (1u << action));
			player->m_cmd.m_heldTime[action] = 1;
		}
	}

	// Ticks the bike alone: the game's tick count, its rules and other objects stand still. Tests
	// that need those call game.Tick or the rules' Tick themselves.
	void Tick(int count = 1) {
		for (int i = 0; i < count; ++i) {
			bike->Tick();
		}
	}

	// Counts plays whose path contains the text since device.plays was last cleared. The leading
	// "s" in names such as "s48.wav" keeps an id from matching the tail of a longer one, such as
	// 148.
	int Played(const std::string& wave) const {
		int count = 0;
		for (const RecordingAudioDevice::play_s& play : device.plays) {
			count += play.path.find(wave) != std::string::npos ? 1 : 0;
		}
		return count;
	}

	// Members are built in this order and destroyed in reverse, so the bike reference goes first,
	// then the level, and the fakes and settings after them. Keep the bike below what it depends
	// on.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	ScopedSetting computerVoice{"g_bikecompname", "BRE"};
	ScopedSetting banking{"cl_banking", "1"};
	ScopedSetting autolevel{"cl_autolevel", "1"};
	// A reference to the one global game, not a fresh one for the test, which is why TearDown has
	// so much to put back.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	EngineClock engine;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	RecordingAudioDevice device;
	ScopedBikeSkins skins;
	zoxMorvaneLevel level;
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
};

TEST_F(PuppetTest, SpawnTakesTheSkinsBlocksAndPlacesTheBikeOnTheStart) {
	zoxPuppet* ridden = Ride();
	ASSERT_NE(ridden->m_pSkin, nullptr);
	EXPECT_EQ(ridden->m_pSkin->name, "Skin_Didizorid") << "the setting's default";
	ASSERT_NE(ridden->m_pBikeMod, nullptr);
	EXPECT_EQ(ridden->m_pBikeMod->name, "standard");
	EXPECT_EQ(player->m_pActor.Get(), ridden);
	EXPECT_EQ(ridden->m_pOwner, player);
	EXPECT_EQ(ridden->m_vOrigin, PUPPET_START);
	EXPECT_EQ(ridden->m_dwGroup, 0u);
	EXPECT_EQ(ridden->m_startIndex, 0);
	EXPECT_NEAR(ridden->Forward().x, 1.0f, 1e-4f) << "facing the start's direction";
	EXPECT_TRUE(ridden->IsLinkedToGroup(0));
	// Index 1 is one past the fixture's only start. The call fails, and the bike's start index
	// becomes -1 instead of keeping 0, while its position stays untouched.
	EXPECT_FALSE(ridden->SetPlayerStart(1)) << "the fixture has one start";
	EXPECT_EQ(ridden->m_startIndex, -1);
	EXPECT_EQ(ridden->m_vOrigin, PUPPET_START) << "left where it was";
}

// A skin whose block is not defined is refused at spawn, naming both.
TEST_F(PuppetTest, ASkinWithoutItsBlockIsRefusedAtSpawn) {
	// Adds for this scope a skin that exists but names an undefined handling block; the second
	// half of the test then uses a skin that does not exist at all. The two are refused with
	// different messages.
	ScopedBikeSkins broken("", "Skin_Broken\n{\n\tbikeMod missing\n}\n");
	player->m_skin = "Skin_Broken";
	bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
	bike->SetOwner(game.GetClientPlayerID(0));
	// Caught by hand because the text of the message is checked as well; ADD_FAILURE covers the
	// case where nothing is thrown.
	try {
		bike->Spawn();
		ADD_FAILURE() << "spawned without a handling block";
	} catch (const zoxException& error) {
		const std::string text = error.GetMessage();
		EXPECT_NE(text.find("Skin_Broken"), std::string::npos) << text;
		EXPECT_NE(text.find("missing"), std::string::npos) << text;
	}
	player->m_skin = "Skin_Nobody";
	try {
		// The same object is spawned a second time: a refused spawn leaves it able to try again
		// and to report the new reason.
		bike->Spawn();
		ADD_FAILURE() << "spawned without a skin";
	} catch (const zoxException& error) {
		EXPECT_NE(std::string(error.GetMessage()).find("Skin 'Skin_Nobody' not found"), std::string::npos);
	}
	player->m_skin = "";
}

TEST_F(PuppetTest, ForwardHeldSettlesTheThrustAndTheSpeed) {
	Ride();
	Hold({FORWARD});
	Tick();
	EXPECT_NEAR(bike->m_vAxisSpeeds.y, STEP * KEEP, 1e-4f) << "one step, damped";
	Tick(99);
	// After 100 ticks the speed is within 0.2 percent of its limit, since 0.9389 to the power 100
	// is about 0.0018: 13.30 * 0.9982 = 13.27, inside the tolerance.
	EXPECT_NEAR(bike->m_vAxisSpeeds.y, 13.30f, 0.05f);
	// The settled value before its damping: 13.30 / 0.9389 = 14.16. The bike's speed is thus a
	// little higher than the axis speed stored after the tick.
	EXPECT_NEAR(bike->m_speed, 14.16f, 0.05f);
	// The speed is a fast length, good to about three decimals.
	EXPECT_NEAR(bike->m_vVelocity.x, bike->m_speed, 0.02f) << "straight along the start's direction";
	EXPECT_FLOAT_EQ(bike->m_statThrust[1], 1.0f) << "the forward statistic is clamped at full";
}

TEST_F(PuppetTest, NitroKeepsTheVelocityWithinTwiceTheTopSpeed) {
	Ride();
	player->m_nitro = 100.0f;
	Hold({NITRO});
	// The highest speed is kept so that the test proves both sides: the limit is not passed in any
	// tick, and it is really reached. Without the second check a nitro that hardly pushed would
	// pass.
	float fastest = 0.0f;
	for (int tick = 0; tick < 60; ++tick) {
		Tick();
		// Lengths use the fast inverse square root, good to about three decimals.
		ASSERT_LE(bike->m_speed, TOP_VELOCITY * 1.002f) << tick;
		fastest = std::fmax(fastest, bike->m_speed);
	}
	EXPECT_GT(fastest, TOP_VELOCITY * 0.99f) << "the limit is reached";
	// Each tick burns a twelfth of a unit, so 60 ticks take 5 and leave 95.
	EXPECT_NEAR(player->m_nitro, 100.0f - 60.0f / 12.0f, 1e-3f);
	// The afterburner grows by 1 a tick, as the next test shows for a single tick, and stops at
	// 45; without a stop it would stand at 60 here.
	EXPECT_FLOAT_EQ(bike->m_afterburner, 45.0f);
	EXPECT_EQ(Played("s48.wav"), 1) << "the afterburner sound starts once";
}

TEST_F(PuppetTest, NitroThrustsOnlyWithNitroOrTheGoldenCell) {
	// Holding nitro with an empty tank still pushes the bike, but with the plain forward step. The
	// golden cell gives the full turbo step with an empty tank and spends nothing.
	const struct {
		const char* name;
		float nitro;
		bool golden;
		float thrust;
		float nitroAfter;
	} cases[] = {
		{"nitro left", 50.0f, false, TURBO_STEP, 50.0f - 1.0f / 12.0f},
		{"no nitro", 0.0f, false, STEP, 0.0f},
		{"golden power cell", 0.0f, true, TURBO_STEP, 0.0f},
	};
	for (const auto& c : cases) {
		// A new bike for each row, because speed and afterburner carry over from tick to tick and
		// the expected values are those of a first tick from rest.
		Ride();
		player->m_nitro = c.nitro;
		if (c.golden) {
			bike->m_dwShipFlags |= zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
		}
		device.plays.clear();
		Hold({NITRO});
		Tick();
		EXPECT_NEAR(bike->m_vAxisSpeeds.y, c.thrust * KEEP, 1e-4f) << c.name;
		EXPECT_NEAR(player->m_nitro, c.nitroAfter, 1e-5f) << c.name;
		// An exact comparison is right here: the row's thrust is a copy of the constant, not the
		// result of a calculation.
		const bool burned = c.thrust == TURBO_STEP;
		EXPECT_EQ(bike->m_afterburner, burned ? 1.0f : 0.0f) << c.name;
		EXPECT_EQ(Played("s48.wav"), burned ? 1 : 0) << c.name;
		EXPECT_EQ(bike->m_stateFlags & zoxPuppet::STATE_NITRO, 0u) << c.name;
		bike->Remove();
		bike = nullptr;
	}
}

TEST_F(PuppetTest, RollLeftWinsOverRollRight) {
	// One tick's step with its damping: 0.25 * 2.21875 * 0.8 = 0.44375. A left roll is positive
	// about z, a right roll negative.
	const float rollRate = 0.25f * 2.21875f * (1.0f - 0.2f);
	const struct {
		const char* name;
		std::initializer_list<int> held;
		float rate;
	} cases[] = {
		{"left", {ROLLLEFT}, rollRate},
		{"right", {ROLLRIGHT}, -rollRate},
		{"both", {ROLLLEFT, ROLLRIGHT}, rollRate},
		{"neither", {}, 0.0f},
	};
	for (const auto& c : cases) {
		Ride();
		Hold(c.held);
		Tick();
		EXPECT_NEAR(bike->m_angularVelocity.z, c.rate, 1e-5f) << c.name;
		bike->Remove();
		bike = nullptr;
	}
}

TEST_F(PuppetTest, BankingAndAutoLevelFollowTheirSettings) {
	// Banking and auto level are independent: the bike banks with auto level off, and levels at
	// full strength with banking off. Rolling weakens auto level to 0.95 in its first tick, but
	// cannot raise it from 0.
	const struct {
		const char* banking;
		const char* autolevel;
		bool rolling;
		bool banks;
		float strength;
	} cases[] = {
		{"1", "1", false, true, 1.0f},
		{"0", "1", false, false, 1.0f},
		{"1", "1", true, true, 0.95f},
		{"1", "0", false, true, 0.0f},
		{"1", "0", true, true, 0.0f},
	};
	for (const auto& c : cases) {
		const std::string name = std::string("banking ") + c.banking + ", autolevel " + c.autolevel +
			(c.rolling ? ", rolling" : "");
		// Stored before the bike is made, so that its spawn and its tick both run under the row's
		// settings.
		banking.Store(c.banking);
		autolevel.Store(c.autolevel);
		Ride();
		if (c.rolling) {
			Hold({ROLLLEFT});
		}
		// A small turn gives the bike something to bank into; without it the bank would stay at 0
		// whatever the setting says.
		player->m_cmd.m_yaw = 0.01f;
		Tick();
		EXPECT_EQ(bike->m_bank > 0.0f, c.banks) << name;
		// The comparison above would also accept a negative bank as "does not bank", so the value
		// is checked to be exactly 0 as well.
		if (!c.banks) {
			EXPECT_EQ(bike->m_bank, 0.0f) << name;
		}
		EXPECT_NEAR(bike->m_fAutoLevelRate, c.strength, 1e-5f) << name;
		// Clears the yaw and the held roll, or the next row would start with both.
		player->m_cmd = zoxPlayerCmd();
		bike->Remove();
		bike = nullptr;
	}
}

TEST_F(PuppetTest, AfterAResetTheControlsStayLockedAndTheBikeInvulnerable) {
	Ride();
	bike->Reset();
	EXPECT_EQ(bike->m_stateFlags, zoxPuppet::STATE_CONTROLS_LOCKED);
	EXPECT_EQ(bike->m_dwShipFlags & 0x2100u, 0x2100u);
	Hold({FORWARD});
	int firstThrust = 0;
	int lastInvulnerable = 0;
	// Ticks are counted from 1 and run past 60, so that both edges lie inside the loop. FORWARD is
	// held from the beginning, which makes the first tick with thrust the one that unlocked the
	// controls.
	for (int tick = 1; tick <= 70; ++tick) {
		Tick();
		if (firstThrust == 0 && bike->m_vAxisSpeeds.y > 0.0f) {
			firstThrust = tick;
		}
		if (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_INVULNERABLE) {
			// Overwritten each time the flag is still set after a tick, so it ends as the last
			// protected one. 59 means the flag was dropped during tick 60.
			lastInvulnerable = tick;
		}
	}
	EXPECT_EQ(firstThrust, 15) << "the fifteenth tick unlocks and steers";
	EXPECT_EQ(lastInvulnerable, 59) << "the sixtieth tick ends the protection";
	EXPECT_EQ(bike->m_stateFlags & zoxPuppet::STATE_TIMED_INVUL, 0u);
}

// The whole road: from start 0 through both openings into the last room.
TEST_F(PuppetTest, FliesFromTheStartThroughBothPortalsIntoTheLastRoom) {
	Ride();
	Hold({FORWARD});
	uint32_t highestGroup = 0;
	int ticks = 0;
	// The start's y 512 and z 256 lie inside both openings, so flying straight along +x is enough
	// to pass them. The bound of 300 ticks only keeps a stuck bike from looping for ever.
	for (; ticks < 300 && bike->m_dwGroup != 2; ++ticks) {
		Tick();
		ASSERT_TRUE(level.InsideBSP(bike->m_vOrigin, static_cast<int>(bike->m_dwGroup))) << ticks;
		// Checked after each tick, because a wrong change of room at an opening could correct
		// itself a tick later and would not show at the end.
		ASSERT_GE(bike->m_dwGroup, highestGroup) << "never back";
		highestGroup = bike->m_dwGroup;
	}
	EXPECT_EQ(bike->m_dwGroup, 2u);
	EXPECT_GT(bike->m_vOrigin.x, 2048.0f);
	EXPECT_TRUE(level.Group(2).visited) << "local player 0's bike marks the rooms it visits";
	// On until the far wall stops it.
	Tick(200);
	EXPECT_EQ(bike->m_dwGroup, 2u);
	// The far wall stands at x = 3072 and the bike should stop a radius before it. The extra unit
	// allows a slight overlap.
	EXPECT_LT(bike->m_vOrigin.x, 3072.0f - bike->m_fRadius + 1.0f);
	EXPECT_TRUE(level.InsideBSP(bike->m_vOrigin, 2));
}

TEST_F(PuppetTest, ABikeOutsideTheLevelReturnsToTheNewestInsidePosition) {
	const zoxVec3 a(300.0f, 300.0f, 200.0f);
	const zoxVec3 b(700.0f, 400.0f, 250.0f);
	const struct {
		const char* name;
		std::vector<zoxVec3> stored;
		zoxVec3 bikeAt;
		bool noStarts;
		bool restored;
		zoxVec3 expected;
		uint32_t writeCount;
		int sounds;
		// What the log says of a rider put back; null: nothing, and the
		// rider keeps his placement.
		const char* said;
	} cases[] = {
		{"inside stays", {a, b}, b + zoxVec3(10, 0, 0), false, false, b + zoxVec3(10, 0, 0), 2, 0, nullptr},
		{"newest inside", {a, b}, OUTSIDE, false, true, b, 1, 1,
			"player 0 was outside the level at (-300.0, 512.0, 256.0); put back at where it last was inside "
			"(700.0, 400.0, 250.0)"},
		{"newest outside is skipped", {a, b, OUTSIDE}, OUTSIDE, false, true, b, 1, 1, "put back at where it last"},
		{"every slot outside: the first start", {}, OUTSIDE, false, true, PUPPET_START, 0, 0,
			"player 0 was outside the level at (-300.0, 512.0, 256.0); put back at the level's first start "
			"(512.0, 512.0, 256.0)"},
		{"no start: left where it is", {}, OUTSIDE, true, true, OUTSIDE, 0, 0, nullptr},
	};
	for (const auto& c : cases) {
		Ride();
		zoxMorvanePlayerPositionBackup& ring = bike->m_positionBackup;
		// Reset fills the slots with the place where the bike is now. For a row without stored
		// positions the bike is moved out beforehand, otherwise the start would sit in the ring
		// and be found as an inside position.
		if (c.stored.empty()) {
			bike->m_vOrigin = OUTSIDE;
		}
		ring.Reset(bike.Get());
		for (const zoxVec3& at : c.stored) {
			// Adding the bike samples its current position, so it has to be moved to each place
			// before it is added.
			bike->m_vOrigin = at;
			ring += bike.Get();
		}
		zoxArray<levelStartPos_s> starts;
		// The level is shared by the rows, so its starts are kept aside here and put back at the
		// end of the row.
		if (c.noStarts) {
			starts = level.m_startPositions;
			level.m_startPositions.Empty();
		}
		bike->m_vOrigin = c.bikeAt;
		device.plays.clear();
		app.app.printed.clear();
		// The epoch is a byte that can wrap round, so the checks below ask only whether it
		// changed, not whether it grew.
		const uint8_t epoch = player->m_cmdBuffer.m_epoch;
		// True means the bike was found outside, not that it was moved: the row without starts
		// returns true and leaves the bike where it is, without sound, log line or new epoch.
		EXPECT_EQ(ring.RestorePosition(bike.Get()), c.restored) << c.name;
		if (c.said) {
			EXPECT_NE(app.app.printed.find(c.said), std::string::npos) << c.name << ": " << app.app.printed;
			EXPECT_NE(player->m_cmdBuffer.m_epoch, epoch) << c.name << ": a new placement for the rider's client";
		} else {
			EXPECT_EQ(app.app.printed.find("outside the level"), std::string::npos) << c.name << app.app.printed;
			EXPECT_EQ(player->m_cmdBuffer.m_epoch, epoch) << c.name;
		}
		EXPECT_EQ(bike->m_vOrigin, c.expected) << c.name;
		EXPECT_EQ(bike->m_dwGroup, 0u) << c.name;
		EXPECT_EQ(ring.m_writeCount, c.writeCount) << c.name;
		EXPECT_EQ(Played("s81.wav"), c.sounds) << c.name;
		if (c.noStarts) {
			level.m_startPositions = starts;
		}
		bike->Remove();
		bike = nullptr;
	}
}

// Right after a respawn every slot holds the spawn: a bike that leaves the
// level in its first 32 ticks comes back there.
TEST_F(PuppetTest, TheTickPutsABikeThatLeftTheLevelBackAtItsSpawn) {
	Ride();
	bike->Reset();
	// Far fewer than 32 ticks, so no new sample has been taken and the ring still holds what Reset
	// put there.
	Tick(3);
	bike->m_vOrigin = OUTSIDE;
	Tick();
	EXPECT_EQ(bike->m_vOrigin, PUPPET_START);
	EXPECT_EQ(bike->m_dwGroup, 0u);
	// Samples every 32 ticks while inside.
	bike->m_vOrigin = zoxVec3(600.0f, 500.0f, 256.0f);
	// Set back so that the next sample lands in slot 0, where the last check looks for it.
	bike->m_positionBackup.m_writeCount = 0;
	// Stops one tick short of a multiple of 32, so the single Tick that follows is the one that
	// samples. Starting from any count the loop crosses no other sampling tick.
	while (bike->m_iTickCounter % 32 != 31) {
		Tick();
	}
	Tick();
	EXPECT_EQ(bike->m_positionBackup.m_writeCount, 1u);
	EXPECT_EQ(bike->m_positionBackup.m_positions[0].origin, bike->m_vOrigin);
}

// Damage ----------------------------------------------------------------------------------

TEST_F(PuppetTest, TheShieldTakesAHitBeforeTheHull) {
	// A shield of 5 soaks up a whole hit of 50: the 45 left over do not reach the hull. With the
	// shield at 0 the hull takes it all, 128 - 50 = 78, and the no-death state lifts 30 - 50 = -20
	// back to 1.
	const struct {
		const char* name;
		uint32_t state;
		float shield;
		float hull;
		float damage;
		float shieldAfter;
		float hullAfter;
	} cases[] = {
		{"the shield holds what it can, the rest is lost", 0, 5.0f, 128.0f, 50.0f, 0.0f, 128.0f},
		{"no shield: the hull takes it", 0, 0.0f, 128.0f, 50.0f, 0.0f, 78.0f},
		{"no death stops the hull at 1", zoxPuppet::STATE_DEMIGOD, 0.0f, 30.0f, 50.0f, 0.0f, 1.0f},
		{"no death keeps a hull at 1", zoxPuppet::STATE_DEMIGOD, 0.0f, 1.0f, 50.0f, 0.0f, 1.0f},
		{"invulnerable takes nothing", zoxPuppet::STATE_GOD, 20.0f, 30.0f, 50.0f, 20.0f, 30.0f},
	};
	for (const auto& c : cases) {
		Ride();
		// Added to the flags so that the ones set by the spawn stay.
		bike->m_stateFlags |= c.state;
		bike->m_fShield = c.shield;
		bike->m_fHull = c.hull;
		bike->OnDamage(nullptr, c.damage, bike->m_vOrigin, zoxVec3(), 0.0f);
		EXPECT_EQ(bike->m_fShield, c.shieldAfter) << c.name;
		EXPECT_EQ(bike->m_fHull, c.hullAfter) << c.name;
		EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_ALIVE) << c.name;
		bike->Remove();
		bike = nullptr;
	}
}

TEST_F(PuppetTest, ForceUpTo64KnocksTheBikeBack) {
	const zoxVec3 east(1.0f, 0.0f, 0.0f);
	// Worked through: force 64 is capped to 16, and 16 / 1 * 0.25 = 4. Force 8 with damage 4 gives
	// 8 / 4 * 0.25 = 0.5. Above 64 the push is dropped altogether, not capped, so 64.5 moves
	// nothing.
	const struct {
		const char* name;
		float damage;
		float force;
		zoxVec3 direction;
		float push;
	} cases[] = {
		// push = direction x min(force, 16) / max(damage, 1) x 0.25
		{"force 64", 0.0f, 64.0f, east, 4.0f},
		{"force 64.5", 0.0f, 64.5f, east, 0.0f},
		{"damage 0, force 8", 0.0f, 8.0f, east, 2.0f},
		{"damage 4, force 8", 4.0f, 8.0f, east, 0.5f},
		{"no direction", 0.0f, 8.0f, zoxVec3(), 0.0f},
		{"no force", 0.0f, 0.0f, east, 0.0f},
	};
	for (const auto& c : cases) {
		Ride();
		bike->OnDamage(nullptr, c.damage, bike->m_vOrigin, c.direction, c.force);
		EXPECT_FLOAT_EQ(bike->m_vPush.x, c.push) << c.name;
		EXPECT_EQ(bike->m_vPush.y, 0.0f) << c.name;
		bike->Remove();
		bike = nullptr;
	}
}

TEST_F(PuppetTest, ATeamMatesShotDoesNothingInATeamGame) {
	const struct {
		const char* name;
		int32_t mode;
		int32_t shooterTeam;
		bool hurts;
	} cases[] = {
		{"team mate, team game", zoxMorvaneGoalArray::GAMEMODE_CAPTURE_THE_FLAG, 1, false},
		{"other team, team game", zoxMorvaneGoalArray::GAMEMODE_CAPTURE_THE_FLAG, 2, true},
		{"same team number, no team game", zoxGameMode::MODE_FREE_FOR_ALL, 1, true},
	};
	zoxPlayer* other = game.GetPlayer(1);
	for (const auto& c : cases) {
		// The rules object is what tells a team game from the others, so it is rebuilt for each
		// row before the bikes are made.
		game.SetGameMode(c.mode);
		game.NewGameModeObject();
		Ride();
		zoxRefCountPtr<zoxPuppet> shooter = static_cast<zoxPuppet*>(zoxPuppet::Create());
		// The shooter belongs to another player and is never placed on a start; what counts for
		// this test is his owner's team.
		shooter->SetOwner(1);
		shooter->Spawn();
		player->m_team = 1;
		other->m_team = c.shooterTeam;
		// With no shield a hit that counts shows in the hull at once, so one comparison tells
		// whether it hurt.
		bike->m_fShield = 0.0f;
		bike->OnDamage(shooter.Get(), 20.0f, bike->m_vOrigin, zoxVec3(1.0f, 0.0f, 0.0f), 8.0f);
		EXPECT_EQ(bike->m_fHull < 128.0f, c.hurts) << c.name;
		EXPECT_EQ(bike->m_vPush.x > 0.0f, c.hurts) << c.name << ": not even a knock-back";
		shooter->Remove();
		// TearDown clears only the local player, so a test that gives player 1 a bike or a team
		// has to take them back itself.
		other->m_pActor = nullptr;
		other->m_team = -1;
		player->m_team = -1;
		bike->Remove();
		bike = nullptr;
	}
	game.SetGameMode(0);
	game.NewGameModeObject();
}

// The damage is decided where the game is simulated and sent from there; a
// machine that does not simulate leaves the bike alone and waits for the
// message, which applies the decided values as they are.
TEST_F(PuppetTest, DamageIsDecidedOnTheSimulatingSideAndSent) {
	struct damage_s {
		int32_t owner;
		zoxGameObject* attacker;
		float damage, shield, hull, knockback;
	};
	// Notes the decided damage and leaves the other messages silent. It replaces the global
	// message sender for the length of the test, so the old one must be put back before this
	// object goes out of scope.
	class DamageMessages : public SilentMessages {
	public:
		void PlayerDamage(int32_t owner, zoxGameObject* attacker, float damage, float shield, float hull,
			const zoxVec3&, float knockback) override {
			sent.push_back({owner, attacker, damage, shield, hull, knockback});
		}
		std::vector<damage_s> sent;
	} messages;
	zoxNetworkMessages* previous = zoxNetworkMessages::cMessages;
	zoxNetworkMessages::cMessages = &messages;
	for (const bool simulating : {true, false}) {
		// The flag decides which side of the network this machine plays: true makes it work out
		// the damage and send it, false makes it wait for the answer.
		network.net.localSim = simulating;
		Ride();
		bike->m_fShield = 30.0f;
		bike->OnDamage(nullptr, 10.0f, bike->m_vOrigin, zoxVec3(0.0f, 1.0f, 0.0f), 4.0f);
		EXPECT_EQ(bike->m_fShield, simulating ? 20.0f : 30.0f) << simulating;
		if (simulating) {
			ASSERT_EQ(messages.sent.size(), 1u);
			EXPECT_EQ(messages.sent[0].owner, player->m_playerID);
			EXPECT_EQ(messages.sent[0].shield, 20.0f);
			EXPECT_EQ(messages.sent[0].hull, 128.0f);
			// The sent knock-back is min(4, 16) / max(10, 1) = 0.4, without the final factor of
			// 0.25 that the push has.
			EXPECT_EQ(messages.sent[0].knockback, 0.4f);
		} else {
			EXPECT_EQ(messages.sent.size(), 1u) << "nothing more sent";
			// The simulating machine's verdict arrives: applied as decided.
			bike->OnDamageResults(nullptr, 500.0f, 5.0f, 0.0f, zoxVec3(), 0.0f);
			EXPECT_EQ(bike->m_fShield, 5.0f);
			EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_DYING) << "a hull of 0 kills";
		}
		bike->Remove();
		bike = nullptr;
	}
	network.net.localSim = true;
	zoxNetworkMessages::cMessages = previous;
}

// In a multiplayer game a kill by another bike is counted for its rider's
// announcer; a rider who kills himself hears the bike computer say so.
TEST_F(PuppetTest, KillsAreCountedForTheKillerAndSuicideIsAnnounced) {
	game.SetGameMode(zoxMorvaneGoalArray::GAMEMODE_FLAG_CHASE);
	game.NewGameModeObject();
	Ride();
	zoxRefCountPtr<zoxPuppet> killer = static_cast<zoxPuppet*>(zoxPuppet::Create());
	killer->SetOwner(1);
	killer->Spawn();
	// Set before the kill, because the kill is noted with the killer's count at that moment:
	// m_killCounts[0] becomes 1 and the index moves on to 1.
	game.GetPlayer(1)->m_kills = 1;
	bike->Kill(killer.Get());
	EXPECT_EQ(killer->m_mpSfx.m_killCounts[0], 1) << "the kill is noted with the killer's count";
	EXPECT_EQ(killer->m_mpSfx.m_killIndex, 1u);
	EXPECT_EQ(bike->m_mpSfx.m_killIndex, 0u) << "not for the victim";
	EXPECT_EQ(Played("BRE_DY"), 0);
	killer->Remove();
	game.GetPlayer(1)->m_pActor = nullptr;
	game.GetPlayer(1)->m_kills = 0;
	bike->Remove();
	game.SetGameMode(0);
	game.NewGameModeObject();

	// This half runs with the mode set back to 0, so the remark on killing oneself does not depend
	// on a multiplayer mode.
	Ride();
	device.plays.clear();
	bike->Kill(bike.Get());
	EXPECT_EQ(Played("BRE_DY"), 1);
}

// A death in a multiplayer game is told to every rider playing here: the
// killer's rider when a bike killed, else the victim as his own killer.
TEST_F(PuppetTest, AKillInMultiplayerTellsEveryLocalRiderWhoKilledWhom) {
	// The new number takes effect with InitLocalPlayers. The second rider is then marked as
	// playing by hand, as SetUp does for the first.
	players.Store("2");
	game.InitLocalPlayers();
	zoxPlayer* second = game.GetClientPlayer(1);
	ASSERT_NE(second, nullptr);
	ASSERT_NE(second, player);
	for (zoxPlayer* rider : {player, second}) {
		rider->m_state = zoxPlayer::STATE_ACTIVE;
		rider->m_bInGame = true;
	}
	player->m_name = "Ann";
	second->m_name = "Bo";
	zoxMorvaneHudTopMsg annLines(player);
	zoxMorvaneHudTopMsg boLines(second);
	// The players point at objects on this function's stack, so both pointers must be cleared
	// before it ends.
	player->m_pTopMsg = &annLines;
	second->m_pTopMsg = &boLines;
	enum killer_e { OTHER_BIKE, OWN_BIKE, NOT_A_BIKE, NOBODY };
	// Any multiplayer mode tells the riders; free for all is one without teams.
	constexpr int32_t CHASE = zoxGameMode::MODE_FREE_FOR_ALL;
	// The texts are compared as language keys, before translation. Bo reads "$YOU" where he is the
	// killer, and a killer that is no bike, or none, reads like a self-kill.
	const struct {
		const char* name;
		int32_t mode;
		killer_e killer;
		// What Ann (the victim) and Bo read; null: nothing.
		const char* ann;
		const char* bo;
	} cases[] = {
		{"Bo's bike", CHASE, OTHER_BIKE, "$SOMEONE_KILLED_YOU", "$YOU $LT_DEATHMETHOD_KILLED Ann "},
		{"her own bike", CHASE, OWN_BIKE, "$YOU_KILLED_YOURSELF_HOW", "Ann $LT_DEATHMETHOD_KILLED $HIMSELF"},
		{"something that is no bike", CHASE, NOT_A_BIKE, "$YOU_KILLED_YOURSELF_HOW",
			"Ann $LT_DEATHMETHOD_KILLED $HIMSELF"},
		{"nobody", CHASE, NOBODY, "$YOU_KILLED_YOURSELF_HOW", "Ann $LT_DEATHMETHOD_KILLED $HIMSELF"},
		{"Bo's bike in single player", 0, OTHER_BIKE, nullptr, nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		game.SetGameMode(c.mode);
		game.NewGameModeObject();
		Ride();
		zoxRefCountPtr<zoxPuppet> bo = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bo->SetOwner(second->m_playerID);
		bo->Spawn();
		// An object that is not a bike, to show that a killer of another kind names nobody. The
		// reference keeps it alive until the row is done.
		zoxRefCountPtr<zoxMorvaneObject> thing = new zoxMorvaneObject();
		zoxMorvaneObject* killer = c.killer == OTHER_BIKE ? static_cast<zoxMorvaneObject*>(bo.Get())
			: c.killer == OWN_BIKE                        ? static_cast<zoxMorvaneObject*>(bike.Get())
			: c.killer == NOT_A_BIKE                      ? thing.Get()
														  : nullptr;
		// Fresh message lists for each row, so the slot count starts at 0 and a single line can be
		// demanded.
		annLines = zoxMorvaneHudTopMsg(player);
		boLines = zoxMorvaneHudTopMsg(second);
		bike->Kill(killer);
		const std::pair<zoxMorvaneHudTopMsg*, const char*> readers[] = {{&annLines, c.ann}, {&boLines, c.bo}};
		for (const auto& [lines, expected] : readers) {
			if (expected == nullptr) {
				EXPECT_EQ(lines->CurrentSlot(), 0u) << lines->m_pPlayer->HudName().c_str();
				continue;
			}
			ASSERT_EQ(lines->CurrentSlot(), 1u) << lines->m_pPlayer->HudName().c_str();
			EXPECT_STREQ(lines->Message(0).text.c_str(), expected);
			EXPECT_EQ(lines->Message(0).color, zoxColor::red);
		}
		thing->Remove();
		bo->Remove();
		second->m_pActor = nullptr;
		bike->Remove();
		bike = nullptr;
		// Lets the game drop the three removed objects before the next row makes new ones.
		game.UpdateGameObjects();
	}
	player->m_pTopMsg = nullptr;
	second->m_pTopMsg = nullptr;
	second->m_state = zoxPlayer::STATE_FREE;
	second->m_bInGame = false;
	players.Store("1");
	game.InitLocalPlayers();
	game.SetGameMode(0);
	game.NewGameModeObject();
}

// In a network game a rider playing here hears that his shot hurt another
// rider; nobody hears it for a hit of his own or of a rider elsewhere.
TEST_F(PuppetTest, AHitOnAnotherRiderIsConfirmedToTheLocalShooterInANetworkGame) {
	enum bike_e { LOCAL_BIKE, REMOTE_BIKE, NO_BIKE };
	// The confirmation needs five things at once: a network game, the setting, a local attacker,
	// another rider as victim, and a hit that counts. Each silent row breaks one of them.
	const struct {
		const char* name;
		bool netgame;
		const char* setting;
		bike_e victim;
		bike_e attacker;
		uint32_t state;
		int heard;
	} cases[] = {
		{"the local rider hits another", true, "1", REMOTE_BIKE, LOCAL_BIKE, 0, 1},
		{"the setting is off", true, "0", REMOTE_BIKE, LOCAL_BIKE, 0, 0},
		{"no network game", false, "1", REMOTE_BIKE, LOCAL_BIKE, 0, 0},
		{"a rider elsewhere hits the local one", true, "1", LOCAL_BIKE, REMOTE_BIKE, 0, 0},
		{"the local rider hits himself", true, "1", LOCAL_BIKE, LOCAL_BIKE, 0, 0},
		{"no attacker", true, "1", REMOTE_BIKE, NO_BIKE, 0, 0},
		{"an invulnerable bike is hit", true, "1", REMOTE_BIKE, LOCAL_BIKE, zoxPuppet::STATE_GOD, 0},
	};
	ScopedSetting damageSound("g_netdamagesound");
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		network.net.netgame = c.netgame;
		damageSound.Store(c.setting);
		Ride();
		zoxRefCountPtr<zoxPuppet> remote = static_cast<zoxPuppet*>(zoxPuppet::Create());
		remote->SetOwner(1);
		remote->Spawn();
		auto pick = [&](bike_e which) {
			return which == LOCAL_BIKE ? bike.Get() : which == REMOTE_BIKE ? remote.Get() : nullptr;
		};
		zoxPuppet* victim = pick(c.victim);
		victim->m_stateFlags |= c.state;
		// So much shield that a hit of 1 neither kills nor brings a shield warning, which leaves
		// the confirmation alone to be checked.
		victim->m_fShield = 10000.0f;
		device.plays.clear();
		victim->OnDamage(pick(c.attacker), 1.0f, victim->m_vOrigin, zoxVec3(), 0.0f);
		EXPECT_EQ(Played("s1159.wav"), c.heard);
		remote->Remove();
		game.GetPlayer(1)->m_pActor = nullptr;
		bike->Remove();
		bike = nullptr;
	}
	network.net.netgame = false;
}

// Hits from an attacker hurt audibly, except for a while after a scatter hit.
TEST_F(PuppetTest, AScatteredBikeMakesNoPainSound) {
	for (const float scatter : {0.0f, 60.0f}) {
		Ride();
		bike->m_fShield = 10000.0f;
		device.plays.clear();
		// One hit in ten makes another sound, by chance. Over 30 hits it is practically impossible
		// that the pain sound never comes, so the test asks for more than 0 and not for an exact
		// number.
		for (int hit = 0; hit < 30; ++hit) {
			// Set again before each hit, so that all 30 fall under the same scatter time.
			bike->m_scatterTime = scatter;
			bike->OnDamage(bike.Get(), 1.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
		}
		if (scatter > 0.0f) {
			EXPECT_EQ(Played("s66.wav"), 0);
		} else {
			// The rider's own voice takes one hit in ten instead.
			EXPECT_GT(Played("s66.wav"), 0);
		}
		bike->Remove();
		bike = nullptr;
	}
}

// The shield warning is said once until the shield rises above 10 again; the
// hull's warning wins when both come at once.
TEST_F(PuppetTest, TheCriticalWarningsAreGivenOnce) {
	zoxMorvaneHudTopMsg topMsg(player);
	player->m_pTopMsg = &topMsg;
	// The bike computer is shared by the tests, so its volume is kept and set back at the end. The
	// first pass lets it speak, the second silences it and expects top messages.
	const float volume = zoxMorvaneGame::BikeComp().GetVolume();
	for (const bool computer : {true, false}) {
		zoxMorvaneGame::BikeComp().SetVolume(computer ? 1.0f : 0.0f);
		Ride();
		// 30 - 25 leaves 5, at or below the limit of 10, so the warning is due and its flag is
		// set. The flag is what keeps the next low hit, 8 - 1 = 7, quiet.
		bike->m_fShield = 30.0f;
		device.plays.clear();
		const uint32_t firstSlot = topMsg.CurrentSlot();
		const uint32_t firstGiven = topMsg.GivenCount();
		auto heard = [&](const char* code) {
			return computer ? Played(std::string("BRE_") + code) : 0;
		};
		bike->OnDamage(nullptr, 25.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
		EXPECT_EQ(bike->m_stateFlags & zoxPuppet::STATE_SHIELD_CRITICAL, zoxPuppet::STATE_SHIELD_CRITICAL);
		EXPECT_EQ(heard("SC"), computer ? 1 : 0);
		// Ends the running remark, so that a later silence comes from the flag and not from a
		// voice still talking.
		zoxMorvaneBikeCompLocal::Instance().OnStopSounds();
		bike->m_fShield = 8.0f;
		bike->OnDamage(nullptr, 1.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
		EXPECT_EQ(heard("SC"), computer ? 1 : 0) << "once while the shield stays low";
		// Raising the shield does not clear the flag by itself; the bike's tick does. After that
		// 20 - 15 = 5 warns again.
		bike->m_fShield = 20.0f;
		Tick();
		EXPECT_EQ(bike->m_stateFlags & zoxPuppet::STATE_SHIELD_CRITICAL, 0u) << "above 10 again";
		bike->OnDamage(nullptr, 15.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
		EXPECT_EQ(heard("SC"), computer ? 2 : 0) << "said again";
		zoxMorvaneBikeCompLocal::Instance().OnStopSounds();
		bike->m_fHull = 70.0f;
		bike->m_fShield = 0.0f;
		bike->OnDamage(nullptr, 10.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
		EXPECT_EQ(heard("HC"), computer ? 1 : 0);
		// The shield's second warning renews its line, the hull's takes another.
		EXPECT_EQ(topMsg.GivenCount() - firstGiven, computer ? 0u : 3u) << "a red top message instead of the voice";
		// The slot index wraps at MAXMESSAGES, so the distance is taken modulo that number: from
		// the last slot to slot 1 it is 2. Adding MAXMESSAGES first keeps the unsigned difference
		// from going below zero.
		const uint32_t lines = (topMsg.CurrentSlot() + zoxMorvaneHudTopMsg::MAXMESSAGES - firstSlot) %
			zoxMorvaneHudTopMsg::MAXMESSAGES;
		EXPECT_EQ(lines, computer ? 0u : 2u);
		if (!computer) {
			EXPECT_EQ(topMsg.Message(firstSlot).color, zoxColor::red);
			EXPECT_EQ(topMsg.Message(firstSlot).holdTime, 300);
		}
		bike->Remove();
		bike = nullptr;
	}
	zoxMorvaneGame::BikeComp().SetVolume(volume);
	player->m_pTopMsg = nullptr;
}

// Death ----------------------------------------------------------------------------------

TEST_F(PuppetTest, ADyingBikeSpinsExplodesAndWaitsForAnAction) {
	Ride();
	zoxGame::cParticleManager->BeginRecord();
	zoxGame::cParticleManager->ClearRecord();
	// With the shield gone and a hull of 10, one hit of 50 kills by damage, the same path as in
	// play, where other tests call Kill directly.
	bike->m_fShield = 0.0f;
	bike->m_fHull = 10.0f;
	bike->OnDamage(nullptr, 50.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_DYING);
	EXPECT_NE(bike->m_stateFlags & zoxPuppet::STATE_DEAD, 0u);
	const zoxQuat before = bike->m_orientation;
	int exploded = 0;
	// Dying lasts 120 ticks; the bound of 130 lets a late explosion show up as a wrong number
	// instead of a missing one.
	for (int tick = 1; tick <= 130 && exploded == 0; ++tick) {
		Tick();
		if (bike->m_deathState == zoxPuppet::DEATH_EXPLODED) {
			exploded = tick;
		}
	}
	EXPECT_EQ(exploded, 120);
	EXPECT_NE(bike->m_orientation.w, before.w) << "it spins while dying";
	EXPECT_NE(bike->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	EXPECT_NE(bike->m_stateFlags & zoxPuppet::STATE_FLOATCAM, 0u) << "the death camera shows";
	ASSERT_EQ(zoxGame::cParticleManager->Record().size(), 1u);
	EXPECT_EQ(zoxGame::cParticleManager->Record()[0].owner, bike.Get());
	EXPECT_EQ(zoxGame::cParticleManager->Record()[0].name, "particles/explosions/bike_burst.prt");
	EXPECT_EQ(zoxGame::cParticleManager->Record()[0].origin, bike->m_vOrigin);
	zoxGame::cParticleManager->EndRecord();

	// A second kill does nothing.
	bike->Kill(nullptr);
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_EXPLODED);

	Hold({FORWARD});
	Tick(249);
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_EXPLODED) << "no key counts for 250 ticks";
	// The key is let go before the 250th tick, so the bike is seen to stop in the waiting state.
	// Ten further ticks show that it does not leave it by itself.
	Hold({});
	Tick();
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_WAITING);
	Tick(10);
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_WAITING);
	Hold({FORWARD});
	Tick();
	// The bike goes no further than asking: only the bike is ticked here, and bringing it back is
	// the work of the game mode's tick, as TheSinglePlayerRulesRespawnABikeThatAsked shows.
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_RESPAWN);
}

// The engine is heard the whole time a bike flies in play: one loop from
// the first tick, higher as the bike speeds up, started again should it
// end, and stopped once the bike no longer flies.
TEST_F(PuppetTest, AFlyingBikeHumsItsEngineHigherAsItSpeedsUp) {
	Ride();
	bike->m_bInPlay = false;
	Tick();
	EXPECT_EQ(Played("s170.wav"), 0) << "a bike out of play is quiet";
	bike->m_bInPlay = true;
	Tick();
	ASSERT_EQ(Played("s170.wav"), 1);
	// A copy, because the list of plays grows later and a reference into it could be left
	// dangling.
	const RecordingAudioDevice::play_s first = device.plays.back();
	ASSERT_GE(first.handle, 0);
	EXPECT_NE(first.flags & zoxAudio::SND_FLAG_LOOPING, 0u) << "the engine loops";
	EXPECT_FLOAT_EQ(device.voices[first.handle].pitch, zoxPuppet::ENGINE_IDLE_PITCH) << "at rest";

	Hold({FORWARD});
	Tick(60);
	EXPECT_EQ(Played("s170.wav"), 1) << "one loop, not one per tick";
	// The pitch rises in a straight line with the speed, from the idle value at rest to the top
	// value at ENGINE_TOP_SPEED. The check allows ENGINE_PITCH_STEP either way.
	const float expected = zoxPuppet::ENGINE_IDLE_PITCH +
		(zoxPuppet::ENGINE_TOP_PITCH - zoxPuppet::ENGINE_IDLE_PITCH) * bike->m_speed / zoxPuppet::ENGINE_TOP_SPEED;
	EXPECT_GT(bike->m_speed, 10.0f);
	EXPECT_NEAR(device.voices[first.handle].pitch, expected, zoxPuppet::ENGINE_PITCH_STEP);

	device.EndVoice(first.handle);
	Tick();
	ASSERT_EQ(Played("s170.wav"), 2) << "an ended loop starts again";
	const int again = device.plays.back().handle;
	ASSERT_GE(again, 0);
	// Two steps are allowed, since the expected pitch was worked out for the speed before this
	// extra tick.
	EXPECT_NEAR(device.voices[again].pitch, expected, 2.0f * zoxPuppet::ENGINE_PITCH_STEP);

	bike->Kill(nullptr);
	Tick();
	EXPECT_FALSE(device.voices[again].busy) << "a dying bike's engine stops";
	Tick(10);
	EXPECT_EQ(Played("s170.wav"), 2);
}

TEST_F(PuppetTest, TheDeathCameraOrbitsBehindAndAboveTheBike) {
	Ride();
	bike->Kill(nullptr);
	player->m_cmd.m_yaw = 0.0f;
	// Called directly, so the camera can be checked without waiting for the bike to explode. 375
	// above z 256 would be 631, beyond the ceiling at 512, which is why the height is only
	// bounded.
	bike->UpdateDeathCam(player->m_cmd);
	// Angle 0: 375 behind along -y and 375 up, inside the 512-high room.
	const zoxVec3 camera = bike->m_viewMatrix.GetTranslation();
	EXPECT_NEAR(camera.x, PUPPET_START.x, 1e-3f);
	EXPECT_LT(camera.y, PUPPET_START.y);
	EXPECT_GT(camera.z, PUPPET_START.z);
	EXPECT_LE(camera.z, 512.0f) << "the ray stops at the ceiling";
	EXPECT_EQ(bike->m_viewGroup, 0u);
	// Row 1 of the view matrix is the viewing direction: from behind and above it must point along
	// +y and down.
	const zoxVec3 look = bike->m_viewMatrix.GetRow(1);
	EXPECT_GT(look.y, 0.0f) << "looking back at the bike";
	EXPECT_LT(look.z, 0.0f);
	player->m_cmd.m_yaw = 0.5f;
	bike->UpdateDeathCam(player->m_cmd);
	// The yaw is added to the camera's angle, 0 + 0.5, while the bike itself is dead.
	EXPECT_NEAR(bike->m_deathCamAngle, 0.5f, 1e-6f);
	player->m_cmd = zoxPlayerCmd();
}

// The single-player rules' tick brings a bike that asked back to the level's start,
// alive, with its controls locked for 15 ticks.
TEST_F(PuppetTest, TheSinglePlayerRulesRespawnABikeThatAsked) {
	Ride();
	zoxGameModeSP* rules = static_cast<zoxGameModeSP*>(game.GetGameModeObject());
	ASSERT_TRUE(rules->InstanceOf(zoxGameModeSP::info));
	rules->m_dwLives = 3;
	zoxHud::viewHud_s& view = zoxGame::cHud->GetViewHud(0);
	// Moved away from the start, so that being there afterwards proves the respawn placed it.
	bike->m_vOrigin = PUPPET_START + zoxVec3(300.0f, 0.0f, 0.0f);
	bike->Kill(nullptr);
	EXPECT_TRUE(view.m_bPlayerDied);
	// The explosion is called directly and the wait set as already over, which saves the dying and
	// waiting ticks that ADyingBikeSpinsExplodesAndWaitsForAnAction covers.
	bike->Explode();
	bike->m_deathTime = zoxPuppet::LIMBO_TICKS;
	Hold({FORWARD});
	Tick();
	ASSERT_EQ(bike->m_deathState, zoxPuppet::DEATH_RESPAWN);
	// The rules see the request, spend a life (3 to 2), clear the death display and place the
	// bike, all in one tick.
	rules->Tick();
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_ALIVE);
	EXPECT_EQ(bike->m_stateFlags, zoxPuppet::STATE_CONTROLS_LOCKED | zoxPuppet::STATE_REBORN);
	EXPECT_EQ(bike->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	EXPECT_EQ(bike->m_vOrigin, PUPPET_START);
	EXPECT_EQ(bike->m_fHull, 128.0f);
	EXPECT_FALSE(view.m_bPlayerDied);
	EXPECT_EQ(rules->m_dwLives, 2u);
	// FORWARD is still held from before the respawn, so the first thrust again marks the end of
	// the 15 locked ticks.
	int firstThrust = 0;
	for (int tick = 1; tick <= 20 && firstThrust == 0; ++tick) {
		Tick();
		firstThrust = bike->m_vAxisSpeeds.y > 0.0f ? tick : 0;
	}
	EXPECT_EQ(firstThrust, 15);
	// The HUD's view is shared by the tests, so its flag must not stay set if a check above
	// failed.
	view.m_bPlayerDied = false;
}

// The whole round in the play loop: a bike killed in flight explodes, waits
// out its death camera, and the first key after 250 ticks brings it back on
// the level's start.
TEST_F(PuppetTest, InPlayAKilledBikeExplodesAndAKeyAfterItsWaitRespawnsItOnTheStart) {
	game.SetPendingGameState(GAMESTATE_PLAYLOOP);
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	// This time the play loop made the bike; the fixture's reference takes it over so that
	// TearDown removes it like one from Ride.
	bike = player->m_pActor;
	ASSERT_TRUE(bike.IsValid()) << "the play loop gave the local player a bike";
	ASSERT_EQ(bike->m_vOrigin, PUPPET_START);
	// A spare life: the death costs it and the bike comes back.
	auto* rules = static_cast<zoxGameModeSP*>(game.GetGameModeObject());
	ASSERT_TRUE(rules->InstanceOf(zoxGameModeSP::info));
	rules->m_dwLives = 1;
	bike->m_vOrigin = PUPPET_START + zoxVec3(200.0f, 0.0f, 0.0f);
	for (int tick = 0; tick < 20; ++tick) {
		game.Tick();
	}
	// The view flashes blue for a hit on the shield, red for one on the hull.
	zoxMorvaneHudFlash* flash = zoxHudWidget::GetValid<zoxMorvaneHudFlash>(player->m_flash);
	ASSERT_NE(flash, nullptr);
	bike->OnDamage(nullptr, 5.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
	EXPECT_EQ(flash->m_color, zoxColor(64, 64, 255, 224));
	EXPECT_EQ(flash->m_maxAlpha, 224);
	EXPECT_EQ(flash->m_fadeOutTicks, 64);
	zoxGame::cParticleManager->BeginRecord();
	zoxGame::cParticleManager->ClearRecord();
	bike->m_fShield = 0.0f;
	bike->OnDamage(nullptr, 1000.0f, bike->m_vOrigin, zoxVec3(), 0.0f);
	ASSERT_EQ(bike->m_deathState, zoxPuppet::DEATH_DYING);
	EXPECT_EQ(flash->m_color, zoxColor(255, 64, 64, 224));
	EXPECT_TRUE(zoxGame::cHud->GetViewHud(0).m_bPlayerDied) << "the view shows the death display";
	int ticks = 0;
	while (bike->m_deathState == zoxPuppet::DEATH_DYING && ticks < 200) {
		game.Tick();
		++ticks;
	}
	EXPECT_LE(ticks, 120);
	ASSERT_EQ(bike->m_deathState, zoxPuppet::DEATH_EXPLODED);
	size_t explosions = 0;
	// Only bursts owned by this bike are counted, because the whole game is running and other
	// effects may be recorded too.
	for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
		explosions += spawn.name == "particles/explosions/bike_burst.prt" && spawn.owner == bike.Get() ? 1 : 0;
	}
	EXPECT_EQ(explosions, 1u) << "it explodes once";
	zoxGame::cParticleManager->EndRecord();

	inputEvent_s key;
	key.type = inputEvent_s::KEY_DOWN;
	key.slot = 0;
	int waited = 0;
	for (; waited < 300 && bike->m_deathState == zoxPuppet::DEATH_EXPLODED; ++waited) {
		// The event goes through the game state's input, not straight into the command as with
		// Hold. Its return value tells whether the press was used, and during the wait it must not
		// be.
		EXPECT_FALSE(game.GetGameStateObject()->ProcessInput(&key)) << "no key counts yet, tick " << waited;
		game.Tick();
	}
	EXPECT_EQ(waited, 250);
	ASSERT_EQ(bike->m_deathState, zoxPuppet::DEATH_WAITING);
	game.Tick();
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_WAITING) << "it waits for a key";
	// The press is accepted now, and the single game tick after it runs both the bike's request
	// and the rules' respawn, so the bike is alive again right away. The spare life goes from 1 to
	// 0.
	EXPECT_TRUE(game.GetGameStateObject()->ProcessInput(&key));
	game.Tick();
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_ALIVE);
	EXPECT_EQ(bike->m_vOrigin, PUPPET_START) << "back on the start";
	EXPECT_EQ(bike->m_stateFlags & zoxPuppet::STATE_DEAD, 0u);
	EXPECT_EQ(bike->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	EXPECT_FALSE(zoxGame::cHud->GetViewHud(0).m_bPlayerDied);
	EXPECT_EQ(rules->m_dwLives, 0u);
	// The key press went through the session's command, which outlives the test and would reach
	// the next one.
	zoxGame::Session().commands[0] = zoxPlayerCmd();
}

// Save ----------------------------------------------------------------------------------

// The owner's local slot read from a save picks the owner only when it names
// a local player: one beyond them (a damaged file) leaves the bike unowned.
TEST_F(PuppetTest, ASavedOwnerSlotBeyondTheLocalPlayersLeavesTheBikeUnowned) {
	Ride();
	// Saves the bike as if it had the given owner and puts the real one back before returning. The
	// bytes are copied out while the archive still exists.
	const auto save = [&](zoxPlayer* owner) {
		zoxPlayer* const kept = bike->m_pOwner;
		bike->m_pOwner = owner;
		zoxArchive archive;
		archive.Init();
		bike->Serialize(archive);
		bike->m_pOwner = kept;
		unsigned char* data = nullptr;
		int size = 0;
		archive.ToRawData(&data, &size);
		return std::vector<unsigned char>(data, data + size);
	};
	// The slot's place: where a save owned by slot 0 and an unowned one (-1) differ.
	const std::vector<unsigned char> first = save(zoxGame::cLocal->GetClientPlayer(0));
	const std::vector<unsigned char> second = save(nullptr);
	ASSERT_EQ(first.size(), second.size());
	size_t at = 0;
	// Slot 0 is stored as four zero bytes and -1 as four FF bytes, so the first difference is
	// where the slot's value begins. This finds it without knowing the save's layout; the check
	// for FF confirms it.
	while (at < first.size() && first[at] == second[at]) {
		++at;
	}
	ASSERT_LT(at, first.size());
	ASSERT_EQ(second[at], 0xFF);
	struct row_s {
		int32_t slot;
		bool owned;
	};
	// The edges of the valid range and values beyond them. The last slot counts as owned although
	// only one local player is playing: being within range is what matters. -2 is refused like -1.
	const row_s rows[] = {{0, true}, {MAX_LOCALPLAYERS - 1, true}, {MAX_LOCALPLAYERS, false}, {1000, false}, {-2, false}};
	for (const row_s& row : rows) {
		std::vector<unsigned char> bytes = first;
		// Copied with memcpy because the place found may not be aligned for an int32_t.
		std::memcpy(&bytes[at], &row.slot, sizeof(row.slot));
		zoxRefCountPtr<zoxPuppet> loaded = static_cast<zoxPuppet*>(zoxPuppet::Create());
		zoxArchive read;
		ASSERT_EQ(zoxArchive::Open(bytes.data(), bytes.size(), read), ARCHIVE_OK);
		loaded->Deserialize(read);
		EXPECT_EQ(loaded->m_pOwner != nullptr, row.owned) << "slot " << row.slot;
		if (row.owned) {
			EXPECT_EQ(loaded->m_pOwner, zoxGame::cLocal->GetClientPlayer(row.slot)) << "slot " << row.slot;
		}
	}
}

// A bike saved in flight comes back where it was, on its skin and block,
// with its state, and flies on from there.
TEST_F(PuppetTest, ASavedBikeComesBackWhereItWas) {
	Ride();
	Hold({FORWARD});
	Tick(80);
	Hold({});
	ASSERT_EQ(bike->m_dwGroup, 1u) << "in the middle room";
	// These fields get values they would not have from flying straight, so one left out of the
	// save would show up as a difference.
	bike->m_stateFlags |= zoxPuppet::STATE_HEADLIGHTS;
	bike->m_deathCamAngle = 0.75f;
	bike->m_stealthTime = 33.0f;
	bike->m_scatterTime = 12.0f;
	bike->m_viewSprings[1].target = 0.5f;
	bike->m_viewSprings[2].valueRate = 3.0f;
	const zoxVec3 where = bike->m_vOrigin;
	const zoxQuat facing = bike->m_orientation;

	zoxArchive archive;
	archive.Init();
	bike->Serialize(archive);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	std::vector<unsigned char> bytes(data, data + size);

	zoxRefCountPtr<zoxPuppet> loaded = static_cast<zoxPuppet*>(zoxPuppet::Create());
	zoxArchive read;
	ASSERT_EQ(zoxArchive::Open(bytes.data(), bytes.size(), read), ARCHIVE_OK);
	loaded->Deserialize(read);
	// Must follow Deserialize; the checks below, among them skin, block, model and the link to the
	// room, are made after both steps.
	loaded->InitTransientData();
	EXPECT_EQ(loaded->m_vOrigin, where);
	EXPECT_EQ(loaded->m_dwGroup, 1u);
	EXPECT_TRUE(loaded->IsLinkedToGroup(1));
	EXPECT_EQ(loaded->m_orientation.w, facing.w);
	ASSERT_NE(loaded->m_pSkin, nullptr);
	EXPECT_EQ(loaded->m_pSkin->name, "Skin_Didizorid");
	ASSERT_NE(loaded->m_pBikeMod, nullptr);
	EXPECT_EQ(loaded->m_pBikeMod->name, "standard");
	EXPECT_EQ(loaded->m_pOwner, player) << "the owner of the saved local slot";
	EXPECT_EQ(loaded->m_stateFlags, bike->m_stateFlags);
	EXPECT_EQ(loaded->m_startIndex, bike->m_startIndex);
	EXPECT_EQ(loaded->m_deathCamAngle, 0.75f);
	EXPECT_EQ(loaded->m_stealthTime, 33.0f);
	EXPECT_EQ(loaded->m_scatterTime, 12.0f);
	EXPECT_EQ(loaded->m_viewSprings[1].target, 0.5f);
	EXPECT_EQ(loaded->m_viewSprings[2].valueRate, 3.0f);
	EXPECT_EQ(loaded->m_speed, bike->m_speed);
	ASSERT_TRUE(loaded->m_pModel.IsValid()) << "the model named in the save";
	EXPECT_STREQ(loaded->m_pModel->m_fileName.c_str(), "models/bikes/didizorid.mx");

	// The original leaves; the restored bike flies on from the saved place.
	bike->Remove();
	bike = loaded;
	// The player still points at the bike just removed, so he is handed the restored one before it
	// is flown.
	player->m_pActor = loaded;
	Hold({FORWARD});
	Tick();
	EXPECT_GT(bike->m_vOrigin.x, where.x);
	EXPECT_LT((bike->m_vOrigin - where).Unit(), 30.0f);
}

// Power-ups -------------------------------------------------------------------------------

// The orbitals' weapon with its pool, and the pickups a bike throws out.
class PuppetPowerupTest : public PuppetTest {
protected:
	void SetUp() override {
		// The base comes first: it sets up the engine, the files and the player that the
		// definitions below are used with.
		PuppetTest::SetUp();
		DefinitionTexts::LoadPrimaryWeapons("OrbitFlarebolt { ammoDefinition flares }\n", "flares { max 40 }\n");
		// The file set lives only until the end of SetUp, so the pickup definitions have to be
		// read before it goes.
		MemoryPakFiles files;
		files.Set("defs/pickups.txt",
			"Pickup 0 { class zoxMorvaneNitroPickup model nitro }\n"
			"Pickup 1 { class zoxMorvaneGoldenPowerCellPickup model golden }\n"
			"Pickup 2 { class zoxMorvaneOrbitFlareboltPickup model orbital }\n"
			"Pickup 3 { class zoxMorvanePowerCell model cell }\n"
			"Pickup 4 { class zoxMorvaneBountyPickup model bounty }\n");
		g_cPickupInfo.OnGameStart();
		m_pPrevious = zoxSocial::cAchievements;
		zoxSocial::cAchievements = &achievements;
	}
	void TearDown() override {
		zoxSocial::cAchievements = m_pPrevious;
		// The orbitals and the cell belong to the global player; they are cleared before the base
		// takes the bike away and before the weapon definitions are replaced.
		player->RemoveAllOrbitals();
		player->m_goldenPowerCell = zoxPlayer::goldenPowerCellInfo_s();
		player->m_powerLevel = 0;
		player->m_nitroReserve = 0.0f;
		PuppetTest::TearDown();
		g_cPickupInfo.Clear();
		DefinitionTexts::LoadPrimaryWeapons("", "");
	}

	// Pickups of the class in the game, not yet removed.
	int Pickups(const char* className) {
		int count = 0;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		// The list is a ring whose head is not an object: the walk starts after it and ends on
		// coming back to it. An empty list ends at once, as the head then follows itself.
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			// The class name must match exactly, so each kind is counted for itself. Pickups
			// already asked to be removed stay in the list for a while and are skipped.
			count += object->InstanceOf(zoxMorvanePickup::info) && !object->RemoveRequested() &&
					std::string(object->GetInfo()->ClassName()) == className
				? 1
				: 0;
		}
		return count;
	}
	void ClearPickups() {
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			if (node->Owner()->InstanceOf(zoxMorvanePickup::info) && !node->Owner()->RemoveRequested()) {
				// Remove only marks the object, so the walk can go on to the next node;
				// UpdateGameObjects takes the marked ones out afterwards.
				node->Owner()->Remove();
			}
		}
		game.UpdateGameObjects();
	}

	RecordingAchievements achievements;

private:
	zoxSocialAchievements* m_pPrevious = nullptr;
};

TEST_F(PuppetPowerupTest, NitroFillsTheTankAndThenTheReserve) {
	// 90 + 30 fills the tank to 100 and passes 20 on; a reserve at 95 takes 5 of those and the
	// rest is lost. A full tank refuses the gift even when the reserve is empty.
	const struct {
		const char* name;
		float nitro;
		float reserve;
		float amount;
		bool given;
		float nitroAfter;
		float reserveAfter;
	} cases[] = {
		{"into the tank", 50.0f, 0.0f, 30.0f, true, 80.0f, 0.0f},
		{"the excess to the reserve", 90.0f, 0.0f, 30.0f, true, 100.0f, 20.0f},
		{"the reserve holds 100", 90.0f, 95.0f, 30.0f, true, 100.0f, 100.0f},
		{"a full tank takes nothing", 100.0f, 0.0f, 30.0f, false, 100.0f, 0.0f},
	};
	for (const auto& c : cases) {
		player->m_nitro = c.nitro;
		player->m_nitroReserve = c.reserve;
		EXPECT_EQ(player->GiveNitro(c.amount), c.given) << c.name;
		EXPECT_FLOAT_EQ(player->m_nitro, c.nitroAfter) << c.name;
		EXPECT_FLOAT_EQ(player->m_nitroReserve, c.reserveAfter) << c.name;
	}
}

TEST_F(PuppetPowerupTest, AmmunitionFillsItsPoolUpToTheMost) {
	// -1 stands for a pool the player has no entry for. A gift to an undefined pool must not
	// create one, which the count of 0 checks.
	const struct {
		const char* name;
		const char* pool;
		int32_t held;
		int32_t amount;
		bool given;
		int32_t after;
	} cases[] = {
		{"into an empty pool", "flares", -1, 15, true, 15},
		{"up to the most", "flares", 30, 15, true, 40},
		{"a full pool takes nothing", "flares", 40, 15, false, 40},
		{"a pool nobody defined", "sparks", -1, 15, false, -1},
	};
	for (const auto& c : cases) {
		player->m_ammo.Empty();
		// Looked up before the gift because it is the key of the player's ammunition map.
		primaryAmmoInfo_s* pool = zoxMorvaneGame::GetPrimaryAmmo(c.pool);
		if (c.held >= 0) {
			ASSERT_NE(pool, nullptr) << c.name;
			player->m_ammo.FindAdd(pool) = c.held;
		}
		EXPECT_EQ(player->GiveAmmo(zoxStr(c.pool), c.amount), c.given) << c.name;
		if (c.after < 0) {
			EXPECT_EQ(player->m_ammo.Count(), 0u) << c.name;
		} else {
			EXPECT_EQ(player->AmmoOf(pool), c.after) << c.name;
		}
	}
	player->m_ammo.Empty();
}

TEST_F(PuppetPowerupTest, ShieldIsGivenUpToTheBikesMaximum) {
	// Fullness is tested before the sign of the gift: at 128 even -20 is refused and changes
	// nothing, while at 100 it takes the shield down to 80.
	const struct {
		const char* name;
		float shield;
		float amount;
		bool given;
		float after;
	} cases[] = {
		{"up to the maximum", 100.0f, 50.0f, true, 128.0f},
		{"below it", 50.0f, 20.0f, true, 70.0f},
		{"a full shield takes nothing", 128.0f, 20.0f, false, 128.0f},
		{"a negative gift lowers it", 100.0f, -20.0f, true, 80.0f},
		{"not from a full shield", 128.0f, -20.0f, false, 128.0f},
	};
	Ride();
	for (const auto& c : cases) {
		bike->m_fShield = c.shield;
		EXPECT_EQ(player->GiveShield(c.amount), c.given) << c.name;
		EXPECT_EQ(bike->m_fShield, c.after) << c.name;
	}
}

TEST_F(PuppetPowerupTest, BurningNitroFeedsTheReserveUnlessItIsFree) {
	// What is burnt goes to the reserve: 10 - 3 = 7 in the tank and 10 + 3 = 13 in reserve. When
	// the nitro is free neither moves.
	const struct {
		const char* name;
		bool golden;
		uint32_t gameFlags;
		float nitroAfter;
		float reserveAfter;
	} cases[] = {
		{"burns", false, 0, 7.0f, 13.0f},
		{"golden power cell", true, 0, 10.0f, 10.0f},
		{"endless nitro", false, 0x200, 10.0f, 10.0f},
	};
	Ride();
	for (const auto& c : cases) {
		player->m_nitro = 10.0f;
		player->m_nitroReserve = 10.0f;
		bike->m_dwShipFlags = c.golden ? (bike->m_dwShipFlags | zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL)
									   : (bike->m_dwShipFlags & ~zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL);
		game.SetCheatFlags(c.gameFlags);
		player->ConsumeNitro(3.0f);
		EXPECT_FLOAT_EQ(player->m_nitro, c.nitroAfter) << c.name;
		EXPECT_FLOAT_EQ(player->m_nitroReserve, c.reserveAfter) << c.name;
	}
	game.SetCheatFlags(0);
	// Burning 3 from a tank of 2 stops at 0.
	player->m_nitro = 2.0f;
	bike->m_dwShipFlags &= ~zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
	player->ConsumeNitro(3.0f);
	EXPECT_EQ(player->m_nitro, 0.0f) << "never below empty";
}

TEST_F(PuppetPowerupTest, AGoldenPowerCellLendsFourOrbitalsAndGivesTheThreeBack) {
	Ride();
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE(player->GiveOrbital());
		// Different counts, 7, 8 and 9, so that the orbitals given back later can be told from
		// fresh ones with 40 and their order checked.
		player->m_cOrbitals[static_cast<uint32_t>(i)].m_ammo = 7 + i;
	}
	player->m_powerLevel = 1;
	// With 0 as the argument the cell lasts 1800 updates. It sets the three orbitals aside, puts
	// four new ones in their place and raises the power level by one.
	ASSERT_TRUE(player->GiveGoldenPowerCell(0.0f));
	EXPECT_FALSE(player->GiveGoldenPowerCell(0.0f)) << "one at a time";
	ASSERT_EQ(player->m_cOrbitals.Length(), 4u);
	for (const zoxMorvaneOrbitalWeapon& orbital : player->m_cOrbitals) {
		EXPECT_EQ(orbital.m_ammo, 40) << "fresh from the pool";
	}
	// Four orbitals share the full circle, so number 1 stands at a quarter of it.
	EXPECT_FLOAT_EQ(player->m_cOrbitals[1].m_angle, 3.14159265f / 2.0f) << "spread evenly";
	EXPECT_EQ(player->m_powerLevel, 2);
	EXPECT_NE(bike->m_dwShipFlags & zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL, 0u);

	// An orbit pickup now is banked for afterwards, not a fifth orbital.
	EXPECT_TRUE(player->GiveOrbital());
	EXPECT_EQ(player->m_cOrbitals.Length(), 4u);
	// The three saved orbitals fill places 0 to 2, so the banked one goes to place 3, with a full
	// 40.
	EXPECT_EQ(player->m_goldenPowerCell.savedOrbitalAmmo[3], 40);

	// Runs 1799 updates; the one after the loop is number 1800 and ends the cell. The power level
	// and the saved orbitals then come back, and the saved places are set to -1, meaning empty.
	for (int tick = 1; tick < 1800; ++tick) {
		player->UpdateGoldenPowerCellState();
	}
	EXPECT_EQ(player->m_cOrbitals.Length(), 4u) << "still running on tick 1799";
	player->UpdateGoldenPowerCellState();
	EXPECT_EQ(bike->m_dwShipFlags & zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL, 0u);
	ASSERT_EQ(player->m_cOrbitals.Length(), 4u) << "the three and the banked one";
	EXPECT_EQ(player->m_cOrbitals[0].m_ammo, 7);
	EXPECT_EQ(player->m_cOrbitals[1].m_ammo, 8);
	EXPECT_EQ(player->m_cOrbitals[2].m_ammo, 9);
	EXPECT_EQ(player->m_cOrbitals[3].m_ammo, 40);
	EXPECT_EQ(player->m_powerLevel, 1);
	EXPECT_EQ(player->m_goldenPowerCell.savedOrbitalAmmo[0], -1);
}

// Chosen here: with the cell's own orbitals scattered there is nothing to
// take a definition from, and the pickup is refused.
TEST_F(PuppetPowerupTest, AnOrbitPickupDuringACellWithoutOrbitalsIsRefused) {
	Ride();
	ASSERT_TRUE(player->GiveGoldenPowerCell(600.0f));
	player->RemoveAllOrbitals();
	EXPECT_FALSE(player->GiveOrbital());
	for (int32_t saved : player->m_goldenPowerCell.savedOrbitalAmmo) {
		EXPECT_EQ(saved, -1);
	}
}

TEST_F(PuppetPowerupTest, TheEighthOrbitalUnlocksItsAchievementOnce) {
	Ride();
	for (int i = 1; i <= 7; ++i) {
		ASSERT_TRUE(player->GiveOrbital());
	}
	EXPECT_TRUE(achievements.unlocked.empty());
	ASSERT_TRUE(player->GiveOrbital());
	EXPECT_FALSE(player->GiveOrbital()) << "eight at most";
	// Falling to seven and reaching eight again must not unlock it a second time, so the list
	// still has one entry.
	player->RemoveOrbital(0);
	ASSERT_TRUE(player->GiveOrbital());
	EXPECT_EQ(achievements.unlocked, std::vector<std::string>{"ACH_ORBITALS"});
}

// A scatter hit throws the rider's things out and says so: the bike
// computer when it speaks, a yellow top message when it does not; nothing
// at all under the invulnerability cheat.
TEST_F(PuppetPowerupTest, AScatterHitThrowsOutTheRidersThings) {
	zoxMorvaneHudTopMsg topMsg(player);
	player->m_pTopMsg = &topMsg;
	const float volume = zoxMorvaneGame::BikeComp().GetVolume();
	// The voice and the message exclude each other, so a row expects one or the other. Under the
	// cheat the hit has no effect at all, down to the scatter time, which stays 0.
	const struct {
		const char* name;
		uint32_t gameFlags;
		bool computer;
		int nitroPickups;
		int voices;
		uint32_t messages;
	} cases[] = {
		{"bike computer on", 0, true, 1, 1, 0},
		{"bike computer off", 0, false, 1, 0, 1},
		{"invulnerable", 0x2, true, 0, 0, 0},
	};
	for (const auto& c : cases) {
		zoxMorvaneGame::BikeComp().SetVolume(c.computer ? 1.0f : 0.0f);
		game.SetCheatFlags(c.gameFlags);
		Ride();
		player->m_nitro = 40.0f;
		device.plays.clear();
		const uint32_t firstSlot = topMsg.CurrentSlot();
		bike->OnScatter();
		EXPECT_EQ(Pickups("zoxMorvaneNitroPickup"), c.nitroPickups) << c.name;
		EXPECT_EQ(Played("BRE_SI"), c.voices) << c.name;
		EXPECT_EQ((topMsg.CurrentSlot() + zoxMorvaneHudTopMsg::MAXMESSAGES - firstSlot) % zoxMorvaneHudTopMsg::MAXMESSAGES,
			c.messages)
			<< c.name;
		if (c.messages) {
			EXPECT_EQ(topMsg.Message(firstSlot).color, zoxColor::yellow) << c.name;
		}
		EXPECT_EQ(bike->m_scatterTime, c.nitroPickups ? 60.0f : 0.0f) << c.name;
		zoxMorvaneBikeCompLocal::Instance().OnStopSounds();
		ClearPickups();
		bike->Remove();
		bike = nullptr;
	}
	game.SetCheatFlags(0);
	zoxMorvaneGame::BikeComp().SetVolume(volume);
	player->m_pTopMsg = nullptr;
}

TEST_F(PuppetTest, ASpectatingBikeIsTakenOutOfPlay) {
	Ride();
	int respawns = 0;
	// A minimal listener that counts the event through a pointer. It lives on the stack, so it has
	// to be unregistered before the test ends.
	struct counter_s {
		int* count;
		void OnRespawn() { ++*count; }
	} counter{&respawns};
	bike->m_events.Register(zoxActorEvents::OnRespawn, &counter, &counter_s::OnRespawn);
	bike->SetSpectate(true);
	EXPECT_EQ(respawns, 1);
	EXPECT_NE(bike->m_stateFlags & zoxPuppet::STATE_SPECTATING, 0u);
	EXPECT_NE(bike->m_stateFlags & zoxPuppet::STATE_DEAD, 0u) << "hidden by its player";
	EXPECT_NE(bike->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	// Spectating empties the hull, hides the bike and marks it dead, yet it sends the respawn
	// event, once.
	EXPECT_EQ(bike->m_fHull, 0.0f);
	bike->SetSpectate(false);
	EXPECT_EQ(bike->m_stateFlags & zoxPuppet::STATE_SPECTATING, 0u);
	bike->m_events.UnregisterDelegate(zoxActorEvents::OnRespawn, &counter);
}

TEST_F(PuppetPowerupTest, ScatteringThrowsOutPickupsUpToTheLimit) {
	// Nitro goes in steps of 50 while any is left: 100 takes two steps to 0, 30 takes one to -20.
	// The steps are taken even when the limit allows no more pickups, so the limited rows also end
	// at 0. The golden cell and the bounty do not count towards the limit.
	const struct {
		const char* name;
		float nitro;
		uint8_t power;
		int orbitals;
		bool golden;
		bool bounty;
		uint32_t maxItems;
		int nitroPickups;
		float nitroAfter;
		int cells;
		int orbitalPickups;
		int goldenPickups;
		int bountyPickups;
	} cases[] = {
		{"nitro 100", 100.0f, 0, 0, false, false, 10, 2, 0.0f, 0, 0, 0, 0},
		{"nitro 30", 30.0f, 0, 0, false, false, 10, 1, -20.0f, 0, 0, 0, 0},
		{"power cells, orbitals", 0.0f, 2, 3, false, false, 10, 0, 0.0f, 2, 3, 0, 0},
		// Power cells come before nitro, nitro before orbitals.
		{"the limit", 100.0f, 2, 3, false, false, 3, 1, 0.0f, 2, 0, 0, 0},
		{"nothing counted but the cell and the bounty", 100.0f, 1, 1, true, true, 0, 0, 0.0f, 0, 0, 1, 1},
	};
	for (const auto& c : cases) {
		Ride();
		player->m_nitro = c.nitro;
		for (int i = 0; i < c.orbitals; ++i) {
			player->GiveOrbital();
		}
		// Set before the cell is given, because the cell raises the level from here and gives this
		// value back when it ends.
		player->m_powerLevel = c.power;
		if (c.golden) {
			player->GiveGoldenPowerCell(0.0f);
		}
		if (c.bounty) {
			bike->m_dwShipFlags |= 0x40000;
		}
		// Taken before the scattering, since the check afterwards works out what was thrown from
		// the difference.
		const uint32_t orbitalsBefore = player->m_cOrbitals.Length();
		player->ScatterItems(c.maxItems);
		EXPECT_EQ(Pickups("zoxMorvaneNitroPickup"), c.nitroPickups) << c.name;
		EXPECT_FLOAT_EQ(player->m_nitro, c.nitroAfter) << c.name;
		EXPECT_EQ(Pickups("zoxMorvanePowerCell"), c.cells) << c.name;
		EXPECT_EQ(Pickups("zoxMorvaneOrbitFlareboltPickup"), c.orbitalPickups) << c.name;
		EXPECT_EQ(Pickups("zoxMorvaneGoldenPowerCellPickup"), c.goldenPickups) << c.name;
		EXPECT_EQ(Pickups("zoxMorvaneBountyPickup"), c.bountyPickups) << c.name;
		if (!c.golden) {
			EXPECT_EQ(player->m_powerLevel, c.power - c.cells) << c.name;
			EXPECT_EQ(player->m_cOrbitals.Length(), orbitalsBefore - static_cast<uint32_t>(c.orbitalPickups)) << c.name;
		} else {
			EXPECT_EQ(bike->m_dwShipFlags & zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL, 0u) << c.name << ": the cell ends";
			EXPECT_EQ(player->m_powerLevel, c.power) << c.name << ": its power level given back";
		}
		EXPECT_EQ(bike->m_dwShipFlags & 0x40000u, 0u) << c.name;
		ClearPickups();
		player->RemoveAllOrbitals();
		player->m_goldenPowerCell = zoxPlayer::goldenPowerCellInfo_s();
		bike->Remove();
		bike = nullptr;
	}
}

// The bike computer's remarks to a local rider, tick by tick: five kills
// in quick succession, no kills for long, staying in one place.
class PuppetRemarksTest : public PuppetTest {
protected:
	// Comparable, so that a whole list of remarks with their ticks can be checked in one go.
	struct remark_s {
		int offset;
		std::string code;
		bool operator==(const remark_s& other) const { return offset == other.offset && code == other.code; }
	};

	// Runs the handle each game tick for count ticks from offset 1; every
	// remark heard is noted with its tick and then let end.
	void Run(int count, int start, std::vector<remark_s>& heard, const std::function<void(int)>& before = nullptr) {
		zoxMorvaneBikeCompLocal& comp = zoxMorvaneBikeCompLocal::Instance();
		for (int offset = 1; offset <= count; ++offset) {
			game.Tick();
			// The remarks are timed by the game's tick count, so a tick that did not move it by
			// exactly one would spoil every later offset.
			ASSERT_EQ(game.GetTickCount() - start, offset);
			if (before) {
				before(offset);
			}
			// Only plays added by this Update are looked at; those made by the game's own tick are
			// left out.
			const size_t plays = device.plays.size();
			bike->m_mpSfx.Update();
			for (size_t i = plays; i < device.plays.size(); ++i) {
				const std::string& path = device.plays[i].path;
				// The last six characters of a path such as "BRE_CA.wav" are "CA.wav", and the
				// first two of those are the code.
				heard.push_back({offset, path.substr(path.size() - 6, 2)});
			}
			comp.OnStopSounds();
		}
	}
};

TEST_F(PuppetRemarksTest, NoKillsAndCampingAreRemarkedOnTheirTicks) {
	Ride();
	zoxMorvanePlayerMPSfxHandle& handle = bike->m_mpSfx;
	const int start = game.GetTickCount();
	player->m_kills = 1;
	handle.AddKill();
	handle.Update();
	std::vector<remark_s> heard;
	// Camping comes each 3196 ticks and the no-kill remark each 3551, though its first turn at
	// 3551 stays silent: 2 * 3551 = 7102 and 3 * 3551 = 10653. The third camping remark would fall
	// on 9588 and moves to 9593 after the "NK" before it.
	Run(10660, start, heard);
	// The first wait only arms the no-kill remark; each "NK" postpones "CA" by 5.
	const std::vector<remark_s> expected = {
		{3196, "CA"}, {6392, "CA"}, {7102, "NK"}, {9593, "CA"}, {10653, "NK"}};
	EXPECT_EQ(heard, expected);
}

TEST_F(PuppetRemarksTest, MovingAwayRestartsTheCampingWait) {
	Ride();
	zoxMorvanePlayerMPSfxHandle& handle = bike->m_mpSfx;
	const int start = game.GetTickCount();
	player->m_kills = 1;
	handle.AddKill();
	handle.Update();
	std::vector<remark_s> heard;
	// Staying put would bring "CA" at 3196. The move at 3000, made before that tick's Update,
	// starts the wait again, so the next could come no earlier than 6196, well after the run ends.
	Run(3300, start, heard, [&](int offset) {
		if (offset == 3000) {
			bike->m_vOrigin += zoxVec3(1024.0f, 0.0f, 0.0f);
		}
	});
	// Asking for front() on an empty list would be an error, but the text is put together only
	// when the check fails, and then there is a remark.
	EXPECT_TRUE(heard.empty()) << heard.front().code << " at " << heard.front().offset;
}

TEST_F(PuppetRemarksTest, FiveQuickKillsAreAMultiKillOnce) {
	const struct {
		const char* name;
		int spacing;
		// With spacing 1000 kills 1 to 5 span 4000 ticks, inside the window. At 1500 the tightest
		// five, 2 to 6, span 3 * 1500 + 1 = 4501, already too long. No remark follows the sixth
		// kill, so the count begins anew after one.
		std::vector<int> remarkAfterKill;
	} cases[] = {
		// Kill n (1-based) that the "MK" follows.
		{"within the window", 1000, {5, 10}},
		// Any five in a row (the sixth right after the fifth) span more than the window.
		{"too slow", 1500, {}},
	};
	for (const auto& c : cases) {
		Ride();
		zoxMorvanePlayerMPSfxHandle& handle = bike->m_mpSfx;
		// Both counts start from 0 for each row, because the player keeps his kills when the bike
		// is replaced.
		handle.m_maxKills = 0;
		player->m_kills = 0;
		std::vector<int> heardAfter;
		for (int kill = 1; kill <= 10; ++kill) {
			// The sixth follows the fifth at once; the rest come spaced.
			const int wait = kill == 1 || kill == 6 ? 1 : c.spacing;
			for (int t = 0; t < wait; ++t) {
				game.Tick();
			}
			// Keep the other remarks quiet: a kill was just seen, and the bike moves.
			bike->m_vOrigin.x = kill % 2 ? 600.0f : 600.0f + 2048.0f;
			player->m_kills += 1;
			handle.AddKill();
			const size_t plays = device.plays.size();
			handle.Update();
			for (size_t i = plays; i < device.plays.size(); ++i) {
				if (device.plays[i].path.find("BRE_MK") != std::string::npos) {
					heardAfter.push_back(kill);
				}
			}
			zoxMorvaneBikeCompLocal::Instance().OnStopSounds();
		}
		EXPECT_EQ(heardAfter, c.remarkAfterKill) << c.name;
		// The highest count of kills seen is kept whether or not a remark was made.
		EXPECT_EQ(handle.m_maxKills, 10) << c.name;
		bike->Remove();
		bike = nullptr;
	}
}


// The bike's camera and view ------------------------------------------------------

TEST_F(PuppetTest, TheFieldOfViewWidensWithTheAfterburnerUpToItsLimit) {
	struct row_s {
		const char* fov;
		float afterburner;
		float expected;
	};
	// At its limit the afterburner widens 90 to 135. The result is held between 8 and 179, so a
	// setting of 170 ends at 179 and one of 2 at 8.
	const row_s rows[] = {
		{"90", 0.0f, 90.0f},
		{"90", zoxPuppet::MAX_AFTERBURNER, 135.0f},
		{"170", zoxPuppet::MAX_AFTERBURNER, 179.0f},
		{"2", 0.0f, 8.0f},
	};
	zoxPuppet* ridden = Ride();
	// Force changes a global setting that no ScopedSetting guards here, so the old text is kept
	// and forced back at the end.
	const zoxStr before = zoxRenderView::cvarFOV.GetString();
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "r_fov " << row.fov << " afterburner " << row.afterburner);
		zoxRenderView::cvarFOV.Force(row.fov);
		ridden->m_afterburner = row.afterburner;
		zoxRenderView view;
		ridden->SetupView(view);
		EXPECT_FLOAT_EQ(view.m_fFOV, row.expected);
		EXPECT_FLOAT_EQ(view.m_fZFar, 50000.0f);
	}
	zoxRenderView::cvarFOV.Force(before.c_str());
}

// A reduced resolution shrinks the size the scene draws at, the width
// before the height; the picture is stretched back over the cell, so the
// projection keeps the cell's aspect whatever the two fractions are.
TEST_F(PuppetTest, AReducedResolutionShrinksTheViewButKeepsTheCellsAspect) {
	struct row_s {
		float widthFraction;
		float heightFraction;
	};
	// With 0.6 of the width, 1280 x 1024 becomes 768 x 1024, whose own ratio is 0.75. The view
	// must still report 1280 / 1024 = 1.25.
	const row_s rows[] = {{1.0f, 1.0f}, {0.6f, 1.0f}, {0.5f, 0.7f}, {0.5f, 0.5f}};
	zoxPuppet* ridden = Ride();
	ASSERT_NE(ridden->m_pOwner, nullptr);
	ridden->m_pOwner->m_viewWidth = 1280;
	ridden->m_pOwner->m_viewHeight = 1024;
	zoxResolutionScale& scale = *zoxRender::cResolutionScale;
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "fractions " << row.widthFraction << " x " << row.heightFraction);
		scale.m_fWidthFraction = row.widthFraction;
		scale.m_fHeightFraction = row.heightFraction;
		zoxRenderView view;
		ridden->SetupView(view);
		EXPECT_FLOAT_EQ(view.m_fWidth, 1280.0f * row.widthFraction);
		EXPECT_FLOAT_EQ(view.m_fHeight, 1024.0f * row.heightFraction);
		EXPECT_FLOAT_EQ(view.m_fAspect, 1.25f);
		// The projection's vertical over horizontal scale is the aspect.
		const float* p = view.m_current.projection.m;
		EXPECT_NEAR(p[5] / p[0], 1.25f, 1e-5f);
	}
	// The scale is a global object, so the last row's fractions must not stay in it.
	scale.Clear();
}

TEST_F(PuppetTest, TheCameraSitsOnTheBikeAndTheRearViewLooksBack) {
	zoxPuppet* ridden = Ride();
	// What the interpolation shows once the bike stands still.
	ridden->m_originInterpolant.Reset();
	ridden->m_rotationInterp.Reset();
	ridden->m_bankInterp.Reset();
	zoxRenderView view;
	ridden->SetupView(view);
	EXPECT_LT((view.m_vOrigin - ridden->m_vOrigin).Unit(), 0.01f);
	// In view space the bike's forward is +y, so turning that axis by the view's rotation gives
	// the direction the camera looks in.
	const zoxVec3 ahead = zoxMatrix(view.m_qRotation).TransformVector(zoxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_GT(ahead.Dot(ridden->Forward()), 0.99f) << "looks where the bike points";

	ridden->m_stateFlags |= zoxPuppet::STATE_REARVIEW;
	ridden->SetupView(view);
	const zoxVec3 behind = zoxMatrix(view.m_qRotation).TransformVector(zoxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_LT(behind.Dot(ridden->Forward()), -0.99f) << "the rear view turns half about the up axis";
}

TEST_F(PuppetTest, APullKicksTheViewInProportionToItsStrengthWithinTwentyDegrees) {
	zoxPuppet* ridden = Ride();
	// 0.6 and 0.8 make a unit vector, so the kick depends on the strength alone and not on the
	// length of the direction.
	const zoxVec3 hit = ridden->Right() * 0.6f + ridden->Up() * 0.8f;
	float targets[3][3] = {};
	const float strengths[3] = {32.0f, 64.0f, 640.0f};
	for (int i = 0; i < 3; ++i) {
		ridden->PullViewFromDirection(hit, strengths[i]);
		for (int axis = 0; axis < 3; ++axis) {
			// Each pull sets the targets anew instead of adding to them; otherwise the third could
			// not equal the second. The limit of 0.34906584 is 20 degrees in radians.
			targets[i][axis] = ridden->m_viewSprings[axis].target;
			EXPECT_LE(std::fabs(targets[i][axis]), 0.34906584f + 1e-6f);
		}
	}
	bool moved = false;
	for (int axis = 0; axis < 3; ++axis) {
		EXPECT_NEAR(targets[0][axis], targets[1][axis] * 0.5f, 1e-5f) << "axis " << axis;
		EXPECT_FLOAT_EQ(targets[2][axis], targets[1][axis]) << "64 or more is the full kick";
		moved |= targets[1][axis] != 0.0f;
	}
	// The checks above would also hold if no target ever moved, so at least one axis must have a
	// kick.
	EXPECT_TRUE(moved);
}

TEST_F(PuppetTest, TheIncomingVoiceWaitsThreeSecondsBeforeItRepeats) {
	zoxPuppet* ridden = Ride();
	ridden->AlertIncoming();
	EXPECT_FLOAT_EQ(ridden->m_incomingAlertTime, 3.0f);
	// Part of the guard time is taken away by hand. A refused alert must leave the rest as it is:
	// setting it back to 3 would keep the voice silent for as long as alerts keep coming.
	ridden->m_incomingAlertTime = 1.0f;
	ridden->AlertIncoming();
	EXPECT_FLOAT_EQ(ridden->m_incomingAlertTime, 1.0f) << "still guarded";
}

TEST_F(PuppetTest, TheHeadlightIsASpotLightFromThePool) {
	zoxPuppet* ridden = Ride();
	ridden->ToggleFlashlight();
	ASSERT_NE(ridden->m_pLight, nullptr);
	EXPECT_EQ(ridden->m_pLight->type, drawLight_s::TYPE_SPOT);
	EXPECT_FLOAT_EQ(ridden->m_pLight->cone, 0.8191521f);
	EXPECT_FLOAT_EQ(ridden->m_pLight->radius, 2656.3284f);
	EXPECT_EQ(ridden->m_pLight->color, zoxColor(192, 192, 192, 255));
	EXPECT_EQ(ridden->m_pLight->group, ridden->m_dwGroup);
	// Gives the light back before the test ends instead of leaving it with the bike.
	ridden->ClearLightObject();
}

}
