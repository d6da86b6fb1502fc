#include "network/zoxNetworkGame.h"

#include "core/zoxPakFile.h"
#include "network/zoxNetworkPrint.h"
#include "social/zoxSocialLobby.h"

namespace {

zoxNetworkGame g_gameNone;
zoxNetworkLobbyLink g_lobbyNone;

}

// Both pointers are set to the addresses of static objects, which needs no run-time code, so
// static constructors in other files already find them filled.
zoxNetworkGame* zoxNetworkGame::cGame = &g_gameNone;
zoxNetworkLobbyLink* zoxNetworkLobbyLink::cLink = &g_lobbyNone;

void zoxNetworkGame::GameError(const char* text) {
	zoxNetworkPrint::Warn("%s\n", text ? text : "");
}

// Both outputs are emptied first, so without mounted archives the caller gets empty strings rather
// than its old contents.
void zoxNetworkGame::ArchiveDigest(zoxStr& digest, zoxStr& mods) {
	digest = "";
	mods = "";
	if (zox::cPakFiles) {
		digest = zox::cPakFiles->GetDigest();
		zox::cPakFiles->GetMods(mods, '\n');
	}
}

int32_t zoxNetworkLobbyLink::State() {
	return zoxSocialLobby::cLobby ? zoxSocialLobby::cLobby->getState() : STATE_NONE;
}

uint64_t zoxNetworkLobbyLink::Owner() {
	return zoxSocialLobby::cLobby ? zoxSocialLobby::cLobby->getOwner() : 0;
}

void zoxNetworkLobbyLink::Join(uint64_t lobbyId) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->joinNewLobby(lobbyId);
	}
}

void zoxNetworkLobbyLink::CreateNewLobby() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->createNewLobby(zoxSocialLobby::ACCESS_DEFAULT);
	}
}

void zoxNetworkLobbyLink::ProcessMessages() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->ProcessMessages();
	}
}

// A missing lobby counts as an error, so whoever waits for a join sees it fail instead of waiting
// on a state that stays STATE_NONE.
bool zoxNetworkLobbyLink::HadError() {
	return !zoxSocialLobby::cLobby || zoxSocialLobby::cLobby->HadError();
}

zoxStr zoxNetworkLobbyLink::Error() {
	return zoxSocialLobby::cLobby ? zoxSocialLobby::cLobby->GetError() : zoxStr("Online lobbies are not available");
}

void zoxNetworkLobbyLink::Leave() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->leave();
	}
}

void zoxNetworkLobbyLink::CleanUp() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->cleanUp();
	}
}

void zoxNetworkLobbyLink::StartReceive() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->StartRecieve();
	}
}

void zoxNetworkLobbyLink::EndReceive() {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->EndRecieve();
	}
}

void zoxNetworkLobbyLink::UpdateGameInfo(const char* key, const char* value) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->UpdateGameInfo(key, value);
	}
}

void zoxNetworkLobbyLink::UpdateGameInfo(const char* key, int32_t value) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->UpdateGameInfo(key, value);
	}
}

void zoxNetworkLobbyLink::Kick(uint64_t userId) {
	if (zoxSocialLobby::cLobby) {
		zoxSocialLobby::cLobby->Kick(userId);
	}
}

// On false, lobbyId is left untouched. The request is not cleared here; the caller does that with
// ClearJoinRequest once it has dealt with it.
bool zoxNetworkLobbyLink::CheckJoinRequest(uint64_t* lobbyId) {
	zoxSocialLobbyJoinListener* listener = zoxSocialLobbyJoinListener::cListener;
	if (!listener || !listener->validateJoinRequest() || !listener->checkGotJoinRequest()) {
		return false;
	}
	*lobbyId = listener->getLobbyID();
	return true;
}

void zoxNetworkLobbyLink::ClearJoinRequest() {
	if (zoxSocialLobbyJoinListener::cListener) {
		zoxSocialLobbyJoinListener::cListener->clearJoinRequest();
	}
}

void zoxNetworkLobbyLink::Listen() {
	if (zoxSocialLobbyJoinListener::cListener) {
		zoxSocialLobbyJoinListener::cListener->setListenMode(true);
	}
}
