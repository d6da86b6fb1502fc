// The level's spot effects: the fx file reader over files the level tool's
// writer makes, the level's loading with its warnings, the effects' timers,
// repeats, weapon flashes, sounds and one-time parts, enable and disable,
// saving, the game's particle shortcuts, and a fixture level whose effects
// run in the play loop. Definitions are the game's own (data/defs), read
// through an in-memory pack; spawns are read from the particle manager's
// record, sounds from a recording sound device.
#include "game/effects/zoxMorvaneSpotFX.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "core/zoxCommand.h"
#include "game/framework/zoxSpotFXClass.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/CollisionLevels.h"
#include "support/LevelFileHeader.h"
#include "support/LevelLayout.h"
#include "support/MemoryPakFile.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"
#include "zoxFXWriter.h"
#include "zoxLevelHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using spawnData_t = zoxMorvaneSpotFX::spawnData_t;
// Effect files hold times in seconds, while a loaded effect keeps its times and its timer in
// ticks, so expected timers below are seconds multiplied by this.
constexpr float TICKS = zoxMorvaneSpotFXFile::SECONDS_TO_TICKS;
// The expected messages in the case tables spell this path out in full, so a change here has to be
// made there too.
constexpr const char* FX_PATH = "levels/t/t.fx";

// Reads a definition file from the disk, not from the pack. A file that can't be opened gives an
// empty string without any failure here, so a wrong ZOX_DEFS_DIR shows up only later, as effects
// or weapons that aren't found.
std::string Source(const char* name) {
	std::ifstream in(std::string(ZOX_DEFS_DIR) + "/" + name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's own effects and weapons, and effects made for the one-time rules.
const char* const TEST_EFFECTS =
	"SpotFX 90 { particle \"p/once\" loopingSfx 30 bDoneOnce 1 }\n"
	"SpotFX 91 { particle \"p/sfxonce\" loopingSfx 30 bDoneOnce 1 bDoneOnceSFXOnly 1 }\n"
	"SpotFX 92 { particle \"p/every\" loopingSfx 30 }\n";

// Fills a map from path to text that serves both fixtures: SpotFXTest passes the in-memory pack's
// own map, and SpotFXLevelTest writes the entries out as files in the harness's folder.
void FillDefinitions(std::map<std::string, std::string>& files) {
	files["defs/effects.txt"] = Source("effects.txt");
	files["defs/testEffects.txt"] = TEST_EFFECTS;
	files["defs/primaryWeaponInfo.txt"] = Source("primaryWeaponInfo.txt");
	files["defs/secondaryWeaponInfo.txt"] = Source("secondaryWeaponInfo.txt");
}

// The three tables are global and outlive a test, so they are emptied before they are read again.
// The definition files must already be in the pack or in the harness's folder when this is called.
void LoadDefinitions() {
	g_cSpotFXInfos.Clear();
	g_cPrimWeaponInfo.Clear();
	g_cSecondaryWeaponInfo.Clear();
	g_cSpotFXInfos.OnGameStart();
	g_cPrimWeaponInfo.OnGameStart();
	g_cSecondaryWeaponInfo.OnGameStart();
}

// The pack holds its files as strings. Building the string from the whole range keeps zero bytes,
// which a binary effect file is full of and which a C string would end at.
std::string Text(const std::vector<uint8_t>& bytes) {
	return std::string(bytes.begin(), bytes.end());
}

// Makes a record from the values the timer tests vary. The delay counts for generation type 1 at
// the start, and for an enable event whatever the type; a negative off time makes the on phase the
// only one.
levelbuild::fxRecord Record(uint16_t type, uint16_t genType, float on, float off, float delay = 0.0f) {
	levelbuild::fxRecord record;
	record.type = type;
	record.genType = genType;
	record.onTime = on;
	record.offTime = off;
	record.startDelay = delay;
	// Room 0 of the test level, 200 above its middle (file axes: y up).
	record.position = levelbuild::fxVec3{0.0f, 200.0f, 0.0f};
	return record;
}

levelbuild::fxFile File(std::vector<levelbuild::fxRecord> records) {
	levelbuild::fxFile file;
	file.records = std::move(records);
	return file;
}

// The reader ------------------------------------------------------------------------

struct readCase_s {
	// Used as the test's name suffix, so it must be unique in the table and hold only letters,
	// digits and underscores, as GoogleTest requires.
	const char* label;
	std::vector<uint8_t> bytes;
	spotFXFileResult_e result;
	// Compared as a whole. It is empty both for a good file and for an incompatible one; only
	// SPOTFX_DAMAGED comes with a text.
	const char* error;
	// How many records the reader hands over, which is fewer than the file's count when a record
	// is left out.
	uint32_t records;
	// What the warning of a whole record left out says.
	const char* dropped;
};

// One good record under a header with the given version and magic. The callers use a foreign magic
// and an older version, and both must be turned away before any record is read.
levelbuild::fxFile Versioned(uint32_t version, const char* magic) {
	return WithHeader(File({Record(1, 0, 1, 0)}), version, magic);
}

// A file whose header claims count records but which holds one. With 1000000 the reader must
// notice at record 1, the first that isn't there, that the bytes have run out.
levelbuild::fxFile Counted(uint32_t count) {
	return WithCount(File({Record(1, 0, 1, 0)}), count);
}

// A record with a sound of its own. An empty name is allowed and gives a record whose sound stays
// empty.
levelbuild::fxRecord Named(const char* name) {
	levelbuild::fxRecord record = Record(17, 0, 1, 0);
	record.soundName = name;
	return record;
}

// Three outcomes are told apart: a foreign file (no text), a damaged file (a text and no records)
// and a whole file, where a bad record costs only itself and is named in the dropped list.
// Positions in the messages are in engine axes: the file's (0, 200, nan) has y and z swapped and
// is reported as (0, nan, 200). Cutting at 6 bytes breaks the magic and version, so the file is
// foreign; cutting at 10 leaves those whole and breaks the count, so it is damaged.
const readCase_s readCases[] = {
	{"CountZeroIsAnEmptyFile", levelbuild::WriteFX(File({})), SPOTFX_OK, "", 0, ""},
	{"TwoWholeRecords", levelbuild::WriteFX(File({Record(1, 0, 1, 0), Named("steam.wav")})), SPOTFX_OK, "", 2, ""},
	{"AnotherMagicIsNotOurs", levelbuild::WriteFX(Versioned(4, "QMLE")), SPOTFX_INCOMPATIBLE, "", 0, ""},
	{"VersionThreeIsNotOurs", levelbuild::WriteFX(Versioned(3, "QMLD")), SPOTFX_INCOMPATIBLE, "", 0, ""},
	{"ShorterThanMagicAndVersion", Head(levelbuild::WriteFX(File({})), 6), SPOTFX_INCOMPATIBLE, "", 0, ""},
	{"CountCutShort", Head(levelbuild::WriteFX(File({})), 10), SPOTFX_DAMAGED,
		"levels/t/t.fx: the record count is cut short", 0, ""},
	{"CutInsideTheSecondRecord", levelbuild::CutFX(File({Record(1, 0, 1, 0), Record(2, 0, 1, 0)}), 1, 20),
		SPOTFX_DAMAGED, "levels/t/t.fx: record 1 of 2 is cut short", 0, ""},
	// The name starts 62 bytes into the record; its end is cut off.
	{"CutInsideTheSoundName", levelbuild::CutFX(File({Named("steam.wav")}), 0, 66), SPOTFX_DAMAGED,
		"levels/t/t.fx: record 0 of 1 is cut short", 0, ""},
	{"CutBeforeTheLastField", levelbuild::CutFX(File({Named("")}), 0, 72), SPOTFX_DAMAGED,
		"levels/t/t.fx: record 0 of 1 is cut short", 0, ""},
	{"ACountBeyondTheRecords", levelbuild::WriteFX(Counted(1000000)), SPOTFX_DAMAGED,
		"levels/t/t.fx: record 1 of 1000000 is cut short", 0, ""},
	// What the effect is placed, turned and timed by (file axes: y is up).
	{"APositionThatIsNotANumber", levelbuild::WriteFX(File({Record(1, 0, 1, 0), Bent(Record(2, 0, 1, 0), [](auto& r) { r.position.z = kNaN; })})),
		SPOTFX_OK, "", 1, "levels/t/t.fx: record 1 of 2: position (0, nan, 200) is not a finite position"},
	{"APositionFarOutsideTheWorld", levelbuild::WriteFX(File({Bent(Record(1, 0, 1, 0), [](auto& r) { r.position.y = 1e30f; })})),
		SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: position (0, 0, 1e+30) lies outside the world (beyond 40000 on an axis)"},
	{"AnInfiniteDirection", levelbuild::WriteFX(File({Bent(Record(1, 0, 1, 0), [](auto& r) { r.direction.x = kInfinity; })})),
		SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: direction (inf, 1, 0) is not a direction (finite, within 40000 on an axis)"},
	{"AnOnTimeThatIsNotANumber", levelbuild::WriteFX(File({Record(1, 0, kNaN, 0)})), SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: on time nan is not a time (-86400 to 86400 seconds)"},
	{"AnInfiniteOffTime", levelbuild::WriteFX(File({Record(1, 0, 1, -kInfinity)})), SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: off time -inf is outside -86400 to 86400"},
	{"AStartDelayOfWeeks", levelbuild::WriteFX(File({Record(1, 1, 1, 0, -1e6f)})), SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: start delay -1e+06 is not a time (-86400 to 86400 seconds)"},
	{"AnUnknownGenerationType", levelbuild::WriteFX(File({Record(1, 7, 1, 0)})), SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: generation type 7 is not one of the 3 generation types"},
	{"AVolumeThatIsNotANumber", levelbuild::WriteFX(File({Bent(Named("steam.wav"), [](auto& r) { r.soundVolume = kNaN; })})),
		SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: sound volume nan is outside 0 to 16"},
	{"ASoundClimbingOutOfItsFolder", levelbuild::WriteFX(File({Named("../../secret.wav"), Named("steam.wav")})), SPOTFX_OK, "", 1,
		"levels/t/t.fx: record 0 of 2: sound ../../secret.wav leads outside the sounds' folder"},
	{"ASoundNamingItsOwnPlace", levelbuild::WriteFX(File({Named("/etc/steam.wav")})), SPOTFX_OK, "", 0,
		"levels/t/t.fx: record 0 of 1: sound /etc/steam.wav leads outside the sounds' folder"},
	{"ANegativePitch", levelbuild::WriteFX(File({Bent(Named("steam.wav"), [](auto& r) { r.soundPitch = -1; })})),
		SPOTFX_OK, "", 0, "levels/t/t.fx: record 0 of 1: sound pitch -1 is outside 0 to 16"},
};

class SpotFXRead : public ::testing::TestWithParam<readCase_s> {};

// The bytes come from the case and the path appears in the messages. The error concerns the file
// as a whole, while the dropped list has one text for each record left out of a file that is
// otherwise accepted.
TEST_P(SpotFXRead, AcceptsWholeFilesAndNamesWhereOthersGoWrong) {
	const readCase_s& c = GetParam();
	zoxArray<spawnData_t> records;
	zoxArray<zoxStr> dropped;
	zoxStr error;
	EXPECT_EQ(zoxMorvaneSpotFXFile::Read(c.bytes.data(), c.bytes.size(), FX_PATH, records, error, &dropped), c.result);
	EXPECT_STREQ(error.c_str(), c.error);
	EXPECT_EQ(records.Length(), c.records);
	// The case table has at most one bad record per file, so the list has one entry or none. This
	// stops the test on a mismatch because the first entry is read next.
	ASSERT_EQ(dropped.Length(), *c.dropped ? 1u : 0u);
	if (*c.dropped) {
		EXPECT_STREQ(dropped[0].c_str(), c.dropped);
	}

}

// The generator turns each label into the name of its test, so a failing case can be picked out
// and run alone.
INSTANTIATE_TEST_SUITE_P(Files, SpotFXRead, ::testing::ValuesIn(readCases),
	[](const ::testing::TestParamInfo<readCase_s>& info) { return std::string(info.param.label); });

// With the middle of three records left out, the array closes up but the index inside each record
// does not: places 0 and 1 of the array carry the indices 0 and 2. Code that used the array place
// as the index would switch the wrong effect.
TEST(SpotFXReadDropped, TheRecordsAroundOneLeftOutKeepTheirPlaces) {
	// The logic switches an effect by its place in the file.
	const std::vector<uint8_t> bytes = levelbuild::WriteFX(File({Record(1, 0, 1, 0),
		Bent(Record(2, 0, 1, 0), [](auto& r) { r.position.x = kNaN; }), Record(3, 0, 1, 0)}));
	zoxArray<spawnData_t> records;
	zoxArray<zoxStr> dropped;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneSpotFXFile::Read(bytes.data(), bytes.size(), FX_PATH, records, error, &dropped), SPOTFX_OK);
	ASSERT_EQ(records.Length(), 2u);
	EXPECT_EQ(records[0].index, 0u);
	EXPECT_EQ(records[0].type, 1u);
	EXPECT_EQ(records[1].index, 2u);
	EXPECT_EQ(records[1].type, 3u);
	EXPECT_EQ(dropped.Length(), 1u);
}

// Nearly every field gets a value of its own, so that a mixed-up or unconverted field shows. The
// record stands second in the file so that its index, 1, differs from a zero default. The list of
// dropped records is optional and is not passed here.
TEST(SpotFXReadFields, RecordsArriveInEngineAxesTicksAndShaderPaths) {
	levelbuild::fxRecord record = Named("steam.wav");
	record.type = 17;
	record.group = 1;
	record.color = 0x112233;
	record.position = levelbuild::fxVec3{1.0f, 2.0f, 3.0f};
	record.direction = levelbuild::fxVec3{0.0f, 0.0f, 1.0f};
	record.up = levelbuild::fxVec3{0.0f, 1.0f, 0.0f};
	record.onTime = 0.5f;
	record.offTime = -1.0f;
	record.genType = 1;
	record.startDelay = 1.0f;
	record.primaryWeaponId = 3;
	record.secondaryWeaponId = -2;
	record.soundVolume = 0.7f;
	record.soundMode = 1;
	const std::vector<uint8_t> bytes = levelbuild::WriteFX(File({Record(1, 0, 1, 0), record}));
	zoxArray<spawnData_t> records;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneSpotFXFile::Read(bytes.data(), bytes.size(), FX_PATH, records, error), SPOTFX_OK) << error.c_str();
	ASSERT_EQ(records.Length(), 2u);
	const spawnData_t& read = records[1];
	EXPECT_EQ(read.index, 1u);
	EXPECT_EQ(read.type, 17u);
	EXPECT_EQ(read.group, 1u);
	EXPECT_EQ(read.color, 0x112233u);
	// The file's (1, 2, 3) becomes (1, 3, 2). The direction and the up vector go through the same
	// swap of y and z.
	EXPECT_EQ(read.position, zoxVec3(1.0f, 3.0f, 2.0f)) << "the file's y is the engine's z";
	EXPECT_EQ(read.direction, zoxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(read.up, zoxVec3(0.0f, 0.0f, 1.0f));
	EXPECT_FLOAT_EQ(read.onTime, 0.5f * TICKS);
	// The sign has to survive the conversion to ticks, because a negative off time is what ends an
	// effect after its on phase.
	EXPECT_FLOAT_EQ(read.offTime, -TICKS);
	EXPECT_EQ(read.genType, 1u);
	EXPECT_FLOAT_EQ(read.startDelay, TICKS);
	EXPECT_EQ(read.primaryWeaponId, 3);
	EXPECT_EQ(read.secondaryWeaponId, -2);
	EXPECT_FLOAT_EQ(read.soundVolume, 0.7f);
	EXPECT_EQ(read.soundMode, 1u);
}

struct soundNameCase_s {
	const char* label;
	const char* name;
	float pitch;
	// The full path of the sound shader. Folder and ending are added by the reader, while the file
	// holds only the bare name.
	const char* shader;
	float readPitch;
};

// The name is cut at the first ".wav", not the last, so "a.wav.wav" becomes a.zsnd and not
// a.wav.zsnd. A pitch of zero is read as 1, even where there is no name, and other pitches are
// kept. An empty name must not become a path made of just the folder and the ending.
const soundNameCase_s soundNameCases[] = {
	{"WavIsCutAndPitchZeroIsOne", "steam.wav", 0.0f, "sounds/shaders/steam.zsnd", 1.0f},
	{"ANameWithoutWavIsKept", "hum", 0.5f, "sounds/shaders/hum.zsnd", 0.5f},
	{"TheFirstWavCuts", "a.wav.wav", 2.0f, "sounds/shaders/a.zsnd", 2.0f},
	{"NoNameStaysEmpty", "", 0.0f, "", 1.0f},
};

class SpotFXSoundName : public ::testing::TestWithParam<soundNameCase_s> {};

// Goes through the writer and the reader rather than calling a conversion directly, so name and
// pitch are checked as a level would receive them.
TEST_P(SpotFXSoundName, BecomesTheShaderPathWithItsPitch) {
	const soundNameCase_s& c = GetParam();
	levelbuild::fxRecord record = Named(c.name);
	record.soundPitch = c.pitch;
	const std::vector<uint8_t> bytes = levelbuild::WriteFX(File({record}));
	zoxArray<spawnData_t> records;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneSpotFXFile::Read(bytes.data(), bytes.size(), FX_PATH, records, error), SPOTFX_OK);
	EXPECT_STREQ(records[0].soundName.c_str(), c.shader);
	EXPECT_EQ(records[0].soundPitch, c.readPitch);
}

INSTANTIATE_TEST_SUITE_P(Names, SpotFXSoundName, ::testing::ValuesIn(soundNameCases),
	[](const ::testing::TestParamInfo<soundNameCase_s>& info) { return std::string(info.param.label); });

// Effects in a level ------------------------------------------------------------------

// Two 2000-unit rooms side by side with their collision trees, each seeing
// only itself; player 0's bike in room 0; the game's definitions; a looping
// and a one-shot shader.
class SpotFXTest : public ::testing::Test {
protected:
	// The order matters: the level is built and made current first, then the pack is filled, and
	// only then are the definitions and the sounds read from it. Recording starts last, so spawns
	// made while setting up are not counted.
	void SetUp() override {
		CollisionLevels::layout_s rooms;
		rooms.rooms.push_back({zoxBound(-1000, -1000, -1000, 1000, 1000, 1000), {}});
		rooms.rooms.push_back({zoxBound(1000, -1000, -1000, 3000, 1000, 1000), {}});
		ASSERT_EQ(CollisionLevels::Build(level, rooms), "");
		// Room 0 sees room 0 and room 1 sees room 1. The flash test relies on this and opens the
		// view from room 0 to room 1 itself.
		LevelLayout::RebuildTables(level, {{0}, {1}});
		// The level is a member of the fixture, so the game only borrows it; TearDown takes it
		// back with Release before the member is destroyed.
		zoxMorvaneGame::GetLevel().Reset(&level);
		FillDefinitions(pak.files);
		pak.files["sounds/shaders/steam.zsnd"] =
			"sounds [1] = { type = 30 { wavefile = \"steam.wav\" bLooping = 1 latentVolume = 1 } }\n";
		LoadDefinitions();
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		bike = new zoxPuppet();
		// The bike is what sees: being in room 0, it leaves effects in room 1 unseen until the
		// tables say otherwise.
		bike->m_dwGroup = 0;
		zoxPlayer* player = game.GetPlayer(0);
		player->m_pActor = bike.Get();
		// The player belongs to the game instance and lives on after the test, so the old state is
		// kept for TearDown to put back.
		savedState = player->m_state;
		player->m_state = zoxPlayer::STATE_ACTIVE;
		zoxGame::cParticleManager->BeginRecord();
		zoxGame::cParticleManager->ClearRecord();
	}
	// Undoes the setup from the top down. The player lets go of the bike and the objects are
	// removed while the level is still current; the definitions go last, because effects hold
	// pointers to them.
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		// The detail tests change this setting for the whole program. At 10 an effect fires on
		// every tick, which the tick counts in the other tests depend on.
		cl_traildetail.Force("10");
		game.GetPlayer(0)->m_pActor = nullptr;
		game.GetPlayer(0)->m_state = savedState;
		bike = nullptr;
		zoxMorvaneSFXLocal::Instance().KillAllSounds();
		game.RemoveAllGameObjects();
		// Removed objects leave the game's list in the next update, so this update has to run
		// before the level is released.
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
		g_cSpotFXInfos.Clear();
		g_cPrimWeaponInfo.Clear();
		g_cSecondaryWeaponInfo.Clear();
	}

	// Writes the records as a file at the same path each time, replacing the one before, and loads
	// it through the level. The result is true even if some records were left out; only a missing,
	// foreign or damaged file gives false.
	bool Load(const levelbuild::fxFile& file) {
		pak.files[FX_PATH] = Text(levelbuild::WriteFX(file));
		return level.LoadSpotFX(FX_PATH);
	}
	// The slot number is the record's place in the file. The result is null where an effect was
	// left out.
	zoxMorvaneSpotFX* Effect(uint32_t index) { return level.m_pSpotFXActors[index]; }
	// One game tick of the objects; the spawns it made.
	size_t Tick() {
		// The record only grows while a test runs, so the spawns of one tick are the difference in
		// its length.
		const size_t before = Spawns().size();
		game.UpdateGameObjects();
		return Spawns().size() - before;
	}
	// The ticks (from 1) out of count at which something spawned.
	std::vector<int> SpawningTicks(int count) {
		std::vector<int> ticks;
		for (int t = 1; t <= count; ++t) {
			if (Tick() != 0) {
				ticks.push_back(t);
			}
		}
		return ticks;
	}
	// This is the manager's live record, not a copy: it grows with later ticks and is emptied by
	// ClearRecord.
	static const std::vector<particleSpawnRecord_s>& Spawns() { return zoxGame::cParticleManager->Record(); }

	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
	// The cast is unchecked and relies on the test program having made the local game a
	// zoxGameInstance.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxMorvaneLevel level;
	// Tests add or replace files here at any time before the load that reads them.
	MemoryPakFile pak;
	// Keeps a list of the sounds started, so its length tells how often an effect began a sound.
	RecordingAudioDevice device;
	zoxRefCountPtr<zoxPuppet> bike;
	int32_t savedState = 0;
};

struct loadCase_s {
	const char* label;
	std::vector<uint8_t> bytes;  // empty: no file
	bool loaded;
	// The whole printed text including the line end, so a second or a differing message fails too.
	// A file that loads and still has a warning here is one with its second record left out.
	const char* warning;
	// Counts empty slots as well. It is compared only when the file loads.
	uint32_t slots;
};

// All of these share type and times, so only the generation type can decide whether a record is
// kept.
levelbuild::fxRecord Generated(uint16_t genType) {
	return Record(1, genType, 1, 0);
}

// Faults of the file as a whole refuse it, even if some records were readable: the cut file has a
// good first record and still loads nothing. Faults of one record leave its neighbours loaded in
// their own slots.
const loadCase_s loadCases[] = {
	{"NoFile", {}, false, "LoadSpotFX: No SpotFX for map 'levels/t/t.fx'\n", 0},
	{"IncompatibleFile", levelbuild::WriteFX(Versioned(3, "QMLD")), false,
		"LoadSpotFX: Incompatible FX file levels/t/t.fx\n", 0},
	{"CutFileIsRefusedWhole", levelbuild::CutFX(File({Record(1, 0, 1, 0), Record(2, 0, 1, 0)}), 1, 30), false,
		"LoadSpotFX: levels/t/t.fx: record 1 of 2 is cut short, no spot effects\n", 0},
	{"CountZeroLoadsNoSlots", levelbuild::WriteFX(File({})), true, "", 0},
	{"EveryRecordGetsItsSlot", levelbuild::WriteFX(File({Generated(0), Generated(1), Generated(2)})), true, "", 3},
	// A wrong record costs itself only; its slot stays empty.
	{"AnUnknownGenerationTypeIsLeftOutNamingTheFile", levelbuild::WriteFX(File({Generated(0), Generated(7), Generated(1)})),
		true,
		"LoadSpotFX: levels/t/t.fx: record 1 of 3: generation type 7 is not one of the 3 generation types; the effect "
		"is left out\n",
		3},
	// Its object would belong to no group.
	{"AGroupTheLevelLacks", levelbuild::WriteFX(File({Generated(0), Bent(Generated(0), [](auto& r) { r.group = 99; })})),
		true, "LoadSpotFX: levels/t/t.fx: record 1: group 99 is not one of the level's 2 groups; the effect is left out\n",
		2},
};

// Joins the level fixture with the case parameter, so each case starts from a fresh level and an
// empty pack apart from the definitions and the steam shader.
class SpotFXLoad : public SpotFXTest, public ::testing::WithParamInterface<loadCase_s> {};

TEST_P(SpotFXLoad, FillsTheSlotsOrWarns) {
	const loadCase_s& c = GetParam();
	level.m_pSpotFXActors.Add(nullptr);  // replaced on success, left on failure
	if (!c.bytes.empty()) {
		pak.files[FX_PATH] = Text(c.bytes);
	}
	// Setting up may print as well, and the comparison below is exact.
	app.app.printed.clear();
	EXPECT_EQ(level.LoadSpotFX(FX_PATH), c.loaded);
	EXPECT_EQ(app.app.printed, c.warning);
	if (c.loaded) {
		ASSERT_EQ(level.m_pSpotFXActors.Length(), c.slots);
		// In the table, a file that loads with a warning has its bad record at place 1. A case
		// with the bad record elsewhere would need this loop changed.
		const bool oneLeftOut = *c.warning != 0;
		for (uint32_t i = 0; i < c.slots; ++i) {
			if (oneLeftOut && i == 1) {
				EXPECT_EQ(Effect(i), nullptr) << "the slot of the effect left out stays empty";
				continue;
			}
			ASSERT_NE(Effect(i), nullptr);
			EXPECT_EQ(Effect(i)->m_spawnData.index, i);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Files, SpotFXLoad, ::testing::ValuesIn(loadCases),
	[](const ::testing::TestParamInfo<loadCase_s>& info) { return std::string(info.param.label); });

// Two checks stand in a row here. The reader drops positions that are not finite or lie far
// outside the world; the level then drops those that are in none of its rooms. With the 25 units
// allowed, x = 3020 still counts as room 1, which ends at 3000, and x = 3100 does not.
TEST_F(SpotFXTest, AnEffectPlacedOutsideEveryRoomIsLeftOutAlone) {
	// Room 0 spans -1000 to 1000 along x, room 1 on to 3000; the box test allows 25 more.
	constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
	constexpr float INFINITE = std::numeric_limits<float>::infinity();
	const struct {
		const char* name;
		levelbuild::fxVec3 position;  // file axes: y up
		const char* warning;          // empty: no warning
		// The slots reach up to the last record the reader handed over. A last record dropped by
		// the reader leaves one slot, while one dropped by the level for lying outside the rooms
		// leaves two, the second empty.
		uint32_t slots;
	} cases[] = {
		{"at room 1's far edge", {3020.0f, 0.0f, 0.0f}, "", 2},
		{"at NaN", {0.0f, NOT_A_NUMBER, 0.0f}, "levels/t/t.fx: record 1 of 2:", 1},
		{"at infinity", {INFINITE, 0.0f, 0.0f}, "levels/t/t.fx: record 1 of 2:", 1},
		{"at 1e30", {0.0f, 0.0f, -1e30f}, "levels/t/t.fx: record 1 of 2:", 1},
		{"beyond room 1", {3100.0f, 0.0f, 0.0f},
			"LoadSpotFX: levels/t/t.fx: record 1: position (3100, 0, 0) lies outside every room; the effect is left "
			"out\n",
			2},
	};
	// Counts the effects among the game's objects, to show that one left out leaves no object
	// behind, not merely an empty slot. The list is a ring whose head owns no object, so the walk
	// starts after the head and ends on coming back to it.
	const auto made = [this] {
		size_t count = 0;
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			count += node->Owner()->InstanceOf(zoxMorvaneSpotFX::info) ? 1 : 0;
		}
		return count;
	};
	for (const auto& c : cases) {
		levelbuild::fxRecord placed = Record(1, 0, 1, 0);
		placed.position = c.position;
		// The effects of the case before have been removed by now, so its slots must not be
		// carried into this one.
		level.m_pSpotFXActors.Empty();
		app.app.printed.clear();
		const bool kept = *c.warning == 0;
		EXPECT_TRUE(Load(File({Record(1, 0, 1, 0), placed}))) << c.name << ": the other effect stays";
		EXPECT_EQ(app.app.printed.empty(), kept) << c.name << ": " << app.app.printed;
		// Searching for an empty text succeeds at once, so for a kept effect the check above, that
		// nothing was printed, is the one that counts.
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << c.name << ": " << app.app.printed;
		if (!kept) {
			EXPECT_NE(app.app.printed.find("the effect is left out"), std::string::npos) << c.name << ": " << app.app.printed;
		}
		ASSERT_EQ(level.m_pSpotFXActors.Length(), c.slots) << c.name;
		EXPECT_NE(level.m_pSpotFXActors[0], nullptr) << c.name;
		if (c.slots > 1) {
			EXPECT_EQ(level.m_pSpotFXActors[1] != nullptr, kept) << c.name;
		}
		EXPECT_EQ(made(), kept ? 2u : 1u) << c.name;
		for (zoxMorvaneSpotFX* effect : level.m_pSpotFXActors) {
			if (effect) {
				effect->Remove();
			}
		}
		// Carries out the removals, so the count of effects in the next case starts from none.
		game.UpdateGameObjects();
	}
}

// The record lies in room 1, away from the bike, and is given in file axes: (2000, 200, 10)
// becomes the origin (2000, 10, 200). The ceiling is measured from there: the room's top at 1000
// less the height of 200 gives the 800 named below.
TEST_F(SpotFXTest, ASpawnedEffectTakesItsPlaceDefinitionsAndCeiling) {
	levelbuild::fxRecord record = Record(2, 0, 1, 0);
	record.group = 1;
	record.color = 0x112233;
	record.position = levelbuild::fxVec3{2000.0f, 200.0f, 10.0f};
	record.primaryWeaponId = 1;
	record.secondaryWeaponId = 1;
	ASSERT_TRUE(Load(File({record})));
	zoxMorvaneSpotFX* effect = Effect(0);
	EXPECT_TRUE(effect->InstanceOf(zoxMorvaneObject::info));
	EXPECT_EQ(effect->m_dwGroup, 1u);
	EXPECT_EQ(effect->m_vOrigin, zoxVec3(2000.0f, 10.0f, 200.0f));
	EXPECT_TRUE(effect->IsLinkedToGroup(1));
	EXPECT_EQ(effect->m_fRadius, 0.0f);
	// The file packs the colour as red, green and blue from the highest byte down. It has no
	// alpha, and the effect gets 255.
	EXPECT_EQ(effect->m_color, zoxColor(0x11, 0x22, 0x33, 255));
	EXPECT_EQ(effect->m_dwShipFlags & 0x20000u, 0x20000u) << "ray casts pass through";
	EXPECT_EQ(effect->m_pSpotFXInfo, zoxMorvaneGame::GetSpotFXInfo(2));
	EXPECT_EQ(effect->m_pPrimaryWeapon, zoxMorvaneGame::FindPrimaryWeaponFromID(1));
	EXPECT_EQ(effect->m_pSecondaryWeapon, zoxMorvaneGame::FindSecondaryWeaponFromID(1));
	EXPECT_NE(effect->m_pPrimaryWeapon, nullptr);
	// A shot the effect owns reads the same weapons through the record below the effects.
	zoxSpotFXClass::weapons_s weapons;
	ASSERT_TRUE(zoxSpotFXClass::Weapons(effect, weapons)) << "the effect names its class when it is made";
	EXPECT_EQ(weapons.primary, effect->m_pPrimaryWeapon);
	EXPECT_EQ(weapons.secondary, effect->m_pSecondaryWeapon);
	// The room's top is 800 up; the cast stops 2.5 short of it (fast roots: 0.2%).
	EXPECT_NEAR(effect->m_fCeilingDistance, 797.5f, 1.6f);
}

struct genTypeCase_s {
	const char* label;
	uint16_t genType;
	uint32_t flags;
	uint32_t state;
	float timer;  // in seconds
};

// Type 0 starts with its on time and type 1 with its start delay, while type 2 has no timer
// running. All three have flags 1 from the start, so the waiting ones are not taken for effects
// that are over.
const genTypeCase_s genTypeCases[] = {
	{"ZeroStartsOn", 0, 1, zoxMorvaneSpotFX::STATE_ON, 0.5f},
	{"OneWaitsForTheStartDelay", 1, 1, zoxMorvaneSpotFX::STATE_DELAY, 2.0f},
	{"TwoWaitsForAnEnable", 2, 1, zoxMorvaneSpotFX::STATE_DISABLED, 0.0f},
};

class SpotFXGenType : public SpotFXTest, public ::testing::WithParamInterface<genTypeCase_s> {};

TEST_P(SpotFXGenType, SetsTheFirstStateAndTimer) {
	const genTypeCase_s& c = GetParam();
	// On time, off time and delay all differ (0.5, 1 and 2 seconds), so the timer shows which of
	// them was taken.
	ASSERT_TRUE(Load(File({Record(1, c.genType, 0.5f, 1.0f, 2.0f)})));
	EXPECT_EQ(Effect(0)->m_dwFlags, c.flags);
	EXPECT_EQ(Effect(0)->m_dwState, c.state);
	EXPECT_FLOAT_EQ(Effect(0)->m_fTimer, c.timer * TICKS);
}

INSTANTIATE_TEST_SUITE_P(GenTypes, SpotFXGenType, ::testing::ValuesIn(genTypeCases),
	[](const ::testing::TestParamInfo<genTypeCase_s>& info) { return std::string(info.param.label); });

// A phase lasts one tick longer than its time in whole ticks, since it ends on the tick that takes
// the timer below zero. The delay of 1 second therefore takes 51 ticks and the on phase of half a
// second 26, which puts the spawns on ticks 52 to 77.
TEST_F(SpotFXTest, ADelayedSinglePhaseWaitsRunsAndStopsForGood) {
	// Start delay 1 s, on 0.5 s, off -1: the exhaust (ticking always).
	ASSERT_TRUE(Load(File({Record(1, 1, 0.5f, -1.0f, 1.0f)})));
	std::vector<int> expected;
	for (int t = 52; t <= 77; ++t) {
		expected.push_back(t);
	}
	EXPECT_EQ(SpawningTicks(200), expected) << "51 ticks of waiting, 26 of running";
	// With a negative off time the end of the on phase clears the running flag, and no later
	// enable event sets it again.
	EXPECT_EQ(Effect(0)->m_dwFlags & zoxMorvaneSpotFX::FLAG_RUNNING, 0u);

	level.EnableSpotFX(0);
	EXPECT_EQ(Effect(0)->m_dwState, zoxMorvaneSpotFX::STATE_DELAY) << "the enable changes the state";
	EXPECT_TRUE(SpawningTicks(200).empty()) << "but an effect that ran its phase stays over";
}

struct detailCase_s {
	const char* label;
	const char* detail;
	std::vector<int> ticks;
};

// At detail d an effect fires on every (11 - d)th tick: 10 gives every tick, 5 every sixth, and 0
// every eleventh, which in 22 ticks is 11 and 22. The first spawn waits a full interval too.
const detailCase_s detailCases[] = {
	{"TenFiresEveryTick", "10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
	{"ZeroFiresEveryEleventh", "0", {11, 22}},
	{"FiveFiresEverySixth", "5", {6, 12, 18}},
};

class SpotFXDetail : public SpotFXTest, public ::testing::WithParamInterface<detailCase_s> {};

TEST_P(SpotFXDetail, TrailDetailThinsRepeatedEffects) {
	const detailCase_s& c = GetParam();
	cl_traildetail.Force(c.detail);
	// An on phase of 10 seconds is far longer than the 22 ticks watched, so gaps in the spawns
	// come from the detail setting alone.
	ASSERT_TRUE(Load(File({Record(1, 0, 10.0f, 0.0f)})));
	EXPECT_EQ(SpawningTicks(22), c.ticks);
}

INSTANTIATE_TEST_SUITE_P(Detail, SpotFXDetail, ::testing::ValuesIn(detailCases),
	[](const ::testing::TestParamInfo<detailCase_s>& info) { return std::string(info.param.label); });

struct flashCase_s {
	const char* label;
	uint16_t type;
	uint16_t flags;
	// The expected particle names. Null means that the name is taken from the secondary weapon's
	// definition while the test runs, because this table is built before any definitions are
	// loaded.
	const char* first;
	const char* second;
};

const flashCase_s flashCases[] = {
	{"PrimaryShowsItsThirdLevel", 8, 160, "particles/weapons/pulse_bolt.prt", "particles/weapons/pulse_spark.prt"},
	{"Secondary", 9, 288, nullptr, nullptr},
};

class SpotFXFlash : public SpotFXTest, public ::testing::WithParamInterface<flashCase_s> {};

// The flash is done once in each on phase, but being unseen doesn't use it up: the done flag stays
// clear until the room comes into view, and the flash then happens on that very tick.
TEST_P(SpotFXFlash, WaitsUntilItsRoomIsSeenThenFlashesOncePerOnPhase) {
	const flashCase_s& c = GetParam();
	levelbuild::fxRecord record = Record(c.type, 0, 1.0f, 0.5f);
	record.group = 1;
	record.position = levelbuild::fxVec3{2000.0f, 0.0f, 0.0f};
	record.primaryWeaponId = 1;
	record.secondaryWeaponId = 1;
	ASSERT_TRUE(Load(File({record})));
	zoxMorvaneSpotFX* effect = Effect(0);
	const primaryWeaponInfo_s* primary = zoxMorvaneGame::FindPrimaryWeaponFromID(1);
	const secondaryWeaponInfo_s* secondary = zoxMorvaneGame::FindSecondaryWeaponFromID(1);
	ASSERT_NE(primary, nullptr);
	ASSERT_NE(secondary, nullptr);
	const std::string first = c.first ? c.first : secondary->particle1.c_str();
	const std::string second = c.second ? c.second : secondary->particle2.c_str();

	EXPECT_TRUE(SpawningTicks(5).empty()) << "nobody sees room 1";
	EXPECT_EQ(effect->m_dwFlags & zoxMorvaneSpotFX::FLAG_DONE, 0u);
	// The on phase is not held back until the room is seen. An effect that comes into view late
	// gets only what is left of it.
	EXPECT_FLOAT_EQ(effect->m_fTimer, TICKS - 5.0f) << "the timer runs on meanwhile";

	LevelLayout::SetVisible(level, 0, 1);
	// Stops the test if there aren't exactly two spawns, because both are read by position next.
	// Nothing spawned earlier, so they are the first two in the record.
	ASSERT_EQ(Tick(), 2u) << "the first tick at which room 1 is seen";
	for (size_t i = 0; i < 2; ++i) {
		const particleSpawnRecord_s& spawn = Spawns()[i];
		EXPECT_STREQ(spawn.name.c_str(), (i == 0 ? first : second).c_str());
		EXPECT_EQ(spawn.flags, c.flags);
		EXPECT_EQ(spawn.owner, effect);
		EXPECT_EQ(spawn.group, 1u);
		EXPECT_EQ(spawn.origin, effect->m_vOrigin);
		EXPECT_EQ(spawn.velocity, zoxVec3());
		EXPECT_EQ(spawn.colour, zoxColor(255, 255, 255, 255));
	}
	// The rest of this on phase (45 ticks), the off phase (26), the next on.
	EXPECT_EQ(SpawningTicks(71 + 1), std::vector<int>{72}) << "once per on phase";
}

INSTANTIATE_TEST_SUITE_P(Flashes, SpotFXFlash, ::testing::ValuesIn(flashCases),
	[](const ::testing::TestParamInfo<flashCase_s>& info) { return std::string(info.param.label); });

struct soundCase_s {
	const char* label;
	float pitch;
	uint16_t mode;
	// The pitch the effect plays at: the reader has already turned a pitch of zero into 1.
	float playedPitch;
	uint32_t parameterFlags;
};

// Sound mode 1 shows as parameter flags 4 on the playing sound, and mode 0 as no flags.
const soundCase_s soundCases[] = {
	{"PitchZeroPlaysAtOneInModeOne", 0.0f, 1, 1.0f, 4},
	{"AGivenPitchIsKept", 0.5f, 0, 0.5f, 0},
};

class SpotFXSound : public SpotFXTest, public ::testing::WithParamInterface<soundCase_s> {};

TEST_P(SpotFXSound, SteamWavPlaysItsShaderOncePerOnPhase) {
	const soundCase_s& c = GetParam();
	levelbuild::fxRecord record = Named("steam.wav");
	record.soundPitch = c.pitch;
	record.soundMode = c.mode;
	record.soundVolume = 0.7f;
	record.onTime = 1.0f;
	record.offTime = 0.5f;
	ASSERT_TRUE(Load(File({record})));
	zoxMorvaneSpotFX* effect = Effect(0);
	Tick();
	ASSERT_EQ(device.plays.size(), 1u);
	// The device is given the wave file that the shader names, while the effect itself remembers
	// the path of the shader.
	EXPECT_NE(device.plays[0].path.find("steam.wav"), std::string::npos) << device.plays[0].path;
	const zoxMorvaneObject::LoopingSound& sound = effect->m_loopingSound;
	EXPECT_STREQ(sound.shaderName.c_str(), "sounds/shaders/steam.zsnd");
	EXPECT_EQ(sound.pitch, c.playedPitch);
	EXPECT_FLOAT_EQ(sound.volume, 0.7f);
	EXPECT_EQ(sound.parameterFlags, c.parameterFlags);
	EXPECT_TRUE(sound.shouldPlay);

	// With the tick above this makes 51, the whole on phase of 1 second, so the last of these
	// ticks is the one that turns the effect off.
	for (int t = 0; t < 50; ++t) {
		Tick();
	}
	EXPECT_EQ(device.plays.size(), 1u) << "started once in the on phase";
	EXPECT_EQ(effect->m_dwState, zoxMorvaneSpotFX::STATE_OFF);
	EXPECT_FALSE(effect->m_loopingSound.shouldPlay) << "the off phase stops it";
	// The off phase of half a second takes 26 ticks. The last of them only changes the state; the
	// sound waits for the first tick that begins in the on state, hence the single play still
	// counted below.
	for (int t = 0; t < 26; ++t) {
		Tick();
	}
	EXPECT_EQ(effect->m_dwState, zoxMorvaneSpotFX::STATE_ON);
	EXPECT_EQ(device.plays.size(), 1u);
	Tick();
	EXPECT_EQ(device.plays.size(), 2u) << "the next on phase starts it again on its first tick";
}

INSTANTIATE_TEST_SUITE_P(Sounds, SpotFXSound, ::testing::ValuesIn(soundCases),
	[](const ::testing::TestParamInfo<soundCase_s>& info) { return std::string(info.param.label); });

struct onceCase_s {
	const char* label;
	uint16_t type;
	size_t spawns;        // in three ticks
	size_t sounds;
	// Counted from the enable event on, not in total; soundsAfter is likewise added to the sounds
	// from before it.
	size_t spawnsAfter;   // in two ticks after an enable event
	size_t soundsAfter;
};

// The types are the ones made in TEST_EFFECTS. Type 90 does both parts once, type 91 limits only
// the sound, so it spawns on all three ticks, and type 92 repeats both on every tick.
const onceCase_s onceCases[] = {
	{"DoneOnceSpawnsAndSoundsOncePerPhase", 90, 1, 1, 1, 1},
	{"DoneOnceSoundOnlySpawnsEveryTickSoundsOnce", 91, 3, 1, 2, 1},
	{"NeitherRepeatsBoth", 92, 3, 3, 2, 2},
};

class SpotFXOnce : public SpotFXTest, public ::testing::WithParamInterface<onceCase_s> {};

TEST_P(SpotFXOnce, OneTimePartsWaitForTheNextPhase) {
	const onceCase_s& c = GetParam();
	ASSERT_TRUE(Load(File({Record(c.type, 0, 10.0f, 1.0f)})));
	size_t spawns = 0;
	for (int t = 0; t < 3; ++t) {
		spawns += Tick();
	}
	EXPECT_EQ(spawns, c.spawns);
	EXPECT_EQ(device.plays.size(), c.sounds);
	// The record has no start delay, so the effect is on again at once. The enable also clears the
	// done flag, which lets the one-time parts happen once more in the middle of the 10 seconds.
	level.EnableSpotFX(0);
	spawns = Tick() + Tick();
	EXPECT_EQ(spawns, c.spawnsAfter);
	EXPECT_EQ(device.plays.size(), c.sounds + c.soundsAfter);
}

INSTANTIATE_TEST_SUITE_P(Once, SpotFXOnce, ::testing::ValuesIn(onceCases),
	[](const ::testing::TestParamInfo<onceCase_s>& info) { return std::string(info.param.label); });

struct switchCase_s {
	const char* label;
	bool enable;
	// Only one effect is loaded, so 1 is the first index beyond the slots and must change nothing.
	unsigned long index;
	float startDelay;  // seconds
	uint32_t state;
	// A value below zero stands for a timer that the event must leave exactly as it was.
	float timer;       // seconds
	uint32_t flags;
};

// The effect is on with its one-time part done (flags 3) when the event
// comes; the looping sound of its definition (type 30, the steam shader) plays.
const switchCase_s switchCases[] = {
	{"DisableParksInStateThree", false, 0, 0.0f, zoxMorvaneSpotFX::STATE_DISABLED, 0.0f, 3},
	{"EnableWithoutDelayStartsOn", true, 0, 0.0f, zoxMorvaneSpotFX::STATE_ON, 2.0f, 1},
	{"EnableWithADelayWaitsForIt", true, 0, 0.75f, zoxMorvaneSpotFX::STATE_DELAY, 0.75f, 1},
	{"AnIndexBeyondTheSlotsIsIgnoredByEnable", true, 1, 0.0f, zoxMorvaneSpotFX::STATE_ON, -1.0f, 3},
	{"AnIndexBeyondTheSlotsIsIgnoredByDisable", false, 1, 0.0f, zoxMorvaneSpotFX::STATE_ON, -1.0f, 3},
};

class SpotFXSwitch : public SpotFXTest, public ::testing::WithParamInterface<switchCase_s> {};

// The effect has a one-time part, so after one tick both flags are set. A disable keeps them,
// while an enable clears the done part and leaves 1.
TEST_P(SpotFXSwitch, EventsSetStateTimerAndFlags) {
	const switchCase_s& c = GetParam();
	levelbuild::fxRecord record = Record(90, 0, 2.0f, 1.0f, c.startDelay);
	ASSERT_TRUE(Load(File({record})));
	zoxMorvaneSpotFX* effect = Effect(0);
	Tick();
	ASSERT_EQ(effect->m_dwFlags, 3u);
	ASSERT_TRUE(effect->m_loopingSound.shouldPlay);
	// Set by hand to a value other than zero, because otherwise a reset by the enable event could
	// not be seen.
	effect->m_fRepeatCount = 0.5f;
	// One tick has run, so this is already below the full on time of 2 seconds. That tells a timer
	// left alone from one that was started afresh.
	const float before = effect->m_fTimer;
	if (c.enable) {
		level.EnableSpotFX(c.index);
	} else {
		level.DisableSpotFX(c.index);
	}
	EXPECT_EQ(effect->m_dwState, c.state);
	EXPECT_FLOAT_EQ(effect->m_fTimer, c.timer < 0.0f ? before : c.timer * TICKS);
	EXPECT_EQ(effect->m_dwFlags, c.flags);
	const bool touched = c.index == 0;
	EXPECT_EQ(effect->m_fRepeatCount, touched && c.enable ? 0.0f : 0.5f);
	EXPECT_EQ(effect->m_loopingSound.shouldPlay, !(touched && !c.enable)) << "a disable silences the effect";
	// A parked effect must stay as it is: the tick spawns nothing and doesn't take the timer below
	// zero, which would end a phase.
	if (c.state == zoxMorvaneSpotFX::STATE_DISABLED) {
		EXPECT_EQ(Tick(), 0u);
		EXPECT_EQ(effect->m_fTimer, 0.0f) << "parked";
	}
}

INSTANTIATE_TEST_SUITE_P(Events, SpotFXSwitch, ::testing::ValuesIn(switchCases),
	[](const ::testing::TestParamInfo<switchCase_s>& info) { return std::string(info.param.label); });

// The record has generation type 0 and so starts on without waiting. Its start delay of half a
// second still applies as soon as the effect is enabled again.
TEST_F(SpotFXTest, TheObjectsOwnEnableAndDisableDoWhatTheEventsDo) {
	ASSERT_TRUE(Load(File({Record(1, 0, 2.0f, 1.0f, 0.5f)})));
	zoxMorvaneSpotFX* effect = Effect(0);
	effect->Disable();
	EXPECT_EQ(effect->m_dwState, zoxMorvaneSpotFX::STATE_DISABLED);
	effect->Enable();
	EXPECT_EQ(effect->m_dwState, zoxMorvaneSpotFX::STATE_DELAY);
	EXPECT_FLOAT_EQ(effect->m_fTimer, 0.5f * TICKS);
}

// The five records are chosen to be in different situations when saved: after 18 ticks the first
// has finished its delay and is on, the third has just been enabled by an event, and the last is
// in its off phase.
TEST_F(SpotFXTest, AfterALoadEveryEffectIsBackInItsSlotAsSaved) {
	levelbuild::fxRecord flash = Record(8, 0, 1.0f, 1.0f);
	flash.primaryWeaponId = 1;
	flash.secondaryWeaponId = 1;
	levelbuild::fxRecord sound = Named("steam.wav");
	sound.soundVolume = 0.25f;
	ASSERT_TRUE(Load(File({Record(1, 1, 0.5f, 1.0f, 0.2f), flash, Record(4, 2, 1.0f, 0.0f), sound,
		Record(90, 0, 0.2f, 0.3f)})));
	for (int t = 0; t < 17; ++t) {
		Tick();
	}
	level.EnableSpotFX(2);
	Tick();
	const uint32_t count = level.m_pSpotFXActors.Length();
	zoxArchive archive;
	archive.Init();
	for (uint32_t i = 0; i < count; ++i) {
		// Written as a zoxObject pointer, the form in which it is read back below, where the
		// reader makes a new object of the right class.
		archive <<= static_cast<zoxObject*>(Effect(i));
	}
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);

	// Taken before the slots are emptied, because the originals are the standard for the
	// comparison and are reached only through the slots.
	std::vector<zoxMorvaneSpotFX*> originals;
	for (uint32_t i = 0; i < count; ++i) {
		originals.push_back(Effect(i));
	}
	// A restored level has no slots until its effects put themselves back,
	// in whatever order the save lists them.
	level.m_pSpotFXActors.Empty();
	std::vector<zoxMorvaneSpotFX*> restored;
	for (uint32_t i = 0; i < count; ++i) {
		zoxObject* object = nullptr;
		ASSERT_TRUE(object >>= reader);
		ASSERT_TRUE(object->InstanceOf(zoxMorvaneSpotFX::info));
		restored.push_back(static_cast<zoxMorvaneSpotFX*>(object));
	}
	// Each effect puts itself into the slot of its own saved index. Going backwards, the first to
	// arrive belongs in slot 4 of a level with no slots, so the array has to grow for it and leave
	// room for the others.
	for (auto it = restored.rbegin(); it != restored.rend(); ++it) {
		(*it)->InitTransientData();
	}
	ASSERT_EQ(level.m_pSpotFXActors.Length(), count);
	for (uint32_t i = 0; i < count; ++i) {
		const zoxMorvaneSpotFX* was = originals[i];
		const zoxMorvaneSpotFX* now = Effect(i);
		// Reading made the objects in file order, so each slot must hold the restored object of
		// the same number, not one of the originals.
		ASSERT_EQ(now, restored[i]) << "slot " << i;
		EXPECT_EQ(now->m_fTimer, was->m_fTimer) << i;
		EXPECT_EQ(now->m_dwState, was->m_dwState) << i;
		EXPECT_EQ(now->m_dwFlags, was->m_dwFlags) << i;
		EXPECT_EQ(now->m_fRepeatCount, was->m_fRepeatCount) << i;
		EXPECT_EQ(now->m_fRepeatTicks, was->m_fRepeatTicks) << i;
		EXPECT_EQ(now->m_fCeilingDistance, was->m_fCeilingDistance) << i;
		EXPECT_EQ(now->m_color, was->m_color) << i;
		// Definition and weapons are compared by address: a restored effect must find the very
		// same entries of the global tables again.
		EXPECT_EQ(now->m_pSpotFXInfo, was->m_pSpotFXInfo) << i;
		EXPECT_EQ(now->m_pPrimaryWeapon, was->m_pPrimaryWeapon) << i;
		EXPECT_EQ(now->m_pSecondaryWeapon, was->m_pSecondaryWeapon) << i;
		EXPECT_EQ(now->m_spawnData.position, was->m_spawnData.position) << i;
		EXPECT_EQ(now->m_spawnData.onTime, was->m_spawnData.onTime) << i;
		EXPECT_STREQ(now->m_spawnData.soundName.c_str(), was->m_spawnData.soundName.c_str()) << i;
		EXPECT_EQ(now->m_spawnData.soundVolume, was->m_spawnData.soundVolume) << i;
		EXPECT_EQ(now->m_spawnData.index, i);
		// Belonging to a group is more than the saved number: the object has to be linked into
		// that group of the level again.
		EXPECT_TRUE(restored[i]->IsLinkedToGroup(now->m_dwGroup)) << i;
	}
	// Not all alike, or the comparison above would prove little.
	EXPECT_NE(originals[0]->m_dwState, originals[4]->m_dwState);
	EXPECT_NE(originals[1]->m_pPrimaryWeapon, nullptr);
}

// The particle shortcuts ----------------------------------------------------------------

using shortcut_t = void (*)(zoxActor*, const zoxVec3&, const zoxQuat&, const zoxColor&, uint16_t);

struct shortcutCase_s {
	const char* label;
	// The game function under test. It gets the owner, the position, the rotation, the colour and
	// the group, in that order.
	shortcut_t create;
	int32_t index;
	uint16_t flags;
};

// Each index is wired into its shortcut, so reordering the particles the indices refer to would
// make a shortcut spawn something else. ElectricBeams is the only one here that passes flags.
const shortcutCase_s shortcutCases[] = {
	{"MushroomExplosion", &zoxMorvaneGame::CreateMushroomExplosion, 21, 0},
	{"VaporTrail", &zoxMorvaneGame::CreateVaporTrail, 19, 0},
	{"EnemyTrail", &zoxMorvaneGame::CreateEnemyTrail, 32, 0},
	{"Burning", &zoxMorvaneGame::CreateBurning, 20, 0},
	{"BigExplosion", &zoxMorvaneGame::CreateBigExplosion, 30, 0},
	{"Steam", &zoxMorvaneGame::CreateSteam, 48, 0},
	{"GravitySparks", &zoxMorvaneGame::CreateGravitySparks, 49, 0},
	{"CommonSparks", &zoxMorvaneGame::CreateCommonSparks, 50, 0},
	{"Shrapnel", &zoxMorvaneGame::CreateShrapnel, 31, 0},
	{"ElectricBeams", &zoxMorvaneGame::CreateElectricBeams, 53, 128},
};

class SpotFXShortcut : public ::testing::TestWithParam<shortcutCase_s> {};

TEST_P(SpotFXShortcut, SpawnsItsFixedIndexAtRestWithTheGivenColourAndGroup) {
	const shortcutCase_s& c = GetParam();
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	particles.BeginRecord();
	particles.ClearRecord();
	zoxRefCountPtr<zoxMorvaneObject> actor(new zoxMorvaneObject());
	// A turn about z of length one (0.36 + 0.64 = 1). Being neither zero nor the identity, it
	// shows that the rotation is handed on unchanged.
	const zoxQuat rotation(0.0f, 0.0f, 0.6f, 0.8f);
	c.create(actor.Get(), zoxVec3(1.0f, 2.0f, 3.0f), rotation, zoxColor(10, 20, 30, 40), 7);
	// A copy, because the manager's own record is emptied before the checks. Cleaning up first
	// means that a failed check can't leave recording on for later tests.
	const std::vector<particleSpawnRecord_s> record = particles.Record();
	particles.EndRecord();
	particles.ClearRecord();
	actor->Remove();
	actor = nullptr;
	zoxGame::cLocal->UpdateGameObjects();
	ASSERT_EQ(record.size(), 1u);
	const particleSpawnRecord_s& spawn = record[0];
	EXPECT_EQ(spawn.index, c.index);
	EXPECT_EQ(spawn.flags, c.flags);
	EXPECT_EQ(spawn.colour, zoxColor(10, 20, 30, 40));
	EXPECT_EQ(spawn.group, 7u);
	EXPECT_EQ(spawn.origin, zoxVec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(spawn.rotation, rotation);
	EXPECT_EQ(spawn.velocity, zoxVec3());
	// Without a parent and with link -1 the particle stands free in the world and is not attached
	// to its owner.
	EXPECT_EQ(spawn.parent, nullptr);
	EXPECT_EQ(spawn.link, -1);
	EXPECT_EQ(spawn.netType, PRT_NETSPAWN_BY_DEFINITION);
	// The actor has been let go of by now, so the pointer is only compared with null and never
	// followed.
	EXPECT_NE(spawn.owner, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, SpotFXShortcut, ::testing::ValuesIn(shortcutCases),
	[](const ::testing::TestParamInfo<shortcutCase_s>& info) { return std::string(info.param.label); });

// The fixture level in the play loop -------------------------------------------------------

class SpotFXLevelTest : public ::testing::Test {
protected:
	// Everything is written as files into the harness's folder before the definitions are read.
	// The game is then brought to the title screen, a known state from which each test starts its
	// level, and recording begins only after that.
	void SetUp() override {
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		ASSERT_TRUE(harness.WriteFile("levels/two/two.fx", levelbuild::WriteFX(levelbuild::FixtureSpotFX())));
		std::map<std::string, std::string> files;
		FillDefinitions(files);
		for (const auto& [name, text] : files) {
			ASSERT_TRUE(harness.WriteFile(name, std::vector<uint8_t>(text.begin(), text.end())));
		}
		LoadDefinitions();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxGame::cParticleManager->BeginRecord();
		zoxGame::cParticleManager->ClearRecord();
	}
	// Going back to the title screen takes the game out of the play loop before its level is
	// dropped. The definitions are cleared last, since the level's effects point into them.
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The level was made by the game, not by the fixture, so it is dropped with Reset and not
		// handed back with Release as in SpotFXTest.
		zoxMorvaneGame::GetLevel().Reset();
		g_cSpotFXInfos.Clear();
		g_cPrimWeaponInfo.Clear();
		g_cSecondaryWeaponInfo.Clear();
	}

	// The spawns of the particle named in the ticks of the record so far.
	static size_t Count(const char* name) {
		// Covers all spawns since the setup, so callers compare two counts to get those of a
		// stretch of ticks.
		size_t count = 0;
		for (const particleSpawnRecord_s& spawn : zoxGame::cParticleManager->Record()) {
			count += spawn.name == name ? 1 : 0;
		}
		return count;
	}

	// Declared first, so the setting is in force before the other members are made and is put back
	// after they are gone.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
};

TEST_F(SpotFXLevelTest, TheFixtureLevelsEffectsRunOnTheirTimersInThePlayLoop) {
	zoxMorvaneGame::StartSinglePlayerLevel("two");
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	TickPastCountingTicks(game);
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	ASSERT_EQ(level->m_pSpotFXActors.Length(), 7u) << app.app.printed;
	const zoxMorvaneSpotFX* exhaust = level->m_pSpotFXActors[0];
	const zoxMorvaneSpotFX* steam = level->m_pSpotFXActors[1];
	const zoxMorvaneSpotFX* soundOnly = level->m_pSpotFXActors[3];
	const zoxMorvaneSpotFX* sound = level->m_pSpotFXActors[6];
	EXPECT_EQ(exhaust->m_color, zoxColor(0xFF, 0x80, 0x20, 255));
	EXPECT_EQ(steam->m_dwState, zoxMorvaneSpotFX::STATE_DELAY);
	EXPECT_EQ(sound->m_dwState, zoxMorvaneSpotFX::STATE_DISABLED);
	EXPECT_STREQ(sound->m_spawnData.soundName.c_str(), "sounds/shaders/teleport.zsnd");
	// The play loop may have ticked the objects once on entering.
	const float exhaustTimer = exhaust->m_fTimer;
	const size_t exhaustSpawns = Count("particles/effects/bike_exhaust.prt");

	// The exhaust (on 1 s, off 1 s) runs out of its on phase and rests.
	int ticks = 0;
	// The limit makes an on phase that never ends fail the test instead of hanging it.
	while (exhaust->m_dwState == zoxMorvaneSpotFX::STATE_ON && ticks < 200) {
		game.Tick();
		++ticks;
	}
	EXPECT_EQ(exhaust->m_dwState, zoxMorvaneSpotFX::STATE_OFF);
	// Counting down from the timer takes its whole ticks plus the one that goes below zero: a
	// timer of 49 gives 50 ticks.
	EXPECT_EQ(ticks, static_cast<int>(exhaustTimer) + 1);
	EXPECT_EQ(Count("particles/effects/bike_exhaust.prt") - exhaustSpawns, static_cast<size_t>(ticks))
		<< "it ticks always: a spawn on every tick it was on";
	EXPECT_EQ(steam->m_dwState, zoxMorvaneSpotFX::STATE_ON) << "the steam vent's second of delay is over";
	EXPECT_EQ(soundOnly->m_dwState, zoxMorvaneSpotFX::STATE_DISABLED) << "it waits for its enable event";

	const size_t resting = Count("particles/effects/bike_exhaust.prt");
	// The off phase of 1 second takes 51 ticks, so the exhaust is still resting after these 40.
	for (int t = 0; t < 40; ++t) {
		game.Tick();
	}
	EXPECT_EQ(Count("particles/effects/bike_exhaust.prt"), resting) << "nothing while off";
	level->EnableSpotFX(3);
	game.Tick();
	EXPECT_EQ(soundOnly->m_dwState, zoxMorvaneSpotFX::STATE_ON);
	EXPECT_GT(zoxGame::cParticleManager->Record().size(), 0u);
}

TEST_F(SpotFXLevelTest, AfterASavedGameIsLoadedEveryEffectIsBackInItsSlotAsSaved) {
	// The save goes to the user folder, here the harness's.
	const std::filesystem::path previous = std::filesystem::current_path();
	std::filesystem::current_path(harness.Folder());
	// Comes after the change of folder above, so that the save folder is set up inside the
	// harness's folder.
	zoxSaveManagerLocal::Get().InitSaveFolder();
	// Leaving the play loop drops the level, and the save brings it back.
	ScopedLevelChunkHooks levelChunk;
	zoxMorvaneGame::StartSinglePlayerLevel("two");
	game.Tick();
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	for (int t = 0; t < 30; ++t) {
		game.Tick();
	}
	level->EnableSpotFX(3);
	game.Tick();

	// Plain values are copied because the load replaces the level and its effects, so the old
	// objects can't be asked afterwards.
	struct saved_s {
		const zoxMorvaneSpotFX* object;
		float timer;
		uint32_t state;
		uint32_t flags;
		float repeat;
	};
	std::vector<saved_s> saved;
	for (uint32_t i = 0; i < level->m_pSpotFXActors.Length(); ++i) {
		const zoxMorvaneSpotFX* effect = level->m_pSpotFXActors[i];
		saved.push_back({effect, effect->m_fTimer, effect->m_dwState, effect->m_dwFlags, effect->m_fRepeatCount});
	}
	app.app.printed.clear();
	zox::cCommands->Execute("testsave");
	EXPECT_NE(app.app.printed.find("testsave: saved the game"), std::string::npos) << app.app.printed;
	// Moves the timers on after the save. If the load did nothing, the comparison would now find
	// other values.
	for (int t = 0; t < 20; ++t) {
		game.Tick();
	}
	zox::cCommands->Execute("testload");
	// One tick carries out the load. The timers are then compared exactly, so this tick must not
	// also run the restored effects.
	game.Tick();
	ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << app.app.printed;
	std::filesystem::current_path(previous);

	// The pointer from before the load belongs to the dropped level and has to be fetched again.
	level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr) << app.app.printed;
	ASSERT_EQ(level->m_pSpotFXActors.Length(), saved.size());
	for (uint32_t i = 0; i < saved.size(); ++i) {
		const zoxMorvaneSpotFX* effect = level->m_pSpotFXActors[i];
		ASSERT_NE(effect, nullptr) << i;
		// Shows that the effect in a slot is the one that belongs there, which equal timers alone
		// would not prove.
		EXPECT_EQ(effect->m_spawnData.index, i);
		EXPECT_EQ(effect->m_fTimer, saved[i].timer) << i;
		EXPECT_EQ(effect->m_dwState, saved[i].state) << i;
		EXPECT_EQ(effect->m_dwFlags, saved[i].flags) << i;
		EXPECT_EQ(effect->m_fRepeatCount, saved[i].repeat) << i;
	}
	EXPECT_NE(saved[0].state, saved[6].state) << "the effects differ, or the comparison proves little";
}

}
