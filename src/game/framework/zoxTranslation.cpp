// The translation tables and the localisation file reader: pure code over
// text, shared by the game, the data lint and the fuzzer.
#include "game/framework/zoxTranslation.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <strings.h>

// Indexed by language number, so the order must match the code and name tables below.
const char* const g_pLocalizationFiles[LANGUAGE_COUNT] = {
	"loc_english.txt",
	"loc_french.txt",
	"loc_german.txt",
	"loc_italian.txt",
	"loc_spanish.txt",
};

namespace {

// System language codes of languages 1-4; anything else is English.
const char* const systemLanguageCodes[LANGUAGE_COUNT] = {nullptr, "fr-FR", "de-DE", "it-IT", "es-ES"};

// What players call the languages, in language order.
const char* const languageNames[LANGUAGE_COUNT] = {"english", "french", "german", "italian", "spanish"};
const char* const languageShortCodes[LANGUAGE_COUNT] = {"en", "fr", "de", "it", "es"};

constexpr char malformedEntry[] = "Malformed string identifier assignment";

// Strict UTF-8: every sequence whole, shortest form, no surrogates, nothing
// above U+10FFFF. A Latin-1 letter on its own is a lead byte without its
// continuation.
bool IsUTF8(const char* text, size_t length) {
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
	for (size_t i = 0; i < length;) {
		const unsigned char c = bytes[i];
		size_t count = 0;
		uint32_t code = 0;
		if (c < 0x80) {
			i += 1;
			// C0 and C1 could only begin overlong forms and F5 upward would exceed U+10FFFF, so
			// they reach the refusal below, as does a stray continuation byte.
			continue;
		} else if (c >= 0xC2 && c <= 0xDF) {
			count = 1;
			code = c & 0x1F;
		} else if (c >= 0xE0 && c <= 0xEF) {
			count = 2;
			code = c & 0x0F;
		} else if (c >= 0xF0 && c <= 0xF4) {
			count = 3;
			code = c & 0x07;
		} else {
			return false;
		}
		for (size_t k = 1; k <= count; ++k) {
			// The length test comes first, so a sequence cut off by the end is refused without
			// reading past it.
			if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) {
				return false;
			}
			// Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, U+00E9.
			code = (code << 6) | (bytes[i + k] & 0x3F);
		}
		// The lead byte alone does not rule out every overlong form: E0 80 AF decodes to 2F, below
		// 800, and is refused here.
		const uint32_t lowest = count == 1 ? 0x80 : count == 2 ? 0x800 : 0x10000;
		if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
			return false;
		}
		i += count + 1;
	}
	return true;
}

}

// ---------------------------------------------------------------------------
// Names

namespace {

uint64_t NameHash(const char* name, size_t length) {
	return std::hash<std::string_view>{}(std::string_view(name, length));
}

// The C heap, as the arrays use: the tables are static objects that may
// outlive the tagged heaps.
template <typename T>
T* Regrow(T* block, size_t count) {
	// The block may move and its bytes are copied as they are, so T must be trivially copyable and
	// earlier pointers into the block must not be used again.
	T* grown = static_cast<T*>(std::realloc(block, count * sizeof(T)));
	if (grown == nullptr) {
		std::abort();
	}
	return grown;
}

}

localizedNames_t::~localizedNames_t() {
	Empty();
}

// Answers the slot holding the name or, failing that, the free slot where it belongs. The low bits
// of the hash choose the start and the high 32 bits are the tag, which spares most text
// comparisons. The slots must exist and one must be free, or the probe would not end.
localizedNames_t::slot_s* localizedNames_t::SlotOf(const char* name, size_t length, uint64_t hash) const {
	const uint32_t tag = static_cast<uint32_t>(hash >> 32);
	for (uint64_t i = hash & m_qwMask;; i = (i + 1) & m_qwMask) {
		slot_s& slot = m_pSlots[i];
		if (slot.entry == 0) {
			return &slot;
		}
		if (slot.tag == tag && slot.length == length && std::memcmp(m_pText + slot.offset, name, length) == 0) {
			return &slot;
		}
	}
}

void localizedNames_t::GrowSlots() {
	const uint64_t previousCount = m_pSlots ? m_qwMask + 1 : 0;
	const uint64_t count = previousCount == 0 ? 64 : previousCount * 2;
	slot_s* const previous = m_pSlots;
	// Zeroed memory marks each slot free, which is why entry holds the index plus one.
	m_pSlots = static_cast<slot_s*>(std::calloc(count, sizeof(slot_s)));
	if (m_pSlots == nullptr) {
		std::abort();
	}
	m_qwMask = count - 1;
	for (uint64_t i = 0; i < previousCount; ++i) {
		const slot_s& old = previous[i];
		if (old.entry != 0) {
			// A slot keeps only the upper half of the hash, while its place depends on the lower
			// bits, so the hash is made again from the stored name.
			const uint64_t hash = NameHash(m_pText + old.offset, old.length);
			*SlotOf(m_pText + old.offset, old.length, hash) = old;
		}
	}
	std::free(previous);
}

