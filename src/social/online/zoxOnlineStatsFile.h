#pragma once
/*
  The offline service's statistics file ("onlinestats.txt" in the user
  folder): one record a line, fields separated by single spaces,
    stat <name> <value>      a signed 32-bit statistic
    ach <key> <unixtime>     an unlocked achievement and when (seconds since 1970)
  Names and keys are 1 to MAX_NAME_LENGTH characters of letters, digits, "_",
  "-" and "."; each appears once. Empty lines are skipped; a "\r" before the
  line end is allowed. The writer emits the same form, sorted by name.

  ParseStatsFile is pure (bytes in, record or error out): the offline
  service, its tests and the fuzz target share it. The error names the line
  and the field; the caller adds the file name.
*/
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace zoxOnline {

struct statsFile_s {
	std::map<zoxStr, int32_t> stats;
	std::map<zoxStr, uint32_t> achievements;
};

inline constexpr int32_t MAX_STAT_NAME_LENGTH = 64;
// Larger files are refused whole: the game keeps a few dozen records.
inline constexpr size_t MAX_STATS_FILE_SIZE = 65536;

bool ParseStatsFile(const char* bytes, size_t length, statsFile_s& out, zoxStr& error);
zoxStr WriteStatsFile(const statsFile_s& file);
// A name or key the file can hold.
bool IsStatName(const char* name);

}
