// Ray casts through the level's groups and portals, and object movement with
// feeler rays.
#include "game/level/zoxMorvaneCollision.h"

#include "framework/zoxAssert.h"
#include "framework/zoxLinklist.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "geometry/zoxSphere.h"
#include "math/zoxMath.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>

// The objects of one group that segments inside a box can meet, in the
// group's list order: bikes whose spheres lie clear of the box are left out,
// every other kind is kept.
struct nearObjects_s {
	static constexpr int32_t CAPACITY = 16;
	uint32_t group = 0;
	const zoxMorvaneObject* ignore = nullptr;
	int32_t count = 0;
	zoxMorvaneObject* objects[CAPACITY];
	// Tested as a sphere of its radius (a bike).
	bool sphere[CAPACITY];
};

namespace {

// A segment crosses each portal once at most; this only bounds a walk over
// damaged trees.
constexpr uint32_t MAX_PORTAL_CROSSINGS = 1024;
// A portal plane the hit must lie on to leave through it.
constexpr float PORTAL_PLANE_TOLERANCE = 0.1f;
// MoveObject stops this far short of the moved-out contact plane.
constexpr float STOP_SHORT = 0.1f;
// Surfaces that face the move less than this are grazed, not hit.
constexpr float GRAZING = -0.001f;
constexpr float PUSH_REFLECT = 1.9f;
// Particle objects (mines) are tested as spheres of this radius.
constexpr float PARTICLE_OBJECT_RADIUS = 64.0f;

bool ValidGroup(const zoxMorvaneLevel& level, uint32_t group) {
	return group < level.m_portalHeader.groups.Length();
}

// Tree g modulo the tree count, without the division in the usual case.
const bspTree_s& TreeOf(const zoxStaticArray<bspTree_s>& trees, uint32_t g) {
	const uint32_t count = static_cast<uint32_t>(trees.Length());
	return trees[g < count ? g : g % count];
}

uint16_t MoveGroupIn(const zoxMorvaneLevel& level, const zoxVec3& from, const zoxVec3& to, uint16_t group) {
	if (!ValidGroup(level, group)) {
		return group;
	}
	for (const bspPortal_t& portal : level.m_portalHeader.groups[group].portals) {
		float fraction = 1.0f;
		if (!portal.plane.Intersect(from, to, fraction, 0.0f)) {
			continue;
		}
		const zoxVec3 crossing = from + (to - from) * fraction;
		if (portal.tree.nodes.Length() != 0 && portal.tree.nodes[0].PointInside(crossing)) {
			return portal.destination;
		}
	}
	return group;
}

// The plain sweep of from..end through tree: for trees built by hand and the
// steps the ray walk leaves to it. Out of line, so that the walk's caller
// stays small.
__attribute__((noinline)) bool PlainSweep(const bspTree_s& tree, const zoxVec3& from, const zoxVec3& end,
	const bspNode_s*& node, zoxVec3& point) {
	bspTreeTraceResult_s sweep;
	sweep.start = from;
	sweep.delta = end - from;
	sweep.hitPoint = from;
	sweep.hitNode = nullptr;
	sweep.radius = 0.0f;
	const bool hit = zoxMorvaneLevelBSP::SweepFrom(tree.nodes.Data(), sweep, from, end);
	node = sweep.hitNode;
	point = sweep.hitPoint;
	return hit && node != nullptr;
}

// The collision tree's sweep of a ray as Trace needs it: the hit node and
// point, without the sweep's own distance (the cast measures from its start).
// A tree read from its file takes its ray walk.
inline bool WallSweep(const bspTree_s& tree, const zoxVec3& from, const zoxVec3& end, const bspNode_s*& node,
	zoxVec3& point) {
	if (!tree.collisionSet || !tree.collisionSet->loaded || tree.nodes.Length() == 0) {
		return false;
	}
	if (tree.raySteps.Length() == tree.nodes.Length()) {
		const zoxMorvaneLevelBSP::sweepLanes_t a = zoxMorvaneLevelBSP::SweepPoint(from);
		const zoxMorvaneLevelBSP::sweepLanes_t b = zoxMorvaneLevelBSP::SweepPoint(end);
		zoxMorvaneLevelBSP::sweepLanes_t h;
		const zoxMorvaneLevelBSP::rayWalk_e answer = zoxMorvaneLevelBSP::RayWalk(tree, a, b - a, b, node, h);
		if (__builtin_expect(answer != zoxMorvaneLevelBSP::RAY_UNSURE, 1)) {
			point = zoxMorvaneLevelBSP::SweepVec3(h);
			return answer == zoxMorvaneLevelBSP::RAY_HIT && node != nullptr;
		}
	}
	return PlainSweep(tree, from, end, node, point);
}

// The box around every feeler ray (each ray's start and end).
void RayBox(const zoxMorvaneFeelerRay& feelers, zoxMorvaneLevelBSP::sweepLanes_t& lo,
	zoxMorvaneLevelBSP::sweepLanes_t& hi) {
	using zoxMorvaneLevelBSP::sweepLanes_t;
	lo = zoxMorvaneLevelBSP::SweepPoint(feelers.rays[0].start);
	hi = lo;
	for (const zoxMorvaneFeelerRay::ray_s& ray : feelers.rays) {
		for (const zoxVec3* p : {&ray.start, &ray.end}) {
			const sweepLanes_t v = zoxMorvaneLevelBSP::SweepPoint(*p);
			lo = v < lo ? v : lo;
			hi = v > hi ? v : hi;
		}
	}
}

// Whether the box lo..hi lies wholly on one side of each of group's portal
// planes (rounding allowed for): then no segment inside it crosses a portal.
bool BoxClearOfPortals(const zoxMorvaneLevel& level, zoxMorvaneLevelBSP::sweepLanes_t lo,
	zoxMorvaneLevelBSP::sweepLanes_t hi, uint32_t group) {
	using zoxMorvaneLevelBSP::sweepLanes_t;
	if (group >= level.m_portalHeader.groups.Length()) {
		return false;
	}
	const sweepLanes_t centre = (lo + hi) * 0.5f;
	const sweepLanes_t extent = (hi - lo) * 0.5f;
	// The larger of each pair by comparison: the library's fmax is a call
	// (for its NaN rule), and these are finite.
	const auto larger = [](float a, float b) { return a > b ? a : b; };
	const float largest = larger(larger(std::fabs(centre[0]), std::fabs(centre[1])), std::fabs(centre[2])) +
		larger(larger(extent[0], extent[1]), extent[2]);
	for (const bspPortal_t& portal : level.m_portalHeader.groups[group].portals) {
		const zoxPlane& p = portal.plane;
		const float middle = ((p.a * centre[0] + p.b * centre[1]) + p.c * centre[2]) + p.d;
		const float reach = std::fabs(p.a) * extent[0] + std::fabs(p.b) * extent[1] + std::fabs(p.c) * extent[2] +
			zoxMorvaneLevelBSP::PLANE_EPSILON + 1.0e-6f * (largest + std::fabs(p.d));
		if (!(std::fabs(middle) > reach)) {
			return false;
		}
	}
	return true;
}

// Whether every feeler ray (and the way from the first ray's start, the
// object's centre, to each start) stays in the open space of group's tree and
// clear of its portals' planes: then each ray's walk misses and MoveGroup keeps
// the group. lo..hi: the rays' box.
bool RaysStayInGroup(const zoxMorvaneLevel& level, zoxMorvaneLevelBSP::sweepLanes_t lo,
	zoxMorvaneLevelBSP::sweepLanes_t hi, uint32_t group) {
	if (!level.m_bspHeader.loaded || group >= level.m_bspHeader.trees.Length() ||
		group >= level.m_portalHeader.groups.Length()) {
		return false;
	}
	const bspTree_s& tree = level.m_bspHeader.trees[group];
	if (!tree.collisionSet || !tree.collisionSet->loaded) {
		return false;
	}
	return zoxMorvaneLevelBSP::BoxIsOpen(tree, lo, hi) && BoxClearOfPortals(level, lo, hi, group);
}

// Whether group g has objects for the cast to test: most rooms have none
// most of the time, and the test costs no call then.
bool HasObjects(const zoxMorvaneLevel& level, uint32_t g) {
	if (g >= level.GroupCount()) {
		return false;
	}
	const zoxLinklist<zoxMorvaneObject>& head = level.Group(g).objects;
	return head.NextNode() != &head;
}

// What the cast tests an object as, in the order the kinds are asked.
enum objectKind_e { OBJECT_SCENERY, OBJECT_ENEMY, OBJECT_BIKE, OBJECT_PARTICLE, OBJECT_OTHER };

objectKind_e KindOf(const zoxMorvaneObject& object) {
	// A bike is neither scenery nor an enemy: the usual neighbour of a
	// moving bike needs no walk up the class records.
	if (zoxBikeClass::IsExactlyBike(&object)) {
		return OBJECT_BIKE;
	}
	if (object.InstanceOf(zoxMorvaneBGObject::info)) {
		return OBJECT_SCENERY;
	}
	if (object.InstanceOf(zoxMorvaneFoe::info)) {
		return OBJECT_ENEMY;
	}
	if (zoxBikeClass::IsBike(&object)) {
		return OBJECT_BIKE;
	}
	if (object.InstanceOf(zoxMorvaneParticleObject::info)) {
		return OBJECT_PARTICLE;
	}
	return OBJECT_OTHER;
}

}

