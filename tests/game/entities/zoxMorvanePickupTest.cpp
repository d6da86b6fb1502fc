// Pickups in the rooms fixture "chain" (three 1024-unit rooms along x, 512
// high; the first room is group 0): made by SpawnPickup from definitions of
// the test's own, taken by bikes that fly onto them in the game's object
// tick, heard through a recording sound device and read from the players'
// top-message widgets.
#include "game/framework/zoxMorvanePsychedelic.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/entities/zoxMorvanePickup.h"

#include "core/zoxArchive.h"
#include "core/zoxEngine.h"
#include "game/framework/zoxGameSession.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickupKinds.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/level/zoxMorvaneLevelDataLocal.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/BikeSkins.h"
#include "support/CollisionLevels.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/NullEngine.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"
#include "support/WeaponTexts.h"
#include "zoxMXWriter.h"
#include "zoxPICWriter.h"
#include "zoxTRGWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The game's definitions as the tests use them. Texts without "$" are shown
// as they are, so what a player is told can be read back.
const char* const PICKUP_DEFINITIONS =
	"Pickup 0 { class zoxMorvaneShieldPickup model shield giveAmount 25 message \"Shield\" "
	"rejectMessage \"no room for $itemname$\" messageSfx 5 rejectSfx 6 }\n"
	"Pickup 1 { class zoxMorvaneNitroPickup model nitro message \"Nitro\" rejectMessage \"tank full\" }\n"
	"Pickup 2 { class zoxMorvaneAmmoPickup model ammo ammoDef cells giveAmount 250 message \"Cells\" "
	"rejectMessage \"full\" }\n"
	"Pickup 3 { class zoxMorvanePrimaryWeaponPickup model laser weaponDef laser message \"Laser\" "
	"rejectMessage \"have it\" bSpawnLight 1 lightRadius 40 lightColor \"255 200 80\" }\n"
	"Pickup 4 { class zoxMorvaneSecondaryWeaponPickup model seeker weaponDef seeker message \"Seeker\" "
	"rejectMessage \"full\" }\n"
	"Pickup 5 { class zoxMorvaneOrbitFlareboltPickup model orbital message \"Orbital\" rejectMessage \"full\" }\n"
	"Pickup 6 { class zoxMorvaneGoldenPowerCellPickup model golden message \"Golden\" rejectMessage \"running\" }\n"
	"Pickup 7 { class zoxMorvaneStealthPickup model stealth message \"Stealth\" rejectMessage \"hidden already\" }\n"
	"Pickup 8 { class zoxMorvaneInvulnerabilityPickup model invul message \"Invulnerable\" "
	"rejectMessage \"safe already\" }\n"
	"Pickup 9 { class zoxMorvanePowerCell model cell message \"level $level$\" messageFull \"all power\" "
	"rejectMessage \"maxed\" }\n"
	"Pickup 10 { class zoxMorvaneGoldBarPickup model gold message \"Gold\" }\n"
	"Pickup 11 { class zoxMorvaneExtraLifePickup model life message \"Life\" }\n"
	"Pickup 12 { class zoxMorvaneCrystalPickup model crystal message \"Crystal\" }\n"
	"Pickup 13 { class zoxMorvaneAutomapPickup model map message \"Map\" }\n"
	"Pickup 14 { class zoxMorvaneFlagPickup model flag message \"Flag\" }\n"
	"Pickup 15 { class zoxMorvaneBountyPickup model bounty message \"Bounty\" }\n"
	"Pickup 16 { class zoxMorvaneFlagRedPickup model red message \"Red\" }\n"
	"Pickup 17 { class zoxMorvaneFlagBluePickup model blue message \"Blue\" }\n"
	"Pickup 18 { class zoxMorvanePickup model \"models/pickups/missing.mx\" message \"Nothing\" }\n"
	"Pickup 19 { class zoxMorvaneFlagTeamPickup model team message \"Team\" }\n"
	"Pickup 20 { class zoxMorvaneShieldPickup model \"models/pickups/box.mx\" message \"Boxed\" }\n";

enum pickupNumber_e {
	SHIELD = 0, NITRO, AMMO, PRIMARY, SECONDARY, ORBITAL, GOLDEN, STEALTH, INVUL, POWER_CELL, GOLD, LIFE,
	CRYSTAL, AUTOMAP, FLAG, BOUNTY, RED_FLAG, BLUE_FLAG, MISSING_MODEL, ABSTRACT_TEAM, BOXED
};

// The shaders of the sounds the pickups play, by sound id.
struct sound_s {
	int id;
	const char* wave;
};
const sound_s SOUNDS[] = {
	{999, "general.wav"}, {5, "announce.wav"}, {6, "refuse.wav"}, {52, "default.wav"},
	{60, "appear.wav"}, {32, "vanish.wav"},
};

std::string Shader(int type, const char* wave) {
	return "sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
		" weight = 1 { wavefile = \"" + wave + "\" latentVolume = 1 } }\n";
}

// Every pickup message the game sends, as text.
class RecordingMessages final : public zoxNetworkMessages {
public:
	RecordingMessages() : m_pPrevious(zoxNetworkMessages::cMessages) { zoxNetworkMessages::cMessages = this; }
	~RecordingMessages() override { zoxNetworkMessages::cMessages = m_pPrevious; }

	void PlayerInputClient() override {}
	void PlayerInputServer() override {}
	void AddPlayer(int32_t) override {}
	void RemovePlayer(int32_t, const char*) override {}
	int16_t SpawnPickup(zoxGameObject*, int16_t netId, int32_t definition, const zoxVec3&, uint32_t group, const zoxVec3&, float,
		bool appear, float life) override {
		const int16_t id = netId >= 0 ? netId : m_next++;
		sent.push_back("13 id " + std::to_string(id) + " def " + std::to_string(definition) + " group " +
			std::to_string(group) + (appear ? " appear" : "") + " life " + std::to_string(static_cast<int>(life)));
		return id;
	}
	int16_t OnPickup(int16_t netId, int32_t player) override {
		if (netId >= 0) {
			sent.push_back("14 id " + std::to_string(netId) + " player " + std::to_string(player));
		}
		return -1;
	}
	void PickupDisappear(int16_t netId) override {
		if (netId >= 0) {
			sent.push_back("15 id " + std::to_string(netId));
		}
	}
	int16_t PickupKill(int16_t netId) override {
		if (netId >= 0) {
			sent.push_back("16 id " + std::to_string(netId));
		}
		return -1;
	}
	void UpdatePostion(int16_t netId, const zoxVec3&, uint32_t group) override {
		sent.push_back("23 id " + std::to_string(netId) + " group " + std::to_string(group));
	}

	std::vector<std::string> sent;

private:
	zoxNetworkMessages* m_pPrevious;
	int16_t m_next = 40;
};

class EngineClock : public NullEngine {
public:
	EngineClock() : m_pPrevious(zox::cEngine) { zox::cEngine = this; }
	~EngineClock() { zox::cEngine = m_pPrevious; }

private:
	zoxEngine* m_pPrevious;
};

// The weapon tables' limits.
constexpr int32_t CELLS_MAX = 1000;
constexpr int32_t SEEKER_MAX = 20;

const zoxVec3 ROOM_CENTRE(512.0f, 512.0f, 256.0f);
// A bike waiting here is out of every pickup's reach at the centre.
const zoxVec3 ROOM_CORNER(150.0f, 150.0f, 256.0f);

