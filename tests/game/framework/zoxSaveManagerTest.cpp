// Save games: the file's layout, a game of objects referring to each other
// saved and loaded back, every validation code, the older-version paths,
// slots and names, a save cut short leaving the old one loadable, and the
// rider's voice kept in the player's record.
#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxException.h"
#include "game/effects/trails/zoxTrail.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/effects/trails/zoxTrailRenderer.h"
#include "game/framework/zoxGameState.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/hud/RecordingHudCanvas.h"
#include "game/hud/zoxHud.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/framework/zoxSavedObjectTable.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformFile.h"
#include "support/CollisionLevels.h"
#include "support/DefinitionTexts.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFile.h"
#include "support/MemoryPakFiles.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "support/NullEngine.h"
#include "support/RecordingAudioDevice.h"
#include "support/TestFiles.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr const char* SAVE_DATE = "Mon Dec 14 16:00:00 2026\n";

// A user folder of its own, and a fixed clock.
class SaveTestApp final : public UserFolderApp {
public:
	// The returned pointer reaches into the caller's structure, so it lasts only as long as that
	// structure and its text are left alone.
	const char* GetDateAndTime(dateAndTime_s* now) override {
		now->text = SAVE_DATE;
		return now->text.c_str();
	}
};

// An engine whose saved clock is one value.
class ClockEngine final : public NullEngine {
public:
	int32_t clock = 0;
	// The clock is wrapped in an archive of its own so that the engine fills exactly one chunk of
	// the save. Deserialize does not unwrap it: it reads the value straight from the archive it is
	// handed, which must be that inner one.
	void Serialize(zoxArchive& archive) override {
		zoxArchive nested;
		nested.Init();
		nested.AddValue(clock);
		unsigned char* data = nullptr;
		int size = 0;
		nested.ToRawData(&data, &size);
		archive.AddChunk(data, size);
	}
	bool Deserialize(zoxArchive& archive) override { return archive.NextValue(clock); }
};

// The level's part: appends the last chunk and reads it back.
class LevelHook {
public:
	std::string saved = "level-one";
	std::string loaded;
	void OnSave(zoxArchive* archive) {
		zoxArchive level;
		level.Init();
		level.AddString(saved.c_str());
		unsigned char* data = nullptr;
		int size = 0;
		level.ToRawData(&data, &size);
		archive->AddChunk(data, size);
	}
	// Unlike the engine, the hook is given the whole file and opens its chunk itself, so it
	// depends on being called when the level's chunk is next. "(broken)" tells a chunk whose text
	// cannot be read from a hook that never ran, which leaves the string empty.
	void OnLoad(zoxArchive* archive) {
		zoxArchive level;
		if (archive->OpenNextChunk(level) == ARCHIVE_OK) {
			const char* name = level.NextString();
			loaded = name ? name : "(broken)";
		}
	}
};

// A game object that is no actor.
class LooseObject : public zoxGameObject {
	ZOX_DECLARE_CLASS(LooseObject)

public:
	void Tick() override {}
};
// The loader makes objects again from the class name in the save, so a class used here needs both
// macros to come back.
ZOX_IMPLEMENT_CLASS(LooseObject, zoxGameObject)

// An actor holding a reference to another actor, and counting rebuilds.
class LinkedActor : public zoxActor {
	ZOX_DECLARE_CLASS(LinkedActor)

public:
	// The base class writes first, and Deserialize has to read in the same order, or the partner's
	// id would be taken from the wrong place.
	void Serialize(zoxArchive& archive) override {
		zoxActor::Serialize(archive);
		archive <<= partner;
	}
	void Deserialize(zoxArchive& archive) override {
		zoxActor::Deserialize(archive);
		// The partner may stand later in the save than this object, as when two actors name each
		// other, so the pointer is filled only when the references are resolved. It cannot be used
		// inside this method.
		partner >>= archive;
	}
	// Counting the calls lets a case check that a load runs this once per actor, not twice.
	void InitTransientData() override { rebuilt += 1; }
	// As the game's objects do: the partner may go first when all go at once.
	void OnRemove() override {
		partner = nullptr;
		zoxActor::OnRemove();
	}
	// A counted reference: two actors that name each other keep each other alive until one side
	// lets go. That is why OnRemove clears it and why cases set it to null by hand before they
	// end.
	zoxRefCountPtr<zoxActor> partner;
	int32_t rebuilt = 0;
};
ZOX_IMPLEMENT_CLASS(LinkedActor, zoxActor)

// A game object that stops the load with a game error when told to, as a
// reader of outside data may.
class StoppingObject : public zoxGameObject {
	ZOX_DECLARE_CLASS(StoppingObject)

public:
	// Static, because the loader makes the object itself and the case has no instance on which to
	// set a flag beforehand.
	static inline bool stop = false;
	void Tick() override {}
	void Deserialize(zoxArchive& archive) override {
		// The base part is read before the stop, so the exception comes from an object already
		// made and in the game's list.
		zoxGameObject::Deserialize(archive);
		if (stop) {
			throw zoxException("StoppingObject: stopped");
		}
	}
};
ZOX_IMPLEMENT_CLASS(StoppingObject, zoxGameObject)

// A game object that leaves some of its fields to the zero fill every object
// of the heap "object" starts from.
class UnwrittenObject : public zoxGameObject {
	ZOX_DECLARE_CLASS(UnwrittenObject)

public:
	// The empty body matters. With a constructor written by hand, new UnwrittenObject() runs just
	// this and leaves the array alone; with an implicit one the parentheses would make the
	// language zero the fields, and the check of the heap's own zero fill would prove nothing.
	UnwrittenObject() {}
	void Tick() override {}
	int32_t unwritten[16];
};
ZOX_IMPLEMENT_CLASS(UnwrittenObject, zoxGameObject)

// The particle of the game's list that carries id, or null.
zoxParticle* ParticleOfId(zoxGameInstance& game, int32_t id) {
	zoxParticle* found = nullptr;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	// The list is a ring whose head node stands for no object. The walk starts after it and ends
	// on coming back to it, so an empty list gives no steps.
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		// The class is checked along with the id because the list holds all kinds of game objects;
		// only that makes the cast below valid.
		if (node->Owner()->ObjectId() == id && node->Owner()->InstanceOf(&zoxParticle::info)) {
			found = static_cast<zoxParticle*>(node->Owner());
		}
	}
	return found;
}

// The render nodes DrawTrails records for a particle's trails seen from eye.
int TrailNodesDrawn(zoxParticle& particle, const zoxVec3& eye) {
	// The command list is shared by the process and may have been set up by an earlier case, so it
	// is initialised once only.
	if (!zoxRender::cCommands->IsInitialised()) {
		zoxRender::cCommands->Init();
	}
	zoxRenderView view;
	view.SetWidthHeight(320, 240);
	view.SetFOV(90.0f);
	view.m_vOrigin = eye;
	// Size, field of view and origin are set before this, as the matrices are built from them and
	// the clip planes come after the matrices.
	view.SetupMatrices();
	view.MakeClipPlanes();
	zoxTrailRenderer::trailLists_t lists;
	*lists.GetNewItem() = &particle.m_trails;
	zoxTrailRenderer::commandList_t commands;
	zoxTrailRenderer::DrawTrails(view, lists, commands);
	int nodes = 0;
	commands.ForEach([&](zoxRenderCommandBase*) { ++nodes; });
	return nodes;
}

// What one trail of that many edges records: one state, the trail's set-up,
// per pair of edges four vertices and a quad, the draw, and the state back.
int TrailNodesFor(uint32_t edges) {
	// For 2 edges this is 2 + 1 + 5 + 1 = 9 nodes, for 3 edges 14. There must be at least one
	// edge, because the subtraction is unsigned.
	return 2 + 1 + static_cast<int>(edges - 1) * (4 + 1) + 1;
}

// Makes a whole archive into a single chunk of another, which a reader gets back with OpenChunk or
// OpenNextChunk.
void AddNested(zoxArchive& archive, zoxArchive& nested) {
	unsigned char* data = nullptr;
	int size = 0;
	nested.ToRawData(&data, &size);
	archive.AddChunk(data, size);
}

// The leading chunks of a save, with the parts a test varies.
struct saveHead_s {
	// The defaults describe a head that passes validation: format 8, version 1.4.1 and the digest
	// of the running game. A case then names only the member it wants wrong, so the code returned
	// can be traced to that one change.
	const char* magic = "ZSAV";
	int32_t format = 8;
	const char* digest = "";
	int32_t major = 1;
	int32_t minor = 4;
	int32_t build = 1;
};

