/*
 * Turns the settings, the loaded level and the profile into the values and actions shared across
 * the game: difficulty factors, music, shockwave strength, HUD messages, effects, achievements,
 * presence and level starts. Choosing is mostly kept apart from acting: a track is found in a list
 * before it is played, and presence is built in a dictionary before it is sent. Apart from
 * constant tables the functions here hold no state; they read the settings and services at the
 * moment of the call. Starting a level loads nothing on the spot, but leaves a pending level and
 * game state behind. The local game, particle, network and social services must exist before the
 * calls that use them.
 */
#include "game/framework/zoxMorvaneGame.h"

#include "audio/zoxMusic.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxArray.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxTranslation.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/level/zoxMorvaneLoadedLevel.h"
#include "game/player/zoxMorvanePlayers.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "social/zoxSocialAchievements.h"
#include "social/zoxSocialManager.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>


// The three difficulty tables share the index from DifficultyIndex, which is clamped to 0 to 3; a
// table of another length needs that clamp changed with it. Without a g_difficulty setting the
// index is 1, giving a scale of 1, damage of 0.5 and health of 1.
const float zoxMorvaneGame::fDifficultyTab[4] = {0.25f, 1.0f, 1.75f, 2.75f};
const float zoxMorvaneGame::fDamageModifierTab[4] = {0.25f, 0.5f, 0.95f, 1.9f};
const float zoxMorvaneGame::fHealthModifierTab[4] = {0.5f, 1.0f, 1.25f, 1.5f};
const char* const zoxMorvaneGame::teamNames[MAX_TEAMS] = {
	"$LT_MENU_NEW_Team1", "$LT_MENU_NEW_Team2", "$LT_MENU_NEW_Team3", "$LT_MENU_NEW_Team4"};
// In the order of teamNames: one team number picks from both tables.
const zoxColor zoxMorvaneGame::g_cTeamColors[MAX_TEAMS] = {
	zoxColor(255, 64, 64, 255), zoxColor(64, 255, 64, 255), zoxColor(64, 64, 255, 255), zoxColor(255, 255, 64, 255)};

namespace {

// The slash at the end is needed: PlayLooping appends a bare file name to it.
constexpr const char* MUSIC_FOLDER = "music/OGG/";

struct bountyAchievement_s {
	unsigned enemyType;
	const char* achievement;
};

// The type numbers have gaps (41 is followed by 55, then 102), so the table is searched by number
// and not indexed. The first entry with a matching type wins.
const bountyAchievement_s bountyAchievements[] = {
	{23, "ACH_AVATAR"}, {24, "ACH_ZADEREZAZI"}, {25, "ACH_EXO"}, {26, "ACH_BOUNTY_2"}, {27, "ACH_BOUNTY_1"},
	{28, "ACH_BOUNTY_12"}, {29, "ACH_BOUNTY_11"}, {30, "ACH_BOUNTY_8"}, {31, "ACH_BOUNTY_16"}, {32, "ACH_BOUNTY_15"},
	{33, "ACH_BOUNTY_13"}, {34, "ACH_BOUNTY_6"}, {35, "ACH_BOUNTY_9"}, {36, "ACH_BOUNTY_4"}, {37, "ACH_BOUNTY_10"},
	{38, "ACH_BOUNTY_14"}, {39, "ACH_BOUNTY_7"}, {40, "ACH_BOUNTY_3"}, {41, "ACH_BOUNTY_5"}, {55, "ACH_BOUNTY_17"},
	{102, "ACH_RAMQAN"}, {104, "ACH_MALDROID"},
};

// Settings defined elsewhere, read by name: the game's start-up, above this
// layer, defines g_difficulty, sv_map and sv_gamemode, the engine
// zf_basepath. A program without one (a tool, a test) reads the fallback.
int32_t SettingInt(const char* name, int32_t fallback) {
	const zoxCvar* setting = zox::cCvars->Get(name);
	return setting ? setting->GetInt() : fallback;
}

// A missing setting reads as empty text, the same as a setting that is empty.
zoxStr SettingText(const char* name) {
	const zoxCvar* setting = zox::cCvars->Get(name);
	return setting ? setting->GetString() : zoxStr();
}

// Clamps the raw setting so that it can index the four-entry tables: -1 reads entry 0 and 7 reads
// entry 3. GetDifficulty itself returns the number unclamped, so table lookups must go through
// here.
int32_t DifficultyIndex() {
	const int32_t difficulty = zoxMorvaneGame::GetDifficulty();
	return difficulty < 0 ? 0 : (difficulty > 3 ? 3 : difficulty);
}

// A path without a slash comes back whole; "levels/a/b" gives "b", and a path ending in a slash
// gives an empty name.
zoxStr FileNameOf(const zoxStr& path) {
	const int32_t slash = path.FindLastOf('/');
	return slash >= 0 ? zoxStr(path, static_cast<size_t>(slash + 1)) : path;
}

// The loaded level's file name, null without a level.
const char* LevelNameOrNull() {
	return zoxMorvaneLoadedLevel::FileName();
}

// Without a file service the list is left as it came. The callers pass a new array, so they then
// find no track and play nothing.
void ListMusic(zoxArray<zoxStr>& files) {
	if (zoxPlatform::cFile) {
		const zoxStr base = SettingText("zf_basepath");
		zoxPlatform::cFile->GetFilesInDirectory(files, MUSIC_FOLDER, base.c_str());
	}
}

void PlayLooping(const zoxStr& file) {
	// An empty name is how the searches say that no track was found. Returning before Play leaves
	// the music player untouched.
	if (file.IsEmpty() || !zox::cMusic) {
		return;
	}
	// The music player takes paths under the base folder.
	zoxStr path = file;
	// A path that does not begin with the music folder is cut to its file name and put under that
	// folder: "base/music/OGG/03_a.ogg" becomes "music/OGG/03_a.ogg". Folders below the music
	// folder would be lost in this step, while a path already beginning with it is kept whole.
	if (path.IndexOf(MUSIC_FOLDER) != 0) {
		path = zoxStr(MUSIC_FOLDER);
		path += FileNameOf(file);
	}
	zox::cMusic->Play(path, true);
}

}

