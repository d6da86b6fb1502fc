// The game's console commands: new games and levels, moving the bike, the
// cheats that switch the game's active-cheat flags or hand out items, weapon
// cycling and the scoreboard for key bindings, and the menu navigation that
// key bindings use to drive the menus. Registered in this order.
#include "core/zoxCommand.h"
#include "game/framework/zoxCheatFlags.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInterpolantManager.h"
#include "core/zoxPakFile.h"
#include "framework/zoxArray.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxAngle.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t CHEATS_USED = 0x40000000;

constexpr float NITRO_GIFT = 100.0f;
constexpr float GOLDEN_POWER_CELL_TICKS = 59940.0f;
constexpr float SUICIDE_DAMAGE = 100000.0f;

zoxGameLocal* Game() {
	return zoxGame::cLocal;
}

zoxCommand* Commands() {
	return zox::cCommands;
}

void Say(const char* text) {
	zoxPlatform::cApp->Printf("%s", text);
}

bool NetworkGame() {
	return zoxNetwork::cNet->IsNetgame();
}

// Cheat check: the rules must allow cheats.
bool CheatsAllowed() {
	zoxGameMode* mode = Game()->GetGameModeObject();
	if (!mode || !mode->CheatsAllowed()) {
		zoxPlatform::cApp->Warning("Cheating has been disabled!\n");
		return false;
	}
	return true;
}

// Counted: achievements go for the rest of the run and the cheat is on record.
void CountCheat() {
	zoxMorvaneGame::DisableAchievements();
	Game()->SetCheatFlags(Game()->GetCheatFlags() | CHEATS_USED);
}

// Local client 0's bike while the play loop runs; null otherwise.
zoxPuppet* LevelBike() {
	if (Game()->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return nullptr;
	}
	return Game()->GetClientPlayer(0)->m_pActor.Get();
}

// The bike a cheat acts on: local client 0's in the play loop, when the rules
// allow cheats (they are warned about otherwise).
zoxPuppet* CheatBike() {
	return CheatsAllowed() ? LevelBike() : nullptr;
}

// The player of the client whose binding issued the command, when it has a
// bike in the play loop.
zoxPlayer* IssuingPlayerWithBike() {
	if (Game()->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return nullptr;
	}
	int32_t owner = Commands()->GetOwner();
	if (owner < 0 || owner >= MAX_LOCALPLAYERS) {
		owner = 0;
	}
	zoxPlayer* player = Game()->GetClientPlayer(owner);
	return player->m_pActor.IsValid() ? player : nullptr;
}

void TopMessage(const char* key) {
	zoxMorvaneGame::AddTopMessage(key, zoxColor::red, zoxMorvaneGame::TOP_MESSAGE_TIME);
}

// Switches an active-cheat flag; answers whether it is now on.
bool SwitchFlag(uint32_t flag) {
	const uint32_t flags = Game()->GetCheatFlags();
	const bool on = (flags & flag) == 0;
	Game()->SetCheatFlags(on ? (flags | flag) : (flags & ~flag));
	return on;
}

// A flag cheat: cheat check, counted or not, the flag switched, then the
// console text and the top message on switching on.
bool FlagCheat(uint32_t flag, bool counted, const char* onText, const char* offText, const char* topKey) {
	if (!CheatsAllowed()) {
		return false;
	}
	if (counted) {
		CountCheat();
	}
	const bool on = SwitchFlag(flag);
	if (on && onText) {
		Say(onText);
	} else if (!on && offText) {
		Say(offText);
	}
	if (on && topKey) {
		TopMessage(topKey);
	}
	return on;
}

// Commands ------------------------------------------------------------------------

// Marks the next level as a new game; it starts no level itself.
void NewGameCommand() {
	if (Game()->GetGameMode() != 0) {
		Say("newGame: only a single-player game starts anew\n");
		return;
	}
	Game()->NewGame();
	Say("newGame: the next level started (map <level name>) begins a new game\n");
}

// A level name and one optional argument, no network game running, and the
// level in the data (its geometry is the first of its files a level loads);
// what is wrong is said otherwise.
bool MapChangeAllowed(const char* usage) {
	const int32_t argc = Commands()->GetArgc();
	if (argc < 2 || argc > 3) {
		Say(usage);
		return false;
	}
	if (NetworkGame()) {
		Say("Shutdown the network first before changing map\n");
		return false;
	}
	const char* name = Commands()->GetArgv(1);
	const zoxStr geometry = zoxStr::Format("levels/%s/%s.mxv", name, name);
	if (!zox::cPakFiles || !zox::cPakFiles->FileExists(geometry.c_str())) {
		zoxPlatform::cApp->Printf("No level \"%s\": %s not found\n", name, geometry.c_str());
		return false;
	}
	return true;
}

