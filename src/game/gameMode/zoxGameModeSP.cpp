/*
 * Runs the single-player campaign's rules: lives and gold, heat, time limit, enemy countdown,
 * level record, HUD and saves. GameStarted clears the level's state and counts its totals into the
 * intermission record, Tick applies the rules, and LevelEnded completes the record and stores
 * progress in the profile. A death reaches Tick as the bike's DEATH_RESPAWN state and goes through
 * TakeLife to RespawnPlayer, or to m_bGameOver and from there to the title screen. The HUD's
 * counters hold the addresses of this object's members, so the mode must outlive those widgets.
 */
#include "game/gameMode/zoxGameModeSP.h"

#include "core/zoxArchive.h"
#include "framework/zoxDict.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/entities/zoxMorvaneCheckpointStatus.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxTranslation.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMath.h"
#include "platform/zoxPlatformApp.h"
#include "core/zoxEngine.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "social/zoxSocialAchievements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ZOX_IMPLEMENT_CLASS(zoxGameModeSP, zoxGameMode)

namespace {

using statusCount_t = zoxMorvaneHudSimpleStatus<unsigned int>;
constexpr uint32_t STATUS_STYLES = 7;

// One game tick's length; the engine's rate is a setting (cl_engineHZ).
double TickSeconds() {
	// The clock speed is used as milliseconds per tick: 16 gives 0.016 s. Without an engine a
	// sixtieth of a second stands in.
	return zox::cEngine ? zox::cEngine->GetClockSpeed() / 1000.0 : 1.0 / 60.0;
}

zoxPlayer* FirstPlayer() {
	return zoxGame::cLocal->GetClientPlayer(0);
}

zoxPuppet* FirstBike() {
	zoxPlayer* player = FirstPlayer();
	// Null when there is no player or it has no bike at the moment, so callers test the result.
	return player ? player->m_pActor.Get() : nullptr;
}

// A count the rules can use from a stored value: never below 0 (an
// unsigned count would read four billion), never beyond what a save holds.
uint32_t StoredCount(int64_t value) {
	// The 64-bit parameter lets callers add 1 to a 32-bit count before it is limited, so a full
	// count stays at the maximum instead of wrapping to 0.
	if (value < 0) {
		return 0;
	}
	return value > ARCHIVE_MAX_COUNTER ? static_cast<uint32_t>(ARCHIVE_MAX_COUNTER) : static_cast<uint32_t>(value);
}

// A stored clock: a number that is not finite, or below 0, is 0.
float StoredClock(float value, float most) {
	// Infinity becomes 0 as well, not the maximum: such a value is treated as damaged rather than
	// as large.
	if (!std::isfinite(value) || value < 0.0f) {
		return 0.0f;
	}
	return value > most ? most : value;
}

// Adds one pickup to the level's totals. A crystal the profile already has counts as found from
// the start; for gold only the total is raised, because GiveGoldBar counts the bars as they are
// picked up. Other classes are ignored.
void AddCounted(const pickupInfo_s* pickup, bool collected, intermissionInfo_s& record) {
	if (!pickup) {
		return;
	}
	if (pickup->className == "zoxMorvaneCrystalPickup") {
		record.crystalsTotal += 1;
		record.crystalsFound += collected ? 1 : 0;
	} else if (pickup->className == "zoxMorvaneGoldBarPickup") {
		record.goldTotal += 1;
	}
}

}

zoxGameModeSP::zoxGameModeSP() {
	m_byFlags = FLAG_PAUSABLE | FLAG_CHEATS_ALLOWED;
}

void zoxGameModeSP::Init() {
	m_szName = "Singleplayer";
	// The flags are added to whatever m_byFlags holds, so a repeated Init puts back these two
	// without touching the rest.
	m_byFlags |= FLAG_PAUSABLE | FLAG_CHEATS_ALLOWED;
	m_fCountdown = 0.0f;
	m_bCountdownActive = false;
	m_dwEnemyCount = 0;
	m_bEnemyCountdownActive = false;
	m_fGameOverTimer = 0.0f;
	m_bDiedThisLevel = false;
	m_fHeatRate = 0.0f;
	m_fTemperature = 0.0f;
}

// Level start and end ---------------------------------------------------------------

void zoxGameModeSP::NewGame() {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->DPrintf("-----zoxGameModeSP::NewGame: Initializing a new game-----\n");
	}
	if (zoxPlayer* player = FirstPlayer()) {
		player->Reborn();
	}
	// Lives and gold continue from the profile's totals, which LevelEnded writes, and are not
	// reset to fixed values.
	m_dwLives = StoredCount(zoxGame::cProfile->GetIStat("stat.player.totallives"));
	m_dwGold = StoredCount(zoxGame::cProfile->GetIStat("stat.player.totalgold"));
	m_bGameOver = false;
	m_bDiedThisLevel = false;
	m_fHeatRate = 0.0f;
	m_fTemperature = 0.0f;
}

