// The least forms of the level's entity readers and of the tree headers'
// reader, until their own parts land: the entity readers read nothing; the
// tree reader checks that the BSP file and its ".PBS" companion are there
// with the right header.
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>

void zoxMorvaneLevelReaders::LoadTriggerAreas(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadTriggers(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadText(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadMsgInfo(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadBGObjects(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadSpotFX(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadWater(zoxMorvaneLevel&, const zoxStr&, bool) {}
void zoxMorvaneLevelReaders::LoadCameras(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadPathNodes(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadTeleporters(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadExternalForce(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadPickups(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadRestartPoints(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadRTLights(zoxMorvaneLevel&, const zoxStr&) {}
void zoxMorvaneLevelReaders::LoadGoals(zoxMorvaneLevel&, const zoxStr&) {}

namespace {

enum headerCheck_e { HEADER_MISSING, HEADER_WRONG, HEADER_OK };

headerCheck_e CheckHeader(const char* path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path, &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return HEADER_MISSING;
	}
	const bool ok = size >= 8 && std::memcmp(data, "QMLD", 4) == 0 && data[4] == 1 && data[5] == 0 && data[6] == 0 &&
		data[7] == 0;
	zoxFree(data);
	return ok ? HEADER_OK : HEADER_WRONG;
}

}

bool bspHeader_s::Load(const char* bspPath) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxMorvaneLevel* target = level ? level : nullptr;
	loaded = false;
	const headerCheck_e bsp = CheckHeader(bspPath);
	if (bsp != HEADER_OK) {
		if (bsp == HEADER_WRONG) {
			zoxPlatform::cApp->Warning("LoadBSP - Incompatible BSP file %s\n", bspPath);
		}
		return false;
	}
	loaded = true;
	zoxStr pbs(bspPath);
	const int32_t dot = pbs.FindLastOf('.');
	pbs = zoxStr::Format("%s.PBS", dot >= 0 ? zoxStr(bspPath, static_cast<size_t>(dot)).c_str() : bspPath);
	bspPortalHeader_s* portals = target ? &target->m_portalHeader : nullptr;
	if (portals) {
		portals->loaded = false;
	}
	const headerCheck_e pbsCheck = CheckHeader(pbs.c_str());
	if (pbsCheck != HEADER_OK) {
		if (pbsCheck == HEADER_WRONG) {
			zoxPlatform::cApp->Warning("LoadBSP - Incompatible PBS file %s\n", pbs.c_str());
		}
		return false;
	}
	if (portals) {
		portals->loaded = true;
	}
	return true;
}
