#include "game/framework/zoxTranslationLocal.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// The setting's value as every lookup reads it: kept in step by the change
// callback, so a lookup costs no setting read (which takes the settings' lock).
std::atomic<int32_t> s_language{-1};

void LanguageChanged(zoxCvar& variable) {
	s_language.store(variable.GetInt(), std::memory_order_relaxed);
}

}

zoxCvar g_language("g_language", CVF_INT | CVF_CONFIG, "-1", -1.0f, 4.0f, "Language Localization", &LanguageChanged);

namespace {

zoxTranslationLocal translationLocal;

void DumpLocalizedTextCommand() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (zox::cCommands->GetArgc() < 2) {
		app->CPrintf(zoxColor::white, "dumplocalizedtext <language>\n");
		return;
	}
	const char* named = zox::cCommands->GetArgv(1);
	const int32_t language = zoxTranslation::LanguageFromName(named);
	if (language < 0) {
		app->CPrintf(zoxColor::red, "Unknown language \"%s\": the languages are %s\n", named,
			zoxTranslation::LanguageNames());
		return;
	}
	app->CPrintf(zoxColor::green, "--- %s ---\n", g_pLocalizationFiles[language]);
	const localizationTable_s& table = zoxGame::cTranslation->Table(language);
	for (uint32_t number = 0; number < table.strings.Length(); ++number) {
		const zoxStr text = zoxStr::UTF8CharToString(table.strings[number].c_str());
		app->CPrintf(zoxColor::cyan, "%i: %s\n", static_cast<int32_t>(number), text.c_str());
	}
	app->CPrintf(zoxColor::white, "\n");
}

zoxCommandItem s_dumpLocalizedText("dumplocalizedtext", &DumpLocalizedTextCommand);

}

zoxTranslation* zoxGame::cTranslation = &translationLocal;

// ---------------------------------------------------------------------------
// Language

int32_t zoxTranslation::GetLanguage() {
	int32_t language = s_language.load(std::memory_order_relaxed);
	// Every look-up asks: the known language answers without a store.
	if (language >= 0 && language < LANGUAGE_COUNT) {
		return language;
	}
	// Unset here: the setting itself decides, then the system's language.
	language = g_language.GetInt();
	if (language < 0 || language >= LANGUAGE_COUNT) {
		const char* code = zoxPlatform::cApp ? zoxPlatform::cApp->GetSystemLanguage() : nullptr;
		language = LanguageFromCode(code);
		// Stored so that the detection happens once.
		g_language.Set(language);
	}
	s_language.store(language, std::memory_order_relaxed);
	return language >= 0 && language < LANGUAGE_COUNT ? language : LANGUAGE_ENGLISH;
}

// ---------------------------------------------------------------------------
// The service

zoxTranslationLocal::zoxTranslationLocal() = default;

void zoxTranslationLocal::Subscribe() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnGameStart, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnGameStart, this, &zoxTranslationLocal::OnGameStart);
}

void zoxMorvane::RegisterTranslation() {
	translationLocal.Subscribe();
}

const char* zoxTranslationLocal::GetString(int32_t number) {
	return Shown().String(number);
}

const char* zoxTranslationLocal::GetString(const char* name) {
	if (!name) {
		return nullptr;
	}
	return Shown().Named(name);
}

const char* zoxTranslationLocal::TranslateString(const char* text) {
	if (!text) {
		text = "";
	}
	if (text[0] != '$') {
		return text;
	}
	const char* found = std::strncmp(text, "$str_", 5) == 0 ? GetString(std::atoi(text + 5)) : GetString(text + 1);
	return found ? found : text;
}

zoxStr zoxTranslationLocal::TranslateStringFromUTF8(const char* text) {
	return zoxStr::UTF8CharToString(TranslateString(text));
}

zoxStr zoxTranslationLocal::TranslateStringWithArgs(const char* text, const zoxDict& arguments) {
	return zoxStr(TranslateString(text)).ReplaceAll(arguments);
}

void zoxTranslationLocal::ParseLocalizationFile(const char* file, languages_t language) {
	if (!file || language < 0 || language >= LANGUAGE_COUNT) {
		return;
	}
	const zoxStr path = zoxStr::Format("localization/%s", file);
	m_refused[language] = false;
	if (!zox::cPakFiles || !zox::cPakFiles->FileExists(path.c_str())) {
		return;
	}
	// A copy refused half-way (a mod's file cut short, saved in another
	// encoding) leaves nothing: each copy starts from an empty table, and the
	// copy beneath it (the pack's) is read in its place.
	localizationTable_s& table = m_tables[language];
	const bool read = zoxParser::ReadFirstAcceptedCopy(path.c_str(), nullptr, [&table](zoxLexer& lexer) {
		table.Empty();
		ParseEntries(&lexer, table);
	});
	if (!read) {
		// No copy reads: the language shows the game's own text rather than
		// a half-read file or broken letters.
		zoxPlatform::Warn("zoxTranslation: %s shows the game's own text\n", path.c_str());
		table.Empty();
		m_refused[language] = language != LANGUAGE_ENGLISH;
	}
}

const localizationTable_s& zoxTranslationLocal::Shown() {
	const int32_t language = GetLanguage();
	return m_tables[m_refused[language] ? LANGUAGE_ENGLISH : language];
}

void zoxTranslationLocal::OnGameStart() {
	for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
		ParseLocalizationFile(g_pLocalizationFiles[language], static_cast<languages_t>(language));
	}
}

void zoxTranslationLocal::Clear() {
	for (localizationTable_s& table : m_tables) {
		table.Empty();
	}
	for (bool& refused : m_refused) {
		refused = false;
	}
}