void localizedNames_t::Add(const zoxStr& name, const localizedName_s& value) {
	// At most half full, so that a miss ends at a free slot soon.
	if (m_pSlots == nullptr || (uint64_t(m_dwCount) + 1) * 2 > m_qwMask + 1) {
		// Growing must come before the lookup, because it frees the slots a found pointer would
		// point into. The 33rd name needs 66 against 64 slots, so they double to 128.
		GrowSlots();
	}
	const size_t length = static_cast<size_t>(name.Length());
	const uint64_t hash = NameHash(name.c_str(), length);
	slot_s* slot = SlotOf(name.c_str(), length, hash);
	if (slot->entry != 0) {
		// A repeated name keeps its index and stored text; only the value changes, so the last
		// definition wins.
		m_pEntries[slot->entry - 1] = value;
		return;
	}
	if (m_dwCount == m_dwEntryCapacity) {
		// The three arrays share one capacity and one index, so they must grow together.
		m_dwEntryCapacity = m_dwEntryCapacity == 0 ? 64 : m_dwEntryCapacity * 2;
		m_pEntries = Regrow(m_pEntries, m_dwEntryCapacity);
		m_pNameOffsets = Regrow(m_pNameOffsets, m_dwEntryCapacity);
		m_pNameLengths = Regrow(m_pNameLengths, m_dwEntryCapacity);
	}
	if (m_textUsed + length > m_textCapacity) {
		// One doubling may not do: with 1000 of 1024 bytes used, a name of 1500 needs 2500, so the
		// capacity goes through 2048 to 4096.
		while (m_textUsed + length > m_textCapacity) {
			m_textCapacity = m_textCapacity == 0 ? 1024 : m_textCapacity * 2;
		}
		m_pText = Regrow(m_pText, m_textCapacity);
	}
	// Names lie end to end without terminators, found by offset and length; offsets stay right
	// when the text block moves.
	std::memcpy(m_pText + m_textUsed, name.c_str(), length);
	m_pEntries[m_dwCount] = value;
	m_pNameOffsets[m_dwCount] = static_cast<uint32_t>(m_textUsed);
	m_pNameLengths[m_dwCount] = static_cast<uint32_t>(length);
	*slot = slot_s{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(length), static_cast<uint32_t>(m_textUsed),
		m_dwCount + 1};
	m_textUsed += length;
	++m_dwCount;
}

// The result points into the entry array, so a later Add may move it and Empty frees it. Null
// means an unknown name, a null name or an empty table.
const localizedName_s* localizedNames_t::Find(const char* name) const {
	if (name == nullptr || m_pSlots == nullptr) {
		return nullptr;
	}
	const size_t length = std::strlen(name);
	const slot_s* slot = SlotOf(name, length, NameHash(name, length));
	return slot->entry != 0 ? &m_pEntries[slot->entry - 1] : nullptr;
}

// Everything returns to its starting state, so names can be added again afterwards and a second
// call does no harm.
void localizedNames_t::Empty() {
	std::free(m_pNameOffsets);
	std::free(m_pNameLengths);
	m_pNameOffsets = nullptr;
	m_pNameLengths = nullptr;
	std::free(m_pEntries);
	std::free(m_pText);
	std::free(m_pSlots);
	m_pEntries = nullptr;
	m_pText = nullptr;
	m_pSlots = nullptr;
	m_dwCount = 0;
	m_dwEntryCapacity = 0;
	m_textUsed = 0;
	m_textCapacity = 0;
	m_qwMask = 0;
}

// ---------------------------------------------------------------------------
// Tables

void localizationTable_s::Empty() {
	// The named entries hold text pointers obtained from the strings, so both are emptied
	// together.
	strings.Empty();
	names.Empty();
}

// Numbers count named and unnamed strings alike from 0, in the order they were added; one outside
// the table gives null.
const char* localizationTable_s::String(int32_t number) const {
	if (number < 0 || static_cast<uint32_t>(number) >= strings.Length()) {
		return nullptr;
	}
	return strings[static_cast<uint32_t>(number)].c_str();
}

const char* localizationTable_s::Named(const char* name) const {
	const localizedName_s* found = names.Find(name);
	return found ? found->text : nullptr;
}

