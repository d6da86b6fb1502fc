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
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxTranslation.h"
#include "math/zoxMatrix.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "social/zoxSocialAchievements.h"
#include "social/zoxSocialManager.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>


const float zoxMorvaneGame::fDifficultyTab[4] = {0.25f, 1.0f, 1.75f, 2.75f};
const float zoxMorvaneGame::fDamageModifierTab[4] = {0.25f, 0.5f, 0.95f, 1.9f};
const float zoxMorvaneGame::fHealthModifierTab[4] = {0.5f, 1.0f, 1.25f, 1.5f};
const char* const zoxMorvaneGame::teamNames[MAX_TEAMS] = {
	"$LT_MENU_NEW_Team1", "$LT_MENU_NEW_Team2", "$LT_MENU_NEW_Team3", "$LT_MENU_NEW_Team4"};
const zoxColor zoxMorvaneGame::g_cTeamColors[MAX_TEAMS] = {
	zoxColor(255, 64, 64, 255), zoxColor(64, 255, 64, 255), zoxColor(64, 64, 255, 255), zoxColor(255, 255, 64, 255)};

namespace {

constexpr const char* MUSIC_FOLDER = "music/OGG/";
constexpr int32_t GAMEMODE_BOUNTY = 3;
constexpr int32_t GAMEMODE_TEAMBOUNTY = 4;

struct bountyAchievement_s {
	unsigned enemyType;
	const char* achievement;
};

const bountyAchievement_s bountyAchievements[] = {
	{23, "ACH_AVATAR"}, {24, "ACH_ZADEREZAZI"}, {25, "ACH_EXO"}, {26, "ACH_BOUNTY_2"}, {27, "ACH_BOUNTY_1"},
	{28, "ACH_BOUNTY_12"}, {29, "ACH_BOUNTY_11"}, {30, "ACH_BOUNTY_8"}, {31, "ACH_BOUNTY_16"}, {32, "ACH_BOUNTY_15"},
	{33, "ACH_BOUNTY_13"}, {34, "ACH_BOUNTY_6"}, {35, "ACH_BOUNTY_9"}, {36, "ACH_BOUNTY_4"}, {37, "ACH_BOUNTY_10"},
	{38, "ACH_BOUNTY_14"}, {39, "ACH_BOUNTY_7"}, {40, "ACH_BOUNTY_3"}, {41, "ACH_BOUNTY_5"}, {55, "ACH_BOUNTY_17"},
	{102, "ACH_RAMQAN"}, {104, "ACH_MALDROID"},
};

// Settings owned by other parts of the game, read by name so that this
// module works whichever of them exist yet.
int32_t SettingInt(const char* name, int32_t fallback) {
	const zoxCvar* setting = zox::cCvars->Get(name);
	return setting ? setting->GetInt() : fallback;
}

zoxStr SettingText(const char* name) {
	const zoxCvar* setting = zox::cCvars->Get(name);
	return setting ? setting->GetString() : zoxStr();
}

int32_t DifficultyIndex() {
	const int32_t difficulty = zoxMorvaneGame::GetDifficulty();
	return difficulty < 0 ? 0 : (difficulty > 3 ? 3 : difficulty);
}

zoxStr FileNameOf(const zoxStr& path) {
	const int32_t slash = path.FindLastOf('/');
	return slash >= 0 ? zoxStr(path, static_cast<size_t>(slash + 1)) : path;
}

void ListMusic(zoxArray<zoxStr>& files) {
	if (zoxPlatform::cFile) {
		const zoxStr base = SettingText("zf_basepath");
		zoxPlatform::cFile->GetFilesInDirectory(files, MUSIC_FOLDER, base.c_str());
	}
}

void PlayLooping(const zoxStr& file) {
	if (file.IsEmpty() || !zox::cMusic) {
		return;
	}
	// The music player takes paths under the base folder.
	zoxStr path = file;
	if (path.IndexOf(MUSIC_FOLDER) != 0) {
		path = zoxStr(MUSIC_FOLDER);
		path += FileNameOf(file);
	}
	zox::cMusic->Play(path, true);
}

void TopMessage(zoxPlayer* player, const char* key, const zoxColor& colour, int time) {
	if (player && player->m_state == zoxPlayer::STATE_ACTIVE && player->m_pTopMsg) {
		player->m_pTopMsg->AddMessage(key, colour, time);
	}
}

void TopMessage(zoxPlayer* player, int message, const zoxColor& colour, int time) {
	if (player && player->m_state == zoxPlayer::STATE_ACTIVE && player->m_pTopMsg) {
		player->m_pTopMsg->AddMessage(message, colour, time);
	}
}

bool SameTeam(const zoxPlayer* a, const zoxPlayer* b) {
	return a->m_team == b->m_team;
}

bool HoldsBounty(const zoxPlayer* player) {
	const zoxPuppet* bike = player->m_pActor.Get();
	return bike && (bike->m_dwShipFlags & zoxMorvaneObject::OBJFLAG_BOUNTY) != 0;
}

// Another player in the game whose bike is in play, and that bike.
template <typename Test>
bool AnyOtherBike(zoxPlayer* player, Test test) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* other = zoxGame::cLocal->GetPlayer(id);
		if (other == player || !other->m_bInGame) {
			continue;
		}
		zoxPuppet* bike = other->m_pActor.Get();
		if (bike && bike->m_bInPlay && test(*bike)) {
			return true;
		}
	}
	return false;
}

}

