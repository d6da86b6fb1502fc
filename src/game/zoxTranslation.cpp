// The translation tables and the localisation file reader: pure code over
// text, shared by the game, the data lint and the fuzzer.
#include "game/zoxTranslation.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Same language order as the code and name arrays below: a new language needs an entry at the same
// place in each.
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
			// Bytes 80-BF cannot start a sequence, C0 and C1 could only start overlong forms, and
			// F5 upwards would pass U+10FFFF.
			return false;
		}
		for (size_t k = 1; k <= count; ++k) {
			// The length test comes first, so a sequence cut off by the end of the text fails
			// without reading past it.
			if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) {
				return false;
			}
			// Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
			// = 0xE9.
			code = (code << 6) | (bytes[i + k] & 0x3F);
		}
		// The smallest code that needs this many bytes. E0 80 80 decodes to 0, below 0x800, and is
		// refused as overlong.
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
// Tables

void localizationTable_s::Empty() {
	strings.Empty();
	names.Empty();
}

const char* localizationTable_s::String(int32_t number) const {
	// The sign is tested before the cast, which would turn a negative number into a huge index.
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
	// Starts at French because the English entry is null and strcasecmp must not be given null.
	for (int32_t language = LANGUAGE_FRENCH; language < LANGUAGE_COUNT; ++language) {
		if (strcasecmp(code, systemLanguageCodes[language]) == 0) {
			return language;
		}
	}
	return LANGUAGE_ENGLISH;
}

// Unlike LanguageFromCode, answers -1 for text it does not know, so a caller can tell a wrong name
// from English.
int32_t zoxTranslation::LanguageFromName(const char* text) {
	if (!text || !*text) {
		return -1;
	}
	if (text[0] >= '0' && text[0] <= '9') {
		char* end = nullptr;
		const long number = std::strtol(text, &end, 10);
		// The whole text must be the number: "2" gives language 2, while "2x" stops at the x and
		// "5" is out of range, so both give -1.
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

const char* zoxTranslation::LanguageNames() {
	return "english (en, 0), french (fr, 1), german (de, 2), italian (it, 3), spanish (es, 4)";
}

// ---------------------------------------------------------------------------
// Reading

void zoxTranslation::ParseEntries(zoxLexer* lexer, localizationTable_s& table) {
	// Takes three forms: name = "text", = "text" and a bare "text". Each one appends a numbered
	// string, and only the first also registers a name. An error ends the reading, but the entries
	// already added stay in the table.
	if (!lexer) {
		return;
	}
	while (lexer->Find()) {
		const bool named = lexer->tokenType == TK_IDENTIFIER;
		if (!named && lexer->tokenType != TK_EQUAL && lexer->tokenType != TK_STRING) {
			// Any other token between entries is skipped without an error.
			continue;
		}
		zoxStr name;
		if (named) {
			// Copied now, because the next Find moves the lexer on to the following token.
			name = lexer->token;
			if (!lexer->Find() || lexer->tokenType != TK_EQUAL) {
				lexer->parser->Error("%s", malformedEntry);
				return;
			}
		}
		// A bare string passes this test untouched; after it the current token is a string in all
		// three forms.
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
		// Taken before the Add, so it is the index the new string is about to get.
		const int32_t number = static_cast<int32_t>(table.strings.Length());
		const zoxStr& text = table.strings.Add(escaped);
		if (named) {
			table.names.Add(name, localizedName_s{number, text.c_str()});
		}
	}
}

bool zoxTranslation::ParseText(const char* name, const uint8_t* bytes, size_t size, localizationTable_s& table,
	zoxStr& error) {
	// Cleared first because the result is read from it at the end: an empty message means success.
	error.Clear();
	uint8_t* text = static_cast<uint8_t*>(zoxMalloc(size + 1, hb_static));
	// The length may be zero with a null pointer, which memcpy must not be given even then.
	if (size > 0) {
		std::memcpy(text, bytes, size);
	}
	// The extra byte allocated above ends the text with a zero; the size passed to the parser
	// leaves it out.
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
	// Stands after the catch, so the mode is switched back whether the reading finished or threw a
	// zoxException.
	parser->SetExceptionMode(false);
	return error.Length() == 0;
}