class PickupTest : public ::testing::Test {
protected:
	void SetUp() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetGameMode(0);
		game.NewGameModeObject();
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
		zoxMorvaneGame::GetLevel().Reset(&level);
		{
			MemoryPakFiles files;
			files.Set("defs/pickups.txt", PICKUP_DEFINITIONS);
			g_cPickupInfo.OnGameStart();
		}
		// The pools, a laser, the orbitals' weapon and a seeker.
		WeaponTexts::Load(("cells { max " + std::to_string(CELLS_MAX) + " }\nflares { max 40 }\n").c_str(),
			"laser { selectSlot 0 ammoDefinition cells }\nOrbitFlarebolt { selectSlot 1 ammoDefinition flares }\n",
			("seeker { selectSlot 0 maxAmmo " + std::to_string(SEEKER_MAX) + " }\n").c_str());
		for (const sound_s& sound : SOUNDS) {
			ASSERT_TRUE(harness.WriteFile("sounds/shaders/s" + std::to_string(sound.id) + ".zsnd",
				Bytes(Shader(sound.id, sound.wave))));
		}
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		// Player 0 plays on this machine; player 1 is the second split-screen
		// player made remote: a player of another machine.
		game.SetLocalPlayerActive(1, false);
		for (int32_t id = 0; id < 2; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			player->m_state = zoxPlayer::STATE_ACTIVE;
			player->m_bInGame = true;
			player->m_pTopMsg = &topMessages[id];
			player->m_name = id == 0 ? "Ann" : "Bo";
		}
		zoxGame::Session().intermission.crystalsFound = 0;
	}

	void TearDown() override {
		// The shaders written here go with the test: their types (999 among
		// them) would stand in the next test's sound table.
		zoxMorvaneSFXLocal::Instance().OnShutdown();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			player->m_pActor = nullptr;
			player->m_pTopMsg = nullptr;
			player->m_nitro = 0.0f;
			player->m_goldenPowerCell.timeLeft = 0.0f;
			player->Reset();
			player->ResizePickupCounters(0);
		}
		for (zoxRefCountPtr<zoxMorvaneObject>& object : objects) {
			if (!object->RemoveRequested()) {
				object->Remove();
			}
		}
		objects.clear();
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
		g_cPickupInfo.Clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxSaveManager::ClearObjects();
		// Weapon slots point at definitions: none may outlive the tables.
		WeaponTexts::Clear();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Reset();
		}
	}

	static std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

public:
	zoxMorvanePickup* SpawnPublic(int number) { return Spawn(number); }

protected:
	zoxMorvanePickup* Spawn(int number, const zoxVec3& at = ROOM_CENTRE, bool appear = false, float life = -1.0f,
		const zoxVec3& direction = zoxVec3(), float speed = 0.0f, zoxMorvaneRegenPoint* point = nullptr) {
		pickupInfo_s* info = zoxMorvaneGame::GetPickupInfo(number);
		EXPECT_NE(info, nullptr) << number;
		zoxMorvanePickup* pickup = zoxMorvanePickup::SpawnPickup(zoxRTTI::Find(info->className.c_str()), info, at,
			level.PointInGroup(at), direction, speed, appear, life, point);
		if (pickup) {
			objects.emplace_back(pickup);
		}
		return pickup;
	}

	// The player's bike, in play at the point.
	zoxPuppet* Bike(int32_t id, const zoxVec3& at) {
		zoxPuppet* bike = new zoxPuppet();
		objects.emplace_back(bike);
		zoxPlayer* player = game.GetPlayer(id);
		bike->m_pOwner = player;
		bike->m_bInPlay = true;
		player->m_pActor = bike;
		bike->Spawn();
		Move(bike, at);
		return bike;
	}

	// The bike leaves play (the test still holds it, so it still ticks).
	void Drop(zoxPuppet* bike) {
		bike->m_bInPlay = false;
		bike->m_pOwner->m_pActor = nullptr;
		bike->Remove();
	}

	// Puts the bike at the point; its next tick checks the move from where
	// its last tick left it.
	void Move(zoxPuppet* bike, const zoxVec3& to) {
		bike->m_vOrigin = to;
		bike->SetAndLinkGroup(level.PointInGroup(to));
		bike->UpdateBoundingBox();
	}

	void Tick(int count = 1) {
		for (int i = 0; i < count; ++i) {
			game.UpdateGameObjects();
		}
	}

	uint32_t Counter(int32_t id, int number) { return static_cast<uint32_t>(game.GetPlayer(id)->m_pickupCounts[static_cast<uint32_t>(number)]); }

	int Played(const char* wave) const {
		int count = 0;
		for (const RecordingAudioDevice::play_s& play : device.plays) {
			count += play.path.find(wave) != std::string::npos ? 1 : 0;
		}
		return count;
	}

	std::string LastMessage(int32_t id) const {
		const zoxMorvaneHudTopMsg& widget = topMessages[id];
		const auto& last = widget.Message((widget.CurrentSlot() + zoxMorvaneHudTopMsg::MAXMESSAGES - 1) %
			zoxMorvaneHudTopMsg::MAXMESSAGES);
		return last.state != zoxMorvaneHudTopMsg::STATE_EMPTY ? last.text.c_str() : "";
	}

	ScopedSetting players{"g_desiredlocalplayers", "2"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	EngineClock engine;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
	RecordingAudioDevice device;
	zoxMorvaneLevel level;
	zoxMorvaneHudTopMsg topMessages[2] = {zoxMorvaneHudTopMsg(game.GetPlayer(0)), zoxMorvaneHudTopMsg(game.GetPlayer(1))};
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> objects;
};

// The whole road: made by SpawnPickup, taken by a bike that flies onto it.
TEST_F(PickupTest, AShieldIsTakenByABikeFlyingOntoIt) {
	zoxMorvanePickup* shield = Spawn(SHIELD);
	ASSERT_NE(shield, nullptr);
	ASSERT_TRUE(shield->InstanceOf(zoxMorvaneShieldPickup::info));
	zoxPuppet* bike = Bike(0, ROOM_CORNER);
	bike->m_fShield = 50.0f;
	Tick();
	EXPECT_EQ(Counter(0, SHIELD), 0u) << "out of reach";
	EXPECT_EQ(static_cast<int32_t>(topMessages[0].CurrentSlot()), 0);

	Move(bike, ROOM_CENTRE - zoxVec3(40.0f, 0.0f, 0.0f));
	Tick();
	EXPECT_EQ(Counter(0, SHIELD), 1u);
	EXPECT_FLOAT_EQ(bike->m_fShield, 75.0f) << "the definition's 25";
	EXPECT_EQ(LastMessage(0), "Shield");
	EXPECT_EQ(topMessages[0].Message(0).color, zoxColor(0, 255, 0, 255));
	EXPECT_EQ(topMessages[0].Message(0).holdTime, 300);
	EXPECT_EQ(Played("general.wav"), 1) << "the taking bike's sound (999 when the definition names none)";
	EXPECT_EQ(Played("announce.wav"), 1) << "the announcement, messageSfx";
	EXPECT_TRUE(shield->m_bUsed);

	Tick();
	EXPECT_TRUE(shield->RemoveRequested()) << "the next tick removes a used pickup";
	Tick();
	EXPECT_EQ(Counter(0, SHIELD), 1u) << "taken once";
}

TEST_F(PickupTest, OnlyAClearMoveWithinReachTakes) {
	struct case_s {
		const char* what;
		zoxVec3 from;
		zoxVec3 to;
		bool taken;
	};
	// The pickup sits 24 in front of the solid part of the wall (x 1024)
	// the first room shares with the second; the opening is at y 384..640.
	const zoxVec3 at(1000.0f, 250.0f, 256.0f);
	const case_s cases[] = {
		{"a move passing 300 away", zoxVec3(700.0f, 100.0f, 256.0f), zoxVec3(700.0f, 400.0f, 256.0f), false},
		{"a move passing 80 away", zoxVec3(920.0f, 100.0f, 256.0f), zoxVec3(920.0f, 400.0f, 256.0f), true},
		{"a move ending 100 away", zoxVec3(600.0f, 250.0f, 256.0f), zoxVec3(900.0f, 250.0f, 256.0f), true},
		{"a move through the wall", zoxVec3(1200.0f, 250.0f, 256.0f), zoxVec3(990.0f, 250.0f, 256.0f), false},
	};
	for (const case_s& c : cases) {
		zoxMorvanePickup* pickup = Spawn(NITRO, at);
		zoxPuppet* bike = Bike(0, c.from);
		Tick();
		Move(bike, c.to);
		Tick();
		EXPECT_EQ(pickup->m_bTaken, c.taken) << c.what;
		pickup->Remove();
		Drop(bike);
		Tick();
	}
}