// Level, conversion and tables -----------------------------------------------

const zoxMatrix& zoxMorvaneGame::ConvertToZoxMatrix() {
	static const zoxMatrix matrix = [] {
		// y and z exchanged.
		const float rows[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
		return zoxMatrix(rows);
	}();
	return matrix;
}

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
	std::snprintf(prefix, sizeof(prefix), "%02u_", track);
	for (const zoxStr& file : files) {
		if (FileNameOf(file).IndexOf(prefix) == 0) {
			return file;
		}
	}
	return zoxStr();
}

zoxStr zoxMorvaneGame::FindMusicTrackHash(const zoxArray<zoxStr>& files, const zoxStr& name) {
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
	shockwaveHit_s hit{0.0f, 0.0f};
	if (reach <= 0.0f || distance > reach) {
		return hit;
	}
	hit.damage = damage - distance * damage / reach;
	if (distance >= 1.0f) {
		hit.push = hit.damage / (bike ? 10.0f : 4.0f);
		if (!flatPush) {
			hit.push *= 8.0f - 8.0f * distance / reach;
		}
	}
	return hit;
}

void zoxMorvaneGame::ShockwaveDamage(const zoxVec3& point, float radius, zoxGameObject* source, float damage,
	unsigned group, unsigned char, bool ignoreSource, bool flatPush) {
	zoxMorvaneLevel* level = GetLevel().Get();
	if (damage <= 0.0f || !level || group >= level->GroupCount()) {
		return;
	}
	zoxMorvaneObject* damageSource = (source && source->InstanceOf(&zoxMorvaneObject::info))
										 ? static_cast<zoxMorvaneObject*>(source)
										 : nullptr;
	const float reach = radius + SHOCKWAVE_REACH;
	zoxMorvaneRayCast ray;
	// The list is copied: damage may relink objects between groups.
	zoxArray<uint32_t> reached;
	for (uint64_t i = 0; i < level->Group(group).visibleGroups.Length(); ++i) {
		reached.Add(level->Group(group).visibleGroups[i]);
	}
	zoxArray<zoxMorvaneObject*> hits;
	for (uint32_t reachedGroup : reached) {
		if (reachedGroup >= level->GroupCount() || level->GetSoundDistance(group, reachedGroup) != 0.0f) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Group(reachedGroup).objects;
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxMorvaneObject* object = node->Owner();
			if (!object || !object->InstanceOf(&zoxMorvaneObject::info)) {
				continue;
			}
			if (object->m_dwShipFlags & (zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_A | zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B)) {
				continue;
			}
			if ((object->m_dwFlags & zoxActor::FLAG_HIDDEN) || (ignoreSource && object == source)) {
				continue;
			}
			if (object->m_vOrigin.Distance(point) > reach) {
				continue;
			}
			// Walls shelter; the object's own sphere ends the cast.
			if (ray.Trace(point, object->m_vOrigin, group, nullptr, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr) &&
				ray.hitNode) {
				continue;
			}
			hits.Add(object);
		}
	}
	for (zoxMorvaneObject* object : hits) {
		const zoxVec3 offset = object->m_vOrigin - point;
		const float distance = std::sqrt(offset.UnitSq());
		const zoxVec3 direction = distance > 0.0f ? offset / distance : zoxVec3::vecZero;
		const shockwaveHit_s hit = ShockwaveAt(distance, reach, damage, object->InstanceOf(&zoxPuppet::info), flatPush);
		if (distance >= 1.0f) {
			object->m_vVelocity += direction * hit.push;
		}
		object->OnDamage(damageSource, hit.damage / DAMAGE_SCALE, object->m_vOrigin, direction, 0.0f);
	}
}

