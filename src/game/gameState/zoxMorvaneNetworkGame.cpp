// What the network session asks of the game: the game instance takes and
// drops remote players, the menus show the session's notices, and a session
// that ends sends the game back to the title screen with its local players.
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/gameState/zoxMorvaneInputDatagram.h"
#include "game/menu/zoxUIMenuManager.h"
#include "network/zoxNetwork.h"
#include "network/zoxNetworkGame.h"
#include "network/zoxNetworkMessages.h"
#include "social/zoxSocialSignIn.h"

#include <cstring>


namespace {

// Passed to the menu manager as a plain function pointer by Notify, which is why it is a free
// function and not a method.
void EndSession() {
	zoxNetwork::cNet->Shutdown(false);
}

// Keeps no state of its own: each call looks up the game, menu or message object through its
// global pointer at that moment, so those must be set by the time the session calls in, not when
// this object is built.
class zoxMorvaneNetworkGame final : public zoxNetworkGame {
public:
	bool CanAddPlayers() override { return zoxGame::cLocal->CanAddPlayers(); }
	bool CheckFreePlayers(int32_t count) override { return zoxGame::cLocal->CheckFreePlayers(count); }
	int32_t AddNewPlayer(uint64_t userId) override { return zoxGame::cLocal->AddNewPlayer(userId); }
	void RemovePlayer(int32_t player, const char* reason) override { zoxGame::cLocal->RemovePlayer(player, reason); }
	// Asks every local slot instead of stopping at the first idle one, so gaps don't matter: slots
	// 0 and 2 active give 2.
	int32_t ActiveLocalPlayers() override {
		int32_t count = 0;
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			count += zoxGame::cLocal->GetLocalPlayerActive(local) ? 1 : 0;
		}
		return count;
	}
	bool ReadyToConnect(bool force) override { return zoxGame::cLocal->ReadyToConnect(force); }
	void SessionEnded() override {
		zoxGameLocal* game = zoxGame::cLocal;
		// Already on the title screen, no state change is requested; the local players are set up
		// again either way.
		if (game->GetCurrentGameState() != GAMESTATE_TITLESCREEN) {
			game->SetPendingGameState(GAMESTATE_TITLESCREEN);
		}
		game->InitLocalPlayers();
	}
	void GameSnapshot(int32_t node, const zoxArray<int32_t>& players) override {
		zoxNetworkMessages::cMessages->GameSnapshot(node, players);
	}
	// False means the packet was not handled here; for an input datagram on a client the answer is
	// DoInputClient's own.
	bool DoPacket(int32_t node, zoxPacket& packet, uint8_t type) override {
		// Only the server sends input datagrams: one reaching a server is not taken.
		if (type != zoxInputDatagram::TYPE || !zoxNetwork::cNet->IsClient()) {
			return false;
		}
		return zoxNetworkMessages::cMessages->DoInputClient(node, packet);
	}
	void DoCommand(int32_t node, zoxPacket& slot) override { zoxNetworkMessages::cMessages->DoCommand(node, slot); }
	bool StateChangePending() override { return zoxGame::cLocal->GetPendingGameState() != GAMESTATE_NONE; }
	void SendCvar(const char* name, const char* value) override {
		zoxNetworkMessages::cMessages->UpdateCvar(name, value);
	}
	void ServerInfo(zoxStr& name, zoxStr& map, uint8_t& mode) override {
		name = zoxSocial::cSignIn ? zoxSocial::cSignIn->ProfileName(0) : zoxStr();
		const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
		const zoxCvar* pending = zox::cCvars->Get("sv_map");
		// With neither a level nor the cvar this is an empty string, which has no slash and so
		// stays empty.
		map = level ? level->m_levelName : (pending ? pending->GetString() : zoxStr());
		// "levels/alpha/alpha" before the level loads: the level's own name.
		if (const char* slash = std::strrchr(map.c_str(), '/')) {
			// slash points into map's own text, so the tail goes through a temporary string before
			// map is replaced.
			map = zoxStr(slash + 1);
		}
		const zoxCvar* setting = zox::cCvars->Get("sv_gamemode");
		const int32_t number = level ? zoxGame::cLocal->GetGameMode() : (setting ? setting->GetInt() : 0);
		// Clamped before narrowing, since a bare cast would wrap: 300 becomes 255 rather than 44,
		// and -1 becomes 0 rather than 255.
		mode = static_cast<uint8_t>(number < 0 ? 0 : (number > 255 ? 255 : number));
	}
	// The text is an argument, not the format, so a percent sign in it is printed as it stands.
	void GameError(const char* text) override { zoxGame::cLocal->Error("%s\n", text); }
	void ClearMenus() override { zoxGame::cMenuManager->Clear(); }
	void Notify(const char* title, const char* text, int32_t kind) override {
		const bool none = kind == NOTICE_NONE;
		const uiMenuNotifyMenuType_t type = none ? UI_MENU_NOTIFY_NONE : UI_MENU_NOTIFY_OK;
		// Only a NOTICE_NONE notice carries the callback that shuts the session down; other kinds
		// get an OK type and no callback.
		zoxUIMenuManager::notifyCallback_t onOk = none ? &EndSession : nullptr;
		// A null title selects the overload without one, and a null text is shown as empty.
		if (title == nullptr) {
			zoxGame::cMenuManager->Notify(text ? text : "", type, onOk);
		} else {
			zoxGame::cMenuManager->Notify(title, text ? text : "", type, onOk);
		}
	}
};

zoxMorvaneNetworkGame g_networkGame;

// Its constructor runs during static initialisation, after g_networkGame's because that is defined
// first in this file.
struct installNetworkGame_s {
	installNetworkGame_s() { zoxNetworkGame::cGame = &g_networkGame; }
} s_installNetworkGame;

}
