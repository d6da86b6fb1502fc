// The game's start over the data pack the build made: the definition tables
// subscribe first, every table and text the pack holds loads, each enemy's
// name reads in all five languages, and the names the definitions point at
// are found.
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/model/zoxMorvaneCOBFile.h"
#include "game/model/zoxMorvaneMXFile.h"
#include "core/zoxCommand.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslationLocal.h"
#include "support/DefinitionTexts.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"
#include "support/ZipBuilder.h"
#include "game/hud/zoxMorvaneLagIcon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(GameStart, TheDefinitionTablesAreTheFirstListenersOfTheStart) {
	const void* const tables[] = {&g_cAnimSeqs, &g_cBikeCompDefs, &g_cBikeMods, &g_cDoorSfxInfo, &g_cEnemyGuns,
		&g_cEnemyInfos, &g_cFirePosDefs, &g_cMapInfo, &g_cPickupInfo, &g_cSkins, &g_cPrimWeaponInfo,
		&g_cSecondaryWeaponInfo, &g_cSplashDefs, &g_cSpotFXInfos};
	zoxDelegatePtr listener = zoxGameLocal::Delegate().First("OnGameStart");
	for (const void* table : tables) {
		ASSERT_TRUE(listener.IsValid());
		EXPECT_EQ(listener->GetObject(), table);
		listener = listener->GetNext();
	}
	EXPECT_TRUE(listener.IsValid()) << "the game's other listeners come after the tables";
}

// Empties every table the start fills.
void ClearTables() {
	DefinitionTexts::ClearEveryTable();
}

// data/README.md's table of first-start presets: no resolution scaling on
// NVIDIA, AMD and Intel (0), dynamic scaling in safe mode (2).
TEST(GameStart, TheGraphicsPresetsScaleTheResolutionAsTheDataReadmeSays) {
	ScopedFakePlatformApp app;
	const fs::path pack(ZOX_PACK_FILE);
	const std::string folder = pack.parent_path().string();
	const char* arguments[] = {"morvaneth", "-basepath", folder.c_str()};
	app.app.m_iArgc = 3;
	app.app.m_ppArgv = arguments;
	ScopedSetting quiet(developer, "0");
	zoxPakFileLocal files;
	zoxPakFile* previous = zox::cPakFiles;
	zox::cPakFiles = &files;
	files.Init();
	files.LoadZipFile(pack.filename().string().c_str(), true);
	struct case_s {
		const char* file;
		const char* scaling;
	};
	const case_s cases[] = {{"gpu_high.cfg", "0"}, {"gpu_low.cfg", "0"}, {"gpu_safemode.cfg", "2"}};
	for (const case_s& c : cases) {
		uint8_t* data = nullptr;
		const uint64_t size = files.OpenFile(c.file, &data, hb_static);
		ASSERT_NE(data, nullptr) << c.file;
		const std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
		zoxFree(data);
		EXPECT_NE(text.find(std::string("seta r_resolutionscale ") + c.scaling + "\n"), std::string::npos)
			<< c.file << ":\n" << text;
	}
	files.Shutdown();
	zox::cPakFiles = previous;
}

// The whole file from the pack; empty when it is missing.
std::vector<uint8_t> PackFile(zoxPakFileLocal& files, const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = files.OpenFile(path.c_str(), &data, hb_static);
	std::vector<uint8_t> bytes(data, data + (data ? size : 0));
	zoxFree(data);
	return bytes;
}