// Null when no level is loaded or the lookup by name finds no entry. Callers treat that as a level
// without progress to store.
mapInfo_t* zoxGameModeSP::CurrentLevelInfo() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	return level ? zoxMorvaneGame::GetSinglePlayerLevelInfo(level->m_levelName.c_str()) : nullptr;
}

// Clears what belongs to one level. Lives, gold and m_bGameOver belong to the whole game and are
// left alone; NewGame sets those.
void zoxGameModeSP::GameStarted() {
	// The HUD follows in the play loop's build, which calls
	// SetupPlayerHudWidgets once the level has started.
	m_bEnemyCountdownActive = false;
	m_bCountdownActive = false;
	m_bDiedThisLevel = false;
	m_fCountdown = 0.0f;
	m_fGameOverTimer = 0.0f;
	m_fHeatRate = 0.0f;
	m_fTemperature = 0.0f;
	const mapInfo_t* levelInfo = CurrentLevelInfo();
	intermissionInfo_s& record = IntermissionInfo();
	record.kills = record.enemies = 0;
	record.secretsFound = record.secretsTotal = 0;
	record.goldCollected = record.goldTotal = 0;
	record.crystalsFound = record.crystalsTotal = 0;
	record.hours = record.minutes = record.seconds = 0;
	record.level = 0;
	record.complete = false;
	record.levelName.Clear();
	record.unlockedLevels.Empty();
	// Must come after the record is zeroed, since it adds to the fields instead of setting them.
	CountLevelTotals(levelInfo);
}

// Collects the totals from two sources: enemies in the object list with what they drop, and the
// level's own regen points. Missing level info or profile is allowed; the totals are still
// counted, but no crystal counts as already found.
void zoxGameModeSP::CountLevelTotals(const mapInfo_t* levelInfo) {
	intermissionInfo_s& record = IntermissionInfo();
	zoxMorvaneProfile* profile = zoxGame::cProfile;
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	// The list is a ring whose head holds no object of its own, so the walk ends on coming back to
	// the head. An empty list ends at once.
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || !object->InstanceOf(&zoxMorvaneEnemy::info)) {
			continue;
		}
		const auto* enemy = static_cast<const zoxMorvaneEnemy*>(object);
		record.enemies += 1;
		const int32_t drop = enemy->m_levelInfo.pickup;
		// A negative pickup number means that the enemy drops nothing. It has already been counted
		// as an enemy.
		if (drop < 0) {
			continue;
		}
		const pickupInfo_s* pickup = zoxMorvaneGame::GetPickupInfo(drop);
		const bool collected = levelInfo && profile &&
			profile->IsCrystalCollectedFromNME(levelInfo->number, enemy->m_levelInfo.index);
		AddCounted(pickup, collected, record);
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		return;
	}
	for (const auto& point : level->m_regenPoints) {
		if (!point || !point->m_pInfo) {
			continue;
		}
		const bool collected =
			levelInfo && profile && profile->IsCrystalCollectedFromPickup(levelInfo->number, point->m_nIndex);
		AddCounted(point->m_pInfo, collected, record);
	}
}

zoxGameModeSP::levelTime_s zoxGameModeSP::SplitLevelTime(double elapsedSeconds) {
	levelTime_s time;
	// A clock that went back, or one past what the record holds, is not a time.
	if (!(elapsedSeconds > 0.0)) {
		return time;
	}
	// The cap limits the hours to ARCHIVE_MAX_COUNTER before the cast to an integer.
	const double most = static_cast<double>(ARCHIVE_MAX_COUNTER) * 3600.0;
	const double elapsed = elapsedSeconds < most ? elapsedSeconds : most;
	// Each part is rounded down on its own. For 3725.9 s: 3725 modulo 60 is 5 seconds, 62 modulo
	// 60 is 2 minutes, and 3725.9 / 3600 gives 1 hour, so 01:02:05.
	time.seconds = static_cast<int32_t>(std::fmod(std::floor(elapsed), 60.0));
	time.minutes = static_cast<int32_t>(std::fmod(std::floor(elapsed / 60.0), 60.0));
	time.hours = static_cast<int32_t>(std::floor(elapsed / 3600.0));
	return time;
}

