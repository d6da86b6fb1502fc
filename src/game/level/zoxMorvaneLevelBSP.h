#pragma once
/*
  The level's collision trees and portal trees.

  Every group (room) has a binary space partition whose planes bound its open
  space: at a node, the front child holds what lies in front of the plane
  (n·p + d > 0) and the back child what lies behind it; a missing front child
  is open space, a missing back child is solid. Every portal between two
  groups has a small tree of its own that bounds the opening.

  The trees come from two files, read together while a level loads:
  - "<level>.bsp": "QMLD", version 1, a u16 tree count, then per tree a u16
    node count and 28-byte nodes (plane normal and distance as four floats in
    file axes, the u32 front and back child indices in the same tree, 0 for
    none, four debug colour bytes);
  - the same path with ".PBS" for its extension: "QMLD", version 1, a u16
    group count, per group a u16 portal count and per portal its u16
    destination group, its plane and a tree in the form above.
  Plane normals come from file axes by exchanging y and z (the game's axis
  conversion); the distance is kept as stored.

  Reading is pure (bytes in, sets or an error out), so that the loader, the
  tests and the fuzzer share it. A file is refused whole, with a warning that
  names it and the bad index, when it is cut short, a tree has no node, a
  child index is not below its tree's node count, a node is named as the child
  of two nodes, a node cannot be reached from the root (a child index of 0
  names no child, never the root), a tree is deeper than MAX_TREE_DEPTH, a
  node's or a portal's plane is not finite, has a normal longer than 1 or
  lies farther than MAX_PLANE_DISTANCE from the middle, or the portal groups
  do not match the collision trees (their count, or a destination beyond
  them). The structural checks keep every later walk inside its arrays and
  bounded: node 0 is never a child, so with one parent per node no walk can
  loop.

  Node ids run over every collision tree in reading order and on through the
  portal trees; they restart at 0 with every read of the BSP file.

  Sweeps (Trace) and point tests (PointInside) treat a point within 1/32 of a
  plane as lying on it. A sweep through a tree whose collision set is not
  loaded answers false and leaves its result untouched.

  A collision tree read from its file also gets its ray shortcuts
  (bspRayStep_s): the ray walk (RayWalk, radius 0) passes runs of walls in one
  box test, crosses the one wall of such a run a segment leaves through in
  one step, and leaves out small solids a segment stays clear of, with the
  plain sweep's answers to the bit; BoxIsOpen tells whether a whole box lies
  in open space.

  Threads: game thread. The sets are filled while the level loads and are not
  changed afterwards.
*/
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "geometry/zoxPlane.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cmath>
#include <cstdint>

class zoxBufferStreamDirect;
class zoxFileHandle;
struct bspHeader_s;
struct bspPortalHeader_s;

// In and out record of a sweep.
struct bspTreeTraceResult_s {
	zoxVec3 start;
	zoxVec3 end;
	// end − start on entry; the hit point − start on return.
	zoxVec3 delta;
	// Length of the final delta.
	float distance = 0.0f;
	zoxVec3 hitPoint;
	// The node whose plane was hit; null when none.
	const struct bspNode_s* hitNode = nullptr;
	float radius = 0.0f;
	uint64_t spare = 0;
};

struct bspNode_s {
	zoxPlane plane;
	zoxColor debugColor{0, 0, 0, 255};
	bspNode_s* parent = nullptr;
	// Null: open space.
	bspNode_s* front = nullptr;
	// Null: solid.
	bspNode_s* back = nullptr;
	// The tree's index in its set (0 in portal trees).
	uint32_t group = 0;
	// Level-wide running number in reading order.
	uint32_t id = 0;
	// The node's index in its tree.
	uint32_t index = 0;
	// The front child is the next node of the array (derived when read): a
	// walk steps there without waiting for the child pointer to load.
	bool frontFollows = false;
	// What a ray walk may pass over here (RAY_SKIP, RAY_CULL): see bspRayStep_s.
	uint8_t rayFlags = 0;

	// The front child, by address arithmetic when it follows this node.
	const bspNode_s* Front() const {
		if (__builtin_expect(frontFollows, 1)) {
			return this + 1;
		}
		return front;
	}

