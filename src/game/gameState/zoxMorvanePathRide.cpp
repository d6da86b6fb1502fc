#include "game/gameState/zoxMorvanePathRide.h"

#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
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

struct pilot_s {
	int32_t player = -1;
	zoxMorvaneLevel* level = nullptr;
	zoxMorvaneNode* next = nullptr;
	zoxMorvaneNode* end = nullptr;
	// The held counters of the commands the pilot gave.
	uint16_t held[zoxPlayerCmd::NUMINPUTACTIONS] = {};
	// The nearest the bike came to the next node, and the ticks since it
	// last came nearer.
	float nearest = 0.0f;
	int32_t stalled = 0;
	// Ticks spent on the current fight; a fight that lasts too long is
	// given up for a while.
	int32_t fighting = 0;
	int32_t restFromFights = 0;
	int32_t ticks = 0;
	// The bike died: the route starts again from where it comes back.
	bool lost = false;
};

pilot_s s_pilot;

// Turning: the share of the angle left that the bike turns each tick, and
// the most it turns in one.
constexpr float TURN_SHARE = 0.2f;
constexpr float MOST_TURN = 0.12f;
// Thrust while the node lies within this cosine of straight ahead.
constexpr float THRUST_CONE = 0.82f;
// Drift across the way (units a tick) the thrusters answer.
constexpr float DRIFT = 0.75f;
// Nodes further along are taken at once when the way to them is clear
// for the bike's width and they are no further than this.
constexpr float LOOK_AHEAD = 900.0f;
constexpr int32_t LOOK_AHEAD_NODES = 3;
// Fire while the enemy lies within this cosine (about five degrees).
constexpr float FIRE_CONE = 0.996f;
// The widest angle (radians) at which an enemy ahead is turned on.
constexpr float FIGHT_CONE = 0.9f;
constexpr int32_t LONGEST_FIGHT = 600;
constexpr int32_t REST_FROM_FIGHTS = 240;
// A fight keeps this far from the enemy.
constexpr float FIGHT_DISTANCE = 450.0f;
// Ticks without coming nearer the node after which the route is looked up
// again from where the bike is.
constexpr int32_t STALL_TICKS = 150;
// A missile now and then, in ticks between.
constexpr int32_t SECONDARY_EVERY = 240;
// What the bike multiplies the command's turn by before its limit.
constexpr float BIKE_TURN_SCALE = 16.0f;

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

// pilottoend <player>
void PilotToEndCommand() {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("pilottoend needs developer mode\n");
		return;
	}
	if (zox::cCommands->GetArgc() != 2) {
		zoxPlatform::cApp->Printf("pilottoend <player>\n");
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (zoxGame::cLocal->GetCurrentGameState() != GAMESTATE_PLAYLOOP || !level) {
		zoxPlatform::cApp->Warning("pilottoend: no level is in play\n");
		return;
	}
	if (!zoxNetwork::SimulatesHere()) {
		zoxPlatform::cApp->Warning("pilottoend: the server decides that\n");
		return;
	}
	const char* text = zox::cCommands->GetArgv(1);
	char* endOfNumber = nullptr;
	const long id = std::strtol(text, &endOfNumber, 10);
	if (endOfNumber == text || *endOfNumber != '\0' || id < 0 || id >= MAX_PLAYERS) {
		zoxPlatform::cApp->Warning("pilottoend: player %s has no bike\n", text);
		return;
	}
	zoxMorvanePathRide::StartPilot(static_cast<int32_t>(id), *level);
}

zoxCommandItem s_pilotToEnd("pilottoend", &PilotToEndCommand);

zoxPuppet* PilotedBike() {
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(s_pilot.player);
	return player ? player->m_pActor.Get() : nullptr;
}

// Whether a body of the radius fits along the straight way: the centre
// and four points about it, walls only.
bool WayClear(const zoxPuppet& bike, const zoxVec3& to) {
	const zoxVec3 from = bike.m_vOrigin;
	const float side = bike.m_fRadius * 0.75f;
	const zoxVec3 offsets[] = {zoxVec3(), bike.Right() * side, bike.Right() * -side, bike.Up() * side,
		bike.Up() * -side};
	for (const zoxVec3& offset : offsets) {
		zoxMorvaneRayCast ray;
		if (ray.Trace(from + offset, to + offset, bike.m_dwGroup, nullptr, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr) &&
			ray.hitNode) {
			return false;
		}
	}
	return true;
}

// Sets the action in the command and counts how long it has been held.
void Press(zoxPlayerCmd& command, int32_t action, bool down) {
	uint16_t& held = s_pilot.held[action];
	if (!down) {
		held = 0;
		command.m_buttons = static_cast<uint16_t>(command.m_buttons & ~(1u << action));
		return;
	}
	held = static_cast<uint16_t>(held + 1);
	command.m_buttons = static_cast<uint16_t>(command.m_buttons | (1u << action));
}

// The counters of the actions pressed, into the command.
void HoldTimes(zoxPlayerCmd& command) {
	for (int32_t action = 0; action < zoxPlayerCmd::NUMINPUTACTIONS; ++action) {
		command.m_heldTime[action] = s_pilot.held[action];
	}
}

