#pragma once
/*
  zoxTranslationLocal: the translation service's one implementation, the
  static object reached through zoxGame::cTranslation. It hooks
  "OnGameStart" from its constructor and loads the five language files there.

  Threads: see zoxTranslation.h.
*/
#include "game/framework/zoxTranslation.h"

class zoxTranslationLocal final : public zoxTranslation {
public:
	zoxTranslationLocal();
	~zoxTranslationLocal() = default;
	// Subscribes to the game's events (once however often called): the program's tables
	// (OnGameStart, which reads them) by its library's registration call, an instance of a test's
	// own by the test.
	void Subscribe();
	zoxTranslationLocal(const zoxTranslationLocal&) = delete;
	zoxTranslationLocal& operator=(const zoxTranslationLocal&) = delete;

	const char* GetString(int32_t number) override;
	const char* GetString(const char* name) override;
	const char* TranslateString(const char* text) override;
	zoxStr TranslateStringFromUTF8(const char* text) override;
	zoxStr TranslateStringWithArgs(const char* text, const zoxDict& arguments) override;

	// Reads "localization/<file>" into the language's table; a file that
	// does not exist leaves the table as it is. A copy the parser refuses (a
	// text that is not UTF-8, an entry cut short) is refused with a warning
	// naming its file and line, and the copy beneath it (the pack's, under
	// a mod's) read instead; when no copy reads, the table is left empty and
	// the language shows the English table.
	void ParseLocalizationFile(const char* file, languages_t language);
	// Loads every language, in language order.
	void OnGameStart();
	// Empties every table (tests that load their own files).
	void Clear();

private:
	// The table lookups read: the current language's, or English for a
	// language whose file was refused.
	const localizationTable_s& Shown();

	bool m_refused[LANGUAGE_COUNT] = {};
};
