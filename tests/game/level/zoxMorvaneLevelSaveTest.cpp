// The level in a save, over the pack's own "alpha" (two rooms, its logic,
// trigger area, teleporters, force, spot effects and lights) with a door,
// water, a regeneration point and a restart point laid beside it: the game
// plays it, its own save manager saves it mid-play and loads it back, and
// the level and its objects go on tick by tick as they would have; the
// level chunk's layout, old saves, and damaged chunks.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxArchive.h"
#include "core/zoxPakFileLocal.h"
#include "framework/zoxException.h"
#include "game/framework/zoxGameSession.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/scenery/zoxMorvaneBGObjectKinds.h"
#include "game/level/zoxMorvaneLevelBSPSave.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/entities/zoxMorvaneWater.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "support/AssertRecorder.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/ScopedSetting.h"
#include "zoxBGOWriter.h"
#include "zoxCOBWriter.h"
#include "zoxLevelHarness.h"
#include "zoxMXWriter.h"
#include "zoxPICWriter.h"
#include "zoxSTPWriter.h"
#include "zoxWATWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern zoxMorvaneGameInit g_cMorvaneGameLocal;

namespace {

namespace fs = std::filesystem;

using bytes_t = std::vector<unsigned char>;

// The lines of text that hold part, each with its line end.
std::string LinesWith(const std::string& text, const char* part) {
	std::string lines;
	size_t begin = 0;
	while (begin < text.size()) {
		size_t end = text.find('\n', begin);
		end = end == std::string::npos ? text.size() : end + 1;
		const std::string line = text.substr(begin, end - begin);
		if (line.find(part) != std::string::npos) {
			lines += line;
		}
		begin = end;
	}
	return lines;
}

bytes_t Bytes(zoxArchive& archive) {
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	return bytes_t(data, data + size);
}

levelbuild::mxModel Slab() {
	levelbuild::mxModel model;
	model.textures = {"door.png"};
	levelbuild::mxList list;
	levelbuild::mxSection section;
	levelbuild::AddPanel(list, section, -40, -40, 0, 80, {200, 180, 40, 255});
	list.sections.push_back(section);
	model.groups.push_back({{list}});
	return model;
}

// A door that slides 64 up over two seconds, halfway at one.
levelbuild::cobModel DoorModel() {
	levelbuild::cobTrack lift;
	lift.type = 0;
	lift.duration = 2.0f;
	lift.offset = {0.0f, 64.0f, 0.0f};
	levelbuild::cobTrack mid;
	mid.type = 3;
	mid.property = 0;
	mid.value = 1;
	mid.start = 1.0f;
	mid.duration = 0.1f;
	levelbuild::cobModel model;
	model.models = {"slab.mx"};
	model.root.model = 0;
	model.root.tracks = {lift, mid};
	return model;
}

class zoxMorvaneLevelSaveTest : public ::testing::Test {
protected:
	void SetUp() override {
		const fs::path pack(ZOX_PACK_FILE);
		m_folder = pack.parent_path().string();
		m_arguments = {"morvaneth", "-basepath", m_folder.c_str()};
		app.app.m_iArgc = 3;
		app.app.m_ppArgv = m_arguments.data();
		m_previousFiles = zox::cPakFiles;
		zox::cPakFiles = &files;
		files.Init();
		files.LoadZipFile(pack.filename().string().c_str(), true);
		g_cPickupInfo.OnGameStart();
		// The play loop's bikes spawn on the pack's riders and handling blocks.
		g_cBikeMods.OnGameStart();
		g_cSkins.OnGameStart();
		harness = std::make_unique<levelbuild::LevelHarness>(true);
		WriteExtras();

		zoxDelegate& saves = zoxSaveManager::Delegate();
		saves.Register(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal, &zoxMorvaneGameInit::OnSave);
		saves.Register(zoxSaveEvents::OnLoad, &g_cMorvaneGameLocal, &zoxMorvaneGameInit::OnLoad);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxDelegate& saves = zoxSaveManager::Delegate();
		saves.UnregisterDelegate(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal);
		saves.UnregisterDelegate(zoxSaveEvents::OnLoad, &g_cMorvaneGameLocal);
		harness.reset();
		g_cPickupInfo.Clear();
		g_cSkins.Clear();
		g_cBikeMods.Clear();
		files.Shutdown();
		zox::cPakFiles = m_previousFiles;
	}