void zoxGameModeSP::LevelEnded() {
	zoxGameLocal* game = zoxGame::cLocal;
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	zoxMorvaneDemo* demo = zoxMorvaneGame::Demo();
	// Goes on only when the level was really finished, no splash demo is active and the title
	// screen is the pending state; in other cases the record stays as it is.
	if (!level || !level->HasLevelEnded() || (demo && demo->SplashDemoActive()) ||
		game->GetPendingGameState() != GAMESTATE_TITLESCREEN) {
		return;
	}
	const levelTime_s time = SplitLevelTime(m_dPlayedSeconds);
	game->Print(zoxColor::white, "zoxGameModeSP::LevelEnded: Level completion time - %02d:%02d:%02d\n", time.hours,
		time.minutes, time.seconds);
	intermissionInfo_s& record = IntermissionInfo();
	record.hours = time.hours;
	record.minutes = time.minutes;
	record.seconds = time.seconds;
	int total = 0;
	int found = 0;
	level->m_cTriggerMgr.HowManySecrets(total, found);
	record.secretsTotal = total;
	record.secretsFound = found;
	record.complete = true;
	record.level = -1;
	record.unlockedLevels.Empty();
	record.levelName = level->m_levelName;
	const mapInfo_t* levelInfo = CurrentLevelInfo();
	// The record is complete by now, so a level without an entry still has its time and secrets
	// there, but nothing is written to the profile.
	if (!levelInfo) {
		return;
	}
	// A playback's end shows its intermission, but it replays a recorded
	// run: nothing of it is the player's progress, and its continue leads
	// only where the player's own progress does.
	if (demo && demo->IsPlayingBack()) {
		record.level = levelInfo->number;
		return;
	}
	zoxMorvaneProfile* profile = zoxGame::cProfile;
	profile->UpdateSPLevelStatus(levelInfo->number, true, record.goldCollected, record.goldTotal,
		record.crystalsFound, record.crystalsTotal, record.secretsFound, record.secretsTotal,
		static_cast<float>(time.hours), static_cast<float>(time.minutes), static_cast<float>(time.seconds));
	// The totals are put into the profile before Save, so they are stored together with the
	// level's status.
	profile->SetStat("stat.player.totallives", static_cast<int>(StoredCount(m_dwLives)));
	profile->SetStat("stat.player.totalgold", static_cast<int>(StoredCount(m_dwGold)));
	profile->Save();
	zoxSocialAchievements* achievements = zoxSocial::cAchievements;
	// m_bDiedThisLevel is set by TakeLife, even under the infinite lives cheat, so a single death
	// in the level rules this out. The null test stands before IsUnlocked because the conditions
	// are evaluated from left to right.
	if (!m_bDiedThisLevel && zoxMorvaneGame::GetDifficulty() == NO_DEATH_DIFFICULTY &&
		levelInfo->number == NO_DEATH_LEVEL && achievements && !achievements->IsUnlocked("ACH_FISHYNODEATH")) {
		achievements->Unlock("ACH_FISHYNODEATH");
	}
}

// Players -------------------------------------------------------------------------------

zoxPuppet* zoxGameModeSP::FindPlayerStart(int32_t player) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		// The change-level state loads a level before any play loop starts.
		zoxPlatform::Warn("zoxGameModeSP::FindPlayerStart: no level is loaded, so no bike starts\n");
		return nullptr;
	}
	if (player != 0) {
		return nullptr;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	auto* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
	// A level with restart points only: PlayerEnteredLevel places the bike.
	bike->SetPlayerStart(0);
	bike->SetOwner(0);
	zoxPlayer* owner = game->GetPlayer(0);
	const int32_t local = game->GetLocalClientIDFromPlayer(owner);
	// A negative number means that the owner has no local view, and 0 is used. This and the owner
	// are settled before Spawn puts the bike into the level.
	owner->UpdatePlayer(local >= 0 ? local : 0);
	bike->Spawn();
	return bike;
}

void zoxGameModeSP::EndGame(int32_t) {
	zoxGame::cLocal->Restart();
}