TEST_F(PickupTest, AGhostADeadBikeAndOneReelingFromAScatterHitTakeNothing) {
	struct case_s {
		const char* what;
		uint32_t stateFlags;
		float scatterTime;
		bool taken;
	};
	const case_s cases[] = {
		{"a bike in play", 0, 0.0f, true},
		{"right after a scatter hit", 0, 60.0f, false},
		{"a ghost", zoxPuppet::STATE_NOCLIP, 0.0f, false},
		{"a dead bike", zoxPuppet::STATE_DEAD, 0.0f, false},
	};
	for (const case_s& c : cases) {
		zoxMorvanePickup* pickup = Spawn(NITRO);
		zoxPuppet* bike = Bike(0, ROOM_CORNER);
		Tick();
		bike->m_stateFlags |= c.stateFlags;
		bike->m_scatterTime = c.scatterTime;
		Move(bike, ROOM_CENTRE - zoxVec3(40.0f, 0.0f, 0.0f));
		Tick();
		EXPECT_EQ(pickup->m_bTaken, c.taken) << c.what;
		pickup->Remove();
		Drop(bike);
		Tick();
	}
}

TEST_F(PickupTest, TwoBikesInOneTickGiveTheItemOnce) {
	Spawn(NITRO);
	zoxPuppet* first = Bike(0, zoxVec3(150.0f, 512.0f, 256.0f));
	zoxPuppet* second = Bike(1, zoxVec3(900.0f, 512.0f, 256.0f));
	Tick();
	// From both sides into reach, far enough apart not to meet each other.
	Move(first, ROOM_CENTRE - zoxVec3(100.0f, 0.0f, 0.0f));
	Move(second, ROOM_CENTRE + zoxVec3(100.0f, 0.0f, 0.0f));
	Tick();
	EXPECT_EQ(Counter(0, NITRO) + Counter(1, NITRO), 1u);
	EXPECT_EQ(game.GetPlayer(0)->m_nitro + game.GetPlayer(1)->m_nitro, 50.0f) << "nitro is given once";
}

// Phases ----------------------------------------------------------------------------