// The turn input (the command's scale) that brings the angular velocity to
// a turn of a share of the angle left next tick.
float TurnInput(const zoxPuppet& bike, float angle, float velocity) {
	const float wanted = std::fmax(-MOST_TURN, std::fmin(MOST_TURN, angle * TURN_SHARE)) / zoxPuppet::ANGULAR_SCALE;
	const float limit = bike.Mod(zoxPuppet::TURN_ACCEL) * bike.Mod(zoxPuppet::TURN_MAXSPEED);
	if (!(limit > 0.0f)) {
		return 0.0f;
	}
	const float kept = velocity * (1.0f - bike.Mod(zoxPuppet::TURN_DEACCEL));
	return (wanted - kept) / (BIKE_TURN_SCALE * limit);
}

// The next node once the bike has come within reach of it, or sees a node
// further along with room to pass.
void TakeNodesInReach(const zoxPuppet& bike) {
	while (s_pilot.next != s_pilot.end && s_pilot.next->origin.Distance(bike.m_vOrigin) <= zoxMorvanePathRide::REACH) {
		zoxMorvaneNode* next = s_pilot.next->GotoNode(ANY_NETWORK, s_pilot.end);
		if (!next || next == s_pilot.next) {
			break;
		}
		s_pilot.next = next;
		s_pilot.nearest = next->origin.Distance(bike.m_vOrigin);
		s_pilot.stalled = 0;
	}
	zoxMorvaneNode* ahead = s_pilot.next;
	for (int32_t n = 0; n < LOOK_AHEAD_NODES && ahead != s_pilot.end; ++n) {
		ahead = ahead->GotoNode(ANY_NETWORK, s_pilot.end);
		if (!ahead || ahead->origin.Distance(bike.m_vOrigin) > LOOK_AHEAD) {
			break;
		}
		if (WayClear(bike, ahead->origin)) {
			s_pilot.next = ahead;
			s_pilot.nearest = ahead->origin.Distance(bike.m_vOrigin);
			s_pilot.stalled = 0;
		}
	}
}

// A live enemy ahead within reach and in sight, while fights are on.
const zoxMorvaneObject* EnemyToFight(zoxPuppet& bike) {
	if (s_pilot.restFromFights > 0) {
		--s_pilot.restFromFights;
		return nullptr;
	}
	const zoxMorvaneObject* target = bike.TargetClosestObject(bike.m_dwGroup, bike.m_vOrigin, bike.Forward(), FIGHT_CONE,
		nullptr);
	if (!target || !target->InstanceOf(&zoxMorvaneEnemy::info) ||
		target->m_vOrigin.Distance(bike.m_vOrigin) > zoxMorvanePathRide::FIGHT_RANGE) {
		s_pilot.fighting = 0;
		return nullptr;
	}
	if (++s_pilot.fighting > LONGEST_FIGHT) {
		s_pilot.fighting = 0;
		s_pilot.restFromFights = REST_FROM_FIGHTS;
		return nullptr;
	}
	return target;
}

void StartAgainFromHere(const zoxPuppet& bike) {
	const int32_t start = zoxMorvanePathRide::StartNode(*s_pilot.level, bike.m_vOrigin, bike.m_dwGroup);
	if (start >= 0) {
		s_pilot.next = &s_pilot.level->m_cNodeManager.Node(static_cast<uint32_t>(start));
	}
	s_pilot.nearest = s_pilot.next->origin.Distance(bike.m_vOrigin);
	s_pilot.stalled = 0;
}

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

bool zoxMorvanePathRide::StartPilot(int32_t id, zoxMorvaneLevel& level) {
	zoxPlayer* player = id >= 0 && id < MAX_PLAYERS ? zoxGame::cLocal->GetPlayer(id) : nullptr;
	const zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	if (!bike) {
		zoxPlatform::cApp->Warning("pilottoend: player %d has no bike\n", id);
		return false;
	}
	const int32_t end = EndNode(level);
	const int32_t start = StartNode(level, bike->m_vOrigin, bike->m_dwGroup);
	zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
	if (end < 0 || start < 0 || nodes.Distance(static_cast<uint32_t>(start), static_cast<uint32_t>(end)) < 0.0f) {
		zoxPlatform::cApp->Warning("pilottoend: no path nodes lead from the bike to the level's end\n");
		return false;
	}
	s_pilot = pilot_s();
	s_pilot.player = id;
	s_pilot.level = &level;
	s_pilot.next = &nodes.Node(static_cast<uint32_t>(start));
	s_pilot.end = &nodes.Node(static_cast<uint32_t>(end));
	s_pilot.nearest = s_pilot.next->origin.Distance(bike->m_vOrigin);
	zoxPlatform::cApp->Printf("pilottoend: player %d flies from node %d to node %d from tick %d\n", id, start, end,
		RideTick());
	return true;
}

bool zoxMorvanePathRide::Piloting() {
	return s_pilot.player >= 0;
}

