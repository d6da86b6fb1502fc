#pragma once
/*
  zoxMorvaneTextMgr: the level's numbered text messages, shown by the
  level's logic to the local players. The texts come from the level's TXT
  file, one message per line, in up to five languages (the level's folder
  for English, its "fr", "de", "it" and "es" folders for the others); the
  MSG file says for each message whether it shows only once.

  - Lines are split at line feeds; empty lines make no message (consecutive
    breaks are one separator) and a carriage return stays in its message.
  - A message without a MSG record never shows: the MSG file is the list of
    messages the logic may show.
  - The language is g_language's; a value outside 0-4, or a language without
    lines, shows English; a message beyond the lines shows as "\n".
  - A shown message goes to the level-message box of every local player in
    play with its bike, with the key placeholders "$key_rear_view$",
    "$key_automap$" and "$keys$" filled, plays sound 39 and is echoed in
    green to the console; in a network game nothing shows (the arenas
    are levels too, and their logic still runs). Messages are remembered
    in the order first shown; the browsing operations show them again
    (sound and boxes, no console).
  - A second LoadText replaces a language's lines with the new file's.

  The MSG file is read by the pure ReadMsgInfo, shared with the fuzz target.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneSoundRefs.h"

#include <cstddef>
#include <cstdint>

class zoxFilePath;

struct textMsgInfo_t {
	// Shown already, and once-only.
	bool bShown = false;
	// Position in the order of first showing; -1 while never shown.
	int32_t shownOrder = -1;
	// Nonzero: shown at most once.
	int32_t showOnce = 0;
	int32_t index = 0;
};

enum msgFileResult_e {
	MSGFILE_OK,
	// Another magic or version.
	MSGFILE_INCOMPATIBLE,
	// Ours, but shorter than its count says; the error names the file.
	MSGFILE_DAMAGED,
};

class zoxMorvaneTextMgr {
public:
	static constexpr int32_t LANGUAGE_COUNT = 5;
	static constexpr uint32_t MSG_VERSION = 1;
	static constexpr int32_t SHOW_SOUND = zoxMorvaneSoundRefs::SOUND_LEVEL_MESSAGE;

	struct language_s {
		// The messages, pointing into buffer.
		zoxArray<const char*> lines{64};
		// The whole file with a closing zero, cut into lines in place.
		zoxStaticArray<char> buffer;
	};

	zoxMorvaneTextMgr() = default;
	zoxMorvaneTextMgr(const zoxMorvaneTextMgr&) = delete;
	zoxMorvaneTextMgr& operator=(const zoxMorvaneTextMgr&) = delete;

	// Each language's TXT file beside path (languages 1-4 in their folder);
	// a missing or empty file leaves the language as it was. Always true.
	bool LoadText(const zoxFilePath& path);
	// The MSG file: the message records, shown counts back to 0. False with
	// a warning when it is missing, not ours or cut short (no records then).
	bool LoadMsgInfo(const zoxStr& path);
	void TriggerTextMsg(unsigned index);
	// In the chosen language; "\n" for a message it has no line for.
	const char* GetMessage(unsigned index) const;
	void DisplayOldTextMsg() const;
	// After a save is loaded: the level's opening message (the first) shows
	// again, once-only or not, so a player coming back is told where they are;
	// echoed to the console and kept for browsing as a first showing is.
	void RemindOpening();
	void NextTextMsg();
	void LastTextMsg();

	// The language the messages show in now (see above).
	int32_t ChosenLanguage() const;
	// Pure: the records of a MSG file, or an error naming path.
	static msgFileResult_e ReadMsgInfo(const uint8_t* data, size_t size, const char* path,
		zoxArray<textMsgInfo_t>& records, zoxStr& error);
	// Pure: cuts text (zero-terminated, size bytes before the zero) into its
	// non-empty lines in place.
	static void SplitLines(char* text, size_t size, zoxArray<const char*>& lines);

	language_s m_languages[LANGUAGE_COUNT];
	zoxArray<textMsgInfo_t> m_msgInfo;
	int32_t m_numShown = 0;
	int32_t m_browseIndex = 0;
};

// Hands a level message (UTF-8) to the level-message box of each local
// player in play with its bike, placeholders filled.
void MessagePlayers(const char* text);
