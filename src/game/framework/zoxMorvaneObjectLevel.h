#pragma once
/*
  zoxMorvaneObjectLevel: what the objects' base (zoxMorvaneObject.h) asks of
  the loaded level: its groups with the lists of the objects in them, the
  portals an object links through, the group a point lies in, casts against
  the walls and the path nodes nearest an object. The level implements it
  on zoxMorvaneGame::CurrentLevel() (zoxMorvane::LevelForObjects(),
  game/level/zoxMorvaneObjectLevelLocal.h); without a level objects belong
  to no group.

  Groups are asked for only below GroupCount(), and only while Loaded().

  Threads: game thread.
*/
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxBound;
class zoxMorvaneObject;
struct levelGroup_s;

class zoxMorvaneObjectLevel {
public:
	// A cast against the walls alone.
	struct wallCast_s {
		// The cast ended on a wall (not only short of its end).
		bool wall = false;
		// From the start to point.
		float distance = 0.0f;
		// Where the cast ended.
		zoxVec3 point;
	};

	virtual ~zoxMorvaneObjectLevel() = default;

	virtual bool Loaded() const = 0;
	virtual uint32_t GroupCount() const = 0;
	virtual levelGroup_s& Group(unsigned group) = 0;
	virtual zoxLinklist<zoxMorvaneObject>& Objects(unsigned group) = 0;
	virtual zoxVec3 Up(unsigned group) const = 0;
	// The groups seen from group, the ones a search from it walks.
	virtual const zoxStaticArray<uint16_t>& VisibleGroups(unsigned group) const = 0;
	// The box of portal index of group and the group it leads to; false past
	// the last portal.
	virtual bool Portal(unsigned group, uint32_t index, zoxBound& bounds, unsigned& destination) const = 0;
	virtual bool GroupsAreVisible(unsigned from, unsigned to) const = 0;
	virtual bool Inside(const zoxVec3& point, unsigned group) const = 0;
	// From start in group towards end, ignore never hit: true when something
	// was hit (the record filled), false without collision trees.
	virtual bool CastWalls(const zoxVec3& start, const zoxVec3& end, unsigned group, const zoxMorvaneObject* ignore,
		wallCast_s& cast) = 0;
	// The object's nearest path node of its mask in sight (kept when there is
	// none), and one step along the node links towards it as it moves.
	virtual void FindNearestNode(zoxMorvaneObject& object) = 0;
	virtual void UpdateNearestNode(zoxMorvaneObject& object) = 0;

protected:
	zoxMorvaneObjectLevel() = default;
};
