// Goals: the gol reader, the goals' zones and the teams' assignment; the
// level loads them (zoxMorvaneLevelGoals.cpp), and the flag games' tick,
// the sparkles and the flags are the entities' (zoxMorvaneGoalPlay.h).
#include "game/level/zoxMorvaneGoal.h"

#include "game/entities/zoxMorvaneGoalPlay.h"

#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/level/zoxMorvaneLevel.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"

#include <cstring>

const char* const g_szTeamFlagTypes[zoxMorvaneGoalArray::TEAMS] = {
	"zoxMorvaneFlagRedPickup", "zoxMorvaneFlagGreenPickup", "zoxMorvaneFlagBluePickup", "zoxMorvaneFlagYellowPickup"};
// Bit 20 shifted left by the team number, so team 2 has 0x400000. The order must match the flag
// types above.
const uint32_t g_dwTeamFlagsMasks[zoxMorvaneGoalArray::TEAMS] = {0x100000, 0x200000, 0x400000, 0x800000};

static_assert(zoxMorvaneGoalArray::TEAMS == gameSession_s::TEAMS, "the session counts the players of each team");

goalTeamMembers_t& GoalTeamMembers() {
	return zoxGame::Session().goalTeamMembers;
}

namespace {

// 64 bytes: group and zone type, then five vectors of three floats (origin, half size, forward,
// up, sparkle size). One Need for this amount covers the unchecked reads in the loop.
constexpr size_t FIXED_RECORD = 2 + 2 + 12 * 5;

bool GoalsSimulated() {
	return zoxNetwork::cNet && zoxNetwork::cNet->LocalSim();
}

}

// The reader ---------------------------------------------------------------------------

golResult_e zoxMorvaneGoalFile::Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxStaticArray<zoxMorvaneGoal>& goals, zoxStr& error) {
	goals.Empty();
	error.Clear();
	zoxMorvaneFileCursor in(data, data ? size : 0, path, error);
	// Both incompatible returns leave error empty; the damaged ones are those that put a text in
	// it.
	if (!data || size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		return GOL_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return GOL_INCOMPATIBLE;
	}
	uint16_t count = 0;
	if (!in.ReadU16(count, "the goal count")) {
		return GOL_DAMAGED;
	}
	if (count > MAX_COUNT) {
		in.Fail("%u goals are more than %u", count, MAX_COUNT);
		return GOL_DAMAGED;
	}
	// The goals are built here and swapped in at the end, so a bad record halfway through leaves
	// the caller's array empty rather than half filled.
	zoxStaticArray<zoxMorvaneGoal> read;
	read.Init(count);
	for (uint32_t i = 0; i < count; ++i) {
		in.Context("goal %u of %u: ", i, count);
		if (!in.Need(FIXED_RECORD, "the record")) {
			return GOL_DAMAGED;
		}
		zoxMorvaneGoal& goal = read[i];
		goal.index = i;
		goal.group = in.U16();
		goal.zoneType = in.U16();
		goal.origin = in.Vec3();
		const zoxVec3 half = in.Vec3();
		// The origin is the middle of the box: origin 100 with half size 15 spans 85 to 115. half
		// is not stored.
		goal.bounds.m_vMin = goal.origin - half;
		goal.bounds.m_vMax = goal.origin + half;
		goal.forward = in.Vec3();
		goal.up = in.Vec3();
		for (float& s : goal.sparkleSize) {
			s = in.F32();
		}
		if (goal.group >= groupCount) {
			in.Fail("group %u is not one of the level's %u groups", goal.group, groupCount);
			return GOL_DAMAGED;
		}
		// Gathered into a vector only so that Extent can check the three sizes together.
		const zoxVec3 sparkle(goal.sparkleSize[0], goal.sparkleSize[1], goal.sparkleSize[2]);
		if (!in.Position(goal.origin, "origin") || !in.Extent(half, "half size") ||
			!in.Direction(goal.forward, "forward") || !in.Direction(goal.up, "up") ||
			!in.Extent(sparkle, "sparkle size")) {
			return GOL_DAMAGED;
		}
		if (goal.zoneType != 0) {
			uint16_t planes = 0;
			if (!in.ReadU16(planes, "the plane count") || !in.Need(uint64_t{16} * planes, "the planes")) {
				return GOL_DAMAGED;
			}
			goal.zone.Init(planes);
			for (uint32_t p = 0; p < planes; ++p) {
				goal.zone.Plane(p) = in.Plane();
				if (!in.Side(goal.zone.Plane(p), zoxMorvaneFieldName("plane %u", p))) {
					return GOL_DAMAGED;
				}
			}
		}
	}
	goals.Swap(read);
	return GOL_OK;
}