TEST_F(PickupTest, PhasesFollowAppearLifeAndTheDisappearCountdown) {
	struct case_s {
		const char* what;
		bool appear;
		float life;
		int ticks;
		uint32_t state;
		bool hidden;
		bool removed;
	};
	const case_s cases[] = {
		{"appearing for its first 31 ticks", true, -1.0f, 31, zoxMorvanePickup::STATE_APPEARING, true, false},
		{"present on its 32nd tick", true, -1.0f, 32, zoxMorvanePickup::STATE_PRESENT, false, false},
		{"without appear present at once", false, -1.0f, 0, zoxMorvanePickup::STATE_PRESENT, false, false},
		{"a life of 100 still present on tick 99", false, 100.0f, 99, zoxMorvanePickup::STATE_PRESENT, false, false},
		{"a life of 100 disappearing on tick 100", false, 100.0f, 100, zoxMorvanePickup::STATE_DISAPPEARING, true, false},
		{"still there 285 ticks later", false, 100.0f, 385, zoxMorvanePickup::STATE_DISAPPEARING, true, false},
		{"used 286 ticks later", false, 100.0f, 386, zoxMorvanePickup::STATE_DISAPPEARING, true, true},
		{"a life of 0 never runs out", false, 0.0f, 600, zoxMorvanePickup::STATE_PRESENT, false, false},
		{"a life of -1 never runs out", false, -1.0f, 600, zoxMorvanePickup::STATE_PRESENT, false, false},
	};
	for (const case_s& c : cases) {
		zoxMorvanePickup* pickup = Spawn(NITRO, ROOM_CENTRE, c.appear, c.life);
		Tick(c.ticks);
		EXPECT_EQ(pickup->m_state, c.state) << c.what;
		EXPECT_EQ((pickup->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0, c.hidden) << c.what;
		EXPECT_EQ(pickup->m_bUsed, c.removed) << c.what;
		pickup->Remove();
		Tick();
	}
}

TEST_F(PickupTest, AnAppearingPickupCannotBeTaken) {
	zoxMorvanePickup* pickup = Spawn(NITRO, ROOM_CENTRE, true);
	EXPECT_EQ(Played("appear.wav"), 1);
	zoxPuppet* bike = Bike(0, ROOM_CENTRE);
	for (int tick = 1; tick <= 31; ++tick) {
		Tick();
		pickup->OnPickup(game.GetPlayer(0));
		ASSERT_FALSE(pickup->m_bTaken) << "tick " << tick;
	}
	Tick();
	EXPECT_TRUE(pickup->m_bTaken) << "the bike resting on it takes it once it is present";
	EXPECT_EQ(bike->m_pOwner->m_nitro, 50.0f);
}

TEST_F(PickupTest, KillStartsTheDisappearPhaseOnce) {
	RecordingMessages messages;
	zoxMorvanePickup* pickup = Spawn(NITRO);
	Tick(3);
	pickup->Kill(PICKUP_KILL_DISAPPEAR);
	EXPECT_EQ(pickup->m_state, zoxMorvanePickup::STATE_DISAPPEARING);
	EXPECT_EQ(pickup->m_fEffectTime, 32.0f);
	Tick(5);
	pickup->Kill(PICKUP_KILL_DISAPPEAR);
	EXPECT_EQ(pickup->m_fEffectTime, 27.0f) << "a second Kill(1) changes nothing";
	EXPECT_EQ(Played("vanish.wav"), 1);
	int disappears = 0;
	for (const std::string& line : messages.sent) {
		disappears += line.rfind("15 ", 0) == 0 ? 1 : 0;
	}
	EXPECT_EQ(disappears, 1);
	pickup->Kill(static_cast<pickupKillType_e>(7));
	EXPECT_FALSE(pickup->m_bUsed) << "other kill types do nothing";
	pickup->Kill(PICKUP_KILL_USED);
	EXPECT_TRUE(pickup->m_bUsed);
}

TEST_F(PickupTest, KillAllPickupsOfTypeKillsOnlyThatDefinition) {
	zoxMorvanePickup* a = Spawn(NITRO);
	zoxMorvanePickup* b = Spawn(NITRO, ROOM_CORNER);
	zoxMorvanePickup* other = Spawn(AMMO);
	zoxMorvanePickup::KillAllPickupsOfType(zoxMorvaneGame::GetPickupInfo(NITRO), PICKUP_KILL_USED);
	EXPECT_TRUE(a->m_bUsed);
	EXPECT_TRUE(b->m_bUsed);
	EXPECT_FALSE(other->m_bUsed);
}

// Drift -----------------------------------------------------------------------------

TEST_F(PickupTest, APushDecaysAndVelocityIsHeldToTenPerTick) {
	// Along the room's length: 900 units before the far wall of room three.
	zoxMorvanePickup* pickup = Spawn(NITRO, zoxVec3(200.0f, 512.0f, 256.0f), false, -1.0f, zoxVec3(1, 0, 0), 30.0f);
	float push = 30.0f;
	float velocity = 0.0f;
	for (int tick = 1; tick <= 12; ++tick) {
		const zoxVec3 before = pickup->m_vOrigin;
		Tick();
		// The velocity left by the last tick is held to 10 before the push joins it.
		const float expected = std::fmin(velocity, 10.0f) + push;
		// The hold to 10 uses the fast square root.
		EXPECT_NEAR(pickup->m_vOrigin.x - before.x, expected, 0.03f) << "tick " << tick;
		EXPECT_NEAR(pickup->m_vPush.x, push * 0.95f, 1e-4f) << "tick " << tick;
		EXPECT_NEAR(pickup->m_vOrigin.y, 512.0f, 1e-3f);
		velocity = pickup->m_vOrigin.x - before.x;
		push *= 0.95f;
	}
}

TEST_F(PickupTest, AWallBouncesThePushAndARestingPickupSendsOnePosition) {
	RecordingMessages messages;
	network.net.netgame = true;
	network.net.server = true;
	// Pushed into the wall at y 1024 of the first room.
	zoxMorvanePickup* pickup = Spawn(NITRO, zoxVec3(512.0f, 900.0f, 256.0f), false, -1.0f, zoxVec3(0, 1, 0), 40.0f);
	ASSERT_GE(pickup->m_sNetworkId, 0);
	int updates = 0;
	float largest = 0.0f;
	for (int tick = 0; tick < 400; ++tick) {
		Tick();
		ASSERT_LT(pickup->m_vOrigin.y, 1024.0f) << "tick " << tick << ": the wall holds it";
		largest = std::fmax(largest, pickup->m_vOrigin.y);
		updates = 0;
		for (const std::string& line : messages.sent) {
			updates += line.rfind("23 ", 0) == 0 ? 1 : 0;
		}
	}
	EXPECT_GT(largest, 900.0f);
	EXPECT_EQ(pickup->m_vPush, zoxVec3()) << "a push this small is at rest";
	EXPECT_FALSE(pickup->m_bMoving);
	EXPECT_EQ(updates, 1) << "one position once it rests";
}

// Refusal ---------------------------------------------------------------------------

TEST_F(PickupTest, ARefusalIsToldOncePerContact) {
	zoxMorvanePickup* shield = Spawn(SHIELD);
	zoxPuppet* bike = Bike(0, ROOM_CENTRE);
	Tick(5);
	EXPECT_FALSE(shield->m_bTaken) << "a bike at full shield refuses it";
	EXPECT_EQ(static_cast<int32_t>(topMessages[0].CurrentSlot()), 1);
	EXPECT_EQ(LastMessage(0), "no room for Shield");
	EXPECT_EQ(Played("refuse.wav"), 1);

	// Out of reach but still touching: the same contact.
	Move(bike, ROOM_CENTRE - zoxVec3(140.0f, 0.0f, 0.0f));
	Tick(2);
	EXPECT_TRUE(shield->m_bRejected[0]);
	EXPECT_EQ(static_cast<int32_t>(topMessages[0].CurrentSlot()), 1);

	Move(bike, ROOM_CORNER);
	Tick(2);
	EXPECT_FALSE(shield->m_bRejected[0]) << "left the pickup";
	EXPECT_EQ(static_cast<int32_t>(topMessages[0].CurrentSlot()), 1);
	const uint32_t given = topMessages[0].GivenCount();
	Move(bike, ROOM_CENTRE);
	Tick(3);
	// Still showing, the refusal's line is renewed rather than repeated.
	EXPECT_EQ(topMessages[0].GivenCount(), given + 1) << "told again after coming back";
	EXPECT_EQ(static_cast<int32_t>(topMessages[0].CurrentSlot()), 1);
	EXPECT_EQ(Played("refuse.wav"), 2);
	EXPECT_EQ(Counter(0, SHIELD), 0u);
}

TEST_F(PickupTest, ARemotePlayerIsToldButHearsNothingHere) {
	Spawn(SHIELD);
	Bike(1, ROOM_CENTRE)->m_fShield = 10.0f;
	Tick();
	EXPECT_EQ(Counter(1, SHIELD), 1u);
	EXPECT_EQ(LastMessage(1), "Shield");
	EXPECT_EQ(Played("general.wav"), 0);
	EXPECT_EQ(Played("announce.wav"), 0);
}

// Kinds -----------------------------------------------------------------------------

struct kindCase_s {
	const char* what;
	int number;
	std::function<void(zoxPlayer&, zoxPuppet&)> before;
	bool taken;
	std::function<bool(zoxPlayer&, zoxPuppet&)> given;
	const char* message;
};

TEST_F(PickupTest, EveryKindGivesOrRefuses) {
	const auto nothing = [](zoxPlayer&, zoxPuppet&) {};
	zoxGameModeSP* rules = static_cast<zoxGameModeSP*>(game.GetGameModeObject());
	ASSERT_NE(rules, nullptr);
	ASSERT_TRUE(rules->InstanceOf(zoxGameModeSP::info));
	const kindCase_s cases[] = {
		{"shield below full", SHIELD, [](zoxPlayer&, zoxPuppet& b) { b.m_fShield = 120.0f; }, true,
			[](zoxPlayer&, zoxPuppet& b) { return b.m_fShield == zoxPuppet::MAX_SHIELD; }, "Shield"},
		{"shield at full", SHIELD, nothing, false, [](zoxPlayer&, zoxPuppet& b) { return b.m_fShield == 128.0f; },
			"no room for Shield"},
		{"nitro", NITRO, nothing, true, [](zoxPlayer& p, zoxPuppet&) { return p.m_nitro == 50.0f; }, "Nitro"},
		{"nitro with a full tank", NITRO, [](zoxPlayer& p, zoxPuppet&) { p.m_nitro = zoxPlayer::MAX_NITRO; }, false,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_nitro == zoxPlayer::MAX_NITRO; }, "tank full"},
		{"ammunition", AMMO, nothing, true,
			[](zoxPlayer& p, zoxPuppet&) { return p.AmmoOf(zoxMorvaneGame::GetPrimaryAmmo("cells")) == 250; }, "Cells"},
		{"ammunition when full", AMMO,
			[](zoxPlayer& p, zoxPuppet&) { p.GiveAmmo(zoxStr("cells"), CELLS_MAX); }, false,
			[](zoxPlayer& p, zoxPuppet&) { return p.AmmoOf(zoxMorvaneGame::GetPrimaryAmmo("cells")) == CELLS_MAX; },
			"full"},
		{"a primary weapon", PRIMARY, nothing, true,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_primaries[0].m_bOwned && p.CurrentPrimary() == &p.m_primaries[0]; },
			"Laser"},
		{"a primary weapon already held with a full pool", PRIMARY,
			[](zoxPlayer& p, zoxPuppet&) { p.GivePrimary(zoxStr("laser")); }, false,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_primaries[0].m_bOwned; }, "have it"},
		{"a secondary weapon without giveAmount gives 1", SECONDARY, nothing, true,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_secondaries[0].m_bOwned && p.m_secondaries[0].m_ammo == 1; },
			"Seeker"},
		{"a secondary weapon when full", SECONDARY,
			[](zoxPlayer& p, zoxPuppet&) { p.GiveSecondary(zoxStr("seeker"), SEEKER_MAX); }, false,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_secondaries[0].m_ammo == SEEKER_MAX; }, "full"},
		{"an orbital", ORBITAL, nothing, true, [](zoxPlayer& p, zoxPuppet&) { return p.m_cOrbitals.Length() == 1; },
			"Orbital"},
		{"an orbital past the most", ORBITAL, [](zoxPlayer& p, zoxPuppet&) { while (p.GiveOrbital()) {} },
			false, [](zoxPlayer& p, zoxPuppet&) { return p.m_cOrbitals.Length() == zoxPlayer::MAX_ORBITALS; }, "full"},
		{"a golden power cell placed by the level", GOLDEN, nothing, true,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_goldenPowerCell.timeLeft == zoxPlayer::GOLDEN_POWER_CELL_DEFAULT_TICKS; },
			"Golden"},
		{"a golden power cell while one runs", GOLDEN,
			[](zoxPlayer& p, zoxPuppet& b) {
				b.m_dwShipFlags |= zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
				p.m_goldenPowerCell.timeLeft = 5.0f;
			},
			false, [](zoxPlayer& p, zoxPuppet&) { return p.m_goldenPowerCell.timeLeft == 5.0f; }, "running"},
		{"stealth", STEALTH, nothing, true,
			[](zoxPlayer&, zoxPuppet& b) {
				return (b.m_dwShipFlags & zoxPuppet::OBJFLAG_STEALTH) && b.m_stealthTime == 1800.0f;
			},
			"Stealth"},
		{"a second stealth", STEALTH, [](zoxPlayer&, zoxPuppet& b) { b.SetStealth(10.0f); }, false,
			// Ten ticks less the two the case runs.
			[](zoxPlayer&, zoxPuppet& b) { return b.m_stealthTime == 8.0f; }, "hidden already"},
		{"invulnerability", INVUL, nothing, true,
			[](zoxPlayer&, zoxPuppet& b) { return (b.m_dwShipFlags & zoxPuppet::OBJFLAG_INVULNERABLE) != 0; },
			"Invulnerable"},
		{"a second invulnerability", INVUL, [](zoxPlayer&, zoxPuppet& b) { b.SetInvul(10.0f); }, false,
			[](zoxPlayer&, zoxPuppet& b) { return b.m_invulTime == 8.0f; }, "safe already"},
		{"a power cell at level 0", POWER_CELL, nothing, true,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_powerLevel == 1; }, "level 2"},
		{"a power cell reaching level 2 shows the full message", POWER_CELL,
			[](zoxPlayer& p, zoxPuppet&) { p.m_powerLevel = 1; }, true,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_powerLevel == 2; }, "all power"},
		{"a power cell at level 2", POWER_CELL, [](zoxPlayer& p, zoxPuppet&) { p.m_powerLevel = 2; }, false,
			[](zoxPlayer& p, zoxPuppet&) { return p.m_powerLevel == 2; }, "maxed"},
		{"a gold bar", GOLD, nothing, true,
			[rules](zoxPlayer&, zoxPuppet&) { return rules->m_dwGold == 1; }, "Gold"},
		{"an extra life", LIFE, nothing, true,
			[rules](zoxPlayer&, zoxPuppet&) { return rules->m_dwLives == 1; }, "Life"},
		{"a crystal", CRYSTAL, nothing, true,
			[](zoxPlayer&, zoxPuppet&) { return zoxGame::Session().intermission.crystalsFound == 1; }, "Crystal"},
		{"the automap", AUTOMAP, nothing, true,
			[](zoxPlayer&, zoxPuppet& b) { return (b.m_stateFlags & zoxPuppet::STATE_AUTOMAP) != 0; }, "Map"},
		{"the flag", FLAG, [](zoxPlayer& p, zoxPuppet&) { p.m_team = 1; }, true, [](zoxPlayer&, zoxPuppet& b) { return (b.m_dwShipFlags & 0x80000) != 0; },
			"Flag"},
		{"the bounty", BOUNTY, nothing, true,
			[](zoxPlayer&, zoxPuppet& b) { return (b.m_dwShipFlags & 0x40000) != 0; }, "Bounty"},
		{"the other team's flag", BLUE_FLAG, [](zoxPlayer& p, zoxPuppet&) { p.m_team = 0; }, true,
			[](zoxPlayer&, zoxPuppet& b) { return (b.m_dwShipFlags & 0x400000) != 0; }, "Blue"},
		{"the own team's flag", RED_FLAG, [](zoxPlayer& p, zoxPuppet&) { p.m_team = 0; }, false,
			[](zoxPlayer&, zoxPuppet& b) { return (b.m_dwShipFlags & 0x100000) == 0; }, "$CANNOT_PICKUP_OWN_FLAG"},
	};
	for (const kindCase_s& c : cases) {
		SCOPED_TRACE(c.what);
		zoxPlayer& player = *game.GetPlayer(0);
		zoxPuppet* bike = Bike(0, ROOM_CORNER);
		rules->m_dwGold = 0;
		rules->m_dwLives = 0;
		c.before(player, *bike);
		zoxMorvanePickup* pickup = Spawn(c.number);
		ASSERT_NE(pickup, nullptr);
		Tick();
		Move(bike, ROOM_CENTRE);
		Tick();
		EXPECT_EQ(pickup->m_bTaken, c.taken);
		EXPECT_EQ(Counter(0, c.number), c.taken ? 1u : 0u);
		EXPECT_TRUE(c.given(player, *bike));
		// The flag kinds tell their own texts before the taking's.
		bool told = false;
		for (uint32_t slot = 0; slot < zoxMorvaneHudTopMsg::MAXMESSAGES; ++slot) {
			const auto& message = topMessages[0].Message(slot);
			told |= message.state != zoxMorvaneHudTopMsg::STATE_EMPTY && std::string(message.text.c_str()) == c.message;
		}
		EXPECT_TRUE(told) << "last: " << LastMessage(0);
		Tick(3);
		EXPECT_EQ(pickup->RemoveRequested(), c.taken) << "a refused pickup stays";

		// Back to a fresh player for the next case.
		Drop(bike);
		if (!pickup->RemoveRequested()) {
			pickup->Remove();
		}
		Tick();
		topMessages[0] = zoxMorvaneHudTopMsg(topMessages[0].m_pPlayer);
		player.m_team = -1;
		player.Reset();
		player.m_nitro = 0.0f;
		player.m_goldenPowerCell.timeLeft = 0.0f;
		player.RemoveAllOrbitals();
		player.m_powerLevel = 0;
		player.ResizePickupCounters(BOXED + 1);
		zoxGame::Session().intermission.crystalsFound = 0;
	}
}