// A level change is a plain way to play, hosting included: the level is
// judged as it starts, once the profile is read (a start-up's command runs
// before that), and counts as a cheat only where it walks round the
// campaign's locks.
void StartLevelByCommand(const char* command, int32_t gameMode, int32_t players) {
	zoxMorvaneGame::StartLevel(Commands()->GetArgv(1), gameMode, players);
	gameSession_s& session = zoxGame::Session();
	session.levelCommand = command;
	session.levelCommandPath = session.pendingLevel;
}

void MapCommand() {
	if (!MapChangeAllowed("map <filename> <difficulty (optional)>\n")) {
		return;
	}
	StartLevelByCommand("map", 0, 1);
}

void NetMapCommand() {
	if (!MapChangeAllowed("netmap <filename> <players (optional)>\n")) {
		return;
	}
	const int32_t argc = Commands()->GetArgc();
	int32_t players = argc == 3 ? std::atoi(Commands()->GetArgv(2)) : 1;
	players = players < 1 ? 1 : (players > MAX_LOCALPLAYERS ? MAX_LOCALPLAYERS : players);
	const zoxCvar* mode = zox::cCvars->Get("sv_gamemode");
	int32_t gameMode = mode ? mode->GetInt() : 0;
	gameMode = gameMode < 0 || gameMode >= GAMEMODE_COUNT ? 0 : gameMode;
	StartLevelByCommand("netmap", gameMode, players);
}

void RelinkAfterNoClip(zoxPuppet* bike);

void BugItGoCommand() {
	if (Game()->GetCurrentGameState() != GAMESTATE_PLAYLOOP || Game()->GetGameMode() != 0) {
		return;
	}
	if (Commands()->GetArgc() != 8) {
		Say("bugitgo <x y z regionidx yaw pitch roll>\n");
		return;
	}
	zoxPuppet* bike = Game()->GetClientPlayer(0)->m_pActor.Get();
	if (!bike) {
		return;
	}
	float values[7];
	for (int32_t i = 0; i < 7; ++i) {
		values[i] = static_cast<float>(std::atof(Commands()->GetArgv(i + 1)));
	}
	bike->m_vOrigin.Set(values[0], values[1], values[2]);
	bike->m_fYaw = values[4];
	bike->m_fPitch = values[5];
	bike->m_fRoll = values[6];
	zoxAngle::Normalize(bike->m_fYaw);
	zoxAngle::Normalize(bike->m_fPitch);
	zoxAngle::Normalize(bike->m_fRoll);
	// The bike's tick keeps its group: it is moved into the one that holds it here.
	RelinkAfterNoClip(bike);
}

// Back into a group whose collision tree holds the bike, when the current one
// does not; left where it is when none does.
void RelinkAfterNoClip(zoxPuppet* bike) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || level->InsideBSP(bike->m_vOrigin, static_cast<int32_t>(bike->m_dwGroup))) {
		return;
	}
	for (uint32_t group = 0; group < level->GroupCount(); ++group) {
		if (level->InsideBSP(bike->m_vOrigin, static_cast<int32_t>(group))) {
			bike->SetAndLinkGroup(group);
			return;
		}
	}
}

void NoClipCommand() {
	if (!CheatsAllowed()) {
		return;
	}
	zoxPuppet* bike = LevelBike();
	if (!bike) {
		Say("noclip: no bike to free: it works in a level in play\n");
		return;
	}
	CountCheat();
	bike->m_stateFlags ^= zoxPuppet::FLAG_NOCLIP;
	if (bike->m_stateFlags & zoxPuppet::FLAG_NOCLIP) {
		Say("Noclip enabled\n");
		return;
	}
	RelinkAfterNoClip(bike);
	Say("Noclip disabled\n");
}

// A counted cheat that switches an active-cheat flag and the same flag of the
// bike together, and says which way; answers whether it is now on.
bool BikeFlagCheat(uint32_t cheat, uint32_t bikeFlag, const char* onText, const char* offText) {
	zoxPuppet* bike = CheatBike();
	if (!bike) {
		return false;
	}
	CountCheat();
	const bool on = SwitchFlag(cheat);
	bike->m_stateFlags = on ? (bike->m_stateFlags | bikeFlag) : (bike->m_stateFlags & ~bikeFlag);
	Say(on ? onText : offText);
	return on;
}

void GodCommand() {
	if (BikeFlagCheat(CHEAT_GOD, zoxPuppet::FLAG_GOD, "God mode enabled\n", "God mode disabled\n")) {
		TopMessage("$cheat_used_1");
	}
}