// Messages ----------------------------------------------------------------------

void zoxMorvaneGame::AddTopMessage(zoxPlayer* player, const char* key, const zoxColor& colour, int time) {
	TopMessage(player, key, colour, time);
}

void zoxMorvaneGame::AddTopMessage(zoxPlayer* player, int message, const zoxColor& colour, int time) {
	TopMessage(player, message, colour, time);
}

void zoxMorvaneGame::AddTopMessage(int player, const char* key, const zoxColor& colour, int time) {
	if (player >= 0 && player < MAX_PLAYERS) {
		TopMessage(zoxGame::cLocal->GetPlayer(player), key, colour, time);
	}
}

void zoxMorvaneGame::AddTopMessage(int player, int message, const zoxColor& colour, int time) {
	if (player >= 0 && player < MAX_PLAYERS) {
		TopMessage(zoxGame::cLocal->GetPlayer(player), message, colour, time);
	}
}

void zoxMorvaneGame::AddTopMessage(const char* key, const zoxColor& colour, int time) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		TopMessage(zoxGame::cLocal->GetPlayer(id), key, colour, time);
	}
}

void zoxMorvaneGame::AddTopMessage(int message, const zoxColor& colour, int time) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		TopMessage(zoxGame::cLocal->GetPlayer(id), message, colour, time);
	}
}

void zoxMorvaneGame::AddObituary(zoxPlayer* killer, zoxPlayer* victim) {
	if (!victim) {
		return;
	}
	zoxPlayer* k = killer ? killer : victim;
	zoxPlayer* v = victim;
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t mode = game->GetGameMode();
	zoxGameMode* rules = game->GetGameModeObject();
	const bool teamGame = rules && rules->TeamGame();
	const bool bountyMode = mode == GAMEMODE_BOUNTY || mode == GAMEMODE_TEAMBOUNTY;
	const bool bountyKill = bountyMode && HoldsBounty(v);
	const bool scores = !bountyMode || HoldsBounty(v);
	const zoxStr method = zoxGame::cTranslation->TranslateString("$LT_DEATHMETHOD_KILLED");
	const zoxStr you = zoxGame::cTranslation->TranslateString("$YOU");
	const zoxStr bountyText = bountyKill ? zoxStr(zoxGame::cTranslation->TranslateString("$WITH_THE_BOUNTY")) : zoxStr();
	auto relation = [&](const char* sameTeamKey) {
		if (teamGame) {
			return SameTeam(k, v) ? zoxStr(zoxGame::cTranslation->TranslateString(sameTeamKey)) : zoxStr();
		}
		return bountyText;
	};
	auto suicide = [&] {
		zoxDict arguments;
		arguments.SetAdd("$method$", method.c_str());
		return zoxGame::cTranslation->TranslateStringWithArgs("$YOU_KILLED_YOURSELF_HOW", arguments);
	};

	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* viewer = game->GetPlayer(id);
		if (!viewer->m_bInGame || !game->IsClientPlayer(viewer)) {
			continue;
		}
		zoxStr line;
		if (viewer == k) {
			const zoxStr rel = relation("$ON_YOUR_OWN_TEAM");
			if (k == v) {
				line = suicide();
			} else if (scores) {
				line = zoxStr::Format("%s %s %s %s", you.c_str(), method.c_str(), v->m_name.c_str(), rel.c_str());
			} else {
				zoxDict arguments;
				arguments.SetAdd("$name$", v->m_name.c_str());
				line = zoxGame::cTranslation->TranslateStringWithArgs("$NO_POINTS_FOR_KILLING_PLAYER_WITHOUT_THE_BOUNTY", arguments);
			}
		} else if (viewer == v) {
			const zoxStr rel = relation("$FROM_YOUR_OWN_TEAM");
			zoxDict arguments;
			arguments.SetAdd("$name$", k->m_name.c_str());
			arguments.SetAdd("$method$", method.c_str());
			arguments.SetAdd("$rel$", rel.c_str());
			line = zoxGame::cTranslation->TranslateStringWithArgs("$SOMEONE_KILLED_YOU", arguments);
		} else {
			const zoxStr rel = relation("$ON_HIS_OWN_TEAM");
			if (k == v) {
				line = zoxStr::Format("%s %s %s", k->m_name.c_str(), method.c_str(),
					zoxGame::cTranslation->TranslateString("$HIMSELF"));
			} else {
				line = zoxStr::Format("%s %s %s %s", k->m_name.c_str(), method.c_str(), v->m_name.c_str(), rel.c_str());
			}
		}
		TopMessage(viewer, line.c_str(), zoxColor::red, TOP_MESSAGE_TIME);
	}
}

