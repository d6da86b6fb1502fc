// The least form of the level until level loading exists: its saved state is
// its name and file, so a save taken in a level names that level again.
#include "game/zoxMorvaneLevel.h"

#include "core/zoxArchive.h"
#include "game/zoxGameLocal.h"

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneLevel& level) {
	zoxArchive nested;
	nested.Init();
	nested.AddString(level.m_name.c_str());
	nested.AddString(level.m_file.c_str());
	archive.AddArchive(nested);
	return archive;
}

zoxMorvaneLevel& operator>>=(zoxMorvaneLevel& level, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		zoxGame::cLocal->Error("zoxMorvaneLevel: the save holds no level");
	}
	const char* name = nested.NextString();
	const char* file = name ? nested.NextString() : nullptr;
	if (!name || !file) {
		zoxGame::cLocal->Error("zoxMorvaneLevel: the saved level is damaged");
	}
	level.m_name = name;
	level.m_file = file;
	return level;
}
