/*
 * Feeds the first local rider with recorded commands from a demo file, one record for each
 * successful call of Feed. The console command goes to the single instance, whose Start loads the
 * file, checks it whole and only then replaces a feed already running. Feed overwrites the held
 * actions, turn and moves of the command it is given until the records run out; a change of the
 * game's state ends it earlier. A non-null m_pData is what marks a feed as running, and Stop
 * clears it.
 */
#include "game/framework/zoxMorvaneDemoInput.h"

#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPlayerCmd.h"
#include "platform/zoxPlatformApp.h"

namespace {

bool LevelInPlay() {
	return zoxGame::cLocal && zoxGame::cLocal->GetCurrentGameState() == GAMESTATE_PLAYLOOP;
}

// playinput <demo file>
void PlayInputCommand() {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("playinput needs developer mode\n");
		return;
	}
	if (zox::cCommands->GetArgc() != 2) {
		zoxPlatform::cApp->Printf("playinput <demo file>\n");
		return;
	}
	zoxMorvaneDemoInput::Instance().Start(zox::cCommands->GetArgv(1));
}

zoxCommandItem s_playInput("playinput", &PlayInputCommand);

}

zoxMorvaneDemoInput& zoxMorvaneDemoInput::Instance() {
	// Built on the first call rather than at program start, so the constructor's registration with
	// the game's delegate does not hang on the order in which static objects are built.
	static zoxMorvaneDemoInput instance;
	return instance;
}

zoxMorvaneDemoInput::zoxMorvaneDemoInput() {
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStateChange, this, &zoxMorvaneDemoInput::OnStateChange);
}

// Does nothing without a feed, so ordinary state changes print nothing. Feed also calls it when it
// finds no level in play.
void zoxMorvaneDemoInput::OnStateChange() {
	if (m_pData) {
		zoxPlatform::cApp->Printf("playinput: %s stopped with its level after %u of %u ticks\n", m_name.c_str(), m_dwFed,
			m_dwRecords);
		Stop();
	}
}

bool zoxMorvaneDemoInput::Start(const char* fileName) {
	if (!LevelInPlay()) {
		zoxPlatform::cApp->Warning("playinput: no level is in play\n");
		return false;
	}
	// A playback already drives the rider and owns the random stream.
	if (zoxMorvaneGame::Demo()->IsPlayingBack()) {
		zoxPlatform::cApp->Warning("playinput: a demo is playing back\n");
		return false;
	}
	if (!zox::cPakFiles || !zox::cPakFiles->FileExists(fileName)) {
		zoxPlatform::cApp->Warning("playinput: %s not found\n", fileName);
		return false;
	}
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles->OpenFile(fileName, &data, hb_static);
	if (size == zoxPakFile::nosize || !data) {
		// The file system said why.
		return false;
	}
	// Checked whole first: a rider does not fly half a script.
	size_t records = 0;
	zoxMorvaneDemoFile::error_e error = zoxMorvaneDemoFile::Validate(data, static_cast<size_t>(size), &records);
	zoxMorvaneDemoFile::header_s header;
	if (error == zoxMorvaneDemoFile::DEMO_OK) {
		error = zoxMorvaneDemoFile::ReadHeader(data, static_cast<size_t>(size), header);
	}
	size_t offset = header.bodyOffset;
	uint64_t seed = 0;
	// The seed stands between the header and the first record. It is read only to move offset past
	// it, and its value is dropped. A file without records skips this step and gets its own
	// warning below.
	if (error == zoxMorvaneDemoFile::DEMO_OK && records > 0) {
		error = zoxMorvaneDemoFile::ReadSeed(data, static_cast<size_t>(size), offset, seed);
	}
	if (error != zoxMorvaneDemoFile::DEMO_OK) {
		zoxPlatform::cApp->Warning("playinput: %s: %s\n", fileName, zoxMorvaneDemoFile::ErrorText(error));
		zoxFree(data);
		return false;
	}
	if (records == 0) {
		zoxPlatform::cApp->Warning("playinput: %s holds no tick records\n", fileName);
		zoxFree(data);
		return false;
	}
	// All refusals lie above, so the old feed's buffer is freed only once the new file is known to
	// be usable.
	Stop();
	m_pData = data;
	m_dwSize = static_cast<size_t>(size);
	m_dwOffset = offset;
	m_dwVersion = header.version;
	m_dwRecords = static_cast<uint32_t>(records);
	m_dwFed = 0;
	m_name = fileName;
	zoxPlatform::cApp->Printf("playinput: player 0 plays %u ticks of %s\n", m_dwRecords, m_name.c_str());
	return true;
}

void zoxMorvaneDemoInput::Feed(zoxPlayerCmd& command) {
	if (!m_pData) {
		return;
	}
	if (!LevelInPlay()) {
		OnStateChange();
		return;
	}
	// Read into a command of its own, so a failed read leaves the caller's command as it was. With
	// 300 records, the 301st call fails here, reports 300 ticks and stops the feed.
	zoxPlayerCmd record;
	const zoxMorvaneDemoFile::error_e error =
		zoxMorvaneDemoFile::ReadRecord(m_pData, m_dwSize, m_dwOffset, m_dwVersion, record);
	if (error != zoxMorvaneDemoFile::DEMO_OK) {
		// Checked at the start; the records ran out.
		zoxPlatform::cApp->Printf("playinput: %s ran out after %u ticks; player 0's own input resumes\n",
			m_name.c_str(), m_dwFed);
		Stop();
		return;
	}
	command.m_buttons = record.m_buttons;
	for (int32_t action = 0; action < zoxPlayerCmd::NUMINPUTACTIONS; ++action) {
		command.m_heldTime[action] = record.m_heldTime[action];
	}
	command.m_yaw = record.m_yaw;
	command.m_pitch = record.m_pitch;
	command.m_forward = record.m_forward;
	command.m_strafe = record.m_strafe;
	++m_dwFed;
}

// Leaves m_dwFed, m_dwRecords and m_name alone, so RecordsFed and RecordCount still describe the
// last feed. Calling it with no feed running changes nothing that matters.
void zoxMorvaneDemoInput::Stop() {
	if (m_pData) {
		zoxFree(m_pData);
	}
	m_pData = nullptr;
	m_dwSize = 0;
	m_dwOffset = 0;
}