void zoxGameModeSP::PlayerEnteredLevel(int32_t player, int32_t) {
	if (player != 0) {
		return;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	zoxPlayer* first = FirstPlayer();
	first->m_state = zoxPlayer::STATE_OUT_OF_LEVEL;
	game->SetPlayerActiveInGame(first->m_playerID);
	first->m_checkpointStatus.SetCurrentCheckpoint(0);
	first->m_checkpointStatus.SendPlayerToCheckpoint(first);
	// The clock starts when the player enters, so time spent loading the level is not part of the
	// completion time.
	m_dPlayedSeconds = 0.0;
}

double zoxGameModeSP::PlayedSeconds() {
	return m_dPlayedSeconds;
}

void zoxGameModeSP::PlayerExitedLevel(int32_t player, int32_t) {
	if (player != 0) {
		return;
	}
	if (zoxPlayer* leaving = zoxGame::cLocal->GetPlayer(0)) {
		leaving->m_checkpointStatus.Reset();
		leaving->DisconnectLevel();
	}
}

// Moves the checkpoint along with a living, visible bike. Deaths are not handled here but in Tick,
// which takes the life and respawns.
void zoxGameModeSP::CheckRespawn(int32_t index) {
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(index);
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike || bike->m_deathState != zoxPuppet::DEATH_ALIVE || (bike->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
		return;
	}
	player->m_checkpointStatus.UpdateCheckpoint(player, bike->m_vOrigin, bike->m_dwGroup);
}

void zoxGameModeSP::PlayerDied(zoxPlayer* player, zoxGameObject*) {
	const int32_t view = player ? zoxGame::cLocal->GetLocalClientIDFromPlayer(player) : -1;
	// Guards the index for GetViewHud: a null player or one without a local view changes no HUD.
	// RespawnPlayer takes the flag back.
	if (view >= 0 && view < zoxHud::VIEW_COUNT) {
		zoxGame::cHud->GetViewHud(view).m_bPlayerDied = true;
	}
}

bool zoxGameModeSP::RoundEnded() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	return level && level->HasLevelEnded();
}

void zoxGameModeSP::SetCountdown(float ticks) {
	// A limit of 0 or less (or not a number) is no limit: counting it
	// would end the game at once.
	if (!std::isfinite(ticks) || ticks <= 0.0f) {
		return;
	}
	m_fCountdown = ticks;
	m_bCountdownActive = true;
}

// Lives and gold --------------------------------------------------------------------------

void zoxGameModeSP::Message(const char* key) {
	zoxMorvaneGame::AddTopMessage(FirstPlayer(), key, zoxColor::green, MESSAGE_TICKS);
}

// Shows a count with the wording that fits it: 1 takes oneKey, any other number, 0 included, takes
// manyKey. The number replaces the named argument in the translated text, so with 3 lives
// "$lives$" becomes 3. The buffer holds the 10 digits of the largest 32-bit count and its
// terminator.
void zoxGameModeSP::ShowCount(const char* oneKey, const char* manyKey, const char* argument, uint32_t count) {
	char number[16];
	std::snprintf(number, sizeof(number), "%u", count);
	zoxDict arguments;
	arguments.SetAddAll(argument, number);
	const zoxStr text = zoxGame::cTranslation->TranslateStringWithArgs(count == 1 ? oneKey : manyKey, arguments);
	Message(text.c_str());
}

void zoxGameModeSP::AddExtraLife(bool quiet) {
	m_dwLives = StoredCount(static_cast<int64_t>(m_dwLives) + 1);
	zoxMorvaneGame::SFX().PlaySound(EXTRA_LIFE_SOUND, 1.0f, nullptr, zoxVec3(), 0, -1.0f);
	// A quiet life leaves out just the message; the sound above plays in either case.
	if (!quiet) {
		Message("$YOUVE_EARNED_EXTRA_LIFE");
	}
}

void zoxGameModeSP::GiveLife(bool quiet) {
	AddExtraLife(quiet);
}

void zoxGameModeSP::TakeLife() {
	// Set before the cheat test, so a death counts for the level even when it costs no life.
	m_bDiedThisLevel = true;
	if ((zoxGame::cLocal->GetCheatFlags() & CHEAT_INFINITELIVES) != 0) {
		return;
	}
	// The count holds the lives in reserve. From 3 it drops to 2 with the plural message, from 2
	// to 1 with the singular, and from 1 to 0 with the last-life message, and each time the player
	// returns. The game is over on the next death, which finds 0.
	if (m_dwLives > 0) {
		m_dwLives -= 1;
		if (m_dwLives == 0) {
			Message("$LAST_LIFE");
		} else {
			ShowCount("$ONE_LIFE_LEFT", "$LIVES_LEFT", "$lives$", m_dwLives);
		}
		return;
	}
	m_bGameOver = true;
	zoxPlayer* player = FirstPlayer();
	if (zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr) {
		player->m_voice.PlayVoice(bike, static_cast<zoxMorvaneGame::bikerSpeechFX_e>(SPEECH_GAME_OVER));
		// Takes the bike out of DEATH_RESPAWN, so its state no longer asks for a respawn once the
		// game is over.
		bike->m_deathState = DEATH_GAME_OVER;
	}
}

void zoxGameModeSP::GiveGoldBar() {
	if (zoxSocial::cAchievements) {
		zoxSocial::cAchievements->SetStat(0, "gold", 1, true);
	}
	m_dwGold = StoredCount(static_cast<int64_t>(m_dwGold) + 1);
	// The record counts the bars of this level, while m_dwGold is the running total that earns
	// lives.
	IntermissionInfo().goldCollected += 1;
	// The total is not reset, so each further multiple of GOLD_BARS_PER_LIFE earns another life.
	// The message for that life then takes the place of the bar count.
	if (m_dwGold % GOLD_BARS_PER_LIFE == 0) {
		AddExtraLife(false);
		return;
	}
	ShowCount("$YOU_HAVE_ONE_GOLD_BAR", "$YOU_HAVE_GOLD_BARS", "$bars$", m_dwGold);
}