TEST_F(PickupTest, RewardsOutsideSinglePlayerAreTakenWithoutGiving) {
	game.SetGameMode(3);
	zoxGameModeSP* rules = static_cast<zoxGameModeSP*>(game.GetGameModeObject());
	const uint32_t gold = rules ? rules->m_dwGold : 0;
	zoxMorvanePickup* bar = Spawn(GOLD);
	zoxMorvanePickup* crystal = Spawn(CRYSTAL, ROOM_CENTRE + zoxVec3(10.0f, 0.0f, 0.0f));
	Bike(0, ROOM_CENTRE);
	Tick();
	EXPECT_TRUE(bar->m_bTaken);
	EXPECT_TRUE(crystal->m_bTaken);
	EXPECT_EQ(rules ? rules->m_dwGold : 0u, gold);
	EXPECT_EQ(zoxGame::Session().intermission.crystalsFound, 0);
	game.SetGameMode(0);
}

TEST_F(PickupTest, TheOwnTeamFlagIsRefusedOncePerContact) {
	game.GetPlayer(0)->m_team = 0;
	zoxMorvanePickup* flag = Spawn(RED_FLAG);
	zoxPuppet* bike = Bike(0, ROOM_CENTRE);
	Tick(4);
	EXPECT_EQ(static_cast<int32_t>(topMessages[0].CurrentSlot()), 1);
	Move(bike, ROOM_CENTRE - zoxVec3(140.0f, 0.0f, 0.0f));
	Tick(2);
	Move(bike, ROOM_CORNER);
	Tick(2);
	EXPECT_EQ(static_cast<int32_t>(topMessages[0].CurrentSlot()), 1);
	const uint32_t given = topMessages[0].GivenCount();
	Move(bike, ROOM_CENTRE);
	Tick(2);
	EXPECT_EQ(topMessages[0].GivenCount(), given + 1) << "told again after coming back";
	EXPECT_FALSE(flag->m_bTaken);
}

TEST_F(PickupTest, ANewFlagClearsItsMarkFromEveryBike) {
	zoxPuppet* a = Bike(0, ROOM_CORNER);
	zoxPuppet* b = Bike(1, ROOM_CORNER + zoxVec3(0.0f, 300.0f, 0.0f));
	a->m_dwShipFlags |= 0x80000 | 0x40000;
	b->m_dwShipFlags |= 0x80000;
	Spawn(FLAG);
	EXPECT_EQ(a->m_dwShipFlags & 0x80000, 0u);
	EXPECT_EQ(b->m_dwShipFlags & 0x80000, 0u);
	EXPECT_NE(a->m_dwShipFlags & 0x40000, 0u) << "the bounty's mark is another";
}

TEST(PickupFlagFrames, TenFramesWrapFromNineToNought) {
	struct case_s {
		float seconds;
		int32_t frame;
		int32_t next;
		float blend;
	};
	// A frame lasts 15/16 of a second; the cycle 9.375 seconds.
	const case_s cases[] = {
		{0.0f, 0, 1, 0.0f},
		{0.46875f, 0, 1, 0.5f},
		{0.9375f, 1, 2, 0.0f},
		{7.5f, 8, 9, 0.0f},
		{8.671875f, 9, 0, 0.25f},
		{9.375f, 0, 1, 0.0f},
		{10.3125f, 1, 2, 0.0f},
	};
	for (const case_s& c : cases) {
		const zoxMorvaneFlagPickupBase::flagFrame_s at = zoxMorvaneFlagPickupBase::FlagFrameAt(c.seconds);
		EXPECT_EQ(at.frame, c.frame) << c.seconds;
		EXPECT_EQ(at.next, c.next) << c.seconds;
		EXPECT_NEAR(at.blend, c.blend, 1e-4f) << c.seconds;
	}
}

// Network ---------------------------------------------------------------------------