	// The recursive part of the sweep; true when the segment meets solid
	// below this node.
	bool FindPlane(bspTreeTraceResult_s& result, const zoxVec3& from, const zoxVec3& to) const;
	// Whether p lies in the open space below this node (within 1/32 of a
	// bounding plane counts as inside).
	bool PointInside(const zoxVec3& p) const;
	// PointInside for a point within 1/32 of this node's plane: inside when
	// either side's subtree says so (a missing back child is solid). Out of
	// line, so that the walk stays small.
	__attribute__((noinline)) bool PointInsideOnPlane(const zoxVec3& p) const;
};

// Shortcuts of a ray walk (a sweep of radius 0) at one node, derived when a
// collision tree is read; both only spare the walk steps whose outcome is
// already known, so its answers stay the same to the bit.
// - Skip: with both ends of the piece inside skipMin..skipMax, every node from
//   this one down its front children to skipTo passes the piece on its front
//   (their planes are axis-aligned, the box lies 1/16 inside them).
// - Exit: when every node of that run is a wall (solid behind, nothing
//   beyond), a piece that starts inside the box and ends beyond exactly one
//   of its sides, behind that side's wall by more than the band, crosses that
//   wall alone: the walk would pass the others, cut the piece at the crossing
//   and keep it pending. When the crossing lies inside the box but for the
//   crossed side, the walk takes that step at once (exitWall: per side, x, y,
//   z below then above, the wall's index plus one; 0 for none).
// - Cull: the solid below the node lies within solidCentre ± solidHalf, the
//   planes' ±1/32 bands included. A piece that stays clear of that box by the
//   walk's rounding cannot meet it: each hit needs an end of some piece inside,
//   and the crossings the walk makes stay on the segment to within
//   CULL_ERROR · scale per level of nesting while the segment is no nearer
//   parallel to any plane below than 1/64 (normals* hold those planes).
struct bspRayStep_s {
	static constexpr uint8_t RAY_SKIP = 1;
	static constexpr uint8_t RAY_CULL = 2;
	// Planes below a culling node at most.
	static constexpr uint32_t CULL_PLANES = 8;

	float skipMin[4];
	float skipMax[4];
	float solidCentre[4];
	float solidHalf[4];
	// Per plane below: x, y, z of its normal, repeated up to CULL_PLANES.
	float normalX[CULL_PLANES];
	float normalY[CULL_PLANES];
	float normalZ[CULL_PLANES];
	// Levels of crossings that can nest below the node.
	float nesting = 0.0f;
	uint32_t skipTo = 0;
	uint16_t exitWall[6] = {0, 0, 0, 0, 0, 0};
	// Any exitWall set.
	bool exits = false;
	// Rows of four normals in use (1 or 2).
	uint32_t normalRows = 0;
};

struct bspTree_s {
	// Node 0 is the root.
	zoxStaticArray<bspNode_s> nodes;
	// One per node for a collision tree read from its file; empty otherwise
	// (then no node has rayFlags).
	zoxStaticArray<bspRayStep_s> raySteps;
	// The largest plane distance or solid box coordinate: the walk's rounding scales with it.
	float rayScale = 0.0f;
	uint32_t group = 0;

	// The collision set whose loaded flag every sweep tests, portal trees
	// included; set when the tree is read.
	const bspHeader_s* collisionSet = nullptr;

	// Sweeps a sphere of radius from start to end; true when it hits solid,
	// with the hit in result.
	bool Trace(bspTreeTraceResult_s& result, const zoxVec3& start, const zoxVec3& end, float radius) const;

	// Derives raySteps and the nodes' rayFlags from the nodes.
	void BuildRaySteps();
};

// The collision set: one tree per group, tree i belonging to group i.
struct bspHeader_s {
	bool loaded = false;
	zoxStaticArray<bspTree_s> trees;
	// The next node id to give.
	uint32_t nodeCounter = 0;

	// Reads the BSP file at bspPath into this set and its ".PBS" file into
	// portals, through the virtual file system. True when both were read;
	// else false, printing nothing, with error naming the file that is
	// missing or what is wrong with it. A missing or refused portal file
	// leaves this set loaded.
	bool Load(const char* bspPath, bspPortalHeader_s& portals, zoxStr& error);
};

struct bspPortal_t {
	uint16_t destination = 0;
	zoxPlane plane;
	bspTree_s tree;
	// The portal's index within its group.
	uint32_t index = 0;
};