void zoxGameModeSP::RespawnPlayer() {
	// Tick calls this directly after TakeLife, so the death that ended the game arrives here too
	// and must not bring the bike back.
	if (m_bGameOver) {
		return;
	}
	zoxPlayer* player = FirstPlayer();
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike) {
		return;
	}
	zoxGame::cHud->GetViewHud(0).m_bPlayerDied = false;
	// The checkpoint's restart point is preferred and the level's first start is the fallback.
	// Rotation and group always come from the same place as the origin, so the bike is not left
	// linked to the group where it died.
	if (const zoxMorvaneRestartPoint* point = player->m_checkpointStatus.current) {
		bike->m_vOrigin = point->origin;
		bike->SetRotation(point->forward.ToRotationFromUpVector(point->up));
		bike->SetAndLinkGroup(point->group);
	} else {
		// A level with neither a start nor a restart point is refused when
		// it loads (zoxChangeMorvaneLevel), so one of the two is there.
		zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
		if (!level || level->m_startPositions.Length() == 0) {
			zoxPlatform::Warn("zoxGameModeSP::RespawnPlayer: the level has no player start\n");
			return;
		}
		const levelStartPos_s& start = level->m_startPositions[0];
		bike->m_vOrigin = start.origin;
		bike->SetRotation(start.forward.ToRotationFromUpVector(start.up));
		bike->SetAndLinkGroup(start.group);
	}
	player->m_voice.PlayVoice(bike, static_cast<zoxMorvaneGame::bikerSpeechFX_e>(SPEECH_RESPAWN));
	player->Reborn();
}

// Ticks --------------------------------------------------------------------------------------

void zoxGameModeSP::KillRider(zoxPuppet* bike, const char* message) {
	// The reserve is emptied before the kill, so when this death reaches TakeLife it finds no life
	// and the game is over. The infinite lives cheat returns earlier there and still lets the
	// rider come back. Without a bike the lives are lost all the same.
	m_dwLives = 0;
	Message(message);
	if (bike) {
		bike->Kill(nullptr);
	}
}

// Works in two stages: m_fHeatRate moves toward HEAT_MAX or back toward 0, and m_fTemperature
// follows it. Levels whose trigger manager has no such variable have no heat at all.
void zoxGameModeSP::TickHeat(zoxPuppet* bike) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level || !level->m_cTriggerMgr.m_pDecreaseTemperatureVar) {
		return;
	}
	if (level->m_cTriggerMgr.CheckDecreaseTemperature()) {
		if (m_fHeatRate > 0.0f) {
			m_fHeatRate = zoxMath::IncMax(m_fHeatRate, HEAT_COOL_STEP, 0.0f);
		}
	} else {
		m_fHeatRate = zoxMath::IncMax(m_fHeatRate, HEAT_RISE_STEP, HEAT_MAX);
	}
	// The rate is the temperature's target, not its speed. At a rate of 40 a temperature of 30
	// climbs no higher than 40, and one of 50 sinks toward it, so the rider has time to react
	// after the rate turns.
	m_fTemperature = zoxMath::IncMax(m_fTemperature, TEMPERATURE_STEP, m_fHeatRate);
	if (m_fTemperature >= HEAT_MAX) {
		// Both values restart from 0; otherwise a rider brought back under the infinite lives
		// cheat would die of the same heat again. Lives are emptied before Kill, as in KillRider.
		m_fTemperature = 0.0f;
		m_fHeatRate = 0.0f;
		m_dwLives = 0;
		Message("$IF_YOU_CANT_TAKE_THE_HEAT");
		Message("$GET_OUT_OF_THE_KITCHEN");
		bike->Kill(nullptr);
	}
}

// Counts afresh by walking the object list, derived enemy classes included. An enemy counts for as
// long as it is in the list, whatever its condition.
uint32_t zoxGameModeSP::CountEnemies() {
	int32_t count = 0;
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		if (node->Owner()->InstanceOf(&zoxMorvaneEnemy::info)) {
			++count;
		}
	}
	return count;
}

