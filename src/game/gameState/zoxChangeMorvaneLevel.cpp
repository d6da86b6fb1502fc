#include "game/gameState/zoxChangeMorvaneLevel.h"

#include "audio/zoxMusic.h"
#include "core/zoxPakFile.h"
#include "framework/zoxException.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelBSP.h"
#include "game/net/zoxMorvaneGameMessage.h"
#include "network/zoxNetwork.h"

#include <cstring>

ZOX_IMPLEMENT_CLASS(zoxChangeMorvaneLevel, zoxGameState)

bool zoxChangeMorvaneLevel::LevelPathAllowed(const zoxStr& path, zoxStr& why) {
	const char* text = path.c_str();
	if (path.IsEmpty()) {
		why = "no level was named";
		return false;
	}
	// The path comes from the console, the menus' tables and the network's
	// change-level message alike: nothing in it may lead out of "levels/".
	if (std::strchr(text, '\\')) {
		why = "a backslash in its name";
		return false;
	}
	if (std::strstr(text, "..")) {
		why = "\"..\" in its name";
		return false;
	}
	// "levels/%s/%s" of an absolute name doubles a slash; a colon names a drive.
	if (text[0] == '/' || std::strstr(text, "//") || std::strchr(text, ':')) {
		why = "an absolute path";
		return false;
	}
	return true;
}

zoxStr zoxChangeMorvaneLevel::LevelName(const zoxStr& path) {
	const int32_t slash = path.FindLastOf('/');
	if (slash < 0) {
		return path;
	}
	const zoxStr folder(path.c_str(), static_cast<size_t>(slash));
	const int32_t previous = folder.FindLastOf('/');
	return previous >= 0 ? zoxStr(folder.c_str() + previous + 1) : folder;
}

zoxStr zoxChangeMorvaneLevel::RequiredFile(const zoxStr& path, int32_t index) {
	const zoxStr name = LevelName(path);
	const zoxStr bsp(zoxStr::Format("levels/%s/%s.bsp", name.c_str(), name.c_str()));
	switch (index) {
	case 0:
		return zoxStr(zoxStr::Format("levels/%s/%s.mxv", name.c_str(), name.c_str()));
	case 1:
		return bsp;
	default:
		return zoxMorvaneLevelBSP::PortalPath(bsp.c_str());
	}
}

void zoxChangeMorvaneLevel::Refuse(const zoxStr& level, const zoxStr& why) {
	zoxGameLocal* game = zoxGame::cLocal;
	game->Print("zoxChangeMorvaneLevel::Start: the level \"%s\" cannot be played (%s): back to the title screen\n",
		level.c_str(), why.c_str());
	// Clients told of the change follow the server back.
	if (zoxNetwork::cNet && zoxNetwork::cNet->IsServer()) {
		zoxNetworkMessages::cMessages->SetGameState(GAMESTATE_TITLESCREEN);
	}
	game->SetPendingGameState(GAMESTATE_TITLESCREEN);
	// A demo waiting for this level has nothing to play: left on, it would
	// take over the next level the player starts.
	zoxMorvaneGame::Demo()->StopDemo();
}

void zoxChangeMorvaneLevel::Start() {
	zoxGameLocal* game = zoxGame::cLocal;
	gameSession_s& session = zoxGame::Session();
	const zoxStr path = session.pendingLevel;
	// Asked for by a console command when the path is still the one it named.
	const zoxStr command = session.levelCommandPath == path ? session.levelCommand : zoxStr();
	session.levelCommand.Clear();
	session.levelCommandPath.Clear();
	zoxStr why;
	if (!LevelPathAllowed(path, why)) {
		Refuse(path, why);
		return;
	}
	const zoxStr name = LevelName(path);
	// The joining machines' snapshot carries the name; one cut short there
	// is refused by them.
	if (zoxNetwork::cNet && zoxNetwork::cNet->IsNetgame() && name.Length() > zoxGameMessage::LEVEL_NAME_CHARS) {
		Refuse(name, zoxStr(zoxStr::Format("its name is longer than the %d bytes a network game sends",
			zoxGameMessage::LEVEL_NAME_CHARS)));
		return;
	}
	// The geometry is the first file a level reads: without it nothing of
	// the game in play changes.
	const zoxStr geometry = RequiredFile(path, 0);
	if (!zox::cPakFiles || !zox::cPakFiles->FileExists(geometry.c_str())) {
		Refuse(name, zoxStr(zoxStr::Format("%s is missing", geometry.c_str())));
		return;
	}
	if (!command.IsEmpty()) {
		zoxMorvaneGame::JudgeLevelCommand(command.c_str(), name.c_str(), game->GetGameMode());
	}

	if (zoxNetwork::SimulatesHere()) {
		// Sent while the old level is still there: the clients drop theirs
		// when it arrives.
		zoxNetworkMessages::cMessages->ChangeLevel(path.c_str());
	}
	game->SetNewGame(true);
	zox::cMusic->Stop();
	zoxNetworkObjectPool::DrainPool();
	// Objects link into the level's groups: they go before the level does.
	game->RemoveAllGameObjects();
	levelSlot_t& slot = zoxMorvaneGame::GetLevel();
	slot.Reset();
	zoxMorvaneLevel* level = new zoxMorvaneLevel();
	// The level is the game's while it reads: its records reach it through the game.
	slot.Reset(level);
	try {
		level->LoadLevel(path);
	} catch (const zoxException&) {
		// The reader said what it found; the level goes with what it had
		// read, and the play loop is never entered without collision.
		const zoxStr file = level->m_levelName.IsEmpty() ? RequiredFile(path, 0)
			: !level->m_bspHeader.loaded                  ? RequiredFile(path, 1)
														  : RequiredFile(path, 2);
		const bool missing = !zox::cPakFiles->FileExists(file.c_str());
		game->RemoveAllGameObjects();
		slot.Reset();
		Refuse(name, zoxStr(zoxStr::Format("%s is %s", file.c_str(), missing ? "missing" : "damaged")));
		return;
	}
	// Single player puts the rider at a player start or a restart point,
	// and brings it back there after a death: a level with neither cannot
	// be played.
	if (game->GetGameMode() == zoxGameMode::MODE_SINGLE_PLAYER && level->m_startPositions.Length() == 0 &&
		level->m_restartPoints.Length() == 0) {
		game->Error("zoxChangeMorvaneLevel::Start - level %s has neither a player start nor a restart point\n",
			level->m_levelName.c_str());
	}
	game->SetPendingGameState(GAMESTATE_PLAYLOOP);
}