namespace {

// Whether a cast of a segment inside lo..hi can meet a sphere of radius around
// center: the sphere test reports contacts on the segment (or at its start),
// and its fast roots are good to 0.2%, so a sphere more than a hundredth of
// its radius and a unit clear of the box is never met.
bool SphereMissesBox(const zoxVec3& center, float radius, zoxMorvaneLevelBSP::sweepLanes_t lo,
	zoxMorvaneLevelBSP::sweepLanes_t hi) {
	using zoxMorvaneLevelBSP::sweepLanes_t;
	const sweepLanes_t c = zoxMorvaneLevelBSP::SweepPoint(center);
	const sweepLanes_t zero = {0.0f, 0.0f, 0.0f, 0.0f};
	const sweepLanes_t below = lo - c;
	const sweepLanes_t above = c - hi;
	sweepLanes_t outside = below > zero ? below : zero;
	outside = above > outside ? above : outside;
	const float gapSq = outside[0] * outside[0] + outside[1] * outside[1] + outside[2] * outside[2];
	const float reach = radius * 1.01f + 1.0f;
	return gapSq > reach * reach;
}

// The objects of group that a cast of a segment inside lo..hi could test:
// those TestObjects would walk to, bikes clear of the box left out. False when
// there are more than the record holds (the casts then walk the list).
bool GatherNearObjects(nearObjects_s& near, zoxMorvaneLevel& level, uint32_t group,
	zoxMorvaneLevelBSP::sweepLanes_t lo, zoxMorvaneLevelBSP::sweepLanes_t hi, const zoxMorvaneObject* ignore) {
	near.group = group;
	near.ignore = ignore;
	near.count = 0;
	if (group >= level.GroupCount()) {
		return true;
	}
	zoxLinklist<zoxMorvaneObject>& head = level.Group(group).objects;
	const zoxRTTI* kindOf = nullptr;
	objectKind_e kind = OBJECT_OTHER;
	for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxMorvaneObject* object = node->Owner();
		if (!object) {
			continue;
		}
		// Where the casts' own walk would stop.
		if (object->RemoveRequested()) {
			break;
		}
		if (object == ignore || (object->m_dwShipFlags & zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B) ||
			(object->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
			continue;
		}
		const zoxRTTI* info = object->GetInfo();
		if (info != kindOf) {
			kindOf = info;
			kind = KindOf(*object);
		}
		if (kind == OBJECT_OTHER ||
			(kind == OBJECT_BIKE && SphereMissesBox(object->m_vOrigin, object->m_fRadius, lo, hi))) {
			continue;
		}
		if (near.count == nearObjects_s::CAPACITY) {
			return false;
		}
		near.sphere[near.count] = kind == OBJECT_BIKE;
		near.objects[near.count++] = object;
	}
	return true;
}

}