// A goal -------------------------------------------------------------------------------

zoneCollisionResult_s zoxMorvaneGoal::ZoneCheck(const zoxVec3& start, const zoxVec3& end) const {
	if (zoneType != 0) {
		zoneCollisionResult_s result;
		zone.RayToHull(result, start, end);
		return result;
	}
	return BoundZoneCheck(bounds, start, end);
}

void zoxMorvaneGoal::Sparkle(const zoxColor& color) {
	zoxMorvaneGoalPlay::Sparkle(*this, color);
}

// The array ----------------------------------------------------------------------------

void zoxMorvaneGoalArray::Clear() {
	goals.Empty();
	// teamGoals points into goals, so the pointers must go whenever the goals do.
	for (zoxMorvaneGoal*& goal : teamGoals) {
		goal = nullptr;
	}
}

zoxMorvaneGoal* zoxMorvaneGoalArray::GetTeamGoal(int team) const {
	for (uint32_t i = 0; i < Count(); ++i) {
		if (goals[i].team == team) {
			return const_cast<zoxMorvaneGoal*>(&goals[i]);
		}
	}
	return nullptr;
}

// Goals are tried in file order and the first one that decides ends the search, so with
// overlapping zones the earlier goal wins.
int zoxMorvaneGoalArray::CheckGoalStatus(const zoxVec3& start, const zoxVec3& end, unsigned group, int team) const {
	for (uint32_t i = 0; i < Count(); ++i) {
		const zoxMorvaneGoal& goal = goals[i];
		if (goal.active != 1 || goal.group != group) {
			continue;
		}
		const zoneCollisionResult_s result = goal.ZoneCheck(start, end);
		if (result.entered) {
			return goal.team == team ? 1 : -1;
		}
		// Staying inside counts for the team's own goal alone. Staying inside another team's goal
		// decides nothing, and the search goes on.
		if (result.inside && goal.team == team) {
			return 1;
		}
	}
	return 0;
}

float zoxMorvaneGoalArray::NearestGoalDistance(const zoxMorvaneGoal& goal) const {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	float nearest = NO_DISTANCE;
	for (uint32_t i = 0; i < Count(); ++i) {
		const zoxMorvaneGoal& other = goals[i];
		if (&other == &goal || other.active != 1 || other.team < 0) {
			continue;
		}
		const zoxVec3 between = other.origin - goal.origin;
		const float d2 = between.x * between.x + between.y * between.y + between.z * between.z;
		// d2 times its inverse root is the distance: 900 gives 30. Goals at the same origin take
		// the 0 branch, which keeps a zero out of InvSqrt. A sound distance of 50 between the
		// groups then adds 5, making 35.
		float d = d2 > 0.0f ? d2 * zoxMath::InvSqrt(d2) : 0.0f;
		if (level) {
			d += 0.1f * level->GetSoundDistance(other.group, goal.group);
		}
		if (d < nearest) {
			nearest = d;
		}
	}
	return nearest;
}