// Writes only chunks 0 to 5: magic, format, date, digest, version and random seed. That is all
// validation looks at, and LoadData accepts it too. The version chunk stops after the build
// number, as in a save from before the level and the time played were kept.
std::vector<unsigned char> BuildHead(const saveHead_s& head) {
	zoxArchive file;
	file.Init();
	file.AddString(head.magic);
	file.AddValue(head.format);
	file.AddString(SAVE_DATE);
	file.AddString(head.digest);
	zoxArchive version;
	version.Init();
	version.AddString("Zox Engine");
	version.AddString("Ombra");
	version.AddValue(int32_t(3));
	version.AddValue(int32_t(6));
	version.AddString("Morvaneth");
	version.AddValue(head.major);
	version.AddValue(head.minor);
	version.AddValue(head.build);
	AddNested(file, version);
	file.AddValue(uint64_t(77));
	unsigned char* data = nullptr;
	int size = 0;
	file.ToRawData(&data, &size);
	// Copied out because the archive is a local and ends with this function.
	return std::vector<unsigned char>(data, data + size);
}

class SaveManagerTest : public ::testing::Test {
protected:
	// Files for what a restored play loop builds (its HUD), found or not.
	MemoryPakFile noFiles;
	void SetUp() override {
		m_root = NewTestFolder("zoxsave");
		app.folder = m_root.string() + "/";
		// The platform is swapped before InitSaveFolder runs, since the save folder is placed
		// under the user folder it names. Done the other way round, the cases would write outside
		// their own folder.
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		m_previousEngine = zox::cEngine;
		zox::cEngine = &engine;
		// Developer mode accepts saves made with other archives, so it has to be off for the
		// digest checks to mean anything.
		developer.Force("0");
		// The fixture's hook stands in for the level: a game started by an
		// earlier test (OnGameInit) left the game's own level chunk subscribed.
		zoxSaveManager::Delegate().UnregisterDelegate(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal);
		zoxSaveManager::Delegate().UnregisterDelegate(zoxSaveEvents::OnLoad, &g_cMorvaneGameLocal);
		zoxSaveManager::Delegate().Register(zoxSaveEvents::OnSave, &level, &LevelHook::OnSave);
		zoxSaveManager::Delegate().Register(zoxSaveEvents::OnLoad, &level, &LevelHook::OnLoad);
		manager.InitSaveFolder();

		game.RemoveAllGameObjects();
		game.ReleaseDetachedStates(true);
		// NewGameStateObject builds the state that is pending. The request is then cleared and the
		// current state set by hand, so the game counts as in play without running a tick that
		// would change state.
		game.m_pendingGameState = GAMESTATE_PLAYLOOP;
		game.NewGameStateObject();
		game.m_pendingGameState = GAMESTATE_NONE;
		game.m_currentGameState = GAMESTATE_PLAYLOOP;
		// Mode 0 is the single-player game, the only one in which saving is allowed.
		game.m_gameMode = 0;
		game.NewGameModeObject();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
	}

	void TearDown() override {
		// The player's reference goes first, so that removing the objects really frees the bike.
		// The hooks follow, because they point at the fixture's level member, and then the engine
		// and platform are put back before the fixture's own are destroyed.
		game.GetClientPlayer(0)->m_pActor = nullptr;
		game.RemoveAllGameObjects();
		game.ReleaseDetachedStates(true);
		zoxSaveManager::ClearObjects();
		zoxSaveManager::Delegate().UnregisterDelegate(zoxSaveEvents::OnSave, &level);
		zoxSaveManager::Delegate().UnregisterDelegate(zoxSaveEvents::OnLoad, &level);
		zox::cEngine = m_previousEngine;
		zoxPlatform::cApp = m_previousApp;
		developer.Force("0");
		RemoveTestFolder(m_root);
	}

	// A bike for local client 0, so saving is allowed.
	zoxPuppet* GiveBike() {
		// The player holds the only counted reference, so the returned pointer is valid only until
		// the player's actor is cleared or replaced.
		auto* bike = new zoxPuppet();
		game.GetClientPlayer(0)->m_pActor = bike;
		return bike;
	}

	std::string SlotPath(int32_t slot) const {
		return app.folder + zoxSaveManagerLocal::SlotRelativePath(slot).c_str();
	}

	SaveTestApp app;
	ClockEngine engine;
	LevelHook level;
	ScopedFakeNetwork network;
	zoxSaveManagerLocal& manager = zoxSaveManagerLocal::Get();
	// The cast holds because the game object of this program is a zoxGameInstance, which gives
	// access to steps such as NewGameStateObject.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);

private:
	std::filesystem::path m_root;
	zoxPlatformApp* m_previousApp = nullptr;
	zoxEngine* m_previousEngine = nullptr;
};

TEST_F(SaveManagerTest, AFreshFileHoldsElevenChunksInTheirLayout) {
	GiveBike();
	ASSERT_TRUE(manager.Save(3));
	// The version packs into one number with a byte each for minor and build: 1.4.1 is 0x10000 +
	// 0x400 + 1 = 0x10401.
	EXPECT_EQ(manager.GetSaveVersion(), 0x10401u) << "writers always see the newest version";
	const std::vector<unsigned char> bytes = ReadFileBytes(app.folder + "saves/save_03.sav");
	ASSERT_FALSE(bytes.empty()) << "slot 3 is the file save_03.sav";
	std::vector<unsigned char> copy = bytes;
	zoxArchive file;
	ASSERT_EQ(zoxArchive::Open(copy.data(), copy.size(), file), ARCHIVE_OK);
	ASSERT_EQ(file.GetBlockCount(), 11);

	int size = 0;
	const unsigned char* magic = file.GetChunk(0, &size);
	// Five bytes for four letters: strings are stored with their terminating zero, and the
	// comparison includes it.
	EXPECT_EQ(std::memcmp(magic, "ZSAV\0", 5), 0);
	const unsigned char* format = file.GetChunk(1, &size);
	// The number 8 as four bytes with the lowest first, so this also pins the byte order of the
	// file.
	const unsigned char eight[4] = {8, 0, 0, 0};
	EXPECT_EQ(std::memcmp(format, eight, 4), 0);
	EXPECT_STREQ(reinterpret_cast<const char*>(file.GetChunk(2, &size)), SAVE_DATE);

	zoxArchive version;
	ASSERT_EQ(file.OpenChunk(4, version), ARCHIVE_OK);
	// Two engine texts, two engine numbers, the game's name, its three version numbers, the level
	// and the time: ten in all. Chunks from before the last two were added have eight.
	ASSERT_EQ(version.GetBlockCount(), 10) << "the version, then the level and the time played";
	EXPECT_STREQ(version.NextString(), "Zox Engine");
	EXPECT_STREQ(version.NextString(), "Ombra");
	int32_t values[2] = {};
	version.NextValue(values[0]);
	version.NextValue(values[1]);
	EXPECT_EQ(values[0], 3);
	EXPECT_EQ(values[1], 6);
	EXPECT_STREQ(version.NextString(), "Morvaneth");
	int32_t game[3] = {};
	for (int32_t& part : game) {
		version.NextValue(part);
	}
	EXPECT_EQ(game[0], 1);
	EXPECT_EQ(game[1], 4);
	EXPECT_EQ(game[2], 1);
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// Outside a level the name is still written, as an empty text, so the positions of the values
	// do not shift.
	EXPECT_STREQ(version.NextString(), level != nullptr ? level->m_levelName.c_str() : "") << "the level saved in";
	int32_t played = -1;
	version.NextValue(played);
	EXPECT_GE(played, 0) << "the seconds played in it";

	zoxArchive levelChunk;
	ASSERT_EQ(file.OpenChunk(10, levelChunk), ARCHIVE_OK);
	EXPECT_STREQ(levelChunk.NextString(), "level-one") << "the level's hook wrote the last chunk";
}

