// Goals: the flag games' per-tick team work, the goals' sparkles and the
// flags made at home.
#include "game/entities/zoxMorvaneGoalPlay.h"
#include "game/level/zoxMorvaneGoal.h"

#include "core/zoxObject.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxMorvaneRider.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "math/zoxMath.h"
#include "math/zoxQuat.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

namespace {

constexpr int PLAYER_SLOTS = 16;
constexpr int TEAMS = zoxMorvaneGoalArray::TEAMS;

// Goal assignment, flag spawning and flag removal all depend on this test. It is also false while
// there is no network object.
bool FlagsSimulated() {
	return zoxNetwork::cNet && zoxNetwork::cNet->LocalSim();
}

}

void zoxMorvaneGoalPlay::Sparkle(zoxMorvaneGoal& goal, const zoxColor& color) {
	const zoxQuat rotation = goal.forward.ToRotationFromUpVector(goal.up);
	// The timer is stepped once per round, not once per call. A round that leaves it above zero
	// starts nothing; one that runs it down starts a sparkle and restarts the interval.
	for (int round = 0; round < zoxMorvaneGoal::SPARKLE_ROUNDS; ++round) {
		goal.sparkleTimer = zoxMath::IncMax(goal.sparkleTimer, zoxMorvaneGoal::SPARKLE_STEP, 0.0f);
		if (goal.sparkleTimer > 0.0f) {
			continue;
		}
		goal.sparkleTimer = zoxMorvaneGoal::SPARKLE_INTERVAL;
		zoxVec3 offset;
		// Each offset reaches half the size either way, so a size of 8 gives -4 to 4. The rotation
		// below then turns the offset to the goal's own axes.
		offset.x = zoxRand::Range(-goal.sparkleSize[0] * 0.5f, goal.sparkleSize[0] * 0.5f);
		offset.y = zoxRand::Range(-goal.sparkleSize[2] * 0.5f, goal.sparkleSize[2] * 0.5f);
		offset.z = zoxRand::Range(-goal.sparkleSize[1] * 0.5f, goal.sparkleSize[1] * 0.5f);
		const zoxVec3 at = goal.origin + rotation * offset;
		zoxGame::cParticleManager->StartEffect(zoxMorvaneGoal::PARTICLE_SPARKLE, nullptr, zoxVec3(), at, zoxQuat(),
			static_cast<uint16_t>(goal.group), 0, color, PRT_NETSPAWN_BY_DEFINITION);
	}
}

bool zoxMorvaneGoalPlay::GenerateFlagAtHome(zoxMorvaneGoalArray& array, int team) {
	if (!FlagsSimulated() || team < 0 || team >= TEAMS) {
		return false;
	}
	for (uint32_t i = 0; i < array.Count(); ++i) {
		zoxMorvaneGoal& goal = array.goals[i];
		if (goal.team != team) {
			continue;
		}
		pickupInfo_s* info = zoxMorvaneGame::GetPickupInfoZoxClassName(g_szTeamFlagTypes[team]);
		zoxRTTI* flagClass = info ? zoxObject::Get(info->className.c_str()) : nullptr;
		// The definition depends on the team alone, so another goal of the same team could not do
		// better and the search ends here.
		if (!info || !flagClass) {
			return false;
		}
		// A life of -1 never times out, and with no regeneration point nothing is re-armed when
		// the flag goes. If the spawn fails, the loop tries the team's next goal.
		if (zoxMorvanePickup::SpawnPickup(flagClass, info, goal.origin, goal.group, goal.forward, 0.0f, true, -1.0f,
				nullptr)) {
			return true;
		}
	}
	return false;
}

