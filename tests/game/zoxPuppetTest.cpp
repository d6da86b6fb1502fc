// The bike in the rooms fixture "chain" (three 1024-unit rooms along x, 512
// high, joined by openings at y 384..640, z 0..384; start 0 at (512, 512,
// 256) facing +x): spawned on its rider's skin with the stock handling
// blocks, flown by its owner's command, put back inside the level by its
// position ring, and the bike computer's multiplayer remarks heard through
// a recording sound device.
#include "game/zoxPuppet.h"

#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "framework/zoxException.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxBikeDefinitions.h"
#include "game/zoxGameInstance.h"
#include "game/zoxMorvaneBikeCompLocal.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxMorvaneSFXLocal.h"
#include "game/zoxPlayer.h"
#include "game/zoxSaveManager.h"
#include "renderer/zoxRenderView.h"
#include "support/BikeSkins.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/NullEngine.h"
#include "support/RecordingAudioDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern zoxCvar g_desiredlocalplayers;
extern zoxCvar cl_banking;
extern zoxCvar cl_autolevel;
extern zoxCvar g_bikecompname;

namespace {

// Each value is both the bit number in m_buttons and the index into m_heldTime.
enum action_e {
	FORWARD = 2, BACKWARD = 3, NITRO = 8, ROLLLEFT = 9, ROLLRIGHT = 10,
};

// The stock block's values, as the handling keys' defaults give them.
constexpr float STEP = 0.065f * 13.312499f;
// The share of the thrust that is left after one tick's damping.
constexpr float KEEP = 1.0f - 0.0611f;
constexpr float TURBO_STEP = 0.13f * 26.624998f;
// The most a bike may reach with nitro, 26.625 units per tick.
constexpr float TOP_VELOCITY = 2.0f * 13.312499f;

const zoxVec3 START(512.0f, 512.0f, 256.0f);
// Beyond room 0's west wall.
const zoxVec3 OUTSIDE(-300.0f, 512.0f, 256.0f);

// Sounds the bike plays, by sound id.
const int SOUNDS[] = {48, 73, 75, 76, 81, 88, 98};

// A minimal definition with a single wave whose name carries the id, so that Played can tell the
// sounds apart by path.
std::string Shader(int type) {
	return "sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
		" weight = 1 { wavefile = \"s" + std::to_string(type) + ".wav\" latentVolume = 1 } }\n";
}

std::vector<uint8_t> Bytes(const std::string& text) {
	return std::vector<uint8_t>(text.begin(), text.end());
}

// The game's errors outside play reach the engine: thrown back to the test.
class EngineClock : public NullEngine {
public:
	// Takes the place of the global engine and keeps the old one, which the destructor puts back.
	EngineClock() : m_pPrevious(zox::cEngine) { zox::cEngine = this; }
	~EngineClock() { zox::cEngine = m_pPrevious; }
	// Does not return, as the declaration promises: the formatted text leaves as an exception that
	// a test can catch. Text beyond the buffer is cut off.
	[[noreturn]] void GameThreadError(const char* format, ...) override {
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

class PuppetTest : public ::testing::Test {
protected:
	void SetUp() override {
		g_desiredlocalplayers.Force("1");
		// A pending state takes effect on the next game tick, so the two calls belong together.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetGameMode(0);
		game.NewGameModeObject();
		// Loads the three-room fixture; the later steps and the tests rely on its rooms and its
		// single start.
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
		zoxMorvaneGame::GetLevel().Reset(&level);
		for (int id : SOUNDS) {
			// The definitions have to be on disk before the sound system's OnGameStart below reads
			// them.
			ASSERT_TRUE(harness.WriteFile("sounds/shaders/s" + std::to_string(id) + ".zsnd", Bytes(Shader(id))));
		}
		// Written before g_cBikeCompDefs is started, for the same reason.
		ASSERT_TRUE(harness.WriteFile("defs/bikeComputerVoices.txt", Bytes("onboard { prefix BRE bEnglish 1 }\n")));
		for (const char* code : {"MK", "NK", "CA"}) {
			// Four bytes are enough, because the recording device notes the path and plays
			// nothing.
			ASSERT_TRUE(harness.WriteFile(std::string("sounds/bikecomp/BRE_") + code + ".wav", Bytes("RIFF")));
		}
		// The definitions are global; clearing them first keeps those of an earlier test out.
		g_cBikeCompDefs.Clear();
		g_cBikeCompDefs.OnGameStart();
		g_bikecompname.Force("BRE");
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		// The player slots belong to the game and outlive a test, so each one starts over here.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		player = game.GetClientPlayer(0);
		// The owner has to be active and in the game before its bike is ridden.
		player->m_state = zoxPlayer::STATE_ACTIVE;
		player->m_bInGame = true;
		cl_banking.Force("1");
		cl_autolevel.Force("1");
	}

	void TearDown() override {
		// Sounds are stopped first, while the recording device and the bike still exist.
		zoxMorvaneBikeCompLocal::Instance().OnStopSounds();
		zoxMorvaneSFXLocal::Instance().KillAllSounds();
		// The player outlives the test, so its command, nitro and kills are cleared for the next
		// one.
		player->m_cmd = zoxPlayerCmd();
		player->m_nitro = 0.0f;
		player->m_kills = 0;
		// Tests that ride several bikes in turn drop the last one themselves, so there may be none
		// left.
		if (bike.IsValid()) {
			bike->Remove();
			bike = nullptr;
		}
		player->m_pActor = nullptr;
		game.UpdateGameObjects();
		// The level is a member of the fixture; the game has to let go of it before the fixture is
		// destroyed.
		zoxMorvaneGame::GetLevel().Release();
		g_cBikeCompDefs.Clear();
		cl_banking.Force("1");
		cl_autolevel.Force("1");
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxSaveManager::ClearObjects();
	}

	// Made as the play loop makes a local player's bike.
	zoxPuppet* Ride() {
		// The owner comes before Spawn, because Spawn takes the skin from the player. The start is
		// set last and places the spawned bike. The fixture keeps the reference; the returned
		// pointer is good until the bike is dropped.
		bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bike->SetOwner(game.GetClientPlayerID(0));
		bike->Spawn();
		EXPECT_TRUE(bike->SetPlayerStart(0));
		return bike.Get();
	}

	// Replaces the buttons held before instead of adding to them. FORWARD and NITRO together give
	// the bits 0x4 and 0x100, so 0x104.
	void Hold(std::initializer_list<int> actions) {
		player->m_cmd.m_buttons = 0;
		for (int action : actions) {
			player->m_cmd.m_buttons = static_cast<uint16_t>(player->m_cmd.m_buttons | (1u << action));
			player->m_cmd.m_heldTime[action] = 1;
		}
	}

	void Tick(int count = 1) {
		// Ticks the bike alone. The game's own tick count stands still, so tests of timed remarks
		// call game.Tick instead.
		for (int i = 0; i < count; ++i) {
			bike->Tick();
		}
	}

	// Counts every recorded start whose path contains the name, since the last time the record was
	// cleared.
	int Played(const std::string& wave) const {
		int count = 0;
		for (const RecordingAudioDevice::play_s& play : device.plays) {
			count += play.path.find(wave) != std::string::npos ? 1 : 0;
		}
		return count;
	}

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
	EXPECT_EQ(ridden->m_vOrigin, START);
	EXPECT_EQ(ridden->m_dwGroup, 0u);
	EXPECT_EQ(ridden->m_startIndex, 0);
	EXPECT_NEAR(ridden->Forward().x, 1.0f, 1e-4f) << "facing the start's direction";
	EXPECT_TRUE(ridden->IsLinkedToGroup(0));
	// Only index 0 exists. A refused start resets the index but must not move the bike.
	EXPECT_FALSE(ridden->SetPlayerStart(1)) << "the fixture has one start";
	EXPECT_EQ(ridden->m_startIndex, -1);
	EXPECT_EQ(ridden->m_vOrigin, START) << "left where it was";
}

// A skin whose block is not defined is refused at spawn, naming both.
TEST_F(PuppetTest, ASkinWithoutItsBlockIsRefusedAtSpawn) {
	// The skin itself is found, but it names a handling block that nobody defines, so the error
	// can name both.
	ScopedBikeSkins broken("", "Skin_Broken\n{\n\tbikeMod missing\n}\n");
	player->m_skin = "Skin_Broken";
	bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
	bike->SetOwner(game.GetClientPlayerID(0));
	try {
		bike->Spawn();
		// Reached only if Spawn returns normally.
		ADD_FAILURE() << "spawned without a handling block";
	} catch (const zoxException& error) {
		const std::string text = error.GetMessage();
		EXPECT_NE(text.find("Skin_Broken"), std::string::npos) << text;
		EXPECT_NE(text.find("missing"), std::string::npos) << text;
	}
	player->m_skin = "Skin_Nobody";
	try {
		// The same bike is spawned again after the first refusal, this time with a skin name that
		// is not defined at all.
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
	// The step is damped in the same tick it is added: 0.8653 * 0.9389 = 0.8124.
	EXPECT_NEAR(bike->m_vAxisSpeeds.y, STEP * KEEP, 1e-4f) << "one step, damped";
	Tick(99);
	// Each tick computes (v + STEP) * KEEP, which settles where STEP * KEEP / (1 - KEEP) = 0.8124
	// / 0.0611 = 13.30. After 100 ticks less than 0.2% of the way is left. The speed of 14.16 is
	// the same value before damping, 13.30 / 0.9389.
	EXPECT_NEAR(bike->m_vAxisSpeeds.y, 13.30f, 0.05f);
	EXPECT_NEAR(bike->m_speed, 14.16f, 0.05f);
	// The speed is a fast length, good to about three decimals.
	EXPECT_NEAR(bike->m_vVelocity.x, bike->m_speed, 0.02f) << "straight along the start's direction";
	EXPECT_FLOAT_EQ(bike->m_statThrust[1], 1.0f) << "the forward statistic is clamped at full";
}

TEST_F(PuppetTest, NitroKeepsTheVelocityWithinTwiceTheTopSpeed) {
	Ride();
	player->m_nitro = 100.0f;
	Hold({NITRO});
	float fastest = 0.0f;
	for (int tick = 0; tick < 60; ++tick) {
		Tick();
		// Lengths use the fast inverse square root, good to about three decimals.
		ASSERT_LE(bike->m_speed, TOP_VELOCITY * 1.002f) << tick;
		fastest = std::fmax(fastest, bike->m_speed);
	}
	// Without this a bike that barely moved would pass the upper limit above.
	EXPECT_GT(fastest, TOP_VELOCITY * 0.99f) << "the limit is reached";
	// Each tick burns a twelfth of a unit, so 60 ticks cost 5 and leave 95.
	EXPECT_NEAR(player->m_nitro, 100.0f - 60.0f / 12.0f, 1e-3f);
	// The value grows by 1 per tick from 0 and is held at 45, so after 60 ticks it stands at the
	// limit.
	EXPECT_FLOAT_EQ(bike->m_afterburner, 45.0f);
	EXPECT_EQ(Played("s48.wav"), 1) << "the afterburner sound starts once";
}

TEST_F(PuppetTest, NitroThrustsOnlyWithNitroOrTheGoldenCell) {
	// With an empty tank the button still thrusts, but only by the ordinary forward step. The
	// golden cell gives the full turbo step and burns nothing.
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
		Ride();
		player->m_nitro = c.nitro;
		if (c.golden) {
			bike->m_dwShipFlags |= zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
		}
		// The device keeps recording through all the cases, so each one counts from an empty
		// record.
		device.plays.clear();
		Hold({NITRO});
		Tick();
		EXPECT_NEAR(bike->m_vAxisSpeeds.y, c.thrust * KEEP, 1e-4f) << c.name;
		EXPECT_NEAR(player->m_nitro, c.nitroAfter, 1e-5f) << c.name;
		// Exact, because thrust was copied from this same constant.
		const bool burned = c.thrust == TURBO_STEP;
		EXPECT_EQ(bike->m_afterburner, burned ? 1.0f : 0.0f) << c.name;
		EXPECT_EQ(Played("s48.wav"), burned ? 1 : 0) << c.name;
		EXPECT_EQ(bike->m_stateFlags & zoxPuppet::STATE_NITRO, 0u) << c.name;
		// Each case needs a bike at rest, so the old one is removed before the next Ride.
		bike->Remove();
		bike = nullptr;
	}
}

TEST_F(PuppetTest, RollLeftWinsOverRollRight) {
	// One step of the roll after its damping: 0.25 * 2.21875 * 0.8 = 0.44375, positive to the
	// left.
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
	const struct {
		const char* banking;
		const char* autolevel;
		bool rolling;
		bool banks;
		// Auto-levelling starts at full strength, and one tick of rolling takes 0.05 off it. With
		// the setting off it is 0 whether the bike rolls or not.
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
		cl_banking.Force(c.banking);
		cl_autolevel.Force(c.autolevel);
		Ride();
		if (c.rolling) {
			Hold({ROLLLEFT});
		}
		// A slight turn, without which there would be nothing to bank into.
		player->m_cmd.m_yaw = 0.01f;
		Tick();
		EXPECT_EQ(bike->m_bank > 0.0f, c.banks) << name;
		if (!c.banks) {
			// The comparison above would also accept a negative bank; this one asks for none at
			// all.
			EXPECT_EQ(bike->m_bank, 0.0f) << name;
		}
		EXPECT_NEAR(bike->m_fAutoLevelRate, c.strength, 1e-5f) << name;
		// The command belongs to the player, so a held roll would carry over to the next case's
		// bike.
		player->m_cmd = zoxPlayerCmd();
		bike->Remove();
		bike = nullptr;
	}
}

TEST_F(PuppetTest, AfterAResetTheControlsStayLockedAndTheBikeInvulnerable) {
	Ride();
	bike->Reset();
	EXPECT_EQ(bike->m_stateFlags, zoxPuppet::STATE_CONTROLS_LOCKED);
	// Both bits have to be set, not just one of them.
	EXPECT_EQ(bike->m_dwShipFlags & 0x2100u, 0x2100u);
	Hold({FORWARD});
	int firstThrust = 0;
	int lastInvulnerable = 0;
	// Runs past the sixtieth tick, so the last protected tick is really followed by unprotected
	// ones.
	for (int tick = 1; tick <= 70; ++tick) {
		Tick();
		// Keeps only the first tick with thrust. FORWARD is held from the start, so the lock alone
		// explains the delay.
		if (firstThrust == 0 && bike->m_vAxisSpeeds.y > 0.0f) {
			firstThrust = tick;
		}
		if (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_INVULNERABLE) {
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
	// The limit ends the loop if the bike gets stuck; the check after it then fails on the group.
	for (; ticks < 300 && bike->m_dwGroup != 2; ++ticks) {
		Tick();
		// Position and group have to change together: the bike must lie inside the tree of the
		// very group it claims.
		ASSERT_TRUE(level.InsideBSP(bike->m_vOrigin, static_cast<int>(bike->m_dwGroup))) << ticks;
		ASSERT_GE(bike->m_dwGroup, highestGroup) << "never back";
		highestGroup = bike->m_dwGroup;
	}
	EXPECT_EQ(bike->m_dwGroup, 2u);
	// Two rooms of 1024 units lie before the last one, so its first x is 2048.
	EXPECT_GT(bike->m_vOrigin.x, 2048.0f);
	EXPECT_TRUE(level.Group(2).visited) << "local player 0's bike marks the rooms it visits";
	// On until the far wall stops it.
	Tick(200);
	EXPECT_EQ(bike->m_dwGroup, 2u);
	// The wall is at 3072 and the bike stops at least its radius before it, give or take one unit.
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
		// Restoring steps the count back to the slot that was used. After a and b the count is 2;
		// b sits in slot 1, so it becomes 1 and the next sample overwrites that slot. When no slot
		// was usable it is 0.
		uint32_t writeCount;
		int sounds;
	} cases[] = {
		{"inside stays", {a, b}, b + zoxVec3(10, 0, 0), false, false, b + zoxVec3(10, 0, 0), 2, 0},
		{"newest inside", {a, b}, OUTSIDE, false, true, b, 1, 1},
		{"newest outside is skipped", {a, b, OUTSIDE}, OUTSIDE, false, true, b, 1, 1},
		{"every slot outside: the first start", {}, OUTSIDE, false, true, START, 0, 0},
		{"no start: left where it is", {}, OUTSIDE, true, true, OUTSIDE, 0, 0},
	};
	for (const auto& c : cases) {
		Ride();
		// Part of the bike, so it has to be fetched again for each new one.
		zoxMorvanePlayerPositionBackup& ring = bike->m_positionBackup;
		// Reset fills every slot with the bike's current position. Moving the bike out first
		// leaves no slot that is inside.
		if (c.stored.empty()) {
			bike->m_vOrigin = OUTSIDE;
		}
		ring.Reset(bike.Get());
		for (const zoxVec3& at : c.stored) {
			bike->m_vOrigin = at;
			// Appends the position the bike has at this moment.
			ring += bike.Get();
		}
		zoxArray<levelStartPos_s> starts;
		if (c.noStarts) {
			// The starts are copied before the level's list is emptied and put back at the end of
			// the case, since later rides need them.
			starts = level.m_startPositions;
			level.m_startPositions.Empty();
		}
		bike->m_vOrigin = c.bikeAt;
		device.plays.clear();
		// True means that the bike was found outside, even when there is no start to put it on and
		// it stays where it is.
		EXPECT_EQ(ring.RestorePosition(bike.Get()), c.restored) << c.name;
		EXPECT_EQ(bike->m_vOrigin, c.expected) << c.name;
		EXPECT_EQ(bike->m_dwGroup, 0u) << c.name;
		EXPECT_EQ(ring.m_writeCount, c.writeCount) << c.name;
		// The sound goes with a return to a stored position, not with the fallback to a start.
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
	// A few ticks in play, but too few for the first sample, so the ring still holds nothing but
	// the spawn.
	Tick(3);
	bike->m_vOrigin = OUTSIDE;
	Tick();
	EXPECT_EQ(bike->m_vOrigin, START);
	EXPECT_EQ(bike->m_dwGroup, 0u);
	// Samples every 32 ticks while inside.
	bike->m_vOrigin = zoxVec3(600.0f, 500.0f, 256.0f);
	// Makes the next sample land in slot 0, where the checks below look for it.
	bike->m_positionBackup.m_writeCount = 0;
	// Stops one tick before the counter reaches a multiple of 32, so the single Tick after the
	// loop takes exactly one sample.
	while (bike->m_iTickCounter % 32 != 31) {
		Tick();
	}
	Tick();
	EXPECT_EQ(bike->m_positionBackup.m_writeCount, 1u);
	EXPECT_EQ(bike->m_positionBackup.m_positions[0].origin, bike->m_vOrigin);
}

// The bike computer's remarks to a local rider, tick by tick: five kills
// in quick succession, no kills for long, staying in one place.
class PuppetRemarksTest : public PuppetTest {
protected:
	struct remark_s {
		int offset;
		std::string code;
		// Lets the heard and the expected lists be compared as whole vectors.
		bool operator==(const remark_s& other) const { return offset == other.offset && code == other.code; }
	};

	// Runs the handle each game tick for count ticks from offset 1; every
	// remark heard is noted with its tick and then let end.
	void Run(int count, int start, std::vector<remark_s>& heard, const std::function<void(int)>& before = nullptr) {
		zoxMorvaneBikeCompLocal& comp = zoxMorvaneBikeCompLocal::Instance();
		for (int offset = 1; offset <= count; ++offset) {
			// The clock moves first, then the hook may change the bike, and only then does the
			// handle look at both.
			game.Tick();
			// Guards the offsets: if the game stopped counting, the expected ticks would mean
			// nothing. A failure leaves only Run, not the calling test.
			ASSERT_EQ(game.GetTickCount() - start, offset);
			if (before) {
				before(offset);
			}
			const size_t plays = device.plays.size();
			bike->m_mpSfx.Update();
			for (size_t i = plays; i < device.plays.size(); ++i) {
				const std::string& path = device.plays[i].path;
				// The paths end in the code and ".wav", six characters together, so the two
				// letters start six from the end: "BRE_NK.wav" gives "NK".
				heard.push_back({offset, path.substr(path.size() - 6, 2)});
			}
			// Ends the voice at once, so a remark still playing does not hold up the next.
			comp.OnStopSounds();
		}
	}
};

TEST_F(PuppetRemarksTest, NoKillsAndCampingAreRemarkedOnTheirTicks) {
	Ride();
	zoxMorvanePlayerMPSfxHandle& handle = bike->m_mpSfx;
	const int start = game.GetTickCount();
	// One kill, seen at offset 0, starts the waits that the ticks below are counted from.
	player->m_kills = 1;
	handle.AddKill();
	handle.Update();
	std::vector<remark_s> heard;
	// Ends just after the last remark expected at 10653.
	Run(10660, start, heard);
	// The first wait only arms the no-kill remark; each "NK" postpones "CA" by 5.
	const std::vector<remark_s> expected = {
		{3196, "CA"}, {6392, "CA"}, {7102, "NK"}, {9593, "CA"}, {10653, "NK"}};
	// The "NK" ticks are multiples of 3551, and the one at 3551 itself is silent. "CA" comes every
	// 3196 ticks, apart from the delay: 6392 + 3196 + 5 = 9593.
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
	Run(3300, start, heard, [&](int offset) {
		// Shortly before the remark due at 3196. The new wait would end long after the run's 3300
		// ticks, and the first kill wait has not run out either, so nothing may be heard.
		if (offset == 3000) {
			bike->m_vOrigin += zoxVec3(1024.0f, 0.0f, 0.0f);
		}
	});
	// The message is built only when the check fails, so front() is never called on an empty list.
	EXPECT_TRUE(heard.empty()) << heard.front().code << " at " << heard.front().offset;
}

TEST_F(PuppetRemarksTest, FiveQuickKillsAreAMultiKillOnce) {
	const struct {
		const char* name;
		int spacing;
		// At a spacing of 1000, five kills span 4000 ticks, and the sixth stays silent although
		// kills 2 to 6 lie even closer: a remark uses up the kills it counted. At 1500 the
		// tightest five, such as 2 to 6, span 3 * 1500 + 1 = 4501 ticks.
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
		// The kill record starts over together with the player's count, since both are compared at
		// the end.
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
			// The player's count goes up before the handle is told, as it reads the total from
			// there.
			player->m_kills += 1;
			handle.AddKill();
			const size_t plays = device.plays.size();
			handle.Update();
			for (size_t i = plays; i < device.plays.size(); ++i) {
				if (device.plays[i].path.find("BRE_MK") != std::string::npos) {
					heardAfter.push_back(kill);
				}
			}
			// The voice is ended after each kill, so it cannot hide a later one.
			zoxMorvaneBikeCompLocal::Instance().OnStopSounds();
		}
		EXPECT_EQ(heardAfter, c.remarkAfterKill) << c.name;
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
	// Full afterburner widens the setting by half: 90 becomes 135, while 170 would become 255 and
	// is held at 179. At the low end a setting of 2 is raised to 8.
	const row_s rows[] = {
		{"90", 0.0f, 90.0f},
		{"90", zoxPuppet::MAX_AFTERBURNER, 135.0f},
		{"170", zoxPuppet::MAX_AFTERBURNER, 179.0f},
		{"2", 0.0f, 8.0f},
	};
	zoxPuppet* ridden = Ride();
	// The setting is shared by the whole program, so its text is kept and put back after the rows.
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

TEST_F(PuppetTest, TheCameraSitsOnTheBikeAndTheRearViewLooksBack) {
	zoxPuppet* ridden = Ride();
	// What the interpolation shows once the bike stands still.
	ridden->m_originInterpolant.Reset();
	ridden->m_rotationInterp.Reset();
	ridden->m_bankInterp.Reset();
	zoxRenderView view;
	ridden->SetupView(view);
	EXPECT_LT((view.m_vOrigin - ridden->m_vOrigin).Unit(), 0.01f);
	// The view looks along its own +y, so turning that vector gives the direction of sight.
	const zoxVec3 ahead = zoxMatrix(view.m_qRotation).TransformVector(zoxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_GT(ahead.Dot(ridden->Forward()), 0.99f) << "looks where the bike points";

	// Only the flag changes between the two views, so the half turn comes from it alone.
	ridden->m_stateFlags |= zoxPuppet::STATE_REARVIEW;
	ridden->SetupView(view);
	const zoxVec3 behind = zoxMatrix(view.m_qRotation).TransformVector(zoxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_LT(behind.Dot(ridden->Forward()), -0.99f) << "the rear view turns half about the up axis";
}

TEST_F(PuppetTest, APullKicksTheViewInProportionToItsStrengthWithinTwentyDegrees) {
	zoxPuppet* ridden = Ride();
	// A unit vector, since 0.36 + 0.64 = 1, placed off the axes so that more than one spring is
	// touched.
	const zoxVec3 hit = ridden->Right() * 0.6f + ridden->Up() * 0.8f;
	float targets[3][3] = {};
	const float strengths[3] = {32.0f, 64.0f, 640.0f};
	for (int i = 0; i < 3; ++i) {
		ridden->PullViewFromDirection(hit, strengths[i]);
		for (int axis = 0; axis < 3; ++axis) {
			targets[i][axis] = ridden->m_viewSprings[axis].target;
			// The limit is 20 degrees in radians.
			EXPECT_LE(std::fabs(targets[i][axis]), 0.34906584f + 1e-6f);
		}
	}
	bool moved = false;
	for (int axis = 0; axis < 3; ++axis) {
		// 32 is half of the full strength 64, and 640 is cut to 64. The third pull gives the same
		// targets as the second, so a pull replaces the target and does not add to it.
		EXPECT_NEAR(targets[0][axis], targets[1][axis] * 0.5f, 1e-5f) << "axis " << axis;
		EXPECT_FLOAT_EQ(targets[2][axis], targets[1][axis]) << "64 or more is the full kick";
		moved |= targets[1][axis] != 0.0f;
	}
	// Targets that were all zero would pass the comparisons above.
	EXPECT_TRUE(moved);
}

TEST_F(PuppetTest, TheIncomingVoiceWaitsThreeSecondsBeforeItRepeats) {
	zoxPuppet* ridden = Ride();
	ridden->AlertIncoming();
	EXPECT_FLOAT_EQ(ridden->m_incomingAlertTime, 3.0f);
	// Set to a value the call would not choose itself, so an unwanted restart would show as 3.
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
	// The light is filed under the bike's own room.
	EXPECT_EQ(ridden->m_pLight->group, ridden->m_dwGroup);
	// The light pool is shared and limited, so the bike gives its light up before the test ends.
	ridden->ClearLightObject();
}

}