// The distance from its origin of the farthest vertex of an MX model, or of
// every MX part of a componented one; 0 when a file does not read.
float ModelReach(zoxPakFileLocal& files, const zoxStr& model) {
	std::vector<zoxStr> parts;
	if (model.Find(".cob") >= 0) {
		const std::vector<uint8_t> bytes = PackFile(files, model);
		cobFileContents_s cob;
		zoxStr error;
		if (zoxMorvaneCOBFile::Read(bytes.data(), bytes.size(), model.c_str(), cob, error) != COB_OK) {
			return 0.0f;
		}
		for (const zoxStr& name : cob.modelNames) {
			parts.push_back(zoxStr("models/") + name);
		}
	} else {
		parts.push_back(model);
	}
	float reach = 0.0f;
	for (const zoxStr& part : parts) {
		const std::vector<uint8_t> bytes = PackFile(files, part);
		mxFileContents_s mx;
		zoxStr error;
		if (zoxMorvaneMXFile::Read(bytes.data(), bytes.size(), part.c_str(), nullptr, mx, error) != MX_OK) {
			return 0.0f;
		}
		for (const mxFileGroup_s& group : mx.groups) {
			for (const mxVtx_s& v : group.vertices) {
				reach = std::max(reach, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
			}
		}
	}
	return reach;
}

// The component of a componented model at index, counted as the game counts
// them (a part, then its children in order); null past the last.
const cobFileComponent_s* ComponentAt(const cobFileComponent_s& root, int32_t index, int32_t& counted) {
	if (counted++ == index) {
		return &root;
	}
	for (const cobFileComponent_s& child : root.children) {
		if (const cobFileComponent_s* found = ComponentAt(child, index, counted)) {
			return found;
		}
	}
	return nullptr;
}

const cobFileComponent_s* ComponentAt(const cobFileComponent_s& root, int32_t index) {
	int32_t counted = 0;
	return index < 0 ? nullptr : ComponentAt(root, index, counted);
}

bool Holds(const cobFileComponent_s& part, const cobFileComponent_s* wanted) {
	for (const cobFileComponent_s& child : part.children) {
		if (&child == wanted || Holds(child, wanted)) {
			return true;
		}
	}
	return false;
}

// A turret index of the definition names a drawn part that turns on its own
// axis (a rotate track gives it), and each gun hangs under a base, so the
// barrels swing with the base that carries them.
void CheckTurrets(zoxPakFileLocal& files, int32_t type, const enemyInfo_s& info) {
	if (info.turretBaseComponent.Length() == 0 && info.turretGunComponent.Length() == 0) {
		return;
	}
	const std::vector<uint8_t> bytes = PackFile(files, info.model);
	cobFileContents_s cob;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneCOBFile::Read(bytes.data(), bytes.size(), info.model.c_str(), cob, error), COB_OK)
		<< "enemy " << type << " has turret parts but " << info.model.c_str() << " is no componented model";
	const auto turns = [](const cobFileComponent_s* part) {
		for (const zoxMorvaneComponent::cobAnimTrans_t& track : part->tracks) {
			if (track.type == zoxMorvaneComponent::cobAnimTrans_t::TYPE_ROTATE) {
				return true;
			}
		}
		return false;
	};
	std::vector<const cobFileComponent_s*> bases;
	for (int32_t index : info.turretBaseComponent) {
		const cobFileComponent_s* base = ComponentAt(cob.root, index);
		ASSERT_NE(base, nullptr) << "enemy " << type << " base " << index;
		EXPECT_GE(base->modelIndex, 0) << "enemy " << type << " base " << index;
		EXPECT_TRUE(turns(base)) << "enemy " << type << " base " << index;
		bases.push_back(base);
	}
	for (int32_t index : info.turretGunComponent) {
		const cobFileComponent_s* gun = ComponentAt(cob.root, index);
		ASSERT_NE(gun, nullptr) << "enemy " << type << " gun " << index;
		EXPECT_GE(gun->modelIndex, 0) << "enemy " << type << " gun " << index;
		EXPECT_TRUE(turns(gun)) << "enemy " << type << " gun " << index;
		bool carried = false;
		for (const cobFileComponent_s* base : bases) {
			carried = carried || Holds(*base, gun);
		}
		EXPECT_TRUE(carried) << "enemy " << type << " gun " << index << " hangs under no base";
	}
}

