#pragma once
/*
  zoxCheatManager: which of the eighteen cheats are unlocked. Codes typed on
  the cheat-entry menu unlock them (or they are awarded after levels); the
  unlocked set survives runs packed into the setting cm_password of the user
  configuration. Whether a cheat is switched on is not kept here but in the
  game instance's active-cheat flags, switched by the cheat console commands;
  each of seventeen proxy settings ("cvar_god" and kin) shows one active flag
  as "0" or "1" and switches it by running the cheat's command when set to
  the other value, so menus and configuration lines can read and switch
  cheats by name.

  The one manager is the static object cCheatManagerLocal, reached through
  zoxGame::cCheatManager. Packing and unpacking are exact inverses; the
  setting's default is the packed form of no unlocked cheat.

  Threads: game thread (console commands, menus), and the main thread at
  game start and stop; no locks.
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneGame.h"

#include <cstdint>

class zoxCvar;

class zoxCheatManager {
public:
	enum cheat_e : int32_t {
		CHEAT_INVINCIBILITY = 0,
		CHEAT_ALLWEAPONS,
		CHEAT_INFINITEAMMO,
		CHEAT_INFINITELIVES,
		CHEAT_GOURAUD,
		CHEAT_CHEAT5,
		CHEAT_CHEAT6,
		CHEAT_CHEAT7,
		CHEAT_ALTMODELS,
		CHEAT_INFINITENITRO,
		CHEAT_ALLMAP,
		CHEAT_PSYCHEDELIC,
		CHEAT_GORE,
		CHEAT_ULTRADAMAGE,
		CHEAT_WIREFRAME,
		CHEAT_FREEZEENEMIES,
		CHEAT_STEALTH,
		CHEAT_SUPERNASHRAM,
		CHEAT_COUNT,
	};
	enum descstate_e : int32_t {
		DESC_OFF = 0,
		DESC_ON = 1,
		DESC_PLAIN = 2,
	};

	struct cheatCode_s {
		const char* code;
		const char* messageKey;
		uint32_t flags;
		// The rider's line when the code is entered.
		zoxMorvaneGame::bikerSpeechFX_e voiceClip;
	};
	struct cheatProxy_s {
		const char* settingName;
		const char* command;
		uint32_t activeFlag;
	};
	static constexpr int32_t CODE_COUNT = 17;
	static constexpr int32_t PROXY_COUNT = 17;
	static const cheatCode_s cheatCodes[CODE_COUNT];
	static const cheatProxy_s cheatProxies[PROXY_COUNT];
	static const char* const descriptionKeys[CHEAT_COUNT];
	// Active flags that TurnOffAllCheats leaves alone: the visual cheats and
	// bits 18-29 and 31.
	static constexpr uint32_t KEEP_WHEN_TURNING_OFF = 0x10 | 0x100 | 0x800 | 0x1000 | 0x4000 | 0x3FFC0000u | 0x80000000u;

	constexpr zoxCheatManager() = default;

	void Init();
	void Shutdown();
	// Code entry: unlocks the cheat of a matching code (case ignored), says it
	// in the current skin's voice and gives the translated message.
	bool EnableCheats(const char* code, zoxStr* message);
	// True when at least one of them was locked before.
	bool EnableCheats(unsigned flags, bool announce);
	bool EnableCheat(cheat_e cheat, bool announce);
	void DisableCheat(cheat_e cheat);
	void DisableCheats(unsigned flags);
	unsigned GetMaxCheatCodeLength() const;
	unsigned GetFlagsForCheatCode(const char* code) const;
	// Null for the cheat without a code and for indices beyond the table.
	const char* GetCheatCode(cheat_e cheat) const;
	zoxStr GetCheatDescription(cheat_e cheat, descstate_e state) const;
	void TurnOffAllCheats() const;

	bool IsUnlocked(cheat_e cheat) const { return cheat >= 0 && cheat < CHEAT_COUNT && m_bUnlocked[cheat]; }

	// The stored form of cm_password and back; exact inverses over the 18 flags.
	static uint32_t Pack(const bool (&unlocked)[CHEAT_COUNT]);
	static void Unpack(uint32_t stored, bool (&unlocked)[CHEAT_COUNT]);

	// Sets the flags from the text of cm_password.
	void UnpackSetting(const char* text);

private:
	bool m_bUnlocked[CHEAT_COUNT] = {};
	mutable unsigned m_dwMaxCodeLength = 0;
};

// The getter and setter of the proxy settings.
const char* CheatMgr_GetCvar(const zoxCvar& variable);
void CheatMgr_SetCvar(zoxCvar& variable, const char* value);

namespace zoxGame {
extern zoxCheatManager* const cCheatManager;
}