struct bspPortalGroup_s {
	zoxStaticArray<bspPortal_t> portals;
	uint32_t group = 0;
};

// The portal set: per group its portals.
struct bspPortalHeader_s {
	bool loaded = false;
	zoxStaticArray<bspPortalGroup_s> groups;
};

namespace zoxMorvaneLevelBSP {

constexpr uint32_t FILE_VERSION = 1;
// Deeper trees are refused: walks recurse once per level.
constexpr uint32_t MAX_TREE_DEPTH = 2048;
// The compiler writes unit normals (none for a face without area) and
// distances within the world's width: the sweep's products of larger ones
// overflow.
constexpr float MAX_PLANE_DISTANCE = 80000.0f;
// Points nearer a plane than this lie on it.
constexpr float PLANE_EPSILON = 1.0f / 32.0f;

// The portal file's path: bspPath without its extension, then ".PBS".
zoxStr PortalPath(const char* bspPath);

// Reads one tree (node count and nodes) at the stream's position, giving ids
// from nodeCounter on. False with a reason (without the file's name) when the
// tree is cut short or broken; the tree is then emptied.
bool LoadBSPTree(zoxBufferStreamDirect& stream, bspTree_s* tree, uint32_t& nodeCounter, zoxStr& reason);

// Pure readers. Each first empties its set and marks it not loaded; on success
// the set is filled and marked loaded. On failure error holds the warning
// line (naming the file and the bad index) and the set stays empty.
bool ParseBSPFile(const uint8_t* data, uint64_t size, const char* path, bspHeader_s& collision, zoxStr& error);
// The portal trees continue the collision set's node ids; the portal groups
// must match its trees.
bool ParsePBSFile(const uint8_t* data, uint64_t size, const char* path, bspHeader_s& collision,
	bspPortalHeader_s& portals, zoxStr& error);

// The text of a tree as "printbsp" writes it: per node its depth in spaces,
// then "%i: %f %f %f %f\n" with its id and plane; front subtree, then back
// subtree, each one level deeper.
void WriteTreeText(zoxFileHandle& file, const bspTree_s& tree);

// The sweep at a node it cannot simply pass (an end within the radius band of
// the plane or behind it), as one recursive step: the walk below hands it the
// segments that lie in a plane, and the crossings past its own stack.
__attribute__((noinline)) bool SweepAt(const bspNode_s& node, bspTreeTraceResult_s& result, const zoxVec3& from,
	const zoxVec3& to, float s1, float s2);

// Four floats in one register; the sweep tests both ends against a plane at once.
typedef float sweepLanes_t __attribute__((vector_size(16)));

// Crossings the walk keeps pending without recursing; deeper nesting goes on
// through SweepAt.
constexpr int SWEEP_STACK = 24;

// A point as lanes (x, y, z, 1): a plane times it gives (a·x, b·y, c·z, d).
inline sweepLanes_t SweepPoint(const zoxVec3& p) { return sweepLanes_t{p.x, p.y, p.z, 1.0f}; }
inline zoxVec3 SweepVec3(sweepLanes_t v) { return zoxVec3(v[0], v[1], v[2]); }

// A crossed plane whose near side is being walked: when that finds nothing,
// the plane is the hit and the far side is walked from the crossing on.
// Points stay in lanes: copied as whole registers, never rebuilt from parts.
struct sweepPending_s {
	sweepLanes_t crossing;
	sweepLanes_t to;
	const bspNode_s* node;
	const bspNode_s* far;
	bool startsBehind;
};

typedef int32_t sweepMask_t __attribute__((vector_size(16)));

// One bit per lane whose mask is set.
inline int LaneBits(sweepMask_t m) {
#if defined(__SSE__)
	return __builtin_ia32_movmskps(__builtin_bit_cast(sweepLanes_t, m));
#else
	return (m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8);
#endif
}
inline bool AnyLane(sweepMask_t m) { return LaneBits(m) != 0; }
inline bool AllLanes(sweepMask_t m) { return LaneBits(m) == 15; }
inline sweepLanes_t LoadLanes(const float* p) {
	sweepLanes_t v;
	__builtin_memcpy(&v, p, sizeof(v));
	return v;
}
inline sweepLanes_t AbsLanes(sweepLanes_t v) {
	return __builtin_bit_cast(sweepLanes_t, __builtin_bit_cast(sweepMask_t, v) & 0x7FFFFFFF);
}

// How far, per level of nesting and per unit of the coordinates, a crossing
// of the ray walk may stray from the segment (twice the bound the rounding
// gives when the segment is no nearer parallel to the plane than 1/64).
constexpr float CULL_ERROR = 4.0e-4f;
// Room besides the bands and the stray crossings.
constexpr float CULL_MARGIN = 1.0f;
// A segment this near parallel to a plane below a culling node walks it: its
// crossings could stray far along the segment.
constexpr float CULL_PARALLEL_SQ = 1.0f / 4096.0f;

// Whether every end of every piece the walk below step's node could make from
// from..to stays clear of the solid there. delta: the whole sweep's;
// scale: CULL_ERROR times the largest coordinate of the sweep and the tree.
inline bool RayMissesSolid(const bspRayStep_s& step, sweepLanes_t from, sweepLanes_t to, sweepLanes_t delta,
	float scale) {
	const sweepLanes_t dx = {delta[0], delta[0], delta[0], delta[0]};
	const sweepLanes_t dy = {delta[1], delta[1], delta[1], delta[1]};
	const sweepLanes_t dz = {delta[2], delta[2], delta[2], delta[2]};
	const float lengthSq = (delta[0] * delta[0] + delta[1] * delta[1]) + delta[2] * delta[2];
	const float least = lengthSq * CULL_PARALLEL_SQ;
	const sweepLanes_t floor = {least, least, least, least};
	const sweepLanes_t along0 =
		LoadLanes(step.normalX) * dx + LoadLanes(step.normalY) * dy + LoadLanes(step.normalZ) * dz;
	// Written so that a NaN anywhere keeps the walk.
	if (!AllLanes(along0 * along0 >= floor)) {
		return false;
	}
	if (step.normalRows > 1) {
		const sweepLanes_t along1 = LoadLanes(step.normalX + 4) * dx + LoadLanes(step.normalY + 4) * dy +
			LoadLanes(step.normalZ + 4) * dz;
		if (!AllLanes(along1 * along1 >= floor)) {
			return false;
		}
	}
	// The segment against the box, doubled: the box's faces, then the axes
	// across the segment (the separating axis test).
	const float margin = CULL_MARGIN + step.nesting * scale;
	const sweepLanes_t reach = (LoadLanes(step.solidHalf) + margin) * 2.0f;
	const sweepLanes_t half = to - from;
	const sweepLanes_t off = (from + to) - LoadLanes(step.solidCentre) * 2.0f;
	const sweepLanes_t halfAbs = AbsLanes(half);
	const sweepMask_t faces = AbsLanes(off) > reach + halfAbs;
	// Lane w carries no axis.
	if (LaneBits(faces) & 7) {
		return true;
	}
	const sweepLanes_t across = __builtin_shufflevector(off, off, 1, 2, 0, 3) * __builtin_shufflevector(half, half, 2, 0, 1, 3) -
		__builtin_shufflevector(off, off, 2, 0, 1, 3) * __builtin_shufflevector(half, half, 1, 2, 0, 3);
	const sweepLanes_t spread = __builtin_shufflevector(reach, reach, 1, 2, 0, 3) *
			__builtin_shufflevector(halfAbs, halfAbs, 2, 0, 1, 3) +
		__builtin_shufflevector(reach, reach, 2, 0, 1, 3) * __builtin_shufflevector(halfAbs, halfAbs, 1, 2, 0, 3);
	return (LaneBits(AbsLanes(across) > spread) & 7) != 0;
}

// The sweep from node, the recursion of SweepAt unrolled into a loop with a
// stack of pending far sides: only segments that lie in a plane (and
// crossings nested past the stack) call SweepAt. Both ends' distances come
// from one pass over the plane's four floats, lane by lane in the order
// (a·x + b·y) + (c·z + d) − r that SweepAt uses, and every crossing is
// computed as SweepAt computes it, so the answer is the same to the bit.
inline bool SweepFrom(const bspNode_s* node, bspTreeTraceResult_s& result, const zoxVec3& start, const zoxVec3& end) {
	static_assert(sizeof(zoxPlane) == sizeof(sweepLanes_t), "a plane is its four floats");
	const float r = result.radius;
	// Both ends this far on one side can neither lie in the plane nor cross it.
	const float limit = r > PLANE_EPSILON ? r : PLANE_EPSILON;
	const sweepLanes_t sweepStart = SweepPoint(result.start);
	const sweepLanes_t sweepDelta = {result.delta.x, result.delta.y, result.delta.z, 0.0f};
	sweepLanes_t from = SweepPoint(start);
	sweepLanes_t to = SweepPoint(end);
	sweepPending_s pending[SWEEP_STACK];
	int depth = 0;
	for (;;) {
		bool hit;
		sweepLanes_t plane;
		__builtin_memcpy(&plane, &node->plane, sizeof(plane));
		// (a·x, b·y, c·z, d) of each end, then (a·x + b·y, c·z + d) of both,
		// then their sums.
		const sweepLanes_t first = plane * from;
		const sweepLanes_t second = plane * to;
		const sweepLanes_t halves = __builtin_shufflevector(first, second, 0, 2, 4, 6) +
			__builtin_shufflevector(first, second, 1, 3, 5, 7);
		const sweepLanes_t sums = __builtin_shufflevector(halves, halves, 0, 2, 0, 2) +
			__builtin_shufflevector(halves, halves, 1, 3, 1, 3);
		const float s1 = sums[0] - r;
		const float s2 = sums[1] - r;
		if (!(s1 < limit) && !(s2 < limit)) {
			if (node->Front()) {
				node = node->Front();
				continue;
			}
			hit = false;
		} else if (s1 < -limit && s2 < -limit) {
			if (node->back) {
				node = node->back;
				continue;
			}
			hit = true;
		} else {
			// Within the band of the plane, or crossing it: the steps of SweepAt.
			const float near1 = std::fabs(s1) < PLANE_EPSILON ? 0.0f : s1;
			const zoxPlane& p = node->plane;
			float along = 0.0f;
			if ((std::fabs(near1) < PLANE_EPSILON && std::fabs(s2) < PLANE_EPSILON) || depth == SWEEP_STACK ||
				(near1 < -r && s2 < -r) || (near1 >= r && s2 >= r) ||
				(along = (p.a * sweepDelta[0] + p.b * sweepDelta[1]) + p.c * sweepDelta[2]) == 0.0f) {
				hit = SweepAt(*node, result, SweepVec3(from), SweepVec3(to), s1, s2);
			} else {
				// plane.Distance(start) − r over plane.Dot(delta), as SweepAt has them.
				const float t =
					(((p.a * sweepStart[0] + p.b * sweepStart[1]) + p.c * sweepStart[2]) + p.d - r) / along;
				sweepLanes_t crossing = sweepStart - sweepDelta * sweepLanes_t{t, t, t, t};
				crossing[3] = 1.0f;
				const bool startsBehind = near1 < 0.0f;
				const bspNode_s* nearSide = startsBehind ? node->back : node->Front();
				const bspNode_s* farSide = startsBehind ? node->Front() : node->back;
				if (nearSide) {
					// Entering solid with nothing beyond: when this plane turns out to
					// be the hit the walk ends, so the crossings pending below it never
					// will (a room's walls are such planes, one after the other).
					if (!farSide && !startsBehind) {
						depth = 0;
					}
					pending[depth++] = {crossing, to, node, farSide, startsBehind};
					node = nearSide;
					to = crossing;
					continue;
				}
				if (startsBehind) {
					hit = true;
				} else {
					result.hitNode = node;
					result.hitPoint = SweepVec3(crossing);
					if (!farSide) {
						hit = true;
					} else {
						node = farSide;
						from = crossing;
						continue;
					}
				}
			}
		}
		// The near side of the innermost pending crossing found nothing: its
		// plane is the hit, and the walk goes on beyond it.
		for (;;) {
			if (hit || depth == 0) {
				return hit;
			}
			const sweepPending_s& crossed = pending[--depth];
			result.hitNode = crossed.node;
			result.hitPoint = SweepVec3(crossed.crossing);
			if (crossed.far) {
				break;
			}
			hit = !crossed.startsBehind;
		}
		const sweepPending_s& crossed = pending[depth];
		node = crossed.far;
		from = crossed.crossing;
		to = crossed.to;
	}
}


// Whether every segment within the box lo..hi (lanes x, y, z) walks through
// tree to open space without meeting a plane's band: each plane on the way
// has the whole box 1/16 beyond its band, rounding allowed for, on one side.
// False when unsure. Lets a bundle of short rays skip their walks.
inline bool BoxIsOpen(const bspTree_s& tree, sweepLanes_t lo, sweepLanes_t hi) {
	if (tree.nodes.Length() == 0) {
		return false;
	}
	const sweepLanes_t centre = (lo + hi) * 0.5f;
	const sweepLanes_t extent = (hi - lo) * 0.5f;
	const sweepLanes_t most = AbsLanes(lo) > AbsLanes(hi) ? AbsLanes(lo) : AbsLanes(hi);
	float largest = tree.rayScale;
	for (int lane = 0; lane < 3; ++lane) {
		largest = most[lane] > largest ? most[lane] : largest;
	}
	if (!(largest < 1.0e7f) || !(extent[0] >= 0.0f && extent[1] >= 0.0f && extent[2] >= 0.0f)) {
		return false;
	}
	const float clear = 2.0f * PLANE_EPSILON + 1.0e-6f * largest;
	const bspNode_s* node = tree.nodes.Data();
	for (;;) {
		const zoxPlane& p = node->plane;
		const float middle = (p.a * centre[0] + p.b * centre[1]) + (p.c * centre[2] + p.d);
		const float reach =
			std::fabs(p.a) * extent[0] + std::fabs(p.b) * extent[1] + std::fabs(p.c) * extent[2] + clear;
		if (middle - reach >= 0.0f) {
			node = node->Front();
			if (!node) {
				return true;
			}
		} else if (middle + reach <= 0.0f && node->back) {
			node = node->back;
		} else {
			return false;
		}
	}
}

// What RayWalk answers.
enum rayWalk_e { RAY_MISS, RAY_HIT, RAY_UNSURE };

// RayWalk's skip of a subtree: the piece from..to stays inside the box of
// step, or leaves it through one exit wall only (the part beyond the wall
// then pending, as a crossing with nothing behind). True when node is the
// node to go on with.
__attribute__((always_inline)) inline bool RaySkips(const bspTree_s& tree, const bspRayStep_s& step,
	sweepLanes_t sweepStart, sweepLanes_t sweepDelta, sweepLanes_t from, sweepLanes_t& to, const bspNode_s*& node,
	sweepPending_s (&pending)[SWEEP_STACK], int& depth) {
	constexpr float limit = PLANE_EPSILON;
	const sweepLanes_t skipMin = LoadLanes(step.skipMin);
	const sweepLanes_t skipMax = LoadLanes(step.skipMax);
	const sweepMask_t fromInside = (from > skipMin) & (from < skipMax);
	const int toLow = LaneBits(to > skipMin);
	const int toHigh = LaneBits(to < skipMax);
	if (AllLanes(fromInside) && (toLow & toHigh) == 15) {
		node = tree.nodes.Data() + step.skipTo;
		return true;
	}
	// Out on one side alone: bit i below the box on axis i, bit 3 + i above.
	const int out = (~toLow & 7) | ((~toHigh & 7) << 3);
	if (!step.exits || !AllLanes(fromInside) || (out & (out - 1)) != 0 || depth == SWEEP_STACK) {
		return false;
	}
	const int side = __builtin_ctz(static_cast<unsigned>(out));
	const uint16_t exit = step.exitWall[side];
	if (!exit) {
		return false;
	}
	const bspNode_s* wall = tree.nodes.Data() + (exit - 1);
	const zoxPlane& p = wall->plane;
	const float s2 = (p.a * to[0] + p.b * to[1]) + (p.c * to[2] + p.d);
	const float along = (p.a * sweepDelta[0] + p.b * sweepDelta[1]) + p.c * sweepDelta[2];
	if (!(s2 < -limit && along != 0.0f)) {
		return false;
	}
	const float t = (((p.a * sweepStart[0] + p.b * sweepStart[1]) + p.c * sweepStart[2]) + p.d) / along;
	sweepLanes_t crossing = sweepStart - sweepDelta * sweepLanes_t{t, t, t, t};
	crossing[3] = 1.0f;
	const int low = LaneBits(crossing > skipMin) | (out & 7);
	const int high = LaneBits(crossing < skipMax) | (out >> 3);
	if ((low & high) != 15) {
		return false;
	}
	depth = 0;
	pending[depth++] = {crossing, to, wall, nullptr, false};
	to = crossing;
	node = tree.nodes.Data() + step.skipTo;
	return true;
}

// CULL_ERROR times the largest coordinate of the sweep or the tree.
inline float RayCullScale(const bspTree_s& tree, sweepLanes_t sweepStart, sweepLanes_t sweepDelta) {
	const sweepLanes_t a = AbsLanes(sweepStart);
	const sweepLanes_t b = AbsLanes(sweepStart + sweepDelta);
	const sweepLanes_t most = a > b ? a : b;
	// Named, so both arms of the lane choice have one type for clang too.
	const sweepLanes_t swapped = __builtin_shufflevector(most, most, 2, 3, 0, 1);
	const sweepLanes_t pairs = most > swapped ? most : swapped;
	const float largest = pairs[0] > pairs[1] ? pairs[0] : pairs[1];
	return CULL_ERROR * (largest > tree.rayScale ? largest : tree.rayScale);
}

// The sweep of radius 0 from start by delta through tree, taking its skips,
// exits and culls: SweepFrom's loop for r = 0, its SweepAt steps written out but
// for a piece lying in a plane's band and for crossings nested past the
// stack, where it answers RAY_UNSURE and SweepFrom walks instead. Lanes as
// SweepPoint (w 1; delta's w 0). On RAY_HIT, hitNode and hitPoint are those
// SweepFrom records (hitNode may be null, as there).
inline rayWalk_e RayWalk(const bspTree_s& tree, sweepLanes_t sweepStart, sweepLanes_t sweepDelta, sweepLanes_t end,
	const bspNode_s*& hitNode, sweepLanes_t& hitPoint) {
	constexpr float limit = PLANE_EPSILON;
	const bspNode_s* node = tree.nodes.Data();
	const bspRayStep_s* steps = tree.raySteps.Data();
	sweepLanes_t from = sweepStart;
	sweepLanes_t to = end;
	hitNode = nullptr;
	hitPoint = sweepStart;
	sweepPending_s pending[SWEEP_STACK];
	int depth = 0;
	// CULL_ERROR times the largest coordinate, once a cull is asked.
	float cullScale = -1.0f;
	for (;;) {
		bool hit;
		const uint8_t flags = node->rayFlags;
		if (__builtin_expect(flags & bspRayStep_s::RAY_SKIP, 0) &&
			RaySkips(tree, steps[node->index], sweepStart, sweepDelta, from, to, node, pending, depth)) {
			continue;
		}
		sweepLanes_t plane;
		__builtin_memcpy(&plane, &node->plane, sizeof(plane));
		const sweepLanes_t first = plane * from;
		const sweepLanes_t second = plane * to;
		const sweepLanes_t halves = __builtin_shufflevector(first, second, 0, 2, 4, 6) +
			__builtin_shufflevector(first, second, 1, 3, 5, 7);
		const sweepLanes_t sums = __builtin_shufflevector(halves, halves, 0, 2, 0, 2) +
			__builtin_shufflevector(halves, halves, 1, 3, 1, 3);
		const float s1 = sums[0];
		const float s2 = sums[1];
		// Passing the plane on one side needs no cull; anything else below a
		// culling node is first asked whether it can meet the solid at all.
		bool culled = false;
		if (__builtin_expect(flags & bspRayStep_s::RAY_CULL, 0) && (s1 < limit || s2 < limit) &&
			!(s1 < -limit && s2 < -limit)) {
			if (cullScale < 0.0f) {
				cullScale = RayCullScale(tree, sweepStart, sweepDelta);
			}
			culled = RayMissesSolid(steps[node->index], from, to, sweepDelta, cullScale);
		}
		if (culled) {
			hit = false;
		} else {
			// The band of the plane counts as its front for the start of a piece.
			const float near1 = std::fabs(s1) < PLANE_EPSILON ? 0.0f : s1;
			int side;  // 1 front, -1 back, 0 crossing
			if (!(s1 < limit) && !(s2 < limit)) {
				side = 1;
			} else if (s1 < -limit && s2 < -limit) {
				side = -1;
			} else if (std::fabs(near1) < PLANE_EPSILON && std::fabs(s2) < PLANE_EPSILON) {
				return RAY_UNSURE;
			} else if (near1 < 0.0f && s2 < 0.0f) {
				side = -1;
			} else if (near1 >= 0.0f && s2 >= 0.0f) {
				side = 1;
			} else {
				const zoxPlane& p = node->plane;
				const float along = (p.a * sweepDelta[0] + p.b * sweepDelta[1]) + p.c * sweepDelta[2];
				if (along == 0.0f) {
					// No crossing point: the piece stays on the side it starts on.
					side = near1 < 0.0f ? -1 : 1;
				} else {
					if (depth == SWEEP_STACK) {
						return RAY_UNSURE;
					}
					side = 0;
					const float t = (((p.a * sweepStart[0] + p.b * sweepStart[1]) + p.c * sweepStart[2]) + p.d) / along;
					sweepLanes_t crossing = sweepStart - sweepDelta * sweepLanes_t{t, t, t, t};
					crossing[3] = 1.0f;
					const bool startsBehind = near1 < 0.0f;
					const bspNode_s* nearSide = startsBehind ? node->back : node->Front();
					const bspNode_s* farSide = startsBehind ? node->Front() : node->back;
					if (nearSide) {
						if (!farSide && !startsBehind) {
							depth = 0;
						}
						pending[depth++] = {crossing, to, node, farSide, startsBehind};
						node = nearSide;
						to = crossing;
						continue;
					}
					if (startsBehind) {
						hit = true;
					} else {
						hitNode = node;
						hitPoint = crossing;
						if (!farSide) {
							hit = true;
						} else {
							node = farSide;
							from = crossing;
							continue;
						}
					}
				}
			}
			if (side > 0) {
				if (node->Front()) {
					node = node->Front();
					continue;
				}
				hit = false;
			} else if (side < 0) {
				if (node->back) {
					node = node->back;
					continue;
				}
				hit = true;
			}
		}
		for (;;) {
			if (hit || depth == 0) {
				return hit ? RAY_HIT : RAY_MISS;
			}
			const sweepPending_s& crossed = pending[--depth];
			hitNode = crossed.node;
			hitPoint = crossed.crossing;
			if (crossed.far) {
				break;
			}
			hit = !crossed.startsBehind;
		}
		const sweepPending_s& crossed = pending[depth];
		node = crossed.far;
		from = crossed.crossing;
		to = crossed.to;
	}
}

}

