#pragma once
/*
  zoxMorvaneDemoLocal: the demo service (the static object g_cDemo behind
  zoxMorvaneGame::Demo()). Recording writes "output.demo" in the base folder
  through a replacing file stream: the previous file of that name stays
  whole until the recording is finished. Playback reads the whole file into
  the "static" heap and walks it with the pure readers of
  zoxMorvaneDemoFile; the file is looked up in the data, so a recording in
  the base folder is found only with `developer` 1 (as every loose file),
  which a playback that does not find it says.

  A demo asked for during play starts with its own level: the play loop's
  StopDemo for the level being left passes it over, that one only. A demo
  whose level cannot be played stops with the refusal. While a demo records or
  plays, the changes into its level and into play seed the random stream
  with one fixed value instead of the clock (zoxGameInstance), so that what
  the level draws while it loads and starts, before the demo's seed is
  taken, replays too.

  With "demohash 1" (developer mode only) playback prints, every 60th tick
  of the demo, a hash of every object's position, rotation, shield, hull
  and health: two playbacks of one demo must print the same lines.

  Threads: game thread only.
*/
#include "framework/zoxBufferStream.h"
#include "game/framework/zoxMorvaneDemo.h"

#include <cstddef>
#include <cstdint>

class zoxMorvaneDemoLocal final : public zoxMorvaneDemo {
public:
	static constexpr const char* RECORDING_FILE = "output.demo";
	// Ticks between two hashes of the game's objects during playback.
	static constexpr uint32_t HASH_TICKS = 60;

	zoxMorvaneDemoLocal() = default;
	~zoxMorvaneDemoLocal();

	void StartRecording(const char* levelName) override;
	void StartPlayback(const char* fileName) override;
	void StartSplashDemo(const char* splashName) override;
	bool IsPlayingBack() override { return m_bPlayingBack; }
	bool IsRecording() override { return m_bRecording; }
	void ProcessPlayerCmd(zoxPlayerCmd& command) override;
	void ProcessRandomSeed() override;
	void StopDemo() override;
	bool SplashDemoActive() override { return m_bPlayingBack && m_pActiveSplash != nullptr; }
	splashInfo_s* GetActiveSplashDemoInfo() override { return m_pActiveSplash; }

	bool EndReached() const { return m_bEndReached; }
	bool VersionOne() const { return m_bVersion1; }
	size_t ReadOffset() const { return m_dwReadOffset; }
	// 0 off, 1 the hash, 2 the hash and each object's values after it.
	void SetHashing(int32_t level) { m_iHashing = level < 0 ? 0 : (level > 2 ? 2 : level); }
	int32_t Hashing() const { return m_iHashing; }
	// A playback the player asked for at the console counts as a cheat: the
	// achievements stay off for the rest of the run.
	void CountPlaybackAsCheat();

private:
	// The level ends once; every later command is empty.
	void EndPlayback(zoxPlayerCmd& command);
	// Finishes a recording and drops a playback, whatever level they wait for.
	void EndDemo();
	// A recorded run earns the player nothing while it plays; achievements
	// come back with its end unless something else had turned them off.
	void HoldAchievements();
	void GiveAchievementsBack();

	zoxBufferStreamFileWrite m_writer;
	size_t m_dwReadOffset = 0;
	size_t m_dwSize = 0;
	uint8_t* m_pData = nullptr;
	bool m_bRecording = false;
	bool m_bPlayingBack = false;
	bool m_bEndReached = false;
	bool m_bVersion1 = false;
	// The player's own difficulty while a playback runs at its recording's;
	// -1 when nothing is to be given back.
	int32_t m_iPlayerDifficulty = -1;
	int32_t m_iHashing = 0;
	// Records read since the playback's level started.
	uint32_t m_dwPlaybackTicks = 0;
	// A demo asked for during play: the stop of the level being left, the
	// one to come next, does not stop it. Any other stop does, even before
	// the demo's level has started (a level that cannot be played).
	bool m_bPassOverStop = false;
	// The playback turned the achievements off and gives them back at its end.
	bool m_bHoldsAchievements = false;
	splashInfo_s* m_pActiveSplash = nullptr;
};
