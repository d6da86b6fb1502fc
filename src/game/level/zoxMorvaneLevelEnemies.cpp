// The level's enemies: the enemy file's placements made into enemies at
// load, their leaders linked once all are there, and the two events of the
// level's logic that reach an enemy by its record number.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "platform/zoxPlatformApp.h"

levelEnemyImports_s zoxMorvaneLevel::s_enemyImports;

bool zoxMorvaneLevel::LoadEnemies(const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	// The enemies find their rooms through the game's level; a level loaded
	// beside it (a tool's check) has no enemy file to spawn.
	zoxAssert(zoxMorvaneGame::GetLevel().IsValid() && "zoxMorvaneGame::GetLevel().IsValid()");
	zoxArray<enemyFileRecord_s> records;
	zoxArray<enemyFileWarning_s> warnings;
	zoxStr error;
	const enemyFileResult_e result = zoxMorvaneEnemyFile::Read(data, static_cast<size_t>(size), path.c_str(),
		GroupCount(), records, warnings, error);
	zoxFree(data);
	if (result == ENEMYFILE_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - Incompatible NME file %s\n", path.c_str());
		return false;
	}
	if (result != ENEMYFILE_OK) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s; no enemies\n", error.c_str());
		return false;
	}
	for (const enemyFileWarning_s& warning : warnings) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadEnemies - %s%s\n", warning.text.c_str(),
			warning.why == ENEMYREFUSED_LEADER_DROPPED || warning.why == ENEMYREFUSED_MISSING_RECORDS
				? ""
				: "; the enemy is left out");
	}
	if (s_enemyImports.spawn) {
		s_enemyImports.spawn(records);
	}
	return true;
}

void zoxMorvaneLevel::EnableEnemy(unsigned index) {
	if (s_enemyImports.enable) {
		s_enemyImports.enable(index);
	}
}

void zoxMorvaneLevel::SetEnemyAnimSeq(unsigned index, unsigned sequence, float rate) {
	if (s_enemyImports.setAnimSeq) {
		s_enemyImports.setAnimSeq(index, sequence, rate);
	}
}