// Weapon shapes --------------------------------------------------------------------

float weaponCollisionInfo_s::GetCollisionRadius(const zoxVec3& from, const zoxVec3& to, float radius) const {
	const zoxVec3 delta = from - to;
	const zoxVec3 d = delta * zoxMath::InvSqrt(delta.UnitSq());
	switch (type) {
	case TYPE_FIXED:
		return radius + extra;
	case TYPE_AXIS:
		return radius + (1.0f - std::fabs(d.Dot(axis))) * extra;
	case TYPE_PLANE: {
		const zoxMatrix basis(axis, zoxVec3::vecUp);
		const zoxVec3 up = basis.TransformVector(zoxVec3::vecUp);
		return radius + (1.0f - std::fabs(d.Dot(up))) * (1.0f - std::fabs(d.Dot(axis))) * extra;
	}
	default:
		return radius;
	}
}

// Ray cast -------------------------------------------------------------------------

bool zoxMorvaneRayCast::MayMeetObjects(const zoxMorvaneLevel& level, uint32_t g,
	const zoxMorvaneObject* ignore) const {
	if (nearObjects && nearObjects->group == g && nearObjects->ignore == ignore) {
		return nearObjects->count != 0;
	}
	return HasObjects(level, g);
}

bool zoxMorvaneRayCast::TestObjects(zoxMorvaneLevel& level, uint32_t g, const zoxVec3& start, uint32_t startGroup,
	const zoxVec3& end, const zoxMorvaneObject* ignore, uint32_t flags, const weaponCollisionInfo_s* weapon) {
	bool won = false;
	float nearestSq = (hitPoint - start).UnitSq();
	const zoxRTTI* kindOf = nullptr;
	objectKind_e kind = OBJECT_OTHER;
	const auto test = [&](zoxMorvaneObject* object) {
		// The kind follows from the class alone: objects of one class in a row
		// (a room's bikes, its scenery) ask the class records once.
		const zoxRTTI* info = object->GetInfo();
		if (info != kindOf) {
			kindOf = info;
			kind = KindOf(*object);
		}
		zoxVec3 point;
		zoxVec3 normal;
		bool zone = false;
		if (kind == OBJECT_SCENERY) {
			if (!static_cast<zoxMorvaneBGObject*>(object)->CastHit(start, end, point, normal, zone)) {
				return;
			}
		} else if (flags & FLAG_SCENERY_ONLY) {
			// Everything below is an actor.
			return;
		} else if (kind == OBJECT_ENEMY) {
			bool report = true;
			if (!static_cast<zoxMorvaneFoe*>(object)->Raytrace(start, end, &point, &normal, &report,
					const_cast<weaponCollisionInfo_s*>(weapon))) {
				return;
			}
			zone = !report;
		} else if (kind == OBJECT_BIKE) {
			float fraction = 1.0f;
			if (!zoxSphere(object->m_fRadius, object->m_vOrigin).Intersect(start, end, fraction, &normal, &point)) {
				return;
			}
		} else if (kind == OBJECT_PARTICLE) {
			// Mines and the like: only shots with a shape meet them.
			if (!weapon || weapon->type == weaponCollisionInfo_s::TYPE_NONE) {
				return;
			}
			if (ignore && static_cast<zoxMorvaneParticleObject*>(object)->LetsShotPass(*ignore)) {
				return;
			}
			const float radius = weapon->GetCollisionRadius(object->m_vOrigin, start, PARTICLE_OBJECT_RADIUS);
			float fraction = 1.0f;
			if (!zoxSphere(radius, object->m_vOrigin).Intersect(start, end, fraction, &normal, &point) ||
				!zoxMorvaneGame::ValidGroupCollision(start, startGroup, point, object->m_vOrigin, object->m_dwGroup)) {
				return;
			}
		} else {
			return;
		}
		const float distanceSq = (point - start).UnitSq();
		if (!(distanceSq < nearestSq)) {
			return;
		}
		nearestSq = distanceSq;
		plane = zoxPlane(normal.x, normal.y, normal.z, -normal.Dot(point));
		hitPoint = point;
		hitNode = nullptr;
		group = g;
		hitObject = object;
		zoneFlag = zone;
		won = true;
	};
	if (nearObjects && nearObjects->group == g && nearObjects->ignore == ignore) {
		// Of the gathered bikes, those clear of this segment's own box are
		// passed without their sphere test.
		const zoxMorvaneLevelBSP::sweepLanes_t a = zoxMorvaneLevelBSP::SweepPoint(start);
		const zoxMorvaneLevelBSP::sweepLanes_t b = zoxMorvaneLevelBSP::SweepPoint(end);
		const zoxMorvaneLevelBSP::sweepLanes_t lo = a < b ? a : b;
		const zoxMorvaneLevelBSP::sweepLanes_t hi = a > b ? a : b;
		for (int32_t i = 0; i < nearObjects->count; ++i) {
			zoxMorvaneObject* object = nearObjects->objects[i];
			if (!nearObjects->sphere[i] || !SphereMissesBox(object->m_vOrigin, object->m_fRadius, lo, hi)) {
				test(object);
			}
		}
		return won;
	}
	if (!HasObjects(level, g)) {
		return false;
	}
	zoxLinklist<zoxMorvaneObject>& head = level.Group(g).objects;
	for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxMorvaneObject* object = node->Owner();
		if (!object) {
			continue;
		}
		// Removal unlinks the rest of the list's tail soon; the cast stops here.
		if (object->RemoveRequested()) {
			break;
		}
		if (object == ignore || (object->m_dwShipFlags & zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B) ||
			(object->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
			continue;
		}
		test(object);
	}
	return won;
}

