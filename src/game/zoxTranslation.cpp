// The translation tables and the localisation file reader: pure code over
// text, shared by the game, the data lint and the fuzzer.
#include "game/zoxTranslation.h"

#include "core/zoxLexer.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxException.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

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

}

// ---------------------------------------------------------------------------
// Tables

void localizationTable_s::Empty() {
	strings.Empty();
	names.Empty();
}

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
	for (int32_t language = LANGUAGE_FRENCH; language < LANGUAGE_COUNT; ++language) {
		if (strcasecmp(code, systemLanguageCodes[language]) == 0) {
			return language;
		}
	}
	return LANGUAGE_ENGLISH;
}

int32_t zoxTranslation::LanguageFromName(const char* text) {
	if (!text || !*text) {
		return -1;
	}
	if (text[0] >= '0' && text[0] <= '9') {
		char* end = nullptr;
		const long number = std::strtol(text, &end, 10);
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
	if (!lexer) {
		return;
	}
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
		if (lexer->tokenType == TK_EQUAL && (!lexer->Find() || lexer->tokenType != TK_STRING)) {
			lexer->parser->Error("%s", malformedEntry);
			return;
		}
		const int32_t number = static_cast<int32_t>(table.strings.Length());
		const zoxStr& text = table.strings.Add(lexer->EscapedStringToken());
		if (named) {
			table.names.Add(name, localizedName_s{number, text.c_str()});
		}
	}
}

bool zoxTranslation::ParseText(const char* name, const uint8_t* bytes, size_t size, localizationTable_s& table,
	zoxStr& error) {
	error.Clear();
	uint8_t* text = static_cast<uint8_t*>(zoxMalloc(size + 1, hb_static));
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
	parser->SetExceptionMode(false);
	return error.Length() == 0;
}