TEST(GameStart, ThePackGivesEveryEnemyANameInEveryLanguage) {
	ScopedFakePlatformApp app;
	const fs::path pack(ZOX_PACK_FILE);
	const std::string folder = pack.parent_path().string();
	const char* arguments[] = {"morvaneth", "-basepath", folder.c_str()};
	app.app.m_iArgc = 3;
	app.app.m_ppArgv = arguments;
	ScopedSetting quiet(developer, "0");
	zoxPakFileLocal files;
	zoxPakFile* previous = zox::cPakFiles;
	zox::cPakFiles = &files;
	files.Init();
	files.LoadZipFile(pack.filename().string().c_str(), true);

	auto& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	game.m_pendingGameState = GAMESTATE_NONE;
	ScopedSetting introMovie("g_showintromovie", "0");
	ScopedSetting language("g_language", ScopedSetting::store_e::SET);
	ClearTables();
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnGameStart);
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_SIGNIN);

	int32_t kinds = 0;
	for (const auto& node : g_cEnemyInfos.m_enemies) {
		++kinds;
		const enemyInfo_s& info = node.m_value;
		EXPECT_EQ(info.displayName.c_str()[0], '$') << "enemy " << node.m_key << " names a text key";
		EXPECT_FALSE(info.model.Length() == 0) << "enemy " << node.m_key;
		EXPECT_FALSE(info.brainClass.Length() == 0) << "enemy " << node.m_key;
		for (int32_t number = 0; number < LANGUAGE_COUNT; ++number) {
			language.Store(number);
			EXPECT_STRNE(zoxGame::cTranslation->TranslateString(info.displayName.c_str()), info.displayName.c_str())
				<< info.displayName.c_str() << " in language " << number;
		}
	}
	EXPECT_GE(kinds, 5);
	language.Store(LANGUAGE_FRENCH);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateStringFromUTF8("$enemy_wasp").c_str(), "Gu\xEApe");

	// Every name the pack's definitions point at is in the pack's tables.
	for (const auto& node : g_cEnemyInfos.m_enemies) {
		const enemyInfo_s& info = node.m_value;
		for (const zoxStr& gun : info.gun) {
			EXPECT_NE(zoxMorvaneGame::GetEnemyGun(gun.c_str()), nullptr) << gun.c_str();
		}
		for (const zoxStr& set : info.gunPositionDef) {
			const firePositionSet_t* positions = zoxMorvaneGame::GetFirePosition(set.c_str());
			ASSERT_NE(positions, nullptr) << set.c_str();
			// The muzzles sit on the model, not deep inside it or off in the air.
			for (const firePosition_s& position : *positions) {
				EXPECT_LE(position.position.Unit(), info.radius) << set.c_str();
				EXPECT_GE(position.position.Unit(), info.radius * 0.5f) << set.c_str();
			}
		}
		// Every gun aims from a point of its own.
		EXPECT_GE(info.gunAimPositions.Length(), info.gun.Length()) << "enemy " << node.m_key;
		if (info.animSeqDefinition.Length() > 0) {
			EXPECT_NE(zoxMorvaneGame::GetAnimSeqs(info.animSeqDefinition.c_str()), nullptr);
		}
		if (info.primaryWeaponDef.Length() > 0) {
			EXPECT_NE(zoxMorvaneGame::GetPrimaryWeapon(info.primaryWeaponDef.c_str()), nullptr);
		}
		// The radius is the enemy's body to rays and shots: it holds its
		// model's farthest vertex, and by little more.
		const float reach = ModelReach(files, info.model);
		EXPECT_GT(reach, 0.0f) << info.model.c_str();
		EXPECT_GE(info.radius, reach) << "enemy " << node.m_key << " " << info.model.c_str();
		EXPECT_LE(info.radius, reach * 1.1f) << "enemy " << node.m_key << " " << info.model.c_str();
		CheckTurrets(files, node.m_key, info);
	}
	const primaryWeaponInfo_s* rider = zoxMorvaneGame::GetDefaultPrimaryWeapon();
	ASSERT_NE(rider, nullptr);
	EXPECT_NE(rider->ammo, nullptr);
	EXPECT_NE(zoxMorvaneGame::GetPrimaryWeapon(rider->cheatWeapon1.c_str()), nullptr);
	EXPECT_NE(zoxMorvaneGame::GetDefaultSecondaryWeapon(), nullptr);
	EXPECT_GE(zoxMorvaneGame::GetTotalPrimaryWeaponSlots(), 3);
	EXPECT_NE(zoxMorvaneGame::GetPickupInfoFromPrimaryDef("vulcanCannon"), nullptr);
	EXPECT_NE(zoxMorvaneGame::GetPickupInfoFromSecondaryDef("homingMissile"), nullptr);
	EXPECT_EQ(static_cast<int32_t>(game.GetPlayer(0)->m_pickupCounts.Length()), g_cPickupInfo.m_highestNumber + 1);
	zoxArray<mapInfo_t*> single;
	zoxArray<mapInfo_t*> multi;
	zoxMorvaneGame::GetSinglePlayerLevelList(single);
	zoxMorvaneGame::GetMultiPlayerLevelList(multi);
	EXPECT_GE(single.Length(), 5u);
	EXPECT_GE(multi.Length(), 4u);
	EXPECT_NE(zoxMorvaneGame::GetMultiPlayerLevelInfo("alpha"), nullptr) << "the default multiplayer map";
	zoxArray<zoxStr> skins;
	zoxMorvaneGame::GetPlayerSkinList(skins);
	ASSERT_GE(skins.Length(), 3u);
	for (const zoxStr& name : skins) {
		const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(name.c_str());
		EXPECT_NE(skin->bikeModPtr, nullptr) << name.c_str();
		EXPECT_NE(skin->bikeModInWaterPtr, nullptr) << name.c_str();
		EXPECT_STRNE(zoxGame::cTranslation->TranslateString(skin->prettyName.c_str()), skin->prettyName.c_str());
	}
	EXPECT_NE(zoxMorvaneGame::GetBikeComputerInfoForPrefix("comp"), nullptr);

	game.m_pendingGameState = GAMESTATE_NONE;
	ClearTables();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		game.GetPlayer(id)->ResizePickupCounters(0);
	}
	files.Shutdown();
	zox::cPakFiles = previous;
}

