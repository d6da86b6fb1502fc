#pragma once
/*
  zoxMorvaneGame: the game module's static services, the one place game code
  reaches module-wide state and the definition tables from:
  - NearestFiltering: the module's copy of `r_nearestFiltering`, as the
    listeners of "OnFilterChange" left it;
  - GetLevel: the pointer of the loaded level (empty when none);
  - the definition lookups: each answers a record that stays at its address
    for the whole run, or null when the table has no such entry. They print
    nothing; the caller decides what a missing entry means.

  Threads: game thread, and menu code on the main thread while the game
  thread is idle.
*/
#include "framework/zoxUniquePtr.h"

#include <cstdint>

class zoxEnemyInfoDefinition;
class zoxMorvaneLevel;
struct enemyInfo_s;

class zoxMorvaneGame {
public:
	static bool NearestFiltering();
	static zoxUniquePtr<zoxMorvaneLevel>& GetLevel();

	// The enemy kind of that number (the level's enemy type), or null.
	static const enemyInfo_s* GetEnemyInfo(int32_t type);
	// The whole enemy table, for walks over every kind.
	static zoxEnemyInfoDefinition* GetEnemyInfoDefs();
};