TEST_F(PickupTest, TheServerTellsTheClientsEveryStep) {
	RecordingMessages messages;
	network.net.netgame = true;
	network.net.server = true;
	zoxMorvanePickup* taken = Spawn(NITRO, ROOM_CENTRE, true, 500.0f);
	zoxMorvanePickup* timed = Spawn(AMMO, ROOM_CORNER + zoxVec3(0.0f, 600.0f, 0.0f), false, 10.0f);
	zoxPuppet* bike = Bike(1, ROOM_CENTRE);
	// In a network game the game's tick leaves the bikes to the network.
	for (int tick = 0; tick < 300; ++tick) {
		Tick();
		bike->Tick();
	}
	// The take frees the id, so nothing more is said of that pickup; the
	// other disappears on tick 10 and is gone 286 ticks later.
	const std::vector<std::string> expected = {
		"13 id 40 def 1 group 0 appear life 500",
		"13 id 41 def 2 group 0 life 10",
		"15 id 41",
		"14 id 40 player 1",
		"16 id 41",
	};
	EXPECT_EQ(messages.sent, expected);
	EXPECT_EQ(taken->m_sNetworkId, -1);
	EXPECT_EQ(timed->m_sNetworkId, -1);
	EXPECT_TRUE(timed->m_bUsed);
}

TEST_F(PickupTest, AClientSendsNothingAndLeavesTheCountdownsToTheServer) {
	RecordingMessages messages;
	network.net.netgame = true;
	network.net.client = true;
	network.net.localSim = false;
	zoxMorvanePickup* pickup = Spawn(NITRO, ROOM_CENTRE, false, 10.0f);
	Tick(20);
	EXPECT_TRUE(messages.sent.empty());
	EXPECT_EQ(pickup->m_state, zoxMorvanePickup::STATE_PRESENT) << "the server decides when it goes";
	pickup->OnPickup(game.GetPlayer(0));
	EXPECT_TRUE(pickup->m_bTaken) << "a mirrored take still gives";
	EXPECT_EQ(game.GetPlayer(0)->m_nitro, 50.0f);
	EXPECT_TRUE(messages.sent.empty());
}

TEST_F(PickupTest, OffLinePickupsGetIdsThatTakingFreesAndThatAreNotGivenAgainUntilTheLevelGoes) {
	zoxMorvanePickup* a = Spawn(NITRO);
	zoxMorvanePickup* b = Spawn(AMMO, ROOM_CORNER);
	ASSERT_GE(a->m_sNetworkId, 0);
	ASSERT_GE(b->m_sNetworkId, 0);
	EXPECT_NE(a->m_sNetworkId, b->m_sNetworkId);
	const int16_t freed = a->m_sNetworkId;
	a->Kill(PICKUP_KILL_USED);
	EXPECT_EQ(a->m_sNetworkId, -1);
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(freed), nullptr);
	zoxMorvanePickup* gold = Spawn(GOLD);
	ASSERT_GE(gold->m_sNetworkId, 0);
	EXPECT_NE(gold->m_sNetworkId, freed) << "only a server gives freed ids again";
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(freed), nullptr);
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(gold->m_sNetworkId), gold) << "the one table the particles use too";
	const int16_t removed = b->m_sNetworkId;
	b->Remove();
	EXPECT_EQ(b->m_sNetworkId, -1);
	EXPECT_EQ(zoxNetworkObjectPool::GetNetObject(removed), nullptr) << "a removed pickup is not named any more";
}

// Regeneration points ------------------------------------------------------------------

TEST_F(PickupTest, ATakenPickupReArmsItsPoint) {
	struct case_s {
		const char* what;
		uint32_t regenType;
		int32_t gameMode;
		uint32_t state;
		float timer;
		uint32_t queued;
	};
	const case_s cases[] = {
		{"type 0 waits empty", 0, 0, zoxMorvaneRegenPoint::STATE_EMPTY, 253.52113f, 0},
		{"type 1 waits empty and queues in multiplayer", 1, 3, zoxMorvaneRegenPoint::STATE_EMPTY, 253.52113f, 1},
		{"type 2 is finished", 2, 0, zoxMorvaneRegenPoint::STATE_OCCUPIED, 0.0f, 0},
	};
	for (const case_s& c : cases) {
		game.SetGameMode(c.gameMode);
		zoxMorvaneRegenPoint point;
		point.m_nRegenType = c.regenType;
		point.m_nIndex = 3;
		point.m_nGenType = 2;
		zoxMorvanePickup* pickup = Spawn(NITRO, ROOM_CENTRE, false, -1.0f, zoxVec3(), 0.0f, &point);
		EXPECT_EQ(point.m_nState, zoxMorvaneRegenPoint::STATE_OCCUPIED) << c.what;
		EXPECT_EQ(pickup->m_nRegenIndex, 3) << c.what;
		// Room in the tank for each case's nitro.
		game.GetPlayer(0)->m_nitro = 0.0f;
		pickup->OnPickup(game.GetPlayer(0));
		EXPECT_EQ(point.m_nState, c.state) << c.what;
		EXPECT_FLOAT_EQ(point.m_fTimer, c.timer) << c.what;
		EXPECT_EQ(point.m_nGenType, 0u) << c.what;
		EXPECT_EQ(level.m_regenQueue.Length(), c.queued) << c.what;
		if (c.queued) {
			EXPECT_EQ(level.m_regenQueue[0].m_pInfo, zoxMorvaneGame::GetPickupInfo(NITRO)) << c.what;
			EXPECT_EQ(level.m_regenQueue[0].m_pClass, &zoxMorvaneNitroPickup::info) << c.what;
		}
		level.m_regenQueue.Remove(0, level.m_regenQueue.Length());
		Tick();
	}
	game.SetGameMode(0);
}

TEST_F(PickupTest, TakingAppliesThePointsTriggerMod) {
	// Mod 0 of the fixture logic sets LEVEL_END to 1.
	ASSERT_TRUE(harness.WriteFile("levels/logic/logic.trg", levelbuild::WriteTRG(levelbuild::FixtureTriggers())));
	ASSERT_TRUE(level.m_cTriggerMgr.LoadTriggers(zoxStr("levels/logic/logic.trg")));
	zoxMorvaneRegenPoint point;
	point.m_pTriggerMod = level.m_cTriggerMgr.Mod(0);
	ASSERT_NE(point.m_pTriggerMod, nullptr);
	zoxMorvanePickup* refused = Spawn(SHIELD, ROOM_CENTRE, false, -1.0f, zoxVec3(), 0.0f, &point);
	refused->OnPickup(game.GetPlayer(0));
	EXPECT_FALSE(level.HasLevelEnded()) << "a refusal applies nothing";
	refused->Remove();
	Spawn(NITRO, ROOM_CENTRE, false, -1.0f, zoxVec3(), 0.0f, &point)->OnPickup(game.GetPlayer(0));
	EXPECT_TRUE(level.HasLevelEnded());
	EXPECT_EQ(point.m_pTriggerMod, nullptr) << "re-arming drops the mod";
}

// Save and restore ----------------------------------------------------------------------

TEST_F(PickupTest, ASaveKeepsPhaseCountersAndTheRegenLink) {
	struct case_s {
		const char* what;
		bool appear;
		int ticks;
		bool kill;
	};
	const case_s cases[] = {
		{"appearing", true, 10, false},
		{"present with life running", false, 20, false},
		{"disappearing", false, 5, true},
	};
	level.m_regenPoints.Init(3);
	for (uint32_t i = 0; i < 3; ++i) {
		level.m_regenPoints[i].Reset(new zoxMorvaneRegenPoint());
		level.m_regenPoints[i]->m_nIndex = i;
	}
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		zoxMorvanePickup* original =
			Spawn(NITRO, ROOM_CENTRE, c.appear, 300.0f, zoxVec3(), 0.0f, level.m_regenPoints[2].Get());
		original->m_nEnemyIndex = 4;
		original->m_fPowerupTime = 77.0f;
		Tick(c.ticks);
		if (c.kill) {
			original->Kill(PICKUP_KILL_DISAPPEAR);
		}
		original->m_bRejected[5] = true;
		zoxArchive archive;
		archive.Init();
		archive <<= static_cast<zoxObject*>(original);
		unsigned char* data = nullptr;
		int size = 0;
		archive.ToRawData(&data, &size);
		zoxArchive reader;
		ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
		zoxObject* object = nullptr;
		ASSERT_TRUE(object >>= reader);
		ASSERT_TRUE(object->InstanceOf(zoxMorvaneNitroPickup::info));
		zoxMorvanePickup* restored = static_cast<zoxMorvanePickup*>(object);
		objects.emplace_back(restored);
		restored->InitTransientData();
		EXPECT_EQ(restored->m_state, original->m_state);
		EXPECT_EQ(restored->m_fLife, original->m_fLife);
		EXPECT_EQ(restored->m_fEffectTime, original->m_fEffectTime);
		EXPECT_EQ(restored->m_fPowerupTime, 77.0f);
		EXPECT_EQ(restored->m_nEnemyIndex, 4);
		EXPECT_TRUE(restored->m_bRejected[5]);
		EXPECT_FALSE(restored->m_bRejected[4]);
		EXPECT_EQ(restored->m_pPickupInfo, original->m_pPickupInfo);
		EXPECT_EQ(restored->m_nRegenIndex, 2);
		EXPECT_EQ(restored->m_pRegenPoint, level.m_regenPoints[2].Get());
		EXPECT_EQ(restored->m_vOrigin, original->m_vOrigin);
		original->Remove();
		restored->Remove();
		Tick();
	}
}

