#pragma once
/*
  zoxMorvaneLevel: the loaded level, reached through zoxMorvaneGame::GetLevel()
  (empty while none is loaded). The least form until levels are read from
  their files: groups with their object lists, the groups each one reaches
  (targets and shockwaves) and sees, the sound distances between groups, a box
  per group standing for its collision tree, solid boxes standing for the
  geometry rays meet, the player starts, and the level-end variable.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStr.h"
#include "geometry/zoxBound.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneObject;

struct levelGroup_s {
	uint32_t groupNumber = 0;
	zoxVec3 up{0.0f, 0.0f, 1.0f};
	// Head of the objects linked into the group.
	zoxLinklist<zoxMorvaneObject> objects;
	// Groups searched for targets and reached by a shockwave, this one first.
	zoxArray<uint32_t> reachedGroups;
	// Groups seen from this one (besides itself).
	zoxArray<uint32_t> visibleGroups;
	// Sound distance to each other group by number; missing entries are 0.
	zoxArray<float> soundDistances;
	// Stands for the group's collision tree.
	zoxBound bounds;
};

struct playerStart_s {
	zoxVec3 position;
	uint32_t group = 0;
};

class zoxMorvaneLevel {
public:
	explicit zoxMorvaneLevel(uint32_t groupCount);
	~zoxMorvaneLevel();
	zoxMorvaneLevel(const zoxMorvaneLevel&) = delete;
	zoxMorvaneLevel& operator=(const zoxMorvaneLevel&) = delete;

	uint32_t GroupCount() const { return m_dwGroupCount; }
	levelGroup_s& Group(uint32_t group) { return m_pGroups[group < m_dwGroupCount ? group : 0]; }

	bool GroupsAreVisible(uint32_t a, uint32_t b) const;
	float GetSoundDistance(uint32_t a, uint32_t b) const;
	// Whether the point lies inside the collision tree of the group.
	bool InsideBSP(const zoxVec3& point, int32_t group) const;
	// Whether a segment meets solid geometry.
	bool SegmentBlocked(const zoxVec3& start, const zoxVec3& end) const;

	// The level-end trigger variable; a level without one never ends by it.
	bool HasLevelEndVariable() const { return m_bHasLevelEnd; }
	void SetLevelEndVariable(int32_t value) { m_iLevelEnd = value; }
	bool HasLevelEnded() const { return m_bHasLevelEnd && m_iLevelEnd != 0; }

	zoxStr m_name;
	// Folder and file name under "levels/".
	zoxStr m_file;
	zoxArray<playerStart_s> m_playerStarts;
	zoxArray<zoxBound> m_solids;
	bool m_bHasLevelEnd = true;

private:
	levelGroup_s* m_pGroups;
	uint32_t m_dwGroupCount;
	int32_t m_iLevelEnd = 0;
};