void zoxGameModeSP::TickEnemyCountDown() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// The tick that finds the level's variable set only turns the countdown on and returns;
	// counting begins with the next one.
	if (!m_bEnemyCountdownActive) {
		const auto* variable = level ? level->m_cTriggerMgr.m_pEnemyCountVar : nullptr;
		if (variable && variable->value != 0) {
			InitEnemyCountDown();
		}
		return;
	}
	const uint32_t previous = m_dwEnemyCount;
	m_dwEnemyCount = CountEnemies();
	// Only the tick the last one goes: a level that starts with none, or a
	// count that stays at none, ends nothing.
	if (m_dwEnemyCount == 0 && previous != 0 && level) {
		level->m_cTriggerMgr.SetLevelEnd();
	}
}

// The order matters: the player's own tick comes before the tests of its bike, a finished game
// skips all the rules below, and a death is settled before the time limit and the defended object
// are looked at.
void zoxGameModeSP::Tick() {
	zoxGameLocal* game = zoxGame::cLocal;
	m_dPlayedSeconds += TickSeconds();
	if (zoxPlayer* first = FirstPlayer()) {
		first->Tick();
	}
	if (m_bGameOver) {
		m_fGameOverTimer = zoxMath::IncMax(m_fGameOverTimer, GAME_OVER_STEP, GAME_OVER_SECONDS);
		if (m_fGameOverTimer >= GAME_OVER_SECONDS) {
			game->SetPendingGameState(GAMESTATE_TITLESCREEN);
			zoxMorvaneProfile* profile = zoxGame::cProfile;
			// The stored profile is read back before the test, so the total compared is the saved
			// one and not one from the lost game. A total below FRESH_LIVES is raised to it, so
			// the next game does not begin with less.
			profile->Load();
			if (profile->GetIStat("stat.player.totallives") <= FRESH_LIVES - 1) {
				profile->SetStat("stat.player.totallives", FRESH_LIVES);
			}
		}
		return;
	}
	// Runs before the rules so that the HUD's counters show what the record holds on this tick.
	TickCrystals();
	zoxPuppet* bike = FirstBike();
	if (bike) {
		if (bike->m_deathState == zoxPuppet::DEATH_ALIVE) {
			TickHeat(bike);
		} else if (bike->m_deathState == zoxPuppet::DEATH_RESPAWN) {
			// TakeLife must come first, because RespawnPlayer relies on the m_bGameOver it may
			// set. Other death states wait until the bike reaches this one.
			TakeLife();
			RespawnPlayer();
		}
	}
	if (m_bCountdownActive) {
		m_fCountdown = zoxMath::IncMax(m_fCountdown, 1.0f, 0.0f);
		if (m_fCountdown <= 0.0f) {
			// Switched off before the kill, so a spent clock kills once. A countdown set to 3 goes
			// 2, 1, 0 and kills on the third tick.
			m_bCountdownActive = false;
			KillRider(bike, "$OUT_OF_TIME");
		}
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// A valid reference to an object no longer alive means the defence has failed.
	if (level && level->m_pDefendBGObject.IsValid() && !level->m_pDefendBGObject->m_bAlive) {
		KillRider(bike, "$OUT_OF_TIME");
		zoxMorvaneObject* defended = level->m_pDefendBGObject.Get();
		// The cast holds only for background objects, so the class is tested first; anything else
		// is just hidden.
		if (defended->InstanceOf(&zoxMorvaneBGObject::info)) {
			static_cast<zoxMorvaneBGObject*>(defended)->Explode();
		}
		defended->m_dwFlags |= zoxActor::FLAG_HIDDEN;
		// Clearing the reference ends the check, or the rider would be killed again on each
		// following tick.
		level->m_pDefendBGObject = nullptr;
	}
	TickEnemyCountDown();
}

void zoxGameModeSP::PausedTick() {
	// While paused, time, heat and countdowns stand still, since Tick alone advances them; the HUD
	// goes on updating.
	if (zoxGame::cLocal->IsPaused()) {
		zoxGame::cHud->Update();
	}
}

// HUD ------------------------------------------------------------------------------------------

void zoxGameModeSP::CountCampaignCrystals() {
	m_dwCrystalsElsewhere = 0;
	m_dwLevelBestCrystals = 0;
	m_dwCrystalsNeeded = 0;
	zoxMorvaneProfile* profile = zoxGame::cProfile;
	if (!profile) {
		return;
	}
	int32_t best = 0;
	if (const mapInfo_t* levelInfo = CurrentLevelInfo()) {
		int gold = 0, totalGold = 0, crystals = 0, totalCrystals = 0, secrets = 0, totalSecrets = 0;
		profile->GetLevelStatus(levelInfo->number, gold, totalGold, crystals, totalCrystals, secrets, totalSecrets);
		best = crystals;
	}
	m_dwLevelBestCrystals = StoredCount(best);
	// Leaves out this level's stored best so that TickCrystals can add the level back without
	// counting it twice. With 30 in total and a best of 4, 26 lie elsewhere; a run with 3 still
	// shows 30, and one with 6 shows 32.
	m_dwCrystalsElsewhere = StoredCount(static_cast<int64_t>(profile->GetTotalCrystalsFound()) - best);
	// The nearest of the levels crystals keep shut, as the level select names it.
	const int32_t levels = profile->GetTotalSinglePlayerLevels();
	for (int32_t number = 0; number < levels; ++number) {
		const mapInfo_t* level = zoxMorvaneGame::GetSinglePlayerLevelInfo(number);
		// Open levels and those that ask for no crystals are passed over. If two closed ones need
		// 40 and 25, the result is 25; it stays 0 when none is left.
		if (!level || level->minCrystals <= 0 || profile->IsLevelUnlocked(level)) {
			continue;
		}
		const uint32_t needed = static_cast<uint32_t>(level->minCrystals);
		if (m_dwCrystalsNeeded == 0 || needed < m_dwCrystalsNeeded) {
			m_dwCrystalsNeeded = needed;
		}
	}
	TickCrystals();
}

// Copies the record's signed counts into the unsigned members the HUD points at.
// CountCampaignCrystals also calls it, so the counters are current before the widgets are made.
void zoxGameModeSP::TickCrystals() {
	const intermissionInfo_s& record = IntermissionInfo();
	m_dwCrystals = StoredCount(record.crystalsFound);
	m_dwLevelCrystals = StoredCount(record.crystalsTotal);
	// The level's best counts once: a replay adds only what it finds beyond it.
	m_dwCampaignCrystals =
		StoredCount(static_cast<int64_t>(m_dwCrystalsElsewhere) + std::max(m_dwLevelBestCrystals, m_dwCrystals));
}

void zoxGameModeSP::SetupPlayerHudWidgets() {
	zoxGameLocal* game = zoxGame::cLocal;
	// Comes before the widgets because the campaign counters need the profile's figures, which
	// Tick does not fetch again.
	CountCampaignCrystals();
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		zoxGame::cHud->SetPlayer(local);
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		zoxPlayer* player = game->GetClientPlayer(local);
		auto add = [local](const zoxHudWidgetPtr& widget) { return zoxHud::AddWidget(local, widget); };
		const zoxHudWidgetPtr triggerMsg = zoxHud::Make<zoxMorvaneHudTriggerMsg>(local, player);
		add(triggerMsg);
		player->m_pTriggerMsg = static_cast<zoxMorvaneHudTriggerMsg*>(triggerMsg.Get());
		add(zoxHud::Make<zoxMorvaneHudDigitalClock>(local, player, 448.0f, 320.0f, zoxColor::red, m_fCountdown));
		add(zoxHud::Make<zoxMorvaneHudThermo>(local, player, 448.0f, 320.0f, m_fTemperature));
		// The status widgets get addresses, not values, so the counters follow the members without
		// a call from the rules. Crystal rows get a second address for the number to compare with.
		add(zoxHud::Make<statusCount_t>(local, player, "$LIVES", statusCount_t::LABEL_FIRST, 32.0f, 32.0f, 48.0f,
			&m_dwLives, STATUS_STYLES));
		add(zoxHud::Make<statusCount_t>(local, player, "$GOLD", statusCount_t::LABEL_FIRST, 32.0f, 40.0f, 48.0f,
			&m_dwGold, STATUS_STYLES));
		// The last level opens on the crystals found: the player keeps count,
		// the level's and the campaign's toward what it needs.
		add(zoxHud::Make<statusCount_t>(local, player, "$CRYSTALS", statusCount_t::LABEL_FIRST, 32.0f, 48.0f, 48.0f,
			&m_dwCrystals, STATUS_STYLES, &m_dwLevelCrystals));
		add(zoxHud::Make<statusCount_t>(local, player, "$CRYSTALS_CAMPAIGN", statusCount_t::LABEL_FIRST, 32.0f, 56.0f,
			48.0f, &m_dwCampaignCrystals, STATUS_STYLES, &m_dwCrystalsNeeded));
		add(zoxHud::Make<zoxMorvaneHudNMETracker>(local, player));
		add(zoxHud::Make<zoxMorvaneHudDefendObjTracker>(local, player));
		player->m_bossBar = add(zoxHud::Make<zoxMorvaneHudQelBossBar>(local, 0));
		player->m_bossBar2 = add(zoxHud::Make<zoxMorvaneHudQelBossBar>(local, 1));
	}
	// A loaded game whose enemy countdown runs has its counter again.
	if (m_bEnemyCountdownActive) {
		AddEnemyCounter();
	}
}