	// The entities alpha does not have, laid into its folder beside the pack's.
	void WriteExtras() {
		ASSERT_TRUE(harness->WriteTexture("levels/alpha/textures/door.png", 8, 8, 200, 180, 40));
		ASSERT_TRUE(harness->WriteFile("levels/alpha/models/slab.mx", levelbuild::WriteMX(Slab())));
		ASSERT_TRUE(harness->WriteFile("levels/alpha/bgobjects/door.cob", levelbuild::WriteCOB(DoorModel())));
		levelbuild::bgoRecord door;
		door.cob = "door.cob";
		door.kind = 1;
		door.origin = {0.0f, 64.0f, 200.0f};
		levelbuild::bgoFile doors;
		doors.records = {door};
		ASSERT_TRUE(harness->WriteFile("levels/alpha/alpha.bgo", levelbuild::WriteBGO(doors)));
		levelbuild::watFile water;
		water.groups = {{}, {}};
		levelbuild::watWater pool;
		pool.origin = {500.0f, 20.0f, 0.0f};
		pool.fillSpeed = 16.0f;
		water.waters = {pool};
		ASSERT_TRUE(harness->WriteFile("levels/alpha/alpha.wat", levelbuild::WriteWAT(water)));
		// A pack pickup that comes half a minute after the start.
		levelbuild::picRecord point;
		point.origin = {-100.0f, 64.0f, -100.0f};
		point.genType = 1;
		point.delay = 30.0f;
		ASSERT_GT(g_cPickupInfo.m_pickups.Count(), 0u);
		for (auto& node : g_cPickupInfo.m_pickups) {
			point.pickupType = static_cast<uint16_t>(node.m_key);
			break;
		}
		levelbuild::picFile pickups;
		pickups.records = {point};
		ASSERT_TRUE(harness->WriteFile("levels/alpha/alpha.pic", levelbuild::WritePIC(pickups)));
		levelbuild::stpRecord start;
		start.origin = {600.0f, 64.0f, 0.0f};
		start.group = 1;
		levelbuild::stpFile restart;
		restart.records = {start};
		ASSERT_TRUE(harness->WriteFile("levels/alpha/alpha.stp", levelbuild::WriteSTP(restart)));
	}

	// The change-level state loads alpha, the play loop starts and runs its
	// counting ticks: the next tick updates the level.
	void EnterAlpha() {
		zoxGame::Session().pendingLevel = "levels/alpha/alpha";
		game.SetPendingGameState(GAMESTATE_CHANGELEVEL);
		game.Tick();
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		ASSERT_TRUE(zoxMorvaneGame::GetLevel().IsValid());
		TickPastCountingTicks(game);
	}
	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }

