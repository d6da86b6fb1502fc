#pragma once
/*
  zoxMorvaneMissionTextMgr: the display name and description of each level,
  from the level's mission text file ("levels/<name>/<name>.mis": the first
  line is the name, the rest the description, "~" where a line breaks). A
  translated copy in the language folder of g_language ("fr", "de", "it",
  "es" below the level's folder) is read instead when the data holds one.

  Every text read is kept for the rest of the process under the path it was
  read from, so menus, the profile, the level loader and the restore of a
  saved level can ask at any time; a record is never changed or dropped,
  also when the file or the language changes. A missing file gives the file
  name as the name and "$no_desc_available" as the description, silently.

  The one manager is the static cMgr. Keys ("$...") are returned as stored;
  the caller translates them.

  Threads: game thread, and menu handlers while the game thread is idle;
  no lock.
*/
#include "framework/zoxFilePath.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <cstddef>
#include <cstdint>

struct mapInfo_t;

struct zoxMorvaneMissionText {
	// The file the text came from (the language copy when one was used).
	zoxFilePath path;
	zoxStr name;
	zoxStr description;
};

class zoxMorvaneMissionTextMgr {
public:
	static constexpr const char* NO_DESCRIPTION = "$no_desc_available";

	// The cached record of the mission text file path in the current
	// language, read on the first request. Never null; lives until exit.
	const zoxMorvaneMissionText* LoadMissionText(const zoxFilePath& path);
	// The same for a level definition: "levels/<file>/<file>.mis". Null for
	// a null definition.
	const zoxMorvaneMissionText* LoadMissionText(const mapInfo_t* info);
	// The name a player reads for a level given by its file name ("alpha")
	// or its path ("levels/alpha/alpha"), translated: the level's one name
	// on every screen and list. Empty for no name.
	zoxStr DisplayName(const char* level);
	// Every level of the single-player list, then of the multiplayer list.
	void PrecacheLevels();

	// The name and description from a file's bytes (pure): the name up to
	// the first carriage return or line feed, the description from two
	// characters after it with "~" as a line break; a zero byte ends the text.
	static void ParseText(const uint8_t* data, size_t size, zoxStr& name, zoxStr& description);
	// The language folder of a g_language value, or null for none.
	static const char* LanguageFolder(int32_t language);

	static zoxMorvaneMissionTextMgr cMgr;

	zoxTMap<zoxMorvaneMissionText, zoxStr, zoxStr> m_texts;
};