TEST_F(SaveManagerTest, AGameOfObjectsReferringToEachOtherLoadsBackWithItsReferences) {
	zoxPuppet* bike = GiveBike();
	bike->m_vOrigin = zoxVec3(1.0f, 2.0f, 3.0f);
	auto* first = new LinkedActor();
	auto* second = new LinkedActor();
	auto* loose = new LooseObject();
	// The two actors name each other, so whichever is read first refers to one that does not exist
	// yet. The loose object and the bike add a target that is no actor and a target that is one.
	first->partner = second;
	second->partner = first;
	first->SetTarget(loose);
	loose->SetTarget(bike);
	// Ids are noted because they are the only identity that survives: the objects are built anew
	// at other addresses.
	const int32_t ids[4] = {bike->ObjectId(), first->ObjectId(), second->ObjectId(), loose->ObjectId()};
	engine.clock = 4242;
	zoxRand::seed = 0x123456789abcdefull;
	ASSERT_TRUE(manager.Save(0));

	// Everything the save holds goes, and the world moves on.
	first->partner = nullptr;
	second->partner = nullptr;
	first->SetTarget(nullptr);
	loose->SetTarget(nullptr);
	game.GetClientPlayer(0)->m_pActor = nullptr;
	game.RemoveAllGameObjects();
	// Each value is moved away from what was saved, so that finding it again after the load can
	// only come from the file.
	engine.clock = 0;
	zoxRand::seed = 1;
	level.saved = "";

	manager.Load(0);
	EXPECT_EQ(engine.clock, 4242);
	EXPECT_EQ(zoxRand::seed, 0x123456789abcdefull) << "the seed comes back before any object is read";
	EXPECT_EQ(level.loaded, "level-one") << "the level's hook read chunk 10";

	zoxGameObject* restored[4] = {};
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		for (int32_t i = 0; i < 4; ++i) {
			if (node->Owner()->ObjectId() == ids[i]) {
				restored[i] = node->Owner();
			}
		}
	}
	for (int32_t i = 0; i < 4; ++i) {
		ASSERT_NE(restored[i], nullptr) << "object " << ids[i] << " was read back under its id";
	}
	auto* newBike = static_cast<zoxPuppet*>(restored[0]);
	auto* newFirst = static_cast<LinkedActor*>(restored[1]);
	auto* newSecond = static_cast<LinkedActor*>(restored[2]);
	EXPECT_EQ(game.GetClientPlayer(0)->m_pActor.Get(), newBike) << "the player's bike";
	EXPECT_EQ(newBike->m_vOrigin, zoxVec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(newFirst->partner.Get(), newSecond) << "actor references in both directions";
	EXPECT_EQ(newSecond->partner.Get(), newFirst);
	EXPECT_EQ(newFirst->GetTarget(), restored[3]) << "a target that is no actor";
	EXPECT_EQ(restored[3]->GetTarget(), newBike);
	EXPECT_EQ(newFirst->rebuilt, 1) << "every actor rebuilds what is not saved, once";
	EXPECT_EQ(newSecond->rebuilt, 1);
	// The game's list does not count as a holder. A third reference would mean the loader kept one
	// back, and the bike would never be freed.
	EXPECT_EQ(newBike->GetRefCount(), 2) << "held by the player and by the loose object's target";
	EXPECT_EQ(zoxSaveManager::FindObject(ids[1]), nullptr) << "the loader's table is emptied at the end";
	EXPECT_EQ(manager.GetSaveVersion(), 0x10401u);
	// Both sides let go, so that the pair does not keep itself alive past the case.
	newFirst->partner = nullptr;
	newSecond->partner = nullptr;
}

TEST_F(SaveManagerTest, ALoadedGameShowsItsOwnBikeOnTheHudAndLoadsTheSameEveryTime) {
	RecordingHudCanvas canvas;
	zoxPuppet* bike = GiveBike();
	// The time is kept in ticks, 60 to the second: 600 is shown as 10.0 and the 1200 set after
	// saving as 20.0. The two texts tell the loaded bike from the one played before.
	bike->m_stealthTime = 600.0f;
	auto* first = new LinkedActor();
	auto* second = new LinkedActor();
	first->partner = second;
	second->partner = bike;
	first->SetTarget(bike);
	first->m_vOrigin = zoxVec3(5.0f, 6.0f, 7.0f);
	ASSERT_TRUE(manager.Save(0));

	// The game plays on, its HUD showing the bike's stealth time (seconds).
	bike->m_stealthTime = 1200.0f;
	// PostLoad ties the HUD to the current bike, the step a load also has to take. Without it the
	// HUD would have nothing of this bike to show.
	game.GetGameStateObject()->PostLoad();
	auto shown = [&canvas] {
		// Earlier drawing is dropped, so the texts returned belong to one frame and a stale one
		// cannot pass as current.
		canvas.steps.clear();
		zoxGame::cHud->Update();
		zoxGame::cHud->Display();
		return canvas.Texts();
	};
	auto shows = [](const std::vector<std::string>& texts, const char* text) {
		return std::find(texts.begin(), texts.end(), text) != texts.end();
	};
	ASSERT_TRUE(shows(shown(), "20.0")) << "the HUD of the game in play";

	struct loaded_s {
		std::vector<std::string> objects;
		std::vector<std::string> texts;
		// Weak pointers, so that recording the widgets does not keep them alive. If the second
		// load rebuilt a widget, the pointer from the first load would lock to null and the
		// comparison would fail.
		std::vector<zoxHudWidgetWeakPtr> widgets;
	};
	auto load = [&] {
		// As the load state does: the level's objects go, then the save is read.
		game.RemoveAllGameObjects();
		manager.Load(0);
		loaded_s loaded;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			// Objects are described by class, id, place and the ids of what they refer to, never
			// by address, since addresses differ between loads. An absent target or partner is
			// written as 0.
			std::string line = std::string(object->GetInfo()->ClassName()) + " " + std::to_string(object->ObjectId()) +
				" at " + std::to_string(object->m_vOrigin.x) + "," + std::to_string(object->m_vOrigin.y) + "," +
				std::to_string(object->m_vOrigin.z) + " target " +
				std::to_string(object->GetTarget() ? object->GetTarget()->ObjectId() : 0);
			if (auto* linked = dynamic_cast<LinkedActor*>(object)) {
				line += " partner " + std::to_string(linked->partner ? linked->partner->ObjectId() : 0);
			}
			loaded.objects.push_back(line);
		}
		loaded.texts = shown();
		for (const zoxHudWidgetPtr& widget : zoxGame::cHud->GetViewHud(0).m_widgets) {
			loaded.widgets.emplace_back(widget);
		}
		return loaded;
	};
	const loaded_s once = load();
	EXPECT_EQ(once.objects.size(), 3u);
	EXPECT_TRUE(shows(once.texts, "10.0")) << "the loaded bike's stealth time";
	EXPECT_FALSE(shows(once.texts, "20.0")) << "not the bike played before the load";
	const loaded_s twice = load();
	EXPECT_EQ(twice.objects, once.objects) << "the same objects, places and references";
	EXPECT_EQ(twice.texts, once.texts) << "the same HUD";
	ASSERT_EQ(twice.widgets.size(), once.widgets.size());
	for (size_t i = 0; i < once.widgets.size(); ++i) {
		EXPECT_EQ(twice.widgets[i].Lock().Get(), once.widgets[i].Lock().Get()) << "widget " << i << " kept";
	}
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		if (auto* linked = dynamic_cast<LinkedActor*>(node->Owner())) {
			linked->partner = nullptr;
		}
	}
}

TEST_F(SaveManagerTest, TheRidersVoiceComesBackWithItsSpeakerButNoSound) {
	MemoryPakFile pak;
	// The taunt needs its sound file to be found; the few bytes are enough because the recording
	// device plays nothing.
	pak.files["sounds/biker/kestrel_TN.wav"] = "RIFF";
	RecordingAudioDevice device;
	GiveBike();
	auto* speaker = new LooseObject();
	const int32_t speakerId = speaker->ObjectId();
	// The voice is part of the player, which a load does not rebuild but reads into. The reference
	// therefore stays valid over the load.
	zoxMorvaneBikerVoice& voice = game.GetClientPlayer(0)->m_voice;
	voice.PlayTaunt(speaker, "kestrel");
	const int handle = voice.GetHandle();
	ASSERT_GE(handle, 0);
	ASSERT_TRUE(manager.Save(0));

	// Stopped before loading, so the handle and the speaker seen afterwards must have come from
	// the record.
	voice.Stop();
	game.GetClientPlayer(0)->m_pActor = nullptr;
	game.RemoveAllGameObjects();
	manager.Load(0);
	EXPECT_EQ(voice.GetHandle(), handle) << "the handle as saved";
	ASSERT_NE(voice.GetFollowedObject(), nullptr) << "the speaker's reference is restored after loading";
	EXPECT_EQ(voice.GetFollowedObject()->ObjectId(), speakerId);
	// The single play is the taunt given before saving. The handle is restored as a plain number,
	// with no sound behind it.
	EXPECT_EQ(device.plays.size(), 1u) << "loading starts no sound";
	voice.OnSoundUpdate();
	EXPECT_EQ(voice.GetHandle(), -1) << "a line no longer playing is let go on the next tick";
	EXPECT_EQ(voice.GetFollowedObject(), nullptr);

	// A record written before the voice was kept reads whole and leaves the
	// voice alone; one saved silent leaves it idle.
	voice.PlayTaunt(new LooseObject(), "kestrel");
	ASSERT_NE(voice.GetFollowedObject(), nullptr);
	zoxPlayer& player = *game.GetClientPlayer(0);
	// A record with the fields up to the power level and nothing after them. The reader has to
	// notice that the values have run out and must not take that for a silent voice.
	zoxArchive older;
	older.Init();
	older.AddValue(int32_t(zoxPlayer::STATE_ACTIVE));
	older.AddValue(int32_t(0));
	older.AddValue(player.m_playerID);
	older.AddString("Rider");
	older.AddString("kestrel");
	older.AddValue(uint8_t(2));
	player.Deserialize(older);
	EXPECT_STREQ(player.m_name.c_str(), "Rider");
	EXPECT_EQ(player.m_powerLevel, 2);
	EXPECT_GE(voice.GetHandle(), 0) << "nothing to read: the voice is left as it was";
	voice.Stop();

	zoxPlayer silent;
	zoxArchive record;
	record.Init();
	silent.Serialize(record);
	voice.PlayTaunt(new LooseObject(), "kestrel");
	ASSERT_NE(voice.GetFollowedObject(), nullptr);
	// Puts the reading position before the first value, since writing the record moved it on.
	record.m_nCurrentBlock = -1;
	player.Deserialize(record);
	EXPECT_EQ(voice.GetHandle(), -1);
	EXPECT_EQ(voice.GetFollowedObject(), nullptr) << "a silent record drops the speaker followed before";
}

