/*
 * Keeps the set of unlocked cheats and links it to typed codes, a packed configuration setting and
 * the game's active flags. A code is matched to a table row, whose flags unlock cheats in
 * m_bUnlocked; Init fills that array from cm_password and Shutdown writes it back. Switching a
 * cheat on is separate: the proxy settings read the active flags of zoxGame::cLocal and run
 * console commands to change them. The unlock flags and the active flags number their bits
 * differently, so the two must not be mixed.
 */
#include "game/framework/zoxCheatManager.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslation.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The code of row r belongs to cheat r for rows 0-7 and to cheat r + 1 after:
// the alternative models have no code.
const zoxCheatManager::cheatCode_s zoxCheatManager::cheatCodes[CODE_COUNT] = {
	{"IRONHIDE", "$cheat_entered_1", 1u << 0, zoxMorvaneGame::BIKER_SPEECH_GP},
	{"FULLRACK", "$cheat_entered_2", 1u << 1, zoxMorvaneGame::BIKER_SPEECH_BW},
	{"BOTTOMLESS", "$cheat_entered_3", 1u << 2, zoxMorvaneGame::BIKER_SPEECH_BW},
	{"NINELIVES", "$cheat_entered_4", 1u << 3, zoxMorvaneGame::BIKER_SPEECH_VP},
	{"SMOOTHSHADE", "$cheat_entered_5", 1u << 4, zoxMorvaneGame::BIKER_SPEECH_GP},
	{"QUORRIN", "$cheat_entered_6", 1u << 5, zoxMorvaneGame::BIKER_SPEECH_BW},
	{"TALLYHO", "$cheat_entered_7", 1u << 6, zoxMorvaneGame::BIKER_SPEECH_BW},
	{"SKYFORGE", "$cheat_entered_8", 1u << 7, zoxMorvaneGame::BIKER_SPEECH_VP},
	{"REDLINE", "$cheat_entered_10", 1u << 9, zoxMorvaneGame::BIKER_SPEECH_GP},
	{"CARTOGRAPHER", "$cheat_entered_11", 1u << 10, zoxMorvaneGame::BIKER_SPEECH_GP},
	{"KALEIDO", "$cheat_entered_12", 1u << 11, zoxMorvaneGame::BIKER_SPEECH_PN},
	{"CRIMSONTIDE", "$cheat_entered_13", 1u << 12, zoxMorvaneGame::BIKER_SPEECH_DEATH},
	{"HAMMERFALL", "$cheat_entered_14", 1u << 13, zoxMorvaneGame::BIKER_SPEECH_VP},
	{"BONESONLY", "$cheat_entered_15", 1u << 14, zoxMorvaneGame::BIKER_SPEECH_GP},
	{"STILLWATER", "$cheat_entered_16", 1u << 15, zoxMorvaneGame::BIKER_SPEECH_TAUNT},
	{"SHADOWVEIL", "$cheat_entered_17", 1u << 16, zoxMorvaneGame::BIKER_SPEECH_GP},
	{"GOLDENHOUR", "$cheat_entered_18", 1u << 17, zoxMorvaneGame::BIKER_SPEECH_VP},
};

// activeFlag is a bit of GetCheatFlags, not of the unlock flags in the table above: 0x1 is
// infinite ammunition here, while 1u << 0 there unlocks invincibility. The all-weapons and demigod
// cheats have no row.
const zoxCheatManager::cheatProxy_s zoxCheatManager::cheatProxies[PROXY_COUNT] = {
	{"cvar_invincibility", "god", 0x2},
	{"cvar_infiniteammo", "infiniteammo", 0x1},
	{"cvar_infinitelives", "infinitelives", 0x4},
	{"cvar_gouraud", "gouraudmode", 0x10},
	{"cvar_cheat5", "cheat5", 0x20},
	{"cvar_cheat6", "cheat6", 0x40},
	{"cvar_cheat7", "cheat7", 0x80},
	{"cvar_altmodels", "cheatmodels", 0x100},
	{"cvar_infinitenitro", "infinitenitro", 0x200},
	{"cvar_allmap", "allmap", 0x400},
	{"cvar_psychedelic", "psychedelicmode", 0x800},
	{"cvar_gore", "goremode", 0x1000},
	{"cvar_ultradamage", "ultradamage", 0x2000},
	{"cvar_wireframe", "wireframe", 0x4000},
	{"cvar_freezeenemies", "freezeEnemies", 0x8000},
	{"cvar_stealth", "givestealth", 0x10000},
	{"cvar_supernashram", "givegoldenpowercell", 0x20000},
};

