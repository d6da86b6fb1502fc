#pragma once
/*
  zoxMorvaneProfileLocal: the player profile (the static object g_cProfile,
  reached through zoxGame::cProfile). It saves itself on the game's
  "OnShutdown", which zoxMorvane::RegisterWorld subscribes it to. It reads the levels it counts and unlocks from the level
  data it is made with: the level's own (zoxMorvane::Levels()) unless handed
  another.

  File: "profile" and "{" on lines of their own, one line per entry with a
  value (four blanks, the key, a blank, the value in double quotes), "}" and
  an empty line. The file is replaced whole or not at all (temporary file in
  the same folder, flushed, renamed over it).

  Only a profile that is not there (ENOENT) is a first start: one that is
  there and does not open (no permission, a read error, links in a circle)
  is refused as a damaged one is.

  Reading outside bytes: ParseProfileText is pure (text in, dictionary or
  the reason out) and never ends the program: a damaged text is reported,
  whatever it holds, and counts as no profile, since what was read of it
  may be only part of the player's achievements. Such a file (or a folder
  or pipe under its name) is kept aside as "profile.zdict.refused"
  (numbered when taken), the player is told once (TakeNotice), and a new
  profile is saved from then on; only when nothing can be kept is nothing
  saved. An entry line whose key is no name, or a line holding a NUL byte,
  is skipped; an entry whose key is no name or whose value is no number the
  game can add to (not a number, infinite, past MAX_PROFILE_VALUE, text) is
  dropped with a warning naming it, and reads as its default: one bad entry
  costs that entry. The level files' crystal counters (CountCrystalPickups,
  CountCrystalEnemies) are pure as well and read only whole records inside
  the file; the enemies' count reads through the enemy file's own reader and
  counts only the enemies a level would place.

  A demo's playback replays someone's run, not the player's: while one plays
  back the profile takes no change (a save then writes what the player had).

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxDict.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneProfile.h"

#include <cstddef>
#include <cstdint>

class zoxMorvaneLevelData;

class zoxMorvaneProfileLocal : public zoxMorvaneProfile {
public:
	static constexpr const char* FILE_NAME = "profile.zdict";
	static constexpr const char* ENTRY_NAME = "profile";
	static constexpr int32_t PICKUP_RECORD_SIZE = 30;
	// The largest count or time an entry holds: the game adds to them as
	// 32-bit numbers, and no play comes near it.
	static constexpr double MAX_PROFILE_VALUE = 1073741824.0;
	// Entries refused by name in the one warning; the rest are counted.
	static constexpr uint32_t MAX_NAMED_REFUSALS = 8;
	// Told once on screen when the profile could not be read; %s is the name
	// it is kept under.
	static constexpr const char* PROFILE_REFUSED_NOTICE =
		"Your profile could not be read. It is kept as %s and a new profile is saved from now on.\n(%s)";
	// Told once when it could be neither read nor kept aside; %s is why.
	static constexpr const char* PROFILE_LEFT_NOTICE =
		"Your profile could not be read (%s). It is left as it is, and nothing is saved over it this session.";
	// Told once a session on screen when a save failed; the file's name and why.
	static constexpr const char* PROFILE_NOT_SAVED_NOTICE =
		"Your progress could not be saved to %s (%s). What you did since it was last saved is not kept.";
	static constexpr const char* PROFILE_NOTICE_TITLE = "Profile";
	// Largest profile read, as for a configuration file: every level's
	// results fill a few kilobytes, and one far larger is no profile the game
	// wrote (it is refused as a damaged one is, before it is read).
	static constexpr uint64_t MAX_PROFILE_SIZE = 1048576;
	static zoxStr SizeRefusal(uint64_t bytes);
	// Why a profile that is there does not open, from its errno.
	static zoxStr UnopenedReason(int error);
	// Pure: a key is a name of letters, digits, '.' and '_' starting with a
	// letter; a value a finite number within MAX_PROFILE_VALUE either side.
	static bool IsProfileKey(const char* key);
	static bool IsProfileValue(const char* value);

	enum profileRead_e {
		PROFILE_READ = 0,        // the block "profile" was found
		PROFILE_NO_ENTRIES = 1,  // the text holds no block at all
		PROFILE_NO_PROFILE = 2,  // blocks, but none named "profile"
		PROFILE_DAMAGED = 3,     // the text could not be read to its end
	};

	zoxMorvaneProfileLocal();
	explicit zoxMorvaneProfileLocal(zoxMorvaneLevelData& levels);
	~zoxMorvaneProfileLocal() override;
	zoxMorvaneProfileLocal(const zoxMorvaneProfileLocal&) = delete;
	zoxMorvaneProfileLocal& operator=(const zoxMorvaneProfileLocal&) = delete;
	// Subscribes to the game's events (once however often called): the program's profile
	// (OnShutdown, which saves it) by its library's registration call, an instance of a test's own
	// by the test.
	void Subscribe();

	bool Status() const override { return m_bStatus; }
	void Reset() override;
	bool Save() override;
	bool Load() override;
	void SetStat(const char* key, int value) override;
	void IncStat(const char* key, int amount) override;
	void DecStat(const char* key, int amount) override;
	void SetStat(const char* key, float value) override;
	void IncStat(const char* key, float amount) override;
	void DecStat(const char* key, float amount) override;
	void ClearStat(const char* key) override;
	int GetIStat(const char* key) override;
	float GetFStat(const char* key) override;
	int GetTotalSinglePlayerLevels() const override;
	void UpdateSPLevelStatus(int level, bool unlockNext, int gold, int totalGold, int crystals, int totalCrystals,
		int secrets, int totalSecrets, float hours, float minutes, float seconds) override;
	bool IsLevelUnlocked(int level) override;
	bool IsLevelUnlocked(const mapInfo_t* level) override;
	bool HasLevelBeenPlayed(int level) override;
	void UnlockLevel(const mapInfo_t* level) override;
	bool GetLevelTime(int level, int& hours, int& minutes, int& seconds) override;
	void GetLevelStatus(int level, int& gold, int& totalGold, int& crystals, int& totalCrystals, int& secrets,
		int& totalSecrets) override;
	int GetRequiredLevelOfCurrentLevel(int level) const override;
	int GetTotalCrystalsFound() override;
	bool CollectCrystalFromPickup(int level, unsigned id) override;
	bool CollectCrystalFromNME(int level, unsigned id) override;
	bool IsCrystalCollectedFromPickup(int level, unsigned id) override;
	bool IsCrystalCollectedFromNME(int level, unsigned id) override;
	zoxStr TakeNotice() override;

	bool DoLoad();
	void CollectTotalCrystalAndSecretStats();
	int GetTotalCrystalsInLevel(const char* levelName);
	int GetTotalGoldInLevel(const char* levelName);
	int GetTotalSecretsInLevel(const char* levelName);
	bool CheckIfAllSecretsFound();
	bool CheckIfAllCrystalsFound();
	bool CheckIfAllBonusLevelsCompleted();
	void OnShutdown();

	// The profile as the text of its file.
	zoxStr ToText() const;
	// Full path of the local file.
	static zoxStr FilePath();

	// Pure: reads a definition text; out receives the block "profile" when
	// there is one. error receives the first diagnostic, if any.
	static profileRead_e ParseProfileText(const char* name, const unsigned char* text, size_t length, zoxDict& out,
		zoxStr* error);
	// Pure: crystals among the records of a level's pickup or enemy file; a
	// foreign file counts 0. triggerModified, when given, receives the
	// record numbers of crystal pickups that carry a trigger modifier.
	static int32_t CountCrystalPickups(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels,
		zoxArray<int32_t>* triggerModified);
	static int32_t CountCrystalEnemies(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels);
	// Pure: gold bars among the records of a level's pickup or enemy file,
	// as the crystals are counted.
	static int32_t CountGoldPickups(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels);
	static int32_t CountGoldEnemies(const unsigned char* data, size_t length, zoxMorvaneLevelData& levels);
	// Packed best time: hours in bits 0-5, minutes in 6-11, seconds from 12.
	static int32_t PackTime(int32_t hours, int32_t minutes, int32_t seconds);
	static void UnpackTime(int32_t packed, int32_t& hours, int32_t& minutes, int32_t& seconds);

	zoxDict m_dict;
	bool m_bStatus = false;
	// The unreadable profile was kept aside and nothing was saved since.
	bool m_bRefusedKept = false;

private:
	// Keeps the profile that could not be read (why) aside: the file, or in
	// cloud storage the data's cloudLength bytes. Then the profile saves;
	// when nothing could be kept it does not.
	void KeepRefused(const zoxStr& why, const unsigned char* data, size_t cloudLength);
	// A save that failed with errno error: the player is told, once a session.
	static void TellNotSaved(const zoxStr& path, int error);
	zoxStr m_notice;

	void ApplyDefaults();
	// "stat.<level name>.<field>"; empty when the level is undefined.
	static zoxStr LevelKey(const mapInfo_t* level, const char* field);
	const mapInfo_t* Level(int number) const;
	zoxMorvaneLevelData& m_levels;
	bool Flag(const zoxStr& key) const;
	void SetIfHigher(const zoxStr& key, int value);
	// Every change goes through here; none while a demo plays back.
	void SetText(const char* key, const char* value);
};