	// The saved state of the level and of every object of the level, in
	// list order: what a tick-by-tick comparison looks at.
	bytes_t Snapshot() {
		zoxArchive archive;
		archive.Init();
		archive <<= Level();
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object->InstanceOf(&zoxMorvaneBGObject::info) || object->InstanceOf(&zoxMorvaneWater::info) ||
				object->InstanceOf(&zoxMorvaneRealTimeLight::info)) {
				zoxArchive state;
				state.Init();
				state.AddString(object->ClassName());
				object->Serialize(state);
				archive.AddArchive(state);
			}
		}
		const zoxMorvaneCheckpointStatus& status = game.GetClientPlayer(0)->m_checkpointStatus;
		archive.AddValue(status.current ? status.current->index : status.serializedCurrent);
		return Bytes(archive);
	}

	// Saves through the game's own save manager and reads the file back.
	bytes_t SaveGame() {
		const zoxStr path((fs::path(harness->Folder()) / "test.sav").c_str());
		EXPECT_TRUE(zoxSaveManagerLocal::Get().SaveArchive(path));
		std::ifstream in(path.c_str(), std::ios::binary);
		return bytes_t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	// Loads as the load-game state does: the objects go first, the save's
	// level replaces the one in play.
	void LoadGame(bytes_t bytes) {
		game.RemoveAllGameObjects();
		game.UpdateGameObjects();
		ASSERT_TRUE(zoxSaveManagerLocal::Get().LoadData(bytes.data(), bytes.size(), "test.sav"));
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	zoxPakFileLocal files;
	std::unique_ptr<levelbuild::LevelHarness> harness;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;

private:
	std::string m_folder;
	std::vector<const char*> m_arguments;
	zoxPakFile* m_previousFiles = nullptr;
};

TEST_F(zoxMorvaneLevelSaveTest, ALevelSavedMidPlayGoesOnTickByTickAsItWouldHave) {
	const struct {
		const char* name;
		// Sets the state up in play; the save follows ticks later.
		std::function<void(zoxMorvaneLevel&)> start;
		int ticks;
		// The state is still under way when the save is made.
		std::function<bool(zoxMorvaneLevel&)> underWay;
	} cases[] = {
		{"a door half open", [](zoxMorvaneLevel& level) { level.m_pBGObjectActors[0]->OpenDoor(); }, 40,
			[](zoxMorvaneLevel& level) {
				const auto* door = static_cast<zoxMorvaneBGObjectDoor*>(level.m_pBGObjectActors[0]);
				return door->m_fTime > 0.0f && door->m_fTime < door->m_fEndTime;
			}},
		{"a delayed mod queued",
			[](zoxMorvaneLevel& level) {
				zoxMorvaneTriggerMgr::triggermod_t* mod = level.m_cTriggerMgr.Mod(1);
				ASSERT_NE(mod, nullptr) << "alpha's logic has a second mod";
				mod->delay = 60.0f;
				level.m_cTriggerMgr.ApplyTriggerMod(mod);
			},
			20, [](zoxMorvaneLevel& level) { return level.m_cTriggerMgr.m_triggerModQue.Length() > 0 &&
										  level.m_cTriggerMgr.m_triggerModQue[0].time > 0.0f; }},
		{"a pickup point waiting", [](zoxMorvaneLevel&) {}, 10,
			[](zoxMorvaneLevel& level) {
				return level.m_regenPoints.Length() == 1 && level.m_regenPoints[0]->m_fTimer > 0.0f;
			}},
		{"water filling", [](zoxMorvaneLevel& level) { level.TriggerWaterFill(0); }, 30,
			[](zoxMorvaneLevel& level) {
				const zoxMorvaneWater* water = level.m_pWaterObjectActors[0];
				return water->m_fLevel > water->m_fEmptyLevel && water->m_fLevel < water->m_fFullLevel;
			}},
		{"an area disabled", [](zoxMorvaneLevel& level) { level.DisableTriggerArea(0); }, 5,
			[](zoxMorvaneLevel& level) { return level.m_triggerAreas[0].bEnabled == 0; }},
		{"a light fading",
			[](zoxMorvaneLevel& level) {
				// Fully on first.
				for (int t = 0; t < 120; ++t) {
					zoxGame::cLocal->Tick();
				}
				level.DisableRTLight(0);
			},
			3,
			[](zoxMorvaneLevel& level) {
				return level.m_cRTLights[0]->m_lightState == zoxMorvaneRealTimeLight::LIGHT_TURNING_OFF;
			}},
		{"a checkpoint set",
			[](zoxMorvaneLevel& level) {
				zoxGame::cLocal->GetClientPlayer(0)->m_checkpointStatus.SetCurrentCheckpoint(0);
			},
			2, [](zoxMorvaneLevel& level) {
				// A loaded status names its point until the player's next check resolves it.
				zoxMorvaneCheckpointStatus& status = zoxGame::cLocal->GetClientPlayer(0)->m_checkpointStatus;
				status.RestoreSerializedCheckpoints();
				return status.current == &level.m_restartPoints[0];
			}},
	};
	constexpr int AFTER = 40;
	for (const auto& c : cases) {
		EnterAlpha();
		c.start(Level());
		for (int t = 0; t < c.ticks; ++t) {
			game.Tick();
		}
		ASSERT_TRUE(c.underWay(Level())) << c.name << ": the save is made while it is under way";
		const bytes_t save = SaveGame();
		// The restored play loop counts its first ticks before it goes on,
		// while the game's own tick runs the regeneration points' timers: the
		// game as it would have gone on stands as still for as long, paused.
		game.SetPaused(true);
		for (int32_t t = 0; t < zoxPlayLoop::FIRST_UPDATE_TICK; ++t) {
			game.Tick();
		}
		game.SetPaused(false);
		std::vector<bytes_t> expected;
		for (int t = 0; t < AFTER; ++t) {
			game.Tick();
			expected.push_back(Snapshot());
		}
		AssertRecorder asserts;
		LoadGame(save);
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << c.name;
		EXPECT_TRUE(c.underWay(Level())) << c.name << ": the restored level is where the save left it";
		TickPastCountingTicks(game);
		for (int t = 0; t < AFTER; ++t) {
			game.Tick();
			// Compared whole: the bytes themselves say nothing to a reader.
			ASSERT_TRUE(Snapshot() == expected[t]) << c.name << ": tick " << t + 1 << " after the load";
		}
		// The play loop's check of the slots after a load found each filled.
		EXPECT_TRUE(asserts.Conditions().empty()) << c.name << ": " << asserts.Conditions().front();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

TEST_F(zoxMorvaneLevelSaveTest, TheRestoredLevelHasItsSlotsRecordsAndNoGoals) {
	EnterAlpha();
	Level().m_groups[1].visited = true;
	Level().m_groups[0].waterHeight = 17.5f;
	const uint32_t areas = static_cast<uint32_t>(Level().m_triggerAreas.Length());
	const uint32_t teleporters = static_cast<uint32_t>(Level().m_teleporters.Length());
	const uint32_t lights = Level().m_cRTLights.Length();
	ASSERT_GT(areas, 0u);
	ASSERT_GT(teleporters, 0u);
	const bytes_t save = SaveGame();

	// The chunk read into a fresh game level, before any object fills a slot.
	zoxArchive file;
	ASSERT_EQ(zoxArchive::OpenCopy(save.data(), save.size(), file), ARCHIVE_OK);
	file.m_nCurrentBlock = zoxSaveManagerLocal::CHUNK_LEVEL - 1;
	game.RemoveAllGameObjects();
	game.UpdateGameObjects();
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	Level() >>= file;
	EXPECT_STREQ(Level().m_levelName.c_str(), "alpha");
	EXPECT_STREQ(Level().m_missionName.c_str(), "Test Site Alpha") << "the mission text is read again";
	EXPECT_TRUE(Level().m_bspHeader.loaded) << "the trees are read again";
	ASSERT_EQ(Level().GroupCount(), 4u);
	EXPECT_TRUE(Level().m_groups[1].visited);
	EXPECT_FALSE(Level().m_groups[0].visited);
	EXPECT_EQ(Level().m_groups[0].waterHeight, 17.5f);
	EXPECT_EQ(Level().m_triggerAreas.Length(), areas);
	EXPECT_EQ(Level().m_teleporters.Length(), teleporters);
	EXPECT_EQ(Level().m_restartPoints.Length(), 1u);
	EXPECT_EQ(Level().m_regenPoints.Length(), 1u);
	EXPECT_EQ(Level().m_goals.Count(), 0u) << "goals are neither saved nor read again";
	const struct {
		const char* name;
		uint32_t length;
		uint32_t expected;
		bool anyFilled;
	} slots[] = {
		{"scenery", Level().m_pBGObjectActors.Length(), 1, Level().m_pBGObjectActors[0] != nullptr},
		{"water", Level().m_pWaterObjectActors.Length(), 1, Level().m_pWaterObjectActors[0] != nullptr},
		{"lights", Level().m_cRTLights.Length(), lights, lights > 0 && Level().m_cRTLights[0] != nullptr},
	};
	for (const auto& slot : slots) {
		EXPECT_EQ(slot.length, slot.expected) << slot.name;
		EXPECT_FALSE(slot.anyFilled) << slot.name << ": null until the objects' own restore";
	}
	// The play loop's check after a load names the slots nobody filled.
	app.app.printed.clear();
	Level().VerifyPointers();
	EXPECT_NE(app.app.printed.find("scenery slot m_pBGObjectActors[0] is empty"), std::string::npos)
		<< app.app.printed;
}

TEST_F(zoxMorvaneLevelSaveTest, ASlotItsObjectDidNotComeBackToIsAWarningNamingTheSlot) {
	// Each object goes in play, then the save is made and loaded back: the
	// restored play loop's PostLoad checks the slots, and the level goes on.
	const struct {
		const char* name;
		zoxGameObject* (*gone)(zoxMorvaneLevel& level);
		const char* warning;
	} cases[] = {
		{"the door", [](zoxMorvaneLevel& level) -> zoxGameObject* { return level.m_pBGObjectActors[0]; },
			"zoxMorvaneLevel::VerifyPointers - scenery slot m_pBGObjectActors[0] is empty, the level goes on without it\n"},
		{"the pool", [](zoxMorvaneLevel& level) -> zoxGameObject* { return level.m_pWaterObjectActors[0]; },
			"zoxMorvaneLevel::VerifyPointers - water slot m_pWaterObjectActors[0] is empty, the level goes on without it\n"},
		{"the first light", [](zoxMorvaneLevel& level) -> zoxGameObject* { return level.m_cRTLights[0]; },
			"zoxMorvaneLevel::VerifyPointers - light slot m_cRTLights[0] is empty, the level goes on without it\n"},
	};
	for (const auto& c : cases) {
		EnterAlpha();
		zoxGameObject* object = c.gone(Level());
		ASSERT_NE(object, nullptr) << c.name;
		object->Remove();
		game.Tick();
		const bytes_t save = SaveGame();
		AssertRecorder asserts;
		app.app.printed.clear();
		LoadGame(save);
		// Past the restored play loop's counting ticks, the level updates once.
		TickPastCountingTicks(game);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << c.name;
		EXPECT_EQ(LinesWith(app.app.printed, "zoxMorvaneLevel::VerifyPointers"), c.warning) << c.name;
		EXPECT_TRUE(asserts.Conditions().empty()) << c.name << ": " << asserts.Conditions().front();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

}

namespace {

// The level chunk of level, with chunk replace (when not negative) given value.
bytes_t LevelChunk(zoxMorvaneLevel& level, int replace = -1, uint32_t value = 0);

// The level's chunk as a save of that version writes it.
bytes_t LevelChunkOfVersion(zoxMorvaneLevel& level, int32_t major, int32_t minor, int32_t build) {
	zoxSaveManagerLocal::Get().SetSaveVersion(major, minor, build);
	bytes_t chunk = LevelChunk(level);
	zoxSaveManagerLocal::Get().SetSaveVersion(1, 4, 1);
	return chunk;
}

bytes_t LevelChunk(zoxMorvaneLevel& level, int replace, uint32_t value) {
	zoxArchive written;
	written.Init();
	written <<= level;
	zoxArchive chunk;
	EXPECT_EQ(written.OpenChunk(0, chunk), ARCHIVE_OK);
	zoxArchive changed;
	changed.Init();
	for (int32_t i = 0; i < chunk.GetBlockCount(); ++i) {
		if (i == replace) {
			changed.AddValue(value);
		} else {
			changed.CopyChunk(chunk, i);
		}
	}
	zoxArchive outer;
	outer.Init();
	outer.AddArchive(changed);
	return Bytes(outer);
}

// Chunk 14 of the level's chunk: the group count.
constexpr int GROUP_COUNT_CHUNK = 13;

}

TEST_F(zoxMorvaneLevelSaveTest, ChunksAreReadAsTheirVersionSaysAndDamageIsAGameErrorNamingTheRecord) {
	zoxSaveManagerLocal::Get().SetSaveVersion(1, 4, 1);
	EnterAlpha();
	Level().m_groups[1].visited = true;
	const struct {
		const char* name;
		int32_t minor, build;
		bytes_t chunk;
		// Empty: restores; otherwise what the game error says.
		const char* error;
		bool visited;
	} cases[] = {
		{"a save of this version", 4, 1, LevelChunk(Level()), "", true},
		{"a save of 1.4.0 keeps the groups as the files made them", 4, 0, LevelChunkOfVersion(Level(), 1, 4, 0), "",
			false},
		{"a group count other than the level's", 4, 1, LevelChunk(Level(), GROUP_COUNT_CHUNK, 3),
			"the saved level has 3 groups, but alpha has 4", false},
		{"slot counts past any level", 4, 1, LevelChunk(Level(), GROUP_COUNT_CHUNK - 1, 0x7FFFFFFF),
			"scenery slots is damaged", false},
		{"no level at all", 4, 1, bytes_t{0, 0, 0, 0, 8, 0, 0, 0}, "the save holds no level", false},
	};
	for (const auto& c : cases) {
		zoxSaveManagerLocal::Get().SetSaveVersion(1, c.minor, c.build);
		zoxArchive archive;
		ASSERT_EQ(zoxArchive::OpenCopy(c.chunk.data(), c.chunk.size(), archive), ARCHIVE_OK) << c.name;
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		// A reference read before the level, as an object of the same save reads it.
		zoxMorvaneNode outside;
		zoxMorvaneNode* earlier = &outside;
		zoxMorvaneNodeManager::AddSerializedNode(earlier, 0);
		std::string error;
		try {
			Level() >>= archive;
		} catch (const zoxException& thrown) {
			error = thrown.GetMessage();
		}
		if (*c.error) {
			EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
			EXPECT_NE(error.find(zoxSaveManagerLocal::Get().LoadingName()), std::string::npos) << c.name;
			// The level goes with the error: none of its links may stay queued,
			// while what was queued before it stays for its reader to settle.
			EXPECT_EQ(zoxMorvaneNodeManager::PendingSerializedNodes(), 1u) << c.name;
			EXPECT_EQ(earlier, &outside) << c.name;
			zoxMorvaneNodeManager().RestoreSerializedNodes();
			continue;
		}
		EXPECT_EQ(zoxMorvaneNodeManager::PendingSerializedNodes(), 0u) << c.name;
		EXPECT_EQ(earlier, &Level().m_cNodeManager.Node(0)) << c.name;
		EXPECT_EQ(error, "") << c.name;
		ASSERT_EQ(Level().GroupCount(), 4u) << c.name;
		EXPECT_EQ(Level().m_groups[1].visited, c.visited) << c.name;
	}
	zoxSaveManagerLocal::Get().SetSaveVersion(1, 4, 1);
}

TEST_F(zoxMorvaneLevelSaveTest, ALevelWithoutAreasAndAShortNameRestoreAsSaved) {
	ASSERT_TRUE(harness->WriteTwoRoomLevel("four"));
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	ASSERT_TRUE(Level().LoadLevel(zoxStr("levels/four/four")));
	ASSERT_EQ(Level().m_triggerAreas.Length(), 0u);
	const bytes_t chunk = LevelChunk(Level());

	zoxArchive archive;
	ASSERT_EQ(zoxArchive::OpenCopy(chunk.data(), chunk.size(), archive), ARCHIVE_OK);
	zoxArchive level;
	ASSERT_EQ(archive.OpenChunk(0, level), ARCHIVE_OK);
	int size = 0;
	const unsigned char* name = level.GetChunk(0, &size);
	ASSERT_NE(name, nullptr);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), 5), std::string("four\0", 5))
		<< "the name's chunk carries its zero byte";

	archive.m_nCurrentBlock = -1;
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	Level() >>= archive;
	EXPECT_STREQ(Level().m_levelName.c_str(), "four");
	ASSERT_EQ(Level().GroupCount(), 2u);
	EXPECT_EQ(Level().m_triggerAreas.Length(), 0u);
	for (uint32_t g = 0; g < Level().GroupCount(); ++g) {
		EXPECT_FALSE(Level().Group(g).playerAreas.InList()) << "group " << g << " lists no area";
	}
}

TEST_F(zoxMorvaneLevelSaveTest, TheCollisionSetsArchiveFormRestoresTheTreesInPlace) {
	EnterAlpha();
	bspHeader_s& trees = Level().m_bspHeader;
	bspPortalHeader_s& portals = Level().m_portalHeader;
	const zoxVec3 points[] = {{0, 0, 128}, {500, 0, 128}, {0, 0, -50}, {1000, 0, 128}, {255, 0, 100}};
	std::vector<bool> inside;
	for (const zoxVec3& p : points) {
		inside.push_back(Level().InsideBSP(p, 0));
	}
	zoxArchive written;
	written.Init();
	written <<= trees;
	written <<= portals;
	const bytes_t first = Bytes(written);

	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(first.data(), first.size(), reader), ARCHIVE_OK);
	ASSERT_TRUE(trees >>= reader);
	ASSERT_TRUE(portals >>= reader);
	EXPECT_TRUE(trees.loaded);
	ASSERT_EQ(trees.trees.Length(), 4u);
	for (size_t i = 0; i < std::size(points); ++i) {
		EXPECT_EQ(Level().InsideBSP(points[i], 0), inside[i]) << "point " << i << " classifies as before";
	}
	zoxArchive again;
	again.Init();
	again <<= trees;
	again <<= portals;
	EXPECT_TRUE(Bytes(again) == first) << "a second save gives the same bytes";

	// A node whose front child lies past its tree is refused.
	zoxArchive broken;
	broken.Init();
	bspNode_s node = trees.trees[0].nodes[0];
	node.front = &node;
	node.index = static_cast<uint32_t>(trees.trees[0].nodes.Length());
	broken <<= node;
	broken.m_nCurrentBlock = -1;
	bspNode_s read;
	EXPECT_FALSE(read >>= broken);
}

