/*
 * Records a level's player commands into a demo file and plays such files back by putting their
 * records in place of the live commands. Both start a single player level; ProcessRandomSeed then
 * writes or restores the random seed as that level starts, and ProcessPlayerCmd writes or reads
 * one record a call, so a file runs header, seed, records. The console commands and the game share
 * one static object, whose read offset moves through the loaded file. EndDemo is the one place
 * that undoes a demo: it closes the recording, frees the data and gives back the achievements and
 * difficulty a playback changed.
 */
#include "game/framework/zoxMorvaneDemoLocal.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/level/zoxMorvaneLoadedLevel.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "social/zoxSocialManager.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

namespace {

zoxMorvaneDemoLocal g_cDemo;

// Falls back to the platform's own print while there is no application object.
void PrintText(const char* text) {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->Printf("%s", text);
	} else {
		zoxPlatform::Print("%s", text);
	}
}

// A file the data does not hold; a recording left in the base folder is
// there, but read only as a loose file, with `developer` 1.
void WarnNotFound(const char* fileName) {
	const char* name = fileName ? fileName : "";
	const bool loose = name[0] != '\0' && zoxPlatform::cFile &&
		zoxPlatform::cFile->FileExists(zoxStr::FormatPath(name).c_str());
	// FormatPath also gives StartRecording its output path, so a recording just made is found by
	// this test even when the data lookup misses it.
	if (loose) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::StartPlayback: %s is a file of the base folder, which the game reads "
			"only with developer 1: give \"developer 1\", then playbackdemo %s\n", name, name);
		return;
	}
	zoxPlatform::Warn("zoxMorvaneDemoLocal::StartPlayback: %s not found\n", name);
}

void RecordSplashDemoCommand() {
	if (zox::cCommands->GetArgc() != 2) {
		PrintText("recordsplashdemo <levelname>\n");
		return;
	}
	if (zoxNetwork::cNet->IsNetgame()) {
		PrintText("Shutdown the network first before recording demo\n");
		return;
	}
	g_cDemo.StartRecording(zox::cCommands->GetArgv(1));
}

void PlaybackDemoCommand() {
	if (zox::cCommands->GetArgc() != 2) {
		PrintText("playbackdemo <demofile>\n");
		return;
	}
	if (zoxNetwork::cNet->IsNetgame()) {
		PrintText("Shutdown the network first before playing demo\n");
		return;
	}
	g_cDemo.StartPlayback(zox::cCommands->GetArgv(1));
	// Has to follow the start: it acts only on a running playback, so a refused file costs the
	// player no achievements.
	g_cDemo.CountPlaybackAsCheat();
}

void PlaybackSplashDemoCommand() {
	if (zox::cCommands->GetArgc() != 2) {
		PrintText("playbacksplashdemo <splash info definition name>\n");
		return;
	}
	if (zoxNetwork::cNet->IsNetgame()) {
		PrintText("Shutdown the network first before playing demo\n");
		return;
	}
	g_cDemo.StartSplashDemo(zox::cCommands->GetArgv(1));
	g_cDemo.CountPlaybackAsCheat();
}

// demohash 0|1|2: with 1, playback prints a hash of the game's objects every
// 60th tick, for comparing two playbacks of one demo; with 2 each object's
// values follow, to find the first that differs.
void DemoHashCommand() {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("demohash needs developer mode\n");
		return;
	}
	if (zox::cCommands->GetArgc() != 2) {
		PrintText("demohash 0|1|2\n");
		return;
	}
	// atoi gives 0 for text that is no number, which turns hashing off. SetHashing clamps the
	// rest, so 5 becomes 2, and the line below prints the level really kept.
	g_cDemo.SetHashing(std::atoi(zox::cCommands->GetArgv(1)));
	zoxPlatform::cApp->Printf("demohash %i\n", g_cDemo.Hashing());
}

// FNV-1a over the bytes of each value.
struct stateHash_s {
	uint64_t value = 14695981039346656037ull;
	void Add(const void* data, size_t size) {
		const uint8_t* bytes = static_cast<const uint8_t*>(data);
		for (size_t i = 0; i < size; ++i) {
			value = (value ^ bytes[i]) * 1099511628211ull;
		}
	}
	// Hashes the bits, not the numeric value: 0.0 and -0.0 compare equal but give different
	// hashes.
	void Add(float number) { Add(&number, sizeof(number)); }
};