// Indexed by cheat_e, so the order must follow the enumeration.
const char* const zoxCheatManager::descriptionKeys[CHEAT_COUNT] = {
	"$cheat_invincibility", "$cheat_allweapons", "$cheat_infiniteammo", "$cheat_infinitelives", "$cheat_gouraud",
	"$cheat_cheat5", "$cheat_cheat6", "$cheat_cheat7", "$cheat_altmodels", "$cheat_infinitenitro", "$cheat_allmap",
	"$cheat_psychedelic", "$cheat_gore", "$cheat_ultradamage", "$cheat_wireframe", "$cheat_freezeenemies",
	"$cheat_stealth", "$cheat_supernashram",
};

namespace {

// Constant initialisation makes the manager ready before the settings below are constructed, so a
// change callback finds a valid object however early it runs.
constinit zoxCheatManager cCheatManagerLocal;

// The stored form: each flag at a bit of its own, some inverted, the word
// mixed with a fixed mask and its bytes reordered. It only keeps casual
// editing of the configuration from reading as a list of cheats.
constexpr uint8_t packBits[zoxCheatManager::CHEAT_COUNT] = {5, 12, 27, 1, 19, 8, 30, 14, 3, 22, 10, 25, 0, 17, 29, 7, 20, 13};
// Bit n here belongs to cheat n, not to bit n of the stored word.
constexpr uint32_t packInverted = (1u << 2) | (1u << 5) | (1u << 9) | (1u << 13) | (1u << 16);
constexpr uint32_t packMask = 0x5A3C96E1u;
// Byte i of the stored word is byte packOrder[i] of the mixed word.
constexpr uint8_t packOrder[4] = {2, 0, 3, 1};

// With packOrder {2, 0, 3, 1}, 0x44332211 becomes 0x22441133: the lowest byte out is byte 2 of the
// input, 0x33. packOrder must name each of the four bytes once, or a byte would be lost.
uint32_t OrderBytes(uint32_t value) {
	uint32_t out = 0;
	for (uint32_t i = 0; i < 4; ++i) {
		out |= ((value >> (8 * packOrder[i])) & 0xFFu) << (8 * i);
	}
	return out;
}

// Undoes OrderBytes by swapping the two shifts: 0x22441133 gives 0x44332211 again.
uint32_t UnorderBytes(uint32_t value) {
	uint32_t out = 0;
	for (uint32_t i = 0; i < 4; ++i) {
		out |= ((value >> (8 * i)) & 0xFFu) << (8 * packOrder[i]);
	}
	return out;
}

const char* DefaultPasswordText() {
	// Static so that the returned pointer outlives the call. Sixteen characters hold the largest
	// 32-bit value, ten digits, and its terminator.
	static char text[16];
	const bool none[zoxCheatManager::CHEAT_COUNT] = {};
	std::snprintf(text, sizeof(text), "%u", zoxCheatManager::Pack(none));
	return text;
}

void OnPasswordChanged(zoxCvar& variable) {
	cCheatManagerLocal.UnpackSetting(variable.GetValue());
}

// All proxies share one getter and one setter, so the setting's name, compared without case, is
// what tells them which row is meant.
const zoxCheatManager::cheatProxy_s* FindProxy(const zoxCvar& variable) {
	const char* name = variable.GetName();
	for (const zoxCheatManager::cheatProxy_s& proxy : zoxCheatManager::cheatProxies) {
		if (name && strcasecmp(proxy.settingName, name) == 0) {
			return &proxy;
		}
	}
	return nullptr;
}

// The seventeen proxies, registered in table order.
struct proxySettings_s {
	// Each element is built from the row of the same index. A row added to cheatProxies needs
	// PROXY_COUNT raised and one more entry here.
	zoxCvar settings[zoxCheatManager::PROXY_COUNT] = {
#define ZOX_CHEAT_PROXY(index) \
	zoxCvar(zoxCheatManager::cheatProxies[index].settingName, CVF_VIRTUAL | CVF_STRING, &CheatMgr_GetCvar, &CheatMgr_SetCvar, "")
		ZOX_CHEAT_PROXY(0), ZOX_CHEAT_PROXY(1), ZOX_CHEAT_PROXY(2), ZOX_CHEAT_PROXY(3), ZOX_CHEAT_PROXY(4),
		ZOX_CHEAT_PROXY(5), ZOX_CHEAT_PROXY(6), ZOX_CHEAT_PROXY(7), ZOX_CHEAT_PROXY(8), ZOX_CHEAT_PROXY(9),
		ZOX_CHEAT_PROXY(10), ZOX_CHEAT_PROXY(11), ZOX_CHEAT_PROXY(12), ZOX_CHEAT_PROXY(13), ZOX_CHEAT_PROXY(14),
		ZOX_CHEAT_PROXY(15), ZOX_CHEAT_PROXY(16),
#undef ZOX_CHEAT_PROXY
	};
} s_proxySettings;

// After the proxies, as the settings are listed.
zoxCvar cm_password("cm_password", CVF_STRING | CVF_CONFIG, DefaultPasswordText(), "It's a secret to everybody.",
	&OnPasswordChanged);

}

