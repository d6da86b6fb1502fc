// The least form of the level's save until its whole chunk lands: the
// level's name, from which a restore reads the level's geometry again when
// the level's files are in the data, and the state of the level's logic.
#include "core/zoxArchive.h"
#include "core/zoxPakFile.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/zoxGameLocal.h"

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneLevel& level) {
	zoxArchive nested;
	nested.Init();
	nested.AddString(level.m_levelName.c_str());
	nested <<= level.m_cTriggerMgr;
	archive.AddArchive(nested);
	return archive;
}

zoxMorvaneLevel& operator>>=(zoxMorvaneLevel& level, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		zoxGame::cLocal->Error("zoxMorvaneLevel: the save holds no level");
	}
	const char* name = nested.NextString();
	if (!name) {
		zoxGame::cLocal->Error("zoxMorvaneLevel: the saved level is damaged");
	}
	level.m_levelName = name;
	const zoxStr geometry = zoxStr::Format("levels/%s/%s.mxv", name, name);
	if (*name && zox::cPakFiles && zox::cPakFiles->FileExists(geometry.c_str())) {
		level.LoadMXV(geometry, level.m_levelName);
		// The groups' water data comes from the water file; the volumes restore themselves.
		level.LoadWater(zoxStr::Format("levels/%s/%s.wat", name, name), true);
	}
	// Saves made before the logic was saved hold the name alone.
	if (nested.GetBlockCount() > 1) {
		level.m_cTriggerMgr >>= nested;
	}
	return level;
}