void zoxMorvanePathRide::Steer() {
	if (s_pilot.player < 0) {
		return;
	}
	zoxPlayer* player = zoxGame::cLocal->GetPlayer(s_pilot.player);
	zoxPuppet* bike = PilotedBike();
	if (!player || !bike || zoxMorvaneGame::CurrentLevel() != s_pilot.level) {
		Stop();
		return;
	}
	zoxPlayerCmd& command = player->m_cmd;
	command.m_buttons = 0;
	command.m_yaw = command.m_pitch = command.m_forward = command.m_strafe = 0.0f;
	++s_pilot.ticks;
	if (bike->m_deathState != zoxPuppet::DEATH_ALIVE) {
		// A tap every other tick asks for the bike back once it may.
		s_pilot.lost = true;
		for (int32_t action = 0; action < zoxPlayerCmd::NUMINPUTACTIONS; ++action) {
			Press(command, action, action == zoxPlayerCmd::ACTION_FIREPRIMARY && (s_pilot.ticks & 1) != 0);
		}
		HoldTimes(command);
		return;
	}
	if (s_pilot.lost) {
		s_pilot.lost = false;
		StartAgainFromHere(*bike);
	}

	TakeNodesInReach(*bike);
	const float left = s_pilot.next->origin.Distance(bike->m_vOrigin);
	// The end's area may end the level before the bike is on its node.
	if (s_pilot.level->HasLevelEnded() || (s_pilot.next == s_pilot.end && left <= END_REACH)) {
		zoxPlatform::cApp->Printf("pilottoend: player %d reached node %u in tick %d\n", s_pilot.player,
			s_pilot.end->index, RideTick());
		for (int32_t action = 0; action < zoxPlayerCmd::NUMINPUTACTIONS; ++action) {
			Press(command, action, false);
		}
		HoldTimes(command);
		Stop();
		return;
	}
	if (left < s_pilot.nearest - 8.0f) {
		s_pilot.nearest = left;
		s_pilot.stalled = 0;
	} else if (++s_pilot.stalled > STALL_TICKS) {
		StartAgainFromHere(*bike);
	}

	const zoxMorvaneObject* enemy = EnemyToFight(*bike);
	const zoxVec3 aim = enemy ? enemy->m_vOrigin : s_pilot.next->origin;
	zoxVec3 way = aim - bike->m_vOrigin;
	const float distance = way.Unit();
	const zoxVec3 forward = bike->Forward();
	const zoxVec3 right = bike->Right();
	const zoxVec3 up = bike->Up();
	const float ahead = way.Dot(forward);
	const float across = way.Dot(right);
	const float above = way.Dot(up);
	// Yaw turns the nose towards the right, pitch towards the floor.
	const float yawAngle = std::atan2(across, ahead);
	const float pitchAngle = std::atan2(-above, std::sqrt(ahead * ahead + across * across));
	command.m_yaw = TurnInput(*bike, yawAngle, bike->m_angularVelocity.x);
	command.m_pitch = TurnInput(*bike, pitchAngle, bike->m_angularVelocity.y);

	// Thrust towards the node while facing it; in a fight, keep a distance.
	const bool facing = ahead > THRUST_CONE;
	const bool thrust = enemy ? facing && distance > FIGHT_DISTANCE * 1.5f : facing;
	const bool back = enemy && distance < FIGHT_DISTANCE;
	// Against the drift across the way, in the bike's frame.
	const zoxVec3 velocity = bike->m_vVelocity;
	const zoxVec3 drift = velocity - way * velocity.Dot(way);
	const float driftRight = drift.Dot(right);
	const float driftUp = drift.Dot(up);
	Press(command, zoxPlayerCmd::ACTION_FORWARD, thrust);
	Press(command, zoxPlayerCmd::ACTION_BACKWARD, back);
	Press(command, zoxPlayerCmd::ACTION_STRAFELEFT, driftRight > DRIFT);
	Press(command, zoxPlayerCmd::ACTION_STRAFERIGHT, driftRight < -DRIFT);
	Press(command, zoxPlayerCmd::ACTION_MOVEDOWN, driftUp > DRIFT);
	Press(command, zoxPlayerCmd::ACTION_MOVEUP, driftUp < -DRIFT);
	const bool onTarget = enemy && ahead > FIRE_CONE;
	Press(command, zoxPlayerCmd::ACTION_FIREPRIMARY, onTarget);
	Press(command, zoxPlayerCmd::ACTION_FIRESECONDARY, onTarget && s_pilot.fighting % SECONDARY_EVERY == 1);
	for (int32_t action : {zoxPlayerCmd::ACTION_NITRO, zoxPlayerCmd::ACTION_ROLLLEFT, zoxPlayerCmd::ACTION_ROLLRIGHT,
			 zoxPlayerCmd::ACTION_HEADLIGHTS, zoxPlayerCmd::ACTION_PRIMARYSELECT, zoxPlayerCmd::ACTION_SECONDARYSELECT,
			 zoxPlayerCmd::ACTION_REARVIEW}) {
		Press(command, action, false);
	}
	HoldTimes(command);
}

void zoxMorvanePathRide::Stop() {
	s_ride = ride_s();
	s_pilot = pilot_s();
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