TEST_F(SaveManagerTest, ValidationCodesFollowTheirOrderOfTests) {
	struct case_s {
		const char* name;
		saveHead_s head;
		bool developerOn;
		// Bytes kept of the file; 0 keeps them all.
		size_t keep;
		int32_t expected;
	};
	// The codes: -1 is a good save, 3 a damaged file or wrong magic, 4 another format, 5 another
	// build of the same version, 6 another major or minor version, and 7 other archives. The
	// digest is looked at before the magic, so a file wrong in both reports 7. The two cut files
	// are checked in developer mode, where the digest cannot decide the answer.
	const case_s cases[] = {
		{"sound", {}, false, 0, -1},
		{"magic in lower case", {.magic = "zsav"}, false, 0, 3},
		{"magic with more text", {.magic = "ZSAVE"}, false, 0, 3},
		{"format 9", {.format = 9}, false, 0, 4},
		{"version 1.4.0", {.build = 0}, false, 0, 5},
		{"version 1.4.2", {.build = 2}, false, 0, 5},
		{"version 1.3.6", {.minor = 3, .build = 6}, false, 0, 6},
		{"version 2.4.1", {.major = 2}, false, 0, 6},
		{"other archives", {.digest = "other"}, false, 0, 7},
		{"other archives in developer mode", {.digest = "other"}, true, 0, -1},
		{"other archives and a damaged magic", {.magic = "JUNK", .digest = "other"}, false, 0, 7},
		{"cut inside the chunk table", {}, true, 20, 3},
		{"cut inside the chunks", {}, true, 90, 3},
	};
	for (const case_s& c : cases) {
		std::vector<unsigned char> bytes = BuildHead(c.head);
		if (c.keep != 0) {
			bytes.resize(c.keep);
		}
		WriteFileBytes(SlotPath(2), bytes);
		developer.Force(c.developerOn ? "1" : "0");
		EXPECT_EQ(manager.ValidateSaveFile(2), c.expected) << c.name;
	}
	developer.Force("0");
	// Slots run from 0 to 15. Code 0 means the slot itself is refused before any file is looked
	// for, and 1 means there is no file or it cannot be read.
	EXPECT_EQ(manager.ValidateSaveFile(16), 0) << "slot above 15";
	EXPECT_EQ(manager.ValidateSaveFile(5), 1) << "no file";
	WriteFileBytes(SlotPath(5), {});
	EXPECT_EQ(manager.ValidateSaveFile(5), 1) << "an empty file cannot be read";
	std::filesystem::remove_all(app.folder + "saves");
	EXPECT_EQ(manager.ValidateSaveFile(2), 1) << "no save folder";
	EXPECT_EQ(manager.GetSaveName(2), zoxStr("Empty Slot"));
}

TEST(SaveLeadingChunksTest, TheLeadingChunksAloneReadAsTheWholeFileAndADamagedTableIsRefused) {
	// A file of the eleven chunks, the later ones standing in for the game.
	std::vector<unsigned char> whole;
	{
		zoxArchive file;
		file.Init();
		file.AddString("ZSAV");
		file.AddValue(int32_t(8));
		file.AddString(SAVE_DATE);
		file.AddString("");
		zoxArchive version;
		version.Init();
		for (const char* text : {"Zox Engine", "Ombra"}) {
			version.AddString(text);
		}
		version.AddValue(int32_t(3));
		version.AddValue(int32_t(6));
		version.AddString("Morvaneth");
		version.AddValue(int32_t(1));
		version.AddValue(int32_t(4));
		version.AddValue(int32_t(1));
		AddNested(file, version);
		file.AddValue(uint64_t(77));
		// Chunks 6 to 10, made long on purpose so that reading only the leading part is clearly
		// less than reading the file.
		for (int32_t i = 0; i < 5; ++i) {
			file.AddString(std::string(1000, 'x').c_str());
		}
		unsigned char* data = nullptr;
		int size = 0;
		file.ToRawData(&data, &size);
		whole.assign(data, data + size);
	}
	auto setInt = [](std::vector<unsigned char>& bytes, size_t at, int32_t value) {
		std::memcpy(bytes.data() + at, &value, 4);
	};
	// The file starts with a 4-byte chunk count, then one 4-byte offset per chunk boundary. Entry
	// 6 is where chunk 5, the seed, ends; the leading part runs up to there.
	int32_t seedEnd = 0;
	std::memcpy(&seedEnd, whole.data() + 4 + 4 * 6, 4);
	ASSERT_LT(static_cast<size_t>(seedEnd), whole.size() / 2) << "the game's chunks make most of the file";

	size_t needed = 0;
	// LeadingLength needs only the table and the size of the file, and answers how many bytes to
	// read. LeadingArchive then makes those bytes into a small archive that ReadSaveInfo can open
	// like a full save.
	ASSERT_TRUE(zoxSaveManagerLocal::LeadingLength(whole.data(), whole.size(), whole.size(), needed));
	EXPECT_EQ(needed, static_cast<size_t>(seedEnd));
	std::vector<unsigned char> leading;
	ASSERT_TRUE(zoxSaveManagerLocal::LeadingArchive(whole.data(), needed, leading));
	zoxArchive fromWhole;
	zoxArchive fromLeading;
	zoxSaveManagerLocal::saveFileInfo_s a;
	zoxSaveManagerLocal::saveFileInfo_s b;
	ASSERT_TRUE(zoxSaveManagerLocal::ReadSaveInfo(whole.data(), whole.size(), fromWhole, a));
	ASSERT_TRUE(zoxSaveManagerLocal::ReadSaveInfo(leading.data(), leading.size(), fromLeading, b));
	EXPECT_STREQ(b.magic, a.magic);
	EXPECT_STREQ(b.date, a.date);
	EXPECT_STREQ(b.digest, a.digest);
	EXPECT_EQ(b.format, a.format);
	EXPECT_EQ(std::make_tuple(b.hasVersion, b.major, b.minor, b.build), std::make_tuple(true, 1, 4, 1));
	EXPECT_EQ(b.seed, a.seed);
	EXPECT_EQ(zoxSaveManagerLocal::ValidationCode(b, "", false), -1);
	EXPECT_EQ(b.level, nullptr) << "a save from before the level was kept names none";
	EXPECT_FALSE(b.hasPlayed);

	const struct {
		const char* what;
		std::function<void(std::vector<unsigned char>&)> damage;
		uint64_t fileSize;
	} refused[] = {
		{"a file cut short", [](std::vector<unsigned char>&) {}, whole.size() - 8},
		{"a file grown", [](std::vector<unsigned char>&) {}, whole.size() + 8},
		{"an offset going back", [&](std::vector<unsigned char>& bytes) { setInt(bytes, 4 + 4 * 3, 8); }, whole.size()},
		{"an offset off the alignment, still rising",
			[&](std::vector<unsigned char>& bytes) {
				int32_t offset = 0;
				std::memcpy(&offset, bytes.data() + 4 + 4 * 2, 4);
				setInt(bytes, 4 + 4 * 2, offset + 4);
			},
			whole.size()},
		{"fewer chunks than the seed", [&](std::vector<unsigned char>& bytes) { setInt(bytes, 0, 5); }, whole.size()},
		{"a count past the bytes", [&](std::vector<unsigned char>& bytes) { setInt(bytes, 0, 0x7fffffff); }, whole.size()},
		{"a negative count", [&](std::vector<unsigned char>& bytes) { setInt(bytes, 0, -1); }, whole.size()},
	};
	for (const auto& c : refused) {
		SCOPED_TRACE(c.what);
		// Each row damages its own copy, so no case inherits the damage of the one before.
		std::vector<unsigned char> bytes = whole;
		c.damage(bytes);
		EXPECT_FALSE(zoxSaveManagerLocal::LeadingLength(bytes.data(), bytes.size(), c.fileSize, needed));
	}
	// The seed is a 64-bit value, so 8 bytes less takes it away while the chunks before it are
	// still there.
	EXPECT_FALSE(zoxSaveManagerLocal::LeadingArchive(whole.data(), static_cast<size_t>(seedEnd) - 8, leading))
		<< "a prefix ending inside the seed";
	// Seven bytes cannot hold the count and even one offset, which take 8 together.
	EXPECT_FALSE(zoxSaveManagerLocal::LeadingLength(whole.data(), 7, whole.size(), needed)) << "no table";
}

