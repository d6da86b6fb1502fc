// The level dump commands: printbsp (a group's collision tree and its
// portals' trees), printvistree (a group's portal visibility trees),
// exportleveltoobj (the level's geometry as a Wavefront model and its
// materials), dumpgroupsounddistance and dumpdirectvisibility. Each writes
// its file in the working folder, replaced whole; the texts come from
// zoxMorvaneLevelDumps.h and zoxMorvaneLevelBSP.h.
#include "core/zoxCommand.h"
#include "framework/zoxFileHandle.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneLevelBSP.h"
#include "game/level/zoxMorvaneLevelDumps.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <cstdlib>
#include <memory>

// The model writer reads level vertices through this.
inline void ReadDumpVertex(const mxVtx_s& vertex, float position[3], float uv[2], float normal[3]) {
	position[0] = vertex.x;
	position[1] = vertex.y;
	position[2] = vertex.z;
	uv[0] = vertex.u;
	uv[1] = vertex.v;
	normal[0] = vertex.nx;
	normal[1] = vertex.ny;
	normal[2] = vertex.nz;
}

namespace {

typedef std::unique_ptr<zoxFileHandle> fileHandle_t;

// Files for the user replace the old ones whole; null when none can be made.
fileHandle_t OpenOutput(const char* path) {
	return fileHandle_t(zoxPlatform::cFile->OpenReplace(path));
}

// The level, or null after the warning every command gives without one.
const zoxMorvaneLevel* LoadedLevel() {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		zoxPlatform::cApp->Warning("No level is loaded\n");
	}
	return level;
}

// The first argument as a decimal group id (non-numbers read as 0, negative
// ones as large unsigned values).
uint32_t GroupArgument() {
	return static_cast<uint32_t>(std::atoi(zox::cCommands->GetArgv(1)));
}

void PrintBSPCommand() {
	if (zox::cCommands->GetArgc() < 2) {
		zoxPlatform::cApp->Printf("printbsp group ID\n");
		return;
	}
	const zoxMorvaneLevel* level = LoadedLevel();
	if (!level) {
		return;
	}
	if (!level->m_bspHeader.loaded) {
		zoxPlatform::cApp->Warning("No BSP is loaded\n");
		return;
	}
	const uint32_t group = GroupArgument();
	if (group >= level->m_bspHeader.trees.Length()) {
		zoxPlatform::cApp->Warning("Group ID out of range\n");
		return;
	}
	fileHandle_t file = OpenOutput("bspoutput.txt");
	if (!file) {
		return;
	}
	zoxMorvaneLevelBSP::WriteTreeText(*file, level->m_bspHeader.trees[group]);
	const bspPortalHeader_s& portals = level->m_portalHeader;
	if (portals.loaded && group < portals.groups.Length()) {
		for (const bspPortal_t& portal : portals.groups[group].portals) {
			const zoxStr normal = portal.plane.Normal().ToString();
			file->Printf("\nPortal plane: %s %f\n", normal.c_str(), static_cast<double>(portal.plane.d));
			file->Printf("BSP:\n");
			zoxMorvaneLevelBSP::WriteTreeText(*file, portal.tree);
		}
	}
	file->Finish();
	zoxPlatform::cApp->Printf("Wrote \"bspoutput.txt\"\n");
}

void PrintVisTreeCommand() {
	if (zox::cCommands->GetArgc() < 2) {
		zoxPlatform::cApp->Printf("printvistree group ID\n");
		return;
	}
	const zoxMorvaneLevel* level = LoadedLevel();
	if (!level) {
		return;
	}
	const uint32_t group = GroupArgument();
	if (group >= level->m_groups.Length()) {
		zoxPlatform::cApp->Warning("Group ID out of range\n");
		return;
	}
	fileHandle_t file = OpenOutput("vistreeoutput.txt");
	if (!file) {
		return;
	}
	zoxMorvaneLevelDumps::WritePortalVisibilityTrees(*file, level->m_groups[group]);
	file->Finish();
	zoxPlatform::cApp->Printf("Wrote \"vistreeoutput.txt\"\n");
}

void ExportLevelToOBJCommand() {
	const zoxMorvaneLevel* level = LoadedLevel();
	if (!level) {
		return;
	}
	fileHandle_t materials = OpenOutput((level->m_levelName + ".mtl").c_str());
	if (!materials) {
		return;
	}
	zoxMorvaneLevelDumps::WriteMaterials(*materials, *level);
	materials->Finish();
	fileHandle_t model = OpenOutput((level->m_levelName + ".obj").c_str());
	if (!model) {
		return;
	}
	zoxMorvaneLevelDumps::WriteModel(*model, *level);
	model->Finish();
}

void DumpGroupSoundDistanceCommand() {
	const zoxMorvaneLevel* level = LoadedLevel();
	if (!level) {
		return;
	}
	const zoxStr name = level->m_levelName + "_sounddistance.txt";
	fileHandle_t file = OpenOutput(name.c_str());
	if (!file) {
		return;
	}
	zoxMorvaneLevelDumps::WriteSoundDistances(*file, *level);
	file->Finish();
	zoxPlatform::cApp->Printf("Wrote \"%s\"\n", name.c_str());
}

void DumpDirectVisibilityCommand() {
	const zoxMorvaneLevel* level = LoadedLevel();
	if (!level) {
		return;
	}
	const zoxStr name = level->m_levelName + "_directvisibility.txt";
	fileHandle_t file = OpenOutput(name.c_str());
	if (!file) {
		return;
	}
	zoxMorvaneLevelDumps::WriteDirectVisibility(*file, *level);
	file->Finish();
	zoxPlatform::cApp->Printf("Wrote \"%s\"\n", name.c_str());
}

zoxCommandItem s_printBSP("printbsp", &PrintBSPCommand);
zoxCommandItem s_printVisTree("printvistree", &PrintVisTreeCommand);
zoxCommandItem s_exportLevelToOBJ("exportleveltoobj", &ExportLevelToOBJCommand);
zoxCommandItem s_dumpGroupSoundDistance("dumpgroupsounddistance", &DumpGroupSoundDistanceCommand);
zoxCommandItem s_dumpDirectVisibility("dumpdirectvisibility", &DumpDirectVisibilityCommand);

}