// Inlined into its callers: a point in open space of a small room costs a few
// plane tests and no call.
inline bool bspNode_s::PointInside(const zoxVec3& p) const {
	constexpr float epsilon = zoxMorvaneLevelBSP::PLANE_EPSILON;
	const bspNode_s* node = this;
	for (;;) {
		// Summed in pairs, as the sweep does: the halves need not wait for each other.
		const zoxPlane& plane = node->plane;
		const float e = (plane.a * p.x + plane.b * p.y) + (plane.c * p.z + plane.d);
		if (e > epsilon) {
			// A following front child is never null: one byte decides the step.
			if (__builtin_expect(node->frontFollows, 1)) {
				++node;
			} else if (node->front) {
				node = node->front;
			} else {
				return true;
			}
		} else if (e < -epsilon) {
			if (!node->back) {
				return false;
			}
			node = node->back;
		} else {
			return node->PointInsideOnPlane(p);
		}
	}
}

// In line in its callers: a sweep through a small room costs its plane tests
// and, unless it meets a plane, no call.
__attribute__((always_inline)) inline bool bspTree_s::Trace(bspTreeTraceResult_s& result, const zoxVec3& start,
	const zoxVec3& end, float radius) const {
	if (!collisionSet || !collisionSet->loaded || nodes.Length() == 0) {
		return false;
	}
	result.start = start;
	result.end = end;
	result.delta = end - start;
	result.hitPoint = start;
	result.hitNode = nullptr;
	result.radius = radius;
	result.spare = 0;
	const bool hit = zoxMorvaneLevelBSP::SweepFrom(nodes.Data(), result, start, end);
	result.delta = result.hitPoint - start;
	// Without a recorded node the hit point is still the start: no root needed.
	result.distance = result.hitNode ? result.delta.Unit() : 0.0f;
	return hit && result.hitNode != nullptr;
}