void zoxMorvaneGoalPlay::Process(zoxMorvaneGoalArray& array) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || !zoxGame::cLocal || array.Count() == 0) {
		return;
	}
	const int mode = zoxGame::cLocal->GetGameMode();
	if (mode != zoxMorvaneGoalArray::GAMEMODE_CAPTURE_THE_FLAG && mode != zoxMorvaneGoalArray::GAMEMODE_FLAG_CHASE) {
		return;
	}
	// Each entry adds up where a team's flag is: 1 if any lies in the level, plus 1 for each bike
	// carrying it. A lying flag and one carrier give 2; 0 means the flag is out of play.
	int32_t flags[TEAMS] = {0, 0, 0, 0};
	pickupInfo_s* flagInfos[TEAMS] = {};
	for (int t = 0; t < TEAMS; ++t) {
		flagInfos[t] = zoxMorvaneGame::GetPickupInfoZoxClassName(g_szTeamFlagTypes[t]);
		// The counts outlive the tick, so they must be cleared before the rider loop adds to them.
		GoalTeamMembers()[t] = 0;
	}
	zoxLinklist<zoxGameObject>& list = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node && node != &list; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (!object || !object->InstanceOf(zoxMorvanePickup::info)) {
			continue;
		}
		const pickupInfo_s* info = static_cast<zoxMorvanePickup*>(object)->m_pPickupInfo;
		for (int t = 0; t < TEAMS; ++t) {
			if (info && flagInfos[t] && info->number == flagInfos[t]->number) {
				flags[t] = 1;
			}
		}
	}
	for (int j = 0; j < PLAYER_SLOTS; ++j) {
		zoxMorvaneRider* rider = zoxGame::cLocal->GetRider(j);
		if (!rider || rider->Team() < 0 || rider->Team() >= TEAMS || !rider->InGame()) {
			continue;
		}
		GoalTeamMembers()[rider->Team()] += 1;
		const zoxMorvaneBike* bike = rider->Bike();
		for (int t = 0; bike && t < TEAMS; ++t) {
			// Bit 20 + t of the bike's flags marks it as carrying team t's flag, so team 2 is read
			// from bit 22.
			flags[t] += (bike->m_dwShipFlags >> (20 + t)) & 1u;
		}
	}
	const bool sim = FlagsSimulated();
	if (sim) {
		// Picked against the goals as they were: teams joining together can draw the same goal.
		bool assigned = false;
		zoxMorvaneGoal* picks[TEAMS] = {};
		for (int t = 0; t < TEAMS; ++t) {
			// A team gets its goal once it has a player. It is passed over from then on while it
			// keeps that goal, even if the player count changes.
			if (GoalTeamMembers()[t] > 0 && !array.teamGoals[t]) {
				picks[t] = array.PickTeamGoal(t);
				assigned = assigned || picks[t] != nullptr;
			}
		}
		for (int t = 0; t < TEAMS; ++t) {
			if (picks[t]) {
				array.teamGoals[t] = picks[t];
			}
		}
		if (assigned) {
			array.SetTeamGoals();
		}
	}
	for (uint32_t i = 0; i < array.Count(); ++i) {
		zoxMorvaneGoal& goal = array.goals[i];
		// The team indexes the member counts below, so a goal without a valid team has to be left
		// out first.
		if (goal.team < 0 || goal.team >= TEAMS) {
			goal.active = 0;
			continue;
		}
		goal.active = GoalTeamMembers()[goal.team] != 0 ? 1 : 0;
		if (goal.active) {
			goal.Sparkle(zoxMorvaneGame::GetTeamColor(goal.team));
		}
	}
	if (!sim || mode != zoxMorvaneGoalArray::GAMEMODE_CAPTURE_THE_FLAG) {
		return;
	}
	for (int t = 0; t < TEAMS; ++t) {
		// Nobody plays for this team but its flag is still about, so both the lying and the
		// carried ones are taken out of play.
		if (GoalTeamMembers()[t] <= 0 && flags[t] >= 1) {
			if (flagInfos[t]) {
				zoxMorvanePickup::RemoveAllOfType(static_cast<uint32_t>(flagInfos[t]->number));
			}
			// A carried flag is a bit on the bike and not an object in the list, so
			// RemoveAllOfType does not reach it.
			for (int j = 0; j < PLAYER_SLOTS; ++j) {
				zoxMorvaneRider* rider = zoxGame::cLocal->GetRider(j);
				zoxMorvaneBike* bike = rider ? rider->Bike() : nullptr;
				if (bike) {
					bike->m_dwShipFlags &= ~g_dwTeamFlagsMasks[t];
				}
			}
		} else if (GoalTeamMembers()[t] > 0 && flags[t] < 1) {
			// The result can be ignored: if no flag was made, the count is 0 again next tick and
			// this runs once more.
			GenerateFlagAtHome(array, t);
		}
	}
}