TEST(SaveTitleTest, ASlotNamesItsDateLevelAndTimePlayedWhenTheSaveHoldsThem) {
	const struct {
		const char* what;
		const char* level;
		bool hasPlayed;
		int32_t seconds;
		const char* shownName;
		bool quick;
		std::string title;
	} kCases[] = {
		{"an older save: the date alone", nullptr, false, 0, "", false, SAVE_DATE},
		{"a level and its time", "deepshaft", true, 3723, "Deep Shaft", false,
			"Mon Dec 14 16:00:00 2026 - Deep Shaft - 01:02:03"},
		{"the quick save", "deepshaft", true, 59, "Deep Shaft", true,
			"Quicksave - Mon Dec 14 16:00:00 2026 - Deep Shaft - 00:00:59"},
		{"a level the pack no longer lists keeps its file name", "oldlevel", true, 600, "", false,
			"Mon Dec 14 16:00:00 2026 - oldlevel - 00:10:00"},
		{"a level without a time", "deepshaft", false, 0, "Deep Shaft", false, "Mon Dec 14 16:00:00 2026 - Deep Shaft"},
	};
	for (const auto& c : kCases) {
		zoxSaveManagerLocal::saveFileInfo_s info;
		info.date = SAVE_DATE;
		info.level = c.level;
		info.hasPlayed = c.hasPlayed;
		info.playedSeconds = c.seconds;
		// With the date alone its line feed stays at the end, but once a level follows, the line
		// feed is dropped so that the title is a single line. The seconds become hours, minutes
		// and seconds: 3723 is 3600 + 120 + 3, shown as 01:02:03. An empty shown name falls back
		// to the name kept in the save.
		EXPECT_EQ(std::string(zoxSaveManagerLocal::SaveTitle(info, zoxStr(c.shownName), c.quick).c_str()), c.title)
			<< c.what;
	}
}

TEST_F(SaveManagerTest, SlotsNamesAndRemovalKeepToTheirRange) {
	GiveBike();
	// Save refuses negative slots although the query and removal calls below take them as the
	// quick save, so that save can only be written through QuickSave.
	EXPECT_FALSE(manager.Save(-1)) << "the quick save is not a numbered slot";
	EXPECT_FALSE(manager.Save(16));
	// Three answers are possible: -1 for a slot out of range, 0 for an empty one and 1 for a save
	// that is there. The result must not be used as a plain yes or no.
	EXPECT_EQ(manager.SaveSlotExists(16), -1);
	EXPECT_FALSE(manager.RemoveSaveFile(16));
	EXPECT_EQ(manager.GetSaveName(4), zoxStr("Empty Slot"));

	ASSERT_TRUE(manager.QuickSave());
	EXPECT_EQ(manager.SaveSlotExists(-1), 1);
	EXPECT_EQ(manager.GetSaveName(-1), zoxStr("Quicksave - Mon Dec 14 16:00:00 2026\n"))
		<< "the date keeps its line feed";
	ASSERT_TRUE(manager.Save(4));
	EXPECT_EQ(manager.GetSaveName(4), zoxStr(SAVE_DATE));
	EXPECT_EQ(manager.ValidateSaveFile(4), -1);

	// Names are matched exactly: another case is another file.
	WriteFileBytes(app.folder + "saves/SAVE_07.SAV", BuildHead({}));
	EXPECT_EQ(manager.SaveSlotExists(7), 0);

	EXPECT_TRUE(manager.RemoveSaveFile(-1)) << "any negative slot is the quick save";
	EXPECT_EQ(manager.SaveSlotExists(-1), 0);
	EXPECT_EQ(manager.GetSavePath(), zoxStr((app.folder + "saves").c_str()));
}

TEST_F(SaveManagerTest, SavingNeedsASinglePlayerGameInPlayWithALivingBike) {
	struct case_s {
		const char* name;
		int32_t mode;
		int32_t state;
		bool bike;
		int32_t deathState;
		bool allowed;
	};
	const case_s cases[] = {
		{"playing", 0, GAMESTATE_PLAYLOOP, true, 0, true},
		{"multiplayer", 1, GAMESTATE_PLAYLOOP, true, 0, false},
		{"title screen", 0, GAMESTATE_TITLESCREEN, true, 0, false},
		{"no bike", 0, GAMESTATE_PLAYLOOP, false, 0, false},
		{"dying", 0, GAMESTATE_PLAYLOOP, true, 2, false},
	};
	for (const case_s& c : cases) {
		// The file of the previous row is removed first, so that finding one afterwards means this
		// row wrote it.
		std::filesystem::remove(SlotPath(1));
		game.m_gameMode = c.mode;
		game.m_currentGameState = c.state;
		game.GetClientPlayer(0)->m_pActor = nullptr;
		if (c.bike) {
			// Death state 2 is a bike still dying. The bike exists, so it is the state and not the
			// pointer that refuses the save.
			GiveBike()->m_deathState = c.deathState;
		}
		EXPECT_EQ(manager.CanSave(), c.allowed) << c.name;
		EXPECT_EQ(manager.Save(1), c.allowed) << c.name;
		EXPECT_EQ(manager.QuickSave(), c.allowed) << c.name;
		EXPECT_EQ(manager.SaveSlotExists(1), c.allowed ? 1 : 0) << c.name << ": nothing is written when refused";
	}
	game.m_gameMode = 0;
}

TEST_F(SaveManagerTest, ASaveCutShortLeavesThePreviousSaveLoadable) {
	zoxPuppet* bike = GiveBike();
	bike->m_vOrigin = zoxVec3(5.0f, 0.0f, 0.0f);
	ASSERT_TRUE(manager.Save(0));
	const std::vector<unsigned char> before = ReadFileBytes(SlotPath(0));

	// The program dies after the temporary file was written, before the rename.
	zoxFileHandle* replacement = zoxPlatform::cFile->OpenReplace(SlotPath(0).c_str());
	ASSERT_NE(replacement, nullptr);
	// Only a third of the bytes: had they reached the slot, the file would no longer validate, so
	// an intact slot proves they did not.
	ASSERT_TRUE(replacement->Write(before.data(), static_cast<int64_t>(before.size() / 3)));
	delete replacement;

	EXPECT_EQ(ReadFileBytes(SlotPath(0)), before) << "the old save is untouched";
	EXPECT_EQ(manager.ValidateSaveFile(0), -1);
	game.GetClientPlayer(0)->m_pActor = nullptr;
	game.RemoveAllGameObjects();
	manager.Load(0);
	zoxPuppet* restored = game.GetClientPlayer(0)->m_pActor.Get();
	ASSERT_NE(restored, nullptr) << "the old save loads";
	EXPECT_EQ(restored->m_vOrigin, zoxVec3(5.0f, 0.0f, 0.0f));
}

TEST_F(SaveManagerTest, OlderVersionsAreReportedToReadersAndUnknownOnesRefused) {
	struct case_s {
		saveHead_s head;
		bool loads;
		uint32_t version;
	};
	// Loading is wider than validation: 1.3.6 and 1.4.0 get codes 6 and 5 from ValidateSaveFile,
	// yet LoadData reads them and reports their version to the readers. A build of 300 is refused;
	// it would not fit its byte and would spill into the minor number, giving 0x1052c.
	const case_s cases[] = {
		{{.minor = 3, .build = 6}, true, 0x10306u},
		{{.minor = 3, .build = 7}, true, 0x10307u},
		{{.minor = 4, .build = 0}, true, 0x10400u},
		{{.build = 300}, false, 0x10401u},
		{{.major = -1}, false, 0x10401u},
	};
	for (const case_s& c : cases) {
		// A load of an older save leaves that version set. Starting each row from 1.4.1 lets the
		// refused rows show that they did not change it.
		manager.SetSaveVersion(1, 4, 1);
		std::vector<unsigned char> bytes = BuildHead(c.head);
		EXPECT_EQ(manager.LoadData(bytes.data(), bytes.size(), "test"), c.loads) << c.version;
		EXPECT_EQ(manager.GetSaveVersion(), c.version);
	}
	std::vector<unsigned char> garbage(64, 0xee);
	EXPECT_FALSE(manager.LoadData(garbage.data(), garbage.size(), "garbage")) << "no archive at all";
}