// Prints the hash of every object's position, rotation and health, in the
// order the game keeps them (itself part of the state).
void PrintStateHash(uint32_t tick, bool listed) {
	stateHash_s hash;
	uint32_t objects = 0;
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	// The list is a ring closed by its head, so the walk ends on coming back to it. Nodes without
	// an owner and objects that are no zoxMorvaneObject are passed over.
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || !object->InstanceOf(&zoxMorvaneObject::info)) {
			continue;
		}
		const zoxMorvaneObject* body = static_cast<const zoxMorvaneObject*>(object);
		// Ten floats an object, added one after another. The hash depends on their order, so the
		// same objects in another list order give another result.
		const float values[] = {body->m_vOrigin.x, body->m_vOrigin.y, body->m_vOrigin.z, body->m_orientation.x,
			body->m_orientation.y, body->m_orientation.z, body->m_orientation.w, body->m_fShield, body->m_fHull,
			body->m_fHealth};
		for (float value : values) {
			hash.Add(value);
		}
		++objects;
	}
	zoxPlatform::cApp->Printf("Demo hash at tick %u: %016" PRIx64 " over %u objects\n", tick, hash.value, objects);
	if (!listed) {
		return;
	}
	uint32_t index = 0;
	// The same walk and the same filter as above, so the indices run from 0 to one less than the
	// object count just printed.
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || !object->InstanceOf(&zoxMorvaneObject::info)) {
			continue;
		}
		const zoxMorvaneObject* body = static_cast<const zoxMorvaneObject*>(object);
		// %a: the exact bits, so two listings differ where the state does.
		zoxPlatform::cApp->Printf("Demo object %u at tick %u: %s at %a %a %a turned %a %a %a %a health %a %a %a\n",
			index++, tick, object->ClassName(), body->m_vOrigin.x, body->m_vOrigin.y, body->m_vOrigin.z,
			body->m_orientation.x, body->m_orientation.y, body->m_orientation.z, body->m_orientation.w,
			body->m_fShield, body->m_fHull, body->m_fHealth);
	}
}

zoxCommandItem s_demoHash("demohash", &DemoHashCommand);
zoxCommandItem s_recordSplashDemo("recordsplashdemo", &RecordSplashDemoCommand);
zoxCommandItem s_playbackDemo("playbackdemo", &PlaybackDemoCommand);
zoxCommandItem s_playbackSplashDemo("playbacksplashdemo", &PlaybackSplashDemoCommand);

}

// Points at a static object, so the result is never null.
zoxMorvaneDemo* zoxMorvaneGame::Demo() {
	return &g_cDemo;
}

zoxMorvaneDemoLocal::~zoxMorvaneDemoLocal() {
	m_writer.CloseFile();
}

namespace {

// A level being played, not being left: a demo asked for now leaves it
// first. A demo started as the play loop stops (the next splash demo) is not.
bool AskedDuringPlay() {
	// Both states matter: in the play loop with another state pending, the level is already on its
	// way out.
	zoxGameLocal* game = zoxGame::cLocal;
	return game && game->GetCurrentGameState() == GAMESTATE_PLAYLOOP && game->GetPendingGameState() == GAMESTATE_NONE;
}

// Whether the level's geometry, the first of its files a level loads, is in the data.
bool LevelExists(const char* name) {
	// A level named "abc" is looked up as levels/abc/abc.mxv.
	const char* geometry = zoxStr::Format("levels/%s/%s.mxv", name, name);
	return zox::cPakFiles && zox::cPakFiles->FileExists(geometry);
}

}

void zoxMorvaneDemoLocal::StartRecording(const char* levelName) {
	const bool askedDuringPlay = AskedDuringPlay();
	// Comes before the file is opened: a recording still running writes to the same file name and
	// has to be closed first.
	EndDemo();
	if (!levelName || !LevelExists(levelName)) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::StartRecording: Level '%s' does not exist\n", levelName ? levelName : "");
		return;
	}
	const zoxStr path = zoxStr::FormatPath(RECORDING_FILE);
	if (!m_writer.OpenFile(path.c_str())) {
		// Copied at once, before a later call can overwrite errno.
		const int error = errno;
		zoxPlatform::Warn("zoxMorvaneDemoLocal::StartRecording: Unable to write %s (%s)\n", path.c_str(),
			std::strerror(error));
		return;
	}
	// Reached only when the level exists and the file is open, so a refused recording leaves the
	// achievements alone.
	zoxMorvaneGame::DisableAchievements();
	zoxMorvaneGame::StartSinglePlayerLevel(levelName);
	zoxMorvaneDemoFile::WriteHeader(m_writer, levelName, zoxMorvaneGame::GetDifficulty());
	m_bRecording = true;
	// Set last, because EndDemo above clears it and a refusal must leave it false.
	m_bPassOverStop = askedDuringPlay;
	zoxPlatform::Print("zoxMorvaneDemoLocal::StartRecording: Recording %s into %s\n", levelName, path.c_str());
}

