#pragma once
/*
  The game's collision questions against the loaded level.

  zoxMorvaneRayCast::Trace: what a segment from a point in a known group hits
  first, walls or objects, and in which group the answer lies. The segment is
  walked from group to group through the portals it crosses; each group's
  walls are its collision tree, and the objects linked into each group the
  walk passes through are tested before the walk leaves it: scenery objects
  through their componented models, enemies through their own ray test, bikes as spheres and
  particle objects (mines) as spheres widened by the shot's shape, which
  count only when the hit and the object lie in connected groups. A wall hit is
  pulled back 2.5 units off the wall (along its normal), never past the start;
  when that takes it back through the last crossed portal, the group before
  it is reported.

  Trace flags: 1 walls only; 2 of the objects only scenery.

  weaponCollisionInfo_s: how a shot widens the spheres it is tested against
  (type 1 fixed, 2 along an axis, 3 in a plane; type -1 also passes particle
  objects such as mines).

  zoxMorvaneGame::MoveObject (declared with the game's services) casts the
  feeler rays of zoxMorvaneFeelerRay around an object's path, stops the
  move 0.1 short of the nearest contact of a sphere of the object's radius,
  turns the velocity into a slide along the contact and bounces the push
  velocity off it; MoveGroup tells which group a point reaches through one
  portal, ValidGroupCollision whether a hit and an object lie in connected
  groups.

  Lengths use the engine's fast inverse square root. A cast from a group the
  portal set does not have (or with trees but no portal set) answers no hit
  and warns. Nothing here allocates.

  Threads: game thread.
*/
#include "geometry/zoxPlane.h"
#include "math/zoxVec3.h"

#include <cstdint>

struct bspNode_s;
struct nearObjects_s;
class zoxMorvaneLevel;
class zoxMorvaneObject;

struct weaponCollisionInfo_s {
	static constexpr uint32_t TYPE_FIXED = 1;
	static constexpr uint32_t TYPE_AXIS = 2;
	static constexpr uint32_t TYPE_PLANE = 3;
	// No widening, and particle objects are passed through.
	static constexpr uint32_t TYPE_NONE = 0xFFFFFFFFu;

	// The radius of a target sphere of radius seen by this shot travelling
	// from to towards from.
	float GetCollisionRadius(const zoxVec3& from, const zoxVec3& to, float radius) const;

	uint32_t type = 0;
	float extra = 0.0f;
	zoxVec3 axis;
};

class zoxMorvaneRayCast {
public:
	static constexpr uint32_t FLAG_WALLS_ONLY = 0x1;
	static constexpr uint32_t FLAG_SCENERY_ONLY = 0x2;
	// How far a wall hit is pulled back off the wall.
	static constexpr float PULL_BACK = 2.5f;

	// Fills the record; true when a wall or an object was hit. group holds
	// start; ignore is never reported (may be null); weapon may be null.
	// Without loaded collision trees: false, the record untouched.
	bool Trace(const zoxVec3& start, const zoxVec3& end, uint32_t group, const zoxMorvaneObject* ignore,
		uint32_t flags, weaponCollisionInfo_s* weapon);

	// From start to hitPoint.
	float distance = 0.0f;
	// Where the cast ended: end when nothing was hit.
	zoxVec3 hitPoint;
	// The wall's node; null for objects and misses.
	const bspNode_s* hitNode = nullptr;
	// The group that holds hitPoint.
	uint32_t group = 0;
	// The surface hit (for objects through the hit point with their normal).
	zoxPlane plane;
	zoxMorvaneObject* hitObject = nullptr;
	// The hit struck a zone of a componented model that reports it.
	bool zoneFlag = false;

	// MoveObject's objects near all of its rays, gathered once: while
	// set, the casts' tests of that group (ignoring the same object) take
	// them instead of walking the group's list. Every segment cast meanwhile
	// must lie inside the box they were gathered for.
	const nearObjects_s* nearObjects = nullptr;

	// Trace in a level known to be the game's: the movement's feeler
	// casts look the level up once.
	bool TraceIn(zoxMorvaneLevel& level, const zoxVec3& start, const zoxVec3& end, uint32_t group,
		const zoxMorvaneObject* ignore, uint32_t flags, const weaponCollisionInfo_s* weapon);

	// TraceIn for a segment known to stay in the open space of its group's
	// tree (BoxIsOpen): the same record, without walking the tree.
	bool TraceClear(zoxMorvaneLevel& level, const zoxVec3& start, const zoxVec3& end, uint32_t group,
		const zoxMorvaneObject* ignore, uint32_t flags, const weaponCollisionInfo_s* weapon);

private:
	bool Cast(zoxMorvaneLevel& level, const zoxVec3& start, const zoxVec3& end, uint32_t group,
		const zoxMorvaneObject* ignore, uint32_t flags, const weaponCollisionInfo_s* weapon, bool clear);
	// Whether the cast has objects of group g to test (the gathered ones when
	// they are g's): most rooms have none most of the time.
	bool MayMeetObjects(const zoxMorvaneLevel& level, uint32_t g, const zoxMorvaneObject* ignore) const;
	// The objects of group g against start..end; true when one won.
	bool TestObjects(zoxMorvaneLevel& level, uint32_t g, const zoxVec3& start, uint32_t startGroup,
		const zoxVec3& end, const zoxMorvaneObject* ignore, uint32_t flags, const weaponCollisionInfo_s* weapon);
};

// What MoveObject answers.
struct collisionResult_s {
	zoxPlane plane;
	const bspNode_s* hitNode = nullptr;
	zoxVec3 slidePoint;
	zoxVec3 stopPoint;
	zoxMorvaneObject* hitObject = nullptr;
};

// Rays around an object's path: along the centre line, from the centre
// to the four diagonal corners of the end, across from side to side, and
// straight ahead from the four edges of the object's outline. The last keep
// an opening narrower than the object from letting it through: on a long
// move every fanned and crossing ray can pass through the same gap.
struct zoxMorvaneFeelerRay {
	static constexpr int RAY_COUNT = 13;

	struct ray_s {
		zoxVec3 start;
		zoxVec3 end;
	};

	// {startRight, startUp, endRight, endUp} per ray, in units of the radius.
	static const float feelerOffset[RAY_COUNT][4];

	zoxMorvaneFeelerRay(const zoxVec3& origin, const zoxVec3& direction, float radius, float length);

	ray_s rays[RAY_COUNT];
};