// Level, conversion and tables -----------------------------------------------

const zoxMatrix& zoxMorvaneGame::ConvertToZoxMatrix() {
	// Built on the first call and shared afterwards, so the returned reference stays valid.
	// Exchanging two axes is its own inverse: the same matrix converts in either direction. It
	// also mirrors, turning a right-handed set of axes into a left-handed one.
	static const zoxMatrix matrix = [] {
		// y and z exchanged.
		const float rows[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
		return zoxMatrix(rows);
	}();
	return matrix;
}

// Works in place by a quarter turn followed by a change of sign on y. The caller's vector is
// overwritten, so a size must be passed through once and not again.
void zoxMorvaneGame::ConvertHalfSizeToZox(zoxVec3& halfSize) {
	const zoxMatrix rotation(static_cast<float>(M_PI / 2.0), 0);
	zoxVec3 turned = rotation.TransformVector(halfSize);
	turned.y = -turned.y;
	halfSize = turned;
}

int zoxMorvaneGame::GetDifficulty() {
	return SettingInt("g_difficulty", 1);
}

float zoxMorvaneGame::GetDifficultyScale() {
	return fDifficultyTab[DifficultyIndex()];
}

float zoxMorvaneGame::GetEnemyDamageModifier() {
	return fDamageModifierTab[DifficultyIndex()];
}

float zoxMorvaneGame::GetEnemyHealthScaleModifier() {
	return fHealthModifierTab[DifficultyIndex()];
}

// Music ---------------------------------------------------------------------------

zoxStr zoxMorvaneGame::FindMusicTrack(const zoxArray<zoxStr>& files, unsigned track) {
	char prefix[16];
	// Two digits at least, then the underscore: track 3 looks for "03_" and track 12 for "12_".
	// The underscore keeps track 10 from matching "100_a.ogg". The longest unsigned number with
	// its underscore and terminator takes 12 characters, which the buffer holds.
	std::snprintf(prefix, sizeof(prefix), "%02u_", track);
	for (const zoxStr& file : files) {
		// The prefix must stand at the very start of the file name, so "103_a.ogg" is not taken
		// for track 3. When several files match, the first in the list is returned.
		if (FileNameOf(file).IndexOf(prefix) == 0) {
			return file;
		}
	}
	return zoxStr();
}

// Gives a name a fixed track without a table: a hash of 17 with 5 files picks entry 2. The choice
// holds as long as the list keeps its length and order; adding a file can move a name to another
// track.
zoxStr zoxMorvaneGame::FindMusicTrackHash(const zoxArray<zoxStr>& files, const zoxStr& name) {
	// The remainder below would divide by zero on an empty list.
	if (files.IsEmpty()) {
		return zoxStr();
	}
	return files[name.Hash() % files.Length()];
}

void zoxMorvaneGame::PlayMusicTrack(unsigned track) {
	zoxArray<zoxStr> files;
	ListMusic(files);
	PlayLooping(FindMusicTrack(files, track));
}

void zoxMorvaneGame::PlayMusicTrackHash(const zoxStr& name) {
	zoxArray<zoxStr> files;
	ListMusic(files);
	PlayLooping(FindMusicTrackHash(files, name));
}

// Shockwaves --------------------------------------------------------------------

zoxMorvaneGame::shockwaveHit_s zoxMorvaneGame::ShockwaveAt(float distance, float reach, float damage, bool bike,
	bool flatPush) {
	// Damage falls in a straight line from full at the centre to zero at reach. With distance 50,
	// reach 100 and damage 80, the damage is 40; a bike's push is 40 / 10 = 4, and without
	// flatPush it is multiplied by 8 - 4 = 4 to give 16. Anything but a bike gets 40 / 4 = 10,
	// then 40.
	shockwaveHit_s hit{0.0f, 0.0f};
	// The test on reach comes first because the lines below divide by it. A target exactly at
	// reach passes, but its damage works out as zero.
	if (reach <= 0.0f || distance > reach) {
		return hit;
	}
	hit.damage = damage - distance * damage / reach;
	// Closer than one unit to the centre a target takes damage but gets no push.
	if (distance >= 1.0f) {
		hit.push = hit.damage / (bike ? 10.0f : 4.0f);
		if (!flatPush) {
			// This second falloff makes the push drop with the square of the remaining distance to
			// the edge, where the damage drops evenly. The factor is nearly 8 close to the centre
			// and falls below 1 in the last eighth of the reach.
			hit.push *= 8.0f - 8.0f * distance / reach;
		}
	}
	return hit;
}

// Messages at the top of a player's HUD: the players show them
// (zoxMorvaneGamePlayers.cpp), to one player or to all.

void zoxMorvaneGame::AddTopMessage(int player, const char* key, const zoxColor& colour, int time) {
	// A player number out of range is ignored without a message, so callers may pass -1 for
	// nobody.
	if (player >= 0 && player < MAX_PLAYERS) {
		AddTopMessage(zoxGame::cLocal->GetPlayer(player), key, colour, time);
	}
}

void zoxMorvaneGame::AddTopMessage(int player, int message, const zoxColor& colour, int time) {
	if (player >= 0 && player < MAX_PLAYERS) {
		AddTopMessage(zoxGame::cLocal->GetPlayer(player), message, colour, time);
	}
}

void zoxMorvaneGame::AddTopMessage(const char* key, const zoxColor& colour, int time) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		AddTopMessage(zoxGame::cLocal->GetPlayer(id), key, colour, time);
	}
}