void DemigodCommand() {
	BikeFlagCheat(CHEAT_DEMIGOD, zoxPuppet::FLAG_DEMIGOD, "Demigod mode enabled\n", "Demigod mode disabled\n");
}

void SuicideCommand() {
	zoxPuppet* bike = CheatBike();
	if (!bike) {
		return;
	}
	bike->OnDamage(bike, SUICIDE_DAMAGE, zoxVec3::vecZero, zoxVec3::vecForward, 1.0f);
}

void GiveWeaponsCommand() {
	if (!CheatBike()) {
		return;
	}
	CountCheat();
	zoxPlayer* player = Game()->GetClientPlayer(0);
	zoxArray<zoxStr> names;
	zoxMorvaneGame::GetPrimaryWeaponNames(names);
	for (const zoxStr& name : names) {
		player->GivePrimary(name);
	}
	names.Empty();
	zoxMorvaneGame::GetSecondaryWeaponNames(names);
	for (const zoxStr& name : names) {
		player->GiveSecondary(name, 1);
	}
	Say("Got weapons\n");
	TopMessage("$cheat_used_2");
}

void GouraudModeCommand() {
	if (!CheatsAllowed()) {
		return;
	}
	zoxCvar* sceneColour = zox::cCvars->Get("r_showSceneColor");
	if (!sceneColour) {
		return;
	}
	const bool on = SwitchFlag(CHEAT_GOURAUD);
	sceneColour->Set(on ? 1 : 0);
	if (on) {
		TopMessage("$cheat_used_5");
	}
}

// Not a cheat the rules can forbid: the alternative models are a look.
void CheatModelsCommand() {
	const bool on = SwitchFlag(CHEAT_ALTMODELS);
	if (Game()->GetCurrentGameState() == GAMESTATE_PLAYLOOP) {
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			if (zoxPuppet* bike = Game()->GetPlayer(id)->m_pActor.Get()) {
				bike->LoadSkinModel();
			}
		}
		if (zox::cInterpolantManager) {
			zox::cInterpolantManager->SavePreviousValues();
		}
	}
	if (on) {
		TopMessage("$cheat_used_9");
	}
}

void InfiniteNitroCommand() {
	if (FlagCheat(CHEAT_INFINITENITRO, true, nullptr, nullptr, "$cheat_used_10")) {
		Game()->GetClientPlayer(0)->GiveNitro(NITRO_GIFT);
	}
}

void GiveGoldenPowerCellCommand() {
	if (!CheatsAllowed() || Game()->GetCurrentGameState() != GAMESTATE_PLAYLOOP) {
		return;
	}
	CountCheat();
	zoxPlayer* player = Game()->GetClientPlayer(0);
	if (SwitchFlag(CHEAT_GOLDENPOWERCELL)) {
		player->GiveGoldenPowerCell(GOLDEN_POWER_CELL_TICKS);
		TopMessage("$cheat_used_18");
	} else {
		// One tick left: the pod runs out at the next.
		player->m_goldenPowerCell.timeLeft = 1.0f;
	}
}

void GiveOrbitalCommand() {
	if (!CheatBike()) {
		return;
	}
	CountCheat();
	if (Game()->GetClientPlayer(0)->GiveOrbital()) {
		Say("Orbital added\n");
	}
}

void GiveNitroCommand() {
	if (!CheatBike()) {
		return;
	}
	CountCheat();
	Game()->GetClientPlayer(0)->GiveNitro(NITRO_GIFT);
	Say("Nitro added\n");
}

void GivePowerCommand() {
	if (!CheatBike()) {
		return;
	}
	CountCheat();
	zoxPlayer* player = Game()->GetClientPlayer(0);
	player->UpdatePowerLevel();
	zoxPlatform::cApp->Printf("Now at powerlevel %i\n", player->m_powerLevel);
}

// Weapon cycling for the issuing client's bike.
void CycleWeapon(void (zoxPlayer::*cycle)(bool silent)) {
	if (zoxPlayer* player = IssuingPlayerWithBike()) {
		(player->*cycle)(false);
	}
}

void ScoreboardCommand() {
	zoxPlayer* player = IssuingPlayerWithBike();
	if (zoxMorvaneHudScoreboard* scoreboard =
			player ? zoxHudWidget::GetValid<zoxMorvaneHudScoreboard>(player->m_pScoreboard) : nullptr) {
		scoreboard->Toggle();
	}
}

// Menu navigation: a bit of the issuing client's menu word.
void SetMenuBit(int32_t bit) {
	int32_t owner = Commands()->GetOwner();
	if (owner < 0 || owner >= MAX_LOCALPLAYERS) {
		owner = 0;
	}
	Game()->MenuWord(owner) |= 1 << bit;
}

