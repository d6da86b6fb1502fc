// The mission texts: read once per file and language copy, kept for the
// rest of the process.
#include "game/level/zoxMorvaneMissionTextMgr.h"

#include "core/zoxCvar.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslation.h"

#include <cstring>

// Turns a level's mission text file into a name and a description and keeps the result in one map.
// The path overload of LoadMissionText does the work: it picks the language copy, looks in the
// map, and on a miss reads the file through ParseText and adds the record. The other overload,
// DisplayName and PrecacheLevels build on it.
extern zoxCvar g_language;

zoxMorvaneMissionTextMgr zoxMorvaneMissionTextMgr::cMgr;

const char* zoxMorvaneMissionTextMgr::LanguageFolder(int32_t language) {
	static const char* const folders[] = {nullptr, "fr", "de", "it", "es"};
	// Entry 0 is a placeholder, so 1 to 4 index directly; 0 or a value out of range means the
	// untranslated file.
	return language >= 1 && language <= 4 ? folders[language] : nullptr;
}

void zoxMorvaneMissionTextMgr::ParseText(const uint8_t* data, size_t size, zoxStr& name, zoxStr& description) {
	const void* zero = data ? std::memchr(data, 0, size) : nullptr;
	const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : (data ? size : 0);
	const char* text = reinterpret_cast<const char*>(data);
	size_t lineBreak = 0;
	while (lineBreak < length && text[lineBreak] != '\r' && text[lineBreak] != '\n') {
		++lineBreak;
	}
	name = zoxStr(text ? text : "", lineBreak);
	description = NO_DESCRIPTION;
	// No line break leaves the default description. Null data also returns here, with length 0,
	// before text is used in pointer arithmetic.
	if (lineBreak == length) {
		return;
	}
	// The data's first line ends with CR LF: two characters are stepped over.
	const size_t from = lineBreak + 2 < length ? lineBreak + 2 : length;
	// "Alpha\r\nGo~on" breaks at 5, so the rest starts at 7 and becomes "Go", a line feed, "on".
	// "Alpha\r\n" gives an empty description, not the default.
	zoxStr rest(text + from, length - from);
	for (int32_t i = 0; i < rest.Length(); ++i) {
		if (rest[i] == '~') {
			rest[i] = '\n';
		}
	}
	description = rest;
}

const zoxMorvaneMissionText* zoxMorvaneMissionTextMgr::LoadMissionText(const zoxFilePath& path) {
	zoxFilePath chosen = path;
	if (const char* folder = LanguageFolder(g_language.GetInt())) {
		zoxFilePath translated = path;
		translated.AppendDirectory(folder);
		if (zox::cPakFiles && zox::cPakFiles->FileExists(translated.GetFullPath().c_str())) {
			chosen = translated;
		}
	}
	// The key is taken after the language choice, so each copy has its own record and a language
	// change needs no flush.
	const zoxStr key = chosen.GetFullPath();
	if (const zoxMorvaneMissionText* cached = m_texts.Find(key)) {
		return cached;
	}
	zoxMorvaneMissionText record;
	record.path = chosen;
	// These defaults stay when the file can't be opened, and that record is cached too, so later
	// requests don't try the file again.
	record.name = chosen.fileName;
	record.description = NO_DESCRIPTION;
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(key.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size != zoxPakFile::nosize && data) {
		ParseText(data, static_cast<size_t>(size), record.name, record.description);
	}
	// Outside the size check, so a buffer handed back with a failed size is freed as well.
	if (data) {
		zoxFree(data);
	}
	return &m_texts.Add(key, std::move(record))->m_value;
}

const zoxMorvaneMissionText* zoxMorvaneMissionTextMgr::LoadMissionText(const mapInfo_t* info) {
	if (!info) {
		return nullptr;
	}
	zoxFilePath path(zoxStr::Format("levels/%s/%s.mis", info->filename.c_str(), info->filename.c_str()));
	// The file is named after the level's last folder.
	path.fileName = path.GetLastDirectory();
	return LoadMissionText(path);
}

zoxStr zoxMorvaneMissionTextMgr::DisplayName(const char* level) {
	const char* slash = level ? std::strrchr(level, '/') : nullptr;
	const char* file = slash ? slash + 1 : level;
	if (!file || *file == '\0') {
		return zoxStr();
	}
	// The path overload returns a map entry even for a missing file, so text needs no null check.
	const zoxMorvaneMissionText* text = LoadMissionText(zoxFilePath(zoxStr::Format("levels/%s/%s.mis", file, file)));
	const char* name = text->name.c_str();
	return zoxStr(zoxGame::cTranslation ? zoxGame::cTranslation->TranslateString(name) : name);
}

void zoxMorvaneMissionTextMgr::PrecacheLevels() {
	zoxArray<mapInfo_t*> levels;
	zoxMorvaneGame::GetSinglePlayerLevelList(levels);
	zoxMorvaneGame::GetMultiPlayerLevelList(levels);
	for (const mapInfo_t* level : levels) {
		LoadMissionText(level);
	}
}