zoxCheatManager* const zoxGame::cCheatManager = &cCheatManagerLocal;

const char* CheatMgr_GetCvar(const zoxCvar& variable) {
	const zoxCheatManager::cheatProxy_s* proxy = FindProxy(variable);
	if (!proxy) {
		return "";
	}
	// Without a game instance a known proxy reads as "0"; only a name without a row reads as empty
	// text.
	const bool active = zoxGame::cLocal && (zoxGame::cLocal->GetCheatFlags() & proxy->activeFlag) != 0;
	return active ? "1" : "0";
}

void CheatMgr_SetCvar(zoxCvar& variable, const char* value) {
	const zoxCheatManager::cheatProxy_s* proxy = FindProxy(variable);
	if (!proxy || !value || !zoxGame::cLocal) {
		return;
	}
	// Only the first character counts, so "1" and "2" both ask for the cheat to be on.
	const bool wanted = value[0] != '0';
	const bool active = (zoxGame::cLocal->GetCheatFlags() & proxy->activeFlag) != 0;
	// The command carries no on or off value, so it is run only when the state has to change. With
	// god active, setting "0" runs the command and setting "1" does nothing.
	if (wanted != active) {
		zox::cCommands->Execute(proxy->command);
	}
}

uint32_t zoxCheatManager::Pack(const bool (&unlocked)[CHEAT_COUNT]) {
	uint32_t word = 0;
	for (int32_t cheat = 0; cheat < CHEAT_COUNT; ++cheat) {
		const bool inverted = (packInverted >> cheat) & 1u;
		// A plain flag sets its bit when unlocked, an inverted one when locked. Unlocking cheat 0
		// sets bit 5, while unlocking cheat 2 leaves bit 27 clear.
		if (unlocked[cheat] != inverted) {
			word |= 1u << packBits[cheat];
		}
	}
	return OrderBytes(word ^ packMask);
}

void zoxCheatManager::Unpack(uint32_t stored, bool (&unlocked)[CHEAT_COUNT]) {
	for (bool& flag : unlocked) {
		flag = false;
	}
	// The steps of Pack in reverse order: bytes first, then the mask. The fourteen bits that
	// packBits does not name are ignored, so different words can give the same flags.
	const uint32_t word = UnorderBytes(stored) ^ packMask;
	for (int32_t cheat = 0; cheat < CHEAT_COUNT; ++cheat) {
		const bool inverted = (packInverted >> cheat) & 1u;
		const bool bit = (word >> packBits[cheat]) & 1u;
		unlocked[cheat] = bit != inverted;
	}
}

void zoxCheatManager::UnpackSetting(const char* text) {
	// Text that is no number unlocks nothing.
	char* end = nullptr;
	const unsigned long value = text ? std::strtoul(text, &end, 10) : 0;
	// Where unsigned long has 64 bits, 4294967296 would be cut to 0 by the cast below and taken
	// for a stored word. The flags are cleared directly because a stored 0 is not the empty set,
	// given the mask and the inverted flags.
	if (!text || end == text || value > UINT32_MAX) {
		for (bool& flag : m_bUnlocked) {
			flag = false;
		}
		return;
	}
	Unpack(static_cast<uint32_t>(value), m_bUnlocked);
}

void zoxCheatManager::Init() {
	UnpackSetting(cm_password.GetValue());
}

// Unlocking and locking change only m_bUnlocked; this is where the class writes the set to
// cm_password. Should setting it run OnPasswordChanged, the same flags are unpacked again and
// nothing is lost.
void zoxCheatManager::Shutdown() {
	char text[16];
	std::snprintf(text, sizeof(text), "%u", Pack(m_bUnlocked));
	cm_password.Set(text);
}

bool zoxCheatManager::EnableCheats(const char* code, zoxStr* message) {
	if (!code) {
		return false;
	}
	const cheatCode_s* row = nullptr;
	for (const cheatCode_s& entry : cheatCodes) {
		if (strcasecmp(entry.code, code) == 0) {
			row = &entry;
			break;
		}
	}
	if (!row) {
		return false;
	}
	// The result is ignored on purpose of the return value: a code that matches gives true, the
	// voice and the message even when its cheat was unlocked before.
	EnableCheats(row->flags, true);
	const zoxCvar* skinSetting = zox::cCvars->Get("g_playerSkin");
	const zoxStr skinName = skinSetting ? skinSetting->GetString() : zoxStr();
	const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(skinName.c_str());
	// An unknown skin only means that no voice is played; the code still counts as entered.
	if (skin) {
		zoxMorvaneBikerVoice::PlayStaticVoice(skin->voicePrefix.c_str(), row->voiceClip);
	}
	if (message) {
		*message = zoxGame::cTranslation->TranslateStringFromUTF8(row->messageKey);
	}
	return true;
}

