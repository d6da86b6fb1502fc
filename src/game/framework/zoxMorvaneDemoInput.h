#pragma once
/*
  zoxMorvaneDemoInput: scripted input for the first local rider, from the
  tick records of a demo file (zoxMorvaneDemoFile.h), one record a tick, in
  the level in play. Unlike a playback it loads no level and leaves the
  random stream alone, so it works in a network game on either side: the
  game instance passes local slot 0's built command through Feed before
  the command is copied to the rider and sent to the server, so a client's
  scripted rider travels as a rider at the keys would.

  The record gives the actions held, their counters and the turn and move
  values; the tick and the raw mouse and stick input stay the slot's own.
  When the records run out, or the level is left (any change of the game's
  state), the rider's own input resumes, and the console says so.

  Console command (developer mode): playinput <demo file>. The whole file
  is checked before the first record is used: a missing or damaged file
  gives a warning and no input.

  Threads: game thread only.
*/
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>

class zoxPlayerCmd;

class zoxMorvaneDemoInput {
public:
	static zoxMorvaneDemoInput& Instance();

	zoxMorvaneDemoInput();

	// Reads and checks the file and feeds from the next tick; false (said
	// why) when it cannot, leaving any feed already running alone.
	bool Start(const char* fileName);
	// Replaces the command's actions, turn and moves with the next record.
	void Feed(zoxPlayerCmd& command);
	void Stop();
	bool Active() const { return m_pData != nullptr; }
	uint32_t RecordsFed() const { return m_dwFed; }
	uint32_t RecordCount() const { return m_dwRecords; }

private:
	// Any change of the game's state leaves the level the feed was for.
	void OnStateChange();

	// In the "static" heap, which the engine empties as it shuts down: the
	// file a feed still holds then goes with it.
	uint8_t* m_pData = nullptr;
	size_t m_dwSize = 0;
	size_t m_dwOffset = 0;
	uint32_t m_dwVersion = 0;
	uint32_t m_dwRecords = 0;
	uint32_t m_dwFed = 0;
	zoxStr m_name;
};