// Bound with its edge (*menu_back): only the press steps back. The release
// of a key whose press closed a screen reaches the game once the screen is
// gone, and would step back a second time.
void MenuBackCommand() {
	if (Commands()->GetArgc() == 2 && std::strcmp(Commands()->GetArgv(1), "1") == 0) {
		return;
	}
	SetMenuBit(6);
}

void MenuSelectCommand() {
	const bool alternative = Commands()->GetArgc() == 2 && std::strcmp(Commands()->GetArgv(1), "1") == 0;
	SetMenuBit(alternative ? 8 : 4);
}

// Registered in this order by the array's construction. A command that is one
// call (a flag cheat, a weapon cycle, a menu bit) is written in place.
zoxCommandItem s_gameCommands[] = {
	{"newGame", &NewGameCommand},
	{"map", &MapCommand},
	{"netmap", &NetMapCommand},
	{"bugitgo", &BugItGoCommand},
	{"noclip", &NoClipCommand},
	{"god", &GodCommand},
	{"demigod", &DemigodCommand},
	{"suicide", &SuicideCommand},
	{"giveweapons", &GiveWeaponsCommand},
	{"infiniteammo",
		[] { FlagCheat(CHEAT_INFINITEAMMO, true, "Infinite ammo enabled\n", "Infinite ammo disabled\n", "$cheat_used_3"); }},
	{"infinitelives",
		[] {
			FlagCheat(CHEAT_INFINITELIVES, true, "Infinite lives enabled\n", "Infinite lives disabled\n", "$cheat_used_4");
		}},
	{"gouraudmode", &GouraudModeCommand},
	{"cheat5", [] { FlagCheat(CHEAT_CHEAT5, true, nullptr, nullptr, "$cheat_used_6"); }},
	{"cheat6", [] { FlagCheat(CHEAT_CHEAT6, true, nullptr, nullptr, "$cheat_used_7"); }},
	{"cheat7", [] { FlagCheat(CHEAT_CHEAT7, true, nullptr, nullptr, "$cheat_used_8"); }},
	{"cheatmodels", &CheatModelsCommand},
	{"infinitenitro", &InfiniteNitroCommand},
	{"allmap", [] { FlagCheat(CHEAT_ALLMAP, true, nullptr, nullptr, "$cheat_used_11"); }},
	{"psychedelicmode", [] { FlagCheat(CHEAT_PSYCHEDELIC, false, nullptr, nullptr, "$cheat_used_12"); }},
	{"goremode", [] { FlagCheat(CHEAT_GORE, false, nullptr, nullptr, "$cheat_used_13"); }},
	{"ultradamage", [] { FlagCheat(CHEAT_ULTRADAMAGE, true, nullptr, nullptr, "$cheat_used_14"); }},
	{"wireframe", [] { FlagCheat(CHEAT_WIREFRAME, false, nullptr, nullptr, "$cheat_used_15"); }},
	{"freezeEnemies", [] { FlagCheat(CHEAT_FREEZEENEMIES, true, nullptr, nullptr, "$cheat_used_16"); }},
	{"givestealth", [] { FlagCheat(CHEAT_STEALTH, true, nullptr, nullptr, "$cheat_used_17"); }},
	{"givegoldenpowercell", &GiveGoldenPowerCellCommand},
	{"giveorbital", &GiveOrbitalCommand},
	{"givenitro", &GiveNitroCommand},
	{"givepower", &GivePowerCommand},
	{"nextprimary", [] { CycleWeapon(&zoxPlayer::CycleNextPrimary); }},
	{"prevprimary", [] { CycleWeapon(&zoxPlayer::CyclePrevPrimary); }},
	{"nextsecondary", [] { CycleWeapon(&zoxPlayer::CycleNextSecondary); }},
	{"prevsecondary", [] { CycleWeapon(&zoxPlayer::CyclePrevSecondary); }},
	{"scoreboard", &ScoreboardCommand},
	{"menu_up", [] { SetMenuBit(0); }},
	{"menu_right", [] { SetMenuBit(1); }},
	{"menu_down", [] { SetMenuBit(2); }},
	{"menu_left", [] { SetMenuBit(3); }},
	{"menu_cancel", [] { SetMenuBit(5); }},
	{"menu_back", &MenuBackCommand},
	{"menu_activate", [] { SetMenuBit(7); }},
	{"menu_quicksave", [] { SetMenuBit(9); }},
	{"menu_quickload", [] { SetMenuBit(10); }},
	{"menu_delete", [] { SetMenuBit(11); }},
	{"menu_select", &MenuSelectCommand},
};
static_assert(sizeof(s_gameCommands) / sizeof(s_gameCommands[0]) == 44, "the game registers 44 commands");

}
