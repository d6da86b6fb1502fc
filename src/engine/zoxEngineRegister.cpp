/*
 * Runs the engine's two registration parts and afterwards checks that start-up left no slot
 * unfilled. The check goes through the slots in a fixed order and returns at the first gap, so
 * several gaps show up one per run. It only reads the slots and installs nothing, so it has to run
 * after the registration calls it names.
 */
#include "engine/zoxEngineRegister.h"

#include "core/zoxCommand.h"
#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "core/zoxStatManager.h"
#include "framework/zoxBaseFolder.h"
#include "framework/zoxFoundationImports.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformImports.h"
#include "renderer/zoxMoviePlayer.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "social/zoxSocialManager.h"

#include <cstdio>

void zoxEngineLoop::Register() {
	zoxEngineLoop::RegisterHooks();
	zoxEngineLoop::RegisterPlatformImports();
}

const char* zoxEngineLoop::EmptySlot() {
	// Static because the returned pointer must outlive the call; a later call that finds a
	// platform import missing overwrites the text. Longer names are cut to 127 characters plus the
	// terminator.
	static char name[128];
	if (const char* field = zoxPlatform::FirstMissingImport(zoxPlatform::Imports())) {
		std::snprintf(name, sizeof(name), "the platform's imports' %s (zoxEngineLoop::Register)", field);
		return name;
	}
	const zoxFoundationImports& foundation = zoxFoundation::Imports();
	// One null callback is enough to report the whole group, without saying which.
	if (!foundation.print || !foundation.assertionBox || !foundation.openRead || !foundation.openReplace ||
		!foundation.fileExists || !foundation.directoryExists) {
		return "the foundation's imports (zoxPlatform::Register)";
	}
	const zoxConsole::drawHooks_s draw = zoxConsole::DrawHooks();
	if (!draw.allocateFont || !draw.stringWidth || !draw.drawFrame) {
		return "the console's draw hooks (zoxRender::Register)";
	}
	if (!zoxStatManager::GetPainter()) {
		return "the statistics' painter (zoxRender::Register)";
	}
	if (!zoxBaseFolder::Provider()) {
		return "the base folder's provider (zoxCore::Register)";
	}
	if (!zoxCommand::ActionQuery()) {
		return "the command registry's action query (zoxCore::Register)";
	}
	const zoxCvar::networkQuery_s* query = zoxCvar::NetworkQuery();
	// The pointer is tested before its members, so an uninstalled query is reported instead of
	// dereferenced.
	if (!query || !query->isNetgame || !query->localSim || !query->updateCvar) {
		return "the settings' network query (zoxNet::Register)";
	}
	if (!zoxNetwork::cNet) {
		return "the network session (zoxNet::Register)";
	}
	if (!zoxSocialManager::PeerTransportInstaller()) {
		return "the online services' peer transport (zoxNet::Register)";
	}
	if (!zox::cMoviePlayer) {
		return "the movie player (zoxMovie::Register)";
	}
	if (!zox::cEngine) {
		return "the engine (zoxEngineLoop::Register)";
	}
	if (!zoxRender::cCommands || !zoxRender::cCommands->GameThreadQuery()) {
		return "the render commands' game-thread query (zoxEngineLoop::Register)";
	}
	// Relies on the return above for a non-null cCommands; keep this order.
	if (!zoxRender::cCommands->Stats()) {
		return "the render commands' statistics (zoxEngineLoop::Register)";
	}
	return nullptr;
}