void zoxMorvaneDemoLocal::StartPlayback(const char* fileName) {
	const bool askedDuringPlay = AskedDuringPlay();
	EndDemo();
	uint8_t* data = nullptr;
	const uint64_t size = (fileName && zox::cPakFiles) ? zox::cPakFiles->OpenFile(fileName, &data, hb_static)
														: zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || !data) {
		// A file that is there but could not be read (too large, damaged)
		// was reported, with its reason, by the file system.
		if (!fileName || !zox::cPakFiles || !zox::cPakFiles->FileExists(fileName)) {
			WarnNotFound(fileName);
		}
		return;
	}
	// The buffer belongs to this object from here on, so each refusal below goes through EndDemo,
	// which frees it and clears the playback state.
	m_pData = data;
	m_dwSize = static_cast<size_t>(size);
	m_dwReadOffset = 0;
	m_bPlayingBack = true;
	m_bEndReached = false;
	m_bVersion1 = false;

	zoxMorvaneDemoFile::header_s header;
	const zoxMorvaneDemoFile::error_e error = zoxMorvaneDemoFile::ReadHeader(m_pData, m_dwSize, header);
	if (error == zoxMorvaneDemoFile::DEMO_BAD_HEADER) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::StartPlayback: Demo file is either invalid or out of date\n");
		EndDemo();
		return;
	}
	if (error != zoxMorvaneDemoFile::DEMO_OK) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::StartPlayback: %s: %s\n", fileName, zoxMorvaneDemoFile::ErrorText(error));
		EndDemo();
		return;
	}
	m_bVersion1 = header.version == zoxMorvaneDemoFile::VERSION_1;
	m_dwReadOffset = header.bodyOffset;

	const zoxStr name = header.levelName;
	if (!LevelExists(name.c_str())) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::StartPlayback: Level '%s' does not exist\n", name.c_str());
		EndDemo();
		return;
	}
	// The enemies' damage and numbers follow the difficulty: a playback at
	// another one than the recording's drifts from the path it was flown.
	zoxCvar* difficulty = zox::cCvars ? zox::cCvars->Get("g_difficulty") : nullptr;
	// A negative difficulty in the header leaves the player's setting in place. Otherwise, with
	// the player at 1 and the demo at 3, 1 is kept, 3 is forced before the level starts, and
	// EndDemo forces 1 again.
	if (header.difficulty >= 0 && difficulty) {
		m_iPlayerDifficulty = difficulty->GetInt();
		difficulty->Force(header.difficulty);
	}
	HoldAchievements();
	zoxMorvaneGame::StartSinglePlayerLevel(name.c_str());
	m_bPassOverStop = askedDuringPlay;
}

void zoxMorvaneDemoLocal::HoldAchievements() {
	zoxSocialManager* social = zoxSocial::cManager;
	// Holds them only if they were still on; if something else had turned them off, the flag stays
	// false and the playback's end does not turn them on.
	if (social && !social->AchievementsDisabled()) {
		social->SetAchievementsDisabled(true);
		m_bHoldsAchievements = true;
	}
}

void zoxMorvaneDemoLocal::GiveAchievementsBack() {
	if (m_bHoldsAchievements) {
		m_bHoldsAchievements = false;
		if (zoxSocialManager* social = zoxSocial::cManager) {
			social->SetAchievementsDisabled(false);
		}
	}
}

void zoxMorvaneDemoLocal::CountPlaybackAsCheat() {
	if (!m_bPlayingBack) {
		return;
	}
	// Drops the hold first. Were it kept, EndDemo would turn the achievements on again and undo
	// the line below.
	GiveAchievementsBack();
	zoxMorvaneGame::DisableAchievements();
}

void zoxMorvaneDemoLocal::StartSplashDemo(const char* splashName) {
	EndDemo();
	splashInfo_s* info = zoxMorvaneGame::GetSplashInfo(splashName);
	if (!info) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::StartSplashDemo: No splash info named '%s' exists\n",
			splashName ? splashName : "");
		return;
	}
	// Runs EndDemo again, which finds nothing left to end after the call above.
	StartPlayback(info->demoFile.c_str());
	// Only a playback that started is a splash demo.
	m_pActiveSplash = m_bPlayingBack ? info : nullptr;
}

void zoxMorvaneDemoLocal::EndPlayback(zoxPlayerCmd& command) {
	// ProcessPlayerCmd may come here on many ticks before StopDemo arrives; the flag keeps the
	// level from being ended again on each. The reset keeps the player's live input out of those
	// ticks.
	if (!m_bEndReached) {
		zoxMorvaneLoadedLevel::End();
		m_bEndReached = true;
	}
	command.Reset();
}