void zoxMorvaneGame::AddTopMessage(int message, const zoxColor& colour, int time) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		AddTopMessage(zoxGame::cLocal->GetPlayer(id), message, colour, time);
	}
}

// Particle shortcuts: the particle service's effects by their fixed index.

namespace {

// The one way from the shortcuts below to the particle service. StartEffect takes the group before
// the flags, the reverse of the order here; both are 16-bit numbers in this function, so
// exchanging them would still compile.
void SpawnShortcut(int32_t index, uint16_t flags, zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	zoxGame::cParticleManager->StartEffect(index, actor, zoxVec3(), position, rotation, group, flags, colour,
		PRT_NETSPAWN_BY_DEFINITION);
}

}

void zoxMorvaneGame::CreateMushroomExplosion(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(21, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateVaporTrail(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(19, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateEnemyTrail(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(32, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateBurning(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(20, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateBigExplosion(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(30, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateSteam(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(48, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateGravitySparks(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(49, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateCommonSparks(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(50, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateShrapnel(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	SpawnShortcut(31, 0, actor, position, rotation, colour, group);
}

void zoxMorvaneGame::CreateElectricBeams(zoxActor* actor, const zoxVec3& position, const zoxQuat& rotation,
	const zoxColor& colour, uint16_t group) {
	// The one shortcut here that passes flags; the others pass 0.
	SpawnShortcut(53, 128, actor, position, rotation, colour, group);
}

bool zoxMorvaneGame::CheckForMines(zoxVec3& point) {
	return zoxGame::cParticleManager->LiveMineWithin(point, MINE_CLEAR_RANGE);
}

bool zoxMorvaneGame::CheckForGravwells(zoxVec3&) {
	return false;
}

// Teams, achievements and presence -------------------------------------------------

const char* zoxMorvaneGame::GetTeamName(int team) {
	zoxAssert(team >= 0 && team < MAX_TEAMS);
	// The range is tested again after the assert, so a build in which the assert does not stop
	// reads team 0 and not past the table. GetTeamColor does the same.
	return teamNames[(team >= 0 && team < MAX_TEAMS) ? team : 0];
}

const zoxColor& zoxMorvaneGame::GetTeamColor(int team) {
	zoxAssert(team >= 0 && team < MAX_TEAMS);
	return g_cTeamColors[(team >= 0 && team < MAX_TEAMS) ? team : 0];
}

// Null means that the type has no bounty achievement. UnlockBountyAchievement takes that as
// nothing to do, so it can be called for an enemy of any type.
const char* zoxMorvaneGame::BountyAchievement(unsigned enemyType) {
	for (const bountyAchievement_s& entry : bountyAchievements) {
		if (entry.enemyType == enemyType) {
			return entry.achievement;
		}
	}
	return nullptr;
}

void zoxMorvaneGame::UnlockBountyAchievement(unsigned enemyType) {
	const char* achievement = BountyAchievement(enemyType);
	if (achievement) {
		zoxSocial::cAchievements->Unlock(achievement);
	}
}

void zoxMorvaneGame::CheckAllSkinsUnlocked() {
	if (zoxSocial::cAchievements->IsUnlocked("ACH_UNLOCKALLCHARS")) {
		return;
	}
	zoxArray<zoxStr> names;
	GetPlayerSkinList(names);
	for (const zoxStr& name : names) {
		const playerSkinInfo_s* skin = GetPlayerSkin(name.c_str());
		// One counted skin whose stat is still 0 ends the check. Names without a skin record and
		// skins with a negative statID have no stat to ask for, so they do not hold the
		// achievement back.
		if (skin && skin->statID >= 0 && zoxGame::cProfile->GetIStat(zoxStr::Format("stat.skin_%d", skin->statID)) == 0) {
			return;
		}
	}
	zoxSocial::cAchievements->Unlock("ACH_UNLOCKALLCHARS");
}

void zoxMorvaneGame::BuildPresence(zoxDict& presence) {
	zoxGameLocal* game = zoxGame::cLocal;
	const char* levelName = LevelNameOrNull();
	// Mode 0 is single player, the same number StartSinglePlayerLevel passes.
	const bool singlePlayer = game->GetGameMode() == 0;
	const zoxStr players = zoxStr::ToString(game->PlayerCount(), 10);
	if (levelName) {
		const char* mission = zoxMorvaneLoadedLevel::MissionName();
		presence.SetAdd("token", singlePlayer ? "singleplayer" : "multiplayer");
		presence.SetAdd("details", singlePlayer ? "Playing Single Player" : "Playing Multiplayer");
		presence.SetAdd("state", singlePlayer ? "Solo" : "Multiplayer");
		// A level without a mission name shows its file name instead.
		presence.SetAdd("mapName", mission[0] == '\0' ? levelName : mission);
		presence.SetAdd("mapFile", zoxStr::Format("%s/%s", levelName, levelName));
	} else {
		// The menu branch sets the same five keys as the level branch, with empty text where there
		// is no value, so a reader of the dictionary finds the same keys in both cases.
		presence.SetAdd("token", "mainmenu");
		presence.SetAdd("details", "In main menu");
		presence.SetAdd("state", "");
		presence.SetAdd("mapName", "");
		presence.SetAdd("mapFile", "");
	}
	// Without a level the player is alone in the menus, whatever the last
	// game's rules were.
	const bool party = levelName && !singlePlayer;
	presence.SetAdd("partySize", party ? players.c_str() : "1");
	presence.SetAdd("maxPartySize", party ? "16" : "1");
	// The name a player reads, not the key it is translated from.
	const char* skinName = zoxMorvanePlayers::ClientSkin();
	const playerSkinInfo_s* skin = GetPlayerSkin(skinName);
	// A skin name without a record is used as it stands, and without a translation service the key
	// itself is sent.
	const char* name = skin ? skin->prettyName.c_str() : skinName;
	presence.SetAdd("characterName", zoxGame::cTranslation ? zoxGame::cTranslation->TranslateString(name) : name);
}

void zoxMorvaneGame::SetPresence() {
	zoxDict presence;
	BuildPresence(presence);
	zoxSocialManager::Delegate().Exec(zoxSocialEvents::SetPresence, presence);

	zoxNetwork* net = zoxNetwork::cNet;
	// The social presence above goes out from clients and servers alike; the game info from here
	// on is published by the server alone.
	if (!net->IsServer()) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	const char* levelName = LevelNameOrNull();
	net->UpdateGameInfo("zPlayers", game->PlayerCount());
	net->UpdateGameInfo("zMaxPlayers", MAX_PLAYERS);
	// Before a level is loaded the server announces the map it is set to run. The game mode below
	// falls back to its setting in the same way.
	const zoxStr map = levelName ? zoxStr(levelName) : SettingText("sv_map");
	net->UpdateGameInfo("zMap", map.c_str());
	int32_t mapIndex = 0;
	zoxArray<mapInfo_t*> levels;
	GetMultiPlayerLevelList(levels);
	for (const mapInfo_t* info : levels) {
		// Both sides are bare file names, since the level list may hold whole paths. A map that is
		// not in the multiplayer list keeps index 0.
		if (FileNameOf(info->filename) == map) {
			mapIndex = info->number;
			break;
		}
	}
	net->UpdateGameInfo("zMapIndex", mapIndex);
	net->UpdateGameInfo("zGamemode", levelName ? game->GetGameMode() : SettingInt("sv_gamemode", 0));
}

// Shared steps of the commands ---------------------------------------------------

void zoxMorvaneGame::DisableAchievements() {
	zoxSocialManager* social = zoxSocial::cManager;
	// Testing first keeps the message to one print however many cheats are used.
	if (!social->AchievementsDisabled()) {
		zoxPlatform::Print("Cheats have been enabled. All achievements will be disabled.\n");
		social->SetAchievementsDisabled(true);
	}
}

// Judges but does not prevent: the level can still be started. StartLevel does not call this, so a
// command that should count as a cheat on a locked level has to call both. Other game modes, a
// missing profile, an unknown level and an unlocked one all pass without effect.
void zoxMorvaneGame::JudgeLevelCommand(const char* command, const char* levelName, int32_t gameMode) {
	if (gameMode != 0 || !zoxGame::cProfile) {
		return;
	}
	const mapInfo_t* level = GetSinglePlayerLevelInfo(levelName);
	if (!level || zoxGame::cProfile->IsLevelUnlocked(level)) {
		return;
	}
	zoxPlatform::Print(
		"%s: %s is not unlocked yet: playing it counts as a cheat, achievements are off for the rest of this run\n",
		command, levelName);
	DisableAchievements();
}

// The order matters: the mode and the wished number of local players are set before
// InitLocalPlayers runs, and the level's path is in place before the state change that needs it is
// requested. For a level "a" the path is "levels/a/a", without an extension.
void zoxMorvaneGame::StartLevel(const char* levelName, int32_t gameMode, int32_t localPlayers) {
	zoxGameLocal* game = zoxGame::cLocal;
	game->SetGameMode(gameMode);
	// Where the setting is not defined the count is dropped and the start goes on.
	if (zoxCvar* players = zox::cCvars->Get("g_desiredlocalplayers")) {
		players->Set(localPlayers);
	}
	game->InitLocalPlayers();
	zoxGame::Session().pendingLevel = zoxStr::Format("levels/%s/%s", levelName, levelName);
	game->SetPendingGameState(GAMESTATE_CHANGELEVEL);
}

void zoxMorvaneGame::StartSinglePlayerLevel(const char* levelName) {
	StartLevel(levelName, 0, 1);
}