// The loader's table answers, for every id added, the object added under it
// last, and nothing for ids never added, whatever the ids and however far the
// table grew past the room reserved. Objects stand in as distinct addresses;
// the table never reads through them.
TEST(SavedObjectTableTest, EveryIdAnswersItsLastObjectAndNoOtherIdAnswers) {
	struct tableCase_s {
		const char* name;
		uint32_t reserved;
		std::vector<uint32_t> ids;
	};
	std::vector<uint32_t> rising;
	for (uint32_t id = 1; id <= 300; ++id) {
		rising.push_back(id);
	}
	std::vector<uint32_t> scattered;
	for (uint32_t i = 0; i < 5000; ++i) {
		// The multiplier is odd, so the products wrap around 32 bits without two of them being
		// equal: 5000 different ids in no order.
		scattered.push_back(i * 2654435761u + 12345u);
	}
	// The ids 0 and 0xffffffff are both ordinary here, so the table cannot use either as its mark
	// for a free place. Reserving 0 must work too, with the room growing on the first Add.
	const tableCase_s cases[] = {
		{"rising ids far past the reserved room", 4, rising},
		{"rising ids within the reserved room", 300, rising},
		{"ids at the ends of the range and far apart", 0, {0u, 0xffffffffu, 0x80000000u, 1u << 20, 7u}},
		{"an id added again answers the later object", 8, {42u, 17u, 42u, 99u, 17u, 42u}},
		{"thousands of scattered ids", 100, scattered},
	};
	for (const tableCase_s& c : cases) {
		std::vector<int> markers(c.ids.size());
		auto object = [&markers](size_t i) { return reinterpret_cast<zoxGameObject*>(&markers[i]); };
		zoxSavedObjectTable table;
		table.Reserve(c.reserved);
		std::map<uint32_t, zoxGameObject*> expected;
		for (size_t i = 0; i < c.ids.size(); ++i) {
			table.Add(c.ids[i], object(i));
			// The map overwrites an id added twice, which makes it the record of what "last
			// object" means.
			expected[c.ids[i]] = object(i);
		}
		for (const auto& [id, wanted] : expected) {
			zoxGameObject** found = table.Find(id);
			ASSERT_NE(found, nullptr) << c.name << ": id " << id << " was added";
			EXPECT_EQ(*found, wanted) << c.name << ": id " << id << " answers its last object";
			// The neighbour of a used id is a likely place for a wrong match. For 0xffffffff this
			// wraps to 0, which may have been added itself, hence the check against the map.
			const uint32_t absent = id + 1;
			if (expected.count(absent) == 0) {
				EXPECT_EQ(table.Find(absent), nullptr) << c.name << ": id " << absent << " was never added";
			}
		}
		table.Empty();
		for (const auto& entry : expected) {
			EXPECT_EQ(table.Find(entry.first), nullptr) << c.name << ": emptied, id " << entry.first << " is gone";
		}
		// Emptying must leave a working table, not merely forget the ids.
		table.Add(c.ids.front(), object(0));
		EXPECT_NE(table.Find(c.ids.front()), nullptr) << c.name << ": an emptied table takes ids again";
	}
}

// The objects come back in save order; one the game cannot make is passed
// over with a warning, and a load a reader stops keeps what it made and
// gives back the memory taken for the objects it did not reach.
TEST_F(SaveManagerTest, SavedObjectsComeBackInOrderAndAStoppedLoadGivesBackTheRest) {
	const struct {
		const char* name;
		// Replaced in the file's bytes by a text of the same length.
		const char* from;
		const char* to;
		bool stop;
		std::vector<std::string> made;
		int32_t skipped;
	} cases[] = {
		{"all read", "", "", false, {"zoxPuppet", "LinkedActor", "LooseObject", "StoppingObject", "LinkedActor"}, 0},
		{"a class the game no longer knows", "LooseObject", "LooseObjecX", false,
			{"zoxPuppet", "LinkedActor", "StoppingObject", "LinkedActor"}, 1},
		{"a reader stops the load", "", "", true, {"zoxPuppet", "LinkedActor", "LooseObject", "StoppingObject"}, 0},
	};
	GiveBike();
	new LinkedActor();
	new LooseObject();
	new StoppingObject();
	new LinkedActor();
	ASSERT_TRUE(manager.Save(0));
	std::ifstream file(SlotPath(0), std::ios::binary);
	// The save is kept as bytes and each row loads its own copy, so a changed class name does not
	// carry over to the next.
	const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		game.GetClientPlayer(0)->m_pActor = nullptr;
		game.RemoveAllGameObjects();
		game.ReleaseDetachedStates(true);
		// Taken once the world is empty. The same figure is expected at the end of the row, which
		// catches memory left behind by objects that were skipped or never reached.
		const uint64_t usage = zoxTaggedMemory::Usage(hb_object);
		std::string bytes = saved;
		if (*c.from) {
			// The terminating zero is part of the search, so only the complete class name matches.
			// The replacement has the same length, which keeps the offsets in the chunk table
			// right.
			const size_t at = bytes.find(std::string(c.from) + '\0');
			ASSERT_NE(at, std::string::npos);
			bytes.replace(at, std::strlen(c.to), c.to);
		}
		StoppingObject::stop = c.stop;
		app.printed.clear();
		bool stopped = false;
		try {
			// LoadData lets the reader's exception through to its caller, so a caller has to be
			// ready for a load that ends half way.
			manager.LoadData(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), "order.sav");
		} catch (const zoxException&) {
			stopped = true;
		}
		StoppingObject::stop = false;
		EXPECT_EQ(stopped, c.stop);
		std::vector<std::string> made;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			made.push_back(node->Owner()->ClassName());
		}
		EXPECT_EQ(made, c.made);
		int32_t skipped = 0;
		// Counts each occurrence by searching on from one character past the last, so a warning
		// given twice for one object would also show.
		for (size_t at = app.printed.find("skipped a saved object that is no zoxGameObject"); at != std::string::npos;
			 at = app.printed.find("skipped a saved object that is no zoxGameObject", at + 1)) {
			skipped += 1;
		}
		EXPECT_EQ(skipped, c.skipped) << app.printed;
		game.GetClientPlayer(0)->m_pActor = nullptr;
		game.RemoveAllGameObjects();
		game.ReleaseDetachedStates(true);
		EXPECT_EQ(zoxTaggedMemory::Usage(hb_object), usage) << "every object's memory went back with it";
	}
}

// A load builds its objects in memory taken at once for all of them; the
// objects of the first load are scribbled over and given back, so the
// second load's memory likely held them.
TEST_F(SaveManagerTest, ObjectsReadFromASaveStartZeroFilledWhateverTheirMemoryHeldBefore) {
	constexpr int32_t COUNT = 8;
	GiveBike();
	for (int32_t i = 0; i < COUNT; ++i) {
		new UnwrittenObject();
	}
	ASSERT_TRUE(manager.Save(0));
	// The first pass checks memory that may be fresh. It then fills the arrays with 0xa5, and the
	// removal at the start of the second pass gives that memory back for reuse.
	for (int32_t load = 1; load <= 2; ++load) {
		SCOPED_TRACE("load " + std::to_string(load));
		game.GetClientPlayer(0)->m_pActor = nullptr;
		game.RemoveAllGameObjects();
		manager.Load(0);
		int32_t found = 0;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			if (!node->Owner()->InstanceOf(&UnwrittenObject::info)) {
				continue;
			}
			auto* object = static_cast<UnwrittenObject*>(node->Owner());
			found += 1;
			for (int32_t value : object->unwritten) {
				EXPECT_EQ(value, 0) << "object " << object->ObjectId() << " kept bytes of the memory it was built in";
			}
			// Done after the values were checked and before the next removal; earlier it would
			// spoil this pass's own check.
			std::memset(object->unwritten, 0xa5, sizeof(object->unwritten));
		}
		EXPECT_EQ(found, COUNT);
	}
}

TEST_F(SaveManagerTest, UnresolvableReferencesWarnAndStayAsTheyWere) {
	auto* loose = new LooseObject();
	auto* actor = new LinkedActor();
	// The loader's table is filled by hand: 5 is an object of the wrong class and 6 a fitting
	// actor, while 9 is never added. These are the three outcomes a reference can have.
	zoxSaveManager::AddObject(5, loose);
	zoxSaveManager::AddObject(6, actor);
	zoxRefCountPtr<zoxActor> wrongClass;
	zoxRefCountPtr<zoxActor> missing;
	zoxRefCountPtr<zoxActor> found;
	zoxSaveManager::GetObjectRefLookup<zoxActor>().Add(&wrongClass, 5);
	zoxSaveManager::GetObjectRefLookup<zoxActor>().Add(&missing, 9);
	zoxSaveManager::GetObjectRefLookup<zoxActor>().Add(&found, 6);
	app.printed.clear();
	// The result is the number of references that could not be restored, not of those that were.
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 2);
	EXPECT_EQ(wrongClass.Get(), nullptr);
	EXPECT_EQ(missing.Get(), nullptr);
	EXPECT_EQ(found.Get(), actor);
	EXPECT_NE(app.printed.find("zoxRefCountLookup::RestoreRefCountPointers: object referenced as 5 is of wrong class "
							   "(suppose to be zoxActor but its LooseObject)"),
		std::string::npos)
		<< app.printed;
	EXPECT_NE(app.printed.find("object referenced as 9 is null"), std::string::npos) << app.printed;
	// The entries hold the addresses of the pointers to fill, here locals of this case. Left in
	// the list, they would be written through by the next load, after the locals are gone.
	EXPECT_EQ(zoxSaveManager::GetObjectRefLookup<zoxActor>().Count(), 0u) << "the list is discarded";
	found = nullptr;
}

TEST_F(SaveManagerTest, TestSaveSaysWhatItDidOrWhyNot) {
	const std::string slot = SlotPath(0);
	const std::string saves = app.folder + "saves";
	const struct {
		const char* name;
		std::function<void()> arrange;
		std::string said;
		bool written;
	} cases[] = {
		{"outside a level", [] {}, "testsave: nothing saved: saving needs a single-player level in play with a living bike\n", false},
		{"the slot is a folder", [&] { std::filesystem::create_directories(slot); },
			"testsave: nothing saved: " + slot + " is a folder\n", false},
		{"the saves folder was deleted", [&] { std::filesystem::remove_all(saves); },
			"testsave: saved the game in slot 1 (" + slot + ")\n", true},
		{"a plain save", [] {}, "testsave: saved the game in slot 1 (" + slot + ")\n", true},
	};
	for (const auto& c : cases) {
		// Removes the file or folder the row before left in the slot, whichever it was.
		std::filesystem::remove_all(slot);
		// The first row gets no bike, which is what makes saving impossible there.
		if (std::string(c.name) != "outside a level") {
			GiveBike();
		}
		c.arrange();
		app.printed.clear();
		zox::cCommands->Execute("testsave");
		EXPECT_NE(app.printed.find(c.said), std::string::npos) << c.name << ": " << app.printed;
		// Asks for a regular file because one row has a folder of that name, which plain existence
		// would count as a save.
		EXPECT_EQ(std::filesystem::is_regular_file(slot), c.written) << c.name;
		game.GetClientPlayer(0)->m_pActor = nullptr;
		game.RemoveAllGameObjects();
	}
}