// Bit n of flags means cheat n, and bits from 18 up are ignored. Every named cheat is handled even
// after the first change: 0x3 with cheat 0 already unlocked still unlocks cheat 1 and returns
// true.
bool zoxCheatManager::EnableCheats(unsigned flags, bool announce) {
	bool changed = false;
	for (int32_t cheat = 0; cheat < CHEAT_COUNT; ++cheat) {
		if ((flags >> cheat) & 1u) {
			changed |= EnableCheat(static_cast<cheat_e>(cheat), announce);
		}
	}
	return changed;
}

bool zoxCheatManager::EnableCheat(cheat_e cheat, bool) {
	if (cheat < 0 || cheat >= CHEAT_COUNT) {
		return false;
	}
	const bool wasLocked = !m_bUnlocked[cheat];
	m_bUnlocked[cheat] = true;
	return wasLocked;
}

// Locks the cheat again without touching the game's active flags, so a cheat that is running stays
// on.
void zoxCheatManager::DisableCheat(cheat_e cheat) {
	if (cheat >= 0 && cheat < CHEAT_COUNT) {
		m_bUnlocked[cheat] = false;
	}
}

void zoxCheatManager::DisableCheats(unsigned flags) {
	for (int32_t cheat = 0; cheat < CHEAT_COUNT; ++cheat) {
		if ((flags >> cheat) & 1u) {
			m_bUnlocked[cheat] = false;
		}
	}
}

unsigned zoxCheatManager::GetMaxCheatCodeLength() const {
	// Zero means not counted yet, which works because no code in the table is empty. The result is
	// 12 characters and leaves out the terminator.
	if (m_dwMaxCodeLength == 0) {
		for (const cheatCode_s& entry : cheatCodes) {
			const unsigned length = static_cast<unsigned>(std::strlen(entry.code));
			if (length > m_dwMaxCodeLength) {
				m_dwMaxCodeLength = length;
			}
		}
	}
	return m_dwMaxCodeLength;
}

unsigned zoxCheatManager::GetFlagsForCheatCode(const char* code) const {
	if (!code) {
		return 0;
	}
	for (const cheatCode_s& entry : cheatCodes) {
		if (strcasecmp(entry.code, code) == 0) {
			return entry.flags;
		}
	}
	return 0;
}

const char* zoxCheatManager::GetCheatCode(cheat_e cheat) const {
	if (cheat < 0 || cheat >= CHEAT_COUNT || cheat == CHEAT_ALTMODELS) {
		return nullptr;
	}
	// Cheat 9 reads row 8, whose flags are 1u << 9, and cheat 17 reads row 16, the last one.
	const int32_t row = cheat < CHEAT_ALTMODELS ? cheat : cheat - 1;
	return cheatCodes[row].code;
}

zoxStr zoxCheatManager::GetCheatDescription(cheat_e cheat, descstate_e state) const {
	if (cheat < 0 || cheat >= CHEAT_COUNT) {
		return zoxStr();
	}
	const char* description = zoxGame::cTranslation->TranslateString(descriptionKeys[cheat]);
	if (state == DESC_OFF || state == DESC_ON) {
		// Copied before the second TranslateString call, so the description holds even if that
		// call reuses its buffer.
		const zoxStr description_copy(description);
		const char* status = zoxGame::cTranslation->TranslateString(state == DESC_ON ? "$LT_ToggleStatusOn" : "$LT_ToggleStatusOff");
		return zoxStr(zoxStr::Format("%s %s\n", description_copy.c_str(), status));
	}
	return zoxStr(description);
}

// Needs a game instance and a social manager, as both are used directly. The unlocked set is left
// as it is.
void zoxCheatManager::TurnOffAllCheats() const {
	zoxGameLocal* game = zoxGame::cLocal;
	const uint32_t flags = game->GetCheatFlags();
	game->SetCheatFlags(flags & KEEP_WHEN_TURNING_OFF);
	zoxSocial::cManager->SetAchievementsDisabled(false);
	// The line is printed only when something was really turned off. Flags 0x12 become 0x10 with a
	// message; flags 0x10 stay as they are without one.
	if ((flags & ~KEEP_WHEN_TURNING_OFF) != 0 && zoxPlatform::cApp) {
		zoxPlatform::cApp->CPrintf(zoxColor::cyan, "Cheats turned off; achievements have been re-enabled.\n");
	}
}