void zoxMorvaneDemoLocal::ProcessPlayerCmd(zoxPlayerCmd& command) {
	if (m_bRecording) {
		if (m_writer.IsOpen()) {
			zoxMorvaneDemoFile::WriteRecord(m_writer, command);
		} else {
			// The writer is no longer open, so recording stops here and later commands pass
			// through unchanged.
			m_bRecording = false;
		}
		return;
	}
	if (!m_bPlayingBack) {
		return;
	}
	if (!m_pData || m_dwReadOffset >= m_dwSize) {
		EndPlayback(command);
		return;
	}
	// Only the version 1 flag is kept from the header; any other version that ReadHeader accepted
	// is read as the current one.
	const uint32_t version = m_bVersion1 ? zoxMorvaneDemoFile::VERSION_1 : zoxMorvaneDemoFile::VERSION;
	const zoxMorvaneDemoFile::error_e error =
		zoxMorvaneDemoFile::ReadRecord(m_pData, m_dwSize, m_dwReadOffset, version, command);
	if (error == zoxMorvaneDemoFile::DEMO_OK) {
		++m_dwPlaybackTicks;
		// The counter has already been raised, so the first hash comes at tick 60, the next at
		// 120. It is taken before the command just read is handed back to the caller.
		if (m_iHashing > 0 && m_dwPlaybackTicks % HASH_TICKS == 0 && zoxGame::cLocal) {
			PrintStateHash(m_dwPlaybackTicks, m_iHashing > 1);
		}
	}
	if (error != zoxMorvaneDemoFile::DEMO_OK) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::ProcessPlayerCmd: playback ends: %s\n",
			zoxMorvaneDemoFile::ErrorText(error));
		// Nothing after a damaged record can be trusted.
		m_dwReadOffset = m_dwSize;
		EndPlayback(command);
	}
}

void zoxMorvaneDemoLocal::ProcessRandomSeed() {
	// The demo's own level has started.
	m_bPassOverStop = false;
	m_dwPlaybackTicks = 0;
	if (m_bRecording) {
		if (m_writer.IsOpen()) {
			// Follows the header written by StartRecording and has to come before the first
			// record, since playback reads in that order.
			zoxMorvaneDemoFile::WriteSeed(m_writer, zoxRand::seed);
		}
		return;
	}
	if (!m_bPlayingBack || !m_pData || m_dwReadOffset >= m_dwSize) {
		return;
	}
	uint64_t seed = 0;
	const zoxMorvaneDemoFile::error_e error = zoxMorvaneDemoFile::ReadSeed(m_pData, m_dwSize, m_dwReadOffset, seed);
	if (error != zoxMorvaneDemoFile::DEMO_OK) {
		zoxPlatform::Warn("zoxMorvaneDemoLocal::ProcessRandomSeed: playback ends: %s\n",
			zoxMorvaneDemoFile::ErrorText(error));
		// Moves the offset to the end, so the next ProcessPlayerCmd finds no data and ends the
		// level through EndPlayback.
		m_dwReadOffset = m_dwSize;
		return;
	}
	zoxRand::seed = seed;
}

void zoxMorvaneDemoLocal::StopDemo() {
	// For a demo asked for during play, the first stop belongs to the old level and only clears
	// the flag; a second one ends the demo. ProcessRandomSeed clears the flag too, once the new
	// level starts.
	if (m_bPassOverStop) {
		m_bPassOverStop = false;
		return;
	}
	EndDemo();
}

// May run with nothing active: each step tests its own state and resets it, so a second call
// changes nothing.
void zoxMorvaneDemoLocal::EndDemo() {
	m_bPassOverStop = false;
	if (m_bRecording) {
		m_bRecording = false;
		if (m_writer.CloseFile()) {
			zoxPlatform::Print("zoxMorvaneDemoLocal::StopDemo: Wrote output.demo\n");
		}
	}
	if (m_bPlayingBack || m_pData) {
		if (m_pData) {
			zoxFree(m_pData);
		}
		m_pData = nullptr;
		m_dwSize = 0;
		m_dwReadOffset = 0;
		m_bPlayingBack = false;
		m_bEndReached = false;
		m_pActiveSplash = nullptr;
	}
	GiveAchievementsBack();
	if (m_iPlayerDifficulty >= 0) {
		if (zoxCvar* difficulty = zox::cCvars ? zox::cCvars->Get("g_difficulty") : nullptr) {
			difficulty->Force(m_iPlayerDifficulty);
		}
		// Back to -1 so that a later EndDemo does not force an old value over a difficulty the
		// player has since chosen.
		m_iPlayerDifficulty = -1;
	}
}