TEST_F(SaveManagerTest, TheTestCommandsSaveAndLoadSlotZeroThroughTheGame) {
	const std::string slot = " in slot 1 (" + SlotPath(0) + ")\n";
	app.printed.clear();
	zox::cCommands->Execute("testsave");
	zox::cCommands->Execute("testload");
	EXPECT_EQ(app.printed, "testsave: nothing saved: saving needs a single-player level in play with a living bike\n"
						   "testload: no saved game" + slot)
		<< "each says why it did nothing";
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << "no save: the level plays on";

	zoxPuppet* bike = GiveBike();
	bike->m_vOrigin = zoxVec3(0.0f, 9.0f, 0.0f);
	std::filesystem::create_directories(SlotPath(0));
	app.printed.clear();
	zox::cCommands->Execute("testsave");
	EXPECT_EQ(app.printed, "testsave: nothing saved: " + SlotPath(0) + " is a folder\n") << "a folder stands where the save goes";
	std::filesystem::remove(SlotPath(0));

	app.printed.clear();
	zox::cCommands->Execute("testsave");
	EXPECT_EQ(app.printed, "testsave: saved the game" + slot);
	ASSERT_EQ(manager.ValidateSaveFile(0), -1) << "testsave wrote slot 0";

	// Moved after saving, so that the place found after the load must be the one in the file.
	bike->m_vOrigin = zoxVec3();
	zoxGameState* running = game.GetGameStateObject();
	app.printed.clear();
	zox::cCommands->Execute("testload");
	EXPECT_EQ(app.printed, "testload: loading the saved game of slot 1 (" + SlotPath(0) + ")\n");
	// The command runs while the current state is in use, so it only leaves a request. The state
	// object is still the same one until the tick.
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_LOADGAME) << "a request, taken up at the next tick";
	EXPECT_EQ(game.GetGameStateObject(), running);
	// The load state's start reads the save, which replaces that very state.
	game.Tick();
	EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << "the saved state took over";
	ASSERT_NE(game.GetGameStateObject(), nullptr);
	EXPECT_STREQ(game.GetGameStateObject()->GetInfo()->ClassName(), "zoxPlayLoop");
	zoxPuppet* restored = game.GetClientPlayer(0)->m_pActor.Get();
	ASSERT_NE(restored, nullptr);
	int32_t objects = 0;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		objects += 1;
	}
	// One object, the saved bike. Two would mean that the load added to the level and did not
	// replace it.
	EXPECT_EQ(objects, 1) << "the level's objects were replaced by the saved ones, not added to";
	EXPECT_EQ(restored->m_vOrigin, zoxVec3(0.0f, 9.0f, 0.0f));
	game.Tick();
	EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << "and the game plays on";

	// A save gone between the command and the next tick: back to the title screen.
	zox::cCommands->Execute("testload");
	// The command found the file and made its request. The check has to be made again when the
	// file is read, and a load that fails there must still leave the game in a state it can run.
	std::filesystem::remove(SlotPath(0));
	game.Tick();
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << "no save: back to the title screen";
}

// The orbiting guns come back each with its own satellite, flying with the
// loaded bike, and go on circling it.
TEST_F(SaveManagerTest, OrbitalsComeBackWithTheirSatellites) {
	app.nextAnswer = 1;
	// The pack's own satellite.
	const char* const satellitePath = "particles/weapons/orbital_satellite.prt";
	std::ifstream in(std::string(ZOX_DATA_DIR) + "/" + satellitePath, std::ios::binary);
	MemoryPakFiles files;
	files.Set(satellitePath, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
	DefinitionTexts::LoadPrimaryWeapons("OrbitFlarebolt { ammoDefinition flares }\n", "flares { max 40 }\n");
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	particles.Reset();
	// Orbitals get their satellite by type, so the loaded effect must carry the type number the
	// player asks for, or no orbital would have one.
	ASSERT_EQ(particles.Load(zoxStr(satellitePath))->typeID, zoxPlayer::ORBITAL_SATELLITE_PARTICLE);
	zoxPuppet* bike = GiveBike();
	bike->m_vOrigin = zoxVec3(100.0f, 200.0f, 300.0f);
	zoxPlayer& player = *game.GetClientPlayer(0);
	player.Reset();
	for (int32_t i = 0; i < 3; ++i) {
		ASSERT_TRUE(player.GiveOrbital());
		// 10, 11 and 12 rounds, so that orbitals coming back in another order would be noticed.
		player.m_cOrbitals[static_cast<uint32_t>(i)].m_ammo = 10 + i;
	}
	int32_t satelliteIds[3] = {};
	float angles[3] = {};
	for (uint32_t i = 0; i < 3; ++i) {
		ASSERT_TRUE(player.m_cOrbitals[i].m_pParticle.IsValid()) << "orbital " << i;
		satelliteIds[i] = player.m_cOrbitals[i].m_pParticle->ObjectId();
		angles[i] = player.m_cOrbitals[i].m_angle;
	}
	ASSERT_TRUE(manager.Save(0));

	// Loaded as the game loads: the load state leaves the level's objects
	// behind and reads the save at its start.
	game.LoadGame(0);
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);

	zoxPuppet* restored = player.m_pActor.Get();
	ASSERT_NE(restored, nullptr);
	ASSERT_EQ(player.m_cOrbitals.Length(), 3u);
	for (uint32_t i = 0; i < 3; ++i) {
		SCOPED_TRACE(testing::Message() << "orbital " << i);
		const zoxMorvaneOrbitalWeapon& orbital = player.m_cOrbitals[i];
		EXPECT_EQ(orbital.m_ammo, 10 + static_cast<int32_t>(i));
		EXPECT_EQ(orbital.m_angle, angles[i]);
		// The player is not rebuilt by a load, so the orbitals must point to this same object,
		// while the bike they circle is a new one.
		EXPECT_EQ(orbital.m_pPlayer, &player);
		ASSERT_TRUE(orbital.m_pParticle.IsValid()) << "the satellite is hung back on its orbital";
		const zoxParticle& satellite = *orbital.m_pParticle;
		EXPECT_EQ(satellite.ObjectId(), satelliteIds[i]);
		EXPECT_FALSE(satellite.RemoveRequested());
		EXPECT_EQ(satellite.m_pFile->typeID, zoxPlayer::ORBITAL_SATELLITE_PARTICLE);
		EXPECT_EQ(satellite.m_owner.Get(), restored) << "owned by the loaded bike";
		// Compares with the satellites already seen, so that two orbitals sharing one are found.
		for (uint32_t j = 0; j < i; ++j) {
			EXPECT_NE(player.m_cOrbitals[j].m_pParticle.Get(), &satellite) << "each its own";
		}
	}
	// A tick later every satellite sits on its circle round the loaded bike,
	// and no orbital has lost its satellite to the particles' own tick.
	restored->m_vOrigin = zoxVec3(500.0f, 200.0f, 300.0f);
	for (int tick = 0; tick < 150; ++tick) {
		game.Tick();
	}
	for (const zoxMorvaneOrbitalWeapon& orbital : player.m_cOrbitals) {
		ASSERT_TRUE(orbital.m_pParticle.IsValid());
		EXPECT_FALSE(orbital.m_pParticle->RemoveRequested());
		EXPECT_NEAR(std::sqrt((orbital.m_pParticle->m_vOrigin - restored->m_vOrigin).UnitSq()),
			zoxMorvaneOrbitalWeapon::RADIUS, 0.5f);
	}
	// Counting the live particles finds satellites that no orbital points to, which the loop above
	// cannot see.
	EXPECT_EQ(particles.LiveCount(), 3) << "no satellite left behind or made twice";
	player.RemoveAllOrbitals();
	particles.KillAll();
	DefinitionTexts::LoadPrimaryWeapons("", "");
}