void zoxGameModeSP::AddEnemyCounter() {
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		// This can run in the middle of a level, from TickEnemyCountDown, so the view is selected
		// again for each active player.
		zoxGame::cHud->SetPlayer(local);
		zoxPlayer* player = game->GetClientPlayer(local);
		const zoxHudWidgetPtr triggerMsg = zoxHud::Make<zoxMorvaneHudTriggerMsg>(local, player);
		zoxHud::AddWidget(local, triggerMsg);
		player->m_pTriggerMsg = static_cast<zoxMorvaneHudTriggerMsg*>(triggerMsg.Get());
		zoxHud::AddWidget(local, zoxHud::Make<statusCount_t>(local, player, "$ENEMIES", statusCount_t::LABEL_FIRST,
			32.0f, 64.0f, 48.0f, &m_dwEnemyCount, STATUS_STYLES));
	}
}

void zoxGameModeSP::InitEnemyCountDown() {
	// A second call does nothing, so the counter is not added twice to the same HUD.
	if (m_bEnemyCountdownActive) {
		return;
	}
	m_bEnemyCountdownActive = true;
	AddEnemyCounter();
}

// Saves ---------------------------------------------------------------------------------------

void zoxGameModeSP::Serialize(zoxArchive& archive) {
	zoxGameMode::Serialize(archive);
	const auto flag = [](bool value) { return static_cast<int32_t>(value ? 1 : 0); };
	// These eight values must keep the order and types that Deserialize reads, since they carry no
	// names. Flags go out as 0 or 1. Heat, temperature and the played time are not saved and
	// restart from 0 on loading.
	archive.AddValue(m_dwLives);
	archive.AddValue(m_dwGold);
	archive.AddValue(m_dwEnemyCount);
	archive.AddValue(flag(m_bGameOver));
	archive.AddValue(m_fCountdown);
	archive.AddValue(flag(m_bCountdownActive));
	archive.AddValue(flag(m_bEnemyCountdownActive));
	archive.AddValue(m_fGameOverTimer);
	const intermissionInfo_s& record = IntermissionInfo();
	// The record goes into an archive of its own, so Deserialize can leave it untouched when that
	// chunk does not open. Its 13 values have a fixed order as well.
	zoxArchive nested;
	nested.Init();
	const int32_t values[] = {record.kills, record.enemies, record.secretsFound, record.secretsTotal,
		record.goldCollected, record.goldTotal, record.crystalsFound, record.crystalsTotal, record.hours,
		record.minutes, record.seconds, record.level, flag(record.complete)};
	for (int32_t value : values) {
		nested.AddValue(value);
	}
	archive.AddArchive(nested);
}