// Bad input ---------------------------------------------------------------------------------

TEST_F(PickupTest, BadDefinitionsAndModelsRemoveThePickupWithAWarning) {
	ConsolePrintRecorder printed;
	const auto warned = [&](const std::string& text) {
		for (const auto& line : printed.lines()) {
			if (line.text.find(text) != std::string::npos) {
				return true;
			}
		}
		return false;
	};
	// No definition.
	zoxMorvanePickup* bare = new zoxMorvanePickup();
	objects.emplace_back(bare);
	bare->Spawn();
	EXPECT_TRUE(warned("zoxMorvanePickup::Spawn: Pickup has no valid definition info\n"));
	EXPECT_TRUE(bare->RemoveRequested());

	// A model that does not load goes at its first tick.
	zoxMorvanePickup* missing = Spawn(MISSING_MODEL);
	ASSERT_NE(missing, nullptr);
	EXPECT_FALSE(missing->RemoveRequested());
	Tick();
	EXPECT_TRUE(warned("zoxMorvanePickup::Spawn: Pickup has no valid model for models/pickups/missing.mx\n"));
	EXPECT_TRUE(missing->RemoveRequested());

	// A class that is only a base makes nothing.
	EXPECT_EQ(Spawn(ABSTRACT_TEAM), nullptr);

	// A save naming a definition that is gone.
	zoxMorvanePickup* saved = Spawn(NITRO);
	zoxArchive archive;
	archive.Init();
	archive <<= static_cast<zoxObject*>(saved);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	saved->Remove();
	g_cPickupInfo.m_pickups.RemoveValue(NITRO);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	zoxObject* object = nullptr;
	ASSERT_TRUE(object >>= reader);
	zoxMorvanePickup* restored = static_cast<zoxMorvanePickup*>(object);
	objects.emplace_back(restored);
	EXPECT_TRUE(warned("no pickup definition 1"));
	restored->Tick();
	EXPECT_TRUE(restored->RemoveRequested()) << "dropped at its first tick";
}

// A pickup of the definition with the box model (two 60-unit squares 40
// apart: 60 x 40 x 60 around the origin), loaded.
zoxMorvanePickup* SpawnBoxed(PickupTest& test, levelbuild::LevelHarness& harness) {
	levelbuild::mxModel model;
	levelbuild::mxList list;
	levelbuild::mxSection section;
	levelbuild::AddPanel(list, section, -30.0f, -30.0f, -20.0f, 60.0f, {200, 200, 200, 255});
	levelbuild::AddPanel(list, section, -30.0f, -30.0f, 20.0f, 60.0f, {200, 200, 200, 255});
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	EXPECT_TRUE(harness.WriteFile("models/pickups/box.mx", levelbuild::WriteMX(model)));
	zoxMorvanePickup* pickup = test.SpawnPublic(BOXED);
	if (pickup && pickup->m_pModel.IsValid()) {
		pickup->m_pModel->OnRHIInit();
	}
	return pickup;
}

TEST_F(PickupTest, ALoadedModelGivesTheBoundsAndRadius) {
	zoxMorvanePickup* pickup = SpawnBoxed(*this, harness);
	ASSERT_TRUE(pickup->m_pModel.IsValid());
	ASSERT_TRUE(pickup->m_pModel->m_bLoaded);
	Tick();
	EXPECT_FALSE(pickup->RemoveRequested());
	EXPECT_NEAR(pickup->m_fRadius, std::sqrt(30.0f * 30.0f * 2.0f + 20.0f * 20.0f), 0.5f);
	const zoxBound& box = pickup->m_bounds;
	EXPECT_LT(box.m_vMax.x - box.m_vMin.x, 2.0f * pickup->m_fRadius + 1.0f) << "the model's box, not the radius cube";
	EXPECT_LE(box.m_vMin.x, pickup->m_vOrigin.x);
	EXPECT_GE(box.m_vMax.x, pickup->m_vOrigin.x);
}

TEST_F(PickupTest, DrawingAddsTheModelLitByItsCellOrTheCheatsTint) {
	zoxMorvanePickup* pickup = SpawnBoxed(*this, harness);
	ASSERT_TRUE(pickup->m_pModel->m_bLoaded);
	Tick();
	// The view's records live in a frame arena of their own.
	zoxRenderCommandList frame;
	zoxRenderCommandList* previous = zoxRender::cCommands;
	zoxPlatform::cThread->SetCurrentThreadAsMainThread();
	frame.Init();
	zoxRender::cCommands = &frame;
	struct case_s {
		const char* what;
		uint32_t cheats;
	};
	const case_s cases[] = {{"lit by the cell", 0}, {"the psychedelic tint", 0x800}};
	for (const case_s& c : cases) {
		game.SetCheatFlags(c.cheats);
		pickup->m_originInterpolant.Interpolate(1.0f);
		pickup->m_matrixInterpolant.Interpolate(1.0f);
		pickup->m_pModel->m_renderFlags |= zoxMorvanePickup::MODEL_LIGHTING_READY;
		zoxMorvaneScene::subView_s view;
		view.visibility.AddVisibleGroup(&zoxMorvaneGame::GetLevel()->Group(0), zoxClipScreenRect());
		zoxMorvaneSceneObjectView drawn(view);
		pickup->DoSceneProcessing(&drawn);
		std::vector<const zoxMorvaneScene::viewMXModel_s*> records;
		view.models.ForEach([&](const zoxMorvaneScene::viewMXModel_s& record) { records.push_back(&record); });
		ASSERT_EQ(records.size(), 1u) << c.what;
		const zoxMorvaneScene::viewMXModel_s& record = *records[0];
		EXPECT_EQ(record.model.Get(), pickup->m_pModel.Get()) << c.what;
		EXPECT_EQ(record.group, 0u) << c.what;
		EXPECT_EQ(record.world.GetTranslation(), pickup->m_vOrigin) << c.what;
		const zoxColor expected = c.cheats ? zoxMorvanePsychedelic::Color()
											: zoxMorvaneScene::FindNearestCellColor(pickup->m_vOrigin, 0);
		EXPECT_FLOAT_EQ(record.ambientColor[0], expected.r / 255.0f) << c.what;
		EXPECT_FLOAT_EQ(record.ambientColor[1], expected.g / 255.0f) << c.what;
		EXPECT_FLOAT_EQ(record.ambientColor[2], expected.b / 255.0f) << c.what;
		EXPECT_EQ(pickup->m_pModel->m_renderFlags & zoxMorvanePickup::MODEL_LIGHTING_READY, 0u) << c.what;
		zoxMorvaneScene::ClearModels(view.models);
	}
	game.SetCheatFlags(0);
	zoxRender::cCommands = previous;
}