bool zoxMorvaneRayCast::Trace(const zoxVec3& start, const zoxVec3& end, uint32_t startGroup,
	const zoxMorvaneObject* ignore, uint32_t flags, weaponCollisionInfo_s* weapon) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxAssert(level != nullptr && "pLevel != nullptr");
	return level && Cast(*level, start, end, startGroup, ignore, flags, weapon, false);
}

bool zoxMorvaneRayCast::TraceIn(zoxMorvaneLevel& level, const zoxVec3& start, const zoxVec3& end,
	uint32_t startGroup, const zoxMorvaneObject* ignore, uint32_t flags, const weaponCollisionInfo_s* weapon) {
	return Cast(level, start, end, startGroup, ignore, flags, weapon, false);
}

bool zoxMorvaneRayCast::TraceClear(zoxMorvaneLevel& level, const zoxVec3& start, const zoxVec3& end,
	uint32_t startGroup, const zoxMorvaneObject* ignore, uint32_t flags, const weaponCollisionInfo_s* weapon) {
	return Cast(level, start, end, startGroup, ignore, flags, weapon, true);
}

__attribute__((always_inline)) inline bool zoxMorvaneRayCast::Cast(zoxMorvaneLevel& inLevel, const zoxVec3& start,
	const zoxVec3& end, uint32_t startGroup, const zoxMorvaneObject* ignore, uint32_t flags,
	const weaponCollisionInfo_s* weapon, bool clear) {
	zoxMorvaneLevel* level = &inLevel;
	if (!level->m_bspHeader.loaded || level->m_bspHeader.trees.Length() == 0) {
		return false;
	}
	distance = 0.0f;
	hitNode = nullptr;
	group = startGroup;
	hitPoint = end;
	hitObject = nullptr;
	zoneFlag = false;
	if (!ValidGroup(*level, startGroup)) {
		// A cast the trees cannot place: answered as a miss rather than walked.
		zoxPlatform::cApp->Warning("zoxMorvaneRayCast::Trace - group %u is not among the level's %u portal groups\n",
			startGroup, static_cast<uint32_t>(level->m_portalHeader.groups.Length()));
		return false;
	}

	const zoxStaticArray<bspTree_s>& trees = level->m_bspHeader.trees;
	const zoxStaticArray<bspPortalGroup_s>& portalGroups = level->m_portalHeader.groups;
	uint32_t g = startGroup;
	// The first sweep before anything else: nothing need be kept across it.
	const bspNode_s* wall = nullptr;
	zoxVec3 h;
	bool walled = !clear && WallSweep(TreeOf(trees, g), start, end, wall, h);

	const zoxVec3 delta = end - start;
	const float inverse = zoxMath::InvSqrt(delta.UnitSq());
	const float length = delta.UnitSq() * inverse;
	const zoxVec3 dir = delta * inverse;
	const bool testObjects = length != 0.0f && !(flags & FLAG_WALLS_ONLY);

	uint32_t previous = startGroup;
	bool crossed = false;
	zoxPlane lastPortalPlane;
	bool hit = false;
	for (uint32_t crossing = 0;; ++crossing) {
		if (!walled) {
			if (testObjects && MayMeetObjects(*level, g, ignore) &&
				TestObjects(*level, g, start, startGroup, end, ignore, flags, weapon)) {
				hit = true;
			}
			group = g;
			// Still at the end unless an object won: its length is the segment's.
			distance = hit ? (hitPoint - start).Unit() : length;
			return hit;
		}
		hitNode = wall;
		const bspPortal_t* through = nullptr;
		for (const bspPortal_t& portal : portalGroups[g].portals) {
			const zoxVec3& n = portal.plane.Normal();
			if (dir.Dot(n) < 0.0f && std::fabs(portal.plane.Distance(h)) < PORTAL_PLANE_TOLERANCE &&
				portal.tree.nodes.Length() != 0 && portal.tree.nodes[0].PointInside(h) && portal.destination != g) {
				through = &portal;
				break;
			}
		}
		if (through) {
			const zoxVec3 from = h;
			plane = through->plane;
			hitNode = nullptr;
			previous = g;
			lastPortalPlane = through->plane;
			crossed = true;
			if (testObjects && MayMeetObjects(*level, g, ignore) &&
				TestObjects(*level, g, start, startGroup, end, ignore, flags, weapon)) {
				// Found while leaving g: the answer belongs beyond the portal.
				group = through->destination;
				hit = true;
				break;
			}
			g = through->destination;
			walled = crossing + 1 != MAX_PORTAL_CROSSINGS && WallSweep(TreeOf(trees, g), from, end, wall, h);
			continue;
		}
		// A wall: pulled back off it along its normal, never past the start.
		const float travelled = (h - start).Unit();
		const float facing = wall->plane.Normal().Dot(dir);
		const float back = facing != 0.0f ? -PULL_BACK / facing : 2.0f * travelled;
		zoxVec3 point = start;
		uint32_t wallGroup = startGroup;
		if (travelled > back) {
			point = h - dir * back;
			wallGroup = (!crossed || lastPortalPlane.Distance(point) < 0.0f) ? g : previous;
		}
		plane = wall->plane;
		hitPoint = point;
		hitObject = nullptr;
		group = wallGroup;
		hit = true;
		if (testObjects && MayMeetObjects(*level, g, ignore)) {
			TestObjects(*level, g, start, startGroup, end, ignore, flags, weapon);
		}
		break;
	}
	distance = (hitPoint - start).Unit();
	return hit;
}