void zoxGameModeSP::Deserialize(zoxArchive& archive) {
	zoxGameMode::Deserialize(archive);
	uint32_t lives = 0;
	uint32_t gold = 0;
	int32_t enemies = 0;
	int32_t gameOver = 0;
	float countdown = 0.0f;
	int32_t countdownActive = 0;
	int32_t enemyCountdown = 0;
	float gameOverTimer = 0.0f;
	// Read into locals first, so no stored value reaches a member before it has been checked.
	archive.NextValues(lives, gold, enemies, gameOver, countdown, countdownActive, enemyCountdown, gameOverTimer);
	// A count read as signed: a negative one is a damaged save, not four
	// billion lives.
	m_dwLives = StoredCount(static_cast<int32_t>(lives));
	m_dwGold = StoredCount(static_cast<int32_t>(gold));
	m_dwEnemyCount = StoredCount(enemies);
	// Only a stored 1 counts as true, here and for the other flags; any other number reads as
	// false.
	m_bGameOver = gameOver == 1;
	m_fCountdown = StoredClock(countdown, static_cast<float>(ARCHIVE_MAX_COUNTER));
	// Tested after the clock has been corrected. A stored time that is not a number becomes 0, and
	// an active countdown at 0 would kill the rider on the first tick.
	m_bCountdownActive = countdownActive == 1 && m_fCountdown > 0.0f;
	m_fGameOverTimer = StoredClock(gameOverTimer, GAME_OVER_SECONDS);
	m_fHeatRate = 0.0f;
	m_fTemperature = 0.0f;
	m_dPlayedSeconds = 0.0;
	intermissionInfo_s& record = IntermissionInfo();
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) == ARCHIVE_OK) {
		int32_t complete = 0;
		nested.NextValues(record.kills, record.enemies, record.secretsFound, record.secretsTotal,
			record.goldCollected, record.goldTotal, record.crystalsFound, record.crystalsTotal, record.hours,
			record.minutes, record.seconds, record.level, complete);
		record.complete = complete == 1;
	}
	// Neither the level's name nor the unlocked levels are in the save, so what an earlier game
	// left there is removed.
	record.levelName.Clear();
	record.unlockedLevels.Empty();
	// The counter is part of the HUD the loaded game builds.
	m_bEnemyCountdownActive = enemyCountdown == 1;
}
