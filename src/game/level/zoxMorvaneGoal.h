#pragma once
/*
  Goals: the team bases of the two flag games (capture the flag, mode 6,
  and flag chase, mode 2), read from the level's "gol" file into
  zoxMorvaneLevel::m_goals in file order.

  - A goal is a box (zoneType 0) or a plane hull. It belongs to no team
    (-1) until a team with players is given it, and then to that team for
    the rest of the level; it is active while that team has players.
  - Process, once per tick of the flag games: counts each team's players,
    gives a goal to each populated team without one (the first at random,
    later ones the goal farthest from those in use), sparkles the active
    goals in their team's colour and, in capture the flag, keeps exactly one
    flag per populated team in play.
  - The simulating side decides; clients get the assignment as message 22.

  The file (little-endian, data-file axes with y up): "QMLD", u32 version 1,
  s16 count, then per goal: u16 group, u16 zone type, origin, half size,
  forward, up, sparkle size (3 x f32 each), and for a hull a u16 plane count
  and that many planes (4 x f32). The pure zoxMorvaneGoalFile::Read is shared
  by the level, the fuzz target and the tests; it refuses a count of 0x8000
  or more, a group the level does not have and a placement, size or plane
  against the rules of zoxMorvaneFieldCheck, naming the file, goal and field.

  Threads: game thread.
*/
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "geometry/zoxBound.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxMorvaneGoal {
public:
	static constexpr int PARTICLE_SPARKLE = 116;
	static constexpr float SPARKLE_STEP = 0.05f;
	static constexpr float SPARKLE_INTERVAL = 0.1f;
	static constexpr int SPARKLE_ROUNDS = 10;

	zoxMorvaneGoal() = default;
	zoxMorvaneGoal(const zoxMorvaneGoal&) = delete;
	zoxMorvaneGoal& operator=(const zoxMorvaneGoal&) = delete;

	zoneCollisionResult_s ZoneCheck(const zoxVec3& start, const zoxVec3& end) const;
	// One tick of sparkles in the colour (five from a spent timer).
	void Sparkle(const zoxColor& color);

	uint32_t index = 0;
	uint32_t active = 0;
	uint32_t zoneType = 0;
	int32_t team = -1;
	uint32_t group = 0;
	zoxVec3 origin;
	zoxVec3 forward;
	zoxVec3 up;
	zoxBound bounds;
	// In the file's order, not converted.
	float sparkleSize[3] = {0.0f, 0.0f, 0.0f};
	zoxMorvaneTriggerZoneArray zone;
	float sparkleTimer = 0.0f;
};

class zoxMorvaneGoalArray {
public:
	static constexpr int TEAMS = 4;
	static constexpr int GAMEMODE_FLAG_CHASE = 2;
	static constexpr int GAMEMODE_CAPTURE_THE_FLAG = 6;
	static constexpr float NO_DISTANCE = 1e30f;

	uint32_t Count() const { return static_cast<uint32_t>(goals.Length()); }

	// 1 when the move enters or stays inside an active goal of team in
	// group, -1 when it enters another team's active goal there, else 0.
	int CheckGoalStatus(const zoxVec3& start, const zoxVec3& end, unsigned group, int team) const;
	// Spawns team's flag at its goal (simulating side); true when one was made.
	bool GenerateFlagAtHome(int team);
	// To the nearest other active, assigned goal, with a tenth of the
	// groups' sound distance; NO_DISTANCE when there is none.
	float NearestGoalDistance(const zoxMorvaneGoal& goal) const;
	// The team's own goal; else a random one when no goal is in use yet;
	// else the unassigned goal farthest from those in use (earlier on a tie).
	zoxMorvaneGoal* PickTeamGoal(int team) const;
	zoxMorvaneGoal* GetTeamGoal(int team) const;
	// teamGoals onto the goals (a goal drawn by two teams goes to the
	// higher, and the lower is left with none to draw again), activity by
	// player counts, and message 22 to the clients.
	void SetTeamGoals();
	// A client's message 22: each team's goal index, -1 for none.
	void ReceiveTeamGoals(const int16_t indices[TEAMS]);
	void Process();

	// Drops every goal and assignment.
	void Clear();

	zoxStaticArray<zoxMorvaneGoal> goals;
	zoxMorvaneGoal* teamGoals[TEAMS] = {nullptr, nullptr, nullptr, nullptr};
};

// Each team's flag pickup class and the flag word bit of a bike carrying it.
extern const char* const g_szTeamFlagTypes[zoxMorvaneGoalArray::TEAMS];
extern const uint32_t g_dwTeamFlagsMasks[zoxMorvaneGoalArray::TEAMS];
// Players in the game per team, recounted by every Process: the session's
// (gameSession_s::goalTeamMembers).
using goalTeamMembers_t = int32_t[zoxMorvaneGoalArray::TEAMS];
goalTeamMembers_t& GoalTeamMembers();

enum golResult_e {
	GOL_OK,
	// Not a goal file of this version.
	GOL_INCOMPATIBLE,
	// Ours but cut short, too many goals or naming a group the level lacks.
	GOL_DAMAGED,
};

namespace zoxMorvaneGoalFile {

constexpr uint32_t VERSION = 1;
// Goal indices travel as signed 16-bit values.
constexpr uint32_t MAX_COUNT = 0x7FFF;

// The whole file into goals in engine axes (team -1, inactive); groupCount
// is the level's. On anything but GOL_OK goals is empty; on GOL_DAMAGED
// error names the path, the goal and the field.
golResult_e Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxStaticArray<zoxMorvaneGoal>& goals, zoxStr& error);

}
