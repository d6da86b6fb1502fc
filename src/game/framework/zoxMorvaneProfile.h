#pragma once
/*
  zoxMorvaneProfile: what the player has achieved across games, kept as one
  dictionary of "stat." keys: the single-player levels unlocked and played
  with their best gold, crystals, secrets and times, crystals taken from
  particular pickups and enemies, skins, bounties, gallery counts, and the
  lives and gold carried between levels. It lives in "profile.zdict" in the
  user folder (or the user's cloud storage), as the one block "profile" of
  a definition text. Reached through zoxGame::cProfile; its one
  implementation is zoxMorvaneProfileLocal.

  Level keys use the level's file name in lower case ("stat.<name>.gold").
  A level number that names no single-player level warns and changes
  nothing.

  Threads: game thread.
*/
#include "framework/zoxStr.h"

#include <cstdint>

struct mapInfo_t;

class zoxMorvaneProfile {
public:
	virtual ~zoxMorvaneProfile() = default;

	// Virtual slots in this order.
	// False when a profile file was found that could not be read and could
	// not be kept aside either: it is then never overwritten.
	virtual bool Status() const = 0;
	virtual void Reset() = 0;
	virtual bool Save() = 0;
	virtual bool Load() = 0;
	virtual void SetStat(const char* key, int value) = 0;
	virtual void IncStat(const char* key, int amount) = 0;
	virtual void DecStat(const char* key, int amount) = 0;
	virtual void SetStat(const char* key, float value) = 0;
	virtual void IncStat(const char* key, float amount) = 0;
	virtual void DecStat(const char* key, float amount) = 0;
	virtual void ClearStat(const char* key) = 0;
	virtual int GetIStat(const char* key) = 0;
	virtual float GetFStat(const char* key) = 0;
	virtual int GetTotalSinglePlayerLevels() const = 0;
	virtual void UpdateSPLevelStatus(int level, bool unlockNext, int gold, int totalGold, int crystals,
		int totalCrystals, int secrets, int totalSecrets, float hours, float minutes, float seconds) = 0;
	virtual bool IsLevelUnlocked(int level) = 0;
	virtual bool IsLevelUnlocked(const mapInfo_t* level) = 0;
	virtual bool HasLevelBeenPlayed(int level) = 0;
	virtual void UnlockLevel(const mapInfo_t* level) = 0;
	virtual bool GetLevelTime(int level, int& hours, int& minutes, int& seconds) = 0;
	virtual void GetLevelStatus(int level, int& gold, int& totalGold, int& crystals, int& totalCrystals,
		int& secrets, int& totalSecrets) = 0;
	virtual int GetRequiredLevelOfCurrentLevel(int level) const = 0;
	virtual int GetTotalCrystalsFound() = 0;
	virtual bool CollectCrystalFromPickup(int level, unsigned id) = 0;
	virtual bool CollectCrystalFromNME(int level, unsigned id) = 0;
	virtual bool IsCrystalCollectedFromPickup(int level, unsigned id) = 0;
	virtual bool IsCrystalCollectedFromNME(int level, unsigned id) = 0;
	// What the player is to be told once on screen about the last load (a
	// profile that could not be read and was kept aside); empty when nothing.
	// Taking it clears it.
	virtual zoxStr TakeNotice() { return zoxStr(); }
};

namespace zoxGame {
// The profile; installed before main.
extern zoxMorvaneProfile* cProfile;
}