// Feeler rays ----------------------------------------------------------------------

const float zoxMorvaneFeelerRay::feelerOffset[RAY_COUNT][4] = {
	{0, 0, 0, 0},
	{0, 0, -1, 1},
	{0, 0, -1, -1},
	{0, 0, 1, -1},
	{0, 0, 1, 1},
	{0, 1, 0, -1},
	{0, -1, 0, 1},
	{-1, 0, 1, 0},
	{1, 0, -1, 0},
	{1, 0, 1, 0},
	{-1, 0, -1, 0},
	{0, 1, 0, 1},
	{0, -1, 0, -1},
};

zoxMorvaneFeelerRay::zoxMorvaneFeelerRay(const zoxVec3& origin, const zoxVec3& direction, float radius,
	float length) {
	// The rows of zoxMatrix(direction, up) with the fast root; the matrix
	// itself only for a vertical path, where it picks the axes its own way.
	zoxVec3 forward;
	zoxVec3 right;
	zoxVec3 up;
	const zoxVec3 side = direction.Cross(zoxVec3::vecUp);
	if (side.UnitSq() != 0.0f) {
		forward = direction * zoxMath::InvSqrt(direction.UnitSq());
		right = side * zoxMath::InvSqrt(side.UnitSq());
		up = right.Cross(forward);
	} else {
		const zoxMatrix basis(direction, zoxVec3::vecUp);
		forward = basis.TransformVector(zoxVec3::vecForward);
		right = basis.TransformVector(zoxVec3::vecRight);
		up = basis.TransformVector(zoxVec3::vecUp);
	}
	const float reach = 1.25f * radius + length;
	// Lane by lane the sums origin + (right·a + up·b)·radius of the vectors,
	// in the same order: the same figures in a few instructions each.
	typedef float lanes_t __attribute__((vector_size(16)));
	const auto lanes = [](const zoxVec3& v) { return lanes_t{v.x, v.y, v.z, 0.0f}; };
	const auto splat = [](float f) { return lanes_t{f, f, f, f}; };
	const lanes_t o = lanes(origin);
	const lanes_t r = lanes(right);
	const lanes_t u = lanes(up);
	const lanes_t ahead = o + lanes(forward) * splat(reach);
	const lanes_t scale = splat(radius);
	for (int i = 0; i < RAY_COUNT; ++i) {
		const float* offset = feelerOffset[i];
		const lanes_t start = o + (r * splat(offset[0]) + u * splat(offset[1])) * scale;
		const lanes_t end = ahead + (r * splat(offset[2]) + u * splat(offset[3])) * scale;
		rays[i].start = zoxVec3(start[0], start[1], start[2]);
		rays[i].end = zoxVec3(end[0], end[1], end[2]);
	}
}