// Start checks ----------------------------------------------------------------------

bool zoxMorvaneGame::IsStartPosVacantVisibleGroup(zoxPlayer* player, size_t start) {
	zoxMorvaneLevel* level = GetLevel().Get();
	if (!level || start >= level->m_startPositions.Length()) {
		return false;
	}
	const uint32_t startGroup = level->m_startPositions[static_cast<uint32_t>(start)].group;
	return AnyOtherBike(player, [&](zoxPuppet& bike) { return level->GroupsAreVisible(bike.m_dwGroup, startGroup); });
}

bool zoxMorvaneGame::IsStartPosVacant(zoxPlayer* player, size_t start) {
	zoxMorvaneLevel* level = GetLevel().Get();
	if (!level || start >= level->m_startPositions.Length()) {
		return false;
	}
	const zoxVec3 position = level->m_startPositions[static_cast<uint32_t>(start)].origin;
	return AnyOtherBike(player, [&](zoxPuppet& bike) {
		return bike.m_vOrigin.DistanceSq(position) < START_CLEARANCE * START_CLEARANCE;
	});
}

namespace {

zoxMorvaneGame::mineQuery_t s_mineQuery = nullptr;

}

void zoxMorvaneGame::SetMineQuery(mineQuery_t query) {
	s_mineQuery = query;
}

bool zoxMorvaneGame::CheckForMines(zoxVec3& point) {
	return s_mineQuery != nullptr && s_mineQuery(point, MINE_CLEAR_RANGE);
}

bool zoxMorvaneGame::CheckForGravwells(zoxVec3&) {
	return false;
}

void zoxMorvaneGame::RunNetworkPlayers() {
	zoxNetwork* net = zoxNetwork::cNet;
	zoxGameLocal* game = zoxGame::cLocal;
	const bool server = net->IsServer();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* player = game->GetPlayer(id);
		if (!server || game->IsClientPlayer(player)) {
			player->Tick();
			if (net->IsNetgame() && player->m_pActor) {
				player->m_pActor->Tick();
			}
			continue;
		}
		// A burst catches up three commands a tick, never more.
		const int32_t count = player->m_cmdBuffer.GetInputCount();
		for (int32_t i = 0; i < count; ++i) {
			const zoxPlayerCommandBuffer::cmdBuff_S& record = player->m_cmdBuffer.GrabNextInput();
			// Everything but the smoothing ring, which is the player's own.
			std::memcpy(static_cast<void*>(&player->m_cmd), &record.cmd, offsetof(zoxPlayerCmd, m_mouseHistory));
			player->Tick();
			if (player->m_pActor) {
				player->m_pActor->Tick();
			}
			player->m_cmdBuffer.PopInput();
		}
	}
}

// Teams, achievements and presence -------------------------------------------------

const char* zoxMorvaneGame::GetTeamName(int team) {
	zoxAssert(team >= 0 && team < MAX_TEAMS);
	return teamNames[(team >= 0 && team < MAX_TEAMS) ? team : 0];
}