TEST_F(SaveManagerTest, AMissileSavedInFlightComesBackWithItsTrailAndDrawsIt) {
	MemoryPakFiles files;
	files.Set("trails/save.trl", "trail { totalTime = 300 edgeTime = 40 edges [ 2 ] = { { point1 = { -1 0 0 } "
								 "color1 = { 1 1 1 1 } } { point1 = { 1 0 0 } color1 = { 1 1 1 1 } } } }");
	files.Set("particles/savemissile.prt", "fx [ 1 ] = { typeID = 460\n{ probability = 100 instances = 1 frames = 1000 "
										   "bProjectile = 1 scale = { 6 6 6 } direction = { 0 1 0 } "
										   "trail_1 = \"trails/save.trl\" }\n}\n");
	GiveBike();
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	particles.Reset();
	zoxParticle* missile = particles.SpawnParticle(zoxStr("particles/savemissile.prt"), nullptr, zoxVec3(),
		zoxVec3(0, 200, 0), zoxQuat(0, 0, 0, 1), 0, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
	ASSERT_NE(missile, nullptr);
	for (int tick = 0; tick < 6; ++tick) {
		// The missile is moved by hand and the trails updated after each move, so that each new
		// edge is laid at a new place.
		missile->m_vOrigin += zoxVec3(0, 12, 0);
		zoxGame::cTrailManager->UpdateTrails();
	}
	const int32_t missileId = missile->ObjectId();
	// The edge count at the moment of saving, compared with the restored trail and used for the
	// number of nodes it must draw.
	const uint32_t edges = missile->m_trails.NextNode()->Owner()->EdgeCount();
	ASSERT_TRUE(manager.Save(0));

	game.GetClientPlayer(0)->m_pActor = nullptr;
	game.RemoveAllGameObjects();
	// The old trail went with its missile. Only because none is left does the single trail counted
	// after the load have to come from the save.
	ASSERT_EQ(zoxGame::cTrailManager->LiveCount(), 0u);
	manager.Load(0);

	zoxParticle* restored = ParticleOfId(game, missileId);
	ASSERT_NE(restored, nullptr) << "the missile was read back under its id";
	ASSERT_FALSE(restored->m_trails.IsListEmpty()) << "the trail is hung back on its missile";
	zoxTrail* trail = restored->m_trails.NextNode()->Owner();
	EXPECT_EQ(trail->m_pOwner.Get(), restored);
	EXPECT_EQ(trail->EdgeCount(), edges);
	EXPECT_EQ(zoxGame::cTrailManager->LiveCount(), 1u);

	// It still draws, every pair of its edges.
	EXPECT_EQ(TrailNodesDrawn(*restored, zoxVec3()), TrailNodesFor(edges));
	particles.KillAll();
	zoxGame::cTrailManager->Shutdown();
}

// A homing missile fired by the rider's own weapon in a level, saved in
// flight through the game's save, comes back through the load state with its
// trail, its bike and its weapon, draws the trail, and flies on drawing it.
TEST_F(SaveManagerTest, AMissileFiredInALevelAndSavedInFlightFliesOnDrawingItsTrail) {
	app.nextAnswer = 1;
	levelbuild::LevelHarness harness;
	for (const char* name : {"particles/weapons/homing_missile.prt", "trails/missile.trl"}) {
		std::ifstream in(std::string(ZOX_DATA_DIR) + "/" + name, std::ios::binary);
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		ASSERT_FALSE(bytes.empty()) << name;
		// The pack's own effect and trail are copied into the harness, so the missile behaves as
		// in the game.
		ASSERT_TRUE(harness.WriteFile(name, bytes));
	}
	auto data = [](const char* name) {
		std::ifstream in(std::string(ZOX_DATA_DIR) + "/" + name, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	};
	WeaponTexts::Load(data("defs/primaryAmmoInfo.txt").c_str(), data("defs/primaryWeaponInfo.txt").c_str(),
		data("defs/secondaryWeaponInfo.txt").c_str());
	const secondaryWeaponInfo_s* homing = zoxMorvaneGame::GetSecondaryWeapon("homingMissile");
	ASSERT_NE(homing, nullptr);
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	ASSERT_EQ(CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, "chain"), "");
	const levelGroup_s& room = zoxMorvaneGame::GetLevel()->Group(1);
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	particles.Reset();

	// The rider in the middle room, facing along +y, fires once.
	zoxPlayer& rider = *game.GetClientPlayer(0);
	rider.Reset();
	ASSERT_TRUE(rider.GiveSecondary("homingMissile", 5));
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->SetOwner(rider.m_playerID);
	bike->m_vOrigin = room.center - zoxVec3(0.0f, 300.0f, 0.0f);
	bike->SetAndLinkGroup(1);
	rider.m_state = zoxPlayer::STATE_ACTIVE;
	// The button is set straight into the player's command and cleared after one tick, so that
	// exactly one missile is fired and the later ticks fire no more.
	rider.m_cmd.m_buttons = 1u << zoxPlayerCmd::ACTION_FIRESECONDARY;
	rider.Tick();
	rider.m_cmd.m_buttons = 0;
	ASSERT_EQ(particles.LiveCount(), 1);
	const int32_t missileId = particles.LiveList().NextNode()->Owner()->ObjectId();
	const zoxVec3 firedFrom = bike->m_vOrigin;
	// The case lets go of its own reference. Otherwise the old bike would stay alive through the
	// load that is meant to replace it.
	bike = nullptr;
	// The level's first ticks only count.
	for (int tick = 0; tick < 8 + zoxPlayLoop::FIRST_UPDATE_TICK; ++tick) {
		game.Tick();
	}
	// Fetched again after the ticks, and the id compared, to be sure it is still the missile that
	// was fired.
	zoxParticle* missile = particles.LiveList().NextNode()->Owner();
	ASSERT_EQ(missile->ObjectId(), missileId);
	ASSERT_FALSE(missile->m_trails.IsListEmpty()) << "the missile's trail";
	const uint32_t edges = missile->m_trails.NextNode()->Owner()->EdgeCount();
	ASSERT_GE(edges, 3u);
	const zoxVec3 savedAt = missile->m_vOrigin;
	ASSERT_GT(savedAt.y, firedFrom.y + 50.0f) << "in flight";
	// Hit once already: its body has less left than the weapon's shield.
	ASSERT_TRUE(missile->m_shootable.IsValid());
	// A value that differs from the weapon's full shield, so that a body rebuilt from the
	// definition, and not from the save, would be found out.
	missile->m_shootable->m_fHealth = homing->shield - 6.0f;
	ASSERT_TRUE(manager.Save(0));

	game.LoadGame(0);
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	zoxParticle* restored = ParticleOfId(game, missileId);
	ASSERT_NE(restored, nullptr) << "the missile was read back under its id";
	EXPECT_NE(restored, missile);
	EXPECT_EQ(restored->m_vOrigin, savedAt);
	ASSERT_NE(rider.m_pActor.Get(), nullptr);
	EXPECT_EQ(restored->m_owner.Get(), rider.m_pActor.Get()) << "fired by the loaded bike";
	// The definition is not part of the saved object: the loaded missile points to the same record
	// of the weapon table as before.
	EXPECT_EQ(restored->m_pSecondaryWeapon, homing) << "by the rider's weapon";
	ASSERT_TRUE(restored->m_shootable.IsValid()) << "its body";
	EXPECT_EQ(restored->m_shootable->GetTarget(), restored);
	EXPECT_EQ(restored->m_shootable->m_fHealth, homing->shield - 6.0f) << "what the body can still take";
	ASSERT_FALSE(restored->m_trails.IsListEmpty()) << "the trail is hung back on its missile";
	zoxTrail* trail = restored->m_trails.NextNode()->Owner();
	EXPECT_EQ(trail->m_pOwner.Get(), restored);
	EXPECT_EQ(trail->EdgeCount(), edges);
	EXPECT_EQ(zoxGame::cTrailManager->LiveCount(), 1u);

	// Drawn from behind the bike's start.
	const zoxVec3 behind = firedFrom - zoxVec3(0.0f, 200.0f, 0.0f);
	EXPECT_EQ(TrailNodesDrawn(*restored, behind), TrailNodesFor(edges));

	// It flies on, its trail growing behind it from its new place, once the
	// restored play loop's first ticks have counted.
	for (int tick = 0; tick < 4 + zoxPlayLoop::FIRST_UPDATE_TICK && !restored->RemoveRequested(); ++tick) {
		game.Tick();
	}
	ASSERT_FALSE(restored->RemoveRequested());
	EXPECT_GT(restored->m_vOrigin.y, savedAt.y);
	const uint32_t grown = trail->EdgeCount();
	// More edges than were saved shows that the trail goes on from the restored ones. One that
	// merely kept its old edges would still draw but would not grow.
	EXPECT_GT(grown, edges);
	ASSERT_NE(trail->Newest(), nullptr);
	EXPECT_LT(std::sqrt((trail->Newest()->m_vOrigin - restored->m_vOrigin).UnitSq()), 1.0f)
		<< "the newest edge follows the missile";
	EXPECT_EQ(TrailNodesDrawn(*restored, behind), TrailNodesFor(grown));

	// Missiles, bike and trails go before the level and the weapon tables, because they point into
	// them: the missile holds a pointer to its weapon's definition.
	particles.KillAll();
	game.GetClientPlayer(0)->m_pActor = nullptr;
	game.RemoveAllGameObjects();
	zoxGame::cTrailManager->Shutdown();
	particles.Reset();
	zoxMorvaneGame::GetLevel().Reset();
	WeaponTexts::Clear();
	rider.Reset();
}

}