// Movement -------------------------------------------------------------------------

uint16_t zoxMorvaneGame::MoveGroup(const zoxVec3& from, const zoxVec3& to, uint16_t group) {
	const zoxMorvaneLevel* level = GetLevel().Get();
	return level ? MoveGroupIn(*level, from, to, group) : group;
}

bool zoxMorvaneGame::ValidGroupCollision(const zoxVec3& start, uint32_t startGroup, const zoxVec3& hitPoint,
	const zoxVec3& objectPosition, uint32_t objectGroup) {
	const uint16_t atHit = MoveGroup(start, hitPoint, static_cast<uint16_t>(startGroup));
	return MoveGroup(hitPoint, objectPosition, atHit) == objectGroup;
}

bool zoxMorvaneGame::MoveObject(collisionResult_s& result, zoxMorvaneObject* object, float radius, float pushFactor,
	bool collideWithActors) {
	const zoxVec3 position = object->m_vOrigin;
	const zoxVec3 velocity = object->m_vVelocity;
	const zoxVec3 dir = velocity * zoxMath::InvSqrt(velocity.UnitSq());
	const zoxVec3 destination = position + velocity;
	result.plane = zoxPlane(dir.x, dir.y, dir.z, -dir.Dot(destination));
	result.hitNode = nullptr;
	result.slidePoint = destination;
	result.stopPoint = destination;
	result.hitObject = nullptr;
	const float move = (destination - position).Unit();
	if (move <= 0.0f) {
		return true;
	}

	zoxMorvaneLevel* level = GetLevel().Get();
	const zoxMorvaneFeelerRay feelers(position, dir, radius, move);
	float best = move;
	zoxVec3 stop = destination;
	zoxVec3 slide;
	zoxVec3 contactNormal;
	const uint32_t castFlags = collideWithActors ? 0u : zoxMorvaneRayCast::FLAG_SCENERY_ONLY;
	const uint16_t ownGroup = static_cast<uint16_t>(object->m_dwGroup);
	zoxMorvaneLevelBSP::sweepLanes_t lo;
	zoxMorvaneLevelBSP::sweepLanes_t hi;
	RayBox(feelers, lo, hi);
	// Most moves stay well inside their room: when the box around all the rays
	// lies in its tree's open space and on one side of each of its portals, no
	// ray meets a wall or leaves the group, and the rays need test objects only.
	const bool clear = level && RaysStayInGroup(*level, lo, hi, ownGroup);
	zoxMorvaneRayCast cast;
	// The room's objects that any of the rays could meet, found once rather
	// than by each ray: most of a room's bikes are nowhere near.
	nearObjects_s nearby;
	if (level && GatherNearObjects(nearby, *level, ownGroup, lo, hi, object)) {
		cast.nearObjects = &nearby;
	}
	// Near a wall, the way from the centre to each ray's start still crosses
	// no portal when the box of the starts keeps clear of every portal plane.
	bool startsInGroup = clear;
	if (!clear && level) {
		zoxMorvaneLevelBSP::sweepLanes_t startsLo = zoxMorvaneLevelBSP::SweepPoint(position);
		zoxMorvaneLevelBSP::sweepLanes_t startsHi = startsLo;
		for (const zoxMorvaneFeelerRay::ray_s& ray : feelers.rays) {
			const zoxMorvaneLevelBSP::sweepLanes_t start = zoxMorvaneLevelBSP::SweepPoint(ray.start);
			startsLo = start < startsLo ? start : startsLo;
			startsHi = start > startsHi ? start : startsHi;
		}
		startsInGroup = BoxClearOfPortals(*level, startsLo, startsHi, ownGroup);
	}
	for (const zoxMorvaneFeelerRay::ray_s& ray : feelers.rays) {
		// Rays that start at the centre stay in its group (no portal is crossed by a point).
		const uint16_t group = level && !startsInGroup && !(ray.start == position)
			? MoveGroupIn(*level, position, ray.start, ownGroup)
			: ownGroup;
		if (!(clear   ? cast.TraceClear(*level, ray.start, ray.end, group, object, castFlags, nullptr)
				: level ? cast.TraceIn(*level, ray.start, ray.end, group, object, castFlags, nullptr)
						: cast.Trace(ray.start, ray.end, group, object, castFlags, nullptr))) {
			continue;
		}
		const zoxVec3 n = cast.plane.Normal();
		const float facing = n.Dot(dir);
		if (facing >= GRAZING || (!cast.hitNode && !cast.hitObject)) {
			continue;
		}
		// The contact plane moved out by the radius.
		const float out = -n.Dot(cast.hitPoint) - radius;
		const float travel = (n.Dot(position) + out) / facing;
		const float allowed = travel < -STOP_SHORT ? -STOP_SHORT - travel : 0.0f;
		if (best > allowed) {
			best = allowed;
			result.plane = zoxPlane(n.x, n.y, n.z, cast.plane.d);
			result.hitNode = cast.hitNode;
			result.hitObject = cast.hitObject;
			stop = position + dir * allowed;
			result.stopPoint = stop;
			slide = destination - n * (n.Dot(destination) + out);
			result.slidePoint = slide;
			contactNormal = n;
		}
	}
	object->m_vVelocity = stop - position;
	if (best >= move) {
		return false;
	}

	const float speed = object->m_vAxisSpeeds.Unit();
	const zoxVec3 along = slide - stop;
	object->m_vVelocity = along * (zoxMath::InvSqrt(along.UnitSq()) * speed);
	object->m_vAxisSpeeds = object->m_inverse.TransformVector(object->m_vVelocity);
	zoxVec3& push = object->m_vPush;
	const float into = contactNormal.Dot(push);
	if (into < 0.0f) {
		push -= contactNormal * (PUSH_REFLECT * into);
	}
	push += contactNormal * (0.5f * pushFactor * speed);
	return true;
}
