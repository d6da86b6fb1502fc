#pragma once
/*
  zoxTranslation: text shown to the player. Code and data write such text as
  a key beginning with "$" ("$mp_lobby_connectingelps"); it is translated
  when shown, into the language of `g_language` (0 English, 1 French,
  2 German, 3 Italian, 4 Spanish), or the system language when the setting is
  outside 0-4: detected once and stored in the setting.

  Each language has one file, "localization/" + its name from
  g_pLocalizationFiles, read once at "OnGameStart" through the parser
  (preprocessed). Its grammar:
  - name = "text": the name maps to the string's number, which is the count
    of strings read before it;
  - a string after no name (alone, or after a bare "=") is stored as well and
    is reachable by number only;
  - inside strings \\, \n, \r and \t are a backslash, a line feed, a carriage
    return and a tab; any other escaped character loses its backslash;
  - other tokens between entries are skipped; a name not followed by "=",
    or "=" not followed by a string, is the parser's error "Malformed string
    identifier assignment", which refuses that copy of the file (the copy
    beneath it is read instead, see zoxTranslationLocal).
  A name defined twice maps to its later string.

  Lookups never fail loudly: a missing key or number shows the text as it
  was written, "$" included; "$str_<n>" is looked up by number n. Names are
  case-sensitive. A missing language file leaves that language empty.

  The tables are owned here and filled once; no virtual destructor (the one
  implementation is a static object that lives for the whole process).

  Threads: loading on the main thread at game start; lookups from the game
  thread and from menu code on the main thread, never at once.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <cstddef>
#include <cstdint>

class zoxDict;
class zoxLexer;

enum languages_t : int32_t {
	LANGUAGE_ENGLISH = 0,
	LANGUAGE_FRENCH = 1,
	LANGUAGE_GERMAN = 2,
	LANGUAGE_ITALIAN = 3,
	LANGUAGE_SPANISH = 4,
	LANGUAGE_COUNT = 5,
};

// File names of the languages, in language order.
extern const char* const g_pLocalizationFiles[LANGUAGE_COUNT];

// What a key name maps to: its string's number, and that string's text,
// kept beside the number so that a lookup by name touches one record (the
// strings never change once read, so the text stays where it is).
struct localizedName_s {
	int32_t number;
	const char* text;
};

// Key names -> what they map to, searched by plain text. Menus and the HUD
// look names up every frame, so the table is laid out for the look-up: an
// open-addressed index of slots (a tag of the name's hash, where the name's
// bytes lie and how many, and the value's place; at most half full, probed
// in turn) over the names' bytes packed in one block and the values packed
// in another. A look-up reads a slot, then the name's bytes and the value at
// once, where a chained map walks nodes and texts scattered over the heap.
// The hash is the standard library's over the name's bytes. Adding a name
// that is there already replaces its value: the later entry wins.
class localizedNames_t {
public:
	localizedNames_t() = default;
	localizedNames_t(const localizedNames_t&) = delete;
	localizedNames_t& operator=(const localizedNames_t&) = delete;
	~localizedNames_t();

	void Add(const zoxStr& name, const localizedName_s& value);
	// The value of that name, or null (also for a null name).
	const localizedName_s* Find(const char* name) const;
	void Empty();
	uint32_t Count() const { return m_dwCount; }
	// The name (its bytes, not terminated, and their count) and value of
	// entry index, 0 to Count() - 1, in the order the names were first added.
	const char* NameAt(uint32_t index, uint32_t& length) const {
		length = m_pNameLengths[index];
		return m_pText + m_pNameOffsets[index];
	}
	const localizedName_s& ValueAt(uint32_t index) const { return m_pEntries[index]; }

private:
	struct slot_s {
		uint32_t tag;
		uint32_t length;
		// Where the name starts in m_pText.
		uint32_t offset;
		// The value's index + 1; 0 marks a free slot.
		uint32_t entry;
	};
	// The slot holding an equal name, or the free slot where it would go.
	slot_s* SlotOf(const char* name, size_t length, uint64_t hash) const;
	void GrowSlots();

	// Blocks of the C heap, grown by doubling.
	localizedName_s* m_pEntries = nullptr;
	// Where each entry's name starts in m_pText, and its length.
	uint32_t* m_pNameOffsets = nullptr;
	uint32_t* m_pNameLengths = nullptr;
	uint32_t m_dwCount = 0;
	uint32_t m_dwEntryCapacity = 0;
	char* m_pText = nullptr;
	size_t m_textUsed = 0;
	size_t m_textCapacity = 0;
	slot_s* m_pSlots = nullptr;
	// Slot count - 1 (a power of two less one); 0 with no slots.
	uint64_t m_qwMask = 0;
};

// The strings of one language and the names that point into them.
struct localizationTable_s {
	// A string's number is its index.
	zoxArray<zoxStr> strings{64};
	// Key name (without "$") -> its string.
	localizedNames_t names;

	void Empty();
	// The string of that number, or null.
	const char* String(int32_t number) const;
	// The string the name maps to, or null.
	const char* Named(const char* name) const;
};

class zoxTranslation {
public:
	// The string of that number in the current language; null when out of range.
	virtual const char* GetString(int32_t number) = 0;
	// The string of that name in the current language; null when unknown.
	virtual const char* GetString(const char* name) = 0;
	// "$str_<n>" by number, "$<name>" by name, anything else unchanged; a
	// failed lookup answers text itself. Null reads as "".
	virtual const char* TranslateString(const char* text) = 0;
	// TranslateString, converted to the fonts' Windows-1252 bytes.
	virtual zoxStr TranslateStringFromUTF8(const char* text) = 0;
	// TranslateString, then each argument's key replaced by its value
	// everywhere, keys in the dictionary's order.
	virtual zoxStr TranslateStringWithArgs(const char* text, const zoxDict& arguments) = 0;

	// The current language number (see above); detects the system language
	// the first time the setting is out of range.
	static int32_t GetLanguage();
	// The language of a system language code ("fr-FR" in any case; a code
	// must match whole); English for null or any other code.
	static int32_t LanguageFromCode(const char* code);
	// The language a player names: its number ("1"), its English name
	// ("french", any case), its two-letter code ("fr") or its system code
	// ("fr-FR"); -1 for anything else.
	static int32_t LanguageFromName(const char* text);
	// The names LanguageFromName takes, for messages: "english (en, 0), ...".
	static const char* LanguageNames();

	// The error of a string that is not UTF-8 (a file saved as Latin-1).
	static constexpr const char* NOT_UTF8 = "text is not UTF-8 (saved as Latin-1?)";

	// Reads entries from the lexer to the end of its text into table; a
	// malformed entry, or a string that is not UTF-8, is reported through
	// the lexer's parser and ends the reading.
	static void ParseEntries(zoxLexer* lexer, localizationTable_s& table);
	// The pure reader: the bytes of one file (not preprocessed) into table.
	// False with the parser's message in error when an entry is malformed.
	static bool ParseText(const char* name, const uint8_t* bytes, size_t size, localizationTable_s& table,
		zoxStr& error);

	const localizationTable_s& Table(int32_t language) const { return m_tables[language]; }

protected:
	zoxTranslation() = default;
	~zoxTranslation() = default;

	localizationTable_s m_tables[LANGUAGE_COUNT];
};

namespace zoxGame {
extern zoxTranslation* cTranslation;
}