// Returns null when there are no goals, or when each one belongs to another team. Nothing is
// assigned here: the caller has to put the result in teamGoals and run SetTeamGoals.
zoxMorvaneGoal* zoxMorvaneGoalArray::PickTeamGoal(int team) const {
	const zoxMorvaneGoal* candidate = nullptr;
	float candidateDistance = 0.0f;
	for (uint32_t i = 0; i < Count(); ++i) {
		const zoxMorvaneGoal& goal = goals[i];
		if (goal.team == team) {
			return const_cast<zoxMorvaneGoal*>(&goal);
		}
		if (goal.team >= 0) {
			continue;
		}
		const float d = NearestGoalDistance(goal);
		// NO_DISTANCE means that no other goal is active and assigned, so there is nothing to keep
		// away from. Count is not 0 inside this loop, so the remainder is defined.
		if (d >= NO_DISTANCE) {
			return const_cast<zoxMorvaneGoal*>(&goals[zoxRand::Uint() % Count()]);
		}
		// The strict comparison keeps the earlier goal on a tie: distances 40, 70 and 70 pick the
		// second.
		if (!candidate || d > candidateDistance) {
			candidate = &goal;
			candidateDistance = d;
		}
	}
	return const_cast<zoxMorvaneGoal*>(candidate);
}

void zoxMorvaneGoalArray::SetTeamGoals() {
	for (int t = 0; t < TEAMS; ++t) {
		zoxMorvaneGoal* goal = teamGoals[t];
		// Accepts only pointers into the present goals array; others are cleared below. Count is
		// tested before goals[0] is touched.
		const bool ours = goal && Count() != 0 && goal >= &goals[0] && goal < &goals[0] + Count();
		if (ours) {
			goal->team = t;
		} else {
			teamGoals[t] = nullptr;
		}
	}
	// A goal drawn by two teams went to the higher: the lower keeps no claim
	// on it, so its next bookkeeping draws it another instead of leaving it
	// without a goal (and unable to score) for the rest of the level.
	for (int t = 0; t < TEAMS; ++t) {
		// If teams 1 and 3 both hold goal 5, the loop above leaves its team at 3, and teamGoals[1]
		// is cleared here.
		if (teamGoals[t] && teamGoals[t]->team != t) {
			teamGoals[t] = nullptr;
		}
	}
	for (uint32_t i = 0; i < Count(); ++i) {
		zoxMorvaneGoal& goal = goals[i];
		// The range test comes before the team is used as an index. The player counts must be up
		// to date before this runs; a goal whose team has emptied turns inactive but keeps its
		// team.
		goal.active = goal.team >= 0 && goal.team < TEAMS && GoalTeamMembers()[goal.team] != 0 ? 1 : 0;
	}
	if (GoalsSimulated() && zoxNetworkMessages::cMessages) {
		int16_t indices[TEAMS];
		for (int t = 0; t < TEAMS; ++t) {
			// The cast loses nothing for goals from the reader, which caps their count at 0x7FFF.
			indices[t] = teamGoals[t] ? static_cast<int16_t>(teamGoals[t]->index) : int16_t{-1};
		}
		zoxNetworkMessages::cMessages->UpdateGoals(indices);
	}
}

void zoxMorvaneGoalArray::ReceiveTeamGoals(const int16_t indices[TEAMS]) {
	for (int t = 0; t < TEAMS; ++t) {
		teamGoals[t] = nullptr;
		// A negative index skips the search, and one that matches no goal finds nothing; either
		// way the team is left without a goal.
		for (uint32_t i = 0; i < Count() && indices[t] >= 0; ++i) {
			if (goals[i].index == static_cast<uint32_t>(indices[t])) {
				teamGoals[t] = &goals[i];
				break;
			}
		}
	}
	// The received pointers go through the same steps as local ones, which set each goal's team
	// and activity. The message goes out again only where GoalsSimulated holds.
	SetTeamGoals();
}

bool zoxMorvaneGoalArray::GenerateFlagAtHome(int team) {
	return zoxMorvaneGoalPlay::GenerateFlagAtHome(*this, team);
}

void zoxMorvaneGoalArray::Process() {
	zoxMorvaneGoalPlay::Process(*this);
}