// ---------------------------------------------------------------------------
// Language

int32_t zoxTranslation::LanguageFromCode(const char* code) {
	if (!code) {
		return LANGUAGE_ENGLISH;
	}
	// Starts at French because English has a null code, which strcasecmp cannot take. Case is
	// ignored but the whole code must match: "FR-fr" is French, "fr-CA" falls back to English.
	for (int32_t language = LANGUAGE_FRENCH; language < LANGUAGE_COUNT; ++language) {
		if (strcasecmp(code, systemLanguageCodes[language]) == 0) {
			return language;
		}
	}
	return LANGUAGE_ENGLISH;
}

// Unlike LanguageFromCode, this answers -1 for unknown text instead of falling back to English.
int32_t zoxTranslation::LanguageFromName(const char* text) {
	if (!text || !*text) {
		return -1;
	}
	if (text[0] >= '0' && text[0] <= '9') {
		char* end = nullptr;
		const long number = std::strtol(text, &end, 10);
		// The digits must be the whole text: "2" is German, while "2x" and "5" give -1.
		return *end == '\0' && number >= 0 && number < LANGUAGE_COUNT ? static_cast<int32_t>(number) : -1;
	}
	for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
		if (strcasecmp(text, languageNames[language]) == 0 || strcasecmp(text, languageShortCodes[language]) == 0 ||
			(systemLanguageCodes[language] && strcasecmp(text, systemLanguageCodes[language]) == 0)) {
			return language;
		}
	}
	return -1;
}

// Written out by hand, so it must be kept in step with the tables LanguageFromName searches.
const char* zoxTranslation::LanguageNames() {
	return "english (en, 0), french (fr, 1), german (de, 2), italian (it, 3), spanish (es, 4)";
}

// ---------------------------------------------------------------------------
// Reading

void zoxTranslation::ParseEntries(zoxLexer* lexer, localizationTable_s& table) {
	if (!lexer) {
		return;
	}
	// An entry is name = "text", = "text" or just "text". Tokens that cannot begin one are
	// skipped, and the first bad entry ends the reading with the earlier strings left in the
	// table.
	while (lexer->Find()) {
		const bool named = lexer->tokenType == TK_IDENTIFIER;
		if (!named && lexer->tokenType != TK_EQUAL && lexer->tokenType != TK_STRING) {
			continue;
		}
		zoxStr name;
		if (named) {
			name = lexer->token;
			if (!lexer->Find() || lexer->tokenType != TK_EQUAL) {
				lexer->parser->Error("%s", malformedEntry);
				return;
			}
		}
		// A named entry arrives here with its equal sign as the current token, so both forms with
		// a sign share this test; a bare string passes straight through.
		if (lexer->tokenType == TK_EQUAL && (!lexer->Find() || lexer->tokenType != TK_STRING)) {
			lexer->parser->Error("%s", malformedEntry);
			return;
		}
		// The files are UTF-8: a file saved as Latin-1 would show as broken
		// letters, so it is refused at the first such string.
		zoxStr escaped = lexer->EscapedStringToken();
		if (!IsUTF8(escaped.c_str(), static_cast<size_t>(escaped.Length()))) {
			lexer->parser->Error("%s", NOT_UTF8);
			return;
		}
		// Taken before the string is added, so it is the index the new string gets.
		const int32_t number = static_cast<int32_t>(table.strings.Length());
		const zoxStr& text = table.strings.Add(escaped);
		if (named) {
			table.names.Add(name, localizedName_s{number, text.c_str()});
		}
	}
}

// Adds to the table without emptying it, so numbering continues after strings already there. On
// failure the strings read before the error remain.
bool zoxTranslation::ParseText(const char* name, const uint8_t* bytes, size_t size, localizationTable_s& table,
	zoxStr& error) {
	error.Clear();
	// One byte more than size, for a terminator that the length given to OpenBuffer leaves out.
	uint8_t* text = static_cast<uint8_t*>(zoxMalloc(size + 1, hb_static));
	// An empty text may come with null bytes, which memcpy must not be given.
	if (size > 0) {
		std::memcpy(text, bytes, size);
	}
	text[size] = 0;
	zoxParserAutoRelease parser;
	parser->SetExceptionMode(true);
	try {
		zoxLexer* lexer = parser->OpenBuffer(name ? name : "", text, size);
		ParseEntries(lexer, table);
		if (lexer) {
			parser->Close();
		}
	} catch (const zoxException& exception) {
		error = exception.GetMessage();
	}
	// Reached after success and after a caught zoxException alike, so the parser does not keep
	// exception mode.
	parser->SetExceptionMode(false);
	return error.Length() == 0;
}

