#pragma once
/*
  Skin, bike handling, announcer voice and animation-sequence definitions,
  four named-block tables (see zoxDefinitionTable.h):
  - zoxBikeModDefinition (g_cBikeMods, "defs/bikeMods.txt"): handling
    models, eighteen factors each: every key defaults to 1 and is multiplied
    by its scale, so a file speaks in multiples of the stock bike;
  - zoxMorvanePlayerSkinDefinition (g_cSkins, "defs/playerSkins.txt"): the
    riders; a skin's handling models (on land and in water) are found by
    name on its first lookup; "\n" pairs in a story become line breaks up to
    the first backslash that is not one;
  - zoxBikeComputerDefinition (g_cBikeCompDefs,
    "defs/bikeComputerVoices.txt"): announcer voices, also found by their
    sound prefix (the voice read last wins a shared prefix);
  - zoxAnimSeqDefinition (g_cAnimSeqs, "defs/animSeq.txt"): sets of
    animation time ranges ("startTime_<i>", "endTime_<i>" in seconds, kept
    in game time units, as many as the shorter list).

  Threads: see zoxDefinitionTable.h; the skins' first lookup fills two
  pointers, relying on the game and menu threads never running at once.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <cstdint>

struct bikeMod_t {
	static constexpr int32_t FACTORS = 18;
	// Key and scale of each factor, in order.
	struct factor_s {
		const char* key;
		float scale;
	};
	static const factor_s factors[FACTORS];

	// In the order of `factors`: speeds, accelerations and decelerations of
	// moving, turbo, turning, rolling and banking, then start shield, start
	// hull and automatic levelling.
	float value[FACTORS] = {};
	zoxStr name;

	float MaxSpeedMove() const { return value[0]; }
	float StartShield() const { return value[15]; }
	float StartHull() const { return value[16]; }
	float AutoLevel() const { return value[17]; }
};

struct playerSkinInfo_s {
	bikeMod_t* bikeModPtr = nullptr;         // "bikeMod", found on the first lookup
	bikeMod_t* bikeModInWaterPtr = nullptr;  // "bikeModInWater", found on the first lookup
	zoxStr bikeMod;                          // "bikeMod"
	zoxStr bikeModInWater;                   // "bikeModInWater"
	zoxStr model;                            // "model"
	zoxStr altModel;                         // "altModel"
	zoxStr voicePrefix;                      // "voicePrefix": the rider's voice
	zoxStr deathExplosionParticle;           // "deathExplosionParticle"
	zoxStr prettyName;                       // "prettyName": shown in the menus
	zoxStr story;                            // "story", with line breaks
	zoxStr name;
	zoxStr picture;                          // "picture": shown in the skin menu
	int32_t statID = 0;                      // "statID", default -1: needs no unlocking
	bool bResolved = false;
};

struct bikeCompInfo_s {
	zoxStr name;
	zoxStr prefix;           // "prefix": samples "sounds/bikecomp/<prefix>_<sound>.wav"
	zoxStr display;          // "display": shown in the voice menu
	bool bEnglish = false;   // "bEnglish": recordings for voice language 0
	bool bFrench = false;    // "bFrench"
	bool bGerman = false;    // "bGerman"
	zoxStr previewEn;        // "previewEn"
	zoxStr previewFr;        // "previewFr"
	zoxStr previewDe;        // "previewDe"
};

struct animSeq_s {
	float startTime;   // game time units
	float endTime;
};

using animSeqSet_t = zoxStaticArray<animSeq_s, 16>;

class zoxBikeModDefinition {
public:
	zoxBikeModDefinition();
	zoxBikeModDefinition(const zoxBikeModDefinition&) = delete;
	zoxBikeModDefinition& operator=(const zoxBikeModDefinition&) = delete;
	void OnGameStart();
	void Clear() { m_mods.Empty(); }

	zoxTMap<bikeMod_t, zoxStr, const char*> m_mods;
};

class zoxMorvanePlayerSkinDefinition {
public:
	zoxMorvanePlayerSkinDefinition();
	zoxMorvanePlayerSkinDefinition(const zoxMorvanePlayerSkinDefinition&) = delete;
	zoxMorvanePlayerSkinDefinition& operator=(const zoxMorvanePlayerSkinDefinition&) = delete;
	void OnGameStart();
	void Clear() { m_skins.Empty(); }
	// "\n" pairs become line breaks, up to the first other backslash.
	static void RewriteStory(zoxStr& story);

	zoxTMap<playerSkinInfo_s, zoxStr, const char*> m_skins;
};

class zoxBikeComputerDefinition {
public:
	zoxBikeComputerDefinition();
	zoxBikeComputerDefinition(const zoxBikeComputerDefinition&) = delete;
	zoxBikeComputerDefinition& operator=(const zoxBikeComputerDefinition&) = delete;
	void OnGameStart();
	void Clear();

	zoxTMap<bikeCompInfo_s, zoxStr, const char*> m_voices;
	// Sound prefix -> voice name; a prefix added again hides the earlier entry.
	zoxTMap<zoxStr, zoxStr, const char*> m_prefixes;
};

class zoxAnimSeqDefinition {
public:
	zoxAnimSeqDefinition();
	zoxAnimSeqDefinition(const zoxAnimSeqDefinition&) = delete;
	zoxAnimSeqDefinition& operator=(const zoxAnimSeqDefinition&) = delete;
	void OnGameStart();
	void Clear() { m_sets.Empty(); }

	zoxTMap<animSeqSet_t, zoxStr, const char*> m_sets;
};

extern zoxAnimSeqDefinition g_cAnimSeqs;
extern zoxBikeComputerDefinition g_cBikeCompDefs;
extern zoxBikeModDefinition g_cBikeMods;
extern zoxMorvanePlayerSkinDefinition g_cSkins;