TEST_F(zoxMorvaneLevelSaveTest, ASaveStoppedByAGameErrorLeavesNothingQueuedForTheNextLoad) {
	EnterAlpha();
	const bytes_t good = SaveGame();
	// The same save with a level chunk whose group count is not alpha's.
	zoxArchive file;
	ASSERT_EQ(zoxArchive::OpenCopy(good.data(), good.size(), file), ARCHIVE_OK);
	const bytes_t level = LevelChunk(Level(), GROUP_COUNT_CHUNK, 3);
	zoxArchive levelOuter;
	ASSERT_EQ(zoxArchive::OpenCopy(level.data(), level.size(), levelOuter), ARCHIVE_OK);
	zoxArchive damaged;
	damaged.Init();
	for (int32_t i = 0; i < zoxSaveManagerLocal::CHUNK_LEVEL; ++i) {
		damaged.CopyChunk(file, i);
	}
	damaged.CopyChunk(levelOuter, 0);
	bytes_t bytes = Bytes(damaged);

	// A node reference read earlier in the same load, by an object that the
	// error then takes away.
	zoxMorvaneNode before;
	zoxMorvaneNode* pending = &before;
	zoxMorvaneNodeManager::AddSerializedNode(pending, 5);
	game.RemoveAllGameObjects();
	std::string error;
	try {
		zoxSaveManagerLocal::Get().LoadData(bytes.data(), bytes.size(), "damaged.sav");
	} catch (const zoxException& thrown) {
		error = thrown.GetMessage();
	}
	EXPECT_NE(error.find("damaged.sav: the saved level has 3 groups"), std::string::npos) << error;
	EXPECT_EQ(zoxMorvaneNodeManager::PendingSerializedNodes(), 0u);
	EXPECT_EQ(pending, nullptr) << "let go as no node";
	EXPECT_FALSE(zoxSaveManagerLocal::Get().Loading());
}

