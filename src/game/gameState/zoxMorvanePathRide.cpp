#include "game/gameState/zoxMorvanePathRide.h"

#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/entities/zoxMorvaneTriggerArea.h"
#include "game/entities/zoxMorvaneTriggerMgr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <cstdlib>

namespace {

// Every network: the rider keeps to no enemy's.
constexpr unsigned ANY_NETWORK = ~0u;

struct ride_s {
	int32_t player = -1;
	const zoxMorvaneLevel* level = nullptr;
	zoxMorvaneNode* next = nullptr;
	zoxMorvaneNode* end = nullptr;
};

ride_s s_ride;

int32_t RideTick() {
	zoxGameState* state = zoxGame::cLocal->GetGameStateObject();
	return state && state->InstanceOf(&zoxPlayLoop::info) ? static_cast<zoxPlayLoop*>(state)->TickCount() : -1;
}

bool EndsTheLevel(zoxMorvaneTriggerMgr& logic, uint16_t index) {
	const zoxMorvaneTriggerMgr::triggermod_t* mod = logic.Mod(index);
	return mod && logic.m_pLevelEndVar && mod->var == logic.m_pLevelEndVar;
}

// ridetoend <player>
void RideToEndCommand() {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("ridetoend needs developer mode\n");
		return;
	}
	if (zox::cCommands->GetArgc() != 2) {
		zoxPlatform::cApp->Printf("ridetoend <player>\n");
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP || !level) {
		zoxPlatform::cApp->Warning("ridetoend: no level is in play\n");
		return;
	}
	if (!zoxNetwork::SimulatesHere()) {
		zoxPlatform::cApp->Warning("ridetoend: the server decides that\n");
		return;
	}
	const char* text = zox::cCommands->GetArgv(1);
	char* endOfNumber = nullptr;
	const long id = std::strtol(text, &endOfNumber, 10);
	zoxPlayer* player = endOfNumber != text && *endOfNumber == '\0' && id >= 0 && id < MAX_PLAYERS
		? zoxGame::cLocal->GetPlayer(static_cast<int32_t>(id))
		: nullptr;
	const zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike) {
		zoxPlatform::cApp->Warning("ridetoend: player %s has no bike\n", text);
		return;
	}
	const int32_t end = zoxMorvanePathRide::EndNode(*level);
	const int32_t start = zoxMorvanePathRide::StartNode(*level, bike->m_vOrigin, bike->m_dwGroup);
	zoxMorvaneNodeManager& nodes = level->m_cNodeManager;
	if (end < 0 || start < 0 || nodes.Distance(static_cast<uint32_t>(start), static_cast<uint32_t>(end)) < 0.0f) {
		zoxPlatform::cApp->Warning("ridetoend: no path nodes lead from the bike to the level's end\n");
		return;
	}
	s_ride.player = static_cast<int32_t>(id);
	s_ride.level = level;
	s_ride.next = &nodes.Node(static_cast<uint32_t>(start));
	s_ride.end = &nodes.Node(static_cast<uint32_t>(end));
	zoxPlatform::cApp->Printf("ridetoend: player %ld rides from node %d to node %d from tick %d\n", id, start, end,
		RideTick());
}

zoxCommandItem s_rideToEnd("ridetoend", &RideToEndCommand);

}

int32_t zoxMorvanePathRide::EndNode(zoxMorvaneLevel& level) {
	zoxMorvaneTriggerMgr& logic = level.m_cTriggerMgr;
	const zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
	for (uint32_t i = 0; i < nodes.Count(); ++i) {
		const zoxMorvaneNode& node = nodes.Node(i);
		if (!node.valid) {
			continue;
		}
		for (const zoxMorvaneTriggerArea& area : level.m_triggerAreas) {
			if ((EndsTheLevel(logic, area.playerEnterMod) || EndsTheLevel(logic, area.playerInsideMod)) &&
				area.group == node.group && area.Process(node.origin, node.origin).inside) {
				return static_cast<int32_t>(i);
			}
		}
	}
	return -1;
}

int32_t zoxMorvanePathRide::StartNode(const zoxMorvaneLevel& level, const zoxVec3& point, uint32_t group) {
	const zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
	int32_t best = -1;
	float bestDistance = 0.0f;
	for (uint32_t i = 0; i < nodes.Count(); ++i) {
		const zoxMorvaneNode& node = nodes.Node(i);
		const float distance = node.origin.Distance(point);
		if (!node.valid || (best >= 0 && distance >= bestDistance)) {
			continue;
		}
		zoxMorvaneRayCast ray;
		if (!ray.Trace(point, node.origin, group, nullptr, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr) ||
			!ray.hitNode) {
			best = static_cast<int32_t>(i);
			bestDistance = distance;
		}
	}
	return best;
}

void zoxMorvanePathRide::Stop() {
	s_ride = ride_s();
}

void zoxMorvanePathRide::Tick() {
	if (s_ride.player < 0) {
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(s_ride.player);
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!level || level != s_ride.level || !bike) {
		Stop();
		return;
	}
	const zoxVec3 from = bike->m_vOrigin;
	const zoxVec3 toNode = s_ride.next->origin - from;
	const float left = toNode.Unit();
	const bool arrives = left <= STEP;
	const zoxVec3 to = arrives ? s_ride.next->origin : from + toNode * (STEP / left);
	// Across portals as the bike's own move goes; on a node, in the node's group.
	const uint32_t group = arrives ? s_ride.next->group
								   : zoxMorvaneGame::MoveGroup(from, to, static_cast<uint16_t>(bike->m_dwGroup));
	bike->m_vOrigin = to;
	bike->m_vVelocity = zoxVec3();
	if (bike->m_dwGroup != group) {
		bike->SetAndLinkGroup(group);
	}
	level->TriggerAreaPlayerCheck(from, bike->m_vOrigin, bike->m_dwGroup);
	if (!arrives) {
		return;
	}
	if (s_ride.next == s_ride.end) {
		zoxPlatform::cApp->Printf("ridetoend: player %d reached node %u in tick %d\n", s_ride.player,
			s_ride.end->index, RideTick());
		Stop();
		return;
	}
	zoxMorvaneNode* next = s_ride.next->GotoNode(ANY_NETWORK, s_ride.end);
	if (!next || next == s_ride.next) {
		zoxPlatform::cApp->Warning("ridetoend: the path ends at node %u\n", s_ride.next->index);
		Stop();
		return;
	}
	s_ride.next = next;
}
