// Console commands over the players and bikes as this machine knows them:
// what the messages and the input exchange keep the same on every machine
// of a session, for tests and for finding where two machines part.
#include "game/net/zoxMorvaneNetGame.h"

#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <cstdlib>

namespace {
// Named apart from the other files of the unity build.
namespace netCommands {

// The players in the game as this machine knows them: what the messages
// keep the same on every machine of a session.
void ListPlayersCommand() {
	int32_t count = 0;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
		if (player != nullptr && player->m_bPresent) {
			zoxPlatform::cApp->Printf("player %d: %s\n", id, player->m_name.c_str());
			++count;
		}
	}
	zoxPlatform::cApp->Printf("players: %d\n", count);
}

// Where every bike in play is on this machine and which way it faces, with
// its game tick: what the input exchange keeps the same on every machine of
// a session.
void BikePositionsCommand() {
	const int32_t tick = zoxMorvaneNet::Game()->GetTickCount();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		const zoxPlayer* player = zoxMorvaneNet::PlayerAt(id);
		const zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
		if (bike != nullptr) {
			const zoxVec3 facing = bike->Forward();
			zoxPlatform::cApp->Printf("bikepos tick %d player %d at %.3f %.3f %.3f group %u state %u facing %.3f %.3f %.3f\n",
				tick, id, static_cast<double>(bike->m_vOrigin.x), static_cast<double>(bike->m_vOrigin.y),
				static_cast<double>(bike->m_vOrigin.z), bike->m_dwGroup, static_cast<unsigned>(player->m_state),
				static_cast<double>(facing.x), static_cast<double>(facing.y), static_cast<double>(facing.z));
		}
	}
	zoxPlatform::cApp->Printf("bikepos tick %d done\n", tick);
}

// gotopickup <definition> [player]: the bike of this machine's first rider,
// or on the simulating side of any player, is put, at rest, on a pickup of
// that definition that can be taken. The server's placement stands and the
// client follows it; a client's own jump is refused and the client put
// back (the command buffer's reach), so a test puts a client's rider from
// the server.
void GoToPickupCommand() {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("gotopickup needs developer mode\n");
		return;
	}
	const int32_t argc = zox::cCommands->GetArgc();
	if (argc != 2 && argc != 3) {
		zoxPlatform::cApp->Printf("gotopickup <pickup definition> [player]\n");
		return;
	}
	const int32_t definition = std::atoi(zox::cCommands->GetArgv(1));
	zoxPlayer* player = zoxMorvaneNet::Game()->GetClientPlayer(0);
	if (argc == 3) {
		if (!zoxNetwork::SimulatesHere()) {
			zoxPlatform::cApp->Warning("gotopickup: only the server places another machine's rider\n");
			return;
		}
		player = zoxMorvaneNet::PlayerAt(std::atoi(zox::cCommands->GetArgv(2)));
	}
	zoxPuppet* bike = player != nullptr ? player->m_pActor.Get() : nullptr;
	if (!zoxMorvaneNet::InPlayLoop() || bike == nullptr || (bike->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0) {
		zoxPlatform::cApp->Warning("gotopickup: no bike in play\n");
		return;
	}
	zoxLinklist<zoxGameObject>& list = zoxMorvaneNet::Game()->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node != nullptr && node != &list; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object == nullptr || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		const zoxMorvanePickup* pickup = static_cast<zoxMorvanePickup*>(object);
		if (pickup->Info() == nullptr || pickup->Info()->number != definition || pickup->m_bTaken ||
			pickup->m_bUsed || pickup->m_state != zoxMorvanePickup::STATE_PRESENT) {
			continue;
		}
		bike->PutAtRest(pickup->m_vOrigin, pickup->m_dwGroup);
		player->m_cmdBuffer.NewPlacement(bike->m_vOrigin);
		zoxPlatform::cApp->Printf("gotopickup: player %d is at pickup %d of definition %d in tick %d\n",
			player->m_playerID, static_cast<int32_t>(pickup->m_sNetworkId), definition,
			zoxMorvaneNet::Game()->GetTickCount());
		return;
	}
	zoxPlatform::cApp->Warning("gotopickup: no pickup of definition %d can be taken\n", definition);
}

}

zoxCommandItem s_listPlayers("listplayers", &netCommands::ListPlayersCommand);
zoxCommandItem s_bikePositions("bikepos", &netCommands::BikePositionsCommand);
zoxCommandItem s_goToPickup("gotopickup", &netCommands::GoToPickupCommand);

}