TEST_F(zoxMorvaneLevelSaveTest, AStateChangeTheSaveWasWaitingOnIsTakenUpAfterTheLoadWithoutLosingTheLevel) {
	const struct {
		const char* name;
		int32_t pending;
		int32_t after;
		bool levelStays;
	} cases[] = {
		{"nothing waiting", GAMESTATE_NONE, GAMESTATE_PLAYLOOP, true},
		// The save brings the play loop itself: starting it again would drop
		// the level the save brought.
		{"the play loop", GAMESTATE_PLAYLOOP, GAMESTATE_PLAYLOOP, true},
		{"the title screen", GAMESTATE_TITLESCREEN, GAMESTATE_TITLESCREEN, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EnterAlpha();
		game.SetPendingGameState(c.pending);
		const bytes_t save = SaveGame();
		game.SetPendingGameState(GAMESTATE_NONE);
		LoadGame(save);
		TickPastCountingTicks(game);
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), c.after);
		ASSERT_EQ(zoxMorvaneGame::GetLevel().IsValid(), c.levelStays);
		if (c.levelStays) {
			EXPECT_STREQ(Level().m_levelName.c_str(), "alpha");
			ASSERT_NE(game.GetClientPlayer(0)->m_pActor.Get(), nullptr) << "the rider is back on its bike";
		}
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}