TEST_F(PickupTest, APickupWithALightCarriesItAndItsGrownBounds) {
	zoxMorvanePickup* lit = Spawn(PRIMARY);
	zoxMorvanePickup* plain = Spawn(NITRO);
	ASSERT_NE(lit->m_pLight, nullptr);
	EXPECT_EQ(plain->m_pLight, nullptr);
	EXPECT_EQ(lit->m_pLight->color, zoxColor(255, 200, 80, 255));
	EXPECT_FLOAT_EQ(lit->m_pLight->radius, 40.0f * 1.7320508f);
	EXPECT_EQ(lit->m_pLight->type, drawLight_s::TYPE_POINT);
	EXPECT_EQ(lit->m_pLight->position, ROOM_CENTRE);
	// Turned alike, the two differ only by the light's 40 on every side.
	lit->SetRotation(zoxQuat());
	plain->SetRotation(zoxQuat());
	Tick();
	for (int axis = 0; axis < 3; ++axis) {
		EXPECT_NEAR(plain->m_bounds.m_vMin[axis] - lit->m_bounds.m_vMin[axis], 40.0f, 1e-3f) << axis;
		EXPECT_NEAR(lit->m_bounds.m_vMax[axis] - plain->m_bounds.m_vMax[axis], 40.0f, 1e-3f) << axis;
	}
	const int32_t used = zoxMorvaneLightObjPool::Instance().UsedCount();
	lit->Remove();
	EXPECT_EQ(zoxMorvaneLightObjPool::Instance().UsedCount(), used - 1) << "the light goes back with the pickup";
}

TEST_F(PickupTest, CrystalTypesAreThoseOfTheCrystalKind) {
	struct case_s {
		int32_t type;
		bool crystal;
	};
	const case_s cases[] = {{CRYSTAL, true}, {GOLD, false}, {999, false}, {-1, false}};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxMorvane::Levels().IsCrystalPickup(c.type), c.crystal) << c.type;
	}
}

}

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The game's own definitions: each makes a pickup kind from a model the
// pack's build made, and the shield's is taken as in play.
TEST_F(PickupTest, TheGamesPickupsMakeTheirKindsWithThePacksModels) {
	const std::vector<uint8_t> text = ReadFile(std::string(ZOX_DEFS_DIR) + "/pickups.txt");
	ASSERT_FALSE(text.empty());
	g_cPickupInfo.Clear();
	{
		MemoryPakFiles files;
		files.Set("defs/pickups.txt", std::string(text.begin(), text.end()));
		g_cPickupInfo.OnGameStart();
	}
	ASSERT_GT(g_cPickupInfo.m_pickups.Count(), 20u);
	for (auto& node : g_cPickupInfo.m_pickups) {
		const pickupInfo_s& info = node.m_value;
		SCOPED_TRACE(info.className.c_str());
		const zoxRTTI* kind = zoxRTTI::Find(info.className.c_str());
		ASSERT_NE(kind, nullptr) << "Pickup " << info.number;
		EXPECT_TRUE(kind->InstanceOf("zoxMorvanePickup"));
		EXPECT_FALSE(ReadFile(std::string(ZOX_GENERATED_DIR) + "/" + info.model.c_str()).empty())
			<< info.model.c_str() << " is made by the pack's build";
	}

	pickupInfo_s* shield = zoxMorvaneGame::GetPickupInfo(0);
	ASSERT_NE(shield, nullptr);
	const std::string model = shield->model.c_str();
	ASSERT_TRUE(harness.WriteFile(model, ReadFile(std::string(ZOX_GENERATED_DIR) + "/" + model)));
	ASSERT_TRUE(harness.WriteFile("textures/pickup_shield.png",
		ReadFile(std::string(ZOX_GENERATED_DIR) + "/textures/pickup_shield.png")));
	zoxMorvanePickup* pickup = zoxMorvanePickup::SpawnPickup(zoxRTTI::Find(shield->className.c_str()), shield,
		ROOM_CENTRE, 0, zoxVec3(), 0.0f, false, -1.0f, nullptr);
	ASSERT_NE(pickup, nullptr);
	objects.emplace_back(pickup);
	ASSERT_TRUE(pickup->m_pModel.IsValid());
	pickup->m_pModel->OnRHIInit();
	ASSERT_TRUE(pickup->m_pModel->m_bLoaded);
	ASSERT_NE(pickup->m_pLight, nullptr) << "the shield carries a light";
	zoxPuppet* bike = Bike(0, ROOM_CORNER);
	bike->m_fShield = 10.0f;
	Tick();
	EXPECT_FALSE(pickup->RemoveRequested()) << "its model loaded";
	EXPECT_NEAR(pickup->m_fRadius, pickup->m_pModel->m_bounds.Radius(), 1e-4f);
	Move(bike, ROOM_CENTRE);
	Tick();
	EXPECT_EQ(Counter(0, 0), 1u);
	EXPECT_FLOAT_EQ(bike->m_fShield, 35.0f) << "the definition's giveAmount";
	EXPECT_EQ(LastMessage(0), "$pickup_shield");
}

}

// A two-player game from the level's point to the second player: the first
// takes the nitro the point made at load, the point waits out its five
// seconds, the regeneration queue puts a new nitro there and the second
// player takes that one.
TEST_F(PickupTest, ATakenPickupComesBackForTheOtherPlayer) {
	game.SetGameMode(1);
	levelbuild::picFile file;
	levelbuild::picRecord record;
	record.pickupType = NITRO;
	record.regenType = 1;
	record.origin = levelbuild::mxvVec3{ROOM_CENTRE.x, ROOM_CENTRE.z, ROOM_CENTRE.y};
	file.records = {record};
	ASSERT_TRUE(harness.WriteFile("levels/chain/chain.pic", levelbuild::WritePIC(file)));
	ASSERT_TRUE(level.LoadPickups("levels/chain/chain.pic"));
	ASSERT_EQ(level.m_regenPoints.Length(), 1u);
	zoxMorvaneRegenPoint& point = *level.m_regenPoints[0];
	point.Init();

	const auto nitros = [this] {
		std::vector<zoxMorvanePickup*> found;
		zoxLinklist<zoxGameObject>& list = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node && node != &list; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object && object->InstanceOf(zoxMorvaneNitroPickup::info) && !object->RemoveRequested()) {
				found.push_back(static_cast<zoxMorvanePickup*>(object));
			}
		}
		return found;
	};
	// One game tick as the play loop runs it: the points, the objects, the level.
	const auto tick = [this] {
		zoxGameLocal::Delegate().Exec(zoxGameEvents::OnTick);
		game.UpdateGameObjects();
		level.Update();
	};
	ASSERT_EQ(nitros().size(), 1u) << "multiplayer makes the point's pickup at load";

	zoxPuppet* first = Bike(0, ROOM_CORNER);
	zoxPuppet* second = Bike(1, ROOM_CORNER + zoxVec3(0.0f, 200.0f, 0.0f));
	tick();
	Move(first, ROOM_CENTRE);
	tick();
	EXPECT_EQ(Counter(0, NITRO), 1u);
	tick();
	EXPECT_TRUE(nitros().empty());
	EXPECT_EQ(point.m_nState, zoxMorvaneRegenPoint::STATE_EMPTY);
	EXPECT_EQ(level.m_regenQueue.Length(), 1u) << "the taken nitro waits in the queue";

	int ticks = 0;
	while (nitros().empty() && ticks < 400) {
		tick();
		++ticks;
	}
	ASSERT_EQ(nitros().size(), 1u) << "back after " << ticks << " ticks";
	EXPECT_GE(ticks, 250) << "not before the point's five seconds";
	EXPECT_EQ(nitros()[0]->m_vOrigin, ROOM_CENTRE);
	EXPECT_EQ(nitros()[0]->m_pRegenPoint, &point);
	EXPECT_EQ(level.m_regenQueue.Length(), 0u);

	Move(first, ROOM_CORNER);
	tick();
	while (nitros()[0]->m_state == zoxMorvanePickup::STATE_APPEARING && ticks < 800) {
		tick();
		++ticks;
	}
	Move(second, ROOM_CENTRE);
	tick();
	EXPECT_EQ(Counter(1, NITRO), 1u) << "the second player takes the new one";
	EXPECT_EQ(Counter(0, NITRO), 1u);

	Drop(first);
	Drop(second);
	for (zoxMorvanePickup* pickup : nitros()) {
		pickup->Remove();
	}
	game.UpdateGameObjects();
	level.m_regenPoints.Empty();
	game.SetGameMode(0);
}