const zoxColor& zoxMorvaneGame::GetTeamColor(int team) {
	zoxAssert(team >= 0 && team < MAX_TEAMS);
	return g_cTeamColors[(team >= 0 && team < MAX_TEAMS) ? team : 0];
}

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
		if (skin && skin->statID >= 0 && zoxGame::cProfile->GetIStat(zoxStr::Format("stat.skin_%d", skin->statID)) == 0) {
			return;
		}
	}
	zoxSocial::cAchievements->Unlock("ACH_UNLOCKALLCHARS");
}

void zoxMorvaneGame::BuildPresence(zoxDict& presence) {
	zoxGameLocal* game = zoxGame::cLocal;
	const zoxMorvaneLevel* level = GetLevel().Get();
	const bool singlePlayer = game->GetGameMode() == 0;
	const zoxStr players = zoxStr::ToString(game->PlayerCount(), 10);
	if (level) {
		presence.SetAdd("token", singlePlayer ? "singleplayer" : "multiplayer");
		presence.SetAdd("details", singlePlayer ? "Playing Single Player" : "Playing Multiplayer");
		presence.SetAdd("state", singlePlayer ? "Solo" : "Multiplayer");
		presence.SetAdd("mapName", level->m_missionName.IsEmpty() ? level->m_levelName.c_str() : level->m_missionName.c_str());
		presence.SetAdd("mapFile", zoxStr::Format("%s/%s", level->m_levelName.c_str(), level->m_levelName.c_str()));
	} else {
		presence.SetAdd("token", "mainmenu");
		presence.SetAdd("details", "In main menu");
		presence.SetAdd("state", "");
		presence.SetAdd("mapName", "");
		presence.SetAdd("mapFile", "");
	}
	// Without a level the player is alone in the menus, whatever the last
	// game's rules were.
	const bool party = level && !singlePlayer;
	presence.SetAdd("partySize", party ? players.c_str() : "1");
	presence.SetAdd("maxPartySize", party ? "16" : "1");
	// The name a player reads, not the key it is translated from.
	const zoxPlayer* player = game->GetClientPlayer(0);
	const playerSkinInfo_s* skin = GetPlayerSkin(player->m_skin.c_str());
	const char* name = skin ? skin->prettyName.c_str() : player->m_skin.c_str();
	presence.SetAdd("characterName", zoxGame::cTranslation ? zoxGame::cTranslation->TranslateString(name) : name);
}

void zoxMorvaneGame::SetPresence() {
	zoxDict presence;
	BuildPresence(presence);
	zoxSocialManager::Delegate().Exec(zoxSocialEvents::SetPresence, presence);

	zoxNetwork* net = zoxNetwork::cNet;
	if (!net->IsServer()) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	const zoxMorvaneLevel* level = GetLevel().Get();
	net->UpdateGameInfo("zPlayers", game->PlayerCount());
	net->UpdateGameInfo("zMaxPlayers", MAX_PLAYERS);
	const zoxStr map = level ? level->m_levelName : SettingText("sv_map");
	net->UpdateGameInfo("zMap", map.c_str());
	int32_t mapIndex = 0;
	zoxArray<mapInfo_t*> levels;
	GetMultiPlayerLevelList(levels);
	for (const mapInfo_t* info : levels) {
		if (FileNameOf(info->filename) == map) {
			mapIndex = info->number;
			break;
		}
	}
	net->UpdateGameInfo("zMapIndex", mapIndex);
	net->UpdateGameInfo("zGamemode", level ? game->GetGameMode() : SettingInt("sv_gamemode", 0));
}

// Shared steps of the commands ---------------------------------------------------

void zoxMorvaneGame::DisableAchievements() {
	zoxSocialManager* social = zoxSocial::cManager;
	if (!social->AchievementsDisabled()) {
		zoxPlatform::Print("Cheats have been enabled. All achievements will be disabled.\n");
		social->SetAchievementsDisabled(true);
	}
}

void zoxMorvaneGame::StartLevel(const char* levelName, int32_t gameMode, int32_t localPlayers) {
	zoxGameLocal* game = zoxGame::cLocal;
	game->SetGameMode(gameMode);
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