// A mod whose particle, language and definition files are broken: each is
// refused with a warning naming it, the pack's copy beneath it is read, and
// the start ends as it would without the mod, with no box in the way.
TEST(GameStart, ThePackHoldsThePicturesTheEngineLoadsByName) {
	const fs::path pack(ZOX_PACK_FILE);
	ScopedFakePlatformApp app;
	const std::string folder = pack.parent_path().string();
	const char* arguments[] = {"morvaneth", "-basepath", folder.c_str()};
	app.app.m_iArgc = 3;
	app.app.m_ppArgv = arguments;
	zoxPakFileLocal files;
	files.Init();
	files.LoadZipFile(pack.filename().string().c_str(), true);
	// A picture missing from the pack is drawn as the texture manager's
	// stand-in without a word, so the pack is held to them here.
	for (const char* name : {zoxMorvaneLagIcon::PICTURE, "gfx/loading.png", "gfx/cursor.png", "gfx/check.png",
			 "gfx/xboxone/xb1btn-a.png"}) {
		EXPECT_TRUE(files.FileExists(name)) << name;
	}
}

TEST(GameStart, AModsBrokenFilesAreRefusedAndThePacksCopiesRead) {
	ThrowingFakeApp app;
	zoxPlatformApp* const previousApp = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	const fs::path pack(ZOX_PACK_FILE);
	const std::string folder = pack.parent_path().string();
	const char* arguments[] = {"morvaneth", "-basepath", folder.c_str()};
	app.m_iArgc = 3;
	app.m_ppArgv = arguments;
	ScopedSetting quiet(developer, "0");
	const fs::path modFolder = NewTestFolder("zoxGameStartPackTest");
	const fs::path mod = modFolder / "broken.zpf";
	ZipBuilder zip;
	zip.Add("particles/explosions/bike_burst.prt", "fx [ 1 ] = { typeID = 2147483647 { probability = 100 } }\n");
	zip.Add("localization/loc_english.txt", "mp_lobby_connectingelps = \"Broken\"\nenemy_wasp =");
	zip.Add("defs/pickups.txt", std::string("Pickup 0 { class zoxMorvaneAmmoPickup }\n\0\n", 42));
	zip.WriteTo(mod.string());
	zoxPakFileLocal files;
	zoxPakFile* previous = zox::cPakFiles;
	zox::cPakFiles = &files;
	files.Init();
	files.LoadZipFile(pack.filename().string().c_str(), true);
	files.LoadZipFile(mod.string().c_str(), false);

	auto& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	game.m_pendingGameState = GAMESTATE_NONE;
	ScopedSetting introMovie("g_showintromovie", "0");
	ClearTables();
	// The particle files are read again, over the mod. Claims last the whole
	// run: a start earlier in this process makes each claim a conflict, whose
	// dialog is let go on.
	zoxGame::cParticleManager->Reset();
	app.nextAnswer = 1;
	try {
		zoxGameLocal::Delegate().Exec(zoxGameEvents::OnGameStart);
	} catch (const fakeFatal_t& error) {
		ADD_FAILURE() << "the start ended: " << error.what();
	}
	for (const FakePlatformApp::shownBox_s& box : app.boxes) {
		EXPECT_EQ(box.title, "Particle Manager Load") << box.message;
	}
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_SIGNIN);
	for (const char* refused : {"particles/explosions/bike_burst.prt refused: ", "localization/loc_english.txt refused: ",
			 "defs/pickups.txt refused: "}) {
		const size_t at = app.printed.find(refused);
		EXPECT_NE(at, std::string::npos) << refused << "in:\n" << app.printed;
		EXPECT_NE(app.printed.find("The copy beneath it is read instead.", at), std::string::npos) << app.printed;
	}

	const prtFile_s* burst = zoxGame::cParticleManager->Load(zoxStr("particles/explosions/bike_burst.prt"));
	EXPECT_TRUE(burst->bLoaded);
	EXPECT_EQ(burst->count, 3u) << "the pack's three entries";
	EXPECT_EQ(burst->typeID, 7);
	EXPECT_LE(zoxGame::cParticleManager->DefinitionCount(), PRT_MAX_TYPE_ID + 1);
	ScopedSetting language("g_language", LANGUAGE_ENGLISH, ScopedSetting::store_e::SET);
	EXPECT_STREQ(zoxGame::cTranslation->TranslateString("$mp_lobby_connectingelps"), "Connecting...");
	EXPECT_STRNE(zoxGame::cTranslation->TranslateString("$enemy_wasp"), "$enemy_wasp");
	EXPECT_NE(zoxMorvaneGame::GetPickupInfoFromPrimaryDef("vulcanCannon"), nullptr) << "the pack's pickups";

	game.m_pendingGameState = GAMESTATE_NONE;
	ClearTables();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		game.GetPlayer(id)->ResizePickupCounters(0);
	}
	files.Shutdown();
	zox::cPakFiles = previous;
	zoxPlatform::cApp = previousApp;
	RemoveTestFolder(modFolder);
}

// The pack's particle files load at the start without a warning, and
// listparticles names each by the typeID its text claims.
TEST(GameStart, ListParticlesListsEveryParticleFileOfThePackByItsTypeID) {
	ScopedFakePlatformApp app;
	const fs::path pack(ZOX_PACK_FILE);
	const std::string folder = pack.parent_path().string();
	const char* arguments[] = {"morvaneth", "-basepath", folder.c_str()};
	app.app.m_iArgc = 3;
	app.app.m_ppArgv = arguments;
	ScopedSetting quiet(developer, "0");
	zoxPakFileLocal files;
	zoxPakFile* previous = zox::cPakFiles;
	zox::cPakFiles = &files;
	files.Init();
	files.LoadZipFile(pack.filename().string().c_str(), true);
	auto& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	game.m_pendingGameState = GAMESTATE_NONE;
	ScopedSetting introMovie("g_showintromovie", "0");
	ClearTables();
	app.app.printed.clear();
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnGameStart);
	EXPECT_EQ(app.app.printed.find("zoxParticleManager::Load"), std::string::npos) << app.app.printed;

	zoxArray<zoxStr> names;
	files.GetFilesInDirectory(names, "particles/");
	ASSERT_GE(names.Length(), 21u);
	app.app.printed.clear();
	zox::cCommands->Execute("listparticles\n");
	for (const zoxStr& name : names) {
		uint8_t* data = nullptr;
		const uint64_t size = files.OpenFile(name.c_str(), &data, hb_static);
		ASSERT_NE(data, nullptr) << name.c_str();
		const std::string text(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
		zoxFree(data);
		const size_t at = text.find("typeID = ");
		ASSERT_NE(at, std::string::npos) << name.c_str();
		const std::string line =
			std::string(name.c_str()) + " (typeID: " + std::to_string(std::atoi(text.c_str() + at + 9)) + ")\n";
		EXPECT_NE(app.app.printed.find(line), std::string::npos) << line << "missing in:\n" << app.app.printed;
		const prtFile_s* file = zoxGame::cParticleManager->Load(name);
		EXPECT_TRUE(file->bLoaded) << name.c_str();
		EXPECT_GT(file->count, 0u) << name.c_str();
	}

	// The effects the game spawns by number have a file of that typeID.
	const zoxArray<zoxStr>& types = zoxGame::cParticleManager->TypeIDTable();
	for (int32_t typeID : {zoxMorvaneEnemy::MATERIALISE_PARTICLE}) {
		ASSERT_LT(static_cast<uint32_t>(typeID), types.Length());
		EXPECT_FALSE(types[static_cast<uint32_t>(typeID)].IsEmpty()) << "no particle file claims typeID " << typeID;
	}

	game.m_pendingGameState = GAMESTATE_NONE;
	ClearTables();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		game.GetPlayer(id)->ResizePickupCounters(0);
	}
	files.Shutdown();
	zox::cPakFiles = previous;
}

}
